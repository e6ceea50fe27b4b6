// The script type Goal: how goal scripts define goals, the properties and
// selection limits they set, the objects scripts construct, and the error
// text of every method given a wrong kind of argument.
#include "ScriptGoalWorld.h"

#include <string>

namespace
{
// Provides one goal script that names its goal and one that does not, and starts the library with
// both in place. Tests work on two kinds of goal: the template that a goal script leaves in the
// ScriptGoals table, fetched by Defined, and goals that a test script builds and stores in a
// global, fetched by GlobalGoal. RunLogged serves the tests that expect a script to fail.
class GoalType : public ScriptGoalWorld
{
  protected:
    void SetUp() override
    {
        ScriptGoalWorld::SetUp();
        // Initialize is set and then overwritten with null to show that the null is ignored. Extra
        // is not a built-in property, so it goes to the goal's field table.
        GoalScript("goal_named.gm", "this.Name = \"watch\"; this.Parent = \"HighLevel\";"
                                    "this.Initialize = function() { this.Ready = 1; };"
                                    "this.Initialize = null; this.Extra = 7;"
                                    "this.LimitToClass(1, 2); this.GetPriorityDelay = 0.5;");
        GoalScript("goal_nameless.gm", "this.Parent = \"HighLevel\";");
        Start();
        Machine()->SetDebugMode(true);
    }

    // runs a script text; the error lines it left
    std::string RunLogged(const std::string& text)
    {
        // Cleared before the run, so text left by an earlier script cannot satisfy a check.
        engine.errors.clear();
        Machine()->GetLog().Reset();
        Machine()->ExecuteString(text.c_str());
        std::string log;
        for (const std::string& line : engine.errors)
            log += line + "\n";
        // The flag is passed by reference; GetEntry clears it after the first entry, and the loop
        // ends at null.
        bool first = true;
        for (const char* e = Machine()->GetLog().GetEntry(first); e;
             e = Machine()->GetLog().GetEntry(first))
            log += e;
        return log;
    }

    // Returns null if the ScriptGoals table does not exist, so tests check the pointer before
    // using it.
    AiState::ScriptGoal* Defined(const char* name)
    {
        gmTableObject* goals = Global("ScriptGoals").GetTableObjectSafe();
        return goals ? ScriptGoalOf(Machine(), goals->Get(Machine(), name)) : nullptr;
    }
    AiState::ScriptGoal* GlobalGoal(const char* name)
    {
        return ScriptGoalOf(Machine(), Global(name));
    }
};

struct ErrorCase
{
    const char* call;
    // Part of the expected log, found anywhere in it.
    const char* text;
};
} // namespace

TEST_F(GoalType, AGoalScriptDefinesItsGoalOnlyWhenItSetsAName)
{
    AiState::ScriptGoal* watch = Defined("watch");
    ASSERT_TRUE(watch);
    EXPECT_EQ(watch->GetParentName(), "HighLevel");
    // Scripts give the delay in seconds and the goal keeps milliseconds, so 0.5 becomes 500.
    EXPECT_EQ(watch->GetGetPriorityDelay(), 500);
    // Classes 1 and 2 set bits 1 and 2: 2 + 4 = 6.
    EXPECT_EQ(static_cast<obuint32>(watch->OnlyClass().m_Flags), 0x6u);
    // a null write keeps the earlier callback
    EXPECT_TRUE(watch->GetCallback(AiState::ScriptGoal::ON_INIT));
    // The template belongs to no bot; only a bot's copy has a client.
    EXPECT_FALSE(watch->GetClient());
    gmTableObject* goals = Global("ScriptGoals").GetTableObjectSafe();
    ASSERT_TRUE(goals);
    // One entry, although two goal scripts were provided: the one without a name adds nothing.
    EXPECT_EQ(goals->Count(), 1);
}

TEST_F(GoalType, ABotsCopyKeepsTheSettingsAndAFieldTableOfItsOwn)
{
    ClientPtr bot = AddBot(1, 1, 0.f);
    ASSERT_TRUE(bot);
    AiState::ScriptGoal* copy = BotGoal(bot, "watch");
    ASSERT_TRUE(copy);
    EXPECT_NE(copy, Defined("watch"));
    EXPECT_EQ(copy->GetClient(), bot.get());
    EXPECT_EQ(static_cast<obuint32>(copy->OnlyClass().m_Flags), 0x6u);
    EXPECT_EQ(copy->GetGetPriorityDelay(), 500);
    // the copy's Initialize ran on its own table; the template's stays as it was
    Machine()->GetGlobals()->Set(Machine(), "Copy", gmVariable(copy->GetScriptObject(Machine())));
    Machine()->GetGlobals()->Set(Machine(), "Template",
                                 gmVariable(Defined("watch")->GetScriptObject(Machine())));
    // Ready shows where Initialize ran, and Extra shows that fields set by the goal script are
    // carried over to the copy. Bot is filled in for the copy only.
    Run("global R = Copy.Ready; global E = Copy.Extra; global T = Template.Ready; "
        "global B = Copy.Bot; global TB = Template.Bot;");
    EXPECT_EQ(Global("R").GetIntSafe(-1), 1);
    EXPECT_EQ(Global("E").GetIntSafe(-1), 7);
    EXPECT_TRUE(Global("T").IsNull());
    EXPECT_FALSE(Global("B").IsNull());
    EXPECT_TRUE(Global("TB").IsNull());
}

TEST_F(GoalType, SelectionLimitsFillTheirMasks)
{
    Run("global G = Goal(\"limits\");"
        "G.LimitToNoClass(1); G.LimitToWeapon(3, 70); G.LimitToTargetClass(4);"
        "G.LimitToNoTarget(); G.LimitToTeam(33);");
    AiState::ScriptGoal* goal = GlobalGoal("G");
    ASSERT_TRUE(goal);
    // LimitToNoClass starts from all bits and removes the named one: 0xFFFFFFFF without bit 1 is
    // 0xFFFFFFFD.
    EXPECT_EQ(static_cast<obuint32>(goal->OnlyClass().m_Flags), 0xFFFFFFFDu);
    // The weapon mask spans two 64-bit words: weapon 3 is bit 3 of the low word, and weapon 70 is
    // bit 70 - 64 = 6 of the high word.
    EXPECT_EQ(goal->m_OnlyWeapon.m_Lo, obuint64(1) << 3);
    EXPECT_EQ(goal->m_OnlyWeapon.m_Hi, obuint64(1) << 6);
    // Target class 4 gives 0x10, and LimitToNoTarget adds bit 0, which stands for having no
    // target.
    EXPECT_EQ(static_cast<obuint32>(goal->m_OnlyTargetClass.m_Flags), 0x11u);
    // Team 33 wraps around in the 32-bit mask to bit 33 - 32 = 1.
    EXPECT_EQ(static_cast<obuint32>(goal->OnlyTeam().m_Flags), 0x2u);

    // a bad parameter keeps the bits of those before it
    RunLogged("G.LimitToRole(2, \"x\", 4);");
    EXPECT_EQ(static_cast<obuint32>(goal->OnlyRole().m_Flags), 0x4u);
}

TEST_F(GoalType, PropertiesTakeOnlyTheirKindAndReadBack)
{
    // Priority accepts an int as well as a float. The later writes to Name, Priority and
    // AimWeaponId have the wrong kind and leave the old values, so the reads give "props", 2 and
    // 0.
    Run("global G = Goal(\"props\");"
        "G.Priority = 2; G.Disable = 1; G.AutoAdd = 0; G.AimVector = Vector3(1, 2, 3);"
        "G.AutoReleaseAim = 0; G.Name = 7; G.Priority = \"high\"; G.AimWeaponId = 2.5;"
        "global P = G.Priority; global D = G.Disable; global A = G.AutoAdd;"
        "global N = G.Name; global EV = G.Events; global W = G.AimWeaponId;"
        "global RA = G.AutoReleaseAim; global DB = G.Debug; G.Debug = 5; global DB2 = G.Debug;");
    EXPECT_FLOAT_EQ(Global("P").GetFloatSafe(), 2.f);
    EXPECT_EQ(Global("D").GetIntSafe(-1), 1);
    EXPECT_EQ(Global("A").GetIntSafe(-1), 0);
    EXPECT_STREQ(Global("N").GetCStringSafe(""), "props");
    EXPECT_TRUE(Global("EV").IsNull());
    EXPECT_EQ(Global("W").GetIntSafe(-1), 0);
    EXPECT_EQ(Global("RA").GetIntSafe(-1), 0);
    // Writing 5 to Debug has no effect, as it still reads 0 afterwards.
    EXPECT_EQ(Global("DB2").GetIntSafe(-1), 0);
    AiState::ScriptGoal* goal = GlobalGoal("G");
    ASSERT_TRUE(goal);
    EXPECT_EQ(goal->GetAimVector(), Vector3f(1.f, 2.f, 3.f));
    EXPECT_TRUE(goal->IsUserDisabled());
}

TEST_F(GoalType, ConstructingAGoalNeedsItsNameAndTheObjectFreesIt)
{
    // The failed constructor ends the script before the assignment, so X keeps the 1 it was given
    // first.
    RunLogged("global X = 1; X = Goal();");
    EXPECT_EQ(Global("X").GetIntSafe(-1), 1);
    // goals made and dropped by scripts go with their objects (the leak check
    // of the sanitizer build sees any left behind)
    Run("for (i = 0; i < 20; i += 1) { g = Goal(\"tmp\" + i); g.Extra = i; }");
    // A full collection frees the dropped objects at once, so a goal not released with its object
    // would show up as a leak.
    Machine()->CollectGarbage(true);
    Run("global Kept = Goal(\"kept\"); global KeptName = Kept.Name;");
    EXPECT_STREQ(Global("KeptName").GetCStringSafe(""), "kept");
}

TEST_F(GoalType, ForkedThreadsAreListedOnceAndAKillOfTheOwnThreadEndsIt)
{
    // The first thread only blocks, so it is still alive when KillThread is called with its id.
    // The second kills itself, and nothing after that call may run. Variables inside a script
    // function are local, hence the repeated global.
    Run("global G = Goal(\"threads\");"
        "global F = G.ForkThread(function() { block(1000); });"
        "global K = G.KillThread(F);"
        "global After = 0; global Own = 0;"
        "G.ForkThread(function() { global Own = threadId(); this.KillThread(Own); "
        "global After = 1; });");
    EXPECT_GT(Global("F").GetIntSafe(0), 0);
    EXPECT_EQ(Global("K").GetIntSafe(-1), 1);
    EXPECT_EQ(RunLogged("global Z = 0;"), "");
    // Gives the second thread its chance to run before the results are read.
    Frame();
    EXPECT_GT(Global("Own").GetIntSafe(0), 0);
    // Own holds a thread id while After is still 0, so the thread started and stopped right at its
    // own kill.
    EXPECT_EQ(Global("After").GetIntSafe(-1), 0);
    EXPECT_TRUE(engine.errors.empty());
}

TEST_F(GoalType, MarksTakeAMapGoalNullOrNothing)
{
    ClientPtr bot = AddBot(1, 1, 0.f);
    ASSERT_TRUE(bot);
    AiState::ScriptGoal* copy = BotGoal(bot, "watch");
    ASSERT_TRUE(copy);
    MapGoalPtr east = Goal("CAMP_east");
    // With a single slot, a mark that was not given back would keep the goal full.
    east->m_MaxUsers[MapGoal::TRACK_INUSE] = 1;
    Machine()->GetGlobals()->Set(Machine(), "W", gmVariable(copy->GetScriptObject(Machine())));
    Machine()->GetGlobals()->Set(Machine(), "East", gmVariable(east->GetScriptObject(Machine())));
    // Passing null gives back the mark made just before it, so the user count returns to 0.
    Run("global A = W.MarkInUse(East); global B = W.MarkInUse(null);");
    EXPECT_EQ(Global("A").GetIntSafe(-1), 1);
    EXPECT_EQ(Global("B").GetIntSafe(-1), 0);
    EXPECT_EQ(InUse(east, 1), 0);
    // Without an argument the mark goes to the goal's own MapGoal, which therefore has to be set
    // first.
    Run("W.MapGoal = East; global C = W.MarkInUse(); global D = W.BlackboardIsDelayed(East);");
    EXPECT_EQ(Global("C").GetIntSafe(-1), 1);
    EXPECT_EQ(Global("D").GetIntSafe(-1), 0);
    EXPECT_EQ(InUse(east, 1), 1);
    // a full goal: the mark of the own goal fails, ends the thread and the goal
    east->m_MaxUsers[MapGoal::TRACK_INUSE] = 0;
    // The failing call ends the thread before its result is stored, and the statement after it
    // does not run either, so E is neither the result nor 6 but still 5.
    Run("global E = 5; E = W.MarkInUse(); global E = 6;");
    EXPECT_EQ(Global("E").GetIntSafe(-1), 5);
    EXPECT_TRUE(copy->IsFinished());
}

TEST_F(GoalType, EveryMethodNamesAWrongKindOfArgument)
{
    // One goal serves all cases. It has no MapGoal, which is what BlackboardDelay(10) needs for
    // its error about this.MapGoal.
    Run("global G = Goal(\"errors\");");
    // Request priorities run from 0 to 9, so 10 and -1 are the nearest values outside, and a very
    // large negative number must be reported unchanged. The last case takes a method off its
    // object and calls it bare, so it has no goal to work on.
    const ErrorCase cases[] = {
        {"G.LimitToClass(\"a\");", "expecting param 0 as int, got string"},
        {"G.LimitToClass();", "expecting 1 param(s)"},
        {"G.LimitToWeapon(1.5);", "expecting param 0 as int, got float"},
        {"G.LimitTo(5);", "expecting param 0 as function, got int"},
        {"G.LimitTo(null, \"x\");", "expecting param 1 as float or int, got string"},
        {"G.LimitTo(null, 1, 1.5);", "expecting param 2 as int, got float"},
        {"G.ForkThread(1);", "expecting param 0 as function, got int"},
        {"G.KillThread(\"a\");", "expecting param 0 as int, got string"},
        {"G.Goto(\"a\");", "expecting param 1 as vector or table, got string"},
        {"G.Goto({1});", "expecting param 1 as table of vectors, got int"},
        {"G.GotoAsync(1);", "expecting param 0 as vec3, got int"},
        {"G.RouteTo(1);", "Expected MapGoal as parameter 0, got int"},
        {"G.GetPathFailureDetails(1);", "expecting param 0 as table, got int"},
        {"G.AddAimRequest(\"a\");", "expecting param 0 as int, got string"},
        {"G.AddAimRequest(1, 2);", "expecting param 1 as string, got int"},
        {"G.AddAimRequest(1, \"facing\", 2);", "expecting param 2 as vector3, got int"},
        {"G.AddAimRequest(1, \"sideways\");", "Invalid Aim Type"},
        {"G.AddWeaponRequest(\"a\");", "expecting param 0 as int, got string"},
        {"G.AddWeaponRequest(1, \"a\");", "expecting param 1 as int, got string"},
        {"G.AddWeaponRequest(3);", "Unable to add weapon request. Too many!"},
        {"G.AddWeaponRequest(10, 3);", "priority 10 is outside 0..9"},
        {"G.AddWeaponRequest(-1, 3);", "priority -1 is outside 0..9"},
        {"G.AddAimRequest(10);", "priority 10 is outside 0..9"},
        {"G.AddAimRequest(-2147483647, \"facing\");", "priority -2147483647 is outside 0..9"},
        {"G.UpdateWeaponRequest(\"a\");", "expecting param 0 as int, got string"},
        {"G.UpdateWeaponRequest(3);", "Unable to update weapon request. Not Found!"},
        {"G.BlockForWeaponChange(\"a\");", "expecting param 0 as int, got string"},
        {"G.BlockForWeaponFire(\"a\");", "expecting param 0 as int, got string"},
        {"G.BlockForVoiceMacro(1, \"a\");", "expecting param 1 as int, got string"},
        {"G.AddFinishCriteria(1);", "expecting 2 param(s)"},
        {"G.ClearFinishCriteria(\"a\");", "expecting param 0 as int, got string"},
        {"G.QueryGoals(1);", "expecting param 0 as table, got int"},
        {"G.WatchForMapGoalsInRadius(\"a\", 5);",
         "expecting param 0 gameentity or int param. got string"},
        {"G.WatchForMapGoalsInRadius(1, \"r\");", "expecting param 1 as float or int"},
        {"G.WatchForMapGoalsInRadius(1, 5, 3);", "expecting param 2 as string, got int"},
        {"G.WatchForMapGoalsInRadius(1, 5, \"x\", 3);", "expecting param 3 as table, got int"},
        {"G.WatchForEntityCategory({});", "Expected Radius"},
        {"G.WatchForEntityCategory({Radius = 5, Category = {\"a\"}});",
         "expected int, got string: a"},
        {"G.DelayGetPriority(\"a\");", "expecting param 0 as float or int"},
        {"G.BlackboardDelay(\"a\");", "expecting param 0 as float or int"},
        {"G.BlackboardDelay(10);", "this.MapGoal is null"},
        {"G.BlackboardDelay(1, \"x\");", "expecting MapGoal or int, got string: x"},
        {"G.BlackboardIsDelayed(\"x\");", "expecting MapGoal, got string: x"},
        {"G.MarkInProgress(\"x\");", "expecting MapGoal, got string: x"},
        {"G.MarkInUse(2);", "expecting MapGoal, got int: 2"},
        {"f = G.IsActive; f();", "Script Function on NULL object"},
    };
    for (const ErrorCase& c : cases)
    {
        // The log is kept so that a failing case can print what was really reported next to the
        // call.
        const std::string log = RunLogged(c.call);
        EXPECT_NE(log.find(c.text), std::string::npos) << c.call << "\n" << log;
    }
}
