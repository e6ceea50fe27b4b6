// Swept axis-aligned box against convex brushes: each plane is pushed out by
// the box corner that meets it first, and the box stops a small epsilon short
// of the face it enters (the host keeps such a gap too).
#include "brush_world.h"

#include <cmath>
#include <cstring>

namespace movetest
{

// Answers swept-box traces and point-contents queries against a list of convex brushes, each held
// as planes facing outward. Trace resets the result, then hands each brush whose contents meet the
// mask to TraceBrush, which shortens the shared fraction only for a nearer hit; the end position
// is therefore worked out after the loop. The free functions at the end forward to one global
// world, which SetActiveWorld must have set before either is called.
static const double kClipEpsilon = 0.125;
static BrushWorld* g_world;

static void AddAxialPlanes(Brush* b, float x0, float y0, float z0, float x1, float y1, float z1)
{
    // A point counts as inside while its dot product with the normal is at most dist, so a low
    // face has both signs flipped: x0 = 200 gives dist -200, and x = 210 passes as -210 <= -200.
    b->planes.push_back({{-1, 0, 0}, -x0});
    b->planes.push_back({{1, 0, 0}, x1});
    b->planes.push_back({{0, -1, 0}, -y0});
    b->planes.push_back({{0, 1, 0}, y1});
    b->planes.push_back({{0, 0, -1}, -z0});
    b->planes.push_back({{0, 0, 1}, z1});
}

void BrushWorld::AddBox(float x0, float y0, float z0, float x1, float y1, float z1, int contents,
                        int surfaceFlags)
{
    Brush b;
    AddAxialPlanes(&b, x0, y0, z0, x1, y1, z1);
    b.contents = contents;
    b.surfaceFlags = surfaceFlags;
    brushes_.push_back(b);
}

void BrushWorld::AddRamp(float x0, float y0, float z0, float x1, float y1, float z1, int contents,
                         int surfaceFlags)
{
    // the ramp's foot is the floor at z0 - 1; its top runs from (x0, z0) to (x1, z1)
    Brush b;
    AddAxialPlanes(&b, x0, y0, z0 - 1, x1, y1, z1);
    // The normal is the run turned by a right angle, so the plane through (x0, z0) also holds (x1,
    // z1). It points up only while x1 > x0. From (64, 0) to (264, 64) it is about (-0.305, 0,
    // 0.952).
    double nx = -(double)(z1 - z0), nz = (double)(x1 - x0);
    double len = std::sqrt(nx * nx + nz * nz);
    nx /= len;
    nz /= len;
    b.planes.push_back({{nx, 0, nz}, nx * x0 + nz * z0});
    b.contents = contents;
    b.surfaceFlags = surfaceFlags;
    brushes_.push_back(b);
}

void BrushWorld::TraceBrush(const Brush& b, const double start[3], const double end[3],
                            const double mins[3], const double maxs[3], trace_t* tr) const
{
    double enterFrac = -1, leaveFrac = 1;
    const BrushPlane* lead = nullptr;
    bool startout = false, getout = false;

    for (const BrushPlane& p : b.planes)
    {
        double ofs = 0;
        for (int i = 0; i < 3; i++)
        {
            // Pushing the plane out by this corner lets the rest treat the box as a point: a face
            // at x = 200 facing -x, with maxs 15, gets dist -185, so the origin meets it at 185.
            ofs += p.normal[i] * (p.normal[i] < 0 ? maxs[i] : mins[i]);
        }
        double dist = p.dist - ofs;
        double d1 = start[0] * p.normal[0] + start[1] * p.normal[1] + start[2] * p.normal[2] - dist;
        double d2 = end[0] * p.normal[0] + end[1] * p.normal[1] + end[2] * p.normal[2] - dist;
        if (d2 > 0)
        {
            getout = true;
        }
        if (d1 > 0)
        {
            startout = true;
        }
        if (d1 > 0 && (d2 >= kClipEpsilon || d2 >= d1))
        {
            return; // entirely in front of this face
        }
        if (d1 <= 0 && d2 <= 0)
        {
            continue;
        }
        // Equal distances have already returned or continued above, so neither division below is
        // by zero.
        if (d1 > d2)
        {
            // Moving from x = 0 to 200 at that face, d1 is 185 and d2 is -15, so f = 184.875 / 200
            // and the origin stops at 184.875.
            double f = (d1 - kClipEpsilon) / (d1 - d2);
            if (f < 0)
            {
                // A start already inside the epsilon gap would otherwise give a negative fraction
                // and pull the box backwards.
                f = 0;
            }
            // The box is in the brush only once it is behind every face, so the latest entry
            // decides the hit.
            if (f > enterFrac)
            {
                enterFrac = f;
                lead = &p;
            }
        }
        else
        {
            double f = (d1 + kClipEpsilon) / (d1 - d2);
            if (f > 1)
            {
                f = 1;
            }
            if (f < leaveFrac)
            {
                leaveFrac = f;
            }
        }
    }

    // No face had the start in front of it, so the box begins inside or touching. Only when the
    // end is inside too does the fraction drop to 0; otherwise it stays as earlier brushes left
    // it.
    if (!startout)
    {
        tr->startsolid = ktrue;
        if (!getout)
        {
            tr->allsolid = ktrue;
            tr->fraction = 0;
        }
        tr->contents = b.contents;
        tr->surfaceFlags = b.surfaceFlags;
        tr->entityNum = ENTITYNUM_WORLD;
        return;
    }
    // A hit needs an entry before the first exit. The strict comparison with the shared fraction
    // keeps the earlier brush in the list when two are equally near.
    if (enterFrac < leaveFrac && enterFrac > -1 && enterFrac < tr->fraction && lead)
    {
        tr->fraction = (float)(enterFrac < 0 ? 0 : enterFrac);
        for (int i = 0; i < 3; i++)
        {
            tr->plane.normal[i] = (float)lead->normal[i];
        }
        tr->plane.dist = (float)lead->dist;
        tr->surfaceFlags = b.surfaceFlags;
        tr->contents = b.contents;
        tr->entityNum = ENTITYNUM_WORLD;
    }
}

void BrushWorld::Trace(trace_t* tr, const vec3_t start, const vec3_t mins, const vec3_t maxs,
                       const vec3_t end, int contentMask) const
{
    const_cast<BrushWorld*>(this)->traceCount++;
    std::memset(tr, 0, sizeof(*tr));
    tr->fraction = 1;
    tr->entityNum = ENTITYNUM_NONE;

    double s[3], e[3], mn[3], mx[3];
    for (int i = 0; i < 3; i++)
    {
        s[i] = start[i];
        e[i] = end[i];
        // Null bounds make this a point trace.
        mn[i] = mins ? mins[i] : 0;
        mx[i] = maxs ? maxs[i] : 0;
    }
    for (const Brush& b : brushes_)
    {
        if (b.contents & contentMask)
        {
            TraceBrush(b, s, e, mn, mx, tr);
            // The fraction is already 0, so no later brush could shorten the move.
            if (tr->allsolid)
            {
                break;
            }
        }
    }
    const double f = tr->fraction;
    for (int i = 0; i < 3; i++)
    {
        tr->endpos[i] = (float)(s[i] + f * (e[i] - s[i]));
    }
}

int BrushWorld::PointContents(const vec3_t point) const
{
    int contents = 0;
    for (const Brush& b : brushes_)
    {
        bool inside = true;
        for (const BrushPlane& p : b.planes)
        {
            double d = point[0] * p.normal[0] + point[1] * p.normal[1] + point[2] * p.normal[2];
            // A point exactly on a face still counts as inside; overlapping brushes have their
            // contents combined.
            if (d > p.dist)
            {
                inside = false;
                break;
            }
        }
        if (inside)
        {
            contents |= b.contents;
        }
    }
    return contents;
}

void SetActiveWorld(BrushWorld* world)
{
    // The pointer is only borrowed, so the world must outlive every trace made through it.
    g_world = world;
}

void WorldTrace(trace_t* results, const vec3_t start, const vec3_t mins, const vec3_t maxs,
                const vec3_t end, int, int contentMask)
{
    g_world->Trace(results, start, mins, maxs, end, contentMask);
}

int WorldPointContents(const vec3_t point, int)
{
    return g_world->PointContents(point);
}

} // namespace movetest
