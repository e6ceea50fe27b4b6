// Entity events (see cg_events.h): the ring of four events an entity carries, the event
// entities that carry one, and the sounds of each event.
#include <cstdlib>
#include <cstring>

#include "bg_items.h"
#include "cg_bullet_replay.h"
#include "cg_events.h"
#include "cg_overlays.h"
#include "cg_hud.h"
#include "cg_players.h"
#include "cg_soundscript.h"
#include "bg_trajectory.h"
#include "bg_weapon_anims.h"
#include "cg_weapons.h"

extern vmCvar_t cg_debugEvents, cg_footsteps, cg_noAmmoAutoSwitch;

namespace
{

// the random draws of the footstep variants, 0..3
int footstepcnt;
// Kept apart from footstepcnt so that splashing and wading draw their variants independently of
// dry steps.
int splashfootstepcnt;

// The eventParm value of a surface that makes no noise: footstep, landing and grenadeBounce
// compare against it before they look up a name table.
const int kSilentSurface = 23;
// Index of "water" in footstepNames, used where the event itself says water and eventParm is not
// consulted.
const int kFootstepSplash = 1;

// Indexed by the surface kind. The entry count is repeated as the literal 18 in footstep, so the
// two must change together.
const char* const footstepNames[] = {
    "stone",          "water", "metal",   "wood",  "grass",     "gravel",
    "roof",           "snow",  "carpet",  "fence", "freeclimb", "climb_mount",
    "climb_dismount", "prone", "foliage", "sand",  "branch",    "stone"};
// Has its own order: it agrees with footstepNames up to index 8, carpet, while index 9 is foliage
// here and fence there. The length is repeated as the literal 14 in landing.
const char* const landNames[] = {"stone", "water",  "metal",   "wood", "grass",  "gravel", "roof",
                                 "snow",  "carpet", "foliage", "sand", "branch", "stone",  "stone"};
// Must keep four entries, since grenadeBounce masks the surface with 3 to get an index.
const char* const bounceNames[] = {"hard", "metal", "wood", "soft"};

// One break effect with up to three variants. Handles are fetched lazily: -1 marks a slot that has
// not been registered yet, and another value is taken as the cached handle.
struct FxSoundRow
{
    // Number of variants in use. Entries of soundfile from this index on are null, so loops that
    // register files must stop here and not at the array size.
    int max;
    sfxHandle_t sound[3];
    const char* soundfile[3];
};

// The row index is the eventParm of EV_FX_SOUND, so the order of the rows is part of what the
// events mean.
FxSoundRow fxSounds[6] = {
    {1, {-1, -1, -1}, {"sound/world/boardbreak.wav", nullptr, nullptr}},
    {3,
     {-1, -1, -1},
     {"sound/world/glassbreak1.wav", "sound/world/glassbreak2.wav", "sound/world/glassbreak3.wav"}},
    {1, {-1, -1, -1}, {"sound/world/metalbreak.wav", nullptr, nullptr}},
    {1, {-1, -1, -1}, {"sound/world/gibsplit1.wav", nullptr, nullptr}},
    {1, {-1, -1, -1}, {"sound/world/debris1.wav", nullptr, nullptr}},
    {1, {-1, -1, -1}, {"sound/world/stonefall.wav", nullptr, nullptr}}};

const int kFxRows = (int)(sizeof(fxSounds) / sizeof(fxSounds[0]));

// the handle of a fixed sound; the host answers a name it knows with the same handle
sfxHandle_t media(const char* name)
{
    return trap_S_RegisterSound(name, kfalse);
}

void debugPrint(const char* text)
{
    // The text goes through a "%s" format, so a percent sign in it would be printed as it is.
    if (cg_debugEvents.integer)
        CG_Printf("%s", text);
}

int clamped(int value, int count)
{
    // A value outside the table becomes entry 0, not the nearest end: clamped(20, 18) gives 0. The
    // name lookups rely on this to stay within their arrays when eventParm is out of range.
    return (value >= 0 && value < count) ? value : 0;
}

int redraw(int old)
{
    // Never returns the old value, so two successive draws differ. When the draw repeats, the next
    // number is taken with wrap-around: old 3 and draw 3 give 0.
    int r = std::rand() & 3;
    if (r == old)
        r = (old + 1) & 3;
    return r;
}

// V: the distance volume of the entity's position; the scope picture hears nothing
int eventVolume(centity_t* cent)
{
    if (cg.vkrPortalScopeRendering)
        return 0;
    // Measures from the base of the trajectory, not from lerpOrigin. CG_EntityEvent computes this
    // once and passes it to the handlers, where 0 means that playAt stays silent.
    return CG_SoundVolume(cent->currentState.pos.trBase, 0, 127, 1200);
}

void playAt(centity_t* cent, int channel, sfxHandle_t sfx, int volume)
{
    if (volume)
        trap_S_StartSoundVControl(nullptr, cent->currentState.number, channel, sfx, volume);
}

bool isLocal(int clientNum)
{
    // Compares with the predicted player state, while weaponEvent decides ownership by the client
    // number of the snapshot.
    return clientNum == cg.predictedPlayerState.clientNum;
}

int characterFootstepKind(int clientNum)
{
    // Indexes clientinfo directly, so clientNum has to be in range already; CG_EntityEvent sees to
    // that. Without a character or its model info the kind is 0, which is stone.
    bg_character_t* character = cgs.clientinfo[clientNum].character;
    if (character && character->animModelInfo)
        return (int)character->animModelInfo->footsteps;
    return 0;
}

void footstep(centity_t* cent, int clientNum, int counter)
{
    // A nonzero parm names the surface and wins; 0 leaves the choice to the footwear of the
    // character. Parm 4 with counter 2 plays grass3.wav.
    int parm = cent->currentState.eventParm;
    if (parm == kSilentSurface)
        return;
    int kind = parm ? parm : characterFootstepKind(clientNum);
    CG_StartFootStepSound(&cent->currentState,
                          media(va("sound/player/footsteps/%s%i.wav",
                                   footstepNames[clamped(kind, 18)], counter + 1)));
}

void landing(centity_t* cent, int clientNum, int volume, bool hurt)
{
    int parm = cent->currentState.eventParm;
    int kind = parm ? parm : characterFootstepKind(clientNum);
    // Only the surface noise is dropped on a silent surface; the hurt sound below is still played.
    if (kind != kSilentSurface)
        playAt(cent, CG_CHAN_AUTO,
               media(va("sound/player/footsteps/%s_jump.wav", landNames[clamped(kind, 14)])),
               volume);
    if (hurt)
    {
        playAt(cent, CG_CHAN_AUTO, media("sound/player/land_hurt.wav"), volume);
        // Shares painTime with CG_PainEvent, so a painful landing also holds back the pain sound
        // for the next 500 milliseconds.
        cent->pe.painTime = cg.time;
    }
}

void landChange(int clientNum, float change)
{
    // Only the local player's view reacts to a fall; for other clients the event is just a sound.
    if (!isLocal(clientNum))
        return;
    cg.landChange = change;
    cg.landTime = cg.time;
}

void stepEvent(int clientNum, int event)
{
    // Step smoothing is left out when playing a demo, when prediction is off, or when the
    // snapshot's player has the 0x1000 movement flag.
    if (!isLocal(clientNum) || cg.demoPlayback || cg_nopredict.integer ||
        (cg.snap && (cg.snap->ps.pm_flags & 0x1000)))
        return;
    // What is left of the previous step is carried over, so steps in quick succession add up
    // instead of making the view jump. The remainder fades linearly over 200 ms: a change of 16
    // after 50 ms leaves 16 * 150 * 0.005 = 12.
    float old = 0;
    int delta = CG_TimeSince(cg.time, cg.stepTime);
    if (delta < 200)
        old = cg.stepChange * (200 - delta) * 0.005f;
    // The height comes from the event number, 4 units for event 12 up to 16 for event 15, so the
    // step events must stay consecutive. With a remainder of 12, event 13 gives 20.
    float change = old + 4 * (event - 11);
    // Capped at 32 so that a long flight of stairs cannot pile up an ever larger offset.
    cg.stepChange = change > 32 ? 32 : change;
    cg.stepTime = cg.time;
}

// weapons whose empty click is not heard
bool silentWhenEmpty(int weapon)
{
    // Each weapon here is also in the switch of needsOutOfAmmoChange, so running dry makes no
    // click but still leads to a weapon change for the owner.
    static const int list[] = {4, 9, 12, 15, 19, 26, 27, 28, 29, 30};
    for (int w : list)
        if (w == weapon)
            return true;
    return false;
}

void grenadeBounce(centity_t* cent, int volume)
{
    // Leaves before the random draws and the sound registration when the bounce could not be heard
    // anyway.
    if (!volume)
        return;
    const entityState_t& es = cent->currentState;
    sfxHandle_t sfx;
    // These three weapons have one bounce sound each and ignore the surface, so they are tested
    // before the silent surface and bounce audibly even there.
    if (es.weapon == 27)
        sfx = media("sound/weapons/satchel/satchel_bounce.wav");
    else if (es.weapon == 26)
        sfx = media("sound/weapons/landmine/mine_bounce.wav");
    else if (es.weapon == 15)
        sfx = media("sound/weapons/dynamite/dynamite_bounce.wav");
    else if (es.eventParm == kSilentSurface)
        return;
    else if (es.eventParm == 11)
        sfx = media(va("sound/weapons/impact/bullethit_fence%i.wav", (std::rand() & 4) + 1));
    else
        sfx = media(va("sound/weapons/grenade/bounce_%s%i.wav",
                       bounceNames[clamped(es.eventParm, 23) & 3], (std::rand() & 1) + 1));
    playAt(cent, CG_CHAN_AUTO, sfx, volume);
}

// a configuration-string sound: a script first when the name has no ".wav"
sfxHandle_t configSound(centity_t* cent, int index, int scriptEntity, kboolean buffer,
                        bool* scripted)
{
    *scripted = false;
    // Returns 0 with scripted still false. A 0 also comes back when a script has played, so
    // callers must look at the flag and not at the handle to tell the cases apart.
    if (index < 0 || index >= 256)
        return 0;
    const char* name = CG_ConfigString(CS_SOUNDS + index);
    // a known script plays, whatever length its sound reports; an unknown one warns
    bool known = CG_SoundScriptKnown(name);
    // Only a name without ".wav" is tried as a script. If it is neither played nor known, it falls
    // through and is treated as an ordinary sound file.
    if (!std::strstr(name, ".wav") &&
        (CG_SoundPlaySoundScript(name, nullptr, scriptEntity, buffer) || known))
    {
        *scripted = true;
        return 0;
    }
    // The handle registered for this index is preferred; the lookup by name is the fallback when
    // that slot is 0.
    sfxHandle_t sfx = cgs.gameSounds[index];
    if (!sfx)
        sfx = CG_CustomSound(cent->currentState.number, name);
    return sfx;
}

void generalSound(centity_t* cent, int volume)
{
    // Has to come before configSound, which starts a script by itself and does not look at the
    // volume. A volume of 0 alone would not keep a script quiet in the scope picture.
    if (cg.vkrPortalScopeRendering)
        return;
    bool scripted;
    sfxHandle_t sfx = configSound(cent, cent->currentState.eventParm, cent->currentState.number,
                                  kfalse, &scripted);
    if (!scripted)
        playAt(cent, CG_CHAN_VOICE, sfx, volume);
}

void globalSound(centity_t* cent, kboolean buffer)
{
    if (cg.vkrPortalScopeRendering)
        return;
    bool scripted;
    // Passes -1 as the script entity, since a global sound belongs to no place in the world.
    sfxHandle_t sfx = configSound(cent, cent->currentState.eventParm, -1, buffer, &scripted);
    int volume = CG_EventGlobalSoundVolume();
    // Started on the snapshot's own client, with 0 standing in before there is a snapshot, so the
    // distance to the sending entity does not matter.
    if (!scripted && volume)
        trap_S_StartSoundVControl(nullptr, cg.snap ? cg.snap->ps.clientNum : 0, CG_CHAN_AUTO, sfx,
                                  volume);
}

void fxSound(centity_t* cent)
{
    int row = cent->currentState.eventParm;
    if (row < 0 || row >= kFxRows)
        return;
    // The loudness depends only on deafness, starting from 255, and not on the distance volume
    // used by most other events here.
    playAt(cent, CG_CHAN_VOICE, CG_FxBreakSound(row), CG_EventSoundVolumeForAmount(255));
}

void customSound(centity_t* cent, int clientNum, const char* name, int channel)
{
    trap_S_StartSound(nullptr, cent->currentState.number, channel, CG_CustomSound(clientNum, name));
}

bool unknownEvent(int event)
{
    // The range is checked first, then the gaps: numbers below EV_MAX_EVENTS that this client does
    // not accept. CG_EntityEvent reports either case as an error.
    if (event < 0 || event >= EV_MAX_EVENTS)
        return true;
    static const int unknown[] = {2,  3,  4,  5,  6,  7,   8,   17,  18, 63,
                                  72, 73, 74, 93, 94, 102, 103, 104, 105};
    for (int e : unknown)
        if (e == event)
            return true;
    return false;
}

} // namespace

sfxHandle_t CG_FxBreakSound(int row)
{
    if (row < 0 || row >= kFxRows)
        return 0; // a material without break sounds
    FxSoundRow& fx = fxSounds[row];
    // Spreads a random value over the variants: 0.5 with three variants gives 1. A value of
    // exactly 1.0 would give 3, one past the end.
    int variant = (int)(CG_RandomUnit() * fx.max);
    if (variant >= fx.max)
        variant = fx.max - 1; // the top draw of the random value
    // Registers on first use if CG_PrecacheFXSounds has not done so. Whatever handle comes back is
    // kept until CG_ForgetFXSounds resets it.
    if (fx.sound[variant] == -1)
        fx.sound[variant] = trap_S_RegisterSound(fx.soundfile[variant], kfalse);
    return fx.sound[variant];
}

int CG_EventSoundVolumeForAmount(int amount)
{
    // Scales an amount by the hearing that is left and cuts off the fraction: with a deafness of
    // 0.25, 127 becomes 95.
    return (int)((1 - VKR_CG_Deafness()) * amount);
}

int CG_EventGlobalSoundVolume(void)
{
    return CG_EventSoundVolumeForAmount(127);
}

int CG_EventFiveSoundChoice(void)
{
    // The mask keeps 15 bits, so the result does not depend on RAND_MAX. The range runs from 0 to
    // 5 inclusive: 16383 gives just under 2.5 and choice 2, while 32767 gives exactly 5 and ends
    // in the last choice, 4.
    float s = (float)(std::rand() & 0x7fff) * 5 / 32767;
    if (s < 1)
        return 0;
    if (s < 2)
        return 1;
    if (s < 3)
        return 2;
    if (s < 4)
        return 3;
    return 4;
}

sfxHandle_t CG_CustomSound(int clientNum, const char* soundName)
{
    (void)clientNum;
    // A name with a leading asterisk gets handle 0 and is not registered as a file.
    if (soundName[0] == '*')
        return 0;
    return trap_S_RegisterSound(soundName, kfalse);
}

void CG_PrecacheFXSounds(void)
{
    // Fills the same slots that CG_FxBreakSound would fill on demand, so that no file has to be
    // registered at the moment something breaks.
    for (FxSoundRow& fx : fxSounds)
        for (int i = 0; i < fx.max; i++)
            fx.sound[i] = trap_S_RegisterSound(fx.soundfile[i], kfalse);
}

void CG_ForgetFXSounds(void)
{
    // Resets unused slots too, which is harmless as they are not read. Afterwards each variant is
    // registered again when it is next needed or precached.
    for (FxSoundRow& fx : fxSounds)
        for (sfxHandle_t& h : fx.sound)
            h = -1;
}

void CG_StartFootStepSound(entityState_t* es, sfxHandle_t sfx)
{
    if (cg.vkrPortalScopeRendering)
    {
        CG_Printf("ZENRA PORTAL: CG_StartFootStepSound\n");
        return;
    }
    // Players can turn footsteps off with this cvar; splashing, wading and swimming come through
    // here as well and go quiet with them.
    if (!cg_footsteps.integer)
        return;
    int volume;
    // Reads es->event, so the caller must have stored the current event there, as CG_CheckEvents
    // does. Sprinting gets the largest volume and range, 196 and 2400, walking the smallest, 64
    // and 1200, and other steps lie between.
    if (es->event == EV_VKR_FOOTSTEP_SPRINT)
        volume = CG_SoundVolume(es->pos.trBase, 0, 196, 2400);
    else if (es->event == EV_VKR_FOOTSTEP_WALK)
        volume = CG_SoundVolume(es->pos.trBase, 0, 64, 1200);
    else
        volume = CG_SoundVolume(es->pos.trBase, 0, 127, 1800);
    if (volume)
        trap_S_StartSoundVControl(nullptr, es->number, CG_CHAN_BODY, sfx, volume);
}

void CG_PainEvent(centity_t* cent, int health, kboolean crouching)
{
    (void)crouching;
    // At most one pain sound per 500 ms and entity. A rejected call leaves painTime alone, so a
    // stream of hits does not extend the silence.
    if (CG_TimeSince(cg.time, cent->pe.painTime) < 500)
        return;
    // Each limit belongs to the next band up: 24 picks pain25, 25 picks pain50, and 75 or more
    // picks pain100.
    const char* name = health < 25   ? "*pain25_1.wav"
                       : health < 50 ? "*pain50_1.wav"
                       : health < 75 ? "*pain75_1.wav"
                                     : "*pain100_1.wav";
    customSound(cent, cent->currentState.number, name, CG_CHAN_VOICE);
    // Flips between 0 and 1 so that successive pains alternate direction.
    cent->pe.painDirection ^= 1;
    cent->pe.painTime = cg.time;
}

void CG_ItemPickup(int itemNum)
{
    // Does not check the index; the caller has to keep it within 1 and bg_numItems - 1, as
    // weaponEvent does.
    const gitem_t* item = &bg_itemlist[itemNum];
    if (item->giType != IT_WEAPON)
    {
        CG_AddPMItemBig(4, va("Picked up %s", item->pickup_name), cgHudMedia.pmImages[4]);
        return;
    }
    CG_AddPMItemBig(4, va("Picked up a %s", CG_WeaponDeployShortName(item->giTag)),
                    cgHudMedia.pmImages[4]);
    // A picked up weapon becomes the selected one at once, and the time stamp marks the change.
    // Other items have already returned above.
    cg.weaponSelect = item->giTag;
    cg.weaponSelectTime = cg.time;
}

namespace
{

// footsteps, steps, falls and water; false when the event is not one of them
bool movementEvent(centity_t* cent, int event, int clientNum, int volume)
{
    // First of the three handlers tried by CG_EntityEvent. Returning true ends the search, so a
    // case that finds nothing to play must still return true.
    switch (event)
    {
    case EV_FOOTSTEP:
    case EV_VKR_FOOTSTEP_SPRINT:
    case EV_VKR_FOOTSTEP_WALK:
        debugPrint("EV_FOOTSTEP\n");
        footstep(cent, clientNum, footstepcnt);
        return true;
    case EV_FOOTSPLASH:
    case EV_FOOTWADE:
        debugPrint(event == EV_FOOTSPLASH ? "EV_FOOTSPLASH\n" : "EV_FOOTWADE\n");
        // The surface is taken as water without looking at eventParm, and the variant comes from
        // the splash counter; EV_SWIM uses the same files with the other counter.
        CG_StartFootStepSound(&cent->currentState,
                              media(va("sound/player/footsteps/%s%i.wav",
                                       footstepNames[kFootstepSplash], splashfootstepcnt + 1)));
        return true;
    case EV_SWIM:
        debugPrint("EV_SWIM\n");
        CG_StartFootStepSound(&cent->currentState,
                              media(va("sound/player/footsteps/%s%i.wav",
                                       footstepNames[kFootstepSplash], footstepcnt + 1)));
        return true;
    case EV_STEP_4:
    case EV_STEP_8:
    case EV_STEP_12:
    case EV_STEP_16:
        debugPrint("EV_STEP\n");
        stepEvent(clientNum, event);
        return true;
    case EV_FALL_SHORT:
        debugPrint("EV_FALL_SHORT\n");
        landing(cent, clientNum, volume, false);
        // The view dips further the harder the fall: 8, 16, then 24 units. EV_FALL_NDIE plays the
        // hurt sound but does not move the view.
        landChange(clientNum, -8);
        return true;
    case EV_FALL_NDIE:
        debugPrint("EV_FALL_NDIE\n");
        landing(cent, clientNum, volume, true);
        return true;
    case EV_FALL_DMG_10:
    case EV_FALL_DMG_15:
        debugPrint(event == EV_FALL_DMG_10 ? "EV_FALL_DMG_10\n" : "EV_FALL_DMG_15\n");
        landing(cent, clientNum, volume, true);
        landChange(clientNum, -16);
        return true;
    case EV_FALL_DMG_25:
    case EV_FALL_DMG_50:
    case EV_VKR_FALL_DMG_75:
        debugPrint(event == EV_FALL_DMG_25   ? "EV_FALL_DMG_25\n"
                   : event == EV_FALL_DMG_50 ? "EV_FALL_DMG_50\n"
                                             : "EV_FALL_DMG_75\n");
        landing(cent, clientNum, volume, true);
        landChange(clientNum, -24);
        return true;
    case EV_JUMP:
        debugPrint("EV_JUMP\n");
        // A jump toggles aiming while it is requested, and only for the local player, because the
        // aim state in cg is the viewer's own.
        if (isLocal(clientNum) && cg.vkrAimRequested)
            CG_ToggleAiming();
        customSound(cent, clientNum, "*jump1.wav", CG_CHAN_VOICE);
        return true;
    case EV_WATER_TOUCH:
        debugPrint("EV_WATER_TOUCH\n");
        playAt(cent, CG_CHAN_AUTO, media("sound/player/water_in.wav"), volume);
        return true;
    case EV_WATER_LEAVE:
        debugPrint("EV_WATER_LEAVE\n");
        playAt(cent, CG_CHAN_AUTO, media("sound/player/water_out.wav"), volume);
        return true;
    case EV_WATER_UNDER:
        debugPrint("EV_WATER_UNDER\n");
        playAt(cent, CG_CHAN_AUTO, media("sound/player/water_un.wav"), volume);
        // Sets a time 12 seconds ahead, for the local player only.
        if (isLocal(clientNum))
            cg.waterundertime = CG_TimeAfter(cg.time, 12000);
        return true;
    case EV_WATER_CLEAR:
        debugPrint("EV_WATER_CLEAR\n");
        playAt(cent, CG_CHAN_AUTO, media("sound/player/water_out.wav"), volume);
        // A nonzero parm adds a gasp on top of the surfacing sound.
        if (cent->currentState.eventParm)
            playAt(cent, CG_CHAN_AUTO, media("sound/player/gasp.wav"), volume);
        return true;
    default:
        return false;
    }
}

const weaponInfo_t& weaponMedia(int weapon)
{
    // An all-zero entry stands in for weapon 0 and numbers out of range, so callers can read a
    // sound field without testing first; the handle they get is then 0.
    static const weaponInfo_t none = {};
    return (weapon > 0 && weapon < VKR_WEAPON_CAPACITY) ? cg_weapons[weapon] : none;
}

// Three bits of eFlags; overheat treats the entity as a mounted gun if any one of them is set.
const int kMountedFlags = 0x408020;

// a mounted gun heard from afar echoes from the direction of the gun
void mountedGunEcho(centity_t* cent)
{
    vec3_t toGun;
    VectorSubtract(cent->lerpOrigin, cg.refdef.vieworg, toGun);
    // VectorNormalize returns the length and turns toGun into a unit vector in place, which the
    // VectorMA below depends on.
    float distance = VectorNormalize(toGun);
    // No echo within 512 units or from 4096 on; the gun's own firing is handled separately by
    // CG_FireWeapon.
    if (distance <= 512 || distance >= 4096)
        return;
    vec3_t at;
    // The echo is placed 64 units from the viewer towards the gun, so it keeps its direction but
    // not its distance.
    VectorMA(cg.refdef.vieworg, 64, toGun, at);
    // the tank's browning has an echo of its own
    const char* echo = CG_MountedGunIsBrowning(cent) ? "sound/weapons/browning/browning_echo.wav"
                                                     : "sound/weapons/mg42/mg42_echo.wav";
    trap_S_StartSoundEx(at, cent->currentState.number, CG_CHAN_WEAPON, media(echo), 16);
}

void fillClip(centity_t* cent, int volume)
{
    const entityState_t* es = &cent->currentState;
    const weaponInfo_t& wi = weaponMedia(es->weapon);
    int local = cg.snap ? cg.snap->ps.clientNum : 0;
    // The fast sound needs all three: the snapshot client's light weapons skill at 2 or more, a
    // weapon that supports it, and a fast sound that exists. Otherwise the normal reload sound is
    // used.
    bool fast = cgs.clientinfo[local].skill[SK_LIGHT_WEAPONS] >= 2 &&
                BG_isLightWeaponSupportingFastReload(es->weapon) && wi.reloadFastSound;
    sfxHandle_t sfx = fast ? wi.reloadFastSound : wi.reloadSound;
    if (sfx)
        playAt(cent, CG_CHAN_WEAPON, sfx, volume);
}

void overheat(centity_t* cent, bool own, int volume)
{
    const entityState_t* es = &cent->currentState;
    if (own)
    {
        // Inverts the toggle bit. Animation numbers carry it so that the same animation set twice
        // in a row still counts as a change and starts anew. The snapshot can be read here because
        // own is only true when there is one.
        int toggled = (cg.predictedPlayerState.weapAnim & ANIM_TOGGLEBIT) ^ ANIM_TOGGLEBIT;
        cg.predictedPlayerState.weapAnim = PM_IdleAnimForWeapon(cg.snap->ps.weapon) | toggled;
        cent->overheatTime = cg.time;
    }
    // Tested after the part for the own player, so the weapon returns to its idle animation even
    // when the sound is inaudible.
    if (!volume)
        return;
    // A mounted gun has its own heat sound at the fixed volume 255; distance only decides whether
    // it is heard at all.
    if (es->eFlags & kMountedFlags)
        trap_S_StartSoundVControl(nullptr, es->number, CG_CHAN_WEAPON,
                                  media("sound/weapons/mg42/mg42_heat.wav"), 255);
    else
        playAt(cent, CG_CHAN_WEAPON, weaponMedia(es->weapon).overheatSound, volume);
}

void reloadAction(centity_t* cent, int event, int volume)
{
    static const char* const names[] = {"EV_RELOAD_CYCLE\n", "EV_RELOAD_PUMP\n",
                                        "EV_RELOAD_PUMP2\n", "EV_RELOAD_BOLT\n"};
    static const char* const sounds[] = {
        "sound/weapons/m3s90/shellin.wav", "sound/weapons/m3s90/pump.wav",
        "sound/weapons/m3s90/pump2fast.wav", "sound/weapons/r93/r93bolt.wav"};
    // Index into both tables, so the four events must stay consecutive in the order cycle, pump,
    // pump2, bolt.
    int kind = event - EV_VKR_RELOAD_CYCLE;
    debugPrint(names[kind]);
    sfxHandle_t sfx = media(sounds[kind]);
    if (sfx)
        playAt(cent, CG_CHAN_WEAPON, sfx, volume);
    int weapon = cent->currentState.weapon;
    // The sound has been played by now; the range check only guards the lookup of the weapon
    // definition.
    if (weapon < 0 || weapon >= MAX_WEAPONS)
        return;
    const vkr_weaponDef_t* def = CG_WeaponDefinition(weapon);
    if ((event == EV_VKR_RELOAD_PUMP2 && def->singleReload) ||
        (event == EV_VKR_RELOAD_BOLT && def->bolt))
        cent->vkrEjectPending = 1; // a casing owed after the pump or the bolt
}

// a dry weapon the player cannot keep, or one that is used up, makes the client pick another
bool needsOutOfAmmoChange(int weapon)
{
    // Looks at the weapon selected now, not at the one in the event: with the cvar on, a selection
    // that can no longer be used is reason enough to change.
    if (cg_noAmmoAutoSwitch.integer > 0 && !CG_WeaponSelectable(cg.weaponSelect))
        return true;
    switch (weapon)
    {
    case 4:
    case 9:
    case 12:
    case 15:
    case 19:
    case 22:
    case 26:
    case 27:
    case 28:
    case 29:
    case 30:
    case 60:
    case 62:
    case 63:
    case 65:
        return true;
    default:
        return false;
    }
}

// items and weapons
bool weaponEvent(centity_t* cent, int event, int volume)
{
    entityState_t* es = &cent->currentState;
    // Also guards against a missing snapshot, so code that runs only when own is true may read
    // cg.snap freely.
    bool own = cg.snap && es->number == cg.snap->ps.clientNum;
    switch (event)
    {
    case EV_ITEM_PICKUP:
    case EV_ITEM_PICKUP_QUIET:
    case EV_GLOBAL_ITEM_PICKUP:
        debugPrint(event == EV_GLOBAL_ITEM_PICKUP ? "EV_GLOBAL_ITEM_PICKUP\n" : "EV_ITEM_PICKUP\n");
        // Everybody's pickup arrives here, but only the player's own shows a message and changes
        // the selection. Item 0 is excluded.
        if (own && es->eventParm >= 1 && es->eventParm < bg_numItems)
            CG_ItemPickup(es->eventParm);
        return true;
    case EV_NOAMMO:
    case EV_WEAPONSWITCHED:
        debugPrint("EV_NOAMMO\n");
        if (!silentWhenEmpty(es->weapon))
            playAt(cent, CG_CHAN_AUTO, media("sound/weapons/misc/fire_dry.wav"), volume);
        if (own && needsOutOfAmmoChange(es->weapon))
            CG_OutOfAmmoChange(event == EV_NOAMMO ? ktrue : kfalse);
        return true;
    case EV_EMPTYCLIP:
        debugPrint("EV_EMPTYCLIP\n");
        if (!silentWhenEmpty(es->weapon))
            playAt(cent, CG_CHAN_WEAPON, media("sound/weapons/misc/fire_dry.wav"), volume);
        return true;
    case EV_CHANGE_WEAPON:
    case EV_CHANGE_WEAPON_2:
        debugPrint("EV_CHANGE_WEAPON\n");
        playAt(cent, CG_CHAN_AUTO, media("sound/weapons/misc/change.wav"), volume);
        // A casing still owed by the old weapon must not be ejected from the new one.
        cent->vkrEjectPending = 0;
        if (event == EV_CHANGE_WEAPON_2 && own)
        {
            int weapon = cg.snap->ps.weapon;
            if (weapon == 59)
                CG_FinishWeaponChange(weapon, 33);
            else if (weapon == 58)
                CG_FinishWeaponChange(weapon, 32);
            else if (weapon == 57)
                CG_FinishWeaponChange(weapon, 25);
        }
        return true;
    case EV_FIRE_WEAPON:
    case EV_FIRE_WEAPONB:
        debugPrint("EV_FIRE_WEAPON\n");
        if (!(own && (cg.snap->ps.eFlags & 0x40000)))
            CG_FireWeapon(cent);
        // Written after CG_FireWeapon, so during that call the field still holds the value of the
        // preceding shot.
        cent->akimboFire = event == EV_FIRE_WEAPONB ? ktrue : kfalse;
        return true;
    case EV_FIRE_WEAPON_LASTSHOT:
    case EV_FIRE_WEAPON_AAGUN:
        debugPrint(event == EV_FIRE_WEAPON_AAGUN ? "EV_FIRE_WEAPON_AAGUN\n"
                                                 : "EV_FIRE_WEAPON_LASTSHOT\n");
        CG_FireWeapon(cent);
        return true;
    case EV_FIRE_WEAPON_MG42:
    case EV_FIRE_WEAPON_MOUNTEDMG42:
        // Needs cent->lerpOrigin, which CG_CheckEvents has brought up to date before the events
        // are played.
        mountedGunEcho(cent);
        debugPrint("EV_FIRE_WEAPON_MG42\n");
        CG_FireWeapon(cent);
        return true;
    case EV_FILL_CLIP:
        debugPrint("EV_FILL_CLIP\n");
        fillClip(cent, volume);
        return true;
    case EV_WEAP_OVERHEAT:
        debugPrint("EV_WEAP_OVERHEAT\n");
        overheat(cent, own, volume);
        return true;
    case EV_SPINUP:
        debugPrint("EV_SPINUP\n");
        trap_S_StartSound(nullptr, es->number, CG_CHAN_WEAPON, weaponMedia(es->weapon).spinupSound);
        return true;
    case EV_VKR_RELOAD_CYCLE:
    case EV_VKR_RELOAD_PUMP:
    case EV_VKR_RELOAD_PUMP2:
    case EV_VKR_RELOAD_BOLT:
        reloadAction(cent, event, volume);
        return true;
    case EV_VKR_FIREMODE:
        debugPrint("EV_TOGGLE_FIREMODE\n");
        playAt(cent, CG_CHAN_AUTO, media("sound/weapons/misc/firemode.wav"), volume);
        // If 55 is selected, the selection goes back to the weapon really held, and the time stamp
        // starts the fire mode animation.
        if (own && cg.weaponSelect == 55)
        {
            cg.weaponSelect = cg.predictedPlayerState.weapon;
            cg.vkrFiremodeAnimationTime = cg.time;
        }
        return true;
    case EV_VKR_TOGGLE_AIMING:
        debugPrint("EV_TOGGLE_AIMING\n");
        if (own)
            CG_ToggleAiming();
        return true;
    case EV_NOFIRE_UNDERWATER:
        debugPrint("EV_NOFIRE_UNDERWATER\n");
        trap_S_StartSound(nullptr, es->number, CG_CHAN_WEAPON,
                          media("sound/weapons/misc/fire_water.wav"));
        return true;
    case EV_GRENADE_BOUNCE:
        debugPrint("EV_GRENADE_BOUNCE\n");
        grenadeBounce(cent, volume);
        return true;
    case EV_VKR_GRENADE_PRIME:
        debugPrint("EV_GRENADE_PRIME\n");
        playAt(cent, CG_CHAN_WEAPON, media("sound/weapons/misc/grenade_prime.wav"), volume);
        return true;
    default:
        return false;
    }
}

// sounds of the configuration strings, the client's voice and pain
bool soundEvent(centity_t* cent, int event, int clientNum, int volume)
{
    entityState_t* es = &cent->currentState;
    switch (event)
    {
    case EV_GENERAL_SOUND:
        debugPrint("EV_GENERAL_SOUND\n");
        generalSound(cent, volume);
        return true;
    case EV_GENERAL_SOUND_VOLUME:
        // Returns true even though nothing is played, so that the event does not go on to
        // CG_EffectEvent.
        if (cg.vkrPortalScopeRendering)
            return true;
        debugPrint("EV_GENERAL_SOUND_VOLUME\n");
        // The entity field onFireStart carries the wanted volume for this event; it is reduced by
        // deafness but not by distance.
        generalSound(cent, CG_EventSoundVolumeForAmount(es->onFireStart));
        return true;
    case EV_GLOBAL_SOUND:
        debugPrint("EV_GLOBAL_SOUND\n");
        globalSound(cent, ktrue);
        return true;
    case EV_GLOBAL_CLIENT_SOUND:
        debugPrint("EV_GLOBAL_CLIENT_SOUND\n");
        // Here teamNum holds a client number: only that client hears the sound. A nonzero
        // effect1Time turns buffering off.
        if (cg.snap && es->teamNum == cg.snap->ps.clientNum)
            globalSound(cent, es->effect1Time ? kfalse : ktrue);
        return true;
    case EV_GLOBAL_TEAM_SOUND:
        debugPrint("EV_GLOBAL_TEAM_SOUND\n");
        // Heard only when the snapshot's client is on the team named by the event.
        if (cg.snap && cgs.clientinfo[cg.snap->ps.clientNum].team == es->teamNum)
            globalSound(cent, ktrue);
        return true;
    case EV_FX_SOUND:
        if (cg.vkrPortalScopeRendering)
            return true;
        debugPrint("EV_FX_SOUND\n");
        fxSound(cent);
        return true;
    case EV_STOPSTREAMINGSOUND:
        debugPrint("EV_STOPLOOPINGSOUND\n");
        if (!cg.vkrPortalScopeRendering)
            trap_S_StartSoundExVControl(nullptr, es->number, CG_CHAN_WEAPON, 0, 8,
                                        CG_EventGlobalSoundVolume());
        return true;
    case EV_STOPLOOPINGSOUND:
        debugPrint("EV_STOPLOOPINGSOUND\n");
        es->loopSound = 0;
        return true;
    case EV_TAUNT:
        debugPrint("EV_TAUNT\n");
        customSound(cent, clientNum, "*taunt.wav", CG_CHAN_VOICE);
        return true;
    case EV_EXERT1:
    case EV_EXERT2:
    case EV_EXERT3:
        debugPrint(event == EV_EXERT1   ? "EV_EXERT1\n"
                   : event == EV_EXERT2 ? "EV_EXERT2\n"
                                        : "EV_EXERT3\n");
        // The exert events must be consecutive, since the file number is the offset plus one; the
        // death events below work the same way.
        customSound(cent, clientNum, va("*exert%i.wav", event - EV_EXERT1 + 1), CG_CHAN_VOICE);
        return true;
    case EV_DEATH1:
    case EV_DEATH2:
    case EV_DEATH3:
    {
        debugPrint("EV_DEATHx\n");
        // Uses the global volume, so deafness weakens a death cry but distance does not.
        int global = CG_EventGlobalSoundVolume();
        if (global && !cg.vkrPortalScopeRendering)
            trap_S_StartSoundVControl(
                nullptr, es->number, CG_CHAN_VOICE,
                CG_CustomSound(clientNum, va("*death%i.wav", event - EV_DEATH1 + 1)), global);
        return true;
    }
    case EV_PAIN:
    case EV_CROUCH_PAIN:
        debugPrint("EV_PAIN\n");
        // Pain of the player being viewed is skipped here; for others eventParm carries the
        // health, which picks the sound.
        if (!cg.snap || es->number != cg.snap->ps.clientNum)
            CG_PainEvent(cent, es->eventParm, kfalse);
        return true;
    case EV_VKR_BULLET_NEAR_MISS:
        debugPrint("EV_BULLET_FLYBY\n");
        // The parm names the client the bullet passed, and only that client hears it.
        if (cg.snap && es->eventParm == cg.snap->ps.clientNum)
        {
            // Computed anew with a range of 300 in place of the 1200 of the common event volume,
            // so the sound stays close to the path of the bullet.
            int near = CG_SoundVolume(es->pos.trBase, 0, 127, 300);
            if (near)
                trap_S_StartSoundVControl(es->pos.trBase, -1, CG_CHAN_AUTO,
                                          media(va("sound/weapons/impact/bullethit_flyby%i.wav",
                                                   CG_EventFiveSoundChoice() + 1)),
                                          near);
        }
        return true;
    case EV_VKR_FENCE_TOUCH:
        debugPrint("EV_TOUCH_FENCE\n");
        if (volume)
            trap_S_StartSoundVControl(es->pos.trBase, -1, CG_CHAN_AUTO,
                                      media(va("sound/weapons/impact/bullethit_fence%i.wav",
                                               CG_EventFiveSoundChoice() + 1)),
                                      volume);
        return true;
    case EV_VKR_SHOTGUN:
        debugPrint("EV_SHOTGUN\n");
        CG_VKRShotgunFire(es);
        return true;
    case EV_OBITUARY:
        debugPrint("EV_OBITUARY\n");
        CG_Obituary(es);
        return true;
    default:
        return false;
    }
}

} // namespace

void CG_EntityEvent(centity_t* cent, vec3_t position)
{
    entityState_t* es = &cent->currentState;
    // The extra bits are not part of the event number and would upset every comparison that
    // follows.
    int event = es->event & ~EV_EVENT_BITS;
    if (cg_debugEvents.integer)
        CG_Printf("time:%i ent:%3i  event:%3i ", cg.time, es->number, event);
    if (!event)
    {
        debugPrint("ZEROEVENT\n");
        return;
    }
    if (unknownEvent(event))
    {
        debugPrint("UNKNOWN\n");
        CG_Error("Unknown event: %i", event);
    }
    // An entity without a valid client number is treated as client 0, so that the handlers can
    // index clientinfo.
    int clientNum = (es->clientNum >= 0 && es->clientNum < MAX_CLIENTS) ? es->clientNum : 0;
    int volume = eventVolume(cent);

    // The handlers are asked in turn and the first to return true ends the chain; what none of
    // them knows goes to CG_EffectEvent.
    if (!movementEvent(cent, event, clientNum, volume) && !weaponEvent(cent, event, volume) &&
        !soundEvent(cent, event, clientNum, volume))
        CG_EffectEvent(cent, event, position, volume);

    // Done after the event, so the next one finds a fresh variant. A zero event has returned
    // earlier and leaves the counters alone.
    footstepcnt = redraw(footstepcnt);
    splashfootstepcnt = redraw(splashfootstepcnt);
}

void CG_CheckEvents(centity_t* cent)
{
    entityState_t* es = &cent->currentState;
    // Needs a snapshot. The position and then the sound position are updated first, so that the
    // events below play where the entity is at server time.
    BG_EvaluateTrajectory(&es->pos, cg.snap->serverTime, cent->lerpOrigin, kfalse, es->effect2Time);
    CG_SetEntitySoundPosition(cent);

    // For an event entity the type itself carries the event: a type of ET_EVENTS + 40 means event
    // 40. Here previousEvent only serves as the mark that it has fired.
    if (es->eType >= ET_EVENTS + 1)
    {
        if (cent->previousEvent)
            return; // an event entity fires once
        cent->previousEvent = 1;
        es->event = es->eType - ET_EVENTS;
        CG_EntityEvent(cent, cent->lerpOrigin);
        return;
    }

    // the sequences come from the server: counted wide, so none at the ends of the int range
    // overflows
    const long long sequence = es->eventSequence;
    long long from = cent->previousEventSequence;
    // Example: from 254 and sequence 2 give from -2, so four events play. As 256 is a multiple of
    // four, -2 & 3 is slot 2, the same slot as 254 & 3.
    if (sequence < from)
        from -= 256; // the sequence wrapped
    // The ring holds four events, so older ones have been overwritten. With from 3 and sequence 10
    // the start moves to 6, and events 6 to 9 play from slots 2, 3, 0 and 1.
    if (sequence - from >= 5)
        from = sequence - 4;
    for (long long i = from; i < sequence; i++)
    {
        // The mask picks the slot and needs MAX_EVENTS to be a power of two. Event and parm are
        // copied into the state because the handlers read them from there.
        es->event = es->events[i & (MAX_EVENTS - 1)];
        es->eventParm = es->eventParms[i & (MAX_EVENTS - 1)];
        CG_EntityEvent(cent, cent->lerpOrigin);
    }
    // Stored even when nothing was played, so the next call starts from this sequence and no event
    // plays twice.
    cent->previousEventSequence = es->eventSequence;
    es->event = cent->previousEvent;
}
