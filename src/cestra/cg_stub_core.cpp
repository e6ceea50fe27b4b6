// Stand-ins for the client game core until it lands: the mirrors of the
// server's "g_gametype" and "g_movespeed" that the shared movement reads for
// prediction. They hold the client cvar table's defaults, which is what a
// client uses before the server information reaches it; the core's cvar table
// and its server-information parser replace this file.
#include "cg_stubs.h"

#include "bg_pmove_calls.h"

vmCvar_t cg_gameType = {0, 0, 0.0f, 0, "0"};
vmCvar_t cg_movespeed = {0, 0, 76.0f, 76, "76"};

int PM_ModuleMoveSpeed(void)
{
    return cg_movespeed.integer;
}

int PM_ModuleGametype(void)
{
    return cg_gameType.integer;
}
