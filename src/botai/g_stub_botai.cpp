// Stand-in for the built-in bot AI until it lands.
#include "ai_main.h"
#include "ai_nodes.h"
#include "g_local.h"

// ---- node machine (stand-in until it lands)

void AIEnter_MP_Stand(bot_state_t* bs)
{
    (void)bs;
}

int AINode_MP_Stand(bot_state_t* bs)
{
    (void)bs;
    return 1;
}

int AINode_MP_DefendTarget(bot_state_t* bs)
{
    (void)bs;
    return 1;
}

int BotMP_CheckEmergencyGoals(bot_state_t* bs)
{
    (void)bs;
    return 0;
}

int BotMP_FindGoal(bot_state_t* bs)
{
    (void)bs;
    return 0;
}

int BotMP_FindGoal_New(bot_state_t* bs)
{
    (void)bs;
    return 0;
}
