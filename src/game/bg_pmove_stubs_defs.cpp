// Stand-ins for the shared definitions the movement calls before they exist:
// the animation scripts, the surface and weapon definition tables. Replaced
// by the real readers and tables; nothing here pretends to play an animation
// or to know a weapon.
#include "bg_pmove.h"
#include "bg_pmove_calls.h"

// The event ring of the player state: four events between two conversions.
__attribute__((weak)) void BG_AddPredictableEventToPlayerstate(int newEvent, int eventParm,
                                                               playerState_t* ps)
{
    ps->events[ps->eventSequence & (MAX_PS_EVENTS - 1)] = newEvent;
    ps->eventParms[ps->eventSequence & (MAX_PS_EVENTS - 1)] = eventParm;
    ps->eventSequence++;
}

__attribute__((weak)) void PM_AddEvent(int newEvent)
{
    BG_AddPredictableEventToPlayerstate(newEvent, 0, pm->ps);
}

__attribute__((weak)) void PM_AddEventExt(int newEvent, int eventParm)
{
    BG_AddPredictableEventToPlayerstate(newEvent, eventParm, pm->ps);
}

__attribute__((weak)) void BG_AnimUpdatePlayerStateConditions(struct pmove_s*) {}

__attribute__((weak)) int BG_AnimScriptAnimation(playerState_t*, struct animModelInfo_s*, int,
                                                 kboolean)
{
    return -1;
}

__attribute__((weak)) int BG_AnimScriptEvent(playerState_t*, struct animModelInfo_s*, int, kboolean,
                                             kboolean)
{
    return -1;
}

__attribute__((weak)) void BG_UpdateConditionValue(int, int, int, kboolean) {}

__attribute__((weak)) struct animModelInfo_s* BG_PM_AnimModelInfo(struct pmove_s*)
{
    return nullptr;
}

__attribute__((weak)) int BG_FootstepForSurface(int)
{
    return 0;
}

__attribute__((weak)) int BG_PM_WeaponLoadoutWeight(int)
{
    return 0;
}

__attribute__((weak)) int BG_PM_WeaponNoTacMode(int)
{
    return 0;
}
