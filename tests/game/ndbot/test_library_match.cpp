// A short match on the bundled map with bots added through the real bot
// library: they join both teams, move, shoot and score through their user
// commands only.
#include "library_match.h"

#include <algorithm>
#include <iterator>

using library_match::BotRecord;
using library_match::faultLines;
using library_match::kBots;
using library_match::kLongestStillMs;

TEST_F(LibraryMatchTest, EightBotsJoinBothTeamsOnTheBundledWaypoints)
{
    startDepot();
    EXPECT_NE(output.find("Loaded Waypoints."), std::string::npos) << output;
    addBots(kBots);
    const std::vector<int> bots = libraryBots();
    ASSERT_EQ((int)bots.size(), kBots) << output;

    int axis = 0, allies = 0;
    for (int n : bots)
    {
        axis += client(n)->sess.sessionTeam == TEAM_AXIS;
        allies += client(n)->sess.sessionTeam == TEAM_ALLIES;
    }
    EXPECT_EQ(axis, kBots / 2);
    EXPECT_EQ(allies, kBots / 2);

    // each player of a side has a spot of its own: none stands in another
    for (size_t a = 0; a < bots.size(); a++)
        for (size_t b = a + 1; b < bots.size(); b++)
        {
            const float* p = client(bots[a])->ps.origin;
            const float* q = client(bots[b])->ps.origin;
            EXPECT_TRUE(std::fabs(p[0] - q[0]) >= 32.f || std::fabs(p[1] - q[1]) >= 32.f)
                << "slots " << bots[a] << " and " << bots[b] << " share a spawn spot";
        }

    // ten seconds of game time: every bot stays in and alive
    for (int f = 0; f < 10 * 1000 / server.frameMsec(); f++)
        server.runFrame();
    EXPECT_EQ(libraryBots(), bots);
    for (int n : bots)
        EXPECT_GT(entity(n)->health, 0) << "bot in slot " << n;

    const std::string log = serverLog();
    expectCleanLevelEnd();
    for (const std::string& line : faultLines(output))
        ADD_FAILURE() << "console: " << line;
    for (const std::string& line : faultLines(log))
        ADD_FAILURE() << "server log: " << line;
}

// The team and class words of addbot are read as numbers the way atoi reads them: a word
// that is no number is 0, -1 leaves the choice to the bot's script, and the server puts a
// bot of any team number but 1 and 2 on a team of its own choosing.
TEST_F(LibraryMatchTest, AddbotTakesAnyTeamWordAndKickbotWithoutSuchABotAnswersWithAnError)
{
    startDepot();
    const size_t at = output.size();
    const struct
    {
        const char* command;
        const char* error;
    } refusals[] = {
        {"bot addbot 1 1 Dora x y", "addbot team[1-2] class[1-5] name[string]\n"},
        {"bot kickbot NoSuchBot", "kickbot: no bot named NoSuchBot\n"},
        {"bot kickbot 5", "kickbot: no bot in slot 5\n"},
    };
    for (const auto& c : refusals)
    {
        const size_t before = output.size();
        server.executeCommand(c.command);
        EXPECT_NE(output.find(c.error, before), std::string::npos) << c.command << "\n"
                                                                   << output.substr(at);
    }
    EXPECT_TRUE(libraryBots().empty());

    const char* const adds[] = {"bot addbot -1 3 Dora", "bot addbot x 1 Emil",
                                "bot addbot 9 1 Finn", "bot addbot 0 1 Gero",
                                "bot addbot 2147483648 1 Hugo"};
    for (const char* add : adds)
        server.executeCommand(add);
    server.runFrame();
    const std::vector<int> added = libraryBots();
    EXPECT_EQ(added.size(), std::size(adds)) << output.substr(at);
    for (int n : added)
        EXPECT_TRUE(client(n)->sess.sessionTeam == TEAM_AXIS ||
                    client(n)->sess.sessionTeam == TEAM_ALLIES)
            << "slot " << n;
    EXPECT_EQ(output.find("addbot:", at), std::string::npos) << output.substr(at);

    // a bot that is there is kicked by name without a word
    const size_t before = output.size();
    server.executeCommand("bot kickbot Dora");
    server.runFrame();
    EXPECT_EQ(libraryBots().size(), added.size() - 1);
    EXPECT_EQ(output.find("kickbot:", before), std::string::npos) << output.substr(before);
}

// A library bot enters the game once when the library adds it and once at each level
// start after that: a restart or a new level reconnects it, and it is begun once.
TEST_F(LibraryMatchTest, LibraryBotsBeginOncePerLevelStart)
{
    startDepot();
    addBots(2);
    const std::vector<int> bots = libraryBots();
    ASSERT_EQ(bots.size(), 2u) << output;
    auto begins = [&](int n, size_t from)
    {
        const std::string line = "ClientBegin: " + std::to_string(n) + "\n";
        int count = 0;
        for (size_t at = output.find(line, from); at != std::string::npos;
             at = output.find(line, at + line.size()))
            count++;
        return count;
    };
    for (int n : bots)
        EXPECT_EQ(begins(n, 0), 1) << "added bot in slot " << n << "\n" << output;

    const char* const starts[] = {"map_restart", "map_restart", "map kv_depot"};
    for (const char* command : starts)
    {
        const size_t before = output.size();
        server.executeCommand(command);
        for (int f = 0; f < 3; f++)
            server.runFrame();
        EXPECT_EQ(libraryBots(), bots) << command;
        for (int n : bots)
            EXPECT_EQ(begins(n, before), 1) << command << ": bot in slot " << n << "\n"
                                            << output.substr(before);
    }
}

TEST_F(LibraryMatchPlayTest, BotsMoveShootAndScoreOnBothTeams)
{
    ASSERT_NO_FATAL_FAILURE(startPlaying());
    const float kCovered = 2048.f;
    unsigned shots[TEAM_NUM_TEAMS];
    int kills[TEAM_NUM_TEAMS];
    auto tally = [&]()
    {
        bool everyBotCovered = true;
        std::fill(std::begin(shots), std::end(shots), 0u);
        std::fill(std::begin(kills), std::end(kills), 0);
        for (int n : bots)
        {
            everyBotCovered = everyBotCovered && record[n].covered > kCovered;
            shots[team[n]] += record[n].shots;
        }
        countKills(kills);
        return everyBotCovered && shots[TEAM_AXIS] && shots[TEAM_ALLIES] && kills[TEAM_AXIS] &&
               kills[TEAM_ALLIES];
    };
    // stretches of ten seconds of game time until every bot has covered ground and both teams
    // have shot and scored: rounds on this small map run differently from run to run, so the
    // match plays on for up to four minutes of game time
    const int stretch = 10 * 1000 / server.frameMsec();
    for (int played = 0; played < 24 && !tally(); played++)
        for (int f = 0; f < stretch; f++)
            watchFrame();
    EXPECT_EQ(libraryBots(), bots);

    for (int n : bots)
    {
        const BotRecord& r = record[n];
        EXPECT_GT(r.covered, kCovered) << "bot in slot " << n;
        EXPECT_LE(r.longestStill, kLongestStillMs) << "bot in slot " << n;
    }
    EXPECT_GT(shots[TEAM_AXIS], 0u);
    EXPECT_GT(shots[TEAM_ALLIES], 0u);
    EXPECT_GT(kills[TEAM_AXIS], 0);
    EXPECT_GT(kills[TEAM_ALLIES], 0);

    const std::string log = serverLog();
    expectCleanLevelEnd();
    for (const std::string& line : faultLines(output))
        ADD_FAILURE() << "console: " << line;
    for (const std::string& line : faultLines(log))
        ADD_FAILURE() << "server log: " << line;
}

// a script reads any cvar but a password, whose digits would otherwise reach the script
TEST_F(LibraryMatchTest, AMapScriptReadsServerCvarsButNoPassword)
{
    server.cvars().set("g_gametype", "2", HOST_SET_CONSOLE);
    server.cvars().set("rconpassword", "8642", HOST_SET_CONSOLE);
    std::ofstream(libDir + "/nd/nav/kv_depot.gm", std::ios::app)
        << "\nglobal OnMapLoad = function()\n{\n"
           "  print(\"cvars\", GetCvar(\"g_gametype\"), GetCvar(\"vexabot_enable\"));\n"
           "  print(\"password\", GetCvar(\"rconpassword\"));\n};\n";
    startDepot();
    // the library runs the map script once the game has started, its threads on the frames after
    for (int f = 0;
         f < 30 * 1000 / server.frameMsec() && output.find("rconpassword") == std::string::npos;
         f++)
        server.runFrame();
    EXPECT_NE(output.find("cvars 2 1"), std::string::npos) << output;
    EXPECT_NE(output.find("GetCvar: the server does not let bot scripts read rconpassword"),
              std::string::npos)
        << output;
    EXPECT_EQ(output.find("8642"), std::string::npos) << output;
}

// a map script's announcement reaches the bot scripts' trigger callbacks from the script's
// own entity
TEST_F(LibraryMatchTest, AMapScriptsAnnouncementReachesBotScriptsFromItsEntity)
{
    ASSERT_EQ(std::system(("mkdir -p '" + home + "/maps'").c_str()), 0);
    std::ofstream(home + "/maps/kv_depot.script")
        << "game_manager\n{\n\tspawn\n\t{\n\t\twait 5000\n"
           "\t\tkm_announce \"The depot is open.\"\n\t}\n}\n";
    std::ofstream(libDir + "/nd/nav/kv_depot.gm", std::ios::app)
        << "\nglobal OnMapLoad = function()\n{\n"
           "  OnTrigger(\"The depot is open.\", function(t)\n  {\n"
           "    if (t.Entity) { print(\"heard\", t.Action, GetGameIdFromEntity(t.Entity)); }\n"
           "    else { print(\"heard\", t.Action, \"from nothing\"); }\n  });\n};\n";
    startDepot();
    int manager = -1;
    for (int n = MAX_CLIENTS; n < MAX_GENTITIES && manager < 0; n++)
    {
        const gentity_t* ent = entity(n);
        if (ent && ent->inuse && ent->scriptName && !strcmp(ent->scriptName, "game_manager"))
            manager = n;
    }
    ASSERT_GE(manager, 0);
    for (int f = 0; f < 30 * 1000 / server.frameMsec() && output.find("heard") == std::string::npos;
         f++)
        server.runFrame();
    EXPECT_NE(output.find("heard announce " + std::to_string(manager)), std::string::npos)
        << output;
}
