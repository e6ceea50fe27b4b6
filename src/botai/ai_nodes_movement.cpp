// Movement nodes: walk to a script marker, walk back into the movement autonomy range, and find
// a way back into the navigation areas for a bot that stands outside all of them.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "ai_areas.h"
#include "ai_autonomy.h"
#include "ai_names.h"
#include "ai_nodes.h"
#include "ai_script.h"
#include "g_clients.h"

namespace
{

// Used in two ways: MarkerWalk sets it while a failure has been logged and movement has not
// resumed, and the void node sets it while lastLeaderPosition holds a direction that leads into an
// area.
constexpr int kMoveFailedFlag = 0x40;

// one think of walking to a goal; `walk` says whether the node's distance rule wants a step
int MarkerWalk(bot_state_t* bs, bot_goal_t* goal, kboolean walk)
{
    BotChooseWeapon(bs);
    BotMapScripts(bs);
    BotSetupForMovement(bs);
    bot_moveresult_t moveresult = {};
    // Stays zeroed when walk is false, so the look step below sees a move without failure or
    // special view.
    if (walk)
    {
        if (!BotDirectMoveToGoal(bs, goal, &moveresult))
            trap_BotMoveToGoal(&moveresult, bs->ms, goal, bs->tfl);
        if (moveresult.failure)
        {
            trap_BotResetAvoidReach(bs->ms);
            // The bit limits the log to one entry per blockage; the next successful move logs the
            // resumption and clears it.
            if (!(bs->flags & kMoveFailedFlag))
            {
                Bot_ScriptLog_Entry(bs, kfalse, nullptr, "movement failure");
                bs->flags |= kMoveFailedFlag;
            }
            return ktrue;
        }
        if (bs->flags & kMoveFailedFlag)
        {
            Bot_ScriptLog_Entry(bs, kfalse, nullptr, "resumed movement");
            bs->flags &= ~kMoveFailedFlag;
        }
        if (bs->script.moveType == BSMT_CROUCHING)
            trap_EA_Crouch(bs->client);
        else if (bs->script.moveType == BSMT_WALKING)
            trap_EA_Walk(bs->client);
        BotAIBlocked(bs, &moveresult, ktrue);
    }
    if (BotNodeLookStep(bs, goal, &moveresult, 0, nullptr) == NODELOOK_MOVING)
        BotNodeSelfSupply(bs);
    BotNodeReloadCheck(bs, kfalse);
    return ktrue;
}

// the look target: the goal, at the bot's own height when they differ by less than 80
void MarkerLookTarget(const bot_state_t* bs, const bot_goal_t* goal, vec3_t target)
{
    VectorCopy(goal->origin, target);
    // A marker 50 units above the bot is treated as level, so the callers' distance is purely
    // horizontal; at 90 units the height counts in full.
    if (fabsf(target[2] - bs->origin[2]) < 80)
        target[2] = bs->origin[2];
}

} // namespace

// ---- script marker

void AIEnter_MP_Script_MoveToMarker(bot_state_t* bs)
{
    BotChooseWeapon(bs);
    bs->flags &= ~kMoveFailedFlag;
    BotSetAINode(bs, AINode_MP_Script_MoveToMarker, "AINode_MP_Script_MoveToMarker");
}

int AINode_MP_Script_MoveToMarker(bot_state_t* bs)
{
    bot_goal_t goal = bs->target_goal;
    if (BotNodeLiveness(bs))
        return kfalse;
    const kboolean prisoner = BotIsPOW(bs);
    // A prisoner skips danger, emergencies, nearby goals and special goals, and goes straight for
    // the marker.
    if (!prisoner)
    {
        if (BotCheckEmergencyTargets(bs))
            return kfalse;
        if (BotDangerousGoal(bs, &goal))
        {
            AIEnter_MP_AvoidDanger(bs);
            return kfalse;
        }
        if (BotFindNearbyGoal(bs))
        {
            AIEnter_MP_Seek_NBG(bs);
            return kfalse;
        }
        if (BotFindSpecialGoals(bs))
            return kfalse;
    }
    g_serverEntity_t* marker = GetServerEntity(bs->target_goal.entitynum);
    if (!marker || !marker->inuse)
    {
        bs->ignore_specialgoal_time = 0;
        BotDefaultNode(bs);
        return kfalse;
    }
    vec3_t target;
    MarkerLookTarget(bs, &goal, target);
    // Within 12 units the marker counts as reached. A prisoner then leaves the node, while other
    // bots stay and only look around until they are pushed away.
    const kboolean far = BotDistanceSquaredValue(target, bs->origin) >= 12 * 12 ? ktrue : kfalse;
    if (!far && prisoner)
    {
        BotDefaultNode(bs);
        return kfalse;
    }
    return MarkerWalk(bs, &goal, far);
}

// ---- back into the autonomy range

int AINode_MP_MoveToAutonomyRange(bot_state_t* bs)
{
    bot_goal_t goal = bs->target_goal;
    if (BotNodeLiveness(bs))
        return kfalse;
    if (BotCheckEmergencyTargets(bs))
        return kfalse;
    if (BotDangerousGoal(bs, &goal))
    {
        AIEnter_MP_AvoidDanger(bs);
        return kfalse;
    }
    vec3_t target;
    MarkerLookTarget(bs, &goal, target);
    // The bot returns to half the range, not just to its edge, so it does not drift out again at
    // once. With a range of 1000 it walks until it is within 500 units.
    const long double half = BotGetMovementAutonomyRange(bs, nullptr) / 2.0L;
    if (BotDistanceSquaredValue(target, bs->origin) > half * half)
        return MarkerWalk(bs, &goal, ktrue);
    // back in range: stand
    AIEnter_MP_Stand(bs);
    return kfalse;
}

// ---- out of the void

void AIEnter_MP_NavigateFromVoid(bot_state_t* bs)
{
    BotChooseWeapon(bs);
    // In this node last_SparseDefense is the time until which the bot keeps moving,
    // lastLeaderPosition is a direction rather than a place, and last_attackShout is when that
    // direction was found.
    bs->last_SparseDefense = 0;
    bs->flags &= ~kMoveFailedFlag;
    BotSetAINode(bs, AINode_MP_NavigateFromVoid, "AINode_MP_NavigateFromVoid");
}

static kboolean PredictFromVoid(bot_state_t* bs, vec3_t dir, aas_clientmove_t* move)
{
    // SearchWayOutOfVoid reads stopevent and endpos even when the prediction fails, so they must
    // hold defined values.
    memset(move, 0, sizeof(*move));
    vec3_t noMove = {0, 0, 0};
    return trap_AAS_PredictClientMovement(move, bs->client, bs->origin, -1, 0, dir, noMove, 40, 0,
                                          0.05f, SE_VOID_STOPS, -1, 0)
               ? ktrue
               : kfalse;
}

static kboolean LandsInArea(bot_state_t* bs, vec3_t dir, aas_clientmove_t* move)
{
    return PredictFromVoid(bs, dir, move) && move->stopevent == SE_HITGROUNDAREA ? ktrue : kfalse;
}

// tries up to five random directions; keeps the nearest stop as a fallback
static void SearchWayOutOfVoid(bot_state_t* bs)
{
    vec3_t fallback = {0, 0, 0};
    long double fallbackDist = -1;
    for (int attempt = 0; attempt < 5; attempt++)
    {
        // Only yaw is drawn, 0 to 359 degrees, so the direction is horizontal.
        vec3_t angles = {0, (float)(rand() % 360), 0};
        vec3_t dir;
        AngleVectors(angles, dir, nullptr, nullptr);
        aas_clientmove_t move;
        if (LandsInArea(bs, dir, &move))
        {
            bs->last_attackShout = level.time;
            bs->flags |= kMoveFailedFlag;
            // Moves for 200 ms; the node extends this as long as the direction still leads into an
            // area.
            bs->last_SparseDefense = level.time + 200;
            VectorCopy(dir, bs->lastLeaderPosition);
            return;
        }
        // Directions that end in water or slime are not even kept as a fallback.
        if (move.stopevent == SE_ENTERWATER || move.stopevent == SE_ENTERSLIME)
            continue;
        const long double dist = BotDistanceSquaredValue(move.endpos, bs->origin);
        if (fallbackDist < 0 || dist < fallbackDist)
        {
            fallbackDist = dist;
            VectorCopy(dir, fallback);
        }
    }
    // A distance of 0 means the predicted move got nowhere, so it is not used. The bit stays clear
    // for a fallback, and the next think searches again.
    if (fallbackDist > 0)
    {
        VectorCopy(fallback, bs->lastLeaderPosition);
        bs->last_SparseDefense = level.time + 200;
    }
}

int AINode_MP_NavigateFromVoid(bot_state_t* bs)
{
    if (bs->areanum != 0)
    {
        BotDefaultNode(bs);
        return kfalse;
    }
    // A found direction is followed unchecked for 250 ms and then tested from the new position on
    // each think. Success extends the move by 500 ms; failure clears the bit, so the search below
    // runs in the same think.
    if ((bs->flags & kMoveFailedFlag) && bs->last_attackShout < level.time - 250)
    {
        aas_clientmove_t move;
        if (LandsInArea(bs, bs->lastLeaderPosition, &move))
            bs->last_SparseDefense = level.time + 500;
        else
            bs->flags &= ~kMoveFailedFlag;
    }
    if (!(bs->flags & kMoveFailedFlag))
        SearchWayOutOfVoid(bs);
    BotNodeEnemyWatch(bs, 0, nullptr, nullptr);
    if (level.time < bs->last_SparseDefense)
    {
        trap_EA_Move(bs->client, bs->lastLeaderPosition, 400);
        // With an enemy the view is left to the enemy watch; the move direction does not depend on
        // where the bot looks.
        if (bs->enemy < 0)
        {
            vec3_t angles;
            vectoangles(bs->lastLeaderPosition, angles);
            trap_EA_View(bs->client, angles);
        }
    }
    return ktrue;
}
