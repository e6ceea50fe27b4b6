// Stand-ins for the module services the movement uses: the client and menu
// modules' vector snap, the movement cvars and the server's record of a
// client's ground surface. Weak: each module's own host-call and cvar tables
// replace them (the server's snap is its host call already).
#include <cmath>

#include "bg_pmove.h"
#include "bg_pmove_calls.h"

#if !defined(BUILD_SERVER)
// the host rounds each component to the nearest whole number
__attribute__((weak)) void trap_SnapVector(float* v)
{
    v[0] = std::nearbyintf(v[0]);
    v[1] = std::nearbyintf(v[1]);
    v[2] = std::nearbyintf(v[2]);
}
#endif

// the defaults of g_movespeed and g_gametype
__attribute__((weak)) int PM_ModuleMoveSpeed(void)
{
    return 76;
}

__attribute__((weak)) int PM_ModuleGametype(void)
{
    return 5;
}

#if defined(BUILD_SERVER)
__attribute__((weak)) void ClientStoreSurfaceFlags(int, int) {}
#endif
