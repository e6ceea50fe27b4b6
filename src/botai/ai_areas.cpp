// Areas of the host navigation for points and entities, goals for entities, the ignore list
// of goals, travel times and small entity tests.
#include <cstring>
#include <utility>

#include "ai_areas.h"
#include "ai_autonomy.h"
#include "g_bot_utils.h"
#include "g_clients.h"

// The size of the mark array below; AreaUsable() keeps area numbers inside it.
#define MAX_NAV_AREAS     65536
#define LADDER_FLAG       4 // pm_flags of a client on a ladder
#define NAV_TRACE_MASK    0x10001
// BotGetArea() treats numbers from here on as server entities and those below as game entities.
#define MAX_SERVER_ENTITY 1024

// Marks the areas already tried in one search, so that wider boxes do not trace to them again.
// BotPointAreaNum() clears it; any other caller of BotFirstReachabilityArea() meets the marks left
// since then.
static unsigned char botCheckedAreas[MAX_NAV_AREAS];

// ---- areas of points

static kboolean AreaUsable(int area)
{
    // Area 0 means no area. The upper bound protects the indexing of botCheckedAreas.
    return area > 0 && area < MAX_NAV_AREAS ? ktrue : kfalse;
}

static void AreaPoint(int area, vec3_t point)
{
    // Prefers the area's waypoint and falls back to its centre when it has none.
    if (!trap_AAS_AreaWaypoint(area, point))
        trap_AAS_AreaCenter(area, point);
}

// Picks a reachable area from the list to which a trace from `origin` gets through. Without
// distCheck the first such area wins, so the list's order decides; with it the lowest score wins.
// Returns 0 when none qualifies.
int BotFirstReachabilityArea(int entnum, vec3_t origin, int* areas, int numareas,
                             kboolean distCheck)
{
    vec3_t mins = {0, 0, 0}, maxs = {0, 0, 0};
    if (entnum >= 0 && entnum < MAX_CLIENTS)
    {
        VectorCopy(playerMins, mins);
        // Lifts the bottom of the player's box by 18 units, so that low obstacles do not block the
        // trace. Numbers outside the client range trace a point.
        mins[2] += 18;
        VectorCopy(playerMaxs, maxs);
    }
    int best = 0;
    float bestScore = 0;
    for (int i = 0; i < numareas; i++)
    {
        const int area = areas[i];
        if (!AreaUsable(area) || botCheckedAreas[area])
            continue;
        // Marked before the tests, so an area refused once stays refused for the rest of the
        // search.
        botCheckedAreas[area] = 1;
        if (!trap_AAS_AreaReachability(area))
            continue;
        vec3_t point;
        AreaPoint(area, point);
        trace_t tr;
        trap_Trace(&tr, origin, mins, maxs, point, -1, NAV_TRACE_MASK);
        // Nearly the whole way has to be clear, except that a trace starting in solid is let
        // through.
        if (!(tr.fraction > 0.99f) && !tr.startsolid)
            continue;
        if (!distCheck)
            return area;
        // Height weighs far more than distance: a point 10 straight up scores 10 + 320 = 330, one
        // 100 away on the level 100, and one 10 straight down -310, which wins.
        const float score = Distance(origin, point) + 32.0f * (point[2] - origin[2]);
        // Scores can be negative, so `best` being 0, not the score, tells that nothing has been
        // chosen yet.
        if (!best || score < bestScore)
        {
            best = area;
            bestScore = score;
        }
    }
    return best;
}

int BotFirstLadderArea(int entnum, int* areas, int numareas)
{
    (void)entnum;
    // Neither reachability nor a clear way is asked of a ladder area; the first in the list is
    // taken.
    for (int i = 0; i < numareas; i++)
        if (AreaUsable(areas[i]) && trap_AAS_AreaLadder(areas[i]))
            return areas[i];
    return 0;
}

static int BoxAreas(const vec3_t mins, const vec3_t maxs, int* areas)
{
    int count = trap_AAS_BBoxAreas((float*)mins, (float*)maxs, areas, BOT_MAX_AREA_LIST);
    // Keeps the count within 0 and the list's size, so the loops over it stay inside the array.
    return count < 0 ? 0 : (count > BOT_MAX_AREA_LIST ? BOT_MAX_AREA_LIST : count);
}

static int AreaOfBoxAround(int entnum, vec3_t origin, float horizontal, float below, float above)
{
    vec3_t mins, maxs;
    VectorSet(mins, origin[0] - horizontal, origin[1] - horizontal, origin[2] - below);
    VectorSet(maxs, origin[0] + horizontal, origin[1] + horizontal, origin[2] + above);
    int areas[BOT_MAX_AREA_LIST];
    const int count = BoxAreas(mins, maxs, areas);
    // Distances are compared here, so the best area in the box is taken, not the first listed.
    return BotFirstReachabilityArea(entnum, origin, areas, count, ktrue);
}

static int LadderArea(vec3_t origin, int pointArea)
{
    // The area at the point itself goes first; only then is a box of 16 by 16 by 8 units around it
    // searched.
    if (AreaUsable(pointArea) && trap_AAS_AreaLadder(pointArea))
        return pointArea;
    vec3_t mins, maxs;
    VectorSet(mins, origin[0] - 8, origin[1] - 8, origin[2] - 4);
    VectorSet(maxs, origin[0] + 8, origin[1] + 8, origin[2] + 4);
    int areas[BOT_MAX_AREA_LIST];
    const int count = BoxAreas(mins, maxs, areas);
    // An entry of 0 ends the list early.
    for (int i = 0; i < count && areas[i]; i++)
        if (AreaUsable(areas[i]) && trap_AAS_AreaLadder(areas[i]))
            return areas[i];
    return 0;
}

// the widening searches when nothing close by is reachable
static int AreaOfSurroundings(int entnum, vec3_t origin)
{
    if (entnum >= 0 && entnum < MAX_GENTITIES)
    {
        gentity_t* ent = &g_entities[entnum];
        // A client's own bounds are tried before the wider boxes, which start from the bare
        // origin.
        if (ent->inuse && ent->client)
        {
            int areas[BOT_MAX_AREA_LIST];
            const int count = BoxAreas(ent->r.absmin, ent->r.absmax, areas);
            if (int area = BotFirstReachabilityArea(entnum, origin, areas, count, ktrue))
                return area;
        }
    }
    // Half widths of the boxes, so the first is 51.2 units across. The height stays at 60 below
    // and 80 above, and areas marked by a narrower box are not tried again in a wider one.
    static const float widths[] = {25.6f, 140.8f, 256.0f};
    for (float width : widths)
        if (int area = AreaOfBoxAround(entnum, origin, width, 60, 80))
            return area;
    return 0;
}

static int SearchPointArea(int entnum, vec3_t origin)
{
    // The searches run from cheap and exact to wide: the area at the point, those on a vertical
    // line through it, a small box, then the surroundings. The first to find an area ends the
    // search.
    const int pointArea = trap_AAS_PointAreaNum(origin);
    gentity_t* ent = entnum >= 0 && entnum < MAX_GENTITIES ? &g_entities[entnum] : nullptr;
    gclient_t* client = ent && entnum < MAX_CLIENTS ? ent->client : nullptr;
    // On a ladder a ladder area is preferred even over a reachable area at the point, and the
    // vertical line and the small box are left out.
    if (client && (client->ps.pm_flags & LADDER_FLAG))
    {
        if (int area = LadderArea(origin, pointArea))
            return area;
        if (AreaUsable(pointArea) && trap_AAS_AreaReachability(pointArea))
            return pointArea;
        return AreaOfSurroundings(entnum, origin);
    }
    if (AreaUsable(pointArea) && trap_AAS_AreaReachability(pointArea))
        return pointArea;

    vec3_t bottom, top;
    VectorCopy(origin, bottom);
    // The line runs from 30 units under the origin up to it, or up to the eyes for a client in
    // use.
    bottom[2] -= 30;
    VectorCopy(origin, top);
    if (client && ent->inuse)
        top[2] += (float)client->ps.viewheight;
    int areas[BOT_MAX_AREA_LIST];
    int count = trap_AAS_TraceAreas(bottom, top, areas, nullptr, BOT_MAX_AREA_LIST);
    count = count < 0 ? 0 : (count > BOT_MAX_AREA_LIST ? BOT_MAX_AREA_LIST : count);
    // Takes the first fitting area in the order the line trace lists them, without comparing
    // distances.
    if (int area = BotFirstReachabilityArea(entnum, origin, areas, count, kfalse))
        return area;
    if (int area = AreaOfBoxAround(entnum, origin, 4, 4, 4))
        return area;
    return AreaOfSurroundings(entnum, origin);
}

int BotPointAreaNum(int entnum, vec3_t origin)
{
    gentity_t* ent = entnum >= 0 && entnum < MAX_GENTITIES ? &g_entities[entnum] : nullptr;
    // Each entity remembers one position and its area, and the search is repeated only when the
    // origin differs. An entnum of -1 has no such memory and searches each time.
    if (ent && VectorCompare(ent->botAreaPos, origin))
        return ent->botAreaNum;
    // The marks of the last search must go first, or areas tried then would be skipped now.
    memset(botCheckedAreas, 0, sizeof(botCheckedAreas));
    const int area = SearchPointArea(entnum, origin);
    if (ent)
    {
        VectorCopy(origin, ent->botAreaPos);
        // A result of 0 is remembered too, so a failed search is not repeated until the origin
        // changes.
        ent->botAreaNum = area;
    }
    return area;
}

// ---- areas of boxes and entities

static int TravelTimeFromBot(bot_state_t* bs, int area, vec3_t point)
{
    (void)point;
    // Callers may pass an area of 0: an unusable area on either end gives 0, which they read as no
    // way there.
    if (!AreaUsable(bs->areanum) || !AreaUsable(area))
        return 0;
    return trap_AAS_AreaTravelTimeToGoalArea(bs->areanum, bs->origin, area, bs->tfl);
}

// Returns the area nearest to the centre of the box to which the bot has a travel time. The areas
// are sorted by distance first, so travel times are asked only until one succeeds. At most 64
// areas are looked at.
int BotReachableBBoxAreaNum(bot_state_t* bs, vec3_t absmin, vec3_t absmax)
{
    int areas[64];
    int count = trap_AAS_BBoxAreas(absmin, absmax, areas, 64);
    count = count < 0 ? 0 : (count > 64 ? 64 : count);
    vec3_t centre;
    VectorAdd(absmin, absmax, centre);
    VectorScale(centre, 0.5f, centre);
    float distances[64];
    for (int i = 0; i < count; i++)
    {
        vec3_t point;
        AreaPoint(areas[i], point);
        // Squared distances put the areas in the same order and save the square root.
        distances[i] = DistanceSquared(point, centre);
    }
    // nearest first; the sort keeps equal distances in their order
    for (int i = 1; i < count; i++)
        for (int j = i; j > 0 && distances[j] < distances[j - 1]; j--)
        {
            // Both arrays are swapped together to keep each distance with its area. Distances 9,
            // 4, 1 go through 4, 9, 1 and 4, 1, 9 to 1, 4, 9.
            std::swap(distances[j], distances[j - 1]);
            std::swap(areas[j], areas[j - 1]);
        }
    for (int i = 0; i < count; i++)
    {
        if (distances[i] == 0)
            continue;
        if (TravelTimeFromBot(bs, areas[i], nullptr))
            return areas[i];
    }
    return 0;
}

int BotGetArea(int entnum)
{
    if (entnum >= MAX_SERVER_ENTITY)
    {
        g_serverEntity_t* sent = GetServerEntity(entnum);
        if (!sent)
            return 0;
        // An areaNum of -1 means not looked up yet. The result is stored even when it is 0, so the
        // search runs once until something sets -1 again.
        if (sent->areaNum == -1)
            sent->areaNum = BotPointAreaNum(-1, sent->origin);
        return sent->areaNum;
    }
    if (entnum < 0)
        return 0;
    // A bot's state already carries its area, so no search is made for it.
    if (entnum < level.maxclients && entnum < MAX_BOTSTATES && botstates[entnum].inuse)
        return botstates[entnum].areanum;
    gentity_t* ent = &g_entities[entnum];
    float* origin = BotGetOrigin(entnum);
    // This memory is apart from the one in BotPointAreaNum(), which other callers may fill with a
    // different point for the same entity.
    if (VectorCompare(origin, ent->botGetAreaPos))
        return ent->botGetAreaNum;
    VectorCopy(origin, ent->botGetAreaPos);
    ent->botGetAreaNum = BotPointAreaNum(entnum, origin);
    return ent->botGetAreaNum;
}

void BotClearGoal(bot_goal_t* goal)
{
    memset(goal, 0, sizeof(*goal));
    // Entity 0 is a valid number, so an empty goal needs -1 here.
    goal->entitynum = -1;
}

static kboolean TriggerContactPoint(bot_state_t* bs, gentity_t* ent, vec3_t point)
{
    vec3_t mins, maxs;
    VectorAdd(point, bs->cur_ps.mins, mins);
    VectorAdd(point, bs->cur_ps.maxs, maxs);
    // First tries the bot's box at the point as given; `point` is left unchanged when that already
    // touches the trigger.
    if (trap_EntityContactCapsule(mins, maxs, ent))
        return ktrue;
    vec3_t below;
    VectorAdd(ent->r.absmin, ent->r.absmax, below);
    VectorScale(below, 0.5f, below);
    // Otherwise the box is swept from the point toward a spot 512 units under the trigger's
    // centre, and the place where it stops is tested. Only if that touches is `point` moved there.
    below[2] -= 512;
    trace_t tr;
    trap_Trace(&tr, point, bs->cur_ps.mins, bs->cur_ps.maxs, below, bs->client, NAV_TRACE_MASK);
    VectorAdd(tr.endpos, bs->cur_ps.mins, mins);
    VectorAdd(tr.endpos, bs->cur_ps.maxs, maxs);
    if (!trap_EntityContactCapsule(mins, maxs, ent))
        return kfalse;
    VectorCopy(tr.endpos, point);
    return ktrue;
}

// Fills `goal` with a place from which the bot can reach the entity and returns 1, or returns 0.
// Failures before BotClearGoal() leave the goal as it was; later ones leave it cleared.
int BotGetReachableEntityArea(bot_state_t* bs, int entityNum, bot_goal_t* goal)
{
    if (entityNum < 0 || entityNum >= MAX_GENTITIES)
        return 0;
    gentity_t* ent = &g_entities[entityNum];
    int area;
    // 256 is 16 squared, measured over the diagonal: a cube of 10 gives 300 and is searched as a
    // box, a cube of 8 gives 192 and uses the entity's own area.
    if (DistanceSquared(ent->r.absmin, ent->r.absmax) > 256)
    {
        area = BotReachableBBoxAreaNum(bs, ent->r.absmin, ent->r.absmax);
        if (!area)
        {
            vec3_t raised;
            VectorCopy(ent->r.absmax, raised);
            // The second try reaches 32 units higher, for areas that lie just above the entity.
            raised[2] += 32;
            area = BotReachableBBoxAreaNum(bs, ent->r.absmin, raised);
        }
        if (!area)
            return 0;
    }
    else
    {
        area = BotGetArea(entityNum);
    }
    // This also catches an area of 0 from BotGetArea(), for which the travel time is 0.
    if (TravelTimeFromBot(bs, area, nullptr) <= 0)
        return 0;
    BotClearGoal(goal);
    vec3_t point;
    AreaPoint(area, point);
    // Being in the right area is not enough for a trigger; the bot's box has to touch it.
    if (ent->r.contents & CONTENTS_TRIGGER)
    {
        vec3_t contact;
        VectorCopy(point, contact);
        if (!TriggerContactPoint(bs, ent, contact))
            return 0;
        if (!VectorCompare(contact, point))
        {
            VectorCopy(contact, point);
            // The contact point was moved, so the area found earlier may no longer hold it and is
            // looked up again.
            area = BotPointAreaNum(bs->client, point);
            if (!area)
                return 0;
        }
    }
    VectorCopy(point, goal->origin);
    goal->areanum = area;
    VectorCopy(bs->cur_ps.mins, goal->mins);
    VectorCopy(bs->cur_ps.maxs, goal->maxs);
    goal->flags = 4;
    goal->entitynum = entityNum;
    return 1;
}

// ---- goals

static kboolean GameEntityGoal(bot_state_t* bs, int entityNum, bot_goal_t* goal)
{
    gentity_t* ent = &g_entities[entityNum];
    vec3_t point;
    // Entities without world bounds, and those of a type other than ET_GENERAL, are aimed at 30
    // units above their origin. The others use the centre of their bounds.
    if (VectorCompare(ent->r.absmax, vec3_origin) || ent->s.eType != ET_GENERAL)
    {
        goal->entitynum = entityNum;
        VectorCopy(ent->r.mins, goal->mins);
        VectorCopy(ent->r.maxs, goal->maxs);
        VectorCopy(ent->r.currentOrigin, point);
        point[2] += 30;
    }
    else
    {
        VectorAdd(ent->r.absmin, ent->r.absmax, point);
        VectorScale(point, 0.5f, point);
        // Without a bot there is nobody to measure travel for; areanum then stays 0 and the lookup
        // below fills it.
        if (bs && !BotGetReachableEntityArea(bs, entityNum, goal))
            return kfalse;
    }
    // Relies on the caller having cleared the goal, as a leftover area would pass for a found one.
    if (!goal->areanum)
    {
        const int area = trap_AAS_PointAreaNum(point);
        // The -1 keeps this search out of the entity's remembered area, because the point is not
        // its origin.
        goal->areanum =
            AreaUsable(area) && trap_AAS_AreaReachability(area) ? area : BotPointAreaNum(-1, point);
        if (!goal->areanum)
            return kfalse;
    }
    VectorCopy(point, goal->origin);
    return ktrue;
}

kboolean BotGoalForEntity(bot_state_t* bs, int entityNum, bot_goal_t* goal, int urgency)
{
    // Cleared before any test, so a failed call does not leave the caller's former goal in place.
    BotClearGoal(goal);
    if (entityNum < 0)
        return kfalse;
    if (entityNum < MAX_GENTITIES)
    {
        if (!GameEntityGoal(bs, entityNum, goal))
            return kfalse;
    }
    else
    {
        g_serverEntity_t* sent = GetServerEntity(entityNum);
        if (!sent)
            return kfalse;
        goal->entitynum = entityNum;
        VectorCopy(sent->origin, goal->origin);
        goal->origin[2] += 30;
        goal->areanum = BotGetArea(entityNum);
        if (!goal->areanum)
            return kfalse;
    }
    goal->number = -1;
    goal->urgency = urgency;
    // With a bot the goal must also lie within its movement autonomy; the goal is already filled
    // in when that test refuses it.
    return bs ? BotGoalWithinMovementAutonomy(bs, goal) : ktrue;
}

void BotIgnoreGoal(bot_state_t* bs, bot_goal_t* goal, int duration)
{
    vec3_t anchor;
    if ((g_gametype.integer != 0 && g_gametype.integer != 1) ||
        !BotGetMovementAutonomyPos(bs, anchor))
        return;
    botIgnoreGoal_t* entry = nullptr;
    // An entry for the same entity is renewed, so one entity does not fill several places. Goals
    // without an entity skip this and take an expired entry.
    if (goal->entitynum >= 0)
        for (botIgnoreGoal_t& e : bs->ignoreGoals)
            if (!entry && e.entityNum == goal->entitynum)
                entry = &e;
    if (!entry)
        for (botIgnoreGoal_t& e : bs->ignoreGoals)
            if (!entry && e.expireTime < level.time)
                entry = &e;
    // With no expired entry left the request is dropped; entries still running are not pushed out.
    if (!entry)
        return;
    entry->entityNum = goal->entitynum;
    entry->areanum = goal->areanum;
    VectorCopy(anchor, entry->autonomyPos);
    // A duration of 5000 at time 20000 gives 25000, and the entry can be taken over once
    // level.time is past that.
    entry->expireTime = level.time + duration;
}

// ---- travel times

int BotTravelTimeToEntity(bot_state_t* bs, int entnum)
{
    const int area = BotGetArea(entnum);
    if (!bs->areanum || !area)
        return 0;
    // Travel flags of 0 count as not set yet; they are worked out here and stay in the bot's state
    // for later calls.
    if (!bs->tfl)
        bs->tfl = BotTravelFlagsForClient(bs->client);
    return trap_AAS_AreaTravelTimeToGoalArea(bs->areanum, bs->origin, area, bs->tfl);
}

int BotReduceListByTravelTime(int* list, int numList, vec3_t destpos, int destarea, int traveltime)
{
    (void)destpos;
    // A limit of 0 means no limit, and the list is returned untouched, with entries that are not
    // bots still in it.
    if (!traveltime)
        return numList;
    int kept = 0;
    for (int i = 0; i < numList; i++)
    {
        const int num = list[i];
        if (num < 0 || num >= MAX_BOTSTATES || !botstates[num].inuse)
            continue;
        bot_state_t* other = &botstates[num];
        const int area = BotGetArea(num);
        if (!area)
            continue;
        const int t = trap_AAS_AreaTravelTimeToGoalArea(area, other->origin, destarea, other->tfl);
        // A time of 0 means no route and drops the bot. With a limit of 500, times of 300, 0 and
        // 500 keep only the first; kept numbers move to the front of the same list in their order.
        if (t && t < traveltime)
            list[kept++] = num;
    }
    return kept;
}

// ---- entity tests

kboolean BotEntityTargetClassnameMatch(int entityNum, const char* classname)
{
    if (entityNum < 0 || entityNum >= level.num_entities)
        return kfalse;
    gentity_t* ent = &g_entities[entityNum];
    // The target entity is tested for being in use as well, since its slot may have been freed
    // while the pointer remains.
    if (!ent->inuse || !ent->target || !ent->target_ent || !ent->target_ent->inuse)
        return kfalse;
    return ent->target_ent->classname && !K_stricmp(ent->target_ent->classname, classname) ? ktrue
                                                                                           : kfalse;
}

kboolean BotIsConstructible(int team, int toiNum)
{
    if (toiNum < 0 || toiNum >= MAX_GENTITIES)
        return kfalse;
    // The team is used as a shift count below; 30 is the highest bit that keeps 1 << team positive
    // in a 32-bit int.
    if (team < 0 || team > 30)
        return kfalse;
    gentity_t* toi = &g_entities[toiNum];
    // One bit for each team: for team 2 the bit tested is 4.
    if (toi->aiInactive & (1 << team))
        return kfalse;
    gentity_t* construction = G_ConstructionForTeam(toi, team);
    if (!construction || G_ConstructionIsFullyBuilt(construction))
        return kfalse;
    // Work already under way can go on whatever the state of the chained construction.
    if (G_ConstructionIsPartlyBuilt(construction))
        return ktrue;
    // One not yet started is refused once the construction chained to it has begun.
    return !construction->chain || !G_ConstructionBegun(construction->chain) ? ktrue : kfalse;
}
