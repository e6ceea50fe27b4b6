// The weapon cycle of the movement: the weapon step, reload and ammunition,
// aim spread, recoil, sway and heat, firing a shot, and the stance rules that
// run beside it (prone, aim cancellation, footsteps).
//
// Like the rest of the movement this runs on the module-wide `pm` and `pml`
// and is not re-entrant. Every random draw comes from the seeded stream in
// stats[7], so server and client prediction reach the same state.
#pragma once

#include "bg_items.h"
#include "bg_pmove.h"
#include "bg_pmove_calls.h"
#include "bg_pmove_support.h"
#include "bg_weapondefs.h"

// the player's level in one skill (0 where the command carries no skills)
inline int PM_SkillLevel(int skill)
{
    return pm->skill ? pm->skill[skill] : 0;
}

// plays one event of the player's animation script
inline void PM_BodyEvent(int event, kboolean isContinue, kboolean force)
{
    BG_AnimScriptEvent(pm->ps, BG_PM_AnimModelInfo(pm), event, isContinue, force);
}

// mounted guns keep their heat in this slot of weapHeat
#define PMW_MOUNTED_HEAT 34

// command weapons with a meaning of their own
#define PMW_CMD_FIREMODE 55
#define PMW_CMD_HOLD     56

// wbuttons of the weapon step
#define WBUTTON_AIM     0x02
#define WBUTTON_RELOAD  0x08
#define BUTTON_ACTIVATE 0x40

// pm_flags of the weapon step
#define PMF_OBJECTIVE_ACTION 0x0080

// stats[STAT_VKR_FLAGS] bits of the weapon step
#define VKRF_OBJECTIVE_KIT   0x0002
#define VKRF_TRIGGER_BLOCKED 0x0008

// stats[STAT_XP]: the posture the spread update saw last
#define VKRXP_SPREAD_CROUCHED 0x0010

// persistant[10]: fire mode of the carried weapon
#define PERS_VKR_FIREMODE 10
enum
{
    vkrFiremodeAuto = 0,
    vkrFiremodeBurst = 1,
    vkrFiremodeSingle = 2
};

// the movement's other entity-flag bit that the weapon step reads
#define EFL_CROUCHING 0x00000010

// ---- item rules the cycle reads (bg_pmove_item_rules.cpp) ----

// the columns of the base ammunition table the weapon cycle reads
typedef struct
{
    int maxclip;
    int fireDelayTime;
    int nextShotTime;
    int maxHeat;
    int coolRate;
} pmAmmoTableRow_t;

const pmAmmoTableRow_t* BG_PM_AmmoTableRow(int weapon);
// the ammunition index of the weapon's item; a weapon without an item is a drop error
int BG_PM_ItemAmmoIndexForWeapon(int weapon);

void PM_StartWeaponAnim(int anim);
void PM_ContinueWeaponAnim(int anim);
int PM_IdleAnimForWeapon(int weapon);
int PM_AttackAnimForWeapon(int weapon);
int PM_LastAttackAnimForWeapon(int weapon);
int PM_RaiseAnimForWeapon(int weapon);
int PM_DropAnimForWeapon(int weapon);
int PM_ReloadAnimForWeapon(int weapon);
int PM_NonemptyReloadAnimForWeapon(int weapon);

// ---- reload and ammunition (bg_pmove_reload.cpp) ----

int VKR_PM_WeaponAmmoAvailable(int weapon, kboolean noClips, const int* ammo, const int* clip);
kboolean VKR_PM_WeaponClipEmpty(int weapon, kboolean noClips, const int* ammo, const int* clip);
void VKR_PM_WeaponUseAmmo(int weapon, int amount, kboolean noClips, int* ammo, int* clip);
int PM_WeaponAmmoAvailable(int weapon);
kboolean PM_WeaponClipEmpty(int weapon);
void PM_WeaponUseAmmo(int weapon, int amount);
void PM_CheckForReload(int weapon);
void PM_BeginWeaponReload(int weapon);
void PM_ReloadSingleRound(int weapon);
void PM_ReloadClip(int weapon);
// the clip capacity the reload rules compare against
int PM_VKRClipCapacity(int weapon);

// ---- spread, recoil, sway, heat (bg_pmove_weapon_aim.cpp) ----

void PM_AdjustAimSpreadScale(void);
void PM_CoolWeapons(void);
void PM_VKRUpdateWeaponSway(void);
void PM_VKRRecoverHipRecoil(void);
void PM_VKRApplyShotRecoil(int interval, int seed, int spread);

// ---- firing (bg_pmove_weapon_fire.cpp) ----

void PM_VKRFireWeapon(kboolean delayedFire, kboolean akimboFire);

// ---- the weapon step (bg_pmove_weapon.cpp) ----

void PM_Weapon(void);
void PM_BeginWeaponChange(int oldweapon, int newweapon, kboolean reload);
void PM_FinishWeaponChange(void);
void PM_VKRBeginAimTransition(void);
kboolean PM_WeaponChargePending(int elapsed, int chargeTime, float fraction);
void PM_WeaponAddTime(int interval);

// ---- stance, aim cancellation, footsteps (bg_pmove_prone.cpp) ----

kboolean PM_CheckProne(void);
kboolean PM_VKRCancelAim(void);
void PM_Footsteps(void);
int PM_VKRFootstepQuiet(int q);
int PM_VKRLadderFootstepForSurface(void);

// ---- small shared tests of the cycle ----

inline bool PM_VKRWeaponIsFiring(int state)
{
    return state == WEAPON_FIRING || state == WEAPON_FIRINGALT;
}
inline bool PM_VKRIsCarriedWeapon(int weapon)
{
    return weapon >= 0 && weapon < MAX_WEAPONS;
}
inline const vkr_weaponDef_t* PM_VKRDef(int weapon)
{
    static const vkr_weaponDef_t none = {};
    return PM_VKRIsCarriedWeapon(weapon) ? &weaponDef[weapon] : &none;
}
inline bool PM_VKRIsProne(void)
{
    return (pm->ps->eFlags & EFL_PRONE) != 0;
}
// sprint held with a move, neither crouched nor prone
inline bool PM_VKRSprintingUpright(void)
{
    const usercmd_t* cmd = &pm->cmd;
    return (cmd->buttons & BUTTON_SPRINT) && (cmd->forwardmove || cmd->rightmove) &&
           !(pm->ps->pm_flags & PMF_CROUCHED) && !(pm->ps->eFlags & EFL_PRONE);
}
inline bool PM_VKRIsThrownGrenade(int weapon)
{
    return weapon == VKR_ITEM_WEAPON_GRENADELAUNCHER ||
           weapon == VKR_ITEM_WEAPON_GRENADEPINEAPPLE || weapon == VKR_ITEM_WEAPON_SMOKEBOMB;
}
inline bool PM_VKRIsTimedThrowable(int weapon)
{
    return PM_VKRIsThrownGrenade(weapon) || weapon == VKR_ITEM_WEAPON_DYNAMITE;
}
