// The shared definitions the server skeleton uses, and stand-ins for those not
// built yet (gametype numbers, animation data, characters, the movement's kept
// state). The stand-ins go when the animation, character and movement code
// lands; g_stub_bg.cpp answers their calls until then.
#pragma once

#include "bg_items.h"
#include "bg_playerstate.h"
#include "bg_public.h"
#include "bg_shared_misc.h"
#include "bg_speakers.h"
#include "bg_splines.h"
#include "bg_tracemap.h"
#include "bg_trajectory.h"
#include "bg_weapon_anims.h"
#include "k_math.h"

typedef enum
{
    GT_SINGLE_PLAYER = 0,
    GT_COOP = 1,
    GT_KORV = 2,
    GT_KORV_STOPWATCH = 3,
    GT_KORV_CAMPAIGN = 4,
    GT_KORV_LMS = 5,
    GT_VKR_RESERVED = 6,
    GT_VKR_BODYCOUNT = 7,
    GT_MAX_GAME_TYPE = 8
} gametype_t;

typedef struct animModelInfo_s animModelInfo_t;
typedef int animBodyPart_t;

// animation data of all characters; the module installs the three callbacks
typedef struct
{
    animModelInfo_t* modelInfo[32];
    int clientConditions[MAX_CLIENTS][21][2];
    int (*soundIndex)(const char* name);
    void (*playSound)(int soundIndex, vec3_t org, int clientNum);
    void (*animationAssigned)(playerState_t* ps, animModelInfo_t* model, animBodyPart_t part,
                              int previous, int animation);
} animScriptData_t;

typedef struct bg_character_s bg_character_t;

// movement state kept between commands
typedef struct
{
    int reserved[64];
} pmoveExt_t;

void BG_ClearAnimationPool(void);
void BG_ClearCharacterPool(void);
