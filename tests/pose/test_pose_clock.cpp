// The pose clock: clip kinds, canonical phases, rates, time and epoch wrap.
#include <gtest/gtest.h>

#include <cstring>

#include "bg_vkr_pose_clock.h"

namespace
{
// Sets the model to 3, the value CheckTable expects back in each sample.
vkrPoseClockClip_t Clip(int32_t first, int32_t n, int32_t loop, int32_t lerp, int32_t initial,
                        int32_t reversed = 0)
{
    vkrPoseClockClip_t c = {3, first, n, loop, lerp, initial, reversed};
    return c;
}

// Starts a clock with generation 7 and animation 12, which CheckTable also relies on. It uses
// EXPECT because a gtest ASSERT cannot be used in a function that returns a value.
vkrPoseClock_t Started(const vkrPoseClockClip_t& clip, uint32_t time)
{
    vkrPoseClock_t clock;
    BG_VKRPoseClockReset(&clock, 7, time);
    EXPECT_EQ(BG_VKRPoseClockAssign(&clock, 7, 12, &clip, time), 1);
    return clock;
}

// One expected sample. backlerp is the weight of oldFrame: it is 1 when a step begins and falls
// towards 0 as frame takes over.
struct Expect
{
    uint32_t after; // ms after the start
    int32_t oldFrame;
    int32_t frame;
    float backlerp;
    int32_t held;
    int32_t finished;
};

// Samples one clock at several offsets from its start. The clock is never advanced, so each row is
// computed from the same stored phase and the rows do not depend on each other.
void CheckTable(const vkrPoseClockClip_t& clip, uint32_t start, const Expect* rows, size_t count)
{
    vkrPoseClock_t clock = Started(clip, start);
    for (size_t i = 0; i < count; i++)
    {
        const Expect& e = rows[i];
        vkrPoseClockSample_t s;
        ASSERT_EQ(BG_VKRPoseClockSample(&clock, start + e.after, &s), 1) << e.after;
        EXPECT_EQ(s.oldFrame, e.oldFrame) << e.after;
        EXPECT_EQ(s.frame, e.frame) << e.after;
        EXPECT_FLOAT_EQ(s.backlerp, e.backlerp) << e.after;
        EXPECT_EQ(s.held, e.held) << e.after;
        EXPECT_EQ(s.finished, e.finished) << e.after;
        EXPECT_EQ(s.time, start + e.after);
        EXPECT_EQ(s.animation, 12);
        EXPECT_EQ(s.model, 3);
        EXPECT_EQ(s.generation, 7u);
    }
}
} // namespace

TEST(PoseClock, PlayOnce)
{
    // A single frame has nothing to blend into, so it is held and finished from the first
    // millisecond.
    const Expect single[] = {{0, 5, 5, 0, 1, 1}, {1000, 5, 5, 0, 1, 1}};
    CheckTable(Clip(5, 1, 0, 100, 0), 1000, single, 2);

    // N = 4, d = 100, i = 50: E = 350 ms
    const Expect rows[] = {
        {0, 10, 10, 0, 1, 0},      {49, 10, 10, 0, 1, 0},      {50, 10, 11, 1.0f, 0, 0},
        {100, 10, 11, 0.5f, 0, 0}, {275, 12, 13, 0.75f, 0, 0}, {350, 13, 13, 0, 1, 1},
        {100000, 13, 13, 0, 1, 1},
    };
    // The first frame is held for i, then each of the three steps takes d: E = 50 + 3 * 100. At
    // 275 ms, (275 - 50) / 100 = 2.25, so step 2 goes from frame 12 to 13 with a quarter done and
    // backlerp 0.75.
    CheckTable(Clip(10, 4, 0, 100, 50), 500, rows, sizeof rows / sizeof rows[0]);
    const Expect reversed[] = {{50, 13, 12, 1.0f, 0, 0}, {350, 10, 10, 0, 1, 1}};
    CheckTable(Clip(10, 4, 0, 100, 50, 1), 500, reversed, 2);

    vkrPoseClock_t clock = Started(Clip(10, 4, 0, 100, 50), 0);
    ASSERT_EQ(BG_VKRPoseClockAdvance(&clock, 2000000000u), 1);
    // The phase is kept in 1/65536 ms and stops at the end of the clip instead of growing with
    // time.
    EXPECT_EQ(clock.elapsedQ16, (uint64_t)350 << 16);
}

TEST(PoseClock, LoopTail)
{
    // L = N loops the whole clip after the initial lerp (i = 20)
    const Expect whole[] = {
        {0, 0, 0, 0, 1, 0},      {20, 0, 1, 1.0f, 0, 0},  {370, 3, 0, 0.5f, 0, 0},
        {420, 0, 1, 1.0f, 0, 0}, {470, 0, 1, 0.5f, 0, 0},
    };
    // At 370 ms, (370 - 20) / 100 = 3.5, so the last frame is halfway into frame 0. The cycle
    // starts again at 20 + 400 = 420 ms, without repeating the initial hold.
    CheckTable(Clip(0, 4, 4, 100, 20), 0, whole, sizeof whole / sizeof whole[0]);
    // L = 2: frames 0 1 2 3 then 2 3 2 3 ...; the last frame blends into N - L
    const Expect tail[] = {
        {300, 3, 2, 1.0f, 0, 0}, {400, 2, 3, 1.0f, 0, 0}, {550, 3, 2, 0.5f, 0, 0}};
    // The loop begins at P = 2 * 100 = 200 ms and lasts 200 ms. For 550 ms, (550 - 200) mod 200 =
    // 150, which is halfway through the second loop frame, 3, on its way to 2.
    CheckTable(Clip(0, 4, 2, 100, 0), 0, tail, 3);
    // L = 1 holds the last frame once reached
    const Expect hold[] = {{250, 2, 3, 0.5f, 0, 0}, {300, 3, 3, 0, 1, 0}, {999, 3, 3, 0, 1, 0}};
    // Unlike a clip that plays once, this one is held but never reports finished.
    CheckTable(Clip(0, 4, 1, 100, 0), 0, hold, 3);
}

TEST(PoseClock, LoopWithExtraFrame)
{
    // N = 3, L = 5: 0 1 2, then the extra index -2, then 0 again
    const Expect forward[] = {
        {0, 10, 11, 1.0f, 0, 0},  {200, 12, 8, 1.0f, 0, 0},  {300, 8, 10, 1.0f, 0, 0},
        {350, 8, 10, 0.5f, 0, 0}, {400, 10, 11, 1.0f, 0, 0},
    };
    // The extra frame is 10 + 3 - 5 = 8. The cycle has N + 1 = 4 positions, so it lasts 400 ms
    // although L is 5.
    CheckTable(Clip(10, 3, 5, 100, 0), 0, forward, sizeof forward / sizeof forward[0]);
    const Expect reversed[] = {
        {0, 12, 11, 1.0f, 0, 0}, {200, 10, 14, 1.0f, 0, 0}, {300, 14, 12, 1.0f, 0, 0}};
    // Played in reverse, the extra frame is mirrored to the other side of the clip: 12 + 2 = 14.
    CheckTable(Clip(10, 3, 5, 100, 0, 1), 0, reversed, 3);

    int32_t low = 0, high = 0;
    vkrPoseClockClip_t c = Clip(10, 3, 5, 100, 0);
    ASSERT_EQ(BG_VKRPoseClockFrameBounds(&c, &low, &high), 1);
    // The bounds include the extra frame, so they reach outside the clip's own 10 to 12: below it
    // when playing forward, above it when reversed.
    EXPECT_EQ(low, 8);
    EXPECT_EQ(high, 12);
    c.reversed = 1;
    ASSERT_EQ(BG_VKRPoseClockFrameBounds(&c, &low, &high), 1);
    EXPECT_EQ(low, 10);
    EXPECT_EQ(high, 14);
    // Both results cannot go to the same variable, so the call is refused.
    EXPECT_EQ(BG_VKRPoseClockFrameBounds(&c, &low, &low), 0);
}

TEST(PoseClock, ValidClips)
{
    struct Row
    {
        vkrPoseClockClip_t clip;
        int valid;
    };
    // The clip starting at 2147483646 ends on the largest int32_t; starting one later would
    // overflow. 131072 * 2147483647 + 131072 is exactly 2^48, which no longer fits in 64 bits once
    // shifted left by 16. A reversed clip with an extra frame may start at 0, because that frame
    // lies above the clip.
    const Row rows[] = {
        {Clip(0, 1, 0, 1, 0), 1},
        {Clip(0, 0, 0, 100, 0), 0},
        {Clip(0, 4, -1, 100, 0), 0},
        {Clip(0, 4, 0, 0, 0), 0},
        {Clip(0, 4, 0, 100, -1), 0},
        {Clip(-1, 4, 0, 100, 0), 0},
        {Clip(0, 4, 0, 100, 0, 2), 0},
        {Clip(1, 3, 5, 100, 0), 0}, // the extra frame would lie before frame 0
        {Clip(2, 3, 5, 100, 0), 1},
        {Clip(0, 3, 5, 100, 0, 1), 1},
        {Clip(2147483646, 2, 0, 1, 0), 1},
        {Clip(2147483647, 2, 0, 1, 0), 0},
        {Clip(0, 131072, 0, 2147483647, 131072), 0}, // d * N + i reaches 2^48
        {Clip(0, 131071, 0, 2147483647, 0), 1},
    };
    for (const Row& r : rows)
        EXPECT_EQ(BG_VKRPoseClockValidClip(&r.clip), r.valid)
            << r.clip.firstFrame << " " << r.clip.numFrames << " " << r.clip.loopFrames;
    vkrPoseClockClip_t bad = Clip(0, 4, 0, 100, 0);
    bad.model = -1;
    EXPECT_EQ(BG_VKRPoseClockValidClip(&bad), 0);
    EXPECT_EQ(BG_VKRPoseClockValidClip(nullptr), 0);
}

TEST(PoseClock, CanonicalPhases)
{
    vkrPoseClockClip_t once = Clip(0, 4, 0, 100, 50);
    vkrPoseClockClip_t loop = Clip(0, 4, 2, 100, 50); // P = 250, T = 200
    uint64_t m = 0, out = 0;
    ASSERT_EQ(BG_VKRPoseClockPhaseLimit(&once, &m), 1);
    // A play-once clip may rest on its end, so the limit is the end itself.
    EXPECT_EQ(m, (uint64_t)350 << 16);
    ASSERT_EQ(BG_VKRPoseClockPhaseLimit(&loop, &m), 1);
    // For a loop, P + T is the same moment as P, so the largest canonical phase is one unit below
    // 450 ms.
    EXPECT_EQ(m, ((uint64_t)450 << 16) - 1);
    ASSERT_EQ(BG_VKRPoseClockNormalizePhase(&once, (uint64_t)900 << 16, &out), 1);
    EXPECT_EQ(out, (uint64_t)350 << 16);
    ASSERT_EQ(BG_VKRPoseClockNormalizePhase(&loop, (uint64_t)100 << 16, &out), 1);
    // Phases before the loop start P are kept as they are; only later ones are folded.
    EXPECT_EQ(out, (uint64_t)100 << 16);
    ASSERT_EQ(BG_VKRPoseClockNormalizePhase(&loop, (uint64_t)650 << 16, &out), 1);
    // 250 + (650 - 250) mod 200 = 250, so an exact multiple of the period folds back to P.
    EXPECT_EQ(out, (uint64_t)250 << 16);

    // reaching exactly P + T stores P
    vkrPoseClock_t clock = Started(loop, 0);
    ASSERT_EQ(BG_VKRPoseClockAdvance(&clock, 450), 1);
    EXPECT_EQ(clock.elapsedQ16, (uint64_t)250 << 16);
    // a stored phase that is not canonical is refused
    clock.elapsedQ16 = (uint64_t)450 << 16;
    EXPECT_EQ(BG_VKRPoseClockAdvance(&clock, 460), 0);
    // The refused call must not move the time to 460 either.
    EXPECT_EQ(clock.time, 450u);
}

TEST(PoseClock, Rates)
{
    vkrPoseClockClip_t clip = Clip(0, 10, 10, 100, 0);
    vkrPoseClock_t clock = Started(clip, 1000);
    ASSERT_EQ(BG_VKRPoseClockSetRate(&clock, 1150, 0), 1);
    EXPECT_EQ(clock.elapsedQ16, (uint64_t)150 << 16); // charged at the old rate
    ASSERT_EQ(BG_VKRPoseClockAdvance(&clock, 5000), 1);
    // At rate 0 time moves on while the phase stays, so a later rate change does not charge for
    // the pause.
    EXPECT_EQ(clock.elapsedQ16, (uint64_t)150 << 16);
    EXPECT_EQ(clock.time, 5000u);
    vkrPoseClockSample_t s;
    ASSERT_EQ(BG_VKRPoseClockSample(&clock, 6000, &s), 1);
    // A stopped clock counts as held even in the middle of a blend: 150 ms is halfway between
    // frames 1 and 2.
    EXPECT_EQ(s.held, 1);
    EXPECT_FLOAT_EQ(s.backlerp, 0.5f);

    vkrPoseClock_t before = clock;
    // Rates are in 1/65536, so 0x40000 is four times normal speed and the largest accepted value.
    // A refused rate leaves the whole clock untouched, its time included.
    EXPECT_EQ(BG_VKRPoseClockSetRate(&clock, 6000, 0x40001), 0);
    EXPECT_EQ(std::memcmp(&before, &clock, sizeof clock), 0);
    ASSERT_EQ(BG_VKRPoseClockSetRate(&clock, 6000, 0x40000), 1);
    ASSERT_EQ(BG_VKRPoseClockAdvance(&clock, 6010), 1);
    // 10 ms at four times the speed add 40 to the 150 already there.
    EXPECT_EQ(clock.elapsedQ16, (uint64_t)190 << 16);
    ASSERT_EQ(BG_VKRPoseClockSetRate(&clock, 6010, 0x8000), 1);
    ASSERT_EQ(BG_VKRPoseClockAdvance(&clock, 6011), 1);
    // 1 ms at half speed adds half a millisecond, which the fraction bits keep.
    EXPECT_EQ(clock.elapsedQ16, ((uint64_t)190 << 16) + 0x8000);
}

TEST(PoseClock, TimeOrderAndWrap)
{
    vkrPoseClockClip_t clip = Clip(0, 10, 10, 100, 0);
    vkrPoseClock_t clock = Started(clip, 0xFFFFFF00u);
    vkrPoseClock_t before = clock;
    vkrPoseClockSample_t s;
    // One millisecond before the clock's own time: each of the four calls must refuse to go
    // backwards, and none may write to the clock.
    EXPECT_EQ(BG_VKRPoseClockAdvance(&clock, 0xFFFFFEFFu), 0);
    EXPECT_EQ(BG_VKRPoseClockSetRate(&clock, 0xFFFFFEFFu, 0x10000), 0);
    EXPECT_EQ(BG_VKRPoseClockAssign(&clock, 7, 1, &clip, 0xFFFFFEFFu), 0);
    EXPECT_EQ(BG_VKRPoseClockSample(&clock, 0xFFFFFEFFu, &s), 0);
    EXPECT_EQ(std::memcmp(&before, &clock, sizeof clock), 0);
    // the level time wraps through zero
    ASSERT_EQ(BG_VKRPoseClockAdvance(&clock, 0x00000100u), 1);
    // Time differences are taken modulo 2^32: from 0xFFFFFF00 to 0x100 is 0x200, or 512 ms. That
    // is below the 1000 ms loop, so no folding hides the sum.
    EXPECT_EQ(clock.elapsedQ16, (uint64_t)0x200 << 16);
    ASSERT_EQ(BG_VKRPoseClockSample(&clock, 0x00000150u, &s), 1);
    EXPECT_EQ(s.elapsedQ16, (uint64_t)0x250 << 16);
    EXPECT_EQ(clock.elapsedQ16, (uint64_t)0x200 << 16); // sampling leaves the clock alone
}

TEST(PoseClock, AssignmentGenerationsAndEpochs)
{
    vkrPoseClockClip_t clip = Clip(0, 4, 0, 100, 0);
    vkrPoseClock_t clock;
    BG_VKRPoseClockReset(&clock, 9, 50);
    EXPECT_EQ(clock.valid, 0);
    EXPECT_EQ(clock.rateQ16, 0x10000u);
    vkrPoseClockSample_t s;
    EXPECT_EQ(BG_VKRPoseClockSample(&clock, 60, &s), 0); // not valid yet
    // Three refusals: another generation than the one set by the reset, a negative animation and
    // an invalid clip. The epoch of 1 after the first accepted call shows that none of them
    // counted.
    EXPECT_EQ(BG_VKRPoseClockAssign(&clock, 8, 1, &clip, 60), 0);
    EXPECT_EQ(BG_VKRPoseClockAssign(&clock, 9, -1, &clip, 60), 0);
    vkrPoseClockClip_t invalid = Clip(0, 0, 0, 100, 0);
    EXPECT_EQ(BG_VKRPoseClockAssign(&clock, 9, 1, &invalid, 60), 0);
    ASSERT_EQ(BG_VKRPoseClockAssign(&clock, 9, 1, &clip, 60), 1);
    EXPECT_EQ(clock.epoch, 1u);
    ASSERT_EQ(BG_VKRPoseClockAssign(&clock, 9, 2, &clip, 60), 1);
    // Each accepted assignment starts a new epoch, even at an unchanged time.
    EXPECT_EQ(clock.epoch, 2u);
    clock.epoch = 0xFFFFFFFFu;
    ASSERT_EQ(BG_VKRPoseClockAssign(&clock, 9, 3, &clip, 70), 1);
    // The epoch skips 0 when it wraps, going from 0xFFFFFFFF to 1.
    EXPECT_EQ(clock.epoch, 1u);
    ASSERT_EQ(BG_VKRPoseClockSample(&clock, 80, &s), 1);
    EXPECT_EQ(s.epoch, 1u);
    EXPECT_EQ(s.animation, 3);
}

TEST(PoseClock, LargestClipsNeverWrap)
{
    // d * N + i just below 2^48: phases reach nearly 2^64, and a step adds up to 2^50
    vkrPoseClockClip_t loop = Clip(0, 131071, 131071, 2147483647, 0);
    uint64_t limit = 0;
    ASSERT_EQ(BG_VKRPoseClockPhaseLimit(&loop, &limit), 1);
    vkrPoseClock_t clock = Started(loop, 0);
    ASSERT_EQ(BG_VKRPoseClockSetRate(&clock, 0, 0x40000), 1);
    clock.elapsedQ16 = limit - 5;
    uint64_t delta = (uint64_t)0x40000 * 0x7FFFFFFFu;
    ASSERT_EQ(BG_VKRPoseClockAdvance(&clock, 0x7FFFFFFFu), 1);
    uint64_t period = limit + 1; // P = 0
    // limit - 5 + delta passes 2^64, and subtracting the period wraps it back, so the expected
    // phase is delta - 6. An implementation that folds only after a plain addition would work on
    // the wrapped sum and get another value.
    EXPECT_EQ(clock.elapsedQ16, (limit - 5) + delta - period);
    EXPECT_LT(clock.elapsedQ16, period);

    vkrPoseClockClip_t once = Clip(0, 131071, 0, 2147483647, 0);
    vkrPoseClock_t held = Started(once, 0);
    ASSERT_EQ(BG_VKRPoseClockPhaseLimit(&once, &limit), 1);
    ASSERT_EQ(BG_VKRPoseClockSetRate(&held, 0, 0x40000), 1);
    held.elapsedQ16 = limit - 1;
    ASSERT_EQ(BG_VKRPoseClockAdvance(&held, 0x7FFFFFFFu), 1);
    // limit - 1 plus this step also passes 2^64. The clock must stop at the limit instead of
    // landing on a small wrapped phase, which would restart the clip.
    EXPECT_EQ(held.elapsedQ16, limit);
}
