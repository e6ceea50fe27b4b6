// Match statistics, skill points and end-game awards of the real server module:
// kills through the damage code (a Lua module's knife), the "ws", "sc" and
// "WeaponStats" replies, and configuration string 37 at the end of the match.
#include "match_host_fixture.h"

namespace
{
class MatchStats : public MatchHostTest
{
  protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(MatchHostTest::SetUp());
        std::ifstream in(std::string(LUA_FIXTURE_DIR) + "/nd_kill.lua", std::ios::binary);
        std::ofstream(home + "/nd_kill.lua", std::ios::binary) << in.rdbuf();
        server.cvars().set("lua_modules", "nd_kill.lua", HOST_SET_CONSOLE);
        server.cvars().set("g_debugSkills", "1", HOST_SET_CONSOLE);
    }
    void playing()
    {
        start();
        ASSERT_EQ(join("Alpha", "r"), 0);
        ASSERT_EQ(join("Bravo", "b"), 1);
        frames(3);
        server.cvars().set("gamestate", "0", HOST_SET_MODULE);
        frames(1);
    }
};

TEST_F(MatchStats, AKnifeKillIsCountedForBothPlayersAndTheirWeapon)
{
    ASSERT_NO_FATAL_FAILURE(playing());
    console("knife 0 1");
    EXPECT_EQ(client(0)->sess.kills, 1);
    EXPECT_EQ(client(1)->sess.deaths, 1);
    // each text carries its own line end; client, rounds, mask 1 (knife), hits atts kills deaths
    // headshots, damage, no skills
    size_t seen = mark(0);
    server.clientCommand(0, "weaponstats");
    EXPECT_EQ(received(0, seen), "ws 0 0 1 1 0 1 0 0 10000 0 0 0\n\n");
    seen = mark(1);
    server.clientCommand(1, "weaponstats");
    EXPECT_EQ(received(1, seen), "ws 1 0 1 0 0 0 1 0 0 10000 0 0\n\n");
    // another player's text by slot
    seen = mark(1);
    server.clientCommand(1, "weaponstats 0");
    EXPECT_EQ(received(1, seen), "ws 0 0 1 1 0 1 0 0 10000 0 0 0\n\n");
    // the per-weapon kill line starts with the knife
    seen = mark(0);
    server.clientCommand(0, "showstats");
    EXPECT_EQ(received(0, seen).rfind("WeaponStats 1 0 0 ", 0), 0u);
}

TEST_F(MatchStats, KillPointsAreReportedButLastManStandingKeepsNoExperience)
{
    ASSERT_NO_FATAL_FAILURE(playing());
    size_t seen = mark(0);
    console("knife 0 1");
    EXPECT_TRUE(contains(received(0, seen),
                         "sdbg \"^5(SK:  0 XP:   0.00) Light Weapons: You gained 3.00XP, "
                         "reason: knife kill.\"\n"));
    EXPECT_FLOAT_EQ(client(0)->sess.skillpoints[SK_LIGHT_WEAPONS], 0.f);
    EXPECT_EQ(client(0)->ps.persistant[PERS_SCORE], 0);
}

TEST_F(MatchStats, TheScoreTableShowsRowsTotalsAndEfficiency)
{
    ASSERT_NO_FATAL_FAILURE(playing());
    console("knife 0 1");
    size_t seen = mark(0);
    server.clientCommand(0, "scores");
    std::string sc = received(0, seen);
    // the viewer's own row in yellow; 1 kill and 0 deaths is 100 efficiency
    EXPECT_TRUE(contains(sc, "sc \"^1Terrorists^7 ^3Alpha          ^3   1   0   0  0^3 100^3   "
                             "1^2 10000^1     0^6    0^3      0\n\"\n"))
        << sc;
    EXPECT_TRUE(contains(sc, "sc \"^4Specops^7 ^7Bravo          ^3   0   1   0  0^7   0^3   "
                             "1^2     0^1 10000^6    0^3      0\n\"\n"))
        << sc;
    EXPECT_TRUE(contains(sc, "^1Terrorists^7 ^5Totals            1   0   0  0^5 100^3  -1^2 "
                             "10000^1     0^6    0^3      0\n\"\n"))
        << sc;
    // the end marker closes the table on its last line only
    const std::string last = "sc \"\n\n\" 0\n";
    ASSERT_GE(sc.size(), last.size());
    EXPECT_EQ(sc.substr(sc.size() - last.size()), last);
    EXPECT_EQ(sc.find("\" 0"), sc.size() - last.size() + 6) << sc;
}

TEST_F(MatchStats, AFreeSpectatorGetsTheHintAndNoScoresAreReportedWithoutPlayers)
{
    start();
    int spec = join("Watcher", "s");
    ASSERT_GE(spec, 0);
    frames(2);
    size_t seen = mark(spec);
    server.clientCommand(spec, "weaponstats");
    EXPECT_EQ(received(spec, seen),
              "cpm \"Type ^3\\stats <player_id>^7 to see stats on an active player.\n\"\n");
    seen = mark(spec);
    server.clientCommand(spec, "scores");
    EXPECT_EQ(received(spec, seen), "sc \"^3\nNo scores to report.\n\n\" 0\n");
}
TEST_F(MatchStats, TheMatchEndLogsEachPlayersWeaponStatsAndPublishesTheAwards)
{
    // a real match: the default countdown and restart put the level in play
    start();
    ASSERT_EQ(join("Alpha", "r"), 0);
    ASSERT_EQ(join("Bravo", "b"), 1);
    for (int i = 0; i < 800 && server.cvars().string("gamestate") != "0"; i++)
        server.runFrame();
    ASSERT_EQ(server.cvars().string("gamestate"), "0");
    frames(5);
    const size_t before = output.size();
    // the only specops player dies: the default game type ends the match
    console("knife 0 1");
    for (int i = 0; i < 1500 && server.configstring(37).empty(); i++)
        server.runFrame();
    ASSERT_FALSE(server.configstring(37).empty()) << printedSince(before);
    EXPECT_TRUE(contains(printedSince(before), "Exit: Specops eliminated.\n"));
    // most kills: Alpha of team 1; the other awards are left to their rules
    EXPECT_EQ(server.configstring(37).rfind(";Alpha; 1 ", 0), 0u) << server.configstring(37);
    // the dump follows 300 ms into the intermission: the "ws" text of each player, now with
    // the round played
    frames(10);
    const std::string log = printedSince(before);
    EXPECT_TRUE(contains(log, "WeaponStats: 0 1 1 1 0 1 0 0 10000 0 0 0\n")) << log;
    EXPECT_TRUE(contains(log, "WeaponStats: 1 1 1 0 0 0 1 0 0 10000 0 0\n")) << log;
}
} // namespace
