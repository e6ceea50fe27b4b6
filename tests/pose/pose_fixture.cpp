/*
 * Builds the test character's three assets in memory, runs them through the readers in dependency
 * order and hands out ready-made inputs for evaluation. LoadCharacter throws if a step fails and
 * gives each character its own copy of the sine table that SharedMath builds on first use.
 * StandingInput yields a neutral body pose; once that pose is evaluated, HeadOnAnchor turns its
 * result into the matching head input.
 */
#include "pose_fixture.h"

#include <cstring>
#include <stdexcept>
#include <string>

void IdentityAxis(float axis[3][3])
{
    std::memset(axis, 0, sizeof(float) * 9);
    axis[0][0] = axis[1][1] = axis[2][2] = 1.0f;
}

// the sine table costs 4096 binary128 sines (slow under emulation): build it once
const vkrPoseMath_t* SharedMath()
{
    static std::unique_ptr<vkrPoseMath_t> math;
    if (!math)
    {
        math.reset(new vkrPoseMath_t);
        if (VKR_PoseMathInit(math.get()) != VKR_POSE_OK)
            throw std::runtime_error("sine table");
    }
    return math.get();
}

std::unique_ptr<PoseCharacter> LoadCharacter(uint32_t frames)
{
    std::unique_ptr<PoseCharacter> c(new PoseCharacter());
    c->mdx = BuildMdx(CharacterSkeleton(frames));
    c->mdm = BuildMdm(CharacterMesh());
    c->md3 = BuildMd3(CharacterHead());
    int s;
    // The order matters: the skin and the attachment take the loaded skeleton, and the attachment
    // the mesh as well. The || chain stops at the first failure, so s still holds that step's
    // status for the exception text.
    if ((s = VKR_PoseLoadSkeleton(&c->skeleton, c->mdx.data(), c->mdx.size())) != VKR_POSE_OK ||
        (s = VKR_PoseLoadMesh(&c->mesh, c->mdm.data(), c->mdm.size())) != VKR_POSE_OK ||
        (s = VKR_PoseLoadSkin(&c->body, c->mdm.data(), c->mdm.size(), &c->skeleton)) !=
            VKR_POSE_OK ||
        (s = VKR_PoseLoadHead(&c->head, c->md3.data(), c->md3.size())) != VKR_POSE_OK ||
        (s = VKR_PosePrepareAttachment(&c->attachment, &c->mesh, &c->skeleton)) != VKR_POSE_OK)
        throw std::runtime_error(std::string("character: ") + VKR_PoseStatusString(s));
    c->math = *SharedMath();
    return c;
}

vkrPoseInput_t StandingInput(const vkrPoseSkeleton_t* skeleton, int mode, uint32_t frame)
{
    vkrPoseInput_t in;
    std::memset(&in, 0, sizeof in);
    in.legs.currentModel = in.legs.oldModel = skeleton;
    in.torso.currentModel = in.torso.oldModel = skeleton;
    in.legs.currentFrame = in.legs.oldFrame = frame;
    in.torso.currentFrame = in.torso.oldFrame = frame;
    IdentityAxis(in.axis);
    IdentityAxis(in.torsoAxis);
    in.mode = mode;
    return in;
}

vkrPoseHeadInput_t HeadOnAnchor(const vkrPoseResult_t& anchors, uint32_t frame, uint32_t oldFrame,
                                float backlerp)
{
    vkrPoseHeadInput_t h;
    std::memset(&h, 0, sizeof h);
    h.currentFrame = frame;
    h.oldFrame = oldFrame;
    h.backlerp = backlerp;
    // Anchor 0 is the head's, so the pose must have been evaluated successfully before this call.
    std::memcpy(h.origin, anchors.world[0].origin, sizeof h.origin);
    std::memcpy(h.axis, anchors.world[0].axis, sizeof h.axis);
    return h;
}
