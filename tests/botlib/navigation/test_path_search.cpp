// Route searches against Boost.Graph Dijkstra, route spreading, paths,
// blockable links, door recipes and entity connections.
#include "NavTestSupport.h"

#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/dijkstra_shortest_paths.hpp>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <list>
#include <map>
#include <memory>
#include <random>

namespace
{
// A 6 x 6 grid, 100 units apart, linked both ways to its neighbours, with
// posture, teleport and closed waypoints spread over it.
std::vector<WpSpec> Grid()
{
    const int n = 6;
    std::vector<WpSpec> wps(n * n);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
        {
            WpSpec& s = wps[y * n + x];
            s.x = float(x * 100), s.y = float(y * 100), s.z = 0;
            s.uid = uint32_t(y * n + x + 1);
            if (x + 1 < n)
                s.links.push_back(uint32_t(y * n + x + 1));
            if (x > 0)
                s.links.push_back(uint32_t(y * n + x - 1));
            if (y + 1 < n)
                s.links.push_back(uint32_t((y + 1) * n + x));
            if (y > 0)
                s.links.push_back(uint32_t((y - 1) * n + x));
        }
    wps[7].flags = F_NAV_PRONE;
    wps[8].flags = F_NAV_CROUCH;
    wps[13].flags = F_NAV_SNEAK;
    wps[15].flags = F_NAV_CLOSED;
    wps[21].flags = F_NAV_TEAMONLY | F_NAV_TEAM2;
    // a teleport pair from a corner to the far side
    wps[5].flags = F_NAV_TELEPORT;
    wps[30].flags = F_NAV_TELEPORT;
    wps[5].links.push_back(30);
    return wps;
}

// the cost of the cheapest route as the search defines it, by Boost.Graph
float BoostCost(const PathPlannerWaypoint& planner, size_t from, size_t to, NavFlags team)
{
    typedef boost::adjacency_list<boost::vecS, boost::vecS, boost::directedS, boost::no_property,
                                  boost::property<boost::edge_weight_t, float>>
        Graph;
    const auto& list = planner.GetWaypointList();
    Graph g(list.size());
    std::map<const Waypoint*, size_t> index;
    for (size_t i = 0; i < list.size(); ++i)
        index[list[i]] = i;
    for (size_t i = 0; i < list.size(); ++i)
        for (const auto& link : list[i]->GetConnections())
        {
            const Waypoint* next = link.m_Connection;
            if (next->IsFlagOn(F_NAV_CLOSED) || (link.m_ConnectionFlags & F_LNK_CLOSED))
                continue;
            if (next->IsFlagOn(F_NAV_TEAMONLY) && team && !(next->GetNavigationFlags() & team))
                continue;
            float posture = next->IsFlagOn(F_NAV_PRONE)    ? 3.8f
                            : next->IsFlagOn(F_NAV_CROUCH) ? 3.2f
                            : next->IsFlagOn(F_NAV_SNEAK)  ? 2.f
                                                           : 1.f;
            float w = (link.m_ConnectionFlags & F_LNK_TELEPORT)
                          ? 0.f
                          : (next->GetPosition() - list[i]->GetPosition()).Length() * posture;
            boost::add_edge(i, index[next], w, g);
        }
    std::vector<float> dist(list.size());
    boost::dijkstra_shortest_paths(g, from, boost::distance_map(dist.data()));
    return dist[to];
}

struct Query
{
    const char* what;
    Vector3f start;
    std::vector<Destination> goals;
    NavFlags team;
    bool bot; // a plain bot (no validated entry)
    bool found;
    int goalIndex;
};
} // namespace

TEST_F(NavTest, RouteCostsAgreeWithBoostDijkstra)
{
    ASSERT_TRUE(LoadMap("grid", 9, Grid()));
    FakeBot plain;
    const Query queries[] = {
        {"corner to corner",
         Vector3f(0, 0, 0),
         {Destination(Vector3f(500, 500, 0), 50)},
         0,
         false,
         true,
         0},
        {"through postures",
         Vector3f(0, 100, 0),
         {Destination(Vector3f(300, 100, 0), 0)},
         0,
         true,
         true,
         0},
        {"nearest of two",
         Vector3f(0, 0, 0),
         {Destination(Vector3f(500, 0, 0), 10), Destination(Vector3f(100, 200, 0), 10)},
         0,
         false,
         true,
         1},
        {"team 1 kept off team 2 waypoint",
         Vector3f(300, 200, 0),
         {Destination(Vector3f(300, 400, 0), 0)},
         F_NAV_TEAM1,
         false,
         true,
         0},
        {"teleport", Vector3f(400, 0, 0), {Destination(Vector3f(0, 500, 0), 0)}, 0, false, true, 0},
    };
    for (const Query& q : queries)
    {
        SCOPED_TRACE(q.what);
        const int goal = planner->PlanPathToNearestWithEntryPolicy(
            q.bot ? plain.AsClient() : nullptr, q.start, q.goals, q.team, false);
        EXPECT_EQ(planner->FoundGoal(), q.found);
        EXPECT_TRUE(planner->IsDone());
        EXPECT_EQ(goal, q.goalIndex);
        const auto& solution = planner->GetSolution();
        ASSERT_FALSE(solution.empty());
        const auto& list = planner->GetWaypointList();
        const size_t from = std::find(list.begin(), list.end(), solution.back()) - list.begin();
        const size_t to = std::find(list.begin(), list.end(), solution.front()) - list.begin();
        EXPECT_NEAR(solution.front()->m_FinalCost, BoostCost(*planner, from, to, q.team), 1e-3f);
        std::printf("%s: uids", q.what);
        for (uint32_t uid : SolutionUids())
            std::printf(" %u", uid);
        Path path;
        planner->GetPath(path, 3);
        std::printf("; points");
        for (int i = 0; i < path.GetNumPts(); ++i)
        {
            Path::PathPoint pt;
            path.GetPt(i, pt);
            std::printf(" (%g %g %g r%g f%llx id%d)", pt.m_Pt.X(), pt.m_Pt.Y(), pt.m_Pt.Z(),
                        pt.m_Radius, (unsigned long long)pt.m_NavFlags, pt.m_NavId);
        }
        std::printf("\n");
    }
}

namespace
{
// The heap of the search's rules: a child moves up only when strictly cheaper,
// the hole goes down into the cheaper child (the left one on ties) and the last
// entry fills it; a cheaper route found by scanning the open list.
struct RuleHeap
{
    std::map<const Waypoint*, float>& cost;
    std::vector<const Waypoint*> entries;

    void Up(size_t slot)
    {
        while (slot > 0 && cost[entries[slot]] < cost[entries[(slot - 1) / 2]])
        {
            std::swap(entries[slot], entries[(slot - 1) / 2]);
            slot = (slot - 1) / 2;
        }
    }
    void Push(const Waypoint* wp)
    {
        entries.push_back(wp);
        Up(entries.size() - 1);
    }
    void Cheaper(const Waypoint* wp)
    {
        const auto it = std::find(entries.begin(), entries.end(), wp);
        if (it != entries.end())
            Up(static_cast<size_t>(it - entries.begin()));
        else
            Push(wp);
    }
    const Waypoint* Pop()
    {
        const Waypoint* top = entries[0];
        size_t hole = 0;
        while (2 * hole + 1 < entries.size())
        {
            size_t child = 2 * hole + 1;
            if (child + 1 < entries.size() && cost[entries[child + 1]] < cost[entries[child]])
                ++child;
            entries[hole] = entries[child];
            hole = child;
        }
        if (hole + 1 != entries.size())
        {
            entries[hole] = entries.back();
            entries.pop_back();
            Up(hole);
        }
        else
            entries.pop_back();
        return top;
    }
};

// The search as its rules read, for a query without a bot and without a team,
// on the rules' heap. Returns the route's UIDs, goal first.
std::vector<uint32_t> ReferenceRoute(const Waypoint* start, const Waypoint* goal)
{
    std::map<const Waypoint*, float> cost;
    std::map<const Waypoint*, const Waypoint*> parent;
    RuleHeap heap{cost, {}};
    cost[start] = 0.f;
    parent[start] = nullptr;
    heap.Push(start);
    while (!heap.entries.empty())
    {
        const Waypoint* current = heap.Pop();
        if (current == goal)
        {
            std::vector<uint32_t> route;
            for (const Waypoint* wp = current; wp; wp = parent[wp])
                route.push_back(wp->GetUID());
            return route;
        }
        for (const auto& link : current->GetConnections())
        {
            const Waypoint* next = link.m_Connection;
            const bool seen = cost.count(next) != 0;
            if (seen && cost[next] <= cost[current])
                continue;
            if (next->IsFlagOn(F_NAV_CLOSED) || (link.m_ConnectionFlags & F_LNK_CLOSED))
                continue;
            const float posture = next->IsFlagOn(F_NAV_PRONE)    ? 3.8f
                                  : next->IsFlagOn(F_NAV_CROUCH) ? 3.2f
                                  : next->IsFlagOn(F_NAV_SNEAK)  ? 2.f
                                                                 : 1.f;
            const float c =
                (link.m_ConnectionFlags & F_LNK_TELEPORT)
                    ? cost[current]
                    : cost[current] +
                          (next->GetPosition() - current->GetPosition()).Length() * posture;
            if (!seen)
            {
                cost[next] = c;
                parent[next] = current;
                heap.Push(next);
            }
            else if (c < cost[next])
            {
                cost[next] = c;
                parent[next] = current;
                heap.Cheaper(next);
            }
        }
    }
    return std::vector<uint32_t>();
}
} // namespace

// the grid's even spacing gives many routes of equal cost: every pair of
// waypoints must get the route the heap rules pick among them
// the estimate's rounding below a landmark bound: the next float towards 0,
// bit for bit, on floats of every exponent, the extremes and infinity
TEST(NavFloat, NextFloatDownIsTheNextFloatTowardsZero)
{
    std::vector<float> cases = {std::numeric_limits<float>::denorm_min(),
                                std::numeric_limits<float>::min(),
                                std::numeric_limits<float>::max(),
                                std::numeric_limits<float>::infinity(),
                                1.f,
                                100.f,
                                141.42136f,
                                1e7f};
    std::mt19937 random(93);
    for (int i = 0; i < 100000; ++i)
    {
        const uint32_t bits = 1u + random() % 0x7f7fffffu; // positive and finite
        float f;
        std::memcpy(&f, &bits, sizeof f);
        cases.push_back(f);
    }
    for (float f : cases)
    {
        const float expected = std::nextafter(f, 0.f);
        const float got = PathPlannerWaypoint::NextFloatDownIf(f, true);
        ASSERT_EQ(0, std::memcmp(&expected, &got, sizeof got)) << f;
        const float kept = PathPlannerWaypoint::NextFloatDownIf(f, false);
        ASSERT_EQ(0, std::memcmp(&f, &kept, sizeof kept)) << f;
    }
}

TEST_F(NavTest, TiedRoutesFollowTheHeapRules)
{
    ASSERT_TRUE(LoadMap("grid", 9, Grid()));
    const auto& list = planner->GetWaypointList();
    for (const Waypoint* from : list)
        for (const Waypoint* to : list)
        {
            // a start on its goal arrives without a search
            if (from == to || from->IsFlagOn(F_NAV_CLOSED) || to->IsFlagOn(F_NAV_CLOSED))
                continue;
            planner->PlanPathToGoal(nullptr, from->GetPosition(), to->GetPosition(), 0);
            const std::vector<uint32_t> expected = ReferenceRoute(from, to);
            ASSERT_EQ(planner->FoundGoal(), !expected.empty())
                << from->GetUID() << " to " << to->GetUID();
            if (!expected.empty())
            {
                ASSERT_EQ(SolutionUids(), expected) << from->GetUID() << " to " << to->GetUID();
            }
        }
}

// Two teleports in a row beat a straight corridor: from A a step back to the
// first entry, out far to the side beside the second entry, and back in
// beside the goal (100 + 0 + 100 + 0 + 100 = 300) against the corridor
// (3 x 1000). The first entry lies farther from the goal than the corridor
// is long, and so does its own target: only the second teleport shows how
// near the goal the first one leads. A far chain makes the graph the size
// the goal-directed search takes.
TEST_F(NavTest, ChainedTeleportsBeatTheCorridor)
{
    const float at[][2] = {{0, 0},    {-100, 0}, {5000, 5000}, {5100, 5000},
                           {2900, 0}, {3000, 0}, {1000, 0},    {2000, 0}};
    const uint32_t both[][2] = {{0, 1}, {2, 3}, {4, 5}, {0, 6}, {6, 7}, {7, 5}};
    std::vector<WpSpec> wps;
    for (const auto& p : at)
    {
        WpSpec s;
        s.x = p[0], s.y = p[1], s.z = 0.f;
        s.uid = uint32_t(wps.size() + 1);
        wps.push_back(s);
    }
    for (const auto& l : both)
        wps[l[0]].links.push_back(l[1]), wps[l[1]].links.push_back(l[0]);
    for (uint32_t i = 0; i < 130; ++i)
    {
        WpSpec s;
        s.x = float(i) * 100.f, s.y = 100000.f, s.z = 0.f;
        s.uid = uint32_t(wps.size() + 1);
        s.links.push_back(uint32_t(wps.size() + (i + 1 < 130 ? 1 : -1)));
        wps.push_back(s);
    }
    ASSERT_TRUE(LoadMap("teleports", 9, wps));
    const auto& list = planner->GetWaypointList();
    list[1]->ConnectTo(list[2], F_LNK_TELEPORT);
    list[3]->ConnectTo(list[4], F_LNK_TELEPORT);
    planner->PlanPathToGoal(nullptr, Vector3f(0, 0, 0), Vector3f(3000, 0, 0), 0);
    ASSERT_TRUE(planner->FoundGoal());
    EXPECT_EQ(SolutionUids(), (std::vector<uint32_t>{6, 5, 4, 3, 2, 1}));
    EXPECT_EQ(planner->GetSolution().front()->m_FinalCost, 300.f);
}

TEST_F(NavTest, ProneLinkOfLengthHundredCostsThreeEighty)
{
    ASSERT_TRUE(LoadMap("grid", 9, Grid()));
    planner->PlanPathToGoal(nullptr, Vector3f(100, 0, 0), Vector3f(100, 100, 0), 0);
    ASSERT_TRUE(planner->FoundGoal());
    EXPECT_EQ(SolutionUids(), (std::vector<uint32_t>{8, 2}));
    EXPECT_FLOAT_EQ(planner->GetSolution().front()->m_FinalCost, 380.f);
}

TEST_F(NavTest, ArrivalWithinRadiusRunsNoSearch)
{
    ASSERT_TRUE(LoadMap("grid", 9, Grid()));
    std::vector<Destination> goal{Destination(Vector3f(10, 0, 0), 20)};
    EXPECT_EQ(planner->PlanPathToNearestWithEntryPolicy(nullptr, Vector3f(0, 0, 0), goal, 0, false),
              0);
    EXPECT_TRUE(planner->FoundGoal());
    EXPECT_TRUE(planner->GetSolution().empty());
    planner->PlanPathToNearestWithEntryPolicy(nullptr, Vector3f(0, 0, 0), goal, 0, true);
    EXPECT_EQ(SolutionUids(), (std::vector<uint32_t>{1}));
    // a start that is not a number is at no distance from the goal: no
    // arrival, and no waypoint is nearest to it
    const float nan = std::numeric_limits<float>::quiet_NaN();
    planner->PlanPathToNearestWithEntryPolicy(nullptr, Vector3f(nan, 0, 0), goal, 0, false);
    EXPECT_FALSE(planner->FoundGoal());
}

namespace
{
// the grid cut in two along x = 250: the three columns on each side linked
// only among themselves
std::vector<WpSpec> Islands()
{
    std::vector<WpSpec> islands = Grid();
    for (WpSpec& s : islands)
        s.links.erase(
            std::remove_if(s.links.begin(), s.links.end(), [](uint32_t t) { return t % 6 >= 3; }),
            s.links.end());
    for (int i = 0; i < 36; ++i)
        if (i % 6 == 2)
            islands[i].links.erase(
                std::remove(islands[i].links.begin(), islands[i].links.end(), uint32_t(i + 1)),
                islands[i].links.end());
    return islands;
}

// a planner whose failed-path list and its switch a test can reach
class FailedPathPlanner : public PathPlannerWaypoint
{
  public:
    void SaveFailedPaths(bool on) { SetPlannerFlag(NAV_SAVEFAILEDPATHS, on); }
    const std::list<FailedPath>& FailedPaths() const { return m_FailedPathList; }
};
} // namespace

TEST_F(NavTest, UnreachableGoalAndEmptyGraphAreNotFound)
{
    planner->PlanPathToGoal(nullptr, Vector3f(0, 0, 0), Vector3f(10, 0, 0), 0);
    EXPECT_FALSE(planner->FoundGoal());
    EXPECT_TRUE(planner->IsDone());
    ASSERT_TRUE(LoadMap("islands", 9, Islands()));
    planner->PlanPathToGoal(nullptr, Vector3f(0, 0, 0), Vector3f(400, 400, 0), 0);
    EXPECT_FALSE(planner->FoundGoal());
    EXPECT_EQ(planner->GetBadPathQueries(), 1);
}

TEST_F(NavTest, FailedQueriesAreKeptOnlyWhileFailedPathsAreSaved)
{
    FailedPathPlanner own;
    ASSERT_TRUE(own.Init());
    // no waypoint at all: no start, a failed query
    own.SaveFailedPaths(true);
    own.PlanPathToGoal(nullptr, Vector3f(1, 2, 3), Vector3f(4, 5, 6), 0);
    ASSERT_EQ(own.FailedPaths().size(), 1u);
    EXPECT_EQ(own.FailedPaths().back().m_Start, Vector3f(1, 2, 3));
    EXPECT_EQ(own.FailedPaths().back().m_End, Vector3f(4, 5, 6));

    WriteMap("islands", WriteWayFile(9, Islands()));
    ASSERT_TRUE(own.Load("islands", true));
    const struct
    {
        const char* what;
        bool save;
        Vector3f start, goal;
        bool found;
        size_t kept; // failed paths held after the query
    } cases[] = {
        {"failed, not saving", false, Vector3f(0, 0, 0), Vector3f(400, 400, 0), false, 1},
        {"found, saving", true, Vector3f(0, 0, 0), Vector3f(200, 100, 0), true, 1},
        {"failed, saving", true, Vector3f(10, 0, 0), Vector3f(400, 400, 0), false, 2},
        {"failed again, saving", true, Vector3f(0, 90, 0), Vector3f(500, 0, 0), false, 3},
        {"failed, saving switched off", false, Vector3f(0, 0, 0), Vector3f(500, 0, 0), false, 3},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        own.SaveFailedPaths(c.save);
        own.PlanPathToGoal(nullptr, c.start, c.goal, 0);
        EXPECT_EQ(own.FoundGoal(), c.found);
        ASSERT_EQ(own.FailedPaths().size(), c.kept);
        if (c.save && !c.found)
        {
            EXPECT_EQ(own.FailedPaths().back().m_Start, c.start);
            EXPECT_EQ(own.FailedPaths().back().m_End, c.goal);
        }
    }
    // the queries for the nearest of several goals keep nothing
    own.SaveFailedPaths(true);
    own.PlanPathToNearest(nullptr, Vector3f(0, 0, 0), std::vector<Vector3f>{Vector3f(500, 0, 0)},
                          0);
    EXPECT_FALSE(own.FoundGoal());
    EXPECT_EQ(own.FailedPaths().size(), 3u);
}

TEST_F(NavTest, ReservationDivertsASecondBotOfTheSameTeam)
{
    // two equal lanes from a start to a goal: over the top and over the bottom
    std::vector<WpSpec> wps(6);
    const float pts[6][2] = {{0, 0}, {100, 100}, {200, 100}, {100, -100}, {200, -100}, {300, 0}};
    for (int i = 0; i < 6; ++i)
        wps[i].x = pts[i][0], wps[i].y = pts[i][1], wps[i].z = 0, wps[i].uid = uint32_t(i + 1);
    wps[0].links = {1, 3};
    wps[1].links = {2};
    wps[2].links = {5};
    wps[3].links = {4};
    wps[4].links = {5};
    wps[5].links = {2, 4};
    ASSERT_TRUE(LoadMap("lanes", 9, wps));
    FakeBot first, second, enemy;
    first.validated = second.validated = enemy.validated = true;
    first.gameId = 1, second.gameId = 2, enemy.gameId = 3, enemy.team = 2;

    planner->PlanPathToGoal(first.AsClient(), Vector3f(0, 0, 0), Vector3f(300, 0, 0), 0);
    const std::vector<uint32_t> firstRoute = SolutionUids();
    Path path;
    planner->GetPath(path, 3);
    ASSERT_EQ(vkrRoutes.size(), 1u);
    EXPECT_EQ(vkrRoutes.front().owner, 1);
    EXPECT_EQ(vkrRoutes.front().expires, game->now + 8000);
    std::printf("reservation of bot 1:");
    for (uint32_t uid : vkrRoutes.front().nodes)
        std::printf(" %u", uid);
    std::printf("\n");

    planner->PlanPathToGoal(second.AsClient(), Vector3f(0, 0, 0), Vector3f(300, 0, 0), 0);
    const std::vector<uint32_t> secondRoute = SolutionUids();
    EXPECT_NE(firstRoute[1], secondRoute[1]) << "the second bot takes the other lane";

    // the other team ignores it; planning again replaces the bot's own reservation
    planner->PlanPathToGoal(first.AsClient(), Vector3f(0, 0, 0), Vector3f(300, 0, 0), 0);
    planner->GetPath(path, 3);
    EXPECT_EQ(std::count_if(vkrRoutes.begin(), vkrRoutes.end(),
                            [](const VkrRouteReservation& r) { return r.owner == 1; }),
              1);
    game->now += 9000;
    planner->PlanPathToGoal(second.AsClient(), Vector3f(0, 0, 0), Vector3f(300, 0, 0), 0);
    EXPECT_TRUE(vkrRoutes.empty()) << "expired reservations are erased";
}

// late in the int clock a reservation still diverts a team mate, and lasts its 8 s across the
// clock's wrap (after 24.8 days)
TEST_F(NavTest, ReservationMadeLateInTheIntClockStillDiverts)
{
    std::vector<WpSpec> wps(6);
    const float pts[6][2] = {{0, 0}, {100, 100}, {200, 100}, {100, -100}, {200, -100}, {300, 0}};
    for (int i = 0; i < 6; ++i)
        wps[i].x = pts[i][0], wps[i].y = pts[i][1], wps[i].z = 0, wps[i].uid = uint32_t(i + 1);
    wps[0].links = {1, 3};
    wps[1].links = {2};
    wps[2].links = {5};
    wps[3].links = {4};
    wps[4].links = {5};
    wps[5].links = {2, 4};
    ASSERT_TRUE(LoadMap("lanes", 9, wps));
    FakeBot first, second;
    first.validated = second.validated = true;
    first.gameId = 1, second.gameId = 2;
    game->now = 2147483647 - 5000;
    planner->PlanPathToGoal(first.AsClient(), Vector3f(0, 0, 0), Vector3f(300, 0, 0), 0);
    const std::vector<uint32_t> firstRoute = SolutionUids();
    Path path;
    planner->GetPath(path, 3);
    ASSERT_EQ(vkrRoutes.size(), 1u);
    const auto wrapped = [](int ms) { return (int)((unsigned)2147483647 + (unsigned)ms); };
    EXPECT_EQ(vkrRoutes.front().expires, wrapped(3000));
    for (int ms : {-4900, 2999})
    {
        game->now = wrapped(ms);
        planner->PlanPathToGoal(second.AsClient(), Vector3f(0, 0, 0), Vector3f(300, 0, 0), 0);
        EXPECT_EQ(vkrRoutes.size(), 1u) << ms;
        EXPECT_NE(firstRoute[1], SolutionUids()[1]) << "the second bot takes the other lane";
    }
    game->now = wrapped(3000);
    planner->PlanPathToGoal(second.AsClient(), Vector3f(0, 0, 0), Vector3f(300, 0, 0), 0);
    EXPECT_TRUE(vkrRoutes.empty()) << "expired reservations are erased";
}

TEST_F(NavTest, RandomDestinationIsAWaypointsOwnPosition)
{
    // the grid stands at height 30, where a standing player's origin is
    std::vector<WpSpec> wps = Grid();
    for (WpSpec& s : wps)
        s.z = 30.f;
    ASSERT_TRUE(LoadMap("grid", 9, wps));
    FakeBot bot;
    const Vector3f start(0.f, 0.f, 30.f);
    for (int draw = 0; draw < 20; ++draw)
    {
        const Vector3f d = planner->GetRandomDestination(bot.AsClient(), start, 0);
        EXPECT_FLOAT_EQ(d.Z(), 30.f) << "not raised to the path level";
        EXPECT_EQ(std::fmod(d.X(), 100.f), 0.f);
        EXPECT_EQ(std::fmod(d.Y(), 100.f), 0.f);
    }
}

TEST_F(NavTest, ValidatedEntryTakesTheNearestWalkableWaypoint)
{
    ASSERT_TRUE(LoadMap("grid", 9, Grid()));
    FakeBot bot;
    bot.validated = true;
    bot.unwalkable = {0};
    planner->PlanPathToGoal(bot.AsClient(), Vector3f(0, 0, 0), Vector3f(500, 0, 0), 0);
    ASSERT_TRUE(planner->FoundGoal());
    EXPECT_EQ(planner->GetSolution().back()->GetUID(), 2u) << "uid 1 at x 0 is not walkable";
    bot.onLadder = true;
    planner->PlanPathToGoal(bot.AsClient(), Vector3f(0, 0, 0), Vector3f(500, 0, 0), 0);
    EXPECT_EQ(planner->GetSolution().back()->GetUID(), 1u) << "on a ladder the plain start is used";
    // no waypoint lies within 512 units of a position that is not a number
    bot.onLadder = false;
    bot.walkTests.clear();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<Destination> goal(1, Destination(Vector3f(500, 0, 0), 0.f));
    planner->PlanPathToNearestWithEntryPolicy(bot.AsClient(), Vector3f(nan, 0, 0), goal, 0, true);
    EXPECT_FALSE(planner->FoundGoal());
    EXPECT_TRUE(bot.walkTests.empty());
}

TEST_F(NavTest, BlockableLinksAnnounceEachClosingOnce)
{
    std::vector<WpSpec> wps(4);
    for (int i = 0; i < 4; ++i)
        wps[i].x = float(i * 100), wps[i].y = 0, wps[i].z = 0, wps[i].uid = uint32_t(i + 1);
    wps[3].x = 100, wps[3].y = 50;
    wps[0].flags = wps[1].flags = wps[2].flags = F_ND_NAV_WALL;
    wps[0].links = {1};
    wps[1].links = {3};
    wps[2].links = {1};
    static BlockableStatus answer = B_PATH_CLOSED;
    game->pathCheck = [](const Waypoint*, const Waypoint*, bool) { return answer; };
    ASSERT_TRUE(planner->Init());
    ASSERT_TRUE(LoadMap("walls", 9, wps));
    ASSERT_EQ(planner->GetBlockableList().size(), 2u);
    const BlockableStatus script[] = {B_PATH_CLOSED, B_PATH_OPEN, B_PATH_CLOSED};
    for (BlockableStatus s : script)
    {
        answer = s;
        planner->Update();
        game->now += 2000;
        IGame::m_GameMsec += 2000;
    }
    // two links into uid 2 close together: one announcement per closing
    EXPECT_EQ(game->changed, (std::vector<int>{2, 2}));
    planner->PlanPathToGoal(nullptr, Vector3f(0, 0, 0), Vector3f(100, 0, 0), 0);
    EXPECT_FALSE(planner->FoundGoal()) << "the closed link is not used";
    answer = B_PATH_OPEN;
    EXPECT_EQ(planner->CheckBlockable(), 2);
}

TEST_F(NavTest, DoorRecipesFromProperties)
{
    struct Case
    {
        const char* what;
        std::vector<std::pair<std::string, std::string>> props;
        int mode;
        bool valid;
    };
    const std::vector<std::pair<std::string, std::string>> local = {
        {"vkr_door_entity", "12"},  {"vkr_door_use_entity", "12"}, {"vkr_door_target", "5"},
        {"vkr_door_mode", "local"}, {"vkr_door_team", "3"},        {"vkr_door_role", "entry"},
        {"vkr_door_model", "4"},    {"vkr_door_use_model", "4"},   {"vkr_door_use_nav", "7"},
        {"vkr_door_entry", "8"},    {"vkr_door_aim", "1 2 3  "}};
    auto with = [&local](const std::string& key, const std::string& value)
    {
        auto p = local;
        for (auto& kv : p)
            if (kv.first == key)
                kv.second = value;
        return p;
    };
    const Case cases[] = {
        {"local door", local, 3, true},
        {"capital mode word", with("vkr_door_mode", "Local"), 0, false},
        {"numeric mode", with("vkr_door_mode", "3"), 3, true},
        {"four aim numbers", with("vkr_door_aim", "1 2 3 4"), 0, false},
        {"two aim numbers", with("vkr_door_aim", "1 2"), 0, false},
        {"infinite aim", with("vkr_door_aim", "1 2 inf"), 0, false},
        {"aim numbers not parted by white space", with("vkr_door_aim", "1-2-3"), 0, false},
        {"aim parted by tabs", with("vkr_door_aim", "\t1\t2\t3"), 3, true},
        {"local with use nav equal to entry", with("vkr_door_use_nav", "8"), 3, false},
        {"entry with target 0", with("vkr_door_target", "0"), 3, false},
        {"exit with target 0", with("vkr_door_role", "exit"), 3, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Waypoint wp;
        auto props = c.props;
        if (std::string(c.what) == "exit with target 0")
            for (auto& kv : props)
                if (kv.first == "vkr_door_target")
                    kv.second = "0";
        for (const auto& kv : props)
            wp.GetPropertyMap().AddProperty(kv.first, kv.second);
        const Path::VkrDoorRecipe r = PathPlannerWaypoint::ReadDoorRecipe(&wp);
        EXPECT_EQ(r.mode, c.mode);
        EXPECT_EQ(r.Valid(), c.valid);
        EXPECT_TRUE(r.marked);
    }
    EXPECT_FALSE(PathPlannerWaypoint::ReadDoorRecipe(nullptr).Valid());
}

TEST_F(NavTest, DoorRouteAvoidsJumpsAndEndsWithRadiusTwo)
{
    ASSERT_TRUE(LoadMap("grid", 9, Grid()));
    FakeBot bot;
    Path path;
    ASSERT_TRUE(planner->BuildDoorRoute(bot.AsClient(), 1, 1, path));
    ASSERT_EQ(path.GetNumPts(), 1);
    Path::PathPoint pt;
    path.GetLastPt(pt);
    EXPECT_FLOAT_EQ(pt.m_Radius, 2.f);
    // uid 6 -> 31 is a teleport: the door route walks around and never enters one
    ASSERT_TRUE(planner->BuildDoorRoute(bot.AsClient(), 5, 25, path));
    EXPECT_EQ(path.GetNumPts(), 9);
    for (int i = 0; i < path.GetNumPts(); ++i)
    {
        path.GetPt(i, pt);
        EXPECT_NE(pt.m_NavId, 6);
        EXPECT_NE(pt.m_NavId, 31);
    }
    EXPECT_FALSE(planner->BuildDoorRoute(bot.AsClient(), 5, 31, path));
    bot.unwalkable = {0};
    EXPECT_FALSE(planner->BuildDoorRoute(bot.AsClient(), 1, 2, path));
    EXPECT_EQ(path.GetNumPts(), 0);
}

namespace
{
MessageHelper ConnectionEvent(unsigned char (&bytes)[24], int entity, int id, int dir,
                              uint32_t team, bool teleport)
{
    std::memset(bytes, 0, sizeof(bytes));
    const float radius = 40.f;
    std::memcpy(bytes, &entity, 4);
    std::memcpy(bytes + 4, &id, 4);
    std::memcpy(bytes + 8, &dir, 4);
    std::memcpy(bytes + 12, &team, 4);
    std::memcpy(bytes + 16, &radius, 4);
    bytes[20] = teleport ? 1 : 0;
    return MessageHelper(GAME_ADD_ENTITY_CONNECTION, bytes, 21);
}
} // namespace

TEST_F(NavTest, EntityConnectionsLinkBySourceAndDestination)
{
    ASSERT_TRUE(LoadMap("grid", 9, Grid()));
    unsigned char a[24], b[24];
    engine.position[0] = 10, engine.position[1] = 10, engine.position[2] = 0;
    planner->AddEntityConnection(ConnectionEvent(a, 100, 7, CON_SOURCE, 1, true));
    engine.position[0] = 490;
    planner->AddEntityConnection(ConnectionEvent(b, 101, 7, CON_DEST, 1, true));
    Waypoint* src = planner->GetEntityConnection(0).Wp;
    Waypoint* dst = planner->GetEntityConnection(1).Wp;
    ASSERT_TRUE(src && dst);
    EXPECT_TRUE(src->IsConnectedTo(dst));
    EXPECT_FALSE(dst->IsConnectedTo(src));
    EXPECT_EQ(src->GetConnections().back().m_ConnectionFlags, uint32_t(F_LNK_TELEPORT));
    EXPECT_EQ(src->GetConnections().front().m_ConnectionFlags, 0u) << "link to the graph";
    EXPECT_EQ(src->GetNavigationFlags() & F_NAV_TEAM_ALL, 0u) << "team bit 0 is not read";
    // a short payload is refused
    EXPECT_NO_FATAL_FAILURE(
        planner->AddEntityConnection(MessageHelper(GAME_ADD_ENTITY_CONNECTION, a, 20)));
    // a repeated add replaces the waypoint
    const size_t count = planner->GetWaypointList().size();
    planner->AddEntityConnection(ConnectionEvent(b, 101, 7, CON_DEST, 1, true));
    EXPECT_EQ(planner->GetWaypointList().size(), count);
    planner->RemoveEntityConnection(GameEntity(101));
    EXPECT_EQ(planner->GetWaypointList().size(), count - 1);
    EXPECT_TRUE(src->GetConnections().size() == 1) << "links into the removed waypoint go too";
    // a reload clears the slots: removing afterwards touches no new waypoint
    ASSERT_TRUE(LoadMap("grid", 9, Grid()));
    EXPECT_EQ(planner->GetEntityConnection(0).Wp, nullptr);
    planner->RemoveEntityConnection(GameEntity(100));
    EXPECT_EQ(planner->GetWaypointList().size(), 36u);
}

TEST_F(NavTest, ManagerLifecycleAndFlagNames)
{
    NavFlags bits = 0;
    EXPECT_TRUE(planner->GetNavFlagByName("team1", bits));
    EXPECT_EQ(bits, F_NAV_TEAM1);
    EXPECT_TRUE(planner->GetNavFlagByName("TEAM1", bits)) << "names match without regard to case";
    EXPECT_TRUE(NavigationManager::GetInstance()->CreatePathPlanner(NAVID_NONE));
    NavigationManager::GetInstance()->DeletePathPlanner();
    EXPECT_FALSE(NavigationManager::GetInstance()->CreatePathPlanner(NAVID_NONE));
    EXPECT_EQ(NavigationManager::GetInstance()->GetCurrentPathPlanner(), nullptr);
}

TEST_F(NavTest, PathCapacityCursorAndNearestPoint)
{
    Path path;
    for (int i = 0; i < 600; ++i)
        path.AddPt(Vector3f(float(i), 0, 0), 1.f);
    EXPECT_EQ(path.GetNumPts(), 511);
    Path::PathPoint pt;
    path.GetPt(-5, pt);
    EXPECT_FLOAT_EQ(pt.m_Pt.X(), 0.f);
    path.GetPt(600, pt);
    EXPECT_FLOAT_EQ(pt.m_Pt.X(), 510.f);

    Path three;
    three.AddPt(Vector3f(0, 0, 0), 1);
    three.AddPt(Vector3f(100, 0, 0), 1);
    three.AddPt(Vector3f(100, 100, 0), 1);
    three.NextPt(), three.NextPt();
    three.RemoveLastPt();
    EXPECT_EQ(three.GetCurrentPtIndex(), 1);
    three.AddPt(Vector3f(100, 100, 0), 1);
    three.SetCurrentPtIndex(0);
    Vector3f ahead;
    const Vector3f nearest = three.FindNearestPtOnPath(Vector3f(50, 10, 0), &ahead, 100.f);
    EXPECT_FLOAT_EQ(nearest.X(), 50.f);
    EXPECT_FLOAT_EQ(nearest.Y(), 0.f);
    EXPECT_FLOAT_EQ(ahead.X(), 100.f);
    EXPECT_FLOAT_EQ(ahead.Y(), 50.f);
}

// The search as its rules read, in full: goals (the later destination wins a
// shared waypoint), teams and infiltrators, closed waypoints and links, the
// bot's veto, teleports and the route factors of the query just run. Each
// route's waypoints carry their costs; `closed` counts the waypoints taken off
// the heap.
namespace
{
struct ModelAnswer
{
    bool found = false;
    int goalIndex = 0;
    std::vector<uint32_t> route; // goal first
    std::vector<float> costs;
    int closed = 0;
};

float ModelRouteFactor(const Waypoint* next)
{
    if (vkrRouteOwner < 0)
        return 1.f;
    float base = 1.f;
    const auto it = vkrRouteCosts.find(next->GetUID());
    if (it != vkrRouteCosts.end())
        base = 1.f + std::min(it->second, 1.2f);
    const uint32_t h = (next->GetUID() * 0x9E3779B1u) ^
                       ((static_cast<uint32_t>(vkrRouteOwner) + 1u) * 0x85EBCA77u);
    return base + static_cast<float>(h % 101u) * 0.0015f;
}

const Waypoint* ModelNearest(const std::vector<Waypoint*>& list, const Vector3f& pos, NavFlags team)
{
    const Waypoint* best = nullptr;
    float bestSq = 0.f;
    for (const Waypoint* wp : list)
    {
        if (wp->IsFlagOn(F_NAV_CLOSED) || wp->GetConnections().empty())
            continue;
        if (wp->IsFlagOn(F_NAV_TEAMONLY) && team && !(wp->GetNavigationFlags() & team))
            continue;
        const float d = (wp->GetPosition() - pos).SquaredLength();
        if (!best || d < bestSq)
            best = wp, bestSq = d;
    }
    return best;
}

// the waypoints whose UID is a multiple of five refuse a vetoing bot
class VetoBridge : public FakeClientBridge
{
  public:
    bool NavCallback(const Client*, NavFlags, const Waypoint*, const Waypoint* to) const override
    {
        return to->GetUID() % 5 != 0;
    }
};

ModelAnswer ModelSearch(const Waypoint* start, const std::map<const Waypoint*, int>& goals,
                        NavFlags team, const FakeBot* bot, NavFlags callbackFlags)
{
    ModelAnswer answer;
    std::map<const Waypoint*, float> cost;
    std::map<const Waypoint*, const Waypoint*> parent;
    RuleHeap heap{cost, {}};
    cost[start] = 0.f;
    parent[start] = nullptr;
    heap.Push(start);
    while (!heap.entries.empty())
    {
        const Waypoint* current = heap.Pop();
        ++answer.closed;
        const auto goal = goals.find(current);
        if (goal != goals.end())
        {
            answer.found = true;
            answer.goalIndex = goal->second;
            for (const Waypoint* wp = current; wp; wp = parent[wp])
                answer.route.push_back(wp->GetUID()), answer.costs.push_back(cost[wp]);
            return answer;
        }
        for (const auto& link : current->GetConnections())
        {
            const Waypoint* next = link.m_Connection;
            const bool seen = cost.count(next) != 0;
            if (seen && cost[next] <= cost[current])
                continue;
            if (next->IsFlagOn(F_NAV_TEAMONLY) && team && !(next->GetNavigationFlags() & team) &&
                !(next->IsFlagOn(F_NAV_INFILTRATOR) && bot && !next->IsFlagOn(F_NAV_CLOSED) &&
                  ((bot->roleMask >> ROLE_INFILTRATOR) & 1u)))
                continue;
            if (next->IsFlagOn(F_NAV_CLOSED) || (link.m_ConnectionFlags & F_LNK_CLOSED))
                continue;
            if (bot && (next->GetNavigationFlags() & callbackFlags) && next->GetUID() % 5 == 0)
                continue;
            const float posture = next->IsFlagOn(F_NAV_PRONE)    ? 3.8f
                                  : next->IsFlagOn(F_NAV_CROUCH) ? 3.2f
                                  : next->IsFlagOn(F_NAV_SNEAK)  ? 2.f
                                                                 : 1.f;
            const float length = (next->GetPosition() - current->GetPosition()).Length();
            const float c = (link.m_ConnectionFlags & F_LNK_TELEPORT)
                                ? cost[current]
                                : cost[current] + length * posture * ModelRouteFactor(next);
            if (!seen)
            {
                cost[next] = c;
                parent[next] = current;
                heap.Push(next);
            }
            else if (c < cost[next])
            {
                cost[next] = c;
                parent[next] = current;
                heap.Cheaper(next);
            }
        }
    }
    return answer;
}

// A random graph of one of three kinds: an even grid (many routes of equal
// cost), a jittered grid, or scattered points linked to near neighbours; with
// postures, closed and team waypoints, vetoed waypoints and one-way links.
std::vector<WpSpec> RandomGraph(std::mt19937& random, int kind)
{
    std::uniform_int_distribution<int> percent(0, 99);
    std::uniform_real_distribution<float> unit(0.f, 1.f);
    const int side = 4 + static_cast<int>(random() % 6);
    std::vector<WpSpec> wps(size_t(side * side));
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
        {
            WpSpec& s = wps[size_t(y * side + x)];
            s.uid = uint32_t(y * side + x + 1);
            s.x = float(x * 100), s.y = float(y * 100), s.z = 0.f;
            if (kind == 1)
                s.x += unit(random) * 40.f - 20.f, s.y += unit(random) * 40.f - 20.f;
            if (kind == 2)
                s.x = std::floor(unit(random) * side * 100.f),
                s.y = std::floor(unit(random) * side * 100.f);
            const int roll = percent(random);
            if (roll < 6)
                s.flags |= F_NAV_CROUCH;
            else if (roll < 9)
                s.flags |= F_NAV_PRONE;
            else if (roll < 12)
                s.flags |= F_NAV_SNEAK;
            else if (roll < 15)
                s.flags |= F_NAV_CLOSED;
            else if (roll < 19)
                s.flags |= F_NAV_TEAMONLY | F_NAV_TEAM2;
            else if (roll < 21)
                s.flags |= F_NAV_TEAMONLY | F_NAV_TEAM2 | F_NAV_INFILTRATOR;
            if (percent(random) < 10)
                s.flags |= F_ND_NAV_DISGUISE;
        }
    for (int i = 0; i < side * side; ++i)
    {
        const auto link = [&](int to)
        {
            if (to != i && percent(random) < 92)
                wps[size_t(i)].links.push_back(uint32_t(to));
        };
        if (kind == 2)
        {
            // the nearest few by squared distance, ties in list order
            std::vector<std::pair<float, int>> near;
            for (int j = 0; j < side * side; ++j)
            {
                const float dx = wps[size_t(j)].x - wps[size_t(i)].x;
                const float dy = wps[size_t(j)].y - wps[size_t(i)].y;
                near.push_back(std::make_pair(dx * dx + dy * dy, j));
            }
            std::stable_sort(near.begin(), near.end(),
                             [](const std::pair<float, int>& a, const std::pair<float, int>& b)
                             { return a.first < b.first; });
            for (size_t k = 1; k < near.size() && k <= 4; ++k)
                link(near[k].second);
            continue;
        }
        const int x = i % side, y = i / side;
        if (x + 1 < side)
            link(i + 1);
        if (x > 0)
            link(i - 1);
        if (y + 1 < side)
            link(i + side);
        if (y > 0)
            link(i - side);
        if (x + 1 < side && y + 1 < side && percent(random) < 30)
            link(i + side + 1);
    }
    return wps;
}

// closes some links and makes some teleports, as the loaded graph allows
void EditLinks(PathPlannerWaypoint& planner, std::mt19937& random, int teleports)
{
    const auto& list = planner.GetWaypointList();
    for (Waypoint* wp : list)
        for (auto& link : wp->EditConnections())
            if (random() % 100 < 4)
                link.m_ConnectionFlags |= F_LNK_CLOSED;
    for (int t = 0; t < teleports; ++t)
    {
        Waypoint* from = list[random() % list.size()];
        Waypoint* to = list[random() % list.size()];
        if (from != to && !from->IsConnectedTo(to))
            from->ConnectTo(to, F_LNK_TELEPORT);
    }
}
} // namespace

// Every answer of the planner equals the rules' own, route for route and cost
// for cost, on many random graphs and queries: with and without bots, teams,
// vetoes, reservations, teleports, several destinations, and graph edits
// between queries (a moved waypoint, a new teleport, a changed flag, closed or
// opened links, a removed link, other vetoed flags); each query as a user
// meets it and again with the goal-directed search on these small graphs.
TEST_F(NavTest, RandomQueriesGetTheRoutesOfTheRules)
{
    auto veto = std::make_shared<VetoBridge>();
    NavigationManager::GetInstance()->SetClientBridge(veto);
    int answered = 0, examinedFewer = 0;
    for (uint32_t seed = 1; seed <= 60; ++seed)
    {
        std::mt19937 random(seed);
        const int kind = static_cast<int>(seed % 3);
        ASSERT_TRUE(LoadMap("random", 9, RandomGraph(random, kind)));
        EditLinks(*planner, random, seed % 4 == 0 ? 1 + int(random() % 3) : 0);
        PathPlannerWaypoint::m_CallbackFlags = seed % 5 == 0 ? F_ND_NAV_DISGUISE : 0;
        const auto& list = planner->GetWaypointList();
        const float extent = std::sqrt(float(list.size())) * 100.f;
        std::uniform_real_distribution<float> coord(-50.f, extent);
        const int halves = 2 * static_cast<int>(std::lround(extent / 100.f));
        const auto point = [&]()
        {
            // a third of them on the half-spacing lattice, equally near two or four waypoints
            if (random() % 3 == 0)
            {
                const float x = 50.f * float(random() % uint32_t(halves));
                return Vector3f(x, 50.f * float(random() % uint32_t(halves)), 0.f);
            }
            const float x = coord(random);
            return Vector3f(x, coord(random), 0.f);
        };
        for (int q = 0; q < 40; ++q)
        {
            SCOPED_TRACE(testing::Message() << "seed " << seed << " query " << q);
            if (q == 20) // the vetoed flags change with no edit of the graph
                PathPlannerWaypoint::m_CallbackFlags ^= F_ND_NAV_DISGUISE;
            if (q % 10 == 9)
            {
                // an edit the planner must see before its next search
                Waypoint* wp = list[random() % list.size()];
                switch (random() % 5)
                {
                case 0:
                    wp->SetPosition(point());
                    break;
                case 1:
                    wp->ConnectTo(list[random() % list.size()], F_LNK_TELEPORT);
                    break;
                case 2:
                    if (wp->IsFlagOn(F_NAV_CROUCH))
                        wp->RemoveFlag(F_NAV_CROUCH);
                    else
                        wp->AddFlag(random() % 2 ? F_NAV_CROUCH : F_NAV_CLOSED);
                    break;
                case 3:
                    for (auto& link : wp->EditConnections())
                        link.m_ConnectionFlags ^= F_LNK_CLOSED;
                    break;
                default:
                    if (!wp->GetConnections().empty())
                        wp->DisconnectFrom(wp->GetConnections().front().m_Connection);
                }
            }
            FakeBot bot;
            bot.validated = true;
            bot.onGround = false; // the plain nearest start, with route spreading
            bot.gameId = 1 + int(random() % 3);
            bot.roleMask = random() % 2 ? (1u << ROLE_INFILTRATOR) : 0u;
            const bool withBot = random() % 2 == 0;
            const NavFlags team = random() % 3 == 0 ? F_NAV_TEAM1 : 0;
            vkrRoutes.clear();
            if (withBot && random() % 2)
            {
                VkrRouteReservation other{4, bot.team, 0, game->now + 1000, {}};
                for (int n = 0; n < 6; ++n)
                    other.nodes.push_back(list[random() % list.size()]->GetUID());
                vkrRoutes.push_back(other);
            }
            const Vector3f start = point();
            std::vector<Destination> goals;
            const int count = 1 + int(random() % 3);
            for (int g = 0; g < count; ++g)
            {
                // mostly on a waypoint, sometimes between them
                const Waypoint* at = list[random() % list.size()];
                goals.push_back(Destination(random() % 4 ? at->GetPosition() : point(), 0.f));
            }
            if (count == 1 && (goals[0].m_Position - start).Length() <= 0.f)
                continue; // arrival, no search
            // as a user meets it (graphs this small go to the uniform-cost
            // search), then with the goal-directed search on any size
            Client* const client = withBot ? bot.AsClient() : nullptr;
            const int ordinaryGoal =
                planner->PlanPathToNearestWithEntryPolicy(client, start, goals, team, false);
            const bool ordinaryFound = planner->FoundGoal();
            const std::vector<uint32_t> ordinaryRoute = SolutionUids();
            std::vector<float> ordinaryCosts;
            for (const Waypoint* wp : planner->GetSolution())
                ordinaryCosts.push_back(wp->m_FinalCost);
            const size_t minimum = planner->GetGoalDirectedMinimum();
            planner->SetGoalDirectedMinimum(0);
            const int goal =
                planner->PlanPathToNearestWithEntryPolicy(client, start, goals, team, false);
            planner->SetGoalDirectedMinimum(minimum);

            const Waypoint* from = ModelNearest(list, start, team);
            ASSERT_TRUE(from);
            std::map<const Waypoint*, int> marks;
            for (size_t g = 0; g < goals.size(); ++g)
                if (const Waypoint* at = ModelNearest(list, goals[g].m_Position, team))
                    marks[at] = int(g);
            const ModelAnswer expected = ModelSearch(from, marks, team, withBot ? &bot : nullptr,
                                                     PathPlannerWaypoint::m_CallbackFlags);
            ASSERT_EQ(ordinaryFound, expected.found);
            ASSERT_EQ(planner->FoundGoal(), expected.found);
            if (!expected.found)
                continue;
            ++answered;
            if (planner->GetClosedCount() < expected.closed)
                ++examinedFewer;
            ASSERT_EQ(ordinaryGoal, expected.goalIndex);
            ASSERT_EQ(ordinaryRoute, expected.route);
            ASSERT_EQ(ordinaryCosts, expected.costs);
            ASSERT_EQ(goal, expected.goalIndex);
            ASSERT_EQ(SolutionUids(), expected.route);
            const auto& solution = planner->GetSolution();
            for (size_t i = 0; i < solution.size(); ++i)
                ASSERT_EQ(solution[i]->m_FinalCost, expected.costs[i]) << "waypoint " << i;
        }
    }
    std::printf("%d routes found, %d of them by examining fewer waypoints\n", answered,
                examinedFewer);
    // the goal-directed search answers most of them
    EXPECT_GT(examinedFewer * 2, answered);
}

namespace
{
// Generated graphs of the kinds the searches meet: a grid of cells 100 apart
// with 30% blocked and links to all eight neighbours (many routes of equal
// cost), rooms joined by corridors with three teleport pairs (added after
// loading), and points scattered on a 10-unit lattice linked to all within
// 200. Some waypoints crouched. Kind 3 is the grid with every waypoint moved
// by up to a tenth of a unit: routes that differ by slivers, so a waypoint's
// cost often falls by a sliver after it was first reached. Kind 4 scatters
// the points of kind 2 but links all within 500: most waypoints have more
// than 64 links.
std::vector<WpSpec> GeneratedGraph(std::mt19937& random, int kind)
{
    std::vector<WpSpec> wps;
    const auto add = [&](float x, float y)
    {
        WpSpec s;
        s.x = x, s.y = y, s.z = 0.f;
        s.uid = uint32_t(wps.size() + 1);
        if (random() % 20 == 0)
            s.flags |= F_NAV_CROUCH;
        wps.push_back(s);
        return uint32_t(wps.size() - 1);
    };
    const auto both = [&](uint32_t a, uint32_t b)
    {
        wps[a].links.push_back(b);
        wps[b].links.push_back(a);
    };
    if (kind == 0 || kind == 3)
    {
        const int side = 22;
        std::vector<bool> open;
        std::uniform_real_distribution<float> sliver(-0.1f, 0.1f);
        for (int i = 0; i < side * side; ++i)
        {
            const float jitterX = kind == 3 ? sliver(random) : 0.f;
            const float jitterY = kind == 3 ? sliver(random) : 0.f;
            add(float(i % side) * 100.f + jitterX, float(i / side) * 100.f + jitterY);
            open.push_back(random() % 100 >= 30);
        }
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
            {
                const int dx[] = {1, 0, 1, -1}, dy[] = {0, 1, 1, 1};
                for (int d = 0; d < 4; ++d)
                {
                    const int nx = x + dx[d], ny = y + dy[d];
                    if (nx >= 0 && nx < side && ny < side && open[size_t(y * side + x)] &&
                        open[size_t(ny * side + nx)])
                        both(uint32_t(y * side + x), uint32_t(ny * side + nx));
                }
            }
    }
    else if (kind == 1)
    {
        const int rooms = 3, cells = 5;
        std::vector<uint32_t> first;
        for (int r = 0; r < rooms * rooms; ++r)
        {
            first.push_back(uint32_t(wps.size()));
            for (int i = 0; i < cells * cells; ++i)
                add(float(r % rooms) * 800.f + float(i % cells) * 64.f,
                    float(r / rooms) * 800.f + float(i / cells) * 64.f);
            for (int i = 0; i < cells * cells; ++i)
            {
                const uint32_t a = first.back() + uint32_t(i);
                if (i % cells + 1 < cells)
                    both(a, a + 1);
                if (i / cells + 1 < cells)
                    both(a, a + cells);
                if (i % cells + 1 < cells && i / cells + 1 < cells)
                    both(a, a + cells + 1), both(a + 1, a + cells);
            }
        }
        const auto corridor = [&](uint32_t a, uint32_t b)
        {
            const float ax = wps[a].x, ay = wps[a].y, bx = wps[b].x, by = wps[b].y;
            uint32_t previous = a;
            for (int i = 1; i < 5; ++i)
            {
                const uint32_t at =
                    add(ax + (bx - ax) * float(i) / 5.f, ay + (by - ay) * float(i) / 5.f);
                both(previous, at);
                previous = at;
            }
            both(previous, b);
        };
        for (int r = 0; r < rooms * rooms; ++r)
        {
            if (r % rooms + 1 < rooms && random() % 5 != 0)
                corridor(first[size_t(r)] + 2 * cells + cells - 1,
                         first[size_t(r + 1)] + 2 * cells);
            if (r / rooms + 1 < rooms && random() % 5 != 0)
                corridor(first[size_t(r)] + (cells - 1) * cells + 2, first[size_t(r + rooms)] + 2);
        }
    }
    else
    {
        for (int i = 0; i < 400; ++i)
            add(float(random() % 200) * 10.f, float(random() % 200) * 10.f);
        for (uint32_t i = 0; i < wps.size(); ++i)
            for (uint32_t j = i + 1; j < wps.size(); ++j)
            {
                const float dx = wps[i].x - wps[j].x, dy = wps[i].y - wps[j].y;
                const float reach = kind == 4 ? 500.f : 200.f;
                if (dx * dx + dy * dy <= reach * reach)
                    both(i, j);
            }
    }
    return wps;
}

// query q: a start and one goal (even q) or five (odd q), twenty for every
// fifth, at waypoints picked at random; false for one goal on the start
// itself (the arrival rule answers it)
bool RandomQuery(std::mt19937& random, const std::vector<Waypoint*>& list, int q, Vector3f& start,
                 std::vector<Destination>& goals)
{
    start = list[random() % list.size()]->GetPosition();
    // twenty goals are more than the estimate measures to: the search on the
    // copy without one answers alone
    const int count = q % 5 == 4 ? 20 : q % 2 ? 5 : 1;
    goals.clear();
    for (int g = 0; g < count; ++g)
        goals.push_back(Destination(list[random() % list.size()]->GetPosition(), 0.f));
    return count != 1 || (goals[0].m_Position - start).Length() > 0.f;
}

// query q's bot: on validated walk entries, in the air (so the plain nearest
// start), one of three ids
void SetUpQueryBot(FakeBot& bot, int q)
{
    bot.validated = true;
    bot.onGround = false;
    bot.gameId = 1 + q % 3;
}

// the model's answer for a query from the waypoint nearest the start
ModelAnswer ModelAnswerFrom(const std::vector<Waypoint*>& list, const Waypoint* from,
                            const std::vector<Destination>& goals, const FakeBot* bot)
{
    std::map<const Waypoint*, int> marks;
    for (size_t g = 0; g < goals.size(); ++g)
        if (const Waypoint* at = ModelNearest(list, goals[g].m_Position, 0))
            marks[at] = int(g);
    return ModelSearch(from, marks, 0, bot, 0);
}
} // namespace

// On generated graphs of every kind, with one goal and with five, with and
// without a bot's route spreading, the planner's routes are the rules' own
// (the model above) and those of its uniform-cost search on the waypoints.
TEST_F(NavTest, GeneratedGraphsOfEveryKindGetTheRoutesOfTheRules)
{
    int answered = 0, examinedFewer = 0;
    for (uint32_t seed = 1; seed <= 10; ++seed)
    {
        std::mt19937 random(seed + 100);
        const int kind = static_cast<int>(seed % 5);
        ASSERT_TRUE(LoadMap("generated", 9, GeneratedGraph(random, kind)));
        const auto& list = planner->GetWaypointList();
        if (kind == 1)
            for (int t = 0; t < 3; ++t)
            {
                Waypoint* a = list[random() % list.size()];
                Waypoint* b = list[random() % list.size()];
                if (a != b)
                    a->ConnectTo(b, F_LNK_TELEPORT), b->ConnectTo(a, F_LNK_TELEPORT);
            }
        for (int q = 0; q < 50; ++q)
        {
            SCOPED_TRACE(testing::Message() << "seed " << seed << " query " << q);
            Vector3f start;
            std::vector<Destination> goals;
            if (!RandomQuery(random, list, q, start, goals))
                continue;
            FakeBot bot;
            SetUpQueryBot(bot, q);
            const bool withBot = q % 4 >= 2;
            Client* client = withBot ? bot.AsClient() : nullptr;

            planner->SetGoalDirectedSearch(false);
            const int plainGoal =
                planner->PlanPathToNearestWithEntryPolicy(client, start, goals, 0, false);
            const bool plainFound = planner->FoundGoal();
            const std::vector<uint32_t> plainRoute = SolutionUids();
            planner->SetGoalDirectedSearch(true);
            const int goal =
                planner->PlanPathToNearestWithEntryPolicy(client, start, goals, 0, false);

            const Waypoint* from = ModelNearest(list, start, 0);
            ASSERT_TRUE(from);
            const ModelAnswer expected =
                ModelAnswerFrom(list, from, goals, withBot ? &bot : nullptr);
            ASSERT_EQ(plainFound, expected.found);
            ASSERT_EQ(planner->FoundGoal(), expected.found);
            if (!expected.found)
                continue;
            ++answered;
            if (planner->GetClosedCount() < expected.closed)
                ++examinedFewer;
            ASSERT_EQ(plainGoal, expected.goalIndex);
            ASSERT_EQ(goal, expected.goalIndex);
            ASSERT_EQ(plainRoute, expected.route);
            ASSERT_EQ(SolutionUids(), expected.route);
            const auto& solution = planner->GetSolution();
            for (size_t i = 0; i < solution.size(); ++i)
                ASSERT_EQ(solution[i]->m_FinalCost, expected.costs[i]) << "waypoint " << i;
        }
    }
    std::printf("%d routes found, %d of them by examining fewer waypoints\n", answered,
                examinedFewer);
}

// The goal-directed search's lower bounds are worked out once per shape of
// the graph, with every link open. On a generated grid, between batches of
// queries: links and waypoints closed after the bounds were taken, then
// opened again while others close; waypoints made prone and then not; a
// teleport pair added and removed. Every route, goal and cost stays the
// rules' own (the model above), with one goal and with five, with and
// without a bot's route spreading.
TEST_F(NavTest, RoutesStayTheRulesWhileLinksCloseAndPosturesAndTeleportsChange)
{
    for (uint32_t seed = 1; seed <= 3; ++seed)
    {
        std::mt19937 random(seed + 200);
        ASSERT_TRUE(LoadMap("reshaped", 9, GeneratedGraph(random, 0)));
        const auto& list = planner->GetWaypointList();
        ASSERT_GE(list.size(), planner->GetGoalDirectedMinimum());
        std::vector<Waypoint*> prone;
        Waypoint* teleport[2] = {nullptr, nullptr};
        const auto closeSome = [&](bool close)
        {
            for (Waypoint* wp : list)
            {
                for (auto& link : wp->EditConnections())
                    if (!close)
                        link.m_ConnectionFlags &= ~F_LNK_CLOSED;
                    else if (random() % 100 < 25)
                        link.m_ConnectionFlags |= F_LNK_CLOSED;
                if (!close)
                    wp->RemoveFlag(F_NAV_CLOSED);
                else if (random() % 100 < 4)
                    wp->AddFlag(F_NAV_CLOSED);
            }
        };
        for (int phase = 0; phase < 6; ++phase)
        {
            switch (phase)
            {
            case 0: // the bounds are taken here
                break;
            case 1: // closed after that
                closeSome(true);
                break;
            case 2: // heavier links, the bounds taken again while some are closed
                for (Waypoint* wp : list)
                    if (random() % 100 < 15)
                        wp->AddFlag(F_NAV_PRONE), prone.push_back(wp);
                break;
            case 3: // what was closed opens, other links close
                closeSome(false);
                closeSome(true);
                break;
            case 4: // lighter links again, and a teleport pair across the grid
                for (Waypoint* wp : prone)
                    wp->RemoveFlag(F_NAV_PRONE);
                teleport[0] = list[random() % (list.size() / 4)];
                teleport[1] = list[list.size() - 1 - random() % (list.size() / 4)];
                teleport[0]->ConnectTo(teleport[1], F_LNK_TELEPORT);
                teleport[1]->ConnectTo(teleport[0], F_LNK_TELEPORT);
                break;
            default: // the teleport gone, everything open
                teleport[0]->DisconnectFrom(teleport[1]);
                teleport[1]->DisconnectFrom(teleport[0]);
                closeSome(false);
                break;
            }
            for (int q = 0; q < 24; ++q)
            {
                SCOPED_TRACE(testing::Message()
                             << "seed " << seed << " phase " << phase << " query " << q);
                Vector3f start;
                std::vector<Destination> goals;
                if (!RandomQuery(random, list, q, start, goals))
                    continue;
                FakeBot bot;
                SetUpQueryBot(bot, q);
                const bool withBot = q % 4 >= 2;
                const int goal = planner->PlanPathToNearestWithEntryPolicy(
                    withBot ? bot.AsClient() : nullptr, start, goals, 0, false);

                const Waypoint* from = ModelNearest(list, start, 0);
                ASSERT_TRUE(from);
                const ModelAnswer expected =
                    ModelAnswerFrom(list, from, goals, withBot ? &bot : nullptr);
                ASSERT_EQ(planner->FoundGoal(), expected.found);
                if (!expected.found)
                    continue;
                ASSERT_EQ(goal, expected.goalIndex);
                ASSERT_EQ(SolutionUids(), expected.route);
                const auto& solution = planner->GetSolution();
                for (size_t i = 0; i < solution.size(); ++i)
                    ASSERT_EQ(solution[i]->m_FinalCost, expected.costs[i]) << "waypoint " << i;
            }
        }
    }
}

// A query starts and ends at the waypoints of the nearest-waypoint rule and
// takes the rules' route between them, on layouts of every shape: a thin line,
// one spot shared by all, a narrow strip with one far waypoint, a grid with
// waypoints equally near, some closed or team-only or unlinked; for points
// among the waypoints, between them and far outside.
TEST_F(NavTest, QueriesStartAndEndAtTheNearestWaypointsOnLayoutsOfEveryShape)
{
    for (uint32_t seed = 1; seed <= 8; ++seed)
    {
        std::mt19937 random(seed + 300);
        const int shape = static_cast<int>(seed % 4);
        std::vector<WpSpec> wps(150);
        for (size_t i = 0; i < wps.size(); ++i)
        {
            WpSpec& s = wps[i];
            s.uid = uint32_t(i + 1);
            const float t = float(i);
            switch (shape)
            {
            case 0: // a line
                s.x = t * 37.f, s.y = 0.f, s.z = 0.f;
                break;
            case 1: // one spot
                s.x = 500.f, s.y = -200.f, s.z = 10.f;
                break;
            case 2: // a narrow strip, the last one far off
                s.x = float(random() % 5000), s.y = float(random() % 3), s.z = 0.f;
                if (i + 1 == wps.size())
                    s.x = 4e6f, s.y = -3e6f;
                break;
            default: // a grid
                s.x = float(i % 12) * 100.f, s.y = float(i / 12) * 100.f, s.z = 0.f;
            }
            const int roll = static_cast<int>(random() % 100);
            if (roll < 8)
                s.flags |= F_NAV_CLOSED;
            else if (roll < 16)
                s.flags |= F_NAV_TEAMONLY | F_NAV_TEAM2;
            if (i > 0 && roll % 10 != 9) // the rest unlinked
                s.links.push_back(uint32_t(i - 1)), wps[i - 1].links.push_back(uint32_t(i));
        }
        ASSERT_TRUE(LoadMap("shapes", 9, wps));
        const auto& list = planner->GetWaypointList();
        ASSERT_GE(list.size(), planner->GetGoalDirectedMinimum());
        std::uniform_real_distribution<float> near(-300.f, 5500.f), far(-1e7f, 1e7f);
        for (int q = 0; q < 60; ++q)
        {
            SCOPED_TRACE(testing::Message() << "seed " << seed << " query " << q);
            const auto point = [&]()
            {
                const int kind = static_cast<int>(random() % 4);
                if (kind == 0)
                    return list[random() % list.size()]->GetPosition();
                if (kind == 1) // between two, often equally near both
                    return (list[random() % list.size()]->GetPosition() +
                            list[random() % list.size()]->GetPosition()) *
                           0.5f;
                if (kind == 2)
                {
                    const float x = near(random);
                    return Vector3f(x, near(random), 0.f);
                }
                const float x = far(random);
                return Vector3f(x, far(random), far(random));
            };
            const Vector3f start = point(), end = point();
            const NavFlags team = q % 3 == 0 ? F_NAV_TEAM1 : 0;
            planner->PlanPathToNearestWithEntryPolicy(nullptr, start, {Destination(end, 0.f)}, team,
                                                      true);
            const Waypoint* from = ModelNearest(list, start, team);
            const Waypoint* to = ModelNearest(list, end, team);
            ASSERT_TRUE(from && to);
            std::map<const Waypoint*, int> marks;
            marks[to] = 0;
            const ModelAnswer expected = ModelSearch(from, marks, team, nullptr, 0);
            ASSERT_EQ(planner->FoundGoal(), expected.found);
            if (!expected.found)
                continue;
            ASSERT_EQ(SolutionUids(), expected.route);
        }
    }
}

// Two near routes to the goal a twentieth of a unit apart; a chain of long
// links runs off from the start (so that the distances from the far landmarks
// bound) or from the goal (the distances to them) past ten million units, so
// the landmarks lie far out and their distances there are too long for a
// float to hold to the unit. The estimate's landmark terms must still never
// exceed the cost left, or the dearer route would be taken. Several chain
// lengths, so that the distances' lost fractions differ.
TEST_F(NavTest, FarLandmarksNeverHideTheCheaperOfTwoNearRoutes)
{
    for (int variant = 0; variant < 16; ++variant)
    {
        SCOPED_TRACE(testing::Message() << "variant " << variant);
        std::vector<WpSpec> wps;
        const auto add = [&](float x, float y)
        {
            WpSpec s;
            s.uid = uint32_t(wps.size() + 1);
            s.x = x, s.y = y, s.z = 0.f;
            wps.push_back(s);
            return uint32_t(wps.size() - 1);
        };
        const auto both = [&](uint32_t a, uint32_t b)
        { wps[a].links.push_back(b), wps[b].links.push_back(a); };
        // via a: 111.803 + 111.803 = 223.607; via b: 111.303 + 112.358 = 223.661,
        // b half a unit nearer the start than a
        const uint32_t start = add(0.f, 0.f), a = add(100.f, 50.f), b = add(99.41f, -50.06f),
                       goal = add(200.f, 0.f);
        both(start, a), both(a, goal), both(start, b), both(b, goal);
        const bool offGoal = variant % 2 != 0;
        uint32_t previous = offGoal ? goal : start;
        float x = offGoal ? 200.f : 0.f;
        for (int i = 0; i < 130; ++i)
        {
            const float step = 80000.f + 0.37f * float(variant / 2 + 1) + float(i % 7) * 0.113f;
            x += offGoal ? step : -step;
            const uint32_t at = add(x, float(i % 3) * 17.3f);
            both(previous, at);
            previous = at;
        }
        ASSERT_TRUE(LoadMap("far", 9, wps));
        const auto& list = planner->GetWaypointList();
        ASSERT_GE(list.size(), planner->GetGoalDirectedMinimum());
        planner->PlanPathToNearestWithEntryPolicy(nullptr, list[start]->GetPosition(),
                                                  {Destination(list[goal]->GetPosition(), 0.f)}, 0,
                                                  false);
        std::map<const Waypoint*, int> marks;
        marks[list[goal]] = 0;
        const ModelAnswer expected = ModelSearch(list[start], marks, 0, nullptr, 0);
        ASSERT_TRUE(expected.found);
        ASSERT_EQ(expected.route, (std::vector<uint32_t>{goal + 1, a + 1, start + 1}));
        ASSERT_TRUE(planner->FoundGoal());
        ASSERT_EQ(SolutionUids(), expected.route);
    }
}
