// Owner-draw visibility bits, the player list, the load panel's texts per connection state,
// the download information and the server list feeder.
#include "feature_fixture.h"

#include <fstream>
#include <sstream>

namespace
{
// Starts the menu with a RefreshServers button and wraps the menu's C entry points in
// host.runGuarded. The helpers use EXPECT_TRUE, so a failed call marks the test as failed but
// still returns the default value: false or an empty text.
class PanelTest : public FeatureTest
{
  protected:
    void SetUp() override
    {
        FeatureTest::SetUp();
        start({"RefreshServers"});
    }
    // The result starts as kfalse, so a call that fails also reads as hidden. Any nonzero kboolean
    // counts as visible.
    bool visible(int flags)
    {
        kboolean result = kfalse;
        EXPECT_TRUE(host.runGuarded([&] { result = UI_OwnerDrawVisible(flags); }));
        return result != kfalse;
    }
    std::string loadingText()
    {
        std::string text;
        EXPECT_TRUE(host.runGuarded([&] { text = UI_LoadPanel_LoadingText(); }));
        return text;
    }
    std::string downloadInfo(const std::string& name)
    {
        std::string text;
        EXPECT_TRUE(host.runGuarded([&] { text = UI_DownloadInfo(name.c_str()); }));
        return text;
    }
    // Reads one cell of a feeder. The picture count is preset to 0 and handed out only when the
    // caller passes a pointer, so text-only checks can leave that argument off.
    std::string cell(int feeder, int row, int column, int* pictures = nullptr)
    {
        std::string text;
        qhandle_t handles[8] = {};
        int count = 0;
        EXPECT_TRUE(host.runGuarded(
            [&] { text = UI_FeederItemText((float)feeder, row, column, handles, &count); }));
        if (pictures)
            *pictures = count;
        return text;
    }
};

// One row of the table: the flags to ask about, the value of ui_netSource, and whether the item
// shows.
struct VisibilityCase
{
    int flags;
    const char* source;
    bool expected;
};

TEST_F(PanelTest, VisibilityBitsBySource)
{
    // The combined rows show that one failing bit is enough to hide an item: 0x4 passes with
    // source 2, but 0x4 | 0x8 does not. No bits at all, or 0x40000000, leaves the item visible.
    const std::vector<VisibilityCase> cases = {
        {0, "1", true},
        {0x4, "2", true},
        {0x4, "1", false},
        {0x1000, "1", true},
        {0x1000, "2", false},
        {0x8, "1", false},
        {0x10 | 0x100, "1", true},
        {0x200, "1", false},
        {0x4 | 0x10, "2", true},
        {0x4 | 0x8, "2", false},
        {0x40000000, "1", true},
    };
    for (const VisibilityCase& c : cases)
    {
        SCOPED_TRACE(c.flags);
        setCvar("ui_netSource", c.source);
        // A frame runs between the change and the question, so the answer is taken after the menu
        // has been refreshed with the new source.
        frame(200);
        EXPECT_EQ(visible(c.flags), c.expected);
    }
}

TEST_F(PanelTest, VisibilityBitsOfTheSelectedPlayer)
{
    // Three slots are announced but only two are filled below, so a count of 2 also shows that an
    // empty slot is not listed.
    host.setConfigString(0, "\\sv_maxclients\\3");
    host.setConfigString(689, "\\n\\Ann\\t\\1\\mu\\1\\ref\\0");
    host.setConfigString(690, "\\n\\Bob\\t\\2\\mu\\0\\ref\\1");
    ASSERT_TRUE(host.runGuarded([] { UI_BuildPlayerList(); }));
    ASSERT_EQ(uiInfo.playerCount, 2);
    EXPECT_EQ(uiInfo.myTeamCount, 1);
    // Ann has mu 1 and ref 0, Bob the reverse. The bits 0x1000000 and 0x4000000 hold for Ann,
    // 0x2000000 and 0x8000000 do not, and for Bob the last two must hold together.
    uiInfo.playerIndex = 0;
    EXPECT_TRUE(visible(0x1000000));
    EXPECT_FALSE(visible(0x2000000));
    EXPECT_TRUE(visible(0x4000000));
    EXPECT_FALSE(visible(0x8000000));
    uiInfo.playerIndex = 1;
    EXPECT_FALSE(visible(0x1000000));
    EXPECT_TRUE(visible(0x2000000 | 0x8000000));
    // Index 5 lies past the two listed players. 0x2000000 holds for Bob with mu 0, but a missing
    // player must not pass as one.
    uiInfo.playerIndex = 5;
    EXPECT_FALSE(visible(0x2000000));
}

TEST_F(PanelTest, PlayerListStopsAtItsCapacity)
{
    // The server claims 500 clients and 70 slots are filled, so neither number may drive the count
    // past the array. The name at index 63 shows that entries are kept in slot order up to the
    // limit.
    host.setConfigString(0, "\\sv_maxclients\\500");
    for (int n = 0; n < 70; n++)
        host.setConfigString(689 + n, "\\n\\p" + std::to_string(n) + "\\t\\1");
    ASSERT_TRUE(host.runGuarded([] { UI_BuildPlayerList(); }));
    EXPECT_EQ(uiInfo.playerCount, MAX_CLIENTS);
    EXPECT_STREQ(uiInfo.playerNames[63], "p63");
}

struct StateCase
{
    int state;
    const char* line;
};

TEST_F(PanelTest, LoadingTextPerConnectionState)
{
    host.setServerName("Alpha");
    host.setUpdateInfo("\\motd\\Welcome");
    host.setConnectPackets(3);
    host.setConnectMessage("Server is full");
    setCvar("ui_connecting", "0");
    // The connect message is expected only while connecting or challenging, where the packet count
    // 3 also follows the dots. From CA_LOADING on, only the closing "^*" remains after the common
    // header.
    const std::vector<StateCase> cases = {
        {CA_CONNECTING, "Awaiting connection...3^*\nServer is full^*"},
        {CA_CHALLENGING, "Awaiting challenge...3^*\nServer is full^*"},
        {CA_CONNECTED, "Awaiting gamestate...^*"},
        {CA_LOADING, "^*"},
        {CA_ACTIVE, "^*"},
    };
    for (const StateCase& c : cases)
    {
        SCOPED_TRACE(c.state);
        host.setConnState(c.state);
        EXPECT_EQ(loadingText(), std::string("Connecting to:\n Alpha^*\nWelcome\n") + c.line);
    }
}

TEST_F(PanelTest, LoadingTextIsBoundedWhatTheServerSends)
{
    // The name, the motd and the message add up to 3046 characters, more than the 2559 accepted
    // below, so part of them has to be cut.
    host.setServerName(std::string(1023, 'n'));
    host.setUpdateInfo("\\motd\\" + std::string(1000, 'm'));
    host.setConnectMessage(std::string(1023, 'x'));
    host.setConnState(CA_CHALLENGING);
    setCvar("ui_connecting", "0");
    std::string text = loadingText();
    EXPECT_LE(text.size(), 2559u);
    // The state line comes after the long name and motd, and must survive the cut.
    EXPECT_NE(text.find("Awaiting challenge...0"), std::string::npos);
    // rfind with position 0 matches only at the start, so this is a prefix check.
    EXPECT_EQ(text.rfind("Connecting to:\n nnn", 0), 0u);
}

TEST_F(PanelTest, DownloadInformationTexts)
{
    // 10000 of 100000 bytes is 10%. Sizes are cut down to whole KB: 100000 / 1024 gives 97 and
    // 10000 / 1024 gives 9.
    setCvar("cl_downloadSize", "100000");
    setCvar("cl_downloadCount", "10000");
    setCvar("cl_downloadTime", "0");
    // the three fixed words in order, then the name, the total and the copied size
    EXPECT_EQ(downloadInfo("maps/x.pk3"),
              "Downloading:, maps/x.pk3 (10%) 97 KB, Estimated time left: estimating...\n"
              "Transfer rate:, 9 KB copied");
    // With a size of 0 no percentage appears, which also keeps the division by the size out of
    // play. Counts below 1 KB are shown in bytes.
    setCvar("cl_downloadSize", "0");
    setCvar("cl_downloadCount", "100");
    EXPECT_EQ(downloadInfo("a"), "Downloading:, a 0 bytes, Estimated time left: estimating...\n"
                                 "Transfer rate:, 100 bytes copied");
    // no rate yet (under a second) and no known size: the text without a total
    setCvar("cl_downloadCount", "8192");
    setCvar("cl_downloadTime", "19500");
    // Only 20000 - 19500 = 500 ms have passed since the download began.
    uiInfo.uiDC.realTime = 20000;
    EXPECT_EQ(downloadInfo("a"), "Downloading:, a, Estimated time left: estimating...\n"
                                 "Transfer rate:, 8 KB copied");
}

// the time left is the mean of the last 80 estimates, so it moves a little per refresh
TEST_F(PanelTest, DownloadTimeLeftIsTheMeanOfTheLastEightyEstimates)
{
    setCvar("cl_downloadSize", "1024000");
    setCvar("cl_downloadCount", "102400");
    setCvar("cl_downloadTime", "1000");
    uiInfo.uiDC.realTime = 11000;
    // 10240 bytes a second: 100 s in all, 10 of them done, 90 left
    std::string text;
    // Each call adds an estimate, so the number of calls matters: 80 of them fill the whole window
    // with 90 and push out anything older.
    for (int i = 0; i < 80; i++)
        text = downloadInfo("a");
    EXPECT_EQ(text, "Downloading:, a (10%) 1000 KB, Estimated time left:, 1 min 30 sec, "
                    "Transfer rate:\n 10 KB/sec, 100 KB copied");
    // one estimate of 10 s among 79 of 90: 7120 / 80 = 89
    setCvar("cl_downloadCount", "512000");
    // 512000 bytes in 10 s is 51200 a second, or 50 KB. The whole file then takes 20 s, which
    // leaves 10. Another downloadInfo call before this one would shift the mean.
    EXPECT_EQ(downloadInfo("a"),
              "Downloading:, a (50%) 1000 KB, Estimated time left:, 1 min 29 sec, "
              "Transfer rate:\n 50 KB/sec, 500 KB copied");
}

TEST_F(PanelTest, ConnectScreenClearsConnectingButTheFrameDoesNot)
{
    setCvar("ui_connecting", "1");
    call(UI_DRAW_CONNECT_SCREEN, 0);
    EXPECT_EQ(cvar("ui_connecting"), "0");
    // The draw call above has cleared the cvar, so it is set again before testing the frame.
    setCvar("ui_connecting", "1");
    frame(300);
    EXPECT_EQ(cvar("ui_connecting"), "1");
}

TEST_F(PanelTest, ServerListCells)
{
    std::vector<HostLanServer> list = FeatureServers();
    // The loads pick the colour of column 4 below: 40 gives ^2, 41 gives ^3 and 76 gives ^1. 40
    // and 41 sit on either side of a boundary.
    list[0].info += "\\serverload\\40";
    list[1].info += "\\serverload\\41";
    list[2].info += "\\serverload\\76";
    host.lan().setServers(UI_SOURCE_GLOBAL, list);
    // The refresh has to follow setServers, since the cells are read from the list it builds.
    click("RefreshServers");
    EXPECT_EQ(cell(FEEDER_SERVERS, 0, 0), "srv00");
    EXPECT_EQ(cell(FEEDER_SERVERS, 0, 1), "obj_a");
    EXPECT_EQ(cell(FEEDER_SERVERS, 0, 2), "3/16");
    EXPECT_EQ(cell(FEEDER_SERVERS, 0, 4), "^2  20");
    EXPECT_EQ(cell(FEEDER_SERVERS, 1, 4), "^3  21");
    EXPECT_EQ(cell(FEEDER_SERVERS, 2, 4), "^1  22");
    int pictures = 0;
    cell(FEEDER_SERVERS, 0, 5, &pictures);
    EXPECT_EQ(pictures, 7);
    cell(FEEDER_SERVERS, 0, 6, &pictures);
    EXPECT_EQ(pictures, 1);
    // A row far down the list gives an empty text.
    EXPECT_EQ(cell(FEEDER_SERVERS, 99, 0), "");
}

// the bundled game types are numbered 2, 5 and 7: the TYPE column finds each by its number
class BundledTypesTest : public PanelTest
{
  protected:
    void SetUp() override
    {
        // Calls FeatureTest::SetUp and not PanelTest's, which would start the menu before
        // gameinfo.txt has been written.
        FeatureTest::SetUp();
        std::ifstream in(BUNDLED_DATA_DIR "/gameinfo.txt", std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        // A file that cannot be opened also reads as empty, so this stops the setup before the
        // menu starts without its game types.
        ASSERT_FALSE(text.str().empty());
        writeGameFile("gameinfo.txt", text.str());
        start({"RefreshServers"});
    }
};

TEST_F(BundledTypesTest, ServerListTypeCellFindsTheGameTypeByItsNumber)
{
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"2", "OBJ"}, {"5", "LMS"},  {"7", "BC"},  {"0", "???"},
        {"3", "???"}, {"-1", "???"}, {"8", "???"},
    };
    std::vector<HostLanServer> list = FeatureServers();
    list.resize(cases.size());
    for (size_t i = 0; i < cases.size(); i++)
    {
        std::string& info = list[i].info;
        // "\gametype\4" is 11 characters long. Each server's info must contain it: otherwise find
        // returns npos and replace throws.
        info.replace(info.find("\\gametype\\4"), 11, std::string("\\gametype\\") + cases[i].first);
    }
    host.lan().setServers(UI_SOURCE_GLOBAL, list);
    click("RefreshServers");
    for (size_t i = 0; i < cases.size(); i++)
    {
        SCOPED_TRACE(cases[i].first);
        // Checking the name first proves that row i is still server i, so the type is compared
        // with the right case.
        EXPECT_EQ(cell(FEEDER_SERVERS, (int)i, 0), "srv0" + std::to_string(i));
        EXPECT_EQ(cell(FEEDER_SERVERS, (int)i, 3), cases[i].second);
    }
}
} // namespace

namespace
{
class PreviewTest : public FeatureTest
{
  protected:
    void SetUp() override
    {
        FeatureTest::SetUp();
        start({"RefreshServers"});
        // Both teams' models get a small animation file, because the preview reads it before it
        // draws.
        for (const char* model : {"multi", "multi_axis"})
            writeGameFile(std::string("models/players/") + model + "/korvanim.cfg",
                          "version 1\nsex m\n0 10 0 20 0\n10 5 0 20 0 100\n");
    }
    std::vector<HostMenuEntity> draw()
    {
        EXPECT_TRUE(host.runGuarded([] { UI_DrawPlayerModel(10, 20, 200, 300); }))
            << host.lastError();
        return host.sceneEntities();
    }
    // Keeps the order in which the entities were added, which the tests rely on: body, head,
    // weapon, backpack, helmet.
    static std::vector<std::string> models(const std::vector<HostMenuEntity>& scene)
    {
        std::vector<std::string> out;
        for (const HostMenuEntity& e : scene)
            out.push_back(e.model);
        return out;
    }
};

TEST_F(PreviewTest, AlliedSoldierWithAThompson)
{
    setCvar("ui_K3Model", "1");
    setCvar("mp_team", "1");
    setCvar("mp_playerType", "0");
    setCvar("mp_weapon", "8");
    std::vector<HostMenuEntity> scene = draw();
    // An ASSERT, because the lines below index into the scene.
    ASSERT_EQ(scene.size(), 5u);
    EXPECT_EQ(models(scene), (std::vector<std::string>{
                                 "models/players/multi/body.mds", "models/players/multi/head.md3",
                                 "models/weapons2/thompson/thompson.md3",
                                 "models/players/multi/acc/backpack/backpack_sol.md3",
                                 "models/players/multi/acc/helmet_american/sol.md3"}));
    EXPECT_EQ(scene[0].skin, "models/players/multi/body_bluesoldier1.skin");
    EXPECT_EQ(scene[1].skin, "models/players/multi/head_bluesoldier1.skin");
    // the head sits on the body's "tag_head", 40 units up the body's up axis
    EXPECT_NEAR(scene[1].origin[2] - scene[0].origin[2], 40.0f, 0.001f);
    for (const HostMenuEntity& e : scene)
        EXPECT_EQ(e.renderfx, 48);
    EXPECT_EQ(host.sceneLights(), 2);
    EXPECT_EQ(host.scenesRendered(), 1);
    EXPECT_EQ(cvar("ui_prevWeapon"), "8");
}

TEST_F(PreviewTest, AxisLieutenantAndWeaponFallback)
{
    setCvar("ui_K3Model", "1");
    setCvar("mp_team", "2");
    setCvar("mp_playerType", "3");
    setCvar("mp_weapon", "99");
    std::vector<HostMenuEntity> scene = draw();
    ASSERT_EQ(scene.size(), 5u);
    EXPECT_EQ(scene[0].model, "models/players/multi_axis/body.mds");
    EXPECT_EQ(scene[0].skin, "models/players/multi_axis/body_redlieutenant1.skin");
    // a weapon without a row shows weapon 3's model
    EXPECT_EQ(scene[2].model, "models/weapons2/mp40/mp40.md3");
    EXPECT_EQ(scene[3].model, "models/players/multi_axis/acc/backpack/backpack_german_lieu.md3");
    EXPECT_EQ(scene[4].model, "models/players/multi_axis/acc/helmet_german/helmet_leiu.md3");

    // only the weapon changes: rebuilt on the next draw
    setCvar("mp_weapon", "65");
    scene = draw();
    ASSERT_EQ(scene.size(), 5u);
    EXPECT_EQ(scene[2].model, "models/multiplayer/panzerfaust/multi_pf.md3");
    // The cvar follows the weapon last drawn.
    EXPECT_EQ(cvar("ui_prevWeapon"), "65");
}

TEST_F(PreviewTest, TooLongAnimationFileDrawsNothing)
{
    // Replaces the short file from SetUp with 19999 blanks, for the model that team 1 uses.
    writeGameFile("models/players/multi/korvanim.cfg", std::string(19999, ' '));
    setCvar("ui_K3Model", "1");
    setCvar("mp_team", "1");
    setCvar("mp_weapon", "7");
    // The draw call itself must succeed: the file is refused with one message, and no scene is
    // rendered.
    EXPECT_TRUE(draw().empty());
    EXPECT_EQ(countOf("File models/players/multi/korvanim.cfg too long\n"), 1);
    EXPECT_EQ(host.scenesRendered(), 0);
}
} // namespace
