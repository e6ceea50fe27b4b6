// The match flow of the real server module in the stand-in host: warmup and
// countdown into play, who receives the position scanners, the derived team
// balance cvar, the session cvars a level leaves behind and a dead player taking
// over a bot.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "bg_pmove_weapon.h"
#include "g_clients.h"
#include "g_local.h"
#include "g_official.h"
#include "game/host_level_fixture.h"

namespace
{
// a floor, two spawn spots and an intermission point
const char* const kMap = R"(
{
"classname" "worldspawn"
box ( -1024 -1024 -16 ) ( 1024 1024 0 ) material 1
box ( -1040 -1040 1000 ) ( 1040 1040 1016 ) surface sky
}
{
"classname" "info_player_deathmatch"
"origin" "-300 0 25"
"angle" "0"
}
{
"classname" "info_player_deathmatch"
"origin" "300 200 25"
"angle" "90"
}
{
"classname" "info_player_intermission"
"origin" "0 0 200"
}
)";

const int kScannerType = 61;

std::vector<std::string> words(const std::string& text)
{
    std::istringstream in(text);
    std::vector<std::string> out;
    std::string w;
    while (in >> w)
        out.push_back(w);
    return out;
}

class MatchHost : public HostLevelTest
{
  protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(HostLevelTest::SetUp());
        ASSERT_NO_FATAL_FAILURE(writeMap("kv_match", kMap));
        loadServerModule();
    }
    void TearDown() override
    {
        expectCleanLevelEnd();
        HostLevelTest::TearDown();
    }

    void start() { startLevel("kv_match"); }

    // a player who connects and picks a team, class and weapons in the deployment panel
    int join(const std::string& name, const char* team, int cls = 0, bool bot = false)
    {
        int n = connect("\\name\\" + name, bot);
        if (n < 0)
            return n;
        server.clientCommand(n,
                             std::string("team ") + team + " " + std::to_string(cls) + " 0 0 0 0");
        return n;
    }

    void frames(int count)
    {
        for (int i = 0; i < count; i++)
            server.runFrame();
    }

    bool executed(const std::string& command) const
    {
        for (const std::string& c : server.executedCommands())
            if (c == command)
                return true;
        return false;
    }

    // the team selectors of the scanners in a client's last snapshot
    std::vector<int> scannersSentTo(int n)
    {
        std::vector<int> teams;
        for (int e : server.client(n).snapshot)
            if (server.entityState(e)->eType == kScannerType)
                teams.push_back(server.entityState(e)->eFlags ? 2 : 1);
        return teams;
    }

    // play starts; a player then dies and, as the round goes on, waits in limbo
    void startPlay() { server.cvars().set("gamestate", "0", HOST_SET_MODULE); }
    void dieIntoLimbo(int n)
    {
        entity(n)->health = 0;
        server.playerState(n)->stats[STAT_HEALTH] = 0;
        usercmd_t cmd = {};
        cmd.upmove = 127;
        for (int i = 0; i < 60 && !(client(n)->ps.pm_flags & PMF_LIMBO); i++)
        {
            cmd.serverTime = server.levelTime();
            server.clientThink(n, cmd);
            server.runFrame();
            cmd.upmove = 0;
        }
    }
    void pressActivate(int n)
    {
        usercmd_t use = {};
        use.serverTime = server.levelTime();
        use.buttons = BUTTON_ACTIVATE;
        server.clientThink(n, use);
    }
};

// ---- warmup and countdown ----

TEST_F(MatchHost, WithoutWarmupTheCountdownStartsAndTheRestartedLevelIsInPlay)
{
    start();
    EXPECT_EQ(server.cvars().string("gamestate"), "2");
    int a = join("Alpha", "r");
    int b = join("Bravo", "b");
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    server.runFrame();
    // g_warmup 25: 26 seconds from this frame
    EXPECT_EQ(server.cvars().string("gamestate"), "1");
    const int end = server.levelTime() + 26000;
    EXPECT_EQ(server.configstring(CS_WARMUP), std::to_string(end));

    while (server.levelTime() <= end)
        server.runFrame();
    EXPECT_FALSE(executed("map_restart 0"));
    server.runFrame();
    EXPECT_TRUE(executed("map_restart 0"));
    // the host moved the restarted level into play, and it stays there
    EXPECT_EQ(server.cvars().string("gamestate"), "0");
    EXPECT_EQ(server.configstring(CS_WARMUP), "");
    frames(40);
    EXPECT_EQ(server.cvars().string("gamestate"), "0");
    EXPECT_EQ(client(a)->sess.sessionTeam, TEAM_AXIS);
    EXPECT_EQ(client(b)->sess.sessionTeam, TEAM_ALLIES);
    EXPECT_EQ(client(a)->pers.connected, CON_CONNECTED);
}

// ---- the end of a level ----

static size_t occurrences(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        n++;
    return n;
}

// Last man standing with two bots, three rounds a match: the first round of a match counts
// down 26 seconds (g_warmup 25 + 1), each later round, after the intermission's restart, 11;
// a death before play is undone at once, one in play is not, so every round is won by
// elimination, a suicide costing the Specops a point; the last round's intermission starts the
// next match.
TEST_F(MatchHost, LastManStandingPlaysMatchAfterMatchOfRoundsWonByElimination)
{
    server.cvars().set("g_gametype", "5", HOST_SET_CONSOLE);
    server.cvars().set("g_lms_roundlimit", "3", HOST_SET_CONSOLE);
    server.cvars().set("dedicated", "1", HOST_SET_CONSOLE);
    start();
    int terrorist = join("Alpha", "r", 0, true);
    int specops = join("Bravo", "b", 0, true);
    ASSERT_GE(terrorist, 0);
    ASSERT_GE(specops, 0);
    auto alive = [this](int n)
    { return client(n)->pers.connected == CON_CONNECTED && entity(n)->health > 0; };
    // frames until the condition holds, at most a minute
    auto runUntil = [this](auto done)
    {
        for (int end = server.levelTime() + 60000; server.levelTime() < end; server.runFrame())
            if (done())
                return true;
        return false;
    };
    for (int match = 0; match < 2; match++)
    {
        for (int round = 0; round < 3; round++)
        {
            SCOPED_TRACE("match " + std::to_string(match) + " round " + std::to_string(round));
            ASSERT_TRUE(runUntil([&] { return server.cvars().string("gamestate") == "1"; }));
            // the countdown began with the level's first frames
            const int length = round == 0 ? 26000 : 11000;
            const int left = std::atoi(server.configstring(CS_WARMUP).c_str()) - server.levelTime();
            EXPECT_LE(left, length);
            EXPECT_GT(left, length - 1000);
            EXPECT_EQ(server.cvars().string("g_currentRound"), std::to_string(round));
            EXPECT_EQ(server.cvars().string("g_lms_currentMatch"), std::to_string(match));
            if (round == 1)
            {
                // before play a player who taps out comes back at once
                server.clientCommand(terrorist, "kill");
                server.clientCommand(terrorist, "forcetapout");
                ASSERT_FALSE(alive(terrorist));
                ASSERT_TRUE(runUntil([&] { return alive(terrorist); }));
                EXPECT_EQ(server.cvars().string("gamestate"), "1");
            }
            ASSERT_TRUE(runUntil(
                [&] {
                    return server.cvars().string("gamestate") == "0" && alive(terrorist) &&
                           alive(specops);
                }));
            const size_t at = output.size();
            // in play he stays out, and his side is eliminated
            server.clientCommand(specops, "kill");
            server.clientCommand(specops, "forcetapout");
            ASSERT_TRUE(runUntil(
                [&] { return alive(specops) || server.cvars().string("gamestate") == "3"; }));
            EXPECT_EQ(server.cvars().string("gamestate"), "3");
            EXPECT_EQ(occurrences(output.substr(at), "Exit: Specops eliminated.\n"), 1u);
            EXPECT_EQ(server.configstring(CS_AXIS_WINS), "0");
            EXPECT_EQ(server.configstring(CS_ALLIED_WINS), std::to_string(-1 - round));
        }
    }
}

// a timed-out level leaves its intermission once: without a rotation the map is played again,
// with one the next map starts in warmup, not in the intermission the last one ended in
TEST_F(MatchHost, TheIntermissionEndsOnceWithOrWithoutANextMap)
{
    const struct
    {
        const char* nextmap;
        const char* command;
    } cases[] = {
        {"", "map_restart 0"},
        {"map kv_match", "vstr nextmap"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.command);
        // body count: a tied score does not hold the time limit back
        server.cvars().set("g_gametype", "7", HOST_SET_CONSOLE);
        server.cvars().set("timelimit", "1", HOST_SET_CONSOLE);
        server.cvars().set("dedicated", "1", HOST_SET_CONSOLE);
        server.cvars().set("nextmap", c.nextmap, HOST_SET_CONSOLE);
        start();
        ASSERT_GE(join("Alpha", "r"), 0);
        ASSERT_GE(join("Bravo", "b"), 0);
        startPlay();
        const size_t at = output.size();
        // a minute of play, then the intermission's 8 seconds and as long again
        const int end = server.levelTime() + 60000 + 2 * 8000;
        while (server.levelTime() < end)
            server.runFrame();
        const std::string text = output.substr(at);
        EXPECT_EQ(occurrences(text, "Exit: Timelimit hit.\n"), 1u) << text;
        EXPECT_EQ(occurrences(text, "ExitLevel: executed\n"), 1u);
        EXPECT_TRUE(executed(c.command));
        // the new level is in its warmup or countdown
        EXPECT_NE(server.cvars().string("gamestate"), "3");
        EXPECT_EQ(server.cvars().string("mapname"), "kv_match");
        server.shutdownLevel();
    }
}

// a rotation that starts no level (a missing map, a vstr loop) is said on the console and the
// current map is played again, instead of leaving everyone in the intermission for good
TEST_F(MatchHost, ARotationThatStartsNoLevelRestartsTheCurrentMap)
{
    const struct
    {
        const char* name;
        std::vector<std::string> sets; // console lines before the level
        const char* hostSays;          // the host's refusal of the change
    } cases[] = {
        {"missing map", {"set nextmap \"map nosuchmap\""}, "cannot find maps/nosuchmap.map"},
        {"vstr loop",
         {"set a \"vstr b\"", "set b \"vstr a\"", "set nextmap \"vstr a\""},
         "(a vstr loop?)"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        server.cvars().set("g_gametype", "7", HOST_SET_CONSOLE);
        server.cvars().set("timelimit", "1", HOST_SET_CONSOLE);
        server.cvars().set("dedicated", "1", HOST_SET_CONSOLE);
        for (const std::string& line : c.sets)
            server.executeCommand(line);
        start();
        const int a = join("Alpha", "r");
        ASSERT_GE(a, 0);
        ASSERT_GE(join("Bravo", "b"), 0);
        startPlay();
        const size_t at = output.size();
        // a minute of play, the intermission's 8 seconds, then time for the failed change
        const int end = server.levelTime() + 60000 + 8000 + 3000;
        while (server.levelTime() < end)
            server.runFrame();
        const std::string text = output.substr(at);
        EXPECT_EQ(occurrences(text, "ExitLevel: executed\n"), 1u) << text;
        EXPECT_EQ(occurrences(text, c.hostSays), 1u) << text;
        EXPECT_EQ(occurrences(text, "The next map did not start; restarting kv_match.\n"), 1u)
            << text;
        EXPECT_TRUE(executed("map_restart 0"));
        EXPECT_EQ(server.cvars().string("mapname"), "kv_match");
        EXPECT_NE(server.cvars().string("gamestate"), "3") << "out of the intermission";
        EXPECT_EQ(client(a)->pers.connected, CON_CONNECTED) << "the players are back";
        server.shutdownLevel();
        server.executeCommand("set nextmap \"\"");
    }
}

// the operator's make-official writes a pak list the official server accepts for exactly the
// packages it was given
TEST_F(MatchHost, AnOfficialServerAcceptsThePakListMakeOfficialWrote)
{
    const std::string file = home + "/official.dat";
    ASSERT_EQ(
        std::system(
            ("'" MAKE_OFFICIAL_FILE "' '" + file + "' 123456789 -987654321 5 >/dev/null").c_str()),
        0);
    const struct
    {
        const char* paks; // what the server references
        bool accepted;
    } cases[] = {
        {"123456789 -987654321 ", false},
        {"123456789 -987654321 6 ", false},
        {"123456789 -987654321 5 ", true}, // last: a new level clears the refusals' error
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.paks);
        server.cvars().set("sv_official", "1", HOST_SET_CONSOLE);
        server.cvars().set("sv_pure", "1", HOST_SET_CONSOLE);
        server.cvars().set("sv_pakNames", "pak0 pak1 vkr2", HOST_SET_MODULE);
        server.cvars().set("sv_paks", c.paks, HOST_SET_MODULE);
        start();
        frames(3);
        if (c.accepted)
        {
            EXPECT_EQ(server.levelError(), "");
            EXPECT_EQ(server.cvars().string("sv_official"), "1");
            server.shutdownLevel();
            continue;
        }
        EXPECT_EQ(server.levelError(),
                  "Invalid or modified paks referenced, can not run official server.\n");
        EXPECT_NE(output.find("Referenced paks: pak0 pak1 vkr2\n"), std::string::npos);
        server.shutdownLevel();
    }
}

// The README's line on a fresh clone: the server's write folder is not there yet, and
// make-official makes it; a folder that cannot be made is a clear error.
TEST_F(MatchHost, MakeOfficialMakesTheFoldersOfItsFile)
{
    const std::string file = home + "/fresh/halvern-home/official.dat";
    ASSERT_EQ(std::system(("'" MAKE_OFFICIAL_FILE "' '" + file + "' 5 >/dev/null").c_str()), 0);
    std::ifstream made(file, std::ios::binary);
    std::stringstream bytes;
    bytes << made.rdbuf();
    EXPECT_EQ(bytes.str().size(), (size_t)OFFICIAL_FILE_SIZE);
    std::ofstream(home + "/plain") << "a file, not a folder";
    EXPECT_NE(
        std::system(
            ("'" MAKE_OFFICIAL_FILE "' '" + home + "/plain/official.dat' 5 2>/dev/null").c_str()),
        0);
}

TEST_F(MatchHost, WarmupWaitsForEnoughPlayersThenCountsDown)
{
    // match_minplayers 4; every player says he is ready
    struct Case
    {
        int players;
        bool countdown;
    } cases[] = {{0, false}, {3, false}, {4, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.players);
        server.cvars().set("g_doWarmup", "1", HOST_SET_CONSOLE);
        start();
        const char* teams[] = {"r", "b"};
        for (int i = 0; i < c.players; i++)
            join("P" + std::to_string(i), teams[i & 1]);
        for (int i = 0; i < c.players; i++)
            server.clientCommand(i, "ready");
        frames(60);
        EXPECT_EQ(server.cvars().string("gamestate"), c.countdown ? "1" : "2");
        EXPECT_EQ(server.configstring(CS_WARMUP).empty(), !c.countdown);
        server.shutdownLevel();
        for (int i = 0; i < MAX_CLIENTS; i++)
            if (server.client(i).state != HOST_CLIENT_FREE)
                server.disconnectClient(i);
        server.cvars().set("gamestate", "-1", HOST_SET_MODULE);
    }
}

TEST_F(MatchHost, WarmupHoldsTheFirstSecondAfterARestart)
{
    server.cvars().set("g_doWarmup", "1", HOST_SET_CONSOLE);
    server.cvars().set("match_minplayers", "2", HOST_SET_CONSOLE);
    start();
    join("Alpha", "r");
    join("Bravo", "b");
    server.clientCommand(0, "ready");
    server.clientCommand(1, "ready");
    frames(20); // 1000 ms after the level start
    EXPECT_EQ(server.cvars().string("gamestate"), "2");
    server.runFrame();
    EXPECT_EQ(server.cvars().string("gamestate"), "1");
}

// ---- who receives the scanners ----

TEST_F(MatchHost, ScannersReachOnlyTheirTeam)
{
    struct Case
    {
        const char* recipientMode;
        std::vector<int> axis, allies, spectator;
    } cases[] = {
        // one scanner of each team per client, sent to that client only
        {"1", {1, 2}, {1, 2}, {}},
        // the two broadcast scanners of the bomb: each only to its own team
        {"0", {1}, {2}, {}},
    };
    server.cvars().set("g_lms_teamForceBalance", "0", HOST_SET_CONSOLE);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.recipientMode);
        server.cvars().set("vkr_scannerRecipientPackets", c.recipientMode, HOST_SET_CONSOLE);
        start();
        int a = join("Alpha", "r");
        int b = join("Bravo", "b");
        int s = join("Sam", "s");
        frames(30);
        EXPECT_EQ(scannersSentTo(a), c.axis);
        EXPECT_EQ(scannersSentTo(b), c.allies);
        EXPECT_EQ(scannersSentTo(s), c.spectator);
        // every scanner is broadcast: the single-client flag alone keeps a viewer's
        // scanners off the other clients
        int scanners = 0;
        for (int e = MAX_CLIENTS; e < server.numGameEntities(); e++)
            if (entity(e)->inuse && entity(e)->s.eType == kScannerType)
            {
                scanners++;
                EXPECT_TRUE(entity(e)->r.svFlags & SVF_BROADCAST) << e;
                EXPECT_EQ(!!(entity(e)->r.svFlags & SVF_SINGLECLIENT), c.recipientMode[0] == '1')
                    << e;
            }
        EXPECT_GT(scanners, 0);
        // a player who changes team gets the other team's scanner instead
        server.clientCommand(a, "team b 0 0 0 0 0");
        frames(2);
        EXPECT_EQ(scannersSentTo(a), c.allies);
        server.shutdownLevel();
        for (int n : {a, b, s})
            server.disconnectClient(n);
    }
}

// ---- derived cvars ----

// each game type watches its own balance cvar
TEST_F(MatchHost, BalancedTeamsFollowsTheBalanceCvarOfTheGameType)
{
    struct Step
    {
        const char* cvar;
        const char* value;
        const char* balanced;
    };
    struct Case
    {
        const char* gametype;
        const char* initially;
        std::vector<Step> steps;
    } cases[] = {
        {"5",
         "1",
         {{"g_lms_teamForceBalance", "0", "0"},
          {"g_teamForceBalance", "1", "0"},
          {"g_lms_teamForceBalance", "1", "1"}}},
        {"7",
         "0",
         {{"g_lms_teamForceBalance", "0", "0"},
          {"g_teamForceBalance", "1", "1"},
          {"g_lms_teamForceBalance", "1", "1"},
          {"g_teamForceBalance", "0", "0"}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.gametype);
        // a fresh server in the game type, with the default balance cvars
        HostServer fresh;
        std::string text;
        fresh.setOutput(collect, &text);
        fresh.setRoots(KVR_DATA_DIR, "", home);
        ASSERT_TRUE(fresh.loadModule(HALVERN_FILE));
        fresh.cvars().set("g_gametype", c.gametype, HOST_SET_CONSOLE);
        ASSERT_TRUE(fresh.startMap("kv_match")) << text;
        ASSERT_EQ(fresh.cvars().string("g_gametype"), c.gametype);
        fresh.runFrame();
        EXPECT_EQ(fresh.cvars().string("g_balancedteams"), c.initially);
        for (const Step& s : c.steps)
        {
            SCOPED_TRACE(std::string(s.cvar) + " " + s.value);
            fresh.cvars().set(s.cvar, s.value, HOST_SET_CONSOLE);
            fresh.runFrame();
            EXPECT_EQ(fresh.cvars().string("g_balancedteams"), s.balanced);
        }
        fresh.shutdownLevel();
        EXPECT_TRUE(fresh.faults().empty());
    }
}

// The server log's first line of a level states the friendly fire the level plays with, which
// the official mode decides
TEST_F(MatchHost, TheLevelsLogLineStatesTheFriendlyFireItRuns)
{
    const struct
    {
        const char* friendlyFire; // as the operator set it
        const char* logged;
    } cases[] = {{"1", "\\g_friendlyfire\\0"}, {"0", "\\g_friendlyfire\\0"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.friendlyFire);
        std::remove((home + "/server.log").c_str());
        server.cvars().set("sv_official", "0", HOST_SET_CONSOLE);
        server.cvars().set("g_friendlyfire", c.friendlyFire, HOST_SET_CONSOLE);
        server.cvars().set("g_log", "server.log", HOST_SET_CONSOLE);
        start();
        frames(2);
        EXPECT_EQ(server.cvars().string("g_friendlyfire"), "0");
        server.shutdownLevel();
        std::ifstream in(home + "/server.log");
        std::string line;
        while (std::getline(in, line) && line.find("InitGame: ") == std::string::npos)
        {
        }
        ASSERT_NE(line.find("InitGame: "), std::string::npos);
        std::transform(line.begin(), line.end(), line.begin(),
                       [](unsigned char ch) { return (char)std::tolower(ch); });
        EXPECT_NE(line.find(c.logged), std::string::npos) << line;
    }
}

// ---- sessions ----

TEST_F(MatchHost, ShutdownWritesTheSessionCvars)
{
    // the same gametype and map as before, so the statistics are kept
    server.cvars().set("session", "5 0 kv_match", HOST_SET_CONSOLE);
    start();
    int a = join("Alpha", "r", 2);
    int s = join("Sam", "s");
    ASSERT_EQ(client(a)->sess.sessionTeam, TEAM_AXIS);
    client(a)->sess.kills = 7;
    client(a)->sess.skillpoints[1] = 12.5f;
    client(a)->sess.medals[3] = 2;
    server.runFrame();
    server.shutdownLevel();

    EXPECT_EQ(server.cvars().string("session"), "5 0 kv_match");
    std::vector<std::string> alpha = words(server.cvars().string("session" + std::to_string(a)));
    ASSERT_EQ(alpha.size(), 33u);
    EXPECT_EQ(alpha[0], "1");  // team
    EXPECT_EQ(alpha[8], "2");  // latched class
    EXPECT_EQ(alpha[20], "7"); // kills
    EXPECT_EQ(alpha[32], "0"); // the spawn choice is kept for restarts only
    EXPECT_EQ(server.cvars().string("sessionstats" + std::to_string(a)),
              "0.00 12.50 0.00 0.00 0.00 0.00 0.00 0 0 0 2 0 0 0");
    std::vector<std::string> sam = words(server.cvars().string("session" + std::to_string(s)));
    ASSERT_EQ(sam.size(), 33u);
    EXPECT_EQ(sam[0], "3");
    EXPECT_EQ(sam[2], "1"); // free spectator
    EXPECT_EQ(server.cvars().string("fireteam0"), "\\id\\-1");
    EXPECT_EQ(server.cvars().string("fireteam11"), "\\id\\-1");
}

TEST_F(MatchHost, SpawnChoiceSurvivesARestartWithinRange)
{
    start();
    int a = join("Alpha", "r");
    server.clientCommand(a, "setspawnpt 2");
    ASSERT_EQ(client(a)->sess.spawnObjectiveIndex, 2);
    ASSERT_TRUE(server.restartMap());
    EXPECT_EQ(words(server.cvars().string("session" + std::to_string(a)))[32], "2");
    EXPECT_EQ(client(a)->sess.spawnObjectiveIndex, 2);

    // read back from the cvar as the spawn-point command would set it
    struct Case
    {
        const char* stored;
        int read;
    } cases[] = {{"15", 15}, {"16", 0}, {"99999", 0}, {"-1", 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.stored);
        server.shutdownLevel();
        std::vector<std::string> fields =
            words(server.cvars().string("session" + std::to_string(a)));
        ASSERT_EQ(fields.size(), 33u);
        fields[32] = c.stored;
        std::string text;
        for (const std::string& f : fields)
            text += (text.empty() ? "" : " ") + f;
        server.cvars().set("session" + std::to_string(a), text, HOST_SET_MODULE);
        start();
        EXPECT_EQ(client(a)->sess.spawnObjectiveIndex, c.read);
        EXPECT_EQ(client(a)->sess.sessionTeam, TEAM_AXIS);
    }
}

// ---- taking over a bot ----

TEST_F(MatchHost, DeadPlayerTakesOverABotOfItsTeam)
{
    server.cvars().set("g_lms_teamForceBalance", "0", HOST_SET_CONSOLE);
    start();
    int a = join("Alpha", "r", 0);
    int bot = join("Robo", "r", 2, true);
    int c = join("Charlie", "b", 0);
    ASSERT_GE(bot, 0);
    ASSERT_TRUE(entity(bot)->r.svFlags & SVF_BOT);
    startPlay();
    frames(2);
    for (int n : {a, bot, c})
        ASSERT_EQ(entity(n)->health, 100) << n;

    // the bot walks off its spot; the player dies and goes to limbo following it
    usercmd_t walk = {};
    walk.forwardmove = 127;
    for (int i = 0; i < 10; i++)
    {
        walk.serverTime = server.levelTime();
        server.clientThink(bot, walk);
        server.runFrame();
    }
    dieIntoLimbo(a);
    ASSERT_TRUE(client(a)->ps.pm_flags & PMF_LIMBO);
    ASSERT_EQ(client(a)->sess.spectatorClient, bot);
    vec3_t botOrigin;
    VectorCopy(server.playerState(bot)->origin, botOrigin);
    float botYaw = server.playerState(bot)->viewangles[YAW];

    pressActivate(a);
    EXPECT_FALSE(client(a)->ps.pm_flags & PMF_LIMBO);
    EXPECT_EQ(entity(a)->health, 100);
    EXPECT_EQ(server.playerState(a)->clientNum, a);
    EXPECT_EQ(server.playerState(a)->origin[0], botOrigin[0]);
    EXPECT_EQ(server.playerState(a)->origin[1], botOrigin[1]);
    EXPECT_NEAR(server.playerState(a)->viewangles[YAW], botYaw, 0.01f);
    EXPECT_EQ(client(a)->sess.playerType, 2);
    EXPECT_EQ(client(a)->sess.latchPlayerType, 2);
    EXPECT_EQ(client(a)->sess.sessionTeam, TEAM_AXIS);
    EXPECT_STREQ(client(a)->pers.netname, "Alpha");
    EXPECT_EQ(client(a)->pers.lastReinforceTime, 0);
    EXPECT_TRUE(client(bot)->ps.pm_flags & PMF_LIMBO);
    EXPECT_LE(entity(bot)->health, 0);
}

// A module's spawn callback at a revive and at a take-over of a bot runs once the server has
// put back what it keeps (health, ammunition, place): it sees that, and what it sets stands.
TEST_F(MatchHost, AModulesSpawnCallbackComesAfterTheReviveAndTheTakeOver)
{
    std::ofstream(home + "/respawned.lua")
        << "nd.RegisterModname(\"respawned\")\n"
           "function nd_ClientSpawn(clientNum, revived, hostage)\n"
           "    if revived ~= 1 then return end\n"
           "    print(\"respawned \" .. clientNum .. \" with \" .. "
           "nd.gentity_get(clientNum, \"health\") .. \"\\n\")\n"
           "    nd.gentity_set(clientNum, \"health\", 100)\n"
           "    nd.gentity_set(clientNum, \"ps.ammo\", 3, 777)\n"
           "    nd.gentity_set(clientNum, \"ps.origin\", {111, 222, 25})\n"
           "end\n";
    server.cvars().set("lua_modules", "respawned.lua", HOST_SET_CONSOLE);
    server.cvars().set("lua_callbackMsec", "5000", HOST_SET_CONSOLE);
    server.cvars().set("sv_official", "0", HOST_SET_CONSOLE); // cheats for the revive
    server.cvars().set("sv_cheats", "1", HOST_SET_CONSOLE);
    server.cvars().set("g_lms_teamForceBalance", "0", HOST_SET_CONSOLE);
    start();
    int a = join("Alpha", "r", 0);
    int bot = join("Robo", "r", 2, true);
    join("Charlie", "b", 0);
    startPlay();
    frames(2);

    const struct
    {
        const char* how;
        int seen; // the health the callback reads
    } rows[] = {
        {"revive", 50},    // half his most health, first aid below level 3
        {"take-over", 60}, // the bot's
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.how);
        const size_t from = output.size();
        if (!strcmp(row.how, "revive"))
        {
            server.clientCommand(a, "kill");
            frames(1);
            server.executeCommand("revive Alpha");
        }
        else
        {
            entity(bot)->health = client(bot)->ps.stats[STAT_HEALTH] = 60;
            dieIntoLimbo(a);
            ASSERT_EQ(client(a)->sess.spectatorClient, bot);
            pressActivate(a);
        }
        EXPECT_NE(output.find("respawned " + std::to_string(a) + " with " +
                                  std::to_string(row.seen) + "\n",
                              from),
                  std::string::npos)
            << output.substr(from);
        EXPECT_EQ(entity(a)->health, 100);
        EXPECT_EQ(client(a)->ps.stats[STAT_HEALTH], 100);
        EXPECT_EQ(client(a)->ps.ammo[3], 777);
        EXPECT_EQ(client(a)->ps.origin[0], 111);
        EXPECT_EQ(client(a)->ps.origin[1], 222);
        frames(1);
    }
}

TEST_F(MatchHost, NoTakeOverOfABotOfTheOtherTeamOrInLimbo)
{
    server.cvars().set("g_lms_teamForceBalance", "0", HOST_SET_CONSOLE);
    start();
    int a = join("Alpha", "r", 0);
    join("Bert", "r", 0);
    int enemy = join("Robo", "b", 2, true);
    int mate = join("Mech", "r", 1, true);
    startPlay();
    frames(2);
    dieIntoLimbo(mate);
    dieIntoLimbo(a);
    ASSERT_TRUE(client(a)->ps.pm_flags & PMF_LIMBO);

    struct Case
    {
        int bot;
        const char* reply;
    } cases[] = {
        {enemy, "print \"Bot is on different team, cannot swap places.\n\""},
        {mate, "print \"Bot is in limbo mode, cannot swap places.\n\""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.bot);
        client(a)->sess.spectatorClient = c.bot;
        int health = entity(c.bot)->health;
        pressActivate(a);
        server.runFrame();
        EXPECT_TRUE(client(a)->ps.pm_flags & PMF_LIMBO);
        EXPECT_EQ(entity(c.bot)->health, health);
        const std::vector<std::string>& sent = server.client(a).serverCommands;
        ASSERT_FALSE(sent.empty());
        EXPECT_EQ(sent.back(), c.reply);
        usercmd_t release = {};
        release.serverTime = server.levelTime();
        server.clientThink(a, release);
    }
}
} // namespace
