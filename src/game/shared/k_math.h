// Vector, angle, matrix, plane and bounds arithmetic, the seeded random stream,
// the 162 byte-encoded directions and the colour tables.
//
// Server and client must compute the same results, so the sensitive steps run
// in the platform's widest type (kext_t) and round to float only at the points
// the functions below name; the functions ending in Value keep their result in
// extended precision. Everything else is plain float arithmetic.
#pragma once

#include "host_records.h"
#include "k_ext.h"

#ifndef M_PI
#define M_PI 3.14159265358979323846
#endif

#define PITCH 0
#define YAW   1
#define ROLL  2

#define NUMVERTEXNORMALS 162

extern const vec3_t vec3_origin;
extern const vec3_t axisDefault[3];
extern const vec3_t bytedirs[NUMVERTEXNORMALS];

// sines and cosines of the last AngleVectors call
extern float vkrSinYaw, vkrCosYaw, vkrSinPitch, vkrCosPitch, vkrSinRoll, vkrCosRoll;

// ---- colours ----

extern vec4_t colorBlack, colorRed, colorGreen, colorBlue, colorYellow, colorOrange, colorMagenta,
    colorCyan, colorWhite, colorLtGrey, colorMdGrey, colorDkGrey, colorMdRed, colorMdGreen,
    colorDkGreen, colorMdCyan, colorMdYellow, colorMdOrange, colorMdBlue;
extern vec4_t clrBrown, clrBrownDk, clrBrownLine, clrBrownLineFull, clrBrownText, clrBrownTextLt,
    clrBrownTextLt2, clrBrownTextDk2, clrBrownTextDk;

// the colour of a colour-code character
extern vec4_t g_color_table[32];
#define ColorIndex(c) (((c) - '0') & 31)

// ---- float vector macros ----

#define DotProduct(x, y) ((x)[0] * (y)[0] + (x)[1] * (y)[1] + (x)[2] * (y)[2])
#define VectorSubtract(a, b, c)                                                                    \
    ((c)[0] = (a)[0] - (b)[0], (c)[1] = (a)[1] - (b)[1], (c)[2] = (a)[2] - (b)[2])
#define VectorAdd(a, b, c)                                                                         \
    ((c)[0] = (a)[0] + (b)[0], (c)[1] = (a)[1] + (b)[1], (c)[2] = (a)[2] + (b)[2])
#define VectorCopy(a, b)     ((b)[0] = (a)[0], (b)[1] = (a)[1], (b)[2] = (a)[2])
#define VectorScale(v, s, o) ((o)[0] = (v)[0] * (s), (o)[1] = (v)[1] * (s), (o)[2] = (v)[2] * (s))
#define VectorMA(v, s, b, o)                                                                       \
    ((o)[0] = (v)[0] + (b)[0] * (s), (o)[1] = (v)[1] + (b)[1] * (s), (o)[2] = (v)[2] + (b)[2] * (s))
#define VectorClear(a)            ((a)[0] = (a)[1] = (a)[2] = 0)
#define VectorNegate(a, b)        ((b)[0] = -(a)[0], (b)[1] = -(a)[1], (b)[2] = -(a)[2])
#define VectorSet(v, x, y, z)     ((v)[0] = (x), (v)[1] = (y), (v)[2] = (z))
#define Vector4Set(v, x, y, z, n) ((v)[0] = (x), (v)[1] = (y), (v)[2] = (z), (v)[3] = (n))
#define Vector4Copy(a, b)         ((b)[0] = (a)[0], (b)[1] = (a)[1], (b)[2] = (a)[2], (b)[3] = (a)[3])

vec_t _DotProduct(const vec3_t v1, const vec3_t v2);
void _VectorSubtract(const vec3_t veca, const vec3_t vecb, vec3_t out);
void _VectorAdd(const vec3_t veca, const vec3_t vecb, vec3_t out);
void _VectorCopy(const vec3_t in, vec3_t out);
void _VectorScale(const vec3_t in, float scale, vec3_t out);
void _VectorMA(const vec3_t veca, float scale, const vec3_t vecb, vec3_t vecc);

// ---- integer conversion and random stream ----

// Truncation toward zero; -2147483648 for NaN or a value outside the 32-bit range.
int VKR_TruncateNativeInteger(kext_t value);
// A wide integer held to the 32-bit range.
int VKR_HoldToInt(long long value);
// A float another program sent (a server's record, string or command) as a whole number:
// toward zero, held to the 32-bit range, 0 for NaN.
int VKR_HoldFloatToInt(double value);

int K_rand(int* seed);
float K_random(int* seed);
float K_crandom(int* seed);

// ---- single precision ----

void CrossProduct(const vec3_t v1, const vec3_t v2, vec3_t cross);
vec_t VectorLength(const vec3_t v);
vec_t VectorLengthSquared(const vec3_t v);
vec_t Distance(const vec3_t p1, const vec3_t p2);
vec_t DistanceSquared(const vec3_t p1, const vec3_t p2);
vec_t VectorDistance(const vec3_t v1, const vec3_t v2);
vec_t VectorDistanceSquared(const vec3_t v1, const vec3_t v2);
void VectorInverse(vec3_t v);
void Vector4Scale(const vec4_t in, vec_t scale, vec4_t out);
int VectorCompare(const vec3_t v1, const vec3_t v2);
void VectorRotate(const vec3_t in, const vec3_t matrix[3], vec3_t out);
void MakeNormalVectors(const vec3_t forward, vec3_t right, vec3_t up);
signed char ClampChar(int i);
signed short ClampShort(int i);
float K_fabs(float f);
int K_log2(int val);
unsigned ColorBytes3(float r, float g, float b);
unsigned ColorBytes4(float r, float g, float b, float a);
float NormalizeColor(const vec3_t in, vec3_t out);
void AxisClear(vec3_t axis[3]);
void AxisCopy(const vec3_t in[3], vec3_t out[3]);
void ClearBounds(vec3_t mins, vec3_t maxs);
void AddPointToBounds(const vec3_t v, vec3_t mins, vec3_t maxs);
kboolean PointInBounds(const vec3_t v, const vec3_t mins, const vec3_t maxs);
void SetPlaneSignbits(cplane_t* out);
int BoxOnPlaneSide(const vec3_t emins, const vec3_t emaxs, const cplane_t* p);
kboolean PlaneFromPoints(vec4_t plane, const vec3_t a, const vec3_t b, const vec3_t c);

// ---- extended precision, result kept extended ----

kext_t VKR_VectorLengthSquaredValue(const vec3_t v);
kext_t VKR_VectorLengthValue(const vec3_t v);
kext_t VKR_PlanarLengthValue(const vec3_t v); // x and y only
kext_t VKR_DistanceSquaredValue(const vec3_t p1, const vec3_t p2);
kext_t VKR_VectorNormalizeValue(vec3_t v);
kext_t VKR_AngleSubtractValue(float a1, float a2);
kext_t VKR_VectorYawValue(const vec3_t vec);
kext_t VKR_ReciprocalSquareRootValue(float number);
kext_t VKR_DistanceFromLineSquaredValue(const vec3_t p, const vec3_t lp1, const vec3_t lp2);
// sine and cosine of an angle in radians, each rounded to float
void VKR_RotationTrigValue(float radians, float* sine, float* cosine);

// float results of the extended steps
vec_t VectorNormalize(vec3_t v);
vec_t VectorNormalize2(const vec3_t v, vec3_t out);
void VectorNormalizeFast(vec3_t v);
float vectoyaw(const vec3_t vec);
float AngleSubtract(float a1, float a2);
void AnglesSubtract(const vec3_t v1, const vec3_t v2, vec3_t v3);
float DistanceFromLineSquared(const vec3_t p, const vec3_t lp1, const vec3_t lp2);
float K_rsqrt(float number);
float RadiusFromBounds(const vec3_t mins, const vec3_t maxs);
void LerpPosition(const vec3_t start, const vec3_t end, float frac, vec3_t out);
float LerpAngle(float from, float to, float frac);
void MatrixMultiply(const float in1[3][3], const float in2[3][3], float out[3][3]);
void ProjectPointOnPlane(vec3_t dst, const vec3_t p, const vec3_t normal);
void ProjectPointOntoVector(const vec3_t point, const vec3_t vStart, const vec3_t vEnd,
                            vec3_t vProj);
void ProjectPointOntoVectorBounded(const vec3_t point, const vec3_t vStart, const vec3_t vEnd,
                                   vec3_t vProj);
float DistanceFromVectorSquared(const vec3_t p, const vec3_t lp1, const vec3_t lp2);
int DirToByte(const vec3_t dir);
void ByteToDir(int b, vec3_t dir);

// ---- angles ----

float AngleMod(float a);
float AngleNormalize360(float angle);
float AngleNormalize180(float angle);
float AngleDelta(float angle1, float angle2);
float AngleNormalize2Pi(float angle);
void vectoangles(const vec3_t value1, vec3_t angles);
void AngleVectors(const vec3_t angles, vec3_t forward, vec3_t right, vec3_t up);
void AnglesToAxis(const vec3_t angles, vec3_t axis[3]);
void AxisToAngles(const vec3_t axis[3], vec3_t angles);

// ---- rotations ----

void RotatePointAroundVector(vec3_t dst, const vec3_t dir, const vec3_t point, float degrees);
void PerpendicularVector(vec3_t dst, const vec3_t src);
void RotateAroundDirection(vec3_t axis[3], float yaw);
void RotatePointAroundVertex(vec3_t pnt, float rot_x, float rot_y, float rot_z,
                             const vec3_t origin);
void GetPerpendicularViewVector(const vec3_t point, const vec3_t p1, const vec3_t p2, vec3_t up);
