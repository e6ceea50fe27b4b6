// Battle movement of the built-in bots, the reaction to being blocked, a direct move to a near
// goal, the random roam point, and the fixed answers of the battle predicates.
#include "ai_combat.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "ai_autonomy.h"
#include "ai_names.h"
#include "ai_nodes.h"

namespace
{
constexpr int kMoveWalk = 1;
constexpr int kMoveCrouch = 2;
constexpr int kMoveJump = 4;
constexpr int kScriptCrouch = 0x20;

// The mask 0x1042 that TryStrafe passes to the prediction is the sum of these three values (4096 +
// 64 + 2). Change both together, or a stop would be missed here.
bool PredictionCancels(const aas_clientmove_t& move)
{
    return move.stopevent == 2 || move.stopevent == 64 || move.stopevent == 4096;
}

// how a strafe to one side went
enum class Strafe
{
    Moved,
    Failed,    // the host could not move that way: the other side may be tried
    Cancelled, // a hurt trigger or a bad stop that way: turn round and stay
    Ended,     // no prediction at all: nothing more this think
};

// Looks before it moves: a trace for a hurt trigger 80 units to the side, then the host's
// prediction, and only then the real move order. The caller must have run BotSetupForMovement in
// this think, because the order acts on bs->ms.
Strafe TryStrafe(bot_state_t* bs, const vec3_t side, int moveType)
{
    vec3_t end;
    VectorMA(bs->origin, 80, side, end);
    trace_t tr;
    trap_Trace(&tr, bs->origin, nullptr, nullptr, end, bs->entitynum, 0x40000000);
    // The number is range-checked before it indexes g_entities, and the classname is tested for
    // null before the comparison.
    if (tr.entityNum >= 0 && tr.entityNum < MAX_GENTITIES && tr.entityNum != ENTITYNUM_NONE &&
        tr.entityNum != ENTITYNUM_WORLD && g_entities[tr.entityNum].classname &&
        !K_stricmp(g_entities[tr.entityNum].classname, "trigger_hurt"))
        return Strafe::Cancelled;
    aas_clientmove_t move = {};
    vec3_t origin, velocity, cmdmove = {0, 0, 0};
    VectorCopy(bs->origin, origin);
    VectorCopy(side, velocity);
    if (!trap_AAS_PredictClientMovement(&move, bs->client, origin, -1, ktrue, velocity, cmdmove, 10,
                                        0, 0.1f, 0x1042, 0, kfalse))
        return Strafe::Ended;
    if (PredictionCancels(move))
        return Strafe::Cancelled;
    vec3_t dir;
    VectorCopy(side, dir);
    return trap_BotMoveInDirection(bs->ms, dir, 190, moveType) ? Strafe::Moved : Strafe::Failed;
}

// a roam point's offset on one axis: -650 to 750, the side drawn first
float RoamOffset()
{
    // With a second draw of 0.5 the offset is -300 on the negative side and 400 on the positive
    // one, as the 50 is added after the sign.
    const float side = BotRandom() < 0.5f ? -1.0f : 1.0f;
    return side * 700 * BotRandom() + 50;
}
} // namespace

// A constant that reads nothing from the bot, so no inventory update is needed before the call.
int BotAggression(bot_state_t* bs)
{
    (void)bs;
    return 0;
}

int BotWantsToRetreat(bot_state_t* bs)
{
    (void)bs;
    return 0;
}

int BotWantsToHelp(bot_state_t* bs)
{
    (void)bs;
    return 1;
}

int BotCanAndWantsToRocketJump(bot_state_t* bs)
{
    (void)bs;
    return 0;
}

int TeamPlayIsOn(void)
{
    return 1;
}

// Leaves goal as it was, so a caller must not expect it to be filled in.
void BotGoCamp(bot_state_t* bs, bot_goal_t* goal)
{
    (void)bs;
    (void)goal;
}

// True only for a living enemy player who carries a flag, outside game types 0 and 1, and not
// while the bot itself is alive and carrying one.
int BotWantsToChase(bot_state_t* bs)
{
    if (g_gametype.integer == 0 || g_gametype.integer == 1)
        return 0;
    if (!BotIsDead(bs) && BotCarryingFlag(bs->client))
        return 0;
    // Besides "no enemy" this rejects entities that are not players, which have no client record
    // to read powerups from.
    if (bs->enemy < 0 || bs->enemy >= MAX_CLIENTS)
        return 0;
    const gentity_t* enemy = &g_entities[bs->enemy];
    if (!enemy->client || enemy->health <= 0)
        return 0;
    return enemy->client->ps.powerups[PW_REDFLAG] || enemy->client->ps.powerups[PW_BLUEFLAG];
}

// Does nothing but book its next run 100 ms ahead, which keeps the entity thinking.
void botindicator_think(gentity_t* ent)
{
    ent->nextthink = level.time + 100;
}

// Loads the bot's present position, speed and stance into the host's move state bs->ms. It must
// run before trap_BotMoveToGoal or trap_BotMoveInDirection, which otherwise would work from the
// state of an earlier think.
void BotSetupForMovement(bot_state_t* bs)
{
    bot_initmove_t initmove = {};
    VectorCopy(bs->cur_ps.origin, initmove.origin);
    VectorCopy(bs->cur_ps.velocity, initmove.velocity);
    VectorCopy(bs->cur_ps.origin, initmove.viewoffset);
    initmove.viewoffset[2] += (float)bs->cur_ps.viewheight;
    initmove.entitynum = bs->entitynum;
    initmove.client = bs->client;
    initmove.thinktime = bs->thinktime;
    initmove.presencetype = (bs->cur_ps.pm_flags & PMF_BOT_DUCKED) ? 4 : 2;
    VectorCopy(bs->viewangles, initmove.viewangles);
    initmove.areanum = bs->areanum;
    if (bs->cur_ps.groundEntityNum != ENTITYNUM_NONE)
        initmove.or_moveflags |= 2;
    // The flag alone is not enough: the state counts only while pm_time is still running. The same
    // holds for the next test.
    if ((bs->cur_ps.pm_flags & 0x40) && bs->cur_ps.pm_time > 0)
        initmove.or_moveflags |= 0x20;
    if ((bs->cur_ps.pm_flags & 0x100) && bs->cur_ps.pm_time > 0)
        initmove.or_moveflags |= 0x10;
    if (bs->walker > 0.5f)
        initmove.or_moveflags |= 0x100;
    trap_BotInitMoveState(bs->ms, &initmove);
}

// Either runs to where the enemy was last seen, or strafes around it in a crouch, walk or jump.
// bs->flags bit 1 keeps the strafe side between thinks, and the attack timers in bs pace
// crouching, jumping and side changes.
bot_moveresult_t BotAttackMove(bot_state_t* bs, int tfl)
{
    bot_moveresult_t result = {};
    const float now = trap_AAS_Time();
    // While the chase time runs, the last known enemy position becomes a goal with a box 16 units
    // wide, and the strafing code below is not reached.
    if (bs->attackchase_time > now)
    {
        bot_goal_t goal = {};
        VectorCopy(bs->lastenemyorigin, goal.origin);
        goal.areanum = bs->lastenemyareanum;
        VectorSet(goal.mins, -8, -8, -8);
        VectorSet(goal.maxs, 8, 8, 8);
        goal.entitynum = bs->enemy;
        BotSetupForMovement(bs);
        trap_BotMoveToGoal(&result, bs->ms, &goal, tfl);
        return result;
    }
    const float attackSkill =
        trap_Characteristic_BFloat(bs->character, CHARACTERISTIC_ATTACK_SKILL, 0, 1);
    const float jumper = trap_Characteristic_BFloat(bs->character, CHARACTERISTIC_JUMPER, 0, 1);
    const float croucher = trap_Characteristic_BFloat(bs->character, CHARACTERISTIC_CROUCHER, 0, 1);
    if (attackSkill < 0.2f || bs->cur_ps.groundEntityNum == ENTITYNUM_NONE)
        return result;
    BotSetupForMovement(bs);
    vec3_t forward;
    VectorSubtract(BotGetOrigin(bs->enemy), bs->origin, forward);
    const float dist = VectorNormalize(forward);
    // Far targets, and weapons that must not be fired on the move, call for a steady stance, so
    // the bot crouches and gives no move order.
    if (dist > 1350 || !BotMoveWhileFiring(bs->weaponnum))
    {
        trap_EA_Crouch(bs->client);
        return result;
    }
    int moveType = kMoveWalk;
    bool jump = false;
    // A new stance is drawn only when the last crouch ended over a second ago, so crouches do not
    // follow each other without a pause. A jump drawn here skips the crouch draw.
    if (bs->attackcrouch_time < now - 1)
    {
        if (g_gametype.integer >= 2 && BotRandom() < jumper * 0.05f)
            jump = true;
        else if (BotRandom() < croucher)
            bs->attackcrouch_time = now + croucher * 5;
    }
    // A running crouch or a script's crouch flag outranks a drawn jump.
    if (bs->attackcrouch_time > now || (bs->script.flags & kScriptCrouch))
        moveType = kMoveCrouch;
    else if (jump && bs->attackjump_time < now)
    {
        moveType = kMoveJump;
        bs->attackjump_time = now + 1;
    }
    if ((g_gametype.integer == 0 || g_gametype.integer == 1) && dist > 512)
        return result;

    // Unlike the timers around it this is a sum of think times since the last side change, not a
    // point in time.
    bs->attackstrafe_time += bs->thinktime;
    // Skill 0.5 gives 0.7 + 0.1 = 0.8 seconds before a side change. Skill 1 gives 0.7, then spread
    // at random over 0.5 to 0.9.
    float changeTime = 0.7f + 0.2f * (1 - attackSkill);
    if (attackSkill > 0.7f)
        changeTime += 0.4f * BotRandom() - 0.2f;
    // Once the time is up, each think has only about a 5 percent chance to turn, so the moment of
    // the change is hard to foresee.
    if (bs->attackstrafe_time > changeTime && BotRandom() > 0.945f)
    {
        bs->attackstrafe_time = 0;
        bs->flags ^= 1;
    }
    vec3_t up = {0, 0, 1}, side;
    // The height difference is removed and the rest normalized again, so that the strafe is level
    // and side has unit length even when the enemy stands above or below.
    forward[2] = 0;
    VectorNormalize(forward);
    CrossProduct(forward, up, side);
    for (int attempt = 0; attempt < 2; attempt++)
    {
        vec3_t dir;
        VectorCopy(side, dir);
        if (bs->flags & 1)
            VectorNegate(dir, dir);
        const Strafe outcome = TryStrafe(bs, dir, moveType);
        if (outcome == Strafe::Moved || outcome == Strafe::Ended)
            return result;
        // Failed turns the side and lets the loop try the other one; two failures restore the old
        // side. Cancelled also turns, but waits for the next think to move that way.
        bs->attackstrafe_time = 0;
        bs->flags ^= 1;
        if (outcome == Strafe::Cancelled)
            return result;
    }
    return result;
}

// Handles the obstacle by kind: a player, a door, a script mover, then anything else by a
// sidestep. blockentTime opens a 400 ms window in which later calls only shuffle sideways.
void BotAIBlocked(bot_state_t* bs, bot_moveresult_t* moveresult, kboolean activate)
{
    if (bs->blockentTime > level.time)
    {
        vec3_t none = {0, 0, 0};
        trap_EA_Move(bs->client, none, 0);
        // The side alternates every 1500 ms of level time: at 4000 the remainder is 1000 and the
        // bot goes left, at 5000 it is 2000 and the bot goes right.
        if (level.time % 3000 >= 1500)
            trap_EA_MoveRight(bs->client);
        else
            trap_EA_MoveLeft(bs->client);
        return; // the wait is not renewed: after it the block is looked at again
    }
    if (!moveresult || !moveresult->blocked)
        return;
    const int blocker = moveresult->blockentity;
    if (blocker < 0 || blocker >= MAX_GENTITIES)
        return;
    gentity_t* ent = &g_entities[blocker];
    if (blocker < MAX_CLIENTS)
    {
        const bool escorting = (bs->target_goal.flags & 0x10) != 0;
        bool stop = false;
        // An escorting bot that runs into its leader, or is already near it, has come close enough
        // and should not push past.
        if (bs->ainode == AINode_MP_DefendTarget && escorting && blocker == bs->leader)
            stop = true;
        else if ((g_gametype.integer == 0 || g_gametype.integer == 1) && blocker == bs->leader)
            stop = true;
        else if (escorting && BotGoalWithinMovementAutonomy(bs, &bs->target_goal) &&
                 bs->leader >= 0 && bs->leader < MAX_CLIENTS &&
                 VectorDistance(bs->origin, BotGetOrigin(bs->leader)) <= 512)
            stop = true;
        if (stop)
        {
            // Moving the goal to the bot's own spot ends the pushing, since there is no distance
            // left to cover.
            VectorCopy(bs->origin, bs->target_goal.origin);
            bs->target_goal.areanum = bs->areanum;
        }
        else
        {
            bs->blockent = blocker;
            bs->blockentTime = level.time + 400;
        }
        return;
    }
    if (activate && ent->s.modelindex >= 1 && ent->s.modelindex <= max_bspmodelindex &&
        ent->classname &&
        (!K_stricmp(ent->classname, "func_door") ||
         !K_stricmp(ent->classname, "func_door_rotating")))
    {
        // A door at its first position is tried, and if that sets it going the bot waits. A door
        // in motion is waited for too. One that did not react, or already stands at its second
        // position, falls through to the sidestep.
        const moverState_t state = ent->moverState;
        if (state == MOVER_POS1 || state == MOVER_POS1ROTATE)
        {
            G_TryDoor(ent, &g_entities[bs->entitynum], &g_entities[bs->entitynum]);
            if (ent->moverState != state)
                return;
        }
        else if (state != MOVER_POS2 && state != MOVER_POS2ROTATE)
            return;
    }
    // A mover that is itself the bot's target is not waited for.
    if (ent->classname && !K_stricmp(ent->classname, "script_mover") &&
        blocker != bs->target_goal.entitynum)
    {
        bs->blockent = blocker;
        bs->blockentTime = level.time + 400;
        return;
    }
    vec3_t forward, up = {0, 0, 1}, side;
    VectorCopy(moveresult->movedir, forward);
    forward[2] = 0;
    if (VectorLength(forward) < 0.1f)
    {
        forward[0] = BotRandom() * 2 - 1;
        forward[1] = BotRandom() * 2 - 1;
    }
    VectorNormalize(forward);
    CrossProduct(forward, up, side);
    if (bs->flags & 0x10)
        VectorNegate(side, side);
    const bool crouch = (bs->script.flags & kScriptCrouch) != 0;
    if (crouch && trap_BotMoveInDirection(bs->ms, forward, 400, kMoveCrouch))
        return;
    if (trap_BotMoveInDirection(bs->ms, side, 400, crouch ? kMoveCrouch : kMoveWalk))
        return;
    // The bit stays flipped, so the next time the bot is blocked it starts with the side that was
    // tried last here.
    bs->flags ^= 0x10;
    VectorNegate(side, side);
    trap_BotMoveInDirection(bs->ms, side, 400, crouch ? kMoveCrouch : kMoveWalk);
}

kboolean BotDirectMoveToGoal(bot_state_t* bs, bot_goal_t* goal, bot_moveresult_t* moveresult)
{
    // The square of 1400 units, which spares a square root and rejects far goals before the
    // costlier checks.
    if (VectorDistanceSquared(bs->origin, goal->origin) > 1960000)
        return kfalse;
    if (!trap_InPVS(bs->origin, goal->origin))
        return kfalse;
    vec3_t dir;
    VectorSubtract(goal->origin, bs->origin, dir);
    const float dist = VectorNormalize(dir);
    aas_clientmove_t move = {};
    vec3_t origin, velocity, cmdmove;
    VectorCopy(bs->origin, origin);
    VectorScale(dir, 300, velocity);
    VectorCopy(goal->origin, cmdmove);
    trap_AAS_PredictClientMovement(&move, bs->client, origin, goal->entitynum, kfalse, velocity,
                                   cmdmove, -1, 40, 0.05f, 0x1E60, goal->areanum, kfalse);
    // Only these three stops count as reaching the goal. The mask 0x1E60 also holds 32, 64 and
    // 4096, which end the prediction as failures. A prediction that never ran leaves the zeroed
    // stopevent and fails as well.
    if (move.stopevent != 512 && move.stopevent != 1024 && move.stopevent != 2048)
        return kfalse;
    memset(moveresult, 0, sizeof(*moveresult));
    VectorCopy(dir, moveresult->movedir);
    const float speed = dist < 200 ? 400 - 2.5f * (128 - dist) : 400;
    trap_EA_Move(bs->client, dir, speed);
    bsp_trace_t trace;
    vec3_t end;
    VectorMA(bs->origin, 30, dir, end);
    BotAI_Trace(&trace, bs->origin, bs->cur_ps.mins, bs->cur_ps.maxs, end, bs->entitynum,
                0x6000081);
    // Looks 30 units ahead with the player's own box. The world is not reported as a blocker;
    // anything else is passed on through blockentity.
    if (trace.fraction < 0.99f && trace.ent != ENTITYNUM_WORLD)
    {
        moveresult->blocked = ktrue;
        moveresult->blockentity = trace.ent;
    }
    moveresult->flags |= 0x200;
    return ktrue;
}

// Draws up to ten random points and takes the first that is far enough, not in solid and not above
// lava. If none passes, goal gets the last candidate, so it is written in every case.
void BotRoamGoal(bot_state_t* bs, vec3_t goal)
{
    vec3_t best;
    VectorCopy(bs->origin, best);
    for (int attempt = 0; attempt < 10; attempt++)
    {
        vec3_t point;
        VectorCopy(bs->origin, point);
        // One draw settles both axes so that at least one moves: 0.1 shifts only x, 0.9 only y,
        // and 0.5 both.
        const float r = BotRandom();
        if (r < 0.8f)
            point[0] += RoamOffset();
        if (r > 0.2f)
            point[1] += RoamOffset();
        point[2] += BotRandom() * 144 - 97;
        bsp_trace_t trace;
        BotAI_Trace(&trace, bs->origin, nullptr, nullptr, point, bs->entitynum, CONTENTS_SOLID);
        vec3_t dir;
        VectorSubtract(point, bs->origin, dir);
        const float len = VectorNormalize(dir);
        VectorCopy(point, best);
        if (len <= 200)
            continue;
        // Stops 40 units short of whatever the trace hit: a 600 unit line blocked halfway gives
        // 600 * 0.5 - 40 = 260.
        VectorMA(bs->origin, len * trace.fraction - 40, dir, best);
        vec3_t down;
        VectorCopy(best, down);
        down[2] -= 800;
        BotAI_Trace(&trace, best, nullptr, nullptr, down, bs->entitynum, CONTENTS_SOLID);
        if (trace.startsolid)
            continue;
        vec3_t above;
        VectorCopy(trace.endpos, above);
        // Lifted one unit off the surface, so the contents test samples what lies on the floor
        // rather than the floor.
        above[2] += 1;
        if (trap_PointContents(above, bs->entitynum) & CONTENTS_LAVA)
            continue;
        VectorCopy(best, goal);
        return;
    }
    VectorCopy(best, goal);
}

// Angles of exactly (0, -1, 0) and (0, -2, 0) are the map convention for straight up and down.
// Read as ordinary angles they would give a nearly level direction, so they are picked out first.
void BotSetMovedir(vec3_t angles, vec3_t movedir)
{
    static const vec3_t up = {0, -1, 0}, down = {0, -2, 0};
    if (VectorCompare(angles, up))
        VectorSet(movedir, 0, 0, 1);
    else if (VectorCompare(angles, down))
        VectorSet(movedir, 0, 0, -1);
    else
        AngleVectors(angles, movedir, nullptr, nullptr);
}

// Takes the box of the first entity in use with this model; others sharing the model are not
// looked at. Without a match both vectors become zero, so the caller never reads unset values.
void BotModelMinsMaxs(int modelindex, vec3_t mins, vec3_t maxs)
{
    for (int i = 0; i < level.num_entities; i++)
    {
        const gentity_t* ent = &g_entities[i];
        if (ent->inuse && ent->s.modelindex == modelindex)
        {
            VectorCopy(ent->r.mins, mins);
            VectorCopy(ent->r.maxs, maxs);
            return;
        }
    }
    VectorClear(mins);
    VectorClear(maxs);
}
