// Text windows: lines in the shared pool, allocation and closing, sizing to the text.
#include <cstring>

#include "hud_host.h"

namespace hudtest
{
namespace
{

// Opens windows from a fixed set of slots, prints text into them through a string pool they all
// share, and checks the lines, sizes and painted pictures. CG_printWindow takes no window: it
// writes to cgWindows.windowCurrent, so each test sets that first. Fades follow g_hostMsec and
// move on only when CG_windowDraw runs. The first fixture covers storage, closing and fitting, the
// second what is painted and in which order.
std::vector<std::string> linesOf(const cg_window_t* w)
{
    std::vector<std::string> out;
    for (int i = 0; i < w->lineCount; i++)
        out.push_back(w->lineText[i]);
    return out;
}

// A pool entry is free when fActive is not set. Tests compare the count with MAX_STRINGS to see
// that closed windows give their lines back.
int freePoolEntries(void)
{
    int n = 0;
    for (const cg_string_t& entry : cgWindows.aStringPool)
        n += !entry.fActive;
    return n;
}

class HudWindowTest : public HudTest
{
};

TEST_F(HudWindowTest, PrintingSplitsAtLineFeedsAndKeepsEmptyLinesAsBlanks)
{
    cg_window_t* w = CG_windowAlloc(0, 0);
    ASSERT_NE(w, nullptr);
    cgWindows.windowCurrent = w;
    CG_printWindow("a\n\nb");
    EXPECT_EQ(linesOf(w), (std::vector<std::string>{"a", " ", "b"}));
    // This returns the entries to the pool but the line count is reset separately, or the next
    // print would add to the old lines. One entry in use at the end shows that the first three
    // came back.
    CG_removeStrings(w);
    w->lineCount = 0;
    // A line feed at the very end closes the line and does not begin an empty one.
    CG_printWindow("a\n");
    EXPECT_EQ(linesOf(w), std::vector<std::string>{"a"});
    EXPECT_EQ(freePoolEntries(), MAX_STRINGS - 1);
}

TEST_F(HudWindowTest, SixtyFifthLineAndAnEmptyPoolDropTheRest)
{
    cg_window_t* w = CG_windowAlloc(0, 0);
    cgWindows.windowCurrent = w;
    std::string text;
    // 70 lines are more than one window takes, and also more than the pool has left for the second
    // window.
    for (int i = 0; i < 70; i++)
        text += "l\n";
    CG_printWindow(text.c_str());
    EXPECT_EQ(w->lineCount, MAX_WINDOW_LINES);

    cg_window_t* other = CG_windowAlloc(0, 0);
    cgWindows.windowCurrent = other;
    CG_printWindow(text.c_str());
    // The second window stops for another reason than the first: the pool has run out before its
    // own limit is reached.
    EXPECT_EQ(other->lineCount, MAX_STRINGS - MAX_WINDOW_LINES);
    EXPECT_EQ(freePoolEntries(), 0);
    CG_printWindow("more\n");
    EXPECT_EQ(other->lineCount, MAX_STRINGS - MAX_WINDOW_LINES);

    // This window was opened without a fade, so its lines are back in the pool at once.
    CG_windowFree(w);
    EXPECT_EQ(freePoolEntries(), MAX_WINDOW_LINES);
}

TEST_F(HudWindowTest, LongLineKeepsItsFirst127Characters)
{
    cg_window_t* w = CG_windowAlloc(0, 0);
    cgWindows.windowCurrent = w;
    std::string line(300, 'z');
    CG_printWindow((line + "\nnext\n").c_str());
    ASSERT_EQ(w->lineCount, 2);
    EXPECT_EQ(std::strlen(w->lineText[0]), 127u);
    EXPECT_STREQ(w->lineText[1], "next");
}

TEST_F(HudWindowTest, TenWindowsAtMostAndFreedSlotsAreReused)
{
    cg_window_t* windows[MAX_WINDOW_COUNT];
    // The loop variable is a reference to the pointer, so the assignment fills the array used
    // below.
    for (cg_window_t*& w : windows)
        ASSERT_NE(w = CG_windowAlloc(0, -5), nullptr);
    // The negative time given above is stored as 0.
    EXPECT_EQ(windows[0]->targetTime, 0);
    EXPECT_EQ(CG_windowAlloc(0, 0), nullptr);
    CG_windowFree(windows[3]);
    EXPECT_EQ(cgWindows.winHandler.numActiveWindows, 9);
    EXPECT_EQ(CG_windowAlloc(0, 0), windows[3]);
    // The freed slot 3 is used again, but it joins the end of the active list, so slot number and
    // place in the list differ.
    EXPECT_EQ(cgWindows.winHandler.activeWindows[9], 3);
    CG_windowFree(nullptr);
}

TEST_F(HudWindowTest, FreeingAFadingWindowOnlyStartsItsFade)
{
    cg_window_t* w = CG_windowAlloc(CGW_FADE, 200);
    ASSERT_EQ(w->state, CGW_OPENING);
    cgWindows.windowCurrent = w;
    CG_printWindow("fading\n");
    // 300 ms is more than the 200 ms of the fade, so this draw finishes the opening.
    g_hostMsec += 300;
    CG_windowDraw();
    EXPECT_EQ(w->state, CGW_OPEN);
    CG_windowFree(w);
    EXPECT_EQ(w->state, CGW_CLOSING);
    EXPECT_EQ(cgWindows.winHandler.numActiveWindows, 1);
    // Half of the closing fade: the window must still be active. The next step brings it to 250
    // ms, and that draw removes the window and frees its line.
    g_hostMsec += 100;
    CG_windowDraw();
    EXPECT_EQ(cgWindows.winHandler.numActiveWindows, 1);
    g_hostMsec += 150;
    CG_windowDraw();
    EXPECT_EQ(cgWindows.winHandler.numActiveWindows, 0);
    EXPECT_FALSE(w->inuse);
    EXPECT_EQ(freePoolEntries(), MAX_STRINGS);
}

TEST_F(HudWindowTest, NegativePositionCountsFromTheRightAndBottom)
{
    cg_window_t* w = CG_windowAlloc(CGW_FIT_TEXT, 0);
    cgWindows.windowCurrent = w;
    w->x = -20;
    w->y = -10;
    // 45 characters of the fixed font at scale 0.25: 2 units each, plus 10
    CG_printWindow(std::string(45, 'k').c_str());
    // The size is worked out before the place: 45 x 2 + 10 = 100 wide, so x is 640 - 100 - 20 =
    // 520. The height is 8, so y is 480 - 8 - 10 = 462.
    CG_windowNormalizeOnText(w);
    EXPECT_FLOAT_EQ(w->w, 100);
    EXPECT_FLOAT_EQ(w->x, 520);
    EXPECT_FLOAT_EQ(w->h, 2 + 3 + 3);
    EXPECT_FLOAT_EQ(w->y, 480 - 8 - 10);
}

TEST_F(HudWindowTest, StatisticsWindowShrinksUntilItFitsAboveItsBottomEdge)
{
    setSnapshot();
    cg_window_t* w = CG_createStatsWindow();
    ASSERT_NE(w, nullptr);
    cgWindows.windowCurrent = w;
    // far too much text for the window: the font shrinks by 10 % a pass
    std::string wide(127, 'W');
    // 60 lines stay below the limit of a window, so the whole text has to be fitted.
    for (int i = 0; i < 60; i++)
        CG_printWindow((wide + "\n").c_str());
    CG_windowNormalizeOnText(w);
    // A scale below 0.14 x 1.2 = 0.168 shows that the font gave way.
    EXPECT_LT(w->fontScaleX, 0.14f * 1.2f);
    EXPECT_LE(w->w, 636 - w->x);
    EXPECT_LE(w->h, 380 - 8);
    EXPECT_FLOAT_EQ(w->y + w->h, 380);

    // The bottom edge depends on the snapshot: in the intermission it lies at 460 instead of 380,
    // and fitting again moves the window there.
    setSnapshot(PM_INTERMISSION);
    CG_windowNormalizeOnText(w);
    EXPECT_FLOAT_EQ(w->y + w->h, 460);
}

TEST_F(HudWindowTest, StatisticsTableColumnsAreTheWidestCells)
{
    cg_window_t* w = CG_createStatsWindow();
    cgWindows.windowCurrent = w;
    w->fontScaleX = w->fontScaleY = 1;
    // "title" has no tab and is left out, or its five characters would set the width of column 0.
    // The empty cell in the last row adds nothing, so column 1 takes its width from "c".
    CG_printWindow("title\nab\tc\nabc\t\tdddd\n");
    int widths[6];
    int total = CG_StatsColumns(w, widths);
    // host glyphs: pitch 22 + image 22 for the last glyph, 23 advance before it
    EXPECT_EQ(widths[0], 3 * 23 + 21);
    EXPECT_EQ(widths[1], 44);
    EXPECT_EQ(widths[2], 4 * 23 + 21);
    EXPECT_EQ(widths[3], 0);
    // 90 + 44 + 113 + 40 = 287.
    EXPECT_EQ(total, widths[0] + widths[1] + widths[2] + 40);
}

} // namespace
} // namespace hudtest

namespace hudtest
{
namespace
{

// pictures() keeps only the stretched pictures, in the order they were painted, so an index tells
// what was painted before what.
class HudWindowDrawTest : public HudTest
{
  protected:
    std::vector<HostRenderCall> pictures()
    {
        std::vector<HostRenderCall> out;
        for (const HostRenderCall& c : drawing())
            if (c.op == HOST_RENDER_STRETCH_PIC)
                out.push_back(c);
        return out;
    }
};

TEST_F(HudWindowDrawTest, WindowIsFilledAtItsFittedPlaceWithLinesFromTheBottomUp)
{
    cg_window_t* w = CG_windowAlloc(CGW_FIT_TEXT, 0);
    cgWindows.windowCurrent = w;
    w->x = -20;
    w->y = -10;
    CG_printWindow("top\nbottom\n");
    CG_windowDraw();
    // The first draw fits the window and takes the flag away, so later draws keep the size.
    EXPECT_EQ(w->effects & CGW_FIT_TEXT, 0);
    std::vector<HostRenderCall> pics = pictures();
    ASSERT_FALSE(pics.empty());
    // the fill: "bottom" is 6 characters of 2 units, plus 10
    EXPECT_FLOAT_EQ(pics[0].v[0], 640 - 22 - 20);
    EXPECT_FLOAT_EQ(pics[0].v[2], 22);
    EXPECT_FLOAT_EQ(pics[0].v[3], 2 * (2 + 3) + 3);
    // after the four border strips, the last line's shadowed characters come first
    float firstLineY = pics[5].v[1];
    float lastCharY = pics.back().v[1];
    EXPECT_GT(firstLineY, lastCharY);
}

TEST_F(HudWindowDrawTest, StatisticsRowPutsTheFirstCellLeftAndTheOthersRightAligned)
{
    cg_window_t* w = CG_createStatsWindow();
    ASSERT_NE(w, nullptr);
    w->fontScaleX = w->fontScaleY = 1;
    // host glyphs: 23 advance, the last one 22 + 22 wide
    EXPECT_EQ(CG_StatsTextMetrics("ab", 1, 1).width, 2 * 23 + 21);
    char cell[16];
    CG_StatsCell("ab\tc\tdd", 2, cell, sizeof(cell));
    EXPECT_STREQ(cell, "dd");
    // Column 0 is exactly as wide as "ab", while column 1 is wider than "c", so that right
    // alignment becomes visible.
    const int widths[6] = {67, 100, 0, 0, 0, 0};
    float color[4] = {1, 1, 1, 1};
    clearDrawing();
    CG_DrawStatsRow(w, 10, 50, color, "ab\tc", widths);
    std::vector<HostRenderCall> pics = pictures();
    // One picture for each of the three letters; the tab paints nothing.
    ASSERT_EQ(pics.size(), 3u);
    // "c" ends at the right of column 1: 67 + 8 on, then 100 less its 44 wide
    EXPECT_FLOAT_EQ(pics[2].v[0] - pics[0].v[0], 67 + 8 + (100 - 44));
}

TEST_F(HudWindowDrawTest, TimeScaleWidgetDuringDemoPlayback)
{
    cg.demoPlayback = ktrue;
    cgInput.timescaleUpdate = cg.time + 4000;
    CG_windowDraw();
    std::vector<HostRenderCall> pics = pictures();
    ASSERT_FALSE(pics.empty());
    // "TimeScale: 1.0" is 14 characters: the box is 8 x 14 + 5 wide
    EXPECT_FLOAT_EQ(pics[0].v[0], 40);
    EXPECT_FLOAT_EQ(pics[0].v[1], 400);
    EXPECT_FLOAT_EQ(pics[0].v[2], 117);
    EXPECT_FLOAT_EQ(pics[0].v[3], 19);
    clearDrawing();
    // The end time itself is already too late: the box shows only while the clock is below it.
    cg.time = cgInput.timescaleUpdate;
    CG_windowDraw();
    EXPECT_TRUE(pictures().empty());
}

} // namespace
} // namespace hudtest
