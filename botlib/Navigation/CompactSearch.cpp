// The uniform-cost search on the compact copy, with its binary heap of costs
// and waypoints of the copy. It makes the heap moves of the rules' own search
// move for move (the same strict comparisons and sift order; a waypoint whose
// cost falls moves up from the slot it holds, found here by a scan), so it
// takes waypoints off in the same order, keeps the same first parent among
// equal costs, and returns the same route, goal and counts.
#include "PathPlannerWaypoint.h"

#include "PlannerShared.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <type_traits>

using namespace PlannerShared;

// The heap of the uniform-cost search on the copy keeps no waypoint's slot:
// a cost falls for a few waypoints in a hundred, and finding it then costs
// less than writing every slot at every move. One the scan does not find was
// taken off already and is queued again.
inline void PathPlannerWaypoint::CompactHeapUp(size_t slot, float cost, int node)
{
    CompactEntry* heap = m_CompactOpen.data();
    while (slot > 0)
    {
        const size_t parent = (slot - 1) / 2;
        if (!(cost < heap[parent].cost))
            break;
        heap[slot] = heap[parent];
        slot = parent;
    }
    heap[slot] = CompactEntry{cost, node};
}

inline void PathPlannerWaypoint::CompactHeapPush(float cost, int node)
{
    // a blank slot: the entry is written once, where it comes to rest
    if (m_CompactCount == m_CompactOpen.size())
        m_CompactOpen.resize(std::max<size_t>(64, 2 * m_CompactOpen.size()));
    CompactHeapUp(m_CompactCount++, cost, node);
}

// a reached waypoint's cost fell: it moves up from where it is, found by a
// scan of the heap as the waypoint heap finds it
inline void PathPlannerWaypoint::CompactHeapLower(float cost, int node)
{
    const size_t size = m_CompactCount;
    size_t slot = 0;
    while (slot < size && m_CompactOpen[slot].node != node)
        ++slot;
    if (slot < size)
        CompactHeapUp(slot, cost, node);
    else
        CompactHeapPush(cost, node); // taken off already: queued again
}

// the heap rules of the waypoint heap above, move for move
inline int PathPlannerWaypoint::CompactHeapPop()
{
    CompactEntry* heap = m_CompactOpen.data();
    const int top = heap[0].node;
    const size_t size = m_CompactCount--;
    size_t hole = 0;
    // two levels a step while the four grandchildren are all there: children
    // and grandchildren are loaded together and the pick is arithmetic, so a
    // step waits for one round of loads, not two
    while (4 * hole + 6 < size)
    {
        const size_t left = 2 * hole + 1;
        const size_t grand = 2 * left + 1;
        const size_t right = size_t(heap[left + 1].cost < heap[left].cost);
        const size_t underLeft = size_t(heap[grand + 1].cost < heap[grand].cost);
        const size_t underRight = size_t(heap[grand + 3].cost < heap[grand + 2].cost);
        const size_t child = left + right;
        const size_t grandchild =
            grand + 2 * right + (underLeft ^ ((underLeft ^ underRight) & (0 - right)));
        heap[hole] = heap[child];
        heap[child] = heap[grandchild];
        hole = grandchild;
    }
    for (;;)
    {
        const size_t left = 2 * hole + 1;
        if (left >= size)
            break;
        const size_t child =
            left + size_t(left + 1 < size && heap[left + 1].cost < heap[left].cost);
        heap[hole] = heap[child];
        hole = child;
    }
    const CompactEntry last = heap[size - 1];
    if (hole != size - 1)
        CompactHeapUp(hole, last.cost, last.node);
    return top;
}

// One link of a step of the uniform-cost search on the copy; true when it
// gives the waypoint to stop at its cost. The rules skip a link to a waypoint
// already as cheap before anything else and ask about a link only past that
// skip; a link adds nothing negative, so for a link not asked about that skip
// is also the test for a lower cost. On a small graph the branch predictor
// learns which links lead back and the early skip saves the sum.
template <typename SkipFirst>
inline bool PathPlannerWaypoint::RelaxCompactLink(SkipFirst, uint32_t l, int current,
                                                  float currentCost, bool spread, NavFlags team,
                                                  INavClientBridge& bot, int& open)
{
    const SearchLink& link = m_GraphSummary.links[l];
    // infinite where the search has not reached it: the sums stay finite on
    // a usable copy
    float& nextCost = m_CompactCosts[link.target];
    const float before = nextCost;
    if constexpr (SkipFirst::value)
    {
        if (before <= currentCost || !LinkAllowed(l, team, bot, current))
            return false;
    }
    else if (link.ruled && (before <= currentCost || !LinkAllowed(l, team, bot, current)))
        return false;
    const float cost = currentCost + (spread ? SpreadCost(link) : link.weight);
    if (!(cost < before))
        return false;
    nextCost = cost;
    m_CompactParents[link.target] = current;
    if (before == std::numeric_limits<float>::infinity())
    {
        if constexpr (!SkipFirst::value)
            m_CompactReached.push_back(static_cast<int>(link.target));
        CompactHeapPush(cost, static_cast<int>(link.target));
        open = std::max(open, static_cast<int>(m_CompactCount));
    }
    else // queued, or expanded already and then queued again at the lower cost
        CompactHeapLower(cost, static_cast<int>(link.target));
    return static_cast<int>(link.target) == m_CompactStopAt && cost == m_CompactStopCost;
}

// One step of the uniform-cost search on the copy: the links of the waypoint
// just taken off the heap, in link order; true when one gives the waypoint to
// stop at its cost. On a large graph whether a link lowers a cost has no
// pattern the branch predictor learns: the links that may are found first
// without a branch (only stores of the links before can change a test, and
// only to fail it), and only those are looked at.
template <typename SkipFirst>
inline bool PathPlannerWaypoint::RelaxCompact(SkipFirst, const SearchNode& from, int current,
                                              NavFlags team, INavClientBridge& bot, int& open)
{
    const GraphSummary& g = m_GraphSummary;
    const float* const costs = m_CompactCosts.data();
    const float currentCost = costs[current];
    const bool spread = vkrRouteOwner >= 0; // read once: the stores below could be it
    if constexpr (SkipFirst::value)
    {
        for (uint32_t l = from.firstLink; l < from.endLink; ++l)
            if (RelaxCompactLink(SkipFirst(), l, current, currentCost, spread, team, bot, open))
                return true;
        return false;
    }
    for (uint32_t base = from.firstLink; base < from.endLink; base += 64)
    {
        const uint32_t count = std::min<uint32_t>(64, from.endLink - base);
        uint64_t candidates = 0;
        for (uint32_t i = 0; i < count; ++i)
        {
            const SearchLink& link = g.links[base + i];
            const float cost = currentCost + (spread ? SpreadCost(link) : link.weight);
            candidates |= uint64_t(link.ruled | (cost < costs[link.target])) << i;
        }
        for (; candidates != 0; candidates &= candidates - 1)
            if (RelaxCompactLink(SkipFirst(), base + uint32_t(__builtin_ctzll(candidates)), current,
                                 currentCost, spread, team, bot, open))
                return true;
    }
    return false;
}

// appends the route of the search on the copy from the waypoint given (none:
// -1) down to the start, and leaves its arrays as the next search needs them:
// on a small graph set back whole, on a large one where it reached
void PathPlannerWaypoint::EndCompactSearch(int from, bool small)
{
    for (int at = from; at >= 0; at = m_CompactParents[size_t(at)])
        AppendRouteWaypoint(at, m_CompactCosts[size_t(at)], m_CompactParents[size_t(at)]);
    if (small)
        std::fill(m_CompactCosts.begin(), m_CompactCosts.end(),
                  std::numeric_limits<float>::infinity());
    else
        for (const int node : m_CompactReached)
            m_CompactCosts[size_t(node)] = std::numeric_limits<float>::infinity();
    m_CompactReached.clear();
}

// The uniform-cost search below, step for step and with the same heap
// moves, run on the planner's compact copy of the graph: the same route,
// goal and counts. False, having changed nothing, when the copy is not usable.
// With a waypoint to stop at and its final cost, the solution holds the route
// from the goal down to it, and the search ends when it gives that waypoint
// that cost, or else takes it off its heap, unless it reaches a goal before.
// From then its route to the start is final: its parent changes only for a
// strictly lower cost, and the parent and everything below it were taken off
// the heap already, at costs no later route can lower.
bool PathPlannerWaypoint::_RunCompactDijkstra(NavFlags team, int stopAt, float stopCost)
{
    RefreshGraphSummary();
    const GraphSummary& g = m_GraphSummary;
    if (!g.usable)
        return false;
    ++m_PathSerial;
    const int serial = ++m_SearchSerial;
    for (const Waypoint* goal : m_SearchGoals)
        m_GoalSerials[size_t(goal->m_SearchIndex)] = serial;
    m_CompactCount = 0;
    const bool small = g.nodes.size() < m_GoalDirectedMinimum;
    for (size_t i = 0; i < m_OpenList.size() && i < 2; ++i)
    {
        const int start = m_OpenList[i]->m_SearchIndex;
        if (m_CompactCosts[size_t(start)] == 0.f)
            continue; // the start slots may repeat one waypoint
        m_CompactCosts[size_t(start)] = 0.f;
        m_CompactParents[size_t(start)] = -1;
        m_CompactReached.push_back(start);
        CompactHeapPush(0.f, start);
    }
    m_OpenList.clear();
    m_CompactStopAt = stopAt;
    m_CompactStopCost = stopCost;
    int open = 0, closed = 0;
    INavClientBridge& bot = NavBot();
    while (m_CompactCount > 0)
    {
        const int current = CompactHeapPop();
        ++closed;
        if (m_GoalSerials[size_t(current)] == serial)
        {
            m_GoalIndex = static_cast<uint32_t>(m_WaypointList[size_t(current)]->m_GoalIndex);
            m_Solution.clear();
            EndCompactSearch(current, small);
            FinishFound(open, closed);
            return true;
        }
        if (current == stopAt)
        {
            EndCompactSearch(current, small);
            FinishFound(open, closed);
            return true;
        }
        const SearchNode& from = g.nodes[size_t(current)];
        const bool stop = small ? RelaxCompact(std::true_type(), from, current, team, bot, open)
                                : RelaxCompact(std::false_type(), from, current, team, bot, open);
        if (stop)
        {
            EndCompactSearch(stopAt, small);
            FinishFound(open, closed);
            return true;
        }
    }
    EndCompactSearch(-1, small);
    if (FoundGoal())
        ++m_GoodPathQueries;
    else
        ++m_BadPathQueries;
    m_OpenCount = open;
    m_ClosedCount = closed;
    SetPlannerFlag(WAYPOINT_ISDONE, true);
    return true;
}
