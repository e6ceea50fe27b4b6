// The client's cvar table: every cvar the module registers, with the mirror the host fills,
// and the few changes the module acts on (user-info flags, crosshair colours, the prediction
// error decay's range). The remote-console and referee log-in texts are registered but never
// sent on their own: a log-in goes out only when the user asks for it.
#include <cfloat>
#include <cstdlib>
#include <cstring>

#include "bg_pmove_calls.h"
#include "bg_shared_misc.h"
#include "cg_local.h"
#include "cg_overlays.h"

namespace
{
// One row ties a host cvar to the mirror the module reads. CG_RegisterCvars registers the rows,
// and CG_UpdateCvars walks the same rows to notice changes, so a cvar without a row gets neither a
// mirror refresh nor a reaction here.
struct cvarTable_t
{
    // May be null: such a row is registered under its name but has no mirror, so both loops must
    // test this pointer before they read a count through it.
    vmCvar_t* vmCvar;
    const char* cvarName;
    const char* defaultString;
    int cvarFlags;
    // The count last acted on, to be compared with the count in the mirror. The zeros written in
    // the table are placeholders that registration overwrites for rows with a mirror.
    int modificationCount;
};
} // namespace

// The mirrors have external linkage so that other units can read them directly; they hold what the
// last registration or update put there. A mirror's name need not match its cvar: cg_gun_x follows
// "cg_gunX", cg_blood follows "cg_showblood" and int_sensitivity follows "sensitivity". Look up
// the table row before setting a cvar by name.
vmCvar_t cg_ignore, cg_autoswitch, cg_drawGun, cg_gun_frame, cg_cursorHints, cg_zoomFov,
    cg_zoomDefaultBinoc, cg_zoomDefaultSniper, cg_zoomDefaultSnooper, cg_zoomDefaultFG,
    cg_zoomStepBinoc, cg_zoomStepSniper, cg_zoomStepSnooper, cg_zoomStepFG, cg_fov, cg_letterbox,
    cg_stereoSeparation, cg_shadows, cg_gibs, cg_draw2D, cg_drawSpreadScale, cg_drawStatus,
    cg_drawFPS, cg_drawSnapshot, cg_drawCrosshair, cg_drawCrosshairNames, cg_countryflags,
    cg_drawTeamNames, cg_drawCrosshairPickups, cg_useWeapsForZoom, cg_weaponCycleDelay,
    cg_cycleAllWeaps, cg_crosshairSize, cg_crosshairHealth, cg_crosshairX, cg_crosshairY,
    cg_brassTime, cg_markTime, cg_lagometer, cg_railTrailTime, cg_gun_x, cg_gun_y, cg_gun_z,
    cg_centertime, cg_runpitch, cg_runroll, cg_bobup, cg_bobpitch, cg_bobroll, cg_bobyaw,
    cg_autoactivate, cg_swingSpeed, cg_bloodTime, cg_skybox, cg_aspectMode, cg_message,
    cg_messageType, cg_messagePlayer, cg_messagePlayerName, cg_animSpeed, cg_debugAnim,
    cg_debugPosition, cg_debugEvents, cg_errorDecay, cg_nopredict, cg_noPlayerAnims, cg_showmiss,
    cg_footsteps, cg_tracerChance, cg_tracerWidth, cg_tracerSpeed, cg_tracerLength,
    cg_thirdPersonRange, cg_thirdPersonAngle, cg_thirdPerson, cg_teamChatTime, cg_teamChatHeight,
    cg_coronafardist, cg_coronas, cg_predictItems, cg_deferPlayers, cg_drawTeamOverlay, cg_stats,
    cg_blinktime, cg_enableBreath, cg_cameraOrbit, cg_cameraOrbitDelay, cg_timescaleFadeEnd,
    cg_timescaleFadeSpeed, cg_timescale, cg_cameraMode, pmove_fixed, pmove_msec, cg_noTaunt,
    cg_voiceSpriteTime, cg_smallFont, cg_bigFont, cg_teamChatsOnly, cg_noVoiceChats, cg_noVoiceText,
    cg_buildScript, cg_paused, cg_blood, cg_korvparticles, cg_gameType, cg_norender,
    cg_bluelimbotime, cg_redlimbotime, cg_movespeed, cg_animState, cg_drawCompass,
    cg_drawNotifyText, cg_quickMessageAlt, cg_popupLimboMenu, cg_descriptiveText, cg_antilag,
    developer, cf_wstats, cf_wtopshots, cg_autoAction, cg_autoReload, cg_bloodDamageBlend,
    cg_bloodFlash, cg_complaintPopUp, cg_crosshairAlpha, cg_crosshairAlphaAlt, cg_crosshairColor,
    cg_crosshairColorAlt, cg_crosshairPulse, cg_drawReinforcementTime, cg_drawWeaponIconFlash,
    cg_noAmmoAutoSwitch, cg_printObjectiveInfo, cg_specHelp, cg_uinfo, cg_useScreenshotJPEG,
    demo_avifpsF1, demo_avifpsF2, demo_avifpsF3, demo_avifpsF4, demo_avifpsF5, demo_drawTimeScale,
    demo_infoWindow, int_cl_maxpackets, int_cl_timenudge, int_m_pitch, int_sensitivity,
    int_ui_blackout, cg_atmosphericEffects, authLevel, cg_rconPassword, cg_refereePassword,
    cg_drawRoundTimer, cg_fastSolids, cg_instanttapout, cg_debugSkills, cg_drawFireteamOverlay,
    cg_drawSmallPopupIcons, cl_demorecording, cl_demofilename, cl_demooffset, cl_waverecording,
    cl_wavefilename, cl_waveoffset, cg_recording_statusline, cg_specSwing, cg_vip, cg_tacX, cg_tacY,
    cg_tacZ, cg_gunPitch, cg_gunYaw, cg_gunRoll, cg_gun_foreshorten, cg_predictBullets,
    cg_toggleCrouch, cg_drawFriend, cg_gunPosition, cg_portalScopes, cg_toggleAiming, cg_snd_reverb,
    cg_thirdPersonOffset, cg_hudAlpha, cg_r_fastsky, cg_dynamicEye, cg_aspectFovMode, cg_freeAim,
    cg_recording_showstatusline;

// The mirror's address is a row's identity: the change handling in CG_UpdateCvars compares
// pointers, not names, so rows can be reordered freely. A new cvar needs its mirror defined above
// and a row here; a reaction to its change also needs a branch in CG_UpdateCvars.
static cvarTable_t cvarTable[] = {
    {&cg_ignore, "cg_ignore", "0", 0, 0},
    {&cg_autoswitch, "cg_autoswitch", "2", 1, 0},
    {&cg_drawGun, "cg_drawGun", "1", 512, 0},
    {&cg_gun_frame, "cg_gun_frame", "0", 256, 0},
    {&cg_cursorHints, "cg_cursorHints", "1", 1, 0},
    {&cg_zoomFov, "cg_zoomfov", "22.5", 1, 0},
    {&cg_zoomDefaultBinoc, "cg_zoomDefaultBinoc", "22.5", 1, 0},
    {&cg_zoomDefaultSniper, "cg_zoomDefaultSniper", "20", 1, 0},
    {&cg_zoomDefaultSnooper, "cg_zoomDefaultSnooper", "40", 1, 0},
    {&cg_zoomDefaultFG, "cg_zoomDefaultFG", "55", 1, 0},
    {&cg_zoomStepBinoc, "cg_zoomStepBinoc", "3", 1, 0},
    {&cg_zoomStepSniper, "cg_zoomStepSniper", "2", 1, 0},
    {&cg_zoomStepSnooper, "cg_zoomStepSnooper", "5", 1, 0},
    {&cg_zoomStepFG, "cg_zoomStepFG", "10", 1, 0},
    {&cg_fov, "cg_fov", "90", 512, 0},
    {&cg_letterbox, "cg_letterbox", "0", 256, 0},
    {&cg_stereoSeparation, "cg_stereoSeparation", "0.4", 1, 0},
    {&cg_shadows, "cg_shadows", "1", 512, 0},
    {&cg_gibs, "cg_gibs", "1", 1, 0},
    {&cg_draw2D, "cg_draw2D", "1", 512, 0},
    {&cg_drawSpreadScale, "cg_drawSpreadScale", "1", 1, 0},
    {&cg_drawStatus, "cg_drawStatus", "1", 1, 0},
    {&cg_drawFPS, "cg_drawFPS", "0", 1, 0},
    {&cg_drawSnapshot, "cg_drawSnapshot", "0", 1, 0},
    {&cg_drawCrosshair, "cg_drawCrosshair", "0", 512, 0},
    {&cg_drawCrosshairNames, "cg_drawCrosshairNames", "0", 1, 0},
    {&cg_countryflags, "cg_countryflags", "1", 1, 0},
    {&cg_drawTeamNames, "cg_drawTeamNames", "1", 1, 0},
    {&cg_drawCrosshairPickups, "cg_drawCrosshairPickups", "1", 1, 0},
    {&cg_useWeapsForZoom, "cg_useWeapsForZoom", "1", 1, 0},
    {&cg_weaponCycleDelay, "cg_weaponCycleDelay", "150", 1, 0},
    {&cg_cycleAllWeaps, "cg_cycleAllWeaps", "1", 1, 0},
    {&cg_crosshairSize, "cg_crosshairSize", "48", 1, 0},
    {&cg_crosshairHealth, "cg_crosshairHealth", "0", 1, 0},
    {&cg_crosshairX, "cg_crosshairX", "0", 1, 0},
    {&cg_crosshairY, "cg_crosshairY", "0", 1, 0},
    {&cg_brassTime, "cg_brassTime", "2500", 1, 0},
    {&cg_markTime, "cg_marktime", "20000", 1, 0},
    {&cg_lagometer, "cg_lagometer", "0", 1, 0},
    {&cg_railTrailTime, "cg_railTrailTime", "400", 1, 0},
    {&cg_gun_x, "cg_gunX", "0", 512, 0},
    {&cg_gun_y, "cg_gunY", "0", 512, 0},
    {&cg_gun_z, "cg_gunZ", "0", 512, 0},
    {&cg_centertime, "cg_centertime", "5", 512, 0},
    {&cg_runpitch, "cg_runpitch", "0.002", 1, 0},
    {&cg_runroll, "cg_runroll", "0.005", 1, 0},
    {&cg_bobup, "cg_bobup", "0.005", 1, 0},
    {&cg_bobpitch, "cg_bobpitch", "0.002", 1, 0},
    {&cg_bobroll, "cg_bobroll", "0.002", 1, 0},
    {&cg_bobyaw, "cg_bobyaw", "0.002", 1, 0},
    {&cg_autoactivate, "cg_autoactivate", "1", 1, 0},
    {&cg_swingSpeed, "cg_swingSpeed", "0.1", 512, 0},
    {&cg_bloodTime, "cg_bloodTime", "120", 1, 0},
    {&cg_skybox, "cg_skybox", "1", 512, 0},
    {&cg_aspectMode, "cg_aspectMode", "0", 1, 0},
    {&cg_message, "cg_message", "1", 256, 0},
    {&cg_messageType, "cg_messageType", "1", 256, 0},
    {&cg_messagePlayer, "cg_messagePlayer", "", 256, 0},
    {&cg_messagePlayerName, "cg_messagePlayerName", "", 256, 0},
    {&cg_animSpeed, "cg_animspeed", "1", 512, 0},
    {&cg_debugAnim, "cg_debuganim", "0", 512, 0},
    {&cg_debugPosition, "cg_debugposition", "0", 512, 0},
    {&cg_debugEvents, "cg_debugevents", "0", 512, 0},
    {&cg_errorDecay, "cg_errordecay", "100", 0, 0},
    {&cg_nopredict, "cg_nopredict", "0", 512, 0},
    {&cg_noPlayerAnims, "cg_noplayeranims", "0", 512, 0},
    {&cg_showmiss, "cg_showmiss", "0", 0, 0},
    {&cg_footsteps, "cg_footsteps", "1", 512, 0},
    {&cg_tracerChance, "cg_tracerchance", "0.4", 512, 0},
    {&cg_tracerWidth, "cg_tracerwidth", "0.8", 512, 0},
    {&cg_tracerSpeed, "cg_tracerSpeed", "4500", 512, 0},
    {&cg_tracerLength, "cg_tracerlength", "160", 512, 0},
    {&cg_thirdPersonRange, "cg_thirdPersonRange", "80", 512, 0},
    {&cg_thirdPersonAngle, "cg_thirdPersonAngle", "0", 512, 0},
    {&cg_thirdPerson, "cg_thirdPerson", "0", 512, 0},
    {&cg_teamChatTime, "cg_teamChatTime", "8000", 1, 0},
    {&cg_teamChatHeight, "cg_teamChatHeight", "8", 1, 0},
    {&cg_coronafardist, "cg_coronafardist", "1536", 1, 0},
    {&cg_coronas, "cg_coronas", "1", 1, 0},
    {&cg_predictItems, "cg_predictItems", "1", 1, 0},
    {&cg_deferPlayers, "cg_deferPlayers", "1", 1, 0},
    {&cg_drawTeamOverlay, "cg_drawTeamOverlay", "2", 1, 0},
    {&cg_stats, "cg_stats", "0", 0, 0},
    {&cg_blinktime, "cg_blinktime", "100", 1, 0},
    {&cg_enableBreath, "cg_enableBreath", "1", 4, 0},
    {&cg_cameraOrbit, "cg_cameraOrbit", "0", 512, 0},
    {&cg_cameraOrbitDelay, "cg_cameraOrbitDelay", "50", 1, 0},
    {&cg_timescaleFadeEnd, "cg_timescaleFadeEnd", "1", 0, 0},
    {&cg_timescaleFadeSpeed, "cg_timescaleFadeSpeed", "0", 0, 0},
    {&cg_timescale, "timescale", "1", 0, 0},
    {&cg_cameraMode, "com_cameraMode", "0", 512, 0},
    {&pmove_fixed, "pmove_fixed", "0", 0, 0},
    {&pmove_msec, "pmove_msec", "8", 0, 0},
    {&cg_noTaunt, "cg_noTaunt", "0", 1, 0},
    {&cg_voiceSpriteTime, "cg_voiceSpriteTime", "6000", 1, 0},
    {&cg_smallFont, "ui_smallFont", "0.25", 1, 0},
    {&cg_bigFont, "ui_bigFont", "0.4", 1, 0},
    {&cg_teamChatsOnly, "cg_teamChatsOnly", "0", 1, 0},
    {&cg_noVoiceChats, "cg_noVoiceChats", "0", 1, 0},
    {&cg_noVoiceText, "cg_noVoiceText", "0", 1, 0},
    {&cg_buildScript, "com_buildScript", "0", 0, 0},
    {&cg_paused, "cl_paused", "0", 64, 0},
    {&cg_blood, "cg_showblood", "1", 1, 0},
    {&cg_korvparticles, "cg_korvparticles", "1", 1, 0},
    {&cg_gameType, "g_gametype", "0", 0, 0},
    {&cg_norender, "cg_norender", "0", 0, 0},
    {&cg_bluelimbotime, "", "30000", 0, 0},
    {&cg_redlimbotime, "", "30000", 0, 0},
    {&cg_movespeed, "g_movespeed", "76", 0, 0},
    {&cg_animState, "cg_animState", "0", 512, 0},
    {&cg_drawCompass, "cg_drawCompass", "1", 1, 0},
    {&cg_drawNotifyText, "cg_drawNotifyText", "1", 1, 0},
    {&cg_quickMessageAlt, "cg_quickMessageAlt", "0", 1, 0},
    {&cg_popupLimboMenu, "cg_popupLimboMenu", "1", 1, 0},
    {&cg_descriptiveText, "cg_descriptiveText", "1", 1, 0},
    {&cg_antilag, "g_antilag", "1", 0, 0},
    {&developer, "developer", "0", 512, 0},
    {&cf_wstats, "cf_wstats", "1.2", 1, 0},
    {&cf_wtopshots, "cf_wtopshots", "1.0", 1, 0},
    {&cg_autoAction, "cg_autoAction", "0", 1, 0},
    {&cg_autoReload, "cg_autoReload", "1", 1, 0},
    {&cg_bloodDamageBlend, "cg_bloodDamageBlend", "1.0", 1, 0},
    {&cg_bloodFlash, "cg_bloodFlash", "1.0", 1, 0},
    {&cg_complaintPopUp, "cg_complaintPopUp", "1", 1, 0},
    {&cg_crosshairAlpha, "cg_crosshairAlpha", "1.0", 1, 0},
    {&cg_crosshairAlphaAlt, "cg_crosshairAlphaAlt", "1.0", 1, 0},
    {&cg_crosshairColor, "cg_crosshairColor", "White", 1, 0},
    {&cg_crosshairColorAlt, "cg_crosshairColorAlt", "White", 1, 0},
    {&cg_crosshairPulse, "cg_crosshairPulse", "1", 1, 0},
    {&cg_drawReinforcementTime, "cg_drawReinforcementTime", "1", 1, 0},
    {&cg_drawWeaponIconFlash, "cg_drawWeaponIconFlash", "0", 1, 0},
    {&cg_noAmmoAutoSwitch, "cg_noAmmoAutoSwitch", "1", 1, 0},
    {&cg_printObjectiveInfo, "cg_printObjectiveInfo", "1", 1, 0},
    {&cg_specHelp, "cg_specHelp", "1", 1, 0},
    {&cg_uinfo, "cg_uinfo", "0", 66, 0},
    {&cg_useScreenshotJPEG, "cg_useScreenshotJPEG", "1", 1, 0},
    {&demo_avifpsF1, "demo_avifpsF1", "0", 1, 0},
    {&demo_avifpsF2, "demo_avifpsF2", "10", 1, 0},
    {&demo_avifpsF3, "demo_avifpsF3", "15", 1, 0},
    {&demo_avifpsF4, "demo_avifpsF4", "20", 1, 0},
    {&demo_avifpsF5, "demo_avifpsF5", "24", 1, 0},
    {&demo_drawTimeScale, "demo_drawTimeScale", "1", 1, 0},
    {&demo_infoWindow, "demo_infoWindow", "1", 1, 0},
    {&int_cl_maxpackets, "cl_maxpackets", "30", 1, 0},
    {&int_cl_timenudge, "cl_timenudge", "0", 1, 0},
    {&int_m_pitch, "m_pitch", "0.022", 1, 0},
    {&int_sensitivity, "sensitivity", "5", 1, 0},
    {&int_ui_blackout, "ui_blackout", "0", 64, 0},
    {&cg_atmosphericEffects, "cg_atmosphericEffects", "1", 1, 0},
    {&authLevel, "authLevel", "0", 320, 0},
    {&cg_rconPassword, "auth_rconPassword", "", 256, 0},
    {&cg_refereePassword, "auth_refereePassword", "", 256, 0},
    {&cg_drawRoundTimer, "cg_drawRoundTimer", "1", 1, 0},
    {&cg_fastSolids, "cg_fastSolids", "1", 1, 0},
    {&cg_instanttapout, "cg_instanttapout", "0", 1, 0},
    {&cg_debugSkills, "cg_debugSkills", "0", 0, 0},
    {nullptr, "cg_ndVersion", "", 66, 0},
    {&cg_drawFireteamOverlay, "cg_drawFireteamOverlay", "1", 1, 0},
    {&cg_drawSmallPopupIcons, "cg_drawSmallPopupIcons", "0", 1, 0},
    {&cl_demorecording, "cl_demorecording", "0", 64, 0},
    {&cl_demofilename, "cl_demofilename", "", 64, 0},
    {&cl_demooffset, "cl_demooffset", "0", 64, 0},
    {&cl_waverecording, "cl_waverecording", "0", 64, 0},
    {&cl_wavefilename, "cl_wavefilename", "", 64, 0},
    {&cl_waveoffset, "cl_waveoffset", "0", 64, 0},
    {&cg_recording_statusline, "cg_recording_statusline", "9", 1, 0},
    {&cg_specSwing, "cg_specSwing", "1", 1, 0},
    {&cg_vip, "cg_vip", "0", 1, 0},
    {&cg_tacX, "cg_tacX", "0", 512, 0},
    {&cg_tacY, "cg_tacY", "0", 512, 0},
    {&cg_tacZ, "cg_tacZ", "0", 512, 0},
    {&cg_gunPitch, "cg_gunPitch", "0", 512, 0},
    {&cg_gunYaw, "cg_gunYaw", "0", 512, 0},
    {&cg_gunRoll, "cg_gunRoll", "0", 512, 0},
    {&cg_gun_foreshorten, "cg_gun_foreshorten", "0", 512, 0},
    {&cg_predictBullets, "cg_predictBullets", "1", 1, 0},
    {&cg_toggleCrouch, "cg_toggleCrouch", "1", 3, 0},
    {&cg_drawFriend, "cg_drawFriend", "2", 1, 0},
    {&cg_gunPosition, "cg_gunPosition", "1", 1, 0},
    {&cg_portalScopes, "cg_portalScopes", "1", 1, 0},
    {&cg_toggleAiming, "cg_toggleAiming", "1", 3, 0},
    {&cg_snd_reverb, "cg_snd_reverb", "255", 512, 0},
    {&cg_thirdPersonOffset, "cg_thirdPersonOffset", "0", 512, 0},
    {&cg_hudAlpha, "cg_hudAlpha", "0.25", 1, 0},
    {&cg_r_fastsky, "r_fastsky", "0", 512, 0},
    {&cg_dynamicEye, "cg_dynamicEye", "0.0", 1, 0},
    {&cg_aspectFovMode, "cg_aspectFovMode", "1", 1, 0},
    {&cg_freeAim, "cg_freeAim", "0", 3, 0},
    {&cg_recording_showstatusline, "cg_recording_showstatusline", "0", 0, 0},
};

// Derived from the array, so an added row reaches both loops without another edit; the cast
// matches their signed index.
static const int cvarTableSize = (int)(sizeof(cvarTable) / sizeof(cvarTable[0]));
// Set at the end of CG_RegisterCvars. Until then CG_UpdateCvars returns at once, because the
// mirrors and the counts in the rows are not yet in step.
static kboolean cvarsLoaded;

// the movement reads the server's game type and speed as the client knows them
int PM_ModuleMoveSpeed(void)
{
    // Served from the mirror, so a server change shows up here after the next CG_UpdateCvars, not
    // at once. The row's default makes this 76 when nothing else has set the cvar.
    return cg_movespeed.integer;
}

int PM_ModuleGametype(void)
{
    // Also the mirror's integer, as fresh as the last cvar update; text that is no number reads as
    // the host's integer conversion left it.
    return cg_gameType.integer;
}

// Packs four switches into one number and publishes it with two network settings as a single text.
// With the table's defaults the switches give 1 + 4 + 8 = 13, the time nudge is 0 and the packet
// rate 30, so the text is "13 0 30". It reads mirrors, so they must be refreshed before the call.
void CG_setClientFlags(void)
{
    // During playback neither the prediction's reload switch nor the published text is touched.
    if (cg.demoPlayback)
        return;
    // The movement prediction keeps its own copy of the reload switch. It is set from the same
    // test as bit 1 below, so the local prediction and the published flags agree.
    cg.pmext.bAutoReload = cg_autoReload.integer > 0 ? ktrue : kfalse;
    // Three of the switches count as on when positive, but cg_autoAction is itself a set of bits
    // and just its bit 4 matters here: 4 or 5 sets flag 2, while 3 leaves it clear because 3 & 4
    // is 0. The order of the bits is a contract with whoever reads the text.
    int flags = (cg_autoReload.integer > 0 ? 1 : 0) | ((cg_autoAction.integer & 4) ? 2 : 0) |
                (cg_autoactivate.integer > 0 ? 4 : 0) | (cg_predictItems.integer > 0 ? 8 : 0);
    // This writes a cvar that has its own row in the table. The next update sees its count move,
    // but no branch reacts to cg_uinfo, so publishing cannot trigger itself again.
    trap_Cvar_Set("cg_uinfo",
                  va("%d %d %d", flags, int_cl_timenudge.integer, int_cl_maxpackets.integer));
}

// Rebuilds one crosshair colour from its pair of cvars, colour text and alpha. Both are passed
// together, so a change of either one has to come through here. The cvar's name goes along with
// the text, and alt selects the second pair and its own target in cg.
static void setCrosshairColors(kboolean alt)
{
    if (alt)
        BG_setCrosshair(cg_crosshairColorAlt.string, cg.xhairColorAlt, "cg_crosshairColorAlt",
                        cg_crosshairAlphaAlt.value);
    else
        BG_setCrosshair(cg_crosshairColor.string, cg.xhairColor, "cg_crosshairColor",
                        cg_crosshairAlpha.value);
}

void CG_RegisterCvars(void)
{
    // These values are forced on each registration, whatever was set before. They are written
    // ahead of the loop so that the mirrors of the three that have rows (cg_letterbox, cg_shadows
    // and r_fastsky) are registered with the forced value already in place.
    trap_Cvar_Set("cg_letterbox", "0");
    trap_Cvar_Set("r_mapoverbrightbits", "0");
    trap_Cvar_Set("s_kHz", "44");
    trap_Cvar_Set("cg_shadows", "1");
    trap_Cvar_Set("r_fastsky", "0");

    // Copying the mirror's count into the row marks the starting value as already seen, which is
    // why a stored log-in text is not sent by the first update. The one exception negates the
    // count: the result is 0 or 1 and can never equal the original, since 0 becomes 1 and anything
    // else becomes 0.
    for (int i = 0; i < cvarTableSize; i++)
    {
        cvarTable_t* cv = &cvarTable[i];
        trap_Cvar_Register(cv->vmCvar, cv->cvarName, cv->defaultString, cv->cvarFlags);
        // A row without a mirror has no count to copy; going on would read through a null pointer.
        if (!cv->vmCvar)
            continue;
        // the decay's row starts out of step so that the first update checks its range
        if (cv->vmCvar == &cg_errorDecay)
            cv->modificationCount = !cv->vmCvar->modificationCount;
        else
            cv->modificationCount = cv->vmCvar->modificationCount;
    }

    char running[1024];
    // sv_running has no row, so it is read by name, once, during registration. Text with no
    // leading number gives 0, which counts as no local server.
    trap_Cvar_VariableStringBuffer("sv_running", running, sizeof(running));
    cgs.localServer = std::atoi(running);

    // Must follow the loop, because the flags are built from mirrors that the loop fills.
    if (!cg.demoPlayback)
        CG_setClientFlags();
    // The loop has just marked the starting colours as seen, so the first update will not report
    // them as changed. Without these two calls the colours in cg would stay unset until the user
    // altered a crosshair cvar.
    setCrosshairColors(kfalse);
    setCrosshairColors(ktrue);
    // Raised last, once mirrors, counts, flags and colours are ready for CG_UpdateCvars.
    cvarsLoaded = ktrue;
}

namespace
{
// A log-in text goes straight to the server as one quoted argument: never through the console
// buffer, where it would be echoed and split at ';', and never printed.
void sendLogin(const char* command, const char* cvarName, const char* password)
{
    // Clearing the cvar also counts as a change and arrives here; an empty text sends nothing.
    if (!password[0])
        return;
    // The whole text is checked before anything is sent, so a refused text is dropped entirely and
    // never sent in part.
    for (const char* c = password; *c; c++)
    {
        // The cast matters where char is signed: a byte such as 0xE9 would be negative, compare
        // below 0x20 and be refused as a control character. A space (0x20) passes, because the
        // argument is quoted; a quote is refused, because it would end the argument early.
        if ((unsigned char)*c < 0x20 || *c == 0x7f || *c == '"')
        {
            // Names the cvar so that the user knows which one to correct, and leaves its text out
            // of the console.
            CG_Printf("^1%s holds a character a log-in cannot carry; nothing sent\n", cvarName);
            return;
        }
    }
    // The quotes keep a text with spaces as one argument: the text "a b" under the command ref
    // goes out as ref "a b".
    trap_SendClientCommand(va("%s \"%s\"", command, password));
}
} // namespace

// Runs at the start of a frame. It refreshes the mirrors row by row and acts on those whose count
// has moved since the last pass. Reactions run in the middle of the loop, so they may rely on
// their own mirror but not on rows further down; work that needs several mirrors waits until the
// loop is over.
void CG_UpdateCvars(void)
{
    if (!cvarsLoaded)
        return;
    // Collects the changes that affect the published flags, so that several in one frame lead to a
    // single rewrite of the text.
    kboolean fSetFlags = kfalse;
    for (int i = 0; i < cvarTableSize; i++)
    {
        cvarTable_t* cv = &cvarTable[i];
        if (!cv->vmCvar)
            continue;
        // The mirror changes here and nowhere else in this loop: a trap_Cvar_Set made by a
        // reaction below reaches it at the next update.
        trap_Cvar_Update(cv->vmCvar);
        // Tested for difference, not for a larger value, so the deliberately mismatched count of
        // the cg_errorDecay row works whichever way it is off.
        if (cv->modificationCount == cv->vmCvar->modificationCount)
            continue;
        // Stored before the reaction runs. If the reaction sets the same cvar, the count moves
        // again and the next pass looks at the corrected value once more, finds it in range and
        // stops there.
        cv->modificationCount = cv->vmCvar->modificationCount;

        vmCvar_t* v = cv->vmCvar;
        // These six are exactly the mirrors CG_setClientFlags reads. If that function starts to
        // use another cvar, it must be added here, or its changes will not be published until one
        // of these moves too.
        if (v == &cg_predictItems || v == &cg_autoactivate || v == &int_cl_maxpackets ||
            v == &int_cl_timenudge || v == &cg_autoAction || v == &cg_autoReload)
            fSetFlags = ktrue;
        else if (v == &cg_crosshairColor || v == &cg_crosshairAlpha)
            setCrosshairColors(kfalse);
        else if (v == &cg_crosshairColorAlt || v == &cg_crosshairAlphaAlt)
            setCrosshairColors(ktrue);
        else if (v == &cg_errorDecay)
        {
            // Holds the decay to 0 through 500: -5 becomes 0 and 750 becomes 500. The correction
            // goes to the host's cvar, so the mirror keeps the out-of-range value for the rest of
            // this frame.
            if (cg_errorDecay.value < 0)
                trap_Cvar_Set("cg_errorDecay", "0");
            else if (cg_errorDecay.value > 500)
                trap_Cvar_Set("cg_errorDecay", "500");
        }
        else if (v == &demo_infoWindow)
        {
            // the demo help follows its switch
            if (demo_infoWindow.integer >= 1 && cgInput.demohelpWindow != 2)
                CG_ShowHelp_On(&cgInput.demohelpWindow);
            else if (demo_infoWindow.integer == 0 && cgInput.demohelpWindow == 2)
                CG_ShowHelp_Off(&cgInput.demohelpWindow);
        }
        else if (v == &cg_rconPassword)
            sendLogin("rconAuth", "auth_rconPassword", cg_rconPassword.string);
        else if (v == &cg_refereePassword)
            sendLogin("ref", "auth_refereePassword", cg_refereePassword.string);
    }
    // Done after the loop so that the six mirrors are all current. Inside it, a change of
    // cg_predictItems would publish an old cl_maxpackets, whose row comes later.
    if (fSetFlags && !cg.demoPlayback)
        CG_setClientFlags();
}

// Asks the host by name instead of reading a mirror, so it also serves cvars that have no row,
// such as the multiview's sensitivity in the frame driver. It costs a text copy and a parse per
// call, and the result does not depend on when CG_UpdateCvars last ran.
float CG_Cvar_Get(const char* name)
{
    // Bounds the text that is parsed: the size goes to the host with the buffer, and 127
    // characters plus the terminator are ample for a decimal number.
    char buff[128];
    // Cleared first so that the parser meets an empty, terminated text if the host writes nothing.
    std::memset(buff, 0, sizeof(buff));
    trap_Cvar_VariableStringBuffer(name, buff, sizeof(buff));
    // decimal only: no hexadecimal, "inf" or "nan"; held to the float range
    double value = K_DecimalNumber(buff);
    // Converting a double beyond the float range is undefined in C++, so the limits are applied
    // while the value is still a double: 1e300 comes back as FLT_MAX and -1e300 as -FLT_MAX.
    return value > FLT_MAX ? FLT_MAX : value < -FLT_MAX ? -FLT_MAX : (float)value;
}
