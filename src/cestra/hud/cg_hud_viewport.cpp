// HUD viewport scopes: where a rectangle of the 640 x 480 (or 853.33 x 480) canvas lands on
// the screen while a HUD block, the world scope, a full-screen scope, a menu scope or a
// widget scope is open. HUD block scopes do not nest; widget scopes nest through the record
// their caller keeps. Fits and covers come from the menu viewport and fail on bad sizes,
// leaving the rectangle to the caller's default scaling.
#include <cmath>

#include "cg_hud.h"
#include "ui_client_calls.h"

vmCvar_t cg_wideScreen, cg_hudScale, cg_hudMaxHeight, ui_menuScale, ui_menuMaxHeight,
    cg_compassScale, cg_fireteamScale, cg_commandMapScale;

namespace
{
const float kClassicCanvasWidth = 640.0f;

// One row ties a cvar to its name and default. Registration and the per-frame update loop over the
// same table, so a new row is covered by both.
struct viewportCvar_t
{
    vmCvar_t* cvar;
    const char* name;
    const char* defaultValue;
};

const viewportCvar_t viewportCvars[] = {
    {&cg_wideScreen, "cg_wideScreen", "1"},
    {&cg_hudScale, "cg_hudScale", "0.85"},
    {&cg_hudMaxHeight, "cg_hudMaxHeight", "1080"},
    {&ui_menuScale, "ui_menuScale", "1"},
    {&ui_menuMaxHeight, "ui_menuMaxHeight", "1080"},
    {&cg_compassScale, "cg_compassScale", "0.85"},
    {&cg_fireteamScale, "cg_fireteamScale", "0.85"},
    {&cg_commandMapScale, "cg_commandMapScale", "0.85"},
};

// Says whether a HUD or world scope is open. The two mode flags below matter only while this is
// nonzero and no menu, widget or modern draw mode takes precedence.
int hudViewportActive;
bool hudViewportWorld;
bool hudViewportFull;
float hudAnchorX = 0.5f, hudAnchorY = 0.5f;
int menuViewportDepth;
// The widget scope in force. Nesting works by copying it into the caller's record and back, so
// there is no stack here.
cg_hud_widget_scope_t widgetScope;

float canvasWidth(int vkrCanvas)
{
    return vkrCanvas ? VKR_WIDE_CANVAS_WIDTH : kClassicCanvasWidth;
}

int screenWidth(void)
{
    return cgs.glconfig.vidWidth;
}

int screenHeight(void)
{
    return cgs.glconfig.vidHeight;
}

bool finite(float v)
{
    return std::isfinite(v);
}

// a fit of the canvas; projects the rectangle when it succeeds
void fitAndProject(float* x, float* y, float* w, float* h, float cw, float maxHeight,
                   float userScale, float anchorX, float anchorY)
{
    vkr_viewport_t view;
    if (VKR_ViewportFit(&view, screenWidth(), screenHeight(), cw, VKR_CANVAS_HEIGHT, maxHeight,
                        userScale, anchorX, anchorY))
        VKR_ViewportProject(&view, x, y, w, h);
}

bool modernDrawMode(void)
{
    return VKR_ModernUIEnabled() && VKR_ViewportDrawMode() != 0;
}

float widgetCvarValue(int widget)
{
    const vmCvar_t* cvar = widget == CG_HUD_WIDGET_COMPASS    ? &cg_compassScale
                           : widget == CG_HUD_WIDGET_FIRETEAM ? &cg_fireteamScale
                                                              : &cg_commandMapScale;
    // A value that is not finite is replaced first, because NaN would pass both comparisons of the
    // clamp unchanged. Finite values are held between 0.5 and 1.5, so 2 becomes 1.5.
    float v = cvar->value;
    if (!finite(v))
        v = 0.85f;
    return v < 0.5f ? 0.5f : (v > 1.5f ? 1.5f : v);
}

bool inRange(float v, float lo, float hi)
{
    return finite(v) && v >= lo && v <= hi;
}

// maps the rectangle with the wide-canvas flag set as the caller asks, then restores it
void adjustWithCanvas(float* x, float* y, float* w, float* h, int vkrCanvas)
{
    // CG_AdjustFrom640 has no canvas parameter and is steered through this global, hence the save
    // and restore.
    int saved = vkr_uiCoordinates;
    vkr_uiCoordinates = vkrCanvas ? 1 : 0;
    CG_AdjustFrom640(x, y, w, h);
    vkr_uiCoordinates = saved;
}

float clampf(float v, float lo, float hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

int menuViewportActiveHook(void)
{
    return CG_MenuViewportActive();
}
} // namespace

void CG_HudViewportInit(void)
{
    for (const viewportCvar_t& c : viewportCvars)
        trap_Cvar_Register(c.cvar, c.name, c.defaultValue, CG_CVAR_ARCHIVE);
    // Clears any scope left open, so drawing starts from the default state.
    hudViewportWorld = false;
    hudViewportFull = false;
    hudViewportActive = 0;
    menuViewportDepth = 0;
    widgetScope.active = 0;
    // Static so that the table outlives this call.
    static const vkrClientViewportServices_t services = {menuViewportActiveHook,
                                                         CG_HudViewportAdjust};
    VKR_SetClientViewportServices(&services);
}

void CG_HudViewportUpdate(void)
{
    for (const viewportCvar_t& c : viewportCvars)
        trap_Cvar_Update(c.cvar);
}

int CG_WideScreenEnabled(void)
{
    return cg_wideScreen.integer != 0 ? 1 : 0;
}

// Wide-screen mode overrides cg_aspectMode, so callers see mode 0 and do not apply a second aspect
// correction.
int CG_HudAspectMode(void)
{
    return CG_WideScreenEnabled() ? 0 : cg_aspectMode.integer;
}

void CG_MenuViewportBegin(void)
{
    menuViewportDepth++;
}

void CG_MenuViewportEnd(void)
{
    // A surplus End is ignored, which keeps the depth from going negative and cancelling a later
    // Begin.
    if (menuViewportDepth > 0)
        menuViewportDepth--;
}

int CG_MenuViewportActive(void)
{
    return menuViewportDepth > 0 ? 1 : 0;
}

void CG_HudViewportBegin(float anchorX, float anchorY)
{
    hudViewportWorld = false;
    hudViewportFull = false;
    // With cg_wideScreen off the scope stays inactive, and CG_HudViewportAdjust leaves HUD
    // rectangles to the default scaling.
    hudViewportActive = CG_WideScreenEnabled();
    hudAnchorX = anchorX;
    hudAnchorY = anchorY;
}

// Moves the anchor inside a scope that is already open and leaves hudViewportActive alone. It also
// drops world or full mode, so those have to be requested again afterwards.
void CG_HudViewportAnchor(float anchorX, float anchorY)
{
    hudViewportWorld = false;
    hudViewportFull = false;
    hudAnchorX = anchorX;
    hudAnchorY = anchorY;
}

void CG_HudViewportEnd(void)
{
    hudViewportWorld = false;
    hudViewportFull = false;
    hudViewportActive = 0;
}

// Only switches the mode; without an active scope from an earlier Begin or World call it has no
// effect.
void CG_HudViewportFull(void)
{
    hudViewportFull = true;
    hudViewportWorld = false;
}

void CG_HudViewportWorld(void)
{
    hudViewportWorld = true;
    hudViewportFull = false;
    // Unlike the full mode, the world scope activates itself and needs no Begin before it.
    hudViewportActive = CG_WideScreenEnabled();
}

int CG_HudWidgetBegin(cg_hud_widget_scope_t* previous, int widget, float x, float y, float w,
                      float h, int vkrCanvas)
{
    // Past this check the current scope is saved before anything else can fail. The caller may
    // therefore pass the record to CG_HudWidgetEnd even after a 0, and a failed call leaves the
    // outer scope in force.
    if (!previous)
        return 0;
    *previous = widgetScope;
    if (widget < CG_HUD_WIDGET_COMPASS || widget > CG_HUD_WIDGET_COMMANDMAP)
        return 0;
    // inRange accepts a size of 0, so the extra tests reject it before the divisions by w and h
    // below.
    if (!inRange(x, -32768, 32768) || !inRange(y, -32768, 32768) || !inRange(w, 0, 32768) ||
        !inRange(h, 0, 32768) || w <= 0 || h <= 0)
        return 0;

    float cw = canvasWidth(vkrCanvas);
    bool fireteam = widget == CG_HUD_WIDGET_FIRETEAM;
    vkr_viewport_t base;
    // Only the scale of this fit is used; the offsets are worked out below for the widget's own
    // rectangle.
    if (!VKR_ViewportFit(&base, screenWidth(), screenHeight(), cw, VKR_CANVAS_HEIGHT, 1080.0f, 1.0f,
                         fireteam ? 0.0f : 1.0f, 0.0f))
        return 0;

    double sw = screenWidth(), sh = screenHeight();
    double scale = (double)widgetCvarValue(widget) * base.scale;
    // Shrinks the scale until the widget alone fits the screen. At scale 1.5 a widget 400 high
    // needs 600 pixels, so a 480 pixel screen brings it down to 1.2.
    if (scale * w > sw)
        scale = sw / w;
    if (scale * h > sh)
        scale = sh / h;
    // Written as a negation so that NaN is rejected along with 0 and negative scales.
    if (!(scale > 0))
        return 0;

    // The fireteam widget keeps the canvas at the left edge, the others align its right edge with
    // the screen: 1920 pixels and a scaled canvas of 1700 give an offset of 220.
    double offsetX = fireteam ? 0.0 : sw - cw * scale;
    double offsetY = 0.0;
    double right = (x + w) * scale + offsetX;
    double bottom = (y + h) * scale;
    // Pulls an overhanging widget back inside. The left and top tests come last and win, and since
    // the scaled size already fits, they cannot push the far edge out again.
    if (right > sw)
        offsetX -= right - sw;
    if (bottom > sh)
        offsetY = sh - bottom;
    if (x * scale + offsetX < 0)
        offsetX = -x * scale;
    if (y * scale + offsetY < 0)
        offsetY = -y * scale;

    widgetScope.active = 1;
    widgetScope.scale = (float)scale;
    widgetScope.offsetX = (float)offsetX;
    widgetScope.offsetY = (float)offsetY;
    return 1;
}

void CG_HudWidgetEnd(const cg_hud_widget_scope_t* previous)
{
    if (previous)
        widgetScope = *previous;
}

// The first matching scope decides: voice menu, widget, modern draw mode, menu, then HUD. A return
// of 0 asks the caller to apply its default scaling. The voice, modern and menu branches return 1
// even when their fit fails, leaving the rectangle as it was, whereas the HUD fit at the end
// returns 0.
int CG_HudViewportAdjust(float* x, float* y, float* w, float* h, int vkrCanvas)
{
    float cw = canvasWidth(vkrCanvas);
    if (menuViewportDepth > 0 && VKR_MenuViewportVoice())
    {
        // The voice menu uses the 640 canvas whatever vkrCanvas says, held at the left edge and
        // centred vertically.
        fitAndProject(x, y, w, h, kClassicCanvasWidth, 0.0f, 1.0f, 0.0f, 0.5f);
        return 1;
    }
    if (widgetScope.active)
    {
        vkr_viewport_t view = {widgetScope.scale, widgetScope.offsetX, widgetScope.offsetY};
        VKR_ViewportProject(&view, x, y, w, h);
        return 1;
    }
    if (modernDrawMode())
    {
        vkr_viewport_t view;
        bool ok =
            VKR_ViewportDrawMode() == 2
                ? VKR_ViewportCover(&view, screenWidth(), screenHeight(), cw, VKR_CANVAS_HEIGHT)
                : VKR_ViewportFit(&view, screenWidth(), screenHeight(), cw, VKR_CANVAS_HEIGHT, 0.0f,
                                  1.0f, 0.5f, 0.5f);
        if (ok)
            VKR_ViewportProject(&view, x, y, w, h);
        return 1;
    }
    if (menuViewportDepth > 0)
    {
        // With both wide-screen mode and the modern UI off, menus keep the default scaling.
        // CG_HudViewportDimensions repeats this test and has to stay in step with it.
        if (!CG_WideScreenEnabled() && !VKR_ModernUIEnabled())
            return 0;
        fitAndProject(x, y, w, h, cw, ui_menuMaxHeight.value, ui_menuScale.value, 0.5f, 0.5f);
        return 1;
    }
    if (!hudViewportActive)
        return 0;
    if (hudViewportWorld)
    {
        if (vkrCanvas)
            return 0;
        double sw = screenWidth(), sh = screenHeight();
        // Scales the 640 canvas by the wide canvas's factor and centres it. At 1920 x 1080 the
        // scale is 2.25, the picture is 1440 wide and the margins are 240 at each side and 0 above
        // and below.
        double scale = sw / (double)VKR_WIDE_CANVAS_WIDTH;
        vkr_viewport_t view = {(float)scale, (float)((sw - 640.0 * scale) / 2),
                               (float)((sh - 480.0 * scale) / 2)};
        VKR_ViewportProject(&view, x, y, w, h);
        return 1;
    }
    if (hudViewportFull)
    {
        // Stretches each axis separately without offsets, so proportions may change: the 640
        // canvas at 1920 x 1080 gets factors of 3 and 2.25. Null pointers are skipped.
        double sx = screenWidth() / (double)cw, sy = screenHeight() / 480.0;
        if (x)
            *x = (float)(*x * sx);
        if (w)
            *w = (float)(*w * sx);
        if (y)
            *y = (float)(*y * sy);
        if (h)
            *h = (float)(*h * sy);
        return 1;
    }
    vkr_viewport_t view;
    if (!VKR_ViewportFit(&view, screenWidth(), screenHeight(), cw, VKR_CANVAS_HEIGHT,
                         cg_hudMaxHeight.value, cg_hudScale.value, hudAnchorX, hudAnchorY))
        return 0;
    VKR_ViewportProject(&view, x, y, w, h);
    return 1;
}

void CG_HudViewportMaskMargins(int vkrCanvas)
{
    int sw = screenWidth(), sh = screenHeight();
    if (!hudViewportActive || !hudViewportWorld || sw < 1 || sh < 1)
        return;
    float left = 0, top = 0, width = canvasWidth(vkrCanvas), height = VKR_CANVAS_HEIGHT;
    adjustWithCanvas(&left, &top, &width, &height, vkrCanvas);
    // The far edges are computed before left and top are clamped. With left at -100 and width 1000
    // the edge is 900; clamping first would move it to 1000.
    float right = clampf(left + width, 0, (float)sw);
    float bottom = clampf(top + height, 0, (float)sh);
    left = clampf(left, 0, (float)sw);
    top = clampf(top, 0, (float)sh);

    static const float black[4] = {0, 0, 0, 1};
    qhandle_t white = cgs.media.whiteShader;
    trap_R_SetColor(black);
    // The top and bottom bands span the full width and the side bands cover only the height
    // between them, so no pixel is filled twice.
    if (top > 0)
        trap_R_DrawStretchPic(0, 0, (float)sw, top, 0, 0, 0, 0, white);
    if (bottom < sh)
        trap_R_DrawStretchPic(0, bottom, (float)sw, sh - bottom, 0, 0, 0, 0, white);
    if (left > 0 && bottom > top)
        trap_R_DrawStretchPic(0, top, left, bottom - top, 0, 0, 0, 0, white);
    if (right < sw && bottom > top)
        trap_R_DrawStretchPic(right, top, sw - right, bottom - top, 0, 0, 0, 0, white);
    trap_R_SetColor(nullptr);
}

int CG_HudViewportDimensions(float* w, float* h, int vkrCanvas)
{
    bool menu = menuViewportDepth > 0;
    if (menu && !widgetScope.active && !CG_WideScreenEnabled() && !VKR_ModernUIEnabled())
        return 0;
    if (!hudViewportActive && !menu && !widgetScope.active)
        return 0;
    // Only the scaled size is wanted, so the position goes in as 0 and its result is dropped. On a
    // return of 0 the caller's w and h are untouched.
    float x = 0, y = 0;
    adjustWithCanvas(&x, &y, w, h, vkrCanvas);
    return 1;
}
