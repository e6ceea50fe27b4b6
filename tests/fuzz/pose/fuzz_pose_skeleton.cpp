// A skeleton file (.mdx): refused cleanly (status, record cleared) or posed without trouble.
#include <memory>

#include "fuzz_pose.h"
#include "fuzz_target.h"

KVR_FUZZ_TARGET(pose_skeleton)
{
    PoseCharacter& c = FuzzPoseCharacter();
    static vkrPoseSkeleton_t* s = new vkrPoseSkeleton_t;
    static vkrPoseAttachment_t* a = new vkrPoseAttachment_t;
    int status = VKR_PoseLoadSkeleton(s, data, size);
    KVR_FUZZ_CHECK(FuzzPoseStatusValid(status));
    if (status != VKR_POSE_OK)
    {
        // The record is reused across inputs, so a refused load must leave neither the ready flag
        // nor a buffer pointer behind.
        KVR_FUZZ_CHECK(s->ready == 0 && s->bytes == nullptr);
        return 0;
    }
    // A skeleton that loads may still be refused against the character's mesh; that ends the input
    // without a failure.
    if (VKR_PosePrepareAttachment(a, &c.mesh, s) == VKR_POSE_OK)
    {
        vkrPoseInput_t in = StandingInput(s, VKR_POSE_MATH_OBSERVED_WINDOWS);
        in.legs.oldFrame = s->frameCount - 1;
        in.legs.backlerp = 0.5f;
        vkrPoseResult_t r;
        // Evaluation may refuse this pose: any status in range passes.
        KVR_FUZZ_CHECK(FuzzPoseStatusValid(VKR_PoseEvaluate(&c.math, a, &in, &r)));
    }
    return 0;
}
