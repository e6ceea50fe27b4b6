// Ballistic launch directions for grenades and slow projectiles.
#pragma once

#include "BotTypes.h"
#include "Utils.h"

class gmThread;
class gmTableObject;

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

// A projectile flight, set up from a script table, drawn with its bounces.
struct TrajectorySim
{
    Vector3f m_Position = Vector3f::ZERO;
    Vector3f m_Velocity = Vector3f::ZERO;
    float m_Interval = 0.05f;     // least time between drawn segments
    float m_PhysInterval = 0.05f; // simulation step, at least 0.05
    float m_Duration = 5.f;
    float m_BounceLoss = 0.f; // velocity factor at each bounce
    float m_GravityMultiplier = 1.f;
    bool m_TraceBounce = true;
    bool m_StopAtHit = false;
    Vector3f m_StopPos = Vector3f::ZERO;

    // a script call status; a wrong field is logged and ends the reading
    int FromTable(gmThread* thread, gmTableObject* table);
    void Render(const obColor& colour, float duration);
};
} // namespace Trajectory
