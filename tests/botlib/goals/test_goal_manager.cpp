// Goal types from their scripts, the map's goal file, game goals and
// waypoint goals in the goal manager's list, names, swaps and the per-frame
// triggers, with the library running against the stand-in engine.
#include "GoalTestSupport.h"

#include "../navigation/NavTestSupport.h"

#include <algorithm>

namespace
{
// Holds what a derived type should inherit: two built-in fields, a property of its own (FromBase),
// and an init callback. The callback copies the tag into InitTag, so a test can see that it ran
// and which properties it was given. The script sets no GoalType, so it never becomes a type
// itself.
const char* const kBaseType =
    "this.DefaultPriority = 0.5;\n"
    "this.Radius = 30;\n"
    "this.FromBase = 1;\n"
    "this.InitNewGoal = function(props) { this.InitTag = props.TagName; };\n";

// UpgradeVersion moves up one version per call and overwrites UpgradedFrom each time. A goal
// starting at 0 goes 0 to 1, then 1 to 2, and ends with UpgradedFrom 1, the same value as a goal
// starting at 1.
const char* const kDefendType =
    "this.SetBaseGoalType(\"mapgoal_base.gm\");\n"
    "this.GoalType = \"defend\";\n"
    "this.Version = 2;\n"
    "this.UpgradeVersion = function(t) {\n"
    "  if (t.Version < 2) { this.UpgradedFrom = t.Version; t.Version = t.Version + 1; }\n"
    "};\n";

// Has no base, Version or UpgradeVersion, so a saved flag goal keeps the version it was read with.
// The state function is what the trigger test drives.
const char* const kFlagType = "this.GoalType = \"flag\";\n"
                              "this.GoalStateFunction = InternalGoalState.FlagState;\n";

// One entry for each outcome of loading: two good ones, one put off by CreateOnLoad = 0, one
// without Position, one of an unknown type and one that is no table. Two tests share it, and the
// counts expected in the messages change with its entries.
const char* const kGoalFile =
    "global _MG = {\n"
    "  Version = 1,\n"
    "  DEFEND_bridge = { GoalType = \"defend\", Position = Vector3(10, 20, 30), Radius = 64 },\n"
    "  DEFEND_later = { Position = Vector3(1, 2, 3), Radius = 77, CreateOnLoad = 0 },\n"
    "  DEFEND_broken = { Radius = 5 },\n"
    "  FOO_thing = { Position = Vector3(0, 0, 0) },\n"
    "  ARTILLERY_S_north = { Position = Vector3(5, 5, 5) },\n"
    "  notagoal = 3,\n"
    "};\n";

class GoalManagerTest : public GoalTest
{
  protected:
    // Writes the scripts only; call it before Initialise(), which turns them into types.
    void StandardTypes()
    {
        TypeScript("mapgoal_base.gm", kBaseType);
        TypeScript("mapgoal_defend.gm", kDefendType);
        TypeScript("mapgoal_flag.gm", kFlagType);
        // The underscore inside the type name matters: ARTILLERY_S_north must be split after the
        // S, not at the first underscore.
        TypeScript("mapgoal_artillery_s.gm", "this.GoalType = \"ARTILLERY_S\";");
    }
};
} // namespace

TEST_F(GoalManagerTest, TypeScriptsWithBaseChainsBecomeTypes)
{
    StandardTypes();
    TypeScript("MAPGOAL_CAMP.GM", "this.GoalType = \"camp\";");
    // These three differ from a type script's name by prefix, extension and folder.
    TypeScript("goal_camp.gm", "this.GoalType = \"camp\";");
    TypeScript("mapgoal_camp.txt", "this.GoalType = \"camp\";");
    TypeScript("sub/mapgoal_camp.gm", "this.GoalType = \"camp\";");
    Initialise();

    // the base script's values reach the type
    MapGoalPtr defend = g_MapGoalDatabase.GetNewMapGoal("DeFeNd");
    // The lookup ignores case: "DeFeNd" finds the type declared as "defend".
    ASSERT_TRUE(defend);
    EXPECT_EQ(defend->GetGoalType(), "defend");
    EXPECT_FLOAT_EQ(defend->m_DefaultPriority, 0.5f);
    EXPECT_FLOAT_EQ(defend->m_Radius, 30.f);
    // Version comes from the defend script itself, while the priority and radius above are set
    // only in the base script.
    EXPECT_EQ(defend->m_Version, 2);
    EXPECT_EQ(defend->GetProperty("FromBase").GetIntSafe(0), 1);
    EXPECT_FALSE(g_MapGoalDatabase.GetNewMapGoal("base"));
    // only the upper-case file of the camp scripts is read
    EXPECT_EQ(g_MapGoalDatabase.GetNumTypes(), 4);

    // a second type of the same name does not replace the first
    MapGoalPtr second = std::make_shared<MapGoal>("CAMP");
    // The camp script leaves the radius at 0, so a radius of 5 read back below would mean the
    // first type had been replaced. The names also collide although their case differs.
    second->m_Radius = 5.f;
    EXPECT_FALSE(g_MapGoalDatabase.RegisterMapGoal("CAMP", second));
    EXPECT_FLOAT_EQ(g_MapGoalDatabase.GetNewMapGoal("camp")->m_Radius, 0.f);
}

TEST_F(GoalManagerTest, TypeNamingItselfAsBaseIsRefusedAndSurvived)
{
    // Running this script as its own base would recurse without end. GoalType is assigned before
    // the base call, so the type already has its name when the base is refused.
    TypeScript("mapgoal_loop.gm", "this.GoalType = \"loop\";\n"
                                  "this.SetBaseGoalType(\"mapgoal_loop.gm\");\n");
    TypeScript("mapgoal_escape.gm", "this.GoalType = \"escape\";\n"
                                    "this.SetBaseGoalType(\"../../evil.gm\");\n");
    Initialise();
    EXPECT_TRUE(g_MapGoalDatabase.GetNewMapGoal("loop"));
    EXPECT_TRUE(g_MapGoalDatabase.GetNewMapGoal("escape"));
}

TEST_F(GoalManagerTest, GoalFileLoadsCountsDefersAndReportsFailures)
{
    StandardTypes();
    GoalFile(kGoalFile);
    Initialise();
    StartMap();

    // Loaded are DEFEND_bridge and ARTILLERY_S_north, deferred is DEFEND_later. DEFEND_broken and
    // FOO_thing make the two failures below, and notagoal is in none of the counts. The expected
    // text stops before the time, which varies between runs.
    EXPECT_TRUE(HasMessage("2 Goals Loaded, 1 Goals Deferred. elapsed time: "));
    EXPECT_TRUE(HasError("Goal.Position Field Missing!"));
    EXPECT_TRUE(HasError("Unknown Goal Type : FOO"));
    EXPECT_TRUE(HasError("2 Goals could not load"));

    std::vector<std::string> names = Names();
    // Sorting keeps the test independent of the order of goals in the list.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"ARTILLERY_S_north", "DEFEND_bridge"}));
    MapGoalPtr bridge = Goal("DEFEND_bridge");
    ASSERT_TRUE(bridge);
    EXPECT_EQ(bridge->GetTagName(), "bridge");
    EXPECT_EQ(bridge->GetGoalType(), "defend");
    EXPECT_FLOAT_EQ(bridge->m_Radius, 64.f);
    // 0x1E is 2 + 4 + 8 + 16, bits 1 to 4: an entry that names no team is open to teams 1 to 4.
    EXPECT_EQ(bridge->m_AvailableTeams.m_Flags, 0x1E);
    EXPECT_FALSE(bridge->GetDisabled());
    // the saved entry had no version: upgraded once from 1
    EXPECT_EQ(bridge->GetProperty("UpgradedFrom").GetIntSafe(0), 1);
    EXPECT_EQ(Goal("ARTILLERY_S_north")->GetGoalType(), "ARTILLERY_S");
    // The table is gone from the script globals once its goals are loaded.
    EXPECT_TRUE(Global("_MG").IsNull());
    ASSERT_TRUE(Goals().GetLoadedMapGoals());
}

TEST_F(GoalManagerTest, GoalFileWithWrongVersionLoadsNothing)
{
    StandardTypes();
    // 1.0 is a float, and the check wants the int 1. The otherwise valid entry is not loaded
    // either.
    GoalFile("global _MG = { Version = 1.0, DEFEND_a = { Position = Vector3(0,0,0) } };");
    Initialise();
    StartMap();
    EXPECT_TRUE(HasError("Map Goals Script couldn't find Version field, expecting: Version = 1"));
    EXPECT_TRUE(HasMessage("0 Goals Loaded, 0 Goals Deferred."));
    EXPECT_FALSE(Goal("DEFEND_a"));
    // Stays false here, whereas a file with a right version and some failing entries sets it to
    // true.
    EXPECT_FALSE(Goals().GetLoadedMapGoals());
}

// every file the loader takes for a goal type can serve as a base type
TEST_F(GoalManagerTest, BaseTypesOfAnyFileNameOfTheFolderAreRead)
{
    const char* const bases[] = {"mapgoal_base v2.gm", "mapgoal_base+.gm", "mapgoal_base(old).gm"};
    int n = 0;
    for (const char* base : bases)
    {
        TypeScript(base, kBaseType);
        const std::string type = "child" + std::to_string(n++);
        // The child sets no radius of its own, so the 30 checked below can only come from the base
        // script.
        TypeScript("mapgoal_" + type + ".gm", std::string("this.SetBaseGoalType(\"") + base +
                                                  "\");\nthis.GoalType = \"" + type + "\";\n");
    }
    Initialise();
    for (int i = 0; i < n; ++i)
    {
        const std::string type = "child" + std::to_string(i);
        MapGoalPtr child = g_MapGoalDatabase.GetNewMapGoal(type);
        ASSERT_TRUE(child) << bases[i];
        EXPECT_FLOAT_EQ(child->m_Radius, 30.f) << bases[i];
    }
}

TEST_F(GoalManagerTest, UnsafeMapNameDoesNotReachTheFileName)
{
    StandardTypes();
    engine.mapName = "../../etc/passwd";
    Initialise();
    ErrorObj err;
    // The name is passed directly, so the refusal shows up in this ErrorObj as well as in the
    // result.
    EXPECT_FALSE(Goals().Load("../../x", err));
    // Must be an ASSERT, since the next line reads element 0.
    ASSERT_EQ(err.mErrors.size(), 1u);
    EXPECT_EQ(err.mErrors[0], "Refused goal file name: ../../x");
}

// any map name whose map script runs has its goal file run too
TEST_F(GoalManagerTest, GoalFilesOfMapNamesWithUnusualCharactersLoad)
{
    StandardTypes();
    Initialise();
    for (const char* map : {"oasis+b2", "fuel(dump)", "radar!", ".hidden"})
    {
        engine.mapName = map;
        folder.Write(std::string("nav/") + map + ".gm", "");
        folder.Write(std::string("nav/") + map + "_goals.gm",
                     "global _MG = { Version = 1, DEFEND_gate = { Position = Vector3(1,2,3) } };");
        ErrorObj err;
        EXPECT_TRUE(Goals().Load(map, err)) << map;
        // The streamed message is evaluated only when the check fails, so mErrors[0] is not read
        // from an empty list.
        EXPECT_TRUE(err.mErrors.empty()) << map << ": " << err.mErrors[0];
        EXPECT_TRUE(Goal("DEFEND_gate")) << map;
        // Without the reset, DEFEND_gate from this map could satisfy the check for the next one.
        Goals().Reset();
    }
}

TEST_F(GoalManagerTest, UpgradeThatNeverSettlesDisablesTheGoal)
{
    // The callback raises Version on every call. From 1 the first call already reaches the type's
    // 2, yet the goal is still given up: reaching the type's version is not enough, the callback
    // must also stop changing it, as the guard in kDefendType does.
    TypeScript("mapgoal_spin.gm",
               "this.GoalType = \"spin\"; this.Version = 2;\n"
               "this.UpgradeVersion = function(t) { t.Version = t.Version + 1; };");
    GoalFile("global _MG = { Version = 1, SPIN_a = { Position = Vector3(0,0,0) } };");
    Initialise();
    StartMap();
    EXPECT_TRUE(HasMessage("SPIN_a goal could not upgrade properly, disabling"));
    EXPECT_FALSE(Goal("SPIN_a"));
    EXPECT_TRUE(HasError("1 Goals could not load"));
}

TEST_F(GoalManagerTest, GameGoalTakesOverTheDeferredEntry)
{
    StandardTypes();
    GoalFile(kGoalFile);
    Initialise();
    StartMap();
    // The entity needs its position before the goal is added, because the goal's interface
    // position is taken from it.
    Created(12, Vector3f(100.f, 0.f, 0.f));

    // Type and tag together give DEFEND_later, the name under which the entry was deferred.
    MapGoalPtr later = Add(Def("defend", "later").Ent(Entity(12)).Int("InterfaceGoal", 1));
    ASSERT_TRUE(later);
    EXPECT_EQ(later->GetName(), "DEFEND_later");
    EXPECT_EQ(Goal("DEFEND_later"), later);
    // saved values win; the game's entity position stays the interface position
    EXPECT_FLOAT_EQ(later->m_Radius, 77.f);
    EXPECT_EQ(later->m_Position, Vector3f(1.f, 2.f, 3.f));
    EXPECT_EQ(later->m_InterfacePosition, Vector3f(100.f, 0.f, 0.f));
    EXPECT_EQ(later->GetEntity(), Entity(12));
}

TEST_F(GoalManagerTest, NewGameGoalsGetNamesTeamsAndTheirInitCallback)
{
    StandardTypes();
    Initialise();
    StartMap();

    // The rows depend on their order, since each suffix counts the goals of that name added
    // before. In the name the space becomes an underscore and the exclamation mark is dropped.
    // Team is a bit mask: 4 stays 4, which is team 2 alone, and 0 becomes 0x1E.
    struct Case
    {
        int team;
        const char* name;
        int teams;
    } cases[] = {{0, "DEFEND_north_gate", 0x1E},
                 {4, "DEFEND_north_gate_1", 4},
                 {0, "DEFEND_north_gate_2", 0x1E}};
    for (const Case& c : cases)
    {
        MapGoalPtr goal = Add(Def("defend", "north gate!").Int("Team", c.team));
        ASSERT_TRUE(goal);
        EXPECT_EQ(goal->GetName(), c.name);
        EXPECT_EQ(goal->m_AvailableTeams.m_Flags, c.teams) << c.name;
        EXPECT_EQ(goal->m_AvailableTeamsInit.m_Flags, c.teams) << c.name;
        // a definition without version is upgraded to the type's from 0
        EXPECT_EQ(goal->GetProperty("UpgradedFrom").GetIntSafe(-1), 1) << c.name;
        EXPECT_FALSE(goal->GetDisabled());
    }
    // a goal marked new runs the type's init callback with its properties, disabled
    MapGoalPtr fresh = Add(Def("defend", "fresh").Int("NewGoal", 1));
    // The callback comes from the base script, so this also covers a function inherited through
    // defend.
    EXPECT_STREQ(fresh->GetProperty("InitTag").GetCStringSafe(""), "fresh");
    EXPECT_TRUE(fresh->GetDisabled());
    EXPECT_TRUE(fresh->m_RenderGoal);
    // without tag, entity or waypoint: the number -1 without its sign
    EXPECT_EQ(Add(Def("defend", nullptr))->GetName(), "DEFEND_1");
    // An unknown type gives a null goal and adds nothing to the list.
    EXPECT_FALSE(Add(Def("nosuchtype", "x")));
    // Three north_gate goals, fresh and DEFEND_1.
    EXPECT_EQ(Names().size(), 5u);
}

TEST_F(GoalManagerTest, SwapNamesGivesSavedGoalsTheEntitiesAtTheirPlaces)
{
    StandardTypes();
    // CreateOnLoad = 0 keeps the entries waiting until the game goals of the same names arrive and
    // take over their saved positions.
    GoalFile("global _MG = { Version = 1,\n"
             "  FLAG_a_1 = { Position = Vector3(100, 0, 0), CreateOnLoad = 0 },\n"
             "  FLAG_a_2 = { Position = Vector3(200, 0, 0), CreateOnLoad = 0 },\n"
             "  FLAG_a_123 = { Position = Vector3(300, 0, 0), CreateOnLoad = 0 },\n"
             "  FLAG_a_124 = { Position = Vector3(400, 0, 0), CreateOnLoad = 0 } };");
    Initialise();
    StartMap();
    // the game put each entity where the other goal was saved
    Created(21, Vector3f(200.f, 0.f, 0.f));
    Created(22, Vector3f(100.f, 0.f, 0.f));
    Created(23, Vector3f(400.f, 0.f, 0.f));
    Created(24, Vector3f(300.f, 0.f, 0.f));
    Add(Def("flag", "a_1").Ent(Entity(21)).Int("InterfaceGoal", 1));
    Add(Def("flag", "a_2").Ent(Entity(22)).Int("InterfaceGoal", 1));
    Add(Def("flag", "a_123").Ent(Entity(23)).Int("InterfaceGoal", 1));
    Add(Def("flag", "a_124").Ent(Entity(24)).Int("InterfaceGoal", 1));
    Goals().SwapNames();

    // Entity 22 stands at 100, where a_1 was saved, and entity 21 at 200, where a_2 was. Only the
    // entities change places; the name and saved position stay together.
    EXPECT_EQ(Goal("FLAG_a_1")->GetEntity(), Entity(22));
    EXPECT_EQ(Goal("FLAG_a_2")->GetEntity(), Entity(21));
    EXPECT_EQ(Goal("FLAG_a_1")->m_Position, Vector3f(100.f, 0.f, 0.f));
    // three-digit suffixes are not stripped: those names stay apart
    EXPECT_EQ(Goal("FLAG_a_123")->GetEntity(), Entity(23));
    EXPECT_EQ(Goal("FLAG_a_124")->GetEntity(), Entity(24));
}

TEST_F(GoalManagerTest, WaypointGoalsStandInWithoutGoalFile)
{
    StandardTypes();
    WpSpec gate;
    gate.x = gate.y = gate.z = 0.f;
    // The team bit narrows the goal to team 2, so its mask is 1 << 2, or 4. The second waypoint
    // has no team flag and is open to teams 1 to 4.
    gate.flags = F_NAV_DEFEND | F_NAV_TEAMONLY | F_NAV_TEAM2;
    gate.name = "gate";
    gate.uid = 1;
    WpSpec plain;
    plain.x = 100.f;
    plain.y = plain.z = 0.f;
    plain.flags = F_NAV_DEFEND;
    plain.uid = 2;
    plain.props = {{"note", "x"}};
    // No goal file is written in this test, so the goals can only come from these waypoints.
    folder.Write("nav/testmap.way", WriteWayFile(9, {gate, plain}, 3));
    Initialise();
    StartMap();

    MapGoalPtr gateGoal = Goal("DEFEND_gate");
    ASSERT_TRUE(gateGoal) << ::testing::PrintToString(Names());
    EXPECT_EQ(gateGoal->m_AvailableTeams.m_Flags, 1 << 2);
    // A waypoint without a name takes its uid, here 2, as the tag.
    MapGoalPtr plainGoal = Goal("DEFEND_2");
    ASSERT_TRUE(plainGoal) << ::testing::PrintToString(Names());
    EXPECT_EQ(plainGoal->m_AvailableTeams.m_Flags, 0x1E);
    EXPECT_EQ(plainGoal->m_Position, Vector3f(100.f, 0.f, 0.f));
}

TEST_F(GoalManagerTest, TriggersFollowControllingTeamAndFlagState)
{
    StandardTypes();
    Initialise();
    StartMap();
    Created(30, Vector3f(0.f, 0.f, 0.f));
    MapGoalPtr flag = Add(Def("flag", "blue").Ent(Entity(30)));
    ASSERT_TRUE(flag);
    // Tallies calls by their Action. A missing entry is null and counts as false, so the first
    // call stores 1.
    Run("global Fired = {};\n"
        "global Count = function(info) {\n"
        "  a = info.Action;\n"
        "  if (Fired[a]) { Fired[a] = Fired[a] + 1; } else { Fired[a] = 1; }\n"
        "};");
    // The root keeps the script function from being collected while the test holds it.
    gmGCRoot<gmFunctionObject> count(Global("Count").GetFunctionObjectSafe(), Machine());
    TriggerManager::GetInstance()->SetScriptCallback("FLAG_blue to team 2", count);
    TriggerManager::GetInstance()->SetScriptCallback("Flag blue pickedup", count);
    // A bare pointer is enough because the script global Fired keeps the table reachable.
    gmTableObject* fired = Global("Fired").GetTableObjectSafe();
    auto times = [&](const char* action) { return fired->Get(Machine(), action).GetIntSafe(0); };

    engine.controllingTeams[30] = 2;
    engine.flagStates[30] = Msg_FlagState{S_FLAG_CARRIED, Entity(7)};
    // Three frames with the same team and state must give one trigger each: a trigger marks a
    // change, not a state that lasts.
    Frame();
    Frame();
    Frame();
    EXPECT_EQ(times("controlling team"), 1);
    EXPECT_EQ(times("pickedup"), 1);
    EXPECT_EQ(flag->GetGoalState(), S_FLAG_CARRIED);
    EXPECT_EQ(flag->GetOwner(), Entity(7));

    // a state beyond the table is kept without a trigger
    engine.flagStates[30] = Msg_FlagState{static_cast<FlagState>(9), Entity(7)};
    Frame();
    Frame();
    EXPECT_EQ(flag->GetGoalState(), 9);
    EXPECT_EQ(times("pickedup"), 1);
}

TEST_F(GoalManagerTest, GoalOfAVanishedEntityLeavesTheList)
{
    StandardTypes();
    Initialise();
    StartMap();
    Created(31, Vector3f(0.f, 0.f, 0.f));
    Created(32, Vector3f(0.f, 0.f, 0.f));
    Add(Def("defend", "gone").Ent(Entity(31)));
    MapGoalPtr kept = Add(Def("defend", "kept").Ent(Entity(32)));
    // The one difference between the two goals: with this off, the goal outlives its entity, but
    // is disabled and loses the reference to it.
    kept->m_RemoveWithEntity = false;
    Event_EntityDeleted deleted;
    deleted.m_Entity = Entity(32);
    BotSendGlobalEvent(MessageHelper(GAME_ENTITYDELETED, &deleted, sizeof(deleted)));
    deleted.m_Entity = Entity(31);
    BotSendGlobalEvent(MessageHelper(GAME_ENTITYDELETED, &deleted, sizeof(deleted)));
    // The list is checked only after a frame has run on the deletions.
    Frame();
    EXPECT_FALSE(Goal("DEFEND_gone"));
    ASSERT_EQ(Goal("DEFEND_kept"), kept);
    EXPECT_TRUE(kept->GetDisabled());
    EXPECT_FALSE(kept->GetEntity().IsValid());
}

TEST_F(GoalManagerTest, UpdateCallbackKeepsOneThreadPerGoal)
{
    TypeScript("mapgoal_sleepy.gm",
               "this.GoalType = \"sleepy\";\n"
               "global Starts = 0;\n"
               "this.Update = function() { global Starts = Starts + 1; sleep(1); };");
    Initialise();
    StartMap();
    ASSERT_TRUE(Add(Def("sleepy", "a")));
    for (int i = 0; i < 10; ++i)
        Frame();
    // 500 ms of frames: one sleeping thread at a time
    EXPECT_EQ(Global("Starts").GetIntSafe(0), 1);
    // Ten frames take 500 ms, so 30 make 1500 ms. The first thread wakes after 1000 ms and a
    // second starts; a third would need 2000 ms.
    for (int i = 0; i < 20; ++i)
        Frame();
    EXPECT_EQ(Global("Starts").GetIntSafe(0), 2);
}

TEST_F(GoalManagerTest, PersistentPrioritiesReachGoalsNamedLater)
{
    StandardTypes();
    Initialise();
    StartMap();
    // Recorded before any goal exists and matched against the name when one is added. The class
    // given is 0, and the value is read back below for class 3.
    MapGoal::SetPersistentPriorityForClass("DEFEND_.*", 2, 0, 0.25f);
    MapGoal::SetPersistentPriorityForClass("DEFEND_east", 1, 0, 0.75f);
    MapGoal::SetPersistentRole("DEFEND_e.*", BitFlag32(1 << 3));

    // Both expressions match DEFEND_east, but only the first is applied, so team 1 keeps the
    // default of 0.5 inherited from the base type.
    MapGoalPtr east = Add(Def("defend", "east"));
    EXPECT_FLOAT_EQ(east->GetPriorityForClass(2, 3), 0.25f);
    // the first recorded match only
    EXPECT_FLOAT_EQ(east->GetPriorityForClass(1, 3), 0.5f);
    EXPECT_EQ(east->m_RoleMask.m_Flags, 1 << 3);

    // recording the expression again replaces it for later goals
    MapGoal::SetPersistentPriorityForClass("DEFEND_.*", 3, 4, 0.125f);
    MapGoalPtr west = Add(Def("defend", "west"));
    // The old entry for team 2 is gone, so west falls back to 0.5, while east keeps the 0.25 it
    // got when it was added.
    EXPECT_FLOAT_EQ(west->GetPriorityForClass(2, 3), 0.5f);
    EXPECT_FLOAT_EQ(west->GetPriorityForClass(3, 4), 0.125f);
    // DEFEND_west does not match DEFEND_e.*, so it gets no role.
    EXPECT_EQ(west->m_RoleMask.m_Flags, 0);
    EXPECT_FLOAT_EQ(east->GetPriorityForClass(2, 3), 0.25f);
}

TEST_F(GoalManagerTest, RoutesBetweenGoalsDoNotKeepThemAlive)
{
    StandardTypes();
    Initialise();
    StartMap();
    MapGoalPtr a = Add(Def("defend", "a"));
    MapGoalPtr b = Add(Def("defend", "b"));
    // The two routes form a cycle. If they held owning pointers, neither goal would ever be freed.
    EXPECT_TRUE(a->AddRoute(b, b, 1.f));
    EXPECT_TRUE(b->AddRoute(a, a, 1.f));
    std::weak_ptr<MapGoal> weakA = a, weakB = b;
    a.reset();
    b.reset();
    // The list holds the last owning references once the local pointers are reset.
    Goals().Reset();
    EXPECT_TRUE(weakA.expired());
    EXPECT_TRUE(weakB.expired());
}

// saved Version, RandomUsePoint and Range are ints: any other value reads as 0 (and a
// Version of 0 as 1)
TEST_F(GoalManagerTest, SavedIntFieldsReadFloatsAsZero)
{
    StandardTypes();
    // Flag goals are used because their type has no upgrade callback; a defend goal's version
    // would be raised to 2 before it could be checked.
    GoalFile(
        "global _MG = { Version = 1,\n"
        "  FLAG_f = { Position = Vector3(0,0,0), RandomUsePoint = 1.0, Range = 300.5,"
        " Version = 2.5 },\n"
        "  FLAG_i = { Position = Vector3(0,0,0), RandomUsePoint = 1, Range = 300,"
        " Version = 3 },\n"
        "  FLAG_s = { Position = Vector3(0,0,0), RandomUsePoint = \"1\", Range = \"300\" } };");
    Initialise();
    StartMap();
    const struct
    {
        const char* name;
        // FLAG_f has Version 2.5, read as 0 and then taken as 1. FLAG_s gives no Version and ends
        // at 1 too, and its quoted numbers read as 0.
        int randomUsePoint, range, version;
    } cases[] = {{"FLAG_f", 0, 0, 1}, {"FLAG_i", 1, 300, 3}, {"FLAG_s", 0, 0, 1}};
    for (const auto& c : cases)
    {
        MapGoalPtr goal = Goal(c.name);
        ASSERT_TRUE(goal) << c.name;
        EXPECT_EQ(goal->m_RandomUsePoint, c.randomUsePoint) << c.name;
        EXPECT_EQ(goal->GetRange(), c.range) << c.name;
        EXPECT_EQ(goal->m_Version, c.version) << c.name;
    }
}
