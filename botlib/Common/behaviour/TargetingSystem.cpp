/*
 * Picks one target per update: the forced entity while memory still holds it and it is not dead,
 * otherwise the best match of the default filter over sensory memory. Initialize builds that
 * filter, Update stores the choice, and GetCurrentTargetRecord looks up the memory record afresh
 * from the stored entity.
 */
#include "TargetingSystem.h"

#include "Client.h"
#include "DebugServices.h"
#include "EngineFuncs.h"
#include "Geometry.h"
#include "IGame.h"

namespace AiState
{
TargetingSystem::TargetingSystem() : StateChild("TargetingSystem") {}

TargetingSystem* TargetingSystem::Of(const Client* bot)
{
    static const uint32_t name = Utils::MakeHash32("TargetingSystem");
    State* root = bot ? bot->GetStateRoot() : nullptr;
    if (!root)
        return nullptr;
    return dynamic_cast<TargetingSystem*>(root->FindStateRecurse(name));
}

void TargetingSystem::Initialize()
{
    FilterPtr filter = std::make_shared<FilterClosest>(GetClient(), SensoryMemory::EntEnemy);
    filter->AddCategory(ENT_CAT_SHOOTABLE);
    m_DefaultFilter = filter;
}

void TargetingSystem::Exit()
{
    m_CurrentTarget.Reset();
}

const MemoryRecord* TargetingSystem::GetCurrentTargetRecord() const
{
    SensoryMemory* memory = SensoryMemory::Of(GetClient());
    if (!memory || !m_CurrentTarget.IsValid())
        return nullptr;
    return memory->GetMemoryRecord(m_CurrentTarget, false, true);
}

GameEntity TargetingSystem::ForcedTargetStillValid(SensoryMemory& memory)
{
    const MemoryRecord* record = memory.GetMemoryRecord(m_ForceTarget);
    if (record && !record->m_TargetInfo.m_EntityFlags.CheckFlag(ENT_FLAG_DEAD))
        return m_ForceTarget;
    // The force is dropped for good, so the entity does not regain it by coming back to life. The
    // empty result makes Update fall through to the filter in the same call.
    m_ForceTarget.Reset();
    return GameEntity();
}

GameEntity TargetingSystem::RunDefaultFilter(SensoryMemory& memory)
{
    if (!m_DefaultFilter)
        return GameEntity();
    // The same filter object serves every update, so results of the previous query must be cleared
    // before the next.
    m_DefaultFilter->Reset();
    memory.QueryMemory(*m_DefaultFilter);
    return m_DefaultFilter->DetectedSomething() ? m_DefaultFilter->GetBestEntity() : GameEntity();
}

State::StateStatus TargetingSystem::Update(float)
{
    SensoryMemory* memory = SensoryMemory::Of(GetClient());
    if (!memory)
        return State_Busy;
    GameEntity target;
    if (m_ForceTarget.IsValid())
        target = ForcedTargetStillValid(*memory);
    if (!target.IsValid())
        target = RunDefaultFilter(*memory);
    if (!target.IsValid())
    {
        m_CurrentTarget.Reset();
        return State_Busy;
    }
    // Records only a direct switch. Going from A to B stores A, but going from A to nothing and
    // then to B does not, because the current target is already empty by then.
    if (m_CurrentTarget.IsValid() && m_CurrentTarget != target)
        m_LastTarget = m_CurrentTarget;
    m_CurrentTarget = target;
    return State_Busy;
}

void TargetingSystem::RenderDebug()
{
    Client* bot = GetClient();
    if (!bot)
        return;
    const float oneFrame = IGame::GetDeltaTimeSecs();
    Vector3f position;
    if (m_CurrentTarget.IsValid() && EngineFuncs::EntityPosition(m_CurrentTarget, position))
        Utils::DrawLine(bot->GetEyePosition(), position, COLOR::RED, oneFrame);
    if (m_LastTarget.IsValid() && EngineFuncs::EntityPosition(m_LastTarget, position))
        Utils::DrawLine(bot->GetEyePosition(), position, COLOR::ORANGE, oneFrame);
}
} // namespace AiState
