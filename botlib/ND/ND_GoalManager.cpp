// The base game's goal manager (see ND_GoalManager.h).
#include "ND_GoalManager.h"

#include "Waypoint.h"

// Turns the goal-spot flags of waypoints into map goals. For a waypoint under check, its flags are
// matched against a fixed table, each match becomes a definition with a Type, and these are
// registered before the base class makes its own check.
ND_GoalManager::ND_GoalManager()
{
    m_Instance = this;
}

ND_GoalManager::~ND_GoalManager()
{
    Shutdown();
    // A manager built later has taken the pointer over, and then it must stay.
    if (m_Instance == this)
        m_Instance = nullptr;
}

int ND_GoalManager::WaypointGoalDefinitions(const Waypoint* wp, MapGoalDef* definitions, int max)
{
    static const struct
    {
        NavFlags flag;
        const char* type;
    } goalSpots[] = {{F_ND_NAV_MG42SPOT, "MOBILEMG42"},
                     {F_ND_NAV_MORTAR, "MOBILEMORTAR"},
                     {F_ND_NAV_ARTSPOT, "CALLARTILLERY"},
                     {F_ND_NAV_ARTYTARGET_S, "ARTILLERY_S"},
                     {F_ND_NAV_ARTYTARGET_D, "ARTILLERY_D"},
                     {F_ND_NAV_MINEAREA, "PLANTMINE"},
                     {F_ND_NAV_CAPPOINT, "cappoint"},
                     {F_ND_NAV_FLAMETHROWER, "FLAME"},
                     {F_ND_NAV_PANZER, "PANZER"}};
    int count = 0;
    if (!wp)
        return 0;
    for (const auto& spot : goalSpots)
    {
        if (count >= max)
            break;
        if (!wp->IsFlagOn(spot.flag))
            continue;
        // The caller's array may hold properties from earlier use.
        definitions[count].Props.Reset();
        definitions[count].Props.SetString("Type", spot.type);
        ++count;
    }
    return count;
}

void ND_GoalManager::CheckWaypointForGoal(Waypoint* wp, BitFlag64 used)
{
    // The table has nine rows, so ten slots hold a waypoint with every flag.
    MapGoalDef definitions[MaxWaypointGoals];
    const int count = WaypointGoalDefinitions(wp, definitions, MaxWaypointGoals);
    RegisterWaypointGoals(wp, definitions, count);
    GoalManager::CheckWaypointForGoal(wp, used);
}
