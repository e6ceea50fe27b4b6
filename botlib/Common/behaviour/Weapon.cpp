// Fire-mode rules: ammunition, requirements, desirability, bursts, charging,
// heat and shooting, and the weapon operations built on them.
#include "Weapon.h"

#include "BotMessages.h"
#include "Client.h"
#include "EngineFuncs.h"
#include "IGame.h"
#include "IGameManager.h"
#include "ScriptManager.h"

#include "gmCall.h"
#include "gmMachine.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace
{
// About 11.6 days in milliseconds. It stays below half the range of a 32-bit clock, so a deadline
// this far ahead can still be told from one already past after the clock wraps.
const int MaxScriptMs = 1000 * 1000 * 1000;

gmMachine* WeaponMachine()
{
    // Null until a script manager exists, so both desirability methods test the machine before
    // they begin a call.
    return ScriptManager::m_Instance ? ScriptManager::m_Instance->GetMachine() : nullptr;
}

gmVariable ScriptValueOf(gmUserObject* object)
{
    return object ? gmVariable(object) : gmVariable::s_null;
}

gmVariable BotScriptValue(Client* bot)
{
    return bot ? bot->GetScriptVariable() : gmVariable::s_null;
}

bool RangeHolds(float minRange, float maxRange, float distance)
{
    // Both ends are inclusive, so at distance 500 the windows 0-500 and 500-1000 both hold. The
    // callers settle such overlaps: burst windows by slot order, desirability windows by the
    // highest value.
    return minRange <= distance && distance <= maxRange;
}
} // namespace

namespace WeaponTargeting
{
CurrentTargetFn s_CurrentTarget = nullptr;
RecordFn s_Record = nullptr;

GameEntity CurrentTarget(Client& bot)
{
    return s_CurrentTarget ? s_CurrentTarget(bot) : GameEntity();
}

bool Record(Client& bot, GameEntity entity, WeaponTarget& out)
{
    // The validity test and the null test run first, so the installed function is never called
    // with an invalid entity. In those two cases out is left as the caller passed it.
    return entity.IsValid() && s_Record && s_Record(bot, entity, out);
}

bool CurrentRecord(Client& bot, WeaponTarget& out)
{
    return Record(bot, CurrentTarget(bot), out);
}
} // namespace WeaponTargeting

int WeaponTimeAfter(int now, float seconds)
{
    // the single-precision product, as every script time (0.7 s is 700 ms)
    const double ms = std::trunc(static_cast<double>(static_cast<float>(seconds * 1000.f)));
    // NaN is tested first because it fails both range comparisons and would reach the integer cast
    // below, where its conversion is undefined. Infinities are caught by the clamps.
    const double span = std::isnan(ms)              ? 0.0
                        : ms > MaxScriptMs          ? MaxScriptMs
                        : ms < -double(MaxScriptMs) ? -double(MaxScriptMs)
                                                    : ms;
    // game time wraps with its 32-bit counter; the held span keeps a deadline in front of
    // now, and 0, the unset default of every weapon time, is never one
    const int due = static_cast<int>(static_cast<unsigned>(now) +
                                     static_cast<unsigned>(static_cast<int>(span)));
    // The addition is done unsigned, where overflow is defined: 2147483600 plus 100 ms becomes
    // -2147483596, a valid wrapped deadline. A sum of exactly 0 moves to 1, since 0 stands for no
    // deadline.
    return due ? due : 1;
}

namespace
{
// whether a time still lies ahead of now; 0 is the unset default, never ahead
bool TimeAhead(int now, int due)
{
    // The zero test has to stay separate: once the clock has wrapped to negative values, an unset
    // 0 would look like a deadline in the future and block firing or selection.
    return due != 0 && !Utils::TimeReached(now, due);
}
} // namespace

float WeaponRandom(float a, float b)
{
    const float r = static_cast<float>(rand()) / 2147483647.f;
    return a + (b - a) * r;
}

void PIDController::Update(float setPoint, float current, float dt)
{
    // The derivative term divides by dt, so a zero step must not get through. Written as a negated
    // comparison, the test also turns away NaN.
    if (!(dt > 0.f))
        return;
    const float e = setPoint - current;
    const float e1 = m_E0;
    const float e2 = m_E1;
    m_E2 = m_E1;
    m_E1 = m_E0;
    m_E0 = e;
    // Adds a change to the running output instead of computing it afresh, so the accumulated value
    // carries the integral. With the default gains, zero history, set point 0.7, reading 0.2 and
    // dt 0.1, the error is 0.5 and the change is 0.5 + 0.02 + 2.0 = 2.52. A next reading of 0.9
    // gives error -0.2 and change -0.7 - 0.008 - 4.8, leaving about -2.99.
    m_ControlValue += m_P * (e - e1) + m_I * dt * e + m_D * ((e - e1) + (e2 - e1)) / dt;
}

WeaponLimits DefaultWeaponLimits()
{
    WeaponLimits limits = {{0.f, 0.f, 0.f}, -45.f, 45.f, -20.f, 20.f, 0, False};
    return limits;
}

// ---- fire mode --------------------------------------------------------------------

WeaponFireMode::~WeaponFireMode()
{
    // Scripts can still hold the object after the fire mode is gone, so it is cut off from its
    // native side here.
    ReleaseFireModeObject(m_ScriptObject);
}

// Copies field by field, so a new configuration field has to be added here by hand or the bots'
// copies will keep its default. Charge, burst and delay times, the burst round, the current burst
// window and the ammo update stamps are left out, while ammunition counts, heat controller state
// and the current aim error are copied.
WeaponFireMode& WeaponFireMode::operator=(const WeaponFireMode& other)
{
    if (this == &other)
        return *this;
    m_WeaponType = other.m_WeaponType;
    m_WeaponFlags = other.m_WeaponFlags;
    m_ShootButton = other.m_ShootButton;
    m_ZoomButton = other.m_ZoomButton;
    m_ProjectileSpeed = other.m_ProjectileSpeed;
    m_ProjectileGravity = other.m_ProjectileGravity;
    m_MinChargeTime = other.m_MinChargeTime;
    m_MaxChargeTime = other.m_MaxChargeTime;
    m_MinLeadError = other.m_MinLeadError;
    m_MaxLeadError = other.m_MaxLeadError;
    m_DelayAfterFiring = other.m_DelayAfterFiring;
    m_FuseTime = other.m_FuseTime;
    m_SplashRadius = other.m_SplashRadius;
    m_PitchOffset = other.m_PitchOffset;
    m_LowAmmoThreshold = other.m_LowAmmoThreshold;
    m_LowAmmoPriority = other.m_LowAmmoPriority;
    m_LowAmmoGetAmmoAmount = other.m_LowAmmoGetAmmoAmount;
    m_HeatController = other.m_HeatController;
    m_TargetBias = other.m_TargetBias;
    m_TargetEntFlagIgnore = other.m_TargetEntFlagIgnore;
    for (int i = 0; i < NumWindows; ++i)
    {
        m_Desirabilities[i] = other.m_Desirabilities[i];
        m_BurstWindows[i] = other.m_BurstWindows[i];
    }
    m_AmmoCurrent = other.m_AmmoCurrent;
    m_AmmoMax = other.m_AmmoMax;
    m_ClipCurrent = other.m_ClipCurrent;
    m_ClipMax = other.m_ClipMax;
    m_AimOffset = other.m_AimOffset;
    m_AimOffsetZ = other.m_AimOffsetZ;
    m_AimErrorMax[0] = other.m_AimErrorMax[0];
    m_AimErrorMax[1] = other.m_AimErrorMax[1];
    m_AimErrorCurrent = other.m_AimErrorCurrent;
    m_MinAimAdjustmentSecs = other.m_MinAimAdjustmentSecs;
    m_MaxAimAdjustmentSecs = other.m_MaxAimAdjustmentSecs;
    m_NextAimAdjustmentTime = other.m_NextAimAdjustmentTime;
    m_LastDesirability = other.m_LastDesirability;
    m_DefaultDesirability = other.m_DefaultDesirability;
    m_WeaponBias = other.m_WeaponBias;
    m_scrCalcDefDesir = other.m_scrCalcDefDesir;
    m_scrCalcDesir = other.m_scrCalcDesir;
    m_scrCalcAimPoint = other.m_scrCalcAimPoint;
    // The clone function takes a non-const source, hence the cast. It gives this mode its own
    // duplicate of the script fields, whereas the three callbacks above are shared with the
    // source.
    CloneFireModeTable(const_cast<WeaponFireMode&>(other), *this);
    return *this;
}

void WeaponFireMode::SetFlag(int bit, bool on)
{
    // Masking keeps the shift below 32, beyond which it would be undefined; bit 35 therefore
    // addresses bit 3. The work is done unsigned so that bit 31 can be set without touching signed
    // arithmetic.
    const unsigned mask = 1u << (bit & 31);
    const unsigned bits = static_cast<unsigned>(m_WeaponFlags);
    m_WeaponFlags = static_cast<int>(on ? (bits | mask) : (bits & ~mask));
}

bool WeaponFireMode::NeedsAmmo() const
{
    return m_AmmoMax > 0 && CheckFlag(Weapon::RequiresAmmo);
}

bool WeaponFireMode::UsesClip() const
{
    return CheckFlag(Weapon::HasClip);
}

bool WeaponFireMode::FullClip() const
{
    // A mode with no known clip size counts as full, so it never appears to want a reload.
    return m_ClipMax <= 0 || m_ClipCurrent >= m_ClipMax;
}

int WeaponFireMode::CurrentRounds() const
{
    // The count that decides whether a shot is possible: the clip if the mode has one, otherwise
    // the whole supply. EmptyClip, Shoot and StopShooting all depend on this choice.
    return UsesClip() ? m_ClipCurrent : m_AmmoCurrent;
}

bool WeaponFireMode::HasAmmo(int amount) const
{
    // Without the RequiresAmmo flag every amount is available. Otherwise 0 or less asks for any
    // round at all, and a positive amount must be met by one of the two counts alone: 3 in supply
    // and 4 in the clip do not satisfy 5.
    if (!CheckFlag(Weapon::RequiresAmmo))
        return true;
    if (amount <= 0)
        return m_AmmoCurrent > 0 || m_ClipCurrent > 0;
    return m_AmmoCurrent >= amount || m_ClipCurrent >= amount;
}

bool WeaponFireMode::IsBurstDelaying() const
{
    return TimeAhead(IGame::GetTime(), m_BurstTime);
}

float WeaponFireMode::GetTargetBias(int targetClass, const BitFlag64& entityFlags) const
{
    // An ignored entity flag overrides any class bias. The resulting 0 makes CalculateDesirability
    // return 0 when no script callback decides.
    if (entityFlags.m_Flags & m_TargetEntFlagIgnore.m_Flags)
        return 0.f;
    if (targetClass >= 0 && targetClass < static_cast<int>(m_TargetBias.size()))
        return m_TargetBias[static_cast<size_t>(targetClass)];
    return 1.f;
}

void WeaponFireMode::SetTargetBias(int targetClass, float bias)
{
    // The upper limit keeps a script's class number from growing the vector beyond 10000 entries.
    if (targetClass < 0 || targetClass > MaxTargetClass)
        return;
    // Gaps are filled with 1, the same neutral bias that GetTargetBias gives for classes past the
    // end. Setting class 5 on an empty list makes six entries, the first five of them 1.
    if (targetClass >= static_cast<int>(m_TargetBias.size()))
        m_TargetBias.resize(static_cast<size_t>(targetClass) + 1, 1.f);
    m_TargetBias[static_cast<size_t>(targetClass)] = bias;
}

bool WeaponFireMode::SetDesirabilityWindow(float minRange, float maxRange, float desirability)
{
    // An exact range match is looked for across all slots before a free one is taken, so setting
    // the same range again replaces its value and does not use up another slot.
    for (DesirabilityWindow& window : m_Desirabilities)
        if (window.m_MinRange == minRange && window.m_MaxRange == maxRange)
        {
            window.m_Desirability = desirability;
            return true;
        }
    // A maximum range of 0 marks a free slot. When all four are taken nothing changes and the
    // caller gets false.
    for (DesirabilityWindow& window : m_Desirabilities)
        if (window.m_MaxRange == 0.f)
        {
            window.m_MinRange = minRange;
            window.m_MaxRange = maxRange;
            window.m_Desirability = desirability;
            return true;
        }
    return false;
}

bool WeaponFireMode::SetBurstWindow(float minRange, float maxRange, int rounds, float minDelay,
                                    float maxDelay)
{
    BurstWindow* slot = nullptr;
    for (BurstWindow& window : m_BurstWindows)
        if (window.m_MinRange == minRange && window.m_MaxRange == maxRange)
        {
            slot = &window;
            break;
        }
    // Here a slot is free when its round count is 0, not when its range is. Setting an existing
    // window to 0 rounds therefore gives its slot back. The test on slot keeps an exact match, or
    // else the first free slot.
    for (BurstWindow& window : m_BurstWindows)
        if (!slot && window.m_BurstRounds == 0)
            slot = &window;
    if (!slot)
        return false;
    slot->m_MinRange = minRange;
    slot->m_MaxRange = maxRange;
    slot->m_BurstRounds = rounds;
    slot->m_MinBurstDelay = minDelay;
    slot->m_MaxBurstDelay = maxDelay;
    return true;
}

void WeaponFireMode::UpdateBurstWindow(const WeaponTarget* target)
{
    if (!target)
        return;
    // The first matching window in slot order wins. If none matches, or there is no target, the
    // earlier index stays in force, and OnShotFired goes on counting against that window.
    for (int i = 0; i < NumWindows; ++i)
    {
        const BurstWindow& window = m_BurstWindows[i];
        if (window.m_BurstRounds > 0 &&
            RangeHolds(window.m_MinRange, window.m_MaxRange, target->m_DistanceTo))
        {
            m_CurrentBurstWindow = i;
            return;
        }
    }
}

void WeaponFireMode::OnChargeWeapon(Weapon&, Client& bot)
{
    if (!CheckFlag(Weapon::FireOnRelease))
        return;
    bot.PressButton(m_ShootButton);
    const int now = IGame::GetTime();
    // The charge time is drawn once and then kept, so repeated calls do not restart it. Once it is
    // reached it is moved 1 ms ahead each time: the weapon stays charged and IsCharging stays
    // true, and OnStartShooting can let go almost at once.
    if (m_ChargeTime == 0)
        m_ChargeTime = WeaponTimeAfter(now, WeaponRandom(m_MinChargeTime, m_MaxChargeTime));
    else if (Utils::TimeReached(now, m_ChargeTime))
        m_ChargeTime = WeaponTimeAfter(now, 0.001f);
}

void WeaponFireMode::OnZoomWeapon(Weapon&, Client& bot)
{
    if (CheckFlag(Weapon::HasZoom))
        bot.PressButton(m_ZoomButton);
}

bool WeaponFireMode::ChargeReleaseDue(Client& bot) const
{
    WeaponTarget target;
    if (!WeaponTargeting::CurrentRecord(bot, target))
        return false;
    const int now = IGame::GetTime();
    // now - (charge end - fuse), with the charge end taken across the clock's wrap
    const int sinceEnd = Utils::TimeSince(now, m_ChargeTime);
    // The charge end was set to the start plus the fuse, so adding the fuse back gives the time
    // since priming. With a 4 s fuse begun at 10000 the end is 14000; at 12000 that is -2000 +
    // 4000 = 2000 ms, leaving 2 s. At speed 900 the throw would cover 1800 units, so it is
    // released at a target 1800 or more away.
    const double sincePrimed = sinceEnd + m_FuseTime * 1000.0;
    const double remaining = m_FuseTime - sincePrimed / 1000.0;
    // With less than a second of fuse left the projectile goes, whatever the distance.
    if (remaining < 1.0)
        return true;
    // release once the throw, in flight for the rest of the fuse, would reach
    // no farther than the target
    return m_ProjectileSpeed > 0.f &&
           static_cast<double>(target.m_DistanceTo) >= m_ProjectileSpeed * remaining;
}

// Meant to be called again and again while the bot wants to fire. An ordinary mode presses its
// button on each call. A FireOnRelease mode goes through states held in m_ChargeTime: 0 starts a
// charge, later calls hold the button, and the call that finds the charge due lets go, which is
// the shot.
void WeaponFireMode::OnStartShooting(Weapon&, Client& bot)
{
    if (CheckFlag(Weapon::MustBeOnGround) && !bot.m_EntityFlags.CheckFlag(ENT_FLAG_ONGROUND))
        return;
    const int now = IGame::GetTime();
    if (TimeAhead(now, m_BurstTime))
        return;
    if (!CheckFlag(Weapon::FireOnRelease))
    {
        if (m_ShootButton == BOT_BUTTON_THROWKNIFE)
            bot.GameCommand("throwknife");
        else
            bot.PressButton(m_ShootButton);
        return;
    }
    if (!IsCharging())
    {
        // With ChargeToIntercept the stored time is the end of the fuse, which ChargeReleaseDue
        // relies on to work out what is left of it. Otherwise it is a random moment between the
        // two charge times.
        m_ChargeTime = CheckFlag(Weapon::ChargeToIntercept)
                           ? WeaponTimeAfter(now, m_FuseTime)
                           : WeaponTimeAfter(now, WeaponRandom(m_MinChargeTime, m_MaxChargeTime));
        bot.PressButton(m_ShootButton);
        return;
    }
    const bool release = CheckFlag(Weapon::ChargeToIntercept)
                             ? ChargeReleaseDue(bot)
                             : Utils::TimePassed(now, m_ChargeTime);
    if (release)
    {
        // Back to 0, so that the next call begins a new charge.
        m_ChargeTime = 0;
        bot.ReleaseButton(m_ShootButton);
        return;
    }
    bot.PressButton(m_ShootButton);
}

void WeaponFireMode::OnStopShooting(Weapon&, Client& bot)
{
    bot.ReleaseButton(m_ShootButton);
}

void WeaponFireMode::OnReload(Weapon&, Client& bot)
{
    bot.PressButton(BOT_BUTTON_RELOAD);
    // The fire button is let go as well, so the bot is not holding fire while it asks for the
    // reload.
    bot.ReleaseButton(m_ShootButton);
}

bool WeaponFireMode::OnNeedToReload() const
{
    // A reload needs room in the clip and more rounds in supply than the clip already holds. With
    // 10 of 30 in the clip, a supply of 40 calls for one and a supply of 10 does not.
    return IsDefined() && !CheckFlag(Weapon::IgnoreReload) && CheckFlag(Weapon::RequiresAmmo) &&
           m_AmmoMax > 0 && m_ClipMax > 0 && m_ClipCurrent < m_ClipMax &&
           m_ClipCurrent < m_AmmoCurrent;
}

void WeaponFireMode::OnShotFired()
{
    const int now = IGame::GetTime();
    if (m_CurrentBurstWindow >= 0 && m_CurrentBurstWindow < NumWindows)
    {
        const BurstWindow& window = m_BurstWindows[m_CurrentBurstWindow];
        // The round count advances only for a window that has bursts. With 3 rounds, the third
        // shot resets the count and starts a random pause, during which OnStartShooting returns
        // early.
        if (window.m_BurstRounds > 0 && ++m_BurstRound >= window.m_BurstRounds)
        {
            m_BurstRound = 0;
            m_BurstTime =
                WeaponTimeAfter(now, WeaponRandom(window.m_MinBurstDelay, window.m_MaxBurstDelay));
        }
    }
    // This delay does not stop the trigger itself. _MeetsRequirements reads it, so the mode drops
    // out of selection until the time has come.
    m_DelayChooseTime = WeaponTimeAfter(now, m_DelayAfterFiring);
}

float WeaponFireMode::CalculateDefaultDesirability(Client* bot)
{
    gmMachine* machine = WeaponMachine();
    if (gmFunctionObject* callback = m_scrCalcDefDesir.Resolve())
    {
        gmCall call;
        const gmVariable self = ScriptValueOf(machine ? GetScriptObject(machine) : nullptr);
        if (machine && call.BeginFunction(machine, callback, self, false, 0))
        {
            call.AddParam(self);
            call.AddParam(BotScriptValue(bot));
            call.End();
            float value = 0.f;
            if (call.GetReturnedFloat(value))
                m_DefaultDesirability = value;
            else
                Utils::OutputDebug(kError,
                                   "Invalid Return Value From CalculateDefaultDesirability");
        }
        else
            Utils::OutputDebug(kError, "Invalid Weapon CalculateDefaultDesirability Callback!");
    }
    return m_DefaultDesirability * m_WeaponBias;
}

float WeaponFireMode::CalculateDesirability(Client* bot, const WeaponTarget& target)
{
    // Seeds the fallback for both routes: a callback that returns no number, and a distance that
    // no window covers.
    m_LastDesirability = m_DefaultDesirability;
    gmMachine* machine = WeaponMachine();
    if (gmFunctionObject* callback = m_scrCalcDesir.Resolve())
    {
        gmCall call;
        const gmVariable self = ScriptValueOf(machine ? GetScriptObject(machine) : nullptr);
        if (machine && call.BeginFunction(machine, callback, self, false, 0))
        {
            call.AddParam(BotScriptValue(bot));
            call.AddParam(ScriptValueOf(target.m_ScriptObject));
            call.End();
            float value = 0.f;
            if (call.GetReturnedFloat(value))
                m_LastDesirability = value;
            else
                Utils::OutputDebug(kError, "Invalid Return Value From CalculateDesirability");
            // A callback's result skips the target bias and the windows; only the weapon bias is
            // applied.
            m_LastDesirability *= m_WeaponBias;
            return m_LastDesirability;
        }
        Utils::OutputDebug(kError, "Invalid Weapon CalculateDesirability Callback!");
    }
    float desirability = 0.f;
    const float bias = GetTargetBias(target.m_EntityClass, target.m_EntityFlags);
    if (bias != 0.f)
    {
        // Starting below zero lets a window of desirability 0 count as a match, distinct from no
        // match at all. If windows of 0.6 and 0.8 overlap, target bias is 1.5 and weapon bias 2,
        // the result is 1.5 * 0.8 * 2 = 2.4. Without a match the default is used and the target
        // bias plays no part.
        float best = -1.f;
        for (const DesirabilityWindow& window : m_Desirabilities)
            if (window.m_MaxRange != 0.f &&
                RangeHolds(window.m_MinRange, window.m_MaxRange, target.m_DistanceTo) &&
                window.m_Desirability > best)
                best = window.m_Desirability;
        if (best >= 0.f)
            m_LastDesirability = bias * best;
        desirability = m_LastDesirability * m_WeaponBias;
    }
    m_LastDesirability = desirability;
    return desirability;
}

// ---- weapon -----------------------------------------------------------------------

Weapon::Weapon(Client* client) : m_WeaponLimits(DefaultWeaponLimits()), m_Client(client) {}

// Builds a bot's own weapon from a prototype. Aim limits start from the defaults, the client is
// the new owner, and the fire modes are default-constructed before assignment, so their charge and
// burst times begin unset.
Weapon::Weapon(Client* client, const Weapon& prototype)
    : m_WeaponID(prototype.m_WeaponID), m_WeaponAliasID(prototype.m_WeaponAliasID),
      m_WeaponLockTime(prototype.m_WeaponLockTime), m_WeaponLimits(DefaultWeaponLimits()),
      m_WeaponNameHash(prototype.m_WeaponNameHash), m_MinUseTime(prototype.m_MinUseTime),
      m_ScriptPath(prototype.m_ScriptPath), m_LiveUpdateKey(prototype.m_LiveUpdateKey),
      m_Client(client)
{
    for (int i = 0; i < Num_FireModes; ++i)
        m_FireModes[i] = prototype.m_FireModes[i];
    CloneWeaponTable(const_cast<Weapon&>(prototype), *this);
}

Weapon::~Weapon()
{
    ReleaseWeaponObject(m_ScriptObject);
}

FireMode Weapon::GetFireMode(int mode)
{
    return mode == 0 ? Primary : mode == 1 ? Secondary : InvalidFireMode;
}

void Weapon::SetWeaponName(const char* name)
{
    // A null or empty name is stored as hash 0, which GetWeaponName turns back into an empty
    // string without a lookup.
    m_WeaponNameHash = name && *name ? Utils::MakeHash32(name) : 0;
}

std::string Weapon::GetWeaponName() const
{
    return m_WeaponNameHash ? Utils::HashToString(m_WeaponNameHash) : std::string();
}

void Weapon::Select()
{
    // Without a minimum use time, a lock set earlier is left to run out.
    if (m_MinUseTime != 0.f)
        m_WeaponLockTime = WeaponTimeAfter(IGame::GetTime(), m_MinUseTime);
}

bool Weapon::SelectionLocked() const
{
    return TimeAhead(IGame::GetTime(), m_WeaponLockTime);
}

void Weapon::UpdateAmmo(FireMode mode)
{
    // GetFireMode maps anything but Secondary to the primary slot, so an invalid mode must be
    // refused first or it would act on the primary mode. The other methods that take a mode keep
    // to the same rule.
    if (!IsMode(mode) || !m_Client)
        return;
    WeaponFireMode& fire = GetFireMode(mode);
    const int now = IGame::GetTime();
    // At most one engine query per game time, since _MeetsRequirements asks for a refresh each
    // time a mode is considered.
    if (fire.m_LastAmmoUpdate == now)
        return;
    fire.m_LastAmmoUpdate = now;
    if (!fire.CheckFlag(RequiresAmmo))
        return;
    const GameEntity bot = m_Client->GetGameEntity();
    g_EngineFuncs->GetCurrentAmmo(bot, m_Client->ConvertWeaponIdToMod(m_WeaponID), mode,
                                  fire.m_AmmoCurrent, fire.m_AmmoMax);
    if (fire.m_ShootButton != BOT_BUTTON_THROWKNIFE)
        return;
    // the engine counts the knife in hand together with the spare ones
    const WeaponStatus equipped = InterfaceFuncs::GetEquippedWeapon(bot);
    if (equipped.m_WeaponId == m_WeaponID)
    {
        if (fire.IsDefined() && fire.m_LastClipAmmoUpdate < now)
        {
            fire.m_LastClipAmmoUpdate = now;
            g_EngineFuncs->GetCurrentWeaponClip(bot, mode, fire.m_ClipCurrent, fire.m_ClipMax);
        }
    }
    else if (fire.m_LastClipAmmoUpdate < m_Client->m_SpawnTime && fire.m_AmmoCurrent > 0)
        fire.m_ClipCurrent = 1;
    // Splits the engine's total into the knife in hand and the spares: a total of 5 with 1 in the
    // clip leaves 4 in m_AmmoMax and 1 in m_AmmoCurrent.
    fire.m_AmmoMax = fire.m_AmmoCurrent - fire.m_ClipCurrent;
    if (fire.m_AmmoMax == 0)
        fire.m_ClipCurrent = 0;
    fire.m_AmmoCurrent = fire.m_ClipCurrent;
}

void Weapon::UpdateClipAmmo(FireMode mode)
{
    if (!IsMode(mode) || !m_Client)
        return;
    WeaponFireMode& fire = GetFireMode(mode);
    const int now = IGame::GetTime();
    // Shares its time stamp with the knife branch of UpdateAmmo, so whichever runs first reads the
    // clip for this moment.
    if (fire.IsDefined() && fire.CheckFlag(RequiresAmmo) && fire.m_LastClipAmmoUpdate < now)
    {
        fire.m_LastClipAmmoUpdate = now;
        g_EngineFuncs->GetCurrentWeaponClip(m_Client->GetGameEntity(), mode, fire.m_ClipCurrent,
                                            fire.m_ClipMax);
    }
}

FireMode Weapon::OutOfAmmo() const
{
    // Primary is examined first, so when both modes are empty it is the one reported. IsClipEmpty
    // and CanReload use the same order.
    for (FireMode mode : {Primary, Secondary})
    {
        const WeaponFireMode& fire = GetFireMode(mode);
        if (fire.IsDefined() && fire.NeedsAmmo() && fire.m_AmmoCurrent <= 0 &&
            fire.m_ClipCurrent <= 0)
            return mode;
    }
    return InvalidFireMode;
}

FireMode Weapon::IsClipEmpty() const
{
    for (FireMode mode : {Primary, Secondary})
        if (GetFireMode(mode).IsDefined() && GetFireMode(mode).EmptyClip())
            return mode;
    return InvalidFireMode;
}

FireMode Weapon::CanReload() const
{
    for (FireMode mode : {Primary, Secondary})
        if (GetFireMode(mode).OnNeedToReload())
            return mode;
    return InvalidFireMode;
}

void Weapon::ReloadWeapon(FireMode mode)
{
    if (IsMode(mode) && m_Client && GetFireMode(mode).IsDefined())
        GetFireMode(mode).OnReload(*this, *m_Client);
}

void Weapon::ChargeWeapon(FireMode mode)
{
    if (IsMode(mode) && m_Client)
        GetFireMode(mode).OnChargeWeapon(*this, *m_Client);
}

void Weapon::ZoomWeapon(FireMode mode)
{
    if (IsMode(mode) && m_Client)
        GetFireMode(mode).OnZoomWeapon(*this, *m_Client);
}

void Weapon::PreShoot(FireMode mode, bool, const WeaponTarget* target)
{
    if (IsMode(mode) && target)
        GetFireMode(mode).UpdateBurstWindow(target);
}

void Weapon::Shoot(FireMode mode)
{
    if (!IsMode(mode) || !m_Client)
        return;
    WeaponFireMode& fire = GetFireMode(mode);
    // With nothing loaded the call ends without pressing fire; a reload is started only when the
    // supply holds more than the clip.
    if (fire.CurrentRounds() == 0 && fire.CheckFlag(RequiresAmmo) && fire.m_AmmoMax >= 1)
    {
        if (fire.m_AmmoCurrent > fire.m_ClipCurrent && fire.IsDefined())
            fire.OnReload(*this, *m_Client);
        return;
    }
    if (fire.CheckFlag(ManageHeat))
    {
        float current = 0.f, maximum = 0.f;
        InterfaceFuncs::WeaponHeat(m_Client, mode, current, maximum);
        const float heat = maximum != 0.f ? current / maximum : 0.f;
        // Steers the barrel toward 70 percent of its maximum heat. The shot is skipped while the
        // controller's output is negative, so the bot fires in spells around that level. A
        // reported maximum of 0 counts as cold and avoids the division.
        fire.m_HeatController.Update(0.7f, heat, IGame::GetDeltaTimeSecs());
        if (fire.m_HeatController.m_ControlValue < 0.f)
            return;
    }
    fire.OnStartShooting(*this, *m_Client);
}

void Weapon::StopShooting(FireMode mode)
{
    if (!IsMode(mode) || !m_Client)
        return;
    WeaponFireMode& fire = GetFireMode(mode);
    fire.OnStopShooting(*this, *m_Client);
    // Letting go of the trigger is also the moment to refill, under the same conditions by which
    // Shoot would reload.
    if (fire.CurrentRounds() == 0 && fire.CheckFlag(RequiresAmmo) && fire.m_AmmoMax >= 1 &&
        fire.m_AmmoCurrent > fire.m_ClipCurrent)
        fire.OnReload(*this, *m_Client);
}

void Weapon::ShotFired(FireMode mode)
{
    if (IsMode(mode))
        GetFireMode(mode).OnShotFired();
}

bool Weapon::EngineSaysCharged(FireMode mode)
{
    return InterfaceFuncs::IsWeaponCharged(m_Client, m_WeaponID, mode);
}

// Decides whether the mode may be used now, whatever the target. Items never qualify, and
// underwater the Waterproof flag is needed. Ammunition is refreshed before it is tested, and the
// engine's charge state is asked last, once all the local tests have passed.
bool Weapon::_MeetsRequirements(FireMode mode)
{
    if (!IsMode(mode) || !m_Client)
        return false;
    WeaponFireMode& fire = GetFireMode(mode);
    if (fire.m_WeaponType == WeaponFireMode::Item)
        return false;
    if (!fire.CheckFlag(Waterproof) && m_Client->m_EntityFlags.CheckFlag(ENT_FLAG_UNDERWATER))
        return false;
    if (fire.CheckFlag(RequiresAmmo))
    {
        UpdateAmmo(mode);
        if (fire.m_AmmoCurrent < 1 && fire.m_ClipCurrent < 1)
            return false;
    }
    if (TimeAhead(IGame::GetTime(), fire.m_DelayChooseTime))
        return false;
    return EngineSaysCharged(mode);
}

bool Weapon::_MeetsRequirements(FireMode mode, const WeaponTarget& target)
{
    // Has to come first: it also establishes that the mode is valid and the client is not null,
    // which the position lookup below depends on.
    if (!_MeetsRequirements(mode))
        return false;
    const WeaponFireMode& fire = GetFireMode(mode);
    if (fire.CheckFlag(RequireShooterOutside) &&
        !InterfaceFuncs::IsOutSide(m_Client->GetPosition()))
        return false;
    if (fire.CheckFlag(RequireTargetOutside) && !InterfaceFuncs::IsOutSide(target.m_LastPosition))
        return false;
    return true;
}

bool Weapon::CanShoot(FireMode mode, const WeaponTarget& target)
{
    // Not a pure query: it can refresh ammunition, run the script callback and overwrite
    // m_LastDesirability.
    return IsMode(mode) && _MeetsRequirements(mode, target) &&
           GetFireMode(mode).CalculateDesirability(m_Client, target) > 0.f;
}

FireMode Weapon::GetBestFireMode(const WeaponTarget& target)
{
    WeaponFireMode& primary = m_FireModes[Primary];
    WeaponFireMode& secondary = m_FireModes[Secondary];
    // With no secondary mode there is nothing to compare. An item is refused, and anything but
    // melee yields Primary without scoring or requirement checks; a melee weapon goes on to the
    // loop because it must pass the extra test there.
    if (!secondary.IsDefined())
    {
        if (primary.m_WeaponType == WeaponFireMode::Item)
            return InvalidFireMode;
        if (primary.m_WeaponType != WeaponFireMode::Melee)
            return Primary;
    }
    FireMode best = InvalidFireMode;
    float bestValue = 0.f;
    for (FireMode mode : {Primary, Secondary})
    {
        WeaponFireMode& fire = GetFireMode(mode);
        if (!fire.IsDefined() || !_MeetsRequirements(mode, target))
            continue;
        const float value = fire.CalculateDesirability(m_Client, target);
        // The secondary mode must be strictly better, so a tie at 0.5 stays with Primary. A
        // primary that was rejected leaves the bar at 0.
        const bool beats = mode == Primary ? value > 0.f : value > bestValue;
        // Outside its windows a mode scores its default times the weapon bias, so melee must score
        // above that. With default 0.3 and bias 1, a target beyond every window scores 0.3 and is
        // refused, while one inside a 0.9 window is accepted.
        const bool meleeOk = fire.m_WeaponType != WeaponFireMode::Melee ||
                             value > fire.m_DefaultDesirability * fire.m_WeaponBias;
        if (beats && meleeOk)
        {
            best = mode;
            bestValue = value;
        }
    }
    return best;
}

// Gives the better score of the usable modes, never below 0. Unlike GetBestFireMode it has no
// melee test and no shortcut for a lone primary mode, so the two can disagree about the same
// target.
float Weapon::CalculateDesirability(const WeaponTarget& target)
{
    float best = 0.f;
    for (FireMode mode : {Primary, Secondary})
    {
        WeaponFireMode& fire = GetFireMode(mode);
        if (!fire.IsDefined() || !_MeetsRequirements(mode, target))
            continue;
        const float value = fire.CalculateDesirability(m_Client, target);
        if (mode == Primary)
            best = value > 0.f ? value : 0.f;
        else if (value > best)
            best = value;
    }
    return best;
}

float Weapon::CalculateDefaultDesirability()
{
    float best = 0.f;
    for (FireMode mode : {Primary, Secondary})
    {
        WeaponFireMode& fire = GetFireMode(mode);
        // Uses the check without a target, so the rules about shooter or target being outside do
        // not apply here.
        if (!fire.IsDefined() || !_MeetsRequirements(mode))
            continue;
        const float value = fire.CalculateDefaultDesirability(m_Client);
        if (mode == Primary)
            best = value > 0.f ? value : 0.f;
        else if (value > best)
            best = value;
    }
    return best;
}

float Weapon::LowOnAmmoPriority(FireMode mode, int& weaponId, int& getAmmo) const
{
    // For an invalid or undefined mode both output parameters are left untouched.
    if (!IsMode(mode) || !GetFireMode(mode).IsDefined())
        return 0.f;
    const WeaponFireMode& fire = GetFireMode(mode);
    weaponId = m_WeaponID;
    // Asks for at least one round more than the threshold, so a successful pickup ends the
    // shortage. Threshold 20 with an amount of 1 asks for 21, with an amount of 50 for 50. The
    // comparison with INT32_MAX prevents overflow in the addition.
    const int wanted =
        fire.m_LowAmmoThreshold < INT32_MAX ? fire.m_LowAmmoThreshold + 1 : INT32_MAX;
    getAmmo = fire.m_LowAmmoGetAmmoAmount > wanted ? fire.m_LowAmmoGetAmmoAmount : wanted;
    // The outputs above are filled in even when the priority is 0. A supply equal to the threshold
    // already counts as low.
    return fire.m_LowAmmoThreshold >= fire.m_AmmoCurrent ? fire.m_LowAmmoPriority : 0.f;
}

Weapon::MoveOptions Weapon::UpdateMoveMode() const
{
    MoveOptions options;
    const WeaponFireMode& primary = m_FireModes[Primary];
    // Only the primary mode's flags matter, and only while the bot is aiming; otherwise no
    // restriction is returned.
    if (!primary.IsDefined() || !m_Client || !m_Client->m_EntityFlags.CheckFlag(ENT_FLAG_AIMING))
        return options;
    if (primary.CheckFlag(StopWhileZoomed))
    {
        options.MustStop = true;
        return options;
    }
    // The restrictions exclude one another: stopping wins over walking, and walking over
    // crouching.
    options.MustWalk = primary.CheckFlag(WalkWhileZoomed);
    options.CrouchToMove = !options.MustWalk && primary.CheckFlag(CrouchToMoveWhenZoomed);
    return options;
}

void Weapon::GetSpectateMessage(std::ostream& stream) const
{
    stream << "Weapon: " << GetWeaponName() << " ";
    const char* labels[Num_FireModes] = {"P(", "S("};
    for (int i = 0; i < Num_FireModes; ++i)
    {
        const WeaponFireMode& fire = m_FireModes[i];
        if (!fire.IsDefined())
            continue;
        stream << labels[i];
        // Charging is shown only when both charge times are nonzero, so a mode timed by its fuse
        // alone does not display it.
        if (fire.IsCharging() && fire.HasChargeTimes())
            stream << "Charging, ";
        if (fire.IsBurstDelaying())
            stream << "BurstDelay, ";
        stream << ")";
    }
}

Vector3f Weapon::GetAimPoint(FireMode mode, const WeaponTarget& target)
{
    // An invalid mode has no aim rules to apply, so the target's last known position is returned
    // as it is.
    return IsMode(mode) ? GetFireMode(mode).GetAimPoint(m_Client, target) : target.m_LastPosition;
}

void Weapon::AddAimError(FireMode mode, Vector3f& aimPoint)
{
    if (IsMode(mode))
        GetFireMode(mode).AddAimError(m_Client, aimPoint);
}
