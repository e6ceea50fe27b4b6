// Firing presentation: the fire sound with its distance volume, echo and sound-zone
// reverberation, the view kick and sway of the local player, the requests for brass and
// the muzzle fire effect, the distance-volume rule and the muzzle point.
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "bg_items.h"
#include "cg_bullet_replay.h"
#include "cg_fxlib.h"
#include "cg_players.h"
#include "cg_weapons.h"
#include "bg_shared_misc.h"
#include "k_ext.h"

// CG_FireWeapon turns a fire event into sound, local kick and sway, and pending flags on the
// entity for brass and the fire effect. Mounted guns leave it early, since their shots do not
// depend on the weapon number. Hand-held shots go through CG_VKRFireSound855, which adds
// reverberation and a distant echo at volumes reduced by the listener's deafness.
// CG_CalcMuzzlePoint works apart from this and finds where a shot leaves the gun. Weapon tables
// must be loaded beforehand, because sounds, brass and quietness are looked up there by weapon
// number.
extern vmCvar_t cg_brassTime, cg_predictBullets, cg_snd_reverb, cg_drawGun;

#define CHAN_WEAPON_CLIENT 2
#define SOUND_FLAG_VOLUME  16
#define ECHO_NEAR          512
#define ECHO_FAR           4096

namespace
{
float crandomUnit(void)
{
    // Stretches a value from 0 to 1 over -1 to 1: 0.25 becomes -0.5.
    return 2.0f * (CG_RandomUnit() - 0.5f);
}

// truncation toward zero; out of the int range or not a number: the most negative int
int volumeToInt(kext_t v)
{
    // The limits lie one beyond the int range because truncation brings INT_MAX + 0.5 back to
    // INT_MAX. The test is negated so that a value that is not a number, which fails both
    // comparisons, also takes the early return.
    if (!(v > (kext_t)INT_MIN - 1 && v < (kext_t)INT_MAX + 1))
        return INT_MIN;
    return (int)v;
}

float deafness(void)
{
    return VKR_CG_Deafness();
}

bool fullyDeaf(void)
{
    float d = deafness();
    // The second comparison is true just for a value that is not a number, which therefore counts
    // as fully deaf.
    return d == 1.0f || d != d;
}

bool quietWeapon(int weapon)
{
    const vkr_weaponDef_t* def = CG_WeaponDefinition(weapon);
    return def && (def->suppressed || def->subsonic);
}

void startZoneEffects(int zone, kext_t amount, kext_t distance)
{
    vec3_t left, right;
    for (int i = 0; i < 3; i++)
    {
        // Axis 1 of the view points left, so adding it gives the left source and subtracting it
        // the right one. Both lie at the shooter's distance from the view.
        left[i] = (float)((kext_t)cg.refdef.vieworg[i] + distance * cg.refdef.viewaxis[1][i]);
        right[i] = (float)((kext_t)cg.refdef.vieworg[i] - distance * cg.refdef.viewaxis[1][i]);
    }
    int volume = volumeToInt(amount);
    const int* effects = cg.vkrSoundZoneEffects[zone];
    // Index 0 means no sound on this side, and the upper bound keeps the index within the 256
    // entries accepted here. The two sides are checked separately, so one may play alone.
    if (effects[0] > 0 && effects[0] < 256)
        trap_S_StartSoundExVControl(left, -1, CHAN_WEAPON_CLIENT, cgs.gameSounds[effects[0]],
                                    SOUND_FLAG_VOLUME, volume);
    if (effects[1] > 0 && effects[1] < 256)
        trap_S_StartSoundExVControl(right, -1, CHAN_WEAPON_CLIENT, cgs.gameSounds[effects[1]],
                                    SOUND_FLAG_VOLUME, volume);
}
} // namespace

void CG_ZenraEffectSound(centity_t* cent, int volume)
{
    int weapon = cent->currentState.weapon;
    // A zero volume, a listed weapon or a suppressed or subsonic one causes no reverberation.
    if (!volume || CG_WeaponIn(weapon, {1, 4, 9, 11, 12, 21, 30}) || quietWeapon(weapon))
        return;
    // The flag picks which of the two zone slots is current; the other is the one being faded out.
    // An empty first character in the sound name marks a slot without a zone.
    int active = cg.vkrSoundZoneActive ? 1 : 0;
    bool activePresent = cg.vkrSoundZoneSounds[active][0] != 0;
    bool otherPresent = cg.vkrSoundZoneSounds[1 - active][0] != 0;
    if (!activePresent && !otherPresent)
        return;
    vec3_t delta;
    VectorSubtract(cent->lerpOrigin, cg.refdef.vieworg, delta);
    kext_t d = VectorLength(delta);
    // The minimum of 64 keeps the left and right sources apart when the shooter is at the view, as
    // with the player's own shot.
    if (d < 64)
        d = 64;
    int since = CG_TimeSince(cg.time, cg.vkrSoundZoneTransitionTime);
    // Crossfade over one second: 250 ms after the change the current zone has a share of 0.25 and
    // the other 0.75. From 1000 ms on the share is 1 and the other zone is no longer started.
    kext_t blend = since < 1000 ? (kext_t)since * (kext_t)0.001 : 1;
    // The console variable is a scale where 255 means full reverberation and 0 none.
    kext_t reverb = (kext_t)cg_snd_reverb.value / 255;
    if (activePresent)
        startZoneEffects(active, (kext_t)volume * blend * reverb, d);
    if (otherPresent && blend < 1)
        startZoneEffects(1 - active, (1 - blend) * volume * reverb, d);
}

void CG_VKRSoundZonePosition856(vec3_t position, float distance)
{
    // A positive distance moves the point to the left of the view, a negative one to the right.
    VectorMA(cg.refdef.vieworg, distance, cg.refdef.viewaxis[1], position);
}

int CG_VKRFireWarningVolume853(void)
{
    // Full hearing gives 127; a deafness of 0.5 gives 63.5, cut to 63.
    return volumeToInt((1 - (kext_t)deafness()) * 127);
}

void CG_VKRFireSound855(centity_t* cent, vkr_weaponInfo_t* weapon, int* sounds)
{
    if (!sounds[0])
        return;
    int index = 0;
    // Variants are counted from the front, so the list must have no gaps: two sounds draw from 2,
    // three from 3, four from 4. A single sound keeps index 0 without a random draw.
    if (sounds[1])
    {
        int r = std::rand() & 0x7fff;
        index = sounds[2] ? r % (sounds[3] ? 4 : 3) : r % 2;
    }
    // Leaving here for a fully deaf listener also skips the reverberation and the echo below.
    if (!sounds[index] || fullyDeaf())
        return;
    int weaponNum = cent->currentState.weapon;
    // Quiet weapons fade with the square of the distance. At range 1800 they stay at 127 up to 180
    // units and fall to 31 at 360, before deafness and the smoke factor. Other weapons get a
    // volume that depends on deafness alone.
    int volume = quietWeapon(weaponNum) ? CG_SoundVolume(cent->lerpOrigin, 0, 127, 1800)
                                        : volumeToInt((1 - (kext_t)deafness()) * 127);
    trap_S_StartSoundExVControl(nullptr, cent->currentState.number, CHAN_WEAPON_CLIENT,
                                sounds[index], SOUND_FLAG_VOLUME, volume);
    // a media file's reverb volume may be any int: scaled without overflow
    int reverb = weapon->flashReverbVolume
                     ? volumeToInt((kext_t)volume * weapon->flashReverbVolume / 255)
                     : volume;
    // A weapon file without a reverb volume passes the shot's own volume on; otherwise 255 means
    // unchanged, and 128 turns 127 into 63.
    CG_ZenraEffectSound(cent, reverb);

    // The echo has the same index as the chosen shot variant, even when that came from the
    // last-shot list, so the echo list must follow the order of the shots.
    int echo = weapon->flashEchoSound[index];
    if (!echo)
        return;
    vec3_t dir;
    VectorSubtract(cent->lerpOrigin, cg.refdef.vieworg, dir);
    float distance = VectorNormalize(dir);
    // Echoes belong to shots between the two limits, both excluded. Written this way, the test
    // also drops a distance that is not a number.
    if (!(distance > ECHO_NEAR && distance < ECHO_FAR))
        return;
    vec3_t at;
    // The echo is placed 64 units from the view towards the shooter, so its direction is right
    // while its loudness comes from the halved volume alone.
    VectorMA(cg.refdef.vieworg, 64, dir, at);
    trap_S_StartSoundExVControl(at, -1, CHAN_WEAPON_CLIENT, echo, SOUND_FLAG_VOLUME, volume / 2);
}

int CG_SoundVolume(const vec3_t origin, int linear, float amount, float range)
{
    // Inside this reference distance the volume is at its full amount: for a range of 1800 it is
    // 18 units with the linear rule and 180 with the squared one.
    kext_t ref = (linear ? (kext_t)0.01 : (kext_t)0.1) * range;
    kext_t d = 0;
    for (int i = 0; i < 3; i++)
    {
        kext_t c = (kext_t)origin[i] - cg.refdef.vieworg[i];
        d += c * c;
    }
    d = kext_sqrt(d);
    // This flag makes sounds count as closer than they are: 500 units are treated as 400.
    if (vkrSmokeNewBBox)
        d *= (kext_t)0.8;
    // Raising the distance to the reference keeps the ratio at 1 or below, so nearness never
    // raises the volume above the amount.
    if (d < ref)
        d = ref;
    // The distance can still be zero when the range is zero; the ratio is then 1 instead of a
    // division by zero.
    kext_t ratio = d > 0 ? ref / d : 1;
    kext_t v = linear ? amount * ratio : amount * ratio * ratio;
    float deaf = deafness();
    // A deafness that is not a number is ignored here, while fullyDeaf treats it as complete. A
    // value above 1 would turn the volume negative, hence the floor below.
    if (deaf != 0 && deaf == deaf)
    {
        v *= 1 - (kext_t)deaf;
        if (v < 0)
            v = 0;
    }
    return volumeToInt(v);
}

void CG_WeaponFireRecoil(int weapon)
{
    float pitch = 0, s = 0;
    // Weapons in this list overwrite an earlier kick with zero. Those in no list return below and
    // leave cg.kickAVel as it was.
    if (CG_WeaponIn(weapon, {2, 7, 14, 37, 38, 52, 53, 54, 65}))
        pitch = 0, s = 0;
    else if (CG_WeaponIn(weapon, {3, 8, 10, 31, 33, 41, 59, 62}))
        pitch = -30.0f * 0.3f * (float)(1 + (std::rand() & 0x7fff) % 3), s = 0.6f;
    else if (CG_WeaponIn(weapon, {23, 24, 25, 32}))
        pitch = -60, s = 1;
    else if (CG_WeaponIn(weapon, {57, 58}))
        pitch = -9, s = 0;
    else
        return;
    // One random draw serves both axes, so yaw and roll are always opposite. With s = 0.6 each
    // stays within 18 either way, with s = 1 within 30.
    float y = s * crandomUnit();
    VectorSet(cg.kickAVel, pitch, 30 * y, -30 * y);
}

void CG_AddWeaponWithPowerups(refEntity_t* gun, int powerups, playerState_t* ps, centity_t* cent)
{
    (void)powerups, (void)ps, (void)cent;
    trap_R_AddRefEntityToScene(gun);
}

namespace
{
bool isSnapshotPlayer(const centity_t* cent)
{
    return cg.snap && cent->currentState.number == cg.snap->ps.clientNum;
}

// the shot of the local player: kick, sway, the end of aiming for the bolt-action rifle
void localShot(centity_t* cent, int weapon)
{
    CG_WeaponFireRecoil(weapon);
    cg.vkrShotHoldUntil = CG_TimeAfter(cg.time, 100);
    // The stat is in thousandths, so 2000 gives a = 2. Sway is then pushed 1.5 * a = 3 units in a
    // random direction, added to the sway already there.
    kext_t a = (kext_t)cg.predictedPlayerState.stats[12] * (kext_t)0.001;
    kext_t theta = 2 * (kext_t)M_PI * CG_RandomUnit();
    cg.vkrSwayVertical = (float)(cg.vkrSwayVertical + (kext_t)1.5 * a * kext_sin(theta));
    cg.vkrSwayHorizontal = (float)(cg.vkrSwayHorizontal + (kext_t)1.5 * a * kext_cos(theta));
    // the shot's impacts are drawn now rather than when the server's events arrive
    if (cg_predictBullets.integer > 0)
        CG_PredictedFire(cent);
    if (weapon == 46 && cg.vkrAimRequested)
    {
        cg.vkrAimRequested = kfalse;
        cg.vkrAimActive = kfalse;
        // Setting the start 300 ms back makes code that measures from it see that much time as
        // already passed.
        cg.zoomTime = CG_TimeAfter(cg.time, -300);
        cg.vkrAimSyncTime = CG_TimeAfter(cg.time, -300);
        cg.vkrAimRetryTime = 0;
    }
}

// throwables aimed upwards are thrown without a sound
bool silentThrow(const centity_t* cent, int weapon)
{
    // Only a pitch above zero silences these weapons; at exactly zero the throw is heard.
    return CG_WeaponIn(weapon, {4, 9, 15, 22, 26, 27, 29, 30}) &&
           cent->currentState.apos.trBase[0] > 0;
}

// the sound of a mounted gun; start-up names none, so an unset one stays silent
void gunSound(int entityNum, sfxHandle_t sound)
{
    if (sound)
        trap_S_StartSound(nullptr, entityNum, CHAN_WEAPON_CLIENT, sound);
}

// a team-mate's frag grenade is announced to the rest of the team
void grenadeWarning(const entityState_t* es)
{
    // The client number comes from the entity and indexes clientinfo, so it is checked before use.
    if (!cg.snap || es->clientNum < 0 || es->clientNum >= MAX_CLIENTS)
        return;
    const clientInfo_t* ci = &cgs.clientinfo[es->clientNum];
    int team = ci->team;
    // The thrower must be on the viewer's own team. The check for the two playing teams also
    // protects the sound table, which has a row for each of them and none for others.
    if (!ci->infoValid || team != cg.snap->ps.persistant[PERS_TEAM] ||
        (team != TEAM_AXIS && team != TEAM_ALLIES))
        return;
    sfxHandle_t sound = cg_weaponFxMedia.vkrRoundWarning[team - 1][(std::rand() & 0x7fff) % 2];
    trap_S_StartSoundVControl(nullptr, es->number, CHAN_WEAPON_CLIENT, sound,
                              CG_VKRFireWarningVolume853());
}

void requests(centity_t* cent, int weapon)
{
    // Just a mark is left on the entity here; the effect itself is not drawn by this function.
    if (BG_CheckUTWeapon(weapon) && !CG_WeaponIn(weapon, {1, 4, 9, 15, 22, 26, 27, 30}))
        cent->vkrFireEffectPending = 1;
    const vkr_weaponDef_t* def = &weaponDef[weapon];
    // A bolt weapon drops no brass at the shot, and a single-reload one does so only if the event
    // carries a nonzero parameter. The weapon's file must also have named a brass function.
    if (!def->bolt && (!def->singleReload || cent->currentState.eventParm) &&
        vkr_cg_weapons[weapon].ejectBrass && cg_brassTime.integer >= 1)
        cent->vkrEjectPending = 1;
}
} // namespace

void CG_FireWeapon(centity_t* cent)
{
    entityState_t* es = &cent->currentState;
    if (cg.vkrPortalScopeRendering)
        CG_Printf("ZENRA PORTAL: CG_FireWeapon\n");
    // The tank is tested before the other mounted guns, so an entity with both flags is treated as
    // a tank gunner.
    if (es->eFlags & CG_EF_MOUNTEDTANK)
    {
        gunSound(es->number, CG_MountedGunIsBrowning(cent) ? cg_weaponFxMedia.hWeaponSnd_2
                                                           : cg_weaponFxMedia.hWeaponSnd);
        cent->muzzleFlashTime = cg.time;
        return;
    }
    if (es->eFlags & (CG_EF_MG42_ACTIVE | CG_EF_AAGUN_ACTIVE))
    {
        // The anti-aircraft gun gets brass and a flash time here but no sound.
        if (!(es->eFlags & CG_EF_AAGUN_ACTIVE))
            gunSound(es->number, cg_weaponFxMedia.hWeaponSnd);
        if (cg_brassTime.integer >= 1)
            CG_MachineGunEjectBrass(cent);
        cent->muzzleFlashTime = cg.time;
        return;
    }
    int weapon = es->weapon;
    // the rocket (65, a map's rocket shooter) and the flamethrower (66) have no media to
    // present: a shot of theirs is as silent as one of no weapon
    if (weapon == 0 || weapon == VKR_LEGACY_PANZER_WEAPON || weapon == 66)
        return;
    // Tables of this size are indexed by weapon from here on, so a number outside them must stop
    // the call.
    if (weapon < 0 || weapon >= VKR_WEAPON_CAPACITY)
        CG_Error("CG_FireWeapon: ent->weapon >= WP_NUM_WEAPONS");
    // This compares clientNum, while isSnapshotPlayer compares the entity number, so the two tests
    // need not agree for an entity that merely carries the player's client number.
    bool localClient = cg.snap && es->clientNum == cg.snap->ps.clientNum;
    if (localClient)
        cg.lastFiredWeapon = weapon;
    // Set before the silent-throw and zoom exits below, so those shots still record a flash time.
    cent->muzzleFlashTime = cg.time;
    if (isSnapshotPlayer(cent))
        localShot(cent, weapon);
    if (weapon == 60 && localClient)
    {
        // A new mortar shot discards the old impact time and keeps the angles it was fired at.
        cg.mortarImpactTime = -1;
        cg.mortarFireAngles[PITCH] = cg.predictedPlayerState.viewangles[PITCH];
        cg.mortarFireAngles[YAW] = cg.predictedPlayerState.viewangles[YAW];
    }
    if (weapon != 60)
    {
        if (weapon == 9)
            grenadeWarning(es);
        if (silentThrow(cent, weapon))
            return;
        // After a shot with 56 or 55 the selection moves to 24 or 23.
        if (localClient && (weapon == 56 || weapon == 55))
            cg.weaponSelect = weapon == 56 ? 24 : 23;
    }
    vkr_weaponInfo_t* info = &vkr_cg_weapons[weapon];
    int* sounds = info->flashSound;
    // The mask removes the two sequence bits that tell repeated events apart. Without a sound of
    // its own, the last shot uses the normal list.
    if ((es->event & ~0x300) == EV_FIRE_WEAPON_LASTSHOT && info->lastShotSound[0])
        sounds = info->lastShotSound;
    // a zooming firer's shot ends with its sound list: no sound and no brass or fire effect
    if (es->eFlags & CG_EF_ZOOMING)
        return;
    CG_VKRFireSound855(cent, info, sounds);
    requests(cent, weapon);
}

namespace
{
void aaGunMuzzle(const centity_t* gun, vec3_t muzzle)
{
    // Reads cg.snap unchecked: one caller runs only with a snapshot, and the other gets its gun
    // from a search that finds nothing without one.
    vec3_t forward, right, up;
    AngleVectors(cg.snap->ps.viewangles, forward, right, up);
    VectorCopy(gun->lerpOrigin, muzzle);
    // Adding 3 modulo 4 selects the barrel before the stored one: 1 gives 0, and 0 wraps to 3.
    BG_AdjustAAGunMuzzleForBarrel(muzzle, forward, right, up,
                                  (gun->currentState.modelindex2 + 3) % 4);
}

void snapshotPlayerMuzzle(vec3_t muzzle)
{
    const playerState_t* ps = &cg.snap->ps;
    vec3_t forward, right, up;
    AngleVectors(ps->viewangles, forward, right, up);
    if (ps->eFlags & CG_EF_MG42_ACTIVE)
    {
        // An entity number out of range leaves the caller's muzzle unchanged.
        if (ps->viewlocked_entNum < 0 || ps->viewlocked_entNum >= MAX_GENTITIES)
            return;
        VectorMA(cg_entities[ps->viewlocked_entNum].lerpOrigin, 40, forward, muzzle);
        muzzle[2] += ps->viewheight;
        return;
    }
    if (ps->eFlags & CG_EF_AAGUN_ACTIVE)
    {
        if (ps->viewlocked_entNum >= 0 && ps->viewlocked_entNum < MAX_GENTITIES)
            aaGunMuzzle(&cg_entities[ps->viewlocked_entNum], muzzle);
        return;
    }
    if (ps->eFlags & CG_EF_MOUNTEDTANK)
    {
        if (cg.renderingThirdPerson)
        {
            // The mask keeps the index below MAX_CLIENTS, which works as long as that is a power
            // of two.
            const centity_t* tank =
                CG_MountedGunTank(&cg_entities[ps->clientNum & (MAX_CLIENTS - 1)]);
            if (tank)
                VectorMA(tank->mountedMG42Flash.origin, 14, forward, muzzle);
            return;
        }
        // With the gun drawn, its stored flash point is used. Otherwise the point is estimated
        // from the eye, 48 units ahead and 8 to the right.
        if (cg_drawGun.integer)
        {
            VectorCopy(cg.tankflashorg, muzzle);
            return;
        }
        VectorCopy(ps->origin, muzzle);
        muzzle[2] += ps->viewheight;
        VectorMA(muzzle, 48, forward, muzzle);
        VectorMA(muzzle, 8, right, muzzle);
        return;
    }
    VectorCopy(ps->origin, muzzle);
    muzzle[2] += ps->viewheight;
    VectorMA(muzzle, ps->weapon == 62 ? 36 : 14, forward, muzzle);
}
} // namespace

// The snapshot's own player is worked out from the player state, others from their entity. The
// result is ktrue on each path, even where no gun or tank was found and muzzle was not written, so
// callers should give muzzle a usable value first.
kboolean CG_CalcMuzzlePoint(int entityNum, vec3_t muzzle)
{
    if (cg.snap && entityNum == cg.snap->ps.clientNum)
    {
        snapshotPlayerMuzzle(muzzle);
        return ktrue;
    }
    if (entityNum < 0 || entityNum >= MAX_GENTITIES)
        return ktrue;
    centity_t* cent = &cg_entities[entityNum];
    const entityState_t* es = &cent->currentState;
    vec3_t forward, right, up;
    if (es->eFlags & CG_EF_MG42_ACTIVE)
    {
        // With this flag set, the position is computed for the barrel entity alone; other entity
        // types leave muzzle unchanged.
        if (es->eType != ET_MG42_BARREL)
            return ktrue;
        AngleVectors(cent->lerpAngles, forward, right, up);
        VectorMA(cent->lerpOrigin, 40, forward, muzzle);
        muzzle[2] += 42;
        return ktrue;
    }
    if (es->eFlags & CG_EF_MOUNTEDTANK)
    {
        if (const centity_t* tank = CG_MountedGunTank(cent))
            VectorCopy(tank->mountedMG42Flash.origin, muzzle);
        return ktrue;
    }
    if (es->eFlags & CG_EF_AAGUN_ACTIVE)
    {
        if (const centity_t* gun = CG_SnapshotEntityFor(ET_AAGUN, entityNum))
            aaGunMuzzle(gun, muzzle);
        return ktrue;
    }
    AngleVectors(es->apos.trBase, forward, right, up);
    VectorCopy(cent->lerpOrigin, muzzle);
    // A prone shooter fires from 8 units below the entity origin, with a longer reach of 36 for
    // weapon 62. Otherwise the muzzle is 42 above and 14 ahead, whatever the weapon.
    if (es->eFlags & CG_EF_PRONE)
    {
        muzzle[2] -= 8;
        VectorMA(muzzle, es->weapon == 62 ? 36 : 14, forward, muzzle);
    }
    else
    {
        VectorMA(muzzle, 14, forward, muzzle);
        muzzle[2] += 42;
    }
    return ktrue;
}
