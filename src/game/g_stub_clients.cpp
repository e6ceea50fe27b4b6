// Stand-ins for the remaining level-start pieces next to clients in the world
// (location and environment targets, scanners, entity teams, player classes)
// until they land.
#include "g_local.h"

G_DEFINE_SPAWN_STUB(SP_target_location)
G_DEFINE_SPAWN_STUB(SP_target_environment)
G_DEFINE_SPAWN_STUB(SP_info_scanner)

void G_FindTeams(void) {}
void G_RegisterPlayerClasses(void) {}
