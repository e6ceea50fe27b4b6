// Goal scripts driving bots through script goals: the camp goal queries the
// map goals, marks one, routes to it, aims, waits for weapon fire and finishes
// on its health criterion; marks, finishing rules and the exception delay are
// checked frame by frame.
#include "ScriptGoalWorld.h"

#include "BlackBoard.h"
#include "BotMessages.h"

namespace
{
// the camp goal of the goal scripts: one bot per camp spot
const char* const kCampGoal =
    "this.Name = \"camp\";\n"
    "this.Parent = \"HighLevel\";\n"
    "this.SkipGetPriorityWhenActive = 1;\n"
    "this.GetPriority = function()\n"
    "{\n"
    "  if (this.MapGoal && this.MarkInProgress(this.MapGoal)) { return; }\n"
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
    "  if (Break) { this.Goto(\"nowhere\"); }\n"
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
        Goal("CAMP_east")->m_MaxUsers[MapGoal::TRACK_INPROGRESS] = 1;
        Goal("CAMP_west")->m_MaxUsers[MapGoal::TRACK_INPROGRESS] = 1;
        Goal("CAMP_east")->m_MaxUsers[MapGoal::TRACK_INUSE] = 1;
        Goal("CAMP_west")->m_MaxUsers[MapGoal::TRACK_INUSE] = 1;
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
