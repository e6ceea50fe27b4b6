// Values worked out by hand from the movement rules, beside the golden dumps
// (which the code under test wrote): one walking step's friction and
// acceleration, the jump speeds, the landing events, and the server speed
// setting. The arithmetic is written out next to each expectation.
#include <gtest/gtest.h>

#include <cmath>

#include "move_rig.h"
#include "rig_support.h"

using namespace movetest;

namespace
{

const float kStandZ = 24.125f; // feet an eighth above a floor at z 0

// the rig's player: speed 320, run scale 0.8, no weapon (weight 0 and loadout
// weight 0 give the light bonus 1.05): the wished running speed is
// 320 x 0.8 x 1.05 = 268.8
const double kRunWish = 320 * 0.8 * 1.05;

class HandValues : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        world.AddBox(-2048, -2048, -16, 2048, 2048, 0, CONTENTS_SOLID);
        rig.Spawn(0, 0, kStandZ, 0);
        rig.Command(MoveInput()); // on the ground
    }
    void TearDown() override { SetModuleSettings(5, 76); }

    BrushWorld world;
    MoveRig rig{&world};
};

typedef HandValues MOVE_SUITE(MoveHandValues);

TEST_F(MOVE_SUITE(MoveHandValues), OneWalkingStepAppliesFrictionThenAcceleration)
{
    // 16 ms at 200 forward: friction drop = 200 x 6 x 0.016 = 19.2, so 180.8;
    // acceleration = 10 x 0.016 x 268.8 = 43.008 toward the wished 268.8
    // (the gap 88 is larger): 223.808; the move covers 223.808 x 0.016
    rig.ps.velocity[0] = 200;
    rig.Command(Forward());
    EXPECT_NEAR(rig.ps.origin[0], 223.808 * 0.016, 1e-4);
    EXPECT_EQ(rig.ps.velocity[0], 224.0f); // snapped to whole units
    EXPECT_EQ(rig.ps.velocity[1], 0.0f);

    // no input: friction alone, 200 x (1 - 6 x 0.016) = 180.8
    rig.Spawn(0, 0, kStandZ, 0);
    rig.Command(MoveInput());
    rig.ps.velocity[0] = 200;
    rig.Command(MoveInput());
    EXPECT_NEAR(rig.ps.origin[0], 180.8 * 0.016, 1e-4);
    EXPECT_EQ(rig.ps.velocity[0], 181.0f);

    // slow: the friction control speed is at least 100 x 0.5, so 40 loses
    // 50 x 6 x 0.016 = 4.8, leaving 35.2
    rig.Spawn(0, 0, kStandZ, 0);
    rig.Command(MoveInput());
    rig.ps.velocity[0] = 40;
    rig.Command(MoveInput());
    EXPECT_NEAR(rig.ps.origin[0], 35.2 * 0.016, 1e-4);
    EXPECT_EQ(rig.ps.velocity[0], 35.0f);
}

TEST_F(MOVE_SUITE(MoveHandValues), RunningSettlesAtTheWishedSpeed)
{
    // from rest the step adds 43.008 until the wished speed is in reach
    rig.Command(Forward());
    EXPECT_NEAR(rig.ps.origin[0], 43.008 * 0.016, 1e-4);
    rig.Repeat(Forward(), 30);
    EXPECT_EQ(rig.ps.velocity[0], std::round(kRunWish)); // 268.8, snapped
}

TEST_F(MOVE_SUITE(MoveHandValues), AJumpLeavesAtTheRulesSpeed)
{
    // standing, no move: the jump scale is 0.707, so 270 x 0.707 = 190.89;
    // the rest of the 16 ms step takes 800 x 0.016 = 12.8 off: 178.09, and the
    // player rises by the mean speed (190.89 + 178.09) / 2 over 16 ms
    MoveInput jump;
    jump.up = 127;
    rig.Command(jump);
    EXPECT_TRUE(rig.Saw(EV_JUMP));
    EXPECT_EQ(rig.ps.velocity[2], 178.0f);
    EXPECT_NEAR(rig.ps.origin[2], kStandZ + (190.89 + 178.09) / 2 * 0.016, 1e-4);

    // forward held from rest: no 0.707, so 270. The air move then pulls toward
    // the level wished velocity: with up 127 in the command the scale is
    // 320 / sqrt(2 x 127^2) x 127 / 127 x 0.8 x 1.05, so the wished speed is
    // 268.8 / sqrt(2) = 190.07; the pull 1 x 0.016 x 190.07 = 3.041 acts along
    // (190.07, 0, -270) / 330.19, taking 2.487 off: 267.513; gravity leaves
    // 254.713 and the move runs at the mean 261.113
    MoveInput forwardJump = Forward();
    forwardJump.up = 127;
    rig.Spawn(0, 0, kStandZ, 0);
    rig.Command(MoveInput());
    rig.Command(forwardJump);
    EXPECT_EQ(rig.ps.velocity[2], 255.0f);
    EXPECT_NEAR(rig.ps.origin[2], kStandZ + 261.113 * 0.016, 1e-4);
    EXPECT_NEAR(rig.ps.origin[0], 3.041 * 190.07 / 330.19 * 0.016, 1e-4);

    // the landing timer with 316 ms left runs down to 300 before the move:
    // 1 - 0.3 = 0.7, then 0.707: 270 x 0.7 x 0.707 = 133.623, less 12.8
    rig.Spawn(0, 0, kStandZ, 0);
    rig.Command(MoveInput());
    rig.ps.pm_flags |= PMF_LAND_TIMER;
    rig.ps.pm_time = 316;
    rig.Command(jump);
    EXPECT_EQ(rig.ps.velocity[2], std::round(270 * 0.7 * 0.707 - 12.8));
}

// One landing step: a player 2 units above the floor falling at v lands in the
// step. The landing speed as if gravity alone had acted over the step's drop d
// gives delta = (v^2 + 2 x 800 x d) x 0.0001 and d2 = 2 x delta; the event
// bands are > 75, > 56, > 48, > 44, > 40, > 38 (the last three only while
// alive), then > 13 a short fall on flat ground (also for a dead player in
// the three living-only bands).
struct Landing
{
    float speed;
    int alive;
    int dead;
};

TEST_F(MOVE_SUITE(MoveHandValues), TheLandingEventFollowsTheFallSpeed)
{
    const float drop = 2;
    const Landing cases[] = {
        // d2 = 2e-4 x (v^2 + 1600 x 2)
        {300, EV_FALL_SHORT, EV_FALL_SHORT},           // 18.6
        {420, EV_FALL_SHORT, EV_FALL_SHORT},           // 35.9
        {440, EV_FALL_DMG_10, EV_FALL_SHORT},          // 39.4
        {460, EV_FALL_DMG_15, EV_FALL_SHORT},          // 43.0
        {480, EV_FALL_DMG_25, EV_FALL_SHORT},          // 46.7
        {500, EV_FALL_DMG_50, EV_FALL_DMG_50},         // 50.6
        {560, EV_VKR_FALL_DMG_75, EV_VKR_FALL_DMG_75}, // 63.4
        {640, EV_FALL_NDIE, EV_FALL_NDIE},             // 82.6
    };
    for (const Landing& c : cases)
    {
        for (int dead = 0; dead < 2; dead++)
        {
            rig.Spawn(0, 0, kStandZ + drop, 0);
            if (dead)
            {
                rig.ps.pm_type = PM_DEAD;
                rig.ps.stats[STAT_HEALTH] = 0;
            }
            rig.ps.velocity[2] = -c.speed;
            std::vector<int> ev = rig.Command(MoveInput());
            ASSERT_EQ(rig.ps.groundEntityNum, ENTITYNUM_WORLD) << c.speed;
            const int want = dead ? c.dead : c.alive;
            int got = EV_NONE;
            for (int e : ev)
                if (e == EV_FALL_SHORT || (e >= EV_FALL_NDIE && e <= EV_FALL_DMG_50) ||
                    e == EV_VKR_FALL_DMG_75)
                    got = e;
            EXPECT_EQ(got, want) << "speed " << c.speed << (dead ? " dead" : " alive");
        }
    }
}

// game types 0 and 1 scale the speed by the server's g_movespeed / 127; the
// others ignore it (268.8 x 76 / 127 = 160.86, x 38 / 127 = 80.43)
TEST_F(MOVE_SUITE(MoveHandValues), TheMoveSpeedSettingScalesRunningInGameTypes0And1Only)
{
    struct
    {
        int gametype, movespeed;
        double speed;
    } cases[] = {
        {0, 76, kRunWish * 76 / 127},
        {1, 76, kRunWish * 76 / 127},
        {0, 38, kRunWish * 38 / 127},
        {0, 127, kRunWish},
        {2, 76, kRunWish},
        {5, 38, kRunWish},
        {7, 38, kRunWish},
    };
    for (const auto& c : cases)
    {
        SetModuleSettings(c.gametype, c.movespeed);
        rig.Spawn(0, 0, kStandZ, 0);
        rig.Command(MoveInput());
        // the first step from rest: 10 x 0.016 of the wished speed
        rig.Command(Forward());
        EXPECT_NEAR(rig.ps.origin[0], 0.16 * c.speed * 0.016, 1e-4)
            << "game type " << c.gametype << " speed " << c.movespeed;
        rig.Repeat(Forward(), 40);
        EXPECT_EQ(rig.ps.velocity[0], std::round(c.speed))
            << "game type " << c.gametype << " speed " << c.movespeed;
    }
}

} // namespace
