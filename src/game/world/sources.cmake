# World entities and map scripts (server module).
set(WORLD_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/g_stub_entities.cpp
    ${CMAKE_CURRENT_LIST_DIR}/g_mover_push.cpp
    ${CMAKE_CURRENT_LIST_DIR}/g_mover.cpp
    ${CMAKE_CURRENT_LIST_DIR}/g_mover_doors.cpp
    ${CMAKE_CURRENT_LIST_DIR}/g_mover_train.cpp
    ${CMAKE_CURRENT_LIST_DIR}/g_mover_brushes.cpp
    ${CMAKE_CURRENT_LIST_DIR}/g_script.cpp
    ${CMAKE_CURRENT_LIST_DIR}/g_script_run.cpp
    ${CMAKE_CURRENT_LIST_DIR}/g_script_actions.cpp)
