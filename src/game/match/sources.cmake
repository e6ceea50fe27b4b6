# Match control, administration and the Lua host (server module).
set(MATCH_SOURCES ${CMAKE_CURRENT_LIST_DIR}/g_stub_match.cpp)
