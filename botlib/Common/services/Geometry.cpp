/*
 * Draws debug shapes through the engine and does the vector geometry for leading targets, finding
 * nearest points, clipping polygons and comparing segments. Higher level shapes are broken into
 * single lines or handed to the engine whole, and without an engine nothing is drawn. Segments are
 * worked on as centre, unit direction and half length; the intersection and overlap tests turn
 * them back into end points first. Near-zero lengths and speeds are caught before divisions,
 * mostly with a fallback result instead of an error. The functions share no changing state here,
 * apart from the C random generator used for the lead error.
 */
#include "Geometry.h"

#include "DebugServices.h"
#include "EngineFuncs.h"
#include "EngineInterface.h"
#include "SensoryMemory.h"

#include <Wm5Matrix3.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace
{
// Lengths up to this count as zero where a direction has to be derived.
const float ZeroTolerance = 1e-6f;
const float FloatEpsilon = 1.1920929e-07f;

// normalises in place; zero when the vector is too short
Vector3f Unit(const Vector3f& v)
{
    const float length = v.Length();
    // The zero vector tells a caller that there is no direction; CreatePolygon relies on it to
    // choose another axis.
    return length > ZeroTolerance ? v / length : Vector3f::ZERO;
}

bool EntityFrame(GameEntity entity, Vector3f& position, Vector3f& forward, Vector3f& right,
                 Vector3f& up)
{
    if (!g_EngineFuncs)
        return false;
    float pos[3], fwd[3], rgt[3], upv[3];
    // Both queries must succeed before an output is written, so a failure leaves the caller's
    // vectors untouched.
    if (g_EngineFuncs->GetEntityPosition(entity, pos) != Success ||
        g_EngineFuncs->GetEntityOrientation(entity, fwd, rgt, upv) != Success)
        return false;
    position = Vector3f(pos[0], pos[1], pos[2]);
    forward = Vector3f(fwd[0], fwd[1], fwd[2]);
    right = Vector3f(rgt[0], rgt[1], rgt[2]);
    up = Vector3f(upv[0], upv[1], upv[2]);
    return true;
}

bool SideKept(float distance, bool clipFront)
{
    // Both comparisons are strict: a point exactly on the plane is kept on neither side.
    return clipFront ? distance < 0.f : distance > 0.f;
}

// a plane's fourth value is added: the plane x - 5 = 0 has the normal (1, 0, 0) and -5
float SignedDistance(const Wm5::Plane3f& plane, const Vector3f& point)
{
    return plane.Normal.Dot(point) + plane.Constant;
}

Vector3f PlaneCrossing(const Vector3f& from, const Vector3f& to, const Wm5::Plane3f& plane)
{
    const Wm5::Segment3f edge = Utils::MakeSegment(from, to);
    const float along = plane.Normal.Dot(edge.Direction);
    // An edge parallel to the plane has no single crossing; its centre is used instead of dividing
    // by almost zero.
    if (std::fabs(along) <= ZeroTolerance)
        return edge.Center;
    // The distance t is measured from the edge's centre. For an edge from x = 3 to x = 9 and the
    // plane x = 5, the centre is 6, the signed distance 1 and t = -1, which gives x = 5.
    const float t = -SignedDistance(plane, edge.Center) / along;
    return edge.Center + edge.Direction * t;
}

// the end points of a segment from its centre, direction and extent
void SegmentEnds(const Wm5::Segment3f& segment, Vector3f& p0, Vector3f& p1)
{
    // Only centre, direction and extent are read, so changing a segment's stored P0 or P1 has no
    // effect here.
    p0 = segment.Center - segment.Direction * segment.Extent;
    p1 = segment.Center + segment.Direction * segment.Extent;
}

// the cross product of two vectors in the x-y plane
float Perp(const Vector3f& u, const Vector3f& v)
{
    // Zero when the two are parallel or one has no length in the plane.
    return u.X() * v.Y() - u.Y() * v.X();
}

float Dot2D(const Vector3f& u, const Vector3f& v)
{
    return u.X() * v.X() + u.Y() * v.Y();
}

bool Same2D(const Vector3f& a, const Vector3f& b)
{
    return a.X() == b.X() && a.Y() == b.Y();
}

// two segments on one line, neither a single point: their shared stretch
int CollinearOverlap(const Vector3f& a0, const Vector3f& a1, const Vector3f& b0, const Vector3f& b1,
                     Vector3f& i0, Vector3f& i1)
{
    const Vector3f v = b1 - b0;
    const Vector3f w0 = a0 - b0, w1 = a1 - b0;
    // where a's ends lie along b, 0 at b0 and 1 at b1
    float t0 = v.X() != 0.f ? w0.X() / v.X() : w0.Y() / v.Y();
    // X is used unless b has no extent in X, then Y; as b is not a single point, one of them can
    // be divided by. With b from x = 0 to 10 and a from x = 4 to 15, the values are 0.4 and 1.5,
    // and the shared stretch is 4 to 10.
    float t1 = v.X() != 0.f ? w1.X() / v.X() : w1.Y() / v.Y();
    // The segments may run in opposite directions, so the values are put in rising order before
    // they are compared with 0 and 1.
    if (t0 > t1)
        std::swap(t0, t1);
    if (t0 > 1.f || t1 < 0.f)
        return 0;
    t0 = t0 < 0.f ? 0.f : t0;
    t1 = t1 > 1.f ? 1.f : t1;
    i0 = b0 + v * t0;
    // The segments only touch at an end; the second point is left unwritten.
    if (t0 == t1)
        return 1;
    i1 = b0 + v * t1;
    return 2;
}
} // namespace

namespace Utils
{
// The lists, faces and oriented boxes below are drawn through this function, so its engine test
// covers them too.
void DrawLine(const Vector3f& start, const Vector3f& end, obColor color, float duration)
{
    if (g_EngineFuncs)
        g_EngineFuncs->DebugLine(static_cast<const float*>(start), static_cast<const float*>(end),
                                 color, duration);
}

void DrawArrow(const Vector3f& start, const Vector3f& end, obColor color, float duration)
{
    if (g_EngineFuncs)
        g_EngineFuncs->DebugArrow(static_cast<const float*>(start), static_cast<const float*>(end),
                                  color, duration);
}

void DrawRadius(const Vector3f& position, float radius, obColor color, float duration)
{
    if (g_EngineFuncs)
        g_EngineFuncs->DebugRadius(static_cast<const float*>(position), radius, color, duration);
}

void DrawPolygon(const Vector3List& vertices, obColor color, float duration, bool depthTest)
{
    if (!g_EngineFuncs || vertices.empty())
        return;
    std::vector<obVec3> points;
    for (const Vector3f& v : vertices)
        points.push_back(obVec3{v.X(), v.Y(), v.Z()});
    g_EngineFuncs->DebugPolygon(points.data(), static_cast<int>(points.size()), color, duration,
                                depthTest ? 1 : 0);
}

void PrintText(const Vector3f& position, obColor color, float duration, const char* text)
{
    if (g_EngineFuncs)
        g_EngineFuncs->PrintScreenText(static_cast<const float*>(position), duration, color,
                                       text ? text : "");
}

void PrintTextArgs(const Vector3f& position, obColor color, float duration, const char* format, ...)
{
    char text[2048];
    text[0] = '\0';
    if (format)
    {
        va_list args;
        va_start(args, format);
        // Text beyond 2047 characters is cut off; a negative result means a formatting error and
        // leaves the text empty.
        if (vsnprintf(text, sizeof(text), format, args) < 0)
            text[0] = '\0';
        va_end(args);
    }
    text[sizeof(text) - 1] = '\0';
    PrintText(position, color, duration, text);
}

void DrawLine(const Vector3List& points, obColor color, float duration, float tickHeight,
              obColor tickColor, bool closed)
{
    if (points.size() < 2)
        return;
    // Ticks are short upright lines rising from the points; a height of zero or less turns them
    // off.
    const Vector3f tick(0.f, 0.f, tickHeight);
    const bool ticks = tickHeight > 0.f;
    if (ticks)
        DrawLine(points[0], points[0] + tick, tickColor, duration);
    for (size_t i = 1; i < points.size(); ++i)
    {
        DrawLine(points[i - 1], points[i], color, duration);
        if (ticks)
            DrawLine(points[i], points[i] + tick, tickColor, duration);
    }
    if (closed)
        DrawLine(points.back(), points.front(), color, duration);
}

void DrawLine(const Vector3List& vertices, const std::vector<int>& indices, obColor color,
              float duration, float tickHeight, obColor tickColor, bool closed)
{
    if (indices.size() < 2)
        return;
    Vector3List points;
    for (int index : indices)
    {
        // One index out of range cancels the whole drawing. The points are gathered before the
        // first line is drawn, so no partial shape appears.
        if (index < 0 || static_cast<size_t>(index) >= vertices.size())
            return;
        points.push_back(vertices[static_cast<size_t>(index)]);
    }
    DrawLine(points, color, duration, tickHeight, tickColor, closed);
}

void OutlineAABB(const AABB& box, obColor color, float duration, BoxDirection direction)
{
    if (!g_EngineFuncs)
        return;
    // an engine that cannot draw boxes draws nothing at all
    const float zero[3] = {0.f, 0.f, 0.f};
    if (!g_EngineFuncs->DebugBox(zero, zero, COLOR::WHITE, 0.f))
        return;
    if (direction == DIR_ALL)
    {
        g_EngineFuncs->DebugBox(box.m_Mins, box.m_Maxs, color, duration);
        return;
    }
    // Besides the whole box, only its top and bottom faces can be outlined; other directions draw
    // nothing.
    if (direction != DIR_TOP && direction != DIR_BOTTOM)
        return;
    const float z = direction == DIR_TOP ? box.m_Maxs[2] : box.m_Mins[2];
    Vector3List face;
    face.push_back(Vector3f(box.m_Mins[0], box.m_Mins[1], z));
    face.push_back(Vector3f(box.m_Maxs[0], box.m_Mins[1], z));
    face.push_back(Vector3f(box.m_Maxs[0], box.m_Maxs[1], z));
    face.push_back(Vector3f(box.m_Mins[0], box.m_Maxs[1], z));
    // The corners are listed in order around the face, and the remainder joins the last one to the
    // first.
    for (size_t i = 0; i < face.size(); ++i)
        DrawLine(face[i], face[(i + 1) % face.size()], color, duration);
}

void OutlineOBB(const OrientedBox& box, obColor color, float duration, BoxDirection direction)
{
    Vector3f corner[8];
    const float signX[4] = {-1.f, 1.f, 1.f, -1.f};
    const float signY[4] = {-1.f, -1.f, 1.f, 1.f};
    for (int i = 0; i < 8; ++i)
    {
        const float signZ = i < 4 ? -1.f : 1.f;
        // Corners 0 to 3 lie on the negative side of the third axis and 4 to 7 on the positive
        // side, in the same order around, so corner i + 4 is opposite corner i. The edge loops
        // below depend on this. The extents are half sizes, measured along axes of unit length.
        corner[i] = box.center + box.axis[0] * (signX[i % 4] * box.extent[0]) +
                    box.axis[1] * (signY[i % 4] * box.extent[1]) +
                    box.axis[2] * (signZ * box.extent[2]);
    }
    const bool all = direction == DIR_ALL;
    for (int i = 0; i < 4; ++i)
    {
        if (direction == DIR_BOTTOM || all)
            DrawLine(corner[i], corner[(i + 1) % 4], color, duration);
    }
    for (int i = 0; i < 4; ++i)
    {
        if (direction == DIR_TOP || all)
            DrawLine(corner[4 + i], corner[4 + (i + 1) % 4], color, duration);
    }
    // The four edges joining the two faces are drawn only for the whole box.
    for (int i = 0; all && i < 4; ++i)
        DrawLine(corner[i], corner[i + 4], color, duration);
}

bool ToLocalSpace(GameEntity entity, const Vector3f& worldPoint, Vector3f& out)
{
    Vector3f position, forward, right, up;
    if (!EntityFrame(entity, position, forward, right, up))
        return false;
    const Vector3f offset = worldPoint - position;
    // Local X is to the right, Y forward and Z up. The dot products give true coordinates only
    // while the three axes are of unit length and at right angles.
    out = Vector3f(offset.Dot(right), offset.Dot(forward), offset.Dot(up));
    return true;
}

bool ToWorldSpace(GameEntity entity, const Vector3f& localPoint, Vector3f& out)
{
    Vector3f position, forward, right, up;
    if (!EntityFrame(entity, position, forward, right, up))
        return false;
    // The inverse of ToLocalSpace; the order right, forward, up must stay the same in both.
    out = position + right * localPoint.X() + forward * localPoint.Y() + up * localPoint.Z();
    return true;
}

Vector3f ChangePitch(const Vector3f& forward, float pitchDegrees)
{
    // The heading is measured from the Y axis and ignores the old pitch, so only the horizontal
    // direction survives. Forward (1, 0, 0) with a pitch of 30 degrees gives about (0.87, 0, 0.5).
    const float heading = std::atan2(-forward.X(), forward.Y());
    const float pitch = pitchDegrees * static_cast<float>(M_PI) / 180.f;
    return Vector3f(std::sin(-heading) * std::cos(pitch), std::cos(-heading) * std::cos(pitch),
                    std::sin(pitch));
}

Wm5::Segment3f MakeSegment(const Vector3f& start, const Vector3f& end)
{
    Wm5::Segment3f segment;
    segment.P0 = start;
    segment.P1 = end;
    const Vector3f delta = end - start;
    const float length = delta.Length();
    // A segment without length gets a zero direction and extent, so both of its computed ends fall
    // on the start point.
    if (length <= ZeroTolerance)
    {
        segment.Center = start;
        segment.Direction = Vector3f::ZERO;
        segment.Extent = 0.f;
        return segment;
    }
    segment.Direction = delta / length;
    // The extent is half the length: ends 10 apart give an extent of 5 around the middle.
    segment.Extent = length * 0.5f;
    segment.Center = start + segment.Direction * segment.Extent;
    return segment;
}

Vector3f AveragePoint(const Vector3List& points)
{
    Vector3f sum = Vector3f::ZERO;
    for (const Vector3f& p : points)
        sum += p;
    // An empty list gives the zero vector rather than a division by zero.
    return points.empty() ? sum : sum / static_cast<float>(points.size());
}

float ClosestPointOfApproachTime(const Vector3f& pos1, const Vector3f& vel1, const Vector3f& pos2,
                                 const Vector3f& vel2)
{
    const Vector3f dv = vel1 - vel2;
    const float speedSqr = dv.Dot(dv);
    // At equal velocities the distance does not change, so no moment is closer than another and 0
    // is returned.
    if (speedSqr < FloatEpsilon)
        return 0.f;
    // Negative when the closest moment has already passed. From x = 0 at speed 10 toward a still
    // point at x = 50 the result is 500 / 100 = 5.
    return -(pos1 - pos2).Dot(dv) / speedSqr;
}

Vector3f PredictFuturePositionOfTarget(const Vector3f& targetPos, const Vector3f& targetVel,
                                       float time)
{
    return targetPos + targetVel * time;
}

Vector3f PredictFuturePositionOfTarget(const Vector3f& myPos, float projectileSpeed,
                                       const TargetInfo& target, const Vector3f& extraVelocity,
                                       float minLeadError, float maxLeadError)
{
    float error = minLeadError;
    // The lead error is a random time between the two limits. The divisor has to equal RAND_MAX,
    // as it does with glibc, for the fraction to run from 0 to 1. Equal limits skip the random
    // call.
    if (minLeadError != maxLeadError)
        error += (maxLeadError - minLeadError) *
                 static_cast<float>(static_cast<double>(rand()) / 2147483647.0);
    const Vector3f& position = target.m_LastPosition;
    const Vector3f& velocity = target.m_LastVelocity;
    // a still target and a projectile of no speed: only the error remains
    const float closing = velocity.Length() + projectileSpeed;
    // The flight time is an estimate that adds both speeds as if the two were closing head-on. At
    // a distance of 1000, with speeds of 200 and 800, it is 1.
    const float flight = closing > ZeroTolerance ? (position - myPos).Length() / closing : 0.f;
    // The extra velocity is taken off the target's before the lead is applied, so equal velocities
    // give no lead at all.
    return position + (velocity - extraVelocity) * (flight + error);
}

Vector3f PredictFuturePositionOfTarget(const Vector3f& myPos, float projectileSpeed,
                                       const Vector3f& targetPos, const Vector3f& targetVel)
{
    // The same head-on estimate without error or extra velocity; when neither side moves the
    // target's position is returned as it is.
    const float closing = targetVel.Length() + projectileSpeed;
    if (closing <= ZeroTolerance)
        return targetPos;
    const float time = (targetPos - myPos).Length() / closing;
    return targetPos + targetVel * time;
}

float DistancePointToLineSqr(const Vector3f& point, const Vector3f& a, const Vector3f& b,
                             Vector3f* closest)
{
    const Vector3f line = b - a;
    const float lengthSqr = line.Dot(line);
    // The parameter is not limited to 0 to 1, so the line runs on past both points. For a = (0, 0,
    // 0), b = (10, 0, 0) and the point (13, 4, 0) it is 1.3, the nearest point is (13, 0, 0) and
    // the squared distance 16. Equal end points give the distance to a.
    const float s = lengthSqr > 0.f ? (point - a).Dot(line) / lengthSqr : 0.f;
    const Vector3f nearest = a + line * s;
    if (closest)
        *closest = nearest;
    return (point - nearest).SquaredLength();
}

float DistancePointToLine(const Vector3f& point, const Vector3f& a, const Vector3f& b,
                          Vector3f* closest)
{
    return std::sqrt(DistancePointToLineSqr(point, a, b, closest));
}

float ClosestPtOnLine_Unclamped(const Vector3f& a, const Vector3f& b, const Vector3f& point,
                                Vector3f& out)
{
    const Vector3f dir = Unit(b - a);
    const float s = (point - a).Dot(dir);
    out = a + dir * s;
    const float length = (b - a).Length();
    // The result is a fraction of the way from a to b and may lie outside 0 to 1; a point 13 along
    // a line of length 10 gives 1.3.
    return length > 0.f ? s / length : 0.f;
}

float ClosestPtOnLine(const Vector3f& a, const Vector3f& b, const Vector3f& point, Vector3f& out)
{
    const float length = (b - a).Length();
    const Vector3f dir = Unit(b - a);
    const float s = (point - a).Dot(dir);
    // Coinciding ends also land here, which keeps the division at the end from meeting a zero
    // length.
    if (s <= 0.f || length <= FloatEpsilon)
    {
        out = a;
        return 0.f;
    }
    // Here s is still a distance, so it is compared with the length: 13 along a line of 10 gives b
    // and 1.
    if (s >= length)
    {
        out = b;
        return 1.f;
    }
    out = a + dir * s;
    return s / length;
}

bool ClosestPtOnLine(const Vector3List& points, const Vector3f& point, Vector3f& out, bool loop)
{
    if (points.size() < 2)
        return false;
    float best = FloatMax;
    // A loop has one more pair, from the last point back to the first, reached through the
    // remainder below.
    const size_t pairs = loop ? points.size() : points.size() - 1;
    for (size_t i = 0; i < pairs; ++i)
    {
        Vector3f candidate;
        ClosestPtOnLine(points[i], points[(i + 1) % points.size()], point, candidate);
        const float distanceSqr = (candidate - point).SquaredLength();
        // Strictly less, so among equally near pairs the earliest one wins.
        if (distanceSqr < best)
        {
            best = distanceSqr;
            out = candidate;
        }
    }
    return true;
}

void GetAABBBoundary(const AABB& box, Vector3List& points)
{
    // The four corners of the box's bottom face, in order around it. They are appended, so points
    // already in the list remain.
    const float z = box.m_Mins[2];
    points.push_back(Vector3f(box.m_Mins[0], box.m_Mins[1], z));
    points.push_back(Vector3f(box.m_Maxs[0], box.m_Mins[1], z));
    points.push_back(Vector3f(box.m_Maxs[0], box.m_Maxs[1], z));
    points.push_back(Vector3f(box.m_Mins[0], box.m_Maxs[1], z));
}

Vector3List CreatePolygon(const Vector3f& centre, const Vector3f& normal, float size)
{
    // The cross product gives a direction within the polygon's plane. It vanishes when the normal
    // lies along X, and the Y axis then serves instead.
    Vector3f side = Unit(normal.Cross(Vector3f::UNIT_X));
    if (side == Vector3f::ZERO)
        side = Unit(normal.Cross(Vector3f::UNIT_Y));
    const Wm5::Matrix3f quarterTurn(Unit(normal), static_cast<float>(M_PI) * 0.5f);
    Vector3List polygon;
    Vector3f offset = side * size;
    for (int i = 0; i < 4; ++i)
    {
        polygon.push_back(centre + offset);
        // Each quarter turn about the normal gives the next corner of a square. The size is the
        // distance from centre to corner, so a size of 10 gives edges of about 14.1.
        offset = quarterTurn * offset;
    }
    return polygon;
}

Vector3List ClipPolygonToPlanes(const Vector3List& polygon, const Wm5::Plane3f& plane,
                                bool clipFront)
{
    if (polygon.size() < 2)
        return polygon;
    Vector3List result;
    // Starting from the last vertex makes the closing edge part of the loop.
    Vector3f prev = polygon.back();
    bool prevKept = SideKept(SignedDistance(plane, prev), clipFront);
    for (const Vector3f& cur : polygon)
    {
        const bool curKept = SideKept(SignedDistance(plane, cur), clipFront);
        // A change of side means the edge crosses the plane. The crossing is added before the
        // current vertex to keep the order around the polygon; a vertex lying on the plane comes
        // back this way when its neighbour is kept.
        if (curKept != prevKept)
            result.push_back(PlaneCrossing(prev, cur, plane));
        if (curKept)
            result.push_back(cur);
        prev = cur;
        prevKept = curKept;
    }
    // Empty when no vertex was on the kept side.
    return result;
}

bool inSegment(const Vector3f& point, const Wm5::Segment3f& segment)
{
    Vector3f p0, p1;
    SegmentEnds(segment, p0, p1);
    // The point is expected to be on the segment's line already, so one coordinate is enough: X,
    // or Y when the segment has no extent in X. Height is ignored.
    if (p0.X() != p1.X())
        return (p0.X() <= point.X() && point.X() <= p1.X()) ||
               (p0.X() >= point.X() && point.X() >= p1.X());
    return (p0.Y() <= point.Y() && point.Y() <= p1.Y()) ||
           (p0.Y() >= point.Y() && point.Y() >= p1.Y());
}

int intersect2D_Segments(const Wm5::Segment3f& s1, const Wm5::Segment3f& s2, Vector3f& i0,
                         Vector3f& i1)
{
    Vector3f a0, a1, b0, b1;
    SegmentEnds(s1, a0, a1);
    SegmentEnds(s2, b0, b1);
    const Vector3f u = a1 - a0, v = b1 - b0, w = a0 - b0;
    // The intersection is found in the x-y plane only. The return value counts the points written:
    // 0, 1 for i0 alone, or 2 for both ends of a shared stretch.
    const float d = Perp(u, v);
    if (std::fabs(d) >= 1e-8f)
    {
        // the lines cross: both parameters must lie on their segments
        const float s = Perp(v, w) / d;
        // For a from (0, 0) to (10, 0) and b from (5, -5) to (5, 5), d is 100 and both parameters
        // are 50 / 100 = 0.5, which meets at (5, 0).
        const float t = Perp(u, w) / d;
        if (s < 0.f || s > 1.f || t < 0.f || t > 1.f)
            return 0;
        // The height comes from the first segment, not from the second.
        i0 = a0 + u * s;
        return 1;
    }
    // parallel: apart unless on one line
    if (Perp(u, w) != 0.f || Perp(v, w) != 0.f)
        return 0;
    // A segment may be a single point in the plane, even when it is upright and has height. These
    // cases are settled first because the overlap code divides by the second segment's extent.
    const bool point1 = Dot2D(u, u) == 0.f, point2 = Dot2D(v, v) == 0.f;
    if (point1 && point2)
    {
        if (!Same2D(a0, b0))
            return 0;
        i0 = a0;
        return 1;
    }
    if (point1 || point2)
    {
        const Vector3f& point = point1 ? a0 : b0;
        if (!inSegment(point, point1 ? s2 : s1))
            return 0;
        i0 = point;
        return 1;
    }
    return CollinearOverlap(a0, a1, b0, b1, i0, i1);
}

bool GetSegmentOverlap(const Wm5::Segment3f& s1, const Wm5::Segment3f& s2, Wm5::Segment3f& out)
{
    // Only segments running in nearly opposite directions qualify, within about 11.5 degrees; two
    // that point the same way are refused.
    if (s1.Direction.Dot(s2.Direction) > -0.98f)
        return false;
    Vector3f b0, b1;
    SegmentEnds(s2, b0, b1);
    Vector3f projection;
    // The unclamped form measures the gap between the two lines, even where s1's centre lies past
    // an end of s2.
    ClosestPtOnLine_Unclamped(b0, b1, s1.Center, projection);
    const Vector3f offset = projection - s1.Center;
    const float horizontal = std::sqrt(offset.X() * offset.X() + offset.Y() * offset.Y());
    // The second line may be up to 32 units away sideways, and from 32 below to 20 above the
    // first.
    if (horizontal > 32.f || offset.Z() < -32.f || offset.Z() > 20.f)
        return false;
    // Centres further apart than both half lengths together cannot overlap.
    if ((s1.Center - s2.Center).Length() > s1.Extent + s2.Extent)
        return false;
    // s2's ends measured along s1 from its centre, kept within s1
    float from = (b0 - s1.Center).Dot(s1.Direction);
    float to = (b1 - s1.Center).Dot(s1.Direction);
    // As the segments run in opposite directions, b0 usually has the larger value. With s1
    // reaching from -50 to 50 and s2's ends at 80 and 20, the sorted and limited range is 20 to
    // 50, an overlap of 30.
    if (from > to)
        std::swap(from, to);
    from = std::max(from, -s1.Extent);
    to = std::min(to, s1.Extent);
    if (from > to)
        return false;
    out = MakeSegment(s1.Center + s1.Direction * from, s1.Center + s1.Direction * to);
    // An overlap shorter than 10 units returns false although the segment has already been
    // written, so the result must be tested before it is used.
    return to - from >= 10.f;
}

bool TestSegmentForOcclusion(const Wm5::Segment3f& segment)
{
    // a player-sized box swept from one end to the other
    static const AABB playerBox = {{-32.f, -32.f, 0.f}, {32.f, 32.f, 64.f}};
    Vector3f p0, p1;
    SegmentEnds(segment, p0, p1);
    obTraceResult trace;
    // A trace that could not be run also returns false, so false does not prove that the way is
    // free.
    if (!g_EngineFuncs ||
        !EngineFuncs::TraceLine(trace, p0, p1, &playerBox, TR_MASK_FLOODFILL, -1, False))
        return false;
    return trace.m_Fraction < 1.f;
}
} // namespace Utils
