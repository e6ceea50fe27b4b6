// One frame of path following: doors and ladders first, then arrival at the
// current point, the stuck check, steering, jump buttons and the look point.
#include "FollowPath.h"

#include "EngineFuncs.h"
#include "IGame.h"
#include "SteeringSystem.h"
#include "Utils.h"

#include <Wm5Math.h>

#include <algorithm>
#include <cmath>

namespace AiState
{
namespace
{
// Compared with GetStuckTime in step 17; the bot must be over this value, not merely at it.
const int kStuckMs = 2000;
const int kRepathAfterStuckMs = 7000;
const float kDegToRad = Wm5::Mathf::DEG_TO_RAD;

// Squared horizontal distance, with height ignored. Callers compare it with squared radii, so no
// square root is needed.
float FlatDist2(const Vector3f& a, const Vector3f& b)
{
    const float dx = a.X() - b.X(), dy = a.Y() - b.Y();
    return dx * dx + dy * dy;
}
} // namespace

// Ends the path as blocked and returns the status for Update to hand straight back. PathFinished
// is written after the user has been notified.
State::StateStatus FollowPath::FailPath()
{
    StopInPlace();
    NotifyUserFailed(FollowPathUser::Blocked);
    m_PathStatus = PathFinished;
    return State_Finished;
}

// Needs gotoTarget and move3d to be set first, and must run again whenever either changes. Both
// results are squared: a target 3 across and 4 up gives dist2d 9, and dist2 is 25 with move3d but
// 9 without it.
void FollowPath::MeasureFrame(FollowPathFrame& f) const
{
    const Vector3f& bot = m_Client->GetPosition();
    f.dist2d = FlatDist2(bot, f.gotoTarget);
    f.dist2 = f.move3d ? (bot - f.gotoTarget).SquaredLength() : f.dist2d;
}

// Returns State_Busy while the path goes on and State_Finished once it is over. The steps share
// the frame record f, so their order matters: early ones may end the frame, middle ones adjust
// target, radii and consume, and arrival, steering and look then use the result.
State::StateStatus FollowPath::Update(float)
{
    if (!m_Client)
        return State_Busy;
    Client* bot = m_Client;
    const int32_t now = IGame::GetTime();
    const Vector3f botPos = bot->GetPosition();
    FollowPathFrame f;
    f.validated = Validated();

    // 1: re-entry progress
    if (m_VkrReentryPendingProgress && bot->m_EntityFlags.CheckFlag(ENT_FLAG_ONGROUND) &&
        FlatDist2(botPos, m_VkrReentryPosition) >= 16.f * 16.f)
    {
        // Until the bot stands on ground at least 16 units away from the re-entry position, this
        // flag stays set. Meanwhile arrival does not restart the stuck clock and step 17 does not
        // repath.
        m_VkrReentryPendingProgress = false;
        bot->ResetStuckTime();
    }

    // 2: the point and the drop-spot lease
    m_CurrentPath.GetCurrentPt(f.point);
    if (MaintainVkrDropTrafficLease(f.point))
        return State_Finished;

    // 3: waiting for ground
    if (m_VkrAirWaitActive && bot->m_EntityFlags.CheckFlag(ENT_FLAG_ONGROUND) &&
        WaitForVkrGround(f.point))
        return m_PathStatus == PathFinished ? State_Finished : State_Busy;

    // 4: centre approach of another point
    if (m_VkrCentreNavId && m_VkrCentreNavId != f.point.m_NavId)
        ResetVkrCentreApproach();

    // 5: doors
    int doorAction = UpdateVkrDoorQueue(f.point);
    // The queue answers first, and the door itself is asked only when the queue returns 0. A
    // positive result holds the path for this frame, a negative one fails it, and 0 lets the frame
    // continue.
    if (doorAction == 0)
        doorAction = UpdateVkrDoor(f.point);
    if (doorAction > 0)
        return State_Busy;
    if (doorAction < 0)
    {
        StopInPlace();
        ResetVkrDoor();
        return FailPath();
    }

    // 6: the game's own buttons for the point
    bot->ProcessGotoNode(m_CurrentPath);

    // Read previous and next only where these flags are true; the ends of the path lack one or the
    // other.
    f.hasPrevious = m_CurrentPath.GetPreviousPt(f.previous);
    f.hasNext = m_CurrentPath.GetNextPt(f.next);
    f.gotoTarget = RawWpPos(f.point);
    f.steeringRadius = f.point.m_Radius;
    f.destRadius = f.point.m_Radius;
    // On elevators and climbs height counts towards arrival; elsewhere dist2 is the flat distance.
    f.move3d = (f.point.m_NavFlags & (F_NAV_ELEVATOR | F_NAV_CLIMB)) != 0;
    if (f.validated)
    {
        // Launch flags come from the current point, landing flags from the previous one, because
        // the mark sits on the point where the move begins. Without validation none of them is
        // assigned here.
        f.ascentExit =
            (f.point.m_NavFlags & F_NAV_CLIMB) && f.hasPrevious && f.previous.m_VkrAscentRelease;
        f.dropLaunch = f.point.m_VkrWalkDrop;
        f.dropLanding = f.hasPrevious && f.previous.m_VkrWalkDrop;
        f.standLaunch = f.point.m_VkrStandJump;
        f.standLanding = f.hasPrevious && f.previous.m_VkrStandJump;
        f.freeLaunch = f.point.m_VkrFreeClimb;
        f.freeLanding = f.hasPrevious && f.previous.m_VkrFreeClimb;
    }

    // 7: ordinary ladders
    const int ladder = UpdateVkrOrdinaryLadderContact(f.point);
    // Result codes: -2 ends the state without a failure notice from here, -1 fails the path, 2
    // waits unless the path has already finished, and 1 means ladder contact.
    if (ladder == -2)
        return State_Finished;
    if (ladder == 2)
        return m_PathStatus == PathFinished ? State_Finished : State_Busy;
    if (ladder == -1)
        return FailPath();
    if (ladder == 1)
    {
        // During ladder contact, reaching the radius must not advance the path by itself, so
        // consume is cleared.
        f.consume = false;
        f.steeringRadius = 0.f;
        f.move3d = true;
    }

    // 8: the destination as a volume to stand in
    const bool lastPoint = m_CurrentPath.GetCurrentPtIndex() >= m_CurrentPath.GetNumPts() - 1;
    if (f.validated && ladder != 1 && IsDestinationVolume(f.point, lastPoint))
    {
        if (WaitForVkrGround(f.point))
            return m_PathStatus == PathFinished ? State_Finished : State_Busy;
        const Vector3f raw = RawWpPos(f.point);
        Vector3f supported;
        if (!bot->ResolveWalkDestination(raw, f.point.m_Radius, f.point.m_NavFlags, supported))
            return FailPath();
        // Takes the larger height offset from the point's centre, the bot's or the raw position's,
        // so that the circle below is not too wide for either.
        const float h = std::max(std::fabs(raw.Z() - f.point.m_Pt.Z()),
                                 std::fabs(botPos.Z() - f.point.m_Pt.Z()));
        const float r = f.point.m_Radius;
        // Radius of the sphere's horizontal slice at height h. Radius 50 with h 30 gives sqrt(2500
        // - 900) = 40; an h beyond the radius is clamped to 0 instead of giving a negative root.
        f.destRadius = std::sqrt(std::max(0.f, r * r - h * h));
        // Arrival here takes all three: on the ground, within 2 units of the raw height, and
        // inside the full sphere around the point.
        f.consume = bot->m_EntityFlags.CheckFlag(ENT_FLAG_ONGROUND) &&
                    std::fabs(botPos.Z() - raw.Z()) <= 2.f &&
                    (botPos - f.point.m_Pt).SquaredLength() <= r * r;
        f.steeringRadius = f.destRadius;
    }

    // 9: aim priority
    if (Aimer* aimer = GetAimer())
    {
        const Vector3f entry = RawWpPos(m_VkrDoorEntry);
        // Without validation this is false even on a climb. Door phase 3 counts only at the last
        // point and within 32 units of the door entry.
        const bool high =
            f.validated &&
            (ladder == 1 || (f.point.m_NavFlags & F_NAV_CLIMB) || f.ascentExit ||
             m_VkrDoorPhase == 4 ||
             (m_VkrDoorPhase == 3 && lastPoint && FlatDist2(botPos, entry) <= 32.f * 32.f) ||
             f.point.m_VkrAscentAlignment || f.point.m_VkrAscentRelease || f.dropLaunch ||
             f.dropLanding || f.standLaunch || f.standLanding || f.freeLaunch || f.freeLanding);
        aimer->AddAimRequest(high ? Priority::High : Priority::Idle, this, GetNameHash());
    }

    // 10: segment rules that move the target
    if (!AscentExitRule(f) || !DropLandingRule(f))
        return FailPath();
    // The distances are taken only now because the segment rules above may have moved the target.
    MeasureFrame(f);

    // 11: buttons from the point's flags
    if ((f.point.m_NavFlags & F_NAV_DOOR) && !f.point.m_VkrDoor.marked &&
        IGame::GetFrameNumber() % 4 != 0)
        bot->PressButton(BOT_BUTTON_USE);
    if (f.point.m_NavFlags & F_NAV_SNEAK)
        bot->PressButton(BOT_BUTTON_WALK);

    // 12: elevators and teleports
    if (f.point.m_NavFlags & F_NAV_ELEVATOR)
    {
        if (CheckForMover(RawWpPos(f.point)) || CheckForMover(botPos))
        {
            // A bot above the target but within its radius horizontally counts as arrived. With
            // radius 32 and the bot 40 straight above, dist2 drops from 1600 to 1024, which just
            // passes the <= test in step 16.
            if (botPos.Z() > f.gotoTarget.Z() && f.dist2d <= f.destRadius * f.destRadius)
                f.dist2 = f.destRadius * f.destRadius;
        }
        else
        {
            // With no mover found, waiting must not count as being stuck, so the clock restarts
            // each such frame.
            bot->ResetStuckTime();
            f.consume = false;
            // Waits at the previous point if that lies outside the elevator, otherwise where the
            // bot stands.
            f.gotoTarget = f.hasPrevious && !(f.previous.m_NavFlags & F_NAV_ELEVATOR)
                               ? f.previous.m_Pt
                               : botPos;
        }
    }
    else if ((f.point.m_NavFlags & F_NAV_TELEPORT) && f.hasNext &&
             (f.next.m_NavFlags & F_NAV_TELEPORT))
    {
        // Between two teleport points, arrival is judged at the far one. The entry point stays
        // current until the bot is near the exit, and dist2 is then zeroed so that step 16 accepts
        // it.
        f.consume = FlatDist2(botPos, f.next.m_Pt) <= f.next.m_Radius * f.next.m_Radius;
        if (f.consume)
            f.dist2 = 0.f;
    }

    // 13: drops, climbs and jumps
    if ((f.freeLaunch || f.standLaunch) && !f.hasNext)
        return State_Finished;
    // A next point at the same horizontal spot gives the jump no direction, so the state ends.
    // Both sides are squared.
    if (f.standLaunch && FlatDist2(RawWpPos(f.point), RawWpPos(f.next)) <
                             Wm5::Mathf::ZERO_TOLERANCE * Wm5::Mathf::ZERO_TOLERANCE)
        return State_Finished;
    // The first rule to return false stops the chain, so later rules do not run in that frame.
    if (!DropLaunchRule(f) || !FreeClimbRule(f) || !StandingJumpRule(f))
        return FailPath();
    if (!f.dropLaunch && !f.dropLanding)
    {
        // Outside a drop segment the drop timers and traffic counters are cleared, so the next
        // drop starts fresh.
        m_VkrDropLaunchNavId = 0;
        m_VkrDropSettleStart = 0;
        m_VkrDropStableSince = 0;
        m_VkrDropTrafficContact = false;
        m_VkrDropTrafficLast = 0;
        m_VkrDropTrafficCredit = 0;
        f.inputScale = f.freeLaunch || f.standLaunch || f.standLanding ? f.inputScale : 1.f;
    }
    AscentRules(f);

    // 14: ground wait at a plain point
    const bool plain = !(f.point.m_NavFlags & NAV_ORDINARY_LADDER_SKIP_MASK) &&
                       !f.point.m_VkrWalkDrop && !f.point.m_VkrStandJump &&
                       !f.point.m_VkrFreeClimb && !f.point.m_OnPathThrough;
    // Keeps an airborne bot from ticking off a plain point. Once a wait is active it continues
    // even if the bot drifts outside the radius.
    if (plain && f.consume && (f.dist2 <= f.destRadius * f.destRadius || m_VkrAirWaitActive) &&
        WaitForVkrGround(f.point))
        return m_PathStatus == PathFinished ? State_Finished : State_Busy;

    // 15: centring on a point the next one cannot be walked to from
    switch (CentreApproach(f))
    {
    // -1 fails the path, 2 holds it, and 3 holds it unless it has already finished; other results
    // carry on to arrival.
    case -1:
        return FailPath();
    case 2:
        return State_Busy;
    case 3:
        return m_PathStatus == PathFinished ? State_Finished : State_Busy;
    default:
        break;
    }

    // 16: arrival
    if (f.consume && f.dist2 <= f.destRadius * f.destRadius)
    {
        // The traffic record is released only after the bot has moved 16 units clear of the
        // recorded position.
        if (f.dropLanding && m_VkrDropTrafficStart &&
            FlatDist2(botPos, m_VkrDropTrafficPosition) >= 16.f * 16.f)
        {
            m_VkrDropTrafficStart = 0;
            m_VkrDropTrafficNavId = 0;
        }
        if (!m_PassThroughState && f.point.m_OnPathThrough && f.point.m_OnPathThroughParam)
        {
            State* owner = FindPathThroughState(f.point.m_OnPathThrough);
            if (owner && owner->OnPathThrough(Utils::HashToString(f.point.m_OnPathThroughParam)))
            {
                // Runs only if the owner accepts the pass-through. The path index is stored before
                // NextPt moves it on.
                m_SavedQuery.m_User = nullptr;
                m_PassThroughState = f.point.m_OnPathThrough;
                m_PathThroughPtIndex = m_CurrentPath.GetCurrentPtIndex();
            }
        }
        if (m_CurrentPath.GetCurrentPtIndex() >= m_CurrentPath.GetNumPts() - 1)
        {
            // Before reporting success, a non-final query may supply another destination. If Goto
            // accepts it, the new path takes over and OnPathSucceeded is not called; if either
            // call fails, the path ends normally below.
            if (!m_Query.m_Final && m_Query.m_User)
            {
                DestinationVector destinations;
                bool final = false, skip = false;
                if (m_Query.m_User->GetNextDestination(destinations, final, skip) &&
                    Goto(m_Query.m_User, destinations, m_Query.m_MoveMode, skip, final))
                    return State_Busy;
            }
            StopInPlace();
            if (m_Query.m_User)
                m_Query.m_User->OnPathSucceeded();
            m_PathStatus = PathFinished;
            return State_Finished;
        }
        const bool doorEntry = m_VkrDoorPhase == 4 && f.point.m_NavId == m_VkrDoorEntry.m_NavId;
        // Launches, ascent releases and door entries steer to the next point in the same frame.
        const bool steerAtOnce = f.validated && (f.point.m_VkrAscentRelease || f.dropLaunch ||
                                                 f.standLaunch || f.freeLaunch || doorEntry);
        // Must come before f.point is replaced below, since it takes the point just reached.
        ReplenishVkrReentryBudget(f.point);
        m_CurrentPath.NextPt();
        if (!m_VkrReentryPendingProgress)
            bot->ResetStuckTime();
        // Within this block the name now means the path point and hides the frame time, which step
        // 17 uses again.
        Path::PathPoint now;
        m_CurrentPath.GetCurrentPt(now);
        if (steerAtOnce)
        {
            const Vector3f raw = RawWpPos(now);
            // The radius is capped at 1, so a point of radius 32 is still approached almost
            // exactly.
            SteerTo(raw, std::min(now.m_Radius, 1.f), m_Query.m_MoveMode, false, 1.f);
            m_PtOnPath = m_CurrentPath.FindNearestPtOnPath(botPos, &m_LookAheadPt, 128.f);
            m_LookAheadPt = Vector3f(raw.X(), raw.Y(), bot->GetEyePosition().Z());
            if (f.dropLaunch)
                bot->ReleaseButton(BOT_BUTTON_JUMP);
            return State_Busy;
        }
        // The rest of the frame works on the new point, but move3d and the launch and landing
        // flags keep the values found for the point just passed.
        f.point = now;
        f.gotoTarget = RawWpPos(now);
        f.steeringRadius = now.m_Radius;
        f.destRadius = now.m_Radius;
        f.hasPrevious = m_CurrentPath.GetPreviousPt(f.previous);
        f.hasNext = m_CurrentPath.GetNextPt(f.next);
        MeasureFrame(f);
    }

    // 17: stuck
    if (bot->GetStuckTime() > kStuckMs)
    {
        // The old time is saved before being overwritten, since the gap decides the outcome. Stuck
        // 8000 ms after the last time, a repath is tried; after 3000 ms the path fails at once.
        const int32_t lastStuck = m_LastStuckTime;
        m_LastStuckTime = now;
        if (!m_VkrReentryPendingProgress &&
            Utils::TimeSince(now, lastStuck) > kRepathAfterStuckMs && Repath())
            return State_Busy;
        return FailPath();
    }

    // 19: steering
    const bool flat = f.ascentExit || f.dropLanding || f.freeLaunch || f.freeLanding;
    // These four segments steer without height even when the point itself is a climb.
    SteerTo(f.gotoTarget, f.steeringRadius, m_Query.m_MoveMode, f.move3d && !flat,
            std::clamp(f.inputScale, 0.f, 1.f));

    // 20: jumps, crouch and prone
    const bool special = f.freeLaunch || f.freeLanding || f.dropLaunch || f.dropLanding ||
                         f.standLaunch || f.standLanding;
    if (!special)
    {
        if ((f.point.m_NavFlags & F_NAV_JUMP) && f.dist2 <= f.point.m_Radius * f.point.m_Radius)
            bot->PressButton(BOT_BUTTON_JUMP);
        if (f.point.m_NavFlags & F_NAV_JUMPLOW)
            CheckForLowJumps(f.gotoTarget);
        if (f.point.m_NavFlags & F_NAV_JUMPGAP)
            CheckForGapJumps(f.gotoTarget);
    }
    if (f.point.m_NavFlags & F_NAV_PRONE)
        bot->PressButton(BOT_BUTTON_PRONE);
    else if (f.point.m_NavFlags & F_NAV_CROUCH)
        bot->PressButton(BOT_BUTTON_CROUCH);

    // 21: look
    m_PtOnPath = m_CurrentPath.FindNearestPtOnPath(botPos, &m_LookAheadPt, 128.f);
    const Vector3f eye = bot->GetEyePosition();
    auto atEye = [&](const Vector3f& p, float raise)
    { return Vector3f(p.X(), p.Y(), eye.Z() + raise); };
    if (f.dropLanding || f.ascentExit || f.standLanding)
    {
        m_LadderDirection = 0;
        const bool airborne = f.dropLanding && !IsGrounded();
        m_LookAheadPt = atEye(airborne ? f.gotoTarget : f.point.m_Pt, 0.f);
    }
    else if (f.freeLaunch || f.freeLanding)
    {
        // f.next is usable on a launch because step 13 ended the state if there was none.
        m_LookAheadPt = atEye(f.freeLanding ? f.point.m_Pt : f.next.m_Pt, 16.f);
    }
    else if (f.standLaunch)
    {
        m_LookAheadPt = atEye(f.next.m_Pt, 0.f);
    }
    else if (bot->m_EntityFlags.CheckFlag(ENT_FLAG_ONLADDER))
    {
        float h = f.point.m_Pt.Z() - botPos.Z();
        // Inside twice the arrival radius with no direction chosen, the next point decides between
        // up and down. Radius 20 gives a limit of 1600 squared, or 40 units.
        if (m_LadderDirection == 0 && f.dist2 < 4.f * f.destRadius * f.destRadius && f.hasNext)
            h = f.next.m_Pt.Z() - botPos.Z();
        // A chosen direction is kept while the height difference is within the offset, so it does
        // not flip as the bot passes the point.
        if (m_LadderDirection == 0 || std::fabs(h) > g_fTopWaypointOffset)
            m_LadderDirection = h > 0.f ? 1 : -1;
        const bool up = m_LadderDirection > 0;
        // The first test asks whether the climb is steep enough: 30 up and 40 across gives 1800 >
        // 1600, so the view follows the ladder.
        const bool alongLadder = 2.f * h * h > f.dist2d || (up && h > -g_fTopWaypointOffset) ||
                                 (!up && -h > g_fTopWaypointOffset);
        if (alongLadder)
        {
            Vector3f target = f.point.m_Pt;
            if (up)
                target.Z() += g_fTopWaypointOffset;
            const Vector3f v = target - eye;
            const float r = v.Length();
            // X comes first, so the angle is measured from the Y axis; the rebuild below therefore
            // uses sine for X and cosine for Y.
            const float heading = std::atan2(v.X(), v.Y());
            float elevation = 0.f;
            if (r > 0.f)
            {
                const float ratio = v.Z() / r;
                // Rounding can push the ratio just past 1, where asin has no result, so the ends
                // are handled separately.
                elevation = ratio <= -1.f  ? -90.f * kDegToRad
                            : ratio >= 1.f ? 90.f * kDegToRad
                                           : std::asin(ratio);
            }
            if (up)
            {
                bot->PressButton(BOT_BUTTON_MOVEUP);
                elevation = std::clamp(elevation, -60.f * kDegToRad, 60.f * kDegToRad);
            }
            else
            {
                bot->PressButton(BOT_BUTTON_MOVEDN);
                // Going down, the view is fixed at 60 degrees upward, whatever the point's height.
                elevation = 60.f * kDegToRad;
            }
            m_LookAheadPt =
                eye + Vector3f(std::cos(elevation) * std::sin(heading),
                               std::cos(elevation) * std::cos(heading), std::sin(elevation)) *
                          r;
        }
    }
    else
    {
        m_LadderDirection = 0;
    }
    AABB bounds;
    if (g_EngineFuncs->GetEntityWorldAABB(bot->GetGameEntity(), bounds) == Success)
    {
        const float centre = (bounds.m_Mins[2] + bounds.m_Maxs[2]) * 0.5f;
        const float half = (bounds.m_Maxs[2] - bounds.m_Mins[2]) * 0.5f;
        // A look point within the body's height is raised or lowered to eye level. For bounds 0 to
        // 72, centre and half are both 36, so a look height of 10 is replaced and one of 80 is
        // kept.
        if (std::fabs(m_LookAheadPt.Z() - centre) < half)
            m_LookAheadPt.Z() = eye.Z();
    }
    return State_Busy;
}
} // namespace AiState
