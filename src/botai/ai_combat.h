// Perception, aiming, weapon choice, combat movement and the deathmatch think of the built-in
// bots, as the nodes and the goal choice call them.
#pragma once

#include "ai_main.h"

// the host's result of one movement step (host layout)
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

// bits of bot_moveresult_t::flags
#define MOVERESULT_MOVEMENTVIEW    0x1
#define MOVERESULT_SWIMVIEW        0x2
#define MOVERESULT_WAITING         0x4
#define MOVERESULT_MOVEMENTVIEWSET 0x8
#define MOVERESULT_MOVEMENTWEAPON  0x10
#define MOVERESULT_DIRECTMOVE      0x200
// any of the bits by which the host chose the view
#define MOVERESULT_VIEWSET                                                                         \
    (MOVERESULT_MOVEMENTVIEW | MOVERESULT_SWIMVIEW | MOVERESULT_MOVEMENTVIEWSET)

// ---- perception and targeting
int BotFindEnemyMP(bot_state_t* bs, int curenemy, kboolean ignoreViewRestrictions);
int BotCheckEmergencyTargets(bot_state_t* bs);
kboolean BotEntityWithinView(bot_state_t* bs, int client);
kboolean BotEnemyCarryingFlag(int entnum);
gentity_t* BotGetVisibleDamagableScriptMover(bot_state_t* bs);
int BotFindAndAttackEnemy(bot_state_t* bs);

// ---- aiming and the attack decision
void BotAimAtEnemy(bot_state_t* bs);
kboolean BotCheckAttack(bot_state_t* bs);
kboolean BotMoveWhileFiring(int weapon);
void BotUpdateViewAngles(bot_state_t* bs, bot_goal_t* goal, bot_moveresult_t* moveresult);

// ---- weapon choice
void BotChooseWeapon(bot_state_t* bs);
float BotWeaponWantScale(bot_state_t* bs, int weapon);
float BotWeaponRange(bot_state_t* bs, int weapon);
kboolean BotGotEnoughAmmoForWeapon(bot_state_t* bs, int weapon);
kboolean BotWeaponCharged(bot_state_t* bs, int weapon);
int BotBestTargetWeapon(bot_state_t* bs, int targetNum);

// ---- class duties and objective targets
kboolean BotClass_MedicCheckRevives(bot_state_t* bs, int maxtravel, bot_goal_t* goal);
kboolean BotClass_MedicCheckGiveHealth(bot_state_t* bs, int maxTravelTime, bot_goal_t* goal);
kboolean BotClass_LtCheckGiveAmmo(bot_state_t* bs, int maxTravelTime, bot_goal_t* goal);
int BotGetTargetExplosives(team_t team, int* list, int listSize, kboolean ignoreDynamite);
int BotGetTargetsForSatchelCharge(team_t team, int* list, int listSize,
                                  kboolean ignoreSatchelCharge);

// ---- the deathmatch think
void BotDefaultNode(bot_state_t* bs);
int BotFindSpecialGoals(bot_state_t* bs);
void BotCheckVoiceChats(bot_state_t* bs);
void BotMapScripts(bot_state_t* bs);
void BotBattleUseItems(bot_state_t* bs);
void BotUpdateBattleInventory(bot_state_t* bs, int enemy);

// ---- combat movement
void BotSetupForMovement(bot_state_t* bs);
bot_moveresult_t BotAttackMove(bot_state_t* bs, int tfl);
void BotAIBlocked(bot_state_t* bs, bot_moveresult_t* moveresult, kboolean activate);
kboolean BotDirectMoveToGoal(bot_state_t* bs, bot_goal_t* goal, bot_moveresult_t* moveresult);
void BotRoamGoal(bot_state_t* bs, vec3_t goal);
kboolean BotWantsToChase(bot_state_t* bs);
kboolean BotWantsToRetreat(bot_state_t* bs);
kboolean BotCanAndWantsToRocketJump(bot_state_t* bs);
