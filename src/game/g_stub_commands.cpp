// Stand-ins for team choice and following, the accuracy rankings, and weapon
// and gear loading until they land.
#include "g_cmds.h"

void Cmd_Team_f(gentity_t* ent, unsigned dwCommand, kboolean fValue)
{
    (void)ent;
    (void)dwCommand;
    (void)fValue;
}

void Cmd_Follow_f(gentity_t* ent, unsigned dwCommand, kboolean fValue)
{
    (void)ent;
    (void)dwCommand;
    (void)fValue;
}

void Cmd_FollowCycle_f(gentity_t* ent, int dir)
{
    (void)ent;
    (void)dir;
}

void Cmd_ResetSetup_f(gentity_t* ent)
{
    (void)ent;
}

void StopFollowing(gentity_t* ent)
{
    (void)ent;
}

void G_UpdateSpawnCounts(void) {}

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

void G_LoadGearDef(void) {}
void G_LoadWeaponDef(void) {}
