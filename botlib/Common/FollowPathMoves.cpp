// Path following on ladders and in the air: waiting for firm ground, ordinary
// ladder contact, drop-spot leases, movers, low obstacles and gaps.
#include "FollowPath.h"

#include "EngineFuncs.h"
#include "IGame.h"
#include "SteeringSystem.h"
#include "Utils.h"

#include <algorithm>

namespace AiState
{
namespace
{
// Decides, frame by frame, whether a bot on a path may move on normally or must first land, leave
// a ladder or jump. The ground, ladder and lease checks keep start times in the follower and
// report through return values, and Update must act on these before it steers. The ladder check
// falls back on the ground wait once the bot has let go, so the two share the air-wait state. The
// jump checks trace the world and press the jump button themselves.
const NavFlags kJumpFlags = F_NAV_JUMP | F_NAV_JUMPLOW | F_NAV_JUMPGAP;
const int kLowJumpInterval = 100;
const int kAirWaitMs = 750;
const int kOrdinaryLadderMs = 3000;

bool HasSpecialMark(const Path::PathPoint& point)
{
    return point.m_VkrWalkDrop || point.m_VkrStandJump || point.m_VkrFreeClimb;
}

// Squared distance without height; compare it with squared limits.
float Flat2(const Vector3f& a, const Vector3f& b)
{
    const float dx = a.X() - b.X(), dy = a.Y() - b.Y();
    return dx * dx + dy * dy;
}
} // namespace

// A bot touching a ladder does not count as grounded, even with its feet on the floor.
bool FollowPath::IsGrounded() const
{
    return m_Client->m_EntityFlags.CheckFlag(ENT_FLAG_ONGROUND) &&
           !m_Client->m_EntityFlags.CheckFlag(ENT_FLAG_ONLADDER);
}

bool FollowPath::IsSupported(const Path::PathPoint& point) const
{
    if (!IsGrounded())
        return false;
    Vector3f supported;
    if (!m_Client->ResolveWalkDestination(m_Client->GetPosition(), 0.25f, point.m_NavFlags,
                                          supported))
        return false;
    return (supported - m_Client->GetPosition()).SquaredLength() <= 0.0625f;
}

// True means the wait has taken over this frame and the caller must not steer. That includes the
// frame where the wait gives up, so callers check m_PathStatus to tell the two apart.
bool FollowPath::WaitForVkrGround(const Path::PathPoint& point)
{
    if (!Validated() || m_PassThroughState || m_VkrDoorPhase)
        return false;
    if (m_Client->m_EntityFlags.CheckFlag(ENT_FLAG_ONLADDER))
        return false;
    if (IsSupported(point))
    {
        m_VkrAirWaitActive = false;
        return false;
    }
    const int32_t now = IGame::GetTime();
    if (!m_VkrAirWaitActive)
    {
        m_VkrAirWaitActive = true;
        m_VkrAirWaitStart = now;
    }
    // Jump is let go so that the wait does not lead into another hop.
    m_Client->ReleaseButton(BOT_BUTTON_JUMP);
    Path::PathPoint previous;
    // In mid-air after an ordinary jump point the bot keeps steering at the landing point, as
    // stopping could drop it short; in other cases it stands still.
    const bool jumpLanding = !m_Client->m_EntityFlags.CheckFlag(ENT_FLAG_ONGROUND) &&
                             point.m_NavId && m_CurrentPath.GetPreviousPt(previous) &&
                             previous.m_NavId && (previous.m_NavFlags & kJumpFlags) &&
                             !HasSpecialMark(previous);
    if (jumpLanding)
    {
        const Vector3f raw = RawWpPos(point);
        SteerTo(raw, 0.f, m_Query.m_MoveMode, false, 1.f);
        // The look point is put at eye height to keep the view level during the flight.
        m_LookAheadPt = Vector3f(raw.X(), raw.Y(), m_Client->GetEyePosition().Z());
        if (Aimer* aimer = GetAimer())
            aimer->AddAimRequest(Priority::High, this, GetNameHash());
    }
    else
    {
        StopInPlace();
    }
    // A wait begun at 1000 ms fails the path at 1750 ms.
    if (now - m_VkrAirWaitStart >= kAirWaitMs)
    {
        StopInPlace();
        NotifyUserFailed(FollowPathUser::Blocked);
        m_PathStatus = PathFinished;
    }
    return true;
}

// Returns 0 when there is no ladder contact to handle, 1 while the bot is on the ladder, 2 when
// the ground wait owns the frame, -1 when contact lasted too long and -2 when the path was
// dropped. A start time of 0 means no contact is being timed.
int FollowPath::UpdateVkrOrdinaryLadderContact(const Path::PathPoint& point)
{
    if (!Validated())
        return 0;
    const int32_t now = IGame::GetTime();
    if (m_VkrOrdinaryLadderStart && m_VkrOrdinaryLadderStart > now)
    {
        // the game clock went back
        BodyOfStop();
        // With the user cleared, the path ends without reporting a failure to it.
        m_Query.m_User = nullptr;
        m_VkrOrdinaryLadderStart = 0;
        return -2;
    }
    if (m_PassThroughState || m_VkrDoorPhase)
        return 0;
    if ((point.m_NavFlags & NAV_SPECIAL_MOVEMENT_MASK) || HasSpecialMark(point) ||
        point.m_VkrDoor.marked || point.m_OnPathThrough)
        return 0;
    Path::PathPoint previous;
    if (m_CurrentPath.GetPreviousPt(previous) &&
        ((previous.m_NavFlags & NAV_SPECIAL_MOVEMENT_MASK) || HasSpecialMark(previous)))
        return 0;
    const bool onLadder = m_Client->m_EntityFlags.CheckFlag(ENT_FLAG_ONLADDER);
    // Once contact is being timed, losing the ladder does not end it; the bot may still be in the
    // air.
    if (!m_VkrOrdinaryLadderStart && !onLadder)
        return 0;
    // IsSupported would not do here, as it rejects a bot that still touches the ladder. Standing
    // firmly at the foot or top ends the contact even then.
    if (m_Client->m_EntityFlags.CheckFlag(ENT_FLAG_ONGROUND))
    {
        Vector3f supported;
        if (m_Client->ResolveWalkDestination(m_Client->GetPosition(), 0.25f, point.m_NavFlags,
                                             supported) &&
            (supported - m_Client->GetPosition()).SquaredLength() <= 0.0625f)
        {
            m_VkrOrdinaryLadderStart = 0;
            m_VkrAirWaitActive = false;
            return 0;
        }
    }
    if (!m_VkrOrdinaryLadderStart)
    {
        m_VkrOrdinaryLadderStart = now;
        return 1;
    }
    // Contact begun at 5000 ms is tolerated up to and including 8000 ms; at 8001 ms the result is
    // -1.
    if (now - m_VkrOrdinaryLadderStart <= kOrdinaryLadderMs)
    {
        if (onLadder)
            return 1;
        return WaitForVkrGround(point) ? 2 : 0;
    }
    return -1;
}

// True is returned just for a start time in the future, when the path is dropped. Otherwise the
// lease is released once the bot stands firmly at least 128 units away on the flat: an offset of
// 100 by 80 gives 16400, past the 16384 needed.
bool FollowPath::MaintainVkrDropTrafficLease(const Path::PathPoint& point)
{
    if (!m_VkrDropTrafficStart)
        return false;
    if (m_VkrDropTrafficStart > IGame::GetTime())
    {
        BodyOfStop();
        m_Query.m_User = nullptr;
        ResetVkrDropTrafficLease();
        return true;
    }
    if (Flat2(m_Client->GetPosition(), m_VkrDropTrafficPosition) >= 128.f * 128.f &&
        IsSupported(point))
        ResetVkrDropTrafficLease();
    return false;
}

bool FollowPath::CheckForMover(const Vector3f& position)
{
    // The probe starts midway between the two waypoint offsets and runs down by their full
    // difference. With offsets of 40 and 0 it goes from 20 above the position to 20 below.
    const float half = (g_fTopWaypointOffset - g_fBottomWaypointOffset) / 2.f;
    const Vector3f from = position + Vector3f(0.f, 0.f, g_fTopWaypointOffset - half);
    const Vector3f under =
        from - Vector3f(0.f, 0.f, g_fTopWaypointOffset - g_fBottomWaypointOffset);
    return InterfaceFuncs::IsMoverAt(from, under);
}

void FollowPath::CheckForLowJumps(const Vector3f& destination)
{
    const int32_t now = IGame::GetTime();
    if (now - m_JumpTime < kLowJumpInterval)
        return;
    AABB bounds;
    if (g_EngineFuncs->GetEntityWorldAABB(m_Client->GetGameEntity(), bounds) != Success)
        return;
    Vector3f start((bounds.m_Mins[0] + bounds.m_Maxs[0]) * 0.5f,
                   (bounds.m_Mins[1] + bounds.m_Maxs[1]) * 0.5f,
                   (bounds.m_Mins[2] + bounds.m_Maxs[2]) * 0.5f);
    Vector3f dir = destination - m_Client->GetPosition();
    dir.Z() = 0.f;
    // A destination straight above or below gives no direction to probe.
    if (dir.Normalize() <= 0.f)
        return;
    const Vector3f end = start + dir * 48.f;
    // Heights are relative to the trace start at the body's centre, so this works out as step
    // height minus half the body height. With a step of 18 and a body 72 high it is -18, and the
    // box covers 18 to 34 units above the feet. Obstacles the bot can step over are thus missed on
    // purpose.
    const float h = m_Client->m_StepHeight + bounds.m_Mins[2] - m_Client->GetPosition().Z() -
                    (start.Z() - m_Client->GetPosition().Z());
    AABB box;
    box.m_Mins[0] = box.m_Mins[1] = -9.f;
    box.m_Maxs[0] = box.m_Maxs[1] = 9.f;
    box.m_Mins[2] = h;
    box.m_Maxs[2] = h + 16.f;
    obTraceResult tr;
    const float from[3] = {start.X(), start.Y(), start.Z()};
    const float to[3] = {end.X(), end.Y(), end.Z()};
    g_EngineFuncs->TraceLine(tr, from, to, &box, TR_MASK_SOLID | TR_MASK_PLAYERCLIP,
                             m_Client->GetGameID(), False);
    if (tr.m_Fraction < 1.f)
    {
        m_Client->PressButton(BOT_BUTTON_JUMP);
        m_JumpTime = now;
    }
}

// Compares the ground depth below the body's centre with that of the previous measurement, so a
// gentle slope causes no jump but a sudden drop does. A negative m_RayDistance means there is no
// measurement yet.
void FollowPath::CheckForGapJumps(const Vector3f&)
{
    AABB bounds;
    if (g_EngineFuncs->GetEntityWorldAABB(m_Client->GetGameEntity(), bounds) != Success)
        return;
    const float down = m_Client->GetGameVar(Client::JumpGapOffset);
    const float from[3] = {(bounds.m_Mins[0] + bounds.m_Maxs[0]) * 0.5f,
                           (bounds.m_Mins[1] + bounds.m_Maxs[1]) * 0.5f,
                           (bounds.m_Mins[2] + bounds.m_Maxs[2]) * 0.5f};
    const float to[3] = {from[0], from[1], from[2] - down};
    obTraceResult tr;
    g_EngineFuncs->TraceLine(tr, from, to, nullptr, TR_MASK_SOLID | TR_MASK_PLAYERCLIP,
                             m_Client->GetGameID(), False);
    const bool hit = tr.m_Fraction < 1.f;
    const float dz = (to[2] - from[2]) * tr.m_Fraction;
    const float r = dz * dz;
    if (m_RayDistance < 0.f)
    {
        // The first ground hit just sets the baseline; without one, a miss causes no jump.
        if (hit)
            m_RayDistance = r;
        return;
    }
    if (!hit)
    {
        m_Client->PressButton(BOT_BUTTON_JUMP);
        return;
    }
    // Both values are squared depths, so the factor allows about 9.5 percent more depth. From 40
    // units (1600) the limit is 1920: 43 units (1849) passes, 44 (1936) makes the bot jump.
    if (r > 1.2f * m_RayDistance)
        m_Client->PressButton(BOT_BUTTON_JUMP);
    m_RayDistance = r;
}
} // namespace AiState
