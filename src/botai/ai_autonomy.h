// Movement autonomy: how far a built-in bot may wander from its anchor, and the autonomy words.
#pragma once

#include "ai_main.h"

// Declares the range tests and word conversions for bot movement, and the one distance they share
// for following a leader. The goal tests combine an anchor from the bot or its script with a range
// that grows with the goal's urgency.
#define BOT_FOLLOW_AUTONOMY_DIST 384

int BotGetMovementAutonomyLevel(bot_state_t* bs);
int BotGetMovementAutonomyPos(bot_state_t* bs, vec3_t pos);
float BotGetMovementAutonomyRange(bot_state_t* bs, bot_goal_t* goal);
float BotGetRawMovementAutonomyRange(bot_state_t* bs);
float BotGetFollowAutonomyDist(void);
kboolean BotPointWithinMovementAutonomy(bot_state_t* bs, bot_goal_t* goal, vec3_t point);
// Unlike the test above, this one applies in every game type and ignores the leader's position.
kboolean BotPointWithinRawMovementAutonomy(bot_state_t* bs, vec3_t point);
kboolean BotGoalWithinMovementAutonomy(bot_state_t* bs, bot_goal_t* goal);
kboolean BotCheckMovementAutonomy(bot_state_t* bs, bot_goal_t* goal);
kboolean BotWithinLeaderFollowDist(bot_state_t* bs);
void sAdjustPointTowardsPlayer(vec3_t playerLoc, vec3_t endPos, kboolean shouldLoop, vec3_t outPos);
float sAngleBetweenVectors(vec3_t a, vec3_t b);

int BotMovementAutonomyForString(const char* string);
int BotWeaponAutonomyForString(const char* string);
const char* BotStringForMovementAutonomy(int value);
const char* BotStringForWeaponAutonomy(int value);
int BotScriptAutonomyForString(const char* string);
