// The base game's goal manager: waypoints flagged as goal spots become map
// goals of the matching type.
#pragma once

#include "BotSubsystems.h"

class ND_GoalManager : public GoalManager
{
  public:
    enum
    {
        MaxWaypointGoals = 10
    };
    // becomes the goal manager
    ND_GoalManager();
    ~ND_GoalManager() override;
    void CheckWaypointForGoal(Waypoint* wp, BitFlag64 used) override;
    // the goal definitions of the waypoint's flags, in a fixed order; at most max
    static int WaypointGoalDefinitions(const Waypoint* wp, MapGoalDef* definitions, int max);
};
