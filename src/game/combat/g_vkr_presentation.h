// Mesh hit detection on the server: what each client was shown of every
// player (presentation records and the query that rebuilds a pose at a shot's
// time), the pose service's mesh trace over it, and the hit-detection debugger.
#pragma once

#include "g_local.h"
#include "bg_vkr_pose_presentation.h"
#include "vkr_pose_math.h"

// ---- presented state of one client at one time ----
typedef struct
{
    // Changes with the target's pose identity in the pose service. A record whose value no longer
    // matches is refused at query time.
    uint32_t generation;
    uint32_t mapGeneration;
    // Level time at which the record was published. serverTime equals it in a stored record and
    // becomes the requested time in a query's answer.
    uint32_t sourceTime;
    uint32_t serverTime;
    // In this and the other two-element arrays, index 0 is the legs and 1 the torso.
    uint32_t acceptedEpoch[2];
    uint32_t profile;
    const bg_character_t* renderCharacter;
    const bg_character_t* animationCharacter;
    int32_t clientNum;
    int32_t animation[2];
    // Zero means no pose was presented; the other pose fields then carry no meaning.
    int32_t mode;
    int32_t eFlags;
    uint16_t code[2];
    uint32_t rateQ8[2];
    vkrPosePresentationClip_t clip[2];
    // Phase of each channel: at sourceTime in a stored record, at serverTime after a query.
    vkrPoseCompactSample_t channel[2];
    float origin[3];
    vkrPosePresentationAxes_t axes;
} g_vkrPresentationQuery_t;

// UNKNOWN means no record can be used for that time, LEGACY asks for the boxes and AFFECTED
// delivers a rebuilt pose. Only AFFECTED leaves the output filled; with the other two it is
// zeroed.
enum
{
    G_VKR_PRESENTATION_UNKNOWN = -1,
    G_VKR_PRESENTATION_LEGACY = 0,
    G_VKR_PRESENTATION_AFFECTED = 1
};

// ---- mesh trace ----
typedef enum
{
    // Zero, so a cleared result reads as unsupported and not as a miss.
    G_VKR_POSE_TRACE_UNSUPPORTED = 0,
    G_VKR_POSE_TRACE_MISS = 1,
    G_VKR_POSE_TRACE_HIT = 2
} g_vkrPoseTraceState_t;

// compared byte for byte: always cleared completely before it is filled
typedef struct
{
    uint32_t mapGeneration;
    uint32_t generation;
    uint32_t profile;
    uint32_t sourceTime;
    uint32_t serverTime;
    uint32_t acceptedEpoch[2];
    // Compared as pointers, so two characters with equal contents still give different keys.
    const bg_character_t* renderCharacter;
    const bg_character_t* animationCharacter;
    int clientNum;
    int mode;
    int eFlags;
    int animation[2];
    int frame[2][2];
    uint16_t code[2];
    uint32_t rateQ8[2];
    int clip[2][6];
    int held[2];
    int finished[2];
    uint64_t elapsedQ16[2];
    float backlerp[2];
    float origin[3];
    float bodyAxis[3][3];
    float torsoAxis[3][3];
    float headAxis[3][3];
    float bodyAngles[3];
    float torsoAngles[3];
    float headAngles[3];
    float start[3];
    float end[3];
    // Part of the key, so a result found under one limit does not match a trace made with another.
    double maxFraction;
} g_vkrPoseTraceKey_t;

typedef struct
{
    int state; // g_vkrPoseTraceState_t
    g_vkrPoseTraceKey_t key;
    vkrPoseSurfaceHit_t surface;
    float anchor[3];
    float nominal[3];
} g_vkrPoseTraceResult_t;

// ---- pose service statistics ----
typedef struct
{
    // A change tells the presentation code to drop its records, mover frames and manifest; queries
    // also refuse records that carry an older value.
    uint32_t mapGeneration;
    uint32_t initialized;
    uint32_t characters;
    uint32_t models;
    uint32_t meshes;
    size_t ownedBytes;
    uint64_t accepted;
    uint64_t rejected;
    uint64_t eventsDropped;
    uint64_t samplesDropped;
    uint64_t rewindSkipped;
} g_vkrPoseStats_t;

typedef struct
{
    uint32_t mapGeneration;
    uint32_t profile;
    // Used for the animation side when a player is drawn as one character and animated as another;
    // the drawn side contributes profile.
    uint32_t rawProfile;
    char characterFile[64];
    char mesh[64];
    char hudhead[64];
    char animationGroup[64];
    char animationScript[64];
    uint64_t bodyFingerprint;
    uint64_t headFingerprint;
} g_vkrPoseAssetInfo_t;

// the clip data of one animation of a registered character
typedef struct
{
    int fullAnimation; // as asked, toggle bit included
    int firstFrame;
    int numFrames;
    int loopFrames;
    int frameLerp;
    int initialLerp;
    int reversed;
    int moveSpeed;
    int flags;
    int movetype;
    char name[64];
    char mdxFile[64]; // normalised path
} g_vkrPoseClipMetadata_t;

typedef struct
{
    uint32_t mapGeneration;
    uint32_t generation;
    uint32_t acceptedEpoch[2];
    uint32_t profile;
    const bg_character_t* renderCharacter;
    const bg_character_t* animationCharacter;
    animation_t animation[2];
    // Includes the toggle bit and must equal the entity's legs and torso animation, or the pose is
    // not presented.
    int fullAnimation[2];
    // A negative value in either channel makes publication fall back to the boxes.
    int moveSpeed[2];
} g_vkrPosePresentationMetadata_t;

// ---- pose service (answers "not running" until it is started) ----
void G_VKRPoseStats(g_vkrPoseStats_t* out);
int G_VKRPoseAssetInfo(const bg_character_t* character, g_vkrPoseAssetInfo_t* out);
int G_VKRPoseClipMetadata(const bg_character_t* character, int fullAnimation,
                          g_vkrPoseClipMetadata_t* out);
int G_VKRPosePresentationIdentity(gentity_t* ent, uint32_t* mapGeneration, uint32_t* generation);
int G_VKRPosePresentationMetadata(gentity_t* ent, g_vkrPosePresentationMetadata_t* out);
// Returns how many profiles were written. A negative result empties the manifest and so disables
// mesh detection.
int G_VKRPosePresentationProfiles(uint32_t* out, int capacity);
int G_VKRPosePresentationTrace(const g_vkrPresentationQuery_t* query, const vec3_t start,
                               const vec3_t end, g_vkrPoseTraceResult_t* out, double maxFraction);
kboolean G_VKRPosePresentationTraceMatches(const g_vkrPoseTraceResult_t* result,
                                           const g_vkrPresentationQuery_t* query,
                                           const vec3_t start, const vec3_t end,
                                           double maxFraction);
int G_VKRPosePresentationBounds(const g_vkrPresentationQuery_t* query, float mins[3][3],
                                float maxs[3][3]);
void G_VKRPoseCapture(gentity_t* ent);
void G_VKRPoseResetHistory(gentity_t* ent);

// ---- presentation handshake, publication and query ----
#define VKR_PRESENTATION_MANIFEST_CS 40
#define VKR_PRESENTATION_RING        64
// Entity numbers from 0 up to one less than this can be stored in a mover frame.
#define VKR_PRESENTATION_MOVERS      1022

void G_VKRPresentationReset(void);
// Records published after receiptCeiling are ignored, even for interpolation, and a ceiling before
// serverTime yields UNKNOWN. A null out is also answered with UNKNOWN.
int G_VKRPresentationQuery(int clientNum, unsigned serverTime, unsigned receiptCeiling,
                           g_vkrPresentationQuery_t* out);
// whether mesh hit detection was on at the last per-frame update
kboolean G_VKRPresentationEnabled(void);

// ---- hit-detection debugging ----
#define VKR_HIT_DEBUG_CONTINUOUS 4
#define VKR_HIT_DEBUG_LOG        8
#define VKR_ANTILAG_ENABLE       1
#define VKR_ANTILAG_REWOUND      2
#define VKR_ANTILAG_CURRENT      4
#define VKR_HIT_DEBUG_CURRENT    0
#define VKR_HIT_DEBUG_HISTORY    1
#define VKR_HIT_DEBUG_SHOT       2
#define VKR_HIT_DEBUG_LAYERS     3
#define VKR_HIT_DEBUG_BOX_EVENT  100
#define VKR_HIT_DEBUG_LIFETIME   1100
#define VKR_HIT_DEBUG_INTERVAL   100
#define VKR_HIT_DEBUG_BATCH      8
#define VKR_HIT_DEBUG_LOG_LINES  96

void G_VKRHitDebugShot(gentity_t* shooter, int layer);
kboolean G_VKRHitDebugTarget(int clientNum);
kboolean G_VKRHitDebugLogAllowed(void);
void G_VKRHitDebugTrace(const char* stage, int shooter, int target, int region,
                        const trace_t* trace, const vec3_t start, const vec3_t end);
