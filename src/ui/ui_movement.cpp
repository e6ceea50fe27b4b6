// The menu module runs no movement but links the shared movement code with the rest of the
// shared code: it answers the movement's module calls with the client cvar table's defaults
// and rounds vectors as the host's snap does.
#include <cmath>

#include "bg_pmove_calls.h"

void trap_SnapVector(float* v)
{
    v[0] = std::nearbyintf(v[0]);
    v[1] = std::nearbyintf(v[1]);
    v[2] = std::nearbyintf(v[2]);
}

int PM_ModuleMoveSpeed(void)
{
    return 76;
}

int PM_ModuleGametype(void)
{
    return 5;
}
