// Geometry helpers: segments and closest points, space changes relative to an
// entity, lead prediction, polygon clipping, and the debug drawing forwarders.
#pragma once

#include "BotTypes.h"
#include "Utils.h"

#include <Wm5Plane3.h>
#include <Wm5Segment3.h>

#include <vector>

typedef std::vector<Vector3f> Vector3List;
struct TargetInfo;

// faces of a box outline
enum BoxDirection
{
    DIR_NORTH = 0,
    DIR_EAST,
    DIR_SOUTH,
    DIR_WEST,
    DIR_TOP,
    DIR_BOTTOM,
    DIR_ALL,
};

struct OrientedBox
{
    Vector3f center;
    Vector3f axis[3];
    float extent[3];
};

namespace Utils
{
const float FloatMax = 3.4028235e38f;

void DrawLine(const Vector3f& start, const Vector3f& end, obColor color, float duration);
void DrawArrow(const Vector3f& start, const Vector3f& end, obColor color, float duration);
void DrawRadius(const Vector3f& position, float radius, obColor color, float duration);
void DrawPolygon(const Vector3List& vertices, obColor color, float duration, bool depthTest);
void PrintText(const Vector3f& position, obColor color, float duration, const char* text);
// formats at most 2047 characters
void PrintTextArgs(const Vector3f& position, obColor color, float duration, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
// joins the points in order; a tick of tickHeight rises from each point
void DrawLine(const Vector3List& points, obColor color, float duration, float tickHeight,
              obColor tickColor, bool closed);
// the same over the vertices the index list picks; an index outside the
// vertices draws nothing
void DrawLine(const Vector3List& vertices, const std::vector<int>& indices, obColor color,
              float duration, float tickHeight, obColor tickColor, bool closed);
void OutlineAABB(const AABB& box, obColor color, float duration, BoxDirection direction);
void OutlineOBB(const OrientedBox& box, obColor color, float duration, BoxDirection direction);

// (right, forward, up) coordinates of a world point relative to the entity
bool ToLocalSpace(GameEntity entity, const Vector3f& worldPoint, Vector3f& out);
bool ToWorldSpace(GameEntity entity, const Vector3f& localPoint, Vector3f& out);
// the heading of forward with the given pitch above the horizontal
Vector3f ChangePitch(const Vector3f& forward, float pitchDegrees);

Wm5::Segment3f MakeSegment(const Vector3f& start, const Vector3f& end);
Vector3f AveragePoint(const Vector3List& points);
float ClosestPointOfApproachTime(const Vector3f& pos1, const Vector3f& vel1, const Vector3f& pos2,
                                 const Vector3f& vel2);
Vector3f PredictFuturePositionOfTarget(const Vector3f& targetPos, const Vector3f& targetVel,
                                       float time);
Vector3f PredictFuturePositionOfTarget(const Vector3f& myPos, float projectileSpeed,
                                       const Vector3f& targetPos, const Vector3f& targetVel);
// leads the target's last known motion, less extraVelocity, by the flight time
// plus a random error between the two bounds (seconds)
Vector3f PredictFuturePositionOfTarget(const Vector3f& myPos, float projectileSpeed,
                                       const TargetInfo& target, const Vector3f& extraVelocity,
                                       float minLeadError, float maxLeadError);

// distances to the unbounded line through a and b; a line of no length gives a
float DistancePointToLine(const Vector3f& point, const Vector3f& a, const Vector3f& b,
                          Vector3f* closest = nullptr);
float DistancePointToLineSqr(const Vector3f& point, const Vector3f& a, const Vector3f& b,
                             Vector3f* closest = nullptr);
// the fraction along a-b of the closest point, unclamped and clamped to 0..1
float ClosestPtOnLine_Unclamped(const Vector3f& a, const Vector3f& b, const Vector3f& point,
                                Vector3f& out);
float ClosestPtOnLine(const Vector3f& a, const Vector3f& b, const Vector3f& point, Vector3f& out);
bool ClosestPtOnLine(const Vector3List& points, const Vector3f& point, Vector3f& out, bool loop);

void GetAABBBoundary(const AABB& box, Vector3List& points);
Vector3List CreatePolygon(const Vector3f& centre, const Vector3f& normal, float size);
// keeps the part behind the plane (clipFront) or in front of it; a point's distance
// from the plane is normal . point + the plane's fourth value
Vector3List ClipPolygonToPlanes(const Vector3List& polygon, const Wm5::Plane3f& plane,
                                bool clipFront);

// Where two segments meet in the x-y plane: 0 apart, 1 in one point (i0), 2
// along a shared stretch from i0 to i1. Points of the stretch keep the height
// of the segment they are measured on.
int intersect2D_Segments(const Wm5::Segment3f& s1, const Wm5::Segment3f& s2, Vector3f& i0,
                         Vector3f& i1);
// whether a point known to lie on the segment's line lies between its ends
bool inSegment(const Vector3f& point, const Wm5::Segment3f& segment);
// the stretch of s1 that a nearly opposite s2 runs along; true when it is at
// least 10 units long
bool GetSegmentOverlap(const Wm5::Segment3f& s1, const Wm5::Segment3f& s2, Wm5::Segment3f& out);
// whether a player-sized box swept along the segment hits anything
bool TestSegmentForOcclusion(const Wm5::Segment3f& segment);
} // namespace Utils
