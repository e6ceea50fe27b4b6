// The script goal as a state of one bot: when its priority callback runs,
// which criteria survive its exit, when a map goal's roles end it, its
// movement requests and their failure record, path-through priority, and
// the map-goal watch.
#include "ScriptGoalWorld.h"

#include <string>

namespace
{
// Each callback counts its calls or passes on its argument through Note, which is how the tests
// see what ran. From its third run GetPriority blocks on signal 99, which no test here sends, so
// that run stays unfinished. Handlers 56 and 57 receive the enter and leave events of the map-goal
// watch.
const char* const kProbeGoal =
    "this.Name = \"probe\";\n"
    "this.Parent = \"HighLevel\";\n"
    "this.Runs = 0;\n"
    "this.GetPriority = function()\n"
    "{\n"
    "  this.Runs += 1;\n"
    "  Note(this, \"Runs\", this.Runs);\n"
    "  if (this.Runs >= 3) { block(99); }\n"
    "};\n"
    "this.OnPathThrough = function(text) { Note(this, \"Through\", text); return 1; };\n"
    "this.Events = {};\n"
    "this.Enters = 0; this.Leaves = 0;\n"
    "this.Events[56] = function(goal) { this.Enters += 1; Note(this, \"Enters\", this.Enters); "
    "Note(this, \"Entered\", goal.GetName()); };\n"
    "this.Events[57] = function(goal) { this.Leaves += 1; Note(this, \"Leaves\", this.Leaves); "
    "};\n";

// A world with a single bot, in slot 1 of team 1, and that bot's probe goal. The goal is a plain
// pointer that keeps nothing alive, so it must not be used once the bot is gone.
class GoalState : public ScriptGoalWorld
{
  protected:
    void SetUp() override
    {
        ScriptGoalWorld::SetUp();
        // The script is written before Start, so the bot added afterwards already has the probe
        // goal.
        GoalScript("goal_probe.gm", kProbeGoal);
        Start();
        bot = AddBot(1, 1, 0.f);
        ASSERT_TRUE(bot);
        goal = BotGoal(bot, "probe");
        ASSERT_TRUE(goal);
    }
    void TearDown() override
    {
        // Lets go of the fixture's own hold on the bot before the world is taken down.
        bot.reset();
        ScriptGoalWorld::TearDown();
    }

    static CheckCriteria Criterion(bool persistent)
    {
        CheckCriteria criteria;
        criteria.m_Criteria = CheckCriteria::ON_ENTITY_HEALTH;
        criteria.m_Persistent = persistent;
        return criteria;
    }

    ClientPtr bot;
    AiState::ScriptGoal* goal = nullptr;
};
} // namespace

// With a delay of 500 the callback runs at 20000, 20500 and 21000, while 20499 and 20999 come one
// millisecond too early. The third run blocks, so the calls at 21500 and 22000 are due but start
// nothing and the count stays at 3.
TEST_F(GoalState, ThePriorityCallbackRunsOncePerDelayAndNotWhileItStillRuns)
{
    goal->SetGetPriorityDelay(500);
    const int start = 20000;
    const int times[] = {start,       start + 100,  start + 499,  start + 500,
                         start + 999, start + 1000, start + 1500, start + 2000};
    const int runs[] = {1, 1, 1, 2, 2, 3, 3, 3};
    for (size_t i = 0; i < sizeof(times) / sizeof(times[0]); ++i)
    {
        IGame::m_GameMsec = times[i];
        goal->GetPriority();
        EXPECT_EQ(Seen("Runs", 1).GetIntSafe(-1), runs[i]) << times[i];
    }
}

// The eight slots keep their positions: after Exit the persistent criterion is still at index 2
// and the others read NONE. Passing true to ClearFinishCriteria removes the persistent one too.
TEST_F(GoalState, PersistentCriteriaSurviveTheExitAndANinthIsRefused)
{
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE(goal->AddFinishCriteria(Criterion(i == 2))) << i;
    EXPECT_FALSE(goal->AddFinishCriteria(Criterion(false)));
    goal->Exit();
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(goal->GetFinishCriteria(i).m_Criteria,
                  i == 2 ? CheckCriteria::ON_ENTITY_HEALTH : CheckCriteria::NONE)
            << i;
    goal->ClearFinishCriteria(true);
    EXPECT_EQ(goal->GetFinishCriteria(2).m_Criteria, CheckCriteria::NONE);
}

// The goal is open only to infiltrators. A bot of class 1 without roles is turned away, covert ops
// pass without holding the role, and a bot holding the role passes whatever its class.
TEST_F(GoalState, AGoalForOtherRolesEndsTheStateExceptForACovertInfiltrator)
{
    MapGoalPtr east = Goal("CAMP_east");
    east->m_RoleMask.m_Flags = 1 << ROLE_INFILTRATOR;
    goal->SetMapGoal(east);
    struct Case
    {
        int playerClass;
        obint32 botRoles;
        State::StateStatus status;
    } const cases[] = {
        {1, 0, State::State_Finished},
        {ND_CLASS_COVERTOPS, 0, State::State_Busy},
        {1, 1 << ROLE_INFILTRATOR, State::State_Busy},
    };
    for (const Case& c : cases)
    {
        bot->m_Class = c.playerClass;
        bot->m_RoleMask.m_Flags = c.botRoles;
        EXPECT_EQ(goal->Update(0.05f), c.status) << c.playerClass << " " << c.botRoles;
    }
    // the end by roles does not mark the goal finished
    EXPECT_FALSE(goal->IsFinished());
}

// The user added by hand fills the only slot, so the state ends and marking fails. Once that slot
// is released the goal takes it itself, and the count is full again, yet Update stays busy because
// the mark is its own.
TEST_F(GoalState, AGoalWithoutFreeSlotsEndsTheStateUnlessItHoldsOne)
{
    MapGoalPtr east = Goal("CAMP_east");
    east->m_MaxUsers[MapGoal::TRACK_INPROGRESS] = 1;
    goal->SetMapGoal(east);
    east->AddUser(MapGoal::TRACK_INPROGRESS, 1, 1);
    EXPECT_EQ(goal->Update(0.05f), State::State_Finished);
    EXPECT_FALSE(goal->MarkInProgress(east));
    east->AddUser(MapGoal::TRACK_INPROGRESS, 1, -1);
    EXPECT_TRUE(goal->MarkInProgress(east));
    EXPECT_EQ(goal->Update(0.05f), State::State_Busy);
    // With the automatic end switched off, the goal stays busy even though another user has the
    // slot and its own trackers were reset.
    goal->AutoFinishOnNoProgressSlots(false);
    goal->GetTrackers().Reset();
    east->AddUser(MapGoal::TRACK_INPROGRESS, 1, 1);
    EXPECT_EQ(goal->Update(0.05f), State::State_Busy);
}

// a team without a count of its own reads 0 users: a goal with room takes
// the mark, one whose maximum is 0 does not
TEST_F(GoalState, ABotOutsideTheFourTeamsMarksAGoalThatHasRoom)
{
    MapGoalPtr east = Goal("CAMP_east");
    // One value just below the range 1 to 4, one negative and one just above it.
    for (int team : {0, -1, 5})
    {
        SCOPED_TRACE(team);
        bot->m_Team = team;
        east->m_MaxUsers[MapGoal::TRACK_INPROGRESS] = 1;
        east->m_MaxUsers[MapGoal::TRACK_INUSE] = 1;
        EXPECT_TRUE(goal->MarkInProgress(east));
        EXPECT_TRUE(goal->MarkInUse(east));
        // Zero users are not fewer than a maximum of 0, so the same bot is now refused. The next
        // pass sets both maxima back to 1.
        east->m_MaxUsers[MapGoal::TRACK_INPROGRESS] = 0;
        east->m_MaxUsers[MapGoal::TRACK_INUSE] = 0;
        EXPECT_FALSE(goal->MarkInProgress(east));
        EXPECT_FALSE(goal->MarkInUse(east));
        // The successful marks must not have been charged to a real team.
        for (int t = 1; t <= 4; ++t)
            EXPECT_EQ(east->GetCurrentUsers(MapGoal::TRACK_INPROGRESS, t), 0);
    }
}

// The script's OnPathThrough returns 1, which accepts the path-through. The priority of 1 comes
// from that alone, as the probe's GetPriority sets none, and it drops back to 0 at the end.
TEST_F(GoalState, APathThroughTakesOverWithPriorityOneUntilItEnds)
{
    EXPECT_TRUE(goal->OnPathThrough("gate"));
    EXPECT_TRUE(SeenText("Through", 1, "gate"));
    EXPECT_FLOAT_EQ(goal->GetScriptPriority(), 1.f);
    EXPECT_FLOAT_EQ(goal->GetLastPriority(), 1.f);
    goal->EndPathThrough();
    EXPECT_FLOAT_EQ(goal->GetScriptPriority(), 0.f);
}

// Radius = 10 is an integer to the script machine and is ignored, leaving the default of 32, while
// 12.5 is a float and is used. A script that wants ten has to write 10.0.
TEST_F(GoalState, MoveOptionsTakeAWalkModeAndOnlyAFloatRadius)
{
    Run("global A = {MoveMode = 1, Radius = 10}; global B = {MoveMode = 2, Radius = 12.5};");
    AiState::MoveOptions a;
    a.FromTable(Machine(), Global("A").GetTableObjectSafe());
    EXPECT_EQ(a.Mode, Client::Walk);
    EXPECT_FLOAT_EQ(a.Radius, 32.f);
    AiState::MoveOptions b;
    b.FromTable(Machine(), Global("B").GetTableObjectSafe());
    EXPECT_EQ(b.Mode, Client::Run);
    EXPECT_FLOAT_EQ(b.Radius, 12.5f);
}

// No frame runs between the request and the stop, so the bot is still where it started. The
// failure record holds that position and not the destination at x = 1000.
TEST_F(GoalState, AStoppedPathIsReportedAsInterruptedWithTheBotsOwnPositionAtTheStart)
{
    Machine()->GetGlobals()->Set(Machine(), "P", gmVariable(goal->GetScriptObject(Machine())));
    Run("global Started = P.GotoAsync(Vector3(1000, 0, 30));");
    EXPECT_EQ(Global("Started").GetIntSafe(-1), 1);
    // Set before Stop so that the failure gets this time: 30000 milliseconds reach the script as
    // 30.0 seconds.
    IGame::m_GameMsec = 30000;
    Run("P.Stop(); global Failed = P.DidPathFail(); global Details = {};"
        "P.GetPathFailureDetails(Details); global Reason = Details.reason;"
        "global When = Details.time;");
    EXPECT_EQ(Global("Failed").GetIntSafe(-1), 1);
    EXPECT_STREQ(Global("Reason").GetCStringSafe(""), "interrupted");
    EXPECT_FLOAT_EQ(Global("When").GetFloatSafe(), 30.f);
    EXPECT_EQ(goal->GetPathFailureDetails().m_Position, bot->GetPosition());
}

// The watch reaches 250 units around the bot and CAMP_east lies near x = 800, so 0 is outside and
// 750 to 770 are inside. Three steps inside raise a single enter, because only crossing the edge
// counts.
TEST_F(GoalState, AMapGoalInsideTheWatchRaisesOneEnterAndOneLeave)
{
    GoalManager::Query query(0, bot.get());
    query.Bot(bot.get());
    goal->WatchForMapGoalsInRadius(query, bot->GetGameEntity(), 250.f);
    // Moves the bot by its engine position, updates the watch, then runs the script machine so
    // that the event handlers have noted their counts before the checks.
    auto step = [this](float x)
    {
        engine.positions[1].X() = x;
        goal->UpdateMapGoalsInRadius();
        Machine()->Execute(0);
    };
    step(0.f);
    EXPECT_TRUE(Seen("Enters", 1).IsNull());
    step(750.f);
    step(760.f);
    step(770.f);
    EXPECT_EQ(Seen("Enters", 1).GetIntSafe(-1), 1);
    EXPECT_TRUE(SeenText("Entered", 1, "CAMP_east"));
    EXPECT_TRUE(Seen("Leaves", 1).IsNull());
    step(0.f);
    EXPECT_EQ(Seen("Leaves", 1).GetIntSafe(-1), 1);
    // the centre entity gone: the watch ends without events
    step(750.f);
    EXPECT_EQ(Seen("Enters", 1).GetIntSafe(-1), 2);
    // The bot was inside at this point, so an ordinary departure would have made a second leave.
    // Losing the entity clears the watch instead, which its negative entity index shows.
    engine.positions.erase(1);
    goal->UpdateMapGoalsInRadius();
    Machine()->Execute(0);
    EXPECT_EQ(Seen("Leaves", 1).GetIntSafe(-1), 1);
    EXPECT_LT(goal->GetMapGoalWatch().m_PositionEnt.GetIndex(), 0);
}
