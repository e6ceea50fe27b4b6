# The script language (gm/): paths relative to botlib/.
set(BOTLIB_GM_SOURCES
    gm/gmCrc32.cpp
    gm/gmFunctionObject.cpp
    gm/gmGarbageCollector.cpp
    gm/gmLog.cpp
    gm/gmMachine.cpp
    gm/gmMem.cpp
    gm/gmObject.cpp
    gm/gmStubs.cpp
    gm/gmTableObject.cpp
    gm/gmVariable.cpp
)
