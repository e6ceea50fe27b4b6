// The script object "Wp" of user type "_Wp": waypoint lookups, links, flags,
// blockable checks and reloads for scripts.
#include "PathPlannerWaypoint.h"

#include "EngineInterface.h"
#include "NavigationManager.h"
#include "gmLibHelpers.h"
#include "gmMachine.h"
#include "gmTableObject.h"
#include "gmThread.h"
#include "gmbinder2.h"

#include <limits>

namespace
{
typedef gmBind2::Class<PathPlannerWaypoint> WpClass;

// the current planner when it is the waypoint planner
PathPlannerWaypoint* WaypointPlanner()
{
    PathPlannerBase* planner = NavigationManager::GetInstance()->GetCurrentPathPlanner();
    // The type is checked before the cast, since the current planner may be of another kind.
    // Callers have to handle null.
    return planner && planner->GetPlannerType() == NAVID_WP
               ? static_cast<PathPlannerWaypoint*>(planner)
               : nullptr;
}

// Fills a script table with a snapshot of the waypoint; changing the table later does not change
// the waypoint. An unnamed waypoint gets no name key, and flags that are off have no key in the
// flags table.
void SetWaypointDataInTable(gmMachine* machine, gmTableObject* table, const Waypoint* wp)
{
    // The sub-tables are attached to the outer table only once filled, so a collection in between
    // could free them while nothing refers to them.
    DisableGCInScope gcOff(machine);
    const Vector3f& p = wp->GetPosition();
    const Vector3f& f = wp->GetFacing();
    table->Set(machine, "position", gmVariable(p.X(), p.Y(), p.Z()));
    table->Set(machine, "facing", gmVariable(f.X(), f.Y(), f.Z()));
    // Scripts have signed integers, so a UID above 2147483647 shows as negative: 4294967295
    // becomes -1. The lookups cast back to unsigned and find the same waypoint.
    table->Set(machine, "guid", gmVariable(static_cast<int>(wp->GetUID())));
    table->Set(machine, "radius", gmVariable(wp->GetRadius()));
    if (!wp->GetName().empty())
        table->Set(machine, "name", wp->GetName().c_str());
    gmTableObject* flags = machine->AllocTableObject();
    if (PathPlannerWaypoint* planner = WaypointPlanner())
        for (const auto& named : planner->GetNavFlagNames())
            if (wp->GetNavigationFlags() & named.second)
                flags->Set(machine, named.first.c_str(), gmVariable(1));
    table->Set(machine, "flags", gmVariable(flags));
    gmTableObject* props = machine->AllocTableObject();
    for (const auto& kv : wp->GetPropertyMap().GetProperties())
        props->Set(machine, kv.first.c_str(), kv.second.c_str());
    table->Set(machine, "property", gmVariable(props));
    gmTableObject* links = machine->AllocTableObject();
    int index = 0;
    // Links are given as UIDs under keys from 0, not as nested tables, because waypoints can link
    // back to each other.
    for (const Waypoint::ConnectionInfo& link : wp->GetConnections())
        links->Set(machine, index++, gmVariable(static_cast<int>(link.m_Connection->GetUID())));
    table->Set(machine, "connections", gmVariable(links));
}

// Nothing refers to the new table yet, so the caller has to push it or store it in another table
// right away.
gmTableObject* NewDataTable(gmThread* a_thread, const Waypoint* wp)
{
    gmTableObject* table = a_thread->GetMachine()->AllocTableObject();
    SetWaypointDataInTable(a_thread->GetMachine(), table, wp);
    return table;
}

// Pushes 1 and fills the caller's table when a waypoint has the name; otherwise pushes 0 and
// leaves the table as it was.
int gmfGetWaypointByName(gmThread* a_thread)
{
    GM_CHECK_NUM_PARAMS(2);
    GM_CHECK_STRING_PARAM(name, 0);
    GM_CHECK_TABLE_PARAM(table, 1);
    PathPlannerWaypoint* planner = WaypointPlanner();
    const Waypoint* wp = planner ? planner->GetWaypointByName(name) : nullptr;
    if (wp)
        SetWaypointDataInTable(a_thread->GetMachine(), table, wp);
    a_thread->PushInt(wp ? 1 : 0);
    return GM_OK;
}

int gmfGetWaypointByGUID(gmThread* a_thread)
{
    GM_CHECK_NUM_PARAMS(2);
    GM_CHECK_INT_PARAM(uid, 0);
    GM_CHECK_TABLE_PARAM(table, 1);
    PathPlannerWaypoint* planner = WaypointPlanner();
    const Waypoint* wp = planner ? planner->GetWaypointByGUID(static_cast<uint32_t>(uid)) : nullptr;
    if (wp)
        SetWaypointDataInTable(a_thread->GetMachine(), table, wp);
    a_thread->PushInt(wp ? 1 : 0);
    return GM_OK;
}

// Links one way, from the first UID to the second. An unknown UID gives a null waypoint, which
// _ConnectWaypoints refuses, so the script gets 0 just as for a link that already exists.
int gmfConnect(gmThread* a_thread)
{
    GM_CHECK_NUM_PARAMS(2);
    GM_CHECK_INT_PARAM(from, 0);
    GM_CHECK_INT_PARAM(to, 1);
    PathPlannerWaypoint* planner = WaypointPlanner();
    bool added = false;
    if (planner)
        added = planner->_ConnectWaypoints(planner->GetWaypointByGUID(static_cast<uint32_t>(from)),
                                           planner->GetWaypointByGUID(static_cast<uint32_t>(to)));
    a_thread->PushInt(added ? 1 : 0);
    return GM_OK;
}

// Removes only the link in the given direction and pushes 0 when there was none.
int gmfDisconnect(gmThread* a_thread)
{
    GM_CHECK_NUM_PARAMS(2);
    GM_CHECK_INT_PARAM(from, 0);
    GM_CHECK_INT_PARAM(to, 1);
    PathPlannerWaypoint* planner = WaypointPlanner();
    bool removed = false;
    if (planner)
        removed =
            planner->_DisConnectWaypoints(planner->GetWaypointByGUID(static_cast<uint32_t>(from)),
                                          planner->GetWaypointByGUID(static_cast<uint32_t>(to)));
    a_thread->PushInt(removed ? 1 : 0);
    return GM_OK;
}

// Keeps F_NAV_TEAMONLY on exactly while some team flag is on. gmfGetClosestWaypoint looks at the
// team flags only when F_NAV_TEAMONLY is set, so a team flag without it would have no effect
// there.
void ApplyTeamRule(Waypoint* wp)
{
    if (wp->IsAnyFlagOn(F_NAV_TEAM_ALL))
        wp->AddFlag(F_NAV_TEAMONLY);
    else
        wp->RemoveFlag(F_NAV_TEAM_ALL | F_NAV_TEAMONLY);
}

// Sets or clears flags on the waypoints chosen by name, pattern or UID. All parameters are checked
// before the first waypoint is changed, so a call that raises an exception changes nothing. It
// pushes no result.
int gmfSetWaypointFlag(gmThread* a_thread)
{
    GM_CHECK_NUM_PARAMS(3);
    gmLog& log = a_thread->GetMachine()->GetLog();
    PathPlannerWaypoint* planner = WaypointPlanner();
    if (!planner)
    {
        log.LogEntry("Wrong Path Planner");
        return GM_EXCEPTION;
    }
    PathPlannerWaypoint::WaypointList selected;
    const gmVariable& which = a_thread->Param(0);
    if (which.IsString())
        planner->SelectWaypoints(a_thread->ParamString(0), selected);
    else if (which.IsInt())
    {
        if (Waypoint* wp = planner->GetWaypointByGUID(static_cast<uint32_t>(which.GetInt())))
            selected.push_back(wp);
    }
    // Also reached when param 0 is neither a string nor an integer, as nothing is selected then.
    if (selected.empty())
    {
        log.LogEntry("Invalid Waypoint specified in param 0");
        return GM_EXCEPTION;
    }
    NavFlags flags = 0;
    const gmVariable& names = a_thread->Param(1);
    if (names.IsString())
    {
        if (!planner->GetNavFlagByName(a_thread->ParamString(1), flags))
        {
            log.LogEntry("Invalid navigation flag %s", a_thread->ParamString(1));
            return GM_EXCEPTION;
        }
    }
    else if (gmTableObject* table = names.GetTableObjectSafe())
    {
        // The table's values are the flag names and its keys are ignored. The flags are combined,
        // and one unknown name rejects the whole call.
        gmTableIterator it;
        for (gmTableNode* node = table->GetFirst(it); node; node = table->GetNext(it))
        {
            const gmVariable value = node->GetValue();
            const char* name = value.GetCStringSafe("");
            NavFlags one = 0;
            if (!planner->GetNavFlagByName(name, one))
            {
                log.LogEntry("Invalid navigation flag %s", name);
                return GM_EXCEPTION;
            }
            flags |= one;
        }
    }
    else
    {
        log.LogEntry("expecting param 1 as string or table");
        return GM_EXCEPTION;
    }
    GM_CHECK_INT_PARAM(enable, 2);
    const bool blockable = (flags & PathPlannerWaypoint::m_BlockableMask) != 0;
    for (Waypoint* wp : selected)
    {
        if (enable)
            wp->AddFlag(flags);
        else
        {
            // The flag has to be off before ClearBlockable runs, since that returns at once while
            // the waypoint still has a blockable flag.
            wp->RemoveFlag(flags);
            if (blockable)
                planner->ClearBlockable(wp);
        }
        ApplyTeamRule(wp);
    }
    // Rebuilt once, after the loop, because ClearBlockable finds the closed links through the old
    // list.
    if (blockable)
        planner->BuildBlockableList();
    return GM_OK;
}

// Stores one data table per waypoint under keys from 0, in list order. The caller's table is not
// emptied first, and stays untouched when the waypoint planner is not in use.
int gmfGetAllWaypoints(gmThread* a_thread)
{
    GM_CHECK_NUM_PARAMS(1);
    GM_CHECK_TABLE_PARAM(table, 0);
    if (PathPlannerWaypoint* planner = WaypointPlanner())
    {
        int index = 0;
        for (const Waypoint* wp : planner->GetWaypointList())
            table->Set(a_thread->GetMachine(), index++, gmVariable(NewDataTable(a_thread, wp)));
    }
    return GM_OK;
}

// Scans all waypoints for the one nearest to a position and pushes its data table, or null when
// the planner is not ready or no waypoint passes the filters.
int gmfGetClosestWaypoint(gmThread* a_thread)
{
    GM_CHECK_NUM_PARAMS(1);
    float x, y, z;
    if (!gmCheckParam(a_thread, 0, GM_VEC3, "vec3"))
        return GM_EXCEPTION;
    a_thread->ParamVector(0, x, y, z);
    if (!gmCheckOptionalParam(a_thread, 1, GM_INT) || !gmCheckOptionalParam(a_thread, 2, GM_INT))
        return GM_EXCEPTION;
    const int team = a_thread->ParamInt(1, 0);
    // Bit 1 admits closed waypoints and bit 2 skips those without outgoing links. The default 1
    // admits both closed and unlinked ones; 2 wants open and linked, 3 linked whether closed or
    // not.
    const int options = a_thread->ParamType(2) == GM_INT ? a_thread->ParamInt(2) : 1;
    PathPlannerWaypoint* planner = WaypointPlanner();
    if (!planner || !planner->IsReady())
    {
        a_thread->PushNull();
        return GM_OK;
    }
    const Vector3f pos(x, y, z);
    const Waypoint* best = nullptr;
    float bestSq = std::numeric_limits<float>::max();
    for (const Waypoint* wp : planner->GetWaypointList())
    {
        if (!(options & 1) && wp->IsFlagOn(F_NAV_CLOSED))
            continue;
        if ((options & 2) && wp->GetConnections().empty())
            continue;
        // The team is a mask of flag bits, not a team number, and 0 turns the filter off. The cast
        // through 32 unsigned bits keeps a negative script integer from being sign-extended into
        // the upper half of the 64-bit flags.
        if (wp->IsFlagOn(F_NAV_TEAMONLY) && team != 0 &&
            !(static_cast<NavFlags>(static_cast<uint32_t>(team)) & wp->GetNavigationFlags()))
            continue;
        const float d = (wp->GetPosition() - pos).SquaredLength();
        // Squared distances order the same way as distances and need no root. On a tie the earlier
        // waypoint in the list stays.
        if (d < bestSq)
        {
            bestSq = d;
            best = wp;
        }
    }
    if (best)
        a_thread->PushTable(NewDataTable(a_thread, best));
    else
        a_thread->PushNull();
    return GM_OK;
}

// Pushes the number of links reopened, so 0 means none changed, while null means there is no
// waypoint planner.
int gmfCheckBlockable(gmThread* a_thread)
{
    if (PathPlannerWaypoint* planner = WaypointPlanner())
        a_thread->PushInt(planner->CheckBlockable());
    else
        a_thread->PushNull();
    return GM_OK;
}

int gmfLoad(gmThread* a_thread)
{
    if (!gmCheckOptionalParam(a_thread, 0, GM_STRING))
        return GM_EXCEPTION;
    // Uses the planner wrapped by the script object itself, not the current planner. It is null
    // once ReleaseScriptObject has run, and the call then raises a script exception.
    PathPlannerWaypoint* planner = WpClass::GetNative(a_thread);
    if (!planner)
    {
        a_thread->GetMachine()->GetLog().LogEntry("Script function on null %s object", "_Wp");
        return GM_EXCEPTION;
    }
    bool loaded;
    if (a_thread->ParamType(0) == GM_STRING)
        loaded = planner->Load(std::string(a_thread->ParamString(0)), true);
    else
        loaded = planner->Load(true);
    a_thread->PushInt(loaded ? 1 : 0);
    return GM_OK;
}

int gmfIsWaypointViewOn(gmThread* a_thread)
{
    PathPlannerWaypoint* planner = WpClass::GetNative(a_thread);
    if (!planner)
    {
        a_thread->GetMachine()->GetLog().LogEntry("Script function on null %s object", "_Wp");
        return GM_EXCEPTION;
    }
    a_thread->PushInt(planner->IsViewOn() ? 1 : 0);
    return GM_OK;
}
} // namespace

// Tries the text as an exact name and only when that finds nothing as a pattern. The list should
// be empty on entry: matches are appended, and earlier entries would keep the pattern from being
// tried.
void PathPlannerWaypoint::SelectWaypoints(const std::string& name, WaypointList& out) const
{
    GetWaypointsByName(name, out);
    if (out.empty())
        GetWaypointsByExpr(name, out);
}

// Registers the type and its functions, then publishes this planner as the global Wp. The type
// comes first because the wrapped object is of that type.
void PathPlannerWaypoint::RegisterScriptFunctions(gmMachine* machine)
{
    if (!machine)
        return;
    WpClass("_Wp", machine, true)
        .func(gmfGetWaypointByName, "GetWaypointByName")
        .func(gmfGetWaypointByGUID, "GetWaypointByGUID")
        .func(gmfConnect, "Connect")
        .func(gmfDisconnect, "Disconnect")
        .func(gmfSetWaypointFlag, "SetWaypointFlag")
        .func(gmfGetAllWaypoints, "GetAllWaypoints")
        .func(gmfGetClosestWaypoint, "GetClosestWaypoint")
        .func(gmfCheckBlockable, "CheckBlockable")
        .func(gmfLoad, "Load")
        .func(gmfIsWaypointViewOn, "IsWaypointViewOn");
    // The reference is kept so that ReleaseScriptObject can later cut the object off from the
    // planner.
    m_WpRef = WpClass::WrapObject(machine, this, true);
    machine->GetGlobals()->Set(machine, "Wp", gmVariable(m_WpRef.Resolve()));
}

void PathPlannerWaypoint::ReleaseScriptObject()
{
    // the script side may outlive the planner: it must not reach it any more
    WpClass::NullifyUserObject(m_WpRef);
    // Dropped last, as the object is needed to clear its pointer; from here on the garbage
    // collector may free it once no script holds it.
    m_WpRef = gmGCRoot<gmUserObject>();
}
