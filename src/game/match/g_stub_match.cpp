// Stand-ins for match control, administration and the Lua host until that
// subsystem lands.
#include "g_local.h"

void G_ResetTeamMapData(void) {}
void G_UpdateTeamMapData(void) {}
kboolean G_smvRunCamera(gentity_t* ent)
{
    (void)ent;
    return kfalse;
}

mapEntityData_Team_t* G_TeamMapDataList(int teamIndex)
{
    (void)teamIndex;
    return nullptr;
}

mapEntityData_t* G_FindMapEntityData(mapEntityData_Team_t* teamList, int entNum)
{
    (void)teamList;
    (void)entNum;
    return nullptr;
}

mapEntityData_t* G_FindMapEntityDataSingleClient(mapEntityData_Team_t* teamList,
                                                 mapEntityData_t* start, int entNum, int clientNum)
{
    (void)teamList;
    (void)start;
    (void)entNum;
    (void)clientNum;
    return nullptr;
}

void G_FreeMapEntityData(mapEntityData_Team_t* teamList, mapEntityData_t* mEnt)
{
    (void)teamList;
    (void)mEnt;
}

// ---- called by clients in the world ----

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

void G_SendMapEntityInfo(gentity_t* e)
{
    (void)e;
}

// ---- called by weapons, damage and death ----

void G_SetupFrustum(gentity_t* ent)
{
    (void)ent;
}

void G_SetupFrustum_ForBinoculars(gentity_t* ent)
{
    (void)ent;
}

kboolean G_VisibleFromBinoculars(gentity_t* viewer, gentity_t* ent, vec3_t point)
{
    (void)viewer;
    (void)ent;
    (void)point;
    return kfalse;
}
