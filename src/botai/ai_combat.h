// The built-in AI's combat core and think driver: perception, aiming, weapon choice, the
// deathmatch think and combat movement.
#pragma once

#include "ai_main.h"

// the host's answer to one movement step
typedef struct bot_moveresult_s
{
    int failure;
    int type;
    int blocked;
    int blockentity;
    int traveltype;
    int flags;
    int weapon;
    vec3_t movedir;
    vec3_t ideal_viewangles;
} bot_moveresult_t;

// ---- perception and targeting
int BotFindEnemyMP(bot_state_t* bs, int curenemy, kboolean ignoreViewRestrictions);
kboolean BotCheckEmergencyTargets(bot_state_t* bs);
kboolean BotEntityWithinView(bot_state_t* bs, int client);
kboolean BotEnemyCarryingFlag(int entnum);
gentity_t* BotGetVisibleDamagableScriptMover(bot_state_t* bs);

// ---- aiming and the attack decision
void BotAimAtEnemy(bot_state_t* bs);
kboolean BotCheckAttack(bot_state_t* bs);

// ---- weapon choice
void BotChooseWeapon(bot_state_t* bs);
kboolean BotGotEnoughAmmoForWeapon(bot_state_t* bs, int weapon);
kboolean BotWeaponCharged(bot_state_t* bs, int weapon);
float BotWeaponWantScale(bot_state_t* bs, int weapon);
int BotBestTargetWeapon(bot_state_t* bs, int targetNum);

// ---- the think driver
void BotDefaultNode(bot_state_t* bs);
kboolean BotFindSpecialGoals(bot_state_t* bs);

// ---- combat movement
void BotSetupForMovement(bot_state_t* bs);
void BotAIBlocked(bot_state_t* bs, bot_moveresult_t* moveresult, kboolean activate);
kboolean BotDirectMoveToGoal(bot_state_t* bs, bot_goal_t* goal, bot_moveresult_t* moveresult);
void BotRoamGoal(bot_state_t* bs, vec3_t goal);
kboolean BotWantsToRetreat(bot_state_t* bs);

// ---- objectives and class duties
kboolean BotClass_MedicCheckGiveHealth(bot_state_t* bs, int maxTravelTime, bot_goal_t* goal);
int BotGetTargetExplosives(team_t team, int* list, int listSize, kboolean ignoreDynamite);
