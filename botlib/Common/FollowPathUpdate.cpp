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
// Runs a bot along its current path for one frame. Door, ladder and ground-wait checks come first
// and can end the frame early; what is left decides whether the current point is reached, then
// steers, presses buttons and sets the look point. The stages share a few locals: the target, the
// distances and a flag saying whether the point may be counted as reached. State_Finished covers
// success and failure alike, and the path's user learns which through its callbacks.
const int kStuckMs = 2000;
const int kRepathAfterStuckMs = 7000;
const float kDegToRad = Wm5::Mathf::DEG_TO_RAD;

// Ignores height, so a point straight overhead is at distance 0.
float FlatDist2(const Vector3f& a, const Vector3f& b)
{
    const float dx = a.X() - b.X(), dy = a.Y() - b.Y();
    return dx * dx + dy * dy;
}
} // namespace

// The order of the stages matters: an early return keeps the later ones from steering or pressing
// buttons against the check that claimed the frame.
State::StateStatus FollowPath::Update(float)
{
    if (!m_Client)
        return State_Busy;
    Client* bot = m_Client;
    const int32_t now = IGame::GetTime();
    const bool validated = Validated();
    const Vector3f botPos = bot->GetPosition();

    // 1: re-entry progress
    if (m_VkrReentryPendingProgress && bot->m_EntityFlags.CheckFlag(ENT_FLAG_ONGROUND) &&
        FlatDist2(botPos, m_VkrReentryPosition) >= 16.f * 16.f)
    {
        // Until the bot has stood 16 units away from the re-entry spot, passing points does not
        // reset its stuck time and being stuck does not lead to a new path.
        m_VkrReentryPendingProgress = false;
        bot->ResetStuckTime();
    }

    // 2: the point and the drop-spot lease
    Path::PathPoint point;
    m_CurrentPath.GetCurrentPt(point);
    if (MaintainVkrDropTrafficLease(point))
        return State_Finished;
    const StateStatus waiting = m_PathStatus == PathFinished ? State_Finished : State_Busy;

    // 3: waiting for ground
    if (m_VkrAirWaitActive && bot->m_EntityFlags.CheckFlag(ENT_FLAG_ONGROUND) &&
        WaitForVkrGround(point))
        return m_PathStatus == PathFinished ? State_Finished : State_Busy;

    // 4: centre approach of another point
    if (m_VkrCentreNavId && m_VkrCentreNavId != point.m_NavId)
        ResetVkrCentreApproach();

    // The shared way out for a blocked path: the bot stops, the user is told and the path is
    // marked finished.
    auto fail = [&]()
    {
        StopInPlace();
        NotifyUserFailed(FollowPathUser::Blocked);
        m_PathStatus = PathFinished;
        return State_Finished;
    };

    // 5: doors
    int doorAction = UpdateVkrDoorQueue(point);
    // The door itself is handled when the queue has no claim on the frame. For both, a positive
    // result means busy, a negative one failure and 0 carry on.
    if (doorAction == 0)
        doorAction = UpdateVkrDoor(point);
    if (doorAction > 0)
        return State_Busy;
    if (doorAction < 0)
    {
        StopInPlace();
        ResetVkrDoor();
        return fail();
    }

    // 6: the game's own buttons for the point
    bot->ProcessGotoNode(m_CurrentPath);

    Path::PathPoint previous;
    const bool hasPrevious = m_CurrentPath.GetPreviousPt(previous);
    Vector3f gotoTarget = RawWpPos(point);
    float steeringRadius = point.m_Radius;
    float inputScale = 1.f;
    float destRadius = point.m_Radius;
    // Cleared by stages in which being near the point must not count as reaching it.
    bool consume = true;
    // On climbs and elevators height counts too. With a radius of 32, a bot 100 units below a
    // ladder point has a flat distance of 0 but a squared 3D distance of 10000, well over 1024.
    bool move3d = (point.m_NavFlags & (F_NAV_ELEVATOR | F_NAV_CLIMB)) != 0;

    // 7: ordinary ladders
    const int ladder = UpdateVkrOrdinaryLadderContact(point);
    if (ladder == -2)
        return State_Finished;
    // The ground wait may have just given up, so its path status decides between finished and
    // busy.
    if (ladder == 2)
        return waiting == State_Finished || m_PathStatus == PathFinished ? State_Finished
                                                                         : State_Busy;
    if (ladder == -1)
        return fail();
    // On the ladder the bot steers right at the point, height included, and cannot pass it until
    // the contact ends.
    if (ladder == 1)
    {
        consume = false;
        steeringRadius = 0.f;
        move3d = true;
    }

    // 9: aim priority
    if (Aimer* aimer = GetAimer())
    {
        const bool high =
            validated && (ladder == 1 || (point.m_NavFlags & F_NAV_CLIMB) || m_VkrDoorPhase == 4 ||
                          point.m_VkrAscentAlignment || point.m_VkrAscentRelease);
        aimer->AddAimRequest(high ? Priority::High : Priority::Idle, this, GetNameHash());
    }

    float dist2d = FlatDist2(botPos, gotoTarget);
    float dist2 = move3d ? (botPos - gotoTarget).SquaredLength() : dist2d;

    // 11: buttons from the point's flags
    if ((point.m_NavFlags & F_NAV_DOOR) && !point.m_VkrDoor.marked &&
        IGame::GetFrameNumber() % 4 != 0)
        bot->PressButton(BOT_BUTTON_USE);
    if (point.m_NavFlags & F_NAV_SNEAK)
        bot->PressButton(BOT_BUTTON_WALK);

    // 12: elevators and teleports
    Path::PathPoint next;
    const bool hasNext = m_CurrentPath.GetNextPt(next);
    if (point.m_NavFlags & F_NAV_ELEVATOR)
    {
        if (CheckForMover(RawWpPos(point)) || CheckForMover(botPos))
        {
            // A bot carried above the point counts as arrived if it is within the flat radius; the
            // distance is set to exactly the limit, which the arrival test accepts.
            if (botPos.Z() > gotoTarget.Z() && dist2d <= destRadius * destRadius)
                dist2 = destRadius * destRadius;
        }
        else
        {
            // With no mover at the point or under the bot, waiting is not being stuck. The bot
            // holds at the previous point, or where it is if that point belongs to the elevator as
            // well.
            bot->ResetStuckTime();
            consume = false;
            gotoTarget =
                hasPrevious && !(previous.m_NavFlags & F_NAV_ELEVATOR) ? previous.m_Pt : botPos;
        }
    }
    else if ((point.m_NavFlags & F_NAV_TELEPORT) && hasNext && (next.m_NavFlags & F_NAV_TELEPORT))
    {
        // The entry point counts as reached when the bot is found at the exit, that is, after the
        // teleport has happened.
        consume = FlatDist2(botPos, next.m_Pt) <= next.m_Radius * next.m_Radius;
        if (consume)
            dist2 = 0.f;
    }

    // 14: ground wait at a plain point
    const bool plain = !(point.m_NavFlags & 0xC441B80ull) && !point.m_VkrWalkDrop &&
                       !point.m_VkrStandJump && !point.m_VkrFreeClimb && !point.m_OnPathThrough;
    // WaitForVkrGround comes last in the condition because it stops or steers the bot, which must
    // not happen while the point is still out of reach.
    if (plain && consume && (dist2 <= destRadius * destRadius || m_VkrAirWaitActive) &&
        WaitForVkrGround(point))
        return m_PathStatus == PathFinished ? State_Finished : State_Busy;

    // 16: arrival
    if (consume && dist2 <= destRadius * destRadius)
    {
        // A point can name a state to be told when the bot passes. If that state accepts, it is
        // recorded with the point's index, and the ground and ladder checks stand back while it is
        // set.
        if (!m_PassThroughState && point.m_OnPathThrough && point.m_OnPathThroughParam)
        {
            State* lowLevel = bot->GetStateRoot();
            State* owner = lowLevel ? lowLevel->FindStateRecurse(point.m_OnPathThrough) : nullptr;
            if (owner && owner->OnPathThrough(Utils::HashToString(point.m_OnPathThroughParam)))
            {
                m_SavedQuery.m_User = nullptr;
                m_PassThroughState = point.m_OnPathThrough;
                m_PathThroughPtIndex = m_CurrentPath.GetCurrentPtIndex();
            }
        }
        // On a path of 5 points, index 4 is the last. If the user has a further destination and a
        // path to it is found, following goes on without reporting success.
        if (m_CurrentPath.GetCurrentPtIndex() >= m_CurrentPath.GetNumPts() - 1)
        {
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
        m_CurrentPath.NextPt();
        if (!m_VkrReentryPendingProgress)
            bot->ResetStuckTime();
        // The target, steering radius and flat distance switch to the new point, so the bot
        // already steers at it in this frame.
        m_CurrentPath.GetCurrentPt(point);
        gotoTarget = RawWpPos(point);
        steeringRadius = point.m_Radius;
        m_CurrentPath.GetPreviousPt(previous);
        dist2d = FlatDist2(botPos, gotoTarget);
    }

    // 17: stuck
    if (bot->GetStuckTime() > kStuckMs)
    {
        // The earlier time must be read before it is overwritten. A bot stuck at 10000 ms gets a
        // new path; stuck again at 15000 ms, only 5000 ms later, it fails, while at 18000 ms it
        // would get another try.
        const int32_t lastStuck = m_LastStuckTime;
        m_LastStuckTime = now;
        if (!m_VkrReentryPendingProgress && now - lastStuck > kRepathAfterStuckMs && Repath())
            return State_Busy;
        return fail();
    }

    // 19: steering
    SteerTo(gotoTarget, steeringRadius, m_Query.m_MoveMode, move3d,
            std::clamp(inputScale, 0.f, 1.f));

    // 20: jumps, crouch and prone
    if ((point.m_NavFlags & F_NAV_JUMP) && dist2 <= point.m_Radius * point.m_Radius)
        bot->PressButton(BOT_BUTTON_JUMP);
    if (point.m_NavFlags & F_NAV_JUMPLOW)
        CheckForLowJumps(gotoTarget);
    if (point.m_NavFlags & F_NAV_JUMPGAP)
        CheckForGapJumps(gotoTarget);
    // Prone wins when a point carries both flags.
    if (point.m_NavFlags & F_NAV_PRONE)
        bot->PressButton(BOT_BUTTON_PRONE);
    else if (point.m_NavFlags & F_NAV_CROUCH)
        bot->PressButton(BOT_BUTTON_CROUCH);

    // 21: look
    m_PtOnPath = m_CurrentPath.FindNearestPtOnPath(botPos, &m_LookAheadPt, 128.f);
    const Vector3f eye = bot->GetEyePosition();
    if (bot->m_EntityFlags.CheckFlag(ENT_FLAG_ONLADDER))
    {
        float h = point.m_Pt.Z() - botPos.Z();
        // Close to the point its height says little about the way to climb, so the next point
        // decides. The limit is twice the radius: for 16 units, 4 * 256 = 1024, or 32 units.
        if (m_LadderDirection == 0 && dist2 < 4.f * destRadius * destRadius && hasNext)
            h = next.m_Pt.Z() - botPos.Z();
        // The direction is kept until the height difference exceeds the top offset; otherwise it
        // could flip back and forth around the point's height.
        if (m_LadderDirection == 0 || std::fabs(h) > g_fTopWaypointOffset)
            m_LadderDirection = h > 0.f ? 1 : -1;
        const bool up = m_LadderDirection > 0;
        // The ladder view is used when the way is steep, or when the chosen direction still has
        // some way to go. At 50 units of height and 60 on the flat, 5000 exceeds 3600 and counts
        // as steep.
        const bool alongLadder = 2.f * h * h > dist2d || (up && h > -g_fTopWaypointOffset) ||
                                 (!up && -h > g_fTopWaypointOffset);
        if (alongLadder)
        {
            Vector3f target = point.m_Pt;
            if (up)
                target.Z() += g_fTopWaypointOffset;
            const Vector3f v = target - eye;
            const float r = v.Length();
            // X comes first, so the heading is measured from the Y axis; the sine for X and cosine
            // for Y below rely on that.
            const float heading = std::atan2(v.X(), v.Y());
            float elevation = 0.f;
            if (r > 0.f)
            {
                // Rounding can push the ratio just past 1, where asin has no result, so the ends
                // are handled apart.
                const float ratio = v.Z() / r;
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
                // Going down, the view stays 60 degrees up and the button does the descending.
                elevation = 60.f * kDegToRad;
            }
            // Rebuilds the look point at the same distance from the eye. With r = 100 and 60
            // degrees up, it lies 50 units out and about 87 higher.
            m_LookAheadPt =
                eye + Vector3f(std::cos(elevation) * std::sin(heading),
                               std::cos(elevation) * std::cos(heading), std::sin(elevation)) *
                          r;
        }
    }
    else
    {
        // Off the ladder the direction is forgotten, so the next ladder is judged afresh.
        m_LadderDirection = 0;
    }
    AABB bounds;
    if (g_EngineFuncs->GetEntityWorldAABB(bot->GetGameEntity(), bounds) == Success)
    {
        const float centre = (bounds.m_Mins[2] + bounds.m_Maxs[2]) * 0.5f;
        const float half = (bounds.m_Maxs[2] - bounds.m_Mins[2]) * 0.5f;
        // A look point level with the body would tilt the view down or up at close range, so it is
        // moved to eye height. For a body from 0 to 72, a point at height 10 is moved and one at
        // 80 is kept.
        if (std::fabs(m_LookAheadPt.Z() - centre) < half)
            m_LookAheadPt.Z() = eye.Z();
    }
    return State_Busy;
}
} // namespace AiState
