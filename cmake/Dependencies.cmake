# Libraries from Debian packages, found through pkg-config or CMake's own modules.
find_package(PkgConfig REQUIRED)
pkg_check_modules(LUA REQUIRED IMPORTED_TARGET lua5.4)
pkg_check_modules(SQLITE3 REQUIRED IMPORTED_TARGET sqlite3)
find_package(ZLIB REQUIRED)
find_package(Boost REQUIRED)
find_package(Threads REQUIRED)

# PhysicsFS: the system package natively, an unpacked sysroot when cross building
if(KVR_PHYSFS_SYSROOT)
    find_path(PHYSFS_INCLUDE_DIR physfs.h PATHS ${KVR_PHYSFS_SYSROOT}/usr/include NO_DEFAULT_PATH)
    find_library(PHYSFS_LIBRARY physfs
        PATHS ${KVR_PHYSFS_SYSROOT}/usr/lib/${CMAKE_LIBRARY_ARCHITECTURE} NO_DEFAULT_PATH)
    if(NOT PHYSFS_INCLUDE_DIR OR NOT PHYSFS_LIBRARY)
        message(FATAL_ERROR "PhysicsFS not found in ${KVR_PHYSFS_SYSROOT}")
    endif()
    add_library(kvr_physfs INTERFACE)
    target_include_directories(kvr_physfs SYSTEM INTERFACE ${PHYSFS_INCLUDE_DIR})
    target_link_libraries(kvr_physfs INTERFACE ${PHYSFS_LIBRARY})
else()
    pkg_check_modules(PHYSFS REQUIRED IMPORTED_TARGET physfs)
    add_library(kvr_physfs INTERFACE)
    target_link_libraries(kvr_physfs INTERFACE PkgConfig::PHYSFS)
endif()

# Wild Magic 5: headers in include/libwildmagic, libraries per part
find_path(WM5_INCLUDE_DIR Wm5Vector3.h PATH_SUFFIXES libwildmagic REQUIRED)
find_library(WM5_CORE_LIBRARY Wm5Core REQUIRED)
find_library(WM5_MATH_LIBRARY Wm5Mathematics REQUIRED)
add_library(kvr_wildmagic INTERFACE)
target_include_directories(kvr_wildmagic SYSTEM INTERFACE ${WM5_INCLUDE_DIR})
target_link_libraries(kvr_wildmagic INTERFACE ${WM5_MATH_LIBRARY} ${WM5_CORE_LIBRARY})
