// Smaller rules of the weapon cycle: the akimbo order, ammunition without
// clips, reload requests, weapon changes, the spread update, footsteps and the
// mounted gun's cadence by game type.
#include <gtest/gtest.h>

#include "k_shared.h"
#include "rig_support.h"
#include "weapon_rig.h"

using namespace weapontest;

namespace
{

TEST(WEAPON_SUITE(WeaponRules), TheAkimboOrderFollowsTheClipParity)
{
    struct Case
    {
        int weapon, main, sidearm;
        kboolean mainFires;
    };
    const Case cases[] = {{37, 4, 4, ktrue}, {37, 5, 4, kfalse}, {37, 0, 4, kfalse},
                          {37, 3, 0, ktrue}, {38, 2, 2, ktrue},  {39, 4, 4, kfalse}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(BG_AkimboFireSequence(c.weapon, c.main, c.sidearm), c.mainFires)
            << c.weapon << " " << c.main << " " << c.sidearm;
    }
    EXPECT_EQ(BG_AkimboSidearm(53), 39);
    EXPECT_EQ(BG_AkimboSidearm(54), 2);
    EXPECT_EQ(BG_FindAmmoForWeapon(37), 39);
    EXPECT_EQ(BG_FindClipForWeapon(37), 37);
    EXPECT_EQ(BG_FindAmmoForWeapon(65), 0); // item-only numbers index nothing
}

TEST(WEAPON_SUITE(WeaponRules), WithoutClipsShotsComeFromTheReserveAndNoReloadStarts)
{
    WeaponRig rig;
    rig.Hold(43, 0, 5);
    rig.Command(WeaponInput());
    // pmove clears the record each command: the rule is asked on explicit arrays
    int ammo[MAX_WEAPONS] = {};
    int clip[MAX_WEAPONS] = {};
    ammo[43] = 5;
    EXPECT_EQ(VKR_PM_WeaponAmmoAvailable(43, ktrue, ammo, clip), 5);
    EXPECT_FALSE(VKR_PM_WeaponClipEmpty(43, ktrue, ammo, clip));
    VKR_PM_WeaponUseAmmo(43, 1, ktrue, ammo, clip);
    EXPECT_EQ(ammo[43], 4);
    EXPECT_EQ(clip[43], 0);
}

TEST(WEAPON_SUITE(WeaponRules), AReloadPressedDuringAShotIsQueuedAndServedAfterIt)
{
    WeaponRig rig;
    rig.Hold(44, 10, 60);
    rig.Command(Attack());
    WeaponInput reload;
    reload.wbuttons = WBUTTON_RELOAD;
    reload.buttons = 0;
    rig.Command(reload); // the shot's time is still running
    EXPECT_EQ(rig.pmext.vkrReloadWeapon, 44);
    EXPECT_EQ(rig.pmext.vkrReloadRequestedAt, rig.time);
    rig.Repeat(WeaponInput(), 2);
    EXPECT_EQ(rig.ps.weaponstate, WEAPON_RELOADING);
    EXPECT_EQ(rig.pmext.vkrReloadWeapon, 0);

    // a request older than 750 ms is dropped
    WeaponRig late;
    late.Hold(44, 10, 60);
    late.pmext.vkrReloadWeapon = 44;
    late.pmext.vkrReloadRequestedAt = late.time - 800;
    late.ps.weaponTime = 5000;
    late.Command(WeaponInput());
    EXPECT_EQ(late.pmext.vkrReloadWeapon, 0);

    // the mobile machine gun reloads only when its belt is empty
    WeaponRig mg;
    mg.Hold(31, 20, 150);
    weaponDef[31].maxclip = 150;
    weaponDef[31].reloadTime = 3000;
    mg.Command(reload);
    EXPECT_EQ(mg.ps.weaponstate, WEAPON_READY);
    EXPECT_EQ(mg.pmext.vkrReloadWeapon, 0);
}

TEST(WEAPON_SUITE(WeaponRules), AWeaponChangeDropsThenRaisesTheNewWeapon)
{
    WeaponRig rig;
    rig.Hold(43, 30, 90);
    rig.Give(39);
    WeaponInput change;
    change.weapon = 39;
    std::vector<Event> ev = rig.Command(change);
    ASSERT_EQ(ev.size(), 1u);
    EXPECT_EQ(ev[0].first, EV_CHANGE_WEAPON);
    EXPECT_EQ(rig.ps.weaponstate, WEAPON_DROPPING);
    EXPECT_EQ(rig.ps.nextWeapon, 39);
    rig.Repeat(change, 5);
    EXPECT_EQ(rig.ps.weapon, 39);
    EXPECT_EQ(rig.ps.weaponstate, WEAPON_RAISING);
    rig.Repeat(change, 5);
    EXPECT_EQ(rig.ps.weaponstate, WEAPON_READY);

    // a weapon not carried is not changed to
    change.weapon = 41;
    rig.Command(change);
    EXPECT_EQ(rig.ps.weaponstate, WEAPON_READY);
    EXPECT_EQ(rig.ps.weapon, 39);
}

// The first second of a life keeps the weapon in hand, on the server and in the client's
// prediction alike: spawned at 100000, the spawn protection runs to 103000; commands up to
// 100950 change nothing, the one at 101000 starts the change.
TEST(WEAPON_SUITE(WeaponRules), AWeaponChangeWaitsForTheFirstSecondOfALife)
{
    WeaponRig rig;
    rig.Hold(43, 30, 90);
    rig.Give(39);
    rig.ps.powerups[PW_INVULNERABLE] = rig.time + 3000;
    WeaponInput change;
    change.weapon = 39;
    rig.Repeat(change, 19);
    EXPECT_EQ(rig.time, 100950);
    EXPECT_EQ(rig.Count(EV_CHANGE_WEAPON), 0);
    EXPECT_EQ(rig.ps.weaponstate, WEAPON_READY);
    rig.Command(change);
    EXPECT_EQ(rig.Count(EV_CHANGE_WEAPON), 1);
    EXPECT_EQ(rig.ps.nextWeapon, 39);
}

TEST(WEAPON_SUITE(WeaponRules), MovementRaisesTheInstabilityAndStandingStillLowersIt)
{
    WeaponRig rig;
    rig.Hold(43, 30, 90);
    rig.ps.stats[11] = 500;
    rig.Command(WeaponInput());
    EXPECT_EQ(rig.ps.stats[11], 450); // 1000 a second over 50 ms

    // 150 units a second along one axis: 160 more, 50 less
    WeaponRig moving;
    moving.Hold(43, 30, 90);
    moving.Command(WeaponInput());
    moving.ps.velocity[0] = 150; // sliding on the floor without a move
    moving.Command(WeaponInput());
    EXPECT_EQ(moving.ps.stats[11], 110);
}

TEST(WEAPON_SUITE(WeaponRules), WalkingQuietlyMakesNoFootstepsAndRunningDoes)
{
    WeaponRig walker;
    WeaponInput walk;
    walk.forward = 60; // the walk button counts only with a slow move
    walk.buttons = BUTTON_WALKING;
    walker.Repeat(walk, 40);
    EXPECT_EQ(walker.Count(EV_FOOTSTEP), 0);
    EXPECT_TRUE(walker.ps.stats[STAT_XP] & VKRXP_SILENT);

    WeaponRig runner;
    WeaponInput run;
    run.forward = 127;
    runner.Repeat(run, 40);
    EXPECT_GT(runner.Count(EV_FOOTSTEP) + runner.Count(EV_VKR_FOOTSTEP_SPRINT), 3);
    EXPECT_FALSE(runner.ps.stats[STAT_XP] & VKRXP_SILENT);
}

// the module's game type decides the mounted gun's cadence: 100 ms in game
// types 0 and 1, 66 ms in the others
TEST(WEAPON_SUITE(WeaponRules), AMountedGunFiresEvery100MsInGameTypes0And1)
{
    struct
    {
        int gametype, interval;
    } cases[] = {{0, 100}, {1, 100}, {2, 66}, {5, 66}, {7, 66}};
    for (const auto& c : cases)
    {
        WeaponRig rig;
        movetest::SetModuleSettings(c.gametype, 76);
        rig.ps.persistant[PERS_HWEAPON_USE] = 1;
        std::vector<Event> ev = rig.Command(Attack());
        ASSERT_EQ(ev.size(), 1u) << "game type " << c.gametype;
        EXPECT_EQ(ev[0].first, EV_FIRE_WEAPON_MG42);
        EXPECT_EQ(rig.ps.weaponTime, c.interval) << "game type " << c.gametype;
        EXPECT_EQ(rig.ps.weapHeat[34], c.interval) << "game type " << c.gametype;
    }
    movetest::SetModuleSettings(5, 76);
}

} // namespace
