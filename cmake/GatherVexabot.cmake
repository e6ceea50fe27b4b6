# cmake -DLIBRARY=<.so> -DDATA=<nd folder> -DFOLDER=<dest> -P GatherVexabot.cmake
# Makes FOLDER afresh: the library and an nd/ copy of DATA, nothing writable
# by group or others (the loader refuses such a folder or file).
foreach(var LIBRARY DATA FOLDER)
    if(NOT ${var})
        message(FATAL_ERROR "GatherVexabot: ${var} not given")
    endif()
endforeach()
if(NOT IS_ABSOLUTE "${FOLDER}")
    message(FATAL_ERROR "GatherVexabot: FOLDER must be absolute: ${FOLDER}")
endif()

set(owner_dir OWNER_READ OWNER_WRITE OWNER_EXECUTE)
set(shared_dir ${owner_dir} GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

file(REMOVE_RECURSE "${FOLDER}")
file(MAKE_DIRECTORY "${FOLDER}")
file(CHMOD "${FOLDER}" DIRECTORY_PERMISSIONS ${owner_dir})
file(COPY "${LIBRARY}" DESTINATION "${FOLDER}"
    FILE_PERMISSIONS ${shared_dir})
file(COPY "${DATA}" DESTINATION "${FOLDER}"
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
    DIRECTORY_PERMISSIONS ${shared_dir})
