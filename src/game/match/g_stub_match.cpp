// Stand-ins for match control, administration and the Lua host until that
// subsystem lands.
#include "g_local.h"

kboolean G_smvRunCamera(gentity_t* ent)
{
    (void)ent;
    return kfalse;
}

// ---- calls of the client commands into match control ----

kboolean G_smvCommands(gentity_t* ent, char* cmd)
{
    (void)ent;
    (void)cmd;
    return kfalse;
}

int G_smvGenerateClientList(gentity_t* ent)
{
    (void)ent;
    return 0;
}

void G_smvRemoveInvalidClients(gentity_t* ent, int nTeam)
{
    (void)ent;
    (void)nTeam;
}

void G_smvAllRemoveSingleClient(int pID)
{
    (void)pID;
}

void G_smvUpdateClientCSList(gentity_t* ent)
{
    (void)ent;
}
