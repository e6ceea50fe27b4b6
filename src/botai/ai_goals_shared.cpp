// What both goal searches ask of a candidate: team bits and priorities of map entities, the
// travel time to a goal area, a dropped area centre and a planting point in a landmine area.
#include "ai_goals.h"
#include "ai_nodes.h"
#include "g_bot_utils.h"

kboolean BotGoalInactiveForTeam(const gentity_t* ent, int team)
{
    return team >= 0 && team < 32 && (ent->aiInactive & (1 << team)) ? ktrue : kfalse;
}

int BotGoalPriorityForTeam(const gentity_t* ent, int team)
{
    return team == TEAM_AXIS || team == TEAM_ALLIES ? ent->goalPriority[team - 1] : 0;
}

kboolean BotTriggerCarriesTeamFlag(const gentity_t* trigger, int team)
{
    return (team == TEAM_AXIS && (trigger->spawnflags & 1)) ||
                   (team == TEAM_ALLIES && (trigger->spawnflags & 2))
               ? ktrue
               : kfalse;
}

kboolean BotMineAreaOpen(const gentity_t* area, int team)
{
    const kboolean reserved = (team == TEAM_AXIS && (area->spawnflags & 2)) ||
                              (team == TEAM_ALLIES && (area->spawnflags & 1));
    return !reserved && area->count2 < area->count ? ktrue : kfalse;
}

int BotGoalTravelTime(bot_state_t* bs, int area)
{
    return trap_AAS_AreaTravelTimeToGoalArea(bs->areanum, bs->origin, area, bs->tfl);
}

void BotBoxCentre(const vec3_t mins, const vec3_t maxs, vec3_t centre)
{
    for (int i = 0; i < 3; i++)
        centre[i] = (mins[i] + maxs[i]) * 0.5f;
}

void BotDropAreaCentre(bot_state_t* bs, int area, vec3_t point)
{
    vec3_t centre, below;
    trap_AAS_AreaCenter(area, centre);
    VectorCopy(centre, below);
    below[2] -= 512;
    trace_t tr;
    trap_Trace(&tr, centre, bs->cur_ps.mins, bs->cur_ps.maxs, below, ENTITYNUM_NONE, 0x10001);
    VectorCopy(tr.endpos, point);
}

kboolean BotMinePoint(bot_state_t* bs, const gentity_t* area, bot_goal_t* goal)
{
    const float* base = BotNodeEntityOrigin(area->s.number);
    // four tries inside the area; a fifth point is still drawn and kept in the goal
    for (int attempt = 0; attempt < 5; attempt++)
    {
        vec3_t point;
        VectorAdd(base ? base : area->r.currentOrigin, area->pos3, point);
        point[0] += (float)(BotNodeCentredRandom() * area->r.absmax[0] * 0.25f);
        point[1] += (float)(BotNodeCentredRandom() * area->r.absmax[1] * 0.25f);
        VectorCopy(point, goal->origin);
        goal->areanum = BotPointAreaNum(bs->client, point);
        if (attempt < 4 && PointInBounds(point, area->r.absmin, area->r.absmax))
            return ktrue;
    }
    return kfalse;
}
