// The spawn loadout: which primary and sidearm a player gets and where the
// ammunition goes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "bg_gear.h"
#include "bg_items.h"
#include "bg_weapondefs.h"
#include "g_clients.h"

namespace
{
constexpr int kClient = 3;

// The tests work on a small made-up armoury in the global gearDef and weaponDef. The contents
// found there are copied out first and put back afterwards, so tests that run later in the same
// process see them unchanged.
class Loadout : public ::testing::Test
{
  protected:
    vkr_gearDef_t savedGear;
    vkr_weaponDef_t savedDefs[VKR_WEAPON_CAPACITY];
    gclient_t* cl = nullptr;

    void SetUp() override
    {
        savedGear = gearDef;
        memcpy(savedDefs, weaponDef, sizeof(savedDefs));
        Prepare();
    }

    // Kept apart from SetUp so that table-driven tests can call it once per row. A spawn writes
    // its choice back into the session and fills the player state, so without a rebuild a row
    // would start from the result of the row before. It must not save the tables itself, or the
    // saved copies would hold test data.
    void Prepare()
    {
        memset(&gearDef, 0, sizeof(gearDef));
        memset(weaponDef, 0, sizeof(weaponDef));
        memset(&level, 0, sizeof(level));
        level.clients = g_clients;
        memset(g_clients, 0, sizeof(g_clients));
        // The bot tests set flags on this entity, and a leftover bot flag would change how the
        // primary is chosen.
        g_entities[kClient].r.svFlags = 0;
        g_knifeonly.integer = 0;
        g_gametype.integer = GT_KORV;

        // terrorist primaries 10 and 33, the specops-only 8, sidearms 39, 14, 37
        Weapon(10, 1, GEAR_TEAM_TERRORISTS, 1, 30, 90, 3);
        Weapon(33, 1, GEAR_TEAM_BOTH, 1, 20, 60, 4);
        Weapon(8, 1, GEAR_TEAM_SPECOPS, 1, 30, 90, 3);
        Weapon(3, 1, GEAR_TEAM_BOTH, 1, 32, 96, 2);
        Weapon(39, 2, GEAR_TEAM_BOTH, 1, 8, 24, 0);
        Weapon(14, 2, GEAR_TEAM_BOTH, 1, 12, 36, 1);
        Weapon(37, 2, GEAR_TEAM_BOTH, 1, 16, 32, 0);

        cl = &g_clients[kClient];
        cl->ps.clientNum = kClient;
        cl->sess.sessionTeam = TEAM_AXIS;
        cl->sess.playerType = 0;
        cl->sess.playerWeapon = 10;
        cl->sess.playerWeapon2 = 39;
    }

    void TearDown() override
    {
        gearDef = savedGear;
        memcpy(weaponDef, savedDefs, sizeof(savedDefs));
        g_entities[kClient].r.svFlags = 0;
    }

    // Fills entry w of both tables; slot 1 marks a primary, 2 a sidearm. Weapons not passed here
    // keep the zeros from Prepare. One skill value goes to all three class groups, so a test that
    // needs them to differ overwrites a single column afterwards.
    static void Weapon(int w, int slot, int team, int skill, int clip, int ammo, int weight)
    {
        snprintf(gearDef.weaponFile[w], sizeof(gearDef.weaponFile[w]), "w%i", w);
        gearDef.slot[w] = slot;
        gearDef.team[w] = team;
        for (int g = 0; g < 3; g++)
            gearDef.requiredSkill[w][g] = skill;
        weaponDef[w].startingClip = clip;
        weaponDef[w].startingAmmo = ammo;
        weaponDef[w].loadoutWeight = weight;
    }

    bool Has(int w) const { return COM_BitCheck(cl->ps.weapons, w); }
};

TEST_F(Loadout, ChosenWeaponsAreGivenWithTheirAmmunition)
{
    SetKorvSpawnWeapons(cl);
    EXPECT_EQ(cl->ps.weapon, 10);
    EXPECT_TRUE(Has(VKR_WP_K1));
    EXPECT_TRUE(Has(39));
    EXPECT_EQ(cl->ps.ammoclip[10], 30);
    EXPECT_EQ(cl->ps.ammo[10], 90);
    EXPECT_EQ(cl->ps.ammoclip[39], 8);
    EXPECT_EQ(cl->ps.holdable[9], 3);
    EXPECT_EQ(cl->ps.holdable[10], 10);
    EXPECT_TRUE(Has(VKR_WP_G3));
    EXPECT_TRUE(Has(VKR_WP_G2));
}

// One wish and the primary it must end as. requiredSkill is applied to weapon 10 alone, equivalent
// to both 10 and 8; an equivalent of 0 means there is none.
struct FallbackCase
{
    const char* what;
    int wanted;
    int requiredSkill;
    float skillpoints;
    int equivalent;
    int expected;
};

TEST_F(Loadout, UnavailablePrimaryFallsBack)
{
    // A required skill of 1 is met with no points at all and a required 2 with 1.9 points, so the
    // points needed lie below the number in the table.
    const FallbackCase cases[] = {
        {"available", 10, 1, 0, 0, 10},
        {"skill too low, no equivalent", 10, 2, 0, 0, 33},
        {"skill reached by points", 10, 2, 1.9f, 0, 10},
        {"skill too low, equivalent", 10, 3, 0, 3, 3},
        {"other team's weapon", 8, 1, 0, 0, 33},
        {"other team's weapon, equivalent", 8, 1, 0, 10, 10},
        {"beyond the table", 64, 1, 0, 0, 33},
        {"negative", -1, 1, 0, 0, 33},
        {"a sidearm as primary", 39, 1, 0, 0, 33},
    };
    for (const FallbackCase& c : cases)
    {
        Prepare();
        gearDef.requiredSkill[10][0] = c.requiredSkill;
        gearDef.equivalentWeapon[10] = c.equivalent;
        gearDef.equivalentWeapon[8] = c.equivalent;
        cl->sess.skillpoints[0] = c.skillpoints;
        cl->sess.playerWeapon = c.wanted;
        SetKorvSpawnWeapons(cl);
        // The replacement has to reach the session as well as the player state, so both are
        // compared.
        EXPECT_EQ(cl->sess.playerWeapon, c.expected) << c.what;
        EXPECT_EQ(cl->ps.weapon, c.expected) << c.what;
        EXPECT_TRUE(Has(c.expected)) << c.what;
    }
}

// The class default is expected although column 0 asks for only 1 and the ten points in skill 0
// would cover the 5 in column 2. For a class of group 2, neither column 0 nor the points of skill
// 0 may open the weapon.
TEST_F(Loadout, SkillColumnOfTheClassGroup)
{
    cl->sess.playerType = 4; // group 2
    cl->sess.playerWeapon = 10;
    gearDef.requiredSkill[10][0] = 1;
    gearDef.requiredSkill[10][2] = 5;
    cl->sess.skillpoints[0] = 10;
    SetKorvSpawnWeapons(cl);
    EXPECT_EQ(cl->sess.playerWeapon, BG_DefaultWeaponForClass(TEAM_AXIS, 4));
}

// points far past any skill (a round counter set to the end of the int range gives them)
// still open the weapons of the highest skill; below zero they open none that need one
TEST_F(Loadout, SkillPointsAtTheEndsOfTheFloatRange)
{
    struct Row
    {
        float points;
        bool hasPrimary;
    };
    // These values do not fit an int, which ends near 2.1e9, so converting the points without a
    // range check would be undefined behaviour.
    const Row rows[] = {{3e9f, true}, {3.4e38f, true}, {-3e9f, false}, {-3.4e38f, false}};
    for (const Row& row : rows)
    {
        Prepare();
        gearDef.requiredSkill[10][0] = 5;
        cl->sess.skillpoints[0] = row.points;
        SetKorvSpawnWeapons(cl);
        EXPECT_EQ(Has(10), row.hasPrimary) << row.points;
    }
}

TEST_F(Loadout, SidearmRules)
{
    struct Case
    {
        const char* what;
        int primary;
        int wanted;
        int expected;
    };
    // Weights from Prepare: 10 with 14 makes 3 + 1 = 4 and is allowed, 33 with 14 makes 4 + 1 = 5
    // and is refused, 33 with the weightless 37 stays at 4. A refused sidearm becomes 39.
    const Case cases[] = {
        {"light primary allows a weighted sidearm", 10, 14, 14},
        {"heavy primary refuses it", 33, 14, 39},
        {"a weightless sidearm goes with anything", 33, 37, 37},
        {"beyond the table", 10, 70, 39},
        {"a primary as sidearm", 10, 3, 39},
    };
    for (const Case& c : cases)
    {
        Prepare();
        cl->sess.playerWeapon = c.primary;
        cl->sess.playerWeapon2 = c.wanted;
        SetKorvSpawnWeapons(cl);
        EXPECT_EQ(cl->sess.playerWeapon2, c.expected) << c.what;
        EXPECT_TRUE(Has(c.expected)) << c.what;
    }
}

TEST_F(Loadout, AkimboSidearmFillsTheSinglePistolClip)
{
    cl->sess.playerWeapon2 = 37;
    SetKorvSpawnWeapons(cl);
    // 16 is the starting clip of 37; the single pistol 39 has 8 in its own entry.
    EXPECT_EQ(cl->ps.ammoclip[BG_FindClipForWeapon(39)], 16);
    EXPECT_EQ(cl->ps.ammoclip[BG_FindClipForWeapon(37)], 16);
    EXPECT_EQ(cl->ps.ammo[BG_FindAmmoForWeapon(37)], 32);
    EXPECT_EQ(cl->ps.weapon, 10);
}

TEST_F(Loadout, AddWeaponUsesTheSharedSlots)
{
    AddWeaponToPlayer(cl, (weapon_t)53, 40, 14, kfalse);
    EXPECT_TRUE(Has(53));
    EXPECT_EQ(cl->ps.ammoclip[37], 14); // 53 shares 37's clip
    EXPECT_EQ(cl->ps.ammo[39], 40);     // and the single pistol's reserve
    EXPECT_EQ(cl->ps.ammoclip[53], 0);
    EXPECT_EQ(cl->ps.ammo[53], 0);
    // No spawn ran in this test, so 0 is still the value from Prepare: with kfalse the weapon is
    // added but not taken in hand.
    EXPECT_EQ(cl->ps.weapon, 0);
    EXPECT_EQ(AddWeaponToPlayer(cl, (weapon_t)10, 1, 2, ktrue), 1);
    EXPECT_EQ(cl->ps.weapon, 10);
}

TEST_F(Loadout, BuiltInBotDrawsItsPrimary)
{
    g_entities[kClient].r.svFlags = SVF_BOT;
    cl->sess.playerWeapon = 0;
    // of the bots' list only 10, 3 and 33 are usable here, in that order
    const int usable[] = {10, 3, 33};
    for (unsigned seed : {1u, 7u, 99u, 12345u})
    {
        srand(seed);
        int r = rand() & 0x7fff;
        // The draw is scaled to 0 to 0.99 and multiplied by 3, so the index stays within 0 to 2.
        // For r = 16384 it is about 1.485, cut to 1, which is weapon 3. The cast through float
        // keeps the rounding of a single-precision constant.
        int expected = usable[(int)(3.0 * r * (double)(float)(0.99 / 32767.0))];
        // Seeding again makes the spawn see the same first random number as the expectation above.
        // An extra rand() call before the weapon draw would break the match.
        srand(seed);
        SetKorvSpawnWeapons(cl);
        EXPECT_EQ(cl->sess.playerWeapon, expected) << seed;
    }
}

TEST_F(Loadout, PrisonerBotGetsNothing)
{
    // The bot flag alone leads to a drawn primary, as in the test above; with 0x10 added, not one
    // weapon bit may be set.
    g_entities[kClient].r.svFlags = SVF_BOT | 0x10;
    SetKorvSpawnWeapons(cl);
    for (int w = 0; w < MAX_WEAPONS; w++)
        EXPECT_FALSE(Has(w)) << w;
}

TEST_F(Loadout, KnifeOnly)
{
    g_knifeonly.integer = 1;
    SetKorvSpawnWeapons(cl);
    EXPECT_TRUE(Has(VKR_WP_K1));
    EXPECT_FALSE(Has(39));
    EXPECT_FALSE(Has(VKR_WP_G3));
    EXPECT_EQ(cl->ps.weapon, VKR_WP_K1);
    // TearDown does not restore this global, so it is put back here for tests outside the fixture.
    g_knifeonly.integer = 0;
}
} // namespace
