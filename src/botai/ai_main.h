// The built-in bot AI: one state record per client slot and the module-wide AI state.
#pragma once

#include "ai_calls.h"
#include "g_local.h"

// Tied to MAX_CLIENTS so that a valid client number can index botstates directly; lowering it on
// its own would leave the high slots without a record.
#define MAX_BOTSTATES           MAX_CLIENTS
// Counts the closing zero, so a path or team text of at most 143 characters fits.
#define MAX_CHARACTERISTIC_PATH 144
#define MAX_BOT_VCHATS          16
#define MAX_BOT_IGNORE_GOALS    32
#define MAX_BOT_DEFAULT_VALUES  64
// Every entry of g_botDefaultValues carries a name buffer of this size, so the table of 64 spends
// 64 * 512 = 32768 bytes on names alone.
#define MAX_BOT_NAME_LENGTH     512
#define MAX_BOT_ACCUM           8

// indexes of bot_state_t::attribs
enum
{
    BOT_REACTION_TIME,
    BOT_AIM_ACCURACY,
    BOT_WIMP_FACTOR,
    // Has to stay last: it is the length of bot_state_t::attribs. With 0, 1 and 2 taken by the
    // entries before it, the array has 3 elements.
    BOT_MAX_ATTRIBUTES
};

typedef enum
{
    // Being 0, this is what a zero-filled record holds in coverSpotType.
    COVER_CHAIN_NONE,
    COVER_CHAIN_NORMAL,
    COVER_CHAIN_NOWHERE_TO_GO
} coverChainSpot_t;

typedef enum
{
    // Starting at -1 makes the next entry 0 and BSA_QUITSCRIPT 3. A record cleared with zeros
    // therefore reads as BSA_IGNOREENEMIES, and "no value" has to be written explicitly.
    BSA_NOVALUE = -1,
    BSA_IGNOREENEMIES,
    BSA_MAINTAINSCRIPT,
    BSA_NOCHASE,
    BSA_QUITSCRIPT
} scriptAutonomy_t;

typedef enum
{
    FOLLOW_LINE,
    FOLLOW_LINE_CROUCH,
    FOLLOW_SEEKCOVER,
    FOLLOW_SEEKCOVER_FAR
} followModes_t;

typedef enum
{
    BSMT_DEFAULT,
    BSMT_WALKING,
    BSMT_CROUCHING
} botScriptMovetype_t;

// bits of bot_state_t::flags read here
#define BFL_SPRINT 0x100
// bits of bot_script_t::flags read here
#define BSFL_LOGGING 0x2
// The flags are single bits and combine: crouching with logging on is 0x20 | 0x2 = 0x22. Test them
// with &, not with ==.
#define BSFL_CROUCH  0x20
#define BSFL_PRONE   0x40

// goal record shared with the host bot system: ordered, no padding
typedef struct bot_goal_s
{
    vec3_t origin;
    int32_t areanum;
    // Both corners are relative to origin, not world positions: BotCreateWayPoint stores -8 and 8
    // here whatever the place of the waypoint.
    vec3_t mins;
    vec3_t maxs;
    int32_t entitynum;
    int32_t number;
    int32_t flags;
    int32_t iteminfo;
    int32_t urgency;
    int32_t goalEndTime;
} bot_goal_t;
// Three vectors of 12 bytes and seven 32-bit integers make 36 + 28 = 64. Adding or widening a
// field stops the build here, but swapping two fields of equal size would still pass, so the order
// has to be guarded by hand.
static_assert(sizeof(bot_goal_t) == 64, "bot_goal_t is shared with the host");

// the elementary actions of one think, as the host returns them
typedef struct bot_input_s
{
    float thinktime;
    vec3_t dir;
    float speed;
    vec3_t viewangles;
    int32_t actionflags;
    int32_t weapon;
} bot_input_t;

// action bits of bot_input_t::actionflags
#define ACTION_ATTACK      0x1
#define ACTION_USE         0x2
#define ACTION_RESPAWN     0x4
#define ACTION_JUMP        0x8
// Shares bit 0x8 with ACTION_JUMP, as ACTION_MOVEDOWN shares 0x10 with ACTION_CROUCH, so a reader
// of actionflags cannot tell which of the two was asked for.
#define ACTION_MOVEUP      0x8
#define ACTION_CROUCH      0x10
#define ACTION_MOVEDOWN    0x10
#define ACTION_MOVEFORWARD 0x20
#define ACTION_MOVEBACK    0x40
#define ACTION_MOVELEFT    0x80
#define ACTION_MOVERIGHT   0x100
// A bit of its own: a test for ACTION_JUMP alone does not catch it.
#define ACTION_DELAYEDJUMP 0x200
#define ACTION_TALK        0x400
#define ACTION_GESTURE     0x800
#define ACTION_WALK        0x1000
#define ACTION_RELOAD      0x2000
#define ACTION_PRONE       0x4000

// an entity as handed to the host bot system each bot frame
typedef struct bot_entitystate_s
{
    int type;
    int flags;
    vec3_t origin;
    vec3_t angles;
    vec3_t old_origin;
    vec3_t mins;
    vec3_t maxs;
    int groundent;
    int solid;
    int modelindex;
    int modelindex2;
    int frame;
    int event;
    int eventParm;
    int powerups;
    int weapon;
    int legsAnim;
    int torsoAnim;
} bot_entitystate_t;

typedef struct bot_settings_s
{
    // The texts are stored inside the structure, so assigning one bot_settings_t to another copies
    // them and leaves no pointer to the source.
    char characterfile[MAX_CHARACTERISTIC_PATH];
    float skill;
    char team[MAX_CHARACTERISTIC_PATH];
    int squadNum;
} bot_settings_t;

typedef struct bot_waypoint_s
{
    // Set to 1 when BotCreateWayPoint takes the record from the pool and back to 0 when
    // BotFreeWaypoints returns it.
    int inuse;
    // Holds 31 characters and the closing zero. A longer name is cut on creation, so
    // BotFindWayPoint will not match it by its full text.
    char name[32];
    bot_goal_t goal;
    // Does double duty: it links the free list while the record is in the pool and the owner's
    // list while it is in use, so a record can be in only one of them at a time.
    struct bot_waypoint_s* next;
    // The pool code walks and relinks through next alone and leaves this field null on creation;
    // whoever builds a doubly linked list has to keep it up.
    struct bot_waypoint_s* prev;
} bot_waypoint_t;

typedef struct
{
    int time;
    int id;
    int client;
    int mode;
} bot_chat_t;

typedef struct
{
    int entityNum;
    int areanum;
    vec3_t autonomyPos;
    int expireTime;
} botIgnoreGoal_t;

// Declared ahead because the node function type takes a pointer to the record, while the record
// itself stores such a function in ainode.
struct bot_state_s;
typedef int (*botAINode_t)(struct bot_state_s* bs);

typedef struct
{
    botAINode_t func;
} botMatrixFunc_t;

typedef struct
{
    // Nine node functions; both indexes run from 0 to 2.
    botMatrixFunc_t cells[3][3];
} botMatrix_t;

// Names are enough here, since the script structures below hold only pointers to these two types.
struct bot_script_data_s;
struct bot_script_stack_item_s;

typedef struct
{
    int stackHead;
    int stackChangeTime;
    int eventIndex;
    struct bot_script_stack_item_s* currentItem;
    int id;
    vec3_t playanim_viewangles;
    int scriptNoAttackTime;
    int scriptNoMoveTime;
    int playAnimViewlockTime;
} bot_script_status_t;

typedef struct
{
    struct bot_script_data_s* data;
    // Held by value, so each bot keeps its own progress even where two bots point at the same
    // script data.
    bot_script_status_t status;
    int callIndex;
    int flags;
    int frameFlags;
    int entityNum;
    botScriptMovetype_t moveType;
    fileHandle_t logFile;
    int mg42entnum;
    int weaponType;
    int pauseTime;
    int weaponAutonomy;
    // Separate from the pair of the same name in bot_state_t; writing one leaves the other as it
    // was.
    int movementAutonomy;
    vec3_t movementAutonomyPos;
    // Eight integers, so a script's buffer index has to be within 0 to 7.
    int accumBuffer[MAX_BOT_ACCUM];
} bot_script_t;

typedef struct bot_state_s
{
    int inuse;
    int botthink_residual;
    // Indexes g_entities as well as the player config strings, because clients occupy the first
    // entity slots.
    int client;
    int entitynum;
    // A player state held by value. BotIsDead and BotIsObserver read the movement type here, while
    // BotCarryingFlag reads the live client, so the two can disagree until this one is refreshed.
    playerState_t cur_ps;
    int last_eFlags;
    usercmd_t lastucmd;
    // One entry per entity number, not per client, which makes this one of the larger parts of the
    // record.
    int entityeventTime[MAX_GENTITIES];
    bot_settings_t settings;
    botAINode_t ainode;
    const char* ainodeText;
    // Scales the chance of a random look around in the node steps, so it has to be set before
    // those steps run.
    float thinktime;
    vec3_t origin;
    vec3_t velocity;
    vec3_t eye;
    int areanum;
    int inventory[256];
    // Travel flags handed to the movement calls. BotNodeTravelFlags only adds bits, so a base
    // value has to be assigned before it, or bits from an earlier think remain.
    int tfl;
    int flags;
    int respawn_wait;
    int lasthealth;
    int setupcount;
    int num_deaths;
    int num_kills;
    int lastframe_health;
    float walker;
    float respawn_time;
    float respawnchat_time;
    float chase_time;
    float enemyvisible_time;
    float stand_time;
    float lastchat_time;
    float standfindenemy_time;
    float attackstrafe_time;
    float attackcrouch_time;
    float attackchase_time;
    float attackjump_time;
    float enemysight_time;
    // Time on the trap_AAS_Time clock at which the enemy was first found dead, 0 while no death is
    // noted. BotNodeEnemyWatch drops the enemy once this lies more than 0.3 back.
    float enemydeath_time;
    float enemyposition_time;
    float activate_time;
    float ctfroam_time;
    int arrive_time;
    float teleport_time;
    float camp_time;
    float weaponchange_time;
    float firethrottlewait_time;
    float firethrottleshoot_time;
    vec3_t aimtarget;
    vec3_t enemyvelocity;
    vec3_t enemyorigin;
    int character;
    int ms;
    int gs;
    int cs;
    int ws;
    // Entity number of the current enemy, negative for none. Zero is a valid entity, so clearing
    // the record is not enough to say "no enemy".
    int enemy;
    int lastenemyareanum;
    vec3_t lastenemyorigin;
    // BotNodeEnemyWatch checks for an attack only when this equals cur_ps.weapon, which holds fire
    // while a weapon change is under way.
    int weaponnum;
    vec3_t viewangles;
    // The look steps write the wanted direction here and leave viewangles alone.
    vec3_t ideal_viewangles;
    int ltgtype;
    int teammate;
    bot_goal_t teamgoal;
    float teammessage_time;
    float teamgoal_time;
    bot_goal_t lead_teamgoal;
    float lead_time;
    char teamleader[32];
    int numteammates;
    int flagcarrier;
    char subteam[32];
    // Heads of lists linked through next. Their records come from one pool shared by all bots, and
    // those not given back through BotFreeWaypoints stay unavailable until the pool is rebuilt.
    bot_waypoint_t* checkpoints;
    bot_waypoint_t* patrolpoints;
    bot_waypoint_t* curpatrolpoint;
    int mpTeam;
    int mpClass;
    int mpWeapon;
    int lastClassCheck;
    bot_goal_t target_goal;
    bot_goal_t avoid_goal;
    bot_goal_t alt_goal;
    bot_goal_t nearbygoal;
    bot_goal_t defendgoal;
    bot_goal_t hidegoal;
    bot_goal_t messageGoal;
    bot_goal_t activategoal;
    clientSession_t sess;
    int viewtype;
    int viewchangetime;
    int ignore_specialgoal_time;
    int give_health_time;
    int blockent;
    int blockentTime;
    // Compared with level.time, an integer clock; do not mix it with the float times taken from
    // trap_AAS_Time, such as enemydeath_time.
    int last_fire;
    bot_chat_t vchats[MAX_BOT_VCHATS];
    int altenemy;
    int last_findspecialgoal;
    int last_voice_chat;
    kboolean alreadySaidOutOfAmmo;
    int last_kill_time;
    int shorterm_kill_count;
    int last_checkvoice_health;
    int last_helped_client;
    int last_helped_time;
    int last_checkemergencytargets;
    int last_findspecialgoals;
    int last_findenemy;
    int last_findenemy_enemy;
    int last_SparseDefense;
    int last_avoiddangerarea;
    int last_dangerousgoal;
    int last_botcheckattack;
    int last_botcheckattack_weapon;
    int last_botcheckattack_enemy;
    int last_pain;
    int last_pain_client;
    int last_enemysight;
    int last_heardShooting;
    int last_heardFootSteps;
    int last_attackShout;
    int next_nearbygoal;
    int mobileMG42ProneTime;
    int nextRetreatCheck;
    int lastRetreatTime;
    float retreatLikeliness;
    kboolean shouldRetreat;
    vec3_t defendgoal_origin;
    int leader;
    int leader_tagent;
    vec3_t lastLeaderPosition;
    int lastLeaderMoveTime;
    int leaderStanceChangeTime;
    int lastLeaderStance;
    int avoid_spawnCount;
    botIgnoreGoal_t ignoreGoals[MAX_BOT_IGNORE_GOALS];
    float attribs[BOT_MAX_ATTRIBUTES];
    bot_script_t script;
    int movementAutonomy;
    vec3_t movementAutonomyPos;
    int enteredCurrentAINodeTime;
    aistateEnum_t alertState;
    int alertStateChangeTime;
    int alertStateSetTime;
    int alertStateAllowChangeTime;
    float scriptedFieldOfView;
    float scriptedHearingRange;
    float visionRange;
    float farSeeingRange;
    float closeHearingRange;
    int scriptedWeapon;
    kboolean scriptedSleep;
    kboolean movementFailedBadly;
    int scriptAnimTime;
    int whenToFindNewCombatSpot;
    int seekCoverSpot;
    kboolean amIHiding;
    int toggleHidingTime;
    g_serverEntity_t* scriptedCoverSpot;
    int lastSeekCoverSpots[3];
    coverChainSpot_t coverSpotType;
    float speedCoefficient;
    kboolean isBotSelectable;
    kboolean overrideMovementScripts;
    gentity_t* indicator;
    kboolean isPOW;
    int reconInfo;
    int returnToLeader;
    int commandedWeapon;
    int haveQueuedCmd;
    int queuedAction;
    int queuedEntity;
    int queuedSource;
    vec3_t queuedLoc;
    vec3_t queuedPlayerLoc;
    scriptAutonomy_t scriptAutonomy;
    followModes_t followMode;
    int nextFollowModeTime;
    // Pointers rather than tables, so bots can share one matrix; a change to a shared one reaches
    // each bot that points to it.
    botMatrix_t* objectiveMatrix;
    botMatrix_t* behaviourMatrix;
    botMatrix_t* engagementMatrix;
    int lastAttackShared;
    float fireRate;
    int fireRateCheckTime;
    int minFireRateCycleTime;
    int maxFireRateCycleTime;
    kboolean arrived;
    int clientCheckTime;
} bot_state_t;

// ---- the per-bot default attribute file

typedef enum
{
    // The values index g_botDefaultKeys, so the strings there have to follow this order.
    e_BOT_NAME,
    e_BOT_REACTION_TIME,
    e_BOT_AIM_ACCURACY,
    e_BOT_WIMP_FACTOR,
    e_SETSPEEDCOEFFICIENT,
    e_SETFIRERATE,
    e_SETFIRECYCLETIME,
    e_SETFIELDOFVIEW,
    e_SETHEARINGRANGE,
    e_SETCLOSEHEARINGRANGE,
    e_SETVISIONRANGE,
    e_SETFARSEEINGRANGE,
    e_SETMOVEMENTAUTONOMY,
    e_SETWEAPONAUTONOMY,
    // Comes out as 14 and sizes g_botDefaultKeys; new keys go before it, together with their
    // string.
    MAX_BOT_DEFAULT_KEYS
} botDefaultKeyEnum;

typedef struct
{
    char m_botName[MAX_BOT_NAME_LENGTH];
    float m_reactionTime;
    float m_aimAccuracy;
    float m_wimpFactor;
    float m_speedCoefficient;
    float m_fireRate;
    // Two fields face the single key e_SETFIRECYCLETIME, so keys and fields cannot be paired by
    // position: field of view is key 7 but, counted from 0, field 8.
    int m_minFireRateCycleTime;
    int m_maxFireRateCycleTime;
    float m_scriptedFieldOfView;
    float m_scriptedHearingRange;
    float m_closeHearingRange;
    float m_visionRange;
    float m_farSeeingRange;
    int m_movementAutonomy;
    int m_weaponAutonomy;
} BotDefaultAttributes_t;

extern const char* const g_botDefaultKeys[MAX_BOT_DEFAULT_KEYS];
extern BotDefaultAttributes_t g_botDefaultValues[MAX_BOT_DEFAULT_VALUES];
// Must not pass MAX_BOT_DEFAULT_VALUES, or a loop up to it would run off the table.
extern int g_botDefaultValueCount;
extern int g_loadedDefaultBotAttributes;

// ---- module-wide state

extern bot_state_t botstates[MAX_BOTSTATES];
extern int ai_numbots;
extern float regularupdate_time;
// per-frame time counters of the AI (milliseconds, kept under bot_profile 1)
extern int botTime_EmergencyGoals;
extern int botTime_FindGoals;
extern int botTime_FindEnemy;

extern vmCvar_t bot_thinktime;
extern vmCvar_t bot_profile;
extern vmCvar_t bot_verbose;
extern vmCvar_t memorydump;
extern vmCvar_t bot_findgoal;

// ---- life of a record
int BotAISetupClient(int client, bot_settings_t* settings);
void BotResetState(bot_state_t* bs);
int BotAILoadMap(int restart);

// ---- thinking
int BotAI(int client, float thinktime);
void BotUpdateInput(bot_state_t* bs, int time);
void BotInputToUserCommand(bot_state_t* bs, bot_input_t* bi, usercmd_t* ucmd, int* delta_angles,
                           int time);
void BotChangeViewAngles(bot_state_t* bs, float thinktime);
// Takes the angle by value and returns the result, so the caller has to store it.
float BotChangeViewAngle(float angle, float ideal_angle, float speed);
int BotTravelFlagsForClient(int client);
void BotScheduleBotThink(void);
void BotGetInitialAttributes(bot_state_t* bs);
void BotAIRegularUpdate(void);
void BotPreProcessAI(void);
void BotInterbreeding(void);

// ---- default attributes
void ParseBotDefaultAttributes(const char* fileName);
void BotSetUpCharacter(bot_state_t* bs);
void BotSetCharacterAttributes(bot_state_t* bs, BotDefaultAttributes_t* defaults);

// ---- queries and small functions
int BotAI_GetClientState(int clientNum, playerState_t* state);
int BotAI_GetEntityState(int entityNum, entityState_t* state);
int BotAI_GetSnapshotEntity(int clientNum, int sequence, entityState_t* state);
void BotAI_BotInitialChat(bot_state_t* bs, const char* type, ...);
int BotAI_GetNumBots(void);
void BotAI_SetNumBots(int numbots);
gentity_t* BotFindEntity(gentity_t* from, int fieldofs, char* match);
bot_state_t* FindBotByName(const char* botName);
void BotRecordAttack(int src, int dest);
void BotRecordTeamDeath(int client);
void G_SetAASBlockingEntity(gentity_t* ent, int blocking);
void BotDebug(int clientNum);
void BotDebugViewClient(int client);
void GetBotAutonomies(int clientNum, int* weapAutonomy, int* moveAutonomy);
void GetBotAmmo(int clientNum, int* weapon, int* ammo, int* ammoclip);

// ---- class and weapon choice (ai_classes.cpp), the deathmatch think (ai_dmq3.cpp)
int BotSuggestClass(bot_state_t* bs, int team);
int BotSuggestWeapon(bot_state_t* bs, int team);
int BotDeathmatchAI(bot_state_t* bs, float thinktime);
int BotSetupDeathmatchAI(void);
