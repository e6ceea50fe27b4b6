// The synthetic character loaded through the readers, shared by the pose tests.
#pragma once

#include <memory>

#include "pose_asset_writer.h"
#include "vkr_pose_math.h"

struct PoseCharacter
{
    Bytes mdx, mdm, md3;
    vkrPoseSkeleton_t skeleton;
    vkrPoseMesh_t mesh;
    vkrPoseSkinMesh_t body;
    vkrPoseHeadMesh_t head;
    vkrPoseMath_t math;
    vkrPoseAttachment_t attachment;
};

// Loads the character; every step must succeed (checked by the caller's asserts).
std::unique_ptr<PoseCharacter> LoadCharacter(uint32_t frames = 4);

// Body upright at `origin`, facing +x, both channels on frame `frame`.
vkrPoseInput_t StandingInput(const vkrPoseSkeleton_t* skeleton, int mode, uint32_t frame = 0);

void IdentityAxis(float axis[3][3]);

// One sine table for the whole test program.
const vkrPoseMath_t* SharedMath();

// Head placed on the evaluated "tag_head" anchor.
vkrPoseHeadInput_t HeadOnAnchor(const vkrPoseResult_t& anchors, uint32_t frame, uint32_t oldFrame,
                                float backlerp);
