// Path corners and spline paths: the named points maps place, the chain of
// curved paths built from them at level start, the curve (repeated linear
// interpolation over two to six points), its 16 straight segments and the
// walks along the chain.
#pragma once

#include "k_math.h"

#define MAX_PATH_CORNERS    512
#define MAX_SPLINE_PATHS    512
#define MAX_SPLINE_CONTROLS 4
#define MAX_SPLINE_SEGMENTS 16

typedef struct
{
    char name[64];
    vec3_t origin;
} pathCorner_t;

typedef struct
{
    vec3_t start;
    vec3_t v_norm;
    float length;
} splineSegment_t;

typedef struct splinePath_s
{
    pathCorner_t point;
    char strTarget[64];
    struct splinePath_s* next;
    struct splinePath_s* prev;
    pathCorner_t controls[MAX_SPLINE_CONTROLS];
    int numControls;
    splineSegment_t segments[MAX_SPLINE_SEGMENTS];
    float length;
    kboolean isStart;
    kboolean isEnd;
} splinePath_t;

extern pathCorner_t pathCorners[MAX_PATH_CORNERS];
extern int numPathCorners;
extern splinePath_t splinePaths[MAX_SPLINE_PATHS];
extern int numSplinePaths;

void BG_AddPathCorner(const char* name, const vec3_t origin);
pathCorner_t* BG_Find_PathCorner(const char* name);
splinePath_t* BG_AddSplinePath(const char* name, const char* target, const vec3_t origin);
void BG_AddSplineControl(splinePath_t* spline, const char* name);
splinePath_t* BG_Find_Spline(const char* name);
void BG_BuildSplinePaths(void);
// empties both tables (a new level)
void BG_ClearSplinePaths(void);

// a spline number: path index + 1, negated to run backwards; 0 is none
splinePath_t* BG_GetSplineData(int number, kboolean* backwards);
// the last pair of the interpolation at t; false (nothing written) without a next path
kboolean BG_CalculateSpline_r(const splinePath_t* spline, vec3_t out1, vec3_t out2, float t);
float BG_SplineLength(const splinePath_t* pSpline);
void BG_ComputeSegments(splinePath_t* pSpline);
kboolean BG_TraverseSpline(float* deltaTime, splinePath_t** pSpline);
kboolean BG_RaySphereIntersection(const vec3_t origin, const splineSegment_t* path, float* t0,
                                  float* t1, float radius);
void BG_LinearPathOrigin2(splinePath_t** pSpline, float* deltaTime, vec3_t result,
                          kboolean backwards, float radius);
// the walk of BG_LinearPathOrigin2; returns the number of segments it looked at
// after the first
int BG_LinearPathSearch(splinePath_t** pSpline, float* deltaTime, vec3_t result, float radius);

// a + (b - a) x t, kept in extended precision or converted to float
void VKR_SplineHeldPosition(const vec3_t a, const vec3_t b, kext_t out[3], float t);
void VKR_SplinePosition(const vec3_t a, const vec3_t b, vec3_t result, float t);
