// Match control and administration inside the server module: what its files
// share with each other (the server core sees the calls in g_match_calls.h).
#pragma once

#include "g_cmds.h"

// copies text from outside for printing: control bytes become spaces
void G_PrintableText(const char* in, char* out, int outSize);

// match state
void G_teamReset(int team_num, kboolean fClearSpecLock);
// The same as G_spawnPrintf, but hands back the entity so that the caller can adjust it before it
// thinks.
gentity_t* G_spawnPrintfEntity(int print_type, int print_time, gentity_t* owner);
// Runs as an entity's think function and expects spawnflags and timestamp as G_spawnPrintfEntity
// sets them. The entity may be freed on return, so it must not be used afterwards.
void G_delayPrint(gentity_t* dpent);
// Clears the round counters of gametype 3 and GT_KORV_LMS; other modes are left alone.
void G_resetRoundState(void);
// Clears the next time limit or the win counts, which G_resetRoundState does not touch. A full
// reset therefore needs both calls.
void G_resetModeState(void);
// Can write g_minGameClients, so calling it is not free of effects.
kboolean G_checkReady(void);
// The number is used as a bit mask, so pass a single playing team. The team's spectator lock
// itself does not change.
void G_removeSpecInvite(int team);
// Scores and timeouts are reset rather than carried across, and spectators stay where they are.
void G_swapTeams(void);
// Ranks players by score and deals them out in turn, so the sides differ by at most one player.
void G_shuffleTeams(void);
// A qsort callback for arrays of int client numbers, not of client pointers. Equal scores compare
// as equal, so their order is not fixed.
int G_SortPlayersByXP(const void* a, const void* b);

// team rules: kill bonuses for a carrier, the home flag and held checkpoints
void Team_FragBonuses(gentity_t* targ, gentity_t* inflictor, gentity_t* attacker);

// address bans
void AddIPBan(const char* str);
void Svcmd_AddIP_f(void);
void Svcmd_RemoveIP_f(void);
void PrintMaxLivesGUID(void);

// console commands
void Svcmd_ResetMatch_f(kboolean fDoReset, kboolean fDoRestart);
void Svcmd_SwapTeams_f(void);
void Svcmd_ShuffleTeams_f(void);

// referees
void G_resetLoginGuards(void);
kboolean G_refCommandCheck(gentity_t* ent, const char* cmd);
void G_refHelp_cmd(gentity_t* ent);
void G_refAllReady_cmd(gentity_t* ent);
void G_PlayerBan(void);
void G_MakeReferee(void);
void G_RemoveReferee(void);

// votes
int G_voteProcessOnOff(gentity_t* ent, char* arg, char* arg2, kboolean fRefereeCmd,
                       int curr_setting, int vote_allow, int vote_type);

// country lookup
kboolean VKR_GeoIPParseAddress(const char* text, unsigned* address);
int VKR_GeoIPLookup(const unsigned char* database, int length, unsigned address);

// statistics and skills
int G_weapStatIndex_MOD(int mod);
void G_LoseSkillPoints(gentity_t* ent, skillType_t skill, float points);
void G_DebugAddSkillLevel(gentity_t* ent, skillType_t skill);
void G_AddKillSkillPointsForDestruction(gentity_t* attacker, meansOfDeath_t mod,
                                        g_constructible_stats_t* constructibleStats);

// fireteams
int G_GetFireteamTeam(fireteamData_t* ft);
void G_DestroyFireteam(int entityNum);
void G_WarnFireTeamPlayer(int entityNum, int otherEntityNum);
void G_KickFireTeamPlayer(int entityNum, int otherEntityNum);
void G_ApplyToFireTeam(int entityNum, int fireteamNum);
void G_ProposeFireTeamPlayer(int entityNum, int otherEntityNum);
int G_FireteamNumberForString(const char* name, team_t team);
void G_VKRFireteamInfoMessage(team_t team);

// command-map data
mapEntityData_t* G_AllocMapEntityData(mapEntityData_Team_t* teamList);
void G_UpdateTeamMapData_Player(gentity_t* ent, kboolean forceAllied, kboolean forceAxis);
void G_UpdateTeamMapData_LandMine(gentity_t* ent, kboolean forceAllied, kboolean forceAxis);
void G_UpdateTeamMapData_Construct(gentity_t* ent);
void G_UpdateTeamMapData_Destruct(gentity_t* ent);
void G_UpdateTeamMapData_Tank(gentity_t* ent);
void G_UpdateTeamMapData_CommandmapMarker(gentity_t* ent);
void G_PushMapEntityToBuffer(char* buffer, int size, mapEntityData_t* mEnt);
void G_SendSpectatorMapEntityInfo(gentity_t* ent);

// multiview
void G_smvAddView(gentity_t* ent, int pID);
// G_delayPrint passes the list saved in pers.mvReferenceList here to rebuild a spectator's views.
void G_smvRegenerateClients(gentity_t* ent, int clientList);
kboolean G_smvLocateEntityInMVList(gentity_t* ent, int pID, kboolean fRemove);
void G_smvRemoveEntityInMVList(gentity_t* ent, mview_t* ref);
int G_VKRCameraQuantize(int cameraValue, unsigned cameraFactorBits, int cameraDivisor,
                        kboolean cameraAddOne, kboolean cameraDivide);
