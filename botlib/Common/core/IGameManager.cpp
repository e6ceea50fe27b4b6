// The game manager: start-up order, the library frame and shutdown order.
#include "IGameManager.h"

#include "BlackBoard.h"
#include "BotSubsystems.h"
#include "Client.h"
#include "FileSystem.h"
#include "IGame.h"
#include "Logger.h"
#include "Options.h"
#include "Utils.h"

#include "gmMachine.h"
#include "ND_Game.h"

#include <cstdlib>
#include <ctime>

IGameManager* IGameManager::m_Instance = nullptr;
std::string g_AppName;

namespace
{
// the option "Random"/"Seed" fixes the library's random numbers (tests, replays); without it
// they follow the clock. The library starts again at every level start, and the game time then
// differs from one start to the next: mixed into the seed, a replay still plays the same match
// but its rounds are not copies of the first one.
void SeedRandomNumbers()
{
    int seed = 0;
    if (Options::GetValue("Random", "Seed", seed))
    {
        const int gameTime = g_EngineFuncs ? g_EngineFuncs->GetGameTime() : 0;
        srand(static_cast<unsigned>(seed) ^ static_cast<unsigned>(gameTime) * 2654435761u);
        LOGINFO("Random numbers seeded with " << seed << " from the options at game time "
                                              << gameTime);
    }
    else
        srand(static_cast<unsigned>(time(nullptr)));
}

// closes the "CreateGame" log block on every way out
class CreateGameBlock
{
  public:
    CreateGameBlock() { g_Logger.Indent("Begin block: CreateGame", LOG_INDENT); }
    ~CreateGameBlock() { g_Logger.Undent("", LOG_UNDENT); }
};
// Navigation's questions answered by the bot client. The planner hands out
// const clients; the client's own queries are not const.
class ClientNavBridge : public INavClientBridge
{
  public:
    bool UseValidatedWalkEntries(const Client* client) const override
    {
        return client->UseValidatedWalkEntries();
    }
    int GetGameId(const Client* client) const override { return client->GetGameID(); }
    int GetTeam(const Client* client) const override { return client->GetTeam(); }
    NavFlags GetTeamFlag(const Client* client) const override
    {
        return static_cast<NavFlags>(Mutable(client)->GetTeamFlag());
    }
    uint32_t GetRoleMask(const Client* client) const override
    {
        return static_cast<uint32_t>(client->m_RoleMask.m_Flags);
    }
    BitFlag64 GetEntityFlags(const Client* client) const override { return client->m_EntityFlags; }
    Vector3f GetPosition(const Client* client) const override { return client->GetPosition(); }
    bool TraceWalkTo(const Client* client, const Vector3f& destination,
                     NavFlags navFlags) const override
    {
        return client->CanWalkTo(destination, navFlags);
    }
    bool NavCallback(const Client* client, NavFlags flags, const Waypoint* from,
                     const Waypoint* to) const override
    {
        return Mutable(client)->NavCallback(flags, const_cast<Waypoint*>(from),
                                            const_cast<Waypoint*>(to)) != 0.f;
    }

  private:
    static Client* Mutable(const Client* client) { return const_cast<Client*>(client); }
};

// Navigation's questions answered by the running game object.
class GameNavBridge : public INavGameBridge
{
  public:
    void RegisterNavigationFlags(PathPlannerBase* planner) override
    {
        if (IGame* game = CurrentGameObject())
            game->RegisterNavigationFlags(planner);
    }
    void CheckWaypointForGoal(Waypoint* wp) override
    {
        if (GoalManager::m_Instance)
            GoalManager::m_Instance->CheckWaypointForGoal(wp, BitFlag64());
    }
    pfbWpPathCheck GetPathCheck() const override
    {
        pfbWpPathCheck check = nullptr;
        if (IGame* game = CurrentGameObject())
            game->RegisterPathCheck(check);
        return check;
    }
};
} // namespace

IGame* CurrentGameObject()
{
    return IGameManager::m_Instance ? IGameManager::m_Instance->GetGame() : nullptr;
}

IGameManager::IGameManager()
{
    // a new manager talks to no engine until CreateGame names one
    g_EngineFuncs = nullptr;
}

IGameManager::~IGameManager()
{
    // the words would otherwise run on a manager that is gone
    Remove("version");
    Remove("revision");
}

IGameManager* IGameManager::GetInstance()
{
    if (!m_Instance)
        m_Instance = new IGameManager;
    return m_Instance;
}

void IGameManager::DeleteInstance()
{
    delete m_Instance;
    m_Instance = nullptr;
}

evexabot_error IGameManager::CreateGame(IEngineInterface* engine, int version)
{
    g_AppName = "Vexa-bot";
    InitCommands();
    m_InterfaceVersionNum = version;
    g_EngineFuncs = engine;

    m_Game.reset(CreateGameInstance());
    if (!m_Game->CheckVersion(version))
    {
        m_Game.reset();
        return BOT_ERROR_WRONGVERSION;
    }
    if (!FileSystem::InitFileSystem())
        return BOT_ERROR_FILESYSTEM;

    // the log is named after the map, reduced to a plain file name
    StartLibraryLog(m_Game->GetLogSize());
    // write folder, standard folders and mounts; archives downloaded from
    // servers (user/download) are mounted at nav
    FileSystem::MountLibraryFolders();

    Options::LoadConfigFile();
    Options::ApplyLogLevels();
    SeedRandomNumbers();

    CreateGameBlock block;
    return StartServices();
}

evexabot_error IGameManager::StartServices()
{
    FileSystem::LogInit();

    m_ScriptManager = ScriptManager::GetInstance();
    m_ScriptManager->Init();
    Options::SetValue("Script", "LiveUpdate", "false", false);

    NavigationManager* navigation = NavigationManager::GetInstance();
    navigation->SetClientBridge(NavClientBridgePtr(new ClientNavBridge));
    navigation->SetGameBridge(NavGameBridgePtr(new GameNavBridge));
    if (!navigation->CreatePathPlanner(m_Game->GetDefaultNavigator()))
    {
        LOGINFO("Unable to Create Nav System");
        return BOT_ERROR_CANTINITBOT;
    }
    m_PathPlanner = navigation->GetCurrentPathPlanner();
    m_PathPlanner->RegisterScriptFunctions(m_ScriptManager->GetMachine());
    LOGINFO("Created Nav System : " << m_PathPlanner->GetPlannerName());

    m_GoalManager = m_Game->GetGoalManager();
    if (!m_GoalManager)
    {
        LOGERR("ERROR: Creating Goal Manager.");
        return BOT_ERROR_CANTINITBOT;
    }
    LOGINFO("Goal Manager Created.");

    TriggerManager::GetInstance();

    if (!m_Game->Init())
    {
        LOGERR("Unable to CreateGame() : " << m_Game->GetGameName());
        return BOT_ERROR_CANTINITBOT;
    }
    LOGINFO("Created Game Interface : " << m_Game->GetGameName());
    LOGINFO("Game Interface : " << g_EngineFuncs->GetGameName());
    LOGINFO("Mod Interface : " << g_EngineFuncs->GetModName());

    const char* map = g_EngineFuncs->GetMapName();
    if (m_PathPlanner->Load(map ? map : "", true))
        g_EngineFuncs->PrintMessage("Loaded Waypoints.");
    else
        g_EngineFuncs->PrintError("ERROR Loading Waypoints.");

    m_Game->LoadGoalScripts(true);
    return BOT_ERROR_NONE;
}

void IGameManager::UpdateGame()
{
    if (!m_Game)
        return;
    m_Game->UpdateTime();
    if (m_ScriptManager)
        m_ScriptManager->Update();
    if (m_PathPlanner)
        m_PathPlanner->Update();
    m_Game->UpdateGame();
    if (m_GoalManager)
        m_GoalManager->Update();
    TriggerManager::GetInstance()->Update();
    Options::SaveConfigFileIfChanged();
}

void IGameManager::Shutdown()
{
    if (m_Game)
        m_Game->Shutdown();
    // script records hold tables of the machine that goes below
    g_Blackboard.RemoveAllBBRecords(bbk_All);

    g_Logger.Indent("Begin block: Shutdown", LOG_INDENT);
    NavigationManager::DeleteInstance();
    m_PathPlanner = nullptr;
    if (m_GoalManager)
        m_GoalManager->Shutdown();
    m_GoalManager = nullptr;
    GoalManager::DeleteInstance();
    TriggerManager::DeleteInstance();
    NameManager::DeleteInstance();

    m_Game.reset();
    LOGINFO("Successfully Shut down Game Interface");

    g_WeaponDatabase.Unload();
    if (ScriptManager::m_Instance)
        ScriptManager::m_Instance->Shutdown();
    ScriptManager::DeleteInstance();
    m_ScriptManager = nullptr;
    g_AppName.clear();
    Options::Shutdown();
    if (FileSystem::IsStarted())
        FileSystem::ShutdownFileSystem();
    g_Logger.Undent("", LOG_UNDENT);
}

void IGameManager::InitCommands()
{
    SetEx("version", "Prints out the bot version number.", this, &IGameManager::cmdVersion);
    SetEx("revision", "Prints out the bot version number.", this, &IGameManager::cmdVersion);
}

void IGameManager::cmdVersion(const StringVector&)
{
    if (!m_Game)
        return;
    g_EngineFuncs->PrintMessage(va("Vexa-Bot : %s", m_Game->GetVersionDateTime()));
    g_EngineFuncs->PrintMessage(va("Version : %s", m_Game->GetVersion()));
    g_EngineFuncs->PrintMessage(va("Interface # : %d", m_InterfaceVersionNum));
}
