// Keys and the mouse through the menu module's route: lists, edit fields, sliders, check
// boxes, focus movement and the fixed keys.
#include <climits>

#include "menu_paint_fixture.h"
#include "ui_keycodes.h"

namespace
{
// Drives one loaded menu with mouse and key events and checks the effect on list positions, cvars,
// focus and the scripts that were run. The fixture fills feeder 7, loads and opens this menu and
// paints one frame; tests then move the cursor over an item, press a key and read the state back.
// Time moves only when a test sets it, which makes double clicks and held arrows exact to the
// millisecond. Coordinates in the tests come from the rectangles below, so moving an item here
// changes the numbers there.
const char* kInputMenu = R"(
menuDef
{
  name "input"
  rect 0 0 640 480
  visible 1
  focuscolor 1 0.5 0 1
  onESC { uiScript menuEscape }
  itemDef
  {
    name "list" type 6 rect 20 20 200 100 feeder 7 elementheight 20 elementwidth 200
    doubleclick { uiScript listDouble } visible 1
  }
  itemDef { name "name" type 4 rect 20 140 200 20 text "Name:" cvar "ui_name" maxchars 10 visible 1 }
  itemDef { name "rate" type 9 rect 20 170 200 20 text "Rate:" cvar "ui_rate" visible 1 }
  itemDef { name "volume" type 10 rect 20 200 200 20 cvarfloat "s_volume" 0.5 0 1 visible 1 }
  itemDef { name "tri" type 16 rect 20 230 20 20 cvar "ui_tri" visible 1 }
  itemDef { name "locked" type 3 rect 60 230 20 20 cvar "ui_locked" noToggle visible 1 }
  itemDef { name "ok" type 1 rect 20 260 100 20 text "OK" action { uiScript okPressed } visible 1 }
}
)";

// Holds the ten-row list menu for the tests. Each test gets a newly loaded menu, so changes made
// straight to list or window fields do not carry over.
class MenuInputTest : public MenuPaintTest
{
  protected:
    void SetUp() override
    {
        MenuPaintTest::SetUp();
        // The rows must exist before the frame at the end of SetUp, since the list works out its
        // visible range from them while painting.
        for (int i = 0; i < 10; i++)
            MenuTest_FeederRows(7).push_back("row " + std::to_string(i));
        loadMenus(kInputMenu);
        openMenu("input");
        frame(); // lists learn their end position from painting
    }
    // The cast is valid only because "list" is a type 6 item, whose typeData is a listBoxDef_t.
    listBoxDef_t* list() { return (listBoxDef_t*)item("input", "list")->typeData; }
    void clickAt(int x, int y)
    {
        moveTo(x, y);
        press(K_MOUSE1);
    }
    void over(const char* name)
    {
        itemDef_t* it = item("input", name);
        // Aims just inside the item's top left corner: the "name" field at 20,140 gives 22,145.
        moveTo((int)it->window.rect.x + 2, (int)it->window.rect.y + 5);
    }
};

TEST_F(MenuInputTest, ListClicksSelectAndTwoQuickClicksOnTheSameRowRunItsScript)
{
    itemDef_t* lb = item("input", "list");
    EXPECT_EQ(list()->endPos, 4);  // 100 units hold five rows of 20
    // 20 + 2 x 20 + 10 = 70, the middle of row 2, which covers y 60 to 80.
    clickAt(40, 20 + 2 * 20 + 10); // row 2
    EXPECT_EQ(lb->cursorPos, 2);
    EXPECT_EQ(MenuTest_FeederSelections().back(), "7:2");
    EXPECT_TRUE(MenuTest_ModuleScripts().empty());

    setTime(now + 200);
    clickAt(40, 20 + 2 * 20 + 10); // same row within 300 ms
    ASSERT_EQ(MenuTest_ModuleScripts().size(), 1u);
    EXPECT_EQ(MenuTest_ModuleScripts()[0], "listDouble");

    // Only 100 ms have passed, well within the double click time, so it is the change of row that
    // keeps the script from running.
    setTime(now + 100);
    clickAt(40, 20 + 3 * 20 + 10); // another row: only selected
    EXPECT_EQ(lb->cursorPos, 3);
    EXPECT_EQ(MenuTest_ModuleScripts().size(), 1u);

    setTime(now + 400);
    clickAt(40, 20 + 3 * 20 + 10); // same row, too late for a double click
    EXPECT_EQ(MenuTest_ModuleScripts().size(), 1u);
    // The feeder hears of all four clicks, whether or not they select a new row or run the script.
    EXPECT_EQ(MenuTest_FeederClicks().size(), 4u);
}

// the real-time clock wraps after 24.8 days: two quick clicks across the wrap are a double click
TEST_F(MenuInputTest, TwoQuickClicksAcrossTheClockWrapAreADoubleClick)
{
    // The sum is made in unsigned arithmetic, where wrapping is defined. wrapped(-100) is INT_MAX
    // - 100 and wrapped(100) is INT_MIN + 99, 200 ms apart on the clock but with opposite signs.
    const auto wrapped = [](int ms) { return (int)((unsigned)INT_MAX + (unsigned)ms); };
    setTime(wrapped(-100));
    clickAt(40, 20 + 2 * 20 + 10);
    setTime(wrapped(100)); // 200 ms later
    clickAt(40, 20 + 2 * 20 + 10);
    ASSERT_EQ(MenuTest_ModuleScripts().size(), 1u);
    EXPECT_EQ(MenuTest_ModuleScripts()[0], "listDouble");
    setTime(wrapped(600)); // 500 ms later: too late
    clickAt(40, 20 + 2 * 20 + 10);
    EXPECT_EQ(MenuTest_ModuleScripts().size(), 1u);
}

TEST_F(MenuInputTest, ListScrollingByKeysWheelAndScrollBar)
{
    itemDef_t* lb = item("input", "list");
    struct Step
    {
        const char* what;
        int x, y, key;
        // The selected row and the first visible row expected after the step.
        int cursor, start;
    };
    // scroll column x 204..220; arrows 20..36 and 104..120; 10 rows, 5 in view: max 5
    const Step steps[] = {
        {"wheel down selects the next row", 40, 30, K_MWHEELDOWN, 1, 0},
        {"down arrow past the view scrolls", 40, 30, K_DOWNARROW, 2, 0},
        {"page down moves the selection by the view", 40, 30, K_PGDN, 7, 3},
        {"end scrolls to the last page only", 40, 30, K_END, 7, 5},
        {"home scrolls to the top", 40, 30, K_HOME, 7, 0},
        {"down arrow on the scroll bar scrolls one", 212, 112, K_MOUSE1, 7, 1},
        {"up arrow on the scroll bar scrolls back", 212, 28, K_MOUSE1, 7, 0},
        {"page zone below the thumb pages", 212, 95, K_MOUSE1, 7, 5},
        {"wheel up selects the previous row", 40, 30, K_MWHEELUP, 6, 5},
    };
    // Each step continues from the last. Page down goes from row 2 to 2 + 5 = 7 and scrolls to 3,
    // so that rows 3 to 7 are in view. End and home move only the view, to 10 - 5 = 5 and to 0,
    // and leave the selection at 7, even out of sight.
    for (const Step& s : steps)
    {
        SCOPED_TRACE(s.what);
        moveTo(s.x, s.y);
        press(s.key);
        EXPECT_EQ(lb->cursorPos, s.cursor);
        EXPECT_EQ(list()->startPos, s.start);
        // Painting brings the list's end position up to date with its new start before the next
        // key relies on it.
        frame();
    }
}

TEST_F(MenuInputTest, ANotSelectableListScrollsInsteadOfSelecting)
{
    // Set on the loaded list, so the same ten rows and the maximum scroll of 5 apply: eight wheel
    // steps stop at 5 and the selection stays at 0.
    list()->notselectable = ktrue;
    moveTo(40, 30);
    for (int i = 0; i < 8; i++)
        press(K_MWHEELDOWN);
    EXPECT_EQ(list()->startPos, 5); // at most the maximum scroll
    EXPECT_EQ(item("input", "list")->cursorPos, 0);
    press(K_MWHEELUP);
    EXPECT_EQ(list()->startPos, 4);
    // left past the end (the feeder shrank): a step forward takes it back to the maximum
    list()->startPos = 8;
    press(K_MWHEELDOWN);
    EXPECT_EQ(list()->startPos, 5);
}

TEST_F(MenuInputTest, HoldingAnArrowScrollsAfterHalfASecondThenFaster)
{
    // the same timing when the hold starts just before the real-time clock wraps
    for (int start : {1000, INT_MAX - 100})
    {
        SCOPED_TRACE(start);
        // The first pass leaves the list scrolled; without this the second would have fewer steps
        // left before the end.
        list()->startPos = 0;
        setTime(start);
        frame();
        moveTo(212, 112);
        keyDown(K_MOUSE1); // one step at once, then the capture
        EXPECT_EQ(list()->startPos, 1);
        // While the capture is active the scrolling is driven by frames, with no further key
        // events.
        EXPECT_TRUE(Menus_CaptureFuncActive());
        std::vector<int> stepTimes;
        int last = list()->startPos;
        // One frame for each millisecond, so a recorded time is the exact moment of a step. 1500
        // ms bounds the loop should the list stop moving.
        for (int t = 1; t <= 1500; t++)
        {
            // Added as unsigned because the second start passes INT_MAX at t = 101, long before
            // the first repeat is due.
            setTime((int)((unsigned)start + (unsigned)t));
            frame();
            if (list()->startPos != last)
            {
                stepTimes.push_back(t);
                last = list()->startPos;
            }
            // 5 is the maximum scroll, ten rows less five in view, so no more steps can follow.
            if (last == 5)
                break;
        }
        ASSERT_GE(stepTimes.size(), 2u);
        EXPECT_EQ(stepTimes[0], 501); // past the first 500 ms
        // Only the first wait lasts half a second; the repeats after it come sooner.
        EXPECT_LT(stepTimes[1] - stepTimes[0], 500);
        // Releasing the button ends the capture, which the next pass needs so that its own press
        // is taken as a new one.
        keyUp(K_MOUSE1);
        EXPECT_FALSE(Menus_CaptureFuncActive());
    }
}

TEST_F(MenuInputTest, EditFieldInsertAndOverstrikeWithItsCharacterLimit)
{
    struct Case
    {
        const char* name;
        const char* before;
        bool overstrike;
        // Sent in order after the click that starts editing. Printable characters and 8, the
        // backspace, are written plainly here and get their flag in the loop.
        std::vector<int> keys;
        const char* after;
    };
    const int home = K_HOME, right = K_RIGHTARROW, del = K_DEL;
    // The field has maxchars 10. In the overstrike case home and right put the caret at 1, so a
    // and b replace 1 and 2. With the 12 character value, end stops at the limit of 10, so
    // backspace removes the j and the tail "kl" moves up behind the i.
    const std::vector<Case> cases = {
        {"insert appends", "", false, {'a', 'b', 'c'}, "abc"},
        {"insert at the front", "xyz", false, {home, 'a'}, "axyz"},
        {"insert refuses the eleventh", "0123456789", false, {home, 'a'}, "0123456789"},
        {"overstrike replaces under ten",
         "0123456789",
         true,
         {home, right, 'a', 'b'},
         "0ab3456789"},
        {"overstrike stops at the limit", "012345678", true, {K_END, 'a', 'b'}, "012345678a"},
        {"backspace and delete", "abcd", false, {K_END, 8, home, del}, "bc"},
        {"backspace at the start changes nothing", "ab", false, {home, 8}, "ab"},
        // a longer value (set elsewhere) is edited within the limit and keeps its tail
        {"backspace at the limit keeps the tail", "abcdefghijkl", false, {K_END, 8}, "abcdefghikl"},
        {"overstrike keeps the tail",
         "abcdefghijkl",
         true,
         {home, right, right, 'X'},
         "abXdefghijkl"},
        {"delete keeps the tail", "abcdefghijkl", false, {home, del}, "bcdefghijkl"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        setCvar("ui_name", c.before);
        // The mode is kept by the host from one case to the next, so it is set both ways and not
        // just switched on.
        host.runGuarded([&] { trap_Key_SetOverstrikeMode(c.overstrike ? ktrue : kfalse); });
        over("name");
        press(K_MOUSE1);
        ASSERT_TRUE(g_editingField);
        // Text arrives as character events, marked with K_CHAR_FLAG, while home, end, the arrows
        // and delete are plain keys. Without the flag the letters would not be taken as typed
        // text.
        for (int k : c.keys)
            keyDown(k == 8 || (k >= 32 && k < 127) ? (k | K_CHAR_FLAG) : k);
        EXPECT_EQ(cvar("ui_name"), c.after);
        keyDown(K_ESCAPE); // ends editing without the accept script
        // The next case begins with a click that has to start editing, so the field must be left
        // here.
        EXPECT_FALSE(g_editingField);
    }
}

TEST_F(MenuInputTest, NumericFieldTakesDigitsAndPointAndEndsOnALetter)
{
    setCvar("ui_rate", "");
    over("rate");
    press(K_MOUSE1);
    ASSERT_TRUE(g_editingField);
    type("3.5");
    EXPECT_EQ(cvar("ui_rate"), "3.5");
    EXPECT_TRUE(g_editingField);
    // The letter is not stored; it only ends the editing, and the value typed so far stays.
    type("x");
    EXPECT_FALSE(g_editingField);
    EXPECT_EQ(cvar("ui_rate"), "3.5");
}

TEST_F(MenuInputTest, WhileEditingArrowsDoNothingAndAClickEndsEditingAndIsHandled)
{
    setCvar("ui_name", "ab");
    over("name");
    press(K_MOUSE1);
    ASSERT_TRUE(g_editingField);
    keyDown(K_UPARROW);
    EXPECT_TRUE(g_editingField);
    over("ok");
    // A single click does both jobs: it closes the field and is then handled as a normal click on
    // the button. No second click is sent.
    press(K_MOUSE1);
    EXPECT_FALSE(g_editingField);
    ASSERT_EQ(MenuTest_ModuleScripts().size(), 1u);
    EXPECT_EQ(MenuTest_ModuleScripts()[0], "okPressed");
}

TEST_F(MenuInputTest, SliderClickSetsTheValueUnderTheCursor)
{
    // no label: the bar starts at the item's x (20) and is 96 wide; (x - 20) / 96
    const struct
    {
        int x;
        const char* value;
    } cases[] = {{21, "0.010417"}, {68, "0.500000"}, {115, "0.989583"}};
    for (const auto& c : cases)
    {
        moveTo(c.x, 205);
        press(K_MOUSE1);
        // Values are compared as text with six decimals: (21 - 20) / 96 = 0.010417 and (115 - 20)
        // / 96 = 0.989583.
        EXPECT_EQ(cvar("s_volume"), c.value) << c.x;
    }
    // The bar ends at 20 + 96 = 116 but the item reaches to 220, so this click is on the item and
    // yet must not set the value.
    moveTo(130, 205); // right of the bar: not taken
    setCvar("s_volume", "0.25");
    press(K_MOUSE1);
    EXPECT_EQ(cvar("s_volume"), "0.25");
}

TEST_F(MenuInputTest, CheckBoxesCycleAndNoToggleKeepsItsValue)
{
    over("tri");
    std::string seen;
    for (int i = 0; i < 4; i++)
    {
        press(K_MOUSE1);
        seen += cvar("ui_tri");
    }
    EXPECT_EQ(seen, "1201"); // 0, 1, 2, 0, 1
    // Starts at 1 so that a toggle would be visible as a change to 0.
    setCvar("ui_locked", "1");
    over("locked");
    press(K_MOUSE1);
    EXPECT_EQ(cvar("ui_locked"), "1");
}

TEST_F(MenuInputTest, TabAndShiftTabMoveTheFocus)
{
    moveTo(600, 470); // over no item
    press(K_TAB);
    itemDef_t* focused = nullptr;
    // The framework is called directly here, so the call goes through the host's guard and the
    // result comes back through the captured variable.
    host.runGuarded([&] { focused = Menu_GetFocusedItem(menu("input")); });
    ASSERT_NE(focused, nullptr);
    EXPECT_STREQ(focused->window.name, "name"); // a fresh cursor skips the first item
    press(K_TAB);
    host.runGuarded([&] { focused = Menu_GetFocusedItem(menu("input")); });
    EXPECT_STREQ(focused->window.name, "rate");
    // Tab takes its direction from the host's key state and not from the event, so shift is held
    // around the press and released before anything else is sent.
    host.setKeyDown(K_SHIFT, true);
    press(K_TAB);
    host.setKeyDown(K_SHIFT, false);
    host.runGuarded([&] { focused = Menu_GetFocusedItem(menu("input")); });
    EXPECT_STREQ(focused->window.name, "name");
}

TEST_F(MenuInputTest, DebugKeysNeedDeveloper)
{
    moveTo(600, 470);
    // Pressed first without the developer cvar: F11 must not switch debugMode and F12 must not
    // queue a screenshot. The same two keys are then repeated with it set.
    press(K_F11);
    press(K_F12);
    EXPECT_FALSE(debugMode);
    EXPECT_EQ(host.commandBuffer(), "");
    setCvar("developer", "1");
    press(K_F11);
    press(K_F12);
    EXPECT_TRUE(debugMode);
    EXPECT_EQ(host.commandBuffer(), "screenshot\n");
}

TEST_F(MenuInputTest, AClickOutsideGoesToAnotherMenuWithAnItemThere)
{
    loadMenus(R"(menuDef { name "popup" rect 300 300 100 100 visible 1 outOfBoundsClick
        onClose { uiScript popupClosed }
        itemDef { name "b" type 1 rect 10 10 50 20 text "B" action { uiScript bPressed } visible 1 } })");
    menuDef_t* popup = menu("popup");
    menuDef_t* input = menu("input");
    // The focus is moved to the popup by hand, so that the click is first offered to a menu that
    // does not contain it.
    input->window.flags &= ~WINDOW_HASFOCUS;
    popup->window.flags |= WINDOW_HASFOCUS;
    // the input menu covers the screen: a key at 20,262 goes to it; make it report outside
    dc.cursorx = 30;
    // 30,265 lies on the "ok" button of the input menu, 20..120 by 260..280, and outside the
    // popup, which starts at 300,300. Writing dc directly avoids a mouse move, which could change
    // the focus first.
    dc.cursory = 265;
    host.runGuarded([&] { Menu_HandleKey(popup, K_MOUSE1, ktrue); });
    EXPECT_FALSE(popup->window.flags & WINDOW_VISIBLE);
    EXPECT_TRUE(input->window.flags & WINDOW_HASFOCUS);
    // The order matters: the popup closes and runs its onClose script before the click is passed
    // on to the button beneath.
    std::vector<std::string> expected = {"popupClosed", "okPressed"};
    EXPECT_EQ(MenuTest_ModuleScripts(), expected);
}
} // namespace
