// The client's display context: the menu framework's panel buttons, modern layer and any menu
// code draw, measure, play sounds and read the cursor through it. Every slot but the ten a
// module without menu files has no use for is filled. This file sees the framework's records,
// not the client's, so it reads only the client's headers that need nothing but the host's
// records, and stays out of the unity batches.
#include <cstring>

#include "bg_characters.h"
#include "cg_core_calls.h"
#include "cg_display.h"
#include "cg_drawtools.h"
#include "ui_shared.h"
#include "ui_syscalls.h"
#include "ui_traps.h"

namespace
{
// Builds the table of functions through which the menu framework draws, measures text and reaches
// the host, and keeps the active font used by the plain text calls. CG_InitDisplayContext clears
// the table, fills it and hands its address to the framework, which from then on finds it through
// DC. The small dc functions adapt parameter types where a client function does not fit its slot.
// The setters for clock and cursor build the context themselves if it does not exist yet. Fonts
// and pictures live inside the same record, so they must be registered after it is built.
displayContextDef_t cgDC;
// An index into cgDC.Assets.fonts, shared by the framework and the client's own text calls. Only
// the init and the range-checked CG_Text_SetActiveFont write it, so activeFontInfo can index
// without a test.
int activeFont;

void dcSetColor(const vec4_t color)
{
    trap_R_SetColor(color);
}

// The slot takes a writable colour array and CG_Text_Paint a const pointer. Function pointers of
// different types do not convert, so the call goes through this adapter.
void dcDrawText(float x, float y, float scale, vec4_t color, const char* text, float adjust,
                int limit, int style)
{
    CG_Text_Paint(x, y, scale, color, text, adjust, limit, style);
}

void dcDrawTextExt(float x, float y, float scalex, float scaley, vec4_t color, const char* text,
                   float adjust, int limit, int style, fontInfo_t* font)
{
    CG_Text_Paint_Ext(x, y, scalex, scaley, color, text, adjust, limit, style, font);
}

int dcTextWidthExt(const char* text, float scale, int limit, fontInfo_t* font)
{
    return CG_Text_Width_Ext(text, scale, limit, font);
}

int dcTextHeightExt(const char* text, float scale, int limit, fontInfo_t* font)
{
    return CG_Text_Height_Ext(text, scale, limit, font);
}

void dcFillRect(float x, float y, float w, float h, const vec4_t color)
{
    CG_FillRect(x, y, w, h, color);
}

void dcDrawRect(float x, float y, float w, float h, float size, const vec4_t color)
{
    CG_DrawRect(x, y, w, h, size, color);
}

// Adapts the colour parameter in the same way. CG_OwnerDraw has an empty body, so an owner-drawn
// item paints nothing.
void dcOwnerDraw(float x, float y, float w, float h, float text_x, float text_y, int ownerDraw,
                 int ownerDrawFlags, int align, float special, float scale, vec4_t color,
                 qhandle_t shader, int textStyle)
{
    CG_OwnerDraw(x, y, w, h, text_x, text_y, ownerDraw, ownerDrawFlags, align, special, scale,
                 color, shader, textStyle);
}

void dcGetTeamColor(vec4_t* color)
{
    // The framework passes a pointer to the whole array. Dereferencing it gives the float pointer
    // the client function takes, which writes the colour into the caller's array.
    CG_GetTeamColor(*color);
}

// The cursor position and character are passed on to fit the signature, but
// CG_Text_PaintWithCursor leaves them unused.
void dcDrawTextWithCursor(float x, float y, float scale, vec4_t color, const char* text,
                          int cursorPos, char cursor, int limit, int style)
{
    CG_Text_PaintWithCursor(x, y, scale, color, text, cursorPos, cursor, limit, style);
}

void dcAddRefEntity(const struct refEntity_s* re)
{
    // The record crosses to the client's side as a plain const void pointer, because this file
    // knows only the framework's type for it. The same holds for the scene and polygon calls
    // below.
    CG_MenuAddRefEntityToScene(re);
}

void dcRenderScene(const struct refdef_s* fd)
{
    CG_MenuRenderScene(fd);
}

void dcAdd2dPolys(struct polyVert_s* verts, int numverts, qhandle_t shader)
{
    CG_MenuAdd2dPolys(verts, numverts, shader);
}

fontInfo_t* activeFontInfo(void)
{
    // The address points into cgDC, so it stays the same for the module's life while its content
    // changes when fonts are registered or the context is cleared.
    return &cgDC.Assets.fonts[activeFont];
}
} // namespace

void CG_InitDisplayContext(void)
{
    // Clears the whole record, including the fonts, cached pictures, clock and cursor in it. After
    // another init these have to be set again, and a slot not assigned below stays null.
    std::memset(&cgDC, 0, sizeof(cgDC));
    activeFont = 0;
    cgDC.registerShaderNoMip = trap_R_RegisterShaderNoMip;
    cgDC.setColor = dcSetColor;
    // CG_DrawPic takes virtual 640 by 480 coordinates and scales them itself, unlike the raw host
    // call in the next slot.
    cgDC.drawHandlePic = CG_DrawPic;
    // the framework maps to the screen itself before it draws a stretched picture
    cgDC.drawStretchPic = trap_R_DrawStretchPic;
    cgDC.drawText = dcDrawText;
    cgDC.drawTextExt = dcDrawTextExt;
    cgDC.textWidth = CG_Text_Width;
    cgDC.textWidthExt = dcTextWidthExt;
    cgDC.textHeight = CG_Text_Height;
    cgDC.textHeightExt = dcTextHeightExt;
    // A font chosen by the framework also applies to client code that calls CG_Text_Paint or
    // CG_Text_Width afterwards, as both use the one index.
    cgDC.textFont = CG_Text_SetActiveFont;
    cgDC.registerModel = trap_R_RegisterModel;
    cgDC.modelBounds = trap_R_ModelBounds;
    cgDC.fillRect = dcFillRect;
    cgDC.drawRect = dcDrawRect;
    cgDC.drawSides = CG_DrawSides;
    cgDC.drawTopBottom = CG_DrawTopBottom;
    cgDC.clearScene = trap_R_ClearScene;
    cgDC.addRefEntityToScene = dcAddRefEntity;
    cgDC.renderScene = dcRenderScene;
    cgDC.registerFont = trap_R_RegisterFont;
    // The owner-draw, script and feeder slots lead to cg_display_callbacks.cpp, where most
    // owner-draw answers are fixed and the feeders read the score list.
    cgDC.ownerDrawItem = dcOwnerDraw;
    cgDC.getValue = CG_GetValue;
    cgDC.ownerDrawVisible = CG_OwnerDrawVisible;
    cgDC.runScript = CG_RunMenuScript;
    cgDC.getTeamColor = dcGetTeamColor;
    cgDC.getCVarString = trap_Cvar_VariableStringBuffer;
    // Returns the cvar as a number, while the slot above copies its text into the caller's buffer.
    cgDC.getCVarValue = CG_Cvar_Get;
    cgDC.setCVar = trap_Cvar_Set;
    cgDC.drawTextWithCursor = dcDrawTextWithCursor;
    cgDC.setOverstrikeMode = trap_Key_SetOverstrikeMode;
    cgDC.getOverstrikeMode = trap_Key_GetOverstrikeMode;
    cgDC.startLocalSound = trap_S_StartLocalSound;
    cgDC.ownerDrawHandleKey = CG_OwnerDrawHandleKey;
    cgDC.feederCount = CG_FeederCount;
    cgDC.feederItemText = CG_FeederItemText;
    cgDC.feederItemImage = CG_FeederItemImage;
    cgDC.feederSelection = CG_FeederSelection;
    cgDC.translateString = CG_TranslateString;
    cgDC.keynumToStringBuf = trap_Key_KeynumToStringBuf;
    cgDC.getBindingBuf = trap_Key_GetBindingBuf;
    cgDC.getKeysForBinding = trap_Key_KeysForBinding;
    cgDC.setBinding = trap_Key_SetBinding;
    cgDC.Error = Com_Error;
    cgDC.Print = Com_Printf;
    cgDC.ownerDrawWidth = CG_OwnerDrawWidth;
    cgDC.registerSound = trap_S_RegisterSound;
    cgDC.startBackgroundTrack = trap_S_StartBackgroundTrack;
    cgDC.stopBackgroundTrack = trap_S_StopBackgroundTrack;
    cgDC.playCinematic = CG_PlayCinematic;
    cgDC.stopCinematic = CG_StopCinematic;
    cgDC.drawCinematic = CG_DrawCinematic;
    cgDC.runCinematicFrame = CG_RunCinematicFrame;
    cgDC.descriptionForCampaign = CG_DescriptionForCampaign;
    cgDC.nameForCampaign = CG_NameForCampaign;
    cgDC.add2dPolys = dcAdd2dPolys;
    cgDC.updateScreen = trap_UpdateScreen;
    cgDC.getHunkData = trap_GetHunkData;
    cgDC.getConfigString = CG_ConfigStringCopy;

    // the screen the framework maps to, with the client's own scales and no bias
    trap_GetGlconfig(&cgDC.glconfig);
    // The scales turn virtual units into pixels: a window of 1920 by 1080 gives 3 across and 2.25
    // down. They are taken once, so a change of window size needs a new init.
    cgDC.xscale = (float)(cgDC.glconfig.vidWidth / 640.0);
    cgDC.yscale = (float)(cgDC.glconfig.vidHeight / 480.0);
    // Sets DC, the pointer tested throughout the rest of this code. It comes after the slots and
    // scales so that the framework does not see a half-filled context.
    Init_Display(&cgDC);
    Menu_Reset();
}

void CG_MenuStringsInit(void)
{
    String_Init();
}

void CG_Text_SetActiveFont(int font)
{
    // The limit comes from the array itself. A number outside it is ignored and the previous font
    // stays active.
    if (font >= 0 && font < (int)(sizeof(cgDC.Assets.fonts) / sizeof(cgDC.Assets.fonts[0])))
        activeFont = font;
}

int CG_Text_Width(const char* text, float scale, int limit)
{
    // Measures with whichever font is active at the call, so choose the font before measuring and
    // keep it until the text is painted, or width and picture will not match.
    return CG_Text_Width_Ext(text, scale, limit, activeFontInfo());
}

int CG_Text_Height(const char* text, float scale, int limit)
{
    return CG_Text_Height_Ext(text, scale, limit, activeFontInfo());
}

void CG_Text_Paint(float x, float y, float scale, const float* color, const char* text,
                   float adjust, int limit, int style)
{
    // One scale serves both axes. Text that needs a different width and height goes through
    // CG_Text_Paint_Ext, which also names its font.
    CG_Text_Paint_Ext(x, y, scale, scale, color, text, adjust, limit, style, activeFontInfo());
}

void CG_Text_PaintWithCursor(float x, float y, float scale, const float* color, const char* text,
                             int, char, int limit, int style)
{
    CG_Text_Paint(x, y, scale, color, text, 0.0f, limit, style);
}

void CG_FitTextToWidth2(char* instr, float scale, float w, int size)
{
    // Fits by the active font's widths, so the same font must be active when the text is painted.
    // The buffer is handed on writable, with its size.
    CG_FitTextToWidth_Ext(instr, scale, w, size, activeFontInfo());
}

kboolean CG_DisplayContextReady(void)
{
    // DC is null until Init_Display has run, so this tells whether the context was built at all,
    // not whether its fonts and pictures are loaded.
    return DC ? ktrue : kfalse;
}

void CG_DisplayContextUpdateScreen(void)
{
    // Does nothing before the context exists, so it can be called during early loading.
    if (DC && DC->updateScreen)
        DC->updateScreen();
}

void CG_DisplayContextSetRealTime(int time)
{
    // The init has to come before the store: it makes DC valid and also clears the record, which
    // would wipe a time written earlier.
    if (!DC)
        CG_InitDisplayContext();
    DC->realTime = time;
}

void CG_DisplayContextSetCursor(int x, int y)
{
    if (!DC)
        CG_InitDisplayContext();
    // The position is stored as given, with no limit to the screen. The caller keeps it in range.
    DC->cursorx = x;
    DC->cursory = y;
}

// whether a menu of the framework copy waits for the key to bind
int CG_WantsBindKeys(void)
{
    // Both must be set: the flag that a key is awaited and the item that will receive it.
    return (g_waitingForKey && g_bindItem) ? 1 : 0;
}

// the framework's own pictures: gradient bar, effect colours, scroll bar and slider
void CG_AssetCache(void)
{
    // The order is the index into fxPic, so moving a name changes which colour the framework shows
    // for a given number.
    static const char* const fxNames[7] = {
        "menu/art/fx_red",  "menu/art/fx_yel",  "menu/art/fx_grn",  "menu/art/fx_teal",
        "menu/art/fx_blue", "menu/art/fx_cyan", "menu/art/fx_white"};
    // Writes straight into cgDC and does not need DC, but it must run after CG_InitDisplayContext,
    // which would clear the handles again.
    cachedAssets_t* a = &cgDC.Assets;
    a->gradientBar = trap_R_RegisterShaderNoMip("ui/assets/gradientbar2.tga");
    a->fxBasePic = trap_R_RegisterShaderNoMip("menu/art/fx_base");
    for (int i = 0; i < 7; i++)
        a->fxPic[i] = trap_R_RegisterShaderNoMip(fxNames[i]);
    a->scrollBar = trap_R_RegisterShaderNoMip("ui/assets/scrollbar.tga");
    a->scrollBarArrowDown = trap_R_RegisterShaderNoMip("ui/assets/scrollbar_arrow_dwn_a.tga");
    a->scrollBarArrowUp = trap_R_RegisterShaderNoMip("ui/assets/scrollbar_arrow_up_a.tga");
    a->scrollBarArrowLeft = trap_R_RegisterShaderNoMip("ui/assets/scrollbar_arrow_left.tga");
    a->scrollBarArrowRight = trap_R_RegisterShaderNoMip("ui/assets/scrollbar_arrow_right.tga");
    a->scrollBarThumb = trap_R_RegisterShaderNoMip("ui/assets/scrollbar_thumb.tga");
    a->sliderBar = trap_R_RegisterShaderNoMip("ui/assets/slider2.tga");
    a->sliderThumb = trap_R_RegisterShaderNoMip("ui/assets/sliderbutt_1.tga");
}
