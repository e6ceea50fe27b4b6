# Pose and presentation code: compiled into the server and client modules from
# the same source, so both compute bit-identical results.
set(POSE_SOURCES
    bg_vkr_pose_trig.cpp
    bg_vkr_pose_clock.cpp
    bg_vkr_pose_presentation.cpp
    bg_vkr_pose_presentation_axes.cpp
    bg_vkr_pose_character.cpp
    bg_vkr_pose_origin.cpp
    vkr_pose_math_assets.cpp
    vkr_pose_math_surfaces.cpp
    vkr_pose_math_eval.cpp
    vkr_pose_math_skin.cpp
)
list(TRANSFORM POSE_SOURCES PREPEND ${CMAKE_CURRENT_LIST_DIR}/)
