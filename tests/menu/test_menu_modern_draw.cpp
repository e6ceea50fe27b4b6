// The modern drawing layer: rules, fills and bars, pictures, backdrop, cursor and fitted
// text; and the modern layer's readable labels in item painting.
#include "menu_paint_fixture.h"

namespace
{
struct Fill
{
    float x, y, w, h;
};
// Global because the recording function has no context argument through which it could reach the
// fixture.
std::vector<Fill> g_fills;

// Stands in for the fill callback and keeps the rectangles in drawing order; the colour is
// dropped, as these tests check geometry.
void recordFill(float x, float y, float w, float h, const vec4_t)
{
    g_fills.push_back({x, y, w, h});
}

class ModernDrawTest : public MenuPaintTest
{
  protected:
    void SetUp() override
    {
        // The base fixture is set up first. The list is then emptied because it outlives a single
        // fixture and could still hold the fills of an earlier test.
        MenuPaintTest::SetUp();
        g_fills.clear();
    }
    // Writes the switch file and resets, so the layer comes on even when an earlier call has
    // already settled the verdict as off.
    void modernOn()
    {
        writeGameFile("vkr2_ui/runtime.cfg", "VKR2_MODERN_UI 1\n");
        host.runGuarded([&] { VKR_ModernUIReset(); });
    }
};

TEST(ModernRules, ProgressRosterPagesAndHiddenStatistics)
{
    // An expected length of 0 gives -1, the "unknown" value that makes VKR_ModernBar slide.
    // Otherwise the ratio is limited to 0 to 1, so 15 of 10 is 1 and -3 of 10 is 0.
    const struct
    {
        int used, expected;
        float want;
    } progress[] = {{5, 0, -1}, {0, 10, 0}, {15, 10, 1}, {5, 10, 0.5f}, {-3, 10, 0}};
    for (const auto& c : progress)
        EXPECT_FLOAT_EQ(VKR_ModernProgress(c.used, c.expected), c.want)
            << c.used << "/" << c.expected;
    // Pages round up: 11 entries at 10 rows need 2. The count is capped, so 100 gives the same 7
    // pages as 64. An empty roster still has one page, and 0 rows gives one page instead of a
    // division by zero.
    const struct
    {
        int count, rows, pages;
    } rosters[] = {{0, 10, 1}, {64, 10, 7}, {100, 10, 7}, {10, 10, 1}, {11, 10, 2}, {5, 0, 1}};
    for (const auto& c : rosters)
        EXPECT_EQ(VKR_ModernRosterPages(c.count, c.rows), c.pages) << c.count << "," << c.rows;
    // Each of the four false lines below changes a single argument of this one, so each condition
    // is shown to be needed.
    EXPECT_TRUE(VKR_ModernHiddenStats(5, 0, 100, 0));
    EXPECT_FALSE(VKR_ModernHiddenStats(7, 0, 100, 0));
    EXPECT_FALSE(VKR_ModernHiddenStats(5, 1, 100, 0));
    EXPECT_FALSE(VKR_ModernHiddenStats(5, 0, 0, 0));
    EXPECT_FALSE(VKR_ModernHiddenStats(5, 0, 100, 5));
    EXPECT_EQ(VKR_PlatformWindowMinimize(), 0);
}

TEST_F(ModernDrawTest, BarsFillByProgressOrSlideWhenTheLengthIsUnknown)
{
    dc.fillRect = recordFill;
    host.runGuarded([&] { VKR_ModernBar(10, 20, 200, 8, 1.5f, 0); });
    // Two fills are drawn per bar. The second is the moving part, and its progress of 1.5 is
    // limited to the full 200 units.
    ASSERT_EQ(g_fills.size(), 2u);
    EXPECT_FLOAT_EQ(g_fills[1].w, 200);
    g_fills.clear();
    // A negative progress slides a piece 0.28 of the width. The free way is 0.72 of the width, and
    // 1000 ms is half of the 2 second cycle, so the piece starts at 0.36 * 200 = 72 units from the
    // left edge, at x 82.
    host.runGuarded([&] { VKR_ModernBar(10, 20, 200, 8, -1.0f, 1000); });
    ASSERT_EQ(g_fills.size(), 2u);
    EXPECT_FLOAT_EQ(g_fills[1].x, 10 + 0.36f * 200);
    EXPECT_FLOAT_EQ(g_fills[1].w, 0.28f * 200);
    g_fills.clear();
    host.runGuarded([&] { VKR_ModernBar(10, 20, 200, 8, -1.0f, 3000); }); // wraps every 2 s
    EXPECT_FLOAT_EQ(g_fills[1].x, 10 + 0.36f * 200);
}

TEST_F(ModernDrawTest, BackdropDrawsAnyOtherNameInCoverModeAndRestoresTheMode)
{
    int modeInside = -1;
    dc.drawHandlePic = [](float, float, float, float, qhandle_t) {};
    host.runGuarded(
        [&]
        {
            VKR_ModernBackdrop("ui/custom_backdrop");
            // Read after the backdrop call has returned, so it shows the mode that was put back
            // and not the one used while drawing.
            modeInside = VKR_ViewportDrawMode();
        });
    EXPECT_EQ(modeInside, VKR_VIEWPORT_MENU);
    EXPECT_NE(host.pictureHandle("ui/custom_backdrop"), 0);
}

TEST_F(ModernDrawTest, CursorTopLeftOrCentredAtTheProjectedPoint)
{
    useVideo(1920, 1080);
    setCvar("ui_menuScale", "1");
    host.renderer().beginFrame();
    host.runGuarded(
        [&]
        {
            VKR_ModernCursor(100, 100, 5, kfalse);
            VKR_ModernCursor(100, 100, 5, ktrue);
        });
    std::string trace = MenuTest_FrameTrace(host);
    // 853.3 x 480 fitted to 1920 x 1080: scale 2.25; the cursor is 20 x 2.25 = 45 pixels
    EXPECT_NE(trace.find("DrawStretchPic 225.0 225.0 45.0 45.0"), std::string::npos) << trace;
    // The first cursor has its corner at 100 * 2.25 = 225. The centred one is moved up and left by
    // 19.7 pixels, slightly less than half of its 45.
    EXPECT_NE(trace.find("DrawStretchPic 205.3 205.3 45.0 45.0"), std::string::npos) << trace;
    // the menu scale setting applies: 0.5 halves the canvas, centred
    setCvar("ui_menuScale", "0.5");
    host.renderer().beginFrame();
    host.runGuarded([&] { VKR_ModernCursor(100, 100, 5, kfalse); });
    trace = MenuTest_FrameTrace(host);
    // The halved canvas is 960 x 540 and starts at 480, 270. The point lands at 480 + 100 * 1.125
    // = 592.5 and 270 + 112.5 = 382.5. The cursor itself stays at 45 pixels, so its size does not
    // follow the menu scale.
    EXPECT_NE(trace.find("DrawStretchPic 592.5 382.5 45.0 45.0"), std::string::npos) << trace;
}

TEST_F(ModernDrawTest, TextIsCutWhenTheLayerIsOffAndShrunkWhenItIsOn)
{
    std::string sixty(60, 'x');
    // 0.25 x 24 = 6 units a character: 300 units hold 50
    host.runGuarded([&] { VKR_ModernText(10, 50, 0.25f, 300, colorWhite, sixty.c_str(), kfalse); });
    ASSERT_EQ(MenuTest_DrawnTexts().size(), 1u);
    EXPECT_EQ(MenuTest_DrawnTexts()[0].text, std::string(50, 'x'));
    EXPECT_FLOAT_EQ(MenuTest_DrawnTexts()[0].scale, 0.25f);

    modernOn();
    MenuTest_DrawnTexts().clear();
    host.runGuarded([&] { VKR_ModernText(10, 50, 0.25f, 300, colorWhite, sixty.c_str(), kfalse); });
    ASSERT_EQ(MenuTest_DrawnTexts().size(), 1u);
    EXPECT_EQ(MenuTest_DrawnTexts()[0].text, sixty);
    // Sixty characters in 300 units leave 5 units each, and 5 / 24 is about 0.208, just under this
    // limit.
    EXPECT_LT(MenuTest_DrawnTexts()[0].scale, 0.21f);
}

TEST_F(ModernDrawTest, ParagraphBreaksAtStarsAndStopsAtItsLineCount)
{
    host.runGuarded(
        [&] { VKR_ModernParagraph(10, 50, 0.25f, 300, 14, 3, colorWhite, "alpha*beta gamma"); });
    // The star ends the first line without being drawn. The second line is one step of 14 lower,
    // at 50 + 14 = 64. With a limit of one line the rest of the text is dropped.
    ASSERT_EQ(MenuTest_DrawnTexts().size(), 2u);
    EXPECT_EQ(MenuTest_DrawnTexts()[0].text, "alpha");
    EXPECT_EQ(MenuTest_DrawnTexts()[1].text, "beta gamma");
    EXPECT_FLOAT_EQ(MenuTest_DrawnTexts()[1].y, 64);
    MenuTest_DrawnTexts().clear();
    host.runGuarded(
        [&] { VKR_ModernParagraph(10, 50, 0.25f, 300, 14, 1, colorWhite, "alpha*beta gamma"); });
    ASSERT_EQ(MenuTest_DrawnTexts().size(), 1u);
    // width 40 holds six characters: words wrap at their last space
    MenuTest_DrawnTexts().clear();
    host.runGuarded(
        [&] { VKR_ModernParagraph(10, 50, 0.25f, 40, 14, 5, colorWhite, "ab cd efghijkl"); });
    std::vector<std::string> lines;
    for (const DrawnText& d : MenuTest_DrawnTexts())
        lines.push_back(d.text);
    // A word longer than the line has no space to break at, so "efghijkl" is cut after six
    // characters.
    std::vector<std::string> expected = {"ab cd", "efghij", "kl"};
    EXPECT_EQ(lines, expected);
    // a line broken by width at the space before a '*' leaves the '*' to end the next line,
    // which is empty: the text after it goes on the third row
    MenuTest_DrawnTexts().clear();
    host.runGuarded([&]
                    { VKR_ModernParagraph(10, 50, 0.25f, 40, 14, 5, colorWhite, "abcdef *gh"); });
    // The number of drawn texts is left open, since the empty row may or may not reach the drawing
    // call. The y of the last text proves that the row was counted: 50 + 2 * 14 = 78.
    ASSERT_FALSE(MenuTest_DrawnTexts().empty());
    EXPECT_EQ(MenuTest_DrawnTexts().front().text, "abcdef");
    EXPECT_EQ(MenuTest_DrawnTexts().back().text, "gh");
    EXPECT_FLOAT_EQ(MenuTest_DrawnTexts().back().y, 78);
}

TEST_F(ModernDrawTest, ALabelTooWideIsDrawnSmallerAndTheItemKeepsItsScale)
{
    modernOn();
    // The label has 34 characters, about 204 units at scale 0.25, which is roughly twice the room
    // it has.
    loadMenus(R"(menuDef { name "m" rect 0 0 640 480 visible 1
  itemDef { name "b" type 1 rect 10 10 100 20 text "a label much too wide for its item" textscale 0.25 textaligny 14 visible 1 } })");
    frame();
    ASSERT_EQ(MenuTest_DrawnTexts().size(), 1u);
    EXPECT_LT(MenuTest_DrawnTexts()[0].scale, 0.25f);
    // the room is 100 - 0 - 1 units: the label's width at its drawn scale fits in it
    EXPECT_LE(
        MenuTest_TextWidth(MenuTest_DrawnTexts()[0].text.c_str(), MenuTest_DrawnTexts()[0].scale),
        99);
    // The smaller scale is for drawing only. If it stayed in the item, later frames would start
    // from the reduced value.
    EXPECT_FLOAT_EQ(item("m", "b")->textscale, 0.25f);
    EXPECT_FLOAT_EQ(item("m", "b")->textaligny, 14);
}
} // namespace

namespace
{
TEST_F(ModernDrawTest, FocusDecorationUnderlinesFieldsAndFramesButtons)
{
    modernOn();
    dc.fillRect = recordFill;
    loadMenus(R"(menuDef { name "m" rect 0 0 640 480 visible 1
  itemDef { name "e" type 4 rect 10 10 200 20 cvar "ui_e" visible 1 }
  itemDef { name "b" type 1 rect 10 40 100 20 visible 1 }
  itemDef { name "small" type 1 rect 10 70 6 20 visible 1 } })");
    struct Case
    {
        const char* name;
        std::vector<Fill> fills;
    };
    const Case cases[] = {
        {"e", {{11, 29, 198, 1}}},
        {"b", {{12, 42, 96, 16}, {12, 42, 3, 16}}},
        {"small", {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Focus and mouse-over are cleared on all three items first, so that the fills of the
        // frame belong to the one item focused next.
        for (const char* other : {"e", "b", "small"})
            item("m", other)->window.flags &= ~(WINDOW_HASFOCUS | WINDOW_MOUSEOVER);
        item("m", c.name)->window.flags |= WINDOW_HASFOCUS;
        g_fills.clear();
        frame();
        // A wrong count has to end the test here, because the loop below indexes both lists by the
        // expected size.
        ASSERT_EQ(g_fills.size(), c.fills.size());
        for (size_t i = 0; i < c.fills.size(); i++)
        {
            EXPECT_FLOAT_EQ(g_fills[i].x, c.fills[i].x);
            EXPECT_FLOAT_EQ(g_fills[i].y, c.fills[i].y);
            EXPECT_FLOAT_EQ(g_fills[i].w, c.fills[i].w);
            EXPECT_FLOAT_EQ(g_fills[i].h, c.fills[i].h);
        }
    }
}
} // namespace
