// The global functions of the bot script library, called from scripts with the
// library running against the stand-in engine: a table of script calls with
// their results and log lines, then the effects the table cannot show.
#include "GoalTestSupport.h"

#include "CommandReciever.h"
#include "Options.h"
#include "ScriptTrust.h"

#include "gmCall.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace
{
// Entity 3 stands at (10, 0, 0), entity 4 has no position, slot 9 is free and
// the local player (entity 0) stands at (5, 5, 5).
class LibraryEngine : public GoalEngine
{
  public:
    // Each id but 9 becomes an entity whose second number is 1, so a script's plain 3 compares
    // equal to GameEntity(3, 1) in the checks below. Id 9 gives the default entity.
    GameEntity EntityFromID(const int id) override
    {
        return id == 9 ? GameEntity() : GameEntity(static_cast<obint16>(id), 1);
    }
    // Builds a box in line with the world axes, 16 in extent on each axis, around the entity's
    // position. An entity without a position is reported as InvalidEntity before any output is
    // written, so the caller's arrays keep what they held.
    obResult GetEntityWorldOBB(const GameEntity entity, float* center, float* axis0, float* axis1,
                               float* axis2, float* extents) override
    {
        Vector3f position;
        // The position is written through a float pointer, so the address of X has to stand for
        // three floats lying next to each other.
        if (GetEntityPosition(entity, &position.X()) != Success)
            return InvalidEntity;
        const float axes[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
        for (int i = 0; i < 3; ++i)
        {
            center[i] = position[i];
            axis0[i] = axes[0][i];
            axis1[i] = axes[1][i];
            axis2[i] = axes[2][i];
            extents[i] = 16.f;
        }
        return Success;
    }
};

// Runs the whole library against the LibraryEngine member instead of the base fixture's engine.
// Tests call Script to act, then read script globals through Global or GlobalTable, and what the
// engine was asked to do from library.sent, calls, traces and errors.
class BotLibraryTest : public GoalTest
{
  protected:
    // The base SetUp comes first because the paths copied below are taken from its engine. The
    // scripts and the navigation file are written before BotInitialise and StartMap, so they are
    // already on disk when the library starts.
    void SetUp() override
    {
        GoalTest::SetUp();
        // From here on the base fixture's engine is used only for its two paths; messages sent by
        // the library are recorded in library.
        g_EngineFuncs = &library;
        library.botPath = engine.botPath;
        library.logPath = engine.logPath;
        // The trigger region test relies on this number: its regions ask for TriggerOnClass = 100.
        library.entityClass = 100;
        library.categoryBits = 1;
        library.flagBits = 1 << 3;
        library.positions[3] = Vector3f(10.f, 0.f, 0.f);
        library.positions[0] = Vector3f(5.f, 5.f, 5.f);
        TypeScript("mapgoal_defend.gm", "this.GoalType = \"defend\";");
        TypeScript("mapgoal_flag.gm", "this.GoalType = \"flag\";");
        // a navigation file, so that bots may be added
        folder.Write("nav/testmap.way", OneWaypointFile());
        folder.Write("scripts/library_helper.gm",
                     "global HelperRan = 1; global HelperThis = this;");
        ASSERT_EQ(BotInitialise(&library, ND_VERSION_LATEST), BOT_ERROR_NONE);
        StartMap();
        // Goals are looked up later by type in capitals, an underscore and the name, so this one
        // is FLAG_RED. The two flags start without team bits and DEFEND_a starts with bit 5 alone,
        // which the availability test counts on.
        Add(Def("flag", "RED").Int("Team", 0));
        Add(Def("flag", "RED_2").Int("Team", 0));
        Add(Def("defend", "a").Int("Team", 1 << 5));
        Add(Def("defend", "off"))->SetDisabled(true);
        // Start-up and map loading may have sent messages of their own; dropping them lets a test
        // count only what its own scripts cause.
        library.sent.clear();
        library.calls.clear();
    }

    // runs a script text; false with the machine's log when it failed
    ::testing::AssertionResult Script(const std::string& text)
    {
        // Without the reset, a failure would also show the log entries of scripts run earlier in
        // the same test.
        Machine()->GetLog().Reset();
        if (Machine()->ExecuteString(text.c_str()) == 0)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << text << "\n" << LogText();
    }

    // Joins the machine's log entries without a separator, since the entries carry their own line
    // breaks. GetEntry takes the flag by reference and clears it after the first entry; passing
    // the same variable again is what moves the loop forward.
    std::string LogText()
    {
        std::string text;
        bool first = true;
        for (const char* e = Machine()->GetLog().GetEntry(first); e;
             e = Machine()->GetLog().GetEntry(first))
            text += e;
        return text;
    }

    // Splits the joined log at line breaks rather than at entries, so one entry may give several
    // lines. Blank lines are dropped, which lets the table test take an empty result as silence.
    std::vector<std::string> LogLines()
    {
        std::vector<std::string> lines;
        std::istringstream in(LogText());
        std::string line;
        while (std::getline(in, line))
            if (!line.empty())
                lines.push_back(line);
        return lines;
    }

    // type and text of a value, as the case table writes them
    std::string Describe(const gmVariable& value)
    {
        // Large enough for the longest text made here: %g gives at most 12 characters for a float,
        // so three of them with the word vec3 and the blanks stay under 50.
        char text[128];
        switch (value.m_type)
        {
        case GM_NULL:
            return "null";
        case GM_INT:
            return "int " + std::to_string(value.GetInt());
        case GM_FLOAT:
            snprintf(text, sizeof(text), "float %g", static_cast<double>(value.GetFloat()));
            return text;
        case GM_STRING:
            return std::string("string ") + value.GetCStringSafe("");
        case GM_VEC3:
        {
            float x = 0, y = 0, z = 0;
            value.GetVector(x, y, z);
            // -0 reads as 0
            snprintf(text, sizeof(text), "vec3 %g %g %g", static_cast<double>(x + 0.f),
                     static_cast<double>(y + 0.f), static_cast<double>(z + 0.f));
            return text;
        }
        default:
            // Tables, functions, entities and other types without a case above are described by
            // their type name alone, so a case can check the kind of such a result but not its
            // contents.
            return Machine()->GetTypeName(value.m_type);
        }
    }

    // A file that cannot be opened gives an empty text. No Cases table is then created, and the
    // table test stops at its null check instead of passing without cases.
    static std::string ReadCasesFile()
    {
        std::ifstream in(BOT_LIBRARY_CASES, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // Gives null both for a missing global and for one that is not a table, so callers assert on
    // the pointer before they use it.
    gmTableObject* GlobalTable(const char* name)
    {
        return Machine()->GetGlobals()->Get(Machine(), name).GetTableObjectSafe();
    }

    // g_EngineFuncs points at this member while a test runs. googletest calls TearDown before it
    // destroys the fixture, so the engine is still alive during shutdown.
    LibraryEngine library;
};

Msg_GameState SuddenDeath()
{
    Msg_GameState state = {GAME_STATE_SUDDENDEATH, 30.f};
    return state;
}
} // namespace

// Runs the rows of the script table Cases in order. A row holds name, run, result and log: a
// missing result means "null", and a missing log means the call must not write a single line.
TEST_F(BotLibraryTest, TableOfCallsGivesResultsAndLogLines)
{
    library.answers[GEN_MSG_GAMESTATE] = AnswerWith(SuddenDeath());
    const Msg_HealthArmor health = {100, 125, 0, 50};
    library.answers[GEN_MSG_GETHEALTHARMOR] = AnswerWith(health);
    Msg_IsOutside outside = {{0.f, 0.f, 0.f}, True};
    library.answers[GEN_MSG_ISOUTSIDE] = AnswerWith(outside);
    // Time and gravity are set directly on the game's static fields, and no Frame call follows in
    // this test, so the cases can expect fixed numbers.
    IGame::m_GameMsec = 1500;
    IGame::m_Gravity = -800.f;

    ASSERT_TRUE(Script(ReadCasesFile()));
    gmTableObject* cases = GlobalTable("Cases");
    ASSERT_NE(cases, nullptr);
    gmMachine* machine = Machine();
    machine->SetDebugMode(true);
    int ran = 0;
    // Rows are numbered from 0 and the loop ends at the first index that holds no table. A gap in
    // the numbering would end the run there.
    for (int i = 0;; ++i)
    {
        gmTableObject* row = cases->Get(i).GetTableObjectSafe();
        if (!row)
            break;
        ++ran;
        const std::string name = row->Get(machine, "name").GetCStringSafe("?");
        const std::string result = row->Get(machine, "result").GetCStringSafe("null");
        const char* log = row->Get(machine, "log").GetCStringSafe(nullptr);
        gmFunctionObject* run = row->Get(machine, "run").GetFunctionObjectSafe();
        ASSERT_NE(run, nullptr) << name;

        machine->GetLog().Reset();
        // Both places a line can land in are emptied before each case, otherwise the output of one
        // case would be counted against the next.
        library.errors.clear();
        gmCall call;
        ASSERT_TRUE(call.BeginFunction(machine, run)) << name;
        // End runs the function; the returned variable read further down is only filled after this
        // call.
        call.End();
        // an exception's lines reach the engine's error output, other lines stay
        std::vector<std::string> lines = library.errors;
        for (const std::string& line : LogLines())
            lines.push_back(line);
        EXPECT_EQ(Describe(call.GetReturnedVariable()), result) << name;
        if (log)
        {
            EXPECT_EQ(lines.empty() ? "<none>" : lines[0], log) << name;
        }
        else
            EXPECT_TRUE(lines.empty()) << name << ": " << (lines.empty() ? "" : lines[0]);
    }
    // An empty Cases table would otherwise pass with nothing checked.
    EXPECT_GT(ran, 0);
}

TEST_F(BotLibraryTest, AvailabilitySetsTeamBitsOfTheSelectedGoalsOnly)
{
    // This goal was disabled in SetUp. Its bits are zeroed so that any bit set by the call below
    // would show; it is neither changed nor counted, which leaves 3 of the 4 goals.
    Goal("DEFEND_off")->m_AvailableTeams.m_Flags = 0;
    ASSERT_TRUE(Script("global N = SetAvailableMapGoals(0, 1);"));
    EXPECT_EQ(Global("N").GetInt(), 3);
    // team bits 1 to 4 join the goal's own bits; bit 0 stays clear, bit 5 stays set
    EXPECT_EQ(Goal("DEFEND_a")->m_AvailableTeams.m_Flags, 0x3e);
    // Bits 1 to 4 give 2 + 4 + 8 + 16 = 0x1e; DEFEND_a has bit 5 on top, 0x1e + 0x20 = 0x3e.
    EXPECT_EQ(Goal("FLAG_RED")->m_AvailableTeams.m_Flags, 0x1e);
    EXPECT_EQ(Goal("DEFEND_off")->m_AvailableTeams.m_Flags, 0);

    ASSERT_TRUE(Script("global N = SetAvailableMapGoals(2, 0, \"FLAG_.*\");"));
    EXPECT_EQ(Global("N").GetInt(), 2);
    // Clearing team 2 takes away 1 << 2, so 0x1e becomes 0x1a. The pattern leaves DEFEND_a out,
    // which keeps its 0x3e.
    EXPECT_EQ(Goal("FLAG_RED")->m_AvailableTeams.m_Flags, 0x1a);
    EXPECT_EQ(Goal("FLAG_RED_2")->m_AvailableTeams.m_Flags, 0x1a);
    EXPECT_EQ(Goal("DEFEND_a")->m_AvailableTeams.m_Flags, 0x3e);

    // the whole name must match: flag_red is not FLAG_RED_2
    ASSERT_TRUE(Script("global N = SetAvailableMapGoals(3, 0, \"flag_red\");"));
    EXPECT_EQ(Global("N").GetInt(), 1);
    EXPECT_FALSE(Goal("FLAG_RED")->m_AvailableTeams.CheckFlag(3));
    EXPECT_TRUE(Goal("FLAG_RED_2")->m_AvailableTeams.CheckFlag(3));

    // a team number outside the mask changes nothing
    ASSERT_TRUE(Script("SetAvailableMapGoals(40, 1, \"flag_red\");"));
    ASSERT_TRUE(Script("SetAvailableMapGoals(-1, 1, \"flag_red\");"));
    // Bit 3 was cleared above, 0x1a - 8 = 0x12, and teams 40 and -1 must neither set a bit nor
    // raise a script error.
    EXPECT_EQ(Goal("FLAG_RED")->m_AvailableTeams.m_Flags, 0x12);
}

TEST_F(BotLibraryTest, RolesPrioritiesGroupsAndPersistentEntries)
{
    ASSERT_TRUE(Script("SetGoalRole(\"flag_red\", {1, 33});"));
    EXPECT_EQ(Goal("FLAG_RED")->m_RoleMask.m_Flags, 1 << 1);
    // Setting role 31 replaces the earlier role 1 instead of joining it, and clearing -31 has no
    // effect, so bit 31 alone remains.
    ASSERT_TRUE(Script("SetGoalRole(\"flag_red\", 31); ClearGoalRole(\"flag_red\", -31);"));
    // Bit 31 is the sign bit of a signed int, hence the cast to unsigned before the comparison.
    EXPECT_EQ(static_cast<obuint32>(Goal("FLAG_RED")->m_RoleMask.m_Flags), 1u << 31);

    ASSERT_TRUE(Script("SetGoalGroup(\"DEFEND_.*\", \"north\");"));
    EXPECT_EQ(Goal("DEFEND_a")->GetGroupName(), "north");
    // The pattern matches this goal's name too, but the goal is disabled and keeps its empty
    // group.
    EXPECT_EQ(Goal("DEFEND_off")->GetGroupName(), "");

    // The last argument 1 asks for the setting to be remembered. No goal matches the expression,
    // yet it must be stored in the static lists with its value.
    ASSERT_TRUE(Script("SetGoalPriority(\"nothing_matches\", 1.0, 0, 0, 1);"
                       "SetGoalRole(\"nothing_matches\", 2, 1);"));
    ASSERT_EQ(MapGoal::gPriorityList.size(), 1u);
    EXPECT_EQ(MapGoal::gPriorityList[0].m_Expression, "nothing_matches");
    EXPECT_FLOAT_EQ(MapGoal::gPriorityList[0].m_Priority, 1.f);
    ASSERT_EQ(MapGoal::gRoleList.size(), 1u);
    EXPECT_EQ(MapGoal::gRoleList[0].m_Role.m_Flags, 1 << 2);
}

// The lower-case key wins where both spellings are given: name beats Name, and team = "red", which
// is no number, leads to RANDOM_TEAM_IF_NO_TEAM although Team is 2. A skin that is no string is
// sent as empty text. A table without a class and a call without arguments give two different
// random-class values.
TEST_F(BotLibraryTest, AddBotReadsTableKeysAndPositionalArguments)
{
    ASSERT_TRUE(Script("AddBot({team = \"red\", Team = 2, class = 3, Name = \"Hans\","
                       " name = \"Fritz\", skin = 4});"));
    ASSERT_TRUE(Script("AddBot({Team = 2});"));
    ASSERT_TRUE(Script("AddBot();"));
    const std::vector<SentMessage> added = library.SentWithId(GEN_MSG_ADDBOT);
    ASSERT_EQ(added.size(), 3u);
    const Msg_Addbot first = added[0].As<Msg_Addbot>();
    EXPECT_EQ(first.m_Team, RANDOM_TEAM_IF_NO_TEAM);
    EXPECT_EQ(first.m_Class, 3);
    EXPECT_STREQ(first.m_Name, "Fritz");
    EXPECT_STREQ(first.m_Skin, "");
    EXPECT_EQ(added[1].As<Msg_Addbot>().m_Team, 2);
    EXPECT_EQ(added[1].As<Msg_Addbot>().m_Class, RANDOM_CLASS_IF_NO_CLASS);
    EXPECT_EQ(added[2].As<Msg_Addbot>().m_Team, RANDOM_TEAM);
    EXPECT_EQ(added[2].As<Msg_Addbot>().m_Class, RANDOM_CLASS);
}

TEST_F(BotLibraryTest, ServerCommandsAreSingleAndNeverFromMapPackScripts)
{
    // Neither a semicolon nor a line break may join a second command to the first. The call is
    // dropped without a script error, so Script succeeds and only the message list shows the
    // refusal.
    ASSERT_TRUE(Script("ServerCommand(\"addbot; set rcon_password x\");"
                       "ServerCommand(\"addbot\\nquit\");"));
    EXPECT_TRUE(library.SentWithId(GEN_MSG_SERVERCOMMAND).empty());

    ASSERT_TRUE(Script("global FromPack = function() { ServerCommand(\"addbot\"); };"));
    // The mark sits on the function object, so the command is refused even though the script that
    // calls FromPack is not marked itself.
    MarkUntrustedScript(Global("FromPack").GetFunctionObjectSafe());
    ASSERT_TRUE(Script("FromPack();"));
    EXPECT_TRUE(library.SentWithId(GEN_MSG_SERVERCOMMAND).empty());

    ASSERT_TRUE(Script("ServerCommand(\"addbot\");"));
    const std::vector<SentMessage> sent = library.SentWithId(GEN_MSG_SERVERCOMMAND);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_STREQ(sent[0].As<Msg_ServerCommand>().m_Command, "addbot");
    EXPECT_FALSE(sent[0].target.IsValid());
}

TEST_F(BotLibraryTest, EntityKillReportsTheServersAnswer)
{
    ASSERT_TRUE(Script("global A = EntityKill(3);"));
    EXPECT_EQ(Global("A").GetInt(), 0);
    // Indexing creates the entry for this message. Before that the engine had no answer set for it
    // and the same script call returned 0.
    library.answers[GEN_MSG_ENTITYKILL].result = Success;
    ASSERT_TRUE(Script("global A = EntityKill(3);"));
    EXPECT_EQ(Global("A").GetInt(), 1);
    const std::vector<SentMessage> sent = library.SentWithId(GEN_MSG_ENTITYKILL);
    // Both calls reached the engine; only the returned value depends on its answer.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].As<Msg_KillEntity>().m_WhoToKill, GameEntity(3, 1));
}

TEST_F(BotLibraryTest, ConfigurationKeepsItsLinesWhole)
{
    // each setting is refused with a script error
    Script("ConfigSet(\"Case\", \"a[b\", 1);");
    Script("ConfigSet(\"Ca]se\", \"k\", 1);");
    // Stored as it is, this value would spill over into a second line that reads like a section
    // heading.
    Script("ConfigSet(\"Case\", \"k\", \"1\\r\\n[Other]\");");
    EXPECT_EQ(Options::GetRawValue("Case", "a[b"), nullptr);
    EXPECT_EQ(Options::GetRawValue("Case", "k"), nullptr);
    // a missing option's default that cannot be stored is still the answer
    ASSERT_TRUE(Script("global K = ConfigGet(\"Case\", \"k\\n\", 5);"
                       "global L = ConfigGet(\"Case\", \"missing\", \"a\\nb\");"));
    EXPECT_EQ(Global("K").GetIntSafe(-1), 5);
    EXPECT_STREQ(Global("L").GetCStringSafe("<not text>"), "a\nb");
    EXPECT_EQ(Options::GetRawValue("Case", "k\n"), nullptr);
    EXPECT_EQ(Options::GetRawValue("Case", "missing"), nullptr);

    ASSERT_TRUE(Script("ConfigSet(\"Case\", \"f\", 2.5); global G = ConfigGet(\"Case\", \"f\", 1);"
                       "global H = ConfigGet(\"Case\", \"none\"); global W = ConfigGet(\"Case\", "
                       "\"w\", 7);"));
    EXPECT_STREQ(Options::GetRawValue("Case", "f"), "2.5");
    // A stored option comes back as text, here "2.5". W differs: the option was missing, so the
    // script gets its own default back as the integer 7 while "7" is stored.
    EXPECT_STREQ(Global("G").GetCStringSafe("<not text>"), "2.5");
    EXPECT_TRUE(Global("H").IsNull());
    EXPECT_EQ(Options::GetRawValue("Case", "none"), nullptr);
    EXPECT_STREQ(Options::GetRawValue("Case", "w"), "7");
    EXPECT_EQ(Global("W").GetInt(), 7);
}

TEST_F(BotLibraryTest, TracesFillTheirTableAndFindTheGround)
{
    // This one answer serves both script calls, TraceLine and GroundPoint.
    library.traceAnswer.m_Fraction = 0.5f;
    library.traceAnswer.m_Endpos[2] = -100.f;
    library.traceAnswer.m_Normal[2] = 1.f;
    library.traceAnswer.m_HitEntity = GameEntity(12, 1);
    library.traceAnswer.m_Contents = 1;
    library.traceAnswer.m_Surface = 4;
    ASSERT_TRUE(Script("global T = TraceLine(Vector3(0, 0, 0), Vector3(0, 0, -200), "
                       "GetEntWorldAABB(3), 5, 3, 1);"
                       "global G = GroundPoint(Vector3(0, 0, 0), 10);"));
    gmTableObject* trace = GlobalTable("T");
    ASSERT_NE(trace, nullptr);
    EXPECT_FLOAT_EQ(trace->Get(Machine(), "fraction").GetFloat(), 0.5f);
    EXPECT_EQ(trace->Get(Machine(), "startsolid").GetInt(), 0);
    EXPECT_EQ(trace->Get(Machine(), "entity").GetEntity(), GameEntity(12, 1).AsInt());
    EXPECT_EQ(trace->Get(Machine(), "contents").GetInt(), 1);
    EXPECT_EQ(trace->Get(Machine(), "surface").GetInt(), 4);
    EXPECT_EQ(Describe(trace->Get(Machine(), "end")), "vec3 0 0 -100");
    EXPECT_EQ(Describe(trace->Get(Machine(), "normal")), "vec3 0 0 1");
    // The ground is the z of the trace's end, -100, and the second argument 10 is taken off it:
    // -110.
    EXPECT_EQ(Describe(Global("G")), "vec3 0 0 -110");

    // The count is asserted because the checks below index both traces. The first carries the
    // script's arguments in order: box, mask 5, entity 3 to ignore, and 1 for the visibility flag.
    ASSERT_EQ(library.traces.size(), 2u);
    EXPECT_TRUE(library.traces[0].hasBox);
    EXPECT_EQ(library.traces[0].mask, 5);
    EXPECT_EQ(library.traces[0].user, 3);
    EXPECT_EQ(library.traces[0].usePvs, True);
    // the ground trace: 1024 down, shot mask, nothing ignored
    EXPECT_FLOAT_EQ(library.traces[1].end[2], -1024.f);
    EXPECT_EQ(library.traces[1].mask, TR_MASK_SHOT);
    EXPECT_EQ(library.traces[1].user, -1);
    EXPECT_FALSE(library.traces[1].hasBox);
}

TEST_F(BotLibraryTest, TriggerRegionsAreDeletedByNameIgnoringCase)
{
    ASSERT_TRUE(Script("global A = OnTriggerRegion(Vector3(0, 0, 0), 100, {Name = \"door_trigger\","
                       " TriggerOnClass = 100, OnEnter = function(e) {}});"
                       "global B = OnTriggerRegion(Vector3(0, 0, 0), 50.5, {Name = \"other\","
                       " TriggerOnClass = 100, OnEnter = function(e) {}});"));
    ASSERT_TRUE(Global("A").IsInt());
    ASSERT_EQ(TriggerManager::GetInstance()->GetShapes().size(), 2u);
    // The name differs from the region's in case only, and an unknown serial number must pass
    // without a script error.
    ASSERT_TRUE(Script("DeleteTriggerRegion(\"Door_Trigger\"); DeleteTriggerRegion(9999);"));
    TriggerManager::GetInstance()->Update();
    ASSERT_EQ(TriggerManager::GetInstance()->GetShapes().size(), 1u);
    // The survivor is identified by serial number, which is what OnTriggerRegion returned to the
    // script.
    EXPECT_EQ(TriggerManager::GetInstance()->GetShapes()[0]->GetSerialNum(), Global("B").GetInt());
}

TEST_F(BotLibraryTest, ScriptFilesRunWithTheCallersThis)
{
    ASSERT_TRUE(
        Script("global O = {}; O.run = RunScript; global R = O.run(\"library_helper.gm\");"));
    EXPECT_EQ(Global("R").GetInt(), 1);
    EXPECT_EQ(Global("HelperRan").GetInt(), 1);
    // Guards the comparison below, where two missing tables would count as equal.
    ASSERT_NE(GlobalTable("O"), nullptr);
    EXPECT_EQ(GlobalTable("HelperThis"), GlobalTable("O"));
}

// Slots 3 and 7 play for team 1 and slot 5 for team 2. Kicking from team 1 picks slot 7, the later
// of its two; team 4 has no bots and sends nothing; the move takes slot 5 to team 3.
TEST_F(BotLibraryTest, KickBotFromTeamKicksTheLastBotOfTheTeam)
{
    for (int slot : {3, 5, 7})
    {
        Event_SystemClientConnected joined = {slot, True, slot == 5 ? 2 : 1, 1};
        BotSendGlobalEvent(MessageHelper(GAME_CLIENTCONNECTED, &joined, sizeof(joined)));
        g_GameManager->GetGame()->GetClientByIndex(slot)->m_Team = slot == 5 ? 2 : 1;
    }
    library.sent.clear();
    library.calls.clear();
    ASSERT_TRUE(Script("KickBotFromTeam(1); KickBotFromTeam(4); MoveBotToAnotherTeam(2, 3);"));
    const std::vector<SentMessage> kicked = library.SentWithId(GEN_MSG_KICKBOT);
    ASSERT_EQ(kicked.size(), 1u);
    EXPECT_EQ(kicked[0].As<Msg_Kickbot>().m_GameId, 7);
    EXPECT_NE(std::find(library.calls.begin(), library.calls.end(), "ChangeTeam 5 3"),
              library.calls.end());
}

TEST_F(BotLibraryTest, LocalCommandIsSeenOnlyByTheCommandsThread)
{
    // Outside is read by a script that no console command started, so it must be null, while Seen
    // is read inside the command's own function.
    ASSERT_TRUE(Script("global Commands = {}; Commands[\"rollcall\"] = { Func = function(args) {"
                       " global Ran = 1; global Seen = GetLocalCommand(); } };"
                       "global Outside = GetLocalCommand();"));
    BotConsoleCommand(MakeArguments({"rollcall"}));
    Frame();
    EXPECT_EQ(Global("Ran").GetIntSafe(0), 1);
    EXPECT_STREQ(Global("Seen").GetCStringSafe("<null>"), "rollcall");
    EXPECT_TRUE(Global("Outside").IsNull());
}

TEST_F(BotLibraryTest, TriggerCallbacksRunForCompleteTriggersOnly)
{
    // The first trigger has no Action and must not reach the callback; the second has both texts,
    // so Fired ends at 1. Inside the function Fired is declared global again, since a plain
    // assignment there would make a local variable.
    ASSERT_TRUE(
        Script("global Fired = 0; global Door = function(info) { global Fired = Fired + 1; };"
               "OnTrigger(\"door\", Door);"
               "SendTrigger({TagName = \"door\"});"
               "SendTrigger({TagName = \"door\", Action = \"opened\"});"));
    Frame();
    Frame();
    EXPECT_EQ(Global("Fired").GetInt(), 1);
}

TEST_F(BotLibraryTest, ConsoleWordsOfExecCommandAreDispatched)
{
    Event_SystemClientConnected joined = {2, True, 1, 1};
    BotSendGlobalEvent(MessageHelper(GAME_CLIENTCONNECTED, &joined, sizeof(joined)));
    library.sent.clear();
    ASSERT_TRUE(Script("ExecCommand(\"  kickbot   2 \"); KickBot(2); KickAll();"));
    const std::vector<SentMessage> kicked = library.SentWithId(GEN_MSG_KICKBOT);
    // One kick comes from each of the three calls. No disconnect event follows a kick here, so
    // slot 2 stays occupied and KickAll still finds the bot. The extra blanks around the console
    // words do not matter.
    ASSERT_EQ(kicked.size(), 3u);
    EXPECT_EQ(kicked[0].As<Msg_Kickbot>().m_GameId, 2);
    EXPECT_EQ(kicked[1].As<Msg_Kickbot>().m_GameId, 2);
}
