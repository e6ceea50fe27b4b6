// What the rest of the server calls of the server bots and the bot-library bridge.
#pragma once

// Declares the functions through which server code starts, steps, informs and stops the bots.
// Event calls pass client numbers or entities, not bot state. The header includes nothing itself,
// so gentity_t, kboolean, vec3_t and the other types must be declared before it is included.
void Bot_Interface_RestoreClient(int clientNum, int isBot);
void Bot_Event_ClientConnected(int clientNum, int isBot);
void Bot_Event_ClientDisConnected(int clientNum);
void Bot_Event_Respawn(int clientNum);
void Bot_Event_FireTeamCreated(int clientNum, int fireteamNumber);
void Bot_Event_JoinedFireTeam(int clientNum, gentity_t* leader);
void Bot_Event_LeftFireTeam(int clientNum);
void Bot_Event_InviteFireTeam(int inviterClientNum, int inviteeClientNum);
// objective actions the bots keep track of: capture triggers, planting and defusing
void Bot_Event_VKRFlagCapture(int client, int trigger, int flag);
void Bot_Event_VKRObjectiveAction(int client, int bomb, int action, int objective);
// Also reached from BotAIStartFrame; it measures elapsed time from its own last call, so the two
// may run at different rates.
void BotAIThinkFrame(int time);
void Bot_Interface_InitHandles(void);
int Bot_Interface_Init(void);
void Bot_Interface_Update(void);
void Bot_Interface_Shutdown(int dropBots);
kboolean Bot_Interface_IsVexabot(int clientNum);
kboolean Bot_ReservedGuid(const char* userinfo);
// Returns kfalse when a library frame ran and trap_AAS_Initialized failed; the bots then do not
// think in that call.
int BotAIStartFrame(int time);
kboolean BotVisibleFromPos(vec3_t srcpos, int srcnum, vec3_t destpos, int destnum,
                           kboolean updateVisPos);
kboolean BotCheckAttackAtPos(int entnum, int enemy, vec3_t pos, kboolean ducking,
                             kboolean allowHitWorld);
// With restart set, only the cvars are registered and the bot states are kept.
int BotAISetup(int restart);
int G_InitBots(int restart);
// With restart set, the bot clients are shut down one by one and the library stays up.
int BotAIShutdown(int restart);
kboolean VKR_InitNodes(void);
void VKR_InitBotInfo(void);
void VKR_UpdateBotInfo(void);
void VKR_UpdateNodes(void);
void VKR_Botthink(gentity_t* ent);
void Bot_Queue_EntityCreated(gentity_t* pEnt);
void Bot_Event_EntityDeleted(gentity_t* pEnt);
void SP_AIMarker_Setup(g_serverEntity_t* ent);
void SP_SeekCover_Setup(g_serverEntity_t* ent);
extern int vkrNumBots;
gentity_t* BotFindEntityForName(const char* name);
gentity_t* G_IsConstructible(team_t team, gentity_t* toi);
kboolean G_ConstructionIsPartlyBuilt(gentity_t* ent);
void Bot_Interface_ConsoleCommand(void);
void Svcmd_AddBot_f(void);
void Svcmd_SpawnBot(void);
void VKR_SvcmdKickBot(void);
void BotCalculateMg42Spots(void);
void Bot_Util_SendTrigger(gentity_t* ent, gentity_t* activator, const char* tagname,
                          const char* action);
// Takes the text of a spawnbot command without the command word, such as /name Rex /skill 3; ktrue
// means the text was accepted.
kboolean G_SpawnBot(const char* text);
kboolean G_RemoveNamedBot(const char* name);
const char* VKR_NavValidateSpawn(const vec3_t origin, vec3_t feet, int* traces);
// Applies X to each spawn function name, so one list can serve for declarations and table rows
// alike.
#define G_SPAWN_FUNCTIONS_BOTS(X)                                                                  \
    X(SP_bot_landminespot_spot)                                                                    \
    X(SP_bot_sniper_spot)                                                                          \
    X(SP_bot_attractor)                                                                            \
    X(SP_bot_seek_cover_spot)                                                                      \
    X(SP_bot_seek_cover_sequence)                                                                  \
    X(SP_bot_axis_seek_cover_spot)                                                                 \
    X(SP_bot_jump_source) X(SP_bot_jump_dest) X(SP_ai_marker) X(SP_bot_landmine_area)
