# Bot library services, core, navigation, behaviour and bindings (Common/, ND/).
set(BOTLIB_COMMON_SOURCES
    Common/BotExports.cpp
    Common/BotCoreStubs.cpp
    Common/Diagnostics.cpp
    Common/File.cpp
    Common/FileSystem.cpp
    Common/Folders.cpp
    Common/KeyValueIni.cpp
    Common/Logger.cpp
    Common/NameHash.cpp
    Common/Options.cpp
    Common/RegexMatch.cpp
    Common/TextUtils.cpp
    Common/Timer.cpp
)
