// The game object's life and frame, its client table and its console commands.
#include "IGame.h"

#include "BlackBoard.h"
#include "BotSubsystems.h"
#include "EngineFuncs.h"
#include "Logger.h"
#include "Timer.h"
#include "Utils.h"

#include "gmCall.h"
#include "gmMachine.h"
#include "gmTableObject.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

// Runs the game object from Init to Shutdown: its clock and frames, its client and entity tables,
// the player figures scripts read, and the console words. UpdateTime moves the shared clock that
// entity refreshes are measured against, and UpdateGame settles the game state before it updates
// the state root and the bots. A bot gets its slot through AddBot or ClientJoined, which share
// SetupBotClient, and loses it in ClientLeft or Shutdown. Since handlers may empty a slot midway,
// loops and handlers work on their own copy of the client pointer.
int32_t IGame::m_GameMsec = 0;
int32_t IGame::m_DeltaMsec = 0;
int32_t IGame::m_StartTimeMsec = 0;
int32_t IGame::m_GameFrame = 0;
GameState IGame::m_GameState = GAME_STATE_INVALID;
GameState IGame::m_LastGameState = GAME_STATE_INVALID;
float IGame::m_Gravity = 0.f;
bool IGame::m_CheatsEnabled = false;
bool IGame::m_BotJoining = false;
IGame::GameVars IGame::m_GameVars;

namespace
{
// zeros after every other id, the others ascending
bool ThreadIdSort(int a, int b)
{
    // A zero is never less than another id, and two zeros count as equal, which std::sort needs
    // for a valid order. The ids 0, 7, 3 come out as 3, 7, 0.
    return a != 0 && (b == 0 || a < b);
}

gmMachine* GameMachine()
{
    return ScriptManager::GetInstance()->GetMachine();
}

// a global script function started with null this, to run with the other threads
void StartGlobalFunction(gmMachine* machine, const char* name)
{
    gmCall call;
    // A function the scripts do not define is passed over without an error, so these hooks are
    // optional for a map.
    if (call.BeginGlobalFunction(machine, name, gmVariable::s_null, true, 0))
        call.End();
}

// the table stored under key in parent, made when missing or not a table
gmTableObject* TableIn(gmMachine* machine, gmTableObject* parent, const gmVariable& key)
{
    // The caller must keep the garbage collector off, as CheckServerSettings does, because a new
    // table is held only by this pointer until it is stored.
    gmTableObject* table = parent->Get(key).GetTableObjectSafe();
    if (!table)
    {
        table = machine->AllocTableObject();
        parent->Set(machine, key, gmVariable(table));
    }
    return table;
}

// copies at most size - 1 characters and always terminates
void CopyField(char* dest, const std::string& text, size_t size)
{
    // The size must be at least 1, or the subtraction wraps around. For a field of 32 bytes and a
    // text of 40 characters, 31 are copied and the last byte is the terminator.
    const size_t length = std::min(text.size(), size - 1);
    memcpy(dest, text.data(), length);
    dest[length] = 0;
}

bool IsTrueWord(const std::string& word)
{
    return word == "1" || word == "on" || word == "true";
}

bool IsFalseWord(const std::string& word)
{
    return word == "0" || word == "off" || word == "false";
}

// a whole word in base 10 inside the int range
bool ParseClientNumber(const std::string& word, int& number)
{
    // An empty word has to be refused here: strtoll would return 0 with nothing left over, and it
    // would pass as client 0.
    if (word.empty())
        return false;
    // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would make
    // a good number look bad.
    errno = 0;
    char* end = nullptr;
    const long long value = strtoll(word.c_str(), &end, 10);
    // Whatever follows the digits disqualifies the word: "12" is a number, while "12abc" stops at
    // the a and is treated as a name.
    if (errno == ERANGE || *end != 0 || value < INT_MIN || value > INT_MAX)
        return false;
    number = static_cast<int>(value);
    return true;
}

// the number a word begins with, read as atoi reads it (0 without one), held to the int range
int LeadingNumber(const std::string& word)
{
    // For example "2x" gives 2 and "red" gives 0.
    return Utils::HoldToInt(strtoll(word.c_str(), nullptr, 10));
}
} // namespace

IGame::IGame()
{
    memset(m_DeletedThreads, 0, sizeof(m_DeletedThreads));
    m_Gravity = 0.f;
    m_CheatsEnabled = false;
}

IGame::~IGame()
{
    m_SettingLimiter.reset();
    // The clients go before the state root is deleted, while the rest of the game object still
    // exists.
    for (int i = MaxClients - 1; i >= 0; --i)
        m_ClientList[i].reset();
    delete m_StateRoot;
    // the words would otherwise run on a game that is gone
    for (const char* word : {"addbot", "kickbot", "kickall", "dontshoot", "reload_weapons"})
        Remove(word);
}

bool IGame::UnhandledCommand(const StringVector&)
{
    return false;
}

bool IGame::Init()
{
    // the clock, the frame count and the game states belong to the library's
    // load, not to one game: Shutdown has already ended a started game
    GetGameVars(m_GameVars);
    // Time is taken from the engine at each Init, so the start time belongs to this game although
    // the running clock is carried over.
    m_StartTimeMsec = g_EngineFuncs->GetGameTime();
    memset(m_DeletedThreads, 0, sizeof(m_DeletedThreads));
    // Entries in use lie below m_MaxEntity, so clearing up to it is enough. It must happen before
    // the bound itself is set to zero.
    for (int i = 0; i < m_MaxEntity; ++i)
        m_GameEntities[i] = EntityInstance();
    m_MaxEntity = 0;

    InitCommands();
    // The script constants are registered before the weapon and map goal definitions load, so that
    // definition scripts can refer to them.
    InitScriptSupport();
    g_WeaponDatabase.LoadWeaponDefinitions(true);
    g_MapGoalDatabase.LoadMapGoalDefinitions(true);
    // a new game starts with an empty global blackboard
    g_Blackboard.RemoveAllBBRecords(bbk_All);
    return true;
}

void IGame::Shutdown()
{
    // The end is announced while the state still says the game runs, because EndGame does nothing
    // otherwise. Only then are both states made invalid.
    if (GameStarted())
    {
        EndGame();
        m_GameState = m_LastGameState = GAME_STATE_INVALID;
    }
    for (int i = 0; i < MaxClients; ++i)
    {
        if (m_ClientList[i])
        {
            // The client shuts down while it still sits in its slot, and the slot is emptied
            // afterwards.
            m_ClientList[i]->Shutdown();
            m_ClientList[i].reset();
        }
    }
    g_MapGoalDatabase.Unload();
    g_ScriptGoalList.clear();
    delete m_StateRoot;
    // Nulled because UpdateGame tests the pointer and the destructor deletes it again; deleting
    // null does nothing.
    m_StateRoot = nullptr;
}

void IGame::UpdateTime()
{
    const int32_t now = g_EngineFuncs->GetGameTime();
    // a level change or map restart turns the clock back: no negative frame
    const int64_t delta = static_cast<int64_t>(now) - m_GameMsec;
    // The difference is taken in 64 bits and then held between 0 and INT32_MAX. If the clock stood
    // at 50000 and the engine now says 1200, the frame lasts 0 and the clock continues from 1200.
    m_DeltaMsec = delta < 0 ? 0 : delta > INT32_MAX ? INT32_MAX : static_cast<int32_t>(delta);
    m_GameMsec = now;
    // Until UpdateGame has completed a frame, the clock moves but the player figures are left
    // alone.
    if (m_GameFrame < 1)
        return;

    if (m_SettingLimiter)
    {
        Regulator& limiter = *m_SettingLimiter;
        if (Utils::TimeReached(now, limiter.GetNextUpdateTime()))
        {
            // The next time is worked out from the interval in force before it goes back to 2000,
            // so the 500 set after a player change shortens one wait only.
            limiter.SetNextUpdateTime(Utils::TimeAfter(now, limiter.GetInterval()));
            limiter.SetMsInterval(2000);
            m_PlayersChanged = false;
            CheckServerSettings(true);
        }
        else if (m_PlayersChanged)
        {
            // Between two timed checks a player change refreshes the figures at once. Passing
            // false leaves out ManagePlayers, which waits for the timed check.
            limiter.SetMsInterval(500);
            m_PlayersChanged = false;
            CheckServerSettings(false);
        }
        return;
    }
    // Before InitMapScript has created the limiter there are no timed checks, only recounts after
    // a player change.
    if (m_PlayersChanged)
    {
        m_PlayersChanged = false;
        CheckServerSettings(false);
    }
}

void IGame::CheckGameState()
{
    const GameState state = InterfaceFuncs::GetGameState();
    // StartGame and EndGame run before the new state is stored, so they still see the one from the
    // previous check. StartGame is called on each frame of play and relies on its own test to act
    // once.
    switch (state)
    {
    case GAME_STATE_WAITINGFORPLAYERS:
    case GAME_STATE_WARMUP:
    case GAME_STATE_WARMUP_COUNTDOWN:
    case GAME_STATE_PLAYING:
    case GAME_STATE_SUDDENDEATH:
        StartGame();
        break;
    case GAME_STATE_INVALID:
        EndGame();
        break;
    case GAME_STATE_INTERMISSION:
    case GAME_STATE_SCOREBOARD:
    case GAME_STATE_PAUSED:
        // These states neither start nor end a game, and returning here keeps both stored states
        // as they were before the pause.
        return;
    default:
        break;
    }
    m_LastGameState = m_GameState;
    m_GameState = state;
}

void IGame::UpdateGame()
{
    CheckGameState();
    if (m_StateRoot)
        m_StateRoot->RootUpdate();
    for (int i = 0; i < MaxClients; ++i)
    {
        // the bot may leave during its own update
        const ClientPtr bot = m_ClientList[i];
        if (bot)
            bot->Update();
    }
    // Passed on after the bots' updates, so the threads that ended during this frame reach the
    // bots in one batch.
    PropogateDeletedThreads();
    g_Blackboard.PurgeExpiredRecords();
    ++m_GameFrame;
}

void IGame::StartGame()
{
    // This test is what keeps the map script from running again on later frames or on a repeated
    // start event.
    if (!GameStarted())
        InitMapScript();
}

void IGame::EndGame()
{
    if (GameStarted())
        g_EngineFuncs->PrintMessage("<EndGame>");
}

void IGame::NewRound()
{
    g_EngineFuncs->PrintMessage("<NewRound>");
}

void IGame::StartTraining()
{
    const char* map = g_EngineFuncs->GetMapName();
    // Without a map name there is no script path to build, so nothing is run and nothing is
    // reported.
    if (!map || !*map)
        return;
    const filePath script("scripts/%s_train.gm", map);
    int threadId = 0;
    if (!ScriptManager::GetInstance()->ExecuteFile(script, threadId))
        g_EngineFuncs->PrintError(va("Error Running Training Script: %s", script.c_str()));
}

std::string IGame::GetGoalScriptStem(bool)
{
    const char* map = g_EngineFuncs->GetMapName();
    // A missing map name becomes an empty stem, which InitMapScript takes as having no map script
    // to run.
    return map ? map : "";
}

void IGame::InitMapScript()
{
    GoalManager* goals = GoalManager::GetInstance();
    // Old goals are dropped before the map's own are loaded, so none carry over from an earlier
    // map.
    goals->Reset();
    ErrorObj errors;
    const char* map = g_EngineFuncs->GetMapName();
    const bool loaded = goals->Load(map ? map : "", errors);
    errors.PrintToConsole();
    // Only when the map has no usable goal data is the path planner asked to register goals
    // instead. The engine is asked for its goals in both cases.
    if (!loaded)
        if (PathPlannerBase* planner = NavigationManager::GetInstance()->GetCurrentPathPlanner())
            planner->RegisterGameGoals();
    g_EngineFuncs->GetGoals();
    goals->SwapNames();

    gmMachine* machine = GameMachine();
    DisableGCInScope gcOff(machine);
    const std::string stem = GetGoalScriptStem(false);
    filePath script("nav/%s.gm", stem.c_str());
    GetMapScriptFile(script);
    int threadId = 0;
    // The script file has to run first, since it is what defines the map's functions. PostMapLoad
    // below is started whether or not it ran.
    if (!stem.empty() && ScriptManager::GetInstance()->ExecuteFile(script, threadId))
    {
        StartGlobalFunction(machine, "OnMapLoad");
        StartGlobalFunction(machine, "InitializeRoutes");
    }
    StartGlobalFunction(machine, "PostMapLoad");
    // From here on UpdateTime checks the settings on a timer. Each started game gets a new
    // limiter.
    m_SettingLimiter = std::make_shared<Regulator>(2000);
}

void IGame::CheckServerSettings(bool managePlayers)
{
    obPlayerInfo info;
    // Zeroed first, so a player slot the engine does not fill keeps team 0 and is skipped by the
    // count below.
    memset(&info, 0, sizeof(info));
    g_EngineFuncs->GetPlayerInfo(info);

    gmMachine* machine = GameMachine();
    DisableGCInScope gcOff(machine);
    gmTableObject* server =
        TableIn(machine, machine->GetGlobals(), gmVariable(machine->AllocStringObject("Server")));
    gmTableObject* teams = TableIn(machine, server, gmVariable(machine->AllocStringObject("Team")));

    int players = 0, playersNoSpec = 0, bots = 0;
    for (const obPlayerInfo::PInfo& player : info.m_Players)
    {
        // Team 0 marks an unused slot. Spectators count as players but not in the second figure:
        // three players on teams and one spectator give 4 and 3.
        if (player.m_Team == 0)
            continue;
        ++players;
        if (player.m_Team != OB_TEAM_SPECTATOR)
            ++playersNoSpec;
        if (player.m_Controller == Bot)
            ++bots;
    }
    server->Set(machine, "NumPlayers", gmVariable(players));
    server->Set(machine, "NumPlayersNoSpec", gmVariable(playersNoSpec));
    server->Set(machine, "NumBots", gmVariable(bots));
    server->Set(machine, "MaxPlayers", gmVariable(info.m_MaxPlayers));
    server->Set(machine, "AvailableTeams", gmVariable(info.m_AvailableTeams));

    for (int team = 0; team <= 5; ++team)
    {
        // Bit n stands for team n, so a mask of 6 selects teams 1 and 2.
        if (!(info.m_AvailableTeams & (1 << team)))
            continue;
        int teamPlayers = 0, teamBots = 0, teamHumans = 0;
        for (const obPlayerInfo::PInfo& player : info.m_Players)
        {
            // Slots with team 0 are unused, so an entry for team 0 shows zeros instead of the
            // number of empty slots.
            if (team == 0 || player.m_Team != team)
                continue;
            ++teamPlayers;
            if (player.m_Controller == Bot)
                ++teamBots;
            else if (player.m_Controller == Human)
                ++teamHumans;
        }
        gmTableObject* entry = TableIn(machine, teams, gmVariable(team));
        entry->Set(machine, "NumPlayers", gmVariable(teamPlayers));
        entry->Set(machine, "NumBots", gmVariable(teamBots));
        entry->Set(machine, "NumHumans", gmVariable(teamHumans));
    }

    PathPlannerBase* planner = NavigationManager::GetInstance()->GetCurrentPathPlanner();
    // Scripts may add or remove bots only on the timed check, and only once the planner has
    // navigation ready.
    if (managePlayers && planner && planner->IsReady())
    {
        gmCall call;
        if (call.BeginGlobalFunction(machine, "ManagePlayers", gmVariable::s_null, false, 0))
            call.End();
    }
}

// ---- dead script threads ---------------------------------------------------

void IGame::AddDeletedThread(int threadId)
{
    // A full buffer is handed to the bots at once, which resets the count to zero, so the store
    // below stays in bounds and no id is lost.
    if (m_NumDeletedThreads >= MaxDeletedThreads)
        PassDeletedThreads();
    m_DeletedThreads[m_NumDeletedThreads++] = threadId;
}

void IGame::PropogateDeletedThreads()
{
    if (m_NumDeletedThreads > 0)
        PassDeletedThreads();
}

void IGame::PassDeletedThreads()
{
    // Only the filled part is sorted; entries past the count are left over from earlier batches.
    std::sort(m_DeletedThreads, m_DeletedThreads + m_NumDeletedThreads, ThreadIdSort);
    for (int i = 0; i < MaxClients; ++i)
    {
        const ClientPtr bot = m_ClientList[i];
        if (bot)
            bot->PropogateDeletedThreads(m_DeletedThreads, m_NumDeletedThreads);
    }
    m_NumDeletedThreads = 0;
}

// ---- the entity table -------------------------------------------------------

void IGame::RefreshEntity(EntityInstance& entry)
{
    // Player classes are left as the events set them. Other entries are asked about at most once
    // per clock value, so repeated queries within a frame cost no further engine calls.
    if (entry.m_EntityClass >= FilterSensory::ANYPLAYERCLASS || entry.m_TimeStamp >= m_GameMsec)
        return;
    entry.m_EntityClass = g_EngineFuncs->GetEntityClass(entry.m_Entity);
    // Cleared before the query, so no category flag from the previous answer survives in the new
    // one.
    entry.m_EntityCategory.ClearAll();
    g_EngineFuncs->GetEntityCategory(entry.m_Entity, entry.m_EntityCategory);
    entry.m_TimeStamp = m_GameMsec;
}

bool IGame::IsEntityValid(const GameEntity& entity)
{
    const int n = static_cast<obuint16>(entity.GetIndex());
    // A negative index such as -1 becomes 0xFFFF after the cast and is caught by the top bit, so
    // the table is not touched for it.
    if ((n & 0x8000) || n >= MAX_ENTITIES || !m_GameEntities[n].m_InUse)
        return false;
    RefreshEntity(m_GameEntities[n]);
    // A class of 0 after the refresh means the engine no longer gives this entity a class, even
    // though the slot is still marked in use.
    return m_GameEntities[n].m_EntityClass != 0;
}

void IGame::UpdateEntity(EntityInstance& entity)
{
    RefreshEntity(entity);
}

bool IGame::IterateEntity(EntityIterator& it)
{
    int start = 0;
    // The search resumes after the entity returned last. With slots 2 and 5 in use, successive
    // calls give 2, then 5, then false. Because m_Current is a copy, removing that entity between
    // calls does not disturb the iteration.
    if (it.m_Current.m_InUse)
        start = static_cast<obuint16>(it.m_Current.m_Entity.GetIndex()) + 1;
    for (int i = start; i < m_MaxEntity; ++i)
    {
        if (!m_GameEntities[i].m_InUse)
            continue;
        RefreshEntity(m_GameEntities[i]);
        it.m_Current = m_GameEntities[i];
        it.m_Index = i;
        return true;
    }
    return false;
}

const EntityInstance* IGame::GetEntity(int index) const
{
    if (index < 0 || index >= MAX_ENTITIES)
        return nullptr;
    // The entry is returned whether or not it is in use and without a refresh, so the caller has
    // to look at m_InUse.
    return &m_GameEntities[index];
}

// ---- bots and clients -------------------------------------------------------

ClientPtr& IGame::GetClientFromCorrectedGameId(int id)
{
    // a number outside the table gets a slot that stays empty
    static ClientPtr s_NoSlot;
    if (id < 0 || id >= MaxClients)
    {
        // The spare slot is shared between calls, so it is emptied each time in case an earlier
        // caller stored something there. Callers that want to store a client must test the range
        // themselves.
        s_NoSlot.reset();
        return s_NoSlot;
    }
    return m_ClientList[id];
}

ClientPtr IGame::GetClientByGameId(int gameId) const
{
    // Matches the id the client carries, not its position in the table.
    for (const ClientPtr& bot : m_ClientList)
        if (bot && bot->m_GameID == gameId)
            return bot;
    return ClientPtr();
}

ClientPtr IGame::GetClientByIndex(int index) const
{
    if (index < 0 || index >= MaxClients)
        return ClientPtr();
    return m_ClientList[index];
}

int IGame::GetDebugWindowNumClients() const
{
    int count = 0;
    for (const ClientPtr& bot : m_ClientList)
        if (bot)
            ++count;
    return count;
}

ClientPtr IGame::GetDebugWindowClient(int n) const
{
    // Only occupied slots use up n: with bots in slots 2, 5 and 7, n = 1 returns the one in slot
    // 5.
    for (const ClientPtr& bot : m_ClientList)
        if (bot && n-- == 0)
            return bot;
    return ClientPtr();
}

GoalManager* IGame::GetGoalManager()
{
    return GoalManager::GetInstance();
}

void IGame::SetupBotClient(ClientPtr& slot, int gameId, int team, int playerClass)
{
    // An existing client is kept and not initialised again; the desired team and class are
    // replaced either way.
    if (!slot)
    {
        slot.reset(CreateGameClient());
        slot->Init(gameId);
    }
    slot->m_DesiredTeam = team;
    slot->m_DesiredClass = playerClass;
}

void IGame::ClientJoined(const Event_SystemClientConnected* joined)
{
    if (!joined)
        return;
    Utils::OutputDebug(kInfo, "Client Joined Game, IsBot: %d, ClientNum: %d", joined->m_IsBot,
                       joined->m_GameId);
    // Human players get no client object, and while m_BotJoining is set this handler leaves the
    // slot alone.
    if (joined->m_IsBot == False || m_BotJoining)
        return;
    // Bringing the state up to date may start the game and run the map script, which then happens
    // before the new bot exists.
    CheckGameState();
    ClientPtr& slot = GetClientFromCorrectedGameId(joined->m_GameId);
    // The range is tested again because an id outside the table yields the spare slot, which looks
    // free. An occupied slot means the bot is already set up.
    if (slot || joined->m_GameId < 0 || joined->m_GameId >= MaxClients)
        return;
    SetupBotClient(slot, joined->m_GameId, joined->m_DesiredTeam, joined->m_DesiredClass);
    // keep the client while the server's answers may drop the slot
    const ClientPtr bot = slot;
    g_EngineFuncs->ChangeTeam(joined->m_GameId, bot->m_DesiredTeam, nullptr);
    g_EngineFuncs->ChangeClass(joined->m_GameId, bot->m_DesiredClass, nullptr);
    bot->CheckTeamEvent();
    bot->CheckClassEvent();
}

void IGame::ClientLeft(const Event_SystemClientDisConnected* left)
{
    if (!left)
        return;
    Utils::OutputDebug(kInfo, "Client Left Game, ClientNum: %d", left->m_GameId);
    ClientPtr& slot = GetClientFromCorrectedGameId(left->m_GameId);
    if (!slot)
        return;
    const ClientPtr bot = slot;
    bot->Shutdown();
    // The slot is looked up afresh after Shutdown, while the local copy keeps the client alive
    // until the method ends.
    GetClientFromCorrectedGameId(left->m_GameId).reset();
}

void IGame::ChooseBotName(char* name, int size)
{
    NameReferencePtr reference = NameManager::GetInstance()->GetName();
    // When the name manager has no name to offer, an open player name is used instead.
    const std::string chosen =
        reference ? reference->m_Name : std::string(Utils::FindOpenPlayerName());
    CopyField(name, chosen, static_cast<size_t>(size));
}

void IGame::AddBot(Msg_Addbot& msg, bool createNow)
{
    if (!msg.m_Name[0])
        ChooseBotName(msg.m_Name, sizeof(msg.m_Name));
    const int gameId = g_EngineFuncs->AddBot(MessageHelper(GEN_MSG_ADDBOT, &msg, sizeof(msg)));
    // An id of -1 means the engine added no bot. Without createNow the slot is left empty here.
    if (gameId == -1 || !createNow)
        return;
    ClientPtr& slot = GetClientFromCorrectedGameId(gameId);
    if (gameId < 0 || gameId >= MaxClients)
        return;
    SetupBotClient(slot, gameId, msg.m_Team, msg.m_Class);
    const ClientPtr bot = slot;
    ScriptManager* scripts = ScriptManager::GetInstance();
    // A value of -1 means no choice was made, so the bot's own scripts are asked. An answer that
    // is not an int leaves it at -1.
    if (bot->m_DesiredTeam == -1)
    {
        const gmVariable team = scripts->ExecBotCallback(bot.get(), "SelectTeam");
        bot->m_DesiredTeam = team.IsInt() ? team.m_value.m_int : -1;
    }
    if (bot->m_DesiredClass == -1)
    {
        const gmVariable playerClass = scripts->ExecBotCallback(bot.get(), "SelectClass");
        bot->m_DesiredClass = playerClass.IsInt() ? playerClass.m_value.m_int : -1;
    }
    g_EngineFuncs->ChangeTeam(gameId, bot->m_DesiredTeam, nullptr);
    g_EngineFuncs->ChangeClass(gameId, bot->m_DesiredClass, nullptr);
    // The events are checked only after both changes have been sent to the engine.
    bot->CheckTeamEvent();
    bot->CheckClassEvent();
}

void IGame::InitCommands()
{
    // Each word is bound to this object, so a word added here must also go into the list the
    // destructor removes.
    SetEx("addbot", "Adds a bot to the game", this, &IGame::cmdAddbot);
    SetEx("kickbot", "Removes a bot from the game", this, &IGame::cmdKickbot);
    SetEx("kickall", "Kick all bots from the game", this, &IGame::cmdKickAll);
    SetEx("dontshoot", "Enables/disables all bot shooting ability.", this, &IGame::cmdBotDontShoot);
    SetEx("reload_weapons", "Reloads the weapon database from script files on disc.", this,
          &IGame::cmdReloadWeaponDatabase);
}

void IGame::cmdAddbot(const StringVector& words)
{
    const size_t count = words.size();
    // The first word is the command itself, so up to four arguments may follow. "addbot 1 3 Bob"
    // asks for team 1, class 3 and the name Bob.
    if (count < 1 || count > 5)
    {
        EngineFuncs::ConsoleError("addbot team[1-2] class[1-5] name[string]");
        return;
    }
    Msg_Addbot msg;
    memset(&msg, 0, sizeof(msg));
    // without a word the bot's scripts choose; the server picks a team for any other number
    msg.m_Team = count >= 2 ? LeadingNumber(words[1]) : -1;
    msg.m_Class = count >= 3 ? LeadingNumber(words[2]) : -1;
    if (count >= 4)
        CopyField(msg.m_Name, words[3], sizeof(msg.m_Name));
    else
        ChooseBotName(msg.m_Name, sizeof(msg.m_Name));
    if (count >= 5)
        CopyField(msg.m_Profile, words[4], sizeof(msg.m_Profile));
    AddBot(msg, true);
}

void IGame::cmdKickbot(const StringVector& words)
{
    if (words.size() < 2)
    {
        EngineFuncs::ConsoleError("kickbot [string/gameid] ...");
        return;
    }
    for (size_t i = 1; i < words.size(); ++i)
    {
        Msg_Kickbot kick;
        memset(&kick, 0, sizeof(kick));
        int number = 0;
        // A word that is wholly a number is taken as a game id, so a name made only of digits
        // cannot be matched as a name. Otherwise the id is set to -1 and the name decides.
        if (ParseClientNumber(words[i], number))
            kick.m_GameId = number;
        else
        {
            kick.m_GameId = -1;
            CopyField(kick.m_Name, words[i], sizeof(kick.m_Name));
        }
        InterfaceFuncs::Kickbot(kick);
    }
}

void IGame::cmdKickAll(const StringVector&)
{
    for (int i = 0; i < MaxClients; ++i)
    {
        const ClientPtr bot = m_ClientList[i];
        if (!bot)
            continue;
        StringVector kick;
        kick.push_back("kickbot");
        kick.push_back(va("%i", bot->m_GameID).c_str());
        // Each bot goes out through the kickbot command itself, so removal has a single path. The
        // table may change during the loop, which the local copy allows for.
        CommandReciever::DispatchCommand(kick);
    }
}

void IGame::cmdBotDontShoot(const StringVector& words)
{
    if (words.size() != 2)
    {
        EngineFuncs::ConsoleError("Usage: bot dontshoot true/false/1/0/yes/no");
        return;
    }
    const bool disable = IsTrueWord(words[1]);
    if (!disable && !IsFalseWord(words[1]))
        return;
    for (int i = 0; i < MaxClients; ++i)
    {
        const ClientPtr bot = m_ClientList[i];
        if (!bot)
            continue;
        // The flag states the opposite of shooting, so true stops the bot. Only bots present now
        // are changed.
        bot->SetUserFlag(Client::FL_SHOOTINGDISABLED, disable);
        EngineFuncs::ConsoleMessage(va("%s: shooting %s",
                                       EngineFuncs::EntityName(bot->GetGameEntity(), "").c_str(),
                                       disable ? "disabled" : "enabled"));
    }
}

void IGame::cmdReloadWeaponDatabase(const StringVector&)
{
    g_WeaponDatabase.LoadWeaponDefinitions(true);
    // Sent after the reload, so bots that refresh their weapons on this event find the new
    // definitions.
    DispatchGlobalEvent(MessageHelper(MESSAGE_REFRESHALLWEAPONS));
}
