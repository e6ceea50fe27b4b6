// A waypoint file of any version (its first byte) through the planner's load, as the library
// loads a map's navigation; then a path search over what was loaded.
#include <cstdlib>
#include <memory>

#include "NavigationManager.h"
#include "PathPlannerWaypoint.h"
#include "Waypoint.h"
#include "fuzz_botlib.h"
#include "fuzz_target.h"

namespace
{
class QuietGame : public INavGameBridge
{
  public:
    void DispatchGlobalEvent(const MessageHelper&) override {}
    int GetGameMsec() const override { return 1000; }
};

// the planner, made again when a game of the library (another target) has removed it
PathPlannerWaypoint* Planner()
{
    NavigationManager* navigation = NavigationManager::GetInstance();
    if (!navigation->GetCurrentPathPlanner())
    {
        fuzzBotlib::start();
        navigation->SetClientBridge(std::make_shared<INavClientBridge>());
        navigation->SetGameBridge(std::make_shared<QuietGame>());
        if (!navigation->CreatePathPlanner(NAVID_WP))
            abort();
    }
    return static_cast<PathPlannerWaypoint*>(navigation->GetCurrentPathPlanner());
}
} // namespace

KVR_FUZZ_TARGET(waypoints)
{
    PathPlannerWaypoint* planner = Planner();
    fuzzBotlib::writeFile("nav/fuzz.way", data, size);
    Waypoint::m_NextUID = 1;
    if (planner->Load("fuzz", true))
    {
        const auto& list = planner->GetWaypointList();
        if (list.size() >= 2)
            planner->PlanPathToGoal(nullptr, list.front()->GetPosition(),
                                    list.back()->GetPosition(), 0);
    }
    planner->Unload();
    return 0;
}
