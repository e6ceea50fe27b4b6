// The math library: the edge cases of each function family, the fixed
// rounding points (a golden table of float bit patterns per extended type) and
// the byte-encoded directions.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>

#include "k_math.h"
#include "syscall_recorder.h"

namespace
{
// Copies the bit pattern so that a comparison is exact: it separates 0 from -0, which compare
// equal as floats, and lets two NaNs be compared at all. memcpy avoids the undefined behaviour of
// reading a float through an integer pointer.
uint32_t bits(float f)
{
    uint32_t u;
    memcpy(&u, &f, sizeof(u));
    return u;
}

TEST(Math, TruncateNativeInteger)
{
    EXPECT_EQ(VKR_TruncateNativeInteger(2.9), 2);
    EXPECT_EQ(VKR_TruncateNativeInteger(-2.9), -2);
    EXPECT_EQ(VKR_TruncateNativeInteger(2147483647.0), 2147483647);
    // Values outside the int range, NaN and infinity give the lowest int, the result of the x86
    // conversion instruction. It is written as -2147483647 - 1 because 2147483648 does not fit an
    // int literal.
    EXPECT_EQ(VKR_TruncateNativeInteger(2147483648.0), -2147483647 - 1);
    // The lowest int is also a correct result, so a caller cannot tell this value from a failed
    // conversion.
    EXPECT_EQ(VKR_TruncateNativeInteger(-2147483648.0), -2147483647 - 1);
    EXPECT_EQ(VKR_TruncateNativeInteger(-2147483649.0), -2147483647 - 1);
    EXPECT_EQ(VKR_TruncateNativeInteger((kext_t)NAN), -2147483647 - 1);
    EXPECT_EQ(VKR_TruncateNativeInteger((kext_t)INFINITY), -2147483647 - 1);
}

TEST(Math, RandomStream)
{
    int seed = 0;
    // Each step multiplies the seed by 69069 and adds 1: 0 gives 1, and 1 gives 69070. The seed is
    // updated in place, so the calls depend on their order.
    EXPECT_EQ(K_rand(&seed), 1);
    EXPECT_EQ(K_rand(&seed), 69070);
    seed = 0;
    EXPECT_EQ(K_random(&seed), 1.0f / 65536);
    seed = -1;
    K_rand(&seed); // wraps without fault
    // The expected value is computed unsigned, where overflow wraps by definition; a signed
    // product would be undefined.
    EXPECT_EQ(seed, (int)(0xffffffffu * 69069u + 1u));
    seed = 0;
    float c = K_crandom(&seed);
    EXPECT_EQ(c, 2 * (1.0f / 65536 - 0.5f));
    for (int i = 0; i < 1000; i++)
    {
        float r = K_crandom(&seed);
        // The random value lies from 0 up to but not including 1. Doubling it after subtracting a
        // half therefore can reach -1 but never 1.
        EXPECT_GE(r, -1.0f);
        EXPECT_LT(r, 1.0f);
    }
}

TEST(Math, AngleQuantisation)
{
    struct
    {
        float in;
        float mod;
        float norm180;
    } cases[] = {
        {-90, 270, -90}, {270, 270, -90},
        {360, 0, 0},     {720.5f, 91 * (360.0f / 65536), 91 * (360.0f / 65536)},
        {1e10f, 0, 0},                    // outside the integer range
        {180, 180, 180}, {-0.001f, 0, 0}, // truncated toward zero before the turn is taken
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(AngleMod(c.in), c.mod) << c.in;
        EXPECT_EQ(AngleNormalize180(c.in), c.norm180) << c.in;
    }
    EXPECT_EQ(AngleMod(0.01f), 360.0f / 65536); // quantised to 1/65536 of a turn
    // 10 - 350 is -340 degrees, or -61895.1 steps. Truncation toward zero gives -61895, and adding
    // one turn leaves 3641, not the 3640 that 20 degrees would give directly.
    EXPECT_EQ(AngleDelta(10, 350), 3641 * (360.0f / 65536));
    // NaN converts to the lowest int, whose low 16 bits are zero, so the angle becomes 0.
    EXPECT_EQ(AngleMod(NAN), 0.0f);
}

TEST(Math, AngleSubtractAndLerp)
{
    // 170 - (-170) is 340, which is reduced by a turn to -20. Several turns are removed as well:
    // 1000 less 1080 is -80.
    EXPECT_EQ(AngleSubtract(170, -170), -20.0f);
    EXPECT_EQ(AngleSubtract(-170, 170), 20.0f);
    EXPECT_EQ(AngleSubtract(1000, 0), -80.0f);
    EXPECT_EQ(AngleSubtract(3.0e20f, 0), (float)VKR_AngleSubtractValue(3.0e20f, 0));
    // an infinite difference ends (the turn-by-turn loop would not)
    EXPECT_TRUE(std::isnan(AngleSubtract(INFINITY, 0)));
    // The target is moved by a turn to take the short way: from 350 to 370, halfway 360. The
    // result is not reduced again, so 360 rather than 0 is expected.
    EXPECT_EQ(LerpAngle(350, 10, 0.5f), 360.0f);
    EXPECT_EQ(LerpAngle(10, 350, 0.5f), 0.0f);
    vec3_t a = {170, 0, 10}, b = {-170, 90, 20}, out;
    AnglesSubtract(a, b, out);
    EXPECT_EQ(out[0], -20.0f);
    EXPECT_EQ(out[1], -90.0f);
    EXPECT_EQ(out[2], -10.0f);
}

TEST(Math, VectoAngles)
{
    struct
    {
        vec3_t v;
        vec3_t angles;
    } cases[] = {
        {{0, 0, -1}, {-270, 0, 0}}, {{0, 0, 1}, {-90, 0, 0}},  {{0, 1, 0}, {0, 90, 0}},
        {{-1, 0, 0}, {0, 180, 0}},  {{0, -1, 0}, {0, 270, 0}}, {{1, 0, 0}, {0, 0, 0}},
        {{NAN, 0, 1}, {-90, 0, 0}},
    };
    for (const auto& c : cases)
    {
        vec3_t angles;
        vectoangles(c.v, angles);
        EXPECT_EQ(angles[0], c.angles[0]);
        EXPECT_EQ(angles[1], c.angles[1]);
        EXPECT_EQ(angles[2], c.angles[2]);
    }
    vec3_t up45 = {1, 0, 1};
    vec3_t angles;
    vectoangles(up45, angles);
    EXPECT_EQ(angles[0], -45.0f);
    EXPECT_EQ(vectoyaw(up45), 0.0f);
}

TEST(Math, NormalizeKeepsZeroAndNan)
{
    vec3_t zero = {0, 0, 0};
    EXPECT_EQ(VectorNormalize(zero), 0.0f);
    EXPECT_EQ(zero[0], 0.0f);
    // out starts with nines so that a call that failed to write it would be noticed.
    vec3_t in = {3, 4, 0}, out = {9, 9, 9};
    EXPECT_EQ(VectorNormalize2(in, out), 5.0f);
    EXPECT_EQ(out[0], 0.6f);
    EXPECT_EQ(out[1], 0.8f);
    // A zero vector has no direction: the length is 0 and out is cleared without a division.
    EXPECT_EQ(VectorNormalize2(zero, out), 0.0f);
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_EQ(out[1], 0.0f);
    vec3_t nan = {NAN, 0, 0};
    // The NaN is passed on in the returned length, but out is cleared. The in-place
    // VectorNormalize leaves its vector alone in that case, as the comparison further down
    // requires.
    EXPECT_TRUE(std::isnan(VectorNormalize2(nan, out)));
    EXPECT_EQ(out[0], 0.0f);
}

// the extended steps of the length and the normalization, each rounded as written
float extendedLength(const vec3_t v)
{
    kext_t x = v[0], y = v[1], z = v[2];
    // The sum and the root stay in the extended type, and only the return rounds to float.
    // Rounding in between could change the last bit.
    return (float)kext_sqrt(x * x + y * y + z * z);
}

float extendedPlanarLength(const vec3_t v)
{
    kext_t x = v[0], y = v[1];
    return (float)kext_sqrt(x * x + y * y);
}

float extendedScaled(float component, float length)
{
    // Scaling multiplies by a reciprocal that has already been rounded. Dividing the component
    // directly can differ in the last bit, so the two steps must stay separate.
    kext_t ilength = (kext_t)1 / (kext_t)length;
    return (float)((kext_t)component * ilength);
}

// Repeatable source of test values: the same starting state gives the same sequence, so a failure
// can be reproduced. The upper half of the state is returned because the low bits of such a
// generator repeat after short periods.
struct VectorStream
{
    uint64_t state;
    uint32_t next()
    {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return (uint32_t)(state >> 32);
    }
    // any bit pattern: zeros, subnormals, huge values, infinities and NaNs
    float anyFloat()
    {
        uint32_t b = next();
        float f;
        memcpy(&f, &b, sizeof f);
        return f;
    }
    // a value of a map: a few thousand units down to hundredths
    float mapFloat()
    {
        // A whole number between -1000000 and 1000000 is divided by a power of two from 1 to 2048.
        // Both numbers and the quotient are exact in float, so no rounding happens before the code
        // under test sees the value.
        return (float)((int)(next() % 2000001) - 1000000) / (float)(1 << (next() % 12));
    }
};

// f, y and z of the vector whose length lies within a unit of the last place
// of the sum of squares from the midpoint between f and the float above it
void besideMidpoint(float f, vec3_t v)
{
    // With midpoint m, the other components must supply m * m - f * f. For f = 1 that is about 2
    // to the power -23, so y is near 0.000345 and z covers what rounding y to float left over.
    kext_t m = ((kext_t)f + (kext_t)std::nextafter(f, INFINITY)) / 2;
    kext_t rest = m * m - (kext_t)f * f;
    float y = (float)kext_sqrt(rest);
    kext_t last = rest - (kext_t)y * y;
    v[0] = f;
    v[1] = y;
    // If y was rounded up, its square already exceeds the rest and last is negative. Its root
    // would be NaN, so z becomes 0.
    v[2] = last > 0 ? (float)kext_sqrt(last) : 0.0f;
}

bool sameBits(float a, float b)
{
    return bits(a) == bits(b);
}

// Runs one vector through the shipped length, normalization and planar length and compares them
// bit for bit with the extended steps. The vector is copied first because the normalization works
// in place.
void expectNormalizedAsExtended(const vec3_t in, int* mismatches)
{
    vec3_t v = {in[0], in[1], in[2]};
    float length = extendedLength(in);
    kext_t got = VKR_VectorNormalizeValue(v);
    bool same = sameBits((float)got, length);
    for (int i = 0; i < 3; i++)
    {
        float want = in[i];
        // A length of zero or NaN leaves the components as they were. An infinite length is still
        // scaled, with a reciprocal of 0.
        if (length != 0 && !std::isnan(length))
            want = extendedScaled(in[i], length);
        same = same && sameBits(v[i], want);
    }
    same = same && sameBits((float)VKR_PlanarLengthValue(in), extendedPlanarLength(in));
    // The counter grows with every mismatch, but only the first five are printed, so a general
    // failure does not flood the log.
    if (!same && (*mismatches)++ < 5)
        ADD_FAILURE() << std::hexfloat << in[0] << " " << in[1] << " " << in[2];
}

// The length, the planar length and the normalization from double steps give
// the bits of the extended ones: random bit patterns, map-sized vectors, lengths beside a
// float rounding boundary and vectors whose quotients lie beside one.
TEST(Math, LengthAndNormalizeMatchTheExtendedSteps)
{
    VectorStream in{11};
    int mismatches = 0;
    for (int i = 0; i < 20000; i++)
    {
        vec3_t any = {in.anyFloat(), in.anyFloat(), in.anyFloat()};
        // Odd rounds set z to 0 so that plane vectors are covered as often as spatial ones.
        vec3_t map = {in.mapFloat(), in.mapFloat(), (i & 1) ? 0.0f : in.mapFloat()};
        expectNormalizedAsExtended(any, &mismatches);
        expectNormalizedAsExtended(map, &mismatches);
        EXPECT_TRUE(sameBits((float)VKR_VectorLengthValue(map), extendedLength(map)));
    }
    int besideBoundary = 0;
    for (int i = 0; i < 2000; i++)
    {
        vec3_t v;
        // f is any float mantissa between 1 and 2 with an exponent from -60 to 59, which keeps its
        // square well within the range of a double.
        besideMidpoint(
            std::ldexp(1 + (float)(in.next() % 8388608) / 8388608, (int)(in.next() % 120) - 60), v);
        expectNormalizedAsExtended(v, &mismatches);
        double x = v[0], y = v[1], z = v[2];
        float ignored;
        // kext_float_near answers false when the double result lies too close to a float rounding
        // boundary to settle the float. Counting these cases shows that the inputs really reach
        // the extended path.
        besideBoundary += !kext_float_near(std::sqrt(x * x + y * y + z * z), &ignored);
        besideBoundary += !kext_float_near(std::sqrt(x * x + y * y), &ignored);
    }
    // quotients beside a boundary, searched for among plane vectors with the
    // double length (the comparison then takes the extended one)
    int quotientsBeside = 0;
    // Such quotients are rare, so up to 16777216 pairs are tried and the search stops at the
    // eighth hit.
    for (int i = 0; i < (1 << 24) && quotientsBeside < 8; i++)
    {
        float a = std::ldexp(1 + (float)(in.next() >> 9) / 8388608, (int)(in.next() % 10));
        float b = std::ldexp(1 + (float)(in.next() >> 9) / 8388608, (int)(in.next() % 10));
        float length = (float)std::sqrt((double)a * a + (double)b * b), ignored;
        // If the double settles both quotients, the pair does not exercise the fallback and is
        // skipped.
        if (kext_float_near((double)a / length, &ignored) &&
            kext_float_near((double)b / length, &ignored))
            continue;
        quotientsBeside++;
        vec3_t v = {a, b, 0};
        expectNormalizedAsExtended(v, &mismatches);
    }
    // The limits of float: in {3e38, 3e38, 0} the length is about 4.24e38, above the largest
    // float, and becomes infinity. 1e-45f is the smallest subnormal, and the rows with -0 check
    // that the sign survives.
    const vec3_t edges[] = {
        {0, 0, 0},          {-0.0f, 0, -0.0f}, {1e-45f, 0, 0},      {-1e-45f, 1e-45f, 1e-45f},
        {3e38f, 3e38f, 0},  {INFINITY, 1, 0},  {-INFINITY, NAN, 0}, {NAN, 0, 0},
        {1e19f, 1e-19f, 0}, {3, 4, 0},         {1e-38f, 1e-40f, 0}, {FLT_MAX, 0, 0}};
    for (const vec3_t& e : edges)
        expectNormalizedAsExtended(e, &mismatches);
    EXPECT_EQ(mismatches, 0);
    // Without these two checks the test could pass even if no input came near a boundary and the
    // extended path was never taken.
    EXPECT_GT(besideBoundary, 200);
    EXPECT_EQ(quotientsBeside, 8);
}

// the truncation from the bits against the comparisons and the conversion
TEST(Math, TruncateNativeIntegerMatchesTheConversion)
{
    auto reference = [](kext_t value)
    {
        // The range is checked before the cast because converting an out-of-range value to int is
        // undefined. The upper bound is excluded, so 2147483647.75 still truncates to 2147483647
        // while 2147483648 fails.
        if (kext_isnan(value) || value < (kext_t)-2147483648.0 || value >= (kext_t)2147483648.0)
            return -2147483647 - 1;
        return (int)value;
    };
    VectorStream in{3};
    const double edges[] = {0.0,
                            -0.0,
                            0.5,
                            -0.999,
                            1,
                            -1,
                            2147483647.0,
                            2147483647.75,
                            2147483648.0,
                            -2147483648.0,
                            -2147483648.5,
                            -2147483649.0,
                            4294967296.0,
                            1e300,
                            -1e300,
                            0x1p-1074,
                            INFINITY,
                            -INFINITY,
                            NAN,
                            -NAN};
    for (double e : edges)
        EXPECT_EQ(VKR_TruncateNativeInteger((kext_t)e), reference((kext_t)e)) << e;
    for (int i = 0; i < 20000; i++)
    {
        // values spread over the exponents around the int range, and any bits
        kext_t spread =
            (kext_t)std::ldexp((double)in.next() / 4294967296.0, (int)(in.next() % 70) - 20);
        // The added part is relative to the value and smaller than a double can hold. Where kext_t
        // is itself a double it changes nothing; in a wider type it tests the low bits.
        spread += (kext_t)std::ldexp((double)in.next(), -120) * spread; // bits below the double's
        if (in.next() & 1)
            spread = -spread;
        EXPECT_EQ(VKR_TruncateNativeInteger(spread), reference(spread)) << (double)spread;
        kext_t any = (kext_t)in.anyFloat();
        EXPECT_EQ(VKR_TruncateNativeInteger(any), reference(any)) << (double)any;
    }
}

TEST(Math, DirectionBytes)
{
    vec3_t up = {0, 0, 1}, dir;
    EXPECT_EQ(DirToByte(up), 5);
    ByteToDir(5, dir);
    EXPECT_EQ(dir[0], 0.0f);
    EXPECT_EQ(dir[1], 0.0f);
    EXPECT_EQ(dir[2], 1.0f);
    // Indexes outside the table, above and below, give the zero vector. dir held 1 in z before
    // this call, so the check shows that it was overwritten.
    ByteToDir(200, dir);
    EXPECT_EQ(dir[2], 0.0f);
    ByteToDir(-1, dir);
    EXPECT_EQ(dir[2], 0.0f);
    vec3_t zero = {0, 0, 0};
    // A zero vector and a null pointer both encode as 0, which is also the code of a real
    // direction, so decoding does not bring the zero vector back.
    EXPECT_EQ(DirToByte(zero), 0);
    EXPECT_EQ(DirToByte(nullptr), 0);
    EXPECT_EQ(bytedirs[0][0], -0.525731f);
    EXPECT_EQ(bytedirs[4][2], 0.951056f);
    EXPECT_EQ(bytedirs[161][1], -0.587785f);
    // every entry is a unit vector and encodes to itself
    for (int i = 0; i < NUMVERTEXNORMALS; i++)
    {
        EXPECT_NEAR(VectorLength(bytedirs[i]), 1.0f, 2e-6f) << i;
        EXPECT_EQ(DirToByte(bytedirs[i]), i) << i;
    }
}

TEST(Math, DistanceFromLine)
{
    vec3_t a = {0, 0, 0}, b = {10, 0, 0};
    vec3_t beyond = {13, 4, 0}, beside = {5, 3, 0}, before = {-2, 0, 0};
    // The distance is measured to the segment: beyond its end the nearest point is b, so 3 * 3 + 4
    // * 4 = 25. The vector version continues the line past b and sees only the 4 * 4 = 16 beside
    // it.
    EXPECT_EQ(DistanceFromLineSquared(beyond, a, b), 25.0f);
    EXPECT_EQ(DistanceFromLineSquared(beside, a, b), 9.0f);
    EXPECT_EQ(DistanceFromLineSquared(before, a, b), 4.0f);
    EXPECT_EQ(DistanceFromVectorSquared(beyond, a, b), 16.0f);
    vec3_t proj;
    ProjectPointOntoVectorBounded(beyond, a, b, proj);
    // The projection would fall at x = 13 and is held at the end point, 10.
    EXPECT_EQ(proj[0], 10.0f);
}

TEST(Math, SmallHelpers)
{
    EXPECT_EQ(ClampChar(200), 127);
    EXPECT_EQ(ClampChar(-200), -128);
    EXPECT_EQ(ClampShort(40000), 32767);
    // The result is the whole part of the logarithm, so 1023 gives 9 and 1024 gives 10. Zero and
    // negative numbers have none and give 0.
    EXPECT_EQ(K_log2(0), 0);
    EXPECT_EQ(K_log2(1), 0);
    EXPECT_EQ(K_log2(1024), 10);
    EXPECT_EQ(K_log2(1023), 9);
    EXPECT_EQ(K_log2(-8), 0);
    // Red is in the lowest byte and alpha in the highest. The half becomes 127.5 and is truncated
    // to 7f.
    EXPECT_EQ(ColorBytes4(1, 0.5f, 0, 1), 0xff007fffu);
    EXPECT_EQ(ColorBytes3(1, 0, 0), 0xffu);
    vec3_t col = {0.5f, 0.25f, 0}, out;
    // Components are divided by the largest one, which is also returned: 0.25 / 0.5 is 0.5. Black
    // would divide by zero and stays black instead.
    EXPECT_EQ(NormalizeColor(col, out), 0.5f);
    EXPECT_EQ(out[0], 1.0f);
    EXPECT_EQ(out[1], 0.5f);
    vec3_t black = {0, 0, 0};
    NormalizeColor(black, out);
    EXPECT_EQ(out[0], 0.0f);

    vec3_t mins, maxs, p = {1, -2, 3};
    ClearBounds(mins, maxs);
    // The empty box starts with its lower corner at a huge value, so the first point added
    // replaces it.
    EXPECT_EQ(mins[0], 99999.0f);
    AddPointToBounds(p, mins, maxs);
    // The box consists of this single point, so the test passes only because the bounds themselves
    // count as inside.
    EXPECT_TRUE(PointInBounds(p, mins, maxs));
    vec3_t q = {1, -2, 3.5f};
    EXPECT_FALSE(PointInBounds(q, mins, maxs));

    vec3_t n1 = {NAN, 0, 0}, n2 = {5, 0, 0};
    EXPECT_TRUE(VectorCompare(n1, n2)); // a NaN compares equal
    EXPECT_EQ(g_color_table[ColorIndex('1')][0], 0.7f);
    EXPECT_EQ(g_color_table[ColorIndex('a')][1], 0.6f); // like 'A'
    EXPECT_EQ(g_color_table[ColorIndex('O')][2], 0.5f);
}

TEST(Math, Planes)
{
    vec4_t plane;
    vec3_t a = {0, 0, 0}, b = {0, 1, 0}, c = {1, 0, 0};
    // The order of the points decides which way the normal faces: this order gives +z, and
    // swapping b and c would turn it over. Two equal points span no plane, so the last call fails.
    ASSERT_TRUE(PlaneFromPoints(plane, a, b, c));
    EXPECT_EQ(plane[2], 1.0f);
    EXPECT_EQ(plane[3], 0.0f);
    EXPECT_FALSE(PlaneFromPoints(plane, a, a, c));

    vec3_t mins = {-1, -1, -1}, maxs = {1, 1, 1};
    cplane_t axial = {{0, 0, 1}, 1, 2, 0, {0, 0}};
    // The box just touches the plane at z = 1 and counts as wholly behind it, 2. At -1 it touches
    // from the front, 1, and at 0 it is cut, 3.
    EXPECT_EQ(BoxOnPlaneSide(mins, maxs, &axial), 2);
    axial.dist = -1;
    EXPECT_EQ(BoxOnPlaneSide(mins, maxs, &axial), 1);
    axial.dist = 0;
    EXPECT_EQ(BoxOnPlaneSide(mins, maxs, &axial), 3);
    cplane_t slanted = {{0.6f, -0.8f, 0}, 0, 3, 0, {0, 0}};
    // The sign bits must be set before a slanted plane is tested, since they select the box
    // corners to compare. Only the y component is negative, which sets bit 1, value 2.
    SetPlaneSignbits(&slanted);
    EXPECT_EQ(slanted.signbits, 2);
    EXPECT_EQ(BoxOnPlaneSide(mins, maxs, &slanted), 3);
    slanted.dist = 5;
    // Along this normal the box reaches 0.6 + 0.8 = 1.4 from the origin, so a distance of 5 leaves
    // it entirely behind and -5 entirely in front.
    EXPECT_EQ(BoxOnPlaneSide(mins, maxs, &slanted), 2);
    slanted.dist = -5;
    EXPECT_EQ(BoxOnPlaneSide(mins, maxs, &slanted), 1);
}

TEST(Math, AxesAndRotations)
{
    vec3_t angles = {0, 90, 0}, axis[3];
    AnglesToAxis(angles, axis);
    EXPECT_NEAR(axis[0][1], 1.0f, 1e-6f);
    EXPECT_NEAR(axis[1][0], -1.0f, 1e-6f); // left of a player facing +y
    EXPECT_EQ(axis[2][2], 1.0f);

    vec3_t back;
    vec3_t original = {-30, 45, 20};
    AnglesToAxis(original, axis);
    AxisToAngles(axis, back);
    // within the angle quantisation of 1/65536 turn
    EXPECT_NEAR(AngleNormalize180(back[0]), -30.0f, 0.006f);
    EXPECT_NEAR(back[1], 45.0f, 0.006f);
    EXPECT_NEAR(back[2], 20.0f, 0.006f);

    vec3_t dir = {0, 0, 1}, point = {1, 0, 0}, dst;
    RotatePointAroundVector(dst, dir, point, 90);
    EXPECT_NEAR(dst[0], 0.0f, 1e-6f);
    EXPECT_NEAR(dst[1], 1.0f, 1e-6f);

    vec3_t perp;
    PerpendicularVector(perp, dir);
    EXPECT_EQ(perp[0], 1.0f);
    EXPECT_EQ(DotProduct(perp, dir), 0.0f);

    vec3_t pnt = {2, 1, 0}, origin = {1, 1, 0};
    // This helper takes radians, while RotatePointAroundVector above takes degrees. The offset (1,
    // 0) from the origin turns to (0, 1), which puts the point at (1, 2).
    RotatePointAroundVertex(pnt, 0, 0, (float)(M_PI / 2), origin);
    EXPECT_NEAR(pnt[0], 1.0f, 1e-6f);
    EXPECT_NEAR(pnt[1], 2.0f, 1e-6f);
}

TEST(Math, AngleVectorsKeepsItsTrig)
{
    vec3_t angles = {30, 60, 0}, f, r, u;
    AngleVectors(angles, f, r, u);
    // The sines and cosines stay in globals after the call, so they are part of its result. A
    // positive pitch looks down, hence the forward z of -0.5.
    EXPECT_EQ(vkrSinPitch, 0.5f);
    EXPECT_EQ(vkrCosRoll, 1.0f);
    EXPECT_EQ(f[2], -0.5f);
    // Each output pointer may be null; a caller passes only those it needs.
    AngleVectors(angles, nullptr, nullptr, nullptr);
    // a huge finite angle is used as its own sine and cosine
    float s, c;
    VKR_RotationTrigValue(1e19f, &s, &c);
    EXPECT_EQ(s, 1e19f);
    EXPECT_EQ(c, 1e19f);
}

// float arrays equal bit for bit; a NaN matches any NaN, since its sign and payload
// follow the operand order the compiler picks for the soft-float calls
bool sameFloats(const float* a, const float* b, int n)
{
    for (int i = 0; i < n; i++)
    {
        // A value that differs from itself is NaN. Both must be NaN to be skipped; one alone goes
        // on to the bit comparison and fails.
        if (a[i] != a[i] && b[i] != b[i])
            continue;
        if (bits(a[i]) != bits(b[i]))
            return false;
    }
    return true;
}

// The float sine and cosine: equal to the extended ones rounded once, whether they
// came from the double shortcut or the extended computation. Inputs: any finite
// float, quantised angles, small values and values near multiples of pi/2, where a
// result is tiny or close to 1.
TEST(Math, RotationTrigIsTheExtendedTrigRounded)
{
    const float specials[] = {0.0f,       -0.0f,      1e-45f, -1e-40f, 1.17549435e-38f,
                              1.5707964f, 3.1415927f, 1e-4f,  1e18f,   -9e18f,
                              INFINITY,   -INFINITY,  NAN};
    uint32_t state = 2024;
    int mismatches = 0;
    for (int i = 0; i < 200000 + (int)(sizeof specials / sizeof specials[0]); i++)
    {
        state = state * 1664525u + 1013904223u;
        // The inputs rotate through four kinds by index, and the special values follow after the
        // 200000 generated ones.
        float r;
        if (i >= 200000)
            r = specials[i - 200000];
        else if (i % 4 == 0)
            memcpy(&r, &state, sizeof r);
        else if (i % 4 == 1)
            r = (float)((kext_t)((float)(state % 262144) * (360.0f / 65536.0f)) *
                        (kext_t)(M_PI / 180.0));
        else if (i % 4 == 2)
            r = (float)(int32_t)state * 1e-9f;
        else
            r = (float)((int)(state % 2001) - 1000) * 1.5707964f + (float)(int16_t)state * 1e-7f;
        float want[2];
        kext_t wide = (kext_t)r;
        // From 2 to the power 63 upward a finite angle is returned as its own sine and cosine. NaN
        // and infinity are excluded here and go through the extended functions.
        if (r == r && fabsf(r) >= 9223372036854775808.0f && fabsf(r) != INFINITY)
            want[0] = want[1] = r;
        else
        {
            want[0] = (float)kext_sin(wide);
            want[1] = (float)kext_cos(wide);
        }
        float got[2];
        VKR_RotationTrigValue(r, &got[0], &got[1]);
        if (!sameFloats(got, want, 2) && mismatches++ < 5)
            ADD_FAILURE() << "radians " << std::hexfloat << r;
    }
    EXPECT_EQ(mismatches, 0);
}

// AngleVectors as the rotation steps compute it, without the memos
void referenceAngleVectors(const vec3_t angles, vec3_t forward, vec3_t right, vec3_t up,
                           float trig[6])
{
    const kext_t degToRad = (kext_t)(M_PI / 180.0);
    float sy, cy, sp, cp, sr, cr;
    // The product is rounded to float once before the trigonometry. Passing the extended product
    // on would give another angle in the last bits.
    VKR_RotationTrigValue((float)((kext_t)angles[YAW] * degToRad), &sy, &cy);
    VKR_RotationTrigValue((float)((kext_t)angles[PITCH] * degToRad), &sp, &cp);
    VKR_RotationTrigValue((float)((kext_t)angles[ROLL] * degToRad), &sr, &cr);
    const float t[6] = {sy, cy, sp, cp, sr, cr};
    memcpy(trig, t, sizeof t);
    forward[0] = cp * cy;
    forward[1] = cp * sy;
    forward[2] = -sp;
    // The forward vector is multiplied in float, but right and up are computed in extended steps
    // and rounded once at the end. Mixing the two up would change last bits.
    kext_t Sy = sy, Cy = cy, Sp = sp, Cp = cp, Sr = sr, Cr = cr;
    right[0] = (float)(Sy * Cr - (Sr * Sp) * Cy);
    right[1] = (float)((-Sr * Sp) * Sy - Cr * Cy);
    right[2] = (float)(-Sr * Cp);
    up[0] = (float)(Sy * Sr + (Sp * Cr) * Cy);
    up[1] = (float)((Sp * Cr) * Sy - Sr * Cy);
    up[2] = cp * cr;
}

// Angles drawn from a pool larger than the memos, so that calls repeat, collide and
// evict; the outputs asked for vary from call to call.
TEST(Math, AngleVectorsGivesTheUnmemoisedResults)
{
    float pool[700];
    int seed = 77;
    for (int i = 0; i < 700; i++)
    {
        float r = K_crandom(&seed);
        switch (i % 7)
        {
        case 0:
            pool[i] = (float)(K_rand(&seed) & 65535) * (360.0f / 65536.0f); // short angles
            break;
        case 1:
            pool[i] = r * 720.0f;
            break;
        case 2:
            pool[i] = r * 1e-40f; // subnormal
            break;
        case 3:
            pool[i] = r * 1e30f;
            break;
        default:
            // The stream can be negative and the remainder keeps its sign, so these whole degrees
            // run from -1079 to 359.
            pool[i] = (float)(K_rand(&seed) % 720 - 360);
            break;
        }
    }
    const float specials[] = {0.0f,  -0.0f,  90.0f,    -90.0f,    180.0f, 360.0f,
                              1e19f, -1e25f, INFINITY, -INFINITY, NAN};
    for (int i = 0; i < (int)(sizeof specials / sizeof specials[0]); i++)
        pool[i * 60] = specials[i];
    for (int call = 0; call < 30000; call++)
    {
        vec3_t angles;
        for (int k = 0; k < 3; k++)
        {
            // The cast makes the number non-negative; a negative remainder would index in front of
            // the pool.
            unsigned draw = (unsigned)K_rand(&seed);
            // roll and pitch are mostly a few common values, as in play
            angles[k] = (k != YAW && (draw & 3)) ? pool[draw % 3 * 60] : pool[(draw >> 8) % 700];
        }
        int wanted = K_rand(&seed) & 7;
        vec3_t f, r, u, rf, rr, ru;
        float trig[6];
        referenceAngleVectors(angles, rf, rr, ru, trig);
        AngleVectors(angles, (wanted & 1) ? f : nullptr, (wanted & 2) ? r : nullptr,
                     (wanted & 4) ? u : nullptr);
        // The globals must hold this call's values even when a memo supplied them or no output was
        // asked for. The order matches the array filled by the reference.
        const float kept[6] = {vkrSinYaw,   vkrCosYaw,  vkrSinPitch,
                               vkrCosPitch, vkrSinRoll, vkrCosRoll};
        ASSERT_TRUE(sameFloats(kept, trig, 6)) << call;
        if (wanted & 1)
        {
            ASSERT_TRUE(sameFloats(f, rf, 3)) << call;
        }
        if (wanted & 2)
        {
            ASSERT_TRUE(sameFloats(r, rr, 3)) << call;
        }
        if (wanted & 4)
        {
            ASSERT_TRUE(sameFloats(u, ru, 3)) << call;
        }
    }
}

// vectoangles as its steps compute it, without the memo
void referenceVectoangles(const vec3_t v, vec3_t angles)
{
    float yaw = 0, pitch;
    // Flat means that x and y are each zero or NaN. Then only the sign of z counts, and anything
    // not above zero, including a NaN, points down.
    bool flat = (v[0] == 0 || v[0] != v[0]) && (v[1] == 0 || v[1] != v[1]);
    if (flat)
    {
        pitch = v[2] > 0 ? 90.0f : 270.0f;
    }
    else
    {
        yaw = (float)VKR_VectorYawValue(v);
        kext_t x = v[0], y = v[1];
        // The horizontal length is rounded to float and the angle to double before the next step.
        // Both roundings belong to the expected result and must not be merged.
        kext_t horizontal = (kext_t)(float)kext_sqrt(x * x + y * y);
        kext_t radians = (kext_t)(double)kext_atan2((kext_t)v[2], horizontal);
        pitch = (float)(radians * (kext_t)(180.0 / M_PI));
        // A downward angle is moved up by a turn before the sign changes: for (1, 0, -1) it is
        // -45, then 315, and the stored pitch is -315.
        if (pitch < 0)
            pitch += 360.0f;
    }
    angles[PITCH] = -pitch;
    angles[YAW] = yaw;
    angles[ROLL] = 0;
}

TEST(Math, VectoanglesGivesTheUnmemoisedResults)
{
    vec3_t pool[300];
    int seed = 99;
    for (int i = 0; i < 300; i++)
    {
        for (int k = 0; k < 3; k++)
        {
            float r = K_crandom(&seed);
            // One vector in five is all zero and one in five subnormal, so vertical and nearly
            // vertical cases repeat often enough to come from the memo.
            pool[i][k] = i % 5 == 0 ? 0.0f : (i % 5 == 1 ? r * 1e-39f : r * 1000.0f);
        }
    }
    const float specials[][3] = {{0, 0, -1}, {-0.0f, 0, 1}, {NAN, 0, 1},      {0, NAN, -1},
                                 {1, 0, 0},  {0, -1, 0},    {INFINITY, 1, 0}, {NAN, 1, 2}};
    for (int i = 0; i < 8; i++)
        VectorCopy(specials[i], pool[i * 30]);
    for (int call = 0; call < 20000; call++)
    {
        const float* v = pool[(unsigned)K_rand(&seed) % 300];
        vec3_t got, want;
        referenceVectoangles(v, want);
        vectoangles(v, got);
        ASSERT_TRUE(sameFloats(got, want, 3)) << call;
    }
    // the result may overwrite its input
    vec3_t same = {3, -4, 5}, want;
    referenceVectoangles(same, want);
    vectoangles(same, same);
    // No NaN can occur with this input, so a plain byte comparison is enough. Writing the angles
    // before all components were read would make it fail.
    EXPECT_EQ(memcmp(same, want, sizeof same), 0);
}

TEST(Math, ReciprocalSquareRoot)
{
    // The function is an approximation, so the tolerance is wide; the exact bits are fixed in the
    // golden table below.
    EXPECT_NEAR(K_rsqrt(4), 0.5f, 0.002f);
    EXPECT_NEAR(K_rsqrt(0.01f), 10.0f, 0.02f);
    vec3_t v = {3, 4, 0};
    VectorNormalizeFast(v);
    EXPECT_NEAR(v[0], 0.6f, 0.002f);
    K_rsqrt(-1.0f); // a negative pattern shifts without fault
}

// Float results at the fixed rounding points, as bit patterns, checked against
// an arbitrary-precision model of each step (113-bit and 53-bit operations). The
// binary128 column holds for the x86_64 and 64-bit ARM builds alike; the 32-bit
// ARM build computes in double and has its own column.
struct Golden
{
    const char* name;
    float (*compute)();
    uint32_t quad;
    uint32_t dbl;
};

float goldenNormalize()
{
    vec3_t v = {0.1f, 0.7f, 0.99f};
    VectorNormalize(v);
    return v[2];
}

float goldenLength()
{
    vec3_t v = {1.1f, 2.2f, 3.3f};
    return VectorNormalize(v);
}

float goldenYaw()
{
    vec3_t v = {0.3f, -0.7f, 0};
    return vectoyaw(v);
}

float goldenPitch()
{
    // The direction points down at about 54.46 degrees, which the turn makes 305.54, so the row
    // checks the wrapped and negated pitch.
    vec3_t v = {0.3f, 0.4f, -0.7f}, a;
    vectoangles(v, a);
    return a[0];
}

float goldenRight()
{
    vec3_t a = {12.5f, 33.3f, 7.1f}, f, r, u;
    AngleVectors(a, f, r, u);
    return r[0];
}

float goldenUp()
{
    vec3_t a = {12.5f, 33.3f, 7.1f}, f, r, u;
    AngleVectors(a, f, r, u);
    return u[1];
}

float goldenLerp()
{
    vec3_t s = {0.1f, 0, 0}, e = {1000.3f, 0, 0}, o;
    LerpPosition(s, e, 0.37f, o);
    return o[0];
}

float goldenRotate()
{
    vec3_t dir = {0.267261f, 0.534522f, 0.801784f}, p = {10, -3, 2}, d;
    RotatePointAroundVector(d, dir, p, 33.3f);
    return d[1];
}

float goldenRsqrt()
{
    // The expected bits are about 0.3697, while the true value is about 0.3701. The row fixes the
    // error of the approximation, so a more exact method would fail it.
    return K_rsqrt(7.3f);
}

float goldenRadius()
{
    // The radius uses the farther side on each axis, here 15, 15 and 48, which gives the root of
    // 2754, about 52.48.
    vec3_t mins = {-15, -15, -24}, maxs = {15, 15, 48};
    return RadiusFromBounds(mins, maxs);
}

TEST(Math, FixedRoundingPoints)
{
    const Golden table[] = {
        {"normalize", goldenNormalize, 0x3f5051c1u, 0x3f5051c1u},
        {"length", goldenLength, 0x4083b4d3u, 0x4083b4d3u},
        {"yaw", goldenYaw, 0x4392996cu, 0x4392996cu},
        {"pitch", goldenPitch, 0xc398c4d3u, 0xc398c4d3u},
        {"right", goldenRight, 0x3f05bf7du, 0x3f05bf7du},
        {"up", goldenUp, 0x3c6f676cu, 0x3c6f676cu},
        {"lerp", goldenLerp, 0x43b91646u, 0x43b91646u},
        {"rotate", goldenRotate, 0x3feaf698u, 0x3feaf698u},
        {"rsqrt", goldenRsqrt, 0x3ebd4bc2u, 0x3ebd4bc2u},
        {"radius", goldenRadius, 0x4251ea0du, 0x4251ea0du},
    };
    for (const Golden& g : table)
    {
        // The build's extended type selects the column. The two agree in all rows here, but they
        // stay separate so that a row can hold different bits for each width.
        uint32_t expected = KEXT_BINARY128 ? g.quad : g.dbl;
        EXPECT_EQ(bits(g.compute()), expected) << g.name << " " << std::hex << bits(g.compute());
    }
}
} // namespace
