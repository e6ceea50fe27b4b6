# vexabot_folder: the bot library and its game data gathered into one folder
# only its owner may write (${KVR_VEXABOT_FOLDER}), as the server's loader
# requires; `make run`, the bot benchmark and the soak load the bots from it.

set(KVR_VEXABOT_FOLDER ${CMAKE_BINARY_DIR}/vexa-bot)
file(GLOB_RECURSE KVR_VEXABOT_DATA CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/data/vexa-bot/nd/*)

add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/vexa-bot.stamp
    COMMAND ${CMAKE_COMMAND} -DLIBRARY=$<TARGET_FILE:vexabot_nd>
        -DDATA=${CMAKE_SOURCE_DIR}/data/vexa-bot/nd -DFOLDER=${KVR_VEXABOT_FOLDER}
        -P ${CMAKE_SOURCE_DIR}/cmake/GatherVexabot.cmake
    COMMAND ${CMAKE_COMMAND} -E touch ${CMAKE_BINARY_DIR}/vexa-bot.stamp
    DEPENDS vexabot_nd ${KVR_VEXABOT_DATA} ${CMAKE_SOURCE_DIR}/cmake/GatherVexabot.cmake
    COMMENT "Gathering the bot library and its data into ${KVR_VEXABOT_FOLDER}"
    VERBATIM)
add_custom_target(vexabot_folder DEPENDS ${CMAKE_BINARY_DIR}/vexa-bot.stamp)
