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
// Flags on the previous point that let WaitForVkrGround read an airborne bot as being in the
// middle of a planned jump.
const NavFlags kJumpFlags = F_NAV_JUMP | F_NAV_JUMPLOW | F_NAV_JUMPGAP;
// CheckForLowJumps runs its trace at most once per this span after a jump press, however long the
// obstacle stays ahead.
const int kLowJumpInterval = 100;
const int kAirWaitMs = 750;
const int kOrdinaryLadderMs = 3000;

// These marks are fields of their own and not bits of m_NavFlags, so a flag mask alone misses
// them; callers test both.
bool HasSpecialMark(const Path::PathPoint& point)
{
    return point.m_VkrWalkDrop || point.m_VkrStandJump || point.m_VkrFreeClimb;
}

// The result is squared and ignores height, so limits must be squared too, as in 128.f * 128.f.
float Flat2(const Vector3f& a, const Vector3f& b)
{
    const float dx = a.X() - b.X(), dy = a.Y() - b.Y();
    return dx * dx + dy * dy;
}
} // namespace

// Ladder contact overrides the ground flag: a bot standing at a ladder's foot while attached to it
// does not count as grounded.
bool FollowPath::IsGrounded() const
{
    return m_Client->m_EntityFlags.CheckFlag(ENT_FLAG_ONGROUND) &&
           !m_Client->m_EntityFlags.CheckFlag(ENT_FLAG_ONLADDER);
}

// Resolves a walkable spot around the bot's own position and accepts it only within 0.25 units in
// three dimensions (0.0625 is the square). This is stricter than IsGrounded, which reads only the
// entity flags.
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

// Returns true while the caller has to hold its normal movement. The first unsupported call starts
// a clock and a supported one clears it. A wait begun at 1000 ends the path at 1750, and that last
// call still returns true because the path is already finished.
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
    m_Client->ReleaseButton(BOT_BUTTON_JUMP);
    Path::PathPoint previous;
    // Needs the ground flag to be off, not just missing support. A bot resting on an unwalkable
    // edge is therefore stopped and not steered on.
    const bool jumpLanding = !m_Client->m_EntityFlags.CheckFlag(ENT_FLAG_ONGROUND) &&
                             point.m_NavId && m_CurrentPath.GetPreviousPt(previous) &&
                             previous.m_NavId && (previous.m_NavFlags & kJumpFlags) &&
                             !HasSpecialMark(previous);
    if (jumpLanding)
    {
        const Vector3f raw = RawWpPos(point);
        SteerTo(raw, 0.f, m_Query.m_MoveMode, false, 1.f);
        // Taking the height from the eyes keeps the view level; aiming at the raw point would tilt
        // it towards the floor.
        m_LookAheadPt = Vector3f(raw.X(), raw.Y(), m_Client->GetEyePosition().Z());
        if (Aimer* aimer = GetAimer())
            aimer->AddAimRequest(Priority::High, this, GetNameHash());
    }
    else
    {
        StopInPlace();
    }
    // Comes after the steering above so that the stop wins on the frame in which the wait runs
    // out.
    if (now - m_VkrAirWaitStart >= kAirWaitMs)
    {
        StopInPlace();
        NotifyUserFailed(FollowPathUser::Blocked);
        m_PathStatus = PathFinished;
    }
    return true;
}

// Returns 0 when ordinary ladder contact does not apply or is over, 1 while contact holds, 2 while
// waiting for ground after leaving the ladder, -1 when the time is used up and -2 when the clock
// ran backwards and the query's user was dropped.
int FollowPath::UpdateVkrOrdinaryLadderContact(const Path::PathPoint& point)
{
    if (!Validated())
        return 0;
    const int32_t now = IGame::GetTime();
    // A start later than now gives a negative elapsed time, which would hold off the time limit
    // until the clock caught up.
    if (m_VkrOrdinaryLadderStart && m_VkrOrdinaryLadderStart > now)
    {
        // the game clock went back
        BodyOfStop();
        m_Query.m_User = nullptr;
        m_VkrOrdinaryLadderStart = 0;
        return -2;
    }
    if (m_PassThroughState || m_VkrDoorPhase)
        return 0;
    if ((point.m_NavFlags & NAV_ORDINARY_LADDER_SKIP_MASK) || HasSpecialMark(point) ||
        point.m_VkrDoor.marked || point.m_OnPathThrough)
        return 0;
    // The point behind is tested as well, because the contact may belong to a special segment that
    // began there.
    Path::PathPoint previous;
    if (m_CurrentPath.GetPreviousPt(previous) &&
        ((previous.m_NavFlags & NAV_ORDINARY_LADDER_SKIP_MASK) || HasSpecialMark(previous)))
        return 0;
    const bool onLadder = m_Client->m_EntityFlags.CheckFlag(ENT_FLAG_ONLADDER);
    // Once a start time is set the check goes on off the ladder too, so the fall after it counts
    // against the same limit.
    if (!m_VkrOrdinaryLadderStart && !onLadder)
        return 0;
    // Uses the tolerance of IsSupported but not its ladder veto, so a bot with firm footing that
    // still touches the ladder ends the contact here.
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
    // With a start of 5000 the contact is tolerated up to and including 8000; from 8001 on the
    // result is -1, until firm ground clears the start.
    if (now - m_VkrOrdinaryLadderStart <= kOrdinaryLadderMs)
    {
        if (onLadder)
            return 1;
        // WaitForVkrGround has its own shorter limit and can finish the path before the ladder
        // time is used up.
        return WaitForVkrGround(point) ? 2 : 0;
    }
    return -1;
}

// Keeps the lease opened by UpdateVkrDropTraffic until the bot is supported at least 128 units,
// measured flat, from where it was first blocked. Returns true only when the clock went back,
// after stopping the bot and dropping the query's user; ending the lease normally returns false.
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

// Probes from midway between the two waypoint offsets down by their full difference, so the line
// ends half that difference below the bottom offset. With offsets 40 and 8 it runs from 24 above
// the position to 8 below it.
bool FollowPath::CheckForMover(const Vector3f& position)
{
    const float half = (g_fTopWaypointOffset - g_fBottomWaypointOffset) / 2.f;
    const Vector3f from = position + Vector3f(0.f, 0.f, g_fTopWaypointOffset - half);
    const Vector3f under =
        from - Vector3f(0.f, 0.f, g_fTopWaypointOffset - g_fBottomWaypointOffset);
    return InterfaceFuncs::IsMoverAt(from, under);
}

// Sweeps a small box 48 units towards the destination and presses jump when it meets something
// solid or a player clip.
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
    // A destination straight above or below leaves no horizontal direction to sweep in.
    if (dir.Normalize() <= 0.f)
        return;
    const Vector3f end = start + dir * 48.f;
    // the box's height is measured from the trace start: the step height over
    // the bounds' bottom as it lies below the bot's position
    const float h = m_Client->m_StepHeight + bounds.m_Mins[2] - m_Client->GetPosition().Z();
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

// Drops a line from the middle of the bot and compares the floor's depth with the previous call's.
// m_RayDistance holds the squared depth, and a negative value means there is no reference yet, so
// such a call only records one and does not jump.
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
    // The fraction scales the full drop: an offset of 100 and a fraction of 0.5 give -50, kept as
    // 2500 once squared.
    const float dz = (to[2] - from[2]) * tr.m_Fraction;
    const float r = dz * dz;
    if (m_RayDistance < 0.f)
    {
        if (hit)
            m_RayDistance = r;
        return;
    }
    // A miss leaves the stored depth alone, so jump is pressed on each call until floor is found
    // again, which is then judged against the last known depth.
    if (!hit)
    {
        m_Client->PressButton(BOT_BUTTON_JUMP);
        return;
    }
    // The factor applies to squares, so about 10 percent more depth is enough: after a depth of 40
    // (1600) the limit is 1920, or roughly 43.8 units.
    if (r > 1.2f * m_RayDistance)
        m_Client->PressButton(BOT_BUTTON_JUMP);
    // Stored after a jump as well, so a lower floor becomes the new reference and does not trigger
    // again by itself.
    m_RayDistance = r;
}
} // namespace AiState

// ---- segment rules ----------------------------------------------------------

namespace AiState
{
namespace
{
// distances from a start point along a horizontal direction
struct Corridor
{
    // Stays zero when both ends share the same horizontal position; the rules reject such a
    // segment by its length.
    Vector3f dir = Vector3f::ZERO; // unit, horizontal
    float length = 0.f;
    // Signed: negative behind the start and greater than length beyond the end.
    float along = 0.f;
    float side = 0.f; // squared distance across
};

// Projects the bot onto the flat line between two points. From (0,0) to (100,0) with the bot at
// (30,4), along is 30 and side is 916 - 900 = 16, a squared 4 units. Limits on side are therefore
// squares: 64 means 8 units.
Corridor MakeCorridor(const Vector3f& from, const Vector3f& to, const Vector3f& bot)
{
    Corridor c;
    Vector3f d(to.X() - from.X(), to.Y() - from.Y(), 0.f);
    c.length = d.Length();
    if (c.length > 0.f)
        c.dir = d / c.length;
    const Vector3f rel(bot.X() - from.X(), bot.Y() - from.Y(), 0.f);
    c.along = rel.Dot(c.dir);
    // Rounding can push the difference slightly below zero, hence the clamp.
    c.side = std::max(0.f, rel.SquaredLength() - c.along * c.along);
    return c;
}

// Gives a target at the start's height that stays at least 16 units ahead of the bot's progress.
// For a length of 100, along 50 gives 100 and along 95 gives 111, so the bot does not slow down
// over the end point.
Vector3f PastAlong(const Vector3f& from, const Corridor& c)
{
    Vector3f target = from + c.dir * std::max(c.length, c.along + 16.f);
    target.Z() = from.Z();
    return target;
}
} // namespace

// Returns false so that a rule can record the failure and leave in one statement; for the rules,
// true means the segment goes on.
bool FollowPath::SegmentFailed(FollowPathFrame& f)
{
    f.failed = true;
    return false;
}

// Guides the bot from the top of an ascent across to the exit point. The clock is tied to the
// exit's nav id, and frames without an ascent exit clear it, so a later exit starts afresh.
bool FollowPath::AscentExitRule(FollowPathFrame& f)
{
    if (!f.ascentExit)
    {
        m_VkrExitStartTime = 0;
        m_VkrExitNavId = 0;
        return true;
    }
    const int32_t now = IGame::GetTime();
    if (m_VkrExitNavId != f.point.m_NavId || !m_VkrExitStartTime)
    {
        m_VkrExitNavId = f.point.m_NavId;
        m_VkrExitStartTime = now;
    }
    const Vector3f exit = RawWpPos(f.point);
    const Vector3f release = RawWpPos(f.previous);
    const Vector3f& bot = m_Client->GetPosition();
    // Standing at exit height ends the rule's influence: consume, target and radius stay as the
    // frame brought them.
    if (IsGrounded() && std::fabs(bot.Z() - exit.Z()) <= 2.f)
        return true;
    const Corridor c = MakeCorridor(release, exit, bot);
    // Fails after 2000 ms, more than 18 units below the exit, more than 24 past it or more than 16
    // to the side (256 squared).
    if (c.length < 0.01f || now - m_VkrExitStartTime > 2000 || bot.Z() < exit.Z() - 18.f ||
        c.along > c.length + 24.f || c.side > 256.f)
        return SegmentFailed(f);
    // In the air the point must not be consumed, and the target beyond it keeps the bot pushing
    // towards the ledge.
    f.consume = false;
    f.gotoTarget = PastAlong(release, c);
    f.steeringRadius = 0.f;
    return true;
}

// Watches the fall from the launch point to the landing. Jump is released on each of these frames
// so that a press left from before does not alter the drop.
bool FollowPath::DropLandingRule(FollowPathFrame& f)
{
    if (!f.dropLanding)
    {
        m_VkrDropStartTime = 0;
        m_VkrDropNavId = 0;
        return true;
    }
    const int32_t now = IGame::GetTime();
    m_Client->ReleaseButton(BOT_BUTTON_JUMP);
    if (m_VkrDropNavId != f.point.m_NavId || !m_VkrDropStartTime)
    {
        m_VkrDropNavId = f.point.m_NavId;
        m_VkrDropStartTime = now;
    }
    const Vector3f launch = RawWpPos(f.previous);
    const Vector3f landing = RawWpPos(f.point);
    const Vector3f& bot = m_Client->GetPosition();
    const Corridor c = MakeCorridor(launch, landing, bot);
    // The corridor is 8 units wide to either side and reaches from 8 behind the launch to 48 past
    // the landing; falling 18 below the landing or taking over 4000 ms also fails.
    if (c.length < 0.01f || now - m_VkrDropStartTime > 4000 || bot.Z() < landing.Z() - 18.f ||
        c.along < -8.f || c.along > c.length + 48.f || c.side > 64.f)
        return SegmentFailed(f);
    const bool grounded = IsGrounded();
    // Only an airborne bot is pushed past the landing; once on the ground it goes for the frame's
    // own target.
    if (!grounded)
        f.gotoTarget = PastAlong(launch, c);
    f.destRadius = std::min(f.point.m_Radius, 6.f);
    // Assigned outright, so it replaces an earlier value: passing over the point in the air does
    // not count as reaching it.
    f.consume = grounded && std::fabs(bot.Z() - landing.Z()) <= 2.f;
    f.steeringRadius = 0.f;
    return true;
}

// Tells whether a team mate stands between the bot and the launch point: 0 for no, 1 for wait, -1
// once 4000 ms have passed since the lease began. DropLaunchRule turns -1 into a failed segment.
int FollowPath::UpdateVkrDropTraffic(const Path::PathPoint& point)
{
    const int32_t now = IGame::GetTime();
    const Vector3f raw = RawWpPos(point);
    const Vector3f& here = m_Client->GetPosition();
    const float dx = here.X() - raw.X(), dy = here.Y() - raw.Y();
    const float reach = std::min(point.m_Radius, 2.f);
    bool blocked = false;
    AABB hull;
    // The hull is swept only when the bot has support, is still outside the reach and could walk
    // to the point.
    if (IsSupported(point) && dx * dx + dy * dy > reach * reach &&
        m_Client->TraceWalkTo(raw, point.m_NavFlags, 0.f, nullptr) &&
        m_Client->GetNavigationHull(hull, point.m_NavFlags))
    {
        obTraceResult tr;
        const float from[3] = {here.X(), here.Y(), here.Z()};
        const float to[3] = {raw.X(), raw.Y(), raw.Z()};
        g_EngineFuncs->TraceLine(tr, from, to, &hull,
                                 TR_MASK_SOLID | TR_MASK_PLAYER | TR_MASK_PLAYERCLIP |
                                     TR_MASK_NAVCAPSULE,
                                 m_Client->GetGameID(), False);
        const GameEntity other = tr.m_HitEntity;
        BitFlag32 category;
        BitFlag64 flags;
        // Only a living team mate on the ground and off ladders counts. Walls, opponents and
        // falling players leave blocked false, and a bot whose team is not above 0 matches nobody.
        if (tr.m_Fraction < 1.f && other.IsValid() && m_Client->GetTeam() > 0 &&
            InterfaceFuncs::GetEntityCategory(other, category) &&
            category.CheckFlag(ENT_CAT_PLAYER) &&
            g_EngineFuncs->GetEntityTeam(other) == m_Client->GetTeam() &&
            InterfaceFuncs::IsAlive(other) && InterfaceFuncs::GetEntityFlags(other, flags) &&
            flags.CheckFlag(ENT_FLAG_ONGROUND) && !flags.CheckFlag(ENT_FLAG_DEAD) &&
            !flags.CheckFlag(ENT_FLAG_ONLADDER))
            blocked = true;
    }
    // The lease start survives a free moment, so brief gaps do not restart the 4000 ms. Clearing
    // the contact keeps the gap out of the credit.
    if (!blocked)
    {
        m_VkrDropTrafficLast = now;
        m_VkrDropTrafficContact = false;
        return 0;
    }
    // Remembers where the first block happened; MaintainVkrDropTrafficLease measures from this
    // spot.
    if (!m_VkrDropTrafficStart)
    {
        m_VkrDropTrafficStart = now;
        m_VkrDropTrafficPosition = here;
        m_VkrDropTrafficNavId = point.m_NavId;
    }
    if (m_VkrDropTrafficStart > now || now - m_VkrDropTrafficStart >= 4000)
        return -1;
    // Credits only time between two successive blocked calls. Blocked at 1000, 1050 and 1100, the
    // bot earns 100 ms, which DropLaunchRule adds to its settle limit.
    if (m_VkrDropTrafficContact)
        m_VkrDropTrafficCredit =
            std::min(4000, m_VkrDropTrafficCredit + (now - m_VkrDropTrafficLast));
    m_VkrDropTrafficLast = now;
    m_VkrDropTrafficContact = true;
    // Standing behind a team mate is intended waiting and must not build up as stuck time.
    m_Client->ResetStuckTime();
    return 1;
}

// Brings the bot to rest on the launch point, turned towards the next point, before the point may
// be consumed and the drop begun.
bool FollowPath::DropLaunchRule(FollowPathFrame& f)
{
    if (!f.dropLaunch)
        return true;
    const int32_t now = IGame::GetTime();
    // A new launch point clears the settle, rest and credit values but not the lease start, which
    // has its own upkeep.
    if (m_VkrDropLaunchNavId != f.point.m_NavId)
    {
        m_VkrDropLaunchNavId = f.point.m_NavId;
        m_VkrDropSettleStart = 0;
        m_VkrDropStableSince = 0;
        m_VkrDropTrafficContact = false;
        m_VkrDropTrafficLast = 0;
        m_VkrDropTrafficCredit = 0;
    }
    const Vector3f raw = RawWpPos(f.point);
    const Vector3f& bot = m_Client->GetPosition();
    const float distance = std::sqrt(f.dist2d);
    // Full input from 64 units out, half at 32; the floor of 0.025 keeps the bot creeping over the
    // last 1.6 units.
    f.inputScale = std::clamp(distance / 64.f, 0.025f, 1.f);
    // The settle clock starts within 8 units and keeps running if the bot drifts out again.
    if (distance <= 8.f && !m_VkrDropSettleStart)
        m_VkrDropSettleStart = now;
    bool facing = false;
    if (f.hasNext)
    {
        const Corridor c = MakeCorridor(raw, RawWpPos(f.next), raw);
        Vector3f look = m_Client->GetFacingVector();
        look.Z() = 0.f;
        // A cosine of 0.999 allows about 2.6 degrees of error. Without a next point facing stays
        // false, so the point is not consumed.
        if (look.Normalize() > 0.f)
            facing = look.Dot(c.dir) >= 0.999f;
    }
    // The rest must be unbroken: a single frame faster than 0.1 units per second restarts the 100
    // ms that consume asks for.
    if (m_Client->GetVelocity().SquaredLength() <= 0.01f)
    {
        if (!m_VkrDropStableSince)
            m_VkrDropStableSince = now;
    }
    else
    {
        m_VkrDropStableSince = 0;
    }
    const float reach = std::min(f.point.m_Radius, 2.f);
    m_Client->ReleaseButton(BOT_BUTTON_JUMP);
    if (m_VkrDropSettleStart)
    {
        // The traffic update runs first, so the limit already includes this frame's credit; with
        // 1200 ms of credit it is 4200.
        if (UpdateVkrDropTraffic(f.point) < 0 ||
            now - m_VkrDropSettleStart > 3000 + m_VkrDropTrafficCredit)
            return SegmentFailed(f);
    }
    f.consume = IsGrounded() && std::fabs(bot.Z() - raw.Z()) <= 2.f && distance <= reach &&
                facing && m_VkrDropStableSince && now - m_VkrDropStableSince >= 100;
    f.destRadius = reach;
    f.steeringRadius = reach;
    return true;
}

// Serves both ends of a climb: first with the launch as the current point, then with the landing.
// Phase 0 is the approach and phase 1 the climb.
bool FollowPath::FreeClimbRule(FollowPathFrame& f)
{
    if (!f.freeLaunch && !f.freeLanding)
    {
        m_VkrFreeStart = 0;
        m_VkrFreeNavId = 0;
        m_VkrFreePhase = 0;
        return true;
    }
    const int32_t now = IGame::GetTime();
    const Path::PathPoint& launch = f.freeLaunch ? f.point : f.previous;
    const Path::PathPoint& landing = f.freeLaunch ? f.next : f.point;
    // Reset only on the launch side, because the landing frames still need the phase and start
    // time set there.
    if (f.freeLaunch && m_VkrFreeNavId != launch.m_NavId)
    {
        ResetVkrFreeClimb();
        m_VkrFreeNavId = launch.m_NavId;
    }
    const Vector3f rawL = RawWpPos(launch);
    const Vector3f rawT = RawWpPos(landing);
    const float y = rawL.Z();
    const Vector3f& bot = m_Client->GetPosition();
    const Corridor c = MakeCorridor(rawL, rawT, bot);
    const float dx = bot.X() - rawL.X(), dy = bot.Y() - rawL.Y();
    const float d2 = dx * dx + dy * dy;
    const bool onLadderHigh =
        m_Client->m_EntityFlags.CheckFlag(ENT_FLAG_ONLADDER) && bot.Z() > y + 17.f;
    // A bot already on the ladder above the launch and within 4 units of it skips the approach.
    if (f.freeLaunch && m_VkrFreePhase == 0 && onLadderHigh && d2 <= 16.f)
    {
        m_VkrFreePhase = 1;
        m_VkrFreeStart = now;
    }
    // Clears these buttons first, so that a jump pressed further down is the only one left
    // standing in the frame.
    for (int button : {BOT_BUTTON_JUMP, BOT_BUTTON_CROUCH, BOT_BUTTON_PRONE, BOT_BUTTON_SPRINT,
                       BOT_BUTTON_WALK, BOT_BUTTON_AIM})
        m_Client->ReleaseButton(button);
    if (!m_VkrFreeStart && d2 < 1024.f)
        m_VkrFreeStart = now;
    // The corridor limits apply only once the climb is under way, since the approach may come from
    // any side.
    const bool underWay = m_VkrFreePhase == 1 || f.freeLanding;
    if (c.length < 0.01f ||
        (underWay && (c.side > 64.f || bot.Z() < y - 2.f || c.along > c.length + 8.f)) ||
        (m_VkrFreeStart && now - m_VkrFreeStart > (m_VkrFreePhase == 1 ? 4000 : 15000)))
        return SegmentFailed(f);
    const bool grounded = IsGrounded();
    if (underWay)
    {
        f.gotoTarget = PastAlong(Vector3f(rawL.X(), rawL.Y(), y), c);
        // Held throughout the launch side and, on the landing side, until the bot is grounded.
        if (f.freeLaunch || !grounded)
            m_Client->PressButton(kFreeClimbButton);
        if (f.freeLaunch && onLadderHigh)
        {
            m_Client->ResetStuckTime();
            // A zero distance lets the launch point pass a radius check although the bot is well
            // above it.
            f.dist2 = 0.f;
            f.steeringRadius = 0.f;
        }
        else if (f.freeLanding && grounded && std::fabs(bot.Z() - rawT.Z()) <= 2.f)
        {
            // On the ground at landing height the bot heads for the point itself and no longer
            // past it.
            f.gotoTarget = rawT;
            f.destRadius = std::min(f.point.m_Radius, 6.f);
        }
        else
        {
            f.consume = false;
            f.steeringRadius = 0.f;
        }
        return true;
    }
    // approach: stand still on the launch point until the game says go
    f.gotoTarget = Vector3f(rawL.X(), rawL.Y(), y);
    f.inputScale = std::clamp(std::sqrt(d2) / 32.f, 0.025f, 1.f);
    f.consume = false;
    // Asks for rest within half a unit of the launch point, since d2 is squared. The bot then
    // targets its own position, so it does not creep while the two game stats are not ready.
    if (grounded && d2 <= 0.25f && std::fabs(bot.Z() - y) <= 1.f &&
        m_Client->GetVelocity().SquaredLength() <= 1.f)
    {
        m_Client->ResetStuckTime();
        f.gotoTarget = bot;
        if (VkrDoorStat(m_Client->GetGameEntity(), "vkr_free_climb_stamina") >= 2500 &&
            VkrDoorStat(m_Client->GetGameEntity(), "vkr_free_climb_ready") == 1)
        {
            m_VkrFreePhase = 1;
            // Restarting the clock gives the climb its own 4000 ms, whatever the approach used up.
            m_VkrFreeStart = now;
            f.gotoTarget = rawT;
            m_Client->PressButton(kFreeClimbButton);
            m_Client->PressButton(BOT_BUTTON_JUMP);
        }
    }
    return true;
}

// Runs a jump in phases: 0 settles on a spot behind the launch, 1 is the run-up, 2 the take-off,
// and 3 walks the rest after landing short. Frames that are neither launch nor landing reset it.
bool FollowPath::StandingJumpRule(FollowPathFrame& f)
{
    if (!f.standLaunch && !f.standLanding)
    {
        ResetVkrStandingJump();
        return true;
    }
    const int32_t now = IGame::GetTime();
    const Path::PathPoint& launch = f.standLaunch ? f.point : f.previous;
    const Path::PathPoint& landing = f.standLaunch ? f.next : f.point;
    if (f.standLaunch && m_VkrStandNavId != launch.m_NavId)
    {
        ResetVkrStandingJump();
        m_VkrStandNavId = launch.m_NavId;
    }
    for (int button : {BOT_BUTTON_JUMP, BOT_BUTTON_SPRINT, BOT_BUTTON_WALK, BOT_BUTTON_CROUCH,
                       BOT_BUTTON_PRONE, BOT_BUTTON_LEANLEFT, BOT_BUTTON_LEANRIGHT, BOT_BUTTON_AIM})
        m_Client->ReleaseButton(button);
    const Vector3f rawP = RawWpPos(launch);
    const Vector3f rawL = RawWpPos(landing);
    const Vector3f& bot = m_Client->GetPosition();
    const Corridor c = MakeCorridor(rawP, rawL, bot);
    // Lies 8 units behind the launch, on the line away from the landing: launch (100,0) and
    // landing (200,0) give (92,0).
    const Vector3f stop(rawP.X() - 8.f * c.dir.X(), rawP.Y() - 8.f * c.dir.Y(), rawP.Z());
    const float toStop = std::sqrt((bot.X() - stop.X()) * (bot.X() - stop.X()) +
                                   (bot.Y() - stop.Y()) * (bot.Y() - stop.Y()));
    const bool grounded = IsGrounded();
    const Vector3f& v = m_Client->GetVelocity();

    if (f.standLaunch)
    {
        if (!m_VkrStandStart && toStop <= 64.f)
            m_VkrStandStart = now;
        // The approach may take 15000 ms from coming within 64 units; the run-up and take-off
        // share 4000 ms from the moment the run-up starts.
        if (m_VkrStandStart && now - m_VkrStandStart > (m_VkrStandPhase > 0 ? 4000 : 15000))
            return SegmentFailed(f);
        f.consume = false;
        if (m_VkrStandPhase == 0)
        {
            f.gotoTarget = stop;
            f.inputScale = std::clamp(toStop / 64.f, 0.025f, 1.f);
            if (grounded && toStop <= 0.125f && v.SquaredLength() <= 1.f)
            {
                f.gotoTarget = bot;
                if (!m_VkrStandStable)
                    m_VkrStandStable = now;
                // On the first still frame the difference is 0, so the bot must hold the spot for
                // 100 ms before it runs.
                if (now - m_VkrStandStable >= 100)
                {
                    m_VkrStandPhase = 1;
                    m_VkrStandStart = now;
                }
            }
            else
            {
                m_VkrStandStable = 0;
            }
            return true;
        }
        if (m_VkrStandPhase == 1)
        {
            // The run-up starts at about -8 along the corridor; beyond 3 the take-off window
            // around the launch has been missed.
            if (c.along > 3.f || c.side > 64.f || bot.Z() < rawP.Z() - 2.f)
                return SegmentFailed(f);
            m_Client->PressButton(kRunUpButton);
            // Aiming 16 units past the launch keeps the bot from slowing down as it crosses it.
            f.gotoTarget = rawP + c.dir * 16.f;
            const float flat2 = v.X() * v.X() + v.Y() * v.Y();
            // Takes off only within 2 units of the launch along the line and half a unit across,
            // at a flat speed from 36 to 44 (1296 and 1936 squared) that points mostly at the
            // landing. Outside the window the run-up simply goes on.
            if (grounded && std::fabs(c.along) <= 2.f && c.side <= 0.25f &&
                std::fabs(bot.Z() - rawP.Z()) <= 1.f && flat2 >= 1296.f && flat2 <= 1936.f &&
                v.SquaredLength() < 2500.f && v.Dot(c.dir) > 35.f)
            {
                m_Client->ReleaseButton(kRunUpButton);
                m_Client->PressButton(kTakeOffButton);
                m_VkrStandPhase = 2;
                m_VkrStandAttempt = now;
            }
            return true;
        }
        // in the air: the launch point is passed while rising
        f.gotoTarget = rawL;
        m_Client->PressButton(kTakeOffButton);
        // Rising off the ground proves the take-off, so the launch is consumed with zero distance
        // and the landing becomes current.
        if (!grounded && v.Z() > 0.f)
        {
            f.consume = true;
            f.dist2 = 0.f;
        }
        else if (grounded && now - m_VkrStandAttempt > 100)
        {
            // came down where it started: try again from the stop spot
            f.gotoTarget = stop;
            m_Client->ReleaseButton(kTakeOffButton);
            m_VkrStandPhase = 0;
            m_VkrStandStable = 0;
        }
        return true;
    }

    // landing
    if (!m_VkrStandAttempt || now - m_VkrStandAttempt > 2000)
        return SegmentFailed(f);
    // Counted in flat distance only; the height is compared separately below.
    const float dl2 = f.dist2d;
    const bool atLanding =
        dl2 <= f.destRadius * f.destRadius && std::fabs(bot.Z() - rawL.Z()) <= 2.f;
    // A short landing is rescued when the bot is supported above the launch level, within 64 units
    // of the landing, and can walk there.
    if (grounded && !atLanding && (m_VkrStandPhase == 2 || m_VkrStandPhase == 3) &&
        c.length >= 8.f && c.length <= 128.f && c.along >= 0.f && c.along <= c.length + 16.f &&
        dl2 <= 4096.f && c.side <= 64.f && bot.Z() > rawP.Z() + 2.f &&
        std::fabs(bot.Z() - rawL.Z()) <= 18.25f && IsSupported(f.point) &&
        m_Client->TraceWalkTo(rawL, f.point.m_NavFlags, 0.f, nullptr))
    {
        // Entering phase 3 is final: a later frame that is neither at the landing nor fit for this
        // walk fails below.
        m_VkrStandPhase = 3;
        m_Client->ReleaseButton(kTakeOffButton);
        f.inputScale = std::min(f.inputScale, std::clamp(std::sqrt(dl2) / 32.f, 0.025f, 1.f));
        f.steeringRadius = 0.f;
        return true;
    }
    if (atLanding)
    {
        m_Client->ReleaseButton(kTakeOffButton);
        return true;
    }
    // The 100 ms allow for a ground flag still set just after take-off.
    if (m_VkrStandPhase == 3 || (grounded && now - m_VkrStandAttempt > 100))
        return SegmentFailed(f);
    m_Client->PressButton(kTakeOffButton);
    f.consume = false;
    f.steeringRadius = 0.f;
    return true;
}

// Adjusts the frame for points passed while climbing; it never fails a segment and only tightens
// consume.
void FollowPath::AscentRules(FollowPathFrame& f)
{
    if (!f.validated)
        return;
    const Vector3f& bot = m_Client->GetPosition();
    const bool inside = f.dist2d <= f.destRadius * f.destRadius;
    const bool rising = m_Client->GetVelocity().Z() > 0.f;
    if (f.point.m_VkrAscentRelease)
    {
        // Within the radius the target follows the bot's horizontal position, so it gets no
        // sideways pull. The point counts only while rising and at or above its height.
        if (inside)
        {
            f.consume = f.consume && rising && bot.Z() >= f.gotoTarget.Z();
            f.gotoTarget.X() = bot.X();
            f.gotoTarget.Y() = bot.Y();
        }
        f.steeringRadius = 0.f;
    }
    else if (f.point.m_VkrAscentAlignment)
    {
        if (inside && bot.Z() >= f.gotoTarget.Z())
        {
            f.consume = f.consume && rising;
            // Lifts the target above the bot so that it keeps climbing while it lines up: 8 units
            // off centre puts it 12 higher, and close to the centre it is still 6.
            f.gotoTarget.Z() =
                std::max(f.gotoTarget.Z(), bot.Z() + std::max(1.5f * std::sqrt(f.dist2d), 6.f));
        }
        f.steeringRadius = 0.f;
    }
}

// ---- re-entry and centring --------------------------------------------------

namespace
{
// Masks out crouch and prone; any other flag bit, special mark or path-through disqualifies the
// point.
bool OnlyCrouchOrProne(const Path::PathPoint& point)
{
    return !(point.m_NavFlags & ~(F_NAV_CROUCH | F_NAV_PRONE)) && !HasSpecialMark(point) &&
           !point.m_OnPathThrough;
}
} // namespace

// Applies only to the path's last point, and only when it has no nav id; CentreApproach then
// accepts any walkable spot within its radius.
bool FollowPath::IsDestinationVolume(const Path::PathPoint& point, bool last) const
{
    return point.m_VkrDestinationVolume && point.m_NavId == 0 && last &&
           !(point.m_NavFlags & ~(F_NAV_CROUCH | F_NAV_PRONE));
}

// Plans again from the current spot to the same destination. On success the new path is in place
// and the bot already steers to its first point; on failure the old path and status return.
bool FollowPath::TryVkrReentry(const Path::PathPoint& blocked)
{
    FollowPathUser* user = m_Query.m_User;
    // An attempt count of 0 or 1 passes, so two tries fit in the budget, and no drop, jump, climb
    // or door may be in progress.
    if (!Validated() || !user || m_PassThroughState || m_VkrDoorPhase || m_VkrDropLaunchNavId ||
        m_VkrDropNavId || m_VkrStandPhase || m_VkrFreePhase || m_VkrReentryAttempts > 1 ||
        m_Client->GetStuckTime() > 1999 || !IsGrounded())
        return false;
    const int index = user->m_DestinationIndex;
    if (index < 0 || index >= static_cast<int>(m_Query.m_Destination.size()))
        return false;
    const Path oldPath = m_CurrentPath;
    const PathStatus oldStatus = m_PathStatus;
    const DestinationVector destinations = m_Query.m_Destination;
    const Destination target = destinations[index];
    // Narrowed to the one chosen destination so that Repath cannot switch goals; the full list and
    // the index are put back whatever the outcome.
    m_Query.m_Destination = DestinationVector(1, target);
    m_VkrReentryPlanning = true;
    ++m_VkrReentryAttempts;
    const bool planned = Repath();
    m_VkrReentryPlanning = false;
    m_Query.m_Destination = destinations;
    user->m_DestinationIndex = index;

    Path::PathPoint first;
    bool good = planned && m_CurrentPath.GetFirstPt(first) && first.m_NavId &&
                !(first.m_NavFlags & NAV_SPECIAL_MOVEMENT_MASK) && !HasSpecialMark(first) &&
                !first.m_OnPathThrough;
    // A path that begins at the blocked point would lead straight back to the same stall.
    if (good && first.m_NavId == blocked.m_NavId &&
        (first.m_Pt - blocked.m_Pt).SquaredLength() <= 1.f)
        good = false;
    if (good && !m_Client->TraceWalkTo(RawWpPos(first), first.m_NavFlags, 0.f, nullptr))
        good = false;
    if (!good)
    {
        // The attempt counter is not rolled back, so failed plans use up the budget too.
        m_CurrentPath = oldPath;
        m_PathStatus = oldStatus;
        return false;
    }
    const Vector3f& here = m_Client->GetPosition();
    m_VkrReentryPosition = here;
    m_VkrReentryPendingProgress = true;
    // A negative best distance means no baseline yet. Later re-entries keep the first one, so
    // progress is not measured from a fresh spot each time.
    if (m_VkrReentryBestRemaining < 0.f)
    {
        m_VkrReentryBudgetPosition = here;
        m_VkrReentryDestination = target.m_Position;
        m_VkrReentryCheckpointId = first.m_NavId;
        m_VkrReentryBestRemaining = (here - target.m_Position).Length();
    }
    SteerTo(RawWpPos(first), std::min(first.m_Radius, 1.f), m_Query.m_MoveMode, false, 1.f);
    return true;
}

// Gives the attempts back only after real progress, so that a bot cannot circle between two spots
// replanning without end.
void FollowPath::ReplenishVkrReentryBudget(const Path::PathPoint& reached)
{
    FollowPathUser* user = m_Query.m_User;
    if (!Validated() || m_VkrReentryAttempts < 1 || m_VkrReentryBestRemaining < 0.f || !user ||
        m_PassThroughState || m_VkrDoorPhase)
        return;
    Path::PathPoint next;
    if (!reached.m_NavId || reached.m_NavId == m_VkrReentryCheckpointId ||
        !m_CurrentPath.GetNextPt(next) || !OnlyCrouchOrProne(reached) || !OnlyCrouchOrProne(next) ||
        !IsGrounded())
        return;
    const int index = user->m_DestinationIndex;
    // The baseline distance means nothing for another goal, so the destination must still be the
    // recorded one.
    if (index < 0 || index >= static_cast<int>(m_Query.m_Destination.size()) ||
        (m_Query.m_Destination[index].m_Position - m_VkrReentryDestination).Length() > 0.01f)
        return;
    const Vector3f& here = m_Client->GetPosition();
    const float remaining = (here - m_VkrReentryDestination).Length();
    // With a best of 600 the bot must be within 472 of the goal and also 128 units, measured flat,
    // from the last budget spot.
    if (remaining <= m_VkrReentryBestRemaining - 128.f &&
        Flat2(here, m_VkrReentryBudgetPosition) >= 128.f * 128.f)
    {
        m_VkrReentryAttempts = 0;
        m_VkrReentryBestRemaining = remaining;
        m_VkrReentryBudgetPosition = here;
        m_VkrReentryCheckpointId = reached.m_NavId;
    }
}

// Before a point is consumed, checks that the next one can be walked to from here. Returns 0 to
// carry on, 1 while moving to the centre, 2 after a re-entry, 3 while waiting for ground and -1
// when nothing helped.
int FollowPath::CentreApproach(FollowPathFrame& f)
{
    // a standing jump's launch point is passed in the air, never stood on
    if (!f.validated || f.dropLaunch || f.standLaunch || !f.consume ||
        f.dist2 > f.destRadius * f.destRadius)
        return 0;
    if (!f.hasNext)
        return 0;
    const Path::VkrDoorRecipe& recipe = f.point.m_VkrDoor;
    const bool doorTransition =
        recipe.Valid() && recipe.role == Path::DOOR_ROLE_ENTRY && recipe.target == f.next.m_NavId;
    // Points with door data use the door mask in place of the general special-movement mask.
    const NavFlags mask = recipe.marked || f.next.m_VkrDoor.marked ? NAV_DOOR_ROUTE_BLOCK_MASK
                                                                   : NAV_SPECIAL_MOVEMENT_MASK;
    if (doorTransition || ((f.point.m_NavFlags | f.next.m_NavFlags) & mask))
        return 0;
    if (WaitForVkrGround(f.point))
        return 3;
    const NavFlags both = f.point.m_NavFlags | f.next.m_NavFlags;
    // Compares the next point's index with the last one: with 5 points and a current index of 3, 4
    // >= 4 holds.
    const bool nextLast = m_CurrentPath.GetCurrentPtIndex() + 1 >= m_CurrentPath.GetNumPts() - 1;
    bool walkOn;
    if (IsDestinationVolume(f.next, nextLast))
    {
        Vector3f supported;
        walkOn =
            m_Client->ResolveWalkDestination(RawWpPos(f.next), f.next.m_Radius, both, supported);
    }
    else
    {
        walkOn = m_Client->TraceWalkTo(RawWpPos(f.next), both, 0.f, nullptr);
    }
    if (walkOn)
    {
        if (m_VkrCentreNavId)
            ResetVkrCentreApproach();
        return 0;
    }

    // the next point cannot be reached from here: first back onto this
    // point's centre
    const int32_t now = IGame::GetTime();
    const Vector3f raw = RawWpPos(f.point);
    const bool centreWalk = m_Client->TraceWalkTo(raw, f.point.m_NavFlags, 0.f, nullptr);
    if (m_VkrCentreNavId && m_VkrCentreNextId != f.next.m_NavId)
        ResetVkrCentreApproach();
    const float distance = std::sqrt(f.dist2d);
    if (centreWalk && !m_VkrCentreNavId)
    {
        // Beyond 1.5 units the ordinary approach goes on with a tighter radius; the centring clock
        // starts only inside that.
        if (f.dist2d > 2.25f)
        {
            f.steeringRadius = 1.f;
            f.consume = false;
            return 1;
        }
        m_VkrCentreNavId = f.point.m_NavId;
        m_VkrCentreNextId = f.next.m_NavId;
        m_VkrCentreStart = m_VkrCentreLastProgress = now;
        m_VkrCentreBestDistance = distance;
    }
    if (m_VkrCentreNavId)
    {
        const int attemptsBefore = m_VkrCentreAttempts++;
        // The first 250 ms count as progress whatever happens; after that the best distance must
        // shrink by at least 0.125.
        if (now - m_VkrCentreStart < 251 || distance <= m_VkrCentreBestDistance - 0.125f)
        {
            m_VkrCentreBestDistance = distance;
            m_VkrCentreLastProgress = now;
        }
        const Vector3f& here = m_Client->GetPosition();
        if (f.dist2d <= 0.0001f && std::fabs(here.Z() - raw.Z()) <= 2.f &&
            m_Client->m_EntityFlags.CheckFlag(ENT_FLAG_ONGROUND) &&
            m_Client->GetVelocity().SquaredLength() <= 1.f)
        {
            if (!m_VkrCentreStillSince)
                m_VkrCentreStillSince = now;
        }
        else
        {
            m_VkrCentreStillSince = 0;
        }
        const bool still = m_VkrCentreStillSince && now - m_VkrCentreStillSince >= 100;
        // Centring ends after 3000 ms, 63 frames, 1000 ms without progress, a lost walk to the
        // centre, or 100 ms at rest on it. Resting there without a way on means that centring
        // cannot help.
        if (now - m_VkrCentreStart <= 2999 && attemptsBefore <= 62 && centreWalk && !still &&
            (now - m_VkrCentreStart < 1000 || now - m_VkrCentreLastProgress < 1000))
        {
            f.steeringRadius = 0.f;
            f.consume = false;
            // Deliberately slow to avoid overshooting: 2 units give 0.0625, and the cap of 0.125
            // is reached at 4.
            f.inputScale = std::clamp(distance / 32.f, 0.0234375f, 0.125f);
            return 1;
        }
    }
    // Re-entry is tried only when the centre itself cannot be walked to and lies more than 4 units
    // away.
    if (!centreWalk && f.dist2d > 16.f && TryVkrReentry(f.point))
        return 2;
    ResetVkrCentreApproach();
    return -1;
}
} // namespace AiState
