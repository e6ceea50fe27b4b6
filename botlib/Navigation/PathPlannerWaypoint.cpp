// The planner as the rest of the library sees it: its lifecycle, the
// blockable-link checks of its update, the flag names, and the queries, which
// pick the start and goal waypoints and hand over to the searches (the
// goal-directed one first, the uniform-cost one on the compact copy next, the
// rules' own last; each answers exactly as the last would). The units the
// planner is made of live in their own files: the waypoint store, the
// nearest-waypoint lookup, the compact copy, each search, routes and entity
// connections.
#include "PathPlannerWaypoint.h"

#include "PlannerShared.h"
#include "Logger.h"
#include "Utils.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

using namespace PlannerShared;

// Both masks are static, so one value serves all planner objects.
NavFlags PathPlannerWaypoint::m_BlockableMask = 0;
NavFlags PathPlannerWaypoint::m_CallbackFlags = 0;

PathPlannerWaypoint::PathPlannerWaypoint()
    : m_OpenCount(0), m_ClosedCount(0), m_Client(nullptr), m_DefaultWaypointRadius(35.f),
      m_SelectedWaypoint(-1), m_ConnectWp(nullptr), m_GoodPathQueries(0), m_BadPathQueries(0),
      m_PathCheckCallback(nullptr), m_PathSerial(0), m_WaypointMark(0), m_GoalIndex(0),
      m_MovingWaypointIndex(-1)
{
    // Cleared as raw bytes, so the header has to remain plain data without constructors of its
    // own.
    std::memset(&m_WaypointHeader, 0, sizeof(m_WaypointHeader));
    RegisterWaypointSerializers(m_WaypointSerializer);
    ClearEntityConnections();
    LOGINFO("Waypoint Nav System Initialized (" << m_WaypointSerializer.size() << " Serializers)");
}

PathPlannerWaypoint::~PathPlannerWaypoint()
{
    // CreatePathPlanner() deletes a held planner without shutting it down, so the unloading is
    // done here. After DeletePathPlanner() this is the second run, which Unload() has to bear.
    Shutdown();
    ReleaseScriptObject();
}

bool PathPlannerWaypoint::Init()
{
    m_BlockableRegulator.reset(new Regulator(2000));
    m_RadiusMarkRegulator.reset(new Regulator(200));
    m_OpenCount = 0;
    m_ClosedCount = 0;
    InitCommands();
    // Fetched once, so a game bridge installed later has no effect on the check until Init() runs
    // again. The default bridge gives null, which turns Update() into a no-op.
    m_PathCheckCallback = NavGame().GetPathCheck();
    return true;
}

void PathPlannerWaypoint::Update()
{
    if (!m_BlockableRegulator || !m_BlockableRegulator->IsReady() || !m_PathCheckCallback)
        return;
    std::vector<uint32_t> closed;
    for (BlockableEntry& entry : m_BlockableList)
    {
        // A reference to the link in the graph, not a copy, so the flag changes below take effect
        // there. Entries must therefore not outlive the connections they refer to.
        Waypoint::ConnectionInfo& link = *entry.second;
        switch (m_PathCheckCallback(entry.first, link.m_Connection, false))
        {
        case B_PATH_OPEN:
            // An edit is counted just when the closed bit flips; a pass that finds the links as
            // they were counts nothing.
            if (link.m_ConnectionFlags & F_LNK_CLOSED)
                Waypoint::CountLinkEdit();
            link.m_ConnectionFlags &= ~F_LNK_CLOSED;
            break;
        case B_PATH_CLOSED:
            // Only a link that was open until now is reported; one that stays closed raises no new
            // event, and neither does reopening.
            if (!(link.m_ConnectionFlags & F_LNK_CLOSED))
            {
                Waypoint::CountLinkEdit();
                link.m_ConnectionFlags |= F_LNK_CLOSED;
                const uint32_t uid = link.m_Connection->GetUID();
                // One event per target waypoint: if the links 4 to 9 and 7 to 9 close in the same
                // pass, 9 is listed once.
                if (std::find(closed.begin(), closed.end(), uid) == closed.end())
                    closed.push_back(uid);
            }
            break;
        // An answer of B_INVALID_FLAGS leaves the link in its present state.
        default:
            break;
        }
    }
    // Sent after the loop, so that handlers see all links of this pass settled and do not run
    // while the list is being walked.
    for (uint32_t uid : closed)
    {
        Event_DynamicPathsChanged changed;
        changed.m_TeamMask = 0xffff;
        changed.m_NavId = static_cast<int>(uid);
        changed.m_NavFlags = 0;
        NavGame().DispatchGlobalEvent(
            MessageHelper(MESSAGE_DYNAMIC_PATHS_CHANGED, &changed, sizeof(changed)));
    }
}

void PathPlannerWaypoint::Shutdown()
{
    Unload();
}

bool PathPlannerWaypoint::IsReady() const
{
    return !m_WaypointList.empty();
}

void PathPlannerWaypoint::RegisterGameGoals()
{
    for (Waypoint* wp : m_WaypointList)
        NavGame().CheckWaypointForGoal(wp);
}

void PathPlannerWaypoint::RegisterNavFlag(const std::string& name, const NavFlags& bits)
{
    LOGINFO("Registered Waypoint Flag: " << name);
    // insert() keeps an existing entry, so the first registration of a name wins; "Door" and
    // "door" are the same key.
    m_WaypointFlags.insert(std::make_pair(Utils::StringToLower(name), bits));
}

bool PathPlannerWaypoint::GetNavFlagByName(const std::string& name, NavFlags& out) const
{
    // names are matched without regard to case, as they are registered
    std::map<std::string, NavFlags>::const_iterator it =
        m_WaypointFlags.find(Utils::StringToLower(name));
    if (it == m_WaypointFlags.end())
    {
        out = 0;
        return false;
    }
    out = it->second;
    return true;
}

Vector3f PathPlannerWaypoint::GetDisplayPosition(const Vector3f& pos)
{
    // Raises the point to the middle between the bottom and top waypoint offsets.
    return pos + Vector3f(0.f, 0.f, (g_fTopWaypointOffset + g_fBottomWaypointOffset) * 0.5f);
}

// Finds the nearest open waypoint by a plain scan. Unlike the searches it also accepts waypoints
// without links and those reserved for a team. Among equally near ones the earliest in the list
// wins, and without a result both outputs stay untouched.
bool PathPlannerWaypoint::GetNavInfo(const Vector3f& pos, int& id, std::string& name)
{
    Waypoint* best = nullptr;
    float bestSq = std::numeric_limits<float>::max();
    for (Waypoint* wp : m_WaypointList)
    {
        if (wp->IsFlagOn(F_NAV_CLOSED))
            continue;
        const float d = (wp->GetPosition() - pos).SquaredLength();
        if (d < bestSq)
        {
            bestSq = d;
            best = wp;
        }
    }
    if (!best)
        return false;
    id = static_cast<int>(best->GetUID());
    name = best->GetName();
    return true;
}

void PathPlannerWaypoint::PlanPathToGoal(Client* client, const Vector3f& start,
                                         const Vector3f& goal, NavFlags team)
{
    // kept between queries: a re-plan allocates nothing
    m_SingleGoal.assign(1, Destination(goal, 0.f));
    PlanPathToNearestWithEntryPolicy(client, start, m_SingleGoal, team, false);
    // FoundGoal() reflects the query just made, so it has to be read before another one starts.
    // Failed pairs pile up in the list for as long as the flag is on.
    if (!FoundGoal() && IsPlannerFlag(NAV_SAVEFAILEDPATHS))
        m_FailedPathList.push_back(FailedPath{start, goal, 0, false});
}

int PathPlannerWaypoint::PlanPathToNearest(Client* client, const Vector3f& start,
                                           const std::vector<Vector3f>& goals, const NavFlags& team)
{
    // kept between queries, as the single goal is
    m_PositionGoals.clear();
    // Radius 0 means that a lone goal counts as already reached only when the start lies exactly
    // on it. One entry per position keeps the returned index valid for the caller's list.
    for (const Vector3f& goal : goals)
        m_PositionGoals.push_back(Destination(goal, 0.f));
    return PlanPathToNearestWithEntryPolicy(client, start, m_PositionGoals, team, false);
}

int PathPlannerWaypoint::PlanPathToNearest(Client* client, const Vector3f& start,
                                           const std::vector<Destination>& goals,
                                           const NavFlags& team)
{
    return PlanPathToNearestWithEntryPolicy(client, start, goals, team, false);
}

// Picks the start by walk tests: gathers open, linked waypoints the team may use, sorts them by
// distance and takes the first one the bot can walk to.
bool PathPlannerWaypoint::FindValidatedStart(Client* client, const Vector3f& start, NavFlags team,
                                             bool ordinaryEntry)
{
    std::vector<std::pair<float, size_t>>& candidates = m_EntryCandidates;
    candidates.clear();
    for (size_t i = 0; i < m_WaypointList.size(); ++i)
    {
        Waypoint* wp = m_WaypointList[i];
        if (wp->IsFlagOn(F_NAV_CLOSED) || wp->GetConnections().empty() || !PassesTeam(wp, team))
            continue;
        const float d = (wp->GetPosition() - start).SquaredLength();
        // 262144 is 512 squared, so candidates lie within 512 units of the start.
        if (!(d <= 262144.f)) // and no NaN, which the sort could not order
            continue;
        // An ordinary entry must not begin on a waypoint that needs a special move, has an action
        // on passing through, or carries one of these three properties.
        if (ordinaryEntry &&
            (wp->IsAnyFlagOn(NAV_SPECIAL_MOVEMENT_MASK) || wp->m_OnPathThrough != 0 ||
             PropertyIsOne(wp, "vkr_walk_drop") || PropertyIsOne(wp, "vkr_stand_jump") ||
             PropertyIsOne(wp, "vkr_free_climb")))
            continue;
        candidates.push_back(std::make_pair(d, i));
    }
    // equal distances keep list order: by distance, then list position
    std::sort(candidates.begin(), candidates.end());
    // Drops the nearest waypoint chosen earlier. If no walk test succeeds the query ends without a
    // start, rather than falling back to one the bot cannot walk to.
    m_Start.m_Wp[0] = m_Start.m_Wp[1] = nullptr;
    // Limits the cost of a query to 32 walk tests, spent on the nearest candidates.
    const size_t tries = std::min<size_t>(candidates.size(), 32);
    for (size_t i = 0; i < tries; ++i)
    {
        Waypoint* wp = m_WaypointList[candidates[i].second];
        if (NavBot().TraceWalkTo(client, wp->GetPosition(), wp->GetNavigationFlags()))
        {
            m_Start.m_Wp[0] = wp;
            return true;
        }
    }
    return false;
}

int PathPlannerWaypoint::PlanPathToNearestWithEntryPolicy(Client* client, const Vector3f& start,
                                                          const std::vector<Destination>& goals,
                                                          const NavFlags& team, bool ordinaryEntry)
{
    m_Client = client;
    // the root of a NaN stays NaN and never arrives (the vector's own length
    // would take it for 0)
    if (!ordinaryEntry && goals.size() == 1 &&
        std::sqrt((start - goals[0].m_Position).SquaredLength()) <= goals[0].m_Radius)
    {
        // Already within the radius of the single goal: an empty solution counts as found. With
        // radius 50 and a start 30 units away no search runs. An ordinary entry, or a query with
        // several goals, goes on to the search.
        m_Solution.clear();
        SetPlannerFlag(NAV_FOUNDGOAL, true);
        return 0;
    }
    PrepareRouteCosts(client);

    m_GoalIndex = 0;
    m_Start.m_Position = start;
    m_Start.m_Wp[0] = NearestForSearch(start, team);
    m_Start.m_Wp[1] = nullptr;

    if (client && NavBot().UseValidatedWalkEntries(client))
    {
        // The walk test applies to a bot standing on the ground. In the air or on a ladder the
        // nearest waypoint is kept. A bridge that asks for validated entries must also implement
        // TraceWalkTo(), whose default refuses every waypoint.
        const BitFlag64 flags = NavBot().GetEntityFlags(client);
        if (flags.CheckFlag(ENT_FLAG_ONGROUND) && !flags.CheckFlag(ENT_FLAG_ONLADDER))
            FindValidatedStart(client, start, team, ordinaryEntry);
    }

    if (!m_Start.m_Wp[0])
    {
        SetPlannerFlag(NAV_FOUNDGOAL, false);
        SetPlannerFlag(WAYPOINT_ISDONE, true);
        // Returns the 0 set above, which looks like the first goal; FoundGoal() tells the two
        // apart.
        return static_cast<int>(m_GoalIndex);
    }

    // A new mark makes the goal marks of earlier queries stale at once, without visiting the
    // waypoints to clear them.
    ++m_WaypointMark;
    SetPlannerFlag(NAV_FOUNDGOAL, false);
    SetPlannerFlag(WAYPOINT_ISDONE, false);
    m_SearchGoals.clear();
    for (size_t i = 0; i < goals.size(); ++i)
    {
        if (Waypoint* goal = NearestForSearch(goals[i].m_Position, team))
        {
            // The index refers to the caller's goals, so goals without a usable waypoint can be
            // left out without shifting the others. If goals 0 and 2 share their nearest waypoint,
            // it is listed twice and keeps index 2.
            goal->m_GoalIndex = static_cast<int>(i);
            goal->m_Mark = m_WaypointMark;
            m_SearchGoals.push_back(goal);
        }
    }
    m_OpenList.clear();
    for (Waypoint* wp : m_Start.m_Wp)
        if (wp)
            m_OpenList.push_back(wp);
    // The order matters: a search that returns true has answered and the following ones are
    // skipped. With m_GoalDirected off, _RunDijkstra() is used directly.
    if (!m_GoalDirected || (!_RunGoalDirected(team) && !_RunCompactDijkstra(team)))
        _RunDijkstra(team);
    return static_cast<int>(m_GoalIndex);
}

// appends a waypoint of the route with its cost and parent (none: -1)
void PathPlannerWaypoint::AppendRouteWaypoint(int at, float cost, int parent)
{
    Waypoint* wp = m_WaypointList[size_t(at)];
    // Cost and parent are written onto the shared waypoint itself, so a later search may overwrite
    // them. The index is not checked and must lie within the list.
    wp->m_FinalCost = cost;
    wp->m_Parent = parent >= 0 ? m_WaypointList[size_t(parent)] : nullptr;
    m_Solution.push_back(wp);
}

// The common ending of a successful search. The done flag is set here as well as the found flag,
// because the query cleared both before searching.
void PathPlannerWaypoint::FinishFound(int open, int closed)
{
    SetPlannerFlag(NAV_FOUNDGOAL, true);
    ++m_GoodPathQueries;
    m_OpenCount = open;
    m_ClosedCount = closed;
    SetPlannerFlag(WAYPOINT_ISDONE, true);
}

// Walks the graph depth first from the waypoint nearest to pos and appends what the bot may reach,
// the start included. Without a client or waypoints nothing is added.
void PathPlannerWaypoint::_FindAllReachable(Client* client, const Vector3f& pos, NavFlags team,
                                            WaypointList& out)
{
    if (m_WaypointList.empty() || !client)
        return;
    INavClientBridge& bot = NavBot();
    const int botTeam = bot.GetTeam(client);
    // The start is filtered by the bot's own team, while the team argument applies to the
    // waypoints reached from it. Team 2 gives mask 2; a number outside 1 to 4 gives 0, which
    // PassesTeam() takes as no restriction.
    const NavFlags teamMask = botTeam >= 1 && botTeam <= 4 ? NavBit(botTeam - 1) : 0;
    Waypoint* start = _GetClosestWaypoint(pos, teamMask, SKIP_NO_CONNECTIONS);
    if (!start)
        return;
    // A fresh serial marks the waypoints visited in this walk, so marks left by earlier walks need
    // no clearing.
    const int serial = ++m_PathSerial;
    start->m_PathSerial = serial;
    std::vector<Waypoint*> stack(1, start);
    // Role 3 is tested as bit 3 of the mask, the value 8.
    const bool infiltratorRole = (bot.GetRoleMask(client) >> ROLE_INFILTRATOR) & 1u;
    while (!stack.empty())
    {
        Waypoint* wp = stack.back();
        stack.pop_back();
        out.push_back(wp);
        for (const Waypoint::ConnectionInfo& link : wp->GetConnections())
        {
            Waypoint* next = link.m_Connection;
            if (next->m_PathSerial == serial)
                continue;
            // A waypoint of another team is passed over, unless it is flagged for infiltrators and
            // the bot has that role.
            if (team != 0 && next->IsFlagOn(F_NAV_TEAMONLY) &&
                !(next->GetNavigationFlags() & team) &&
                !(next->IsFlagOn(F_NAV_INFILTRATOR) && infiltratorRole))
                continue;
            if (next->IsFlagOn(F_NAV_CLOSED) || (link.m_ConnectionFlags & F_LNK_CLOSED))
                continue;
            // A refusal leaves the waypoint unmarked, so it can still be reached over another link
            // for which the bot agrees.
            if (next->IsAnyFlagOn(m_CallbackFlags) &&
                !bot.NavCallback(client, next->GetNavigationFlags(), wp, next))
                continue;
            // Marked when pushed, not when popped; otherwise a waypoint with several links leading
            // to it could be stacked, and returned, more than once.
            next->m_PathSerial = serial;
            stack.push_back(next);
        }
    }
}

Vector3f PathPlannerWaypoint::GetRandomDestination(Client* client, const Vector3f& start,
                                                   NavFlags team)
{
    WaypointList reachable;
    _FindAllReachable(client, start, team, reachable);
    // Nothing reachable, or no client: the bot's own position is the answer, which also keeps the
    // remainder below from dividing by zero.
    if (reachable.empty())
        return start;
    // a destination is a player's origin, as the start is: the path level (8 units up) would
    // leave it out of reach of the arrival test, and the bot would wait there for the stuck rule
    return reachable[static_cast<size_t>(std::rand()) % reachable.size()]->GetPosition();
}
