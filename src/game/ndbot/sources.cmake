# Server bots and the bridge to the bot library (server module).
set(NDBOT_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/g_stub_bots.cpp
    ${CMAKE_CURRENT_LIST_DIR}/g_bot_utils.cpp
    ${CMAKE_CURRENT_LIST_DIR}/g_bot_clients.cpp
    ${CMAKE_CURRENT_LIST_DIR}/g_bot_markers.cpp
    ${CMAKE_CURRENT_LIST_DIR}/g_bot_nodes.cpp
    ${CMAKE_CURRENT_LIST_DIR}/g_bot_nodebot.cpp
    ${CMAKE_CURRENT_LIST_DIR}/g_bot_nodebot_combat.cpp
    ${CMAKE_CURRENT_LIST_DIR}/g_bot_visibility.cpp
    ${CMAKE_CURRENT_LIST_DIR}/g_bot_targets.cpp
    ${CMAKE_CURRENT_LIST_DIR}/g_vexabot_loader.cpp
    ${CMAKE_CURRENT_LIST_DIR}/g_vexabot_handles.cpp
    ${CMAKE_CURRENT_LIST_DIR}/g_vexabot_bridge.cpp
    ${CMAKE_CURRENT_LIST_DIR}/g_vexabot_interface.cpp
    ${CMAKE_CURRENT_LIST_DIR}/g_vexabot_queries.cpp
    ${CMAKE_CURRENT_LIST_DIR}/g_vexabot_flags.cpp
    ${CMAKE_CURRENT_LIST_DIR}/g_vexabot_classify.cpp
    ${CMAKE_CURRENT_LIST_DIR}/g_vexabot_messages.cpp
    ${CMAKE_CURRENT_LIST_DIR}/g_vexabot_stats.cpp
    ${CMAKE_CURRENT_LIST_DIR}/g_vexabot_goals.cpp
    ${CMAKE_CURRENT_LIST_DIR}/g_vexabot_events.cpp
    ${CMAKE_CURRENT_LIST_DIR}/g_vexabot_doors.cpp
    ${CMAKE_CURRENT_LIST_DIR}/g_vexabot_objectives.cpp
    ${CMAKE_CURRENT_LIST_DIR}/g_vexabot_loadout.cpp
    ${CMAKE_CURRENT_LIST_DIR}/g_vexabot_nav.cpp
    # the boundary records' own code, compiled by both sides
    ${PROJECT_SOURCE_DIR}/botlib/Common/BotTypes.cpp)
