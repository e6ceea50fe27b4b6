// One digest over the outputs of the pose and presentation code, built twice:
// against the server module's copy and against the client module's copy. Both
// builds, on every ABI, must reproduce the same bits.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <memory>

#include "bg_vkr_pose_clock.h"
#include "bg_vkr_pose_presentation.h"
#include "bg_vkr_pose_trig.h"
#include "pose_fixture.h"
#include "vkr_pose_math.h"

namespace
{
// 64-bit FNV-1a over everything added so far. Each byte changes all later states, so adding,
// dropping or reordering a value changes the digest recorded at the end.
struct Digest
{
    uint64_t h = 0xCBF29CE484222325ull;
    void Bytes(const void* p, size_t n)
    {
        const unsigned char* b = static_cast<const unsigned char*>(p);
        for (size_t i = 0; i < n; i++)
            h = (h ^ b[i]) * 0x100000001B3ull;
    }
    // Hashes the object's raw bytes. A struct passed whole therefore contributes any padding too,
    // and must have all its bytes set.
    template <typename T> void Add(const T& v) { Bytes(&v, sizeof v); }
};

// Takes the fields one at a time, so padding between them cannot enter the digest. The model,
// animation and generation are left out.
void AddClockSample(Digest& d, const vkrPoseClockSample_t& s)
{
    d.Add(s.elapsedQ16);
    d.Add(s.time);
    d.Add(s.epoch);
    d.Add(s.oldFrame);
    d.Add(s.frame);
    d.Add(s.backlerp);
    d.Add(s.held);
    d.Add(s.finished);
}

void AddPresentation(Digest& d)
{
    // the deterministic sine
    for (int i = -400; i <= 400; i++)
    {
        double s, c;
        // The quadratic term makes the spacing uneven; the arguments run from about -7.8 to 17.4.
        BG_VKRPoseSinCos(i * 0.0314159 + i * i * 3e-5, &s, &c);
        d.Add(s);
        d.Add(c);
    }
    // clocks of the three kinds, across the 32-bit time wrap
    const vkrPoseClockClip_t clips[] = {{0, 5, 9, 0, 47, 13, 0},
                                        {1, 0, 12, 5, 33, 0, 1},
                                        {2, 40, 7, 11, 61, 29, 0},
                                        {2, 40, 7, 11, 61, 29, 1}};
    // The loop lengths pick the kinds: 0 plays once, 5 of 12 frames loops a tail, and 11 with 7
    // frames adds the extra frame, played in both directions.
    for (const vkrPoseClockClip_t& clip : clips)
    {
        vkrPoseClock_t clock;
        BG_VKRPoseClockReset(&clock, 3, 0xFFFFF000u);
        // Set close to the top so that the three assignments below carry the epoch across its
        // wrap.
        clock.epoch = 0xFFFFFFFEu;
        BG_VKRPoseClockAssign(&clock, 3, 4, &clip, 0xFFFFF000u);
        for (uint32_t t = 0; t < 3000; t += 37)
        {
            // 370 is ten steps of 37, so the rate changes on every tenth sample. The modulo keeps
            // it within 0 to 0x40000, the range the clock accepts; the first rate is 0, so the
            // clock stands still until t = 370.
            if (t % 370 == 0)
                BG_VKRPoseClockSetRate(&clock, 0xFFFFF000u + t, (t * 977u) % 0x40001u);
            vkrPoseClockSample_t s;
            d.Add(BG_VKRPoseClockSample(&clock, 0xFFFFF000u + t, &s));
            AddClockSample(d, s);
        }
        // The loop ends 2997 ms after 0xFFFFF000, short of the 4096 ms at which time wraps, so
        // this assignment is the one that crosses zero. The epoch has gone from 0xFFFFFFFE to
        // 0xFFFFFFFF before it, becomes 1 here and 2 with the next.
        BG_VKRPoseClockAssign(&clock, 3, 5, &clip, 0x10);
        BG_VKRPoseClockAssign(&clock, 3, 6, &clip, 0x20);
        d.Add(clock.epoch);
    }
    // compact codes
    const vkrPosePresentationClip_t pclips[] = {
        {0, 20, 20, 50, 0, 0}, {100, 7, 0, 33, 17, 0}, {40, 3, 5, 120, 10, 1}};
    for (const vkrPosePresentationClip_t& clip : pclips)
    {
        uint64_t m = 0;
        // The phase limit is computed from the clock's clip type, so the fields are carried over
        // with model 0.
        vkrPoseClockClip_t cc = {0,
                                 clip.firstFrame,
                                 clip.numFrames,
                                 clip.loopFrames,
                                 clip.frameLerp,
                                 clip.initialLerp,
                                 clip.reversed};
        BG_VKRPoseClockPhaseLimit(&cc, &m);
        // Visits about 211 phases from 0 up to the limit. The + 1 keeps p moving even if the limit
        // were below 211.
        for (uint64_t p = 0; p <= m; p += m / 211 + 1)
        {
            uint16_t code = 0;
            d.Add(BG_VKRPoseCompactPack(&clip, p, &code));
            d.Add(code);
            vkrPoseCompactSample_t s;
            // The time arguments are derived from p so that they vary but repeat exactly; the last
            // one stays within 0 to 1024.
            d.Add(BG_VKRPoseCompactSample(&clip, code, 1000, 1000 + (uint32_t)(p >> 14),
                                          (uint32_t)(p % 1025), &s));
            d.Add(s.elapsedQ16);
            d.Add(s.oldFrame);
            d.Add(s.frame);
            d.Add(s.backlerp);
            d.Add(s.held);
            d.Add(s.finished);
        }
    }
    // profiles and the manifest
    const uint32_t profiles[] = {0xDEADBEEFu, 0x12345678u, 0x00000002u, 0xFFFFFFFFu};
    char text[VKR_POSE_MANIFEST_BYTES];
    BG_VKRPosePresentationManifest(profiles, 4, text, sizeof text);
    // Hashes up to the terminator only, since the rest of the buffer was never set.
    d.Bytes(text, std::strlen(text));
    d.Add(BG_VKRPosePresentationManifestDigest(text));
    const int32_t speeds[] = {0, 64, 8192, (int32_t)0x80000000u};
    d.Add(BG_VKRPosePresentationSpeedProfile(0xABCDEF01u, speeds, 4));
    d.Add(BG_VKRPosePresentationPairProfile(0xABCDEF01u, 0x10203040u));
    // rate, interpolation and axes over a grid of inputs
    for (int i = 0; i < 60; i++)
    {
        vkrPosePresentationAxesInput_t a, b, mid;
        // mid is hashed whole below, so it is zeroed first: bytes the interpolation does not write
        // would otherwise differ from run to run.
        std::memset(&mid, 0, sizeof mid);
        std::memset(&a, 0, sizeof a);
        // Modes 1 to 3, two scales and the lean mode cycle at different lengths (3, 2 and 4), so
        // they meet in changing combinations.
        a.mode = 1 + i % 3;
        a.aim[0] = -85.0f + 3.1f * (float)i;
        a.aim[1] = -3500.0f + 119.7f * (float)i;
        a.aim[2] = 0.37f * (float)i;
        a.movementYaw = -180.0f + 6.1f * (float)i;
        a.velocity[0] = 13.3f * (float)i - 300.0f;
        a.velocity[1] = 200.0f - 7.7f * (float)i;
        a.velocity[2] = (float)(i % 7) * 31.0f;
        a.lean = -45.0f + 1.5f * (float)i;
        a.freelook[0] = 2.5f * (float)i - 70.0f;
        a.freelook[1] = 90.0f - 3.0f * (float)i;
        a.scale = i % 2 ? 1.25f : 1.0f;
        a.leanMode = i % 4 != 0;
        // The second endpoint is the first with its yaw shifted and the movement yaw, one velocity
        // component and the lean negated, so the interpolation mostly runs through a change of
        // sign.
        b = a;
        b.aim[1] = a.aim[1] + 271.3f;
        b.movementYaw = -a.movementYaw;
        b.velocity[0] = -a.velocity[0];
        b.lean = -a.lean;
        d.Add(BG_VKRPosePresentationRate(a.mode, a.velocity, 37 * i));
        // i / 59 covers both ends exactly, 0 at the first input and 1 at the last.
        d.Add(BG_VKRPosePresentationInterpolate(&a, &b, (float)i / 59.0f, &mid));
        d.Add(mid);
        vkrPosePresentationAxes_t axes;
        d.Add(BG_VKRPosePresentationAxes(&mid, &axes));
        d.Add(axes);
    }
}

void AddPose(Digest& d)
{
    std::unique_ptr<PoseCharacter> c = LoadCharacter();
    d.Bytes(c->math.sine, sizeof c->math.sine);
    std::unique_ptr<vkrPoseSkin_t> skin(new vkrPoseSkin_t);
    const float lerps[] = {0.0f, 0.3f, 0.75f, 1.0f};
    for (int mode = 0; mode < 2; mode++)
        for (uint32_t f = 0; f < 4; f++)
        {
            vkrPoseInput_t in = StandingInput(&c->skeleton, mode, f);
            // The old frames always differ from f, as equal frames would make the evaluation
            // ignore the blend weights. Legs and torso take their weights from opposite ends of
            // the list, for instance 0 and 1 at f = 0.
            in.legs.oldFrame = (f + 1) % 4;
            in.torso.oldFrame = (f + 3) % 4;
            in.legs.backlerp = lerps[f];
            in.torso.backlerp = lerps[3 - f];
            in.origin[0] = 512.5f;
            in.origin[1] = -77.25f;
            // 0.8 and 0.6 give unit rows (0.64 + 0.36 = 1), and so do 0.96 and 0.28 below, so both
            // axes remain proper rotations about z.
            in.axis[0][0] = in.axis[1][1] = 0.8f;
            in.axis[0][1] = 0.6f;
            in.axis[1][0] = -0.6f;
            in.torsoAxis[0][0] = in.torsoAxis[1][1] = 0.96f;
            in.torsoAxis[0][1] = 0.28f;
            in.torsoAxis[1][0] = -0.28f;
            vkrPoseResult_t r;
            d.Add(VKR_PoseEvaluate(&c->math, &c->attachment, &in, &r));
            d.Add(r);
            // The head has two frames, so its current and old frame swap with each f.
            vkrPoseHeadInput_t head = HeadOnAnchor(r, f % 2, 1 - f % 2, lerps[f]);
            d.Add(VKR_PoseSkinEvaluate(&c->math, &c->body, &c->head, &in, &head, skin.get()));
            // Only the vertices in use are hashed; the rest of the heap-allocated array was never
            // set.
            d.Bytes(skin->vertices, sizeof(float) * 3 * skin->vertexCount);
            d.Add(skin->bounds);
            for (int k = 0; k < 40; k++)
            {
                // Over the 40 rays the start height falls from 70 to 3.7 while the end height
                // climbs from 0 to 50.7, so the rays tilt through the whole body. Misses are
                // hashed as well.
                float from[3] = {r.world[2].origin[0] + 60.0f, r.world[2].origin[1] - 20.0f,
                                 70.0f - (float)k * 1.7f};
                float to[3] = {r.world[2].origin[0] - 60.0f, r.world[2].origin[1] + 20.0f,
                               (float)k * 1.3f};
                vkrPoseSurfaceHit_t hit;
                d.Add(VKR_PoseSkinRaycast(skin.get(), from, to, 0.95, &hit));
                d.Add(hit.hitMask);
                d.Add(hit.region);
                d.Add(hit.fraction);
                d.Add(hit.regionFraction);
                d.Add(hit.surface);
                d.Add(hit.triangle);
                d.Add(hit.point);
                d.Add(hit.normal);
            }
        }
}
} // namespace

// Record the values printed here when the arithmetic changes on purpose.
TEST(PoseDigest, SameBitsInEveryModuleAndAbi)
{
    // Two digests, so that a mismatch shows which half of the code changed.
    Digest presentation, pose;
    AddPresentation(presentation);
    AddPose(pose);
    std::printf("presentation digest %016" PRIx64 ", pose digest %016" PRIx64 "\n", presentation.h,
                pose.h);
    EXPECT_EQ(presentation.h, 0xa27e04a5957b622full);
    EXPECT_EQ(pose.h, 0x2191c4bee269a95dull);
}
