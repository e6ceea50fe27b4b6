// Goal queries from scripts and for bots, criteria, routes and the MapGoal
// script class, with the library running against the stand-in engine.
#include "GoalTestSupport.h"

#include "Criteria.h"

#include <cstdlib>
#include <map>

namespace
{
// Starts a map holding two script-defined goal types and five goals whose team masks, group, role
// and disabled state differ, so that each query filter has something to keep and something to
// drop. The helpers run a script and return its log, turn a GetGoals result into one string, or
// connect a bot. The expected lists in the tests depend on the order in which SetUp adds the
// goals.
class GoalQueryTest : public GoalTest
{
  protected:
    void SetUp() override
    {
        GoalTest::SetUp();
        TypeScript("mapgoal_defend.gm", "this.GoalType = \"defend\";");
        // The default priority 2.0 puts flag goals ahead of defend goals, which keep 1, wherever a
        // query sorts by priority.
        TypeScript("mapgoal_flag.gm", "this.GoalType = \"flag\"; this.DefaultPriority = 2.0;");
        Initialise();
        StartMap();
        // Team is a bit mask with bit n for team n: DEFEND_a is open to team 1 only and DEFEND_b
        // to team 2 only. The flags set no mask, and a query for team 2 finds them.
        Add(Def("defend", "a").Int("Team", 1 << 1));
        Add(Def("defend", "b").Int("Team", 1 << 2))->SetGroupName("north");
        Add(Def("flag", "c"))->SetGroupName("north");
        // FLAG_d is the one goal with a role, so a query for another role, or for a bot without
        // role 3, loses just this goal.
        Add(Def("flag", "d"))->m_RoleMask.SetFlag(3);
        // This goal must be missing from every expected list, even that of a query without
        // arguments.
        Add(Def("defend", "off"))->SetDisabled(true);
    }

    // runs a script text; the machine's log lines it left
    std::string RunLogged(const std::string& text)
    {
        // Both sinks are emptied first, so the returned text can only come from this script.
        Machine()->GetLog().Reset();
        engine.errors.clear();
        Machine()->ExecuteString(text.c_str());
        std::string log;
        // Engine errors and the machine's own log are joined, so a test finds its message
        // whichever of the two received it.
        for (const std::string& line : engine.errors)
            log += line + "\n";
        // GetEntry takes the flag by reference and clears it, which is how the loop moves from the
        // first entry to the following ones.
        bool first = true;
        for (const char* e = Machine()->GetLog().GetEntry(first); e;
             e = Machine()->GetLog().GetEntry(first))
            log += e;
        return log;
    }

    // the names a GetGoals call put into its table, in result order
    std::string QueryNames(const std::string& arguments)
    {
        // The arguments are pasted right after T and so must bring their own leading comma: ", 2"
        // makes the call GetGoals(T, 2). Each name is followed by a space, which is why the
        // expected strings end in one; a query that finds nothing gives an empty string.
        Run("global T = {}; global N = GetGoals(T" + arguments +
            "); global S = \"\"; for (i = 0; i < N; i += 1) { S = S + T[i].GetName() + \" \"; }");
        return Global("S").GetCStringSafe("<none>");
    }

    // The bot always takes client index 1, so a test can have one such bot. The client is fetched
    // once the connect event has been handled and before the first frame runs.
    ClientPtr ConnectBot(int team, int playerClass)
    {
        engine.positions[1] = Vector3f(0.f, 0.f, 0.f);
        Event_SystemClientConnected joined = {1, True, team, playerClass};
        BotSendGlobalEvent(MessageHelper(GAME_CLIENTCONNECTED, &joined, sizeof(joined)));
        ClientPtr bot = g_GameManager->GetGame()->GetClientByIndex(1);
        Frame();
        // Team and class are written again after the frame, so the queries see the requested
        // values whatever the frame did to them.
        bot->m_Team = team;
        bot->m_Class = playerClass;
        return bot;
    }
};

// Gives the type hash as decimal text to paste into a script. Script ints are signed 32-bit, hence
// the cast: a hash of 0xFFFFFFFE would be written as -2. Letter case does not matter, as the hash
// of "FLAG" also selects the flag type.
std::string HashArg(const char* type)
{
    return std::to_string(static_cast<int>(Utils::MakeHash32(type, false)));
}

struct QueryCase
{
    const char* name;
    // A std::string and not a literal, because some argument lists are put together with HashArg
    // at run time.
    std::string arguments;
    const char* expected;
};
} // namespace

TEST_F(GoalQueryTest, ScriptQueriesSelectAndOrderGoals)
{
    // The arguments after the table are team, then name pattern or type, then options. Team 0 or
    // null does not filter: the "types and group" case passes 0 and still gets DEFEND_b, which is
    // open to team 2 only. In that case the two types allow a, b, c and d, and the group "north"
    // leaves b and c.
    const QueryCase cases[] = {
        {"everything enabled, in list order", "", "DEFEND_a DEFEND_b FLAG_c FLAG_d "},
        {"team 2", ", 2", "DEFEND_b FLAG_c FLAG_d "},
        {"name pattern sorted", ", null, \"defend_.*\", {Sort=\"name\"}", "DEFEND_a DEFEND_b "},
        {"type hash", ", 0, " + HashArg("flag"), "FLAG_c FLAG_d "},
        {"types and group",
         ", 0, {" + HashArg("defend") + ", " + HashArg("FLAG") + "}, {Group=\"north\"}",
         "DEFEND_b FLAG_c "},
        {"role mask without goal's role", ", 0, null, {Role=4}", "DEFEND_a DEFEND_b FLAG_c "},
        {"priority then name", ", 0, null, {Sort=\"priority_name\"}",
         "FLAG_c FLAG_d DEFEND_a DEFEND_b "},
        {"unknown sort keeps list order", ", 0, null, {Sort=\"sideways\"}",
         "DEFEND_a DEFEND_b FLAG_c FLAG_d "},
    };
    for (const QueryCase& c : cases)
        EXPECT_EQ(QueryNames(c.arguments), c.expected) << c.name;
}

TEST_F(GoalQueryTest, ScriptQueryArgumentErrors)
{
    // Parameters are numbered from 0 in these messages, the result table being param 0. Nine types
    // are one more than a query can hold, so that case sits right at the limit.
    const struct
    {
        const char* script;
        const char* message;
    } cases[] = {
        {"GetGoals(3);", "expecting param 0 as table, got int"},
        {"GetGoals({}, \"x\");", "expecting param 1 as int, got string"},
        {"GetGoals({}, 0, 1.5);", "expecting param 2 as string or int or table, got float"},
        {"GetGoals({}, 0, {1,2,3,4,5,6,7,8,9});",
         "maximum count of goal types in query is 8, got 9"},
        {"GetGoals({}, 0, {1,\"a\"});", "expecting param 2 as table of int, got table of string"},
        {"GetGoals({}, 0, null, 5);", "expecting param 3 as table, got int"},
    };
    // Only part of the log has to match, so the machine may add its own text around the message.
    for (const auto& c : cases)
        EXPECT_NE(RunLogged(c.script).find(c.message), std::string::npos) << c.script;
}

TEST_F(GoalQueryTest, BotQueriesUsePrioritySlotsAndOwnership)
{
    ClientPtr bot = ConnectBot(2, 3);
    MapGoalPtr a = Goal("DEFEND_a");
    MapGoalPtr c = Goal("FLAG_c");
    MapGoalPtr d = Goal("FLAG_d");
    // Without role 3 the bot cannot be given FLAG_d, which leaves FLAG_c as the only flag it can
    // get.
    bot->m_RoleMask.ClearAll();

    // A type hash of 0 means any type: the result holds a flag and a defend goal.
    GoalManager::Query query(0, bot.get());
    Goals().GetGoals(query);
    // team 2 and no role 3: b and c; c's priority 2 sorts first
    ASSERT_EQ(query.m_List.size(), 2u);
    EXPECT_EQ(query.m_List[0], c);

    // a goal not available to team 2 still counts when the bot holds it
    a->m_CurrentOwner = bot->GetGameEntity();
    // priority 0 for the bot's team and class is never chosen
    c->SetPriorityForClass(2, 3, 0.f);
    // no free in-use slot for the bot's team
    Goal("DEFEND_b")->m_MaxUsers[MapGoal::TRACK_INUSE] = 0;
    // The same query object runs again, and one goal after an earlier two shows that the list is
    // rebuilt, not appended to. DEFEND_b has no slot, FLAG_c has priority 0 and FLAG_d needs role
    // 3, so only the goal the bot holds is left.
    Goals().GetGoals(query);
    ASSERT_EQ(query.m_List.size(), 1u);
    EXPECT_EQ(query.m_List[0], a);

    // without a bot the zero priority does not matter
    GoalManager::Query plain(Utils::MakeHash32("flag", false));
    plain.NoFilters();
    Goals().GetGoals(plain);
    // Both flags count here: FLAG_c despite its priority 0 for team 2, class 3, and FLAG_d despite
    // its role.
    EXPECT_EQ(plain.m_List.size(), 2u);
    (void)d;
}

// the bot's previous goal keeps its tie bonus for 15 s after it was chosen, however late the
// game clock
TEST_F(GoalQueryTest, ThePreviousGoalStaysPreviousForFifteenSecondsAtAnyGameTime)
{
    ClientPtr bot = ConnectBot(2, 3);
    MapGoalPtr b = Goal("DEFEND_b");
    bot->m_RoleMask.ClearAll();
    // The second time is 4950 ms short of the largest int. For a goal chosen 1000 ms ago, adding
    // 15000 to the stored time would give 2147492697 and overflow, while the difference between
    // now and that time is still 1000.
    for (int now : {100050, 2147478697})
    {
        // The limit is inclusive: 15000 ms still counts as previous and 15001 does not.
        for (int ago : {1000, 15000, 15001})
        {
            IGame::m_GameMsec = now;
            // Set anew in each round, because the query clears the pointer once the time is over.
            bot->m_PreviousGoal = b.get();
            bot->m_PreviousGoalTime = now - ago;
            GoalManager::Query query(0, bot.get());
            Goals().GetGoals(query);
            ASSERT_EQ(query.m_List.size(), 2u);
            // The query itself drops the old goal, as nothing else runs between the assignment and
            // this check.
            EXPECT_EQ(bot->m_PreviousGoal, ago <= 15000 ? b.get() : nullptr) << now << " " << ago;
        }
    }
}

// a query team outside 1..4 has no user counts: it reads 0 users, so only a
// goal whose maximum is 0 has no free slot for it
TEST_F(GoalQueryTest, SlotTestsOfATeamOutsideTheFourReadNoUsers)
{
    MapGoalPtr c = Goal("FLAG_c");
    // Opens FLAG_c to team 5, so that the team filter lets it through and the slot test decides
    // the outcome.
    c->SetAvailable(5, true);
    GoalManager::Query query(Utils::MakeHash32("flag", false));
    query.Team(5);
    Goals().GetGoals(query);
    ASSERT_EQ(query.m_List.size(), 1u);
    EXPECT_EQ(query.m_List[0], c);
    for (int category : {MapGoal::TRACK_INPROGRESS, MapGoal::TRACK_INUSE})
    {
        // Both maxima are raised again in each round, so only the category under test can be full.
        // With 0 users read, 0 of 10000 leaves a free slot and 0 of 0 does not.
        c->m_MaxUsers[MapGoal::TRACK_INPROGRESS] = 10000;
        c->m_MaxUsers[MapGoal::TRACK_INUSE] = 10000;
        c->m_MaxUsers[category] = 0;
        Goals().GetGoals(query);
        EXPECT_TRUE(query.m_List.empty()) << category;
    }
}

// Checks that a tracker's count on a goal comes and goes with the tracker: set, reset, set again
// and then released by the destructor.
TEST_F(GoalQueryTest, TrackersCountUsersOnlyForRealTeams)
{
    MapGoalPtr a = Goal("DEFEND_a");
    {
        Trackers trackers;
        trackers.InProgress.Set(a, 2);
        // Teams 0 and 9 have no counter. Setting them must be harmless, and reading team 0 gives
        // 0.
        trackers.InUse.Set(a, 0);
        trackers.InUse.Set(a, 9);
        EXPECT_EQ(a->GetCurrentUsers(MapGoal::TRACK_INPROGRESS, 2), 1);
        EXPECT_EQ(a->GetCurrentUsers(MapGoal::TRACK_INUSE, 0), 0);
        trackers.Reset();
        EXPECT_EQ(a->GetCurrentUsers(MapGoal::TRACK_INPROGRESS, 2), 0);
        // Counted once more after Reset, so the destructor at the end of the block has a user to
        // take back; without this line the last check would pass even if it did nothing.
        trackers.InProgress.Set(a, 2);
    }
    EXPECT_EQ(a->GetCurrentUsers(MapGoal::TRACK_INPROGRESS, 2), 0);
}

TEST_F(GoalQueryTest, RoutesAreTakenByWeight)
{
    ClientPtr bot = ConnectBot(1, 1);
    MapGoalPtr target = Add(Def("defend", "target"));
    MapGoalPtr start = Add(Def("defend", "start"));
    start->m_Radius = 500.f;
    MapGoalPtr light = Goal("DEFEND_a");
    MapGoalPtr heavy = Goal("FLAG_c");
    // The two end goals get different positions because the position in the result is all that
    // tells which route was taken.
    light->m_Position = Vector3f(10.f, 0.f, 0.f);
    heavy->m_Position = Vector3f(20.f, 0.f, 0.f);
    ASSERT_TRUE(target->AddRoute(start, light, 1.f));
    ASSERT_TRUE(target->AddRoute(start, heavy, 3.f));
    // the same pair again keeps the first weight
    ASSERT_TRUE(target->AddRoute(start, light, 100.f));
    // A route without an end goal is refused.
    EXPECT_FALSE(target->AddRoute(start, MapGoalPtr(), 1.f));

    int viaHeavy = 0;
    const int runs = 4000;
    for (unsigned seed = 1; seed <= 4; ++seed)
    {
        // Fixed seeds make the picks repeatable with a given C library, and using four of them
        // keeps the result from hanging on one sequence.
        srand(seed);
        for (int i = 0; i < runs / 4; ++i)
        {
            DestinationVector out;
            ASSERT_TRUE(target->RouteTo(bot.get(), out, 0.f));
            ASSERT_EQ(out.size(), 1u);
            if (out[0].m_Position == heavy->m_Position)
                ++viaHeavy;
        }
    }
    // The weights 1 and 3 give the heavy route 3/4 of the picks. Over 4000 runs the standard
    // deviation is about 0.007, so a margin of 0.03 is more than four times the expected scatter.
    EXPECT_NEAR(static_cast<double>(viaHeavy) / runs, 0.75, 0.03);

    // end goals the bot may not use leave the goal's own position
    light->SetDisabled(true);
    heavy->SetPriorityForClass(1, 1, 0.f);
    target->m_Position = Vector3f(7.f, 8.f, 9.f);
    DestinationVector out;
    // RouteTo returns false but still fills the vector, so a caller has a destination either way:
    // the goal's own position with the radius passed in, here 40.
    EXPECT_FALSE(target->RouteTo(bot.get(), out, 40.f));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].m_Position, Vector3f(7.f, 8.f, 9.f));
    EXPECT_FLOAT_EQ(out[0].m_Radius, 40.f);
}

TEST_F(GoalQueryTest, CriteriaTruthTable)
{
    ClientPtr bot = ConnectBot(2, 1);
    // Only entity 40 is created; index 41 stands for an entity that is gone.
    Created(40, Vector3f(0.f, 0.f, 0.f));
    MapGoalPtr b = Goal("DEFEND_b");
    // Flag 5 is set and flag 6 is clear, which the flag cases below rely on.
    engine.flagBits = 1 << 5;
    Msg_HealthArmor health = {40, 100, 0, 0};
    engine.answers[GEN_MSG_GETHEALTHARMOR] = AnswerWith(health);

    // The three lambdas build script values by hand. The type tag says which union member is
    // valid, so both have to be set together.
    auto entity = [](int index)
    {
        obUserData data;
        data.m_DataType = obUserData::dtEntity;
        data.udata.m_Entity = GameEntity(static_cast<obint16>(index), 1).AsInt();
        return data;
    };
    auto integer = [](int value)
    {
        obUserData data;
        data.m_DataType = obUserData::dtInt;
        data.udata.m_Int = value;
        return data;
    };
    auto real = [](float value)
    {
        obUserData data;
        data.m_DataType = obUserData::dtFloat;
        data.udata.m_Float = value;
        return data;
    };
    obUserData text;
    text.m_DataType = obUserData::dtString;
    // Text that looks like a number on purpose: if it were read as 50, the case "health 40 > a
    // text" would fail, but it counts as 0 and 40 > 0 holds.
    text.udata.m_String = "50";
    // Negation flips a real comparison: 40 == 40 is true and comes out false. Where there is
    // nothing to compare, as without an operator or with an unknown goal, the result is the
    // negation bit itself. The deleted test ignores that bit, and a criterion without a kind is
    // false even when negated.
    struct Case
    {
        const char* name;
        CheckCriteria::eCriteria kind;
        obUserData subject;
        obUserData operand;
        CheckCriteria::Operator op;
        bool negated;
        bool holds;
    } cases[] = {
        {"live entity not deleted", CheckCriteria::ON_ENTITY_DELETED, entity(40), integer(0),
         CheckCriteria::OP_NONE, false, false},
        {"gone entity deleted", CheckCriteria::ON_ENTITY_DELETED, entity(41), integer(0),
         CheckCriteria::OP_NONE, false, true},
        {"negation ignored for deleted", CheckCriteria::ON_ENTITY_DELETED, entity(41), integer(0),
         CheckCriteria::OP_NONE, true, true},
        {"flag set", CheckCriteria::ON_ENTITY_FLAG, entity(40), integer(5), CheckCriteria::OP_NONE,
         false, true},
        {"flag set, negated", CheckCriteria::ON_ENTITY_FLAG, entity(40), integer(5),
         CheckCriteria::OP_NONE, true, false},
        {"flag clear", CheckCriteria::ON_ENTITY_FLAG, entity(40), integer(6),
         CheckCriteria::OP_NONE, false, false},
        {"health 40 < 50", CheckCriteria::ON_ENTITY_HEALTH, entity(40), integer(50),
         CheckCriteria::OP_LESSTHAN, false, true},
        {"health 40 > 50", CheckCriteria::ON_ENTITY_HEALTH, entity(40), integer(50),
         CheckCriteria::OP_GREATERTHAN, false, false},
        {"health 40 == 40, negated", CheckCriteria::ON_ENTITY_HEALTH, entity(40), integer(40),
         CheckCriteria::OP_EQUALS, true, false},
        // a float operand is cut toward zero, past the int range to its ends;
        // any other kind counts as 0
        {"health 40 == 40.9", CheckCriteria::ON_ENTITY_HEALTH, entity(40), real(40.9f),
         CheckCriteria::OP_EQUALS, false, true},
        {"health 40 > -39.9", CheckCriteria::ON_ENTITY_HEALTH, entity(40), real(-39.9f),
         CheckCriteria::OP_GREATERTHAN, false, true},
        {"health 40 < 3e9", CheckCriteria::ON_ENTITY_HEALTH, entity(40), real(3e9f),
         CheckCriteria::OP_LESSTHAN, false, true},
        {"health 40 > -3e9", CheckCriteria::ON_ENTITY_HEALTH, entity(40), real(-3e9f),
         CheckCriteria::OP_GREATERTHAN, false, true},
        {"health 40 > a text", CheckCriteria::ON_ENTITY_HEALTH, entity(40), text,
         CheckCriteria::OP_GREATERTHAN, false, true},
        {"health without operator: negation bit", CheckCriteria::ON_ENTITY_HEALTH, entity(40),
         integer(40), CheckCriteria::OP_NONE, true, true},
        {"ammo of a weapon not carried", CheckCriteria::ON_ENTITY_WEAPONHASAMMO, entity(40),
         integer(3), CheckCriteria::OP_NONE, false, false},
        {"ammo of a weapon not carried, negated", CheckCriteria::ON_ENTITY_WEAPONHASAMMO,
         entity(40), integer(3), CheckCriteria::OP_NONE, true, true},
        {"goal available to team 2", CheckCriteria::ON_MAPGOAL_AVAILABLE, entity(40),
         integer(b->GetSerialNum()), CheckCriteria::OP_NONE, false, true},
        {"unknown goal: negation bit", CheckCriteria::ON_MAPGOAL_AVAILABLE, entity(40), integer(-5),
         CheckCriteria::OP_NONE, true, true},
        {"no kind", CheckCriteria::NONE, entity(40), integer(0), CheckCriteria::OP_NONE, true,
         false},
    };
    for (const Case& c : cases)
    {
        CheckCriteria crit;
        crit.m_Criteria = c.kind;
        crit.m_Subject = c.subject;
        // Only the first operand matters to the kinds tested here.
        crit.m_Operand[0] = c.operand;
        crit.m_Operator = c.op;
        crit.m_Negated = c.negated;
        EXPECT_EQ(crit.Check(bot.get()), c.holds) << c.name;
    }

    // a health message that fails never holds, negated or not
    engine.answers.erase(GEN_MSG_GETHEALTHARMOR);
    CheckCriteria failed;
    failed.m_Criteria = CheckCriteria::ON_ENTITY_HEALTH;
    failed.m_Subject = entity(40);
    failed.m_Operator = CheckCriteria::OP_LESSTHAN;
    // Negated on purpose: if the failure counted as an ordinary false, negation would turn it into
    // true.
    failed.m_Negated = true;
    EXPECT_FALSE(failed.Check(bot.get()));

    CheckCriteria words;
    EXPECT_TRUE(words.ParseOperator(Utils::MakeHash32("EQUALS", false)));
    EXPECT_EQ(words.m_Operator, CheckCriteria::OP_EQUALS);
    EXPECT_TRUE(words.ParseOperator(Utils::MakeHash32("LessThan", false)));
    EXPECT_EQ(words.m_Operator, CheckCriteria::OP_LESSTHAN);
    // An unknown word returns false and leaves the operator parsed before it, so the last check
    // still sees OP_LESSTHAN.
    EXPECT_FALSE(words.ParseOperator(Utils::MakeHash32("about", false)));
    EXPECT_EQ(words.m_Operator, CheckCriteria::OP_LESSTHAN);
}

TEST_F(GoalQueryTest, ScriptClassReadsAndWritesTheGoal)
{
    // The object is kept in the global G, so the later script runs of this test work on the same
    // goal.
    Run("global L = {}; GetGoals(L, 0, \"DEFEND_a\"); global G = L[0];");
    MapGoalPtr a = Goal("DEFEND_a");
    // Roles 1, 2 and 4 are set and 2 is cleared again, leaving bits 1 and 4. The use point is
    // added before facing and position are set.
    Run("G.Radius = 12.5; G.SetRoles(1, {2, 4}); G.ClearRoles(2);"
        "G.AddUsePoint(Vector3(0, 10, 0), 1); G.SetFacing(Vector3(1, 0, 0));"
        "G.SetPosition(Vector3(100, 0, 0)); G.MaxUsers_InProgress(3);"
        "G.SetGoalPriority(0, 3, 0.5); G.DisableIfEntityFlag(5, 70);");
    EXPECT_FLOAT_EQ(a->m_Radius, 12.5f);
    EXPECT_EQ(a->m_RoleMask.m_Flags, (1 << 1) | (1 << 4));
    // Use points are stored relative to the goal and converted when read: the local offset of 10
    // along y follows the facing, here +x, so position 100 gives 110.
    EXPECT_EQ(a->GetWorldUsePoint(0), Vector3f(110.f, 0.f, 0.f));
    EXPECT_EQ(a->m_MaxUsers[MapGoal::TRACK_INPROGRESS], 3);
    // Team 0 in SetGoalPriority stands for all teams, so team 4 gets 0.5 for class 3, while class
    // 10 keeps the default 1.
    EXPECT_FLOAT_EQ(a->GetPriorityForClass(4, 3), 0.5f);
    EXPECT_FLOAT_EQ(a->GetPriorityForClass(4, 10), 1.f);
    // Flag 70 lands on bit 6 of the 64-bit mask, as 70 - 64 = 6.
    EXPECT_EQ(a->m_DisableWithEntityFlag.m_Flags, (1ll << 5) | (1ll << 6));

    // MaxUsers_InUse without an argument reads the limit. HasRole stops at the first role the goal
    // has, so the "x" after role 4 is never checked.
    Run("global Name = G.GetName(); global InUse = G.MaxUsers_InUse();"
        "global Serial = G.SerialNum; global Has = G.HasRole(4, \"x\");");
    EXPECT_STREQ(Global("Name").GetCStringSafe(""), "DEFEND_a");
    EXPECT_EQ(Global("InUse").GetIntSafe(0), 10000);
    EXPECT_EQ(Global("Serial").GetIntSafe(0), a->GetSerialNum());
    EXPECT_EQ(Global("Has").GetIntSafe(0), 1);
    char text[128];
    EXPECT_STREQ(Global("G").AsString(Machine(), text, sizeof(text)), "MapGoal(defend::DEFEND_a)");

    // SetRange(0) clears only the number; a box stays
    Run("G.SetRange(AABB(Vector3(-1,-1,-1), Vector3(1,1,1))); G.SetRange(250); G.SetRange(0);");
    EXPECT_EQ(a->GetRange(), 0);
    EXPECT_TRUE(a->m_HasRangeAABB);
}

TEST_F(GoalQueryTest, ScriptClassArgumentErrors)
{
    Run("global L = {}; GetGoals(L, 0, \"DEFEND_a\"); global G = L[0];");
    // HasRole reports its second argument here because the goal lacks role 2 and the search goes
    // on to it. The type script mapgoal_flag.gm exists, yet the same name behind "../" is turned
    // down like a missing one.
    const struct
    {
        const char* script;
        const char* message;
    } cases[] = {
        {"G.HasRole(2, \"x\");", "expecting param 1 as int, got string"},
        {"G.SetRoles(1, {2, \"x\"});",
         "expecting param 1 as int or table of int, got table of string"},
        {"G.SetRange(\"far\");", "expecting param 0 as int or AABB, got string"},
        {"G.AddUsePoint(Vector3(0,0,0), 1.5);", "expecting param 1 as int, got float"},
        {"G.MaxUsers_InUse(1, 2);", "Expected 0 or 1 param."},
        {"G.GetGoalPriority(1, 2, 3);", "expected (int,int), or (bot)"},
        {"G.SetEntity(\"x\");", "expecting param 0 gameentity or int param. got string"},
        {"G.SetBaseGoalType(\"mapgoal_none.gm\");",
         "Unable to set base goal type: mapgoal_none.gm"},
        {"G.SetBaseGoalType(\"../mapgoal_flag.gm\");",
         "Unable to set base goal type: ../mapgoal_flag.gm"},
    };
    for (const auto& c : cases)
        EXPECT_NE(RunLogged(c.script).find(c.message), std::string::npos) << c.script;
    // a failed SetRoles leaves the mask
    EXPECT_EQ(Goal("DEFEND_a")->m_RoleMask.m_Flags, 0);
    // SerialNum has no writer
    const int serial = Goal("DEFEND_a")->GetSerialNum();
    RunLogged("G.SerialNum = 5;");
    EXPECT_EQ(Goal("DEFEND_a")->GetSerialNum(), serial);

    // the goal gone, its object reports it
    Goals().RemoveGoalByName("DEFEND_a");
    EXPECT_NE(RunLogged("G.SetRoles(1);").find("Script Function on NULL MapGoal"),
              std::string::npos);
}

TEST_F(GoalQueryTest, CreatingATypeTwiceGivesAnObjectWithoutGoal)
{
    // The second name differs only in case and so means the same type. The second call returns an
    // object with no goal behind it, and the first method called on it logs the error.
    EXPECT_NE(RunLogged("global T1 = CreateMapGoal(\"camp\"); T1.Radius = 3;"
                        "global T2 = CreateMapGoal(\"CAMP\"); T2.SetRoles(1);")
                  .find("Script Function on NULL MapGoal"),
              std::string::npos);
    MapGoalPtr camp = g_MapGoalDatabase.GetNewMapGoal("Camp");
    ASSERT_TRUE(camp);
    // New goals take their settings from the type object, and the second creation did not disturb
    // the radius set through T1.
    EXPECT_FLOAT_EQ(camp->m_Radius, 3.f);
}

// a type is found by the hash of its name, the empty name included
TEST_F(GoalQueryTest, ATypeCreatedWithTheEmptyNameMakesGoals)
{
    // The lookup gives null before the type is created, so the goal found below must come from the
    // call in between.
    EXPECT_FALSE(g_MapGoalDatabase.GetNewMapGoal(""));
    Run("global T = CreateMapGoal(\"\"); T.Radius = 7;");
    MapGoalPtr unnamed = g_MapGoalDatabase.GetNewMapGoal("");
    ASSERT_TRUE(unnamed);
    EXPECT_FLOAT_EQ(unnamed->m_Radius, 7.f);
}
