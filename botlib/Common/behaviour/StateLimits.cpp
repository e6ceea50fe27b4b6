// The weapon and target selection limits of a state (see StateMachine.h).
#include "StateMachine.h"

#include "Client.h"
#include "EngineFuncs.h"
#include "FilterSensory.h"
#include "SensoryMemory.h"
#include "TargetingSystem.h"
#include "Weapon.h"
#include "WeaponSystem.h"

namespace
{
// every defined fire mode that requires ammunition holds a round in reserve or clip
bool HasAmmunition(const Weapon& weapon)
{
    for (FireMode mode : {Primary, Secondary})
    {
        const WeaponFireMode& fire = weapon.GetFireMode(mode);
        // A round in either place is enough for one mode, but one dry mode fails the whole weapon:
        // a primary with 0 in reserve and 5 in the clip passes, and a secondary that needs
        // ammunition and holds 0 and 0 then returns false.
        if (fire.IsDefined() && fire.CheckFlag(Weapon::RequiresAmmo) && fire.m_AmmoCurrent <= 0 &&
            fire.m_ClipCurrent <= 0)
            return false;
    }
    return true;
}

// An empty wanted mask passes, so an unset limit needs no test of its own. Wanted 6 passes against
// 7 and fails against 2.
bool AllBitsIn(const BitFlag64& wanted, const BitFlag64& have)
{
    return (wanted.m_Flags & have.m_Flags) == wanted.m_Flags;
}

bool NumberBitSet(const BitFlag32& mask, int number)
{
    // The range test comes first, so a number outside 0 to 31 counts as not set and does not reach
    // the mask.
    return number >= 0 && number < 32 && mask.CheckFlag(number);
}

bool TargetClassPasses(const BitFlag32& mask, int entityClass)
{
    if (!mask.m_Flags)
        return true;
    const int anyPlayer = FilterSensory::ANYPLAYERCLASS;
    if (NumberBitSet(mask, anyPlayer) && entityClass < anyPlayer)
        return true;
    return NumberBitSet(mask, entityClass);
}
} // namespace

State::noSelectReason_t State::CheckWeaponLimit(const State& state, Client& client)
{
    AiState::WeaponSystem* weapons = client.GetWeaponSystem();
    // Without a weapon system the mask is empty, and the test below returns before the loop could
    // use the null pointer.
    const BitFlag128 carried = weapons ? weapons->GetWeaponMask() : BitFlag128();
    BitFlag128 both;
    both.m_Lo = state.m_OnlyWeapon.m_Lo & carried.m_Lo;
    both.m_Hi = state.m_OnlyWeapon.m_Hi & carried.m_Hi;
    if (!both.AnyFlagSet())
        return NoSelectReason_OnlyWeapon;
    for (int id = 0; id < 128; ++id)
    {
        if (!both.CheckFlag(id))
            continue;
        WeaponPtr weapon = weapons->GetWeapon(id);
        if (!weapon)
            continue;
        weapon->UpdateAmmo(Primary);
        if (HasAmmunition(*weapon))
            return NoSelectReasonNone;
    }
    return NoSelectReason_OnlyWeaponNoAmmo;
}

State::noSelectReason_t State::CheckTargetLimit(const State& state, Client& client)
{
    AiState::TargetingSystem* targeting = AiState::TargetingSystem::Of(&client);
    if (!targeting)
        return NoSelectReasonNone;
    AiState::SensoryMemory* memory = AiState::SensoryMemory::Of(&client);
    const GameEntity target = targeting->GetCurrentTarget();
    MemoryRecord* record =
        memory && target.IsValid() ? memory->GetMemoryRecord(target, false, false) : nullptr;
    // With no target or no record, bit 0 of the class mask alone decides, ahead of the other
    // limits: a state limited only by team is refused here while the bot has no target.
    if (!record)
        return state.m_OnlyTargetClass.CheckFlag(0) ? NoSelectReasonNone
                                                    : NoSelectReason_OnlyTarget;
    // The lookup asked for no update, so the record is refreshed here, before its class, flags,
    // powerups and weapon are compared.
    memory->UpdateRecord(*record);
    const TargetInfo& info = record->m_TargetInfo;
    if (!TargetClassPasses(state.m_OnlyTargetClass, info.m_EntityClass))
        return NoSelectReason_OnlyTargetClass;
    if (state.m_OnlyTargetTeam.m_Flags &&
        !NumberBitSet(state.m_OnlyTargetTeam, InterfaceFuncs::GetEntityTeam(target)))
        return NoSelectReason_OnlyTargetTeam;
    // The target must have all the wanted powerups, while in the next test one shared bit is
    // enough to refuse.
    if (!AllBitsIn(state.m_OnlyTargetPowerUp, info.m_EntityPowerups))
        return NoSelectReason_OnlyTargetPowerup;
    if (state.m_OnlyTargetNoPowerUp.m_Flags & info.m_EntityPowerups.m_Flags)
        return NoSelectReason_OnlyTargetNoPowerup;
    if (!AllBitsIn(state.m_OnlyTargetEntFlag, info.m_EntityFlags))
        return NoSelectReason_OnlyTargetEntFlag;
    if (state.m_OnlyTargetNoEntFlag.m_Flags & info.m_EntityFlags.m_Flags)
        return NoSelectReason_OnlyTargetNoEntFlag;
    if (state.m_OnlyTargetWeapon.m_Flags &&
        !NumberBitSet(state.m_OnlyTargetWeapon, info.m_CurrentWeapon))
        return NoSelectReason_OnlyTargetWeapon;
    return NoSelectReasonNone;
}
