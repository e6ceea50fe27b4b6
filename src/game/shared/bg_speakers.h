// Speaker scripts: the sound speakers a map places ("sound/maps/<map>.sps"),
// kept in one list of up to 256 that map scripts switch and the client plays.
// The server and client modules have it; the menu module does not.
#pragma once

#include "k_shared.h"

#define MAX_SCRIPT_SPEAKERS 256

typedef enum
{
    S_LT_NOT_LOOPED = 0,
    S_LT_LOOPED_ON = 1,
    S_LT_LOOPED_OFF = 2
} speakerLoopType_t;

typedef enum
{
    S_BT_LOCAL = 0,
    S_BT_GLOBAL = 1,
    S_BT_NOPVS = 2
} speakerBroadcastType_t;

typedef struct
{
    char filename[MAX_QPATH];
    qhandle_t noise;
    vec3_t origin;
    char targetname[32];
    long targetnamehash;
    speakerLoopType_t loop;
    speakerBroadcastType_t broadcast;
    int wait;
    int random;
    int volume;
    int range;
    kboolean activated;
    int nextActivateTime;
    int soundTime;
} bg_speaker_t;

kboolean BG_LoadSpeakerScript(const char* filename);
void BG_ClearScriptSpeakerPool(void);
int BG_NumScriptSpeakers(void);
bg_speaker_t* BG_GetScriptSpeaker(int index);
int BG_GetIndexForSpeaker(const bg_speaker_t* speaker);
kboolean BG_SS_StoreSpeaker(const bg_speaker_t* speaker);
kboolean BG_SS_DeleteSpeaker(int index);
kboolean BG_SS_ParseError(int handle, const char* format, ...) PRINTF_LIKE(2, 3);
