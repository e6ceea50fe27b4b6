# The four shared libraries the host loads, named per ABI.

set(KVR_OUT_DIR ${CMAKE_BINARY_DIR}/out)

function(kvr_export_only target map)
    target_link_options(${target} PRIVATE
        -Wl,--version-script=${CMAKE_SOURCE_DIR}/cmake/exports/${map}
        -Wl,--exclude-libs,ALL -Wl,--no-undefined)
    set_target_properties(${target} PROPERTIES LINK_DEPENDS
        ${CMAKE_SOURCE_DIR}/cmake/exports/${map})
endfunction()

# kvr_game_module(<target> <base name>): lib<base>.mp.android.<abi>.so exporting dllEntry and vmMain
function(kvr_game_module target base)
    set_target_properties(${target} PROPERTIES
        PREFIX "lib" OUTPUT_NAME "${base}.mp.android.${KVR_ABI}" SUFFIX ".so"
        LIBRARY_OUTPUT_DIRECTORY ${KVR_OUT_DIR})
    kvr_export_only(${target} game_module.map)
endfunction()

# the bot library: vexabot_nd.android.<abi>.so exporting its two entry points
function(kvr_bot_library target)
    set_target_properties(${target} PROPERTIES
        PREFIX "" OUTPUT_NAME "vexabot_nd.android.${KVR_ABI}" SUFFIX ".so"
        LIBRARY_OUTPUT_DIRECTORY ${KVR_OUT_DIR})
    kvr_export_only(${target} botlib.map)
endfunction()

# kvr_module_copy(<target> <switch> <sources...>): one module's compiled copy of shared source
function(kvr_module_copy target switch)
    add_library(${target} OBJECT ${ARGN})
    target_compile_definitions(${target} PUBLIC ${switch}=1)
    target_link_libraries(${target} PUBLIC kvr_compat)
endfunction()
