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

// ---- called by clients in the world ----

void Bot_Event_ClientConnected(int clientNum, int isBot)
{
    (void)clientNum;
    (void)isBot;
}

void Bot_Event_ClientDisConnected(int clientNum)
{
    (void)clientNum;
}

void Bot_Event_Respawn(int clientNum)
{
    (void)clientNum;
}

// ---- called by the fireteams ----

void Bot_Event_FireTeamCreated(int clientNum, int fireteamNumber)
{
    (void)clientNum;
    (void)fireteamNumber;
}

void Bot_Event_JoinedFireTeam(int clientNum, gentity_t* leader)
{
    (void)clientNum;
    (void)leader;
}

void Bot_Event_LeftFireTeam(int clientNum)
{
    (void)clientNum;
}

void Bot_Event_InviteFireTeam(int inviterClientNum, int inviteeClientNum)
{
    (void)inviterClientNum;
    (void)inviteeClientNum;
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

// ---- called by weapons, damage and death ----

void Bot_Event_Death(int client, gentity_t* killer, const char* meansOfDeathName)
{
    (void)client;
    (void)killer;
    (void)meansOfDeathName;
}

void Bot_Event_KilledSomeone(int client, gentity_t* victim, const char* meansOfDeathName)
{
    (void)client;
    (void)victim;
    (void)meansOfDeathName;
}

void Bot_Event_TakeDamage(int client, gentity_t* inflictor)
{
    (void)client;
    (void)inflictor;
}

void Bot_Event_FireWeapon(int clientNum, int botWeapon, gentity_t* projectile)
{
    (void)clientNum;
    (void)botWeapon;
    (void)projectile;
}

// ---- called by map scripts ----

void Bot_Util_SendTrigger(gentity_t* ent, gentity_t* activator, const char* tagname,
                          const char* action)
{
    (void)ent;
    (void)activator;
    (void)tagname;
    (void)action;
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
