// Weapon animation selection, the toggle bit and the weapon-name table.
#include <gtest/gtest.h>

#include <cstring>

#include "bg_weapon_anims.h"

namespace
{
// Checks the weapon animation rules through functions that take all their input as arguments, so
// no current movement record is needed. The selectors turn a weapon number, and for reloads a
// skill level, into an animation number, and the start and continue calls write such a number with
// its toggle bit into a player state. The name table is separate: it has to be initialised before
// it is read, and it stores beside each name the hash that the string function computes.
TEST(WeaponAnims, Selectors)
{
    // Animation slots are reused between weapons, so a slot's name doesn't tell its use: weapon 28
    // is raised with WEAP_RELOAD2 and dropped with WEAP_RELOAD1.
    struct
    {
        int weapon, idle, attack, last, raise, drop;
    } cases[] = {
        {43, WEAP_IDLE1, WEAP_ATTACK1, WEAP_ATTACK_LASTSHOT, WEAP_RAISE, WEAP_DROP},
        {28, WEAP_IDLE2, WEAP_ATTACK2, WEAP_ATTACK_LASTSHOT, WEAP_RELOAD2, WEAP_RELOAD1},
        {55, WEAP_IDLE2, WEAP_ATTACK2, WEAP_ATTACK2, WEAP_RELOAD3, WEAP_DROP2},
        {60, WEAP_IDLE2, WEAP_ATTACK1, WEAP_ATTACK1, WEAP_RAISE, WEAP_DROP},
        {62, WEAP_IDLE2, WEAP_ATTACK2, WEAP_ATTACK2, WEAP_DROP2, WEAP_DROP},
        {58, WEAP_IDLE1, WEAP_ATTACK1, WEAP_ATTACK_LASTSHOT, WEAP_RAISE, WEAP_DROP},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(VKR_PM_IdleAnimForWeapon(c.weapon), c.idle) << c.weapon;
        EXPECT_EQ(VKR_PM_AttackAnimForWeapon(c.weapon), c.attack) << c.weapon;
        EXPECT_EQ(VKR_PM_LastAttackAnimForWeapon(c.weapon), c.last) << c.weapon;
        EXPECT_EQ(VKR_PM_RaiseAnimForWeapon(c.weapon), c.raise) << c.weapon;
        EXPECT_EQ(VKR_PM_DropAnimForWeapon(c.weapon), c.drop) << c.weapon;
    }
    EXPECT_EQ(VKR_PM_ReloadAnimForWeapon(56, 0), WEAP_RELOAD2);
    EXPECT_EQ(VKR_PM_ReloadAnimForWeapon(62, 0), WEAP_RELOAD3);
    // Weapon 8 changes its reload between levels 1 and 2, while weapon 43 stays on WEAP_RELOAD1
    // even at level 4.
    EXPECT_EQ(VKR_PM_ReloadAnimForWeapon(8, 1), WEAP_RELOAD1);
    EXPECT_EQ(VKR_PM_ReloadAnimForWeapon(8, 2), WEAP_RELOAD2);
    EXPECT_EQ(VKR_PM_ReloadAnimForWeapon(43, 4), WEAP_RELOAD1);
    EXPECT_EQ(VKR_PM_NonemptyReloadAnimForWeapon(39, 0), WEAP_RELOAD3);
    EXPECT_EQ(VKR_PM_NonemptyReloadAnimForWeapon(52, 3), WEAP_RELOAD2);
    EXPECT_EQ(VKR_PM_NonemptyReloadAnimForWeapon(52, 1), WEAP_RELOAD1);
}

TEST(WeaponAnims, ToggleBit)
{
    playerState_t ps;
    memset(&ps, 0, sizeof(ps));
    ps.weapAnim = WEAP_IDLE1 | ANIM_TOGGLEBIT;
    // Continue compares without the toggle bit, so 512 already counts as WEAP_IDLE1 and nothing
    // changes. The start that follows flips the bit and leaves 0.
    VKR_ContinueWeaponAnim(&ps, 0, 43, WEAP_IDLE1);
    EXPECT_EQ(ps.weapAnim, 512);
    VKR_StartWeaponAnim(&ps, 0, 43, WEAP_IDLE1);
    EXPECT_EQ(ps.weapAnim, 0);
    VKR_ContinueWeaponAnim(&ps, 0, 43, WEAP_RELOAD1);
    EXPECT_EQ(ps.weapAnim, WEAP_RELOAD1 | ANIM_TOGGLEBIT);

    // The next three starts are each refused for a different reason, so one comparison at the end
    // covers them all.
    int before = ps.weapAnim;
    VKR_StartWeaponAnim(&ps, 0, 0, WEAP_DROP);   // no weapon in the command
    VKR_StartWeaponAnim(&ps, 10, 43, WEAP_DROP); // the timer runs
    ps.pm_type = PM_DEAD;
    VKR_StartWeaponAnim(&ps, 0, 43, WEAP_DROP);
    EXPECT_EQ(ps.weapAnim, before);
}

// Each lower-cased character is multiplied by its position plus 119 and the products are added:
// "a" is 97 * 119 = 11543, and "ab" adds 98 * 120 = 11760 to give 23303. A null pointer gives -1,
// which keeps it apart from the 0 of an empty string.
TEST(WeaponAnims, NameHash)
{
    EXPECT_EQ(BG_StringHashValue("a"), 11543);
    EXPECT_EQ(BG_StringHashValue("A"), 11543);
    EXPECT_EQ(BG_StringHashValue("ab"), 23303);
    EXPECT_EQ(BG_StringHashValue("Colt"), BG_StringHashValue("COLT"));
    EXPECT_EQ(BG_StringHashValue(""), 0);
    EXPECT_EQ(BG_StringHashValue(nullptr), -1);
    // signed bytes on every platform: 0xe9 counts as -23
    EXPECT_EQ(BG_StringHashValue("\xe9"), -23 * 119);
}

TEST(WeaponAnims, WeaponNameTable)
{
    BG_InitWeaponStrings();
    // A weapon number without a name still gets a readable string and a matching hash, whereas
    // entry 64 has a null string, so code walking the table must check for it.
    EXPECT_STREQ(weaponStrings[18].string, "(unknown)");
    EXPECT_EQ(weaponStrings[18].hash, (int)BG_StringHashValue("(unknown)"));
    EXPECT_STREQ(weaponStrings[12].string, "Ammo Pack");
    EXPECT_STREQ(weaponStrings[43].string, "AK-47");
    // The lower-case spelling gives the stored hash because the hash ignores case.
    EXPECT_EQ(weaponStrings[43].hash, (int)BG_StringHashValue("ak-47"));
    EXPECT_EQ(weaponStrings[64].string, nullptr);
}
} // namespace
