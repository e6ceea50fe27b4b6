// Stand-ins for the remaining level-start pieces next to clients in the world
// (entity teams, player classes) until they land.
#include "g_local.h"

void G_FindTeams(void) {}
