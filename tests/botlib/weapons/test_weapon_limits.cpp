// A goal limited to weapons: the mask filled from script arguments and the
// bots it lets through, with and without ammunition.
#include "WeaponTestSupport.h"

#include "LimitWeapons.h"

#include "gmMachine.h"
#include "gmThread.h"

#include <gtest/gtest.h>

namespace
{
// A script function is a plain function pointer and carries no object, so the limit under test is
// reached through this global. It must be set before the script runs, because gmfTestLimit
// dereferences it unchecked, and it points at a local of the test.
LimitWeapons* g_LimitUnderTest = nullptr;

int gmfTestLimit(gmThread* a_thread)
{
    return g_LimitUnderTest->FromScript(a_thread);
}

class WeaponLimitTest : public WeaponWorldTest
{
  protected:
    // Overwrites the rounds and the clip and leaves the entry's other members alone. It also puts
    // the weapon in the bot's hand.
    void SetAmmo(const TestBot& bot, int weaponId, int ammo, int clip)
    {
        WeaponEngine::Ammo& count = engine.world[Index(bot)].ammo[weaponId];
        count.ammo = ammo;
        count.clip = clip;
        engine.world[Index(bot)].equipped = weaponId;
        Frame(); // a new time so the counts are read again
    }
};

TEST_F(WeaponLimitTest, EmptyMaskAllowsEveryBot)
{
    TestBot bot = AddBot(1);
    ASSERT_TRUE(bot.client);
    LimitWeapons limit;
    EXPECT_TRUE(limit.IsAllowed(bot.client.get()));
}

TEST_F(WeaponLimitTest, CarriedWeaponMustHoldAmmunition)
{
    TestBot bot = AddBot(1);
    ASSERT_TRUE(bot.client);
    GiveWeapon(bot, Rifle);
    LimitWeapons limit;
    limit.mFlags.SetFlag(Rifle);
    limit.mFlags.SetFlag(Grenade); // not carried

    SetAmmo(bot, Rifle, 0, 0);
    EXPECT_FALSE(limit.IsAllowed(bot.client.get()));
    // Rounds outside the clip (3, 0) or in it (0, 1) are enough on their own.
    SetAmmo(bot, Rifle, 3, 0);
    EXPECT_TRUE(limit.IsAllowed(bot.client.get()));
    SetAmmo(bot, Rifle, 0, 1);
    EXPECT_TRUE(limit.IsAllowed(bot.client.get()));

    LimitWeapons notCarried;
    notCarried.mFlags.SetFlag(Grenade);
    EXPECT_FALSE(notCarried.IsAllowed(bot.client.get()));
}

TEST_F(WeaponLimitTest, WeaponThatNeedsNoAmmunitionIsAlwaysUsable)
{
    TestBot bot = AddBot(1);
    ASSERT_TRUE(bot.client);
    GiveWeapon(bot, Pistol);
    SetAmmo(bot, Pistol, 0, 0);
    LimitWeapons limit;
    limit.mFlags.SetFlag(Pistol);
    EXPECT_TRUE(limit.IsAllowed(bot.client.get()));
}

TEST(WeaponLimitScriptTest, IdsFromIntsAndTableKeysHighIdsInUpperHalf)
{
    gmMachine machine;
    LimitWeapons limit;
    g_LimitUnderTest = &limit;
    const gmFunctionEntry entries[] = {{"Limit", gmfTestLimit, nullptr}};
    machine.RegisterLibrary(entries, 1);

    // Id 70 lands in the upper half as bit 70 - 64 = 6. The table holds 5 and 6 under the keys 0
    // and 1, and the keys become the bits.
    ASSERT_EQ(machine.ExecuteString("Limit(70, {5, 6});"), 0);
    EXPECT_EQ(limit.mFlags.m_Hi, 1ull << 6);
    EXPECT_EQ(limit.mFlags.m_Lo, (1ull << 0) | (1ull << 1)); // list positions, not values

    // The 3 is stored before the 1.5 stops the call, and bit 6 of the first call is gone, so a
    // call replaces the mask.
    machine.ExecuteString("Limit(3, 1.5);");
    EXPECT_EQ(limit.mFlags.m_Lo, 1ull << 3);
    EXPECT_EQ(limit.mFlags.m_Hi, 0ull);
    bool first = true;
    std::string log;
    for (const char* e = machine.GetLog().GetEntry(first); e; e = machine.GetLog().GetEntry(first))
        log += e;
    EXPECT_NE(log.find("expecting param 1 as int, got float"), std::string::npos) << log;
    g_LimitUnderTest = nullptr;
}
} // namespace
