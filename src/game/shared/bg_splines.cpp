// Path corners and spline paths. The menu module computes the sphere test and
// the distance walk in single precision; the server and client in extended.
#include <cstdint>
#include <cstring>

#include "bg_pmove_math.h"
#include "bg_splines.h"
#include "k_shared.h"

// Holds the level's path corners and spline paths in two fixed tables and answers questions about
// positions along them. Corners, paths and control names are added first; BG_BuildSplinePaths then
// turns the names into origins and next and prev pointers, and measures each linked path. The
// curve functions need the next pointer, and the walks along the chain also need the lengths and
// segments that this build step computes. Both tables are global, and the lookups return pointers
// into them.
pathCorner_t pathCorners[MAX_PATH_CORNERS];
int numPathCorners;
splinePath_t splinePaths[MAX_SPLINE_PATHS];
int numSplinePaths;

#if defined(BUILD_MENU)
typedef float walkReal_t;
#else
typedef kext_t walkReal_t;
#endif

// Only the counts are reset. Old entries stay in memory, but the searches stop at the counts and
// BG_AddSplinePath zeroes a slot before it is used again.
void BG_ClearSplinePaths(void)
{
    numPathCorners = 0;
    numSplinePaths = 0;
}

void BG_AddPathCorner(const char* name, const vec3_t origin)
{
    if (numPathCorners >= MAX_PATH_CORNERS)
    {
        Com_Error(ERR_DROP, "MAX PATH CORNERS (%i) hit", MAX_PATH_CORNERS);
    }
    pathCorner_t* corner = &pathCorners[numPathCorners++];
    VectorCopy(origin, corner->origin);
    K_strncpyz(corner->name, name, sizeof(corner->name));
}

// A linear search without regard to case. When two corners share a name, the one added first is
// returned.
pathCorner_t* BG_Find_PathCorner(const char* name)
{
    for (int i = 0; i < numPathCorners; i++)
    {
        if (!K_stricmp(pathCorners[i].name, name))
        {
            return &pathCorners[i];
        }
    }
    return nullptr;
}

splinePath_t* BG_AddSplinePath(const char* name, const char* target, const vec3_t origin)
{
    if (numSplinePaths >= MAX_SPLINE_PATHS)
    {
        Com_Error(ERR_DROP, "MAX SPLINES (%i) hit", MAX_SPLINE_PATHS);
    }
    splinePath_t* spline = &splinePaths[numSplinePaths++];
    // The slot may hold a path from the level before. Zeroing it drops the old next and prev
    // pointers and sets length to 0, which the walks take to mean a path that can't be entered.
    memset(spline, 0, sizeof(*spline));
    VectorCopy(origin, spline->point.origin);
    K_strncpyz(spline->point.name, name, sizeof(spline->point.name));
    K_strncpyz(spline->strTarget, target ? target : "", sizeof(spline->strTarget));
    spline->numControls = 0;
    return spline;
}

// Only the name is kept here; the control's origin is filled in by BG_BuildSplinePaths, so corners
// may be added after the controls that name them.
void BG_AddSplineControl(splinePath_t* spline, const char* name)
{
    if (spline->numControls >= MAX_SPLINE_CONTROLS)
    {
        Com_Error(ERR_DROP, "MAX SPLINE CONTROLS (%i) hit", MAX_SPLINE_CONTROLS);
    }
    K_strncpyz(spline->controls[spline->numControls].name, name, sizeof(spline->controls[0].name));
    spline->numControls++;
}

splinePath_t* BG_Find_Spline(const char* name)
{
    for (int i = 0; i < numSplinePaths; i++)
    {
        if (!K_stricmp(splinePaths[i].point.name, name))
        {
            return &splinePaths[i];
        }
    }
    return nullptr;
}

splinePath_t* BG_GetSplineData(int number, kboolean* backwards)
{
    *backwards = number < 0 ? ktrue : kfalse;
    // Widened before negating, since the negative of the lowest int doesn't fit an int. Number -3
    // gives index 2 with backwards set; number 0 gives -1 and so a null path.
    long long index = (number < 0 ? -(long long)number : (long long)number) - 1;
    if (index < 0 || index >= numSplinePaths)
    {
        return nullptr;
    }
    return &splinePaths[index];
}

// t is not limited to 0..1, so values outside it extrapolate along the line through a and b.
void VKR_SplineHeldPosition(const vec3_t a, const vec3_t b, kext_t out[3], float t)
{
    for (int i = 0; i < 3; i++)
    {
        out[i] = X(a[i]) + (X(b[i]) - X(a[i])) * X(t);
    }
}

void VKR_SplinePosition(const vec3_t a, const vec3_t b, vec3_t result, float t)
{
    // The result is written after all inputs are read, so it may be the same array as a or b, as
    // BG_CalculateSpline_r needs.
    kext_t held[3];
    VKR_SplineHeldPosition(a, b, held, t);
    result[0] = (float)held[0];
    result[1] = (float)held[1];
    result[2] = (float)held[2];
}

// Repeated interpolation between neighbours (de Casteljau), stopped one step early. Interpolating
// the returned pair at the same t gives the curve point, and their difference gives the curve's
// direction there, so one call serves both position and angles.
kboolean BG_CalculateSpline_r(const splinePath_t* spline, vec3_t out1, vec3_t out2, float t)
{
    if (!spline->next)
    {
        return kfalse;
    }
    // Room for the path's own point, its controls and the next path's point.
    vec3_t points[2 + MAX_SPLINE_CONTROLS];
    int count = 0;
    VectorCopy(spline->point.origin, points[0]);
    count++;
    for (int i = 0; i < spline->numControls; i++)
    {
        VectorCopy(spline->controls[i].origin, points[count]);
        count++;
    }
    VectorCopy(spline->next->point.origin, points[count]);
    count++;

    // Each pass turns count points into count - 1. With four controls there are six points, so
    // four passes leave the final pair; with no controls the two end points are returned as they
    // are.
    while (count > 2)
    {
        for (int i = 0; i < count - 1; i++)
        {
            // Overwriting in place works because the loop runs upwards: points[i + 1] still holds
            // its value from the previous pass when points[i] is replaced.
            VKR_SplinePosition(points[i], points[i + 1], points[i], t);
        }
        count--;
    }
    VectorCopy(points[0], out1);
    VectorCopy(points[1], out2);
    return ktrue;
}

// the curve point at t (the path must have a next path)
static void splinePoint(const splinePath_t* spline, float t, vec3_t out)
{
    vec3_t pa, pb;
    BG_CalculateSpline_r(spline, pa, pb, t);
    VKR_SplinePosition(pa, pb, out, t);
}

static float distanceExt(const vec3_t a, const vec3_t b)
{
    kext_t dx = X(b[0]) - X(a[0]);
    kext_t dy = X(b[1]) - X(a[1]);
    kext_t dz = X(b[2]) - X(a[2]);
    return (float)kext_sqrt(dx * dx + dy * dy + dz * dz);
}

float BG_SplineLength(const splinePath_t* pSpline)
{
    if (!pSpline->next)
    {
        return 0;
    }
    const float step = 0.01f;
    float length = 0;
    vec3_t last, current;
    bool first = true;
    for (float t = 0; t <= 1; t = (float)(X(t) + X(step)))
    {
        splinePoint(pSpline, t, current);
        // The first sample has no point before it to measure from.
        if (!first)
        {
            length += distanceExt(last, current);
        }
        VectorCopy(current, last);
        first = false;
    }
    return length;
}

// The segments split the parameter evenly, not the distance: segment 4 starts at t = 0.25 whatever
// its length. Code that turns a parameter into a segment index relies on this.
void BG_ComputeSegments(splinePath_t* pSpline)
{
    if (!pSpline->next)
    {
        return;
    }
    for (int i = 0; i < MAX_SPLINE_SEGMENTS; i++)
    {
        splineSegment_t* seg = &pSpline->segments[i];
        vec3_t end;
        // The cast keeps this from being an integer division, which would give 0 for every i below
        // 16.
        splinePoint(pSpline, (float)i / MAX_SPLINE_SEGMENTS, seg->start);
        splinePoint(pSpline, (float)(i + 1) / MAX_SPLINE_SEGMENTS, end);
        // The length is stored apart because v_norm keeps only the direction after it is
        // normalized.
        seg->length = distanceExt(seg->start, end);
        VectorSubtract(end, seg->start, seg->v_norm);
        VectorNormalize(seg->v_norm);
    }
}

void BG_BuildSplinePaths(void)
{
    for (int i = 0; i < numSplinePaths; i++)
    {
        splinePath_t* spline = &splinePaths[i];
        // A path without a target ends its chain: it keeps a null next, a length of 0 and no
        // segments.
        if (!spline->strTarget[0])
        {
            continue;
        }
        for (int j = 0; j < spline->numControls; j++)
        {
            pathCorner_t* corner = BG_Find_PathCorner(spline->controls[j].name);
            if (!corner)
            {
                // A missing corner is only reported. The path is still built, with this control at
                // the zero origin it was given when the path was added.
                Com_Printf("^1Cant find control point (%s) for spline (%s)\n",
                           spline->controls[j].name, spline->point.name);
            }
            else
            {
                VectorCopy(corner->origin, spline->controls[j].origin);
            }
        }
        spline->next = BG_Find_Spline(spline->strTarget);
        if (!spline->next)
        {
            Com_Printf("^1Cant find target point (%s) for spline (%s)\n", spline->strTarget,
                       spline->point.name);
            continue;
        }
        // Both calls sample the curve, so they must come after the control origins and next are
        // set.
        spline->length = BG_SplineLength(spline);
        BG_ComputeSegments(spline);
    }
    // A second pass over the finished links. If several paths lead to the same one, its prev is
    // the last of them in table order.
    for (int i = 0; i < numSplinePaths; i++)
    {
        if (splinePaths[i].next)
        {
            splinePaths[i].next->prev = &splinePaths[i];
        }
    }
}

static bool unusableLength(const splinePath_t* spline)
{
    // The lengths are used as divisors in BG_TraverseSpline. The second test is true only for NaN,
    // which is unequal to itself.
    return spline->length == 0 || spline->length != spline->length;
}

// Moves a parameter that lies outside 0..1 onto the neighbouring path it falls in, keeping the
// distance travelled rather than the parameter. Both arguments are changed on the way, even when
// kfalse is returned, so callers should pass copies and use them only on ktrue.
kboolean BG_TraverseSpline(float* deltaTime, splinePath_t** pSpline)
{
    while (*deltaTime > 1)
    {
        *deltaTime -= 1;
        // The overshoot becomes a distance, then a share of the next path. A parameter of 1.5 on a
        // path of length 100 is 50 units past the end, which is 0.25 on a next path of length 200.
        float dist = *deltaTime * (*pSpline)->length;
        splinePath_t* next = (*pSpline)->next;
        // A path without a next path has length 0, so the walk can't step onto the last point of a
        // chain.
        if (!next || unusableLength(next))
        {
            return kfalse;
        }
        *pSpline = next;
        *deltaTime = dist / next->length;
    }
    if (*deltaTime >= 0)
    {
        return ktrue;
    }
    while (*deltaTime < 0)
    {
        // The same backwards: -0.25 on a length of 200 is 50 units before the start, which is 0.5
        // on a previous path of length 100.
        float dist = -*deltaTime * (*pSpline)->length;
        splinePath_t* prev = (*pSpline)->prev;
        if (!prev || unusableLength(prev))
        {
            return kfalse;
        }
        *pSpline = prev;
        *deltaTime = 1 - dist / prev->length;
    }
    return ktrue;
}

// both roots, in distance units along the segment's line (t0 >= t1)
static bool raySphere(walkReal_t radius, const vec3_t origin, const splineSegment_t* path,
                      walkReal_t* t0, walkReal_t* t1)
{
    walkReal_t d[3];
    for (int i = 0; i < 3; i++)
    {
        d[i] = (walkReal_t)path->start[i] - (walkReal_t)origin[i];
    }
    // The quadratic's leading term is 1 because v_norm has unit length. With the start 10 units
    // before the centre and a radius of 5, b is -20, c is 75 and disc is 100, so the roots are 15
    // and 5.
    walkReal_t b = 2 * (d[0] * (walkReal_t)path->v_norm[0] + d[1] * (walkReal_t)path->v_norm[1] +
                        d[2] * (walkReal_t)path->v_norm[2]);
    walkReal_t c = (d[0] * d[0] + d[1] * d[1] + d[2] * d[2]) - radius * radius;
    walkReal_t disc = b * b - 4 * c;
    // The line passes the sphere by. The test is for the whole line, so callers must check that a
    // root lies on the segment.
    if (disc < 0)
    {
        return false;
    }
    walkReal_t s = (walkReal_t)(float)kext_sqrt((kext_t)disc);
    *t0 = (s - b) / 2;
    *t1 = (-b - s) / 2;
    return true;
}

// On a miss t0 and t1 are left unwritten.
kboolean BG_RaySphereIntersection(const vec3_t origin, const splineSegment_t* path, float* t0,
                                  float* t1, float radius)
{
    walkReal_t r0, r1;
    if (!raySphere((walkReal_t)radius, origin, path, &r0, &r1))
    {
        return kfalse;
    }
    *t0 = (float)r0;
    *t1 = (float)r1;
    return ktrue;
}

static inline bool inUnit(walkReal_t f)
{
    // Also rejects the infinity or NaN that comes from dividing by a segment length of 0, since
    // one of the comparisons then fails.
    return f >= 0 && f <= 1;
}

// The table slot of a path of the chain, or -1 for one outside the table.
static int tableSlot(const splinePath_t* path)
{
    return path >= splinePaths && path < splinePaths + MAX_SPLINE_PATHS ? (int)(path - splinePaths)
                                                                        : -1;
}

// Where the chain, walked from the parameter on, meets the sphere of |radius|
// around result. A chain that comes back on itself is walked once around at most:
// the walk ends on the segment it started from, or on entering a path it has
// walked already. Returns the number of segments looked at after the first.
int BG_LinearPathSearch(splinePath_t** pSpline, float* deltaTime, vec3_t result, float radius)
{
    // A radius of 0 walks forward.
    const bool forward = radius >= 0;
    const walkReal_t r = (walkReal_t)(radius < 0 ? -radius : radius);

    // Splits the parameter into a segment and the share of it already passed: 0.3 gives 4.8, so k
    // is 4 and f is 0.8. A parameter of 1 gives k = 16, which becomes the end of segment 15.
    int k = VKR_TruncateNativeInteger(kext_floor(X(16) * X(*deltaTime)));
    float f = (float)(X(16) * X(*deltaTime) - (kext_t)k);
    int s = k < MAX_SPLINE_SEGMENTS - 1 ? k : MAX_SPLINE_SEGMENTS - 1;
    if (k > MAX_SPLINE_SEGMENTS - 1)
    {
        f = 1;
    }
    if (s < 0)
    {
        s = 0; // a parameter before the path starts on its first segment
    }

    splinePath_t* path = *pSpline;
    walkReal_t taken = 0;
    bool found = false;
    const splineSegment_t* seg = &path->segments[s];
    walkReal_t t0, t1;
    if (raySphere(r, result, seg, &t0, &t1))
    {
        walkReal_t f0 = t0 / (walkReal_t)seg->length;
        walkReal_t f1 = (walkReal_t)(float)(t1 / (walkReal_t)seg->length);
        if (forward)
        {
            f0 = (walkReal_t)(float)f0;
            // On the first segment only a crossing beyond f counts. The -1 fails inUnit and sends
            // the walk on to the next segment.
            if (f0 > f)
            {
                taken = f0;
            }
            else
            {
                taken = f1 > f ? f1 : -1;
            }
        }
        else
        {
            // Backwards the crossing must lie before f: with f at 0.5 and roots at 0.7 and 0.2,
            // the one at 0.2 is taken.
            if (f0 < f)
            {
                taken = f0;
            }
            else
            {
                taken = f1 < f ? f1 : -1;
            }
        }
        found = inUnit(taken);
    }

    // paths entered so far, by table slot; the first is entered at its segment s
    uint64_t entered[MAX_SPLINE_PATHS / 64] = {};
    splinePath_t* const first = path;
    const int firstSegment = s;
    const int firstSlot = tableSlot(first);
    if (firstSlot >= 0)
    {
        entered[firstSlot / 64] |= (uint64_t)1 << (firstSlot % 64);
    }
    bool lastLap = false; // back on the first path: up to its first segment
    int steps = 0;
    // paths outside the table are not marked: a cap ends a walk on a loop of them
    while (!found && steps < MAX_SPLINE_PATHS * MAX_SPLINE_SEGMENTS)
    {
        if (lastLap && s == firstSegment)
        {
            return steps;
        }
        // Running off either end of a path moves on to its neighbour, entered at the end nearest
        // to the path just left.
        if (forward ? ++s >= MAX_SPLINE_SEGMENTS : --s < 0)
        {
            splinePath_t* following = forward ? path->next : path->prev;
            if (!following)
            {
                return steps;
            }
            path = following;
            s = forward ? 0 : MAX_SPLINE_SEGMENTS - 1;
            const int slot = tableSlot(path);
            // Tested before the table of entered paths, where the first path is already marked.
            // Otherwise coming back to it would end the walk before the segments ahead of the
            // starting one were looked at.
            if (path == first)
            {
                lastLap = true;
            }
            else if (slot >= 0)
            {
                uint64_t bit = (uint64_t)1 << (slot % 64);
                if (entered[slot / 64] & bit)
                {
                    return steps;
                }
                entered[slot / 64] |= bit;
            }
        }
        steps++;
        seg = &path->segments[s];
        if (!raySphere(r, result, seg, &t0, &t1))
        {
            continue;
        }
        walkReal_t f0 = t0 / (walkReal_t)seg->length;
        walkReal_t f1 = (walkReal_t)(float)(t1 / (walkReal_t)seg->length);
        if (forward)
        {
            f0 = (walkReal_t)(float)f0;
            // The whole segment now lies ahead, so f is no longer compared. The larger root, where
            // the walk leaves the sphere, is preferred if it is on the segment.
            taken = (f1 < f0 && inUnit(f0)) ? f0 : f1;
        }
        else
        {
            // Backwards the walk leaves the sphere at the smaller root, which is f1 unless
            // rounding has swapped two nearly equal values.
            taken = (f0 < f1 && inUnit(f0)) ? f0 : f1;
        }
        found = inUnit(taken);
    }
    // Without a crossing the path, the parameter and result all stay as the caller passed them.
    if (!found)
    {
        return steps;
    }

    *deltaTime = (float)(((walkReal_t)s + taken) / MAX_SPLINE_SEGMENTS);
    for (int i = 0; i < 3; i++)
    {
        result[i] = (float)((walkReal_t)seg->start[i] +
                            (walkReal_t)seg->v_norm[i] * (taken * (walkReal_t)seg->length));
    }
    *pSpline = path;
    return steps;
}

void BG_LinearPathOrigin2(splinePath_t** pSpline, float* deltaTime, vec3_t result,
                          kboolean backwards, float radius)
{
    (void)backwards; // the sign of the radius sets the direction
    BG_LinearPathSearch(pSpline, deltaTime, result, radius);
}
