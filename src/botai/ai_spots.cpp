// Spots and dangers of the built-in bots: sniper, landmine-spotting and mounted-gun spots,
// cover, nearby pick-up checks, dangers to avoid and item goals not to avoid.
#include <cstddef>
#include <cstring>

#include "ai_areas.h"
#include "g_clients.h"
#include "bg_items.h"
#include "ai_autonomy.h"
#include "ai_names.h"
#include "g_bot_utils.h"
#include "g_destructibles.h"
#include "g_projectiles.h"

// Finds places that matter to a bot: a sniper, landmine or gun spot to man, an area to hide in, a
// pick-up worth a detour, a danger to step away from. The spot pickers walk the static entity
// lists, keep the spot with the shortest travel time and stamp it with the level time, so that for
// a while it is not handed out again. The pick-up searches feed candidate points to one shared
// check, which fills bs->nearbygoal. The danger check first collects candidates and then writes
// the first relevant one to bs->avoid_goal. A travel time of 0 means no usable route, so
// bs->areanum has to be current before these calls.
#define SPOT_NEVER_GIVEN   0
// Milliseconds until a bot's next danger check, before a random 0 to 99 ms is added.
#define DANGER_CHECK_DELAY 300
#define MAX_DANGERS        64
#define VISIBLE_SPOT_MASK  0x6000081
// A player with this weapon number is listed as a danger only while its weaponDelay is non-zero.
#define WP_HELD_DANGER     65

// Returns 0 when either end has no area as well as when routing finds no way, so callers must read
// 0 as unreachable and not as already there.
static int SpotTravelTime(bot_state_t* bs, gentity_t* spot)
{
    const int area = BotPointAreaNum(spot->s.number, spot->r.currentOrigin);
    if (!area || !bs->areanum)
        return 0;
    return trap_AAS_AreaTravelTimeToGoalArea(bs->areanum, bs->origin, area, bs->tfl);
}

// aiInactive holds one bit per team: team 2 tests 1 << 2, which is 4. The range test keeps the
// shift valid, and a team outside 0 to 30 finds no spot inactive.
static kboolean InactiveFor(const gentity_t* ent, int team)
{
    return team >= 0 && team < 31 && (ent->aiInactive & (1 << team)) ? ktrue : kfalse;
}

// the nearest spot of a kind not given out within `reuse` ms (or the bot's own target)
static int BestSpot(bot_state_t* bs, int kind, int reuse)
{
    gentity_t* best = nullptr;
    int bestTime = 99999;
    for (gentity_t* spot = BotFindNextStaticEntity(nullptr, kind); spot;
         spot = BotFindNextStaticEntity(spot, kind))
    {
        // A spot with aiTeam 0 is open to both sides; otherwise it must match the bot's team.
        if (InactiveFor(spot, bs->mpTeam) || (spot->aiTeam && spot->aiTeam != bs->mpTeam))
            continue;
        const int t = SpotTravelTime(bs, spot);
        if (!t)
            continue;
        // The bot's current target is exempt from the wait, or a bot that asks again would be
        // refused the spot it is heading for. With reuse 60000 and a stamp of 100000, the spot is
        // passed over for others until level.time reaches 160000.
        if (bs->target_goal.entitynum != spot->s.number && spot->missionLevel != SPOT_NEVER_GIVEN &&
            level.time - spot->missionLevel < reuse)
            continue;
        if (t < bestTime)
        {
            best = spot;
            bestTime = t;
        }
    }
    if (!best)
        return -1;
    // The stamp is set on selection, not on arrival, so merely asking for a spot already reserves
    // it.
    best->missionLevel = level.time;
    return best->s.number;
}

int BotBestSniperSpot(bot_state_t* bs)
{
    return BestSpot(bs, BOTSTATICENTITY_BOT_SNIPERSPOT, 60000);
}

int BotBestLandmineSpotingSpot(bot_state_t* bs)
{
    return BestSpot(bs, BOTSTATICENTITY_BOT_LANDMINESPOTINGSPOT, 20000);
}

// Follows melee twice, from the listed entity to its spot and from the spot to the gun. The gun
// decides whether the place is usable, but the travel time and the returned entity number belong
// to the spot.
int BotBestMG42Spot(bot_state_t* bs, kboolean force)
{
    gentity_t* best = nullptr;
    int bestTime = 0;
    for (gentity_t* gunEnt = BotFindNextStaticEntity(nullptr, BOTSTATICENTITY_MG42); gunEnt;
         gunEnt = BotFindNextStaticEntity(gunEnt, BOTSTATICENTITY_MG42))
    {
        gentity_t* spot = gunEnt->melee;
        if (!spot || InactiveFor(spot, bs->mpTeam))
            continue;
        gentity_t* gun = spot->melee;
        if (!gun || !gun->takedamage || gun->entstate != 0)
            continue;
        // A gun in use stays a candidate only when its user is a client of another team. The owner
        // number is range-checked because it indexes g_entities.
        if (gun->active)
        {
            const gentity_t* user = gun->r.ownerNum >= 0 && gun->r.ownerNum < MAX_CLIENTS
                                        ? &g_entities[gun->r.ownerNum]
                                        : nullptr;
            if (!user || !user->client || user->client->sess.sessionTeam == bs->mpTeam)
                continue;
        }
        // The one-second wait holds only for idle guns; force and a gun held by the other side
        // both bypass it.
        if (!force && !gun->active && spot->botIgnoreTime &&
            level.time - spot->botIgnoreTime < 1000)
            continue;
        const int t = SpotTravelTime(bs, spot);
        // bestTime starts at 0, so the test on best is what lets the first reachable spot in.
        if (t && (!best || t < bestTime))
        {
            best = spot;
            bestTime = t;
        }
    }
    if (!best)
        return -1;
    best->botIgnoreTime = level.time;
    return best->s.number;
}

static kboolean SpotSeen(bot_state_t* bs, const gentity_t* spot)
{
    // The bot itself is left out of the trace. A hit in the last tenth of the way still counts as
    // seen: on a 1000 unit line, a hit at 920 units passes.
    trace_t tr;
    trap_Trace(&tr, bs->eye, nullptr, nullptr, spot->r.currentOrigin, bs->client,
               VISIBLE_SPOT_MASK);
    return tr.fraction >= 0.9f ? ktrue : kfalse;
}

// Counts neutral spots and those of the other side, since spots marked for the bot's own team are
// left out.
int BotGetNumVisibleSniperSpots(bot_state_t* bs)
{
    int count = 0;
    for (gentity_t* spot = BotFindNextStaticEntity(nullptr, BOTSTATICENTITY_BOT_SNIPERSPOT); spot;
         spot = BotFindNextStaticEntity(spot, BOTSTATICENTITY_BOT_SNIPERSPOT))
        if ((!spot->aiTeam || spot->aiTeam != bs->mpTeam) && SpotSeen(bs, spot))
            count++;
    return count;
}

int BotGetRandomVisibleSniperSpot(bot_state_t* bs)
{
    // One slot per possible entity, so the list cannot overflow even if every entity matches.
    int seen[MAX_GENTITIES];
    int count = 0;
    char classname[] = "bot_sniper_spot";
    for (gentity_t* spot = BotFindEntity(nullptr, offsetof(gentity_t, classname), classname); spot;
         spot = BotFindEntity(spot, offsetof(gentity_t, classname), classname))
        if ((!spot->aiTeam || spot->aiTeam != bs->mpTeam) && SpotSeen(bs, spot))
            seen[count++] = spot->s.number;
    if (!count)
        return -1;
    // The factor 0.99 keeps the index below count even for a random value of 1: with 3 spots, 2.97
    // is cut to 2.
    return seen[(int)((float)count * BotRandom() * 0.99f)];
}

// ---- cover

kboolean BotSeekCover(bot_state_t* bs)
{
    // The enemy number is checked before it indexes g_entities. On any failure in this function
    // the previous hidegoal stays as it was.
    if (bs->enemy < 0 || bs->enemy >= MAX_GENTITIES || !bs->areanum)
        return kfalse;
    vec3_t anchor;
    // without an anchor the bot's own position stands in for it
    if (!BotGetMovementAutonomyPos(bs, anchor))
        VectorCopy(bs->origin, anchor);
    gentity_t* enemy = &g_entities[bs->enemy];
    // The search starts from the bot's own area and looks for one hidden from the enemy's
    // position, limited to the raw autonomy range around the anchor.
    const int area = trap_AAS_NearestHideArea(bs->client, bs->origin, bs->areanum, bs->enemy,
                                              enemy->r.currentOrigin, BotGetArea(bs->enemy),
                                              bs->tfl, BotGetRawMovementAutonomyRange(bs), anchor);
    vec3_t point;
    if (area <= 0 || !trap_AAS_AreaWaypoint(area, point))
        return kfalse;
    BotClearGoal(&bs->hidegoal);
    VectorCopy(point, bs->hidegoal.origin);
    bs->hidegoal.areanum = area;
    return ktrue;
}

// ---- nearby pick-ups

kboolean sDoNearbyGoalCheck(bot_state_t* bs, vec3_t loc, gentity_t* target)
{
    // 262144 is 512 squared, so points more than 512 units away are dropped before any area lookup
    // or routing is paid for.
    if (DistanceSquared(bs->origin, loc) > 262144)
        return kfalse;
    const int area = BotPointAreaNum(-1, loc);
    if (!area && trap_AAS_AreaReachability(0))
        return kfalse;
    const int t = bs->areanum && area
                      ? trap_AAS_AreaTravelTimeToGoalArea(bs->areanum, bs->origin, area, bs->tfl)
                      : 0;
    // AAS travel times are in hundredths of a second, so a detour may take up to 15 seconds; 0
    // means no route.
    if (t < 1 || t > 1500)
        return kfalse;
    bot_goal_t goal;
    memset(&goal, 0, sizeof(goal));
    VectorCopy(loc, goal.origin);
    goal.areanum = area;
    VectorCopy(target->r.mins, goal.mins);
    VectorCopy(target->r.maxs, goal.maxs);
    goal.entitynum = target->s.number;
    // Up to 200, about two seconds, a pick-up may lie outside the movement autonomy; from 201 on
    // it has to be inside.
    if (t >= 201 && !BotGoalWithinMovementAutonomy(bs, &goal))
        return kfalse;
    // Copied only after every test has passed, so a refused candidate leaves the earlier nearby
    // goal in place.
    bs->nearbygoal = goal;
    return ktrue;
}

// Health 75 of 100 gives 0.75. An entity without a client gives 0 and would read as badly hurt,
// which is why the searches below check for a client first.
float BotHealthScale(int entnum)
{
    if (entnum < 0 || entnum >= MAX_GENTITIES)
        return 0;
    const gentity_t* ent = &g_entities[entnum];
    if (!ent->client || ent->client->ps.stats[STAT_MAX_HEALTH] <= 0)
        return 0;
    return (float)ent->health / (float)ent->client->ps.stats[STAT_MAX_HEALTH];
}

namespace
{
// a cabinet, pack or trigger is aimed at 30 units above the centre of its box
void RaisedBoxCentre(const gentity_t* ent, vec3_t out)
{
    for (int k = 0; k < 3; k++)
        out[k] = (ent->r.mins[k] + ent->r.maxs[k]) * 0.5f;
    out[2] += 30;
}

bool ItemWanted(bot_state_t* bs, const gentity_t* ent, bool hurt, bool needAmmo)
{
    const int index = ent->s.modelindex;
    // Row 0 is no item, and the upper bound keeps the table access in range.
    if (index <= 0 || index >= BG_ITEM_ROWS)
        return false;
    const gitem_t* item = &bg_itemlist[index];
    if (item->giType == IT_WEAPON)
        return item->giTag == VKR_ITEM_WEAPON_MAGICAMMO && needAmmo;
    if (item->giType == IT_HEALTH)
        return hurt;
    if (item->giType == IT_TEAM)
    {
        const int team = g_entities[bs->client].client->sess.sessionTeam;
        // Team 1 refuses tag 6 and team 2 refuses tag 7; for other teams -1 refuses neither. The
        // client pointer is read unchecked here because BotFindNearbyGoal has already tested it.
        const int ownFlag = team == 1 ? 6 : (team == 2 ? 7 : -1);
        return item->giTag != ownFlag;
    }
    return false;
}

// Applies only to the bot that owns the drop; other bots may take the item at once.
bool DroppedByBotStillIgnored(bot_state_t* bs, const gentity_t* ent)
{
    return ent->r.ownerNum == bs->client && level.time < ent->botIgnoreTime;
}

// Points are tried in order and the first that passes wins, so callers put the preferred one
// first.
kboolean CheckPoints(bot_state_t* bs, gentity_t* ent, const vec3_t* points, int count)
{
    for (int i = 0; i < count; i++)
    {
        vec3_t point;
        VectorCopy(points[i], point);
        if (sDoNearbyGoalCheck(bs, point, ent))
            return ktrue;
    }
    return kfalse;
}
} // namespace

kboolean BotFindNearbyGoal(bot_state_t* bs)
{
    if (level.time < bs->next_nearbygoal || !g_entities[bs->client].client)
        return kfalse;
    // Set before the search, so a fruitless one also waits 500 to 999 ms. The random part spreads
    // the bots' searches over different frames.
    bs->next_nearbygoal = level.time + 500 + rand() % 500;
    const bool hurt = BotHealthScale(bs->client) < 1;
    const bool needAmmo = ClientNeedsAmmo(bs->client) != kfalse;
    // Starts behind the client slots and stops at the first acceptable entity in slot order, which
    // need not be the nearest.
    for (int i = MAX_CLIENTS; i < level.num_entities && i < MAX_GENTITIES; i++)
    {
        gentity_t* ent = &g_entities[i];
        if (!ent->inuse)
            continue;
        vec3_t points[2];
        int count = 0;
        if ((ent->s.eType == ET_HEALER && hurt) || (ent->s.eType == ET_SUPPLIER && needAmmo))
            RaisedBoxCentre(ent, points[count++]);
        else if (ent->s.eType == ET_ITEM && ItemWanted(bs, ent, hurt, needAmmo) &&
                 !DroppedByBotStillIgnored(bs, ent))
        {
            VectorCopy(ent->r.currentOrigin, points[count]);
            // The increment raises point 0 and moves count on to slot 1, which the next line
            // fills, so an item uses both places in points.
            points[count++][2] += 30;
            RaisedBoxCentre(ent, points[count++]);
        }
        if (count && CheckPoints(bs, ent, points, count))
            return ktrue;
    }
    return kfalse;
}

// Has no delay of its own, so each call searches again. Ammo triggers are tried before healing
// ones, and a kind the bot has no need of is skipped without a search.
kboolean BotFindNearbyTriggerGoal(bot_state_t* bs)
{
    if (!g_entities[bs->client].client)
        return kfalse;
    const struct
    {
        const char* classname;
        bool wanted;
    } kinds[] = {{"trigger_ammo", ClientNeedsAmmo(bs->client) != kfalse},
                 {"trigger_heal", BotHealthScale(bs->client) < 1}};
    for (const auto& kind : kinds)
    {
        if (!kind.wanted)
            continue;
        for (gentity_t* ent = nullptr;
             (ent = G_Find(ent, offsetof(gentity_t, classname), kind.classname)) != nullptr;)
        {
            vec3_t point;
            RaisedBoxCentre(ent, point);
            if (sDoNearbyGoalCheck(bs, point, ent))
                return ktrue;
        }
    }
    return kfalse;
}

// ---- dangers

static kboolean IsListedMissile(bot_state_t* bs, gentity_t* ent, const bot_goal_t* goal)
{
    switch (ent->methodOfDeath)
    {
    case MOD_GRENADE:
    case MOD_PANZERFAUST:
    case MOD_GRENADE_LAUNCHER:
    case MOD_ARTY:
        return ktrue;
    case MOD_DYNAMITE:
        return ent->s.teamNum <= 3 ? ktrue : kfalse;
    case MOD_LANDMINE:
        // An armed mine is listed if it belongs to the bot's team or has been spotted. The mine
        // that is the bot's own goal is left out, or the bot would shy away from its target.
        return G_LandmineArmed(ent) &&
                       ((int)G_LandmineTeam(ent) == bs->mpTeam || G_LandmineSpotted(ent)) &&
                       ent->s.number != goal->entitynum
                   ? ktrue
                   : kfalse;
    default:
        return kfalse;
    }
}

// The list must have room for MAX_DANGERS entries. A constructible warned about in the last 5
// seconds goes into slot 0, and BotDangerousGoal relies on that position to recognise it.
static int DangerList(bot_state_t* bs, const bot_goal_t* goal, gentity_t** list)
{
    int count = 0;
    const gclient_t* client = g_entities[bs->client].client;
    if (client && level.time - client->lastConstructibleBlockingWarnTime < 5000 &&
        client->lastConstructibleBlockingWarnEnt > 0 &&
        client->lastConstructibleBlockingWarnEnt < MAX_GENTITIES)
        list[count++] = &g_entities[client->lastConstructibleBlockingWarnEnt];
    // Once the list is full, entities in later slots are ignored.
    for (int i = 0; i < level.num_entities && count < MAX_DANGERS; i++)
    {
        gentity_t* ent = &g_entities[i];
        if (!ent->inuse)
            continue;
        const int type = ent->s.eType;
        kboolean listed = kfalse;
        if (type == ET_FLAMETHROWER_CHUNK)
            listed = ktrue;
        else if (type == ET_MISSILE)
            listed = IsListedMissile(bs, ent, goal);
        else if (type == ET_PLAYER)
            listed = !ent->client || (ent->client->ps.weapon == WP_HELD_DANGER &&
                                      ent->client->ps.weaponDelay)
                         ? ktrue
                         : kfalse;
        if (listed)
            list[count++] = ent;
    }
    return count;
}

// These missiles are judged by where they will burst; other dangers are judged by where they are
// now.
static kboolean Predicted(gentity_t* ent)
{
    return ent->s.eType == ET_MISSILE &&
                   (ent->methodOfDeath == MOD_GRENADE || ent->methodOfDeath == MOD_PANZERFAUST ||
                    ent->methodOfDeath == MOD_GRENADE_LAUNCHER)
               ? ktrue
               : kfalse;
}

// The constructible test comes first because it must override whatever type the entity has.
// Artillery uses a fixed 550 in place of its splash radius.
static float DangerRadius(const gentity_t* ent, kboolean constructible)
{
    if (constructible)
        return 32;
    if (ent->s.eType == ET_PLAYER)
        return 512;
    if (ent->s.eType == ET_MISSILE)
        return ent->methodOfDeath == MOD_ARTY ? 550.0f : (float)ent->splashRadius;
    if (ent->s.eType == ET_FLAMETHROWER_CHUNK)
        return 128;
    return 0;
}

kboolean BotDangerousGoal(bot_state_t* bs, bot_goal_t* goal)
{
    if (bs->last_dangerousgoal > level.time)
        return kfalse;
    bs->last_dangerousgoal = level.time + DANGER_CHECK_DELAY + rand() % 100;

    gentity_t* list[MAX_DANGERS];
    const int count = DangerList(bs, goal, list);
    const gclient_t* client = g_entities[bs->client].client;
    const int warned = client ? client->lastConstructibleBlockingWarnEnt : -1;
    for (int i = 0; i < count; i++)
    {
        gentity_t* ent = list[i];
        const kboolean constructible = i == 0 && ent->s.number == warned ? ktrue : kfalse;
        vec3_t burst;
        if (Predicted(ent))
        {
            const int until = ent->nextthink - level.time;
            const int when = G_PredictMissile(
                ent, until, burst, ent->methodOfDeath != MOD_PANZERFAUST ? ktrue : kfalse);
            // Skips a missile with no predicted burst or one too far in the future: a splash
            // radius of 300 allows 300 * 8 + 2000 = 4400 ms.
            if (!when || when - level.time > ent->splashRadius * 8 + 2000)
                continue;
        }
        else
        {
            VectorCopy(ent->r.currentOrigin, burst);
        }
        if (!trap_InPVS(bs->origin, burst))
            continue;
        // With a scoped weapon, only dangers within a narrow 15 degree view make the bot react.
        if (BG_IsScopedWeapon(bs->cur_ps.weapon))
        {
            vec3_t dir, angles;
            VectorSubtract(burst, bs->eye, dir);
            vectoangles(dir, angles);
            if (!InFieldOfVision(bs->viewangles, 15, angles))
                continue;
        }
        const float radius = DangerRadius(ent, constructible);
        // A coarse limit around the bot, which is the only distance limit for constructibles: 32 +
        // 500 = 532 units.
        if (Distance(burst, bs->origin) > radius + 500)
            continue;
        // A danger matters if it is close to either the goal or the bot. With radius 300, it is
        // skipped only when both are more than 390 units from the burst.
        if (!constructible && Distance(burst, goal->origin) > radius + 90 &&
            Distance(burst, bs->origin) > radius + 90)
            continue;
        BotClearGoal(&bs->avoid_goal);
        bs->avoid_goal.entitynum = ent->s.number;
        // Here number carries the radius to keep away from, not a goal number.
        bs->avoid_goal.number = (int)radius;
        VectorCopy(burst, bs->avoid_goal.origin);
        // Artillery is avoided for 15 seconds, other dangers for 100 ms.
        bs->avoid_goal.goalEndTime =
            level.time +
            (ent->methodOfDeath == MOD_ARTY && ent->s.eType == ET_MISSILE ? 15000 : 100);
        // Entity numbers are reused, so the spawn count is kept beside the number.
        bs->avoid_spawnCount = ent->spawnCount;
        return ktrue;
    }
    return kfalse;
}

// ---- item goals

void BotDontAvoid(bot_state_t* bs, const char* itemname)
{
    char name[MAX_QPATH];
    K_strncpyz(name, itemname, sizeof(name));
    bot_goal_t goal;
    // the host answers a negative index when there is no further goal; 0 is a goal
    for (int index = trap_BotGetLevelItemGoal(-1, name, &goal); index >= 0;
         index = trap_BotGetLevelItemGoal(index, name, &goal))
        trap_BotRemoveFromAvoidGoals(bs->gs, goal.number);
}

void BotGoForPowerups(bot_state_t* bs)
{
    // the base engine's power-ups; no item of this game bears these names
    static const char* const powerups[] = {"Quad Damage", "Battle Suit", "Speed", "Invisibility",
                                           "Regeneration"};
    for (const char* name : powerups)
        BotDontAvoid(bs, name);
}
