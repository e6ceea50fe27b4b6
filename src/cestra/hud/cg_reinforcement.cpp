// Time to the next reinforcement wave of a side, as the panels and messages show it.
#include "cg_commandmap.h"
#include "cg_deploy.h"
#include "cg_hud.h"

extern vmCvar_t cg_redlimbotime, cg_bluelimbotime;

namespace
{
int reinforcementTeam(kboolean menu)
{
    bool localValid = cg.clientNum >= 0 && cg.clientNum < MAX_CLIENTS;
    if (menu || !cg.snap)
    {
        int team = localValid ? cgs.clientinfo[cg.clientNum].team : TEAM_SPECTATOR;
        return team == TEAM_SPECTATOR ? CG_LimboPanel_GetTeam() : team;
    }
    return cg.snap->ps.persistant[PERS_TEAM];
}
} // namespace

// seconds to the next wave plus one; a side without a wave interval reads 0
float CG_CalculateReinfTime_Float(kboolean menu)
{
    int team = reinforcementTeam(menu);
    int interval = team == TEAM_AXIS ? cg_redlimbotime.integer : cg_bluelimbotime.integer;
    if (interval <= 0)
        return 0;
    int offset = team >= 0 && team < 4 ? cgs.aReinfOffset[team] : 0;
    int t = (int)((unsigned)cg.time + (unsigned)offset - (unsigned)cgs.levelStartTime);
    // up to twice the interval, which the server may send as large as an int holds
    long long value = (long long)interval - t % interval;
    return (float)value * 0.001f + 1;
}

int CG_CalculateReinfTime(kboolean menu)
{
    return (int)CG_CalculateReinfTime_Float(menu);
}
