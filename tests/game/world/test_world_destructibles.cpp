// Explosive brushes, explosion and effect targets, debris, damage parents and
// constructibles in the real module: set-up from map keys, the explosion and its
// debris direction, stage models, staged destruction crushing a player, decay.
#include <cmath>
#include <cstring>

#include "g_destructibles.h"
#include "world_level.h"

namespace
{

// clang-format off
const char* const kDestructMap = R"(
{
"classname" "worldspawn"
box ( -2048 -2048 -16 ) ( 2048 2048 0 )
}
{
"classname" "info_player_deathmatch"
"origin" "1000 1000 25"
}
{
"classname" "func_explosive"
"targetname" "wall"
"scriptName" "wall"
"dmg" "100"
"health" "50"
"mass" "20"
"type" "METAL"
"angle" "-2"
"cursorhint" "HINT_BREAKABLE_BIG"
"constructible_class" "2"
box ( -300 -32 0 ) ( -268 32 64 )
}
{
"classname" "func_explosive"
"targetname" "neighbour"
"health" "1"
"type" "nonsense"
box ( -200 -8 0 ) ( -184 8 32 )
}
{
"classname" "func_explosive"
"targetname" "crate"
"target" "mark"
"damage" "100"
"spawnflags" "8"
"cursorhint" "nothing"
box ( 400 -16 0 ) ( 432 16 32 )
}
{
"classname" "func_explosive"
"targetname" "far"
"health" "1"
box ( 600 -8 0 ) ( 616 8 16 )
}
{
"classname" "info_notnull"
"targetname" "mark"
"origin" "416 500 16"
}
{
"classname" "target_effect"
"targetname" "fx"
"origin" "0 0 50"
}
{
"classname" "target_explosion"
"targetname" "boom"
"origin" "0 0 60"
}
{
"classname" "func_brushmodel"
"targetname" "stage1"
box ( 100 500 0 ) ( 164 532 16 )
}
{
"classname" "func_brushmodel"
"targetname" "stage2"
box ( 100 500 0 ) ( 164 532 48 )
}
{
"classname" "func_brushmodel"
"targetname" "des1"
box ( 100 500 0 ) ( 164 532 8 )
}
{
"classname" "func_brushmodel"
"targetname" "des2"
box ( 100 500 0 ) ( 164 532 96 )
}
{
"classname" "func_constructible"
"targetname" "bridge"
"scriptName" "bridge"
"spawnflags" "4"
"constages" "stage1;stage2;"
"desstages" "des1;des2;"
"constructible_class" "2"
box ( 100 500 0 ) ( 164 532 64 )
}
{
"classname" "trigger_objective_info"
"target" "bridge"
"track" "the bridge"
box ( 80 480 0 ) ( 184 552 96 )
}
{
"classname" "func_debris"
"targetname" "rubble"
"target" "mark"
"speed" "400"
"origin" "416 0 16"
box ( 900 900 0 ) ( 908 908 8 )
}
{
"classname" "info_notnull"
"targetname" "plate"
"damageparent" "wall"
"origin" "0 0 0"
}
{
"classname" "info_notnull"
"targetname" "blocker0"
"origin" "-1000 -1000 0"
}
{
"classname" "info_notnull"
"targetname" "blocker1"
"origin" "-1000 -900 0"
}
)";

// Each event adds to an accumulator of its own, so a test can tell from scriptAccumBuffer which
// event ran and how often: 0 is the wall's death, 1 to 6 belong to the bridge. Sharing an index
// between two events would make them indistinguishable.
const char* const kDestructScript = R"(
wall
{
    death
    {
        accum 0 inc 1
    }
}
bridge
{
    destroyed final
    {
        accum 1 inc 1
    }
    destroyed stage2
    {
        accum 2 inc 1
    }
    death
    {
        accum 3 inc 1
    }
    decayed stage1
    {
        accum 4 inc 1
    }
    decayed stage2
    {
        accum 5 inc 1
    }
    failed
    {
        accum 6 inc 1
    }
}
)";
// clang-format on

// the newest event the entity raised
int EventOf(const gentity_t* ent)
{
    // eventSequence counts the events raised and the array is a ring, so the newest one sits one
    // step behind the count. With four slots and a count of 5 that is slot 0. A count of 0 masks
    // -1 to the last slot, which is still inside the array.
    return ent->s.events[(ent->s.eventSequence - 1) & (MAX_EVENTS - 1)];
}
// Reads the same ring slot as EventOf, so both results describe one event as long as nothing is
// raised between the two calls.
int ParmOf(const gentity_t* ent)
{
    return ent->s.eventParms[(ent->s.eventSequence - 1) & (MAX_EVENTS - 1)];
}

// Starts a fresh level from the map and script above for each test and lends helpers to place
// players and find temporary entities. Tests call use, die and similar entity functions directly,
// so the effects can be read at once, without waiting for a frame.
class WorldDestructibles : public WorldLevelTest
{
  protected:
    void SetUp() override
    {
        // A fatal assertion returns only from the function it stands in. The wrapper makes a
        // failure in a nested call end this set-up too, before later steps work on a level that
        // never started.
        ASSERT_NO_FATAL_FAILURE(WorldLevelTest::SetUp());
        ASSERT_NO_FATAL_FAILURE(writeMap("kv_destruct", kDestructMap));
        // The script carries the map's name and has to be on disk before the level starts.
        writeFile("maps/kv_destruct.script", kDestructScript);
        ASSERT_NO_FATAL_FAILURE(startLevel("kv_destruct"));
        runUntil(server.levelTime() + 400); // stages read, stage models deleted
    }

    void standAt(int n, float x, float y)
    {
        // Running a frame first moves levelTime on, so the command below is newer than the
        // player's last one and has some time to be run for.
        server.runFrame();
        client(n)->ps.origin[0] = x;
        client(n)->ps.origin[1] = y;
        // The floor's top is at 0 and a standing player's box reaches 24 units below his origin,
        // so at 40 he starts clear of the floor.
        client(n)->ps.origin[2] = 40;
        // Speed left from an earlier fall or knockback would carry him off the chosen spot during
        // the command.
        VectorClear(client(n)->ps.velocity);
        usercmd_t cmd = {};
        cmd.serverTime = server.levelTime();
        server.clientThink(n, cmd);
    }
    int player(const char* name, team_t team)
    {
        // The ASSERT macros return without a value and cannot be used in a function returning int,
        // hence EXPECT here.
        int n = connect(name);
        EXPECT_GE(n, 0);
        enter(n, team, 0);
        return n;
    }

    // the newest temporary entity raising `event`
    gentity_t* lastTempEvent(int event)
    {
        gentity_t* found = nullptr;
        // Begins behind the client slots. The scan keeps overwriting its result, so the match in
        // the highest slot is returned, and null if there is none.
        for (int i = 64; i < MAX_GENTITIES; i++)
        {
            gentity_t* e = entity(i);
            // A temporary entity carries its event in eType, as an offset from ET_EVENTS, and not
            // in the event ring, so EventOf cannot be used for it.
            if (e && e->inuse && e->freeAfterEvent && e->s.eType == ET_EVENTS + event)
                found = e;
        }
        return found;
    }
};

TEST_F(WorldDestructibles, ExplosiveBrushReadsItsKeys)
{
    gentity_t* wall = named("wall");
    ASSERT_NE(wall, nullptr);
    EXPECT_EQ(wall->s.eType, ET_EXPLOSIVE);
    EXPECT_EQ(wall->health, 50);
    EXPECT_EQ(wall->damage, 100);
    // The "mass" key ends up in count, and the explosion later passes it on as s.density.
    EXPECT_EQ(wall->count, 20);
    EXPECT_EQ(wall->key, 2) << "material words are read in any case";
    EXPECT_EQ(wall->s.dmgFlags, 10) << "HINT_BREAKABLE_BIG";
    EXPECT_TRUE(wall->takedamage);
    EXPECT_EQ(wall->constructibleStats.weaponclass, 1) << "class row 2, stored minus one";
    EXPECT_EQ(wall->constructibleStats.health, 100);

    gentity_t* crate = named("crate");
    ASSERT_NE(crate, nullptr);
    EXPECT_EQ(crate->damage, 0) << "\"damage\" is replaced by the absent \"dmg\"";
    // The crate has no "mass" key, so this is the default.
    EXPECT_EQ(crate->count, 75);
    EXPECT_EQ(crate->s.dmgFlags, 0) << "an unknown hint name leaves 0";
    EXPECT_EQ(crate->duration, 1.0f);
    // Without a "constructible_class" the value is -1. Row 2 on the wall gives 1, so the stored
    // number is an index from zero.
    EXPECT_EQ(crate->constructibleStats.weaponclass, -1);
    EXPECT_EQ(named("neighbour")->key, 0) << "an unknown material word leaves the key";

    gentity_t* plate = named("plate");
    ASSERT_NE(plate, nullptr);
    EXPECT_EQ(plate->dmgparent, wall);
}

TEST_F(WorldDestructibles, ExplodingBrushThrowsDebrisDownAndDamagesWithinItsRadius)
{
    gentity_t* wall = named("wall");
    gentity_t* neighbour = named("neighbour");
    gentity_t* far = named("far");
    ASSERT_TRUE(wall && neighbour && far);
    const int near = player("\\name\\Near", TEAM_ALLIES);
    const int away = player("\\name\\Away", TEAM_ALLIES);
    runUntil(server.levelTime() + 200);
    // The wall's centre is (-284, 0, 32) and its radius 100 + 40 = 140. This player is about 80
    // units away and inside it, the next one 400 away and outside.
    standAt(near, -284, 80);
    standAt(away, -284, 400);
    const int nearHealth = entity(near)->health;
    const int awayHealth = entity(away)->health;
    wall->use(wall, wall, wall);

    EXPECT_EQ(wall->scriptAccumBuffer[0], 1) << "a use raises \"death\" first";
    EXPECT_FALSE(wall->takedamage);
    EXPECT_EQ(EventOf(wall), EV_EXPLODE);
    // "angle" "-2" on the wall is the engine's notation for straight down. The direction travels
    // as a single byte in the event parameter, so the expected vector goes through the same
    // conversion.
    const float down[3] = {0, 0, -1};
    EXPECT_EQ(ParmOf(wall), DirToByte(down));
    EXPECT_EQ(wall->s.density, 20);
    EXPECT_EQ(wall->s.frame, 2);
    // The event is raised at the middle of the box: (-300 - 268) / 2 = -284, and (0 + 64) / 2 = 32
    // in height.
    EXPECT_FLOAT_EQ(wall->s.pos.trBase[0], -284.0f);
    EXPECT_FLOAT_EQ(wall->s.pos.trBase[2], 32.0f);
    EXPECT_LT(entity(near)->health, nearHealth) << "inside the radius of dmg + 40";
    EXPECT_EQ(entity(away)->health, awayHealth);

    // 100 ms on it stops nothing any more; its think frees it another 100 ms later, so its
    // event rides in two more frames' snapshots and a single lost one never hides the break
    const int number = wall->s.number;
    // Three frames end between the two 100 ms steps, when the brush is no longer solid but still
    // in use. The fourth reaches the second step.
    frames(3);
    EXPECT_TRUE(entity(number)->inuse);
    EXPECT_EQ(entity(number)->r.contents, 0);
    frames(1);
    EXPECT_FALSE(entity(number)->inuse) << "freed after its event";
}

// the largest "dmg": the splash still reaches dmg + 40 units, as far as the map goes, from an
// exploding brush and from an explosion target alike
class LargestSplash : public WorldDestructibles, public ::testing::WithParamInterface<const char*>
{
};

TEST_P(LargestSplash, ReachesAsFarAsItsRadius)
{
    gentity_t* source = named(GetParam());
    ASSERT_NE(source, nullptr);
    const int n = player("\\name\\Far", TEAM_ALLIES);
    runUntil(server.levelTime() + 200);
    // The wall's centre is 1500 units from here, and the explosion target at the map's origin
    // about 1527.
    standAt(n, -284, 1500);
    const int health = entity(n)->health;
    // Adding 40 to this value leaves the int range. Summed as an int it could wrap to a negative
    // radius that reaches nobody, so the test fails if the radius is worked out that way.
    source->damage = 2147483647;
    source->use(source, source, source);
    EXPECT_LT(entity(n)->health, health) << "about 1500 units away";
}

INSTANTIATE_TEST_SUITE_P(BrushAndTarget, LargestSplash, ::testing::Values("wall", "boom"));

TEST_F(WorldDestructibles, TargetedInfoNotnullSetsTheDebrisDirection)
{
    gentity_t* crate = named("crate");
    ASSERT_NE(crate, nullptr);
    crate->die(crate, crate, crate, 10, MOD_GRENADE);
    // The crate's centre is (416, 0, 16) and its target "mark" lies at (416, 500, 16), so the
    // direction between them is exactly +y.
    const float north[3] = {0, 1, 0};
    EXPECT_EQ(EventOf(crate), EV_EXPLODE);
    EXPECT_EQ(ParmOf(crate), DirToByte(north));
    EXPECT_EQ(crate->s.weapon, 1);
    EXPECT_TRUE(named("far")->takedamage) << "no radius damage from \"damage\" alone";
}

TEST_F(WorldDestructibles, EffectAndExplosionTargetsDefaultTheirMaterialsApart)
{
    gentity_t* fx = named("fx");
    gentity_t* boom = named("boom");
    ASSERT_TRUE(fx && boom);
    fx->use(fx, fx, fx);
    // The event comes from a separate temporary entity, so the result is looked up there and not
    // on the target itself.
    gentity_t* effect = lastTempEvent(EV_EFFECT);
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->s.frame, 5);
    EXPECT_EQ(effect->s.density, 15);

    boom->use(boom, boom, boom);
    gentity_t* rubble = lastTempEvent(EV_RUBBLE);
    ASSERT_NE(rubble, nullptr);
    EXPECT_EQ(rubble->s.frame, 0);
    EXPECT_EQ(rubble->s.density, 75);
    EXPECT_FLOAT_EQ(rubble->s.angles2[0], 1.0f);
    // The target has neither an angle nor a target of its own, and its debris then flies straight
    // up.
    const float up[3] = {0, 0, 1};
    EXPECT_EQ(rubble->s.eventParm, DirToByte(up));
}

TEST_F(WorldDestructibles, ConstructibleReadsStagesAndStartsUnbuilt)
{
    gentity_t* bridge = named("bridge");
    ASSERT_NE(bridge, nullptr);
    EXPECT_EQ(bridge->s.eType, ET_CONSTRUCTIBLE);
    EXPECT_EQ(bridge->s.teamNum, 1);
    // Two stages from "constages" plus the entity's own brush model, which is the last stage.
    EXPECT_EQ(bridge->count2, 3);
    // brush models in file order: stage1 *5, stage2 *6, des1 *7, des2 *8, own *9
    EXPECT_EQ(bridge->conbmodels[0], 5);
    EXPECT_EQ(bridge->conbmodels[1], 6);
    EXPECT_EQ(bridge->conbmodels[2], 9);
    // There is one destruction model fewer than there are stages: falling from 3 to 2 shows index
    // 1, from 2 to 1 index 0, and from 1 to 0 shows nothing.
    EXPECT_EQ(bridge->desbmodels[0], 7);
    EXPECT_EQ(bridge->desbmodels[1], 8);
    EXPECT_EQ(bridge->s.modelindex, 0);
    EXPECT_EQ(bridge->s.modelindex2, 5) << "the first stage is the ghost";
    EXPECT_FALSE(bridge->r.linked);
    EXPECT_EQ(bridge->health, 100);
    EXPECT_EQ(bridge->constructibleStats.duration, 5000);
    EXPECT_EQ(bridge->constructibleStats.weaponclass, 1);
    EXPECT_EQ(named("stage1"), nullptr) << "stage brush models delete themselves";
}

TEST_F(WorldDestructibles, StagedDestructionStepsDownAndCrushesAPlayerInTheNewModel)
{
    gentity_t* bridge = named("bridge");
    ASSERT_NE(bridge, nullptr);
    const int victim = player("\\name\\Victim", TEAM_ALLIES);
    runUntil(server.levelTime() + 200);

    // as finished by the engineer: the last stage stands built
    bridge->use(bridge, bridge, bridge);
    EXPECT_TRUE(bridge->r.linked);
    // grenadeFired holds the number of stages standing and angles2[1] marks the construction as
    // complete. Both are set by hand here to skip the building, and die reads its stage from them.
    bridge->grenadeFired = 3;
    bridge->s.angles2[1] = 1;

    // The middle of the bridge's footprint, at a height inside the 96 unit tall second destruction
    // model.
    standAt(victim, 132, 516);
    bridge->die(bridge, bridge, bridge, 500, MOD_DYNAMITE);
    EXPECT_EQ(bridge->scriptAccumBuffer[1], 1) << "destroyed final";
    EXPECT_EQ(bridge->grenadeFired, 2);
    EXPECT_EQ(bridge->s.modelindex, 8) << "the second destruction model";
    EXPECT_EQ(bridge->s.angles2[1], 0);
    EXPECT_LE(entity(victim)->health, 0) << "stuck in the new model: crushed";
    // The means of death differs from the MOD_DYNAMITE given to die, which shows that the new
    // model killed him and not the blast.
    EXPECT_EQ(client(victim)->lasthurt_mod, MOD_CRUSH_CONSTRUCTIONDEATH);

    bridge->die(bridge, bridge, bridge, 500, MOD_DYNAMITE);
    EXPECT_EQ(bridge->scriptAccumBuffer[2], 1) << "destroyed stage2";
    EXPECT_EQ(bridge->grenadeFired, 1);
    EXPECT_EQ(bridge->s.modelindex, 7);

    bridge->die(bridge, bridge, bridge, 500, MOD_DYNAMITE);
    EXPECT_EQ(bridge->scriptAccumBuffer[3], 1) << "the last stage raises death";
    EXPECT_EQ(bridge->grenadeFired, 0);
    EXPECT_EQ(bridge->s.modelindex, 0);
    EXPECT_EQ(bridge->s.modelindex2, 5);
    EXPECT_FALSE(bridge->r.linked) << "back to nothing built";
}

// what a destruction stage comes down on: a landmine stays where it lies (it only leaves the
// command maps), anything else is removed with an item pop
TEST_F(WorldDestructibles, AStageDownLeavesALandmineInPlaceAndPopsOtherBlockers)
{
    gentity_t* bridge = named("bridge");
    ASSERT_NE(bridge, nullptr);
    bridge->use(bridge, bridge, bridge);
    bridge->grenadeFired = 3;
    bridge->s.angles2[1] = 1;
    const struct
    {
        const char* name;
        int mod;
        bool stays;
    } cases[] = {{"blocker0", MOD_LANDMINE, true}, {"blocker1", MOD_DYNAMITE, false}};
    gentity_t* blockers[2];
    for (int i = 0; i < 2; i++)
    {
        // The blockers stand at x 120 and 144, both within the model's 100 to 164 and below its
        // top at 96, so the one stage change meets both.
        blockers[i] = missileAt(cases[i].name, cases[i].mod, 120.f + 24 * i, 516, 30);
        ASSERT_NE(blockers[i], nullptr);
    }
    bridge->die(bridge, bridge, bridge, 500, MOD_DYNAMITE);
    // Without the new model in place, a landmine that stays would prove nothing.
    ASSERT_EQ(bridge->s.modelindex, 8) << "the second destruction model, over both";
    for (int i = 0; i < 2; i++)
    {
        SCOPED_TRACE(cases[i].name);
        const vec3_t at = {120.f + 24 * i, 516, 30};
        // The type is checked along with inuse because a freed slot may already hold another
        // entity, such as the temporary one for the pop.
        EXPECT_EQ(blockers[i]->inuse && blockers[i]->s.eType == ET_MISSILE, cases[i].stays);
        EXPECT_EQ(eventsAt(EV_ITEM_POP, at), cases[i].stays ? 0 : 1);
    }
}

// the number of steps a construction of `duration` ms takes to complete a stage
int StepsToBuild(int duration)
{
    float progress = 0;
    // Starts at 1 because the call that completes the stage ends the loop without being counted in
    // it.
    int steps = 1;
    // The bound stops a duration that never completes from hanging the test; the result is then
    // 1000.
    while (!G_VKRAdvanceConstruction(duration, &progress) && steps < 1000)
        steps++;
    return steps;
}

TEST(ConstructionSteps, EachStepAddsOneHundredMillisecondsOfWork)
{
    // A step adds 255 * 100 / duration, and the stage is complete once 250 is passed. For 2500
    // that is 10.2 a step: 244.8 after 24 steps, 255 after 25.
    EXPECT_EQ(StepsToBuild(2500), 25);
    // At 5.1 a step, 49 steps give 249.9, just short of 250, so a 50th is needed.
    EXPECT_EQ(StepsToBuild(5000), 50);
    EXPECT_EQ(StepsToBuild(7500), 74) << "255 / 75 per step passes 250 on the 74th";
    float progress = 0;
    G_VKRAdvanceConstruction(5000, &progress);
    EXPECT_FLOAT_EQ(progress, 5.1f);
}

} // namespace

namespace
{
// a map of stage brush models "a" .. "e" and one constructible with the given stage keys
std::string StageMap(const std::string& keys)
{
    std::string map = "{\n\"classname\" \"worldspawn\"\nbox ( -512 -512 -16 ) ( 512 512 0 )\n}\n"
                      "{\n\"classname\" \"info_player_deathmatch\"\n\"origin\" \"400 400 25\"\n}\n";
    const char* names[] = {"a", "b", "c", "d", "e"};
    // Heights run from 8 to 40 in steps of 8, so no two stage models are alike.
    for (int i = 0; i < 5; i++)
        map += std::string("{\n\"classname\" \"func_brushmodel\"\n\"targetname\" \"") + names[i] +
               "\"\nbox ( 0 0 0 ) ( 16 16 " + std::to_string(8 * (i + 1)) + " )\n}\n";
    map += "{\n\"classname\" \"func_constructible\"\n\"targetname\" \"bridge\"\n"
           "\"spawnflags\" \"4\"\n" +
           keys + "box ( 0 0 0 ) ( 16 16 64 )\n}\n";
    return map;
}

using WorldStageKeys = WorldLevelTest;

// the stage lists are read 200 ms after spawn: their limits and counts end the level
TEST_F(WorldStageKeys, StageListsAreCountedAndLimited)
{
    struct Row
    {
        const char* keys;
        // The exact error text expected, where an empty string means that the level keeps running.
        const char* error;
    } rows[] = {
        {"\"constages\" \"a;b;\"\n\"desstages\" \"d;e;\"\n", ""},
        {"\"constages\" \"a;b;c;nothing;\"\n",
         "'func_constructible' has more than 2 targets in the constages key\n"},
        {"\"constages\" \"a;nothing;\"\n", ""},
        {"\"desstages\" \"d;\"\n",
         "'func_constructible' has 1 entries in the desstages and -1 targets in the constages "
         "key\n"},
        {"\"constages\" \"a;b;\"\n\"desstages\" \"d;\"\n",
         "'func_constructible' has 1 entries in the desstages and 2 targets in the constages "
         "key\n"},
    };
    for (const Row& row : rows)
    {
        ASSERT_NO_FATAL_FAILURE(writeMap("kv_stages", StageMap(row.keys).c_str()));
        // The start itself has to succeed in every row, since the stage lists are only read later,
        // by a think.
        ASSERT_TRUE(server.startMap("kv_stages")) << server.levelError();
        runUntil(server.levelTime() + 400);
        EXPECT_EQ(server.levelError(), row.error) << row.keys;
        // An error must also have stopped the level, and a row without one must have left it
        // running.
        EXPECT_EQ(server.levelRunning(), !row.error[0]) << row.keys;
    }
    start(); // a level without faults to end the test
}

// a use within the delay of the last one is ignored, the end of the delay included
TEST_F(WorldStageKeys, InvisibleUserWaitsItsWholeDelay)
{
    const char* map = R"(
{
"classname" "worldspawn"
box ( -512 -512 -16 ) ( 512 512 0 )
}
{
"classname" "info_player_deathmatch"
"origin" "400 400 25"
}
{
"classname" "func_invisible_user"
"targetname" "switch"
"scriptName" "switch"
"delay" "1"
box ( 0 0 0 ) ( 16 16 64 )
}
)";
    ASSERT_NO_FATAL_FAILURE(writeMap("kv_switch", map));
    writeFile("maps/kv_switch.script",
              "switch\n{\n\tactivate allies\n\t{\n\t\taccum 0 inc 1\n\t}\n}\n");
    ASSERT_TRUE(server.startMap("kv_switch")) << server.levelError();
    // The script answers only to "activate allies", so the user has to be an Allied player.
    const int n = player(TEAM_ALLIES, "User");
    ASSERT_GE(n, 0);
    gentity_t* user = named("switch");
    ASSERT_NE(user, nullptr);
    gentity_t* by = entity(n);
    runUntil(server.levelTime() + 200);

    const int first = server.levelTime();
    user->use(user, by, by);
    EXPECT_EQ(user->scriptAccumBuffer[0], 1);
    runUntil(first + 1000);
    // Pins the second use to the very last millisecond of the delay. Had the clock run past it,
    // the use would rightly be accepted and the edge left untested.
    ASSERT_EQ(server.levelTime(), first + 1000);
    user->use(user, by, by);
    EXPECT_EQ(user->scriptAccumBuffer[0], 1) << "the delay has not passed yet";
    frames(1);
    // Accepted one frame after the delay, which also shows that the ignored use did not start the
    // delay anew.
    user->use(user, by, by);
    EXPECT_EQ(user->scriptAccumBuffer[0], 2);
}
} // namespace
