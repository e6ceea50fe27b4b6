// The host's own copy of the pose library (see host_pose.h). The system headers come first so
// that the sources' own includes of them are already done outside the namespace.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "k_ext.h"

#include "host_pose.h"

namespace hostpose
{
#include "bg_vkr_pose_trig.cpp"
#include "vkr_pose_math_assets.cpp"
#include "vkr_pose_math_eval.cpp"
#include "vkr_pose_math_surfaces.cpp"
} // namespace hostpose
