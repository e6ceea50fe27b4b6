// The library run from start to end against the stand-in engine with a
// folder of scripts: start-up, the map script on game start, a bot added from
// the console, events reaching script callbacks, and the shutdown.
#include "CoreTestSupport.h"

#include "BlackBoard.h"
#include "FileSystem.h"
#include "IGame.h"
#include "IGameManager.h"
#include "Logger.h"
#include "Options.h"

#include "gmMachine.h"
#include "gmTableObject.h"

#include <algorithm>
#include <climits>
#include <filesystem>

namespace
{
const char* const kNavScript =
    "global Trace = \"nav;\";"
    "global OnMapLoad = function() { global Trace = Trace + \"OnMapLoad;\"; };"
    "global InitializeRoutes = function() { global Trace = Trace + "
    "\"InitializeRoutes;\"; };"
    "global PostMapLoad = function() { global Trace = Trace + "
    "\"PostMapLoad;\"; };";

// the profile of the bot named Alice: its class choice, and a table "Events" of its own
// that is no event table of the library
const char* const kAliceProfile =
    "this.SelectClass = function() { global Asked = \"SelectClass\"; return 3; };"
    "this.Events = {};"
    "this.Events[EVENT.DEATH] = function() { global FromProfile = 1; };"
    "this.Events[EVENT.SPAWNED] = function() { global FromProfile = 1; };"
    "this.Events[EVENT.WEAPON_FIRE] = function() { global FromProfile = 1; };";

// a goal that hears events while it is not running, through its event callbacks
const char* const kListenGoal =
    "this.Name = \"listen\"; this.Parent = \"HighLevel\"; this.AlwaysRecieveEvents = 1;"
    "this.GetPriority = function() { this.Priority = 0; };"
    "this.Events = {};"
    "this.Events[EVENT.DEATH] = function(killer, means) { global Killer = killer; global Means = "
    "means; };"
    "this.Events[EVENT.GLOBAL_CHAT_MSG] = function(who, text) { global Speaker = who; global "
    "Said = text; };"
    "this.Events[EVENT.WEAPON_FIRE] = function(weapon, projectile) { global Fired = weapon; "
    "global Shot = projectile; };";

// Leaves starting the library to each test, so that a test can still add or remove files or change
// the modification name after this setup.
class LibraryRun : public CoreTest
{
  protected:
    void SetUp() override
    {
        CoreTest::SetUp();
        std::filesystem::create_directories(folder.mod() / "logs");
        // a navigation script loads only with its goals file beside it
        folder.Write("nav/testmap.gm", kNavScript);
        folder.Write("nav/testmap_goals.gm", "");
        folder.Write("nav/testmap.way", OneWaypointFile());
        folder.Write("scripts/alice.gm", kAliceProfile);
        folder.Write("scripts/goals/goal_patrol.gm", "this.Name = \"patrol\";");
        folder.Write("scripts/goals/goal_revive.gm", "this.Name = \"revive\";");
        // Doesn't parse. The goal counts in the start-up tests show that such a file is left out
        // without stopping the others from loading.
        folder.Write("scripts/goals/goal_broken.gm", "this.Name = ;");
        // A valid script, but its file name lacks the "goal_" prefix, so it must not be run as a
        // goal.
        folder.Write("scripts/goals/patrol_notes.gm", "this.Name = \"notes\";");

        ND_CvarGet logSize = {nullptr, 100};
        engine.answers[ND_MSG_GETCVAR] = AnswerWith(logSize);
        // The engine reports a running game from the start, so the first frames already go through
        // the game start.
        SetGameState(GAME_STATE_PLAYING);
        engine.entityName = "Alice";
        engine.entityTeam = 2;
    }

    void SetGameState(GameState state)
    {
        Msg_GameState answer = {state, 0.f};
        engine.answers[GEN_MSG_GAMESTATE] = AnswerWith(answer);
    }

    // one server frame, one game millisecond step of 50
    void Frame()
    {
        // The clock moves before the update, so a test that wants a frame at time t sets the clock
        // to t - 50 first.
        engine.gameTime += 50;
        BotUpdate();
    }

    gmVariable Global(const char* name) { return Machine()->GetGlobals()->Get(Machine(), name); }
    std::string GlobalText(const char* name) { return Global(name).GetCStringSafe("<none>"); }

    // the server adds the bot in slot 2 and tells the library while it does
    void ServerTakesBots()
    {
        engine.addBotAnswer = 2;
        // Runs inside the engine's add-bot call, so the connect event reaches the library while it
        // is still busy with the addbot command. The callback stays set and always names slot 2; a
        // test that adds a bot to another slot has to replace it.
        engine.onAddBot = [this]()
        {
            Event_SystemClientConnected joined = {2, True, -1, 2};
            BotSendGlobalEvent(MessageHelper(GAME_CLIENTCONNECTED, &joined, sizeof(joined)));
            connectEvents++;
        };
    }

    void AddAlice()
    {
        // The name must be registered with its profile before the command runs, so that the new
        // bot called Alice gets alice.gm.
        NameManager::GetInstance()->AddName("Alice", "alice.gm");
        ServerTakesBots();
        Console({"bot", "addbot", "2"});
    }

    // Goes through the global game manager, so it may be called only between a successful start
    // and the shutdown.
    ClientPtr Bot(int slot) { return g_GameManager->GetGame()->GetClientByIndex(slot); }

    // Gives the size of the call list if the call was never made. Callers check for that before
    // they compare two positions, as a missing call would otherwise look like a late one.
    size_t IndexOfCall(const std::string& call)
    {
        return static_cast<size_t>(std::find(engine.calls.begin(), engine.calls.end(), call) -
                                   engine.calls.begin());
    }

    int connectEvents = 0;
};

TEST_F(LibraryRun, StartUpOpensTheLogSetsOptionDefaultsAndLoadsGoalScripts)
{
    Initialise();
    EXPECT_TRUE(g_Logger.LogStarted());
    EXPECT_TRUE(std::filesystem::exists(folder.mod() / "logs/vexabot_testmap.log"));
    // The variable starts as false, so the check passes only if the option exists and is on.
    for (const char* key : {"LogInfo", "LogWarnings", "LogErrors", "LogCriticalErrors"})
    {
        bool on = false;
        EXPECT_TRUE(Options::GetValue("Log", key, on) && on) << key;
    }
    gmTableObject* goals = Global("ScriptGoals").GetTableObjectSafe();
    ASSERT_NE(goals, nullptr);
    EXPECT_FALSE(goals->Get(Machine(), "patrol").IsNull());
    // the modification's game does without the revive goal
    EXPECT_TRUE(goals->Get(Machine(), "revive").IsNull());
    EXPECT_TRUE(goals->Get(Machine(), "notes").IsNull());
    // Only "patrol" is left of the four files: "revive" is skipped for this modification, the
    // broken file doesn't parse and the notes file has the wrong name.
    EXPECT_EQ(g_ScriptGoalList.size(), 1u);
}

TEST_F(LibraryRun, AnotherModificationRunsEveryGoalFile)
{
    // Has to be set before the start, when the goal files are chosen. The list then holds "patrol"
    // and "revive".
    engine.modName = "etmain";
    Initialise();
    gmTableObject* goals = Global("ScriptGoals").GetTableObjectSafe();
    ASSERT_NE(goals, nullptr);
    EXPECT_FALSE(goals->Get(Machine(), "patrol").IsNull());
    EXPECT_FALSE(goals->Get(Machine(), "revive").IsNull());
    EXPECT_EQ(g_ScriptGoalList.size(), 2u);
}

TEST_F(LibraryRun, WaypointsAreReportedAsLoaded)
{
    // Calls the exported function directly to look at the messages of the start itself.
    ASSERT_EQ(BotInitialise(&engine, ND_VERSION_LATEST), BOT_ERROR_NONE);
    EXPECT_NE(std::find(engine.messages.begin(), engine.messages.end(), "Loaded Waypoints."),
              engine.messages.end());
}

TEST_F(LibraryRun, GameStartRunsTheMapScriptThenItsThreeFunctions)
{
    Initialise();
    // The first frame only runs the body of the map script, which defines the three functions and
    // sets the trace to "nav;".
    Frame();
    EXPECT_EQ(GlobalText("Trace"), "nav;");
    // The functions are called one frame later, in the order the trace records.
    Frame();
    EXPECT_EQ(GlobalText("Trace"), "nav;OnMapLoad;InitializeRoutes;PostMapLoad;");
    // the map script runs once while the game stays on
    Frame();
    Frame();
    EXPECT_EQ(GlobalText("Trace"), "nav;OnMapLoad;InitializeRoutes;PostMapLoad;");
}

TEST_F(LibraryRun, PlayerCountsReachTheServerTable)
{
    // Team 1 with a bot, team 2 with a human, and a human on team -1, who counts as a player but
    // not in NumPlayersNoSpec: 3 against 2. The :: is needed because the fixture has a member
    // function named Bot, which would be found first.
    const obPlayerInfo::PInfo players[] = {{1, 1, ::Bot}, {2, 3, ::Human}, {-1, 0, ::Human}};
    engine.playerInfo.m_Players[0] = players[0];
    engine.playerInfo.m_Players[1] = players[1];
    // Leaves slots 2 to 4 empty, so the counting must not stop at the first gap.
    engine.playerInfo.m_Players[5] = players[2];
    engine.playerInfo.m_MaxPlayers = 20;
    // A bit mask: 6 has bits 1 and 2 set, so the server table gets entries for teams 1 and 2 and
    // none for team 0.
    engine.playerInfo.m_AvailableTeams = 6;
    Initialise();
    Frame();
    Frame();
    gmTableObject* server = Global("Server").GetTableObjectSafe();
    ASSERT_NE(server, nullptr);
    EXPECT_EQ(server->Get(Machine(), "NumPlayers").GetIntSafe(-1), 3);
    EXPECT_EQ(server->Get(Machine(), "NumPlayersNoSpec").GetIntSafe(-1), 2);
    EXPECT_EQ(server->Get(Machine(), "NumBots").GetIntSafe(-1), 1);
    EXPECT_EQ(server->Get(Machine(), "MaxPlayers").GetIntSafe(-1), 20);
    gmTableObject* teams = server->Get(Machine(), "Team").GetTableObjectSafe();
    ASSERT_NE(teams, nullptr);
    EXPECT_TRUE(teams->Get(0).IsNull());
    gmTableObject* axis = teams->Get(1).GetTableObjectSafe();
    gmTableObject* allies = teams->Get(2).GetTableObjectSafe();
    ASSERT_NE(axis, nullptr);
    ASSERT_NE(allies, nullptr);
    EXPECT_EQ(axis->Get(Machine(), "NumBots").GetIntSafe(-1), 1);
    EXPECT_EQ(allies->Get(Machine(), "NumHumans").GetIntSafe(-1), 1);
    EXPECT_EQ(allies->Get(Machine(), "NumPlayers").GetIntSafe(-1), 1);
}

// the full check of the server's settings runs every 2000 ms, also where its next time would
// lie past the int range
TEST_F(LibraryRun, TheServerSettingsAreCheckedOncePerIntervalLateInTheIntClock)
{
    Initialise();
    Frame();
    Frame();
    // Replaces the script function that the settings check calls with a counter, so the number of
    // checks can be read from a global.
    ASSERT_EQ(Machine()->ExecuteString(
                  "global Managed = 0;"
                  "global ManagePlayers = function() { global Managed = Managed + 1; };"),
              0);
    // From the second start the next check would be due at 450 past the largest int. Kept as a
    // plain sum, that time would turn negative and seem to have passed on each frame. The 1000 ms
    // of frames that follow still fit in the range.
    const int starts[] = {100000, 2147483647 - 1550};
    for (int start : starts)
    {
        // Frame adds 50, so its update happens exactly at the start time.
        engine.gameTime = start - 50;
        Frame();
        EXPECT_EQ(Global("Managed").GetIntSafe(-1), 1) << start;
        // the next 1000 ms hold none
        for (int i = 0; i < 20; ++i)
            Frame();
        EXPECT_EQ(Global("Managed").GetIntSafe(-1), 1) << start;
        // Sets the counter back so that the second start is also expected to give exactly 1.
        ASSERT_EQ(Machine()->ExecuteString("global Managed = 0;"), 0);
    }
}

// the game clock wraps after 24.8 days: a full check due just after the wrap comes 2000 ms
// after the one before it
TEST_F(LibraryRun, TheServerSettingsCheckDueAfterTheClockWrapsIsMade)
{
    // Adds as unsigned, where wrapping is defined, and converts back: 0 gives INT_MAX and 1 gives
    // INT_MIN. Negative arguments therefore lie before the wrap and positive ones after it.
    const auto wrapped = [](int ms) { return (int)((unsigned)INT_MAX + (unsigned)ms); };
    Initialise();
    Frame();
    Frame();
    ASSERT_EQ(Machine()->ExecuteString(
                  "global Managed = 0;"
                  "global ManagePlayers = function() { global Managed = Managed + 1; };"),
              0);
    const auto at = [&](int ms)
    {
        // Sets the clock to an exact value and updates directly, because Frame would add its own
        // 50 ms.
        engine.gameTime = wrapped(ms);
        BotUpdate();
        return Global("Managed").GetIntSafe(-1);
    };
    // The check at -1000 starts the interval. At 999 only 1999 ms have passed and the count stays
    // at 1; at 1000 it is 2000 ms and the second check is made.
    EXPECT_EQ(at(-1000), 1);
    EXPECT_EQ(at(999), 1);
    EXPECT_EQ(at(1000), 2);
}

TEST_F(LibraryRun, AddbotReentersWithTheConnectEventAndAsksTheBotsClass)
{
    Initialise();
    Frame();
    AddAlice();
    // Exactly one event means that the nested call was handled within the command and did not
    // trigger a second add.
    EXPECT_EQ(connectEvents, 1);
    ASSERT_TRUE(Bot(2));
    EXPECT_EQ(GlobalText("Asked"), "SelectClass");
    EXPECT_EQ(Bot(2)->m_DesiredTeam, 2);
    // The command named only a team, so the class 3 comes from the profile's SelectClass.
    EXPECT_EQ(Bot(2)->m_DesiredClass, 3);
    // the modification's server takes the class before the team
    const size_t classChange = IndexOfCall("ChangeClass 2 3");
    const size_t teamChange = IndexOfCall("ChangeTeam 2 2");
    // A call that was never made has an index equal to the size, so both calls must be found
    // before their order says anything.
    ASSERT_LT(classChange, engine.calls.size());
    ASSERT_LT(teamChange, engine.calls.size());
    EXPECT_LT(classChange, teamChange);
    EXPECT_EQ(Bot(2)->GetTeam(), 2);
}

TEST_F(LibraryRun, EveryBotHandsOverOneInputPerFrame)
{
    Initialise();
    Frame();
    AddAlice();
    engine.addBotAnswer = 5;
    // The second bot goes to slot 5 without a connect event. It exists all the same, so the
    // library creates the bot from the engine's answer and not from the event.
    engine.onAddBot = nullptr;
    Console({"bot", "addbot", "1", "2", "Bob"});
    ASSERT_TRUE(Bot(5));
    // Drops inputs handed over earlier, so that exactly two frames are compared, each with the
    // bots in slot order.
    engine.inputs.clear();
    Frame();
    Frame();
    EXPECT_EQ(engine.inputs, (std::vector<int>{2, 5, 2, 5}));
}

TEST_F(LibraryRun, WithoutWaypointsNoBotIsAsked)
{
    // Must come before the start, which is when the waypoints are loaded.
    std::filesystem::remove(folder.mod() / "nav/testmap.way");
    Initialise();
    AddAlice();
    EXPECT_EQ(engine.errors, (Lines{"No navigation file loaded, unable to add bots."}));
    // The command gives up before it asks the engine for a slot, so no client is left on the
    // server without a bot.
    EXPECT_TRUE(engine.SentWithId(GEN_MSG_ADDBOT).empty());
}

TEST_F(LibraryRun, EventsReachTheBotsCallbacksWithTheirValues)
{
    // Goal files are read at the start, so this one has to be there before Initialise.
    folder.Write("scripts/goals/goal_listen.gm", kListenGoal);
    Initialise();
    Frame();
    AddAlice();
    Frame();

    // Cleared first, so the fields not set below hold zero and not stack contents.
    Event_Death death = Event_Death();
    death.m_WhoKilledMe = GameEntity(7, 3);
    strcpy(death.m_MeansOfDeath, "MOD_KNIFE");
    BotSendEvent(2, MessageHelper(MESSAGE_DEATH, &death, sizeof(death)));

    Event_ChatMessage chat;
    chat.m_WhoSaidIt = GameEntity(4, 1);
    // a message filling its field is read within the field
    memset(chat.m_Message, 'a', sizeof(chat.m_Message));
    BotSendGlobalEvent(MessageHelper(PERCEPT_HEAR_GLOBALCHATMSG, &chat, sizeof(chat)));

    Event_WeaponFire fire = {12, Primary, GameEntity(9, 2)};
    BotSendEvent(2, MessageHelper(ACTION_WEAPON_FIRE, &fire, sizeof(fire)));
    // The events were sent between frames; the globals are read after one more update, when the
    // callbacks have run.
    Frame();

    // The type is checked before the handle is read, because the value's members share their
    // storage and another type would give a meaningless number.
    EXPECT_EQ(Global("Killer").m_type, GM_ENTITY);
    EXPECT_EQ(Global("Killer").m_value.m_enthndl, GameEntity(7, 3).AsInt());
    EXPECT_EQ(GlobalText("Means"), "MOD_KNIFE");
    EXPECT_EQ(Global("Speaker").m_value.m_enthndl, GameEntity(4, 1).AsInt());
    // The text must have exactly the length of the field, so neither a lost last letter nor a byte
    // read past the end goes unnoticed.
    EXPECT_EQ(GlobalText("Said"), std::string(sizeof(chat.m_Message), 'a'));
    EXPECT_EQ(Global("Fired").GetIntSafe(-1), 12);
    EXPECT_EQ(Global("Shot").m_value.m_enthndl, GameEntity(9, 2).AsInt());
    // the profile's own table is left alone, spawn included
    EXPECT_TRUE(Global("FromProfile").IsNull());
}

TEST_F(LibraryRun, ChatOfTheBotItselfRaisesNoCallback)
{
    Initialise();
    Frame();
    AddAlice();
    Event_ChatMessage chat = Event_ChatMessage();
    chat.m_WhoSaidIt = Bot(2)->GetGameEntity();
    strcpy(chat.m_Message, "hello");
    BotSendGlobalEvent(MessageHelper(PERCEPT_HEAR_GLOBALCHATMSG, &chat, sizeof(chat)));
    Frame();
    EXPECT_TRUE(Global("Said").IsNull());
}

TEST_F(LibraryRun, ShutdownTakesEverythingDown)
{
    Initialise();
    Frame();
    AddAlice();
    Frame();
    RunScript("Blackboard.PostRecord(BB.DELAY_GOAL, { Owner = 1, Target = 2 });");
    // Makes sure the record was really posted; otherwise the count of 0 after the shutdown would
    // prove nothing.
    ASSERT_EQ(g_Blackboard.GetNumBBRecords(bbk_DelayGoal, 0), 1);

    BotShutdown();
    EXPECT_NE(std::find(engine.messages.begin(), engine.messages.end(), "<EndGame>"),
              engine.messages.end());
    EXPECT_EQ(g_Blackboard.GetNumBBRecords(bbk_DelayGoal, 0), 0);
    EXPECT_EQ(NavigationManager::m_Instance, nullptr);
    EXPECT_EQ(GoalManager::m_Instance, nullptr);
    EXPECT_EQ(TriggerManager::m_Instance, nullptr);
    EXPECT_EQ(NameManager::m_Instance, nullptr);
    EXPECT_EQ(ScriptManager::m_Instance, nullptr);
    EXPECT_EQ(IGameManager::m_Instance, nullptr);
    EXPECT_TRUE(g_AppName.empty());
    EXPECT_FALSE(FileSystem::IsStarted());
    EXPECT_FALSE(g_Logger.LogStarted());
    EXPECT_EQ(IGame::GetGameState(), GAME_STATE_INVALID);

    // the words of the game and the manager went with them
    g_EngineFuncs = &engine;
    engine.messages.clear();
    Console({"bot", "addbot"});
    Console({"bot", "version"});
    // The one request is the earlier one for Alice. The addbot command after the shutdown sent
    // none, and the version command printed nothing.
    EXPECT_EQ(engine.SentWithId(GEN_MSG_ADDBOT).size(), 1u);
    EXPECT_TRUE(engine.messages.empty());
}

TEST_F(LibraryRun, VersionAndRevisionPrintTheSameLines)
{
    Initialise();
    Console({"bot", "version"});
    // Copied, because the engine's list is cleared before the second command fills it again.
    const Lines version = engine.messages;
    engine.messages.clear();
    Console({"bot", "revision"});
    ASSERT_EQ(version.size(), 3u);
    EXPECT_EQ(engine.messages, version);
    EXPECT_EQ(version[1], "Version : 0.93");
    EXPECT_EQ(version[2], "Interface # : 17");
}

TEST_F(LibraryRun, ALaterStartKeepsTheLibrarysClockAndFrameCount)
{
    Initialise();
    engine.gameTime = 90000;
    Frame();
    // The library's time was 0 before, so the first frame at 90000 + 50 is 90050 ms long.
    EXPECT_EQ(IGame::GetDeltaTime(), 90050);
    EXPECT_EQ(IGame::GetFrameNumber(), 1);
    EXPECT_EQ(IGame::GetGameState(), GAME_STATE_PLAYING);
    BotShutdown();

    // the clock, the frame count and the game states belong to the library's
    // load; the shutdown ended the started game
    engine.gameTime = 0;
    Initialise();
    // The engine's clock is already 0, but the library keeps its last time until a frame reads the
    // new one.
    EXPECT_EQ(IGame::GetTime(), 90050);
    EXPECT_EQ(IGame::GetFrameNumber(), 1);
    EXPECT_EQ(IGame::GetGameState(), GAME_STATE_INVALID);
    // the next level's clock starts low again: that frame has no length
    Frame();
    EXPECT_EQ(IGame::GetTime(), 50);
    // The time went from 90050 to 50. A negative difference is not passed on but becomes 0, and
    // the frame is still counted.
    EXPECT_EQ(IGame::GetDeltaTime(), 0);
    EXPECT_EQ(IGame::GetFrameNumber(), 2);
    Frame();
    EXPECT_EQ(IGame::GetDeltaTime(), 50);
    // a map restart turns the clock back from 100
    engine.gameTime = 10;
    // Runs at 10 + 50 = 60, which lies before the last time of 100, so this frame has no length
    // either, while the time itself follows the engine.
    Frame();
    EXPECT_EQ(IGame::GetDeltaTime(), 0);
    EXPECT_EQ(IGame::GetTime(), 60);
}
} // namespace

namespace
{
class GoalPlacement : public LibraryRun
{
  protected:
    void SetUp() override
    {
        LibraryRun::SetUp();
        // Pairs of file name and script, one for each kind of placement: under a parent, before a
        // named state, under a parent that doesn't exist, and a goal whose Initialize refuses by
        // returning 0.
        const char* const goals[][2] = {
            {"goal_a.gm", "this.Name = \"alpha\"; this.Parent = \"Root\";"},
            {"goal_b.gm", "this.Name = \"beta\"; this.Parent = \"Root\";"},
            {"goal_c.gm", "this.Name = \"gamma\"; this.InsertAfter = \"alpha\";"},
            {"goal_d.gm", "this.Name = \"delta\"; this.Parent = \"missing\";"},
            {"goal_e.gm", "this.Name = \"eps\"; this.InsertBefore = \"beta\";"},
            {"goal_f.gm",
             "this.Name = \"phi\"; this.Parent = \"Root\"; this.Initialize = function() "
             "{ return 0; };"},
        };
        // Each script also gets AutoAdd = 0, so the new bot starts without these goals and the
        // tests decide when and in which order they are added.
        for (const auto& goal : goals)
            folder.Write(std::string("scripts/goals/") + goal[0],
                         std::string(goal[1]) + " this.AutoAdd = 0;");
        Initialise();
        ServerTakesBots();
        // Only the slot answer is wanted here, so the connect event that ServerTakesBots sets up
        // is removed again.
        engine.onAddBot = nullptr;
        Console({"bot", "addbot", "1", "1", "Gus"});
    }

    // Keeps the order of the root's child list, which is what the placement tests compare.
    std::vector<std::string> Children()
    {
        std::vector<std::string> names;
        for (const State* state : Bot(2)->GetStateRoot()->GetChildren())
            names.push_back(state->GetName());
        return names;
    }
};

TEST_F(GoalPlacement, GoalsGoUnderTheirParentOrBeforeTheStateTheyName)
{
    ASSERT_TRUE(Bot(2));
    EXPECT_EQ(Children(), (std::vector<std::string>{"Limbo", "Incapacitated", "Main"}));
    // The order matters, as a goal placed next to another needs that one to be there already.
    // "alpha" and "beta" are appended after "Main", then "gamma" goes in before "alpha" and "eps"
    // before "beta".
    for (const char* name : {"alpha", "beta", "gamma", "eps"})
        EXPECT_TRUE(Bot(2)->AddScriptGoal(name)) << name;
    // an insert-after name places the goal before the named state, as insert-before does
    EXPECT_EQ(Children(), (std::vector<std::string>{"Limbo", "Incapacitated", "Main", "gamma",
                                                    "alpha", "eps", "beta"}));
}

TEST_F(GoalPlacement, GoalsThatCannotBePlacedOrRefuseThemselvesAreDropped)
{
    ASSERT_TRUE(Bot(2));
    // Three different reasons to fail: a parent that can't be found, an Initialize that returns 0,
    // and a name no script has registered.
    EXPECT_FALSE(Bot(2)->AddScriptGoal("delta"));
    EXPECT_FALSE(Bot(2)->AddScriptGoal("phi"));
    EXPECT_FALSE(Bot(2)->AddScriptGoal("nosuchgoal"));
    // A refused goal must not stay behind in the tree, so the children are the same as before the
    // attempts.
    EXPECT_EQ(Children(), (std::vector<std::string>{"Limbo", "Incapacitated", "Main"}));
}

TEST_F(LibraryRun, MissingModFolderFailsTheStartWithEverythingTakenDown)
{
    // Takes away the folder that the setup has just filled, so the start fails at the file system.
    std::filesystem::remove_all(folder.mod());
    EXPECT_EQ(BotInitialise(&engine, ND_VERSION_LATEST), BOT_ERROR_FILESYSTEM);
    EXPECT_FALSE(FileSystem::IsStarted());
    EXPECT_EQ(IGameManager::m_Instance, nullptr);
    // The global pointer must be cleared together with the instance, or later calls would use a
    // manager that no longer exists.
    EXPECT_EQ(g_GameManager, nullptr);
}
} // namespace
