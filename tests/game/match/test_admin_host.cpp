// Match administration of the real server module in the stand-in host: address
// bans, console commands, referee logins and commands, and votes.
#include <climits>
#include <cstring>
#include <sstream>

#include "match_host_fixture.h"

namespace
{
class AdminHost : public MatchHostTest
{
  protected:
    // four players: 0, 2 and 3 on the red team, 1 on the blue team
    void fourPlayers()
    {
        ASSERT_EQ(join("Alpha", "r"), 0);
        ASSERT_EQ(join("Bravo", "b"), 1);
        ASSERT_EQ(join("Charlie", "r"), 2);
        ASSERT_EQ(join("Delta", "r"), 3);
    }
    bool refused(const std::string& address, std::string* reason = nullptr)
    {
        std::string refusal;
        int n = server.connectClient("\\name\\Guest", false, refusal, address);
        if (n >= 0)
            server.disconnectClient(n);
        if (reason)
            *reason = refusal;
        return n < 0;
    }
    std::string cvar(const char* name) { return server.cvars().string(name); }
    bool anyQueuedContains(const std::string& part) const
    {
        for (const HostConsoleCommand& c : server.queuedConsoleCommands())
            if (contains(c.text, part))
                return true;
        return false;
    }
};

// ---- address bans ----

TEST_F(AdminHost, AddipWritesTheMaskAndRefusesItsAddresses)
{
    start();
    console("addip 192.168.1");
    EXPECT_EQ(cvar("g_banIPs"), "192.168.1.* ");
    std::string reason;
    EXPECT_TRUE(refused("192.168.1.77:27960", &reason));
    EXPECT_EQ(reason, "You are banned from this server.");
    EXPECT_FALSE(refused("192.168.2.1:27960"));
}

TEST_F(AdminHost, WithFilterBanZeroOnlyListedAddressesAreAdmitted)
{
    server.cvars().set("g_filterBan", "0", HOST_SET_CONSOLE);
    start();
    console("addip 192.168.1");
    EXPECT_FALSE(refused("192.168.1.77:27960"));
    EXPECT_TRUE(refused("192.168.2.1:27960"));
}

TEST_F(AdminHost, RemoveipNeedsTheSameMaskAndFreedSlotsAreReused)
{
    start();
    console("addip 192.168.1");
    console("addip 10.0.0.5");
    size_t at = output.size();
    console("removeip 192.168.*");
    EXPECT_TRUE(contains(printedSince(at), "Didn't find 192.168.*.\n"));
    EXPECT_EQ(cvar("g_banIPs"), "192.168.1.* 10.0.0.5 ");
    console("removeip 192.168.1.*");
    EXPECT_TRUE(contains(printedSince(at), "Removed.\n"));
    EXPECT_EQ(cvar("g_banIPs"), "10.0.0.5 ");
    // the freed first slot takes the next mask, so the text keeps slot order
    console("addip *.*.*.5");
    EXPECT_EQ(cvar("g_banIPs"), "*.*.*.5 10.0.0.5 ");
    EXPECT_TRUE(refused("172.16.4.5"));
}

TEST_F(AdminHost, SavedListLoadsEveryEntryAlsoWithoutTheTrailingSpace)
{
    server.cvars().set("g_banIPs", "1.2.3.4 5.6.7.8", HOST_SET_CONSOLE);
    start();
    EXPECT_EQ(cvar("g_banIPs"), "1.2.3.4 5.6.7.8 ");
    EXPECT_TRUE(refused("1.2.3.4"));
    EXPECT_TRUE(refused("5.6.7.8:27960"));
    EXPECT_FALSE(refused("5.6.7.9"));
}

TEST_F(AdminHost, OctetsAboveTwoHundredFiftyFiveAreRefused)
{
    start();
    size_t at = output.size();
    console("addip 300.1.1.1");
    EXPECT_TRUE(contains(printedSince(at), "Bad filter address: 300.1.1.1\n"));
    EXPECT_EQ(cvar("g_banIPs"), "");
    // taken modulo 256 the mask would have banned this address
    EXPECT_FALSE(refused("44.1.1.1"));
}

// a client's address is read octet by octet modulo 256, so one above 255 still meets the masks
TEST_F(AdminHost, ClientAddressOctetsAreTakenModulo256)
{
    start();
    console("addip 44.1.1.1");
    EXPECT_TRUE(refused("300.1.1.1:27960"));
    EXPECT_TRUE(refused("44.257.1.1"));
    EXPECT_FALSE(refused("300.1.1.2"));
}

TEST_F(AdminHost, ConsoleBanAddsThePlayersAddressWithoutKicking)
{
    start();
    ASSERT_EQ(join("^1Red^7Dog", "r", "203.0.113.9:27960"), 0);
    console("ban reddog");
    EXPECT_EQ(cvar("g_banIPs"), "203.0.113.9 ");
    EXPECT_TRUE(server.client(0).dropReason.empty());
    EXPECT_TRUE(refused("203.0.113.9:1"));
}

// a bot or the host's own player has no address: the module's word stays, and the host says
// which player it was
TEST_F(AdminHost, ABanOfAPlayerWithoutAnAddressSaysWhoThatWas)
{
    start();
    std::string refusal;
    const int bot = server.connectClient("\\name\\^2Robo", true, refusal);
    ASSERT_GE(bot, 0) << refusal;
    server.beginClient(bot);
    const int local = join("Hoster", "r", "localhost");
    ASSERT_GE(local, 0);
    struct Case
    {
        const char* line;
        std::string said;
    } cases[] = {
        {"ban robo", "Bad filter address: bot\nban: Robo (client " + std::to_string(bot) +
                         ") is a bot, with no network address to ban\n"},
        {"ban hoster", "Bad filter address: localhost\nban: Hoster (client " +
                           std::to_string(local) +
                           ") is the host's own player, with no network address to ban\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.line);
        size_t at = output.size();
        console(c.line);
        EXPECT_TRUE(contains(printedSince(at), c.said)) << printedSince(at);
        EXPECT_EQ(cvar("g_banIPs"), "");
    }
}

// a player who leaves with max lives enforced is held back until the next round: by his
// identifier where the host checks identifiers, else by his address
TEST_F(AdminHost, MaxLivesBansRestOnTheIdentifierUnderPunkbusterElseOnTheAddress)
{
    server.cvars().set("g_gametype", "2", HOST_SET_CONSOLE);
    server.cvars().set("g_enforcemaxlives", "1", HOST_SET_CONSOLE);
    server.cvars().set("g_maxlives", "3", HOST_SET_CONSOLE);
    server.cvars().set("sv_punkbuster", "1", HOST_SET_HOST); // read-only for the console
    start();
    std::string refusal;
    const std::string address = "198.51.100.7:27960";
    int n = server.connectClient("\\name\\Alpha\\cl_guid\\AAAA1111", false, refusal, address);
    ASSERT_EQ(n, 0) << refusal;
    server.beginClient(n);
    server.disconnectClient(n);
    // the same identifier from elsewhere is held back
    EXPECT_LT(server.connectClient("\\name\\Alpha\\cl_guid\\AAAA1111", false, refusal,
                                   "203.0.113.50:27960"),
              0);
    EXPECT_EQ(refusal.rfind("Max Lives Enforcement Temp Ban.", 0), 0u);
    // another player behind the same address joins
    n = server.connectClient("\\name\\Bravo\\cl_guid\\BBBB2222", false, refusal, address);
    EXPECT_GE(n, 0) << refusal;
    server.disconnectClient(n);

    // without identity checks the address is held back, whatever identifier it sends
    server.cvars().set("sv_punkbuster", "0", HOST_SET_HOST);
    EXPECT_LT(server.connectClient("\\name\\Carol\\cl_guid\\CCCC3333", false, refusal, address), 0);
    EXPECT_EQ(refusal.rfind("Max Lives Enforcement Temp Ban.", 0), 0u);
}

// without a time limit the computed lives are unlimited (the most negative count); joining
// and changing teams keeps them negative, that is unlimited
TEST_F(AdminHost, UnlimitedLivesStayUnlimitedThroughTeamChanges)
{
    server.cvars().set("g_gametype", "2", HOST_SET_CONSOLE);
    server.cvars().set("g_maxlives", "3", HOST_SET_CONSOLE);
    server.cvars().set("timelimit", "0", HOST_SET_CONSOLE);
    start();
    int n = join("Alpha", "r");
    ASSERT_EQ(n, 0);
    EXPECT_EQ(client(n)->ps.persistant[PERS_RESPAWNS_LEFT], INT_MIN);
    frames(20); // past the first 600 ms: a late joiner
    server.clientCommand(n, "team b 0 0 0 0 0");
    ASSERT_EQ(client(n)->sess.sessionTeam, TEAM_ALLIES);
    EXPECT_LT(client(n)->ps.persistant[PERS_RESPAWNS_LEFT], 0);
    server.clientCommand(n, "team r 0 0 0 0 0");
    ASSERT_EQ(client(n)->sess.sessionTeam, TEAM_AXIS);
    EXPECT_LT(client(n)->ps.persistant[PERS_RESPAWNS_LEFT], 0);
}

// ---- console commands ----

TEST_F(AdminHost, StartMatchReadiesEveryoneAndTheCountdownLocksBothTeams)
{
    // objective play: team locks hold during warmup too
    server.cvars().set("g_gametype", "2", HOST_SET_CONSOLE);
    server.cvars().set("g_doWarmup", "1", HOST_SET_CONSOLE);
    server.cvars().set("match_minplayers", "2", HOST_SET_CONSOLE);
    start();
    ASSERT_EQ(join("Alpha", "r"), 0);
    ASSERT_EQ(join("Bravo", "b"), 1);
    console("start_match");
    EXPECT_TRUE(client(0)->pers.ready);
    EXPECT_TRUE(client(1)->pers.ready);
    // the level frame holds the first second after a restart
    frames(25);
    EXPECT_EQ(cvar("gamestate"), "1");
    EXPECT_FALSE(server.configstring(CS_WARMUP).empty());
    // a late player finds the team locked
    int late = join("Late", "r");
    ASSERT_GE(late, 0);
    EXPECT_EQ(client(late)->sess.sessionTeam, TEAM_SPECTATOR);
    EXPECT_TRUE(contains(received(late), "cp \"The ^1Terrorists^7 team is LOCKED!\n\""));
}

TEST_F(AdminHost, WarmupKeepsReadyPlayersAndOnlyACountdownIsStopped)
{
    server.cvars().set("g_gametype", "2", HOST_SET_CONSOLE);
    server.cvars().set("g_doWarmup", "1", HOST_SET_CONSOLE);
    server.cvars().set("match_minplayers", "2", HOST_SET_CONSOLE);
    start();
    ASSERT_EQ(join("Alpha", "r"), 0);
    ASSERT_EQ(join("Bravo", "b"), 1);
    server.clientCommand(0, "ready");
    frames(60);
    EXPECT_FALSE(anyQueuedContains("map_restart"));
    EXPECT_TRUE(client(0)->pers.ready);
    EXPECT_EQ(cvar("gamestate"), "2");

    server.clientCommand(1, "ready");
    frames(25);
    ASSERT_EQ(cvar("gamestate"), "1");
    std::string refusal;
    int spectator = server.connectClient("\\name\\Charlie", false, refusal);
    ASSERT_EQ(spectator, 2);
    server.beginClient(spectator);
    size_t seen = mark(0);
    console("ref putaxis 2");
    EXPECT_EQ(client(spectator)->sess.sessionTeam, TEAM_AXIS);
    EXPECT_TRUE(contains(received(0, seen), "cp \"^1COUNTDOWN STOPPED!^7  Back to warmup...\n\""));
    EXPECT_TRUE(queued("map_restart 0 2\n"));
}

TEST_F(AdminHost, SwapTeamsDuringWarmupSwapsAtOnce)
{
    start();
    ASSERT_EQ(join("Alpha", "r"), 0);
    ASSERT_EQ(join("Bravo", "b"), 1);
    size_t seen = mark(1);
    console("swap_teams");
    EXPECT_EQ(client(0)->sess.sessionTeam, TEAM_ALLIES);
    EXPECT_EQ(client(1)->sess.sessionTeam, TEAM_AXIS);
    EXPECT_TRUE(contains(received(1, seen), "cp \"^1Teams have been swapped!\n\""));
    EXPECT_FALSE(anyQueuedContains("map_restart"));
}

TEST_F(AdminHost, SwapTeamsDuringPlayRestartsIntoWarmup)
{
    start();
    ASSERT_EQ(join("Alpha", "r"), 0);
    server.cvars().set("gamestate", "0", HOST_SET_MODULE);
    frames(1);
    console("swap_teams");
    EXPECT_EQ(cvar("g_swapteams"), "1");
    EXPECT_TRUE(queued("map_restart 0 2\n"));
    EXPECT_EQ(client(0)->sess.sessionTeam, TEAM_AXIS);
}

TEST_F(AdminHost, ShuffleDealsPlayersByScoreAlternately)
{
    start();
    const char* names[] = {"Ann", "Ben", "Cid", "Dan", "Eve"};
    const int scores[] = {30, 50, 10, 40, 20};
    for (int i = 0; i < 5; i++)
    {
        ASSERT_EQ(join(names[i], i % 2 ? "b" : "r"), i);
        client(i)->ps.persistant[PERS_SCORE] = scores[i];
    }
    size_t seen = mark(0);
    console("shuffle_teams");
    // 50, 30, 10 to team 1; 40, 20 to team 2
    EXPECT_EQ(client(1)->sess.sessionTeam, TEAM_AXIS);
    EXPECT_EQ(client(0)->sess.sessionTeam, TEAM_AXIS);
    EXPECT_EQ(client(2)->sess.sessionTeam, TEAM_AXIS);
    EXPECT_EQ(client(3)->sess.sessionTeam, TEAM_ALLIES);
    EXPECT_EQ(client(4)->sess.sessionTeam, TEAM_ALLIES);
    EXPECT_TRUE(contains(received(0, seen), "cp \"^1Teams have been shuffled!\n\""));
}

TEST_F(AdminHost, TeamInformationGoesToTheTeamOnceItChanges)
{
    start();
    ASSERT_EQ(join("Alpha", "r"), 0);
    ASSERT_EQ(join("Bravo", "b"), 1);
    ASSERT_EQ(join("Charlie", "r"), 2);
    frames(30);
    std::string team1 = received(0);
    size_t at = team1.rfind("tinfo 2 ");
    ASSERT_NE(at, std::string::npos) << team1;
    std::string line = team1.substr(at, team1.find('\n', at) - at);
    std::istringstream in(line.substr(6));
    int count = 0, first = -1;
    in >> count >> first;
    EXPECT_EQ(count, 2);
    EXPECT_EQ(first, 0);
    EXPECT_FALSE(contains(received(1), "tinfo 2 0 "));
    // nothing moved: the same text is not sent again
    size_t seen = mark(0);
    frames(30);
    EXPECT_FALSE(contains(received(0, seen), line));
}

// a team too large for one command: the message ends after the last whole entry that
// keeps it below the host's limit of 1023 characters, and it arrives
TEST_F(AdminHost, TeamInformationOfALargeTeamIsCutAfterTheLastEntryThatFits)
{
    // game type 2 takes up to 36 players, all on one team here
    console("set g_gametype 2");
    console("set g_lms_teamForceBalance 0");
    server.cvars().set("sv_maxclients", "32", HOST_SET_HOST);
    start();
    const int players = 32;
    for (int i = 0; i < players; i++)
    {
        std::string refusal;
        int n = server.connectClient("\\name\\Red" + std::to_string(i), false, refusal);
        ASSERT_EQ(n, i) << refusal << server.cvars().string("sv_maxclients") << printedSince(0);
        server.beginClient(n);
        server.clientCommand(n, "team r 0 0 0 0 0");
    }
    // each entry " n -1000000 -1000000 1999999999 0" is 33 or 34 characters
    for (int f = 0; f < 30; f++)
    {
        for (int i = 0; i < players; i++)
        {
            entity(i)->r.currentOrigin[0] = client(i)->ps.origin[0] = -1000000;
            entity(i)->r.currentOrigin[1] = client(i)->ps.origin[1] = -1000000;
            entity(i)->health = client(i)->ps.stats[STAT_HEALTH] = 1999999999;
            client(i)->ps.pm_flags &= ~0x4000;
        }
        frames(1);
    }
    const std::string got = received(1);
    const size_t at = got.rfind("tinfo ");
    ASSERT_NE(at, std::string::npos) << got;
    const std::string line = got.substr(at, got.find('\n', at) - at);
    EXPECT_LE(line.size(), 1022u);
    EXPECT_GT(line.size() + 33, 1022u) << "one more entry would not fit";
    std::istringstream in(line.substr(6));
    int count = 0;
    in >> count;
    EXPECT_LT(count, players);
    int entries = 0;
    for (int num, x, y, health, powerups; in >> num >> x >> y >> health >> powerups;)
    {
        entries++;
        EXPECT_EQ(x, -1000000);
        EXPECT_EQ(y, -1000000);
        EXPECT_GT(health, 1999990000);
    }
    EXPECT_TRUE(in.eof()) << "whole entries only: " << line;
    EXPECT_EQ(entries, count);
}

// numbers a client or a referee sends at the ends of the int range are survived
// (the sanitizers stop the test at a signed overflow)
TEST_F(AdminHost, NumbersAtTheLimitsOfTheIntRangeAreSurvived)
{
    start();
    ASSERT_EQ(join("Alpha", "r"), 0);
    size_t seen = mark(0);
    for (const char* command : {"obj 2147483647", "obj -2147483648", "obj 99999999999", "obj x"})
        server.clientCommand(0, command);
    EXPECT_FALSE(contains(received(0, seen), "portalcampos")) << "no objective camera here";
    EXPECT_EQ(client(0)->pers.connected, CON_CONNECTED);

    // a thing that never thinks again is shifted by every paused frame
    gentity_t* never = nullptr;
    for (int e = MAX_CLIENTS; e < server.numGameEntities() && !never; e++)
        if (entity(e)->inuse && !strcmp(entity(e)->classname, "info_player_deathmatch"))
            never = entity(e);
    ASSERT_NE(never, nullptr);
    never->nextthink = 2147483647;
    console("ref pause");
    frames(5);
    EXPECT_LE(never->nextthink, 0) << "wraps like the host clock: it still never thinks";
    console("ref unpause");

    // any warmup that is not negative is taken; a number past the int range reads as the largest
    size_t at = output.size();
    console("ref warmup -5");
    EXPECT_EQ(cvar("g_warmup"), "25");
    EXPECT_TRUE(contains(printedSince(at), "Warmup Time: 25\n"));
    console("ref warmup 3000000");
    EXPECT_EQ(cvar("g_warmup"), "3000000");
    console("ref warmup 99999999999");
    EXPECT_EQ(cvar("g_warmup"), "2147483647");
    console("ref warmup 3600");
    EXPECT_EQ(cvar("g_warmup"), "3600");
}

// objective numbers at the ends of the int range pick the camera of exactly that objective:
// the one past the largest int is none, not the most negative one
TEST_F(AdminHost, ObjectiveCameraNumbersAtTheLimitsPickNoWrongCamera)
{
    // cameras of the objectives -2147483648, -2147483647 and 1, each looking at a point
    std::string map = match_test::kMatchMap;
    for (const char* objective : {"-2147483648", "-2147483647", "1"})
        map += std::string("{\n\"classname\" \"info_limbo_camera\"\n\"spawnflags\" \"2\"\n"
                           "\"origin\" \"0 0 300\"\n\"target\" \"look\"\n\"objective\" \"") +
               objective + "\"\n}\n";
    map += "{\n\"classname\" \"info_notnull\"\n\"targetname\" \"look\"\n"
           "\"origin\" \"100 0 0\"\n}\n";
    ASSERT_NO_FATAL_FAILURE(writeMap("kv_cams", map.c_str()));
    ASSERT_TRUE(server.startMap("kv_cams")) << server.consoleText();
    frames(3);
    ASSERT_EQ(join("Alpha", "r"), 0);
    const struct
    {
        const char* command;
        const char* sent; // the camera's objective as sent back, null for none
    } cases[] = {
        {"obj 2147483647", nullptr},        // one past the largest int: no wrap to the first camera
        {"obj 99999999999", nullptr},       // read as the largest int
        {"obj -2147483648", "-2147483648"}, // the camera of -2147483647, sent one lower
        {"obj x", "0"},                     // read as 0: the camera of objective 1
        {"obj 5", nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.command);
        const size_t seen = mark(0);
        server.clientCommand(0, c.command);
        const std::string got = received(0, seen);
        if (!c.sent)
        {
            EXPECT_FALSE(contains(got, "portalcampos")) << got;
            continue;
        }
        EXPECT_EQ(got.rfind(std::string("portalcampos ") + c.sent + " 0 0 268 ", 0), 0u) << got;
    }
}

// a long warmup counts down g_warmup + 1 seconds; one whose end an int cannot hold ends at the
// largest level time
struct WarmupCase
{
    const char* warmup;
    long long seconds; // countdown length, -1: ends at the largest int
};

class LongWarmup : public AdminHost, public ::testing::WithParamInterface<WarmupCase>
{
};

TEST_P(LongWarmup, CountsDownItsSecondsOrEndsAtTheLargestTime)
{
    const WarmupCase& c = GetParam();
    server.cvars().set("g_gametype", "2", HOST_SET_CONSOLE);
    server.cvars().set("g_doWarmup", "1", HOST_SET_CONSOLE);
    server.cvars().set("match_minplayers", "2", HOST_SET_CONSOLE);
    start();
    ASSERT_EQ(join("Alpha", "r"), 0);
    ASSERT_EQ(join("Bravo", "b"), 1);
    frames(2);
    console(std::string("set g_warmup ") + c.warmup);
    frames(2);
    server.clientCommand(0, "ready");
    server.clientCommand(1, "ready");
    int started = -1;
    for (int i = 0; i < 25 && started < 0; i++)
    {
        frames(1);
        if (cvar("gamestate") == "1")
            started = server.levelTime();
    }
    ASSERT_GE(started, 0);
    const long long countdownEnd = std::stoll(server.configstring(CS_WARMUP));
    if (c.seconds < 0)
        EXPECT_EQ(countdownEnd, 2147483647LL);
    else
        EXPECT_EQ(countdownEnd, started + c.seconds * 1000);
    frames(3);
    EXPECT_EQ(cvar("gamestate"), "1") << "the countdown goes on";
}

INSTANTIATE_TEST_SUITE_P(Warmups, LongWarmup,
                         ::testing::Values(WarmupCase{"5000", 5001}, WarmupCase{"3000000", -1},
                                           WarmupCase{"2147483647", -1}));

TEST_F(AdminHost, ConsolePauseAndResume)
{
    start();
    ASSERT_EQ(join("Alpha", "r"), 0);
    size_t seen = mark(0);
    console("ref pause");
    EXPECT_TRUE(contains(received(0, seen), "print \"^3ref ^1PAUSED^3 the match^3!\n\""));
    EXPECT_EQ(std::stoi(server.configstring(CS_SERVERTOGGLES)) & 16, 16);
    size_t at = output.size();
    console("ref pause");
    EXPECT_TRUE(contains(printedSince(at), "The match is already PAUSED!\n\""));

    console("ref unpause");
    EXPECT_TRUE(
        contains(received(0, seen), "^3ref ^5UNPAUSES^3 the match ... resuming in 10 seconds!"));
    frames(5);
    EXPECT_TRUE(contains(received(0, seen), "cp \"^3Match resuming in ^110^3 seconds!\n\""));
    for (int i = 0; i < 300 && !contains(received(0, seen), "^1FIGHT!"); i++)
        server.runFrame();
    EXPECT_TRUE(contains(received(0, seen), "cp \"^3Match resuming in ^11^3 seconds!\n\""));
    EXPECT_TRUE(contains(received(0, seen), "cp \"^1FIGHT!\n\""));
    EXPECT_EQ(std::stoi(server.configstring(CS_SERVERTOGGLES)) & 16, 0);
}

// a timeout length whose milliseconds leave the int range still counts down its seconds
TEST_F(AdminHost, APauseOfAVeryLongTimeoutLengthTellsItsSeconds)
{
    start();
    ASSERT_EQ(join("Alpha", "r"), 0);
    console("set match_timeoutlength 3000000");
    frames(1);
    size_t seen = mark(0);
    console("ref pause");
    for (int i = 0; i < 400 && !contains(received(0, seen), "Match resuming in"); i++)
        server.runFrame();
    // the first reminder comes 15 s after the pause: 3000000 - 15 seconds are left
    EXPECT_TRUE(contains(received(0, seen), "cp \"^3Match resuming in ^12999985^3 seconds!\n\""));
}

// a player removed to the spectators leaves a think time of never (the largest time), which a
// pause must not push past the largest time
TEST_F(AdminHost, PauseLeavesAThinkTimeOfNeverAlone)
{
    start();
    ASSERT_EQ(join("Alpha", "r"), 0);
    server.clientCommand(0, "ref referee");
    client(0)->sess.referee = 1;
    server.clientCommand(0, "ref putaxis 0");
    server.clientCommand(0, "ref remove 0");
    std::vector<int> never;
    for (int i = MAX_CLIENTS; i < server.numGameEntities(); i++)
        if (entity(i)->inuse && entity(i)->nextthink == INT_MAX)
            never.push_back(i);
    ASSERT_FALSE(never.empty());
    server.clientCommand(0, "ref pause");
    frames(3);
    // wrapped at or below zero like the host clock: still never thinks
    for (int i : never)
        EXPECT_LE(entity(i)->nextthink, 0) << "entity " << i;
}

TEST_F(AdminHost, RefWithAnUnknownWordPrintsTheConsoleHelp)
{
    start();
    size_t at = output.size();
    console("ref dance");
    EXPECT_TRUE(contains(printedSince(at), "\nAdditional console commands:\n"));
}

TEST_F(AdminHost, KickByNameDropsWithTheBanTime)
{
    server.cvars().set("sv_running", "1", HOST_SET_CONSOLE);
    start();
    fourPlayers();
    console("kick Delta 120");
    EXPECT_EQ(server.client(3).dropReason, "player kicked");
}

TEST_F(AdminHost, SayOnAListenServerIsLeftToTheHost)
{
    server.cvars().set("dedicated", "0", HOST_SET_CONSOLE);
    start();
    ASSERT_EQ(join("Alpha", "r"), 0);
    size_t seen = mark(0);
    console("say hello");
    EXPECT_FALSE(contains(received(0, seen), "server: hello"));
}

TEST_F(AdminHost, SayOnADedicatedServerGoesToEveryClient)
{
    server.cvars().set("dedicated", "1", HOST_SET_CONSOLE);
    start();
    ASSERT_EQ(join("Alpha", "r"), 0);
    size_t seen = mark(0);
    console("say hello there");
    EXPECT_TRUE(contains(received(0, seen), "cpm \"server: hello there\n\""));
}

// ---- referee logins ----

TEST_F(AdminHost, RefereePasswordIsCaseSensitive)
{
    server.cvars().set("refereePassword", "Secret1", HOST_SET_CONSOLE);
    start();
    ASSERT_EQ(join("Alpha", "r"), 0);
    ASSERT_EQ(join("Bravo", "b"), 1);
    server.clientCommand(0, "ref secret1");
    EXPECT_EQ(client(0)->sess.referee, 0);
    EXPECT_TRUE(contains(received(0), "cpm \"Invalid referee password!\n\""));
    frames(50);
    size_t seen = mark(1);
    server.clientCommand(0, "ref Secret1");
    EXPECT_EQ(client(0)->sess.referee, 1);
    EXPECT_EQ(client(0)->sess.spec_invite, 3);
    EXPECT_TRUE(contains(received(1, seen), "cp \"Alpha\n^3has become a referee\n\""));
}

TEST_F(AdminHost, AnEmptyOrNoneRefereePasswordDisablesTheLogin)
{
    for (const char* secret : {"", "none", "NONE"})
    {
        SCOPED_TRACE(secret);
        server.cvars().set("refereePassword", secret, HOST_SET_CONSOLE);
        start();
        ASSERT_EQ(join("Alpha", "r"), 0);
        server.clientCommand(0, std::string("ref ") + (secret[0] ? secret : "\"\""));
        EXPECT_EQ(client(0)->sess.referee, 0);
        EXPECT_TRUE(contains(received(0), "Sorry, referee status disabled on this server.\n"));
        server.shutdownLevel();
        server.disconnectClient(0);
    }
}

TEST_F(AdminHost, FailedLoginsAreHeldBackLoggedWithoutTheSecretAndLockedOut)
{
    server.cvars().set("refereePassword", "Secret1", HOST_SET_CONSOLE);
    server.cvars().set("dedicated", "1", HOST_SET_CONSOLE);
    start();
    ASSERT_EQ(join("Alpha", "r"), 0);
    size_t at = output.size();
    server.clientCommand(0, "ref guess1");
    EXPECT_TRUE(contains(printedSince(at), "Referee login failed: client 0"));
    EXPECT_FALSE(contains(printedSince(at), "guess1"));
    // the right password straight after a failure is held back, and the answer says why
    size_t seen = mark(0);
    server.clientCommand(0, "ref Secret1");
    EXPECT_EQ(client(0)->sess.referee, 0);
    EXPECT_EQ(received(0, seen), "cpm \"Wait 2 seconds between referee logins.\n\"\n");
    for (int i = 2; i <= 5; i++)
    {
        frames(50);
        server.clientCommand(0, "ref guess" + std::to_string(i));
    }
    frames(50);
    seen = mark(0);
    server.clientCommand(0, "ref Secret1");
    EXPECT_EQ(client(0)->sess.referee, 0);
    EXPECT_EQ(received(0, seen), "cpm \"Too many failed referee logins; try again later.\n\"\n");
}

TEST_F(AdminHost, ANewPlayerInASlotDoesNotInheritItsLoginLockouts)
{
    server.cvars().set("refereePassword", "Secret1", HOST_SET_CONSOLE);
    server.cvars().set("rconPassword", "RconPw", HOST_SET_CONSOLE);
    start();
    ASSERT_EQ(join("Alpha", "r"), 0);
    for (int i = 1; i <= 5; i++)
    {
        server.clientCommand(0, "ref guess" + std::to_string(i));
        server.clientCommand(0, "rconAuth guess" + std::to_string(i));
        frames(50);
    }
    server.clientCommand(0, "ref Secret1");
    ASSERT_EQ(client(0)->sess.referee, 0);
    server.disconnectClient(0);
    ASSERT_EQ(join("Bravo", "b", "198.51.100.20:27960"), 0);
    server.clientCommand(0, "ref Secret1");
    EXPECT_EQ(client(0)->sess.referee, 1);
    server.disconnectClient(0);
    ASSERT_EQ(join("Charlie", "b", "198.51.100.30:27960"), 0);
    server.clientCommand(0, "rconAuth RconPw");
    EXPECT_EQ(client(0)->sess.referee, 2);
}

// the lockout belongs to the address: a guesser who reconnects, in any slot and from any
// port, finds both logins still closed until the next match
TEST_F(AdminHost, LoginLockoutsHoldForTheAddressAcrossReconnects)
{
    server.cvars().set("refereePassword", "Secret1", HOST_SET_CONSOLE);
    server.cvars().set("rconPassword", "RconPw", HOST_SET_CONSOLE);
    start();
    ASSERT_EQ(join("Alpha", "r", "203.0.113.5:27960"), 0);
    for (int i = 1; i <= 5; i++)
    {
        server.clientCommand(0, "ref guess" + std::to_string(i));
        server.clientCommand(0, "rconAuth guess" + std::to_string(i));
        frames(50);
    }
    server.disconnectClient(0);
    ASSERT_EQ(join("Other", "r", "198.51.100.9:27960"), 0);
    ASSERT_EQ(join("Alpha", "b", "203.0.113.5:30000"), 1);
    frames(50);
    size_t seen = mark(1);
    server.clientCommand(1, "ref Secret1");
    server.clientCommand(1, "rconAuth RconPw");
    EXPECT_EQ(client(1)->sess.referee, 0);
    EXPECT_EQ(received(1, seen), "cpm \"Too many failed referee logins; try again later.\n\"\n");
    // the spacing after one failure holds across a reconnect too
    server.clientCommand(0, "ref guess");
    server.disconnectClient(0);
    ASSERT_EQ(join("Other", "r", "198.51.100.9:27961"), 0);
    server.clientCommand(0, "ref Secret1");
    EXPECT_EQ(client(0)->sess.referee, 0);
    frames(50);
    server.clientCommand(0, "ref Secret1");
    EXPECT_EQ(client(0)->sess.referee, 1);
    // the next match opens the logins again
    server.shutdownLevel();
    server.disconnectClient(0);
    server.disconnectClient(1);
    server.cvars().set("gamestate", "0", HOST_SET_MODULE);
    start();
    ASSERT_EQ(join("Alpha", "r", "203.0.113.5:27960"), 0);
    server.clientCommand(0, "ref Secret1");
    EXPECT_EQ(client(0)->sess.referee, 1);
}

// the module prints these answers as they are, most without a line end; the console ends the
// line once the command is over, so the next message starts on its own
TEST_F(AdminHost, ConsoleAnswersAreTheModulesTextAndTheConsoleEndsTheirLine)
{
    start();
    ASSERT_EQ(join("Alpha", "r"), 0);
    const struct
    {
        const char* command;
        const char* printed; // the module's whole text
    } cases[] = {
        {"ban", "usage: ban <clientname>."},
        {"ban Nobody", "Client not on server."},
        {"makeReferee", "usage: MakeReferee <clientname>."},
        {"makeReferee Nobody", "Client not on server."},
        {"removeReferee", "usage: RemoveReferee <clientname>."},
        {"ref warn", "usage: ref warn <clientname> [reason]."},
        {"ref warn Nobody", "Client not on server."},
        {"ref remove", "usage: ref remove <pid>."},
        {"ref putaxis", "usage: ref putaxis <pid>."},
        {"ref putallies", "usage: ref putallies <pid>."},
        {"ref mute", "usage: ref mute <pid>."},
        {"ref remove Nobody", "User [lof]Nobody [lon]is not on the server\n"},
        {"ref remove 9", "Client[lof] 9 [lon]is not active\n"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.command);
        server.clearRecords();
        size_t at = output.size();
        console(c.command);
        std::string printed;
        for (const HostCallRecord& call : server.callLog())
            if (call.number == G_PRINT)
                printed += call.text;
        EXPECT_EQ(printed, c.printed);
        const std::string shown = printed.back() == '\n' ? printed : printed + "\n";
        EXPECT_EQ(printedSince(at), shown);
    }
    // none of them took a player: an empty name is nobody, not client 0
    EXPECT_EQ(client(0)->sess.sessionTeam, TEAM_AXIS);
    EXPECT_EQ(client(0)->sess.muted, 0);
}

TEST_F(AdminHost, RconAuthNeedsTheExactRemoteConsolePassword)
{
    start();
    ASSERT_EQ(join("Alpha", "r"), 0);
    server.clientCommand(0, "rconAuth \"\"");
    EXPECT_EQ(client(0)->sess.referee, 0);
    server.cvars().set("rconPassword", "RconPw", HOST_SET_CONSOLE);
    server.clientCommand(0, "rconAuth rconpw");
    EXPECT_EQ(client(0)->sess.referee, 0);
    frames(50);
    server.clientCommand(0, "rconAuth RconPw");
    EXPECT_EQ(client(0)->sess.referee, 2);
}

// ---- votes ----

TEST_F(AdminHost, KickVotePassesAndKicksTheStoredClient)
{
    start();
    fourPlayers();
    frames(1);
    size_t seen = mark(1);
    server.clientCommand(0, "callvote kick 3");
    EXPECT_EQ(server.configstring(CS_VOTE_STRING), "KICK Delta");
    EXPECT_EQ(server.configstring(CS_VOTE_YES), "1");
    EXPECT_EQ(server.configstring(CS_VOTE_NO), "0");
    EXPECT_FALSE(server.configstring(CS_VOTE_TIME).empty());
    EXPECT_TRUE(contains(received(1, seen), "cp \"[lof]Alpha\n^7[lon]called a vote.\n\""));
    server.clientCommand(2, "vote yes");
    frames(25);
    EXPECT_TRUE(queued("clientkick 3\n"));
    EXPECT_TRUE(contains(received(1, seen), "cp \"Delta\n^3has been kicked!\n\""));
    EXPECT_EQ(server.configstring(CS_VOTE_TIME), "");
}

TEST_F(AdminHost, KickVoteAgainstTheOtherTeamIsRefusedButARefereeKicksAtOnce)
{
    start();
    fourPlayers();
    server.cvars().set("vote_allow_kick", "0", HOST_SET_CONSOLE);
    frames(1);
    server.clientCommand(0, "callvote kick 1");
    EXPECT_TRUE(contains(received(0), "voting has been disabled"));
    server.cvars().set("vote_allow_kick", "1", HOST_SET_CONSOLE);
    frames(1);
    server.clientCommand(0, "callvote kick 1");
    EXPECT_TRUE(contains(received(0), "cpm \"Can't vote to kick players on opposing team!\n\""));
    EXPECT_EQ(server.configstring(CS_VOTE_STRING), "");

    server.cvars().set("vote_allow_kick", "0", HOST_SET_CONSOLE);
    frames(1);
    client(0)->sess.referee = 1;
    server.clientCommand(0, "ref kick 1");
    EXPECT_TRUE(queued("clientkick 1\n"));
    // the referee path leaves the level's vote record alone
    EXPECT_EQ(server.configstring(CS_VOTE_TIME), "");
}

TEST_F(AdminHost, AntilagVoteForTheCurrentValueIsAlreadySet)
{
    server.cvars().set("g_antilag", "1", HOST_SET_CONSOLE);
    start();
    fourPlayers();
    frames(1);
    server.clientCommand(0, "callvote antilag 1");
    EXPECT_TRUE(contains(received(0), "cpm \"^3antilag^5 is already ENABLED!\n\""));
    EXPECT_EQ(server.configstring(CS_VOTE_STRING), "");
}

// any number but 0 switches a setting on, and on is what the setting then reads
TEST_F(AdminHost, OnOffVotesSetWhatTheyAnnounce)
{
    for (const char* name :
         {"g_antilag", "match_mutespecs", "g_balancedteams", "g_lms_teamForceBalance"})
        server.cvars().set(name, "0", HOST_SET_CONSOLE);
    start();
    fourPlayers();
    frames(1);
    client(0)->sess.referee = 1;
    const struct
    {
        const char* command;
        const char* announced;
        std::vector<const char*> cvars;
    } cases[] = {
        {"ref antilag 2", "cpm \"^3Anti-Lag is: ^5ENABLED\n\"", {"g_antilag"}},
        {"ref mutespecs -1", "cpm \"^3Spectator Muting is: ^5ENABLED\n\"", {"match_mutespecs"}},
        {"ref balancedteams 7",
         "cpm \"^3Balanced Teams is: ^5ENABLED\n\"",
         {"g_balancedteams", "g_teamForceBalance", "g_lms_teamForceBalance"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.command);
        size_t seen = mark(1);
        server.clientCommand(0, c.command);
        EXPECT_TRUE(contains(received(1, seen), c.announced)) << received(1, seen);
        for (const char* name : c.cvars)
            EXPECT_EQ(cvar(name), "1") << name;
    }
    // rewinding follows bit 1: the vote switched it on
    EXPECT_EQ(server.cvars().integer("g_antilag") & 1, 1);
}

// a spectator's chat reaches the other spectators until the vote mutes them; then it reaches
// nobody, while a referee spectator and the players chat on
TEST_F(AdminHost, APassedMuteSpectatorsVoteSilencesTheSpectatorsChat)
{
    server.cvars().set("match_mutespecs", "0", HOST_SET_CONSOLE);
    start();
    ASSERT_EQ(join("Alpha", "r"), 0);
    ASSERT_EQ(join("Bravo", "b"), 1);
    ASSERT_EQ(join("Echo", "s"), 2);
    ASSERT_EQ(join("Foxtrot", "s"), 3);
    frames(1);
    size_t seen = mark(3);
    server.clientCommand(2, "say before");
    EXPECT_TRUE(contains(received(3, seen), "chat \"Echo^7: ^7before\" 2 0")) << received(3, seen);

    seen = mark(3);
    server.clientCommand(0, "callvote mutespecs 1");
    server.clientCommand(1, "vote yes");
    frames(25);
    EXPECT_TRUE(contains(received(3, seen), "cpm \"^3Spectator Muting is: ^5ENABLED\n\""))
        << received(3, seen);
    EXPECT_EQ(server.cvars().integer("match_mutespecs"), 1);
    frames(1);

    size_t toPlayer = mark(0);
    seen = mark(3);
    server.clientCommand(2, "say after");
    EXPECT_FALSE(contains(received(3, seen), "after")) << received(3, seen);
    EXPECT_FALSE(contains(received(0, toPlayer), "after"));
    EXPECT_FALSE(contains(received(2, 0), "after"));

    client(3)->sess.referee = 1;
    size_t toSpectator = mark(2);
    toPlayer = mark(0);
    server.clientCommand(3, "say from the referee");
    EXPECT_TRUE(contains(received(2, toSpectator), "from the referee"));
    EXPECT_TRUE(contains(received(0, toPlayer), "from the referee"));
    seen = mark(1);
    server.clientCommand(0, "say players chat on");
    EXPECT_TRUE(contains(received(1, seen), "players chat on"));
}

TEST_F(AdminHost, WarmupDamageVoteOutOfRangeListsTheTypes)
{
    start();
    fourPlayers();
    frames(1);
    // the refusal names what was given, also when it is no number at all
    for (const char* given : {"3", "abc", "-1", "1x"})
    {
        SCOPED_TRACE(given);
        size_t seen = mark(0);
        server.clientCommand(0, std::string("callvote warmupdamage ") + given);
        std::string text = received(0, seen);
        EXPECT_TRUE(
            contains(text, std::string("\n^3Invalid Warmup Damage type: ^7") + given + "\n\""))
            << text;
        EXPECT_TRUE(contains(text, "  2 ^3(Everyone)"));
        EXPECT_EQ(server.configstring(CS_VOTE_STRING), "");
    }
}

TEST_F(AdminHost, WithEveryToggleOffNonRefereesCannotVote)
{
    const char* toggles[] = {"comp",       "gametype",       "kick",      "map",
                             "matchreset", "mutespecs",      "nextmap",   "pub",
                             "referee",    "shuffleteamsxp", "swapteams", "friendlyfire",
                             "timelimit",  "warmupdamage",   "antilag",   "balancedteams",
                             "muting"};
    for (const char* t : toggles)
        server.cvars().set(std::string("vote_allow_") + t, "0", HOST_SET_CONSOLE);
    start();
    EXPECT_EQ(cvar("voteFlags"), "131071");
    fourPlayers();
    frames(1);
    server.clientCommand(0, "callvote maprestart");
    EXPECT_TRUE(contains(received(0), "Voting not enabled on this server.\n"));
}

TEST_F(AdminHost, UnknownVoteWordPrintsTheFramedHelp)
{
    start();
    fourPlayers();
    server.clientCommand(0, "callvote dance now");
    std::string text = received(0);
    EXPECT_TRUE(contains(text, "\n^3>>> Unknown vote command: ^7dance now\n"));
    EXPECT_TRUE(contains(text, "Valid ^3callvote^7 commands are:"));
}

// the map vote checks the map before anything else: a "?" or a missing name is no map
TEST_F(AdminHost, MapVoteChecksTheMapFirst)
{
    start();
    fourPlayers();
    struct Row
    {
        const char* command;
        const char* answer;
    } rows[] = {
        {"callvote map ?", "[lof]^3?^7 [lon]is not a valid vkr map"},
        {"callvote map", "[lof]^3^7 [lon]is not a valid vkr map"},
        {"callvote map nowhere", "[lof]^3nowhere^7 [lon]is not a valid vkr map"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.command);
        size_t seen = mark(0);
        server.clientCommand(0, row.command);
        std::string text = received(0, seen);
        EXPECT_TRUE(contains(text, row.answer)) << text;
        EXPECT_TRUE(contains(text, "^2map^7 is currently ^3kv_admin")) << text;
        EXPECT_FALSE(contains(text, "Usage:")) << text;
        EXPECT_EQ(server.configstring(CS_VOTE_STRING), "");
    }
}

TEST_F(AdminHost, TimelimitVotePutsOnlyTheNumberOnTheConsole)
{
    start();
    fourPlayers();
    client(0)->sess.referee = 1;
    server.clientCommand(0, "ref timelimit 20");
    EXPECT_TRUE(queued("Timelimit 20\n"));
}

// a time limit in minutes may have a fraction; a negative one or a word is refused
TEST_F(AdminHost, TimelimitVoteTakesMinutesWithAFraction)
{
    start();
    fourPlayers();
    client(0)->sess.referee = 1;
    const struct
    {
        const char* given;
        const char* queuedLine; // nullptr: refused
        const char* reply;
    } cases[] = {
        {"7.5", "Timelimit 7.5\n", "print \"^3Timelimit set to: ^57.5\n\""},
        {"0.25", "Timelimit 0.25\n", "print \"^3Timelimit set to: ^50.25\n\""},
        {"-1.5", nullptr, "cpm \"Sorry, can't specify a timelimit < 0!\n\""},
        {"abc", nullptr, "Usage: ^3\\ref timelimit <value>"},
        {"1.2.3", nullptr, "Usage: ^3\\ref timelimit <value>"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.given);
        size_t seen = mark(0);
        server.clientCommand(0, std::string("ref timelimit ") + c.given);
        EXPECT_TRUE(contains(received(0, seen), c.reply)) << received(0, seen);
        if (c.queuedLine)
        {
            EXPECT_TRUE(queued(c.queuedLine));
        }
        else
        {
            EXPECT_FALSE(anyQueuedContains(std::string("Timelimit ") + c.given));
        }
    }
}

// a warning's reason only goes inside the quoted chat text: a semicolon is part of it, while a
// quote or a line break in any word still refuses the line
TEST_F(AdminHost, AWarningsReasonMayHoldASemicolon)
{
    start();
    fourPlayers();
    client(2)->sess.referee = 1;
    frames(1);
    size_t seen = mark(1);
    server.clientCommand(2, "ref warn Delta \"spawn camping; again\"");
    EXPECT_TRUE(contains(received(1, seen),
                         "cpm \"Delta^7 was issued a ^1Warning^7 (spawn camping; again)\n\""))
        << received(1, seen);
    EXPECT_FALSE(anyQueuedContains("again"));
    seen = mark(1);
    server.clientCommand(2, "ref warn Delta \"spawn\ncamping\"");
    server.clientCommand(2, "ref \"warn;quit\" Delta");
    EXPECT_FALSE(contains(received(1, seen), "Warning")) << received(1, seen);
    EXPECT_TRUE(contains(received(2), "Invalid ref command string."));
}

// every vote and referee argument that could end or start a console command
struct InjectionCase
{
    const char* command;
};

TEST_F(AdminHost, InjectionAttemptsInVoteAndRefArgumentsAreRefused)
{
    const InjectionCase cases[] = {
        {"callvote map \"kv_admin\nquit\""},
        {"callvote map \"kv_admin;quit\""},
        {"callvote map \"kv_admin\rquit\""},
        {"callvote map \"kv admin quit\""},
        {"callvote timelimit \"20\nquit\""},
        {"callvote timelimit \"20;quit\""},
        {"callvote timelimit \"20 quit\""},
        {"callvote warmupdamage \"1\nquit\""},
        {"callvote warmupdamage \"1;quit\""},
        {"callvote kick \"3;quit\""},
        {"callvote kick \"3\nquit\""},
        {"callvote antilag \"0;quit\""},
        {"callvote mutespecs \"1\nquit\""},
        {"callvote referee \"2;quit\""},
        {"callvote \"map;quit\" x"},
        {"callvote \"map\nquit\" x"},
        {"ref map \"kv_admin\nquit\""},
        {"ref map \"kv_admin;quit\""},
        {"ref timelimit \"20;quit\""},
        {"ref timelimit \"20\nquit\""},
        {"ref warmupdamage \"2\rquit\""},
        {"ref kick \"1;quit\""},
        {"ref warn Delta \"bad\nquit\""},
        {"ref putaxis \"1;quit\""},
        {"ref mute \"3\nquit\""},
        {"ref \"pause\nquit\""},
    };
    start();
    fourPlayers();
    client(2)->sess.referee = 1;
    frames(1);
    for (const InjectionCase& c : cases)
    {
        SCOPED_TRACE(c.command);
        bool asReferee = std::string(c.command).rfind("ref ", 0) == 0;
        server.clientCommand(asReferee ? 2 : 0, c.command);
        frames(1);
        EXPECT_EQ(server.configstring(CS_VOTE_STRING), "");
        EXPECT_FALSE(anyQueuedContains("quit"));
        EXPECT_FALSE(contains(received(1), "bad"));
    }
    EXPECT_EQ(server.client(1).dropReason, "");
}
// the vote flow carries out a passed mute vote as a mute: the target hears it and chats no more
TEST_F(AdminHost, AMuteVoteThatPassesMutesItsTarget)
{
    start();
    fourPlayers();
    frames(1);
    size_t seen1 = mark(1), seen3 = mark(3);
    server.clientCommand(0, "callvote mute Delta");
    EXPECT_EQ(server.configstring(CS_VOTE_STRING), "MUTE Delta");
    server.clientCommand(1, "vote yes");
    server.clientCommand(2, "vote yes");
    frames(25);
    EXPECT_EQ(server.configstring(CS_VOTE_TIME), "");
    EXPECT_TRUE(client(3)->sess.muted);
    EXPECT_TRUE(contains(received(1, seen1), "cp \"Delta\n^3has been muted!\n\""))
        << received(1, seen1);
    EXPECT_TRUE(contains(received(3, seen3), "cpm \"^3You have been muted\"\n"));
    seen1 = mark(1);
    server.clientCommand(3, "say still here");
    EXPECT_FALSE(contains(received(1, seen1), "still here"));
    // and an un-mute vote gives him his voice back
    server.clientCommand(1, "callvote unmute Delta");
    EXPECT_EQ(server.configstring(CS_VOTE_STRING), "UN-MUTE Delta");
    server.clientCommand(0, "vote yes");
    server.clientCommand(2, "vote yes");
    frames(25);
    EXPECT_FALSE(client(3)->sess.muted);
    EXPECT_TRUE(contains(received(1, seen1), "cp \"Delta\n^3has been un-muted!\n\""));
}

// with no name the caller himself is elected, by his slot: a player named by that slot's
// number is not the one meant
TEST_F(AdminHost, ARefereeVoteWithoutANameElectsTheCallerHimself)
{
    server.cvars().set("vote_allow_referee", "1", HOST_SET_CONSOLE);
    start();
    fourPlayers();
    ASSERT_EQ(join("2", "b"), 4);
    frames(1);
    server.clientCommand(2, "callvote referee");
    EXPECT_EQ(server.configstring(CS_VOTE_STRING), "Referee Charlie");
    for (int n : {0, 1, 3, 4})
        server.clientCommand(n, "vote yes");
    frames(25);
    EXPECT_EQ(client(2)->sess.referee, 1);
    EXPECT_EQ(client(4)->sess.referee, 0);
    // an un-referee vote without a name is about the caller too, not the referee named "2"
    client(2)->sess.referee = 0;
    client(4)->sess.referee = 1;
    size_t seen = mark(2);
    server.clientCommand(2, "callvote unreferee");
    EXPECT_EQ(received(2, seen), "cpm \"[lof]Charlie [lon]isn't a referee!\n\"\n");
    EXPECT_EQ(server.configstring(CS_VOTE_TIME), "");
    EXPECT_EQ(client(4)->sess.referee, 1);
}

// a referee in a high slot pauses the match: no team's unpause ends that pause
TEST_F(AdminHost, ARefereesPauseFromAHighSlotIsNoTeamsTimeout)
{
    // game type 2 takes up to 36 players
    console("set g_gametype 2");
    server.cvars().set("team_nocontrols", "0", HOST_SET_CONSOLE);
    server.cvars().set("sv_maxclients", "36", HOST_SET_HOST);
    start();
    for (int n = 0; n < 31; n++)
        ASSERT_EQ(join("P" + std::to_string(n), n % 2 ? "b" : "r"), n);
    frames(1);
    for (int slot : {27, 28, 29, 30})
    {
        SCOPED_TRACE(slot);
        client(slot)->sess.referee = 1;
        client(slot)->pers.cmd_debounce = 0;
        server.clientCommand(slot, "ref pause");
        ASSERT_GE(std::stoi(server.configstring(CS_SERVERTOGGLES)) & 16, 16);
        for (int player : {0, 1})
        {
            client(player)->pers.cmd_debounce = 0;
            size_t seen = mark(player);
            server.clientCommand(player, "unpause");
            EXPECT_EQ(received(player, seen), "cpm \"^3Your team didn't call the timeout!\n\"\n");
        }
        client(slot)->pers.cmd_debounce = 0;
        server.clientCommand(slot, "ref unpause");
        for (int i = 0; i < 300 && (std::stoi(server.configstring(CS_SERVERTOGGLES)) & 16); i++)
            server.runFrame();
        ASSERT_EQ(std::stoi(server.configstring(CS_SERVERTOGGLES)) & 16, 0);
        client(slot)->sess.referee = 0;
    }
}

// a slot is read over its full length: digits past the int range name no client, whatever
// they would wrap round to
TEST_F(AdminHost, ASlotPastTheIntRangeIsABadSlotForEveryCommandThatTakesOne)
{
    server.cvars().set("sv_running", "1", HOST_SET_CONSOLE);
    start();
    fourPlayers();
    ASSERT_EQ(join("Watcher", "s"), 4);
    client(2)->sess.referee = 1;
    frames(1);
    const struct
    {
        int sender; // -1: the server console
        const char* command;
        const char* answer;
    } cases[] = {
        {2, "ref kick 4294967296", "print \"Bad client slot: [lof]4294967296\n\"\n"},
        {2, "ref mute 4294967296", "print \"Bad client slot: [lof]4294967296\n\"\n"},
        {2, "ref putallies 4294967296", "print \"Bad client slot: [lof]4294967296\n\"\n"},
        {0, "callvote kick 4294967296", "print \"Bad client slot: [lof]4294967296\n\"\n"},
        {0, "callvote mute 4294967296", "print \"Bad client slot: [lof]4294967296\n\"\n"},
        {0, "callvote kick 4294967299", "print \"Bad client slot: [lof]4294967299\n\"\n"},
        {4, "follow 4294967297", "print \"Bad client slot: [lof]4294967297\n\"\n"},
        {0, "weaponstats 4294967296", "print \"Bad client slot: [lof]4294967296\n\"\n"},
        {-1, "clientkick 4294967296", "Bad client slot: 4294967296\n"},
        {-1, "clientkick abc", "Bad client slot: abc\n"},
        {-1, "forceteam 4294967296 s", "Bad client slot: 4294967296\n"},
        {-1, "ref putaxis 4294967297", "Bad client slot: [lof]4294967297\n"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.command);
        size_t at = output.size();
        if (c.sender < 0)
        {
            console(c.command);
            EXPECT_EQ(printedSince(at), c.answer);
            continue;
        }
        size_t seen = mark(c.sender);
        server.clientCommand(c.sender, c.command);
        EXPECT_TRUE(contains(received(c.sender, seen), c.answer)) << received(c.sender, seen);
        EXPECT_EQ(server.configstring(CS_VOTE_STRING), "");
    }
    frames(1);
    EXPECT_EQ(server.client(0).dropReason, "");
    EXPECT_EQ(server.client(1).dropReason, "");
    EXPECT_FALSE(client(0)->sess.muted);
    EXPECT_FALSE(client(1)->sess.muted);
    EXPECT_EQ(client(0)->sess.sessionTeam, TEAM_AXIS);
    EXPECT_EQ(client(1)->sess.sessionTeam, TEAM_ALLIES);
    EXPECT_NE(client(4)->sess.spectatorState, SPECTATOR_FOLLOW);
}

} // namespace
