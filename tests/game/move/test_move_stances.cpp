// Stance, liquid depth, mounted guns, free aim, the dead and the stuck: the
// rules around the moves, each driven through whole commands.
#include <gtest/gtest.h>

#include "move_rig.h"

using namespace movetest;

namespace
{


class MoveStanceBase : public ::testing::Test
{
  protected:
    void SetUp() override { world.AddBox(-2048, -2048, -16, 2048, 2048, 0, CONTENTS_SOLID); }
    BrushWorld world;
};
typedef MoveStanceBase MOVE_SUITE(MoveStance);

MoveInput Crouch()
{
    MoveInput in;
    in.up = -127;
    return in;
}

TEST_F(MOVE_SUITE(MoveStance), CrouchingLowersTheBoxAndALowCeilingKeepsIt)
{
    world.AddBox(-64, -64, 60, 64, 64, 80, CONTENTS_SOLID); // 60 above the floor
    MoveRig rig(&world);
    rig.Spawn(0, 0, kStandZ, 0);
    rig.ps.pm_flags |= PMF_CROUCHED; // crawled in here crouched
    rig.Command(Crouch());
    EXPECT_TRUE(rig.ps.pm_flags & PMF_CROUCHED);
    EXPECT_EQ(rig.ps.viewheight, 16);
    EXPECT_EQ(rig.pmv.maxs[2], 24.0f);

    // let go under the ceiling: still crouched
    rig.Command(MoveInput());
    EXPECT_TRUE(rig.ps.pm_flags & PMF_CROUCHED);

    // jump there: no jump, but the jump is latched and the jump clock moved back
    MoveInput jump;
    jump.up = 127;
    rig.Command(jump);
    EXPECT_TRUE(rig.ps.pm_flags & PMF_CROUCHED);
    EXPECT_TRUE(rig.ps.pm_flags & PMF_JUMP_LATCHED);
    EXPECT_EQ(rig.ps.jumpTime, rig.time - 650);
    EXPECT_FALSE(rig.Saw(EV_JUMP));

    // out in the open it stands up again
    MoveInput walk;
    walk.forward = 127;
    rig.Repeat(walk, 100);
    EXPECT_FALSE(rig.ps.pm_flags & PMF_CROUCHED);
    EXPECT_EQ(rig.ps.viewheight, 40);
}

TEST_F(MOVE_SUITE(MoveStance), ToggleCrouchSwitchesOncePerPress)
{
    MoveRig rig(&world);
    rig.Spawn(0, 0, kStandZ, 0);
    rig.ps.persistant[PERS_VKR_OPTIONS] |= VKR_OPT_TOGGLECROUCH;

    rig.Repeat(Crouch(), 5); // held: toggles once
    EXPECT_TRUE(rig.ps.pm_flags & PMF_CROUCHED);
    rig.Repeat(MoveInput(), 5);
    EXPECT_TRUE(rig.ps.pm_flags & PMF_CROUCHED);
    rig.Repeat(Crouch(), 3);
    rig.Repeat(MoveInput(), 3);
    EXPECT_FALSE(rig.ps.pm_flags & PMF_CROUCHED);
}

TEST_F(MOVE_SUITE(MoveStance), DivingUnderAndSurfacingGiveTheWaterEvents)
{
    world.AddBox(-512, -512, 0, 512, 512, 200, CONTENTS_WATER);
    MoveRig rig(&world);
    rig.Spawn(0, 0, 300, 0);
    rig.pmext.airleft = 3000; // short of breath

    for (int i = 0; i < 100 && !rig.Saw(EV_WATER_UNDER); i++)
    {
        rig.Command(MoveInput());
    }
    EXPECT_TRUE(rig.Saw(EV_WATER_TOUCH));
    EXPECT_TRUE(rig.Saw(EV_WATER_UNDER));
    EXPECT_EQ(rig.pmv.waterlevel, 3);

    MoveInput up;
    up.up = 127;
    for (int i = 0; i < 300 && !rig.Saw(EV_WATER_CLEAR); i++)
    {
        rig.Command(up);
    }
    ASSERT_TRUE(rig.Saw(EV_WATER_CLEAR));
    bool withGasp = false;
    for (const std::string& e : rig.Events())
    {
        withGasp = withGasp || e == std::to_string(EV_WATER_CLEAR) + ":1";
    }
    EXPECT_TRUE(withGasp);
}

TEST_F(MOVE_SUITE(MoveStance), AMountedGunHoldsTheViewInsideItsArcs)
{
    MoveRig rig(&world);
    rig.Spawn(0, 0, kStandZ, 0);
    rig.ps.eFlags |= EFL_MG42_ACTIVE;
    rig.ps.persistant[PERS_HWEAPON_USE] = 1;
    rig.pmext.varc = 20;
    rig.pmext.harc = 45;
    VectorSet(rig.pmext.centerangles, 0, 0, 0);

    MoveInput in;
    for (int i = 0; i < 60; i++)
    {
        in.yaw += 3; // within the 300 degrees a second of turn rate
        in.pitch += 1;
        rig.Command(in);
    }
    EXPECT_NEAR(rig.ps.viewangles[YAW], 45, 0.01);
    EXPECT_NEAR(rig.ps.viewangles[PITCH], 10, 0.01); // down to half the vertical arc
    EXPECT_EQ(rig.ps.origin[0], 0.0f);

    // the anti-aircraft gun does not aim below its centre
    rig.ps.eFlags = EFL_AAGUN_ACTIVE;
    in.pitch += 5;
    rig.Command(in);
    EXPECT_NEAR(rig.ps.viewangles[PITCH], 0, 0.01);
}

TEST_F(MOVE_SUITE(MoveStance), FreeAimSplitsTheMouseBetweenViewAndOffset)
{
    MoveRig rig(&world);
    rig.Spawn(0, 0, kStandZ, 0);
    rig.ps.persistant[PERS_VKR_OPTIONS] |= VKR_OPT_FREEAIM;
    rig.ps.stats[STAT_XP] |= vkrAimActive;
    rig.ps.weapon = 4; // a grenade in hand: the aimed sway leaves the view alone
    rig.Command(MoveInput());

    MoveInput in;
    in.yaw = 2;
    rig.Command(in);
    EXPECT_NEAR(rig.ps.viewangles[YAW], 1, 0.01);
    EXPECT_NEAR(rig.ps.holdable[6], 2100, 1);

    // far beyond the 6 degrees of yaw: the offset stays on the ellipse
    in.yaw = 40;
    rig.Command(in);
    EXPECT_NEAR(rig.ps.holdable[6], 2600, 1);
    EXPECT_NEAR(rig.ps.viewangles[YAW], 35, 0.05); // 1 + (40 - 6)
}

TEST_F(MOVE_SUITE(MoveStance), ACorpseSlidesToRestAndPutsTheMortarAway)
{
    MoveRig rig(&world);
    rig.Spawn(0, 0, kStandZ, 0);
    rig.Command(MoveInput());
    rig.ps.pm_type = PM_DEAD;
    rig.ps.stats[STAT_HEALTH] = 0;
    rig.ps.weapon = VKR_ITEM_WEAPON_MORTAR_SET;
    rig.ps.velocity[0] = 100;
    rig.Command(MoveInput());
    EXPECT_EQ(rig.ps.weapon, WP_MORTAR);
    rig.Repeat(MoveInput(), 10);
    EXPECT_EQ(rig.ps.velocity[0], 0.0f);
    EXPECT_GT(rig.ps.origin[0], 0.0f);
    EXPECT_EQ(rig.ps.viewheight, -16);
}

TEST_F(MOVE_SUITE(MoveStance), AKnockbackPushIsNotBentByWallsNorSlowedByTheGround)
{
    world.AddBox(20, -512, 0, 80, 512, 200, CONTENTS_SOLID);
    MoveRig rig(&world);
    rig.Spawn(0, 0, kStandZ, 0);
    rig.Command(MoveInput());
    rig.ps.pm_flags |= PMF_KNOCKBACK_TIMER;
    rig.ps.pm_time = 200;
    VectorSet(rig.ps.velocity, 400, 100, 0);
    rig.Command(MoveInput());
    EXPECT_NEAR(rig.ps.origin[0], 20 - 15 - 0.125f, 0.01); // stopped by the wall
    EXPECT_EQ(rig.ps.velocity[0], 400.0f);                 // but the push is kept
    EXPECT_EQ(rig.ps.velocity[1], 100.0f);                 // and not slowed by friction
    EXPECT_EQ(rig.ps.pm_time, 200 - 16);

    // the timer runs out: friction and clipping are back
    rig.Repeat(MoveInput(), 13);
    EXPECT_FALSE(rig.ps.pm_flags & PMF_KNOCKBACK_TIMER);
    EXPECT_LT(rig.ps.velocity[1], 100.0f);
    EXPECT_LE(rig.ps.velocity[0], 0.0f);
}

TEST_F(MOVE_SUITE(MoveStance), AStuckBoxIsSteppedOutOrStaysWhereItIs)
{
    // half a unit into the floor: the step-up of the slide lifts it out
    MoveRig rig(&world);
    rig.Spawn(0, 0, 23.5f, 0);
    MoveInput in;
    in.forward = 127;
    rig.Repeat(in, 5);
    EXPECT_EQ(rig.ps.groundEntityNum, ENTITYNUM_WORLD);
    EXPECT_EQ(rig.ps.origin[2], kStandZ);

    // buried in rock: airborne, kept in place, no fall speed
    world.AddBox(500, -100, 0, 700, 100, 300, CONTENTS_SOLID);
    MoveRig buried(&world);
    buried.Spawn(600, 0, 100, 0);
    buried.Repeat(in, 5);
    EXPECT_EQ(buried.ps.groundEntityNum, ENTITYNUM_NONE);
    EXPECT_EQ(buried.ps.origin[2], 100.0f);
    EXPECT_EQ(buried.ps.velocity[2], 0.0f);
}

TEST_F(MOVE_SUITE(MoveStance), AProneCrawlIsSlowAndStopsWhereTheLegsWouldHitAWall)
{
    world.AddBox(-80, -512, 0, -60, 512, 100, CONTENTS_SOLID); // a wall behind
    MoveRig rig(&world);
    rig.Spawn(0, 0, kStandZ, 0);
    rig.ps.eFlags |= EFL_PRONE;
    rig.ps.groundEntityNum = ENTITYNUM_WORLD; // lying on the floor, not falling
    MoveInput in;
    in.forward = 127;
    rig.Repeat(in, 30);
    EXPECT_GT(rig.ps.origin[0], 5.0f);
    EXPECT_LE(rig.ps.velocity[0], 39.0f); // 0.12 of the base speed
    EXPECT_EQ(rig.pmext.proneGroundTime, rig.time);

    // backward: the body stops while the legs still clear the wall
    in.forward = -127;
    rig.Repeat(in, 200);
    EXPECT_GT(rig.ps.origin[0], -60 + 32 - 1);
    EXPECT_LT(rig.ps.origin[0], -60 + 32 + 13.5f + 2);
#if KEXT_BINARY128
    EXPECT_TRUE(MatchesGolden("prone_crawl", rig.Dump()));
#endif
}

} // namespace
