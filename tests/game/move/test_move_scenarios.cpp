// Scripted command sequences in small brush worlds. Each scenario checks the
// behaviour it is about and compares the whole per-command dump with a
// reviewed golden file. The golden files hold the binary128 results (native
// and 64-bit ARM must match them bit for bit); the 32-bit ARM build computes in
// double and is held to the behavioural checks only.
#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "move_rig.h"
#include "rig_support.h"

#include "k_shared.h"

using namespace movetest;

namespace
{

#if KEXT_BINARY128
#define EXPECT_GOLDEN(name, rig) EXPECT_TRUE(MatchesGolden(name, (rig).Dump()))
#else
#define EXPECT_GOLDEN(name, rig) (void)(rig)
#endif

// the weapon step finishes a change to the set-up weapon in the next command
void SetUpWeapon(MoveRig* rig, int weapon)
{
    COM_BitSet(rig->ps.weapons, weapon);
    rig->ps.nextWeapon = weapon;
    rig->ps.weaponstate = WEAPON_DROPPING;
    rig->ps.weaponTime = 0;
}

void AddFloor(BrushWorld* w)
{
    w->AddBox(-2048, -2048, -16, 2048, 2048, 0, CONTENTS_SOLID);
}

int CountEvents(const MoveRig& rig, int event)
{
    int n = 0;
    const std::string prefix = std::to_string(event) + ":";
    for (const std::string& e : rig.Events())
    {
        n += e.compare(0, prefix.size(), prefix) == 0;
    }
    return n;
}

TEST(MOVE_SUITE(MoveScenario), WalkIntoAWallStopsAtItAndSlidesAlongIt)
{
    BrushWorld w;
    AddFloor(&w);
    w.AddBox(200, -2048, 0, 232, 2048, 256, CONTENTS_SOLID);
    MoveRig rig(&w);
    rig.Spawn(0, 0, kStandZ, 0);

    rig.Repeat(Forward(0), 90);
    EXPECT_LE(rig.ps.origin[0], 200 - 15);
    EXPECT_GT(rig.ps.origin[0], 200 - 15 - 1);
    EXPECT_EQ(rig.ps.velocity[0], 0.0f);
    EXPECT_EQ(rig.ps.groundEntityNum, ENTITYNUM_WORLD);
    EXPECT_EQ(rig.ps.origin[2], kStandZ);

    // at an angle the part along the wall keeps going
    const float y = rig.ps.origin[1];
    rig.Repeat(Forward(30), 40);
    EXPECT_LE(rig.ps.origin[0], 200 - 15);
    EXPECT_GT(rig.ps.origin[1], y + 50);
    EXPECT_GT(rig.ps.velocity[1], 0.0f);
    for (const std::string& e : rig.Events())
    {
        // footsteps only: running (1) and, above 220 units per second, fast (145)
        EXPECT_TRUE(e.compare(0, 2, "1:") == 0 || e.compare(0, 4, "145:") == 0) << e;
    }
    EXPECT_GOLDEN("walk_into_wall", rig);
}

TEST(MOVE_SUITE(MoveScenario), StepsOf8And16AreClimbedWithTheirEvents)
{
    BrushWorld w;
    AddFloor(&w);
    w.AddBox(100, -2048, -16, 2048, 2048, 8, CONTENTS_SOLID);
    w.AddBox(300, -2048, -16, 2048, 2048, 24, CONTENTS_SOLID);
    MoveRig rig(&w);
    rig.Spawn(0, 0, kStandZ, 0);

    rig.Repeat(Forward(0), 100);
    EXPECT_EQ(CountEvents(rig, EV_STEP_8), 1);
    EXPECT_EQ(CountEvents(rig, EV_STEP_16), 1);
    EXPECT_FALSE(rig.Saw(EV_STEP_4) || rig.Saw(EV_STEP_12));
    EXPECT_GT(rig.ps.origin[0], 400);
    EXPECT_NEAR(rig.ps.origin[2], 24 + kStandZ, 0.01);
    EXPECT_EQ(rig.ps.groundEntityNum, ENTITYNUM_WORLD);
    EXPECT_GOLDEN("steps_8_16", rig);
}

TEST(MOVE_SUITE(MoveScenario), RampIsWalkedWithoutSteps)
{
    BrushWorld w;
    AddFloor(&w);
    w.AddRamp(64, -2048, 0, 264, 2048, 64, CONTENTS_SOLID); // about 18 degrees
    w.AddBox(264, -2048, -16, 2048, 2048, 64, CONTENTS_SOLID);
    MoveRig rig(&w);
    rig.Spawn(0, 0, kStandZ, 0);

    rig.Repeat(Forward(0), 100);
    EXPECT_GT(rig.ps.origin[0], 300);
    EXPECT_NEAR(rig.ps.origin[2], 64 + kStandZ, 0.5);
    EXPECT_EQ(rig.ps.groundEntityNum, ENTITYNUM_WORLD);
    EXPECT_GOLDEN("ramp", rig);
}

TEST(MOVE_SUITE(MoveScenario), StandingJumpWithForwardHeldGoesFullHeightOnce)
{
    BrushWorld w;
    AddFloor(&w);
    MoveRig rig(&w);
    rig.Spawn(0, 0, kStandZ, 0);
    rig.Command(MoveInput());

    MoveInput jump = Forward(0);
    jump.up = 127;
    std::vector<int> ev = rig.Command(jump);
    ASSERT_EQ(ev, std::vector<int>{EV_JUMP});
    // 270, less 16 ms of gravity and the air move's pull toward the level wished velocity
    EXPECT_EQ(rig.ps.velocity[2], 255.0f);
    EXPECT_EQ(rig.ps.groundEntityNum, ENTITYNUM_NONE);
    EXPECT_TRUE(rig.ps.stats[STAT_XP] & vkrAimBlocked);
    EXPECT_EQ(rig.pmext.sprintTime, 12500 + 24); // 20000 x 0.625, then 16 ms of rest
    EXPECT_EQ(rig.pmext.jumpTime, rig.time);

    // holding jump does not jump again after landing
    rig.Repeat(jump, 60);
    EXPECT_EQ(CountEvents(rig, EV_JUMP), 1);
    EXPECT_EQ(rig.ps.groundEntityNum, ENTITYNUM_WORLD);
    EXPECT_GOLDEN("jump_standing", rig);
}

TEST(MOVE_SUITE(MoveScenario), RunningJumpIsLowerAndNeedsStamina)
{
    BrushWorld w;
    AddFloor(&w);
    MoveRig rig(&w);
    rig.Spawn(0, 0, kStandZ, 0);
    rig.Repeat(Forward(0), 40);
    ASSERT_GT(rig.ps.velocity[0], 50);

    MoveInput jump = Forward(0);
    jump.up = 127;
    rig.Command(jump);
    EXPECT_TRUE(rig.Saw(EV_JUMP));
    EXPECT_EQ(rig.ps.velocity[2], 175.0f); // 270 x 0.707 = 190.9, less gravity and air pull
    EXPECT_GOLDEN("jump_running", rig);

    // standing still without forward: also the 0.707 jump, and no air pull
    rig.Spawn(0, 0, kStandZ, 0);
    rig.Command(MoveInput());
    MoveInput still;
    still.up = 127;
    rig.Command(still);
    EXPECT_EQ(rig.ps.velocity[2], 178.0f);

    rig.Spawn(0, 0, kStandZ, 0);
    rig.Repeat(Forward(0), 40);
    rig.pmext.sprintTime = 700;
    rig.Command(jump);
    EXPECT_FALSE(rig.Saw(EV_JUMP));
    EXPECT_EQ(rig.ps.groundEntityNum, ENTITYNUM_WORLD);
}

TEST(MOVE_SUITE(MoveScenario), JumpStaminaCostFollowsTheLoadoutWeight)
{
    BrushWorld w;
    AddFloor(&w);
    MoveRig rig(&w);
    MoveInput jump = Forward(0);
    jump.up = 127;

    rig.Spawn(0, 0, kStandZ, 0);
    rig.Command(MoveInput());
    rig.ps.holdable[9] = 5;
    rig.pmext.sprintTime = 2000;
    rig.Command(jump);
    // halved by the jump, then 16 ms of resting recovery at 750 a second
    EXPECT_EQ(rig.pmext.sprintTime, 1000 + 12);

    rig.Spawn(0, 0, kStandZ, 0);
    rig.Command(MoveInput());
    rig.pmext.sprintTime = 1400;
    rig.Command(jump);
    EXPECT_EQ(rig.pmext.sprintTime, 12);
}

TEST(MOVE_SUITE(MoveScenario), A400UnitFallLandsWithTheDeadlyEvent)
{
    BrushWorld w;
    AddFloor(&w);
    MoveRig rig(&w);
    rig.Spawn(0, 0, 400 + kStandZ, 0);

    for (int i = 0; i < 200 && rig.ps.groundEntityNum == ENTITYNUM_NONE; i++)
    {
        rig.Command(MoveInput());
    }
    EXPECT_EQ(rig.ps.groundEntityNum, ENTITYNUM_WORLD);
    EXPECT_EQ(CountEvents(rig, EV_FALL_NDIE), 1);
    EXPECT_EQ(rig.ps.velocity[2], 0.0f);
    EXPECT_TRUE(rig.ps.pm_flags & PMF_LAND_TIMER);
    EXPECT_GOLDEN("fall_400", rig);
}

#if defined(BUILD_SERVER)
// with the debug level set the ground check names the landing, numbered by the
// movement step, and the fall it measured; without it nothing is printed
TEST(MOVE_SUITE(MoveScenario), DebugLinesNameTheLandingStep)
{
    for (int level : {0, 1})
    {
        BrushWorld w;
        AddFloor(&w);
        MoveRig rig(&w);
        rig.Spawn(0, 0, 400 + kStandZ, 0);
        rig.debugLevel = level;
        HostPrints().clear();
        for (int i = 0; i < 200 && rig.ps.groundEntityNum == ENTITYNUM_NONE; i++)
        {
            rig.Command(MoveInput());
        }
        const std::vector<std::string>& lines = HostPrints();
        if (!level)
        {
            EXPECT_TRUE(lines.empty());
            continue;
        }
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines[lines.size() - 2], std::to_string(c_pmove) + ":Land\n");
        float fall = 0;
        ASSERT_EQ(std::sscanf(lines.back().c_str(), "delta: %f", &fall), 1) << lines.back();
        EXPECT_GT(fall, 75.0f); // the deadly fall's event
        EXPECT_EQ(lines.back().back(), '\n');
    }
}
#endif

TEST(MOVE_SUITE(MoveScenario), TheSameFallIntoShallowWaterHurtsLess)
{
    BrushWorld w;
    AddFloor(&w);
    w.AddBox(-512, -512, 0, 512, 512, 30, CONTENTS_WATER);
    MoveRig rig(&w);
    rig.Spawn(0, 0, 400 + kStandZ, 0);

    for (int i = 0; i < 200 && rig.ps.groundEntityNum == ENTITYNUM_NONE; i++)
    {
        rig.Command(MoveInput());
    }
    EXPECT_TRUE(rig.Saw(EV_WATER_TOUCH));
    EXPECT_EQ(CountEvents(rig, EV_VKR_FALL_DMG_75), 1);
    EXPECT_FALSE(rig.Saw(EV_FALL_NDIE));
    EXPECT_GOLDEN("fall_400_water", rig);
}

TEST(MOVE_SUITE(MoveScenario), WaistDeepBeforeALowWallJumpsOutOfTheWater)
{
    BrushWorld w;
    AddFloor(&w);
    w.AddBox(-512, -512, 0, 512, 512, 40, CONTENTS_WATER);
    w.AddBox(20, -512, 0, 100, 512, 36, CONTENTS_SOLID);
    MoveRig rig(&w);
    rig.Spawn(0, 0, kStandZ, 0);

    rig.Command(MoveInput());
    EXPECT_TRUE(rig.ps.pm_flags & PMF_WATERJUMP_TIMER);
    EXPECT_EQ(rig.ps.pm_time, 2000);
    // 350 less gravity twice: in the slide and again after it
    EXPECT_EQ(rig.ps.velocity[2], 324.0f);

    // it rises until it can step onto the wall, which ends the jump
    rig.Repeat(Forward(0), 6);
    EXPECT_FALSE(rig.ps.pm_flags & PMF_WATERJUMP_TIMER);
    EXPECT_EQ(rig.ps.pm_time, 0);
    EXPECT_EQ(rig.ps.groundEntityNum, ENTITYNUM_WORLD);
    EXPECT_NEAR(rig.ps.origin[2], 36 + kStandZ, 0.01);
    EXPECT_GT(rig.ps.origin[0], 5);
    EXPECT_TRUE(rig.Saw(EV_STEP_16));
    EXPECT_GOLDEN("water_jump", rig);
}

// A command scale that is not a number sinks the swimmer like no input:
// wish (0, 0, -60), accelerated by 4 x 0.016 x 60 = 3.84 in one 16 ms command,
// snapped to -4 at the end of the command.
TEST(MOVE_SUITE(MoveScenario), AnUnusableCommandScaleUnderWaterSinks)
{
    BrushWorld w;
    w.AddBox(-512, -512, -512, 512, 512, 512, CONTENTS_WATER);
    MoveRig rig(&w);
    rig.Spawn(0, 0, 0, 0);
    rig.ps.runSpeedScale = std::numeric_limits<float>::quiet_NaN();
    rig.Command(Forward(0));
    ASSERT_EQ(rig.pmv.waterlevel, 3);
    EXPECT_EQ(rig.ps.velocity[0], 0.0f);
    EXPECT_EQ(rig.ps.velocity[1], 0.0f);
    EXPECT_EQ(rig.ps.velocity[2], -4.0f);
}

// A grounded player whose velocity is not a number: the clip to the ground spreads it to every
// axis, and a horizontal velocity that is not a number ends the walk move as a zero one does,
// before any slide: he stays where he stands.
TEST(MOVE_SUITE(MoveScenario), AVelocityThatIsNotANumberEndsTheWalkMoveInPlace)
{
    BrushWorld w;
    AddFloor(&w);
    MoveRig rig(&w);
    rig.Spawn(0, 0, kStandZ, 0);
    rig.Command(MoveInput());
    ASSERT_EQ(rig.ps.groundEntityNum, ENTITYNUM_WORLD);
    const float x = rig.ps.origin[0], y = rig.ps.origin[1], z = rig.ps.origin[2];
    rig.ps.velocity[2] = std::numeric_limits<float>::quiet_NaN();
    rig.Command(MoveInput());
    EXPECT_EQ(rig.ps.origin[0], x);
    EXPECT_EQ(rig.ps.origin[1], y);
    EXPECT_EQ(rig.ps.origin[2], z);
}

TEST(MOVE_SUITE(MoveScenario), LiquidsAndRestrictedGroundCapTheSpeed)
{
    BrushWorld w;
    AddFloor(&w);
    w.AddBox(-512, -2048, 0, 512, -1024, 8, CONTENTS_RESTRICT_1); // a patch of deep mud
    w.AddBox(-512, 0, 0, 512, 1024, 40, CONTENTS_LAVA);
    w.AddBox(-512, 1024, 0, 512, 2048, 40, CONTENTS_SLIME);
    MoveRig rig(&w);

    // restricted ground: half the base speed
    rig.Spawn(-400, -1500, kStandZ, 0);
    rig.Repeat(Forward(0), 60);
    EXPECT_EQ(rig.ps.velocity[0], 160.0f);
    EXPECT_EQ(rig.pmv.waterlevel, 0);
    std::string dump = rig.Dump();

    // waist deep in lava: the water move at half speed
    rig.Spawn(-400, 500, kStandZ, 0);
    rig.Repeat(Forward(0), 60);
    EXPECT_EQ(rig.pmv.waterlevel, 2);
    // the weapon step clears the movement record's water type
    EXPECT_LE(rig.ps.velocity[0], 160.0f);
    EXPECT_GT(rig.ps.velocity[0], 120.0f);
    dump += rig.Dump();

    // waist deep in slag: 0.3 of the base speed
    rig.Spawn(-400, 1500, kStandZ, 0);
    rig.Repeat(Forward(0), 60);
    EXPECT_EQ(rig.pmv.waterlevel, 2);
    EXPECT_EQ(rig.ps.groundEntityNum, ENTITYNUM_WORLD);
    EXPECT_LE(rig.ps.velocity[0], 96.0f);
    EXPECT_GT(rig.ps.velocity[0], 70.0f);
    dump += rig.Dump();
#if KEXT_BINARY128
    EXPECT_TRUE(MatchesGolden("liquids_restricted", dump));
#endif
}

TEST(MOVE_SUITE(MoveScenario), ForwardIntoALadderClimbsIt)
{
    BrushWorld w;
    AddFloor(&w);
    w.AddBox(20, -64, -16, 40, 64, 400, CONTENTS_SOLID, SURF_LADDER);
    MoveRig rig(&w);
    rig.Spawn(0, 0, kStandZ, 0);

    rig.Repeat(Forward(0), 60);
    EXPECT_TRUE(rig.ps.pm_flags & PMF_ON_LADDER);
    EXPECT_GT(rig.ps.origin[2], kStandZ + 100);
    EXPECT_GT(rig.ps.velocity[2], 0.0f);
    EXPECT_LE(rig.ps.origin[0], 20 - 15);

    // no input holds the climber on the ladder; backward climbs down
    const float z = rig.ps.origin[2];
    rig.Repeat(MoveInput(), 20);
    EXPECT_NEAR(rig.ps.origin[2], z, 8);
    MoveInput down;
    down.forward = -127;
    rig.Repeat(down, 120);
    EXPECT_EQ(rig.ps.groundEntityNum, ENTITYNUM_WORLD);
    EXPECT_GOLDEN("ladder", rig);
}

TEST(MOVE_SUITE(MoveScenario), ALedgeWithinReachIsClimbedFromAJump)
{
    BrushWorld w;
    AddFloor(&w);
    w.AddBox(20, -512, -16, 400, 512, 80, CONTENTS_SOLID);
    MoveRig rig(&w);
    rig.Spawn(0, 0, kStandZ, 0);

    // standing against it: the ledge is in reach, but there is no climb from the ground
    rig.Repeat(Forward(0), 10);
    EXPECT_TRUE(rig.ps.stats[STAT_VKR_FLAGS] & VKRF_LEDGE_IN_REACH);
    EXPECT_FALSE(rig.ps.stats[STAT_VKR_FLAGS] & VKRF_CLIMBING);
    EXPECT_EQ(rig.ps.origin[2], kStandZ);

    MoveInput jump = Forward(0);
    jump.up = 127;
    rig.Command(jump);
    bool climbed = false;
    for (int i = 0; i < 80; i++)
    {
        rig.Command(Forward(0));
        climbed = climbed || (rig.ps.stats[STAT_VKR_FLAGS] & VKRF_CLIMBING);
    }
    EXPECT_TRUE(climbed);
    EXPECT_TRUE(rig.Saw(EV_JUMP));
    EXPECT_GT(rig.ps.origin[0], 20);
    EXPECT_NEAR(rig.ps.origin[2], 80 + kStandZ, 0.01);
    EXPECT_EQ(rig.ps.groundEntityNum, ENTITYNUM_WORLD);
    EXPECT_GOLDEN("ledge_climb", rig);
}

TEST(MOVE_SUITE(MoveScenario), ALedgeTooLowOrTooHighIsNotClimbed)
{
    for (float top : {50.0f, 130.0f})
    {
        BrushWorld w;
        AddFloor(&w);
        w.AddBox(20, -512, -16, 400, 512, top, CONTENTS_SOLID);
        MoveRig rig(&w);
        rig.Spawn(0, 0, kStandZ, 0);
        rig.Repeat(Forward(0), 10);
        MoveInput jump = Forward(0);
        jump.up = 127;
        rig.Command(jump);
        bool climbed = false;
        for (int i = 0; i < 80; i++)
        {
            rig.Command(Forward(0));
            climbed = climbed || (rig.ps.stats[STAT_VKR_FLAGS] & VKRF_CLIMBING);
        }
        EXPECT_FALSE(climbed) << top; // 50 is simply jumped onto
    }
}

TEST(MOVE_SUITE(MoveScenario), LeaningIsLimitedByAWallAtTheSide)
{
    BrushWorld w;
    AddFloor(&w);
    MoveInput lean;
    lean.wbuttons = WBUTTON_LEANRIGHT;

    MoveRig open(&w);
    open.Spawn(0, 0, kStandZ, 0);
    open.Repeat(lean, 30);
    EXPECT_EQ(open.ps.leanf, 28.0f);

    w.AddBox(-512, -40, 0, 512, -30, 256, CONTENTS_SOLID); // the right of yaw 0 is -y
    MoveRig rig(&w);
    rig.Spawn(0, 0, kStandZ, 0);
    rig.Command(lean);
    EXPECT_NEAR(rig.ps.leanf, 16 * 0.14f, 1e-4); // grows 0.14 a millisecond
    rig.Repeat(lean, 30);
    EXPECT_GT(rig.ps.leanf, 10.0f);
    EXPECT_LT(rig.ps.leanf, 28.0f);
    const float limited = rig.ps.leanf;
    rig.Repeat(lean, 5);
    EXPECT_EQ(rig.ps.leanf, limited);

    // released: back upright at 28/300 a millisecond
    rig.Repeat(MoveInput(), 60);
    EXPECT_EQ(rig.ps.leanf, 0.0f);
    EXPECT_GOLDEN("lean_wall", rig);
}

TEST(MOVE_SUITE(MoveScenario), FreeLookMovesTheHeadInsideTheEllipse)
{
    BrushWorld w;
    AddFloor(&w);
    MoveRig rig(&w);
    rig.Spawn(0, 0, kStandZ, 0);
    rig.Command(MoveInput());

    MoveInput look;
    look.buttons = BUTTON_FREELOOK;
    look.pitch = 10; // 10 degrees down: radius sqrt(56) x 10, inside 75
    rig.Command(look);
    EXPECT_EQ(rig.ps.viewangles[PITCH], 0.0f);
    EXPECT_NEAR(rig.ps.holdable[14], 9000, 1);
    EXPECT_EQ(rig.ps.holdable[15], 8000);

    // released with the mouse kept there: back to the centre well within a second
    MoveInput kept;
    kept.pitch = 10;
    rig.Repeat(kept, 40);
    EXPECT_EQ(rig.ps.holdable[14], 8000);
    EXPECT_EQ(rig.ps.viewangles[PITCH], 0.0f);
    EXPECT_GOLDEN("free_look", rig);

    // a little further down leaves the ellipse and turns the body
    rig.Spawn(0, 0, kStandZ, 0);
    rig.Command(MoveInput());
    look.pitch = 10.1f;
    rig.Command(look);
    EXPECT_GT(rig.ps.viewangles[PITCH], 0.0f);
    EXPECT_LE(rig.ps.holdable[14], 8000 + 1003); // held on the ellipse
}

TEST(MOVE_SUITE(MoveScenario), AProneTurnStopsWhereTheLegsMeetAWall)
{
    BrushWorld w;
    AddFloor(&w);
    w.AddBox(-200, 20, 0, 200, 60, 100, CONTENTS_SOLID);
    MoveRig rig(&w);
    rig.Spawn(0, 0, kStandZ, 0);
    rig.ps.eFlags |= EFL_PRONE;
    rig.ps.groundEntityNum = ENTITYNUM_WORLD; // lying on the floor, not falling

    // turn right 1.5 degrees a command: the legs swing toward +y, into the wall
    MoveInput turn;
    for (int i = 0; i < 60; i++)
    {
        turn.yaw -= 1.5f;
        rig.Command(turn);
    }
    const float yaw = rig.ps.viewangles[YAW];
    EXPECT_LT(yaw, -5.0f);
    EXPECT_GT(yaw, -20.0f);
    turn.yaw -= 1.5f;
    rig.Command(turn);
    EXPECT_EQ(rig.ps.viewangles[YAW], yaw);

    // pitch is held within 40 degrees
    MoveInput down = turn;
    down.pitch = 80;
    rig.Command(down);
    EXPECT_NEAR(rig.ps.viewangles[PITCH], 40, 0.01);
    EXPECT_GOLDEN("prone_turn", rig);
}

TEST(MOVE_SUITE(MoveScenario), TheSetUpMortarAimsAroundItsSetUpDirection)
{
    BrushWorld w;
    AddFloor(&w);
    MoveRig rig(&w);
    rig.Spawn(0, 0, kStandZ, 90);
    rig.ps.weapon = WP_MORTAR;
    MoveInput in;
    in.yaw = 90;
    rig.Command(in);

    SetUpWeapon(&rig, VKR_ITEM_WEAPON_MORTAR_SET);
    rig.Command(in);
    ASSERT_EQ(rig.ps.weapon, VKR_ITEM_WEAPON_MORTAR_SET);
    EXPECT_EQ(rig.pmext.mountedWeaponAngles[YAW], 90.0f);

    // turning left half a degree a command stops 30 degrees from the set-up direction
    for (int i = 0; i < 100; i++)
    {
        in.yaw += 0.5f;
        rig.Command(in);
    }
    EXPECT_NEAR(rig.ps.viewangles[YAW], 120, 0.01);
    for (int i = 0; i < 200; i++)
    {
        in.yaw -= 0.5f;
        rig.Command(in);
    }
    EXPECT_NEAR(rig.ps.viewangles[YAW], 60, 0.01);
    EXPECT_TRUE(rig.ps.pm_flags & PMF_CROUCHED);
    EXPECT_GOLDEN("mortar_setup", rig);
}

TEST(MOVE_SUITE(MoveScenario), TheBipodGunTurnsWithin20DegreesOfItsSetUpDirection)
{
    BrushWorld w;
    AddFloor(&w);
    MoveRig rig(&w);
    rig.Spawn(0, 0, kStandZ, 45);
    rig.ps.eFlags |= EFL_PRONE;
    rig.ps.groundEntityNum = ENTITYNUM_WORLD; // lying on the floor, not falling
    rig.ps.weapon = WP_MOBILE_MG42;
    MoveInput in;
    in.yaw = 45;
    rig.Command(in);

    SetUpWeapon(&rig, VKR_ITEM_WEAPON_MOBILE_MG42_SET);
    rig.Command(in);
    EXPECT_EQ(rig.pmext.mountedWeaponAngles[YAW], 45.0f);
    for (int i = 0; i < 30; i++)
    {
        in.yaw += 1.5f;
        rig.Command(in);
    }
    EXPECT_NEAR(rig.ps.viewangles[YAW], 65, 0.01);

    // carried again: the limits no longer apply and the reference is cleared
    rig.ps.weapon = WP_MOBILE_MG42;
    const float held = rig.ps.viewangles[YAW];
    for (int i = 0; i < 10; i++)
    {
        in.yaw += 1.5f;
        rig.Command(in);
    }
    EXPECT_EQ(rig.pmext.mountedWeaponAngles[YAW], 0.0f);
    EXPECT_NEAR(rig.ps.viewangles[YAW], held + 15, 0.01);
}

} // namespace
