// The game object: settings pacing, game-state changes, the entity table,
// the game's console words, script constants and the criteria language.
#include "CoreTestSupport.h"

#include "IGame.h"
#include "IGameManager.h"
#include "MapGoal.h"
#include "PathPlannerWaypoint.h"
#include "ScriptGoal.h"
#include "SensoryMemory.h"

#include "gmMachine.h"
#include "gmMachineLib.h"
#include "gmTableObject.h"
#include "gmThread.h"

#include <algorithm>
#include <climits>
#include <sstream>

namespace
{
// Shared ground for the tests below. It prepares the engine's answers, starts the library on them,
// and then lets a test change an answer, send an event or move the clock and look at what the
// library did. An answer changed after start-up has no effect until the library asks for it again,
// which is why tests follow such a change with a frame.
class GameObject : public CoreTest
{
  protected:
    void SetUp() override
    {
        // The waypoint file and the state answer have to be in place before Initialise, because
        // the library loads the map's waypoints and runs against these answers from then on.
        // Written later, the file would not be there for the planner that start-up makes ready.
        CoreTest::SetUp();
        folder.Write("nav/testmap.way", OneWaypointFile());
        SetGameState(GAME_STATE_INVALID);
        Initialise();
    }

    void SetGameState(int state)
    {
        // This replaces the stored reply to the state question and tells the library nothing by
        // itself. GameState is filled by a cast, so a test can also report a number that has no
        // enumerator, such as 9.
        Msg_GameState answer = {static_cast<GameState>(state), 0.f};
        engine.answers[GEN_MSG_GAMESTATE] = AnswerWith(answer);
    }

    void Frame(int step = 50)
    {
        // The clock moves before the update, so the library sees the new time within the same
        // call. Starting from 0, the first default frame runs at 50 and the second at 100.
        engine.gameTime += step;
        BotUpdate();
    }

    IGame* Game() { return g_GameManager->GetGame(); }
    gmVariable Global(const char* name) { return Machine()->GetGlobals()->Get(Machine(), name); }

    // Counts the recorded calls since the record was last cleared. A test that wants the calls of
    // one stretch of frames empties engine.calls first.
    int CallsOf(const std::string& name)
    {
        return static_cast<int>(std::count(engine.calls.begin(), engine.calls.end(), name));
    }

    void Created(int index, int entityClass)
    {
        Event_EntityCreated created;
        // Handles are made with serial 1, so a test has to ask for GameEntity(index, 1) to mean
        // the entity created here.
        created.m_Entity = GameEntity(static_cast<obint16>(index), 1);
        created.m_EntityClass = entityClass;
        BotSendGlobalEvent(MessageHelper(GAME_ENTITYCREATED, &created, sizeof(created)));
    }

    // a bot in the slot, as the server's connect event makes one
    void Joined(int slot)
    {
        // The second field tells a bot from a human: it is True here, while the human in the
        // pacing test below joins with False.
        Event_SystemClientConnected joined = {slot, True, 1, 1};
        BotSendGlobalEvent(MessageHelper(GAME_CLIENTCONNECTED, &joined, sizeof(joined)));
    }
};

// The frames run at 50, 100, 150 and 200. The count comes at 100 and does not return at 150 or
// 200, as no player joined or left in between.
TEST_F(GameObject, FirstFrameChecksNoSettingsAndTheSecondCountsPlayersOnce)
{
    Frame();
    EXPECT_EQ(CallsOf("GetPlayerInfo"), 0);
    Frame();
    EXPECT_EQ(CallsOf("GetPlayerInfo"), 1);
    Frame();
    Frame();
    EXPECT_EQ(CallsOf("GetPlayerInfo"), 1);
    EXPECT_EQ(Global("Server").GetTableObjectSafe()->Get(Machine(), "NumPlayers").GetIntSafe(-1),
              0);
}

// The clock readings carry this test. With the last full check at 100, the frame at 1100 is too
// early and the one at 2100 is due. The human joins at 2400, the frame at 2410 makes the quick
// count, 2560 is still too early, and 2600 brings the full check, 500 ms after 2100 instead of
// 2000.
TEST_F(GameObject, FullChecksComeEveryTwoSecondsAndAPlayerChangePullsTheNextOneForward)
{
    SetGameState(GAME_STATE_PLAYING);
    Frame(); // starts the game
    Frame(); // full check at 100: the regulator was due at once
    // Drops the calls made up to the full check at 100, so that the expected counts below start
    // from zero.
    engine.calls.clear();
    Frame(1000);
    EXPECT_EQ(CallsOf("GetPlayerInfo"), 0);
    Frame(1000);
    EXPECT_EQ(CallsOf("GetPlayerInfo"), 1); // 2000 ms after the last full one
    engine.calls.clear();
    Frame(300);
    Event_SystemClientConnected human = {9, False, 0, 0};
    BotSendGlobalEvent(MessageHelper(GAME_CLIENTCONNECTED, &human, sizeof(human)));
    Frame(10);
    EXPECT_EQ(CallsOf("GetPlayerInfo"), 1); // the quick count
    Frame(150);
    EXPECT_EQ(CallsOf("GetPlayerInfo"), 1);
    Frame(40);
    EXPECT_EQ(CallsOf("GetPlayerInfo"), 2); // the full check 500 ms after the last one
}

// One change of the reported state: the state before and after, what the library holds as current
// and last state two frames later, and how many end-of-game lines the change printed.
struct StateCase
{
    int from;
    int to;
    GameState stored;
    GameState last;
    int endGameLines;
};

class GameStates : public GameObject, public ::testing::WithParamInterface<StateCase>
{
};

// The first frame takes in the starting state. Messages are cleared only after the second answer
// is set, so lines printed by start-up or by the first state are not counted.
TEST_P(GameStates, ChangeOnlyAsTheServerReportsThem)
{
    SetGameState(GetParam().from);
    Frame();
    SetGameState(GetParam().to);
    engine.messages.clear();
    // Two frames are needed because the last state trails the current one. In the warm-up case the
    // first frame stores PLAYING as current, and after the second the last state reads PLAYING
    // too. The second frame also shows that the end-of-game line is not printed again.
    Frame();
    Frame();
    EXPECT_EQ(IGame::GetGameState(), GetParam().stored);
    EXPECT_EQ(IGame::GetLastGameState(), GetParam().last);
    EXPECT_EQ(std::count(engine.messages.begin(), engine.messages.end(), "<EndGame>"),
              GetParam().endGameLines);
}

// In the intermission case the last state stays INVALID although PLAYING has been current for
// three frames: the two intermission frames update neither value. Of these cases only the fall
// from PLAYING to INVALID prints an end-of-game line.
INSTANTIATE_TEST_SUITE_P(
    Reports, GameStates,
    ::testing::Values(
        // intermission freezes both states
        StateCase{GAME_STATE_PLAYING, GAME_STATE_INTERMISSION, GAME_STATE_PLAYING,
                  GAME_STATE_INVALID, 0},
        StateCase{GAME_STATE_PLAYING, GAME_STATE_INVALID, GAME_STATE_INVALID, GAME_STATE_INVALID,
                  1},
        StateCase{GAME_STATE_WARMUP, GAME_STATE_PLAYING, GAME_STATE_PLAYING, GAME_STATE_PLAYING, 0},
        // a number the library does not know is stored as it is
        StateCase{GAME_STATE_INVALID, 9, static_cast<GameState>(9), static_cast<GameState>(9), 0}));

TEST_F(GameObject, EntityHandlesOutsideTheTableOrFreeAreNotValid)
{
    // The event and the engine's answer agree on class 3 at first. Later only the engine's answer
    // changes to 0, so the last check shows that the live answer decides and not the class
    // remembered from the event.
    engine.entityClass = 3;
    Created(5, 3);
    EXPECT_TRUE(Game()->IsEntityValid(GameEntity(5, 1)));
    EXPECT_FALSE(Game()->IsEntityValid(GameEntity()));
    // Three ways to fail: a default handle, an index beyond the table, and index 6, which lies
    // within the table but has no entity.
    EXPECT_FALSE(Game()->IsEntityValid(GameEntity(static_cast<obint16>(4096), 0)));
    EXPECT_FALSE(Game()->IsEntityValid(GameEntity(6, 1)));
    // a player entry is asked again once the clock moved; class 0 is not valid
    engine.entityClass = 0;
    Frame();
    EXPECT_FALSE(Game()->IsEntityValid(GameEntity(5, 1)));
}

// On an empty table the first call already returns false. With entities 3 and 7 the walk skips the
// free entries between them and ends after 7.
TEST_F(GameObject, IterationYieldsTheEntriesInUseInOrder)
{
    IGame::EntityIterator it;
    EXPECT_FALSE(Game()->IterateEntity(it));
    engine.entityClass = 20;
    Created(3, 20);
    Created(7, 20);
    std::vector<int> seen;
    // The iterator was used by the call above, so it is cleared to begin again at the front of the
    // table.
    it.Clear();
    while (Game()->IterateEntity(it))
        seen.push_back(it.GetIndex());
    EXPECT_EQ(seen, (std::vector<int>{3, 7}));
}

// Each word gives one message. A word counts as a client number only if the whole of it is a
// number that fits an int: "3x" has a letter left over and 3000000000 is above 2147483647, so both
// travel as names with the number set to -1. The sign is accepted, so "-2" is sent as the number
// -2.
TEST_F(GameObject, KickbotTakesWholeNumbersAsClientsAndAnythingElseAsNames)
{
    Console({"bot", "kickbot", "3", "3x", "3000000000", "-2"});
    const std::vector<SentMessage> kicks = engine.SentWithId(GEN_MSG_KICKBOT);
    // The size is asserted, not just expected, because the lines below index into the list and
    // would read past its end if a message were missing.
    ASSERT_EQ(kicks.size(), 4u);
    EXPECT_EQ(kicks[0].As<Msg_Kickbot>().m_GameId, 3);
    EXPECT_EQ(kicks[1].As<Msg_Kickbot>().m_GameId, -1);
    EXPECT_STREQ(kicks[1].As<Msg_Kickbot>().m_Name, "3x");
    EXPECT_EQ(kicks[2].As<Msg_Kickbot>().m_GameId, -1);
    EXPECT_STREQ(kicks[2].As<Msg_Kickbot>().m_Name, "3000000000");
    EXPECT_EQ(kicks[3].As<Msg_Kickbot>().m_GameId, -2);
    Console({"bot", "kickbot"});
    EXPECT_EQ(engine.errors, (Lines{"kickbot [string/gameid] ..."}));
}

// Of 100 letters 63 arrive, followed by the terminator. Building a std::string from the field
// relies on that terminator, so a field filled to its last byte would show up here as a longer
// text.
TEST_F(GameObject, LongKickNameStaysTerminatedInItsField)
{
    Console({"bot", "kickbot", std::string(100, 'n')});
    const std::vector<SentMessage> kicks = engine.SentWithId(GEN_MSG_KICKBOT);
    ASSERT_EQ(kicks.size(), 1u);
    EXPECT_EQ(std::string(kicks[0].As<Msg_Kickbot>().m_Name), std::string(63, 'n'));
}

// Words after the command are ignored. The messages come in slot order and carry the slot number,
// so two bots sharing a name are still told apart.
TEST_F(GameObject, KickallKicksEveryBotByNumber)
{
    Joined(1);
    Joined(4);
    Console({"bot", "kickall", "ignored"});
    const std::vector<SentMessage> kicks = engine.SentWithId(GEN_MSG_KICKBOT);
    ASSERT_EQ(kicks.size(), 2u);
    EXPECT_EQ(kicks[0].As<Msg_Kickbot>().m_GameId, 1);
    EXPECT_EQ(kicks[1].As<Msg_Kickbot>().m_GameId, 4);
}

TEST_F(GameObject, DontshootTakesOnlyTrueAndFalseWords)
{
    engine.entityName = "Bob";
    Joined(1);
    Joined(2);
    // Drops whatever start-up and the two joins printed, so the lines compared below come from the
    // console command alone.
    engine.messages.clear();
    Console({"bot", "dontshoot", "yes"});
    EXPECT_TRUE(engine.messages.empty());
    EXPECT_FALSE(Game()->GetClientByIndex(1)->CheckUserFlag(Client::FL_SHOOTINGDISABLED));
    Console({"bot", "dontshoot", "on"});
    EXPECT_EQ(engine.messages, (Lines{"Bob: shooting disabled", "Bob: shooting disabled"}));
    EXPECT_TRUE(Game()->GetClientByIndex(2)->CheckUserFlag(Client::FL_SHOOTINGDISABLED));
    Console({"bot", "dontshoot", "0"});
    EXPECT_FALSE(Game()->GetClientByIndex(2)->CheckUserFlag(Client::FL_SHOOTINGDISABLED));
    Console({"bot", "dontshoot"});
    EXPECT_EQ(engine.errors, (Lines{"Usage: bot dontshoot true/false/1/0/yes/no"}));
}

// The four words fill the message in the order team, class, name, profile. The second command has
// a fifth word, which gets the usage line and no message, so two commands leave a single message
// behind.
TEST_F(GameObject, AddbotWordsBecomeTeamClassNameAndProfile)
{
    engine.addBotAnswer = -1;
    Console({"bot", "addbot", "1", "3", "Carl", "sniper.gm"});
    Console({"bot", "addbot", "1", "3", "Carl", "sniper.gm", "extra"});
    const std::vector<SentMessage> adds = engine.SentWithId(GEN_MSG_ADDBOT);
    ASSERT_EQ(adds.size(), 1u);
    const Msg_Addbot msg = adds[0].As<Msg_Addbot>();
    EXPECT_EQ(msg.m_Team, 1);
    EXPECT_EQ(msg.m_Class, 3);
    EXPECT_STREQ(msg.m_Name, "Carl");
    EXPECT_STREQ(msg.m_Profile, "sniper.gm");
    EXPECT_EQ(engine.errors, (Lines{"addbot team[1-2] class[1-5] name[string]"}));
}

// The two numbers are compared with each other and not with fixed values, so the test does not
// depend on where the numbering starts.
TEST_F(GameObject, UnnamedBotsGetConsecutiveGeneratedNames)
{
    Console({"bot", "addbot"});
    Console({"bot", "addbot"});
    const std::vector<SentMessage> adds = engine.SentWithId(GEN_MSG_ADDBOT);
    ASSERT_EQ(adds.size(), 2u);
    int first = -1, second = -1;
    // sscanf returns 1 when the text before the number matched and the number was read. The
    // assertion stops the test before a failed read could leave -1 in the comparison.
    ASSERT_EQ(sscanf(adds[0].As<Msg_Addbot>().m_Name, "VexaBot[%d]", &first), 1);
    ASSERT_EQ(sscanf(adds[1].As<Msg_Addbot>().m_Name, "VexaBot[%d]", &second), 1);
    EXPECT_EQ(second, first + 1);
}

// A client lookup gives an empty pointer for a free slot and also for a number outside the table,
// such as 64 or -1, so callers can test the result instead of checking the range first.
TEST_F(GameObject, LeavingBotEmptiesItsSlot)
{
    Joined(3);
    ASSERT_TRUE(Game()->GetClientByIndex(3));
    Event_SystemClientDisConnected left = {3};
    BotSendGlobalEvent(MessageHelper(GAME_CLIENTDISCONNECTED, &left, sizeof(left)));
    EXPECT_FALSE(Game()->GetClientByIndex(3));
    EXPECT_FALSE(Game()->GetClientByIndex(64));
    EXPECT_FALSE(Game()->GetClientByIndex(-1));
    // a slot number from outside the table changes nothing
    Joined(64);
    Joined(-3);
    // Slot 3 was emptied above and the joins for 64 and -3 were dropped, which leaves no client to
    // count.
    EXPECT_EQ(Game()->GetDebugWindowNumClients(), 0);
}

TEST_F(GameObject, ConstantTablesAreInTheGlobals)
{
    // A name that is missing, or that holds something other than a table, gives a null pointer
    // here, and the message then says which name it was.
    for (const char* name : {"TEAM",    "WEAPON",  "ITEM", "CLASS", "ROLE",  "SKILL",  "EVENT",
                             "ENTFLAG", "POWERUP", "CAT",  "BTN",   "TRACE", "VOICE",  "DEBUG",
                             "CONTENT", "SURFACE", "BB",   "BONE",  "BUY",   "PROFILE"})
        EXPECT_NE(Global(name).GetTableObjectSafe(), nullptr) << name;
    EXPECT_EQ(Global("ITEM").GetTableObjectSafe()->Count(), 0);
    EXPECT_EQ(Global("BUY").GetTableObjectSafe()->Count(), 0);
    // the base game names no power-ups
    EXPECT_EQ(Global("POWERUP").GetTableObjectSafe()->Count(), 0);
    // Rows of table, key and value, each taken from what scripts can write: the first one is
    // EVENT.DEATH. These numbers reach scripts, so changing one in the library changes what
    // existing scripts compare against.
    struct
    {
        const char* table;
        const char* key;
        int value;
    } const rows[] = {
        {"EVENT", "DEATH", 40},     {"EVENT", "HEAR_SOUND", 70}, {"BTN", "JUMP", 2},
        {"BTN", "THROW_KNIFE", 21}, {"TRACE", "VISIBLE", 82},    {"CONTENT", "PLAYERCLIP", 1024},
        {"CLASS", "GOAL", 10019},   {"ROLE", "ESCORT", 16},      {"ENTFLAG", "ON_ICE", 16},
        {"CAT", "OBSTACLE", 18},    {"PROFILE", "CLASS", 2},     {"BONE", "LEFTFOOT", 10},
        {"BB", "RUN_AWAY", 3}};
    // The fallback of -1 stands for a key that is missing or not an int. No row expects -1, so
    // such a key fails the comparison and cannot pass by chance.
    for (const auto& row : rows)
        EXPECT_EQ(Global(row.table).GetTableObjectSafe()->Get(Machine(), row.key).GetIntSafe(-1),
                  row.value)
            << row.table << "." << row.key;
    EXPECT_STREQ(Game()->FindClassName(10019), "GOAL");
    EXPECT_EQ(Game()->FindClassName(99), nullptr);
    // weapon classes start at 30: class 31 is weapon 1
    EXPECT_EQ(Game()->FindWeaponId(31), 1);
    EXPECT_EQ(Game()->FindWeaponId(30), 0);
}

// Flag names can share a bit, so the number of names is larger than the number of distinct flags:
// AXIS gives the same bit as the first team's own flag.
TEST_F(GameObject, NavigationFlagsAreNamedWithThePlanner)
{
    // The cast is not checked at run time. It holds because the planner in use is the waypoint
    // planner, which the test of the waypoint file confirms by its name.
    const auto* planner = static_cast<const PathPlannerWaypoint*>(
        NavigationManager::GetInstance()->GetCurrentPathPlanner());
    // the generic names and the base game's; "AXIS" and "ALLIES" name the team bits again
    EXPECT_EQ(planner->GetNavFlagNames().size(), 48u);
    NavFlags axis = 0, usePath = 0;
    EXPECT_TRUE(planner->GetNavFlagByName("AXIS", axis));
    EXPECT_EQ(axis, F_NAV_TEAM1);
    EXPECT_TRUE(planner->GetNavFlagByName("USEPATH", usePath));
    EXPECT_EQ(usePath, F_ND_NAV_USEPATH);
    // The base game's own flags sit among the upper bits: JUMP is bit 27 and INFILTRATOR bit 30.
    // The 1 is converted to NavFlags before the shift so that the shift happens in the wider type.
    NavFlags jump = 0, infiltrator = 0;
    EXPECT_TRUE(planner->GetNavFlagByName("JUMP", jump));
    EXPECT_TRUE(planner->GetNavFlagByName("INFILTRATOR", infiltrator));
    EXPECT_EQ(jump, NavFlags(1) << 27);
    EXPECT_EQ(infiltrator, NavFlags(1) << 30);
}

// Each hex zero stands for four bits. Nine of them make 36, so 0x16, with its bits 1, 2 and 4,
// gives bits 37, 38 and 40. Twelve make 48, so 0x41, with its bits 0 and 6, gives bits 48 and 54.
TEST_F(GameObject, StartUpSetsTheBlockableAndCallbackFlags)
{
    // bits 37, 38, 40 and bits 48, 54
    EXPECT_EQ(PathPlannerWaypoint::m_BlockableMask, NavFlags(0x16000000000));
    EXPECT_EQ(PathPlannerWaypoint::m_CallbackFlags, NavFlags(0x41000000000000));
}

// every callback slot start-up fills: the script machine's hooks, the senses' questions to
// the game, the script goals' sensor hook and the planner's path check
TEST_F(GameObject, StartUpLeavesNoCallbackSlotEmpty)
{
    EXPECT_NE(gmMachine::s_machineCallback, nullptr);
    EXPECT_NE(gmMachine::s_printCallback, nullptr);
    // The script machine has a default printer of its own, so a filled slot is not enough: the
    // library must have put in another function.
    EXPECT_NE(gmMachine::s_printCallback, &gmDefaultPrintCallback);
    EXPECT_NE(gmImportExecuteFile, nullptr);
    EXPECT_NE(AiState::SensoryMemory::m_pfnGetTraceOffset, nullptr);
    EXPECT_NE(AiState::SensoryMemory::m_pfnGetAimOffset, nullptr);
    EXPECT_NE(AiState::SensoryMemory::m_pfnGetVisDistance, nullptr);
    EXPECT_NE(AiState::SensoryMemory::m_pfnCanSensoreEntity, nullptr);
    EXPECT_NE(AiState::ScriptGoal::m_pfnAddSensorCategory, nullptr);
    const auto* planner = static_cast<const PathPlannerWaypoint*>(
        NavigationManager::GetInstance()->GetCurrentPathPlanner());
    // Asserted so that a missing planner ends the test here instead of being dereferenced on the
    // next line.
    ASSERT_NE(planner, nullptr);
    EXPECT_NE(planner->GetPathCheckCallback(), nullptr);
}

// The file is the one SetUp wrote before Initialise. No test step loads it, so a ready planner
// means that start-up did.
TEST_F(GameObject, TheWaypointFileLoadsWithTheGame)
{
    PathPlannerBase* planner = NavigationManager::GetInstance()->GetCurrentPathPlanner();
    ASSERT_NE(planner, nullptr);
    EXPECT_TRUE(planner->IsReady());
    EXPECT_STREQ(planner->GetPlannerName(), "Waypoint Path Planner");
}

// ---- criteria -----------------------------------------------------------------

struct CriteriaResult
{
    bool ok = false;
    CheckCriteria criteria;
    std::string errors;
};
// Carries the result out of the script call. The probe runs inside the script machine and writes
// here, and the test reads it once the script has ended.
CriteriaResult g_LastCriteria;

// Hands the running script thread to CreateCriteria, which reads the call's arguments from it. The
// probe returns GM_OK even when the criteria were refused, so the refusal is judged by the test
// from ok and errors and does not appear as a script error.
int CriteriaProbe(gmThread* a_thread)
{
    std::stringstream errors;
    // Cleared on every call, so a case cannot pass on what the case before it left behind.
    g_LastCriteria = CriteriaResult();
    g_LastCriteria.ok =
        g_GameManager->GetGame()->CreateCriteria(a_thread, g_LastCriteria.criteria, errors);
    g_LastCriteria.errors = errors.str();
    return GM_OK;
}

// an entity value for the script: the entity number with serial 1
int EntityProbe(gmThread* a_thread)
{
    // Scripts carry an entity as one int, so the handle is packed with AsInt. The pushed value is
    // what GetEntity returns to the script.
    a_thread->Push(
        gmVariable::Entity(GameEntity(static_cast<obint16>(a_thread->ParamInt(0)), 1).AsInt()));
    return GM_OK;
}

// One script call and its outcome. The arguments are script source placed between the brackets of
// Criteria(...), so strings in them need their own quotes. The error text has to match as a whole,
// including its line end.
struct CriteriaCase
{
    const char* arguments;
    bool ok;
    CheckCriteria::eCriteria criteria;
    CheckCriteria::Operator op;
    bool negated;
    obUserData::DataType operandType;
    // Holds the expected value for both int and float operands; the test converts it to the type
    // named by operandType.
    float operand;
    const char* errors;
};

class Criteria : public GameObject, public ::testing::WithParamInterface<CriteriaCase>
{
};

// Registers the two probes, runs the call as script text and compares what CriteriaProbe stored. A
// refused case ends after the result and the error text, so the other fields of a refused row are
// not compared.
TEST_P(Criteria, AreReadFromTheScriptArguments)
{
    const gmFunctionEntry probes[] = {{"Criteria", CriteriaProbe, nullptr},
                                      {"GetEntity", EntityProbe, nullptr}};
    // The count has to match the number of entries in the array above.
    Machine()->RegisterLibrary(probes, 2);
    RunScript((std::string("Criteria(") + GetParam().arguments + ");").c_str());
    const CriteriaResult& got = g_LastCriteria;
    EXPECT_EQ(got.ok, GetParam().ok);
    EXPECT_EQ(got.errors, GetParam().errors);
    if (!got.ok)
        return;
    EXPECT_EQ(got.criteria.m_Criteria, GetParam().criteria);
    EXPECT_EQ(got.criteria.m_Operator, GetParam().op);
    EXPECT_EQ(got.criteria.m_Negated, GetParam().negated);
    EXPECT_EQ(got.criteria.m_Operand[0].m_DataType, GetParam().operandType);
    // The operand's value is kept in a union, so only the member that belongs to the stored type
    // may be read. A case without an operand checks neither.
    if (GetParam().operandType == obUserData::dtInt)
    {
        EXPECT_EQ(got.criteria.m_Operand[0].udata.m_Int, static_cast<int>(GetParam().operand));
    }
    if (GetParam().operandType == obUserData::dtFloat)
    {
        EXPECT_EQ(got.criteria.m_Operand[0].udata.m_Float, GetParam().operand);
    }
}

// A goal can be given as an object, and what is stored is its serial number as an int. The third
// argument shows that reading stops after the goal: it causes no error and leaves no trace.
TEST_F(GameObject, MapGoalAvailableTakesAGoalObjectAndReadsNoFurther)
{
    const gmFunctionEntry probes[] = {{"Criteria", CriteriaProbe, nullptr}};
    Machine()->RegisterLibrary(probes, 1);
    MapGoalPtr goal = std::make_shared<MapGoal>("flag");
    // The goal's script object goes into a global so that the script text below can name it.
    Machine()->GetGlobals()->Set(Machine(), "goal", gmVariable(goal->GetScriptObject(Machine())));
    RunScript("Criteria(\"mapgoalavailable\", goal, \"ignored\");");
    EXPECT_TRUE(g_LastCriteria.ok) << g_LastCriteria.errors;
    EXPECT_EQ(g_LastCriteria.criteria.m_Criteria, CheckCriteria::ON_MAPGOAL_AVAILABLE);
    EXPECT_EQ(g_LastCriteria.criteria.m_Operand[0].m_DataType, obUserData::dtInt);
    EXPECT_EQ(g_LastCriteria.criteria.m_Operand[0].udata.m_Int, goal->GetSerialNum());
}

// The first string holds an optional NOT, the criterion and the operator, and the operand follows
// as the next argument. The criterion decides the operand's type: health turns the int 50 into the
// float 50, while the flag keeps 5 as an int. The deleted check takes no operand from the script,
// yet stores "equals 1". A null argument is accepted and gives empty criteria. A first argument
// that is neither an entity, a string nor null, such as 7, is refused.
INSTANTIATE_TEST_SUITE_P(
    Expressions, Criteria,
    ::testing::Values(
        CriteriaCase{"\"NOT HasEntFlag ==\", 5", true, CheckCriteria::ON_ENTITY_FLAG,
                     CheckCriteria::OP_EQUALS, true, obUserData::dtInt, 5.f, ""},
        CriteriaCase{"\"health <\", 50", true, CheckCriteria::ON_ENTITY_HEALTH,
                     CheckCriteria::OP_LESSTHAN, false, obUserData::dtFloat, 50.f, ""},
        CriteriaCase{"\"health greaterthan\", 2.5", true, CheckCriteria::ON_ENTITY_HEALTH,
                     CheckCriteria::OP_GREATERTHAN, false, obUserData::dtFloat, 2.5f, ""},
        CriteriaCase{"GetEntity(5), \"deleted\"", true, CheckCriteria::ON_ENTITY_DELETED,
                     CheckCriteria::OP_EQUALS, false, obUserData::dtInt, 1.f, ""},
        CriteriaCase{"null", true, CheckCriteria::NONE, CheckCriteria::OP_NONE, false,
                     obUserData::dtNone, 0.f, ""},
        CriteriaCase{"\"health\"", false, CheckCriteria::NONE, CheckCriteria::OP_NONE, false,
                     obUserData::dtNone, 0.f, "expected float or int operand\n"},
        CriteriaCase{"\"velocity\", 1", false, CheckCriteria::NONE, CheckCriteria::OP_NONE, false,
                     obUserData::dtNone, 0.f, "expected vec3 got int\n"},
        CriteriaCase{"\"bogus health\"", false, CheckCriteria::NONE, CheckCriteria::OP_NONE, false,
                     obUserData::dtNone, 0.f, "invalid criteria bogus\n"},
        CriteriaCase{"\"mapgoalavailable\", \"nosuchgoal\"", false, CheckCriteria::NONE,
                     CheckCriteria::OP_NONE, false, obUserData::dtNone, 0.f,
                     "unknown map goal 'nosuchgoal'\n"},
        CriteriaCase{"7", false, CheckCriteria::NONE, CheckCriteria::OP_NONE, false,
                     obUserData::dtNone, 0.f, "expecting entity\n"}));
} // namespace
