// The menu viewport: fitting and covering a canvas on a screen, projecting rectangles,
// the cursor size, the draw mode, which kind of menu is being painted, and the mapping of
// a menu rectangle from canvas units to screen pixels. All arithmetic is in double
// precision and stored as float; a value is finite when it lies within the float range.
#include <cfloat>
#include <cstring>

#include "k_ext.h"
#include "ui_shared.h"

// Converts menu rectangles in place for the screen. AdjustFrom640 picks a rule from the modern
// flag, the draw mode and the menu in question; VKR_ViewportFit or VKR_ViewportCover then works
// out a scale and offsets, and VKR_ViewportProject applies them. The paint menu, the draw mode and
// the client services are shared static state, so they must be set before the rectangles that
// depend on them are converted. When no scale can be worked out, the rectangle keeps its canvas
// values.
#define VKR_BACKDROP_CANVAS_WIDTH 852.0f
#define VKR_CLASSIC_CANVAS_WIDTH  640.0f

// Null while no menu is being painted; Viewport_MenuInQuestion then falls back to the focused
// menu, but VKR_MenuViewportBackground answers 0.
menuDef_t* vkrMenuViewportPaintMenu = nullptr;
static int viewportDrawMode = VKR_VIEWPORT_MENU;
static vkrClientViewportServices_t clientViewport;

void VKR_SetClientViewportServices(const vkrClientViewportServices_t* services)
{
    if (services)
    {
        // The struct is copied, so the caller's may go away afterwards, but the functions it
        // points to must stay valid. Passing null clears the callbacks, which are tested before
        // use.
        clientViewport = *services;
    }
    else
    {
        memset(&clientViewport, 0, sizeof(clientViewport));
    }
}

const vkrClientViewportServices_t* VKR_ClientViewportServices(void)
{
    return &clientViewport;
}

static bool Viewport_Finite(double v)
{
    // NaN fails both comparisons and so counts as not finite, like the infinities.
    return v >= -(double)FLT_MAX && v <= (double)FLT_MAX;
}

static double Viewport_Clamp(double v, double lo, double hi)
{
    // NaN would pass through unchanged, because both comparisons are false, so callers replace
    // values that are not finite first.
    return v < lo ? lo : (v > hi ? hi : v);
}

int VKR_ViewportDrawMode(void)
{
    return viewportDrawMode;
}

int VKR_ViewportSetDrawMode(int mode)
{
    // The old mode is returned so that a caller can put it back after its own drawing.
    int previous = viewportDrawMode;
    viewportDrawMode = mode;
    return previous;
}

static bool Viewport_InputsValid(const vkr_viewport_t* out, int width, int height,
                                 float canvasWidth, float canvasHeight)
{
    return out && width >= 1 && height >= 1 && Viewport_Finite(canvasWidth) && canvasWidth > 0.0f &&
           Viewport_Finite(canvasHeight) && canvasHeight > 0.0f;
}

// stores the result when the offsets are finite and the scale survives as a float
static int Viewport_Store(vkr_viewport_t* out, double scale, double offsetX, double offsetY)
{
    // A tiny positive double such as 1e-50 becomes 0 as a float and would collapse the menu to a
    // point, so the test is made on the converted value. On failure out is left untouched.
    if (!Viewport_Finite(offsetX) || !Viewport_Finite(offsetY) || !((float)scale > 0.0f))
    {
        return 0;
    }
    out->scale = (float)scale;
    out->offsetX = (float)offsetX;
    out->offsetY = (float)offsetY;
    return 1;
}

int VKR_ViewportFit(vkr_viewport_t* out, int width, int height, float canvasWidth,
                    float canvasHeight, float maxHeight, float userScale, float anchorX,
                    float anchorY)
{
    if (!Viewport_InputsValid(out, width, height, canvasWidth, canvasHeight))
    {
        return 0;
    }
    // A user scale that is not finite counts as 1, and an anchor that is not finite as the centre,
    // so a bad cvar value still gives a usable view.
    double user = Viewport_Finite(userScale) ? userScale : 1.0;
    user = Viewport_Clamp(user, 0.5, 1.5);
    double ax = Viewport_Clamp(Viewport_Finite(anchorX) ? anchorX : 0.5, 0.0, 1.0);
    double ay = Viewport_Clamp(Viewport_Finite(anchorY) ? anchorY : 0.5, 0.0, 1.0);

    double fitX = (double)width / canvasWidth;
    double fitY = (double)height / canvasHeight;
    // The smaller ratio keeps the whole canvas on screen. A 640 by 480 canvas on 1920 by 1080 has
    // ratios 3 and 2.25, so fit is 2.25.
    double fit = fitX < fitY ? fitX : fitY;
    double limit = fit;
    // A maxHeight of 0 or less means no limit. With 720 and a canvas height of 480 the limit is
    // 1.5 instead of 2.25.
    if (maxHeight > 0.0f && Viewport_Finite(maxHeight) && (double)maxHeight / canvasHeight < fit)
    {
        limit = (double)maxHeight / canvasHeight;
    }
    double scale = limit * user;
    // The user scale may undo the height limit but not exceed the fit. Without a height limit, a
    // user scale above 1 therefore changes nothing.
    if (scale > fit)
    {
        scale = fit;
    }
    if (!(scale > 0.0) || !Viewport_Finite(scale))
    {
        return 0;
    }
    // The anchor shares out the space left over: 0 puts the canvas at the left, 0.5 in the middle,
    // 1 at the right. At scale 2.25 a 640-wide canvas leaves 480 of 1920 pixels, so the centred
    // offset is 240.
    double offsetX = ((double)width - scale * canvasWidth) * ax;
    double offsetY = ((double)height - scale * canvasHeight) * ay;
    return Viewport_Store(out, scale, offsetX, offsetY);
}

int VKR_ViewportCover(vkr_viewport_t* out, int width, int height, float canvasWidth,
                      float canvasHeight)
{
    if (!Viewport_InputsValid(out, width, height, canvasWidth, canvasHeight))
    {
        return 0;
    }
    double coverX = (double)width / canvasWidth;
    double coverY = (double)height / canvasHeight;
    // The larger ratio leaves no bare edge but lets the canvas run off the screen. For 640 by 480
    // on 1920 by 1080 the scale is 3 and offsetY is -180.
    double scale = coverX > coverY ? coverX : coverY;
    if (!(scale > 0.0) || !Viewport_Finite(scale))
    {
        return 0;
    }
    double offsetX = ((double)width - scale * canvasWidth) * 0.5;
    double offsetY = ((double)height - scale * canvasHeight) * 0.5;
    return Viewport_Store(out, scale, offsetX, offsetY);
}

void VKR_ViewportProject(const vkr_viewport_t* view, float* x, float* y, float* w, float* h)
{
    if (!view || !(view->scale > 0.0f) || !Viewport_Finite(view->scale) ||
        !Viewport_Finite(view->offsetX) || !Viewport_Finite(view->offsetY))
    {
        return;
    }
    double scale = view->scale;
    // A null pointer counts as 0 and is skipped when storing. The four results are worked out and
    // checked before the first is written, so an overflow cannot leave a half-converted rectangle.
    double nx = (x ? (double)*x : 0.0) * scale + view->offsetX;
    double ny = (y ? (double)*y : 0.0) * scale + view->offsetY;
    double nw = (w ? (double)*w : 0.0) * scale;
    double nh = (h ? (double)*h : 0.0) * scale;
    if (!Viewport_Finite(nx) || !Viewport_Finite(ny) || !Viewport_Finite(nw) ||
        !Viewport_Finite(nh))
    {
        return;
    }
    if (x)
    {
        *x = (float)nx;
    }
    if (y)
    {
        *y = (float)ny;
    }
    if (w)
    {
        *w = (float)nw;
    }
    if (h)
    {
        *h = (float)nh;
    }
}

float VKR_ViewportCursorSize(int width, int height)
{
    if (width < 1 || height < 1)
    {
        return 0.0f;
    }
    const double canvasWidth = (double)VKR_WIDE_CANVAS_WIDTH;
    double byHeight = (double)height / 480.0;
    double byWidth = (double)width / canvasWidth;
    // The cursor is 20 canvas units at the scale at which the wide canvas fits. Where the height
    // decides, 1080 lines give 2.25 and so 45 pixels; a screen without size gives 0.
    double scale = byHeight < byWidth ? byHeight : byWidth;
    if (!(scale > 0.0) || !Viewport_Finite(scale) ||
        !Viewport_Finite(((double)width - scale * canvasWidth) * 0.5) ||
        !Viewport_Finite(((double)height - scale * 480.0) * 0.5))
    {
        return 0.0f;
    }
    return (float)scale * 20.0f;
}

// the paint menu, else the first visible and focused menu of the registry
static const menuDef_t* Viewport_MenuInQuestion(void)
{
    if (vkrMenuViewportPaintMenu)
    {
        return vkrMenuViewportPaintMenu;
    }
    for (int i = 0; i < menuCount; i++)
    {
        int flags = Menus[i].window.flags;
        // Both flags are needed, and the lowest index wins if several menus have them.
        if ((flags & WINDOW_VISIBLE) && (flags & WINDOW_HASFOCUS))
        {
            return &Menus[i];
        }
    }
    return nullptr;
}

// the name of the menu in question while the modern layer is on, else null
static const char* Viewport_ModernMenuName(const menuDef_t* menu)
{
    // Null stands for no special menu, so the tests built on this name answer no while the modern
    // layer is off.
    if (!VKR_ModernUIEnabled() || !menu || !menu->window.name)
    {
        return nullptr;
    }
    return menu->window.name;
}

static bool Viewport_NameIsOneOf(const char* name, const char* const* names, int count)
{
    for (int i = 0; name && i < count; i++)
    {
        if (!K_stricmp(name, names[i]))
        {
            return true;
        }
    }
    return false;
}

int VKR_MenuViewportBackground(void)
{
    static const char* const backdrops[] = {"background_1", "background_black", "fadebox_black"};
    // Looks at the paint menu alone: a backdrop menu that merely has the focus must not change how
    // other menus are laid out.
    const char* name = Viewport_ModernMenuName(vkrMenuViewportPaintMenu);
    return Viewport_NameIsOneOf(name, backdrops, 3) ? 1 : 0;
}

int VKR_MenuViewportMain(void)
{
    const char* name = Viewport_ModernMenuName(Viewport_MenuInQuestion());
    return name && !K_stricmp(name, "main") ? 1 : 0;
}

int VKR_MenuViewportVoice(void)
{
    const char* name = Viewport_ModernMenuName(Viewport_MenuInQuestion());
    if (!name)
    {
        return 0;
    }
    // The counts are the lengths of the two prefixes, so names that continue after them match too.
    return !strncmp(name, "km_quick", 8) || !strncmp(name, "km_ftquick", 10) ? 1 : 0;
}

float VKR_MenuViewportAnchorY(void)
{
    static const char* const topMenus[] = {"options", "ingame_main", "ingame_vote"};
    const char* name = Viewport_ModernMenuName(Viewport_MenuInQuestion());
    // 0 pins the canvas to the top of the screen; other menus are centred vertically.
    return Viewport_NameIsOneOf(name, topMenus, 3) ? 0.0f : 0.5f;
}

void VKR_UI_AdjustCoordinates(float* x, float* y, float* w, float* h, int width, int height,
                              float xs, float ys)
{
    // single-precision values of 1 / 1.3333333 and 0.75 / 640
    const kext_t K = (kext_t)(1.0f / 1.3333333f);
    const kext_t aspectStep = (kext_t)0.001171875f;
    *x = (float)((kext_t)*x * xs * K);
    *w = (float)((kext_t)*w * xs * K);
    // Cross-multiplying tests for exactly 4:3 without rounding, and long long keeps the products
    // from overflowing. 1024 by 768 gives 491520 on both sides.
    if ((long long)width * 480 == (long long)height * 640)
    {
        *y = (float)(((kext_t)*y + 80) * ys * K);
        *h = (float)((kext_t)*h * ys * K);
        return;
    }
    // s is 0.75 at 4:3 and 1 at 16:9. The added (1 / s - 1) * 240 centres the menu vertically: 80
    // units at 0.75, as in the branch above, and 0 at 1.
    kext_t s = (kext_t)width * 480 / (kext_t)height * aspectStep;
    *y = (float)(((kext_t)*y + ((kext_t)1 / s - 1) * 240) * ys * s);
    *h = (float)((kext_t)*h * ys * s);
}

void AdjustFrom640(float* x, float* y, float* w, float* h)
{
    // Fullscreen drawing and the main menu ignore the player's height limit and scale.
    bool plain = viewportDrawMode == VKR_VIEWPORT_FULLSCREEN || VKR_MenuViewportMain();
    bool modern = VKR_ModernUIEnabled() != kfalse;
    int width = DC->glconfig.vidWidth;
    int height = DC->glconfig.vidHeight;
    vkr_viewport_t view;

    if (modern && VKR_MenuViewportVoice())
    {
        // Voice menus sit at the left edge, centred vertically, without the player's scale
        // settings.
        if (VKR_ViewportFit(&view, width, height, VKR_CLASSIC_CANVAS_WIDTH, VKR_CANVAS_HEIGHT, 0.0f,
                            1.0f, 0.0f, 0.5f))
        {
            VKR_ViewportProject(&view, x, y, w, h);
        }
        // Returns even when the fit failed, so that no other rule is applied to the rectangle.
        return;
    }
    bool backdropMenu = VKR_MenuViewportBackground() != 0;
    if (modern && (viewportDrawMode == VKR_VIEWPORT_BACKDROP || backdropMenu))
    {
        // A menu recognised by its name uses the 852 canvas; drawing in backdrop mode uses the
        // wide one.
        float canvasWidth = backdropMenu ? VKR_BACKDROP_CANVAS_WIDTH : VKR_WIDE_CANVAS_WIDTH;
        if (VKR_ViewportCover(&view, width, height, canvasWidth, VKR_CANVAS_HEIGHT))
        {
            VKR_ViewportProject(&view, x, y, w, h);
        }
        return;
    }
#if defined(BUILD_CLIENT)
    // A nonzero answer means the client has dealt with the rectangle, so it must not be scaled a
    // second time.
    if (clientViewport.hudViewportAdjust && clientViewport.hudViewportAdjust(x, y, w, h, 1))
    {
        return;
    }
#endif
    if (DC->getCVarValue("cg_wideScreen") != 0.0f || modern)
    {
        float maxHeight = 0.0f, userScale = 1.0f, anchorY = 0.5f;
        if (!plain)
        {
            maxHeight = DC->getCVarValue("ui_menuMaxHeight");
            userScale = DC->getCVarValue("ui_menuScale");
            anchorY = VKR_MenuViewportAnchorY();
        }
        if (VKR_ViewportFit(&view, width, height, VKR_WIDE_CANVAS_WIDTH, VKR_CANVAS_HEIGHT,
                            maxHeight, userScale, 0.5f, anchorY))
        {
            VKR_ViewportProject(&view, x, y, w, h);
        }
        return;
    }
    VKR_UI_AdjustCoordinates(x, y, w, h, width, height, DC->xscale, DC->yscale);
}

int VKR_ClientMenuViewportActive(void)
{
    // Without a client service the answer is 0.
    return clientViewport.menuViewportActive ? clientViewport.menuViewportActive() : 0;
}
