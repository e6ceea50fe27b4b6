// Stand-in for the built-in bot AI until it lands.
#include "g_local.h"

// Accepts the calls meant for the bot AI and discards them; no argument is read, so nothing is
// recorded and no client or entity changes.
void BotCalculateMg42Spots(void) {}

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
