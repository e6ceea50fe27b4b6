// Storage for the core's stand-ins (see BotCoreStubs.h).
#include "BotCoreStubs.h"

IEngineInterface* g_EngineFuncs = nullptr;
int32_t IGame::m_GameMsec = 0;
IGameManager* IGameManager::m_Instance = nullptr;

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
