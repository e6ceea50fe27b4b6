// The goal-directed search (A*) on the compact copy, with its estimate and
// its four-way heap. It keeps the uniform-cost search's tie rule: that search
// keeps the first parent it takes off its heap among those that reach a
// waypoint at its lowest cost, so of two such parents the cheaper one is
// kept here; where both cost exactly the same only that heap's order could
// choose, and the route from there down is left to the uniform-cost search.
// The estimate never drops by more than a link costs, so every waypoint it
// settles below the goal's cost has the cost that search gives it: the
// route it returns is that search's own.
#include "PathPlannerWaypoint.h"

#include "PlannerShared.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

using namespace PlannerShared;

namespace
{
// more goals and teleport entries than this make the estimate cost more than it saves
const size_t kMaxEstimateTargets = 16;
// the estimate stays this much below the straight-line distance: more than
// the rounding of its own float sums and root and of a link's length
const float kEstimateScale = 1.f - 2e-6f;
} // namespace

// where asked, the float next below a positive one (infinity: the greatest
// float), as std::nextafter towards 0 gives it, else the float itself; by its
// bits, without a call or a branch: a positive float's bits count up with
// its value, and which way a conversion rounded has no pattern to predict
float PathPlannerWaypoint::NextFloatDownIf(float f, bool down)
{
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    bits -= uint32_t(down);
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

namespace
{
// the float at or below a distance (never negative; past the floats'
// range: infinity for no route, else the greatest float)
float FloatBelow(double d)
{
    if (d == kNoRoute)
        return std::numeric_limits<float>::infinity();
    if (d > double(std::numeric_limits<float>::max()))
        return std::numeric_limits<float>::max();
    const float f = static_cast<float>(d);
    return PathPlannerWaypoint::NextFloatDownIf(f, double(f) > d);
}
} // namespace

// a lower bound of the cost from the position to the nearest goal: the
// straight-line distance to the nearest goal, or to a teleport entry plus
// that entry's bound (a route reaches a goal straight or through its first
// teleport); taken short by more than its own rounding and that of a link's
// length. Each term grows by at most the distance moved, and an entry's
// bound is at most the estimate at each of its targets, so the estimate
// never drops by more than a link costs.
inline float PathPlannerWaypoint::EstimateToGoal(size_t node) const
{
    const Vector3f& pos = m_GraphSummary.positions[node];
    float best = GoalDistance(pos);
    for (const EntryBound& e : m_EntryBounds)
        if (e.toGoal < best)
            best = std::min(best, std::sqrt((pos - e.position).SquaredLength()) + e.toGoal);
    best *= kEstimateScale;
    if (m_FromTerms.empty() && m_ToTerms.empty())
        return best;
    // the landmarks' bounds, on the table in whole steps: the waypoint's
    // distance from a landmark taken no shorter, its distance to one no
    // longer, so that each term stays at or below its term on the exact
    // table, a lower bound of the cost to the goal (plus the double rounding
    // the search's bound allows for; a waypoint with no route to a landmark
    // the goal reaches has none to the goal: any bound holds). Along a link a
    // term may then drop by a step more than the link costs; the search needs
    // no allowance for that: it stops on the goal's cost, which bounds the
    // key of every waypoint on a cheapest route to it, and it examines again
    // a waypoint it took off too early. Taken to the float at or below it.
    const LandmarkTable& table = m_Landmarks;
    const uint16_t* d = &table.steps[table.base + node * table.count * 2];
    double bound = 0.0;
    for (const LandmarkTerm& t : m_FromTerms)
        bound = std::max(bound, t.goal - double(d[t.offset]) * table.step);
    for (const LandmarkTerm& t : m_ToTerms)
        bound = std::max(bound, double(d[t.offset]) * table.step - t.goal);
    return std::max(best, FloatBelow(bound));
}
void PathPlannerWaypoint::EstimateHeapUp(size_t slot, const EstimateEntry& entry)
{
    while (slot > 0)
    {
        const size_t parent = (slot - 1) / 4;
        if (!(entry.key < m_EstimateOpen[parent].key))
            break;
        m_EstimateOpen[slot] = m_EstimateOpen[parent];
        m_SearchStates[size_t(m_EstimateOpen[slot].node)].slot = static_cast<int>(slot);
        slot = parent;
    }
    m_EstimateOpen[slot] = entry;
    m_SearchStates[size_t(entry.node)].slot = static_cast<int>(slot);
}

void PathPlannerWaypoint::EstimateHeapPush(const EstimateEntry& entry)
{
    // a blank slot: the entry is written once, where it comes to rest
    m_EstimateOpen.emplace_back();
    EstimateHeapUp(m_EstimateOpen.size() - 1, entry);
}

int PathPlannerWaypoint::EstimateHeapPop()
{
    const int top = m_EstimateOpen.front().node;
    m_SearchStates[size_t(top)].slot = -1;
    const EstimateEntry last = m_EstimateOpen.back();
    m_EstimateOpen.pop_back();
    const size_t size = m_EstimateOpen.size();
    if (size == 0)
        return top;
    size_t hole = 0;
    for (;;)
    {
        const size_t first = 4 * hole + 1;
        if (first >= size)
            break;
        size_t child = first;
        if (first + 4 <= size)
        {
            // the first least of four as two pairs, without a branch
            const EstimateEntry* c = &m_EstimateOpen[first];
            const size_t low = c[1].key < c[0].key ? 1 : 0;
            const size_t high = c[3].key < c[2].key ? 3 : 2;
            child = first + (c[high].key < c[low].key ? high : low);
        }
        else
            for (size_t c = first + 1; c < size; ++c)
                if (m_EstimateOpen[c].key < m_EstimateOpen[child].key)
                    child = c;
        if (!(m_EstimateOpen[child].key < last.key))
            break;
        m_EstimateOpen[hole] = m_EstimateOpen[child];
        m_SearchStates[size_t(m_EstimateOpen[hole].node)].slot = static_cast<int>(hole);
        hole = child;
    }
    m_EstimateOpen[hole] = last;
    m_SearchStates[size_t(last.node)].slot = static_cast<int>(hole);
    return top;
}

// of up to 64 links from the one given, those the goal-directed search must
// look at: a link it may refuse, or one that reaches its target first or at
// no more than its cost; found without a branch. Within a step a target's
// cost only falls, so a link left out here would be skipped there too.
inline uint64_t PathPlannerWaypoint::GoalDirectedCandidates(uint32_t base, uint32_t end,
                                                            float currentCost, int serial) const
{
    const GraphSummary& g = m_GraphSummary;
    const uint32_t count = std::min<uint32_t>(64, end - base);
    uint64_t candidates = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        const SearchLink& link = g.links[base + i];
        const SearchState& next = m_SearchStates[link.target];
        const float cost = currentCost + SpreadCost(link);
        candidates |= uint64_t(link.ruled | (next.serial != serial) | (cost <= next.cost)) << i;
    }
    return candidates;
}

// one link of a step of the goal-directed search, from the waypoint taken off
// its heap at the cost given
inline void PathPlannerWaypoint::ExamineGoalDirectedLink(uint32_t l, int current, float currentCost,
                                                         int serial, NavFlags team,
                                                         INavClientBridge& bot)
{
    const GraphSummary& g = m_GraphSummary;
    const SearchLink& link = g.links[l];
    SearchState& next = m_SearchStates[link.target];
    const bool seen = next.serial == serial;
    // a waypoint reached already for less leads nowhere (the other
    // search skips on an equal cost too; here that could hide a tie).
    // The veto is asked only past that skip; for a link it is not
    // asked about, the skip is the test on the sum, a link adding
    // nothing negative
    if (link.ruled && ((seen && next.cost < currentCost) || !LinkAllowed(l, team, bot, current)))
        return;
    const float cost = currentCost + SpreadCost(link);
    if (seen & (cost > next.cost))
        return;
    if (!seen)
    {
        // queued once the links are done: the estimates' table
        // reads of the step go out together
        next.parent = current;
        next.cost = cost;
        next.serial = serial;
        next.slot = kSlotPending;
        m_FreshTargets.push_back(static_cast<int>(link.target));
    }
    else if (cost < next.cost)
    {
        next.parent = current;
        next.cost = cost;
        // one first reached in this step is queued at its end, at
        // its cost then
        if (next.slot >= 0)
        {
            EstimateEntry entry = m_EstimateOpen[size_t(next.slot)];
            entry.key = double(cost) + entry.estimate;
            EstimateHeapUp(static_cast<size_t>(next.slot), entry);
        }
        else if (next.slot != kSlotPending) // examined too early: again
        {
            const float estimate = EstimateToGoal(link.target);
            EstimateHeapPush(
                EstimateEntry{double(cost) + estimate, static_cast<int>(link.target), estimate});
        }
    }
    else if (next.parent != current) // the same cost
    {
        // the other search keeps the first of these it takes off its
        // heap: the cheaper one; of two that cost the same, the heap's
        // order chooses
        const float parentCost =
            next.parent >= 0 ? m_SearchStates[size_t(next.parent)].cost : currentCost;
        if (currentCost < parentCost)
            next.parent = current;
        else if (currentCost == parentCost)
            m_TieMarks[link.target] = TieMark{serial, next.parent, cost};
    }
}

// a step of the goal-directed search: the links of the waypoint taken off its
// heap, those it must look at in link order, then the waypoints they reached
// first queued with their estimates
inline void PathPlannerWaypoint::ExpandGoalDirected(int current, float currentCost, int serial,
                                                    NavFlags team, INavClientBridge& bot)
{
    const SearchNode& from = m_GraphSummary.nodes[size_t(current)];
    for (uint32_t base = from.firstLink; base < from.endLink; base += 64)
    {
        const uint64_t candidates = GoalDirectedCandidates(base, from.endLink, currentCost, serial);
        for (uint64_t left = candidates; left != 0; left &= left - 1)
            ExamineGoalDirectedLink(base + uint32_t(__builtin_ctzll(left)), current, currentCost,
                                    serial, team, bot);
    }
    for (const int fresh : m_FreshTargets)
    {
        const float estimate = EstimateToGoal(size_t(fresh));
        EstimateHeapPush(
            EstimateEntry{double(m_SearchStates[size_t(fresh)].cost) + estimate, fresh, estimate});
    }
    m_FreshTargets.clear();
}

// The search above, led by an estimate of the cost left to a goal (A*) and
// run on the planner's compact copy of the graph, so that it examines the
// waypoints towards the goals first and far fewer of them. Its answer is
// taken only where it must be the uniform-cost search's own. Where only the
// heap's order could choose a waypoint's parent on the route, the route from
// the goal down to the tied waypoint nearest it stands and the uniform-cost
// search runs until it gives that waypoint its cost found here. Otherwise (two goals
// at one cost, sums out of range) it returns false, having changed nothing
// the caller reads, and the uniform-cost search runs in full.
//
// The estimate never drops by more than what a link costs (see
// EstimateToGoal: a link costs at least its length and at least its weight
// in the landmark table, a teleport nothing, and its entry's bound is at most
// the estimate at its target), so every waypoint whose cost plus estimate
// stays below the smallest key left open was examined at its exact cost, the
// cost the uniform-cost search gives it: both take the cheapest over the same links
// with the same float sums, and neither leaves a goal. The search runs on
// until the smallest open key passes the cheapest goal's cost by more than
// the rounding of the float sums along a route can account for. Then the
// uniform-cost search reaches the same goal first when no other goal has
// exactly its cost, and gives each waypoint on the route the same parent
// when no second waypoint reaches it at exactly its cost: among such ties
// only the heap's order would choose.
bool PathPlannerWaypoint::_RunGoalDirected(NavFlags team)
{
    if (m_OpenList.size() != 1 || m_SearchGoals.empty() ||
        m_WaypointList.size() < m_GoalDirectedMinimum)
        return false;
    RefreshGraphSummary();
    const GraphSummary& g = m_GraphSummary;
    if (!g.usable || m_SearchGoals.size() + g.teleportEntries.size() > kMaxEstimateTargets)
        return false;
    const int start = m_OpenList.front()->m_SearchIndex;
    const int serial = ++m_SearchSerial;
    m_EstimateGoals.clear();
    for (const Waypoint* goal : m_SearchGoals)
    {
        m_EstimateGoals.push_back(goal->GetPosition());
        m_GoalSerials[size_t(goal->m_SearchIndex)] = serial;
    }
    BoundTeleportEntries();
    ChooseLandmarkTerms(size_t(start));

    m_EstimateOpen.clear();
    SearchState& first = m_SearchStates[size_t(start)];
    first.parent = -1;
    first.cost = 0.f;
    first.serial = serial;
    const float startEstimate = EstimateToGoal(size_t(start));
    EstimateHeapPush(EstimateEntry{startEstimate, start, startEstimate});

    // each float sum along a route may round by half a unit in the last place
    // of a cost no larger than the goal's, and a route has fewer links than
    // the graph has waypoints; the estimates' own rounding is smaller than
    // the eight spare links, and the landmarks' double sums and differences
    // round by far less than the last term allows per link
    const double hops = double(g.nodes.size()) + 8.0;
    const double landmarkSlack = m_FromTerms.empty() && m_ToTerms.empty() ? 0.0 : LandmarkSlack();
    double bound = std::numeric_limits<double>::infinity();
    bool startIsGoal = false;
    int open = 0, closed = 0;
    INavClientBridge& bot = NavBot();
    while (!m_EstimateOpen.empty() && m_EstimateOpen.front().key <= bound)
    {
        const int current = EstimateHeapPop();
        ++closed;
        const float currentCost = m_SearchStates[size_t(current)].cost;
        if (m_GoalSerials[size_t(current)] == serial)
        {
            // the uniform-cost search takes its start before anything else
            if (current == start)
            {
                startIsGoal = true;
                break;
            }
            const double cost = currentCost;
            bound = std::min(bound, cost + 2.0 * hops * (cost + 1.0) * std::ldexp(1.0, -23) +
                                        landmarkSlack);
            continue; // a goal ends the other search: it leads nowhere
        }
        ExpandGoalDirected(current, currentCost, serial, team, bot);
        open = std::max(open, static_cast<int>(m_EstimateOpen.size()));
    }
    // the waypoints left queued keep a slot: the next search gives every
    // waypoint a new slot when it first reaches it
    int best = startIsGoal ? start : -1;
    int tiedAt = -1; // the tied waypoint of the route nearest the goal
    if (!startIsGoal)
    {
        for (const Waypoint* goal : m_SearchGoals)
        {
            const SearchState& state = m_SearchStates[size_t(goal->m_SearchIndex)];
            if (state.serial == serial &&
                (best < 0 || state.cost < m_SearchStates[size_t(best)].cost))
                best = goal->m_SearchIndex;
        }
        if (best < 0)
        {
            // every waypoint the other search could reach was examined: no goal
            ++m_BadPathQueries;
            m_OpenCount = open;
            m_ClosedCount = closed;
            SetPlannerFlag(WAYPOINT_ISDONE, true);
            return true;
        }
        const float bestCost = m_SearchStates[size_t(best)].cost;
        if (!std::isfinite(bestCost))
            return false;
        for (const Waypoint* goal : m_SearchGoals)
        {
            const SearchState& state = m_SearchStates[size_t(goal->m_SearchIndex)];
            if (goal->m_SearchIndex != best && state.serial == serial && state.cost == bestCost)
                return false;
        }
        size_t steps = 0;
        for (int at = best; at != start; at = m_SearchStates[size_t(at)].parent)
        {
            if (at < 0 || ++steps > g.nodes.size())
                return false;
            const SearchState& state = m_SearchStates[size_t(at)];
            const TieMark& tie = m_TieMarks[size_t(at)];
            if (tie.serial == serial && tie.cost == state.cost && tie.parent == state.parent)
            {
                tiedAt = at;
                break;
            }
        }
    }
    m_GoalIndex = static_cast<uint32_t>(m_WaypointList[size_t(best)]->m_GoalIndex);
    m_Solution.clear();
    AppendRoute(best, tiedAt);
    // the route from the tie back to the start is the one the uniform-cost
    // search has when it takes the tied waypoint off its heap
    if (tiedAt >= 0)
        return _RunCompactDijkstra(team, tiedAt, m_SearchStates[size_t(tiedAt)].cost);
    FinishFound(open, closed);
    return true;
}

// appends the waypoints from the one given, parent after parent, up to the
// start or the end given, with their costs and parents of the goal-directed
// search
void PathPlannerWaypoint::AppendRoute(int from, int end)
{
    for (int at = from; at >= 0 && at != end; at = m_SearchStates[size_t(at)].parent)
        AppendRouteWaypoint(at, m_SearchStates[size_t(at)].cost, m_SearchStates[size_t(at)].parent);
}
