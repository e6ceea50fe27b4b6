// Stand-ins for match control, administration and the Lua host until that
// subsystem lands.
#include "g_local.h"

void G_DebugOpenSkillLog(void) {}
void G_DebugCloseSkillLog(void) {}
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

void Cmd_FireTeam_MP_f(gentity_t* ent)
{
    (void)ent;
}

void G_PrintAccuracyLog(gentity_t* ent)
{
    (void)ent;
}

void G_statsPrint(gentity_t* ent, int nType)
{
    // the weapon statistics answer their own request form first
    if (nType == 1)
        G_VKRWeaponStatsRequest(ent);
}

kboolean G_smvCommands(gentity_t* ent, char* cmd)
{
    (void)ent;
    (void)cmd;
    return kfalse;
}

kboolean G_IsOnFireteam(int entityNum, fireteamData_t** teamNum)
{
    (void)entityNum;
    if (teamNum)
        *teamNum = nullptr;
    return kfalse;
}

void G_matchInfoDump(unsigned dwDumpType)
{
    (void)dwDumpType;
}

void G_BuildEndgameStats(void) {}

void G_AddSkillPoints(gentity_t* ent, skillType_t skill, float points)
{
    (void)ent;
    (void)skill;
    (void)points;
}

void G_DebugAddSkillPoints(gentity_t* ent, skillType_t skill, float points, const char* reason)
{
    (void)ent;
    (void)skill;
    (void)points;
    (void)reason;
}

void G_LoseKillSkillPoints(gentity_t* tker, meansOfDeath_t mod, int hr, kboolean splash)
{
    (void)tker;
    (void)mod;
    (void)hr;
    (void)splash;
}

void G_AddClientToFireteam(int entityNum, int leaderNum)
{
    (void)entityNum;
    (void)leaderNum;
}

void G_InviteToFireTeam(int entityNum, int otherEntityNum)
{
    (void)entityNum;
    (void)otherEntityNum;
}

kboolean G_IsFireteamLeader(int entityNum, fireteamData_t** teamNum)
{
    (void)entityNum;
    if (teamNum)
        *teamNum = nullptr;
    return kfalse;
}

void G_RegisterFireteam(int entityNum)
{
    (void)entityNum;
}

fireteamData_t* G_FindFreePublicFireteam(team_t team)
{
    (void)team;
    return nullptr;
}

void G_printMatchInfo(gentity_t* ent)
{
    (void)ent;
}

const char* G_createStats(gentity_t* refEnt)
{
    (void)refEnt;
    return "";
}

void G_parseStats(char* pszStatsInfo)
{
    (void)pszStatsInfo;
}

void G_UpdateFireteamConfigString(fireteamData_t* ft)
{
    (void)ft;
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

void G_RemoveClientFromFireteams(int entityNum, kboolean update, kboolean print)
{
    (void)entityNum;
    (void)update;
    (void)print;
}

void G_smvUpdateClientCSList(gentity_t* ent)
{
    (void)ent;
}

void G_SendMapEntityInfo(gentity_t* e)
{
    (void)e;
}

void G_deleteStats(int nClient)
{
    (void)nClient;
}

// ---- called by weapons, damage and death ----

void G_addStats(gentity_t* targ, gentity_t* attacker, int dmg, int mod)
{
    (void)targ;
    (void)attacker;
    (void)dmg;
    (void)mod;
}

void G_addStatsHeadShot(gentity_t* attacker, int mod)
{
    (void)attacker;
    (void)mod;
}

void G_LogDeath(gentity_t* victim, int weapon)
{
    (void)victim;
    (void)weapon;
}

void G_LogKill(gentity_t* killer, int weapon)
{
    (void)killer;
    (void)weapon;
}

void G_LogTeamKill(gentity_t* killer, int weapon)
{
    (void)killer;
    (void)weapon;
}

void G_LogRegionHit(gentity_t* attacker, int region)
{
    (void)attacker;
    (void)region;
}

void G_AddKillSkillPoints(gentity_t* attacker, int mod, int region, int splash)
{
    (void)attacker;
    (void)mod;
    (void)region;
    (void)splash;
}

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
