// Stand-ins for the weapon step, the prone transitions, the aim cancellation
// and the footsteps of the movement, called at their places in the step.
// They change nothing until the weapon cycle is built.
#include "bg_pmove.h"
#include "bg_pmove_calls.h"

kboolean PM_CheckProne(void)
{
    return kfalse;
}

kboolean PM_VKRCancelAim(void)
{
    return kfalse;
}

void PM_Footsteps(void) {}

void PM_Weapon(void) {}

void PM_BeginWeaponChange(int, int, kboolean) {}

void PM_AdjustAimSpreadScale(void) {}

int VKR_PM_WeaponAmmoAvailable(int, kboolean, const int*, const int*)
{
    return 0;
}
