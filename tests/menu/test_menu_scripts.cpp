// Menu scripts and the registry: cvar writes, command-buffer text, focus and the modal
// stack, conditional scripts and the profile configuration.
#include "menu_test_support.h"

namespace
{
// The scripts in these menus report by setting cvars, so a test can read afterwards which of them
// ran. The names are part of the tests: "btn" and "Btn2" differ in case for the prefix matching,
// and the two "dup" menus differ in x so that a lookup shows which one it found.
const char* const kScriptMenus = R"(
{
menuDef { name "first" rect 0 0 100 100
  onOpen { setcvar opened_first 1 }
  onClose { setcvar closed_first 1 }
  itemDef { name "btn" group "grp" rect 0 0 10 10 visible 1 }
  itemDef { name "Btn2" group "other" rect 10 0 10 10 }
  itemDef { name "deco" rect 20 0 10 10 decoration }
  itemDef { name "edit" type 4 rect 30 0 10 10 maxChars 8
            onFocus { setcvar focused_edit 1 } }
  itemDef { name "hover" rect 40 0 10 10 visible 1
            mouseExit { setcvar exits 1 } mouseExitText { setcvar text_exits 1 } }
  itemDef { name "list" type 6 rect 50 0 10 10 feeder 4 }
}
menuDef { name "modalA" modal rect 0 0 10 10 onClose { setcvar closed_a 1 } }
menuDef { name "modalB" modal rect 0 0 10 10 }
menuDef { name "plain" rect 0 0 10 10 soundLoop "music/loop" }
menuDef { name "dup" rect 1 0 10 10 }
menuDef { name "dup" rect 2 0 10 10 }
}
)";

// Loads the menus above afresh for each test. Scripts run as if started from a menu, and their
// effects are read back from the host's cvars, commands, sounds and console, or from the window
// flags of the items.
class MenuScriptTest : public MenuHostTest
{
  protected:
    void SetUp() override
    {
        // The base set-up has to come first, because writing the file and loading it go through
        // the host.
        MenuHostTest::SetUp();
        writeGameFile("ui/scripts.menu", kScriptMenus);
        ASSERT_TRUE(loadMenuFile("ui/scripts.menu"));
        // Both menus named "dup" count, so a repeated name is kept and not merged. A failure here
        // ends the set-up, and the test body is then skipped.
        ASSERT_EQ(Menu_Count(), 6) << host.consoleText();
    }
    // A cvar that was never set reads as an empty string; the tests use that to show that a script
    // did not run.
    std::string cvar(const char* name) { return host.cvars().string(name); }
    void set(const char* name, const char* value)
    {
        host.cvars().set(name, value, HOST_SET_MODULE);
    }
    menuDef_t* menu(const char* name) { return Menus_FindByName(name); }
    // Looks only in "first", the one menu that has items.
    itemDef_t* item(const char* name) { return Menu_FindItemByName(menu("first"), name); }
    // The result tells whether the call ended without a host error, not whether the menu exists:
    // an unknown name still gives true.
    bool open(const char* name)
    {
        return host.runGuarded([&] { Menus_ActivateByName(name, ktrue); });
    }
    bool close(const char* name)
    {
        return host.runGuarded([&] { Menus_CloseByName(name); });
    }
};
} // namespace

TEST_F(MenuScriptTest, CvarCommandsWriteThroughTheHost)
{
    set("src", "copied text");
    // Only the first command is followed by a semicolon. The others show that a command takes just
    // its own arguments and the next word starts a new command.
    runMenuScript("first", "\"setcvar\" \"ui_a\" \"two words\" ; \"clearcvar\" \"ui_b\" "
                           "\"copycvar\" \"src\" \"ui_c\" \"setplayermodel\" \"rambo\" "
                           "\"setplayerhead\" \"hat\" ");
    EXPECT_EQ(cvar("ui_a"), "two words");
    EXPECT_EQ(cvar("ui_b"), "");
    EXPECT_EQ(cvar("ui_c"), "copied text");
    EXPECT_EQ(cvar("team_model"), "rambo");
    EXPECT_EQ(cvar("team_headmodel"), "hat");
    // One write for each of the five commands, counted at the host, so none of them may bypass it.
    EXPECT_GE(host.callCount(UI_CVAR_SET), 5);
}

TEST_F(MenuScriptTest, ExecAppendsTheTextAndASeparator)
{
    runMenuScript("first", "\"exec\" \"vid_restart\" \"execnow\" \"quit\" ");
    ASSERT_EQ(host.commands().size(), 2u);
    EXPECT_EQ(host.commands()[0].when, EXEC_APPEND);
    // The separator keeps this text apart from whatever is appended to the buffer next.
    EXPECT_EQ(host.commands()[0].text, "vid_restart ; ");
    EXPECT_EQ(host.commands()[1].when, EXEC_NOW);
    EXPECT_EQ(host.commands()[1].text, "quit ; ");
    // The immediate command is recorded above but never enters the buffer, so only the appended
    // one is found here.
    EXPECT_EQ(host.commandBuffer(), "vid_restart ; ");
}

TEST_F(MenuScriptTest, UnknownWordsGoToTheModuleWithTheirArguments)
{
    // The module's handler takes the rest of its command up to the semicolon. The script must then
    // go on with setcvar and pass over the empty commands at the end.
    runMenuScript("first", "\"loadCachedServers\" 2 abc ; \"setcvar\" x 1 ; ; ");
    ASSERT_EQ(MenuTest_ModuleScripts().size(), 1u);
    EXPECT_EQ(MenuTest_ModuleScripts()[0], "2 abc ;");
    EXPECT_EQ(cvar("x"), "1");

    // The record grows over the whole test, so it is emptied before checking that bare separators
    // reach no handler.
    MenuTest_ModuleScripts().clear();
    runMenuScript("first", "; ; ; ");
    EXPECT_TRUE(MenuTest_ModuleScripts().empty());
}

TEST_F(MenuScriptTest, AWordTheFullStringPoolCannotHoldStopsTheScript)
{
    // everything but the first word is already interned
    ASSERT_NE(String_Alloc("setcvar"), nullptr);
    // Interned words need no new room, so setcvar could still run with a full pool. An empty
    // ui_full therefore proves that the script stopped and did not merely skip the first word.
    ASSERT_NE(String_Alloc("ui_full"), nullptr);
    ASSERT_NE(String_Alloc("1"), nullptr);
    for (int n = 0; UI_StringPoolUsed() < 393214; n++)
    {
        // The same sizing as in the pool tests: 999 characters and a terminator while more than
        // 1000 bytes are left, then one text that ends exactly at 393214. "freshword" would need
        // ten more bytes.
        int left = 393214 - UI_StringPoolUsed();
        std::string text = "filler_" + std::to_string(n) + "_";
        text.resize((size_t)(left > 1000 ? 999 : left - 1), 'x');
        ASSERT_NE(String_Alloc(text.c_str()), nullptr);
    }
    runMenuScript("first", "\"freshword\" \"setcvar\" \"ui_full\" \"1\" ");
    EXPECT_EQ(cvar("ui_full"), "");
    // The word that could not be stored must not be taken for an unknown command and passed to the
    // module either.
    EXPECT_TRUE(MenuTest_ModuleScripts().empty());
    EXPECT_NE(host.consoleText().find("string pool full, script stopped at \"freshword\""),
              std::string::npos)
        << host.consoleText();
}

TEST_F(MenuScriptTest, AbortStopsTheRestAndTellsTheCaller)
{
    kboolean aborted = kfalse;
    runMenuScript("first", "\"setcvar\" a 1 \"abort\" \"setcvar\" b 1 ", &aborted);
    EXPECT_TRUE(aborted);
    EXPECT_EQ(cvar("a"), "1");
    EXPECT_EQ(cvar("b"), "");

    // an abort inside a conditional script stops the enclosing script too
    set("flag", "1");
    // Still true from the first script; without the reset the check below would pass even if the
    // nested abort were lost.
    aborted = kfalse;
    // With flag at 1 the first bracket is chosen, so the abort runs one level down and has to
    // travel up to keep setcvar d from running.
    runMenuScript("first", "conditionalscript flag 0 ( \"abort\" ) ( \"setcvar c 1\" ) setcvar d 1",
                  &aborted);
    EXPECT_TRUE(aborted);
    EXPECT_EQ(cvar("d"), "");
}

TEST_F(MenuScriptTest, ModalStackReturnsFocusInOrder)
{
    ASSERT_TRUE(open("first"));
    EXPECT_EQ(cvar("opened_first"), "1");
    ASSERT_TRUE(open("modalA"));
    ASSERT_TRUE(open("modalB"));
    // Only modal menus push: "first" adds nothing, modalA saves "first" and modalB saves modalA.
    // Each close then hands the focus back to the menu saved last.
    EXPECT_EQ(modalMenuCount, 2);
    EXPECT_EQ(Menu_GetFocused(), menu("modalB"));
    // activation leaves the other menus visible
    EXPECT_TRUE(menu("first")->window.flags & WINDOW_VISIBLE);
    // Visibility and focus are separate flags: a menu under a modal one is still shown but no
    // longer has the focus.
    EXPECT_FALSE(menu("first")->window.flags & WINDOW_HASFOCUS);

    ASSERT_TRUE(close("modalB"));
    EXPECT_EQ(Menu_GetFocused(), menu("modalA"));
    EXPECT_EQ(modalMenuCount, 1);
    ASSERT_TRUE(close("modalA"));
    EXPECT_EQ(cvar("closed_a"), "1");
    EXPECT_EQ(Menu_GetFocused(), menu("first"));
    EXPECT_EQ(modalMenuCount, 0);
}

TEST_F(MenuScriptTest, ModalOpenedWithoutFocusPushesNothingToReturnTo)
{
    ASSERT_TRUE(open("modalA"));
    ASSERT_EQ(modalMenuCount, 1);
    // An entry is pushed even when no menu had the focus. It holds null, so the count still
    // matches the closes and closing leaves nothing focused.
    EXPECT_EQ(modalMenuStack[0], nullptr);
    ASSERT_TRUE(close("modalA"));
    EXPECT_EQ(Menu_GetFocused(), nullptr);

    // closing it again with an empty stack only warns
    ASSERT_TRUE(open("plain"));
    // Setting the flag by hand shows the menu without pushing an entry, so the close below meets a
    // modal menu while the stack is empty.
    menu("modalA")->window.flags |= WINDOW_VISIBLE;
    ASSERT_TRUE(close("modalA"));
    EXPECT_NE(host.consoleText().find(
                  "^3WARNING: tried closing a modal window with an empty modal stack!\n"),
              std::string::npos);
}

// A menu name no menu file defines leaves the open menus as they were: the focused one keeps
// the focus (its keys keep answering), nothing is pushed, and the console says which name
TEST_F(MenuScriptTest, AMissingMenuLeavesTheOpenMenusTheirFocus)
{
    ASSERT_TRUE(open("modalA"));
    ASSERT_TRUE(open("first"));
    // One entry, from modalA; opening "first" after it moves the focus but does not push.
    const int pushed = modalMenuCount;
    for (const char* name : {"popupNothing", "", "bad\x01name"})
    {
        SCOPED_TRACE(name);
        // Starts as a real menu, so the null check below can only pass if the call itself returned
        // null.
        menuDef_t* found = menu("modalB");
        ASSERT_TRUE(host.runGuarded([&] { found = Menus_ActivateByName(name, ktrue); }));
        EXPECT_EQ(found, nullptr);
        EXPECT_EQ(Menu_GetFocused(), menu("first"));
        EXPECT_TRUE(menu("first")->window.flags & WINDOW_VISIBLE);
        EXPECT_TRUE(menu("modalA")->window.flags & WINDOW_VISIBLE);
        EXPECT_EQ(modalMenuCount, pushed);
    }
    // The script command must behave like the direct call and leave the focus alone.
    runMenuScript("first", "\"open\" \"popupNothing\" ");
    EXPECT_EQ(Menu_GetFocused(), menu("first"));
    EXPECT_NE(host.consoleText().find("^3WARNING: no menu named \"popupNothing\"; the open menus "
                                      "are left as they were\n"),
              std::string::npos)
        << host.consoleText();
    // The control byte in the third name is dropped before the name is printed.
    EXPECT_NE(host.consoleText().find("no menu named \"badname\""), std::string::npos);
}

TEST_F(MenuScriptTest, SeventeenthModalMenuIsAHostError)
{
    // Two menus are enough to fill the stack, because opening one that is already open pushes
    // another entry.
    for (int i = 0; i < MAX_OPEN_MENUS; i++)
        ASSERT_TRUE(open(i % 2 ? "modalA" : "modalB"));
    // The error comes before anything is pushed, so the count stays at the limit.
    EXPECT_FALSE(open("modalA"));
    EXPECT_EQ(host.lastError(), "MAX_MODAL_MENUS exceeded\n");
    EXPECT_EQ(modalMenuCount, MAX_OPEN_MENUS);
}

TEST_F(MenuScriptTest, OpeningStartsTheMenuMusic)
{
    ASSERT_TRUE(open("plain"));
    ASSERT_EQ(host.backgroundTracks().size(), 1u);
    EXPECT_EQ(host.backgroundTracks()[0], "music/loop");
}

TEST_F(MenuScriptTest, LookupsFindTheFirstOfTwoNamesAndRefuseOutOfRange)
{
    // The lookup ignores case and stops at the first match in load order: x is 1 for the first
    // "dup" and 2 for the second.
    EXPECT_FLOAT_EQ(Menus_FindByName("DUP")->window.rect.x, 1.0f);
    // Valid indices end at the count minus one, so the count itself is already out of range.
    EXPECT_EQ(Menu_Get(Menu_Count()), nullptr);
    EXPECT_EQ(Menu_Get(-1), nullptr);
    EXPECT_EQ(Menus_FindByName("nothing"), nullptr);
    EXPECT_EQ(Menu_FindItemByName(nullptr, "btn"), nullptr);
}

TEST_F(MenuScriptTest, ShowMatchesByNameOrGroupWithStarPrefixesCaseSensitive)
{
    struct Case
    {
        const char* name;
        bool btn, btn2;
    };
    // "GRP" reaches btn through its group, not its name. A lone star is an empty prefix and so
    // matches both items.
    const Case cases[] = {
        {"GRP", true, false},  // whole names ignore case
        {"btn*", true, false}, // prefixes are case-sensitive: "Btn2" does not match
        {"B*", false, true},
        {"*", true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Both items are hidden before each case; otherwise a match from the case before would
        // still show.
        item("btn")->window.flags &= ~WINDOW_VISIBLE;
        item("Btn2")->window.flags &= ~WINDOW_VISIBLE;
        runMenuScript("first", std::string("show \"") + c.name + "\"");
        EXPECT_EQ((item("btn")->window.flags & WINDOW_VISIBLE) != 0, c.btn);
        EXPECT_EQ((item("Btn2")->window.flags & WINDOW_VISIBLE) != 0, c.btn2);
    }
}

TEST_F(MenuScriptTest, ColourCommandsStoreWhatWasRead)
{
    itemDef_t* btn = item("btn");
    // setitemcolor needs all four components before it stores any, unlike setcolor further down,
    // which keeps the ones it managed to read.
    runMenuScript("first", "setitemcolor btn backcolor 0.1 0.2 0.3");
    EXPECT_FLOAT_EQ(btn->window.backColor[0], 0.0f); // three numbers change nothing

    runMenuScript("first", "setitemcolor btn forecolor 0.1 0.2 0.3 0.4");
    EXPECT_FLOAT_EQ(btn->window.foreColor[3], 0.4f);
    EXPECT_TRUE(btn->window.flags & WINDOW_FORECOLORSET);

    // setcolor works on the script's own item and stores components as read
    host.runGuarded([&] { Item_RunScript(btn, nullptr, "setcolor backcolor 0.5 0.6 0.7"); });
    EXPECT_FLOAT_EQ(btn->window.backColor[0], 0.5f);
    EXPECT_FLOAT_EQ(btn->window.backColor[2], 0.7f);
    // No fourth number was given, so this component keeps its 0 while the first three are already
    // stored.
    EXPECT_FLOAT_EQ(btn->window.backColor[3], 0.0f);
    EXPECT_TRUE(btn->window.flags & WINDOW_BACKCOLORSET);
}

TEST_F(MenuScriptTest, FocusSkipsDecorationsAndPlaysTheFocusSound)
{
    // A recognisable handle, so the sound recorded later can be told to be the focus sound.
    dc.Assets.itemFocusSound = 7;
    runMenuScript("first", "setfocus deco");
    EXPECT_FALSE(item("deco")->window.flags & WINDOW_HASFOCUS);
    // A refused focus must be silent too; this also makes the single sound counted below belong to
    // the edit item.
    EXPECT_TRUE(host.localSounds().empty());

    runMenuScript("first", "setEditFocus edit");
    EXPECT_TRUE(item("edit")->window.flags & WINDOW_HASFOCUS);
    EXPECT_EQ(cvar("focused_edit"), "1");
    EXPECT_TRUE(g_editingField);
    // The edit state is global and not kept in the item, which is why closing the menu has to
    // clear both the flag and the pointer.
    EXPECT_EQ(g_editItem, item("edit"));
    ASSERT_EQ(host.localSounds().size(), 1u);
    EXPECT_EQ(host.localSounds()[0].sfx, 7);
    EXPECT_EQ(host.localSounds()[0].channel, CHAN_LOCAL_SOUND);

    // closing the menu ends the editing
    ASSERT_TRUE(close("first"));
    EXPECT_FALSE(g_editingField);
    EXPECT_EQ(g_editItem, nullptr);
}

TEST_F(MenuScriptTest, HidingAnItemUnderTheMouseRunsItsExitScriptsOnce)
{
    // Stands in for the mouse being over the item and its text, without sending any mouse
    // movement.
    item("hover")->window.flags |= WINDOW_MOUSEOVER | WINDOW_MOUSEOVERTEXT;
    runMenuScript("first", "hide hover ; hide hover");
    EXPECT_EQ(cvar("exits"), "1");
    EXPECT_EQ(cvar("text_exits"), "1");
    EXPECT_EQ(item("hover")->window.flags & (WINDOW_VISIBLE | WINDOW_MOUSEOVER), 0);
    // A second run would set the same "1" again, so the values cannot reveal it. Counting the
    // host's cvar writes can: one for each exit script makes two, and the second hide adds none.
    int exits = 0;
    for (const HostCallRecord& c : host.callLog())
        exits += c.number == UI_CVAR_SET;
    EXPECT_EQ(exits, 2);
}

TEST_F(MenuScriptTest, TransitionStepsArePositiveAndANegativeAmountIsRefused)
{
    struct Case
    {
        const char* script;
        float stepX;
        bool moving;
    };
    // The step is the distance divided by the last number: 100 / 10 = 10 in either direction.
    // Dividing by 0 gives an infinite step for x, while a negative number sets neither the flag
    // nor a step.
    const Case cases[] = {
        {"transition btn 0 0 10 10 100 0 10 10 20 10", 10.0f, true},
        {"transition btn 100 0 10 10 0 0 10 10 20 10", 10.0f, true},
        {"transition btn 0 0 10 10 100 0 10 10 20 0", INFINITY, true}, // arrives at once
        {"transition btn 0 0 10 10 100 0 10 10 20 -4", 0.0f, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.script);
        itemDef_t* btn = item("btn");
        // All cases use the same item, so the flag and steps of the case before have to be
        // cleared, or the refused one would seem to move.
        btn->window.flags &= ~WINDOW_INTRANSITION;
        btn->window.rectEffects2 = rectDef_t{0, 0, 0, 0};
        runMenuScript("first", c.script);
        EXPECT_EQ((btn->window.flags & WINDOW_INTRANSITION) != 0, c.moving);
        EXPECT_FLOAT_EQ(btn->window.rectEffects2.x, c.stepX);
        EXPECT_FLOAT_EQ(btn->window.rectEffects2.w, 0.0f);
        // y and w do not change in these cases, and with an amount of 0 a plain division would be
        // 0 / 0. Their step has to stay a real number.
        EXPECT_FALSE(std::isnan(btn->window.rectEffects2.y));
    }
}

TEST_F(MenuScriptTest, OrbitAndFeederSelection)
{
    runMenuScript("first", "orbit btn 5 6 50 60 30");
    itemDef_t* btn = item("btn");
    EXPECT_TRUE(btn->window.flags & WINDOW_ORBITING);
    // The first pair of numbers places the item and the second goes into rectEffects; the last one
    // is the time.
    EXPECT_FLOAT_EQ(btn->window.rectEffects.x, 50);
    EXPECT_FLOAT_EQ(btn->window.rect.x, 5); // the menu sits at 0, 0
    EXPECT_EQ(btn->window.offsetTime, 30);

    // With no menu given, the menu is found by its name. The item whose feeder is 4 gets cursor
    // position 3, and the module is told the same pair.
    host.runGuarded([&] { Menu_SetFeederSelection(nullptr, 4, 3, "first"); });
    EXPECT_EQ(item("list")->cursorPos, 3);
    ASSERT_EQ(MenuTest_FeederSelections().size(), 1u);
    EXPECT_EQ(MenuTest_FeederSelections()[0], "4:3");
}

TEST_F(MenuScriptTest, CloseAllRunsCloseScriptsOfVisibleMenus)
{
    ASSERT_TRUE(open("first"));
    // The menu that runs the command is spared, so its close script must not have run yet;
    // closeall below includes it.
    runMenuScript("first", "closeallothermenus");
    EXPECT_EQ(cvar("closed_first"), "");
    EXPECT_TRUE(menu("first")->window.flags & WINDOW_VISIBLE);
    runMenuScript("first", "closeall");
    EXPECT_EQ(cvar("closed_first"), "1");
    EXPECT_FALSE(menu("first")->window.flags & WINDOW_VISIBLE);
}

// One row of the table: the value given to cvar v, the script to run, and what r must hold
// afterwards, as each branch writes its own number there.
struct ConditionalCase
{
    const char* cvarValue;
    const char* script;
    const char* ran; // "1", "2" or "" for neither
};

TEST_F(MenuScriptTest, ConditionalScriptTable)
{
    // With 3 the cvar is compared with the value after the brackets: 2 matches 2, 2.5 does not,
    // and without a value neither branch runs. With 1 it matters whether the text is empty, with 0
    // whether the number is zero. An unclosed bracket or an unknown test name runs neither branch.
    const ConditionalCase cases[] = {
        {"2", "conditionalscript v 3 ( \"setcvar r 1\" ) ( \"setcvar r 2\" ) 2", "1"},
        {"2.5", "conditionalscript v 3 ( \"setcvar r 1\" ) ( \"setcvar r 2\" ) 2", "2"},
        {"2", "conditionalscript v 3 ( \"setcvar r 1\" ) ( \"setcvar r 2\" )", ""},
        {"text", "conditionalscript v 1 ( \"setcvar r 1\" ) ( \"setcvar r 2\" )", "1"},
        {"", "conditionalscript v 1 ( \"setcvar r 1\" ) ( \"setcvar r 2\" )", "2"},
        {"0", "conditionalscript v 0 ( \"setcvar r 1\" ) ( \"setcvar r 2\" )", "2"},
        {"3", "conditionalscript v 7 ( \"setcvar r 1\" ) ( \"setcvar r 2\" )", "1"},
        {"3", "conditionalscript v 0 ( \"setcvar r 1\" ( \"setcvar r 2\" )", ""},
        {"3", "conditionalscript Unknown_Test 2 ( \"setcvar r 1\" ) ( \"setcvar r 2\" )", ""},
    };
    for (const ConditionalCase& c : cases)
    {
        SCOPED_TRACE(std::string(c.cvarValue) + " / " + c.script);
        set("v", c.cvarValue);
        set("r", "");
        runMenuScript("first", c.script);
        EXPECT_EQ(cvar("r"), c.ran);
    }
}

TEST_F(MenuScriptTest, ConditionalScriptInternsEveryWordItReads)
{
    set("v", "1");
    runMenuScript("first", "conditionalscript v 0 ( \"setcvar r 1\" ) ( \"setcvar r 2\" )");
    ASSERT_EQ(cvar("r"), "1");
    // the brackets were interned while read, so asking for them again takes no pool room
    int used = UI_StringPoolUsed();
    // "setcvar r 2" belongs to the branch that did not run. It was still read as one word, so it
    // is in the pool as well.
    for (const char* word : {"(", ")", "conditionalscript", "v", "0", "setcvar r 2"})
    {
        String_Alloc(word);
        EXPECT_EQ(UI_StringPoolUsed(), used) << word;
    }
}

TEST_F(MenuScriptTest, ConditionalProfileAndVideoTests)
{
    struct Case
    {
        const char* name;
        std::function<void()> setUp;
        const char* test;
        const char* ran;
    };
    // The cvars set by one row stay for the next. The colour depth row builds on the matching
    // settings of the row before it, so the depth is the only thing it changes. In the first row
    // the colour codes are removed and case is ignored, so "^1Play^7er" matches "player".
    const Case cases[] = {
        {"active profile matches after cleaning",
         [&]
         {
             set("ui_profile", "^1Play^7er");
             set("cl_profile", "player");
         },
         "UIProfileIsActiveProfile", "1"},
        {"profile names made of colour codes are not valid", [&] { set("ui_profile", "^1^2"); },
         "UIProfileValidName", "2"},
        {"an existing profile",
         [&]
         {
             set("ui_profile", "Alpha");
             // The test asks whether the profile's file is there, so a single character is enough
             // content.
             writeHomeFile("profiles/Alpha/profile.dat", "x");
         },
         "UIProfileAlreadyExists", "1"},
        {"ready to create needs a rate",
         [&]
         {
             set("ui_profile", "Fresh");
             set("ui_rate", "0");
         },
         "ReadyToCreateProfile", "2"},
        {"no restart when the settings match",
         [&]
         {
             set("ui_r_mode", "4");
             set("r_mode", "4");
             set("ui_r_texturemode", "GL_LINEAR");
             set("r_texturemode", "gl_linear");
         },
         "vidrestartIsRequired", "2"},
        {"a changed colour depth needs a restart", [&] { set("ui_r_colorbits", "16"); },
         "vidrestartIsRequired", "1"},
        {"an old mode equal to the current one is cleared",
         [&]
         {
             set("r_oldMode", "4");
             set("r_mode", "4");
         },
         "ROldModeCheck", "2"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        c.setUp();
        set("r", "");
        runMenuScript("first", std::string("conditionalscript ") + c.test +
                                   " 2 ( \"setcvar r 1\" ) ( \"setcvar r 2\" )");
        EXPECT_EQ(cvar("r"), c.ran);
    }
    // The last row's test has a side effect: finding both modes equal, it empties r_oldMode
    // besides choosing the second branch.
    EXPECT_EQ(cvar("r_oldMode"), "");
}

TEST_F(MenuScriptTest, ConditionalModuleTestsAskTheModule)
{
    // Static, so that the lambda below can read it without a capture.
    static int sortKey = 3;
    uiFrameworkModuleServices_t services = {};
    services.serverSortKey = [] { return sortKey; };
    services.replaySelection = [](int* index, int* count)
    {
        *index = 2;
        *count = 2;
    };
    UI_SetFrameworkModuleServices(&services);
    // The number at the end of the test name is compared with the module's sort key, here 3 with
    // 3, so the first branch runs.
    runMenuScript("first",
                  "conditionalscript serversort_3 2 ( \"setcvar a 1\" ) ( \"setcvar a 2\" )");
    runMenuScript(
        "first", "conditionalscript ValidReplaySelected 2 ( \"setcvar b 1\" ) ( \"setcvar b 2\" )");
    EXPECT_EQ(cvar("a"), "1");
    EXPECT_EQ(cvar("b"), "2"); // index 2 of 2 replays is past the end
}

TEST_F(MenuScriptTest, ConfigurationRunsWithoutAProfile)
{
    runMenuScript("first", "execkorvconfig 0");
    ASSERT_EQ(host.commands().size(), 1u);
    EXPECT_EQ(host.commands()[0].when, EXEC_NOW);
    // With 0 the path has no profile folder, and the line break ends the command.
    EXPECT_EQ(host.commands()[0].text, "exec ndconfig.cfg\n");
}

TEST_F(MenuScriptTest, ProfileConfigurationWritesTheLockAndAStaleLockStopsIt)
{
    set("cl_profile", "Alpha");
    set("com_pid", "4242");

    // no lock yet: the profile's configuration runs and the lock names this game
    runMenuScript("first", "execkorvconfig 1");
    ASSERT_EQ(host.commands().size(), 1u);
    EXPECT_EQ(host.commands()[0].text, "exec profiles/Alpha/ndconfig.cfg\n");
    // The lock holds the value of com_pid, which is how a later run tells its own lock from
    // another game's.
    EXPECT_EQ(readHomeFile("profiles/Alpha/profile.pid"), "4242");

    // the same game again: the lock is rewritten
    runMenuScript("first", "execkorvconfig 1");
    // The lock now holds 4242, equal to com_pid, so it does not block and a second command is
    // recorded.
    EXPECT_EQ(host.commands().size(), 2u);

    // a lock left by another game stops the execution
    writeHomeFile("profiles/Alpha/profile.pid", "999");
    runMenuScript("first", "execkorvconfig 1");
    // 999 differs from 4242, so the count stays at two. The other game's lock must also be left as
    // it was, which the last check confirms.
    EXPECT_EQ(host.commands().size(), 2u);
    EXPECT_NE(
        host.consoleText().find(
            "^3WARNING: profile.pid found for profile 'Alpha' - not executing ndconfig.cfg\n"),
        std::string::npos);
    EXPECT_EQ(readHomeFile("profiles/Alpha/profile.pid"), "999");
}

TEST_F(MenuScriptTest, ProfileNamesThatCouldLeaveTheFolderOrAddCommandsAreRefused)
{
    set("com_pid", "1");
    // The name becomes part of both a path and a command line. Dots, slashes and colons could
    // change the path; a semicolon, space, quote or line break could split the command.
    const char* const names[] = {"..",   "a/../../b", "x;quit",      "two words",
                                 "a\"b", "c:d",       "back\\slash", "line\nbreak"};
    for (const char* name : names)
    {
        SCOPED_TRACE(name);
        set("cl_profile", name);
        // Counted anew for each name, so a failure points at the name in the trace.
        size_t before = host.commands().size();
        runMenuScript("first", "execkorvconfig 1");
        EXPECT_EQ(host.commands().size(), before);
    }
    // The warning must not print the name's line break as it is, or the rest of the name would
    // start a console line of its own.
    EXPECT_EQ(host.consoleText().find("\nbreak"), std::string::npos);
    EXPECT_NE(host.consoleText().find("is not usable - not executing ndconfig.cfg"),
              std::string::npos);
}

TEST_F(MenuScriptTest, ProfileLockHelpers)
{
    set("com_pid", "77");
    host.runGuarded(
        [&]
        {
            // No lock file means that nobody holds the profile, so the check passes.
            EXPECT_TRUE(Script_CheckProfile("profiles/none/profile.pid"));
            EXPECT_TRUE(Script_WriteProfile("profiles/p/profile.pid"));
            // Passes because the write just stored 77, the current com_pid.
            EXPECT_TRUE(Script_CheckProfile("profiles/p/profile.pid"));
            EXPECT_TRUE(FileExists("profiles/p/profile.pid"));
        });
    // Another number in the same file makes it a foreign lock, and the same check now has to fail.
    writeHomeFile("profiles/p/profile.pid", "78");
    host.runGuarded([&] { EXPECT_FALSE(Script_CheckProfile("profiles/p/profile.pid")); });
}
