// Class and weapons drawn for library bots among what the map's gear allows.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "bg_gear.h"
#include "bg_weapondefs.h"
#include "g_vexabot.h"

namespace
{
constexpr int kBot = 5;

// Puts one Axis bot in slot 5 with a gear table of five weapons written straight into the module's
// globals. Those globals outlive a test, so the gear and weapon tables are saved before the first
// write and put back in TearDown.
class VexaLoadout : public ::testing::Test
{
  protected:
    vkr_gearDef_t savedGear;
    vkr_weaponDef_t savedDefs[VKR_WEAPON_CAPACITY];
    gentity_t* ent = &g_entities[kBot];
    clientSession_t* sess = nullptr;

    void SetUp() override
    {
        savedGear = gearDef;
        memcpy(savedDefs, weaponDef, sizeof(savedDefs));
        memset(&gearDef, 0, sizeof(gearDef));
        memset(weaponDef, 0, sizeof(weaponDef));
        memset(&level, 0, sizeof(level));
        // Has to follow the memset of level, which would clear this pointer again.
        level.clients = g_clients;
        memset(g_clients, 0, sizeof(g_clients));
        g_knifeonly.integer = 0;
        g_gametype.integer = GT_KORV;
        gearDef.parsed = ktrue;
        // primaries 10, 33 and the never-chosen 9; sidearms 39 and 14
        for (int w : {10, 33, 9})
            Weapon(w, 1);
        for (int w : {39, 14})
            Weapon(w, 2);
        ent->client = &g_clients[kBot];
        ent->r.svFlags = SVF_BOT;
        ent->client->ps.clientNum = kBot;
        sess = &ent->client->sess;
        sess->sessionTeam = TEAM_AXIS;
        // 7 marks an untouched latch: it is none of the accepted classes 0, 2 and 4 and none of
        // the weapons set up here, so a write by the call shows up in Unchanged().
        sess->latchPlayerType = 7;
        sess->latchPlayerWeapon = 7;
        sess->latchPlayerWeapon2 = 7;
        sess->latchPlayerWeapon3 = 7;
        // A fixed seed makes picks drawn from rand() repeat from run to run.
        srand(12345);
    }

    void TearDown() override
    {
        gearDef = savedGear;
        memcpy(weaponDef, savedDefs, sizeof(savedDefs));
        ent->r.svFlags = 0;
        ent->client = nullptr;
        g_knifeonly.integer = 0;
    }

    // Registers a weapon that passes for either team, with skill 1 in all three columns. It must
    // run after the tables are zeroed; weapons left out keep a zero slot and parsed unset.
    static void Weapon(int w, int slot)
    {
        snprintf(gearDef.weaponFile[w], sizeof(gearDef.weaponFile[w]), "w%i", w);
        gearDef.slot[w] = slot;
        gearDef.team[w] = GEAR_TEAM_BOTH;
        for (int g = 0; g < 3; g++)
            gearDef.requiredSkill[w][g] = 1;
        weaponDef[w].parsed = ktrue;
    }

    // Only means something while the latches still hold the 7s from SetUp, so a test that has had
    // a successful call must write them again first.
    bool Unchanged() const
    {
        return sess->latchPlayerType == 7 && sess->latchPlayerWeapon == 7 &&
               sess->latchPlayerWeapon2 == 7 && sess->latchPlayerWeapon3 == 7;
    }
};

TEST_F(VexaLoadout, FreeChoiceLatchesAnAllowedClassAndPair)
{
    // One draw could land on an allowed pair by luck, so twenty draws are checked against the
    // whole allowed set. Primary 9 is in the table too and must not come up.
    for (int round = 0; round < 20; round++)
    {
        ASSERT_EQ(VKR_VexaSelectLoadout(ent, -1, -1, -1), 1);
        EXPECT_TRUE(sess->latchPlayerType == 0 || sess->latchPlayerType == 2 ||
                    sess->latchPlayerType == 4);
        EXPECT_TRUE(sess->latchPlayerWeapon == 10 || sess->latchPlayerWeapon == 33);
        EXPECT_EQ(sess->latchPlayerWeapon3, 0);
    }
    // The successful rounds overwrote the marks, so they are restored before the refusal is
    // checked. Only the parsed flag changes after that, which ties the 0 to it alone.
    sess->latchPlayerType = sess->latchPlayerWeapon = sess->latchPlayerWeapon2 = 7;
    sess->latchPlayerWeapon3 = 7;
    gearDef.parsed = kfalse;
    EXPECT_EQ(VKR_VexaSelectLoadout(ent, -1, -1, -1), 0);
    EXPECT_TRUE(Unchanged());
}

TEST_F(VexaLoadout, RequestsTheRulesRefuseLeaveTheLatchAlone)
{
    // In a request -1 leaves that part free. Weapon 39 exists in the table but in slot 2, so its
    // row tests the slot and not a missing weapon.
    struct Case
    {
        const char* name;
        int team, knifeOnly, playerClass, primary, secondary;
    } cases[] = {
        {"never-chosen primary 9", TEAM_AXIS, 0, -1, 9, -1},
        {"class 1 is not played", TEAM_AXIS, 0, 1, -1, -1},
        {"spectator", TEAM_SPECTATOR, 0, -1, -1, -1},
        {"knife only with a weapon asked", TEAM_AXIS, 1, -1, 10, -1},
        {"primary out of range", TEAM_AXIS, 0, -1, 64, -1},
        {"sidearm as primary", TEAM_AXIS, 0, -1, 39, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Team and knife mode are set for every row, so the spectator and knife-only rows don't
        // leak into the ones after them.
        sess->sessionTeam = (team_t)c.team;
        g_knifeonly.integer = c.knifeOnly;
        EXPECT_EQ(VKR_VexaSelectLoadout(ent, c.playerClass, c.primary, c.secondary), 0);
        // No refused call may write a latch, so the 7s from SetUp serve all rows without being
        // renewed.
        EXPECT_TRUE(Unchanged());
    }
}

TEST_F(VexaLoadout, RequestsNarrowTheChoice)
{
    ASSERT_EQ(VKR_VexaSelectLoadout(ent, 2, -1, -1), 1);
    EXPECT_EQ(sess->latchPlayerType, 2);

    // a sidearm given with a free primary keeps the sidearm
    ASSERT_EQ(VKR_VexaSelectLoadout(ent, -1, -1, 14), 1);
    EXPECT_EQ(sess->latchPlayerWeapon2, 14);
    EXPECT_TRUE(sess->latchPlayerWeapon == 10 || sess->latchPlayerWeapon == 33);

    ASSERT_EQ(VKR_VexaSelectLoadout(ent, 4, 33, 39), 1);
    EXPECT_EQ(sess->latchPlayerType, 4);
    EXPECT_EQ(sess->latchPlayerWeapon, 33);
    EXPECT_EQ(sess->latchPlayerWeapon2, 39);

    // Knife mode refuses a named primary but accepts a free choice. The 33 and 39 latched just
    // above must be replaced by 0, so leftovers would be noticed.
    g_knifeonly.integer = 1;
    ASSERT_EQ(VKR_VexaSelectLoadout(ent, -1, -1, -1), 1);
    EXPECT_TRUE(sess->latchPlayerType == 0 || sess->latchPlayerType == 2 ||
                sess->latchPlayerType == 4);
    EXPECT_EQ(sess->latchPlayerWeapon, 0);
    EXPECT_EQ(sess->latchPlayerWeapon2, 0);
    EXPECT_EQ(sess->latchPlayerWeapon3, 0);
}
} // namespace
