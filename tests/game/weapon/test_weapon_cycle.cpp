// Command scripts through Pmove for every fire mode and weapon kind, reloads,
// fire-mode requests, the aimed mode, prone changes and objective actions.
// Behaviour is checked directly; the per-command dumps are compared with
// reviewed golden files (binary128 builds; the 32-bit ARM build computes in
// double and is held to the behavioural checks).
#include <gtest/gtest.h>

#include "k_shared.h"
#include "weapon_rig.h"

using namespace weapontest;

namespace
{

#if KEXT_BINARY128
#define EXPECT_GOLDEN(name, rig) EXPECT_TRUE(MatchesGolden(name, (rig).Dump()))
#else
#define EXPECT_GOLDEN(name, rig) (void)(rig)
#endif

WeaponInput Buttons(int wbuttons)
{
    WeaponInput in;
    in.wbuttons = wbuttons;
    return in;
}

TEST(WEAPON_SUITE(WeaponCycle), AutomaticFiresEveryIntervalWhileHeldAndKicksTheView)
{
    WeaponRig rig;
    rig.Hold(43, 30, 90);
    std::vector<Event> ev = rig.Command(Attack());
    ASSERT_EQ(ev.size(), 1u);
    EXPECT_EQ(ev[0], Event(EV_FIRE_WEAPON, 0));
    EXPECT_EQ(rig.ps.weaponstate, WEAPON_FIRING);
    EXPECT_EQ(rig.ps.weaponTime, 100);
    EXPECT_EQ(rig.Clip(43), 29);
    // recoil 200 at the hip, interval 100: kick 200, minimum 137
    EXPECT_EQ(rig.ps.stats[10], 200);
    EXPECT_EQ(rig.ps.stats[12], 150); // the minimum growth of a first shot
    EXPECT_LE(rig.ps.delta_angles[0], -400);
    EXPECT_EQ(rig.ps.stats[7], (4242 * 69069 + 1) & 0xffff);

    rig.Repeat(Attack(), 5);
    EXPECT_EQ(rig.Count(EV_FIRE_WEAPON), 3);
    EXPECT_EQ(rig.Clip(43), 27);
    EXPECT_GT(rig.ps.stats[12], 150);

    // release: ready at once, the weapon time cleared
    rig.Command(WeaponInput());
    EXPECT_EQ(rig.ps.weaponstate, WEAPON_READY);
    EXPECT_EQ(rig.ps.weaponTime, 0);
    // the hip recoil comes back down at 1.333 units a millisecond
    const int pending = rig.ps.stats[10];
    const int pitch = rig.ps.delta_angles[0];
    rig.Command(WeaponInput());
    EXPECT_EQ(rig.ps.stats[10], pending - 66);
    EXPECT_EQ(rig.ps.delta_angles[0], pitch + 2 * 66);
    EXPECT_GOLDEN("automatic", rig);
}

TEST(WEAPON_SUITE(WeaponCycle), AHeldTriggerRunsTheWeaponTimeNegativeAndTheNextShotComesEarly)
{
    WeaponRig rig;
    rig.Hold(43, 30, 90);
    rig.Command(Attack());
    rig.ps.weaponTime = 20;
    rig.Command(Attack(), 33);
    // 20 - 33 = -13, then the shot adds its 100
    EXPECT_EQ(rig.ps.weaponTime, 87);
    EXPECT_EQ(rig.Count(EV_FIRE_WEAPON), 2);
}

TEST(WEAPON_SUITE(WeaponCycle), ABurstOfThreeRunsOnAfterAShortPullAndStopsAtThree)
{
    WeaponRig rig;
    rig.Hold(41, 30, 90);
    rig.Command(Attack());
    EXPECT_EQ(rig.ps.persistant[PERS_VKR_FIREMODE], vkrFiremodeBurst); // no automatic
    rig.Repeat(WeaponInput(), 8);
    EXPECT_EQ(rig.Count(EV_FIRE_WEAPON), 3);
    EXPECT_EQ(rig.Clip(41), 27);
    EXPECT_EQ(rig.ps.holdable[11], 0);
    EXPECT_EQ(rig.ps.weaponstate, WEAPON_READY);

    // held through: still three, then nothing until the trigger is pulled again
    rig.Repeat(Attack(), 10);
    EXPECT_EQ(rig.Count(EV_FIRE_WEAPON), 6);
    rig.Command(WeaponInput());
    EXPECT_EQ(rig.ps.weaponTime, 50); // the pause after a burst
    EXPECT_EQ(rig.ps.holdable[11], 0);
    EXPECT_GOLDEN("burst", rig);
}

TEST(WEAPON_SUITE(WeaponCycle), SingleShotModeAndPistolsFireOncePerPull)
{
    WeaponRig rig;
    rig.Hold(43, 30, 90);
    rig.ps.persistant[PERS_VKR_FIREMODE] = vkrFiremodeSingle;
    rig.Repeat(Attack(), 10);
    EXPECT_EQ(rig.Count(EV_FIRE_WEAPON), 1);
    rig.Command(WeaponInput());
    rig.Repeat(Attack(), 3);
    EXPECT_EQ(rig.Count(EV_FIRE_WEAPON), 2);

    WeaponRig pistol;
    pistol.Hold(39, 2, 16);
    pistol.Repeat(Attack(), 10);
    EXPECT_EQ(pistol.Count(EV_FIRE_WEAPON_LASTSHOT), 0);
    EXPECT_EQ(pistol.Count(EV_FIRE_WEAPON), 1);
    pistol.Command(WeaponInput());
    pistol.Repeat(Attack(), 4);
    // the last round gives the last-shot event; the empty pull asks for a reload
    EXPECT_EQ(pistol.Count(EV_FIRE_WEAPON_LASTSHOT), 1);
    pistol.Command(WeaponInput());
    pistol.Repeat(Attack(), 2);
    EXPECT_EQ(pistol.Count(EV_EMPTYCLIP), 1);
    EXPECT_EQ(pistol.Clip(39), 0);
}

TEST(WEAPON_SUITE(WeaponCycle), PumpAndBoltAreWorkedAfterEachShot)
{
    WeaponRig pump;
    pump.Hold(48, 8, 16);
    pump.Repeat(Attack(), 5); // shot at 0, cycle at 200 ms
    EXPECT_EQ(pump.Count(EV_FIRE_WEAPON), 1);
    EXPECT_EQ(pump.Count(EV_VKR_RELOAD_PUMP2), 1);
    EXPECT_EQ(pump.ps.weaponstate, WEAPON_VKR_CYCLE);
    pump.Repeat(Attack(), 6);
    EXPECT_EQ(pump.ps.weaponstate, WEAPON_READY);
    EXPECT_EQ(pump.Count(EV_FIRE_WEAPON), 1);
    EXPECT_GOLDEN("pump", pump);

    WeaponRig bolt;
    bolt.Hold(46, 5, 10);
    bolt.Repeat(WeaponInput(), 1);
    bolt.Command(Attack());
    bolt.Repeat(WeaponInput(), 3);
    EXPECT_EQ(bolt.Count(EV_VKR_RELOAD_BOLT), 1);
    EXPECT_EQ(bolt.ps.weaponstate, WEAPON_VKR_CYCLE);
    EXPECT_GT(bolt.ps.weaponTime, 600);
    bolt.Repeat(WeaponInput(), 20);
    EXPECT_EQ(bolt.ps.weaponstate, WEAPON_READY);
    EXPECT_EQ(bolt.Clip(46), 4); // the cycle does not reload
}

TEST(WEAPON_SUITE(WeaponCycle), AkimboPistolsAlternateAndShareTheSidearmReserve)
{
    WeaponRig rig;
    rig.Hold(37, 5, 24);
    rig.ps.ammoclip[VKR_BG_FindClipForWeapon(39)] = 4;
    // 5 and 4: odd together, the sidearm fires first
    std::vector<Event> ev = rig.Command(Attack());
    ASSERT_EQ(ev.size(), 1u);
    EXPECT_EQ(ev[0].first, EV_FIRE_WEAPONB);
    EXPECT_EQ(rig.ps.ammoclip[37], 5);
    EXPECT_EQ(rig.ps.ammoclip[39], 3);
    rig.Repeat(WeaponInput(), 3);
    ev = rig.Command(Attack());
    ASSERT_EQ(ev.size(), 1u);
    EXPECT_EQ(ev[0].first, EV_FIRE_WEAPON);
    EXPECT_EQ(rig.ps.ammoclip[37], 4);

    // reload: the main gun fills from the glock's reserve first, then the glock
    rig.Repeat(WeaponInput(), 3);
    rig.Command(Buttons(WBUTTON_RELOAD));
    EXPECT_EQ(rig.ps.weaponstate, WEAPON_RELOADING);
    rig.Repeat(WeaponInput(), 60);
    EXPECT_EQ(rig.ps.ammoclip[37], 8);
    EXPECT_EQ(rig.ps.ammoclip[39], 8);
    EXPECT_EQ(rig.ps.ammo[39], 8);
    EXPECT_GOLDEN("akimbo", rig);
}

TEST(WEAPON_SUITE(WeaponCycle), ACookedGrenadeIsThrownAfterReleaseNotBefore750Ms)
{
    WeaponRig rig;
    rig.Hold(4, 2, 0);
    std::vector<Event> ev = rig.Command(Attack());
    ASSERT_EQ(ev.size(), 1u);
    EXPECT_EQ(ev[0].first, EV_VKR_GRENADE_PRIME);
    EXPECT_EQ(rig.ps.grenadeTimeLeft, 4500);
    EXPECT_EQ(rig.ps.weaponDelay, 100);
    rig.Command(Attack());
    // released after 100 ms: nothing until 750 ms of cooking
    rig.Repeat(WeaponInput(), 12);
    EXPECT_EQ(rig.Count(EV_FIRE_WEAPON), 0);
    EXPECT_EQ(rig.Clip(4), 2);
    rig.Repeat(WeaponInput(), 3);
    EXPECT_EQ(rig.Count(EV_FIRE_WEAPON), 0);
    // below 3750 left (800 ms after priming) the 100 ms delay runs, then the throw
    rig.Command(WeaponInput());
    EXPECT_EQ(rig.Count(EV_FIRE_WEAPON), 1);
    EXPECT_EQ(rig.Clip(4), 1);
    EXPECT_EQ(rig.ps.weaponTime, 1600);
    // the throw takes the fuse along (4500 less 17 commands of 50 ms), as the server clears it
    EXPECT_EQ(rig.ps.grenadeTimeLeft, 0);
    EXPECT_EQ(rig.pmext.thrownFuse, 3650);
    rig.Command(WeaponInput());
    EXPECT_EQ(rig.ps.grenadeTimeLeft, 0);
    EXPECT_EQ(rig.pmext.thrownFuse, 0) << "only for the command that threw";
    EXPECT_EQ(rig.ps.weaponTime, 1550) << "the throw's 1600 ms less one 50 ms command";
    EXPECT_GOLDEN("grenade_cooked", rig);
}

TEST(WEAPON_SUITE(WeaponCycle), AGrenadeHeldDownToTheLast100MsIsThrownAnyway)
{
    WeaponRig rig;
    rig.Hold(4, 1, 0);
    int thrownAt = 0;
    for (int i = 0; i < 120 && !thrownAt; i++)
    {
        for (const Event& e : rig.Command(Attack()))
        {
            if (e.first == EV_FIRE_WEAPON_LASTSHOT)
            {
                thrownAt = i;
            }
        }
    }
    // primed with 4500: 100 is reached 4400 ms later (command 88), where the
    // 100 ms delay starts running; it runs out in the next command
    EXPECT_EQ(thrownAt, 89);
    EXPECT_EQ(rig.Clip(4), 0);
    // the last grenade gone: the weapon is taken away
    EXPECT_FALSE(COM_BitCheck(rig.ps.weapons, 4));
    EXPECT_EQ(rig.Count(EV_NOAMMO), 1);
}

TEST(WEAPON_SUITE(WeaponCycle), DynamiteCountsUpAndIsPlantedOnRelease)
{
    WeaponRig rig;
    rig.Hold(15, 1, 0);
    rig.Command(Attack());
    EXPECT_EQ(rig.ps.grenadeTimeLeft, 50);
    EXPECT_EQ(rig.Count(EV_VKR_GRENADE_PRIME), 0);
    rig.Command(Attack());
    EXPECT_EQ(rig.ps.grenadeTimeLeft, 5000);
    rig.Repeat(WeaponInput(), 4);
    EXPECT_EQ(rig.Count(EV_FIRE_WEAPON_LASTSHOT), 1);
    EXPECT_EQ(rig.ps.grenadeTimeLeft, 0) << "cleared by the plant";
}

TEST(WEAPON_SUITE(WeaponCycle), AMountedGunOverheatsAt1500AndLocksFor2000Ms)
{
    WeaponRig rig;
    rig.fixedMsec = 66;
    rig.ps.persistant[PERS_HWEAPON_USE] = 1;
    int shots = 0;
    bool overheated = false;
    for (int i = 0; i < 60 && !overheated; i++)
    {
        for (const Event& e : rig.Command(Attack(), 66))
        {
            shots += e.first == EV_FIRE_WEAPON_MG42;
            overheated |= e.first == EV_WEAP_OVERHEAT;
        }
    }
    ASSERT_TRUE(overheated);
    // 66 a shot, 19.8 cooled a 66 ms step (truncated): the 1500 come with shot 33
    EXPECT_EQ(shots, 33);
    EXPECT_GE(rig.ps.weapHeat[34], 1500);
    EXPECT_EQ(rig.ps.weaponTime, 2000);
    EXPECT_EQ(rig.ps.viewlocked, 2);
    rig.Repeat(Attack(), 30, 66);
    EXPECT_EQ(rig.Count(EV_FIRE_WEAPON_MG42), 33); // locked out
    EXPECT_GOLDEN("mounted_overheat", rig);
}

TEST(WEAPON_SUITE(WeaponCycle), AClipReloadDropsTheMagazineWithItsRounds)
{
    struct Case
    {
        int clip, reserve, wantClip, wantReserve;
    };
    for (const Case& c : {Case{10, 90, 30, 60}, Case{0, 12, 12, 0}})
    {
        WeaponRig rig;
        rig.Hold(43, c.clip, c.reserve);
        std::vector<Event> ev = rig.Command(Buttons(WBUTTON_RELOAD));
        ASSERT_EQ(ev.size(), 1u);
        EXPECT_EQ(ev[0].first, EV_FILL_CLIP);
        EXPECT_EQ(rig.ps.weaponstate, WEAPON_RELOADING);
        EXPECT_EQ(rig.ps.weaponTime, 2500);
        rig.Repeat(WeaponInput(), 49);
        EXPECT_EQ(rig.Clip(43), c.clip); // not before the reload time has run out
        rig.Command(WeaponInput());
        EXPECT_EQ(rig.Clip(43), c.wantClip);
        EXPECT_EQ(rig.Reserve(43), c.wantReserve);
        EXPECT_EQ(rig.ps.weaponstate, WEAPON_READY);
        if (c.clip == 10)
        {
            EXPECT_GOLDEN("reload_clip", rig);
        }
    }
}

TEST(WEAPON_SUITE(WeaponCycle), ASingleRoundReloadStopsWhenTheButtonIsReleased)
{
    WeaponRig rig;
    rig.Hold(48, 2, 10);
    rig.Command(Buttons(WBUTTON_RELOAD));
    EXPECT_EQ(rig.ps.weaponstate, WEAPON_VKR_RELOAD_START);
    EXPECT_EQ(rig.ps.weaponTime, 500);
    // opening 500, then a round every 400 while the button is held
    rig.Repeat(Buttons(WBUTTON_RELOAD), 18);
    EXPECT_EQ(rig.Count(EV_VKR_RELOAD_CYCLE), 2);
    EXPECT_EQ(rig.Clip(48), 4);
    // released: the round in progress finishes, then the closing follows
    rig.Repeat(WeaponInput(), 7);
    EXPECT_EQ(rig.Count(EV_VKR_RELOAD_PUMP), 0);
    rig.Command(WeaponInput());
    EXPECT_EQ(rig.Count(EV_VKR_RELOAD_PUMP), 1);
    EXPECT_EQ(rig.ps.weaponstate, WEAPON_VKR_RELOAD_END);
    EXPECT_EQ(rig.ps.weaponTime, 300);
    rig.Repeat(WeaponInput(), 6);
    EXPECT_EQ(rig.ps.weaponstate, WEAPON_READY);
    EXPECT_EQ(rig.Clip(48), 4);
    EXPECT_EQ(rig.Reserve(48), 8);
    EXPECT_EQ(rig.Count(EV_VKR_RELOAD_CYCLE), 2);
    EXPECT_GOLDEN("reload_single", rig);
}

TEST(WEAPON_SUITE(WeaponCycle), AnEmptyScopedRifleReloads)
{
    WeaponRig rig;
    rig.Hold(57, 0, 16);
    rig.Command(Buttons(WBUTTON_RELOAD));
    EXPECT_EQ(rig.ps.weaponstate, WEAPON_RELOADING);
    rig.Repeat(WeaponInput(), 50);
    EXPECT_EQ(rig.Clip(57), 8); // the plain rifle's clip
    EXPECT_EQ(rig.Reserve(57), 8);

    // rounds left: no reload
    WeaponRig loaded;
    loaded.Hold(57, 3, 16);
    loaded.Repeat(Buttons(WBUTTON_RELOAD), 3);
    EXPECT_EQ(loaded.Count(EV_FILL_CLIP), 0);
}

// raised binoculars with the aim button held zoom the player; zoomed, the attack button of a
// field officer calls artillery and adds 500 ms, and nobody fires a shot
TEST(WEAPON_SUITE(WeaponCycle), RaisedBinocularsZoomAndTheFieldOfficerCallsArtillery)
{
    WeaponInput look = Buttons(WBUTTON_AIM);
    WeaponInput call = look;
    call.buttons = BUTTON_ATTACK;
    for (int playerClass : {3, 1})
    {
        SCOPED_TRACE(playerClass);
        WeaponRig rig;
        rig.Hold(VKR_ITEM_WEAPON_BINOCULARS, 0, 0);
        rig.ps.stats[STAT_PLAYER_CLASS] = playerClass;
        rig.Repeat(look, 10);
        EXPECT_NE(rig.ps.eFlags & EFL_ZOOMING, 0);
        const int weaponTime = rig.ps.weaponTime;
        std::vector<Event> calls = rig.Command(call);
        int artillery = 0;
        for (const Event& e : calls)
            artillery += e.first == EV_FIRE_WEAPON;
        EXPECT_EQ(artillery, playerClass == 3 ? 1 : 0);
        EXPECT_EQ(rig.ps.weaponTime, playerClass == 3 ? weaponTime + 500 : weaponTime);
        EXPECT_NE(rig.ps.eFlags & EFL_ZOOMING, 0);
        // lowered: the next step clears the zoom
        rig.Command(WeaponInput());
        EXPECT_EQ(rig.ps.eFlags & EFL_ZOOMING, 0);
    }
    // another weapon with the aim button is no zoom
    WeaponRig rifle;
    rifle.Hold(43, 30, 90);
    rifle.Repeat(look, 10);
    EXPECT_EQ(rifle.ps.eFlags & EFL_ZOOMING, 0);
}

TEST(WEAPON_SUITE(WeaponCycle), FireModeRequestsStepThroughTheWeaponsModes)
{
    struct Case
    {
        int weapon;
        int modes[3];
    };
    // bursts of 3 without automatic: 1, 2, 1, 2; automatic with burst 1: 0, 2, 0, 2
    for (const Case& c : {Case{41, {2, 1, 2}}, Case{44, {2, 0, 2}}})
    {
        WeaponRig rig;
        rig.Hold(c.weapon, 30, 90);
        WeaponInput request;
        request.weapon = PMW_CMD_FIREMODE;
        for (int mode : c.modes)
        {
            std::vector<Event> ev = rig.Command(request);
            ASSERT_EQ(ev.size(), 1u);
            EXPECT_EQ(ev[0].first, EV_VKR_FIREMODE);
            EXPECT_EQ(rig.ps.persistant[PERS_VKR_FIREMODE], mode) << c.weapon;
            EXPECT_EQ(rig.ps.weaponTime, 750);
            rig.Repeat(WeaponInput(), 15);
        }
    }
}

TEST(WEAPON_SUITE(WeaponCycle), TheAimButtonTogglesTheAimedModeAndSprintingCancelsIt)
{
    WeaponRig rig;
    rig.Hold(43, 30, 90);
    std::vector<Event> ev = rig.Command(Buttons(WBUTTON_AIM));
    ASSERT_EQ(ev.size(), 1u);
    EXPECT_EQ(ev[0].first, EV_VKR_TOGGLE_AIMING);
    EXPECT_TRUE(rig.ps.stats[STAT_XP] & vkrAimActive);
    EXPECT_EQ(rig.ps.weaponTime, 300);
    EXPECT_EQ(rig.ps.stats[11], 1000);
    EXPECT_NEAR(rig.ps.holdable[5], 2000, 200);
    EXPECT_NEAR(rig.ps.holdable[6], 2000, 400);
    // held: no second toggle
    rig.Repeat(Buttons(WBUTTON_AIM), 10);
    EXPECT_EQ(rig.Count(EV_VKR_TOGGLE_AIMING), 1);
    // released and pressed again: off
    rig.Command(WeaponInput());
    rig.Command(Buttons(WBUTTON_AIM));
    EXPECT_FALSE(rig.ps.stats[STAT_XP] & vkrAimActive);
    EXPECT_EQ(rig.Count(EV_VKR_TOGGLE_AIMING), 2);

    // on again, then sprinting forward drops it with the spread penalty
    rig.Command(WeaponInput());
    rig.Repeat(WeaponInput(), 8);
    rig.Command(Buttons(WBUTTON_AIM));
    ASSERT_TRUE(rig.ps.stats[STAT_XP] & vkrAimActive);
    const float spread = rig.ps.aimSpreadScaleFloat;
    WeaponInput sprint;
    sprint.buttons = BUTTON_SPRINT;
    sprint.forward = 127;
    ev = rig.Command(sprint);
    ASSERT_EQ(ev.size(), 1u);
    EXPECT_EQ(ev[0].first, EV_VKR_TOGGLE_AIMING);
    EXPECT_FALSE(rig.ps.stats[STAT_XP] & (vkrAimActive | vkrAimRequested));
    EXPECT_EQ(rig.ps.aimSpreadScaleFloat, spread + 255.0f);
    EXPECT_EQ(rig.ps.stats[11], 1000);
    EXPECT_GOLDEN("aim", rig);
}

TEST(WEAPON_SUITE(WeaponCycle), ProneIsEnteredAndLeftWithTheTimingLocks)
{
    WeaponRig rig;
    rig.Hold(43, 30, 90);
    rig.Command(WeaponInput());
    rig.Command(Buttons(WBUTTON_PRONE));
    EXPECT_TRUE(rig.ps.eFlags & EFL_PRONE);
    EXPECT_TRUE(rig.ps.eFlags & EFL_PRONE_TRANSITION);
    EXPECT_EQ(rig.pmext.proneTime, rig.time);
    EXPECT_EQ(rig.ps.viewheight, -8);
    // asking to get up within 750 ms does nothing
    rig.Command(WeaponInput());
    rig.Command(Buttons(WBUTTON_PRONE));
    EXPECT_TRUE(rig.ps.eFlags & EFL_PRONE);
    rig.Repeat(WeaponInput(), 14);
    EXPECT_FALSE(rig.ps.eFlags & EFL_PRONE_TRANSITION);
    rig.Command(Buttons(WBUTTON_PRONE));
    EXPECT_FALSE(rig.ps.eFlags & EFL_PRONE);
    EXPECT_TRUE(rig.ps.eFlags & EFL_PRONE_MOVING);
    EXPECT_EQ(rig.pmext.proneTime, -rig.time);
    // and down again only 751 ms after getting up
    rig.Command(WeaponInput());
    rig.Command(Buttons(WBUTTON_PRONE));
    EXPECT_FALSE(rig.ps.eFlags & EFL_PRONE);
    rig.Repeat(WeaponInput(), 15);
    EXPECT_FALSE(rig.ps.eFlags & EFL_PRONE_MOVING);
    rig.Command(Buttons(WBUTTON_PRONE));
    EXPECT_TRUE(rig.ps.eFlags & EFL_PRONE);
}

TEST(WEAPON_SUITE(WeaponCycle), AnObjectiveActionLetGoEarlyStops)
{
    WeaponRig rig;
    rig.Hold(43, 30, 90);
    rig.ps.serverCursorHint = HINT_DISARM;
    WeaponInput use;
    use.buttons = BUTTON_ACTIVATE;
    rig.Command(use);
    EXPECT_TRUE(rig.ps.pm_flags & PMF_OBJECTIVE_ACTION);
    EXPECT_EQ(rig.ps.weaponTime, 10000); // no kit
    rig.Repeat(use, 60);
    std::vector<Event> ev = rig.Command(WeaponInput());
    ASSERT_EQ(ev.size(), 1u);
    EXPECT_EQ(ev[0].first, EV_VKR_OBJECTIVE_STOP);
    EXPECT_EQ(rig.ps.weaponTime, 100);
    EXPECT_FALSE(rig.ps.pm_flags & PMF_OBJECTIVE_ACTION);

    // with the kit a plant takes 2000 ms and completes
    WeaponRig kit;
    kit.Hold(43, 30, 90);
    kit.ps.stats[STAT_VKR_FLAGS] |= VKRF_OBJECTIVE_KIT;
    kit.ps.serverCursorHint = HINT_BREAKABLE_DYNAMITE;
    kit.Repeat(use, 42);
    EXPECT_EQ(kit.Count(EV_VKR_PLANT), 1);
}

TEST(WEAPON_SUITE(WeaponCycle), TheSpreadKickOfTheSubmachineGunsComesFromTheShotSeed)
{
    // the same seed gives the same kick; the kick lies in 15..24 (x3 on the spread)
    float first = 0;
    for (int seed : {4242, 4242, 17, 999})
    {
        WeaponRig rig;
        rig.Hold(8, 30, 90);
        rig.ps.stats[7] = seed;
        rig.Command(Attack());
        float spread = rig.ps.aimSpreadScaleFloat;
        EXPECT_GE(spread, 45.0f);
        EXPECT_LE(spread, 72.0f);
        if (seed == 4242)
        {
            if (first == 0)
            {
                first = spread;
            }
            EXPECT_EQ(spread, first);
        }
    }
}

} // namespace
