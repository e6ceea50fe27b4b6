// Stand-in for the built-in bot AI until it lands.
#include "ai_main.h"
#include "g_local.h"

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

void BotPickupWeapon(int client, int weapon, kboolean alreadyHave)
{
    (void)client;
    (void)weapon;
    (void)alreadyHave;
}

// ---- later parts of the AI that its records call

int BotSuggestClass(bot_state_t* bs, int team)
{
    (void)bs;
    (void)team;
    return 0;
}

int BotSuggestWeapon(bot_state_t* bs, int team)
{
    (void)bs;
    (void)team;
    return 0;
}

int BotDeathmatchAI(bot_state_t* bs, float thinktime)
{
    (void)bs;
    (void)thinktime;
    return 0;
}

void BotSetupDeathmatchAI(void) {}
