// Stand-ins for the module services the movement uses: the host's vector snap,
// console printing, the movement cvars and the server's record of a client's
// ground surface. Each module's own host-call table and cvar table replace them.
#include <cmath>

#include "bg_pmove.h"
#include "bg_pmove_calls.h"

// the host rounds each component to the nearest whole number
void trap_SnapVector(float* v)
{
    v[0] = std::nearbyintf(v[0]);
    v[1] = std::nearbyintf(v[1]);
    v[2] = std::nearbyintf(v[2]);
}

void Com_Printf(const char*, ...) {}

// the defaults of g_movespeed and g_gametype
int PM_ModuleMoveSpeed(void)
{
    return 76;
}

int PM_ModuleGametype(void)
{
    return 5;
}

#if defined(BUILD_SERVER)
void ClientStoreSurfaceFlags(int, int) {}
#endif
