// The client's display context: the menu framework's panel buttons draw, measure, play sounds
// and read the cursor through it. The client loads no menu files, so the slots only menus use
// stay empty. This file sees the framework's records, not the client's, so it reads only the
// client's headers that need nothing but the host's records, and stays out of the unity batches.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cg_display.h"
#include "cg_drawtools.h"
#include "bg_characters.h"
#include "ui_traps.h"
#include "ui_shared.h"

namespace
{
displayContextDef_t cgDC;

void dcSetColor(const vec4_t color)
{
    trap_R_SetColor(color);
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

float dcCvarValue(const char* name)
{
    char buffer[256];
    trap_Cvar_VariableStringBuffer(name, buffer, sizeof(buffer));
    return (float)std::atof(buffer);
}

void dcPrint(const char* msg, ...)
{
    char text[1024];
    va_list ap;
    va_start(ap, msg);
    std::vsnprintf(text, sizeof(text), msg, ap);
    va_end(ap);
    Com_Printf("%s", text);
}

const char* dcTranslate(const char* text)
{
    return text;
}
} // namespace

void CG_InitDisplayContext(void)
{
    std::memset(&cgDC, 0, sizeof(cgDC));
    cgDC.registerShaderNoMip = trap_R_RegisterShaderNoMip;
    cgDC.setColor = dcSetColor;
    cgDC.drawHandlePic = CG_DrawPic;
    cgDC.drawStretchPic = CG_DrawPicST;
    cgDC.drawTextExt = dcDrawTextExt;
    cgDC.textWidthExt = dcTextWidthExt;
    cgDC.textHeightExt = dcTextHeightExt;
    cgDC.registerModel = trap_R_RegisterModel;
    cgDC.fillRect = dcFillRect;
    cgDC.drawRect = dcDrawRect;
    cgDC.drawSides = CG_DrawSides;
    cgDC.drawTopBottom = CG_DrawTopBottom;
    cgDC.registerFont = trap_R_RegisterFont;
    cgDC.getCVarString = trap_Cvar_VariableStringBuffer;
    cgDC.getCVarValue = dcCvarValue;
    cgDC.setCVar = trap_Cvar_Set;
    cgDC.setOverstrikeMode = trap_Key_SetOverstrikeMode;
    cgDC.getOverstrikeMode = trap_Key_GetOverstrikeMode;
    cgDC.startLocalSound = trap_S_StartLocalSound;
    cgDC.translateString = dcTranslate;
    cgDC.keynumToStringBuf = trap_Key_KeynumToStringBuf;
    cgDC.getBindingBuf = trap_Key_GetBindingBuf;
    cgDC.getKeysForBinding = trap_Key_KeysForBinding;
    cgDC.setBinding = trap_Key_SetBinding;
    cgDC.Print = dcPrint;
    cgDC.registerSound = trap_S_RegisterSound;
    cgDC.updateScreen = trap_UpdateScreen;
    Init_Display(&cgDC);
}

kboolean CG_DisplayContextReady(void)
{
    return DC ? ktrue : kfalse;
}

void CG_DisplayContextUpdateScreen(void)
{
    if (DC && DC->updateScreen)
        DC->updateScreen();
}

void CG_DisplayContextSetCursor(int x, int y)
{
    if (!DC)
        CG_InitDisplayContext();
    DC->cursorx = x;
    DC->cursory = y;
    DC->realTime = trap_Milliseconds();
}

// whether a menu of the framework copy waits for the key to bind
int CG_WantsBindKeys(void)
{
    return (g_waitingForKey && g_bindItem) ? 1 : 0;
}

// the framework's own pictures: gradient bar, effect colours, scroll bar and slider
void CG_AssetCache(void)
{
    static const char* const fxNames[7] = {
        "menu/art/fx_red",  "menu/art/fx_yel",  "menu/art/fx_grn",  "menu/art/fx_teal",
        "menu/art/fx_blue", "menu/art/fx_cyan", "menu/art/fx_white"};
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
