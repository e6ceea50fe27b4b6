// The emergency check that runs before goal choice: dropped flags, near checkpoints, scripted
// targets, flag play, waiting for help, revives, rockets at mounted guns, dynamite, and the
// class duties. Each emergency found makes its goal target_goal and enters its node.
#include <cmath>
#include <cstdlib>

#include "ai_areas.h"
#include "ai_autonomy.h"
#include "ai_goals.h"
#include "ai_names.h"
#include "ai_nodes.h"
#include "ai_team.h"
#include "g_bot_utils.h"

// Interrupts a bot's current behaviour when something more pressing turns up.
// BotMP_CheckEmergencyGoals tries the checks in a fixed order and stops at the first that answers
// 0 or more: 0 leaves the present node running, 1 means the bot has been dealt with, and -1 passes
// on to the next check. Several checks build their goal in botGoalScratch, which the next
// candidate overwrites, so it must be copied to target_goal before a node is entered. An answer of
// 0 or 1 also leaves ignore_specialgoal_time pushed ahead, which keeps the search in
// BotMP_FindGoal_New idle.
bot_goal_t botGoalScratch;

namespace
{

constexpr int kGoalFlagCapture = 4;

int EnemyTeamOf(const bot_state_t* bs)
{
    return bs->sess.sessionTeam == TEAM_AXIS ? TEAM_ALLIES : TEAM_AXIS;
}

// Entity and node must both match, because one entity can serve different nodes: dynamite is
// disarmed by engineers and defended by the other classes. Callers answer 0 on a match, so the
// node is not entered a second time.
kboolean AlreadyDoing(const bot_state_t* bs, int entity, botAINode_t node)
{
    return bs->target_goal.entitynum == entity && bs->ainode == node ? ktrue : kfalse;
}

// target_goal is filled before enter runs, since the enter function is handed nothing but the bot.
void TakeScratchGoal(bot_state_t* bs, void (*enter)(bot_state_t*))
{
    bs->target_goal = botGoalScratch;
    enter(bs);
}

// Routes from the bot's present area with its own travel flags; the flag and checkpoint checks
// read a result of 0 as no route.
int TravelTimeTo(bot_state_t* bs, const bot_goal_t* goal)
{
    return trap_AAS_AreaTravelTimeToGoalArea(bs->areanum, bs->origin, goal->areanum, bs->tfl);
}

// the autonomy test of a goal as urgent as given; the goal itself keeps its urgency
kboolean WithinAutonomyAtUrgency(bot_state_t* bs, const bot_goal_t* goal, int urgency)
{
    // A copy is tested so that the urgency used for the test does not end up in the goal that is
    // stored afterwards.
    bot_goal_t tested = *goal;
    tested.urgency = urgency;
    return BotGoalWithinMovementAutonomy(bs, &tested);
}

void BoundsCentre(const gentity_t* ent, vec3_t centre)
{
    for (int i = 0; i < 3; i++)
        centre[i] = (ent->r.absmin[i] + ent->r.absmax[i]) * 0.5f;
}

// -1: not found; 0: already doing it; 1: entered
int CheckDroppedFlag(bot_state_t* bs)
{
    gentity_t* flag = nullptr;
    if (!BotFindDroppedFlag(&flag) || !flag)
        return -1;
    // A flag whose ownerNum is this bot is passed over until its botIgnoreTime has gone by, so the
    // bot does not turn straight back for it.
    if (flag->r.ownerNum == bs->client && flag->botIgnoreTime >= level.time)
        return -1;
    if (AlreadyDoing(bs, flag->s.number, AINode_MP_TouchTarget))
        return 0;
    if (!BotGoalForEntity(bs, flag->s.number, &botGoalScratch, 2))
        return -1;
    botGoalScratch.flags = kGoalFlagCapture;
    // 2560000 is 1600 squared. Within 1600 units the flag counts even when out of view; farther
    // away it must be potentially visible from the bot.
    const kboolean near =
        BotDistanceSquaredValue(flag->r.currentOrigin, bs->origin) < 2560000.0L ? ktrue : kfalse;
    if (!near && !trap_InPVS(bs->origin, flag->r.currentOrigin))
        return -1;
    if (!TravelTimeTo(bs, &botGoalScratch))
        return -1;
    TakeScratchGoal(bs, AIEnter_MP_TouchTarget);
    return 1;
}

int CheckScriptMover(bot_state_t* bs)
{
    gentity_t* mover = BotGetVisibleDamagableScriptMover(bs);
    if (!mover)
        return -1;
    if (AlreadyDoing(bs, mover->s.number, AINode_MP_AttackTarget))
        return 0;
    if (!BotGoalForEntity(bs, mover->s.number, &botGoalScratch, 3))
        return -1;
    TakeScratchGoal(bs, AIEnter_MP_AttackTarget);
    return 1;
}

// the point just beyond the checkpoint's far corner, at the height of its centre
void CheckpointViewPoint(const gentity_t* cp, vec3_t point)
{
    // The height is dropped before normalizing, so the step outwards is one unit along the
    // horizontal diagonal. Corners (0,0,0) and (30,40,80) give the direction (0.6,0.8,0) and the
    // point (30.6,40.8,40).
    vec3_t dir;
    VectorSubtract(cp->r.absmax, cp->r.absmin, dir);
    dir[2] = 0;
    VectorNormalize(dir);
    VectorAdd(cp->r.absmax, dir, point);
    point[2] = (cp->r.absmin[2] + cp->r.absmax[2]) * 0.5f;
}

// Takes the first checkpoint in list order that passes, not the nearest. A negative count or the
// enemy team's number qualifies; with another count the checkpoint is skipped.
int CheckCheckpoints(bot_state_t* bs)
{
    const int enemyTeam = EnemyTeamOf(bs);
    for (gentity_t* cp = BotFindNextStaticEntity(nullptr, BOTSTATICENTITY_CHECKPOINT); cp;
         cp = BotFindNextStaticEntity(cp, BOTSTATICENTITY_CHECKPOINT))
    {
        if (cp->count >= 0 && cp->count != enemyTeam)
            continue;
        vec3_t centre, point;
        BoundsCentre(cp, centre);
        // 1048576 is 1024 squared. This cheap test comes first and spares distant checkpoints the
        // visibility, goal and route queries.
        if (BotDistanceSquaredValue(centre, bs->origin) > 1048576.0L)
            continue;
        CheckpointViewPoint(cp, point);
        if (!trap_InPVS(bs->origin, point))
            continue;
        if (!BotGoalForEntity(bs, cp->s.number, &botGoalScratch, 1))
            continue;
        // Answered before the route test, so a bot already on its way is not sent elsewhere when
        // the travel time comes back as 0.
        if (AlreadyDoing(bs, cp->s.number, AINode_MP_TouchTarget))
            return 0;
        botGoalScratch.flags = kGoalFlagCapture;
        if (TravelTimeTo(bs, &botGoalScratch))
        {
            TakeScratchGoal(bs, AIEnter_MP_TouchTarget);
            return 1;
        }
    }
    return -1;
}

// busy reviving or healing a goal entity in view and within 512
kboolean BusyWithNearbyPatient(bot_state_t* bs)
{
    if (bs->ainode != AINode_MP_MedicRevive && bs->ainode != AINode_MP_MedicGiveHealth)
        return kfalse;
    const float* at = BotNodeEntityOrigin(bs->target_goal.entitynum);
    return at && trap_InPVS(bs->origin, at) &&
                   BotDistanceSquaredValue(at, bs->origin) <= 512.0L * 512.0L
               ? ktrue
               : kfalse;
}

// Goes for the enemy team's flag only when nothing else ties the bot down: it stands back if its
// leader is potentially visible within 2048 units, if it carries a flag itself, or if a patient is
// close by.
int CheckFlagAttack(bot_state_t* bs)
{
    if (bs->leader >= 0)
    {
        const float* leader = BotNodeEntityOrigin(bs->leader);
        if (leader && trap_InPVS(bs->origin, leader) &&
            BotDistanceSquaredValue(leader, bs->origin) <= 4194304.0L)
            return -1;
    }
    gentity_t* flag = nullptr;
    if (BotCarryingFlag(bs->client) || BotFlagAtBase(EnemyTeamOf(bs), &flag) != 1 || !flag ||
        BusyWithNearbyPatient(bs))
        return -1;
    if (!BotGoalForEntity(bs, flag->s.number, &botGoalScratch, 1))
        return -1;
    botGoalScratch.flags = kGoalFlagCapture;
    int t = TravelTimeTo(bs, &botGoalScratch);
    if (!t)
        return -1;
    // a flag in view counts as half as far and a little nearer still
    if (trap_InPVS(bs->origin, botGoalScratch.origin))
        t = t / 2 - 300;
    // In view, a travel time of 1800 becomes 1800 / 2 - 300 = 600 and passes the limit of 699,
    // while 2000 becomes 700 and fails. Short trips go below zero, 500 giving -50, and are raised
    // to 1.
    if (t < 1)
        t = 1;
    if (t > 699 || !WithinAutonomyAtUrgency(bs, &botGoalScratch, 1))
        return -1;
    if (AlreadyDoing(bs, flag->s.number, AINode_MP_TouchTarget))
        return 0;
    TakeScratchGoal(bs, AIEnter_MP_TouchTarget);
    return 1;
}

// the area touching a trigger whose centre is horizontally nearest the trigger's centre
int NearestTriggerArea(bot_state_t* bs, const gentity_t* trigger, float* bestDist)
{
    int areas[32];
    const int n =
        trap_AAS_BBoxAreas((float*)trigger->r.absmin, (float*)trigger->r.absmax, areas, 32);
    vec3_t centre;
    BoundsCentre(trigger, centre);
    int best = 0;
    *bestDist = 0;
    for (int i = 0; i < n && i < 32; i++)
    {
        // Areas without reachability or without a route from the bot are left out, so a nearer but
        // unusable area cannot win. If none remains, the result is area 0 with distance 0, and
        // DefendCaptureZone refuses both.
        if (!trap_AAS_AreaReachability(areas[i]))
            continue;
        if (!trap_AAS_AreaTravelTimeToGoalArea(bs->areanum, bs->origin, areas[i], bs->tfl))
            continue;
        vec3_t c;
        trap_AAS_AreaCenter(areas[i], c);
        const float d = sqrtf((c[0] - centre[0]) * (c[0] - centre[0]) +
                              (c[1] - centre[1]) * (c[1] - centre[1]));
        if (!best || d < *bestDist)
        {
            best = areas[i];
            *bestDist = d;
        }
    }
    return best;
}

gentity_t* CaptureTrigger(void)
{
    gentity_t* trigger = BotFindNextStaticEntity(nullptr, BOTSTATICENTITY_FLAGONLY);
    return trigger ? trigger : BotFindNextStaticEntity(nullptr, BOTSTATICENTITY_FLAGONLY_MULTIPLE);
}

int DefendCaptureZone(bot_state_t* bs, int mates)
{
    gentity_t* trigger = CaptureTrigger();
    // About half the team may hold the zone. With 5 mates the limit is (5 + 1) / 2 = 3, so a bot
    // joins while at most 2 others target the trigger. With 0 mates the limit is 0 and the caller
    // moves on to the chase.
    if (!trigger || BotNumTeamMatesWithTarget(bs, trigger->s.number, nullptr, 0) >= (mates + 1) / 2)
        return -1;
    if (AlreadyDoing(bs, trigger->s.number, AINode_MP_DefendTarget))
        return 0;
    float dist;
    const int area = NearestTriggerArea(bs, trigger, &dist);
    if (!area || dist <= 0 || dist >= 2000)
        return -1;
    if (trap_AAS_AreaTravelTimeToGoalArea(bs->areanum, bs->origin, area, bs->tfl) > 3999)
        return -1;
    bot_goal_t goal = {};
    trap_AAS_AreaCenter(area, goal.origin);
    goal.areanum = area;
    VectorCopy(bs->cur_ps.mins, goal.mins);
    VectorCopy(bs->cur_ps.maxs, goal.maxs);
    goal.entitynum = trigger->s.number;
    goal.flags = kGoalFlagCapture;
    if (!WithinAutonomyAtUrgency(bs, &goal, 2))
        return -1;
    // A bot that targets this trigger from some other node is left alone too, so its goal is not
    // replaced.
    if (bs->target_goal.entitynum != 0 && bs->target_goal.entitynum == trigger->s.number)
        return 0;
    bs->target_goal = goal;
    // Receives target_goal itself, so it has to follow the copy above and come before the node is
    // entered.
    BotFindSparseDefendArea(bs, &bs->target_goal, ktrue);
    AIEnter_MP_DefendTarget(bs);
    return 1;
}

// A carrier within 1024 units of the eye, or potentially visible, is chased by any bot that gets
// here; one that is neither is chased only while no team mate targets it. The carrier's area must
// also be reachable from the bot.
int ChaseFlagCarrier(bot_state_t* bs)
{
    gentity_t* carrier = BotGetEnemyFlagCarrier(bs);
    if (!carrier)
        return -1;
    const kboolean near =
        BotDistanceSquaredValue(carrier->r.currentOrigin, bs->eye) <= 1024.0L * 1024.0L;
    if (!near && !trap_InPVS(bs->eye, carrier->r.currentOrigin) &&
        BotNumTeamMatesWithTarget(bs, carrier->s.number, nullptr, 0) != 0)
        return -1;
    bs->enemyvisible_time = trap_AAS_Time();
    const int area = BotPointAreaNum(carrier->s.number, carrier->r.currentOrigin);
    if (!area || !trap_AAS_AreaReachability(area) ||
        !trap_AAS_AreaTravelTimeToGoalArea(bs->areanum, bs->origin, area, bs->tfl))
        return -1;
    VectorCopy(carrier->r.currentOrigin, bs->lastenemyorigin);
    bs->lastenemyareanum = area;
    // The scratch goal is not copied here; the call only has to succeed. The chase is set up
    // through enemy, lastenemyorigin and lastenemyareanum instead.
    if (!BotGoalForEntity(bs, carrier->s.number, &botGoalScratch, 2))
        return -1;
    bs->enemy = carrier->s.number;
    AIEnter_MP_Battle_Chase(bs);
    // Added after the enter call, so it lengthens whatever chase time that call leaves behind.
    bs->chase_time += 20;
    return 1;
}

// Acts only when BotFlagAtBase gives 0 for the bot's own team. A bot whose enemy carries a flag
// keeps its fight; otherwise the capture zone gets its share of defenders first, and bots it does
// not need go after the carrier.
int CheckFlagDefence(bot_state_t* bs, int mates)
{
    gentity_t* flag = nullptr;
    if (BotFlagAtBase(bs->sess.sessionTeam, &flag) != 0)
        return -1;
    if (bs->enemy >= 0 && BotCarryingFlag(bs->enemy))
        return 0;
    const int zone = DefendCaptureZone(bs, mates);
    if (zone >= 0)
        return zone;
    return ChaseFlagCarrier(bs);
}

// Makes the bot stand for a second at a time while more than 200 ms of awaitingHelpTime remain. It
// does not apply within 12 seconds of respawnTime, with an enemy, with a flag, or while an earlier
// stand is still running.
int CheckWaitingForHelp(bot_state_t* bs)
{
    const gentity_t* self = &g_entities[bs->client];
    if (!self->client || self->client->respawnTime >= level.time - 12000)
        return -1;
    if (self->awaitingHelpTime <= level.time + 200 || bs->enemy >= 0)
        return -1;
    if (bs->stand_time > trap_AAS_Time() || BotCarryingFlag(bs->client))
        return -1;
    AIEnter_MP_Stand(bs);
    // trap_AAS_Time counts in seconds, unlike the milliseconds of level.time, so 1 is a full
    // second.
    bs->stand_time = trap_AAS_Time() + 1;
    return 1;
}

int CheckRevive(bot_state_t* bs)
{
    // The limit is 300 here whoever leads the bot. BotMP_CheckClassActions asks again, with up to
    // 600, once the remaining emergencies are ruled out.
    if (!BotClass_MedicCheckRevives(bs, 300, &botGoalScratch))
        return -1;
    if (BotCarryingFlag(bs->client) && (bs->enemy >= 0 || TravelTimeTo(bs, &bs->target_goal) < 601))
        return -1;
    if (AlreadyDoing(bs, botGoalScratch.entitynum, AINode_MP_MedicRevive))
        return 0;
    TakeScratchGoal(bs, AIEnter_MP_MedicRevive);
    return 1;
}

int CheckRocketsAtGuns(bot_state_t* bs)
{
    if (!BotHoldsWeapon(bs, VKR_LEGACY_PANZER_WEAPON) ||
        BotWeaponWantScale(bs, VKR_LEGACY_PANZER_WEAPON) <= 0)
        return -1;
    gentity_t* guns[10];
    int count = 0;
    for (gentity_t* gun = BotFindNextStaticEntity(nullptr, BOTSTATICENTITY_MG42); gun && count < 10;
         gun = BotFindNextStaticEntity(gun, BOTSTATICENTITY_MG42))
    {
        if (gun->aiInactive || gun->s.powerups || gun->health <= 0)
            continue;
        vec3_t point;
        VectorCopy(gun->r.currentOrigin, point);
        point[2] += 12;
        if (!trap_InPVS(bs->eye, point))
            continue;
        trace_t tr;
        trap_Trace(&tr, bs->eye, nullptr, nullptr, point, bs->client, 0x6000081);
        // The line is blocked only if it stops early on something other than the gun; hitting the
        // gun itself counts as a clear shot.
        if (tr.fraction < 1 && tr.entityNum != gun->s.number)
            continue;
        guns[count++] = gun;
    }
    if (!count)
        return -1;
    // A random pick among the collected guns lets bots with the same view choose different ones.
    // The count is at least 1 here, so the remainder is defined.
    gentity_t* gun = guns[rand() % count];
    gun->missionLevel = level.time + 10000;
    BotClearGoal(&botGoalScratch);
    VectorCopy(gun->r.currentOrigin, botGoalScratch.origin);
    botGoalScratch.origin[2] += 12;
    botGoalScratch.entitynum = gun->s.number;
    if (!WithinAutonomyAtUrgency(bs, &botGoalScratch, 2))
        return -1;
    TakeScratchGoal(bs, AIEnter_MP_PanzerTarget);
    return 1;
}

int TeamIndex(int team)
{
    return team == TEAM_AXIS ? 0 : 1;
}

int CheckDynamite(bot_state_t* bs, int mates)
{
    int list[10];
    const int n = BotGetTargetDynamite(list, 10, nullptr);
    if (n <= 0)
        return -1;
    // The early return on n <= 0 protects these divisions. With 5 mates and 2 charges, 0.3 * 5 / 2
    // = 0.75 gives a lower share of 0, an upper share of 1 and an even share of 2.
    const int lowerShare = (int)floor(0.3 * mates / n);
    const int upperShare = (int)ceil(0.3 * mates / n);
    const int evenShare = mates / n;
    const int team = bs->sess.sessionTeam;
    const kboolean engineer = bs->sess.playerType == 2 ? ktrue : kfalse;
    for (int i = 0; i < n && i < 10; i++)
    {
        gentity_t* dyn = BotNodeEntity(list[i]);
        if (!dyn)
            continue;
        const int onIt = BotNumTeamMatesWithTarget(bs, dyn->s.number, nullptr, 0);
        // Engineers leave their own team's dynamite alone. The remainder means that a teamNum of 5
        // counts as team 1.
        if (engineer && dyn->s.teamNum % 4 == team)
            continue;
        // A bot that can snipe guards dynamite only while the team's stored explosive target count
        // equals the current one and fewer mates than the lower share are on it.
        if (!engineer && BotCanSnipe(&g_entities[bs->client], ktrue) &&
            !(level.explosiveTargets[TeamIndex(team)] ==
                  BotGetTargetExplosives((team_t)team, nullptr, 0, kfalse) &&
              onIt < lowerShare))
            continue;
        if (onIt > evenShare)
            continue;
        bot_goal_t goal = {};
        BoundsCentre(dyn, goal.origin);
        goal.areanum = BotPointAreaNum(dyn->s.number, goal.origin);
        if (!goal.areanum || !trap_AAS_AreaReachability(goal.areanum))
            continue;
        VectorCopy(dyn->r.mins, goal.mins);
        VectorCopy(dyn->r.maxs, goal.maxs);
        goal.entitynum = dyn->s.number;
        if (!engineer)
        {
            // Only mates closer to the charge are counted, so the nearest bots become its guards
            // and those farther off try the next charge.
            if (BotNumTeamMatesWithTargetAndCloser(bs, dyn->s.number, goal.areanum, nullptr, 0,
                                                   -1) >= upperShare)
                continue;
            if (AlreadyDoing(bs, dyn->s.number, AINode_MP_DefendTarget))
                return 0;
            bs->target_goal = goal;
            BotFindSparseDefendArea(bs, &bs->target_goal, ktrue);
            AIEnter_MP_DefendTarget(bs);
            return 1;
        }
        if (!WithinAutonomyAtUrgency(bs, &goal, 2))
            continue;
        if (AlreadyDoing(bs, dyn->s.number, AINode_MP_DisarmDynamite))
            return 0;
        dyn->missionLevel = level.time + 5000;
        bs->target_goal = goal;
        AIEnter_MP_DisarmDynamite(bs);
        return 1;
    }
    return -1;
}

// step 3: the debugging modes under cheats; -1 goes on
int CheckDebugModes(bot_state_t* bs)
{
    const int mode = trap_Cvar_VariableIntegerValue("bot_debug");
    if (!g_cheats.integer)
        return -1;
    // Mode 11 makes every bot follow and defend client 0, and clears the leader again if no goal
    // can be made for it. Mode 12 answers 0, which ends the emergency check before the real ones
    // run.
    if (mode == 11)
    {
        bs->leader = 0;
        if (BotGoalForEntity(bs, 0, &botGoalScratch, 0))
        {
            if (AlreadyDoing(bs, 0, AINode_MP_DefendTarget))
                return 0;
            TakeScratchGoal(bs, AIEnter_MP_DefendTarget);
            return 1;
        }
        bs->leader = -1;
    }
    return mode == 12 ? 0 : -1;
}

} // namespace

int BotMP_CheckEmergencyGoals(bot_state_t* bs)
{
    const int t = level.time;
    // The random part spreads the bots over different frames. A pass at 10000 with a random 150
    // stores 10150, so the next can run from 10450; the gap is 300 to 499 ms.
    if (t - 300 < bs->last_checkemergencytargets)
        return 0;
    // The search is held off for two seconds in advance, so each early return below keeps it off;
    // only the path that finds nothing puts the old value back.
    const int keptIgnore = bs->ignore_specialgoal_time;
    bs->ignore_specialgoal_time = t + 2000;
    bs->last_checkemergencytargets = t + rand() % 200;
    const int mates = BotNumTeamMates(bs, nullptr, 0);
    BotCheckVoiceChats(bs);

    // Area 0 means the bot is in no navigation area. The checks below route from areanum, so this
    // has to come before them.
    if (!bs->areanum)
    {
        if (bs->ainode == AINode_MP_NavigateFromVoid)
            return 0;
        AIEnter_MP_NavigateFromVoid(bs);
        return 1;
    }
    int r = CheckDebugModes(bs);
    if (r >= 0)
        return r;
    if (BotIsPOW(bs))
        return 1;
    if (BotCheckMovementAutonomy(bs, &bs->target_goal))
    {
        // A bot defending its leader may stay out of range, and one already walking back is not
        // restarted.
        const kboolean defendingLeader =
            bs->ainode == AINode_MP_DefendTarget && bs->target_goal.entitynum == bs->leader;
        if (defendingLeader || bs->ainode == AINode_MP_MoveToAutonomyRange)
            return 0;
        AIEnter_MP_MoveToAutonomyRange(bs);
        return 1;
    }
    // The order is the ranking. Short-circuiting matters because a check that succeeds has already
    // changed the bot's node, so no later one may run.
    if ((r = CheckDroppedFlag(bs)) >= 0 || (r = CheckScriptMover(bs)) >= 0 ||
        (r = CheckCheckpoints(bs)) >= 0)
        return r;
    if (level.captureFlagMode)
    {
        r = bs->sess.sessionTeam == level.attackingTeam ? CheckFlagAttack(bs)
                                                        : CheckFlagDefence(bs, mates);
        if (r >= 0)
            return r;
    }
    if ((r = CheckWaitingForHelp(bs)) >= 0 || (r = CheckRevive(bs)) >= 0 ||
        (r = CheckRocketsAtGuns(bs)) >= 0 || (r = CheckDynamite(bs, mates)) >= 0)
        return r;
    if (BotMP_CheckClassActions(bs))
        return 1;
    bs->ignore_specialgoal_time = keptIgnore;
    return 0;
}

// Answers true even when the duty is already under way, so that the caller stops looking for other
// work.
static kboolean TakeClassDuty(bot_state_t* bs, void (*enter)(bot_state_t*), botAINode_t node)
{
    if (!AlreadyDoing(bs, botGoalScratch.entitynum, node))
        TakeScratchGoal(bs, enter);
    return ktrue;
}

// A flag carrier with an enemy takes no duty, and one without an enemy may still revive but not
// hand out health or ammo. Reviving comes before supplies.
kboolean BotMP_CheckClassActions(bot_state_t* bs)
{
    const kboolean carrier = BotCarryingFlag(bs->client);
    if (carrier && bs->enemy >= 0)
        return kfalse;
    const kboolean leaderIsBotWithoutFlag = bs->leader >= 0 && !BotCarryingFlag(bs->leader) &&
                                            (g_entities[bs->leader].r.svFlags & SVF_BOT);
    // The bot may stray farther when it has no leader, or a bot leader without a flag: 600 for
    // revives and 800 for supplies. Behind a human leader or a flag carrier it gets 300 and 200.
    const kboolean wide =
        (bs->leader < 0 || leaderIsBotWithoutFlag) && bs->ainode != AINode_MP_MoveToAutonomyRange;
    const int reviveLimit = wide ? 600 : 300;
    const int supplyLimit = wide ? 800 : 200;
    if (BotClass_MedicCheckRevives(bs, reviveLimit, &botGoalScratch))
        return TakeClassDuty(bs, AIEnter_MP_MedicRevive, AINode_MP_MedicRevive);
    if (carrier)
        return kfalse;
    if (BotClass_MedicCheckGiveHealth(bs, supplyLimit, &botGoalScratch))
        return TakeClassDuty(bs, AIEnter_MP_MedicGiveHealth, AINode_MP_MedicGiveHealth);
    if (BotClass_LtCheckGiveAmmo(bs, supplyLimit, &botGoalScratch))
        return TakeClassDuty(bs, AIEnter_MP_GiveAmmo, AINode_MP_GiveAmmo);
    return kfalse;
}
