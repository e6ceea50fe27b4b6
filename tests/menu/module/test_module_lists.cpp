// Local lists and map and campaign information of the menu module's compiled copy, from a
// fixture file system.
#include "module_fixture.h"

namespace
{
// Checks what the menu module's loaders leave in the global uiInfo after reading small files. The
// usual path is to write files or set cvars, call the loaders inside run(), and then compare the
// counts and rows of uiInfo, the host's cvars or its console text. Campaigns point at loaded maps,
// so UI_LoadArenas goes before UI_LoadCampaigns wherever both are called. The later tests start
// the whole menu system or read menu lists, which needs memory, the display context and the string
// pool set up before the first menu is parsed.
class ModuleListTest : public ModuleCopyTest
{
};

TEST_F(ModuleListTest, DemosLoseTheirProtocolExtension)
{
    // The protocol decides which extension counts as a demo: with 84, old.dm_83 is passed over and
    // two of the three files remain.
    host.cvars().set("protocol", "84", HOST_SET_COMMAND_LINE);
    writeGameFile("demos/match.dm_84", "x");
    writeGameFile("demos/final.dm_84", "x");
    writeGameFile("demos/old.dm_83", "x");
    run([] { UI_LoadDemos(); });
    ASSERT_EQ(uiInfo.demoCount, 2);
    // "match" was written first but comes second, so rows follow the names and not the order of
    // creation.
    EXPECT_STREQ(uiInfo.demoList[0], "final");
    EXPECT_STREQ(uiInfo.demoList[1], "match");
}

TEST_F(ModuleListTest, MoviesAndSavegamesAreUpperCaseWithoutExtension)
{
    writeGameFile("video/intro.roq", "x");
    writeGameFile("save/current.svg", "x");
    writeGameFile("save/mission2.svg", "x");
    run(
        []
        {
            UI_LoadMovies();
            UI_LoadSavegames();
        });
    ASSERT_EQ(uiInfo.movieCount, 1);
    EXPECT_STREQ(uiInfo.movieList[0], "INTRO");
    // the current save is never listed and leaves no empty row
    ASSERT_EQ(uiInfo.savegameCount, 1);
    EXPECT_STREQ(uiInfo.savegameList[0].name, "MISSION2");
    // The picture path takes the upper-case name as well: mission2.svg leads to
    // save/images/MISSION2.tga.
    EXPECT_NE(host.pictureHandle("save/images/MISSION2.tga"), 0);
}

// long file names are listed whole, their extension cut off
TEST_F(ModuleListTest, LongFileNamesAreListedWhole)
{
    host.cvars().set("protocol", "84", HOST_SET_COMMAND_LINE);
    // With their extensions the names are 66, 74 and 64 characters long, so a row or a listing
    // buffer that is too short would show up as a cut name.
    const std::string base60(60, 'a'), base70(70, 'b');
    writeGameFile("demos/" + base60 + ".dm_84", "x");
    writeGameFile("video/" + base70 + ".roq", "x");
    writeGameFile("save/" + base60 + ".svg", "x");
    run(
        []
        {
            UI_LoadDemos();
            UI_LoadMovies();
            UI_LoadSavegames();
        });
    ASSERT_EQ(uiInfo.demoCount, 1);
    // Demo names keep their letter case, unlike the movie and savegame names compared below.
    EXPECT_EQ(std::string(uiInfo.demoList[0]), base60);
    ASSERT_EQ(uiInfo.movieCount, 1);
    EXPECT_EQ(std::string(uiInfo.movieList[0]), std::string(70, 'B'));
    ASSERT_EQ(uiInfo.savegameCount, 1);
    EXPECT_EQ(std::string(uiInfo.savegameList[0].name), std::string(60, 'A'));
}

TEST_F(ModuleListTest, ProfilesWithTheirNamesAndTheProfileInUseSelected)
{
    writeGameFile("profiles/alpha/profile.dat", "\"Alpha\"");
    // A folder without profile.dat gives no row. Of the five folders written here, alpha, gamma
    // and zed are left.
    writeGameFile("profiles/empty/other.txt", "x");
    // a folder name unfit for paths and commands is no profile
    writeGameFile("profiles/bad;name/profile.dat", "\"Bad\"");
    writeGameFile("profiles/gamma/profile.dat", "\"^1Gamma\"");
    writeGameFile("profiles/zed/profile.dat", "\"Zed\"");
    // cl_profile holds the folder name, while ui_profile, checked at the end, receives the display
    // name read from profile.dat.
    host.cvars().set("cl_profile", "gamma", HOST_SET_COMMAND_LINE);
    run([] { UI_LoadProfiles(); });
    ASSERT_EQ(uiInfo.profileCount, 3);
    EXPECT_STREQ(uiInfo.profileList[0].name, "Alpha");
    EXPECT_STREQ(uiInfo.profileList[1].name, "^1Gamma");
    EXPECT_STREQ(uiInfo.profileList[1].dir, "gamma");
    EXPECT_STREQ(uiInfo.profileList[2].dir, "zed");
    // The index counts listed rows, not folders: gamma is row 1 because the skipped folders take
    // up no number.
    EXPECT_EQ(uiInfo.profileIndex, 1);
    EXPECT_EQ(host.cvars().string("ui_profile"), "^1Gamma");
}

TEST_F(ModuleListTest, NoMatchingProfileSelectsTheFirstAndNoProfileLeavesNone)
{
    writeGameFile("profiles/alpha/profile.dat", "\"Alpha\"");
    host.cvars().set("cl_profile", "missing", HOST_SET_COMMAND_LINE);
    run([] { UI_LoadProfiles(); });
    EXPECT_EQ(uiInfo.profileIndex, 0);
    EXPECT_EQ(host.cvars().string("ui_profile"), "Alpha");

    // ui_profile still holds "Alpha" at this point, so the empty string expected below shows that
    // a load without profiles clears it.
    EXPECT_EQ(std::system(("rm -rf '" + home + "/game/profiles'").c_str()), 0);
    run([] { UI_LoadProfiles(); });
    EXPECT_EQ(uiInfo.profileCount, 0);
    EXPECT_EQ(host.cvars().string("ui_profile"), "");
}

TEST_F(ModuleListTest, MapsTakeTheirTypeBits)
{
    run([] { UI_LoadArenas(); });
    ASSERT_EQ(uiInfo.mapCount, 3);
    // files in listing order: depot, harbour, yards
    EXPECT_STREQ(uiInfo.mapList[0].mapLoadName, "kv_depot");
    // The bits of several types are combined: 4 + 32 = 36.
    EXPECT_EQ(uiInfo.mapList[0].typeBits, (1 << 2) | (1 << 5)); // "robj"
    EXPECT_EQ(uiInfo.mapList[0].Timelimit, 20);
    EXPECT_FLOAT_EQ(uiInfo.mapList[0].mappos[1], 200.0f);
    EXPECT_EQ(uiInfo.mapList[0].cinematic, -1);
    // A map that names no type still gets a bit, 1 << 2, and so is never without a game type.
    EXPECT_EQ(uiInfo.mapList[1].typeBits, 1 << 2); // none given
    EXPECT_EQ(uiInfo.mapList[2].typeBits, 1 << 7); // "bc"
}

TEST_F(ModuleListTest, CampaignsKeepKnownMapsInOrderAndEndALoopOfLinks)
{
    run(
        []
        {
            UI_LoadArenas();
            UI_LoadCampaigns();
        });
    ASSERT_EQ(uiInfo.campaignCount, 2);
    const campaignInfo_t& coast = uiInfo.campaignList[0];
    ASSERT_EQ(coast.mapCount, 2);
    EXPECT_STREQ(coast.mapInfos[0]->mapLoadName, "kv_depot");
    EXPECT_STREQ(coast.mapInfos[1]->mapLoadName, "kv_yards");
    EXPECT_FLOAT_EQ(coast.mapTC[1][0], 660.0f);
    // initial without the single-player bit stays locked
    EXPECT_FALSE(coast.unlocked);
    // The list row and the order field are different things: coast is row 0 with order 1, inland
    // is row 1 with order 0.
    const campaignInfo_t& inland = uiInfo.campaignList[1];
    EXPECT_TRUE(inland.unlocked);
    EXPECT_EQ(inland.order, 0);
    EXPECT_EQ(coast.order, 1);
}

TEST_F(ModuleListTest, UnlockWordCompletesTheSinglePlayerCampaigns)
{
    run(
        []
        {
            UI_LoadArenas();
            UI_LoadCampaigns();
        });
    ASSERT_EQ(uiInfo.campaignCount, 2);
    const campaignInfo_t& coast = uiInfo.campaignList[0];
    const campaignInfo_t& inland = uiInfo.campaignList[1];
    // coast is a reference into uiInfo, so the old value has to be copied before the command runs;
    // read afterwards, it would be compared with itself.
    const int coastProgress = coast.progress;
    // Some progress must still be missing, or the equality checked after the command would hold
    // even if the command did nothing.
    ASSERT_GT(inland.mapCount, inland.progress);
    // answered for players too, not only in developer mode
    host.cvars().set("developer", "0", HOST_SET_CONSOLE);
    // The command word travels through the host's argument list; UI_ConsoleCommand itself is
    // passed only a number.
    host.setArgs({"IamACheater"});
    kboolean handled = kfalse;
    run([&] { handled = UI_ConsoleCommand(1000); });
    EXPECT_EQ(handled, ktrue);
    EXPECT_TRUE(inland.unlocked);
    EXPECT_EQ(inland.progress, inland.mapCount);
    // no single-player bit: left as it was
    EXPECT_FALSE(coast.unlocked);
    EXPECT_EQ(coast.progress, coastProgress);
}

TEST_F(ModuleListTest, CampaignsKeepTheirFirstTenMaps)
{
    std::string maps;
    for (int i = 0; i < 12; i++)
    {
        std::string name = "kv_m" + std::to_string(i);
        writeGameFile("scripts/m" + std::to_string(i) + ".mapinfo", "{ map \"" + name + "\" }");
        // The separator goes before each name but the first, giving "kv_m0;kv_m1;...;kv_m11" with
        // nothing trailing.
        maps += (i ? ";" : "") + name;
    }
    writeGameFile("scripts/long.campaign", "{ shortname \"long\" maps \"" + maps + "\" }");
    run(
        []
        {
            UI_LoadArenas();
            UI_LoadCampaigns();
        });
    // The campaign is looked up by its short name because its row depends on the other campaigns
    // in the list.
    int index = UI_FindCampaignInCampaignList("long");
    // The lookup answers -1 for a name it cannot find, which must not be used as an index below.
    ASSERT_GE(index, 0);
    const campaignInfo_t& c = uiInfo.campaignList[index];
    // Twelve maps are offered and ten kept, so kv_m10 and kv_m11 are dropped. The order is that of
    // the maps string: sorted by name, kv_m10 would come before kv_m2.
    ASSERT_EQ(c.mapCount, 10);
    EXPECT_STREQ(c.mapInfos[9]->mapLoadName, "kv_m9");
}

TEST_F(ModuleListTest, CampaignNamesForTheServersMap)
{
    // The string is a run of key and value pairs split by backslashes, here mapname Yards and
    // sv_maxclients 8.
    host.setConfigString(0, "\\mapname\\Yards\\sv_maxclients\\8");
    // Both pointers are filled inside run() and read after it has returned, so the texts must
    // outlive the call.
    const char* name = nullptr;
    const char* description = nullptr;
    run(
        [&]
        {
            UI_LoadArenas();
            UI_LoadCampaigns();
            name = UI_NameForCampaign();
            description = UI_DescriptionForCampaign();
        });
    EXPECT_STREQ(name, "Coast Line");
    EXPECT_STREQ(description, "Along the coast.");
    EXPECT_EQ(UI_FindCampaignInCampaignList("INLAND"), 1);
    EXPECT_EQ(UI_FindCampaignInCampaignList(nullptr), -1);
}

TEST_F(ModuleListTest, BadMapBlocksEndOnlyTheirFile)
{
    // The block before the stray word is complete and stays; reading stops at the word, so
    // kv_never is not reached.
    writeGameFile("scripts/broken.mapinfo", "{ map \"kv_broken\" } garbage { map \"kv_never\" }");
    // The file ends inside the block, and this unfinished map gets no row. The total is therefore
    // 1 + 0 + 3 = 4.
    writeGameFile("scripts/cut.mapinfo", "{ map \"kv_cut\" timelimit");
    run([] { UI_LoadArenas(); });
    // broken, cut (no closing brace), depot, harbour, yards
    ASSERT_EQ(uiInfo.mapCount, 4);
    EXPECT_STREQ(uiInfo.mapList[0].mapLoadName, "kv_broken");
    EXPECT_NE(host.consoleText().find("unexpected token 'garbage' inside: scripts/broken.mapinfo"),
              std::string::npos);
    EXPECT_NE(host.consoleText().find("unexpected end of file inside: scripts/cut.mapinfo"),
              std::string::npos);
}
} // namespace

namespace
{
// Adds nothing to its base; the separate name groups the tests of menu loading, frames and display
// settings.
class ModuleMenuListTest : public ModuleCopyTest
{
};

TEST_F(ModuleMenuListTest, StartUpReadsBothLoadmenuBlocksInOrderWithTheirAssets)
{
    run([] { _UI_Init(); });
    // Menu_Get counts in the order of parsing, so the names below also check the order of the
    // files.
    ASSERT_EQ(Menu_Count(), 4);
    EXPECT_STREQ(Menu_Get(0)->window.name, "main_opener");
    EXPECT_STREQ(Menu_Get(1)->window.name, "backgroundmusic");
    EXPECT_STREQ(Menu_Get(2)->window.name, "options");
    EXPECT_STREQ(Menu_Get(3)->window.name, "extra");
    const cachedAssets_t& a = uiInfo.uiDC.Assets;
    EXPECT_TRUE(a.fontRegistered);
    EXPECT_STREQ(a.fonts[1].name, "fixture");
    EXPECT_FLOAT_EQ(a.shadowY, 3.0f);
    EXPECT_FLOAT_EQ(a.shadowFadeClamp, 0.25f);
    EXPECT_NE(a.cursor, 0);
    EXPECT_EQ(uiInfo.numGameTypes, 16);
    // These four lines are there without any extension; the word limit test below adds 128 words
    // to them and gets 132.
    EXPECT_EQ(uiInfo.numGlInfoLines, 4); // no extension words
}

// The frame polls the selected server's status once its time is reached, the very
// millisecond included.
TEST_F(ModuleMenuListTest, FramePollsServerStatusWhenItsTimeIsReached)
{
    struct Case
    {
        int due;
        int nextAfter;
    };
    // At time 1000 a refresh due at 1001 is left alone, while those due at 1000 and 999 are
    // carried out and set the next one to 1000 + 500 = 1500.
    const Case cases[] = {{1001, 1001}, {1000, 1500}, {999, 1500}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.due);
        run(
            [&]
            {
                _UI_Init();
                // The state is set after _UI_Init so that start-up cannot overwrite it. Row 0 of a
                // list of one server is a valid selection to poll.
                uiInfo.uiDC.realTime = 900;
                uiInfo.nextFindPlayerRefresh = 0;
                uiInfo.serverStatus.currentServer = 0;
                uiInfo.serverStatus.numDisplayServers = 1;
                uiInfo.nextServerStatusRefresh = c.due;
                _UI_Refresh(1000);
            });
        EXPECT_EQ(uiInfo.nextServerStatusRefresh, c.nextAfter);
    }
}

TEST_F(ModuleMenuListTest, BadFontIndexStopsOnlyItsFile)
{
    writeGameFile("ui/list.txt", "loadmenu { \"ui/bad.menu\" \"ui/c.menu\" }");
    // Index 6 is refused and ends the file there: "before" is already complete and stays, "after"
    // is never read. The next file of the list still adds its two menus, 1 + 2 = 3.
    writeGameFile("ui/bad.menu", "menuDef { name \"before\" }\n"
                                 "assetGlobalDef { font 6 \"fixture\" 16 }\n"
                                 "menuDef { name \"after\" }\n");
    run(
        []
        {
            // These three calls prepare what parsing needs. They stand in for _UI_Init, which
            // would load the fixture's own menu lists as well.
            UI_InitMemory();
            Init_Display(&uiInfo.uiDC);
            String_Init();
            UI_LoadMenus("ui/list.txt", ktrue);
        });
    ASSERT_EQ(Menu_Count(), 3);
    EXPECT_STREQ(Menu_Get(0)->window.name, "before");
    EXPECT_STREQ(Menu_Get(1)->window.name, "options");
    EXPECT_STREQ(Menu_Get(2)->window.name, "extra");
}

// Names from list files and settings reach the console without their control characters.
TEST_F(ModuleMenuListTest, MenuFileNamesArePrintedWithoutControlCharacters)
{
    host.cvars().set("developer", "1", HOST_SET_CONSOLE);
    // A hex escape takes in every hex digit that follows it; it ends here because 'w' is not one.
    // The same holds for the 's' after \x07 below.
    writeGameFile("ui/list.txt", "loadmenu { \"ui/no\x1bwhere.menu\" }");
    // A missing list falls back to ui/menus.txt. The empty file lets that fallback succeed without
    // adding menus.
    writeGameFile("ui/menus.txt", "");
    run(
        []
        {
            UI_InitMemory();
            Init_Display(&uiInfo.uiDC);
            String_Init();
            UI_LoadMenus("ui/list.txt", ktrue);
            UI_LoadMenus("ui/mis\x07sing.txt", kfalse);
        });
    const std::string& console = host.consoleText();
    // The control character is dropped, not replaced, so the two halves of the name close up.
    EXPECT_NE(console.find("Parsing menu file: ui/nowhere.menu\n"), std::string::npos) << console;
    EXPECT_NE(console.find("^3menu file not found: ui/missing.txt, using default\n"),
              std::string::npos)
        << console;
}

TEST_F(ModuleMenuListTest, GlInfoKeepsAtMostOneHundredTwentyEightWords)
{
    std::string words;
    for (int i = 0; i < 200; i++)
        words += "GL_ext_" + std::to_string(i) + " ";
    K_strncpyz(uiInfo.uiDC.glconfig.extensions_string, words.c_str(),
               sizeof(uiInfo.uiDC.glconfig.extensions_string));
    UI_ParseGLConfig();
    // 128 of the 200 words plus the four fixed lines make 132.
    EXPECT_EQ(uiInfo.numGlInfoLines, 132);
    // Word 127 in row 127 shows that the words start at row 0, with no fixed line before them.
    EXPECT_STREQ(uiInfo.glInfoLines[127], "GL_ext_127");
}

TEST_F(ModuleMenuListTest, ScreenGeometryAndBias)
{
    struct Case
    {
        int width, height;
        float bias;
    };
    // 1920x1000: (1920 - 1333.33...) / 2 = 293.333... rounds to 293.33334350585938, one step
    // above what a float product of 1000 and 4/3 gives; 1000 / 480 likewise rounds down
    for (Case c : {Case{1280, 1024, 0.0f}, Case{1920, 1080, 240.0f}, Case{640, 480, 0.0f},
                   Case{1920, 1000, 293.33334350585938f}})
    {
        uiInfo.uiDC.glconfig.vidWidth = c.width;
        uiInfo.uiDC.glconfig.vidHeight = c.height;
        UI_InitDisplayGeometry();
        // The bias is half the width left beside a 4:3 picture: 1920x1080 gives (1920 - 1440) / 2
        // = 240. 1280x1024 is narrower than 4:3 and gives 0, not a negative value. The comparison
        // is exact on purpose, since one float step matters.
        EXPECT_EQ(uiInfo.uiDC.bias, c.bias) << c.width;
        EXPECT_EQ(uiInfo.uiDC.xscale, (float)c.width / 640.0f);
        EXPECT_EQ(uiInfo.uiDC.yscale, (float)c.height / 480.0f);
    }
}
} // namespace
