/*
 * Turns lists of outward-facing planes into closed convex brushes and sweeps boxes through them to
 * find where a move stops. A brush is completed once, which works out its bounds and adds the
 * bevels, and the world's index then copies those bounds into flat arrays. A trace moves into the
 * model's space, picks the brushes whose bounds meet the move, and clips the move against their
 * planes one brush after another. All of them work on the same trace result, whose fraction can
 * only shrink, so it must hold its starting value before the first brush. Brush order and plane
 * order decide ties, so the quick paths keep the order of the plain ones.
 */
#include "host_geometry.h"

#include <cmath>
#include <cstdio>

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace
{
// traces stop this far (in plane distance) before a surface, so a box resting on a floor
// does not start the next trace inside it
const float kSurfaceClipEpsilon = 0.125f;
// How far a corner may lie from a plane and still count as on it; corners closer together than
// this on every axis are taken as one.
const double kOnPlaneEpsilon = 0.01;
// Distance of the helper planes that close an open brush. A real brush has to keep its corners
// more than one unit inside it.
const double kWorldLimit = 65536.0;

double dot3(const double* a, const double* b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

void cross3(const double* a, const double* b, double* out)
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

// Double precision copy of a plane. A point x is behind it, on the brush's side, when n·x is at
// most d.
struct DPlane
{
    double n[3];
    double d;
};

// Cramer's rule with cross products. For x = 1, y = 2 and z = 3 the determinant is 1 and the point
// is (1, 2, 3). The determinant is near zero when two planes are parallel or all three run along
// one direction; then there is no single point and `out` is left alone.
bool intersect3(const DPlane& a, const DPlane& b, const DPlane& c, double* out)
{
    double bc[3], ca[3], ab[3];
    cross3(b.n, c.n, bc);
    cross3(c.n, a.n, ca);
    cross3(a.n, b.n, ab);
    double det = dot3(a.n, bc);
    if (std::fabs(det) < 1e-9)
        return false;
    for (int i = 0; i < 3; i++)
        out[i] = (a.d * bc[i] + b.d * ca[i] + c.d * ab[i]) / det;
    return true;
}

// Boxes that only touch overlap. A bound that is not a number fails both comparisons, so it counts
// as overlapping and the brush is still tested.
bool boxesOverlap(const float* amins, const float* amaxs, const float* bmins, const float* bmaxs)
{
    for (int i = 0; i < 3; i++)
        if (amins[i] > bmaxs[i] || amaxs[i] < bmins[i])
            return false;
    return true;
}
// Whether each axial face of the brush's bounds is one of its planes, within a small part of
// the margin a skipped trace keeps from the bounds.
bool boundedByItsBox(const HostBrush& brush)
{
    for (int axis = 0; axis < 3; axis++)
        for (int sign = -1; sign <= 1; sign += 2)
        {
            // The low face points down its axis, so its distance is the negated bound: a low side
            // at 8 gives -8.
            const float bound = sign > 0 ? brush.maxs[axis] : -brush.mins[axis];
            bool found = false;
            for (const HostPlane& p : brush.planes)
            {
                bool axial = true;
                for (int i = 0; i < 3; i++)
                    axial = axial && p.normal[i] == (i == axis ? (float)sign : 0.0f);
                if (axial && std::fabs(p.dist - bound) <= 0.25f)
                    found = true;
            }
            if (!found)
                return false;
        }
    return true;
}
} // namespace

// Completes a brush in place and returns an empty string, or the reason it is refused. `optional`
// marks planes that may be dropped quietly when they bound nothing; planes past its end are
// required. The plane list changes only on success. Run it once per brush: the bevels it adds
// would count as required planes in a second run, and one touching fewer than three corners would
// be refused.
std::string HostFinishBrush(HostBrush& brush, const std::vector<bool>& optional)
{
    const size_t n = brush.planes.size();
    // A tetrahedron, with four faces, is the smallest closed solid.
    if (n < 4)
        return "a brush needs at least 4 planes";
    std::vector<DPlane> planes;
    for (const HostPlane& p : brush.planes)
    {
        DPlane dp;
        for (int i = 0; i < 3; i++)
            dp.n[i] = p.normal[i];
        dp.d = p.dist;
        planes.push_back(dp);
    }
    // far limit planes turn an open brush into a closed one whose corners give it away
    for (int axis = 0; axis < 3; axis++)
        for (int sign = -1; sign <= 1; sign += 2)
        {
            // These come after the brush's own planes, so an index below n still names the same
            // plane in both lists.
            DPlane dp = {{0, 0, 0}, kWorldLimit};
            dp.n[axis] = sign;
            planes.push_back(dp);
        }
    // Every three planes are tried as a corner. A six-sided brush has 12 planes here, which makes
    // 220 triples, each tested against all 12, so the cost climbs steeply with the number of
    // planes.
    std::vector<std::vector<double>> verts;
    for (size_t i = 0; i < planes.size(); i++)
        for (size_t j = i + 1; j < planes.size(); j++)
            for (size_t k = j + 1; k < planes.size(); k++)
            {
                double v[3];
                if (!intersect3(planes[i], planes[j], planes[k], v))
                    continue;
                bool inside = true;
                // The tolerance is needed because rounding can put a corner slightly in front of
                // the very planes it was worked out from.
                for (const DPlane& p : planes)
                    if (dot3(p.n, v) - p.d > kOnPlaneEpsilon)
                    {
                        inside = false;
                        break;
                    }
                if (!inside)
                    continue;
                // More than three planes can meet in one point, as at the tip of a pyramid.
                // Counting that point several times would let a plane that touches only the tip
                // pass as a face below.
                bool seen = false;
                for (const auto& w : verts)
                    if (std::fabs(w[0] - v[0]) < kOnPlaneEpsilon &&
                        std::fabs(w[1] - v[1]) < kOnPlaneEpsilon &&
                        std::fabs(w[2] - v[2]) < kOnPlaneEpsilon)
                        seen = true;
                if (!seen)
                    verts.push_back({v[0], v[1], v[2]});
            }
    if (verts.size() < 4)
        return "the planes enclose no volume (empty brush)";
    for (const auto& v : verts)
        for (int i = 0; i < 3; i++)
            if (std::fabs(v[(size_t)i]) >= kWorldLimit - 1.0)
                return "the planes do not close the brush (open on one side)";

    // A real face holds at least three corners. On a cube from 0 to 16, a further plane at x = 20
    // touches none, and one laid along an edge touches two; neither is kept.
    std::vector<HostPlane> kept;
    for (size_t p = 0; p < n; p++)
    {
        int onPlane = 0;
        for (const auto& v : verts)
            if (std::fabs(dot3(planes[p].n, v.data()) - planes[p].d) < kOnPlaneEpsilon)
                onPlane++;
        if (onPlane >= 3)
            kept.push_back(brush.planes[p]);
        else if (p >= optional.size() || !optional[p])
        {
            char buf[160];
            std::snprintf(buf, sizeof(buf),
                          "plane %d (%g %g %g) does not bound the brush: the brush is not convex "
                          "or the plane lies outside it",
                          (int)p + 1, brush.planes[p].normal[0], brush.planes[p].normal[1],
                          brush.planes[p].normal[2]);
            return buf;
        }
    }
    // Starts inside out, so the first corner sets both ends.
    double lo[3] = {kWorldLimit, kWorldLimit, kWorldLimit};
    double hi[3] = {-kWorldLimit, -kWorldLimit, -kWorldLimit};
    for (const auto& v : verts)
        for (int i = 0; i < 3; i++)
        {
            lo[i] = std::fmin(lo[i], v[(size_t)i]);
            hi[i] = std::fmax(hi[i], v[(size_t)i]);
        }
    for (int i = 0; i < 3; i++)
    {
        // A slab 0.005 thick gets this far: its upper and lower corners merge into four, which
        // satisfies the corner count, and both faces find all four within the tolerance.
        if (hi[i] - lo[i] < 0.01)
            return "the brush is flat";
        brush.mins[i] = (float)lo[i];
        brush.maxs[i] = (float)hi[i];
    }
    brush.planes = kept;
    // Has to be asked before the bevels go in. They supply the missing axial faces, and the answer
    // would no longer tell a box-like brush from a slanted one.
    brush.boxBounded = boundedByItsBox(brush);
    // axial bevels keep box traces from slipping past slanted brushes at their bounds
    for (int axis = 0; axis < 3; axis++)
        for (int sign = -1; sign <= 1; sign += 2)
        {
            bool have = false;
            // With a unit normal, a component of exactly 1 or -1 leaves the other two zero, so one
            // comparison is enough.
            for (const HostPlane& p : brush.planes)
                if (p.normal[axis] == (float)sign)
                    have = true;
            if (have)
                continue;
            // A wedge that peaks at z = 32 without a flat top gets the plane (0, 0, 1) at distance
            // 32. It cuts nothing off the brush, since every corner is already behind it.
            HostPlane bevel;
            bevel.normal[axis] = (float)sign;
            bevel.dist = sign > 0 ? brush.maxs[axis] : -brush.mins[axis];
            bevel.bevel = true;
            brush.planes.push_back(bevel);
        }
    return std::string();
}

// Fills the planes low face then high face, for x, y and z in turn. isAxialBox() and the traces
// that work axis by axis rely on this order. A box from 8 to 24 on x gives (-1, 0, 0) at -8 and
// (1, 0, 0) at 24.
void HostBoxPlanes(const float* mins, const float* maxs, HostPlane planes[6])
{
    int i = 0;
    for (int axis = 0; axis < 3; axis++)
        for (int sign = -1; sign <= 1; sign += 2)
        {
            HostPlane& p = planes[i++];
            // Clears whatever the caller's array held, so the two other normal components and the
            // flags do not carry over.
            p = HostPlane();
            p.normal[axis] = (float)sign;
            p.dist = sign > 0 ? maxs[axis] : -mins[axis];
        }
}

// Needs no HostFinishBrush(): six axial faces close the brush and leave no bevel to add. The
// bounds are taken as given, without checking that mins lie below maxs.
HostBrush HostBoxBrush(const float* mins, const float* maxs, int contents)
{
    HostBrush b;
    b.contents = contents;
    HostPlane planes[6];
    HostBoxPlanes(mins, maxs, planes);
    b.planes.assign(planes, planes + 6);
    for (int i = 0; i < 3; i++)
    {
        b.mins[i] = mins[i];
        b.maxs[i] = maxs[i];
    }
    // Comes out false when a bound is infinite or not a number, since no face then matches it.
    b.boxBounded = boundedByItsBox(b);
    return b;
}

namespace
{
// The part of a move inside a convex volume, narrowed plane by plane.
struct ClipSpan
{
    // Stays at -1 until the move crosses a plane inwards; stopsSooner() reads that as never having
    // entered.
    float enterFrac = -1.0f;
    // The earliest point at which the move passes out through a plane.
    float leaveFrac = 1.0f;
    // The start is in front of at least one plane, so it is outside the volume.
    bool startOut = false;
    // The end is in front of at least one plane, so the move does not finish inside.
    bool getOut = false;

    // Narrows the span by a plane the move's start and end lie d1 and d2 in front of; false
    // when the move stays wholly in front of it (the volume is missed). `entered`: the move
    // now enters by this plane.
    bool narrow(float d1, float d2, bool& entered)
    {
        entered = false;
        // A point exactly on a plane is not in front of it and counts as inside.
        if (d2 > 0)
            getOut = true;
        if (d1 > 0)
            startOut = true;
        // An end 0.125 or more in front needs no stop, as the move keeps that margin by itself. A
        // move that runs along the plane or away from it cannot hit it either, however close it
        // starts.
        if (d1 > 0 && (d2 >= kSurfaceClipEpsilon || d2 >= d1))
            return false;
        // Behind the plane all the way: it limits neither end of the span.
        if (d1 <= 0 && d2 <= 0)
            return true;
        if (d1 > d2)
        {
            // From 10 in front to 10 behind, this gives (10 - 0.125) / 20 = 0.49375 rather than
            // 0.5, which leaves the box 0.125 short of the plane. The divisor is above zero
            // because d1 is greater than d2.
            float f = (d1 - kSurfaceClipEpsilon) / (d1 - d2);
            // A start already within the margin, say 0.1 in front, would give a negative fraction
            // and push the box backwards.
            if (f < 0)
                f = 0;
            // The move is inside only once it is behind every plane, so the latest entry counts.
            // On a tie the earlier plane stays, which makes the order of the planes part of the
            // result.
            if (f > enterFrac)
            {
                enterFrac = f;
                entered = true;
            }
        }
        else
        {
            // Here the start is behind the plane and the end in front, so the divisor is below
            // zero. From 10 behind to 10 in front the span ends at 0.49375, a margin early.
            float f = (d1 + kSurfaceClipEpsilon) / (d1 - d2);
            if (f > 1)
                f = 1;
            if (f < leaveFrac)
                leaveFrac = f;
        }
        return true;
    }

    // A move that starts inside marks the trace solid (all solid when it never gets out).
    bool startsInside(int contents, HostTraceResult& tr) const
    {
        // Outside at the start: stopsSooner() decides about this brush instead.
        if (startOut)
            return false;
        tr.startsolid = true;
        tr.contents |= contents;
        // A move that gets out keeps its fraction, so something stuck in a brush can still leave
        // it.
        if (!getOut)
        {
            tr.allsolid = true;
            tr.fraction = 0;
        }
        return true;
    }

    // The move enters by a plane before where the trace stops so far: it stops there.
    bool stopsSooner(bool clipped, int contents, HostTraceResult& tr) const
    {
        // Entering at 0.6 after leaving at 0.4 means the move passes by a corner without being
        // inside. The strict comparison with tr.fraction lets the earlier brush win when two are
        // met at the same point.
        if (!(enterFrac < leaveFrac && enterFrac > -1 && enterFrac < tr.fraction && clipped))
            return false;
        tr.fraction = enterFrac < 0 ? 0 : enterFrac;
        // Replaces the contents collected so far, while a start inside adds to them.
        tr.contents = contents;
        return true;
    }
};
} // namespace

// Sweeps a box as if it were a point by pushing each plane out by the box's size. `tr` stays as it
// was unless the move starts inside or stops sooner than before. There must be at least one plane:
// with none, nothing places the start outside and the move comes back all solid.
void HostTracePlanes(const HostPlane* planes, int numPlanes, int contents, const float* start,
                     const float* end, const float* mins, const float* maxs, HostTraceResult& tr)
{
    ClipSpan span;
    const HostPlane* clipPlane = nullptr;
    for (int n = 0; n < numPlanes; n++)
    {
        const HostPlane& p = planes[n];
        // move the plane out by the box corner that meets it first
        float offset = 0;
        // For a floor with normal (0, 0, 1) at 0 and a box reaching 24 below its origin, the
        // offset is -24, so the origin is tested against a plane at 24.
        for (int i = 0; i < 3; i++)
            offset += p.normal[i] * (p.normal[i] < 0 ? maxs[i] : mins[i]);
        float dist = p.dist - offset;
        float d1 = start[0] * p.normal[0] + start[1] * p.normal[1] + start[2] * p.normal[2] - dist;
        float d2 = end[0] * p.normal[0] + end[1] * p.normal[1] + end[2] * p.normal[2] - dist;
        bool entered;
        // wholly in front of this plane: the brush is missed
        if (!span.narrow(d1, d2, entered))
            return;
        if (entered)
            clipPlane = &p;
    }
    if (span.startsInside(contents, tr))
        return;
    if (span.stopsSooner(clipPlane != nullptr, contents, tr))
    {
        // The plane as the brush has it, not the one pushed out by the box.
        tr.plane = *clipPlane;
        tr.surfaceFlags = clipPlane->surfaceFlags;
    }
}

// Gives what HostTracePlanes() gives for the six planes of HostBoxPlanes(), without building them.
// The loops run in the same order, so a move that meets two faces at once reports the same one.
void HostTraceBox(const float* boxMins, const float* boxMaxs, int contents, const float* start,
                  const float* end, const float* mins, const float* maxs, HostTraceResult& tr)
{
    // the general path's products with a normal's zeros are then exact zeros
    bool finite = true;
    for (int i = 0; i < 3; i++)
        finite = finite && std::fabs(boxMins[i]) < INFINITY && std::fabs(boxMaxs[i]) < INFINITY &&
                 std::fabs(start[i]) < INFINITY && std::fabs(end[i]) < INFINITY &&
                 std::fabs(mins[i]) < INFINITY && std::fabs(maxs[i]) < INFINITY;
    // Zero times infinity is not a number, so the general path would get distances that the
    // one-axis sums below do not. Such input takes the general path to keep the results equal.
    if (!finite)
    {
        HostPlane planes[6];
        HostBoxPlanes(boxMins, boxMaxs, planes);
        HostTracePlanes(planes, 6, contents, start, end, mins, maxs, tr);
        return;
    }
    // HostTracePlanes over the planes in their order, each worked out on its one axis
    ClipSpan span;
    int clipAxis = -1, clipSign = 0;
    for (int axis = 0; axis < 3; axis++)
        for (int sign = -1; sign <= 1; sign += 2)
        {
            float d1, d2;
            if (sign > 0)
            {
                // A high face at 32 and a box reaching 16 below its origin put the plane for the
                // origin at 48.
                const float dist = boxMaxs[axis] - mins[axis];
                d1 = start[axis] - dist;
                d2 = end[axis] - dist;
            }
            else
            {
                // The same sum seen along the negative axis. A low face at 0 and a box reaching 16
                // above its origin give 16, so a start at -100 lies 84 in front.
                const float dist = -boxMins[axis] - -maxs[axis];
                d1 = -start[axis] - dist;
                d2 = -end[axis] - dist;
            }
            bool entered;
            if (!span.narrow(d1, d2, entered))
                return;
            if (entered)
            {
                clipAxis = axis;
                clipSign = sign;
            }
        }
    if (span.startsInside(contents, tr))
        return;
    if (span.stopsSooner(clipAxis >= 0, contents, tr))
    {
        // Starts from an empty plane so nothing of an earlier hit remains; a bare box has no
        // surface flags to report.
        tr.plane = HostPlane();
        tr.plane.normal[clipAxis] = (float)clipSign;
        tr.plane.dist = clipSign > 0 ? boxMaxs[clipAxis] : -boxMins[clipAxis];
        tr.surfaceFlags = 0;
    }
}

namespace
{
// Written as "not less than infinity" so that a value that is not a number is refused too.
bool allFinite(const float* v, int count)
{
    for (int i = 0; i < count; i++)
        if (!(std::fabs(v[i]) < INFINITY))
            return false;
    return true;
}

// Whether the brush's planes are the six faces of a box in the order HostBoxPlanes gives
// them (low then high face on each axis), its normals exactly on the axes.
bool isAxialBox(const HostBrush& brush)
{
    // Decides which brushes traceAxialBox() may take. A box with its faces in another order fails
    // and goes through the general path, where ties are settled by its own order.
    if (brush.planes.size() != 6)
        return false;
    for (int k = 0; k < 6; k++)
    {
        const HostPlane& p = brush.planes[(size_t)k];
        const int axis = k / 2;
        const float sign = k % 2 ? 1.0f : -1.0f;
        for (int i = 0; i < 3; i++)
            if (p.normal[i] != (i == axis ? sign : 0.0f))
                return false;
        // Checked here because traceAxialBox() tests only the values of the move.
        if (!(std::fabs(p.dist) < INFINITY))
            return false;
    }
    return true;
}

// HostTraceBrush of an axial box brush, each plane worked out on its one axis: with every
// value finite the products with a normal's zeros add nothing, so the distances, the
// fraction and the plane met come out as the general path has them.
void traceAxialBox(const HostBrush& brush, const float* start, const float* end, const float* mins,
                   const float* maxs, HostTraceResult& tr)
{
    if (!allFinite(start, 3) || !allFinite(end, 3) || !allFinite(mins, 3) || !allFinite(maxs, 3))
    {
        HostTraceBrush(brush, start, end, mins, maxs, tr);
        return;
    }
    ClipSpan span;
    int clip = -1;
    for (int k = 0; k < 6; k++)
    {
        const int axis = k / 2;
        const float planeDist = brush.planes[(size_t)k].dist;
        float d1, d2;
        if (k % 2)
        {
            // The plane's distance already carries the sign of its side, so a low face at 8 is
            // stored as -8. With a box reaching 16 above its origin that gives 8, and a start at 0
            // lies 8 behind.
            const float dist = planeDist - mins[axis];
            d1 = start[axis] - dist;
            d2 = end[axis] - dist;
        }
        else
        {
            const float dist = planeDist - -maxs[axis];
            d1 = -start[axis] - dist;
            d2 = -end[axis] - dist;
        }
        bool entered;
        if (!span.narrow(d1, d2, entered))
            return;
        if (entered)
            clip = k;
    }
    if (span.startsInside(brush.contents, tr))
        return;
    if (span.stopsSooner(clip >= 0, brush.contents, tr))
    {
        tr.plane = brush.planes[(size_t)clip];
        tr.surfaceFlags = tr.plane.surfaceFlags;
    }
}
} // namespace

void HostTraceBrush(const HostBrush& brush, const float* start, const float* end, const float* mins,
                    const float* maxs, HostTraceResult& tr)
{
    HostTracePlanes(brush.planes.data(), (int)brush.planes.size(), brush.contents, start, end, mins,
                    maxs, tr);
}

// A `sweep` from the caller has to describe this same move with the model's origin taken off; with
// null one is made from the move.
void HostBrushWorld::traceModel(int model, const float* origin, const float* start,
                                const float* end, const float* mins, const float* maxs,
                                int contentMask, HostTraceResult& tr,
                                const HostSweepTest* sweep) const
{
    traceBrushes(true, model, origin, start, end, mins, maxs, contentMask, tr, sweep);
}

// Walks the brushes one by one on their bounds and contents alone, using neither the index nor the
// sweep test.
void HostBrushWorld::traceModelFull(int model, const float* origin, const float* start,
                                    const float* end, const float* mins, const float* maxs,
                                    int contentMask, HostTraceResult& tr) const
{
    traceBrushes(false, model, origin, start, end, mins, maxs, contentMask, tr, nullptr);
}

void HostBrushWorld::traceBrushes(bool quick, int model, const float* origin, const float* start,
                                  const float* end, const float* mins, const float* maxs,
                                  int contentMask, HostTraceResult& tr,
                                  const HostSweepTest* given) const
{
    // An unknown model leaves the result untouched.
    if (model < 0 || model >= (int)models_.size())
        return;
    const HostModel& m = models_[(size_t)model];
    float s[3], e[3], lo[3], hi[3];
    for (int i = 0; i < 3; i++)
    {
        // Works in the model's own space by shifting only; the model is not turned.
        s[i] = start[i] - origin[i];
        e[i] = end[i] - origin[i];
        // A move from 0 to 100 with a box of 16 each way covers -17 to 117. The extra unit is
        // wider than the stopping margin, so the bounds test drops no brush the move could stop
        // at.
        lo[i] = HostFmin(s[i], e[i]) + mins[i] - 1.0f;
        hi[i] = HostFmax(s[i], e[i]) + maxs[i] + 1.0f;
    }
    // Kept to tell at the end whether this model shortened the trace.
    float before = tr.fraction;
    const HostSweepTest sweep = given ? *given : HostSweepTest(s, e);
    // the brush's bounds grown by the moving box, kept clear of up to where the trace stops
    auto surelyMissed = [&](const HostBrush& brush)
    {
        if (!quick || !brush.boxBounded)
            return false;
        float reachMin[3], reachMax[3];
        for (int i = 0; i < 3; i++)
        {
            // Growing the brush by the box lets the move be treated as a line: a brush from 100 to
            // 200 and a box of 16 each way give 84 to 216.
            reachMin[i] = brush.mins[i] - maxs[i];
            reachMax[i] = brush.maxs[i] - mins[i];
        }
        return sweep.surelyMisses(tr.fraction, reachMin, reachMax);
    };
    const int first = m.firstBrush, last = m.firstBrush + m.numBrushes;
    // The room at the end of the arrays holds no brushes and is taken off the count. A model that
    // reaches past the copied brushes uses the plain loop.
    if (quick && indexed_ && first >= 0 && last <= (int)indexContents_.size() - kIndexRoom)
    {
        // the same brushes in the same order: those whose bounds meet found many at a time,
        // then each one's contents
        bool stopped = false;
        for (int chunk = first; chunk < last && !stopped; chunk += kMeetChunk)
        {
            const int chunkEnd = std::min(last, chunk + kMeetChunk);
            uint64_t bits[kMeetChunk / 64];
            meetingBrushes(chunk, chunkEnd, lo, hi, bits);
            // Rounds up, so 70 brushes take two words.
            const int words = (chunkEnd - chunk + 63) / 64;
            // Takes the set bits from the lowest up, which is brush order, and clears each one
            // with meeting - 1: binary 1010 becomes 1000.
            for (int w = 0; w < words && !stopped; w++)
                for (uint64_t meeting = bits[w]; meeting && !stopped; meeting &= meeting - 1)
                {
                    const size_t b = (size_t)(chunk + w * 64 + __builtin_ctzll(meeting));
                    // Read from the index, so a brush of the wrong kind is dropped without loading
                    // it.
                    if (!(indexContents_[b] & contentMask))
                        continue;
                    const HostBrush& brush = brushes_[b];
                    // Asked for each brush in turn because an earlier hit may have shortened the
                    // part of the move that still matters.
                    if (surelyMissed(brush))
                        continue;
                    if (indexAxialBox_[b])
                        traceAxialBox(brush, s, e, mins, maxs, tr);
                    else
                        HostTraceBrush(brush, s, e, mins, maxs, tr);
                    // The fraction is then 0 and no later brush can stop the move sooner.
                    stopped = tr.allsolid;
                }
        }
    }
    else
        for (int b = first; b < last; b++)
        {
            const HostBrush& brush = brushes_[(size_t)b];
            if (!(brush.contents & contentMask) || !boxesOverlap(lo, hi, brush.mins, brush.maxs))
                continue;
            if (surelyMissed(brush))
                continue;
            HostTraceBrush(brush, s, e, mins, maxs, tr);
            if (tr.allsolid)
                break;
        }
    // A plane found here is in the model's space: a face at x = 32 of a model at x = 100 becomes
    // 132. With the fraction unchanged the plane is from an earlier trace and must not be shifted
    // again, and an all solid move sets no plane.
    if (tr.fraction < before && !tr.allsolid)
        tr.plane.dist += tr.plane.normal[0] * origin[0] + tr.plane.normal[1] * origin[1] +
                         tr.plane.normal[2] * origin[2];
}

// Sets bit b - first for each brush b whose bounds meet lo to hi. `bits` needs one word for every
// 64 brushes, rounded up.
void HostBrushWorld::meetingBrushes(int first, int last, const float* lo, const float* hi,
                                    uint64_t* bits) const
{
#if defined(__x86_64__) && defined(__GNUC__)
    // The processor is asked once, on the first call.
    static const bool wide = __builtin_cpu_supports("avx");
    if (wide)
    {
        meetingBrushesEight(first, last, lo, hi, bits);
        return;
    }
#endif
    // The groups are or-ed in below, so the words have to start empty.
    std::fill(bits, bits + (last - first + 63) / 64, 0);
#if defined(__SSE2__)
    // a comparison with no number is false, so such bounds meet, as boxesOverlap has it
    const __m128 low[3] = {_mm_set1_ps(lo[0]), _mm_set1_ps(lo[1]), _mm_set1_ps(lo[2])};
    const __m128 high[3] = {_mm_set1_ps(hi[0]), _mm_set1_ps(hi[1]), _mm_set1_ps(hi[2])};
    for (int group = first; group < last; group += 4)
    {
        // Collects the brushes separated from the move on at least one axis; the ones left over
        // meet it.
        __m128 apart = _mm_setzero_ps();
        for (int i = 0; i < 3; i++)
        {
            apart =
                _mm_or_ps(apart, _mm_cmpgt_ps(low[i], _mm_loadu_ps(&indexMax_[i][(size_t)group])));
            apart =
                _mm_or_ps(apart, _mm_cmplt_ps(high[i], _mm_loadu_ps(&indexMin_[i][(size_t)group])));
        }
        unsigned meeting = ~(unsigned)_mm_movemask_ps(apart) & 0xf;
        // The last group may read past `last`. With six brushes the second group holds two, and
        // the mask 3 drops the other lanes.
        if (last - group < 4)
            meeting &= (1u << (last - group)) - 1;
        // Offsets go up in fours, so a group never straddles two words: offset 68 goes to word 1,
        // shifted by 4.
        const int offset = group - first;
        bits[offset / 64] |= (uint64_t)meeting << (offset % 64);
    }
#else
    for (int b = first; b < last; b++)
        if (boxesOverlap(lo, hi, brushes_[(size_t)b].mins, brushes_[(size_t)b].maxs))
            bits[(b - first) / 64] |= uint64_t(1) << ((b - first) % 64);
#endif
}

#if defined(__x86_64__) && defined(__GNUC__)
// the same comparisons as meetingBrushes()'s, ordered and quiet: false with no number
__attribute__((target("avx"))) void HostBrushWorld::meetingBrushesEight(int first, int last,
                                                                        const float* lo,
                                                                        const float* hi,
                                                                        uint64_t* bits) const
{
    std::fill(bits, bits + (last - first + 63) / 64, 0);
    // This function alone is built for AVX, so it may be called only after the processor is known
    // to have it.
    __m256 low[3], high[3];
    for (int i = 0; i < 3; i++)
    {
        low[i] = _mm256_set1_ps(lo[i]);
        high[i] = _mm256_set1_ps(hi[i]);
    }
    for (int group = first; group < last; group += 8)
    {
        __m256 apart = _mm256_setzero_ps();
        for (int i = 0; i < 3; i++)
        {
            apart = _mm256_or_ps(
                apart,
                _mm256_cmp_ps(low[i], _mm256_loadu_ps(&indexMax_[i][(size_t)group]), _CMP_GT_OQ));
            apart = _mm256_or_ps(
                apart,
                _mm256_cmp_ps(high[i], _mm256_loadu_ps(&indexMin_[i][(size_t)group]), _CMP_LT_OQ));
        }
        unsigned meeting = ~(unsigned)_mm256_movemask_ps(apart) & 0xff;
        // With 13 brushes the second group holds five, and the mask is 0x1f.
        if (last - group < 8)
            meeting &= (1u << (last - group)) - 1;
        const int offset = group - first;
        bits[offset / 64] |= (uint64_t)meeting << (offset % 64);
    }
}
#endif

// Lays the bounds out one axis per array, so a single load takes the same side of several
// neighbouring brushes. Everything is filled anew on each call, and the arrays are copies: run it
// once the brushes are finished.
void HostBrushWorld::index()
{
    // A group of eight that starts at the last brush reads seven entries beyond it, so the room
    // must be at least seven.
    const size_t room = brushes_.size() + kIndexRoom;
    for (int i = 0; i < 3; i++)
    {
        indexMin_[i].assign(room, 0);
        indexMax_[i].assign(room, 0);
    }
    indexContents_.assign(room, 0);
    indexAxialBox_.assign(room, 0);
    for (size_t b = 0; b < brushes_.size(); b++)
    {
        // Worked out once here, as comparing all six planes in every trace would cost much of what
        // the shorter path saves.
        indexAxialBox_[b] = isAxialBox(brushes_[b]);
        for (int i = 0; i < 3; i++)
        {
            indexMin_[i][b] = brushes_[b].mins[i];
            indexMax_[i][b] = brushes_[b].maxs[i];
        }
        indexContents_[b] = brushes_[b].contents;
    }
    indexed_ = true;
}

// Joins the contents of every brush that holds the point; 0 when there is none or the model is
// unknown.
int HostBrushWorld::pointContents(int model, const float* origin, const float* point) const
{
    if (model < 0 || model >= (int)models_.size())
        return 0;
    const HostModel& m = models_[(size_t)model];
    float p[3] = {point[0] - origin[0], point[1] - origin[1], point[2] - origin[2]};
    int contents = 0;
    for (int b = m.firstBrush; b < m.firstBrush + m.numBrushes; b++)
    {
        const HostBrush& brush = brushes_[(size_t)b];
        // The point is passed as a box without size.
        if (!boxesOverlap(p, p, brush.mins, brush.maxs))
            continue;
        bool inside = true;
        // A point exactly on a face is inside, as it is for traces, but no margin is applied.
        for (const HostPlane& pl : brush.planes)
            if (p[0] * pl.normal[0] + p[1] * pl.normal[1] + p[2] * pl.normal[2] > pl.dist)
            {
                inside = false;
                break;
            }
        // Goes on after a match because brushes may overlap: contents 1 and 32 together give 33.
        if (inside)
            contents |= brush.contents;
    }
    return contents;
}
