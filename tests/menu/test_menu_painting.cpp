// Painting: menu order, windows, tooltips, timeouts, visibility tests, labels, sliders,
// list geometry and wrapped text.
#include <climits>
#include <cmath>
#include <utility>

#include "menu_paint_fixture.h"
#include "ui_keycodes.h"

namespace
{
// Each test loads a small inline menu, sets the clock, cvars, mouse or window fields by hand,
// paints with frame() and then reads back what was drawn. texts() and drawn() look at the recorded
// text draws, which hold just the latest frame, while the scripts passed to the module add up over
// frames. Time moves when a test calls setTime(), so each deadline can be hit to the millisecond.
// Calls into the menu code outside frame() go through host.runGuarded().
class MenuPaintingTest : public MenuPaintTest
{
  protected:
    // Copies the strings in drawing order, so one comparison checks which texts were drawn and in
    // what sequence.
    std::vector<std::string> texts()
    {
        std::vector<std::string> out;
        for (const DrawnText& d : MenuTest_DrawnTexts())
            out.push_back(d.text);
        return out;
    }
    // Gives the first draw with exactly this text, or null when it was not drawn. The pointer
    // leads into the record of the latest frame, so look the text up again after each frame().
    const DrawnText* drawn(const std::string& text)
    {
        for (const DrawnText& d : MenuTest_DrawnTexts())
            if (d.text == text)
                return &d;
        return nullptr;
    }
    // The configuration file is written before the reset, so that the setting is already on disk
    // when the modern UI starts over.
    void modernOn()
    {
        writeGameFile("vkr2_ui/runtime.cfg", "VKR2_MODERN_UI 1\n");
        host.runGuarded([&] { VKR_ModernUIReset(); });
    }
};

TEST_F(MenuPaintingTest, AlwaysOnTopMenusArePaintedAfterTheOthers)
{
    // The on-top menu is declared first, so painting in load order would give T, P and fail the
    // comparison.
    loadMenus(R"(
menuDef { name "top" rect 0 0 10 10 visible 1 alwaysontop
  itemDef { type 0 rect 0 0 10 10 text "T" visible 1 } }
menuDef { name "plain" rect 0 0 10 10 visible 1
  itemDef { type 0 rect 0 0 10 10 text "P" visible 1 } })");
    frame();
    std::vector<std::string> expected = {"P", "T"};
    EXPECT_EQ(texts(), expected);
}

TEST_F(MenuPaintingTest, AnEmptyWindowStyleDrawsNothingEvenWithAPicture)
{
    // The menu is visible and names a picture, which leaves style 0 as the reason for the empty
    // frame.
    loadMenus(R"(menuDef { name "m" rect 10 10 100 100 visible 1 style 0 background "ui/x" })");
    frame();
    EXPECT_TRUE(host.renderer().frameCalls().empty()) << MenuTest_FrameTrace(host);
}

TEST_F(MenuPaintingTest, TooltipsSitBelowTheirItemAndEndAt635)
{
    loadMenus(R"(menuDef { name "m" rect 0 0 640 480 visible 1
  itemDef { name "near" type 1 rect 600 100 30 20 text "x" tooltip "a long tooltip" visible 1 }
  itemDef { name "left" type 1 rect 100 200 30 20 text "y" tooltip "tip" visible 1 } })");
    // The tooltip's rectangle is read before any frame is painted: its place is settled while the
    // menu loads.
    itemDef_t* tip = item("m", "near")->toolTipData;
    // 14 characters at 0.2: 14 x 4.8 = 67 units, + 6 wide; 9 + 9 high
    EXPECT_FLOAT_EQ(tip->window.rect.w, 73);
    // A third of the item's width in, the tip would start at 610 and end at 683. It is moved left
    // to start at 562, so that it ends at 635.
    EXPECT_FLOAT_EQ(tip->window.rect.x + tip->window.rect.w, 635);
    EXPECT_FLOAT_EQ(tip->window.rect.y, 100 + 20 + 8);
    itemDef_t* other = item("m", "left")->toolTipData;
    // The short tip fits: it starts at 110 and is about 20 wide, far from the limit, so it keeps
    // the offset of a third of its item's width.
    EXPECT_FLOAT_EQ(other->window.rect.x, 100 + 30 * 0.33333334f);

    setCvar("ui_showtooltips", "1");
    moveTo(610, 110); // entering takes the focus, which clears the mouse-over once
    moveTo(611, 110);
    frame();
    ASSERT_NE(drawn("a long tooltip"), nullptr);
    EXPECT_EQ(drawn("tip"), nullptr);
    // The mouse stays on the item, so the cvar alone makes the tooltip go away.
    setCvar("ui_showtooltips", "0");
    frame();
    EXPECT_EQ(drawn("a long tooltip"), nullptr);
}

TEST_F(MenuPaintingTest, TimeoutCounterShowsWholeSecondsRedUnderThree)
{
    loadMenus(R"(menuDef { name "m" rect 0 0 640 480 visible 1
  itemDef { name "c" type 15 rect 10 10 100 20 text "in %d s" visible 1 } })");
    menuDef_t* m = menu("m");
    // The timeout is set directly and the menu has no onTimeout script, so the counter can run
    // past zero with nothing else happening.
    m->timeout = 10000;
    struct Case
    {
        int leftMs;
        const char* shown;
    };
    // The seconds are rounded up with (left + 999) / 1000: 2500 gives 3499 / 1000 = 3 and 2000
    // gives 2999 / 1000 = 2. Below 3 the number is wrapped in ^1 and ^*, so "^12^*" is a red 2,
    // not colour 12. A time already past gives 0, never a negative number.
    const Case cases[] = {{2500, "in 3 s"},
                          {2000, "in ^12^* s"},
                          {0, "in ^10^* s"},
                          {-500, "in ^10^* s"},
                          {9000, "in 9 s"}};
    for (const Case& c : cases)
    {
        // The open time must not be 0, since the first paint replaces 0 with the current time and
        // the counter would start afresh.
        m->openTime = 100000;
        setTime(100000 + 10000 - c.leftMs);
        frame();
        EXPECT_EQ(texts(), std::vector<std::string>{c.shown}) << c.leftMs;
    }
    // any other conversion in the menu's text is shown as it is, never formatted
    item("m", "c")->text = "%x %s%n";
    m->openTime = 100000;
    setTime(100000 + 10000 - 5000);
    frame();
    // 5000 ms left give 5999 / 1000 = 5, which is not red. The number takes the place of %s, while
    // %x and %n come out letter for letter.
    EXPECT_EQ(texts(), std::vector<std::string>{"%x 5%n"});
}

TEST_F(MenuPaintingTest, TimeoutStartsOnTheFirstPaintAndRepeatsEveryFrameAfter)
{
    loadMenus(
        R"(menuDef { name "m" rect 0 0 640 480 visible 1 onTimeout 1000 { uiScript late } })");
    menuDef_t* m = menu("m");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->timeout, 1000);
    // An open time of 0 means the menu has not been painted yet; the next paint stores its own
    // time there and the timeout counts from it.
    m->openTime = 0;
    setTime(5000);
    frame();
    EXPECT_EQ(m->openTime, 5000);
    // 999 ms after opening, one short of the timeout.
    setTime(5999);
    frame();
    EXPECT_TRUE(MenuTest_ModuleScripts().empty());
    setTime(6000);
    frame();
    // Running the script does not restart or clear the timeout, so the second frame past the
    // deadline runs it again. That makes two scripts in all.
    setTime(6016);
    frame();
    EXPECT_EQ(MenuTest_ModuleScripts().size(), 2u);
}

// timeouts and fade cycles as long as the int range wait to its end instead of wrapping
TEST_F(MenuPaintingTest, TimeoutsAndFadeCyclesAtTheEndOfTheIntRangeWait)
{
    loadMenus(
        R"(menuDef { name "m" rect 0 0 640 480 visible 1 onTimeout 2147483647 { uiScript late }
  itemDef { name "c" type 15 rect 10 10 100 20 text "in %d s" visible 1 }
  itemDef { name "f" type 0 rect 10 40 100 20 text "fading" visible 1 } })");
    menuDef_t* m = menu("m");
    m->openTime = 0;
    // The menu opens at 5000, and 5000 + 2147483647 does not fit an int. A wrapped sum would be
    // negative, look long past and run the script on one of the next frames.
    setTime(5000);
    frame();
    setTime(5016);
    frame();
    setTime(5032);
    frame();
    EXPECT_TRUE(MenuTest_ModuleScripts().empty());

    // the counter: (100000 + 2147483000 - 100000 + 999) / 1000 seconds
    m->timeout = 2147483000;
    // Even the rounding passes the range here: 2147483000 + 999 is above INT_MAX, 2147483647. The
    // correct result is 2147483 seconds.
    m->openTime = 100000;
    m->fadeCycle = 2147483000;
    m->fadeAmount = 0.1f;
    itemDef_t* fading = item("m", "f");
    fading->window.flags |= WINDOW_FADINGOUT;
    fading->window.foreColor[3] = 1.0f;
    // A next time of 0 makes the first fade step due at once: the alpha goes from 1.0 to 0.9, and
    // the following deadline lies beyond INT_MAX.
    fading->window.nextTime = 0;
    setTime(100000);
    frame();
    ASSERT_NE(drawn("in 2147483 s"), nullptr);
    ASSERT_NE(drawn("fading"), nullptr);
    EXPECT_NEAR(drawn("fading")->color[3], 0.9f, 1e-6f);
    // the next step of the fade is a cycle away
    setTime(100016);
    frame();
    ASSERT_NE(drawn("fading"), nullptr);
    // An alpha of 0.8 here would mean that the wrapped deadline had been taken for one in the
    // past.
    EXPECT_NEAR(drawn("fading")->color[3], 0.9f, 1e-6f);
}

// a cycle near the end of the int range is kept exact on its way to the window's fade: the
// menu and its item step once, then wait the cycle
TEST_F(MenuPaintingTest, PictureWindowsFadeOnceACycleWhateverItsLength)
{
    loadMenus(R"(menuDef { name "m" rect 0 0 640 480 visible 1 style 1 background "ui/x"
  backcolor 1 1 1 1 fadeCycle 2147483600 fadeAmount 0.1
  itemDef { name "p" type 0 rect 10 40 100 20 style 1 background "ui/x" backcolor 1 1 1 1
    visible 1 } })");
    menuDef_t* m = menu("m");
    itemDef_t* picture = item("m", "p");
    // A float cannot hold this number: the nearest one is 2147483648, which is already outside the
    // int range. Equality therefore shows that the cycle was not stored by way of a float.
    ASSERT_EQ(m->fadeCycle, 2147483600);
    ASSERT_NE(m->window.background, 0);
    m->window.flags |= WINDOW_FADINGOUT;
    picture->window.flags |= WINDOW_FADINGOUT;
    // The first frame does the one step, to 0.9. The other two come 16 and 32 ms into a cycle of
    // more than 24 days and must change nothing.
    for (int t : {100000, 100016, 100032})
    {
        SCOPED_TRACE(t);
        setTime(t);
        frame();
        EXPECT_NEAR(m->window.backColor[3], 0.9f, 1e-6f);
        EXPECT_NEAR(picture->window.backColor[3], 0.9f, 1e-6f);
        // The sum is made in unsigned arithmetic, where wrapping is defined, and comes out
        // negative as an int. It stays based on 100000 in all three frames, because a later step
        // would have moved it.
        EXPECT_EQ(m->window.nextTime, (int)(100000u + 2147483600u));
    }
}

// the real-time clock wraps after 24.8 days: a deadline set just before the end of the int
// range comes due the same number of milliseconds later, on the negative side
TEST_F(MenuPaintingTest, DeadlinesSetBeforeTheClockWrapsAreReachedAfterIt)
{
    // Gives the clock value ms milliseconds after INT_MAX; a negative ms lies before it.
    // wrapped(-500) is INT_MAX - 500, while wrapped(60) is INT_MIN + 59. Adding as unsigned avoids
    // signed overflow in the test itself.
    const auto wrapped = [](int ms) { return (int)((unsigned)INT_MAX + (unsigned)ms); };
    loadMenus(R"(menuDef { name "m" rect 0 0 640 480 visible 1 onTimeout 1000 { uiScript late }
  itemDef { name "c" type 15 rect 10 10 100 20 text "in %d s" visible 1 }
  itemDef { name "f" type 0 rect 10 40 100 20 text "fading" visible 1 } })");
    menuDef_t* m = menu("m");
    m->fadeCycle = 100;
    m->fadeAmount = 0.1f;
    itemDef_t* fading = item("m", "f");
    fading->window.flags |= WINDOW_FADINGOUT;
    fading->window.foreColor[3] = 1.0f;
    fading->window.nextTime = 0;
    // These three locals play the part of a window's fade fields, so Fade() can be driven directly
    // beside the item's text, with the same cycle, amount and times. Both must show the same alpha
    // after each step.
    int windowFlags = WINDOW_FADINGOUT;
    float windowAlpha = 1.0f;
    int windowNext = 0;
    const auto windowFade = [&](int cycle)
    {
        host.runGuarded(
            [&] { Fade(&windowFlags, &windowAlpha, 1.0f, &windowNext, cycle, ktrue, 0.1f); });
    };
    // opened 500 ms before the wrap: the timeout is due 1000 ms after that
    m->openTime = wrapped(-500);
    // The first step of both fades, 490 ms after opening. The next one is due 100 ms later, at
    // wrapped(90), which is past the wrap.
    setTime(wrapped(-10));
    frame();
    windowFade(100);
    EXPECT_NEAR(drawn("fading")->color[3], 0.9f, 1e-6f);
    EXPECT_NEAR(windowAlpha, 0.9f, 1e-6f);

    setTime(wrapped(60)); // 70 ms into a 100 ms cycle, 560 ms open
    frame();
    windowFade(100);
    EXPECT_NEAR(drawn("fading")->color[3], 0.9f, 1e-6f);
    EXPECT_NEAR(windowAlpha, 0.9f, 1e-6f);
    EXPECT_TRUE(MenuTest_ModuleScripts().empty());
    // (1000 - 560 + 999) / 1000, in red
    EXPECT_NE(drawn("in ^11^* s"), nullptr);

    setTime(wrapped(100)); // 110 ms: the next fade step
    frame();
    windowFade(100);
    EXPECT_NEAR(drawn("fading")->color[3], 0.8f, 1e-6f);
    EXPECT_NEAR(windowAlpha, 0.8f, 1e-6f);
    EXPECT_TRUE(MenuTest_ModuleScripts().empty());

    // Exactly 1000 ms after opening the timeout is due, so it has run once. The counter shows (0 +
    // 999) / 1000 = 0.
    setTime(wrapped(500)); // 1000 ms open
    frame();
    EXPECT_EQ(MenuTest_ModuleScripts().size(), 1u);
    EXPECT_NE(drawn("in ^10^* s"), nullptr);

    // a cycle below zero is due at once, the range's lowest too
    setTime(5000);
    // The clock jumps to 5000, about half the int range from the old deadline, where before and
    // after can no longer be told apart. Clearing the deadline makes the next step due.
    windowNext = 0;
    // Two calls at the same time both step, since a deadline of now - 1 is already past: 0.8 to
    // 0.7 to 0.6.
    windowFade(-1);
    windowFade(-1);
    EXPECT_NEAR(windowAlpha, 0.6f, 1e-6f);
    // Subtracting or adding INT_MIN carelessly would put the deadline half the range away. Instead
    // both calls step, at 5000 and at 5016: 0.6 to 0.5 to 0.4.
    windowFade(INT_MIN);
    setTime(5016);
    windowFade(INT_MIN);
    EXPECT_NEAR(windowAlpha, 0.4f, 1e-6f);
}

// a transition or orbit started just before the wrap keeps stepping across it
TEST_F(MenuPaintingTest, TransitionsAndOrbitsStepAcrossTheClockWrap)
{
    const auto wrapped = [](int ms) { return (int)((unsigned)INT_MAX + (unsigned)ms); };
    loadMenus(R"(menuDef { name "m" rect 0 0 640 480 visible 1
  itemDef { name "t" type 0 rect 0 0 10 10 visible 1 }
  itemDef { name "o" type 0 rect 0 0 10 10 visible 1 } })");
    rectDef_t from = {0, 0, 10, 10};
    rectDef_t to = {30, 0, 10, 10};
    host.runGuarded(
        [&]
        {
            // 30 units in 3 steps make 10 units a step, with at least 10 ms between steps.
            Menu_TransitionItemByName(menu("m"), "t", from, to, 10, 3);
            Menu_OrbitItemByName(menu("m"), "o", 20, 20, 100, 100, 10);
        });
    itemDef_t* t = item("m", "t");
    itemDef_t* o = item("m", "o");
    std::vector<float> orbitX;
    // The frames fall at -15, -4 and 7 ms around the wrap, 11 ms apart so that each one is due a
    // step of 10 ms. The transition arrives on the third. The bound of 40 ends the loop if it gets
    // stuck, so the test fails instead of hanging.
    for (int ms = -15; ms < 40 && (t->window.flags & WINDOW_INTRANSITION); ms += 11)
    {
        setTime(wrapped(ms));
        frame();
        orbitX.push_back(o->window.rectClient.x);
    }
    EXPECT_FALSE(t->window.flags & WINDOW_INTRANSITION);
    EXPECT_FLOAT_EQ(t->window.rect.x, 30);
    ASSERT_EQ(orbitX.size(), 3u);
    EXPECT_NE(orbitX[1], orbitX[0]);
    // The third position belongs to the frame after the wrap; a change here shows that the orbit's
    // deadline survived it too.
    EXPECT_NE(orbitX[2], orbitX[1]);
}

TEST_F(MenuPaintingTest, VisibilityTestsByVoteFlagsSettingsAndCvars)
{
    loadMenus(R"(menuDef { name "m" rect 0 0 640 480 visible 1
  itemDef { name "vote" type 0 rect 0 0 50 20 text "V" voteFlag 6 visible 1 }
  itemDef { name "set" type 0 rect 0 30 50 20 text "S" settingEnabled 4 visible 1 }
  itemDef { name "show" type 0 rect 0 60 50 20 text "C" cvarTest "ui_mode" showCvar { 1 ; 2 } visible 1 } })");
    struct Case
    {
        const char* votes;
        const char* settings;
        const char* mode;
        std::vector<std::string> shown;
    };
    // The vote item hides only when both bits of its flag are set: 6 and 14 contain 6, but 2 does
    // not. The setting item needs its bit 4, which 5 contains as well. The last item shows for a
    // cvar of 1 or 2. Each test decides for its own item, and the texts come in item order.
    const Case cases[] = {
        {"0", "0", "0", {"V"}},
        {"6", "4", "2", {"S", "C"}},
        {"2", "5", "1", {"V", "S", "C"}},
        {"14", "0", "3", {}},
    };
    for (const Case& c : cases)
    {
        setCvar("cg_ui_voteFlags", c.votes);
        host.setConfigString(32, c.settings);
        setCvar("ui_mode", c.mode);
        frame();
        EXPECT_EQ(texts(), c.shown) << c.votes << " " << c.settings << " " << c.mode;
    }
}

TEST_F(MenuPaintingTest, LabelsAlignByTheirMeasuredWidth)
{
    // 0.125: 3 units a character; "abcde" is 15 wide
    loadMenus(R"(menuDef { name "m" rect 100 50 400 400 visible 1
  itemDef { name "c" type 0 rect 10 10 200 20 text "abcde" textscale 0.125 textalign 1 textalignx 50 textaligny 12 visible 1 }
  itemDef { name "r" type 0 rect 10 40 200 20 text "abcde" textscale 0.125 textalign 2 textalignx 50 visible 1 } })");
    frame();
    ASSERT_EQ(MenuTest_DrawnTexts().size(), 2u);
    // The base is 100 from the menu and 10 from the item. The centred text starts at 153, since
    // half of 15 is cut to 7, and the right-aligned one at 145, ending on its alignment point.
    EXPECT_FLOAT_EQ(MenuTest_DrawnTexts()[0].x, 110 + 50 - 7); // half of 15, toward zero
    EXPECT_FLOAT_EQ(MenuTest_DrawnTexts()[0].y, 60 + 12);
    EXPECT_FLOAT_EQ(MenuTest_DrawnTexts()[1].x, 110 + 50 - 15);
}

TEST_F(MenuPaintingTest, FocusPulseAndDisabledColours)
{
    loadMenus(
        R"(menuDef { name "m" rect 0 0 640 480 visible 1 focuscolor 1 0.5 0 1 disablecolor 0.3 0.3 0.3 1
  itemDef { name "b" type 1 rect 10 10 100 20 text "B" forecolor 0 0 1 1 visible 1 }
  itemDef { name "d" type 1 rect 10 40 100 20 text "D" cvarTest "ui_off" enableCvar { 1 } visible 1 } })");
    // The flags are set by hand on both buttons, so the disabled one is tested in the same focused
    // and pulsing state as the other.
    item("m", "b")->window.flags |= WINDOW_HASFOCUS | WINDOW_FOCUSPULSE;
    item("m", "d")->window.flags |= WINDOW_HASFOCUS | WINDOW_FOCUSPULSE;
    setTime(75 * 11); // sin(11) = -1.0: the dim end, 80 % of the focus colour
    frame();
    const DrawnText* b = drawn("B");
    ASSERT_NE(b, nullptr);
    // p blends each component from the focus colour at 0 to 80 % of it at 1, alpha included. At
    // this time p is close to 0, so the expected values are almost the focus colour itself, not
    // the item's blue.
    float p = 0.5f + 0.5f * (float)std::sin(11.0);
    EXPECT_NEAR(b->color[0], 1.0f + (0.8f - 1.0f) * p, 1e-5);
    EXPECT_NEAR(b->color[1], 0.5f + (0.4f - 0.5f) * p, 1e-5);
    EXPECT_NEAR(b->color[3], 1.0f + (0.8f - 1.0f) * p, 1e-5);
    const DrawnText* d = drawn("D");
    ASSERT_NE(d, nullptr);
    // The item needs ui_off to be 1 and the test does not set it, so the item is disabled.
    EXPECT_FLOAT_EQ(d->color[0], 0.3f); // disabled wins over the focus
}

TEST_F(MenuPaintingTest, SliderThumbStaysOnTheBar)
{
    loadMenus(R"(menuDef { name "m" rect 0 0 640 480 visible 1
  itemDef { name "s" type 10 rect 100 100 200 20 cvarfloat "s_v" 0.5 0 2 visible 1 }
  itemDef { name "flat" type 10 rect 100 200 200 20 cvarfloat "s_f" 1 1 1 visible 1 }
  itemDef { name "rev" type 10 rect 100 300 200 20 cvarfloat "s_r" 5 10 0 visible 1 } })");
    const struct
    {
        // The thumb travels 96 units from the item's left edge at 100. The value 1 is halfway
        // through 0 to 2, giving 100 + 48; -3 and 9 are first clamped to the ends.
        const char* value;
        float thumb;
    } cases[] = {{"-3", 100}, {"0", 100}, {"1", 148}, {"2", 196}, {"9", 196}};
    for (const auto& c : cases)
    {
        setCvar("s_v", c.value);
        float thumb = 0;
        host.runGuarded([&] { thumb = VKR_SliderThumbValue(item("m", "s")); });
        EXPECT_FLOAT_EQ(thumb, c.thumb) << c.value;
    }
    // an empty range (the plain "cvar" keyword gives -1 .. -1) keeps the thumb at the start
    setCvar("s_f", "1");
    float flat = 0;
    host.runGuarded([&] { flat = VKR_SliderThumbValue(item("m", "flat")); });
    EXPECT_FLOAT_EQ(flat, 100);
    // a reversed range (10 .. 0) still clamps and scales: below 10 the value becomes 10
    // (start), above 0 it becomes 0, which lies the whole range away (start + 96)
    for (const auto& c : {std::pair<const char*, float>{"5", 100}, {"20", 196}})
    {
        // The two limits exclude each other: 5 is raised to 10 and is not then compared with 0, or
        // it would end at 196. For 20 the share of the range is (0 - 10) / (0 - 10) = 1.
        setCvar("s_r", c.first);
        float thumb = 0;
        host.runGuarded([&] { thumb = VKR_SliderThumbValue(item("m", "rev")); });
        EXPECT_FLOAT_EQ(thumb, c.second) << c.first;
    }
}

TEST_F(MenuPaintingTest, ListGeometryAndRowsShown)
{
    loadMenus(R"(menuDef { name "m" rect 0 0 640 480 visible 1
  itemDef { name "l" type 6 rect 10 10 200 80 feeder 3 elementheight 20 elementwidth 200 visible 1 } })");
    itemDef_t* l = item("m", "l");
    listBoxDef_t* list = (listBoxDef_t*)l->typeData;
    struct Case
    {
        int count;
        int max;
        int thumb;
    };
    // track = 80 - 34 = 46; step = (46 - 16) / max
    const Case cases[] = {{10, 6, 27}, {3, 0, 27}, {4, 0, 27}};
    for (const Case& c : cases)
    {
        // An 80 high list with rows of 20 shows 4 of them, so 10 rows can scroll by 10 - 4 = 6.
        // With 3 or 4 rows the maximum is 0, and the thumb must come out at its start without a
        // division by that zero.
        MenuTest_FeederRows(3).assign(c.count, "r");
        int max = 0, thumb = 0;
        host.runGuarded(
            [&]
            {
                max = Item_ListBox_MaxScroll(l);
                thumb = Item_ListBox_ThumbPosition(l);
            });
        EXPECT_EQ(max, c.max) << c.count;
        EXPECT_EQ(thumb, c.thumb) << c.count;
    }
    MenuTest_FeederRows(3).assign(10, "r");
    // Scrolled to the end, the thumb starts at 57 and, being 16 high, ends at 73. That is 17 above
    // the list's lower edge at 90, where the bottom arrow begins.
    list->startPos = 6;
    int bottom = 0;
    host.runGuarded([&] { bottom = Item_ListBox_ThumbPosition(l); });
    EXPECT_EQ(bottom, 6 * 5 + 10 + 17); // step (46 - 16) / 6 = 5

    list->startPos = 2;
    MenuTest_FeederRows(3) = {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"};
    frame();
    std::vector<std::string> rows = {"c", "d", "e", "f"};
    EXPECT_EQ(texts(), rows);
    // The end position is the index of the last row painted, 2 + 4 - 1, not the one after it.
    EXPECT_EQ(list->endPos, 5);
}

TEST_F(MenuPaintingTest, ClassicAutoWrapBreaksAtSpacesAndLongWordsBeforeTheOverflow)
{
    // 0.25: 6 units a character; 60 wide holds ten
    loadMenus(R"(menuDef { name "m" rect 0 0 640 480 visible 1
  itemDef { name "w" type 0 rect 20 20 60 200 text "one two three abcdefghijklmn" textscale 0.25 autowrapped visible 1 } })");
    frame();
    // the width is measured before each character: the break comes at the first character
    // met while the line is already wider than the item
    std::vector<std::string> lines = {"one two", "three", "abcdefghijk", "lmn"};
    // "one two thr" measures 66, so the break comes at the next letter and goes back to the last
    // space. The long word has no space to go back to and is cut after 11 letters, one more than
    // fits.
    EXPECT_EQ(texts(), lines);
    ASSERT_EQ(MenuTest_DrawnTexts().size(), 4u);
    // each line one text height (12) + 5 below the last
    EXPECT_FLOAT_EQ(MenuTest_DrawnTexts()[1].y - MenuTest_DrawnTexts()[0].y, 17);
}

TEST_F(MenuPaintingTest, ModernAutoWrapNeverLeavesItsBox)
{
    modernOn();
    const struct
    {
        const char* text;
        float w, h;
    } cases[] = {
        {"short", 200, 40},
        {"a rather long sentence that must be wrapped into a small box", 90, 40},
        {"unbreakablewordthatisverylong", 50, 30},
        {"many words in a tiny box that cannot hold them all", 40, 12},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        // Every case loads a menu called m, so the previous one is dropped first and cannot be
        // found or painted again.
        host.runGuarded([&] { String_Init(); });
        char text[512];
        // The text goes between quotes in the menu source, so a case must not contain a quote
        // itself. All of them fit the buffer; a cut source would lose its closing braces.
        snprintf(text, sizeof(text),
                 "menuDef { name \"m\" rect 0 0 640 480 visible 1 itemDef { name \"w\" type 0 "
                 "rect 30 40 %g %g text \"%s\" textscale 0.25 autowrapped visible 1 } }",
                 c.w, c.h, c.text);
        loadMenus(text);
        frame();
        const fontInfo_t* font = &dc.Assets.fonts[0];
        ASSERT_FALSE(MenuTest_DrawnTexts().empty());
        for (const DrawnText& d : MenuTest_DrawnTexts())
        {
            // The scale is taken from the draw and not from the menu's 0.25, so a line drawn
            // smaller to fit is measured as it was drawn.
            float unit = d.scale * font->glyphScale;
            float pen = 0, left = 0, right = 0, top = 0, bottom = 0;
            // Walks the glyphs as the text is drawn and collects the outline of their pictures
            // relative to the pen's start. Advance widths alone would miss a glyph that reaches
            // past its advance or above the line. The characters are unsigned because they index
            // the glyph table.
            for (unsigned char ch : d.text)
            {
                const glyphInfo_t& g = font->glyphs[ch];
                float l = pen + g.pitch * unit;
                left = std::min(left, l);
                right = std::max(right, l + g.imageWidth * unit);
                top = std::min(top, -g.top * unit);
                bottom = std::max(bottom, -g.top * unit + g.imageHeight * unit);
                pen += g.xSkip * unit;
            }
            // The box starts at 30, 40. The small tolerance allows for float rounding in the
            // summed widths.
            EXPECT_GE(d.x + left, 30 - 0.001f) << d.text;
            EXPECT_LE(d.x + right, 30 + c.w + 0.001f) << d.text;
            EXPECT_GE(d.y + top, 40 - 0.001f) << d.text;
            EXPECT_LE(d.y + bottom, 40 + c.h + 0.001f) << d.text;
        }
    }
}

TEST_F(MenuPaintingTest, TransitionClearsItsFlagOnTheFrameItArrives)
{
    loadMenus(R"(menuDef { name "m" rect 0 0 640 480 visible 1
  itemDef { name "t" type 0 rect 0 0 10 10 visible 1 } })");
    rectDef_t from = {0, 0, 10, 10};
    rectDef_t to = {30, 0, 10, 10};
    // Three steps of 10 units, at least 10 ms apart; frames 11 ms apart make one step each, and x
    // goes 10, 20, 30.
    host.runGuarded([&] { Menu_TransitionItemByName(menu("m"), "t", from, to, 10, 3); });
    itemDef_t* t = item("m", "t");
    int frames = 0;
    while ((t->window.flags & WINDOW_INTRANSITION) && frames < 10)
    {
        setTime(now + 11);
        frame();
        frames++;
    }
    // Exactly 3: the flag must go in the frame that reaches the target, not one frame later. The
    // limit of 10 in the loop keeps a stuck transition from running forever.
    EXPECT_EQ(frames, 3);
    EXPECT_FLOAT_EQ(t->window.rect.x, 30);
}

// a transition over no steps arrives on its first step; a field that does not move stays
TEST_F(MenuPaintingTest, TransitionOfNoStepsArrivesOnItsFirstStep)
{
    loadMenus(R"(menuDef { name "m" rect 0 0 640 480 visible 1
  itemDef { name "t" type 0 rect 0 0 10 10 } })");
    rectDef_t from = {0, 0, 10, 10};
    rectDef_t to = {30, 0, 10.5f, 10};
    // With 0 steps, dividing the distance by the number of steps would give infinity for x and NaN
    // for a field that does not move.
    host.runGuarded([&] { Menu_TransitionItemByName(menu("m"), "t", from, to, 10, 0); });
    itemDef_t* t = item("m", "t");
    // The item is declared without "visible", so the flag comes from starting the transition.
    EXPECT_TRUE(t->window.flags & WINDOW_VISIBLE);
    EXPECT_TRUE(t->window.flags & WINDOW_INTRANSITION);
    setTime(now + 11);
    frame();
    EXPECT_FLOAT_EQ(t->window.rect.x, 30);
    EXPECT_FLOAT_EQ(t->window.rectClient.y, 0);
    EXPECT_FALSE(std::isnan(t->window.rectClient.w)) << "half a unit: no step, no NaN";
}

TEST_F(MenuPaintingTest, AFailedCinematicIsNotStartedAgain)
{
    // The callback captures nothing, so its counter has to be static. It is set to 0 separately
    // because a static keeps its value if the test runs again in the same process.
    static int starts;
    starts = 0;
    dc.playCinematic = [](const char*, float, float, float, float)
    {
        starts++;
        return -1;
    };
    loadMenus(R"(menuDef { name "m" rect 0 0 640 480 visible 1 style 5 cinematic "intro.roq" })");
    frame();
    frame();
    EXPECT_EQ(starts, 1);
    // A new window starts with -1, the same value the failed start returns. Storing -2 tells
    // "failed" from "not started yet", which is what stops the second frame from trying again.
    EXPECT_EQ(menu("m")->window.cinematic, -2);
}
TEST_F(MenuPaintingTest, DebugModeOutlinesAndAddsTheFrameRateAndMouseLines)
{
    loadMenus(R"(menuDef { name "m" rect 100 50 200 100 visible 1
  itemDef { type 0 rect 10 10 50 20 text "A" visible 1 } })");
    dc.FPS = 59.5f;
    // The point lies just above the menu, so no item is under the mouse and the numbers in the
    // mouse line are the only trace of it.
    moveTo(123, 45);
    // A frame with debugging off comes first, to show that the extra text and the outline colour
    // are not there anyway.
    frame();
    const std::string green = "SetColor 0.000 1.000 0.000 1.000";
    const std::string magenta = "SetColor 1.000 0.000 1.000 1.000";
    EXPECT_EQ(drawn("fps: 59.50"), nullptr);
    EXPECT_EQ(MenuTest_FrameTrace(host).find(magenta), std::string::npos);
    host.runGuarded([] { debugMode = ktrue; });
    frame();
    // the item's text rectangle in green, then the menu's outline in magenta
    const std::string trace = MenuTest_FrameTrace(host);
    ASSERT_NE(trace.find(green), std::string::npos) << trace;
    EXPECT_LT(trace.find(green), trace.find(magenta)) << trace;
    const struct
    {
        const char* text;
        float y;
    } lines[] = {{"fps: 59.50", 10.0f}, {"mouse: 123 45", 20.0f}};
    for (const auto& line : lines)
    {
        SCOPED_TRACE(line.text);
        const DrawnText* d = drawn(line.text);
        ASSERT_NE(d, nullptr);
        EXPECT_FLOAT_EQ(d->x, 5.0f);
        EXPECT_FLOAT_EQ(d->y, line.y);
        EXPECT_FLOAT_EQ(d->scale, 0.2f);
        for (float c : d->color)
            EXPECT_FLOAT_EQ(c, 1.0f);
    }
    // drawn after the menus
    EXPECT_EQ(texts().back(), "mouse: 123 45");
}

} // namespace
