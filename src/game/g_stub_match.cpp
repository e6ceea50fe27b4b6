// Stand-ins for match control, administration and the Lua host until that
// subsystem lands.
#include "g_local.h"

// Gives the rest of the server fixed answers where match control, bans, scripting and skill
// tracking would decide. Calls that report an event drop it, queries return a constant, and
// lookups return null. No state is kept between calls, so their order does not matter here. The
// one function that passes work on is the team spawn choice, which uses the general spawn point
// selection.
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

// Returns kfalse without looking at the command, so none is consumed here.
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

// Reports that no camera ran and leaves the entity as it was.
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

// Null for each team index, so a caller has no list to walk and must test the result before
// reading through it.
mapEntityData_Team_t* G_TeamMapDataList(int teamIndex)
{
    (void)teamIndex;
    return nullptr;
}

// Finds nothing even for a valid entity number, in keeping with G_TeamMapDataList, which has no
// lists to give.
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

// ---- called by clients in the world ----

gentity_t* SelectSpawnPoint(vec3_t avoidPoint, vec3_t origin, vec3_t angles);

// Team, team state, objective, preferred entity and hostage flag play no part, so both teams draw
// from the same points. origin and angles are handed on for SelectSpawnPoint to fill.
gentity_t* SelectCTFSpawnPoint(team_t team, int teamstate, vec3_t origin, vec3_t angles, int spawnObjective, int preferredEntity, kboolean hostage)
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

// Returns null rather than a text for each connecting client, whether first-time, returning or
// bot.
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

// This and the two max-lives filters below match nothing, which agrees with the Add functions
// storing nothing.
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

// Answers -1 for players and bots alike, so the result must not be used as an array index without
// a check.
int G_GeoIPCountry(const char* address, int isBot)
{
    (void)address;
    (void)isBot;
    return -1;
}

void G_RemoveClientFromFireteams(int entityNum, kboolean update, kboolean print)
{
    (void)entityNum;
    (void)update;
    (void)print;
}

// The result is null, not an empty text, so it has to be tested before it is printed or copied.
char* G_createStats(gentity_t* refEnt)
{
    (void)refEnt;
    return nullptr;
}

void G_verifyMatchState(int nTeam)
{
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

void G_smvRemoveInvalidClients(gentity_t* ent, int nTeam)
{
    (void)ent;
    (void)nTeam;
}

void G_SendMapEntityInfo(gentity_t* e)
{
    (void)e;
}

void G_AddSkillPoints(gentity_t* ent, int skill, float points)
{
    (void)ent;
    (void)skill;
    (void)points;
}

void G_DebugAddSkillPoints(gentity_t* ent, int skill, float points, const char* reason)
{
    (void)ent;
    (void)skill;
    (void)points;
    (void)reason;
}

// No location entity is ever found; callers need a fallback for null.
gentity_t* Team_GetLocation(gentity_t* ent)
{
    (void)ent;
    return nullptr;
}

// Together with G_blockoutTeam below this leaves spectating open: following is allowed for each
// team and none is blocked out.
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
