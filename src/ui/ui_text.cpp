// Text and outline drawing of the menu module: measuring and painting glyph texts with
// colour codes, the cursor and ticker painters, word wrapping, outlines, and the size and
// time formatters.
#include <cstring>

#include "ui_local.h"

// Measures strings and turns them into glyph pictures with the same font tables. Positions and
// sizes are in 640 by 480 canvas units, which UI_AdjustFrom640 converts just before a picture is
// drawn. Colour codes take up no width and do not count towards a limit, except in the cursor
// painter, which shows them as typed. The active font index in uiInfo is shared state: set it
// before measuring and keep it until the text is painted.
#define STYLE_SHADOWED     3
#define STYLE_SHADOWEDMORE 6

fontInfo_t* UI_ActiveFont(void)
{
    int font = uiInfo.activeFont;
    if (font < 0 || font >= UI_FONT_COUNT) // the index comes from menu data
    {
        font = 0;
    }
    return &uiInfo.uiDC.Assets.fonts[font];
}

// Stores the index unchecked; UI_ActiveFont does the range test at each use, so a bad index falls
// back to font 0 there.
void Text_SetActiveFont(int font)
{
    uiInfo.activeFont = font;
}

// characters handled: at most limit when 0 < limit < length
static int Text_Count(const char* text, int limit)
{
    // Zero or a negative limit means the whole text. The length includes the characters of colour
    // codes, so loops that skip codes also need their test for the terminator.
    int len = K_strlenInt(text);
    return (limit > 0 && len > limit) ? limit : len;
}

// "^c" with c neither NUL nor '^'
static bool Text_IsColorCode(const char* s)
{
    // "^^" is no code: the first '^' is an ordinary character and the second is tested with what
    // follows it, so "^^1" yields a visible '^' and then colour code 1. Refusing NUL keeps the
    // callers' step of two from jumping over the terminator.
    return s[0] == '^' && s[1] != '\0' && s[1] != '^';
}

// The cast matters where char is signed: the byte 0xE4 must select glyph 228, not index -28.
static const glyphInfo_t* Text_Glyph(const fontInfo_t* font, char c)
{
    return &font->glyphs[(unsigned char)c];
}

// Adds up the advances in font units and scales once at the end, cutting the fraction off:
// advances 10 and 13 at scale 0.5 and glyphScale 1 give 11.5 and so 11. The painters' extra adjust
// per character is not included.
int Text_Width_Ext(const char* text, float scale, int limit, fontInfo_t* font)
{
    if (!text)
    {
        return 0;
    }
    float sum = 0;
    int count = 0, len = Text_Count(text, limit);
    const char* s = text;
    while (*s && count < len)
    {
        if (Text_IsColorCode(s))
        {
            s += 2;
            continue;
        }
        sum += Text_Glyph(font, *s)->xSkip;
        s++;
        count++;
    }
    return (int)(sum * scale * font->glyphScale);
}

int Text_Width(const char* text, float scale, int limit)
{
    return Text_Width_Ext(text, scale, limit, UI_ActiveFont());
}

int Text_Height_Ext(const char* text, float scale, int limit, fontInfo_t* font)
{
    if (!text)
    {
        return 0;
    }
    float max = 0;
    int count = 0, len = Text_Count(text, limit);
    const char* s = text;
    while (*s && count < len)
    {
        if (Text_IsColorCode(s))
        {
            s += 2;
            continue;
        }
        const glyphInfo_t* g = Text_Glyph(font, *s);
        if (max < g->height)
        {
            max = (float)g->height;
        }
        s++;
        count++;
    }
    return (int)(max * scale * font->glyphScale);
}

int Text_Height(const char* text, float scale, int limit)
{
    return Text_Height_Ext(text, scale, limit, UI_ActiveFont());
}

int Multiline_Text_Width(const char* text, float scale, int limit)
{
    if (!text)
    {
        return 0;
    }
    fontInfo_t* font = UI_ActiveFont();
    float widest = 0, line = 0;
    int count = 0, len = Text_Count(text, limit);
    const char* s = text;
    while (*s && count < len)
    {
        if (Text_IsColorCode(s))
        {
            s += 2;
            continue;
        }
        if (*s == '\n')
        {
            line = 0;
        }
        else
        {
            line += Text_Glyph(font, *s)->xSkip;
            if (line > widest)
            {
                widest = line;
            }
        }
        s++;
        count++;
    }
    return (int)(widest * scale * font->glyphScale);
}

int Multiline_Text_Height(const char* text, float scale, int limit)
{
    if (!text)
    {
        return 0;
    }
    fontInfo_t* font = UI_ActiveFont();
    float tallest = 0, total = 0;
    int count = 0, len = Text_Count(text, limit);
    const char* s = text;
    while (*s && count < len)
    {
        if (Text_IsColorCode(s))
        {
            s += 2;
            continue;
        }
        if (*s == '\n')
        {
            total = (total == 0 ? 5 : total) + tallest; // the gap once, at the first break
            tallest = 0;
        }
        else if (tallest < Text_Glyph(font, *s)->height)
        {
            tallest = (float)Text_Glyph(font, *s)->height;
        }
        s++;
        count++;
    }
    float sum = total > 0 ? total + tallest : tallest;
    return (int)(sum * scale * font->glyphScale);
}

// the caller's colour after theming
static void Text_ThemedColor(const float* color, vec4_t out)
{
    static const vec4_t white = {1, 1, 1, 1};
    const float* source = color ? color : white;
    if (VKR_ModernUIEnabled())
    {
        VKR_ModernThemeColor(source, out, 0);
        return;
    }
    Vector4Copy(source, out);
}

// colour code c: table colour, caller's alpha; "^*" restores the caller's colour
static void Text_ApplyColorCode(char c, const vec4_t callerColor, vec4_t current)
{
    if (c == '*')
    {
        Vector4Copy(callerColor, current);
        return;
    }
    // The mask keeps the index within 0 to 31 whatever the character: '1' gives 1, 'A' gives 65 -
    // 48 = 17, and 'a' gives 49 & 31 = 17 as well.
    const float* entry = g_color_table[(c - '0') & 31];
    current[0] = entry[0];
    current[1] = entry[1];
    current[2] = entry[2];
    // The table's alpha is ignored so that a fading text fades as a whole, coloured parts
    // included.
    current[3] = callerColor[3];
}

// one glyph picture at a canvas rectangle already scaled
static void Text_GlyphPicture(float x, float y, float w, float h, float s, float t, float s2,
                              float t2, qhandle_t hShader)
{
    UI_AdjustFrom640(&x, &y, &w, &h);
    trap_R_DrawStretchPic(x, y, w, h, s, t, s2, t2, hShader);
}

void Text_PaintCharExt(float x, float y, float w, float h, float scalex, float scaley, float s,
                       float t, float s2, float t2, qhandle_t hShader)
{
    Text_GlyphPicture(x, y, w * scalex, h * scaley, s, t, s2, t2, hShader);
}

// one glyph with its shadow for styles 3 and 6
static void Text_PaintGlyph(float x, float y, float xs, float ys, const glyphInfo_t* g, int style,
                            const vec4_t current)
{
    // y is the baseline: top lifts the picture above it, and pitch shifts it right of the pen
    // position.
    float gx = x + g->pitch * xs, gy = y - g->top * ys;
    float gw = g->imageWidth * xs, gh = g->imageHeight * ys;
    if (style == STYLE_SHADOWED || style == STYLE_SHADOWEDMORE)
    {
        float offset = style == STYLE_SHADOWED ? 1.0f : 2.0f;
        // The shadow takes the text's alpha so that both fade together. The array is global, so
        // its alpha must go back to 1 afterwards.
        colorBlack[3] = current[3];
        trap_R_SetColor(colorBlack);
        Text_GlyphPicture(gx + offset, gy + offset, gw, gh, g->s, g->t, g->s2, g->t2, g->glyph);
        trap_R_SetColor(current);
        colorBlack[3] = 1.0f;
    }
    Text_GlyphPicture(gx, gy, gw, gh, g->s, g->t, g->s2, g->t2, g->glyph);
}

// Paints glyph by glyph from the pen position x. caller holds the themed starting colour that "^*"
// returns to, current the one in force, which the shadow code needs to restore after drawing in
// black. The renderer's colour is reset at the end.
void Text_Paint_Ext(float x, float y, float scalex, float scaley, vec4_t color, const char* text,
                    float adjust, int limit, int style, fontInfo_t* font)
{
    if (!text)
    {
        return;
    }
    vec4_t caller, current;
    Text_ThemedColor(color, caller);
    Vector4Copy(caller, current);
    trap_R_SetColor(current);
    float xs = font->glyphScale * scalex, ys = font->glyphScale * scaley;
    int count = 0, len = Text_Count(text, limit);
    const char* s = text;
    while (*s && count < len)
    {
        if (Text_IsColorCode(s))
        {
            Text_ApplyColorCode(s[1], caller, current);
            trap_R_SetColor(current);
            s += 2;
            continue;
        }
        if ((unsigned char)*s < 20) // control characters take a place but draw nothing
        {
            s++;
            count++;
            continue;
        }
        const glyphInfo_t* g = Text_Glyph(font, *s);
        Text_PaintGlyph(x, y, xs, ys, g, style, current);
        x += g->xSkip * xs + adjust;
        s++;
        count++;
    }
    trap_R_SetColor(nullptr);
}

void Text_Paint(float x, float y, float scale, vec4_t color, const char* text, float adjust,
                int limit, int style)
{
    Text_Paint_Ext(x, y, scale, scale, color, text, adjust, limit, style, UI_ActiveFont());
}

// the cursor glyph with its own top and size, pitch units into the cell at x
static void Text_PaintCursorGlyph(float x, float y, float s, char cursor, int pitch,
                                  const fontInfo_t* font)
{
    const glyphInfo_t* g = Text_Glyph(font, cursor);
    Text_GlyphPicture(x + pitch * s, y - g->top * s, g->imageWidth * s, g->imageHeight * s, g->s,
                      g->t, g->s2, g->t2, g->glyph);
}

// Paints text being edited. Colour codes are drawn as plain characters, so that cursorPos, an
// index into the raw string, matches what is on screen. A cursorPos beyond the handled length
// shows no cursor.
void Text_PaintWithCursor(float x, float y, float scale, vec4_t color, const char* text,
                          int cursorPos, char cursor, int limit, int style)
{
    if (!text)
    {
        return;
    }
    fontInfo_t* font = UI_ActiveFont();
    vec4_t current;
    Text_ThemedColor(color, current);
    trap_R_SetColor(current);
    float s = font->glyphScale * scale;
    // On and off for 200 units of realTime each: 1200 / 200 = 6 is even and shows the cursor, 1400
    // / 200 = 7 hides it.
    bool blinkOn = (uiInfo.uiDC.realTime / 200) % 2 == 0;
    int len = Text_Count(text, limit);
    for (int i = 0; i < len && text[i]; i++)
    {
        const glyphInfo_t* g = Text_Glyph(font, text[i]);
        Text_PaintGlyph(x, y, s, s, g, style, current);
        if (i == cursorPos && blinkOn)
        {
            // over a character the cursor stands where that character stands
            Text_PaintCursorGlyph(x, y, s, cursor, g->pitch, font);
        }
        x += g->xSkip * s;
    }
    // Behind the last character there is nothing to line up with, so the cursor uses its own
    // pitch.
    if (cursorPos == len && blinkOn)
    {
        Text_PaintCursorGlyph(x, y, s, cursor, Text_Glyph(font, cursor)->pitch, font);
    }
    trap_R_SetColor(nullptr);
}

// Reports through *maxX how far it came: the pen position after the last painted character, or 0
// when a character was held back. With null or empty text *maxX stays as it was. Unlike Text_Paint
// it needs a non-null color, which is used without theming.
void Text_Paint_Limit(float* maxX, float x, float y, float scale, vec4_t color, const char* text,
                      float adjust, int limit)
{
    (void)adjust;
    if (text)
    {
        fontInfo_t* font = UI_ActiveFont();
        float s = font->glyphScale * scale;
        vec4_t caller, current;
        Vector4Copy(color, caller);
        Vector4Copy(color, current);
        trap_R_SetColor(current);
        int count = 0, len = Text_Count(text, limit);
        const char* p = text;
        // the edge as given: *maxX is overwritten with the advancing x below
        const float edge = *maxX;
        while (*p && count < len)
        {
            if (Text_IsColorCode(p))
            {
                Text_ApplyColorCode(p[1], caller, current);
                trap_R_SetColor(current);
                p += 2;
                continue;
            }
            char one[2] = {*p, '\0'};
            if (x + Text_Width_Ext(one, s, 0, font) > edge)
            {
                *maxX = 0;
                break;
            }
            const glyphInfo_t* g = Text_Glyph(font, *p);
            Text_PaintGlyph(x, y, s, s, g, 0, current);
            x += g->xSkip * s;
            *maxX = x;
            p++;
            count++;
        }
    }
    trap_R_SetColor(nullptr);
}

// ---- outlines: one converted unit is the line width

static float UI_OutlineUnit(bool horizontal)
{
    // In these modes the unit comes from converting a 1 by 1 rectangle, so that the line width
    // follows the same conversion as the rectangle it frames.
    if (trap_Cvar_VariableValue("cg_wideScreen") != 0.0f || VKR_ModernUIEnabled())
    {
        float x = 0, y = 0, w = 1, h = 1;
        UI_AdjustFrom640(&x, &y, &w, &h);
        return horizontal ? w : h;
    }
    return horizontal ? uiInfo.uiDC.xscale : uiInfo.uiDC.yscale;
}

// The rectangle is converted first and size separately, so x + w - size is in screen units and the
// right bar ends flush with the rectangle's edge, inside it.
void _UI_DrawSides(float x, float y, float w, float h, float size)
{
    UI_AdjustFrom640(&x, &y, &w, &h);
    size *= UI_OutlineUnit(true);
    trap_R_DrawStretchPic(x, y, size, h, 0, 0, 0, 0, uiInfo.uiDC.whiteShader);
    trap_R_DrawStretchPic(x + w - size, y, size, h, 0, 0, 0, 0, uiInfo.uiDC.whiteShader);
}

void _UI_DrawTopBottom(float x, float y, float w, float h, float size)
{
    UI_AdjustFrom640(&x, &y, &w, &h);
    size *= UI_OutlineUnit(false);
    trap_R_DrawStretchPic(x, y, w, size, 0, 0, 0, 0, uiInfo.uiDC.whiteShader);
    trap_R_DrawStretchPic(x, y + h - size, w, size, 0, 0, 0, 0, uiInfo.uiDC.whiteShader);
}

void _UI_DrawRect(float x, float y, float width, float height, float size, const float* color)
{
    trap_R_SetColor(color);
    _UI_DrawTopBottom(x, y, width, height, size);
    _UI_DrawSides(x, y, width, height, size);
    trap_R_SetColor(nullptr);
}

// ---- formatting

void UI_ReadableSize(char* buf, int bufsize, int value)
{
    // The comparisons are strict, so an exact power stays in the smaller unit: 1048576 prints as
    // "1024 KB".
    if (value > 1024 * 1024 * 1024)
    {
        int whole = value / (1024 * 1024 * 1024);
        // Hundredths, cut off rather than rounded: 1610612736 leaves 536870912, which times 100
        // over 1073741824 is 50, hence "1.50 GB". The product would overflow int without long
        // long.
        int rest = (int)((long long)(value % (1024 * 1024 * 1024)) * 100 / (1024 * 1024 * 1024));
        Com_sprintf(buf, bufsize, "%d.%02d GB", whole, rest);
    }
    else if (value > 1024 * 1024)
    {
        int whole = value / (1024 * 1024);
        int rest = (int)((long long)(value % (1024 * 1024)) * 100 / (1024 * 1024));
        Com_sprintf(buf, bufsize, "%d.%02d MB", whole, rest);
    }
    else if (value > 1024)
    {
        Com_sprintf(buf, bufsize, "%d KB", value / 1024);
    }
    else
    {
        Com_sprintf(buf, bufsize, "%d bytes", value);
    }
}

// time is in seconds. The limits belong to the smaller form: 60 gives "60 sec", 61 "1 min 1 sec",
// 3600 "60 min 0 sec" and 3661 "1 hr 1 min", where left-over seconds are dropped.
void UI_PrintTime(char* buf, int bufsize, int time)
{
    if (time > 3600)
    {
        Com_sprintf(buf, bufsize, "%d hr %d min", time / 3600, (time % 3600) / 60);
    }
    else if (time < 61)
    {
        Com_sprintf(buf, bufsize, "%d sec", time);
    }
    else
    {
        Com_sprintf(buf, bufsize, "%d min %d sec", time / 60, time % 60);
    }
}

void UI_DrawCenteredPic(qhandle_t image, int w, int h)
{
    UI_DrawHandlePic((float)((640 - w) / 2), (float)((480 - h) / 2), (float)w, (float)h, image);
}

// The cvars are set and the high-score flag is stored in any case; the post-game menu is chosen
// only when menus are loaded.
void UI_ShowPostGame(kboolean newHigh)
{
    trap_Cvar_Set("cg_cameraOrbit", "0");
    trap_Cvar_Set("cg_thirdPerson", "0");
    trap_Cvar_Set("sv_killserver", "1");
    uiInfo.soundHighScore = newHigh;
    if (Menu_Count() > 0)
    {
        menutype = UIMENU_POSTGAME;
    }
}

// ---- word wrapping

static bool Text_IsWrapPoint(char c)
{
    return c == ' ' || c == '\t' || c == '\n';
}

// Returns where the line starting at text has to end. It walks until the next glyph would pass x +
// width, then goes back to just behind the last wrap point, or stops at the glyph itself when the
// line has none. With dummy set nothing is drawn and the renderer's colour is left alone. A
// newline is only a possible break; it does not force one.
const char* Text_AutoWrap_Paint_Chunk(float x, float y, int width, float scale, vec4_t color,
                                      const char* text, float adjust, int limit, int style,
                                      kboolean dummy, float* color_save)
{
    fontInfo_t* font = UI_ActiveFont();
    float s = font->glyphScale * scale;
    vec4_t caller, current;
    Text_ThemedColor(color, caller);
    Vector4Copy(caller, current);
    if (!dummy)
    {
        trap_R_SetColor(current);
    }
    float right = x + width;
    const char* wrap = nullptr;
    int count = 0, len = Text_Count(text, limit);
    const char* p = text;
    while (*p && count < len)
    {
        if (Text_IsColorCode(p))
        {
            Text_ApplyColorCode(p[1], caller, current);
            if (!dummy)
                trap_R_SetColor(current);
            if (color_save)
                Vector4Copy(current, color_save);
            p += 2;
            continue;
        }
        if (Text_IsWrapPoint(*p))
        {
            wrap = p;
        }
        const glyphInfo_t* g = Text_Glyph(font, *p);
        if (x + g->xSkip * s + adjust > right)
        {
            return wrap ? wrap + 1 : p;
        }
        if ((unsigned char)*p >= 20)
        {
            if (!dummy)
                Text_PaintGlyph(x, y, s, s, g, style, current);
            x += g->xSkip * s + adjust;
        }
        p++;
        count++;
    }
    if (!dummy)
    {
        trap_R_SetColor(nullptr);
    }
    return text + strlen(text);
}

// the end of the line that starts at p; at least one character, so wrapping always advances
static const char* Text_WrapLineEnd(float x, float y, int width, float scale, vec4_t color,
                                    const char* p, float adjust, int style, float* color_save)
{
    const char* end = Text_AutoWrap_Paint_Chunk(x, y, width, scale, color, p, adjust, 0, style,
                                                ktrue, color_save);
    // A glyph wider than the whole line returns p itself, which would keep the callers' loops on
    // the same spot forever.
    return (end == p && *p) ? p + 1 : end;
}

// Counts by the same measuring as Text_AutoWrap_Paint, without drawing. Empty text counts as one
// line; null is not allowed.
int Count_Text_AutoWrap_Paint(float x, float y, int width, float scale, vec4_t color,
                              const char* text, float adjust, int style)
{
    int lines = 0;
    const char* p = text;
    do
    {
        p = Text_WrapLineEnd(x, y, width, scale, color, p, adjust, style, nullptr);
        lines++;
    } while (*p);
    return lines;
}

// Measures a line, then paints it with a terminator put at its end for the moment, which is why it
// works on a local copy. Text beyond the buffer's size is cut.
void Text_AutoWrap_Paint(float x, float y, int width, int height, float scale, vec4_t color,
                         const char* l_text, float adjust, int style)
{
    char buffer[1024];
    K_strncpyz(buffer, l_text ? l_text : "", sizeof(buffer) - 1);
    vec4_t lineColor, endColor;
    Vector4Copy(color, lineColor);
    char* p = buffer;
    while (*p)
    {
        // Preset, since measuring a line without colour codes leaves endColor untouched; the
        // colour in force at the line's end then starts the next line.
        Vector4Copy(lineColor, endColor);
        char* end =
            (char*)Text_WrapLineEnd(x, y, width, scale, lineColor, p, adjust, style, endColor);
        char saved = *end;
        *end = '\0';
        Text_Paint_Ext(x, y, scale, scale, lineColor, p, adjust, 0, style, UI_ActiveFont());
        *end = saved;
        Vector4Copy(endColor, lineColor);
        y += height;
        p = end;
    }
}

void Text_PaintChar(float x, float y, float w, float h, float scale, float s, float t, float s2,
                    float t2, qhandle_t hShader)
{
    Text_GlyphPicture(x, y, w * scale, h * scale, s, t, s2, t2, hShader);
}
