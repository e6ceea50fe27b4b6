// Stand-ins for match control, administration and the Lua host until that
// subsystem lands.
#include "g_local.h"
