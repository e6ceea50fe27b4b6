/*
 * Runs a fixed set of watches over the bot's sensory memory and sends the bot an event for each
 * one whose filter detects something. States register a filter under their owner id, and Update
 * then resets, queries and reads every registered filter in slot order. A slot counts as taken
 * exactly while it holds a filter, and all methods rely on that.
 */
#include "ProximityWatcher.h"

#include "Client.h"
#include "DebugServices.h"
#include "Geometry.h"

#include <algorithm>

namespace AiState
{
ProximityWatcher::ProximityWatcher() : StateChild("ProximityWatcher") {}

// Owners are not compared, so one owner may hold several slots at once.
bool ProximityWatcher::AddWatch(uint32_t owner, const FilterPtr& filter, bool fireOnce)
{
    for (Trigger& trigger : m_Triggers)
        if (!trigger.m_SensoryFilter)
        {
            trigger.m_OwnerState = owner;
            trigger.m_SensoryFilter = filter;
            trigger.m_DeleteOnFire = fireOnce;
            return true;
        }
    return false;
}

// Clears every slot of this owner, not just the first.
void ProximityWatcher::RemoveWatch(uint32_t owner)
{
    for (Trigger& trigger : m_Triggers)
        if (trigger.m_OwnerState == owner)
            trigger = Trigger();
}

// Asks to run only while at least one watch is registered.
float ProximityWatcher::GetPriority()
{
    for (const Trigger& trigger : m_Triggers)
        if (trigger.m_SensoryFilter)
            return 1.f;
    return 0.f;
}

State::StateStatus ProximityWatcher::Update(float)
{
    Client* bot = GetClient();
    SensoryMemory* memory = SensoryMemory::Of(bot);
    if (!bot || !memory)
        return State_Busy;
    for (Trigger& trigger : m_Triggers)
    {
        // hold the query: the bot's event handling may remove the watch
        FilterPtr filter = trigger.m_SensoryFilter;
        if (!filter)
            continue;
        filter->Reset();
        memory->QueryMemory(*filter);
        if (!filter->DetectedSomething())
            continue;
        Event_ProximityTrigger payload;
        payload.m_OwnerState = trigger.m_OwnerState;
        payload.m_Entity = filter->GetBestEntity();
        const Vector3f& point = filter->GetTriggerPosition();
        payload.m_Position[0] = point.X();
        payload.m_Position[1] = point.Y();
        payload.m_Position[2] = point.Z();
        // Copied before the event is sent, because a handler may clear or refill this slot.
        const bool fireOnce = trigger.m_DeleteOnFire;
        bot->SendEvent(MessageHelper(MESSAGE_PROXIMITY_TRIGGER, &payload, sizeof(payload)));
        // The filter comparison keeps a new watch alive when the handler has put one in this slot
        // during the event.
        if (fireOnce && trigger.m_SensoryFilter == filter)
            trigger = Trigger();
    }
    return State_Busy;
}

void ProximityWatcher::RenderDebug()
{
    for (const Trigger& trigger : m_Triggers)
    {
        const FilterPtr& filter = trigger.m_SensoryFilter;
        if (!filter)
            continue;
        const float radius = std::max(filter->GetMaxDistance(), 10.f);
        for (int i = 0; i < filter->GetNumPositions(); ++i)
            Utils::DrawRadius(filter->GetPosition(i), radius, COLOR::MAGENTA, 0.05f);
    }
}
} // namespace AiState
