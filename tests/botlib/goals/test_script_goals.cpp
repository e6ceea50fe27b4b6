// Goal scripts driving bots through script goals: the camp goal queries the
// map goals, marks one, routes to it, aims, waits for weapon fire and finishes
// on its health criterion; marks, finishing rules and the exception delay are
// checked frame by frame.
#include "ScriptGoalWorld.h"

#include "BlackBoard.h"
#include "BotMessages.h"

#include <fstream>

namespace
{
bool s_BreakAfterFire = false;

// BreakNow(): whether the camp goal is to fail after the fire
int gmfBreakNow(gmThread* a_thread)
{
    a_thread->PushInt(s_BreakAfterFire ? 1 : 0);
    return GM_OK;
}

// the camp goal of the goal scripts: one bot per camp spot
const char* const kCampGoal =
    "this.Name = \"camp\";\n"
    "this.Parent = \"HighLevel\";\n"
    "this.SkipGetPriorityWhenActive = 1;\n"
    "this.GetPriority = function()\n"
    "{\n"
    "  this.MarkInProgress(null);\n"
    "  goals = {};\n"
    "  count = this.QueryGoals(goals, \"CAMP_.*\");\n"

    "  for (i = 0; i < count; i += 1)\n"
    "  {\n"
    "    this.MapGoal = goals[i];\n"
    "    if (this.MarkInProgress(goals[i]))\n"
    "    {\n"
    "      this.Priority = 0.8;\n"
    "      return;\n"
    "    }\n"
    "  }\n"
    "  this.MapGoal = null;\n"
    "  this.Priority = 0.0;\n"
    "};\n"
    "this.Exits = 0;\n"
    "this.Enter = function() { Note(this, \"Entered\", this.MapGoal.GetName()); };\n"
    "this.Exit = function() { this.Exits += 1; Note(this, \"Exits\", this.Exits); };\n"
    "this.Update = function()\n"
    "{\n"
    "  result = this.RouteTo(this.MapGoal, 40.0);\n"
    "  Note(this, \"Routed\", result);\n"
    "  if (result != 30) { this.Finished(); }\n"
    "  Note(this, \"Used\", this.MarkInUse());\n"
    "  this.AddAimRequest(Priority.High, \"facing\", Vector3(0.0, 1.0, 0.0));\n"
    "  this.AddFinishCriteria(BotEntity(this), \"health lessthan\", 50);\n"
    "  Note(this, \"Fired\", this.BlockForWeaponFire(3));\n"
    "  if (BreakNow()) { this.Goto(\"nowhere\"); }\n"
    "  while (1) { yield(); }\n"
    "};\n";

class CampGoal : public ScriptGoalWorld
{
  protected:
    void SetUp() override
    {
        ScriptGoalWorld::SetUp();
        GoalScript("goal_camp.gm", kCampGoal);
        Start();
        s_BreakAfterFire = false;
        static const gmFunctionEntry breakNow[] = {{"BreakNow", gmfBreakNow, nullptr}};
        Machine()->RegisterLibrary(breakNow, 1);
        Goal("CAMP_east")->m_MaxUsers[MapGoal::TRACK_INPROGRESS] = 1;
        Goal("CAMP_west")->m_MaxUsers[MapGoal::TRACK_INPROGRESS] = 1;
        Goal("CAMP_east")->m_MaxUsers[MapGoal::TRACK_INUSE] = 1;
        Goal("CAMP_west")->m_MaxUsers[MapGoal::TRACK_INUSE] = 1;
    }

    void TearDown() override
    {
        first.reset();
        second.reset();
        firstSpot.reset();
        secondSpot.reset();
        ScriptGoalWorld::TearDown();
    }

    // two bots of team 1 that reached their spots; the first one's spot
    void BothAtTheirSpots()
    {
        first = AddBot(1, 1, 0.f);
        second = AddBot(2, 1, 0.f);
        ASSERT_TRUE(first && second);
        ASSERT_TRUE(
            FramesUntil(120, [] { return Seen("Used", 1).IsInt() && Seen("Used", 2).IsInt(); }));
        firstSpot = Goal(SeenText("Entered", 1, "CAMP_east") ? "CAMP_east" : "CAMP_west");
        secondSpot = Goal(firstSpot->GetName() == "CAMP_east" ? "CAMP_west" : "CAMP_east");
    }

    void Fire(int bot, int weaponId)
    {
        Event_WeaponFire fire = {weaponId, Primary, GameEntity()};
        BotSendEvent(bot, MessageHelper(ACTION_WEAPON_FIRE, &fire, sizeof(fire)));
    }

    // frames until the condition holds, at most the given count; false if it never did
    template <class Condition> bool FramesUntil(int frames, Condition condition)
    {
        for (int i = 0; i < frames; ++i)
        {
            Frame();
            if (condition())
                return true;
        }
        return false;
    }

    ClientPtr first;
    ClientPtr second;
    MapGoalPtr firstSpot;
    MapGoalPtr secondSpot;
};
} // namespace

TEST_F(CampGoal, TwoBotsTakeOneCampSpotEachRouteThereAndWaitForFire)
{
    ClientPtr first = AddBot(1, 1, 0.f);
    ClientPtr second = AddBot(2, 1, 0.f);
    ASSERT_TRUE(first && second);
    ASSERT_TRUE(BotGoal(first, "camp"));

    const MapGoalPtr east = Goal("CAMP_east");
    const MapGoalPtr west = Goal("CAMP_west");
    bool sawMove = false;
    for (int i = 0; i < 120 && !(Seen("Used", 1).IsInt() && Seen("Used", 2).IsInt()); ++i)
    {
        Frame();
        // a spot never has more bots on the way than it allows
        ASSERT_LE(InProgress(east, 1), 1) << i;
        ASSERT_LE(InProgress(west, 1), 1) << i;
        const ClientInput& in = engine.input[1];
        if (in.m_MoveDir[0] > 0.5f)
            sawMove = true;
    }
    EXPECT_TRUE(sawMove);
    EXPECT_EQ(Seen("Routed", 1).GetIntSafe(-1), 30);
    EXPECT_EQ(Seen("Routed", 2).GetIntSafe(-1), 30);
    EXPECT_EQ(Seen("Used", 1).GetIntSafe(-1), 1);
    EXPECT_EQ(Seen("Used", 2).GetIntSafe(-1), 1);
    const bool firstEast = SeenText("Entered", 1, "CAMP_east");
    EXPECT_TRUE(firstEast || SeenText("Entered", 1, "CAMP_west"));
    EXPECT_TRUE(SeenText("Entered", 2, firstEast ? "CAMP_west" : "CAMP_east"));
    EXPECT_EQ(InProgress(east, 1), 1);
    EXPECT_EQ(InProgress(west, 1), 1);
    EXPECT_EQ(InUse(east, 1), 1);
    EXPECT_EQ(InUse(west, 1), 1);
    // each bot stands at its spot
    const float eastX = firstEast ? engine.positions[1].X() : engine.positions[2].X();
    EXPECT_NEAR(eastX, 800.f, 60.f);
}

TEST_F(CampGoal, ArrivedBotsFaceTheirAimAndWakeOnlyForTheirWeaponsFire)
{
    BothAtTheirSpots();
    for (int i = 0; i < 60; ++i)
        Frame();
    // the facing aim request: straight along +y, seen from the eye
    const ClientInput& in = engine.input[1];
    EXPECT_NEAR(in.m_Facing[0], 0.f, 0.05f);
    EXPECT_NEAR(in.m_Facing[1], 1.f, 0.05f);
    // standing, not walking
    EXPECT_NEAR(in.m_MoveDir[0], 0.f, 0.01f);
    EXPECT_NEAR(in.m_MoveDir[1], 0.f, 0.01f);

    Fire(1, 4);
    Frame();
    EXPECT_TRUE(Seen("Fired", 1).IsNull());
    Fire(1, 3);
    Frame();
    EXPECT_EQ(Seen("Fired", 1).GetIntSafe(-1), (ACTION_WEAPON_FIRE << 16) | 3);
    EXPECT_TRUE(Seen("Fired", 2).IsNull());
    EXPECT_TRUE(Seen("Exits", 1).IsNull());
}

TEST_F(CampGoal, HealthBelowFiftyFinishesTheGoalAndReleasesItsMarks)
{
    BothAtTheirSpots();
    engine.health[1] = 50;
    Frame();
    Frame();
    EXPECT_TRUE(Seen("Exits", 1).IsNull());
    EXPECT_EQ(InUse(firstSpot, 1), 1);

    engine.health[1] = 49;
    Frame();
    EXPECT_EQ(Seen("Exits", 1).GetIntSafe(-1), 1);
    EXPECT_EQ(InProgress(firstSpot, 1), 0);
    EXPECT_EQ(InUse(firstSpot, 1), 0);
    // the other bot keeps its spot
    EXPECT_TRUE(Seen("Exits", 2).IsNull());
    EXPECT_EQ(InProgress(secondSpot, 1), 1);
    EXPECT_EQ(InUse(secondSpot, 1), 1);
}

TEST_F(CampGoal, ASpotThatBecomesUnavailableEndsTheGoalOfItsBot)
{
    BothAtTheirSpots();
    firstSpot->SetAvailable(1, false);
    Frame();
    EXPECT_EQ(Seen("Exits", 1).GetIntSafe(-1), 1);
    EXPECT_EQ(InProgress(firstSpot, 1), 0);
    EXPECT_EQ(InUse(firstSpot, 1), 0);
    for (int i = 0; i < 10; ++i)
        Frame();
    // it is not taken again while it stays unavailable
    EXPECT_EQ(InProgress(firstSpot, 1), 0);
    EXPECT_TRUE(Seen("Exits", 2).IsNull());
}

TEST_F(CampGoal, AnExceptionInTheGoalsThreadHoldsItsSpotBackForTwentyToFiftySeconds)
{
    BothAtTheirSpots();
    s_BreakAfterFire = true;
    const int now = IGame::GetTime();
    Fire(1, 3);
    Frame();
    BBRecordPtr records[4];
    const int count = first->GetBB().GetBBRecords(bbk_DelayGoal, records, 4);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(records[0]->m_Target, firstSpot->GetSerialNum());
    EXPECT_GE(records[0]->m_ExpireTime, now + 20000);
    EXPECT_LE(records[0]->m_ExpireTime, now + 50050);
    // the goal is finished and the spot is free for the time being
    Frame();
    EXPECT_EQ(Seen("Exits", 1).GetIntSafe(-1), 1);
    for (int i = 0; i < 10; ++i)
        Frame();
    EXPECT_EQ(InProgress(firstSpot, 1), 0);
    EXPECT_FALSE(BotGoal(first, "camp")->IsUserDisabled());
}

// a team outside 1..4 reads 0 users of a spot with room: the bot takes it,
// and no team's count changes
TEST_F(CampGoal, ABotWithoutATeamTakesASpotWithoutCountingIt)
{
    ClientPtr bot = AddBot(3, 0, 0.f);
    ASSERT_TRUE(bot);
    for (int i = 0; i < 20; ++i)
        Frame();
    for (int team = 1; team <= 4; ++team)
    {
        EXPECT_EQ(InProgress(Goal("CAMP_east"), team), 0) << team;
        EXPECT_EQ(InProgress(Goal("CAMP_west"), team), 0) << team;
    }
    EXPECT_FALSE(Seen("Entered", 3).IsNull());
}

namespace
{
// a goal whose update never yields
const char* const kSpinGoal = "this.Name = \"spin\";\n"
                              "this.Parent = \"HighLevel\";\n"
                              "this.GetPriority = function() { this.Priority = 0.9; };\n"
                              "this.Update = function()\n"
                              "{\n"
                              "  n = 0;\n"
                              "  while (true) { n += 1; }\n"
                              "};\n";
} // namespace

class RunawayGoal : public ScriptGoalWorld
{
};

// the update is stopped at the library's budget with its file, line and reason, the goal is
// dropped as after any run-time error, and the library goes on
TEST_F(RunawayGoal, AnUpdateThatNeverYieldsIsStoppedAndItsGoalDropped)
{
    GoalScript("goal_spin.gm", kSpinGoal);
    std::ofstream(folder.path / "home" / "vexa-bot.cfg")
        << "[Script]\nInstructionBudget = 200000\n";
    Start();
    EXPECT_EQ(Machine()->GetThreadInstructionBudget(), 200000);
    ClientPtr bot = AddBot(1, 1, 0.f);
    ASSERT_TRUE(bot);
    for (int i = 0; i < 5; ++i)
        Frame();
    std::string errors;
    for (const std::string& line : engine.errors)
        errors += line + "\n";
    EXPECT_NE(errors.find("thread stopped: more than 200000 instructions without a yield"),
              std::string::npos)
        << errors;
    EXPECT_NE(errors.find("goal_spin.gm(7) :   while (true) { n += 1; }"), std::string::npos)
        << errors;
    EXPECT_NE(errors.find("goal_spin.gm(7): Update"), std::string::npos) << errors;
    AiState::ScriptGoal* goal = BotGoal(bot, "spin");
    ASSERT_NE(goal, nullptr);
    EXPECT_TRUE(goal->IsUserDisabled());
    // the library goes on, and the dropped goal is not run again
    engine.errors.clear();
    for (int i = 0; i < 5; ++i)
        Frame();
    EXPECT_TRUE(engine.errors.empty());
}

TEST_F(RunawayGoal, TheBudgetIsGenerousByDefault)
{
    Start();
    EXPECT_EQ(Machine()->GetThreadInstructionBudget(), 10000000);
}

namespace
{
// a goal that waits for the fire of weapon -1, then of weapon 7
const char* const kWaitFireGoal = "this.Name = \"waitfire\";\n"
                                  "this.Parent = \"HighLevel\";\n"
                                  "this.GetPriority = function() { this.Priority = 0.9; };\n"
                                  "this.Update = function()\n"
                                  "{\n"
                                  "  Note(this, \"Negative\", this.BlockForWeaponFire(-1));\n"
                                  "  Note(this, \"Seven\", this.BlockForWeaponFire(7));\n"
                                  "  while (1) { yield(); }\n"
                                  "};\n";
} // namespace

class EventSignals : public ScriptGoalWorld
{
};

// the event value carries the id as a signed 16-bit number: a negative id fills the
// high half with ones; waiter and signal agree
TEST_F(EventSignals, WeaponFireValueCarriesTheIdAsSigned16Bits)
{
    struct Case
    {
        int eventId;
        int value;
        uint32_t expected;
    } const cases[] = {
        {ACTION_WEAPON_FIRE, 3, 0x00170003u},       {ACTION_WEAPON_FIRE, -1, 0xFFFFFFFFu},
        {ACTION_WEAPON_CHANGE, 32767, 0x00187FFFu}, {ACTION_WEAPON_CHANGE, -2, 0xFFFFFFFEu},
        {PERCEPT_HEAR_VOICEMACRO, 0, 0x003E0000u},  {PERCEPT_HEAR_VOICEMACRO, 32768, 0xFFFF8000u},
    };
    for (const Case& c : cases)
        EXPECT_EQ(static_cast<uint32_t>(EventSignalValue(c.eventId, c.value)), c.expected)
            << c.eventId << " " << c.value;

    GoalScript("goal_waitfire.gm", kWaitFireGoal);
    Start();
    ClientPtr bot = AddBot(1, 1, 0.f);
    ASSERT_TRUE(bot);
    for (int i = 0; i < 3; ++i)
        Frame();
    Event_WeaponFire fire = {-1, Primary, GameEntity()};
    BotSendEvent(1, MessageHelper(ACTION_WEAPON_FIRE, &fire, sizeof(fire)));
    Frame();
    EXPECT_EQ(Seen("Negative", 1).GetIntSafe(0), -1);
    fire.m_WeaponId = 7;
    BotSendEvent(1, MessageHelper(ACTION_WEAPON_FIRE, &fire, sizeof(fire)));
    Frame();
    EXPECT_EQ(Seen("Seven", 1).GetIntSafe(0), (ACTION_WEAPON_FIRE << 16) | 7);
}
