// HUD heads stepping over a character's head animations, the weapon-type lookup, the menu
// model's queued animations and torso pitch, against values worked out by hand.
#include <cstring>

#include "cg_limbohead.h"
#include "hud_host.h"

namespace hudtest
{
namespace
{

class LimboHeadTest : public HudTest
{
  protected:
    void SetUp() override
    {
        HudTest::SetUp();
        std::memset(&character, 0, sizeof(character));
        std::memset(&lf, 0, sizeof(lf));
        animation_t& looping = character.hudheadanimations[3];
        looping.firstFrame = 20;
        looping.numFrames = 10;
        looping.loopFrames = 4;
        looping.frameLerp = 100;
        animation_t& once = character.hudheadanimations[15];
        once.firstFrame = 50;
        once.numFrames = 5;
        once.frameLerp = 100;
    }
    bg_character_t character;
    lerpFrame_t lf;
};

TEST_F(LimboHeadTest, ALoopingHeadWrapsIntoItsLoopFrames)
{
    cg.time = 1000;
    CG_ClearHudHeadLerpFrame(&character, &lf, 3);
    EXPECT_EQ(lf.frame, 20);
    // the new frame time lies 1500 ms past the animation's start: frame offset 10 - 4 + 5 % 4
    lf.frameTime = 2400;
    cg.time = 2450;
    CG_RunHudHeadLerpFrame(&character, &lf, 3, 1.0f);
    EXPECT_EQ(lf.frameTime, 2500);
    EXPECT_EQ(lf.frame, 27);
    EXPECT_FLOAT_EQ(lf.backlerp, 1 - 50.0f / 100.0f);
}

TEST_F(LimboHeadTest, AHeadThatDoesNotLoopHoldsItsLastFrame)
{
    cg.time = 1000;
    CG_ClearHudHeadLerpFrame(&character, &lf, 15 | 0x200);
    // the next step lands 600 ms past the start: past the five frames
    lf.frameTime = 1500;
    cg.time = 1650;
    int oldFrame = 0, frame = 0;
    float backlerp = 0;
    CG_HudHeadAnimation(&character, &lf, &oldFrame, &frame, &backlerp, 15 | 0x200);
    EXPECT_EQ(frame, 54);
    EXPECT_EQ(lf.frameTime, 1650);
    // a clock jump back: a frame time far ahead is pulled back
    lf.frameTime = 9000;
    cg.time = 3000;
    CG_RunHudHeadLerpFrame(&character, &lf, 15 | 0x200, 1.0f);
    EXPECT_EQ(lf.frameTime, 3000);
}

TEST_F(LimboHeadTest, AnAnimationPastTheHeadTableIsFatal)
{
    EXPECT_EQ(FatalOf([&] { CG_RunHudHeadLerpFrame(&character, &lf, 16, 1.0f); }),
              "Bad animation number (CG_SetHudHeadLerpFrameAnimation): 16");
    EXPECT_EQ(FatalOf([&] { CG_ClearHudHeadLerpFrame(&character, &lf, -1); }),
              "Bad animation number (CG_SetHudHeadLerpFrameAnimation): -513");
}

TEST_F(LimboHeadTest, WeaponTypesSkipWeaponZero)
{
    EXPECT_EQ(KM_FindWeaponTypeForWeapon(0), nullptr);
    const weaponType_t* row = weaponTypes;
    for (; row->weapindex != -1 && row->weapindex == 0; row++)
    {
    }
    if (row->weapindex != -1)
    {
        EXPECT_EQ(KM_FindWeaponTypeForWeapon(row->weapindex), row);
    }
    EXPECT_EQ(KM_FindWeaponTypeForWeapon(9999), nullptr);
}

TEST_F(LimboHeadTest, QueuedMenuAnimationsChainTheirDelaysAndPlayOneAtATime)
{
    playerInfo_t pi;
    std::memset(&pi, 0, sizeof(pi));
    cg.time = 1000;
    CG_MenuPendingAnimation(&pi, "a", "a", 500);
    CG_MenuPendingAnimation(&pi, "b", "b", 300);
    CG_MenuPendingAnimation(&pi, "c", "c", 200);
    CG_MenuPendingAnimation(&pi, "d", "d", 100);
    CG_MenuPendingAnimation(&pi, "e", "e", 100);
    ASSERT_EQ(pi.numPendingAnimations, 4);
    EXPECT_EQ(pi.pendingAnimations[0].pendingAnimationTime, 1500);
    EXPECT_EQ(pi.pendingAnimations[1].pendingAnimationTime, 1800);
    EXPECT_EQ(pi.pendingAnimations[2].pendingAnimationTime, 2000);
    cg.time = 1500; // exactly on time waits
    CG_MenuCheckPendingAnimation(&pi);
    EXPECT_EQ(pi.numPendingAnimations, 4);
    cg.time = 1900; // two are due; one plays
    CG_MenuCheckPendingAnimation(&pi);
    EXPECT_EQ(pi.numPendingAnimations, 3);
    EXPECT_EQ(pi.pendingAnimations[0].pendingAnimationTime, 1800);
}

TEST_F(LimboHeadTest, TheTorsoPitchSwingsTowardsThreeQuartersOfTheView)
{
    playerInfo_t pi;
    std::memset(&pi, 0, sizeof(pi));
    pi.viewAngles[PITCH] = 350; // a destination of -7.5
    pi.torso.pitchAngle = 20;   // 27.5 off: a fast swing of 2 x 50 ms x 0.1
    cg.frametime = 50;
    vec3_t legs[3], torso[3], head[3];
    CG_PlayerAngles_Limbo(&pi, legs, torso, head);
    // the angle is kept to the nearest step of 360/65536 below
    EXPECT_NEAR(pi.torso.pitchAngle, 10.0f, 0.006f);
    EXPECT_EQ(pi.torso.pitching, 1);
    // within 15 degrees nothing starts to swing
    pi.torso.pitching = 0;
    pi.torso.pitchAngle = 0;
    CG_PlayerAngles_Limbo(&pi, legs, torso, head);
    EXPECT_FLOAT_EQ(pi.torso.pitchAngle, 0.0f);
}

} // namespace
} // namespace hudtest
