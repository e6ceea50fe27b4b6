# Shared game code: compiled into the server, client and menu modules.
set(BG_SOURCES
    bg_build.cpp
    bg_pmove.cpp
    bg_pmove_view.cpp
    bg_pmove_ground.cpp
    bg_pmove_speed.cpp
    bg_pmove_moves.cpp
    bg_slidemove.cpp
    bg_pmove_support.cpp
    bg_pmove_stubs_defs.cpp
    bg_pmove_stubs_weapon.cpp
    bg_pmove_stubs_host.cpp
)
