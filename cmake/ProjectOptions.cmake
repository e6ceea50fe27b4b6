# Compiler settings shared by every target.
find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
    set(CMAKE_C_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
endif()

# unity (jumbo) builds: a few large sources per target compile much faster
option(KVR_UNITY_BUILD "compile sources in unity batches" ON)
set(CMAKE_UNITY_BUILD ${KVR_UNITY_BUILD})
set(CMAKE_UNITY_BUILD_BATCH_SIZE 16)

add_compile_options(-Wall -Wextra
    # a fused multiply-add happens only where the code writes fmaf/fmal
    -ffp-contract=off
    -fvisibility=hidden -fvisibility-inlines-hidden)

# every undefined-behaviour report is fatal; a float converted to an integer it cannot hold
# is not part of gcc's "undefined" group and is named on its own
if(KVR_SANITIZE)
    add_compile_options(-fsanitize=address,undefined,float-cast-overflow
                        -fno-sanitize-recover=undefined,float-cast-overflow
                        -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined,float-cast-overflow)
endif()

# the fuzz build (make fuzz, clang): every object carries libFuzzer's coverage counters
if(KVR_FUZZ)
    add_compile_options(-fsanitize=fuzzer-no-link)
    # clang finds <quadmath.h> only in GCC's own header folder: that header alone, copied
    execute_process(COMMAND gcc -print-file-name=include OUTPUT_VARIABLE KVR_GCC_INCLUDE
                    OUTPUT_STRIP_TRAILING_WHITESPACE)
    file(COPY ${KVR_GCC_INCLUDE}/quadmath.h ${KVR_GCC_INCLUDE}/quadmath_weak.h
         DESTINATION ${CMAKE_BINARY_DIR}/quadmath)
    include_directories(AFTER SYSTEM ${CMAKE_BINARY_DIR}/quadmath)
endif()

if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(arm|aarch64)")
    # GCC's notes on its 7.1 parameter-passing change: nothing here links with older code
    add_compile_options(-Wno-psabi)
endif()
