// Presentation of a player's pose to the other clients: compact phase codes and
// phase words, profile ids of character assets, the manifest and its digest,
// movement speed, presentation mode, playback rate and orientation frames.
//
// Shared source of the server and the client module: every result must be bit
// identical on both sides (and on every ABI), so the arithmetic order below is
// part of the contract and sines come from our own binary128 routine.
#pragma once

#include <cstddef>
#include <cstdint>

#include "bg_vkr_pose_clock.h"

typedef struct
{
    int32_t firstFrame;
    int32_t numFrames;
    int32_t loopFrames;
    int32_t frameLerp;
    int32_t initialLerp;
    int32_t reversed;
} vkrPosePresentationClip_t;

typedef struct
{
    uint64_t elapsedQ16;
    int32_t oldFrame;
    int32_t frame;
    int32_t held;
    int32_t finished;
    float backlerp;
} vkrPoseCompactSample_t;

typedef struct
{
    uint32_t profile;     // never 0
    int32_t animation[2]; // legs, torso: 0 .. 1023
} vkrPosePresentationKey_t;

typedef struct
{
    uint32_t elapsedQ8;
    int32_t oldFrame;
    int32_t frame;
    int32_t held;
    int32_t finished;
    float backlerp;
} vkrPosePresentationSample_t;

typedef enum
{
    VKR_POSE_PRESENT_NONE = 0,
    VKR_POSE_PRESENT_LADDER = 1,
    VKR_POSE_PRESENT_FREECLIMB = 2,
    VKR_POSE_PRESENT_PRONE = 3
} vkrPosePresentationMode_t;

typedef struct
{
    int32_t mode; // vkrPosePresentationMode_t
    float aim[3];
    float movementYaw;
    float velocity[3];
    float lean;
    float freelook[2];
    float scale;
    int32_t leanMode;
} vkrPosePresentationAxesInput_t;

typedef struct
{
    float bodyAngles[3];
    float torsoRelativeAngles[3];
    float headRelativeAngles[3];
    float body[3][3]; // forward, left, up; world orientation, carries the scale
    float torso[3][3];
    float head[3][3];
} vkrPosePresentationAxes_t;

// Model-space left and right foot positions at an absolute model frame.
typedef int (*vkrPoseFeet_t)(void* user, int32_t frame, float out[2][3]);

// What a render profile covers of one animation.
typedef struct
{
    const char* name;
    int32_t firstFrame;
    int32_t numFrames;
    int32_t loopFrames;
    int32_t frameLerp;
    int32_t initialLerp;
    int32_t flags;
    int32_t movetype;
} vkrPoseProfileAnimation_t;

// The render assets of a character as the profile sees them; animation(user, i)
// returns 0 for a missing entry.
typedef struct
{
    const char* characterFile;
    const char* mesh;
    const char* hudhead;
    const char* animationGroup;
    const char* animationScript;
    int32_t numAnimations;
    int (*animation)(void* user, int32_t index, vkrPoseProfileAnimation_t* out);
    void* user;
} vkrPoseProfileSource_t;

#define VKR_POSE_COMPACT_TAG      0xC000u
#define VKR_POSE_COMPACT_POINTS   16384
#define VKR_POSE_PHASE_WORD_TAG   0xA0000000u
#define VKR_POSE_MANIFEST_BYTES   579
#define VKR_POSE_MANIFEST_MAX     64
#define VKR_POSE_PRESENT_RATE_MAX 1024

// ---- codes and words ----
int BG_VKRPoseCompactPrecision(const vkrPosePresentationClip_t* clip, uint64_t* maximumErrorQ16);
int BG_VKRPoseCompactPack(const vkrPosePresentationClip_t* clip, uint64_t elapsedQ16,
                          uint16_t* code);
int BG_VKRPoseCompactSample(const vkrPosePresentationClip_t* clip, uint16_t code, uint32_t fromTime,
                            uint32_t toTime, uint32_t rateQ8, vkrPoseCompactSample_t* out);
int BG_VKRPosePhasePack(const vkrPosePresentationKey_t* key, uint32_t channel,
                        const vkrPosePresentationClip_t* clip, uint32_t phaseQ8, uint32_t* word);
int BG_VKRPosePhaseRead(uint32_t word, uint32_t channel, const vkrPosePresentationKey_t* observed,
                        const vkrPosePresentationKey_t* expected,
                        const vkrPosePresentationClip_t* clip, vkrPosePresentationSample_t* out);
int BG_VKRPosePhaseStep(uint32_t word, uint32_t channel, const vkrPosePresentationKey_t* observed,
                        const vkrPosePresentationKey_t* expected,
                        const vkrPosePresentationClip_t* clip, uint32_t fromTime, uint32_t toTime,
                        uint32_t rateQ8, uint32_t* out);

// ---- profiles and manifest ----
// The render profile over a character's assets; the module's character records
// are turned into a vkrPoseProfileSource_t by their owner.
uint32_t BG_VKRPosePresentationProfileSource(const vkrPoseProfileSource_t* source);
uint32_t BG_VKRPosePresentationSpeedProfile(uint32_t rawProfile, const int32_t* speeds,
                                            int32_t count);
uint32_t BG_VKRPosePresentationPairProfile(uint32_t renderProfile, uint32_t animationProfile);
int BG_VKRPosePresentationManifest(const uint32_t* profiles, int32_t count, char* out, size_t size);
uint32_t BG_VKRPosePresentationManifestDigest(const char* text);
uint32_t BG_VKRPosePresentationManifestMatch(const char* text, const uint32_t* profiles,
                                             int32_t count);
int BG_VKRPosePresentationMoveSpeed(int32_t firstFrame, int32_t numFrames, int32_t frameLerp,
                                    int32_t ladder, vkrPoseFeet_t feet, void* user, int32_t* speed);

// ---- mode, rate and axes ----
int BG_VKRPosePresentationMode(const char* legsAnimation, const char* torsoAnimation, int prone,
                               int ladder);
int32_t BG_VKRPosePresentationRate(int32_t mode, const float velocity[3], int32_t moveSpeed);
int BG_VKRPosePresentationInterpolate(const vkrPosePresentationAxesInput_t* older,
                                      const vkrPosePresentationAxesInput_t* newer, float fraction,
                                      vkrPosePresentationAxesInput_t* out);
int BG_VKRPosePresentationAxes(const vkrPosePresentationAxesInput_t* input,
                               vkrPosePresentationAxes_t* out);
