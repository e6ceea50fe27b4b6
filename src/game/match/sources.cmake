# Match control, administration and the Lua host (server module).
set(MATCH_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/g_match.cpp
    ${CMAKE_CURRENT_LIST_DIR}/g_ipfilter.cpp
    ${CMAKE_CURRENT_LIST_DIR}/g_svcmds.cpp
    ${CMAKE_CURRENT_LIST_DIR}/g_referee.cpp
    ${CMAKE_CURRENT_LIST_DIR}/g_votes.cpp
    ${CMAKE_CURRENT_LIST_DIR}/g_team.cpp
    ${CMAKE_CURRENT_LIST_DIR}/g_geoip.cpp
    ${CMAKE_CURRENT_LIST_DIR}/g_stats.cpp
    ${CMAKE_CURRENT_LIST_DIR}/g_skill_stats.cpp
    ${CMAKE_CURRENT_LIST_DIR}/vkr_lua.cpp
    ${CMAKE_CURRENT_LIST_DIR}/vkr_lua_modules.cpp
    ${CMAKE_CURRENT_LIST_DIR}/vkr_lua_files.cpp
    ${CMAKE_CURRENT_LIST_DIR}/vkr_lua_entities.cpp
    ${CMAKE_CURRENT_LIST_DIR}/vkr_lua_admin.cpp
    ${CMAKE_CURRENT_LIST_DIR}/vkr_lua_sql.cpp
    ${CMAKE_CURRENT_LIST_DIR}/g_stub_match.cpp)
