// Presentation codes, phase words, profile ids, the manifest and movement speed.
//
// A compact code carries one channel's phase as one of 16384 evenly spaced
// points over the clip's canonical phases; both modules expand it through the
// same pose clock. Profiles and the digest are FNV-1a-32 over normalised text.
#include "bg_vkr_pose_presentation.h"

#include "bg_vkr_pose_clock.h"

#include <cmath>
#include <cstring>

namespace
{
const uint32_t kFnvBasis = 0x811C9DC5u;
const uint32_t kFnvPrime = 16777619u;
// Fixed values of our own; both modules must use the same ones.
const uint32_t kManifestDigestStart = 0x4B56504Du; // "MPVK"
// The tags set the two derived profiles apart, so folding the same numbers for speeds and for a
// pair starts from different states.
const unsigned char kSpeedTag[4] = {'v', 'k', 's', 'p'};
const unsigned char kPairTag[4] = {'v', 'k', 'p', 'r'};

const int kMaxFrame = 8191;
const uint32_t kLastPoint = VKR_POSE_COMPACT_POINTS - 1; // 16383
// The low 29 bits hold the phase in 1/256 ms; the three above them hold the tag that the reader
// checks.
const uint32_t kPhaseWordMask = 0x1FFFFFFFu;

vkrPoseClockClip_t ClockClip(const vkrPosePresentationClip_t* c)
{
    vkrPoseClockClip_t clip;
    // Presentation samples do not pass the model on, so any value the clip check accepts would do.
    clip.model = 0;
    clip.firstFrame = c->firstFrame;
    clip.numFrames = c->numFrames;
    clip.loopFrames = c->loopFrames;
    clip.frameLerp = c->frameLerp;
    clip.initialLerp = c->initialLerp;
    clip.reversed = c->reversed;
    return clip;
}

// A scratch clock standing at phaseQ8 (1/256 ms) of the clip at time 0.
bool PresentClock(const vkrPosePresentationClip_t* c, uint32_t phaseQ8, vkrPoseClock_t* clock,
                  vkrPoseClockSample_t* sample)
{
    vkrPoseClockClip_t clip = ClockClip(c);
    int32_t low, high;
    if (!BG_VKRPoseClockFrameBounds(&clip, &low, &high) || low < 0 || high > kMaxFrame)
        return false;
    BG_VKRPoseClockReset(clock, 1, 0);
    if (!BG_VKRPoseClockAssign(clock, 1, 0, &clip, 0))
        return false;
    // Keeps (numFrames + loopFrames) * frameLerp + initialLerp within 0x1FFFFF ms, which in 1/256
    // ms fits the 29 bits of a phase word. Dividing avoids an overflowing product; Assign has
    // already made sure that frameLerp is not 0.
    if (c->initialLerp >= (1 << 21) ||
        c->numFrames + c->loopFrames > (0x1FFFFF - c->initialLerp) / c->frameLerp)
        return false;
    // Set after Assign, which puts the phase back to 0. Sampling at the same time then refuses a
    // phase that is not canonical.
    clock->elapsedQ16 = (uint64_t)phaseQ8 << 8;
    if (!BG_VKRPoseClockSample(clock, 0, sample))
        return false;
    return sample->elapsedQ16 == clock->elapsedQ16 && sample->oldFrame >= 0 &&
           sample->oldFrame <= kMaxFrame && sample->frame >= 0 && sample->frame <= kMaxFrame;
}

struct CompactScale
{
    vkrPoseClockClip_t clip;
    uint64_t limitQ16; // M, the largest canonical phase
    uint64_t step;     // s, half the spacing of the code points
};

bool CompactClip(const vkrPosePresentationClip_t* c, CompactScale* out)
{
    if (!c)
        return false;
    out->clip = ClockClip(c);
    int32_t low, high;
    if (!BG_VKRPoseClockFrameBounds(&out->clip, &low, &high) || high > kMaxFrame)
        return false;
    if (!BG_VKRPoseClockPhaseLimit(&out->clip, &out->limitQ16))
        return false;
    uint64_t m = out->limitQ16;
    // 32766 is twice the 16383 gaps between points, and the quotient is rounded up. A 500 ms
    // play-once clip has a limit of 32768000 and a step of 1001.
    out->step = m / 32766 + (m % 32766 != 0);
    // One frame lasts frameLerp * 65536 units, so this demands an error step finer than 1/128 of a
    // frame. Longer clips with short frames fail here and have no compact code.
    return out->step < (uint64_t)c->frameLerp * 512;
}

// Gives m * k / 16383 rounded to nearest without forming m * k, which could exceed 64 bits. Point
// 0 is 0 and point 16383 is exactly m; for m 32768000, point 1 is 2000.
uint64_t CodePoint(uint64_t m, uint32_t k)
{
    uint64_t q = m / kLastPoint;
    uint64_t r = m % kLastPoint;
    return q * k + (r * k + 8191) / kLastPoint;
}

bool ValidKey(const vkrPosePresentationKey_t* key)
{
    return key && key->profile != 0 && key->animation[0] >= 0 && key->animation[0] <= 1023 &&
           key->animation[1] >= 0 && key->animation[1] <= 1023;
}

uint32_t FoldByte(uint32_t h, unsigned char b)
{
    return (h ^ b) * kFnvPrime;
}

uint32_t FoldInt(uint32_t h, int32_t v)
{
    // Taking the low byte first by shifts gives the same hash whatever the byte order of the
    // machine.
    uint32_t u = (uint32_t)v;
    for (int i = 0; i < 4; i++)
        h = FoldByte(h, (unsigned char)(u >> (8 * i)));
    return h;
}

// Folds a normalised string with its NUL; false for a missing or unterminated
// string or a running value of 0 after the NUL.
bool FoldString(uint32_t* h, const char* s)
{
    if (!s)
        return false;
    // The NUL must come within 64 bytes, so the longest name has 63 characters.
    for (int i = 0; i < 64; i++)
    {
        unsigned char c = (unsigned char)s[i];
        // Case and slash direction do not count: "Models\Hero" and "models/hero" give the same
        // hash.
        if (c >= 'A' && c <= 'Z')
            c = (unsigned char)(c - 'A' + 'a');
        else if (c == '\\')
            c = '/';
        *h = FoldByte(*h, c);
        // The NUL has been folded by now, which keeps "ab" then "c" apart from "a" then "bc".
        if (c == 0)
            return *h != 0;
    }
    return false;
}

uint32_t ReportProfile(uint32_t h)
{
    // 0 is the failure value of the profile and digest functions, so a hash that happens to be 0
    // is reported as 1.
    return h <= 1 ? 1 : h;
}

bool Empty(const char* s)
{
    return !s || !s[0];
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    // Capital digits are refused too, so a value has a single spelling.
    return -1;
}

bool Listed(uint32_t value, const uint32_t* profiles, int32_t count)
{
    for (int32_t i = 0; i < count; i++)
        if (profiles[i] == value)
            return true;
    return false;
}

// Reads "2;" followed by entries of eight hex digits and a comma, and returns their digest or 0 at
// the first breach. With match set, every entry must also be among the given profiles.
uint32_t PresentationManifestCheck(const char* text, const uint32_t* profiles, int32_t count,
                                   bool match)
{
    if (!text || text[0] != '2' || text[1] != ';')
        return 0;
    if (match && (!profiles || count < 1 || count > VKR_POSE_MANIFEST_MAX))
        return 0;
    uint32_t h = kManifestDigestStart;
    uint32_t previous = 0;
    int entries = 0;
    const char* at = text + 2;
    while (*at)
    {
        if (entries == VKR_POSE_MANIFEST_MAX)
            return 0;
        uint32_t value = 0;
        for (int i = 0; i < 8; i++)
        {
            // In a text that is cut short, the NUL is no digit, so reading stops there.
            int digit = HexValue(at[i]);
            if (digit < 0)
                return 0;
            value = (value << 4) | (uint32_t)digit;
            h = FoldByte(h, (unsigned char)at[i]);
        }
        if (at[8] != ',')
            return 0;
        // Digits and commas are hashed, but the leading "2;" is not.
        h = FoldByte(h, ',');
        // Values must rise strictly. That rules out 0 and duplicates, and gives one set of
        // profiles only one text and one digest.
        if (value == 0 || value <= previous)
            return 0;
        // The check goes one way: profiles may hold values that the text lacks.
        if (match && !Listed(value, profiles, count))
            return 0;
        previous = value;
        entries++;
        at += 9;
    }
    // A bare "2;" lists nothing and is refused.
    if (entries == 0)
        return 0;
    return ReportProfile(h);
}

// Working in whole 1/64 units turns the distance into an integer sum that does not depend on the
// order of float additions; 1.5 becomes 96.
int32_t FootUnits(double v)
{
    return (int32_t)std::round(v * 64.0); // halves away from zero
}
} // namespace

int BG_VKRPoseCompactPrecision(const vkrPosePresentationClip_t* clip, uint64_t* maximumErrorQ16)
{
    // The nearest point is at most half a gap away, and the added 1 covers the rounding of the
    // points themselves.
    CompactScale scale;
    if (!maximumErrorQ16 || !CompactClip(clip, &scale))
        return 0;
    *maximumErrorQ16 = scale.step + 1;
    return 1;
}

int BG_VKRPoseCompactPack(const vkrPosePresentationClip_t* clip, uint64_t elapsedQ16,
                          uint16_t* code)
{
    if (!code)
        return 0;
    *code = 0;
    CompactScale scale;
    uint64_t canonical;
    // A phase outside the clip's canonical range is refused, not wrapped, so the caller has to
    // normalise it first.
    if (!CompactClip(clip, &scale) ||
        !BG_VKRPoseClockNormalizePhase(&scale.clip, elapsedQ16, &canonical) ||
        canonical != elapsedQ16)
        return 0;
    // Finds the first point at or after the phase. There always is one, because the last point
    // equals the limit and the phase does not exceed it.
    uint32_t low = 0, high = kLastPoint;
    while (low < high)
    {
        uint32_t mid = low + (high - low) / 2;
        if (CodePoint(scale.limitQ16, mid) < elapsedQ16)
            low = mid + 1;
        else
            high = mid;
    }
    uint32_t k = low;
    // The point before may be nearer, and a tie goes to it. With points at 2000 and 4000, a phase
    // of 3000 gets the lower code.
    if (k > 0 &&
        elapsedQ16 - CodePoint(scale.limitQ16, k - 1) <= CodePoint(scale.limitQ16, k) - elapsedQ16)
        k--;
    *code = (uint16_t)(VKR_POSE_COMPACT_TAG | k);
    return 1;
}

int BG_VKRPoseCompactSample(const vkrPosePresentationClip_t* clip, uint16_t code, uint32_t fromTime,
                            uint32_t toTime, uint32_t rateQ8, vkrPoseCompactSample_t* out)
{
    if (!out)
        return 0;
    std::memset(out, 0, sizeof *out);
    // The top two bits must be the tag; the other 14 are the point's number.
    if (VKR_PoseTimeBefore(toTime, fromTime) || (code & 0xC000u) != VKR_POSE_COMPACT_TAG ||
        rateQ8 > VKR_POSE_PRESENT_RATE_MAX)
        return 0;
    CompactScale scale;
    if (!CompactClip(clip, &scale))
        return 0;
    vkrPoseClock_t clock;
    BG_VKRPoseClockReset(&clock, 1, fromTime);
    if (!BG_VKRPoseClockAssign(&clock, 1, 0, &scale.clip, fromTime))
        return 0;
    // Rate and phase are set after Assign, which resets both. The factor 256 turns the 8-bit
    // fraction into the clock's 16-bit one.
    clock.rateQ16 = rateQ8 * 256;
    clock.elapsedQ16 = CodePoint(scale.limitQ16, code & 0x3FFFu);
    vkrPoseClockSample_t sample;
    if (!BG_VKRPoseClockSample(&clock, toTime, &sample))
        return 0;
    out->elapsedQ16 = sample.elapsedQ16;
    out->oldFrame = sample.oldFrame;
    out->frame = sample.frame;
    out->held = sample.held;
    out->finished = sample.finished;
    out->backlerp = sample.backlerp;
    return 1;
}

int BG_VKRPosePhasePack(const vkrPosePresentationKey_t* key, uint32_t channel,
                        const vkrPosePresentationClip_t* clip, uint32_t phaseQ8, uint32_t* word)
{
    if (!word)
        return 0;
    *word = 0;
    // Key and channel are only checked; neither goes into the word, so the reader has to be given
    // them again.
    if (!ValidKey(key) || channel > 1 || !clip || phaseQ8 > kPhaseWordMask)
        return 0;
    vkrPoseClock_t clock;
    vkrPoseClockSample_t sample;
    // Building the clock proves that the phase is canonical and the frames are in range, the same
    // test that the reader applies.
    if (!PresentClock(clip, phaseQ8, &clock, &sample))
        return 0;
    *word = VKR_POSE_PHASE_WORD_TAG | phaseQ8;
    return 1;
}

int BG_VKRPosePhaseRead(uint32_t word, uint32_t channel, const vkrPosePresentationKey_t* observed,
                        const vkrPosePresentationKey_t* expected,
                        const vkrPosePresentationClip_t* clip, vkrPosePresentationSample_t* out)
{
    if (!out)
        return 0;
    std::memset(out, 0, sizeof *out);
    // Profiles must agree, but animations are compared for the asked channel only. The other
    // expected animation may be anything up to 1023, even negative. The top three bits of the word
    // must be 5.
    if (!ValidKey(observed) || channel > 1 || !expected || expected->profile == 0 ||
        expected->animation[0] > 1023 || expected->animation[1] > 1023 ||
        expected->profile != observed->profile || (word >> 29) != 5 ||
        expected->animation[channel] != observed->animation[channel] || !clip)
        return 0;
    vkrPoseClock_t clock;
    vkrPoseClockSample_t sample;
    uint32_t phase = word & kPhaseWordMask;
    if (!PresentClock(clip, phase, &clock, &sample))
        return 0;
    out->elapsedQ8 = phase;
    out->oldFrame = sample.oldFrame;
    out->frame = sample.frame;
    out->held = sample.held;
    out->finished = sample.finished;
    out->backlerp = sample.backlerp;
    return 1;
}

int BG_VKRPosePhaseStep(uint32_t word, uint32_t channel, const vkrPosePresentationKey_t* observed,
                        const vkrPosePresentationKey_t* expected,
                        const vkrPosePresentationClip_t* clip, uint32_t fromTime, uint32_t toTime,
                        uint32_t rateQ8, uint32_t* out)
{
    if (!out)
        return 0;
    *out = 0;
    if (VKR_PoseTimeBefore(toTime, fromTime) || rateQ8 > VKR_POSE_PRESENT_RATE_MAX)
        return 0;
    vkrPosePresentationSample_t read;
    // Refuses a word that does not belong to this clip and key before any time is added to it.
    if (!BG_VKRPosePhaseRead(word, channel, observed, expected, clip, &read))
        return 0;
    vkrPoseClock_t clock;
    vkrPoseClockSample_t sample;
    if (!PresentClock(clip, read.elapsedQ8, &clock, &sample))
        return 0;
    // PresentClock leaves the clock at time 0 and normal speed, so both are replaced before
    // advancing; otherwise the step would count from 0 instead of fromTime.
    clock.time = fromTime;
    clock.rateQ16 = rateQ8 * 256;
    if (!BG_VKRPoseClockAdvance(&clock, toTime))
        return 0;
    // The shift loses nothing: start phase, rate and clip lengths are all multiples of 256 in Q16,
    // and so is their result.
    uint64_t phaseQ8 = clock.elapsedQ16 >> 8;
    if (phaseQ8 > kPhaseWordMask)
        return 0;
    return BG_VKRPosePhasePack(observed, channel, clip, (uint32_t)phaseQ8, out);
}

uint32_t BG_VKRPosePresentationProfileSource(const vkrPoseProfileSource_t* source)
{
    if (!source || !source->animation || source->numAnimations < 1 || source->numAnimations > 512 ||
        Empty(source->characterFile) || Empty(source->mesh) || Empty(source->hudhead) ||
        Empty(source->animationGroup) || Empty(source->animationScript))
        return 0;
    uint32_t h = kFnvBasis;
    // The order is part of the profile; changing it changes the id of every character.
    const char* strings[5] = {source->characterFile, source->mesh, source->hudhead,
                              source->animationGroup, source->animationScript};
    for (const char* s : strings)
        if (!FoldString(&h, s))
            return 0;
    h = FoldInt(h, source->numAnimations);
    for (int32_t i = 0; i < source->numAnimations; i++)
    {
        vkrPoseProfileAnimation_t a;
        // Cleared for each animation, so a field the callback leaves unset counts as 0 and not as
        // the previous animation's value.
        std::memset(&a, 0, sizeof a);
        if (!source->animation(source->user, i, &a) || !FoldString(&h, a.name))
            return 0;
        // These seven values are folded in this order after the name, which ties the profile to
        // timing and flags as well as to file names.
        const int32_t fields[7] = {a.firstFrame,  a.numFrames, a.loopFrames, a.frameLerp,
                                   a.initialLerp, a.flags,     a.movetype};
        for (int32_t v : fields)
            h = FoldInt(h, v);
    }
    return ReportProfile(h);
}

uint32_t BG_VKRPosePresentationSpeedProfile(uint32_t rawProfile, const int32_t* speeds,
                                            int32_t count)
{
    if (rawProfile == 0 || !speeds || count < 1 || count > 512)
        return 0;
    // The hash carries on from the raw profile, so the same speeds give different ids for
    // different characters.
    uint32_t h = rawProfile;
    for (unsigned char b : kSpeedTag)
        h = FoldByte(h, b);
    h = FoldInt(h, count);
    for (int32_t i = 0; i < count; i++)
    {
        int32_t speed = speeds[i];
        // INT32_MIN is accepted beside 0 to 8192 and folded like any other value; other negative
        // speeds make the whole profile fail.
        if (speed != INT32_MIN && (speed < 0 || speed > 8192))
            return 0;
        h = FoldInt(h, speed);
    }
    return ReportProfile(h);
}

uint32_t BG_VKRPosePresentationPairProfile(uint32_t renderProfile, uint32_t animationProfile)
{
    if (renderProfile == 0 || animationProfile == 0)
        return 0;
    // The render profile is the starting state and the animation profile is folded in as bytes, so
    // the two arguments are not interchangeable.
    uint32_t h = renderProfile;
    for (unsigned char b : kPairTag)
        h = FoldByte(h, b);
    h = FoldInt(h, (int32_t)animationProfile);
    return ReportProfile(h);
}

int BG_VKRPosePresentationManifest(const uint32_t* profiles, int32_t count, char* out, size_t size)
{
    // Emptied before any check, so a refused call leaves an empty string wherever there is room
    // for one.
    if (out && size >= 1)
        out[0] = 0;
    if (size < 3 || count < 1 || count > VKR_POSE_MANIFEST_MAX || !profiles || !out)
        return 0;
    uint32_t sorted[VKR_POSE_MANIFEST_MAX];
    int32_t n = 0;
    for (int32_t i = 0; i < count; i++)
    {
        uint32_t p = profiles[i];
        if (p == 0)
            return 0;
        // Inserts each profile in rising order and drops repeats, so {9, 3, 9} becomes 3, 9. The
        // manifest check accepts only such a strictly rising list.
        int32_t at = 0;
        while (at < n && sorted[at] < p)
            at++;
        if (at < n && sorted[at] == p)
            continue;
        for (int32_t j = n; j > at; j--)
            sorted[j] = sorted[j - 1];
        sorted[at] = p;
        n++;
    }
    // Two characters of prefix, nine for each entry and the NUL: two entries need 21 bytes.
    if (size < (size_t)(9 * n + 3))
        return 0;
    static const char digits[] = "0123456789abcdef";
    char* w = out;
    *w++ = '2';
    *w++ = ';';
    for (int32_t i = 0; i < n; i++)
    {
        // The highest digit goes first and zeros are kept, so 0x1f is written as 0000001f and each
        // entry has the same width.
        for (int shift = 28; shift >= 0; shift -= 4)
            *w++ = digits[(sorted[i] >> shift) & 0xF];
        *w++ = ',';
    }
    *w = 0;
    return 1;
}

uint32_t BG_VKRPosePresentationManifestDigest(const char* text)
{
    return PresentationManifestCheck(text, nullptr, 0, false);
}

// For a text that both accept, this returns the same value as the digest function, so the two
// results can be compared directly.
uint32_t BG_VKRPosePresentationManifestMatch(const char* text, const uint32_t* profiles,
                                             int32_t count)
{
    return PresentationManifestCheck(text, profiles, count, true);
}

int BG_VKRPosePresentationMoveSpeed(int32_t firstFrame, int32_t numFrames, int32_t frameLerp,
                                    int32_t ladder, vkrPoseFeet_t feet, void* user, int32_t* speed)
{
    // Two frames are the least that give a step and a non-zero duration; the last frame read is at
    // most 8191.
    if (numFrames < 2 || numFrames > 8192 || firstFrame < 0 || firstFrame > 8192 - numFrames ||
        frameLerp < 1 || frameLerp > 65535 || (ladder != 0 && ladder != 1) || !feet || !speed)
        return 0;
    int32_t previous[2][3] = {{0, 0, 0}, {0, 0, 0}};
    int64_t distance = 0;
    for (int32_t f = 0; f < numFrames; f++)
    {
        float raw[2][3];
        if (!feet(user, firstFrame + f, raw))
            return 0;
        int32_t current[2][3];
        for (int s = 0; s < 2; s++)
            for (int i = 0; i < 3; i++)
            {
                // Written as a negated range so that NaN is refused as well.
                if (!(raw[s][i] >= -8192.0f && raw[s][i] <= 8192.0f))
                    return 0;
                current[s][i] = FootUnits(raw[s][i]);
            }
        if (f > 0)
        {
            int foot;
            int axis;
            if (!ladder)
            {
                // On the ground the lower foot is taken as the one bearing the body, with foot 1
                // winning a tie, and its travel along x is measured.
                foot = current[0][2] >= current[1][2] ? 1 : 0;
                axis = 0;
            }
            else
            {
                // On a ladder the foot further along x is chosen, again foot 1 on a tie, and its
                // travel is measured along z.
                foot = current[0][0] <= current[1][0] ? 1 : 0;
                axis = 2;
            }
            // The foot is chosen from the current frame and compared with its own earlier
            // position. Steps count by size, so back and forth movement adds up instead of
            // cancelling.
            int64_t step = (int64_t)current[foot][axis] - previous[foot][axis];
            distance += step < 0 ? -step : step;
        }
        std::memcpy(previous, current, sizeof previous);
    }
    int64_t t = (int64_t)frameLerp * (numFrames - 1);
    // Converts 1/64 units per millisecond to units per second; t * 32 is half the divisor and
    // rounds to nearest. A distance of 640 over 100 ms gives 643200 / 6400, so 100.
    int64_t result = (distance * 1000 + t * 32) / (t * 64);
    // The limit matches the highest speed that the speed profile accepts.
    if (result > 8192)
        return 0;
    *speed = (int32_t)result;
    return 1;
}
