// Path searches per second on a 5000-waypoint graph and on the bundled map's
// waypoints: the waypoint planner's full query (nearest start and goal
// waypoints, then the search) against Boost.Graph A* on the same graph and
// weights, timed in one process; prints both rates, checks that the cost sums
// agree and prints the ratio, "met" when the planner is at least as fast.
// Times are the process's CPU time, best of rounds.
//   bench_path_search [rounds]
#include "FileSystem.h"
#include "NavigationManager.h"
#include "PathPlannerWaypoint.h"

#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/astar_search.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <time.h>
#include <unordered_map>
#include <vector>

namespace
{
const int kColumns = 100;
const int kRows = 50;
const int kQueries = 400;
const int kMapQueries = 20000; // the map is small: enough queries for a measurable round

typedef boost::adjacency_list<boost::vecS, boost::vecS, boost::directedS, boost::no_property,
                              boost::property<boost::edge_weight_t, float>>
    Graph;

double CpuSeconds()
{
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// a jittered grid, linked both ways to its neighbours and some diagonals;
// every 17th waypoint is crouched
void BuildGraph(PathPlannerWaypoint& planner, Graph& graph, std::vector<Vector3f>& positions)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<float> jitter(-20.f, 20.f);
    std::vector<Waypoint*> wps;
    for (int y = 0; y < kRows; ++y)
        for (int x = 0; x < kColumns; ++x)
        {
            const Vector3f pos(x * 100.f + jitter(random), y * 100.f + jitter(random), 0.f);
            Waypoint* wp = planner.AddWaypoint(pos, Vector3f(0.f, 0.f, 0.f), false);
            if (wps.size() % 17 == 5)
                wp->AddFlag(F_NAV_CROUCH);
            wps.push_back(wp);
            positions.push_back(pos);
        }
    const auto link = [&](int a, int b)
    {
        planner._ConnectWaypoints(wps[a], wps[b]);
        const float posture = wps[b]->IsFlagOn(F_NAV_CROUCH) ? 3.2f : 1.f;
        boost::add_edge(a, b, (positions[b] - positions[a]).Length() * posture, graph);
    };
    for (int y = 0; y < kRows; ++y)
        for (int x = 0; x < kColumns; ++x)
        {
            const int i = y * kColumns + x;
            if (x + 1 < kColumns)
                link(i, i + 1), link(i + 1, i);
            if (y + 1 < kRows)
                link(i, i + kColumns), link(i + kColumns, i);
            if (x + 1 < kColumns && y + 1 < kRows && (i % 3) == 0)
                link(i, i + kColumns + 1), link(i + kColumns + 1, i);
        }
}

struct Euclid : boost::astar_heuristic<Graph, float>
{
    Euclid(const std::vector<Vector3f>& p, size_t goal) : m_P(&p), m_Goal(goal) {}
    float operator()(size_t v) const { return ((*m_P)[v] - (*m_P)[m_Goal]).Length(); }
    const std::vector<Vector3f>* m_P;
    size_t m_Goal;
};

struct FoundGoal
{
};
struct GoalVisitor : boost::default_astar_visitor
{
    explicit GoalVisitor(size_t goal) : m_Goal(goal) {}
    void examine_vertex(size_t v, const Graph&)
    {
        if (v == m_Goal)
            throw FoundGoal();
    }
    size_t m_Goal;
};

float Posture(const Waypoint* wp)
{
    if (wp->IsFlagOn(F_NAV_PRONE))
        return 3.8f;
    if (wp->IsFlagOn(F_NAV_CROUCH))
        return 3.2f;
    if (wp->IsFlagOn(F_NAV_SNEAK))
        return 2.f;
    return 1.f;
}

// the loaded map's open waypoints and links with the planner's costs for a
// query without a bot; false when the map is missing or has a teleport link
// (its zero cost would break the distance heuristic)
bool BuildMapGraph(PathPlannerWaypoint& planner, Graph& graph, std::vector<Vector3f>& positions,
                   std::vector<size_t>& usable)
{
    const std::vector<Waypoint*>& wps = planner.GetWaypointList();
    if (wps.empty())
        return false;
    for (size_t i = 0; i < wps.size(); ++i)
        boost::add_vertex(graph);
    std::unordered_map<const Waypoint*, size_t> index;
    for (size_t i = 0; i < wps.size(); ++i)
    {
        index[wps[i]] = i;
        positions.push_back(wps[i]->GetPosition());
    }
    for (size_t i = 0; i < wps.size(); ++i)
    {
        if (!wps[i]->IsFlagOn(F_NAV_CLOSED) && !wps[i]->GetConnections().empty())
            usable.push_back(i);
        for (const Waypoint::ConnectionInfo& link : wps[i]->GetConnections())
        {
            const Waypoint* next = link.m_Connection;
            if (link.m_ConnectionFlags & F_LNK_TELEPORT)
                return false;
            if (next->IsFlagOn(F_NAV_CLOSED) || (link.m_ConnectionFlags & F_LNK_CLOSED))
                continue;
            const size_t j = index[next];
            boost::add_edge(i, j, (positions[j] - positions[i]).Length() * Posture(next), graph);
        }
    }
    return true;
}

// times both searches on the queries; returns planner rate / Boost rate
double Compare(const char* name, PathPlannerWaypoint& planner, const Graph& graph,
               const std::vector<Vector3f>& positions,
               const std::vector<std::pair<size_t, size_t>>& queries, int rounds)
{
    double bestPlanner = 1e30, bestBoost = 1e30;
    double plannerSum = 0, boostSum = 0;
    std::vector<float> dist(positions.size());
    std::vector<size_t> pred(positions.size());
    for (int r = 0; r < rounds; ++r)
    {
        double t0 = CpuSeconds();
        plannerSum = 0;
        for (const auto& q : queries)
        {
            planner.PlanPathToGoal(nullptr, positions[q.first], positions[q.second], 0);
            if (!planner.GetSolution().empty())
                plannerSum += planner.GetSolution().front()->m_FinalCost;
        }
        bestPlanner = std::min(bestPlanner, CpuSeconds() - t0);

        t0 = CpuSeconds();
        boostSum = 0;
        for (const auto& q : queries)
        {
            try
            {
                boost::astar_search(graph, q.first, Euclid(positions, q.second),
                                    boost::distance_map(dist.data())
                                        .predecessor_map(pred.data())
                                        .visitor(GoalVisitor(q.second)));
            }
            catch (const FoundGoal&)
            {
            }
            boostSum += dist[q.second];
        }
        bestBoost = std::min(bestBoost, CpuSeconds() - t0);
    }
    const double plannerRate = queries.size() / bestPlanner;
    const double boostRate = queries.size() / bestBoost;
    const bool agree = std::fabs(plannerSum - boostSum) <= 1e-4 * std::max(1.0, boostSum);
    const double ratio = plannerRate / boostRate;
    std::printf("%s: %zu waypoints, %zu queries, best of %d rounds\n", name, positions.size(),
                queries.size(), rounds);
    std::printf("waypoint planner   %10.0f searches/s  (cost sum %.1f)\n", plannerRate, plannerSum);
    std::printf("Boost.Graph A*     %10.0f searches/s  (cost sum %.1f)%s\n", boostRate, boostSum,
                agree ? "" : "  COST SUMS DIFFER");
    std::printf("ratio planner/Boost A*: %.2f  (aim >= 1.00: %s)\n", ratio,
                agree && ratio >= 1.0 ? "met" : "not met");
    return ratio;
}
} // namespace

int main(int argc, char** argv)
{
    const int rounds = std::max(1, argc > 1 ? std::atoi(argv[1]) : 3);
    NavigationManager::GetInstance()->CreatePathPlanner(NAVID_WP);
    PathPlannerWaypoint& planner = *static_cast<PathPlannerWaypoint*>(
        NavigationManager::GetInstance()->GetCurrentPathPlanner());
    {
        Graph graph(kColumns * kRows);
        std::vector<Vector3f> positions;
        BuildGraph(planner, graph, positions);
        std::mt19937 random(11);
        std::uniform_int_distribution<size_t> pick(0, positions.size() - 1);
        std::vector<std::pair<size_t, size_t>> queries;
        for (int q = 0; q < kQueries; ++q)
            queries.push_back(std::make_pair(pick(random), pick(random)));
        Compare("graph", planner, graph, positions, queries, rounds);
    }

    // the bundled map, queries between its open linked waypoints
    Graph mapGraph;
    std::vector<Vector3f> mapPositions;
    std::vector<size_t> usable;
    if (FileSystem::InitRawFileSystem(KVR_DATA_DIR "/vexa-bot/nd") &&
        FileSystem::Mount(KVR_DATA_DIR "/vexa-bot/nd") && planner.LoadFromFile(KVR_MAP_WAYPOINTS) &&
        BuildMapGraph(planner, mapGraph, mapPositions, usable) && !usable.empty())
    {
        std::mt19937 random(13);
        std::uniform_int_distribution<size_t> pick(0, usable.size() - 1);
        std::vector<std::pair<size_t, size_t>> queries;
        for (int q = 0; q < kMapQueries; ++q)
            queries.push_back(std::make_pair(usable[pick(random)], usable[pick(random)]));
        Compare("map " KVR_MAP_WAYPOINTS, planner, mapGraph, mapPositions, queries, rounds);
    }
    else
        std::printf("map %s: not loaded\n", KVR_MAP_WAYPOINTS);
    NavigationManager::DeleteInstance();
    FileSystem::ShutdownFileSystem();
    return 0;
}
