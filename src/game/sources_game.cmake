# The server module's own code.
set(GAME_SOURCES
    g_main.cpp
)
