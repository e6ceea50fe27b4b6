/*
 * Builds a set of weapon ids from script arguments and tests whether a bot carries one of them
 * that can still fire. FromScript fills the 128-bit mask, and IsAllowed later intersects it with
 * the bot's carried weapons and checks the ammo of what remains. An empty mask means no
 * restriction, so a checker that was never filled lets everyone through.
 */
#include "LimitWeapons.h"

#include "Client.h"
#include "Weapon.h"
#include "WeaponSystem.h"

#include "gmMachine.h"
#include "gmTableObject.h"
#include "gmThread.h"

namespace
{
void SetWeaponBit(BitFlag128& flags, int id)
{
    flags.SetFlag(id);
}

// absent, free to use, or holding rounds
bool LimitFireModeUsable(const WeaponFireMode& fire)
{
    return !fire.IsDefined() || !fire.CheckFlag(Weapon::RequiresAmmo) || fire.m_AmmoCurrent >= 1 ||
           fire.m_ClipCurrent >= 1;
}
} // namespace

// Arguments 3 and a table with integer keys 5 and 7 set bits 3, 5 and 7; table values and
// non-integer keys are ignored. An argument that is neither int nor table raises a script
// exception, leaving the bits gathered before it in the mask.
int LimitChecker::FromScript(gmThread* a_thread)
{
    if (a_thread->GetNumParams() < 1)
    {
        a_thread->GetMachine()->GetLog().LogEntry("expecting %d param(s)", 1);
        return GM_EXCEPTION;
    }
    mFlags = BitFlag128();
    for (int i = 0; i < a_thread->GetNumParams(); ++i)
    {
        const gmVariable& value = a_thread->Param(i);
        if (value.IsInt())
        {
            SetWeaponBit(mFlags, value.GetInt());
            continue;
        }
        gmTableObject* table = value.GetTableObjectSafe();
        if (!table)
        {
            a_thread->GetMachine()->GetLog().LogEntry(
                "expecting param %d as int, got %s", i,
                a_thread->GetMachine()->GetTypeName(value.m_type));
            return GM_EXCEPTION;
        }
        gmTableIterator it;
        for (gmTableNode* node = table->GetFirst(it); node; node = table->GetNext(it))
        {
            const gmVariable key = node->GetKey();
            if (key.IsInt())
                SetWeaponBit(mFlags, key.GetInt());
        }
    }
    return GM_OK;
}

bool LimitWeapons::IsAllowed(Client* client)
{
    if (!mFlags.AnyFlagSet())
        return true;
    AiState::WeaponSystem* system = client ? client->GetWeaponSystem() : nullptr;
    if (!system)
        return false;
    const BitFlag128& carried = system->GetWeaponMask();
    BitFlag128 usable;
    usable.m_Lo = mFlags.m_Lo & carried.m_Lo;
    usable.m_Hi = mFlags.m_Hi & carried.m_Hi;
    if (!usable.AnyFlagSet())
        return false;
    for (int id = 0; id < 128; ++id)
    {
        if (!usable.CheckFlag(id))
            continue;
        const WeaponPtr weapon = system->GetWeapon(id);
        if (!weapon)
            continue;
        // Ammo counts are refreshed first, since the test below reads them from the fire modes.
        weapon->UpdateAmmo(Primary);
        weapon->UpdateAmmo(Secondary);
        // Both modes must pass, but an undefined one passes by itself, so a weapon with a single
        // mode is judged on that mode.
        if (LimitFireModeUsable(weapon->GetFireMode(Primary)) &&
            LimitFireModeUsable(weapon->GetFireMode(Secondary)))
            return true;
    }
    return false;
}
