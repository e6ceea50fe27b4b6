// The library's top object for one load: starts every service in a fixed
// order, makes the game, runs one library frame per server frame and takes
// everything down again.
#pragma once

#include "CommandReciever.h"
#include "EngineInterface.h"

#include <memory>

#include <string>

class IGame;
typedef std::shared_ptr<IGame> GamePtr;
class ScriptManager;
class PathPlannerBase;
class GoalManager;

extern std::string g_AppName;

class IGameManager : public CommandReciever
{
  public:
    IGameManager();
    ~IGameManager() override;

    static IGameManager* GetInstance();
    static void DeleteInstance();

    evexabot_error CreateGame(IEngineInterface* engine, int version);
    void UpdateGame();
    void Shutdown();
    void SyncRemoteDelete(int) {}
    virtual void InitCommands();
    void cmdVersion(const StringVector& words);

    IGame* GetGame() const { return m_Game.get(); }
    PathPlannerBase* GetNavSystem() const { return m_PathPlanner; }
    int GetInterfaceVersion() const { return m_InterfaceVersionNum; }

    ScriptManager* m_ScriptManager = nullptr;
    PathPlannerBase* m_PathPlanner = nullptr;
    GoalManager* m_GoalManager = nullptr;
    GamePtr m_Game;
    int m_InterfaceVersionNum = 0;

    static IGameManager* m_Instance;

  private:
    evexabot_error StartServices();
};

// the running game, or null
IGame* CurrentGameObject();
