// Presentation codes, phase words, profiles, manifest, speed, mode, rate, axes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "bg_vkr_pose_presentation.h"
#include "bg_vkr_pose_trig.h"

#if defined(__x86_64__)
#include <quadmath.h>
#endif

namespace
{
// Arguments follow the field order: first frame, frame count, loop frames, milliseconds per frame,
// initial milliseconds, reversed. PClip(0, 20, 20, 50, 0) is thus a 20-frame loop of 20 x 50 =
// 1000 ms.
vkrPosePresentationClip_t PClip(int32_t first, int32_t n, int32_t loop, int32_t lerp,
                                int32_t initial, int32_t reversed = 0)
{
    vkrPosePresentationClip_t c = {first, n, loop, lerp, initial, reversed};
    return c;
}

// Gives the phase that code point k stands for, in 1/65536 ms. Start and current time are equal,
// so no time is added to the stored phase. k must fit in 14 bits, because the two bits above it
// hold the tag 0xC000.
uint64_t PointPhase(const vkrPosePresentationClip_t& clip, uint32_t k)
{
    vkrPoseCompactSample_t s;
    EXPECT_EQ(BG_VKRPoseCompactSample(&clip, (uint16_t)(0xC000 | k), 100, 100, 256, &s), 1);
    return s.elapsedQ16;
}

// the published FNV-1a-32, for checking the order of what profiles fold
struct Fnv
{
    uint32_t h = 0x811C9DC5u;
    void Byte(unsigned char b) { h = (h ^ b) * 16777619u; }
    // The do-while also folds the terminating zero, which keeps neighbouring strings apart: "ab",
    // "c" and "a", "bc" give different hashes.
    void Text(const char* s)
    {
        do
            Byte((unsigned char)*s);
        while (*s++);
    }
    // Folds the low byte first whatever the byte order of the host, so 2 goes in as 02 00 00 00.
    void Int(int32_t v)
    {
        for (int i = 0; i < 4; i++)
            Byte((unsigned char)((uint32_t)v >> (8 * i)));
    }
};

struct Animations
{
    std::vector<vkrPoseProfileAnimation_t> list;
};

// Callback through which the profile code fetches its entries. Returning 0 for an index outside
// the list is how the tests present a missing animation.
int AnimationAt(void* user, int32_t index, vkrPoseProfileAnimation_t* out)
{
    Animations* a = static_cast<Animations*>(user);
    if (index < 0 || (size_t)index >= a->list.size())
        return 0;
    *out = a->list[index];
    return 1;
}

// Keeps the pointers to the list and the file name, so both must outlive the result. The count is
// taken here, so the list has to be filled first.
vkrPoseProfileSource_t Source(Animations* a, const char* file = "characters/soldier.char")
{
    vkrPoseProfileSource_t s = {file,
                                "models/body.mdm",
                                "models/head.md3",
                                "anims/group.aninc",
                                "anims/script.script",
                                (int32_t)a->list.size(),
                                AnimationAt,
                                a};
    return s;
}
} // namespace

TEST(PoseTrig, MatchesCorrectlyRoundedValues)
{
    double s, c;
    BG_VKRPoseSinCos(0.0, &s, &c);
    EXPECT_EQ(s, 0.0);
    // 0.0 and -0.0 compare equal, so the sign of zero needs its own check.
    EXPECT_FALSE(std::signbit(s));
    EXPECT_EQ(c, 1.0);
    BG_VKRPoseSinCos(-0.0, &s, &c);
    EXPECT_TRUE(std::signbit(s));
    BG_VKRPoseSinCos(M_PI / 2, &s, &c);
    EXPECT_EQ(s, 1.0);
    // Not zero, because M_PI / 2 as a double lies slightly below the true half pi, and the cosine
    // there is that small difference. The sine at M_PI below is nonzero for the same reason.
    EXPECT_EQ(c, 6.123233995736766e-17);
    BG_VKRPoseSinCos(M_PI, &s, &c);
    EXPECT_EQ(s, 1.2246467991473532e-16);
    EXPECT_EQ(c, -1.0);
    for (int i = -2000; i <= 2000; i++)
    {
        // Covers about -24.3 to 25.1. The square term makes the spacing uneven and keeps the
        // negative arguments from mirroring the positive ones.
        double x = i * 0.0123456789 + i * i * 1e-7;
        BG_VKRPoseSinCos(x, &s, &c);
        // The standard library need not round correctly itself, so it only serves as a close
        // check. Where quad precision is available, the results must match exactly.
        EXPECT_NEAR(s, std::sin(x), 2.3e-16) << x;
        EXPECT_NEAR(c, std::cos(x), 2.3e-16) << x;
#if defined(__x86_64__)
        EXPECT_EQ(s, (double)sinq((__float128)x)) << x;
        EXPECT_EQ(c, (double)cosq((__float128)x)) << x;
#endif
    }
}

TEST(PoseCompact, EndPointsAndTies)
{
    vkrPosePresentationClip_t clip = PClip(0, 20, 20, 50, 0);
    // The last phase before the loop wraps: 1000 x 65536 - 1 = 65535999. The 16384 code points
    // spread over 0 to m, about 4000 units apart, and both ends are met exactly.
    uint64_t m = ((uint64_t)1000 << 16) - 1;
    uint16_t code = 0;
    ASSERT_EQ(BG_VKRPoseCompactPack(&clip, m, &code), 1);
    EXPECT_EQ(code, 0xC000 | 16383);
    ASSERT_EQ(BG_VKRPoseCompactPack(&clip, 0, &code), 1);
    EXPECT_EQ(code, 0xC000);
    EXPECT_EQ(PointPhase(clip, 16383), m);
    uint64_t v1 = PointPhase(clip, 1000), v2 = PointPhase(clip, 1001);
    ASSERT_EQ((v2 - v1) % 2, 0u) << "pick points an even distance apart";
    // Exactly halfway between two points the lower code wins, and one unit further the upper one
    // does. An odd distance would have no whole midpoint, hence the check above.
    ASSERT_EQ(BG_VKRPoseCompactPack(&clip, (v1 + v2) / 2, &code), 1);
    EXPECT_EQ(code, 0xC000 | 1000);
    ASSERT_EQ(BG_VKRPoseCompactPack(&clip, (v1 + v2) / 2 + 1, &code), 1);
    EXPECT_EQ(code, 0xC000 | 1001);
    // phases that are not canonical are refused
    EXPECT_EQ(BG_VKRPoseCompactPack(&clip, m + 1, &code), 0);
    // A refusal also clears the output, which still held 0xC000 | 1001 from the call before.
    EXPECT_EQ(code, 0);
}

// Walks all 16384 codes of a looping clip, a clip without loop, a reversed clip and a single-frame
// clip, then packs phases that lie between the points.
TEST(PoseCompact, EveryCodePointRoundTrips)
{
    const vkrPosePresentationClip_t clips[] = {PClip(0, 20, 20, 50, 0), PClip(100, 7, 0, 33, 17),
                                               PClip(40, 3, 5, 120, 10, 1), PClip(0, 1, 0, 1, 0)};
    for (const vkrPosePresentationClip_t& clip : clips)
    {
        uint64_t previous = 0;
        for (uint32_t k = 0; k < 16384; k++)
        {
            uint64_t v = PointPhase(clip, k);
            if (k > 0)
            {
                // Phases may repeat from one code to the next but must never go down.
                ASSERT_GE(v, previous);
            }
            previous = v;
            uint16_t code = 0;
            ASSERT_EQ(BG_VKRPoseCompactPack(&clip, v, &code), 1);
            // equal neighbouring points (tiny clips) pack to the lowest of them
            uint16_t expected = (uint16_t)(0xC000 | k);
            if (k > 0 && PointPhase(clip, k - 1) == v)
                expected = code;
            ASSERT_EQ(code, expected) << clip.numFrames << " " << k;
            // Holds even where neighbouring points are equal: whichever code came back must expand
            // to the same phase.
            ASSERT_EQ(PointPhase(clip, code & 0x3FFF), v);
        }
        uint64_t precision = 0;
        ASSERT_EQ(BG_VKRPoseCompactPrecision(&clip, &precision), 1);
        uint64_t m = PointPhase(clip, 16383);
        // Takes about a thousand evenly spaced phases. The + 1 keeps the step above zero when m is
        // smaller than 997, where the loop would otherwise never end.
        for (uint64_t p = 0; p <= m; p += m / 997 + 1)
        {
            uint16_t code = 0;
            ASSERT_EQ(BG_VKRPoseCompactPack(&clip, p, &code), 1);
            uint64_t v = PointPhase(clip, code & 0x3FFF);
            // The values are unsigned, so the smaller is taken from the larger to avoid wrapping.
            // The precision is an exclusive bound on the rounding error.
            ASSERT_LT(v > p ? v - p : p - v, precision);
        }
    }
}

TEST(PoseCompact, RefusesBadInput)
{
    // a step of 1/128 of a frame or more cannot be carried
    vkrPosePresentationClip_t fine = PClip(0, 256, 0, 1, 0);
    vkrPosePresentationClip_t coarse = PClip(0, 257, 0, 1, 0);
    uint64_t precision = 0;
    uint16_t code = 0;
    vkrPoseCompactSample_t s;
    EXPECT_EQ(BG_VKRPoseCompactPrecision(&fine, &precision), 1);
    // One frame lasts 1 ms here, which is 65536 units, and 65536 / 128 = 512. As the error stays
    // below the precision, 256 frames still fit, and one frame more is refused.
    EXPECT_EQ(precision, 512u);
    EXPECT_EQ(BG_VKRPoseCompactPrecision(&coarse, &precision), 0);
    EXPECT_EQ(BG_VKRPoseCompactPack(&coarse, 0, &code), 0);
    EXPECT_EQ(BG_VKRPoseCompactSample(&coarse, 0xC000, 0, 0, 256, &s), 0);
    vkrPosePresentationClip_t high = PClip(8190, 4, 0, 50, 0); // frames past 8191
    EXPECT_EQ(BG_VKRPoseCompactPack(&high, 0, &code), 0);

    vkrPosePresentationClip_t clip = PClip(0, 20, 20, 50, 0);
    // Tries the other three values of the top two bits; only 0xC000 marks a compact code.
    for (uint16_t tag : {0x0000, 0x4000, 0x8000})
        EXPECT_EQ(BG_VKRPoseCompactSample(&clip, (uint16_t)(tag | 5), 0, 10, 256, &s), 0) << tag;
    // Rates are in 1/256 of normal speed and end at 1024, four times normal.
    EXPECT_EQ(BG_VKRPoseCompactSample(&clip, 0xC005, 0, 10, 1025, &s), 0);
    // The current time is 1 ms before the start. That is refused rather than taken as a wrapped
    // clock, and the sample is cleared.
    EXPECT_EQ(BG_VKRPoseCompactSample(&clip, 0xC005, 100, 99, 256, &s), 0);
    EXPECT_EQ(s.elapsedQ16, 0u);
}

TEST(PoseCompact, ExpandsAtARate)
{
    vkrPosePresentationClip_t clip = PClip(10, 20, 20, 50, 0); // period 1000 ms
    vkrPoseCompactSample_t s;
    // The clock wraps between the two times: 0x000000F0 - 0xFFFFFFF0 is 0x100 in 32 bits, or 256
    // ms. Doubled to 512 ms at 50 ms a frame, that lies in the eleventh frame, 10 + 10 = 20, on
    // the way to 21.
    ASSERT_EQ(BG_VKRPoseCompactSample(&clip, 0xC000, 0xFFFFFFF0u, 0x000000F0u, 512, &s), 1);
    EXPECT_EQ(s.elapsedQ16, (uint64_t)(2 * 0x100) << 16); // 256 ms at twice the speed
    EXPECT_EQ(s.oldFrame, 20);
    EXPECT_EQ(s.frame, 21);
    // 2600 ms is two whole loops of 1000 ms and 600 ms more.
    ASSERT_EQ(BG_VKRPoseCompactSample(&clip, 0xC000, 0, 2600, 256, &s), 1);
    EXPECT_EQ(s.elapsedQ16, (uint64_t)600 << 16);
    // Rate 0 freezes the phase: 5000 ms pass, the last point stays as it is, and the sample is
    // marked as held.
    ASSERT_EQ(BG_VKRPoseCompactSample(&clip, 0xC000 | 16383, 0, 5000, 0, &s), 1);
    EXPECT_EQ(s.elapsedQ16, ((uint64_t)1000 << 16) - 1);
    EXPECT_EQ(s.held, 1);
}

// The phase word counts in 1/256 ms, unlike the compact samples, and is tied to a key: a profile
// and two animation numbers, with the second argument choosing which of the two is compared.
TEST(PosePhaseWord, PackReadStep)
{
    vkrPosePresentationKey_t key = {0x1234u, {10, 20}};
    vkrPosePresentationClip_t clip = PClip(0, 20, 20, 50, 0);
    uint32_t word = 0;
    ASSERT_EQ(BG_VKRPosePhasePack(&key, 1, &clip, 25600, &word), 1); // 100 ms
    EXPECT_EQ(word, 0xA0000000u | 25600u);
    vkrPosePresentationSample_t s;
    ASSERT_EQ(BG_VKRPosePhaseRead(word, 1, &key, &key, &clip, &s), 1);
    EXPECT_EQ(s.elapsedQ8, 25600u);
    // 100 ms at 50 ms a frame is exactly two frames, so the sample goes from frame 2 to frame 3.
    EXPECT_EQ(s.oldFrame, 2);
    EXPECT_EQ(s.frame, 3);
    uint32_t stepped = 0;
    // From time 50 to 1000 is 950 ms at normal rate, added to the stored 100 ms.
    ASSERT_EQ(BG_VKRPosePhaseStep(word, 1, &key, &key, &clip, 50, 1000, 256, &stepped), 1);
    EXPECT_EQ(stepped, 0xA0000000u | (50u * 256u)); // 1050 ms folds into the 1000 ms loop

    vkrPosePresentationKey_t other = key;
    other.animation[1] = 21;
    // Only animation[1] differs, so slot 1 is refused while slot 0, where both keys hold 10, is
    // still read. A different profile is refused even when the slot's animation matches.
    EXPECT_EQ(BG_VKRPosePhaseRead(word, 1, &key, &other, &clip, &s), 0);
    EXPECT_EQ(BG_VKRPosePhaseRead(word, 0, &key, &other, &clip, &s), 1);
    other.profile = 0x1235u;
    EXPECT_EQ(BG_VKRPosePhaseRead(word, 0, &key, &other, &clip, &s), 0);
    // With the top bit cleared the word no longer counts as a valid phase.
    EXPECT_EQ(BG_VKRPosePhaseRead(word & 0x7FFFFFFFu, 0, &key, &key, &clip, &s), 0);
    EXPECT_EQ(BG_VKRPosePhaseRead(word, 2, &key, &key, &clip, &s), 0);
    // Profile 0 means that there is none, so a key carrying it cannot be packed and the word is
    // cleared.
    vkrPosePresentationKey_t bad = {0, {1, 2}};
    EXPECT_EQ(BG_VKRPosePhasePack(&bad, 0, &clip, 0, &word), 0);
    EXPECT_EQ(word, 0u);
    bad = {5, {1024, 2}};
    EXPECT_EQ(BG_VKRPosePhasePack(&bad, 0, &clip, 0, &word), 0);
    EXPECT_EQ(BG_VKRPosePhasePack(&key, 0, &clip, 1000u * 256u, &word), 0); // not canonical
    EXPECT_EQ(BG_VKRPosePhaseStep(word, 1, &key, &key, &clip, 50, 49, 256, &stepped), 0);
    EXPECT_EQ(BG_VKRPosePhaseStep(word, 1, &key, &key, &clip, 50, 60, 1025, &stepped), 0);
}

// Rebuilds the hash by hand to pin the order: five file names, the animation count, then each
// animation's name and seven numbers. A change to that order or to the folding of names changes
// the profile.
TEST(PoseProfile, FoldsTheRenderAssets)
{
    Animations a;
    a.list.push_back({"Walk_Forward", 0, 20, 20, 50, 0, 4, 2});
    a.list.push_back({"prone_idle", 20, 10, 10, 80, 15, 0, 0});
    vkrPoseProfileSource_t src = Source(&a);
    Fnv ref;
    for (const char* s : {"characters/soldier.char", "models/body.mdm", "models/head.md3",
                          "anims/group.aninc", "anims/script.script"})
        ref.Text(s);
    ref.Int(2);
    // The first name is stored as "Walk_Forward", so a match with this lower-case form shows that
    // case is folded before hashing.
    for (const char* name : {"walk_forward", "prone_idle"})
    {
        const vkrPoseProfileAnimation_t& e = a.list[name[0] == 'w' ? 0 : 1];
        ref.Text(name);
        for (int32_t v : {e.firstFrame, e.numFrames, e.loopFrames, e.frameLerp, e.initialLerp,
                          e.flags, e.movetype})
            ref.Int(v);
    }
    uint32_t profile = BG_VKRPosePresentationProfileSource(&src);
    EXPECT_EQ(profile, ref.h);
    // Checks the reference itself against the published value for "foobar", so that a mistake in
    // Fnv cannot hide behind a matching mistake in the tested code.
    Fnv known;
    for (const char* c = "foobar"; *c; c++)
        known.Byte((unsigned char)*c);
    EXPECT_EQ(known.h, 0xBF9CF968u);

    // Upper case and backslashes give the same profile as the lower-case path with forward
    // slashes.
    vkrPoseProfileSource_t shouting = Source(&a, "CHARACTERS\\Soldier.CHAR");
    EXPECT_EQ(BG_VKRPosePresentationProfileSource(&shouting), profile);
    vkrPoseProfileSource_t empty = Source(&a, "");
    EXPECT_EQ(BG_VKRPosePresentationProfileSource(&empty), 0u);
    // The longest accepted file name has 63 characters; with 64 the result is 0 and not the hash
    // of a shortened name.
    std::string unterminated(64, 'x');
    vkrPoseProfileSource_t longName = Source(&a, unterminated.c_str());
    EXPECT_EQ(BG_VKRPosePresentationProfileSource(&longName), 0u);
    std::string fits(63, 'x');
    vkrPoseProfileSource_t fitting = Source(&a, fits.c_str());
    EXPECT_NE(BG_VKRPosePresentationProfileSource(&fitting), 0u);
    // AnimationAt returns 0 for index 2, and one missing entry voids the whole profile instead of
    // leaving a partial hash.
    src.numAnimations = 3; // the third entry is missing
    EXPECT_EQ(BG_VKRPosePresentationProfileSource(&src), 0u);
    src.numAnimations = 0;
    EXPECT_EQ(BG_VKRPosePresentationProfileSource(&src), 0u);
}

TEST(PoseProfile, SpeedAndPairProfiles)
{
    // INT32_MIN is accepted as a special entry although other negative speeds, such as -1 below,
    // are refused. 8192 is the highest speed allowed.
    const int32_t speeds[] = {0, 120, INT32_MIN, 8192};
    uint32_t speed = BG_VKRPosePresentationSpeedProfile(0x1234u, speeds, 4);
    EXPECT_NE(speed, 0u);
    EXPECT_NE(speed, 0x1234u);
    const int32_t negative[] = {0, -1};
    EXPECT_EQ(BG_VKRPosePresentationSpeedProfile(0x1234u, negative, 2), 0u);
    const int32_t tooFast[] = {8193};
    EXPECT_EQ(BG_VKRPosePresentationSpeedProfile(0x1234u, tooFast, 1), 0u);
    EXPECT_EQ(BG_VKRPosePresentationSpeedProfile(0, speeds, 4), 0u);
    EXPECT_EQ(BG_VKRPosePresentationSpeedProfile(0x1234u, speeds, 0), 0u);
    uint32_t pair = BG_VKRPosePresentationPairProfile(0x1234u, 0x5678u);
    EXPECT_NE(pair, 0u);
    // The order of the two profiles matters, so swapping them must give a different result.
    EXPECT_NE(pair, BG_VKRPosePresentationPairProfile(0x5678u, 0x1234u));
    EXPECT_EQ(BG_VKRPosePresentationPairProfile(0, 0x5678u), 0u);
    EXPECT_EQ(BG_VKRPosePresentationPairProfile(0x1234u, 0), 0u);
}

// The manifest is sorted, free of duplicates and written as eight lower-case hex digits with a
// comma per profile, so that equal sets give equal text and digest.
TEST(PoseManifest, TextDigestAndMatch)
{
    char text[VKR_POSE_MANIFEST_BYTES];
    const uint32_t three[] = {5, 3, 5};
    ASSERT_EQ(BG_VKRPosePresentationManifest(three, 3, text, sizeof text), 1);
    // {5, 3, 5} is sorted and the second 5 dropped. The leading 2 is not the number of entries:
    // "1;00000003," has one entry and is refused below.
    EXPECT_STREQ(text, "2;00000003,00000005,");
    // The exact fit: 2 + 2 x 9 = 20 characters and the terminating zero. With one byte less the
    // call fails and leaves an empty string.
    char tight[21];
    EXPECT_EQ(BG_VKRPosePresentationManifest(three, 3, tight, sizeof tight), 1);
    EXPECT_EQ(BG_VKRPosePresentationManifest(three, 3, tight, 20), 0);
    EXPECT_EQ(tight[0], 0);
    const uint32_t zero[] = {4, 0};
    EXPECT_EQ(BG_VKRPosePresentationManifest(zero, 2, text, sizeof text), 0);

    uint32_t digest = BG_VKRPosePresentationManifestDigest("2;00000003,00000005,");
    EXPECT_GT(digest, 1u);
    // In order: no entries, another prefix, an upper-case digit, no final comma, descending order,
    // a duplicate, a zero profile, a digit too few and a wrong separator.
    const char* broken[] = {
        "2;",          "1;00000003,",          "2;0000000A,",
        "2;00000003",  "2;00000005,00000003,", "2;00000003,00000003,",
        "2;00000000,", "2;0000003,",           "2;00000003;",
    };
    for (const char* t : broken)
        EXPECT_EQ(BG_VKRPosePresentationManifestDigest(t), 0u) << t;
    EXPECT_EQ(BG_VKRPosePresentationManifestDigest(nullptr), 0u);

    uint32_t many[65];
    for (int i = 0; i < 65; i++)
        many[i] = 0x100u + (uint32_t)i;
    ASSERT_EQ(BG_VKRPosePresentationManifest(many, 64, text, sizeof text), 1);
    // 64 entries are the most allowed: 2 + 64 x 9 = 578 characters.
    EXPECT_EQ(std::strlen(text), 578u);
    EXPECT_NE(BG_VKRPosePresentationManifestDigest(text), 0u);
    EXPECT_EQ(BG_VKRPosePresentationManifest(many, 65, text, sizeof text), 0);
    // Built by hand because the writer refuses 65 entries. The values ascend and are well formed,
    // so only their number is wrong.
    std::string sixtyFive = "2;";
    for (int i = 0; i < 65; i++)
    {
        char entry[16];
        std::snprintf(entry, sizeof entry, "%08x,", 0x100u + (unsigned)i);
        sixtyFive += entry;
    }
    EXPECT_EQ(BG_VKRPosePresentationManifestDigest(sixtyFive.c_str()), 0u);

    // The caller may hold more profiles than the manifest names, in any order. Here 3 and 5 are
    // both present, so the match returns the digest; without the 3 it returns 0.
    const uint32_t mine[] = {5, 3, 9};
    EXPECT_EQ(BG_VKRPosePresentationManifestMatch("2;00000003,00000005,", mine, 3), digest);
    const uint32_t missing[] = {5, 9};
    EXPECT_EQ(BG_VKRPosePresentationManifestMatch("2;00000003,00000005,", missing, 2), 0u);
    EXPECT_EQ(BG_VKRPosePresentationManifestMatch("2;00000003,00000005,", mine, 0), 0u);
}

namespace
{
struct Walk
{
    float step; // forward movement of the planted foot per frame
    bool failAt5;
};

// Gives the feet as out[left, right][x, y, z]. With a step of 6.4 the left foot's x runs 20, 13.6,
// 7.2 and so on, while the right foot stays 10 units higher. Returning 0 reports a frame that
// cannot be posed.
int WalkFeet(void* user, int32_t frame, float out[2][3])
{
    const Walk* w = static_cast<const Walk*>(user);
    if (w->failAt5 && frame == 5)
        return 0;
    // left foot planted (lower) and sliding back; right foot lifted
    out[0][0] = 20.0f - w->step * (float)frame;
    out[0][1] = 4.0f;
    out[0][2] = 0.0f;
    out[1][0] = 3.0f * (float)frame;
    out[1][1] = -4.0f;
    out[1][2] = 10.0f;
    return 1;
}
} // namespace

TEST(PoseMoveSpeed, FollowsTheLowerFoot)
{
    Walk walk = {6.4f, false};
    int32_t speed = -1;
    ASSERT_EQ(BG_VKRPosePresentationMoveSpeed(0, 11, 100, 0, WalkFeet, &walk, &speed), 1);
    // The planted foot moves 6.4 units in each 100 ms, which is 64 units a second. Measuring the
    // lifted foot would give 30.
    EXPECT_EQ(speed, 64);
    // on a ladder the foot further forward counts, by its height
    ASSERT_EQ(BG_VKRPosePresentationMoveSpeed(0, 11, 100, 1, WalkFeet, &walk, &speed), 1);
    // Both feet keep a constant height, so there is no climbing speed to find.
    EXPECT_EQ(speed, 0);
    walk.failAt5 = true;
    // One unreadable frame fails the whole measurement; it is not skipped or averaged over.
    EXPECT_EQ(BG_VKRPosePresentationMoveSpeed(0, 11, 100, 0, WalkFeet, &walk, &speed), 0);
    walk = {6.4f, false};
    // A single frame has no movement to measure. The next calls try a last frame of 8192, a frame
    // time of zero and a ladder flag other than 0 or 1.
    EXPECT_EQ(BG_VKRPosePresentationMoveSpeed(0, 1, 100, 0, WalkFeet, &walk, &speed), 0);
    EXPECT_EQ(BG_VKRPosePresentationMoveSpeed(8190, 3, 100, 0, WalkFeet, &walk, &speed), 0);
    EXPECT_EQ(BG_VKRPosePresentationMoveSpeed(0, 11, 0, 0, WalkFeet, &walk, &speed), 0);
    EXPECT_EQ(BG_VKRPosePresentationMoveSpeed(0, 11, 100, 2, WalkFeet, &walk, &speed), 0);
    // By frame 10 the left foot would be at 20 - 10000 = -9980.
    walk.step = 1000.0f; // leaves the accepted coordinate range
    EXPECT_EQ(BG_VKRPosePresentationMoveSpeed(0, 11, 100, 0, WalkFeet, &walk, &speed), 0);
}

// Either name can set the mode, whatever its case: "prone" gives 3 and "climb" gives 1. Of the two
// flags the first gives 3 and the second 1, and the first wins when both are set.
TEST(PosePresentationMode, NamesAndFlags)
{
    EXPECT_EQ(BG_VKRPosePresentationMode("BOTH_PRONE_IDLE", "idle", 0, 0), 3);
    EXPECT_EQ(BG_VKRPosePresentationMode("idle", "torso_Climb_up", 0, 0), 1);
    EXPECT_EQ(BG_VKRPosePresentationMode("idle", "idle", 1, 1), 3);
    EXPECT_EQ(BG_VKRPosePresentationMode("idle", "idle", 0, 1), 1);
    EXPECT_EQ(BG_VKRPosePresentationMode("idle", nullptr, 0, 0), 0);
    EXPECT_EQ(BG_VKRPosePresentationMode(nullptr, nullptr, 0, 0), 0);
    // The word would end at character 65 and is not found. In the next case it ends at character
    // 64 and still counts, so the search covers the first 64 characters.
    std::string late = std::string(60, 'x') + "prone";
    EXPECT_EQ(BG_VKRPosePresentationMode(late.c_str(), "idle", 0, 0), 0);
    std::string inside = std::string(59, 'x') + "prone";
    EXPECT_EQ(BG_VKRPosePresentationMode(inside.c_str(), "idle", 0, 0), 3);
}

TEST(PosePresentationRate, FromSpeed)
{
    const float crawl[3] = {60.0f, 80.0f, 500.0f};
    // Mode 3 uses horizontal speed only: 60 and 80 give 100, twice the clip's 50, so 2 x 256 =
    // 512. The vertical 500 plays no part.
    EXPECT_EQ(BG_VKRPosePresentationRate(3, crawl, 50), 512);
    const float fast[3] = {1000.0f, 0.0f, 0.0f};
    // 1000 / 50 would be twenty times normal; the rate is capped at 1024.
    EXPECT_EQ(BG_VKRPosePresentationRate(3, fast, 50), 1024);
    // A clip speed of 0 gives nothing to scale by, so the clip runs at normal rate.
    EXPECT_EQ(BG_VKRPosePresentationRate(3, fast, 0), 256);
    const float still[3] = {0.0f, 0.0f, 0.0f};
    // 0 is a proper result for standing still and also the answer to refused input below, so the
    // value alone does not tell the two apart.
    EXPECT_EQ(BG_VKRPosePresentationRate(3, still, 50), 0);
    // Modes 1 and 2 use vertical speed: 500 / 1000 x 256 = 128.
    EXPECT_EQ(BG_VKRPosePresentationRate(1, crawl, 1000), 128);
    EXPECT_EQ(BG_VKRPosePresentationRate(2, crawl, 3000), 43); // 42.67 rounds up
    EXPECT_EQ(BG_VKRPosePresentationRate(0, crawl, 50), 0);
    EXPECT_EQ(BG_VKRPosePresentationRate(3, crawl, -1), 0);
    const float wild[3] = {8193.0f, 0.0f, 0.0f};
    EXPECT_EQ(BG_VKRPosePresentationRate(3, wild, 50), 0);
    const float nan[3] = {std::nanf(""), 0.0f, 0.0f};
    EXPECT_EQ(BG_VKRPosePresentationRate(3, nan, 50), 0);
    EXPECT_EQ(BG_VKRPosePresentationRate(3, nullptr, 50), 0);
}

namespace
{
// Clears all fields first, so a test sets only what it is about. The scale has to be set because 0
// is refused.
vkrPosePresentationAxesInput_t AxesInput(int mode)
{
    vkrPosePresentationAxesInput_t in;
    std::memset(&in, 0, sizeof in);
    in.mode = mode;
    in.scale = 1.0f;
    in.leanMode = 1;
    return in;
}
} // namespace

TEST(PosePresentationInterpolate, ShorterWay)
{
    vkrPosePresentationAxesInput_t a = AxesInput(3), b = AxesInput(3), out;
    a.aim[1] = 170.0f;
    b.aim[1] = -170.0f;
    a.movementYaw = 179.0f;
    b.movementYaw = -179.0f;
    a.velocity[0] = 10.0f;
    b.velocity[0] = 30.0f;
    a.lean = -20.0f;
    b.lean = 20.0f;
    ASSERT_EQ(BG_VKRPosePresentationInterpolate(&a, &b, 0.5f, &out), 1);
    // From 170 to -170 the shorter way is +20 degrees, so halfway is 180 and not 0.
    EXPECT_EQ(out.aim[1], 180.0f);
    ASSERT_EQ(BG_VKRPosePresentationInterpolate(&a, &b, 0.75f, &out), 1);
    EXPECT_EQ(out.aim[1], 185.0f); // not wrapped again
    // Unlike the aim, the movement yaw is wrapped: 179 + 0.75 x 2 = 180.5 becomes -179.5.
    EXPECT_EQ(out.movementYaw, -179.5f);
    EXPECT_EQ(out.velocity[0], 25.0f);
    EXPECT_EQ(out.lean, 10.0f);
    EXPECT_EQ(out.mode, 3);

    b.scale = 1.25f;
    // Scale and mode are not blended; two inputs that differ in either are refused.
    EXPECT_EQ(BG_VKRPosePresentationInterpolate(&a, &b, 0.5f, &out), 0);
    // Restored so that the fraction is the only thing wrong in the next two calls.
    b.scale = 1.0f;
    EXPECT_EQ(BG_VKRPosePresentationInterpolate(&a, &b, std::nanf(""), &out), 0);
    EXPECT_EQ(BG_VKRPosePresentationInterpolate(&a, &b, 1.01f, &out), 0);
    b.mode = 1;
    EXPECT_EQ(BG_VKRPosePresentationInterpolate(&a, &b, 0.5f, &out), 0);
}

TEST(PosePresentationAxes, FramesAndLean)
{
    vkrPosePresentationAxes_t axes;
    vkrPosePresentationAxesInput_t in = AxesInput(0);
    // Mode 0 has no axes to build, so the call reports 0.
    EXPECT_EQ(BG_VKRPosePresentationAxes(&in, &axes), 0);

    in = AxesInput(1);
    in.lean = -10.0f;
    ASSERT_EQ(BG_VKRPosePresentationAxes(&in, &axes), 1);
    // The torso rolls by 1.65 times the lean: -10 x 1.65 = -16.5. With leanMode 0 the lean is
    // ignored.
    EXPECT_EQ(axes.torsoRelativeAngles[2], -16.5f);
    in.leanMode = 0;
    ASSERT_EQ(BG_VKRPosePresentationAxes(&in, &axes), 1);
    EXPECT_EQ(axes.torsoRelativeAngles[2], 0.0f);

    in = AxesInput(3);
    in.aim[0] = 20.0f;
    in.aim[1] = 450.0f; // folds to 90
    in.scale = 1.25f;
    ASSERT_EQ(BG_VKRPosePresentationAxes(&in, &axes), 1);
    EXPECT_EQ(axes.bodyAngles[1], 90.0f);
    EXPECT_EQ(axes.torsoRelativeAngles[0], -3.0f); // prone
    // The head makes up for the torso: 23 - 3 is the aimed pitch of 20 again.
    EXPECT_EQ(axes.headRelativeAngles[0], 23.0f);
    // At a yaw of 90 the forward axis points along +y and the second axis along -x, each with the
    // length of the scale. The tolerance allows for float rounding.
    EXPECT_NEAR(axes.body[0][1], 1.25f, 1e-6);
    EXPECT_NEAR(axes.body[1][0], -1.25f, 1e-6);
    EXPECT_NEAR(axes.body[2][2], 1.25f, 1e-6);

    // moving forward leans the body forward by speed x 0.05 degrees
    in = AxesInput(1);
    in.velocity[0] = 200.0f;
    ASSERT_EQ(BG_VKRPosePresentationAxes(&in, &axes), 1);
    EXPECT_FLOAT_EQ(axes.bodyAngles[0], 10.0f);
    EXPECT_FLOAT_EQ(axes.bodyAngles[2], 0.0f);
    // The torso turns back by the same 10 degrees, so the lean of the body is not passed on to it.
    EXPECT_FLOAT_EQ(axes.torsoRelativeAngles[0], -10.0f);

    in = AxesInput(2);
    in.aim[0] = 3600.5f;
    EXPECT_EQ(BG_VKRPosePresentationAxes(&in, &axes), 0);
    // The refused call must also clear the angles left by the earlier successful ones.
    EXPECT_EQ(axes.bodyAngles[1], 0.0f);
    in = AxesInput(2);
    in.scale = 0.0f;
    EXPECT_EQ(BG_VKRPosePresentationAxes(&in, &axes), 0);
    in = AxesInput(2);
    // A NaN in any single field, here one part of the free look, has to be caught before it
    // spreads into the axes.
    in.freelook[1] = std::nanf("");
    EXPECT_EQ(BG_VKRPosePresentationAxes(&in, &axes), 0);
}
