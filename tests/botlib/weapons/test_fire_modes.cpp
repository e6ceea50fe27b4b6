// Fire-mode rules on one bot: desirability, best mode, shooting, bursts,
// charging, heat, the throwing knife, aim points and aim error.
#include "WeaponTestSupport.h"

#include "Trajectory.h"

#include <climits>
#include <cmath>

namespace
{
// Holds one live bot and calls its weapons and fire modes directly. Most tests run no further
// frames: they set IGame::m_GameMsec by hand, call Shoot, ShotFired or ChargeWeapon, and look at
// the client's buttons or the stored times. Since nothing clears the buttons between such calls, a
// test does it itself where it wants to see a new press.
class FireModeTest : public WeaponWorldTest
{
  protected:
    void SetUp() override
    {
        WeaponWorldTest::SetUp();
        bot = AddBot(1);
        ASSERT_TRUE(bot.client);
        Frame();
    }

    // a copy of a database weapon for the bot
    WeaponPtr Copy(int id) { return g_WeaponDatabase.CopyWeapon(bot.client.get(), id); }
    // a defined instant-hit weapon without ammunition rules
    WeaponPtr Plain(WeaponFireMode::WeaponType type = WeaponFireMode::InstantHit)
    {
        // Made directly and not copied from the database, so no script settings apply. Without the
        // ammunition rule, the engine's zero counts cannot keep it from firing.
        WeaponPtr weapon = std::make_shared<Weapon>(bot.client.get());
        weapon->m_WeaponID = 5;
        weapon->GetFireMode(Primary).m_WeaponType = type;
        weapon->GetFireMode(Primary).SetFlag(Weapon::RequiresAmmo, false);
        return weapon;
    }
    // Reads the buttons held on the client right now, while Pressed reads the input last handed to
    // the engine and so needs a frame.
    bool Down(int button) { return bot.client->IsButtonDown(button); }
    void ClearButtons()
    {
        for (int b = 0; b < 64; ++b)
            bot.client->ReleaseButton(b);
    }

    TestBot bot;
};

// The two windows overlap from 400 to 500. In there the larger value counts: at 450 class 1 gives
// 0.7 * 1 * 2 = 1.4, and class 2 gives 0.7 * 0.5 * 2 = 0.7. The bot may be null, as no rule used
// here needs one.
TEST_F(FireModeTest, DesirabilityFollowsWindowsBiasAndIgnoredFlags)
{
    WeaponFireMode fire;
    fire.m_WeaponType = WeaponFireMode::InstantHit;
    fire.m_DefaultDesirability = 0.2f;
    fire.m_WeaponBias = 2.f;
    fire.SetDesirabilityWindow(0.f, 500.f, 0.4f);
    fire.SetDesirabilityWindow(400.f, 1000.f, 0.7f);
    fire.SetTargetBias(2, 0.5f);
    fire.m_TargetEntFlagIgnore.SetFlag(ENT_FLAG_DEAD);
    struct Case
    {
        float distance;
        int entityClass;
        bool dead;
        float expected;
    } cases[] = {
        {100.f, 1, false, 0.8f},  // 0.4 * bias 1 * weapon bias 2
        {450.f, 1, false, 1.4f},  // both windows hold: the larger wins
        {450.f, 2, false, 0.7f},  // class bias 0.5
        {2000.f, 2, false, 0.4f}, // no window: default * weapon bias, class bias not applied
        {100.f, 1, true, 0.f},    // ignored flag
        {100.f, 50, false, 0.8f}, // class beyond the bias list counts 1
    };
    for (const Case& c : cases)
    {
        WeaponTarget target = TargetAhead(c.distance);
        target.m_EntityClass = c.entityClass;
        if (c.dead)
            target.m_EntityFlags.SetFlag(ENT_FLAG_DEAD);
        EXPECT_NEAR(fire.CalculateDesirability(nullptr, target), c.expected, 1e-5f)
            << c.distance << " " << c.entityClass;
        // The result is also stored in the mode, including the 0 for an ignored target.
        EXPECT_NEAR(fire.m_LastDesirability, c.expected, 1e-5f);
    }
    // TargetAhead builds class 1, so its bias of 0 takes the whole product to exactly 0.
    fire.SetTargetBias(1, 0.f);
    EXPECT_EQ(fire.CalculateDesirability(nullptr, TargetAhead(100.f)), 0.f);
}

// Setting class 3 grows an empty list to four entries, with ones filling classes 0 to 2. The
// indexes 10000 and -1 are dropped without growing the list.
TEST_F(FireModeTest, TargetBiasGrowsWithOnesAndIgnoresClassesOutOfRange)
{
    WeaponFireMode fire;
    fire.SetTargetBias(3, 0.5f);
    EXPECT_EQ(fire.m_TargetBias, (std::vector<float>{1.f, 1.f, 1.f, 0.5f}));
    fire.SetTargetBias(10000, 2.f);
    fire.SetTargetBias(-1, 2.f);
    EXPECT_EQ(fire.m_TargetBias.size(), 4u);
}

TEST_F(FireModeTest, BestFireModeOfSingleAndMeleeWeapons)
{
    // an undefined primary alone is taken untested
    Weapon empty(bot.client.get());
    EXPECT_EQ(empty.GetBestFireMode(TargetAhead(100.f)), Primary);
    // an item alone never
    EXPECT_EQ(Plain(WeaponFireMode::Item)->GetBestFireMode(TargetAhead(100.f)), InvalidFireMode);

    WeaponPtr knife = Plain(WeaponFireMode::Melee);
    WeaponFireMode& stab = knife->GetFireMode(Primary);
    stab.m_DefaultDesirability = 0.3f;
    stab.SetDesirabilityWindow(0.f, 64.f, 0.9f);
    // At 50 the window's 0.9 beats the default of 0.3.
    EXPECT_EQ(knife->GetBestFireMode(TargetAhead(50.f)), Primary);
    // outside the window it falls back to the default, which does not beat itself
    EXPECT_EQ(knife->GetBestFireMode(TargetAhead(500.f)), InvalidFireMode);

    WeaponFireMode& launcher = knife->GetFireMode(Secondary);
    launcher.m_WeaponType = WeaponFireMode::Projectile;
    launcher.SetFlag(Weapon::RequiresAmmo, false);
    launcher.SetDesirabilityWindow(100.f, 1000.f, 0.5f);
    // At 500 the stab has only its default, so the launcher's 0.5 is taken. At 50 the launcher
    // lies outside its window of 100 to 1000 and the stab wins.
    EXPECT_EQ(knife->GetBestFireMode(TargetAhead(500.f)), Secondary);
    EXPECT_EQ(knife->GetBestFireMode(TargetAhead(50.f)), Primary);
}

// Each block breaks one requirement and then restores it, so a failure points at a single rule:
// charge, choose delay, ammunition, target outside.
TEST_F(FireModeTest, RequirementsAskTheEngineAndTheClock)
{
    WeaponPtr rifle = Copy(Rifle);
    ASSERT_TRUE(rifle);
    // A reference into a std::map stays valid when other entries are added, so it can be kept for
    // the whole test.
    WeaponEngine::BotWorld& world = engine.world[Index(bot)];
    world.ammo[Rifle] = {30, 90, 0, 30};
    EXPECT_TRUE(rifle->_MeetsRequirements(Primary));
    world.charged = false;
    EXPECT_FALSE(rifle->_MeetsRequirements(Primary));
    world.charged = true;
    // A choose time just 1 ms ahead is enough to rule the mode out.
    rifle->GetFireMode(Primary).m_DelayChooseTime = engine.gameTime + 1;
    EXPECT_FALSE(rifle->_MeetsRequirements(Primary));
    rifle->GetFireMode(Primary).m_DelayChooseTime = 0;
    world.ammo[Rifle] = {0, 90, 0, 30};
    // The clock moves on 1 ms with the new count, so the weapon is asked at a new game time and
    // not at that of the earlier check. No frame runs, hence the copy to IGame.
    engine.gameTime += 1;
    IGame::m_GameMsec = engine.gameTime;
    EXPECT_FALSE(rifle->_MeetsRequirements(Primary));
    // outside rules
    world.ammo[Rifle] = {30, 90, 0, 30};
    engine.gameTime += 1;
    IGame::m_GameMsec = engine.gameTime;
    rifle->GetFireMode(Primary).SetFlag(Weapon::RequireTargetOutside, true);
    engine.outside = false;
    // The outside rule concerns the target, so it is checked through the call that takes one.
    EXPECT_FALSE(rifle->_MeetsRequirements(Primary, TargetAhead(100.f)));
    engine.outside = true;
    EXPECT_TRUE(rifle->_MeetsRequirements(Primary, TargetAhead(100.f)));
}

// The counts are set on the mode itself and not in the engine's table. An empty clip with 60 spare
// rounds presses reload and not attack; with no spare rounds neither button is pressed.
TEST_F(FireModeTest, AnEmptyClipReloadsOnlyWithSpareAmmunition)
{
    WeaponPtr rifle = Copy(Rifle);
    WeaponFireMode& fire = rifle->GetFireMode(Primary);
    fire.m_ClipCurrent = 0;
    fire.m_ClipMax = 30;
    fire.m_AmmoCurrent = 60;
    fire.m_AmmoMax = 90;
    rifle->Shoot(Primary);
    EXPECT_TRUE(Down(BOT_BUTTON_RELOAD));
    EXPECT_FALSE(Down(BOT_BUTTON_ATTACK1));
    ClearButtons();
    fire.m_AmmoCurrent = 0;
    rifle->Shoot(Primary);
    EXPECT_FALSE(Down(BOT_BUTTON_RELOAD));
    EXPECT_FALSE(Down(BOT_BUTTON_ATTACK1));
    // Five rounds in the clip are enough to fire, even with no spare ammunition.
    fire.m_ClipCurrent = 5;
    rifle->Shoot(Primary);
    EXPECT_TRUE(Down(BOT_BUTTON_ATTACK1));
}

TEST_F(FireModeTest, FiveShotsOfAFiveRoundBurstStartThePause)
{
    WeaponPtr rifle = Copy(Rifle);
    WeaponFireMode& fire = rifle->GetFireMode(Primary);
    fire.m_ClipCurrent = 30;
    // A null target must be accepted. The second call passes a target at 100, inside the range of
    // 0 to 3000, and that selects burst window 0.
    rifle->PreShoot(Primary, false, nullptr);
    const WeaponTarget target = TargetAhead(100.f);
    rifle->PreShoot(Primary, false, &target);
    ASSERT_EQ(fire.m_CurrentBurstWindow, 0);
    for (int shot = 0; shot < 5; ++shot)
    {
        // Clearing before each shot makes the check see this shot's press and not the previous
        // one.
        ClearButtons();
        rifle->Shoot(Primary);
        EXPECT_TRUE(Down(BOT_BUTTON_ATTACK1)) << shot;
        // Shoot only presses the button; ShotFired reports the round as fired. The fifth report
        // starts the pause of 0.5 s, which is 500 ms from now.
        rifle->ShotFired(Primary);
    }
    EXPECT_EQ(fire.m_BurstTime, engine.gameTime + 500);
    EXPECT_TRUE(fire.IsBurstDelaying());
    ClearButtons();
    rifle->Shoot(Primary);
    EXPECT_FALSE(Down(BOT_BUTTON_ATTACK1));
    std::ostringstream spectate;
    rifle->GetSpectateMessage(spectate);
    EXPECT_EQ(spectate.str(), "Weapon: RIFLE P(BurstDelay, )");
}

TEST_F(FireModeTest, TheThrowingKnifeGoesByCommandNotByButton)
{
    WeaponPtr knife = Copy(Knife);
    // Three knives in hand let Shoot get past the ammunition rule that the default script switches
    // on.
    knife->GetFireMode(Primary).m_AmmoCurrent = 3;
    knife->GetFireMode(Primary).m_AmmoMax = 3;
    // Drops anything sent while the bot joined, so the count of one covers this throw alone.
    engine.commands.clear();
    knife->Shoot(Primary);
    EXPECT_FALSE(Down(BOT_BUTTON_THROWKNIFE));
    ASSERT_EQ(engine.commands.size(), 1u);
    EXPECT_EQ(engine.commands[0], std::make_pair(1, std::string("throwknife")));
}

// The same two calls run before and after the flags are set. Without HasZoom and FireOnRelease
// they leave the buttons alone.
TEST_F(FireModeTest, ZoomAndChargePressOnlyForModesThatHaveThem)
{
    WeaponPtr gun = Plain();
    WeaponFireMode& fire = gun->GetFireMode(Primary);
    gun->ZoomWeapon(Primary);
    gun->ChargeWeapon(Primary);
    EXPECT_FALSE(Down(BOT_BUTTON_AIM));
    EXPECT_FALSE(Down(BOT_BUTTON_ATTACK1));
    fire.SetFlag(Weapon::HasZoom, true);
    fire.SetFlag(Weapon::FireOnRelease, true);
    // Equal bounds leave nothing to chance: 0.2 s always gives a charge of 200 ms.
    fire.m_MinChargeTime = fire.m_MaxChargeTime = 0.2f;
    gun->ZoomWeapon(Primary);
    gun->ChargeWeapon(Primary);
    EXPECT_TRUE(Down(BOT_BUTTON_AIM));
    EXPECT_TRUE(Down(BOT_BUTTON_ATTACK1));
    EXPECT_EQ(fire.m_ChargeTime, engine.gameTime + 200);
    // a charge that ran out stays pending one more millisecond
    IGame::m_GameMsec = fire.m_ChargeTime;
    // The clock stands exactly at the end of the charge. Charging again moves the end to now + 1,
    // so ChargeWeapon alone keeps the charge pending.
    gun->ChargeWeapon(Primary);
    EXPECT_EQ(fire.m_ChargeTime, IGame::m_GameMsec + 1);
}

// The end time itself still belongs to the charge: at start + 100 the button is held, and at start
// + 101 it is let go and the charge is over.
TEST_F(FireModeTest, AChargedShotIsHeldUntilItsTimeHasPassedThenReleased)
{
    WeaponPtr gun = Plain();
    WeaponFireMode& fire = gun->GetFireMode(Primary);
    fire.SetFlag(Weapon::FireOnRelease, true);
    fire.m_MinChargeTime = fire.m_MaxChargeTime = 0.1f;
    const int start = IGame::m_GameMsec;
    gun->Shoot(Primary);
    EXPECT_TRUE(Down(BOT_BUTTON_ATTACK1));
    ASSERT_EQ(fire.m_ChargeTime, start + 100);
    IGame::m_GameMsec = start + 100;
    ClearButtons();
    gun->Shoot(Primary);
    EXPECT_TRUE(Down(BOT_BUTTON_ATTACK1));
    IGame::m_GameMsec = start + 101;
    // The buttons are deliberately not cleared here. Attack is still down from the call before, so
    // Shoot itself has to release it.
    gun->Shoot(Primary);
    EXPECT_FALSE(Down(BOT_BUTTON_ATTACK1));
    EXPECT_FALSE(fire.IsCharging());
}

TEST_F(FireModeTest, HeatWithholdsFireWhileTheControlIsNegative)
{
    WeaponPtr gun = Plain();
    WeaponFireMode& fire = gun->GetFireMode(Primary);
    fire.SetFlag(Weapon::ManageHeat, true);
    WeaponEngine::BotWorld& world = engine.world[Index(bot)];
    world.heat = 95.f;
    world.maxHeat = 100.f;
    // The controller works over this time step, so it needs a value above 0 to update. A heat of
    // 95 out of 100 gives the error 0.7 - 0.95 = -0.25.
    IGame::m_DeltaMsec = 50;
    gun->Shoot(Primary);
    // e = 0.7 - 0.95: P*(e) + I*dt*e + D*(2e)/dt is negative
    EXPECT_LT(fire.m_HeatController.m_ControlValue, 0.f);
    EXPECT_FALSE(Down(BOT_BUTTON_ATTACK1));
    // no step, no update, still withheld
    const float held = fire.m_HeatController.m_ControlValue;
    IGame::m_DeltaMsec = 0;
    // The barrel is cold now, but with a step of 0 the controller keeps its old value, so the gun
    // stays silent until time moves.
    world.heat = 0.f;
    gun->Shoot(Primary);
    EXPECT_EQ(fire.m_HeatController.m_ControlValue, held);
    EXPECT_FALSE(Down(BOT_BUTTON_ATTACK1));
    // cool barrel: the control climbs back and the gun fires
    IGame::m_DeltaMsec = 50;
    // With no heat the error is +0.7, and each call moves the control upwards. The limit of 20
    // calls turns a gun that never recovers into a failed check instead of an endless loop.
    for (int i = 0; i < 20 && !Down(BOT_BUTTON_ATTACK1); ++i)
        gun->Shoot(Primary);
    EXPECT_TRUE(Down(BOT_BUTTON_ATTACK1));
}

// huge script delays are held to 10^9 ms; the sum wraps with the game clock
TEST_F(FireModeTest, HugeScriptDelaysAreHeldAndTimesWrapWithTheClock)
{
    WeaponPtr gun = Plain();
    WeaponFireMode& fire = gun->GetFireMode(Primary);
    fire.m_DelayAfterFiring = 1e30f;
    gun->ShotFired(Primary);
    EXPECT_EQ(fire.m_DelayChooseTime, engine.gameTime + 1000000000);
    // The limit holds in both directions, so a huge negative delay lands 10^9 ms in the past.
    fire.m_DelayAfterFiring = -1e30f;
    gun->ShotFired(Primary);
    EXPECT_EQ(fire.m_DelayChooseTime, engine.gameTime - 1000000000);
    // INT_MAX - 10 plus 5000 ms: 10 steps reach INT_MAX, one more wraps to INT_MIN, and 4989
    // remain. The next line is the mirror case below INT_MIN.
    EXPECT_EQ(WeaponTimeAfter(INT_MAX - 10, 5.f), INT_MIN + 4989);
    EXPECT_EQ(WeaponTimeAfter(INT_MIN + 10, -5.f), INT_MAX - 4989);
    EXPECT_EQ(WeaponTimeAfter(INT_MAX, 1e30f), INT_MIN + 999999999);
    // A delay that is not a number counts as none. Fractions of a millisecond are cut off: 1.9 ms
    // becomes 1.
    EXPECT_EQ(WeaponTimeAfter(1000, std::nanf("")), 1000);
    EXPECT_EQ(WeaponTimeAfter(1000, 0.0019f), 1001);
}

// a lock, a burst pause, a choose delay, a charge and an aim error that end just past the
// wrap of the game clock end then
TEST_F(FireModeTest, WeaponTimesEndAcrossTheClockWrap)
{
    // From here 99 ms reach INT_MAX and the 100th wraps to INT_MIN, so a delay of 700 ms ends at
    // INT_MIN + 600.
    const int late = INT_MAX - 99;
    IGame::m_GameMsec = late;
    WeaponPtr gun = Plain();
    WeaponFireMode& fire = gun->GetFireMode(Primary);
    // INT_MAX - 99 + 700, wrapped
    gun->m_MinUseTime = 0.7f;
    gun->Select();
    EXPECT_EQ(gun->m_WeaponLockTime, INT_MIN + 600);
    fire.m_DelayAfterFiring = 0.7f;
    gun->ShotFired(Primary);
    EXPECT_EQ(fire.m_DelayChooseTime, INT_MIN + 600);
    fire.m_BurstTime = INT_MIN + 600;
    // As plain numbers the end times lie far below the current time. They must still count as
    // ahead, which a simple less-than between the two would get wrong.
    EXPECT_TRUE(gun->SelectionLocked());
    EXPECT_TRUE(fire.IsBurstDelaying());
    IGame::m_GameMsec = INT_MIN + 599;
    EXPECT_TRUE(gun->SelectionLocked());
    EXPECT_TRUE(fire.IsBurstDelaying());
    IGame::m_GameMsec = INT_MIN + 600;
    // Lock and pause are over at their end time itself, unlike a charge, which still holds at that
    // moment.
    EXPECT_FALSE(gun->SelectionLocked());
    EXPECT_FALSE(fire.IsBurstDelaying());

    // a 100 ms charge from INT_MAX - 99 ends at INT_MIN and is released a millisecond later
    fire.SetFlag(Weapon::FireOnRelease, true);
    fire.m_MinChargeTime = fire.m_MaxChargeTime = 0.1f;
    // The clock goes back to late next, where the old pause end of INT_MIN + 600 would be ahead
    // again and withhold the shot.
    fire.m_BurstTime = 0;
    IGame::m_GameMsec = late;
    gun->Shoot(Primary);
    ASSERT_EQ(fire.m_ChargeTime, INT_MIN);
    IGame::m_GameMsec = INT_MIN;
    ClearButtons();
    gun->Shoot(Primary);
    EXPECT_TRUE(Down(BOT_BUTTON_ATTACK1));
    IGame::m_GameMsec = INT_MIN + 1;
    // Attack is still down from the previous call, so this shows the release and not just a
    // missing press.
    gun->Shoot(Primary);
    EXPECT_FALSE(Down(BOT_BUTTON_ATTACK1));
    EXPECT_FALSE(fire.IsCharging());
    // a charge ending at 0 still counts as charging; a fresh mode fires while the clock
    // reads below 0 too
    IGame::m_GameMsec = -100;
    // The 100 ms charge ends at -100 + 100 = 0, so an end time of 0 must not be taken for having
    // no charge.
    gun->ChargeWeapon(Primary);
    EXPECT_TRUE(fire.IsCharging());
    // At a clock of -100 a time of 0 would lie 100 ms ahead. A new weapon must not read that as a
    // lock, a pause or a charge.
    WeaponPtr fresh = Plain();
    ClearButtons();
    fresh->Shoot(Primary);
    EXPECT_TRUE(Down(BOT_BUTTON_ATTACK1));
    EXPECT_FALSE(fresh->SelectionLocked());

    // a 1 s aim adjustment from INT_MAX - 99 is redrawn after INT_MIN + 900
    fire.m_MinAimAdjustmentSecs = fire.m_MaxAimAdjustmentSecs = 1.f;
    fire.m_AimErrorMax[0] = 8.f;
    fire.m_AimErrorMax[1] = 4.f;
    // A time just behind the clock makes the first call draw an error and set the next redraw 1000
    // ms later, at INT_MIN + 900.
    fire.m_NextAimAdjustmentTime = late - 1;
    srand(7);
    IGame::m_GameMsec = late;
    Vector3f first = Vector3f::ZERO;
    fire.AddAimError(bot.client.get(), first);
    EXPECT_EQ(fire.m_NextAimAdjustmentTime, INT_MIN + 900);
    IGame::m_GameMsec = INT_MIN + 900;
    Vector3f kept = Vector3f::ZERO;
    fire.AddAimError(bot.client.get(), kept);
    // The point starts at zero, so what comes back is the error itself. At the redraw time it is
    // still the old one; a new one is drawn 1 ms later.
    EXPECT_EQ(kept, first);
    IGame::m_GameMsec = INT_MIN + 901;
    Vector3f redrawn = Vector3f::ZERO;
    fire.AddAimError(bot.client.get(), redrawn);
    EXPECT_NE(redrawn, first);
}

// script seconds become whole milliseconds of the single-precision product:
// 0.7 s is 700 ms (its double product is 699.99998)
TEST_F(FireModeTest, ScriptSecondsBecomeMillisecondsOfTheSinglePrecisionProduct)
{
    WeaponPtr gun = Plain();
    WeaponFireMode& fire = gun->GetFireMode(Primary);
    fire.m_DelayAfterFiring = 0.7f;
    gun->ShotFired(Primary);
    EXPECT_EQ(fire.m_DelayChooseTime, engine.gameTime + 700);
    gun->m_MinUseTime = 0.7f;
    gun->Select();
    EXPECT_EQ(gun->m_WeaponLockTime, engine.gameTime + 700);
    // Counting from time 0 makes the result the delay itself. The product is formed in float
    // before the fraction is cut, in the same order as the library must do it.
    for (float seconds : {0.7f, 0.3f, 1.1f, 2.3f})
        EXPECT_EQ(WeaponTimeAfter(0, seconds), static_cast<int>(seconds * 1000.f)) << seconds;
}

// The zoom flags have no effect until the bot's entity flags say it is aiming. When several are
// set, the strictest wins: stop comes before walk, and walk before crouch.
TEST_F(FireModeTest, MoveModeWhileAimingFollowsTheZoomFlags)
{
    WeaponPtr gun = Plain();
    WeaponFireMode& fire = gun->GetFireMode(Primary);
    fire.SetFlag(Weapon::WalkWhileZoomed, true);
    fire.SetFlag(Weapon::CrouchToMoveWhenZoomed, true);
    EXPECT_FALSE(gun->UpdateMoveMode().MustWalk);
    bot.client->m_EntityFlags.SetFlag(ENT_FLAG_AIMING);
    Weapon::MoveOptions options = gun->UpdateMoveMode();
    EXPECT_TRUE(options.MustWalk);
    EXPECT_FALSE(options.CrouchToMove);
    fire.SetFlag(Weapon::StopWhileZoomed, true);
    options = gun->UpdateMoveMode();
    EXPECT_TRUE(options.MustStop);
    EXPECT_FALSE(options.MustWalk);
}

// ---- aim points ----

class AimPointTest : public FireModeTest
{
  protected:
    // The fixture keeps the weapon alive because the returned mode is part of it. Each call
    // replaces the weapon, so a reference from an earlier call must not be used afterwards.
    WeaponFireMode& Projectile(float speed, float gravity)
    {
        weapon = Plain(WeaponFireMode::Projectile);
        WeaponFireMode& fire = weapon->GetFireMode(Primary);
        fire.m_ProjectileSpeed = speed;
        fire.m_ProjectileGravity = gravity;
        return fire;
    }
    WeaponPtr weapon;
};

// A speed of 0 offers no flight time to divide by. Without gravity the aim point is then exactly
// the target's last position; with gravity only a finite height is required.
TEST_F(AimPointTest, AStillTargetAndASpeedlessProjectileGiveAFinitePoint)
{
    WeaponFireMode& fire = Projectile(0.f, 0.f);
    WeaponTarget target = TargetAhead(300.f);
    const Vector3f aim = fire.GetAimPoint(bot.client.get(), target);
    EXPECT_TRUE(std::isfinite(aim.X()) && std::isfinite(aim.Y()) && std::isfinite(aim.Z()));
    EXPECT_EQ(aim, target.m_LastPosition);
    fire.m_ProjectileGravity = 1.f;
    IGame::m_Gravity = -800.f;
    const Vector3f arc = fire.GetAimPoint(bot.client.get(), target);
    EXPECT_TRUE(std::isfinite(arc.Z()));
}

TEST_F(AimPointTest, AMovingTargetIsLedByTheFlightTime)
{
    WeaponFireMode& fire = Projectile(900.f, 0.f);
    WeaponTarget target = TargetAhead(1000.f);
    target.m_LastVelocity = Vector3f(0.f, 100.f, 0.f);
    // t = 1000 / (900 + 100) = 1 s
    const Vector3f aim = fire.GetAimPoint(bot.client.get(), target);
    EXPECT_NEAR(aim.X(), 1001.f, 1e-3f);
    // The target starts at y = 2 and moves 100 units in the 1 s of flight, giving 102.
    EXPECT_NEAR(aim.Y(), 102.f, 1e-3f);
    fire.m_MinLeadError = fire.m_MaxLeadError = 0.5f;
    // The lead error of 0.5 adds half a second of movement: 2 + 100 * 1.5 = 152.
    EXPECT_NEAR(fire.GetAimPoint(bot.client.get(), target).Y(), 152.f, 1e-3f);
    // instant hits aim one frame ahead
    WeaponFireMode direct;
    direct.m_WeaponType = WeaponFireMode::InstantHit;
    direct.m_AimOffset = Vector3f(0.f, 0.f, 10.f);
    IGame::m_DeltaMsec = 50;
    const Vector3f straight = direct.GetAimPoint(bot.client.get(), target);
    // One frame of 50 ms at 100 units per second adds 5 to y = 2. The aim offset lifts z from 3 to
    // 13.
    EXPECT_NEAR(straight.Y(), 7.f, 1e-3f);
    EXPECT_NEAR(straight.Z(), 13.f, 1e-3f);
}

TEST_F(AimPointTest, AnOutOfReachTargetIsLobbedAtFortyFiveDegrees)
{
    // At speed 100 under gravity 800 a level shot carries at most 100 * 100 / 800 = 12.5 units, so
    // a target 3000 away has no solution.
    WeaponFireMode& fire = Projectile(100.f, 1.f);
    IGame::m_Gravity = -800.f;
    const WeaponTarget target = TargetAhead(3000.f);
    const Vector3f start = bot.client->GetPosition();
    const Vector3f aim = fire.GetAimPoint(bot.client.get(), target);
    const float horizontal = std::hypot(aim.X() - start.X(), aim.Y() - start.Y());
    // At 45 degrees the rise equals the horizontal distance.
    EXPECT_NEAR(aim.Z() - start.Z(), horizontal, 1e-2f);
    // mortar flag with no second solution falls back the same way
    fire.SetFlag(Weapon::UseMortarTrajectory, true);
    EXPECT_NEAR(fire.GetAimPoint(bot.client.get(), target).Z() - start.Z(), horizontal, 1e-2f);
}

TEST_F(AimPointTest, TheArcAimPointLaunchesAShellThatLandsOnTheTarget)
{
    const float gravity = -800.f;
    IGame::m_Gravity = gravity;
    // On level ground this speed carries 900 * 900 / 800 = 1012.5 units. A target 600 away and 100
    // up is therefore within reach by a low and by a high arc.
    const float speed = 900.f;
    for (bool mortar : {false, true})
    {
        WeaponFireMode& fire = Projectile(speed, 1.f);
        fire.SetFlag(Weapon::UseMortarTrajectory, mortar);
        WeaponTarget target = TargetAhead(600.f);
        target.m_LastPosition.Z() += 100.f;
        const Vector3f start = bot.client->GetPosition();
        const Vector3f aim = fire.GetAimPoint(bot.client.get(), target);
        // launch along the aim point's elevation and fly the shell in small steps
        Vector3f flat(aim.X() - start.X(), aim.Y() - start.Y(), 0.f);
        // Normalize returns the length and leaves flat as a unit direction, so the speed can be
        // split into a level and an upward part.
        const float range = flat.Normalize();
        const float angle = std::atan2(aim.Z() - start.Z(), range);
        Vector3f position = start;
        Vector3f velocity = flat * (speed * std::cos(angle));
        velocity.Z() = speed * std::sin(angle);
        // The shell moves less than half a unit per step, which keeps the error of this simple
        // stepping within the 3 units allowed below.
        const float dt = 0.0005f;
        float travelled = 0.f;
        while (travelled < 600.f)
        {
            position += velocity * dt;
            velocity.Z() += gravity * dt;
            travelled = std::hypot(position.X() - start.X(), position.Y() - start.Y());
        }
        EXPECT_NEAR(position.Z(), target.m_LastPosition.Z(), 3.f) << "mortar " << mortar;
        // 0.785398 is 45 degrees in radians. The plain arc has to stay below it and the mortar arc
        // above it; otherwise both flags could give the same solution and still hit.
        if (mortar)
            EXPECT_GT(angle, 0.785398f);
        else
            EXPECT_LT(angle, 0.785398f);
    }
}

// The callback cb returns a number where a point is expected, so the built-in aim point is used: z
// is 3 plus the offset of 10, not 23.
TEST_F(AimPointTest, AnIntFromTheCallbackFallsBackWithTheOffsetAddedOnce)
{
    gmMachine* machine = ScriptManager::GetInstance()->GetMachine();
    WeaponFireMode direct;
    direct.m_WeaponType = WeaponFireMode::InstantHit;
    direct.m_AimOffset = Vector3f(0.f, 0.f, 10.f);
    // With no frame time there is no lead to add to the target's position.
    IGame::m_DeltaMsec = 0;
    ASSERT_EQ(
        machine->ExecuteString("global cb = function(fm, b, t) { return 7; };"
                               "global vb = function(fm, b, t) { return Vector3(1, 2, 3); };"),
        0);
    direct.m_scrCalcAimPoint.Set(machine->GetGlobals()->Get(machine, "cb").GetFunctionObjectSafe(),
                                 machine);
    const WeaponTarget target = TargetAhead(100.f);
    EXPECT_EQ(direct.GetAimPoint(bot.client.get(), target),
              target.m_LastPosition + Vector3f(0.f, 0.f, 10.f));
    direct.m_scrCalcAimPoint.Set(machine->GetGlobals()->Get(machine, "vb").GetFunctionObjectSafe(),
                                 machine);
    // A proper point from the script replaces the target's position but still gets the offset: 3 +
    // 10 = 13.
    EXPECT_EQ(direct.GetAimPoint(bot.client.get(), target), Vector3f(1.f, 2.f, 13.f));
}

TEST_F(AimPointTest, AimErrorIsRedrawnEachTickWithoutAdjustmentTimes)
{
    WeaponFireMode fire;
    fire.m_MaxAimAdjustmentSecs = 0.f;
    Vector3f point(10.f, 20.f, 30.f);
    fire.AddAimError(bot.client.get(), point);
    // No error bounds are set yet, so the point comes back unchanged.
    EXPECT_EQ(point, Vector3f(10.f, 20.f, 30.f));
    fire.m_AimErrorMax[0] = 8.f;
    fire.m_AimErrorMax[1] = 4.f;
    srand(7);
    std::vector<Vector3f> errors;
    for (int tick = 0; tick < 6; ++tick)
    {
        // The clock has to move for a new draw, as the error is kept within a tick.
        IGame::m_GameMsec += 50;
        Vector3f aim = Vector3f::ZERO;
        fire.AddAimError(bot.client.get(), aim);
        // The first bound covers x and y, the second covers z.
        EXPECT_LE(std::fabs(aim.X()), 8.f);
        EXPECT_LE(std::fabs(aim.Y()), 8.f);
        EXPECT_LE(std::fabs(aim.Z()), 4.f);
        errors.push_back(aim);
    }
    // a later call within the same tick keeps the error in force
    Vector3f again = Vector3f::ZERO;
    fire.AddAimError(bot.client.get(), again);
    EXPECT_EQ(again, errors.back());
    // The fixed seed makes the draws repeatable, so comparing two neighbouring ticks is not left
    // to luck.
    EXPECT_NE(errors[0], errors[1]);
}
} // namespace
