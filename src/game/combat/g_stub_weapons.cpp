// Stand-ins for weapons, ballistics and hit detection until that subsystem lands.
#include "g_combat.h"

// ---- called by clients in the world ----

void Weapon_Engineer(gentity_t* ent)
{
    (void)ent;
}

// no constructibles are in the game yet
void AutoBuildConstruction(gentity_t* constructible)
{
    (void)constructible;
}
