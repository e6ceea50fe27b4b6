/*
 * Solves the aim needed to hit a point under gravity, and simulates a flight in steps to draw it.
 * Calculate finds the possible flight times and SolutionForRoot turns each into an angle, a time
 * and a direction. For TrajectorySim, FromTable fills the settings from a script table, then
 * Render steps through the flight and leaves the last point in m_StopPos. Gravity is a signed
 * acceleration along z throughout, so a downward pull is negative.
 */
#include "Trajectory.h"

#include "DebugServices.h"
#include "EngineFuncs.h"
#include "EngineInterface.h"
#include "Geometry.h"
#include "IGame.h"

#include "gmMachine.h"
#include "gmTableObject.h"
#include "gmThread.h"

#include <Wm5Math.h>

#include <algorithm>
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
    // With T = 1/sqrt(u), the vertical speed is (2yu - gravity) / (2 sqrt(u)) and the horizontal
    // speed is x sqrt(u); their ratio gives the angle.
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

    // Putting both speeds into vx^2 + vz^2 = speed^2 gives a*u^2 + b*u + gravity^2 = 0, and c is
    // its discriminant. For x = 240, y = 0, speed 50 and gravity -10, a is 230400, b is -10000 and
    // c is 7840000.
    const float a = 4.f * y * y + 4.f * x * x;
    const float b = -4.f * speed * speed - 4.f * y * gravity;
    const float c = b * b - 4.f * gravity * gravity * a;
    // c == 0 is the edge of range and counts as out of reach
    if (!(c > 0.f) || a == 0.f)
        return 0;

    // The larger root comes first, so when both are written out[0] is the quicker, flatter shot.
    // In the example above the roots are 1/36 and 1/64, which means flights of 6 and 8 seconds.
    const float roots[2] = {(std::sqrt(c) - b) / (2.f * a), (-b - std::sqrt(c)) / (2.f * a)};
    int written = 0;
    for (float u : roots)
    {
        // Written as a negated test so that NaN is skipped too. Without gravity one root comes out
        // as zero and is dropped here, leaving just the straight shot.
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
    // Needs a gravity other than zero, and a negative one for a peak. With vz = 40 and gravity -10
    // the top is 80 above the start, which HeightForTrajectory also gives at t = 4.
    return start.Z() - 0.5f * vz * vz / gravity;
}

float HeightForTrajectory(const Vector3f& start, float vz, float gravity, float t)
{
    return start.Z() + vz * t + 0.5f * gravity * t * t;
}

namespace
{
int TableError(gmThread* thread, const char* message)
{
    thread->GetMachine()->GetLog().LogEntry("%s", message);
    return GM_EXCEPTION;
}

// false when the field is there but not a vector
bool ReadVector(const gmVariable& value, Vector3f& out)
{
    if (!value.IsVector())
        return false;
    value.GetVector(out.X(), out.Y(), out.Z());
    return true;
}

// a missing field keeps its value; false when it has the wrong type
bool ReadNumber(const gmVariable& value, float& out)
{
    if (value.IsNull())
        return true;
    if (!value.IsNumber())
        return false;
    out = value.GetFloatSafe();
    return true;
}

bool ReadTruth(const gmVariable& value, bool& out)
{
    if (value.IsNull())
        return true;
    // Script true and false are integers, so a float is refused even when it is 1.0.
    if (!value.IsInt())
        return false;
    out = value.GetInt() != 0;
    return true;
}
} // namespace

int TrajectorySim::FromTable(gmThread* thread, gmTableObject* table)
{
    // Position and Velocity are required, since a missing field reads as null and fails the vector
    // test. Fields are stored as they are read, so a failure further down leaves the earlier ones
    // already changed.
    if (!ReadVector(table->Get(thread->GetMachine(), "Position"), m_Position))
        return TableError(thread, "expected Position field in table");
    if (!ReadVector(table->Get(thread->GetMachine(), "Velocity"), m_Velocity))
        return TableError(thread, "expected Velocity field in table");

    struct NumberField
    {
        const char* name;
        float* value;
        const char* message;
    };
    const NumberField numbers[] = {
        {"Interval", &m_Interval, "expected Interval field as float or int"},
        {"PhysInterval", &m_PhysInterval, "expected PhysInterval field as float or int"},
        {"Duration", &m_Duration, "expected Duration field as float or int"},
        {"BounceLoss", &m_BounceLoss, "expected BounceLoss field as float or int"},
        {"GravityMultiplier", &m_GravityMultiplier,
         "expected GravityMultiplier field as float or int"},
    };
    for (const NumberField& field : numbers)
        if (!ReadNumber(table->Get(thread->GetMachine(), field.name), *field.value))
            return TableError(thread, field.message);
    if (!ReadTruth(table->Get(thread->GetMachine(), "StopAtHit"), m_StopAtHit))
        return TableError(thread, "expected StopAtHit field as true/false");
    if (!ReadTruth(table->Get(thread->GetMachine(), "TraceBounce"), m_TraceBounce))
        return TableError(thread, "expected TraceBounce field as true/false");
    return GM_OK;
}

void TrajectorySim::Render(const obColor& colour, float duration)
{
    // The floor keeps a zero or negative interval from stalling the loop. At 0.05 s per step, the
    // cap of 20000 steps covers about 1000 seconds of flight.
    const float dt = std::max(m_PhysInterval, 0.05f);
    const float gravity = IGame::GetGravity() * m_GravityMultiplier;
    const int ignore =
        g_EngineFuncs ? g_EngineFuncs->IDFromEntity(g_EngineFuncs->GetLocalGameEntity()) : -1;
    Vector3f position = m_Position;
    Vector3f velocity = m_Velocity;
    Vector3f lastDrawn = position;
    float lastDrawnTime = 0.f;

    // a script's duration could outgrow what float time can count up to
    const int maxSteps = 20000;
    int steps = 0;
    // Time starts at one step, so a duration shorter than that draws nothing and leaves m_StopPos
    // as it was.
    for (float t = dt; t <= m_Duration && steps < maxSteps; ++steps)
    {
        bool bounced = false;
        obTraceResult tr = obTraceResult();
        if (m_TraceBounce &&
            EngineFuncs::TraceLine(tr, lastDrawn, position, nullptr, TR_MASK_SOLID, ignore,
                                   False) &&
            tr.m_Fraction < 1.f)
        {
            const Vector3f normal(tr.m_Normal[0], tr.m_Normal[1], tr.m_Normal[2]);
            // Mirrors the velocity about the surface, then multiplies by m_BounceLoss, which is
            // therefore the share kept and not the share lost. Velocity (10, 0, -20) on a floor
            // with normal (0, 0, 1) becomes (10, 0, 20), and a value of 0.5 makes that (5, 0, 10).
            velocity = (velocity - normal * (2.f * velocity.Dot(normal))) * m_BounceLoss;
            position = Vector3f(tr.m_Endpos[0], tr.m_Endpos[1], tr.m_Endpos[2]) +
                       velocity * ((1.f - tr.m_Fraction) * dt);
            bounced = true;
        }
        else
            position += velocity * dt;

        t += dt;
        // Physics steps and drawn segments are separate: several short steps may pass before one
        // line joins the last drawn point to the current one.
        if (t - lastDrawnTime > m_Interval)
        {
            Utils::DrawLine(lastDrawn, position, colour, duration);
            lastDrawn = position;
            lastDrawnTime = t;
        }
        m_StopPos = position;
        if (bounced && m_StopAtHit)
            break;
        // Applied after the move, so each step travels at the velocity it began with and the first
        // step uses the initial velocity unchanged.
        velocity.Z() += gravity * dt;
    }
}
} // namespace Trajectory
