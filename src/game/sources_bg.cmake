# Shared game code: compiled into the server, client and menu modules.
set(BG_SOURCES
    bg_build.cpp
    bg_campaign_save.cpp
    bg_locations.cpp
    bg_misc_small.cpp
    bg_pc_parse.cpp
    bg_stubs_module_services.cpp
    k_info.cpp
    k_math.cpp
    k_parse.cpp
    k_string.cpp
)
