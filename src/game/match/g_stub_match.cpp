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

gentity_t* SelectSpawnPoint(vec3_t avoidPoint, vec3_t origin, vec3_t angles);

gentity_t* SelectCTFSpawnPoint(team_t team, int teamstate, vec3_t origin, vec3_t angles,
                               int spawnObjective, int preferredEntity, kboolean hostage)
{
    (void)team;
    (void)teamstate;
    (void)spawnObjective;
    (void)preferredEntity;
    (void)hostage;
    // the team service's own last resort, until team spawn points land
    vec3_t avoid = {0, 0, 0};
    return SelectSpawnPoint(avoid, origin, angles);
}

const char* VKR_LuaClientConnect(int clientNum, int first, int bot)
{
    (void)clientNum;
    (void)first;
    (void)bot;
    return nullptr;
}

void VKR_LuaClientEvent(const char* event, int clientNum)
{
    (void)event;
    (void)clientNum;
}

void VKR_LuaSpawn(int clientNum, int revived, int hostage)
{
    (void)clientNum;
    (void)revived;
    (void)hostage;
}

kboolean G_FilterIPBanPacket(const char* from)
{
    (void)from;
    return kfalse;
}

kboolean G_FilterMaxLivesIPPacket(const char* from)
{
    (void)from;
    return kfalse;
}

kboolean G_FilterMaxLivesPacket(const char* from)
{
    (void)from;
    return kfalse;
}

void AddMaxLivesGUID(const char* str)
{
    (void)str;
}

void AddMaxLivesBan(const char* str)
{
    (void)str;
}

int G_GeoIPCountry(const char* address, int isBot)
{
    (void)address;
    (void)isBot;
    return -1;
}

// ---- calls of the client commands into match control ----

kboolean VKR_LuaCommand(int clientNum, kboolean fromConsole)
{
    (void)clientNum;
    (void)fromConsole;
    return kfalse;
}

// without Lua modules every line goes out unchanged
kboolean VKR_LuaChat(int fromClient, int toClient, const char* message, char* result,
                     int resultSize)
{
    (void)fromClient;
    (void)toClient;
    K_strncpyz(result, message, resultSize);
    return ktrue;
}

void Cmd_FireTeam_MP_f(gentity_t* ent)
{
    (void)ent;
}

void G_PrintAccuracyLog(gentity_t* ent)
{
    (void)ent;
}

void Cmd_AuthRcon_f(gentity_t* ent)
{
    (void)ent;
}

void G_statsPrint(gentity_t* ent, int nType)
{
    // the weapon statistics answer their own request form first
    if (nType == 1)
        G_VKRWeaponStatsRequest(ent);
}

void G_ref_cmd(gentity_t* ent, unsigned dwCommand, kboolean fValue)
{
    (void)ent;
    (void)dwCommand;
    (void)fValue;
}

kboolean G_smvCommands(gentity_t* ent, char* cmd)
{
    (void)ent;
    (void)cmd;
    return kfalse;
}

kboolean OnSameTeam(gentity_t* ent1, gentity_t* ent2)
{
    if (!ent1 || !ent2 || !ent1->client || !ent2->client)
        return kfalse;
    return ent1->client->sess.sessionTeam == ent2->client->sess.sessionTeam ? ktrue : kfalse;
}

kboolean G_IsOnFireteam(int entityNum, fireteamData_t** teamNum)
{
    (void)entityNum;
    if (teamNum)
        *teamNum = nullptr;
    return kfalse;
}

kboolean Team_GetLocationMsg(gentity_t* ent, char* loc, int loclen)
{
    (void)ent;
    if (loc && loclen > 0)
        loc[0] = '\0';
    return kfalse;
}

int G_refClientnumForName(gentity_t* ent, const char* name)
{
    if (!name || !name[0])
        return MAX_CLIENTS;
    char clean[MAX_STRING_CHARS];
    for (int i = 0; i < level.numConnectedClients; i++)
    {
        int num = level.sortedClients[i];
        BG_cleanName(level.clients[num].pers.netname, clean, sizeof(clean), kfalse);
        if (!K_stricmp(clean, name))
            return num;
    }
    G_refPrintf(ent, "Client not on server.");
    return MAX_CLIENTS;
}

void G_refPrintf(gentity_t* ent, const char* fmt, ...)
{
    (void)ent;
    (void)fmt;
}

int G_voteCmdCheck(gentity_t* ent, char* arg, char* arg2, kboolean fRefereeCmd)
{
    (void)ent;
    (void)arg;
    (void)arg2;
    (void)fRefereeCmd;
    return -2;
}

void G_voteHelp(gentity_t* ent, kboolean fShowVote)
{
    (void)ent;
    (void)fShowVote;
}

void G_globalSound(const char* sound)
{
    (void)sound;
}

int G_Kick_v(gentity_t* ent, unsigned dwVoteIndex, char* arg, char* arg2, kboolean fRefereeCmd)
{
    (void)ent;
    (void)dwVoteIndex;
    (void)arg;
    (void)arg2;
    (void)fRefereeCmd;
    return 0;
}

int G_Mute_v(gentity_t* ent, unsigned dwVoteIndex, char* arg, char* arg2, kboolean fRefereeCmd)
{
    (void)ent;
    (void)dwVoteIndex;
    (void)arg;
    (void)arg2;
    (void)fRefereeCmd;
    return 0;
}

int G_StartMatch_v(gentity_t* ent, unsigned dwVoteIndex, char* arg, char* arg2,
                   kboolean fRefereeCmd)
{
    (void)ent;
    (void)dwVoteIndex;
    (void)arg;
    (void)arg2;
    (void)fRefereeCmd;
    return 0;
}

team_info teamInfo[TEAM_NUM_TEAMS];

team_t G_teamID(gentity_t* ent)
{
    if (!ent || !ent->client)
        return TEAM_SPECTATOR;
    if (ent->client->sess.coach_team)
        return (team_t)ent->client->sess.coach_team;
    return ent->client->sess.sessionTeam;
}

void G_printFull(const char* str, gentity_t* ent)
{
    (void)str;
    (void)ent;
}

void G_updateSpecLock(int nTeam, kboolean fLock)
{
    if (nTeam >= 0 && nTeam < TEAM_NUM_TEAMS)
        teamInfo[nTeam].spec_lock = fLock;
}

void G_refPause_cmd(gentity_t* ent, kboolean fPause)
{
    (void)ent;
    (void)fPause;
}

// without ready checks nobody is waited for
kboolean G_readyMatchState(void)
{
    return ktrue;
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

kboolean StringToFilter(const char* s, ipFilter_t* f)
{
    (void)s;
    f->mask = 0;
    f->compare = 0;
    return kfalse;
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

int G_VoteCount(void)
{
    return 0;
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

void G_swapTeamLocks(void) {}

void G_UpdateFireteamConfigString(fireteamData_t* ft)
{
    (void)ft;
}

int G_smvGenerateClientList(gentity_t* ent)
{
    (void)ent;
    return 0;
}

kboolean G_teamJoinCheck(int team_num, gentity_t* ent)
{
    (void)team_num;
    (void)ent;
    return ktrue;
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

void G_verifyMatchState(int nTeam)
{
    (void)nTeam;
}

void G_smvUpdateClientCSList(gentity_t* ent)
{
    (void)ent;
}

void G_SendMapEntityInfo(gentity_t* e)
{
    (void)e;
}

gentity_t* Team_GetLocation(gentity_t* ent)
{
    (void)ent;
    return nullptr;
}

void G_deleteStats(int nClient)
{
    (void)nClient;
}

kboolean G_allowFollow(gentity_t* ent, int nTeam)
{
    (void)ent;
    (void)nTeam;
    return ktrue;
}

kboolean G_blockoutTeam(gentity_t* ent, int nTeam)
{
    (void)ent;
    (void)nTeam;
    return kfalse;
}

kboolean G_desiredFollow(gentity_t* ent, int nTeam)
{
    (void)ent;
    (void)nTeam;
    return ktrue;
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

int VKR_LuaDamage(int target, int attacker, int damage, int dflags, int mod)
{
    (void)target;
    (void)attacker;
    (void)damage;
    (void)dflags;
    (void)mod;
    return 0;
}

void VKR_LuaDeath(int victim, int killer, int mod)
{
    (void)victim;
    (void)killer;
    (void)mod;
}

int VKR_LuaWeaponFire(int clientNum, int weapon)
{
    (void)clientNum;
    (void)weapon;
    return 0;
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
