// Where a fire mode aims at a target, and the slowly changing error that makes
// the bot miss by up to a set amount.
#include "Weapon.h"

#include "Client.h"
#include "IGame.h"
#include "ScriptManager.h"
#include "Trajectory.h"

#include "gmCall.h"
#include "gmMachine.h"

#include <cmath>

namespace
{
// Launch angle ProjectileAimPoint falls back on when the trajectory has no solution to pick. Its
// tangent is 1, so the aim is raised by as much as the horizontal distance to it.
const float QuarterTurn = 0.785398163f; // 45 degrees in radians

gmMachine* AimMachine()
{
    return ScriptManager::m_Instance ? ScriptManager::m_Instance->GetMachine() : nullptr;
}

float HorizontalDistance(const Vector3f& a, const Vector3f& b)
{
    const float dx = a.X() - b.X();
    const float dy = a.Y() - b.Y();
    return std::sqrt(dx * dx + dy * dy);
}
} // namespace

// Leads the target by a single frame: at 300 units a second and a frame of 0.05 s the point moves
// 15 units.
Vector3f WeaponFireMode::DirectAimPoint(const WeaponTarget& target) const
{
    return target.m_LastPosition + target.m_LastVelocity * IGame::GetDeltaTimeSecs();
}

// Aims where the target should be once the projectile arrives, then, if the projectile falls,
// replaces the height of that point with one that gives the launch angle. A null bot shoots from
// the origin with no velocity.
Vector3f WeaponFireMode::ProjectileAimPoint(Client* bot, const WeaponTarget& target) const
{
    const Vector3f start = bot ? bot->GetPosition() : Vector3f::ZERO;
    const Vector3f shooterVelocity =
        bot && CheckFlag(Weapon::InheritsVelocity) ? bot->GetVelocity() : Vector3f::ZERO;
    const Vector3f& position = target.m_LastPosition;
    const Vector3f& velocity = target.m_LastVelocity;

    const float leadError = m_MinLeadError == m_MaxLeadError
                                ? m_MinLeadError
                                : WeaponRandom(m_MinLeadError, m_MaxLeadError);
    // a still target and a projectile of no speed give no flight-time term
    const float closingSpeed = m_ProjectileSpeed + velocity.Length();
    // The target's speed counts in full whatever its direction. At distance 1000, projectile speed
    // 900 and target speed 100 the flight is 1 s; a lead error of 0.2 makes t 1.2, so the aim
    // leads by 120 units.
    const float flight = closingSpeed > 0.f ? (position - start).Length() / closingSpeed : 0.f;
    const float t = flight + leadError;
    Vector3f aim = position + (velocity - shooterVelocity) * t;
    if (m_ProjectileGravity == 0.f)
        return aim;

    Trajectory::AimTrajectory solutions[2];
    const int count = Trajectory::Calculate(start, aim, m_ProjectileSpeed,
                                            m_ProjectileGravity * IGame::GetGravity(), solutions);
    // Mortar modes take the second solution, so a count of 1 is not enough for them and they get
    // QuarterTurn.
    const int pick = CheckFlag(Weapon::UseMortarTrajectory) ? 1 : 0;
    // Entries at or past count must not be read. The pitch offset comes off a found angle only,
    // not off the fallback.
    const float angle = pick < count ? solutions[pick].m_Angle - m_PitchOffset : QuarterTurn;
    // X and Y stay on the predicted point. With start at height 50, an angle of 45 degrees and 200
    // units to go, Z becomes 250.
    aim.Z() = start.Z() + std::tan(angle) * HorizontalDistance(aim, start);
    return aim;
}

// The script callback has the first say. If it can't be started or returns no vector, the error is
// logged and control goes on to the aim for the weapon type, so the caller gets a point either
// way. Both paths add m_AimOffset.
Vector3f WeaponFireMode::GetAimPoint(Client* bot, const WeaponTarget& target)
{
    gmMachine* machine = AimMachine();
    if (gmFunctionObject* callback = m_scrCalcAimPoint.Resolve())
    {
        gmCall call;
        gmUserObject* selfObject = machine ? GetScriptObject(machine) : nullptr;
        const gmVariable self = selfObject ? gmVariable(selfObject) : gmVariable::s_null;
        if (machine && call.BeginFunction(machine, callback, self, false, 0))
        {
            call.AddParam(self);
            call.AddParam(bot ? bot->GetScriptVariable() : gmVariable::s_null);
            call.AddParam(target.m_ScriptObject ? gmVariable(target.m_ScriptObject)
                                                : gmVariable::s_null);
            call.End();
            Vec3 point;
            if (call.GetReturnedVector(point))
                return Vector3f(point.x, point.y, point.z) + m_AimOffset;
            Utils::OutputDebug(kError, "Invalid Return Value From CalculateAimPoint");
        }
        else
            Utils::OutputDebug(kError, "Invalid Weapon CalculateAimPoint Callback!");
    }
    Vector3f aim;
    switch (m_WeaponType)
    {
    case Projectile:
    case Grenade:
        aim = ProjectileAimPoint(bot, target);
        break;
    case Melee:
    case InstantHit:
    case Item:
        aim = DirectAimPoint(target);
        break;
    default:
        Utils::OutputDebug(kError, "Invalid Weapon Type!");
        aim = DirectAimPoint(target);
        break;
    }
    return aim + m_AimOffset;
}

// The error is kept in the fire mode between adjustments, so the aim stays off by the same amount
// for a while instead of shaking on each call.
void WeaponFireMode::AddAimError(Client*, Vector3f& aimPoint)
{
    const int now = IGame::GetTime();
    // 0 is the unset default: due at once
    if (!m_NextAimAdjustmentTime || Utils::TimePassed(now, m_NextAimAdjustmentTime))
    {
        // The first maximum bounds X and Y, each with its own draw, and the second bounds Z.
        // Maxima of 20 and 10 give up to 20 units either way on X and Y and 10 on Z.
        m_AimErrorCurrent = Vector3f(m_AimErrorMax[0] * WeaponRandom(-1.f, 1.f),
                                     m_AimErrorMax[0] * WeaponRandom(-1.f, 1.f),
                                     m_AimErrorMax[1] * WeaponRandom(-1.f, 1.f));
        m_NextAimAdjustmentTime =
            WeaponTimeAfter(now, WeaponRandom(m_MinAimAdjustmentSecs, m_MaxAimAdjustmentSecs));
    }
    // Added on every call, so the caller must pass a newly computed point; passing the same one
    // again would pile up the error.
    aimPoint += m_AimErrorCurrent;
}
