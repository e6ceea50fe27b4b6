// Bots of the real library on the bundled map go for the other side's spawn
// objective: a goal file of the test's own names a spot at each, open to the team
// that is to take it, and a goal script sends a few bots of each team there. (The
// bundled kv_depot has nothing to take and its goal file names no goal.)
#include "library_match.h"

#include <cstring>

namespace
{
// the spawn objectives of kv_depot: flag 1 marks the west yard (Terrorists'), 2 the east
struct SpawnObjective
{
    int flag;
    team_t owner;
    team_t taker;
};
const SpawnObjective kObjectives[] = {
    {1, TEAM_AXIS, TEAM_ALLIES},
    {2, TEAM_ALLIES, TEAM_AXIS},
};

// a bot on the spot: within the goal's radius of the objective, on the ground plane
constexpr float kReach = 96.f;
} // namespace

class LibraryObjectivesTest : public LibrarySeededPlayTest
{
  protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(LibrarySeededPlayTest::SetUp());
        ASSERT_NO_FATAL_FAILURE(writeYardGoals());
    }

    // the level's objective entity with the given flag, or null
    gentity_t* objective(int flag)
    {
        for (int n = MAX_CLIENTS; n < MAX_GENTITIES; n++)
        {
            gentity_t* ent = entity(n);
            if (!ent)
                break;
            if (ent->inuse && ent->classname && !strcmp(ent->classname, "team_KORV_objective") &&
                (ent->spawnflags & 3) == flag)
                return ent;
        }
        return nullptr;
    }

    bool onSpot(int n, const float* spot)
    {
        const float* at = client(n)->ps.origin;
        return alive(n) && std::hypot(at[0] - spot[0], at[1] - spot[1]) <= kReach;
    }

    // within five minutes of play: bots of each team stand on the other side's objective,
    // none is stuck, and the console and the log hold no fault
    void expectBothObjectivesTaken()
    {
        ASSERT_NO_FATAL_FAILURE(startPlaying());
        EXPECT_NE(output.find("2 Goals Loaded"), std::string::npos) << output;

        float spot[2][3];
        for (int i = 0; i < 2; i++)
        {
            const gentity_t* ent = objective(kObjectives[i].flag);
            ASSERT_NE(ent, nullptr) << "objective flag " << kObjectives[i].flag;
            VectorCopy(ent->s.origin, spot[i]);
        }
        // the yards are the two ends of the map
        EXPECT_LT(spot[0][0], -800.f);
        EXPECT_GT(spot[1][0], 800.f);

        // the run across takes about ten seconds, but most runs end in a fight in the middle,
        // and the Terrorists win most of them: in the objective game type, where the
        // dead come back in waves of 30 s, the Specops sometimes get through only with the
        // seventh wave (seed 23, after 209 s), hence the long limit
        bool reached[2] = {false, false};
        const int frames = 300 * 1000 / server.frameMsec();
        for (int f = 0; f < frames && !(reached[0] && reached[1]); f++)
        {
            watchFrame();
            for (int i = 0; i < 2; i++)
                for (int n : bots)
                    reached[i] =
                        reached[i] || (team[n] == kObjectives[i].taker && onSpot(n, spot[i]));
        }
        EXPECT_TRUE(reached[0]) << "no Specops bot reached the west yard";
        EXPECT_TRUE(reached[1]) << "no Terrorists bot reached the east yard";

        for (int n : bots)
            EXPECT_LE(record[n].longestStill, library_match::kLongestStillMs)
                << "bot in slot " << n;
        const std::string log = serverLog();
        for (const std::string& line : library_match::faultLines(output))
            ADD_FAILURE() << "console: " << line;
        for (const std::string& line : library_match::faultLines(log))
            ADD_FAILURE() << "server log: " << line;
    }
};

// the server's default game type: a round ends when one side is wiped out
TEST_P(LibraryObjectivesTest, BotsOfEachTeamReachTheOtherSidesObjectiveInTheDefaultGametype)
{
    expectBothObjectivesTaken();
}

// the objective game type, where the spawn objectives choose the spawn spots and the dead
// come back in waves
TEST_P(LibraryObjectivesTest, BotsOfEachTeamReachTheOtherSidesObjectiveInTheObjectiveGametype)
{
    server.cvars().set("g_gametype", "2", HOST_SET_CONSOLE);
    expectBothObjectivesTaken();
    EXPECT_EQ(server.cvars().integer("g_gametype"), 2);
}

LIBRARY_MATCH_SEEDS(LibraryObjectivesTest);
