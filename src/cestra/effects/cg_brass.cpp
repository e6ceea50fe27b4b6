// Shell casings: the spent cartridge of every shot and the launcher's tube, thrown from the
// weapon as fragments with a model, speed, bounce and sound by weapon category.
#include "bg_weapondefs.h"
#include "cg_fxlib.h"
#include "cg_players.h"
#include "cg_weapons.h"

// Start point for casings thrown by CG_MachineGunEjectBrassNew, and by VKR_CG_AddEjectBrass when
// cachedOrigin is set. It must hold the weapon's current ejection point before either call, as
// neither checks it.
vec3_t ejectBrassCasingOrigin;

// Either bit in an entity's eFlags makes CG_MachineGunEjectBrass treat the gun as mounted.
static const int mountedGunFlags = 0x20 | 0x400000;

static float brassRandom(void)
{
    return CG_FxRandom();
}

static float brassCrandom(void)
{
    return CG_FxCrandom();
}

// Turns a forward, left, up vector into world space and scales it. Facing yaw 90, (16, -200, 0)
// becomes (200, 16, 0). result must not be the same array as velocity, because the inputs are read
// again for each component.
void brassTransformVelocity(const vec3_t velocity, vec3_t axes[3], float scale, vec3_t result)
{
    for (int i = 0; i < 3; i++)
        result[i] =
            (velocity[0] * axes[0][i] + velocity[1] * axes[1][i] + velocity[2] * axes[2][i]) *
            scale;
}

// the fields every casing starts with
static localEntity_t* newCasing(void)
{
    // Lifetime, model, start point, velocity and bounce are left to the caller, which must set
    // them before the casing is drawn.
    localEntity_t* le = CG_AllocLocalEntity();
    le->leType = LE_FRAGMENT;
    le->startTime = cg.time;
    le->pos.trType = TR_GRAVITY;
    le->pos.trTime = CG_TimeAfter(cg.time, -(CG_FxRand() & 15)); // spreads the casings of one frame
    AxisCopy(axisDefault, le->refEntity.axis);
    le->angles.trType = TR_LINEAR;
    le->angles.trTime = cg.time;
    le->leMarkType = LEMT_NONE;
    return le;
}

// a casing's end; an archived setting near the int's end holds it there rather than wrapping
static int brassLife(void)
{
    // Adds up to a quarter of the setting at random: 2500 gives between 2500 and 3125 milliseconds
    // for draws from 0 to 1. The sum is made in long long so it cannot overflow before it is held
    // to int.
    return VKR_HoldToInt((long long)cg.time + cg_brassTime.integer +
                         (long long)((float)(cg_brassTime.integer / 4) * brassRandom()));
}

// Category 0 stands for no cartridge, and VKR_CG_AddEjectBrass throws nothing for it.
static int weaponCategoryOf(int weapon)
{
    if (weapon < 0 || weapon >= VKR_WEAPON_CAPACITY)
        return 0; // numbers past the table have no cartridges
    return weaponDef[weapon].weaponCategory;
}

// Each direction is a centre and a spread, combined as centre + spread * draw. The left values in
// use are negative, so casings go to the right.
typedef struct
{
    int bounceSound;
    float forward, forwardSpread, left, leftSpread, up, upSpread;
    float bounceFactor;
} brassKind_t;

// The entries are static, so the returned pointer stays valid and is never null. For the pistol,
// draws from -1 to 1 give an upward speed of 120 to 180. Categories without an entry share the
// last one.
static const brassKind_t* brassKindFor(int category)
{
    static const brassKind_t pistol = {8, -30, 15, -40, 15, 150, 30, 0.4f};
    static const brassKind_t smg = {9, 60, 20, -160, 40, 60, 20, 0.4f};
    static const brassKind_t rifle = {7, 50, 20, -90, 30, 60, 20, 0.3f};
    static const brassKind_t heavy = {10, 50, 20, -70, 30, 50, 20, 0.4f};
    static const brassKind_t other = {8, 40, 20, -80, 20, 50, 20, 0.4f};
    switch (category)
    {
    case 1:
        return &pistol;
    case 3:
        return &smg;
    case 4:
        return &rifle;
    case 5:
        return &heavy;
    default:
        return &other;
    }
}

// The model is chosen apart from the throw: categories 3 and 5 share one model though their speeds
// differ, and anything not listed gets the small casing.
static qhandle_t brassModelFor(int category)
{
    if (category == 3 || category == 5)
        return cg_fxLibMedia.machinegunBrassModel;
    if (category == 4)
        return cg_fxLibMedia.shotgunBrassModel;
    return cg_fxLibMedia.smallgunBrassModel;
}

// Returns the new casing so the caller can adjust it, or NULL when brass is turned off or the
// weapon has no category. Both tests come before allocation, so no half-filled entity is left
// behind.
localEntity_t* VKR_CG_AddEjectBrass(refEntity_t* parent, centity_t* cent,
                                    const vkr_brassContext_t* context, kboolean localPlayer,
                                    kboolean cachedOrigin)
{
    (void)context; // weapon, motion and size come from the entity and the globals
    int category = weaponCategoryOf(cent->currentState.weapon);
    if (cg_brassTime.integer <= 0 || category <= 0)
        return NULL;
    localEntity_t* le = newCasing();
    const brassKind_t* kind = brassKindFor(category);
    le->leBounceSoundType = kind->bounceSound;
    le->refEntity.hModel = brassModelFor(category);
    vec3_t local;
    local[0] = kind->forward + kind->forwardSpread * brassCrandom();
    local[1] = kind->left + kind->leftSpread * brassCrandom();
    local[2] = kind->up + kind->upSpread * brassCrandom();
    le->endTime = brassLife();

    if (cachedOrigin)
        VectorCopy(ejectBrassCasingOrigin, le->refEntity.origin);
    else
        CG_PositionRotatedEntityOnTag(&le->refEntity, parent, "tag_brass");
    // The trajectory base is copied from the placed origin, so placement has to come first; the
    // contents test below also reads this point.
    VectorCopy(le->refEntity.origin, le->pos.trBase);
    float w = (CG_PointContents(le->pos.trBase, -1) & 0x20) ? 0.1f : 1.0f;

    vec3_t axes[3];
    AnglesToAxis(cent->lerpAngles, axes);
    brassTransformVelocity(local, axes, 1.0f, le->pos.trDelta);
    // The casing keeps the shooter's motion: the snapshot's velocity for the local player,
    // otherwise the entity's own, which also serves when there is no snapshot.
    const float* inherited = localPlayer && cg.snap ? cg.snap->ps.velocity : cent->vkrEntityMotion;
    // Inherited motion is added before the scale, so liquid slows it as well: 50 thrown plus 300
    // running becomes 35 at a factor of 0.1.
    for (int i = 0; i < 3; i++)
        le->pos.trDelta[i] = (le->pos.trDelta[i] + inherited[i]) * w;
    le->bounceFactor = kind->bounceFactor * w;

    le->angles.trBase[0] = 90;
    // Yaw and roll vary by up to 30 degrees either side of the entity's, so casings do not all lie
    // alike.
    le->angles.trBase[1] = cent->lerpAngles[1] + (brassRandom() - 0.5f) * 60;
    le->angles.trBase[2] = cent->lerpAngles[2] + (brassRandom() - 0.5f) * 60;
    VectorSet(le->angles.trDelta, 2, 1, 0);
    le->leFlags = LEF_TUMBLE;
    // For the local player onFireEnd serves as the end of the size change, half a second after the
    // start, and not as a burn time. Other players' casings get a fixed scale instead.
    if (localPlayer)
    {
        le->leFlags = LEF_TUMBLE | LEF_FIRST_PERSON_SCALE;
        le->onFireEnd = le->startTime + 500; // view size shrinks to world size
    }
    else
        le->sizeScale = vkrSmokeNewBBox ? 0.75f : 0.6f;
    return le;
}

// brass falling into a liquid makes no sound
static int brassSoundBelow(const centity_t* cent)
{
    // The probe sits 24 units below the entity's origin, so it judges the ground under the shooter
    // and not the spot where the casing lands.
    vec3_t below;
    VectorCopy(cent->lerpOrigin, below);
    below[2] -= 24;
    return (CG_PointContents(below, -1) & 0x38) ? LEBS_NONE : LEBS_BRASS;
}

// velocity, water scale, bounce and spin shared by the two machine-gun casings
static void throwMachineGunCasing(localEntity_t* le, centity_t* cent, const vec3_t local,
                                  float pitch)
{
    // Needs le->pos.trBase to be set already, because the liquid test is made there. The factor w
    // reaches the velocity through the transform's scale and the bounce directly.
    vec3_t axes[3];
    AnglesToAxis(cent->lerpAngles, axes);
    float w = (CG_PointContents(le->pos.trBase, -1) & 0x30) ? 0.1f : 1.0f;
    brassTransformVelocity(local, axes, w, le->pos.trDelta);
    le->bounceFactor = 0.4f * w;
    le->angles.trBase[0] = pitch;
    le->angles.trBase[1] = (float)(CG_FxRand() & 255);
    le->angles.trBase[2] = (float)(CG_FxRand() & 31);
    VectorSet(le->angles.trDelta, 2, 1, 0);
    le->leFlags = LEF_TUMBLE;
    le->leBounceSoundType = brassSoundBelow(cent);
}

// Throws from the cached ejection point instead of working out an offset from the entity.
// CG_MachineGunEjectBrass uses it for the local player's handheld weapon.
void CG_MachineGunEjectBrassNew(centity_t* cent)
{
    if (cg_brassTime.integer <= 0)
        return;
    localEntity_t* le = newCasing();
    le->endTime = brassLife();
    le->refEntity.hModel = cg_fxLibMedia.smallgunBrassModel;
    vec3_t local;
    local[0] = -50 + 25 * brassCrandom();
    local[1] = -100 + 40 * brassCrandom();
    // This draw is one-sided, unlike the two above, so the upward speed runs from 200 to 250 and
    // never falls below its base.
    local[2] = 200 + 50 * brassRandom();
    float pitch = (float)(60 + (CG_FxRand() & 31));
    VectorCopy(ejectBrassCasingOrigin, le->pos.trBase);
    VectorCopy(ejectBrassCasingOrigin, le->refEntity.origin);
    throwMachineGunCasing(le, cent, local, pitch);
}

// forward and up of the casing's start for a weapon held in the hands
static void handheldOffset(int weapon, float* forward, float* up, qhandle_t* model)
{
    *forward = 16;
    *up = 24;
    *model = cg_fxLibMedia.smallgunBrassModel;
    // Weapons not listed keep the defaults set above. The commas make both assignments one
    // statement under the condition: weapon 31 gets forward 12 and the other model, while up stays
    // at 24.
    if (weapon == 2 || weapon == 7 || weapon == 14 || weapon == 52)
        *forward = 24, *up = 36;
    else if (weapon == 23 || weapon == 24 || weapon == 32)
        *model = cg_fxLibMedia.machinegunBrassModel;
    else if (weapon == 31 || weapon == 62)
        *forward = 12, *model = cg_fxLibMedia.machinegunBrassModel;
}

void CG_MachineGunEjectBrass(centity_t* cent)
{
    if (cg_brassTime.integer <= 0)
        return;
    kboolean mounted = (cent->currentState.eFlags & mountedGunFlags) != 0;
    // The local player's handheld gun is handed over before anything is allocated, so a shot
    // yields one casing. Mounted guns, other clients, a nonzero PERS_HWEAPON_USE or a missing
    // snapshot go on below.
    if (cg.snap && !cg.snap->ps.persistant[PERS_HWEAPON_USE] &&
        cent->currentState.clientNum == cg.snap->ps.clientNum && !mounted)
    {
        CG_MachineGunEjectBrassNew(cent);
        return;
    }
    localEntity_t* le = newCasing();
    le->endTime = brassLife();
    vec3_t local, offset;
    float pitch;
    if (mounted)
    {
        le->refEntity.hModel = cg_fxLibMedia.machinegunBrassModel;
        // A mounted gun has a wide forward spread: -20 give or take 40 runs from -60 to 20, so
        // some casings fly forward and others back.
        local[0] = -20 + 40 * brassCrandom();
        local[1] = -150 + 40 * brassCrandom();
        local[2] = 100 + 50 * brassCrandom();
        VectorSet(offset, 25, -4, 28);
        pitch = 90;
    }
    else
    {
        float forward, up;
        handheldOffset(cent->currentState.weapon, &forward, &up, &le->refEntity.hModel);
        VectorSet(offset, forward, -4, up);
        local[0] = -50 + 25 * brassCrandom();
        local[1] = -100 + 40 * brassCrandom();
        local[2] = 200 + 50 * brassRandom();
        pitch = (float)(82 + (CG_FxRand() & 15));
    }
    vec3_t axes[3];
    AnglesToAxis(cent->lerpAngles, axes);
    // The offset is turned with the entity and then moved to its origin. This must be done before
    // throwMachineGunCasing, which tests the contents at the finished base.
    brassTransformVelocity(offset, axes, 1.0f, le->pos.trBase);
    VectorAdd(le->pos.trBase, cent->lerpOrigin, le->pos.trBase);
    VectorCopy(le->pos.trBase, le->refEntity.origin);
    throwMachineGunCasing(le, cent, local, pitch);
}

void CG_PanzerFaustEjectBrass(centity_t* cent)
{
    localEntity_t* le = newCasing();
    // The tube lies far longer than a casing: eight times the setting plus up to one more, so 2500
    // gives 20 to 22.5 seconds. The 8LL makes the product long long.
    le->endTime = VKR_HoldToInt((long long)cg.time + 8LL * cg_brassTime.integer +
                                (long long)((float)cg_brassTime.integer * brassRandom()));
    vec3_t axes[3];
    AnglesToAxis(cent->lerpAngles, axes);
    const vec3_t offset = {-24, -4, 24};
    brassTransformVelocity(offset, axes, 1.0f, le->pos.trBase);
    VectorAdd(le->pos.trBase, cent->lerpOrigin, le->pos.trBase);
    VectorCopy(le->pos.trBase, le->refEntity.origin);
    float w = (CG_PointContents(le->pos.trBase, -1) & 0x30) ? 0.1f : 1.0f;
    const vec3_t thrown = {16, -200, 0}; // to the right
    brassTransformVelocity(thrown, axes, w, le->pos.trDelta);
    le->sizeScale = 3;
    le->refEntity.hModel = cg_fxLibMedia.panzerfaustBrassModel;
    le->bounceFactor = 0.4f * w;
    // Only the yaw of the entity's angle trajectory is used, so the tube starts level, and the
    // zero angular velocity gives it no spin of its own.
    VectorSet(le->angles.trBase, 0, cent->currentState.apos.trBase[1], 0);
    VectorClear(le->angles.trDelta);
    le->leFlags = LEF_TUMBLE | LEF_SMOKING;
    le->leBounceSoundType = LEBS_NONE;
}
