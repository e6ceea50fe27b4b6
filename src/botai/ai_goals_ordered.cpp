// The ordered goal search (bot_findgoal 1): a fixed sequence of searches where the first good
// goal enters its node at once and weaker goals are kept as one fallback that later searches
// must beat.
#include <cmath>
#include <cstdlib>

#include "ai_areas.h"
#include "ai_autonomy.h"
#include "ai_goals.h"
#include "ai_names.h"
#include "ai_nodes.h"
#include "ai_team.h"
#include "ai_voicechat.h"
#include "g_bot_utils.h"
#include "g_combat.h"
#include "g_projectiles.h"

namespace
{

// FALLBACK_NONE must stay the first enumerator: BotMP_FindGoal zero-fills its Search, and that is
// what makes the search start without a fallback.
enum FallbackKind
{
    FALLBACK_NONE,
    FALLBACK_DEFEND,
    FALLBACK_TOUCH
};

// The kind picks the node TakeFallback enters, the time is what later candidates are measured
// against, and the goal is what the node gets.
struct Fallback
{
    FallbackKind kind;
    // Not always a plain travel time: Attractors may halve it, SearchTriggers may add a penalty,
    // and HeldCheckpoint stores a score. Keep that in mind before comparing it with a new kind of
    // candidate.
    float time;
    bot_goal_t goal;
};

// a candidate beats the fallback when there is none, it is of the defend kind, or it is slower
kboolean BeatsFallback(const Fallback* fb, float time)
{
    // A touch fallback of 300 is beaten by 299 but not by 300, while a defend fallback gives way
    // at any time value.
    return fb->kind == FALLBACK_NONE || fb->kind == FALLBACK_DEFEND || fb->time > time ? ktrue
                                                                                       : kfalse;
}

// Overwrites without comparing, so a caller that must respect the held fallback tests it first.
// The goal is copied, which lets callers pass a local.
void SetFallback(Fallback* fb, FallbackKind kind, float time, const bot_goal_t* goal)
{
    fb->kind = kind;
    fb->time = time;
    fb->goal = *goal;
}

// State of one goal search, kept on the stack of BotMP_FindGoal and handed to each step. The
// fallback is the part that steps change for those after them.
struct Search
{
    bot_state_t* bs;
    int team;
    // Team mate count from BotNumTeamMates, the base for the shares and limits on how many may
    // pursue one goal.
    int mates;
    Fallback fallback;
};

// the held trigger of a trigger search
struct HeldTrigger
{
    gentity_t* ent;
    // 0 while nothing is held, 2 when RateTrigger finds room for this bot, 1 when enough closer
    // mates are already on it.
    int rating;
    // Travel time, including the penalty SearchTriggers adds for rating 1.
    int time;
    bot_goal_t goal;
};

// Both entity and node must match. The same checkpoint counts as a new goal when the bot changes
// from touching it to defending it.
kboolean OrderedAlreadyDoing(const bot_state_t* bs, int entity, botAINode_t node)
{
    return bs->target_goal.entitynum == entity && bs->ainode == node ? ktrue : kfalse;
}

// 0 when already doing it, else the node is entered with the goal and 1
int EnterWithGoal(bot_state_t* bs, const bot_goal_t* goal, botAINode_t node,
                  void (*enter)(bot_state_t*))
{
    if (OrderedAlreadyDoing(bs, goal->entitynum, node))
        return 0;
    // The enter function receives only the bot, so the goal has to be in target_goal before the
    // call.
    bs->target_goal = *goal;
    enter(bs);
    return 1;
}

// Priority 9 and up is urgent, which lets an objective or trigger be considered ahead of the
// ordinary engineer work.
kboolean Urgent(const gentity_t* ent, int team)
{
    return BotGoalPriorityForTeam(ent, team) >= 9 ? ktrue : kfalse;
}

// Last resort of the search. The result is 0 when there is no fallback, when its goal is outside
// the movement autonomy, or when the bot is already on it.
int TakeFallback(Search* s)
{
    bot_state_t* bs = s->bs;
    Fallback* fb = &s->fallback;
    if (fb->kind == FALLBACK_DEFEND)
    {
        // The area search gets the goal by pointer and may move it, so the autonomy check has to
        // follow it.
        BotFindSparseDefendArea(bs, &fb->goal, ktrue);
        if (!BotGoalWithinMovementAutonomy(bs, &fb->goal))
            return 0;
        return EnterWithGoal(bs, &fb->goal, AINode_MP_DefendTarget, AIEnter_MP_DefendTarget);
    }
    if (fb->kind == FALLBACK_TOUCH && BotGoalWithinMovementAutonomy(bs, &fb->goal))
        return EnterWithGoal(bs, &fb->goal, AINode_MP_TouchTarget, AIEnter_MP_TouchTarget);
    return 0;
}

// ---- leader

void FollowLeader(Search* s)
{
    bot_state_t* bs = s->bs;
    bs->leader = BotGetLeader(bs, bs->sess.playerType == 0 ? ktrue : kfalse);
    // The range check comes before the leader number is used as an index into g_entities.
    if (bs->leader < 0 || bs->leader >= MAX_CLIENTS)
    {
        bs->leader = -1;
        return;
    }
    const kboolean leaderIsBot = (g_entities[bs->leader].r.svFlags & SVF_BOT) ? ktrue : kfalse;
    bot_goal_t goal = {};
    // A human leader passes even when no goal could be made for him; the travel time test below
    // then decides. A bot leader needs a goal.
    if (BotGoalForEntity(bs, bs->leader, &goal, 0) || !leaderIsBot)
    {
        goal.flags = 16;
        const int t = BotGoalTravelTime(bs, goal.areanum);
        // Times from 1 to 1000 are accepted. 0 stands for no route here, as in most of the
        // searches below.
        if (t >= 1 && t <= 1000)
        {
            // Having a fallback this early matters later: BotMP_FindGoal skips the checkpoints,
            // and ExplosiveTimeFits and RepairGun use tighter limits.
            SetFallback(&s->fallback, FALLBACK_DEFEND, (float)t, &goal);
            return;
        }
    }
    // A leader who is too far away or has no route is dropped, so bs->leader stays set only
    // together with a fallback.
    bs->leader = -1;
}

// ---- constructions

// the construction an objective stands for, for the bot's team
gentity_t* ConstructionOf(const gentity_t* toi, int team)
{
    // The first linked construction is used unless its team bit is set, 8 for the axis and 4
    // otherwise; then the next in the chain is used. Anything that is not a constructible gives
    // null.
    gentity_t* c = toi->target_ent;
    if (c && (c->spawnflags & (team == TEAM_AXIS ? 8 : 4)))
        c = c->chain;
    return c && c->s.eType == ET_CONSTRUCTIBLE ? c : nullptr;
}

// A null toi means nothing is picked yet, and the time and goal then have no meaning.
struct ConstructionPick
{
    gentity_t* toi;
    int time;
    bot_goal_t goal;
};

// -1: none; 0: already doing one; 1: entered
int BuildConstruction(Search* s, kboolean urgentOnly, int maxEngineers, kboolean byPriority)
{
    bot_state_t* bs = s->bs;
    ConstructionPick pick = {};
    for (gentity_t* toi = BotFindNextStaticEntity(nullptr, BOTSTATICENTITY_OBJECTIVE_INFO); toi;
         toi = BotFindNextStaticEntity(toi, BOTSTATICENTITY_OBJECTIVE_INFO))
    {
        // Urgency is only a filter; the choice between the remaining sites is made further down.
        if ((urgentOnly && !Urgent(toi, s->team)) || BotGoalInactiveForTeam(toi, s->team))
            continue;
        gentity_t* construction = ConstructionOf(toi, s->team);
        if (!construction || !BotIsConstructible(s->team, toi->s.number))
            continue;
        // the goal is the objective's site, the entity the construct node works on
        bot_goal_t goal = {};
        if (!BotGetReachableEntityArea(bs, toi->s.number, &goal))
            continue;
        // A site the bot is already building ends the loop before the engineer count and the
        // comparison, so a better site later in the list does not pull it away.
        if (OrderedAlreadyDoing(bs, toi->s.number, AINode_MP_ConstructibleTarget))
            return 0;
        // The count must stay below the limit: 1 accepts only sites with no other engineer, 2 also
        // accepts a site with one.
        if (BotNumTeamMatesWithTargetByClass(bs, toi->s.number, nullptr, 0, 2) >= maxEngineers)
            continue;
        const int t = BotGoalTravelTime(bs, goal.areanum);
        kboolean better = !pick.toi ? ktrue : kfalse;
        if (pick.toi && byPriority)
        {
            const int p = BotGoalPriorityForTeam(toi, s->team),
                      held = BotGoalPriorityForTeam(pick.toi, s->team);
            // Priority goes first and time settles ties: priority 7 at time 900 beats priority 5
            // at time 100. With both equal, the later site in the list wins.
            better = p > held || (p == held && t <= pick.time) ? ktrue : kfalse;
        }
        else if (pick.toi)
            better = t <= pick.time ? ktrue : kfalse;
        if (better)
            pick = {toi, t, goal};
    }
    if (!pick.toi)
        return -1;
    return EnterWithGoal(bs, &pick.goal, AINode_MP_ConstructibleTarget,
                         AIEnter_MP_ConstructibleTarget);
}

// ---- triggers

kboolean TriggerUsable(Search* s, gentity_t* t, bot_goal_t* goal, int* time)
{
    bot_state_t* bs = s->bs;
    // A trigger whose next think is more than a second away is left out. At level.time 50000, a
    // nextthink of 51000 still passes and 51001 does not.
    if (BotGoalInactiveForTeam(t, s->team) || !t->r.linked || t->nextthink > level.time + 1000)
        return kfalse;
    if (!BotGetReachableEntityArea(bs, t->s.number, goal) ||
        !BotGoalWithinMovementAutonomy(bs, goal))
        return kfalse;
    // The bot's own box is placed at the goal origin and must touch the trigger there, because
    // reaching a spot merely near it would not set it off.
    vec3_t mins, maxs;
    VectorAdd(goal->origin, bs->cur_ps.mins, mins);
    VectorAdd(goal->origin, bs->cur_ps.maxs, maxs);
    if (!trap_EntityContactCapsule(mins, maxs, t))
        return kfalse;
    *time = BotGoalTravelTime(bs, goal->areanum);
    // The goal and time are filled in for the caller, but they may be used only when the result is
    // ktrue.
    return *time >= 1 ? ktrue : kfalse;
}

// Rates how much this bot is needed, from the team mates who already target the trigger and are
// closer to it.
int RateTrigger(Search* s, gentity_t* t, const bot_goal_t* goal, int time)
{
    int list[64];
    int n = BotNumTeamMatesWithTargetAndCloser(s->bs, t->s.number, goal->areanum, list, 64, -1);
    // The list holds 64 entries, so the count is cut to that before it is used as a length and
    // index.
    if (n > 64)
        n = 64;
    // Up to 30 percent of the mates, rounded down, leave room for one more: with 7 mates, 0.3 * 7
    // = 2.1, so two closer mates still give rating 2.
    if (n <= (int)floor(0.3 * s->mates))
        return 2;
    const float* times = BotSortPlayersByTraveltime(BotGetArea(t->s.number), list, n);
    // Above that share the bot still gets 2 unless its time exceeds the last entry of the sorted
    // times.
    return n > 0 && time > times[n - 1] ? 1 : 2;
}

// takes the triggers by the taking rule; ktrue when one is held
kboolean SearchTriggers(Search* s, kboolean urgentOnly, int extraForRatingOne, HeldTrigger* held)
{
    for (gentity_t* t = BotFindNextStaticEntity(nullptr, BOTSTATICENTITY_TRIGGER_MULTIPLE); t;
         t = BotFindNextStaticEntity(t, BOTSTATICENTITY_TRIGGER_MULTIPLE))
    {
        if (urgentOnly && !Urgent(t, s->team))
            continue;
        bot_goal_t goal = {};
        int time = 0;
        if (!TriggerUsable(s, t, &goal, &time))
            continue;
        const int rating = RateTrigger(s, t, &goal, time);
        // The penalty is stored with the trigger. With 5000, a trigger 300 away is held as 5300
        // and is easily beaten when its time later serves as the fallback time.
        if (rating == 1)
            time += extraForRatingOne;
        // A needed trigger is not given up for an unneeded one, however near that is.
        if (rating == 1 && held->rating == 2)
            continue;
        // A higher rating wins outright and equal ratings go by time, with ties to the later
        // trigger. The entity test lets the first trigger in when the caller presets a rating
        // without an entity, since its time could not beat the preset 0.
        if (rating > held->rating || !held->ent || time <= held->time)
            *held = {t, rating, time, goal};
    }
    return held->ent ? ktrue : kfalse;
}

// ---- engineer work

struct ExplosivePick
{
    gentity_t* ent;
    int area;
    int time;
    vec3_t point;
};

// With no fallback a target at any positive time is worth the trip; with one in hand it must be
// closer than 400.
kboolean ExplosiveTimeFits(const Search* s, int t)
{
    return t >= 1 && (s->fallback.kind == FALLBACK_NONE || t < 400) ? ktrue : kfalse;
}

// the best area from which to blow up one target; 0 for none
int ExplosiveArea(Search* s, gentity_t* target, vec3_t point)
{
    bot_state_t* bs = s->bs;
    // Objective triggers are handled apart: areas are taken from their own box and judged by
    // distance, with no damage test.
    const kboolean objective = target->s.eType == ET_OID_TRIGGER ? ktrue : kfalse;
    const float damage = (float)G_GetWeaponDamage(WP_DYNAMITE);
    vec3_t mins, maxs, centre;
    VectorCopy(target->r.absmin, mins);
    VectorCopy(target->r.absmax, maxs);
    // Other targets can be blown up from beside them, so the box grows sideways by a quarter of
    // the damage: 400 damage would add 100 units per side. The height is unchanged.
    if (!objective)
        for (int i = 0; i < 2; i++)
        {
            mins[i] -= 0.25f * damage;
            maxs[i] += 0.25f * damage;
        }
    BotBoxCentre(target->r.absmin, target->r.absmax, centre);
    int areas[32];
    const int n = trap_AAS_BBoxAreas(mins, maxs, areas, 32);
    int best = 0;
    float bestValue = 0;
    for (int i = 0; i < n && i < 32; i++)
    {
        if (!objective && !trap_AAS_AreaReachability(areas[i]))
            continue;
        const int t = BotGoalTravelTime(bs, areas[i]);
        if (!ExplosiveTimeFits(s, t))
            continue;
        float value;
        if (objective)
        {
            vec3_t c;
            trap_AAS_AreaCenter(areas[i], c);
            // Horizontal distance only, so the area closest to the middle of the trigger wins
            // whatever its height.
            value = sqrtf((c[0] - centre[0]) * (c[0] - centre[0]) +
                          (c[1] - centre[1]) * (c[1] - centre[1]));
        }
        else
        {
            vec3_t p, v;
            BotDropAreaCentre(bs, areas[i], p);
            VectorSubtract(p, centre, v);
            G_AdjustedDamageVec(target, p, v);
            // The damage value doubles as the blast radius. Squares are compared, which saves the
            // root, and CanDamage rejects points from which the blast would not reach the target.
            if (VectorLengthSquared(v) > damage * damage || !CanDamage(target, p))
                continue;
            value = (float)t;
        }
        // The value is a distance for objectives and a travel time for other targets. The two
        // never mix, because one call handles one target.
        if (!best || value < bestValue)
        {
            best = areas[i];
            bestValue = value;
        }
    }
    // The point is written only when an area was found, so the caller must not read it after a
    // result of 0.
    if (best)
        BotDropAreaCentre(bs, best, point);
    return best;
}

// Picks the explosive target with the shortest travel time that no team mate is targeting. -1 lets
// EngineerWork go on to its next task.
int PlantDynamite(Search* s)
{
    bot_state_t* bs = s->bs;
    int list[10];
    const int n = BotGetTargetExplosives((team_t)s->team, list, 10, kfalse);
    ExplosivePick pick = {};
    for (int i = 0; i < n && i < 10; i++)
    {
        gentity_t* target = BotNodeEntity(list[i]);
        int mates[10];
        if (!target || BotNumTeamMatesWithTarget(bs, target->s.number, mates, 10) != 0)
            continue;
        vec3_t point;
        const int area = ExplosiveArea(s, target, point);
        if (!area)
            continue;
        const int t = BotGoalTravelTime(bs, area);
        if (t && (!pick.ent || t < pick.time))
        {
            pick = {target, area, t, {point[0], point[1], point[2]}};
        }
    }
    if (!pick.ent)
        return -1;
    // The entity is stamped as soon as it is picked, before the autonomy check, so the stamp
    // remains even when the search moves on.
    pick.ent->lastHintCheckTime = level.time + 5000;
    bot_goal_t goal = {};
    // The goal is put together by hand: its position is the planting point, but its entity is the
    // target, which is what the already-doing and team mate checks compare.
    VectorCopy(pick.point, goal.origin);
    goal.areanum = pick.area;
    VectorCopy(bs->cur_ps.mins, goal.mins);
    VectorCopy(bs->cur_ps.maxs, goal.maxs);
    goal.entitynum = pick.ent->s.number;
    if (!BotGoalWithinMovementAutonomy(bs, &goal))
        return -1;
    return EnterWithGoal(bs, &goal, AINode_MP_DynamiteTarget, AIEnter_MP_DynamiteTarget);
}

int RepairGun(Search* s)
{
    bot_state_t* bs = s->bs;
    // A gun is worth a longer walk when nothing else is in hand.
    const int limit = s->fallback.kind == FALLBACK_NONE ? 500 : 100;
    for (gentity_t* gun = BotFindNextStaticEntity(nullptr, BOTSTATICENTITY_MG42); gun;
         gun = BotFindNextStaticEntity(gun, BOTSTATICENTITY_MG42))
    {
        // The gun's melee entity carries the team and the ignore time, and the goal is made for
        // it; health and the mate count come from the gun itself.
        gentity_t* body = gun->melee;
        if (BotGoalInactiveForTeam(gun, s->team) || gun->health >= 1 || !body ||
            body->aiTeam != s->team || body->botIgnoreTime >= level.time)
            continue;
        if (BotNumTeamMatesWithTargetByClass(bs, gun->s.number, nullptr, 0, 2) != 0)
            continue;
        bot_goal_t goal = {};
        if (!BotGoalForEntity(bs, body->s.number, &goal, 0))
            continue;
        // The first broken gun within the limit is taken, not the nearest, so list order matters.
        if (BotGoalTravelTime(bs, goal.areanum) < limit)
            return EnterWithGoal(bs, &goal, AINode_MP_FixMG42, AIEnter_MP_FixMG42);
    }
    return -1;
}

int PlantLandmine(Search* s)
{
    bot_state_t* bs = s->bs;
    // With ten team mines already placed the bot goes on to the next kind of goal.
    if (G_CountTeamLandmines((team_t)s->team) >= 10)
        return -1;
    gentity_t* best = nullptr;
    int bestTime = 0;
    bot_goal_t bestGoal = {};
    for (gentity_t* a = BotFindNextStaticEntity(nullptr, BOTSTATICENTITY_BOT_LANDMINE_AREA); a;
         a = BotFindNextStaticEntity(a, BOTSTATICENTITY_BOT_LANDMINE_AREA))
    {
        if (!BotMineAreaOpen(a, s->team) ||
            BotNumTeamMatesWithTargetByClass(bs, a->s.number, nullptr, 0, 2) != 0)
            continue;
        bot_goal_t goal = {};
        if (!BotGoalForEntity(bs, a->s.number, &goal, 0))
            continue;
        if (OrderedAlreadyDoing(bs, a->s.number, AINode_MP_PlantMine))
            return 0;
        const int t = BotGoalTravelTime(bs, goal.areanum);
        // A travel time of 0 means no route; without this test it would win as the shortest.
        if (t && (!best || t < bestTime))
        {
            best = a;
            bestTime = t;
            bestGoal = goal;
        }
    }
    if (!best)
        return -1;
    // The area only says where to mine; the actual point is found now, for the chosen area alone,
    // and the search goes on if there is none.
    if (!BotMinePoint(bs, best, &bestGoal))
        return -1;
    // EnterWithGoal is not needed, since the loop above already returned if the bot was mining one
    // of these areas.
    bs->target_goal = bestGoal;
    AIEnter_MP_PlantMine(bs);
    return 1;
}

// Tasks are tried in order and the first result of 0 or 1 ends the search. Construction runs
// twice, so sites without an engineer are served before a second one joins any site.
int EngineerWork(Search* s)
{
    int r;
    if ((r = BuildConstruction(s, kfalse, 1, ktrue)) >= 0 ||
        (r = BuildConstruction(s, kfalse, 2, ktrue)) >= 0 || (r = PlantDynamite(s)) >= 0 ||
        (r = RepairGun(s)) >= 0 || (r = PlantLandmine(s)) >= 0)
        return r;
    return -1;
}

// ---- checkpoints and attractors

int CheckpointShare(const Search* s)
{
    int k = 0;
    for (gentity_t* cp = BotFindNextStaticEntity(nullptr, BOTSTATICENTITY_CHECKPOINT); cp;
         cp = BotFindNextStaticEntity(cp, BOTSTATICENTITY_CHECKPOINT))
        k += !BotGoalInactiveForTeam(cp, s->team);
    // Mates per active checkpoint, rounded up: 7 mates and 3 checkpoints give (7 + 2) / 3 = 3.
    // With no active checkpoint the result is 0 and no division takes place.
    return k ? (s->mates + k - 1) / k : 0;
}

// -1 goes on; 0 or 1 ends the search
int UnheldCheckpoint(Search* s, gentity_t* cp, int share)
{
    bot_state_t* bs = s->bs;
    const int onIt = BotNumTeamMatesWithTarget(bs, cp->s.number, nullptr, 0);
    // The share caps how many mates gather on one checkpoint.
    if (onIt >= share)
        return -1;
    bot_goal_t goal = {};
    BotBoxCentre(cp->r.absmin, cp->r.absmax, goal.origin);
    goal.areanum = BotReachableBBoxAreaNum(bs, cp->r.absmin, cp->r.absmax);
    if (!goal.areanum)
        goal.areanum = BotPointAreaNum(-1, goal.origin);
    goal.flags = 4;
    VectorCopy(cp->r.mins, goal.mins);
    VectorCopy(cp->r.maxs, goal.maxs);
    goal.entitynum = cp->s.number;
    const int t = BotGoalTravelTime(bs, goal.areanum);
    if (!t || !BeatsFallback(&s->fallback, (float)t))
        return -1;
    // The fallback is recorded even if the goal is outside the autonomy; TakeFallback checks that
    // again before using it.
    SetFallback(&s->fallback, FALLBACK_TOUCH, (float)t, &goal);
    // Only a near checkpoint nobody is heading for is taken at once. Otherwise the loop goes on,
    // and the quickest one remains as the touch fallback.
    if (t < 500 && onIt == 0 && BotGoalWithinMovementAutonomy(bs, &goal))
        return EnterWithGoal(bs, &goal, AINode_MP_TouchTarget, AIEnter_MP_TouchTarget);
    return -1;
}

void HeldCheckpoint(Search* s, gentity_t* cp, int halfShare)
{
    bot_state_t* bs = s->bs;
    if (level.captureFlagMode ||
        BotNumTeamMatesWithTarget(bs, cp->s.number, nullptr, 0) >= halfShare)
        return;
    bot_goal_t goal = {};
    vec3_t centre;
    BotBoxCentre(cp->r.absmin, cp->r.absmax, centre);
    VectorCopy(cp->r.currentOrigin, goal.origin);
    goal.areanum = trap_AAS_PointAreaNum(centre);
    if (!goal.areanum)
        goal.areanum = BotPointAreaNum(-1, centre);
    VectorCopy(bs->cur_ps.mins, goal.mins);
    VectorCopy(bs->cur_ps.maxs, goal.maxs);
    goal.entitynum = cp->s.number;
    goal.flags = 4;
    int t = BotGoalTravelTime(bs, goal.areanum);
    // With no route to the checkpoint itself, a defend area near it may still be reachable, and
    // its time is used instead.
    if (!t)
        t = BotFindSparseDefendArea(bs, &goal, kfalse);
    if (!t)
        return;
    // nearer bots and bots of lower numbers hold their own checkpoints first; of two held
    // checkpoints the lower score stays, whatever the kind of the fallback
    const float score = 100.0f * bs->client + 2.0f * t + 200.0f;
    // Client 3 at time 150 scores 300 + 300 + 200 = 800. BeatsFallback would be wrong here,
    // because it lets any candidate replace a defend fallback.
    const kboolean lower =
        s->fallback.kind == FALLBACK_NONE || s->fallback.time > score ? ktrue : kfalse;
    if (lower && BotGoalWithinMovementAutonomy(bs, &goal))
        SetFallback(&s->fallback, FALLBACK_DEFEND, score, &goal);
}

void Attractors(Search* s)
{
    bot_state_t* bs = s->bs;
    for (gentity_t* a = BotFindNextStaticEntity(nullptr, BOTSTATICENTITY_BOT_ATTRACTOR); a;
         a = BotFindNextStaticEntity(a, BOTSTATICENTITY_BOT_ATTRACTOR))
    {
        if (BotGoalInactiveForTeam(a, s->team))
            continue;
        bot_goal_t goal = {};
        if (!BotGoalForEntity(bs, a->s.number, &goal, 3))
            continue;
        int t = BotGoalTravelTime(bs, goal.areanum);
        // An attractor without a team mate counts at half its time: 600 becomes 300 and beats an
        // attended one at 400.
        if (BotNumTeamMatesWithTarget(bs, a->s.number, nullptr, 0) == 0)
            t /= 2;
        if (s->fallback.kind == FALLBACK_NONE || t < s->fallback.time)
            SetFallback(&s->fallback, FALLBACK_DEFEND, (float)t, &goal);
    }
}

int Checkpoints(Search* s)
{
    bot_state_t* bs = s->bs;
    if (bs->leader >= 0 && bs->lead_time > trap_AAS_Time())
        return 0;
    const int share = CheckpointShare(s);
    // Defending a held checkpoint takes half the share, 2 of 5, but a share of 1 stays 1 so that
    // such checkpoints are not left unguarded.
    const int halfShare = share >= 2 ? share / 2 : share;
    const int enemyTeam = s->team == TEAM_AXIS ? TEAM_ALLIES : TEAM_AXIS;
    for (gentity_t* cp = BotFindNextStaticEntity(nullptr, BOTSTATICENTITY_CHECKPOINT); cp;
         cp = BotFindNextStaticEntity(cp, BOTSTATICENTITY_CHECKPOINT))
    {
        if (BotGoalInactiveForTeam(cp, s->team))
            continue;
        // A negative count is treated like enemy ownership: the checkpoint has to be touched.
        if (cp->count == enemyTeam || cp->count < 0)
        {
            const int r = UnheldCheckpoint(s, cp, share);
            if (r >= 0)
                return r;
        }
        else if (cp->count == s->team)
            HeldCheckpoint(s, cp, halfShare);
    }
    // Attractors serve only when no checkpoint left a fallback.
    if (s->fallback.kind == FALLBACK_NONE)
        Attractors(s);
    return -1;
}

// ---- spots

int SpotGoal(bot_state_t* bs, int spot, bot_goal_t* goal)
{
    // Spot searches can give a number out of range when they find nothing. The goal is then left
    // unfilled, so callers must test the result before reading it.
    if (spot < 0 || spot >= MAX_GENTITIES)
        return 0;
    BotClearGoal(goal);
    VectorCopy(g_entities[spot].s.origin, goal->origin);
    goal->areanum = BotPointAreaNum(-1, goal->origin);
    VectorCopy(bs->cur_ps.mins, goal->mins);
    VectorCopy(bs->cur_ps.maxs, goal->maxs);
    goal->entitynum = spot;
    return 1;
}

// -1 goes on
int SniperSpot(Search* s)
{
    bot_state_t* bs = s->bs;
    if (!BotCanSnipe(&g_entities[bs->client], ktrue))
        return -1;
    // A bot that is already sniping stays where it is; the best spot is not looked up again.
    if (bs->ainode == AINode_MP_SniperSpot)
        return 0;
    bot_goal_t goal;
    if (SpotGoal(bs, BotBestSniperSpot(bs), &goal) && BotGoalWithinMovementAutonomy(bs, &goal))
    {
        bs->target_goal = goal;
        AIEnter_MP_SniperSpot(bs);
        return 1;
    }
    return -1;
}

int GunSpot(Search* s)
{
    bot_state_t* bs = s->bs;
    if (bs->ainode == AINode_MP_MG42Mount || bs->ainode == AINode_MP_MG42Scan)
        return 0;
    bot_goal_t goal;
    // The spot search is told whether the bot has nothing else to do.
    const kboolean force = s->fallback.kind == FALLBACK_NONE ? ktrue : kfalse;
    if (SpotGoal(bs, BotBestMG42Spot(bs, force), &goal) && BotGoalWithinMovementAutonomy(bs, &goal))
    {
        bs->target_goal = goal;
        AIEnter_MP_MG42Mount(bs);
        return 1;
    }
    return -1;
}

// Spots rank above the fallback, which is used only when neither a sniper spot nor a gun is
// available.
int SpotsOrFallback(Search* s)
{
    int r;
    if ((r = SniperSpot(s)) >= 0 || (r = GunSpot(s)) >= 0)
        return r;
    return TakeFallback(s);
}

// ---- flag play

int FlagTeamOtherThan(int team)
{
    return team == TEAM_AXIS ? TEAM_ALLIES : TEAM_AXIS;
}

// the goal at a team's flag; -1 when the map has no flag entity for the team, else whether the
// flag is at its base
int FlagGoal(int team, bot_goal_t* goal, float raise)
{
    gentity_t* flag = nullptr;
    const int atBase = BotFlagAtBase(team, &flag);
    if (!flag)
        return -1;
    BotClearGoal(goal);
    VectorCopy(flag->r.currentOrigin, goal->origin);
    vec3_t above;
    VectorCopy(flag->r.currentOrigin, above);
    above[2] += 30;
    // The raise is only a switch: any value but 0 puts the goal 30 units above the flag, whatever
    // its size.
    if (raise != 0)
        VectorCopy(above, goal->origin);
    goal->areanum = trap_AAS_PointAreaNum(above);
    VectorCopy(flag->r.mins, goal->mins);
    VectorCopy(flag->r.maxs, goal->maxs);
    goal->entitynum = flag->s.number;
    goal->flags = 4;
    // Results other than 1 are folded into 0, leaving -1 free to mean that there is no flag
    // entity.
    return atBase == 1 ? 1 : 0;
}

// There are three outcomes: no trigger, a trigger without a usable area, and a qualified zone.
// Time and goal are valid only in the last, and CarryFlagHome treats each differently.
struct CaptureZone
{
    gentity_t* trigger; // null: the map has none
    kboolean qualifies;
    int time;
    bot_goal_t goal;
};

CaptureZone FindCaptureZone(bot_state_t* bs)
{
    CaptureZone zone = {};
    zone.trigger = BotFindNextStaticEntity(nullptr, BOTSTATICENTITY_FLAGONLY);
    if (!zone.trigger)
        zone.trigger = BotFindNextStaticEntity(nullptr, BOTSTATICENTITY_FLAGONLY_MULTIPLE);
    if (!zone.trigger)
        return zone;
    int areas[32];
    const int n = trap_AAS_BBoxAreas(zone.trigger->r.absmin, zone.trigger->r.absmax, areas, 32);
    vec3_t centre;
    BotBoxCentre(zone.trigger->r.absmin, zone.trigger->r.absmax, centre);
    int best = 0;
    float bestDist = 0;
    vec3_t bestCentre = {0, 0, 0};
    for (int i = 0; i < n && i < 32; i++)
    {
        // Only areas the bot can travel to compete; the one nearest the zone's centre, measured
        // horizontally, wins.
        if (!trap_AAS_AreaReachability(areas[i]) || BotGoalTravelTime(bs, areas[i]) < 1)
            continue;
        vec3_t c;
        trap_AAS_AreaCenter(areas[i], c);
        const float d = sqrtf((c[0] - centre[0]) * (c[0] - centre[0]) +
                              (c[1] - centre[1]) * (c[1] - centre[1]));
        if (!best || d < bestDist)
        {
            best = areas[i];
            bestDist = d;
            VectorCopy(c, bestCentre);
        }
    }
    if (!best || bestDist <= 0)
        return zone;
    zone.qualifies = ktrue;
    VectorCopy(bestCentre, zone.goal.origin);
    zone.goal.areanum = best;
    VectorCopy(bs->cur_ps.mins, zone.goal.mins);
    VectorCopy(bs->cur_ps.maxs, zone.goal.maxs);
    zone.goal.entitynum = zone.trigger->s.number;
    zone.goal.flags = 4;
    zone.time = BotGoalTravelTime(bs, best);
    return zone;
}

// a detour goal of the route to target_goal, chosen at random
void AskAlternativeRoute(bot_state_t* bs, vec3_t from)
{
    aas_altroutegoal_t routes[40];
    const int n =
        trap_AAS_AlternativeRouteGoals(from, bs->target_goal.origin, bs->tfl, routes, 40, 0);
    if (n <= 0)
        return;
    // target_goal must be set before this call. The copy keeps its other fields, while the
    // position and area are replaced by the detour's.
    bs->alt_goal = bs->target_goal;
    // The count is held to the array size, so the random index stays within the routes fetched.
    const int pick = rand() % (n < 40 ? n : 40);
    trap_AAS_AreaWaypoint(routes[pick].areanum, bs->alt_goal.origin);
    bs->alt_goal.areanum = trap_AAS_PointAreaNum(bs->alt_goal.origin);
    // Both goals get the same stamp, which ties the detour to this target.
    bs->alt_goal.number = level.time;
    bs->target_goal.number = level.time;
}

int DefendGoal(bot_state_t* bs, const bot_goal_t* goal)
{
    if (OrderedAlreadyDoing(bs, goal->entitynum, AINode_MP_DefendTarget))
        return 0;
    bs->target_goal = *goal;
    // The area search works on the bot's own copy, after the entity test, so the caller's goal is
    // left as it was.
    BotFindSparseDefendArea(bs, &bs->target_goal, ktrue);
    AIEnter_MP_DefendTarget(bs);
    return 1;
}

int GuardOwnFlag(Search* s, kboolean guarding)
{
    bot_state_t* bs = s->bs;
    bot_goal_t goal;
    if (FlagGoal(s->team, &goal, 0) < 0)
        return TakeFallback(s);
    const int t = BotGoalTravelTime(bs, goal.areanum);
    if (!t)
        return TakeFallback(s);
    // A touch goal that is no slower than the walk to the flag is preferred.
    if (s->fallback.kind == FALLBACK_TOUCH && s->fallback.time <= t)
        return TakeFallback(s);
    // When guarding, the flag itself must be within the autonomy, and then the defend spot as
    // well. The call from DefendCaptureZone needs only the second.
    if (guarding && !BotGoalWithinMovementAutonomy(bs, &goal))
        return TakeFallback(s);
    BotFindSparseDefendArea(bs, &goal, ktrue);
    if (!BotGoalWithinMovementAutonomy(bs, &goal))
        return TakeFallback(s);
    if (OrderedAlreadyDoing(bs, goal.entitynum, AINode_MP_DefendTarget))
        return 0;
    // This comes after the already-doing return, so the bot speaks up only when it takes up the
    // post. The random part varies the idle time from 10000 to 14999.
    if (guarding)
        BotVoiceChatAfterIdleTime(bs->client, "OnDefense", 1, 1000, kfalse, 10000 + rand() % 5000,
                                  kfalse);
    bs->target_goal = goal;
    AIEnter_MP_DefendTarget(bs);
    return 1;
}

int DefendCaptureZone(Search* s)
{
    bot_state_t* bs = s->bs;
    CaptureZone zone = FindCaptureZone(bs);
    if (zone.qualifies)
    {
        BotFindSparseDefendArea(bs, &zone.goal, ktrue);
        if (BotGoalWithinMovementAutonomy(bs, &zone.goal))
        {
            if (OrderedAlreadyDoing(bs, zone.trigger->s.number, AINode_MP_DefendTarget))
                return 0;
            bs->target_goal = zone.goal;
            AIEnter_MP_DefendTarget(bs);
            return 1;
        }
    }
    // Reached when the zone has no usable area or lies outside the autonomy; guarding the flag's
    // place is then the second choice.
    return GuardOwnFlag(s, kfalse);
}

int FlagDefence(Search* s)
{
    bot_state_t* bs = s->bs;
    int r;
    if ((r = SniperSpot(s)) >= 0)
        return r;
    gentity_t* ownFlag = nullptr;
    const kboolean ownAtBase = BotFlagAtBase(s->team, &ownFlag) == 1 ? ktrue : kfalse;
    // Manning a gun is left to player type 0, and only while the own flag is at its base.
    if (bs->sess.playerType == 0 && ownAtBase && (r = GunSpot(s)) >= 0)
        return r;
    if (s->fallback.kind != FALLBACK_NONE)
    {
        const int wanted = level.explosiveTargets[s->team == TEAM_AXIS ? 0 : 1];
        // Once the count of target explosives reaches the level's number for this team, the
        // fallback is taken rather than flag duty.
        if (wanted != 0 && BotGetTargetExplosives((team_t)s->team, nullptr, 0, ktrue) >= wanted)
            return TakeFallback(s);
        if (ownAtBase)
        {
            const int guards =
                ownFlag ? BotNumTeamMatesWithTarget(bs, ownFlag->s.number, nullptr, 0) : 0;
            // Guards are capped at 40 percent, rounded up: 7 mates give 2.8, so the third guard is
            // the last. The cap applies only when there is a fallback to send the bot to.
            if (guards >= (int)ceil(0.4 * s->mates))
                return TakeFallback(s);
            return GuardOwnFlag(s, ktrue);
        }
        return DefendCaptureZone(s);
    }
    return ownAtBase ? GuardOwnFlag(s, ktrue) : DefendCaptureZone(s);
}

// -1: go on as an attacker without a flag
int CarryFlagHome(Search* s)
{
    bot_state_t* bs = s->bs;
    CaptureZone zone = FindCaptureZone(bs);
    if (!zone.trigger)
        return -1;
    // The zone exists but cannot be reached: the carrier stands and the search ends, rather than
    // sending it off to attack with the flag.
    if (!zone.qualifies)
    {
        if (bs->ainode != AINode_MP_Stand)
            AIEnter_MP_Stand(bs);
        return 0;
    }
    // The area is compared too, so the goal is renewed when another area of the same zone becomes
    // the best.
    if (bs->ainode == AINode_MP_TouchTarget &&
        bs->target_goal.entitynum == zone.trigger->s.number &&
        bs->target_goal.areanum == zone.goal.areanum)
        return 0;
    if (!BotGoalWithinMovementAutonomy(bs, &zone.goal))
        return -1;
    bs->target_goal = zone.goal;
    gentity_t* defenders = nullptr;
    BotFlagAtBase(FlagTeamOtherThan(level.attackingTeam), &defenders);
    if (defenders)
    {
        vec3_t d;
        VectorSubtract(defenders->r.currentOrigin, bs->origin, d);
        // 147456 is 384 squared. Close to the defending team's flag and with a trip of more than
        // 1000 ahead, the carrier may get a detour.
        if (VectorLengthSquared(d) < 147456 && zone.time >= 1001)
            AskAlternativeRoute(bs, bs->origin);
    }
    AIEnter_MP_TouchTarget(bs);
    return 1;
}

int EscortCarrier(Search* s)
{
    bot_state_t* bs = s->bs;
    const int carrier = BotGetTeamFlagCarrier(bs);
    if (carrier < 0 || carrier >= MAX_CLIENTS || carrier == bs->client)
        return -1;
    const gentity_t* ent = &g_entities[carrier];
    vec3_t d;
    VectorSubtract(ent->r.currentOrigin, bs->origin, d);
    const float own = VectorLengthSquared(d);
    // 2560000 is 1600 squared; a carrier at that distance or more is left to closer mates.
    if (own >= 2560000)
        return -1;
    int list[64];
    int n = BotNumTeamMatesWithTarget(bs, carrier, list, 64);
    if (n > 64)
        n = 64;
    // With three or more mates on the carrier, the bot joins only if it is no farther away than
    // the last of the sorted list.
    if (n >= 3)
    {
        vec3_t at;
        VectorCopy(ent->r.currentOrigin, at);
        const float* dists = BotSortPlayersByDistance(at, list, n);
        if (own > dists[n - 1])
            return -1;
    }
    bot_goal_t goal = {};
    VectorCopy(ent->r.currentOrigin, goal.origin);
    goal.areanum = BotPointAreaNum(carrier, goal.origin);
    VectorCopy(ent->r.mins, goal.mins);
    VectorCopy(ent->r.maxs, goal.maxs);
    goal.entitynum = carrier;
    goal.flags = 4;
    int t = BotGoalTravelTime(bs, goal.areanum);
    if (!t)
        t = BotFindSparseDefendArea(bs, &goal, kfalse);
    if (!t || !BeatsFallback(&s->fallback, (float)t) || !BotGoalWithinMovementAutonomy(bs, &goal))
        return -1;
    return DefendGoal(bs, &goal);
}

int ChaseEnemyFlag(Search* s)
{
    bot_state_t* bs = s->bs;
    int r;
    if ((r = EscortCarrier(s)) >= 0)
        return r;
    // The zone is prepared for the carrier's arrival, which makes no sense when the bot is the
    // carrier.
    if (BotGetTeamFlagCarrier(bs) != bs->client)
    {
        CaptureZone zone = FindCaptureZone(bs);
        // The limit rounds up here: 7 mates give 2.1, so up to three gather at the zone. With no
        // mates the limit is 0 and the zone is skipped.
        if (zone.trigger &&
            BotNumTeamMatesWithTarget(bs, zone.trigger->s.number, nullptr, 0) <
                (int)ceil(0.3 * s->mates) &&
            zone.qualifies && BotGoalWithinMovementAutonomy(bs, &zone.goal))
            return DefendGoal(bs, &zone.goal);
    }
    bot_goal_t goal;
    if (FlagGoal(FlagTeamOtherThan(s->team), &goal, 0) < 0)
        return TakeFallback(s);
    int t = BotGoalTravelTime(bs, goal.areanum);
    if (!t)
        t = BotFindSparseDefendArea(bs, &goal, kfalse);
    if (!t)
        return TakeFallback(s);
    if (s->fallback.kind == FALLBACK_TOUCH && s->fallback.time <= t)
        return TakeFallback(s);
    if (!BotGoalWithinMovementAutonomy(bs, &goal))
        return TakeFallback(s);
    return DefendGoal(bs, &goal);
}

int TakeEnemyFlag(Search* s)
{
    bot_state_t* bs = s->bs;
    bot_goal_t goal;
    if (FlagGoal(FlagTeamOtherThan(s->team), &goal, 30) < 0)
        return TakeFallback(s);
    const int t = BotGoalTravelTime(bs, goal.areanum);
    if (!t)
        return TakeFallback(s);
    // The flag is favoured: under 500 it always goes before a touch fallback, and from there on at
    // half its time, so a flag at 800 loses only to a touch goal of 400 or less.
    if (t >= 500 && s->fallback.kind == FALLBACK_TOUCH && s->fallback.time <= t / 2)
        return TakeFallback(s);
    if (!BotGoalWithinMovementAutonomy(bs, &goal))
        return TakeFallback(s);
    if (OrderedAlreadyDoing(bs, goal.entitynum, AINode_MP_TouchTarget))
        return 0;
    // Set before the detour is asked for, since AskAlternativeRoute reads its destination from
    // target_goal.
    bs->target_goal = goal;
    if (t >= 601)
        AskAlternativeRoute(bs, bs->origin);
    AIEnter_MP_TouchTarget(bs);
    return 1;
}

int FlagAttack(Search* s)
{
    bot_state_t* bs = s->bs;
    int r;
    // A carrier tries to bring the flag home first; -1 sends it through the ordinary attack steps.
    if (BotCarryingFlag(bs->client) && (r = CarryFlagHome(s)) >= 0)
        return r;
    if ((r = SniperSpot(s)) >= 0)
        return r;
    if (bs->sess.playerType == 0)
    {
        bot_goal_t goal;
        const kboolean force = s->fallback.kind == FALLBACK_NONE ? ktrue : kfalse;
        const int spot = BotBestMG42Spot(bs, force);
        // Unlike in GunSpot, a bot on a gun stays only if that gun is still the best spot;
        // otherwise it moves to the new one.
        if (spot >= 0 && spot == bs->target_goal.entitynum &&
            (bs->ainode == AINode_MP_MG42Mount || bs->ainode == AINode_MP_MG42Scan))
            return 0;
        if (SpotGoal(bs, spot, &goal) && BotGoalWithinMovementAutonomy(bs, &goal))
        {
            bs->target_goal = goal;
            AIEnter_MP_MG42Mount(bs);
            return 1;
        }
    }
    gentity_t* enemyFlag = nullptr;
    const int atBase = BotFlagAtBase(FlagTeamOtherThan(s->team), &enemyFlag);
    // A missing flag entity also counts as not at base and leads to ChaseEnemyFlag, which then
    // ends in the fallback if nothing else fits.
    return atBase == 1 ? TakeEnemyFlag(s) : ChaseEnemyFlag(s);
}

} // namespace

// Runs the steps from strongest claim to weakest. 1 means a node was entered; 0 covers both no new
// goal and already being on the right one, so the caller cannot tell those apart.
int BotMP_FindGoal(bot_state_t* bs)
{
    // The stamp lies up to 399 ahead, so searches of one bot are 1600 to 1999 milliseconds apart,
    // and bots do not all search in the same frame.
    if (level.time - 1600 < bs->last_findspecialgoals)
        return 0;
    // Stamped before the ignore test, so a call that is ignored also uses up the interval.
    bs->last_findspecialgoals = level.time + rand() % 400;
    if (level.time < bs->ignore_specialgoal_time)
        return 0;
    BotClearGoal(&botGoalScratch);
    int mates[64];
    Search s = {};
    s.bs = bs;
    s.team = bs->sess.sessionTeam;
    s.mates = BotNumTeamMates(bs, mates, 64);

    // Must run before the other steps, because a reachable leader sets the fallback they weigh
    // their goals against.
    FollowLeader(&s);
    const kboolean engineer = bs->sess.playerType == 2 ? ktrue : kfalse;
    int r;
    // Urgent sites with no engineer are tried first; the limit of 1000 then in effect lets any
    // number work on the same one.
    if (engineer && ((r = BuildConstruction(&s, ktrue, 1, kfalse)) >= 0 ||
                     (r = BuildConstruction(&s, ktrue, 1000, kfalse)) >= 0))
        return r;

    HeldTrigger urgent = {};
    if (SearchTriggers(&s, ktrue, 0, &urgent))
    {
        // An urgent trigger that carries the team's flag is touched even at rating 1, when enough
        // mates are already closer.
        if (BotTriggerCarriesTeamFlag(urgent.ent, s.team))
            return EnterWithGoal(bs, &urgent.goal, AINode_MP_TouchTarget, AIEnter_MP_TouchTarget);
        if (urgent.rating == 2)
            return EnterWithGoal(bs, &urgent.goal, AINode_MP_DefendTarget, AIEnter_MP_DefendTarget);
        // Replaces a leader fallback without comparing times, since urgent triggers outrank
        // following.
        SetFallback(&s.fallback, FALLBACK_DEFEND, (float)urgent.time, &urgent.goal);
    }
    if (engineer && (r = EngineerWork(&s)) >= 0)
        return r;

    HeldTrigger any = {};
    any.rating = urgent.ent && urgent.rating == 1 ? 1 : 0;
    if (SearchTriggers(&s, kfalse, 5000, &any))
    {
        const kboolean touch = BotTriggerCarriesTeamFlag(any.ent, s.team);
        if (any.rating == 2)
            return touch
                       ? EnterWithGoal(bs, &any.goal, AINode_MP_TouchTarget, AIEnter_MP_TouchTarget)
                       : EnterWithGoal(bs, &any.goal, AINode_MP_DefendTarget,
                                       AIEnter_MP_DefendTarget);
        // A rating 1 trigger is only kept in reserve, with its 5000 penalty in the time, and
        // replaces whatever fallback was held.
        SetFallback(&s.fallback, touch ? FALLBACK_TOUCH : FALLBACK_DEFEND, (float)any.time,
                    &any.goal);
    }
    // Any fallback held by now, from the leader or a trigger, keeps the bot away from the
    // checkpoint search.
    if (s.fallback.kind == FALLBACK_NONE && (r = Checkpoints(&s)) >= 0)
        return r;
    if (!level.captureFlagMode)
        return SpotsOrFallback(&s);
    return s.team == level.attackingTeam ? FlagAttack(&s) : FlagDefence(&s);
}
