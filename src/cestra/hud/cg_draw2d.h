// The 2D overlay frame and the HUD blocks it draws: screen blends and body sounds, name tags,
// crosshair names and cursor hints, and the blocks of other services it calls in order.
#pragma once

#include "cg_fxlib.h"
#include "cg_automap.h"
#include "cg_hud.h"
#include "cg_scoreboard.h"

// the menu framework compiled into the module: its menus and modern cursor
void Menu_PaintAll(void);
void Menus_CloseByName(const char* p);
kboolean VKR_ModernUIEnabled(void);
void VKR_ModernCursor(float x, float y, qhandle_t picture, kboolean centred);

extern vmCvar_t cg_draw2D, cg_drawStatus, cg_drawCompass, cg_drawTeamNames, cg_drawCrosshairNames,
    cg_drawCrosshair, cg_crosshairX, cg_crosshairY, cg_bloodFlash, int_ui_blackout, cg_countryflags,
    cg_cursorHints, cg_drawSpreadScale;

// the whole overlay, once per rendered frame between the caller's HUD Begin and End
void CG_Draw2D(void);

// ---- screen blends and body sounds (cg_blends.cpp)
void CG_DrawUnderHudBlends(void);
void CG_DrawFireAndDamageBlends(void);
void CG_DrawAspectMatte(void);
void CG_UpdateBodySounds(void);

// ---- name tags, crosshair names, no-shoot icon and the client's own hints (cg_nametags.cpp)

#define VKR_NAMETAG_HIDDEN  0
#define VKR_NAMETAG_SHOWN   1
#define VKR_NAMETAG_FADING  2
#define VKR_NAMETAG_FADE_MS 500

// where a tag stands on the wide canvas and how it is drawn
typedef struct
{
    float x; // centre of the text
    float y;
    float scale;
    float alpha; // factor on the tag's colour alpha
} vkr_nameTagPlacement_t;

// One frame of a tag: `sighted` says whether the head was seen at `point`; `inView` whether
// that point is on screen. Updates the tag and says whether to draw it, at `drawAt` with
// the alpha factor `fade`.
kboolean VKR_NameTagStep(centity_t* cent, kboolean sighted, kboolean inView, const vec3_t point,
                         int time, vec3_t drawAt, float* fade);
// Projects a world point onto the wide canvas; false when it is out of view or too far.
kboolean VKR_NameTagPlace(const vec3_t vieworg, const vec3_t axis[3], float tanHalfFov,
                          const vec3_t point, vkr_nameTagPlacement_t* out);
// The name as a tag shows it: at most 35 characters, no colour codes, no caret.
void VKR_NameTagText(const char* name, char* out, int outSize);

void CG_DrawTeamNameTags(void);
void CG_ScanForCrosshairEntity(void);
void CG_DrawCrosshairNames(void);
void CG_DrawNoShootIcon(void);
void CG_CheckForCursorHints(void);

// ---- cursor hint icon and weapon gauges (cg_cursorhints.cpp)
void CG_RegisterCursorHintGraphics(void);
qhandle_t CG_CursorHintShader(int hint);
void CG_DrawCursorhint(rectDef_t* rect);
void CG_DrawPlayerWeaponIcon(rectDef_t* rect, kboolean drawHighlighted, int align,
                             const vec4_t refcolor);
void CG_DrawWeapStability(rectDef_t* rect);
void CG_DrawWeapHeat(rectDef_t* rect, int align);

// ---- blocks of services not built yet (cg_stub_services.cpp)
void CG_DrawIntermission(void);
void CG_Debriefing_Shutdown(void);
void CG_SpeakerEditorDraw(void);
void CG_DrawCrosshair(void);
void CG_DrawVote(void);
void CG_DrawLagometer(void);
void CG_DrawDisconnect(void);
void CG_DrawPlayerStatus(void);
void CG_DrawStatsDebug(void);
void CG_DrawUpperRight(void);
void CG_DrawWarmup(void);
void CG_DrawRadar(void);
void CG_DrawOverlays(void);
void CG_DrawDemoRecording(void);
void CG_DrawLevelShotFade(void);
