// The two settings the shared movement reads from the client module ("g_gametype" and
// "g_movespeed" as the client knows them), as plain records the movement tests and the
// benchmark set themselves. They hold the client cvar table's defaults; the module itself
// takes them from its cvar table (cg_cvars.cpp) and does not link this file.
#include "cg_movement_settings.h"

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
