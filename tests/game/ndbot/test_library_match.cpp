// A short match on the bundled map with bots added through the real bot
// library: they join both teams, move, shoot and score through their user
// commands only.
#include "library_match.h"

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

TEST_F(LibraryMatchPlayTest, BotsMoveShootAndScoreOnBothTeams)
{
    ASSERT_NO_FATAL_FAILURE(startPlaying());
    // a minute and a half of game time: a few rounds on this small map
    const int frames = 90 * 1000 / server.frameMsec();
    for (int f = 0; f < frames; f++)
        watchFrame();
    EXPECT_EQ(libraryBots(), bots);

    unsigned shots[TEAM_NUM_TEAMS] = {};
    for (int n : bots)
    {
        const BotRecord& r = record[n];
        EXPECT_GT(r.covered, 2048.f) << "bot in slot " << n;
        EXPECT_LE(r.longestStill, kLongestStillMs) << "bot in slot " << n;
        shots[team[n]] += r.shots;
    }
    EXPECT_GT(shots[TEAM_AXIS], 0u);
    EXPECT_GT(shots[TEAM_ALLIES], 0u);
    int kills[TEAM_NUM_TEAMS] = {};
    countKills(kills);
    EXPECT_GT(kills[TEAM_AXIS], 0);
    EXPECT_GT(kills[TEAM_ALLIES], 0);

    const std::string log = serverLog();
    expectCleanLevelEnd();
    for (const std::string& line : faultLines(output))
        ADD_FAILURE() << "console: " << line;
    for (const std::string& line : faultLines(log))
        ADD_FAILURE() << "server log: " << line;
}
