// A head file (.md3): refused cleanly or skinned on the character and hit by a ray.
#include "fuzz_pose.h"
#include "fuzz_target.h"

KVR_FUZZ_TARGET(pose_head)
{
    PoseCharacter& c = FuzzPoseCharacter();
    static vkrPoseHeadMesh_t* h = new vkrPoseHeadMesh_t;
    static vkrPoseSkin_t* skin = new vkrPoseSkin_t;
    int status = VKR_PoseLoadHead(h, data, size);
    KVR_FUZZ_CHECK(FuzzPoseStatusValid(status));
    if (status != VKR_POSE_OK)
    {
        // The record outlives the input, so a refused file must also wipe the mesh an earlier
        // input left there.
        KVR_FUZZ_CHECK(h->ready == 0 && h->triangleCount == 0);
        return 0;
    }
    vkrPoseInput_t in = StandingInput(&c.skeleton, VKR_POSE_MATH_OBSERVED_WINDOWS);
    in.torso.oldFrame = 1;
    in.torso.backlerp = 0.5f;
    vkrPoseResult_t anchors;
    KVR_FUZZ_CHECK(VKR_PoseEvaluate(&c.math, &c.attachment, &in, &anchors) == VKR_POSE_OK);
    // Uses the last frame the file declares, the upper end of its range; a file with one frame
    // gives index 0.
    vkrPoseHeadInput_t head = HeadOnAnchor(anchors, h->frameCount - 1, 0, 0.25f);
    int skinned = VKR_PoseSkinEvaluate(&c.math, &c.body, h, &in, &head, skin);
    KVR_FUZZ_CHECK(FuzzPoseStatusValid(skinned));
    if (skinned == VKR_POSE_OK)
    {
        // The ray runs along x from 100 to -100 at height 62; the check asks only that the cast
        // succeeds, and the hit itself is not read.
        const float from[3] = {100, 0, 62}, to[3] = {-100, 0, 62};
        vkrPoseSurfaceHit_t hit;
        KVR_FUZZ_CHECK(VKR_PoseSkinRaycast(skin, from, to, 1.0, &hit) == VKR_POSE_OK);
    }
    return 0;
}
