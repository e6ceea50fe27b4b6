# Bot navigation: waypoint graph, files, planner, searches and paths.
set(BOTLIB_NAVIGATION_SOURCES
    Navigation/CompactSearch.cpp
    Navigation/EntityConnections.cpp
    Navigation/GoalDirectedSearch.cpp
    Navigation/NavigationManager.cpp
    Navigation/NearestWaypoint.cpp
    Navigation/Path.cpp
    Navigation/PathPlannerWaypoint.cpp
    Navigation/RouteBuilding.cpp
    Navigation/SearchGraph.cpp
    Navigation/Waypoint.cpp
    Navigation/WaypointSearch.cpp
    Navigation/WaypointSerializer.cpp
    Navigation/WaypointStore.cpp
    Navigation/WpScriptClass.cpp
)
