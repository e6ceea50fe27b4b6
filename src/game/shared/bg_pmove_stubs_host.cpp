// Stand-ins for the module services the movement uses: the client and menu
// modules' vector snap and the server's record of a client's ground surface.
// Weak: each module's own host-call tables replace them (the server's snap is
// its host call already). The settings the movement reads come from each
// module's own cvars (the server's g_cvars.cpp, the client's core); only the
// menu module, which runs no movement, gets fixed answers here.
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

#if defined(BUILD_MENU)
// never asked: the menu module runs no movement
int PM_ModuleMoveSpeed(void)
{
    return 76;
}

int PM_ModuleGametype(void)
{
    return 5;
}
#endif

#if defined(BUILD_SERVER)
__attribute__((weak)) void ClientStoreSurfaceFlags(int, int) {}
#endif
