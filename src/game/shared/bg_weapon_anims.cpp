// Weapon animation selection and the weapon-name table. The slot numbers are
// conventions shared with the client's weapon animation files: the rifle
// grenades (55, 56) and the detonator (28) reuse reload and drop slots.
#include <cstring>

#include "bg_items.h"
#include "bg_weapon_anims.h"
#include "k_shared.h"

// Maps weapon numbers to animation slots, writes the chosen slot into the player state and fills
// the name table. The selectors depend on their arguments alone, and their result is meant to be
// passed on as anim to VKR_ContinueWeaponAnim or VKR_StartWeaponAnim. The table holds zeros until
// BG_InitWeaponStrings has run.
animStringItem_t weaponStrings[VKR_WEAPON_CAPACITY + 1];

int VKR_PM_IdleAnimForWeapon(int weapon)
{
    switch (weapon)
    {
    case 28:
    case 55:
    case 56:
    case 60:
    case 61:
    case 62:
        return WEAP_IDLE2;
    default:
        return WEAP_IDLE1;
    }
}

int VKR_PM_AttackAnimForWeapon(int weapon)
{
    switch (weapon)
    {
    case 28:
    case 55:
    case 56:
    case 61:
    case 62:
        return WEAP_ATTACK2;
    default:
        return WEAP_ATTACK1;
    }
}

// Weapons 28 and 61 attack with WEAP_ATTACK2 but take the last-shot slot here, while 60 keeps
// WEAP_ATTACK1 in both selectors.
int VKR_PM_LastAttackAnimForWeapon(int weapon)
{
    switch (weapon)
    {
    case 55:
    case 56:
    case 62:
        return WEAP_ATTACK2;
    case 60:
        return WEAP_ATTACK1;
    default:
        return WEAP_ATTACK_LASTSHOT;
    }
}

int VKR_PM_RaiseAnimForWeapon(int weapon)
{
    switch (weapon)
    {
    case 55:
    case 56:
        return WEAP_RELOAD3;
    case 28:
        return WEAP_RELOAD2;
    case 62:
        return WEAP_DROP2;
    default:
        return WEAP_RAISE;
    }
}

int VKR_PM_DropAnimForWeapon(int weapon)
{
    switch (weapon)
    {
    case 55:
    case 56:
        return WEAP_DROP2;
    case 28:
        return WEAP_RELOAD1;
    default:
        return WEAP_DROP;
    }
}

static bool fastReload(int weapon, int lightWeaponsSkill)
{
    return BG_isLightWeaponSupportingFastReload(weapon) && lightWeaponsSkill >= 2;
}

int VKR_PM_ReloadAnimForWeapon(int weapon, int lightWeaponsSkill)
{
    if (weapon == 55 || weapon == 56)
    {
        return WEAP_RELOAD2;
    }
    if (weapon == 62)
    {
        return WEAP_RELOAD3;
    }
    return fastReload(weapon, lightWeaponsSkill) ? WEAP_RELOAD2 : WEAP_RELOAD1;
}

int VKR_PM_NonemptyReloadAnimForWeapon(int weapon, int lightWeaponsSkill)
{
    // Must come before the fast-reload test, because weapon 2 is on that list too: at skill 2 it
    // gets WEAP_RELOAD3 here but WEAP_RELOAD2 from VKR_PM_ReloadAnimForWeapon.
    if (weapon == 2 || weapon == 39 || weapon == 40)
    {
        return WEAP_RELOAD3;
    }
    return fastReload(weapon, lightWeaponsSkill) ? WEAP_RELOAD2 : WEAP_RELOAD1;
}

void VKR_StartWeaponAnim(playerState_t* ps, int weapAnimTimer, int cmdWeapon, int anim)
{
    if (ps->pm_type > PM_SPECTATOR || weapAnimTimer > 0 || !cmdWeapon)
    {
        return;
    }
    // Flipping the bit changes the stored value even when the slot repeats: 0x205 becomes 0x005,
    // then 0x205 again. anim must not contain the bit itself, or the OR would pin it on.
    ps->weapAnim = ((ps->weapAnim & ANIM_TOGGLEBIT) ^ ANIM_TOGGLEBIT) | anim;
}

void VKR_ContinueWeaponAnim(playerState_t* ps, int weapAnimTimer, int cmdWeapon, int anim)
{
    if (!cmdWeapon || (ps->weapAnim & ~ANIM_TOGGLEBIT) == anim)
    {
        return;
    }
    VKR_StartWeaponAnim(ps, weapAnimTimer, cmdWeapon, anim);
}

intptr_t BG_StringHashValue(const char* fname)
{
    if (!fname)
    {
        return -1;
    }
    uint32_t hash = 0;
    for (uint32_t i = 0; fname[i]; i++)
    {
        // The signed cast gives bytes above 127 the same negative value whether or not the
        // platform's char is signed.
        int c = (int)(signed char)fname[i];
        if (K_isupper(c))
        {
            c += 32;
        }
        // Weighting by position makes order count: "ab" gives 97*119 + 98*120 = 23303, "ba" gives
        // 23302. Unsigned arithmetic lets long names wrap.
        hash += (i + 119) * (uint32_t)c;
    }
    int32_t value = (int32_t)hash;
    return value == -1 ? 0 : (intptr_t)value;
}

void BG_InitWeaponStrings(void)
{
    memset(weaponStrings, 0, sizeof(weaponStrings));
    for (int w = 0; w < VKR_WEAPON_CAPACITY; w++)
    {
        const gitem_t* found = nullptr;
        // Entry 0 is skipped, a null classname ends the list, and the first match wins.
        for (int i = 1; bg_itemlist[i].classname; i++)
        {
            if (bg_itemlist[i].giType == IT_WEAPON && bg_itemlist[i].giTag == w)
            {
                found = &bg_itemlist[i];
                break;
            }
        }
        if (!found)
        {
            weaponStrings[w].string = "(unknown)";
            weaponStrings[w].hash = (int)BG_StringHashValue("(unknown)");
            continue;
        }
        weaponStrings[w].string = found->pickup_name;
        if (!found->pickup_name)
        {
            weaponStrings[w].hash = -1;
        }
        else
        {
            weaponStrings[w].hash =
                found->pickup_name[0] ? (int)BG_StringHashValue(found->pickup_name) : 0;
        }
    }
}
