// The weapon a player holds: for other players (and the local player in third person) on
// the body's weapon tag, for the first-person view on the hands. Model and skin by team,
// part models on their tags with their frames, team skins, modification flags and scope
// rules, brass, loop sounds, smoke and the muzzle flash of the first 30 ms after a shot.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "bg_gear.h"
#include "bg_items.h"
#include "cg_fxlib.h"
#include "cg_impact_particles.h"
#include "cg_players.h"
#include "cg_weapons.h"

// Builds the scene records of one held weapon per call and gives them to the renderer, along with
// its sounds, casings, smoke and flash. CG_AddPlayerWeapon gathers the facts of the call in a
// weaponCall_t, leaves early in states that show no weapon, then runs the helpers in a fixed
// order: model, placement, frames, offset, hands, weapon, casings, parts, flash. The order matters
// because helpers hand results on through that record, the parent entity and the weapon record.
// Pending flags on the entity outlive the call, so a shot served in one pass is not served again.
// VKR_CG_WeaponSwitchPose keeps its clock in cg.weaponAnimationTime, which the bolt motion also
// reads.
extern vmCvar_t cg_gun_frame, cg_gun_foreshorten, cg_portalScopes, cg_gunPosition, cg_tacX, cg_tacY,
    cg_tacZ, cg_debugEvents;

#define RF_FLASH_LIGHTING  0x20
#define FLASH_MS           30
#define TEAM_SWAP_DISGUISE 0x100

namespace
{
// Zeroed and filled at the start of CG_AddPlayerWeapon, then passed to the helpers. The flags come
// first, wi and media after the weapon number has passed its range check, and the remaining
// members are written by the helpers themselves.
struct weaponCall_t
{
    // Not read-only: the view pass moves its origin and may change its frames, and later tag
    // lookups depend on those changes.
    refEntity_t* parent;
    // Null when the weapon is drawn without a player state. Helpers that read it unchecked run
    // only with firstPerson set, which implies it is present.
    playerState_t* ps;
    centity_t* cent;
    int weaponNum;
    bool local;
    bool firstPerson;    // the view weapon of the local player
    bool localOutsideFp; // the local player's body weapon while the view is first person
    bool secondGun;      // akimbo: the second pistol fires next
    const weaponInfo_t* wi;
    const vkr_weaponInfo_t* media;
    // Stays zero outside the first-person view, since firstPersonOffset is what fills it.
    vec3_t secondaryOffset; // from the first pistol of an akimbo pair to the second
    // akimbo: the hands' frames of the second pistol, given back before its parts
    int savedFrame;
    int savedOldFrame;
    bool restoreSecondFrames;
    // Gives placeFlash and remainingBrass their tags when the media record has tagsInMain. It
    // holds nothing useful until part0Placed is set.
    refEntity_t part0; // the first part as placed this frame
    bool part0Placed;
};

// The toggle bit is masked off so that a restarted animation still compares equal to its WEAP_
// constant. Without a player state the result is 0.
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

// Exchanges the two playing teams while the disguise bit is set, so a TEAM_AXIS player gets the
// TEAM_ALLIES look and the reverse. Other teams pass through unchanged, and weapon 27 keeps the
// real team.
int swappedTeam(int team, int powerups, int weapon)
{
    if (!(powerups & TEAM_SWAP_DISGUISE) || weapon == 27)
        return team;
    return team == TEAM_AXIS ? TEAM_ALLIES : (team == TEAM_ALLIES ? TEAM_AXIS : team);
}

// Picks the view or the body model and its skin. False means there is nothing to draw, either
// because the client number is outside the table or because no model is loaded, and the caller
// then ends the call.
bool chooseModel(const weaponCall_t& c, refEntity_t* gun)
{
    const entityState_t* es = &c.cent->currentState;
    if (es->clientNum < 0 || es->clientNum >= MAX_CLIENTS)
        return false;
    clientInfo_t* ci = &cgs.clientinfo[es->clientNum];
    if (c.firstPerson)
    {
        int team = swappedTeam(c.ps->persistant[PERS_TEAM], es->powerups, c.weaponNum);
        // Either bit of 0x60 replaces the client's own character with character 6 of the displayed
        // team, so the arms follow that character.
        bg_character_t* character = (es->effect1Time & 0x60)
                                        ? BG_GetCharacter(team, 6)
                                        : CG_CharacterForClientinfo(ci, c.cent);
        gun->hModel = c.wi->weaponModel[W_FP_MODEL].model;
        qhandle_t arms = 0;
        if (character)
        {
            // Weapons 1 and 9 prefer their own arms skin. A missing one falls back to
            // armsSkins[0], and if that is missing too, or there is no character, the weapon's
            // team skin is used.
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

// The firing sound replaces the ready sound, so the two do not overlap. lightningFiring is
// rewritten on both paths and so cannot stay set after firing stops.
void loopSounds(const weaponCall_t& c)
{
    centity_t* cent = c.cent;
    if ((cent->currentState.eFlags & CG_EF_FIRING) && c.wi->firingSound)
    {
        trap_S_AddLoopingSound(cent->lerpOrigin, vec3_origin, c.wi->firingSound, 255, 0);
        cent->pe.lightningFiring = ktrue;
        return;
    }
    cent->pe.lightningFiring = kfalse;
    if (c.wi->readySound)
        trap_S_AddLoopingSound(cent->lerpOrigin, vec3_origin, c.wi->readySound, 255, 0);
}

bool isAttack(int animation)
{
    return animation == WEAP_ATTACK1 || animation == WEAP_ATTACK2 ||
           animation == WEAP_ATTACK_LASTSHOT;
}

// A weapon whose clip index falls outside the ammo array counts as empty, so callers need no range
// check of their own.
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
    // The test short-circuits: for a weapon that passes BG_CheckUTWeapon the part-frame lookup is
    // not run and the weapon counts as drawn. W_MAX_PARTS is one past the last part index and
    // stands here for the weapon itself.
    bool drawn = BG_CheckUTWeapon(c.weaponNum) ||
                 CG_GetPartFramesFromWeap(c.cent, gun, c.parent, W_MAX_PARTS, c.wi);
    // Copied after the lookup above, so the hands' frames win over anything it wrote to the
    // weapon's frame fields.
    gun->frame = c.parent->frame;
    gun->oldframe = c.parent->oldframe;
    gun->backlerp = c.parent->backlerp;
    // This branch does not call VKR_CG_WeaponSwitchPose, which would reset weaponAnimationTime to
    // the current time on each frame and hold the dip at its start.
    if (def->bolt && animation == WEAP_RELOAD1 && gun->frame >= 9 && gun->frame <= 23)
    {
        // the bolt is worked: the weapon dips once over the cycle, timed from the last frame
        // before the bolt frames
        float t = (float)CG_TimeSince(cg.time, cg.weaponAnimationTime) * 0.01f / 14;
        // The elapsed milliseconds are scaled so that 1400 ms give t = 1. At 0 and 1400 ms the
        // cosine is 1 and the dip is 0; at 700 ms, t is 0.5 and the dip reaches -12.5 * 2 = -25
        // units along the view's up axis.
        float dip = -12.5f * (1 - std::cos(2 * (float)M_PI * t));
        VectorMA(gun->origin, dip, cg.refdef.viewaxis[2], gun->origin);
    }
    else
    {
        VKR_CG_WeaponSwitchPose(gun, animation);
        if (!cg_gun_frame.integer && (animation == WEAP_IDLE1 || animation == WEAP_IDLE2))
            gun->frame = gun->oldframe = anims[animation].firstFrame;
    }
    // With an empty clip, a weapon without loadoutWeight rests on the first frame of WEAP_IDLE2
    // instead of WEAP_IDLE1. Both frame fields are set together so that no blend between the two
    // poses shows.
    int idle1 = anims[WEAP_IDLE1].firstFrame;
    if (!def->loadoutWeight && !clipOf(c.ps, c.weaponNum) &&
        (gun->frame == idle1 || gun->oldframe == idle1))
        gun->frame = gun->oldframe = anims[WEAP_IDLE2].firstFrame;
    // Any of three cases holds the weapon on its idle frame: a bolt weapon attacking with stats
    // bit 0x4 set, a weighted weapon with handling[6] and a positive persistant[10], or a scoped
    // weapon aimed with portal scopes. This runs last and so overrides the frames chosen above.
    bool toIdle = (def->bolt && (c.ps->stats[8] & 0x4) && isAttack(animation)) ||
                  (def->loadoutWeight && def->handling[6] && c.ps->persistant[10] > 0 &&
                   (animation == WEAP_IDLE1 || isAttack(animation))) ||
                  (def->scoped > 1 && cg.vkrAimActive && cg_portalScopes.integer &&
                   (animation == WEAP_IDLE1 || isAttack(animation)));
    if (toIdle)
        gun->frame = gun->oldframe = idle1;
    // The caller repeats this test, because here false ends the whole call, while a false from the
    // lookup merely leaves out the weapon model.
    if ((c.ps->eFlags & 0x100000) && CG_WeaponIn(c.weaponNum, {4, 9, 30}) && isAttack(animation))
        return false;
    return drawn;
}

void firstPersonOffset(const weaponCall_t& c, refEntity_t* gun, vec3_t secondaryOffset)
{
    vkr_weaponOffset_t s;
    // Cleared first so that any field not assigned below reaches the offset function as zero.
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
    // Yields the offset of the weapon, the offset between akimbo pistols and the new tactical
    // scale. The scale is kept in cg and so lasts beyond this call.
    VKR_CG_ZenraFPWeaponOffset(c.weaponNum, &s, c.parent->axis, offset, secondaryOffset,
                               &cg.vkrTacticalScale, nullptr);
    if (BG_CheckUTWeapon(c.weaponNum))
    {
        // A positive cg_gun_foreshorten overrides the weapon's own value. Zero or a non-finite
        // number becomes 1, since a zero factor would flatten the model along its forward axis.
        float f = cg_gun_foreshorten.value > 0 ? cg_gun_foreshorten.value : c.media->foreShorten;
        if (!std::isfinite(f) || f == 0)
            f = 1;
        VectorScale(gun->axis[0], f, gun->axis[0]);
        // The axis may no longer have unit length, and the renderer needs this flag to correct the
        // normals for lighting.
        gun->nonNormalizedAxes = ktrue;
    }
    else
        VectorAdd(c.parent->origin, offset, c.parent->origin);
    // The weapon was already placed on its tag, so moving the hands does not carry it along and it
    // needs the offset itself. Parts are placed later and follow whichever record they hang on.
    VectorAdd(gun->origin, offset, gun->origin);
}

void outsideAdjust(const weaponCall_t& c, refEntity_t* gun)
{
    const vkr_weaponDef_t* def = &weaponDef[c.weaponNum];
    // Outside developer mode the cg_gun_ offsets apply only to weapons with maxammo of 3 or more.
    if (!developer.integer && def->maxammo < 3)
        return;
    VectorMA(gun->origin, cg_gun_x.value, gun->axis[0], gun->origin);
    VectorMA(gun->origin, cg_gun_y.value, gun->axis[1], gun->origin);
    // With maxammo above 2 the weapon sits one unit lower: cg_gun_z at 0 gives a shift of -1 along
    // its up axis.
    VectorMA(gun->origin, def->maxammo > 2 ? cg_gun_z.value - 1 : cg_gun_z.value, gun->axis[2],
             gun->origin);
    if (def->maxammo > 2)
    {
        // Scaling comes after the three shifts, which therefore still move along the unscaled axes
        // and count in plain units.
        for (int i = 0; i < 3; i++)
            VectorScale(gun->axis[i], 1.075f, gun->axis[i]);
        gun->nonNormalizedAxes = ktrue;
    }
}

// Tests a part's four condition bits against the player's stats: 1 needs bit a, 2 forbids it, 4
// needs bit b, 8 forbids it. No flags means the part is shown. For example, flags 6 in slot 2 pass
// with stats 0x40, but fail with 0x60 because a = 0x20 is then set.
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

// Index into a part's skin array, where 0 is the common skin. Callers fall back to skin 0 when the
// chosen entry is empty.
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

// a record placed on a tag of `parent` with its own rotation from `angles`
void placeTurned(refEntity_t* child, const refEntity_t* parent, const char* tag,
                 const vec3_t angles)
{
    // The rotation has to be in place before the tag call, which combines the child's axis with
    // the tag's.
    AnglesToAxis(angles, child->axis);
    CG_PositionRotatedEntityOnTag(child, parent, tag);
}

// Starts a record that shares the parent's render flags and lighting origin, so attached models
// are lit like what they hang on. The axis is set to identity because a zeroed one would collapse
// any rotated tag placement. With model 0 the record serves purely to find a tag's position.
refEntity_t plainRecord(const weaponCall_t& c, qhandle_t model)
{
    refEntity_t re;
    std::memset(&re, 0, sizeof(re));
    re.hModel = model;
    re.renderfx = c.parent->renderfx;
    VectorCopy(c.parent->lightingOrigin, re.lightingOrigin);
    AxisClear(re.axis);
    return re;
}

bool mortarSetUp(const weaponCall_t& c)
{
    return c.weaponNum == 60 && !cg.renderingThirdPerson &&
           cg.predictedPlayerState.weaponstate != WEAPON_RAISING;
}

// The difference is wrapped into the half-circle range so that crossing zero does not swing the
// gun around: a mounted pitch of 350 against a view pitch of 10 gives -20, not 340.
float mountedPitchOffset(void)
{
    return AngleNormalize180(cg.pmext.mountedWeaponAngles[PITCH] - cg.refdefViewAngles[PITCH]);
}

// the satchel detonator: lights and needle show the distance to the charge
void addDetonatorDial(const weaponCall_t& c, const refEntity_t* part)
{
    const qhandle_t* mods = c.wi->modModels;
    // Without a charge the squared distance is 2001 * 2001, just beyond the limit of 2000 * 2000
    // tested below, so the dial reads as out of range.
    float range2 = 4004001;
    if (cg.satchelCharge)
    {
        vec3_t d;
        VectorSubtract(cg.satchelCharge->lerpOrigin, cg.predictedPlayerEntity.lerpOrigin, d);
        range2 = DotProduct(d, d);
    }
    const bool inRange = range2 <= 4000000;
    // Both lamps use the same model, mods[0], and differ by tag and shader. Each swaps its shader
    // when the charge crosses the range limit.
    refEntity_t light = plainRecord(c, mods[0]);
    CG_PositionRotatedEntityOnTag(&light, part, "tag_rlight");
    light.customShader = inRange ? mods[2] : mods[3];
    trap_R_AddRefEntityToScene(&light);
    light = plainRecord(c, mods[0]);
    CG_PositionRotatedEntityOnTag(&light, part, "tag_glight");
    light.customShader = inRange ? mods[5] : mods[4];
    trap_R_AddRefEntityToScene(&light);
    refEntity_t needle = plainRecord(c, mods[1]);
    needle.customShader = mods[2];
    // The needle turns from -30 degrees at the charge to 30 at the limit and stays at 30 beyond.
    // It follows the squared distance: 1000 units give 1000000 / 4000000 * 60 - 30 = -15, not the
    // midpoint.
    vec3_t angles = {0, inRange ? range2 / 4000000 * 60 - 30 : 30, 0};
    placeTurned(&needle, part, "tag_needle", angles);
    trap_R_AddRefEntityToScene(&needle);
}

// Hangs part models 3 and 4 on part 2 rather than on the hands, so they inherit its turn. addParts
// skips those two in its own loop while this applies.
void addMortarBarrels(const weaponCall_t& c, const refEntity_t* part, int skin)
{
    const char* const tags[2] = {"tag_barrel4", "tag_barrel5"};
    for (int i = 0; i < 2; i++)
    {
        const partModel_t* model = &c.wi->partModels[W_FP_MODEL][3 + i];
        refEntity_t barrel = plainRecord(c, model->model);
        barrel.customSkin = model->skin[skin] ? model->skin[skin] : model->skin[0];
        CG_PositionRotatedEntityOnTag(&barrel, part, tags[i]);
        trap_R_AddRefEntityToScene(&barrel);
    }
}

// a weapon on a hovering player floats with its motion
void hoverBob(const weaponCall_t& c, refEntity_t* gun)
{
    // Speed is scaled by 300 and clamped, which limits the shift to about 6.28 units sideways and
    // 2 vertically. A velocity of 150 along one horizontal axis shifts the weapon by 0.5 * 2 * pi,
    // about 3.14 units.
    const float* v = c.ps->velocity;
    for (int i = 0; i < 2; i++)
        gun->origin[i] += Com_Clamp(-1, 1, v[i] / 300) * 2 * (float)M_PI;
    gun->origin[2] += 2 * Com_Clamp(-1, 1, v[2] / 300);
}

// where a part hangs: mortar parts turn with the set-up gun
void placePart(const weaponCall_t& c, refEntity_t* part, const refEntity_t* onto, int p,
               const char* tag)
{
    // Part 2 takes 0.8 of the yaw difference between mount and view; parts 0 and 1 take -0.4 of
    // the pitch difference, the same factor the caller applies to the weapon. Later parts use
    // their tags unturned.
    if (mortarSetUp(c) && p <= 2)
    {
        vec3_t angles = {0, 0, 0};
        if (p == 2)
            angles[YAW] = 0.8f * AngleNormalize180(cg.pmext.mountedWeaponAngles[YAW] -
                                                   cg.refdefViewAngles[YAW]);
        else
            angles[PITCH] = -0.4f * mountedPitchOffset();
        placeTurned(part, onto, tag, angles);
        return;
    }
    CG_PositionEntityOnTag(part, onto, tag, 0, nullptr);
}

// the part models of the first-person weapon on their tags
void addParts(weaponCall_t& c, refEntity_t* gun)
{
    const bool ut = BG_CheckUTWeapon(c.weaponNum);
    const vkr_weaponDef_t* def = &weaponDef[c.weaponNum];
    // Stricter than vkrAimActive alone: parts change over once the aim movement is complete and
    // the scope is not blocked.
    const bool aimed =
        cg.vkrAimActive && cg.vkrAimComplete && !cg.vkrScopeBlocked && !cg.renderingThirdPerson;
    const bool secondPistol = CG_WeaponIn(c.weaponNum, {37, 38});
    const bool raising = cg.predictedPlayerState.weaponstate == WEAPON_RAISING;
    for (int p = 0; p < W_MAX_PARTS; p++)
    {
        const partModel_t* model = &c.wi->partModels[W_FP_MODEL][p];
        const vkr_partModel_t* media = &c.media->partModels[W_FP_MODEL][p];
        if (!model->model)
            continue;
        // These two are added by addMortarBarrels when part 2 is reached. While the weapon is
        // being raised they stay ordinary parts of this loop.
        if (c.weaponNum == 60 && (p == 3 || p == 4) && !cg.renderingThirdPerson && !raising)
            continue;
        if (ut && (c.ps->eFlags & CG_EF_HOVER))
            hoverBob(c, gun);
        if (!modFlagsAllow(c, media->modFlags))
            continue;
        refEntity_t part = plainRecord(c, model->model);
        // Parts from index 2 belong to the second pistol. The hands get their saved frames back
        // before the tag lookup, so these parts follow the real animation and not the frame forced
        // by akimboFrames.
        if (secondPistol && p >= 2 && c.restoreSecondFrames)
        {
            c.parent->frame = c.savedFrame;
            c.parent->oldframe = c.savedOldFrame;
        }
        placePart(c, &part, ut ? gun : c.parent, p, model->tagName);
        if (secondPistol && p >= 2)
            VectorAdd(part.origin, c.secondaryOffset, part.origin);
        if (p == 0)
        {
            // Recorded before the frame lookup can skip the part, so the flash and casing still
            // find its tags when it is not drawn. An empty model or a failed modification check
            // leaves it unrecorded.
            c.part0 = part;
            c.part0Placed = true;
        }
        if (!ut && !CG_GetPartFramesFromWeap(c.cent, &part, c.parent, p, c.wi))
            continue;
        int skin = partSkinIndex(c);
        part.customSkin = model->skin[skin] ? model->skin[skin] : model->skin[0];
        // When aiming through portal scopes, the tacView and noTacView flags are not consulted.
        // The scope part is stored in cg instead of being added to the scene here, and parts
        // marked noPortalScope are left out.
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
        if (c.weaponNum == 28 && p == 0)
            addDetonatorDial(c, &part);
        if (c.weaponNum == 60 && p == 2 && !raising)
            addMortarBarrels(c, &part, skin);
    }
}

void placeFlash(const weaponCall_t& c, const refEntity_t* gun, refEntity_t* flash)
{
    std::memset(flash, 0, sizeof(*flash));
    flash->hModel = c.wi->flashModel[c.firstPerson ? W_FP_MODEL : W_TP_MODEL];
    // A random roll keeps successive flashes from looking alike. A unit value of 0.5 gives no roll
    // and 0.75 gives 10 * 2 * 0.25 = 5 degrees.
    vec3_t angles = {0, 0, 10 * 2 * (CG_RandomUnit() - 0.5f)};
    AnglesToAxis(angles, flash->axis);
    bool akimbo = BG_IsAkimboWeapon(c.weaponNum) != kfalse;
    if (akimbo && !c.firstPerson)
    {
        // By now the caller has moved the weapon record to tag_weapon2, so its tag_flash belongs
        // to the second pistol. The other pistol's flash is placed 10 units forward from the
        // hand's tag_weapon.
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
        if (c.cent->akimboFire)
        {
            CG_PositionRotatedEntityOnTag(flash, c.parent, "tag_flash");
            VectorAdd(flash->origin, c.secondaryOffset, flash->origin);
        }
        else
            CG_PositionRotatedEntityOnTag(flash, c.parent, "tag_flash2");
    }
    else if (c.firstPerson && c.media->tagsInMain && c.part0Placed)
        CG_PositionRotatedEntityOnTag(flash, &c.part0, "tag_flash");
    else
        CG_PositionRotatedEntityOnTag(flash, gun, "tag_flash");
}

vkr_brassContext_t brassContext(const weaponCall_t& c)
{
    vkr_brassContext_t context;
    context.weapon = c.weaponNum;
    VectorCopy(c.cent->vkrEntityMotion, context.entityVelocity);
    context.sizeVariant = vkrSmokeNewBBox;
    return context;
}

// Takes the casing from a record's tag or, with cachedOrigin, from ejectBrassCasingOrigin, which
// must then be set beforehand. The result may be null, so the mark is applied only to a casing
// that exists.
localEntity_t* ejectFrom(const weaponCall_t& c, refEntity_t* from, bool cachedOrigin)
{
    vkr_brassContext_t context = brassContext(c);
    localEntity_t* le = VKR_CG_AddEjectBrass(from, c.cent, &context, c.local ? ktrue : kfalse,
                                             cachedOrigin ? ktrue : kfalse);
    if (le)
        le->vkrFragment = ktrue;
    return le;
}

// the casing of a scoped rifle aimed without portal scopes: the weapon itself is hidden
void hiddenWeaponBrass(const weaponCall_t& c, refEntity_t* gun)
{
    if (!c.cent->vkrEjectPending)
        return;
    // Weapons with tagsInMain need their origin worked out here, because this path returns before
    // addParts could place the first part.
    if (c.media->tagsInMain)
    {
        refEntity_t tag = plainRecord(c, 0);
        CG_PositionRotatedEntityOnTag(&tag, gun, "tag_weapon");
        VectorCopy(tag.origin, ejectBrassCasingOrigin);
    }
    ejectFrom(c, gun, c.media->tagsInMain != 0);
    c.cent->vkrEjectPending = 0;
}

// the casing origin of this call, and the casings it serves
void brass(const weaponCall_t& c, refEntity_t* gun)
{
    const bool akimbo = BG_IsAkimboWeapon(c.weaponNum) != kfalse;
    const bool ut = BG_CheckUTWeapon(c.weaponNum) != 0;
    const bool other = akimbo && !c.secondGun;
    refEntity_t tag = plainRecord(c, 0);
    if (c.local && c.firstPerson)
    {
        CG_PositionRotatedEntityOnTag(&tag, c.parent, other ? "tag_brass2" : "tag_brass");
        if (other)
            VectorAdd(tag.origin, c.secondaryOffset, tag.origin);
    }
    else
        CG_PositionRotatedEntityOnTag(&tag, c.parent, other ? "tag_weapon2" : "tag_weapon");
    // Stored even when no casing is pending, and before the calls below that may depend on it.
    VectorCopy(tag.origin, ejectBrassCasingOrigin);

    // Leaving the flag set defers the casing. The local player's body weapon leaves it to the view
    // weapon, and a first-person non-akimbo weapon that passes BG_CheckUTWeapon leaves it to
    // remainingBrass, which runs once the parts are placed.
    if (!c.cent->vkrEjectPending || c.localOutsideFp || (c.firstPerson && ut && !akimbo))
        return;
    if (akimbo || ut)
        ejectFrom(c, gun, akimbo);
    else if (c.wi->ejectBrassFunc)
        c.wi->ejectBrassFunc(c.cent);
    c.cent->vkrEjectPending = 0;
}

// the casing still owed by the first-person weapon: from the weapon or its first part
void remainingBrass(const weaponCall_t& c, refEntity_t* gun)
{
    if (!c.firstPerson || !c.cent->vkrEjectPending)
        return;
    refEntity_t* from = gun;
    if (c.media->tagsInMain)
    {
        if (!c.part0Placed)
            return; // served in a frame that places the part
        // ejectFrom takes a non-const record. The cast is valid because the caller's weaponCall_t
        // is not itself const.
        from = const_cast<refEntity_t*>(&c.part0);
    }
    localEntity_t* le = ejectFrom(c, from, false);
    if (le && cg_debugEvents.integer == 2)
        CG_Printf("VKR brass entity %d weapon %d frame %d origin %.2f %.2f %.2f\n",
                  c.cent->currentState.number, c.weaponNum, from->frame, le->refEntity.origin[0],
                  le->refEntity.origin[1], le->refEntity.origin[2]);
    c.cent->vkrEjectPending = 0;
}

void gunSmoke(const weaponCall_t& c, const refEntity_t* flash)
{
    // The view weapon makes the smoke for the local player, so the body weapon must not add a
    // second set.
    if (c.localOutsideFp)
        return;
    const int hot = CG_TimeSince(cg.time, c.cent->overheatTime);
    const int since = CG_TimeSince(cg.time, c.cent->muzzleFlashTime);
    // These weapons smoke for three seconds after overheatTime, with roughly one puff in three
    // frames. The fading value falls in a straight line: at 1500 ms it is 0.25 * 0.5 = 0.125.
    if (CG_WeaponIn(c.weaponNum, {10, 31, 62}))
    {
        if (hot <= 2999 && (std::rand() & 0x7fff) % 3 == 0)
            CG_GunSmokePuff(flash->origin, 1000, 8, 0.25f * (1 - (float)hot / 3000), 8);
    }
    else if (CG_WeaponIn(c.weaponNum, {46, 65}))
    {
        if (since <= 999 && (std::rand() & 0x7fff) % 5 == 0)
            CG_GunSmokePuff(flash->origin, 1000, 8, 0.25f * (1 - (float)since / 1000), 8);
    }
    else if (c.weaponNum == 60 && c.firstPerson && since <= 799)
        CG_GunSmokePuff(flash->origin, 700, 16, 0.12f, 4);
}

// false once the flash time is over: no flame and no fire effect either
bool muzzleFlash(const weaponCall_t& c, refEntity_t* flash)
{
    // Weapons in the list below have no flash, so the caller skips their flame and fire effect
    // too. A missing flash model still returns true, because those effects do not need it.
    int since = CG_TimeSince(cg.time, c.cent->muzzleFlashTime);
    if (since > FLASH_MS ||
        CG_WeaponIn(c.weaponNum, {1, 4, 9, 11, 15, 26, 27, 28, 29, 30, 55, 56, 61}))
        return false;
    if (!flash->hModel)
        return true;
    int color = VKR_WeaponFlashColor(cg.vkrSparkIntensity);
    flash->shaderRGBA[0] = flash->shaderRGBA[1] = flash->shaderRGBA[2] = (byte)color;
    flash->shaderRGBA[3] = 255;
    bool longer = c.weaponNum == 46 && c.firstPerson && CG_TimeSince(cg.time, cg.zoomTime) < 600;
    if (since < FLASH_MS || (longer && since < 50))
        trap_R_AddRefEntityToScene(flash);
    return true;
}

void flame(const weaponCall_t& c, refEntity_t* flash)
{
    const int eFlags = c.cent->currentState.eFlags;
    // Firing takes the full flame and returns, so the pilot flame is not added on top of it. Dead
    // players and those with flag 0x100000 do not take this branch.
    if ((eFlags & CG_EF_FIRING) && !(eFlags & (0x100000 | CG_EF_DEAD)))
    {
        CG_FlamethrowerFlame(c.cent, flash->origin);
        return;
    }
    if (c.weaponNum != 66)
        return;
    // the pilot flame of a flamethrower that is not firing
    int ammo = BG_FindAmmoForWeapon(66);
    bool loaded = c.ps && ammo >= 0 && ammo < MAX_WEAPONS && c.ps->ammoclip[ammo] > 0;
    // Fuel is demanded for the view weapon alone. Seen from outside, the pilot flame burns
    // regardless, as the ammunition may not be known there.
    if (c.firstPerson && !loaded)
        return;
    vec3_t angles;
    AxisToAngles(flash->axis, angles);
    CG_FireFlameChunks(c.cent, flash->origin, angles, 1.0f, kfalse);
}

// the blast of smoke in front of the muzzle right after a shot
void fireEffect(const weaponCall_t& c, const refEntity_t* flash)
{
    // During intermission the flag stays set. Otherwise it is cleared before the content test, so
    // a blocked effect is dropped rather than shown later.
    if (!c.cent->vkrFireEffectPending || cgs.gamestate == GS_INTERMISSION)
        return;
    c.cent->vkrFireEffectPending = 0;
    vec3_t forward, origin;
    AngleVectors(c.cent->lerpAngles, forward, nullptr, nullptr);
    VectorNormalize(forward);
    VectorMA(flash->origin, 18, forward, origin);
    // The test point lies 18 units ahead of the muzzle. In first person the same point is tested,
    // although the smoke then starts at the muzzle itself.
    if (CG_PointContents(origin, -1) & 0x20)
        return;
    const bool heavy = weaponDef[c.weaponNum].muzzleFlashKind == 2;
    int type = heavy ? 40 : 37;
    float alpha = heavy ? 1.0f : 0.6f;
    if (c.firstPerson)
    {
        VectorCopy(flash->origin, origin);
        type = heavy ? 39 : 41;
        alpha = 1;
    }
    const vkr_impactParticleMedia_t media = {cg_fxMedia.bloodTrailShader,
                                             cg_weaponFxMedia.vkrImpactSmokePuff3,
                                             cg_weaponFxMedia.vkrImpactSmokePuff4};
    VKR_CG_ParticleTest(origin, forward, 0, type, alpha, &media);
}

// akimbo pistols with an empty main clip: the hands hold the frames of the second pistol
void akimboFrames(weaponCall_t& c)
{
    if (!CG_WeaponIn(c.weaponNum, {37, 38}))
        return;
    const int animation = animationOf(c);
    const int idle = c.media->animations[WEAP_IDLE1].firstFrame;
    // Saved before the frames may be overwritten below; addParts gives them back when it reaches
    // the second pistol.
    c.savedFrame = c.parent->frame;
    c.savedOldFrame = c.parent->oldframe;
    if (!clipOf(c.ps, c.weaponNum) &&
        (c.parent->frame == idle || c.parent->oldframe == idle || animation == WEAP_ATTACK2))
    {
        c.parent->frame = c.parent->oldframe = 21;
        // The second pistol animates normally if it still has rounds or is firing right now.
        // Otherwise both pistols keep frame 21.
        c.restoreSecondFrames =
            clipOf(c.ps, BG_AkimboSidearm(c.weaponNum)) > 0 || animation == WEAP_ATTACK2;
    }
    // The hands are posed before the weapon is placed on them, so the tag lookup already includes
    // the drop or raise.
    VKR_CG_WeaponSwitchPose(c.parent, animation);
}

// skill-marked models of two weapons carry the first modification shader
void skillShader(const weaponCall_t& c, refEntity_t* gun)
{
    // Relies on the caller having checked the client number against MAX_CLIENTS.
    const clientInfo_t* ci = &cgs.clientinfo[c.cent->currentState.clientNum];
    if ((c.weaponNum == 12 && ci->skill[3] > 0) ||
        (c.weaponNum == 11 && !c.firstPerson && ci->skill[2] >= 3))
        gun->customShader = c.wi->modModels[0];
}
} // namespace

void CG_AddPlayerWeapon(refEntity_t* parent, playerState_t* ps, centity_t* cent)
{
    weaponCall_t c;
    // The helpers rely on zero defaults, above all for secondaryOffset, restoreSecondFrames and
    // part0Placed.
    std::memset(&c, 0, sizeof(c));
    c.parent = parent;
    c.ps = ps;
    c.cent = cent;
    c.weaponNum = cent->currentState.weapon;
    c.local = cg.snap && cent->currentState.clientNum == cg.snap->ps.clientNum;
    c.firstPerson = ps && !cg.renderingThirdPerson;
    c.localOutsideFp = !ps && c.local && !cg.renderingThirdPerson;
    const int eFlags = cent->currentState.eFlags;

    if ((ps && cg.cameraMode) || (eFlags & CG_EF_ZOOMING))
        return;
    if (CG_WeaponIn(c.weaponNum, {57, 58, 59}) && c.local && !cg.renderingThirdPerson)
        return;
    // With an empty clip, weapons 4 and 9 vanish from the view, hands included, except during
    // WEAP_ATTACK2.
    if (ps && CG_WeaponIn(c.weaponNum, {4, 9}) && !clipOf(ps, c.weaponNum) &&
        animationOf(c) != WEAP_ATTACK2)
        return;
    const int since = CG_TimeSince(cg.time, cent->muzzleFlashTime);
    // A mounted player shows no held weapon, just the mount's flash for the first 29 ms. The local
    // player's own first-person view gets no flash from here.
    if (eFlags & CG_EF_MOUNTEDTANK)
    {
        if (!(c.local && !cg.renderingThirdPerson) && since <= 29)
            CG_AddMountedGunFlash(cent);
        return;
    }
    if (eFlags & (CG_EF_MG42_ACTIVE | CG_EF_AAGUN_ACTIVE))
    {
        if (since <= 29)
            CG_MG42EFX(cent);
        return;
    }
    // the media records end at 63: a larger number draws no weapon
    if (c.weaponNum < 1 || c.weaponNum >= VKR_WEAPON_CAPACITY)
        return;
    if (cent->currentState.clientNum < 0 || cent->currentState.clientNum >= MAX_CLIENTS)
        return;
    // Both tables are indexed only after the range check above.
    c.wi = &cg_weapons[c.weaponNum];
    c.media = &vkr_cg_weapons[c.weaponNum];
    // Matches flag 0x100000 set with 0x800000 clear. In that state the weapon is hidden from
    // outside, while the view weapon goes on.
    if ((eFlags & 0x900000) == 0x100000 && !c.firstPerson)
        return;
    if (BG_IsAkimboWeapon(c.weaponNum))
    {
        // The local player's clips come from the predicted state even when the body is drawn
        // without a player state. For others without one, secondGun stays false.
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
        // Returns before loopSounds, so in this state the weapon is silent as well as unseen.
        if (cg.snap && (cg.snap->ps.pm_flags & 4) && c.local)
            return;
        loopSounds(c);
    }
    if (c.firstPerson)
        akimboFrames(c);
    if (mortarSetUp(c) && c.firstPerson)
    {
        vec3_t angles = {-0.4f * mountedPitchOffset(), 0, 0};
        placeTurned(&gun, parent, "tag_weapon", angles);
    }
    else
    {
        const bool second = !c.firstPerson && (c.weaponNum == 60 || c.weaponNum == 35);
        // Placement comes before the frames and offset, which adjust the origin found here.
        CG_PositionEntityOnTag(&gun, parent, second ? "tag_weapon2" : "tag_weapon", 0, nullptr);
    }
    bool drawn = true;
    if (c.firstPerson)
        drawn = firstPersonFrames(c, &gun);
    if (c.firstPerson && !drawn && (ps->eFlags & 0x100000) &&
        CG_WeaponIn(c.weaponNum, {4, 9, 30}) && isAttack(animationOf(c)))
        return;
    if (c.firstPerson)
        firstPersonOffset(c, &gun, c.secondaryOffset);
    else
        outsideAdjust(c, &gun);

    const vkr_weaponDef_t* def = &weaponDef[c.weaponNum];
    // Hands, weapon, parts and flash are all left out, but a pending casing is still ejected.
    if (c.firstPerson && cg.vkrAimActive && def->scoped > 1 && !cg_portalScopes.integer)
    {
        hiddenWeaponBrass(c, &gun);
        return;
    }
    // Added after firstPersonOffset, which may have moved the hands; the scene takes the record as
    // it stands at this point.
    if (c.firstPerson)
        CG_AddWeaponWithPowerups(parent, cent->currentState.powerups, ps, cent);
    skillShader(c, &gun);
    if (drawn)
        CG_AddWeaponWithPowerups(&gun, cent->currentState.powerups, ps, cent);
    if (!c.firstPerson && BG_IsAkimboWeapon(c.weaponNum))
    {
        // The same record is reused for the second pistol and stays on this tag afterwards, which
        // placeFlash relies on.
        CG_PositionEntityOnTag(&gun, parent, "tag_weapon2", 0, nullptr);
        CG_AddWeaponWithPowerups(&gun, cent->currentState.powerups, ps, cent);
    }
    // Runs before addParts, which may put other frames on the hands and so move their tags.
    // remainingBrass has to follow addParts because it may need the first part.
    brass(c, &gun);
    if (c.firstPerson)
        addParts(c, &gun);
    remainingBrass(c, &gun);

    refEntity_t flash;
    placeFlash(c, &gun, &flash);
    // Keeps the final weapon record with its client frame number, so a reader can tell whether it
    // is current.
    cent->pe.gunRefEnt = gun;
    cent->pe.gunRefEntFrame = cg.clientFrame;
    gunSmoke(c, &flash);
    if (!muzzleFlash(c, &flash) || c.localOutsideFp)
        return;
    flame(c, &flash);
    fireEffect(c, &flash);
}

// bends the weapon down and aside while it is dropped or raised
void VKR_CG_WeaponSwitchPose(refEntity_t* entity, int animation)
{
    int elapsed;
    if (animation == WEAP_DROP)
    {
        // The clock is held at 200 ms, so a finished drop stays fully lowered and a raise that
        // follows starts from exactly that pose.
        if (CG_TimeSince(cg.time, cg.weaponAnimationTime) > 200)
            cg.weaponAnimationTime = CG_TimeAfter(cg.time, -200);
        elapsed = CG_TimeSince(cg.time, cg.weaponAnimationTime);
    }
    else if (animation == WEAP_RAISE)
    {
        // Counts down from the same clock: right after a full drop it is 400 - 200 = 200, and it
        // reaches 0 after another 200 ms, when the pose is left alone.
        elapsed = CG_TimeAfter(CG_TimeSince(cg.weaponAnimationTime, cg.time), 400);
        if (elapsed <= 0)
            return;
    }
    else
    {
        // Any other animation restarts the clock, so the next drop begins at zero. The bolt dip
        // also measures from this value.
        cg.weaponAnimationTime = cg.time;
        return;
    }
    // 200 ms give f = 1: 5 units back, 20 down, 30 degrees of pitch and 10 of yaw. The axis is
    // rebuilt from the view angles, replacing the one taken from the tag.
    float f = (float)elapsed * 0.005f;
    VectorMA(entity->origin, -5 * f, cg.refdef.viewaxis[0], entity->origin);
    VectorMA(entity->origin, -20 * f, cg.refdef.viewaxis[2], entity->origin);
    vec3_t angles;
    VectorCopy(cg.refdefViewAngles, angles);
    angles[PITCH] += 30 * f;
    angles[YAW] += 10 * f;
    AnglesToAxis(angles, entity->axis);
}
