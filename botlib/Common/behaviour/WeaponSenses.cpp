// The weapons see the bot's target through its senses: the current target of
// the targeting system and the refreshed memory record of an entity.
#include "Client.h"
#include "FilterSensory.h"
#include "ScriptManager.h"
#include "SensoryMemory.h"
#include "TargetingSystem.h"
#include "Weapon.h"
#include "WeaponSystem.h"

namespace
{
WeaponTarget WeaponTargetOf(const MemoryRecord& record)
{
    WeaponTarget target;
    target.m_Entity = record.m_Entity;
    target.m_DistanceTo = record.m_TargetInfo.m_DistanceTo;
    target.m_EntityClass = record.m_TargetInfo.m_EntityClass;
    target.m_EntityFlags = record.m_TargetInfo.m_EntityFlags;
    target.m_LastPosition = record.m_TargetInfo.m_LastPosition;
    target.m_LastVelocity = record.m_TargetInfo.m_LastVelocity;
    target.m_IsShootable = record.m_IsShootable;
    target.m_InFOV = record.m_InFOV;
    target.m_TimeBecameVisible = record.m_TimeBecameVisible;
    target.m_TimeLastVisible = record.m_TimeLastVisible;
    // the callbacks get the record's own script object, made once and kept
    // with the record (a cache, so a const record still hands it out)
    gmMachine* machine =
        ScriptManager::m_Instance ? ScriptManager::m_Instance->GetMachine() : nullptr;
    if (machine)
        target.m_ScriptObject =
            const_cast<TargetInfo&>(record.m_TargetInfo).GetScriptObject(machine);
    return target;
}

GameEntity CurrentTargetOf(Client& bot)
{
    AiState::TargetingSystem* targeting = AiState::TargetingSystem::Of(&bot);
    return targeting ? targeting->GetCurrentTarget() : GameEntity();
}

bool RecordOf(Client& bot, GameEntity entity, WeaponTarget& out)
{
    AiState::SensoryMemory* memory = AiState::SensoryMemory::Of(&bot);
    MemoryRecord* record = memory ? memory->GetMemoryRecord(entity, false, true) : nullptr;
    if (!record)
        return false;
    out = WeaponTargetOf(*record);
    return true;
}

struct InstallTargeting
{
    InstallTargeting()
    {
        WeaponTargeting::s_CurrentTarget = CurrentTargetOf;
        WeaponTargeting::s_Record = RecordOf;
    }
} installTargeting;
} // namespace

bool WeaponSystemCanShoot(Client* bot, const MemoryRecord& record)
{
    AiState::WeaponSystem* weapons = bot ? bot->GetWeaponSystem() : nullptr;
    return weapons && weapons->CanShoot(WeaponTargetOf(record));
}
