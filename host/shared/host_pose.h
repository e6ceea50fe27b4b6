// The pose library's readers and bone evaluation as the stand-in renderer uses them to pose
// the character meshes: compiled once more for the host inside the namespace hostpose, since
// tests link the host beside the module cores that carry their own copy.
#pragma once

#include <cstddef>
#include <cstdint>

namespace hostpose
{
#include "vkr_pose_math.h"
}
