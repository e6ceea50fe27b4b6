// Stand-ins for the weapon step, the prone transitions, the aim cancellation
// and the footsteps of the movement, called at their places in the step.
// They change nothing until the weapon cycle is built.
#include "bg_pmove.h"
#include "bg_pmove_calls.h"

__attribute__((weak)) kboolean PM_CheckProne(void)
{
    return kfalse;
}

__attribute__((weak)) kboolean PM_VKRCancelAim(void)
{
    return kfalse;
}

__attribute__((weak)) void PM_Footsteps(void) {}

__attribute__((weak)) void PM_Weapon(void) {}

__attribute__((weak)) void PM_BeginWeaponChange(int, int, kboolean) {}

__attribute__((weak)) void PM_AdjustAimSpreadScale(void) {}

__attribute__((weak)) int VKR_PM_WeaponAmmoAvailable(int, kboolean, const int*, const int*)
{
    return 0;
}
