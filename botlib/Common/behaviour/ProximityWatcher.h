// Lets states watch for entities: each watch runs its query over the sensory
// memory every update and tells the bot when it finds something.
#pragma once

#include "FilterSensory.h"
#include "StateMachine.h"

#include <cstdint>

namespace AiState
{
class ProximityWatcher : public StateChild
{
  public:
    enum
    {
        MaxTriggers = 8
    };
    struct Trigger
    {
        uint32_t m_OwnerState = 0;
        FilterPtr m_SensoryFilter;
        bool m_DeleteOnFire = false;
    };

    ProximityWatcher();

    // false when all slots are taken
    bool AddWatch(uint32_t owner, const FilterPtr& filter, bool fireOnce);
    void RemoveWatch(uint32_t owner);
    float GetPriority() override;
    StateStatus Update(float dt) override;
    void RenderDebug() override;
    const Trigger& GetTrigger(int index) const { return m_Triggers[index]; }

  private:
    Trigger m_Triggers[MaxTriggers];
};
} // namespace AiState
