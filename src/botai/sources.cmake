# The built-in bot AI (server module; built with the server code in src/game).
set(BOTAI_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/ai_main.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ai_defaults.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ai_debug.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ai_names.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ai_autonomy.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ai_areas.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ai_spots.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ai_voicechat.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ai_team.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ai_script.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ai_script_actions.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ai_nodes.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ai_nodes_support.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ai_nodes_spots.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ai_nodes_defend.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ai_nodes_battle.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ai_nodes_movement.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ai_nodes_engineer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ai_goals_emergency.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ai_goals_shared.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ai_goals_list.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ai_goals_ordered.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ai_perception.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ai_weapons.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ai_attack.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ai_combatmove.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ai_classes.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ai_dmq3.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ai_cmd.cpp)
# the bot tests replace the default node, the special-goal search and the charge test of the
# nodes' callers with linker wraps, which reach only calls from other object files
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/ai_dmq3.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ai_weapons.cpp PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
