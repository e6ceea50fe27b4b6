// The synthetic character of the pose tests, loaded once, for the pose readers' targets.
#pragma once

#include "pose_fixture.h"
#include "vkr_pose_math.h"

// the loaded character; its files are the seeds of the pose corpora
PoseCharacter& FuzzPoseCharacter();

// a status the readers may answer
inline bool FuzzPoseStatusValid(int status)
{
    return status >= VKR_POSE_OK && status <= VKR_POSE_NOT_FOUND;
}
