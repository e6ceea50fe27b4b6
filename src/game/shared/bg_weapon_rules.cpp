// Weapon rules by weapon number: weapon lists, the loadout rules and the
// statistics slots.
#include "bg_gear.h"
#include "bg_items.h"
#include "bg_items_local.h"
#include "bg_weapondefs.h"
#include "k_shared.h"

// Answers questions about a weapon number from fixed lists, number ranges and the loaded
// definitions. The loadout rules compare loadoutWeight values from weaponDef, so definitions must
// be derived before their answers mean anything; availability and the reverse statistics lookup
// also need gearDef filled. Statistics slots are found by a table scan, and the reverse lookup
// repeats that scan for each weapon with a gear file. This first list ends at -1.
const int reloadableWeapons[] = {3,  8,  10, 25, 65, 66, 23, 24, 33, 32, 31, 7,
                                 2,  35, 37, 38, 56, 55, 53, 54, 39, 40, 51, 47,
                                 46, 44, 45, 43, 42, 41, 5,  6,  13, -1};

// Has no terminator, so loops must use its size of six. It is separate from VKR_BG_IsHeavyWeapon:
// the two share just 31 and 35.
const int bg_heavyWeapons[6] = {6, 31, 49, 5, 35, 45};

int VKR_BG_WeaponInKorvMP(int weapon)
{
    if ((weapon >= 1 && weapon <= 10) || (weapon >= 37 && weapon <= 54))
    {
        return 1;
    }
    switch (weapon)
    {
    case 13:
    case 14:
    case 15:
    case 23:
    case 24:
    case 25:
    case 30:
    case 32:
    case 33:
        return 1;
    default:
        return 0;
    }
}

int BG_WeaponInKorvMP(int weapon)
{
    return VKR_BG_WeaponInKorvMP(weapon);
}

kboolean VKR_BG_IsHeavyWeapon(int weapon)
{
    switch (weapon)
    {
    case 31:
    case 35:
    case 60:
    case 62:
    case 65:
    case 66:
        return ktrue;
    default:
        return kfalse;
    }
}

kboolean BG_isLightWeaponSupportingFastReload(int weapon)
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

kboolean BG_IsScopedWeapon(int weapon)
{
    return (weapon >= 57 && weapon <= 59) ? ktrue : kfalse;
}

// Accepts what VKR_BG_WeaponInKorvMP accepts except 15, 37, 38, 53 and 54, so a change to one list
// may need the same change in the other.
int BG_CheckUTWeapon(int weapon)
{
    if ((weapon >= 1 && weapon <= 10) || (weapon >= 39 && weapon <= 52))
    {
        return 1;
    }
    switch (weapon)
    {
    case 13:
    case 14:
    case 23:
    case 24:
    case 25:
    case 30:
    case 32:
    case 33:
        return 1;
    default:
        return 0;
    }
}

kboolean BG_WeaponIsAvailable(int weapon, int requiredSkill, int weaponTeam, int playerSkill,
                              int playerTeam)
{
    if (!BG_WeaponInKorvMP(weapon) || weapon > 54)
    {
        return kfalse;
    }
    // weaponTeam 0 and 1 are offsets from TEAM_AXIS, so 1 demands playerTeam TEAM_AXIS + 1. Other
    // values place no limit on the team.
    if ((weaponTeam == 0 || weaponTeam == 1) && playerTeam != weaponTeam + TEAM_AXIS)
    {
        return kfalse;
    }
    // A requiredSkill of 0 means not available, rather than open to everybody. With requiredSkill
    // 2, a player at 1 is refused and one at 2 is accepted, provided the weapon has a gear file.
    return (requiredSkill && gearDef.weaponFile[weapon][0] && requiredSkill <= playerSkill)
               ? ktrue
               : kfalse;
}

// True when the definition leaves at least two modes to switch between. Bolt action rules that out
// first; a burst of 1 does not count as a mode. Semiauto with burst 3 qualifies, while fullauto
// alone does not.
kboolean BG_FiremodeWeapon(int weapon)
{
    if (!hasDefinition(weapon))
    {
        return kfalse;
    }
    const vkr_weaponDef_t* def = &weaponDef[weapon];
    if (def->bolt)
    {
        return kfalse;
    }
    if (def->semiauto)
    {
        return (def->fullauto || def->burst > 1 || def->pump) ? ktrue : kfalse;
    }
    return (def->fullauto && def->burst > 1) ? ktrue : kfalse;
}

// A weapon without a definition weighs 0 and so passes as the lightest kind in both loadout rules.
static int loadoutWeightOf(int weapon)
{
    return hasDefinition(weapon) ? weaponDef[weapon].loadoutWeight : 0;
}

// A sidearm of weight 0, such as class P, goes with any primary. One of weight 1, such as class
// AP, needs a primary below 4: an SMG (3) allows it, an SR (5) does not.
kboolean BG_SidearmAvailableForPrimary(int sidearm, int primary)
{
    if (loadoutWeightOf(sidearm) <= 0)
    {
        return ktrue;
    }
    return loadoutWeightOf(primary) < 4 ? ktrue : kfalse;
}

// Heavier primaries get a lower number: weight 3 gives 21, weight 4 gives 20 and weight 5 gives
// 19.
int BG_GrenadeSelectionForPrimary(int primary)
{
    int weight = loadoutWeightOf(primary);
    if (weight < 4)
    {
        return 21;
    }
    return weight == 4 ? 20 : 19;
}

// Rows are matched to the WS_ values by position, so the order here must follow that enumeration.
const weap_ws_t aWeaponInfo[WS_MAX] = {
    {kfalse, "KNIF", "Knife"},     {ktrue, "LUGR", "Luger"},      {ktrue, "COLT", "Colt"},
    {ktrue, "MP40", "MP-40"},      {ktrue, "TMPS", "Thompson"},   {ktrue, "STEN", "Sten"},
    {ktrue, "FG42", "FG-42"},      {ktrue, "PNZR", "Panzer"},     {ktrue, "FLAM", "F.Thrower"},
    {kfalse, "GRND", "Grenade"},   {kfalse, "MRTR", "Mortar"},    {kfalse, "DYNA", "Dynamite"},
    {kfalse, "ARST", "Airstrike"}, {kfalse, "ARTY", "Artillery"}, {kfalse, "SRNG", "Syringe"},
    {kfalse, "SMOK", "SmokeScrn"}, {kfalse, "STCH", "Satchel"},   {kfalse, "GRLN", "G.Launchr"},
    {kfalse, "LNMN", "Landmine"},  {ktrue, "MG42", "MG-42 Gun"},  {ktrue, "GARN", "Garand"},
    {ktrue, "K-43", "K43 Rifle"},
};

float BG_LandmineChargeFraction(int explosivesSkill)
{
    return explosivesSkill > 1 ? 0.33f : 0.5f;
}

int BG_WeapStatForWeapon(int weapon)
{
    static const int aWeapID[][2] = {
        {1, WS_KNIFE},
        {2, WS_LUGER},
        {14, WS_LUGER},
        {38, WS_LUGER},
        {54, WS_LUGER},
        {7, WS_COLT},
        {37, WS_COLT},
        {52, WS_COLT},
        {53, WS_COLT},
        {3, WS_MP40},
        {8, WS_THOMPSON},
        {10, WS_STEN},
        {33, WS_FG42},
        {59, WS_FG42},
        {65, WS_PANZERFAUST},
        {66, WS_FLAMETHROWER},
        {4, WS_GRENADELAUNCHER},
        {9, WS_GRENADE},
        {17, WS_MORTAR},
        {35, WS_MORTAR},
        {60, WS_MORTAR},
        {15, WS_DYNAMITE},
        {22, WS_AIRSTRIKE},
        {16, WS_ARTILLERY},
        {63, WS_ARTILLERY},
        {11, WS_SYRINGE},
        {30, WS_SMOKE},
        {28, WS_SATCHEL},
        {55, WS_GRENADELAUNCHER},
        {56, WS_GRENADELAUNCHER},
        {26, WS_LANDMINE},
        {29, WS_LANDMINE},
        {31, WS_MG42},
        {34, WS_MG42},
        {62, WS_MG42},
        {24, WS_GARAND},
        {25, WS_GARAND},
        {57, WS_GARAND},
        {23, WS_K43},
        {32, WS_K43},
        {58, WS_K43},
        // the modification's firearms, each in a slot of its own
        {39, WS_COLT},
        {41, WS_MP40},
        {43, WS_GARAND},
        {45, WS_FLAMETHROWER},
        {47, WS_K43},
        {48, WS_PANZERFAUST},
        {51, WS_SATCHEL},
    };
    for (const auto& row : aWeapID)
    {
        if (row[0] == weapon)
        {
            return row[1];
        }
    }
    // WS_MAX means no slot. It lies one past the end of aWeaponInfo, so test for it before
    // indexing.
    return WS_MAX;
}

// Returns a weapon only if exactly one with a gear file maps to the slot; none or several give 0.
// For WS_COLT, gear files for 39 alone give 39, but adding one for 7 gives 0.
int BG_GearWeaponForWeapStat(int stat)
{
    // Zero can stand for "none yet" because the scan starts at weapon 1.
    int found = 0;
    for (int weapon = 1; weapon < VKR_WEAPON_CAPACITY; weapon++)
    {
        if (!gearDef.weaponFile[weapon][0] || BG_WeapStatForWeapon(weapon) != stat)
            continue;
        if (found)
            return 0;
        found = weapon;
    }
    return found;
}
