// The server's own bot clients (the node bots).
#pragma once

#include "g_local.h"

// what G_ClassForString answers for a word that names no class
#define G_BOT_CLASS_UNKNOWN -2

// Declares how server code loads the bot infos, adds and removes bot clients and runs their queued
// begins; G_InitBots has to run first, since G_AddBot finds its template in the table it loads.
int G_InitBots(int restart);
int G_NumBotInfos(void);
char* G_GetBotInfoByNumber(int num);
char* G_GetBotInfoByName(const char* name);
char* G_GetArenaInfoByMap(const char* map);
int G_BotParseCharacterParms(const char* characterFile, int* characterIndex);
// -1 stands for any class, so test for G_BOT_CLASS_UNKNOWN and not for a negative value.
int G_ClassForString(const char* word);
int Bot_GetWeaponForClassAndTeam(int classNum, int teamNum, const char* word);
void G_AddBot(const char* name, int skill, const char* team, const char* spawnPoint,
              int characterIndex, const char* scriptName, kboolean pow);
void Svcmd_AddBot_f(void);
void Svcmd_SpawnBot(void);
kboolean G_SpawnBot(const char* text);
kboolean G_RemoveNamedBot(const char* name);
void Svcmd_RemoveBot_f(void);
void G_QueueBotBegin(int clientNum);
void G_CheckBotSpawn(void);
// A negative team counts all teams.
int G_CountHumanPlayers(int team);
int G_CountBotPlayers(int team);
kboolean G_BotConnect(int clientNum);
void G_BotDelayedInit(gentity_t* ent);
void G_AddRandomBot(int team);
kboolean G_RemoveRandomBot(int team);
