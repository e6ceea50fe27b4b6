# Weapons, ballistics and hit detection (server module).
set(COMBAT_SOURCES ${CMAKE_CURRENT_LIST_DIR}/g_stub_weapons.cpp)
