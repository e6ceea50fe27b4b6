// Explosive and engineer nodes: plant and arm dynamite, place a satchel charge, build a
// constructible, plant and arm a landmine, disarm enemy dynamite. Bit 0x40 of the bot's flags
// marks that the bot's own charge, mine or construction is placed or under way.
#include <cmath>
#include <cstdlib>

#include "ai_areas.h"
#include "ai_goals.h"
#include "ai_nodes.h"
#include "ai_team.h"
#include "ai_voicechat.h"
#include "g_bot_utils.h"
#include "g_destructibles.h"

namespace
{

// The movement nodes use the same bit of bs->flags as kMoveFailedFlag, so its meaning depends on
// the node that is running. EnterChargeNode clears it, which keeps a value left by another node
// from being read as a placed charge.
constexpr int kOwnChargeFlag = 0x40;
constexpr int kClassEngineer = 2;
constexpr int kClassCovertOps = 4;
// Degrees of view pitch. Positive pitch looks down, so 70 points steeply at the ground in front of
// the feet.
constexpr float kPlantPitch = 70;

// Shared entry of the charge, build, mine and disarm nodes. The charge bit has to be clear before
// the node's first think, because a set bit with no charge in reach makes the dynamite and satchel
// nodes give up.
void EnterChargeNode(bot_state_t* bs, botAINode_t node, const char* text)
{
    bs->target_goal.flags &= ~4;
    BotChooseWeapon(bs);
    bs->flags &= ~kOwnChargeFlag;
    BotSetAINode(bs, node, text);
}

// the distance to a goal whose height counts only from 128 on
long double SpotDistanceSquared(bot_state_t* bs, bot_goal_t* goal)
{
    vec3_t d;
    // BotNodeSpotDistance zeroes a height difference below 128. A goal 20 units away and 100 above
    // gives 400, inside the 32 * 32 limit of the callers; at 130 above it gives 400 + 16900 and
    // the bot keeps walking.
    BotNodeSpotDistance(bs, goal, 128, d);
    return VKR_VectorLengthSquaredValue(d);
}

// The switch is only requested here. Callers compare cur_ps.weapon with the wanted weapon before
// they attack, so that the old weapon is not fired in the meantime.
void SelectWeapon(bot_state_t* bs, int weapon)
{
    bs->weaponnum = weapon;
    trap_EA_SelectWeapon(bs->client, weapon);
}

// looks from the bot's eye (its origin raised by the view height) at a point
void LookFromEye(bot_state_t* bs, const vec3_t point)
{
    vec3_t eye;
    VectorCopy(bs->origin, eye);
    eye[2] += bs->cur_ps.viewheight;
    vec3_t dir;
    VectorSubtract(point, eye, dir);
    VectorNormalize(dir);
    // Sets only the wanted angles. The actual view is bs->viewangles, which PitchReadyToThrow
    // tests separately.
    vectoangles(dir, bs->ideal_viewangles);
}

void SayCoverMe(bot_state_t* bs, int idleTime)
{
    // rand() % 1000 gives 0 to 999, so this argument varies between 500 and 1499.
    BotVoiceChatAfterIdleTime(bs->client, "CoverMe", 1, 500 + rand() % 1000, kfalse, idleTime,
                              kfalse);
}

// the goal moves onto the bot's own charge or mine
void GoalOntoCharge(bot_state_t* bs, const gentity_t* charge)
{
    // From now on LeavesBeforeWalking lets nothing interrupt the node, and a charge that can no
    // longer be found ends it.
    bs->flags |= kOwnChargeFlag;
    // Only bs->target_goal moves. The nodes work on a copy taken at the start of the think, so the
    // new position counts from the next think on.
    VectorCopy(charge->r.currentOrigin, bs->target_goal.origin);
    bs->target_goal.origin[2] += 24;
}

// a teammate of the class in the same node and nearer to the goal takes it over
kboolean NearerTeamMateHasGoal(bot_state_t* bs, const bot_goal_t* goal, int playerType,
                               botAINode_t node, long double cap)
{
    // The cap limits how far away a teammate can be and still take the goal. With a cap of 65536
    // (256 units) and this bot at 400 units, a mate at 300 is ignored and a mate at 200 wins.
    long double own = BotDistanceSquaredValue(bs->origin, goal->origin);
    if (own > cap)
        own = cap;
    int list[10];
    int n = BotNumTeamMatesWithTargetByClass(bs, goal->entitynum, list, 10, playerType);
    // The returned count is not relied on to fit the list, so the loop is held to its ten entries.
    if (n > 10)
        n = 10;
    for (int i = 0; i < n; i++)
    {
        // The bot itself is no rival, and the index must be valid for botstates before it is used
        // below.
        if (list[i] == bs->client || list[i] < 0 || list[i] >= MAX_BOTSTATES)
            continue;
        const bot_state_t* mate = &botstates[list[i]];
        // The comparison is strict, so two bots at equal distance both keep the goal and never
        // yield to each other at the same moment.
        if (mate->ainode == node && BotDistanceSquaredValue(mate->origin, goal->origin) < own)
            return ktrue;
    }
    return kfalse;
}

// Writes a time in the future into the goal entity: 2000 ms ahead, renewed on each planting think,
// or 5000 ms when the bot yields to a nearer teammate. A goal without an entity is skipped.
void StampGoalEntity(const bot_goal_t* goal, int delay)
{
    gentity_t* ent = BotNodeEntity(goal->entitynum);
    if (ent)
        ent->lastHintCheckTime = level.time + delay;
}

kboolean NoVelocity(const bot_state_t* bs)
{
    // The test is for exactly zero, so even a slight slide holds the throw back for another think.
    return bs->velocity[0] == 0 && bs->velocity[1] == 0 && bs->velocity[2] == 0 ? ktrue : kfalse;
}

kboolean PitchReadyToThrow(const bot_state_t* bs, int weapon)
{
    // Pitch must lie strictly between 68 and 72 and the weapon must already be in hand. Requiring
    // grenadeTimeLeft to be 0 keeps attack from being pressed again while a throw is under way.
    return fabsf(bs->viewangles[PITCH] - kPlantPitch) < 2 && bs->cur_ps.weapon == weapon &&
                   bs->cur_ps.grenadeTimeLeft == 0
               ? ktrue
               : kfalse;
}

// the checks before walking on, skipped while the bot's own charge is placed
kboolean LeavesBeforeWalking(bot_state_t* bs, bot_goal_t* goal, long double spotDistance)
{
    // With a charge on the ground the bot stays to finish, whatever emergencies, dangers or
    // special goals turn up.
    if (bs->flags & kOwnChargeFlag)
        return kfalse;
    // Within 128 units emergency targets no longer divert the bot, but danger and special goals
    // still do. The danger check comes first, so a special goal cannot hide it.
    if (spotDistance > 128.0L * 128.0L && BotCheckEmergencyTargets(bs))
        return ktrue;
    if (BotDangerousGoal(bs, goal))
    {
        AIEnter_MP_AvoidDanger(bs);
        return ktrue;
    }
    return BotFindSpecialGoals(bs) ? ktrue : kfalse;
}

gentity_t* OwnDynamite(bot_state_t* bs)
{
    // Dynamite counts as this plant's only if the bot owns it, it lies within 100 units of the
    // bot, and it spawned no earlier than toggleHidingTime, the moment the node was entered.
    // Without the time test an older stick nearby would be taken for the new one.
    gentity_t* self = &g_entities[bs->entitynum];
    for (gentity_t* dyn = G_FindDynamite(nullptr); dyn; dyn = G_FindDynamite(dyn))
        if (dyn->parent == self &&
            BotDistanceSquaredValue(dyn->r.currentOrigin, bs->origin) < 100 * 100 &&
            dyn->spawnTime >= bs->toggleHidingTime)
            return dyn;
    return nullptr;
}

gentity_t* OwnSatchel(bot_state_t* bs)
{
    // Matches by owner and a 64 unit radius around the bot; unlike OwnDynamite it sets no limit on
    // age.
    gentity_t* self = &g_entities[bs->entitynum];
    for (gentity_t* s = G_FindSatchels(nullptr); s; s = G_FindSatchels(s))
        if (s->parent == self && BotDistanceSquaredValue(s->r.currentOrigin, bs->origin) < 64 * 64)
            return s;
    return nullptr;
}

gentity_t* OwnFreshLandmine(bot_state_t* bs)
{
    // The radius is measured from the target goal, not from the bot. Once GoalOntoCharge has moved
    // the goal onto the mine, the two are 24 units apart and the match still holds. Mines whose
    // awaitingHelpTime is 5 seconds old or more are passed over.
    gentity_t* self = &g_entities[bs->entitynum];
    for (gentity_t* m = G_FindLandmine(nullptr); m; m = G_FindLandmine(m))
        if (m->parent == self &&
            BotDistanceSquaredValue(m->r.currentOrigin, bs->target_goal.origin) < 100 * 100 &&
            m->awaitingHelpTime > level.time - 5000)
            return m;
    return nullptr;
}

// arms a placed charge with the pliers
int ArmWithPliers(bot_state_t* bs, const gentity_t* charge)
{
    // Called again on each think: the pliers are requested, the view follows the charge, and
    // attack is pressed only once the pliers are in hand. The ktrue result keeps the node running
    // until the caller sees the charge's state change.
    SelectWeapon(bs, WP_PLIERS);
    LookFromEye(bs, charge->r.currentOrigin);
    if (bs->cur_ps.weapon == WP_PLIERS)
        trap_EA_Attack(bs->client);
    return ktrue;
}

// Repeated on each think at the spot, since weapon switch and view turn need time. The caller
// throws only when PitchReadyToThrow confirms both.
void PrepareToPlant(bot_state_t* bs, const bot_goal_t* goal, int weapon)
{
    SayCoverMe(bs, 10000);
    StampGoalEntity(goal, 2000);
    trap_EA_Crouch(bs->client);
    bs->ideal_viewangles[PITCH] = kPlantPitch;
    SelectWeapon(bs, weapon);
}

// the walk to the spot with the far view; a failed move does the unstick move and goes on
int WalkToCharge(bot_state_t* bs, bot_goal_t* goal, kboolean lookAtDirectGoal)
{
    bot_moveresult_t moveresult = {};
    BotNodeGoalMove(bs, goal, &moveresult);
    BotNodeLookStep(bs, goal, &moveresult, lookAtDirectGoal ? 0 : NODELOOK_NO_GOALORIGIN, nullptr);
    return ktrue;
}

} // namespace

// ---- dynamite

void AIEnter_MP_DynamiteTarget(bot_state_t* bs)
{
    // Marks the start of this plant for OwnDynamite, so it must be set before the node first
    // thinks.
    bs->toggleHidingTime = level.time;
    EnterChargeNode(bs, AINode_MP_DynamiteTarget, "AINode_MP_DynamiteTarget");
}

int AINode_MP_DynamiteTarget(bot_state_t* bs)
{
    bot_goal_t goal = bs->target_goal;
    if (bs->sess.playerType != kClassEngineer)
    {
        BotDefaultNode(bs);
        return kfalse;
    }
    if (BotNodeLiveness(bs))
        return kfalse;
    // Teammates count only within 256 units of the goal (65536 is 256 squared).
    if (NearerTeamMateHasGoal(bs, &goal, kClassEngineer, AINode_MP_DynamiteTarget, 65536.0L))
    {
        StampGoalEntity(&goal, 5000);
        BotDefaultNode(bs);
        return kfalse;
    }
    BotMapScripts(bs);
    const long double spot = SpotDistanceSquared(bs, &goal);
    if (spot < 32 * 32)
    {
        // The order decides the state: dynamite found means arm it or leave, none found with the
        // bit set means it vanished, and none found with the bit clear means it still has to be
        // planted.
        if (gentity_t* dyn = OwnDynamite(bs))
        {
            GoalOntoCharge(bs, dyn);
            // Values of teamNum below 4 mean armed and 4 or more unarmed; the landmine and disarm
            // nodes use the same limit.
            if (dyn->s.teamNum < 4)
            {
                // armed: get away
                if (BotDangerousGoal(bs, &goal))
                    AIEnter_MP_AvoidDanger(bs);
                else
                {
                    BotDefaultNode(bs);
                    bs->toggleHidingTime = level.time;
                }
                return kfalse;
            }
            return ArmWithPliers(bs, dyn);
        }
        if (bs->flags & kOwnChargeFlag)
        {
            // the charge is gone
            BotDefaultNode(bs);
            return kfalse;
        }
        if (BotWeaponCharged(bs, WP_DYNAMITE))
        {
            PrepareToPlant(bs, &goal, WP_DYNAMITE);
            // Half of the thinks stop here at random, so the moment of the throw varies even when
            // the bot is ready.
            if (!(rand() & 1))
                return ktrue;
            if (!NoVelocity(bs))
                return ktrue;
            if (PitchReadyToThrow(bs, WP_DYNAMITE))
                trap_EA_Attack(bs->client);
            return ktrue;
        }
    }
    if (LeavesBeforeWalking(bs, &goal, spot))
        return kfalse;
    BotChooseWeapon(bs);
    // Reached at the spot when the dynamite is not charged yet: the bot waits there and watches
    // for enemies instead of walking.
    if (spot < 32 * 32)
    {
        BotNodeEnemyWatch(bs, 0, nullptr, nullptr);
        return ktrue;
    }
    return WalkToCharge(bs, &goal, ktrue);
}

// ---- satchel charge

void AIEnter_MP_SatchelChargeTarget(bot_state_t* bs)
{
    EnterChargeNode(bs, AINode_MP_SatchelChargeTarget, "AINode_MP_SatchelChargeTarget");
}

int AINode_MP_SatchelChargeTarget(bot_state_t* bs)
{
    bot_goal_t goal = bs->target_goal;
    if (bs->sess.playerType != kClassCovertOps)
    {
        BotDefaultNode(bs);
        return kfalse;
    }
    if (BotNodeLiveness(bs))
        return kfalse;
    if (NearerTeamMateHasGoal(bs, &goal, kClassCovertOps, AINode_MP_SatchelChargeTarget, 65536.0L))
    {
        StampGoalEntity(&goal, 5000);
        BotDefaultNode(bs);
        return kfalse;
    }
    const long double spot = SpotDistanceSquared(bs, &goal);
    if (spot < 32 * 32)
    {
        // A placed satchel gets no arming step. The bit set here makes LeavesBeforeWalking pass,
        // and the bot stands watch near the satchel until it is no longer found or the checks
        // above end the node.
        if (gentity_t* satchel = OwnSatchel(bs))
            GoalOntoCharge(bs, satchel);
        else if (bs->flags & kOwnChargeFlag)
        {
            BotDefaultNode(bs);
            return kfalse;
        }
        else if (BotWeaponCharged(bs, WP_SATCHEL))
        {
            // If the charge is not ready the code falls through to the walking checks, and the bot
            // keeps watch at the spot.
            PrepareToPlant(bs, &goal, WP_SATCHEL);
            if (NoVelocity(bs) && PitchReadyToThrow(bs, WP_SATCHEL))
                trap_EA_Attack(bs->client);
            return ktrue;
        }
    }
    if (LeavesBeforeWalking(bs, &goal, spot))
        return kfalse;
    BotChooseWeapon(bs);
    if (spot < 32 * 32)
    {
        BotNodeEnemyWatch(bs, 0, nullptr, nullptr);
        return ktrue;
    }
    return WalkToCharge(bs, &goal, kfalse);
}

// ---- constructible

void AIEnter_MP_ConstructibleTarget(bot_state_t* bs)
{
    EnterChargeNode(bs, AINode_MP_ConstructibleTarget, "AINode_MP_ConstructibleTarget");
}

static int BuildAtSite(bot_state_t* bs, gentity_t* goalEnt)
{
    const int team = bs->sess.sessionTeam;
    gentity_t* construction = G_ConstructionForTeam(goalEnt, team);
    // With count2 set and angles2[0] at zero the bit is dropped, so the charge test below applies
    // again before the next hit with the pliers.
    if ((bs->flags & kOwnChargeFlag) && construction && construction->count2 &&
        construction->s.angles2[0] == 0)
        bs->flags &= ~kOwnChargeFlag;
    // engineerChargeTime has one entry per playing team, hence team - 1. Another team gets 0,
    // which avoids an index outside the table.
    const int charge =
        team == TEAM_AXIS || team == TEAM_ALLIES ? level.engineerChargeTime[team - 1] : 0;
    // Starting takes a quarter of the charge time. With 20000 ms and a classWeaponTime of 96000,
    // the bot waits until level.time reaches 101000. Once the bit is set the test is skipped, so
    // work under way is not broken off by it.
    if (!(bs->flags & kOwnChargeFlag) && level.time - charge / 4 < bs->cur_ps.classWeaponTime)
    {
        // too little charge to build: stay low and fight
        trap_EA_Crouch(bs->client);
        bs->ideal_viewangles[PITCH] = 0;
        BotFindAndAttackEnemy(bs);
    }
    else if (construction && ReadyToConstruct(&g_entities[bs->entitynum], construction, kfalse))
    {
        // Set on each think that builds, which lets the next think pass the charge test.
        bs->flags |= kOwnChargeFlag;
        SayCoverMe(bs, 10000);
        bs->ideal_viewangles[PITCH] = kPlantPitch;
        SelectWeapon(bs, WP_PLIERS);
        if (bs->cur_ps.weapon == WP_PLIERS)
            trap_EA_Attack(bs->client);
    }
    else
        bs->flags &= ~kOwnChargeFlag;
    return ktrue;
}

int AINode_MP_ConstructibleTarget(bot_state_t* bs)
{
    bot_goal_t goal = bs->target_goal;
    if (bs->sess.playerType != kClassEngineer)
    {
        BotDefaultNode(bs);
        return kfalse;
    }
    if (BotNodeLiveness(bs))
        return kfalse;
    if (BotCheckEmergencyTargets(bs))
        return kfalse;
    // Tested on each think, so the bot leaves when the goal stops being constructible for its
    // team, whoever caused that.
    if (!BotIsConstructible(bs->sess.sessionTeam, goal.entitynum))
    {
        BotDefaultNode(bs);
        return kfalse;
    }
    int list[10];
    // All three must hold: more teammates on the goal than the limit, one of them in this node and
    // nearer (any class, within 1024 units), and another goal to go to. Otherwise the bot stays
    // and helps.
    if (BotNumTeamMatesWithTarget(bs, goal.entitynum, list, 10) > botgoalMaxCloser[BFG_CONSTRUCT] &&
        NearerTeamMateHasGoal(bs, &goal, -1, AINode_MP_ConstructibleTarget, 1048576.0L) &&
        BotFindSpecialGoals(bs))
        return kfalse;
    if (BotDangerousGoal(bs, &goal))
    {
        AIEnter_MP_AvoidDanger(bs);
        return kfalse;
    }
    gentity_t* goalEnt = BotNodeEntity(goal.entitynum);
    gclient_t* client = g_entities[bs->entitynum].client;
    // Building depends on touching the objective's trigger, not on distance to the goal origin,
    // which may lie out of reach inside the site.
    if (goalEnt && client && client->touchingTOI == goalEnt)
        return BuildAtSite(bs, goalEnt);

    BotChooseWeapon(bs);
    bot_moveresult_t moveresult = {};
    BotSetupForMovement(bs);
    if (!BotDirectMoveToGoal(bs, &goal, &moveresult))
        trap_BotMoveToGoal(&moveresult, bs->ms, &goal, bs->tfl);
    const float* v = bs->cur_ps.velocity;
    // Nearly standing still (speed below 3) within 128 units without touching the trigger counts
    // as stuck, even if the move reported no failure.
    const kboolean stalled = BotDistanceSquaredValue(bs->origin, goal.origin) < 128 * 128 &&
                             v[0] * v[0] + v[1] * v[1] + v[2] * v[2] < 9;
    if (moveresult.failure || stalled)
    {
        // Clears the avoided reachabilities first, so that routes ruled out by earlier failures
        // can be tried again after the unstick move.
        trap_BotResetAvoidReach(bs->ms);
        BotNodeUnstickMove(bs);
    }
    BotAIBlocked(bs, &moveresult, ktrue);
    BotNodeLookStep(bs, &goal, &moveresult, 0, nullptr);
    return ktrue;
}

// ---- landmine

void AIEnter_MP_PlantMine(bot_state_t* bs)
{
    EnterChargeNode(bs, AINode_MP_PlantMine, "AINode_MP_PlantMine");
}

static int PlantAtSpot(bot_state_t* bs, bot_goal_t* goal)
{
    BotVoiceChatAfterIdleTime(bs->client, "CoverMe", 1, 500 + rand() % 1000, kfalse, 60000, kfalse);
    trap_EA_Crouch(bs->client);
    bs->ideal_viewangles[PITCH] = kPlantPitch;
    // A mine already on the ground is handled before the landmine weapon is selected, so a second
    // one is not thrown while the first waits for the pliers.
    if (gentity_t* mine = OwnFreshLandmine(bs))
    {
        if (G_LandmineArmed(mine))
        {
            bs->last_dangerousgoal = 0;
            if (BotDangerousGoal(bs, goal))
            {
                AIEnter_MP_AvoidDanger(bs);
                return kfalse;
            }
        }
        // Done before the armed test, so the target goal lies on the mine even when the node is
        // left right after.
        GoalOntoCharge(bs, mine);
        if (mine->s.teamNum < 4)
        {
            BotDefaultNode(bs);
            return kfalse;
        }
        return ArmWithPliers(bs, mine);
    }
    SelectWeapon(bs, WP_LANDMINE);
    if (!NoVelocity(bs))
        return ktrue;
    if (PitchReadyToThrow(bs, bs->weaponnum))
        trap_EA_Attack(bs->client);
    return ktrue;
}

int AINode_MP_PlantMine(bot_state_t* bs)
{
    bot_goal_t goal = bs->target_goal;
    if (bs->sess.playerType != kClassEngineer)
    {
        BotDefaultNode(bs);
        return kfalse;
    }
    if (BotNodeLiveness(bs))
        return kfalse;
    if (BotCheckEmergencyTargets(bs))
        return kfalse;
    if (BotDangerousGoal(bs, &goal))
    {
        AIEnter_MP_AvoidDanger(bs);
        return kfalse;
    }
    if (!BotGotEnoughAmmoForWeapon(bs, WP_LANDMINE))
    {
        BotDefaultNode(bs);
        return kfalse;
    }
    // Uses the full distance including height, unlike the dynamite and satchel nodes.
    if (BotDistanceSquaredValue(bs->origin, goal.origin) < 32 * 32)
        return PlantAtSpot(bs, &goal);

    BotChooseWeapon(bs);
    BotSetupForMovement(bs);
    bot_moveresult_t moveresult = {};
    if (!BotDirectMoveToGoal(bs, &goal, &moveresult))
        trap_BotMoveToGoal(&moveresult, bs->ms, &goal, bs->tfl);
    // A failed move ends this node, whereas the dynamite walk makes an unstick move and goes on.
    if (moveresult.failure)
    {
        trap_BotResetAvoidReach(bs->ms);
        BotDefaultNode(bs);
        return kfalse;
    }
    BotAIBlocked(bs, &moveresult, ktrue);
    // A view demanded by the movement itself has priority, since the move may depend on it;
    // looking for enemies comes only when the bot is neither steered nor waiting.
    if (moveresult.flags & MOVERESULT_VIEWSET)
        VectorCopy(moveresult.ideal_viewangles, bs->ideal_viewangles);
    else if (moveresult.flags & MOVERESULT_WAITING)
    {
        BotNodeRoamDraw(bs);
    }
    else
    {
        BotFindAndAttackEnemy(bs);
        BotUpdateViewAngles(bs, &goal, &moveresult);
    }
    return ktrue;
}

// ---- disarming enemy dynamite

void AIEnter_MP_DisarmDynamite(bot_state_t* bs)
{
    SayCoverMe(bs, 4000);
    EnterChargeNode(bs, AINode_MP_DisarmDynamite, "AINode_MP_DisarmDynamite");
}

static int GiveUpDisarm(bot_state_t* bs)
{
    // Cleared before BotDefaultNode, so the old ignore time no longer stands when the next node is
    // chosen.
    bs->ignore_specialgoal_time = 0;
    BotDefaultNode(bs);
    return kfalse;
}

int AINode_MP_DisarmDynamite(bot_state_t* bs)
{
    bot_goal_t goal = bs->target_goal;
    if (bs->sess.playerType != kClassEngineer)
        return GiveUpDisarm(bs);
    if (BotNodeLiveness(bs))
        return kfalse;
    gentity_t* dyn = BotNodeEntity(goal.entitynum);
    // Entity slots are reused, so the number in the goal may by now belong to something else. Type
    // and weapon are checked again on each think.
    if (!dyn || !dyn->inuse || dyn->s.eType != ET_MISSILE || dyn->s.weapon != WP_DYNAMITE)
        return GiveUpDisarm(bs);
    if (dyn->s.teamNum >= 4)
    {
        // not armed: nothing to disarm
        dyn->missionLevel = level.time + 5000;
        return GiveUpDisarm(bs);
    }
    // Renewed on each think, so the stamp runs out one second after the bot stops working on the
    // dynamite.
    dyn->missionLevel = level.time + 1000;
    BotMapScripts(bs);
    // Comes before the emergency and danger checks: next to armed dynamite the bot goes on
    // disarming instead of running from it.
    if (BotDistanceSquaredValue(bs->origin, goal.origin) < 32 * 32)
    {
        trap_EA_Crouch(bs->client);
        return ArmWithPliers(bs, dyn);
    }
    if (BotCheckEmergencyTargets(bs))
        return kfalse;
    if (BotDangerousGoal(bs, &goal))
    {
        AIEnter_MP_AvoidDanger(bs);
        return kfalse;
    }
    BotChooseWeapon(bs);
    bot_moveresult_t moveresult = {};
    BotNodeGoalMove(bs, &goal, &moveresult);
    BotNodeLookStep(bs, &goal, &moveresult, 0, nullptr);
    BotNodeReloadCheck(bs, kfalse);
    return ktrue;
}
