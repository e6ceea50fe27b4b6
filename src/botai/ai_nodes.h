// The built-in AI's node machine: each node is an enter function that makes it current and a
// body that runs one think and returns ktrue when the think is complete, kfalse when another
// node was entered (or the node cleared) and its body is to run next in the same think.
#pragma once

#include "ai_combat.h"
#include "ai_main.h"

// bits of bot_state_t::flags owned by the nodes
#define BFL_NODE_SCRATCH 0x40   // meaning chosen by the current node
#define BFL_MG42_MANNED  0x80   // set while a bot works a mounted gun
#define BFL_SNIPING      0x1000 // set while a bot holds a sniper spot

// what the look step did
typedef enum
{
    NODELOOK_HOSTVIEW,  // the host chose the view
    NODELOOK_WAITING,   // the bot waits (looked at a roam point or left the view)
    NODELOOK_WAIT_IDLE, // the bot waits and the roam draw failed
    NODELOOK_ENGAGED,   // the enemy watch fights an enemy
    NODELOOK_FOUGHT,    // a fight exit entered the fight node
    NODELOOK_NEAR,      // near the goal: no enemy watch
    NODELOOK_MOVING     // looked at the goal, a view target, along the move or at a roam point
} botNodeLook_t;

// options of the look step
#define NODELOOK_NO_GOALORIGIN   0x1 // no look at the goal's origin for a direct move
#define NODELOOK_NEAR_GOAL       0x2 // no enemy watch within 32 of the goal
#define NODELOOK_FORGET_POSITION 0x4 // an enemy dropped after its death clears enemyposition_time

// a node's own exit to the fight while the enemy watch sees an enemy: ktrue when it entered one
typedef kboolean (*botFightExit_t)(bot_state_t* bs, bot_goal_t* goal);

// what the enemy watch found
typedef enum
{
    ENEMYWATCH_NONE,
    ENEMYWATCH_ENGAGED,
    ENEMYWATCH_FOUGHT
} botEnemyWatch_t;

// ---- the machine and the steps the nodes share
int BotRunAINodes(bot_state_t* bs);
void BotSetAINode(bot_state_t* bs, botAINode_t node, const char* text);
void BotClearAINode(bot_state_t* bs);
void BotMP_MoveToGoal(bot_state_t* bs, bot_moveresult_t* result, int movestate, bot_goal_t* goal,
                      int travelflags);
kext_t BotDistanceSquaredValue(const vec_t* first, const vec_t* second);
kext_t BotHealthScaleValue(int entnum);
gentity_t* BotNodeEntity(int num);
const float* BotNodeEntityOrigin(int num);
kext_t BotNodeRandom(void);
kext_t BotNodeCentredRandom(void);
kboolean BotNodeLiveness(bot_state_t* bs);
void BotNodeGoalMove(bot_state_t* bs, bot_goal_t* goal, bot_moveresult_t* moveresult);
void BotNodeUnstickMove(bot_state_t* bs);
botEnemyWatch_t BotNodeEnemyWatch(bot_state_t* bs, int options, botFightExit_t fightExit,
                                  bot_goal_t* goal);
void BotNodeLookAt(bot_state_t* bs, const vec3_t from, const vec3_t point);
kboolean BotNodeRoamDraw(bot_state_t* bs);
botNodeLook_t BotNodeLookStep(bot_state_t* bs, bot_goal_t* goal, bot_moveresult_t* moveresult,
                              int options, botFightExit_t fightExit);
void BotNodeReloadCheck(bot_state_t* bs, kboolean afterFireDelay);
void BotNodeTravelFlags(bot_state_t* bs, kboolean rocketJump);
void BotNodeSelfSupply(bot_state_t* bs);

// ---- base nodes
void AIEnter_MP_Intermission(bot_state_t* bs);
int AINode_MP_Intermission(bot_state_t* bs);
void AIEnter_MP_Observer(bot_state_t* bs);
int AINode_MP_Observer(bot_state_t* bs);
void AIEnter_MP_Stand(bot_state_t* bs);
int AINode_MP_Stand(bot_state_t* bs);
void AIEnter_MP_Respawn(bot_state_t* bs);
int AINode_MP_Respawn(bot_state_t* bs);
void AIEnter_MP_Seek_NBG(bot_state_t* bs);
int AINode_MP_Seek_NBG(bot_state_t* bs);
void AIEnter_MP_Seek_ActivateEntity(bot_state_t* bs);
int AINode_MP_Seek_ActivateEntity(bot_state_t* bs);
void AIEnter_MP_AvoidDanger(bot_state_t* bs);
int AINode_MP_AvoidDanger(bot_state_t* bs);
void AIEnter_MP_Battle_Fight(bot_state_t* bs);
void AIEnter_MP_MoveToAutonomyRange(bot_state_t* bs);

// ---- support and target nodes
// ---- support and target nodes
void AIEnter_MP_GiveAmmo(bot_state_t* bs);
int AINode_MP_GiveAmmo(bot_state_t* bs);
void AIEnter_MP_MedicGiveHealth(bot_state_t* bs);
int AINode_MP_MedicGiveHealth(bot_state_t* bs);
void AIEnter_MP_MedicRevive(bot_state_t* bs);
int AINode_MP_MedicRevive(bot_state_t* bs);
void AIEnter_MP_PanzerTarget(bot_state_t* bs);
int AINode_MP_PanzerTarget(bot_state_t* bs);
void AIEnter_MP_AttackTarget(bot_state_t* bs);
int AINode_MP_AttackTarget(bot_state_t* bs);
void AIEnter_MP_FixMG42(bot_state_t* bs);
int AINode_MP_FixMG42(bot_state_t* bs);
void AIEnter_MP_Battle_MobileMG42(bot_state_t* bs);
int AINode_MP_Battle_MobileMG42(bot_state_t* bs);

// ---- spot nodes and the variants of the shared steps they use
kboolean BotNodeGiveUpMove(bot_state_t* bs, bot_goal_t* goal, bot_moveresult_t* moveresult,
                           kboolean searchSpecialGoals, int* result);
kboolean BotNodeNearGoalLook(bot_state_t* bs, bot_goal_t* goal, bot_moveresult_t* moveresult);
void BotNodeSpotDistance(bot_state_t* bs, bot_goal_t* goal, float heightTolerance, vec3_t out);
kboolean BotNodeTeamInactive(bot_state_t* bs, gentity_t* ent);
kboolean BotNodeSpotOccupied(bot_state_t* bs, vec3_t spot);
void AIEnter_MP_MG42Mount(bot_state_t* bs);
int AINode_MP_MG42Mount(bot_state_t* bs);
void AIEnter_MP_MG42Scan(bot_state_t* bs);
int AINode_MP_MG42Scan(bot_state_t* bs);
void AIEnter_MP_ScanForLandmines(bot_state_t* bs);
int AINode_MP_ScanForLandmines(bot_state_t* bs);
void AIEnter_MP_SniperSpot(bot_state_t* bs);
int AINode_MP_SniperSpot(bot_state_t* bs);

// ---- defend and touch nodes
void AIEnter_MP_DefendTarget(bot_state_t* bs);
int AINode_MP_DefendTarget(bot_state_t* bs);
void AIEnter_MP_TouchTarget(bot_state_t* bs);
int AINode_MP_TouchTarget(bot_state_t* bs);

// ---- battle, movement and engineer nodes

// stop events of the movement prediction read by the void node
#define SE_ENTERWATER    32
#define SE_ENTERSLIME    64
#define SE_HITGROUNDAREA 1024
#define SE_VOID_STOPS    5216

void AIEnter_MP_Battle_Chase(bot_state_t* bs);
int AINode_MP_Battle_Chase(bot_state_t* bs);
int AINode_MP_Battle_Fight(bot_state_t* bs);
void AIEnter_MP_Battle_Retreat(bot_state_t* bs);
int AINode_MP_Battle_Retreat(bot_state_t* bs);

void AIEnter_MP_Script_MoveToMarker(bot_state_t* bs);
int AINode_MP_Script_MoveToMarker(bot_state_t* bs);
int AINode_MP_MoveToAutonomyRange(bot_state_t* bs);
void AIEnter_MP_NavigateFromVoid(bot_state_t* bs);
int AINode_MP_NavigateFromVoid(bot_state_t* bs);

void AIEnter_MP_DynamiteTarget(bot_state_t* bs);
int AINode_MP_DynamiteTarget(bot_state_t* bs);
void AIEnter_MP_SatchelChargeTarget(bot_state_t* bs);
int AINode_MP_SatchelChargeTarget(bot_state_t* bs);
void AIEnter_MP_ConstructibleTarget(bot_state_t* bs);
int AINode_MP_ConstructibleTarget(bot_state_t* bs);
void AIEnter_MP_PlantMine(bot_state_t* bs);
int AINode_MP_PlantMine(bot_state_t* bs);
void AIEnter_MP_DisarmDynamite(bot_state_t* bs);
int AINode_MP_DisarmDynamite(bot_state_t* bs);
