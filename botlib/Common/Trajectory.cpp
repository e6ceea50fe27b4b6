#include "Trajectory.h"

#include <Wm5Math.h>

#include <cmath>

namespace Trajectory
{
namespace
{
// u is 1/T^2 of a flight time T that meets the target
AimTrajectory SolutionForRoot(const Vector3f& start, const Vector3f& end, float x, float y, float u,
                              float speed, float gravity)
{
    AimTrajectory aim;
    const float rootU = std::sqrt(u);
    aim.m_Angle = std::atan2((2.f * y * u - gravity) * 0.5f / rootU, x * rootU);
    aim.m_Time = x / (std::cos(aim.m_Angle) * speed);
    Vector3f dir(end.X() - start.X(), end.Y() - start.Y(), std::tan(aim.m_Angle) * x);
    if (dir.Normalize() <= Wm5::Mathf::ZERO_TOLERANCE)
        dir = Vector3f::ZERO;
    aim.m_AimVector = dir;
    return aim;
}
} // namespace

int Calculate(const Vector3f& start, const Vector3f& end, float speed, float gravity,
              AimTrajectory out[2])
{
    const float dx = end.X() - start.X();
    const float dy = end.Y() - start.Y();
    const float x = std::sqrt(dx * dx + dy * dy);
    const float y = end.Z() - start.Z();

    const float a = 4.f * y * y + 4.f * x * x;
    const float b = -4.f * speed * speed - 4.f * y * gravity;
    const float c = b * b - 4.f * gravity * gravity * a;
    // c == 0 is the edge of range and counts as out of reach
    if (!(c > 0.f) || a == 0.f)
        return 0;

    const float roots[2] = {(std::sqrt(c) - b) / (2.f * a), (-b - std::sqrt(c)) / (2.f * a)};
    int written = 0;
    for (float u : roots)
    {
        if (!(u > 0.f) || !std::isfinite(u))
            continue;
        const AimTrajectory aim = SolutionForRoot(start, end, x, y, u, speed, gravity);
        // a straight-up or straight-down shot has no horizontal speed to time
        if (!std::isfinite(aim.m_Time) || !std::isfinite(aim.m_Angle))
            continue;
        out[written++] = aim;
    }
    return written;
}

float MaxHeightForTrajectory(const Vector3f& start, float vz, float gravity)
{
    return start.Z() - 0.5f * vz * vz / gravity;
}

float HeightForTrajectory(const Vector3f& start, float vz, float gravity, float t)
{
    return start.Z() + vz * t + 0.5f * gravity * t * t;
}
} // namespace Trajectory
