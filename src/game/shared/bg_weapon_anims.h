// First-person weapon animation selection, the toggle bit that restarts a
// repeated animation, and the weapon-name table with its hashes that the
// animation scripts match weapon conditions against.
#pragma once

#include "bg_public.h"

#define ANIM_TOGGLEBIT 0x200

typedef struct
{
    const char* string;
    int hash;
} animStringItem_t;

// entries 0..63 by weapon number; entry 64 stays empty and ends the table
extern animStringItem_t weaponStrings[VKR_WEAPON_CAPACITY + 1];

int VKR_PM_IdleAnimForWeapon(int weapon);
int VKR_PM_AttackAnimForWeapon(int weapon);
int VKR_PM_LastAttackAnimForWeapon(int weapon);
int VKR_PM_RaiseAnimForWeapon(int weapon);
int VKR_PM_DropAnimForWeapon(int weapon);
// lightWeaponsSkill: the player's SK_LIGHT_WEAPONS level
int VKR_PM_ReloadAnimForWeapon(int weapon, int lightWeaponsSkill);
int VKR_PM_NonemptyReloadAnimForWeapon(int weapon, int lightWeaponsSkill);

inline int PM_IdleAnimForWeapon(int weapon)
{
    return VKR_PM_IdleAnimForWeapon(weapon);
}
inline int PM_AttackAnimForWeapon(int weapon)
{
    return VKR_PM_AttackAnimForWeapon(weapon);
}
inline int PM_LastAttackAnimForWeapon(int weapon)
{
    return VKR_PM_LastAttackAnimForWeapon(weapon);
}
inline int PM_RaiseAnimForWeapon(int weapon)
{
    return VKR_PM_RaiseAnimForWeapon(weapon);
}
inline int PM_DropAnimForWeapon(int weapon)
{
    return VKR_PM_DropAnimForWeapon(weapon);
}

// The start and continue rules on explicit inputs (the movement's PM_
// wrappers pass its current record): a new animation flips the toggle bit.
void VKR_StartWeaponAnim(playerState_t* ps, int weapAnimTimer, int cmdWeapon, int anim);
void VKR_ContinueWeaponAnim(playerState_t* ps, int weapAnimTimer, int cmdWeapon, int anim);

// The same on the movement's current record `pm`: its player state, its
// weapAnimTimer, its command's weapon and its SK_LIGHT_WEAPONS level.
void PM_StartWeaponAnim(int anim);
void PM_ContinueWeaponAnim(int anim);
int PM_ReloadAnimForWeapon(int weapon);
int PM_NonemptyReloadAnimForWeapon(int weapon);

// case-folded name hash; -1 for a null pointer, never -1 for a string
intptr_t BG_StringHashValue(const char* fname);
void BG_InitWeaponStrings(void);
