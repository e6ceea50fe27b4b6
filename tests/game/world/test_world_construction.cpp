// Construction by the engineer's tool in the real module: engineers hold the
// pliers inside an objective shared by two team constructibles of three stages
// and press attack frame by frame; stages build, decay, are dynamited, defused
// and destroyed again.
#include <algorithm>
#include <cstring>

#include "bg_weapondefs.h"
#include "world_level.h"

namespace
{

// clang-format off
// brush models in file order: a1 *1, a2 *2, ad1 *3, ad2 *4, b1 *5, b2 *6, bd1 *7,
// bd2 *8, the Axis bridge *9, the Allied bridge *10
const char* const kConstructionMap = R"(
{
"classname" "worldspawn"
box ( -2048 -2048 -16 ) ( 2048 2048 0 )
}
{
"classname" "info_player_deathmatch"
"origin" "1000 1000 25"
}
{
"classname" "func_brushmodel"
"targetname" "a1"
box ( 100 -32 0 ) ( 300 32 16 )
}
{
"classname" "func_brushmodel"
"targetname" "a2"
box ( 100 -32 0 ) ( 300 32 32 )
}
{
"classname" "func_brushmodel"
"targetname" "ad1"
box ( 100 -32 0 ) ( 300 32 8 )
}
{
"classname" "func_brushmodel"
"targetname" "ad2"
box ( 100 -32 0 ) ( 300 32 24 )
}
{
"classname" "func_brushmodel"
"targetname" "b1"
box ( 100 -32 0 ) ( 300 32 16 )
}
{
"classname" "func_brushmodel"
"targetname" "b2"
box ( 100 -32 0 ) ( 300 32 32 )
}
{
"classname" "func_brushmodel"
"targetname" "bd1"
box ( 100 -32 0 ) ( 300 32 8 )
}
{
"classname" "func_brushmodel"
"targetname" "bd2"
box ( 100 -32 0 ) ( 300 32 24 )
}
{
"classname" "func_constructible"
"targetname" "bridge"
"scriptName" "axisbridge"
"track" "bridge"
"spawnflags" "4"
"constages" "a1;a2;"
"desstages" "ad1;ad2;"
"constructible_class" "2"
"constructible_duration" "2500"
box ( 100 -32 0 ) ( 300 32 48 )
}
{
"classname" "func_constructible"
"targetname" "bridge"
"scriptName" "alliedbridge"
"track" "bridge"
"spawnflags" "8"
"constages" "b1;b2;"
"desstages" "bd1;bd2;"
"constructible_class" "2"
"constructible_duration" "7500"
box ( 100 -32 0 ) ( 300 32 48 )
}
{
"classname" "trigger_objective_info"
"target" "bridge"
"track" "the bridge"
box ( 0 -150 0 ) ( 400 150 128 )
}
{
"classname" "info_notnull"
"targetname" "charge"
"origin" "-1000 -1000 0"
}
{
"classname" "info_notnull"
"targetname" "blocker0"
"origin" "-1000 -900 0"
}
{
"classname" "info_notnull"
"targetname" "blocker1"
"origin" "-1000 -800 0"
}
)";

// Each event adds one to an accumulator of its own, so a test reads from scriptAccumBuffer how
// often the event ran: 0 for buildstart, 1 to 3 for the three built events, 4 decayed, 5 failed, 6
// dynamited, 7 defused. Both bridges share the targetname "bridge"; the scriptName tells them
// apart, and the Axis bridge alone has a block here.
const char* const kConstructionScript = R"(
axisbridge
{
    buildstart stage1
    {
        accum 0 inc 1
    }
    built stage1
    {
        accum 1 inc 1
    }
    built stage2
    {
        accum 2 inc 1
    }
    built final
    {
        accum 3 inc 1
    }
    decayed stage1
    {
        accum 4 inc 1
    }
    failed
    {
        accum 5 inc 1
    }
    dynamited
    {
        accum 6 inc 1
    }
    defused
    {
        accum 7 inc 1
    }
}
)";
// clang-format on

constexpr int kPliers = 21;

// Holds a running level with both bridges and one player for each team. The helpers build on each
// other: stand places a player, think sends one command, buildStep repeats think until the bridge
// changes, and buildStage repeats buildStep until a stage stands.
class WorldConstruction : public WorldLevelTest
{
  protected:
    void SetUp() override
    {
        // A fatal failure inside a called function only leaves that function, so the macro is
        // needed to end SetUp as well.
        ASSERT_NO_FATAL_FAILURE(WorldLevelTest::SetUp());
        ASSERT_NO_FATAL_FAILURE(writeMap("kv_build", kConstructionMap));
        writeFile("maps/kv_build.script", kConstructionScript);
        server.executeCommand("set dedicated 1"); // log lines on the console
        ASSERT_NO_FATAL_FAILURE(startLevel("kv_build"));
        runUntil(server.levelTime() + 400); // stages read, objective set up
        axisBridge = ofClass("func_constructible", 0);
        alliedBridge = ofClass("func_constructible", 1);
        ASSERT_TRUE(axisBridge && alliedBridge);
        // The pointers come in entity order, which says nothing about the team. Sorting them by
        // teamNum here lets the tests rely on the names.
        if (axisBridge->s.teamNum != TEAM_AXIS)
            std::swap(axisBridge, alliedBridge);
        engineer = player("\\name\\Builder", TEAM_AXIS);
        rival = player("\\name\\Rival", TEAM_ALLIES);
    }

    int player(const char* name, team_t team)
    {
        int n = connect(name);
        EXPECT_GE(n, 0);
        enter(n, team, 0);
        runUntil(server.levelTime() + 100);
        return n;
    }

    // stands at (x, y) with the pliers in hand, looking along +x and down by `pitch`
    void stand(int n, float x, float y, float pitch = 0)
    {
        // The position goes straight into the player state, so no walking is needed. Clearing the
        // velocity keeps the player from sliding off the spot during the next move.
        playerState_t* ps = &client(n)->ps;
        ps->origin[0] = x;
        ps->origin[1] = y;
        ps->origin[2] = 25;
        VectorClear(ps->velocity);
        // The view is the command's angles plus these deltas. Since think leaves the command's
        // angles at zero, the deltas alone decide where the player looks.
        ps->delta_angles[PITCH] = ANGLE2SHORT(pitch);
        ps->delta_angles[YAW] = 0;
        COM_BitSet(ps->weapons, kPliers);
        ps->weapon = kPliers;
        entity(n)->s.weapon = kPliers;
        // Ready, with no weapon time left, the tool is not held back by a weapon change or an
        // earlier use.
        ps->weaponstate = WEAPON_READY;
        ps->weaponTime = 0;
        // Clip and reserve are reached through the lookup functions because a weapon need not
        // index its own ammunition slot.
        ps->ammoclip[VKR_BG_FindClipForWeapon(kPliers)] = 5;
        ps->ammo[VKR_BG_FindAmmoForWeapon(kPliers)] = 50;
        // One command without attack lets the module run a move from the new place before the test
        // presses the button.
        think(n, false);
    }
    void think(int n, bool attack)
    {
        usercmd_t cmd = {};
        // A command has to be later than the one before, or its move covers no time. Two thinks in
        // the same frame at level time 1000 are therefore sent as 1000 and 1001; after the next
        // frame the level time leads again.
        cmd.serverTime = std::max(server.levelTime(), lastTime[n] + 1);
        lastTime[n] = cmd.serverTime;
        cmd.buttons = attack ? BUTTON_ATTACK : 0;
        // The command must name the weapon in hand, otherwise the move would start changing to
        // another one.
        cmd.weapon = kPliers;
        server.clientThink(n, cmd);
    }
    // a full charge bar
    void charge(int n) { client(n)->ps.classWeaponTime = -999999; }

    // one step of building: attack held frame by frame until the progress or the stage moves
    bool buildStep(int n, gentity_t* c)
    {
        // All three values are watched because progress alone is not enough: it returns to 0 when
        // a stage stands, while the stage number rises with the first step of a stage and the
        // model changes at its end.
        const float progress = c->s.angles2[0];
        const int stage = c->grenadeFired;
        const int model = c->s.modelindex;
        // a new stage waits 500 ms after the last step of the one before
        for (int i = 0; i < 20; i++)
        {
            // Filled up before each attack, so that an empty bar is not what holds the step back.
            charge(n);
            think(n, true);
            // Returning before runFrame leaves the level time at the moment of the step. A caller
            // may take server.levelTime() as the time of the last step, as the decay test does.
            if (c->s.angles2[0] != progress || c->grenadeFired != stage || c->s.modelindex != model)
                return true;
            server.runFrame();
        }
        // Twenty attacks in a row changed nothing, so the caller learns that building is blocked
        // instead of waiting on.
        return false;
    }
    // the steps until the current stage stands (its model set and progress back to 0)
    int buildStage(int n, gentity_t* c)
    {
        // grenadeFired already rises with the first step of a stage, so the stage to wait for is
        // one above the value on entry. This has to be read between stages; in the middle of one
        // it would aim at the stage after it.
        const int stage = c->grenadeFired + 1;
        int steps = 0;
        // The limit lies well above the 25 and 74 steps that the two durations need, and only ends
        // a loop that makes no headway.
        while (steps < 200)
        {
            if (!buildStep(n, c))
                return -1;
            steps++;
            // The stage number alone would stop too early. From an untouched bridge the first step
            // gives stage 1 with progress above 0; the 25th brings progress back to 0 and sets
            // model 1, and only then do all three conditions hold.
            if (c->grenadeFired == stage && c->s.angles2[0] == 0 && c->s.modelindex)
                return steps;
        }
        return -1;
    }
    // Sorted by team in SetUp, whatever order the map spawned them in.
    gentity_t* axisBridge = nullptr;
    gentity_t* alliedBridge = nullptr;
    int engineer = -1;
    int rival = -1;
    // Server time of the last command of each client, kept so that think can go past it.
    int lastTime[MAX_CLIENTS] = {};
};

// Runs the Axis bridge through all its stages. 25 steps for 2500 ms means that one step is worth
// 100 ms of the duration.
TEST_F(WorldConstruction, ChargedStepsBuildEachStageByItsDuration)
{
    // a 2500 ms construction takes 25 steps a stage, a 7500 ms one 74
    stand(engineer, 50, 100);
    EXPECT_EQ(buildStage(engineer, axisBridge), 25);
    EXPECT_EQ(axisBridge->scriptAccumBuffer[0], 1) << "buildstart stage1";
    EXPECT_EQ(axisBridge->scriptAccumBuffer[1], 1) << "built stage1";
    // The model index is the number of the brush model in map order, so a1 gives 1, a2 gives 2 and
    // the bridge's own brush gives 9.
    EXPECT_EQ(axisBridge->s.modelindex, 1) << "*1, the first stage";
    EXPECT_EQ(axisBridge->entstate, STATE_DEFAULT);
    EXPECT_EQ(axisBridge->s.angles2[1], 0) << "not yet the last stage";
    EXPECT_EQ(buildStage(engineer, axisBridge), 25);
    EXPECT_EQ(axisBridge->scriptAccumBuffer[2], 1) << "built stage2";
    EXPECT_EQ(axisBridge->s.modelindex, 2);
    // "constages" names only two models, yet there are three stages: the last one is the
    // constructible's own brush, and it is the one that runs "built final".
    EXPECT_EQ(buildStage(engineer, axisBridge), 25);
    EXPECT_EQ(axisBridge->scriptAccumBuffer[3], 1) << "built final";
    EXPECT_EQ(axisBridge->s.modelindex, 9) << "its own model last";
    EXPECT_EQ(axisBridge->s.angles2[1], 1) << "built";
    EXPECT_TRUE(axisBridge->takedamage);
}

// the objective's indicator marks the unbuilt bridge for both teams until it stands
// the script's "construct" on a bridge nobody has begun: its first stage stands at once, as
// an engineer's steps would have left it
TEST_F(WorldLevelTest, TheScriptsConstructBuildsTheFirstStageOfAnUnstartedConstructible)
{
    // The shared map has no script_multiplayer. It is appended here for the game_manager block in
    // the script below.
    const std::string map = std::string(kConstructionMap) + R"(
{
"classname" "script_multiplayer"
"origin" "0 0 300"
}
)";
    ASSERT_NO_FATAL_FAILURE(writeMap("kv_autobuild", map.c_str()));
    // The wait of 500 ms leaves the constructibles time to read their stages before "construct"
    // needs them; SetUp allows 400 ms for the same work.
    writeFile("maps/kv_autobuild.script", R"(
game_manager
{
    spawn
    {
        wait 500
        construct bridge
    }
}
axisbridge
{
    built stage1
    {
        accum 1 inc 1
    }
}
)");
    ASSERT_NO_FATAL_FAILURE(startLevel("kv_autobuild"));
    // Twice the script's wait, so "construct" has run by the time the bridge is examined.
    runUntil(server.levelTime() + 1000);
    gentity_t* bridge = named("bridge"); // the first of the two: the Axis bridge
    ASSERT_TRUE(bridge);
    ASSERT_EQ(bridge->s.teamNum, TEAM_AXIS);
    EXPECT_EQ(bridge->grenadeFired, 1);
    EXPECT_EQ(bridge->s.modelindex, 1) << "*1, the first stage";
    EXPECT_EQ(bridge->scriptAccumBuffer[1], 1) << "built stage1";
    EXPECT_EQ(bridge->entstate, STATE_DEFAULT);
    EXPECT_EQ(bridge->s.angles2[1], 0) << "not yet the last stage";
}

// what the script's "construct" puts a stage on: a landmine is removed without an item pop,
// anything else with one
TEST_F(WorldLevelTest, AConstructedStageRemovesALandmineQuietlyAndPopsOtherBlockers)
{
    const std::string map = std::string(kConstructionMap) + R"(
{
"classname" "script_multiplayer"
"origin" "0 0 300"
}
)";
    ASSERT_NO_FATAL_FAILURE(writeMap("kv_autobuild", map.c_str()));
    writeFile("maps/kv_autobuild.script", R"(
game_manager
{
    spawn
    {
        wait 500
        construct bridge
    }
}
)");
    ASSERT_NO_FATAL_FAILURE(startLevel("kv_autobuild"));
    const struct
    {
        // Name of the map entity to turn into a blocker, its means of death, and the number of
        // item pops expected where it lay.
        const char* name;
        int mod;
        int pops;
    } cases[] = {{"blocker0", MOD_LANDMINE, 0}, {"blocker1", MOD_DYNAMITE, 1}};
    gentity_t* blockers[2];
    for (int i = 0; i < 2; i++)
    {
        // The blockers lie at x 150 and x 250, both within the first stage's box from 100 to 300.
        // They are put there before the script's 500 ms wait is over, so the stage comes up on top
        // of them.
        blockers[i] = missileAt(cases[i].name, cases[i].mod, 150.f + 100 * i, 0, 4);
        ASSERT_NE(blockers[i], nullptr);
    }
    gentity_t* bridge = named("bridge");
    ASSERT_TRUE(bridge);
    const int until = server.levelTime() + 1000;
    // Stops in the very frame the stage appears, while the short-lived event entity of the pop
    // still exists. The time limit ends the loop if "construct" has no effect.
    while (bridge->grenadeFired == 0 && server.levelTime() < until)
        server.runFrame();
    ASSERT_EQ(bridge->s.modelindex, 1) << "*1, the first stage";
    for (int i = 0; i < 2; i++)
    {
        SCOPED_TRACE(cases[i].name);
        const vec3_t at = {150.f + 100 * i, 0, 4};
        // The freed slot may already belong to another entity, so being in use is not enough to
        // say that the blocker survived; it must still be a missile too.
        EXPECT_FALSE(blockers[i]->inuse && blockers[i]->s.eType == ET_MISSILE);
        EXPECT_EQ(eventsAt(EV_ITEM_POP, at), cases[i].pops);
    }
}

TEST_F(WorldConstruction, IndicatorMarksTheUnbuiltBridgeUntilItIsBuilt)
{
    gentity_t* objective = ofClass("trigger_objective_info");
    gentity_t* indicator = ofClass("constructible_indicator");
    ASSERT_NE(objective, nullptr);
    ASSERT_NE(indicator, nullptr);
    EXPECT_EQ(indicator->s.eType, ET_CONSTRUCTIBLE_INDICATOR);
    EXPECT_EQ(indicator->r.svFlags, 32) << "sent to every client";
    EXPECT_EQ(indicator->s.teamNum, 3) << "no stage of either bridge built";
    EXPECT_EQ(indicator->r.ownerNum, objective->s.number);
    EXPECT_EQ(indicator->parent, objective);
    // Objective and indicator refer to each other, the objective by entity number in count2. That
    // number has to go back to 0 with the indicator, which the end of this test checks.
    EXPECT_EQ(objective->count2, indicator->s.number);
    EXPECT_EQ(indicator->s.effect1Time, objective->constructibleStats.weaponclass);
    // the centre of the objective's box (0 -150 0) .. (400 150 128)
    EXPECT_FLOAT_EQ(indicator->s.pos.trBase[0], 200);
    EXPECT_FLOAT_EQ(indicator->s.pos.trBase[1], 0);
    EXPECT_FLOAT_EQ(indicator->s.pos.trBase[2], 64);

    // A slot can be given to a new entity after the indicator is freed. The number together with
    // the spawn count identifies this one indicator.
    const int number = indicator->s.number;
    const int spawnCount = indicator->spawnCount;
    stand(engineer, 50, 100);
    for (int stage = 0; stage < 3; stage++)
        ASSERT_GT(buildStage(engineer, axisBridge), 0);
    ASSERT_EQ(axisBridge->s.angles2[1], 1);
    // Gives the level some frames to notice that the bridge is finished and to remove the
    // indicator.
    runUntil(server.levelTime() + 200);
    EXPECT_FALSE(entity(number)->inuse && entity(number)->spawnCount == spawnCount)
        << "gone once the bridge stands";
    EXPECT_EQ(objective->count2, 0);
}

TEST_F(WorldConstruction, TheOtherTeamCannotStartOnceOneTeamHasBegun)
{
    stand(engineer, 50, 100);
    // A single step, far from a finished stage, is already enough to claim the objective for one
    // team.
    ASSERT_TRUE(buildStep(engineer, axisBridge));
    stand(rival, 50, -100);
    for (int i = 0; i < 10; i++)
    {
        // With a full bar, and standing inside the objective's box, the rival has only the other
        // team's start in his way.
        charge(rival);
        think(rival, true);
        server.runFrame();
    }
    EXPECT_EQ(alliedBridge->grenadeFired, 0);
    EXPECT_EQ(alliedBridge->s.angles2[0], 0);
}

TEST_F(WorldConstruction, WithoutChargeTheToolDoesNothing)
{
    stand(engineer, 50, 100);
    for (int i = 0; i < 10; i++)
    {
        // Set anew before each attack because the bar fills as level time passes; setting it once
        // would give the engineer some charge by the later attacks.
        client(engineer)->ps.classWeaponTime = server.levelTime(); // an empty bar
        think(engineer, true);
        server.runFrame();
    }
    EXPECT_EQ(axisBridge->s.angles2[0], 0);
    EXPECT_EQ(axisBridge->grenadeFired, 0);
}

// a stage being built is a non-solid brush for the client's prediction too, and stops being
// one once it stands; the mover's stop-on-contact bit is not the sign
TEST_F(WorldConstruction, AStageBeingBuiltIsMarkedAsANonSolidBrush)
{
    // The bit is spelled out here so that the test can show it stays clear both during building
    // and afterwards.
    const int stopOnContact = 0x10000000;
    EXPECT_EQ(axisBridge->s.eFlags & EFL_NONSOLID_BMODEL, 0) << "nothing started";
    stand(engineer, 50, 100);
    ASSERT_TRUE(buildStep(engineer, axisBridge));
    ASSERT_EQ(axisBridge->entstate, STATE_UNDERCONSTRUCTION);
    EXPECT_EQ(axisBridge->r.contents, 0);
    EXPECT_EQ(axisBridge->s.eFlags & EFL_NONSOLID_BMODEL, EFL_NONSOLID_BMODEL);
    EXPECT_EQ(axisBridge->s.eFlags & stopOnContact, 0);
    // The first step has already put grenadeFired at 1, so it is the return of progress to 0 that
    // ends this loop.
    while (axisBridge->grenadeFired < 1 || axisBridge->s.angles2[0] != 0)
        ASSERT_TRUE(buildStep(engineer, axisBridge));
    ASSERT_EQ(axisBridge->entstate, STATE_DEFAULT);
    EXPECT_NE(axisBridge->r.contents, 0);
    EXPECT_EQ(axisBridge->s.eFlags & (EFL_NONSOLID_BMODEL | stopOnContact), 0) << "standing: solid";
}

TEST_F(WorldConstruction, AnAbandonedStageDecaysAfterThirtySeconds)
{
    stand(engineer, 50, 100);
    // Five of the 25 steps, so the first stage is begun but cannot stand.
    for (int i = 0; i < 5; i++)
        ASSERT_TRUE(buildStep(engineer, axisBridge));
    EXPECT_EQ(axisBridge->entstate, STATE_UNDERCONSTRUCTION);
    // buildStep does not advance the level after its step, so this is the exact time from which
    // the thirty seconds are measured.
    const int last = server.levelTime();
    // Far outside the objective's box, so nothing more is added to the stage.
    stand(engineer, 1000, 1000);
    runUntil(last + 29000);
    EXPECT_EQ(axisBridge->scriptAccumBuffer[4], 0) << "not before 30 s";
    runUntil(last + 30500);
    EXPECT_EQ(axisBridge->scriptAccumBuffer[4], 1) << "decayed stage1";
    // No finished stage was left to fall back to, so the whole construction counts as failed in
    // addition to the decay of stage 1.
    EXPECT_EQ(axisBridge->scriptAccumBuffer[5], 1) << "failed";
    EXPECT_EQ(axisBridge->s.angles2[0], 0);
    EXPECT_EQ(axisBridge->grenadeFired, 0);
    EXPECT_EQ(axisBridge->entstate, STATE_DEFAULT);

    // the other team may start now
    stand(rival, 50, -100);
    // The same attempt that is refused while the Axis stage is under way now succeeds, because the
    // decay has released the objective.
    EXPECT_TRUE(buildStep(rival, alliedBridge));
    EXPECT_EQ(alliedBridge->grenadeFired, 1);
}

TEST_F(WorldConstruction, UsingAStandingConstructibleResetsItThroughTheWorldModel)
{
    stand(engineer, 50, 100);
    ASSERT_EQ(buildStage(engineer, axisBridge), 25);
    ASSERT_EQ(axisBridge->s.modelindex, 1);
    // Kept to show below that the reset installs a different use function.
    void (*standing)(gentity_t*, gentity_t*, gentity_t*) = axisBridge->use;
    axisBridge->use(axisBridge, entity(engineer), entity(engineer));
    // the final model, then "*0", which the host takes as the world's own
    EXPECT_FALSE(printed("trap_SetBrushModel")) << server.consoleText();
    EXPECT_EQ(axisBridge->s.modelindex, 0);
    EXPECT_EQ(axisBridge->s.modelindex2, 1) << "the first stage's model is next";
    EXPECT_EQ(axisBridge->s.angles2[0], 0);
    EXPECT_EQ(axisBridge->grenadeFired, 0);
    EXPECT_FALSE(axisBridge->r.linked);
    EXPECT_NE(axisBridge->use, standing);
}

TEST_F(WorldConstruction, DynamiteAtTheBuiltBridgeIsDefusedByItsBuildersAndLogged)
{
    stand(engineer, 50, 100);
    ASSERT_EQ(buildStage(engineer, axisBridge), 25);

    // the rival arms his charge beside the enemy's first stage, outside the objective
    gentity_t* d = named("charge");
    ASSERT_NE(d, nullptr);
    // A plain info_notnull is dressed up by hand as a planted charge, so the test needs no
    // throwing and no flight.
    d->s.eType = ET_MISSILE;
    d->methodOfDeath = d->splashMethodOfDeath = MOD_DYNAMITE;
    d->s.weapon = 15;
    // The extra 4 marks a charge that is not armed yet. Arming brings the value down to plain
    // TEAM_ALLIES, which is what the loop below waits for.
    d->s.teamNum = TEAM_ALLIES + 4;
    d->health = 245;
    d->splashRadius = 400;
    d->parent = entity(rival);
    d->r.ownerNum = ENTITYNUM_NONE;
    d->r.contents = 0x4000000;
    VectorSet(d->r.mins, -12, -12, 0);
    VectorSet(d->r.maxs, 12, 12, 20);
    // y 220 is 70 units beyond the objective's edge at 150, but only 188 from the bridge's side at
    // 32 and so well within the splash radius of 400.
    VectorSet(d->r.currentOrigin, 200, 220, 0);
    VectorCopy(d->r.currentOrigin, d->s.pos.trBase);
    intptr_t args[2] = {(intptr_t)d, -1337};
    // Linking works out the absolute bounds from the origin and box set above, so it has to come
    // after them. Until then the tool's trace could not hit the charge.
    server.dispatch(32, args); // linked

    // The charge's box begins at x 200 - 12 = 188, eight units ahead, so a view 80 degrees down
    // along +x meets it.
    stand(rival, 180, 220, 80);
    for (int i = 0; i < 10 && d->s.teamNum != TEAM_ALLIES; i++)
    {
        think(rival, true);
        server.runFrame();
    }
    ASSERT_EQ(d->s.teamNum, TEAM_ALLIES) << "armed";
    EXPECT_EQ(axisBridge->scriptAccumBuffer[6], 1) << "\"dynamited\" on the enemy's construction";

    // The rival has to clear the spot first, because the engineer takes the very same place.
    stand(rival, 1000, 1000);
    stand(engineer, 180, 220, 80);
    runUntil(d->timestamp + 50);
    think(engineer, false);
    for (int i = 0; i < 10 && d->health != 255; i++)
    {
        think(engineer, true);
        server.runFrame();
    }
    EXPECT_EQ(d->health, 255) << "defused";
    EXPECT_EQ(axisBridge->scriptAccumBuffer[7], 1) << "\"defused\" on the construction";
    // The line carries the client number of the engineer who defused. It can be read from the
    // console because SetUp sets "dedicated" to 1.
    EXPECT_TRUE(printed("Dynamite_Diffuse: " + std::to_string(engineer) + "\n"));
}

// clang-format off
// a built, destructible wall of team 1 whose objective info carries the flags given
const char* const kIdleObjectiveMap = R"(
{
"classname" "worldspawn"
box ( -2048 -2048 -16 ) ( 2048 2048 0 )
}
{
"classname" "info_player_deathmatch"
"origin" "1000 1000 25"
}
{
"classname" "func_constructible"
"targetname" "wall"
"spawnflags" "5"
box ( 100 -32 0 ) ( 300 32 48 )
}
{
"classname" "trigger_objective_info"
"target" "wall"
"track" "the wall"
"spawnflags" "FLAGS"
box ( 0 -150 0 ) ( 400 150 128 )
}
)";
// clang-format on

class WorldIdleObjective : public WorldLevelTest
{
};

// an objective info that does nothing in the game type leaves its built wall without a
// parent, with one warning; the level goes on
TEST_F(WorldIdleObjective, BuiltConstructibleStaysWithoutParentWhereItsObjectiveDoesNothing)
{
    // Matched as a whole line, colour code and newline included, so that the loop below can count
    // its exact repeats.
    const char* const warning =
        "^3WARNING: 'func_constructible' 'wall' has no objective in this game type\n";
    const struct
    {
        const char* gametype;
        const char* flags;
        // True where the objective does nothing. Flag 64 idles it in game type 5 but not in 2, and
        // flag 128 does in 2; in type 7 it is idle without any flag. The last case is the
        // counterpart that must keep its parent.
        bool idle;
    } cases[] = {{"7", "0", true}, {"5", "64", true}, {"2", "128", true}, {"2", "64", false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string("game type ") + c.gametype + ", flags " + c.flags);
        std::string text = kIdleObjectiveMap;
        // The word stands in the map text only once, and its five letters are replaced by the
        // case's number.
        text.replace(text.find("FLAGS"), 5, c.flags);
        ASSERT_NO_FATAL_FAILURE(writeMap("kv_idle", text.c_str()));
        // The old level is closed before the game type changes, so each case starts from a fresh
        // level under its own settings.
        server.shutdownLevel();
        server.executeCommand(std::string("set g_gametype ") + c.gametype);
        server.cvars().set("gamestate", "0", HOST_SET_MODULE);
        // The console text grows over all cases; only what is printed after this point belongs to
        // the present one.
        const size_t printedBefore = server.consoleText().size();
        ASSERT_NO_FATAL_FAILURE(startLevel("kv_idle"));
        runUntil(server.levelTime() + 1000);
        EXPECT_EQ(server.levelError(), "");
        gentity_t* wall = ofClass("func_constructible");
        ASSERT_NE(wall, nullptr);
        EXPECT_EQ(wall->s.angles2[1], 1) << "built";
        EXPECT_NE(wall->die, nullptr);
        const std::string said = server.consoleText().substr(printedBefore);
        size_t warnings = 0;
        // Each search starts one character past the last hit, so a repeated warning is counted
        // again and the test can insist on exactly one.
        for (size_t at = said.find(warning); at != std::string::npos;
             at = said.find(warning, at + 1))
            warnings++;
        if (c.idle)
        {
            EXPECT_EQ(wall->parent, nullptr);
            EXPECT_EQ(ofClass("explosive_indicator"), nullptr);
            EXPECT_EQ(warnings, 1u) << said;
            // blown up, it is gone and the level goes on
            wall->die(wall, wall, wall, 9999, MOD_DYNAMITE);
            frames(3);
            EXPECT_FALSE(wall->r.linked);
            EXPECT_EQ(server.levelError(), "");
        }
        else
        {
            // The working objective shows that the missing parent and the warning above come from
            // the idle flags and not from the map.
            EXPECT_EQ(wall->parent, ofClass("trigger_objective_info"));
            EXPECT_NE(ofClass("explosive_indicator"), nullptr);
            EXPECT_EQ(warnings, 0u) << said;
        }
    }
}

} // namespace
