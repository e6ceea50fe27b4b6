// Bone and anchor evaluation, skinning and the skinned ray test.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "pose_fixture.h"
#include "vkr_pose_math.h"

namespace
{
// Room for the largest skeleton. Entries past a skeleton's bone count may stay unset, so
// comparisons must stop at that count.
struct Bones
{
    float positions[VKR_POSE_MAX_BONES][3];
    float matrices[VKR_POSE_MAX_BONES][3][3];
};

// Evaluates every bone of a skeleton, not only those the anchors need, and exposes their positions
// and matrices. The order passed in is the plain bone order, which works only while a parent's
// index is below its children's.
int EvaluateAll(const vkrPoseMath_t* math, const vkrPoseSkeleton_t* s, const vkrPoseInput_t& in,
                Bones* out)
{
    uint32_t order[VKR_POSE_MAX_BONES];
    int32_t place[VKR_POSE_MAX_BONES];
    // the test skeletons list every parent before its children
    for (uint32_t i = 0; i < VKR_POSE_MAX_BONES; i++)
    {
        order[i] = i;
        place[i] = (int32_t)i;
    }
    return PoseEvaluateBones(math, s, s->boneCount, order, place, &in, out->positions,
                             out->matrices);
}

// Keeps the asset bytes alive for as long as the skeleton read from them.
struct Skeleton
{
    Bytes bytes;
    vkrPoseSkeleton_t model;
};

std::unique_ptr<Skeleton> LoadSkeleton(const MdxDesc& desc)
{
    std::unique_ptr<Skeleton> s(new Skeleton);
    s->bytes = BuildMdx(desc);
    // EXPECT, because this helper returns a value; a failed load is still reported, but the
    // calling test goes on.
    EXPECT_EQ(VKR_PoseLoadSkeleton(&s->model, s->bytes.data(), s->bytes.size()), VKR_POSE_OK);
    return s;
}
} // namespace

TEST(PoseMath, SineTable)
{
    std::unique_ptr<vkrPoseMath_t> math(new vkrPoseMath_t);
    ASSERT_EQ(VKR_PoseMathInit(math.get()), VKR_POSE_OK);
    EXPECT_EQ(math->ready, VKR_POSE_READY);
    EXPECT_EQ(math->sine[0], 0.0f);
    // The expected values fit a table with 4095 steps to the full turn. Entry 1024 lies a quarter
    // step past the peak and rounds to just below 1, entry 2048 half a step past half a turn (-pi
    // / 4095 = -0.000767), and entry 4095 closes the turn.
    EXPECT_EQ(math->sine[1024], 0.99999994f);
    EXPECT_NEAR(math->sine[2048], -0.00076744f, 1e-8);
    EXPECT_NEAR(math->sine[4095], 1.85e-07f, 1e-9);
    EXPECT_EQ(VKR_PoseMathInit(nullptr), VKR_POSE_BAD_ARGUMENT);
}

TEST(PoseEvaluate, StandingAnchors)
{
    std::unique_ptr<PoseCharacter> c = LoadCharacter();
    EXPECT_EQ(c->attachment.closureCount, 12u); // the seven anchor chains hold the torso parent
    for (int mode = 0; mode < 2; mode++)
    {
        vkrPoseInput_t in = StandingInput(&c->skeleton, mode);
        // Only the world results move with the origin. The model results stay relative to the
        // body, so the right foot is expected at y = -3 although the body stands at y = -50.
        in.origin[0] = 100.0f;
        in.origin[1] = -50.0f;
        vkrPoseResult_t r;
        ASSERT_EQ(VKR_PoseEvaluate(&c->math, &c->attachment, &in, &r), VKR_POSE_OK);
        // The anchors need 12 of the 20 bones; the others are not evaluated.
        EXPECT_EQ(r.evaluatedBones, 12u);
        // root at z 30, up 2 + 8 + 8 + 6 + 4, tag 4 above the head bone
        EXPECT_NEAR(r.model[0].origin[2], 62.0f, 0.5f);
        EXPECT_NEAR(r.world[0].origin[0], 100.0f, 1.0f);
        EXPECT_NEAR(r.world[0].origin[1], -50.0f, 1.0f);
        EXPECT_NEAR(r.model[6].origin[2], 4.0f, 0.5f); // right foot
        EXPECT_NEAR(r.model[6].origin[1], -3.0f, 0.5f);
        EXPECT_NEAR(r.model[3].origin[1], 3.0f, 0.5f); // left calf
        EXPECT_NEAR(r.model[0].axis[0][0], 1.0f, 0.01f);
    }
}

TEST(PoseEvaluate, TableOfFramesAndBlends)
{
    std::unique_ptr<PoseCharacter> c = LoadCharacter();
    struct Row
    {
        uint32_t legs[2], torso[2];
        float legsLerp, torsoLerp;
    };
    // Legs and torso run through equal frames, a shared blend, separate blends and the two end
    // weights: 1 takes the old frame alone and 0 the current one.
    const Row rows[] = {
        {{0, 0}, {0, 0}, 0.0f, 0.0f}, {{1, 0}, {1, 0}, 0.25f, 0.25f}, {{2, 3}, {1, 2}, 0.5f, 0.75f},
        {{3, 1}, {0, 3}, 1.0f, 0.0f}, {{0, 3}, {2, 2}, 0.0f, 1.0f},
    };
    for (const Row& row : rows)
        for (int mode = 0; mode < 2; mode++)
        {
            vkrPoseInput_t in = StandingInput(&c->skeleton, mode);
            in.legs.currentFrame = row.legs[0];
            in.legs.oldFrame = row.legs[1];
            in.torso.currentFrame = row.torso[0];
            in.torso.oldFrame = row.torso[1];
            in.legs.backlerp = row.legsLerp;
            in.torso.backlerp = row.torsoLerp;
            vkrPoseResult_t r;
            ASSERT_EQ(VKR_PoseEvaluate(&c->math, &c->attachment, &in, &r), VKR_POSE_OK);
            // the blend lies between the frames: the head stays near its rest height
            EXPECT_NEAR(r.world[0].origin[2], 62.0f, 1.5f);
            for (int a = 0; a < VKR_POSE_ANCHORS; a++)
                for (int i = 0; i < 3; i++)
                {
                    float len = 0.0f;
                    // Squared length of one axis row. Blending shortens directions, so this shows
                    // that the result is normalised again; the tolerance leaves room for the less
                    // exact mode.
                    for (int j = 0; j < 3; j++)
                        len += r.world[a].axis[i][j] * r.world[a].axis[i][j];
                    EXPECT_NEAR(len, 1.0f, 1e-3f);
                }
        }
}

TEST(PoseEvaluate, BacklerpIgnoredWhenFramesAgree)
{
    std::unique_ptr<PoseCharacter> c = LoadCharacter();
    for (int mode = 0; mode < 2; mode++)
    {
        vkrPoseInput_t in = StandingInput(&c->skeleton, mode, 2);
        vkrPoseResult_t still, lerped;
        ASSERT_EQ(VKR_PoseEvaluate(&c->math, &c->attachment, &in, &still), VKR_POSE_OK);
        // With the same model and frame on both sides, the weight must have no influence at all.
        // The comparison is bitwise because blending a value with itself could already change the
        // last bits.
        in.legs.backlerp = in.torso.backlerp = 0.7f;
        ASSERT_EQ(VKR_PoseEvaluate(&c->math, &c->attachment, &in, &lerped), VKR_POSE_OK);
        EXPECT_EQ(std::memcmp(&still, &lerped, sizeof still), 0) << mode;
    }
}

TEST(PoseEvaluate, ObservedModeWithoutBlendUsesExactRotation)
{
    std::unique_ptr<PoseCharacter> c = LoadCharacter();
    std::unique_ptr<Bones> exact(new Bones), observed(new Bones);
    vkrPoseInput_t in = StandingInput(&c->skeleton, VKR_POSE_MATH_ANALYTIC, 1);
    ASSERT_EQ(EvaluateAll(&c->math, &c->skeleton, in, exact.get()), VKR_POSE_OK);
    in.mode = VKR_POSE_MATH_OBSERVED_WINDOWS;
    ASSERT_EQ(EvaluateAll(&c->math, &c->skeleton, in, observed.get()), VKR_POSE_OK);
    // The frames agree, so no blend takes place and the rotations must match bit for bit. Only the
    // character's bones are compared, as the arrays beyond them were never set.
    EXPECT_EQ(std::memcmp(exact->matrices, observed->matrices, sizeof(float) * 9 * CB_COUNT), 0);
    // offset directions still come from the table (whose cosine of 0 is 0.99999994)
    EXPECT_NE(std::memcmp(exact->positions, observed->positions, sizeof(float) * 3 * CB_COUNT), 0);
}

TEST(PoseEvaluate, RefusesBadInput)
{
    std::unique_ptr<PoseCharacter> c = LoadCharacter();
    vkrPoseResult_t r;
    struct Case
    {
        const char* what;
        std::function<void(vkrPoseInput_t&)> edit;
        int status;
    };
    // Each case edits a fresh valid input, so a single fault decides the status. The character has
    // frames 0 to 3, which makes 4 the first bad frame; the two axis cases leave a matrix without
    // volume, one by repeating a row and the other by zeroing one.
    const Case cases[] = {
        {"legs lerp above 1", [](vkrPoseInput_t& in) { in.legs.backlerp = 1.0001f; },
         VKR_POSE_BAD_RANGE},
        {"legs lerp nan", [](vkrPoseInput_t& in) { in.legs.backlerp = std::nanf(""); },
         VKR_POSE_NONFINITE},
        {"torso lerp negative", [](vkrPoseInput_t& in) { in.torso.backlerp = -0.1f; },
         VKR_POSE_BAD_RANGE},
        {"origin", [](vkrPoseInput_t& in) { in.origin[2] = INFINITY; }, VKR_POSE_NONFINITE},
        {"equal axis rows",
         [](vkrPoseInput_t& in) { std::memcpy(in.axis[1], in.axis[0], sizeof in.axis[0]); },
         VKR_POSE_BAD_ARGUMENT},
        {"flat torso axis", [](vkrPoseInput_t& in) { in.torsoAxis[2][2] = 0.0f; },
         VKR_POSE_BAD_ARGUMENT},
        {"frame", [](vkrPoseInput_t& in) { in.torso.oldFrame = 4; }, VKR_POSE_BAD_RANGE},
        {"mode", [](vkrPoseInput_t& in) { in.mode = 2; }, VKR_POSE_BAD_ARGUMENT},
        {"missing skeleton", [](vkrPoseInput_t& in) { in.torso.oldModel = nullptr; },
         VKR_POSE_INCOMPATIBLE},
    };
    for (const Case& k : cases)
    {
        vkrPoseInput_t in = StandingInput(&c->skeleton, 1);
        k.edit(in);
        EXPECT_EQ(VKR_PoseEvaluate(&c->math, &c->attachment, &in, &r), k.status) << k.what;
        // A refusal must also clear the count, so that a result left from an earlier call cannot
        // pass for a new one.
        EXPECT_EQ(r.evaluatedBones, 0u);
    }
    // a skeleton of another shape is incompatible
    MdxDesc other = CharacterSkeleton(4);
    // The bone count and parents still match; one changed name is enough to make the skeletons
    // incompatible.
    other.bones[CB_NECK].name = "Bip01 Neck1";
    std::unique_ptr<Skeleton> s = LoadSkeleton(other);
    vkrPoseInput_t in = StandingInput(&c->skeleton, 0);
    // Only the old leg model differs, and the frame numbers are equal, so the check must compare
    // the models and not just the frames.
    in.legs.oldModel = &s->model;
    in.legs.backlerp = 0.5f;
    EXPECT_EQ(VKR_PoseEvaluate(&c->math, &c->attachment, &in, &r), VKR_POSE_INCOMPATIBLE);
}

TEST(PoseAttachment, AnchorsAndClosureLimits)
{
    std::unique_ptr<PoseCharacter> c = LoadCharacter();
    std::unique_ptr<vkrPoseAttachment_t> a(new vkrPoseAttachment_t);
    std::unique_ptr<vkrPoseMesh_t> mesh(new vkrPoseMesh_t);

    MdmDesc noFoot = CharacterMesh();
    noFoot.tags.pop_back();
    Bytes b = BuildMdm(noFoot);
    ASSERT_EQ(VKR_PoseLoadMesh(mesh.get(), b.data(), b.size()), VKR_POSE_OK);
    // The mesh loads without its last tag; the gap only shows when the anchors are looked up. The
    // attachment must then be left not ready.
    EXPECT_EQ(VKR_PosePrepareAttachment(a.get(), mesh.get(), &c->skeleton), VKR_POSE_NOT_FOUND);
    EXPECT_EQ(a->ready, 0u);

    // a chain of 40 bones: tags on bone 40 are out of range, the head at the end needs 40
    MdxDesc chain;
    chain.frames = 1;
    // Each bone hangs on the one before it, and the first has parent -1. Bone n therefore needs n
    // + 1 evaluated bones, which lets a test choose the closure size by choosing a tag's bone.
    for (int i = 0; i < 40; i++)
        chain.bones.push_back({"b" + std::to_string(i), i - 1, 0.0f, 1.0f, 0, 0});
    std::unique_ptr<Skeleton> s = LoadSkeleton(chain);
    MdmDesc tags;
    tags.tags = {AnchorTag("tag_head", 40, 0),    AnchorTag("tag_chest", 1, 0),
                 AnchorTag("tag_torso", 1, 0),    AnchorTag("tag_legleft", 1, 0),
                 AnchorTag("tag_legright", 1, 0), AnchorTag("tag_footleft", 1, 0),
                 AnchorTag("tag_footright", 1, 0)};
    b = BuildMdm(tags);
    ASSERT_EQ(VKR_PoseLoadMesh(mesh.get(), b.data(), b.size()), VKR_POSE_OK);
    // The mesh is read without a skeleton, so a bone number past its end can only be noticed here.
    // Valid bones are 0 to 39.
    EXPECT_EQ(VKR_PosePrepareAttachment(a.get(), mesh.get(), &s->model), VKR_POSE_INCOMPATIBLE);
    tags.tags[0] = AnchorTag("tag_head", 39, 0);
    b = BuildMdm(tags);
    ASSERT_EQ(VKR_PoseLoadMesh(mesh.get(), b.data(), b.size()), VKR_POSE_OK);
    // Bone 39 exists but needs all 40 bones, more than an attachment can hold.
    EXPECT_EQ(VKR_PosePrepareAttachment(a.get(), mesh.get(), &s->model), VKR_POSE_LIMIT);
    tags.tags[0] = AnchorTag("tag_head", 31, 0);
    b = BuildMdm(tags);
    ASSERT_EQ(VKR_PoseLoadMesh(mesh.get(), b.data(), b.size()), VKR_POSE_OK);
    ASSERT_EQ(VKR_PosePrepareAttachment(a.get(), mesh.get(), &s->model), VKR_POSE_OK);
    // Bone 31 needs bones 0 to 31, and 32 of them still fit.
    EXPECT_EQ(a->closureCount, 32u);
    // The closure must list parents before children, since a bone is placed relative to its
    // parent.
    for (uint32_t i = 0; i < a->closureCount; i++)
        EXPECT_EQ(a->closure[i], i);
}

TEST(PoseEvaluate, OppositeDirectionsCannotBlend)
{
    MdxDesc desc;
    desc.frames = 2;
    desc.bones = {{"root", -1, 0.0f, 0.0f, 0, 0}, {"arm", 0, 0.0f, 5.0f, -16384, 0}};
    // 16384 is a quarter turn, so the arm points straight up in frame 0 and straight down in frame
    // 1.
    desc.values = [](uint32_t f, uint32_t b, int16_t v[6])
    {
        std::memset(v, 0, 6 * sizeof(int16_t));
        if (b == 1)
            v[4] = f == 0 ? -16384 : 16384;
    };
    std::unique_ptr<Skeleton> s = LoadSkeleton(desc);
    const vkrPoseMath_t* math = SharedMath();
    std::unique_ptr<Bones> bones(new Bones);
    // exactly opposite in the analytic mode; the table's skew keeps a sliver in the other
    vkrPoseInput_t in = StandingInput(&s->model, VKR_POSE_MATH_ANALYTIC);
    in.legs.oldFrame = 1;
    in.legs.backlerp = 0.5f;
    // At weight 0.5 the two directions cancel to a zero vector, which cannot be normalised.
    EXPECT_EQ(EvaluateAll(math, &s->model, in, bones.get()), VKR_POSE_BAD_RANGE);
    in.legs.backlerp = 0.25f;
    // At weight 0.25 the sum is 0.75 up and 0.25 down, so 0.5 up remains. Normalised, it carries
    // the full distance of 5 from the root at 30.
    ASSERT_EQ(EvaluateAll(math, &s->model, in, bones.get()), VKR_POSE_OK);
    EXPECT_NEAR(bones->positions[1][2], 35.0f, 1e-5f); // root at 30, still up, unit length
    in.legs.backlerp = 0.5f;
    in.mode = VKR_POSE_MATH_OBSERVED_WINDOWS;
    EXPECT_EQ(EvaluateAll(math, &s->model, in, bones.get()), VKR_POSE_OK);
}

TEST(PoseEvaluate, TorsoBlendTurnsTheShortWay)
{
    MdxDesc desc;
    desc.frames = 2;
    desc.bones = {{"root", -1, 0.0f, 0.0f, 0, 0}, {"spine", 0, 0.5f, 5.0f, -16384, 0}};
    // v[1] is the bone's yaw. Going from 32000 to -32000 is -64000 directly but only 1536 across
    // the half turn (65536 - 64000). Half of that, from the torso weight of 0.5, gives 32000 + 768
    // = 32768, whereas a plain average would give 0.
    desc.values = [](uint32_t f, uint32_t b, int16_t v[6])
    {
        std::memset(v, 0, 6 * sizeof(int16_t));
        if (b == 1)
        {
            v[1] = f == 0 ? 32000 : -32000;
            v[4] = -16384;
        }
    };
    std::unique_ptr<Skeleton> s = LoadSkeleton(desc);
    const vkrPoseMath_t* math = SharedMath();
    std::unique_ptr<Bones> bones(new Bones);
    vkrPoseInput_t in = StandingInput(&s->model, VKR_POSE_MATH_ANALYTIC);
    // The legs stay on frame 0, so the torso weight has two different yaws to mix.
    in.torso.currentFrame = in.torso.oldFrame = 1;
    ASSERT_EQ(EvaluateAll(math, &s->model, in, bones.get()), VKR_POSE_OK);
    // yaw 32768 (half a turn): forward points along -x, not +x
    EXPECT_NEAR(bones->matrices[1][0][0], -1.0f, 1e-6f);
    EXPECT_NEAR(bones->matrices[1][0][1], 0.0f, 1e-6f);
}

TEST(PoseBlend, FastAndExactNormalise)
{
    const float a[3] = {1.0f, 0.0f, 0.0f}, b[3] = {0.0f, 1.0f, 0.0f};
    float exact[3], fast[3];
    // Halfway between x and y is (0.5, 0.5, 0), which normalises to 0.7071 in both components. The
    // fourth argument selects the fast normalisation.
    ASSERT_EQ(PoseBlendDirection(a, b, 0.5, 0, exact), 1);
    ASSERT_EQ(PoseBlendDirection(a, b, 0.5, 1, fast), 1);
    EXPECT_NEAR(exact[0], 0.70710677f, 1e-7f);
    EXPECT_NEAR(fast[0], 0.70710677f, 2e-3f);
    // The fast result must be close but not equal; equal values would mean the flag has no effect.
    EXPECT_NE(exact[0], fast[0]);
    const float c[3] = {-1.0f, 0.0f, 0.0f};
    // Opposite unit vectors sum to zero at weight 0.5, so no direction can be returned.
    EXPECT_EQ(PoseBlendDirection(a, c, 0.5, 0, exact), 0);
}

namespace
{
// Owns the character along with the skin and anchors evaluated from it.
struct Posed
{
    std::unique_ptr<PoseCharacter> c;
    std::unique_ptr<vkrPoseSkin_t> skin;
    vkrPoseResult_t anchors;
};

// Evaluates the anchors first, because the head is placed on one of them, and then skins body and
// head from the same body input. headLerp is the weight of head frame 1 against frame 0.
Posed PoseCharacterAt(uint32_t frame, int mode, float headLerp = 0.0f)
{
    Posed p;
    p.c = LoadCharacter();
    p.skin.reset(new vkrPoseSkin_t);
    vkrPoseInput_t in = StandingInput(&p.c->skeleton, mode, frame);
    EXPECT_EQ(VKR_PoseEvaluate(&p.c->math, &p.c->attachment, &in, &p.anchors), VKR_POSE_OK);
    vkrPoseHeadInput_t head = HeadOnAnchor(p.anchors, 0, 1, headLerp);
    EXPECT_EQ(VKR_PoseSkinEvaluate(&p.c->math, &p.c->body, &p.c->head, &in, &head, p.skin.get()),
              VKR_POSE_OK);
    return p;
}
} // namespace

TEST(PoseSkin, SkinsBodyAndHead)
{
    Posed p = PoseCharacterAt(0, 1);
    const vkrPoseSkin_t& s = *p.skin;
    EXPECT_EQ(s.ready, VKR_POSE_READY);
    // The body's 48 vertices come first and the head's 8 follow, so the head occupies 48 to 55.
    EXPECT_EQ(s.vertexCount, 48u + 8u);
    // Skinning needs every bone of the character, unlike the anchors with their 12.
    EXPECT_EQ(s.evaluatedBones, 20u);
    EXPECT_NEAR(s.bounds.maxs[2], p.anchors.world[0].origin[2] + 4.0f, 0.3f);
    EXPECT_NEAR(s.bounds.mins[2], -2.0f, 1.0f);        // foot card 4 +- 6
    // An unused box keeps its lower corner at the largest float, so the first point added would
    // replace it.
    EXPECT_EQ(s.bodyBounds[2].mins[0], 3.4028235e38f); // surfaces beyond the mesh stay empty
    // head vertices follow its back-lerp: frame 1 is half a unit higher
    Posed lerped = PoseCharacterAt(0, 1, 0.5f);
    // The half weight takes half of the half-unit difference between the head frames, 0.25. The
    // two characters are otherwise posed alike.
    for (uint32_t v = 48; v < 56; v++)
        EXPECT_NEAR(p.skin->vertices[v][2] + 0.25f, lerped.skin->vertices[v][2], 1e-3f);
}

TEST(PoseSkin, RefusesBadInput)
{
    std::unique_ptr<PoseCharacter> c = LoadCharacter();
    std::unique_ptr<vkrPoseSkin_t> skin(new vkrPoseSkin_t);
    vkrPoseInput_t in = StandingInput(&c->skeleton, 1);
    vkrPoseResult_t anchors;
    ASSERT_EQ(VKR_PoseEvaluate(&c->math, &c->attachment, &in, &anchors), VKR_POSE_OK);
    struct Case
    {
        const char* what;
        std::function<void(vkrPoseHeadInput_t&)> edit;
        int status;
    };
    // The head has frames 0 and 1, so 2 is the first bad one. Each case starts from a valid head
    // on the anchor.
    const Case cases[] = {
        {"head frame", [](vkrPoseHeadInput_t& h) { h.oldFrame = 2; }, VKR_POSE_BAD_RANGE},
        {"head lerp", [](vkrPoseHeadInput_t& h) { h.backlerp = std::nanf(""); },
         VKR_POSE_NONFINITE},
        {"head lerp range", [](vkrPoseHeadInput_t& h) { h.backlerp = 2.0f; }, VKR_POSE_BAD_RANGE},
        {"head axis", [](vkrPoseHeadInput_t& h) { std::memset(h.axis, 0, sizeof h.axis); },
         VKR_POSE_BAD_ARGUMENT},
    };
    for (const Case& k : cases)
    {
        vkrPoseHeadInput_t head = HeadOnAnchor(anchors, 0, 0, 0.0f);
        k.edit(head);
        EXPECT_EQ(VKR_PoseSkinEvaluate(&c->math, &c->body, &c->head, &in, &head, skin.get()),
                  k.status)
            << k.what;
        // A failed call must leave the skin not ready, so the ray test cannot use a half-written
        // one.
        EXPECT_EQ(skin->ready, 0u);
    }
    vkrPoseHeadInput_t head = HeadOnAnchor(anchors, 0, 0, 0.0f);
    EXPECT_EQ(VKR_PoseSkinEvaluate(&c->math, &c->body, &c->head, &in, nullptr, skin.get()),
              VKR_POSE_BAD_ARGUMENT);
    EXPECT_EQ(VKR_PoseSkinEvaluate(&c->math, nullptr, &c->head, &in, &head, skin.get()),
              VKR_POSE_BAD_ARGUMENT);
    // Changed only now, since the calls above need a valid body input to reach the faults they are
    // about. Skinning checks the body input itself and does not rely on an earlier anchor
    // evaluation.
    in.legs.backlerp = 3.0f;
    EXPECT_EQ(VKR_PoseSkinEvaluate(&c->math, &c->body, &c->head, &in, &head, skin.get()),
              VKR_POSE_BAD_RANGE);
}

// A finite offset and a finite origin can still add up to more than a float holds. The test checks
// that such a vertex makes the whole skin fail, while sums that fit are accepted.
TEST(PoseSkin, RefusesAVertexBeyondTheFloatRange)
{
    std::unique_ptr<PoseCharacter> c = LoadCharacter();
    std::unique_ptr<Bones> bones(new Bones);
    ASSERT_EQ(EvaluateAll(&c->math, &c->skeleton, StandingInput(&c->skeleton, 1), bones.get()),
              VKR_POSE_OK);
    const float(*spine)[3] = bones->matrices[CB_SPINE];
    struct Row
    {
        float direction; // the vertex 2e38 ahead of (+1) or behind (-1) the body's origin
        float originX;
        int status;
    };
    // The largest float is about 3.4e38. 2e38 + 1.5e38 = 3.5e38 is beyond it, whereas 2e38 -
    // 1.5e38 = 0.5e38 fits, so the outcome depends on the signs and not on size alone.
    const Row rows[] = {
        {1.0f, 0.0f, VKR_POSE_OK},
        {1.0f, -1.5e38f, VKR_POSE_OK},
        {1.0f, 1.5e38f, VKR_POSE_NONFINITE},
        {-1.0f, -1.5e38f, VKR_POSE_NONFINITE},
    };
    for (const Row& row : rows)
    {
        // the first body vertex hangs on the spine alone: its offset, turned by the
        // spine, points along x
        MdmDesc desc = CharacterMesh();
        MdmWeight& weight = desc.surfaces[0].vertices[0].weights[0];
        // The offset is built for the spine's rotation, so the test is meaningless if the shared
        // mesh hangs this vertex on another bone.
        ASSERT_EQ(weight.bone, CB_SPINE);
        // spine[0] is the matrix row that yields x. Its product with itself is 1 and with the
        // other two rows 0, so the turned offset is 2e38 along x and almost nothing along y and z.
        for (int j = 0; j < 3; j++)
            weight.offset[j] = row.direction * 2e38f * spine[0][j];
        Bytes mdm = BuildMdm(desc);
        std::unique_ptr<vkrPoseSkinMesh_t> body(new vkrPoseSkinMesh_t);
        // Loading accepts the huge offset, as it is finite; only adding the origin during
        // evaluation can exceed the range.
        ASSERT_EQ(VKR_PoseLoadSkin(body.get(), mdm.data(), mdm.size(), &c->skeleton), VKR_POSE_OK);

        vkrPoseInput_t in = StandingInput(&c->skeleton, 1);
        in.origin[0] = row.originX;
        vkrPoseResult_t anchors;
        ASSERT_EQ(VKR_PoseEvaluate(&c->math, &c->attachment, &in, &anchors), VKR_POSE_OK);
        vkrPoseHeadInput_t head = HeadOnAnchor(anchors, 0, 0, 0.0f);
        std::unique_ptr<vkrPoseSkin_t> skin(new vkrPoseSkin_t);
        EXPECT_EQ(VKR_PoseSkinEvaluate(&c->math, body.get(), &c->head, &in, &head, skin.get()),
                  row.status)
            << row.direction << " " << row.originX;
        if (row.status != VKR_POSE_OK)
        {
            EXPECT_EQ(skin->ready, 0u);
            continue;
        }
        const float x = skin->vertices[0][0];
        EXPECT_TRUE(std::isfinite(x));
        EXPECT_NEAR(x, row.originX + 2e38f, 1e36f);
        // This vertex lies far beyond all others in x, so it alone sets the upper bound, and
        // without any rounding.
        EXPECT_EQ(skin->bounds.maxs[0], x);
    }
}

TEST(PoseRaycast, TableOfRays)
{
    Posed p = PoseCharacterAt(1, 1);
    float headZ = p.anchors.world[0].origin[2];
    struct Ray
    {
        const char* what;
        float from[3], to[3];
        double maxFraction;
        int region;
        uint32_t mask;
        double fraction; // approximate
    };
    // The straight rays are 200 long, so 0.5 is x = 0 and 0.48 is x = 4, the front of the head.
    // The limit of 0.45 ends at x = 10, before the body. The slanted ray at 0.4 is at x = 4 and 2
    // below the anchor. In the mask, 1 is the head, 2 the body and 4 the legs.
    const Ray rays[] = {
        {"head", {100, 0, headZ}, {-100, 0, headZ}, 1.0, VKR_POSE_REGION_HEAD, 1u, 0.48},
        {"body", {100, 0, 44}, {-100, 0, 44}, 1.0, VKR_POSE_REGION_BODY, 2u, 0.5},
        {"left calf", {100, 3, 18}, {-100, 3, 18}, 1.0, VKR_POSE_REGION_LEGS, 4u, 0.5},
        {"right foot", {-100, -3, 4}, {100, -3, 4}, 1.0, VKR_POSE_REGION_LEGS, 4u, 0.5},
        {"miss", {100, 50, 44}, {-100, 50, 44}, 1.0, VKR_POSE_REGION_NONE, 0u, 1.0},
        {"cut short", {100, 0, 44}, {-100, 0, 44}, 0.45, VKR_POSE_REGION_NONE, 0u, 0.45},
        {"through head into neck",
         {20, 0, headZ + 38},
         {-20, 0, headZ - 62},
         1.0,
         VKR_POSE_REGION_HEAD,
         3u,
         0.4},
    };
    for (const Ray& r : rays)
    {
        vkrPoseSurfaceHit_t hit;
        ASSERT_EQ(VKR_PoseSkinRaycast(p.skin.get(), r.from, r.to, r.maxFraction, &hit), VKR_POSE_OK)
            << r.what;
        EXPECT_EQ(hit.region, r.region) << r.what;
        EXPECT_EQ(hit.hitMask, r.mask) << r.what;
        EXPECT_NEAR(hit.fraction, r.fraction, 0.02) << r.what;
        if (r.mask == 0)
        {
            // A miss returns the limit itself as the fraction, 0.45 in the shortened case, not a
            // fixed 1.
            EXPECT_EQ(hit.fraction, r.maxFraction);
            EXPECT_EQ(hit.regionFraction[1], r.maxFraction);
            EXPECT_EQ(hit.surface, 0xFFFFFFFFu);
            EXPECT_EQ(hit.triangle, 0xFFFFFFFFu);
            continue;
        }
        // the normal faces against the ray, the point lies on it
        double dir = r.to[0] > r.from[0] ? 1.0 : -1.0;
        // dir is the sign of the ray's x direction, so a normal turned against the ray gives a
        // product near -1 whichever side the ray comes from.
        EXPECT_LT(hit.normal[0] * dir, -0.9) << r.what;
        EXPECT_NEAR(hit.point[0], r.from[0] + hit.fraction * (r.to[0] - r.from[0]), 1e-3);
        EXPECT_GT(hit.trianglesTested, 0u);
        // The two body surfaces and the head are all counted, even where the ray hits just one of
        // them.
        EXPECT_EQ(hit.surfacesTested, 3u);
    }
    vkrPoseSurfaceHit_t both;
    const float from[3] = {20, 0, headZ + 38}, to[3] = {-20, 0, headZ - 62};
    ASSERT_EQ(VKR_PoseSkinRaycast(p.skin.get(), from, to, 1.0, &both), VKR_POSE_OK);
    // Each region keeps its own nearest hit: the head is met before the body, and the legs, which
    // this ray misses, stay at the limit.
    EXPECT_LT(both.regionFraction[0], both.regionFraction[1]);
    EXPECT_EQ(both.regionFraction[2], 1.0);
}

TEST(PoseRaycast, RefusesBadSegments)
{
    Posed p = PoseCharacterAt(0, 0);
    vkrPoseSurfaceHit_t hit;
    const float a[3] = {10, 0, 40}, b[3] = {-10, 0, 40}, nan[3] = {0, std::nanf(""), 0};
    // A segment of zero length has no direction, although both of its ends are valid points.
    EXPECT_EQ(VKR_PoseSkinRaycast(p.skin.get(), a, a, 1.0, &hit), VKR_POSE_BAD_RANGE);
    EXPECT_EQ(VKR_PoseSkinRaycast(p.skin.get(), a, nan, 1.0, &hit), VKR_POSE_NONFINITE);
    EXPECT_EQ(VKR_PoseSkinRaycast(p.skin.get(), a, b, 1.5, &hit), VKR_POSE_BAD_RANGE);
    EXPECT_EQ(VKR_PoseSkinRaycast(p.skin.get(), a, b, std::nan(""), &hit), VKR_POSE_NONFINITE);
    EXPECT_EQ(VKR_PoseSkinRaycast(p.skin.get(), nullptr, b, 1.0, &hit), VKR_POSE_BAD_ARGUMENT);
    EXPECT_EQ(VKR_PoseSkinRaycast(nullptr, a, b, 1.0, &hit), VKR_POSE_BAD_ARGUMENT);
    vkrPoseSkin_t* broken = p.skin.get();
    // One vertex more than the meshes have: the ray test must notice that the count does not fit
    // and refuse before it reads any triangle.
    broken->vertexCount++;
    EXPECT_EQ(VKR_PoseSkinRaycast(broken, a, b, 1.0, &hit), VKR_POSE_BAD_ARGUMENT);
}

namespace
{
// The triangle test adds to an existing hit, so a hit has to start out empty, with every fraction
// at the limit. Otherwise the zeroed fractions would look like hits at the very start of the ray.
vkrPoseSurfaceHit_t FreshHit(double maxFraction)
{
    vkrPoseSurfaceHit_t h;
    std::memset(&h, 0, sizeof h);
    h.fraction = maxFraction;
    for (double& f : h.regionFraction)
        f = maxFraction;
    h.region = VKR_POSE_REGION_NONE;
    return h;
}
} // namespace

TEST(PoseRayTriangle, TiesDegenerateBackfacesAndStarts)
{
    const float a[3] = {0, -1, -1}, b[3] = {0, 1, -1}, c[3] = {0, 0, 1};
    const double start[3] = {5, 0, 0}, delta[3] = {-10, 0, 0};
    vkrPoseSurfaceHit_t h = FreshHit(1.0);
    // Three regions share one triangle, so all of them hit at 5 / 10 = 0.5. The head is passed
    // second, so winning by being first or last would give another region.
    PoseRayTriangle(a, b, c, start, delta, 1.0, VKR_POSE_REGION_LEGS, 4, 9, &h);
    PoseRayTriangle(a, b, c, start, delta, 1.0, VKR_POSE_REGION_HEAD, 0, 3, &h);
    PoseRayTriangle(a, b, c, start, delta, 1.0, VKR_POSE_REGION_BODY, 1, 5, &h);
    EXPECT_EQ(h.region, VKR_POSE_REGION_HEAD);
    // The losers of the tie still set their bits: 4 + 1 + 2 = 7.
    EXPECT_EQ(h.hitMask, 7u);
    EXPECT_EQ(h.fraction, 0.5);
    // Surface and triangle must come from the head's call, so they are replaced together with the
    // region.
    EXPECT_EQ(h.surface, 0u);
    EXPECT_EQ(h.triangle, 3u);
    EXPECT_EQ(h.trianglesTested, 3u);
    // The corners wind so that the normal is +x, which already faces a ray travelling along -x.
    EXPECT_EQ(h.normal[0], 1.0f);

    // from behind: still a hit, normal turned against the ray
    const double behind[3] = {-5, 0, 0}, forward[3] = {10, 0, 0};
    h = FreshHit(1.0);
    PoseRayTriangle(a, b, c, behind, forward, 1.0, VKR_POSE_REGION_BODY, 0, 0, &h);
    EXPECT_EQ(h.hitMask, 2u);
    EXPECT_EQ(h.normal[0], -1.0f);

    // a start in the triangle itself hits at fraction 0
    const double onPlane[3] = {0, 0, 0};
    h = FreshHit(1.0);
    PoseRayTriangle(a, b, c, onPlane, delta, 1.0, VKR_POSE_REGION_BODY, 0, 0, &h);
    EXPECT_EQ(h.hitMask, 2u);
    EXPECT_EQ(h.fraction, 0.0);

    // beyond the limit, and degenerate triangles, never hit
    h = FreshHit(0.4);
    // This triangle would be hit at 0.5, past the limit of 0.4.
    PoseRayTriangle(a, b, c, start, delta, 0.4, VKR_POSE_REGION_BODY, 0, 0, &h);
    // Three points on one line, and below a single point three times: neither has an area or a
    // normal.
    const float d0[3] = {0, -1, -1}, d1[3] = {0, 0, 0}, d2[3] = {0, 1, 1};
    PoseRayTriangle(d0, d1, d2, start, delta, 0.4, VKR_POSE_REGION_BODY, 0, 0, &h);
    PoseRayTriangle(d0, d0, d0, start, delta, 0.4, VKR_POSE_REGION_BODY, 0, 0, &h);
    EXPECT_EQ(h.hitMask, 0u);
    // Triangles are counted when they are tested, not when they are hit.
    EXPECT_EQ(h.trianglesTested, 3u);

    const vkrPoseBounds_t box = {{-1, -1, -1}, {1, 1, 1}};
    EXPECT_EQ(PoseRayBounds(start, delta, 1.0, &box), 1);
    // The near face is at x = 1, reached at (5 - 1) / 10 = 0.4, so a limit of 0.35 stops before
    // the box.
    EXPECT_EQ(PoseRayBounds(start, delta, 0.35, &box), 0);
    const double above[3] = {5, 0, 2};
    // The ray does not move in z, so that axis must be decided by the start alone: z = 2 is above
    // the box top at 1.
    EXPECT_EQ(PoseRayBounds(above, delta, 1.0, &box), 0);
    const vkrPoseBounds_t empty = {{3.4028235e38f, 3.4028235e38f, 3.4028235e38f},
                                   {-3.4028235e38f, -3.4028235e38f, -3.4028235e38f}};
    const double slanted[3] = {-10, 1, 1};
    // In an empty box the lower corner lies above the upper one. The slanted ray moves along every
    // axis, so the refusal has to come from the crossing intervals and not from the check for a
    // parallel axis.
    EXPECT_EQ(PoseRayBounds(start, slanted, 1.0, &empty), 0);
}
