// Animation groups and characters: the shared animation pool, the animation
// model records that list a character's animations, the character file reader
// and the character pool. The server and client modules have it; the menu
// module does not.
#pragma once

#include "k_shared.h"

// Sets the fixed capacities and the record layouts for animations, animation scripts and
// characters. A character points to a model record, and a model record lists pointers into the
// shared animation pool, so neither holds its own copy of an animation. The layouts of animation_t
// and bg_character_t depend on BUILD_CLIENT, so the server and client modules cannot exchange
// these records as raw bytes.
#define MAX_ANIMPOOL_SIZE     2560
#define MAX_MODEL_ANIMATIONS  512
#define MAX_HEAD_ANIMS        15
#define MAX_CHARACTERS        16
#define NUM_CHARACTER_CLASSES 7

// Each flag is a separate bit, so they can be combined; a new one needs the next free bit, 0x8.
#define ANIMFL_LADDERANIM 0x1
#define ANIMFL_FIRINGANIM 0x2
#define ANIMFL_REVERSED   0x4

typedef enum
{
    GENDER_MALE = 0,
    GENDER_FEMALE = 1,
    GENDER_NEUTER = 2
} gender_t;

// The file and the name together identify an entry, and a zero or empty file field marks it as
// free. Code that fills an entry must therefore set the file field.
typedef struct
{
#if defined(BUILD_CLIENT)
    qhandle_t mdxFile;
#else
    char mdxFileName[MAX_QPATH];
#endif
    char name[MAX_QPATH];
    int firstFrame;
    int numFrames;
    int loopFrames;
    // Milliseconds per frame, worked out from the fps value in the file, which is not itself
    // stored.
    int frameLerp;
    // Starts out equal to frameLerp; animations with "firing" in their name get 40 instead.
    int initialLerp;
    int moveSpeed;
    int animBlend;
    // initialLerp as derived from fps, plus frameLerp for each frame, plus animBlend. The 40 of a
    // firing animation is not part of it.
    int duration;
    // Taken from the lower-cased name, so it has to be renewed if the name changes.
    int nameHash;
    int flags;
    int movetype;
} animation_t;

typedef struct
{
    int firstFrame;
    int numFrames;
} headAnimation_t;

#define MAX_AISTATES                   4
#define NUM_ANIM_MOVETYPES             28
#define NUM_ANIM_EVENTS                36
#define NUM_ANIM_CONDITIONS            21
#define MAX_ANIM_DEFINES               16
#define MAX_ANIMSCRIPT_ITEMS_PER_MODEL 2048
#define MAX_ANIMSCRIPT_ITEMS           128
#define MAX_ANIMSCRIPT_ANIMCOMMANDS    8

typedef struct
{
    short bodyPart[2];
    short animIndex[2];
    short animDuration[2];
    short soundIndex;
} animScriptCommand_t;

typedef struct
{
    int index;
    int value[2];
} animScriptCondition_t;

typedef struct
{
    int numConditions;
    animScriptCondition_t conditions[NUM_ANIM_CONDITIONS];
    int numCommands;
    animScriptCommand_t commands[MAX_ANIMSCRIPT_ANIMCOMMANDS];
} animScriptItem_t;

typedef struct
{
    int numItems;
    animScriptItem_t* items[MAX_ANIMSCRIPT_ITEMS];
} animScript_t;

// The animation model record: the animation list, then the animation script.
typedef struct animModelInfo_s
{
    char animationGroup[MAX_QPATH];
    char animationScript[MAX_QPATH];
    gender_t gender;
    footstep_t footsteps;
    vec3_t headOffset;
    int version;
    kboolean isSkeletal;
    // Only the first numAnimations pointers belong to the current list. They are not owned: the
    // entries live in animationPool.
    animation_t* animations[MAX_MODEL_ANIMATIONS];
    headAnimation_t headAnims[MAX_HEAD_ANIMS];
    int numAnimations;
    int numHeadAnims;
    // Four states by 28 move types make 112 scripts, and the canned and event scripts add 28 and
    // 36. That is 176 scripts of 128 pointers each, so with 8-byte pointers the tables alone take
    // about 180 KB, too much for a casual local variable.
    animScript_t scriptAnims[MAX_AISTATES][NUM_ANIM_MOVETYPES];
    animScript_t scriptCannedAnims[NUM_ANIM_MOVETYPES];
    animScript_t scriptEvents[NUM_ANIM_EVENTS];
    animScriptItem_t scriptItems[MAX_ANIMSCRIPT_ITEMS_PER_MODEL];
    int numScriptItems;
} animModelInfo_t;

// The character file reader writes these fields by offset with MAX_QPATH as the size, so a shorter
// array among them would be overrun.
typedef struct
{
    char mesh[MAX_QPATH];
    char animationGroup[MAX_QPATH];
    char animationScript[MAX_QPATH];
    char skin[MAX_QPATH];
    char undressedCorpseModel[MAX_QPATH];
    char undressedCorpseSkin[MAX_QPATH];
    char hudhead[MAX_QPATH];
    char hudheadanims[MAX_QPATH];
    char hudheadskin[MAX_QPATH];
    char skinGroup[MAX_QPATH];
    char skinRoot[MAX_QPATH];
} bg_characterDef_t;

typedef struct bg_character_s
{
    // The key that lookups compare, without case. Whether the slot is taken is kept in
    // bg_characterPoolInuse, not in the record.
    char characterFile[MAX_QPATH];
#if defined(BUILD_CLIENT)
    qhandle_t mesh;
    qhandle_t skin;
    qhandle_t headModel;
    qhandle_t headSkin;
    qhandle_t accModels[13];
    qhandle_t accSkins[13];
    qhandle_t gibModels[16];
    qhandle_t undressedCorpseModel;
    qhandle_t undressedCorpseSkin;
    qhandle_t hudhead;
    qhandle_t hudheadskin;
    animation_t hudheadanimations[16];
    qhandle_t bodyDamageSkins[8];
    qhandle_t armsSkins[3];
    qhandle_t headDamageSkins[2];
#endif
    animModelInfo_t* animModelInfo;
} bg_character_t;

extern animation_t animationPool[MAX_ANIMPOOL_SIZE];
extern bg_character_t bg_characterPool[MAX_CHARACTERS];
// Runs parallel to bg_characterPool: index i here speaks for character i there, so the two must be
// cleared and claimed together.
extern kboolean bg_characterPoolInuse[MAX_CHARACTERS];
extern bg_character_t alliedClassCharacters[NUM_CHARACTER_CLASSES];
extern bg_character_t axisClassCharacters[NUM_CHARACTER_CLASSES];

void BG_ClearAnimationPool(void);
kboolean BG_R_RegisterAnimationGroup(const char* filename, animModelInfo_t* animModelInfo);
kboolean BG_ParseCharacterFile(const char* filename, bg_characterDef_t* characterDef);
void BG_ClearCharacterPool(void);
bg_character_t* BG_FindCharacter(const char* characterFile);
bg_character_t* BG_FindFreeCharacter(const char* characterFile);
bg_character_t* BG_GetCharacter(int team, int cls);
bg_character_t* BG_GetCharacterForPlayerstate(const playerState_t* ps);
void BG_RAG_ParseError(int handle, const char* format, ...) PRINTF_LIKE(2, 3);
void BG_PCF_ParseError(int handle, const char* format, ...) PRINTF_LIKE(2, 3);

#if defined(BUILD_CLIENT)
// The animation group reader treats a result of zero as a failed load.
qhandle_t trap_R_RegisterModel(const char* name);
#endif
