// The node machine of the built-in AI: running the current node, the steps most nodes share
// (liveness, goal move, unstick, look, enemy watch, reload) and the base nodes (intermission,
// observer, stand, respawn, nearby goal, activate goal, avoid danger).
#include <cstdlib>
#include <cstring>

#include "ai_areas.h"
#include "ai_autonomy.h"
#include "ai_nodes.h"
#include "ai_names.h"
#include "ai_voicechat.h"
#include "g_bot_utils.h"
#include "g_cmds.h"
#include "g_clients.h"
#include "g_print.h"
#include "g_projectiles.h"
#include "g_syscalls.h"

// ---- the machine

void BotSetAINode(bot_state_t* bs, botAINode_t node, const char* text)
{
    // The text is kept beside the function pointer because BotRunAINodes writes it to the switch
    // trace.
    bs->ainode = node;
    bs->ainodeText = text;
}

// After this the bot has no node, and BotRunAINodes returns kfalse at once until some enter
// function sets one.
void BotClearAINode(bot_state_t* bs)
{
    BotSetAINode(bs, nullptr, "NULL");
}

// Runs node bodies until one completes the think. The node is read from bs again on each pass, so
// a body hands over simply by calling another enter function and returning kfalse. The result is
// kfalse when there is no node or when the limit of switches is used up.
int BotRunAINodes(bot_state_t* bs)
{
    for (int run = 0; run <= MAX_NODESWITCHES; run++)
    {
        if (!bs->ainode)
            return kfalse;
        // The counter is not reset here. Once it passes MAX_NODESWITCHES the trace stops growing,
        // but nodes still run.
        if (bs->ainodeText && numnodeswitches <= MAX_NODESWITCHES)
            Com_sprintf(nodeswitch[numnodeswitches++], sizeof(nodeswitch[0]), "%s\n",
                        bs->ainodeText);
        if (bs->ainode(bs))
            return ktrue;
    }
    // nodes that keep handing over would loop: drop the node, the next think starts afresh
    BotClearAINode(bs);
    return kfalse;
}

void BotMP_MoveToGoal(bot_state_t* bs, bot_moveresult_t* result, int movestate, bot_goal_t* goal,
                      int travelflags)
{
    (void)bs;
    trap_BotMoveToGoal(result, movestate, goal, travelflags);
}

// an entity by number, or null for a number that names none (-1 for "no entity")
gentity_t* BotNodeEntity(int num)
{
    // Only the range is checked: the slot may be free, so callers that need a live entity also
    // test inuse.
    return num >= 0 && num < MAX_GENTITIES ? &g_entities[num] : nullptr;
}

// its origin as the bots see it, null for a number that names none
const float* BotNodeEntityOrigin(int num)
{
    return num >= 0 && num < MAX_GENTITIES ? BotGetOrigin(num) : nullptr;
}

// Callers compare the result with a squared range and so avoid a root: 32 units is tested as 1024.
kext_t BotDistanceSquaredValue(const vec_t* first, const vec_t* second)
{
    vec3_t d;
    VectorSubtract(second, first, d);
    return VKR_VectorLengthSquaredValue(d);
}

// Gives health as a fraction of the maximum, so 75 of 100 is 0.75. An entity without a client, or
// with a maximum of zero, yields 0 instead of a division by zero.
kext_t BotHealthScaleValue(int entnum)
{
    gentity_t* ent = BotNodeEntity(entnum);
    if (!ent || !ent->client || ent->client->ps.stats[STAT_MAX_HEALTH] == 0)
        return 0;
    return (kext_t)ent->health * ((kext_t)1 / ent->client->ps.stats[STAT_MAX_HEALTH]);
}

// The mask keeps 15 bits, so the scale does not depend on the platform's RAND_MAX.
kext_t BotNodeRandom(void)
{
    return (kext_t)(rand() & 0x7fff) * ((kext_t)1 / 32767);
}

// Stretches the 0..1 draw around its middle: 0 becomes -1, 0.5 becomes 0 and 1 becomes 1.
kext_t BotNodeCentredRandom(void)
{
    return 2 * (BotNodeRandom() - (kext_t)0.5);
}

// ---- shared steps

kboolean BotNodeLiveness(bot_state_t* bs)
{
    // The order decides when several states hold at once: an observer is never sent to the respawn
    // node, and a dead bot goes to intermission if that has begun. On ktrue the new node is
    // already set, so the calling body must return kfalse at once for it to run in the same think.
    if (BotIsObserver(bs))
        AIEnter_MP_Observer(bs);
    else if (BotIntermission(bs))
        AIEnter_MP_Intermission(bs);
    else if (BotIsDead(bs))
        AIEnter_MP_Respawn(bs);
    else
        return kfalse;
    return ktrue;
}

// Jumps and pushes in a random direction at a speed from 100 to 300, which can shake loose a bot
// that the movement code cannot get moving.
void BotNodeUnstickMove(bot_state_t* bs)
{
    trap_EA_Jump(bs->client);
    const float speed = (float)(100 + 200 * BotNodeRandom());
    vec3_t dir;
    dir[2] = (float)BotNodeCentredRandom();
    dir[1] = (float)BotNodeCentredRandom();
    dir[0] = (float)BotNodeCentredRandom();
    trap_EA_Move(bs->client, dir, speed);
}

// Tries the direct move first and uses the routed move only when that declines. The moveresult it
// leaves behind is what BotNodeLookStep reads next, so the move has to come before the look.
void BotNodeGoalMove(bot_state_t* bs, bot_goal_t* goal, bot_moveresult_t* moveresult)
{
    BotSetupForMovement(bs);
    if (!BotDirectMoveToGoal(bs, goal, moveresult))
        BotMP_MoveToGoal(bs, moveresult, bs->ms, goal, bs->tfl);
    if (moveresult->failure)
    {
        // Forgetting the avoided reachabilities lets the next think try routes that had been ruled
        // out; without it a failed move could keep failing.
        trap_BotResetAvoidReach(bs->ms);
        BotNodeUnstickMove(bs);
    }
    BotAIBlocked(bs, moveresult, ktrue);
}

void BotNodeLookAt(bot_state_t* bs, const vec3_t from, const vec3_t point)
{
    vec3_t dir;
    VectorSubtract(point, from, dir);
    vectoangles(dir, bs->ideal_viewangles);
}

// Keeps the current enemy or looks for one, drops it when it is dead or out of sight, then lets
// the node's own exit decide, and otherwise fights while the bot carries on with its move.
botEnemyWatch_t BotNodeEnemyWatch(bot_state_t* bs, int options, botFightExit_t fightExit,
                                  bot_goal_t* goal)
{
    if (bs->enemy < 0)
        BotFindEnemyMP(bs, -1, kfalse);
    if (bs->enemy < 0)
        return ENEMYWATCH_NONE;
    aas_entityinfo_t info;
    BotEntityInfo(bs->enemy, &info);
    const float now = trap_AAS_Time();
    // Zero means no death has been noted. A death noted at 10.0 keeps the enemy at 10.2 and drops
    // it at 10.4, so the bot goes on aiming and firing for a moment after the kill.
    if (bs->enemydeath_time != 0 && bs->enemydeath_time < now - 0.3f)
    {
        bs->enemydeath_time = 0;
        bs->enemy = -1;
        if (options & NODELOOK_FORGET_POSITION)
            bs->enemyposition_time = 0;
        return ENEMYWATCH_NONE;
    }
    // Stamped only while still zero; stamping on every think would restart the 0.3 second delay
    // and the dead enemy would never be dropped.
    if (bs->enemydeath_time == 0 && EntityIsDead(&info))
        bs->enemydeath_time = now;
    // A field of view of 360 keeps an enemy that is behind the bot; only a blocked view loses it.
    if (!BotEntityVisible(bs->entitynum, bs->eye, bs->viewangles, 360, bs->enemy, nullptr))
    {
        bs->enemy = -1;
        return ENEMYWATCH_NONE;
    }
    // The exit runs before any weapon choice or aiming, since the node it enters takes over the
    // fight.
    if (fightExit && fightExit(bs, goal))
        return ENEMYWATCH_FOUGHT;
    BotChooseWeapon(bs);
    BotAimAtEnemy(bs);
    // weaponnum is the weapon wanted and cur_ps.weapon the one in hand, so no shot is fired while
    // the switch is still under way.
    if (bs->weaponnum == bs->cur_ps.weapon)
        BotCheckAttack(bs);
    return bs->enemy >= 0 ? ENEMYWATCH_ENGAGED : ENEMYWATCH_NONE;
}

// with probability 0.8 x thinktime, look at a roam point
kboolean BotNodeRoamDraw(bot_state_t* bs)
{
    // Scaling by the think time keeps the rate near 0.8 looks a second whatever the think length:
    // a think of 0.1 seconds looks around with a chance of 8 percent.
    if (BotNodeRandom() >= (kext_t)bs->thinktime * (kext_t)0.8)
        return kfalse;
    vec3_t point;
    BotRoamGoal(bs, point);
    BotNodeLookAt(bs, bs->origin, point);
    return ktrue;
}

// Picks one source for the view in falling priority: the view set by the move, waiting, nearness
// to the goal, an enemy, and last the direction of travel. The result tells the node which one
// applied, so it can add its own look or hand over.
botNodeLook_t BotNodeLookStep(bot_state_t* bs, bot_goal_t* goal, bot_moveresult_t* moveresult,
                              int options, botFightExit_t fightExit)
{
    // A move that sets the view depends on it, so neither the enemy watch nor the goal look may
    // override it.
    if (moveresult->flags & MOVERESULT_VIEWSET)
    {
        VectorCopy(moveresult->ideal_viewangles, bs->ideal_viewangles);
        return NODELOOK_HOSTVIEW;
    }
    if (moveresult->flags & MOVERESULT_WAITING)
        return BotNodeRoamDraw(bs) ? NODELOOK_WAITING : NODELOOK_WAIT_IDLE;
    if ((options & NODELOOK_NEAR_GOAL) && BotDistanceSquaredValue(bs->origin, goal->origin) <= 1024)
        return NODELOOK_NEAR;
    switch (BotNodeEnemyWatch(bs, options, fightExit, goal))
    {
    case ENEMYWATCH_ENGAGED:
        return NODELOOK_ENGAGED;
    case ENEMYWATCH_FOUGHT:
        return NODELOOK_FOUGHT;
    default:
        break;
    }
    vec3_t target;
    // A direct move runs straight at the goal, so its origin is the natural place to look.
    // Otherwise the view follows a point 300 ahead on the route, then the move direction, and a
    // bot that is not moving may glance around.
    if ((moveresult->flags & MOVERESULT_DIRECTMOVE) && !(options & NODELOOK_NO_GOALORIGIN))
        BotNodeLookAt(bs, bs->origin, goal->origin);
    else if (trap_BotMovementViewTarget(bs->ms, goal, bs->tfl, 300, target))
        BotNodeLookAt(bs, bs->origin, target);
    else if (VKR_VectorLengthSquaredValue(moveresult->movedir) > 0)
        vectoangles(moveresult->movedir, bs->ideal_viewangles);
    else
        BotNodeRoamDraw(bs);
    return NODELOOK_MOVING;
}

void BotNodeReloadCheck(bot_state_t* bs, kboolean afterFireDelay)
{
    // With afterFireDelay the bot must have held fire for more than 2000 ms; without it only a
    // shot in this very frame prevents the reload.
    if (afterFireDelay ? level.time - bs->last_fire <= 2000 : bs->last_fire == level.time)
        return;
    const int weapon = bs->cur_ps.weapon;
    if (weapon < 0 || weapon >= VKR_WEAPON_CAPACITY)
        return;
    const int clip = BG_FindClipForWeapon(weapon);
    const int ammo = BG_FindAmmoForWeapon(weapon);
    // Both numbers index the player's ammo arrays below, so a weapon without a usable clip or ammo
    // index is left alone.
    if (clip < 0 || clip >= MAX_WEAPONS || ammo < 0 || ammo >= MAX_WEAPONS)
        return;
    // The threshold is cut to a whole number: a clip of 8 gives 6, so the bot reloads at 5 rounds
    // or fewer, and only with ammo in reserve.
    if (bs->cur_ps.ammoclip[clip] < (int)((double)ammoTableMP[weapon].maxclip * 0.8) &&
        bs->cur_ps.ammo[ammo] != 0)
        trap_EA_Reload(bs->client);
}

// grapple, lava and slime travel and, when asked, rocket jumps
void BotNodeTravelFlags(bot_state_t* bs, kboolean rocketJump)
{
    // Bits are only added here; one set earlier stays until tfl is assigned afresh.
    if (bot_grapple.integer)
        bs->tfl |= 0x4000;
    if (BotInLava(bs))
        bs->tfl |= 0x400000;
    if (BotInSlime(bs))
        bs->tfl |= 0x200000;
    if (rocketJump && BotCanAndWantsToRocketJump(bs))
        bs->tfl |= 0x1000;
}

// Takes several thinks: the first calls select the weapon, and a later one fires once it is in
// hand and charged. Setting weaponnum keeps the wanted weapon in step with the selection.
static void BotUseSupplyWeapon(bot_state_t* bs, int weapon)
{
    bs->weaponnum = weapon;
    trap_EA_SelectWeapon(bs->client, weapon);
    if (bs->cur_ps.weapon == weapon && BotWeaponCharged(bs, weapon))
        trap_EA_Attack(bs->client);
}

// field ops and medics hand themselves packs on the way
void BotNodeSelfSupply(bot_state_t* bs)
{
    if (bs->sess.playerType == BOT_CLASS_FIELDOPS && ClientNeedsAmmo(bs->client))
        BotUseSupplyWeapon(bs, WP_AMMO);
    if (bs->sess.playerType == BOT_CLASS_MEDIC && BotHealthScaleValue(bs->client) < 1)
        BotUseSupplyWeapon(bs, WP_MEDKIT);
}

// ---- intermission and observer

void AIEnter_MP_Intermission(bot_state_t* bs)
{
    // The reset comes first so that nothing it clears can undo the node set after it.
    BotResetState(bs);
    BotSetAINode(bs, AINode_MP_Intermission, "AINode_MP_Intermission");
}

int AINode_MP_Intermission(bot_state_t* bs)
{
    // The think completes even when the stand node was entered, so that node's body first runs in
    // the next think.
    if (!BotIntermission(bs))
        AIEnter_MP_Stand(bs);
    return ktrue;
}

void AIEnter_MP_Observer(bot_state_t* bs)
{
    BotResetState(bs);
    BotSetAINode(bs, AINode_MP_Observer, "AINode_MP_Observer");
}

int AINode_MP_Observer(bot_state_t* bs)
{
    if (!BotIsObserver(bs))
        AIEnter_MP_Stand(bs);
    return ktrue;
}

// ---- stand

void AIEnter_MP_Stand(bot_state_t* bs)
{
    bs->ignore_specialgoal_time = 0;
    // While standing, respawn_time is the deadline after which AINode_MP_Stand gives up; the
    // respawn node uses the same field for its earliest respawn.
    bs->respawn_time = trap_AAS_Time() + 20;
    BotSetAINode(bs, AINode_MP_Stand, "AINode_MP_Stand");
}

// The hub for a bot with nothing to do: it looks for reasons to leave in order of urgency, from
// enemies and emergencies to goals, danger and its allowed range, and stays only if none applies.
int AINode_MP_Stand(bot_state_t* bs)
{
    Com_Printf("ZENRA DEBUG: AINODEMP\n");
    if (BotIsPOW(bs))
        return ktrue;
    if (BotNodeLiveness(bs))
        return kfalse;
    const float now = trap_AAS_Time();
    if (now > bs->standfindenemy_time && BotFindEnemyMP(bs, -1, kfalse))
    {
        AIEnter_MP_Battle_Fight(bs);
        return kfalse;
    }
    // Returning kfalse makes the machine run whichever node is now current, so a true result
    // relies on the check having entered one.
    if (BotCheckEmergencyTargets(bs))
        return kfalse;
    // Until stand_time only cheap nearby goals are considered; after it the full choice of a
    // default node is made again.
    if (now <= bs->stand_time)
    {
        if (BotFindNearbyGoal(bs))
        {
            AIEnter_MP_Seek_NBG(bs);
            return kfalse;
        }
    }
    else
    {
        BotDefaultNode(bs);
        // The default choice may be to stand, so the node itself shows whether anything better was
        // found.
        if (bs->ainode != AINode_MP_Stand)
            return kfalse;
        // The next full choice comes 0.4 to 0.8 seconds later: at 10.0 it falls between 10.4 and
        // 10.8. A bot with area number 0 has no area to route from, so it tries to shake itself
        // into one instead.
        if (bs->areanum)
            bs->stand_time = (float)((kext_t)((double)now + 0.4) + (kext_t)0.4 * BotNodeRandom());
        else
            BotNodeUnstickMove(bs);
    }
    // A goal built from the bot's own position asks whether the spot it stands on is dangerous.
    bot_goal_t goal = {};
    VectorCopy(bs->origin, goal.origin);
    goal.areanum = bs->areanum;
    goal.entitynum = bs->client;
    if (BotDangerousGoal(bs, &goal))
    {
        AIEnter_MP_AvoidDanger(bs);
        return kfalse;
    }
    vec3_t pos;
    if (BotGetMovementAutonomyPos(bs, pos))
    {
        // The bot goes back once it is more than half the range away: a range of 400 allows 200
        // units, compared as 40000.
        const kext_t half = (kext_t)BotGetMovementAutonomyRange(bs, nullptr) / 2;
        if (BotDistanceSquaredValue(bs->origin, pos) > half * half)
        {
            AIEnter_MP_MoveToAutonomyRange(bs);
            return kfalse;
        }
    }
    // A bot still standing 20 seconds after entering the node kills itself, and the liveness check
    // then takes it to the respawn node.
    if (trap_AAS_Time() <= bs->respawn_time)
        return ktrue;
    gentity_t* self = BotNodeEntity(bs->entitynum);
    if (self)
        Cmd_Kill_f(self, MOD_SUICIDE);
    return ktrue;
}

// ---- respawn

void AIEnter_MP_Respawn(bot_state_t* bs)
{
    // Routes, goals and avoid lists belong to the life that just ended and would mislead the bot
    // at its new spawn point.
    trap_BotResetMoveState(bs->ms);
    trap_BotResetGoalState(bs->gs);
    trap_BotResetAvoidGoals(bs->gs);
    trap_BotResetAvoidReach(bs->ms);
    // The first respawn request waits 1 to 2 seconds, with a random part so that bots killed
    // together do not all act at once.
    bs->respawn_time = (float)((kext_t)(float)(trap_AAS_Time() + 1) + BotNodeRandom());
    bs->lastClassCheck = 0;
    bs->respawn_wait = 0;
    // In this node the bit means that the class is about to change; BotRespawnClassCheck sets it
    // and BotRespawnedChat reads it.
    bs->flags &= ~BFL_NODE_SCRATCH;
    BotSetAINode(bs, AINode_MP_Respawn, "AINode_MP_Respawn");
}

// whether a respawn asked for now meets the team's next reinforcement wave
static kboolean BotRespawnOnTime(int team, int t)
{
    int period;
    if (team == TEAM_AXIS)
        period = g_redlimbotime.integer;
    else if (team == TEAM_ALLIES)
        period = g_bluelimbotime.integer;
    else
        return ktrue;
    // a period of 0 has no waves: the level time stands for the remainder
    const int remainder = period != 0 ? t % period : t;
    // On time means at least 2000 ms remain in the current wave period. With a period of 20000,
    // level time 47000 leaves a remainder of 7000 and passes, while 59000 leaves 19000, above
    // 18000, and fails. The wider type keeps the subtraction from overflowing.
    return (kboolean)((long long)remainder <= (long long)period - 2000);
}

static void BotRespawnClassCheck(bot_state_t* bs, int t)
{
    // Together with the random offset stored below, this spaces the checks 4 to 5 seconds apart
    // and spreads them among the bots.
    if (bs->lastClassCheck >= t - 4000)
        return;
    bs->mpClass = BotSuggestClass(bs, bs->mpTeam);
    gentity_t* ent = BotNodeEntity(bs->entitynum);
    if (ent && ent->client)
        ent->client->sess.latchPlayerType = bs->mpClass;
    // Compared with the class still being played, as the suggestion has only been latched. The bit
    // is not cleared if a later check goes back to the old class.
    if (bs->mpClass != bs->sess.playerType)
        bs->flags |= BFL_NODE_SCRATCH;
    bs->lastClassCheck = t + rand() % 1000;
    // A new class always gets a new weapon choice; an unchanged one gets it in about 30 percent of
    // the checks.
    if ((bs->flags & BFL_NODE_SCRATCH) || BotNodeRandom() < (kext_t)0.3)
    {
        bs->mpWeapon = BotSuggestWeapon(bs, bs->sess.sessionTeam);
        if (ent && ent->client)
            ent->client->sess.latchPlayerWeapon = bs->mpWeapon;
    }
}

// one class announcement per 2000 ms among all bots
static int botLastClassChatTime;

static void BotRespawnedChat(bot_state_t* bs, int t)
{
    static const char* const classChats[] = {"IamSoldier", "IamMedic", "IamEngineer",
                                             "IamLieutenant"};
    if (bs->flags & BFL_NODE_SCRATCH)
    {
        // The second test covers a level clock that has started over: the static time would then
        // lie in the future and silence the bots until the clock caught up.
        if (botLastClassChatTime < t - 2000 || botLastClassChatTime > t)
        {
            botLastClassChatTime = t;
            // The class number indexes classChats, so the order of that table has to follow the
            // class numbers 0 to 3.
            if (bs->mpClass >= 0 && bs->mpClass < 4)
                BotVoiceChatAfterIdleTime(bs->client, classChats[bs->mpClass], 1,
                                          1000 + rand() % 5000, 2, 20000, kfalse);
        }
    }
    else if (bs->sess.sessionTeam == level.attackingTeam && (rand() & 1))
        BotVoiceChatAfterIdleTime(bs->client, "LetsGo", 1, 1000 + rand() % 2000, kfalse, 20000,
                                  kfalse);
}

// Works in two phases kept in respawn_wait: at 0 it waits for respawn_time and sends the first
// request, at 1 it repeats the request on each think until the bot is alive, then picks a node.
int AINode_MP_Respawn(bot_state_t* bs)
{
    const int t = level.time;
    const kboolean onTime = BotRespawnOnTime(bs->sess.sessionTeam, t);
    BotRespawnClassCheck(bs, t);
    if (bs->respawn_wait == 0)
    {
        if (trap_AAS_Time() > bs->respawn_time)
        {
            bs->respawn_wait = 1;
            trap_EA_Respawn(bs->client);
            if (!onTime)
                trap_EA_Jump(bs->client);
        }
        return ktrue;
    }
    if (BotIsDead(bs))
    {
        trap_EA_Respawn(bs->client);
        if (!onTime)
            trap_EA_Jump(bs->client);
        return ktrue;
    }
    // The chat must come before the default node, whose enter function may clear the scratch bit
    // that the chat reads.
    BotRespawnedChat(bs, t);
    BotDefaultNode(bs);
    return ktrue;
}

// ---- nearby goal

void AIEnter_MP_Seek_NBG(bot_state_t* bs)
{
    BotChooseWeapon(bs);
    bs->flags &= ~BFL_NODE_SCRATCH;
    BotSetAINode(bs, AINode_MP_Seek_NBG, "AINode_MP_Seek_NBG");
}

// Tells whether the goal has lost its use: its entity is gone, the item has been taken, or the bot
// no longer needs what the healer or supplier gives.
static kboolean BotNearbyGoalDone(bot_state_t* bs, gentity_t* ent)
{
    if (!ent || !ent->inuse)
        return ktrue;
    // An item that has been picked up can keep its slot while hidden from clients, so inuse alone
    // would not show that it is gone.
    if (ent->s.eType == ET_ITEM && ent->touch && (ent->r.svFlags & SVF_NOCLIENT))
        return ktrue;
    if (ent->s.eType == ET_HEALER && BotHealthScaleValue(bs->client) >= 1)
        return ktrue;
    return (kboolean)(ent->s.eType == ET_SUPPLIER && !ClientNeedsAmmo(bs->client));
}

int AINode_MP_Seek_NBG(bot_state_t* bs)
{
    bot_goal_t goal = bs->nearbygoal;
    if (BotNodeLiveness(bs))
        return kfalse;
    if (BotCheckEmergencyTargets(bs))
        return kfalse;
    if (BotDangerousGoal(bs, &goal))
    {
        AIEnter_MP_AvoidDanger(bs);
        return kfalse;
    }
    if (BotNearbyGoalDone(bs, BotNodeEntity(goal.entitynum)))
    {
        // Cleared before the default choice so that special goals are open to it again.
        bs->ignore_specialgoal_time = 0;
        BotDefaultNode(bs);
        return kfalse;
    }
    BotChooseWeapon(bs);
    bot_moveresult_t moveresult = {};
    BotSetupForMovement(bs);
    if (!BotDirectMoveToGoal(bs, &goal, &moveresult))
        BotMP_MoveToGoal(bs, &moveresult, bs->ms, &goal, bs->tfl);
    // Unlike BotNodeGoalMove, a failure here also drops the node, so the bot does not keep heading
    // for a nearby goal it cannot reach.
    if (moveresult.failure)
    {
        trap_BotResetAvoidReach(bs->ms);
        BotNodeUnstickMove(bs);
        BotClearAINode(bs);
        return ktrue;
    }
    BotAIBlocked(bs, &moveresult, ktrue);
    // With no fight exit the bot shoots at enemies on the way but stays with its goal.
    BotNodeLookStep(bs, &goal, &moveresult, 0, nullptr);
    return ktrue;
}

// ---- activate goal

void AIEnter_MP_Seek_ActivateEntity(bot_state_t* bs)
{
    BotSetAINode(bs, AINode_MP_Seek_ActivateEntity, "AINode_MP_Seek_ActivateEntity");
}

int AINode_MP_Seek_ActivateEntity(bot_state_t* bs)
{
    if (BotNodeLiveness(bs))
        return kfalse;
    BotNodeTravelFlags(bs, kfalse);
    // Forgets the enemy on each think, so the search at the end of the body starts without an old
    // target.
    bs->enemy = -1;
    if (trap_BotTouchingGoal(bs->origin, &bs->activategoal))
    {
        BotChooseWeapon(bs);
        // Zero makes the timeout test just below succeed, so reaching the goal and running out of
        // time leave the node by the same path.
        bs->activate_time = 0;
    }
    if (trap_AAS_Time() > bs->activate_time)
    {
        AIEnter_MP_Seek_NBG(bs);
        return kfalse;
    }
    bot_moveresult_t moveresult = {};
    BotSetupForMovement(bs);
    if (!BotDirectMoveToGoal(bs, &bs->activategoal, &moveresult))
        BotMP_MoveToGoal(bs, &moveresult, bs->ms, &bs->activategoal, bs->tfl);
    if (moveresult.failure)
        trap_BotResetAvoidReach(bs->ms);
    BotAIBlocked(bs, &moveresult, ktrue);
    vec3_t target;
    if (moveresult.flags & MOVERESULT_VIEWSET)
        VectorCopy(moveresult.ideal_viewangles, bs->ideal_viewangles);
    else if (moveresult.flags & MOVERESULT_WAITING)
        BotNodeRoamDraw(bs);
    else if (trap_BotMovementViewTarget(bs->ms, &bs->activategoal, bs->tfl, 300, target))
        BotNodeLookAt(bs, bs->origin, target);
    // A weapon that the move itself requires replaces the bot's own choice, or that move could not
    // be carried out.
    if (moveresult.flags & MOVERESULT_MOVEMENTWEAPON)
        bs->weaponnum = moveresult.weapon;
    // The goal stack is emptied because the fight replaces the plan. The think still completes, so
    // the fight node first runs in the next one.
    if (BotFindEnemyMP(bs, -1, kfalse) && !BotWantsToRetreat(bs))
    {
        trap_BotResetLastAvoidReach(bs->ms);
        trap_BotEmptyGoalStack(bs->gs);
        AIEnter_MP_Battle_Fight(bs);
    }
    return ktrue;
}

// ---- avoid danger

void AIEnter_MP_AvoidDanger(bot_state_t* bs)
{
    gentity_t* danger = BotNodeEntity(bs->avoid_goal.entitynum);
    // Only about one bot in three calls out the dynamite, which limits the chorus when several run
    // from it.
    if (danger && danger->s.eType == ET_MISSILE && danger->methodOfDeath == MOD_DYNAMITE &&
        rand() % 3 == 0)
        BotVoiceChatAfterIdleTime(bs->client, "FireInTheHole", 1, 500, kfalse, 3000, kfalse);
    // In this node the bit means that no refuge area was found and the bot has to dodge instead of
    // walking to a goal.
    bs->flags &= ~BFL_NODE_SCRATCH;
    const int area = trap_AAS_AvoidDangerArea(bs->origin, bs->areanum, bs->avoid_goal.origin,
                                              BotPointAreaNum(-1, bs->avoid_goal.origin),
                                              (float)(bs->avoid_goal.number + 100), bs->tfl);
    if (area)
    {
        // From here on avoid_goal.origin is the refuge and no longer the danger, while entitynum
        // still names the dangerous entity; the node body relies on both.
        trap_AAS_AreaWaypoint(area, bs->avoid_goal.origin);
        bs->avoid_goal.areanum = area;
    }
    else
        bs->flags |= BFL_NODE_SCRATCH;
    BotSetAINode(bs, AINode_MP_AvoidDanger, "AINode_MP_AvoidDanger");
}

static kboolean BotDangerOver(bot_state_t* bs, gentity_t* ent)
{
    if (!ent || !ent->inuse)
        return ktrue;
    if (ent->client && ent->health <= 0)
        return ktrue;
    // A construction site counts as a danger only while this bot's own blocking warning names it
    // and is no more than 5 seconds old.
    if (ent->s.eType == ET_CONSTRUCTIBLE)
    {
        gentity_t* self = BotNodeEntity(bs->client);
        if (!self || !self->client ||
            self->client->lastConstructibleBlockingWarnEnt != ent->s.number ||
            self->client->lastConstructibleBlockingWarnTime < level.time - 5000)
            return ktrue;
    }
    // A changed spawn count means the slot now holds another entity, so the danger the bot fled
    // from no longer exists.
    if (ent->spawnCount != bs->avoid_spawnCount)
        return ktrue;
    return (kboolean)(ent->methodOfDeath == MOD_LANDMINE &&
                      BotDistanceSquaredValue(bs->origin, ent->r.currentOrigin) > 256 * 256);
}

// where the danger is: kfalse when it is over
static kboolean BotDangerPosition(gentity_t* ent, vec3_t pos, kboolean* hasPosition)
{
    *hasPosition = kfalse;
    if (ent->client)
    {
        // A player is a danger only while holding this weapon with its firing delay running; once
        // the delay ends the bot stops avoiding him.
        if (ent->client->ps.weapon != VKR_LEGACY_PANZER_WEAPON || !ent->client->ps.weaponDelay)
            return kfalse;
        VectorCopy(ent->r.currentOrigin, pos);
        *hasPosition = ktrue;
        return ktrue;
    }
    if (ent->s.eType == ET_CONSTRUCTIBLE)
        return ktrue;
    if (ent->s.eType == ET_MISSILE && ent->s.weapon == WP_DYNAMITE)
    {
        VectorCopy(ent->r.currentOrigin, pos);
        *hasPosition = ktrue;
        return ktrue;
    }
    // Other dangers are judged by where they will be at their next think, not where they are now,
    // so the bot keeps clear of the predicted end point.
    if (!G_PredictMissile(ent, ent->nextthink - level.time, pos,
                          (kboolean)((ent->s.eFlags & 0xc000000) != 0)))
        return kfalse;
    *hasPosition = ktrue;
    return ktrue;
}

int AINode_MP_AvoidDanger(bot_state_t* bs)
{
    bot_goal_t goal = bs->avoid_goal;
    bot_moveresult_t moveresult = {};
    if (BotNodeLiveness(bs))
        return kfalse;
    gentity_t* ent = BotNodeEntity(goal.entitynum);
    vec3_t danger = {0, 0, 0};
    kboolean hasPosition = kfalse;
    if (BotDangerOver(bs, ent) || !BotDangerPosition(ent, danger, &hasPosition))
    {
        bs->ignore_specialgoal_time = 0;
        BotDefaultNode(bs);
        return kfalse;
    }
    // A moving danger can turn a good refuge into a bad one, so the refuge is tested again, at
    // intervals of about 200 to 400 ms to limit the area searches.
    if (!ent->client && ent->s.eType != ET_CONSTRUCTIBLE &&
        bs->last_avoiddangerarea < level.time - 200)
    {
        // splash radius grows with wrap-around, as ints do on the host
        const int radius = (int)((unsigned)ent->splashRadius + 100u);
        // A new refuge is sought only when the present one lies inside the splash radius plus 100:
        // a splash of 300 tests against 400 squared, or 160000.
        if (BotDistanceSquaredValue(goal.origin, danger) < (kext_t)radius * radius)
        {
            bs->last_avoiddangerarea = level.time + rand() % 200;
            const int area =
                trap_AAS_AvoidDangerArea(bs->origin, bs->areanum, danger,
                                         BotPointAreaNum(-1, danger), (float)radius, bs->tfl);
            if (area)
            {
                trap_AAS_AreaWaypoint(area, bs->avoid_goal.origin);
                bs->avoid_goal.areanum = area;
                // The local copy is updated along with bs->avoid_goal, so this think already moves
                // to the new refuge.
                VectorCopy(bs->avoid_goal.origin, goal.origin);
                goal.areanum = area;
            }
            else
                bs->flags |= BFL_NODE_SCRATCH;
        }
    }
    kboolean arrived = kfalse;
    if (bs->flags & BFL_NODE_SCRATCH)
    {
        BotSetupForMovement(bs);
        vec3_t dir;
        VectorSubtract(danger, bs->origin, dir);
        VectorNormalize(dir);
        trap_EA_Move(bs->client, dir, 400);
        // Switches the sidestep every 1000 ms: level time 2500 goes left and 3500 goes right.
        if (level.time % 2000 < 1000)
            trap_EA_MoveLeft(bs->client);
        else
            trap_EA_MoveRight(bs->client);
    }
    else if (BotDistanceSquaredValue(bs->origin, goal.origin) <= 24 * 24)
        arrived = ktrue;
    else
    {
        BotChooseWeapon(bs);
        BotNodeGoalMove(bs, &goal, &moveresult);
    }
    if (arrived && !(moveresult.flags & (MOVERESULT_VIEWSET | MOVERESULT_WAITING)))
    {
        // At the refuge the bot stands still, fights what it sees, and otherwise keeps its eyes on
        // the danger.
        if (BotNodeEnemyWatch(bs, 0, nullptr, &goal) == ENEMYWATCH_NONE)
            BotNodeLookAt(bs, bs->origin, ent->r.currentOrigin);
        return ktrue;
    }
    BotNodeLookStep(bs, &goal, &moveresult, 0, nullptr);
    return ktrue;
}

// ---- enter functions of nodes whose bodies live with the battle and movement nodes

void AIEnter_MP_Battle_Fight(bot_state_t* bs)
{
    // The old target goal is cleared so that the fight does not start out with the goal of the
    // node before it.
    BotClearGoal(&bs->target_goal);
    trap_BotResetLastAvoidReach(bs->ms);
    BotSetAINode(bs, AINode_MP_Battle_Fight, "AINode_MP_Battle_Fight");
}

void AIEnter_MP_MoveToAutonomyRange(bot_state_t* bs)
{
    vec3_t pos = {0, 0, 0};
    // With no position to return to, the bot's own origin becomes the goal, so the node still gets
    // a valid target.
    if (!BotGetMovementAutonomyPos(bs, pos))
    {
        if (g_developer.integer)
            G_Printf("AIEnter_MP_MoveToAutonomyRange: autonomy pos unknown\n");
        // no known position: the goal stays where the bot is
        VectorCopy(bs->origin, pos);
    }
    BotClearGoal(&bs->target_goal);
    VectorCopy(pos, bs->target_goal.origin);
    // The area is looked up from the position because BotClearGoal has just wiped the goal and
    // routing needs an area number.
    bs->target_goal.areanum = BotPointAreaNum(bs->client, pos);
    BotChooseWeapon(bs);
    bs->flags &= ~BFL_NODE_SCRATCH;
    BotSetAINode(bs, AINode_MP_MoveToAutonomyRange, "AINode_MP_MoveToAutonomyRange");
}
