# Shared game code: compiled into the server, client and menu modules.
set(BG_SOURCES
    bg_build.cpp
)
