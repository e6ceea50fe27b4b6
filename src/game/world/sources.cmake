# World entities and map scripts (server module).
set(WORLD_SOURCES ${CMAKE_CURRENT_LIST_DIR}/g_stub_entities.cpp)
