// Storage and behaviour of the stand-ins (see BotCoreStubs.h).
#include "BotCoreStubs.h"

#include "gmMachine.h"
#include "gmTableObject.h"

IGameManager* IGameManager::m_Instance = nullptr;
ScriptManager* ScriptManager::m_Instance = nullptr;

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
    g_EngineFuncs = engine;
    if (version != ND_VERSION_LATEST && version != ND_VERSION_0_71)
        return BOT_ERROR_WRONGVERSION;
    m_Game = std::make_shared<IGame>();
    return BOT_ERROR_NONE;
}

void IGameManager::UpdateGame() {}

void IGameManager::Shutdown()
{
    m_Game.reset();
    NavigationManager::DeleteInstance();
    ScriptManager::DeleteInstance();
}

ScriptManager* ScriptManager::GetInstance()
{
    if (!m_Instance)
        m_Instance = new ScriptManager;
    return m_Instance;
}

void ScriptManager::DeleteInstance()
{
    delete m_Instance;
    m_Instance = nullptr;
}

ScriptManager::~ScriptManager()
{
    delete m_Machine;
}

gmMachine* ScriptManager::GetMachine()
{
    if (!m_Machine)
        m_Machine = new gmMachine;
    return m_Machine;
}

gmTableObject* ScriptManager::GetGlobalCommandsTable()
{
    gmMachine* machine = GetMachine();
    return machine->GetGlobals()->Get(machine, "Commands").GetTableObjectSafe();
}

GoalManager* GoalManager::GetInstance()
{
    static GoalManager instance;
    return &instance;
}

MapGoalPtr GoalManager::AddGoal(const MapGoalDef&)
{
    return MapGoalPtr();
}

void GoalManager::RemoveGoalByName(const char*) {}

void GoalManager::RemoveGoalByEntity(GameEntity) {}

void GoalManager::UpdateGoalEntity(GameEntity, GameEntity) {}

TriggerManager* TriggerManager::GetInstance()
{
    static TriggerManager instance;
    return &instance;
}

void TriggerManager::HandleTrigger(const TriggerInfo&) {}

WeaponDatabase* WeaponDatabase::GetInstance()
{
    static WeaponDatabase instance;
    return &instance;
}

void WeaponDatabase::ReloadScript(obint32) {}
