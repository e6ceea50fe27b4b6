// The item and weapon rules that the weapon cycle reads before the shared
// item tables and the weapon animation selection land: the columns of the
// base ammunition table it uses, the ammunition index of each weapon's item,
// the fire-mode test and the first-person animation choice. Each definition
// is weak, so the shared tables replace it without touching the cycle.
#include "bg_pmove_weapon.h"

// maxclip, fireDelayTime, nextShotTime, maxHeat, coolRate of each weapon number
static const pmAmmoTableRow_t ammoTableColumns[MAX_WEAPONS] = {
    {0, 50, 0, 0, 0},         // 0
    {999, 50, 500, 0, 0},     // 1
    {8, 50, 150, 0, 0},       // 2
    {30, 50, 50, 0, 0},       // 3
    {15, 100, 1600, 0, 0},    // 4
    {1, 750, 2000, 0, 0},     // 5
    {200, 50, 50, 0, 0},      // 6
    {8, 50, 400, 0, 0},       // 7
    {30, 50, 75, 0, 0},       // 8
    {15, 100, 1600, 0, 0},    // 9
    {32, 50, 50, 0, 0},       // 10
    {1, 50, 1000, 0, 0},      // 11
    {1, 50, 1000, 0, 0},      // 12
    {1, 50, 1000, 0, 0},      // 13
    {8, 50, 400, 0, 0},       // 14
    {10, 100, 1600, 0, 0},    // 15
    {999, 50, 0, 0, 0},       // 16
    {999, 50, 0, 0, 0},       // 17
    {999, 50, 0, 0, 0},       // 18
    {999, 50, 0, 0, 0},       // 19
    {999, 50, 0, 0, 0},       // 20
    {999, 50, 0, 0, 0},       // 21
    {999, 50, 0, 0, 0},       // 22
    {10, 50, 400, 0, 0},      // 23
    {8, 50, 400, 0, 0},       // 24
    {8, 50, 400, 0, 0},       // 25
    {1, 50, 100, 0, 0},       // 26
    {1, 50, 2000, 0, 0},      // 27
    {1, 722, 2000, 0, 0},     // 28
    {1, 100, 2000, 0, 0},     // 29
    {10, 100, 1600, 0, 0},    // 30
    {150, 50, 50, 1500, 300}, // 31
    {10, 50, 400, 0, 0},      // 32
    {20, 50, 75, 0, 0},       // 33
    {0, 0, 0, 1500, 300},     // 34
    {1, 750, 1600, 0, 0},     // 35
    {1, 750, 1600, 0, 0},     // 36
    {8, 50, 100, 0, 0},       // 37
    {8, 50, 100, 0, 0},       // 38
    {1, 50, 150, 0, 0},       // 39
    {1, 50, 350, 0, 0},       // 40
    {8, 50, 75, 0, 0},        // 41
    {8, 50, 100, 0, 0},       // 42
    {10, 50, 100, 0, 0},      // 43
    {20, 50, 80, 0, 0},       // 44
    {1, 50, 75, 0, 0},        // 45
    {1, 50, 500, 0, 0},       // 46
    {8, 50, 700, 0, 0},       // 47
    {8, 50, 200, 0, 0},       // 48
    {150, 50, 350, 0, 0},     // 49
    {0, 50, 120, 0, 0},       // 50
    {0, 50, 700, 0, 0},       // 51
    {0, 0, 0, 0, 0},          // 52
    {0, 0, 0, 0, 0},          // 53
    {0, 0, 0, 0, 0},          // 54
    {0, 0, 0, 0, 0},          // 55
    {0, 0, 0, 0, 0},          // 56
    {0, 0, 0, 0, 0},          // 57
    {0, 0, 0, 0, 0},          // 58
    {0, 0, 0, 0, 0},          // 59
    {0, 0, 0, 0, 0},          // 60
    {0, 0, 0, 0, 0},          // 61
    {0, 0, 0, 0, 0},          // 62
    {0, 0, 0, 0, 0},          // 63
};

// giAmmoIndex of the first weapon item of each weapon number; -1: no item
static const int itemAmmoIndex[MAX_WEAPONS] = {
    0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 2,  15, 16, 17, -1, 19, 20, 21,
    22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, -1, 39, 2,  39, 40, 41, 42, 43,
    44, 45, 46, 47, 48, 49, 50, 51, 7,  39, 2,  55, 56, 25, 32, 33, 35, 11, 31, 63};

// The range test comes before the indexing, so a number that PM_VKRIsCarriedWeapon rejects never
// reaches the array. It gets the zeroed static row instead, so the result is never null and stays
// valid after the call.
__attribute__((weak)) const pmAmmoTableRow_t* BG_PM_AmmoTableRow(int weapon)
{
    static const pmAmmoTableRow_t none = {};
    return PM_VKRIsCarriedWeapon(weapon) ? &ammoTableColumns[weapon] : &none;
}

// Weapons 18 and 36 hold -1 in the table and end in the error. The range test stands first so that
// the array is not read with a rejected number.
__attribute__((weak)) int BG_PM_ItemAmmoIndexForWeapon(int weapon)
{
    if (!PM_VKRIsCarriedWeapon(weapon) || itemAmmoIndex[weapon] < 0)
    {
        // The return below uses the same index unchecked, so it relies on ERR_DROP not coming back
        // from this call.
        Com_Error(ERR_DROP, "Couldn't find item for weapon %i", weapon);
    }
    return itemAmmoIndex[weapon];
}

// Bolt overrules the other fields. With semiauto set, one of fullauto, a burst above 1 or pump is
// enough. Without it, fullauto and a burst above 1 are both needed, so fullauto with burst 1 gives
// false.
__attribute__((weak)) kboolean BG_FiremodeWeapon(int weapon)
{
    const vkr_weaponDef_t* def = PM_VKRDef(weapon);
    if (def->bolt)
    {
        return kfalse;
    }
    if (def->semiauto)
    {
        return def->fullauto || def->burst > 1 || def->pump;
    }
    return def->fullauto && def->burst > 1;
}

// Answers for the weapon number alone; FastReload adds the skill test. Numbers not listed,
// negative ones included, give false.
__attribute__((weak)) kboolean BG_isLightWeaponSupportingFastReload(int weapon)
{
    switch (weapon)
    {
    case 2:
    case 3:
    case 7:
    case 8:
    case 10:
    case 14:
    case 33:
    case 52:
        return ktrue;
    default:
        return kfalse;
    }
}

// ---- first-person weapon animations: the number and its restart toggle ----

#define WEAPANIM_TOGGLE 0x200

// Stores the number with the toggle bit flipped, so starting the same animation twice still
// changes weapAnim: 0x205 started with 5 becomes 0x005, then 0x205 again. The number must stay
// below 0x200, or it would disturb the toggle.
__attribute__((weak)) void PM_StartWeaponAnim(int anim)
{
    // A request made while weapAnimTimer still runs is dropped, not queued.
    if (pm->ps->pm_type > PM_SPECTATOR || pm->pmext->weapAnimTimer > 0 || !pm->cmd.weapon)
    {
        return;
    }
    pm->ps->weapAnim = ((pm->ps->weapAnim & WEAPANIM_TOGGLE) ^ WEAPANIM_TOGGLE) | anim;
}

// Masks the toggle before comparing, so an animation already set is not restarted. A different one
// goes through PM_StartWeaponAnim and can still be refused there.
__attribute__((weak)) void PM_ContinueWeaponAnim(int anim)
{
    if (!pm->cmd.weapon || (pm->ps->weapAnim & ~WEAPANIM_TOGGLE) == anim)
    {
        return;
    }
    PM_StartWeaponAnim(anim);
}

static bool IsRifleGrenade(int weapon)
{
    return weapon == PMW_GPG40 || weapon == PMW_GPG40_ALLIED;
}

// With a null skill pointer no level counts, and the result is false even for a listed weapon.
static bool FastReload(int weapon)
{
    return BG_isLightWeaponSupportingFastReload(weapon) && pm->skill &&
           pm->skill[SK_LIGHT_WEAPONS] >= 2;
}

// The rifle grenades and the bipod gun are settled before the skill test, so the light weapons
// skill has no effect on them.
__attribute__((weak)) int PM_ReloadAnimForWeapon(int weapon)
{
    if (IsRifleGrenade(weapon))
    {
        return WEAP_RELOAD2;
    }
    if (weapon == PMW_MG42_BIPOD)
    {
        return WEAP_RELOAD3;
    }
    return FastReload(weapon) ? WEAP_RELOAD2 : WEAP_RELOAD1;
}

__attribute__((weak)) int PM_NonemptyReloadAnimForWeapon(int weapon)
{
    // Tested ahead of FastReload, so these weapons get WEAP_RELOAD3 here at any skill level.
    if (weapon == PMW_LUGER || weapon == PMW_GLOCK || weapon == 40)
    {
        return WEAP_RELOAD3;
    }
    return FastReload(weapon) ? WEAP_RELOAD2 : WEAP_RELOAD1;
}
