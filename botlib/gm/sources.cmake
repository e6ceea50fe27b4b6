# The script language (gm/): paths relative to botlib/.
set(BOTLIB_GM_SOURCES
    gm/gmByteCodeGen.cpp
    gm/gmCodeGen.cpp
    gm/gmCodeTree.cpp
    gm/gmCrc32.cpp
    gm/gmExecuteKinds.cpp
    gm/gmFunctionObject.cpp
    gm/gmGarbageCollector.cpp
    gm/gmLog.cpp
    gm/gmMachine.cpp
    gm/gmMachineCompile.cpp
    gm/gmMachineThreads.cpp
    gm/gmMem.cpp
    gm/gmObject.cpp
    gm/gmOperators.cpp
    gm/gmScanner.cpp
    gm/gmStream.cpp
    gm/gmStringTable.cpp
    gm/gmMachineLibs.cpp
    gm/gmTableObject.cpp
    gm/gmThread.cpp
    gm/gmThreadExecute.cpp
    gm/gmThreadFrames.cpp
    gm/gmVariable.cpp
)
# Libraries and the native bridge.
list(APPEND BOTLIB_GM_SOURCES
    gm/gmCall.cpp
    gm/gmGCRoot.cpp
    gm/gmLibHooks.cpp
    gm/gmMachineLib.cpp
    gm/gmSchemaLib.cpp
    gm/gmStringLib.cpp
    gm/gmVec3.cpp
    gm/gmVector3Lib.cpp
    gm/gmCompileBridge.cpp
)
# The interpreter's handlers each end in their own jump to the next one; GCC would otherwise
# merge those jumps into one shared jump, which predicts far worse.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    set_source_files_properties(gm/gmThreadExecute.cpp PROPERTIES
        COMPILE_OPTIONS "-fno-crossjumping;-fno-gcse")
endif()
