/*
 * Stores a route as a fixed array of points with a cursor for the point being walked to, and
 * measures positions against it. Each point's link entry holds the running length from the first
 * point, so the total length and the look-ahead are read off without summing again. That holds
 * because points are added and removed at the end alone. The getters copy a point out and return
 * false, leaving the output untouched, when there is none to give.
 */
#include "Path.h"

#include <cmath>
#include <limits>

namespace
{
// the vector library's zero tolerance
const float kPathZeroTolerance = 1e-06f;

// closest point of segment a -> b to p, with the ratio along it
Vector3f ClosestOnSegment(const Vector3f& a, const Vector3f& b, const Vector3f& p, float& ratio)
{
    Vector3f d = b - a;
    const float length = d.Length();
    // A segment of almost no length gets a zero direction instead of a division by nearly zero; t
    // is then 0 and the result is a.
    if (length <= kPathZeroTolerance)
        d = Vector3f(0.f, 0.f, 0.f);
    else
        d /= length;
    // The distance along the segment at which p projects. For a = (0,0,0), b = (10,0,0) and p =
    // (4,3,0), t is 4, the ratio 0.4 and the point (4,0,0).
    const float t = d.Dot(p - a);
    if (t < 0.f)
    {
        ratio = 0.f;
        return a;
    }
    if (t > length)
    {
        ratio = 1.f;
        return b;
    }
    ratio = length > 0.f ? t / length : 0.f;
    return a + d * t;
}
} // namespace

bool Path::VkrDoorRecipe::Valid() const
{
    if (entity < 0 || useEntity < 0)
        return false;
    // An exit may have target 0; the use and entry roles need a positive one.
    if (role == DOOR_ROLE_EXIT ? target < 0 : target <= 0)
        return false;
    if (mode < 1 || mode > 3 || role < 1 || role > 3 || team < 1 || team > 3)
        return false;
    if (model <= 0 || useModel <= 0 || useNav <= 0 || entry <= 0)
        return false;
    // Local and direct recipes both use the door entity itself and differ in whether the use
    // waypoint is also the entry. Button mode passes with no such tie between the two entities.
    if (mode == DOOR_MODE_LOCAL)
        return entity == useEntity && model == useModel && useNav != entry;
    if (mode == DOOR_MODE_DIRECT)
        return entity == useEntity && useNav == entry;
    return true;
}

bool Path::VkrDoorRecipe::SameDoor(const VkrDoorRecipe& o) const
{
    // Role, target and the mark are left out, so the use, entry and exit points of one door
    // compare equal. The aim has to match exactly, without tolerance.
    return entity == o.entity && useEntity == o.useEntity && mode == o.mode && team == o.team &&
           model == o.model && useModel == o.useModel && useNav == o.useNav && entry == o.entry &&
           aim.X() == o.aim.X() && aim.Y() == o.aim.Y() && aim.Z() == o.aim.Z();
}

Path::Path() : m_CurrentPt(0), m_NumPts(0) {}

void Path::Clear()
{
    m_CurrentPt = 0;
    m_NumPts = 0;
}

Path::PathPoint& Path::AddPt(const Vector3f& pt, float radius)
{
    // A path takes 511 points, one less than the array holds. Further calls get the shared spare,
    // reset each time, so callers can fill in the returned point without checking, but GetNumPts()
    // no longer grows.
    if (m_NumPts >= MAX_PATH_PTS - 1)
    {
        // writes to a full path go nowhere
        static PathPoint spare;
        spare = PathPoint();
        return spare;
    }
    PathPoint& point = m_Pts[m_NumPts];
    // Clear() resets just the two counters, so the slot may still carry marks from an earlier
    // route.
    point = PathPoint();
    point.m_Pt = pt;
    point.m_Radius = radius;
    // Running length: points (0,0,0), (3,4,0) and (3,4,10) get 0, 5 and 15.
    m_Links[m_NumPts].m_Distance =
        m_NumPts == 0 ? 0.f
                      : m_Links[m_NumPts - 1].m_Distance + (pt - m_Pts[m_NumPts - 1].m_Pt).Length();
    ++m_NumPts;
    return point;
}

bool Path::NextPt()
{
    if (m_CurrentPt < m_NumPts - 1)
    {
        ++m_CurrentPt;
        return true;
    }
    return false;
}

void Path::RemoveLastPt()
{
    if (m_NumPts <= 0)
        return;
    // A cursor on the removed point steps back to the new last one; with a single point it stays
    // at 0, where the next added point will lie.
    const bool cursorOnLast = m_CurrentPt == m_NumPts - 1;
    if (cursorOnLast && m_NumPts > 1)
        --m_CurrentPt;
    --m_NumPts;
}

bool Path::GetCurrentPt(PathPoint& out) const
{
    if (m_NumPts <= 0)
        return false;
    // SetCurrentPtIndex() does not check its index, so a cursor past the end reads the last point.
    out = m_Pts[m_CurrentPt < m_NumPts ? m_CurrentPt : m_NumPts - 1];
    return true;
}

bool Path::GetNextPt(PathPoint& out) const
{
    if (m_NumPts <= 0 || m_CurrentPt + 1 >= m_NumPts)
        return false;
    out = m_Pts[m_CurrentPt + 1];
    return true;
}

bool Path::GetPreviousPt(PathPoint& out) const
{
    if (m_NumPts <= 0 || m_CurrentPt < 1 || m_CurrentPt - 1 >= m_NumPts)
        return false;
    out = m_Pts[m_CurrentPt - 1];
    return true;
}

bool Path::GetFirstPt(PathPoint& out) const
{
    if (m_NumPts <= 0)
        return false;
    out = m_Pts[0];
    return true;
}

bool Path::GetLastPt(PathPoint& out) const
{
    if (m_NumPts <= 0)
        return false;
    out = m_Pts[m_NumPts - 1];
    return true;
}

bool Path::GetPt(int index, PathPoint& out) const
{
    if (m_NumPts <= 0)
        return false;
    // Out-of-range indexes are pulled to the ends: with 5 points, 9 gives point 4 and -2 gives
    // point 0.
    if (index >= MAX_PATH_PTS || index >= m_NumPts)
        index = m_NumPts - 1;
    if (index < 0)
        index = 0;
    out = m_Pts[index];
    return true;
}

float Path::GetTotalLength() const
{
    return m_NumPts > 0 ? m_Links[m_NumPts - 1].m_Distance : 0.f;
}

Vector3f Path::FindNearestPtOnPath(const Vector3f& position, Vector3f* outLookAhead,
                                   float lookAhead) const
{
    Vector3f result = position;
    if (outLookAhead)
        *outLookAhead = position;
    if (m_NumPts == 1)
    {
        if (outLookAhead)
            *outLookAhead = m_Pts[0].m_Pt;
        return m_Pts[0].m_Pt;
    }
    // Just the segment that ends at the cursor and the one after it are tried, so a route that
    // crosses itself cannot pull the bot onto a distant part. Cursor 3 tries 2-3 and 3-4; cursor 0
    // is treated as 1. An empty path returns the position itself.
    const int s = m_CurrentPt < 1 ? 1 : m_CurrentPt;
    float best = std::numeric_limits<float>::max();
    int segStart = -1, segEnd = -1;
    float segRatio = 0.f;
    for (int end = s; end <= s + 1 && end < m_NumPts; ++end)
    {
        if (end == s + 1 && s >= m_NumPts)
            break;
        float ratio = 0.f;
        const Vector3f closest =
            ClosestOnSegment(m_Pts[end - 1].m_Pt, m_Pts[end].m_Pt, position, ratio);
        const float distSq = (closest - position).SquaredLength();
        if (distSq < best)
        {
            best = distSq;
            result = closest;
            segStart = end - 1;
            segEnd = end;
            segRatio = ratio;
        }
    }
    if (outLookAhead && lookAhead > 0.f && segStart >= 0)
    {
        const float startLen = m_Links[segStart].m_Distance;
        // The wanted running length. With 5 at the segment's start, 15 at its end, ratio 0.4 and
        // look-ahead 20 it is 29; between points at 25 and 35 that gives f = 0.4. When no point
        // lies that far, the last point set below stands.
        const float desired =
            startLen + (m_Links[segEnd].m_Distance - startLen) * segRatio + lookAhead;
        *outLookAhead = m_Pts[m_NumPts - 1].m_Pt;
        for (int k = segStart + 1; k < m_NumPts; ++k)
        {
            if (m_Links[k].m_Distance >= desired)
            {
                const float span = m_Links[k].m_Distance - m_Links[k - 1].m_Distance;
                float f = span > 0.f ? (desired - m_Links[k - 1].m_Distance) / span : 1.f;
                f = f < 0.f ? 0.f : (f > 1.f ? 1.f : f);
                *outLookAhead = m_Pts[k - 1].m_Pt + (m_Pts[k].m_Pt - m_Pts[k - 1].m_Pt) * f;
                break;
            }
        }
    }
    return result;
}
