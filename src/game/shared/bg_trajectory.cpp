// Trajectories. Products and sums run in extended precision from the float
// inputs; a result component is rounded to float once where it is stored, and
// the elapsed seconds t are a float. Time differences wrap without fault.
#include "bg_trajectory.h"

#include "bg_pmove_math.h"
#include "bg_splines.h"
#include "k_math.h"
#include "k_shared.h"

// Computes where a moving object is, or how fast it moves, at a given time in milliseconds. The
// trajectory's type selects the formula, and trBase, trDelta, trTime and trDuration are its
// inputs. Path types look up a spline by number and turn the elapsed share of the duration into a
// point or an angle on it. The delta function answers for the same types and must be kept in step
// with the position function. The two BG_ functions at the end call the full versions with a
// gravity scale of 1.
static const kext_t kPi = (kext_t)M_PI;
static const kext_t kMsToSeconds = (kext_t)0.001;

// Goes through unsigned because overflow of a signed subtraction is undefined.
static inline int wrapSub(int a, int b)
{
    return (int)((unsigned)a - (unsigned)b);
}

static inline int wrapAdd(int a, int b)
{
    return (int)((unsigned)a + (unsigned)b);
}

static float elapsedSeconds(int atTime, int trTime)
{
    return (float)((kext_t)wrapSub(atTime, trTime) * kMsToSeconds);
}

// f is a plain multiplier of trDelta: seconds for the linear types, a sine for TR_SINE.
void VKR_LinearPositionVector(const trajectory_t* tr, vec3_t result, float f)
{
    for (int i = 0; i < 3; i++)
    {
        result[i] = (float)(X(tr->trBase[i]) + X(tr->trDelta[i]) * X(f));
    }
}

// seconds to min(end of the move, atTime)
static float clampedToEnd(const trajectory_t* tr, int atTime)
{
    int end = wrapAdd(tr->trTime, tr->trDuration);
    // Only the end is limited, so a time before trTime gives a negative result. A move from 1000
    // lasting 500 stays at 0.5 from time 1500 on.
    return elapsedSeconds(atTime > end ? end : atTime, tr->trTime);
}

// These are half the acceleration, because the position subtracts g x t x t without a factor of
// one half and the velocity uses 2 x g x t.
static float gravityOf(int trType)
{
    switch (trType)
    {
    case TR_GRAVITY_LOW:
        return 200;
    case TR_GRAVITY_FLOAT:
        return 100;
    case TR_LINEAR_PATH:
        return 250;
    default:
        return 400;
    }
}

// the acceleration of types 10, 11 and 15, and the delta's direction
static float accelerationOf(const trajectory_t* tr, vec3_t dir)
{
    VectorNormalize2(tr->trDelta, dir);
    kext_t length = kext_sqrt(VKR_VectorLengthSquaredValue(tr->trDelta));
    // The speed in trDelta divided by the duration in seconds: a speed of 100 over 500 ms gives
    // 200.
    return (float)(length / ((kext_t)tr->trDuration * kMsToSeconds));
}

// Starts at the speed in trDelta and reaches zero at the end of the duration. A speed of 100 over
// 0.5 seconds covers 50 - 25 = 25 units.
static void decelerate(const trajectory_t* tr, float t, vec3_t result)
{
    vec3_t dir;
    float a = accelerationOf(tr, dir);
    kext_t d = (kext_t)0.5 * X(a) * X(t) * X(t);
    for (int i = 0; i < 3; i++)
    {
        result[i] = (float)(X(tr->trBase[i]) + X(tr->trDelta[i]) * X(t) - X(dir[i]) * d);
    }
}

// the spline parameter: elapsed share of the duration in 0..1, reversed backwards
static float splineFraction(const trajectory_t* tr, int atTime, bool backwards)
{
    kext_t u = 0;
    // A duration of 0 leaves u at 0, which is the start of the path, or its end when run
    // backwards.
    if (tr->trDuration != 0)
    {
        u = (kext_t)wrapSub(atTime, tr->trTime) / (kext_t)tr->trDuration;
        if (u < 0)
        {
            u = 0;
        }
        if (u > 1)
        {
            u = 1;
        }
    }
    // Reversed after the limits are applied: a quarter of the way through, a backwards run is at
    // 0.75.
    if (backwards)
    {
        u = 1 - u;
    }
    return (float)u;
}

// The size of e selects the easing as well as the starting roll. Offsets of 1000, 10000 and 11000,
// away from zero, are taken off to get the start, so 90, 1090, 10090 and 11090 all start at 90.
// Each form goes from that start at u = 0 to start + amplitude at u = 1.
static float splineRoll(float e, float amplitude, float u)
{
    kext_t A = X(amplitude);
    kext_t U = X(u);
    kext_t halfPi = kPi / 2;
    if (e >= -1000 && e < 1000)
    {
        return (float)(X(e) + A * U);
    }
    if ((e >= 1000 && e < 10000) || (e >= -10000 && e < -1000))
    {
        kext_t base = e > 0 ? X(e) - 1000 : X(e) + 1000;
        // Starts slowly and is fastest at the end.
        return (float)(base + A * (1 - kext_sin((1 - U) * halfPi)));
    }
    kext_t e2 = e > 0 ? X(e) - 10000 : X(e) + 10000;
    if (e2 >= -1000 && e2 < 1000)
    {
        // Starts fast and slows down towards the end.
        return (float)(e2 + A * kext_sin(U * halfPi));
    }
    kext_t base = e2 > 0 ? e2 - 1000 : e2 + 1000;
    // Slow at both ends and fastest in the middle.
    return (float)(base + A * (kext_t)0.5 * (1 + kext_sin((2 * U - 1) * halfPi)));
}

static void evaluateSpline(const trajectory_t* tr, int atTime, vec3_t result, kboolean isAngle,
                           int splinePath)
{
    kboolean backwards;
    splinePath_t* path = BG_GetSplineData(splinePath, &backwards);
    if (!path)
    {
        // A number that names no path leaves result untouched.
        return;
    }
    float u = splineFraction(tr, atTime, backwards);
    vec3_t pa, pb;
    if (!BG_CalculateSpline_r(path, pa, pb, u))
    {
        return; // a path without a next path has no curve
    }
    if (!isAngle)
    {
        VKR_SplinePosition(pa, pb, result, u);
        return;
    }

    vec3_t dir;
    // For angles trBase is not a position: it holds the look distance along the path, the starting
    // roll and the roll amplitude.
    float r = tr->trBase[0];
    // The curve's own direction at u, kept when there is no look distance or when the look point
    // can't be reached.
    VectorSubtract(pb, pa, dir);
    if (r != 0)
    {
        // The look distance as a share of this path's length: 50 units on a path of 200 adds 0.25.
        // BG_TraverseSpline then carries the value over to a neighbouring path if it leaves 0..1.
        float u2 = (float)(X(u) + X(r) / X(path->length));
        splinePath_t* reached = path;
        vec3_t qa, qb;
        if (BG_TraverseSpline(&u2, &reached) && BG_CalculateSpline_r(reached, qa, qb, u2))
        {
            kext_t p[3], q[3];
            VKR_SplineHeldPosition(pa, pb, p, u);
            VKR_SplineHeldPosition(qa, qb, q, u2);
            for (int i = 0; i < 3; i++)
            {
                // For a negative distance the look point lies behind, so the operands are swapped
                // to keep the direction pointing along the path.
                dir[i] = (float)(r >= 0 ? q[i] - p[i] : p[i] - q[i]);
            }
        }
    }
    vectoangles(dir, result);
    // Must follow vectoangles, which writes the whole angle vector.
    result[ROLL] = splineRoll(tr->trBase[1], tr->trBase[2], u);
}

static void evaluateLinearPath(const trajectory_t* tr, int atTime, vec3_t result, kboolean isAngle,
                               int splinePath)
{
    kboolean backwards;
    splinePath_t* path = BG_GetSplineData(splinePath, &backwards);
    if (!path)
    {
        return;
    }
    float u = splineFraction(tr, atTime, backwards);
    int k = VKR_TruncateNativeInteger(kext_floor(X(16) * X(u)));
    kext_t distance;
    // Reached when u is 1: there is no segment 16, so the end of the last one is used.
    if (k >= MAX_SPLINE_SEGMENTS)
    {
        k = MAX_SPLINE_SEGMENTS - 1;
        distance = X(path->segments[k].length);
    }
    else
    {
        // For u = 0.3 this is 0.8 of the length of segment 4.
        distance = (X(16) * X(u) - (kext_t)k) * X(path->segments[k].length);
    }
    const splineSegment_t* seg = &path->segments[k];

    float r = tr->trBase[0];
    // Without a look distance the segment's direction is the answer, and no search is needed.
    if (isAngle && r == 0)
    {
        vectoangles(seg->v_norm, result);
        return;
    }
    vec3_t p;
    for (int i = 0; i < 3; i++)
    {
        p[i] = (float)(X(seg->start[i]) + X(seg->v_norm[i]) * distance);
    }
    if (!isAngle)
    {
        VectorCopy(p, result);
        return;
    }
    vec3_t look, dir;
    // The search takes the centre of its sphere from look and replaces it with the crossing found.
    // If there is none, look stays equal to p.
    VectorCopy(p, look);
    float t = u;
    BG_LinearPathOrigin2(&path, &t, look, backwards, r);
    // The search runs ahead for r >= 0 and back otherwise; swapping the operands keeps dir in the
    // same sense along the path for both signs.
    if (r >= 0)
    {
        VectorSubtract(p, look, dir);
    }
    else
    {
        VectorSubtract(look, p, dir);
    }
    vectoangles(dir, result);
}

void VKR_BG_EvaluateTrajectory(const trajectory_t* tr, int atTime, vec3_t result, kboolean isAngle,
                               int splinePath, float gravityScale)
{
    float t;
    switch (tr->trType)
    {
    case TR_STATIONARY:
    case TR_INTERPOLATE:
    case TR_GRAVITY_PAUSED:
        VectorCopy(tr->trBase, result);
        break;
    case TR_LINEAR:
        VKR_LinearPositionVector(tr, result, elapsedSeconds(atTime, tr->trTime));
        break;
    case TR_LINEAR_STOP:
        t = clampedToEnd(tr, atTime);
        // Before the start time the object waits at trBase.
        VKR_LinearPositionVector(tr, result, t > 0 ? t : 0);
        break;
    case TR_SINE:
    {
        // The duration is one full period. After a quarter of it the sine is 1 and the position is
        // trBase + trDelta.
        kext_t phase = 2 * kPi * (kext_t)wrapSub(atTime, tr->trTime) / (kext_t)tr->trDuration;
        VKR_LinearPositionVector(tr, result, (float)kext_sin(phase));
        break;
    }
    case TR_GRAVITY:
    case TR_GRAVITY_LOW:
    case TR_GRAVITY_FLOAT:
    // Despite its name this type falls under gravity like the ones above; VKR_TAG_LINEAR_PATH is
    // the one that follows a path.
    case TR_LINEAR_PATH:
    {
        t = elapsedSeconds(atTime, tr->trTime);
        kext_t g = X(gravityOf(tr->trType));
        result[0] = (float)(X(tr->trBase[0]) + X(tr->trDelta[0]) * X(t));
        result[1] = (float)(X(tr->trBase[1]) + X(tr->trDelta[1]) * X(t));
        result[2] = (float)(X(tr->trBase[2]) + X(tr->trDelta[2]) * X(t) - g * X(t) * X(t));
        break;
    }
    case TR_ACCELERATE:
    {
        t = clampedToEnd(tr, atTime);
        vec3_t dir;
        float a = accelerationOf(tr, dir);
        kext_t d = (kext_t)0.5 * X(a) * X(t) * X(t);
        for (int i = 0; i < 3; i++)
        {
            // From rest along the direction of trDelta, reaching its speed at the end: a speed of
            // 100 over 0.5 seconds covers 25 units.
            result[i] = (float)(X(tr->trBase[i]) + X(dir[i]) * d);
        }
        break;
    }
    case TR_DECCELERATE:
        decelerate(tr, clampedToEnd(tr, atTime), result);
        break;
    case TR_SPLINE:
        evaluateSpline(tr, atTime, result, isAngle, splinePath);
        break;
    case 14:
    case 15:
    {
        float T = elapsedSeconds(atTime, tr->trTime);
        float limit = (float)((kext_t)tr->trDuration * kMsToSeconds);
        // t stops at the end of the move, while T keeps growing and drives the drop below, so the
        // object goes on sinking after its own motion has ended.
        t = T < 0 ? 0 : (T > limit ? limit : T);
        if (tr->trType == 14)
        {
            result[0] = (float)(X(tr->trBase[0]) + X(tr->trDelta[0]) * X(t));
            result[1] = (float)(X(tr->trBase[1]) + X(tr->trDelta[1]) * X(t));
            // The drop grows evenly with time and with the duration in milliseconds: 500 ms and T
            // = 2 give 40 units.
            result[2] = (float)(X(tr->trBase[2]) + X(tr->trDelta[2]) * X(t) -
                                (kext_t)0.04 * X(T) * (kext_t)tr->trDuration);
        }
        else
        {
            decelerate(tr, t, result);
            // gravityScale affects this type only.
            result[2] = (float)(X(result[2]) - 16 * X(gravityScale) * X(T));
        }
        break;
    }
    case VKR_TAG_LINEAR_PATH:
        evaluateLinearPath(tr, atTime, result, isAngle, splinePath);
        break;
    default:
        Com_Error(ERR_DROP, "BG_EvaluateTrajectory: unknown trType: %i", tr->trType);
    }
}

void VKR_BG_EvaluateTrajectoryDelta(const trajectory_t* tr, int atTime, vec3_t result,
                                    float gravityScale)
{
    float t = elapsedSeconds(atTime, tr->trTime);
    // Only the end is tested, so a time before trTime also counts as moving.
    bool moving = atTime <= wrapAdd(tr->trTime, tr->trDuration);
    switch (tr->trType)
    {
    case TR_STATIONARY:
    case TR_INTERPOLATE:
    case TR_SPLINE:
    case VKR_TAG_LINEAR_PATH:
        // Objects on a path report no velocity, even while they move.
        VectorClear(result);
        break;
    case TR_LINEAR:
        VectorCopy(tr->trDelta, result);
        break;
    case TR_LINEAR_STOP:
        if (moving)
        {
            VectorCopy(tr->trDelta, result);
        }
        else
        {
            VectorClear(result);
        }
        break;
    case TR_SINE:
    {
        kext_t phase = 2 * kPi * (kext_t)wrapSub(atTime, tr->trTime) / (kext_t)tr->trDuration;
        float scale = 0.5f * (float)kext_cos(phase);
        VectorScale(tr->trDelta, scale, result);
        break;
    }
    case TR_GRAVITY:
    case TR_GRAVITY_LOW:
    case TR_GRAVITY_FLOAT:
    case TR_LINEAR_PATH:
        result[0] = tr->trDelta[0];
        result[1] = tr->trDelta[1];
        // The rate of change of the g x t x t drop in the position: after 0.5 seconds of
        // TR_GRAVITY, 400 has been taken off the upward speed.
        result[2] = (float)(X(tr->trDelta[2]) - 2 * X(gravityOf(tr->trType)) * X(t));
        break;
    case TR_ACCELERATE:
        for (int i = 0; i < 3; i++)
        {
            result[i] = moving ? (float)(X(tr->trDelta[i]) * X(t) * X(t)) : 0.0f;
        }
        break;
    case TR_DECCELERATE:
        for (int i = 0; i < 3; i++)
        {
            result[i] = moving ? (float)(X(tr->trDelta[i]) * X(t)) : 0.0f;
        }
        break;
    case 14:
        if (moving)
        {
            VectorCopy(tr->trDelta, result);
        }
        else
        {
            VectorClear(result);
        }
        // Added whether or not the move has ended, to match the steady drop in the position: -20 a
        // second for a duration of 500.
        result[2] = (float)(X(result[2]) + (kext_t)-0.04 * (kext_t)tr->trDuration);
        break;
    case 15:
        if (moving)
        {
            VectorScale(tr->trDelta, t, result);
        }
        else
        {
            VectorClear(result);
        }
        result[2] = (float)(X(result[2]) - 16 * X(gravityScale));
        break;
    default:
        Com_Error(ERR_DROP, "BG_EvaluateTrajectoryDelta: unknown trType: %i", tr->trType);
    }
}

void BG_EvaluateTrajectory(const trajectory_t* tr, int atTime, vec3_t result, kboolean isAngle,
                           int splinePath)
{
    VKR_BG_EvaluateTrajectory(tr, atTime, result, isAngle, splinePath, 1.0f);
}

void BG_EvaluateTrajectoryDelta(const trajectory_t* tr, int atTime, vec3_t result)
{
    VKR_BG_EvaluateTrajectoryDelta(tr, atTime, result, 1.0f);
}
