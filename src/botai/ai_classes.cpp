// What a built-in bot's team can blow up or build, which class and weapon a bot takes, and the
// class duties that give a bot a goal: revive, heal, hand out ammunition, take a disguise.
#include "ai_combat.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "ai_areas.h"
#include "ai_autonomy.h"
#include "ai_names.h"
#include "ai_team.h"
#include "ai_voicechat.h"
#include "g_clients.h"

namespace
{
// Finds what a team can destroy or build, uses those counts to suggest a class, and picks goals
// for class duties. The target searches walk the objective entities through finder functions, and
// ListTargets turns a finder into a list or a count, with lists kept per team for the current
// level time. BotSuggestClass asks BotCheckNeedEngineer first and then fills class quotas. The
// duty checks share one pattern: gather team mates or corpses, drop those without a route or with
// a nearer colleague assigned, then keep the quickest one inside the bot's movement autonomy. They
// write goal only on success.
constexpr int kCacheSize = 32;

// Holds the last list made for one team. It is reused only while level time, list size and ignore
// flag are all the same, since targets can change between frames.
struct TargetCache
{
    int list[kCacheSize];
    int count;
    int listSize;
    kboolean ignore;
    int time;
};

// Indexed by team - 1, so TEAM_AXIS and TEAM_ALLIES must be 1 and 2.
TargetCache g_botExplosiveCache[2];
TargetCache g_botSatchelCache[2];
// Level time of the last engineer check, slot 0 for the axis and 1 otherwise; 0 means none was
// made yet.
int g_needEngineerCheck[2];

bool TeamBitSet(const gentity_t* ent, team_t team)
{
    return (ent->aiInactive & (1 << team)) != 0;
}

gentity_t* NextObjective(gentity_t* trav)
{
    return BotFindNextStaticEntity(trav, BOTSTATICENTITY_OBJECTIVE_INFO);
}

// finds the next target after the objective `trav` and the objective it belongs to
typedef gentity_t* (*targetFinder_t)(gentity_t* trav, team_t team, gentity_t** objective);

// With a null list the targets are counted without a cap and without the cache; with a list the
// walk stops once it is full. Teams other than axis and allies are served uncached.
int ListTargets(targetFinder_t find, TargetCache* caches, team_t team, int* list, int listSize,
                kboolean ignore)
{
    TargetCache* cache = team == TEAM_AXIS || team == TEAM_ALLIES ? &caches[team - 1] : nullptr;
    if (cache && list && cache->time == level.time && cache->listSize == listSize &&
        listSize <= kCacheSize && cache->ignore == ignore)
    {
        for (int i = 0; i < cache->count; i++)
            list[i] = cache->list[i];
        return cache->count;
    }
    // A list passed with a size below 1 still gets one entry, so it must have room for one.
    const int room = listSize < 1 ? 1 : listSize;
    int count = 0;
    gentity_t* trav = nullptr;
    gentity_t* target;
    gentity_t* objective = nullptr;
    while ((target = find(trav, team, &objective)) != nullptr)
    {
        const bool explosive = target->s.eType == ET_EXPLOSIVE;
        const int number =
            explosive && target->parent ? target->parent->s.number : target->s.number;
        if (!list)
            count++;
        else if (count < room)
            list[count++] = number;
        else
            break;
        // Go on from the objective, since the finder steps through objectives and not targets;
        // without this line each pass would find the first target again.
        trav = objective;
    }
    // Larger requests are not stored, because the copy might not fit in kCacheSize entries.
    if (cache && list && listSize <= kCacheSize)
    {
        for (int i = 0; i < count; i++)
            cache->list[i] = list[i];
        cache->count = count;
        cache->listSize = listSize;
        cache->ignore = ignore;
        cache->time = level.time;
    }
    return count;
}

// the class a team member plays for the class counts
int MemberClass(int clientNum)
{
    const gentity_t* ent = &g_entities[clientNum];
    const gclient_t* client = ent->client;
    // A dead bot counts by mpClass, and a human player in limbo by the latched class instead of
    // the one last played.
    if (ent->r.svFlags & SVF_BOT)
    {
        if (clientNum < MAX_BOTSTATES && botstates[clientNum].inuse &&
            BotIsDead(&botstates[clientNum]))
            return botstates[clientNum].mpClass;
        return client->sess.playerType;
    }
    return (client->ps.pm_flags & PMF_LIMBO) ? client->sess.latchPlayerType
                                             : client->sess.playerType;
}

bool OtherEngineer(bot_state_t* bs, team_t team)
{
    for (int i = 0; i < level.maxclients; i++)
    {
        const gentity_t* ent = &g_entities[i];
        if (i == bs->client || !ent->inuse || !ent->client ||
            ent->client->pers.connected != CON_CONNECTED || ent->client->sess.sessionTeam != team)
            continue;
        if (MemberClass(i) == BOT_CLASS_ENGINEER)
            return true;
    }
    return false;
}

int OtherEngineers(bot_state_t* bs, team_t team)
{
    return BotNumTeamClasses(team, BOT_CLASS_ENGINEER, bs->client);
}

bool RecentMG42Death(team_t team, int within)
{
    // These fields hold a level time rather than a count, and 0 means there is none.
    const int t = team == TEAM_ALLIES ? level.alliesMG42Counter : level.axisMG42Counter;
    return t && level.time - t <= within;
}

int RandomInt()
{
    return rand() & 0x7fff;
}

// team mates as candidates of a class duty
int TeamMates(bot_state_t* bs, int* list)
{
    int count = 0;
    for (int i = 0; i < level.maxclients && count < MAX_CLIENTS; i++)
    {
        const gentity_t* ent = &g_entities[i];
        if (i == bs->client || !ent->inuse || !ent->client ||
            ent->client->pers.connected != CON_CONNECTED ||
            ent->client->sess.sessionTeam != bs->sess.sessionTeam)
            continue;
        list[count++] = i;
    }
    return count;
}

// another living bot of the class already has this target and is nearer to it by travel time
// than the bot's own `travelTime`
bool NearerColleague(bot_state_t* bs, int target, int area, int playerClass, int travelTime)
{
    int list[32];
    int count = BotNumTeamMatesWithTargetByClass(bs, target, list, 32, playerClass);
    // Dead colleagues are squeezed out in place, which works because living never runs ahead of i.
    // A dead one cannot finish the job, so its claim must not hold this bot back.
    int living = 0;
    for (int i = 0; i < count; i++)
        if (g_entities[list[i]].health > 0)
            list[living++] = list[i];
    return BotReduceListByTravelTime(list, living, g_entities[target].r.currentOrigin, area,
                                     travelTime) > 0;
}
} // namespace

static gentity_t* DynamiteTargetAfter(gentity_t* trav, team_t team, gentity_t** objective)
{
    while ((trav = NextObjective(trav)) != nullptr)
    {
        if (!trav->r.linked || !trav->target_ent)
            continue;
        gentity_t* target = trav->target_ent;
        if (target->s.eType == ET_CONSTRUCTIBLE)
        {
            // The constructible judged is the one the team is offered at this objective, which
            // need not be target_ent itself.
            gentity_t* offered = G_ConstructionForTeam(trav, team);
            if (offered && (offered->spawnflags & 0x20) && G_ConstructionIsDestroyable(offered) &&
                !TeamBitSet(offered, team))
            {
                *objective = trav;
                return offered;
            }
        }
        else if (target->s.eType == ET_EXPLOSIVE && (target->spawnflags & 0x40))
        {
            gentity_t* parent = target->parent;
            // An explosive needs a parent, whose spawnflags 1 and 2 bar the axis and the allies in
            // turn. A barred one sends the walk on to the next objective.
            if (!parent || TeamBitSet(target, team))
                continue;
            if (team == TEAM_AXIS && (parent->spawnflags & 1))
                continue;
            if (team == TEAM_ALLIES && (parent->spawnflags & 2))
                continue;
            *objective = trav;
            return target;
        }
    }
    return nullptr;
}

gentity_t* G_FindDynamiteTargetForTeam(gentity_t* trav, team_t team)
{
    gentity_t* objective;
    return DynamiteTargetAfter(trav, team, &objective);
}

static gentity_t* SatchelTargetAfter(gentity_t* trav, team_t team, gentity_t** objective)
{
    while ((trav = NextObjective(trav)) != nullptr)
    {
        if (!trav->r.linked || !trav->target_ent || trav->target_ent->s.eType != ET_CONSTRUCTIBLE)
            continue;
        gentity_t* offered = G_ConstructionForTeam(trav, team);
        if (offered && (offered->spawnflags & 0x100) && G_ConstructionIsDestroyable(offered) &&
            !TeamBitSet(offered, team))
        {
            *objective = trav;
            return offered;
        }
    }
    return nullptr;
}

gentity_t* G_FindSatchelChargeTargetForTeam(gentity_t* trav, team_t team)
{
    gentity_t* objective;
    return SatchelTargetAfter(trav, team, &objective);
}

int BotGetTargetExplosives(team_t team, int* list, int listSize, kboolean ignoreDynamite)
{
    return ListTargets(DynamiteTargetAfter, g_botExplosiveCache, team, list, listSize,
                       ignoreDynamite);
}

// Uses a cache apart from the dynamite one, so both lists can be asked for in one frame without
// pushing each other out.
int BotGetTargetsForSatchelCharge(team_t team, int* list, int listSize,
                                  kboolean ignoreSatchelCharge)
{
    return ListTargets(SatchelTargetAfter, g_botSatchelCache, team, list, listSize,
                       ignoreSatchelCharge);
}

int GetTargetExplosives(team_t team, kboolean ignoreDynamite)
{
    return BotGetTargetExplosives(team, nullptr, 0, ignoreDynamite);
}

// Lists or counts the constructions offered to a team, walking the objectives anew on each call. A
// null list or size 0 gives the full count, a negative size gives 0, and a list ends at listSize.
int BotGetConstructibles(team_t team, int* list, int listSize, kboolean ignoreBuilt)
{
    if (listSize < 0)
        return 0;
    int count = 0;
    gentity_t* trav = nullptr;
    while ((trav = NextObjective(trav)) != nullptr)
    {
        if (!trav->r.linked || !trav->target_ent || trav->target_ent->s.eType != ET_CONSTRUCTIBLE)
            continue;
        gentity_t* offered = G_ConstructionForTeam(trav, team);
        if (!offered || (ignoreBuilt && G_ConstructionIsFullyBuilt(offered)))
            continue;
        if (list && listSize > 0)
        {
            if (count >= listSize)
                break;
            list[count] = offered->s.number;
        }
        count++;
    }
    return count;
}

kboolean BotCheckNeedEngineer(bot_state_t* bs, team_t team)
{
    // In the first 20 seconds the throttle below is skipped, and one other engineer still leaves
    // room for this bot.
    if (level.time - level.startTime < 20000)
        return OtherEngineers(bs, team) <= 1 ? ktrue : kfalse;
    int& lastCheck = g_needEngineerCheck[team == TEAM_AXIS ? 0 : 1];
    // One full check per team in 10 seconds: after one at 50000, a call at 55000 gets kfalse and
    // one at 60000 is checked again. A stored time later than level.time, as after a clock
    // restart, does not block.
    if (lastCheck <= level.time && level.time - lastCheck < 10000 && lastCheck)
        return kfalse;
    // Stamped before the tests below, so a bot refused by them also uses up the team's turn.
    lastCheck = level.time;
    if (bs->last_fire && level.time - bs->last_fire < 10000)
        return kfalse;
    if (BotCarryingFlag(bs->client) || (bs->leader >= 0 && BotCarryingFlag(bs->leader)))
        return kfalse;
    if (OtherEngineer(bs, team))
        return kfalse;
    if (BotGetTargetExplosives(team, nullptr, 0, kfalse) ||
        BotGetConstructibles(team, nullptr, 0, ktrue))
        return ktrue;
    return kfalse;
}

int BotSuggestClass(bot_state_t* bs, int team)
{
    const team_t t = (team_t)team;
    if (BotCheckNeedEngineer(bs, t))
        return BOT_CLASS_ENGINEER;
    int n = BotNumTeamMembers(team);
    int engineers = 0;
    // About a third of the team: 3 or fewer members give 1 engineer, 8 give (8 + 2) / 3 = 3, and
    // with no work for them the quota is 0.
    if (BotGetTargetExplosives(t, nullptr, 0, ktrue) || BotGetConstructibles(t, nullptr, 0, ktrue))
        engineers = n <= 3 ? 1 : (n + 2) / 3;
    n -= engineers;
    // Indexed by class number, so the five class constants must lie in 0 to 4. With n = 5 left
    // after the engineers, the quotas are 2 soldiers and 1 each of medic, field ops and covert
    // ops.
    int wanted[5];
    wanted[BOT_CLASS_SOLDIER] = n / 2 > 1 ? n / 2 : 1;
    wanted[BOT_CLASS_MEDIC] = n / 6 > 1 ? n / 6 : 1;
    wanted[BOT_CLASS_ENGINEER] = engineers;
    wanted[BOT_CLASS_FIELDOPS] = wanted[BOT_CLASS_MEDIC];
    wanted[BOT_CLASS_COVERTOPS] = wanted[BOT_CLASS_MEDIC];
    if (RecentMG42Death(t, 29999))
    {
        // After a recent MG42 death the soldiers take all but three places: n = 8 gives 5 in place
        // of 4, and the other three classes get 1 each.
        if (n - 3 > wanted[BOT_CLASS_SOLDIER])
            wanted[BOT_CLASS_SOLDIER] = n - 3;
        wanted[BOT_CLASS_MEDIC] = wanted[BOT_CLASS_FIELDOPS] = wanted[BOT_CLASS_COVERTOPS] = 1;
    }
    static const int order[] = {BOT_CLASS_ENGINEER, BOT_CLASS_SOLDIER,   BOT_CLASS_MEDIC,
                                BOT_CLASS_FIELDOPS, BOT_CLASS_COVERTOPS, BOT_CLASS_SOLDIER,
                                BOT_CLASS_SOLDIER};
    int best = -1;
    float bestRatio = 1;
    for (int c : order)
    {
        if (wanted[c] <= 0)
            continue;
        // The class filled least in proportion to its quota wins, and ties go to the earlier one
        // in order. As bestRatio starts at 1, a class at or above its quota is not chosen. For
        // example, 1 of 3 engineers (0.33) loses to 0 of 2 soldiers (0).
        const float ratio = (float)BotNumTeamClasses(t, c, bs->client) / (float)wanted[c];
        if (ratio < bestRatio)
        {
            best = c;
            bestRatio = ratio;
        }
    }
    if (best >= 0)
        return best;
    // Reached when the quotas are met: soldier in the first 20 seconds, later a random pick.
    if (level.time < level.startTime + 20000)
        return BOT_CLASS_SOLDIER;
    // any class but the engineer
    static const int fallback[] = {0, 1, 3, 4, 5, 6};
    return fallback[RandomInt() % 6];
}

int BotSuggestWeapon(bot_state_t* bs, int team)
{
    const int sniper = team == TEAM_AXIS ? 32 : 25;
    const int defaultWeapon = team == TEAM_AXIS ? 3 : 8;
    const int cls = bs->mpClass;
    if (level.captureFlagMode)
    {
        // The opening of a capture-flag round favours two set-ups, each in about two cases out of
        // three: covert ops of the defending side for 120 seconds, and attacking soldiers for 30.
        const bool attacking = team == level.attackingTeam;
        if (cls == BOT_CLASS_COVERTOPS && !attacking && level.time - level.startTime <= 120000 &&
            RandomInt() % 3 != 0)
            return RandomInt() % 2 ? sniper : 33;
        if (cls == BOT_CLASS_SOLDIER && attacking && level.time - level.startTime <= 30000 &&
            RandomInt() % 3 != 0)
            return 65;
    }
    gentity_t* checkpoint = BotFindNextStaticEntity(nullptr, BOTSTATICENTITY_CHECKPOINT);
    const bool skipSpot =
        level.captureFlagMode && checkpoint && checkpoint->count == level.attackingTeam;
    if (!skipSpot && cls == BOT_CLASS_COVERTOPS && RandomInt() % 2)
    {
        const int spot = BotBestSniperSpot(bs);
        if (spot >= 0 && spot < MAX_GENTITIES)
        {
            g_entities[spot].missionLevel = 0;
            return sniper;
        }
    }
    switch (cls)
    {
    case BOT_CLASS_COVERTOPS:
    {
        const int r = RandomInt() % 3;
        return r == 2 ? 10 : r == 1 ? sniper : 33;
    }
    case BOT_CLASS_ENGINEER:
        if (team == TEAM_AXIS)
            return RandomInt() % 2 ? 3 : 23;
        return RandomInt() % 2 ? 8 : 24;
    case BOT_CLASS_SOLDIER:
    {
        // Normally r is 0 to 2, so the three weapons are about equally likely. After a recent MG42
        // death it is 0 to 11, and the nine values from 3 up return 65.
        const int r = RandomInt() % (RecentMG42Death((team_t)team, 60000) ? 12 : 3);
        if (r == 2)
            return 31;
        if (r == 1)
            return 66;
        if (r >= 3)
            return 65;
        return defaultWeapon;
    }
    default:
        return defaultWeapon;
    }
}

kboolean BotClass_MedicCheckRevives(bot_state_t* bs, int maxtravel, bot_goal_t* goal,
                                    kboolean urgent)
{
    (void)urgent;
    if (bs->sess.playerType != BOT_CLASS_MEDIC || !BotGotEnoughAmmoForWeapon(bs, WP_MEDIC_SYRINGE))
        return kfalse;
    int mates[MAX_CLIENTS];
    const int count = TeamMates(bs, mates);
    int best = -1, bestTime = maxtravel;
    bot_goal_t bestGoal = {};
    for (int i = 0; i < count; i++)
    {
        const gentity_t* ent = &g_entities[mates[i]];
        if (level.time < ent->botIgnoreHealthTime)
            continue;
        // Dead but not in limbo: a player in limbo has given up the body, so nothing is left to
        // revive.
        if (ent->client->ps.pm_type != PM_DEAD || (ent->client->ps.pm_flags & PMF_LIMBO))
            continue;
        const int area = BotGetArea(mates[i]);
        if (!area)
            continue;
        const int t = trap_AAS_AreaTravelTimeToGoalArea(bs->areanum, bs->origin, area, bs->tfl);
        // A travel time of 0 is taken as no route. Since t must be below bestTime, which starts at
        // maxtravel, the limit and the search for the nearest share one test.
        if (!t || NearerColleague(bs, mates[i], area, BOT_CLASS_MEDIC, t) || t >= bestTime)
            continue;
        bot_goal_t candidate;
        if (!BotGoalForEntity(bs, mates[i], &candidate, 0) ||
            !BotGoalWithinMovementAutonomy(bs, &candidate))
            continue;
        best = mates[i];
        bestTime = t;
        bestGoal = candidate;
    }
    if (best < 0)
        return kfalse;
    *goal = bestGoal;
    return ktrue;
}

kboolean BotClass_MedicCheckGiveHealth(bot_state_t* bs, int maxTravelTime, bot_goal_t* goal)
{
    if (bs->sess.playerType != BOT_CLASS_MEDIC || !BotWeaponCharged(bs, WP_MEDKIT))
        return kfalse;
    int mates[MAX_CLIENTS];
    const int count = TeamMates(bs, mates);
    int best = -1;
    float bestTime = (float)maxTravelTime;
    bot_goal_t bestGoal = {};
    for (int i = 0; i < count; i++)
    {
        const int num = mates[i];
        const gentity_t* ent = &g_entities[num];
        const float scale = BotHealthScale(num);
        // Scales of 0 and 1 are both left out, as is the mate who is already the bot's target
        // goal.
        if (!(scale > 0 && scale < 1) || num == bs->target_goal.entitynum)
            continue;
        if (MemberClass(num) == BOT_CLASS_MEDIC || ent->client->ps.pm_type != PM_NORMAL ||
            level.time < ent->botIgnoreHealthTime)
            continue;
        const int area = BotGetArea(num);
        if (!area)
            continue;
        const int t = trap_AAS_AreaTravelTimeToGoalArea(bs->areanum, bs->origin, area, bs->tfl);
        if (!t || NearerColleague(bs, num, area, BOT_CLASS_MEDIC, t))
            continue;
        float time;
        // A mate who asked gets a head start of 1500, never going below 1, and need not be in
        // view: t = 2000 counts as 500 and t = 900 as 1.
        if (G_RequestedHealth(bs, num, kfalse))
            time = (float)((t > 1501 ? t : 1501) - 1500);
        else
        {
            // Without a request the mate must be potentially visible from the bot, and light
            // wounds count as extra travel: a scale of 0.8 adds 0.3 * 500 = 150.
            if (!trap_InPVS(bs->origin, ent->r.currentOrigin))
                continue;
            time = (float)t + (scale > 0.5f ? (scale - 0.5f) * 500 : 0);
        }
        if (time >= bestTime)
            continue;
        bot_goal_t candidate;
        if (!BotGoalForEntity(bs, num, &candidate, 0) ||
            !BotGoalWithinMovementAutonomy(bs, &candidate))
            continue;
        best = num;
        bestTime = time;
        bestGoal = candidate;
    }
    if (best < 0)
        return kfalse;
    // The search passed kfalse for its candidates; ktrue goes out once, for the chosen mate, after
    // the goal is certain.
    G_RequestedHealth(bs, best, ktrue);
    *goal = bestGoal;
    return ktrue;
}

kboolean BotClass_LtCheckGiveAmmo(bot_state_t* bs, int maxTravelTime, bot_goal_t* goal)
{
    if (bs->sess.playerType != BOT_CLASS_FIELDOPS || !BotWeaponCharged(bs, WP_AMMO))
        return kfalse;
    int mates[MAX_CLIENTS];
    const int count = TeamMates(bs, mates);
    int best = -1, bestTime = maxTravelTime;
    bot_goal_t bestGoal = {};
    for (int i = 0; i < count; i++)
    {
        const int num = mates[i];
        const gentity_t* ent = &g_entities[num];
        if (ent->health < 1 || MemberClass(num) == BOT_CLASS_FIELDOPS ||
            num == bs->target_goal.entitynum || level.time < ent->botIgnoreAmmoTime ||
            ent->client->ps.pm_type != PM_NORMAL)
            continue;
        const int area = BotGetArea(num);
        if (!area)
            continue;
        const int t = trap_AAS_AreaTravelTimeToGoalArea(bs->areanum, bs->origin, area, bs->tfl);
        if (!t || NearerColleague(bs, num, area, BOT_CLASS_FIELDOPS, t) || !ClientNeedsAmmo(num))
            continue;
        int time;
        // The discounted time is what meets the limit, so a request reaches farther: with a limit
        // of 1000, t = 2400 counts as 900 and passes.
        if (G_RequestedAmmo(bs, num))
            time = (t > 1501 ? t : 1501) - 1500;
        else
        {
            if (!trap_InPVS(bs->origin, ent->r.currentOrigin))
                continue;
            time = t;
        }
        if (time >= bestTime)
            continue;
        bot_goal_t candidate;
        if (!BotGoalForEntity(bs, num, &candidate, 0) ||
            !BotGoalWithinMovementAutonomy(bs, &candidate))
            continue;
        best = num;
        bestTime = time;
        bestGoal = candidate;
    }
    if (best < 0)
        return kfalse;
    *goal = bestGoal;
    return ktrue;
}

kboolean BotClass_CovertOpsCheckDisguises(bot_state_t* bs, int maxTravel, bot_goal_t* goal)
{
    if (bs->sess.playerType != BOT_CLASS_COVERTOPS)
        return kfalse;
    gentity_t* self = &g_entities[bs->client];
    int bestTime = maxTravel;
    bool found = false;
    for (int i = MAX_CLIENTS; i < level.num_entities; i++)
    {
        gentity_t* corpse = &g_entities[i];
        if (!corpse->inuse || !corpse->classname || K_stricmp(corpse->classname, "corpse"))
            continue;
        if (OnSameTeam(self, corpse))
            continue;
        vec3_t spot;
        VectorCopy(corpse->r.currentOrigin, spot);
        // The area lookup uses a point 30 units above the corpse, and the goal origin takes the
        // same raised point.
        spot[2] += 30;
        const int area = trap_AAS_PointAreaNum(spot);
        if (!area)
            continue;
        const int t = trap_AAS_AreaTravelTimeToGoalArea(bs->areanum, bs->origin, area, bs->tfl);
        if (!t || NearerColleague(bs, i, area, BOT_CLASS_COVERTOPS, t) || t >= bestTime)
            continue;
        // Zeroed first, so urgency stays 0 and does not widen the autonomy range tested below.
        bot_goal_t candidate = {};
        candidate.entitynum = i;
        candidate.areanum = area;
        VectorCopy(spot, candidate.origin);
        VectorCopy(corpse->r.mins, candidate.mins);
        VectorCopy(corpse->r.maxs, candidate.maxs);
        if (!BotGoalWithinMovementAutonomy(bs, &candidate))
            continue;
        bestTime = t;
        *goal = candidate;
        found = true;
    }
    return found ? ktrue : kfalse;
}
