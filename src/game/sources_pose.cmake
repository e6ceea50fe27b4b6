# Pose and presentation code: compiled into the server and client modules from
# the same source, so both compute bit-identical results.
set(POSE_SOURCES
)
