// More triggers in the real module: push targets set a fixed or aimed velocity,
// teleport volumes move a player to their destination, the door hold does nothing
// in this system's game types, an objective brush waits for everybody in place,
// and a static brush fires its targets when hurt after its delay.
#include <cmath>
#include <cstring>

#include "world_level.h"

namespace
{

// clang-format off
const char* const kPathMap = R"(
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
"classname" "target_push"
"targetname" "jump"
"speed" "300"
"angles" "0 90 0"
"origin" "0 0 0"
}
{
"classname" "trigger_multiple"
"target" "jump"
box ( -632 -32 0 ) ( -568 32 64 )
}
{
"classname" "target_push"
"targetname" "aimed"
"target" "landing"
"origin" "-400 800 0"
}
{
"classname" "info_notnull"
"targetname" "landing"
"origin" "0 800 200"
}
{
"classname" "trigger_multiple"
"target" "aimed"
box ( -632 768 0 ) ( -568 832 64 )
}
{
"classname" "trigger_teleport"
"target" "dest"
box ( 400 -32 0 ) ( 464 32 64 )
}
{
"classname" "misc_teleporter_dest"
"targetname" "dest"
"origin" "1500 -1500 40"
"angle" "90"
}
{
"classname" "trigger_teleport"
"target" "nowhere"
box ( 400 368 0 ) ( 464 432 64 )
}
{
"classname" "trigger_aidoor"
"target" "held"
box ( -32 -1232 0 ) ( 32 -1168 64 )
}
{
"classname" "func_door"
"targetname" "held"
"angle" "-1"
"speed" "1000"
"wait" "1"
box ( -300 -1232 0 ) ( -284 -1168 128 )
}
{
"classname" "trigger_objective_info"
"track" "Gather at the gate"
"target" "gather"
"spawnflags" "1"
box ( 700 -732 0 ) ( 900 -668 128 )
}
{
"classname" "func_obj_touch"
"targetname" "gather"
"target" "hatch"
"spawnflags" "65"
box ( 700 -732 0 ) ( 764 -668 64 )
}
{
"classname" "func_door"
"targetname" "hatch"
"angle" "-1"
"speed" "100"
"wait" "-1"
box ( 1500 -732 0 ) ( 1516 -668 128 )
}
{
"classname" "func_static"
"targetname" "vase"
"target" "prize"
"spawnflags" "2"
box ( -800 -800 0 ) ( -768 -768 32 )
}
{
"classname" "item_health"
"targetname" "prize"
"origin" "-700 -800 16"
}
)";

// clang-format on

class WorldTriggerPaths : public WorldLevelTest
{
  protected:
    void SetUp() override
    {
        // A failed ASSERT returns only from the function it stands in, so each step is wrapped to
        // keep SetUp() from going on with a half-made level.
        ASSERT_NO_FATAL_FAILURE(WorldLevelTest::SetUp());
        ASSERT_NO_FATAL_FAILURE(writeMap("kv_paths", kPathMap));
        // Seeded before the level starts, so random values drawn while entities spawn are the same
        // in each run.
        server.setRandomSeed(5);
        ASSERT_NO_FATAL_FAILURE(startLevel("kv_paths"));
        runUntil(500);
    }
};

TEST_F(WorldTriggerPaths, PushTargetsGiveTheirFixedOrAimedVelocity)
{
    // aimed: planned with the gravity the player falls at, 800 x 1.25 under the default
    // larger box: 200 up over 400 along x takes sqrt(200 / 500) s, and the climb stops
    // at the landing point
    static const struct
    {
        // The first row is speed 300 along yaw 90, which is +y. In the second, the distances run
        // from the target_push at x -400 to the landing point at x 0 and z 200, not from the
        // player at -600. The time is sqrt(0.4) = 0.632 s, so vx = 400 / 0.632 and vz = 0.632 x
        // 1000 both come to about 632.5.
        float x, y;
        float vx, vy, vz;
    } rows[] = {
        {-600, 0, 0, 300, 0},
        {-600, 800, 400 / std::sqrt(0.4f), 0, std::sqrt(0.4f) * 1000},
    };
    int n = player(TEAM_AXIS, "Jumper");
    ASSERT_GE(n, 0);
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.y);
        // Takes the player out of the volume of the row before, so each row enters its trigger
        // from outside.
        standAt(n, 0, 0);
        standAt(n, row.x, row.y);
        EXPECT_NEAR(client(n)->ps.velocity[0], row.vx, 0.01f);
        EXPECT_NEAR(client(n)->ps.velocity[1], row.vy, 0.01f);
        EXPECT_NEAR(client(n)->ps.velocity[2], row.vz, 0.01f);
    }
}

TEST_F(WorldTriggerPaths, TeleportMovesThePlayerToItsDestinationOrSaysItHasNone)
{
    int n = player(TEAM_ALLIES, "Traveller");
    ASSERT_GE(n, 0);
    // The middle of the first teleport volume, whose x runs from 400 to 464.
    standAt(n, 432, 0);
    EXPECT_FLOAT_EQ(client(n)->ps.origin[0], 1500);
    EXPECT_FLOAT_EQ(client(n)->ps.origin[1], -1500);
    EXPECT_NEAR(client(n)->ps.viewangles[YAW], 90, 0.01f);

    // The second volume targets "nowhere", a name no entity in the map has, so the touch ends with
    // the message and without a move.
    standAt(n, 432, 400);
    EXPECT_TRUE(printed("Couldn't find teleporter destination\n"));
    EXPECT_FLOAT_EQ(client(n)->ps.origin[0], 432) << "stays where it stood";
}

TEST_F(WorldTriggerPaths, DoorHoldWarnsWithoutANameAndDoesNothingInTheseGameTypes)
{
    // Printed while the level spawned: the trigger_aidoor in the map has a target but no
    // targetname.
    EXPECT_TRUE(printed("does not have a targetname for ai_marker assignments\n"));
    gentity_t* door = named("held");
    ASSERT_NE(door, nullptr);
    int n = player(TEAM_AXIS, "Holder");
    ASSERT_GE(n, 0);
    door->use(door, entity(n), entity(n));
    // At speed 1000 the 128-high door is fully open well within 500, and its wait of one second
    // has not yet run out, so it is caught standing open.
    runUntil(server.levelTime() + 500);
    ASSERT_EQ(door->moverState, MOVER_POS2);
    // While the door stands open, nextthink holds the time it will close. A working hold would
    // push that time back, so it is saved before the player steps into the hold volume.
    const int closing = door->nextthink;
    standAt(n, 0, -1200);
    EXPECT_EQ(door->nextthink, closing) << "game type 5: the door closes as it would";
}

TEST_F(WorldTriggerPaths, ObjectiveBrushWaitsForEveryPlayerOfItsTeamToBeInPlace)
{
    gentity_t* hatch = named("hatch");
    ASSERT_NE(hatch, nullptr);
    int first = player(TEAM_AXIS, "First");
    int second = player(TEAM_AXIS, "Second");
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    standAt(second, 0, 0);
    // The middle of the func_obj_touch brush, whose x runs from 700 to 764.
    standAt(first, 732, -700);
    EXPECT_EQ(hatch->moverState, MOVER_POS1) << "the second is far away";
    // within 40 units of the brush's box, outside it
    standAt(second, 800, -700);
    // The check is made when the brush is touched, so the first player is put there again now that
    // the second has arrived. The second stands at x 800, 36 past the brush's edge at 764 and so
    // within the 40 allowed.
    standAt(first, 732, -700);
    EXPECT_EQ(hatch->moverState, MOVER_1TO2) << "both in place";
}

TEST_F(WorldTriggerPaths, StaticBrushFiresItsTargetsWhenHurtAfterItsDelay)
{
    gentity_t* vase = named("vase");
    gentity_t* prize = named("prize");
    ASSERT_NE(vase, nullptr);
    ASSERT_NE(prize, nullptr);
    EXPECT_EQ(vase->health, 9999);
    EXPECT_EQ(vase->delay, 1000) << "no delay: one second";
    ASSERT_NE(vase->pain, nullptr);
    int n = player(TEAM_AXIS, "Breaker");
    ASSERT_GE(n, 0);
    // An item with a targetname stays hidden until it is used, so it counts as shown only when it
    // is both linked and has contents.
    auto shown = [&] { return prize->r.linked && prize->r.contents != 0; };
    ASSERT_FALSE(shown());
    vec3_t point = {-784, -784, 16};
    // The brush fires only when its last firing time, 0 at first, plus the delay of 1000 plus a
    // random 500 to 1499 has passed. A hurt before 1500 is thus always too early and one after
    // 2499 always late enough; in between, the draw decides.
    vase->pain(vase, entity(n), 10, point); // before 0 + 1000 + 500 at the least
    EXPECT_FALSE(shown());
    runUntil(2600); // past 1000 + 500 + 999
    vase->pain(vase, entity(n), 10, point);
    EXPECT_TRUE(shown());
    // `wait` holds the time of the last firing, from which the next delay is counted.
    EXPECT_EQ(vase->wait, server.levelTime());
}

} // namespace
