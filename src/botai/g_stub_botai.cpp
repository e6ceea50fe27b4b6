// Stand-in for the built-in bot AI until it lands.
#include "ai_main.h"
#include "ai_nodes.h"
#include "g_local.h"

void BotMoveToIntermission(int client)
{
    (void)client;
}

void BotRecordTeamChange(int client)
{
    (void)client;
}

void BotSetPOW(int entityNum, kboolean isPOW)
{
    (void)entityNum;
    (void)isPOW;
}

void BotSetBlockEnt(int client, int blocker)
{
    (void)client;
    (void)blocker;
}

// ---- called by damage and death ----

void BotRecordPain(int client, int enemy, int mod)
{
    (void)client;
    (void)enemy;
    (void)mod;
}

void BotRecordDeath(int client, int enemy)
{
    (void)client;
    (void)enemy;
}

void BotRecordKill(int client, int enemy)
{
    (void)client;
    (void)enemy;
}

void BotPickupWeapon(int client, int weapon, kboolean alreadyHave)
{
    (void)client;
    (void)weapon;
    (void)alreadyHave;
}

// ---- later parts of the AI that its records call

int BotSuggestClass(bot_state_t* bs, int team)
{
    (void)bs;
    (void)team;
    return 0;
}

int BotSuggestWeapon(bot_state_t* bs, int team)
{
    (void)bs;
    (void)team;
    return 0;
}

int BotDeathmatchAI(bot_state_t* bs, float thinktime)
{
    (void)bs;
    (void)thinktime;
    return 0;
}

void BotSetupDeathmatchAI(void) {}

// ---- combat core and driver (stand-in until it lands)

int BotFindEnemyMP(bot_state_t* bs, int curenemy, kboolean ignoreViewRestrictions)
{
    (void)bs;
    (void)curenemy;
    (void)ignoreViewRestrictions;
    return 0;
}

kboolean BotCheckEmergencyTargets(bot_state_t* bs)
{
    (void)bs;
    return kfalse;
}

kboolean BotEntityWithinView(bot_state_t* bs, int client)
{
    (void)bs;
    (void)client;
    return kfalse;
}

kboolean BotEnemyCarryingFlag(int entnum)
{
    (void)entnum;
    return kfalse;
}

gentity_t* BotGetVisibleDamagableScriptMover(bot_state_t* bs)
{
    (void)bs;
    return nullptr;
}

void BotAimAtEnemy(bot_state_t* bs)
{
    (void)bs;
}

kboolean BotCheckAttack(bot_state_t* bs)
{
    (void)bs;
    return kfalse;
}

void BotChooseWeapon(bot_state_t* bs)
{
    (void)bs;
}

kboolean BotGotEnoughAmmoForWeapon(bot_state_t* bs, int weapon)
{
    (void)bs;
    (void)weapon;
    return kfalse;
}

kboolean BotWeaponCharged(bot_state_t* bs, int weapon)
{
    (void)bs;
    (void)weapon;
    return kfalse;
}

float BotWeaponWantScale(bot_state_t* bs, int weapon)
{
    (void)bs;
    (void)weapon;
    return 0;
}

int BotBestTargetWeapon(bot_state_t* bs, int targetNum)
{
    (void)bs;
    (void)targetNum;
    return 0;
}

void BotDefaultNode(bot_state_t* bs)
{
    (void)bs;
}

kboolean BotFindSpecialGoals(bot_state_t* bs)
{
    (void)bs;
    return kfalse;
}

void BotSetupForMovement(bot_state_t* bs)
{
    (void)bs;
}

void BotAIBlocked(bot_state_t* bs, bot_moveresult_t* moveresult, kboolean activate)
{
    (void)bs;
    (void)moveresult;
    (void)activate;
}

kboolean BotDirectMoveToGoal(bot_state_t* bs, bot_goal_t* goal, bot_moveresult_t* moveresult)
{
    (void)bs;
    (void)goal;
    (void)moveresult;
    return kfalse;
}

void BotRoamGoal(bot_state_t* bs, vec3_t goal)
{
    VectorCopy(bs->origin, goal);
}

kboolean BotWantsToRetreat(bot_state_t* bs)
{
    (void)bs;
    return kfalse;
}

kboolean BotClass_MedicCheckGiveHealth(bot_state_t* bs, int maxTravelTime, bot_goal_t* goal)
{
    (void)bs;
    (void)maxTravelTime;
    (void)goal;
    return kfalse;
}

int BotGetTargetExplosives(team_t team, int* list, int listSize, kboolean ignoreDynamite)
{
    (void)team;
    (void)list;
    (void)listSize;
    (void)ignoreDynamite;
    return 0;
}

// ---- battle, script-marker and movement nodes (stand-in until they land)

int AINode_MP_Battle_Fight(bot_state_t* bs)
{
    (void)bs;
    return ktrue;
}

int AINode_MP_MoveToAutonomyRange(bot_state_t* bs)
{
    (void)bs;
    return ktrue;
}
