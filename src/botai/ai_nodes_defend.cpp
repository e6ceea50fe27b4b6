// Defend and touch nodes. A defender follows a leader or guards a flag, a flag carrier, a
// checkpoint or a trigger area: it walks while too far and otherwise holds a spot and watches
// the approaches. A toucher walks into the goal and stays; a flag carrier among the touchers
// waits for escorts and takes a route behind it when an enemy stands ahead.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "ai_areas.h"
#include "ai_autonomy.h"
#include "ai_names.h"
#include "ai_nodes.h"
#include "ai_team.h"
#include "ai_voicechat.h"
#include "g_bot_utils.h"
#include "g_clients.h"
#include "g_items.h"
#include "g_syscalls.h"

#define GOALFLAG_CLOSE  0x8  // a defender walks only when beyond 32 (80 under a leader)
#define GOALFLAG_LEADER 0x10 // the goal follows the bot's leader

static int BotNodeDefault(bot_state_t* bs)
{
    BotDefaultNode(bs);
    return kfalse;
}

// Differs from BotNodeDefault only in clearing ignore_specialgoal_time before the new node is
// chosen.
static int BotNodeDefaultReset(bot_state_t* bs)
{
    bs->ignore_specialgoal_time = 0;
    return BotNodeDefault(bs);
}

// BFL_NODE_SCRATCH means "has been holding a spot" to the defend node, so it is cleared before
// another node takes over.
static void BotEnterNearbyGoal(bot_state_t* bs)
{
    BotChooseWeapon(bs);
    bs->flags &= ~BFL_NODE_SCRATCH;
    BotSetAINode(bs, AINode_MP_Seek_NBG, "AINode_MP_Seek_NBG");
}

// the shared opening of both nodes: kfalse when the node was left
static kboolean BotObjectiveOpening(bot_state_t* bs, bot_goal_t* goal)
{
    // The checks run in order of urgency, and a failing one has already led to another node. The
    // caller must therefore return without touching the goal or the movement.
    if (BotNodeLiveness(bs))
        return kfalse;
    if (BotCheckEmergencyTargets(bs))
        return kfalse;
    if (BotDangerousGoal(bs, goal))
    {
        AIEnter_MP_AvoidDanger(bs);
        return kfalse;
    }
    if (BotFindNearbyGoal(bs))
    {
        BotEnterNearbyGoal(bs);
        return kfalse;
    }
    return ktrue;
}

// Writes the team whose flag it is, and only when returning ktrue; on kfalse the caller's variable
// is left as it was.
static kboolean BotIsFlagClassname(const char* classname, int* team)
{
    if (!classname)
        return kfalse;
    if (!K_stricmp(classname, "team_CTF_redflag"))
        *team = TEAM_AXIS;
    else if (!K_stricmp(classname, "team_CTF_blueflag"))
        *team = TEAM_ALLIES;
    else
        return kfalse;
    return ktrue;
}

// The classname test has to precede the comparison, since an entity may have none.
static kboolean BotIsCheckpoint(gentity_t* ent)
{
    return (kboolean)(ent->s.eType == ET_TRAP && ent->classname &&
                      !K_stricmp(ent->classname, "team_KORV_checkpoint"));
}

// A line that starts inside solid counts as blocked whatever its fraction. Only solid contents
// stop the trace, and no entity is excluded from it.
static kboolean BotLineClear(const vec3_t from, const vec3_t to, trace_t* tr)
{
    trap_Trace(tr, from, nullptr, nullptr, to, ENTITYNUM_NONE, CONTENTS_SOLID);
    return (kboolean)(!tr->startsolid && !tr->allsolid && tr->fraction >= 1);
}

// ---- defend: the leader goal

// kfalse when the node was left
static kboolean BotDefendLeader(bot_state_t* bs)
{
    if (bs->leader < 0)
        return (kboolean)BotNodeDefault(bs);
    gentity_t* leader = BotNodeEntity(bs->leader);
    // A leader who has gone or sits in limbo is forgotten, so the bot doesn't come back to him on
    // the next think.
    if (!leader || !leader->inuse || !leader->client || (leader->client->ps.pm_flags & PMF_LIMBO))
    {
        bs->leader = -1;
        return (kboolean)BotNodeDefault(bs);
    }
    // Medics look after the leader: revival first, then healing at 0.7 of his health or less. Both
    // need him in a valid area and write target_goal for the node they enter. Other classes may
    // ask a human leader where to go, once both stand almost still; a squared speed below 100 is
    // under 10 units per second.
    if (bs->sess.playerType == BOT_CLASS_MEDIC)
    {
        if (leader->health <= 0 && trap_AAS_PointAreaNum(leader->r.currentOrigin) &&
            BotGoalForEntity(bs, bs->leader, &bs->target_goal, 1))
        {
            leader->missionLevel = level.time + 3000;
            AIEnter_MP_MedicRevive(bs);
            return kfalse;
        }
        if (BotHealthScaleValue(bs->leader) <= (kext_t)0.7 &&
            trap_AAS_PointAreaNum(leader->r.currentOrigin) &&
            BotGoalForEntity(bs, bs->leader, &bs->target_goal, 1))
        {
            leader->missionLevel = level.time + 3000;
            AIEnter_MP_MedicGiveHealth(bs);
            return kfalse;
        }
    }
    else if (VKR_VectorLengthSquaredValue(leader->client->ps.velocity) < 100 &&
             VKR_VectorLengthSquaredValue(bs->cur_ps.velocity) < 100 &&
             !(leader->r.svFlags & SVF_BOT))
        BotVoiceChatAfterIdleTime(bs->client, "WhereTo", 2, 1000 + rand() % 3000, 2, 12000, kfalse);
    // This comes after the medic branch on purpose: a dead leader is dropped here, and testing it
    // earlier would rob the medic of the chance to revive him. Farther than 2048 units also ends
    // the following.
    if (!leader->inuse || leader->health < 1 ||
        BotDistanceSquaredValue(bs->origin, leader->r.currentOrigin) > 2048 * 2048)
    {
        bs->leader = -1;
        return (kboolean)BotNodeDefault(bs);
    }
    return ktrue;
}

// ---- defend: what the goal entity says about guarding it

// kfalse when the node was left; may move the goal onto the bot
static kboolean BotDefendGoalStillNeeded(bot_state_t* bs, gentity_t* ent, bot_goal_t* goal)
{
    // Each entity type has its own reason to stop guarding. Types without a case, and cases that
    // find no reason, fall through to ktrue.
    int flagTeam;
    switch (ent->s.eType)
    {
    case ET_PLAYER:
        if (ent->client && ent->health <= 0)
            return (kboolean)BotNodeDefaultReset(bs);
        break;
    case ET_ITEM:
        // For a flag that was not dropped, the bot leaves only if it is the other team's and is
        // either at its base or in the bot's own hands. A dropped flag takes the branch below,
        // like any other item, and is given up once it is hidden from clients.
        if (BotIsFlagClassname(ent->classname, &flagTeam) && !(ent->flags & FL_DROPPED_ITEM))
        {
            if (flagTeam != bs->sess.sessionTeam &&
                (BotFlagAtBase(flagTeam, nullptr) == 1 || BotCarryingFlag(bs->client)))
                return (kboolean)BotNodeDefault(bs);
        }
        else if (ent->touch && (ent->r.svFlags & SVF_NOCLIENT))
            return (kboolean)BotNodeDefault(bs);
        break;
    case ET_TRAP:
        // BotTouchGoesIn compares the same count with the team number, so a change to what count
        // holds affects both places.
        if (BotIsCheckpoint(ent) && ent->count == (bs->sess.sessionTeam == TEAM_AXIS ? 2 : 1))
            return (kboolean)BotNodeDefault(bs);
        break;
    case ET_TRIGGER_MULTIPLE:
    {
        float* spot = BotGetOrigin(ent->s.number);
        trace_t tr;
        // After 5 seconds without a new arrival stamp, a bot within 600 units tries to settle
        // where it is. At node entry arrive_time is 0, so the wait is already over in any game
        // older than 5 seconds.
        if (spot && bs->arrive_time < level.time - 5000 &&
            BotDistanceSquaredValue(bs->origin, spot) < 600 * 600 && trap_InPVS(bs->origin, spot))
        {
            trap_Trace(&tr, bs->eye, nullptr, nullptr, spot, ENTITYNUM_NONE, CONTENTS_SOLID);
            // No world geometry blocks the view of the trigger, so the bot's own position becomes
            // the goal. Its distance is then 0 and BotDefendWalks answers kfalse, which makes it
            // hold here. The stamp also stops BotDefendHold from looking for another area.
            if (tr.entityNum != ENTITYNUM_WORLD)
            {
                VectorCopy(bs->origin, bs->target_goal.origin);
                bs->arrive_time = level.time;
                *goal = bs->target_goal;
            }
        }
        break;
    }
    case ET_TRIGGER_FLAGONLY:
    {
        gentity_t* flag = nullptr;
        // With the team's own flag at base there is nothing to guard at this trigger.
        if (BotFlagAtBase(bs->sess.sessionTeam, &flag) == 1)
            return (kboolean)BotNodeDefaultReset(bs);
        break;
    }
    case ET_TRIGGER_FLAGONLY_MULTIPLE:
        // This trigger matters only while an enemy carries the flag.
        if (!BotEnemyCarryingFlag(bs->client))
            return (kboolean)BotNodeDefaultReset(bs);
        break;
    default:
        break;
    }
    return ktrue;
}

// ---- defend: guarding a client

// kfalse when the bot left as the farthest of too many escorts
static kboolean BotDefendFollowClient(bot_state_t* bs, gentity_t* ent, bot_goal_t* goal)
{
    // target_goal.number serves as a time stamp that limits updates. Stamped 10040, the goal is
    // not moved again until after 10340. A client who has not moved since the last update needs
    // none either.
    if (!ent->client || bs->target_goal.number >= level.time - 300 ||
        VectorCompare(ent->r.currentOrigin, bs->defendgoal_origin))
        return ktrue;
    if (BotCarryingFlag(ent->s.number))
    {
        int list[64];
        const int count = BotNumTeamMatesWithTarget(bs, ent->s.number, list, 64);
        // Up to three escorts may stay. Beyond that, each bot compares itself with the others and
        // only one farther away than all of them leaves, so the group thins out gradually.
        if (count > 3)
        {
            kext_t own = BotDistanceSquaredValue(bs->origin, ent->r.currentOrigin);
            // Adds the square of 2048, so an escort that can't see the carrier ranks as far away
            // even when a wall is all that separates them.
            if (!trap_InPVS(bs->origin, ent->r.currentOrigin))
                own += 4194304;
            // The count is capped at the size of the list, which keeps the sort and the index of
            // the last entry within bounds.
            const int n = count < 64 ? count : 64;
            const float* sorted = BotSortPlayersByDistance(ent->r.currentOrigin, list, n);
            if (own > (kext_t)sorted[n - 1])
            {
                bs->ignore_specialgoal_time = 0;
                bs->leader = -1;
                BotDefaultNode(bs);
                return kfalse;
            }
        }
    }
    VectorCopy(ent->r.currentOrigin, bs->target_goal.origin);
    bs->target_goal.areanum = BotPointAreaNum(ent->s.number, bs->target_goal.origin);
    VectorCopy(ent->r.currentOrigin, bs->defendgoal_origin);
    // The random 0 to 99 ms spreads the updates of several escorts over different thinks.
    bs->target_goal.number = level.time + rand() % 100;
    *goal = bs->target_goal;
    // Three copies have to agree here: the persistent goal, the working goal of this think, and
    // defendgoal, which a flag carrier reads when deciding whether to wait.
    bs->defendgoal = bs->target_goal;
    return ktrue;
}

static kboolean BotDefendWalks(bot_state_t* bs, bot_goal_t* goal)
{
    const kext_t d2 = BotDistanceSquaredValue(bs->origin, goal->origin);
    // Squared distances: 6400 is 80 units under a leader, 1024 is 32 units otherwise.
    if (goal->flags & GOALFLAG_CLOSE)
        return (kboolean)(d2 > ((goal->flags & GOALFLAG_LEADER) ? 6400 : 1024));
    // 147456 is 384 squared. Beyond that the bot always walks. Nearer, it walks only if the goal
    // is potentially visible but the straight line to it is blocked; a goal outside the visible
    // set leaves it holding.
    if (d2 > 147456)
        return ktrue;
    if (!trap_InPVS(bs->origin, goal->origin))
        return kfalse;
    trace_t tr;
    return (kboolean)!BotLineClear(bs->origin, goal->origin, &tr);
}

// Passed to BotNodeLookStep as its way out into a fight. ktrue means the fight node was entered.
// The escort of a flag carrier never leaves this way, and other defenders only with one of the
// three weapons listed.
static kboolean BotDefendWeaponFightExit(bot_state_t* bs, bot_goal_t* goal)
{
    (void)goal;
    if (BotCarryingFlag(bs->target_goal.entitynum))
        return kfalse;
    if (bs->weaponnum != WP_LUGER && bs->weaponnum != WP_COLT && bs->weaponnum != WP_MOBILE_MG42)
        return kfalse;
    AIEnter_MP_Battle_Fight(bs);
    return ktrue;
}

static int BotDefendWalk(bot_state_t* bs, bot_goal_t* goal)
{
    bot_moveresult_t moveresult = {};
    BotSetupForMovement(bs);
    if (!BotDirectMoveToGoal(bs, goal, &moveresult))
        BotMP_MoveToGoal(bs, &moveresult, bs->ms, goal, bs->tfl);
    if (moveresult.failure)
    {
        // The leader is dropped too, because the bot just failed to get to him and would otherwise
        // choose the same goal again.
        if (goal->flags & GOALFLAG_LEADER)
            bs->leader = -1;
        trap_BotResetAvoidReach(bs->ms);
        BotClearAINode(bs);
        return ktrue;
    }
    gentity_t* leader = BotNodeEntity(bs->leader);
    // A follower held up by another player within the last half second settles for its present
    // place if it is already within 512 units of the leader. This keeps followers from pushing one
    // another. The change goes into target_goal, so it takes effect from the next think.
    if (bs->blockentTime > level.time - 500 && bs->blockent < level.maxclients &&
        (goal->flags & GOALFLAG_LEADER) && BotPointWithinMovementAutonomy(bs, goal, bs->origin) &&
        leader && BotDistanceSquaredValue(bs->origin, leader->r.currentOrigin) < 512 * 512)
    {
        VectorCopy(bs->origin, bs->target_goal.origin);
        bs->target_goal.areanum = bs->areanum;
    }
    BotAIBlocked(bs, &moveresult, ktrue);
    const botNodeLook_t look = BotNodeLookStep(bs, goal, &moveresult, 0, BotDefendWeaponFightExit);
    // The callback has already switched nodes, so nothing more may be done for this one.
    if (look == NODELOOK_FOUGHT)
        return kfalse;
    if (look == NODELOOK_MOVING)
        BotNodeSelfSupply(bs);
    BotNodeReloadCheck(bs, kfalse);
    return ktrue;
}

// the engineer hint at an objective: ktrue when a smoke marker was handled (no reload)
static kboolean BotDefendObjectiveHint(bot_state_t* bs, gentity_t* ent)
{
    if (ent->s.eType != ET_OID_TRIGGER || !ent->target_ent || !(ent->target_ent->spawnflags & 0x40))
        return kfalse;
    // Half of the thinks skip the check, which staggers the calls of several bots. The call itself
    // is made only if this entity is among the team's current explosive targets.
    if (ent->lastHintCheckTime < level.time && (rand() & 1))
    {
        int list[10];
        const int count = BotGetTargetExplosives((team_t)bs->sess.sessionTeam, list, 10, kfalse);
        for (int i = 0; i < count && i < 10; i++)
        {
            if (list[i] != ent->s.number)
                continue;
            const int idle = 5000 + rand() % 5000;
            BotVoiceChatAfterIdleTime(bs->client, "NeedEngineer", 1, 500 + rand() % 4000, kfalse,
                                      idle, kfalse);
            break;
        }
    }
    // From here on only a field ops with a playing team continues. The team test also guards the
    // index team - 1 below.
    const int team = bs->sess.sessionTeam;
    if (bs->sess.playerType != BOT_CLASS_FIELDOPS || (team != TEAM_AXIS && team != TEAM_ALLIES))
        return kfalse;
    // More than half of the charge time must have passed since the class weapon was last used:
    // with a charge time of 40000, that is from 20001 ms on.
    if ((kext_t)(level.time - bs->cur_ps.classWeaponTime) <=
        (kext_t)0.5 * level.lieutenantChargeTime[team - 1])
        return kfalse;
    bs->weaponnum = WP_SMOKE_MARKER;
    trap_EA_SelectWeapon(bs->client, WP_SMOKE_MARKER);
    // Negative pitch looks up. The bot turns towards -70 and throws only once the marker is in
    // hand and the view is above -60, so it goes high instead of forward. Several thinks usually
    // pass before that.
    bs->ideal_viewangles[PITCH] = -70;
    if (bs->cur_ps.weapon == WP_SMOKE_MARKER && bs->viewangles[PITCH] < -60)
        trap_EA_Attack(bs->client);
    return ktrue;
}

// where a holding defender looks while nobody is about
static void BotDefendWatchView(bot_state_t* bs, bot_goal_t* goal)
{
    if (goal->entitynum >= 0 && goal->entitynum < level.maxclients &&
        BotCarryingFlag(goal->entitynum))
    {
        // Beside a flag carrier the bot watches the route towards a flag trigger, trying the
        // single kind before the multiple one.
        gentity_t* base = BotFindNextStaticEntity(nullptr, BOTSTATICENTITY_FLAGONLY);
        if (!base)
            base = BotFindNextStaticEntity(nullptr, BOTSTATICENTITY_FLAGONLY_MULTIPLE);
        bot_goal_t fg;
        vec3_t target;
        if (base && BotGoalForEntity(nullptr, base->s.number, &fg, 2) &&
            trap_BotMovementViewTarget(bs->ms, &fg, bs->tfl, 300, target))
        {
            BotNodeLookAt(bs, bs->origin, target);
            return;
        }
        gentity_t* carrier = BotNodeEntity(goal->entitynum);
        if (!carrier)
            return;
        vec3_t centre, dir;
        VectorAdd(carrier->r.absmin, carrier->r.absmax, centre);
        VectorScale(centre, 0.5f, centre);
        VectorSubtract(centre, bs->origin, dir);
        VectorNormalize(dir);
        // With no usable route the direction to the carrier is reversed, so the bot stands with
        // its back to him and watches the outside.
        VectorInverse(dir);
        vectoangles(dir, bs->ideal_viewangles);
        bs->ideal_viewangles[PITCH] = 0;
        return;
    }
    gentity_t* ent = goal->entitynum > 0 ? BotNodeEntity(goal->entitynum) : nullptr;
    // viewtype is flipped by BotDefendHold, so the bot looks by turns at the guarded entity and
    // towards aimtarget.
    if (bs->viewtype && ent)
    {
        vec3_t centre;
        VectorAdd(ent->r.absmin, ent->r.absmax, centre);
        VectorScale(centre, 0.5f, centre);
        BotNodeLookAt(bs, bs->origin, centre);
        bs->ideal_viewangles[PITCH] = 0;
        return;
    }
    vec3_t dir;
    VectorSubtract(bs->aimtarget, bs->origin, dir);
    // This happens when the node set aimtarget to the bot's own origin because the goal is not
    // potentially visible.
    if (VectorNormalize(dir) == 0)
        return; // no direction to watch along: the view stays
    // A nearly vertical direction gives no useful heading, so from 0.8 upwards the old yaw is kept
    // and only the pitch is levelled.
    if (fabsf(dir[2]) < 0.8f)
        vectoangles(dir, bs->ideal_viewangles);
    bs->ideal_viewangles[PITCH] = 0;
}

static int BotDefendHold(bot_state_t* bs, gentity_t* ent, bot_goal_t* goal)
{
    if (BotDefendObjectiveHint(bs, ent))
        return ktrue;
    // Remembers that the bot has reached a holding state; AINode_MP_DefendTarget reads this before
    // letting it break off for a fight.
    bs->flags |= BFL_NODE_SCRATCH;
    if (bs->enemy < 0)
        BotFindEnemyMP(bs, -1, kfalse);
    if (bs->enemy >= 0)
    {
        // An enemy out of sight is forgotten at once. The search runs again on the next think, and
        // watching resumes if it finds nobody.
        if (!BotEntityVisible(bs->entitynum, bs->eye, bs->viewangles, 360, bs->enemy, nullptr))
            bs->enemy = -1;
        else
        {
            BotAimAtEnemy(bs);
            if (bs->weaponnum == bs->cur_ps.weapon)
                BotCheckAttack(bs);
        }
    }
    else
    {
        if (bs->viewchangetime < level.time)
        {
            // With no arrival stamped, one view change in ten also looks for a less crowded spot.
            // It works on target_goal, so this think still uses the old working copy.
            if (bs->arrive_time == 0 && BotNodeRandom() < (kext_t)0.1 && goal->entitynum != 0)
                BotFindSparseDefendArea(bs, &bs->target_goal, kfalse);
            bs->viewtype = bs->viewtype ? 0 : 1;
            // The next change comes after 500 to 3499 ms, which keeps neighbouring defenders from
            // turning in step.
            bs->viewchangetime = level.time + 500 + rand() % 3000;
        }
        BotDefendWatchView(bs, goal);
    }
    BotNodeReloadCheck(bs, kfalse);
    return ktrue;
}

// target_goal must be filled in before this call, since the node copies it on every think. The
// zero in arrive_time means that no holding place has been accepted yet.
void AIEnter_MP_DefendTarget(bot_state_t* bs)
{
    bs->arrive_time = 0;
    BotChooseWeapon(bs);
    bs->flags &= ~BFL_NODE_SCRATCH;
    BotSetAINode(bs, AINode_MP_DefendTarget, "AINode_MP_DefendTarget");
}

int AINode_MP_DefendTarget(bot_state_t* bs)
{
    // goal is a working copy for this think. A step whose change should last has to write
    // target_goal as well.
    bot_goal_t goal = bs->target_goal;
    bs->defendgoal = bs->target_goal;
    if (!BotObjectiveOpening(bs, &goal))
        return kfalse;
    if (goal.entitynum < 0)
        return BotNodeDefault(bs);
    if (BotFindSpecialGoals(bs))
        return kfalse;
    if ((goal.flags & GOALFLAG_LEADER) && !BotDefendLeader(bs))
        return kfalse;
    if (BotFindEnemyMP(bs, -1, kfalse))
    {
        BotChooseWeapon(bs);
        // An enemy with the flag is always fought. Any other is fought only by a bot without a
        // leader goal that has been holding, and that either stands still or doesn't want to
        // retreat. In the remaining cases bs->enemy stays set and the bot goes on with its guard
        // duty.
        if (BotCarryingFlag(bs->enemy) ||
            (!(goal.flags & GOALFLAG_LEADER) && (bs->flags & BFL_NODE_SCRATCH) &&
             (VectorCompare(bs->cur_ps.velocity, vec3_origin) || !BotWantsToRetreat(bs))))
        {
            trap_BotResetLastAvoidReach(bs->ms);
            AIEnter_MP_Battle_Fight(bs);
            return kfalse;
        }
    }
    gentity_t* ent = BotNodeEntity(bs->target_goal.entitynum);
    if (!ent)
        return BotNodeDefault(bs);
    // Both calls may move the goal, so they have to precede the choice between walking and
    // holding.
    if (!BotDefendGoalStillNeeded(bs, ent, &goal))
        return kfalse;
    if (!BotDefendFollowClient(bs, ent, &goal))
        return kfalse;
    // Aiming at its own origin gives BotDefendWatchView a zero direction, which leaves the view
    // unchanged.
    if (!trap_InPVS(bs->origin, goal.origin))
        VectorCopy(bs->origin, bs->aimtarget);
    if (BotDefendWalks(bs, &goal))
        return BotDefendWalk(bs, &goal);
    return BotDefendHold(bs, ent, &goal);
}

// ---- touch

void AIEnter_MP_TouchTarget(bot_state_t* bs)
{
    BotChooseWeapon(bs);
    bs->flags &= ~BFL_NODE_SCRATCH;
    BotSetAINode(bs, AINode_MP_TouchTarget, "AINode_MP_TouchTarget");
}

// The result is in hundredths of a second, and 0 means no route. It measures to target_goal, even
// while an alternative goal is being followed.
static int BotTravelTimeToTarget(bot_state_t* bs)
{
    return trap_AAS_AreaTravelTimeToGoalArea(bs->areanum, bs->origin, bs->target_goal.areanum,
                                             bs->tfl);
}

// Builds the bot's bounding box around a point. A positive shrink pulls every side inwards: with
// 2, a side at -18 moves to -16. BotTouchMove uses this to stop only when the bot is properly
// inside.
static void BotBoxAt(bot_state_t* bs, const vec3_t at, float shrink, vec3_t mins, vec3_t maxs)
{
    for (int i = 0; i < 3; i++)
    {
        mins[i] = at[i] + bs->cur_ps.mins[i] + shrink;
        maxs[i] = at[i] + bs->cur_ps.maxs[i] - shrink;
    }
}

static kboolean BotBoxTouches(bot_state_t* bs, const vec3_t at, float shrink, gentity_t* ent)
{
    vec3_t mins, maxs;
    BotBoxAt(bs, at, shrink, mins, maxs);
    return trap_EntityContactCapsule(mins, maxs, ent);
}

// the flag-only rule: ktrue to go in
static kboolean BotTouchFlagOnly(bot_state_t* bs, gentity_t* ent)
{
    return (kboolean) !(ent->classname && !K_stricmp(ent->classname, "trigger_flagonly") &&
                        !BotCarryingFlag(bs->client));
}

// whether to go into the goal; may move the goal onto the bot or to a reachable point
static kboolean BotTouchGoesIn(bot_state_t* bs, gentity_t* ent, bot_goal_t* goal)
{
    if (BotIsCheckpoint(ent))
    {
        // A checkpoint is worth touching until its count matches the bot's team.
        if (ent->count != bs->sess.sessionTeam)
            return ktrue;
        bs->ignore_specialgoal_time = 0;
        return kfalse;
    }
    if (ent->s.eType == ET_TRIGGER_MULTIPLE)
    {
        // A trigger that is unlinked, or not due to think for more than a second, can't be used
        // now.
        if (!ent->r.linked || ent->nextthink > level.time + 1000)
            return kfalse;
        // Every 3 seconds at most, a bot already in contact takes its own position as the goal,
        // which saves it from walking on to the original point. Only the working copy changes.
        if (bs->arrive_time + 3000 < level.time && BotBoxTouches(bs, bs->origin, 0, ent))
        {
            VectorCopy(bs->origin, goal->origin);
            bs->arrive_time = level.time;
        }
        // One time in fifty a good point is passed over on purpose, so that the search below can
        // pick another and touchers don't all keep one spot.
        if (BotBoxTouches(bs, goal->origin, 0, ent) && rand() % 50 != 0)
            return BotTouchFlagOnly(bs, ent);
        if (BotGetReachableEntityArea(bs, ent->s.number, goal) &&
            BotBoxTouches(bs, goal->origin, 0, ent))
        {
            // Stored so that later thinks start from the reachable point instead of searching
            // again.
            bs->target_goal = *goal;
            return BotTouchFlagOnly(bs, ent);
        }
        return kfalse;
    }
    if (ent->s.eType == ET_ITEM && ent->touch)
    {
        // An item hidden from clients has been taken, so there is nothing left to touch.
        if (!(ent->r.svFlags & SVF_NOCLIENT))
            return ktrue;
        bs->ignore_specialgoal_time = 0;
        return kfalse;
    }
    return BotTouchFlagOnly(bs, ent);
}

// a flag carrier waits for escorts that are on their way
static void BotTouchWaitForEscorts(bot_state_t* bs, bot_goal_t* goal, int travel)
{
    // Three seconds must pass after the end of one wait before another can begin, and a goal no
    // more than 6 seconds away is not worth waiting for.
    if (bs->stand_time >= level.time - 3000 || travel <= 600)
        return;
    int list[64];
    const int count = BotNumTeamMatesWithTarget(bs, bs->client, list, 64);
    for (int i = 0; i < count && i < 64; i++)
    {
        if (list[i] < 0 || list[i] >= MAX_CLIENTS)
            continue;
        bot_state_t* mate = &botstates[list[i]];
        // The mate must be near the place it is guarding, near the carrier, and potentially
        // visible from here.
        if (!mate->inuse ||
            BotDistanceSquaredValue(mate->origin, mate->defendgoal.origin) >= 1500 * 1500 ||
            BotDistanceSquaredValue(mate->origin, bs->origin) >= 1024 * 1024 ||
            !trap_InPVS(bs->origin, mate->origin))
            continue;
        const int fromDefend = trap_AAS_AreaTravelTimeToGoalArea(
            mate->defendgoal.areanum, mate->defendgoal.origin, goal->areanum, mate->tfl);
        const int fromHere = trap_AAS_AreaTravelTimeToGoalArea(mate->areanum, mate->origin,
                                                               goal->areanum, mate->tfl);
        // The place the mate is guarding has to be closer to the goal than the carrier is;
        // otherwise waiting for it gains nothing.
        if (fromDefend >= travel || fromHere == travel)
            continue;
        const int wait = trap_AAS_AreaTravelTimeToGoalArea(mate->areanum, mate->origin,
                                                           mate->defendgoal.areanum, mate->tfl);
        // The pause is one second plus half the mate's travel time. A time of 200, or 2 seconds,
        // gives 2000 ms, and the cap of 300 limits it to 2500. A later mate in the list replaces
        // the pause set for an earlier one.
        if (wait > 100)
            bs->stand_time = (float)(level.time + 1000 + 5 * (wait < 300 ? wait : 300));
    }
}

// a flag carrier heading at an enemy picks a route point behind itself
static void BotTouchAlternativeRoute(bot_state_t* bs, gentity_t* enemy)
{
    vec3_t ahead;
    VectorSubtract(enemy->r.currentOrigin, bs->origin, ahead);
    VectorNormalize(ahead);
    // A bot not moving towards the enemy has no need of a detour.
    if (DotProduct(ahead, bs->cur_ps.velocity) <= 0)
        return;
    // Both goals get the same stamp, because the touch node follows alt_goal only while the
    // numbers agree. It is set even if no route turns up, which puts off the next try by 8
    // seconds.
    bs->alt_goal.number = bs->target_goal.number = level.time;
    BotSetupForMovement(bs);
    aas_altroutegoal_t routes[40];
    const int count =
        trap_AAS_AlternativeRouteGoals(bs->origin, bs->target_goal.origin, bs->tfl, routes, 40, 0);
    for (int i = 0; i < count && i < 40; i++)
    {
        vec3_t dir;
        VectorSubtract(routes[i].origin, bs->origin, dir);
        VectorNormalize(dir);
        // A negative product means the point lies on the side away from the enemy. The first such
        // point is taken.
        if (DotProduct(dir, ahead) >= 0)
            continue;
        // Copying the whole goal first keeps the entity and stamp that the node checks; only
        // position and area are then replaced.
        bs->alt_goal = bs->target_goal;
        trap_AAS_AreaWaypoint(routes[i].areanum, bs->alt_goal.origin);
        bs->alt_goal.areanum = trap_AAS_PointAreaNum(bs->alt_goal.origin);
        break;
    }
}

static void BotTouchFlagCarrier(bot_state_t* bs, bot_goal_t* goal)
{
    // Skipped for 8 seconds after a stamp, and when more than one teammate already has the carrier
    // as its target.
    if (!BotCarryingFlag(bs->client) || goal->number >= level.time - 8000 ||
        BotNumTeamMatesWithTarget(bs, bs->client, nullptr, -1) > 1)
        return;
    const int travel = BotTravelTimeToTarget(bs);
    // Within 15 seconds of the goal the carrier simply runs for it.
    if (travel <= 1500)
        return;
    gentity_t* enemy = bs->enemy >= 0 ? BotNodeEntity(bs->enemy) : nullptr;
    if (!enemy)
        BotTouchWaitForEscorts(bs, goal, travel);
    else
        BotTouchAlternativeRoute(bs, enemy);
}

// ktrue when a failed move ended the node
static kboolean BotTouchMove(bot_state_t* bs, gentity_t* ent, bot_goal_t* goal,
                             bot_moveresult_t* moveresult)
{
    // Close to a checkpoint the route is ignored and the bot pushes straight at its centre, on the
    // level. The occasional jump, one think in ten, helps it over small obstacles.
    if (BotIsCheckpoint(ent) && BotDistanceSquaredValue(bs->origin, goal->origin) < 128 * 128)
    {
        vec3_t centre, dir;
        VectorAdd(ent->r.absmin, ent->r.absmax, centre);
        VectorScale(centre, 0.5f, centre);
        VectorSubtract(centre, bs->origin, dir);
        dir[2] = 0;
        VectorNormalize(dir);
        trap_EA_Move(bs->client, dir, 300);
        if (rand() % 10 == 0)
            trap_EA_Jump(bs->client);
        return kfalse;
    }
    // already inside the trigger: stay put
    if (ent->s.eType == ET_TRIGGER_MULTIPLE && BotBoxTouches(bs, bs->origin, 2, ent))
        return kfalse;
    int result = ktrue;
    return BotNodeGiveUpMove(bs, goal, moveresult, kfalse, &result);
}

static void BotTouchView(bot_state_t* bs, gentity_t* ent, bot_goal_t* goal,
                         bot_moveresult_t* moveresult, vec3_t look)
{
    if (moveresult->flags & MOVERESULT_VIEWSET)
    {
        VectorCopy(moveresult->ideal_viewangles, bs->ideal_viewangles);
        return;
    }
    if (moveresult->flags & MOVERESULT_WAITING)
    {
        // The chance grows with the think time, so the rate of looking around stays about the same
        // at any think rate. A think of 0.1 seconds gives 0.08.
        if (BotNodeRandom() < (kext_t)bs->thinktime * (kext_t)0.8)
        {
            BotRoamGoal(bs, look);
            BotNodeLookAt(bs, bs->origin, look);
        }
        return;
    }
    // An enemy being watched owns the view, and self-supply is skipped with it.
    if (BotNodeEnemyWatch(bs, 0, nullptr, goal) != ENEMYWATCH_NONE)
        return;
    if (ent->s.eType == ET_TRIGGER_MULTIPLE &&
        BotDistanceSquaredValue(bs->origin, ent->r.currentOrigin) < 512 * 512 &&
        trap_InPVS(bs->origin, ent->r.currentOrigin))
        BotNodeLookAt(bs, bs->origin, ent->r.currentOrigin);
    else if ((moveresult->flags & MOVERESULT_DIRECTMOVE))
        BotNodeLookAt(bs, bs->origin, goal->origin); // the goal itself, not the level look target
    else if (trap_BotMovementViewTarget(bs->ms, goal, bs->tfl, 300, look))
        BotNodeLookAt(bs, bs->origin, look);
    else if (VKR_VectorLengthSquaredValue(moveresult->movedir) > 0)
        vectoangles(moveresult->movedir, bs->ideal_viewangles);
    else if (BotNodeRandom() < (kext_t)bs->thinktime * (kext_t)0.8)
    {
        BotRoamGoal(bs, look);
        BotNodeLookAt(bs, bs->origin, look);
    }
    BotNodeSelfSupply(bs);
}

int AINode_MP_TouchTarget(bot_state_t* bs)
{
    bot_goal_t goal = bs->target_goal;
    // The alternative goal counts only if it belongs to the current entity and carries the same
    // stamp, which rules out one left from an earlier target.
    if (bs->alt_goal.number != 0 && bs->alt_goal.entitynum == goal.entitynum &&
        bs->alt_goal.number == goal.number)
    {
        // The detour ends after 12 seconds or when the real goal is less than 7 seconds away.
        // Zeroing the stamp allows BotTouchFlagCarrier to plan again without delay.
        if (bs->alt_goal.number < level.time - 12000 || BotTravelTimeToTarget(bs) <= 699)
        {
            BotClearGoal(&bs->alt_goal);
            bs->target_goal.number = 0;
            goal = bs->target_goal;
        }
        else
            goal = bs->alt_goal;
    }
    if (!BotObjectiveOpening(bs, &goal))
        return kfalse;
    gentity_t* ent = BotNodeEntity(bs->target_goal.entitynum);
    if (BotFindSpecialGoals(bs))
        return kfalse;
    if (!ent)
        return BotNodeDefault(bs);
    const int team = bs->sess.sessionTeam;
    // aiInactive holds one bit per team. The range test comes first because a shift by a negative
    // or too large amount is undefined.
    if (team >= 0 && team < 32 && (ent->aiInactive & (1 << team)))
        return BotNodeDefault(bs);
    if (!BotTouchGoesIn(bs, ent, &goal))
        return BotNodeDefault(bs);
    vec3_t look;
    VectorCopy(goal.origin, look);
    if (fabsf(look[2] - bs->origin[2]) < 80)
        look[2] = bs->origin[2];
    // Within 80 units any detour is over, and the working goal goes back to the stored target.
    if (BotDistanceSquaredValue(bs->origin, goal.origin) < 6400)
    {
        BotClearGoal(&bs->alt_goal);
        bs->target_goal.number = 0;
        goal = bs->target_goal;
    }
    // Must run before the movement, since it may set the stand_time tested below.
    BotTouchFlagCarrier(bs, &goal);
    BotChooseWeapon(bs);
    BotSetupForMovement(bs);
    bot_moveresult_t moveresult = {};
    // While stand_time lies ahead no move is made and moveresult stays zeroed, so BotTouchView
    // still turns the waiting bot's view.
    if (bs->stand_time < level.time && BotTouchMove(bs, ent, &goal, &moveresult))
        return ktrue;
    BotTouchView(bs, ent, &goal, &moveresult, look);
    BotNodeReloadCheck(bs, kfalse);
    return ktrue;
}
