# Weapons, ballistics and hit detection (server module).
set(COMBAT_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/g_weapon.cpp
    ${CMAKE_CURRENT_LIST_DIR}/g_bullet.cpp
    ${CMAKE_CURRENT_LIST_DIR}/g_bullet_trace.cpp
    ${CMAKE_CURRENT_LIST_DIR}/g_bullet_material.cpp
    ${CMAKE_CURRENT_LIST_DIR}/g_antilag.cpp
    ${CMAKE_CURRENT_LIST_DIR}/g_scratch.cpp
    ${CMAKE_CURRENT_LIST_DIR}/g_weapon_stats.cpp
    ${CMAKE_CURRENT_LIST_DIR}/g_damage.cpp
    ${CMAKE_CURRENT_LIST_DIR}/g_damage_regions.cpp
    ${CMAKE_CURRENT_LIST_DIR}/g_radius_damage.cpp
    ${CMAKE_CURRENT_LIST_DIR}/g_death.cpp
    ${CMAKE_CURRENT_LIST_DIR}/g_missile.cpp
    ${CMAKE_CURRENT_LIST_DIR}/g_launchers.cpp
    ${CMAKE_CURRENT_LIST_DIR}/g_explosives.cpp
    ${CMAKE_CURRENT_LIST_DIR}/g_engineer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/g_engineer_tool.cpp
    ${CMAKE_CURRENT_LIST_DIR}/g_support.cpp
    ${CMAKE_CURRENT_LIST_DIR}/g_fire_support.cpp
    ${CMAKE_CURRENT_LIST_DIR}/g_flamethrower.cpp
    ${CMAKE_CURRENT_LIST_DIR}/g_mounted_guns.cpp
    ${CMAKE_CURRENT_LIST_DIR}/g_vkr_hit_debug.cpp
    ${CMAKE_CURRENT_LIST_DIR}/g_vkr_presentation.cpp
    ${CMAKE_CURRENT_LIST_DIR}/g_vkr_pose.cpp
    ${CMAKE_CURRENT_LIST_DIR}/g_vkr_pose_clients.cpp
    ${CMAKE_CURRENT_LIST_DIR}/g_vkr_pose_trace.cpp)
# the pose service stays in objects of its own: the presentation tests set its
# answers through the linker's --wrap, which sees only calls between objects
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/g_vkr_pose.cpp
    ${CMAKE_CURRENT_LIST_DIR}/g_vkr_pose_clients.cpp
    ${CMAKE_CURRENT_LIST_DIR}/g_vkr_pose_trace.cpp
    PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
