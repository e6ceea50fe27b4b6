// The bindable command table, key names for display, and bind items taking keys.
#include "menu_paint_fixture.h"
#include "ui_keycodes.h"

namespace
{
// Exercises the key binding table from its defaults to the calls that reach the host. A small menu
// with three bind items is loaded and opened before each test. Pressing the mouse button or Enter
// on an item starts a wait, the next usable key changes the row of that item's command, and the
// table is then written to the host, followed by in_restart. The rows and the waiting state are
// globals shared with the menu code, so tests that depend on a row's keys set them first.
const char* kBindMenu = R"(
menuDef
{
  name "controls"
  rect 0 0 640 480
  visible 1
  onESC { uiScript menuEscape }
  itemDef { name "fwd" type 13 rect 10 10 300 20 text "Forward" cvar "+forward" visible 1 }
  itemDef { name "back" type 13 rect 10 40 300 20 text "Back" cvar "+back" visible 1 }
  itemDef { name "nolabel" type 13 rect 10 70 300 20 cvar "+zoom" visible 1 }
}
)";

class BindingTest : public MenuPaintTest
{
  protected:
    void SetUp() override
    {
        // The base set-up goes first because loading and opening a menu need its host; the menu
        // must also be loaded before it can be opened by name.
        MenuPaintTest::SetUp();
        loadMenus(kBindMenu);
        openMenu("controls");
    }
    int row(const char* command)
    {
        // Starting at -1 makes a guarded call that ends early read as "not found" instead of
        // leaving the value undefined.
        int id = -1;
        host.runGuarded([&] { id = BindingIDFromName(command); });
        return id;
    }
    // starts waiting on the named bind item, then presses a key
    void bindWith(const char* itemName, int key)
    {
        itemDef_t* it = item("controls", itemName);
        // A failed ASSERT leaves only this helper; the calling test carries on with its own
        // checks.
        ASSERT_NE(it, nullptr);
        moveTo((int)it->window.rect.x + 5, (int)it->window.rect.y + 5);
        keyDown(K_MOUSE1);
        ASSERT_TRUE(g_waitingForKey);
        // The button that began the wait is released first, and that release must not end the
        // wait.
        keyUp(K_MOUSE1);
        keyDown(key);
        keyUp(key);
    }
};

TEST_F(BindingTest, TableHasItsRowsInOrderWithTheirDefaults)
{
    ASSERT_EQ(g_bindingCount, 66);
    struct Row
    {
        const char* command;
        int index;
        int id;
        int right2;
    };
    const Row rows[] = {
        {"+forward", 0, 'w', K_UPARROW}, {"weaponbank 10", 13, '0', '0'},
        {"WEAPONBANK 3", 16, '3', '3'},  {"+sprint", 23, K_SHIFT, K_MOUSE3},
        {"mapzoomout", 35, ',', '['},    {"selectbuddy -2", 58, K_KP_INS, K_KP_MINUS},
        {"+firemode", 60, 'g', '#'},     {"dropobj", 65, -1, -1},
    };
    for (const Row& r : rows)
    {
        SCOPED_TRACE(r.command);
        // The index is checked before it is used, as an unknown command answers -1.
        ASSERT_EQ(row(r.command), r.index);
        const bind_t& b = g_bindings[r.index];
        EXPECT_EQ(b.id, r.id);
        EXPECT_EQ(b.defaultbind1_right, -1);
        EXPECT_EQ(b.defaultbind2_right, r.right2);
    }
    EXPECT_EQ(row("no such command"), -1);
    ASSERT_EQ(row("toggleconsole"), 31);
    // The console row is the exception with a first default key: right-handed it has '~' and '`',
    // left-handed '~' alone.
    EXPECT_EQ(g_bindings[31].defaultbind1_right, '~');
    EXPECT_EQ(g_bindings[31].defaultbind2_right, '`');
    EXPECT_EQ(g_bindings[31].defaultbind1_left, '~');
    EXPECT_EQ(g_bindings[31].defaultbind2_left, -1);
    EXPECT_EQ(g_bindings[0].defaultbind1_left, -1);
}

TEST_F(BindingTest, DefaultsWriteOnlyRowsWithAFirstKey)
{
    host.runGuarded(
        [&]
        {
            // kfalse selects the right-handed defaults and ktrue the left-handed ones. The flag of
            // Controls_SetConfig decides whether in_restart is added.
            Controls_SetDefaults(kfalse);
            Controls_SetConfig(ktrue);
        });
    // only the console row has a first right-handed default
    std::vector<std::string> right = {"126=toggleconsole", "96=toggleconsole"};
    EXPECT_EQ(bindingCalls(), right);
    // This row has a second key but no first, and so is not written to the host at all.
    EXPECT_EQ(g_bindings[0].bind1, -1);
    EXPECT_EQ(g_bindings[0].bind2, K_UPARROW);
    for (int i = 61; i < 66; i++)
        EXPECT_TRUE(g_bindings[i].bind1 == -1 && g_bindings[i].bind2 == -1) << i;
    EXPECT_EQ(host.commandBuffer(), "in_restart\n");

    host.runGuarded(
        [&]
        {
            Controls_SetDefaults(ktrue);
            Controls_SetConfig(kfalse);
        });
    // The log keeps growing: two calls from the first pass and one from the left-handed pass,
    // which has no '`'.
    ASSERT_EQ(bindingCalls().size(), 3u);
    EXPECT_EQ(bindingCalls()[2], "126=toggleconsole");
    // Still one in_restart, so the second write added none.
    EXPECT_EQ(host.commandBuffer(), "in_restart\n");
}

TEST_F(BindingTest, KeyNamesForDisplay)
{
    std::string unbound, two;
    host.bindKey('w', "+forward");
    host.bindKey(K_UPARROW, "+forward");
    host.runGuarded(
        [&]
        {
            // Each answer is copied into a string at once, so the check holds even if the next
            // call reuses the same buffer.
            unbound = BindingFromName("+back");
            two = BindingFromName("+forward");
        });
    EXPECT_EQ(unbound, "(\?\?\?)");
    EXPECT_EQ(two, "W or UPARROW");
}

TEST_F(BindingTest, AKeyTakenMovesFromItsRowAndTheTableIsWrittenWithRestart)
{
    g_bindings[0].bind1 = 'w';
    g_bindings[0].bind2 = K_UPARROW;
    bindWith("back", 'w');
    EXPECT_FALSE(g_waitingForKey);
    EXPECT_EQ(g_bindItem, nullptr);
    // "+forward" loses w and its second key moves up
    EXPECT_EQ(g_bindings[0].bind1, K_UPARROW);
    EXPECT_EQ(g_bindings[0].bind2, -1);
    EXPECT_EQ(g_bindings[1].bind1, 'w');
    EXPECT_EQ(g_bindings[1].bind2, -1);
    // 132 is the up arrow and 119 is 'w'. Rows are written in table order, and 'w' needs no
    // unbinding because its new command replaces the old one.
    std::vector<std::string> expected = {"132=+forward", "119=+back"};
    EXPECT_EQ(bindingCalls(), expected);
    EXPECT_EQ(host.commandBuffer(), "in_restart\n");
}

TEST_F(BindingTest, BindSequencesByRowState)
{
    struct Case
    {
        const char* name;
        int bind1, bind2; // "+back" before
        int key;
        int want1, want2;
        std::vector<std::string> calls;
    };
    // A call with nothing after "=" unbinds the key. With both places taken, the two old keys are
    // released before the new one is bound; Escape writes nothing at all.
    const std::vector<Case> cases = {
        {"empty row takes the key first", -1, -1, 's', 's', -1, {"115=+back"}},
        {"one key: the new one is second",
         's',
         -1,
         K_DOWNARROW,
         's',
         K_DOWNARROW,
         {"115=+back", "133=+back"}},
        {"two keys: both unbound, the new one alone",
         's',
         K_DOWNARROW,
         'k',
         'k',
         -1,
         {"115=", "133=", "107=+back"}},
        {"backspace clears both", 's', K_DOWNARROW, K_BACKSPACE, -1, -1, {"115=", "133="}},
        {"escape changes nothing", 's', -1, K_ESCAPE, 's', -1, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The log would otherwise still hold the calls of the case before.
        bindingCalls().clear();
        g_bindings[1].bind1 = c.bind1;
        g_bindings[1].bind2 = c.bind2;
        bindWith("back", c.key);
        EXPECT_FALSE(g_waitingForKey);
        EXPECT_EQ(g_bindings[1].bind1, c.want1);
        EXPECT_EQ(g_bindings[1].bind2, c.want2);
        EXPECT_EQ(bindingCalls(), c.calls);
    }
}

TEST_F(BindingTest, WaitingIgnoresCharactersAndTheConsoleKeyAndKeepsEscapeFromTheMenu)
{
    itemDef_t* fwd = item("controls", "fwd");
    moveTo((int)fwd->window.rect.x + 5, (int)fwd->window.rect.y + 5);
    keyDown(K_ENTER);
    ASSERT_TRUE(g_waitingForKey);
    EXPECT_EQ(g_bindItem, fwd);
    // Were the character event taken as a key, 'q' would be bound and the wait would end here.
    keyDown('q' | K_CHAR_FLAG);
    keyDown(K_CONSOLE);
    EXPECT_TRUE(g_waitingForKey);
    EXPECT_TRUE(bindingCalls().empty());
    // This Escape is used up by the wait: it binds nothing and does not reach the menu's onESC
    // script.
    keyDown(K_ESCAPE);
    EXPECT_FALSE(g_waitingForKey);
    EXPECT_TRUE(MenuTest_ModuleScripts().empty());
    EXPECT_TRUE(bindingCalls().empty());
    keyDown(K_ESCAPE); // no longer waiting: the menu's own escape script runs
    ASSERT_EQ(MenuTest_ModuleScripts().size(), 1u);
    EXPECT_EQ(MenuTest_ModuleScripts()[0], "menuEscape");
}

TEST_F(BindingTest, BindItemsShowTheirKeysAndWithoutLabelFixme)
{
    host.bindKey('w', "+forward");
    frame();
    // Glyphs are named by character code. 87 is a capital 'W', and the label "Forward" has only a
    // small one, so it must come from the key name. Likewise no label contains the 'X' checked
    // last.
    std::string trace = MenuTest_FrameTrace(host);
    // the label, then the key name 8 units right of it
    EXPECT_NE(trace.find("testfont_24_87"), std::string::npos) << trace; // 'W'
    EXPECT_NE(trace.find("testfont_24_88"), std::string::npos);          // 'X' of FIXME
}
} // namespace
