// Routes: the route spreading that keeps team mates off each other's paths,
// turning a search's solution into a path of points with their moves and
// door recipes, and the door routes (a breadth-first walk that stays clear
// of doors and special moves). A path point's door recipe is kept only where
// the route really crosses that door.
#include "PathPlannerWaypoint.h"

#include "PlannerShared.h"
#include "Utils.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <map>

using namespace PlannerShared;

namespace
{
// exactly three finite floats separated by white space
bool ParseAim(const std::string& text, Vector3f& aim)
{
    const char* p = text.c_str();
    float v[3];
    for (int i = 0; i < 3; ++i)
    {
        // "1-2-3" is one word, not three numbers
        if (i > 0 && !std::isspace(static_cast<unsigned char>(*p)))
            return false;
        char* end = nullptr;
        float& f = v[i];
        // strtof skips leading white space and leaves end at p when it finds no number, so an
        // empty text fails on the first turn. It also reads "inf" and "nan", hence the finite
        // test.
        f = std::strtof(p, &end);
        if (end == p || !std::isfinite(f))
            return false;
        p = end;
    }
    while (*p && std::isspace(static_cast<unsigned char>(*p)))
        ++p;
    // A fourth number or any other trailing text fails. aim is written only after this, so a
    // failed parse leaves the caller's value as it was.
    if (*p)
        return false;
    aim = Vector3f(v[0], v[1], v[2]);
    return true;
}
} // namespace

// The reservations of all clients, shared between planners. ReserveRoute keeps at most one per
// owner, and PrepareRouteCosts drops those out of time.
VkrRouteList vkrRoutes;
// Extra cost by waypoint UID, worked out for the client in vkrRouteOwner alone; an owner of -1
// means that no costs are in force.
std::map<uint32_t, float> vkrRouteCosts;
int vkrRouteOwner = -1;

// Rebuilds the extra costs for one client from its team mates' reservations. The old costs go
// first, so a null client or one without validated walk entries ends with none. The result is a
// snapshot: a route reserved later counts from the next call on.
void PathPlannerWaypoint::PrepareRouteCosts(Client* client)
{
    vkrRouteCosts.clear();
    vkrRouteOwner = -1;
    if (!client || !NavBot().UseValidatedWalkEntries(client))
        return;
    const int me = NavBot().GetGameId(client);
    const int myTeam = NavBot().GetTeam(client);
    vkrRouteOwner = me;
    const int now = NavGame().GetGameMsec();
    for (VkrRouteList::iterator it = vkrRoutes.begin(); it != vkrRoutes.end();)
    {
        // A reservation whose creation time the clock has not reached is dropped like an expired
        // one, so none outlives a game clock that starts again.
        if (Utils::TimeReached(now, it->created) && !Utils::TimeReached(now, it->expires))
        {
            // The costs add up: two team mates through the same waypoint make it 0.8 dearer. The
            // client's own reservation is left out, or it would be pushed off its own route.
            if (it->owner != me && it->team == myTeam)
                for (uint32_t uid : it->nodes)
                    vkrRouteCosts[uid] += 0.4f;
            ++it;
        }
        else
            it = vkrRoutes.erase(it);
    }
}

// Reserves the first stretch of the route for 8000 ms. It reads m_Solution, so it has to run
// before GetPath empties it, and it relies on GetPath's test that m_Client is set.
void PathPlannerWaypoint::ReserveRoute()
{
    INavClientBridge& bot = NavBot();
    VkrRouteReservation reservation;
    reservation.owner = bot.GetGameId(m_Client);
    reservation.team = bot.GetTeam(m_Client);
    reservation.created = NavGame().GetGameMsec();
    reservation.expires = Utils::TimeAfter(reservation.created, 8000);
    float length = 0.f;
    // m_Solution holds the goal first, so counting down from the end walks the route from its
    // start.
    for (size_t i = m_Solution.size(); i-- > 0;)
    {
        if (reservation.nodes.size() >= 64)
            break;
        reservation.nodes.push_back(m_Solution[i]->GetUID());
        if (i == 0)
            break;
        length += (m_Solution[i - 1]->GetPosition() - m_Solution[i]->GetPosition()).Length();
        // The waypoint at which the length reaches 1024 is not reserved: with waypoints 400 apart
        // the sums are 400, 800 and 1200, and three are kept.
        if (length >= 1024.f)
            break;
    }
    // Without this the owner's earlier route would go on costing its team mates until it expired,
    // and twice where both routes meet.
    vkrRoutes.remove_if([&reservation](const VkrRouteReservation& r)
                        { return r.owner == reservation.owner; });
    vkrRoutes.push_back(reservation);
}

// Adds the solution to the path from start to goal and leaves m_Solution empty. The path is not
// cleared here, so points it already holds stay in front.
void PathPlannerWaypoint::GetPath(Path& path, int)
{
    INavClientBridge& bot = NavBot();
    const bool validated = m_Client && bot.UseValidatedWalkEntries(m_Client);
    if (validated && !m_Solution.empty())
        ReserveRoute();

    bool firstPass = true;
    while (!m_Solution.empty())
    {
        Waypoint* w = m_Solution.back();
        const size_t n = m_Solution.size();
        // The next two waypoints of the route; null once the goal is too near, which also rules
        // out the moves and recipes that need them.
        Waypoint* succ = n >= 2 ? m_Solution[n - 2] : nullptr;
        Waypoint* afterSucc = n >= 3 ? m_Solution[n - 3] : nullptr;
        const Vector3f pos = w->PathPosition();

        bool walkDrop = false, standJump = false, freeClimb = false;
        if (validated && succ)
        {
            const int succUid = static_cast<int>(succ->GetUID());
            // A special move belongs to one link: the mark counts only if its target is the
            // waypoint that follows on this route. Otherwise the same waypoint is passed as an
            // ordinary one.
            walkDrop = PropertyIsOne(w, "vkr_walk_drop") &&
                       WaypointPropertyInt(w, "vkr_walk_drop_target") == succUid;
            standJump = PropertyIsOne(w, "vkr_stand_jump") &&
                        WaypointPropertyInt(w, "vkr_stand_jump_target") == succUid;
            freeClimb = PropertyIsOne(w, "vkr_free_climb") &&
                        WaypointPropertyInt(w, "vkr_free_climb_target") == succUid;
        }
        NavFlags flags = w->GetNavigationFlags();

        Path::VkrDoorRecipe recipe = ReadDoorRecipe(w);
        // An entry recipe whose target is not the next waypoint loses its role, as the route turns
        // off before the door.
        if (recipe.Valid() && recipe.role == Path::DOOR_ROLE_ENTRY &&
            (!succ || recipe.target != static_cast<int>(succ->GetUID())))
            recipe.role = 0;
        if (recipe.Valid() && recipe.mode == Path::DOOR_MODE_LOCAL &&
            recipe.role == Path::DOOR_ROLE_USE)
        {
            bool keep = false;
            if (succ && afterSucc)
            {
                const Path::VkrDoorRecipe next = ReadDoorRecipe(succ);
                // A local use point needs the whole sequence of use, entry and far side. If its
                // target is 20, the next waypoint must be an entry for the same door with entry
                // 20, and that one's target must be the waypoint after it.
                keep = next.Valid() && next.role == Path::DOOR_ROLE_ENTRY &&
                       next.SameDoor(recipe) && next.entry == recipe.target &&
                       next.target == static_cast<int>(afterSucc->GetUID());
            }
            if (!keep)
                recipe.role = 0;
        }

        if (validated)
        {
            const bool doorRole =
                recipe.role == Path::DOOR_ROLE_ENTRY ||
                (recipe.mode == Path::DOOR_MODE_LOCAL && recipe.role == Path::DOOR_ROLE_USE);
            // Tests the raw property, so a waypoint marked for a door this route does not cross
            // loses its door flag, while an unmarked door waypoint keeps it. Only the local copy
            // of the flags changes.
            if (!w->GetPropertyMap().GetProperty("vkr_door_role").empty() && !doorRole)
                flags &= ~F_NAV_DOOR;
            if (PropertyIsOne(w, "vkr_stand_jump") && !standJump)
                flags &= ~NAV_JUMP_FLAGS_MASK;
            if (PropertyIsOne(w, "vkr_free_climb") && !freeClimb)
                flags &= ~F_NAV_CLIMB;
        }

        // Starts the path at the point of the first leg nearest to the client, so that it need not
        // go back to a waypoint it has already passed. A start with a path-through keeps its own
        // point.
        if (firstPass && succ && m_Client && w->m_OnPathThrough == 0)
        {
            firstPass = false;
            const Vector3f a = pos;
            const Vector3f b = succ->PathPosition();
            Vector3f d = b - a;
            const float length = d.Length();
            d = length <= kZeroTolerance ? Vector3f(0.f, 0.f, 0.f) : d / length;
            // Distance of the client along the leg: 50 on a leg of 200 gives fraction 0.25, and
            // radii of 100 and 60 then blend to 90. A leg of no length has a zero direction, so t
            // is 0 and the start stays.
            const float t = d.Dot(bot.GetPosition(m_Client) - a);
            Vector3f closest = a;
            float fraction = 0.f;
            if (t <= 0.f || length <= kEpsilon)
            {
            }
            else if (t >= length)
            {
                closest = b;
                fraction = 1.f;
            }
            else
            {
                closest = a + d * t;
                fraction = t / length;
            }
            bool accept = false;
            // A validated client gets the shortened start only if neither end needs a special move
            // and the walk to it is accepted. The path raise is taken off because the trace is
            // given positions at waypoint height.
            if (!validated)
                accept = true;
            else if (!walkDrop && !standJump && !freeClimb &&
                     !w->IsAnyFlagOn(NAV_SPECIAL_MOVEMENT_MASK) &&
                     !succ->IsAnyFlagOn(NAV_SPECIAL_MOVEMENT_MASK))
                accept = bot.TraceWalkTo(m_Client, closest - Vector3f(0.f, 0.f, PathLevelRaise()),
                                         w->GetNavigationFlags());
            if (fraction > 0.f && accept)
            {
                Path::PathPoint& pt = path.AddPt(
                    closest, w->GetRadius() + fraction * (succ->GetRadius() - w->GetRadius()));
                pt.m_NavFlags = w->GetNavigationFlags();
                pt.m_NavId = static_cast<int>(w->GetUID());
                m_Solution.pop_back();
                continue;
            }
        }
        firstPass = false;

        Path::PathPoint& pt = path.AddPt(pos, w->GetRadius());
        pt.m_NavFlags = flags;
        pt.m_VkrAscentRelease = PropertyIsOne(w, "vkr_ascent_release");
        pt.m_VkrAscentAlignment = PropertyIsOne(w, "vkr_ascent_alignment");
        pt.m_VkrWalkDrop = walkDrop;
        pt.m_VkrStandJump = standJump;
        pt.m_VkrFreeClimb = freeClimb;
        pt.m_VkrDoor = recipe;
        pt.m_OnPathThrough = w->m_OnPathThrough;
        pt.m_OnPathThroughParam = w->m_OnPathThroughParam;
        pt.m_NavId = static_cast<int>(w->GetUID());
        m_Solution.pop_back();
    }
}

// Reads a waypoint's door properties without judging whether a route uses them; GetPath does that.
// A null waypoint gives a default recipe.
Path::VkrDoorRecipe PathPlannerWaypoint::ReadDoorRecipe(const Waypoint* wp)
{
    Path::VkrDoorRecipe r;
    if (!wp)
        return r;
    const PropertyMap& props = wp->GetPropertyMap();
    const std::string role = props.GetProperty("vkr_door_role");
    r.marked = !role.empty();
    const std::string entity = props.GetProperty("vkr_door_entity");
    // A missing entity becomes -1, since atoi would turn the empty text into 0, a number an entity
    // could have.
    r.entity = entity.empty() ? -1 : std::atoi(entity.c_str());
    const std::string useEntity = props.GetProperty("vkr_door_use_entity");
    r.useEntity = useEntity.empty() ? -1 : std::atoi(useEntity.c_str());
    r.target = WaypointPropertyInt(wp, "vkr_door_target");
    r.team = WaypointPropertyInt(wp, "vkr_door_team");
    r.model = WaypointPropertyInt(wp, "vkr_door_model");
    r.useModel = WaypointPropertyInt(wp, "vkr_door_use_model");
    r.useNav = WaypointPropertyInt(wp, "vkr_door_use_nav");
    r.entry = WaypointPropertyInt(wp, "vkr_door_entry");
    const std::string mode = props.GetProperty("vkr_door_mode");
    // Mode and role may be given as a word or a number; atoi makes any other word 0.
    if (mode == "local")
        r.mode = Path::DOOR_MODE_LOCAL;
    else if (mode == "direct")
        r.mode = Path::DOOR_MODE_DIRECT;
    else if (mode == "button")
        r.mode = Path::DOOR_MODE_BUTTON;
    else
        r.mode = std::atoi(mode.c_str());
    if (role == "entry")
        r.role = Path::DOOR_ROLE_ENTRY;
    else if (role == "exit")
        r.role = Path::DOOR_ROLE_EXIT;
    else if (role == "use")
        r.role = Path::DOOR_ROLE_USE;
    else
        r.role = std::atoi(role.c_str());
    // Has to follow the reading of the mode, which would otherwise overwrite the 0 set for a
    // missing or malformed aim.
    if (!ParseAim(props.GetProperty("vkr_door_aim"), r.aim))
        r.mode = 0;
    return r;
}

// Finds a route of the fewest links, whatever their length. The path is cleared first and filled
// only after the last test, so it is empty whenever this returns false.
bool PathPlannerWaypoint::BuildDoorRoute(Client* client, int fromUid, int toUid, Path& path)
{
    path.Clear();
    if (m_WaypointList.empty())
        return false;
    Waypoint* from = GetWaypointByGUID(static_cast<uint32_t>(fromUid));
    Waypoint* to = GetWaypointByGUID(static_cast<uint32_t>(toUid));
    if (!to || !client || !from)
        return false;
    INavClientBridge& bot = NavBot();
    if (!bot.TraceWalkTo(client, from->GetPosition(), from->GetNavigationFlags()))
        return false;
    const NavFlags teamFlag = bot.GetTeamFlag(client);
    std::vector<Waypoint*> queue(1, from);
    std::map<Waypoint*, Waypoint*> parent;
    parent[from] = nullptr;
    // Entries stay in the queue and head moves on. Each waypoint is queued once, so a queue longer
    // than the waypoint list means links lead outside it, and the search stops.
    for (size_t head = 0; head < queue.size() && m_WaypointList.size() >= queue.size(); ++head)
    {
        Waypoint* current = queue[head];
        if (current == to)
            break;
        const Path::VkrDoorRecipe recipe = ReadDoorRecipe(current);
        const bool entry = recipe.Valid() && recipe.role == Path::DOOR_ROLE_ENTRY;
        for (const Waypoint::ConnectionInfo& link : current->GetConnections())
        {
            Waypoint* next = link.m_Connection;
            // A key in parent marks a waypoint as seen. The block mask is tested on current too,
            // so a start with such a flag leads nowhere.
            if (parent.count(next) || (link.m_ConnectionFlags & F_LNK_CLOSED) ||
                next->IsFlagOn(F_NAV_CLOSED) || current->IsAnyFlagOn(NAV_DOOR_ROUTE_BLOCK_MASK) ||
                next->IsAnyFlagOn(NAV_DOOR_ROUTE_BLOCK_MASK))
                continue;
            if (next->IsFlagOn(F_NAV_TEAMONLY) && !(next->GetNavigationFlags() & teamFlag))
                continue;
            // A refusal applies to this link only: next is not marked as seen, so another waypoint
            // may still lead to it.
            if (next->IsAnyFlagOn(m_CallbackFlags) &&
                !bot.NavCallback(client, next->GetNavigationFlags(), current, next))
                continue;
            // This link is the one that crosses the door, so the route has to find a way round it.
            if (entry && recipe.target == static_cast<int>(next->GetUID()))
                continue;
            parent[next] = current;
            queue.push_back(next);
        }
    }
    if (!parent.count(to))
        return false;
    std::vector<Waypoint*> route;
    // Walks back from the goal until the null parent of the start. A route of 500 waypoints
    // passes, one of 501 fails.
    for (Waypoint* wp = to; wp; wp = parent[wp])
    {
        route.push_back(wp);
        if (route.size() > 500)
            return false;
    }
    for (size_t i = route.size(); i-- > 0;)
    {
        Waypoint* wp = route[i];
        // Index 0 is the goal, whose radius of 2 makes the route end close to it instead of
        // anywhere within its own radius.
        Path::PathPoint& pt = path.AddPt(wp->PathPosition(), i == 0 ? 2.f : wp->GetRadius());
        pt.m_NavFlags = wp->GetNavigationFlags() & ~F_NAV_DOOR;
        pt.m_NavId = static_cast<int>(wp->GetUID());
    }
    return true;
}
