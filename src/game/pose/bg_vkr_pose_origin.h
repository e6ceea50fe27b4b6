// Where a presented player stood at a shot's time: a blend between two recorded
// frames, or the recorded trajectory carried along by the mover (and the chain
// of train cars and spline trains) it stands on. Shared by server and client.
#pragma once

#include "bg_public.h"
#include "bg_splines.h"

typedef struct
{
    trajectory_t position;
    trajectory_t angles;
    int32_t number;
    int32_t type;
    int32_t flags;
    int32_t parent;
    int32_t spline;
    float distance;
} vkrPoseMoverState_t;

typedef struct
{
    trajectory_t position;
    int32_t number;
    int32_t ground;
    int32_t spline;
} vkrPoseOriginState_t;

// 1 and the state of entity number when the store has one
typedef int (*vkrPoseMoverRead_t)(void* user, int32_t number, vkrPoseMoverState_t* out);

#define VKR_POSE_MOVER_ATTACHED  0x20000
#define VKR_POSE_MOVER_LAST      1021
#define VKR_POSE_MAX_ENTITY_TYPE 66

void BG_VKRPoseMoverState(const entityState_t* es, vkrPoseMoverState_t* out);
void BG_VKRPoseOriginState(const entityState_t* es, vkrPoseOriginState_t* out);
int BG_VKRPoseMoverEvaluate(int32_t number, int32_t time, vkrPoseMoverRead_t read, void* user,
                            float origin[3], float angles[3]);
int BG_VKRPosePresentationOrigin(const vkrPoseOriginState_t* older,
                                 const vkrPoseOriginState_t* newer, uint32_t from,
                                 uint32_t nextTime, uint32_t time, vkrPoseMoverRead_t read,
                                 void* user, float out[3]);
int VKR_PosePathOffset(float radius, const splinePath_t** path, float* fraction, float point[3]);
