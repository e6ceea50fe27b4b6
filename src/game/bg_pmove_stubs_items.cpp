// The item and weapon rules the weapon cycle reads: its columns of the shared
// ammunition table, the ammunition index of each weapon's item, the fire-mode
// test and the first-person animation choice. The weak definitions give way to
// the shared item code where it defines the same rule.
#include "bg_items.h"
#include "bg_pmove_weapon.h"

// giAmmoIndex of the first weapon item of each weapon number; -1: no item
static const int itemAmmoIndex[MAX_WEAPONS] = {
    0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 2,  15, 16, 17, -1, 19, 20, 21,
    22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, -1, 39, 2,  39, 40, 41, 42, 43,
    44, 45, 46, 47, 48, 49, 50, 51, 7,  39, 2,  55, 56, 25, 32, 33, 35, 11, 31, 63};

// the cycle's columns of the shared ammunition table
const pmAmmoTableRow_t* BG_PM_AmmoTableRow(int weapon)
{
    static const pmAmmoTableRow_t none = {};
    static pmAmmoTableRow_t rows[MAX_WEAPONS];
    static bool filled = false;
    if (!filled)
    {
        for (int w = 0; w < MAX_WEAPONS; w++)
        {
            const ammotable_t* a = &ammoTableMP[w];
            rows[w] = {a->maxclip, a->fireDelayTime, a->nextShotTime, a->maxHeat, a->coolRate};
        }
        filled = true;
    }
    return PM_VKRIsCarriedWeapon(weapon) ? &rows[weapon] : &none;
}

__attribute__((weak)) int BG_PM_ItemAmmoIndexForWeapon(int weapon)
{
    if (!PM_VKRIsCarriedWeapon(weapon) || itemAmmoIndex[weapon] < 0)
    {
        Com_Error(ERR_DROP, "Couldn't find item for weapon %i", weapon);
    }
    return itemAmmoIndex[weapon];
}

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

__attribute__((weak)) void PM_StartWeaponAnim(int anim)
{
    if (pm->ps->pm_type > PM_SPECTATOR || pm->pmext->weapAnimTimer > 0 || !pm->cmd.weapon)
    {
        return;
    }
    pm->ps->weapAnim = ((pm->ps->weapAnim & WEAPANIM_TOGGLE) ^ WEAPANIM_TOGGLE) | anim;
}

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

static bool FastReload(int weapon)
{
    return BG_isLightWeaponSupportingFastReload(weapon) && pm->skill &&
           pm->skill[SK_LIGHT_WEAPONS] >= 2;
}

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
    if (weapon == PMW_LUGER || weapon == PMW_GLOCK || weapon == 40)
    {
        return WEAP_RELOAD3;
    }
    return FastReload(weapon) ? WEAP_RELOAD2 : WEAP_RELOAD1;
}
