// What the built-in bots ask about their team: team mates, sorts, flags, travel times, defend
// spots around a goal, and the map's extra bot entities.
#pragma once

#include "ai_main.h"

// Declares the questions bots ask about their side and the calls that give team orders; it holds
// prototypes only and keeps no state. Calls made on behalf of one bot take its bot_state_t, while
// those about a whole side, such as BotNumTeamMembers and BotFlagAtBase, take a team number. Calls
// that work on a list of clients take the caller's int array together with a size or length, and
// two flag finders can hand an entity back through a gentity_t pointer argument.
int BotNumTeamMates(bot_state_t* bs, int* list, int maxList);
int BotNumTeamMatesWithTarget(bot_state_t* bs, int targetEntity, int* list, int maxList);
int BotNumTeamMatesWithTargetByClass(bot_state_t* bs, int targetEntity, int* list, int maxList,
                                     int playerType);
int BotNumTeamMatesWithTargetAndCloser(bot_state_t* bs, int targetEntity, int targetArea, int* list,
                                       int maxList, int playerType);
int BotNumTeamMembers(int team);
int BotNumTeamClasses(team_t team, int mpClass, int ignore);
int BotValidTeamLeader(bot_state_t* bs);

float* BotSortPlayersByDistance(vec_t* target, int* list, int numList);
float* BotSortPlayersByTraveltime(int areanum, int* list, int numList);
int BotSortTeamMatesByBaseTravelTime(bot_state_t* bs, int* teammates, int maxteammates);

gentity_t* BotGetEnemyFlagCarrier(bot_state_t* bs);
int BotGetTeamFlagCarrier(bot_state_t* bs);
int BotFlagAtBase(int team, gentity_t** returnEnt);
int BotFindDroppedFlag(gentity_t** returnEnt);
int BotClientTravelTimeToGoal(int client, bot_goal_t* goal);

int BotFindSparseDefendArea(bot_state_t* bs, bot_goal_t* goal, kboolean force);
void BotSpawnSpecialEntities(void);

void BotSayTeamOrder(bot_state_t* bs, int toclient);
void BotCTFOrders_BothFlagsNotAtBase(bot_state_t* bs);
void BotCTFOrders_FlagNotAtBase(bot_state_t* bs);
void BotCTFOrders_EnemyFlagNotAtBase(bot_state_t* bs);
void BotCTFOrders_BothFlagsAtBase(bot_state_t* bs);
void BotTeamOrders(bot_state_t* bs);
