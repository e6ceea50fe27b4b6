// Small map entities in the real module: dynamic lights and spotlights in their
// configuration strings, coronas, the item spawner, preplaced dynamite, markers,
// visibility dummies and portals.
#include <cstring>

#include "world_level.h"

namespace
{

// clang-format off
const char* const kMiscMap = R"(
{
"classname" "worldspawn"
box ( -2048 -2048 -16 ) ( 2048 2048 0 )
}
{
"classname" "info_player_deathmatch"
"origin" "1000 1000 25"
}
{
"classname" "dlight"
"targetname" "flash"
"spawnflags" "6"
"origin" "0 0 64"
}
{
"classname" "dlight"
"style" "4"
"offset" "1"
"color" "1 0 0"
"origin" "64 0 64"
}
{
"classname" "trigger_multiple"
"target" "flash"
"wait" "2"
box ( -200 -32 0 ) ( -136 32 64 )
}
{
"classname" "corona"
"color" "0 1 0"
"scale" "0.5"
"origin" "0 200 64"
}
{
"classname" "misc_spotlight"
"target" "lamp"
"origin" "0 400 64"
}
{
"classname" "info_notnull"
"targetname" "lamp"
"origin" "0 500 0"
}
{
"classname" "misc_spawner"
"targetname" "box"
"spawnitem" "Painkillers"
"origin" "400 0 64"
}
{
"classname" "misc_spawner"
"origin" "400 200 64"
}
{
"classname" "trigger_multiple"
"target" "box"
"wait" "2"
box ( -200 168 0 ) ( -136 232 64 )
}
{
"classname" "misc_dynamite"
"spawnflags" "1"
"wait" "600"
"origin" "600 0 10"
}
{
"classname" "misc_dynamite"
"spawnflags" "2"
"origin" "600 200 70"
}
{
"classname" "misc_constructiblemarker"
"description" "Bridge"
"target" "lamp"
"origin" "800 0 0"
}
{
"classname" "misc_vis_dummy"
"origin" "900 0 0"
}
{
"classname" "info_null"
"origin" "900 100 0"
}
{
"classname" "misc_portal_surface"
"target" "cam"
"origin" "1000 0 64"
}
{
"classname" "misc_portal_camera"
"targetname" "cam"
"spawnflags" "2"
"roll" "90"
"origin" "1000 500 64"
}
{
"classname" "misc_grabber_trap"
"targetname" "grabber"
"angle" "180"
"origin" "-800 -800 0"
}
)";
// clang-format on

class WorldMisc : public WorldLevelTest
{
  protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(WorldLevelTest::SetUp());
        ASSERT_NO_FATAL_FAILURE(writeMap("kv_misc", kMiscMap));
        // Set before the level starts. The dynamite fuse test counts on these five minutes, and
        // the test of an unlimited fuse sets the limit back to 0.
        server.executeCommand("set timelimit 5");
        ASSERT_NO_FATAL_FAILURE(startLevel("kv_misc"));
    }

    void standAt(int n, float x, float y)
    {
        // Advances the level first so that the command has a new time, then places the player
        // without moving him through the space between. Triggers at the new spot fire inside
        // clientThink, so their effects can be read straight after the call.
        server.runFrame();
        client(n)->ps.origin[0] = x;
        client(n)->ps.origin[1] = y;
        client(n)->ps.origin[2] = 25;
        VectorClear(client(n)->ps.velocity);
        usercmd_t cmd = {};
        cmd.serverTime = server.levelTime();
        server.clientThink(n, cmd);
    }
};

TEST_F(WorldMisc, DynamicLightsShareOneFinishTimeAndTakeConsecutiveStrings)
{
    gentity_t* flash = named("flash");
    gentity_t* red = ofClass("dlight", 1);
    ASSERT_NE(flash, nullptr);
    ASSERT_NE(red, nullptr);
    EXPECT_EQ(flash->nextthink, red->nextthink);
    EXPECT_EQ(flash->count, 6) << "\"mmmaaa\" without a style";
    EXPECT_FALSE(flash->r.linked) << "spawn flag 2 starts it off";
    EXPECT_TRUE(red->r.linked);
    // style 4 is "ma"; offset 1 picks 'a': no brightness; red 255
    EXPECT_EQ(red->s.constantLight, 255);
    EXPECT_EQ(flash->s.constantLight, 255 + 256 * 255 + 65536 * 255 + (125 << 24))
        << "'m' is 12 above 'a': trunc(12 x 41.666668) / 4 = 125";
    // The strings are checked only after the lights have had time to think. They follow the map
    // order of the lights, each with entity number, pattern and three numbers, the first of which
    // is the offset key: 0 for the first light, 1 for the second.
    runUntil(200);
    EXPECT_EQ(server.configstring(806), std::to_string(flash->s.number) + " mmmaaa 0 0 0");
    EXPECT_EQ(server.configstring(807), std::to_string(red->s.number) + " ma 1 0 0");
}

TEST_F(WorldMisc, SelfTimedLightSwitchesOffFiveHundredMillisecondsAfterEachUse)
{
    int n = connect("\\name\\Alpha");
    ASSERT_GE(n, 0);
    enter(n, TEAM_AXIS, 0);
    runUntil(500);
    gentity_t* flash = named("flash");
    ASSERT_NE(flash, nullptr);
    standAt(n, -168, 0);
    ASSERT_TRUE(flash->r.linked);
    // Read before another frame runs, so it is the exact time of the use from which the 500 ms
    // count.
    int on = server.levelTime();
    EXPECT_EQ(flash->nextthink, on + 500);
    // Takes the player off the trigger, so that he cannot use the light again and move the
    // switch-off time.
    standAt(n, 1000, 1000);
    runUntil(on + 450);
    EXPECT_TRUE(flash->r.linked);
    runUntil(on + 550);
    EXPECT_FALSE(flash->r.linked);
}

TEST_F(WorldMisc, CoronaAndSpotlightFields)
{
    gentity_t* corona = ofClass("corona");
    ASSERT_NE(corona, nullptr);
    EXPECT_EQ(corona->s.eType, ET_CORONA);
    // The colour 0 1 0 gives 255 in the second byte, and the scale of 0.5 gives trunc(0.5 x 255) =
    // 127 below.
    EXPECT_EQ(corona->s.dl_intensity, 255 * 256);
    EXPECT_EQ(corona->s.density, 127);
    EXPECT_EQ(corona->s.frame, 64) << "cone height 1 x 64";
    EXPECT_TRUE(corona->r.linked);

    gentity_t* spot = ofClass("misc_spotlight");
    ASSERT_NE(spot, nullptr);
    EXPECT_EQ(spot->s.eType, ET_EF_SPOTLIGHT);
    EXPECT_EQ(spot->s.density, 1);
    EXPECT_EQ(server.configstring(822), "lamp");
    runUntil(300);
    EXPECT_FALSE(spot->r.linked) << "off without spawn flag 1";
}

TEST_F(WorldMisc, SpawnerDropsItsItemAfterAUseAndWarnsWithoutOne)
{
    // The warning comes from the second spawner, which has no spawnitem key, and is already
    // printed while the level starts.
    EXPECT_TRUE(printed("misc_spawner at loc (400 200 64) has no spawnitem!\n"))
        << server.consoleText();
    int n = connect("\\name\\Alpha");
    ASSERT_GE(n, 0);
    enter(n, TEAM_AXIS, 0);
    runUntil(500);
    // The map places no health item itself, so one found later must come from the spawner, whose
    // Painkillers appear as item_health.
    EXPECT_EQ(ofClass("item_health"), nullptr);
    standAt(n, -168, 200);
    // 150 ms leaves room for the 100 ms between a use and its drop.
    runUntil(server.levelTime() + 150);
    gentity_t* dropped = ofClass("item_health");
    ASSERT_NE(dropped, nullptr);
    EXPECT_EQ(dropped->s.otherEntityNum, named("box")->s.number);
    // The same flag that marks thrown weapons in the item tests.
    EXPECT_TRUE(dropped->flags & 0x1000);
}

// uses closer together than the drop's delay: each still drops its own item, 100 ms after it
TEST_F(WorldMisc, SpawnerDropsOneItemPerUseEachAHundredMillisecondsLater)
{
    runUntil(500);
    // The spawner is used directly in this test, since its trigger has a wait of 2 seconds and
    // could not fire uses this close together.
    gentity_t* spawner = named("box");
    ASSERT_NE(spawner, nullptr);
    // Counts the items by asking for index 0, 1, 2 and so on until none is found.
    auto drops = [this]
    {
        int n = 0;
        while (ofClass("item_health", n))
            n++;
        return n;
    };
    // two uses in one frame and one a frame later
    int first = server.levelTime();
    spawner->use(spawner, spawner, spawner);
    spawner->use(spawner, spawner, spawner);
    server.runFrame();
    int second = server.levelTime();
    // The test means something only if the second time falls inside the first drop's delay, so a
    // frame of 100 ms or more stops it here.
    ASSERT_LT(second - first, 100);
    spawner->use(spawner, spawner, spawner);
    EXPECT_EQ(drops(), 0);
    runUntil(first + 100);
    EXPECT_EQ(drops(), 2) << "the first uses' items, not pushed back by the later use";
    runUntil(second + 100);
    EXPECT_EQ(drops(), 3);
}

TEST_F(WorldMisc, PreplacedDynamiteFuseIsHeldInsideTheTimeLimit)
{
    runUntil(600);
    gentity_t* charge = ofClass("dynamite");
    // The placed entity changes its class from misc_dynamite to dynamite when it settles, which is
    // why the old class finds nothing further down, once the other one is removed.
    ASSERT_NE(charge, nullptr);
    EXPECT_EQ(charge->s.eType, ET_MISSILE);
    EXPECT_EQ(charge->s.teamNum, 1);
    EXPECT_EQ(charge->s.weapon, 15);
    EXPECT_EQ(charge->splashDamage, 400);
    // 600 s asked, 5-minute map: 300 000 - 10 000 ms
    EXPECT_EQ(charge->nextthink - charge->s.effect1Time, 290000);
    // effect1Time holds the start of the fuse and effect3Time its end, the same moment as the next
    // think.
    EXPECT_EQ(charge->s.effect3Time, charge->nextthink);
    EXPECT_LT(charge->r.currentOrigin[2], 1.0f);
    EXPECT_EQ(ofClass("misc_dynamite"), nullptr) << "the one 70 units up is removed";
    EXPECT_TRUE(printed("^3WARNING: 'misc_dynamite' entity at 600.00 200.00 70.00 doesn't have a "
                        "surface to settle on\n"))
        << server.consoleText();
}

// without a time limit the fuse is the map's own, however long: the time it goes off holds at
// the end of the int range, so the charge never goes off rather than at once
TEST_F(WorldMisc, PreplacedDynamiteFusePastTheClockRangeNeverGoesOff)
{
    // The limit and the wait are both changed after the level start but before the charge settles
    // and works out its fuse; after the runUntil below it would be too late.
    server.executeCommand("set timelimit 0");
    gentity_t* placed = ofClass("misc_dynamite");
    ASSERT_NE(placed, nullptr);
    // 3 000 000 s is 3 000 000 000 ms, more than the 2 147 483 647 an int can hold, so a plain sum
    // would wrap to a time in the past.
    placed->wait = 3000000; // "wait" "3000000"
    runUntil(600);
    gentity_t* charge = ofClass("dynamite");
    ASSERT_NE(charge, nullptr);
    EXPECT_EQ(charge->nextthink, 2147483647);
    EXPECT_EQ(charge->s.effect3Time, 2147483647);
    // A wrapped time would set the charge off within these frames; it must still be a live missile
    // after them.
    frames(5);
    EXPECT_TRUE(charge->inuse);
    EXPECT_EQ(charge->s.eType, ET_MISSILE);
}

TEST_F(WorldMisc, MarkersDummiesAndPortals)
{
    gentity_t* marker = ofClass("misc_constructiblemarker");
    ASSERT_NE(marker, nullptr);
    // The string pairs the marker's entity number with its description, in the backslash form of
    // an info string.
    EXPECT_EQ(server.configstring(29), "\\" + std::to_string(marker->s.number) + "\\Bridge");
    EXPECT_TRUE(printed("No target specified for misc_vis_dummy at (900 0 0)\n"));
    EXPECT_EQ(ofClass("misc_vis_dummy"), nullptr);
    EXPECT_EQ(ofClass("info_null"), nullptr) << "freed at once without a target name";

    // Targets are resolved after the level start, so the marker's link to the lamp and the
    // portal's to its camera can be checked only once this time has run.
    runUntil(300);
    EXPECT_EQ(marker->target_ent, named("lamp"));
    EXPECT_TRUE(marker->r.linked);
    gentity_t* portal = ofClass("misc_portal_surface");
    gentity_t* camera = named("cam");
    ASSERT_NE(portal, nullptr);
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(portal->s.eType, ET_PORTAL);
    EXPECT_EQ(portal->r.svFlags, 0x40);
    EXPECT_EQ(portal->r.ownerNum, camera->s.number);
    EXPECT_EQ(portal->s.frame, 75);
    EXPECT_EQ(camera->s.clientNum, 64) << "roll 90 x 256 / 360";
    // The portal takes over the camera's roll, and its origin2 holds the camera's position, here y
    // 500.
    EXPECT_EQ(portal->s.clientNum, 64);
    EXPECT_FLOAT_EQ(portal->s.origin2[1], 500.0f);
}

TEST_F(WorldMisc, GrabberWakesWhenApproachedAndThenTakesDamage)
{
    gentity_t* grabber = ofClass("misc_grabber_trap");
    ASSERT_NE(grabber, nullptr);
    EXPECT_EQ(grabber->s.eType, ET_TRAP);
    EXPECT_EQ(grabber->health, 100);
    EXPECT_EQ(grabber->damage, 10);
    EXPECT_EQ(grabber->s.frame, 5);
    EXPECT_FLOAT_EQ(grabber->s.angles[YAW], 90.0f);
    EXPECT_FALSE(grabber->takedamage) << "asleep";
    int n = connect("\\name\\Alpha");
    ASSERT_GE(n, 0);
    enter(n, TEAM_AXIS, 0);
    runUntil(500);
    // The trap stands at y -800, so the player is 50 units away on that axis alone. The command
    // run here is enough to wake it.
    standAt(n, -800, -750); // inside the 64-unit wake box
    EXPECT_TRUE(grabber->takedamage);
    EXPECT_EQ(grabber->r.contents, CONTENTS_SOLID);
    // Still the frame of the waking, so the first think is due exactly 100 ms later.
    EXPECT_EQ(grabber->nextthink, server.levelTime() + 100);
}

} // namespace
