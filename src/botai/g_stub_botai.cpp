// Stand-in for the built-in bot AI until it lands.
#include "ai_combat.h"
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

int BotCheckEmergencyTargets(bot_state_t* bs)
{
    (void)bs;
    return 0;
}

gentity_t* BotGetVisibleDamagableScriptMover(bot_state_t* bs)
{
    (void)bs;
    return nullptr;
}

int BotFindAndAttackEnemy(bot_state_t* bs)
{
    (void)bs;
    return 0;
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

kboolean BotMoveWhileFiring(int weapon)
{
    (void)weapon;
    return kfalse;
}

void BotUpdateViewAngles(bot_state_t* bs, bot_goal_t* goal, bot_moveresult_t* moveresult)
{
    (void)bs;
    (void)goal;
    (void)moveresult;
}

void BotChooseWeapon(bot_state_t* bs)
{
    (void)bs;
}

float BotWeaponWantScale(bot_state_t* bs, int weapon)
{
    (void)bs;
    (void)weapon;
    return 0;
}

float BotWeaponRange(bot_state_t* bs, int weapon)
{
    (void)bs;
    (void)weapon;
    return 0;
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

int BotBestTargetWeapon(bot_state_t* bs, int targetNum)
{
    (void)bs;
    (void)targetNum;
    return 0;
}

kboolean BotClass_MedicCheckRevives(bot_state_t* bs, int maxtravel, bot_goal_t* goal)
{
    (void)bs;
    (void)maxtravel;
    (void)goal;
    return kfalse;
}

kboolean BotClass_MedicCheckGiveHealth(bot_state_t* bs, int maxTravelTime, bot_goal_t* goal)
{
    (void)bs;
    (void)maxTravelTime;
    (void)goal;
    return kfalse;
}

kboolean BotClass_LtCheckGiveAmmo(bot_state_t* bs, int maxTravelTime, bot_goal_t* goal)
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

int BotGetTargetsForSatchelCharge(team_t team, int* list, int listSize,
                                  kboolean ignoreSatchelCharge)
{
    (void)team;
    (void)list;
    (void)listSize;
    (void)ignoreSatchelCharge;
    return 0;
}

void BotDefaultNode(bot_state_t* bs)
{
    (void)bs;
}

int BotFindSpecialGoals(bot_state_t* bs)
{
    (void)bs;
    return 0;
}

void BotCheckVoiceChats(bot_state_t* bs)
{
    (void)bs;
}

void BotMapScripts(bot_state_t* bs)
{
    (void)bs;
}

void BotBattleUseItems(bot_state_t* bs)
{
    (void)bs;
}

void BotUpdateBattleInventory(bot_state_t* bs, int enemy)
{
    (void)bs;
    (void)enemy;
}

void BotSetupForMovement(bot_state_t* bs)
{
    (void)bs;
}

bot_moveresult_t BotAttackMove(bot_state_t* bs, int tfl)
{
    (void)bs;
    (void)tfl;
    bot_moveresult_t none = {};
    return none;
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

kboolean BotWantsToChase(bot_state_t* bs)
{
    (void)bs;
    return kfalse;
}

kboolean BotWantsToRetreat(bot_state_t* bs)
{
    (void)bs;
    return kfalse;
}

kboolean BotCanAndWantsToRocketJump(bot_state_t* bs)
{
    (void)bs;
    return kfalse;
}
