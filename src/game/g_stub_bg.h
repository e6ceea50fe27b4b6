// Stand-ins for the shared definitions that the item, class, animation,
// character, spline and movement code will bring (item list, gametype
// definitions, animation data, splines, movement extension). The server
// skeleton only needs their names and a few fields; the shared definitions
// replace this file and g_stub_bg.cpp.
#pragma once

#include "bg_public.h"
#include "bg_pmove.h"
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

typedef struct gitem_s
{
    const char* classname;
    int giType;
    int giTag;
} gitem_t;

extern gitem_t bg_itemlist[];
extern int bg_numItems;

typedef struct
{
    int maxPlayers;
} vkr_gametypeDef_t;

void BG_InitializeGametypeDef(void);
const vkr_gametypeDef_t* BG_GetGametypeDef(int gametype);
kboolean BG_MapIsOfficial(const char* mapname);
intptr_t BG_StringHashValue(const char* fname);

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
typedef struct
{
    char name[64];
    vec3_t origin;
} pathCorner_t;

typedef struct
{
    vec3_t start;
    vec3_t v_norm;
    float length;
} splineSegment_t;

#define MAX_SPLINE_SEGMENTS 16

typedef struct splinePath_s
{
    pathCorner_t point;
    char strTarget[64];
    struct splinePath_s* next;
    struct splinePath_s* prev;
    pathCorner_t controls[4];
    int numControls;
    splineSegment_t segments[MAX_SPLINE_SEGMENTS];
    float length;
    kboolean isStart;
    kboolean isEnd;
} splinePath_t;


void BG_EvaluateTrajectory(const trajectory_t* tr, int atTime, vec3_t result, kboolean isAngle,
                           int splinePath);
splinePath_t* BG_GetSplineData(int number, kboolean* backwards);
void BG_LinearPathOrigin2(splinePath_t** pSpline, float* deltaTime, vec3_t* result,
                          kboolean backwards, float radius);
void BG_AddPredictableEventToPlayerstate(int newEvent, int eventParm, playerState_t* ps);
void BG_InitLocations(vec2_t world_mins, vec2_t world_maxs);
void BG_ClearScriptSpeakerPool(void);
kboolean BG_LoadSpeakerScript(const char* filename);
kboolean BG_LoadTraceMap(char* rawmapname, vec2_t world_mins, vec2_t world_maxs);
void BG_BuildSplinePaths(void);
void BG_ClearAnimationPool(void);
void BG_ClearCharacterPool(void);
void BG_InitWeaponStrings(void);
kboolean BG_PlayerTouchesItem(playerState_t* ps, entityState_t* item, int atTime);
extern int numSplinePaths;
extern int numPathCorners;
