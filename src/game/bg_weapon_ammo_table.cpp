// The ammunition and clip index of every weapon, and the akimbo pairs: which
// sidearm shares its reserve with an akimbo weapon and which gun fires next.
#include "bg_pmove_weapon.h"

namespace
{
typedef struct
{
    int weapon;
    int ammoIndex;
    int clipIndex;
} weaponAmmoRow_t;

// weapons whose ammunition or clip is another weapon's; every other weapon
// 0..63 uses its own number for both
const weaponAmmoRow_t sharedAmmoRows[] = {
    {14, 2, 2},   {37, 39, 37}, {38, 2, 38},  {52, 7, 7},   {53, 39, 37}, {54, 2, 38},
    {57, 25, 25}, {58, 32, 32}, {59, 33, 33}, {60, 35, 35}, {61, 11, 11}, {62, 31, 31},
};

const weaponAmmoRow_t* FindRow(int weapon)
{
    for (const weaponAmmoRow_t& row : sharedAmmoRows)
    {
        if (row.weapon == weapon)
        {
            return &row;
        }
    }
    return nullptr;
}
} // namespace

// Numbers outside 0..63 (the item-only 65 and 66 among them) map to index 0,
// so they never index the 64-slot ammunition arrays.
__attribute__((weak)) int VKR_BG_FindAmmoForWeapon(int weapon)
{
    const weaponAmmoRow_t* row = FindRow(weapon);
    if (row)
    {
        return row->ammoIndex;
    }
    return PM_VKRIsCarriedWeapon(weapon) ? weapon : 0;
}

__attribute__((weak)) int VKR_BG_FindClipForWeapon(int weapon)
{
    const weaponAmmoRow_t* row = FindRow(weapon);
    if (row)
    {
        return row->clipIndex;
    }
    return PM_VKRIsCarriedWeapon(weapon) ? weapon : 0;
}

__attribute__((weak)) kboolean VKR_BG_IsAkimboWeapon(int weapon)
{
    return weapon == PMW_AKIMBO_COLT || weapon == PMW_AKIMBO_LUGER ||
           weapon == PMW_AKIMBO_SILENCED_COLT || weapon == PMW_AKIMBO_SILENCED_LUGER;
}

__attribute__((weak)) int VKR_BG_AkimboSidearm(int weapon)
{
    if (weapon == PMW_AKIMBO_COLT || weapon == PMW_AKIMBO_SILENCED_COLT)
    {
        return PMW_GLOCK;
    }
    if (weapon == PMW_AKIMBO_LUGER || weapon == PMW_AKIMBO_SILENCED_LUGER)
    {
        return PMW_LUGER;
    }
    return 0;
}

// true: the main gun (the akimbo weapon's own clip) fires next
__attribute__((weak)) kboolean VKR_BG_AkimboFireSequence(int weapon, int mainClip, int sidearmClip)
{
    if (!VKR_BG_IsAkimboWeapon(weapon) || !mainClip)
    {
        return kfalse;
    }
    return !sidearmClip || (mainClip & 1) == (sidearmClip & 1);
}

__attribute__((weak)) int BG_FindAmmoForWeapon(int weapon)
{
    return VKR_BG_FindAmmoForWeapon(weapon);
}

__attribute__((weak)) int BG_FindClipForWeapon(int weapon)
{
    return VKR_BG_FindClipForWeapon(weapon);
}

__attribute__((weak)) kboolean BG_IsAkimboWeapon(int weapon)
{
    return VKR_BG_IsAkimboWeapon(weapon);
}

__attribute__((weak)) int BG_AkimboSidearm(int weapon)
{
    return VKR_BG_AkimboSidearm(weapon);
}

__attribute__((weak)) kboolean BG_AkimboFireSequence(int weapon, int mainClip, int sidearmClip)
{
    return VKR_BG_AkimboFireSequence(weapon, mainClip, sidearmClip);
}
