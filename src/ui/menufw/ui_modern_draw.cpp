// The modern drawing layer: themed fills, panels and progress bars, cached pictures, the
// backdrop, the cursor, and text in the layer's own fonts kept readable on small screens
// and fitted into a width, word-wrapped when asked. Draws through the module's context.
#include <cstring>

#include "k_ext.h"
#include "ui_shared.h"

// Draws themed shapes, pictures and text through DC, with fonts and picture handles registered on
// first use and kept in the statics below until VKR_ModernDrawReset forgets them. Text runs
// through a chain: VKR_ModernTextFit and VKR_ModernText choose a scale, then VKR_ModernTextDraw
// makes the last fit, cuts what still overflows and draws. VKR_ModernParagraph breaks its own
// lines and hands each one to VKR_ModernTextDraw. With the modern interface off, text is not
// enlarged for readability.
#define MODERN_IMAGE_CACHE  16
#define MODERN_IMAGE_NAME   64
#define MODERN_TEXT_BUFFER  2048
#define MODERN_LINE_BUFFER  512
#define MODERN_READABLE_CAP 8.0

typedef struct
{
    char name[MODERN_IMAGE_NAME];
    qhandle_t handle;
} modernImage_t;

static fontInfo_t modernRegular;
static fontInfo_t modernStrong;
static bool modernFonts;
// Entries 0 to modernImageCount - 1 are filled in order of first use, and none is evicted.
static modernImage_t modernImages[MODERN_IMAGE_CACHE];
static int modernImageCount;
static char modernBackdropName[64];

// Forgets the fonts and picture handles so that the next draw registers them again. Until then the
// zeroed glyphScale makes VKR_ModernReadableScale return its scale unchanged.
void VKR_ModernDrawReset(void)
{
    memset(&modernRegular, 0, sizeof(modernRegular));
    memset(&modernStrong, 0, sizeof(modernStrong));
    modernFonts = false;
    memset(modernImages, 0, sizeof(modernImages));
    modernImageCount = 0;
}

static void ModernDraw_RegisterFont(const char* name, int points, fontInfo_t* font)
{
    DC->registerFont(name, points, font);
    if (!(font->glyphScale > 0.0f))
    {
        DC->registerFont("courbd", 30, font);
    }
}

static void ModernDraw_Fonts(void)
{
    // The flag is set before registering, so the fonts are tried once per reset. Without a
    // registerFont callback it stays false and a later call can still load them.
    if (modernFonts || !DC->registerFont)
    {
        return;
    }
    modernFonts = true;
    ModernDraw_RegisterFont("vkr2_ui/Barlow-Regular", 24, &modernRegular);
    ModernDraw_RegisterFont("vkr2_ui/Barlow-SemiBold", 28, &modernStrong);
}

static fontInfo_t* ModernDraw_Font(kboolean strong)
{
    return strong ? &modernStrong : &modernRegular;
}

void VKR_ModernFill(float x, float y, float w, float h, const float* color)
{
    vec4_t fill;
    VKR_ModernThemeColor(color, fill, 1);
    DC->fillRect(x, y, w, h, fill);
}

void VKR_ModernPanel(float x, float y, float w, float h, float alpha)
{
    const vec4_t body = {0.035f, 0.055f, 0.075f, alpha};
    const vec4_t line = {0.16f, 0.22f, 0.28f, alpha};
    VKR_ModernFill(x, y, w, h, body);
    VKR_ModernFill(x, y, w, 1.0f, line);
}

void VKR_ModernBar(float x, float y, float w, float h, float progress, int time)
{
    const vec4_t track = {0.12f, 0.18f, 0.23f, 1.0f};
    VKR_ModernFill(x, y, w, h, track);
    vec4_t amber;
    VKR_ModernThemeColor(vkrModernAmber, amber, 1);
    // Zero or more is a known share, capped at 1: 0.25 of a 200 wide bar fills 50. A negative
    // value selects the sliding block below.
    if (progress >= 0.0f)
    {
        float part = progress < 1.0f ? progress : 1.0f;
        DC->fillRect(x, y, part * w, h, amber);
        return;
    }
    // unknown length: a block sliding across once every two seconds
    float phase = (float)((unsigned int)time % 2000u) / 2000.0f;
    // The travel of 0.72 and the block's 0.28 add up to the full width, so the block stays inside
    // the track. At time 500 the phase is 0.25 and the block starts at 0.18 of the width. The
    // unsigned remainder keeps the phase from going negative.
    DC->fillRect(x + 0.72f * w * phase, y, 0.28f * w, h, amber);
}

// Searches the stored names before registering. A zero handle is stored too, so a picture that
// failed is not asked for again until the reset. Once all 16 places are taken, further names are
// registered on each call.
static qhandle_t ModernDraw_Picture(const char* name)
{
    for (int i = 0; i < modernImageCount; i++)
    {
        if (!strcmp(modernImages[i].name, name))
        {
            return modernImages[i].handle;
        }
    }
    qhandle_t handle = DC->registerShaderNoMip(name);
    if (modernImageCount < MODERN_IMAGE_CACHE)
    {
        K_strncpyz(modernImages[modernImageCount].name, name, MODERN_IMAGE_NAME);
        modernImages[modernImageCount].handle = handle;
        modernImageCount++;
    }
    return handle;
}

void VKR_ModernImage(const char* name, float x, float y, float w, float h)
{
    if (!name || !name[0])
    {
        return;
    }
    qhandle_t handle = ModernDraw_Picture(name);
    if (!handle)
    {
        return;
    }
    VKR_ModernThemePicture(x, y, w, h, handle, nullptr);
    DC->setColor(nullptr);
}

void VKR_ModernBackdrop(const char* name)
{
    // The backdrop mode must cover only this picture, so the previous mode is put back at the end
    // even when nothing was drawn.
    int previous = VKR_ViewportSetDrawMode(VKR_VIEWPORT_BACKDROP);
    const char* picture = name;
    if (name && !strcmp(name, "vkr2_ui/background") && VKR_ModernUIEnabled() &&
        VKR_ModernBackgroundCatalogAvailable())
    {
        float session = DC->getCVarValue("ui_backgroundSession");
        // A value outside 1 to 16, NaN included, keeps the picture passed in. The cast drops
        // fractions, so 3.7 selects b03.
        if (session >= 1.0f && session <= 16.0f)
        {
            Com_sprintf(modernBackdropName, sizeof(modernBackdropName), "vkr2_ui/backgrounds/b%02d",
                        (int)session);
            picture = modernBackdropName;
        }
    }
    VKR_ModernImage(picture, 0.0f, 0.0f, VKR_WIDE_CANVAS_WIDTH, VKR_CANVAS_HEIGHT);
    VKR_ViewportSetDrawMode(previous);
}

// The menu viewport as the cursor and readable text see it.
static int ModernDraw_MenuViewport(vkr_viewport_t* view, bool cursorAnchors)
{
    // Voice, full-screen drawing and the main menu are plain: they ignore the height limit and
    // scale cvars. Voice also uses a 640 wide canvas and, for the cursor, a left anchor. Readable
    // text uses only the scale of the result, so its anchors stay centred.
    bool voice = VKR_MenuViewportVoice() != 0;
    bool plain =
        voice || VKR_ViewportDrawMode() == VKR_VIEWPORT_FULLSCREEN || VKR_MenuViewportMain() != 0;
    float maxHeight = plain ? 0.0f : DC->getCVarValue("ui_menuMaxHeight");
    float userScale = plain ? 1.0f : DC->getCVarValue("ui_menuScale");
    float anchorX = 0.5f;
    float anchorY = 0.5f;
    if (cursorAnchors)
    {
        anchorX = voice ? 0.0f : 0.5f;
        anchorY = plain ? 0.5f : VKR_MenuViewportAnchorY();
    }
    float canvas = voice ? 640.0f : VKR_WIDE_CANVAS_WIDTH;
    return VKR_ViewportFit(view, DC->glconfig.vidWidth, DC->glconfig.vidHeight, canvas,
                           VKR_CANVAS_HEIGHT, maxHeight, userScale, anchorX, anchorY);
}

void VKR_ModernCursor(float x, float y, qhandle_t picture, kboolean centred)
{
    if (picture < 1)
    {
        return;
    }
    vkr_viewport_t view;
    if (!ModernDraw_MenuViewport(&view, true))
    {
        return;
    }
    VKR_ViewportProject(&view, &x, &y, nullptr, nullptr);
    float size = VKR_ViewportCursorSize(DC->glconfig.vidWidth, DC->glconfig.vidHeight);
    if (centred)
    {
        // Shifts by 7/16 of the size and not by half: a 32 pixel cursor moves 14 pixels left and
        // up.
        x -= size * 0.4375f;
        y -= size * 0.4375f;
    }
    DC->setColor(nullptr);
    DC->drawStretchPic(x, y, size, size, 0.0f, 0.0f, 1.0f, 1.0f, picture);
}

// Raises a scale until a capital H stands 8 screen pixels tall, and never lowers it. With a cap of
// 20 and glyphScale and view scale both 1, the need is 8 / 20 = 0.4, so 0.3 becomes 0.4 and 0.5 is
// kept. Unusable input, or a result of 4 or more, returns the scale as given.
float VKR_ModernReadableScale(float scale, const fontInfo_t* font)
{
    if (!(scale > 0.0f) || !font || !(font->glyphScale > 0.0f) || !VKR_ModernUIEnabled())
    {
        return scale;
    }
    vkr_viewport_t view;
    if (!ModernDraw_MenuViewport(&view, false))
    {
        return scale;
    }
    const glyphInfo_t* capital = &font->glyphs[(unsigned char)'H'];
    double cap = (double)capital->top - 1.0;
    if (!(cap > 0.0))
    {
        cap = (double)capital->imageHeight;
    }
    if (!(cap > 0.0))
    {
        return scale;
    }
    double readable = MODERN_READABLE_CAP / (cap * (double)font->glyphScale * (double)view.scale);
    if (readable < 4.0 && readable > (double)scale)
    {
        return (float)readable;
    }
    return scale;
}

// true for a colour code "^x" at p (x not '^' and not the end)
static bool ModernDraw_ColourCode(const char* p)
{
    // In "^^1" the first caret is ordinary text and the second one starts a code.
    return p[0] == '^' && p[1] && p[1] != '^';
}

// Measures from the leftmost ink to the rightmost ink or the pen, whichever is further, so
// overhanging glyphs count. A glyph with pitch -1, imageWidth 10 and xSkip 8 at unit scale spans
// -1 to 9 and gives 10, where the advance alone gives 8. A limit of 0 means no limit, and a colour
// code uses up one character of it.
float VKR_ModernInkWidth(const char* text, float scale, int limit, const fontInfo_t* font)
{
    if (!text || !font)
    {
        return 0.0f;
    }
    kext_t s = (kext_t)scale * (kext_t)font->glyphScale;
    kext_t pen = 0;
    kext_t left = 0;
    kext_t right = 0;
    int count = 0;
    for (const char* p = text; *p; p++)
    {
        if (limit > 0 && count >= limit)
        {
            break;
        }
        count++;
        if (ModernDraw_ColourCode(p))
        {
            p++;
            continue;
        }
        unsigned char c = (unsigned char)*p;
        if (c < 20)
        {
            continue;
        }
        const glyphInfo_t* g = &font->glyphs[c];
        kext_t start = pen + (kext_t)g->pitch * s;
        if (start < left)
        {
            left = start;
        }
        kext_t end = start + (kext_t)g->imageWidth * s;
        if (end > right)
        {
            right = end;
        }
        pen += (kext_t)g->xSkip * s;
    }
    kext_t far = right > pen ? right : pen;
    return (float)(far - left);
}

void VKR_ModernTextDraw(float x, float y, float scale, float width, const float* color,
                        const char* text, kboolean strong)
{
    ModernDraw_Fonts();
    if (!(width > 0.0f) || !text)
    {
        return;
    }
    fontInfo_t* font = ModernDraw_Font(strong);
    if (VKR_ModernUIEnabled())
    {
        float ink = VKR_ModernInkWidth(text, scale, 0, font) + 0.01f;
        if (ink > width)
        {
            scale = scale * width / ink;
        }
    }
    char buffer[MODERN_TEXT_BUFFER];
    K_strncpyz(buffer, text, sizeof(buffer));
    int len = (int)strlen(buffer);
    // The ink fit above runs only in the modern interface, so text that is still too wide loses
    // characters from its end.
    while (len > 0 && (float)DC->textWidthExt(buffer, scale, 0, font) > width)
    {
        buffer[--len] = '\0';
    }
    if (len > 0 && buffer[len - 1] == '^')
    {
        buffer[--len] = '\0'; // no dangling colour code
    }
    vec4_t ink;
    VKR_ModernThemeColor(color, ink, 0);
    DC->drawTextExt(x, y, scale, scale, ink, buffer, 0.0f, 0, 0, font);
}

void VKR_ModernText(float x, float y, float scale, float width, const float* color,
                    const char* text, kboolean strong)
{
    ModernDraw_Fonts();
    if (!(scale > 0.0f) || !(width > 0.0f) || !text)
    {
        return;
    }
    fontInfo_t* font = ModernDraw_Font(strong);
    if (VKR_ModernUIEnabled())
    {
        // Readability comes first and the fit second, so a narrow width wins and can bring the
        // scale back below the readable size.
        scale = VKR_ModernReadableScale(scale, font);
        float w = (float)DC->textWidthExt(text, scale, 0, font) + 1.0f;
        if (w > width)
        {
            scale = scale * width / w;
        }
    }
    VKR_ModernTextDraw(x, y, scale, width, color, text, strong);
}

void VKR_ModernTextFit(float x, float y, float scale, float width, const float* color,
                       const char* text, kboolean strong)
{
    ModernDraw_Fonts();
    // VKR_ModernText shrinks to the width only in the modern interface, so the other mode is
    // handled here. Text measuring 199 in a width of 100 is scaled by 100 / 200.
    if (!VKR_ModernUIEnabled() && text && width > 0.0f)
    {
        float w = (float)DC->textWidthExt(text, scale, 0, ModernDraw_Font(strong));
        if (w > width)
        {
            scale = width / (w + 1.0f) * scale;
        }
    }
    VKR_ModernText(x, y, scale, width, color, text, strong);
}

static bool ModernDraw_SkipsForHeight(const char* p)
{
    return (unsigned char)*p < ' ' || *p == '*';
}

// The paragraph's scale: readable, unless its tallest glyphs overflow the line height.
static float ModernDraw_ParagraphScale(float scale, float lineHeight, const char* text)
{
    const fontInfo_t* font = &modernRegular;
    float readable = VKR_ModernReadableScale(scale, font);
    int top = 0;
    int bottom = 0;
    for (const char* p = text; *p; p++)
    {
        if (ModernDraw_ColourCode(p))
        {
            p++;
            continue;
        }
        if (ModernDraw_SkipsForHeight(p))
        {
            continue;
        }
        const glyphInfo_t* g = &font->glyphs[(unsigned char)*p];
        if (g->top > top)
        {
            top = g->top;
        }
        if (g->imageHeight - g->top > bottom)
        {
            bottom = g->imageHeight - g->top;
        }
    }
    // Adds the highest rise and the deepest drop, which may come from different glyphs. With 20
    // above, 5 below and glyphScale 1, a readable 0.5 needs 12.5, so a line height of 10 gives 10
    // / 25 = 0.4.
    float d = (float)(top + bottom) * font->glyphScale;
    if (lineHeight > 0.0f && readable * d > lineHeight && d > 0.0f)
    {
        return lineHeight / d;
    }
    return readable;
}

void VKR_ModernParagraph(float x, float y, float scale, float width, float lineHeight, int maxLines,
                         const float* color, const char* text)
{
    ModernDraw_Fonts();
    if (maxLines < 1 || !text)
    {
        return;
    }
    if (VKR_ModernUIEnabled())
    {
        scale = ModernDraw_ParagraphScale(scale, lineHeight, text);
    }
    const char* p = text;
    // Each pass fills one row, and text left after maxLines is not drawn. Two line breaks in a row
    // give an empty row.
    for (int row = 0; row < maxLines && *p; row++)
    {
        while (*p == ' ' || *p == '\r')
        {
            p++;
        }
        char line[MODERN_LINE_BUFFER];
        int len = 0;
        int lastSpace = -1;
        const char* spaceNext = nullptr;
        bool brokeByWidth = false;
        line[0] = '\0';
        while (*p && *p != '\n' && *p != '*' && len < MODERN_LINE_BUFFER - 1)
        {
            if (*p == ' ')
            {
                lastSpace = len;
                spaceNext = p + 1;
            }
            line[len++] = *p++;
            line[len] = '\0';
            if ((float)DC->textWidthExt(line, scale, 0, &modernRegular) <= width)
            {
                continue;
            }
            // On overflow the line goes back to its last space and reading resumes after it. A
            // word without a space is split before the character that overflowed. A single
            // character that is too wide is kept, or the loop would never get past it.
            if (lastSpace >= 0)
            {
                line[lastSpace] = '\0';
                p = spaceNext;
            }
            else if (len > 1)
            {
                line[--len] = '\0';
                p--;
            }
            brokeByWidth = true;
            break;
        }
        // only a '*' or line feed that ended this line is consumed here
        if (!brokeByWidth && (*p == '\n' || *p == '*'))
        {
            p++;
        }
        VKR_ModernTextDraw(x, y + (float)row * lineHeight, scale, width, color, line, kfalse);
    }
}

// An unknown total gives -1, which VKR_ModernBar shows as a moving block. Otherwise 30 of 120
// gives 0.25, and 130 of 120 is held at 1.
float VKR_ModernProgress(int used, int expected)
{
    if (expected <= 0)
    {
        return -1.0f;
    }
    if (used <= 0)
    {
        return 0.0f;
    }
    if (used >= expected)
    {
        return 1.0f;
    }
    return (float)used / (float)expected;
}

// Counts at most 64 entries and rounds up: 17 entries at 8 rows make 16 / 8 + 1 = 3 pages, while
// 16 make 15 / 8 + 1 = 2. An empty list still has one page.
int VKR_ModernRosterPages(int count, int rows)
{
    if (count <= 0 || rows <= 0)
    {
        return 1;
    }
    int capped = count < 64 ? count : 64;
    return (capped - 1) / rows + 1;
}

kboolean VKR_ModernHiddenStats(int gameType, int killMessages, int health, int pmType)
{
    return (gameType == 5 && !killMessages && health > 0 && pmType != 5) ? ktrue : kfalse;
}

void VKR_PlatformWindowInit(void) {}

int VKR_PlatformWindowMinimize(void)
{
    return 0;
}
