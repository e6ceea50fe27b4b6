// Path searches per second on generated graphs of several kinds and on the
// bundled map's waypoints: the waypoint planner's full query (nearest start
// and goal waypoints, then the search) against Boost.Graph A* on the same
// graph and link costs, with one goal and with five, timed in one process.
// Boost's estimate is the straight-line distance to the nearest goal or
// teleport entry. Checks that the cost sums agree and that every route is the
// plain search's own, and prints the ratios side by side, "met" where the
// planner is at least as fast. Times are the process's CPU time, best of
// rounds.
//   bench_path_search [rounds] [graph kind filter]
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
#include <string>
#include <time.h>
#include <unordered_map>
#include <vector>
#include "bench_figures.h"

namespace
{
const int kQueries = 300;
const int kMapQueries = 20000; // the map is small: enough queries for a measurable round

// With vecS for the vertices a vertex is a plain number from 0 up, so it also indexes the
// position, distance and predecessor vectors. The edges are directed because the two directions of
// a link can cost different amounts.
typedef boost::adjacency_list<boost::vecS, boost::vecS, boost::directedS, boost::no_property,
                              boost::property<boost::edge_weight_t, float>>
    Graph;

// Counts the processor time this process has used, so time spent waiting or given to other
// processes is left out. Only the difference between two readings means anything here.
double CpuSeconds()
{
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// a generated graph: positions, crouched waypoints and links (both ways
// unless one-way), teleports among them
struct Layout
{
    // A waypoint's number is its index here; crouch runs parallel and must reach the same length
    // before LoadLayout, which reads one entry of it per position.
    std::vector<Vector3f> positions;
    std::vector<bool> crouch;
    struct Link
    {
        int from, to;
        bool teleport;
    };
    std::vector<Link> links;
    // Adds one link each way. With teleport set both directions carry the flag, so both ends later
    // count as teleport entries.
    void Both(int a, int b, bool teleport = false)
    {
        links.push_back(Link{a, b, teleport});
        links.push_back(Link{b, a, teleport});
    }
};

// 100 x 100 cells 100 apart, 30% blocked, links to the eight neighbours
Layout BlockedGrid()
{
    const int side = 100;
    // The fixed seed gives the same graph on every run, so figures from different runs can be
    // compared.
    std::mt19937 random(21);
    // Maps a cell to its waypoint number; -1 marks a blocked cell, which gets no waypoint.
    std::vector<int> index(side * side, -1);
    Layout s;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            if (random() % 100 >= 30)
            {
                index[size_t(y * side + x)] = int(s.positions.size());
                s.positions.push_back(Vector3f(x * 100.f, y * 100.f, 0.f));
            }
    s.crouch.assign(s.positions.size(), false);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
        {
            const int a = index[size_t(y * side + x)];
            if (a < 0)
                continue;
            // Four of the eight directions are enough, because Both links each pair both ways and
            // the other four are added from the neighbour's side. Cell (3,3) links to (4,3),
            // (3,4), (4,4) and (2,4); its link with (4,2) was made when (4,2) was visited. Adding
            // the opposite directions would double every link.
            const int dx[] = {1, 0, 1, -1}, dy[] = {0, 1, 1, 1};
            for (int d = 0; d < 4; ++d)
            {
                const int nx = x + dx[d], ny = y + dy[d];
                // No direction has a negative dy, so ny needs no check below zero.
                if (nx < 0 || nx >= side || ny >= side)
                    continue;
                const int b = index[size_t(ny * side + nx)];
                if (b >= 0)
                    s.Both(a, b);
            }
        }
    return s;
}

// 6 x 6 rooms of 7 x 7 waypoints (eight neighbours), joined by corridors to
// the rooms beside them (a few missing), some corridor waypoints crouched,
// and three teleport pairs between rooms far apart
Layout RoomsAndCorridors()
{
    const int rooms = 6, cells = 7;
    const float spacing = 64.f, pitch = 1200.f;
    std::mt19937 random(22);
    Layout s;
    std::vector<int> first;
    for (int ry = 0; ry < rooms; ++ry)
        for (int rx = 0; rx < rooms; ++rx)
        {
            // The number of the room's first waypoint. A room's 49 waypoints are numbered in one
            // run, row by row, so the one at (x, y) is first + y * 7 + x.
            first.push_back(int(s.positions.size()));
            for (int y = 0; y < cells; ++y)
                for (int x = 0; x < cells; ++x)
                    s.positions.push_back(
                        Vector3f(rx * pitch + x * spacing, ry * pitch + y * spacing, 0.f));
        }
    // Covers the room waypoints made so far; the corridors below append to positions and crouch
    // together, which keeps the two in step.
    s.crouch.assign(s.positions.size(), false);
    for (int r = 0; r < rooms * rooms; ++r)
        for (int y = 0; y < cells; ++y)
            for (int x = 0; x < cells; ++x)
            {
                const int a = first[size_t(r)] + y * cells + x;
                if (x + 1 < cells)
                    s.Both(a, a + 1);
                if (y + 1 < cells)
                    s.Both(a, a + cells);
                // Both diagonals of the square whose corner is a: a to a + 8, and a + 1 to a + 7.
                if (x + 1 < cells && y + 1 < cells)
                    s.Both(a, a + cells + 1), s.Both(a + 1, a + cells);
            }
    const auto corridor = [&](int a, int b)
    {
        // Copies, not references: the push_back in the loop below can move the vector's storage
        // while both ends are still in use.
        const Vector3f from = s.positions[size_t(a)], to = s.positions[size_t(b)];
        // Divides the corridor into steps of about 100. A room spans 6 * 64 = 384 of the 1200
        // pitch, so the gap is 816, which gives 8 steps of 102 and 7 new waypoints between the two
        // ends.
        const int steps = int((to - from).Length() / 100.f);
        int previous = a;
        for (int i = 1; i < steps; ++i)
        {
            const int at = int(s.positions.size());
            s.positions.push_back(from + (to - from) * (float(i) / float(steps)));
            s.crouch.push_back(random() % 8 == 0);
            s.Both(previous, at);
            previous = at;
        }
        s.Both(previous, b);
    };
    const int middle = cells / 2;
    for (int ry = 0; ry < rooms; ++ry)
        for (int rx = 0; rx < rooms; ++rx)
        {
            const int r = ry * rooms + rx;
            // Joins the middle of this room's right edge (offset 3 * 7 + 6 = 27) to the middle of
            // the next room's left edge (offset 21). About one corridor in six is left out. The
            // random number is drawn only where a neighbour exists, and corridor draws from the
            // same generator, so reordering these steps changes the graph.
            if (rx + 1 < rooms && random() % 6 != 0)
                corridor(first[size_t(r)] + middle * cells + cells - 1,
                         first[size_t(r + 1)] + middle * cells);
            // The same towards the next row of rooms: from offset 6 * 7 + 3 = 45 on the last row
            // of this room to offset 3 on the first row of the other.
            if (ry + 1 < rooms && random() % 6 != 0)
                corridor(first[size_t(r)] + (cells - 1) * cells + middle,
                         first[size_t(r + rooms)] + middle);
        }
    // Room numbers, counted as row * 6 + column: 0 and 35 are opposite corners, as are 5 and 30,
    // while 14 is row 2, column 2 and 27 is row 4, column 3.
    const int pairs[3][2] = {{0, 35}, {5, 30}, {14, 27}};
    // Offset 8 is the waypoint at (1, 1) of the first room, offset 12 the one at (5, 1) of the
    // second.
    for (const auto& p : pairs)
        s.Both(first[size_t(p[0])] + cells + 1, first[size_t(p[1])] + 2 * cells - 2, true);
    return s;
}

// 20,000 waypoints scattered over a square, each linked to all within 120
Layout RandomGeometric()
{
    const int count = 20000;
    const float side = 10000.f, radius = 120.f;
    std::mt19937 random(23);
    std::uniform_real_distribution<float> coord(0.f, side);
    Layout s;
    for (int i = 0; i < count; ++i)
    {
        // x is drawn in a statement of its own because the order in which a call's arguments are
        // evaluated is unspecified; two draws inside the call could swap x and y between
        // compilers.
        const float x = coord(random);
        s.positions.push_back(Vector3f(x, coord(random), 0.f));
    }
    s.crouch.assign(s.positions.size(), false);
    for (size_t i = 0; i < s.crouch.size(); ++i)
        s.crouch[i] = random() % 17 == 0;
    // Buckets as wide as the link radius: 10000 / 120 gives 83, plus one is 84 a side. Two
    // waypoints within 120 of each other are therefore in the same bucket or in adjoining ones,
    // and the search below can stop at the nine buckets around a waypoint. A radius larger than
    // the bucket width would lose links.
    const int buckets = int(side / radius) + 1;
    std::vector<std::vector<int>> grid(size_t(buckets * buckets));
    const auto bucket = [&](const Vector3f& p)
    {
        return std::min(buckets - 1, int(p.X() / radius)) +
               buckets * std::min(buckets - 1, int(p.Y() / radius));
    };
    for (int i = 0; i < count; ++i)
        grid[size_t(bucket(s.positions[size_t(i)]))].push_back(i);
    for (int i = 0; i < count; ++i)
    {
        const Vector3f& p = s.positions[size_t(i)];
        const int bx = std::min(buckets - 1, int(p.X() / radius));
        const int by = std::min(buckets - 1, int(p.Y() / radius));
        for (int y = std::max(0, by - 1); y <= std::min(buckets - 1, by + 1); ++y)
            for (int x = std::max(0, bx - 1); x <= std::min(buckets - 1, bx + 1); ++x)
                for (int j : grid[size_t(y * buckets + x)])
                    if (j > i && (s.positions[size_t(j)] - p).Length() <= radius)
                        s.Both(i, j);
    }
    return s;
}

// The factor on the length of a link that leads to this waypoint. The flags are tested from the
// dearest down, so a waypoint with several gets the highest factor. The cost sums in Compare can
// agree only while these factors match the planner's. None is below 1, which keeps a straight-line
// distance from exceeding the cost of walking it.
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

// what both searches see of the planner's graph: Boost's copy with the
// planner's costs for a query without a bot, the waypoints a query may start
// or end at (the largest set reachable from one another), the teleport entries
struct Bench
{
    // Vertex i, positions[i] and entry i of the planner's waypoint list are the same waypoint;
    // usable holds such numbers too.
    Graph graph;
    std::vector<Vector3f> positions;
    std::vector<size_t> usable;
    std::vector<Vector3f> teleportEntries;
};

// Fills an empty Bench from the planner's current waypoints. It appends vertices and positions, so
// a Bench that already holds a graph would end up with wrong numbers.
void CopyPlannerGraph(PathPlannerWaypoint& planner, Bench& b)
{
    const std::vector<Waypoint*>& wps = planner.GetWaypointList();
    for (size_t i = 0; i < wps.size(); ++i)
        boost::add_vertex(b.graph);
    // Links name their target by pointer, so this turns a pointer into a vertex number. The map
    // and the positions are completed before the edges are made, because a link can lead to a
    // waypoint further down the list.
    std::unordered_map<const Waypoint*, size_t> index;
    for (size_t i = 0; i < wps.size(); ++i)
    {
        index[wps[i]] = i;
        b.positions.push_back(wps[i]->GetPosition());
    }
    std::vector<std::vector<size_t>> back(wps.size());
    for (size_t i = 0; i < wps.size(); ++i)
    {
        bool entry = false;
        for (const Waypoint::ConnectionInfo& link : wps[i]->GetConnections())
        {
            const Waypoint* next = link.m_Connection;
            // A closed target or a closed link gets no edge, so Boost cannot route through it.
            if (next->IsFlagOn(F_NAV_CLOSED) || (link.m_ConnectionFlags & F_LNK_CLOSED))
                continue;
            const size_t j = index[next];
            const bool teleport = link.m_ConnectionFlags & F_LNK_TELEPORT;
            entry = entry || teleport;
            // The posture is that of the waypoint the link leads to: 100 units to a crouched
            // waypoint cost 320, and the way back to a standing one costs 100. A teleport costs
            // nothing, whatever the distance.
            boost::add_edge(
                i, j, teleport ? 0.f : (b.positions[j] - b.positions[i]).Length() * Posture(next),
                b.graph);
            // The links reversed, for the walk below.
            back[j].push_back(i);
        }
        // Added once per waypoint, however many teleport links leave it.
        if (entry)
            b.teleportEntries.push_back(b.positions[i]);
    }
    // the largest set of open linked waypoints that reach one another
    std::vector<int> part(wps.size(), -1);
    std::vector<size_t> best;
    for (size_t s = 0; s < wps.size(); ++s)
    {
        // Skips waypoints an earlier walk has taken, and starts no walk at a closed waypoint or at
        // one without links.
        if (part[s] >= 0 || wps[s]->IsFlagOn(F_NAV_CLOSED) || wps[s]->GetConnections().empty())
            continue;
        std::vector<size_t> members{s}, stack{s};
        part[s] = int(s);
        while (!stack.empty())
        {
            const size_t at = stack.back();
            stack.pop_back();
            // A waypoint is marked when it is put on the stack, not when it is taken off, so one
            // met over several links still enters members once.
            for (size_t j : back[at])
                if (part[j] < 0)
                    part[j] = int(s), members.push_back(j), stack.push_back(j);
        }
        // On a tie the earlier set stays. The swap avoids a copy, as members is dropped right
        // after.
        if (members.size() > best.size())
            best.swap(members);
    }
    // Queries pick by place in this list, so sorting makes them independent of the order of the
    // walk.
    std::sort(best.begin(), best.end());
    b.usable = best;
}

// Replaces whatever the planner held with the layout. Links are made in a second pass because both
// of their ends must exist first.
void LoadLayout(PathPlannerWaypoint& planner, const Layout& s)
{
    planner.Unload();
    std::vector<Waypoint*> wps;
    for (size_t i = 0; i < s.positions.size(); ++i)
    {
        Waypoint* wp = planner.AddWaypoint(s.positions[i], Vector3f(0.f, 0.f, 0.f), false);
        if (s.crouch[i])
            wp->AddFlag(F_NAV_CROUCH);
        wps.push_back(wp);
    }
    for (const Layout::Link& l : s.links)
        wps[size_t(l.from)]->ConnectTo(wps[size_t(l.to)], l.teleport ? F_LNK_TELEPORT : 0);
}

// The estimate for Boost's A*: the distance to the nearest target, where the targets are the goals
// and the teleport entries together. It holds pointers, so it is cheap to copy, and both vectors
// must outlive the search.
struct Euclid : boost::astar_heuristic<Graph, float>
{
    Euclid(const std::vector<Vector3f>& p, const std::vector<Vector3f>& targets)
        : m_P(&p), m_Targets(&targets)
    {
    }
    float operator()(size_t v) const
    {
        float best = std::numeric_limits<float>::max();
        // The teleport entries keep the estimate from exceeding the true cost. With a goal 5000
        // away and an entry 100 away that leads right beside it, the real cost is near 100; the
        // goals alone would give 5000 and could make A* settle on a dearer route.
        for (const Vector3f& t : *m_Targets)
            best = std::min(best, ((*m_P)[v] - t).Length());
        return best;
    }
    const std::vector<Vector3f>* m_P;
    const std::vector<Vector3f>* m_Targets;
};

// Thrown to leave astar_search, which otherwise goes on until every reachable vertex is done.
struct FoundGoal
{
    size_t goal;
};
struct GoalVisitor : boost::default_astar_visitor
{
    explicit GoalVisitor(const std::vector<size_t>& goals) : m_Goals(&goals) {}
    // Boost calls this when it takes a vertex off its queue. As the estimate never exceeds the
    // remaining cost, that vertex's distance is then final, and the first goal to arrive here is
    // the cheapest to reach.
    void examine_vertex(size_t v, const Graph&)
    {
        for (size_t g : *m_Goals)
            if (v == g)
                throw FoundGoal{v};
    }
    const std::vector<size_t>* m_Goals;
};

// The goals are held twice in the same order: as vertex numbers for Boost and as positions for the
// planner.
struct Query
{
    size_t start;
    std::vector<size_t> goals;
    std::vector<Vector3f> goalPositions;
};

// Lists the route of the planner's latest query, so it has to be called before the next one.
// Without a solution the list is empty, and two queries that both fail compare as equal.
std::vector<uint32_t> RouteUids(const PathPlannerWaypoint& planner)
{
    std::vector<uint32_t> uids;
    for (const Waypoint* wp : planner.GetSolution())
        uids.push_back(wp->GetUID());
    return uids;
}

// times both searches on the queries; returns planner rate / Boost rate, or
// 0 when the costs or routes disagree
double Compare(const char* name, PathPlannerWaypoint& planner, const Bench& b,
               const std::vector<Query>& queries, int rounds)
{
    // the planner's routes are the plain search's, query for query
    std::vector<std::vector<uint32_t>> plain;
    // Two untimed passes come first: one records the plain search's routes, the next counts the
    // queries whose goal-directed route differs from them.
    planner.SetGoalDirectedSearch(false);
    for (const Query& q : queries)
    {
        planner.PlanPathToNearest(nullptr, b.positions[q.start], q.goalPositions, 0);
        plain.push_back(RouteUids(planner));
    }
    planner.SetGoalDirectedSearch(true);
    size_t differ = 0;
    for (size_t i = 0; i < queries.size(); ++i)
    {
        planner.PlanPathToNearest(nullptr, b.positions[queries[i].start], queries[i].goalPositions,
                                  0);
        differ += RouteUids(planner) != plain[i];
    }

    double bestPlanner = 1e30, bestBoost = 1e30, bestPlain = 1e30;
    double plannerSum = 0, boostSum = 0;
    // Allocated once, outside the timed parts. Boost sets them up again at the start of each
    // search, and that work is timed.
    std::vector<float> dist(b.positions.size());
    std::vector<size_t> pred(b.positions.size());
    std::vector<Vector3f> targets;
    for (int r = 0; r < rounds; ++r)
    {
        // The plain pass runs first and the goal-directed one second. Each pass resets plannerSum,
        // so after the loop it holds the goal-directed sum, the one compared with Boost's, and the
        // planner is left in goal-directed mode.
        for (int directed = 0; directed < 2; ++directed)
        {
            planner.SetGoalDirectedSearch(directed != 0);
            const double t0 = CpuSeconds();
            plannerSum = 0;
            for (const Query& q : queries)
            {
                planner.PlanPathToNearest(nullptr, b.positions[q.start], q.goalPositions, 0);
                // The front waypoint's final cost stands for the whole route. A query without a
                // route adds nothing, just as a Boost search that reaches no goal ends without the
                // exception and adds nothing to boostSum.
                if (!planner.GetSolution().empty())
                    plannerSum += planner.GetSolution().front()->m_FinalCost;
            }
            double& best = directed ? bestPlanner : bestPlain;
            // The fastest round counts, being the one least disturbed by other load on the
            // machine.
            best = std::min(best, CpuSeconds() - t0);
        }

        const double t0 = CpuSeconds();
        boostSum = 0;
        for (const Query& q : queries)
        {
            targets = q.goalPositions;
            targets.insert(targets.end(), b.teleportEntries.begin(), b.teleportEntries.end());
            try
            {
                boost::astar_search(b.graph, q.start, Euclid(b.positions, targets),
                                    boost::distance_map(dist.data())
                                        .predecessor_map(pred.data())
                                        .visitor(GoalVisitor(q.goals)));
            }
            catch (const FoundGoal& found)
            {
                boostSum += dist[found.goal];
            }
        }
        bestBoost = std::min(bestBoost, CpuSeconds() - t0);
    }
    const double plannerRate = queries.size() / bestPlanner;
    const double boostRate = queries.size() / bestBoost;
    const double plainRate = queries.size() / bestPlain;
    // The sums are built from floats added in different orders, so they may differ by one part in
    // ten thousand: 100 on a sum of 1,000,000. The floor of 1.0 keeps a sum near zero from
    // demanding an almost exact match.
    const bool agree = std::fabs(plannerSum - boostSum) <= 1e-4 * std::max(1.0, boostSum);
    // Above 1 the planner is faster; 1.25 means a quarter more searches per second.
    const double ratio = plannerRate / boostRate;
    std::printf("%s: %zu waypoints, %zu queries, best of %d rounds\n", name, b.positions.size(),
                queries.size(), rounds);
    std::printf("  waypoint planner   %10.0f searches/s  (cost sum %.1f)\n", plannerRate,
                plannerSum);
    std::printf("  plain search       %10.0f searches/s  (planner/plain %.2f)\n", plainRate,
                plannerRate / plainRate);
    std::printf("  Boost.Graph A*     %10.0f searches/s  (cost sum %.1f)%s\n", boostRate, boostSum,
                agree ? "" : "  COST SUMS DIFFER");
    BenchFigure("bench_path_search", std::string(name) + ".planner_per_s", plannerRate);
    BenchFigure("bench_path_search", std::string(name) + ".planner_vs_boost_per_s", ratio);
    if (differ)
        std::printf("  ROUTES DIFFER from the plain search's in %zu queries\n", differ);
    // A disagreement returns 0, which main's table shows as "not met" however fast the planner
    // was.
    return agree && differ == 0 ? ratio : 0.0;
}

// b.usable must not be empty, or size() - 1 would wrap round to a huge number; RunKind returns
// before that. Each draw is independent, so a goal can repeat or be the start itself. The same
// seed gives the same queries.
std::vector<Query> MakeQueries(const Bench& b, int count, int goals, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<size_t> pick(0, b.usable.size() - 1);
    std::vector<Query> queries;
    for (int i = 0; i < count; ++i)
    {
        Query q;
        q.start = b.usable[pick(random)];
        for (int g = 0; g < goals; ++g)
        {
            q.goals.push_back(b.usable[pick(random)]);
            q.goalPositions.push_back(b.positions[q.goals.back()]);
        }
        queries.push_back(q);
    }
    return queries;
}

struct Row
{
    std::string kind;
    double one, five;
};

Row RunKind(const std::string& kind, PathPlannerWaypoint& planner, int count, int rounds)
{
    Bench b;
    CopyPlannerGraph(planner, b);
    Row row{kind, 0.0, 0.0};
    // Without usable waypoints the row keeps its zeros and is reported as "not met".
    if (b.usable.empty())
        return row;
    row.one =
        Compare((kind + ", one goal").c_str(), planner, b, MakeQueries(b, count, 1, 11), rounds);
    row.five =
        Compare((kind + ", five goals").c_str(), planner, b, MakeQueries(b, count, 5, 12), rounds);
    return row;
}
} // namespace

int main(int argc, char** argv)
{
    // atoi gives 0 for text that is no number, and the maximum turns that or a negative count into
    // one round. With no round at all the best times would stay at 1e30.
    const int rounds = std::max(1, argc > 1 ? std::atoi(argv[1]) : 3);
    const std::string filter = argc > 2 ? argv[2] : "";
    // A case-sensitive search for a part of the name: "teleport" selects the rooms graph, and an
    // empty filter selects everything.
    const auto wanted = [&](const std::string& kind)
    { return filter.empty() || kind.find(filter) != std::string::npos; };
    // The planner must be created before it is fetched; the cast below is unchecked and relies on
    // this call having made the waypoint planner.
    NavigationManager::GetInstance()->CreatePathPlanner(NAVID_WP);
    PathPlannerWaypoint& planner = *static_cast<PathPlannerWaypoint*>(
        NavigationManager::GetInstance()->GetCurrentPathPlanner());
    std::vector<Row> rows;
    // Holds functions rather than finished layouts, so a graph the filter leaves out is never
    // generated.
    const struct
    {
        const char* kind;
        Layout (*make)();
    } kinds[] = {{"grid 100x100, 30% blocked, 8 links", BlockedGrid},
                 {"rooms, corridors, 3 teleport pairs", RoomsAndCorridors},
                 {"random geometric, 20000", RandomGeometric}};
    for (const auto& k : kinds)
    {
        if (!wanted(k.kind))
            continue;
        LoadLayout(planner, k.make());
        rows.push_back(RunKind(k.kind, planner, kQueries, rounds));
    }
    // The steps run in order and stop at the first failure: start the file system, mount the data
    // folder, load the waypoints. A row is added only when all three succeed.
    if (!wanted("map " KVR_MAP_WAYPOINTS))
        std::printf("map %s: skipped\n", KVR_MAP_WAYPOINTS);
    else if (FileSystem::InitRawFileSystem(KVR_DATA_DIR "/vexa-bot/nd") &&
             FileSystem::Mount(KVR_DATA_DIR "/vexa-bot/nd") &&
             planner.LoadFromFile(KVR_MAP_WAYPOINTS))
        rows.push_back(RunKind("map " KVR_MAP_WAYPOINTS, planner, kMapQueries, rounds));
    else
        std::printf("map %s: not loaded\n", KVR_MAP_WAYPOINTS);

    std::printf("\nratio planner/Boost A* (aim >= 1.00 with one and five goals)\n");
    std::printf("%-38s %9s %9s\n", "graph", "one goal", "five");
    // Both ratios must reach 1.00 for "met". The result is in this table and not in the exit
    // status.
    for (const Row& r : rows)
        std::printf("%-38s %9.2f %9.2f  %s\n", r.kind.c_str(), r.one, r.five,
                    r.one >= 1.0 && r.five >= 1.0 ? "met" : "not met");
    // The planner reference must not be used after this; the rows printed above hold their own
    // copies. The file system is shut down only if it was started, which a filter that skips the
    // map prevents.
    NavigationManager::DeleteInstance();
    if (FileSystem::IsStarted())
        FileSystem::ShutdownFileSystem();
    return 0;
}
