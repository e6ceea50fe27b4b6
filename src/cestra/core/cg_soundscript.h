// Sound scripts: named sounds with a channel, streaming, looping and range, and up to 16
// files of which one plays at random; played by name, by index or one after another.
#pragma once

#include "cg_local.h"

#define MAX_SCRIPT_SOUNDS          16
#define MAX_SOUND_SCRIPTS          4096
#define MAX_SOUND_SCRIPT_SOUNDS    8192
#define MAX_BUFFERED_SOUND_SCRIPTS 16

typedef struct
{
    char filename[MAX_QPATH];
    sfxHandle_t sfxHandle;
} soundScriptHandle_t;

typedef struct soundScriptSound_s
{
    soundScriptHandle_t sounds[MAX_SCRIPT_SOUNDS];
    int numsounds;
    int lastPlayed;
    struct soundScriptSound_s* next;
} soundScriptSound_t;

typedef struct soundScript_s
{
    int index;
    char name[MAX_QPATH];
    int channel;
    int attenuation;
    kboolean streaming;
    kboolean looping;
    kboolean random;
    int numSounds;
    soundScriptSound_t* soundList;
    struct soundScript_s* nextHash;
} soundScript_t;

void CG_SoundInit(void);
int CG_SoundScriptPrecache(const char* name);
int CG_SoundPlaySoundScript(const char* name, vec3_t org, int entnum, kboolean buffer);
int CG_SoundPlayIndexedScript(int index, vec3_t org, int entnum);
// the server's sound number (its configuration string) of the script with this index; 0 when
// the server has not registered it
int CG_SoundScriptServerIndex(int index);
void CG_UpdateBufferedSoundScripts(void);
int CG_SoundPickOldestRandomSound(soundScript_t* sound, vec3_t org, int entnum);
// whether a script of this name was loaded
kboolean CG_SoundScriptKnown(const char* name);
// empties the queue of scripts waiting to play (map restart)
void CG_ClearBufferedSoundScripts(void);
// forgets every loaded script: the next CG_SoundInit reads the files afresh
void CG_SoundResetScripts(void);
