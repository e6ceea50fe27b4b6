// What the rest of the server calls of the server core: clients in the world, sessions,
// client commands, match flow, campaigns, weapon and gear loading.
#pragma once

typedef struct
{
    char mapnames[10][64];
    int mapCount;
    int current;
    char shortname[256];
    char next[256];
    int typeBits;
} g_campaignInfo_t;
// g_skills.cpp
void G_SetPlayerScore(gclient_t* client);
void G_SetPlayerSkill(gclient_t* client, int skill);
// the skill a weapon choice compares: the whole points plus one, held to the int range
int G_SkillFromPoints(float points);
const char* ClientConnect(int clientNum, kboolean firstTime, kboolean isBot);
void ClientBegin(int clientNum);
void ClientUserinfoChanged(int clientNum);
void ClientDisconnect(int clientNum);
void ClientThink(int clientNum);
// the gravity a living player's movement applies (with the larger box, 1.25 times)
int G_PlayerGravity(void);
void G_RunClient(gentity_t* ent);
void ClientEndFrame(gentity_t* ent);
void InitBodyQue(void);
void G_InitWorldSession(void);
void G_WriteSessionData(kboolean restart);
void G_FindTeams(void);
kboolean G_RegisterCharacter(const char* characterFile, bg_character_t* character);
void G_RegisterPlayerClasses(void);
void G_UpdateCharacter(gclient_t* client);
void Cmd_SwapPlacesWithBot_f(gentity_t* ent, int botNum);
void G_ClearCommandMapEntries(int clientNum);
extern g_campaignInfo_t g_campaigns[];
void ClientCommand(int clientNum);
void CheckExitRules(void);
void CheckKorvMP(void);
void CheckVote(void);
void G_VKRAssignObjective(int which);
void tarsk_clearmapxp(void);
void tarsk_getmapxp(void);
void G_ParseCampaigns(void);
kboolean G_MapIsValidCampaignStartMap(void);
void G_LoadGearDef(void);
void G_LoadWeaponDef(void);
void SP_target_location(gentity_t* self);
void target_location_linkup(gentity_t* ent);
void SP_target_environment(gentity_t* ent);
#define G_SPAWN_FUNCTIONS_SPAWNPOINTS(X)                                                           \
    X(SP_info_player_start)                                                                        \
    X(SP_info_player_checkpoint)                                                                   \
    X(SP_info_player_deathmatch)                                                                   \
    X(SP_info_player_intermission)
void SP_info_scanner(gentity_t* ent);

// every spawn function of the spawn table, declared from the lists of the folders above
#define G_DECLARE_SPAWN_FUNCTION(fn) void fn(gentity_t* ent);
G_SPAWN_FUNCTIONS_SPAWNPOINTS(G_DECLARE_SPAWN_FUNCTION)
G_SPAWN_FUNCTIONS_ENTITIES(G_DECLARE_SPAWN_FUNCTION)
G_SPAWN_FUNCTIONS_MOVERS(G_DECLARE_SPAWN_FUNCTION)
G_SPAWN_FUNCTIONS_SCRIPTED(G_DECLARE_SPAWN_FUNCTION)
G_SPAWN_FUNCTIONS_TRIGGERS(G_DECLARE_SPAWN_FUNCTION)
G_SPAWN_FUNCTIONS_OBJECTIVES(G_DECLARE_SPAWN_FUNCTION)
G_SPAWN_FUNCTIONS_MISC(G_DECLARE_SPAWN_FUNCTION)
G_SPAWN_FUNCTIONS_MATCH(G_DECLARE_SPAWN_FUNCTION)
G_SPAWN_FUNCTIONS_BOTS(G_DECLARE_SPAWN_FUNCTION)
