# Bot navigation: waypoint graph, files, planner, searches and paths.
set(BOTLIB_NAVIGATION_SOURCES
    Navigation/NavigationManager.cpp
    Navigation/Path.cpp
    Navigation/PathPlannerWaypoint.cpp
    Navigation/Waypoint.cpp
    Navigation/WaypointSerializer.cpp
    Navigation/WpScriptClass.cpp
)
