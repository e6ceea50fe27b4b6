// A mesh file (.mdm) through the tag reader and the skin reader: a file the tag reader refuses
// the skin reader refuses too; an accepted skin evaluates and takes a ray.
#include "fuzz_pose.h"
#include "fuzz_target.h"

KVR_FUZZ_TARGET(pose_mesh)
{
    PoseCharacter& c = FuzzPoseCharacter();
    static vkrPoseMesh_t* m = new vkrPoseMesh_t;
    static vkrPoseSkinMesh_t* body = new vkrPoseSkinMesh_t;
    static vkrPoseSkin_t* skin = new vkrPoseSkin_t;
    int tags = VKR_PoseLoadMesh(m, data, size);
    KVR_FUZZ_CHECK(FuzzPoseStatusValid(tags));
    if (tags != VKR_POSE_OK)
        KVR_FUZZ_CHECK(m->ready == 0);
    int status = VKR_PoseLoadSkin(body, data, size, &c.skeleton);
    KVR_FUZZ_CHECK(FuzzPoseStatusValid(status));
    if (tags != VKR_POSE_OK)
        KVR_FUZZ_CHECK(status != VKR_POSE_OK);
    if (status != VKR_POSE_OK)
    {
        KVR_FUZZ_CHECK(body->ready == 0 && body->vertexCount == 0);
        return 0;
    }
    vkrPoseInput_t in = StandingInput(&c.skeleton, VKR_POSE_MATH_OBSERVED_WINDOWS);
    in.legs.oldFrame = 1;
    in.legs.backlerp = 0.5f;
    vkrPoseResult_t anchors;
    KVR_FUZZ_CHECK(VKR_PoseEvaluate(&c.math, &c.attachment, &in, &anchors) == VKR_POSE_OK);
    vkrPoseHeadInput_t head = HeadOnAnchor(anchors, 0, 1, 0.5f);
    int skinned = VKR_PoseSkinEvaluate(&c.math, body, &c.head, &in, &head, skin);
    KVR_FUZZ_CHECK(FuzzPoseStatusValid(skinned));
    if (skinned == VKR_POSE_OK)
    {
        const float from[3] = {100, 0, 40}, to[3] = {-100, 0, 40};
        vkrPoseSurfaceHit_t hit;
        KVR_FUZZ_CHECK(VKR_PoseSkinRaycast(skin, from, to, 1.0, &hit) == VKR_POSE_OK);
    }
    return 0;
}
