// Path following: requests, planning, stopping, reports and the aim callback.
// The per-frame update lives in FollowPathUpdate.cpp, doors in
// FollowPathDoors.cpp, ladders, drops and jumps in FollowPathMoves.cpp.
#include "FollowPath.h"

#include "BotSubsystems.h"
#include "DebugServices.h"
#include "EngineFuncs.h"
#include "File.h"
#include "Geometry.h"
#include "IGame.h"
#include "IGameManager.h"
#include "MapGoal.h"
#include "ScriptManager.h"
#include "ScriptTypes.h"
#include "SteeringSystem.h"
#include "Utils.h"
#include "PathPlannerBase.h"

#include <Wm5Math.h>

#include <cmath>
#include <cstdio>

namespace AiState
{
bool FollowPath::m_OldLadderStyle = false;

// ---- FollowPathUser ---------------------------------------------------------

FollowPathUser::FollowPathUser(uint32_t nameHash)
    : m_UserName(nameHash), m_PathFailed(None), m_PathSuccess(0)
{
}

FollowPathUser::FollowPathUser(const std::string& name) : m_PathFailed(None), m_PathSuccess(0)
{
    SetFollowUserName(name);
}

// The default offers no destination, so a user that does not override this gets NoPath from the
// Goto that asks for one.
bool FollowPathUser::GetNextDestination(DestinationVector&, bool&, bool&)
{
    return false;
}

// An empty name becomes 0, the value m_PassThroughState holds when no path-through is running, so
// an unnamed user is not taken for a path-through owner.
void FollowPathUser::SetFollowUserName(const std::string& name)
{
    m_UserName = name.empty() ? 0 : Utils::MakeHash32(name);
}

// ---- FollowPath -------------------------------------------------------------

namespace
{
// Null while there is no game manager or no navigation system, so each caller checks before
// planning.
PathPlannerBase* Planner()
{
    IGameManager* manager = IGameManager::GetInstance();
    return manager ? manager->GetNavSystem() : nullptr;
}

const NavFlags kCrouchProne = F_NAV_CROUCH | F_NAV_PRONE;
} // namespace

FollowPath::FollowPath() : StateChild("FollowPath")
{
    m_VkrDoorEntry.m_VkrDoor = Path::VkrDoorRecipe();
    m_VkrDoorExit.m_VkrDoor = Path::VkrDoorRecipe();
    m_VkrDoorUse.m_VkrDoor = Path::VkrDoorRecipe();
}

// Planned waypoints are stored raised by PathLevelRaise, which is taken off here. Points flagged
// as player origin, such as the appended destination, were not raised and come back unchanged.
Vector3f FollowPath::RawWpPos(const Path::PathPoint& point)
{
    if (point.m_IsPlayerOrigin)
        return point.m_Pt;
    return Vector3f(point.m_Pt.X(), point.m_Pt.Y(), point.m_Pt.Z() - PathLevelRaise());
}

// False without a client. It switches on the destination volume in AppendDestination and the drop
// and climb aiming in GetAimPosition.
bool FollowPath::Validated() const
{
    return m_Client && m_Client->UseValidatedWalkEntries();
}

Aimer* FollowPath::GetAimer() const
{
    static const uint32_t name = Utils::MakeHash32("Aimer");
    State* root = m_Client ? m_Client->GetStateRoot() : nullptr;
    return root ? dynamic_cast<Aimer*>(root->FindStateRecurse(name)) : nullptr;
}

SteeringSystem* FollowPath::GetSteering() const
{
    return SteeringSystem::Of(m_Client);
}

void FollowPath::SteerTo(const Vector3f& point, float radius, Client::MoveMode mode, bool use3d,
                         float inputScale)
{
    if (SteeringSystem* steering = GetSteering())
        steering->SetTarget(point, radius, mode, use3d, inputScale);
}

// The target is the bot's own position with a radius of 32, so it is already there and the former
// steering target is replaced.
void FollowPath::StopInPlace()
{
    if (m_Client)
        SteerTo(m_Client->GetPosition(), 32.f, Client::Run, false, 1.f);
}

// The overloads that need planning end here. True means a path is being followed or the request
// was parked, so it does not prove that a route exists. When a path-through state is set, its
// owner takes the follower over, and requests from others wait while the owner is the current
// user.
bool FollowPath::Goto(FollowPathUser* user, const DestinationVector& destinations,
                      Client::MoveMode mode, bool skipLastPt, bool final)
{
    if (m_PassThroughState && user != m_Query.m_User)
    {
        if (user && user->GetFollowUserName() == m_PassThroughState)
        {
            // The query being displaced is kept so that GetPriority can restore and replan it once
            // the path-through ends.
            SaveQuery();
        }
        else if (m_Query.m_User && m_Query.m_User->GetFollowUserName() == m_PassThroughState)
        {
            // parked until the path-through state lets go
            if (m_SavedQuery.m_User && m_SavedQuery.m_User != user)
                m_SavedQuery.m_User->OnPathFailed(FollowPathUser::Interrupted);
            // There is room for one parked request. An older one from a different user has just
            // been failed as interrupted, while one from the same user is simply overwritten.
            m_SavedQuery.m_User = user;
            m_SavedQuery.m_Destination = destinations;
            m_SavedQuery.m_MoveMode = mode;
            m_SavedQuery.m_SkipLastPt = skipLastPt;
            m_SavedQuery.m_Final = final;
            return true;
        }
    }
    m_Query.m_User = user;
    m_Query.m_Destination = destinations;
    m_Query.m_MoveMode = mode;
    m_Query.m_SkipLastPt = skipLastPt;
    m_Query.m_Final = final;
    // These are cleared before Repath because it reads m_VkrReentryPlanning: if left set, the user
    // would not be reset and a failed plan would go unreported.
    m_VkrReentryAttempts = 0;
    m_VkrReentryPlanning = false;
    m_VkrReentryPendingProgress = false;
    m_VkrReentryBestRemaining = -1.f;
    m_VkrAirWaitActive = false;
    return Repath();
}

// Asks the user itself where to go next; the user may also change the final and skip settings.
// Clearing m_IgnorePathNotFound lets Repath print a message if the goal cannot be reached.
bool FollowPath::Goto(FollowPathUser* user, Client::MoveMode mode, bool skipLastPt)
{
    m_IgnorePathNotFound = false;
    if (!user)
        return false;
    DestinationVector destinations;
    bool final = true;
    bool skip = skipLastPt;
    if (user->GetNextDestination(destinations, final, skip))
        return Goto(user, destinations, mode, skip, final);
    // When the follower is already working for this user, its own status fails as well. For any
    // other user just that user is told, and the path now being followed carries on.
    if (user == m_Query.m_User)
    {
        m_PathStatus = PathNotFound;
        NotifyUserFailed(FollowPathUser::NoPath);
        m_Query.m_User = nullptr;
    }
    else
    {
        user->OnPathFailed(FollowPathUser::NoPath);
    }
    return false;
}

bool FollowPath::Goto(FollowPathUser* user, const Vector3f& position, float radius,
                      Client::MoveMode mode, bool skipLastPt)
{
    // Keeps Repath from printing a message when a bare position cannot be reached; the user is
    // still told of the failure.
    m_IgnorePathNotFound = true;
    DestinationVector destinations(1, Destination(position, radius));
    return Goto(user, destinations, mode, skipLastPt, true);
}

bool FollowPath::Goto(FollowPathUser* user, const std::vector<Vector3f>& positions, float radius,
                      Client::MoveMode mode, bool skipLastPt)
{
    m_IgnorePathNotFound = true;
    DestinationVector destinations;
    for (const Vector3f& position : positions)
        destinations.push_back(Destination(position, radius));
    return Goto(user, destinations, mode, skipLastPt, true);
}

bool FollowPath::Goto(FollowPathUser* user, const std::vector<MapGoalPtr>& goals,
                      Client::MoveMode mode, bool skipLastPt)
{
    // Null goals are left out, so the m_DestinationIndex that Repath stores counts entries of this
    // shortened list, not of the caller's.
    DestinationVector destinations;
    for (const MapGoalPtr& goal : goals)
        if (goal)
            destinations.push_back(Destination(goal->GetPosition(), goal->GetRadius()));
    return Goto(user, destinations, mode, skipLastPt, true);
}

// Points at the live member, whose contents change with the next plan or stop, so it should not be
// held on to. Null means nothing is being followed or the path has no points.
const Path* FollowPath::GetFollowedPath() const
{
    const bool running = m_PathStatus == PathPending || m_PathStatus == PathInProgress;
    return running && m_CurrentPath.GetNumPts() > 0 ? &m_CurrentPath : nullptr;
}

// Follows a copy of a ready-made path without planning. Since Repath is not called, its work is
// done here: manoeuvre state is cleared, the user reset and the stuck timer restarted.
bool FollowPath::Goto(FollowPathUser* user, const Path& path, Client::MoveMode mode)
{
    if (!user)
        return false;
    m_VkrReentryAttempts = 0;
    m_VkrReentryPlanning = false;
    m_VkrReentryPendingProgress = false;
    m_VkrReentryBestRemaining = -1.f;
    m_VkrAirWaitActive = false;
    ResetVkrDoor();
    ResetVkrCentreApproach();
    ResetVkrStandingJump();
    ResetVkrFreeClimb();
    m_Query.m_User = user;
    m_Query.m_Destination.clear();
    m_Query.m_MoveMode = mode;
    m_Query.m_SkipLastPt = false;
    m_Query.m_Final = true;
    user->ResetPathUser();
    if (m_Client)
        m_Client->ResetStuckTime();
    m_CurrentPath = path;
    m_PathStatus = PathInProgress;
    return true;
}

// The move mode argument is not used; the bot runs to the point with a radius of 32. Without a
// planner or client it returns false and the user hears nothing.
bool FollowPath::GotoRandomPt(FollowPathUser* user, Client::MoveMode)
{
    PathPlannerBase* planner = Planner();
    if (!planner || !m_Client)
        return false;
    const Vector3f destination = planner->GetRandomDestination(
        m_Client, m_Client->GetPosition(), static_cast<NavFlags>(m_Client->GetTeamFlag()));
    const bool result = Goto(user, destination, 32.f, Client::Run, false);
    return result;
}

void FollowPath::BodyOfStop()
{
    // Must come before the status changes below: the comparison relies on unfinished states
    // ordering before PathFinished. Once the status is set, a second stop does not report the
    // interruption again.
    if (m_Query.m_User && m_PathStatus < PathFinished)
        m_Query.m_User->OnPathFailed(FollowPathUser::Interrupted);
    m_VkrReentryAttempts = 0;
    m_VkrReentryPlanning = false;
    m_VkrReentryPendingProgress = false;
    m_PathStatus = PathFinished;
    m_VkrReentryBestRemaining = -1.f;
    // The path goes together with the timers and ids recorded while following it, so the next path
    // does not inherit a half-done door, drop, jump or climb. m_Query.m_User is left for the
    // caller to clear.
    m_CurrentPath.Clear();
    m_VkrAirWaitActive = false;
    ResetVkrDoor();
    m_VkrDropTrafficContact = false;
    ResetVkrCentreApproach();
    m_VkrExitStartTime = 0;
    m_VkrExitNavId = 0;
    m_VkrDropStartTime = 0;
    m_VkrDropNavId = 0;
    m_VkrDropLaunchNavId = 0;
    m_VkrDropSettleStart = 0;
    m_VkrDropStableSince = 0;
    m_VkrDropTrafficLast = 0;
    m_VkrDropTrafficCredit = 0;
    ResetVkrStandingJump();
    ResetVkrFreeClimb();
}

// While the path-through owner is the current user, Stop(true) leaves its path running and cancels
// just the saved request. So when Roam exits during a path-through, Roam's saved query is failed
// but the owner keeps moving.
void FollowPath::Stop(bool clearUser)
{
    if (m_PassThroughState && clearUser && m_Query.m_User &&
        m_Query.m_User->GetFollowUserName() == m_PassThroughState)
    {
        if (m_SavedQuery.m_User && m_SavedQuery.m_User != m_Query.m_User)
            m_SavedQuery.m_User->OnPathFailed(FollowPathUser::Interrupted);
        m_SavedQuery.m_User = nullptr;
        return;
    }
    BodyOfStop();
    // Cleared last, because BodyOfStop needs the user to report the interruption.
    if (clearUser)
        m_Query.m_User = nullptr;
}

// The owner is told to end while m_PassThroughState still names it; the name is cleared
// afterwards. A saved query is not restored here.
void FollowPath::CancelPathThrough()
{
    if (!m_PassThroughState)
        return;
    if (State* owner = FindPathThroughState(m_PassThroughState))
        owner->EndPathThrough();
    m_PassThroughState = 0;
}

// Searches the low-level branch alone, so a path-through owner living elsewhere in the tree would
// be treated as gone.
State* FollowPath::FindPathThroughState(uint32_t nameHash) const
{
    State* lowLevel = m_Client ? m_Client->GetLowLevel() : nullptr;
    return lowLevel ? lowLevel->FindStateRecurse(nameHash) : nullptr;
}

// Plans a route into the caller's path without touching the one being followed. The path is
// cleared after the goal is found, so a failed query leaves its contents as they were.
bool FollowPath::QueryPath(Path& path, const DestinationVector& destinations, bool skipLastPt, int)
{
    PathPlannerBase* planner = Planner();
    if (!planner || !m_Client)
        return false;
    const int index = planner->PlanPathToNearest(nullptr, m_Client->GetPosition(), destinations,
                                                 static_cast<NavFlags>(m_Client->GetTeamFlag()));
    if (!planner->FoundGoal())
        return false;
    path.Clear();
    planner->GetPath(path, 3);
    // The index says which destination the planner reached; it is range-checked because it is used
    // to subscript the list.
    if (!skipLastPt && index >= 0 && index < static_cast<int>(destinations.size()))
    {
        Path::PathPoint& last =
            path.AddPt(destinations[index].m_Position, destinations[index].m_Radius);
        last.m_IsPlayerOrigin = true;
    }
    return true;
}

// The destination goes on the end of the path; when it lies beside the last
// segment the last waypoint gives way to the segment's nearest point, so the
// bot does not walk past the goal and back.
void FollowPath::AppendDestination(const Destination& destination)
{
    const float radius = destination.m_Radius;
    NavFlags lastFlags = 0;
    Path::PathPoint last;
    // Crouch and prone alone are carried over to the destination, so the bot keeps its stance on
    // the final stretch without inheriting door or climb handling.
    if (m_CurrentPath.GetLastPt(last))
        lastFlags = last.m_NavFlags & kCrouchProne;
    if (m_CurrentPath.GetNumPts() >= 2)
    {
        Path::PathPoint before;
        m_CurrentPath.GetPt(m_CurrentPath.GetNumPts() - 2, before);
        // Waypoints are stored raised, so the destination is raised too before the two are
        // compared.
        const Vector3f raised = destination.m_Position + Vector3f(0.f, 0.f, PathLevelRaise());
        // A destination inside the last waypoint's radius needs no shortcut, and a path-through
        // waypoint is left in place because something has to happen there.
        const bool outside = (raised - last.m_Pt).SquaredLength() > last.m_Radius * last.m_Radius;
        if (outside && !last.m_OnPathThrough)
        {
            const Vector3f segment = last.m_Pt - before.m_Pt;
            const float length = segment.Length();
            bool haveFoot = true;
            Vector3f foot = before.m_Pt;
            // If the two points coincide there is no direction to project on; the guard avoids
            // dividing by zero and the earlier point serves as the foot.
            if (length >= Wm5::Mathf::EPSILON)
            {
                // Distance of the destination along the segment. Take a segment from (0,0) to
                // (100,0), last radius 20, and a goal at (60,10) with radius 30, all on one level:
                // along is 60, the foot is (60,0), and its distance of 10 is within the reach of
                // 30, so the foot replaces the last waypoint. At 100 or more the goal lies beyond
                // the end and the waypoint stays.
                const float along = (raised - before.m_Pt).Dot(segment) / length;
                if (along >= length)
                    haveFoot = false;
                else if (along > 0.f)
                    foot = before.m_Pt + segment * (along / length);
            }
            const float reach = std::max(radius, last.m_Radius);
            if (haveFoot && (foot - raised).SquaredLength() <= reach * reach)
            {
                const int lastIndex = m_CurrentPath.GetNumPts() - 1;
                m_CurrentPath.RemoveLastPt();
                // With the last point removed, an index that referred to it would lie past the
                // end, so it steps back by one.
                if (m_CurrentPath.GetCurrentPtIndex() == lastIndex)
                    m_CurrentPath.SetCurrentPtIndex(lastIndex - 1);
                Path::PathPoint& replaced =
                    m_CurrentPath.AddPt(foot, std::min(radius, last.m_Radius));
                // The replacement keeps the flags and id of the waypoint it stands for, so code
                // that goes by either still recognises it.
                replaced.m_NavFlags = last.m_NavFlags;
                replaced.m_NavId = last.m_NavId;
            }
        }
    }
    Path::PathPoint& point = m_CurrentPath.AddPt(destination.m_Position, radius);
    point.m_NavFlags = lastFlags;
    // The destination is stored unraised, and this flag tells RawWpPos not to lower it.
    point.m_IsPlayerOrigin = true;
    point.m_VkrDestinationVolume = Validated();
}

// Plans from the bot's present position to the destinations in m_Query, replacing the current path
// on success. Without a user or client it returns false and changes nothing. It is also used in
// the middle of a path, when the navigation changes or a path-through ends.
bool FollowPath::Repath()
{
    FollowPathUser* user = m_Query.m_User;
    if (!user || !m_Client)
        return false;
    // Progress on a door, centring, jump or climb belongs to the old route and would be misapplied
    // to the new one.
    ResetVkrDoor();
    ResetVkrCentreApproach();
    ResetVkrStandingJump();
    ResetVkrFreeClimb();
    // A re-entry attempt continues the same request, so the user's result is kept, and further
    // down the stuck timer is not restarted either.
    if (!m_VkrReentryPlanning)
        user->ResetPathUser();
    // The index refers to a point of the previous path and would mean nothing in the new one.
    m_PathThroughPtIndex = -1;

    if (m_Client->m_DebugFlags.CheckFlag(Client::BOT_DEBUG_PLANNER))
    {
        const Vector3f& pos = m_Client->GetPosition();
        const char* name = g_EngineFuncs->GetEntityName(m_Client->GetGameEntity());
        std::string active = "not active";
        State* high = m_Client->GetHighLevel();
        State* current = high ? high->GetActiveState() : nullptr;
        if (current)
        {
            MapGoalPtr goal = current->GetMapGoalPtr();
            active = goal ? goal->m_Name : Utils::HashToString(current->GetNameHash());
        }
        char line[512];
        snprintf(line, sizeof(line),
                 "Path planner: time %.2f, position (%.0f,%.0f,%.0f), %s, %s %s",
                 IGame::GetTimeSecs(), pos.X(), pos.Y(), pos.Z(), PrintableText(name).c_str(),
                 PrintableText(active.c_str()).c_str(), m_PassThroughState ? "- paththrough" : "");
        g_EngineFuncs->PrintMessage(line);
    }

    PathPlannerBase* planner = Planner();
    int index = -1;
    if (planner)
        index = planner->PlanPathToNearestWithEntryPolicy(
            m_Client, m_Client->GetPosition(), m_Query.m_Destination,
            static_cast<NavFlags>(m_Client->GetTeamFlag()), m_VkrReentryPlanning);
    // Lets the user see which of its destinations was chosen; it is -1 when there is no planner.
    user->m_DestinationIndex = index;

    if (planner && planner->FoundGoal())
    {
        m_CurrentPath.Clear();
        planner->GetPath(m_CurrentPath, 3);
        // Skipping the last point is overruled when the planner returned no waypoints, since the
        // bot would otherwise have nothing to walk to.
        if (!m_Query.m_SkipLastPt || m_CurrentPath.GetNumPts() == 0)
        {
            if (index >= 0 && index < static_cast<int>(m_Query.m_Destination.size()))
                AppendDestination(m_Query.m_Destination[index]);
        }
        if (!m_VkrReentryPlanning)
            m_Client->ResetStuckTime();
        m_PathStatus = PathInProgress;
    }
    else
    {
        // A failed re-entry plan leaves m_CurrentPath, the status and the user alone, so the
        // caller can decide what to do next.
        if (m_VkrReentryPlanning)
            return false;
        if (!m_IgnorePathNotFound)
            PrintPathNotFound();
        m_PathStatus = PathNotFound;
        NotifyUserFailed(FollowPathUser::NoPath);
        // The user is kept during a path-through, because GetPriority compares its name with the
        // owner's to see whose query this was.
        if (!m_PassThroughState)
            m_Query.m_User = nullptr;
    }
    return m_PathStatus < PathFinished;
}

// tells the map scripts' debug printer which goal cannot be reached
void FollowPath::PrintPathNotFound() const
{
    State* high = m_Client->GetHighLevel();
    State* current = high ? high->GetActiveState() : nullptr;
    // The goal comes from the active high-level state, not from the query, so nothing is printed
    // when that state has no map goal.
    MapGoalPtr goal = current ? current->GetMapGoalPtr() : MapGoalPtr();
    if (!goal)
        return;
    const Vector3f& pos = m_Client->GetPosition();
    char line[512];
    snprintf(line, sizeof(line), "Path not found from (%.0f,%.0f,%.0f) to %s", pos.X(), pos.Y(),
             pos.Z(), goal->GetName().c_str());
    MapDebugPrint(line);
}

// Besides giving the priority, this is where a path-through that has ended is noticed and the
// earlier request resumed, so the call can replan or stop.
float FollowPath::GetPriority()
{
    if (m_PassThroughState)
    {
        State* owner = FindPathThroughState(m_PassThroughState);
        // The owner counts as gone when it cannot be found, or when it is inactive and its last
        // priority was practically zero. An owner still waiting to start with a real priority
        // keeps its claim.
        if (!owner || (!owner->IsActive() && owner->GetLastPriority() < Wm5::Mathf::EPSILON))
        {
            const bool ownerIsUser =
                m_Query.m_User && m_Query.m_User->GetFollowUserName() == m_PassThroughState;
            // Must be cleared before the calls below: Stop(true) would otherwise return early for
            // the owner and leave its path running, and a failed Repath would not drop the user.
            m_PassThroughState = 0;
            if (ownerIsUser)
            {
                if (m_SavedQuery.m_User)
                {
                    RestoreQuery();
                    Repath();
                }
                else
                {
                    Stop(true);
                }
            }
            else
            {
                // The path belongs to someone else and goes on. With m_PathThroughPtIndex at 4, an
                // index of 5 is the expected next point and nothing is done; at 7 the route is
                // replanned if the point before it is a path-through with a parameter.
                const int index = m_CurrentPath.GetCurrentPtIndex();
                Path::PathPoint previous;
                if (index != m_PathThroughPtIndex + 1 && index > 0 &&
                    m_CurrentPath.GetNumPts() > 0 && m_CurrentPath.GetPreviousPt(previous) &&
                    previous.m_OnPathThrough && previous.m_OnPathThroughParam)
                    Repath();
            }
        }
    }
    return m_PathStatus == PathPending || m_PathStatus == PathInProgress ? 1.f : 0.f;
}

// Heading for the last waypoint does not count as moving: with five points, indices 0 to 3 give
// true and 4 gives false.
bool FollowPath::IsMoving() const
{
    return m_CurrentPath.GetCurrentPtIndex() < m_CurrentPath.GetNumPts() - 1;
}

void FollowPath::NotifyUserSuccess()
{
    if (m_Query.m_User)
        m_Query.m_User->OnPathSucceeded();
}

// The user hears of every failure, but the log takes blocked and missing paths alone, and then
// just with its debug flag set. Interruptions are not written.
void FollowPath::NotifyUserFailed(FollowPathUser::FailType how)
{
    if (m_Query.m_User)
        m_Query.m_User->OnPathFailed(how);
    if (m_Client && m_Client->m_DebugFlags.CheckFlag(Client::BOT_DEBUG_LOG_FAILED_PATHS) &&
        (how == FollowPathUser::Blocked || how == FollowPathUser::NoPath))
        WriteFailedPath(how);
}

// One record per failure, for a blocked path or one not found.
void FollowPath::WriteFailedPath(FollowPathUser::FailType how)
{
    File file;
    if (!file.OpenForWrite("user/failedpaths.txt", File::Text, true))
        return;
    const Vector3f& pos = m_Client->GetPosition();
    file.Printf("{\r\n");
    // the file's word for a path not found is "Interrupted"
    file.Printf("\tType = \"%s\",\r\n", how == FollowPathUser::Blocked ? "Blocked" : "Interrupted");
    file.Printf("\tP = Vector3(%f,%f,%f),\r\n", pos.X(), pos.Y(), pos.Z());
    // A blocked path is described by the waypoint the bot was heading for; a path not found has
    // none, so all requested destinations are listed.
    if (how == FollowPathUser::Blocked)
    {
        Path::PathPoint point;
        m_CurrentPath.GetCurrentPt(point);
        file.Printf("\tDest = Vector3(%f,%f,%f),\r\n", point.m_Pt.X(), point.m_Pt.Y(),
                    point.m_Pt.Z());
    }
    else
    {
        file.Printf("\tDest = {\r\n");
        for (const Destination& destination : m_Query.m_Destination)
            file.Printf("\t\tVector3(%f,%f,%f),\r\n", destination.m_Position.X(),
                        destination.m_Position.Y(), destination.m_Position.Z());
        file.Printf("\t},\r\n");
    }
    file.Printf("},\r\n");
    file.Close();
}

// Waypoints already passed are not examined, since a change behind the bot does not affect it. The
// first match replans and returns, because Repath may have replaced the path being walked by the
// loop.
void FollowPath::DynamicPathUpdated(const Event_DynamicPathsChanged& change)
{
    for (int i = m_CurrentPath.GetCurrentPtIndex(); i < m_CurrentPath.GetNumPts(); ++i)
    {
        Path::PathPoint point;
        m_CurrentPath.GetPt(i, point);
        bool match;
        // The most specific criterion wins: a nav id if given, otherwise the flags, and with
        // neither any waypoint marked dynamic.
        if (change.m_NavId)
            match = point.m_NavId == change.m_NavId;
        else if (change.m_NavFlags)
            match = (point.m_NavFlags & change.m_NavFlags) != 0;
        else
            match = (point.m_NavFlags & F_NAV_DYNAMIC) != 0;
        if (match)
        {
            Repath();
            return;
        }
    }
}

void FollowPath::ProcessEvent(const MessageHelper& message, CallbackParameters& params)
{
    if (message.GetMessageId() != MESSAGE_DYNAMIC_PATHS_CHANGED)
        return;
    params.DebugName("MESSAGE_DYNAMIC_PATHS_CHANGED");
    // a payload shorter than the record is not read
    const Event_DynamicPathsChanged* change = message.Get<Event_DynamicPathsChanged>();
    if (!change || !m_Client)
        return;
    // Each team has one bit, so team 2 is tested against the value 4. Masking with 31 keeps the
    // shift within the width of an int.
    if (change->m_TeamMask & (1 << (m_Client->GetTeam() & 31)))
        DynamicPathUpdated(*change);
}

void FollowPath::Enter()
{
    if (!m_Client)
        return;
    // Gives GetAimPosition a point straight ahead to return until a look-ahead point has been
    // worked out. The request below registers this state as the callback, at idle priority so that
    // stronger requests can override it.
    m_LookAheadPt = m_Client->GetEyePosition() + m_Client->GetFacingVector() * 512.f;
    if (Aimer* aimer = GetAimer())
        aimer->AddAimRequest(Priority::Idle, this, GetNameHash());
}

// Uses BodyOfStop rather than Stop, so m_Query.m_User survives. After a finished or failed path
// the status is no longer below PathFinished, and the user gets no extra interruption report.
void FollowPath::Exit()
{
    BodyOfStop();
    StopInPlace();
    if (Aimer* aimer = GetAimer())
        aimer->ReleaseAimRequest(GetNameHash());
}

namespace
{
// the eye position plus 128 units along a horizontal direction
bool LookAlong(const Vector3f& eye, const Vector3f& from, const Vector3f& to, Vector3f& out)
{
    // Height is ignored, so the view stays level. When the points share the same X and Y there is
    // no direction, and out is left as the caller set it.
    Vector3f dir(to.X() - from.X(), to.Y() - from.Y(), 0.f);
    if (dir.Length() < Wm5::Mathf::ZERO_TOLERANCE)
        return false;
    dir.Normalize();
    out = eye + dir * 128.f;
    out.Z() = eye.Z();
    return true;
}
} // namespace

// Starts from the look-ahead point and lets special cases replace it: first the door phases, then
// drops and climbs on validated paths. LookAlong may decline, in which case the look-ahead point
// stands, so the function can return true throughout.
bool FollowPath::GetAimPosition(Vector3f& position)
{
    position = m_LookAheadPt;
    if (!m_Client)
        return true;
    const Vector3f eye = m_Client->GetEyePosition();
    if (m_VkrDoorPhase == 2)
    {
        position = m_VkrDoorEntry.m_VkrDoor.aim;
        return true;
    }
    // Also true for an empty path, where the index is not below the point count minus one.
    const bool atLast = m_CurrentPath.GetCurrentPtIndex() >= m_CurrentPath.GetNumPts() - 1;
    const Vector3f entry = RawWpPos(m_VkrDoorEntry);
    const float dx = eye.X() - entry.X(), dy = eye.Y() - entry.Y();
    // Horizontal distance, compared as squares: offsets of 20 and 24 give 976, which is within
    // 1024.
    const bool nearEntry = dx * dx + dy * dy <= 32.f * 32.f;
    if (m_VkrDoorPhase == 4 || (m_VkrDoorPhase == 3 && atLast && nearEntry))
    {
        LookAlong(eye, RawWpPos(m_VkrDoorEntry), RawWpPos(m_VkrDoorExit), position);
        return true;
    }
    if (!Validated())
        return true;
    Path::PathPoint current, next, previous;
    if (!m_CurrentPath.GetCurrentPt(current))
        return true;
    // Ahead of a walking drop the bot looks level along the coming segment, not down at the
    // landing point.
    if (current.m_VkrWalkDrop && m_CurrentPath.GetNextPt(next))
    {
        LookAlong(eye, current.m_Pt, next.m_Pt, position);
        return true;
    }
    // Just past a drop, or past an ascent release leading into a climb, the view follows the
    // segment being travelled. The index check guards against asking for a point before the first.
    if (m_CurrentPath.GetCurrentPtIndex() > 0 && m_CurrentPath.GetPreviousPt(previous) &&
        ((previous.m_VkrAscentRelease && (current.m_NavFlags & F_NAV_CLIMB)) ||
         previous.m_VkrWalkDrop))
        LookAlong(eye, previous.m_Pt, current.m_Pt, position);
    return true;
}

void FollowPath::RenderDebug()
{
    Client* bot = GetClient();
    if (!bot)
        return;
    // Lines last a twentieth of a second, so the drawing has to be repeated to stay visible and
    // old positions vanish by themselves.
    const float duration = 0.05f;
    Utils::DrawLine(bot->GetPosition(), m_PtOnPath, COLOR::BLUE, duration);
    Utils::DrawLine(bot->GetPosition(), m_LookAheadPt, COLOR::MAGENTA, duration);
    Path::PathPoint previous, point;
    for (int i = 1; i < m_CurrentPath.GetNumPts(); ++i)
        if (m_CurrentPath.GetPt(i - 1, previous) && m_CurrentPath.GetPt(i, point))
            Utils::DrawLine(previous.m_Pt, point.m_Pt, COLOR::RED, duration);
    if (m_CurrentPath.GetCurrentPt(point))
        Utils::DrawRadius(point.m_Pt, point.m_Radius, COLOR::GREEN, duration);
}

std::string FollowPath::GetDebugString() const
{
    if (!m_Query.m_User || !IsActive())
        return "<none>";
    return Utils::HashToString(m_Query.m_User->GetFollowUserName());
}

// Run by Repath, by Goto with a ready path and by BodyOfStop, since ids, times and distances
// recorded on one path say nothing about the next.
void FollowPath::ResetVkrCentreApproach()
{
    m_VkrCentreNavId = 0;
    m_VkrCentreNextId = 0;
    m_VkrCentreAttempts = 0;
    m_VkrCentreStart = 0;
    m_VkrCentreStillSince = 0;
    m_VkrCentreLastProgress = 0;
    m_VkrCentreBestDistance = 0.f;
}

void FollowPath::ResetVkrStandingJump()
{
    m_VkrStandNavId = 0;
    m_VkrStandPhase = 0;
    m_VkrStandStart = 0;
    m_VkrStandStable = 0;
    m_VkrStandAttempt = 0;
}

void FollowPath::ResetVkrFreeClimb()
{
    m_VkrFreeNavId = 0;
    m_VkrFreePhase = 0;
    m_VkrFreeStart = 0;
}

// Clears the whole traffic record, including the start time and position, which BodyOfStop leaves
// alone.
void FollowPath::ResetVkrDropTrafficLease()
{
    m_VkrDropTrafficStart = 0;
    m_VkrDropTrafficLast = 0;
    m_VkrDropTrafficCredit = 0;
    m_VkrDropTrafficContact = false;
    m_VkrDropTrafficPosition = Vector3f::ZERO;
}
} // namespace AiState
