// Doors on a path: the queue that admits one bot at a time per door, and the
// door facts asked of the game.
#include "FollowPath.h"

#include "EngineFuncs.h"
#include "IGameManager.h"
#include "PathPlannerWaypoint.h"
#include "Waypoint.h"
#include "IGame.h"
#include "SteeringSystem.h"
#include "Utils.h"

#include <Wm5Math.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace AiState
{
// Gets bots through doors one at a time and works each crossing as a small state machine.
// UpdateVkrDoorQueue finds a crossing ahead and asks the shared queue for the doorway, holding the
// bot behind it until the ticket is granted; UpdateVkrDoor then starts or continues the crossing
// through VkrDoorPhaseLogic. Phase 1 walks to the use point, 2 opens the door, 3 returns to the
// entry, 4 crosses and 5 takes another way to the exit. Detours replace m_CurrentPath, so the
// original waits in m_VkrDoorSavedPath. Results are 1 while the door is being handled, 0 for
// nothing to do here and -1 for failure.
VkrDoorQueue vkrDoorQueue;

namespace
{
// entity numbers come from waypoint files: only the game's entity range is
// passed on to the server
bool IsEntityNumber(int number)
{
    return number >= 0 && number < 1024;
}

// game time wraps with its 32-bit counter: a time so many ms after another (a span below
// zero goes back, unlike Utils::TimeAfter's)
int32_t DoorAfter(int32_t time, int32_t spanMs)
{
    // Adding as unsigned lets the sum wrap where a signed addition would overflow, which is
    // undefined. 2147483000 plus 1500 gives -2147482796, a valid later time on the wrapped clock.
    return static_cast<int32_t>(static_cast<uint32_t>(time) + static_cast<uint32_t>(spanMs));
}
} // namespace

// ---- the queue --------------------------------------------------------------

void VkrDoorQueue::Clear()
{
    for (Ticket& ticket : m_Tickets)
        ticket = Ticket();
}

void VkrDoorQueue::Release(int32_t bot)
{
    for (Ticket& ticket : m_Tickets)
        if (ticket.active && ticket.bot == bot)
            ticket = Ticket();
}

// UpdateVkrDoorQueue runs this before its own request, so a dead owner stops holding the door at
// the next request by a bot near some door instead of after the heartbeat runs out.
void VkrDoorQueue::ReleaseDead()
{
    for (Ticket& ticket : m_Tickets)
        if (ticket.active && !InterfaceFuncs::IsAlive(GameEntity(ticket.bot)))
            ticket = Ticket();
}

// Serves as join, heartbeat and claim in one, so a bot has to repeat it while it waits and while
// it crosses. A refusal has rank -1; otherwise rank counts the tickets ahead at the same door and
// model. A bot holds one ticket at a time, whatever the door.
VkrDoorQueue::Result VkrDoorQueue::Request(int32_t now, int32_t bot, int32_t botId, int32_t door,
                                           int32_t model, bool permit)
{
    Result refused;
    if (now < 0)
        return refused;
    // the game clock restarted
    if (now < m_LastTime)
        Clear();
    m_LastTime = now;

    int own = -1;
    int free = -1;
    for (int i = 0; i < Capacity; ++i)
    {
        Ticket& ticket = m_Tickets[i];
        // Expiry runs on every request and covers the caller's own ticket too: silence of more
        // than 2000 ms costs a bot its place, and it joins again at the end. A heartbeat later
        // than now belongs to another run of the clock and is dropped as well.
        if (ticket.active && (ticket.last > now || now - ticket.last > HeartbeatMs))
            ticket = Ticket();
        if (ticket.active && ticket.bot == bot)
            own = i;
        // Tested after the expiry above, so a slot emptied in this same pass can be reused at
        // once.
        if (!ticket.active && free < 0)
            free = i;
    }

    bool fresh = false;
    if (own < 0)
    {
        if (free < 0)
            return refused;
        own = free;
        fresh = true;
    }
    else if (m_Tickets[own].door == door && m_Tickets[own].model == model)
    {
        m_Tickets[own].last = now;
        // The wait limit counts from joining, not from the last heartbeat, so regular requests
        // cannot hold a place beyond 60000 ms. The ticket is removed with the refusal, which lets
        // the next request start afresh.
        if (now - m_Tickets[own].joined >= WaitMs)
        {
            m_Tickets[own] = Ticket();
            return refused;
        }
    }
    else
    {
        // Asking for a different door or model reuses the slot but rewrites the whole ticket, so
        // neither the place nor the ownership at the former door carries over.
        fresh = true;
    }
    Ticket& mine = m_Tickets[own];
    if (fresh)
    {
        mine = Ticket();
        mine.active = true;
        mine.bot = bot;
        mine.botId = botId;
        mine.door = door;
        mine.model = model;
        mine.joined = mine.last = now;
    }
    // Ownership ends 45000 ms after the grant even if the owner keeps sending heartbeats, so a bot
    // stuck in a doorway cannot shut the others out for good.
    if (mine.owner && now - mine.granted >= PassageMs)
    {
        mine = Ticket();
        return refused;
    }

    int place = 0;
    bool doorHeld = false;
    for (int i = 0; i < Capacity; ++i)
    {
        const Ticket& other = m_Tickets[i];
        if (i == own || !other.active || other.door != door || other.model != model)
            continue;
        if (other.owner)
            doorHeld = true;
        // An owner counts as ahead whatever its join time; the rest go by join time, then by lower
        // botId. If ids 3 and 5 both join at 1000, bot 3 gets place 0 and bot 5 place 1, so equal
        // times still give one clear order.
        if (other.owner || other.joined < mine.joined ||
            (other.joined == mine.joined && other.botId < mine.botId))
            ++place;
    }
    // Nothing is granted in the time step of joining. Bots that join in the same step are thus all
    // in the table before the first grant, and the order of their updates does not decide who goes
    // first.
    if (mine.joined < now && !mine.owner && !doorHeld && place == 0 && permit)
    {
        mine.owner = true;
        mine.granted = now;
    }
    Result result;
    result.rank = place;
    // An owner whose permit is withdrawn is told to wait but keeps its ticket, so the door stays
    // held and passes to nobody else in the meantime.
    result.owner = permit && mine.owner;
    return result;
}

// ---- door facts -------------------------------------------------------------

int FollowPath::VkrDoorStat(GameEntity entity, const char* name)
{
    // The answer -1 covers an invalid entity, a null name and a reply that is not an integer. It
    // can also be a genuine value: for the open time remaining, callers treat -1 on an open door
    // as having no closing time.
    if (!entity.IsValid() || !name)
        return -1;
    const obUserData answer = InterfaceFuncs::GetEntityStat(entity, name);
    return answer.m_DataType == obUserData::dtInt ? answer.udata.m_Int : -1;
}

// Works in the doorway's own frame: along runs from entry to exit, side is the distance from that
// line. With entry (0,0) and exit (100,0), a team mate at (170,40) has along 170, within 180, and
// side 40, below 56, so he counts; at (190,0) he does not.
bool FollowPath::VkrDoorHumanTraffic(Client* bot, const Vector3f& entry, const Vector3f& exit) const
{
    Vector3f dir(exit.X() - entry.X(), exit.Y() - entry.Y(), 0.f);
    const float length = dir.Length();
    // Without a usable direction the box cannot be laid out, so the doorway counts as occupied and
    // no ticket is granted on its account.
    if (length < Wm5::Mathf::ZERO_TOLERANCE || length < 1.f)
        return true;
    dir /= length;
    obPlayerInfo info = obPlayerInfo();
    g_EngineFuncs->GetPlayerInfo(info);
    for (int i = 0; i < obPlayerInfo::MaxPlayers; ++i)
    {
        const obPlayerInfo::PInfo& player = info.m_Players[i];
        if (player.m_Controller != Human || player.m_Team != bot->GetTeam())
            continue;
        const GameEntity entity = g_EngineFuncs->EntityFromID(i);
        if (!entity.IsValid() || !InterfaceFuncs::IsAlive(entity))
            continue;
        float pos[3];
        if (g_EngineFuncs->GetEntityPosition(entity, pos) != Success)
            continue;
        if (std::fabs(pos[2] - entry.Z()) > 64.f)
            continue;
        const float rx = pos[0] - entry.X(), ry = pos[1] - entry.Y();
        const float along = rx * dir.X() + ry * dir.Y();
        const float side = std::fabs(rx * -dir.Y() + ry * dir.X());
        if (along >= -80.f && along <= length + 80.f && side < 56.f)
            return true;
    }
    return false;
}

// Asks the game, through a stat name that carries the door, the foot position of the hull and its
// size, how the door's movement meets a bot at this point. Callers accept only 1 for a place to
// stand; any negative answer means the question could not be settled.
int FollowPath::VkrDoorPointSweep(Client* bot, const Path::VkrDoorRecipe& recipe,
                                  const Path::PathPoint& point) const
{
    AABB hull;
    if (!IsEntityNumber(recipe.entity) || !bot->GetNavigationHull(hull, point.m_NavFlags))
        return -1;
    if (!bot->GetGameEntity().IsValid())
        return -1;
    const Vector3f raw = RawWpPos(point);
    // The waypoint is an origin, so adding the hull's lower bound gives its bottom: origin height
    // 48 with a minimum of -24 gives 24. The radius takes the widest horizontal extent, so an
    // uneven hull is not underestimated.
    const float z = raw.Z() + hull.m_Mins[2];
    const float radius = std::max(std::max(std::fabs(hull.m_Mins[0]), std::fabs(hull.m_Maxs[0])),
                                  std::max(std::fabs(hull.m_Mins[1]), std::fabs(hull.m_Maxs[1])));
    const float height = hull.m_Maxs[2] - hull.m_Mins[2];
    char name[128];
    const int length = snprintf(name, sizeof(name), "vkr_door_sweep:%d:%d:%.3f,%.3f,%.3f:%.0f:%.0f",
                                recipe.entity, recipe.model, raw.X(), raw.Y(), z, radius, height);
    // snprintf returns the full length even when it cuts the text. Long coordinates can push the
    // name past 63 characters, and then no question is asked and the result is -1.
    if (length < 0 || length > 63)
        return -1;
    return VkrDoorStat(bot->GetGameEntity(), name);
}

// ---- per-bot door state -----------------------------------------------------

void FollowPath::ResetVkrDoorQueue()
{
    // The id stored when the bot queued is used rather than the current entity, so the ticket is
    // found even if the client's entity has changed or is gone.
    if (m_VkrDoorQueueBot != -1)
        vkrDoorQueue.Release(m_VkrDoorQueueBot);
    m_VkrDoorQueueBot = -1;
    m_VkrDoorQueueStart = 0;
    m_VkrDoorQueueWait = 0;
    m_VkrDoorQueueBlocked = 0;
}

// Returns the crossing to phase 0 and gives up the queue ticket, so it must run whenever a
// crossing ends or is abandoned. The trace fields are left alone because the watch on the door
// goes on after the crossing. The entry, exit and use points also stay, and count only while a
// phase is running.
void FollowPath::ResetVkrDoor()
{
    ResetVkrDoorQueue();
    m_VkrDoorPassageLogged = false;
    m_VkrDoorWaitState = -1;
    m_VkrDoorSweepResult = -1;
    m_VkrDoorSweepWaitUntil = 0;
    m_VkrDoorPhase = 0;
    m_VkrDoorCycles = 0;
    m_VkrDoorStart = 0;
    m_VkrDoorPhaseStart = 0;
    m_VkrDoorPulse = 0;
    m_VkrDoorEgressStart = 0;
    m_VkrDoorBypassCount = 0;
    m_VkrDoorSweepNavId = -1;
    m_VkrDoorSavedPath.Clear();
    if (m_Client)
        m_Client->ReleaseButton(BOT_BUTTON_USE);
    if (Aimer* aimer = GetAimer())
        aimer->ReleaseAimRequest(GetNameHash());
}

namespace
{
// Points that need another manoeuvre end the search for a door ahead, so a bot does not queue for
// a door beyond a ladder, jump or drop it still has to manage.
bool BlocksDoorSearch(const Path::PathPoint& point)
{
    return (point.m_NavFlags & NAV_DOOR_ROUTE_BLOCK_MASK) || point.m_OnPathThrough ||
           point.m_VkrAscentRelease || point.m_VkrAscentAlignment || point.m_VkrWalkDrop ||
           point.m_VkrStandJump || point.m_VkrFreeClimb;
}
} // namespace

int FollowPath::UpdateVkrDoorQueue(const Path::PathPoint&)
{
    Client* bot = m_Client;
    if (!Validated() || m_PassThroughState || m_VkrDropLaunchNavId || m_VkrStandPhase ||
        m_VkrFreePhase)
    {
        ResetVkrDoorQueue();
        return 0;
    }
    if (!InterfaceFuncs::IsAlive(bot->GetGameEntity()))
    {
        ResetVkrDoorQueue();
        bot->ReleaseButton(BOT_BUTTON_USE);
        StopInPlace();
        return 1;
    }

    // find the crossing ahead
    Path::PathPoint entry, exit;
    bool found = false;
    // During a crossing the stored ends are used, because a detour may have replaced the current
    // path with one that does not contain them.
    if (m_VkrDoorPhase)
    {
        entry = m_VkrDoorEntry;
        exit = m_VkrDoorExit;
        found = true;
    }
    else
    {
        const int first = m_CurrentPath.GetCurrentPtIndex();
        // Looks at no more than four points from the current one. Unmarked points and use points
        // are passed over, an entry counts only if its target is the very next point, and any
        // other door role ends the search.
        for (int i = first; i < m_CurrentPath.GetNumPts() && i < first + 4; ++i)
        {
            Path::PathPoint candidate;
            m_CurrentPath.GetPt(i, candidate);
            if (BlocksDoorSearch(candidate))
                break;
            if (candidate.m_VkrDoor.Valid() && candidate.m_VkrDoor.role == Path::DOOR_ROLE_ENTRY)
            {
                Path::PathPoint after;
                if (m_CurrentPath.GetPt(i + 1, after) &&
                    after.m_NavId == candidate.m_VkrDoor.target)
                {
                    entry = candidate;
                    exit = after;
                    found = true;
                }
                break;
            }
            if (!candidate.m_VkrDoor.marked || candidate.m_VkrDoor.role == Path::DOOR_ROLE_USE)
                continue;
            break;
        }
    }
    const Vector3f entryPos = RawWpPos(entry);
    const Vector3f exitPos = RawWpPos(exit);
    const float dx = bot->GetPosition().X() - entryPos.X();
    const float dy = bot->GetPosition().Y() - entryPos.Y();
    // Beyond 256 units the ticket is given back, so a bot far from the door does not hold up those
    // standing at it. The distance is flat and ignores height.
    if (!found || dx * dx + dy * dy > 256.f * 256.f)
    {
        ResetVkrDoorQueue();
        return 0;
    }

    const Path::VkrDoorRecipe& recipe = entry.m_VkrDoor;
    if (!recipe.Valid() || !IsEntityNumber(recipe.entity))
        return -1;
    const GameEntity door = g_EngineFuncs->EntityFromID(recipe.entity);
    // The entity number alone does not identify the door: the model it reports has to match the
    // recipe, or the crossing fails.
    if (!door.IsValid() || VkrDoorStat(door, "vkr_nav_model") != recipe.model)
        return -1;

    const int32_t now = IGame::GetTime();
    const int32_t self = bot->GetGameEntity().AsInt();
    // A new entity number or a clock that went back starts the queueing anew, and any ticket left
    // under this bot's number is released first so that it cannot inherit an old place.
    if (self != m_VkrDoorQueueBot || now < m_VkrDoorQueueStart)
    {
        ResetVkrDoorQueue();
        vkrDoorQueue.Release(self);
        m_VkrDoorQueueBot = self;
        m_VkrDoorQueueStart = now;
    }
    if (Utils::TimeSince(now, m_VkrDoorQueueStart) > 59999)
        return -1;
    vkrDoorQueue.ReleaseDead();

    Vector3f d(exitPos.X() - entryPos.X(), exitPos.Y() - entryPos.Y(), 0.f);
    const float length = d.Length();
    if (length < Wm5::Mathf::ZERO_TOLERANCE || length < 1.f)
        return -1;
    d /= length;
    const float pastEntry = (bot->GetPosition().X() - entryPos.X()) * d.X() +
                            (bot->GetPosition().Y() - entryPos.Y()) * d.Y();
    bool humans = false;
    // Once the bot is more than 2 units past the entry in phase 4, team mates are no longer looked
    // for. Otherwise someone stepping up would withdraw the permit and stop the bot in the middle
    // of the doorway.
    if (!(m_VkrDoorPhase == 4 && pastEntry > 2.f))
        humans = VkrDoorHumanTraffic(bot, entryPos, exitPos);
    const VkrDoorQueue::Result ticket =
        vkrDoorQueue.Request(now, self, bot->GetGameID(), door.AsInt(), recipe.model, !humans);
    if (ticket.rank < 0)
        return -1;
    if (SteeringSystem* steering = GetSteering())
        steering->SetNoAvoidTime(250);

    if (ticket.owner)
    {
        // Time spent queueing must not use up the limits of the crossing, so both clocks move
        // forward by the wait. With a start at 1000 and a wait from 3000 to 8000, the start
        // becomes 6000 and 2000 ms still count as used. A clock at 0 has not started and stays 0.
        if (m_VkrDoorQueueWait)
        {
            const int32_t waited = Utils::TimeSince(now, m_VkrDoorQueueWait);
            if (m_VkrDoorStart)
                m_VkrDoorStart = DoorAfter(m_VkrDoorStart, waited);
            if (m_VkrDoorPhaseStart)
                m_VkrDoorPhaseStart = DoorAfter(m_VkrDoorPhaseStart, waited);
            m_VkrDoorQueueWait = 0;
        }
        m_VkrDoorQueueBlocked = 0;
        return 0;
    }

    const bool firstWait = !m_VkrDoorQueueWait;
    if (firstWait)
        m_VkrDoorQueueWait = now;
    bot->ReleaseButton(BOT_BUTTON_USE);
    if (Aimer* aimer = GetAimer())
        aimer->ReleaseAimRequest(GetNameHash());
    bot->ResetStuckTime();
    if (entry.m_NavFlags & F_NAV_CROUCH)
        bot->PressButton(BOT_BUTTON_CROUCH);
    // First in line with no team mate in the way, the bot lacks only a later time step for the
    // grant, so it stands still instead of backing off.
    if (firstWait && ticket.rank == 0 && !humans)
    {
        StopInPlace();
        return 1;
    }

    // a waiting spot behind the doorway, out of the door's swing
    AABB hull;
    if (!bot->GetNavigationHull(hull, entry.m_NavFlags))
        return -1;
    const float side = (bot->GetGameID() & 1) ? 1.f : -1.f;
    // Each rank stands 48 units further back: 96 for rank 0, 192 for rank 2. Odd and even game ids
    // try opposite sides first, which spreads the waiting bots, and the straight line behind the
    // entry comes after both sides.
    const float back = 96.f + 48.f * ticket.rank;
    const Vector3f perp(-d.Y(), d.X(), 0.f);
    const Vector3f candidates[4] = {
        entryPos - d * back + perp * (64.f * side),
        entryPos - d * back - perp * (64.f * side),
        entryPos - d * back,
        entryPos - d * (back + 48.f),
    };
    const Vector3f& here = bot->GetPosition();
    for (Vector3f spot : candidates)
    {
        spot.Z() = entryPos.Z();
        Vector3f toSpot(spot.X() - here.X(), spot.Y() - here.Y(), 0.f);
        const float reach = toSpot.Length();
        // Only the next 32 units towards the spot are tested and walked. The spot is worked out
        // again on each update, so the bot gets there in short checked steps.
        if (reach > 32.f)
            spot = Vector3f(here.X(), here.Y(), here.Z()) + toSpot * (32.f / reach);
        Path::PathPoint spotPoint;
        spotPoint.m_Pt = spot;
        spotPoint.m_IsPlayerOrigin = true;
        spotPoint.m_NavFlags = entry.m_NavFlags;
        if (VkrDoorPointSweep(bot, recipe, spotPoint) != 1)
            continue;
        // The half-unit trace with the full hull asks whether the bot fits at the spot without
        // touching a wall or a player. The walk test and the trace from the present position then
        // cover the way there.
        obTraceResult tr;
        const float from[3] = {spot.X(), spot.Y(), spot.Z()};
        const float to[3] = {spot.X(), spot.Y(), spot.Z() + 0.5f};
        const int mask = TR_MASK_SOLID | TR_MASK_PLAYER | TR_MASK_PLAYERCLIP | TR_MASK_NAVCAPSULE;
        g_EngineFuncs->TraceLine(tr, from, to, &hull, mask, bot->GetGameID(), False);
        if (tr.m_Fraction < 1.f || tr.m_StartSolid)
            continue;
        if (!bot->TraceWalkTo(spot, entry.m_NavFlags, 0.f, nullptr))
            continue;
        const float start[3] = {here.X(), here.Y(), here.Z()};
        g_EngineFuncs->TraceLine(tr, start, from, &hull, mask, bot->GetGameID(), False);
        if (tr.m_Fraction < 1.f)
            continue;
        SteerTo(spot, 6.f, Client::Walk, false, 1.f);
        m_VkrDoorQueueBlocked = 0;
        return 1;
    }
    StopInPlace();
    // With no free spot the bot stands still and the crossing fails after 2000 ms. Finding a spot
    // or gaining the door clears this timer, so only an unbroken blockage counts.
    if (!m_VkrDoorQueueBlocked)
        m_VkrDoorQueueBlocked = now;
    return Utils::TimeSince(now, m_VkrDoorQueueBlocked) < 2000 ? 1 : -1;
}

// ---- the crossing -----------------------------------------------------------

namespace
{
// The episode, entry, moving-door and open-door limits all count from m_VkrDoorStart and do not
// add up: an open but blocked doorway met 12 s into the crossing is already past kOpenDoorMs. The
// use limit counts from the start of the phase, the pulse from the last press.
const int kDoorEpisodeMs = 45000;
const int kReachEntryMs = 10000;
const int kUsePhaseMs = 8000;
const int kEgressMs = 8000;
const int kMovingDoorMs = 30000;
const int kOpenDoorMs = 10000;
const int kUsePulseMs = 500;

float FlatDistance(const Vector3f& a, const Vector3f& b)
{
    const float dx = a.X() - b.X(), dy = a.Y() - b.Y();
    return std::sqrt(dx * dx + dy * dy);
}
} // namespace

// Door points are exact places: within 2 units flat, within 2 in height, and on the ground. The
// ground test keeps a bot that is falling or jumping past the point from counting as arrived.
bool FollowPath::AtDoorPoint(const Path::PathPoint& point) const
{
    const Vector3f raw = RawWpPos(point);
    const Vector3f& here = m_Client->GetPosition();
    return FlatDistance(here, raw) <= 2.f && std::fabs(here.Z() - raw.Z()) <= 2.f &&
           m_Client->m_EntityFlags.CheckFlag(ENT_FLAG_ONGROUND);
}

void FollowPath::WalkToDoorPoint(const Path::PathPoint& point)
{
    SteerTo(RawWpPos(point), 0.f, m_Query.m_MoveMode, false, 1.f);
}

// Path, phase and phase clock change only once the route is built, so a failure leaves the
// crossing as it was. The current path is overwritten, so m_VkrDoorSavedPath must already hold the
// original if it is needed later.
bool FollowPath::VkrDoorRoute(int fromNavId, int toNavId, int phase)
{
    IGameManager* manager = IGameManager::GetInstance();
    PathPlannerBase* base = manager ? manager->GetNavSystem() : nullptr;
    if (!base || base->GetPlannerType() != NAVID_WP)
        return false;
    PathPlannerWaypoint* planner = static_cast<PathPlannerWaypoint*>(base);
    Path route;
    if (!planner->BuildDoorRoute(m_Client, fromNavId, toNavId, route))
        return false;
    m_CurrentPath = route;
    m_VkrDoorPhase = phase;
    m_VkrDoorPhaseStart = IGame::GetTime();
    if (phase == 1)
        m_VkrDoorPassageLogged = false;
    m_Client->ResetStuckTime();
    return true;
}

// Callers divide a distance by this to get milliseconds, so it is in units per second. They refuse
// values below 1, which covers a missing answer and a division by zero.
int FollowPath::VkrDoorSpeed() const
{
    const bool crouched =
        ((m_VkrDoorUse.m_NavFlags | m_VkrDoorEntry.m_NavFlags | m_VkrDoorExit.m_NavFlags) &
         F_NAV_CROUCH) != 0;
    const bool walking = m_Query.m_MoveMode == Client::Walk;
    char name[64];
    snprintf(name, sizeof(name), "vkr_door_speed:%d:%d", crouched ? 1 : 0, walking ? 1 : 0);
    return VkrDoorStat(m_Client->GetGameEntity(), name);
}

void FollowPath::AimAtDoor()
{
    if (Aimer* aimer = GetAimer())
        aimer->AddAimRequest(Priority::High, this, GetNameHash());
}

// local doors: back to the use point to open the door again
int FollowPath::VkrDoorBackToUse()
{
    ++m_VkrDoorCycles;
    // Two returns to the use point are allowed and the third fails, so a door that keeps closing
    // cannot hold the bot in a loop.
    if (m_VkrDoorCycles > 2)
        return -1;
    const int useNav = m_VkrDoorEntry.m_VkrDoor.useNav;
    if (!VkrDoorRoute(useNav, useNav, 1))
        return -1;
    WalkToDoorPoint(m_VkrDoorUse);
    return 1;
}

// a local door's use point, entry and exit, checked against each other
int FollowPath::StartLocalDoor(const Path::PathPoint& point)
{
    const Path::VkrDoorRecipe& recipe = point.m_VkrDoor;
    const int index = m_CurrentPath.GetCurrentPtIndex();
    // The call may come at the use point or at the entry. From a use point at index 5 the entry
    // must be 6 and the exit 7; from an entry at 5 the exit must be 6.
    const int entryIndex = recipe.role == Path::DOOR_ROLE_ENTRY ? index : index + 1;
    Path::PathPoint entry, exit;
    if (!m_CurrentPath.GetPt(entryIndex, entry) || !m_CurrentPath.GetPt(entryIndex + 1, exit))
        return -1;
    const Path::VkrDoorRecipe& entryRecipe = entry.m_VkrDoor;
    if (!entryRecipe.Valid() || entryRecipe.role != Path::DOOR_ROLE_ENTRY ||
        !entryRecipe.SameDoor(recipe) || entry.m_NavId != entryRecipe.entry ||
        exit.m_NavId != entryRecipe.target)
        return -1;
    if (recipe.role == Path::DOOR_ROLE_USE &&
        (point.m_NavId != entryRecipe.useNav || entry.m_NavId != recipe.target))
        return -1;
    IGameManager* manager = IGameManager::GetInstance();
    PathPlannerBase* base = manager ? manager->GetNavSystem() : nullptr;
    if (!base || base->GetPlannerType() != NAVID_WP)
        return -1;
    const Waypoint* useWp =
        static_cast<PathPlannerWaypoint*>(base)->GetWaypointByGUID(entryRecipe.useNav);
    const Path::VkrDoorRecipe useRecipe = PathPlannerWaypoint::ReadDoorRecipe(useWp);
    if (!useWp || !useRecipe.Valid() || useRecipe.role != Path::DOOR_ROLE_USE ||
        !useRecipe.SameDoor(recipe) || useRecipe.target != entry.m_NavId)
        return -1;
    // The use point is built from its waypoint, since a path joined at the entry does not contain
    // it. The sweep must then give 1 there, because the bot will stand on this spot while the door
    // moves.
    Path::PathPoint use;
    use.m_Pt = useWp->GetPosition();
    use.m_IsPlayerOrigin = true;
    use.m_Radius = 2.f;
    use.m_NavFlags = useWp->GetNavigationFlags();
    use.m_NavId = static_cast<int>(useWp->GetUID());
    use.m_VkrDoor = useRecipe;
    m_VkrDoorUse = use;
    if (VkrDoorPointSweep(m_Client, entryRecipe, m_VkrDoorUse) != 1)
        return -1;
    m_VkrDoorEntry = entry;
    m_VkrDoorExit = exit;
    m_VkrDoorSavedPath = m_CurrentPath;
    if (recipe.role == Path::DOOR_ROLE_USE)
    {
        if (entryIndex >= m_VkrDoorSavedPath.GetNumPts() - 1)
            return -1;
        // The saved path is set to the entry, so that restoring it after phase 3 resumes at the
        // doorway and not at the use point already visited.
        m_VkrDoorSavedPath.SetCurrentPtIndex(entryIndex);
    }
    m_VkrDoorStart = IGame::GetTime();
    m_VkrDoorCycles = 0;
    if (!VkrDoorRoute(entryRecipe.useNav, entryRecipe.useNav, 1))
        return -1;
    m_Client->ReleaseButton(BOT_BUTTON_USE);
    WalkToDoorPoint(m_VkrDoorUse);
    return 1;
}

int FollowPath::UpdateVkrDoor(const Path::PathPoint& point)
{
    if (!Validated())
        return 0;
    Client* bot = m_Client;
    const int32_t now = IGame::GetTime();
    // In phase 4 a crouch needed at either end holds for the whole doorway, so the bot does not
    // stand up between the two points.
    if ((point.m_NavFlags & F_NAV_CROUCH) ||
        (m_VkrDoorPhase == 4 &&
         ((m_VkrDoorEntry.m_NavFlags | m_VkrDoorExit.m_NavFlags) & F_NAV_CROUCH)))
        bot->PressButton(BOT_BUTTON_CROUCH);

    if (m_VkrDoorPhase == 0)
    {
        const Path::VkrDoorRecipe& recipe = point.m_VkrDoor;
        // A use or entry point with a broken recipe fails the crossing; returning 0 would let the
        // bot treat a door as an ordinary point.
        if (recipe.marked &&
            (recipe.role == Path::DOOR_ROLE_USE || recipe.role == Path::DOOR_ROLE_ENTRY) &&
            !recipe.Valid())
            return -1;
        if (recipe.entity < 0 || recipe.useEntity < 0)
            return 0;
        if (recipe.mode == Path::DOOR_MODE_LOCAL &&
            (recipe.role == Path::DOOR_ROLE_USE || recipe.role == Path::DOOR_ROLE_ENTRY))
            return StartLocalDoor(point);
        if (recipe.role != Path::DOOR_ROLE_ENTRY || !recipe.Valid())
            return 0;
        Path::PathPoint exit;
        if (!m_CurrentPath.GetNextPt(exit) || exit.m_NavId != recipe.target ||
            point.m_NavId != recipe.entry)
            return -1;
        if (!m_VkrDoorStart)
            m_VkrDoorStart = now;
        if (!AtDoorPoint(point))
        {
            if (Utils::TimeSince(now, m_VkrDoorStart) > kReachEntryMs)
                return -1;
            if (bot->TraceWalkTo(RawWpPos(point), point.m_NavFlags, 0.f, nullptr))
            {
                WalkToDoorPoint(point);
                return 1;
            }
            // The way to the entry is blocked. If the right door is open or moving, its leaf may
            // be the obstacle, so the bot waits, bounded by the entry limit above; a closed door
            // gives no such hope and fails.
            const GameEntity door = IsEntityNumber(recipe.entity)
                                        ? g_EngineFuncs->EntityFromID(recipe.entity)
                                        : GameEntity();
            const int state = VkrDoorStat(door, "vkr_door_state");
            if (state >= 1 && state <= 3 && VkrDoorStat(door, "vkr_nav_model") == recipe.model)
            {
                bot->ResetStuckTime();
                StopInPlace();
                return 1;
            }
            return -1;
        }
        // Button and direct doors begin in phase 4 at the entry. If the door turns out closed,
        // VkrDoorCross sends the bot on to open it, and the path saved here, standing at the
        // entry, is what it comes back to.
        m_VkrDoorEntry = point;
        m_VkrDoorExit = exit;
        m_VkrDoorSavedPath = m_CurrentPath;
        m_VkrDoorPhaseStart = now;
        m_VkrDoorPhase = 4;
        m_VkrDoorCycles = 0;
    }
    return VkrDoorPhaseLogic(point);
}

int FollowPath::VkrDoorPhaseLogic(const Path::PathPoint& point)
{
    Client* bot = m_Client;
    const int32_t now = IGame::GetTime();
    const Path::VkrDoorRecipe& recipe = m_VkrDoorEntry.m_VkrDoor;
    if (!IsEntityNumber(recipe.entity) || !IsEntityNumber(recipe.useEntity))
        return -1;
    const GameEntity door = g_EngineFuncs->EntityFromID(recipe.entity);
    if (!door.IsValid() || VkrDoorStat(door, "vkr_nav_model") != recipe.model)
        return -1;
    const int state = VkrDoorStat(door, "vkr_door_state");
    if (state < 0)
        return -1;
    const bool local = recipe.mode == Path::DOOR_MODE_LOCAL;
    const bool button = recipe.mode == Path::DOOR_MODE_BUTTON;
    const bool atLastPoint = m_CurrentPath.GetCurrentPtIndex() >= m_CurrentPath.GetNumPts() - 1;

    // through: the exit is reached
    if (m_VkrDoorPhase == 4 && point.m_NavId == recipe.target && AtDoorPoint(point))
    {
        Path::PathPoint next;
        const bool hasNext = m_CurrentPath.GetNextPt(next);
        // The sweep for the point after the exit is asked once and kept under its nav id, as this
        // branch can run for many updates while the bot waits.
        if (hasNext && m_VkrDoorSweepNavId != next.m_NavId)
        {
            m_VkrDoorSweepNavId = next.m_NavId;
            m_VkrDoorSweepResult = VkrDoorPointSweep(bot, recipe, next);
        }
        if (hasNext && m_VkrDoorSweepResult < 0)
            return -1;
        const int remaining = VkrDoorStat(door, "vkr_door_open_remaining");
        // The door counts as settled when closed, or when open with no closing time. In any other
        // state it may still move through the bot's way.
        if (state != 0 && !(state == 2 && remaining < 0))
        {
            // the door still swings: wait at the exit until it settles
            if (!m_VkrDoorSweepWaitUntil)
            {
                // Fails at once if the door stays open for longer than the episode has left. After
                // 20000 ms, 25000 remain: an open time of 25000 fails, while 6000 gives 14000 with
                // the 8000 ms allowance, so the wait ends 14000 ms from now.
                if (remaining > kDoorEpisodeMs ||
                    remaining >= kDoorEpisodeMs -
                                     static_cast<long long>(Utils::TimeSince(now, m_VkrDoorStart)))
                    return -1;
                // the earlier of the episode's end and the door settling, across the wrap
                const long long toEpisodeEnd =
                    kDoorEpisodeMs - static_cast<long long>(Utils::TimeSince(now, m_VkrDoorStart));
                const long long toSettled =
                    std::max(remaining, 0) + static_cast<long long>(kEgressMs);
                const int32_t until =
                    DoorAfter(now, Utils::HoldToInt(std::min(toEpisodeEnd, toSettled)));
                // kept off 0, which means no wait
                m_VkrDoorSweepWaitUntil = until ? until : 1;
            }
            bot->ResetStuckTime();
            StopInPlace();
            bot->ReleaseButton(BOT_BUTTON_USE);
            return Utils::TimePassed(now, m_VkrDoorSweepWaitUntil) ||
                           Utils::TimeSince(now, m_VkrDoorStart) > kDoorEpisodeMs
                       ? -1
                       : 1;
        }
        m_VkrDoorSweepWaitUntil = 0;
        if (hasNext && !((point.m_NavFlags | next.m_NavFlags) & NAV_DOOR_ROUTE_BLOCK_MASK) &&
            !bot->TraceWalkTo(RawWpPos(next), point.m_NavFlags | next.m_NavFlags, 0.f, nullptr))
        {
            if (!m_VkrDoorEgressStart)
                m_VkrDoorEgressStart = now;
            bot->ResetStuckTime();
            StopInPlace();
            return Utils::TimeSince(now, m_VkrDoorEgressStart) > kEgressMs ||
                           Utils::TimeSince(now, m_VkrDoorStart) > kDoorEpisodeMs
                       ? -1
                       : 1;
        }
        // The watch on the door is set before ResetVkrDoor, which leaves these fields alone, so
        // TraceDoorMotion can follow the door for 1500 ms after the bot has gone.
        m_VkrDoorTraceEntity = recipe.entity;
        m_VkrDoorTraceUntil = DoorAfter(now, 1500);
        m_VkrDoorTraceTime = now;
        if (hasNext)
        {
            m_CurrentPath.NextPt();
            bot->ResetStuckTime();
            const Vector3f raw = RawWpPos(next);
            SteerTo(raw, std::min(next.m_Radius, 1.f), m_Query.m_MoveMode, false, 1.f);
            m_LookAheadPt = Vector3f(raw.X(), raw.Y(), bot->GetEyePosition().Z());
        }
        // The reset comes last, so the ticket is kept until the door has settled and the path has
        // moved past the exit. Releasing it on arrival would admit the next bot while this one
        // still stands there.
        ResetVkrDoor();
        return hasNext ? 1 : 0;
    }

    if (m_VkrDoorPhase == 5)
    {
        bot->ReleaseButton(BOT_BUTTON_USE);
        if (Utils::TimeSince(now, m_VkrDoorStart) > kDoorEpisodeMs)
            return -1;
        // The way round is followed as an ordinary path up to its last point; only there does the
        // door code steer, to reach the exit exactly. The saved path, still at the entry, then
        // moves on one point to the exit and phase 4 finishes the crossing.
        if (!atLastPoint)
            return 0;
        if (AtDoorPoint(m_VkrDoorExit))
        {
            m_CurrentPath = m_VkrDoorSavedPath;
            if (m_CurrentPath.GetCurrentPtIndex() >= m_CurrentPath.GetNumPts() - 1)
                return -1;
            m_CurrentPath.NextPt();
            m_VkrDoorPhase = 4;
            return 1;
        }
        WalkToDoorPoint(m_VkrDoorExit);
        return 1;
    }

    // phases 1 to 4 need a usable door for this bot
    const GameEntity useEntity = g_EngineFuncs->EntityFromID(recipe.useEntity);
    const int team = bot->GetTeam();
    if (team != 1 && team != 2)
        return -1;
    // Teams are bits, 1 for team 1 and 2 for team 2, and both the recipe and the door itself must
    // allow the bot's team.
    const int teamBits = 1 << (team - 1);
    char useName[64];
    snprintf(useName, sizeof(useName), "vkr_use_door:%d:%d", recipe.entity, recipe.model);
    const int useKind = VkrDoorStat(useEntity, "vkr_nav_use_kind");
    const bool kindFits = button ? (useKind == 3 || useKind == 4) : (useKind == 1 || useKind == 2);
    if (Utils::TimeSince(now, m_VkrDoorStart) > kDoorEpisodeMs || !(recipe.team & teamBits) ||
        VkrDoorStat(useEntity, "vkr_nav_model") != recipe.useModel ||
        VkrDoorStat(useEntity, useName) != 1 || VkrDoorStat(door, "vkr_door_locked") != 0 ||
        !(VkrDoorStat(door, "vkr_door_team") & teamBits) || !kindFits)
        return -1;
    const bool moving = state == 1 || state == 3;
    if (m_VkrDoorPhase == 2 || m_VkrDoorPhase == 4)
        m_VkrDoorWaitState = moving ? state : -1;
    // The use button is let go on each update before any phase may press it, so a press in
    // VkrDoorUse lasts one update and the next one is a new press.
    bot->ReleaseButton(BOT_BUTTON_USE);
    if (local && state != 2 && m_VkrDoorPhase == 3)
        return VkrDoorBackToUse();

    switch (m_VkrDoorPhase)
    {
    case 1:
    case 3:
        if (!atLastPoint)
            return 0;
        if (!AtDoorPoint(point))
        {
            WalkToDoorPoint(point);
            if (point.m_NavFlags & F_NAV_CROUCH)
                bot->PressButton(BOT_BUTTON_CROUCH);
            return 1;
        }
        if (m_VkrDoorPhase == 3)
        {
            // Phase 3 ends at the entry, which is also where the saved path stands, so the
            // original path can be put back without moving its index.
            m_CurrentPath = m_VkrDoorSavedPath;
            m_VkrDoorPhase = 4;
            bot->ResetStuckTime();
            return 1;
        }
        m_VkrDoorPhase = 2;
        // The use limit starts on arrival, so the walk to the use point does not shorten the time
        // for opening the door.
        m_VkrDoorPhaseStart = now;
        m_VkrDoorPulse = 0;
        bot->ResetStuckTime();
        return VkrDoorUse(point, door, state);
    case 2:
        return VkrDoorUse(point, door, state);
    case 4:
        return VkrDoorCross(point, door, state);
    default:
        return -1;
    }
}

// phase 2: stand at the use point (or the entry) and open the door
int FollowPath::VkrDoorUse(const Path::PathPoint& point, GameEntity door, int state)
{
    Client* bot = m_Client;
    const int32_t now = IGame::GetTime();
    const Path::VkrDoorRecipe& recipe = m_VkrDoorEntry.m_VkrDoor;
    const bool local = recipe.mode == Path::DOOR_MODE_LOCAL;
    const bool button = recipe.mode == Path::DOOR_MODE_BUTTON;
    const bool direct = recipe.mode == Path::DOOR_MODE_DIRECT;
    const bool phaseOver = Utils::TimeSince(now, m_VkrDoorPhaseStart) > kUsePhaseMs;
    bot->ResetStuckTime();
    if (local)
    {
        if (AtDoorPoint(m_VkrDoorUse))
        {
            Path::PathPoint here;
            // Arrival allows 2 units of error, so the sweep is made for the bot's real position
            // and not for the waypoint.
            here.m_Pt = bot->GetPosition();
            here.m_IsPlayerOrigin = true;
            here.m_NavFlags = m_VkrDoorUse.m_NavFlags;
            if (VkrDoorPointSweep(bot, recipe, here) != 1)
                return -1;
        }
        else
        {
            if (phaseOver ||
                !bot->TraceWalkTo(RawWpPos(m_VkrDoorUse), m_VkrDoorUse.m_NavFlags, 0.f, nullptr))
                return -1;
            WalkToDoorPoint(m_VkrDoorUse);
            return 1;
        }
    }
    else if (direct)
    {
        if (!AtDoorPoint(m_VkrDoorEntry))
        {
            if (phaseOver)
                return -1;
            WalkToDoorPoint(m_VkrDoorEntry);
            AimAtDoor();
            return 1;
        }
        const int force = VkrDoorStat(door, "vkr_door_force");
        if (force < 0)
            return -1;
        // When the door reports force 1, the entry itself must be clear of its movement, because a
        // direct door is opened from there.
        if (force == 1)
        {
            if (m_VkrDoorSweepNavId != m_VkrDoorEntry.m_NavId)
            {
                m_VkrDoorSweepNavId = m_VkrDoorEntry.m_NavId;
                m_VkrDoorSweepResult = VkrDoorPointSweep(bot, recipe, m_VkrDoorEntry);
            }
            if (m_VkrDoorSweepResult != 1)
                return -1;
        }
    }
    StopInPlace();
    AimAtDoor();
    if (point.m_NavFlags & F_NAV_CROUCH)
        bot->PressButton(BOT_BUTTON_CROUCH);

    if (state == 2 && local)
    {
        const int speed = VkrDoorSpeed();
        const int remaining = VkrDoorStat(door, "vkr_door_open_remaining");
        if (speed < 1 || remaining < -1)
            return -1;
        const Vector3f entry = RawWpPos(m_VkrDoorEntry);
        const float way =
            (bot->GetPosition() - entry).Length() + (entry - RawWpPos(m_VkrDoorExit)).Length();
        // Time to walk from here to the entry and on to the exit, plus 500 ms. 200 units at speed
        // 100 need 2500 ms: with 2000 left the bot lets the door close and opens it again, instead
        // of setting off too late. A remaining time of -1 sets no limit.
        const int needed = static_cast<int>(std::ceil(way * 1000.f / speed)) + 500;
        if (remaining >= 0 && remaining < needed)
            return phaseOver ? -1 : 1;
    }
    // A button door may still be opening, as it has time to finish while the bot walks back from
    // the button. A direct door is used from the entry, so it goes straight to phase 4 without a
    // new route.
    if (state == 2 || (state == 1 && button))
    {
        if (direct)
        {
            m_VkrDoorPhase = 4;
            return 1;
        }
        return VkrDoorRoute(recipe.useNav, recipe.entry, 3) ? 1 : -1;
    }
    // Tested after the open door, so a door that opens just as the time runs out is still used.
    if (phaseOver)
        return -1;
    if (state == 1 || state == 3)
        return 1;

    // closed: make sure the use button reaches the right entity, then pulse it
    if (VkrDoorStat(bot->GetGameEntity(), "vkr_use_identity") != recipe.useEntity)
    {
        if (button)
            return 1;
        const Path::PathPoint& spot = direct ? m_VkrDoorEntry : m_VkrDoorUse;
        const Vector3f raw = RawWpPos(spot);
        if (!bot->TraceWalkTo(raw, spot.m_NavFlags, 0.f, nullptr))
            return -1;
        // Creeps towards the exact point until the use button would reach the right entity. 2
        // units off gives a scale of 0.0625, and below 0.32 units the floor of 0.01 keeps the bot
        // moving.
        const float scale = std::clamp(FlatDistance(bot->GetPosition(), raw) / 32.f, 0.01f, 0.125f);
        SteerTo(raw, 0.f, m_Query.m_MoveMode, false, scale);
        return 1;
    }
    if (!m_VkrDoorPulse || Utils::TimeSince(now, m_VkrDoorPulse) >= kUsePulseMs)
    {
        bot->PressButton(BOT_BUTTON_USE);
        m_VkrDoorPulse = now;
    }
    return 1;
}

// phase 4: from the entry through the doorway to the exit
int FollowPath::VkrDoorCross(const Path::PathPoint& point, GameEntity door, int state)
{
    Client* bot = m_Client;
    const int32_t now = IGame::GetTime();
    const Path::VkrDoorRecipe& recipe = m_VkrDoorEntry.m_VkrDoor;
    const bool local = recipe.mode == Path::DOOR_MODE_LOCAL;
    const bool button = recipe.mode == Path::DOOR_MODE_BUTTON;
    const bool direct = recipe.mode == Path::DOOR_MODE_DIRECT;
    const bool atEntry = point.m_NavId == recipe.entry;
    const bool atExit = point.m_NavId == recipe.target;
    // The path no longer stands at either end of this doorway, so the crossing is dropped and its
    // ticket freed.
    if (!atEntry && !atExit)
    {
        ResetVkrDoor();
        return 0;
    }
    if (local && state != 2 && atEntry)
        return VkrDoorBackToUse();
    // A button door found closed again after a full round counts as having no time left, so the
    // test below sends the bot another way round instead of back to the button. This happens once
    // per crossing, as the bypass count then blocks it.
    const bool closedButtonCycle = button && state == 0 && m_VkrDoorCycles >= 1;
    if (atEntry && (state == 2 || closedButtonCycle) && m_VkrDoorBypassCount == 0)
    {
        const int remaining = closedButtonCycle ? 0 : VkrDoorStat(door, "vkr_door_open_remaining");
        const int speed = VkrDoorSpeed();
        if (speed < 1)
            return -1;
        const float way = (bot->GetPosition() - RawWpPos(m_VkrDoorExit)).Length();
        // Only the way from here to the exit counts, with 250 ms to spare: 150 units at speed 100
        // need 1750 ms, so a door closing in 1500 is not entered.
        const int needed = static_cast<int>(std::ceil(way * 1000.f / speed)) + 250;
        if (remaining >= 0 && remaining < needed)
        {
            // it would close on the bot: another way round, or open it again
            if (local)
                return VkrDoorBackToUse();
            ++m_VkrDoorBypassCount;
            return VkrDoorRoute(recipe.entry, recipe.target, 5) ? 1 : -1;
        }
    }
    const NavFlags flags = m_VkrDoorEntry.m_NavFlags | m_VkrDoorExit.m_NavFlags;
    // The door must be open to set out from the entry, but a bot already heading for the exit goes
    // on while the way is free, even if the door has begun to close.
    if (bot->TraceWalkTo(RawWpPos(m_VkrDoorExit), flags, 0.f, nullptr) && (state == 2 || atExit))
    {
        if (m_VkrDoorBypassCount == 0)
            m_VkrDoorPassageLogged = true;
        // At the entry the point is left to ordinary following, which takes the path on to the
        // exit; from then on this method steers.
        if (atEntry)
            return 0;
        const Vector3f raw = RawWpPos(m_VkrDoorExit);
        WalkToDoorPoint(m_VkrDoorExit);
        m_LookAheadPt = Vector3f(raw.X(), raw.Y(), bot->GetEyePosition().Z());
        AimAtDoor();
        return 1;
    }
    StopInPlace();
    if (state == 1 || state == 3)
        return Utils::TimeSince(now, m_VkrDoorStart) > kMovingDoorMs ? -1 : 1;
    if (state == 2)
        return Utils::TimeSince(now, m_VkrDoorStart) > kOpenDoorMs ? -1 : 1;
    if (!atEntry)
    {
        // The door closed after the bot had left the entry. It can try again only if it can walk
        // back there, and the saved path makes the entry the current point once more.
        if (!bot->TraceWalkTo(RawWpPos(m_VkrDoorEntry), m_VkrDoorEntry.m_NavFlags, 0.f, nullptr))
            return -1;
        m_CurrentPath = m_VkrDoorSavedPath;
    }
    ++m_VkrDoorCycles;
    if (m_VkrDoorCycles >= 3)
        return -1;
    m_VkrDoorPassageLogged = false;
    if (direct)
    {
        m_VkrDoorPhase = 2;
        m_VkrDoorPhaseStart = now;
        m_VkrDoorPulse = 0;
        return 1;
    }
    if (button)
        return VkrDoorRoute(recipe.entry, recipe.useNav, 1) ? 1 : -1;
    // A local door gets here only from the exit side, since one that is not open at the entry has
    // already gone back through VkrDoorBackToUse.
    return VkrDoorRoute(recipe.useNav, recipe.useNav, 1) ? 1 : -1;
}

// Works only with the debug flag set and a door being watched. The crossing stores its own time as
// the last trace time, so the first lookup falls in a later time step, and further calls in the
// same step do nothing.
void FollowPath::TraceDoorMotion()
{
    if (!m_Client || !m_Client->m_DebugFlags.CheckFlag(Client::BOT_DEBUG_FPINFO) ||
        m_VkrDoorTraceEntity < 0)
        return;
    const int32_t now = IGame::GetTime();
    if (Utils::TimePassed(now, m_VkrDoorTraceUntil) || now == m_VkrDoorTraceTime)
        return;
    m_VkrDoorTraceTime = now;
    g_EngineFuncs->EntityFromID(m_VkrDoorTraceEntity);
}

} // namespace AiState
