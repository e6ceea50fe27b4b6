// Support and target nodes: handing out ammunition and health, reviving, firing at a target,
// repairing a mounted gun and fighting prone with the portable machine gun. Bots coordinate
// through time stamps on the receiving entity: awaitingHelpTime (the receiver waits) and the
// botIgnore*Time fields (other bots pick other goals meanwhile).
#include <cmath>
#include <cstdlib>

#include "ai_areas.h"
#include "ai_names.h"
#include "ai_nodes.h"
#include "ai_team.h"
#include "ai_voicechat.h"
#include "g_bot_utils.h"
#include "g_clients.h"
#include "g_syscalls.h"

// a bot within 72 units of a receiver who needs nothing more
static void BotSupportThanks(bot_state_t* bs, gentity_t* receiver, int idleBase)
{
    // Remembered for human and bot receivers alike; the svFlags test below limits only the voice
    // line to receivers that are bots.
    bs->last_helped_client = receiver->s.number;
    bs->last_helped_time = level.time;
    if (!(receiver->r.svFlags & SVF_BOT))
        return;
    // The idle time is the caller's base plus 0 to 1999, so a base of 3000 gives 3000 to 4999. The
    // ammunition and health nodes pass 3000, the revive node 4000.
    const int idle = idleBase + rand() % 2000;
    BotVoiceChatAfterIdleTime(receiver->s.number, "Thanks", 1, 1000 + rand() % 2000, kfalse, idle,
                              kfalse);
}

// Shared way out of the support nodes. It hands the bot to its default node and returns kfalse, so
// a caller can return the result directly. With reset set, ignore_specialgoal_time is cleared
// first.
static int BotSupportGiveUp(bot_state_t* bs, kboolean reset)
{
    if (reset)
        bs->ignore_specialgoal_time = 0;
    BotDefaultNode(bs);
    return kfalse;
}

// Records the choice in weaponnum and issues the select command. The weapon actually in hand is
// cur_ps.weapon, which can lag behind, so callers compare that before they attack.
static void BotSelectWeapon(bot_state_t* bs, int weapon)
{
    bs->weaponnum = weapon;
    trap_EA_SelectWeapon(bs->client, weapon);
}

// One think of handing out: select the item, turn to the receiver, and press attack once the item
// is in hand and charged. It returns ktrue even when nothing was thrown, so the node stays active
// and tries again.
static int BotHandOut(bot_state_t* bs, gentity_t* receiver, int weapon)
{
    BotSelectWeapon(bs, weapon);
    vec3_t dir;
    VectorSubtract(receiver->r.currentOrigin, bs->origin, dir);
    // Halving the height flattens the throw. For a receiver 64 units ahead and 32 up, the slope is
    // taken from 16 over 64, about 14 degrees rather than 27.
    dir[2] = (float)((kext_t)dir[2] * (kext_t)0.5);
    VectorNormalize(dir);
    vectoangles(dir, bs->ideal_viewangles);
    if (bs->cur_ps.weapon == weapon && BotWeaponCharged(bs, weapon))
        trap_EA_Attack(bs->client);
    return ktrue;
}

// ktrue while the hand-out may go on
static kboolean BotHandOutDeadline(bot_state_t* bs)
{
    // Zero means the clock has not started. The first think within reach starts it, and walking
    // after the receiver again does not restart it. If it starts at 20000, the hand-out may go on
    // up to and including 28000.
    if (!bs->give_health_time)
        bs->give_health_time = level.time + 8000;
    return (kboolean)(bs->give_health_time >= level.time);
}

// emergencies, danger, then walk towards the receiver
static int BotSupportWalk(bot_state_t* bs, bot_goal_t* goal)
{
    // This and the danger branch return kfalse straight away, so no movement for the old goal is
    // issued after another behaviour has taken over.
    if (BotCheckEmergencyTargets(bs))
        return kfalse;
    if (BotDangerousGoal(bs, goal))
    {
        AIEnter_MP_AvoidDanger(bs);
        return kfalse;
    }
    BotChooseWeapon(bs);
    bot_moveresult_t moveresult = {};
    BotNodeGoalMove(bs, goal, &moveresult);
    // When the look step ended in a fight, the reload check must not run on top of it.
    if (BotNodeLookStep(bs, goal, &moveresult, 0, nullptr) == NODELOOK_FOUGHT)
        return kfalse;
    BotNodeReloadCheck(bs, kfalse);
    return ktrue;
}

// Any pm_type other than PM_NORMAL counts as gone, which includes a dead receiver. The client
// pointer is tested before ps is read, so the order of the terms matters.
static kboolean BotReceiverGone(gentity_t* receiver)
{
    return (kboolean)(!receiver->inuse || !receiver->client ||
                      receiver->client->ps.pm_type != PM_NORMAL);
}

// ---- ammunition

void AIEnter_MP_GiveAmmo(bot_state_t* bs)
{
    // The health node uses the same field. Without this reset, a deadline left from an earlier
    // receiver could end the new hand-out on its first think within reach.
    bs->give_health_time = 0;
    bs->flags &= ~BFL_NODE_SCRATCH;
    BotSetAINode(bs, AINode_MP_GiveAmmo, "AINode_MP_GiveAmmo");
}

// Runs once per think and is built as a chain of exits: wrong class, a better goal, dead or
// missing receiver, need already met. Only what remains walks closer or hands out, depending on
// whether the receiver is within 72 units.
int AINode_MP_GiveAmmo(bot_state_t* bs)
{
    bot_goal_t goal = bs->target_goal;
    const int t = level.time;
    if (bs->sess.playerType != BOT_CLASS_FIELDOPS)
        return BotSupportGiveUp(bs, kfalse);
    // If the class weapon time lies within the last 8 seconds, the bot first looks for other work
    // and leaves only when it finds some.
    if (bs->cur_ps.classWeaponTime > t - 8000 && BotFindSpecialGoals(bs))
        return kfalse;
    if (BotNodeLiveness(bs))
        return kfalse;
    gentity_t* receiver = BotNodeEntity(goal.entitynum);
    if (!receiver)
        return BotSupportGiveUp(bs, ktrue);
    if (BotReceiverGone(receiver))
    {
        // Ends the wait this bot may have asked for, so the receiver is not held up by help that
        // is no longer coming.
        receiver->awaitingHelpTime = 0;
        return BotSupportGiveUp(bs, kfalse);
    }
    const kext_t d2 = BotDistanceSquaredValue(bs->origin, receiver->r.currentOrigin);
    if (!ClientNeedsAmmo(receiver->s.number))
    {
        if (d2 <= 72 * 72)
            BotSupportThanks(bs, receiver, 3000);
        receiver->awaitingHelpTime = 0;
        return BotSupportGiveUp(bs, kfalse);
    }
    // The receiver may be moving, so the goal's origin and area are refreshed on each think that
    // gets this far. The local copy was taken before that and has to be copied again below.
    VectorCopy(receiver->r.currentOrigin, bs->target_goal.origin);
    bs->target_goal.areanum = BotPointAreaNum(receiver->s.number, bs->target_goal.origin);
    if (!bs->target_goal.areanum)
        return BotSupportGiveUp(bs, kfalse);
    goal = bs->target_goal;
    // Between 72 and 100 units the bot is still walking, but a receiver it can see is already
    // asked to wait 1.5 seconds. The request is renewed while this holds and lapses by itself if
    // the bot stops coming.
    if (d2 <= 100 * 100 &&
        BotEntityVisible(bs->client, bs->eye, bs->viewangles, 360, receiver->s.number, nullptr))
        receiver->awaitingHelpTime = t + 1500;
    if (d2 <= 72 * 72)
    {
        if (!BotHandOutDeadline(bs))
            return BotSupportGiveUp(bs, kfalse);
        receiver->awaitingHelpTime = t + 1500;
        // Keeps other bots off this receiver for one second at a time. As it is renewed on every
        // hand-out think, the claim runs out soon after this bot dies or leaves.
        receiver->botIgnoreAmmoTime = t + 1000;
        return BotHandOut(bs, receiver, WP_AMMO);
    }
    return BotSupportWalk(bs, &goal);
}

// ---- health

void AIEnter_MP_MedicGiveHealth(bot_state_t* bs)
{
    bs->give_health_time = 0;
    bs->flags &= ~BFL_NODE_SCRATCH;
    BotSetAINode(bs, AINode_MP_MedicGiveHealth, "AINode_MP_MedicGiveHealth");
}

// Follows the same chain as the ammunition node, with a health scale of 1 or more as the sign that
// the job is done. Here the receiver is asked to wait only once the hand-out itself begins, not
// during the approach.
int AINode_MP_MedicGiveHealth(bot_state_t* bs)
{
    bot_goal_t goal = bs->target_goal;
    const int t = level.time;
    if (bs->sess.playerType != BOT_CLASS_MEDIC)
        return BotSupportGiveUp(bs, kfalse);
    if (BotNodeLiveness(bs))
        return kfalse;
    gentity_t* receiver = BotNodeEntity(goal.entitynum);
    if (!receiver)
        return BotSupportGiveUp(bs, ktrue);
    // Limbo is tested as well as pm_type, so a player waiting to respawn is dropped as a patient.
    if (BotReceiverGone(receiver) || (receiver->client->ps.pm_flags & PMF_LIMBO))
    {
        receiver->awaitingHelpTime = 0;
        return BotSupportGiveUp(bs, kfalse);
    }
    const kext_t d2 = BotDistanceSquaredValue(bs->origin, receiver->r.currentOrigin);
    if (BotHealthScaleValue(receiver->s.number) >= 1)
    {
        if (d2 <= 72 * 72)
            BotSupportThanks(bs, receiver, 3000);
        receiver->awaitingHelpTime = 0;
        return BotSupportGiveUp(bs, kfalse);
    }
    bs->target_goal.areanum = BotGetArea(receiver->s.number);
    if (!bs->target_goal.areanum)
        return BotSupportGiveUp(bs, ktrue);
    goal = bs->target_goal;
    if (d2 >= 72 * 72)
        return BotSupportWalk(bs, &goal);
    if (!BotHandOutDeadline(bs))
        return BotSupportGiveUp(bs, kfalse);
    receiver->awaitingHelpTime = t + 1500;
    receiver->botIgnoreHealthTime = t + 1000;
    return BotHandOut(bs, receiver, WP_MEDKIT);
}

// ---- revive

void AIEnter_MP_MedicRevive(bot_state_t* bs)
{
    bs->flags &= ~BFL_NODE_SCRATCH;
    BotSetAINode(bs, AINode_MP_MedicRevive, "AINode_MP_MedicRevive");
}

// ktrue when a team-mate with the same target is nearer to it than this bot
static kboolean BotNearerMedicOnTheWay(bot_state_t* bs, gentity_t* target)
{
    int list[64];
    const int count = BotNumTeamMatesWithTarget(bs, target->s.number, list, 64);
    if (count < 1)
        return kfalse;
    kext_t own = BotDistanceSquaredValue(bs->origin, target->r.currentOrigin);
    // Being outside the potentially visible set adds 2048 squared to this bot's own distance. A
    // medic 500 units away but out of the set counts as 250000 + 4194304, roughly 2108 units, and
    // so yields more readily to a team-mate.
    if (!trap_InPVS(bs->origin, target->r.currentOrigin))
        own += 4194304;
    const float* sorted =
        BotSortPlayersByDistance(target->r.currentOrigin, list, count < 64 ? count : 64);
    // The count is held to the 64 slots of the list, so a count of 70 would still index entry 63.
    // The early return for counts below 1 keeps the index from going negative.
    const int last = (count < 64 ? count : 64) - 1;
    return (kboolean)((kext_t)sorted[last] < own);
}

// Works in stages by closeness: a far bot still heeds emergencies and danger, a near one without
// an enemy readies the syringe, and one within arm's reach crouches and uses it.
static int BotReviveDeadTarget(bot_state_t* bs, gentity_t* target)
{
    const int t = level.time;
    VectorCopy(target->r.currentOrigin, bs->target_goal.origin);
    bs->target_goal.areanum = BotPointAreaNum(target->s.number, bs->target_goal.origin);
    if (!bs->target_goal.areanum)
        return BotSupportGiveUp(bs, ktrue);
    bot_goal_t goal = bs->target_goal;
    const int travel =
        trap_AAS_AreaTravelTimeToGoalArea(bs->areanum, bs->origin, goal.areanum, bs->tfl);
    // AAS travel times are in hundredths of a second, so this starts just under two seconds away.
    // The short claim of half a second is renewed while the bot stays that near.
    if (travel <= 199 && bs->enemy < 0)
    {
        BotSelectWeapon(bs, WP_MEDIC_SYRINGE);
        target->botIgnoreHealthTime = t + 500;
    }
    // 1764 is 42 squared, measured from the eye, so height uses up part of the reach. With the eye
    // 40 units above the target's origin, only about 12 units remain sideways.
    if (BotDistanceSquaredValue(bs->eye, goal.origin) < 1764)
    {
        target->botIgnoreHealthTime = t + 1500;
        trap_EA_Crouch(bs->client);
        BotSelectWeapon(bs, WP_MEDIC_SYRINGE);
        vec3_t from;
        VectorCopy(bs->origin, from);
        from[2] += bs->cur_ps.viewheight;
        BotNodeLookAt(bs, from, target->r.currentOrigin);
        // The switch to the syringe takes time; attacking earlier would use whatever weapon is
        // still in hand.
        if (bs->cur_ps.weapon == WP_MEDIC_SYRINGE)
            trap_EA_Attack(bs->client);
        return ktrue;
    }
    // Closer than this the bot no longer turns aside for emergencies or danger and finishes the
    // approach.
    if (travel > 200)
    {
        if (BotCheckEmergencyTargets(bs))
            return kfalse;
        if (BotDangerousGoal(bs, &goal))
        {
            AIEnter_MP_AvoidDanger(bs);
            return kfalse;
        }
    }
    BotChooseWeapon(bs);
    bot_moveresult_t moveresult = {};
    BotNodeGoalMove(bs, &goal, &moveresult);
    if (BotNodeLookStep(bs, &goal, &moveresult, NODELOOK_NO_GOALORIGIN, nullptr) == NODELOOK_FOUGHT)
        return kfalse;
    return ktrue;
}

// Covers both halves of the job. While the target is dead it goes to BotReviveDeadTarget; once it
// is up again, the bot may take thanks and then looks for someone to heal.
int AINode_MP_MedicRevive(bot_state_t* bs)
{
    const int t = level.time;
    if (bs->sess.playerType != BOT_CLASS_MEDIC)
        return BotSupportGiveUp(bs, ktrue);
    if (BotNodeLiveness(bs))
        return kfalse;
    gentity_t* target = BotNodeEntity(bs->target_goal.entitynum);
    if (!target || !target->inuse || !target->client || (target->client->ps.pm_flags & PMF_LIMBO))
        return BotSupportGiveUp(bs, ktrue);
    // The claim may be this bot's own, set by BotReviveDeadTarget on an earlier think. It
    // therefore gives way only if a team-mate with the same target also compares as nearer.
    if (target->botIgnoreHealthTime >= t && BotNearerMedicOnTheWay(bs, target))
    {
        bs->ignore_specialgoal_time = 0;
        bs->leader = -1;
        return BotSupportGiveUp(bs, kfalse);
    }
    if (target->client->ps.pm_type == PM_DEAD)
        return BotReviveDeadTarget(bs, target);
    if (BotDistanceSquaredValue(bs->origin, target->r.currentOrigin) <= 72 * 72)
        BotSupportThanks(bs, target, 4000);
    bot_goal_t goal = {};
    if (BotClass_MedicCheckGiveHealth(bs, 200, &goal))
    {
        // The health node reads its receiver from target_goal, so the goal has to be stored before
        // entering it.
        bs->target_goal = goal;
        AIEnter_MP_MedicGiveHealth(bs);
        return kfalse;
    }
    return BotSupportGiveUp(bs, ktrue);
}

// ---- rockets and scripted targets

static kboolean BotAimedWithin(bot_state_t* bs, float limit)
{
    return (kboolean)(VKR_BotAngleDifferenceValue(bs->ideal_viewangles[YAW], bs->viewangles[YAW]) <
                          limit &&
                      VKR_BotAngleDifferenceValue(bs->ideal_viewangles[PITCH],
                                                  bs->viewangles[PITCH]) < limit);
}

void AIEnter_MP_PanzerTarget(bot_state_t* bs)
{
    bs->flags &= ~BFL_NODE_SCRATCH;
    // This node aims at a point rather than an entity, so the world entity fills the enemy slot.
    // Each way out of AINode_MP_PanzerTarget puts it back to -1.
    bs->enemy = ENTITYNUM_WORLD;
    BotSetAINode(bs, AINode_MP_PanzerTarget, "AINode_MP_PanzerTarget");
}

// the liveness checks, dead first, each dropping the enemy
static kboolean BotTargetLiveness(bot_state_t* bs)
{
    if (BotIsDead(bs))
    {
        bs->enemy = -1;
        AIEnter_MP_Respawn(bs);
    }
    else if (BotIsObserver(bs))
    {
        bs->enemy = -1;
        AIEnter_MP_Observer(bs);
    }
    else if (BotIntermission(bs))
    {
        bs->enemy = -1;
        AIEnter_MP_Intermission(bs);
    }
    else
        return kfalse;
    return ktrue;
}

// Stays in the node while the launcher is wanted and charged, turning and waiting as needed. When
// either condition fails, for instance after the shot has used the charge, control falls through
// to the common exit at the end.
int AINode_MP_PanzerTarget(bot_state_t* bs)
{
    if (BotTargetLiveness(bs))
        return kfalse;
    if (BotWeaponWantScale(bs, VKR_LEGACY_PANZER_WEAPON) != 0)
    {
        BotSelectWeapon(bs, VKR_LEGACY_PANZER_WEAPON);
        if (BotWeaponCharged(bs, VKR_LEGACY_PANZER_WEAPON))
        {
            BotNodeLookAt(bs, bs->eye, bs->target_goal.origin);
            // Turning has already begun above, so the time needed to raise the weapon is not lost
            // for aiming.
            if (bs->cur_ps.weapon != VKR_LEGACY_PANZER_WEAPON)
                return ktrue;
            if (BotAimedWithin(bs, 0.5f))
                trap_EA_Attack(bs->client);
            return ktrue;
        }
    }
    bs->ignore_specialgoal_time = 0;
    bs->enemy = -1;
    return BotSupportGiveUp(bs, kfalse);
}

void AIEnter_MP_AttackTarget(bot_state_t* bs)
{
    bs->flags &= ~BFL_NODE_SCRATCH;
    bs->enemy = bs->target_goal.entitynum;
    BotSetAINode(bs, AINode_MP_AttackTarget, "AINode_MP_AttackTarget");
}

// Picks the weapon afresh on each think and gives up when there is none. The target must still be
// the visible, damageable script mover named by the goal; if another mover is reported instead,
// the bot leaves.
int AINode_MP_AttackTarget(bot_state_t* bs)
{
    bot_goal_t goal = bs->target_goal;
    bs->weaponnum = BotBestTargetWeapon(bs, goal.entitynum);
    if (!bs->weaponnum)
    {
        bs->enemy = -1;
        return BotSupportGiveUp(bs, kfalse);
    }
    if (BotTargetLiveness(bs))
        return kfalse;
    if (BotDangerousGoal(bs, &goal))
    {
        bs->enemy = -1;
        AIEnter_MP_AvoidDanger(bs);
        return kfalse;
    }
    gentity_t* mover = BotGetVisibleDamagableScriptMover(bs);
    if (!mover || mover->s.number != goal.entitynum)
    {
        bs->enemy = -1;
        return BotSupportGiveUp(bs, kfalse);
    }
    trap_EA_SelectWeapon(bs->client, bs->weaponnum);
    BotNodeLookAt(bs, bs->eye, goal.origin);
    if (bs->cur_ps.weapon != bs->weaponnum)
        return ktrue;
    const kboolean grenade =
        (kboolean)(bs->weaponnum == WP_GRENADE_LAUNCHER || bs->weaponnum == WP_GRENADE_PINEAPPLE);
    // A nonzero grenadeTimeLeft means the grenade is already primed, and it is thrown when attack
    // is let go. Pressing on would keep it in the hand while its fuse runs.
    const kboolean holdGrenade =
        (kboolean)(grenade && (BotSinglePlayer() || BotCoop() || bs->cur_ps.grenadeTimeLeft));
    if (BotAimedWithin(bs, 0.5f) && !holdGrenade)
        trap_EA_Attack(bs->client);
    return ktrue;
}

// ---- repairing a mounted gun

void AIEnter_MP_FixMG42(bot_state_t* bs)
{
    bs->arrive_time = level.time;
    BotChooseWeapon(bs);
    bs->flags &= ~BFL_NODE_SCRATCH;
    BotSetAINode(bs, AINode_MP_FixMG42, "AINode_MP_FixMG42");
}

// at the gun with an enemy about: ktrue when the think is complete
static int BotFixMG42Enemy(bot_state_t* bs)
{
    // Decides whether an enemy near the gun is worth leaving it for. kfalse means the bot has
    // moved to the fight node; ktrue keeps it here, with or without the enemy.
    aas_entityinfo_t info;
    BotEntityInfo(bs->enemy, &info);
    const float now = trap_AAS_Time();
    // A death is stamped further down and acted on 0.3 seconds later. Stamped at 50.0, the enemy
    // is dropped on the first think after 50.3. These are AAS seconds, not the milliseconds of
    // level.time.
    if (bs->enemydeath_time != 0 && bs->enemydeath_time < now - 0.3f)
    {
        bs->enemydeath_time = 0;
        bs->enemy = -1;
        return ktrue;
    }
    if (bs->enemydeath_time == 0 && EntityIsDead(&info))
        bs->enemydeath_time = now;
    gentity_t* enemy = BotNodeEntity(bs->enemy);
    // Measured to the remembered enemy position, not the current one. A fight needs that within
    // 512 units and the real position within 1024; an enemy remembered near but now farther off is
    // kept without a fight.
    const kext_t seen = BotDistanceSquaredValue(bs->origin, bs->enemyorigin);
    if (enemy && seen <= 512 * 512 &&
        BotDistanceSquaredValue(bs->origin, enemy->r.currentOrigin) <= 1024 * 1024)
    {
        AIEnter_MP_Battle_Fight(bs);
        return kfalse;
    }
    if (seen > 512 * 512)
        bs->enemy = -1;
    return ktrue;
}

// Walks to the gun, repairs it with pliers and ends once the gun's melee entity takes damage
// again. botIgnoreTime on the gun is the claim that sends other bots elsewhere, and it is renewed
// on each think that gets past the exits.
int AINode_MP_FixMG42(bot_state_t* bs)
{
    bot_goal_t goal = bs->target_goal;
    const int t = level.time;
    gentity_t* gun = BotNodeEntity(goal.entitynum);
    if (!gun)
        return BotSupportGiveUp(bs, ktrue);
    // Dropped first so that the exits below leave the gun free for others unless they set the
    // claim themselves.
    gun->botIgnoreTime = 0;
    if (gun->melee && gun->melee->takedamage)
    {
        BotClearAINode(bs);
        return ktrue;
    }
    if (BotIsObserver(bs))
    {
        AIEnter_MP_Observer(bs);
        return kfalse;
    }
    if (BotIntermission(bs))
    {
        AIEnter_MP_Intermission(bs);
        return kfalse;
    }
    if (BotIsDead(bs))
    {
        gun->botIgnoreTime = t + 5000;
        AIEnter_MP_Respawn(bs);
        return kfalse;
    }
    if (BotCheckEmergencyTargets(bs))
    {
        gun->botIgnoreTime = 0;
        return kfalse;
    }
    if (BotDangerousGoal(bs, &goal))
    {
        gun->botIgnoreTime = 0;
        AIEnter_MP_AvoidDanger(bs);
        return kfalse;
    }
    // arrive_time is renewed both while walking and while repairing. The 40 seconds therefore run
    // only when the bot stands within 8 units and an enemy keeps it from working.
    if (bs->arrive_time < t - 40000)
    {
        gun->botIgnoreTime = t + 5000;
        if (BotFindSpecialGoals(bs))
            return kfalse;
    }
    gun->botIgnoreTime = t + 5000;
    vec3_t offset;
    BotNodeSpotDistance(bs, &goal, 100, offset);
    const kext_t d2 = VKR_VectorLengthSquaredValue(offset);
    // Someone else is at the spot. The bot leaves only if it finds another goal, otherwise it
    // carries on.
    if (d2 <= 64 * 64 && BotNodeSpotOccupied(bs, gun->s.origin) && BotFindSpecialGoals(bs))
        return kfalse;
    if (d2 > 8 * 8)
    {
        BotChooseWeapon(bs);
        bs->arrive_time = t;
        bot_moveresult_t moveresult = {};
        int result = ktrue;
        if (BotNodeGiveUpMove(bs, &goal, &moveresult, ktrue, &result))
            return result;
        const botNodeLook_t look = BotNodeLookStep(
            bs, &goal, &moveresult, NODELOOK_NEAR_GOAL | NODELOOK_FORGET_POSITION, nullptr);
        if (look == NODELOOK_FOUGHT)
            return kfalse;
    }
    // This range overlaps the walking one. At 12 units the squared distance 144 is above 64 and
    // below 256, so the bot moves and repairs in the same think, and the pliers replace the weapon
    // chosen for walking.
    if (d2 <= 16 * 16)
    {
        BotSelectWeapon(bs, WP_PLIERS);
        BotFindEnemyMP(bs, -1, kfalse);
        if (bs->enemy < 0)
        {
            // The melee entity may be null; attack is then pressed without turning the view.
            if (gun->melee)
                BotNodeLookAt(bs, bs->eye, gun->melee->r.currentOrigin);
            trap_EA_Attack(bs->client);
            bs->arrive_time = t;
            return ktrue;
        }
        return BotFixMG42Enemy(bs);
    }
    BotNodeReloadCheck(bs, kfalse);
    return ktrue;
}

// ---- prone with the portable machine gun

void AIEnter_MP_Battle_MobileMG42(bot_state_t* bs)
{
    BotDebugViewClient(bs->client);
    bs->arrive_time = level.time;
    bs->flags &= ~BFL_NODE_SCRATCH;
    gentity_t* self = BotNodeEntity(bs->entitynum);
    // Baseline for the damage tests in the node, taken once on entry.
    bs->lasthealth = self ? self->health : 0;
    BotSetAINode(bs, AINode_MP_Battle_MobileMG42, "AINode_MP_Battle_MobileMG42");
}

// Idle view while prone. For 5 seconds after an enemy position was noted the bot watches that
// place; after that it picks a new random direction every 1 to 2.5 seconds.
static void BotMobileMG42Scan(bot_state_t* bs)
{
    const int t = level.time;
    if (bs->enemyposition_time > trap_AAS_Time() - 5)
    {
        BotNodeLookAt(bs, bs->origin, bs->enemyorigin);
        return;
    }
    if (t < bs->viewchangetime)
        return;
    // Starting again from the mounted angles keeps the sweep centred on them. Adding to the
    // previous view instead would let the random steps drift away.
    gentity_t* self = BotNodeEntity(bs->entitynum);
    if (self && self->client)
        VectorCopy(self->client->pmext.mountedWeaponAngles, bs->ideal_viewangles);
    bs->ideal_viewangles[YAW] += (float)(9 * BotNodeCentredRandom());
    bs->ideal_viewangles[PITCH] += (float)(3 * BotNodeCentredRandom());
    bs->viewchangetime = t + 1000 + rand() % 1500;
}

// Sets up prone, then holds the position and fires at enemies in view. Enemies that are too near,
// or found only by the second search, are handed to the fight node instead.
int AINode_MP_Battle_MobileMG42(bot_state_t* bs)
{
    const int t = level.time;
    BotSelectWeapon(bs, WP_MOBILE_MG42);
    bs->mobileMG42ProneTime = t;
    if (BotNodeLiveness(bs))
        return kfalse;
    if (!BotGotEnoughAmmoForWeapon(bs, bs->weaponnum))
    {
        BotDefaultNode(bs);
        return ktrue;
    }
    bot_goal_t goal = bs->target_goal;
    if (BotCheckEmergencyTargets(bs))
        return kfalse;
    if (BotDangerousGoal(bs, &goal))
    {
        AIEnter_MP_AvoidDanger(bs);
        return kfalse;
    }
    gentity_t* self = BotNodeEntity(bs->entitynum);
    const int health = self ? self->health : 0;
    if (level.captureFlagMode && !BotFlagAtBase(bs->sess.sessionTeam, nullptr) &&
        BotFindSpecialGoals(bs))
        return kfalse;
    // The node itself does not move lasthealth on, so the loss is counted from entry: starting at
    // 100, 79 triggers this and 80 does not. arrive_time is renewed on each firing think, so its
    // test means 5 seconds without firing.
    if ((health < bs->lasthealth - 20 || health < 40 || bs->arrive_time < t - 5000) &&
        BotFindSpecialGoals(bs))
        return kfalse;
    BotAimAtEnemy(bs);
    // Until it is prone, the bot first turns to within 5 degrees of the wanted yaw and only then
    // lies down.
    if (!(bs->cur_ps.eFlags & EFL_PRONE) &&
        fabsf(AngleDifference(bs->ideal_viewangles[YAW], bs->viewangles[YAW])) > 5)
        return ktrue;
    trap_EA_Prone(bs->client);
    if (bs->enemy >= 0 && !BotEntityWithinView(bs, bs->enemy))
        bs->enemy = -1;
    if (bs->enemy < 0)
    {
        BotFindEnemyMP(bs, -1, kfalse);
        // The second search, with the last argument ktrue, waits until 1.5 seconds after
        // arrive_time. An enemy it finds is fought from the fight node, not from here.
        if (bs->enemy < 0 && bs->arrive_time < t - 1500 && BotFindEnemyMP(bs, -1, ktrue))
        {
            AIEnter_MP_Battle_Fight(bs);
            return kfalse;
        }
    }
    if (health < bs->lasthealth)
    {
        // The search may overwrite bs->enemy, so the old one is kept and put back unless a
        // different enemy turned up. Only a different one is reason to leave the position.
        const int old = bs->enemy;
        if (BotFindEnemyMP(bs, -1, ktrue) && bs->enemy != old)
        {
            AIEnter_MP_Battle_Fight(bs);
            return kfalse;
        }
        bs->enemy = old;
    }
    if (bs->enemy < 0)
        BotMobileMG42Scan(bs);
    else
    {
        aas_entityinfo_t info;
        BotEntityInfo(bs->enemy, &info);
        const float now = trap_AAS_Time();
        if (bs->enemydeath_time != 0 && bs->enemydeath_time < now - 0.3f)
        {
            bs->enemydeath_time = 0;
            bs->enemy = -1;
            // Clearing the time stops BotMobileMG42Scan from staring at the place where the dead
            // enemy was.
            bs->enemyposition_time = 0;
            bs->flags &= ~BFL_MG42_MANNED;
            return ktrue;
        }
        if (bs->enemydeath_time == 0 && EntityIsDead(&info))
            bs->enemydeath_time = now;
        gentity_t* enemy = BotNodeEntity(bs->enemy);
        if (!enemy ||
            !BotEntityVisible(bs->entitynum, bs->eye, bs->viewangles, 120, bs->enemy, nullptr))
            bs->enemy = -1;
        else if (BotDistanceSquaredValue(bs->origin, enemy->r.currentOrigin) < 160000)
        {
            AIEnter_MP_Battle_Fight(bs);
            return kfalse;
        }
        else
        {
            // Firing counts as being useful here and restarts both the 5 second and the 1.5 second
            // waits above.
            bs->arrive_time = t;
            BotAimAtEnemy(bs);
            trap_EA_Attack(bs->client);
        }
    }
    bs->flags &= ~BFL_MG42_MANNED;
    return ktrue;
}
