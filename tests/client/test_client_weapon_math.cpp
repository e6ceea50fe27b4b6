// The view weapon's motion and offset, weapon animation frames, part frames and tag
// placement, called directly on the module linked into the test.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "bg_items.h"
#include "bg_pmove.h"
#include "cg_weapons.h"

namespace
{

// standing still, looking along +x at time 0 (the idle drift's sine is 0 there)
vkr_weaponPosition_t still(int weapon)
{
    vkr_weaponPosition_t s;
    std::memset(&s, 0, sizeof(s));
    s.weapon = weapon;
    s.time = 0;
    for (int i = 0; i < 3; i++)
        s.viewAxis[i][i] = 1; // forward +x, then the second and third rows
    s.priorForward[0] = 1;
    s.swayTime = -10;
    s.landTime = s.stepTime = s.shotTime = s.firemodeTime = -100000;
    s.proneMovingTime = s.stanceTime = s.duckTime = 100000; // ended long ago
    return s;
}

class WeaponMathTest : public ::testing::Test
{
  protected:
    void SetUp() override { std::memset(weaponDef, 0, sizeof(weaponDef)); }
    void TearDown() override { std::memset(weaponDef, 0, sizeof(weaponDef)); }
};

TEST_F(WeaponMathTest, LandingCrawlAndFiremodeMoveTheWeaponByTheirCurves)
{
    vec3_t origin, angles;
    vkr_weaponPosition_t s = still(50);
    s.landTime = -100;
    s.landChange = -12;
    VKR_CG_CalculateWeaponPosition(&s, origin, angles);
    EXPECT_NEAR(origin[2], -2.0f, 1e-4f); // 100 ms after landing 12 units: 2 lower

    s = still(50);
    s.eFlags = 0x100000; // crawling for 50 ms
    s.proneMovingTime = -50;
    VKR_CG_CalculateWeaponPosition(&s, origin, angles);
    EXPECT_NEAR(origin[0], -6.25f, 1e-4f);
    EXPECT_NEAR(angles[YAW], 60 * 0.25f, 1e-4f);
    EXPECT_EQ(s.postureModified, 1);

    weaponDef[50].parsed = 1;
    weaponDef[50].semiauto = 1;
    weaponDef[50].fullauto = 1;
    ASSERT_TRUE(BG_FiremodeWeapon(50));
    s = still(50);
    s.firemodeTime = -375; // half-way: t = 1
    VKR_CG_CalculateWeaponPosition(&s, origin, angles);
    EXPECT_NEAR(origin[2], -2.0f, 1e-4f);
    EXPECT_NEAR(angles[PITCH], -4.0f, 1e-4f);
    EXPECT_NEAR(angles[YAW], -4.0f, 1e-4f);
    EXPECT_NEAR(angles[ROLL], 4.0f, 1e-4f);
}

// the crouch posture follows the crouched movement flag; the ladder flag moves nothing
TEST_F(WeaponMathTest, CrouchPostureFollowsTheCrouchedFlag)
{
    const struct
    {
        int flags;
        int duckTime;
        float forward, up;
        int modified;
    } cases[] = {{PMF_CROUCHED, -300, -5, -20, 1}, {PMF_ON_LADDER, 100000, 0, 0, 0}};
    for (const auto& c : cases)
    {
        vec3_t origin, angles;
        vkr_weaponPosition_t s = still(50);
        s.pmFlags = c.flags;
        s.duckTime = c.duckTime;
        VKR_CG_CalculateWeaponPosition(&s, origin, angles);
        EXPECT_NEAR(origin[0], c.forward, 1e-4f) << c.flags;
        EXPECT_NEAR(origin[2], c.up, 1e-4f) << c.flags;
        EXPECT_EQ(s.postureModified, c.modified) << c.flags;
    }
}

TEST_F(WeaponMathTest, SwayStepUsesAtLeastFiveMillisecondsAndStopsWhileScoped)
{
    vec3_t origin, angles;
    // the view turned by 0.01 against its second axis since the last step
    struct Case
    {
        int since;
        float sway;
    } cases[] = {{10, 0.1f * 0.90909088f}, {3, 0.2f * 0.90909088f}};
    for (const Case& c : cases)
    {
        vkr_weaponPosition_t s = still(50);
        s.swayTime = -c.since;
        s.priorForward[1] = 0.01f;
        VKR_CG_CalculateWeaponPosition(&s, origin, angles);
        EXPECT_NEAR(s.swayHorizontal, c.sway, 1e-5f) << c.since;
        EXPECT_EQ(s.swayTime, 0);
    }
    weaponDef[50].scoped = 4;
    vkr_weaponPosition_t s = still(50);
    s.aiming = s.scopeEnabled = 1;
    s.priorForward[1] = 0.01f;
    s.swayHorizontal = 0.5f;
    s.speed = 100;
    s.bobSin = 1;
    VKR_CG_CalculateWeaponPosition(&s, origin, angles);
    EXPECT_EQ(s.swayHorizontal, 0.5f);
    EXPECT_EQ(s.swayTime, -10);
    EXPECT_NEAR(angles[ROLL], 0.0f, 1e-5f); // no bob either
}

TEST_F(WeaponMathTest, AkimboSecondGunSitsTwelveUnitsAside)
{
    vkr_weaponOffset_t s;
    std::memset(&s, 0, sizeof(s));
    s.time = 10000; // aiming ended long ago: A = 0
    const vec3_t axis[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    vec3_t offset, second;
    float tactical = -1;
    VKR_CG_ZenraFPWeaponOffset(37, &s, axis, offset, second, &tactical, nullptr);
    EXPECT_NEAR(second[1], -12.0f, 1e-5f);
    EXPECT_EQ(tactical, 0.0f);
    // forward 0 + 5 - 3 x 0, side 6, up -5
    EXPECT_NEAR(offset[0], 5.0f, 1e-5f);
    EXPECT_NEAR(offset[1], 6.0f, 1e-5f);
    EXPECT_NEAR(offset[2], -5.0f, 1e-5f);
}

TEST_F(WeaponMathTest, FlashColourIsTheExposureTimes255WithoutClamping)
{
    EXPECT_EQ(VKR_WeaponFlashColor(2.0f), 510);
    EXPECT_EQ(VKR_WeaponFlashColor(-1.0f), -255);
    EXPECT_EQ(VKR_WeaponFlashColor(0.5f), 127);
    EXPECT_EQ(VKR_WeaponFlashColor(1000.0f), 0); // outside the 16-bit window
}

TEST_F(WeaponMathTest, PartFramesFollowTheAnimationsThePartPlaysIn)
{
    animation_t anims[MAX_WP_ANIMATIONS];
    std::memset(anims, 0, sizeof(anims));
    anims[2].firstFrame = 40;
    anims[2].numFrames = 10;
    anims[2].moveSpeed = 1 << 3;
    anims[7].firstFrame = 80;
    anims[7].numFrames = 6;
    anims[7].moveSpeed = (1 << 3) | (1 << (5 + 8)); // part 3 plays, part 5 hides
    lerpFrame_t lf = {};
    lf.animationNumber = 7 | ANIM_TOGGLEBIT;
    refEntity_t parent = {}, part = {};
    parent.frame = 83;
    parent.oldframe = 82;
    parent.backlerp = 0.25f;
    ASSERT_TRUE(VKR_CG_GetPartFramesFromWeap(&lf, &part, &parent, 3, anims));
    EXPECT_EQ(part.frame, 10 + 3);
    EXPECT_EQ(part.oldframe, 10 + 2);
    EXPECT_EQ(part.backlerp, 0.25f);
    EXPECT_FALSE(VKR_CG_GetPartFramesFromWeap(&lf, &part, &parent, 5, anims));
    part.frame = 99; // a part that does not play keeps its frames
    ASSERT_TRUE(VKR_CG_GetPartFramesFromWeap(&lf, &part, &parent, 4, anims));
    EXPECT_EQ(part.frame, 99);
    EXPECT_TRUE(VKR_CG_GetPartFramesFromWeap(&lf, &part, &parent, W_MAX_PARTS, anims));
}

} // namespace
