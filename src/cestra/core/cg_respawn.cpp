// A new life of the local player (also the first snapshot of a level and a map restart):
// teleport, the selected weapon, cleared zoom, aiming, cursor hint and stance timers, a fresh
// room probe and eye adaptation, and a fresh movement extension with full stamina, as the
// server gives a spawned player. A revived player keeps his deployment choice.
#include <cstring>

#include "bg_weapon_anims.h"
#include "cg_fxlib.h"
#include "cg_hud.h"
#include "cg_local.h"

void CG_Respawn(kboolean revived)
{
    cg.thisFrameTeleport = ktrue;
    cg.serverRespawning = kfalse;

    int weapon = cg.snap ? cg.snap->ps.weapon : 0;
    cg.predictedPlayerState.weapAnim =
        ((cg.predictedPlayerState.weapAnim & 0x200) ^ 0x200) | PM_IdleAnimForWeapon(weapon);
    cg.predictedPlayerState.weaponstate = 0;

    cg.cursorHintIcon = 0;
    cg.cursorHintTime = 0;
    cg.cameraMode = kfalse;
    cg.weaponSelectTime = cg.time;
    cg.weaponSelect = weapon;
    cg.zoomedBinoc = kfalse;
    cg.zoomedScope = 0;
    cg.zoomTime = 0;
    cg.zoomval = 0;
    trap_SendConsoleCommand("-zoom\n");

    cg.vkrScopeBlocked = kfalse;
    cg.binocZoomTime = 0;
    cg.vkrAimRequested = cg.vkrAimActive = cg.vkrAimComplete = kfalse;
    cg.vkrAimWeaponLatch = 0;
    cg.vkrSoundSampleTime = 0;
    cg.vkrSoundEnvironment = 0;
    VectorClear(cg.vkrSoundLastOrigin);
    std::memset(cg.vkrRoomExtent, 0, sizeof(cg.vkrRoomExtent));
    cg.vkrRoomDistance = 0;
    std::memset(cg.vkrRoomWeights, 0, sizeof(cg.vkrRoomWeights));
    std::memset(cg.vkrSoundZoneSounds, 0, sizeof(cg.vkrSoundZoneSounds));
    std::memset(cg.vkrSoundZoneVolume, 0, sizeof(cg.vkrSoundZoneVolume));
    cg.vkrSoundZoneActive = 0;
    cg.vkrSoundZoneTransitionTime = 0;
    VKR_CG_ResetFlash();
    cg.vkrCoronaBlendAlpha = 0;
    cg.vkrEyeSmooth = 0;
    cg.vkrEyeLinear = 0;
    cg.vkrEyeSampleTime = 0;
    cg.vkrEyeFlareFrame = kfalse;
    cg.vkrEyeFlare = 0;
    cg.vkrTacticalScale = 0;
    cg.vkrScopeLightBoost = 1.0f;
    cg.vkrShotHoldUntil = cg.time;
    // the first three zone effect entries take the fourth's value
    cg.vkrSoundZoneEffects[0][0] = cg.vkrSoundZoneEffects[1][1];
    cg.vkrSoundZoneEffects[0][1] = cg.vkrSoundZoneEffects[1][1];
    cg.vkrSoundZoneEffects[1][0] = cg.vkrSoundZoneEffects[1][1];

    cg.vkrFiremodeTime = cg.time;
    cg.vkrFiremodeAnimationTime = -1000;

    std::memset(&cg.pmext, 0, sizeof(cg.pmext));
    cg.pmext.sprintTime = 20000;
    cg.pmext.bAutoReload = cg_autoReload.integer > 0 ? ktrue : kfalse;

    if (!revived)
        cgInput.limboLoadoutSelected = kfalse;

    cg.proneMovingTime = 0;
    cg.vkrActionTransitionTime = 0;
    cg.vkrStanceTime = 0;
    cg.vkrHeartbeatNext = 0;
    cg.vkrHeartbeatUntil = 0;
    cg.vkrAdsBreathTime = 0;

    trap_Cvar_Set("r_ambientscale", "1.3");
    trap_R_SetFog(10, 4, 20, 0, 0, 0, 0);
}
