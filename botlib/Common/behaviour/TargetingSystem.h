// Chooses the bot's current target each frame from its sensory memory.
#pragma once

#include "FilterSensory.h"
#include "StateMachine.h"

namespace AiState
{
class TargetingSystem : public StateChild
{
  public:
    TargetingSystem();

    // the targeting state of a bot's tree, or null
    static TargetingSystem* Of(const Client* bot);

    void Initialize() override;
    StateStatus Update(float dt) override;
    void Exit() override;
    void RenderDebug() override;

    bool HasTarget() const { return m_CurrentTarget.IsValid(); }
    GameEntity GetCurrentTarget() const { return m_CurrentTarget; }
    GameEntity GetLastTarget() const { return m_LastTarget; }
    void ForceTarget(GameEntity entity) { m_ForceTarget = entity; }
    const MemoryRecord* GetCurrentTargetRecord() const;
    void SetDefaultTargetingFilter(const FilterPtr& filter) { m_DefaultFilter = filter; }
    const FilterPtr& GetTargetingFilter() const { return m_DefaultFilter; }

  private:
    GameEntity ForcedTargetStillValid(SensoryMemory& memory);
    GameEntity RunDefaultFilter(SensoryMemory& memory);

    FilterPtr m_DefaultFilter;
    GameEntity m_CurrentTarget;
    GameEntity m_LastTarget;
    GameEntity m_ForceTarget;
};
} // namespace AiState
