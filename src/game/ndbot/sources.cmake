# Server bots and the bridge to the bot library (server module).
set(NDBOT_SOURCES ${CMAKE_CURRENT_LIST_DIR}/g_stub_bots.cpp)
