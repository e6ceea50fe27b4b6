// The script language's own three-float vector: the math behind the vector values, in
// single precision throughout.
#ifndef GMVEC3_H
#define GMVEC3_H

#include <cmath>

struct Vec3
{
    float x, y, z;

    Vec3() : x(0.0f), y(0.0f), z(0.0f) {}
    Vec3(float a_x, float a_y, float a_z) : x(a_x), y(a_y), z(a_z) {}

    Vec3 operator+(const Vec3& a_o) const { return Vec3(x + a_o.x, y + a_o.y, z + a_o.z); }
    Vec3 operator-(const Vec3& a_o) const { return Vec3(x - a_o.x, y - a_o.y, z - a_o.z); }
    Vec3 operator*(float a_s) const { return Vec3(x * a_s, y * a_s, z * a_s); }
    bool operator==(const Vec3& a_o) const { return x == a_o.x && y == a_o.y && z == a_o.z; }
    float Dot(const Vec3& a_o) const { return x * a_o.x + y * a_o.y + z * a_o.z; }
    Vec3 Cross(const Vec3& a_o) const
    {
        return Vec3(y * a_o.z - z * a_o.y, z * a_o.x - x * a_o.z, x * a_o.y - y * a_o.x);
    }
    float Length2() const { return Dot(*this); }
    float Length() const { return std::sqrt(Length2()); }

    // The point of segment a..b nearest to p (t clamped to 0..1).
    static Vec3 NearestPointInSegment(const Vec3& a_p, const Vec3& a_a, const Vec3& a_b);
    // Sets this to the point of triangle a, b, c nearest to a_point and returns it.
    Vec3& NearestPointInTriangle(const Vec3& a_point, const Vec3& a_a, const Vec3& a_b,
                                 const Vec3& a_c);
};

#endif
