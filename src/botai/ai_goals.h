// Goal choice of the built-in bots: the emergency check that runs first, the sorted candidate
// list (bot_findgoal 0) and the ordered search (bot_findgoal 1).
#pragma once

#include "ai_main.h"

// ---- emergencies and class duties
int BotMP_CheckEmergencyGoals(bot_state_t* bs);
kboolean BotMP_CheckClassActions(bot_state_t* bs);

// ---- shared by both searches
kboolean BotGoalInactiveForTeam(const gentity_t* ent, int team);
int BotGoalPriorityForTeam(const gentity_t* ent, int team);
kboolean BotTriggerCarriesTeamFlag(const gentity_t* trigger, int team);
// not reserved for the other team and not full
kboolean BotMineAreaOpen(const gentity_t* area, int team);
int BotGoalTravelTime(bot_state_t* bs, int area);
void BotBoxCentre(const vec3_t mins, const vec3_t maxs, vec3_t centre);
// the area's centre dropped up to 512 units with the bot's box
void BotDropAreaCentre(bot_state_t* bs, int area, vec3_t point);
// a planting point inside the landmine area into the goal; false when four tries missed
kboolean BotMinePoint(bot_state_t* bs, const gentity_t* area, bot_goal_t* goal);

// ---- the candidate list
typedef enum
{
    BFG_FOLLOW_LEADER,
    BFG_CONSTRUCT,
    BFG_TRIGGER,
    BFG_DESTRUCTION_EXPLOSIVE,
    BFG_DESTRUCTION_BUILDING,
    BFG_MG42_REPAIR,
    BFG_MINE,
    BFG_ATTRACTOR,
    BFG_SNIPERSPOT,
    BFG_MG42,
    BFG_SCANFORMINES,
    BFG_DESTRUCTION_SATCHEL,
    BFG_NUMBOTGOALTYPES
} botgoalFindType_t;

typedef struct
{
    gentity_t* ent;
    botgoalFindType_t type;
    kboolean ignore;
    int priority;
    int defaultPriority;
    int numPlayers;
} botgoalFind_t;

typedef enum
{
    BPG_FAILED,
    BPG_NEWGOAL,
    BPG_ALREADYDOING
} botMPpg_t;

#define MAX_BOT_FIND_GOALS 32

extern const int botgoalPriorities_Standard[BFG_NUMBOTGOALTYPES];
extern const int botgoalPriorities_Engineer[BFG_NUMBOTGOALTYPES];
extern const int botgoalPriorities_CovertOps[BFG_NUMBOTGOALTYPES];
extern const int botgoalMaxCloser[BFG_NUMBOTGOALTYPES];

int BotMP_FindGoal_New(bot_state_t* bs);
int BotMP_FindGoal_BuildGoalList(bot_state_t* bs, botgoalFind_t* pGoals, int maxGoals);
int BotMP_FindGoals_Sort_Standard(const void* a, const void* b);
int BotMP_FindGoals_Sort_Engineer(const void* a, const void* b);
int BotMP_FindGoals_Sort_CovertOps(const void* a, const void* b);
int BotMP_FindGoal_ClassForGoalType(botgoalFindType_t type);
botMPpg_t BotMP_FindGoal_ProcessGoal(bot_state_t* bs, botgoalFind_t* bg, bot_goal_t* target_goal);
void BotMP_FindGoal_PostProcessGoal(bot_state_t* bs, botgoalFind_t* bg, bot_goal_t* goal);
kboolean BotMP_AlreadyDoing_FastOut(bot_state_t* bs, botgoalFind_t* bg);

// ---- the ordered search
int BotMP_FindGoal(bot_state_t* bs);

// the module's scratch goal: candidates are built here and copied to target_goal when taken
extern bot_goal_t botGoalScratch;
