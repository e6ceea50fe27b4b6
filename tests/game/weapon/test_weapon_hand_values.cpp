// Values worked out by hand from the weapon rules, beside the golden dumps
// (which the code under test wrote): the spread update of one command, the
// spread and recoil of a shot, and the timeline of a round-by-round reload.
// The arithmetic is written out next to each expectation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "weapon_rig.h"

using namespace weapontest;

namespace
{

// the shared random stream: seed x 69069 + 1, its low 16 bits / 65536
double NextRandom(uint32_t* seed)
{
    *seed = *seed * 69069u + 1u;
    return (double)(*seed & 0xffff) / 65536.0;
}

// weapon 43 of the rig: handling 1000 (movement recovery a second), 800 (shot
// recovery a second), 150 (least growth a shot), recoil 200 at the hip,
// interval 100; its cadence row gives a spread kick of 35
TEST(WEAPON_SUITE(WeaponHandValues), TheFirstHipShotKicksBy400AndSpreadsBy105)
{
    WeaponRig rig;
    rig.Hold(43, 30, 90);
    rig.Command(Attack());
    // spread: 35 x 3
    EXPECT_EQ(rig.ps.aimSpreadScaleFloat, 105.0f);
    EXPECT_EQ(rig.ps.aimSpreadScale, 105);
    // shot instability 0: growth max(sqrt(0), 0.15) x 1000
    EXPECT_EQ(rig.ps.holdable[1], 0);
    EXPECT_EQ(rig.ps.stats[12], 150);
    // kick 200 + min(0, 100) = 200 against the least 100 x 1.3333333 + 4 = 137
    EXPECT_EQ(rig.ps.stats[10], 200);
    // the random part scales with the instability before the shot (0): the view
    // goes up by 2 x 200 and not sideways
    EXPECT_EQ(rig.ps.delta_angles[0], -400);
    EXPECT_EQ(rig.ps.delta_angles[1], 0);
    EXPECT_EQ(rig.pmext.vkrFreelookRecoil[0], -400 * 0.0054931640625f);
    EXPECT_EQ(rig.ps.weaponTime, 100);

    // the next 50 ms take back truncate(50 x 1.333) = 66 of it, twice over
    rig.Command(WeaponInput());
    EXPECT_EQ(rig.ps.stats[10], 200 - 66);
    EXPECT_EQ(rig.ps.delta_angles[0], -400 + 2 * 66);
}

TEST(WEAPON_SUITE(WeaponHandValues), AnUnsteadyShotTakesItsSidewaysKickFromTheShotSeed)
{
    WeaponRig rig;
    rig.Hold(43, 30, 90);
    rig.ps.stats[12] = 490;
    rig.Command(Attack());
    // the command's spread update first: 490 - 800 x 0.05, with 0.05 s rounded
    // to single precision (0.0500000007) first: 449.9999994, truncated to 449
    EXPECT_EQ(rig.ps.holdable[1], 449);
    // growth sqrt(0.449) x 1000 = 670.1, capped at 1000
    EXPECT_EQ(rig.ps.stats[12], 1000);

    // the shot seed advances from 4242; the kicks draw from the next seed up
    uint32_t seed = (4242u * 69069u + 1u) & 0xffff;
    EXPECT_EQ(rig.ps.stats[7], (int)seed);
    seed += 1;
    const double scale = (double)0.449f;
    const double up = NextRandom(&seed);
    const double side = NextRandom(&seed);
    EXPECT_EQ(rig.ps.delta_angles[0], (int)std::trunc(-(up * scale + 2) * 200));
    EXPECT_EQ(rig.ps.delta_angles[1], (int)std::trunc(-(side * scale) * 200));
}

TEST(WEAPON_SUITE(WeaponHandValues), MovingAt150RaisesTheMovementInstabilityBy110)
{
    WeaponRig rig;
    rig.Hold(43, 30, 90);
    rig.ps.velocity[0] = 150;
    rig.Command(WeaponInput());
    // 50 ms: motion 150, rate 3000, excess 3000 - 30 capped at 120:
    // increase 120 / 120 x 0.05 x 3200 = 160, recovery 1000 x 0.05 = 50
    EXPECT_EQ(rig.ps.stats[11], 110);
    // the phase runs 2 x truncate(120 x 0.008333334 x 0.05 x 3200) = 2 x 160
    EXPECT_EQ(rig.ps.stats[13], 320);

    // standing still it falls back by 50 a command
    rig.ps.velocity[0] = 0;
    rig.ps.stats[11] = 500;
    rig.Command(WeaponInput());
    EXPECT_EQ(rig.ps.stats[11], 450);
}

// the pump shotgun of the rig: opening 500 ms (its reload time), a round
// 400 ms, closing 300 ms; two rounds to fill 6 of 8
TEST(WEAPON_SUITE(WeaponHandValues), ARoundByRoundReloadRunsOpeningRoundsAndClosing)
{
    WeaponRig rig;
    rig.Hold(48, 6, 10);
    WeaponInput reload;
    reload.wbuttons = WBUTTON_RELOAD;
    const int start = rig.time + 50;
    std::vector<int> rounds, closings;
    int ready = -1;
    for (int i = 0; i < 40 && ready < 0; i++)
    {
        for (const Event& e : rig.Command(reload))
        {
            if (e.first == EV_VKR_RELOAD_CYCLE)
                rounds.push_back(rig.time - start);
            if (e.first == EV_VKR_RELOAD_PUMP)
                closings.push_back(rig.time - start);
        }
        if (i > 0 && rig.ps.weaponstate == WEAPON_READY)
            ready = rig.time - start;
    }
    EXPECT_EQ(rounds, (std::vector<int>{500, 500 + 400}));
    EXPECT_EQ(closings, std::vector<int>{500 + 2 * 400});
    EXPECT_EQ(ready, 500 + 2 * 400 + 300);
    EXPECT_EQ(rig.Clip(48), 8);
    EXPECT_EQ(rig.Reserve(48), 8);
}

// the clip reload of weapon 43: 2500 ms, then 30 from the reserve
TEST(WEAPON_SUITE(WeaponHandValues), AClipReloadFillsAfterItsReloadTime)
{
    WeaponRig rig;
    rig.Hold(43, 5, 90);
    WeaponInput reload;
    reload.wbuttons = WBUTTON_RELOAD;
    const int start = rig.time + 50;
    rig.Command(reload);
    int filled = -1;
    for (int i = 0; i < 60 && filled < 0; i++)
    {
        rig.Command(WeaponInput());
        if (rig.Clip(43) != 5)
            filled = rig.time - start;
    }
    EXPECT_EQ(filled, 2500);
    EXPECT_EQ(rig.Clip(43), 30);
    EXPECT_EQ(rig.Reserve(43), 60);
}

} // namespace

// Numbers a server sent at the end of the int range: the sums the movement makes on them
// are held to the range, as every other server number is.
TEST(WEAPON_SUITE(WeaponHandValues), SumsOnServerNumbersAtTheEndOfTheRangeAreHeld)
{
    // the aim phase: INT_MAX - 100 + 2 x 160 holds at INT_MAX, above 1000: less 1000
    WeaponRig phase;
    phase.Hold(43, 30, 90);
    phase.ps.velocity[0] = 150;
    phase.ps.stats[13] = INT32_MAX - 100;
    phase.Command(WeaponInput());
    EXPECT_EQ(phase.ps.stats[13], INT32_MAX - 1000);

    // the burst count: each command firing with the timers done adds one, held at INT_MAX
    WeaponRig burst;
    burst.Hold(43, 30, 90);
    burst.Command(Attack());
    burst.ps.holdable[11] = INT32_MAX - 1;
    for (int i = 0; i < 6; i++)
    {
        burst.Command(Attack());
        EXPECT_GE(burst.ps.holdable[11], INT32_MAX - 1) << "command " << i;
    }
    EXPECT_EQ(burst.ps.holdable[11], INT32_MAX);

    // the bob cycle: INT_MAX + a step leaves the range, so the new cycle is 0; the
    // half-cycle test compares INT_MAX + 64, held at INT_MAX (bit 7 set), with 0 + 64
    // (bit 7 clear): a crossing, so the first running command puts a foot down
    WeaponRig runner;
    runner.Hold(43, 30, 90);
    WeaponInput run;
    run.forward = 127;
    runner.Command(run);
    runner.ps.bobCycle = INT32_MAX;
    const std::vector<Event> events = runner.Command(run);
    EXPECT_EQ(runner.ps.bobCycle, 0);
    EXPECT_EQ(std::count(events.begin(), events.end(), Event(EV_FOOTSTEP, 0)) +
                  std::count(events.begin(), events.end(), Event(EV_VKR_FOOTSTEP_SPRINT, 0)),
              1);
}
