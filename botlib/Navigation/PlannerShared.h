// What the planner's units share: the bridges to the bot and the game, the
// waypoint property readers, and the link rules every search applies (team,
// closed, veto; posture cost and route spreading). The searches inline these
// in their inner loops, so they live here, defined once.
#pragma once

#include "NavigationManager.h"
#include "PathPlannerWaypoint.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace PlannerShared
{
const float kZeroTolerance = 1e-06f;
const float kEpsilon = std::numeric_limits<float>::epsilon();
// positions beyond this keep every length and sum of lengths far from overflow
const float kModerateCoordinate = 1e12f;
const double kNoRoute = std::numeric_limits<double>::infinity();

inline INavClientBridge& NavBot()
{
    return NavigationManager::GetInstance()->ClientBridge();
}

inline INavGameBridge& NavGame()
{
    return NavigationManager::GetInstance()->GameBridge();
}

inline bool PropertyIsOne(const Waypoint* wp, const char* name)
{
    return wp->GetPropertyMap().GetProperty(name) == "1";
}

inline int WaypointPropertyInt(const Waypoint* wp, const char* name)
{
    return std::atoi(wp->GetPropertyMap().GetProperty(name).c_str());
}
} // namespace PlannerShared

inline float PathPlannerWaypoint::RouteFactor(uint32_t uid) const
{
    if (vkrRouteOwner < 0)
        return 1.f;
    float base = 1.f;
    std::map<uint32_t, float>::const_iterator it = vkrRouteCosts.find(uid);
    if (it != vkrRouteCosts.end())
        base = 1.f + std::min(it->second, 1.2f);
    const uint32_t h =
        (uid * 0x9E3779B1u) ^ ((static_cast<uint32_t>(vkrRouteOwner) + 1u) * 0x85EBCA77u);
    return base + static_cast<float>(h % 101u) * 0.0015f;
}

// the link rules of the searches on the target's flags: team, infiltrator,
// closed and the bot's own veto, in this order (the veto is asked only when
// the others pass)
inline bool PathPlannerWaypoint::LinkPasses(NavFlags nextFlags, uint32_t linkFlags, NavFlags team,
                                            INavClientBridge& bot, const Waypoint* current,
                                            const Waypoint* next) const
{
    if ((nextFlags & F_NAV_TEAMONLY) && team != 0 && (nextFlags & team) == 0)
    {
        const bool infiltrator = (nextFlags & F_NAV_INFILTRATOR) && m_Client &&
                                 !(nextFlags & F_NAV_CLOSED) &&
                                 ((bot.GetRoleMask(m_Client) >> ROLE_INFILTRATOR) & 1u);
        if (!infiltrator)
            return false;
    }
    if ((nextFlags & F_NAV_CLOSED) || (linkFlags & F_LNK_CLOSED))
        return false;
    return !((nextFlags & m_CallbackFlags) && m_Client &&
             !bot.NavCallback(m_Client, nextFlags, current, next));
}

// what a link adds to the cost: nothing for a teleport, else its length
// raised for the target's posture and the route spreading; never less than
// the length, since both factors are at least 1
inline float PathPlannerWaypoint::LinkCost(float length, NavFlags nextFlags, uint32_t nextUid,
                                           uint32_t linkFlags) const
{
    const float spread = vkrRouteOwner < 0 ? 1.f : RouteFactor(nextUid);
    return PostureCost(length, nextFlags, linkFlags) * spread;
}

// the cost above before the route spreading: (length x posture) x spread
// rounds as length x posture x spread does
inline float PathPlannerWaypoint::PostureCost(float length, NavFlags nextFlags, uint32_t linkFlags)
{
    if (linkFlags & F_LNK_TELEPORT)
        return 0.f;
    float posture = 1.f;
    if (nextFlags & F_NAV_PRONE)
        posture = 3.8f;
    else if (nextFlags & F_NAV_CROUCH)
        posture = 3.2f;
    else if (nextFlags & F_NAV_SNEAK)
        posture = 2.f;
    return length * posture;
}

// the straight-line distance to the nearest goal
inline float PathPlannerWaypoint::GoalDistance(const Vector3f& pos) const
{
    float best = std::numeric_limits<float>::max();
    for (const Vector3f& t : m_EstimateGoals)
        best = std::min(best, (pos - t).SquaredLength());
    return std::sqrt(best);
}

// the link rules on the copy: only a link marked as one the rules may
// refuse is asked about
inline bool PathPlannerWaypoint::LinkAllowed(uint32_t l, NavFlags team, INavClientBridge& bot,
                                             int current) const
{
    const GraphSummary& g = m_GraphSummary;
    const SearchLink& link = g.links[l];
    return !link.ruled || LinkPasses(g.nodes[link.target].flags, g.linkFlags[l], team, bot,
                                     m_WaypointList[size_t(current)], m_WaypointList[link.target]);
}

// LinkCost on the copy: the stored cost times the route factor, which is 1
// (and leaves the cost as it is) without a route owner
inline float PathPlannerWaypoint::SpreadCost(const SearchLink& link) const
{
    if (vkrRouteOwner < 0)
        return link.weight;
    return link.weight * RouteFactor(m_GraphSummary.nodes[link.target].uid);
}
