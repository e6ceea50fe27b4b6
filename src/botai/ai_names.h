// Client names, the named waypoint pool and the state predicates of the built-in bots.
#pragma once

#include "ai_main.h"
#include <cstdlib>

#include "g_bot_utils.h"

// A total for all bots together, not a limit for each one.
#define MAX_BOT_WAYPOINTS 128

// message types of BotAI_Print
#define PRT_WARNING 2
#define PRT_ERROR   3

// the bots' random draw: 0..1
inline float BotRandom(void)
{
    // Keeps 15 bits, so results are the same steps whatever RAND_MAX is. Both 0 and 1 can come
    // out: multiplying by n to pick an index can yield n itself.
    return (float)(rand() & 0x7fff) / 32767.0f;
}

char* ClientSkin(int client, char* skin, int size);
char* EasyClientName(int client, char* buf, int size);

void BotInitWaypoints(void);
// Null when the pool is empty, so test the result before linking it.
bot_waypoint_t* BotCreateWayPoint(const char* name, vec3_t origin, int areanum);
bot_waypoint_t* BotFindWayPoint(bot_waypoint_t* list, const char* name);
// Takes the whole list, not one record: everything reachable through next goes back to the pool.
void BotFreeWaypoints(bot_waypoint_t* list);

gentity_t* BotDropFlag(bot_state_t* bs);

kboolean BotIsDead(bot_state_t* bs);
kboolean BotIsObserver(bot_state_t* bs);
kboolean BotIntermission(bot_state_t* bs);
kboolean BotInLava(bot_state_t* bs);
kboolean BotInSlime(bot_state_t* bs);
kboolean BotIsPOW(bot_state_t* bs);
kboolean BotSameTeam(bot_state_t* bs, int entnum);
kboolean BotCarryingFlag(int client);
kboolean EntityIsDead(aas_entityinfo_t* entinfo);
kboolean EntityInLimbo(aas_entityinfo_t* entinfo);
kboolean EntityIsShooting(aas_entityinfo_t* entinfo);
kboolean EntityIsChatting(aas_entityinfo_t* entinfo);
kboolean EntityIsInvisible(aas_entityinfo_t* entinfo);
kboolean EntityHasQuad(aas_entityinfo_t* entinfo);
