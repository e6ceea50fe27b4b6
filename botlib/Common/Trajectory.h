// Ballistic launch directions for grenades and slow projectiles.
#pragma once

#include "Utils.h"

namespace Trajectory
{
// one way to launch a projectile at a point
struct AimTrajectory
{
    Vector3f m_AimVector = Vector3f::ZERO; // unit launch direction
    float m_Angle = 0.f;                   // elevation above the horizontal, radians
    float m_Time = 0.f;                    // flight time, seconds
};

// Fills up to two solutions (flat shot first, then the lob) that carry a
// projectile of the given speed from start to end under the signed vertical
// gravity (negative is down); returns how many were written.
int Calculate(const Vector3f& start, const Vector3f& end, float speed, float gravity,
              AimTrajectory out[2]);

// apex height of a launch with vertical speed vz
float MaxHeightForTrajectory(const Vector3f& start, float vz, float gravity);

// height after t seconds of a launch with vertical speed vz
float HeightForTrajectory(const Vector3f& start, float vz, float gravity, float t);
} // namespace Trajectory
