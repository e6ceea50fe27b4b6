// The bot client's geometric services: walk tests, turning, sight, bot-local
// coordinates, move requests and the ally question.
#include "Client.h"

#include "BotSubsystems.h"
#include "IGame.h"
#include "SteeringSystem.h"

#include <Wm5DistPoint3Ray3.h>
#include <Wm5Quaternion.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
const int kWalkMask = TR_MASK_SOLID | TR_MASK_PLAYERCLIP;
const int kValidatedWalkMask = TR_MASK_SOLID | TR_MASK_PLAYERCLIP | TR_MASK_NAVCAPSULE;
const int kSightMask = TR_MASK_SHOT | TR_MASK_SMOKEBOMB;

const float kWalkStepLength = 8.f;
const int kMaxWalkSteps = 128;
// A destination at both limits is about 527.8 units away, which at 8 units a step makes 66 steps,
// so these limits refuse a far one before kMaxWalkSteps can.
const float kMaxWalkDistance = 512.f;
const float kMaxWalkHeight = 128.f;
const float kStepUpHeight = 18.f;
// Probes start up to 18 above the current height and end 18.5 below. Ground at the very top gets
// the 0.125 lift and sits 18.125 higher, still inside the 18.25 rise; change these constants
// together.
const float kProbeDepth = 18.5f;
const float kValidatedMaxRise = 18.25f;
const float kValidatedMaxDrop = 18.5f;
const float kGroundLift = 0.125f;
const float kThinHullHeight = 0.25f;
const float kArrivalHeight = 2.f;
const float kPlainArrivalDistSq = 0.0625f;
const float kWalkZeroTolerance = 1e-6f;
const float kMaxResolveRadius = 100000.f;

bool NavigationGroundSurfaceSafe(float normalZ, int surface, bool validated)
{
    if (normalZ < 0.7f)
        return false;
    if (!(surface & SURFACE_SLICK))
        return true;
    // Slick ground passes in the validated walk when practically level; the plain walk refuses it
    // even when flat.
    return validated && normalZ >= 0.9999f;
}

int WalkPointContents(const Vector3f& point)
{
    float at[3] = {point.X(), point.Y(), point.Z()};
    return g_EngineFuncs->GetPointContents(at);
}

bool NavigationGroundContentsSafe(const Vector3f& feet, bool allowWading, int middleHeight)
{
    const int contents = WalkPointContents(feet);
    if (contents & (CONT_SLIME | CONT_LAVA))
        return false;
    if (!(contents & CONT_WATER))
        return true;
    if (!allowWading || middleHeight <= 0)
        return false;
    const Vector3f middle = feet + Vector3f(0.f, 0.f, static_cast<float>(middleHeight));
    return !(WalkPointContents(middle) & (CONT_WATER | CONT_SLIME | CONT_LAVA));
}

// how deep the bot may wade: half-way between its feet and its middle; 0 for
// a hull the modification does not use
int VKR_NavWaterMiddleSample(const AABB& hull)
{
    // Hulls are told apart by exact bottom values, and the height picks the variant: a bottom of
    // -30 gives 41 or 28, one of -24 gives 33 or 22. The result is added to the feet, not to the
    // origin.
    const float height = hull.m_Maxs[2] - hull.m_Mins[2];
    if (hull.m_Mins[2] == -30.f)
        return height > 61.f ? (30 + 52) / 2 : (30 + 26) / 2;
    if (hull.m_Mins[2] == -24.f)
        return height > 49.f ? (24 + 42) / 2 : (24 + 20) / 2;
    return 0;
}

bool IsModHull(const AABB& hull)
{
    // Accepts the same bottoms as VKR_NavWaterMiddleSample, so a hull that passes gets a sample
    // height above 0. Keep the two in step.
    return hull.m_Mins[2] == -30.f || hull.m_Mins[2] == -24.f;
}

float HorizontalDistSq(const Vector3f& a, const Vector3f& b)
{
    const float dx = a.X() - b.X();
    const float dy = a.Y() - b.Y();
    return dx * dx + dy * dy;
}

Vector3f WalkAt(const Vector3f& xy, float z)
{
    return Vector3f(xy.X(), xy.Y(), z);
}

Vector3f TraceEnd(const obTraceResult& tr)
{
    return Vector3f(tr.m_Endpos[0], tr.m_Endpos[1], tr.m_Endpos[2]);
}

// The traces of one walk test: the bot's own body is ignored.
class WalkTracer
{
  public:
    WalkTracer(const AABB& hull, int ignore) : m_Hull(hull), m_Thin(hull), m_Ignore(ignore)
    {
        // Same footprint and bottom, but 0.25 tall: a low ceiling does not hide the ground from
        // it, and standing room must be tested with the full hull.
        m_Thin.m_Maxs[2] = m_Thin.m_Mins[2] + kThinHullHeight;
    }

    // the engine answered and the sweep did not start inside something
    bool Sweep(const Vector3f& from, const Vector3f& to, bool thin, int mask, obTraceResult& tr)
    {
        tr = obTraceResult();
        tr.m_Fraction = 1.f;
        if (!EngineFuncs::TraceLine(tr, from, to, thin ? &m_Thin : &m_Hull, mask, m_Ignore, False))
            return false;
        // True does not mean the way is free: the sweep may have stopped midway, and callers read
        // tr.m_Fraction for that.
        return tr.m_StartSolid == 0;
    }
    bool Clear(const Vector3f& from, const Vector3f& to, int mask)
    {
        obTraceResult tr;
        return Sweep(from, to, false, mask, tr) && tr.m_Fraction >= 1.f;
    }
    // a probe that passes and stops on ground walkable by the surface rule
    bool Ground(const Vector3f& from, const Vector3f& to, bool thin, int mask, bool validated,
                obTraceResult& tr)
    {
        return Sweep(from, to, thin, mask, tr) && tr.m_Fraction < 1.f &&
               NavigationGroundSurfaceSafe(tr.m_Normal[2], tr.m_Surface, validated);
    }

    const AABB& Hull() const { return m_Hull; }

  private:
    AABB m_Hull;
    AABB m_Thin;
    int m_Ignore;
};

bool WithinStepLimits(float height, float current)
{
    return height - current <= kValidatedMaxRise && current - height <= kValidatedMaxDrop;
}

// one step of the validated walk: the hull sweeps (stepping up when blocked)
// and settles on the ground at the point
bool ValidatedStep(WalkTracer& tracer, Vector3f& prev, const Vector3f& point, int middle)
{
    // prev is the hull's origin, not its feet, and is written on success alone, so after a failure
    // the fallback starts from the same point.
    const float current = prev.Z();
    const float bottom = tracer.Hull().m_Mins[2];
    obTraceResult tr;
    if (!tracer.Sweep(prev, WalkAt(point, current), false, kValidatedWalkMask, tr))
        return false;
    Vector3f probeStart = WalkAt(point, current);
    if (tr.m_Fraction < 1.f)
    {
        // Blocked: the hull rises 18, crosses at that height, and the ground probe comes down from
        // there. A low ceiling over either move refuses the step.
        const Vector3f raised = WalkAt(prev, current + kStepUpHeight);
        if (!tracer.Clear(prev, raised, kValidatedWalkMask) ||
            !tracer.Clear(raised, WalkAt(point, current + kStepUpHeight), kValidatedWalkMask))
            return false;
        probeStart = WalkAt(point, current + kStepUpHeight);
    }
    if (!tracer.Ground(probeStart, WalkAt(point, current - kProbeDepth), false, kValidatedWalkMask,
                       true, tr))
        return false;
    // The lift keeps the next sweep from starting in the floor. From height 0, a stop at 16
    // settles at 16.125 and passes.
    const float height = tr.m_Endpos[2] + kGroundLift;
    if (!WithinStepLimits(height, current))
        return false;
    const Vector3f settled = WalkAt(TraceEnd(tr), height);
    // Adding the negative bottom turns origin height into feet height: 40 with a bottom of -24
    // gives 16.
    if (!NavigationGroundContentsSafe(WalkAt(settled, height + bottom), true, middle))
        return false;
    prev = settled;
    return true;
}

// the validated walk's second try: a thin probe finds the ground at the point
// and the hull must reach and stand there
bool ValidatedFallback(WalkTracer& tracer, Vector3f& prev, const Vector3f& point, int middle)
{
    if (HorizontalDistSq(point, prev) <= kWalkZeroTolerance)
        return false;
    const float current = prev.Z();
    const float bottom = tracer.Hull().m_Mins[2];
    obTraceResult tr;
    // This probe is thin and leaves out TR_MASK_NAVCAPSULE, so it can find ground where the first
    // try's full hull was stopped.
    if (!tracer.Ground(WalkAt(point, current + kStepUpHeight), WalkAt(point, current - kProbeDepth),
                       true, kWalkMask, true, tr))
        return false;
    const float thinHeight = tr.m_Endpos[2] + kGroundLift;
    if (!WithinStepLimits(thinHeight, current))
        return false;
    const Vector3f reached = WalkAt(TraceEnd(tr), thinHeight);
    if (!tracer.Clear(prev, reached, kValidatedWalkMask))
        return false;
    // The full hull may stop at another height than the thin one, so the limits are checked again.
    if (!tracer.Ground(reached, reached - Vector3f(0.f, 0.f, kProbeDepth), false,
                       kValidatedWalkMask, true, tr))
        return false;
    const float height = tr.m_Endpos[2] + kGroundLift;
    if (!WithinStepLimits(height, current))
        return false;
    const Vector3f hit = TraceEnd(tr);
    if (!NavigationGroundContentsSafe(WalkAt(hit, height + bottom), true, middle))
        return false;
    if (!tracer.Clear(hit, WalkAt(hit, height), kValidatedWalkMask))
        return false;
    prev = WalkAt(hit, height);
    return true;
}

// one step of the plain walk: ground under the point within the step height,
// reached by a sweep or by stepping up over what blocks it
bool PlainStep(WalkTracer& tracer, Vector3f& prev, const Vector3f& point, float maxStep)
{
    const float current = prev.Z();
    const float bottom = tracer.Hull().m_Mins[2];
    obTraceResult tr;
    if (!tracer.Ground(WalkAt(point, current + kStepUpHeight), WalkAt(point, current - kProbeDepth),
                       true, kWalkMask, false, tr))
        return false;
    const float height = tr.m_Endpos[2] + kGroundLift;
    if (std::fabs(height - current) > maxStep)
        return false;
    Vector3f target = WalkAt(TraceEnd(tr), height);
    if (!NavigationGroundContentsSafe(WalkAt(target, height + bottom), false, 0))
        return false;
    // The first sweep has no length and tests that the hull fits at the target. The second must
    // come last, because its fraction decides below whether to step up.
    if (!tracer.Sweep(target, target, false, kWalkMask, tr) ||
        !tracer.Sweep(prev, target, false, kWalkMask, tr))
        return false;
    if (tr.m_Fraction < 1.f)
    {
        const Vector3f raised = WalkAt(prev, current + kStepUpHeight);
        const Vector3f over = WalkAt(target, current + kStepUpHeight);
        if (!tracer.Clear(prev, raised, kWalkMask) || !tracer.Clear(raised, over, kWalkMask))
            return false;
        if (!tracer.Sweep(over, target, false, kWalkMask, tr))
            return false;
        if (tr.m_Fraction < 1.f)
        {
            const Vector3f hit = TraceEnd(tr);
            // Landing early is accepted on walkable ground at most 0.5 from the target (0.25 is
            // the square); the walk then goes on from the contact point plus the lift.
            if (tr.m_Normal[2] < 0.7f || (hit - target).SquaredLength() > 0.25f)
                return false;
            target = hit + Vector3f(0.f, 0.f, kGroundLift);
        }
    }
    prev = target;
    return true;
}
} // namespace

bool Client::TraceWalkTo(const Vector3f& destination, NavFlags navFlags, float arrivalRadius,
                         Vector3f* supported) const
{
    AABB hull;
    if (!GetNavigationHull(hull, navFlags))
        return false;
    const bool validated = UseValidatedWalkEntries();
    int middle = 0;
    if (validated)
    {
        if (!IsModHull(hull))
            return false;
        middle = VKR_NavWaterMiddleSample(hull);
    }

    const Vector3f start = m_Position;
    if (HorizontalDistSq(start, destination) > kMaxWalkDistance * kMaxWalkDistance ||
        std::fabs(destination.Z() - start.Z()) > kMaxWalkHeight)
        return false;
    // Rounding up keeps a step at 8 units or less: 100 units make 13 steps of about 7.7. At least
    // one step is made, so a destination on the bot's own spot still gets its ground tested.
    const int steps =
        std::max(1, static_cast<int>(std::ceil((destination - start).Length() / kWalkStepLength)));
    if (steps > kMaxWalkSteps)
        return false;

    WalkTracer tracer(hull, m_GameID);
    Vector3f prev = start;
    for (int i = 1; i <= steps; ++i)
    {
        const float t = static_cast<float>(i) / static_cast<float>(steps);
        // X and Y are taken from the start each time, so errors do not add up, while the height
        // follows the ground the previous step reached. The destination's height is compared after
        // the loop.
        const Vector3f point(start.X() + (destination.X() - start.X()) * t,
                             start.Y() + (destination.Y() - start.Y()) * t, prev.Z());
        if (validated)
        {
            if (!ValidatedStep(tracer, prev, point, middle) &&
                !ValidatedFallback(tracer, prev, point, middle))
                return false;
        }
        else if (!PlainStep(tracer, prev, point, m_StepHeight + 0.25f))
            return false;
    }

    // Here supported and arrivalRadius go unused: the end must be within 2 units in height and
    // 0.25 horizontally (0.0625 is the square).
    if (!validated)
        return std::fabs(prev.Z() - destination.Z()) <= kArrivalHeight &&
               HorizontalDistSq(prev, destination) <= kPlainArrivalDistSq;
    if (supported)
    {
        if ((prev - destination).SquaredLength() > arrivalRadius * arrivalRadius)
            return false;
        *supported = prev;
        return true;
    }
    // Without supported, a height within 2 is arrival. From there up to 18.25, a thin probe around
    // the end may still find ground that, with the lift, is within 2 of the destination's height.
    const float off = std::fabs(prev.Z() - destination.Z());
    if (off <= kArrivalHeight)
        return true;
    if (off > kValidatedMaxRise)
        return false;
    obTraceResult tr;
    return tracer.Ground(prev + Vector3f(0.f, 0.f, kStepUpHeight),
                         prev - Vector3f(0.f, 0.f, kProbeDepth), true, kWalkMask, true, tr) &&
           std::fabs(tr.m_Endpos[2] + kGroundLift - destination.Z()) <= kArrivalHeight;
}

bool Client::CanWalkTo(const Vector3f& destination, NavFlags navFlags) const
{
    return TraceWalkTo(destination, navFlags, 0.f, nullptr);
}

bool Client::ResolveWalkDestination(const Vector3f& destination, float radius, NavFlags navFlags,
                                    Vector3f& supported) const
{
    // Preset so that a successful exact walk reports the destination itself. A refusal can leave
    // it there too, so callers must go by the result.
    supported = destination;
    if (!UseValidatedWalkEntries())
        return TraceWalkTo(destination, navFlags, 0.f, nullptr);
    // the negated test also refuses not-a-number
    if (!(radius >= 0.f && radius <= kMaxResolveRadius))
        return false;
    if (radius == 0.f)
        return TraceWalkTo(destination, navFlags, 0.f, nullptr);
    // A bot off the ground or outside the radius takes the walk test, and on success supported
    // becomes the last point reached.
    if (!m_EntityFlags.CheckFlag(ENT_FLAG_ONGROUND) ||
        (m_Position - destination).SquaredLength() > radius * radius)
        return TraceWalkTo(destination, navFlags, radius, &supported);

    // standing within the radius already: the bot's own spot must be sound
    AABB hull;
    if (!GetNavigationHull(hull, navFlags) || !IsModHull(hull))
        return false;
    WalkTracer tracer(hull, m_GameID);
    obTraceResult tr;
    // The tiny upward sweep tells whether the hull is free where it stands, since Sweep refuses a
    // start in solid.
    if (!tracer.Clear(m_Position, m_Position + Vector3f(0.f, 0.f, 0.01f), kValidatedWalkMask))
        return false;
    if (!tracer.Ground(m_Position, m_Position - Vector3f(0.f, 0.f, 2.25f), false,
                       kValidatedWalkMask, true, tr) ||
        m_Position.Z() - tr.m_Endpos[2] > kArrivalHeight)
        return false;
    if (!NavigationGroundContentsSafe(WalkAt(TraceEnd(tr), tr.m_Endpos[2] + hull.m_Mins[2]), true,
                                      VKR_NavWaterMiddleSample(hull)))
        return false;
    supported = m_Position;
    return true;
}

const Vector3f& Client::GetEyePosition()
{
    // Cached until FL_DIRTYEYEPOS is set again, so whatever moves the eye must set the flag. The
    // returned reference follows later refreshes.
    if (m_InternalFlags.CheckFlag(FL_DIRTYEYEPOS))
    {
        EngineFuncs::EntityEyePosition(m_GameEntity, m_EyePosition);
        m_InternalFlags.ClearFlag(FL_DIRTYEYEPOS);
    }
    return m_EyePosition;
}

bool Client::TurnTowardPosition(const Vector3f& target)
{
    const Vector3f eye = GetEyePosition();
    Vector3f toTarget = target - eye;
    if (toTarget.Normalize(kWalkZeroTolerance) <= kWalkZeroTolerance)
        return false;

    const float cosine = m_FacingVector.Dot(toTarget);
    // Rounding can push the dot product of unit vectors just past 1 or -1, where acos gives
    // not-a-number.
    const float angle = cosine >= 1.f ? 0.f : (cosine <= -1.f ? Wm5::Mathf::PI : std::acos(cosine));
    const Wm5::Ray3f aim(eye, m_FacingVector);
    // Measured before this frame's turn, so the result tells whether the old facing was on target.
    // The tolerance is a distance in world units, not an angle.
    const float offAim = Wm5::DistPoint3Ray3f(target, aim).Get();

    const float dt = static_cast<float>(IGame::GetDeltaTime()) * 0.001f;
    // A damped spring in radians per second: the angle pulls, the current speed brakes. With the
    // default settings, from rest, 1 radian off and a 50 ms frame, the speed becomes 0.05 * 75 =
    // 3.75 and the facing turns 0.05 * 3.75 = 0.1875 radians. The speed carries over to the next
    // call.
    m_CurrentTurnSpeed += dt * (m_AimStiffness * angle - m_AimDamping * m_CurrentTurnSpeed);
    const float maxTurn = m_MaxTurnSpeed * Wm5::Mathf::DEG_TO_RAD;
    m_CurrentTurnSpeed = Wm5::Mathf::Clamp(m_CurrentTurnSpeed, -maxTurn, maxTurn);

    if (angle > kWalkZeroTolerance)
    {
        Wm5::Quaternionf toward;
        toward.Align(m_FacingVector, toTarget);
        Wm5::Quaternionf step;
        step.Slerp(dt * m_CurrentTurnSpeed / angle, Wm5::Quaternionf::IDENTITY, toward);
        m_FacingVector = step.Rotate(m_FacingVector);
        // The dot product and the ray above need a unit vector, and repeated rotation would let
        // the length drift.
        m_FacingVector.Normalize();
    }
    return offAim < m_AimTolerance;
}

bool Client::TurnTowardFacing(const Vector3f& facing)
{
    return TurnTowardPosition(GetEyePosition() + facing);
}

bool Client::HasLineOfSightTo(const Vector3f& point, GameEntity entity, int customTraceMask)
{
    return HasLineOfSightTo(GetEyePosition(), point, entity, m_GameID, customTraceMask);
}

bool Client::HasLineOfSightTo(const Vector3f& from, const Vector3f& to, GameEntity entity,
                              int ignore, int customTraceMask)
{
    obTraceResult tr = obTraceResult();
    EngineFuncs::TraceLine(tr, from, to, nullptr, customTraceMask ? customTraceMask : kSightMask,
                           ignore, True);
    // A trace stopped by the entity itself counts as sight; without a valid entity the whole line
    // must be free.
    return tr.m_Fraction == 1.f || (entity.IsValid() && tr.m_HitEntity == entity);
}

bool Client::InFieldOfView(const Vector3f& point)
{
    Vector3f toPoint = point - GetEyePosition();
    toPoint.Normalize();
    const float dx = toPoint.X(), dy = toPoint.Y();
    const float fx = m_FacingVector.X(), fy = m_FacingVector.Y();
    const float lengths = std::sqrt(dx * dx + dy * dy) * std::sqrt(fx * fx + fy * fy);
    // Height differences do not count, as X and Y alone are compared. Multiplying by the lengths
    // replaces a division, so a point straight above or below gives 0 >= 0 and is in view. At 90
    // degrees the cosine is about 0.707; a point 60 degrees to the side gives 0.5 and is out.
    return fx * dx + fy * dy >= lengths * FieldOfViewCosine();
}

float Client::FieldOfViewCosine()
{
    // the field of view is a script property: compared each time, the cosine never lags it
    if (!m_FovCosineKept || std::memcmp(&m_FovCosineOf, &m_FieldOfView, sizeof(float)) != 0)
    {
        // Kept with the cosine for the next comparison, which goes by bits so that a not-a-number
        // value matches itself too.
        m_FovCosineOf = m_FieldOfView;
        m_FovCosine = std::cos(m_FieldOfView * 0.5f * Wm5::Mathf::DEG_TO_RAD);
        m_FovCosineKept = true;
    }
    return m_FovCosine;
}

Vector3f Client::ToLocalSpace(const Vector3f& worldPoint) const
{
    const Vector3f v = worldPoint - m_Position;
    // X is to the right, Y ahead and Z up. With unit axes the projections are distances: a point
    // 100 straight ahead becomes (0, 100, 0).
    return Vector3f(v.Dot(m_RightVector), v.Dot(m_FacingVector), v.Dot(m_UpVector));
}

Vector3f Client::ToWorldSpace(const Vector3f& localPoint) const
{
    return m_Position + m_RightVector * localPoint.X() + m_FacingVector * localPoint.Y() +
           m_UpVector * localPoint.Z();
}

bool Client::MoveTo(const Vector3f& point, float tolerance, MoveMode mode)
{
    // The request goes to the steering even when the bot is already within tolerance.
    SetSteeringTarget(m_SteeringSystem, point, tolerance, mode);
    return (m_Position - point).SquaredLength() <= tolerance * tolerance;
}

bool Client::IsAllied(GameEntity entity) const
{
    return InterfaceFuncs::IsAllied(m_GameEntity, entity);
}
