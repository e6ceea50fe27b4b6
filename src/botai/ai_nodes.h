// The node machine of the built-in bots: enter functions make a node current, bodies run it.
#pragma once

#include "ai_main.h"

void AIEnter_MP_Stand(bot_state_t* bs);
int AINode_MP_Stand(bot_state_t* bs);
int AINode_MP_DefendTarget(bot_state_t* bs);

// goal choice
int BotMP_CheckEmergencyGoals(bot_state_t* bs);
int BotMP_FindGoal(bot_state_t* bs);
int BotMP_FindGoal_New(bot_state_t* bs);
