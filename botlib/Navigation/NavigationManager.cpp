/*
 * Keeps the one manager object through which the planner and the two bridges are reached, and
 * supplies the default answers that pass on the running game's events, clock and map name.
 * CreatePathPlanner initialises a planner first and then has the game bridge register its flag
 * names on it, so the game's bridge has to be installed before that call. Both bridge pointers
 * stay non-null, since the accessors dereference them unchecked.
 */
#include "NavigationManager.h"

#include "IGame.h"
#include "IGameManager.h"
#include "Logger.h"
#include "PathPlannerWaypoint.h"
#include "Utils.h"

NavigationManager* NavigationManager::m_Instance = nullptr;

void INavGameBridge::DispatchGlobalEvent(const MessageHelper& message)
{
    if (IGame* game = IGameManager::GetInstance()->GetGame())
        game->DispatchGlobalEvent(message);
}

int INavGameBridge::GetGameMsec() const
{
    return IGame::m_GameMsec;
}

int PathPlannerBase::PlanPathToNearestWithEntryPolicy(Client* client, const Vector3f& start,
                                                      const std::vector<Destination>& goals,
                                                      const NavFlags& team, bool)
{
    return PlanPathToNearest(client, start, goals, team);
}

bool PathPlannerBase::Load(bool dl)
{
    // Without engine functions or a map name an empty name is passed on, because building a
    // std::string from a null pointer is undefined.
    const char* map = g_EngineFuncs ? g_EngineFuncs->GetMapName() : nullptr;
    return Load(std::string(map ? map : ""), dl);
}

NavigationManager::NavigationManager()
    : m_PathPlanner(nullptr), m_ClientBridge(new INavClientBridge), m_GameBridge(new INavGameBridge)
{
}

NavigationManager::~NavigationManager()
{
    DeletePathPlanner();
}

NavigationManager* NavigationManager::GetInstance()
{
    if (!m_Instance)
        m_Instance = new NavigationManager;
    return m_Instance;
}

void NavigationManager::DeleteInstance()
{
    delete m_Instance;
    // Cleared so that a later GetInstance() builds a fresh manager, with default bridges and no
    // planner, instead of returning the deleted one.
    m_Instance = nullptr;
}

bool NavigationManager::CreatePathPlanner(eNavigatorID id)
{
    if (id == NAVID_WP)
    {
        // a planner already held is replaced without a second shutdown
        delete m_PathPlanner;
        m_PathPlanner = new PathPlannerWaypoint;
    }
    else
    {
        LOGERR("Unknown Path Planner!");
        if (!m_PathPlanner)
            return false;
    }
    if (m_PathPlanner->Init())
    {
        m_GameBridge->RegisterNavigationFlags(m_PathPlanner);
        return true;
    }
    delete m_PathPlanner;
    m_PathPlanner = nullptr;
    return false;
}

void NavigationManager::DeletePathPlanner()
{
    if (!m_PathPlanner)
        return;
    m_PathPlanner->Shutdown();
    delete m_PathPlanner;
    m_PathPlanner = nullptr;
}

void NavigationManager::SetClientBridge(NavClientBridgePtr bridge)
{
    // Null puts the default answers back. A reference taken earlier from ClientBridge() must not
    // be kept across this call, as the old bridge may be destroyed here.
    m_ClientBridge = bridge ? bridge : NavClientBridgePtr(new INavClientBridge);
}

void NavigationManager::SetGameBridge(NavGameBridgePtr bridge)
{
    m_GameBridge = bridge ? bridge : NavGameBridgePtr(new INavGameBridge);
}
