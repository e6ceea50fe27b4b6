// Text windows: up to ten small overlay windows on the 640 x 480 canvas whose lines live
// in a shared pool of 80 buffers of 127 characters. Windows fade or slide in and out, flash,
// size themselves to their text, and lay tab-separated lines out as a table.
#include <cmath>
#include <cstring>

#include "cg_hud.h"
#include "cg_overlays.h"

// Manages overlay text windows from allocation to removal. CG_windowAlloc takes a free slot and
// appends it to the active list, CG_printWindow puts text into the current window, and
// CG_windowDraw fits, animates and paints the active windows. Line text lives in the shared string
// pool, so lines have to be released for their buffers to be used again. Removal takes two steps:
// CG_windowFree may only start the closing animation, and the draw loop finishes the job once the
// window is off. The statistics window, recognised by id 1, has its own measuring and table
// drawing.
cg_windows_t cgWindows;
extern vmCvar_t demo_drawTimeScale, cg_timescale;

namespace
{
const int kMaxPrint = 1024;
const int kCells = 6;
const int kCellGap = 8;

cg_windowHandler_t& handler(void)
{
    return cgWindows.winHandler;
}

// Finds a buffer by its address, not its contents, and only while it is marked active.
bool poolEntryActive(const char* p, int* index)
{
    for (int i = 0; i < MAX_STRINGS; i++)
        if (cgWindows.aStringPool[i].fActive && cgWindows.aStringPool[i].str == p)
        {
            if (index)
                *index = i;
            return true;
        }
    return false;
}

void releaseLine(cg_window_t* w, int line)
{
    int index;
    // Only a pointer to an active pool buffer gives anything back; the line pointer is cleared in
    // any case.
    if (w->lineText[line] && poolEntryActive(w->lineText[line], &index))
    {
        cgWindows.aStringPool[index].fActive = kfalse;
        cgWindows.aStringPool[index].str[0] = 0;
    }
    w->lineText[line] = nullptr;
}

// a buffer for the next line: the window's old one when still active, else a free one
char* lineBuffer(cg_window_t* w)
{
    // Writing again at a line that still holds a buffer reuses it, so no second pool entry is
    // taken.
    char* old = w->lineText[w->lineCount];
    if (old && poolEntryActive(old, nullptr))
        return old;
    for (cg_string_t& entry : cgWindows.aStringPool)
        if (!entry.fActive)
        {
            entry.fActive = ktrue;
            return entry.str;
        }
    return nullptr;
}

bool addLine(cg_window_t* w, const char* text, int length)
{
    // False when the window is full or the pool has no free buffer. The line count then stays
    // unchanged, so lines below it always have text.
    if (w->lineCount >= MAX_WINDOW_LINES)
        return false;
    char* buffer = lineBuffer(w);
    if (!buffer)
        return false;
    // a longer line keeps its first 127 characters
    if (length > MAX_STRING_POOL_LENGTH - 1)
        length = MAX_STRING_POOL_LENGTH - 1;
    // The text given need not end after length characters, as a line cut out of a longer print
    // does not, so the terminator is added here.
    std::memcpy(buffer, text, (size_t)length);
    buffer[length] = 0;
    w->lineText[w->lineCount++] = buffer;
    return true;
}

bool isStatsWindow(const cg_window_t* w)
{
    return w->id == 1;
}

bool inIntermission(void)
{
    return cg.snap && cg.snap->ps.pm_type == PM_INTERMISSION;
}

const fontInfo_t* scaledFont(void)
{
    return &cgs.limboFont2;
}

} // namespace

// Measures text as drawn: width rounded up to whole units, plus the extent above and below the
// baseline. Tabs and colour codes take no room, and a null text measures 0.
cg_statsTextMetrics_t CG_StatsTextMetrics(const char* text, float sx, float sy)
{
    const fontInfo_t* font = scaledFont();
    float pen = 0, right = 0, ascent = 0, descent = 0;
    for (const char* s = text; s && *s; s++)
    {
        if (*s == '\t')
            continue;
        // This step and the loop's own step together skip both characters of a colour code.
        if (K_IsColorString(s))
        {
            s++;
            continue;
        }
        // A doubled escape character is drawn as one, so only the second is measured.
        if (s[0] == K_COLOR_ESCAPE && s[1] == K_COLOR_ESCAPE)
            s++;
        const glyphInfo_t* g = &font->glyphs[(unsigned char)*s];
        float gsx = sx * font->glyphScale, gsy = sy * font->glyphScale;
        // A glyph's image can reach beyond its advance. With pitch 1, image width 10, advance 9
        // and scale 0.5, the edge is 5.5 while the pen stops at 4.5; the larger counts, and the
        // width becomes 6.
        float edge = pen + (g->pitch + g->imageWidth) * gsx;
        if (edge > right)
            right = edge;
        if (g->imageHeight > 0)
        {
            if (g->top * gsy > ascent)
                ascent = g->top * gsy;
            // A glyph 15 high with its top 12 above the baseline reaches 3 below it, before
            // scaling.
            if ((g->imageHeight - g->top) * gsy > descent)
                descent = (g->imageHeight - g->top) * gsy;
        }
        pen += g->xSkip * gsx;
    }
    cg_statsTextMetrics_t m = {(int)std::ceil(pen > right ? pen : right), ascent, descent};
    return m;
}

// Copies the tab-separated cell with the given index, counted from 0. In "a\tb", cell 1 is "b" and
// cell 2 is empty. A cell too long for the buffer is cut, and size must be at least 1.
void CG_StatsCell(const char* line, int index, char* out, int size)
{
    const char* s = line;
    for (int c = 0; c < index && s; c++)
    {
        s = std::strchr(s, '\t');
        if (s)
            s++;
    }
    out[0] = 0;
    if (!s)
        return;
    int n = 0;
    while (s[n] && s[n] != '\t' && n < size - 1)
    {
        out[n] = s[n];
        n++;
    }
    out[n] = 0;
}

namespace
{
int lineWidth(const cg_window_t* w, int line, int tableWidth)
{
    const char* text = w->lineText[line];
    // Rows with tabs share the full table width, because their cells are spread over the columns;
    // other lines count with their own width.
    if (isStatsWindow(w) && std::strchr(text, '\t'))
        return tableWidth;
    return CG_StatsTextMetrics(text, w->fontScaleX, w->fontScaleY).width;
}
} // namespace

// Sizes the statistics window to its text and shrinks the font until it fits the screen, then sets
// its vertical position from its bottom edge.
void CG_StatsNormalize(cg_window_t* w)
{
    // A setting of 0 or less counts as 1.2, and others are held between 0.5 and 2. At 1.2 the font
    // scale is 1.2 * 0.14 = 0.168.
    float scale = cf_wstats.value > 0 ? cf_wstats.value : 1.2f;
    scale = scale < 0.5f ? 0.5f : (scale > 2.0f ? 2.0f : scale);
    w->fontScaleX = w->fontScaleY = scale * 0.14f;
    float bottom = inIntermission() ? 460.0f : 380.0f;
    // Each pass measures everything at the current scale and, if the window is too large, cuts the
    // scale by a tenth. The pass limit guarantees an end even when the text never fits.
    for (int pass = 0; pass < 64; pass++)
    {
        int widths[kCells];
        int table = CG_StatsColumns(w, widths);
        int widest = 0;
        float h = 8;
        for (int i = 0; i < w->lineCount; i++)
        {
            int lw = lineWidth(w, i, table);
            if (lw > widest)
                widest = lw;
            cg_statsTextMetrics_t m =
                CG_StatsTextMetrics(w->lineText[i], w->fontScaleX, w->fontScaleY);
            int lh = (int)(std::ceil(m.ascent) + std::ceil(m.descent));
            // An empty line measures 0, so it is given at least one unit.
            w->lineHeight[i] = lh < 1 ? 1 : lh;
            // CG_DrawStatsWindow advances by the same height plus 2 and starts 4 below the top;
            // the 8 units at the start cover the margins. The two must change together.
            h += w->lineHeight[i] + 2;
        }
        w->w = (float)(widest + 10);
        w->h = h;
        // In play the bottom is 380, so the height may be at most 372, which keeps the top edge at
        // 8 or lower on the screen.
        if (w->w <= 636 - w->x && w->h <= bottom - 8)
            break;
        w->fontScaleX *= 0.9f;
        w->fontScaleY *= 0.9f;
    }
    // The window grows upwards from a fixed bottom edge: 100 units high in play, it starts at 280.
    // This replaces the value set at creation.
    w->y = bottom - w->h;
}

namespace
{
// Advances the opening and closing states and returns the opacity. It also moves drawY for sliding
// windows and sets off once closing is complete.
float windowFade(cg_window_t* w, int now, float* drawY, bool* off)
{
    float fade = 1;
    int elapsed = now - w->time;
    int left = w->targetTime - elapsed;
    if (w->state == CGW_OPENING)
    {
        // Slides up from the bottom of the canvas: with a target of 380 and half the time left,
        // the window is at 380 + 100 / 2 = 430. The position is stored so that closing can start
        // from there.
        if ((w->effects & CGW_SCROLL) && left >= 1)
        {
            *drawY = (float)(int)(w->y + (480 - w->y) * left / w->targetTime);
            w->curY = (int)*drawY;
        }
        if ((w->effects & CGW_FADE) && left >= 1)
            fade = (float)elapsed / w->targetTime;
        // A window with a start-up time of 0 opens fully on its first draw.
        if (left < 1)
            w->state = CGW_OPEN;
    }
    else if (w->state == CGW_CLOSING)
    {
        if (w->effects & CGW_SCROLL)
        {
            // Moves down from the stored position by a share of the distance to 480, and counts as
            // gone once it reaches that edge or its time is over.
            if (left >= 1)
                *drawY = (float)((480 - w->y) * elapsed / w->targetTime + w->curY);
            if (left < 0 || *drawY >= 480)
                *off = true;
        }
        if (w->effects & CGW_FADE)
        {
            if (left >= 1)
                fade = 1 - (float)elapsed / w->targetTime;
            else
            {
                fade = 0;
                *off = true;
            }
        }
    }
    return fade;
}

void drawHeaderBand(float x, float top, float w, int lineHeight, float fade)
{
    float band[4] = {0.18f, 0.22f, 0.17f, 0.95f * fade};
    CG_FillRect(x + 1, top - 1, w - 2, (float)lineHeight + 2, band);
}
} // namespace

// The first cell is left-aligned and the others right-aligned: a 25-unit cell in a 40-unit column
// starts 15 units in. The widths must come from CG_StatsColumns at the same font scale.
void CG_DrawStatsRow(const cg_window_t* w, int x, int y, float* color, const char* text,
                     const int widths[6])
{
    char cell[MAX_STRING_POOL_LENGTH];
    float cx = (float)x;
    for (int c = 0; c < kCells; c++)
    {
        CG_StatsCell(text, c, cell, sizeof(cell));
        float at = cx;
        if (c > 0)
            at += widths[c] - CG_StatsTextMetrics(cell, w->fontScaleX, w->fontScaleY).width;
        CG_Text_Paint_Ext(at, (float)y, w->fontScaleX, w->fontScaleY, color, cell, 0, 0, 0,
                          scaledFont());
        cx += widths[c] + kCellGap;
    }
}

// the statistics window's place and scale are whole units, so its rows are drawn at them
void CG_DrawStatsWindow(const cg_window_t* w, float drawY, float* color, float fade)
{
    int widths[kCells];
    CG_StatsColumns(w, widths);
    float top = drawY + 4;
    for (int i = 0; i < w->lineCount; i++)
    {
        const char* text = w->lineText[i];
        cg_statsTextMetrics_t m = CG_StatsTextMetrics(text, w->fontScaleX, w->fontScaleY);
        float baseline = top + std::ceil(m.ascent);
        // The first two lines, the title and the column headings, get a darker band behind them.
        if (i < 2)
            drawHeaderBand(w->x, top, w->w, w->lineHeight[i], fade);
        if (std::strchr(text, '\t'))
            CG_DrawStatsRow(w, (int)(w->x + 5), (int)baseline, color, text, widths);
        else
            CG_Text_Paint_Ext(w->x + 5, baseline, w->fontScaleX, w->fontScaleY, color, text, 0, 0,
                              0, scaledFont());
        top += w->lineHeight[i] + 2;
    }
}

namespace
{

// lines bottom-up; the scaled statistics window is drawn by CG_DrawStatsWindow
void drawWindowLines(const cg_window_t* w, float drawY, const float* color)
{
    bool scaled = (w->effects & CGW_SCALED_FONT) != 0;
    // Starts at the lower edge and works upwards, so the last line sits at the bottom whatever the
    // window's height.
    float bottom = drawY + w->h - (scaled ? 3 : 0);
    for (int i = w->lineCount - 1; i >= 0; i--)
    {
        const char* text = w->lineText[i];
        if (scaled)
        {
            // The scaled font is painted on a baseline, so the text is drawn before moving up by
            // its height. The fixed font below is placed by its top edge, so there the move comes
            // first.
            CG_Text_Paint_Ext(w->x + 5, bottom, w->fontScaleX, w->fontScaleY, color, text, 0, 0, 0,
                              scaledFont());
            bottom -= w->lineHeight[i] + 3;
        }
        else
        {
            bottom -= w->lineHeight[i] + 3;
            CG_DrawStringExt2((int)w->x + 5, (int)bottom, text, color, kfalse, ktrue, w->fontWidth,
                              w->fontHeight, 0);
        }
    }
}

void drawWindow(cg_window_t* w, int now, bool* cleanup)
{
    // Measuring is done once after the text has changed, not on each draw; whoever changes the
    // text sets the flag again.
    if (w->effects & CGW_FIT_TEXT)
    {
        CG_windowNormalizeOnText(w);
        w->effects &= ~CGW_FIT_TEXT;
    }
    // With the default period of 1000 and midpoint of 500, the second background shows from 501 to
    // 999 ms of each second. The test for a positive period also guards the modulo.
    bool flashing =
        (w->effects & CGW_FLASH) && w->flashPeriod > 0 && (now % w->flashPeriod) > w->flashMidpoint;
    const float* fill = flashing ? w->colorBackground2 : w->colorBackground;
    float drawY = w->y;
    bool off = false;
    float fade = windowFade(w, now, &drawY, &off);
    if (off)
    {
        // The window is only marked here. Freeing it now would shift the active list while
        // CG_windowDraw is still walking through it.
        w->state = CGW_OFF;
        *cleanup = true;
        return;
    }
    // The fade scales the opacity of fill, border and text alike, so the window disappears as a
    // whole.
    float fillColor[4] = {fill[0], fill[1], fill[2], fill[3] * fade};
    float border[4] = {w->colorBorder[0], w->colorBorder[1], w->colorBorder[2],
                       w->colorBorder[3] * fade};
    CG_FillRect(w->x, drawY, w->w, w->h, fillColor);
    CG_DrawRect(w->x, drawY, w->w, w->h, 1, border);

    float text[4] = {1, 1, 1, fade};
    if (isStatsWindow(w))
    {
        text[0] = 0.92f;
        text[1] = 0.94f;
        text[2] = 0.88f;
    }
    if (isStatsWindow(w) && (w->effects & CGW_SCALED_FONT))
        CG_DrawStatsWindow(w, drawY, text, fade);
    else
        drawWindowLines(w, drawY, text);
}
} // namespace

// Drops all windows without any closing animation. The line buffers are not touched;
// CG_initStrings resets those.
void CG_windowInit(void)
{
    cg_windowHandler_t& wh = handler();
    wh.numActiveWindows = 0;
    for (cg_window_t& w : wh.window)
        w.inuse = kfalse;
    cgWindows.windowCurrent = nullptr;
    cgWindows.statsWindow = nullptr;
    cgWindows.topshotsWindow = nullptr;
    cgWindows.msgWstatsWindow = nullptr;
    cgWindows.msgWtopshotsWindow = nullptr;
}

void CG_initStrings(void)
{
    for (cg_string_t& entry : cgWindows.aStringPool)
    {
        entry.fActive = kfalse;
        entry.str[0] = 0;
    }
}

// Returns null when all window slots are taken. The new window has no text and no size yet, and
// the caller normally adjusts its id, colours and position.
cg_window_t* CG_windowAlloc(int fx, int startupLength)
{
    cg_windowHandler_t& wh = handler();
    if (wh.numActiveWindows >= MAX_WINDOW_COUNT)
        return nullptr;
    for (int i = 0; i < MAX_WINDOW_COUNT; i++)
    {
        cg_window_t* w = &wh.window[i];
        if (w->inuse)
            continue;
        w->effects = fx;
        w->flashMidpoint = 500;
        w->flashPeriod = 1000;
        w->fontScaleX = w->fontScaleY = 0.25f;
        w->id = 0;
        w->inuse = ktrue;
        w->lineCount = 0;
        // Compares the flags as a number: any effect valued at CGW_FADE or above makes the window
        // start in its opening state.
        w->state = fx >= CGW_FADE ? CGW_OPENING : CGW_OPEN;
        w->targetTime = startupLength > 0 ? startupLength : 0;
        w->time = trap_Milliseconds();
        w->x = w->y = 0;
        Vector4Set(w->colorBorder, 0.5f, 0.35f, 0.25f, 0.5f);
        Vector4Set(w->colorBackground, 0.3f, 0.45f, 0.3f, 0.5f);
        // New windows go to the end of the list, and the list is drawn from the front, so a newer
        // window covers an older one.
        wh.activeWindows[wh.numActiveWindows++] = i;
        return w;
    }
    return nullptr;
}

// An animated window that is not off only begins to close here, and its slot and text stay in use.
// The actual release happens when the draw loop calls again with the effects cleared.
void CG_windowFree(cg_window_t* w)
{
    if (!w)
        return;
    if (w->inuse && w->effects >= CGW_FADE && w->state != CGW_OFF)
    {
        w->state = CGW_CLOSING;
        w->time = trap_Milliseconds();
        return;
    }
    cg_windowHandler_t& wh = handler();
    int slot = (int)(w - wh.window);
    for (int i = 0; i < wh.numActiveWindows; i++)
    {
        if (wh.activeWindows[i] != slot)
            continue;
        // Closing the gap by shifting keeps the drawing order of the remaining windows.
        for (int j = i; j < wh.numActiveWindows - 1; j++)
            wh.activeWindows[j] = wh.activeWindows[j + 1];
        wh.numActiveWindows--;
        break;
    }
    w->id = 0;
    w->inuse = kfalse;
    w->state = CGW_OFF;
    // Gives the buffers back to the shared pool; otherwise later windows would run out of lines.
    for (int i = 0; i < MAX_WINDOW_LINES; i++)
        releaseLine(w, i);
    // The slot can be handed out again, so the shared pointers must not keep pointing at it.
    if (cgWindows.windowCurrent == w)
        cgWindows.windowCurrent = nullptr;
    if (cgWindows.statsWindow == w)
        cgWindows.statsWindow = nullptr;
}

// Releases the text but leaves lineCount alone; a caller that refills the window sets it to 0
// itself.
void CG_removeStrings(cg_window_t* w)
{
    if (!w)
        return;
    for (int i = 0; i < MAX_WINDOW_LINES; i++)
        releaseLine(w, i);
}

// Adds text to the current window, one line per newline, and does nothing when no window is
// current. It works on a copy of at most 1023 characters.
void CG_printWindow(const char* text)
{
    cg_window_t* w = cgWindows.windowCurrent;
    if (!w || !text)
        return;
    char copy[kMaxPrint];
    K_strncpyz(copy, text, sizeof(copy));
    const char* s = copy;
    while (*s)
    {
        const char* end = std::strchr(s, '\n');
        if (!end)
        {
            addLine(w, s, (int)std::strlen(s));
            return;
        }
        // An empty line is stored as one blank: "a\n\nb" gives "a", " " and "b". A newline at the
        // very end adds no further line. The first line that cannot be added ends the print.
        bool added = end == s ? addLine(w, " ", 1) : addLine(w, s, (int)(end - s));
        if (!added)
            return;
        s = end + 1;
    }
}

cg_window_t* CG_createStatsWindow(void)
{
    cg_window_t* w = CG_windowAlloc(CGW_FIT_TEXT | CGW_SCALED_FONT | CGW_FADE, 110);
    // Stored even when null, so that no pointer to an earlier window remains.
    cgWindows.statsWindow = w;
    if (!w)
        return nullptr;
    // This id makes both the measuring and the drawing take the statistics path.
    w->id = 1;
    Vector4Set(w->colorBorder, 0.44f, 0.49f, 0.42f, 0.7f);
    Vector4Set(w->colorBackground, 0.035f, 0.045f, 0.04f, 0.92f);
    // Only a starting value: the first draw fits the text and sets scale and vertical position
    // anew.
    w->fontScaleX = w->fontScaleY = 0.14f * cf_wstats.value;
    bool intermission = inIntermission();
    w->x = intermission ? 10.0f : 4.0f;
    w->y = intermission ? -20.0f : -100.0f;
    return w;
}

// Fills in the widest cell of each column at the window's font scale and returns the table width.
// Widths of 80, 30, 50, 30, 35 and 20 add up to 245, and five gaps of 8 make 285. Lines without
// tabs are ignored.
int CG_StatsColumns(const cg_window_t* w, int widths[6])
{
    for (int c = 0; c < kCells; c++)
        widths[c] = 0;
    for (int i = 0; i < w->lineCount; i++)
    {
        if (!w->lineText[i] || !std::strchr(w->lineText[i], '\t'))
            continue;
        char cell[MAX_STRING_POOL_LENGTH];
        for (int c = 0; c < kCells; c++)
        {
            CG_StatsCell(w->lineText[i], c, cell, sizeof(cell));
            int width = CG_StatsTextMetrics(cell, w->fontScaleX, w->fontScaleY).width;
            if (width > widths[c])
                widths[c] = width;
        }
    }
    int sum = 0;
    for (int c = 0; c < kCells; c++)
        sum += widths[c];
    return sum + (kCells - 1) * kCellGap;
}

// Sets line heights and window size from the text and turns negative positions into real ones.
void CG_windowNormalizeOnText(cg_window_t* w)
{
    if (!w)
        return;
    if (isStatsWindow(w) && (w->effects & CGW_SCALED_FONT))
    {
        CG_StatsNormalize(w);
        return;
    }
    bool scaled = (w->effects & CGW_SCALED_FONT) != 0;
    // The unscaled font uses fixed character cells of 8 units times the scale, cut to whole units:
    // the default 0.25 gives 2.
    w->fontWidth = (int)(8 * w->fontScaleX);
    w->fontHeight = (int)(8 * w->fontScaleY);
    int widest = 0;
    float h = 0;
    for (int i = 0; i < w->lineCount; i++)
    {
        const char* text = w->lineText[i];
        int lw, lh;
        if (scaled)
        {
            lw = CG_Text_Width_Ext(text, w->fontScaleX, 0, scaledFont());
            lh = CG_Text_Height_Ext(text, w->fontScaleY, 0, scaledFont());
        }
        else
        {
            lw = CG_DrawStrlen(text) * w->fontWidth;
            lh = w->fontHeight;
        }
        w->lineHeight[i] = lh;
        if (lw > widest)
            widest = lw;
        h += lh + (isStatsWindow(w) ? 2 : 3);
    }
    w->w = (float)(widest + 10);
    w->h = h + 3;
    // A negative position counts from the right or bottom edge: x = -20 with a width of 100
    // becomes 520, which leaves 20 units free on the right. The result replaces the old value, so
    // a later fit keeps the left edge instead.
    if (w->x < 0)
        w->x = 640 - w->w + w->x;
    if (w->y < 0)
        w->y = 480 - w->h + w->y;
}

void CG_demoTimescaleDraw(void)
{
    if (!cg.demoPlayback || cg.time >= cgInput.timescaleUpdate || !demo_drawTimeScale.integer)
        return;
    static const float darkGreen[4] = {0, 0.2f, 0, 1}, mediumYellow[4] = {0.5f, 0.5f, 0, 1};
    static const float white[4] = {1, 1, 1, 1};
    const char* text = va("^3TimeScale: ^7%.1f", cg_timescale.value);
    // The box allows 8 units per visible character plus 5 for the margin.
    CG_FillRect(40, 400, (float)(8 * CG_DrawStrlen(text) + 5), 19, darkGreen);
    CG_DrawRect(40, 400, (float)(8 * CG_DrawStrlen(text) + 5), 19, 1, mediumYellow);
    CG_DrawStringExt(42, 400, text, white, kfalse, ktrue, 8, 16, 0);
}

const int kWindowKeyF1 = 145;
const int kWindowKeyF5 = 149;

// The capture rate a held F1..F5 would set, shown until the key is let go.
void CG_demoAviRateDraw(void)
{
    if (!cg.demoPlayback || cgDemo.aviDemoRate < 0)
        return;
    bool held = false;
    // The loop relies on the five function keys having consecutive codes.
    for (int key = kWindowKeyF1; key <= kWindowKeyF5; key++)
        held = held || cgDemo.fKeyPressed[key];
    if (!held)
        return;
    static const float white[4] = {1, 1, 1, 1};
    // A rate of 0 stands for ending the recording; negative rates have already been turned away
    // above.
    const char* text = cgDemo.aviDemoRate ? va("^3Record AVI @ ^7%d^2fps", cgDemo.aviDemoRate)
                                          : "^1Stop AVI Recording";
    CG_DrawStringExt(42, 425, text, white, kfalse, kfalse, 8, 14, 0);
}

void CG_windowDraw(void)
{
    // Runs before the test for active windows, because queued statistics requests must go out even
    // when no window is open.
    CG_VKRWeaponStatsUpdate();
    cg_windowHandler_t& wh = handler();
    if (wh.numActiveWindows <= 0)
    {
        CG_demoAviRateDraw();
        CG_demoTimescaleDraw();
        return;
    }
    // One clock reading serves all windows, so their animations and flashing stay in step within a
    // draw.
    int now = trap_Milliseconds();
    bool cleanup = false;
    // Off during intermission and without a snapshot, which also suppresses the cursor and the
    // multiview overlay.
    bool multiview = cg.snap && cg.snap->ps.pm_type != PM_INTERMISSION;
    if (multiview && cg.mvTotalClients > 0)
        CG_cursorUpdate();
    for (int i = 0; i < wh.numActiveWindows; i++)
    {
        cg_window_t* w = &wh.window[wh.activeWindows[i]];
        if (!w->inuse || w->state == CGW_OFF)
        {
            cleanup = true;
            continue;
        }
        // the main view is drawn as the frame's own view
        if (w->effects & CGW_MULTIVIEW)
        {
            if (multiview && w != cgMv.mvCurrentMainview)
                CG_mvDraw(w);
            continue;
        }
        drawWindow(w, now, &cleanup);
    }
    if (multiview && cg.mvTotalClients > 0)
        CG_mvOverlayDisplay();
    // Drawn after the windows so that the demo notices lie on top of them.
    CG_demoAviRateDraw();
    CG_demoTimescaleDraw();
    if (multiview && cg.mvTotalClients > 0 && cg.time < cgInput.cursorUpdate)
        CG_DrawPic(cgs.cursorX, cgs.cursorY, 32, 32, cgHudMedia.cursorIcon);
    if (!cleanup)
        return;
    // Freeing a window shifts the active list, so the scan starts over after each one. Every round
    // removes an entry, which brings the loop to an end.
    for (bool again = true; again;)
    {
        again = false;
        for (int i = 0; i < wh.numActiveWindows; i++)
        {
            cg_window_t* w = &wh.window[wh.activeWindows[i]];
            if (!w->inuse || w->state == CGW_OFF)
            {
                w->effects = 0; // freed at once, without another fade
                // With the in-use mark gone, CG_windowFree skips its closing step and releases the
                // slot directly.
                w->inuse = kfalse;
                CG_windowFree(w);
                again = true;
                break;
            }
        }
    }
}
