// The compact copy of the graph the faster searches run on: each waypoint's
// position, UID, flags and links with their costs, in list order, taken again
// whenever the graph or the callback flags change (a copy out of date would
// route over a link no longer there). Beside it the landmark table, whose
// distances over every link bound the cost left to a goal from below, and
// the bounds of the teleport entries for the estimate.
#include "PathPlannerWaypoint.h"

#include "PlannerShared.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

using namespace PlannerShared;

namespace
{
// landmarks per graph (a row of one cache line a waypoint): fewer
// leave more waypoints to examine on grids and rooms, more cost more to take
// than they save
const size_t kLandmarks = 16;
// a query uses the landmark terms that bound most at its start, no more
// than this: the rest seldom bound more elsewhere and cost a load each
const size_t kLandmarkTerms = 6;

// a graph's links as first link per node (one more at the end), targets
// and weights
struct Adjacency
{
    std::vector<uint32_t> first;
    std::vector<uint32_t> target;
    std::vector<float> weight;
};

// the least sums of weights from the source to each node, in double
void ShortestDistances(const Adjacency& a, uint32_t source, std::vector<double>& dist)
{
    dist.assign(a.first.size() - 1, kNoRoute);
    typedef std::pair<double, uint32_t> Entry;
    std::vector<Entry> heap;
    const auto later = [](const Entry& x, const Entry& y) { return x.first > y.first; };
    dist[source] = 0.0;
    heap.push_back(Entry(0.0, source));
    while (!heap.empty())
    {
        std::pop_heap(heap.begin(), heap.end(), later);
        const Entry top = heap.back();
        heap.pop_back();
        if (top.first > dist[top.second])
            continue; // a stale entry
        for (uint32_t l = a.first[top.second]; l < a.first[top.second + 1]; ++l)
        {
            const double d = top.first + double(a.weight[l]);
            if (d < dist[a.target[l]])
            {
                dist[a.target[l]] = d;
                heap.push_back(Entry(d, a.target[l]));
                std::push_heap(heap.begin(), heap.end(), later);
            }
        }
    }
}

// the node whose least distance is the greatest finite one
uint32_t Farthest(const std::vector<double>& nearest, uint32_t fallback)
{
    uint32_t best = fallback;
    double far = -1.0;
    for (size_t i = 0; i < nearest.size(); ++i)
        if (nearest[i] != kNoRoute && nearest[i] > far)
            far = nearest[i], best = static_cast<uint32_t>(i);
    return best;
}
} // namespace

// the copy holds what the searches read of each waypoint, in list order,
// with the links' lengths worked out as the search works them out
void PathPlannerWaypoint::RefreshGraphSummary()
{
    GraphSummary& g = m_GraphSummary;
    if (g.edits == Waypoint::GraphEdits() && g.callbackFlags == m_CallbackFlags)
        return;
    g.edits = Waypoint::GraphEdits();
    g.callbackFlags = m_CallbackFlags;
    g.usable = true;
    g.landmarksChecked = false;
    g.teleportEntries.clear();
    g.teleports.clear();
    g.nodes.clear();
    g.positions.clear();
    g.links.clear();
    g.linkFlags.clear();
    for (size_t i = 0; i < m_WaypointList.size(); ++i)
        m_WaypointList[i]->m_SearchIndex = static_cast<int>(i);
    for (const Waypoint* wp : m_WaypointList)
    {
        const Vector3f& p = wp->GetPosition();
        for (int i = 0; i < 3; ++i)
            if (!(std::fabs(p[i]) <= kModerateCoordinate))
                g.usable = false;
        SearchNode node;
        node.position = p;
        node.uid = wp->GetUID();
        node.flags = wp->GetNavigationFlags();
        node.firstLink = static_cast<uint32_t>(g.links.size());
        bool teleport = false;
        for (const Waypoint::ConnectionInfo& link : wp->GetConnections())
        {
            const Waypoint* next = link.m_Connection;
            const size_t at = static_cast<size_t>(next->m_SearchIndex);
            if (at >= m_WaypointList.size() || m_WaypointList[at] != next)
            {
                g.usable = false; // a link out of the list: leave it to the other search
                continue;
            }
            SearchLink copy;
            copy.target = static_cast<uint32_t>(at);
            const uint32_t flags = link.m_ConnectionFlags;
            const NavFlags to = next->GetNavigationFlags();
            // the length as the search works it out; the cost as LinkCost
            // gives it without route spreading
            const float length = (next->GetPosition() - wp->GetPosition()).Length();
            copy.weight = PostureCost(length, to, flags);
            copy.ruled =
                (to & (F_NAV_TEAMONLY | F_NAV_CLOSED | m_CallbackFlags)) || (flags & F_LNK_CLOSED);
            g.links.push_back(copy);
            g.linkFlags.push_back(flags);
            if (link.m_ConnectionFlags & F_LNK_TELEPORT)
            {
                if (!teleport)
                    g.teleportEntries.push_back(static_cast<uint32_t>(g.nodes.size()));
                teleport = true;
                g.teleports.push_back(
                    std::make_pair(static_cast<uint32_t>(g.teleportEntries.size() - 1),
                                   static_cast<uint32_t>(at)));
            }
        }
        node.endLink = static_cast<uint32_t>(g.links.size());
        g.nodes.push_back(node);
        g.positions.push_back(p);
    }
    BuildNearestCells();
    m_SearchStates.assign(g.nodes.size(), SearchState());
    m_TieMarks.assign(g.nodes.size(), TieMark());
    m_GoalSerials.assign(g.nodes.size(), 0);
    m_CompactCosts.assign(g.nodes.size(), std::numeric_limits<float>::infinity());
    m_CompactParents.assign(g.nodes.size(), -1);
    m_CompactReached.clear();
}

namespace
{
// the table of the distances (from a landmark then to it, in pairs) in whole
// steps of a power of two, so that a step count times the step is exact:
// from a landmark rounded up, to it rounded down, the last count for no
// route; a waypoint's row of 16 landmarks is one cache line. The step is
// the least power of two that counts the longest distance below the last.
void StepLandmarks(const std::vector<double>& distances, double longest,
                   std::vector<uint16_t>& steps, size_t& base, double& step)
{
    const uint16_t none = std::numeric_limits<uint16_t>::max();
    int exponent = 0;
    std::frexp(longest / double(none - 1), &exponent);
    step = std::ldexp(1.0, exponent);
    const size_t line = 64 / sizeof(uint16_t);
    steps.assign(distances.size() + line, none);
    const uintptr_t at = reinterpret_cast<uintptr_t>(steps.data()) / sizeof(uint16_t);
    base = (line - at % line) % line;
    for (size_t i = 0; i < distances.size(); ++i)
    {
        if (distances[i] == kNoRoute)
            continue;
        const double count = distances[i] / step;
        steps[base + i] = static_cast<uint16_t>(i % 2 == 0 ? std::ceil(count) : std::floor(count));
    }
}
} // namespace

// the landmark table for the copy as it is: kept while the links and their
// weights stay the same (closing a link or a waypoint changes neither).
// Landmarks are chosen farthest first: each the waypoint farthest from the
// nearest landmark before it, among those they reach.
void PathPlannerWaypoint::RefreshLandmarks()
{
    GraphSummary& g = m_GraphSummary;
    if (g.landmarksChecked)
        return;
    g.landmarksChecked = true;
    LandmarkTable& t = m_Landmarks;
    const size_t n = g.nodes.size();
    Adjacency forward;
    forward.first.reserve(n + 1);
    for (const SearchNode& node : g.nodes)
        forward.first.push_back(node.firstLink);
    forward.first.push_back(static_cast<uint32_t>(g.links.size()));
    forward.target.reserve(g.links.size());
    forward.weight.reserve(g.links.size());
    for (const SearchLink& link : g.links)
    {
        forward.target.push_back(link.target);
        forward.weight.push_back(link.weight);
    }
    if (t.first == forward.first && t.target == forward.target && t.weight == forward.weight)
        return;
    t.first = forward.first;
    t.target = forward.target;
    t.weight = forward.weight;
    t.count = 0;
    t.distances.clear();
    t.steps.clear();
    t.longest = 0.0;
    size_t seed = 0;
    while (seed < n && g.nodes[seed].firstLink == g.nodes[seed].endLink)
        ++seed;
    if (seed == n)
        return;
    // the links turned round, for the distances to a landmark
    Adjacency backward;
    backward.first.assign(n + 1, 0);
    for (uint32_t target : forward.target)
        ++backward.first[target + 1];
    for (size_t i = 0; i < n; ++i)
        backward.first[i + 1] += backward.first[i];
    backward.target.resize(forward.target.size());
    backward.weight.resize(forward.weight.size());
    std::vector<uint32_t> fill(backward.first.begin(), backward.first.end() - 1);
    for (uint32_t from = 0; from < n; ++from)
        for (uint32_t l = forward.first[from]; l < forward.first[from + 1]; ++l)
        {
            const uint32_t at = fill[forward.target[l]]++;
            backward.target[at] = from;
            backward.weight[at] = forward.weight[l];
        }

    t.count = kLandmarks;
    t.distances.assign(n * t.count * 2, kNoRoute);
    std::vector<double> dist, nearest;
    ShortestDistances(forward, static_cast<uint32_t>(seed), dist);
    uint32_t landmark = Farthest(dist, static_cast<uint32_t>(seed));
    nearest.assign(n, kNoRoute);
    for (size_t l = 0; l < t.count; ++l)
    {
        for (int way = 0; way < 2; ++way)
        {
            ShortestDistances(way == 0 ? forward : backward, landmark, dist);
            for (size_t i = 0; i < n; ++i)
            {
                t.distances[(i * t.count + l) * 2 + size_t(way)] = dist[i];
                if (dist[i] != kNoRoute)
                    t.longest = std::max(t.longest, dist[i]);
                if (way == 0)
                    nearest[i] = std::min(nearest[i], dist[i]);
            }
        }
        landmark = Farthest(nearest, landmark);
    }
    StepLandmarks(t.distances, t.longest, t.steps, t.base, t.step);
}

// what the landmark terms' double sums and differences may round by along a
// route, all links together: far more than they can
double PathPlannerWaypoint::LandmarkSlack() const
{
    const double hops = double(m_GraphSummary.nodes.size()) + 8.0;
    return hops * m_Landmarks.longest * std::ldexp(1.0, -46);
}

// the landmark terms of a query with one goal: a term whose goal side has no
// route is left out (it would bound nothing), as is one that bounds nothing
// at the start
void PathPlannerWaypoint::ChooseLandmarkTerms(size_t start)
{
    m_FromTerms.clear();
    m_ToTerms.clear();
    // with several goals a term could bound only the cost to the nearest of
    // them all: too weak to pay for its loads
    if (m_SearchGoals.size() != 1)
        return;
    RefreshLandmarks();
    const LandmarkTable& t = m_Landmarks;
    // distances so long that their double rounding would need more room
    // than the search's bound leaves past the goal's cost: none
    if (t.count == 0 || LandmarkSlack() > 1.0)
        return;
    const double* at = &t.distances[start * t.count * 2];
    const double* goal = &t.distances[size_t(m_SearchGoals.front()->m_SearchIndex) * t.count * 2];
    // each term with what it bounds at the start
    std::vector<std::pair<double, LandmarkTerm>>& terms = m_TermChoice;
    terms.clear();
    for (size_t l = 0; l < t.count; ++l)
    {
        if (goal[l * 2] != kNoRoute && goal[l * 2] - at[l * 2] > 0.0)
            terms.push_back(
                std::make_pair(goal[l * 2] - at[l * 2], LandmarkTerm{l * 2, goal[l * 2]}));
        if (goal[l * 2 + 1] != kNoRoute && at[l * 2 + 1] - goal[l * 2 + 1] > 0.0)
            terms.push_back(std::make_pair(at[l * 2 + 1] - goal[l * 2 + 1],
                                           LandmarkTerm{l * 2 + 1, goal[l * 2 + 1]}));
    }
    // the strongest few there; on equal bounds in the order taken above,
    // which is that of the offsets
    std::sort(
        terms.begin(), terms.end(),
        [](const std::pair<double, LandmarkTerm>& a, const std::pair<double, LandmarkTerm>& b)
        { return a.first > b.first || (a.first == b.first && a.second.offset < b.second.offset); });
    if (terms.size() > kLandmarkTerms)
        terms.resize(kLandmarkTerms);
    for (const std::pair<double, LandmarkTerm>& term : terms)
        (term.second.offset % 2 ? m_ToTerms : m_FromTerms).push_back(term.second);
}

// each teleport entry's bound: the least over its targets of the estimate
// there (unscaled), worked out as EstimateToGoal works it out, relaxed until
// no bound falls; the sums only grow along a route, so a pass per entry is
// enough
void PathPlannerWaypoint::BoundTeleportEntries()
{
    const GraphSummary& g = m_GraphSummary;
    m_EntryBounds.clear();
    for (uint32_t entry : g.teleportEntries)
        m_EntryBounds.push_back(
            EntryBound{g.nodes[entry].position, std::numeric_limits<float>::max()});
    for (const std::pair<uint32_t, uint32_t>& t : g.teleports)
    {
        float& bound = m_EntryBounds[t.first].toGoal;
        bound = std::min(bound, GoalDistance(g.nodes[t.second].position));
    }
    for (size_t pass = 0; pass <= m_EntryBounds.size(); ++pass)
    {
        bool fell = false;
        for (const std::pair<uint32_t, uint32_t>& t : g.teleports)
        {
            const Vector3f& at = g.nodes[t.second].position;
            float& bound = m_EntryBounds[t.first].toGoal;
            for (const EntryBound& e : m_EntryBounds)
            {
                const float via = std::sqrt((at - e.position).SquaredLength()) + e.toGoal;
                if (via < bound)
                {
                    bound = via;
                    fell = true;
                }
            }
        }
        if (!fell)
            return;
    }
    // not settled (the sums cannot keep falling): the bare distance to an
    // entry is a bound too
    for (EntryBound& e : m_EntryBounds)
        e.toGoal = 0.f;
}
