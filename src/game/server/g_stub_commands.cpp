// Stand-ins for leaving a mounted gun and the accuracy rankings until they land.
#include "g_cmds.h"

void G_weaponStatsLeaders_cmd(gentity_t* ent, kboolean doTop, kboolean doWindow)
{
    (void)ent;
    (void)doTop;
    (void)doWindow;
}

void G_weaponRankings_cmd(gentity_t* ent, unsigned dwCommand, kboolean state)
{
    (void)ent;
    (void)dwCommand;
    (void)state;
}

void G_LeaveTank(gentity_t* ent, kboolean position)
{
    (void)ent;
    (void)position;
}

void Cmd_SwapPlacesWithBot_f(gentity_t* ent, int botNum)
{
    (void)ent;
    (void)botNum;
}
