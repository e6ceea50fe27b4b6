// Owns the one path planner of the game.
#pragma once

#include "NavBridges.h"
#include "PathPlannerBase.h"

class NavigationManager
{
  public:
    static NavigationManager* GetInstance();
    static void DeleteInstance();

    bool CreatePathPlanner(eNavigatorID id);
    PathPlannerBase* GetCurrentPathPlanner() { return m_PathPlanner; }
    void DeletePathPlanner();

    // the game manager's answers for navigation (see NavBridges.h)
    void SetClientBridge(NavClientBridgePtr bridge);
    void SetGameBridge(NavGameBridgePtr bridge);
    INavClientBridge& ClientBridge() { return *m_ClientBridge; }
    INavGameBridge& GameBridge() { return *m_GameBridge; }

    static NavigationManager* m_Instance;

  private:
    NavigationManager();
    ~NavigationManager();

    PathPlannerBase* m_PathPlanner;
    NavClientBridgePtr m_ClientBridge;
    NavGameBridgePtr m_GameBridge;
};
