// Start-up, per-frame and map-restart steps of the HUD services, in the order the client
// core calls them.
#include "cg_hud.h"

// Hands HUD start-up, graphics loading, each frame and map restarts on to the separate services in
// a fixed order.
void CG_HudInit(void)
{
    CG_VKRWeaponStatsReset();
    CG_windowInit();
    CG_initStrings();
    CG_InitPM();
}

void CG_RegisterHudGraphics(void)
{
    // The index is the digit's value and 10 is the minus sign, so entry 7 loads
    // gfx/2d/numbers/seven_32b.
    static const char* const digits[11] = {"zero", "one",   "two",   "three", "four", "five",
                                           "six",  "seven", "eight", "nine",  "minus"};
    for (int i = 0; i < 11; i++)
        cgHudMedia.numberShaders[i] = trap_R_RegisterShader(va("gfx/2d/numbers/%s_32b", digits[i]));
    cgHudMedia.backTileShader = trap_R_RegisterShader("gfx/2d/backtile");
    cgHudMedia.hudAlliedHelmet = trap_R_RegisterShader("AlliedHelmet");
    cgHudMedia.hudAxisHelmet = trap_R_RegisterShader("AxisHelmet");
    cgHudMedia.teamStatusBar = trap_R_RegisterShader("gfx/2d/colorbar.tga");
    CG_InitPMGraphics();
}

void CG_HudFrame(void)
{
    CG_HudViewportUpdate();
    CG_UpdatePMLists();
}

// Windows and strings set up by CG_HudInit are left as they are; only these three services start
// afresh.
void CG_HudMapRestart(void)
{
    CG_ScoresMapRestart();
    CG_VKRWeaponStatsReset();
    CG_InitPM();
}
