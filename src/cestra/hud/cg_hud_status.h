// The player status HUD (weapon, ammunition, fire mode, carrier icons, body figure, stamina,
// stance, action progress), the upper-right block (round timer, frame rate, snapshot line)
// and the crosshair step with its weapon reticles.
#pragma once

#include "cg_hud.h"

extern vmCvar_t cg_drawRoundTimer, cg_drawFireteamOverlay, cg_drawFPS, cg_drawSnapshot,
    cg_crosshairSize, cg_crosshairHealth;

// drawing operations the body figure and the stamina bar are given
typedef void (*vkr_hudColorFn_t)(const float* rgba);
typedef void (*vkr_hudPicFn_t)(float x, float y, float w, float h, qhandle_t shader);
typedef void (*vkr_hudBarFn_t)(float x, float y, float w, float h, const float* startColor,
                               const float* endColor, const float* bgColor, float frac, int flags);

// ---- player status (cg_hud_status.cpp)
void CG_RegisterPlayerStatusGraphics(void);
void CG_DrawPlayerStatus(void);
void CG_DrawUpperRight(void);
// damage is head, body, legs; shaders are head, body, legs and the outline
void VKR_DrawPlayerHealthMan(const rectDef_t* r, const int damage[3], const qhandle_t shaders[4],
                             vkr_hudColorFn_t color, vkr_hudPicFn_t pic);
void VKR_DrawStaminaBar(const rectDef_t* r, int sprintTime, qhandle_t icon, qhandle_t frame,
                        vkr_hudColorFn_t color, vkr_hudPicFn_t pic, vkr_hudBarFn_t bar);
// ammunition the bottom-right corner shows; -1 for a value not shown
typedef struct
{
    int reserve;
    int clip;
    int second;
} vkr_hudAmmo_t;
// sideCount: what the game manager counts for the player's side (weapon 26)
void VKR_HudAmmoValues(const playerState_t* ps, int weapon, int sideCount, vkr_hudAmmo_t* out);

// the real time between the upper-right block's calls, over the last four calls
#define VKR_FPS_FRAMES 4
typedef struct
{
    int samples[VKR_FPS_FRAMES];
    int index;
    int count;
    int previous;
} vkr_frameRateRing_t;
// records one call at `now` (ms); the frame rate once four calls are in, else -1
int VKR_FrameRateSample(vkr_frameRateRing_t* ring, int now);

// the weapon bar of carried weapons (a weapon service)
void CG_DrawPlayerWeaponBar(rectDef_t* rect, kboolean drawHighlighted, int align,
                            const vec4_t refcolor);

// ---- crosshair and reticles (cg_crosshair.cpp)
void CG_RegisterCrosshairGraphics(void);
void CG_DrawCrosshair(void);
// the mortar's panel: yaw and pitch scales, traverse and elevation limits, the last shot and
// the side's artillery requests
void VKR_DrawMortarReticle(void);
