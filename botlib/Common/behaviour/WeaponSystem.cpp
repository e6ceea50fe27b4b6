// The bot's weapon system state and its attack and reload children.
#include "WeaponSystem.h"

#include "BotSubsystems.h"
#include "BotMessages.h"
#include "Client.h"
#include "DebugServices.h"
#include "EngineFuncs.h"
#include "Geometry.h"
#include "IGame.h"
#include "WeaponDatabase.h"

#include <cmath>
#include <cstdlib>

namespace
{
// a bot just revived keeps its weapon against idle requests this long
const long long ReviveGraceMs = 3000;
// goals whose work a reload would spoil, and how near counts
const char* const NoReloadGoalTypes[] = {"defuse", "revive", "mount",
                                         "plant",  "build",  "mountmg42"};
// Compared with a squared distance, so no square root is needed: 250000 is 500 units squared.
const float NoReloadRadiusSq = 250000.f;
// Vectors shorter than this count as having no direction, which keeps the code from dividing by a
// length of almost zero.
const float ZeroTolerance = 1e-6f;

void ClearWeaponBit(BitFlag128& mask, int id)
{
    // Ids 0 to 63 live in m_Lo and 64 to 127 in m_Hi, so id 70 clears bit 6 of m_Hi. The range
    // test keeps a bad id from touching some other weapon's bit, and the 1 must be 64 bits wide
    // before the shift or the upper half of each word could not be reached.
    if (id >= 0 && id < AiState::WeaponSystem::NumWeaponIds)
        (id < 64 ? mask.m_Lo : mask.m_Hi) &= ~(obuint64(1) << (id & 63));
}

// Gives an empty pointer when no weapon has the id. Callers rely on that to tell an unknown weapon
// from a known one.
WeaponPtr FindById(const WeaponList& list, int id)
{
    for (const WeaponPtr& weapon : list)
        if (weapon->GetWeaponID() == id)
            return weapon;
    return WeaponPtr();
}

float AngleDegrees(float radians)
{
    return radians * 57.2957795f;
}

// -180..180
float WrapDegrees(float degrees)
{
    // The yaw difference handed in lies between -360 and 360, so one turn is enough: 340 becomes
    // -20. Exactly 180 and -180 stay as they are.
    while (degrees > 180.f)
        degrees -= 360.f;
    while (degrees < -180.f)
        degrees += 360.f;
    return degrees;
}

// Degrees above the horizontal are positive and those below are negative. The vector need not be
// normalised, and a zero vector counts as level.
float PitchOf(const Vector3f& direction)
{
    const float length = direction.Length();
    if (length < ZeroTolerance)
        return 0.f;
    float sine = direction.Z() / length;
    // Rounding can push the ratio slightly past 1 or -1, where asin would return NaN and make each
    // later limit comparison false.
    sine = sine > 1.f ? 1.f : sine < -1.f ? -1.f : sine;
    return AngleDegrees(std::asin(sine));
}
} // namespace

namespace AiState
{
// One callback shared by all bots. Null means none is installed, and Exit tests for that.
WeaponSystem::pfnReleaseWeapon WeaponSystem::m_pfnReleaseWeapon = nullptr;

WeaponSystem::WeaponSystem() : StateFirstAvailable("WeaponSystem")
{
    SetStateFlag(State_DebugExpanded, true);
    // The two children do not compete: AttackTarget has a priority only while the current target
    // is valid, and ReloadOther returns 0 in just that case.
    AppendState(new AttackTarget);
    AppendState(new ReloadOther);
}

// ---- inventory ----------------------------------------------------------------------

void WeaponSystem::GrabAllWeapons()
{
    // Only the full list is replaced here. Weapons already in the inventory still point at the
    // earlier copies, so RefreshAllWeapons empties the inventory before it calls this.
    m_AllWeaponList.clear();
    WeaponDatabase::GetInstance()->CopyAllWeapons(m_Client, m_AllWeaponList);
}

void WeaponSystem::Initialize()
{
    GrabAllWeapons();
}

// The inventory shares the object held in m_AllWeaponList instead of making another copy. The
// result is also true when the weapon was already carried; false means that the id is not in the
// full list.
bool WeaponSystem::AddWeaponToInventory(int weaponId)
{
    const WeaponPtr weapon = FindById(m_AllWeaponList, weaponId);
    if (!weapon)
        return false;
    AddWeapon(weapon);
    return true;
}

void WeaponSystem::AddWeapon(const WeaponPtr& weapon)
{
    // A second entry with the same id is refused, so list and mask keep describing the same set of
    // weapons.
    if (!weapon || HasWeapon(weapon->GetWeaponID()))
        return;
    m_WeaponList.push_back(weapon);
    m_WeaponMask.SetFlag(weapon->GetWeaponID());
}

void WeaponSystem::RemoveWeapon(int weaponId)
{
    // The weapon in hand is a separate pointer, so it has to be dropped as well or the bot would
    // go on using a weapon it no longer carries.
    if (m_CurrentWeapon && m_CurrentWeapon->GetWeaponID() == weaponId)
        m_CurrentWeapon.reset();
    for (auto it = m_WeaponList.begin(); it != m_WeaponList.end();)
    {
        if ((*it)->GetWeaponID() == weaponId)
        {
            // Erasing invalidates the iterator, so the loop goes on from the one that erase
            // returns and steps forward only when nothing was removed.
            it = m_WeaponList.erase(it);
            ClearWeaponBit(m_WeaponMask, weaponId);
        }
        else
            ++it;
    }
}

void WeaponSystem::ClearWeapons()
{
    m_CurrentWeapon.reset();
    m_WeaponList.clear();
    m_WeaponMask = BitFlag128();
}

void WeaponSystem::RefreshWeapon(int weaponId)
{
    // Must be read before RemoveWeapon, which clears both the list entry and the mask bit. The
    // copy in the full list is then swapped, and a carried weapon is added again from there so
    // that it picks up the new copy. If it was in hand, the hand stays empty until
    // _UpdateCurrentWeapon finds it again.
    const bool carried = m_WeaponMask.CheckFlag(weaponId) || HasWeapon(weaponId);
    RemoveWeapon(weaponId);
    for (WeaponPtr& weapon : m_AllWeaponList)
        if (weapon->GetWeaponID() == weaponId)
        {
            // a weapon the database no longer holds keeps its old copy
            if (WeaponPtr fresh = WeaponDatabase::GetInstance()->CopyWeapon(m_Client, weaponId))
                weapon = fresh;
        }
    if (carried)
        AddWeaponToInventory(weaponId);
}

void WeaponSystem::RefreshAllWeapons()
{
    // A copy by value, because ClearWeapons resets the mask. Weapons come back in ascending id
    // order, which may differ from the order in which they were picked up, and a carried id
    // missing from the new full list is dropped.
    const BitFlag128 carried = m_WeaponMask;
    ClearWeapons();
    GrabAllWeapons();
    for (int id = 0; id < NumWeaponIds; ++id)
        if (carried.CheckFlag(id))
            AddWeaponToInventory(id);
}

bool WeaponSystem::HasWeapon(int weaponId) const
{
    return FindById(m_WeaponList, weaponId) != nullptr;
}

WeaponPtr WeaponSystem::GetWeapon(int weaponId, bool inventory) const
{
    return FindById(inventory ? m_WeaponList : m_AllWeaponList, weaponId);
}

WeaponPtr WeaponSystem::GetWeaponByIndex(int index, bool inventory) const
{
    // An index outside the chosen list, negative ones included, gives an empty pointer.
    const WeaponList& list = inventory ? m_WeaponList : m_AllWeaponList;
    return index >= 0 && index < static_cast<int>(list.size()) ? list[static_cast<size_t>(index)]
                                                               : WeaponPtr();
}

void WeaponSystem::UpdateAllWeaponAmmo()
{
    for (const WeaponPtr& weapon : m_WeaponList)
        weapon->UpdateAmmo(Primary);
}

bool WeaponSystem::HasAmmo(int weaponId, FireMode mode, int amount) const
{
    // Looks in the inventory only, so a weapon that is known but not carried has no ammo here. The
    // mode is checked before it is used to fetch a fire mode.
    const WeaponPtr weapon = GetWeapon(weaponId);
    return weapon && Weapon::IsMode(mode) && weapon->GetFireMode(mode).IsDefined() &&
           weapon->GetFireMode(mode).HasAmmo(amount);
}

bool WeaponSystem::HasAmmo(FireMode mode) const
{
    return m_CurrentWeapon && HasAmmo(m_CurrentWeapon->GetWeaponID(), mode, 0);
}

float WeaponSystem::GetMostDesiredAmmo(int& weaponId, int& getAmmo) const
{
    // With no weapon wanting ammo the result is 0, with weapon id 0 and amount 1. The comparison
    // is strict, so among priorities 0.3, 0.6 and 0.6 the second weapon wins and the third does
    // not replace it.
    float best = 0.f;
    weaponId = 0;
    getAmmo = 1;
    for (const WeaponPtr& weapon : m_WeaponList)
    {
        weapon->UpdateAmmo(Primary);
        int id = 0, amount = 1;
        const float want = weapon->LowOnAmmoPriority(Primary, id, amount);
        if (want > best)
        {
            best = want;
            weaponId = id;
            getAmmo = amount;
        }
    }
    return best;
}

int WeaponSystem::SelectRandomWeapon() const
{
    int ids[NumWeaponIds];
    int count = 0;
    for (const WeaponPtr& weapon : m_WeaponList)
        if (count < NumWeaponIds)
            ids[count++] = weapon->GetWeaponID();
    // An empty inventory returns 0, which also avoids taking a remainder by zero.
    return count ? ids[rand() % count] : 0;
}

int WeaponSystem::GetWeaponNeedingReload() const
{
    // The first match in inventory order wins, whichever of its two fire modes needs the reload.
    // ReloadOther reads 0 as nothing to reload.
    for (const WeaponPtr& weapon : m_WeaponList)
        if (weapon->GetFireMode(Primary).OnNeedToReload() ||
            weapon->GetFireMode(Secondary).OnNeedToReload())
            return weapon->GetWeaponID();
    return 0;
}

bool WeaponSystem::CanShoot(const WeaponTarget& target)
{
    // On a mounted gun only that gun counts, since the carried weapons are not the ones being
    // fired. Otherwise one carried weapon able to shoot is enough, even if it is not in hand.
    if (m_Client && m_Client->CheckUserFlag(Client::FL_USINGMOUNTEDWEAPON) && m_CurrentWeapon)
        return m_CurrentWeapon->CanShoot(Primary, target);
    for (const WeaponPtr& weapon : m_WeaponList)
        if (weapon->CanShoot(Primary, target))
            return true;
    return false;
}

// ---- weapon in hand ---------------------------------------------------------------------

void WeaponSystem::FireWeapon(FireMode mode)
{
    if (m_CurrentWeapon)
        m_CurrentWeapon->Shoot(mode);
}

void WeaponSystem::ChargeWeapon(FireMode mode)
{
    if (m_CurrentWeapon)
        m_CurrentWeapon->ChargeWeapon(mode);
}

void WeaponSystem::ZoomWeapon(FireMode mode)
{
    if (m_CurrentWeapon)
        m_CurrentWeapon->ZoomWeapon(mode);
}

bool WeaponSystem::IsReloading() const
{
    return m_Client && InterfaceFuncs::IsReloading(m_Client->GetGameEntity());
}

bool WeaponSystem::ReadyToFire() const
{
    return m_Client && InterfaceFuncs::IsReadyToFire(m_Client->GetGameEntity());
}

int WeaponSystem::_UpdateWeaponFromGame() const
{
    return m_Client ? InterfaceFuncs::GetEquippedWeapon(m_Client->GetGameEntity()).m_WeaponId : 0;
}

void WeaponSystem::_UpdateCurrentWeapon()
{
    if (!m_Client)
        return;
    // The engine decides what is in hand; this brings the bot's state in line with it. A mounted
    // gun overrides the wanted weapon and its owner, which works because Update makes its own
    // choice before calling this.
    const int mounted = InterfaceFuncs::GetMountedWeapon(m_Client).m_WeaponId;
    if (mounted != 0)
    {
        m_Client->SetUserFlag(Client::FL_USINGMOUNTEDWEAPON, true);
        // Searched in the full list, because a mounted gun need not be part of the inventory.
        m_CurrentWeapon = FindById(m_AllWeaponList, mounted);
        m_DesiredWeaponID = mounted;
        m_CurrentRequestOwner = GetNameHash();
    }
    else
    {
        m_Client->SetUserFlag(Client::FL_USINGMOUNTEDWEAPON, false);
        const int equipped = _UpdateWeaponFromGame();
        // Runs only when the hand is empty or no longer matches the engine, so the change event is
        // not repeated while the same weapon is held. If no carried weapon matches, the previous
        // one stays current.
        if (!m_CurrentWeapon || !m_CurrentWeapon->Matches(equipped))
        {
            for (const WeaponPtr& weapon : m_WeaponList)
                if (weapon->Matches(equipped))
                {
                    m_CurrentWeapon = weapon;
                    weapon->Select();
                    // The event carries the id reported by the engine, not the one stored in the
                    // matching weapon.
                    Event_WeaponChanged changed = {equipped};
                    m_Client->ProcessEventImpl(
                        MessageHelper(ACTION_WEAPON_CHANGE, &changed, sizeof(changed)), 0);
                    break;
                }
        }
    }
    if (m_CurrentWeapon)
    {
        m_CurrentWeapon->UpdateClipAmmo(Primary);
        m_CurrentWeapon->UpdateClipAmmo(Secondary);
    }
}

void WeaponSystem::OnWeaponFired(int weaponId, FireMode mode)
{
    // A shot reported for a weapon other than the current one is ignored, so it is not charged to
    // the wrong weapon.
    if (m_CurrentWeapon && m_CurrentWeapon->GetWeaponID() == weaponId)
        m_CurrentWeapon->ShotFired(mode);
}

// ---- requests -------------------------------------------------------------------------

WeaponSystem::WeaponRequest* WeaponSystem::FindRequest(uint32_t owner)
{
    // Priority::Zero marks a free slot. Testing it first keeps an owner hash of 0 from matching an
    // empty slot, whose owner is also 0.
    for (WeaponRequest& request : m_WeaponRequests)
        if (request.m_Priority != Priority::Zero && request.m_Owner == owner)
            return &request;
    return nullptr;
}

bool WeaponSystem::AddWeaponRequest(Priority::ePriority priority, uint32_t owner, int weaponId)
{
    // Each owner holds at most one slot: a second request overwrites weapon and priority of the
    // first. A new owner takes the first free slot, and when all eight are taken the request is
    // refused with false.
    WeaponRequest* slot = FindRequest(owner);
    for (WeaponRequest& request : m_WeaponRequests)
        if (!slot && request.m_Priority == Priority::Zero)
            slot = &request;
    if (!slot)
        return false;
    slot->m_Priority = priority;
    slot->m_Owner = owner;
    slot->m_WeaponId = weaponId;
    return true;
}

void WeaponSystem::ReleaseWeaponRequest(uint32_t owner)
{
    // An owner without a request is ignored, so states can call this on exit without knowing
    // whether they hold one.
    if (WeaponRequest* request = FindRequest(owner))
        request->Reset();
}

bool WeaponSystem::UpdateWeaponRequest(uint32_t owner, int weaponId)
{
    // Changes the weapon but keeps the priority. It does not create a request; false tells the
    // caller that there was none.
    WeaponRequest* request = FindRequest(owner);
    if (!request)
        return false;
    request->m_WeaponId = weaponId;
    return true;
}

const WeaponSystem::WeaponRequest& WeaponSystem::GetHighestWeaponRequest() const
{
    // Equal priorities go to the lower slot. With no requests at all this returns slot 0, whose
    // owner and weapon are both 0. The result refers to the live slot, so later changes to that
    // request show through it.
    int best = 0;
    for (int i = 1; i < MaxWeaponRequests; ++i)
        if (m_WeaponRequests[i].m_Priority > m_WeaponRequests[best].m_Priority)
            best = i;
    return m_WeaponRequests[best];
}

// ---- choice ------------------------------------------------------------------------------

int WeaponSystem::BestOf(bool withTarget, const WeaponTarget* target)
{
    // A weapon has to score above 0 to be chosen, so the result is 0 when none is of use. Equal
    // scores keep the weapon that comes first in the inventory. The target is read only if
    // withTarget is set, and must not be null then.
    int bestId = 0;
    float best = 0.f;
    for (const WeaponPtr& weapon : m_WeaponList)
    {
        const float value = withTarget ? weapon->CalculateDesirability(*target)
                                       : weapon->CalculateDefaultDesirability();
        if (value > best)
        {
            best = value;
            bestId = weapon->GetWeaponID();
        }
    }
    return bestId;
}

int WeaponSystem::SelectBestWeapon(GameEntity entity)
{
    // Primary ammo counts are brought up to date before the weapons are weighed. An invalid entity
    // stands for the current target; without one, the default desirabilities decide. A valid
    // entity that has no memory record gives 0, not the default choice.
    UpdateAllWeaponAmmo();
    if (!m_Client)
        return 0;
    if (!entity.IsValid())
    {
        entity = WeaponTargeting::CurrentTarget(*m_Client);
        if (!entity.IsValid())
            return BestOf(false, nullptr);
    }
    WeaponTarget target;
    if (!WeaponTargeting::Record(*m_Client, entity, target))
        return 0;
    return BestOf(true, &target);
}

void WeaponSystem::Enter()
{
    // Enters the best weapon as an idle request, so there is something to fall back on when no
    // state asks for more. Update then only has to change the weapon in it.
    m_DefaultWeapon = SelectBestWeapon();
    AddWeaponRequest(Priority::Idle, GetNameHash(), m_DefaultWeapon);
}

State::StateStatus WeaponSystem::Update(float)
{
    // The order matters: the idle request gets the new best weapon first, then the highest request
    // is read, and the engine's view comes last so that a mounted gun can override the choice.
    m_DefaultWeapon = SelectBestWeapon();
    UpdateWeaponRequest(GetNameHash(), m_DefaultWeapon);
    const WeaponRequest& highest = GetHighestWeaponRequest();
    const long long sinceRevive =
        static_cast<long long>(IGame::GetTime()) - (m_Client ? m_Client->m_RevivedTime : 0);
    // For a bot revived at 10000 ms, an idle request at 12500 ms is 2500 ms in and leaves the
    // wanted weapon alone; from 13001 ms on it counts again. Requests above idle take effect at
    // once.
    if (sinceRevive > ReviveGraceMs || highest.m_Priority > Priority::Idle)
    {
        m_CurrentRequestOwner = highest.m_Owner;
        m_DesiredWeaponID = highest.m_WeaponId;
    }
    _UpdateCurrentWeapon();
    return State_Busy;
}

void WeaponSystem::Exit()
{
    ReleaseWeaponRequest(GetNameHash());
    if (m_pfnReleaseWeapon)
        m_pfnReleaseWeapon(m_DesiredWeaponID);
}

std::string WeaponSystem::GetDebugString() const
{
    return Utils::HashToString(m_CurrentRequestOwner) + " : " +
           WeaponDatabase::GetInstance()->GetWeaponName(m_DesiredWeaponID);
}

void WeaponSystem::GetSpectateMessage(std::ostream& stream) const
{
    if (m_CurrentWeapon)
        m_CurrentWeapon->GetSpectateMessage(stream);
    // The wanted weapon is added only while it differs from the one in hand, or while the hand is
    // empty.
    if (!m_CurrentWeapon || m_CurrentWeapon->GetWeaponID() != m_DesiredWeaponID)
        stream << " Desired: " << WeaponDatabase::GetInstance()->GetWeaponName(m_DesiredWeaponID);
}

// ---- attacking -----------------------------------------------------------------------------

AttackTarget::AttackTarget() : StateChild("AttackTarget"), m_WeaponLimits(DefaultWeaponLimits())
{
    SetStateFlag(State_DebugExpanded, true);
}

WeaponSystem* AttackTarget::System() const
{
    // Null when the parent is missing or of another type, which is why callers test the result.
    return dynamic_cast<WeaponSystem*>(GetParent());
}

Aimer* AttackTarget::BotAimer() const
{
    // The hash is worked out once and shared by all bots. The state itself is looked up on each
    // call, and the result is null if the bot has no such state.
    static const uint32_t aimerName = Utils::MakeHash32("Aimer");
    State* root = m_Client ? m_Client->GetStateRoot() : nullptr;
    return root ? dynamic_cast<Aimer*>(root->FindStateRecurse(aimerName)) : nullptr;
}

float AttackTarget::GetPriority()
{
    return m_Client && WeaponTargeting::CurrentTarget(*m_Client).IsValid() ? 1.f : 0.f;
}

State::StateStatus AttackTarget::Update(float)
{
    WeaponTarget target;
    WeaponSystem* system = System();
    if (!m_Client || !system || !WeaponTargeting::CurrentRecord(*m_Client, target))
        return State_Finished;
    const long long now = IGame::GetTime();
    // A target outside the field of view counts as seen for 0 ms, so a reaction time above 0 holds
    // the bot back. With a reaction time of 300 and a target visible since 5000, the bot still
    // waits at 5200 and goes on from 5300.
    const long long visibleFor = target.m_InFOV ? now - target.m_TimeBecameVisible : 0;
    if (visibleFor < system->m_ReactionTimeInMS)
        return State_Busy;
    // A target that can't be shot is still aimed at for a while after it was last seen: with the
    // default of 2000 ms, one last visible at 8000 is followed up to 9999. An aim request made
    // earlier is not withdrawn here; Exit does that.
    if (!target.m_IsShootable && now - target.m_TimeLastVisible >= system->m_AimPersistance)
        return State_Busy;
    if (Aimer* aimer = BotAimer())
        aimer->AddAimRequest(Priority::LowMed, this, GetNameHash());
    return State_Busy;
}

bool AttackTarget::GetAimPosition(Vector3f& position)
{
    WeaponTarget target;
    WeaponSystem* system = System();
    if (!m_Client || !system || !WeaponTargeting::CurrentRecord(*m_Client, target))
    {
        // Cleared so that OnTarget does not fire on the strength of an earlier target.
        m_ShootTheBastard = false;
        return false;
    }
    m_ShootTheBastard = target.m_IsShootable;
    const WeaponPtr weapon = system->GetCurrentWeapon();
    if (!weapon)
    {
        // With no weapon in hand the target's last position is still passed out, but false is
        // returned.
        m_AimPosition = target.m_LastPosition;
        position = m_AimPosition;
        return false;
    }
    m_CurrentWeaponHash = weapon->GetWeaponNameHash();
    m_FireMode = weapon->GetBestFireMode(target);
    if (m_FireMode == InvalidFireMode)
    {
        // No mode suits the target, yet the aim functions below need a valid one. Primary is used
        // for aiming only, and clearing the flag keeps OnTarget from firing.
        m_FireMode = Primary;
        m_ShootTheBastard = false;
    }
    m_AimPosition = weapon->GetAimPoint(m_FireMode, target);
    // The error goes into the stored point, so the limit test and the debug drawing work with the
    // direction really aimed at.
    weapon->AddAimError(m_FireMode, m_AimPosition);
    position = m_AimPosition;
    CheckWeaponLimits(*weapon);
    return true;
}

void AttackTarget::CheckWeaponLimits(const Weapon& weapon)
{
    // Reset on each call because the weapon or the aim may have changed. The result is only
    // reported through TargetExceedsWeaponLimits; OnTarget does not consult it.
    m_TargetExceedsWeaponLimits = false;
    InterfaceFuncs::GetWeaponLimits(m_Client, weapon.GetWeaponID(), m_WeaponLimits);
    if (AimExceedsLimits())
        m_TargetExceedsWeaponLimits = true;
}

bool AttackTarget::AimExceedsLimits() const
{
    // Without limits from the engine no direction is out of bounds, and the angles in the
    // structure are not looked at.
    if (m_WeaponLimits.m_Limited != True)
        return false;
    Vector3f direction = m_AimPosition - m_Client->GetEyePosition();
    if (direction.Length() < ZeroTolerance)
        direction = Vector3f::ZERO;
    else
        direction.Normalize();
    const Vector3f facing(m_WeaponLimits.m_CenterFacing[0], m_WeaponLimits.m_CenterFacing[1],
                          m_WeaponLimits.m_CenterFacing[2]);
    // Yaw is 0 along +Y, and the difference is positive clockwise seen from above. Facing (0,1,0)
    // with direction (1,0,0) gives 0 - (-90) = 90. Wrapping is needed near the back: 170 - (-170)
    // = 340 is really -20.
    const float yaw = WrapDegrees(AngleDegrees(std::atan2(-facing.X(), facing.Y())) -
                                  AngleDegrees(std::atan2(-direction.X(), direction.Y())));
    // Taken the other way round from yaw, so a positive value means that the aim is above the
    // facing. Angles exactly on a limit are still allowed.
    const float pitch = PitchOf(direction) - PitchOf(facing);
    return yaw < m_WeaponLimits.m_MinYaw || yaw > m_WeaponLimits.m_MaxYaw ||
           pitch < m_WeaponLimits.m_MinPitch || pitch > m_WeaponLimits.m_MaxPitch;
}

namespace
{
// the direction whose yaw difference from facing, as the limit test measures
// it, is the given angle: facing turned clockwise seen from above
Vector3f TurnedByYaw(const Vector3f& facing, float degrees)
{
    // Turning (0,1,0) by 90 gives (1,0,0), the same sign as in AimExceedsLimits, so the lines
    // drawn match the test. Z is kept, so the pitch does not change. If one formula changes its
    // sign, the other must follow.
    const float radians = degrees * static_cast<float>(M_PI) / 180.f;
    const float c = std::cos(radians), s = std::sin(radians);
    return Vector3f(facing.X() * c + facing.Y() * s, facing.Y() * c - facing.X() * s, facing.Z());
}
} // namespace

void AttackTarget::RenderDebug()
{
    if (!m_Client || m_WeaponLimits.m_Limited != True)
        return;
    Vector3f facing(m_WeaponLimits.m_CenterFacing[0], m_WeaponLimits.m_CenterFacing[1],
                    m_WeaponLimits.m_CenterFacing[2]);
    // Brought to unit length so that the lines are 64 units long; a zero vector is left alone.
    if (facing.Length() >= ZeroTolerance)
        facing.Normalize();
    const Vector3f eye = m_Client->GetEyePosition();
    Utils::DrawLine(eye, eye + facing * 64.f, COLOR::ORANGE, 0.1f);
    Utils::DrawLine(eye, eye + TurnedByYaw(facing, m_WeaponLimits.m_MinYaw) * 64.f, COLOR::RED,
                    0.1f);
    Utils::DrawLine(eye, eye + TurnedByYaw(facing, m_WeaponLimits.m_MaxYaw) * 64.f, COLOR::RED,
                    0.1f);
    // Tested again from the present eye position, which may have moved since the aim was set. This
    // can only raise the flag; CheckWeaponLimits is what lowers it.
    if (AimExceedsLimits())
        m_TargetExceedsWeaponLimits = true;
}

void AttackTarget::OnTarget()
{
    WeaponSystem* system = System();
    const WeaponPtr weapon = system ? system->GetCurrentWeapon() : WeaponPtr();
    // The flag comes from the last GetAimPosition, which sets it to true only after it has checked
    // m_Client. That is why m_Client is used below without a test.
    if (!m_ShootTheBastard || !weapon)
        return;
    // During a switch the hand may still hold a weapon that is neither the default nor the wanted
    // one, and that one is not fired.
    if (!weapon->Matches(system->GetDefaultWeaponID()) &&
        !weapon->Matches(system->GetDesiredWeaponID()))
        return;
    if (m_Client->CheckUserFlag(Client::FL_SHOOTINGDISABLED))
        return;
    // While the weapon can't fire, the same fire mode is told to stop, so an attack begun earlier
    // is not held on.
    if (system->ReadyToFire())
        weapon->Shoot(m_FireMode);
    else
        weapon->StopShooting(m_FireMode);
}

void AttackTarget::Exit()
{
    m_CurrentWeaponHash = 0;
    // Leaves nothing that could fire after the state ends; the aim request goes too, since it
    // refers to this object.
    m_ShootTheBastard = false;
    if (Aimer* aimer = BotAimer())
        aimer->ReleaseAimRequest(GetNameHash());
    if (WeaponSystem* system = System())
        system->ReleaseWeaponRequest(GetNameHash());
}

std::string AttackTarget::GetDebugString() const
{
    return m_CurrentWeaponHash ? Utils::HashToString(m_CurrentWeaponHash) : std::string();
}

// ---- reloading -----------------------------------------------------------------------------

ReloadOther::ReloadOther() : StateChild("ReloadOther")
{
    SetStateFlag(State_DebugExpanded, true);
}

WeaponSystem* ReloadOther::System() const
{
    return dynamic_cast<WeaponSystem*>(GetParent());
}

bool ReloadOther::NearGoalThatForbidsReload() const
{
    State* highLevel = m_Client ? m_Client->GetHighLevel() : nullptr;
    State* active = highLevel ? highLevel->GetActiveState() : nullptr;
    const MapGoalPtr goal = active ? active->GetMapGoalPtr() : MapGoalPtr();
    // No active high-level state, or one without a map goal, puts no restriction on reloading.
    if (!goal)
        return false;
    bool forbidding = false;
    for (const char* type : NoReloadGoalTypes)
        forbidding = forbidding || goal->GetGoalTypeHash() == Utils::MakeHash32(type, false);
    // A goal 300 units away on one axis and 400 on another gives exactly 250000, which is not
    // below the limit, so the reload is allowed there.
    return forbidding &&
           (goal->GetPosition() - m_Client->GetPosition()).SquaredLength() < NoReloadRadiusSq;
}

float ReloadOther::GetPriority()
{
    WeaponSystem* system = System();
    // A target takes precedence over reloading, and on a mounted gun the carried weapons are left
    // alone.
    if (!m_Client || !system || WeaponTargeting::CurrentTarget(*m_Client).IsValid() ||
        m_Client->CheckUserFlag(Client::FL_USINGMOUNTEDWEAPON))
        return 0.f;
    const int weaponId = system->GetWeaponNeedingReload();
    // Goals are checked only when the weapon to reload changes, so a reload already chosen is not
    // dropped for coming near one. When a goal forbids it, the stored id stays unchanged and the
    // check is made again on the next call.
    if (weaponId != m_WeaponNeedsReloading)
    {
        if (weaponId != 0 && NearGoalThatForbidsReload())
            return 0.f;
        // Going from one weapon straight to another keeps this state active, so the request made
        // in Enter is pointed at the new weapon. Coming from 0 there is no request yet, and Enter
        // adds it.
        if (weaponId != 0 && m_WeaponNeedsReloading != 0)
            system->UpdateWeaponRequest(GetNameHash(), weaponId);
        m_WeaponNeedsReloading = weaponId;
    }
    return weaponId != 0 ? 1.f : 0.f;
}

void ReloadOther::Enter()
{
    // Uses the id that GetPriority stored, so GetPriority has to run first.
    if (WeaponSystem* system = System())
        system->AddWeaponRequest(Priority::Low, GetNameHash(), m_WeaponNeedsReloading);
}

State::StateStatus ReloadOther::Update(float)
{
    WeaponSystem* system = System();
    const WeaponPtr weapon = system ? system->GetCurrentWeapon() : WeaponPtr();
    // Waits until this state's request has won and the weapon has really reached the hand.
    // Pressing reload earlier would act on whatever weapon is held at that moment.
    if (system && weapon && system->GetCurrentRequestOwner() == GetNameHash() &&
        m_WeaponNeedsReloading != 0 && weapon->GetWeaponID() == m_WeaponNeedsReloading &&
        weapon->GetFireMode(Primary).IsDefined())
    {
        m_Client->PressButton(BOT_BUTTON_RELOAD);
        // Fire is let go together with the reload press, so the two buttons are not held at once.
        m_Client->ReleaseButton(weapon->GetFireMode(Primary).m_ShootButton);
    }
    return State_Busy;
}

void ReloadOther::Exit()
{
    // Back to 0, so that the next weapon found counts as a change and the goal check runs again.
    m_WeaponNeedsReloading = 0;
    if (WeaponSystem* system = System())
        system->ReleaseWeaponRequest(GetNameHash());
}

std::string ReloadOther::GetDebugString() const
{
    return WeaponDatabase::GetInstance()->GetWeaponName(m_WeaponNeedsReloading);
}
} // namespace AiState
