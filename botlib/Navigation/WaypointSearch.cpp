// The rules' own search: uniform cost over the waypoints themselves, with its
// binary heap of waypoints and their costs. It is the reference the faster
// searches are checked against: a waypoint is taken off the heap in cost
// order, a tie going to the heap's order, and keeps the first parent that
// reaches it at its lowest cost.
#include "PathPlannerWaypoint.h"

#include "PlannerShared.h"

#include <algorithm>

using namespace PlannerShared;

void PathPlannerWaypoint::HeapPlace(size_t slot, float cost, Waypoint* wp)
{
    m_OpenCosts[slot] = cost;
    m_OpenList[slot] = wp;
    wp->m_HeapSlot = static_cast<int>(slot);
}

// places the waypoint at the slot or above it while it costs strictly less
// than the parent
void PathPlannerWaypoint::HeapUp(size_t slot, float cost, Waypoint* wp)
{
    while (slot > 0)
    {
        const size_t parent = (slot - 1) / 2;
        if (!(cost < m_OpenCosts[parent]))
            break;
        HeapPlace(slot, m_OpenCosts[parent], m_OpenList[parent]);
        slot = parent;
    }
    HeapPlace(slot, cost, wp);
}

void PathPlannerWaypoint::HeapPush(Waypoint* wp)
{
    m_OpenList.push_back(wp);
    m_OpenCosts.push_back(wp->m_FinalCost);
    HeapUp(m_OpenList.size() - 1, wp->m_FinalCost, wp);
}

Waypoint* PathPlannerWaypoint::HeapPop()
{
    Waypoint* top = m_OpenList.front();
    top->m_HeapSlot = -1;
    const size_t size = m_OpenList.size();
    size_t hole = 0;
    for (;;)
    {
        const size_t left = 2 * hole + 1;
        if (left >= size)
            break;
        const size_t right = left + 1;
        size_t child = left;
        if (right < size && m_OpenCosts[right] < m_OpenCosts[left])
            child = right;
        HeapPlace(hole, m_OpenCosts[child], m_OpenList[child]);
        hole = child;
    }
    if (hole != size - 1)
    {
        const float cost = m_OpenCosts[size - 1];
        Waypoint* const last = m_OpenList[size - 1];
        m_OpenList.pop_back();
        m_OpenCosts.pop_back();
        HeapUp(hole, cost, last);
    }
    else
    {
        m_OpenList.pop_back();
        m_OpenCosts.pop_back();
    }
    return top;
}

void PathPlannerWaypoint::_RunDijkstra(NavFlags team)
{
    const int serial = ++m_PathSerial;
    // the start slots may repeat one waypoint
    Waypoint* starts[2] = {nullptr, nullptr};
    size_t startCount = 0;
    for (Waypoint* wp : m_OpenList)
        if (startCount < 2 && (startCount == 0 || starts[0] != wp))
            starts[startCount++] = wp;
    m_OpenList.clear();
    m_OpenCosts.clear();
    for (size_t i = 0; i < startCount; ++i)
    {
        Waypoint* wp = starts[i];
        wp->m_Parent = nullptr;
        wp->m_FinalCost = 0.f;
        wp->m_PathSerial = serial;
        HeapPush(wp);
    }
    int open = 0, closed = 0;
    INavClientBridge& bot = NavBot();
    while (!m_OpenList.empty())
    {
        Waypoint* current = HeapPop();
        ++closed;
        if (current->m_Mark == m_WaypointMark)
        {
            m_GoalIndex = static_cast<uint32_t>(current->m_GoalIndex);
            m_Solution.clear();
            for (Waypoint* wp = current; wp; wp = wp->m_Parent)
                m_Solution.push_back(wp);
            FinishFound(open, closed);
            return;
        }
        const float currentCost = current->m_FinalCost;
        for (const Waypoint::ConnectionInfo& link : current->GetConnections())
        {
            Waypoint* next = link.m_Connection;
            const bool seen = next->m_PathSerial == serial;
            if (seen && next->m_FinalCost <= currentCost)
                continue;
            const NavFlags nextFlags = next->GetNavigationFlags();
            if (!LinkPasses(nextFlags, link.m_ConnectionFlags, team, bot, current, next))
                continue;
            const float length = (next->GetPosition() - current->GetPosition()).Length();
            const float cost =
                currentCost + LinkCost(length, nextFlags, next->GetUID(), link.m_ConnectionFlags);
            if (!seen)
            {
                next->m_Parent = current;
                next->m_FinalCost = cost;
                next->m_PathSerial = serial;
                HeapPush(next);
                open = std::max(open, static_cast<int>(m_OpenList.size()));
            }
            else if (cost < next->m_FinalCost)
            {
                next->m_Parent = current;
                next->m_FinalCost = cost;
                // the waypoint knows its heap slot: no scan of the open list
                if (next->m_HeapSlot >= 0)
                    HeapUp(static_cast<size_t>(next->m_HeapSlot), cost, next);
                else
                    HeapPush(next); // already expanded: expand it again at the lower cost
            }
        }
    }
    if (FoundGoal())
        ++m_GoodPathQueries;
    else
        ++m_BadPathQueries;
    m_OpenCount = open;
    m_ClosedCount = closed;
    SetPlannerFlag(WAYPOINT_ISDONE, true);
}
