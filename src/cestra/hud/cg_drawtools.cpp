// The client's 2D toolkit: the canvas-to-screen mapping, fills, bars, pictures, the
// character sheet, the outline-font painter and its measures, digit fields, wrapping and
// colour helpers. A caret followed by any byte but NUL and another caret is a colour code:
// never drawn, never counted. Glyph tables are indexed by unsigned bytes.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "cg_hud.h"
#include "k_ext.h"

// Turns canvas rectangles into screen pixels and hands them to the renderer as stretched pictures.
// Text takes one of two routes, fixed cells of a character sheet through sheetString or font
// glyphs through CG_Text_Paint_Ext, and both end in drawScaledPic. Border strips instead convert
// their rectangle once and then work in pixels. The shared state is this switch, read at each
// conversion, and the renderer's current colour: bare pictures and strips inherit it, while fills
// and strings set it and clear it afterwards. The measuring functions step through text by the
// same rules as the painters, so codes and doubled carets count alike in both.
int vkr_uiCoordinates;

namespace
{
const float kColorWhite[4] = {1, 1, 1, 1};
const float kColorBlack[4] = {0, 0, 0, 1};

// The mask folds the result into 0 to 31, so the table needs 32 entries and no code byte can index
// past them: '1' gives 1, 'a' (97 - 48 = 49) gives 17 and a space (-16) gives 16.
const float* colorCode(char c)
{
    return g_color_table[(c - '0') & 31];
}

// Takes canvas units and draws in the current colour. A caller that already holds pixels must not
// come through here, or its values would be scaled twice.
void drawScaledPic(float x, float y, float w, float h, float s1, float t1, float s2, float t2,
                   qhandle_t shader)
{
    CG_AdjustFrom640(&x, &y, &w, &h);
    trap_R_DrawStretchPic(x, y, w, h, s1, t1, s2, t2, shader);
}

// the pixel thickness of a strip of `size` units along one axis
float stripThickness(float size, bool horizontal)
{
    float w = 1, h = 1;
    // When the viewport call succeeds, the factors it fills in replace the screen scales.
    // Otherwise 2 units at a horizontal screen scale of 3 make 6 pixels.
    if (CG_HudViewportDimensions(&w, &h, vkr_uiCoordinates))
        return size * (horizontal ? w : h);
    return size * (horizontal ? cgs.screenXScale : cgs.screenYScale);
}

// Expects pixels and a colour already set. Both strips lie inside the rectangle: with x 100, w 50
// and thickness 2 they start at 100 and 148.
void sidesInPixels(float x, float y, float w, float h, float thickness)
{
    qhandle_t white = cgs.media.whiteShader;
    trap_R_DrawStretchPic(x, y, thickness, h, 0, 0, 0, 0, white);
    trap_R_DrawStretchPic(x + w - thickness, y, thickness, h, 0, 0, 0, 0, white);
}

void topBottomInPixels(float x, float y, float w, float h, float thickness)
{
    qhandle_t white = cgs.media.whiteShader;
    trap_R_DrawStretchPic(x, y, w, thickness, 0, 0, 0, 0, white);
    trap_R_DrawStretchPic(x, y + h - thickness, w, thickness, 0, 0, 0, 0, white);
}

void sheetChar(float x, float y, float w, float h, int ch, qhandle_t sheet)
{
    // The mask keeps row and column on the sheet whatever integer comes in. A space draws nothing,
    // and moving on to the next cell is the caller's task.
    ch &= 255;
    if (ch == ' ')
        return;
    // The sheet has 16 by 16 cells, each 1/16 of the texture wide and high. The low four bits pick
    // the column and the high four the row: 'A' (65) is column 1, row 4, so s starts at 0.0625 and
    // t at 0.25.
    float col = (float)(ch & 15) * 0.0625f;
    float row = (float)(ch >> 4) * 0.0625f;
    drawScaledPic(x, y, w, h, col, row, col + 0.0625f, row + 0.0625f, sheet);
}

// one pass of a character-sheet string; the shadow pass skips codes and draws in `base`
void sheetPass(float x, float y, const char* s, const float* base, bool honourCodes, int cw, int ch,
               int maxChars, qhandle_t sheet)
{
    // Codes change this copy, while `base` stays intact for "^*" and as the source of the alpha.
    vec4_t color;
    Vector4Copy(base, color);
    trap_R_SetColor(color);
    int count = 0;
    while (*s && count < maxChars)
    {
        if (K_IsColorString(s))
        {
            if (honourCodes)
            {
                if (s[1] == '*')
                    Vector4Copy(base, color);
                else
                {
                    // A code replaces red, green and blue only; keeping the alpha of `base` lets a
                    // fading string fade in all its colours.
                    VectorCopy(colorCode(s[1]), color);
                    color[3] = base[3];
                }
                trap_R_SetColor(color);
            }
            // Neither x nor count moves for a code, so maxChars limits drawn cells, not bytes.
            s += 2;
            continue;
        }
        if (s[0] == K_COLOR_ESCAPE && s[1] == K_COLOR_ESCAPE)
            s++; // "^^" draws one caret
        sheetChar(x, y, (float)cw, (float)ch, (unsigned char)*s, sheet);
        x += cw;
        s++;
        count++;
    }
}

void sheetString(int x, int y, const char* string, const float* setColor, bool forceColor,
                 int shadowX, int shadowY, int cw, int ch, int maxChars, qhandle_t sheet)
{
    if (!string)
        return;
    if (maxChars <= 0)
        maxChars = 32767;
    // The shadow goes first so that the text covers it, and it borrows the text's alpha so that
    // both fade together.
    if (shadowX || shadowY)
    {
        float shadow[4] = {0, 0, 0, setColor ? setColor[3] : 1};
        sheetPass((float)(x + shadowX), (float)(y + shadowY), string, shadow, false, cw, ch,
                  maxChars, sheet);
    }
    // With forceColor the codes are still stepped over but no longer change the colour.
    sheetPass((float)x, (float)y, string, setColor ? setColor : kColorWhite, !forceColor, cw, ch,
              maxChars, sheet);
    trap_R_SetColor(nullptr);
}

// characters the budget allows: the byte length, or limit when 0 < limit < length
int textBudget(const char* text, int limit)
{
    // The byte length includes colour codes, so the budget can exceed what is drawn: "^1Hi"
    // without a limit gives 4 for two characters. The loops that use it must therefore also stop
    // at the terminator.
    int len = (int)std::strlen(text);
    return (limit > 0 && limit < len) ? limit : len;
}

} // namespace

// Rewrites all four values in place, so a rectangle must pass through only once. If the HUD
// viewport handles the conversion, its result stands and the scaling below is skipped.
void CG_AdjustFrom640(float* x, float* y, float* w, float* h)
{
    if (CG_HudViewportAdjust(x, y, w, h, vkr_uiCoordinates))
        return;
    kext_t xs = cgs.screenXScale, ys = cgs.screenYScale;
    if (vkr_uiCoordinates)
    {
        // The wide canvas is 640 / 0.75 = 853.33 units across, so this factor brings its full
        // width onto the 640-unit screen scale.
        const kext_t K = (kext_t)0.75000006f;
        int vw = cgs.glconfig.vidWidth, vh = cgs.glconfig.vidHeight;
        *x = (float)(xs * *x * K);
        *w = (float)(xs * *w * K);
        // On a 4:3 screen the 480 rows shrink to 360 and are centred: before ys is applied, y 0
        // lands at 60 and y 480 at 420. The comparison is made in long long so that large sizes
        // can't overflow, and a height of zero or less is caught here because the next step
        // divides by it.
        if ((long long)vw * 480 == (long long)vh * 640 || vh <= 0)
        {
            *y = (float)(((kext_t)*y + 80) * ys * K);
            *h = (float)(ys * *h * K);
            return;
        }
        // v is the screen width measured at 480 rows and m its share of 853.33, which keeps
        // proportions and centres the canvas on row 240. At 1680 x 1050 v is 768 and m is 0.9, so
        // y 0 lands at 24 and y 480 at 456 before ys. At 16:9 m is 1 and only ys remains.
        kext_t v = (kext_t)vw * 480 / (kext_t)vh;
        kext_t m = v * (kext_t)0.001171875f;
        *y = (float)(((kext_t)*y + 240 * (1 / m - 1)) * m * ys);
        *h = (float)(m * ys * *h);
        return;
    }
    *x = (float)(*x * xs);
    *y = (float)(*y * ys);
    *w = (float)(*w * xs);
    *h = (float)(*h * ys);
}

void CG_FillRect(float x, float y, float width, float height, const float* color)
{
    trap_R_SetColor(color);
    drawScaledPic(x, y, width, height, 0, 0, 0, 0, cgs.media.whiteShader);
    trap_R_SetColor(nullptr);
}

void CG_FillRectGradient(float x, float y, float width, float height, const float* color,
                         const float* gradcolor, int gradientType)
{
    trap_R_SetColor(color);
    CG_AdjustFrom640(&x, &y, &width, &height);
    trap_R_DrawStretchPicGradient(x, y, width, height, 0, 0, 0, 0, cgs.media.whiteShader, gradcolor,
                                  gradientType);
    trap_R_SetColor(nullptr);
}

void CG_DrawSides(float x, float y, float w, float h, float size)
{
    // The rectangle must be converted before the strips are placed, since sidesInPixels works in
    // pixels. `size` is converted apart from it, by the horizontal scale alone.
    CG_AdjustFrom640(&x, &y, &w, &h);
    sidesInPixels(x, y, w, h, stripThickness(size, true));
}

void CG_DrawTopBottom(float x, float y, float w, float h, float size)
{
    CG_AdjustFrom640(&x, &y, &w, &h);
    topBottomInPixels(x, y, w, h, stripThickness(size, false));
}

// `size` is already in pixels here, so the border keeps its thickness at every resolution while
// the rectangle still scales.
void CG_DrawSides_NoScale(float x, float y, float w, float h, float size)
{
    CG_AdjustFrom640(&x, &y, &w, &h);
    sidesInPixels(x, y, w, h, size);
}

void CG_DrawTopBottom_NoScale(float x, float y, float w, float h, float size)
{
    CG_AdjustFrom640(&x, &y, &w, &h);
    topBottomInPixels(x, y, w, h, size);
}

void CG_DrawRect(float x, float y, float width, float height, float size, const float* color)
{
    // Set once around both calls, because the strip functions only inherit the current colour.
    trap_R_SetColor(color);
    CG_DrawTopBottom(x, y, width, height, size);
    CG_DrawSides(x, y, width, height, size);
    trap_R_SetColor(nullptr);
}

void CG_DrawRect_FixedBorder(float x, float y, float width, float height, int border,
                             const float* color)
{
    trap_R_SetColor(color);
    CG_DrawTopBottom_NoScale(x, y, width, height, (float)border);
    CG_DrawSides_NoScale(x, y, width, height, (float)border);
    trap_R_SetColor(nullptr);
}

void CG_FilledBar(float x, float y, float w, float h, const float* startColor,
                  const float* endColor, const float* bgColor, float frac, int flags)
{
    // The negated test also turns NaN into 0, which a plain `frac < 0` would let through.
    if (!(frac >= 0))
        frac = 0;
    if (frac > 1)
        frac = 1;
    static const float defaultBg[4] = {1, 1, 1, 0.25f};
    const float* background = (flags & BAR_BG) && bgColor ? bgColor : defaultBg;
    vec4_t fill;
    const float* start = startColor ? startColor : kColorWhite;
    // Without an end colour the lerp flag has no effect. The blend uses the clamped fraction, so
    // 0.25 mixes three quarters of the start colour with one quarter of the end colour.
    if ((flags & BAR_LERP_COLOR) && endColor)
        for (int i = 0; i < 4; i++)
            fill[i] = start[i] * (1 - frac) + endColor[i] * frac;
    else
        Vector4Copy(start, fill);

    if (flags & BAR_BG)
    {
        // The background covers the whole rectangle before the fill area is inset: not at all for
        // X0Y0, 6 units at top and bottom for X0Y5, otherwise 2 units on each side. A 100 x 10 bar
        // thus leaves 96 x 6 for the fill.
        CG_FillRect(x, y, w, h, background);
        if (flags & BAR_BGSPACING_X0Y0)
        {
        }
        else if (flags & BAR_BGSPACING_X0Y5)
        {
            y += 6;
            h -= 12;
        }
        else
        {
            x += 2;
            y += 2;
            w -= 4;
            h -= 4;
        }
    }
    bool vertical = (flags & BAR_VERT) != 0;
    // The references let the same steps serve both directions; they change y and h for a vertical
    // bar, x and w otherwise.
    float& pos = vertical ? y : x;
    float& length = vertical ? h : w;
    float filled = length * frac;
    // BAR_LEFT anchors the fill at the far end and BAR_CENTER in the middle. The shift needs the
    // full length, so it comes before length is overwritten: with length 96 and frac 0.25 the fill
    // is 24 long and starts 72 or 36 units further on.
    if (flags & BAR_LEFT)
        pos += length * (1 - frac);
    else if (flags & BAR_CENTER)
        pos += length * (1 - frac) / 2;
    length = filled;
    CG_FillRect(x, y, w, h, fill);
}

void CG_HorizontalPercentBar(float x, float y, float width, float height, float percent)
{
    static const vec4_t fill = {1, 1, 1, 0.3f}, background = {0.5f, 0.5f, 0.5f, 0.3f};
    CG_FilledBar(x, y, width, height, fill, NULL, background, percent, 24);
}

void CG_HorizontalPercentBarColor(float x, float y, float width, float height, const float* color,
                                  const float* bgcolor, float percent)
{
    CG_FilledBar(x, y, width, height, color, NULL, bgcolor, percent, 24);
}

void CG_VerticalPercentBarColor(float x, float y, float width, float height, const float* color,
                                const float* bgcolor, float percent)
{
    // vertical, anchored at the bottom, with a background
    CG_FilledBar(x, y, width, height, color, NULL, bgcolor, percent, 29);
}

void CG_DrawPic(float x, float y, float width, float height, qhandle_t hShader)
{
    // A negative size is made positive and the texture range reversed instead, so a width of -32
    // draws 32 units wide, mirrored, from the same x.
    float s0 = 0, s1 = 1, t0 = 0, t1 = 1;
    if (width < 0)
    {
        width = -width;
        s0 = 1;
        s1 = 0;
    }
    if (height < 0 || std::isnan(height))
    {
        height = std::isnan(height) ? height : -height;
        t0 = 1;
        t1 = 0;
    }
    drawScaledPic(x, y, width, height, s0, t0, s1, t1, hShader);
}

void CG_DrawPicST(float x, float y, float width, float height, float s0, float t0, float s1,
                  float t1, qhandle_t hShader)
{
    drawScaledPic(x, y, width, height, s0, t0, s1, t1, hShader);
}

void CG_DrawRotatedPic(float x, float y, float width, float height, qhandle_t hShader, float angle)
{
    CG_AdjustFrom640(&x, &y, &width, &height);
    trap_R_DrawRotatedPic(x, y, width, height, 0, 0, 1, 1, hShader, angle);
}

void CG_DrawChar(int x, int y, int width, int height, int ch)
{
    sheetChar((float)x, (float)y, (float)width, (float)height, ch, cgs.media.charsetShader);
}

void CG_DrawChar2(int x, int y, int width, int height, int ch)
{
    sheetChar((float)x, (float)y, (float)width, (float)height, ch, cgs.media.menucharsetShader);
}

void CG_DrawStringExt(int x, int y, const char* string, const float* setColor, kboolean forceColor,
                      kboolean shadow, int charWidth, int charHeight, int maxChars)
{
    sheetString(x, y, string, setColor, forceColor != 0, shadow ? 1 : 0, shadow ? 1 : 0, charWidth,
                charHeight, maxChars, cgs.media.charsetShader);
}

void CG_DrawStringExt_Shadow(int x, int y, const char* string, const float* setColor,
                             kboolean forceColor, int shadow, int charWidth, int charHeight,
                             int maxChars)
{
    // Any nonzero `shadow` gives the same result; the offset depends on the cell size, per axis.
    // An 8 x 16 cell gets a shadow 1 unit right and 2 down.
    int sx = shadow ? (charWidth >= 12 ? 2 : 1) : 0;
    int sy = shadow ? (charHeight >= 12 ? 2 : 1) : 0;
    sheetString(x, y, string, setColor, forceColor != 0, sx, sy, charWidth, charHeight, maxChars,
                cgs.media.menucharsetShader);
}

void CG_DrawStringExt2(int x, int y, const char* string, const float* setColor, kboolean forceColor,
                       kboolean shadow, int charWidth, int charHeight, int maxChars)
{
    CG_DrawStringExt_Shadow(x, y, string, setColor, forceColor, shadow ? 2 : 0, charWidth,
                            charHeight, maxChars);
}

void CG_DrawStringExt3(int x, int y, const char* string, const float* setColor, kboolean forceColor,
                       kboolean shadow, int charWidth, int charHeight, int maxChars)
{
    if (!string)
        return;
    // Moves the start left by one cell per byte, so a plain string of 5 characters at width 16
    // starts 80 units earlier and ends at x.
    x -= charWidth * (int)std::strlen(string);
    CG_DrawStringExt_Shadow(x, y, string, setColor, forceColor, shadow ? 1 : 0, charWidth,
                            charHeight, maxChars);
}

void CG_DrawBigString(int x, int y, const char* s, float alpha)
{
    float color[4] = {1, 1, 1, alpha};
    CG_DrawStringExt_Shadow(x, y, s, color, kfalse, 2, 16, 16, 0);
}

void CG_DrawBigStringColor(int x, int y, const char* s, const float* color)
{
    CG_DrawStringExt_Shadow(x, y, s, color, kfalse, 2, 16, 16, 0);
}

void CG_DrawBigString2(int x, int y, const char* s, float alpha)
{
    float color[4] = {1, 1, 1, alpha};
    CG_DrawStringExt3(x, y, s, color, kfalse, ktrue, 16, 16, 0);
}

void CG_DrawBigStringColor2(int x, int y, const char* s, const float* color)
{
    CG_DrawStringExt3(x, y, s, color, kfalse, ktrue, 16, 16, 0);
}

void CG_DrawSmallString(int x, int y, const char* s, float alpha)
{
    float color[4] = {1, 1, 1, alpha};
    CG_DrawStringExt(x, y, s, color, kfalse, kfalse, 8, 16, 0);
}

void CG_DrawSmallStringColor(int x, int y, const char* s, const float* color)
{
    CG_DrawStringExt(x, y, s, color, ktrue, kfalse, 8, 16, 0);
}

int CG_DrawStrlen(const char* str)
{
    int count = 0;
    while (str && *str)
    {
        // Counts what would be drawn: "^1Hi^^" gives 3, for H, i and one caret.
        if (K_IsColorString(str))
        {
            str += 2;
            continue;
        }
        if (str[0] == K_COLOR_ESCAPE && str[1] == K_COLOR_ESCAPE)
            str++;
        count++;
        str++;
    }
    return count;
}

int CG_Text_Width_Ext(const char* text, float scale, int limit, const fontInfo_t* font)
{
    if (!text || !font)
        return 0;
    int budget = textBudget(text, limit);
    float sum = 0;
    for (const char* s = text; *s && budget > 0;)
    {
        if (K_IsColorString(s))
        {
            s += 2;
            continue;
        }
        if (s[0] == K_COLOR_ESCAPE && s[1] == K_COLOR_ESCAPE)
            s++; // "^^" is one caret
        // The cast to unsigned char matters where char is signed: a byte above 127 would otherwise
        // index before the table.
        sum += font->glyphs[(unsigned char)*s].xSkip;
        budget--;
        s++;
    }
    // Scaling waits until the end, so truncation happens once for the whole text: advances of 10
    // and 13 at a combined scale of 0.5 give 11.
    return (int)(font->glyphScale * scale * sum);
}

int CG_Text_Height_Ext(const char* text, float scale, int limit, const fontInfo_t* font)
{
    if (!text || !font)
        return 0;
    int budget = textBudget(text, limit);
    float most = 0;
    for (const char* s = text; *s && budget > 0;)
    {
        if (K_IsColorString(s))
        {
            s += 2;
            continue;
        }
        if (s[0] == K_COLOR_ESCAPE && s[1] == K_COLOR_ESCAPE)
            s++;
        // The tallest glyph decides, so the result depends on the letters used and not on a fixed
        // line height.
        float height = (float)font->glyphs[(unsigned char)*s].height;
        if (height > most)
            most = height;
        budget--;
        s++;
    }
    return (int)(font->glyphScale * scale * most);
}

void CG_Text_PaintChar(float x, float y, float width, float height, float scale, float s, float t,
                       float s2, float t2, qhandle_t hShader)
{
    CG_Text_PaintChar_Ext(x, y, width, height, scale, scale, s, t, s2, t2, hShader);
}

void CG_Text_PaintChar_Ext(float x, float y, float w, float h, float scalex, float scaley, float s,
                           float t, float s2, float t2, qhandle_t hShader)
{
    // Only the size is scaled here; x and y must already be final canvas positions.
    w *= scalex;
    h *= scaley;
    drawScaledPic(x, y, w, h, s, t, s2, t2, hShader);
}

void CG_Text_Paint_Ext(float x, float y, float scalex, float scaley, const float* color,
                       const char* text, float adjust, int limit, int style, const fontInfo_t* font)
{
    if (!text || !font)
        return;
    const float* base = color ? color : kColorWhite;
    vec4_t working;
    Vector4Copy(base, working);
    trap_R_SetColor(working);
    float gs = font->glyphScale;
    int budget = textBudget(text, limit);
    // The offset is in canvas units and doesn't grow with the text scale.
    int shadowOffset = style == ITEM_TEXTSTYLE_SHADOWED       ? 1
                       : style == ITEM_TEXTSTYLE_SHADOWEDMORE ? 2
                                                              : 0;
    for (const char* s = text; *s && budget > 0;)
    {
        if (K_IsColorString(s))
        {
            if (s[1] == '*')
                Vector4Copy(base, working);
            else
            {
                VectorCopy(colorCode(s[1]), working);
                working[3] = base[3];
            }
            trap_R_SetColor(working);
            s += 2;
            continue;
        }
        if (s[0] == K_COLOR_ESCAPE && s[1] == K_COLOR_ESCAPE)
            s++; // "^^" draws one caret and the next character normally
        const glyphInfo_t* g = &font->glyphs[(unsigned char)*s];
        // x is the pen position and y the baseline: pitch shifts the image sideways from the pen,
        // and top lifts it above the baseline.
        float gx = x + g->pitch * gs * scalex;
        float gy = y - g->top * gs * scaley;
        if (shadowOffset)
        {
            float shadow[4] = {0, 0, 0, working[3]};
            trap_R_SetColor(shadow);
            CG_Text_PaintChar_Ext(gx + shadowOffset, gy + shadowOffset, (float)g->imageWidth,
                                  (float)g->imageHeight, gs * scalex, gs * scaley, g->s, g->t,
                                  g->s2, g->t2, g->glyph);
            // The shadow replaced the renderer's colour, so the text colour must be restored
            // before the glyph itself is painted.
            trap_R_SetColor(working);
        }
        CG_Text_PaintChar_Ext(gx, gy, (float)g->imageWidth, (float)g->imageHeight, gs * scalex,
                              gs * scaley, g->s, g->t, g->s2, g->t2, g->glyph);
        // `adjust` is added after scaling, once per drawn character.
        x += g->xSkip * gs * scalex + adjust;
        budget--;
        s++;
    }
    trap_R_SetColor(nullptr);
}

void CG_Text_Paint_Centred_Ext(float x, float y, float scalex, float scaley, const float* color,
                               const char* text, float adjust, int limit, int style,
                               const fontInfo_t* font)
{
    x -= CG_Text_Width_Ext(text, scalex, limit, font) * 0.5f;
    CG_Text_Paint_Ext(x, y, scalex, scaley, color, text, adjust, limit, style, font);
}

int CG_DrawField(int x, int y, int width, int value, int charWidth, int charHeight,
                 kboolean dodrawpic, kboolean leftAlign)
{
    if (width < 1)
        return 0;
    // More than five digits are not supported, and the two tables below rely on this cap for their
    // index.
    if (width > 5)
        width = 5;
    // Indexed by width, with entry 0 unused. A minus sign takes one place, so width 3 holds -99 to
    // 999.
    static const int lowest[] = {0, 0, -9, -99, -999};
    static const int highest[] = {0, 9, 99, 999, 9999};
    if (width < 5)
    {
        if (value < lowest[width])
            value = lowest[width];
        if (value > highest[width])
            value = highest[width];
    }
    char num[16];
    std::snprintf(num, sizeof(num), "%i", value);
    int l = (int)std::strlen(num);
    if (l > width)
        l = width;
    // Right alignment leaves a gap of 2 units: 42 at x 100 with 10-unit digits starts at 100 - 22
    // = 78.
    if (!leftAlign)
        x -= charWidth * l + 2;
    int startx = x;
    if (dodrawpic)
        for (int i = 0; i < l; i++)
        {
            // Digits use pictures 0 to 9 and the minus sign picture 10.
            int frame = num[i] == '-' ? 10 : num[i] - '0';
            CG_DrawPic((float)x, (float)y, (float)charWidth, (float)charHeight,
                       cgHudMedia.numberShaders[frame]);
            x += charWidth;
        }
    // The start is returned even when nothing was drawn, so a caller can use the function just to
    // find the position.
    return startx;
}

void CG_FitTextToWidth_Ext(char* instr, float scale, float w, int size, const fontInfo_t* font)
{
    if (!instr || size <= 0)
        return;
    // The text is rebuilt in `instr` itself, so it is read from a copy; input beyond 1023 bytes is
    // dropped.
    char source[1024];
    K_strncpyz(source, instr, sizeof(source));
    std::memset(instr, 0, (size_t)size);
    // one byte stays for the terminator and one for an inserted break
    int room = size - 1;
    int out = 0, lineStart = 0, lastSpace = -1;
    for (const char* in = source; *in && out < room; in++)
    {
        instr[out++] = *in;
        if (*in == '\n')
        {
            lineStart = out;
            lastSpace = -1;
            continue;
        }
        if (*in == ' ')
            lastSpace = out - 1;
        if (in[1] == '\n')
            continue;
        instr[out] = 0;
        // The line is measured again after each added character, which needs the terminator just
        // written at `out`.
        if (CG_Text_Width_Ext(instr + lineStart, scale, 0, font) <= w)
            continue;
        // Turning the last space into the break adds no byte. What follows it is a single
        // unfinished word, so the new line has no space yet.
        if (lastSpace >= lineStart)
        {
            instr[lastSpace] = '\n';
            lineStart = lastSpace + 1;
            lastSpace = -1;
        }
        else if (out - 1 > lineStart && out < room)
        {
            instr[out] = instr[out - 1];
            instr[out - 1] = '\n';
            out++;
            lineStart = out - 1;
        }
    }
    // Nonempty text always ends with a break. When the buffer is full, the break takes the place
    // of the last character.
    if (out > 0 && instr[out - 1] != '\n')
    {
        if (out >= room)
            out = room - 1;
        instr[out++] = '\n';
    }
    instr[out] = 0;
}

const float* CG_FadeColor(int startMsec, int totalMsec)
{
    // The returned pointer refers to this one buffer, so the next call overwrites the colour.
    static vec4_t color;
    // A start of 0 stands for "not started".
    if (startMsec == 0)
        return nullptr;
    // wide: a start ahead of the clock and a long total reach past the int range
    long long t = (long long)cg.time - startMsec;
    if (t >= totalMsec)
        return nullptr;
    long long left = totalMsec - t;
    color[0] = color[1] = color[2] = 1;
    // Opaque until the last 200 ms, then a linear fade: 900 ms into a total of 1000 leaves 100, so
    // alpha is 0.5.
    color[3] = left < 200 ? (float)left / 200.0f : 1.0f;
    return color;
}

const float* CG_TeamColor(int team)
{
    static const vec4_t red = {1, 0.2f, 0.2f, 1}, blue = {0.2f, 0.2f, 1, 1},
                        spectator = {0.7f, 0.7f, 0.7f, 1}, other = {1, 1, 1, 1};
    switch (team)
    {
    case TEAM_AXIS:
        return red;
    case TEAM_ALLIES:
        return blue;
    case TEAM_SPECTATOR:
        return spectator;
    default:
        return other;
    }
}

void CG_GetColorForHealth(int health, vec4_t hcolor)
{
    if (health <= 0)
    {
        Vector4Copy(kColorBlack, hcolor);
        return;
    }
    hcolor[0] = 1;
    hcolor[3] = 1;
    // Blue falls to 0 between 99 and 66, then green between 60 and 30: health 100 is white, 60
    // yellow, 45 orange (green 0.5) and below 30 red.
    hcolor[2] = health >= 100 ? 1 : (health < 66 ? 0 : (health - 66) / 33.0f);
    hcolor[1] = health > 60 ? 1 : (health < 30 ? 0 : (health - 30) / 30.0f);
}
