// Stand-ins for the server bots and the bot-library bridge until that
// subsystem lands.
#include "g_bot_nodes.h"
#include "g_local.h"

int vkrNumBots;

int BotAIStartFrame(int time)
{
    (void)time;
    return 0;
}

kboolean BotVisibleFromPos(vec3_t srcpos, int srcnum, vec3_t destpos, int destnum,
                           kboolean updateVisPos)
{
    (void)srcpos;
    (void)srcnum;
    (void)destpos;
    (void)destnum;
    (void)updateVisPos;
    return kfalse;
}

kboolean BotCheckAttackAtPos(int entnum, int enemy, vec3_t pos, kboolean ducking,
                             kboolean allowHitWorld)
{
    (void)entnum;
    (void)enemy;
    (void)pos;
    (void)ducking;
    (void)allowHitWorld;
    return kfalse;
}

int BotAISetup(int restart)
{
    (void)restart;
    return 0;
}

int BotAIShutdown(int restart)
{
    (void)restart;
    return 0;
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

// no bot hears of objective actions while the bridge is not here
void Bot_Event_VKRObjectiveAction(int clientNum, int bombNum, int action, int objectiveNum)
{
    (void)clientNum;
    (void)bombNum;
    (void)action;
    (void)objectiveNum;
}
