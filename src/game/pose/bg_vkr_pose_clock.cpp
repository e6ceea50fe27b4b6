// Pose clock arithmetic. Shared source of the server and the client module:
// integer arithmetic only (one double division in a blend), so both agree.
//
// Every operation keeps phases canonical: [0, E] for play-once clips and
// [0, P + T) for looping ones (prefix P, period T, all in Q16). The additions
// are written so that no 64-bit value ever wraps, even for the largest clips
// the validity rule admits.
#include "bg_vkr_pose_clock.h"

#include <cstring>

namespace
{
// The period stays 0 for a play-once clip, so kind has to be tested before anything divides by
// periodQ16.
struct Timeline
{
    int kind;           // 0 play once, 1 loop tail, 2 loop with extra frame
    uint64_t endQ16;    // play once: E
    uint64_t prefixQ16; // looping: P
    uint64_t periodQ16; // looping: T
};

enum
{
    KIND_ONCE = 0,
    KIND_TAIL = 1,
    KIND_EXTRA = 2
};

// A clip of 10 frames loops its last 4 with loopFrames 4 and the whole clip with 10; 11 or more
// adds an extra frame to each round.
int Kind(const vkrPoseClockClip_t* c)
{
    if (c->loopFrames == 0)
        return KIND_ONCE;
    return c->loopFrames <= c->numFrames ? KIND_TAIL : KIND_EXTRA;
}

// The other functions divide by frameLerp and by the period, and index from numFrames, so each
// entry point checks the clip here before it builds a timeline.
bool ValidClip(const vkrPoseClockClip_t* c)
{
    if (!c || c->model < 0 || c->firstFrame < 0 || c->numFrames <= 0 || c->loopFrames < 0 ||
        c->frameLerp <= 0 || c->initialLerp < 0 || (c->reversed != 0 && c->reversed != 1))
        return false;
    int kind = Kind(c);
    int64_t first = c->firstFrame, n = c->numFrames, l = c->loopFrames;
    // The extra frame has index n - l, which is negative, so it lies before firstFrame. With first
    // 5, n 10 and l 12 it is model frame 3; a result below 0 is refused.
    if (kind == KIND_EXTRA && !c->reversed && first + n < l)
        return false;
    // Played in reverse, the extra frame lands at first + l - 1 instead, past the clip's end, so
    // the upper bound has to use l to keep frame numbers within 32 bits.
    int64_t endIndex = (kind == KIND_EXTRA && c->reversed) ? first + l : first + n;
    if (endIndex > ((int64_t)1 << 31))
        return false;
    uint64_t span = (uint64_t)(kind == KIND_EXTRA ? n + 1 : n);
    // Whole milliseconds stay below 2^48, which leaves room for the shift by 16 in MakeTimeline.
    return (uint64_t)c->frameLerp * span + (uint64_t)c->initialLerp < ((uint64_t)1 << 48);
}

// Needs a clip that passed ValidClip. With 50 ms frames, an initial 100 ms, 10 frames and
// loopFrames 4, the prefix is 50 * 6 + 100 = 400 ms and the period 200 ms; with loopFrames 0 the
// end is 50 * 9 + 100 = 550 ms.
Timeline MakeTimeline(const vkrPoseClockClip_t* c)
{
    Timeline t;
    uint64_t d = (uint64_t)c->frameLerp, i = (uint64_t)c->initialLerp;
    uint64_t n = (uint64_t)c->numFrames, l = (uint64_t)c->loopFrames;
    t.kind = Kind(c);
    t.endQ16 = (d * (n - 1) + i) << 16;
    t.prefixQ16 = 0;
    t.periodQ16 = 0;
    if (t.kind == KIND_TAIL)
    {
        t.prefixQ16 = (d * (n - l) + i) << 16;
        t.periodQ16 = (d * l) << 16;
    }
    else if (t.kind == KIND_EXTRA)
    {
        // The loop starts right after the initial lerp and has n + 1 steps, the additional one for
        // the extra frame.
        t.prefixQ16 = i << 16;
        t.periodQ16 = (d * (n + 1)) << 16;
    }
    return t;
}

// (a + b) mod m for a < m, without forming a + b
uint64_t AddMod(uint64_t a, uint64_t b, uint64_t m)
{
    b %= m;
    // With a 150, b 80 and m 200, m - b is 120, a reaches it, and the result is 30.
    return a >= m - b ? a - (m - b) : a + b;
}

// The phase reached from a canonical phase after delta; false when not canonical.
bool StepPhase(const Timeline* t, uint64_t phase, uint64_t delta, uint64_t* out)
{
    if (t->kind == KIND_ONCE)
    {
        // A phase past the end is refused, not clamped; only the delta is clamped, by comparing it
        // with the room left.
        if (phase > t->endQ16)
            return false;
        *out = delta > t->endQ16 - phase ? t->endQ16 : phase + delta;
        return true;
    }
    if (phase < t->prefixQ16)
    {
        // The part of delta that fills the prefix is taken off before the remainder. With prefix
        // 400, period 200, phase 350 and delta 300, room is 50 and the result 400 + 250 % 200 =
        // 450.
        uint64_t room = t->prefixQ16 - phase;
        *out = delta < room ? phase + delta : t->prefixQ16 + (delta - room) % t->periodQ16;
        return true;
    }
    if (phase - t->prefixQ16 >= t->periodQ16)
        return false;
    *out = t->prefixQ16 + AddMod(phase - t->prefixQ16, delta, t->periodQ16);
    return true;
}

int32_t ModelFrame(const vkrPoseClockClip_t* c, int64_t index)
{
    // Computed in 64 bits because firstFrame + numFrames may be exactly 2^31 for a valid clip.
    int64_t frame = c->reversed ? (int64_t)c->firstFrame + c->numFrames - 1 - index
                                : (int64_t)c->firstFrame + index;
    return (int32_t)frame;
}
} // namespace

int BG_VKRPoseClockValidClip(const vkrPoseClockClip_t* clip)
{
    return ValidClip(clip) ? 1 : 0;
}

int BG_VKRPoseClockFrameBounds(const vkrPoseClockClip_t* clip, int32_t* minimum, int32_t* maximum)
{
    // One variable for both results is refused, since the second write would overwrite the first.
    if (!ValidClip(clip) || !minimum || !maximum || minimum == maximum)
        return 0;
    int64_t first = clip->firstFrame, n = clip->numFrames, l = clip->loopFrames;
    // The extra frame widens the range on one side. For first 20, n 10 and l 12 it is 18 to 29
    // forwards and 20 to 31 reversed.
    if (Kind(clip) != KIND_EXTRA)
    {
        *minimum = (int32_t)first;
        *maximum = (int32_t)(first + n - 1);
    }
    else if (!clip->reversed)
    {
        *minimum = (int32_t)(first + n - l);
        *maximum = (int32_t)(first + n - 1);
    }
    else
    {
        *minimum = (int32_t)first;
        *maximum = (int32_t)(first + l - 1);
    }
    return 1;
}

int BG_VKRPoseClockPhaseLimit(const vkrPoseClockClip_t* clip, uint64_t* maximumQ16)
{
    if (!ValidClip(clip) || !maximumQ16)
        return 0;
    // A play-once clip can rest on its end, while a looping phase at prefix + period has already
    // wrapped, hence the - 1.
    Timeline t = MakeTimeline(clip);
    *maximumQ16 = t.kind == KIND_ONCE ? t.endQ16 : t.prefixQ16 + t.periodQ16 - 1;
    return 1;
}

int BG_VKRPoseClockNormalizePhase(const vkrPoseClockClip_t* clip, uint64_t elapsedQ16,
                                  uint64_t* canonicalQ16)
{
    if (!ValidClip(clip) || !canonicalQ16)
        return 0;
    Timeline t = MakeTimeline(clip);
    if (t.kind == KIND_ONCE)
        *canonicalQ16 = elapsedQ16 > t.endQ16 ? t.endQ16 : elapsedQ16;
    else if (elapsedQ16 < t.prefixQ16)
        *canonicalQ16 = elapsedQ16;
    else
        *canonicalQ16 = t.prefixQ16 + (elapsedQ16 - t.prefixQ16) % t.periodQ16;
    return 1;
}

void BG_VKRPoseClockReset(vkrPoseClock_t* clock, uint32_t generation, uint32_t time)
{
    if (!clock)
        return;
    // This also clears valid and epoch, so the clock can't advance until a clip is assigned.
    std::memset(clock, 0, sizeof *clock);
    clock->time = time;
    clock->generation = generation;
    clock->rateQ16 = VKR_POSE_CLOCK_RATE_NORMAL;
}

int BG_VKRPoseClockAssign(vkrPoseClock_t* clock, uint32_t generation, int32_t animation,
                          const vkrPoseClockClip_t* clip, uint32_t time)
{
    // The generation must be the one given at reset and time may not run backwards; a refusal
    // leaves the clock as it was.
    if (!clock || !clip || animation < 0 || clock->generation != generation || !ValidClip(clip) ||
        VKR_PoseTimeBefore(time, clock->time))
        return 0;
    clock->clip = *clip;
    clock->elapsedQ16 = 0;
    clock->time = time;
    clock->generation = generation;
    clock->rateQ16 = VKR_POSE_CLOCK_RATE_NORMAL;
    clock->animation = animation;
    clock->valid = 1;
    // The count wraps from 0xFFFFFFFF to 1 and skips 0, the value of a clock with no assignment
    // since its reset.
    clock->epoch = (clock->epoch == 0 || clock->epoch == 0xFFFFFFFFu) ? 1 : clock->epoch + 1;
    return 1;
}

int BG_VKRPoseClockAdvance(vkrPoseClock_t* clock, uint32_t time)
{
    if (!clock || !clock->valid || !ValidClip(&clock->clip) ||
        clock->rateQ16 > VKR_POSE_CLOCK_RATE_MAX || VKR_PoseTimeBefore(time, clock->time))
        return 0;
    // The unsigned difference stays right when the level time wraps. The rate is at most 2^18, so
    // the product stays below 2^50; rate 0x8000 over 100 ms adds 50 ms.
    uint64_t delta = (uint64_t)clock->rateQ16 * (uint64_t)(uint32_t)(time - clock->time);
    Timeline t = MakeTimeline(&clock->clip);
    uint64_t phase;
    if (!StepPhase(&t, clock->elapsedQ16, delta, &phase))
        return 0;
    clock->elapsedQ16 = phase;
    clock->time = time;
    return 1;
}

int BG_VKRPoseClockSetRate(vkrPoseClock_t* clock, uint32_t time, uint32_t rateQ16)
{
    if (rateQ16 > VKR_POSE_CLOCK_RATE_MAX)
        return 0;
    // Time up to now is settled at the old rate first; otherwise the new rate would apply to time
    // already past.
    if (!BG_VKRPoseClockAdvance(clock, time))
        return 0;
    clock->rateQ16 = rateQ16;
    return 1;
}

int BG_VKRPoseClockSample(const vkrPoseClock_t* clock, uint32_t time, vkrPoseClockSample_t* out)
{
    if (!clock || !out)
        return 0;
    // Advancing a copy leaves the caller's clock where it was, so sampling never changes later
    // results.
    vkrPoseClock_t copy = *clock;
    if (!BG_VKRPoseClockAdvance(&copy, time))
        return 0;
    const vkrPoseClockClip_t* c = &copy.clip;
    int64_t n = c->numFrames, l = c->loopFrames;
    uint64_t p = copy.elapsedQ16;
    uint64_t p0 = (uint64_t)c->initialLerp << 16;
    int64_t oldIndex = 0, nextIndex = 0;
    float backlerp = 0.0f;
    int32_t held = 1, finished = 0;
    // During the initial lerp the defaults stand: index 0 for both frames, no blend, held.
    if (p >= p0)
    {
        uint64_t span = (uint64_t)c->frameLerp << 16;
        uint64_t k64 = (p - p0) / span;
        uint64_t r = (p - p0) - k64 * span;
        int64_t k = (int64_t)k64; // canonical phases keep k at most N
        bool blend = false;
        if (Kind(c) == KIND_EXTRA)
        {
            // With n 10 and l 12, step 9 blends index 9 into the extra frame -2, and step 10
            // blends -2 into index 0.
            oldIndex = k == n ? n - l : k;
            nextIndex = k + 1 == n ? n - l : (k < n ? k + 1 : 0);
            blend = oldIndex != nextIndex;
        }
        else if (k + 1 < n)
        {
            oldIndex = k;
            nextIndex = k + 1;
            blend = true;
        }
        else if (l == 0)
        {
            // The phase is clamped to the end, so k stops at the last frame and held keeps its 1.
            oldIndex = nextIndex = k;
            finished = 1;
        }
        else
        {
            oldIndex = k;
            nextIndex = n - l;
            // With loopFrames 1 the last frame follows itself, so there is nothing to blend.
            blend = k != n - l;
        }
        if (blend)
        {
            // The old frame's weight falls from 1 towards 0 within a step: 12.5 ms into a 50 ms
            // frame gives 0.75.
            backlerp = (float)(1.0 - (double)r / (double)span);
            held = copy.rateQ16 == 0;
        }
    }
    std::memset(out, 0, sizeof *out);
    out->elapsedQ16 = p;
    out->time = time;
    out->generation = copy.generation;
    out->epoch = copy.epoch;
    out->animation = copy.animation;
    out->model = c->model;
    out->oldFrame = ModelFrame(c, oldIndex);
    out->frame = ModelFrame(c, nextIndex);
    out->backlerp = backlerp;
    out->held = held;
    out->finished = finished;
    return 1;
}
