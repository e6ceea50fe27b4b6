// Voice chat lists read from the team voice files, and the queue of chats to play.
#pragma once

#include "bg_characters.h"
#include "cg_local.h"

#define MAX_VOICEFILES      8
#define MAX_VOICECHATS      272
#define MAX_VOICESOUNDS     32
#define MAX_CHATSIZE        64
#define MAX_VOICECHATBUFFER 32

// the modes of a received voice chat
enum
{
    CG_VOICE_ALL = 0,
    CG_VOICE_TEAM = 1,
    CG_VOICE_BUDDY = 2
};

typedef struct
{
    char id[MAX_CHATSIZE];
    int numSounds;
    sfxHandle_t sounds[MAX_VOICESOUNDS];
    char chats[MAX_VOICESOUNDS][MAX_CHATSIZE];
    qhandle_t sprite[MAX_VOICESOUNDS];
} voiceChat_t;

typedef struct
{
    char name[64];
    int gender;
    int numVoiceChats;
    voiceChat_t voiceChats[MAX_VOICECHATS];
} voiceChatList_t;

typedef struct
{
    int clientNum;
    sfxHandle_t snd;
    qhandle_t sprite;
    int voiceOnly;
    char cmd[150];
    char message[150];
    vec3_t origin;
} bufferedVoiceChat_t;

typedef struct
{
    bufferedVoiceChat_t buffer[MAX_VOICECHATBUFFER];
    int time;
    int in;
    int out;
    int currentClient;
} voiceChatBuffer_t;

// list 0 the axis chats, list 1 the allies' chats
extern voiceChatList_t voiceChatLists[MAX_VOICEFILES];
extern voiceChatBuffer_t cgVoiceChats;

void CG_LoadVoiceChats(void);
kboolean CG_ParseVoiceChats(const char* filename, voiceChatList_t* voiceChatList,
                            int maxVoiceChats);
int CG_HeadModelVoiceChats(const char* filename);
void CG_VoiceChat(int mode);
// "vschat": a team system message, as a team voice chat with its colour as a digit; its slot
// is the receiver's own, so the line names no speaker
void CG_SystemVoiceChat(void);
void CG_VoiceChatLocal(int mode, kboolean voiceOnly, int clientNum, int color, const char* cmd,
                       vec3_t origin);
void CG_PlayVoiceChat(bufferedVoiceChat_t* vchat);
void CG_PlayBufferedVoiceChats(void);
