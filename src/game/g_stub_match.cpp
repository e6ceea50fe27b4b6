// Stand-ins for match control, administration and the Lua host until that
// subsystem lands.
#include "g_local.h"

G_SPAWN_FUNCTIONS_MATCH(G_DEFINE_SPAWN_STUB)

void VKR_LuaInit(int levelTime, int randomSeed, int restart)
{
    (void)levelTime;
    (void)randomSeed;
    (void)restart;
}

void VKR_LuaShutdown(int restart)
{
    (void)restart;
}

void VKR_LuaRunFrame(int levelTime)
{
    (void)levelTime;
}

kboolean ConsoleCommand(void)
{
    return kfalse;
}

void G_GeoIPShutdown(void) {}
void G_GeoIPInit(void) {}
void ClearMaxLivesBans(void) {}
void G_ProcessIPBans(void) {}
void G_DebugOpenSkillLog(void) {}
void G_DebugCloseSkillLog(void) {}
void G_ResetTeamMapData(void) {}
void G_UpdateTeamMapData(void) {}
void G_loadMatchGame(void) {}

void G_spawnPrintf(int print_type, int print_time, gentity_t* owner)
{
    (void)print_type;
    (void)print_time;
    (void)owner;
}

void CheckTeamStatus(void) {}

kboolean G_smvRunCamera(gentity_t* ent)
{
    (void)ent;
    return kfalse;
}

kboolean G_checkServerToggle(vmCvar_t* cv)
{
    (void)cv;
    return kfalse;
}

void G_voteFlags(void) {}
void G_initMatch(void) {}

void Team_DroppedFlagThink(gentity_t* ent)
{
    (void)ent;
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

void G_FreeMapEntityData(mapEntityData_Team_t* teamList, mapEntityData_t* mEnt)
{
    (void)teamList;
    (void)mEnt;
}
