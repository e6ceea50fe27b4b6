// Voice chats heard and said by the built-in bots, their requests, and the choice of a leader.
#pragma once

#include "ai_main.h"

// Shares the chat ids, the team chat clock and the calls for hearing, saying and querying voice
// chats. The enum values are positions in vchat_idstr, so both must change together. A chat is
// recorded first, and the G_Requested calls can then find it until it expires.
typedef enum
{
    VCHAT_MEDIC,
    VCHAT_NEEDAMMO,
    VCHAT_NEEDBACKUP,
    VCHAT_DYNAMITEPLANTED,
    VCHAT_GREATSHOT,
    VCHAT_HI,
    VCHAT_THANKS,
    VCHAT_FOLLOWME,
    VCHAT_DROPFLAG
} vchatId_t;

typedef struct
{
    // Level time in milliseconds of the last chat let through by BotVoiceChatAfterTeamIdleTime; 0
    // means none yet.
    int last_voice_chat;
} AI_Team_t;

extern AI_Team_t g_aiTeam[4];
extern const char* const vchat_idstr[];

void AI_Team_Init(AI_Team_t* team);
void AI_Team_Init_All_Teams(void);

void BotRecordVoiceChat(int client, int destclient, const char* id, int mode, kboolean noResponse);
void BotCheckVoiceChatResponse(bot_state_t* bs);
void BotVoiceChatAfterIdleTime(int client, const char* id, int mode, int delay, kboolean voiceonly,
                               int idleTime, kboolean forceIfDead);
void BotVoiceChatAfterTeamIdleTime(int client, const char* id, int mode, int delay,
                                   kboolean voiceonly, int idleTime, kboolean forceIfDead);
void BotSendVoiceChat(bot_state_t* bs, const char* id, int mode, int delay, kboolean voiceonly,
                      kboolean forceIfDead);
void BotDelayedVoiceChat(gentity_t* ent);

kboolean G_RequestedHealth(bot_state_t* bs, int client, kboolean clearRequest);
// A client passed as -(client + 1) also clears the request, where G_RequestedHealth has a separate
// argument for that.
kboolean G_RequestedAmmo(bot_state_t* bs, int client);
kboolean G_RequestedFollow(bot_state_t* bs, int client);

int BotGetLeader(bot_state_t* bs, kboolean onlyRequested);
int EntGetNumBotFollowers(int entNum);
void BotSetLeaderTagEnt(bot_state_t* bs, int tag_ent);

int BotEngagementFunc(bot_state_t* bs);
int BotBehaviourFunc(bot_state_t* bs);
int BotObjectiveFunc(bot_state_t* bs);
