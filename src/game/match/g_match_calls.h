// What the rest of the server calls of match control, administration, team map data,
// GeoIP, bans and the Lua host.
#pragma once

// Gives server code outside match control the types and calls it needs to drive a match. Map
// entity records are handed around as pointers to structures that are only named here, while
// team_info is laid out in full because teamInfo can be read directly. Some calls depend on each
// other: G_checkServerToggle changes the toggles word, and G_publishServerSettings must follow
// before clients see it. Several of the questions about readiness, joining and following also
// change state, so they should not be repeated merely to read an answer.
typedef struct mapEntityData_s mapEntityData_t;
typedef struct mapEntityData_Team_s mapEntityData_Team_t;
// Must stay equal to DP_MVSPAWN_TYPE, the fourth value counted from zero, or G_delayPrint would
// not recognise the entity.
#define DP_MVSPAWN 3
// Naming the structure is enough for the pointers used below, so users of these declarations do
// not need the Lua headers.
struct lua_State;
// Has the shape of a Lua C function: it takes the state and returns the number of results left on
// the stack.
typedef int (*vkrLuaLoader_t)(struct lua_State* L);
typedef struct
{
    // While set, watching the team needs its bit in the client's spec_invite. G_allowFollow clears
    // the lock when the team has no players.
    kboolean spec_lock;
    // Keeps out players without an invitation, except in GT_KORV_LMS, where G_teamJoinCheck goes
    // by g_lms_lockTeams instead.
    kboolean team_lock;
    // Holds 23 characters and the terminator; a reset empties it.
    char team_name[24];
    int team_score;
    // Refilled from match_timeoutcount when the team is reset or its first player joins.
    int timeouts;
} team_info;
gentity_t* SelectCTFSpawnPoint(team_t team, int teamstate, vec3_t origin, vec3_t angles,
                               int spawnObjective, int preferredEntity, kboolean hostage);
const char* VKR_LuaClientConnect(int clientNum, int first, int bot);
void VKR_LuaClientEvent(const char* event, int clientNum);
void VKR_LuaSpawn(int clientNum, int revived, int hostage);
kboolean G_FilterIPBanPacket(const char* from);
kboolean G_FilterMaxLivesIPPacket(const char* from);
kboolean G_FilterMaxLivesPacket(const char* from);
void AddMaxLivesGUID(const char* str);
void AddMaxLivesBan(const char* str);
int G_GeoIPCountry(const char* address, int isBot);
void G_smvUpdateClientCSList(gentity_t* ent);
void G_SendMapEntityInfo(gentity_t* e);
// Returns null when no place is both visible from the entity and within range, so check the result
// before reading its message.
gentity_t* Team_GetLocation(gentity_t* ent);
// The exact opposite of G_allowFollow, including its effect of clearing the lock of an empty team.
kboolean G_blockoutTeam(gentity_t* ent, int nTeam);
void VKR_LuaInit(int levelTime, int randomSeed, int restart);
void VKR_LuaShutdown(int restart);
void VKR_LuaRunFrame(int levelTime);
kboolean ConsoleCommand(void);
void G_GeoIPShutdown(void);
void G_GeoIPInit(void);
void ClearMaxLivesBans(void);
void G_ProcessIPBans(void);
void G_DebugOpenSkillLog(void);
void G_DebugCloseSkillLog(void);
void G_ResetTeamMapData(void);
void G_UpdateTeamMapData(void);
void G_loadMatchGame(void);
// print_time is a level time, so add the delay to level.time; a bare delay would normally lie in
// the past and fire at once.
void G_spawnPrintf(int print_type, int print_time, gentity_t* owner);
void CheckTeamStatus(void);
kboolean G_smvRunCamera(gentity_t* ent);
// A true result is the sign to publish the toggles word; this call only changes it in memory.
kboolean G_checkServerToggle(vmCvar_t* cv);
void G_voteFlags(void);
// configuration string 32 from the level's server toggles
void G_publishServerSettings(void);
void G_initMatch(void);
void Team_DroppedFlagThink(gentity_t* ent);
mapEntityData_Team_t* G_TeamMapDataList(int teamIndex);
mapEntityData_t* G_FindMapEntityData(mapEntityData_Team_t* teamList, int entNum);
mapEntityData_t* G_FindMapEntityDataSingleClient(mapEntityData_Team_t* teamList,
                                                 mapEntityData_t* start, int entNum, int clientNum);
void G_FreeMapEntityData(mapEntityData_Team_t* teamList, mapEntityData_t* mEnt);
// a death's command-map clean-up: the mine that killed, the dead player's disguise markers
void G_TeamMapDataPlayerDied(gentity_t* victim, gentity_t* inflictor, int meansOfDeath);
kboolean VKR_LuaCommand(int clientNum, kboolean fromConsole);
// a command nothing knew, answered when a disabled module took commands; true when answered
kboolean VKR_LuaDisabledCommand(int clientNum, kboolean fromConsole);
kboolean VKR_LuaChat(int fromClient, int toClient, const char* message, char* result,
                     int resultSize);
kboolean VKR_LuaDamage(int target, int attacker, int damage, int dflags, int mod);
void VKR_LuaDeath(int victim, int killer, int mod);
kboolean VKR_LuaWeaponFire(int clientNum, int weapon);
// the nd table's library functions and the SQL driver's opening function
void VKR_LuaAddLibraries(struct lua_State* L);
// Returns the function itself without calling it, so the caller decides when it runs and on which
// state.
vkrLuaLoader_t VKR_LuaSqlDriverLoader(void);
void Cmd_FireTeam_MP_f(gentity_t* ent);
void G_PrintAccuracyLog(gentity_t* ent);
void Cmd_AuthRcon_f(gentity_t* ent);
void G_statsPrint(gentity_t* ent, int nType);
void G_ref_cmd(gentity_t* ent, unsigned dwCommand, kboolean fValue);
kboolean G_smvCommands(gentity_t* ent, char* cmd);
kboolean OnSameTeam(gentity_t* ent1, gentity_t* ent2);
kboolean G_IsOnFireteam(int entityNum, fireteamData_t** teamNum);
// loclen is the full size of loc, terminator included. On a false result loc holds whatever it
// held before.
kboolean Team_GetLocationMsg(gentity_t* ent, char* loc, int loclen);
int G_refClientnumForName(gentity_t* ent, const char* name);
// The numbers say that the format is the second parameter and its values start at the third, which
// lets the compiler check them.
void G_refPrintf(gentity_t* ent, const char* fmt, ...) PRINTF_LIKE(2, 3);
int G_voteCmdCheck(gentity_t* ent, char* arg, char* arg2, kboolean fRefereeCmd);
void G_voteHelp(gentity_t* ent, kboolean fShowVote);
void G_globalSound(const char* sound);
int G_Kick_v(gentity_t* ent, unsigned dwVoteIndex, char* arg, char* arg2, kboolean fRefereeCmd);
int G_Mute_v(gentity_t* ent, unsigned dwVoteIndex, char* arg, char* arg2, kboolean fRefereeCmd);
int G_StartMatch_v(gentity_t* ent, unsigned dwVoteIndex, char* arg, char* arg2,
                   kboolean fRefereeCmd);
extern team_info teamInfo[TEAM_NUM_TEAMS];
// Accepts null and entities without a client, and answers TEAM_SPECTATOR for both.
team_t G_teamID(gentity_t* ent);
// Sends the text to the console and to the middle of the screen. Pass null for ent to reach
// everyone.
void G_printFull(const char* str, gentity_t* ent);
// Locking can stop spectators from following and put them through SetTeam again; referees and
// coaches are left alone. Teams other than the two playing ones are ignored.
void G_updateSpecLock(int nTeam, kboolean fLock);
void G_refPause_cmd(gentity_t* ent, kboolean fPause);
// Can lock both teams, use up the referee's ready order or queue a restart, so its result should
// be acted on and not asked for twice.
kboolean G_readyMatchState(void);
void G_matchInfoDump(unsigned dwDumpType);
void G_BuildEndgameStats(void);
// Tells the player why when it refuses. It does not move the player; that remains for the caller.
kboolean G_teamJoinCheck(int team_num, gentity_t* ent);
void G_smvRemoveInvalidClients(gentity_t* ent, int nTeam);
void G_smvAllRemoveSingleClient(int pID);
void G_RemoveClientFromFireteams(int entityNum, kboolean update, kboolean print);
// Pass the team a player has just left. If it is now empty, the match may restart into warmup; the
// result is that of G_checkReady in either case.
kboolean G_verifyMatchState(int nTeam);
void G_deleteStats(int nClient);
kboolean G_allowFollow(gentity_t* ent, int nTeam);
// Adds the client's own choice to G_allowFollow: a spec_team of zero accepts both sides, another
// value only that team.
kboolean G_desiredFollow(gentity_t* ent, int nTeam);
void G_AddSkillPoints(gentity_t* ent, skillType_t skill, float points);
void G_DebugAddSkillPoints(gentity_t* ent, skillType_t skill, float points, const char* reason);
void G_LoseKillSkillPoints(gentity_t* tker, meansOfDeath_t mod, int hr, kboolean splash);
kboolean StringToFilter(const char* s, ipFilter_t* f);
void G_AddClientToFireteam(int entityNum, int leaderNum);
void G_InviteToFireTeam(int entityNum, int otherEntityNum);
kboolean G_IsFireteamLeader(int entityNum, fireteamData_t** teamNum);
void G_RegisterFireteam(int entityNum);
fireteamData_t* G_FindFreePublicFireteam(team_t team);
int G_VoteCount(void);
void G_printMatchInfo(gentity_t* ent);
const char* G_createStats(gentity_t* refEnt);
void G_parseStats(char* pszStatsInfo);
// Exchanges the two kinds of lock and nothing else, and moves no players.
void G_swapTeamLocks(void);
void G_UpdateFireteamConfigString(fireteamData_t* ft);
int G_smvGenerateClientList(gentity_t* ent);
void G_AddKillSkillPointsForDestruction(gentity_t* attacker, meansOfDeath_t mod,
                                        g_constructible_stats_t* constructibleStats);
// Applies the macro passed as X to each spawn function name, so one list can yield declarations in
// one place and table rows in another. A new function is added here once, and each line but the
// last needs its trailing backslash.
#define G_SPAWN_FUNCTIONS_MATCH(X)                                                                 \
    X(SP_team_CTF_redplayer)                                                                       \
    X(SP_team_CTF_blueplayer)                                                                      \
    X(SP_team_CTF_redspawn)                                                                        \
    X(SP_team_hostage_spawn)                                                                       \
    X(SP_team_CTF_bluespawn) X(SP_team_KORV_objective) X(SP_team_KORV_checkpoint)
// kill, death and hit statistics and skill points
void G_LogDeath(gentity_t* victim, int weapon);
void G_LogKill(gentity_t* killer, int weapon);
void G_LogTeamKill(gentity_t* killer, int weapon);
void G_addStats(gentity_t* targ, gentity_t* inflictor, gentity_t* attacker, int dmg, int mod);
void G_addStatsHeadShot(gentity_t* attacker, int mod);
void G_AddKillSkillPoints(gentity_t* attacker, int mod, int region, int splash);
void G_LogRegionHit(gentity_t* attacker, int region);
// the view frustums of the command map's spotting
void G_SetupFrustum(gentity_t* ent);
void G_SetupFrustum_ForBinoculars(gentity_t* ent);
kboolean G_VisibleFromBinoculars(gentity_t* viewer, gentity_t* ent, vec3_t point);
