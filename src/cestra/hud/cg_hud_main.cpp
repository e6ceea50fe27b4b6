// Start-up, per-frame and map-restart steps of the HUD services, in the order the client
// core calls them.
#include "cg_automap.h"
#include "cg_draw2d.h"
#include "cg_hud.h"
#include "cg_hud_status.h"
#include "cg_overlays.h"

// Sets up the HUD's modules, loads their shaders and sounds, and resets part of their state
// between maps. The init step takes no media handles itself; the shaders and sounds are registered
// in a separate pass that fills cgHudMedia and then calls the registration functions of the other
// HUD parts. The per-frame step only refreshes the viewport.
void CG_HudInit(void)
{
    CG_VKRWeaponStatsReset();
    CG_windowInit();
    CG_initStrings();
    CG_InitPM();
    CG_InitStatsDebug();
    CG_VKRHitDebugReset();
}

void CG_RegisterHudGraphics(void)
{
    // The order fixes the indices of numberShaders: 0 to 9 hold the matching digit and 10 holds
    // the minus sign.
    static const char* const digits[11] = {"zero", "one",   "two",   "three", "four", "five",
                                           "six",  "seven", "eight", "nine",  "minus"};
    for (int i = 0; i < 11; i++)
        cgHudMedia.numberShaders[i] = trap_R_RegisterShader(va("gfx/2d/numbers/%s_32b", digits[i]));
    cgHudMedia.backTileShader = trap_R_RegisterShader("gfx/2d/backtile");
    cgHudMedia.hudAlliedHelmet = trap_R_RegisterShader("AlliedHelmet");
    cgHudMedia.hudAxisHelmet = trap_R_RegisterShader("AxisHelmet");
    cgHudMedia.teamStatusBar = trap_R_RegisterShader("gfx/2d/colorbar.tga");
    CG_InitPMGraphics();
    cgHudMedia.cursorIcon = trap_R_RegisterShaderNoMip("ui/assets/3_cursor3");
    cgHudMedia.friendShader = trap_R_RegisterShaderNoMip("gfx/2d/friendlycross.tga");
    // Slots count from 0 but shader names from 1, so slot 0 loads viewFlashFire1 and slot 15 loads
    // viewFlashFire16.
    for (int i = 0; i < 16; i++)
        cgHudMedia.viewFlashFire[i] = trap_R_RegisterShader(va("viewFlashFire%i", i + 1));
    cgHudMedia.vkrHeartbeat = trap_S_RegisterSound("sound/misc/heartbeat.wav", kfalse);
    static const char* const breaths[4] = {"breathin1", "breathin2", "breathout1", "breathout2"};
    for (int i = 0; i < 4; i++)
        cgHudMedia.vkrBreath[i] = trap_S_RegisterSound(va("sound/misc/%s.wav", breaths[i]), kfalse);
    cgHudMedia.objectiveShader = trap_R_RegisterShader("sprites/objective");
    cgHudMedia.scoreEliminatedShader = trap_R_RegisterShader("sprites/skull");
    cgHudMedia.medicIcon = trap_R_RegisterShader("sprites/medic_revive");
    CG_RegisterAutomapGraphics();
    CG_RegisterCursorHintGraphics();
    CG_RegisterPlayerStatusGraphics();
    CG_RegisterCrosshairGraphics();
    CG_RegisterVKRNavigationMedia();
    CG_ChatPanel_Setup();
    cgHudMedia.lagometerShader = trap_R_RegisterShader("lagometer");
}

void CG_HudFrame(void)
{
    CG_HudViewportUpdate();
}

// Repeats only part of CG_HudInit: windows, strings and the stats debug keep their state across a
// restart.
void CG_HudMapRestart(void)
{
    CG_ScoresMapRestart();
    CG_VKRWeaponStatsReset();
    CG_InitPM();
    CG_VKRHitDebugReset();
}
