// Stand-in for leaving a mounted gun until it lands.
#include "g_cmds.h"

void G_LeaveTank(gentity_t* ent, kboolean position)
{
    (void)ent;
    (void)position;
}
