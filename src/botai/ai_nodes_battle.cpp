// Battle nodes: fight the current enemy, chase one that went out of reach or sight towards where
// it was last seen, and keep firing at a recently seen enemy without walking.
#include <cmath>

#include "ai_areas.h"
#include "ai_names.h"
#include "ai_nodes.h"
#include "bg_pmove.h"
#include "g_bot_utils.h"

namespace
{

// groundEntityNum holds this value while a player stands on nothing; ChaserSeesEnemy reads it to
// tell a jump from standing.
constexpr int kNoGround = 1023;

// The 360 degree field makes an enemy behind the bot count as visible, so only what blocks the
// line can hide it.
kboolean EnemyVisibleAround(bot_state_t* bs, int enemy)
{
    return BotEntityVisible(bs->entitynum, bs->eye, bs->viewangles, 360, enemy, nullptr) > 0
               ? ktrue
               : kfalse;
}

// weaponnum is the weapon wanted, cur_ps.weapon the one in hand. They differ while a switch is
// under way, and the bot then only aims.
void Engage(bot_state_t* bs)
{
    BotChooseWeapon(bs);
    BotAimAtEnemy(bs);
    if (bs->weaponnum == bs->cur_ps.weapon)
        BotCheckAttack(bs);
}

// The reset comes before BotDefaultNode, so the node chosen there starts with it at zero. The
// kfalse result lets a node leave with a single return.
int LeaveBattle(bot_state_t* bs)
{
    bs->ignore_specialgoal_time = 0;
    BotDefaultNode(bs);
    return kfalse;
}

// the ground under a mobile machine gunner is level enough with the aim to lie down and fire
kboolean GroundFitsAim(bot_state_t* bs, const vec3_t aimAngles)
{
    vec3_t below;
    VectorCopy(bs->origin, below);
    below[2] -= 40;
    trace_t tr;
    trap_Trace(&tr, bs->origin, nullptr, nullptr, below, bs->client, 0x2010001);
    // A full fraction means nothing lies within 40 units below the origin, so there is no slope to
    // compare.
    if (tr.fraction >= 1)
        return kfalse;
    vec3_t axis[3];
    AngleVectors(bs->viewangles, axis[0], axis[1], nullptr);
    for (int i = 0; i < 2; i++)
    {
        // Dropping the vertical part first keeps only the heading. Clipping against the plane then
        // lays that heading along the slope, and the result must be normalized again because
        // clipping shortens it.
        axis[i][2] = 0;
        PM_ClipVelocity(axis[i], tr.plane.normal, axis[i], 1.001f);
        VectorNormalize(axis[i]);
    }
    CrossProduct(axis[0], axis[1], axis[2]);
    vec3_t groundAngles;
    AxisToAngles(axis, groundAngles);
    // Only pitch decides. Ground at 10 against an aim of -3 differs by 13 and passes; an aim of -6
    // differs by 16 and fails.
    return fabsf(VKR_BotAngleDifferenceValue(groundAngles[PITCH], aimAngles[PITCH])) < 15 ? ktrue
                                                                                          : kfalse;
}

// ktrue means the node has already been changed, so the caller must return at once. The enemy has
// to be more than 700 units away, and the trace tests run only after the cheap ones pass.
kboolean SwitchesToMobileMG42(bot_state_t* bs)
{
    if (bs->weaponnum != WP_MOBILE_MG42)
        return kfalse;
    const float* seen = BotNodeEntityOrigin(bs->enemy);
    if (!seen || BotDistanceSquaredValue(seen, bs->origin) <= 700.0L * 700.0L)
        return kfalse;
    vec3_t enemyOrigin;
    VectorCopy(seen, enemyOrigin);
    vec3_t dir, angles;
    VectorSubtract(enemyOrigin, bs->eye, dir);
    VectorNormalize(dir);
    vectoangles(dir, angles);
    if (!GroundFitsAim(bs, angles))
        return kfalse;
    if (level.clients)
        level.clients[bs->client].ps.viewheight = -8;
    if (!BotVisibleFromPos(bs->origin, bs->client, enemyOrigin, bs->enemy, ktrue))
        return kfalse;
    AIEnter_MP_Battle_MobileMG42(bs);
    return ktrue;
}

// Wraps the bot's own position in a goal so that BotDangerousGoal can judge the place where it
// stands.
kboolean StandsInDanger(bot_state_t* bs)
{
    bot_goal_t here = {};
    VectorCopy(bs->origin, here.origin);
    here.areanum = bs->areanum;
    here.entitynum = bs->client;
    return BotDangerousGoal(bs, &here);
}

// shoots at another enemy on the way while chasing a flag carrier; ktrue when one was engaged
kboolean EngageOtherEnemyOnTheWay(bot_state_t* bs)
{
    // Engage and BotFindEnemyMP both work on bs->enemy, so the carrier is kept here and put back
    // before every return.
    const int carrier = bs->enemy;
    int other = bs->altenemy;
    if (other == -1)
    {
        // Clearing the enemy makes the search start without a current one. On success the found
        // client is left in bs->enemy.
        bs->enemy = -1;
        other = BotFindEnemyMP(bs, -1, kfalse) ? bs->enemy : -1;
    }
    kboolean engaged = kfalse;
    // A side target must be someone other than the carrier and still in view. Otherwise altenemy
    // is cleared and the next call searches afresh.
    if (other >= 0 && other != carrier && EnemyVisibleAround(bs, other))
    {
        bs->altenemy = other;
        bs->enemy = other;
        Engage(bs);
        engaged = ktrue;
    }
    else
        bs->altenemy = -1;
    bs->enemy = carrier;
    return engaged;
}

// Picks one view source by priority: a view the movement demands, a side enemy, the goal of a
// direct move, a point up to 300 units along the route, the move direction, and last a roaming
// look.
void ChaseView(bot_state_t* bs, bot_goal_t* goal, bot_moveresult_t* moveresult)
{
    if (moveresult->flags & MOVERESULT_VIEWSET)
    {
        VectorCopy(moveresult->ideal_viewangles, bs->ideal_viewangles);
        return;
    }
    if (BotCarryingFlag(bs->enemy) && EngageOtherEnemyOnTheWay(bs))
        return;
    vec3_t target;
    if (moveresult->flags & MOVERESULT_DIRECTMOVE)
        BotNodeLookAt(bs, bs->origin, goal->origin);
    else if (trap_BotMovementViewTarget(bs->ms, goal, bs->tfl, 300, target))
        BotNodeLookAt(bs, bs->origin, target);
    else if (VectorLengthSquared(moveresult->movedir) > 0)
        vectoangles(moveresult->movedir, bs->ideal_viewangles);
    else
        BotNodeRoamDraw(bs);
}

// the chaser sees its enemy: attack when in reach; ktrue when it turned to fight
kboolean ChaserSeesEnemy(bot_state_t* bs, long double distSq)
{
    bs->lastenemyareanum = BotPointAreaNum(bs->enemy, bs->lastenemyorigin);
    // The chase node gives up once the time is 10 seconds past chase_time. An enemy seen at 100
    // sets 105, so the chase can last until 115; entering the node alone gives 10 seconds.
    bs->chase_time = trap_AAS_Time() + 5;
    if (bs->cur_ps.groundEntityNum == kNoGround && bs->cur_ps.velocity[2] >= 0)
        return kfalse; // in the air going up: no attack this think
    const kboolean carrier = BotCarryingFlag(bs->enemy);
    const long double range = BotWeaponRange(bs, bs->weaponnum);
    // A knife user, or a chaser 64 units or more from a flag carrier, attacks on the run. kfalse
    // lets the chase node go on to its movement.
    if (bs->weaponnum == WP_KNIFE || (carrier && distSq >= 64 * 64))
    {
        Engage(bs);
        return kfalse;
    }
    // A carrier reaching this test is closer than 64 units. The fight node is entered only if
    // BotCheckAttack succeeds; otherwise the chase goes on.
    if (carrier || distSq < 64 * 64 || range * range > distSq)
    {
        if (BotCheckAttack(bs))
        {
            AIEnter_MP_Battle_Fight(bs);
            return ktrue;
        }
        return kfalse;
    }
    Engage(bs);
    return kfalse;
}

} // namespace

// ---- fight

int AINode_MP_Battle_Fight(bot_state_t* bs)
{
    // The early exits must come first, since the code below uses bs->enemy as an entity index.
    if (BotNodeLiveness(bs))
        return kfalse;
    if (BotCheckEmergencyTargets(bs))
        return kfalse;
    if (bs->enemy < 0)
        return LeaveBattle(bs);
    if (SwitchesToMobileMG42(bs))
        return kfalse;
    if (StandsInDanger(bs))
    {
        AIEnter_MP_AvoidDanger(bs);
        return kfalse;
    }
    aas_entityinfo_t info;
    BotEntityInfo(bs->enemy, &info);
    const long double distSq = BotDistanceSquaredValue(bs->origin, info.origin);
    const float now = trap_AAS_Time();
    // A death is handled over two or more thinks: the first stamps enemydeath_time, and the enemy
    // is dropped once more than 0.3 seconds have passed. Stamped at 50.0, it stays the target
    // until after 50.3. Zero means no death noted.
    if (bs->enemydeath_time != 0 && bs->enemydeath_time < now - 0.3f)
    {
        bs->enemydeath_time = 0;
        bs->enemy = -1;
        return LeaveBattle(bs);
    }
    if (bs->enemydeath_time == 0 && EntityIsDead(&info))
        bs->enemydeath_time = now;
    // The draw is repeated on each think, so an invisible enemy that holds its fire is lost after
    // a while instead of at once.
    if (EntityIsInvisible(&info) && !EntityIsShooting(&info) &&
        BotNodeRandom() < KEXT_DECIMAL(1, 5))
    {
        BotDefaultNode(bs);
        return kfalse;
    }
    // Area 0 means the enemy is at no known area. The old area and origin are then both kept, so
    // they stay a matching pair.
    if (const int area = BotGetArea(bs->enemy))
    {
        bs->lastenemyareanum = area;
        VectorCopy(info.origin, bs->lastenemyorigin);
    }
    BotUpdateBattleInventory(bs, bs->enemy);
    // A flag carrier more than 72 units away is run down instead of fought from a distance,
    // provided a route exists; a travel time of 0 means none.
    if (BotCarryingFlag(bs->enemy) &&
        BotDistanceSquaredValue(bs->lastenemyorigin, bs->origin) > 72 * 72 &&
        trap_AAS_AreaTravelTimeToGoalArea(bs->areanum, bs->origin, bs->lastenemyareanum, bs->tfl) !=
            0)
    {
        AIEnter_MP_Battle_Chase(bs);
        return kfalse;
    }
    const long double range = BotWeaponRange(bs, bs->weaponnum);
    // A knife never passes this test, so a knife user leaves the fight node here on every think
    // and does its attacking from the chase.
    const kboolean goOn =
        bs->weaponnum != WP_KNIFE && distSq <= range * range && EnemyVisibleAround(bs, bs->enemy);
    if (!goOn)
    {
        if (!BotWantsToChase(bs))
        {
            LeaveBattle(bs);
            return ktrue;
        }
        AIEnter_MP_Battle_Chase(bs);
        return kfalse;
    }
    BotBattleUseItems(bs);
    BotNodeTravelFlags(bs, ktrue);
    BotChooseWeapon(bs);
    bot_moveresult_t moveresult = {};
    // With a weapon that can't be fired on the move the result stays zeroed, and BotAIBlocked is
    // handed a move that reports no obstacle.
    if (BotMoveWhileFiring(bs->weaponnum))
    {
        moveresult = BotAttackMove(bs, bs->tfl);
        // After a failed move the avoided links are forgotten, so the next think may try them
        // again.
        if (moveresult.failure)
            trap_BotResetAvoidReach(bs->ms);
    }
    BotAIBlocked(bs, &moveresult, kfalse);
    BotAimAtEnemy(bs);
    if (BotCheckAttack(bs))
    {
        if (BotWantsToRetreat(bs))
            BotFindSpecialGoals(bs);
        return ktrue;
    }
    if (!BotWantsToChase(bs))
    {
        BotDefaultNode(bs);
        return ktrue;
    }
    AIEnter_MP_Battle_Chase(bs);
    return kfalse;
}

// ---- chase

void AIEnter_MP_Battle_Chase(bot_state_t* bs)
{
    // The side target of an earlier chase must not carry over into this one.
    bs->altenemy = -1;
    BotClearGoal(&bs->target_goal);
    bs->chase_time = trap_AAS_Time();
    BotSetAINode(bs, AINode_MP_Battle_Chase, "AINode_MP_Battle_Chase");
}

int AINode_MP_Battle_Chase(bot_state_t* bs)
{
    if (BotNodeLiveness(bs))
        return kfalse;
    // A bot with a leader goes back to him unless the enemy holds the flag.
    if (bs->leader >= 0 && !BotCarryingFlag(bs->enemy))
    {
        AIEnter_MP_DefendTarget(bs);
        return kfalse;
    }
    if (bs->enemy < 0)
        return LeaveBattle(bs);
    const kboolean carrier = BotCarryingFlag(bs->enemy);
    if (!carrier && BotCheckEmergencyTargets(bs))
        return kfalse;

    aas_entityinfo_t info;
    BotEntityInfo(bs->enemy, &info);
    // The origin follows the entity on every think, while lastenemyareanum changes in this node
    // only when the enemy is seen.
    VectorCopy(info.origin, bs->lastenemyorigin);
    const long double distSq = BotDistanceSquaredValue(bs->origin, info.origin);
    if (EnemyVisibleAround(bs, bs->enemy) && ChaserSeesEnemy(bs, distSq))
        return kfalse;

    const kboolean knife = bs->weaponnum == WP_KNIFE ? ktrue : kfalse;
    // Chasers of a flag carrier and knife users keep their target; others turn to any different
    // enemy the search yields.
    if (!carrier && !knife)
    {
        const int chased = bs->enemy;
        if (BotFindEnemyMP(bs, -1, kfalse) && bs->enemy != chased)
        {
            AIEnter_MP_Battle_Fight(bs);
            return kfalse;
        }
    }
    if (!knife && !bs->lastenemyareanum)
        return LeaveBattle(bs);

    BotNodeTravelFlags(bs, ktrue);
    BotMapScripts(bs);
    bot_goal_t goal = {};
    VectorCopy(bs->lastenemyorigin, goal.origin);
    goal.areanum = bs->lastenemyareanum;
    // The box is 16 units wide, which gives trap_BotTouchingGoal a volume to test against.
    VectorSet(goal.mins, -8, -8, -8);
    VectorSet(goal.maxs, 8, 8, 8);
    goal.entitynum = bs->enemy;
    if (BotDangerousGoal(bs, &goal))
    {
        AIEnter_MP_AvoidDanger(bs);
        return kfalse;
    }
    // Touching the goal ends the chase in this same think through the test below. A knife user is
    // exempt because it has to close in on the enemy itself.
    if (!knife && trap_BotTouchingGoal(bs->origin, &goal))
        bs->chase_time = 0;
    if (bs->chase_time == 0 || trap_AAS_Time() - 10 > bs->chase_time)
        return LeaveBattle(bs);

    BotUpdateBattleInventory(bs, bs->enemy);
    BotSetupForMovement(bs);
    bot_moveresult_t moveresult = {};
    if (!BotDirectMoveToGoal(bs, &goal, &moveresult))
        trap_BotMoveToGoal(&moveresult, bs->ms, &goal, bs->tfl);
    // Dropping the enemy as well keeps the bot from resuming the same unreachable chase.
    if (moveresult.failure)
    {
        bs->enemy = -1;
        trap_BotResetAvoidReach(bs->ms);
        return LeaveBattle(bs);
    }
    BotAIBlocked(bs, &moveresult, kfalse);
    ChaseView(bs, &goal, &moveresult);
    // This must follow ChaseView, which may choose a weapon for a side enemy; the weapon needed
    // for the movement wins.
    if (moveresult.flags & MOVERESULT_MOVEMENTWEAPON)
        bs->weaponnum = moveresult.weapon;
    // An enemy seen in the next think renews chase_time before it is tested, so this ends the
    // chase only when the enemy is out of view.
    if (bs->areanum == bs->lastenemyareanum)
        bs->chase_time = 0; // reached the place: the next think leaves
    if (BotWantsToRetreat(bs))
        AIEnter_MP_Battle_Retreat(bs);
    else
        BotNodeReloadCheck(bs, kfalse);
    return ktrue;
}

// ---- retreat

void AIEnter_MP_Battle_Retreat(bot_state_t* bs)
{
    BotSetAINode(bs, AINode_MP_Battle_Retreat, "AINode_MP_Battle_Retreat");
}

int AINode_MP_Battle_Retreat(bot_state_t* bs)
{
    if (BotNodeLiveness(bs))
        return kfalse;
    if (BotCheckEmergencyTargets(bs))
        return kfalse;
    if (bs->enemy < 0)
    {
        BotDefaultNode(bs);
        return kfalse;
    }
    aas_entityinfo_t info;
    BotEntityInfo(bs->enemy, &info);
    if (EntityIsDead(&info))
        return LeaveBattle(bs);
    BotNodeTravelFlags(bs, kfalse);
    BotMapScripts(bs);
    BotUpdateBattleInventory(bs, bs->enemy);
    if (BotWantsToChase(bs))
    {
        // The chase steers by a goal of its own, so stacked goals are discarded first.
        trap_BotEmptyGoalStack(bs->gs);
        AIEnter_MP_Battle_Chase(bs);
        return kfalse;
    }
    const float now = trap_AAS_Time();
    if (EnemyVisibleAround(bs, bs->enemy))
    {
        bs->enemyvisible_time = now;
        const int area = BotPointAreaNum(bs->enemy, info.origin);
        // Only an area with links to others is stored, so a later chase has somewhere it can route
        // to.
        if (area && trap_AAS_AreaReachability(area))
        {
            bs->lastenemyareanum = area;
            VectorCopy(info.origin, bs->lastenemyorigin);
        }
    }
    // The bot keeps firing for 4 seconds after the last sighting. Last seen at 20.0, it still
    // fires at 22.5 and leaves at 24.5.
    if (now - 4 <= bs->enemyvisible_time)
    {
        // now is later than the stamp only if the enemy was not seen in this think, so a visible
        // enemy is never traded for another here.
        if (now > bs->enemyvisible_time && BotFindEnemyMP(bs, -1, kfalse))
        {
            AIEnter_MP_Battle_Fight(bs);
            return kfalse;
        }
        BotBattleUseItems(bs);
        BotChooseWeapon(bs);
        BotAimAtEnemy(bs);
        BotCheckAttack(bs);
        return ktrue;
    }
    return LeaveBattle(bs);
}
