# The server module's own code.
set(GAME_SOURCES
    g_main.cpp
    g_print.cpp
    g_stubs_level.cpp
    g_syscalls.cpp
)
