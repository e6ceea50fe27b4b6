// The client's display context and the callbacks it hands the menu framework. Only plain types
// here: the context's own file sees the framework's records, the callbacks' files the client's.
#pragma once

#include "k_shared.h"

// ---- the context (cg_display.cpp)
void CG_InitDisplayContext(void);
// the framework's string pool and menus emptied for the level
void CG_MenuStringsInit(void);
void CG_DisplayContextSetCursor(int x, int y);
// the framework's clock, set back with the client's time after a video restart
void CG_DisplayContextSetRealTime(int time);
kboolean CG_DisplayContextReady(void);
void CG_DisplayContextUpdateScreen(void);

// text on the context's active font (one of its six font slots)
void CG_Text_SetActiveFont(int font);
int CG_Text_Width(const char* text, float scale, int limit);
int CG_Text_Height(const char* text, float scale, int limit);
void CG_Text_Paint(float x, float y, float scale, const float* color, const char* text,
                   float adjust, int limit, int style);
// paints the text and no cursor
void CG_Text_PaintWithCursor(float x, float y, float scale, const float* color, const char* text,
                             int cursorPos, char cursor, int limit, int style);
void CG_FitTextToWidth2(char* instr, float scale, float w, int size);

// ---- fixed answers, cinematics, score feeders and scene calls (cg_display_callbacks.cpp)
void CG_OwnerDraw(float x, float y, float w, float h, float text_x, float text_y, int ownerDraw,
                  int ownerDrawFlags, int align, float special, float scale, const float* color,
                  qhandle_t shader, int textStyle);
float CG_GetValue(int ownerDraw, int type);
kboolean CG_OwnerDrawVisible(int flags);
void CG_RunMenuScript(const char** args);
kboolean CG_OtherTeamHasFlag(void);
kboolean CG_YourTeamHasFlag(void);
kboolean CG_OwnerDrawHandleKey(int ownerDraw, int flags, float* special, int key);
int CG_OwnerDrawWidth(int ownerDraw, float scale);
qhandle_t CG_FeederItemImage(float feederID, int index);
// feeders 5 and 6 list the scores of side 1 and 2, 11 the whole board
int CG_FeederCount(float feederID);
const char* CG_FeederItemText(float feederID, int index, int column, qhandle_t* handle,
                              int* numhandles);
void CG_FeederSelection(float feederID, int index);
int CG_PlayCinematic(const char* name, float x, float y, float w, float h);
void CG_StopCinematic(int handle);
void CG_DrawCinematic(int handle, float x, float y, float w, float h);
void CG_RunCinematicFrame(int handle);
// null while no campaign is loaded
const char* CG_DescriptionForCampaign(void);
const char* CG_NameForCampaign(void);
// the host's scene and polygon calls behind the framework's opaque records
void CG_MenuAddRefEntityToScene(const void* refEntity);
void CG_MenuRenderScene(const void* refdef);
void CG_MenuAdd2dPolys(void* verts, int numverts, qhandle_t shader);

// whether a menu waits for a key to bind, and the menu framework's assets cached at start-up
int CG_WantsBindKeys(void);
void CG_AssetCache(void);
