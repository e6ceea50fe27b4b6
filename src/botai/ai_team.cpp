// What the built-in bots ask about their team: team mates, sorts, flags, travel times, defend
// spots around a goal, and the map's extra bot entities.
#include <cstring>

#include "ai_areas.h"
#include "ai_autonomy.h"
#include "ai_names.h"
#include "ai_team.h"
#include "g_bot_utils.h"
#include "g_items.h"
#include "g_script.h"

// Answers a bot's questions about its team and places it around a goal. The team mate counts share
// one loop over level.sortedClients with an optional filter, so their lists come out in that
// order, while the flag carrier searches go by client slot. BotFindSparseDefendArea collects
// fellow defenders and doors as obstacles, adds the route of a flag carrier if there is one,
// scores the areas in range and writes the winner into the caller's goal. Apart from that,
// BotSpawnSpecialEntities turns the map's .botents file into entities through the level's spawn
// variables, and the order functions send chat orders to team mates.
#define BOT_ENTITY_FILE_LIMIT 8192
// Together with MAX_DOOR_CENTRES this sizes the obstacle buffer: 64 + 128 = 192 points.
#define MAX_DEFENDERS         64
#define MAX_DOOR_CENTRES      128
#define MAX_DEFEND_CANDIDATES 64
#define ENTITY_HIDDEN         0x1 // server flag: not sent to clients
// While this bit is set in pm_flags, ClassOf counts a player who is not a bot by the latched
// class.
#define PMF_LIMBO_BIT         0x4000

// ---- team mates

static int ConnectedClient(int index)
{
    // Past the end of the sorted list the answer is -1, which the callers reject as a client
    // number.
    return index < level.numConnectedClients && index < MAX_CLIENTS ? level.sortedClients[index]
                                                                    : -1;
}

// The bot is not its own team mate, so counts built on this leave it out.
static kboolean IsTeamMate(bot_state_t* bs, int client)
{
    if (client < 0 || client >= MAX_CLIENTS || client == bs->client)
        return kfalse;
    return g_entities[client].inuse && BotSameTeam(bs, client) ? ktrue : kfalse;
}

// Only a client with a bot state in use can match, since targets are known for bots alone.
static kboolean Targets(int client, int targetEntity)
{
    return client < MAX_BOTSTATES && botstates[client].inuse &&
                   botstates[client].target_goal.entitynum == targetEntity
               ? ktrue
               : kfalse;
}

typedef kboolean (*teamMateFilter_t)(bot_state_t* bs, int client, const void* ctx);

// Without a list, all matches are counted and maxList is ignored; with one, counting stops when it
// is full. Of 5 matching mates, a null list gives 5 and a list of 3 gives 3.
static int CountTeamMates(bot_state_t* bs, int* list, int maxList, teamMateFilter_t filter,
                          const void* ctx)
{
    int count = 0;
    for (int i = 0; i < level.numConnectedClients; i++)
    {
        const int client = ConnectedClient(i);
        // The team test runs first, so a filter is handed only a valid client number of a team
        // mate.
        if (!IsTeamMate(bs, client) || (filter && !filter(bs, client, ctx)))
            continue;
        if (list)
        {
            if (count >= maxList)
                break;
            list[count] = client;
        }
        count++;
    }
    return count;
}

typedef struct
{
    int target;
    int playerType; // -1 for any
    // Read only by WithTargetAndCloser; the other counts pass 0.
    int maxTravelTime;
} teamMateTarget_t;

static kboolean WithTarget(bot_state_t* bs, int client, const void* ctx)
{
    (void)bs;
    const teamMateTarget_t* t = (const teamMateTarget_t*)ctx;
    if (!Targets(client, t->target))
        return kfalse;
    return t->playerType < 0 || g_entities[client].client->sess.playerType == t->playerType
               ? ktrue
               : kfalse;
}

static kboolean WithTargetAndCloser(bot_state_t* bs, int client, const void* ctx)
{
    const teamMateTarget_t* t = (const teamMateTarget_t*)ctx;
    // Dead mates are dropped first, as they will not reach the target soon.
    if (g_entities[client].health <= 0 || !WithTarget(bs, client, ctx))
        return kfalse;
    // A value of 0 counts as unknown and fails, while a tie with the bot's own time passes as
    // closer.
    const int theirs = botstates[client].inventory[204];
    return theirs && theirs <= t->maxTravelTime ? ktrue : kfalse;
}

int BotNumTeamMates(bot_state_t* bs, int* list, int maxList)
{
    return CountTeamMates(bs, list, maxList, nullptr, nullptr);
}

int BotNumTeamMatesWithTarget(bot_state_t* bs, int targetEntity, int* list, int maxList)
{
    const teamMateTarget_t t = {targetEntity, -1, 0};
    return CountTeamMates(bs, list, maxList, WithTarget, &t);
}

int BotNumTeamMatesWithTargetByClass(bot_state_t* bs, int targetEntity, int* list, int maxList,
                                     int playerType)
{
    const teamMateTarget_t t = {targetEntity, playerType, 0};
    return CountTeamMates(bs, list, maxList, WithTarget, &t);
}

int BotNumTeamMatesWithTargetAndCloser(bot_state_t* bs, int targetEntity, int targetArea, int* list,
                                       int maxList, int playerType)
{
    // If the bot has no route, its own time is 0 and no mate's positive time can be within it, so
    // the count is 0.
    const int own = trap_AAS_AreaTravelTimeToGoalArea(bs->areanum, bs->origin, targetArea, bs->tfl);
    const teamMateTarget_t t = {targetEntity, playerType, own};
    return CountTeamMates(bs, list, maxList, WithTargetAndCloser, &t);
}

// Goes by client slot and takes no bot to leave out, so the asking bot is counted too. Clients
// still connecting are not.
int BotNumTeamMembers(int team)
{
    int count = 0;
    for (int i = 0; i < level.maxclients && i < MAX_CLIENTS; i++)
    {
        const gclient_t* client = g_entities[i].client;
        if (client && client->pers.connected == CON_CONNECTED &&
            (int)client->sess.sessionTeam == team)
            count++;
    }
    return count;
}

// Gives the class a client is about to play where that may differ from the current one: a dead bot
// answers with mpClass and a player in limbo with the latched class. The caller must have checked
// the client pointer.
static int ClassOf(int clientNum)
{
    const gentity_t* ent = &g_entities[clientNum];
    const gclient_t* client = ent->client;
    if (ent->r.svFlags & SVF_BOT)
    {
        if (clientNum < MAX_BOTSTATES && botstates[clientNum].inuse &&
            BotIsDead(&botstates[clientNum]))
            return botstates[clientNum].mpClass;
        return client->sess.playerType;
    }
    return (client->ps.pm_flags & PMF_LIMBO_BIT) ? client->sess.latchPlayerType
                                                 : client->sess.playerType;
}

// Pass -1 as ignore to count everyone; a bot choosing a class can pass its own number to leave
// itself out.
int BotNumTeamClasses(team_t team, int mpClass, int ignore)
{
    int count = 0;
    for (int i = 0; i < level.numConnectedClients; i++)
    {
        const int client = ConnectedClient(i);
        if (client < 0 || client == ignore || !g_entities[client].inuse ||
            !g_entities[client].client || g_entities[client].client->sess.sessionTeam != team)
            continue;
        count += ClassOf(client) == mpClass ? 1 : 0;
    }
    return count;
}

// A name alone is not enough: it must still resolve to a client, so a leader who has left is no
// longer valid.
int BotValidTeamLeader(bot_state_t* bs)
{
    return bs->teamleader[0] && ClientFromName(bs->teamleader) != -1 ? 1 : 0;
}

// ---- sorts

static float* SortedValues(float* values, int count)
{
    // repeated selection of the smallest remaining value
    for (int i = 0; i < count; i++)
    {
        // With 3, 1, 2 the first pass swaps 3 and 1, giving 1, 3, 2, and the second swaps 3 and 2.
        // The quadratic cost is small because callers cap count at MAX_CLIENTS.
        int smallest = i;
        for (int j = i + 1; j < count; j++)
            if (values[j] < values[smallest])
                smallest = j;
        const float v = values[i];
        values[i] = values[smallest];
        values[smallest] = v;
    }
    return values;
}

// Returns squared distances in rising order and leaves list as it is, so entry i of the result
// does not belong to list[i]. The result is a static buffer that the next call overwrites.
float* BotSortPlayersByDistance(vec_t* target, int* list, int numList)
{
    static float distances[MAX_CLIENTS];
    const int count = numList < MAX_CLIENTS ? numList : MAX_CLIENTS;
    // An entity number out of range gets 0 and therefore sorts to the front.
    for (int i = 0; i < count; i++)
        distances[i] = list[i] >= 0 && list[i] < MAX_GENTITIES
                           ? DistanceSquared(g_entities[list[i]].r.currentOrigin, target)
                           : 0;
    return SortedValues(distances, count);
}

// As with the distances, only the values are sorted, and they live in a static buffer. Clients
// without a bot state in use keep 0 and come first.
float* BotSortPlayersByTraveltime(int areanum, int* list, int numList)
{
    static float times[MAX_CLIENTS];
    const int count = numList < MAX_CLIENTS ? numList : MAX_CLIENTS;
    for (int i = 0; i < count; i++)
    {
        const int client = list[i];
        times[i] = 0;
        if (client < 0 || client >= MAX_BOTSTATES || !botstates[client].inuse)
            continue;
        // Uses each bot's own area, position and travel flags, so bots with different abilities
        // get different times to the same area.
        times[i] = (float)trap_AAS_AreaTravelTimeToGoalArea(
            BotGetArea(client), BotGetOrigin(client), areanum, botstates[client].tfl);
    }
    return SortedValues(times, count);
}

int BotSortTeamMatesByBaseTravelTime(bot_state_t* bs, int* teammates, int maxteammates)
{
    (void)bs;
    (void)teammates;
    (void)maxteammates;
    return 0;
}

// ---- flags

// a client that plays, alive, with a name in its player config string
static kboolean PlayingFlagCandidate(int client)
{
    const gentity_t* ent = &g_entities[client];
    if (!ent->inuse || ent->health <= 0 || !ent->client)
        return kfalse;
    char info[MAX_INFO_STRING];
    trap_GetConfigstring(CS_PLAYERS + client, info, sizeof(info));
    // An empty config string means there is no player in the slot.
    if (!info[0] || !Info_ValueForKey(info, "n")[0])
        return kfalse;
    return atoi(Info_ValueForKey(info, "t")) != TEAM_SPECTATOR ? ktrue : kfalse;
}

// Reads the client unchecked, so PlayingFlagCandidate has to come before it in the conditions
// below.
static kboolean CarriesAFlag(int client)
{
    const gclient_t* c = g_entities[client].client;
    return c->ps.powerups[PW_REDFLAG] || c->ps.powerups[PW_BLUEFLAG] ? ktrue : kfalse;
}

gentity_t* BotGetEnemyFlagCarrier(bot_state_t* bs)
{
    // The first non-zero value is kept for all later calls, so a changed limit is not noticed
    // afterwards.
    static int maxclients;
    if (!maxclients)
        maxclients = level.maxclients;
    for (int i = 0; i < maxclients && i < MAX_CLIENTS; i++)
        if (PlayingFlagCandidate(i) && !BotSameTeam(bs, i) && CarriesAFlag(i))
            return &g_entities[i];
    return nullptr;
}

// Returns a client number, or -1 for none, where the enemy version returns an entity. The asking
// bot is not left out explicitly, and BotCTFOrders_BothFlagsNotAtBase compares the answer with the
// bot's own number.
int BotGetTeamFlagCarrier(bot_state_t* bs)
{
    static int maxclients;
    if (!maxclients)
        maxclients = trap_Cvar_VariableIntegerValue("sv_maxclients");
    for (int i = 0; i < maxclients && i < MAX_CLIENTS; i++)
        if (PlayingFlagCandidate(i) && BotSameTeam(bs, i) && CarriesAFlag(i))
            return i;
    return -1;
}

// Answers 1 when the flag stands at its base, 0 when it is away and -1 when no base flag is found.
int BotFlagAtBase(int team, gentity_t** returnEnt)
{
    // This early return comes before returnEnt is cleared, so the caller's pointer keeps its old
    // value here.
    if (team > 3)
        return 0;
    gentity_t* unused = nullptr;
    if (!returnEnt)
        returnEnt = &unused; // callers that only want the answer pass none
    *returnEnt = nullptr;
    int kind;
    if (team == TEAM_AXIS)
        kind = BOTSTATICENTITY_CTF_REDFLAG;
    else if (team == TEAM_ALLIES)
        kind = BOTSTATICENTITY_CTF_BLUEFLAG;
    else
        return -1; // teams without a flag have none at a base
    for (gentity_t* flag = BotFindNextStaticEntity(nullptr, kind); flag;
         flag = BotFindNextStaticEntity(flag, kind))
    {
        // A dropped flag lies somewhere in the field and says nothing about the base.
        if (flag->flags & FL_DROPPED_ITEM)
            continue;
        *returnEnt = flag;
        // A taken flag stays in the world but is hidden, so the hidden bit tells that it is away.
        // returnEnt is set in both cases.
        return (flag->r.svFlags & ENTITY_HIDDEN) ? 0 : 1;
    }
    return -1;
}

// Finds a dropped flag of either side, first in slot order. returnEnt must not be null and is
// written only on success.
int BotFindDroppedFlag(gentity_t** returnEnt)
{
    for (int i = level.maxclients; i < level.num_entities; i++)
    {
        gentity_t* ent = &g_entities[i];
        if (!ent->inuse || !(ent->flags & FL_DROPPED_ITEM) || !ent->classname)
            continue;
        if (!K_stricmp(ent->classname, "team_CTF_redflag") ||
            !K_stricmp(ent->classname, "team_CTF_blueflag"))
        {
            *returnEnt = ent;
            return 1;
        }
    }
    return 0;
}

// Unlike the other travel times, a client without a position or travel flags answers 1, not 0. A 0
// can still come from routing when there is no way.
int BotClientTravelTimeToGoal(int client, bot_goal_t* goal)
{
    if (client < 0 || client >= MAX_CLIENTS || !g_entities[client].client)
        return 1;
    playerState_t* ps = &g_entities[client].client->ps;
    const int area = BotPointAreaNum(client, ps->origin);
    const int tfl = BotTravelFlagsForClient(client);
    if (!area || !tfl)
        return 1;
    return trap_AAS_AreaTravelTimeToGoalArea(area, ps->origin, goal->areanum, tfl);
}

// ---- defend spots

typedef struct
{
    kboolean exists;
    // Set when the route leads to a flag instead of a capture zone; it turns round how areas along
    // the route are scored.
    kboolean viaFlag;
    int destArea;
    // Measured from the goal for a bot carrier or a zone route, but from the asking bot when
    // viaFlag is set.
    int time;
} flagRoute_t;

// Uses the absolute bounds, so the result is a world position: 64 and 128 give 96.
static void CentreOf(const gentity_t* ent, vec3_t centre)
{
    VectorAdd(ent->r.absmin, ent->r.absmax, centre);
    VectorScale(centre, 0.5f, centre);
}

// Areas of 0 or less are caught before routing, so a failed area lookup simply ends as no route.
static int TravelFrom(int area, vec3_t origin, int destArea, int tfl)
{
    if (area <= 0 || destArea <= 0)
        return 0;
    return trap_AAS_AreaTravelTimeToGoalArea(area, origin, destArea, tfl);
}

// the route of a bot carrier: to its goal when its alternative goal agrees
static flagRoute_t BotCarrierRoute(bot_state_t* bs, bot_goal_t* goal, bot_state_t* carrier)
{
    flagRoute_t route = {};
    const bot_goal_t* dest = &carrier->target_goal;
    const bot_goal_t* alt = &carrier->alt_goal;
    if (!alt->number || alt->entitynum != dest->entitynum || alt->number != dest->number)
        return route;
    route.destArea = dest->areanum;
    route.time = TravelFrom(goal->areanum, goal->origin, dest->areanum, bs->tfl);
    // destArea is filled in even without a route, so users have to test exists first.
    route.exists = route.time ? ktrue : kfalse;
    return route;
}

// the zone area horizontally nearest the zone's centre that the goal reaches
static flagRoute_t ZoneRoute(bot_goal_t* goal, gentity_t* zone, int tfl)
{
    flagRoute_t route = {};
    int areas[20];
    int count = trap_AAS_BBoxAreas(zone->r.absmin, zone->r.absmax, areas, 20);
    // Clamped to the size of areas, so the loop stays inside the array whatever count comes back.
    count = count < 0 ? 0 : (count > 20 ? 20 : count);
    vec3_t centre;
    CentreOf(zone, centre);
    float best = 0;
    for (int i = 0; i < count; i++)
    {
        // Areas without reachability cannot be walked to, so no route is tried.
        if (!trap_AAS_AreaReachability(areas[i]))
            continue;
        const int t = TravelFrom(goal->areanum, goal->origin, areas[i], tfl);
        if (t <= 0)
            continue;
        vec3_t areaCentre;
        trap_AAS_AreaCenter(areas[i], areaCentre);
        // Height is ignored, so an area on another floor right under the centre can win over one
        // level with it but further aside.
        const float dx = areaCentre[0] - centre[0], dy = areaCentre[1] - centre[1];
        const float d = dx * dx + dy * dy;
        if (!route.exists || d < best)
        {
            best = d;
            route.exists = ktrue;
            route.destArea = areas[i];
            route.time = t;
        }
    }
    return route;
}

// A route exists only when the goal is a client carrying a flag, outside single player and
// cooperative games. For a bot carrier its own target is known; for a human the destination is
// worked out from the map's capture zone and flag.
static flagRoute_t FlagRoute(bot_state_t* bs, bot_goal_t* goal)
{
    flagRoute_t route = {};
    const int carrier = goal->entitynum;
    if (g_gametype.integer == GT_SINGLE_PLAYER || g_gametype.integer == GT_COOP || carrier < 0 ||
        carrier >= MAX_CLIENTS || !BotCarryingFlag(carrier))
        return route;
    if (carrier < MAX_BOTSTATES && botstates[carrier].inuse &&
        (g_entities[carrier].r.svFlags & SVF_BOT))
        return BotCarrierRoute(bs, goal, &botstates[carrier]);

    gentity_t* zone = BotFindNextStaticEntity(nullptr, BOTSTATICENTITY_FLAGONLY);
    if (!zone)
        zone = BotFindNextStaticEntity(nullptr, BOTSTATICENTITY_FLAGONLY_MULTIPLE);
    if (!zone)
        return route;
    bot_goal_t zoneGoal;
    BotGoalForEntity(bs, zone->s.number, &zoneGoal, 0);
    // An axis bot looks up the blue flag, other bots the red one.
    gentity_t* flag =
        BotFindNextStaticEntity(nullptr, bs->mpTeam == TEAM_AXIS ? BOTSTATICENTITY_CTF_BLUEFLAG
                                                                 : BOTSTATICENTITY_CTF_REDFLAG);
    if (!flag)
        return ZoneRoute(goal, zone, bs->tfl);
    bot_goal_t flagGoal;
    BotGoalForEntity(bs, flag->s.number, &flagGoal, 0);
    const int toFlag = TravelFrom(bs->areanum, bs->origin, flagGoal.areanum, bs->tfl);
    const int toZone = TravelFrom(bs->areanum, bs->origin, zoneGoal.areanum, bs->tfl);
    // With 300 to the flag and 500 to the zone, the flag becomes the destination. If the zone
    // cannot be reached its time is 0, the comparison fails and there is no route.
    if (toFlag && toFlag < toZone)
    {
        route.exists = ktrue;
        route.viaFlag = ktrue;
        route.destArea = flagGoal.areanum;
        route.time = toFlag;
    }
    return route;
}

static float SearchRange(bot_state_t* bs, bot_goal_t* goal, const flagRoute_t* route, int defenders)
{
    if (g_gametype.integer == GT_SINGLE_PLAYER || g_gametype.integer == GT_COOP)
    {
        const float range = BotGetMovementAutonomyRange(bs, goal);
        return range > 700 ? 700 : range;
    }
    if (route->exists)
        return 800;
    // The ring widens as defenders join so that they can spread out: 300 for none, 600 for three,
    // 700 from four on.
    return defenders < 4 ? 300.0f + 100.0f * (float)defenders : 700.0f;
}

// Takes the target positions of living bot mates with the same target, that is where they are
// heading and not where they stand. Two bots on their way are thus kept apart before they arrive.
static int DefenderPositions(bot_state_t* bs, bot_goal_t* goal, vec3_t* out)
{
    int count = 0;
    for (int i = 0; i < level.numConnectedClients && count < MAX_DEFENDERS; i++)
    {
        const int client = ConnectedClient(i);
        if (!IsTeamMate(bs, client) || !(g_entities[client].r.svFlags & SVF_BOT) ||
            g_entities[client].health <= 0 || !Targets(client, goal->entitynum))
            continue;
        VectorCopy(botstates[client].target_goal.origin, out[count]);
        count++;
    }
    return count;
}

// appends at most MAX_DOOR_CENTRES door centres after the count defender positions
static int DoorCentres(vec3_t* out, int count)
{
    static const int kinds[] = {BOTSTATICENTITY_FUNC_DOOR, BOTSTATICENTITY_FUNC_DOOR_ROTATING};
    // The limit is relative to the defenders already stored, so the total stays within the
    // obstacle buffer.
    const int limit = count + MAX_DOOR_CENTRES;
    for (int kind : kinds)
        for (gentity_t* door = BotFindNextStaticEntity(nullptr, kind); door && count < limit;
             door = BotFindNextStaticEntity(door, kind))
            CentreOf(door, out[count++]);
    return count;
}

// Returns -1 when it is too early to search again, 0 when no area fits, and otherwise the bot's
// travel time to the chosen area. Only a positive result changes the goal.
int BotFindSparseDefendArea(bot_state_t* bs, bot_goal_t* goal, kboolean force)
{
    // The wait is 400 to 599 ms with a new random part on each call; force skips it.
    if (!force && bs->last_SparseDefense > level.time - 400 - rand() % 200)
        return -1;
    bs->last_SparseDefense = level.time;

    // Static, so its contents are valid only within one call; the defender count marks where the
    // doors begin.
    static vec3_t obstacles[MAX_DEFENDERS + MAX_DOOR_CENTRES];
    const int defenders = DefenderPositions(bs, goal, obstacles);
    vec3_t goalPoint;
    if (goal->entitynum < 0 || goal->entitynum >= MAX_GENTITIES)
        VectorCopy(goal->origin, goalPoint);
    else
        CentreOf(&g_entities[goal->entitynum], goalPoint);

    // Must run before the goal is rewritten below, because the route is measured from the goal's
    // present area and origin.
    const flagRoute_t route = FlagRoute(bs, goal);
    const float range = SearchRange(bs, goal, &route, defenders);
    float* candidates[MAX_DEFEND_CANDIDATES];
    // Three travel flag bits are taken out for this listing only; the travel times further down
    // use the full bs->tfl. The result is a list of pointers to points, not area numbers.
    int count = trap_AAS_ListAreasInRange(goalPoint, goal->areanum, range, bs->tfl & ~0x38,
                                          candidates, MAX_DEFEND_CANDIDATES);
    if (count <= 0)
        return 0;
    count = count > MAX_DEFEND_CANDIDATES ? MAX_DEFEND_CANDIDATES : count;
    const int numObstacles = DoorCentres(obstacles, defenders);
    const kboolean carrierGoal =
        goal->entitynum >= 0 && goal->entitynum < MAX_CLIENTS && BotCarryingFlag(goal->entitynum)
            ? ktrue
            : kfalse;

    float bestScore = -999999;
    int bestArea = 0, bestTime = 0;
    vec3_t bestPoint = {0, 0, 0};
    for (int i = 0; i < count; i++)
    {
        float* point = candidates[i];
        if (!point || !BotPointWithinMovementAutonomy(bs, goal, point))
            continue;
        // Without obstacles each candidate keeps this same value, so the distance to the goal
        // alone tells them apart.
        float closest = 99999;
        for (int o = 0; o < numObstacles; o++)
        {
            const float d = Distance(point, obstacles[o]);
            closest = d < closest ? d : closest;
        }
        // Keeping clear of other defenders and doors weighs twelve times as much as distance from
        // the goal. A point 200 units from the goal and 150 from the nearest obstacle scores 100 +
        // 900 = 1000.
        float score = 0.5f * Distance(goalPoint, point) + 6.0f * closest;
        if (route.exists)
        {
            const int t = TravelFrom(trap_AAS_PointAreaNum(point), point, route.destArea, bs->tfl);
            if (!t)
                continue;
            // The difference is positive when the point is nearer to the destination than the
            // route's start. With 500 and 400, guarding a carrier adds 1400 and favours areas
            // ahead of it, while a route via the flag takes off 1200.
            if (carrierGoal && !route.viaFlag)
                score += 14.0f * (float)(route.time - t);
            else
                score -= 12.0f * (float)(route.time - t);
        }
        // Tested before the bot's own route is worked out, so that routing is paid for only on a
        // better score. On a tie the earlier candidate stays.
        if (score <= bestScore)
            continue;
        const int area = trap_AAS_PointAreaNum(point);
        const int t = area ? TravelFrom(bs->areanum, bs->origin, area, bs->tfl) : 0;
        // An area the bot cannot reach must not replace the best one, however high its score.
        if (!t)
            continue;
        bestScore = score;
        bestArea = area;
        bestTime = t;
        VectorCopy(point, bestPoint);
    }
    if (!bestArea)
        return 0;
    goal->areanum = bestArea;
    VectorCopy(bestPoint, goal->origin);
    goal->flags |= 0x8;
    return bestTime;
}

// ---- the map's bot entity file

static const char* BotEntityFileToken(const char** text)
{
    // Moves text past the token and returns an empty string at the end of the file. The token sits
    // in a shared buffer that the next call overwrites.
    return COM_Parse(text);
}

// Reads one block after its opening brace, so { "classname" "bot_sniper_spot" } gives a single key
// and value pair.
static void ParseBotEntity(const char** text, const char* path)
{
    char clean[MAX_TOKEN_CHARS];
    // The spawn variables are shared level state, so what the previous entity left must be dropped
    // or it would be spawned into this one.
    level.numSpawnVars = 0;
    level.numSpawnVarChars = 0;
    for (;;)
    {
        char key[64];
        const char* token = BotEntityFileToken(text);
        if (!token[0])
            G_Error("BotSpawnSpecialEntities: (%s) EOF without closing brace", path);
        if (!strcmp(token, "}"))
            break;
        // Copied because the next token overwrites the buffer; keys are cut to 63 characters.
        K_strncpyz(key, token, sizeof(key));
        token = BotEntityFileToken(text);
        if (!token[0])
            G_Error("BotSpawnSpecialEntities: (%s) EOF without closing brace", path);
        // A brace in the place of a value means that the last key has none.
        if (!strcmp(token, "}"))
            G_Error("BotSpawnSpecialEntities: (%s) closing brace without data", path);
        // Checked before the write, since spawnVars has exactly MAX_SPAWN_VARS rows.
        if (level.numSpawnVars == MAX_SPAWN_VARS)
            G_Error("BotSpawnSpecialEntities: (%s) MAX_SPAWN_VARS", path);
        level.spawnVars[level.numSpawnVars][0] = G_AddSpawnVarToken(key);
        level.spawnVars[level.numSpawnVars][1] = G_AddSpawnVarToken(token);
        level.numSpawnVars++;
    }
    (void)clean;
    // Works from the level's spawn variables, so it may run only once the closing brace has
    // completed the set.
    G_SpawnGEntityFromSpawnVars();
}

void BotSpawnSpecialEntities(void)
{
    vmCvar_t mapname;
    trap_Cvar_Register(&mapname, "mapname", "", CVAR_SERVERINFO | CVAR_ROM);
    char path[MAX_QPATH];
    Com_sprintf(path, sizeof(path), "maps/%s.botents", mapname.string);
    fileHandle_t file = 0;
    const int len = trap_FS_FOpenFile(path, &file, FS_READ);
    // The file is optional; a map without one simply gets no extra entities.
    if (len < 0 || !file)
        return;
    // The largest accepted file is 8191 bytes, which leaves one byte for the terminator. The file
    // is closed first because G_Error does not return.
    if (len >= BOT_ENTITY_FILE_LIMIT)
    {
        trap_FS_FCloseFile(file);
        G_Error("BotSpawnSpecialEntities: (%s) file is too big", path);
    }
    static char buffer[BOT_ENTITY_FILE_LIMIT];
    trap_FS_Read(buffer, len, file);
    buffer[len] = '\0';
    trap_FS_FCloseFile(file);

    G_Printf("Enable spawning!\n");
    // Set before the first block is parsed, since spawn functions read their keys while this flag
    // is on.
    level.spawning = ktrue;
    const char* text = buffer;
    char clean[MAX_TOKEN_CHARS];
    // Each round expects an opening brace and leaves text behind the matching closing one; an
    // empty token ends the file.
    for (const char* token = BotEntityFileToken(&text); token[0]; token = BotEntityFileToken(&text))
    {
        if (strcmp(token, "{"))
            G_Error("BotSpawnSpecialEntities: (%s) found %s when expecting {", path,
                    G_SCRIPT_PRINTABLE(token, clean));
        ParseBotEntity(&text, path);
    }
}

// ---- team orders

void BotSayTeamOrder(bot_state_t* bs, int toclient)
{
    // An order to another client goes out as chat. One to the bot itself is put on its own console
    // queue, as if the bot had heard it.
    if (toclient != bs->client)
    {
        trap_BotEnterChat(bs->cs, toclient, 1);
        return;
    }
    char message[150];
    char name[36];
    message[0] = '\0';
    // Takes the message already prepared in the chat state, so BotAI_BotInitialChat has to run
    // before this function.
    trap_BotGetChatMessage(bs->cs, message, sizeof(message));
    ClientName(bs->client, name, sizeof(name));
    char text[256];
    // The longest result is 35 + 149 characters plus 4 of punctuation, which fits into 256.
    Com_sprintf(text, sizeof(text), "(%s): %s", name, message);
    trap_BotQueueConsoleMessage(bs->cs, 1, text);
}

// prepares one order naming a team mate and queues it to the bot's own console
static void GiveOrder(bot_state_t* bs, const char* type, int mate)
{
    char name[36];
    ClientName(mate, name, sizeof(name));
    // The order type picks the chat text and the mate's name fills it in; the null pointer ends
    // the variable argument list.
    BotAI_BotInitialChat(bs, type, name, nullptr);
    BotSayTeamOrder(bs, bs->client);
}

// the team mates in team order: the first accompanies the carrier, the next fetch the flag
// and defend the base
static void CTFOrders(bot_state_t* bs, const char* const* orders)
{
    // Only teams of 2 or 3 get orders, which also keeps the loop within the three mates and the
    // three orders.
    if (bs->numteammates != 2 && bs->numteammates != 3)
        return;
    int mates[3];
    // The count leaves out the bot itself, so it can be lower than numteammates.
    const int count = BotNumTeamMates(bs, mates, bs->numteammates);
    for (int i = 0; i < count; i++)
        GiveOrder(bs, orders[i], mates[i]);
}

void BotCTFOrders_BothFlagsNotAtBase(bot_state_t* bs)
{
    // The first mate is told to accompany this bot if it carries the flag itself, and otherwise to
    // accompany the carrier.
    const char* const orders[3] = {BotGetTeamFlagCarrier(bs) == bs->client ? "cmd_accompanyme"
                                                                           : "cmd_accompany",
                                   "cmd_getflag", "cmd_defendbase"};
    CTFOrders(bs, orders);
}

void BotCTFOrders_FlagNotAtBase(bot_state_t* bs)
{
    // The third mate also goes for the flag, leaving one defender.
    const char* const orders[3] = {"cmd_getflag", "cmd_defendbase", "cmd_getflag"};
    CTFOrders(bs, orders);
}

void BotCTFOrders_EnemyFlagNotAtBase(bot_state_t* bs)
{
    gentity_t* carrier = BotGetEnemyFlagCarrier(bs);
    if (!carrier)
        return;
    char name[36];
    ClientName(carrier->s.number, name, sizeof(name));
}

void BotCTFOrders_BothFlagsAtBase(bot_state_t* bs)
{
    (void)bs;
}

void BotTeamOrders(bot_state_t* bs)
{
    (void)bs;
}
