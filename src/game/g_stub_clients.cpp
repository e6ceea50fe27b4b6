// Stand-ins for clients in the world (connection, spawn points and spawning,
// think, end of frame, sessions, entity teams, player classes) until they land.
#include "g_local.h"

G_SPAWN_FUNCTIONS_LATER(G_DEFINE_SPAWN_STUB)

const char* ClientConnect(int clientNum, kboolean firstTime, kboolean isBot)
{
    (void)clientNum;
    (void)firstTime;
    (void)isBot;
    return "Server is not accepting players yet";
}

void ClientBegin(int clientNum)
{
    (void)clientNum;
}

void ClientUserinfoChanged(int clientNum)
{
    (void)clientNum;
}

void ClientDisconnect(int clientNum)
{
    (void)clientNum;
}

void ClientThink(int clientNum)
{
    (void)clientNum;
}

void G_RunClient(gentity_t* ent)
{
    (void)ent;
}

void ClientEndFrame(gentity_t* ent)
{
    (void)ent;
}

void InitBodyQue(void) {}
void G_InitWorldSession(void) {}

void G_WriteSessionData(kboolean restart)
{
    (void)restart;
}

void G_FindTeams(void) {}
void G_RegisterPlayerClasses(void) {}

void limbo(gentity_t* ent, kboolean makeCorpse)
{
    (void)ent;
    (void)makeCorpse;
}

gentity_t* SelectSpawnPoint(vec3_t avoidPoint, vec3_t origin, vec3_t angles)
{
    (void)avoidPoint;
    (void)origin;
    (void)angles;
    return nullptr;
}

void SetKorvSpawnWeapons(gentity_t* ent)
{
    (void)ent;
}

team_t PickTeam(int ignoreClientNum)
{
    (void)ignoreClientNum;
    return TEAM_AXIS;
}

int TeamCount(int ignoreClientNum, int team)
{
    int count = 0;
    for (int i = 0; i < level.maxclients; i++)
        if (i != ignoreClientNum && level.clients[i].pers.connected != CON_DISCONNECTED &&
            level.clients[i].sess.sessionTeam == team)
            count++;
    return count;
}

void SetClientViewAngle(gentity_t* ent, vec3_t angle)
{
    (void)ent;
    (void)angle;
}

void G_UpdateCharacter(gclient_t* client)
{
    (void)client;
}
