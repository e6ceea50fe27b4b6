# The built-in bot AI (server module; built with the server code in src/game).
set(BOTAI_SOURCES ${CMAKE_CURRENT_LIST_DIR}/g_stub_botai.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ai_main.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ai_defaults.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ai_debug.cpp)
