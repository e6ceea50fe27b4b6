// The server's settings reach the movement: the real server module in the
// stand-in host, a player running on a flat floor and firing a mounted gun.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>

#include "g_local.h"
#include "game/host_level_fixture.h"

namespace
{

const char* const kMap = R"(
{
"classname" "worldspawn"
"spawnflags" "0"
box ( -4096 -4096 -16 ) ( 4096 4096 0 ) material 1
box ( -4112 -4112 1000 ) ( 4112 4112 1016 ) surface sky
}
{
"classname" "info_player_deathmatch"
"origin" "-3000 0 25"
"angle" "0"
}
{
"classname" "info_player_intermission"
"origin" "0 0 200"
}
)";

class ServerSettings : public HostLevelTest
{
  protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(HostLevelTest::SetUp());
        ASSERT_NO_FATAL_FAILURE(writeMap("kv_flat", kMap));
        ASSERT_NO_FATAL_FAILURE(loadServerModule());
        // not an official server (its unknown maps would be replaced), in play
        // (warmup holds players still)
        server.cvars().set("sv_official", "0", HOST_SET_COMMAND_LINE);
        server.cvars().set("gamestate", "0", HOST_SET_MODULE);
    }
    void TearDown() override
    {
        server.shutdownLevel();
        EXPECT_TRUE(server.levelError().empty()) << server.levelError();
        HostLevelTest::TearDown();
    }

    void Start() { startLevel("kv_flat"); }

    int Join()
    {
        int n = connect("\\name\\Runner");
        if (n >= 0)
            enter(n, TEAM_AXIS, 0);
        return n;
    }

    void Think(int n, int forward, int buttons = 0)
    {
        usercmd_t cmd = {};
        cmd.serverTime = server.levelTime();
        cmd.forwardmove = (signed char)forward;
        cmd.buttons = (byte)buttons;
        cmd.weapon = (byte)server.playerState(n)->weapon;
        server.clientThink(n, cmd);
    }

    // the horizontal speed after a second of running forward
    double RunningSpeed(int n)
    {
        for (int i = 0; i < 20; i++)
        {
            Think(n, 127);
            server.runFrame();
        }
        const playerState_t* ps = server.playerState(n);
        return std::hypot((double)ps->velocity[0], (double)ps->velocity[1]);
    }

    void SetMoveSpeed(int speed)
    {
        server.executeCommand("set g_movespeed " + std::to_string(speed));
        server.runFrame();
        ASSERT_EQ(server.cvars().integer("g_movespeed"), speed) << server.consoleText();
    }
};

TEST_F(ServerSettings, InGameType5TheMoveSpeedChangesNothing)
{
    Start();
    ASSERT_EQ(server.cvars().integer("g_gametype"), GT_KORV_LMS);
    server.executeCommand("set sv_cheats 1");
    int n = Join();
    ASSERT_GE(n, 0);
    const double normal = RunningSpeed(n);
    ASSERT_GT(normal, 100.0);
    SetMoveSpeed(38);
    EXPECT_EQ(RunningSpeed(n), normal);
}

TEST_F(ServerSettings, InGameType1TheMoveSpeedScalesTheRunningSpeed)
{
    // a server whose game type was fixed at 1 keeps it at level start
    server.cvars().set("sv_gametype", "1", HOST_SET_MODULE);
    server.executeCommand("set sv_cheats 1");
    Start();
    ASSERT_EQ(server.cvars().integer("g_gametype"), GT_COOP) << server.consoleText();
    int n = Join();
    ASSERT_GE(n, 0);
    SetMoveSpeed(127); // 127 / 127: the unscaled speed
    const double full = RunningSpeed(n);
    ASSERT_GT(full, 100.0);
    SetMoveSpeed(76);
    EXPECT_NEAR(RunningSpeed(n), full * 76 / 127, 1.0); // whole units after the snap
    SetMoveSpeed(38);
    EXPECT_NEAR(RunningSpeed(n), full * 38 / 127, 1.0);
}

// the time a mounted gun waits after a shot, in game type 5 and then 0
TEST_F(ServerSettings, MountedGunsFireEvery100MsInGameType0And66Otherwise)
{
    Start();
    int n = Join();
    ASSERT_GE(n, 0);
    const double normal = RunningSpeed(n);

    struct
    {
        const char* gametype;
        int interval;
    } cases[] = {{"5", 66}, {"0", 100}};
    for (const auto& c : cases)
    {
        // the game type as the module's own sets change it, taken up next frame
        server.cvars().set("g_gametype", c.gametype, HOST_SET_MODULE);
        server.runFrame();
        Think(n, 0);
        server.runFrame();
        // one 50 ms step with the trigger held
        playerState_t* ps = server.playerState(n);
        ps->persistant[PERS_HWEAPON_USE] = 1;
        ps->weapHeat[34] = 0;
        ps->weaponTime = 0;
        Think(n, 0, BUTTON_ATTACK);
        EXPECT_EQ(ps->weaponTime, c.interval) << "game type " << c.gametype;
        EXPECT_EQ(ps->weapHeat[34], c.interval) << "game type " << c.gametype;
        ps->persistant[PERS_HWEAPON_USE] = 0;
        server.runFrame();
    }
    // game type 0 also scales the running speed by the default 76 / 127
    EXPECT_NEAR(RunningSpeed(n), normal * 76 / 127, 1.0);
}

} // namespace
