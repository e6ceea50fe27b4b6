// Clients in the world: connection, sessions, spawning, think and end of frame.
#pragma once

#include "bg_playerstate.h"
#include "g_cmds.h"
#include "g_local.h"

#define CLIENT_NUM_CLASSES 7
#define CLIENT_USERINFO    1024

// the host writes this "ip" for the local client and for bots
#define LOOPBACK_ADDRESS "localhost"

#define MASK_PLAYERSOLID 0x02010001
#define MASK_DEADSOLID   0x00010001
#define CONTENTS_NODROP  0x80000000u

extern const vec3_t playerMins, playerMaxs, playerMinsNew, playerMaxsNew;

// g_session.cpp
void G_CalcRank(gclient_t* client);
void G_WriteClientSessionData(gclient_t* client, kboolean restart);
void G_InitSessionData(gclient_t* client);
void G_ReadSessionData(gclient_t* client);
void G_ClientSwap(gclient_t* client);

// g_client.cpp
void ClientCleanName(const char* in, char* out, int outSize);
void G_VKRUserinfoOptions(playerState_t* ps, const char* userinfo);
int G_ComputeMaxLives(gclient_t* cl, int maxRespawns);
void G_RemoveFromAllIgnoreLists(int clientNum);
kboolean G_IsInLimbo(const gclient_t* client);
void G_LogUserinfo(int clientNum, const char* userinfo);

// g_spawnpoints.cpp
kboolean SpotWouldTelefrag(gentity_t* spot);
kboolean G_SpawnOriginWorldClear(vec3_t baseOrigin);
gentity_t* SelectRandomDeathmatchSpawnPoint(void);
gentity_t* SelectSpawnPoint(vec3_t avoidPoint, vec3_t origin, vec3_t angles);
void ClientSpawn(gentity_t* ent, kboolean revived, kboolean hostage);
// a first spawn the caller tells the Lua modules of itself, once it stands
void ClientSpawnUntold(gentity_t* ent);
// the event counters and rings of a player's last state carried into his cleared one
void G_KeepEventRing(gentity_t* ent, const playerState_t* oldLife);
void SetKorvSpawnWeapons(gclient_t* client);
int AddWeaponToPlayer(gclient_t* client, weapon_t weapon, int ammo, int ammoclip,
                      kboolean setcurrent);
void limbo(gentity_t* ent, kboolean makeCorpse);
void reinforce(gentity_t* ent, kboolean hostage);
void respawn(gentity_t* ent, kboolean hostage);
void CopyToBodyQue(gentity_t* ent);
void BodySink(gentity_t* ent);
void BodyUnlink(gentity_t* ent);
void SetClientViewAngle(gentity_t* ent, const vec3_t angle);
int TeamCount(int ignoreClientNum, team_t team);
team_t PickTeam(int ignoreClientNum);
void ClientStoreSurfaceFlags(int clientNum, int surfaceFlags);

// g_active.cpp
void ClientThink_real(gentity_t* ent);
void SpectatorThink(gentity_t* ent, usercmd_t* ucmd);
void ClientEvents(gentity_t* ent, int oldEventSequence);
kboolean ClientInactivityTimer(gclient_t* client);
// level time plus a number of seconds, held to the int range
int G_InactivityDeadline(int seconds);
void ClientTimerActions(gentity_t* ent, int msec);
void G_TouchTriggers(gentity_t* ent);
void ClientImpacts(gentity_t* ent, pmove_t* pm);
void P_WorldEffects(gentity_t* ent);
void P_DamageFeedback(gentity_t* player);
void G_SetClientSound(gentity_t* ent);

// g_endframe.cpp
void SpectatorClientEndFrame(gentity_t* ent);
// The reinforcement waves of a team (the axis take g_redlimbotime, any other team
// g_bluelimbotime): the milliseconds since the level start plus the team's offset at `now`,
// wrapping, and their phase within the limbo time (all of them for 0); a wave comes each
// time the phase falls.
int G_TeamLimboTime(int team);
int G_ReinforceElapsed(int team, int now);
int G_ReinforcePhase(int elapsed, int limbotime);
kboolean StuckInClient(gentity_t* self);
// Whether the boxes origin + mins .. origin + maxs overlap or touch on all three axes, the
// sums compared in extended precision; G_BoxesTouch gives the same answer faster.
kboolean G_BoxesTouchExtended(const float* originA, const float* minsA, const float* maxsA,
                              const float* originB, const float* minsB, const float* maxsB);
kboolean G_BoxesTouch(const float* originA, const float* minsA, const float* maxsA,
                      const float* originB, const float* minsB, const float* maxsB);
void G_VKRStoreFramePosition(gentity_t* ent);
void KorvReviveBbox(gentity_t* self);
void KorvRevivePushEnt(gentity_t* self, gentity_t* other);

// g_cursorhints.cpp, g_activate.cpp
void G_CheckForCursorHints(gentity_t* ent);
void Cmd_Activate_f(gentity_t* ent);
void Cmd_Activate2_f(gentity_t* ent);
kboolean Do_Activate_f(gentity_t* ent, gentity_t* traceEnt, float traceFraction);
kboolean Do_Activate2_f(gentity_t* ent, gentity_t* traceEnt);
kboolean G_TankIsOccupied(gentity_t* ent);
kboolean G_TankIsMountable(gentity_t* ent, gentity_t* other);

// g_cursorhints.cpp: mounted guns
kboolean G_EmplacedGunIsMountable(gentity_t* gun, gentity_t* other);
kboolean ReadyToCallArtillery(gentity_t* ent);
kboolean ClientNeedsAmmo(int client);
kboolean G_EmplacedGunIsRepairable(gentity_t* gun, gentity_t* other);

// g_teams.cpp
// the master of the entity's team: its teammaster, or itself when it heads a chain
gentity_t* G_TeamMaster(gentity_t* ent);
void G_RemapTeamShaders(void);

// built-in bots pushed aside by the clients that walk into them
void PushBot(gentity_t* ent, gentity_t* other);
void CheckBotImpacts(gentity_t* ent, gentity_t* other);
