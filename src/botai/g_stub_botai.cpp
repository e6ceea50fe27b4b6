// Stand-in for the built-in bot AI until it lands.
#include "g_local.h"

void BotRecordVoiceChat(int client, int destclient, const char* id, int mode, kboolean noResponse)
{
    (void)client;
    (void)destclient;
    (void)id;
    (void)mode;
    (void)noResponse;
}

void BotMoveToIntermission(int client)
{
    (void)client;
}

void BotRecordTeamChange(int client)
{
    (void)client;
}

void BotSetPOW(int entityNum, kboolean isPOW)
{
    (void)entityNum;
    (void)isPOW;
}

void BotSetBlockEnt(int client, int blocker)
{
    (void)client;
    (void)blocker;
}

void BotSetIdealViewAngles(int clientNum, vec3_t angle)
{
    (void)clientNum;
    (void)angle;
}

void BotInitMovementAutonomyPos(gentity_t* bot)
{
    (void)bot;
}

void BotSpeedBonus(int clientNum)
{
    (void)clientNum;
}

void Bot_ScriptInitBot(int entnum)
{
    (void)entnum;
}

void Bot_ScriptLoad(void) {}

void Bot_ScriptEvent(int entityNum, const char* eventStr, const char* params)
{
    (void)entityNum;
    (void)eventStr;
    (void)params;
}

void BotAIShutdownClient(int client)
{
    (void)client;
}

void Bot_TeamScriptEvent(int team, const char* eventStr, const char* params)
{
    (void)team;
    (void)eventStr;
    (void)params;
}

// ---- called by damage and death ----

void BotRecordPain(int client, int enemy, int mod)
{
    (void)client;
    (void)enemy;
    (void)mod;
}

void BotRecordDeath(int client, int enemy)
{
    (void)client;
    (void)enemy;
}

void BotRecordKill(int client, int enemy)
{
    (void)client;
    (void)enemy;
}

void BotRecordTeamDeath(int client)
{
    (void)client;
}

void BotPickupWeapon(int client, int weapon, kboolean alreadyHave)
{
    (void)client;
    (void)weapon;
    (void)alreadyHave;
}
