// The first-person view weapon: the hands placed in front of the camera with the weapon's
// motion, their animation frame, and the weapon assembled on them.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "bg_items.h"
#include "bg_playerstate.h"
#include "bg_pmove_weapon.h"
#include "cg_players.h"
#include "cg_weapons.h"
#include "k_ext.h"

// Places and animates the first-person weapon and hands it on to be drawn. CG_AddViewWeapon
// chooses between nothing, a hidden gun's flame, a manned tank gun and the normal hands; both gun
// paths get their placement from CG_CalculateWeaponPosition. That call packs the predicted state
// into one structure, runs the motion code on it and stores sway and prior forward direction back
// in cg, so each call builds on the last. The prone and binocular timers carry their direction in
// the sign: a positive start time for going in, a negated one for coming out.
extern vmCvar_t cg_drawGun, cg_gun_frame, cg_gun_foreshorten, cg_gunPitch, cg_gunYaw, cg_gunRoll,
    cg_animSpeed, cg_noPlayerAnims, cg_portalScopes, cg_zoomDefaultSniper;

#define RF_VIEW_WEAPON 13
#define PRONE_FLAG     0x100000

namespace
{
// how far the weapon is turned away by going prone or getting up, 0 when it is not
bool proneTurnFactor(const playerState_t* ps, float* f)
{
    // Going down ramps from 0 to 1 over 200 ms, so 50 ms in gives 0.25, and stays at 1 while
    // prone. Under 1 ms nothing is reported and f is left unset.
    if (ps->eFlags & PRONE_FLAG)
    {
        int since = CG_TimeSince(cg.time, cg.proneMovingTime);
        if (since < 1)
            return false;
        *f = since > 200 ? 1.0f : (float)since / 200.0f;
        return true;
    }
    // getting up stored the negated time
    int sum = CG_TimeAfter(cg.time, cg.proneMovingTime);
    // Getting up at 5000 is stored as -5000, so the sum is the time since: at 5050 it is 50 and f
    // is 0.75. From 200 ms on the weapon is back in place.
    if (sum > 199)
        return false;
    *f = 1.0f - (float)sum / 200.0f;
    return true;
}

// the placement kept for weapon numbers outside the media tables
void fixedWeaponPosition(vec3_t origin, vec3_t angles)
{
    const playerState_t* ps = &cg.predictedPlayerState;
    VectorCopy(cg.refdef_current->vieworg, origin);
    VectorCopy(cg.refdefViewAngles, angles);
    if (ps->eFlags & CG_EF_MOUNTEDTANK)
        angles[PITCH] /= 1.2f;
    const bool setUp = ps->weapon == 60 || ps->weapon == 62;
    // A weapon that is set up keeps the mount's pitch rather than the view's, except in third
    // person and while it is being raised.
    if (setUp && !cg.renderingThirdPerson && ps->weaponstate != WEAPON_RAISING)
        angles[PITCH] = cg.pmext.mountedWeaponAngles[PITCH];
    vec3_t forward, right, up;
    float f;
    if (proneTurnFactor(ps, &f))
    {
        // The axes come from the angles before the yaw turn, so the weapon is pulled back, left
        // and down relative to the view and then swung by up to 60 degrees.
        AngleVectors(angles, forward, right, up);
        VectorMA(origin, -25 * f, forward, origin);
        VectorMA(origin, -5 * f, right, origin); // 5 f to the left
        VectorMA(origin, -5 * f, up, origin);
        angles[YAW] += 60 * f;
    }
    if (ps->leanf != 0)
    {
        // A lean of 20 rolls the weapon by -10, and the resulting roll angle also serves as the
        // distance moved along right and up. The last shift, here -5 along right, uses the plain
        // view axes.
        angles[ROLL] += -0.5f * ps->leanf;
        AngleVectors(angles, forward, right, up);
        VectorMA(origin, angles[ROLL], right, origin);
        VectorMA(origin, angles[ROLL], up, origin);
        AngleVectors(cg.refdefViewAngles, forward, right, up);
        VectorMA(origin, -0.25f * ps->leanf, right, origin);
    }
    // Odd bob cycles mirror roll and yaw, so the weapon swings to the other side on the next
    // stride; pitch has no such mirror.
    float s = (cg.bobcycle & 1) ? -cg.xyspeed : cg.xyspeed;
    angles[ROLL] += cg.bobfracsin * s * 0.005f;
    angles[YAW] += s * cg.bobfracsin * 0.01f;
    angles[PITCH] += cg.xyspeed * cg.bobfracsin * 0.005f;
    // Landing moves the weapon by up to a quarter of landChange: 150/600 at 150 ms, then 300/1200
    // from there, so the two ramps meet, and back to 0 at 450 ms. A landChange of -24 gives -6 at
    // the turn.
    int d = CG_TimeSince(cg.time, cg.landTime);
    if (d >= 0 && d < 150)
        origin[2] += cg.landChange * (float)d / 600.0f;
    else if (d >= 150 && d < 450)
        origin[2] += cg.landChange * (float)(450 - d) / 1200.0f;
    if (!setUp && !(ps->eFlags & CG_EF_MOUNTEDTANK))
    {
        // An idle drift of at most 0.8 degrees, the same on all three angles, left out for set-up
        // weapons and on the tank.
        float drift = 0.01f * 80 * std::sin((float)cg.time * 0.001f);
        for (int i = 0; i < 3; i++)
            angles[i] += drift;
    }
    for (int i = 0; i < 3; i++)
        angles[i] -= cg.kickAngles[i];
}

// A positive cvar overrides the weapon's own factor. A factor of zero or one that is not finite
// would flatten or break the forward axis, so 1 is used. The weapon must already be within the
// table.
float foreShortening(int weapon)
{
    if (cg_gun_foreshorten.value > 0)
        return cg_gun_foreshorten.value;
    float f = vkr_cg_weapons[weapon].foreShorten;
    return (std::isfinite(f) && f != 0) ? f : 1.0f;
}

// the binocular zoom-in sends "+zoom" half a second after it began; the sums are wide, as
// the start is the clock's own time
void advanceBinocularZoom(bool animate)
{
    // Positive is the start of raising the binoculars. Clearing the time together with the command
    // keeps +zoom from being sent again in the next frame.
    if (cg.binocZoomTime > 0)
    {
        if ((long long)cg.binocZoomTime + 500 < cg.time)
        {
            trap_SendConsoleCommand("+zoom\n");
            cg.binocZoomTime = 0;
            if (animate)
                CG_ContinueWeaponAnim(WEAP_IDLE2);
        }
        else if (animate)
            CG_ContinueWeaponAnim(WEAP_ALTSWITCHTO);
    }
    else if (cg.binocZoomTime < 0)
    {
        // Negative is the negated start of lowering them. Started at 10000, it asks for the idle
        // animation up to 10200 and the switch-back animation up to 10700, and is cleared after
        // that.
        if (700LL - cg.binocZoomTime < cg.time)
            cg.binocZoomTime = 0;
        else if (animate)
            CG_ContinueWeaponAnim(200LL - cg.binocZoomTime < cg.time ? WEAP_ALTSWITCHFROM
                                                                     : WEAP_IDLE2);
    }
}
// the flame still leaves the nozzle of a hidden gun while firing
void hiddenGunFlame(const playerState_t* ps)
{
    // The masked bits must equal CG_EF_FIRING exactly, so another bit of the mask set beside it
    // suppresses the flame.
    if ((ps->eFlags & 0x80a0) != CG_EF_FIRING)
        return;
    const refdef_t* view = cg.refdef_current;
    vec3_t origin;
    // The point lies 18 ahead of the eye, 7 to the right and 4 below, as viewaxis[1] points left.
    VectorMA(view->vieworg, 18, view->viewaxis[0], origin);
    VectorMA(origin, -7, view->viewaxis[1], origin);
    VectorMA(origin, -4, view->viewaxis[2], origin);
    CG_FlamethrowerFlame(&cg.predictedPlayerEntity, origin);
}

// the first-person model of the tank gun the player mans, with its smoke and flash
void addMountedGun(void)
{
    centity_t* self = &cg.predictedPlayerEntity;
    // Without a snapshot there is no client number to look up, so the predicted entity decides the
    // gun type. The mask keeps the index inside the client slots.
    const centity_t* own = cg.snap ? &cg_entities[cg.snap->ps.clientNum & (MAX_CLIENTS - 1)] : self;
    refEntity_t gun;
    std::memset(&gun, 0, sizeof(gun));
    vec3_t angles;
    CG_CalculateWeaponPosition(gun.origin, angles);
    AnglesToAxis(angles, gun.axis);
    gun.renderfx = RF_VIEW_WEAPON;
    gun.hModel = CG_MountedGunIsBrowning(own) ? cg_weaponFxMedia.hMountedFPBrowning
                                              : cg_weaponFxMedia.hMountedFPMG42;
    const int since = CG_TimeSince(cg.time, self->muzzleFlashTime);
    float ahead = 20;
    // For 30 ms after a shot the gun jitters forward by up to 2 units.
    if (since >= 0 && since <= 29)
        ahead += 2 * CG_RandomUnit();
    VectorMA(gun.origin, ahead, gun.axis[0], gun.origin);
    VectorMA(gun.origin, -10, gun.axis[1], gun.origin);
    VectorMA(gun.origin, -8, gun.axis[2], gun.origin);
    VectorCopy(gun.origin, gun.oldorigin);
    CG_AddWeaponWithPowerups(&gun, self->currentState.powerups, &cg.predictedPlayerState, self);

    const int hot = CG_TimeSince(cg.time, self->overheatTime);
    // Smokes on about one frame in three for 3 seconds after overheatTime and thins out: at 1500
    // ms the strength is 0.125. The puff uses the flash position stored by an earlier call, since
    // this call sets its own further down.
    if (hot <= 2999 && (std::rand() & 0x7fff) % 3 == 0)
        CG_GunSmokePuff(cg.tankflashorg, 1000, 8, 0.25f * (1.0f - (float)hot / 3000.0f), 8);

    refEntity_t flash;
    std::memset(&flash, 0, sizeof(flash));
    flash.renderfx = 0x28;
    flash.hModel = cg_weaponFxMedia.mg42muzzleflash;
    vec3_t roll = {0, 0, 10 * 2 * (CG_RandomUnit() - 0.5f)};
    AnglesToAxis(roll, flash.axis);
    // Needs the gun's final origin and axes, so it comes after the offsets above; the flash then
    // moves 22 units along its own forward axis.
    CG_PositionRotatedEntityOnTag(&flash, &gun, "tag_flash");
    VectorMA(flash.origin, 22, flash.axis[0], flash.origin);
    // Stored whether or not a flash is drawn, as the smoke of the next call rises from here.
    VectorCopy(flash.origin, cg.tankflashorg);
    if (since >= 0 && since <= 29)
        trap_R_AddRefEntityToScene(&flash);
}
} // namespace

// Sets scope and zoom for weapons 57 to 59 and clears the scope for the rest. An unchanged weapon
// leaves all zoom state alone.
void CG_SetSniperZoom(int lastweap, int newweap)
{
    if (lastweap == newweap)
        return;
    // A zoom in use keeps its value when the new weapon has no scope; otherwise it starts from 0.
    if (!(cg.predictedPlayerState.eFlags & CG_EF_ZOOMING))
        cg.zoomval = 0;
    if (newweap < 57 || newweap > 59)
    {
        cg.zoomedScope = 0;
        return;
    }
    cg.zoomedScope = newweap == 59 ? 1 : 900;
    float zoom = cg_zoomDefaultSniper.value;
    // Held to 60 through 90: a setting of 45 gives 60, and 120 gives 90.
    cg.zoomval = zoom > 90 ? 90 : zoom < 60 ? 60 : zoom;
    cg.zoomTime = cg.time;
}

// Writes origin and angles for the predicted weapon. It also advances the sway kept in cg, so it
// is not a plain query.
void CG_CalculateWeaponPosition(vec3_t origin, vec3_t angles)
{
    const playerState_t* ps = &cg.predictedPlayerState;
    if (ps->weapon < 0 || ps->weapon >= VKR_WEAPON_CAPACITY)
    {
        fixedWeaponPosition(origin, angles);
        return;
    }
    vkr_weaponPosition_t s;
    std::memset(&s, 0, sizeof(s));
    s.time = cg.time;
    s.weapon = ps->weapon;
    s.eFlags = ps->eFlags;
    s.thirdPerson = cg.renderingThirdPerson;
    s.weaponState = ps->weaponstate;
    s.mountedPitch = cg.pmext.mountedWeaponAngles[PITCH];
    // Origin, angles and axes switch source together; mixing the weapon's own view with the drawn
    // one would set the weapon askew to its position.
    const bool own = cg.vkrWeaponViewValid;
    for (int i = 0; i < 3; i++)
    {
        s.viewOrigin[i] = own ? cg.vkrWeaponViewOrigin[i] : cg.refdef_current->vieworg[i];
        s.viewAngles[i] = own ? cg.vkrWeaponViewAngles[i] : cg.refdefViewAngles[i];
        for (int k = 0; k < 3; k++)
            s.viewAxis[i][k] = own ? cg.vkrWeaponViewAxis[i][k] : cg.refdef_current->viewaxis[i][k];
        s.gunViewAngles[i] = vkr_cg_weapons[ps->weapon].gunViewAngles[i];
        s.priorForward[i] = cg.vkrPriorForward[i];
        s.velocity[i] = ps->velocity[i];
        s.kickAngles[i] = cg.kickAngles[i];
    }
    s.proneMovingTime = cg.proneMovingTime;
    s.flags_3407dfb0 = ps->stats[8];
    s.stanceTime = cg.vkrStanceTime;
    s.pmFlags = ps->pm_flags;
    s.duckTime = cg.vkrWeaponDuckTime;
    s.lean = ps->leanf;
    s.aiming = cg.vkrAimActive;
    s.leanTime = cg.zoomTime;
    s.shotTime = cg.predictedPlayerEntity.muzzleFlashTime;
    s.count_3407dff8 = ps->persistant[10];
    s.scopeEnabled = cg_portalScopes.integer;
    s.firemodeTime = cg.vkrFiremodeAnimationTime;
    s.speed = cg.xyspeed;
    s.bobSin = cg.bobfracsin;
    s.bobCycle = cg.bobcycle;
    s.swayTime = cg.vkrSwayTime;
    s.swayHorizontal = cg.vkrSwayHorizontal;
    s.swayVertical = cg.vkrSwayVertical;
    s.proneTime = cg.vkrProneTime;
    s.stepTime = cg.stepTime;
    s.scale_3407dfbc = ps->stats[11];
    s.scale_3407dfc0 = ps->stats[12];
    s.landTime = cg.landTime;
    s.stepChange = cg.stepChange;
    s.landChange = cg.landChange;
    s.developer = developer.integer;
    s.developerAngles[0] = cg_gunPitch.value;
    s.developerAngles[1] = cg_gunYaw.value;
    s.developerAngles[2] = cg_gunRoll.value;
    s.tacticalScale = cg.vkrTacticalScale;
    s.tacticalPitch = ps->holdable[5];
    s.tacticalYaw = ps->holdable[6];
    VKR_CG_CalculateWeaponPosition(&s, origin, angles);
    cg.vkrScopeBlocked = s.postureModified ? ktrue : kfalse;
    // From here the results go back as input for the next call; without that, sway and prior
    // forward would start from the same old values each time.
    cg.vkrSwayTime = s.swayTime;
    for (int i = 0; i < 3; i++)
        cg.vkrPriorForward[i] = s.priorForward[i];
    cg.vkrSwayHorizontal = s.swayHorizontal;
    cg.vkrSwayVertical = s.swayVertical;
}

void CG_WeaponAnimation(playerState_t* ps, weaponInfo_t* weapon, int* oldFrame, int* frame,
                        float* backlerp)
{
    const lerpFrame_t* lf = &cg.predictedPlayerEntity.pe.weap;
    // -1 means no raise animation. One is looked up for the snapshot's next weapon when the wanted
    // animation differs from the one now playing, which takes a snapshot and a running animation
    // to compare with.
    int raise = -1;
    if (!cg_noPlayerAnims.integer && cg_animSpeed.integer && lf->animation && cg.snap &&
        ps->weapAnim != lf->animationNumber)
        raise = PM_RaiseAnimForWeapon(cg.snap->ps.nextWeapon);
    VKR_CG_WeaponAnimation(ps->weapAnim, weapon->weapAnimations, oldFrame, frame, backlerp, raise);
}

// Multiplies by 255 and drops the fraction, 0.5 giving 127. Products outside the signed 16-bit
// range give 0, so 200 gives 0 and not 51000; a NaN fails both comparisons and gives 0 as well.
int VKR_WeaponFlashColor(float exposure)
{
    kext_t v = (kext_t)exposure * 255;
    if (v > -32769 && v < 32768)
        return (int)v;
    return 0;
}

// the local player's entity as the view weapon and its firing see it: the predicted state
void CG_UpdatePredictedPlayerEntity(const playerState_t* ps)
{
    centity_t* self = &cg.predictedPlayerEntity;
    BG_PlayerStateToEntityState(const_cast<playerState_t*>(ps), &self->currentState, kfalse);
    // The lerp vectors are not part of currentState and are set by hand; code that reads
    // lerpOrigin, such as the pose presentation, then sees the predicted place.
    VectorCopy(ps->origin, self->lerpOrigin);
    VectorCopy(ps->viewangles, self->lerpAngles);
}

void CG_AddViewWeapon(playerState_t* ps)
{
    // Cleared before any return, so that a scope model from an earlier frame does not linger when
    // no gun is drawn.
    cg.vkrPortalScopeEntity.hModel = 0;
    if (ps->persistant[PERS_TEAM] == 3 || ps->pm_type == PM_INTERMISSION ||
        cg.renderingThirdPerson || cg.editingSpeakers)
        return;
    // The gun can be hidden just with developer on; with it off, cg_drawGun is ignored here.
    if (!cg_drawGun.integer && developer.integer)
    {
        hiddenGunFlame(ps);
        // The timer must go on without a drawn gun, or +zoom would not be sent; false keeps it
        // from starting animations.
        advanceBinocularZoom(false);
        return;
    }
    if (cg.testGun || (ps->eFlags & (CG_EF_MG42_ACTIVE | CG_EF_AAGUN_ACTIVE)))
        return;
    if (ps->eFlags & CG_EF_MOUNTEDTANK)
    {
        addMountedGun();
        return;
    }
    // Weapon 0 and numbers outside the tables stop here, since the number indexes cg_weapons and
    // the foreshortening table below.
    if (ps->weapon < 1 || ps->weapon >= VKR_WEAPON_CAPACITY)
        return;

    refEntity_t hand;
    std::memset(&hand, 0, sizeof(hand));
    vec3_t angles;
    CG_CalculateWeaponPosition(hand.origin, angles);
    AnglesToAxis(angles, hand.axis);
    // The gun cvars add to a base of 3 forward and 4 down, so at 0 they leave that base.
    VectorMA(hand.origin, cg_gun_x.value + 3, hand.axis[0], hand.origin);
    VectorMA(hand.origin, cg_gun_y.value, hand.axis[1], hand.origin);
    VectorMA(hand.origin, cg_gun_z.value - 4, hand.axis[2], hand.origin);

    weaponInfo_t* weapon = &cg_weapons[ps->weapon];
    // A fixed frame freezes the hands: neither the animation nor the binocular timer advances.
    if (cg_gun_frame.integer)
    {
        hand.frame = hand.oldframe = cg_gun_frame.integer;
        hand.backlerp = 0;
    }
    else
    {
        advanceBinocularZoom(true);
        CG_WeaponAnimation(ps, weapon, &hand.oldframe, &hand.frame, &hand.backlerp);
    }
    if (!BG_CheckUTWeapon(ps->weapon))
    {
        // Shortens or stretches the model along forward; 0.8 makes it a fifth shorter. The axis
        // then no longer has unit length, which the renderer has to be told.
        VectorScale(hand.axis[0], foreShortening(ps->weapon), hand.axis[0]);
        hand.nonNormalizedAxes = ktrue;
    }
    hand.renderfx = RF_VIEW_WEAPON;
    hand.hModel = weapon->handsModel;
    // Copied after the last offset, so that both origins agree.
    VectorCopy(hand.origin, hand.oldorigin);
    CG_AddPlayerWeapon(&hand, ps, &cg.predictedPlayerEntity);
}
