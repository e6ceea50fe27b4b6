// Stand-ins for the parts of the library that the core calls but that come
// later: the game manager, the bot client, the script manager, the goal,
// trigger and weapon managers and the navigation manager. Nothing here does
// anything visible.
#pragma once

#include "EngineInterface.h"
#include "IGame.h"

#include <cstdint>
#include <memory>

class gmMachine;
class gmTableObject;

class Client : public EventReciever
{
  public:
    GameEntity GetGameEntity() const { return m_GameEntity; }
    // the library's weapon number as the server numbers it
    virtual int ConvertWeaponIdToMod(int weaponId) { return weaponId; }

    GameEntity m_GameEntity;
};

class IGameManager : public CommandReciever
{
  public:
    static IGameManager* GetInstance();
    static void DeleteInstance();

    evexabot_error CreateGame(IEngineInterface* engine, int version);
    void UpdateGame();
    void Shutdown();
    IGame* GetGame() const { return m_Game.get(); }

    GamePtr m_Game;
    static IGameManager* m_Instance;
};

class ScriptManager
{
  public:
    static ScriptManager* GetInstance();
    static void DeleteInstance();

    gmMachine* GetMachine();
    // the global "Commands" table, or null when it is missing or not a table
    gmTableObject* GetGlobalCommandsTable();
    bool IsScriptDebugEnabled() const { return m_ScriptDebug; }

    bool m_ScriptDebug = false;

  private:
    ~ScriptManager();
    gmMachine* m_Machine = nullptr;
    static ScriptManager* m_Instance;
};

class MapGoal
{
  public:
    uint32_t GetGoalTypeHash() const { return m_GoalTypeHash; }
    uint32_t m_GoalTypeHash = 0;
};
typedef std::shared_ptr<MapGoal> MapGoalPtr;

class GoalManager
{
  public:
    static GoalManager* GetInstance();
    MapGoalPtr AddGoal(const MapGoalDef& goaldef);
    void RemoveGoalByName(const char* goalname);
    void RemoveGoalByEntity(GameEntity entity);
    void UpdateGoalEntity(GameEntity oldent, GameEntity newent);
};

class TriggerManager
{
  public:
    static TriggerManager* GetInstance();
    void HandleTrigger(const TriggerInfo& info);
};

class WeaponDatabase
{
  public:
    static WeaponDatabase* GetInstance();
    void ReloadScript(obint32 scriptKey);
};

#include "../Navigation/NavigationManager.h"
