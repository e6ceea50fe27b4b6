// Stand-ins for the server bots and the bot-library bridge until that
// subsystem lands.
#include "g_local.h"

int vkrNumBots;

G_SPAWN_FUNCTIONS_BOTS(G_DEFINE_SPAWN_STUB)

int BotAIStartFrame(int time)
{
    (void)time;
    return 0;
}

int BotAISetup(int restart)
{
    (void)restart;
    return 0;
}

int G_InitBots(int restart)
{
    (void)restart;
    return 0;
}

int BotAIShutdown(int restart)
{
    (void)restart;
    return 0;
}

void VKR_InitNodes(void) {}
void VKR_InitBotInfo(void) {}
void VKR_UpdateBotInfo(void) {}
void VKR_UpdateNodes(void) {}

void VKR_Botthink(gentity_t* ent)
{
    (void)ent;
}

void SP_AIMarker_Setup(g_serverEntity_t* ent)
{
    (void)ent;
}

void SP_SeekCover_Setup(g_serverEntity_t* ent)
{
    (void)ent;
}

void BotAIThinkFrame(int time)
{
    (void)time;
}

// the console's bot words: a server without bots takes them and does nothing
void Svcmd_AddBot_f(void) {}
void Svcmd_SpawnBot(void) {}
void G_RemoveBotBookkeeping(int clientNum)
{
    (void)clientNum;
}

// without the bot library no bot is added or found
kboolean G_SpawnBot(const char* text)
{
    (void)text;
    return kfalse;
}

kboolean G_RemoveNamedBot(const char* name)
{
    (void)name;
    return kfalse;
}
