// Steps that the battle, movement and engineer nodes share.
#include "ai_node_steps.h"

#include <cstdlib>

#include "ai_names.h"
#include "ai_nodes.h"
#include "bg_items.h"
#include "g_bot_utils.h"

// Draws from 0 to 1 with both ends possible, kept in long double so callers round only once, when
// they store the result.
long double BotNodeRandom(void)
{
    return (long double)(rand() & 0x7fff) * (1.0L / 32767.0L);
}

// Stretches the draw to -1 to 1: 0.75 becomes 0.5.
long double BotNodeCentredRandom(void)
{
    return 2.0L * (BotNodeRandom() - 0.5L);
}

// On ktrue the bot has already been moved to another node, so the calling node should stop at
// once. The order sets priority: a dead bot during intermission enters the intermission node, not
// respawn.
kboolean BotNodeLivenessFails(bot_state_t* bs)
{
    if (BotIsObserver(bs))
    {
        AIEnter_MP_Observer(bs);
        return ktrue;
    }
    if (BotIntermission(bs))
    {
        AIEnter_MP_Intermission(bs);
        return ktrue;
    }
    if (BotIsDead(bs))
    {
        AIEnter_MP_Respawn(bs);
        return ktrue;
    }
    return kfalse;
}

void BotNodeUnstickMove(bot_state_t* bs)
{
    trap_EA_Jump(bs->client);
    // the draws are taken speed first, then the direction from its last component
    const float speed = (float)(100.0L + 200.0L * BotNodeRandom());
    vec3_t dir;
    dir[2] = (float)BotNodeCentredRandom();
    dir[1] = (float)BotNodeCentredRandom();
    dir[0] = (float)BotNodeCentredRandom();
    trap_EA_Move(bs->client, dir, speed);
}

void BotNodeGoalMove(bot_state_t* bs, bot_goal_t* goal, bot_moveresult_t* moveresult,
                     kboolean unstick)
{
    BotSetupForMovement(bs);
    if (!BotDirectMoveToGoal(bs, goal, moveresult))
        trap_BotMoveToGoal(moveresult, bs->ms, goal, bs->tfl);
    if (moveresult->failure)
    {
        // Forgets the routes being avoided, so the next attempt may use them again.
        trap_BotResetAvoidReach(bs->ms);
        if (unstick)
            BotNodeUnstickMove(bs);
    }
    // Runs after a failed move too, since moveresult also tells what stood in the way.
    BotAIBlocked(bs, moveresult, ktrue);
}

void BotNodeLookFrom(bot_state_t* bs, const vec3_t from, const vec3_t point)
{
    vec3_t dir;
    VectorSubtract(point, from, dir);
    vectoangles(dir, bs->ideal_viewangles);
}

void BotNodeLookAt(bot_state_t* bs, const vec3_t point)
{
    BotNodeLookFrom(bs, bs->origin, point);
}

kboolean BotNodeEnemyWatch(bot_state_t* bs)
{
    if (bs->enemy < 0)
        BotFindEnemyMP(bs, -1, kfalse);
    if (bs->enemy < 0)
        return kfalse;
    aas_entityinfo_t info;
    BotEntityInfo(bs->enemy, &info);
    const float now = trap_AAS_Time();
    // A dead enemy is kept for 0.3 seconds: noted at 10.0, it is dropped at the first check after
    // 10.3. The noting itself is done below.
    if (bs->enemydeath_time != 0 && bs->enemydeath_time < now - 0.3f)
    {
        bs->enemydeath_time = 0;
        bs->enemy = -1;
        return kfalse;
    }
    if (bs->enemydeath_time == 0 && EntityIsDead(&info))
        bs->enemydeath_time = now;
    // The 360 degree field lets an enemy behind the bot count as visible; one out of sight is
    // dropped at once.
    if (BotEntityVisible(bs->entitynum, bs->eye, bs->viewangles, 360, bs->enemy, nullptr) == 0)
    {
        bs->enemy = -1;
        return kfalse;
    }
    BotChooseWeapon(bs);
    BotAimAtEnemy(bs);
    if (bs->weaponnum == bs->cur_ps.weapon)
        BotCheckAttack(bs);
    // Tested again because the calls above receive the whole record and may change the enemy.
    return bs->enemy >= 0 ? ktrue : kfalse;
}

static kboolean BotNodeRoamDraw(bot_state_t* bs)
{
    // Scales with the think interval to give about 0.8 looks a second: an interval of 0.1 gives a
    // chance of 0.08.
    return BotNodeRandom() < (long double)bs->thinktime * 0.8L ? ktrue : kfalse;
}

// Tries view sources by priority: angles demanded by the movement, waiting, an enemy, then the
// route. lookTarget may be null, and is written only when a roam or route point was chosen, so the
// caller should preset it.
botLookResult_t BotNodeLookStep(bot_state_t* bs, bot_goal_t* goal, bot_moveresult_t* moveresult,
                                vec3_t lookTarget)
{
    vec3_t target;
    if (moveresult->flags &
        (MOVERESULT_MOVEMENTVIEW | MOVERESULT_SWIMVIEW | MOVERESULT_MOVEMENTVIEWSET))
    {
        VectorCopy(moveresult->ideal_viewangles, bs->ideal_viewangles);
        return BOTLOOK_DONE;
    }
    if (moveresult->flags & MOVERESULT_WAITING)
    {
        if (!BotNodeRoamDraw(bs))
            return BOTLOOK_WAITING;
        BotRoamGoal(bs, target);
        BotNodeLookAt(bs, target);
        if (lookTarget)
            VectorCopy(target, lookTarget);
        return BOTLOOK_DONE;
    }
    if (BotNodeEnemyWatch(bs))
        return BOTLOOK_ENGAGED;
    if (moveresult->flags & MOVERESULT_DIRECTMOVE)
        BotNodeLookAt(bs, goal->origin);
    else if (trap_BotMovementViewTarget(bs->ms, goal, bs->tfl, 300, target))
    {
        BotNodeLookAt(bs, target);
        if (lookTarget)
            VectorCopy(target, lookTarget);
    }
    else if (VectorLengthSquared(moveresult->movedir) > 0)
        vectoangles(moveresult->movedir, bs->ideal_viewangles);
    else if (BotNodeRoamDraw(bs))
    {
        BotRoamGoal(bs, target);
        BotNodeLookAt(bs, target);
        if (lookTarget)
            VectorCopy(target, lookTarget);
    }
    return BOTLOOK_AROUND;
}

void BotNodeReloadCheck(bot_state_t* bs)
{
    if (bs->last_fire == level.time)
        return;
    const int weapon = bs->cur_ps.weapon;
    if (weapon <= 0 || weapon >= VKR_WEAPON_CAPACITY)
        return;
    const int clip = BG_FindClipForWeapon(weapon);
    const int ammo = BG_FindAmmoForWeapon(weapon);
    // Weapons without a clip or ammo slot must leave here, since both numbers index arrays below.
    if (clip < 0 || clip >= MAX_WEAPONS || ammo < 0 || ammo >= MAX_WEAPONS)
        return;
    // The cast rounds down: a clip of 8 gives 6.4, so 6, and reloading starts at 5 rounds or
    // fewer, provided spare ammo is left.
    const int wanted = (int)((double)ammoTableMP[weapon].maxclip * 0.8);
    if (bs->cur_ps.ammoclip[clip] < wanted && bs->cur_ps.ammo[ammo] != 0)
        trap_EA_Reload(bs->client);
}

void BotNodeTravelFlags(bot_state_t* bs, kboolean rocketJump)
{
    // Bits are only added here; none is cleared when its condition ends.
    if (trap_Cvar_VariableIntegerValue("bot_grapple"))
        bs->tfl |= 0x4000;
    if (BotInLava(bs))
        bs->tfl |= 0x400000;
    if (BotInSlime(bs))
        bs->tfl |= 0x200000;
    if (rocketJump && BotCanAndWantsToRocketJump(bs))
        bs->tfl |= 0x1000;
}

long double BotNodeSpotDistanceSquared(bot_state_t* bs, const bot_goal_t* goal, float tolerance)
{
    vec3_t d;
    VectorSubtract(bs->origin, goal->origin, d);
    // Small height differences count as none. An offset of (30, 40, 10) with tolerance 16 gives
    // 2500, with tolerance 5 it gives 2600. Compare the result with a squared radius.
    if (fabsf(d[2]) < tolerance)
        d[2] = 0;
    return (long double)d[0] * d[0] + (long double)d[1] * d[1] + (long double)d[2] * d[2];
}

gentity_t* BotNodeEntity(int num)
{
    // A number outside the entity range gives null instead of reaching BotGetEntity, so callers
    // can pass -1 but have to test the result.
    return num >= 0 && num < MAX_GENTITIES ? BotGetEntity(num) : nullptr;
}

const float* BotNodeEntityOrigin(int num)
{
    return num >= 0 && num < MAX_GENTITIES ? BotGetOrigin(num) : nullptr;
}
