// Nearest-point queries of the script vector type; exact float comparisons throughout.
#include "gmVec3.h"

// Finds the closest point to a given point on a segment and on a triangle. The triangle query
// first reduces coincident corners to a segment or a single point, then tests the point against
// the three edges and keeps the nearest clamped edge point. It projects onto the plane only when
// no edge has the point outside. The segment query serves both the edge search and the collinear
// case.
Vec3 Vec3::NearestPointInSegment(const Vec3& a_p, const Vec3& a_a, const Vec3& a_b)
{
    Vec3 d = a_b - a_a;
    if (d == Vec3())
    {
        return a_a;
    }
    float t = (a_p - a_a).Dot(d) / d.Dot(d);
    t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    return a_a + d * t;
}

namespace
{
// Foot of the perpendicular from p on the line through a and b.
Vec3 FootOnLine(const Vec3& a_p, const Vec3& a_a, const Vec3& a_b)
{
    Vec3 d = a_b - a_a;
    if (d == Vec3())
    {
        return a_a;
    }
    return a_a + d * ((a_p - a_a).Dot(d) / d.Dot(d));
}
} // namespace

Vec3& Vec3::NearestPointInTriangle(const Vec3& a_point, const Vec3& a_a, const Vec3& a_b,
                                   const Vec3& a_c)
{
    // With a equal to b or c, segment b..c already holds the whole triangle.
    if (a_a == a_b || a_a == a_c)
    {
        *this = (a_b == a_c) ? a_b : NearestPointInSegment(a_point, a_b, a_c);
        return *this;
    }
    if (a_b == a_c)
    {
        *this = NearestPointInSegment(a_point, a_a, a_b);
        return *this;
    }
    Vec3 footA = FootOnLine(a_a, a_b, a_c);
    Vec3 footB = FootOnLine(a_b, a_a, a_c);
    Vec3 footC = FootOnLine(a_c, a_a, a_b);
    // An edge has the point outside when the altitude from its foot to the opposite corner and the
    // vector from that foot to the point have a negative dot. With a (0,0,0), b (4,0,0), c (0,4,0)
    // and point (2,-3,5), only edge a..b does (-12), giving (2,0,0).
    struct Edge
    {
        bool outside;
        Vec3 from, to;
    } edges[3] = {
        {(a_a - footA).Dot(a_point - footA) < 0.0f, a_b, a_c},
        {(a_b - footB).Dot(a_point - footB) < 0.0f, a_a, a_c},
        {(a_c - footC).Dot(a_point - footC) < 0.0f, a_a, a_b},
    };
    bool found = false;
    Vec3 best;
    float bestDistance = 0.0f;
    for (const Edge& edge : edges)
    {
        if (!edge.outside)
        {
            continue;
        }
        Vec3 candidate = NearestPointInSegment(a_point, edge.from, edge.to);
        float distance = (candidate - a_point).Length2();
        // Past a corner two edges can qualify; a tie keeps the earlier one.
        if (!found || distance < bestDistance)
        {
            found = true;
            best = candidate;
            bestDistance = distance;
        }
    }
    if (found)
    {
        *this = best;
        return *this;
    }
    Vec3 n = (a_b - a_a).Cross(a_c - a_a);
    float nn = n.Dot(n);
    if (nn == 0.0f)
    {
        // collinear corners: the nearest point of the longest side
        Vec3 sides[3][2] = {{a_a, a_b}, {a_b, a_c}, {a_a, a_c}};
        int longest = 0;
        for (int i = 1; i < 3; ++i)
        {
            if ((sides[i][1] - sides[i][0]).Length2() >
                (sides[longest][1] - sides[longest][0]).Length2())
            {
                longest = i;
            }
        }
        *this = NearestPointInSegment(a_point, sides[longest][0], sides[longest][1]);
        return *this;
    }
    *this = a_point - n * (n.Dot(a_point - a_a) / nn);
    return *this;
}
