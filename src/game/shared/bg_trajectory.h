// Position and velocity of every trajectory type. Server and client evaluate
// the same trajectories and must reach the same single-precision results.
#pragma once

#include "bg_public.h"

void VKR_BG_EvaluateTrajectory(const trajectory_t* tr, int atTime, vec3_t result, kboolean isAngle,
                               int splinePath, float gravityScale);
void VKR_BG_EvaluateTrajectoryDelta(const trajectory_t* tr, int atTime, vec3_t result,
                                    float gravityScale);
void BG_EvaluateTrajectory(const trajectory_t* tr, int atTime, vec3_t result, kboolean isAngle,
                           int splinePath);
void BG_EvaluateTrajectoryDelta(const trajectory_t* tr, int atTime, vec3_t result);
void VKR_LinearPositionVector(const trajectory_t* tr, vec3_t result, float f);
