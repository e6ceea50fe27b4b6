// Menu definition files read through the host's precompiler into the registry.
#include <fstream>
#include <functional>
#include <sstream>

#include "menu_test_support.h"

namespace
{
// the text without blanks outside quoted strings, so layouts of the same JSON compare equal
std::string jsonWithoutBlanks(const std::string& text)
{
    // Blanks are dropped only outside quotes, so {"a b": 1} becomes {"a b":1} while a changed
    // blank inside a name still counts as a difference.
    std::string out;
    bool quoted = false;
    for (size_t i = 0; i < text.size(); i++)
    {
        char c = text[i];
        // An escape is copied as a pair, so that the quote in \" does not end the string.
        // Otherwise the quoted state would be reversed for the rest of the text and blanks would
        // be dropped in the wrong places. A backslash at the very end has no partner and is copied
        // like any other character.
        if (quoted && c == '\\' && i + 1 < text.size())
        {
            out += c;
            out += text[++i];
            continue;
        }
        if (c == '"')
            quoted = !quoted;
        if (!quoted && (c == ' ' || c == '\n' || c == '\t' || c == '\r'))
            continue;
        out += c;
    }
    return out;
}

std::string readDataFile(const std::string& path)
{
    // A file that cannot be opened gives an empty string, which shows up as a failed comparison in
    // the calling test.
    std::ifstream in(std::string(MENU_DATA_DIR) + "/" + path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Writes menu text into the game folder, loads it the way the module does and leaves the tests to
// look at two results: the menus now in the registry and the lines printed on the console. Both
// matter, because a refused menu is known by its absence from the registry and by its error line,
// not by the result of the load.
class MenuFileTest : public MenuHostTest
{
  protected:
    // one menu file in the game folder, read as the module reads it
    void parse(const std::string& text)
    {
        writeGameFile("ui/test.menu", text);
        // True means that the file was read, not that its menus were accepted: the tests of
        // refused input pass through here too. A failed assertion leaves parse() but not the test
        // that called it, so callers check the menu they need themselves.
        ASSERT_TRUE(loadMenuFile("ui/test.menu"));
    }
    menuDef_t* menu(const char* name) { return Menus_FindByName(name); }
    itemDef_t* item(const char* menuName, const char* itemName)
    {
        return Menu_FindItemByName(menu(menuName), itemName);
    }
};
} // namespace

TEST_F(MenuFileTest, SmallSetMatchesTheDumpWrittenByHand)
{
    ASSERT_TRUE(loadMenuFile("ui/small/small.menu"));
    // Checked apart from the dump, since an error could be reported for something that leaves no
    // mark on the menus.
    EXPECT_EQ(host.consoleText().find("ERROR"), std::string::npos) << host.consoleText();
    EXPECT_EQ(jsonWithoutBlanks(dumpMenus()),
              jsonWithoutBlanks(readDataFile("ui/small/small.expected.json")))
        << dumpMenus();
}

TEST_F(MenuFileTest, SmallSetValuesWorkedOutByHand)
{
    ASSERT_TRUE(loadMenuFile("ui/small/small.menu"));
    ASSERT_EQ(Menu_Count(), 2);
    // #define MENU_X 20, the item at 10 - 5 moved by origin 2 3
    itemDef_t* servers = Menu_FindItemByName(Menus_FindByName("main"), "servers");
    ASSERT_NE(servers, nullptr);
    // The rectangle gives 20 + 10 = 30 and the origin moves it to 32; likewise y is 35 and then
    // 38. The sums in the file are worked out before the origin is added.
    EXPECT_FLOAT_EQ(servers->window.rect.x, 20 + 10 + 2);
    EXPECT_FLOAT_EQ(servers->window.rect.y, 40 - 5 + 3);
    EXPECT_EQ(servers->parent, Menus_FindByName("main"));
    // equal texts share one interned copy
    EXPECT_EQ(Menus_FindByName("second")->window.name, String_Alloc("second"));
}

// a large set: many files with many menus and items, checked by what must hold for each
TEST_F(MenuFileTest, LargeSetKeepsItsInvariants)
{
    // 30 files with 9 menus make 270, which is 14 more than the registry holds. The limit is
    // reached inside a file, in the one numbered 28, and the last file lies wholly beyond it.
    const int files = 30, menusPerFile = 9, itemsPerMenu = 10;
    for (int f = 0; f < files; f++)
    {
        // Each file defines W for itself and uses it as the width of its menus.
        std::string text = "#define W 50\n{\n";
        for (int m = 0; m < menusPerFile; m++)
        {
            // Numbers the menus through all files, so that after loading, the name tells the place
            // in the registry a menu must have.
            int n = f * menusPerFile + m;
            text += "menuDef { name \"menu" + std::to_string(n) + "\" rect " +
                    std::to_string(n % 300) + " 10 W 300 visible 1\n";
            for (int i = 0; i < itemsPerMenu; i++)
                text += "  itemDef { name \"item" + std::to_string(i) + "\" group \"g" +
                        std::to_string(i % 3) + "\" type " + std::to_string(i % 17) + " rect " +
                        std::to_string(i) + " " + std::to_string(2 * i) +
                        " 20 10 text \"label\" action { setcvar x " + std::to_string(i) + " } }\n";
            text += "}\n";
        }
        text += "}\n";
        writeGameFile("ui/large/f" + std::to_string(f) + ".menu", text);
    }
    // The load succeeds for the files beyond the limit as well; a skipped menu is not a failed
    // file.
    for (int f = 0; f < files; f++)
        ASSERT_TRUE(loadMenuFile("ui/large/f" + std::to_string(f) + ".menu"));

    // 270 menus offered: the registry holds 256; the rest are reported and skipped whole
    ASSERT_EQ(Menu_Count(), MAX_MENUS);
    EXPECT_NE(host.consoleText().find("menus loaded; menu skipped"), std::string::npos);
    EXPECT_FALSE(UI_OutOfMemory());
    EXPECT_LE(UI_MemoryPoolUsed(), UI_MEM_POOL_SIZE);
    EXPECT_LE(UI_StringPoolUsed(), UI_STRING_POOL_SIZE - 2);
    // Equal texts are interned once, so the items' texts are compared with this one by pointer. A
    // second copy would fail although it reads the same.
    const char* label = String_Alloc("label");
    for (int m = 0; m < Menu_Count(); m++)
    {
        menuDef_t* menu = Menu_Get(m);
        ASSERT_EQ(menu->itemCount, itemsPerMenu) << m;
        // The name equals the index, so the first 256 menus were kept in load order and none was
        // lost or swapped on the way.
        EXPECT_EQ(std::string(menu->window.name), "menu" + std::to_string(m));
        EXPECT_EQ(menu->window.flags, WINDOW_VISIBLE);
        for (int i = 0; i < menu->itemCount; i++)
        {
            itemDef_t* it = menu->items[i];
            EXPECT_EQ(it->parent, menu);
            EXPECT_EQ(it->type, i % 17);
            EXPECT_EQ(it->text, label);
            // rectClient is relative to the menu and rect is absolute. Item 3 of menu 7 has 3, 6
            // in the first and, with the menu at 7, 10, the values 10, 16 in the second.
            EXPECT_FLOAT_EQ(it->window.rect.x, menu->window.rect.x + it->window.rectClient.x);
            EXPECT_FLOAT_EQ(it->window.rect.y, menu->window.rect.y + it->window.rectClient.y);
            EXPECT_EQ(it->typeDataKind, Item_DataKindForType(it->type));
            // The record and its kind must agree both ways: code that casts typeData by its kind
            // depends on a record being there exactly when the kind is not ITEM_DATA_NONE. The ten
            // items cover types 0 to 9.
            EXPECT_EQ(it->typeData != nullptr, Item_DataKindForType(it->type) != ITEM_DATA_NONE);
            ASSERT_NE(it->action, nullptr);
            // Scripts are stored as separate words with a blank after each. Words of one character
            // stay bare, so x and the single digit have no quotes while setcvar does.
            EXPECT_EQ(std::string(it->action), "\"setcvar\" x " + std::to_string(i) + " ");
        }
    }
}

struct KeywordCase
{
    const char* name;
    const char* text;
    // Gets the menu m loaded from the case's text. An ASSERT in it ends just the check, and the
    // loop goes on with the next case.
    std::function<void(menuDef_t*)> check;
};

TEST_F(MenuFileTest, KeywordEffects)
{
    const KeywordCase cases[] = {
        {"visible 0 leaves a new window invisible",
         "menuDef { name m visible 0 itemDef { name a visible 0 } }",
         [](menuDef_t* m)
         {
             EXPECT_EQ(m->window.flags & WINDOW_VISIBLE, 0);
             EXPECT_EQ(m->items[0]->window.flags & WINDOW_VISIBLE, 0);
         }},
        {"origin with a separate minus",
         "menuDef { name m itemDef { rect 1 2 3 4 origin 10 - 5 } }",
         [](menuDef_t* m)
         {
             // The rectangle starts at 1, 2: x is 1 + 10 and y is 2 - 5. The minus is a word of
             // its own and has to be joined with the number after it.
             EXPECT_FLOAT_EQ(m->items[0]->window.rectClient.x, 11);
             EXPECT_FLOAT_EQ(m->items[0]->window.rectClient.y, -3);
         }},
        {"columns above 16 keep 16 and read 16 triples",
         "menuDef { name m itemDef { type 6 columns 20 "
         "1 1 1 2 2 2 3 3 3 4 4 4 5 5 5 6 6 6 7 7 7 8 8 8 9 9 9 10 10 10 11 11 11 12 12 12 "
         "13 13 13 14 14 14 15 15 15 16 16 16 name after } }",
         [](menuDef_t* m)
         {
             listBoxDef_t* l = (listBoxDef_t*)m->items[0]->typeData;
             // The count is cut to the table's 16 before the triples are read. Reading 20 would
             // take "name after" for numbers, so the name below shows that parsing went on at the
             // right word.
             EXPECT_EQ(l->numColumns, 16);
             EXPECT_EQ(l->columnInfo[15].maxChars, 16);
             EXPECT_STREQ(m->items[0]->window.name, "after");
         }},
        {"a string list of two pairs",
         "menuDef { name m itemDef { type 12 cvarStrList { a 1 ; b 2 } } }",
         [](menuDef_t* m)
         {
             multiDef_t* md = (multiDef_t*)m->items[0]->typeData;
             EXPECT_EQ(md->count, 2);
             EXPECT_TRUE(md->strDef);
             EXPECT_STREQ(md->cvarStr[1], "2");
         }},
        {"a float list",
         "menuDef { name m itemDef { type 12 cvarFloatList { low 0.5 high - 2 } } }",
         [](menuDef_t* m)
         {
             multiDef_t* md = (multiDef_t*)m->items[0]->typeData;
             EXPECT_EQ(md->count, 2);
             EXPECT_FALSE(md->strDef);
             EXPECT_FLOAT_EQ(md->cvarValue[1], -2.0f);
         }},
        {"menu execKey stores the script by character code",
         "menuDef { name m execKey a { close m } execKeyInt 13 { open x } }",
         [](menuDef_t* m)
         {
             // The table is indexed by character code: 97 is the letter a, and execKeyInt gives
             // the code itself.
             EXPECT_STREQ(m->onKey[97], "\"close\" m ");
             EXPECT_STREQ(m->onKey[13], "\"open\" x ");
         }},
        {"item forecolor sets its flag, backcolor none",
         "menuDef { name m itemDef { forecolor 1 0 0 1 } itemDef { backcolor 1 0 0 1 } }",
         [](menuDef_t* m)
         {
             EXPECT_TRUE(m->items[0]->window.flags & WINDOW_FORECOLORSET);
             EXPECT_EQ(m->items[1]->window.flags, 0);
         }},
        {"enableCvar after noToggle assigns the flags",
         "menuDef { name m itemDef { noToggle enableCvar { 1 } } itemDef { enableCvar { 1 } "
         "noToggle } }",
         [](menuDef_t* m)
         {
             // enableCvar replaces the flags while noToggle adds to them. A noToggle that comes
             // first is therefore lost, and the order of the two keywords in a menu file matters.
             EXPECT_EQ(m->items[0]->cvarFlags, CVAR_ENABLE);
             EXPECT_EQ(m->items[1]->cvarFlags, CVAR_ENABLE | CVAR_NOTOGGLE);
         }},
        {"an unknown item keyword is skipped and the item loads",
         "menuDef { name m itemDef { name a wobble text \"t\" } }",
         [](menuDef_t* m)
         {
             ASSERT_EQ(m->itemCount, 1);
             EXPECT_STREQ(m->items[0]->text, "t");
         }},
        {"hot-key mode copies an item's key script to the menu",
         "menuDef { name m itemHotkeyMode 1 itemDef { execKey x { open y } } }",
         [](menuDef_t* m) { EXPECT_STREQ(m->onKey[120], "\"open\" y "); }},
        {"cvar on an item with no type gives it an edit record",
         "menuDef { name m itemDef { cvar \"UI_Name\" } }",
         [](menuDef_t* m)
         {
             itemDef_t* it = m->items[0];
             // The cvar keyword needs somewhere to keep its range, so the record is made even
             // though no type asked for one. The name is stored in lower case, and the lower limit
             // starts at -1.
             EXPECT_EQ(it->typeDataKind, ITEM_DATA_EDIT);
             EXPECT_STREQ(it->cvar, "ui_name");
             EXPECT_FLOAT_EQ(((editFieldDef_t*)it->typeData)->minVal, -1.0f);
         }},
        {"types 2 and 5 get no record", "menuDef { name m itemDef { type 2 } itemDef { type 5 } }",
         [](menuDef_t* m)
         {
             EXPECT_EQ(m->items[0]->typeData, nullptr);
             EXPECT_EQ(m->items[1]->typeData, nullptr);
         }},
        {"one tooltip however many tooltip keywords",
         "menuDef { name m itemDef { tooltip \"a\" tooltipalignx 7 tooltipaligny 9 } }",
         [](menuDef_t* m)
         {
             // The alignment keywords after the text change the tooltip that is already there
             // instead of making a new one, which would lose the text "a".
             itemDef_t* tip = m->items[0]->toolTipData;
             ASSERT_NE(tip, nullptr);
             EXPECT_STREQ(tip->text, "a");
             EXPECT_FLOAT_EQ(tip->textalignx, 7);
             EXPECT_FLOAT_EQ(tip->textaligny, 9);
             EXPECT_FLOAT_EQ(tip->textscale, 0.2f);
             // placed when the item is created: shown, filled, a text item of its menu
             EXPECT_EQ(tip->window.flags,
                       WINDOW_AUTOWRAPPED | WINDOW_DRAWALWAYSONTOP | WINDOW_VISIBLE);
             EXPECT_EQ(tip->window.style, WINDOW_STYLE_FILLED);
             EXPECT_EQ(tip->parent, m);
         }},
        {"new records take their defaults", "menuDef { name m itemDef { name a } }",
         [](menuDef_t* m)
         {
             itemDef_t* it = m->items[0];
             EXPECT_EQ(m->cursorItem, -1);
             EXPECT_FLOAT_EQ(it->textscale, 0.55f);
             EXPECT_EQ(it->hotkey, -1);
             EXPECT_EQ(it->window.cinematic, -1);
             EXPECT_FLOAT_EQ(it->window.borderSize, 1.0f);
             EXPECT_FLOAT_EQ(it->window.foreColor[3], 1.0f);
         }},
        {"a script block keeps long words quoted and short ones bare",
         "menuDef { name m onOpen { setcvar ui_x \"two words\" ; open main } }",
         [](menuDef_t* m)
         { EXPECT_STREQ(m->onOpen, "\"setcvar\" \"ui_x\" \"two words\" ; \"open\" \"main\" "); }},
        {"an eleventh colour range is read and dropped",
         "menuDef { name m itemDef { addColorRange 0 1 1 1 1 1 addColorRange 0 1 1 1 1 1 "
         "addColorRange 0 1 1 1 1 1 addColorRange 0 1 1 1 1 1 addColorRange 0 1 1 1 1 1 "
         "addColorRange 0 1 1 1 1 1 addColorRange 0 1 1 1 1 1 addColorRange 0 1 1 1 1 1 "
         "addColorRange 0 1 1 1 1 1 addColorRange 0 1 1 1 1 1 addColorRange 5 6 1 1 1 1 "
         "name after } }",
         [](menuDef_t* m)
         {
             // The six numbers of the eleventh range must still be consumed; left in place, they
             // would be taken for keywords.
             EXPECT_EQ(m->items[0]->numColors, MAX_COLOR_RANGES);
             EXPECT_STREQ(m->items[0]->window.name, "after");
         }},
    };
    for (const KeywordCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Every case names its menu m, so the pools start empty each time and the previous case's
        // menu cannot be found in its place.
        host.runGuarded([&] { String_Init(); });
        parse(c.text);
        menuDef_t* m = menu("m");
        ASSERT_NE(m, nullptr) << host.consoleText();
        c.check(m);
    }
}

// Refused input: each case fails its item and menu with an error line naming the file and
// line, and never writes past a record or a table.
struct RefusalCase
{
    const char* name;
    // Null stands for the one text that is built in a loop, longList.
    const char* text;
    const char* message;
};

TEST_F(MenuFileTest, RefusedKeywordsFailTheirMenuWithAFileAndLineError)
{
    const RefusalCase cases[] = {
        {"a string list of 32 pairs", nullptr, "couldn't parse menu item keyword cvarStrList"},
        {"execKeyInt beyond the key table", "menuDef { name m\n execKeyInt 255 { open x } }",
         "ui/test.menu, line 2: key 255 has no script slot"},
        {"execKey of character 255", "menuDef { name m\n execKey \"\xff\" { open x } }",
         "ui/test.menu, line 2: key 255 has no script slot"},
        {"negative execKeyInt", "menuDef { name m\n execKeyInt - 1 { open x } }",
         "key -1 has no script slot"},
        {"model keywords on a list box",
         "menuDef { name m itemDef { type 6\n model_animplay 1 2 3 4 } }",
         "ui/test.menu, line 2: couldn't parse menu item keyword model_animplay"},
        {"list keywords on an edit field",
         "menuDef { name m itemDef { type 4\n\n columns 1 0 0 0 } }",
         "ui/test.menu, line 3: couldn't parse menu item keyword columns"},
        {"mixed colour ranges",
         "menuDef { name m itemDef { addColorRange 0 1 1 1 1 1 addColorRangeRel 0 1 1 1 1 1 } }",
         "both addColorRange and addColorRangeRel"},
        {"a word where a number belongs", "menuDef { name m itemDef { rect 1 two 3 4 } }",
         "expected float but found two"},
        {"a define that names itself", "#define A x A\nmenuDef { name m\n onESC { A } }",
         "ui/test.menu, line 3: #define A expands into itself"},
    };
    std::string longList = "menuDef { name m itemDef { type 12 cvarStrList {";
    for (int i = 0; i < 32; i++)
        longList += " t" + std::to_string(i) + " v";
    longList += " } } }";

    for (const RefusalCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        host.runGuarded([&] { String_Init(); });
        // The console text grows over the whole test, so only what this case added is searched.
        // Otherwise a message from an earlier case could satisfy a later one.
        size_t before = host.consoleText().size();
        parse(c.text ? c.text : longList.c_str());
        // One bad keyword costs the whole menu: a half-filled one is not left in the registry. Two
        // lines are expected, the exact cause and then the menu keyword that failed because of it.
        EXPECT_EQ(menu("m"), nullptr);
        EXPECT_EQ(Menu_Count(), 0);
        std::string out = host.consoleText().substr(before);
        EXPECT_NE(out.find(c.message), std::string::npos) << out;
        EXPECT_NE(out.find("couldn't parse menu keyword"), std::string::npos) << out;
    }
}

TEST_F(MenuFileTest, ItemsBeyondTheLimitAreSkippedWhole)
{
    std::string text = "menuDef { name m\n";
    for (int i = 0; i < MAX_MENUITEMS + 2; i++)
        text += "itemDef { name i" + std::to_string(i) + " rect 0 0 1 1 }\n";
    // The second name comes after the skipped items. It is applied only if the parser went on
    // behind the last skipped block, so finding the menu as "renamed" proves that.
    text += "name renamed }";
    parse(text);
    menuDef_t* m = menu("renamed");
    ASSERT_NE(m, nullptr) << host.consoleText();
    EXPECT_EQ(m->itemCount, MAX_MENUITEMS);
    // the skipped blocks did not feed their words to the menu block
    EXPECT_EQ(host.consoleText().find("unknown menu keyword"), std::string::npos);
    EXPECT_NE(host.consoleText().find("menu has 128 items; item skipped"), std::string::npos);
}

struct MalformedCase
{
    const char* name;
    const char* file;
    const char* text;
    const char* message;
};

TEST_F(MenuFileTest, MalformedFilesGiveAnErrorLineWithFileAndLine)
{
    const std::string longString(1100, 'x');
    // Kept in a variable of its own because the case below stores just a pointer to its
    // characters.
    const std::string overLong = "menuDef { name m\n text \"" + longString + "\" }";
    const MalformedCase cases[] = {
        {"an unterminated menu", "ui/a.menu", "menuDef { name m\n rect 0 0 1 1\n",
         "^1ERROR: ui/a.menu, line 3: end of file inside menu"},
        {"an unterminated item", "ui/a.menu", "menuDef { name m\n itemDef { name i\n",
         "^1ERROR: ui/a.menu, line 3: end of file inside menu item"},
        {"an unterminated script", "ui/a.menu", "menuDef { name m onOpen { open x\n",
         "couldn't parse menu keyword onOpen"},
        {"an over-long string", "ui/a.menu", overLong.c_str(),
         "ui/a.menu, line 2: string longer than 1023 characters"},
        {"an unknown menu keyword", "ui/a.menu", "menuDef { name m\n\n frobnicate }",
         "^1ERROR: ui/a.menu, line 3: unknown menu keyword frobnicate"},
        {"an include loop", "ui/loop.menu", "#include \"ui/loop.menu\"\nmenuDef { name m }",
         "ui/loop.menu, line 1: #include nested too deeply"},
        {"control characters in an unknown word", "ui/a.menu",
         "menuDef { name m\n \"bad\x1b[2Jword\" }", "unknown menu keyword bad[2Jword"},
    };
    for (const MalformedCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        host.runGuarded([&] { String_Init(); });
        size_t before = host.consoleText().size();
        writeGameFile(c.file, c.text);
        // Malformed text still counts as a loaded file; the faults are told on the console, and
        // the checks below make sure that none of them became a host error or used up the pool.
        ASSERT_TRUE(loadMenuFile(c.file));
        std::string out = host.consoleText().substr(before);
        EXPECT_NE(out.find(c.message), std::string::npos) << out;
        EXPECT_EQ(out.find('\x1b'), std::string::npos);
        EXPECT_FALSE(UI_OutOfMemory());
        EXPECT_TRUE(host.lastError().empty());
    }
}

TEST_F(MenuFileTest, PoolExhaustionFailsTheMenuAndLaterMenusOfTheLoad)
{
    // fill the memory pool to 200 bytes short of full
    host.runGuarded([&] { UI_Alloc(UI_MEM_POOL_SIZE - 200); });
    // 200 bytes are too few for the first menu. The out-of-memory state then stays on, so the
    // second is refused as well and the registry remains empty.
    parse("menuDef { name first itemDef { name a } }\nmenuDef { name second }");
    EXPECT_EQ(Menu_Count(), 0);
    EXPECT_TRUE(UI_OutOfMemory());
    EXPECT_NE(host.consoleText().find("UI_Alloc: Failure. Out of memory!"), std::string::npos);
    EXPECT_NE(host.consoleText().find("UI item pool exhausted; menu was not loaded"),
              std::string::npos);
    EXPECT_LE(UI_MemoryPoolUsed(), UI_MEM_POOL_SIZE);
}

TEST_F(MenuFileTest, LongScriptBlocksAreCutAt4095Characters)
{
    // The 1000 commands take at least 24 characters each once stored, so no more than 170 of them
    // fit into 4095 characters.
    std::string text = "menuDef { name m onOpen {";
    for (int i = 0; i < 1000; i++)
        text += " setcvar ui_long " + std::to_string(i) + " ;";
    text += " } }";
    parse(text);
    menuDef_t* m = menu("m");
    ASSERT_NE(m, nullptr) << host.consoleText();
    ASSERT_NE(m->onOpen, nullptr);
    // One place of MAX_SCRIPT_TEXT is kept for the end of the string.
    EXPECT_EQ(strlen(m->onOpen), (size_t)MAX_SCRIPT_TEXT - 1);
    EXPECT_EQ(std::string(m->onOpen, 24), "\"setcvar\" \"ui_long\" 0 ; ");

    // running it stops at the cut; a word cut in half goes to the module
    host.runGuarded([&] { Menus_ActivateByName("m", kfalse); });
    // Each command overwrites the same cvar, so its value tells how far the script ran: past 100,
    // but well short of the 999 that stands last in the file.
    int last = atoi(host.cvars().string("ui_long").c_str());
    EXPECT_GT(last, 100);
    EXPECT_LT(last, 1000);
}
