// Steps that the battle, movement and engineer nodes share: the liveness checks, the goal move
// with its unstick move, the look step with its enemy watch, and the reload check.
#pragma once

#include "ai_combat.h"
#include "ai_main.h"

// the outcome of a look step
typedef enum
{
    BOTLOOK_DONE,    // the host's move set the view, or the bot waits and looked around
    BOTLOOK_AROUND,  // no enemy engaged: the bot looked at the goal, ahead or around
    BOTLOOK_WAITING, // the bot waits and did not look around this think
    BOTLOOK_ENGAGED  // the enemy watch engaged an enemy
} botLookResult_t;

// ktrue when the bot is an observer, in intermission or dead and the matching node was entered
kboolean BotNodeLivenessFails(bot_state_t* bs);
void BotNodeUnstickMove(bot_state_t* bs);
// one step toward the goal; a failure resets the avoided reachabilities and, when asked, does
// the unstick move; then the blocked handling
void BotNodeGoalMove(bot_state_t* bs, bot_goal_t* goal, bot_moveresult_t* moveresult,
                     kboolean unstick);
// ktrue when an enemy is engaged
kboolean BotNodeEnemyWatch(bot_state_t* bs);
botLookResult_t BotNodeLookStep(bot_state_t* bs, bot_goal_t* goal, bot_moveresult_t* moveresult,
                                vec3_t lookTarget);
void BotNodeReloadCheck(bot_state_t* bs);
void BotNodeLookAt(bot_state_t* bs, const vec3_t point);
void BotNodeLookFrom(bot_state_t* bs, const vec3_t from, const vec3_t point);
// adds the grapple, lava, slime and (when asked) rocket-jump travel bits
void BotNodeTravelFlags(bot_state_t* bs, kboolean rocketJump);
// a draw in 0..1 and one in -1..1
long double BotNodeRandom(void);
long double BotNodeCentredRandom(void);
// a goal's squared horizontal-tolerant distance: the height is dropped when below the tolerance
long double BotNodeSpotDistanceSquared(bot_state_t* bs, const bot_goal_t* goal, float tolerance);
// an entity by number, null outside the entity table (goal numbers may be -1 or name a
// server-only entity)
gentity_t* BotNodeEntity(int num);
// its origin as the bots see it, null outside the entity table
const float* BotNodeEntityOrigin(int num);
