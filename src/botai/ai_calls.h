// What the rest of the server calls of the built-in bot AI.
#pragma once

#include "g_local.h"

// Declares the entry points through which server code passes chat, team changes, script events and
// view angles to the bots; they take client, entity or team numbers or an entity pointer, and none
// takes a bot state.
void BotRecordVoiceChat(int client, int destclient, const char* id, int mode, kboolean noResponse);
void BotMoveToIntermission(int client);
void BotRecordTeamChange(int client);
void BotSetPOW(int entityNum, kboolean isPOW);
void BotSetBlockEnt(int client, int blocker);
void BotSetIdealViewAngles(int clientNum, vec3_t angle);
void BotInitMovementAutonomyPos(gentity_t* bot);
void BotSpeedBonus(int clientNum);
kboolean Bot_ScriptInitBot(int entnum);
void Bot_ScriptLoad(void);
void Bot_ScriptEvent(int entityNum, const char* eventStr, const char* params);
int BotAIShutdownClient(int client);
void Bot_TeamScriptEvent(int team, const char* eventStr, const char* params);
