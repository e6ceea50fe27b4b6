// The node bot: the server's own bot clients steered along the waypoint graph.
#pragma once

#include "g_bot_nodes.h"
#include "g_local.h"

// states
enum
{
    // The current state is held by the caller; the handlers take a pointer to it and write the new
    // value through that pointer.
    BOTSTATE_DEAD = -1,
    BOTSTATE_IDLE = 0,
    BOTSTATE_MOVE = 1,
    BOTSTATE_ATTACK = 2,
    BOTSTATE_WANDER = 3,
    BOTSTATE_FOLLOW = 4,
    BOTSTATE_GIVE = 5,
    BOTSTATE_REVIVE = 6,
    BOTSTATE_CARRY = 7
};

// movement directions
enum
{
    BOTDIR_NONE = 0,
    BOTDIR_FORWARD = 1,
    BOTDIR_RIGHT = 2,
    BOTDIR_BACK = 3,
    BOTDIR_LEFT = 4
};

// what VKR_CanMove finds ahead
enum
{
    BOTMOVE_BLOCKED = 0,
    BOTMOVE_FREE = 1,
    BOTMOVE_PLAYER = 2,
    BOTMOVE_DOOR = 3
};

// One record per client slot. The combat code finds it with the bot's own entity number, so that
// number must be below MAX_CLIENTS.
typedef struct
{
    int32_t active;
    int16_t mode;
    int16_t skill;
    // The level.time at which the bot lost sight of its enemy, not when it began to fire; 0 means
    // the timer is not running.
    int32_t attackStartTime;
    // BOTDIR_LEFT or BOTDIR_RIGHT while the bot searches for a lost enemy, otherwise 0.
    int16_t dodgeDirection;
    int16_t previousNode;
    int16_t lastNode;
    int16_t currentNode;
    int16_t nextNode;
    int16_t nodeVisits;
    int32_t atNodeEntity;
    // ENTITYNUM_NONE when there is nobody to follow, because 0 is a valid client number.
    int16_t followClient;
    int32_t followTime;
    int16_t giveTarget;
    int16_t giveStep;
    // Counts calls of VKR_LocateEnemy, not milliseconds; each one is weighed as 50 ms against the
    // reaction delay.
    int16_t reactionCount;
    int16_t reviveTarget;
    int16_t giveSubstep;
    int16_t goalNode;
    // The eventTime last seen on each entity, so that an unchanged event is passed over in later
    // scans.
    int32_t lastEventTime[MAX_GENTITIES];
    int32_t wanderUntil;
    int16_t route[VKR_MAX_ROUTE];
    // Setting this to 0 is how death drops the route; the old entries stay in the array.
    int16_t routeCount;
    int16_t linkFlags;
    int32_t stallTime;
    int32_t nearNodeReached;
    int32_t moveDeadline;
    int32_t stallCount;
    int32_t blockedCount;
} vkrBotInfo_t;

extern vkrBotInfo_t vkrBotInfo[MAX_CLIENTS];

void VKR_InitBotInfo(void);
void VKR_ClearBotInfo(int clientNum);
void VKR_UpdateBotInfo(void);
void VKR_Botthink(gentity_t* ent);
// the end of the frame: angles and time into the command, handed to the host, client think
void VKR_BotSubmitCommand(gentity_t* ent, usercmd_t* cmd);
void VKR_BotSendCommand(gentity_t* ent, int* state, usercmd_t* cmd);
kboolean VKR_AddBot(const char* name, const char* team, const char* skill, int playerClass,
                    int playerWeapon, kboolean restoring);
void VKR_BotSaveInfo(int clientNum, int index);
void VKR_BotLoadInfo(void);
void VKR_BotStateActions(gentity_t* ent, int* state, usercmd_t* cmd);
int VKR_CanMove(gentity_t* ent, int direction);
void VKR_BotMove(gentity_t* ent, usercmd_t* cmd, int direction, int linkFlags);
void VKR_BotFaceTowards(gentity_t* ent, const vec3_t point, bool level);
kboolean VKR_BotNeedAmmo(gentity_t* ent);

// the perception and combat side of the node bot
void VKR_BotParseServerCommand(gentity_t* ent, int* state);
void VKR_BotEvents(gentity_t* ent);
kboolean VKR_LocateEnemy(gentity_t* ent);
void VKR_HandleAttackState(gentity_t* ent, int* state, usercmd_t* cmd);
void VKR_HandleDeathState(gentity_t* ent, int* state);
