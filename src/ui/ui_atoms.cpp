// The menu canvas: converting canvas rectangles to screen pixels, the picture and rectangle
// primitives on top of it, the module's messages and its small cvar helpers.
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstring>

#include "k_ext.h"
#include "ui_local.h"

// Draws pictures, fills and outlines given in canvas units: the primitives convert their rectangle
// through UI_AdjustFrom640 and pass pixels to the renderer. The conversion depends on the screen
// size and scale in uiInfo.uiDC and on the shared draw mode and menu tests, so these must be set
// before drawing. Colour is renderer state that UI_FillRect and UI_DrawRect set and then reset,
// while UI_DrawSides and UI_DrawTopBottom use whatever is current. The message functions format
// into a local buffer and pass the text to the host.
#define UI_WIDE_CANVAS_WIDTH     853.3333f
#define UI_VOICE_CANVAS_WIDTH    640.0f
#define UI_BACKDROP_CANVAS_WIDTH 852.0f

int UI_FloatToInt(double value)
{
    // Converting a double outside the int range is undefined in C++, so such values, and NaN,
    // which fails both comparisons, give INT_MIN. Others are cut toward zero: 3.9 gives 3 and -3.9
    // gives -3.
    if (!(value > (double)INT_MIN - 1.0 && value < (double)INT_MAX + 1.0))
    {
        return INT_MIN;
    }
    return (int)value;
}

// the classic path: the canvas fills the screen's width and is centred vertically
static void UI_AdjustFitWidth(float* x, float* y, float* w, float* h)
{
    // With xscale 3, s is 2.25 and the canvas is 1080 pixels high. On a 1200-line screen y then
    // moves down by 60; on a screen lower than the canvas the offset is negative.
    kext_t s = (kext_t)0.75f * (kext_t)uiInfo.uiDC.xscale;
    kext_t screenHeight = (kext_t)uiInfo.uiDC.glconfig.vidHeight;
    *x = (float)(s * (kext_t)*x);
    *w = (float)(s * (kext_t)*w);
    *h = (float)(s * (kext_t)*h);
    *y = (float)(s * (kext_t)*y + (screenHeight - 480 * s) / 2);
}

void UI_AdjustFrom640(float* x, float* y, float* w, float* h)
{
    int width = uiInfo.uiDC.glconfig.vidWidth;
    int height = uiInfo.uiDC.glconfig.vidHeight;
    bool full = VKR_ViewportDrawMode() == VKR_VIEWPORT_FULLSCREEN || VKR_MenuViewportMain();
    vkr_viewport_t view;

    // This answers 0 while the modern layer is off, so the classic path below is still reached
    // then.
    if (VKR_MenuViewportVoice())
    {
        if (VKR_ViewportFit(&view, width, height, UI_VOICE_CANVAS_WIDTH, VKR_CANVAS_HEIGHT, 0.0f,
                            1.0f, 0.0f, 0.5f))
        {
            VKR_ViewportProject(&view, x, y, w, h);
        }
        return;
    }
    bool modern = VKR_ModernUIEnabled() != kfalse;
    // Past this point either the modern layer is on or cg_wideScreen is set, which is why the
    // backdrop test asks for modern again.
    if (!modern && trap_Cvar_VariableValue("cg_wideScreen") == 0.0f)
    {
        UI_AdjustFitWidth(x, y, w, h);
        return;
    }
    bool backdropMenu = VKR_MenuViewportBackground() != 0;
    if (modern && (VKR_ViewportDrawMode() == VKR_VIEWPORT_BACKDROP || backdropMenu))
    {
        float canvasWidth = backdropMenu ? UI_BACKDROP_CANVAS_WIDTH : UI_WIDE_CANVAS_WIDTH;
        if (VKR_ViewportCover(&view, width, height, canvasWidth, VKR_CANVAS_HEIGHT))
        {
            VKR_ViewportProject(&view, x, y, w, h);
        }
        return;
    }
    // These defaults mean no height limit, no user scaling and a vertically centred canvas.
    float maxHeight = 0.0f, userScale = 1.0f, anchorY = 0.5f;
    if (!full)
    {
        maxHeight = trap_Cvar_VariableValue("ui_menuMaxHeight");
        userScale = trap_Cvar_VariableValue("ui_menuScale");
        anchorY = VKR_MenuViewportAnchorY();
    }
    if (VKR_ViewportFit(&view, width, height, UI_WIDE_CANVAS_WIDTH, VKR_CANVAS_HEIGHT, maxHeight,
                        userScale, 0.5f, anchorY))
    {
        VKR_ViewportProject(&view, x, y, w, h);
    }
}

void UI_DrawHandlePic(float x, float y, float w, float h, qhandle_t hShader)
{
    float s0 = 0.0f, s1 = 1.0f, t0 = 0.0f, t1 = 1.0f;
    // A negative size asks for a flipped picture: the texture coordinates are swapped and the size
    // made positive before the conversion. x and y stay as they are, so the picture flips in
    // place.
    if (w < 0) // mirrored
    {
        w = -w;
        s0 = 1.0f;
        s1 = 0.0f;
    }
    if (h < 0)
    {
        h = -h;
        t0 = 1.0f;
        t1 = 0.0f;
    }
    UI_AdjustFrom640(&x, &y, &w, &h);
    trap_R_DrawStretchPic(x, y, w, h, s0, t0, s1, t1, hShader);
}

void UI_DrawNamedPic(float x, float y, float width, float height, const char* picname)
{
    qhandle_t hShader = trap_R_RegisterShaderNoMip(picname);
    UI_AdjustFrom640(&x, &y, &width, &height);
    trap_R_DrawStretchPic(x, y, width, height, 0, 0, 1, 1, hShader);
}

void UI_DrawRotatedPic(float x, float y, float w, float h, qhandle_t hShader, float angle)
{
    UI_AdjustFrom640(&x, &y, &w, &h);
    trap_R_DrawRotatedPic(x, y, w, h, 0, 0, 1, 1, hShader, angle);
}

void UI_FillRect(float x, float y, float width, float height, const float* color)
{
    trap_R_SetColor(color);
    UI_AdjustFrom640(&x, &y, &width, &height);
    trap_R_DrawStretchPic(x, y, width, height, 0, 0, 0, 0, uiInfo.uiDC.whiteShader);
    // Null resets the colour, so the tint does not carry over to later pictures.
    trap_R_SetColor(nullptr);
}

void UI_DrawSides(float x, float y, float w, float h)
{
    UI_AdjustFrom640(&x, &y, &w, &h);
    // The thickness is given after the conversion, so lines are one screen pixel wide at any
    // scale. The second line starts at x + w - 1 to stay inside the rectangle.
    trap_R_DrawStretchPic(x, y, 1, h, 0, 0, 0, 0, uiInfo.uiDC.whiteShader);
    trap_R_DrawStretchPic(x + w - 1, y, 1, h, 0, 0, 0, 0, uiInfo.uiDC.whiteShader);
}

void UI_DrawTopBottom(float x, float y, float w, float h)
{
    UI_AdjustFrom640(&x, &y, &w, &h);
    trap_R_DrawStretchPic(x, y, w, 1, 0, 0, 0, 0, uiInfo.uiDC.whiteShader);
    trap_R_DrawStretchPic(x, y + h - 1, w, 1, 0, 0, 0, 0, uiInfo.uiDC.whiteShader);
}

void UI_DrawRect(float x, float y, float width, float height, const float* color)
{
    trap_R_SetColor(color);
    UI_DrawTopBottom(x, y, width, height);
    UI_DrawSides(x, y, width, height);
    trap_R_SetColor(nullptr);
}

void UI_DrawTextBox(int x, int y, int width, int lines)
{
    static const float black[4] = {0, 0, 0, 1};
    static const float white[4] = {1, 1, 1, 1};
    // The box starts 8 units inside the given point and is one 16-unit cell larger than asked:
    // width 10 and 2 lines give 176 by 48.
    float bx = (float)(x + 8), by = (float)(y + 8);
    float bw = (float)((width + 1) * 16), bh = (float)((lines + 1) * 16);
    UI_FillRect(bx, by, bw, bh, black);
    UI_DrawRect(bx, by, bw, bh, white);
}

void UI_SetColor(const float* rgba)
{
    trap_R_SetColor(rgba);
}

void UI_UpdateScreen(void)
{
    trap_UpdateScreen();
}

kboolean UI_CursorInRect(int x, int y, int width, int height)
{
    int cx = uiInfo.uiDC.cursorx, cy = uiInfo.uiDC.cursory;
    // Both edges count as inside, so a width of 10 accepts 11 cursor positions.
    return (cx >= x && cx <= x + width && cy >= y && cy <= y + height) ? ktrue : kfalse;
}

void Text_PaintCenter(float x, float y, float scale, vec4_t color, const char* text, float adjust)
{
    (void)adjust;
    fontInfo_t* font = UI_ActiveFont();
    int len = Text_Width_Ext(text, scale, 0, font);
    // x is the centre of the text. len is an int, so a width of 101 moves the start left by 50.
    Text_Paint_Ext(x - len / 2, y, scale, scale, color, text, 0, 0, 6, font);
}

// ---- messages: the module's own and those of its copies of the shared code

void Com_Printf(const char* fmt, ...)
{
    char text[1024];
    va_list args;
    va_start(args, fmt);
    K_vsnprintf(text, sizeof(text), fmt, args);
    va_end(args);
    trap_Print(text);
}

void Com_DPrintf(const char* fmt, ...)
{
    // The cvar is cut to a whole number, so 0.5 still counts as off.
    if (UI_FloatToInt(trap_Cvar_VariableValue("developer")) == 0)
    {
        return;
    }
    char text[4096];
    va_list args;
    va_start(args, fmt);
    K_vsnprintf(text, sizeof(text), fmt, args);
    va_end(args);
    // The finished text goes through "%s" so that a percent sign in it is not read as a format
    // again. Com_Printf's buffer of 1024 bytes then sets the length limit.
    Com_Printf("%s", text);
}

void Com_Error(int level, const char* fmt, ...)
{
    (void)level; // every error is the host's
    char text[1024];
    va_list args;
    va_start(args, fmt);
    K_vsnprintf(text, sizeof(text), fmt, args);
    va_end(args);
    trap_Error(text);
}

float UI_ClampCvar(float min, float max, float value)
{
    if (value < min)
    {
        return min;
    }
    if (value > max)
    {
        return max;
    }
    return value;
}

const char* UI_Argv(int arg)
{
    // One buffer serves each call, so a result must be used or copied before the next one.
    static char buffer[MAX_STRING_CHARS];
    trap_Argv(arg, buffer, sizeof(buffer));
    return buffer;
}

const char* UI_Cvar_VariableString(const char* var_name)
{
    static char buffers[2][MAX_STRING_CHARS];
    static int toggle;
    // The two buffers take turns, so two results can be used in one expression; a third call
    // overwrites the first.
    toggle ^= 1;
    trap_Cvar_VariableStringBuffer(var_name, buffers[toggle], MAX_STRING_CHARS);
    return buffers[toggle];
}

// nothing to keep or free for these
void UI_LoadBestScores(const char* map, int game)
{
    (void)map;
    (void)game;
}

void UI_ClearScores(void) {}

void UI_Shutdown(void) {}
