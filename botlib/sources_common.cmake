# Bot library services, core, navigation, behaviour and bindings (Common/, ND/).
set(BOTLIB_COMMON_SOURCES
    Common/BotExports.cpp
)
