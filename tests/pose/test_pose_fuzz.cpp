// Mutated asset files: every reader must refuse cleanly (status, output
// cleared) or accept a file its consumers can use. A short run is part of the
// tests; set KVR_POSE_FUZZ_ITERATIONS for a longer one on demand.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "pose_fixture.h"
#include "vkr_pose_math.h"

namespace
{
// Xorshift generator. A nonzero state never becomes zero, while a zero state would stay zero for
// good, so each test seeds it with a nonzero constant. The sequence is the same on each run, so a
// failing iteration comes back with the same mutated bytes.
struct Rng
{
    uint32_t s;
    uint32_t Next()
    {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return s;
    }
    // n must not be zero, because the remainder would divide by it; Mutate stops editing once the
    // buffer is empty for this reason.
    uint32_t Below(uint32_t n) { return Next() % n; }
};

// Unset, non-numeric, zero and negative settings all fall back to 3000, since atoi gives 0 for
// text without a number. A longer run begins with the same mutations as a short one and then goes
// on.
int Iterations()
{
    const char* env = std::getenv("KVR_POSE_FUZZ_ITERATIONS");
    int n = env ? std::atoi(env) : 0;
    return n > 0 ? n : 3000;
}

// An exact-size heap copy, so that the sanitizer sees any read past the end.
struct Exact
{
    std::unique_ptr<unsigned char[]> data;
    size_t size;
};

// Applies one to four random edits to a copy, so the good bytes stay intact for the next
// iteration. Edits build on each other: a later one sees the size a truncation left. An edit can
// also change nothing, for example by writing the byte already there.
Exact Mutate(const Bytes& good, Rng& rng)
{
    Bytes b = good;
    int edits = 1 + (int)rng.Below(4);
    for (int e = 0; e < edits && !b.empty(); e++)
    {
        size_t at = rng.Below((uint32_t)b.size());
        switch (rng.Below(6))
        {
        case 0:
            b[at] ^= (unsigned char)(1u << rng.Below(8));
            break;
        case 1:
            b[at] = (unsigned char)rng.Next();
            break;
        case 2: // a boundary value into an aligned word
        {
            static const uint32_t words[] = {0,          1,          2,          0x7F,
                                             0x80,       0xFFFF,     0x7FFFFFFF, 0x80000000u,
                                             0xFFFFFFFF, 0x7FC00000, 0x7F800000, 100};
            // Rounds down to a multiple of four, so at = 10 gives w = 8. After a cut to 10 bytes
            // that word would end at 12, and the size check skips the edit.
            size_t w = at & ~(size_t)3;
            if (w + 4 <= b.size())
                PutU32(b, w, words[rng.Below(sizeof words / sizeof words[0])]);
            break;
        }
        // The value lies 0 to 299 bytes below the current size, so it points at or just before the
        // end. In a file shorter than the amount taken off it wraps: 100 - 200 becomes 0xFFFFFF9C,
        // a huge offset.
        case 3: // a file-relative size or offset
        {
            size_t w = at & ~(size_t)3;
            if (w + 4 <= b.size())
                PutU32(b, w, (uint32_t)(b.size() - rng.Below(300)));
            break;
        }
        // The new length is below the old one and may be zero, which ends the loop.
        case 4:
            b.resize(at);
            break;
        default:
            // Testing the unrounded position is stricter than needed but sufficient, as the
            // aligned word starts at or before it.
            if (at + 4 <= b.size())
                PutF32(b, at & ~(size_t)3, rng.Below(2) ? std::nanf("") : -1.0f);
            break;
        }
    }
    Exact x;
    x.size = b.size();
    // An empty file still gets one allocated byte, so the reader receives a real pointer together
    // with size 0.
    x.data.reset(new unsigned char[x.size ? x.size : 1]);
    // The source pointer of an empty buffer may be null, and memcpy must not be given null even
    // for zero bytes.
    if (x.size)
        std::memcpy(x.data.get(), b.data(), x.size);
    return x;
}

// Accepts whatever lies between the two end codes. It uses EXPECT, so a stray value is reported
// and the run goes on.
void ExpectStatus(int status)
{
    EXPECT_GE(status, VKR_POSE_OK);
    EXPECT_LE(status, VKR_POSE_NOT_FOUND);
}
} // namespace

TEST(PoseFuzz, SkeletonReader)
{
    std::unique_ptr<PoseCharacter> c = LoadCharacter();
    // One object serves all iterations, so a refusal often follows an accepted load and must clear
    // what that load left behind.
    std::unique_ptr<vkrPoseSkeleton_t> s(new vkrPoseSkeleton_t);
    Rng rng = {0x12345u};
    int accepted = 0;
    for (int i = 0; i < Iterations(); i++)
    {
        Exact x = Mutate(c->mdx, rng);
        int status = VKR_PoseLoadSkeleton(s.get(), x.data.get(), x.size);
        ExpectStatus(status);
        if (status != VKR_POSE_OK)
        {
            ASSERT_EQ(s->ready, 0u);
            ASSERT_EQ(s->bytes, nullptr);
            continue;
        }
        accepted++;
        // an accepted skeleton must pose without trouble
        std::unique_ptr<vkrPoseAttachment_t> a(new vkrPoseAttachment_t);
        // The mesh is the unmodified one and only the skeleton is mutated. Refusing this pair is
        // allowed, as the two files may no longer fit together.
        if (VKR_PosePrepareAttachment(a.get(), &c->mesh, s.get()) == VKR_POSE_OK)
        {
            // the blending observed mode: table sines only, cheap under emulation
            vkrPoseInput_t in = StandingInput(s.get(), VKR_POSE_MATH_OBSERVED_WINDOWS);
            // Blending from the last frame the file claims to have makes the evaluation reach the
            // far end of the frame data.
            in.legs.oldFrame = s->frameCount - 1;
            in.legs.backlerp = 0.5f;
            vkrPoseResult_t r;
            ExpectStatus(VKR_PoseEvaluate(&c->math, a.get(), &in, &r));
        }
    }
    // Without this the test could pass with each file refused and the consumers never run.
    EXPECT_GT(accepted, 0);
}

// Gives the same mutated bytes to the tag reader and the skin reader, then skins, poses and
// ray-tests what both accept.
TEST(PoseFuzz, MeshReaders)
{
    std::unique_ptr<PoseCharacter> c = LoadCharacter();
    std::unique_ptr<vkrPoseMesh_t> m(new vkrPoseMesh_t);
    std::unique_ptr<vkrPoseSkinMesh_t> body(new vkrPoseSkinMesh_t);
    std::unique_ptr<vkrPoseSkin_t> skin(new vkrPoseSkin_t);
    Rng rng = {0xBEEFu};
    int accepted = 0;
    for (int i = 0; i < Iterations(); i++)
    {
        Exact x = Mutate(c->mdm, rng);
        int tags = VKR_PoseLoadMesh(m.get(), x.data.get(), x.size);
        ExpectStatus(tags);
        if (tags != VKR_POSE_OK)
        {
            ASSERT_EQ(m->ready, 0u);
        }
        int status = VKR_PoseLoadSkin(body.get(), x.data.get(), x.size, &c->skeleton);
        ExpectStatus(status);
        if (tags != VKR_POSE_OK)
        {
            // The skin reader may be stricter than the tag reader but never more lenient: bytes
            // the tag reader refuses must not load as a skin.
            ASSERT_NE(status, VKR_POSE_OK);
        }
        if (status != VKR_POSE_OK)
        {
            ASSERT_EQ(body->ready, 0u);
            ASSERT_EQ(body->vertexCount, 0u);
            continue;
        }
        accepted++;
        vkrPoseInput_t in = StandingInput(&c->skeleton, VKR_POSE_MATH_OBSERVED_WINDOWS);
        in.legs.oldFrame = 1;
        in.legs.backlerp = 0.5f;
        vkrPoseResult_t anchors;
        // Only unmodified assets take part here, so anything but OK is a real failure, unlike the
        // skinning below, which uses the mutated body.
        ASSERT_EQ(VKR_PoseEvaluate(&c->math, &c->attachment, &in, &anchors), VKR_POSE_OK);
        vkrPoseHeadInput_t head = HeadOnAnchor(anchors, 0, 1, 0.5f);
        int skinned = VKR_PoseSkinEvaluate(&c->math, body.get(), &c->head, &in, &head, skin.get());
        ExpectStatus(skinned);
        if (skinned == VKR_POSE_OK)
        {
            const float from[3] = {100, 0, 40}, to[3] = {-100, 0, 40};
            vkrPoseSurfaceHit_t hit;
            // Once skinning succeeds the ray test must return OK; whether the ray hits is not
            // checked, since mutated vertices can lie anywhere.
            ASSERT_EQ(VKR_PoseSkinRaycast(skin.get(), from, to, 1.0, &hit), VKR_POSE_OK);
        }
    }
    EXPECT_GT(accepted, 0);
}

// The mirror case of the mesh test: the body is intact and the head is mutated.
TEST(PoseFuzz, HeadReader)
{
    std::unique_ptr<PoseCharacter> c = LoadCharacter();
    std::unique_ptr<vkrPoseHeadMesh_t> h(new vkrPoseHeadMesh_t);
    std::unique_ptr<vkrPoseSkin_t> skin(new vkrPoseSkin_t);
    Rng rng = {0xC0FFEEu};
    int accepted = 0;
    for (int i = 0; i < Iterations(); i++)
    {
        Exact x = Mutate(c->md3, rng);
        int status = VKR_PoseLoadHead(h.get(), x.data.get(), x.size);
        ExpectStatus(status);
        if (status != VKR_POSE_OK)
        {
            ASSERT_EQ(h->ready, 0u);
            ASSERT_EQ(h->triangleCount, 0u);
            continue;
        }
        accepted++;
        vkrPoseInput_t in = StandingInput(&c->skeleton, VKR_POSE_MATH_OBSERVED_WINDOWS);
        in.torso.oldFrame = 1;
        in.torso.backlerp = 0.5f;
        vkrPoseResult_t anchors;
        ASSERT_EQ(VKR_PoseEvaluate(&c->math, &c->attachment, &in, &anchors), VKR_POSE_OK);
        // Uses the last frame the mutated head claims, so that skinning reads to the end of its
        // frame data.
        vkrPoseHeadInput_t head = HeadOnAnchor(anchors, h->frameCount - 1, 0, 0.25f);
        int skinned = VKR_PoseSkinEvaluate(&c->math, &c->body, h.get(), &in, &head, skin.get());
        ExpectStatus(skinned);
        if (skinned == VKR_POSE_OK)
        {
            const float from[3] = {100, 0, 62}, to[3] = {-100, 0, 62};
            vkrPoseSurfaceHit_t hit;
            ASSERT_EQ(VKR_PoseSkinRaycast(skin.get(), from, to, 1.0, &hit), VKR_POSE_OK);
        }
    }
    EXPECT_GT(accepted, 0);
}
