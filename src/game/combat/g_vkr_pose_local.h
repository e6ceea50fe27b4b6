// The server's pose service: state shared by its character, client and trace
// code (one instance for the module's life).
#pragma once

#include "g_combat.h"
#include "bg_vkr_pose_clock.h"

// Sizes the service's characters array. The trace code's profile list of 192 entries allows three
// per record, so raising this means raising that too.
#define G_VKR_POSE_CHARACTERS 64
#define G_VKR_POSE_BUFFERS    30
#define G_VKR_POSE_HISTORY    64
#define G_VKR_POSE_EVENTS     128
#define G_VKR_POSE_ANIMATIONS 512
// The bit just above the 512 animation numbers. Masking it off turns 0x205 into index 5, while the
// full number keeps the bit.
#define G_VKR_POSE_TOGGLE     0x200

typedef struct
{
    bg_character_t* character;
    animModelInfo_t* model;
    const vkrPoseMesh_t* mesh;
    int ready;
    int animationCount;
    int usableAnimations;
    // Index into the registry's skeletons for an animation number; a negative value marks an
    // animation that can't be posed.
    int8_t animationModels[G_VKR_POSE_ANIMATIONS];
    g_vkrPoseAssetInfo_t assets;
    const vkrPoseSkinMesh_t* skin;
    const vkrPoseHeadMesh_t* head;
    // Presentation code refuses a record while this is zero, before it touches the profile, skin
    // or head.
    int surfaceReady;
    int32_t moveSpeed[G_VKR_POSE_ANIMATIONS];
    // Guards the moveSpeed entry of the same index, which is read after this flag has been
    // checked.
    uint8_t speedReady[G_VKR_POSE_ANIMATIONS];
} g_vkrPoseCharacter_t;

typedef struct
{
    uint64_t sequence;
    uint32_t commandTime;
    uint32_t receiptTime;
    uint32_t acceptedEpoch;
    int channel;
    int previous;
    int animation;
    int context;
    vkrPoseClock_t clock;
} g_vkrPoseEvent_t;

typedef struct
{
    uint32_t generation;
    uint32_t commandTime;
    uint32_t receiptTime;
    // In the two-element arrays here, index 0 is the legs channel and index 1 the torso.
    uint32_t acceptedEpoch[2];
    uint32_t acceptedCommandTime[2];
    uint32_t acceptedReceiptTime[2];
    uint64_t sequence;
    int clientNum;
    int character;
    int animation[2];
    int context[2];
    int eFlags;
    int pmFlags;
    int weaponFlags;
    int weapon;
    float origin[3];
    float viewangles[3];
    float velocity[3];
    float lean;
    vkrPoseClock_t clocks[2];
} g_vkrPoseHistory_t;

// A slot counts as the client's own while connectTime, spawnCount and characterPointer equal the
// live values. When one differs, lookups treat the slot as absent even though its data is still
// there.
typedef struct
{
    uint32_t generation;
    int occupied;
    int connectTime;
    int spawnCount;
    int character;
    int inCommand;
    bg_character_t* characterPointer;
    vkrPoseClock_t clocks[2];
    // Zero means no accepted animation on that channel; presentation metadata and traces are
    // refused then.
    uint32_t acceptedEpoch[2];
    uint32_t acceptedCommandTime[2];
    uint32_t acceptedReceiptTime[2];
    int context[2];
    uint64_t sequence;
    uint32_t eventHead;
    uint32_t eventCount;
    uint32_t historyHead;
    uint32_t historyCount;
    g_vkrPoseEvent_t events[G_VKR_POSE_EVENTS];
    g_vkrPoseHistory_t history[G_VKR_POSE_HISTORY];
} g_vkrPoseClient_t;

typedef struct
{
    g_vkrPoseHistory_t history;
    vkrPoseClockSample_t channel[2];
    uint32_t commandPhaseMask;
} g_vkrPoseQuery_t;

typedef struct
{
    vkrPoseRegistry_t registry;
    vkrPoseSurfaceRegistry_t surfaces;
    vkrPoseMath_t math;
    // A single skinning buffer shared by the trace and bounds calls. The next posing overwrites
    // it, so read its vertices before posing another character.
    vkrPoseSkin_t scratch;
    g_vkrPoseCharacter_t characters[G_VKR_POSE_CHARACTERS];
    g_vkrPoseClient_t clients[MAX_CLIENTS];
    g_vkrPoseStats_t stats;
    uint32_t generation;
} g_vkrPoseService_t;

extern g_vkrPoseService_t poseService;

uint32_t G_VKRPoseNextGeneration(void);
// the registered record of a character, by identity
g_vkrPoseCharacter_t* G_VKRPoseCharacterRecord(const bg_character_t* character);
int G_VKRPoseCharacterIndex(const bg_character_t* character);
// the slot of a client that still matches its connection, life and character
g_vkrPoseClient_t* G_VKRPoseClientSlot(gentity_t* ent);
kboolean G_VKRPoseRewound(gentity_t* ent);
// the clock clip of an animation on a skeleton of the registry
void G_VKRPoseClockClip(const animation_t* anim, int model, vkrPoseClockClip_t* clip);
kboolean G_VKRPoseClipFits(const vkrPoseClockClip_t* clip, const vkrPoseSkeleton_t* skeleton);

int G_VKRPoseQuery(int clientNum, uint32_t commandTime, uint32_t receiptCeiling,
                   g_vkrPoseQuery_t* out);
int G_VKRPoseEvaluate(const g_vkrPoseQuery_t* query, const float bodyAxis[3][3],
                      const float torsoAxis[3][3], int mode, vkrPoseResult_t* out);
