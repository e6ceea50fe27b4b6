// Spot nodes: walking to and manning a mounted gun, sweeping for landmines from a spotting
// marker and holding a sniper marker. Marker stamps outlive the node: botIgnoreTime keeps other
// bots off a gun, missionLevel records when a bot last left a spot.
#include <climits>
#include <cmath>
#include <cstdlib>

#include "ai_areas.h"
#include "ai_names.h"
#include "ai_nodes.h"
#include "ai_team.h"
#include "g_bot_utils.h"
#include "g_local.h"
#include "g_syscalls.h"

// ---- the variants of the shared steps

kboolean BotNodeGiveUpMove(bot_state_t* bs, bot_goal_t* goal, bot_moveresult_t* moveresult,
                           kboolean searchSpecialGoals, int* result)
{
    // A kfalse return means the walk goes on. On ktrue the caller must return *result at once,
    // because the bot has taken a special goal or its node has been cleared.
    BotSetupForMovement(bs);
    if (!BotDirectMoveToGoal(bs, goal, moveresult))
        BotMP_MoveToGoal(bs, moveresult, bs->ms, goal, bs->tfl);
    if (!moveresult->failure)
    {
        BotAIBlocked(bs, moveresult, ktrue);
        return kfalse;
    }
    trap_BotResetAvoidReach(bs->ms);
    if (searchSpecialGoals && BotFindSpecialGoals(bs))
    {
        *result = kfalse;
        return ktrue;
    }
    BotNodeUnstickMove(bs);
    BotClearAINode(bs);
    *result = ktrue;
    return ktrue;
}

void BotNodeSpotDistance(bot_state_t* bs, bot_goal_t* goal, float heightTolerance, vec3_t out)
{
    VectorSubtract(bs->origin, goal->origin, out);
    // Lets a spot count as reached when the bot stands a little above or below the marker. With a
    // tolerance of 100, a bot 5 units to the side and 60 below gets a length of 5.
    if (fabsf(out[2]) < heightTolerance)
        out[2] = 0;
}

kboolean BotNodeTeamInactive(bot_state_t* bs, gentity_t* ent)
{
    const int team = bs->sess.sessionTeam;
    // The range check keeps the shift within the 32 bits of the mask.
    if (team < 0 || team >= 32 || !(ent->aiInactive & (1 << team)))
        return kfalse;
    // An inactive spot alone does not move the bot: the result is ktrue only when a special goal
    // takes over, and otherwise the bot stays. BotNodeSpotOccupied follows the same rule.
    return BotFindSpecialGoals(bs);
}

kboolean BotNodeSpotOccupied(bot_state_t* bs, vec3_t spot)
{
    bsp_trace_t tr;
    // Start and end are the same point, so the trace only asks whether something solid covers the
    // spot. The bot's own client is passed as the entity to ignore.
    BotAI_Trace(&tr, spot, nullptr, nullptr, spot, bs->client, 0x2010001);
    if (!tr.allsolid && !tr.startsolid)
        return kfalse;
    return BotFindSpecialGoals(bs);
}

static void BotSelectNodeWeapon(bot_state_t* bs, int weapon)
{
    bs->weaponnum = weapon;
    trap_EA_SelectWeapon(bs->client, weapon);
}

// the enemy watch's death test; kfalse when the enemy was dropped
static kboolean BotSpotEnemyAlive(bot_state_t* bs)
{
    aas_entityinfo_t info;
    BotEntityInfo(bs->enemy, &info);
    const float now = trap_AAS_Time();
    // A dead enemy is kept for 0.3 seconds: the first think that sees the death stamps the time,
    // and a think after that delay drops the enemy. Dead at 10.0 means dropped just after 10.3,
    // and until then the caller carries on as before.
    if (bs->enemydeath_time != 0 && bs->enemydeath_time < now - 0.3f)
    {
        bs->enemydeath_time = 0;
        bs->enemy = -1;
        bs->enemyposition_time = 0;
        return kfalse;
    }
    if (bs->enemydeath_time == 0 && EntityIsDead(&info))
        bs->enemydeath_time = now;
    return ktrue;
}

// ---- walking to a mounted gun

void AIEnter_MP_MG42Mount(bot_state_t* bs)
{
    // Also reset on each think that still walks, so at the gun it measures how long the bot has
    // been trying to mount.
    bs->arrive_time = level.time;
    BotChooseWeapon(bs);
    bs->flags &= ~BFL_NODE_SCRATCH;
    BotSetAINode(bs, AINode_MP_MG42Mount, "AINode_MP_MG42Mount");
}

static kboolean BotMG42MountFightExit(bot_state_t* bs, bot_goal_t* goal)
{
    // Passed to BotNodeLookStep, which calls it to decide whether to break off. The bot fights
    // only when it is within 128 units of the gun spot and the enemy within 256 of the bot;
    // otherwise it keeps going for the gun.
    gentity_t* enemy = BotNodeEntity(bs->enemy);
    if (!enemy || BotDistanceSquaredValue(bs->origin, goal->origin) > 128 * 128 ||
        BotDistanceSquaredValue(bs->origin, enemy->r.currentOrigin) > 256 * 256)
        return kfalse;
    AIEnter_MP_Battle_Fight(bs);
    return ktrue;
}

// at the spot: look at the gun, wiggle, back off after a while, and try to mount
static void BotMG42MountAtSpot(bot_state_t* bs, gentity_t* self, gentity_t* gun)
{
    vec3_t forward, right, up, muzzle, dir;
    AngleVectors(bs->viewangles, forward, right, up);
    // The aim starts from the point used for activating, not from the eye, so that the activation
    // meets the gun.
    CalcMuzzlePointForActivate(self, forward, right, up, muzzle);
    VectorSubtract(gun->r.currentOrigin, muzzle, dir);
    VectorNormalize(dir);
    vectoangles(dir, bs->ideal_viewangles);
    // After half a second without success a quarter of the thinks shift the aim at random, in case
    // the exact line to the gun does not work.
    if (bs->arrive_time < level.time - 500)
    {
        if ((rand() & 3) == 0)
        {
            bs->ideal_viewangles[YAW] += (float)(BotNodeCentredRandom() * 10);
            bs->ideal_viewangles[PITCH] += (float)(BotNodeCentredRandom() * 10);
        }
        if (bs->arrive_time < level.time - 2000)
        {
            // Turns the direction away from the gun; the height is removed so the slow step back
            // stays horizontal.
            VectorInverse(dir);
            dir[2] = 0;
            VectorNormalize(dir);
            trap_EA_Move(bs->client, dir, 40);
        }
    }
    // Pressed in about half of the thinks, so the button is also released in between.
    if (rand() & 1)
        trap_EA_Activate(bs->client);
}

int AINode_MP_MG42Mount(bot_state_t* bs)
{
    bot_goal_t goal = bs->target_goal;
    gentity_t* marker = BotNodeEntity(goal.entitynum);
    gentity_t* self = BotNodeEntity(bs->entitynum);
    if (!marker || !marker->melee || !self)
    {
        BotClearAINode(bs);
        return ktrue;
    }
    gentity_t* gun = marker->melee;
    // Drops the bot's own reservation. It is set again further down only if the node goes on, so
    // leaving through one of the next checks frees the gun for others.
    marker->botIgnoreTime = 0;
    if (BotNodeLiveness(bs))
        return kfalse;
    // Already on a gun: near this marker the manning node takes over; elsewhere it is a different
    // gun, and activating gets the bot off it.
    if (self->s.eFlags & EFL_MG42_ACTIVE)
    {
        if (BotDistanceSquaredValue(bs->origin, marker->r.currentOrigin) <= 64 * 64)
            AIEnter_MP_MG42Scan(bs);
        else
            trap_EA_Activate(bs->client);
        return kfalse;
    }
    if (gun->health < 1 || gun->entstate != STATE_DEFAULT || gun->active)
    {
        BotClearAINode(bs);
        return ktrue;
    }
    if (BotCheckEmergencyTargets(bs))
        return kfalse;
    if (BotDangerousGoal(bs, &goal))
    {
        AIEnter_MP_AvoidDanger(bs);
        return kfalse;
    }
    if (BotFindSpecialGoals(bs))
        return kfalse;
    // Forty seconds at the spot without mounting. The gun is blocked for 15 seconds if another
    // goal is found; if not, the bot keeps trying and the next stamp replaces this one with 5
    // seconds.
    if (bs->arrive_time < level.time - 40000)
    {
        marker->botIgnoreTime = level.time + 15000;
        if (BotFindSpecialGoals(bs))
            return kfalse;
    }
    marker->botIgnoreTime = level.time + 5000;
    vec3_t offset;
    BotNodeSpotDistance(bs, &goal, 100, offset);
    const kext_t d2 = VKR_VectorLengthSquaredValue(offset);
    // Checked only within 64 units, so a spot that is taken for the moment does not turn the bot
    // back from afar.
    if (d2 < 64 * 64 && BotNodeSpotOccupied(bs, marker->r.currentOrigin))
        return kfalse;
    // The limit is 8 units, much tighter than the 32 of the other spots, because the gun must be
    // within reach to be mounted.
    if (d2 > 8 * 8)
    {
        BotChooseWeapon(bs);
        bs->arrive_time = level.time;
        bot_moveresult_t moveresult = {};
        int result = ktrue;
        if (BotNodeGiveUpMove(bs, &goal, &moveresult, ktrue, &result))
            return result;
        if (BotNodeLookStep(bs, &goal, &moveresult, NODELOOK_NEAR_GOAL | NODELOOK_FORGET_POSITION,
                            BotMG42MountFightExit) == NODELOOK_FOUGHT)
            return kfalse;
    }
    // Height counts in full here, so a bot level with the spot only by the tolerance above does
    // not try to mount.
    if (BotDistanceSquaredValue(bs->origin, goal.origin) < 64 * 64)
        BotMG42MountAtSpot(bs, self, gun);
    BotNodeReloadCheck(bs, kfalse);
    return ktrue;
}

// ---- manning a mounted gun

void AIEnter_MP_MG42Scan(bot_state_t* bs)
{
    bs->arrive_time = level.time;
    BotChooseWeapon(bs);
    bs->flags &= ~BFL_NODE_SCRATCH;
    gentity_t* self = BotNodeEntity(bs->entitynum);
    // Reference for the damage test: the manning node compares the current health with this value.
    bs->lasthealth = self ? self->health : 0;
    BotSetAINode(bs, AINode_MP_MG42Scan, "AINode_MP_MG42Scan");
}

// no enemy: sweep the gun's arc, looking at the ground where the line of fire lands
static void BotMG42Sweep(bot_state_t* bs, gentity_t* gun)
{
    // enemyposition_time is in seconds of AAS time, while level.time counts milliseconds; the two
    // must not be mixed.
    if (bs->enemyposition_time > trap_AAS_Time() - 5)
    {
        BotNodeLookAt(bs, bs->origin, bs->enemyorigin);
        return;
    }
    if (level.time < bs->viewchangetime)
        return;
    VectorCopy(gun->s.angles, bs->ideal_viewangles);
    // Draws around the gun's rest angles, not the current view, so the sweep cannot wander out of
    // the arc over time. Yaw is scaled by 0.45 of harc and pitch by only 0.15 of varc, so the bot
    // mostly looks sideways.
    bs->ideal_viewangles[YAW] =
        (float)(gun->s.angles[YAW] + BotNodeCentredRandom() * gun->harc * (kext_t)0.45);
    bs->ideal_viewangles[PITCH] =
        (float)(gun->s.angles[PITCH] + BotNodeCentredRandom() * gun->varc * (kext_t)0.15);
    vec3_t forward, start, end;
    AngleVectors(bs->ideal_viewangles, forward, nullptr, nullptr);
    // Starts 48 units ahead of the gun's origin, so the trace does not begin inside the gun.
    VectorMA(gun->r.currentOrigin, 48, forward, start);
    VectorMA(gun->r.currentOrigin, 4096, forward, end);
    bsp_trace_t tr;
    BotAI_Trace(&tr, start, nullptr, nullptr, end, bs->client, 0x6000081);
    // The trace is 4048 units long, so only a clear line of more than about 810 units is followed
    // to the ground. With something nearer in the way the drawn angles stay.
    if (tr.fraction > 0.2f)
    {
        vec3_t down;
        VectorCopy(tr.endpos, down);
        // The longer the line, the deeper the search for ground: half the trace allows a drop of
        // 512 units.
        down[2] -= 1024 * tr.fraction;
        bsp_trace_t ground;
        BotAI_Trace(&ground, tr.endpos, nullptr, nullptr, down, bs->client, 0x6000081);
        BotNodeLookAt(bs, bs->eye, ground.endpos);
    }
    bs->viewchangetime = level.time + 1000 + rand() % 1500;
}

// an enemy while on the gun: kfalse when the fight node was entered
static kboolean BotMG42Engage(bot_state_t* bs, gentity_t* marker, gentity_t* gun)
{
    if (!BotSpotEnemyAlive(bs))
        return ktrue;
    gentity_t* enemy = BotNodeEntity(bs->enemy);
    if (!enemy)
    {
        bs->enemy = -1;
        return ktrue;
    }
    vec3_t dir, angles;
    VectorSubtract(enemy->r.currentOrigin, gun->r.currentOrigin, dir);
    vectoangles(dir, angles);
    if (!BotEntityVisible(bs->entitynum, bs->eye, bs->viewangles, 120, bs->enemy, nullptr))
    {
        bs->enemy = -1;
        return ktrue;
    }
    // The gun is used only for an enemy inside both arcs and at least 512 units away. One that is
    // closer or outside the arc is fought on foot.
    if (fabsf(VKR_BotAngleDifferenceValue(angles[PITCH], gun->s.angles[PITCH])) < gun->varc &&
        fabsf(VKR_BotAngleDifferenceValue(angles[YAW], gun->s.angles[YAW])) < gun->harc &&
        BotDistanceSquaredValue(bs->origin, enemy->r.currentOrigin) >= 512 * 512)
    {
        // Each shot restarts the 40 second limit, so a bot that keeps firing is not sent away.
        bs->arrive_time = level.time;
        BotAimAtEnemy(bs);
        trap_EA_Attack(bs->client);
        return ktrue;
    }
    // Keeps the gun reserved for 5 seconds while the bot fights nearby.
    marker->botIgnoreTime = level.time + 5000;
    AIEnter_MP_Battle_Fight(bs);
    return kfalse;
}

int AINode_MP_MG42Scan(bot_state_t* bs)
{
    bot_goal_t goal = bs->target_goal;
    gentity_t* marker = BotNodeEntity(goal.entitynum);
    gentity_t* self = BotNodeEntity(bs->entitynum);
    if (!marker || !marker->melee || !self)
    {
        BotClearAINode(bs);
        return ktrue;
    }
    gentity_t* gun = marker->melee;
    bs->flags |= BFL_MG42_MANNED;
    marker->botIgnoreTime = 0;
    // Too far from the marker to be on its gun: activate is pressed to get off, and the node tries
    // again on the next think.
    if (BotDistanceSquaredValue(bs->origin, marker->r.currentOrigin) > 64 * 64)
    {
        trap_EA_Activate(bs->client);
        return kfalse;
    }
    marker->botIgnoreTime = 0;
    // Leaves after losing more than 40 health since entry: coming in with 100, the bot stays at 60
    // and goes at 59. The gun then stays blocked for 5 seconds.
    if (self->health + 40 < bs->lasthealth)
    {
        marker->botIgnoreTime = level.time + 5000;
        BotClearAINode(bs);
        return ktrue;
    }
    if (BotNodeLiveness(bs))
        return kfalse;
    if (!(self->s.eFlags & EFL_MG42_ACTIVE))
    {
        BotClearAINode(bs);
        return ktrue;
    }
    if (BotCheckEmergencyTargets(bs))
    {
        marker->botIgnoreTime = 0;
        return kfalse;
    }
    if (BotDangerousGoal(bs, &goal))
    {
        marker->botIgnoreTime = 0;
        AIEnter_MP_AvoidDanger(bs);
        return kfalse;
    }
    // While the team's flag is at its base, special goals do not pull the bot off the gun here.
    if (!BotFlagAtBase(bs->sess.sessionTeam, nullptr) && BotFindSpecialGoals(bs))
        return kfalse;
    if (bs->arrive_time < level.time - 40000)
    {
        marker->missionLevel = level.time;
        marker->botIgnoreTime = level.time + 20000;
        if (BotFindSpecialGoals(bs))
            return kfalse;
    }
    if (BotNodeTeamInactive(bs, gun))
        return kfalse;
    // Only ever lengthens the reservation, so the 20 seconds set after a long stay are not cut to
    // 5.
    if (marker->botIgnoreTime < level.time + 5000)
        marker->botIgnoreTime = level.time + 5000;
    // Searched first and tested again below, so an enemy found now is engaged in the same think.
    if (bs->enemy < 0)
        BotFindEnemyMP(bs, -1, kfalse);
    if (bs->enemy < 0)
        BotMG42Sweep(bs, gun);
    else if (!BotMG42Engage(bs, marker, gun))
        return kfalse;
    bs->flags &= ~BFL_MG42_MANNED;
    return ktrue;
}

// ---- sweeping for landmines

void AIEnter_MP_ScanForLandmines(bot_state_t* bs)
{
    // Here altenemy counts the remaining one-degree steps of the current sweep and is not an
    // entity number. At 0 the node picks the next point first.
    bs->altenemy = 0;
    bs->arrive_time = level.time;
    BotChooseWeapon(bs);
    bs->flags &= ~BFL_NODE_SCRATCH;
    BotSetAINode(bs, AINode_MP_ScanForLandmines, "AINode_MP_ScanForLandmines");
}

static int BotLeaveLandmineSpot(gentity_t* marker)
{
    // Called on the ways out of the node, so the marker records when it was last scanned.
    marker->missionLevel = level.time;
    return kfalse;
}

// one-degree steps of a sweep around a point at distance `length`
static int BotLandmineSweepSteps(kext_t length)
{
    // At a length of 900, 225 / 900 is 0.25, its tangent about 0.2553, and the doubled value in
    // degrees about 29.3, which makes 29 steps.
    const kext_t degrees = 2 * tanl(225 / length) * (180 / (kext_t)M_PI);
    const float normalised = AngleNormalize360((float)degrees);
    // no number (a distance of 0): the smallest int on every host, so no sweep
    if (std::isnan(normalised))
        return INT_MIN;
    return (int)normalised;
}

int AINode_MP_ScanForLandmines(bot_state_t* bs)
{
    bot_goal_t goal = bs->target_goal;
    gentity_t* marker = BotNodeEntity(goal.entitynum);
    if (!marker)
    {
        BotDefaultNode(bs);
        return kfalse;
    }
    if (BotNodeLiveness(bs))
        return BotLeaveLandmineSpot(marker);
    if (BotCheckEmergencyTargets(bs))
        return BotLeaveLandmineSpot(marker);
    if (BotDangerousGoal(bs, &bs->target_goal))
    {
        AIEnter_MP_AvoidDanger(bs);
        return BotLeaveLandmineSpot(marker);
    }
    if (BotNodeTeamInactive(bs, marker) || BotNodeSpotOccupied(bs, marker->s.origin))
        return BotLeaveLandmineSpot(marker);
    vec3_t offset;
    BotNodeSpotDistance(bs, &goal, 16, offset);
    const kext_t d2 = VKR_VectorLengthSquaredValue(offset);
    if (d2 > 32 * 32)
    {
        BotChooseWeapon(bs);
        bs->arrive_time = level.time;
        bot_moveresult_t moveresult = {};
        int result = ktrue;
        if (BotNodeGiveUpMove(bs, &goal, &moveresult, ktrue, &result))
            return result;
        BotNodeLookStep(bs, &goal, &moveresult, NODELOOK_NEAR_GOAL | NODELOOK_FORGET_POSITION,
                        nullptr);
    }
    // d2 was measured before the move, so the binoculars come out only on a later think that
    // already starts within 32 units.
    if (d2 >= 32 * 32)
        return ktrue;
    BotSelectNodeWeapon(bs, WP_BINOCULARS);
    if (bs->altenemy > 0)
    {
        // One degree every 100 to 249 ms, so 29 steps take roughly 3 to 7 seconds.
        if (bs->viewchangetime < level.time)
        {
            bs->altenemy--;
            // number was already raised when the point was chosen, so 2 stands for the second
            // point: that one is swept clockwise, the other two counter-clockwise.
            bs->ideal_viewangles[YAW] += bs->target_goal.number == 2 ? -1 : 1;
            bs->viewchangetime = level.time + 100 + rand() % 150;
        }
        return ktrue;
    }
    // Three sweeps, starting at points offset by 225 units from origin2: along y, along x, and
    // diagonally to the opposite side. At 3 the spot is finished.
    if (bs->target_goal.number < 3)
    {
        vec3_t point;
        VectorCopy(marker->s.origin2, point);
        if (bs->target_goal.number == 0)
            point[1] += 225;
        else if (bs->target_goal.number == 1)
            point[0] += 225;
        else
        {
            point[0] -= 225;
            point[1] -= 225;
        }
        BotNodeLookAt(bs, bs->eye, point);
        vec3_t toPoint;
        VectorSubtract(point, bs->eye, toPoint);
        bs->altenemy = BotLandmineSweepSteps(VKR_VectorLengthValue(toPoint));
        bs->target_goal.number++;
        bs->viewchangetime = level.time + 100 + rand() % 150;
        return ktrue;
    }
    BotChooseWeapon(bs);
    BotDefaultNode(bs);
    return BotLeaveLandmineSpot(marker);
}

// ---- holding a sniper marker

void AIEnter_MP_SniperSpot(bot_state_t* bs)
{
    // Zero means no enemy seen yet at this spot; the watch tests for it before it looks at a
    // remembered position.
    bs->enemyposition_time = 0;
    bs->arrive_time = level.time;
    BotChooseWeapon(bs);
    bs->flags &= ~BFL_NODE_SCRATCH;
    BotSetAINode(bs, AINode_MP_SniperSpot, "AINode_MP_SniperSpot");
}

// the weapon without its scope, selected
static void BotSelectUnscoped(bot_state_t* bs)
{
    // the alternate-weapon table holds no alternates: the weapon stays the one in hand
    trap_EA_SelectWeapon(bs->client, bs->weaponnum);
}

static int BotSniperLeave(bot_state_t* bs)
{
    // BotDefaultNode is called only if no special goal took over, since it would replace the node
    // just entered.
    if (!BotFindSpecialGoals(bs))
        BotDefaultNode(bs);
    return kfalse;
}

// an enemy at the spot: kfalse when the fight node was entered
static kboolean BotSniperEngage(bot_state_t* bs)
{
    aas_entityinfo_t info;
    BotEntityInfo(bs->enemy, &info);
    gentity_t* enemy = BotNodeEntity(bs->enemy);
    // Losing the enemy still returns ktrue: the bot keeps the spot and searches again on the next
    // think.
    if (EntityIsDead(&info) || !enemy)
        bs->enemy = -1;
    else if (!BotEntityVisible(bs->entitynum, bs->eye, bs->viewangles, 50, bs->enemy, nullptr))
        bs->enemy = -1;
    else if (BotDistanceSquaredValue(bs->origin, enemy->r.currentOrigin) < 262144)
    {
        AIEnter_MP_Battle_Fight(bs);
        return kfalse;
    }
    else
    {
        // Each sighting restarts the time limits of the spot and refreshes the remembered
        // position, which the watch uses once the enemy is gone.
        bs->arrive_time = level.time;
        bs->enemyposition_time = trap_AAS_Time();
        const float* seen = BotGetOrigin(bs->enemy);
        if (seen)
            VectorCopy(seen, bs->enemyorigin);
        BotAimAtEnemy(bs);
        // Noticing needs only a field of view of 50 degrees, but firing needs 5, so the bot shoots
        // only once its view has come round and the chosen weapon is in hand.
        if (bs->weaponnum == bs->cur_ps.weapon &&
            BotEntityVisible(bs->entitynum, bs->eye, bs->viewangles, 5, bs->enemy, nullptr))
            BotCheckAttack(bs);
    }
    return ktrue;
}

// no enemy: kfalse when a special goal took over
static kboolean BotSniperWatch(bot_state_t* bs, gentity_t* marker)
{
    const float now = trap_AAS_Time();
    // After 20 seconds without an enemy, a bot whose suggested weapon has no scope may go for
    // another goal, well before the general limit of 40 seconds.
    if (bs->arrive_time < level.time - 20000 &&
        !BG_IsScopedWeapon(BotSuggestWeapon(bs, bs->sess.sessionTeam)) && BotFindSpecialGoals(bs))
        return kfalse;
    if (bs->enemyposition_time > now - 5)
    {
        BotNodeLookAt(bs, bs->origin, bs->enemyorigin);
        return ktrue;
    }
    if (level.time < bs->viewchangetime)
        return ktrue;
    // The chance of looking at another sniper spot is one in the number of visible spots plus one:
    // with three visible it is one in four. Adding 1 also keeps the modulus from being zero.
    const int n = BotGetNumVisibleSniperSpots(bs) + 1;
    if (rand() % n == 0)
    {
        const int spot = BotGetRandomVisibleSniperSpot(bs);
        gentity_t* other = spot >= 0 ? BotNodeEntity(spot) : nullptr;
        if (other)
        {
            BotNodeLookAt(bs, bs->origin, other->s.origin);
            bs->viewchangetime = level.time + 1500 + rand() % 3000;
            return ktrue;
        }
    }
    // In half of the draws the bot looks back to where an enemy was last seen, if that was within
    // the last 60 seconds.
    if ((rand() & 1) && bs->enemyposition_time != 0 && bs->enemyposition_time > now - 60)
    {
        if (BotDistanceSquaredValue(bs->origin, bs->enemyorigin) < 3000 * 3000)
            BotSelectUnscoped(bs);
        BotNodeLookAt(bs, bs->origin, bs->enemyorigin);
        bs->viewchangetime = level.time + 2000 + rand() % 2000;
    }
    else if (!VectorCompare(marker->s.angles, vec3_origin))
    {
        BotSelectUnscoped(bs);
        VectorCopy(marker->s.angles, bs->ideal_viewangles);
        bs->viewchangetime = level.time + 2500 + rand() % 3000;
    }
    return ktrue;
}

int AINode_MP_SniperSpot(bot_state_t* bs)
{
    bot_goal_t goal = bs->target_goal;
    gentity_t* marker = BotNodeEntity(goal.entitynum);
    gentity_t* self = BotNodeEntity(bs->entitynum);
    if (!marker || !self)
    {
        BotDefaultNode(bs);
        return kfalse;
    }
    marker->missionLevel = 0;
    bs->flags |= BFL_SNIPING;
    // The state checks are written out here because death must also stamp the marker, which needs
    // its own branch.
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
        marker->missionLevel = level.time;
        AIEnter_MP_Respawn(bs);
        return kfalse;
    }
    if (BotCheckEmergencyTargets(bs))
        return kfalse;
    if (BotDangerousGoal(bs, &goal))
    {
        AIEnter_MP_AvoidDanger(bs);
        return kfalse;
    }
    if (!BotFlagAtBase(bs->sess.sessionTeam, nullptr) && BotFindSpecialGoals(bs))
        return kfalse;
    // The result doubles as the weapon to use: it is passed to BotSelectNodeWeapon further down,
    // and zero means the bot cannot snipe.
    if (!BotCanSnipe(self, kfalse))
        return BotSniperLeave(bs);
    if (BotNodeTeamInactive(bs, marker))
        return kfalse;
    // Renewed on each think that gets this far, so when the bot leaves later the marker already
    // holds about the right time.
    marker->missionLevel = level.time;
    if (BotNodeSpotOccupied(bs, marker->s.origin))
        return kfalse;
    vec3_t offset;
    BotNodeSpotDistance(bs, &goal, 100, offset);
    kext_t d2 = VKR_VectorLengthSquaredValue(offset);
    if (d2 > 32 * 32)
    {
        BotChooseWeapon(bs);
        bs->arrive_time = level.time;
        bot_moveresult_t moveresult = {};
        int result = ktrue;
        if (BotNodeGiveUpMove(bs, &goal, &moveresult, ktrue, &result))
            return result;
        BotNodeLookStep(bs, &goal, &moveresult, NODELOOK_NEAR_GOAL | NODELOOK_FORGET_POSITION,
                        nullptr);
    }
    if (d2 < 32 * 32)
    {
        // arrive_time is renewed by walking and by each visible enemy at range, so this means 40
        // quiet seconds at the spot.
        if (bs->arrive_time < level.time - 40000)
        {
            marker->missionLevel = level.time;
            return BotSniperLeave(bs);
        }
        if (marker->spawnflags & 2)
            trap_EA_Crouch(bs->client);
        BotSelectNodeWeapon(bs, BotCanSnipe(self, kfalse));
        if (bs->enemy < 0)
            BotFindEnemyMP(bs, -1, kfalse);
        if (bs->enemy >= 0)
        {
            if (!BotSniperEngage(bs))
                return kfalse;
        }
        else if (!BotSniperWatch(bs, marker))
            return kfalse;
    }
    // Runs on the walk as well as at the spot, so the bot can reload before it arrives.
    BotNodeReloadCheck(bs, ktrue);
    return ktrue;
}
