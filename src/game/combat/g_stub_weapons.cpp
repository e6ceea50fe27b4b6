// Stand-ins for weapons, ballistics and hit detection until that subsystem lands.
#include "g_combat.h"

// ---- called by clients in the world ----
