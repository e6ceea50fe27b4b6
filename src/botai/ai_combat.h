// The built-in bots' fighting core and their per-think driver: perception and enemy choice,
// weapon choice, aiming and the attack decision, battle movement, class choice and class
// duties, the think driver with its game hooks, and team orders given in chat.
#pragma once

#include "ai_main.h"
#include "g_bot_utils.h"

// ---- host records of the bot system, as this module lays them out

typedef struct
{
    // DAMAGETYPE_RADIAL marks damage that spreads around the impact point, and radius has meaning
    // for such a projectile.
    int damagetype;
    float radius;
} projectileinfo_t;

// radial damage of a projectile
#define DAMAGETYPE_RADIAL 2

typedef struct
{
    int valid;
    int number;
    // Check for 0 before dividing a distance by this: an instant hit has no flight time by which
    // to lead a moving target.
    float speed; // projectile speed; 0 for instant hit
    float hspread;
    float vspread;
    // These components lie along the shooter's own axes, not the world's, so they must be turned
    // by the view angles before being added to a position.
    vec3_t offset; // muzzle offset: forward, right, up
    projectileinfo_t proj;
} weaponinfo_t;

// Filled by the host in trap_BotMoveToGoal or by hand in BotDirectMoveToGoal. Since the host
// writes through its address, field order and sizes are a contract with the host. An all-zero
// record means no obstacle and no view or weapon request, and BotAttackMove returns that when it
// has nothing to report.
typedef struct bot_moveresult_s
{
    int failure;
    int type;
    // While this is 0, BotAIBlocked starts no new reaction and does not look at blockentity.
    int blocked;
    // An entity number. Values below MAX_CLIENTS are players and get a different reaction from
    // doors and other movers.
    int blockentity;
    int traveltype;
    int flags;
    int weapon;
    // BotAIBlocked drops the vertical part and sidesteps at right angles to the rest. A nearly
    // vertical or zero direction gives it nothing to work with, so it draws a random heading
    // instead.
    vec3_t movedir;
    vec3_t ideal_viewangles;
} bot_moveresult_t;

// bits of bot_moveresult_t::flags
#define MOVERESULT_MOVEMENTVIEW    0x1
#define MOVERESULT_SWIMVIEW        0x2
// Not a view bit, so MOVERESULT_VIEWSET leaves it out: that mask is 0x1 + 0x2 + 0x8 = 0xB.
#define MOVERESULT_WAITING         0x4
#define MOVERESULT_MOVEMENTVIEWSET 0x8
#define MOVERESULT_MOVEMENTWEAPON  0x10
// BotDirectMoveToGoal sets this bit as the literal 0x200, so the two must be changed together.
#define MOVERESULT_DIRECTMOVE      0x200
// any of the bits by which the host chose the view
#define MOVERESULT_VIEWSET                                                                         \
    (MOVERESULT_MOVEMENTVIEW | MOVERESULT_SWIMVIEW | MOVERESULT_MOVEMENTVIEWSET)

// The movement state a bot hands to the host before asking it to move. BotSetupForMovement zeroes
// it and then fills it from the player state. A field added here stays 0 until it is set there,
// and the layout must agree with what trap_BotInitMoveState reads.
typedef struct bot_initmove_s
{
    vec3_t origin;
    vec3_t velocity;
    vec3_t viewoffset;
    int entitynum;
    int client;
    float thinktime;
    int presencetype;
    vec3_t viewangles;
    // Starts at 0 and collects separate bits: 2 for standing on something, 0x10 and 0x20 for timed
    // movement states still running, 0x100 for a walking bot.
    int or_moveflags;
    int areanum;
} bot_initmove_t;

// the host's movement prediction
typedef struct aas_clientmove_s
{
    vec3_t endpos;
    int endarea;
    vec3_t velocity;
    int trace_ent;
    // Says why the prediction ended. Callers pass a mask of the events that may stop it, then
    // compare this field for equality with single values, so a widened mask also needs its new
    // value handled after the call.
    int stopevent;
    int presencetype;
    int endcontents;
    float time;
    int frames;
} aas_clientmove_t;

#define MAX_MATCHVARIABLES 8
// Counts the terminating zero, so at most 149 characters of a chat line fit.
#define MAX_MESSAGE_SIZE   150

// Copying a bot_match_t copies ptr but not the text behind it, so the copy refers to the same
// buffer as the first record and is good only as long as that buffer is.
typedef struct
{
    char* ptr;
    int length;
} bot_matchvariable_t;

typedef struct bot_match_s
{
    char string[MAX_MESSAGE_SIZE];
    int type;
    int subtype;
    bot_matchvariable_t variables[MAX_MATCHVARIABLES];
} bot_match_t;

// player classes
enum
{
    // Numbered by position from 0 to 4. A class inserted in the middle would shift the ones after
    // it.
    BOT_CLASS_SOLDIER,
    BOT_CLASS_MEDIC,
    BOT_CLASS_ENGINEER,
    BOT_CLASS_FIELDOPS,
    BOT_CLASS_COVERTOPS
};

// movement flags of a player state read by the bots
#define PMF_BOT_DUCKED 0x1

// inventory slots kept by the driver
#define INVENTORY_HEALTH      48
#define ENEMY_HORIZONTAL_DIST 200
#define ENEMY_HEIGHT          201
#define GOAL_TRAVELTIME       204

// characteristics of the host character files
#define CHARACTERISTIC_GENDER          1
// Read within 0 to 1. In BotAttackMove a value below 0.2 means no battle movement at all, and one
// above 0.7 makes the strafe rhythm irregular.
#define CHARACTERISTIC_ATTACK_SKILL    2
#define CHARACTERISTIC_REACTIONTIME    6
#define CHARACTERISTIC_AIM_ACCURACY    7
#define CHARACTERISTIC_AIM_ACCURACY_RL 10
#define CHARACTERISTIC_AIM_ACCURACY_GR 11
#define CHARACTERISTIC_AIM_ACCURACY_FT 12
#define CHARACTERISTIC_AIM_SKILL       16
#define CHARACTERISTIC_AIM_SKILL_RL    17
#define CHARACTERISTIC_AIM_SKILL_GR    18
#define CHARACTERISTIC_SCOPE_SWAY      20
// Serves twice in BotAttackMove: as the chance to begin crouching and, times 5, as the seconds the
// crouch lasts. A value of 0.4 gives a 40 percent chance and a 2 second crouch.
#define CHARACTERISTIC_CROUCHER        36
// Scaled by 0.05 before use, so even the top value of 1 gives only a 5 percent chance of a jump in
// one think.
#define CHARACTERISTIC_JUMPER          37
#define CHARACTERISTIC_ALERTNESS       45
#define CHARACTERISTIC_FIRETHROTTLE    47

// long-term goal kinds of chat orders
enum
{
    // Being 0, this is what a cleared goal kind reads as. The others follow by position up to 11
    // for LTG_KILL.
    LTG_NONE,
    LTG_TEAMHELP,
    LTG_TEAMACCOMPANY,
    LTG_DEFENDKEYAREA,
    LTG_GETFLAG,
    LTG_RUSHBASE,
    LTG_RETURNFLAG,
    LTG_CAMP,
    LTG_CAMPORDER,
    LTG_PATROL,
    LTG_GETITEM,
    LTG_KILL
};

// Battle movement does not read this variable; it takes the mode from g_gametype.integer.
extern int gametype;
// The highest model index BotAIBlocked accepts for a door. As indices start at 1 there, a value of
// 0 keeps bots from opening any door that blocks them.
extern int max_bspmodelindex;
extern vec3_t lastteleport_origin;
extern float lastteleport_time;
extern vmCvar_t bot_rocketjump;
extern vmCvar_t bot_grapple;
extern vmCvar_t bot_fastchat;
extern vmCvar_t bot_nochat;
extern vmCvar_t bot_testrchat;

#define MAX_NODESWITCHES 10
// Valid rows are 0 to MAX_NODESWITCHES, and each holds up to 143 characters and a terminating
// zero.
extern char nodeswitch[MAX_NODESWITCHES + 1][144];
extern int numnodeswitches;

// ---- perception and targeting
int BotFindEnemyMP(bot_state_t* bs, int curenemy, kboolean ignoreViewRestrictions);
// No capacity is passed for sorted, so the caller must provide an array large enough for the
// clients that may be listed.
void BotSortClientsByDistance(vec3_t srcpos, int* sorted, kboolean hasPanzer);
kboolean BotEntityWithinView(bot_state_t* bs, int viewEnt);
kboolean BotHasWeaponWithRange(bot_state_t* bs, float dist);
kboolean BotIsValidTarget(bot_state_t* bs, int target, int curenemy);
void BotFindEnemies(bot_state_t* bs, int* dangerSpots, int* dangerSpotCount);
int BotFindAndAttackEnemy(bot_state_t* bs);
int BotEnemyFire(bot_state_t* bs);
kboolean EnemyIsCloseEnoughToFight(bot_state_t* bs);
kboolean BotEnemyCarryingFlag(int entnum);
gentity_t* BotGetVisibleDamagableScriptMover(bot_state_t* bs);
kboolean ChangeBotAlertState(bot_state_t* bs, aistateEnum_t newAlertState, kboolean force);
void BotUpdateAlertStateSquadSensingInfo(bot_state_t* bs, kboolean canSeeTarget);
void BotShareLastAttacked(bot_state_t* bs);
int BotLastAttacked(bot_state_t* bs);
int BotLastHurt(bot_state_t* bs);
void BotUpdateReconInfo(bot_state_t* bs);
int BotCheckEmergencyTargets(bot_state_t* bs);
float* BotGetEye(int entnum);
float BotGetReactionTime(bot_state_t* bs);
float BotGetEntitySurfaceSoundCoefficient(int clientNum);

// ---- aiming and the attack decision
void BotAimAtEnemy(bot_state_t* bs);
void BotAimAtEnemySP(bot_state_t* bs);
kboolean BotCheckAttack(bot_state_t* bs);
void BotGetAimAccuracySkill(bot_state_t* bs, float* outAimAccuracy, float* outAimSkill);
float BotNoLeaderPenalty(bot_state_t* bs);
kboolean BotThrottleWeapon(int weapon);
// A false answer makes BotAttackMove crouch and hold its place instead of strafing.
kboolean BotMoveWhileFiring(int weapon);
void BotUpdateViewAngles(bot_state_t* bs, bot_goal_t* goal, bot_moveresult_t* moveresult);
float swayrand(float x, float y);

// ---- weapon choice
int BotBestFightWeapon(bot_state_t* bs);
void BotChooseWeapon(bot_state_t* bs);
void BotCycleWeapon(bot_state_t* bs);
int BotBestTargetWeapon(bot_state_t* bs, int targetNum);
kboolean BotGotEnoughAmmoForWeapon(bot_state_t* bs, int weapon);
kboolean BotWeaponCharged(bot_state_t* bs, int weapon);
float BotWeaponWantScale(bot_state_t* bs, int weapon);
float BotWeaponRange(bot_state_t* bs, int weapon);
int BotTeamMatesNearEnemy(bot_state_t* bs);
kboolean BotScopedWeapon(int weapon);
kboolean BotWeaponOnlyUseIfInInRange(int weapon);
float BotWeaponClosestDist(int weapon);
// the weapon in the 64-bit set (numbers above 63 are never held)
kboolean BotHoldsWeapon(const bot_state_t* bs, int weapon);

// ---- combat movement, roaming and blocked handling
void BotSetupForMovement(bot_state_t* bs);
bot_moveresult_t BotAttackMove(bot_state_t* bs, int tfl);
// With activate false a blocking door is not tried but merely sidestepped. A null moveresult is
// accepted.
void BotAIBlocked(bot_state_t* bs, bot_moveresult_t* moveresult, kboolean activate);
// On kfalse no movement has been ordered and moveresult is untouched, so the caller can go on to
// another way of moving. On ktrue the old contents of moveresult are gone.
kboolean BotDirectMoveToGoal(bot_state_t* bs, bot_goal_t* goal, bot_moveresult_t* moveresult);
void BotRoamGoal(bot_state_t* bs, vec3_t goal);
void BotSetMovedir(vec3_t angles, vec3_t movedir);
void BotModelMinsMaxs(int modelindex, vec3_t mins, vec3_t maxs);
int BotAggression(bot_state_t* bs);
int BotWantsToRetreat(bot_state_t* bs);
int BotWantsToHelp(bot_state_t* bs);
int BotCanAndWantsToRocketJump(bot_state_t* bs);
int TeamPlayIsOn(void);
void BotGoCamp(bot_state_t* bs, bot_goal_t* goal);
int BotWantsToChase(bot_state_t* bs);
void botindicator_think(gentity_t* ent);

// ---- objective targets, class choice and class duties
gentity_t* G_FindDynamiteTargetForTeam(gentity_t* trav, team_t team);
gentity_t* G_FindSatchelChargeTargetForTeam(gentity_t* trav, team_t team);
int BotGetTargetExplosives(team_t team, int* list, int listSize, kboolean ignoreDynamite);
int BotGetTargetsForSatchelCharge(team_t team, int* list, int listSize,
                                  kboolean ignoreSatchelCharge);
int GetTargetExplosives(team_t team, kboolean ignoreDynamite);
int BotGetConstructibles(team_t team, int* list, int listSize, kboolean ignoreBuilt);
kboolean BotCheckNeedEngineer(bot_state_t* bs, team_t team);
// BotSuggestClass and BotSuggestWeapon are declared in ai_main.h
// the goal finders call this with a fourth argument, which does not change the search
kboolean BotClass_MedicCheckRevives(bot_state_t* bs, int maxtravel, bot_goal_t* goal,
                                    kboolean urgent = kfalse);
kboolean BotClass_MedicCheckGiveHealth(bot_state_t* bs, int maxTravelTime, bot_goal_t* goal);
kboolean BotClass_LtCheckGiveAmmo(bot_state_t* bs, int maxTravelTime, bot_goal_t* goal);
kboolean BotClass_CovertOpsCheckDisguises(bot_state_t* bs, int maxTravel, bot_goal_t* goal);

// ---- the think driver, events and game hooks
int BotShutdownDeathmatchAI(void);
void BotDeathmatchAIFirstCalled(bot_state_t* bs);
void BotPowThink(bot_state_t* bs);
int BotDefaultNode(bot_state_t* bs);
int BotFindSpecialGoals(bot_state_t* bs);
void BotCheckEvents(bot_state_t* bs, entityState_t* state);
void BotCheckSnapshot(bot_state_t* bs);
void BotUpdateInventory(bot_state_t* bs);
void BotUpdateBattleInventory(bot_state_t* bs, int enemy);
void BotSetTeleportTime(bot_state_t* bs);
void BotCheckVoiceChats(bot_state_t* bs);
void BotResetNodeSwitches(void);
void BotDumpNodeSwitches(bot_state_t* bs);
void BotCheckAir(bot_state_t* bs);
void BotCheckAlert(bot_state_t* bs);
void BotBattleUseItems(bot_state_t* bs);
void BotMapScripts(bot_state_t* bs);
int BotEntityToActivate(int entitynum);
int BotBattleNewNode(bot_state_t* bs);
void BotSetBlockEnt(int client, int blocker);
void BotMoveToIntermission(int client);
void BotRecordTeamChange(int client);
void BotRecordKill(int client, int enemy);
void BotRecordPain(int client, int enemy, int mod);
void BotRecordDeath(int client, int enemy);
void BotSetPOW(int client, kboolean isPOW);
void BotPickupWeapon(int client, int weaponnum, kboolean alreadyHave);

// ---- team orders in chat
int BotMatchMessage(bot_state_t* bs, char* message);
kboolean BotAddressedToBot(bot_state_t* bs, bot_match_t* match);
float BotGetTime(bot_match_t* match);
kboolean BotGetPatrolWaypoints(bot_state_t* bs, bot_match_t* match);
kboolean BotGetItemTeamGoal(char* goalname, bot_goal_t* goal);
kboolean BotGetMessageTeamGoal(bot_state_t* bs, char* goalname, bot_goal_t* goal);
int FindEnemyByName(bot_state_t* bs, char* name);
int NumPlayersOnSameTeam(bot_state_t* bs);
float BotNearestVisibleItem(bot_state_t* bs, char* itemname, bot_goal_t* goal);
int BotGPSToPosition(char* text, vec3_t position);
void BotMatch_HelpAccompany(bot_state_t* bs, bot_match_t* match);
void BotMatch_DefendKeyArea(bot_state_t* bs, bot_match_t* match);
void BotMatch_Camp(bot_state_t* bs, bot_match_t* match);
void BotMatch_GetItem(bot_state_t* bs, bot_match_t* match);
void BotMatch_Patrol(bot_state_t* bs, bot_match_t* match);
void BotMatch_GetFlag(bot_state_t* bs, bot_match_t* match);
void BotMatch_RushBase(bot_state_t* bs, bot_match_t* match);
void BotMatch_ReturnFlag(bot_state_t* bs, bot_match_t* match);
void BotMatch_JoinSubteam(bot_state_t* bs, bot_match_t* match);
void BotMatch_LeaveSubteam(bot_state_t* bs, bot_match_t* match);
void BotMatch_WhichTeam(bot_state_t* bs, bot_match_t* match);
void BotMatch_CheckPoint(bot_state_t* bs, bot_match_t* match);
void BotMatch_FormationSpace(bot_state_t* bs, bot_match_t* match);
void BotMatch_Dismiss(bot_state_t* bs, bot_match_t* match);
void BotMatch_StartTeamLeaderShip(bot_state_t* bs, bot_match_t* match);
void BotMatch_StopTeamLeaderShip(bot_state_t* bs, bot_match_t* match);
void BotMatch_WhoIsTeamLeader(bot_state_t* bs, bot_match_t* match);
void BotMatch_WhatAreYouDoing(bot_state_t* bs, bot_match_t* match);
void BotMatch_WhatIsMyCommand(bot_state_t* bs, bot_match_t* match);
void BotMatch_WhereAreYou(bot_state_t* bs, bot_match_t* match);
void BotMatch_LeadTheWay(bot_state_t* bs, bot_match_t* match);
void BotMatch_Kill(bot_state_t* bs, bot_match_t* match);
