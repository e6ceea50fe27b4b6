// The player the movement rigs and the movement benchmark start from: a soldier
// of the default class standing up, at full health and stamina, in the air
// until the first move finds the ground.
#pragma once

#include <cstring>

#include "bg_pmove.h"

namespace movetest
{

// clears both records; the caller places the player
inline void SetUpDefaultPlayer(playerState_t& ps, pmoveExt_t& pmext, int commandTime)
{
    std::memset(&ps, 0, sizeof(ps));
    std::memset(&pmext, 0, sizeof(pmext));
    ps.commandTime = commandTime;
    ps.pm_type = PM_NORMAL;
    ps.gravity = 800;
    ps.speed = 320;
    ps.groundEntityNum = ENTITYNUM_NONE;
    VectorSet(ps.mins, -15, -15, -24);
    VectorSet(ps.maxs, 15, 15, 48);
    ps.crouchMaxZ = 24;
    ps.standViewHeight = 40;
    ps.crouchViewHeight = 16;
    ps.deadViewHeight = -16;
    ps.runSpeedScale = 0.8f;
    ps.sprintSpeedScale = 1.1f;
    ps.crouchSpeedScale = 0.25f;
    ps.viewheight = 40;
    ps.stats[STAT_HEALTH] = 100;
    ps.holdable[14] = ps.holdable[15] = 8000;
    ps.holdable[5] = ps.holdable[6] = 2000;
    pmext.sprintTime = 20000;
    pmext.airleft = 12000;
}

} // namespace movetest
