// The pose clock: the animation clock of one body channel in integer fixed point,
// so that the server and the client module compute identical frames from the
// same inputs. Phases are 16.16 milliseconds in 64 bits (0x10000 = 1 ms), rates
// 16.16 (0x10000 = normal speed), level times wrap in 32 bits.
#pragma once

#include <cstdint>

// time comes before reference on the wrapping 32-bit clock
inline bool VKR_PoseTimeBefore(uint32_t time, uint32_t reference)
{
    return (int32_t)(time - reference) < 0;
}

#include <cstdint>

typedef struct
{
    int32_t model;
    int32_t firstFrame;
    int32_t numFrames;
    int32_t loopFrames; // 0 plays once and holds the last frame
    int32_t frameLerp;  // milliseconds per frame
    int32_t initialLerp;
    int32_t reversed;
} vkrPoseClockClip_t;

typedef struct
{
    vkrPoseClockClip_t clip;
    uint64_t elapsedQ16;
    uint32_t time;
    uint32_t generation;
    uint32_t epoch; // counts assignments, never 0
    uint32_t rateQ16;
    int32_t animation;
    int32_t valid;
} vkrPoseClock_t;

typedef struct
{
    uint64_t elapsedQ16;
    uint32_t time;
    uint32_t generation;
    uint32_t epoch;
    int32_t animation;
    int32_t model;
    int32_t oldFrame;
    int32_t frame;
    float backlerp; // weight of oldFrame
    int32_t held;
    int32_t finished;
} vkrPoseClockSample_t;

#define VKR_POSE_CLOCK_RATE_NORMAL 0x10000u
#define VKR_POSE_CLOCK_RATE_MAX    0x40000u

int BG_VKRPoseClockValidClip(const vkrPoseClockClip_t* clip);
int BG_VKRPoseClockFrameBounds(const vkrPoseClockClip_t* clip, int32_t* minimum, int32_t* maximum);
int BG_VKRPoseClockPhaseLimit(const vkrPoseClockClip_t* clip, uint64_t* maximumQ16);
int BG_VKRPoseClockNormalizePhase(const vkrPoseClockClip_t* clip, uint64_t elapsedQ16,
                                  uint64_t* canonicalQ16);
void BG_VKRPoseClockReset(vkrPoseClock_t* clock, uint32_t generation, uint32_t time);
int BG_VKRPoseClockAssign(vkrPoseClock_t* clock, uint32_t generation, int32_t animation,
                          const vkrPoseClockClip_t* clip, uint32_t time);
int BG_VKRPoseClockAdvance(vkrPoseClock_t* clock, uint32_t time);
int BG_VKRPoseClockSetRate(vkrPoseClock_t* clock, uint32_t time, uint32_t rateQ16);
int BG_VKRPoseClockSample(const vkrPoseClock_t* clock, uint32_t time, vkrPoseClockSample_t* out);
