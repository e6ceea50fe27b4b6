// Paths built from a route: reservation length, the first-point shortcut and
// the special-move marks.
#include "NavTestSupport.h"

namespace
{
// a straight line of waypoints linked forwards
std::vector<WpSpec> Line(int count, float spacing)
{
    // Links hold zero-based positions while uids are position plus one, so waypoint 0 has uid 1
    // and links to index 1. The last waypoint has no successor and links back instead, which is
    // why count must be at least 2: a single waypoint would link to index -1.
    std::vector<WpSpec> wps(count);
    for (int i = 0; i < count; ++i)
    {
        wps[i].x = i * spacing, wps[i].y = 0, wps[i].z = 0, wps[i].uid = uint32_t(i + 1);
        // Each radius differs by one from its neighbour, so a value blended between two waypoints
        // can be told from either end.
        wps[i].radius = 10.f + i;
        if (i + 1 < count)
            wps[i].links = {uint32_t(i + 1)};
        else
            wps[i].links = {uint32_t(i - 1)};
    }
    return wps;
}
} // namespace

TEST_F(NavTest, ReservationCoversTheFirstThousandUnitsOrSixtyFourWaypoints)
{
    struct Case
    {
        int count;
        float spacing;
        size_t reserved;
    };
    // At spacing 20, index 50 lies at exactly 1000 units and index 51 at 1020, so 52 nodes are
    // held. At spacing 10, 64 waypoints span only 630 units, so the count limit cuts in first.
    const Case cases[] = {{100, 20.f, 52}, {80, 10.f, 64}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.count);
        ASSERT_TRUE(LoadMap("line", 9, Line(c.count, c.spacing)));
        FakeBot bot;
        bot.validated = true;
        planner->PlanPathToGoal(bot.AsClient(), Vector3f(0, 0, 0),
                                Vector3f((c.count - 1) * c.spacing, 0, 0), 0);
        ASSERT_TRUE(planner->FoundGoal());
        Path path;
        planner->GetPath(path, 3);
        // Checked before front(), which is undefined on an empty vector. The size must be 1 in the
        // second round too, so the route of the first round may not linger.
        ASSERT_EQ(vkrRoutes.size(), 1u);
        EXPECT_EQ(vkrRoutes.front().nodes.size(), c.reserved);
        // Only the reservation is cut short; the path itself still holds a point for every
        // waypoint.
        EXPECT_EQ(path.GetNumPts(), c.count);
        EXPECT_TRUE(planner->GetSolution().empty());
    }
}

TEST_F(NavTest, BotHalfwayAlongTheFirstLinkStartsAtItsProjection)
{
    ASSERT_TRUE(LoadMap("line", 9, Line(3, 100.f)));
    FakeBot bot; // not a validated bot: the shortcut is always accepted
    bot.position = Vector3f(50, 30, 8);
    planner->PlanPathToGoal(bot.AsClient(), Vector3f(0, 0, 0), Vector3f(200, 0, 0), 0);
    Path path;
    planner->GetPath(path, 3);
    ASSERT_EQ(path.GetNumPts(), 3);
    Path::PathPoint first;
    path.GetFirstPt(first);
    // The sideways offset of 30 is projected away and x = 50 is kept. That is half of the 100-unit
    // link, so the radius is halfway between 10 and 11.
    EXPECT_FLOAT_EQ(first.m_Pt.X(), 50.f);
    EXPECT_FLOAT_EQ(first.m_Pt.Z(), 8.f);
    EXPECT_FLOAT_EQ(first.m_Radius, 10.5f);
    EXPECT_EQ(first.m_NavId, 1);

    bot.position = Vector3f(-40, 0, 8); // behind the start waypoint
    planner->PlanPathToGoal(bot.AsClient(), Vector3f(0, 0, 0), Vector3f(200, 0, 0), 0);
    Path again;
    planner->GetPath(again, 3);
    again.GetFirstPt(first);
    // The projection would fall before the link begins, so the path starts at the waypoint itself
    // with its own radius.
    EXPECT_FLOAT_EQ(first.m_Pt.X(), 0.f);
    EXPECT_FLOAT_EQ(first.m_Radius, 10.f);
}

TEST_F(NavTest, StandJumpMarkOnlyTowardsItsTarget)
{
    std::vector<WpSpec> wps = Line(3, 100.f);
    wps[1].flags = F_NAV_JUMP | F_NAV_JUMPLOW;
    // Targets are uids, not indices: 3 is wps[2], the next waypoint on this route.
    wps[1].props = {{"vkr_stand_jump", "1"}, {"vkr_stand_jump_target", "3"}};
    // The route goes on to uid 2, so a climb towards uid 9 has to lose both its mark and its
    // navigation flag.
    wps[0].props = {{"vkr_free_climb", "1"}, {"vkr_free_climb_target", "9"}};
    wps[0].flags = F_NAV_CLIMB;
    ASSERT_TRUE(LoadMap("jumps", 9, wps));
    FakeBot bot;
    bot.validated = true;
    planner->PlanPathToGoal(bot.AsClient(), Vector3f(0, 0, 0), Vector3f(200, 0, 0), 0);
    ASSERT_TRUE(planner->FoundGoal());
    Path path;
    planner->GetPath(path, 3);
    ASSERT_EQ(path.GetNumPts(), 3);
    Path::PathPoint start, jump;
    path.GetPt(0, start);
    path.GetPt(1, jump);
    EXPECT_TRUE(jump.m_VkrStandJump);
    EXPECT_EQ(jump.m_NavFlags, F_NAV_JUMP | F_NAV_JUMPLOW);
    EXPECT_FALSE(start.m_VkrFreeClimb) << "the climb leads elsewhere";
    EXPECT_EQ(start.m_NavFlags & F_NAV_CLIMB, 0u);
}

TEST_F(NavTest, EntryDoorRoleKeptOnlyTowardsItsTarget)
{
    std::vector<WpSpec> wps = Line(3, 100.f);
    wps[1].flags = F_NAV_DOOR;
    wps[1].props = {
        {"vkr_door_entity", "12"},   {"vkr_door_use_entity", "12"}, {"vkr_door_mode", "direct"},
        {"vkr_door_team", "3"},      {"vkr_door_role", "entry"},    {"vkr_door_model", "4"},
        {"vkr_door_use_model", "4"}, {"vkr_door_use_nav", "2"},     {"vkr_door_entry", "2"},
        {"vkr_door_aim", "0 0 0"},   {"vkr_door_target", "3"}};
    for (const char* target : {"3", "1"})
    {
        SCOPED_TRACE(target);
        // This relies on vkr_door_target being the last property in the list above. Uid 3 is the
        // waypoint ahead, uid 1 the one the route came from.
        wps[1].props.back().second = target;
        ASSERT_TRUE(LoadMap("door", 9, wps));
        FakeBot bot;
        bot.validated = true;
        planner->PlanPathToGoal(bot.AsClient(), Vector3f(0, 0, 0), Vector3f(200, 0, 0), 0);
        Path path;
        planner->GetPath(path, 3);
        Path::PathPoint door;
        ASSERT_TRUE(path.GetPt(1, door));
        const bool towardsTarget = std::string(target) == "3";
        // Role 2 is what "entry" is read as, 0 means no role. The door flag must go together with
        // the role.
        EXPECT_EQ(door.m_VkrDoor.role, towardsTarget ? 2 : 0);
        EXPECT_EQ((door.m_NavFlags & F_NAV_DOOR) != 0, towardsTarget);
    }
}
