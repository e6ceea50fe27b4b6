// Reload and ammunition rules: how much a weapon has ready, taking a shot's
// rounds, whether a reload may start, and the clip, round-by-round and bolt
// reloads. Akimbo pistols share the sidearm's reserve and alternate clips.
#include "bg_pmove_weapon.h"

namespace
{
// Runs reloading as a small state machine on weaponstate and weaponTime. PM_CheckForReload drives
// it: it closes finished reloads, feeds further rounds to single-round loaders and otherwise
// starts a new reload through PM_BeginWeaponReload. Starting sets the state, time and animations
// but moves no rounds; PM_ReloadClip does that through FillClip. The VKR_PM_ functions take the
// ammunition arrays as arguments, and the matching PM_ ones pass in the current player's.
bool IsScopedRifle(int weapon)
{
    return weapon == VKR_ITEM_WEAPON_GARANDRIFLESCOPE || weapon == VKR_ITEM_WEAPON_KAR43_SCOPE ||
           weapon == VKR_ITEM_WEAPON_FG42SCOPE;
}

// the clip an akimbo weapon fires from next; the weapon's own clip otherwise
int ActiveClipIndex(int weapon, const int* clip)
{
    int main = VKR_BG_FindClipForWeapon(weapon);
    if (!VKR_BG_IsAkimboWeapon(weapon))
    {
        return main;
    }
    int second = VKR_BG_FindClipForWeapon(VKR_BG_AkimboSidearm(weapon));
    // An odd total picks the second clip, so single shots alternate: 8 and 8 is even and fires the
    // main clip, 7 and 8 is odd and fires the second, 7 and 7 is even again. An empty clip is
    // passed over while the other has rounds; with both empty the second is returned.
    if (!clip[main] || (clip[second] && ((clip[main] + clip[second]) & 1)))
    {
        return second;
    }
    return main;
}

playerState_t* PS()
{
    return pm->ps;
}

bool ReloadButtonDown()
{
    return (pm->cmd.wbuttons & WBUTTON_RELOAD) != 0;
}

void ReloadBodyEvent(int event)
{
    BG_AnimScriptEvent(PS(), BG_PM_AnimModelInfo(pm), event, kfalse, ktrue);
}

// the closing action of single-round and bolt reloaders
void CloseReload(int weapon, int event)
{
    ReloadBodyEvent(ANIM_ET_RELOAD);
    PM_ContinueWeaponAnim(WEAP_RELOAD3);
    // The definition's coolRate serves here as the duration of the closing action.
    PM_WeaponAddTime(PM_VKRDef(weapon)->coolRate);
    PS()->weaponstate = WEAPON_VKR_RELOAD_END;
    PM_AddEvent(event);
}

void FillClip(int weapon)
{
    playerState_t* ps = PS();
    const vkr_weaponDef_t* def = PM_VKRDef(weapon);
    int ammoIndex = VKR_BG_FindAmmoForWeapon(weapon);
    int clipIndex = VKR_BG_FindClipForWeapon(weapon);
    int move = ps->ammo[ammoIndex];
    int capacity = PM_VKRClipCapacity(weapon);
    // The load is the smaller of reserve and capacity. With 12 in reserve, 3 in the clip and a
    // capacity of 8, the reserve drops to 4 and the clip holds 8; the 3 are lost.
    if (move > capacity)
    {
        move = capacity;
    }
    if (!move)
    {
        return;
    }
    // Single-round loaders move one round per call. The clip is not checked for room here, so that
    // is up to the callers.
    if (def->singleReload)
    {
        ps->ammo[ammoIndex] -= 1;
        ps->ammoclip[clipIndex] += 1;
        return;
    }
    // a magazine is dropped with the rounds still in it
    ps->ammo[ammoIndex] -= move;
    ps->ammoclip[clipIndex] = move;
}
} // namespace

int VKR_PM_WeaponAmmoAvailable(int weapon, kboolean noClips, const int* ammo, const int* clip)
{
    if (noClips)
    {
        return ammo[VKR_BG_FindAmmoForWeapon(weapon)];
    }
    // For an akimbo weapon this is the count in the clip that fires next, not the sum of both.
    return clip[ActiveClipIndex(weapon, clip)];
}

kboolean VKR_PM_WeaponClipEmpty(int weapon, kboolean noClips, const int* ammo, const int* clip)
{
    if (noClips)
    {
        return ammo[VKR_BG_FindAmmoForWeapon(weapon)] == 0;
    }
    return clip[VKR_BG_FindClipForWeapon(weapon)] == 0;
}

void VKR_PM_WeaponUseAmmo(int weapon, int amount, kboolean noClips, int* ammo, int* clip)
{
    if (noClips)
    {
        ammo[VKR_BG_FindAmmoForWeapon(weapon)] -= amount;
        return;
    }
    // The clip is picked before the subtraction, by the same rule as in
    // VKR_PM_WeaponAmmoAvailable, so the rounds come from the clip that was counted. The count is
    // not stopped at zero; callers must check first.
    clip[ActiveClipIndex(weapon, clip)] -= amount;
}

int PM_WeaponAmmoAvailable(int weapon)
{
    return VKR_PM_WeaponAmmoAvailable(weapon, pm->noWeapClips, PS()->ammo, PS()->ammoclip);
}

kboolean PM_WeaponClipEmpty(int weapon)
{
    return VKR_PM_WeaponClipEmpty(weapon, pm->noWeapClips, PS()->ammo, PS()->ammoclip);
}

void PM_WeaponUseAmmo(int weapon, int amount)
{
    VKR_PM_WeaponUseAmmo(weapon, amount, pm->noWeapClips, PS()->ammo, PS()->ammoclip);
}

// A scoped rifle without a clip size of its own loads as its plain rifle, so
// an empty scoped rifle can be reloaded.
int PM_VKRClipCapacity(int weapon)
{
    const vkr_weaponDef_t* def = PM_VKRDef(weapon);
    if (IsScopedRifle(weapon) && def->maxclip < 1)
    {
        // The clip index doubles as the weapon number of the plain rifle, so it can be used to
        // look up a definition.
        return PM_VKRDef(VKR_BG_FindClipForWeapon(weapon))->maxclip;
    }
    return def->maxclip;
}

void PM_CheckForReload(int weapon)
{
    if (!PM_VKRIsCarriedWeapon(weapon))
    {
        return;
    }
    playerState_t* ps = PS();
    const vkr_weaponDef_t* def = PM_VKRDef(weapon);
    int ammoIndex = VKR_BG_FindAmmoForWeapon(weapon);
    int clipIndex = VKR_BG_FindClipForWeapon(weapon);
    int capacity = PM_VKRClipCapacity(weapon);

    // A single-round loader goes on until the clip is full or the button is released, and both are
    // judged only once the current round's time has run out.
    if (def->singleReload && ps->weaponstate == WEAPON_RELOADING && ps->weaponTime <= 0 &&
        (ps->ammo[clipIndex] == 0 || ps->ammoclip[clipIndex] >= capacity || !ReloadButtonDown()))
    {
        CloseReload(weapon, EV_VKR_RELOAD_PUMP);
    }
    // CloseReload has already changed weaponstate if the block above ran, so one reload is not
    // closed twice.
    if (def->bolt && ps->weaponstate == WEAPON_RELOADING && ps->weaponTime <= 0)
    {
        CloseReload(weapon, EV_VKR_RELOAD_BOLT);
    }
    if (weapon == VKR_ITEM_WEAPON_GPG40 || weapon == VKR_ITEM_WEAPON_GPG40_ALLIED ||
        pm->noWeapClips)
    {
        return;
    }

    // The state is read after the closing blocks, because they may have just changed it.
    int state = ps->weaponstate;
    if ((state >= WEAPON_RAISING && state <= WEAPON_RELAXING) || state == WEAPON_RELOADING)
    {
        if (def->singleReload && ps->weaponTime <= 0 && ReloadButtonDown() && ps->ammo[ammoIndex] &&
            ps->ammoclip[clipIndex] < capacity)
        {
            // The first call sets time, animation and event, the second moves the round. Both are
            // needed for one loaded round.
            PM_ReloadSingleRound(weapon);
            PM_ReloadClip(weapon);
        }
        return;
    }
    if (state == WEAPON_VKR_RELOAD_START)
    {
        // The first round goes in without looking at the button, so a short tap still loads one.
        if (def->singleReload && ps->weaponTime <= 0)
        {
            PM_ReloadSingleRound(weapon);
            PM_ReloadClip(weapon);
        }
        return;
    }

    // A new reload waits until the weapon is idle, and an attack button that is down or still
    // latched takes precedence over it.
    if (ps->weaponTime > 0 || !ReloadButtonDown() || !ps->ammo[ammoIndex] ||
        (pm->cmd.buttons & BUTTON_ATTACK) || (ps->pm_flags & vkrAttackButtonLatched))
    {
        return;
    }
    bool room = ps->ammoclip[clipIndex] < capacity;
    if (IsScopedRifle(weapon))
    {
        // scoped rifles reload only once they are empty; without this reload a scoped
        // rifle emptied in hand could never fire again
        room = ps->ammoclip[clipIndex] == 0 && capacity > 0;
    }
    else if (VKR_BG_IsAkimboWeapon(weapon))
    {
        int sidearmClip = VKR_BG_FindClipForWeapon(VKR_BG_AkimboSidearm(weapon));
        // An akimbo pair has room if either of its two clips is short.
        room = room || ps->ammoclip[sidearmClip] < PM_VKRDef(sidearmClip)->maxclip;
    }
    if (room)
    {
        PM_BeginWeaponReload(weapon);
    }
}

void PM_BeginWeaponReload(int weapon)
{
    playerState_t* ps = PS();
    if (ps->weaponstate != WEAPON_READY && ps->weaponstate != WEAPON_FIRING)
    {
        return;
    }
    // The mobile MG42 reloads only from an empty clip, whether set up or not. For the others the
    // number ranges below decide, so 16 to 22 and anything from 64 up are refused.
    if (weapon == VKR_ITEM_WEAPON_MOBILE_MG42 || weapon == VKR_ITEM_WEAPON_MOBILE_MG42_SET)
    {
        if (ps->ammoclip[VKR_BG_FindClipForWeapon(VKR_ITEM_WEAPON_MOBILE_MG42)])
        {
            return;
        }
    }
    else if (!((weapon >= 1 && weapon <= 15) || (weapon >= 23 && weapon <= 63)))
    {
        return;
    }
    if (ps->ammoclip[BG_PM_ItemAmmoIndexForWeapon(weapon)] >= PM_VKRClipCapacity(weapon))
    {
        return;
    }

    if (!PM_VKRIsTimedThrowable(weapon))
    {
        ReloadBodyEvent(PM_VKRIsProne() ? ANIM_ET_RELOADPRONE : ANIM_ET_RELOAD);
    }
    if (weapon != VKR_ITEM_WEAPON_MORTAR && weapon != VKR_ITEM_WEAPON_MORTAR_SET)
    {
        // The animation depends on whether rounds are left, so it has to be picked before the clip
        // is refilled.
        PM_ContinueWeaponAnim(PM_WeaponClipEmpty(ps->weapon)
                                  ? PM_ReloadAnimForWeapon(ps->weapon)
                                  : PM_NonemptyReloadAnimForWeapon(ps->weapon));
    }

    const vkr_weaponDef_t* def = PM_VKRDef(weapon);
    // From the firing state the remaining time is raised to the reload time and not added to it:
    // 400 ms left and a 2400 ms reload give 2400, not 2800.
    if (ps->weaponstate == WEAPON_READY)
    {
        PM_WeaponAddTime(def->reloadTime);
    }
    else if (ps->weaponTime < def->reloadTime)
    {
        ps->weaponTime = def->reloadTime;
    }

    if (def->singleReload)
    {
        // Single-round loaders get an opening phase first; PM_CheckForReload feeds the rounds once
        // its time is up.
        ps->weaponstate = WEAPON_VKR_RELOAD_START;
    }
    else
    {
        ps->weaponstate = WEAPON_RELOADING;
        PM_AddEvent(EV_FILL_CLIP);
    }
}

// Plays and times the loading of one round, with maxHeat as the duration, and moves the opening
// phase on to WEAPON_RELOADING.
void PM_ReloadSingleRound(int weapon)
{
    playerState_t* ps = PS();
    if (!PM_VKRIsCarriedWeapon(weapon) || !PM_VKRDef(weapon)->singleReload ||
        (ps->weaponstate != WEAPON_RELOADING && ps->weaponstate != WEAPON_VKR_RELOAD_START))
    {
        return;
    }
    if (weapon != VKR_ITEM_WEAPON_GRENADELAUNCHER && weapon != VKR_ITEM_WEAPON_GRENADEPINEAPPLE &&
        weapon != VKR_ITEM_WEAPON_DYNAMITE)
    {
        ReloadBodyEvent(ANIM_ET_RELOAD);
    }
    PM_ContinueWeaponAnim(WEAP_RELOAD2);
    PM_WeaponAddTime(PM_VKRDef(weapon)->maxHeat);
    ps->weaponstate = WEAPON_RELOADING;
    PM_AddEvent(EV_VKR_RELOAD_CYCLE);
}

void PM_ReloadClip(int weapon)
{
    // The weapon's own clip is served first. With a shared reserve of 10 and a capacity of 8 each,
    // it gets 8 and the sidearm 2.
    FillClip(weapon);
    if (VKR_BG_IsAkimboWeapon(weapon))
    {
        FillClip(VKR_BG_AkimboSidearm(weapon));
    }
}
