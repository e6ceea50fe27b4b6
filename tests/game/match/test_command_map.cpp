// Command-map data in the real server module: a Covert Ops scout reveals an
// enemy landmine by looking at it through binoculars for over two seconds, and
// "entnfo" lists what the team knows.
#include <cmath>
#include <cstdio>

#include "g_match_calls.h"
#include "match_host_fixture.h"

// the server module linked into the test, for the tests that read its team lists
extern "C" void dllEntry(hostSyscall_t syscallptr);
extern "C" intptr_t vmMain(int command, intptr_t arg0, intptr_t arg1, intptr_t arg2, intptr_t arg3,
                           intptr_t arg4, intptr_t arg5, intptr_t arg6, intptr_t arg7,
                           intptr_t arg8, intptr_t arg9, intptr_t arg10, intptr_t arg11);

namespace
{
class CommandMap : public MatchHostTest
{
  protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(MatchHostTest::SetUp());
        server.cvars().set("g_debugSkills", "1", HOST_SET_CONSOLE);
    }
    // the intermission point turned into an armed mine of team 2 at a place
    gentity_t* mineAt(float x, float y, float z)
    {
        for (int n = MAX_CLIENTS; n < MAX_GENTITIES; n++)
        {
            gentity_t* e = entity(n);
            if (!e->inuse || !e->classname || strcmp(e->classname, "info_player_intermission"))
                continue;
            e->s.eType = ET_MISSILE;
            e->methodOfDeath = MOD_LANDMINE;
            e->s.teamNum = TEAM_ALLIES;
            e->s.modelindex2 = 0;
            e->count2 = 0;
            VectorSet(e->r.currentOrigin, x, y, z);
            // projectiles fly their trajectory each frame: this one stays where it is put
            e->s.pos.trType = TR_STATIONARY;
            VectorCopy(e->r.currentOrigin, e->s.pos.trBase);
            return e;
        }
        return nullptr;
    }
    // every player sends a standing command each frame, so each thinks
    void play(int count, int scout = -1)
    {
        for (int i = 0; i < count; i++)
        {
            for (int n = 0; n < MAX_CLIENTS; n++)
                if (server.client(n).state == HOST_CLIENT_ACTIVE)
                {
                    usercmd_t cmd = {};
                    cmd.serverTime = server.levelTime();
                    server.clientThink(n, cmd);
                }
            // the zoom flag as the movement of a zooming player leaves it
            if (scout >= 0)
                client(scout)->ps.eFlags |= 0x40000;
            frames(1);
        }
    }
    // the scout looks through binoculars during a number of frames
    void spot(int scout, int count) { play(count, scout); }
    std::string lastEntnfo(int n, size_t from)
    {
        std::string all = received(n, from), last;
        for (size_t at = all.find("entnfo "); at != std::string::npos;
             at = all.find("entnfo ", at + 1))
            last = all.substr(at, all.find('\n', at) - at);
        return last;
    }
};

TEST_F(CommandMap, AScoutRevealsAnEnemyMineAfterFiveRefreshesInView)
{
    start();
    ASSERT_EQ(join("Scout", "r"), 0);
    ASSERT_EQ(join("Target", "b"), 1);
    frames(3);
    client(0)->sess.playerType = 4;
    gentity_t* scout = entity(0);
    float eye = scout->client->ps.origin[2] + scout->client->ps.viewheight;
    gentity_t* mine = mineAt(scout->client->ps.origin[0] + 500, scout->client->ps.origin[1], eye);
    ASSERT_NE(mine, nullptr);
    size_t seen = mark(0);
    // four refreshes in view are not enough
    spot(0, 40);
    EXPECT_LT(mine->count2, 250);
    EXPECT_EQ(mine->s.modelindex2, 0);
    EXPECT_EQ(mine->s.density, 1);
    EXPECT_FALSE(contains(received(0, seen), "Landmine Revealed"));
    spot(0, 40);
    EXPECT_EQ(mine->count2, 250);
    EXPECT_EQ(mine->s.modelindex2, 1);
    EXPECT_EQ(mine->r.contents, 0x04000000);
    std::string got = received(0, seen);
    EXPECT_TRUE(contains(got, "cp \"Landmine Revealed\n\"")) << got;
    EXPECT_TRUE(contains(got, "reason: spotting a landmine.")) << got;
    // the team's list holds the scout and the mine: type 6, x/128, y/128, yaw 0, team 2
    std::string list = lastEntnfo(0, seen);
    char mineEntry[64];
    snprintf(mineEntry, sizeof(mineEntry), " 6 %d %d 0 2", (int)mine->r.currentOrigin[0] / 128,
             (int)mine->r.currentOrigin[1] / 128);
    EXPECT_TRUE(contains(list, mineEntry)) << list;
    EXPECT_TRUE(contains(list, " 0 -2 0 0 0")) << list;
    // the scout's own entry and the enemy it sees in its normal view
    EXPECT_TRUE(contains(list, " 0 2 1 90 1")) << list;
}

TEST_F(CommandMap, AMineOutsideTheNarrowBinocularViewStaysHidden)
{
    start();
    ASSERT_EQ(join("Scout", "r"), 0);
    frames(3);
    client(0)->sess.playerType = 4;
    gentity_t* scout = entity(0);
    float eye = scout->client->ps.origin[2] + scout->client->ps.viewheight;
    // 10 degrees to the side: inside the normal view, outside the 5 degree cone
    gentity_t* mine =
        mineAt(scout->client->ps.origin[0] + 500, scout->client->ps.origin[1] + 500 * 0.1763f, eye);
    ASSERT_NE(mine, nullptr);
    spot(0, 80);
    EXPECT_EQ(mine->count2, 0);
    EXPECT_EQ(mine->s.modelindex2, 0);
}

TEST_F(CommandMap, SpectatorsSeeNoPlayersAndTeamsTheirOwn)
{
    start();
    ASSERT_EQ(join("Red", "r"), 0);
    ASSERT_EQ(join("Blue", "b"), 1);
    int spec = join("Watcher", "s");
    ASSERT_GE(spec, 0);
    size_t redSeen = mark(0), blueSeen = mark(1), specSeen = mark(spec);
    play(60);
    EXPECT_EQ(lastEntnfo(0, redSeen), "entnfo 1 0 0 -2 0 0 0");
    EXPECT_EQ(lastEntnfo(1, blueSeen), "entnfo 0 1 0 2 1 90 1");
    EXPECT_EQ(lastEntnfo(spec, specSeen), "entnfo 0 0");
}
// a disguised enemy that a Field Ops sees is marked for him alone; when the enemy dies the mark
// goes with the next list, not when it grows stale five seconds later
TEST_F(CommandMap, ADeadEnemysDisguiseMarkGoesAtOnce)
{
    start();
    ASSERT_EQ(join("Red", "r"), 0);
    ASSERT_EQ(join("Blue", "b"), 1);
    frames(3);
    // a Field Ops with signals skill 4 looks at Blue through binoculars
    client(0)->sess.playerType = 3;
    client(0)->sess.skill[SK_SIGNALS] = 4;
    const float* from = client(0)->ps.origin;
    const float* to = client(1)->ps.origin;
    client(0)->ps.delta_angles[YAW] =
        ANGLE2SHORT(atan2f(to[1] - from[1], to[0] - from[0]) * 180.0f / (float)M_PI);
    client(1)->ps.powerups[PW_OPS_DISGUISED] = 1;
    size_t seen = mark(0);
    spot(0, 60);
    // type 2 (disguised), x/128, y/128, yaw, the disguised player
    const std::string marker = " 2 2 1 90 1";
    std::string list = lastEntnfo(0, seen);
    ASSERT_TRUE(contains(list, marker)) << list;

    entity(1)->health = 0;
    client(1)->ps.stats[STAT_HEALTH] = 0;
    entity(1)->die(entity(1), entity(1), entity(1), 200, MOD_SUICIDE);
    seen = mark(0);
    spot(0, 20); // two lists, well within the five seconds
    list = lastEntnfo(0, seen);
    ASSERT_FALSE(list.empty());
    EXPECT_FALSE(contains(list, marker)) << list;
}

// the module's own lists, with the module linked into the test
class CommandMapLists : public CommandMap
{
  protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(CommandMap::SetUp());
        server.bindLinkedModule(dllEntry, vmMain);
    }
};

// the mark of a disguised enemy is the viewer's team's alone: the disguised player's own team
// never sends it to anyone, so nothing there would ever free it
TEST_F(CommandMapLists, ADisguiseMarkGoesOnlyIntoTheViewersTeamList)
{
    start();
    ASSERT_EQ(join("Red", "r"), 0);
    ASSERT_EQ(join("Blue", "b"), 1);
    frames(3);
    client(0)->sess.playerType = 3;
    client(0)->sess.skill[SK_SIGNALS] = 4;
    const float* from = client(0)->ps.origin;
    const float* to = client(1)->ps.origin;
    client(0)->ps.delta_angles[YAW] =
        ANGLE2SHORT(atan2f(to[1] - from[1], to[0] - from[0]) * 180.0f / (float)M_PI);
    client(1)->ps.powerups[PW_OPS_DISGUISED] = 1;
    spot(0, 60);
    mapEntityData_t* red = G_FindMapEntityDataSingleClient(G_TeamMapDataList(0), nullptr, 1, -1);
    ASSERT_NE(red, nullptr);
    EXPECT_EQ(G_FindMapEntityDataSingleClient(G_TeamMapDataList(0), red, 1, -1), nullptr);
    EXPECT_EQ(G_FindMapEntityDataSingleClient(G_TeamMapDataList(1), nullptr, 1, -1), nullptr);
}

} // namespace
