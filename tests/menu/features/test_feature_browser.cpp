// The server browser in the menu module: the display list after each filter, favourites,
// status answers and the player search, driven by the menu's buttons.
#include <climits>

#include "feature_fixture.h"

namespace
{
// Clicks the server browser's buttons and checks what the module leaves in uiInfo, in the console
// text and in the host's favourites log. SetUp opens one menu with a button for each script word.
// A test then shapes the input through cvars, the host's LAN lists or status texts, and clicks
// RefreshServers to build the display list that later clicks and searches work on. Time moves only
// as far as a test moves it, through frame() or by writing uiInfo.uiDC.realTime, so refresh
// deadlines can be checked to the millisecond.
class BrowserTest : public FeatureTest
{
  protected:
    void SetUp() override
    {
        FeatureTest::SetUp();
        start({"RefreshServers", "addFavorite", "deleteFavorite", "ServerStatus", "FindPlayer",
               "StopRefresh", "UpdateFilter"});
    }
    // Exact match on the host name among the rows now displayed; the names are read anew on each
    // call, so the answer follows the latest refresh.
    bool listed(const std::string& name)
    {
        for (const std::string& n : displayNames())
            if (n == name)
                return true;
        return false;
    }
};

// One cvar setting and the list it must give. The two name lists are samples; the count catches
// any other server that slips in or drops out.
struct FilterCase
{
    const char* cvar;
    const char* value;
    int count;
    std::vector<std::string> mustList;
    std::vector<std::string> mustHide;
};

// Of the 50 servers, 3 are never listed, so a setting that filters nothing gives 47. Hiding the
// full and the empty server leaves 45, and hiding the one server with a password leaves 46.
TEST_F(BrowserTest, DisplayListAfterEachFilterSetting)
{
    // servers 41 (other game), 43 (map without "obj_") and 48 (no answer) are never listed
    const std::vector<FilterCase> cases = {
        {"ui_browserShowEmptyOrFull",
         "0",
         47,
         {"srv40", "srv42", "srv44", "srv45"},
         {"srv41", "srv43", "srv48"}},
        {"ui_browserShowEmptyOrFull", "1", 2, {"srv44", "srv45"}, {"srv00"}},
        {"ui_browserShowEmptyOrFull", "2", 45, {"srv00"}, {"srv44", "srv45"}},
        {"ui_browserShowPasswordProtected", "1", 1, {"srv46"}, {"srv00"}},
        {"ui_browserShowPasswordProtected", "2", 46, {"srv00"}, {"srv46"}},
        {"ui_browserShowWeaponsRestricted", "1", 1, {"srv47"}, {"srv00"}},
        {"ui_browserShowWeaponsRestricted", "2", 46, {"srv00"}, {"srv47"}},
        {"ui_browserShowFriendlyFire", "1", 47, {"srv00"}, {}},
        {"ui_browserShowFriendlyFire", "2", 0, {}, {"srv00"}},
        {"ui_joinGametype", "5", 1, {"srv49"}, {"srv00"}},
        {"ui_joinGametype", "-1", 47, {"srv49", "srv00"}, {}},
    };
    for (const FilterCase& c : cases)
    {
        SCOPED_TRACE(std::string(c.cvar) + " " + c.value);
        setCvar(c.cvar, c.value);
        // The changed cvar takes effect on the list through this refresh, so it must come before
        // the count and the names are read.
        click("RefreshServers");
        EXPECT_EQ(uiInfo.serverStatus.numDisplayServers, c.count);
        for (const std::string& name : c.mustList)
            EXPECT_TRUE(listed(name)) << name;
        for (const std::string& name : c.mustHide)
            EXPECT_FALSE(listed(name)) << name;
        // Puts the cvar back to its neutral value so that the cases do not add up. For
        // ui_joinGametype that is -1, which lists all 47; the others use 0.
        setCvar(c.cvar, std::string(c.cvar) == "ui_joinGametype" ? "-1" : "0");
    }
}

TEST_F(BrowserTest, DisplayListIsSortedByTheHostsComparison)
{
    click("RefreshServers");
    std::vector<std::string> names = displayNames();
    // Stops the test on a wrong size, since front() and back() on an empty vector are undefined.
    ASSERT_EQ(names.size(), 47u);
    EXPECT_EQ(names.front(), "srv00");
    EXPECT_EQ(names.back(), "srv49");
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
}

// each answering server is placed by bisection among those already listed, whatever order
// the host holds them in
TEST_F(BrowserTest, DisplayListIsSortedWhateverOrderTheServersArrive)
{
    // Indexes into FeatureServers(), kept to the plain servers 0..9 so that no filter removes one.
    // The orders are reversed, shuffled, a bare pair, and one with server 5 three times.
    const std::vector<std::vector<int>> orders = {
        {9, 8, 7, 6, 5, 4, 3, 2, 1, 0},
        {3, 7, 1, 9, 0, 5, 2, 8, 6, 4},
        {1, 0},
        {5, 5, 1, 5, 0},
    };
    const std::vector<HostLanServer> all = FeatureServers();
    for (const std::vector<int>& order : orders)
    {
        std::vector<HostLanServer> list;
        for (int i : order)
            list.push_back(all[(size_t)i]);
        host.lan().setServers(UI_SOURCE_GLOBAL, list);
        click("RefreshServers");
        std::vector<std::string> names = displayNames();
        // Equal entries are not merged: the last order must give five rows, three of them srv05.
        // is_sorted accepts such equal neighbours.
        ASSERT_EQ(names.size(), order.size());
        EXPECT_TRUE(std::is_sorted(names.begin(), names.end())) << ::testing::PrintToString(names);
    }
}

// a new column sorts at once; the same column sorts again only when forced
TEST_F(BrowserTest, SortingByAColumnOnlyWhenItChangesOrIsForced)
{
    // The first four servers get pings of 100, 90, 80 and 70, so sorting by ping gives exactly the
    // reverse of sorting by name.
    std::vector<HostLanServer> list = FeatureServers();
    list.resize(4);
    // pings against the names: srv00 is the slowest
    for (int i = 0; i < 4; i++)
        list[(size_t)i].ping = 100 - 10 * i;
    host.lan().setServers(UI_SOURCE_GLOBAL, list);
    click("RefreshServers");
    ASSERT_EQ(displayNames(), (std::vector<std::string>{"srv00", "srv01", "srv02", "srv03"}));
    const int pingColumn = 4;
    ASSERT_TRUE(host.runGuarded([&] { UI_ServersSort(pingColumn, kfalse); }));
    EXPECT_EQ(uiInfo.serverStatus.sortKey, pingColumn);
    EXPECT_EQ(displayNames(), (std::vector<std::string>{"srv03", "srv02", "srv01", "srv00"}));
    // Swaps the two ends by hand, giving 00, 02, 01, 03. This order is wrong for the ping column,
    // so it shows whether the next call really sorts.
    std::swap(uiInfo.serverStatus.displayServers[0], uiInfo.serverStatus.displayServers[3]);
    // The column is already the sort key and the call is not forced, so the swapped order must
    // survive.
    ASSERT_TRUE(host.runGuarded([&] { UI_ServersSort(pingColumn, kfalse); }));
    EXPECT_EQ(displayNames(), (std::vector<std::string>{"srv00", "srv02", "srv01", "srv03"}));
    ASSERT_TRUE(host.runGuarded([&] { UI_ServersSort(pingColumn, ktrue); }));
    EXPECT_EQ(displayNames(), (std::vector<std::string>{"srv03", "srv02", "srv01", "srv00"}));
}

TEST_F(BrowserTest, RefreshAsksTheMasterServerAndStopPrintsTheTotals)
{
    // Must be set before the refresh, because the protocol number becomes part of the
    // globalservers command.
    setCvar("protocol", "84");
    click("RefreshServers");
    EXPECT_NE(host.commandBuffer().find("globalservers 0 84 empty full\n"), std::string::npos);
    // The player total also covers answering servers that the filters dropped: 47 x 3 + 16 + 0 =
    // 157 over 49 servers, while only 47 are listed.
    click("StopRefresh");
    // 47 answered servers with 3 players, one with 16 and one empty (48 has no ping)
    EXPECT_EQ(countOf("47 servers listed in browser with 157 players.\n"), 1);
    // 50 servers less the 47 listed: 41, 43 and 48.
    EXPECT_EQ(countOf("3 servers not listed (filtered out by game browser settings)\n"), 1);
}

TEST_F(BrowserTest, PlayerTotalsOfHugeClientCountsWrap)
{
    std::vector<HostLanServer> servers;
    for (int i = 0; i < 2; i++)
    {
        HostLanServer server;
        server.address = "10.0.1." + std::to_string(i + 1) + ":27960";
        server.ping = 30;
        server.info = FeatureServerInfo("huge" + std::to_string(i), "") + "\\addr\\" +
                      server.address + "\\ping\\30";
        const std::string three = "\\clients\\3\\";
        // The info string must contain this exact piece. If find() returned npos, replace() would
        // throw std::out_of_range.
        server.info.replace(server.info.find(three), three.size(), "\\clients\\2147483647\\");
        servers.push_back(server);
    }
    host.lan().setServers(UI_SOURCE_GLOBAL, servers);
    click("RefreshServers");
    click("StopRefresh");
    // 2 x 2147483647 in 32 bits
    EXPECT_EQ(countOf("2 servers listed in browser with -2 players.\n"), 1);
}

// Follows one server through select, add, repeated add and delete. Rows are 8 units high, so y = 2
// * 8 + 4 falls in the middle of the third row.
TEST_F(BrowserTest, FavouriteAddAndRemove)
{
    click("RefreshServers");
    frame(200);
    // the third row is srv02
    clickAt(50, 2 * 8 + 4);
    EXPECT_EQ(uiInfo.serverStatus.currentServer, 2);
    click("addFavorite");
    click("addFavorite");
    // The repeated add reaches the host's log as well; only the printed message tells the two
    // apart.
    ASSERT_EQ(host.lan().favoriteLog().size(), 2u);
    EXPECT_EQ(host.lan().favoriteLog()[0], "add srv02 10.0.0.3:27960");
    EXPECT_EQ(countOf("Added favorite server 10.0.0.3:27960\n"), 1);
    EXPECT_EQ(countOf("Favorite already in list\n"), 1);

    // deleting works only while the favourites are shown
    click("deleteFavorite");
    EXPECT_EQ(host.lan().favoriteLog().size(), 2u);
    setCvar("ui_netSource", "2");
    // The new favourite is given a ping and an info string by hand, because a server that has not
    // answered is not listed. Index 0 exists only because the add above stored it.
    host.lan().servers(UI_SOURCE_FAVORITES)[0].ping = 30;
    host.lan().servers(UI_SOURCE_FAVORITES)[0].info =
        FeatureServerInfo("srv02", "\\addr\\10.0.0.3:27960");
    // Rebuilds the list from the favourites now that ui_netSource has changed.
    click("UpdateFilter");
    ASSERT_EQ(uiInfo.serverStatus.numDisplayServers, 1);
    click("deleteFavorite");
    ASSERT_EQ(host.lan().favoriteLog().size(), 3u);
    EXPECT_EQ(host.lan().favoriteLog()[2], "remove 10.0.0.3:27960");
    EXPECT_TRUE(host.lan().servers(UI_SOURCE_FAVORITES).empty());
}

// Unlike the deleteFavorite word, the cell can also remove a favourite while the global list is
// shown: the first click adds the server, the second removes it.
TEST_F(BrowserTest, FavouriteCellTogglesTheServer)
{
    click("RefreshServers");
    frame(200);
    // column 6 of row 1 (srv01): x 440..456, y 8..24
    clickAt(444, 8 + 2);
    ASSERT_EQ(host.lan().favoriteLog().size(), 1u);
    EXPECT_EQ(host.lan().favoriteLog()[0], "add srv01 10.0.0.2:27960");
    // the cell prints nothing
    EXPECT_EQ(countOf("Added favorite server 10.0.0.2:27960\n"), 0);
    clickAt(444, 8 + 2);
    ASSERT_EQ(host.lan().favoriteLog().size(), 2u);
    EXPECT_EQ(host.lan().favoriteLog()[1], "remove 10.0.0.2:27960");
}

TEST_F(BrowserTest, StatusLinesAreParsedAndOrdered)
{
    // The status text holds key and value pairs, then an empty key, then the players, separated by
    // backslashes. The address is not in it, yet the module shows it as a line of its own.
    host.lan().setStatus("10.0.0.1:27960",
                         "\\timelimit\\20\\sv_hostname\\Alpha\\url\\http://alpha.example\\"
                         "mapname\\obj_a\\\\5 40 \"Ann\"\\0 999 \"Bob\"");
    setCvar("ui_serverBrowser", "1");
    click("RefreshServers");
    clickAt(50, 4);
    click("ServerStatus");
    const serverStatusInfo_t& info = uiInfo.serverStatusInfo;
    ASSERT_EQ(info.numLines, 9);
    // the table order: Name, Address, Map, then timelimit; then the rest
    EXPECT_STREQ(info.lines[0][0], "Name");
    EXPECT_STREQ(info.lines[0][3], "Alpha");
    EXPECT_STREQ(info.lines[1][0], "Address");
    EXPECT_STREQ(info.lines[1][3], "10.0.0.1:27960");
    EXPECT_STREQ(info.lines[2][0], "Map");
    EXPECT_STREQ(info.lines[3][0], "timelimit");
    EXPECT_STREQ(info.lines[4][0], "url");
    EXPECT_STREQ(info.lines[6][0], "num");
    EXPECT_STREQ(info.lines[7][0], "0");
    EXPECT_STREQ(info.lines[7][1], "5");
    EXPECT_STREQ(info.lines[7][2], "40");
    // The quotes stay part of the player's name.
    EXPECT_STREQ(info.lines[7][3], "\"Ann\"");
    EXPECT_STREQ(info.lines[8][0], "1");
    EXPECT_EQ(cvar("ui_URL"), "http://alpha.example");
}

TEST_F(BrowserTest, ManyPlayerLinesStayInsideTheStatusRecord)
{
    std::string text = "\\sv_hostname\\Crowd\\\\";
    // No backslash after the last player, so the text ends with a name.
    for (int i = 0; i < 200; i++)
        text += "1 2 p" + std::to_string(i) + (i < 199 ? "\\" : "");
    host.lan().setStatus("10.0.0.1:27960", text);
    setCvar("ui_serverBrowser", "1");
    click("RefreshServers");
    clickAt(50, 4);
    click("ServerStatus");
    const serverStatusInfo_t& info = uiInfo.serverStatusInfo;
    EXPECT_EQ(info.numLines, MAX_SERVERSTATUS_LINES);
    EXPECT_STREQ(info.lines[MAX_SERVERSTATUS_LINES - 1][0], "123");
    EXPECT_STREQ(info.lines[MAX_SERVERSTATUS_LINES - 1][3], "p123");
}

TEST_F(BrowserTest, FindPlayerListsTheServersAndEndsWithTheClosingLine)
{
    // Both hits differ from the search text on purpose: one has colour codes inside the name and
    // the other has letters around it, and the case differs in both.
    host.lan().setStatus("10.0.0.1:27960", "\\sv_hostname\\A\\\\1 20 ^1Sni^7per\\2 30 Other");
    host.lan().setStatus("10.0.0.5:27960", "\\sv_hostname\\E\\\\1 20 xsniperx");
    click("RefreshServers");
    click("StopRefresh");
    setCvar("ui_findPlayer", "SNIPER");
    // Most servers have no status text here, so a short timeout keeps the search from waiting long
    // on each.
    setCvar("ui_serverStatusTimeOut", "100");
    click("FindPlayer");
    // nextFindPlayerRefresh falls to 0 when the search is over. The bound on t keeps a search that
    // never ends from hanging the test.
    for (int t = 200; t < 400 && uiInfo.nextFindPlayerRefresh; t += 30)
        frame(t);
    for (int t = 400; t < 5000 && uiInfo.nextFindPlayerRefresh; t += 100)
        frame(t);
    EXPECT_EQ(uiInfo.nextFindPlayerRefresh, 0);
    // Two hits plus the closing line, which takes an entry of its own.
    ASSERT_EQ(uiInfo.numFoundPlayerServers, 3);
    EXPECT_STREQ(uiInfo.foundPlayerServerAddresses[0], "10.0.0.1:27960");
    // The name comes from the server list, not from the status text, whose sv_hostname is A.
    EXPECT_STREQ(uiInfo.foundPlayerServerNames[0], "srv00");
    EXPECT_STREQ(uiInfo.foundPlayerServerAddresses[1], "10.0.0.5:27960");
    EXPECT_STREQ(uiInfo.foundPlayerServerNames[2], "2 servers found with player SNIPER");
}

TEST_F(BrowserTest, FindPlayerWithoutHitsSaysZeroServers)
{
    click("RefreshServers");
    click("StopRefresh");
    setCvar("ui_findPlayer", "nobody");
    setCvar("ui_serverStatusTimeOut", "100");
    click("FindPlayer");
    for (int t = 200; t < 20000 && uiInfo.nextFindPlayerRefresh; t += 50)
        frame(t);
    // Without hits the closing line is the only entry.
    ASSERT_EQ(uiInfo.numFoundPlayerServers, 1);
    EXPECT_STREQ(uiInfo.foundPlayerServerNames[0], "0 servers found with player nobody");
}

// the browser's times wrap with the real-time clock: a time due just past the wrap is reached
// neither at once nor never
TEST_F(BrowserTest, RefreshAndStatusTimesCrossTheClockWrap)
{
    const int late = INT_MAX - 10;
    frame(late);
    click("RefreshServers");
    // INT_MAX - 10 + 1000, wrapped
    EXPECT_EQ(uiInfo.serverStatus.nextDisplayRefresh, INT_MIN + 989);
    setCvar("cl_motdString", "Wrapped");
    // The length serves as a marker: a rebuild reads the message again and sets it to 7, the
    // length of "Wrapped".
    uiInfo.serverStatus.motdLen = 0;
    // the list is rebuilt (reading the message again) only once its time has passed
    uiInfo.uiDC.realTime = INT_MIN + 989;
    // The display list is not rebuilt in the very millisecond it is due, only one later.
    ASSERT_TRUE(host.runGuarded([] { UI_BuildServerDisplayList(0); }));
    EXPECT_EQ(uiInfo.serverStatus.motdLen, 0);
    uiInfo.uiDC.realTime = INT_MIN + 990;
    ASSERT_TRUE(host.runGuarded([] { UI_BuildServerDisplayList(0); }));
    EXPECT_EQ(uiInfo.serverStatus.motdLen, 7);
    click("StopRefresh");
    // a server that does not answer is asked again 500 ms later, the very millisecond included
    K_strncpyz(uiInfo.serverStatusAddress, "10.9.9.9:27960", sizeof(uiInfo.serverStatusAddress));
    uiInfo.serverStatus.currentServer = 0;
    // No player search is running, and the status request falls due exactly at the current time.
    uiInfo.nextFindPlayerRefresh = 0;
    uiInfo.nextServerStatusRefresh = late;
    uiInfo.uiDC.realTime = late;
    ASSERT_TRUE(host.runGuarded([] { UI_BuildServerStatus(kfalse); }));
    EXPECT_EQ(uiInfo.nextServerStatusRefresh, INT_MIN + 489);
    // One millisecond early: nothing is asked, so the due time stays.
    uiInfo.uiDC.realTime = INT_MIN + 488;
    ASSERT_TRUE(host.runGuarded([] { UI_BuildServerStatus(kfalse); }));
    EXPECT_EQ(uiInfo.nextServerStatusRefresh, INT_MIN + 489);
    // Due now: the server is asked again and the next time is 489 + 500 = 989 past INT_MIN.
    uiInfo.uiDC.realTime = INT_MIN + 489;
    ASSERT_TRUE(host.runGuarded([] { UI_BuildServerStatus(kfalse); }));
    EXPECT_EQ(uiInfo.nextServerStatusRefresh, INT_MIN + 989);
}

TEST_F(BrowserTest, FindPlayerRunsAcrossTheClockWrap)
{
    click("RefreshServers");
    click("StopRefresh");
    setCvar("ui_findPlayer", "nobody");
    setCvar("ui_serverStatusTimeOut", "100");
    const int late = INT_MAX - 10;
    frame(late);
    click("FindPlayer");
    // INT_MAX - 10 + 25, wrapped
    EXPECT_EQ(uiInfo.nextFindPlayerRefresh, INT_MIN + 14);
    for (unsigned step = 1; step < 400 && uiInfo.nextFindPlayerRefresh; step++)
        frame((int)((unsigned)late + 50u * step));
    ASSERT_EQ(uiInfo.numFoundPlayerServers, 1);
    EXPECT_STREQ(uiInfo.foundPlayerServerNames[0], "0 servers found with player nobody");
}
} // namespace
