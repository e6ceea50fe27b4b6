// The manager's planner lifecycle.
#include "NavTestSupport.h"

namespace
{
// Adds nothing to NavTest; it gives these tests a suite name of their own.
class NavigationManagerTest : public NavTest
{
};
} // namespace

TEST_F(NavigationManagerTest, UnknownIdKeepsHeldPlannerOrFails)
{
    NavigationManager* manager = NavigationManager::GetInstance();
    PathPlannerBase* held = manager->GetCurrentPathPlanner();
    ASSERT_NE(held, nullptr);
    // No planner belongs to this id, yet the call reports success because one is already held, and
    // that one stays in place.
    EXPECT_TRUE(manager->CreatePathPlanner(NAVID_NONE));
    EXPECT_EQ(manager->GetCurrentPathPlanner(), held);

    NavigationManager::DeleteInstance();
    // This is a new manager, so it needs the bridges again and holds no planner. The pointers
    // taken before the deletion are stale from here on; TearDown deletes this second instance.
    manager = NavigationManager::GetInstance();
    manager->SetClientBridge(client);
    manager->SetGameBridge(game);
    EXPECT_FALSE(manager->CreatePathPlanner(NAVID_NONE));
    EXPECT_EQ(manager->GetCurrentPathPlanner(), nullptr);
}

TEST_F(NavigationManagerTest, PlannerInterfaceAnswers)
{
    EXPECT_STREQ(planner->GetPlannerName(), "Waypoint Path Planner");
    EXPECT_EQ(planner->GetPlannerType(), NAVID_WP);
    EXPECT_EQ(planner->GetLatestFileVersion(), 9);
    EXPECT_EQ(planner->_GetNavFileExtension(), ".way");
    // The display position lies 8 units higher, so z goes from 3 to 11.
    EXPECT_EQ(planner->GetDisplayPosition(Vector3f(1, 2, 3)), Vector3f(1, 2, 11));
    // No map has been loaded, so the planner exists without being ready.
    EXPECT_FALSE(planner->IsReady());
}

namespace
{
// 32-bit FNV-1a over lower-cased text
uint32_t Fnv(const std::string& text)
{
    uint32_t h = 0x811C9DC5u;
    for (char c : text)
    {
        // tolower is undefined for negative values other than EOF, so the character goes through
        // uint8_t first. Lowering the case gives "Ride" and "ride" one hash.
        h ^= uint8_t(std::tolower(uint8_t(c)));
        h *= 16777619u;
    }
    return h;
}
} // namespace

TEST(WaypointRecord, PathThroughHashes)
{
    // A colon and a space both split the value into state and parameter. "Mount" has no second
    // part, so its parameter is 0, and "x" is expected to give 0 for both.
    struct Case
    {
        const char* value;
        uint32_t state, param;
    } const cases[] = {
        {"x", 0, 0},
        {"Ride:Lift", Fnv("ride"), Fnv("lift")},
        {"Ride Lift", Fnv("ride"), Fnv("lift")},
        {"Mount", Fnv("mount"), 0},
    };
    for (const Case& c : cases)
    {
        Waypoint wp;
        // Starting from 7 proves that PostLoad writes both fields, even where the result is 0.
        wp.m_OnPathThrough = wp.m_OnPathThroughParam = 7;
        wp.GetPropertyMap().AddProperty("paththrough", c.value);
        wp.PostLoad();
        EXPECT_EQ(wp.m_OnPathThrough, c.state) << c.value;
        EXPECT_EQ(wp.m_OnPathThroughParam, c.param) << c.value;
    }
}

TEST(WaypointRecord, LinksAreUnique)
{
    Waypoint a, b;
    EXPECT_TRUE(a.ConnectTo(&b, 0));
    // The target alone decides whether a link is a duplicate; different flags don't make it a new
    // one.
    EXPECT_FALSE(a.ConnectTo(&b, F_LNK_CLOSED));
    EXPECT_FALSE(a.ConnectTo(&a, 0));
    EXPECT_FALSE(a.ConnectTo(nullptr, 0));
    EXPECT_EQ(a.GetConnections().size(), 1u);
    a.DisconnectFrom(&b);
    EXPECT_FALSE(a.IsConnectedTo(&b));
    // The default differs from the 50 a WpSpec carries, so a radius read from a file can be told
    // from an unset one.
    EXPECT_EQ(a.m_Radius, 100.f);
}

namespace
{
// a chain of waypoints 10 units apart along x, each linked both ways
std::vector<WpSpec> Chain(int count)
{
    // Index i gets x = 10 * i and uid i + 1, so a uid tells the position: uid 32 lies at x 310.
    // The two end waypoints have one link each.
    std::vector<WpSpec> wps(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
    {
        WpSpec& s = wps[size_t(i)];
        s.x = float(i * 10), s.y = 0, s.z = 0, s.uid = uint32_t(i + 1);
        if (i > 0)
            s.links.push_back(uint32_t(i - 1));
        if (i + 1 < count)
            s.links.push_back(uint32_t(i + 1));
    }
    return wps;
}
} // namespace

TEST_F(NavigationManagerTest, ValidatedEntryTriesAtMostThirtyTwoCandidates)
{
    ASSERT_TRUE(LoadMap("chain", 9, Chain(40)));
    struct Case
    {
        int refused; // the nearest ones the walk test refuses
        bool found;
        uint32_t startUid;
    } const cases[] = {{31, true, 32}, {32, false, 0}};
    // With 31 refused (x 0 to 300) the 32nd candidate, uid 32, is accepted. With 32 refused the
    // tries are used up, and uid 33 isn't reached although it is walkable.
    for (const Case& c : cases)
    {
        FakeBot bot;
        bot.validated = true;
        for (int i = 0; i < c.refused; ++i)
            bot.unwalkable.insert(uint32_t(i * 10));
        planner->PlanPathToGoal(bot.AsClient(), Vector3f(0, 0, 0), Vector3f(390, 0, 0), 0);
        EXPECT_EQ(planner->FoundGoal(), c.found) << c.refused;
        EXPECT_TRUE(planner->IsDone());
        EXPECT_LE(bot.walkTests.size(), 32u);
        if (c.found)
        {
            // The solution lists the goal first, so the entry waypoint is at the back.
            EXPECT_EQ(planner->GetSolution().back()->GetUID(), c.startUid);
        }
    }
}

TEST_F(NavigationManagerTest, OnlyActiveReservationsOfTeamMatesCost)
{
    ASSERT_TRUE(LoadMap("chain", 9, Chain(4)));
    const int now = game->now;
    // Each row gives owner, team, begin, end and the reserved waypoints. The times sit on the
    // edges: beginning exactly now counts as active, ending exactly now counts as expired.
    vkrRoutes = {
        {2, 1, now - 10, now + 1000, {3}}, // team mate
        {3, 1, now, now + 1000, {3}},      // team mate, just made
        {1, 1, now - 10, now + 1000, {3}}, // the querying bot's own
        {4, 2, now - 10, now + 1000, {3}}, // the other team
        {5, 1, now + 10, now + 1000, {3}}, // not yet begun: erased
        {6, 1, 0, now, {3}},               // expired: erased
    };
    FakeBot bot;
    bot.validated = true;
    planner->PlanPathToGoal(bot.AsClient(), Vector3f(0, 0, 0), Vector3f(30, 0, 0), 0);
    EXPECT_TRUE(planner->FoundGoal());
    ASSERT_EQ(vkrRouteCosts.size(), 1u);
    // Owners 2 and 3 both reserve waypoint 3, and together they add up to 0.8; the bot's own
    // reservation and the other team's add nothing.
    EXPECT_FLOAT_EQ(vkrRouteCosts[3], 0.8f);
    EXPECT_EQ(vkrRouteOwner, 1);
    std::vector<int> owners;
    for (const VkrRouteReservation& r : vkrRoutes)
        owners.push_back(r.owner);
    // Planning erases the rows of owners 5 and 6 and keeps the rest in order, including those that
    // cost this bot nothing.
    EXPECT_EQ(owners, (std::vector<int>{2, 3, 1, 4}));
}
