// Stand-ins for the shared definitions the movement calls before they exist:
// the movement's event helpers and the animation scripts. Weak: the real ones
// replace them; nothing here pretends to play an animation.
#include "bg_pmove.h"
#include "bg_pmove_calls.h"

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
