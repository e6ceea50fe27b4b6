// The quantising of multiview status values: steps worked out by hand at the
// boundaries where single-precision factors and floor meet; the view lists,
// cameras and status words of a spectator in the real module.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <map>
#include <sstream>

#include "g_match.h"
#include "match_host_fixture.h"

namespace
{
unsigned Bits(float f)
{
    unsigned b;
    memcpy(&b, &f, sizeof(b));
    return b;
}

TEST(CameraQuantize, StepsLandOnTheirBoundaries)
{
    struct Case
    {
        int value;
        float factor;
        int divisor;
        bool addOne, divide;
        int step;
    } cases[] = {
        // hint values: multiples of 17 start a new step
        {16, 1.0f / 17.0f, 0, true, false, 1},
        {17, 1.0f / 17.0f, 0, true, false, 2},
        {254, 1.0f / 17.0f, 0, true, false, 15},
        {0, 1.0f / 17.0f, 0, true, false, 1},
        // stamina: 2857 x 0.00035 stays below 1, 2858 passes it
        {0, 0.00035f, 0, true, false, 1},
        {2857, 0.00035f, 0, true, false, 1},
        {2858, 0.00035f, 0, true, false, 2},
        {19999, 0.00035f, 0, true, false, 7},
        // charge: 15 steps over the charge time
        {0, 15.0f, 15000, true, true, 1},
        {999, 15.0f, 15000, true, true, 1},
        {1000, 15.0f, 15000, true, true, 2},
        {14999, 15.0f, 15000, true, true, 15},
        // no int holds it
        {INT_MAX, 15.0f, 1, false, true, INT_MIN},
        {-7, 0.5f, 0, false, false, -4},
    };
    for (const Case& c : cases)
        EXPECT_EQ(G_VKRCameraQuantize(c.value, Bits(c.factor), c.divisor, c.addOne, c.divide),
                  c.step)
            << c.value << " x " << c.factor;
}
} // namespace

// ---- the lists in the real module ----

namespace
{
class Multiview : public MatchHostTest
{
  protected:
    int alpha = -1, bravo = -1, watcher = -1;

    // a spectator whose session holds two watched players; the restart brings the views back
    void WatchBothAfterRestart()
    {
        start();
        alpha = join("Alpha", "r");
        bravo = join("Bravo", "b");
        watcher = join("Watcher", "s");
        ASSERT_GE(watcher, 0);
        frames(3);
        // no command adds a view: stand in for a list carried by the session
        gclient_t* cl = client(watcher);
        cl->pers.mv[0] = {1, alpha, nullptr};
        cl->pers.mv[1] = {1, bravo, nullptr};
        cl->pers.mvCount = 2;
        ASSERT_TRUE(server.restartMap());
        for (int i = 0; i < 40 && client(watcher)->pers.mvCount == 0; i++)
            server.runFrame();
        frames(2);
    }

    std::vector<gentity_t*> Cameras()
    {
        std::vector<gentity_t*> out;
        for (int i = MAX_CLIENTS; i < server.numGameEntities(); i++)
        {
            gentity_t* e = entity(i);
            if (e->inuse && e->classname && !strcmp(e->classname, "misc_portal_surface"))
                out.push_back(e);
        }
        return out;
    }
    int WatchedMask() { return client(watcher)->ps.powerups[PW_MVCLIENTLIST]; }
};

TEST_F(Multiview, TheRestartRebuildsTheViewsWithCamerasSentOnlyToTheWatcher)
{
    ASSERT_NO_FATAL_FAILURE(WatchBothAfterRestart());
    EXPECT_EQ(client(watcher)->pers.mvCount, 2);
    EXPECT_EQ(WatchedMask(), (1 << alpha) | (1 << bravo));
    const std::vector<gentity_t*> cameras = Cameras();
    ASSERT_EQ(cameras.size(), 2u);
    for (gentity_t* camera : cameras)
    {
        EXPECT_EQ(camera->s.eType, ET_PORTAL);
        EXPECT_EQ(camera->r.svFlags, 0x840);
        EXPECT_EQ(camera->r.singleClient, watcher);
        const int f = camera->TargetFlag;
        ASSERT_TRUE(f == alpha || f == bravo);
        // follows the watched player
        EXPECT_EQ(camera->s.origin2[0], entity(f)->r.currentOrigin[0]);
        // the watched player's health in the low byte of his status word
        EXPECT_EQ(client(watcher)->ps.ammo[63 - 2 * f] & 255, entity(f)->health);
        EXPECT_GT(entity(f)->health, 0);
    }
}

// the score rows tell a spectator the classes of the players he watches only
TEST_F(Multiview, ScoreRowsShowTheClassOfWatchedPlayers)
{
    ASSERT_NO_FATAL_FAILURE(WatchBothAfterRestart());
    const int other = join("Charlie", "b");
    ASSERT_GE(other, 0);
    frames(2);
    client(alpha)->ps.stats[STAT_PLAYER_CLASS] = 2;
    client(bravo)->ps.stats[STAT_PLAYER_CLASS] = 3;
    client(other)->ps.stats[STAT_PLAYER_CLASS] = 4;
    server.clientCommand(watcher, "score");
    usercmd_t cmd = {};
    cmd.serverTime = server.levelTime();
    server.clientThink(watcher, cmd); // sent with his next command
    std::string packet;
    for (const std::string& c : server.client(watcher).serverCommands)
        if (c.rfind("sc0 ", 0) == 0)
            packet = c;
    ASSERT_FALSE(packet.empty());
    std::istringstream in(packet.substr(4));
    int axisScore = 0, alliesScore = 0, rows = 0;
    in >> axisScore >> alliesScore >> rows;
    std::vector<int> fields;
    for (int v; in >> v;)
        fields.push_back(v);
    ASSERT_GT(rows, 0);
    ASSERT_EQ(fields.size() % rows, 0u);
    const size_t stride = fields.size() / rows;
    std::map<int, int> classOf;
    for (size_t r = 0; r < fields.size(); r += stride)
        classOf[fields[r]] = fields[r + 5];
    EXPECT_EQ(classOf.at(alpha), 2);
    EXPECT_EQ(classOf.at(bravo), 3);
    EXPECT_EQ(classOf.at(other), 0) << "not watched, not his team";
}

// the charge step counts the time since the class weapon was used; a use further back than an
// int reaches is long over: no step
TEST_F(Multiview, ChargeStepOfAUseLongAgoIsZero)
{
    ASSERT_NO_FATAL_FAILURE(WatchBothAfterRestart());
    auto chargeStep = [&] { return (client(watcher)->ps.ammoclip[62 - 2 * alpha] >> 9) & 15; };
    client(alpha)->ps.classWeaponTime = server.levelTime();
    frames(1);
    EXPECT_GE(chargeStep(), 1) << "just used: charging";
    client(alpha)->ps.classWeaponTime = -2147483647 - 1;
    frames(1);
    EXPECT_EQ(chargeStep(), 0);
}

TEST_F(Multiview, LeavingOrSpectatingRemovesTheViewAndItsCamera)
{
    ASSERT_NO_FATAL_FAILURE(WatchBothAfterRestart());
    ASSERT_EQ(Cameras().size(), 2u);
    server.disconnectClient(bravo);
    frames(2);
    EXPECT_EQ(client(watcher)->pers.mvCount, 1);
    EXPECT_EQ(WatchedMask(), 1 << alpha);
    EXPECT_EQ(Cameras().size(), 1u);

    server.clientCommand(alpha, "team s");
    frames(2);
    EXPECT_EQ(client(watcher)->pers.mvCount, 0);
    EXPECT_EQ(WatchedMask(), 0);
    EXPECT_TRUE(Cameras().empty());
}
} // namespace
