// The hostage rule of game type 5 in the real module: once the map's hostage
// spawn is used, a fallen player of the hostage team comes back as a hostage, and
// with none of that team down the area counts as secured.
#include <cstring>

#include "world_level.h"

namespace
{
constexpr int kLimbo = 0x4000; // pm_flags of a player in limbo

// clang-format off
const char* const kHostageMap = R"(
{
"classname" "worldspawn"
box ( -2048 -2048 -16 ) ( 2048 2048 0 )
}
{
"classname" "info_player_deathmatch"
"origin" "1000 1000 25"
}
{
"classname" "info_player_deathmatch"
"origin" "1000 1300 25"
}
{
"classname" "script_multiplayer"
"scriptname" "game_manager"
"origin" "0 0 0"
}
{
"classname" "team_hostage_spawn"
"targetname" "hostages"
"spawnflags" "2"
"origin" "-1000 -1000 40"
}
{
"classname" "team_KORV_objective"
"description" "Rescue the hostages"
"origin" "-1000 -800 0"
}
{
"classname" "trigger_multiple"
"target" "hostages"
box ( -600 -32 0 ) ( -536 32 64 )
}
)";

// terrorists (team 1) are the hostage team
const char* const kHostageScript = R"(
game_manager
{
	spawn
	{
		km_set_hostage_team 0
	}
	trigger hostage_area_secured
	{
		print hostage area secured
	}
}
)";
// clang-format on

class WorldHostage : public WorldLevelTest
{
  protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(WorldLevelTest::SetUp());
        ASSERT_NO_FATAL_FAILURE(writeMap("kv_hostage", kHostageMap));
        ASSERT_NO_FATAL_FAILURE(writeFile("maps/kv_hostage_gt5.script", kHostageScript));
        server.setRandomSeed(11);
        ASSERT_NO_FATAL_FAILURE(startLevel("kv_hostage"));
        runUntil(500);
    }

    // the player kills himself and, gibbed, goes to limbo at his next command
    void kill(int n)
    {
        server.clientCommand(n, "kill");
        ASSERT_LE(entity(n)->health, 0);
        entity(n)->health = -200;
        for (int i = 0; i < 100 && !(client(n)->ps.pm_flags & kLimbo); i++)
        {
            server.runFrame();
            usercmd_t cmd = {};
            cmd.serverTime = server.levelTime();
            server.clientThink(n, cmd);
        }
        ASSERT_TRUE(client(n)->ps.pm_flags & kLimbo);
    }
    bool hostage(int n) { return client(n)->ps.stats[STAT_VKR_FLAGS] & 0x400; } // the hostage mark
    // the hostage spawn is used by a player walking through its trigger
    void freeHostages(int n)
    {
        standAt(n, -568, 0);
        standAt(n, 0, 0);
    }
    // frames until the player lives again, at most `limit`
    bool respawnsWithin(int n, int limit)
    {
        for (int i = 0; i < limit; i++)
        {
            server.runFrame();
            if (entity(n)->health > 0)
                return true;
        }
        return false;
    }
};

TEST_F(WorldHostage, FallenPlayerOfTheHostageTeamComesBackAsAHostage)
{
    int fallen = player(TEAM_AXIS, "Fallen");
    int standing = player(TEAM_AXIS, "Standing");
    int other = player(TEAM_ALLIES, "Other");
    ASSERT_GE(fallen, 0);
    ASSERT_GE(standing, 0);
    ASSERT_GE(other, 0);
    kill(fallen);
    EXPECT_FALSE(respawnsWithin(fallen, 40)) << "no respawn during play before the rule";
    freeHostages(standing);
    // one of one fallen: the draw of one in one nearly always passes
    ASSERT_TRUE(respawnsWithin(fallen, 40));
    EXPECT_TRUE(hostage(fallen));
    EXPECT_FALSE(printed("hostage area secured"));
}

TEST_F(WorldHostage, AreaCountsAsSecuredWhenNoneOfTheHostageTeamIsDown)
{
    int standing = player(TEAM_AXIS, "Standing");
    int fallen = player(TEAM_ALLIES, "Fallen");
    int other = player(TEAM_ALLIES, "Other");
    ASSERT_GE(standing, 0);
    ASSERT_GE(fallen, 0);
    ASSERT_GE(other, 0);
    kill(fallen);
    frames(5);
    EXPECT_FALSE(printed("hostage area secured"));
    freeHostages(standing);
    frames(5);
    EXPECT_TRUE(printed("hostage area secured")) << server.consoleText();
    EXPECT_FALSE(hostage(fallen)) << "the other team has no hostages";
    EXPECT_LE(entity(fallen)->health, 0);
}

} // namespace
