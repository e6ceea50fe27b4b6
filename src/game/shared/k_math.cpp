// The math library. See k_math.h for the rounding rule: inputs widen to kext_t
// unchanged, the named arithmetic of a step runs in kext_t, and the result is
// rounded to float only where a function says so.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "k_math.h"

#include "bg_pmove_math.h"

// the double-precision values of these quotients, widened
static const kext_t kDegToRad = (kext_t)(M_PI / 180.0);
static const kext_t kRadToDeg = (kext_t)(180.0 / M_PI);
static const kext_t kDegToUnits = (kext_t)(65536.0 / 360.0);
static const kext_t kUnitsToDeg = (kext_t)(360.0 / 65536.0);

// Negative zero counts as zero, and f != f holds for a NaN alone. The direction functions use this
// to treat a NaN component as if it were absent.
static inline bool zeroOrNan(float f)
{
    return f == 0 || f != f;
}

const vec3_t vec3_origin = {0, 0, 0};
const vec3_t axisDefault[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

// AngleVectors overwrites these six on each call, memo hit or not, so they hold the sines and
// cosines of the angles passed last.
float vkrSinYaw, vkrCosYaw, vkrSinPitch, vkrCosPitch, vkrSinRoll, vkrCosRoll;

// The corners of an icosahedron, each face cut into 16 triangles, projected on
// the unit sphere. The index is the byte code: server and client share this order.
const vec3_t bytedirs[NUMVERTEXNORMALS] = {
    {-0.525731f, 0.0f, 0.850651f},
    {-0.442863f, 0.238856f, 0.864188f},
    {-0.295242f, 0.0f, 0.955423f},
    {-0.309017f, 0.5f, 0.809017f},
    {-0.16246f, 0.262866f, 0.951056f},
    {0.0f, 0.0f, 1.0f},
    {0.295242f, 0.0f, 0.955423f},
    {-0.16246f, -0.262866f, 0.951057f},
    {0.16246f, -0.262866f, 0.951057f},
    {0.16246f, 0.262866f, 0.951057f},
    {-0.442863f, -0.238856f, 0.864188f},
    {0.442863f, -0.238856f, 0.864188f},
    {0.442863f, 0.238856f, 0.864188f},
    {0.0f, -0.525731f, 0.850651f},
    {0.525731f, 0.0f, 0.850651f},
    {0.0f, 0.525731f, 0.850651f},
    {-0.309017f, -0.5f, 0.809017f},
    {0.309017f, -0.5f, 0.809017f},
    {0.309017f, 0.5f, 0.809017f},
    {-0.681718f, -0.147621f, 0.716567f},
    {0.681718f, -0.147621f, 0.716567f},
    {0.681718f, 0.147621f, 0.716567f},
    {-0.681718f, 0.147621f, 0.716567f},
    {-0.587785f, -0.425325f, 0.688191f},
    {0.587785f, -0.425325f, 0.688191f},
    {0.587785f, 0.425325f, 0.688191f},
    {-0.587785f, 0.425325f, 0.688191f},
    {-0.147621f, -0.716567f, 0.681718f},
    {0.147621f, -0.716567f, 0.681718f},
    {0.147621f, 0.716567f, 0.681718f},
    {-0.147621f, 0.716567f, 0.681718f},
    {-0.425325f, -0.688191f, 0.587785f},
    {0.425325f, -0.688191f, 0.587785f},
    {0.425325f, 0.688191f, 0.587785f},
    {-0.425325f, 0.688191f, 0.587785f},
    {0.0f, -0.850651f, 0.525731f},
    {0.850651f, 0.0f, 0.525731f},
    {0.0f, 0.850651f, 0.525731f},
    {-0.850651f, 0.0f, 0.525731f},
    {-0.809017f, -0.309017f, 0.5f},
    {0.809017f, -0.309017f, 0.5f},
    {0.809017f, 0.309017f, 0.5f},
    {-0.809017f, 0.309017f, 0.5f},
    {-0.238856f, -0.864188f, 0.442863f},
    {0.238856f, -0.864188f, 0.442863f},
    {0.238856f, 0.864188f, 0.442863f},
    {-0.238856f, 0.864188f, 0.442863f},
    {-0.688191f, -0.587785f, 0.425325f},
    {0.688191f, -0.587785f, 0.425325f},
    {0.688191f, 0.587785f, 0.425325f},
    {-0.688191f, 0.587785f, 0.425325f},
    {-0.5f, -0.809017f, 0.309017f},
    {0.5f, -0.809017f, 0.309017f},
    {0.5f, 0.809017f, 0.309017f},
    {-0.5f, 0.809017f, 0.309017f},
    {0.0f, -0.955423f, 0.295242f},
    {0.0f, 0.955423f, 0.295242f},
    {-0.951057f, -0.16246f, 0.262866f},
    {0.951057f, -0.16246f, 0.262866f},
    {0.951057f, 0.16246f, 0.262866f},
    {-0.951057f, 0.16246f, 0.262866f},
    {-0.864188f, -0.442863f, 0.238856f},
    {0.864188f, -0.442863f, 0.238856f},
    {0.864188f, 0.442863f, 0.238856f},
    {-0.864188f, 0.442863f, 0.238856f},
    {-0.262866f, -0.951057f, 0.16246f},
    {0.262866f, -0.951057f, 0.16246f},
    {0.262866f, 0.951057f, 0.16246f},
    {-0.262866f, 0.951057f, 0.16246f},
    {-0.716567f, -0.681718f, 0.147621f},
    {0.716567f, -0.681718f, 0.147621f},
    {0.716567f, 0.681718f, 0.147621f},
    {-0.716567f, 0.681718f, 0.147621f},
    {-0.955423f, -0.295242f, 0.0f},
    {-0.850651f, -0.525731f, 0.0f},
    {-0.525731f, -0.850651f, 0.0f},
    {0.0f, -1.0f, 0.0f},
    {0.525731f, -0.850651f, 0.0f},
    {0.850651f, -0.525731f, 0.0f},
    {0.955423f, -0.295242f, 0.0f},
    {1.0f, 0.0f, 0.0f},
    {0.955423f, 0.295242f, 0.0f},
    {0.850651f, 0.525731f, 0.0f},
    {0.525731f, 0.850651f, 0.0f},
    {0.0f, 1.0f, 0.0f},
    {-0.525731f, 0.850651f, 0.0f},
    {-0.850651f, 0.525731f, 0.0f},
    {-0.955423f, 0.295242f, 0.0f},
    {-1.0f, 0.0f, 0.0f},
    {-0.716567f, -0.681718f, -0.147621f},
    {0.716567f, -0.681718f, -0.147621f},
    {0.716567f, 0.681718f, -0.147621f},
    {-0.716567f, 0.681718f, -0.147621f},
    {-0.262866f, -0.951057f, -0.16246f},
    {0.262866f, -0.951057f, -0.16246f},
    {0.262866f, 0.951057f, -0.16246f},
    {-0.262866f, 0.951057f, -0.16246f},
    {-0.864188f, -0.442863f, -0.238856f},
    {0.864188f, -0.442863f, -0.238856f},
    {0.864188f, 0.442863f, -0.238856f},
    {-0.864188f, 0.442863f, -0.238856f},
    {-0.951057f, -0.16246f, -0.262866f},
    {0.951057f, -0.16246f, -0.262866f},
    {0.951057f, 0.16246f, -0.262866f},
    {-0.951057f, 0.16246f, -0.262866f},
    {0.0f, -0.955423f, -0.295242f},
    {0.0f, 0.955423f, -0.295242f},
    {-0.5f, -0.809017f, -0.309017f},
    {0.5f, -0.809017f, -0.309017f},
    {0.5f, 0.809017f, -0.309017f},
    {-0.5f, 0.809017f, -0.309017f},
    {0.688191f, -0.587785f, -0.425325f},
    {0.688191f, 0.587785f, -0.425325f},
    {-0.688191f, 0.587785f, -0.425325f},
    {-0.238856f, -0.864188f, -0.442863f},
    {0.238856f, -0.864188f, -0.442863f},
    {0.238856f, 0.864188f, -0.442863f},
    {-0.238856f, 0.864188f, -0.442863f},
    {-0.809017f, -0.309017f, -0.5f},
    {0.809017f, -0.309017f, -0.5f},
    {0.809017f, 0.309017f, -0.5f},
    {-0.809017f, 0.309017f, -0.5f},
    {0.0f, -0.850651f, -0.525731f},
    {0.850651f, 0.0f, -0.525731f},
    {0.0f, 0.850651f, -0.525731f},
    {-0.850651f, 0.0f, -0.525731f},
    {-0.425325f, -0.688191f, -0.587785f},
    {0.425325f, -0.688191f, -0.587785f},
    {0.425325f, 0.688191f, -0.587785f},
    {-0.425325f, 0.688191f, -0.587785f},
    {-0.147621f, -0.716567f, -0.681718f},
    {0.147621f, -0.716567f, -0.681718f},
    {0.147621f, 0.716567f, -0.681718f},
    {-0.147621f, 0.716567f, -0.681718f},
    {-0.587785f, -0.425325f, -0.688191f},
    {0.587785f, -0.425325f, -0.688191f},
    {0.587785f, 0.425325f, -0.688191f},
    {-0.587785f, 0.425325f, -0.688191f},
    {-0.681718f, -0.147621f, -0.716567f},
    {0.681718f, -0.147621f, -0.716567f},
    {0.681718f, 0.147621f, -0.716567f},
    {-0.681718f, 0.147621f, -0.716567f},
    {-0.309017f, -0.5f, -0.809017f},
    {0.309017f, -0.5f, -0.809017f},
    {0.309017f, 0.5f, -0.809017f},
    {-0.309017f, 0.5f, -0.809017f},
    {0.0f, -0.525731f, -0.850651f},
    {0.525731f, 0.0f, -0.850651f},
    {0.0f, 0.525731f, -0.850651f},
    {-0.525731f, 0.0f, -0.850651f},
    {-0.442863f, -0.238856f, -0.864188f},
    {0.442863f, -0.238856f, -0.864188f},
    {0.442863f, 0.238856f, -0.864188f},
    {-0.442863f, 0.238856f, -0.864188f},
    {-0.16246f, -0.262866f, -0.951057f},
    {0.16246f, -0.262866f, -0.951057f},
    {0.16246f, 0.262866f, -0.951057f},
    {-0.16246f, 0.262866f, -0.951057f},
    {0.295242f, 0.0f, -0.955423f},
    {-0.295242f, 0.0f, -0.955423f},
    {0.0f, 0.0f, -1.0f},
    {-0.688191f, -0.587785f, -0.425325f},
};

// ---- colours ----

vec4_t colorBlack = {0, 0, 0, 1};
vec4_t colorRed = {1, 0, 0, 1};
vec4_t colorGreen = {0, 1, 0, 1};
vec4_t colorBlue = {0, 0, 1, 1};
vec4_t colorYellow = {1, 1, 0, 1};
vec4_t colorOrange = {1, 0.5f, 0, 1};
vec4_t colorMagenta = {1, 0, 1, 1};
vec4_t colorCyan = {0, 1, 1, 1};
vec4_t colorWhite = {1, 1, 1, 1};
vec4_t colorLtGrey = {0.75f, 0.75f, 0.75f, 1};
vec4_t colorMdGrey = {0.5f, 0.5f, 0.5f, 1};
vec4_t colorDkGrey = {0.25f, 0.25f, 0.25f, 1};
vec4_t colorMdRed = {0.5f, 0, 0, 1};
vec4_t colorMdGreen = {0, 0.5f, 0, 1};
vec4_t colorDkGreen = {0, 0.2f, 0, 1};
vec4_t colorMdCyan = {0, 0.5f, 0.5f, 1};
vec4_t colorMdYellow = {0.5f, 0.5f, 0, 1};
vec4_t colorMdOrange = {0.5f, 0.25f, 0, 1};
vec4_t colorMdBlue = {0, 0, 0.5f, 1};

vec4_t clrBrown = {0.68f, 0.68f, 0.56f, 1};
vec4_t clrBrownDk = {0.435f, 0.435f, 0.345f, 1};
vec4_t clrBrownLine = {0.0525f, 0.05f, 0.025f, 0.2f};
vec4_t clrBrownLineFull = {0.0525f, 0.05f, 0.025f, 1};
vec4_t clrBrownText = {108 / 255.f, 88 / 255.f, 62 / 255.f, 1};
// The base brown 108, 88, 62 brightened by 1.3: red becomes 140.4 / 255, about 0.55. The next two
// lines scale the same base by 1.8 and 0.75, and even 108 * 1.8 = 194.4 stays under 255, so no
// channel passes 1.
vec4_t clrBrownTextLt = {108 * 1.3f / 255.f, 88 * 1.3f / 255.f, 62 * 1.3f / 255.f, 1};
vec4_t clrBrownTextLt2 = {108 * 1.8f / 255.f, 88 * 1.8f / 255.f, 62 * 1.8f / 255.f, 1};
vec4_t clrBrownTextDk2 = {108 * 0.75f / 255.f, 88 * 0.75f / 255.f, 62 * 0.75f / 255.f, 1};
vec4_t clrBrownTextDk = {20 / 255.f, 2 / 255.f, 0 / 255.f, 1};

// A colour is found by its position here, so reordering entries changes what an index shows.
// Entries 10 and 11 hold the same grey.
vec4_t g_color_table[32] = {
    {0, 0, 0, 1},
    {0.7f, 0, 0, 1},
    {0, 0.7f, 0, 1},
    {1, 1, 0, 1},
    {0, 0, 0.7f, 1},
    {0, 1, 1, 1},
    {1, 0, 1, 1},
    {1, 1, 1, 1},
    {1, 0.5f, 0, 1},
    {0.5f, 0.5f, 0.5f, 1},
    {0.75f, 0.75f, 0.75f, 1},
    {0.75f, 0.75f, 0.75f, 1},
    {0, 0.5f, 0, 1},
    {0.5f, 0.5f, 0, 1},
    {0, 0, 0.5f, 1},
    {0.5f, 0, 0, 1},
    {0.5f, 0.25f, 0, 1},
    {1, 0.6f, 0.1f, 1},
    {0, 0.5f, 0.5f, 1},
    {0.5f, 0, 0.5f, 1},
    {0, 0.5f, 1, 1},
    {0.5f, 0, 1, 1},
    {0.2f, 0.6f, 0.8f, 1},
    {0.8f, 1, 0.8f, 1},
    {0, 0.4f, 0.2f, 1},
    {1, 0, 0.2f, 1},
    {0.7f, 0.1f, 0.1f, 1},
    {0.6f, 0.2f, 0, 1},
    {0.8f, 0.6f, 0.2f, 1},
    {0.6f, 0.6f, 0.2f, 1},
    {1, 1, 0.75f, 1},
    {1, 1, 0.5f, 1},
};

// ---- function forms of the vector macros ----

vec_t _DotProduct(const vec3_t v1, const vec3_t v2)
{
    // This group expands the macros of the same names without the underscore, so the function and
    // macro forms share one definition of the arithmetic.
    return DotProduct(v1, v2);
}

void _VectorSubtract(const vec3_t veca, const vec3_t vecb, vec3_t out)
{
    VectorSubtract(veca, vecb, out);
}

void _VectorAdd(const vec3_t veca, const vec3_t vecb, vec3_t out)
{
    VectorAdd(veca, vecb, out);
}

void _VectorCopy(const vec3_t in, vec3_t out)
{
    VectorCopy(in, out);
}

void _VectorScale(const vec3_t in, float scale, vec3_t out)
{
    VectorScale(in, scale, out);
}

void _VectorMA(const vec3_t veca, float scale, const vec3_t vecb, vec3_t vecc)
{
    VectorMA(veca, scale, vecb, vecc);
}

// ---- integer conversion and random stream ----

int VKR_TruncateNativeInteger(kext_t value)
{
#if KEXT_BINARY128
    // from the bits: the integer part of a value below 2^31 lies in the top
    // 48 fraction bits; 2^31 and above (-2^31 itself included, whose answer is
    // the same minimum), infinities and NaNs give the minimum
    uint64_t halves[2];
    // Copying the bytes avoids reading the value through a pointer of another type. On the
    // little-endian layout this relies on, halves[1] holds the sign, the exponent and the top 48
    // fraction bits.
    memcpy(halves, &value, sizeof halves);
    const uint64_t high = halves[1];
    const int exponent = (int)((high >> 48) & 0x7fff) - 16383;
    // A magnitude below 1 truncates to 0. Zero and subnormals also end here, because their
    // exponent field is 0 and gives -16383.
    if (exponent < 0)
        return 0;
    if (exponent >= 31)
        return -2147483647 - 1;
    // Puts back the implicit leading 1 and shifts the fraction bits out. For 5 = 1.25 * 2^2 the
    // exponent is 2, and (2^48 + 2^46) >> 46 gives 5. The two tests above keep the shift between
    // 18 and 48.
    const uint64_t magnitude = ((high & 0xffffffffffffull) | (1ull << 48)) >> (48 - exponent);
    // The magnitude is below 2^31 here, so both the cast and the negation fit an int. Dropping
    // bits from the magnitude rounds toward zero: -5.9 gives -5.
    return (high >> 63) ? -(int)magnitude : (int)magnitude;
#else
    // A C++ cast of a NaN or an out-of-range value to int is undefined, so those cases are caught
    // first. They give the same minimum as the binary128 branch, even for large positive input.
    if (kext_isnan(value) || value < (kext_t)-2147483648.0 || value >= (kext_t)2147483648.0)
    {
        return -2147483647 - 1;
    }
    return (int)value;
#endif
}

// Saturates at the end that was passed: 3000000000 gives 2147483647. VKR_TruncateNativeInteger
// differs, giving the minimum for overflow in either direction.
int VKR_HoldToInt(long long value)
{
    return value > 2147483647LL        ? 2147483647
           : value < -2147483647LL - 1 ? -2147483647 - 1
                                       : (int)value;
}

int VKR_HoldFloatToInt(double value)
{
    // A NaN fails both range comparisons below and would reach the cast, so it gets its own
    // answer, 0.
    if (value != value)
        return 0;
    if (value <= -2147483648.0)
        return -2147483647 - 1;
    if (value >= 2147483647.0)
        return 2147483647;
    return (int)value;
}

// Advances the caller's seed in place and returns the new state, so equal seeds replay equal
// sequences as long as the calls come in the same order. Seed 0 gives 1, then 69070.
int K_rand(int* seed)
{
    // Unsigned arithmetic wraps modulo 2^32 by definition. The same product in int would overflow,
    // which is undefined.
    unsigned next = (unsigned)*seed * 69069u + 1u;
    memcpy(seed, &next, sizeof(next));
    return *seed;
}

float K_random(int* seed)
{
    // Keeps the low 16 bits of the new state, so the result lies in [0, 1) in steps of 1/65536 and
    // is exact in a float. The largest value is 65535/65536.
    return (float)((unsigned)K_rand(seed) & 0xffffu) / 65536.0f;
}

float K_crandom(int* seed)
{
    // Maps [0, 1) to [-1, 1): a draw of 0 gives -1 and the largest draw gives about 0.99997, so +1
    // is not reached. It takes one step of the stream, as K_random does.
    kext_t r = X(K_random(seed));
    return (float)((kext_t)2 * (r - (kext_t)0.5));
}

// ---- single precision ----

void CrossProduct(const vec3_t v1, const vec3_t v2, vec3_t cross)
{
    // The elements of cross are written while v1 and v2 are still being read, so cross must be a
    // different array from both.
    cross[0] = v1[1] * v2[2] - v1[2] * v2[1];
    cross[1] = v1[2] * v2[0] - v1[0] * v2[2];
    cross[2] = v1[0] * v2[1] - v1[1] * v2[0];
}

vec_t VectorLength(const vec3_t v)
{
    // The squares are taken in float and overflow to infinity for components beyond about 1.8e19.
    // VKR_VectorLengthValue squares in wider types and can differ in the last bit.
    return sqrtf(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

vec_t VectorLengthSquared(const vec3_t v)
{
    return v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
}

vec_t Distance(const vec3_t p1, const vec3_t p2)
{
    vec3_t v;
    VectorSubtract(p2, p1, v);
    return VectorLength(v);
}

vec_t DistanceSquared(const vec3_t p1, const vec3_t p2)
{
    vec3_t v;
    VectorSubtract(p2, p1, v);
    return v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
}

vec_t VectorDistance(const vec3_t v1, const vec3_t v2)
{
    return Distance(v1, v2);
}

vec_t VectorDistanceSquared(const vec3_t v1, const vec3_t v2)
{
    return DistanceSquared(v1, v2);
}

void VectorInverse(vec3_t v)
{
    v[0] = -v[0];
    v[1] = -v[1];
    v[2] = -v[2];
}

void Vector4Scale(const vec4_t in, vec_t scale, vec4_t out)
{
    out[0] = in[0] * scale;
    out[1] = in[1] * scale;
    out[2] = in[2] * scale;
    out[3] = in[3] * scale;
}

// a NaN component compares equal
int VectorCompare(const vec3_t v1, const vec3_t v2)
{
    for (int i = 0; i < 3; i++)
    {
        // Exact comparison without a tolerance; 0 and -0 count as equal. Using < and > rather than
        // != is what lets a NaN pass, since both tests are then false.
        if (v1[i] < v2[i] || v1[i] > v2[i])
        {
            return 0;
        }
    }
    return 1;
}

void VectorRotate(const vec3_t in, const vec3_t matrix[3], vec3_t out)
{
    // Takes the dot product of in with each row of the matrix. out must not be the same array as
    // in, because out[0] is stored before the later rows read in.
    out[0] = DotProduct(in, matrix[0]);
    out[1] = DotProduct(in, matrix[1]);
    out[2] = DotProduct(in, matrix[2]);
}

void MakeNormalVectors(const vec3_t forward, vec3_t right, vec3_t up)
{
    right[1] = -forward[0];
    right[2] = forward[1];
    right[0] = forward[2];
    // Removes the part of right that runs along forward, which needs forward to have unit length.
    // For (1, 0, 0) the start value is (0, -1, 0), d is 0 and up becomes (0, 0, 1).
    float d = DotProduct(right, forward);
    VectorMA(right, -d, forward, right);
    VectorNormalize(right);
    CrossProduct(right, forward, up);
}

// Saturates where a bare cast would wrap: 200 gives 127, not -56. ClampShort does the same for 16
// bits, so 40000 gives 32767.
signed char ClampChar(int i)
{
    if (i < -128)
    {
        return -128;
    }
    if (i > 127)
    {
        return 127;
    }
    return (signed char)i;
}

signed short ClampShort(int i)
{
    if (i < -32768)
    {
        return -32768;
    }
    if (i > 32767)
    {
        return 32767;
    }
    return (signed short)i;
}

float K_fabs(float f)
{
    return fabsf(f);
}

// halvings that bring val down to 1; 0 for 0, 1 and negative values
int K_log2(int val)
{
    int answer = 0;
    while (val > 1)
    {
        // Each halving drops the lowest bit, so the count is the base-2 logarithm rounded down: 8
        // and 9 both give 3.
        val >>= 1;
        answer++;
    }
    return answer;
}

static unsigned colorByte(float c)
{
    // Truncates rather than rounds, so 0.5 gives 127. The mask wraps instead of clamping: 1.01
    // becomes 257 and then 1, so callers should pass 0 to 1. A NaN converts to the int minimum,
    // whose low byte is 0.
    return (unsigned)VKR_TruncateNativeInteger(X(c * 255)) & 0xffu;
}

unsigned ColorBytes3(float r, float g, float b)
{
    // Red goes in the lowest byte and the top byte stays 0. The colour (1, 0.5, 0) packs to
    // 0x007fff.
    return colorByte(r) | (colorByte(g) << 8) | (colorByte(b) << 16);
}

unsigned ColorBytes4(float r, float g, float b, float a)
{
    return colorByte(r) | (colorByte(g) << 8) | (colorByte(b) << 16) | (colorByte(a) << 24);
}

// Scales the colour so its largest channel becomes 1 and returns the old maximum, with which the
// caller can undo the scaling. (0.5, 0.25, 0) becomes (1, 0.5, 0) and returns 0.5.
float NormalizeColor(const vec3_t in, vec3_t out)
{
    float max = in[0];
    if (in[1] > max)
    {
        max = in[1];
    }
    if (in[2] > max)
    {
        max = in[2];
    }
    // Black would divide by zero, so out is cleared instead. The NaN test catches a NaN in in[0],
    // which stays the maximum because comparisons with it fail.
    if (max == 0 || max != max)
    {
        VectorClear(out);
        return max;
    }
    out[0] = in[0] / max;
    out[1] = in[1] / max;
    out[2] = in[2] / max;
    return max;
}

void AxisClear(vec3_t axis[3])
{
    for (int i = 0; i < 3; i++)
    {
        VectorCopy(axisDefault[i], axis[i]);
    }
}

void AxisCopy(const vec3_t in[3], vec3_t out[3])
{
    for (int i = 0; i < 3; i++)
    {
        VectorCopy(in[i], out[i]);
    }
}

void ClearBounds(vec3_t mins, vec3_t maxs)
{
    // An inverted box marks the empty state: the first point added replaces both ends. This holds
    // for coordinates within 99999 of zero; a point at 200000 would leave mins at 99999.
    mins[0] = mins[1] = mins[2] = 99999;
    maxs[0] = maxs[1] = maxs[2] = -99999;
}

void AddPointToBounds(const vec3_t v, vec3_t mins, vec3_t maxs)
{
    for (int i = 0; i < 3; i++)
    {
        if (v[i] < mins[i])
        {
            mins[i] = v[i];
        }
        // This is a separate test, not an else, because the first point after ClearBounds has to
        // set both mins and maxs.
        if (v[i] > maxs[i])
        {
            maxs[i] = v[i];
        }
    }
}

kboolean PointInBounds(const vec3_t v, const vec3_t mins, const vec3_t maxs)
{
    for (int i = 0; i < 3; i++)
    {
        // The faces belong to the box, so a point exactly on mins or maxs is inside.
        if (v[i] < mins[i] || v[i] > maxs[i])
        {
            return kfalse;
        }
    }
    return ktrue;
}

// Packs the signs of the normal into bits 0 to 2, so (0.5, -0.5, -0.7) gives 6. BoxOnPlaneSide
// picks its corners from these bits, so call this again whenever the normal changes.
void SetPlaneSignbits(cplane_t* out)
{
    int bits = 0;
    for (int j = 0; j < 3; j++)
    {
        if (out->normal[j] < 0)
        {
            bits |= 1 << j;
        }
    }
    out->signbits = (byte)bits;
}

// The result is a bit mask: 1 for a box in front of the plane, 2 for one behind it, 3 for one that
// crosses it.
int BoxOnPlaneSide(const vec3_t emins, const vec3_t emaxs, const cplane_t* p)
{
    // Types 0 to 2 stand for a plane whose normal is that positive axis, so dist compares directly
    // with the box on that axis. A box whose far face just touches the plane gives 2 here, while
    // the general path below gives 3.
    if (p->type < 3)
    {
        if (p->dist <= emins[p->type])
        {
            return 1;
        }
        if (p->dist >= emaxs[p->type])
        {
            return 2;
        }
        return 3;
    }
    // the corner farthest in front and the one farthest behind
    vec3_t front, back;
    for (int j = 0; j < 3; j++)
    {
        // With a negative normal component the smaller coordinate gives the larger product, so
        // mins supplies the front corner on that axis.
        if (p->signbits & (1 << j))
        {
            front[j] = emins[j];
            back[j] = emaxs[j];
        }
        else
        {
            front[j] = emaxs[j];
            back[j] = emins[j];
        }
    }
    float dist1 = DotProduct(p->normal, front);
    float dist2 = DotProduct(p->normal, back);
    // With finite input, mins not above maxs and signbits up to date, dist1 is at least dist2, so
    // at least one of the two bits is set.
    int sides = 0;
    if (dist1 >= p->dist)
    {
        sides = 1;
    }
    if (dist2 < p->dist)
    {
        sides |= 2;
    }
    return sides;
}

kboolean PlaneFromPoints(vec4_t plane, const vec3_t a, const vec3_t b, const vec3_t c)
{
    vec3_t d1, d2;
    VectorSubtract(b, a, d1);
    VectorSubtract(c, a, d2);
    // The operand order decides which way the plane faces: the normal points to the side from
    // which a, b, c run clockwise. For a = (0, 0, 0), b = (0, 1, 0), c = (1, 0, 0) it is (0, 0,
    // 1).
    CrossProduct(d2, d1, plane);
    // Points on one line give a zero cross product and no plane. The function then returns before
    // plane[3] is written, so callers must check the result.
    if (VectorNormalize(plane) == 0)
    {
        return kfalse;
    }
    // Needs the normalised normal, so that the value is a true distance from the origin along it.
    plane[3] = DotProduct(a, plane);
    return ktrue;
}

// ---- extended precision ----

kext_t VKR_VectorLengthSquaredValue(const vec3_t v)
{
    // Widening before multiplying keeps the squares of large floats from overflowing, as they
    // would in VectorLengthSquared.
    return X(v[0]) * X(v[0]) + X(v[1]) * X(v[1]) + X(v[2]) * X(v[2]);
}

// The float length from double steps when it is clear of a rounding boundary.
// The squares of floats are exact in double and the three terms are not
// negative, so the sum is within 2^-52 of the exact one and its root within
// 2^-51: inside the range that kext_float_near takes, as is the extended root.
static bool lengthFromDouble(const vec3_t v, float* length)
{
    double x = v[0], y = v[1], z = v[2];
    return kext_float_near(std::sqrt(x * x + y * y + z * z), length);
}

// the length of v's x and y, from double steps as lengthFromDouble
kext_t VKR_PlanarLengthValue(const vec3_t v)
{
    double x = v[0], y = v[1];
    float length;
    if (kext_float_near(std::sqrt(x * x + y * y), &length))
        return X(length);
    // The double root was too near a rounding boundary to decide the float, so the root is redone
    // in kext_t. Both paths return a float value widened again, so callers cannot tell which one
    // ran.
    return X((float)kext_sqrt(X(v[0]) * X(v[0]) + X(v[1]) * X(v[1])));
}

kext_t VKR_VectorLengthValue(const vec3_t v)
{
    float length;
    // The result is rounded to float although the return type is wider. Code that divides by it,
    // such as VKR_VectorNormalizeValue, therefore uses the rounded length.
    if (lengthFromDouble(v, &length))
        return X(length);
    return X((float)kext_sqrt(VKR_VectorLengthSquaredValue(v)));
}

kext_t VKR_DistanceSquaredValue(const vec3_t p1, const vec3_t p2)
{
    kext_t dx = X(p2[0]) - X(p1[0]);
    kext_t dy = X(p2[1]) - X(p1[1]);
    kext_t dz = X(p2[2]) - X(p1[2]);
    return dx * dx + dy * dy + dz * dz;
}

// v / length for a finite length that is not zero. The extended steps (the
// reciprocal, then the product) are within 2^-111 of the exact quotient and
// the double quotient within 2^-53, so a quotient clear of a float rounding
// boundary is the float of both.
static void scaleByInverseLength(vec3_t v, float length)
{
    // Zero means not computed yet, which is unambiguous because the reciprocal of a finite length
    // is not 0. The extended division is put off until a component needs it and is then reused.
    kext_t ilength = 0;
    for (int i = 0; i < 3; i++)
    {
        float scaled;
        if (kext_float_near((double)v[i] / length, &scaled))
        {
            v[i] = scaled;
            continue;
        }
        if (ilength == 0)
            ilength = (kext_t)1 / X(length);
        v[i] = (float)(X(v[i]) * ilength);
    }
}

kext_t VKR_VectorNormalizeValue(vec3_t v)
{
    float fast;
    // Zero, infinite and undecided lengths leave the fast path, because scaleByInverseLength
    // requires a finite length that is not zero.
    if (lengthFromDouble(v, &fast) && fast != 0 && std::isfinite(fast))
    {
        scaleByInverseLength(v, fast);
        return X(fast);
    }
    kext_t length = VKR_VectorLengthValue(v);
    // For a zero or NaN length v is left as it was, and the returned length is how callers find
    // out. An infinite length passes this test: its reciprocal is 0, so finite components become
    // 0.
    if (length != 0 && !kext_isnan(length))
    {
        kext_t ilength = (kext_t)1 / length;
        v[0] = (float)(X(v[0]) * ilength);
        v[1] = (float)(X(v[1]) * ilength);
        v[2] = (float)(X(v[2]) * ilength);
    }
    return length;
}

// Whole turns are taken off with one exact remainder when the difference is
// large: the result equals the turn-by-turn loop, which would not end for an
// infinite or huge difference.
kext_t VKR_AngleSubtractValue(float a1, float a2)
{
    kext_t a = X(a1) - X(a2);
    // Up to 540 one step of 360 is enough, as 540 - 360 = 180. Beyond that the remainder comes
    // first: 1000 becomes 280 and then -80. An infinite difference becomes NaN, which fails both
    // loop tests.
    if (a > (kext_t)540 || a < (kext_t)-540)
    {
        a = kext_fmod(a, (kext_t)360);
    }
    // Results lie in [-180, 180] and both ends stay as they are. 350 minus 10 is 340 and becomes
    // -20.
    while (a > (kext_t)180)
    {
        a -= (kext_t)360;
    }
    while (a < (kext_t)-180)
    {
        a += (kext_t)360;
    }
    return a;
}

// degrees of atan2(y, x): the arctangent rounded to double, then scaled
static float atan2Degrees(kext_t y, kext_t x)
{
    kext_t radians = (kext_t)(double)kext_atan2(y, x);
    return (float)(radians * kRadToDeg);
}

kext_t VKR_VectorYawValue(const vec3_t vec)
{
    // A vector without a usable x or y has no heading, so the yaw is defined as 0.
    if (zeroOrNan(vec[0]) && zeroOrNan(vec[1]))
    {
        return 0;
    }
    float yaw;
    if (!zeroOrNan(vec[0]))
    {
        yaw = atan2Degrees(X(vec[1]), X(vec[0]));
    }
    else
    {
        // With x zero or NaN the heading is straight along y, so the exact angle is given without
        // the arctangent.
        yaw = vec[1] > 0 ? 90.0f : 270.0f;
    }
    kext_t result = X(yaw);
    if (yaw < 0)
    {
        // Brings negative angles into the upper half turn: (1, -1) gives -45 and then 315. The sum
        // stays in kext_t; when vectoyaw rounds it, a tiny negative yaw such as -1e-10 ends up as
        // 360 itself.
        result += (kext_t)360;
    }
    return result;
}

kext_t VKR_ReciprocalSquareRootValue(float number)
{
    uint32_t bits;
    memcpy(&bits, &number, sizeof(bits));
    // arithmetic shift of the signed pattern
    uint32_t shifted = (bits >> 1) | (bits & 0x80000000u);
    // Halving the bit pattern roughly halves the exponent, and subtracting it from the constant
    // negates it. That gives a first estimate of 1 / sqrt(number) without a division or a root.
    uint32_t ybits = 0x5f3759dfu - shifted;
    float y;
    memcpy(&y, &ybits, sizeof(y));
    kext_t ey = X(y);
    // One Newton step refines the estimate, and the result stays approximate: 4 gives about 0.4992
    // rather than 0.5. For 0 the result is large but finite.
    return ey * ((kext_t)1.5 - (kext_t)0.5 * X(number) * ey * ey);
}

// the first axis on which p lies beyond both ends, or -1
static int axisBeyondSegment(const vec3_t p, const vec3_t a, const vec3_t b)
{
    for (int j = 0; j < 3; j++)
    {
        // The tests are strict, so a point level with an end is not beyond it. The callers pass a
        // point on the line through a and b, for which lying outside on one axis means lying
        // outside the segment.
        if ((p[j] > a[j] && p[j] > b[j]) || (p[j] < a[j] && p[j] < b[j]))
        {
            return j;
        }
    }
    return -1;
}

kext_t VKR_DistanceFromLineSquaredValue(const vec3_t p, const vec3_t lp1, const vec3_t lp2)
{
    vec3_t proj;
    ProjectPointOntoVector(p, lp1, lp2, proj);
    const float* target = proj;
    int j = axisBeyondSegment(proj, lp1, lp2);
    if (j >= 0)
    {
        // The nearer end is judged on axis j alone, which is enough for a point on the line. With
        // ends (0, 0, 0) and (10, 0, 0) and p = (13, 4, 0), the projection (13, 0, 0) lies nearer
        // lp2, so the result is 3 * 3 + 4 * 4 = 25.
        target = fabsf(proj[j] - lp1[j]) < fabsf(proj[j] - lp2[j]) ? lp1 : lp2;
    }
    vec3_t d;
    VectorSubtract(p, target, d);
    return X(d[0]) * X(d[0]) + X(d[1]) * X(d[1]) + X(d[2]) * X(d[2]);
}

// Whether every value within 2^12 units of the last place of d rounds to the same
// float as d: no float tie (the midpoint of two floats) lies in that window. The
// extended sine and cosine lie far closer than that to the double ones, so where
// both doubles are clear they round to the floats the extended values round to.
static int clearOfFloatTie(double d)
{
    uint64_t b;
    memcpy(&b, &d, sizeof b);
    uint64_t magnitude = b & 0x7fffffffffffffffull;
    // Zero is refused here too, so a sine of exactly 0 is settled by the extended path.
    if (magnitude < 0x3810000000000000ull || magnitude >= 0x47f0000000000000ull)
        return 0;                       // outside the normal floats: 2^-126 to 2^128
    uint64_t dropped = b & 0x1fffffffu; // the 29 bits a float does not keep
    // A tie has just the top one of the 29 dropped bits set, 0x10000000. A double that is already
    // an exact float drops 0 and lies 2^28 units from the tie, well clear.
    uint64_t fromTie = dropped > 0x10000000u ? dropped - 0x10000000u : 0x10000000u - dropped;
    return fromTie > 4096;
}

void VKR_RotationTrigValue(float radians, float* sine, float* cosine)
{
    if (fabsf(radians) < 9223372036854775808.0f)
    {
        double s = sin((double)radians), c = cos((double)radians);
        // One unclear value sends both to the extended step below, which computes the pair
        // together.
        if (clearOfFloatTie(s) && clearOfFloatTie(c))
        {
            *sine = (float)s;
            *cosine = (float)c;
            return;
        }
    }
    kext_t r = X(radians);
    // From 2^63 up, a finite angle is handed back unchanged as both sine and cosine, so the
    // results are then not within [-1, 1]. NaN and infinity go on to kext_sincos.
    if (!kext_isnan(r) && kext_fabs(r) >= (kext_t)9223372036854775808.0 &&
        kext_fabs(r) != (kext_t)INFINITY)
    {
        *sine = radians;
        *cosine = radians;
        return;
    }
    kext_t s, c;
    kext_sincos(r, &s, &c);
    *sine = (float)s;
    *cosine = (float)c;
}

vec_t VectorNormalize(vec3_t v)
{
    return (float)VKR_VectorNormalizeValue(v);
}

vec_t VectorNormalize2(const vec3_t v, vec3_t out)
{
    VectorCopy(v, out);
    kext_t length = VKR_VectorNormalizeValue(out);
    // Unlike VectorNormalize, which leaves such a vector alone, this clears out when there is no
    // direction to give. The input v keeps its value because the work is done on the copy.
    if (length == 0 || kext_isnan(length))
    {
        VectorClear(out);
    }
    return (float)length;
}

void VectorNormalizeFast(vec3_t v)
{
    // The reciprocal root is approximate, so the result is slightly shorter than unit length. A
    // zero vector stays zero, since the estimate for 0 is finite, but no length is returned to
    // report it.
    float lengthSquared = (float)VKR_VectorLengthSquaredValue(v);
    kext_t ilength = VKR_ReciprocalSquareRootValue(lengthSquared);
    v[0] = (float)(X(v[0]) * ilength);
    v[1] = (float)(X(v[1]) * ilength);
    v[2] = (float)(X(v[2]) * ilength);
}

float vectoyaw(const vec3_t vec)
{
    return (float)VKR_VectorYawValue(vec);
}

float AngleSubtract(float a1, float a2)
{
    return (float)VKR_AngleSubtractValue(a1, a2);
}

void AnglesSubtract(const vec3_t v1, const vec3_t v2, vec3_t v3)
{
    v3[0] = AngleSubtract(v1[0], v2[0]);
    v3[1] = AngleSubtract(v1[1], v2[1]);
    v3[2] = AngleSubtract(v1[2], v2[2]);
}

float DistanceFromLineSquared(const vec3_t p, const vec3_t lp1, const vec3_t lp2)
{
    return (float)VKR_DistanceFromLineSquaredValue(p, lp1, lp2);
}

float K_rsqrt(float number)
{
    return (float)VKR_ReciprocalSquareRootValue(number);
}

float RadiusFromBounds(const vec3_t mins, const vec3_t maxs)
{
    vec3_t corner;
    for (int i = 0; i < 3; i++)
    {
        float a = fabsf(mins[i]);
        float b = fabsf(maxs[i]);
        // Takes the farther end on each axis, which builds the box corner farthest from the
        // origin. Mins (-3, 0, 0) and maxs (1, 4, 0) give (3, 4, 0) and a radius of 5.
        corner[i] = a > b ? a : b;
    }
    return (float)VKR_VectorLengthValue(corner);
}

void LerpPosition(const vec3_t start, const vec3_t end, float frac, vec3_t out)
{
    for (int i = 0; i < 3; i++)
    {
        // frac is not clamped, so values outside 0 to 1 extrapolate beyond the two ends.
        out[i] = (float)(X(start[i]) + X(frac) * (X(end[i]) - X(start[i])));
    }
}

float LerpAngle(float from, float to, float frac)
{
    kext_t f = X(from);
    kext_t t = X(to);
    // Takes the short way round: from 350 to 10 the target becomes 370, and halfway is 360, not
    // 180. The result is not wrapped back, and one turn at most is corrected, so the inputs should
    // be less than 540 apart.
    if (t - f > (kext_t)180)
    {
        t -= (kext_t)360;
    }
    if (t - f < (kext_t)-180)
    {
        t += (kext_t)360;
    }
    return (float)(f + X(frac) * (t - f));
}

void MatrixMultiply(const float in1[3][3], const float in2[3][3], float out[3][3])
{
    for (int i = 0; i < 3; i++)
    {
        for (int j = 0; j < 3; j++)
        {
            // out must be separate storage, since its elements are stored while both inputs are
            // still being read.
            out[i][j] = (float)(X(in1[i][0]) * X(in2[0][j]) + X(in1[i][1]) * X(in2[1][j]) +
                                X(in1[i][2]) * X(in2[2][j]));
        }
    }
}

void ProjectPointOnPlane(vec3_t dst, const vec3_t p, const vec3_t normal)
{
    kext_t invDenom = (kext_t)1 / VKR_VectorLengthSquaredValue(normal);
    // The plane passes through the origin. With the unit normal (0, 0, 1) and p = (1, 2, 3), d is
    // 3 and dst is (1, 2, 0).
    kext_t d =
        (X(normal[0]) * X(p[0]) + X(normal[1]) * X(p[1]) + X(normal[2]) * X(p[2])) * invDenom;
    for (int i = 0; i < 3; i++)
    {
        dst[i] = (float)(X(p[i]) - d * (X(normal[i]) * invDenom));
    }
}

void ProjectPointOntoVector(const vec3_t point, const vec3_t vStart, const vec3_t vEnd,
                            vec3_t vProj)
{
    vec3_t pVec, dir;
    VectorSubtract(point, vStart, pVec);
    VectorSubtract(vEnd, vStart, dir);
    // If both ends coincide, dir stays zero and the projection falls on vStart. Otherwise dir has
    // unit length and d is the signed distance from vStart, not limited to the segment.
    VKR_VectorNormalizeValue(dir);
    kext_t d = X(pVec[0]) * X(dir[0]) + X(pVec[1]) * X(dir[1]) + X(pVec[2]) * X(dir[2]);
    for (int i = 0; i < 3; i++)
    {
        vProj[i] = (float)(X(vStart[i]) + X(dir[i]) * d);
    }
}

void ProjectPointOntoVectorBounded(const vec3_t point, const vec3_t vStart, const vec3_t vEnd,
                                   vec3_t vProj)
{
    vec3_t pVec, dir;
    VectorSubtract(point, vStart, pVec);
    VectorSubtract(vEnd, vStart, dir);
    VectorNormalize(dir);
    // d is rounded to float here while ProjectPointOntoVector keeps it in kext_t, so the two
    // projections can differ in their last bits.
    float d = DotProduct(pVec, dir);
    VectorMA(vStart, d, dir, vProj);
    int j = axisBeyondSegment(vProj, vStart, vEnd);
    if (j >= 0)
    {
        // Replaces a projection beyond the segment with the nearer end, by the same one-axis test
        // as VKR_DistanceFromLineSquaredValue.
        if (fabsf(vProj[j] - vStart[j]) < fabsf(vProj[j] - vEnd[j]))
        {
            VectorCopy(vStart, vProj);
        }
        else
        {
            VectorCopy(vEnd, vProj);
        }
    }
}

float DistanceFromVectorSquared(const vec3_t p, const vec3_t lp1, const vec3_t lp2)
{
    // Measures to the endless line, not the segment. For (13, 4, 0) and ends (0, 0, 0), (10, 0, 0)
    // this gives 16, where DistanceFromLineSquared gives 25.
    vec3_t proj;
    ProjectPointOntoVector(p, lp1, lp2, proj);
    return (float)VKR_DistanceSquaredValue(p, proj);
}

int DirToByte(const vec3_t dir)
{
    // A null direction shares code 0 with a real table entry, so the receiver cannot tell them
    // apart.
    if (!dir)
    {
        return 0;
    }
    kext_t best = 0;
    int bestIndex = 0;
    for (int i = 0; i < NUMVERTEXNORMALS; i++)
    {
        kext_t d = (X(dir[0]) * X(bytedirs[i][0]) + X(dir[1]) * X(bytedirs[i][1])) +
                   X(dir[2]) * X(bytedirs[i][2]);
        // The largest dot product marks the closest direction, and the length of dir does not
        // affect the choice: (0, 0, 2) gives index 5. The strict test keeps the lowest index on a
        // tie, and a zero or NaN vector keeps index 0.
        if (d > best)
        {
            best = d;
            bestIndex = i;
        }
    }
    return bestIndex;
}

void ByteToDir(int b, vec3_t dir)
{
    // Codes outside the table give a zero vector instead of reading past its ends, so callers can
    // meet a direction without unit length.
    if (b < 0 || b >= NUMVERTEXNORMALS)
    {
        VectorClear(dir);
        return;
    }
    VectorCopy(bytedirs[b], dir);
}

// ---- angles ----

// quantised to 1/65536 of a turn in [0, 360); 0 outside the integer range
float AngleMod(float a)
{
    int units = VKR_TruncateNativeInteger(X(a) * kDegToUnits);
    // The mask wraps negative values as well: -90 becomes -16384 units, masked to 49152, which is
    // 270. Out-of-range input converts to the int minimum, whose low 16 bits are 0.
    return (float)((kext_t)(units & 65535) * kUnitsToDeg);
}

float AngleNormalize360(float angle)
{
    return AngleMod(angle);
}

float AngleNormalize180(float angle)
{
    angle = AngleNormalize360(angle);
    // Results lie in (-180, 180]: 270 becomes -90 while 180 stays. They keep the steps of about
    // 0.0055 degrees that AngleMod imposes.
    if (angle > 180.0f)
    {
        angle -= 360.0f;
    }
    return angle;
}

float AngleDelta(float angle1, float angle2)
{
    // Coarser than AngleSubtract, which does not quantise. A difference of -180 comes out as 180
    // here but stays -180 there.
    return AngleNormalize180(angle1 - angle2);
}

float AngleNormalize2Pi(float angle)
{
    // Goes through degrees to reuse AngleMod, so the result in radians is quantised to 1/65536 of
    // a turn too.
    float degrees = (float)((double)(angle * 180.0f) / M_PI);
    degrees = AngleNormalize360(degrees);
    return (float)((double)degrees * M_PI / 180.0);
}

// Memos of the angle steps, keyed by the exact bits of their float inputs: the
// callers of a frame ask several times for the same angles (and a still bot for
// the same direction frame after frame); every stored result is the one the full
// computation gives for those bits.
static uint32_t floatBits(float f)
{
    uint32_t b;
    memcpy(&b, &f, sizeof b);
    return b;
}

static unsigned memoSlot(uint32_t key, int bits)
{
    // Multiplication mixes the key's low bits into the high ones, and the shift keeps the top bits
    // as an index below 1 << bits. bits must be at least 1, since shifting a 32-bit value by 32 is
    // undefined.
    return (unsigned)((key * 0x9e3779b1u) >> (32 - bits));
}

static unsigned memoSlot3(const uint32_t key[3], int bits)
{
    // Separate multipliers make the order of the components count. A plain XOR would send each
    // permutation of the same three values to one slot.
    return memoSlot(key[0] ^ (key[1] * 0x85ebca6bu) ^ (key[2] * 0xc2b2ae35u), bits);
}

#define VECTOANGLES_MEMO_BITS 6

// There is one entry per slot and no probing: a new key that hashes to a used slot replaces its
// contents.
typedef struct
{
    uint32_t key[3];
    int filled;
    float yaw, pitch;
} vectoanglesMemo_t;

static vectoanglesMemo_t vectoanglesMemo[1 << VECTOANGLES_MEMO_BITS];

void vectoangles(const vec3_t value1, vec3_t angles)
{
    uint32_t key[3] = {floatBits(value1[0]), floatBits(value1[1]), floatBits(value1[2])};
    vectoanglesMemo_t* m = &vectoanglesMemo[memoSlot3(key, VECTOANGLES_MEMO_BITS)];
    // Different keys can share a slot, so the whole key is compared. Comparing bits keeps 0 and -0
    // apart and lets a NaN match itself, which a float comparison would not.
    if (m->filled && memcmp(m->key, key, sizeof key) == 0)
    {
        angles[PITCH] = -m->pitch;
        angles[YAW] = m->yaw;
        angles[ROLL] = 0;
        return;
    }
    float yaw, pitch;
    if (zeroOrNan(value1[0]) && zeroOrNan(value1[1]))
    {
        yaw = 0;
        // A direction without horizontal part points straight up or down. Anything but a positive
        // z counts as down, so a zero vector gets pitch 270, returned as -270.
        pitch = value1[2] > 0 ? 90.0f : 270.0f;
    }
    else
    {
        yaw = (float)VKR_VectorYawValue(value1);
        kext_t horizontal = VKR_PlanarLengthValue(value1);
        pitch = atan2Degrees(X(value1[2]), horizontal);
        // The planar length is not negative, so the arctangent lies in [-90, 90]. Negative angles
        // gain a turn before the final negation: (1, 0, -1) gives -45, then 315, and angles[PITCH]
        // is -315.
        if (pitch < 0)
        {
            pitch += 360.0f;
        }
    }
    memcpy(m->key, key, sizeof key);
    m->filled = 1;
    m->yaw = yaw;
    m->pitch = pitch;
    angles[PITCH] = -pitch;
    angles[YAW] = yaw;
    angles[ROLL] = 0;
}

#define DEGREE_TRIG_MEMO_BITS 8

typedef struct
{
    uint32_t key;
    int filled;
    float sine, cosine;
} degreeTrigMemo_t;

static degreeTrigMemo_t degreeTrigMemo[1 << DEGREE_TRIG_MEMO_BITS];

// VKR_RotationTrigValue of (float)(degrees * pi/180)
static void degreeTrig(float degrees, float* sine, float* cosine)
{
    uint32_t key = floatBits(degrees);
    degreeTrigMemo_t* m = &degreeTrigMemo[memoSlot(key, DEGREE_TRIG_MEMO_BITS)];
    if (!m->filled || m->key != key)
    {
        // The radians are rounded to float before the trigonometry, so the result matches
        // VKR_RotationTrigValue called with that float.
        VKR_RotationTrigValue((float)(X(degrees) * kDegToRad), &m->sine, &m->cosine);
        m->key = key;
        m->filled = 1;
    }
    *sine = m->sine;
    *cosine = m->cosine;
}

#define ANGLE_VECTORS_MEMO_BITS 6
#define ANGLE_VECTORS_RIGHT     1
#define ANGLE_VECTORS_UP        2

typedef struct
{
    uint32_t key[3];
    int filled; // 0 empty; else 4 plus the ANGLE_VECTORS_ bits of the vectors held
    float sy, cy, sp, cp, sr, cr;
    vec3_t right, up;
} angleVectorsMemo_t;

static angleVectorsMemo_t angleVectorsMemo[1 << ANGLE_VECTORS_MEMO_BITS];

// Each of the three outputs may be null. Zero angles give forward (1, 0, 0), right (0, -1, 0) and
// up (0, 0, 1).
void AngleVectors(const vec3_t angles, vec3_t forward, vec3_t right, vec3_t up)
{
    uint32_t key[3] = {floatBits(angles[0]), floatBits(angles[1]), floatBits(angles[2])};
    angleVectorsMemo_t* m = &angleVectorsMemo[memoSlot3(key, ANGLE_VECTORS_MEMO_BITS)];
    if (!m->filled || memcmp(m->key, key, sizeof key) != 0)
    {
        degreeTrig(angles[YAW], &m->sy, &m->cy);
        degreeTrig(angles[PITCH], &m->sp, &m->cp);
        degreeTrig(angles[ROLL], &m->sr, &m->cr);
        memcpy(m->key, key, sizeof key);
        // Assigning 4, rather than adding it, drops the right and up flags of the angles that held
        // the slot before. If they stayed set, the old vectors would be returned for the new
        // angles.
        m->filled = 4;
    }
    float sy = m->sy, cy = m->cy, sp = m->sp, cp = m->cp, sr = m->sr, cr = m->cr;
    // Done on memo hits as well, so the globals match this call's angles even when nothing was
    // recomputed.
    vkrSinYaw = sy;
    vkrCosYaw = cy;
    vkrSinPitch = sp;
    vkrCosPitch = cp;
    vkrSinRoll = sr;
    vkrCosRoll = cr;

    if (forward)
    {
        // Forward is a few float products and is worked out on each request; right and up take
        // extended steps and are kept in the memo.
        forward[0] = cp * cy;
        forward[1] = cp * sy;
        forward[2] = -sp;
    }
    if (right)
    {
        // Filled in when first requested, so a caller that passes null does not pay for it, and a
        // later call with the same angles can still add it.
        if (!(m->filled & ANGLE_VECTORS_RIGHT))
        {
            m->right[0] = (float)(X(sy) * X(cr) - (X(sr) * X(sp)) * X(cy));
            m->right[1] = (float)((X(-sr) * X(sp)) * X(sy) - X(cr) * X(cy));
            m->right[2] = (float)(X(-sr) * X(cp));
            m->filled |= ANGLE_VECTORS_RIGHT;
        }
        VectorCopy(m->right, right);
    }
    if (up)
    {
        if (!(m->filled & ANGLE_VECTORS_UP))
        {
            m->up[0] = (float)(X(sy) * X(sr) + (X(sp) * X(cr)) * X(cy));
            m->up[1] = (float)((X(sp) * X(cr)) * X(sy) - X(sr) * X(cy));
            m->up[2] = cp * cr;
            m->filled |= ANGLE_VECTORS_UP;
        }
        VectorCopy(m->up, up);
    }
}

void AnglesToAxis(const vec3_t angles, vec3_t axis[3])
{
    vec3_t right;
    AngleVectors(angles, axis[0], right, axis[2]);
    // The second axis points left, the opposite of AngleVectors' right vector. Zero angles
    // therefore give the directions of axisDefault.
    VectorNegate(right, axis[1]);
}

void AxisToAngles(const vec3_t axis[3], vec3_t angles)
{
    vec3_t right, rotated;
    // The forward axis fixes pitch and yaw and leaves roll at 0. The steps below turn the second
    // axis back by these two angles, so that only roll remains in it.
    vectoangles(axis[0], angles);

    VectorCopy(axis[1], right);
    // Yaw is undone before pitch, the reverse of the order in which they make up the orientation.
    // The results alternate between two arrays because RotatePointAroundVector cannot write over
    // its input point.
    RotatePointAroundVector(rotated, axisDefault[2], right, -angles[YAW]);
    RotatePointAroundVector(right, axisDefault[1], rotated, -angles[PITCH]);

    vec3_t rightAngles;
    vectoangles(right, rightAngles);
    float roll = AngleNormalize180(rightAngles[PITCH]);
    // The elevation from vectoangles spans a quarter turn either way. A negative y means the axis
    // has rolled past that, so the angle is mirrored: 30 becomes 150 and -30 becomes -150.
    if (DotProduct(right, axisDefault[1]) < 0)
    {
        roll = roll < 0 ? -180.0f - roll : 180.0f - roll;
    }
    angles[ROLL] = -roll;
}

// ---- rotations ----

void PerpendicularVector(vec3_t dst, const vec3_t src)
{
    int pos = 0;
    float minelem = 1.0f;
    for (int i = 0; i < 3; i++)
    {
        // Starts from the axis on which src is smallest, the one least parallel to it, so the
        // projection below keeps a good length. src must be a unit vector. For (0, 0, 1) the first
        // axis wins the tie and dst is (1, 0, 0).
        if (fabsf(src[i]) < minelem)
        {
            pos = i;
            minelem = fabsf(src[i]);
        }
    }
    vec3_t tempvec = {0, 0, 0};
    tempvec[pos] = 1.0f;
    ProjectPointOnPlane(dst, tempvec, src);
    VKR_VectorNormalizeValue(dst);
}

void RotatePointAroundVector(vec3_t dst, const vec3_t dir, const vec3_t point, float degrees)
{
    vec3_t vr, vup, vf;
    VectorCopy(dir, vf);
    // dir must have unit length: the three vectors then form an orthonormal basis, which the
    // transpose used as inverse below depends on.
    PerpendicularVector(vr, dir);
    CrossProduct(vr, vf, vup);

    float m[3][3], im[3][3];
    for (int i = 0; i < 3; i++)
    {
        m[i][0] = vr[i];
        m[i][1] = vup[i];
        m[i][2] = vf[i];
    }
    for (int i = 0; i < 3; i++)
    {
        for (int j = 0; j < 3; j++)
        {
            // The transpose of an orthonormal matrix is its inverse, so im takes a point into the
            // basis around dir and m takes it back.
            im[i][j] = m[j][i];
        }
    }

    float s, c;
    degreeTrig(degrees, &s, &c);
    // The signs suit vup, which is vr cross vf and so points opposite to a right-handed second
    // axis. The outcome is a counterclockwise turn seen against dir: around (0, 0, 1), 90 degrees
    // take (1, 0, 0) to (0, 1, 0).
    float zrot[3][3] = {{c, s, 0}, {-s, c, 0}, {0, 0, 1}};

    float tmp[3][3], rot[3][3];
    MatrixMultiply(m, zrot, tmp);
    MatrixMultiply(tmp, im, rot);
    for (int i = 0; i < 3; i++)
    {
        // dst must not be the same array as point, because each element of dst needs all three of
        // point.
        dst[i] = (float)(X(rot[i][0]) * X(point[0]) + X(rot[i][1]) * X(point[1]) +
                         X(rot[i][2]) * X(point[2]));
    }
}

void RotateAroundDirection(vec3_t axis[3], float yaw)
{
    PerpendicularVector(axis[1], axis[0]);
    if (yaw != 0)
    {
        vec3_t temp;
        // The copy is needed because axis[1] is both the point to turn and the destination.
        VectorCopy(axis[1], temp);
        RotatePointAroundVector(axis[1], axis[0], temp, yaw);
    }
    CrossProduct(axis[0], axis[1], axis[2]);
}

void RotatePointAroundVertex(vec3_t pnt, float rot_x, float rot_y, float rot_z, const vec3_t origin)
{
    // The angles are in radians, unlike the degrees of RotatePointAroundVector, and take neither
    // the memo nor the extended path.
    float sx = (float)sin((double)rot_x), cx = (float)cos((double)rot_x);
    float sy = (float)sin((double)rot_y), cy = (float)cos((double)rot_y);
    float sz = (float)sin((double)rot_z), cz = (float)cos((double)rot_z);

    vec3_t p;
    VectorSubtract(pnt, origin, p);
    float x = p[0], y = p[1], z = p[2];
    // Turns about z first, then y, then x; changing the order changes the result. A rot_z of a
    // quarter turn alone moves the offset (1, 0, 0) to (0, 1, 0).
    float rz = x * cz - y * sz;
    float ry = x * sz + y * cz;
    float nx = cy * rz + z * sy;
    float ny = sx * (sy * rz - z * cy) + cx * ry;
    float nz = cx * (-sy * rz + z * cy) + sx * ry;
    pnt[0] = nx + origin[0];
    pnt[1] = ny + origin[1];
    pnt[2] = nz + origin[2];
}

void GetPerpendicularViewVector(const vec3_t point, const vec3_t p1, const vec3_t p2, vec3_t up)
{
    vec3_t v1, v2;
    VectorSubtract(point, p1, v1);
    VKR_VectorNormalizeValue(v1);
    VectorSubtract(point, p2, v2);
    VKR_VectorNormalizeValue(v2);
    // The result is normal to the plane through point, p1 and p2, and swapping p1 and p2 reverses
    // it. If the cross product is zero, as when p1 equals p2, normalising leaves up zero.
    CrossProduct(v1, v2, up);
    VKR_VectorNormalizeValue(up);
}
