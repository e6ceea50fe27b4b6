// Animation scripts: which legs and torso animations play for each movement
// type, AI state and event under which conditions, parsed into a character's
// animation model record and played on the player state. The server and
// client modules have it; the menu module does not.
#pragma once

#include "bg_anim_conditions.h"
#include "bg_characters.h"
#include "bg_weapon_anims.h"

// The value reaches BG_GetAnimScriptAnimation as a plain int, so the numbers 0 to 3 are part of
// its interface and the compiler won't catch a movement type passed in its place.
typedef enum
{
    AISTATE_RELAXED = 0,
    AISTATE_QUERY,
    AISTATE_ALERT,
    AISTATE_COMBAT
} aistateEnum_t;

// Legs is 1, torso is 2 and both is 3, so the last value equals the other two ORed together. Keep
// that relation when changing the order. Zero names no body part, which keeps a zero-filled field
// distinct from a real choice.
typedef enum
{
    ANIM_BP_UNUSED = 0,
    ANIM_BP_LEGS,
    ANIM_BP_TORSO,
    ANIM_BP_BOTH
} animBodyPart_t;

// Zero is reserved here too. The real types run from 1 to 27, so a flag such as 1 <<
// ANIM_MT_IDLECRTURNLEFT still fits in one 32-bit int. Since movement code passes plain numbers,
// inserting a value in the middle shifts the meaning of those after it.
typedef enum
{
    ANIM_MT_UNUSED = 0,
    ANIM_MT_IDLE,
    ANIM_MT_IDLECR,
    ANIM_MT_WALK,
    ANIM_MT_WALKBK,
    ANIM_MT_WALKCR,
    ANIM_MT_WALKCRBK,
    ANIM_MT_RUN,
    ANIM_MT_RUNBK,
    ANIM_MT_SWIM,
    ANIM_MT_SWIMBK,
    ANIM_MT_STRAFERIGHT,
    ANIM_MT_STRAFELEFT,
    ANIM_MT_TURNRIGHT,
    ANIM_MT_TURNLEFT,
    ANIM_MT_CLIMBUP,
    ANIM_MT_CLIMBDOWN,
    ANIM_MT_FALLEN,
    ANIM_MT_PRONE,
    ANIM_MT_PRONEBK,
    ANIM_MT_IDLEPRONE,
    ANIM_MT_FLAILING,
    ANIM_MT_SNEAK,
    ANIM_MT_AFTERBATTLE,
    ANIM_MT_IDLETURNRIGHT,
    ANIM_MT_IDLETURNLEFT,
    ANIM_MT_IDLECRTURNRIGHT,
    ANIM_MT_IDLECRTURNLEFT
} scriptAnimMoveTypes_t;

// Unlike the movement types, zero is a real event (pain), so it can't stand for "no event". The
// values reach 35, too many for one 32-bit mask.
typedef enum
{
    ANIM_ET_PAIN = 0,
    ANIM_ET_DEATH,
    ANIM_ET_FIREWEAPON,
    ANIM_ET_FIREWEAPON2,
    ANIM_ET_JUMP,
    ANIM_ET_JUMPBK,
    ANIM_ET_LAND,
    ANIM_ET_DROPWEAPON,
    ANIM_ET_RAISEWEAPON,
    ANIM_ET_CLIMB_MOUNT,
    ANIM_ET_CLIMB_DISMOUNT,
    ANIM_ET_RELOAD,
    ANIM_ET_PICKUPGRENADE,
    ANIM_ET_KICKGRENADE,
    ANIM_ET_QUERY,
    ANIM_ET_INFORM_FRIENDLY_OF_ENEMY,
    ANIM_ET_KICK,
    ANIM_ET_REVIVE,
    ANIM_ET_FIRSTSIGHT,
    ANIM_ET_ROLL,
    ANIM_ET_FLIP,
    ANIM_ET_DIVE,
    ANIM_ET_PRONE_TO_CROUCH,
    ANIM_ET_BULLETIMPACT,
    ANIM_ET_INSPECTSOUND,
    ANIM_ET_SECONDLIFE,
    ANIM_ET_DO_ALT_WEAPON_MODE,
    ANIM_ET_UNDO_ALT_WEAPON_MODE,
    ANIM_ET_DO_ALT_WEAPON_MODE_PRONE,
    ANIM_ET_UNDO_ALT_WEAPON_MODE_PRONE,
    ANIM_ET_FIREWEAPONPRONE,
    ANIM_ET_FIREWEAPON2PRONE,
    ANIM_ET_RAISEWEAPONPRONE,
    ANIM_ET_RELOADPRONE,
    ANIM_ET_TALK,
    ANIM_ET_NOPOWER
} scriptAnimEventTypes_t;

// These values match the middle index of clientConditions. The last one is 20, so
// NUM_ANIM_CONDITIONS must be at least 21.
typedef enum
{
    ANIM_COND_WEAPON = 0,
    ANIM_COND_ENEMY_POSITION,
    ANIM_COND_ENEMY_WEAPON,
    ANIM_COND_UNDERWATER,
    ANIM_COND_MOUNTED,
    ANIM_COND_MOVETYPE,
    ANIM_COND_UNDERHAND,
    ANIM_COND_LEANING,
    ANIM_COND_IMPACT_POINT,
    ANIM_COND_CROUCHING,
    ANIM_COND_STUNNED,
    ANIM_COND_FIRING,
    ANIM_COND_SHORT_REACTION,
    ANIM_COND_ENEMY_TEAM,
    ANIM_COND_PARACHUTE,
    ANIM_COND_CHARGING,
    ANIM_COND_SECONDLIFE,
    ANIM_COND_HEALTH_LEVEL,
    ANIM_COND_FLAILING_TYPE,
    ANIM_COND_GEN_BITFLAG,
    ANIM_COND_AISTATE
} scriptAnimConditions_t;

// Tells whether a condition is held as a set of bits, where several can be on at once, or as one
// plain number.
typedef enum
{
    ANIM_CONDTYPE_BITFLAGS = 0,
    ANIM_CONDTYPE_VALUE
} animScriptConditionTypes_t;

enum
{
    PARSEMODE_DEFINES = 0,
    PARSEMODE_ANIMATION,
    PARSEMODE_CANNED_ANIMATIONS,
    PARSEMODE_STATECHANGES,
    PARSEMODE_EVENTS
};

#define MAX_ANIMSCRIPT_MODELS 32
#define MOUNTED_AAGUN         2

typedef struct
{
    // The fixed array caps the character models at 32.
    animModelInfo_t modelInfo[MAX_ANIMSCRIPT_MODELS];
    // Two ints for each client and condition give 64 bits with 32-bit ints, enough for flag sets
    // that outgrow one word.
    int clientConditions[MAX_CLIENTS][NUM_ANIM_CONDITIONS][2];
    // The sound and assignment hooks are function pointers, so shared code can reach module
    // services without naming a server or client function.
    int (*soundIndex)(const char* name);
    void (*playSound)(int soundIndex, const vec3_t org, int clientNum);
    // Receives both the previous and the new animation number, so a handler can tell a change from
    // a repeat.
    void (*animationAssigned)(playerState_t* ps, animModelInfo_t* model, animBodyPart_t part,
                              int previous, int animation);
} animScriptData_t;

// the data of the parse or playback in progress
extern animScriptData_t* globalScriptData;

// The script text is taken as a non-const buffer, so pass writable memory and not a string
// literal.
void BG_AnimParseAnimScript(animModelInfo_t* animModelInfo, animScriptData_t* scriptData,
                            const char* filename, char* input);
int BG_IndexForString(const char* token, animStringItem_t* strings, kboolean allowFail);
// The offset goes in by pointer, letting one fill position carry over between calls that share a
// buffer.
char* BG_CopyStringIntoBuffer(const char* string, char* buffer, int bufSize, int* offset);
// Control doesn't come back, so statements after a call are not reached. The message is a printf
// format: text that may hold a percent sign belongs in an argument for "%s".
[[noreturn]] void BG_AnimParseError(const char* msg, ...) PRINTF_LIKE(1, 2);
long BG_StringHashValue_Lwr(const char* fname);

// movetype: a scriptAnimMoveTypes_t; event: a scriptAnimEventTypes_t (the
// movement passes plain numbers)
int BG_AnimScriptAnimation(playerState_t* ps, animModelInfo_t* animModelInfo, int movetype,
                           kboolean isContinue);
int BG_AnimScriptCannedAnimation(playerState_t* ps, animModelInfo_t* animModelInfo);
int BG_AnimScriptEvent(playerState_t* ps, animModelInfo_t* animModelInfo, int event,
                       kboolean isContinue, kboolean force);
int BG_ExecuteCommand(playerState_t* ps, animModelInfo_t* animModelInfo,
                      const animScriptCommand_t* scriptCommand, kboolean setTimer,
                      kboolean isContinue, kboolean force);
// Takes an animation number, which is meaningful only with the model it was looked up in.
int BG_PlayAnim(playerState_t* ps, animModelInfo_t* animModelInfo, int animNum,
                animBodyPart_t bodyPart, int forceDuration, kboolean setTimer, kboolean isContinue,
                kboolean force);
int BG_PlayAnimName(playerState_t* ps, animModelInfo_t* animModelInfo, const char* animName,
                    animBodyPart_t bodyPart, kboolean setTimer, kboolean isContinue,
                    kboolean force);
void BG_ClearAnimTimer(playerState_t* ps, animBodyPart_t bodyPart);

// The client number selects a row of clientConditions, so it must lie from 0 to MAX_CLIENTS - 1.
void BG_UpdateConditionValue(int client, int condition, int value, kboolean checkConversion);
// One int is returned although each condition stores two, so a full 64-bit flag set can't come
// back this way; test single bits with BG_GetConditionBitFlag.
int BG_GetConditionValue(int client, int condition, kboolean checkConversion);
kboolean BG_GetConditionBitFlag(int client, int condition, int bitNumber);
void BG_SetConditionBitFlag(int client, int condition, int bitNumber);
void BG_ClearConditionBitFlag(int client, int condition, int bitNumber);

int BG_GetAnimScriptAnimation(int client, animModelInfo_t* animModelInfo, int aistate,
                              int movetype);
int BG_GetAnimScriptEvent(playerState_t* ps, scriptAnimEventTypes_t event);
animation_t* BG_AnimationForString(const char* string, animModelInfo_t* animModelInfo);
const char* BG_GetAnimString(animModelInfo_t* animModelInfo, int anim);
animation_t* BG_GetAnimationForIndex(animModelInfo_t* animModelInfo, int index);
int BG_AnimationIndexForString(const char* string, animModelInfo_t* animModelInfo);
