// A map goal's limit of bots on their way to it, with the bundled take-objective
// goal script and attack goal type: however many bots of a team want the spot,
// no more than the limit go for it at once, each of them counted, each team
// counted on its own, and a spot left again passes to the next bot.
#include "ScriptGoalWorld.h"

#include <fstream>
#include <set>
#include <sstream>

namespace
{
std::string BundledFile(const std::string& relative)
{
    std::ifstream in(std::string(KVR_DATA_DIR) + "/vexa-bot/nd/" + relative);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

constexpr int kTeamA = 1;
constexpr int kTeamB = 2;

class TakeObjectiveLimit : public ScriptGoalWorld
{
  protected:
    void TearDown() override
    {
        // the library's goals and bots go with it
        bots.clear();
        spot.reset();
        ScriptGoalWorld::TearDown();
    }

    // the bundled goal script and goal type, the type limited to the given number of bots
    // per team on the way; one attack spot open to every team at the far end of the line
    void StartWithLimit(int limit)
    {
        const std::string type = BundledFile("scripts/mapgoals/mapgoal_attack.gm");
        const std::string goal = BundledFile("scripts/goals/goal_takeobjective.gm");
        ASSERT_FALSE(type.empty());
        ASSERT_FALSE(goal.empty());
        folder.Write("scripts/mapgoals/mapgoal_attack.gm",
                     type + "\nthis.MaxUsers_InProgress(" + std::to_string(limit) + ");\n");
        folder.Write("nav/testmap_goals.gm",
                     "global _MG = { Version = 1,\n"
                     "  ATTACK_east = { GoalType = \"attack\", Position = Vector3(800, 0, 30), "
                     "Radius = 32 } };");
        GoalScript("goal_takeobjective.gm", goal);
        ASSERT_NO_FATAL_FAILURE(Start());
        spot = Goal("ATTACK_east");
        ASSERT_TRUE(spot);
        ASSERT_EQ(spot->GetMaxUsers(MapGoal::TRACK_INPROGRESS), limit);
    }

    // bots in slots from the first given, standing at the start of the line
    void AddBots(int count, int team)
    {
        for (int i = 0; i < count; ++i)
        {
            const int slot = static_cast<int>(bots.size()) + 1;
            bots.push_back(AddBot(slot, team, 0.f));
            ASSERT_TRUE(bots.back()) << slot;
        }
    }

    bool GoesForSpot(const ClientPtr& bot)
    {
        AiState::ScriptGoal* goal = BotGoal(bot, "TakeObjective");
        return goal && goal->IsActive() && goal->GetMapGoal() == spot;
    }

    // the bots of the team whose take-objective goal works on the spot now
    std::set<int> Takers(int team)
    {
        std::set<int> found;
        for (const ClientPtr& bot : bots)
            if (bot->GetTeam() == team && GoesForSpot(bot))
                found.insert(bot->GetGameID());
        return found;
    }

    // runs the seconds of game time; at every frame no more than the limit of a team's
    // bots go for the spot and the spot counts each of them; records who took it
    void PlayAndCheck(float seconds, int limit)
    {
        const int frames = static_cast<int>(seconds * 20.f);
        for (int f = 0; f < frames; ++f)
        {
            Frame();
            for (int team : {kTeamA, kTeamB})
            {
                const std::set<int> now = Takers(team);
                const int counted = InProgress(spot, team);
                ASSERT_LE(static_cast<int>(now.size()), limit) << "team " << team << " frame " << f;
                ASSERT_LE(counted, limit) << "team " << team << " frame " << f;
                ASSERT_GE(counted, static_cast<int>(now.size()))
                    << "a bot goes for the spot uncounted, team " << team << " frame " << f;
                mostAtOnce[team] = std::max(mostAtOnce[team], static_cast<int>(now.size()));
                everTook[team].insert(now.begin(), now.end());
            }
        }
    }

    std::vector<ClientPtr> bots;
    MapGoalPtr spot;
    int mostAtOnce[3] = {};
    std::set<int> everTook[3];
};
} // namespace

class TakeObjectiveLimitOf : public TakeObjectiveLimit, public ::testing::WithParamInterface<int>
{
};

TEST_P(TakeObjectiveLimitOf, FourBotsOfOneTeamTakeTheSpotOnlyAsManyAtOnceAsItAllows)
{
    const int limit = GetParam();
    ASSERT_NO_FATAL_FAILURE(StartWithLimit(limit));
    ASSERT_NO_FATAL_FAILURE(AddBots(4, kTeamA));
    ASSERT_NO_FATAL_FAILURE(PlayAndCheck(10.f, limit));
    // the spot is used up to its limit, not left alone
    EXPECT_EQ(mostAtOnce[kTeamA], limit);
}

INSTANTIATE_TEST_SUITE_P(OneAndTwo, TakeObjectiveLimitOf, ::testing::Values(1, 2));

TEST_F(TakeObjectiveLimit, EachTeamHasItsOwnSlotsOnTheSpot)
{
    ASSERT_NO_FATAL_FAILURE(StartWithLimit(1));
    ASSERT_NO_FATAL_FAILURE(AddBots(2, kTeamA));
    ASSERT_NO_FATAL_FAILURE(AddBots(2, kTeamB));
    ASSERT_NO_FATAL_FAILURE(PlayAndCheck(10.f, 1));
    EXPECT_EQ(mostAtOnce[kTeamA], 1);
    EXPECT_EQ(mostAtOnce[kTeamB], 1);
}

// a bot holds the spot a few seconds and rests long after: the others take it in turn
TEST_F(TakeObjectiveLimit, ASpotLeftAgainPassesToTheNextBotOfTheTeam)
{
    ASSERT_NO_FATAL_FAILURE(StartWithLimit(1));
    ASSERT_NO_FATAL_FAILURE(AddBots(4, kTeamA));
    ASSERT_NO_FATAL_FAILURE(PlayAndCheck(60.f, 1));
    EXPECT_EQ(everTook[kTeamA].size(), 4u);
}

// the rule the goal script keeps to: choosing a map goal drops the marks held before
TEST_F(TakeObjectiveLimit, SettingTheMapGoalReleasesBothMarks)
{
    ASSERT_NO_FATAL_FAILURE(StartWithLimit(1));
    ASSERT_NO_FATAL_FAILURE(AddBots(1, kTeamA));
    AiState::ScriptGoal* goal = BotGoal(bots[0], "TakeObjective");
    ASSERT_TRUE(goal);
    Machine()->GetGlobals()->Set(Machine(), "T", gmVariable(goal->GetScriptObject(Machine())));
    Machine()->GetGlobals()->Set(Machine(), "S", gmVariable(spot->GetScriptObject(Machine())));
    Run("T.MarkInProgress(S); T.MarkInUse(S);");
    EXPECT_EQ(InProgress(spot, kTeamA), 1);
    EXPECT_EQ(InUse(spot, kTeamA), 1);
    Run("T.MapGoal = S;");
    EXPECT_EQ(InProgress(spot, kTeamA), 0);
    EXPECT_EQ(InUse(spot, kTeamA), 0);
}
