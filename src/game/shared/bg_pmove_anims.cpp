// The movement's side of weapon animations, events and animation scripts:
// the calls on the current record `pm`, and the character's animation model.
#include "bg_anim_conditions.h"
#include "bg_characters.h"
#include "bg_pmove.h"
#include "bg_pmove_calls.h"
#include "bg_weapon_anims.h"

void PM_StartWeaponAnim(int anim)
{
    VKR_StartWeaponAnim(pm->ps, pm->pmext->weapAnimTimer, pm->cmd.weapon, anim);
}

void PM_ContinueWeaponAnim(int anim)
{
    VKR_ContinueWeaponAnim(pm->ps, pm->pmext->weapAnimTimer, pm->cmd.weapon, anim);
}

static int lightWeaponsSkill(void)
{
    return pm->skill ? pm->skill[SK_LIGHT_WEAPONS] : 0;
}

int PM_ReloadAnimForWeapon(int weapon)
{
    return VKR_PM_ReloadAnimForWeapon(weapon, lightWeaponsSkill());
}

int PM_NonemptyReloadAnimForWeapon(int weapon)
{
    return VKR_PM_NonemptyReloadAnimForWeapon(weapon, lightWeaponsSkill());
}

void PM_AddEvent(int newEvent)
{
    BG_AddPredictableEventToPlayerstate(newEvent, 0, pm->ps);
}

void PM_AddEventExt(int newEvent, int eventParm)
{
    BG_AddPredictableEventToPlayerstate(newEvent, eventParm, pm->ps);
}

#if !defined(BUILD_MENU)

// Runs before the step makes `pmove` current, so it reads its argument.
void BG_AnimUpdatePlayerStateConditions(pmove_t* pmove)
{
    VKR_AnimUpdatePlayerStateConditions(pmove->ps, pmove->cmd.buttons);
}

animModelInfo_t* BG_PM_AnimModelInfo(pmove_t* pmove)
{
    return pmove->character ? pmove->character->animModelInfo : nullptr;
}

#else

// The menu module carries the movement but no characters or animation
// scripts, and never runs a movement step.
void BG_AnimUpdatePlayerStateConditions(pmove_t*) {}

animModelInfo_t* BG_PM_AnimModelInfo(pmove_t*)
{
    return nullptr;
}

int BG_AnimScriptAnimation(playerState_t*, animModelInfo_t*, int, kboolean)
{
    return -1;
}

int BG_AnimScriptEvent(playerState_t*, animModelInfo_t*, int, kboolean, kboolean)
{
    return -1;
}

void BG_UpdateConditionValue(int, int, int, kboolean) {}

#endif
