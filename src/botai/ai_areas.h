// Areas of the host navigation for points and entities, goals for entities, the ignore list
// of goals, travel times and small entity tests.
#pragma once

#include "ai_main.h"

// Declares the calls by which bot code asks for navigation areas, handles goals and tests
// entities. Callers pass a bot's state or a plain entity number, and answers come back as an
// integer, a yes or no, a scale, or through a goal or array that the caller owns. The header
// itself holds no state.
#define BOT_MAX_AREA_LIST 50

int BotPointAreaNum(int entnum, vec3_t origin);
// The array and its length travel separately, so numareas must not claim more entries than areas
// has.
int BotFirstReachabilityArea(int entnum, vec3_t origin, int* areas, int numareas,
                             kboolean distCheck);
int BotFirstLadderArea(int entnum, int* areas, int numareas);
int BotReachableBBoxAreaNum(bot_state_t* bs, vec3_t absmin, vec3_t absmax);
int BotGetReachableEntityArea(bot_state_t* bs, int entityNum, bot_goal_t* goal);
int BotGetArea(int entnum);
kboolean BotGoalForEntity(bot_state_t* bs, int entityNum, bot_goal_t* goal, int urgency);
void BotClearGoal(bot_goal_t* goal);
void BotIgnoreGoal(bot_state_t* bs, bot_goal_t* goal, int duration);
// The count goes in by value, so a changed length can only come back as the return value.
int BotReduceListByTravelTime(int* list, int numList, vec3_t destpos, int destarea, int traveltime);
int BotTravelTimeToEntity(bot_state_t* bs, int entnum);
kboolean BotEntityTargetClassnameMatch(int entityNum, const char* classname);
kboolean BotIsConstructible(int team, int toiNum);

kboolean BotDangerousGoal(bot_state_t* bs, bot_goal_t* goal);
kboolean sDoNearbyGoalCheck(bot_state_t* bs, vec3_t loc, gentity_t* target);
kboolean BotFindNearbyGoal(bot_state_t* bs);
kboolean BotFindNearbyTriggerGoal(bot_state_t* bs);
float BotHealthScale(int entnum);
int BotBestSniperSpot(bot_state_t* bs);
int BotBestLandmineSpotingSpot(bot_state_t* bs);
int BotBestMG42Spot(bot_state_t* bs, kboolean force);
int BotGetNumVisibleSniperSpots(bot_state_t* bs);
int BotGetRandomVisibleSniperSpot(bot_state_t* bs);
kboolean BotSeekCover(bot_state_t* bs);
void BotDontAvoid(bot_state_t* bs, const char* itemname);
void BotGoForPowerups(bot_state_t* bs);
