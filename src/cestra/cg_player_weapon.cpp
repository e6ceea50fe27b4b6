// The weapon a player holds: for other players (and the local player in third person) on
// the body's weapon tag, for the first-person view on the hands. Model and skin by team,
// part models on their tags with their frames, team skins, modification flags and scope
// rules, brass, loop sounds, smoke and the muzzle flash of the first 30 ms after a shot.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "bg_gear.h"
#include "bg_items.h"
#include "cg_players.h"
#include "cg_weapons.h"

// Builds and submits the weapon of one player entity per call. CG_AddPlayerWeapon gathers the
// facts into a weaponCall_t that the helpers share, leaves early where no weapon shows, then
// chooses the model, tag, frames and offset before adding the gun, its parts and the flash. The
// order matters because the first-person offset can move the hands, on which parts and flashes are
// placed afterwards. Pending effects and the last gun placement are kept on the entity, while the
// switch timer and portal scope are kept in cg.
extern vmCvar_t cg_gun_frame, cg_gun_foreshorten, cg_portalScopes, cg_gunPosition, cg_tacX, cg_tacY,
    cg_tacZ;

#define RF_FLASH_LIGHTING  0x20
#define FLASH_MS           30
#define TEAM_SWAP_DISGUISE 0x100

namespace
{
// Lives for one call and only borrows its pointers. The player state may be null; firstPerson
// implies that it is set, which the first-person helpers rely on.
struct weaponCall_t
{
    refEntity_t* parent;
    playerState_t* ps;
    centity_t* cent;
    int weaponNum;
    bool local;
    bool firstPerson;    // the view weapon of the local player
    bool localOutsideFp; // the local player's body weapon while the view is first person
    bool secondGun;      // akimbo: the second pistol fires next
    const weaponInfo_t* wi;
    const vkr_weaponInfo_t* media;
};

// The toggle bit only marks a restarted animation and must be stripped before comparing with the
// WEAP_ values.
int animationOf(const weaponCall_t& c)
{
    return c.ps ? (c.ps->weapAnim & ~ANIM_TOGGLEBIT) : 0;
}

// skin 2 for team 2, skin 1 for team 1, else (or without one) skin 0
qhandle_t teamSkin(const qhandle_t skins[3], int team)
{
    if (team == TEAM_ALLIES && skins[2])
        return skins[2];
    if (team == TEAM_AXIS && skins[1])
        return skins[1];
    return skins[0];
}

// The disguise bit exchanges the two playing teams, except for weapon 27; other teams are returned
// unchanged.
int swappedTeam(int team, int powerups, int weapon)
{
    if (!(powerups & TEAM_SWAP_DISGUISE) || weapon == 27)
        return team;
    return team == TEAM_AXIS ? TEAM_ALLIES : (team == TEAM_ALLIES ? TEAM_AXIS : team);
}

// Returns false for a client number out of range or a missing model, and the caller then draws
// nothing.
bool chooseModel(const weaponCall_t& c, refEntity_t* gun)
{
    const entityState_t* es = &c.cent->currentState;
    if (es->clientNum < 0 || es->clientNum >= MAX_CLIENTS)
        return false;
    clientInfo_t* ci = &cgs.clientinfo[es->clientNum];
    if (c.firstPerson)
    {
        bg_character_t* character = (es->effect1Time & 0x60)
                                        ? BG_GetCharacter(ci->team, 6)
                                        : CG_CharacterForClientinfo(ci, c.cent);
        int team = swappedTeam(c.ps->persistant[PERS_TEAM], es->powerups, c.weaponNum);
        gun->hModel = c.wi->weaponModel[W_FP_MODEL].model;
        qhandle_t arms = 0;
        if (character)
        {
            // Weapons 1 and 9 prefer their own arm skins. A missing one falls back to arm skin 0,
            // and without that the weapon's team skin is used.
            if (c.weaponNum == 1)
                arms = character->armsSkins[2];
            else if (c.weaponNum == 9)
                arms = character->armsSkins[1];
            if (!arms)
                arms = character->armsSkins[0];
        }
        gun->customSkin = arms ? arms : teamSkin(c.wi->weaponModel[W_FP_MODEL].skin, team);
    }
    else
    {
        int team = swappedTeam(ci->team, es->powerups, c.weaponNum);
        gun->hModel = c.wi->weaponModel[W_TP_MODEL].model;
        gun->customSkin = teamSkin(c.wi->weaponModel[W_TP_MODEL].skin, team);
    }
    return gun->hModel != 0;
}

// The firing sound also sets lightningFiring, which keeps the ready sound quiet as long as it is
// set.
void loopSounds(const weaponCall_t& c)
{
    centity_t* cent = c.cent;
    if ((cent->currentState.eFlags & CG_EF_FIRING) && c.wi->firingSound)
    {
        trap_S_AddLoopingSound(cent->lerpOrigin, vec3_origin, c.wi->firingSound, 255, 0);
        cent->pe.lightningFiring = ktrue;
    }
    else if (c.wi->readySound && !cent->pe.lightningFiring)
        trap_S_AddLoopingSound(cent->lerpOrigin, vec3_origin, c.wi->readySound, 255, 0);
}

bool isAttack(int animation)
{
    return animation == WEAP_ATTACK1 || animation == WEAP_ATTACK2 ||
           animation == WEAP_ATTACK_LASTSHOT;
}

// A weapon without a valid clip index reads as empty, so the array is not read out of bounds.
int clipOf(const playerState_t* ps, int weapon)
{
    int clip = BG_FindClipForWeapon(weapon);
    return (clip >= 0 && clip < MAX_WEAPONS) ? ps->ammoclip[clip] : 0;
}

// the frames of the first-person weapon; false when it is not drawn
bool firstPersonFrames(const weaponCall_t& c, refEntity_t* gun)
{
    const vkr_weaponDef_t* def = &weaponDef[c.weaponNum];
    const animation_t* anims = c.media->animations;
    int animation = animationOf(c);
    // W_MAX_PARTS is one past the last part index and stands for the weapon body; addParts asks
    // with real part indices.
    bool drawn = BG_CheckUTWeapon(c.weaponNum) ||
                 CG_GetPartFramesFromWeap(c.cent, gun, c.parent, W_MAX_PARTS, c.wi);
    // The hands' frames replace whatever the lookup wrote, so weapon and hands animate in step.
    gun->frame = c.parent->frame;
    gun->oldframe = c.parent->oldframe;
    gun->backlerp = c.parent->backlerp;
    // The pose call also restarts the switch timer in animations other than drop and raise, so a
    // bolt weapon's first reload leaves that timer alone.
    if (!def->bolt || animation != WEAP_RELOAD1)
    {
        VKR_CG_WeaponSwitchPose(gun, animation);
        // Unless cg_gun_frame is set, an idle weapon is held on the first frame of its idle
        // animation.
        if (!cg_gun_frame.integer && (animation == WEAP_IDLE1 || animation == WEAP_IDLE2))
            gun->frame = gun->oldframe = anims[animation].firstFrame;
    }
    int idle1 = anims[WEAP_IDLE1].firstFrame;
    // An empty weapon without loadout weight shows the second idle pose. Either frame may match,
    // as a blend can still be leaving the first idle pose.
    if (!def->loadoutWeight && !clipOf(c.ps, c.weaponNum) &&
        (gun->frame == idle1 || gun->oldframe == idle1))
        gun->frame = gun->oldframe = anims[WEAP_IDLE2].firstFrame;
    // Tested last, so it overrides the empty pose. Both frames are set together, which leaves the
    // blend nothing to mix.
    bool toIdle = def->bolt || ((c.ps->stats[8] & 0x4) && isAttack(animation)) ||
                  (def->loadoutWeight && def->handling[6] && c.ps->persistant[10] > 0 &&
                   (animation == WEAP_IDLE1 || isAttack(animation))) ||
                  (def->scoped > 1 && cg.vkrAimActive && cg_portalScopes.integer &&
                   (animation == WEAP_IDLE1 || isAttack(animation)));
    if (toIdle)
        gun->frame = gun->oldframe = idle1;
    // CG_AddPlayerWeapon repeats this test to tell the hidden attack from a failed frame lookup.
    if ((c.ps->eFlags & 0x100000) && CG_WeaponIn(c.weaponNum, {4, 9, 30}) && isAttack(animation))
        return false;
    return drawn;
}

void firstPersonOffset(const weaponCall_t& c, refEntity_t* gun, vec3_t secondaryOffset)
{
    vkr_weaponOffset_t s;
    std::memset(&s, 0, sizeof(s));
    s.time = cg.time;
    s.aimTime = cg.zoomTime;
    s.aiming = cg.vkrAimActive;
    s.secondaryAiming = cg.vkrAimWeaponLatch;
    s.secondaryAimTime = cg.vkrSecondaryAimTime;
    s.developer = developer.integer;
    s.gunPosition = cg_gunPosition.integer;
    s.developerOffset[0] = cg_tacX.value;
    s.developerOffset[1] = cg_tacY.value;
    s.developerOffset[2] = cg_tacZ.value;
    for (int i = 0; i < 3; i++)
    {
        s.gunViewOffset[i] = c.media->gunViewOffset[i];
        s.gunAimOffset[i] = c.media->gunViewAimOffset[i];
    }
    vec3_t offset;
    VKR_CG_ZenraFPWeaponOffset(c.weaponNum, &s, c.parent->axis, offset, secondaryOffset,
                               &cg.vkrTacticalScale, nullptr);
    // Here only the gun moves, since its parts hang on the gun itself. For other weapons the hands
    // move too, because their parts are placed on the hands' tags.
    if (BG_CheckUTWeapon(c.weaponNum))
    {
        // A positive cvar wins over the weapon's own value. Zero or a non-finite number becomes 1,
        // as it would otherwise collapse or corrupt the forward axis.
        float f = cg_gun_foreshorten.value > 0 ? cg_gun_foreshorten.value : c.media->foreShorten;
        if (!std::isfinite(f) || f == 0)
            f = 1;
        VectorScale(gun->axis[0], f, gun->axis[0]);
        // Tells the renderer that the axes no longer have unit length.
        gun->nonNormalizedAxes = ktrue;
    }
    else
        VectorAdd(c.parent->origin, offset, c.parent->origin);
    VectorAdd(gun->origin, offset, gun->origin);
}

void outsideAdjust(const weaponCall_t& c, refEntity_t* gun)
{
    const vkr_weaponDef_t* def = &weaponDef[c.weaponNum];
    if (!developer.integer && def->maxammo < 3)
        return;
    VectorMA(gun->origin, cg_gun_x.value, gun->axis[0], gun->origin);
    VectorMA(gun->origin, cg_gun_y.value, gun->axis[1], gun->origin);
    // Weapons with maxammo above 2 sit one unit lower, so a cg_gun_z of 0 moves them by -1.
    VectorMA(gun->origin, def->maxammo > 2 ? cg_gun_z.value - 1 : cg_gun_z.value, gun->axis[2],
             gun->origin);
    // Enlarged by 7.5 percent only after the shifts, which need axes of unit length.
    if (def->maxammo > 2)
    {
        for (int i = 0; i < 3; i++)
            VectorScale(gun->axis[i], 1.075f, gun->axis[i]);
        gun->nonNormalizedAxes = ktrue;
    }
}

// Flags 1 and 2 require or forbid the first modification bit, 4 and 8 the second. In slot 2, flags
// of 9 need 0x20 set and 0x40 clear; no flags allow the part in every case.
bool modFlagsAllow(const weaponCall_t& c, int modFlags)
{
    if (!modFlags)
        return true;
    int slot = gearDef.slot[c.weaponNum];
    int a = slot == 2 ? 0x20 : 0x2, b = slot == 2 ? 0x40 : 0x4;
    int stats = c.ps->stats[15];
    if ((modFlags & 1) && !(stats & a))
        return false;
    if ((modFlags & 2) && (stats & a))
        return false;
    if ((modFlags & 4) && !(stats & b))
        return false;
    if ((modFlags & 8) && (stats & b))
        return false;
    return true;
}

int partSkinIndex(const weaponCall_t& c)
{
    int team = c.ps->persistant[PERS_TEAM];
    bool disguised = (c.cent->currentState.powerups & TEAM_SWAP_DISGUISE) != 0;
    if (team == TEAM_AXIS || (team == TEAM_ALLIES && disguised))
        return 1;
    if (team == TEAM_ALLIES || (team == TEAM_AXIS && disguised))
        return 2;
    return 0;
}

// the part models of the first-person weapon on their tags
void addParts(const weaponCall_t& c, const refEntity_t* gun, const vec3_t secondaryOffset)
{
    const bool ut = BG_CheckUTWeapon(c.weaponNum);
    const vkr_weaponDef_t* def = &weaponDef[c.weaponNum];
    // A weapon still on its way up to the eye counts as not aimed, so its ordinary parts stay
    // until the aim is complete.
    const bool aimed =
        cg.vkrAimActive && cg.vkrAimComplete && !cg.vkrScopeBlocked && !cg.renderingThirdPerson;
    for (int p = 0; p < W_MAX_PARTS; p++)
    {
        const partModel_t* model = &c.wi->partModels[W_FP_MODEL][p];
        const vkr_partModel_t* media = &c.media->partModels[W_FP_MODEL][p];
        if (!model->model || !modFlagsAllow(c, media->modFlags))
            continue;
        refEntity_t part;
        std::memset(&part, 0, sizeof(part));
        part.hModel = model->model;
        part.renderfx = c.parent->renderfx;
        VectorCopy(c.parent->lightingOrigin, part.lightingOrigin);
        CG_PositionEntityOnTag(&part, ut ? gun : c.parent, model->tagName, 0, nullptr);
        // From index 2 on, the parts of these two weapons follow the secondary offset, as the
        // first-person akimbo flash on tag_flash does.
        if (CG_WeaponIn(c.weaponNum, {37, 38}) && p >= 2)
            VectorAdd(part.origin, secondaryOffset, part.origin);
        if (!ut && !CG_GetPartFramesFromWeap(c.cent, &part, c.parent, p, c.wi))
            continue;
        int skin = partSkinIndex(c);
        // A part without a skin for the chosen index uses its first skin.
        part.customSkin = model->skin[skin] ? model->skin[skin] : model->skin[0];
        // With portal scopes in use, the scope part is stored for later instead of being added
        // here. The tacView and noTacView flags are tested only outside this case.
        if (aimed && cg_portalScopes.integer && def->scoped > 1)
        {
            if (media->portalScope)
            {
                cg.vkrPortalScopeEntity = part;
                continue;
            }
            if (media->noPortalScope)
                continue;
        }
        else if ((media->tacView && !aimed) || (media->noTacView && aimed))
            continue;
        CG_AddWeaponWithPowerups(&part, c.cent->currentState.powerups, c.ps, c.cent);
    }
}

void placeFlash(const weaponCall_t& c, const refEntity_t* gun, const vec3_t secondaryOffset,
                refEntity_t* flash)
{
    std::memset(flash, 0, sizeof(*flash));
    flash->hModel = c.wi->flashModel[c.firstPerson ? W_FP_MODEL : W_TP_MODEL];
    // The roll spreads around zero: a random value of 0.75 gives 5 degrees, so the flash does not
    // look the same each time.
    vec3_t angles = {0, 0, 10 * 2 * (CG_RandomUnit() - 0.5f)};
    AnglesToAxis(angles, flash->axis);
    bool akimbo = BG_IsAkimboWeapon(c.weaponNum) != kfalse;
    if (akimbo && !c.firstPerson)
    {
        // The gun passed in was last placed on tag_weapon2, so this is the second pistol's muzzle.
        // The other pistol has to be found again from the body's tag, and its flash is moved 10
        // units forward.
        if (c.cent->akimboFire)
            CG_PositionRotatedEntityOnTag(flash, gun, "tag_flash");
        else
        {
            CG_PositionRotatedEntityOnTag(flash, c.parent, "tag_weapon");
            VectorMA(flash->origin, 10, flash->axis[0], flash->origin);
        }
    }
    else if (akimbo)
    {
        // In first person both muzzles are tags of the hands, and only the one on tag_flash takes
        // the secondary offset.
        if (c.cent->akimboFire)
        {
            CG_PositionRotatedEntityOnTag(flash, c.parent, "tag_flash");
            VectorAdd(flash->origin, secondaryOffset, flash->origin);
        }
        else
            CG_PositionRotatedEntityOnTag(flash, c.parent, "tag_flash2");
    }
    else
        CG_PositionRotatedEntityOnTag(flash, gun, "tag_flash");
}

void brass(const weaponCall_t& c)
{
    // The body weapon leaves the request pending in first-person view, so that the view weapon's
    // call can still eject the brass.
    if (!c.cent->vkrEjectPending || c.localOutsideFp)
        return;
    // Akimbo and UT weapons eject nothing here, yet their request is cleared below all the same.
    if (c.wi->ejectBrassFunc && !BG_IsAkimboWeapon(c.weaponNum) && !BG_CheckUTWeapon(c.weaponNum))
        c.wi->ejectBrassFunc(c.cent);
    c.cent->vkrEjectPending = 0;
}

void flashAndSmoke(const weaponCall_t& c, refEntity_t* flash)
{
    int since = cg.time - c.cent->muzzleFlashTime;
    // Old shots and the listed weapons show no flash.
    if (since > FLASH_MS ||
        CG_WeaponIn(c.weaponNum, {1, 4, 9, 11, 15, 26, 27, 28, 29, 30, 55, 56, 61}))
        return;
    if (!flash->hModel)
        return;
    // One brightness goes into all three channels, so the flash is dimmed without a tint.
    int color = VKR_WeaponFlashColor(cg.vkrSparkIntensity);
    flash->shaderRGBA[0] = flash->shaderRGBA[1] = flash->shaderRGBA[2] = (byte)color;
    flash->shaderRGBA[3] = 255;
    bool longer = c.weaponNum == 46 && c.firstPerson && cg.time - cg.zoomTime < 600;
    if (since < FLASH_MS || (longer && since < 50))
        trap_R_AddRefEntityToScene(flash);
}
} // namespace

// The parent is the body or the hands, and in first person its origin may be changed by this call.
// A null player state marks a body weapon, for which the hands and parts are skipped.
void CG_AddPlayerWeapon(refEntity_t* parent, playerState_t* ps, centity_t* cent)
{
    weaponCall_t c;
    std::memset(&c, 0, sizeof(c));
    c.parent = parent;
    c.ps = ps;
    c.cent = cent;
    c.weaponNum = cent->currentState.weapon;
    // the media records end at 63: a larger number draws no weapon
    if (c.weaponNum < 1 || c.weaponNum >= VKR_WEAPON_CAPACITY)
        return;
    c.local = cg.snap && cent->currentState.clientNum == cg.snap->ps.clientNum;
    c.firstPerson = ps && !cg.renderingThirdPerson;
    // The local player can be handled twice in a frame, with and without a player state; this
    // marks the body call so that it leaves the pending effects alone.
    c.localOutsideFp = !ps && c.local && !cg.renderingThirdPerson;
    c.wi = &cg_weapons[c.weaponNum];
    c.media = &vkr_cg_weapons[c.weaponNum];
    const int eFlags = cent->currentState.eFlags;

    // Camera mode hides only weapons drawn with a player state, while zooming hides them for
    // everyone.
    if ((ps && cg.cameraMode) || (eFlags & CG_EF_ZOOMING))
        return;
    if (CG_WeaponIn(c.weaponNum, {57, 58, 59}) && c.local && !cg.renderingThirdPerson)
        return;
    // With an empty clip these weapons disappear along with the hands, except while WEAP_ATTACK2
    // is playing.
    if (ps && CG_WeaponIn(c.weaponNum, {4, 9}) && !clipOf(ps, c.weaponNum) &&
        animationOf(c) != WEAP_ATTACK2)
        return;
    // mounted guns: their flashes belong to the tank and gun attachments, not built yet
    if (eFlags & (CG_EF_MOUNTEDTANK | CG_EF_MG42_ACTIVE | CG_EF_AAGUN_ACTIVE))
        return;
    // True when bit 0x100000 is set and 0x800000 is clear.
    if ((eFlags & 0x900000) == 0x100000 && !c.firstPerson)
        return;
    if (BG_IsAkimboWeapon(c.weaponNum))
    {
        const playerState_t* clips = c.local ? &cg.predictedPlayerState : ps;
        if (clips)
            c.secondGun =
                BG_AkimboFireSequence(c.weaponNum, clipOf(clips, c.weaponNum),
                                      clipOf(clips, BG_AkimboSidearm(c.weaponNum))) != kfalse;
    }

    refEntity_t gun;
    std::memset(&gun, 0, sizeof(gun));
    VectorCopy(parent->lightingOrigin, gun.lightingOrigin);
    gun.renderfx = parent->renderfx;
    if (!chooseModel(c, &gun))
        return;
    if (!c.firstPerson)
    {
        // Leaves before loopSounds, so the hidden weapon is silent as well.
        if (cg.snap && (cg.snap->ps.pm_flags & 4) && c.local)
            return;
        loopSounds(c);
    }
    const bool outsideSecondTag = !c.firstPerson && (c.weaponNum == 60 || c.weaponNum == 35);
    CG_PositionEntityOnTag(&gun, parent, outsideSecondTag ? "tag_weapon2" : "tag_weapon", 0,
                           nullptr);
    bool drawn = true;
    if (c.firstPerson)
        drawn = firstPersonFrames(c, &gun);
    // Nothing is added here, not even the hands. If only the frame lookup failed, the hands and
    // parts are still drawn.
    if (c.firstPerson && !drawn && (ps->eFlags & 0x100000) &&
        CG_WeaponIn(c.weaponNum, {4, 9, 30}) && isAttack(animationOf(c)))
        return;
    vec3_t secondaryOffset = {0, 0, 0};
    if (c.firstPerson)
        firstPersonOffset(c, &gun, secondaryOffset);
    else
        outsideAdjust(c, &gun);

    const vkr_weaponDef_t* def = &weaponDef[c.weaponNum];
    // Aiming through a scope without portal scopes shows no weapon, but a pending ejection is
    // still carried out.
    if (c.firstPerson && cg.vkrAimActive && def->scoped > 1 && !cg_portalScopes.integer)
    {
        brass(c);
        return;
    }
    // The hands are added only now, after firstPersonOffset has had its chance to move them.
    if (c.firstPerson)
        CG_AddWeaponWithPowerups(parent, cent->currentState.powerups, ps, cent);
    if (drawn)
        CG_AddWeaponWithPowerups(&gun, cent->currentState.powerups, ps, cent);
    // The same entity is moved and added again for the second pistol. It stays on that tag, which
    // placeFlash depends on.
    if (!c.firstPerson && BG_IsAkimboWeapon(c.weaponNum))
    {
        CG_PositionEntityOnTag(&gun, parent, "tag_weapon2", 0, nullptr);
        CG_AddWeaponWithPowerups(&gun, cent->currentState.powerups, ps, cent);
    }
    brass(c);
    if (c.firstPerson)
        addParts(c, &gun, secondaryOffset);

    refEntity_t flash;
    placeFlash(c, &gun, secondaryOffset, &flash);
    // Kept with the frame number, so a reader can tell whether the placement is from the current
    // frame.
    cent->pe.gunRefEnt = gun;
    cent->pe.gunRefEntFrame = cg.clientFrame;
    flashAndSmoke(c, &flash);
    if (!c.localOutsideFp)
        cent->vkrFireEffectPending = 0;
}

// bends the weapon down and aside while it is dropped or raised
void VKR_CG_WeaponSwitchPose(refEntity_t* entity, int animation)
{
    int elapsed;
    if (animation == WEAP_DROP)
    {
        // The timer is held at most 200 ms back, so the weapon stops at its lowest point however
        // long the drop lasts.
        if (cg.time - cg.weaponAnimationTime > 200)
            cg.weaponAnimationTime = cg.time - 200;
        elapsed = cg.time - cg.weaponAnimationTime;
    }
    else if (animation == WEAP_RAISE)
    {
        // Runs the drop backwards: after a full drop the timer is 200 ms old, so this starts at
        // 200 and reaches 0 another 200 ms later.
        elapsed = cg.weaponAnimationTime - cg.time + 400;
        if (elapsed <= 0)
            return;
    }
    else
    {
        // Any other animation keeps the timer at the present, so the next drop starts from no
        // bend.
        cg.weaponAnimationTime = cg.time;
        return;
    }
    // 200 ms is the full bend. At 100 ms the factor is 0.5, giving 2.5 units back, 10 down, 15
    // degrees of pitch and 5 of yaw.
    float f = (float)elapsed * 0.005f;
    VectorMA(entity->origin, -5 * f, cg.refdef.viewaxis[0], entity->origin);
    VectorMA(entity->origin, -20 * f, cg.refdef.viewaxis[2], entity->origin);
    vec3_t angles;
    VectorCopy(cg.refdefViewAngles, angles);
    angles[PITCH] += 30 * f;
    angles[YAW] += 10 * f;
    AnglesToAxis(angles, entity->axis);
}
