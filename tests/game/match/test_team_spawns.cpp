// Team spawn points of the real server module in the stand-in host: the spot
// nearest the objective wins, spawn groups away from the phase cost distance,
// and objectives are published in their configuration strings.
#include "match_host_fixture.h"

namespace
{
// an objective at the origin; red spots 600 units away in group 0 and 200 units
// away in group 1; one blue spot
const char* const kSpawnMap = R"(
{
"classname" "worldspawn"
box ( -1024 -1024 -16 ) ( 1024 1024 0 ) material 1
box ( -1040 -1040 1000 ) ( 1040 1040 1016 ) surface sky
}
{
"classname" "team_KORV_objective"
"origin" "0 0 40"
"description" "Bridge"
"spawnflags" "1"
}
{
"classname" "team_CTF_redspawn"
"origin" "600 0 40"
"spawnflags" "2"
}
{
"classname" "team_CTF_redspawn"
"origin" "200 0 40"
"spawnflags" "2"
"spawngroup" "1"
}
{
"classname" "team_CTF_bluespawn"
"origin" "-500 300 40"
"spawnflags" "2"
}
{
"classname" "info_player_intermission"
"origin" "0 0 200"
}
)";

class TeamSpawns : public MatchHostTest
{
  protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(MatchHostTest::SetUp());
        ASSERT_NO_FATAL_FAILURE(writeMap("kv_spawns", kSpawnMap));
        server.cvars().set("g_gametype", "2", HOST_SET_CONSOLE);
    }
};

TEST_F(TeamSpawns, ObjectiveIsPublishedAndTheNearestSpotOfTheCurrentPhaseWins)
{
    startLevel("kv_spawns");
    frames(5); // objectives register 100 ms after the level start
    EXPECT_EQ(server.configstring(CS_MULTI_INFO), "\\numspawntargets\\1");
    EXPECT_EQ(server.configstring(CS_MULTI_SPAWNTARGETS), "\\spawn_targ\\Bridge\\x\\0\\y\\0\\t\\1");
    int red = join("Alpha", "r");
    int blue = join("Bravo", "b");
    ASSERT_GE(red, 0);
    ASSERT_GE(blue, 0);
    frames(2);
    // 600 + 0 against 200 + 2048 for the group ahead of phase 0
    EXPECT_FLOAT_EQ(client(red)->ps.origin[0], 600.0f);
    EXPECT_FLOAT_EQ(client(red)->ps.origin[1], 0.0f);
    EXPECT_FLOAT_EQ(client(blue)->ps.origin[0], -500.0f);
    EXPECT_FLOAT_EQ(client(blue)->ps.origin[1], 300.0f);
}
} // namespace
