// The node bots' waypoint graph: ".wps" files written here (load order numbering, links
// by file number, the 12-link and header/version rules, truncated and out-of-range
// records), the blocked-link refresh and the randomised route search's limits.
#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "../server/server_fixture.h"
#include "g_bot_nodes.h"
#include "wps_writer.h"

namespace
{

// a chain 0 -> 1 -> ... -> count-1, 64 units apart
std::vector<WpsNode> Chain(int count)
{
    std::vector<WpsNode> nodes;
    for (int i = 0; i < count; i++)
    {
        WpsNode n{i, {64.0f * (float)i, 0, 0}, 0, {}};
        if (i + 1 < count)
            n.links.push_back({i + 1, 0});
        nodes.push_back(n);
    }
    return nodes;
}

class BotNodes : public ServerTest
{
  protected:
    bool load(const std::string& bytes)
    {
        host.files["botroutes/test.wps"] = bytes;
        return VKR_LoadNodes("botroutes/test.wps") != kfalse;
    }
    short route[VKR_MAX_ROUTE];
};

TEST_F(BotNodes, ALevelLoadsTheGraphOnAListenServerOnly)
{
    const struct
    {
        const char* dedicated;
        int nodes;
    } cases[] = {{"0", 3}, {"1", 0}, {"2", 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.dedicated);
        VKR_ClearNodes();
        host.SetCvar("dedicated", c.dedicated);
        host.SetCvar("bot_enable", "1");
        host.SetCvar("mapname", "nodemap");
        host.files["botroutes/nodemap.wps"] = Wps().file(Chain(3));
        host.SetEntityText(kTestMapEntities);
        StartLevel();
        EXPECT_EQ(vkrNumNodes, c.nodes);
    }
}

TEST_F(BotNodes, NodesAreNumberedByLoadOrderAndLinkedByTheirFileNumbers)
{
    VKR_ClearNodes();
    // the first record (file number 1) links to a node not loaded yet: dropped
    ASSERT_TRUE(load(Wps().file(
        {{1, {0, 0, 0}, 0, {{0, 0}}, 0x281}, {0, {100, 0, 0}, 0x0400, {{1, LF_JUMP}}}})));
    ASSERT_EQ(vkrNumNodes, 2);
    EXPECT_EQ(vkrNodes[0].number, 0);
    EXPECT_EQ(vkrNodes[1].number, 1);
    EXPECT_FLOAT_EQ(vkrNodes[1].origin[0], 100.0f);
    ASSERT_EQ(vkrNodes[0].numLinks, 1);
    EXPECT_EQ(vkrNodes[0].links[0].target, 1);
    EXPECT_EQ(vkrNodes[0].links[0].flags, LF_JUMP);
    EXPECT_EQ(vkrNodes[1].numLinks, 0);
    // packed 0x281: team bit set, action kind 0, action entity 5
    EXPECT_EQ(vkrNodes[0].team, TEAM_AXIS);
    EXPECT_EQ(vkrNodes[0].moverType, 0);
    EXPECT_EQ(vkrNodes[0].moverEntity, 5);
    EXPECT_EQ(vkrNodes[1].team, TEAM_ALLIES);
    EXPECT_EQ(vkrNodes[2].number, -1);
    EXPECT_EQ(vkrNodes[2].flags, -1);
}

TEST_F(BotNodes, ThirteenLinksKeepTwelveAndOutOfRangeTargetsTouchNothing)
{
    VKR_ClearNodes();
    WpsNode hub{0, {0, 0, 0}, 0, {}};
    for (int i = 1; i <= 13; i++)
        hub.links.push_back({i, 0});
    std::vector<WpsNode> nodes = {hub};
    // a record claiming node number 2000 and one claiming -5: their links go nowhere
    nodes.push_back({2000, {1, 0, 0}, 0, {{0, 0}}});
    nodes.push_back({-5, {2, 0, 0}, 0, {{0, 0}}});
    ASSERT_TRUE(load(Wps().file(nodes)));
    EXPECT_EQ(vkrNumNodes, 3);
    EXPECT_EQ(vkrNodes[0].numLinks, 12);
    EXPECT_EQ(vkrNodes[0].links[11].target, 12);
    EXPECT_EQ(vkrNodes[1].numLinks, 0);
}

TEST_F(BotNodes, HeaderVersionAndTruncationRefusals)
{
    VKR_ClearNodes();
    EXPECT_FALSE(load(Wps(2, "velkar").file(Chain(2))));
    EXPECT_TRUE(host.Printed("^1WARNING: Incompatible or corrupt waypoint file, load aborted"));
    EXPECT_TRUE(load(Wps(2, "VELKOR").file(Chain(2))));
    VKR_ClearNodes();
    EXPECT_FALSE(load(Wps(1).file(Chain(2))));
    EXPECT_TRUE(host.Printed("^1WARNING: Waypoint file is wrong version, load aborted"));
    EXPECT_EQ(vkrNumNodes, 0);
    host.SetCvar("developer", "1");
    g_developer.integer = 1;
    EXPECT_TRUE(load(Wps(1).file(Chain(2))));
    g_developer.integer = 0;
    VKR_ClearNodes();
    const std::string whole = Wps().file(Chain(4));
    EXPECT_FALSE(load(whole.substr(0, whole.size() - 3)));
    EXPECT_EQ(vkrNumNodes, 0);
    EXPECT_FALSE(load("velk"));
    EXPECT_FALSE(VKR_LoadNodes("botroutes/none.wps"));
    EXPECT_TRUE(host.Printed("^1WARNING: Server failed to load botroutes/none.wps"));
}

TEST_F(BotNodes, RoutesRunGoalFirstUpTo256Nodes)
{
    VKR_ClearNodes();
    ASSERT_TRUE(load(Wps().file(Chain(256))));
    ASSERT_EQ(VKR_WPCalcPath(nullptr, 0, 255, route), 256);
    EXPECT_EQ(route[0], 255);
    EXPECT_EQ(route[255], 0);
    EXPECT_EQ(VKR_WPCalcPath(nullptr, 5, 5, route), -1);
    EXPECT_EQ(VKR_WPCalcPath(nullptr, 0, 1024, route), -1);
    EXPECT_EQ(VKR_WPCalcPath(nullptr, -1, 3, route), -1);
    // against the links: unreachable
    EXPECT_EQ(VKR_WPCalcPath(nullptr, 255, 0, route), -1);

    VKR_ClearNodes();
    ASSERT_TRUE(load(Wps().file(Chain(257))));
    EXPECT_EQ(VKR_WPCalcPath(nullptr, 0, 256, route), -1);
    EXPECT_TRUE(host.Printed("WP_MakePath: route exceeds256 nodes"));
}

TEST_F(BotNodes, BlockedLinksWaitForAClearLine)
{
    VKR_ClearNodes();
    std::vector<WpsNode> nodes = Chain(3);
    nodes[1].links[0].flags = LF_BLOCKED;
    ASSERT_TRUE(load(Wps().file(nodes)));
    EXPECT_EQ(VKR_WPCalcPath(nullptr, 0, 2, route), -1);
    // the open world of this host: the re-trace is clear
    VKR_UpdateNodes();
    EXPECT_EQ(vkrNodes[1].links[0].flags, 0);
    EXPECT_EQ(VKR_WPCalcPath(nullptr, 0, 2, route), 3);
}

// an engineer's action node loses its action once its entity has no spawn
// flags; every entity number counts, the first one included
TEST_F(BotNodes, AnActionNodeLosesItsActionWhenItsEntityHasNoSpawnflags)
{
    const struct
    {
        int entity;
        int spawnflags;
        bool keepsAction;
    } cases[] = {{0, 0, false}, {5, 0, false}, {5, 1, true}, {511, 0, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.entity);
        VKR_ClearNodes();
        std::vector<WpsNode> nodes = Chain(2);
        nodes[0].flags = NF_ACTION;
        nodes[0].packed = c.entity << 7; // action kind 0: an engineer's task
        ASSERT_TRUE(load(Wps().file(nodes)));
        ASSERT_EQ(vkrNodes[0].moverEntity, c.entity);
        ASSERT_EQ(vkrNodes[0].moverType, 0);
        g_entities[c.entity].spawnflags = c.spawnflags;
        VKR_UpdateNodes();
        EXPECT_EQ((vkrNodes[0].flags & NF_ACTION) != 0, c.keepsAction);
        g_entities[c.entity].spawnflags = 0;
    }
}

// a node without a finite position is refused with the file and the node named; nodes as far
// apart as the float range allows still give routes: their costs are held to the int range
TEST_F(BotNodes, NodesWithoutAFinitePositionAreRefusedAndFarNodesStillRoute)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct
    {
        float origin[3];
    } refused[] = {{{nan, 0, 0}}, {{0, 0, -inf}}, {{0, inf, 0}}};
    for (const auto& c : refused)
    {
        SCOPED_TRACE(c.origin[0]);
        VKR_ClearNodes();
        std::vector<WpsNode> nodes = Chain(3);
        std::copy(c.origin, c.origin + 3, nodes[2].origin);
        host.printed.clear();
        EXPECT_FALSE(load(Wps().file(nodes)));
        EXPECT_TRUE(host.Printed(
            "^1WARNING: Waypoint file botroutes/test.wps has no finite position for node 2, "
            "load aborted"));
        EXPECT_EQ(vkrNumNodes, 0);
    }

    const float far = 3e38f;
    const struct
    {
        float a, b, c;
    } spread[] = {{-far, 0, far}, {-far, far, -far}, {far, far, -far}};
    for (const auto& c : spread)
    {
        SCOPED_TRACE(c.b);
        VKR_ClearNodes();
        std::vector<WpsNode> nodes = Chain(3);
        nodes[0].origin[0] = c.a;
        nodes[1].origin[0] = c.b;
        nodes[1].origin[1] = far;
        nodes[2].origin[0] = c.c;
        nodes[2].origin[2] = -far;
        // and a ladder on the way
        nodes[1].flags = NF_LADDER;
        ASSERT_TRUE(load(Wps().file(nodes)));
        ASSERT_EQ(VKR_WPCalcPath(nullptr, 0, 2, route), 3);
        EXPECT_EQ(route[0], 2);
        EXPECT_EQ(route[1], 1);
        EXPECT_EQ(route[2], 0);
    }
}

} // namespace
