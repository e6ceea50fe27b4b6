// Stand-ins for swapping places with a bot and the accuracy rankings until they land.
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

void Cmd_SwapPlacesWithBot_f(gentity_t* ent, int botNum)
{
    (void)ent;
    (void)botNum;
}
