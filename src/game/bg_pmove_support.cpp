// The math routines the movement needs, in extended precision with one
// rounding to float at the fixed points, until the shared math library holds
// them.
#include <cstdint>

#include "bg_pmove_support.h"

// Widening the operands first keeps products and sums in kext_t, without a rounding to float at
// each step.
static kext_t W(float f)
{
    return (kext_t)f;
}

// Drops the fraction toward zero, so -1.9 gives -1. NaN and values outside the int range give
// INT32_MIN, because the plain cast is undefined for them.
int VKR_TruncateNativeInteger(kext_t value)
{
    if (kext_isnan(value) || value >= (kext_t)2147483648.0 || value < (kext_t)-2147483648.0)
    {
        return INT32_MIN;
    }
    return (int)value;
}

// Steps the seed modulo 2^32 in unsigned arithmetic, where overflow is defined, and returns its
// low 16 bits as a fraction from 0 up to but not including 1. Seed 0 becomes 1 and returns
// 1/65536.
float K_random(int* seed)
{
    uint32_t s = (uint32_t)*seed * 69069u + 1u;
    *seed = (int)s;
    return (float)(s & 0xffff) / 65536.0f;
}

// The result must not share storage with an input, because cross[0] is written before the later
// lines read element 0.
void CrossProduct(const vec3_t v1, const vec3_t v2, vec3_t cross)
{
    cross[0] = v1[1] * v2[2] - v1[2] * v2[1];
    cross[1] = v1[2] * v2[0] - v1[0] * v2[2];
    cross[2] = v1[0] * v2[1] - v1[1] * v2[0];
}

kext_t VKR_VectorLengthValue(const vec3_t v)
{
    kext_t sum = W(v[0]) * W(v[0]) + W(v[1]) * W(v[1]) + W(v[2]) * W(v[2]);
    return W((float)kext_sqrt(sum));
}

// A zero or NaN length leaves the vector unchanged, whereas VectorNormalize2 writes zeros to its
// output.
kext_t VKR_VectorNormalizeValue(vec3_t v)
{
    kext_t length = VKR_VectorLengthValue(v);
    if (length != 0 && !kext_isnan(length))
    {
        kext_t ilength = (kext_t)1 / length;
        for (int i = 0; i < 3; i++)
        {
            v[i] = (float)(W(v[i]) * ilength);
        }
    }
    return length;
}

float VectorNormalize(vec3_t v)
{
    return (float)VKR_VectorNormalizeValue(v);
}

float VectorNormalize2(const vec3_t v, vec3_t out)
{
    kext_t length = VKR_VectorLengthValue(v);
    if (length == 0 || kext_isnan(length))
    {
        out[0] = out[1] = out[2] = 0;
        return (float)length;
    }
    kext_t ilength = (kext_t)1 / length;
    for (int i = 0; i < 3; i++)
    {
        out[i] = (float)(W(v[i]) * ilength);
    }
    return (float)length;
}

// Works in 65536 steps per turn, and the mask also wraps negative angles: -90 becomes -16384, then
// 49152, then 270. NaN and values too large for an int give 0, since the low 16 bits of INT32_MIN
// are clear.
float AngleNormalize360(float angle)
{
    kext_t s = W(angle) * (kext_t)(65536.0 / 360.0);
    int n = VKR_TruncateNativeInteger(s);
    return (float)((double)(n & 65535) * (360.0 / 65536));
}

float AngleNormalize180(float angle)
{
    angle = AngleNormalize360(angle);
    if (angle > 180.0f)
    {
        angle -= 360.0f;
    }
    return angle;
}

// Gives the signed shorter turn from angle2 to angle1: 10 and 350 give about 20, not -340.
float AngleDelta(float angle1, float angle2)
{
    return AngleNormalize180(angle1 - angle2);
}

static void RotationTrig(float angle, float* s, float* c)
{
    kext_t r = W((float)(W(angle) * (kext_t)(M_PI / 180.0)));
    // From 2^63 on, both outputs receive the angle in radians instead of a sine and cosine.
    if (!kext_isnan(r) && kext_fabs(r) >= (kext_t)9223372036854775808.0)
    {
        *s = *c = (float)r;
        return;
    }
    kext_t se, ce;
    kext_sincos(r, &se, &ce);
    *s = (float)se;
    *c = (float)ce;
}

// A null output is skipped. All three angles are read before the first write. Zero angles give
// forward (1,0,0), right (0,-1,0) and up (0,0,1).
void AngleVectors(const vec3_t angles, vec3_t forward, vec3_t right, vec3_t up)
{
    float sy, cy, sp, cp, sr, cr;
    RotationTrig(angles[YAW], &sy, &cy);
    RotationTrig(angles[PITCH], &sp, &cp);
    RotationTrig(angles[ROLL], &sr, &cr);

    if (forward)
    {
        forward[0] = cp * cy;
        forward[1] = cp * sy;
        forward[2] = -sp;
    }
    if (right)
    {
        kext_t srsp = W(sr) * W(sp);
        right[0] = (float)(W(sy) * W(cr) - srsp * W(cy));
        right[1] = (float)((W(-sr) * W(sp)) * W(sy) - W(cr) * W(cy));
        right[2] = (float)(W(-sr) * W(cp));
    }
    if (up)
    {
        kext_t spcr = W(sp) * W(cr);
        up[0] = (float)(W(sy) * W(sr) + spcr * W(cy));
        up[1] = (float)(spcr * W(sy) - W(sr) * W(cy));
        up[2] = cp * cr;
    }
}

// NaN fails both comparisons and so counts as zero.
static bool ZeroOrNan(float f)
{
    return !(f < 0 || f > 0);
}

// Pitch is brought into 0..360 and then stored negated: (1,0,-1) gives -45, then 315, then -315. A
// vertical vector gets yaw 0, and a zero vector takes the 270 branch.
void vectoangles(const vec3_t value1, vec3_t angles)
{
    float yaw, pitch;
    if (ZeroOrNan(value1[0]) && ZeroOrNan(value1[1]))
    {
        yaw = 0;
        pitch = value1[2] > 0 ? 90.0f : 270.0f;
    }
    else
    {
        if (!ZeroOrNan(value1[0]))
        {
            kext_t a = (kext_t)(double)kext_atan2(W(value1[1]), W(value1[0]));
            yaw = (float)(a * (kext_t)(180.0 / M_PI));
        }
        else
        {
            yaw = value1[1] > 0 ? 90.0f : 270.0f;
        }
        if (yaw < 0)
        {
            yaw = (float)(W(yaw) + 360);
        }
        float forward = (float)kext_sqrt(W(value1[0]) * W(value1[0]) + W(value1[1]) * W(value1[1]));
        kext_t p = (kext_t)(double)kext_atan2(W(value1[2]), W(forward));
        pitch = (float)(p * (kext_t)(180.0 / M_PI));
        if (pitch < 0)
        {
            pitch = (float)(W(pitch) + 360);
        }
    }
    angles[PITCH] = -pitch;
    angles[YAW] = yaw;
    angles[ROLL] = 0;
}
