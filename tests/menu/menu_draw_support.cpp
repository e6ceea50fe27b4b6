/*
 * Provides the drawing, text measuring and list functions of a display context for menu tests.
 * MenuTest_FillDrawing puts them into the context and loads fonts and pictures, so it must run
 * before text is measured or drawn. Text goes to the renderer glyph by glyph, and drawText and
 * drawTextExt also note it for the tests to read. List rows, clicks and noted texts are shared by
 * the whole file and stay until MenuTest_ClearFeeders.
 */
#include "menu_draw_support.h"

#include <cstring>
#include <map>

#include "ui_syscalls.h"

namespace
{
// Kept as textFont() received it; drawFont() does the range check.
int g_font;
// Rows by list number, with the cells of a row separated by '|'.
std::map<int, std::vector<std::string>> g_feeders;
std::vector<std::string> g_feederClicks;
// Holds the last cell handed out, so the returned pointer outlives the call. The next cell
// overwrites it.
std::string g_cellText;
std::vector<DrawnText> g_drawn;

// Notes the text as passed in, with its colour codes and without the length limit. A null text
// becomes "" and a null colour four zeros.
void record(float x, float y, float scale, const float* color, const char* text)
{
    DrawnText d = {x, y, scale, text ? text : "", {0, 0, 0, 0}};
    if (color)
        for (int i = 0; i < 4; i++)
            d.color[i] = color[i];
    g_drawn.push_back(d);
}

// A font number out of range falls back to font 0. The fonts belong to the current context, so one
// must be set.
const fontInfo_t* drawFont()
{
    displayContextDef_t* dc = Display_GetContext();
    return &dc->Assets.fonts[g_font >= 0 && g_font < UI_FONT_COUNT ? g_font : 0];
}

// A '^' starts a code unless another '^' or the end of the text follows. In "^^1A" the first '^'
// is shown, "^1" is skipped and "A" is shown.
bool colourCode(const char* p)
{
    return p[0] == '^' && p[1] && p[1] != '^';
}

// The limit counts shown characters, not colour codes, and 0 means no limit. The sum is cut to an
// int only at the end: three glyphs of 2.5 give 7, where cutting each one would give 6. A null
// text has width 0.
int widthIn(const fontInfo_t* font, const char* text, float scale, int limit)
{
    float width = 0.0f;
    int count = 0;
    for (const char* p = text; p && *p; p++)
    {
        if (limit > 0 && count >= limit)
            break;
        if (colourCode(p))
        {
            // Steps over the '^'; the loop's own step then passes the code character.
            p++;
            continue;
        }
        count++;
        // Without the cast, bytes above 127 could become negative indexes where char is signed.
        width += (float)font->glyphs[(unsigned char)*p].xSkip * font->glyphScale * scale;
    }
    return (int)width;
}

// The result is the tallest glyph, not a sum, and is scaled once at the end. Empty or null text
// has height 0.
int heightIn(const fontInfo_t* font, const char* text, float scale, int limit)
{
    float height = 0.0f;
    int count = 0;
    for (const char* p = text; p && *p; p++)
    {
        if (limit > 0 && count++ >= limit)
            break;
        const glyphInfo_t& g = font->glyphs[(unsigned char)*p];
        if ((float)g.height > height)
            height = (float)g.height;
    }
    return (int)(height * font->glyphScale * scale);
}

// Skips codes and counts the limit as widthIn() does, so drawn and measured text agree. y is the
// baseline: each picture starts g.top scaled units above it.
void drawIn(const fontInfo_t* font, float x, float y, float scalex, float scaley,
            const float* color, const char* text, int limit)
{
    trap_R_SetColor(color);
    int count = 0;
    for (const char* p = text; p && *p; p++)
    {
        if (limit > 0 && count >= limit)
            break;
        if (colourCode(p))
        {
            p++;
            continue;
        }
        count++;
        const glyphInfo_t& g = font->glyphs[(unsigned char)*p];
        float sx = font->glyphScale * scalex;
        float sy = font->glyphScale * scaley;
        if (g.glyph)
        {
            // AdjustFrom640 changes its arguments in place, so it gets copies; x has to stay in
            // menu units for the next glyph.
            float gx = x;
            float gy = y - (float)g.top * sy;
            float gw = (float)g.imageWidth * sx;
            float gh = (float)g.imageHeight * sy;
            AdjustFrom640(&gx, &gy, &gw, &gh);
            trap_R_DrawStretchPic(gx, gy, gw, gh, g.s, g.t, g.s2, g.t2, g.glyph);
        }
        // Outside the if, so that a glyph without a picture still takes up its width.
        x += (float)g.xSkip * sx;
    }
    // A null colour resets the renderer, so the next picture is not tinted by this text.
    trap_R_SetColor(nullptr);
}

int textWidth(const char* text, float scale, int limit)
{
    return widthIn(drawFont(), text, scale, limit);
}

int textWidthExt(const char* text, float scale, int limit, fontInfo_t* font)
{
    return widthIn(font ? font : drawFont(), text, scale, limit);
}

int textHeight(const char* text, float scale, int limit)
{
    return heightIn(drawFont(), text, scale, limit);
}

int textHeightExt(const char* text, float scale, int limit, fontInfo_t* font)
{
    return heightIn(font ? font : drawFont(), text, scale, limit);
}

// widest line and line count of a text broken at line feeds
void lines(const char* text, float scale, int* widest, int* count)
{
    *widest = 0;
    *count = 1;
    std::string line;
    // The loop has no end condition because the last line is measured when the terminator is
    // reached. "ab\n" counts as two lines, the second empty. The text must not be null.
    for (const char* p = text;; p++)
    {
        if (!*p || *p == '\n')
        {
            int w = textWidth(line.c_str(), scale, 0);
            *widest = w > *widest ? w : *widest;
            if (!*p)
                break;
            (*count)++;
            line.clear();
            continue;
        }
        line += *p;
    }
}

int multiLineTextWidth(const char* text, float scale, int)
{
    int widest, count;
    lines(text, scale, &widest, &count);
    return widest;
}

int multiLineTextHeight(const char* text, float scale, int)
{
    int widest, count;
    lines(text, scale, &widest, &count);
    // Lines are as high as an "H" with 5 units between them: three lines of height 8 give 24 + 10
    // = 34.
    return count * textHeight("H", scale, 0) + (count - 1) * 5;
}

void drawText(float x, float y, float scale, vec4_t color, const char* text, float, int limit, int)
{
    record(x, y, scale, color, text);
    drawIn(drawFont(), x, y, scale, scale, color, text, limit);
}

void drawTextExt(float x, float y, float scalex, float scaley, vec4_t color, const char* text,
                 float, int limit, int, fontInfo_t* font)
{
    // Only the horizontal scale is noted, as DrawnText has a single scale.
    record(x, y, scalex, color, text);
    drawIn(font ? font : drawFont(), x, y, scalex, scaley, color, text, limit);
}

// Draws the text, then the cursor at the width of the part before it. A position below 0 counts as
// 0 and one past the end as the length, so 5 in "abc" puts the cursor after the 'c'. Nothing is
// noted in the drawn texts.
void drawTextWithCursor(float x, float y, float scale, vec4_t color, const char* text,
                        int cursorPos, char cursor, int limit, int)
{
    drawIn(drawFont(), x, y, scale, scale, color, text, limit);
    std::string before(text,
                       text + (cursorPos > 0 ? std::min<size_t>(cursorPos, strlen(text)) : 0));
    char mark[2] = {cursor, 0};
    drawIn(drawFont(), x + (float)textWidth(before.c_str(), scale, 0), y, scale, scale, color, mark,
           0);
}

void textFont(int font)
{
    g_font = font;
}

// Stretches the white picture over the area, so the set colour is what shows.
void fillRect(float x, float y, float w, float h, const vec4_t color)
{
    displayContextDef_t* dc = Display_GetContext();
    trap_R_SetColor(color);
    dc->drawHandlePic(x, y, w, h, dc->whiteShader);
    trap_R_SetColor(nullptr);
}

// Sets no colour of its own; the caller does so first, as drawRect() does. With x 10, w 100 and
// size 2 the right strip covers 108 to 110.
void drawSides(float x, float y, float w, float h, float size)
{
    displayContextDef_t* dc = Display_GetContext();
    dc->drawHandlePic(x, y, size, h, dc->whiteShader);
    dc->drawHandlePic(x + w - size, y, size, h, dc->whiteShader);
}

void drawTopBottom(float x, float y, float w, float h, float size)
{
    displayContextDef_t* dc = Display_GetContext();
    dc->drawHandlePic(x, y, w, size, dc->whiteShader);
    dc->drawHandlePic(x, y + h - size, w, size, dc->whiteShader);
}

// The strips overlap at the corners, so a translucent colour is laid on twice there.
void drawRect(float x, float y, float w, float h, float size, const vec4_t color)
{
    trap_R_SetColor(color);
    drawTopBottom(x, y, w, h, size);
    drawSides(x, y, w, h, size);
    trap_R_SetColor(nullptr);
}

// Looking up an unknown list creates an empty one, so its count is 0.
int feederCount(float feeder)
{
    return (int)g_feeders[(int)feeder].size();
}

// A row out of range gives null, a column past the last cell gives "". For column 1 of "a|b|c" the
// start moves to 2, the next '|' is at 3, and the cell is "b".
const char* feederItemText(float feeder, int index, int column, qhandle_t*, int*)
{
    std::vector<std::string>& rows = g_feeders[(int)feeder];
    if (index < 0 || index >= (int)rows.size())
        return nullptr;
    const std::string& row = rows[index];
    size_t start = 0;
    for (int c = 0; c < column; c++)
    {
        start = row.find('|', start);
        if (start == std::string::npos)
            return "";
        start++;
    }
    size_t end = row.find('|', start);
    g_cellText = row.substr(start, end == std::string::npos ? std::string::npos : end - start);
    return g_cellText.c_str();
}

kboolean feederSelectionClick(itemDef_t* item)
{
    // Noted as list number and cursor position, so position 3 in list 10 reads "10:3".
    g_feederClicks.push_back(std::to_string((int)item->special) + ":" +
                             std::to_string(item->cursorPos));
    return ktrue;
}

void clearScene()
{
    trap_R_ClearScene();
}

qhandle_t registerPicture(const char* name)
{
    return trap_R_RegisterShaderNoMip(name);
}
} // namespace

// Fields not set here keep the caller's values. drawHandlePic is one of them, and the rectangle
// functions need it.
void MenuTest_FillDrawing(displayContextDef_t* d)
{
    d->drawText = drawText;
    d->drawTextExt = drawTextExt;
    d->drawTextWithCursor = drawTextWithCursor;
    d->textWidth = textWidth;
    d->textWidthExt = textWidthExt;
    d->textHeight = textHeight;
    d->textHeightExt = textHeightExt;
    d->multiLineTextWidth = multiLineTextWidth;
    d->multiLineTextHeight = multiLineTextHeight;
    d->textFont = textFont;
    d->fillRect = fillRect;
    d->drawRect = drawRect;
    d->drawSides = drawSides;
    d->drawTopBottom = drawTopBottom;
    d->feederCount = feederCount;
    d->feederItemText = feederItemText;
    d->feederSelectionClick = feederSelectionClick;
    d->clearScene = clearScene;
    g_font = 0;
    d->whiteShader = registerPicture("white");
    cachedAssets_t* a = &d->Assets;
    // Each slot gets the same test font, so text measures alike whichever slot is selected.
    for (int i = 0; i < UI_FONT_COUNT; i++)
        trap_R_RegisterFont("testfont", 24, &a->fonts[i]);
    a->gradientBar = registerPicture("ui/assets/gradientbar");
    a->scrollBarArrowUp = registerPicture("ui/assets/scrollbar_arrow_up");
    a->scrollBarArrowDown = registerPicture("ui/assets/scrollbar_arrow_down");
    a->scrollBarArrowLeft = registerPicture("ui/assets/scrollbar_arrow_left");
    a->scrollBarArrowRight = registerPicture("ui/assets/scrollbar_arrow_right");
    a->scrollBar = registerPicture("ui/assets/scrollbar");
    a->scrollBarThumb = registerPicture("ui/assets/scrollbar_thumb");
    a->sliderBar = registerPicture("ui/assets/slider2");
    a->sliderThumb = registerPicture("ui/assets/sliderbutt_1");
    a->checkboxCheck = registerPicture("ui/assets/check");
    a->checkboxCheckNot = registerPicture("ui/assets/check_not");
    a->checkboxCheckNo = registerPicture("ui/assets/check_no");
}

// Creates the list if it is new. The reference stays valid while other lists are added, but not
// after MenuTest_ClearFeeders().
std::vector<std::string>& MenuTest_FeederRows(int feeder)
{
    return g_feeders[feeder];
}

std::vector<DrawnText>& MenuTest_DrawnTexts()
{
    return g_drawn;
}

// Also drops the noted texts and clicks, but leaves the chosen font, which MenuTest_FillDrawing
// resets.
void MenuTest_ClearFeeders()
{
    g_drawn.clear();
    g_feeders.clear();
    g_feederClicks.clear();
}

std::vector<std::string>& MenuTest_FeederClicks()
{
    return g_feederClicks;
}

// Measures the whole text in the font chosen last, by the same path the menu uses.
int MenuTest_TextWidth(const char* text, float scale)
{
    return textWidth(text, scale, 0);
}

// Gives the renderer calls of the frame as one line each, in their order, so a frame can be
// compared as plain text.
std::string MenuTest_FrameTrace(HostMenu& host)
{
    std::string out;
    for (const HostRenderCall& call : host.renderer().frameCalls())
        out += host.renderer().callLine(call) + "\n";
    return out;
}
