// The node bot's frame: a record per client, the state machine (idle, move, wander,
// follow, give, revive, carry), goal choice, route following and the movement tests that
// turn it all into one user command a frame.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "bg_items.h"
#include "g_bot_nodebot.h"
#include "g_clients.h"
#include "g_cmds.h"
#include "g_local.h"

// Turns the record in vkrBotInfo into movement: VKR_Botthink loads the saved mode,
// VKR_BotStateActions runs the handlers in a fixed order, and the filled command is submitted.
// Idle chooses goalNode and plans a route, move consumes that route, and wander picks links freely
// after a stall or when there is no goal. The handlers share previousNode, lastNode, currentNode
// and nextNode, indexes into vkrNodes with -1 for none. Facing lives in ent->s.angles, which the
// movement traces and the final command both read, so a handler has to turn the bot before testing
// the way ahead.
#define NODE_REACH       32.0f
// Horizontal distance at which the bot stands on a node, far tighter than NODE_REACH, at which a
// node merely counts as reached.
#define NEAR_NODE        5.0f
#define STALL_SPEED      32.0f
#define MOVE_TRACE_MASK  0x2010001
#define BODY_TRACE_MASK  0x2000000
#define GOAL_CANDIDATES  10
#define ROAM_CANDIDATES  64
#define RESPAWN_QUIET_MS 1000
#define BOT_PMF_LIMBO    0x4000 // waiting in limbo

vkrBotInfo_t vkrBotInfo[MAX_CLIENTS];

// -1 and out-of-range numbers fail here, and so does an array slot whose number is negative. Test
// an index with this before using it on vkrNodes.
static bool ValidNode(int n)
{
    return n >= 0 && n < VKR_MAX_NODES && vkrNodes[n].number >= 0;
}

static int BotTeam(const gentity_t* ent)
{
    return (int)ent->client->sess.sessionTeam;
}

static int ClosedFlag(int team)
{
    // Other teams get 0, so a test of node flags against the result never matches and no node is
    // closed to them.
    return team == TEAM_AXIS ? NF_CLOSED_AXIS : (team == TEAM_ALLIES ? NF_CLOSED_ALLY : 0);
}

static bool OnGround(const gentity_t* ent)
{
    return ent->client->ps.groundEntityNum != ENTITYNUM_NONE;
}

static float HorizontalSpeed(const gentity_t* ent)
{
    const float* v = ent->client->ps.velocity;
    return sqrtf(v[0] * v[0] + v[1] * v[1]);
}

// ---- records

void VKR_ClearBotInfo(int clientNum)
{
    if (clientNum < 0 || clientNum >= MAX_CLIENTS)
    {
        return;
    }
    vkrBotInfo_t* b = &vkrBotInfo[clientNum];
    // Zero is a real node and a real client number, so after the memset those fields need their
    // own empty values.
    memset(b, 0, sizeof(*b));
    b->mode = BOTSTATE_DEAD;
    b->previousNode = b->lastNode = b->currentNode = b->nextNode = b->goalNode = -1;
    b->linkFlags = -1;
    b->followClient = b->giveTarget = b->reviveTarget = ENTITYNUM_NONE;
    for (int16_t& r : b->route)
    {
        r = -1;
    }
}

void VKR_InitBotInfo(void)
{
    for (int i = 0; i < MAX_CLIENTS; i++)
    {
        VKR_ClearBotInfo(i);
    }
}

void VKR_UpdateBotInfo(void)
{
    for (int i = 0; i < MAX_CLIENTS; i++)
    {
        const gentity_t* ent = &g_entities[i];
        if (vkrBotInfo[i].active &&
            (!ent->inuse || !ent->client || ent->client->pers.connected != CON_CONNECTED))
        {
            // Clearing also resets active, so a departed client is subtracted from vkrNumBots
            // once.
            VKR_ClearBotInfo(i);
            vkrNumBots = vkrNumBots > 0 ? vkrNumBots - 1 : 0;
        }
    }
}

void VKR_BotRouteHistory(int clientNum, int* stallCount, int* lastNode, int* previousNode)
{
    const vkrBotInfo_t* b = &vkrBotInfo[clientNum >= 0 && clientNum < MAX_CLIENTS ? clientNum : 0];
    *stallCount = b->stallCount;
    *lastNode = b->lastNode;
    *previousNode = b->previousNode;
}

// ---- facing and moving

void VKR_BotFaceTowards(gentity_t* ent, const vec3_t point, bool level)
{
    vec3_t dir;
    VectorSubtract(point, ent->r.currentOrigin, dir);
    // Without the height the pitch comes out level, which suits walking onto a node close by or
    // underfoot.
    if (level)
    {
        dir[2] = 0;
    }
    vectoangles(dir, ent->s.angles);
}

static void ApplyLinkFlags(gentity_t* ent, usercmd_t* cmd, int flags)
{
    // -1 means no known link. It has every bit set, so without this return it would request a
    // crouch, a jump and both buttons at once.
    if (flags < 0)
    {
        return;
    }
    // Deeper in water a negative upmove would swim down instead of crouching.
    if ((flags & LF_CROUCH) && ent->waterlevel <= 1)
    {
        cmd->upmove = -127;
    }
    // Comes after the crouch so that on the ground a link with both flags jumps.
    if ((flags & LF_JUMP) && OnGround(ent))
    {
        cmd->upmove = 127;
    }
    if (flags & LF_BUTTON1)
    {
        cmd->buttons |= 0x10;
    }
    if (flags & LF_BUTTON2)
    {
        cmd->buttons |= 0x20;
    }
}

static void Crouch(gentity_t* ent, usercmd_t* cmd)
{
    if (ent->waterlevel <= 1)
    {
        cmd->upmove = -127;
    }
}

void VKR_BotMove(gentity_t* ent, usercmd_t* cmd, int direction, int linkFlags)
{
    switch (direction)
    {
    case BOTDIR_FORWARD:
        cmd->forwardmove = 127;
        break;
    case BOTDIR_BACK:
        cmd->forwardmove = -127;
        break;
    case BOTDIR_RIGHT:
        cmd->rightmove = 127;
        break;
    case BOTDIR_LEFT:
        cmd->rightmove = -127;
        break;
    default:
        break;
    }
    ApplyLinkFlags(ent, cmd, linkFlags);
}

static float DirectionYaw(int direction)
{
    switch (direction)
    {
    // Yaw grows anticlockwise, so right is -90: facing 90, a step to the right is tested along yaw
    // 0.
    case BOTDIR_RIGHT:
        return -90;
    case BOTDIR_BACK:
        return -180;
    case BOTDIR_LEFT:
        return 90;
    default:
        return 0;
    }
}

static void BoxTrace(gentity_t* ent, const vec3_t angles, float distance, bool crouched,
                     trace_t* tr)
{
    vec3_t forward, end, maxs;
    AngleVectors(angles, forward, nullptr, nullptr);
    VectorMA(ent->r.currentOrigin, distance, forward, end);
    VectorCopy(ent->r.maxs, maxs);
    if (crouched)
    {
        // A crouched sweep lowers the top of the box, so a passage too low for standing can count
        // as free.
        maxs[2] = ent->client->ps.crouchMaxZ;
    }
    trap_Trace(tr, ent->r.currentOrigin, ent->r.mins, maxs, end, ent->s.number, MOVE_TRACE_MASK);
}

static bool IsClosedRotatingDoor(const gentity_t* e)
{
    return e->classname && !strcmp(e->classname, "func_door_rotating");
}

int VKR_CanMove(gentity_t* ent, int direction)
{
    // Sorts what lies 32 units ahead into free, player, door or blocked. It also has side effects:
    // a free way zeroes blockedCount, other results raise it by one, and a resting door is asked
    // to open. A second call in a frame would therefore count twice.
    vkrBotInfo_t* b = &vkrBotInfo[ent->s.number];
    vec3_t angles;
    VectorCopy(ent->s.angles, angles);
    angles[YAW] += DirectionYaw(direction);
    const bool crouched = b->linkFlags >= 0 && (b->linkFlags & LF_CROUCH);
    trace_t tr;
    BoxTrace(ent, angles, 32, crouched, &tr);
    int answer;
    if (tr.fraction == 1.0f)
    {
        b->blockedCount = 0;
        return BOTMOVE_FREE;
    }
    // Client entities occupy the first MAX_CLIENTS slots, so the number alone identifies a player.
    if (tr.entityNum >= 0 && tr.entityNum < MAX_CLIENTS)
    {
        answer = BOTMOVE_PLAYER;
    }
    else if (tr.entityNum >= 0 && tr.entityNum < MAX_GENTITIES &&
             IsClosedRotatingDoor(&g_entities[tr.entityNum]))
    {
        gentity_t* door = &g_entities[tr.entityNum];
        // A door that is already moving or open is not triggered again.
        if (door->moverState == MOVER_POS1 || door->moverState == MOVER_POS1ROTATE)
        {
            G_TryDoor(door, ent, ent);
        }
        answer = BOTMOVE_DOOR;
    }
    else
    {
        // The first sweep follows the view pitch, so facing a node on another height can run the
        // box into the floor. A level sweep then tells a real obstacle from that case.
        angles[PITCH] = 0;
        BoxTrace(ent, angles, 32, crouched, &tr);
        if (tr.fraction == 1.0f)
        {
            b->blockedCount = 0;
            return BOTMOVE_FREE;
        }
        answer = BOTMOVE_BLOCKED;
    }
    b->blockedCount++;
    return answer;
}

static int VKR_BotSpecialMove(gentity_t* ent, usercmd_t* cmd)
{
    // Tries a way past an obstacle: first crouching under it, then jumping. Returns 1 when it has
    // filled in the move and 0 when the caller should simply push forward.
    vkrBotInfo_t* b = &vkrBotInfo[ent->s.number];
    playerState_t* ps = &ent->client->ps;
    if (!(ps->pm_flags & PMF_CROUCHED))
    {
        trace_t tr;
        BoxTrace(ent, ent->s.angles, 36, true, &tr);
        if (tr.fraction == 1.0f)
        {
            cmd->forwardmove = 127;
            Crouch(ent, cmd);
            return 1;
        }
    }
    if (ps->pm_flags & PMF_ON_LADDER)
    {
        if (!ValidNode(b->nextNode))
        {
            b->blockedCount++;
            return 0;
        }
        trace_t tr;
        trap_Trace(&tr, ent->r.currentOrigin, ent->r.mins, ent->r.maxs,
                   vkrNodes[b->nextNode].origin, ent->s.number, BODY_TRACE_MASK);
        if (tr.fraction != 1.0f)
        {
            b->stallCount++;
            b->blockedCount++;
            return 0;
        }
        if (!OnGround(ent))
        {
            // Still climbing: returning 0 lets the caller press forward, which keeps a climber
            // moving along the ladder.
            b->blockedCount++;
            return 0;
        }
    }
    else if (!OnGround(ent))
    {
        b->blockedCount++;
        return 0;
    }
    // Each jump raises stallCount, and VKR_BotRouteStall gives up at 3, so a bot gets about three
    // tries before it turns back.
    b->stallCount++;
    b->blockedCount++;
    cmd->forwardmove = 127;
    if (OnGround(ent))
    {
        cmd->upmove = 127;
    }
    return 1;
}

// near the node just reached but not on it: walk onto it crouching; true when that is the move
static bool VKR_BotMoveNearerNode(gentity_t* ent, usercmd_t* cmd)
{
    vkrBotInfo_t* b = &vkrBotInfo[ent->s.number];
    // nearNodeReached latches once the bot has stood on the node, so it is not pulled back; a
    // normal step in VKR_BotTravelLink or VKR_BotAdvanceRoute releases it.
    if (!ValidNode(b->currentNode) || b->nearNodeReached)
    {
        return false;
    }
    const float* node = vkrNodes[b->currentNode].origin;
    const float dx = node[0] - ent->r.currentOrigin[0], dy = node[1] - ent->r.currentOrigin[1];
    const float d = sqrtf(dx * dx + dy * dy);
    if (d >= NODE_REACH)
    {
        return false;
    }
    // At 20 units it crouch-walks towards the node; at 4 it sets the latch and returns false, and
    // the caller goes on to its next remedy.
    if (d >= NEAR_NODE)
    {
        VKR_BotFaceTowards(ent, node, true);
        cmd->forwardmove = 127;
        Crouch(ent, cmd);
        return true;
    }
    b->nearNodeReached = ktrue;
    return false;
}

// another node bot is on or heading up this ladder
static bool VKR_LadderNodeOccupied(const gentity_t* ent, int node)
{
    for (int i = 0; i < MAX_CLIENTS; i++)
    {
        const vkrBotInfo_t* o = &vkrBotInfo[i];
        if (i == ent->s.number || !o->active)
        {
            continue;
        }
        // A bot heading for the node counts only if it is already on a ladder node. Otherwise two
        // bots arriving from the ground would each wait for the other.
        if (o->currentNode == node || (o->nextNode == node && ValidNode(o->currentNode) &&
                                       (vkrNodes[o->currentNode].flags & NF_LADDER)))
        {
            return true;
        }
    }
    return false;
}

static void VKR_BotTravelLink(gentity_t* ent, usercmd_t* cmd)
{
    vkrBotInfo_t* b = &vkrBotInfo[ent->s.number];
    if (!ValidNode(b->nextNode))
    {
        return;
    }
    if (ValidNode(b->currentNode))
    {
        const vkrNode_t* from = &vkrNodes[b->currentNode];
        for (int l = 0; l < from->numLinks && l < VKR_MAX_NODE_LINKS; l++)
        {
            if (from->links[l].target == b->nextNode)
            {
                b->linkFlags = (int16_t)from->links[l].flags;
                break;
            }
        }
        // Applies to stepping onto a ladder, not to climbing between its nodes. The command stays
        // empty while waiting and the stall clock keeps running, so a long wait ends in a turn
        // back.
        if (!(from->flags & NF_LADDER) && (vkrNodes[b->nextNode].flags & NF_LADDER) &&
            VKR_LadderNodeOccupied(ent, b->nextNode))
        {
            return; // wait for the ladder
        }
    }
    const int ahead = VKR_CanMove(ent, BOTDIR_FORWARD);
    if (ahead != BOTMOVE_BLOCKED && b->blockedCount < 20)
    {
        // Back away from a door to give it room to swing, and sidestep right around a player.
        // After 20 counts without a free way the remedies below take over.
        const int direction = ahead == BOTMOVE_FREE
                                  ? BOTDIR_FORWARD
                                  : (ahead == BOTMOVE_DOOR ? BOTDIR_BACK : BOTDIR_RIGHT);
        VKR_BotMove(ent, cmd, direction, b->linkFlags);
        b->nearNodeReached = kfalse;
        if (ahead == BOTMOVE_FREE)
        {
            b->blockedCount = 0;
        }
        return;
    }
    if (VKR_BotMoveNearerNode(ent, cmd))
    {
        return;
    }
    if (!VKR_BotSpecialMove(ent, cmd))
    {
        VKR_BotMove(ent, cmd, BOTDIR_FORWARD, b->linkFlags);
    }
}

// ---- routes

static int VKR_BotGetNextNode(gentity_t* ent, int* state)
{
    vkrBotInfo_t* b = &vkrBotInfo[ent->s.number];
    // Outside wandering, nodes come off the end of the route: with routeCount 3 it returns
    // route[2] and leaves 2. An empty route clears the goal and sets the idle state, so callers
    // must expect *state to change.
    if (*state != BOTSTATE_WANDER)
    {
        if (b->goalNode == -1)
        {
            *state = BOTSTATE_IDLE;
            return -1;
        }
        if (b->routeCount >= 1 && b->routeCount <= VKR_MAX_ROUTE)
        {
            return b->route[--b->routeCount];
        }
        *state = BOTSTATE_IDLE;
        b->goalNode = -1;
        return -1;
    }
    int choices[VKR_MAX_NODE_LINKS];
    int count = 0;
    if (ValidNode(b->currentNode))
    {
        const vkrNode_t* from = &vkrNodes[b->currentNode];
        vec3_t forward;
        AngleVectors(ent->s.angles, forward, nullptr, nullptr);
        const int closed = ClosedFlag(BotTeam(ent));
        for (int l = 0; l < from->numLinks && l < VKR_MAX_NODE_LINKS; l++)
        {
            const int t = from->links[l].target;
            // Excluding the last two nodes keeps a wandering bot from pacing back and forth.
            if (!ValidNode(t) || (vkrNodes[t].flags & closed) ||
                (from->links[l].flags & LF_BLOCKED) || t == b->lastNode || t == b->previousNode)
            {
                continue;
            }
            vec3_t dir;
            VectorSubtract(vkrNodes[t].origin, ent->r.currentOrigin, dir);
            // A positive dot product means the node is less than 90 degrees off the view.
            if (DotProduct(forward, dir) > 0)
            {
                choices[count++] = t;
            }
        }
    }
    if (!count)
    {
        const int nearest = VKR_BotFindClosestNode(ent);
        return nearest == VKR_NO_NODE ? -1 : nearest;
    }
    // The 0.99 keeps the index in range even for a draw of 1.0: with 4 choices that gives 3.96, so
    // 3.
    return choices[(int)((float)count * VKR_BotRandom() * 0.99f)];
}

static void VKR_BotAdvanceRoute(gentity_t* ent, int* state)
{
    vkrBotInfo_t* b = &vkrBotInfo[ent->s.number];
    b->previousNode = b->lastNode;
    b->lastNode = b->currentNode;
    b->currentNode = b->nextNode;
    // Must follow the three shifts, because a wandering bot chooses its next node from the new
    // currentNode, lastNode and previousNode.
    b->nextNode = (int16_t)VKR_BotGetNextNode(ent, state);
    b->atNodeEntity = kfalse;
    b->nodeVisits = 0;
    b->nearNodeReached = kfalse;
}

static void VKR_BotRouteStall(gentity_t* ent, int* state, bool fromMoveState)
{
    vkrBotInfo_t* b = &vkrBotInfo[ent->s.number];
    // Moving at stall speed or working at a node entity pushes the clock 4 seconds ahead. Zero
    // means not started, so a bot that has not moved yet is not called stuck by it.
    if (b->atNodeEntity || HorizontalSpeed(ent) >= STALL_SPEED)
    {
        b->stallTime = level.time + 4000;
    }
    else if (b->stallTime && level.time >= b->stallTime)
    {
        b->stallCount = 3;
    }
    if (b->stallCount <= 2 && b->blockedCount <= 40)
    {
        return;
    }
    // turn back the way it came and wander a while
    const int oldNext = b->nextNode, oldCurrent = b->currentNode, oldLast = b->lastNode;
    if (fromMoveState)
    {
        b->stallCount = 3;
    }
    b->wanderUntil = level.time + (fromMoveState ? 5000 : 10000);
    // From the move state with current 5 and next 6, the bot heads for 5 and takes 6 as previous,
    // last and current, so the link choice made at 5 leaves out 6. goalNode is kept, and idle
    // plans a new route to it when the wandering ends.
    b->previousNode = (int16_t)oldNext;
    b->nextNode = (int16_t)oldCurrent;
    b->lastNode = (int16_t)oldNext;
    b->currentNode = (int16_t)(fromMoveState ? oldNext : oldLast);
    b->blockedCount = 0;
    // the stall clock starts again: the wander step of this same frame would undo the turn
    b->stallTime = 0;
    *state = BOTSTATE_WANDER;
    b->stallCount = 0;
}

// ---- node entities

static bool HasClass(const gentity_t* e, const char* classname)
{
    return classname && e->classname && !strcmp(e->classname, classname);
}

// the first entity in the box of either class (the second may be null)
static gentity_t* FindNear(const vec3_t center, float side, float height, const char* classname,
                           const char* otherClass, int limit)
{
    // side and height are half extents: 300 and 20 give a box 600 wide and 40 high. The first
    // match in the list is returned, not the nearest.
    vec3_t mins = {center[0] - side, center[1] - side, center[2] - height};
    vec3_t maxs = {center[0] + side, center[1] + side, center[2] + height};
    int list[MAX_GENTITIES];
    int count = trap_EntitiesInBox(mins, maxs, list, limit);
    for (int i = 0; i < count && i < limit; i++)
    {
        if (list[i] < 0 || list[i] >= MAX_GENTITIES)
        {
            continue;
        }
        gentity_t* e = &g_entities[list[i]];
        if (e->inuse && (HasClass(e, classname) || HasClass(e, otherClass)))
        {
            return e;
        }
    }
    return nullptr;
}

static bool NodeEntityUnset(int entity)
{
    return entity <= MAX_CLIENTS || entity > 1022;
}

// the goal choice's test of an action entity not yet found
static bool CandidateEntityUnset(int entity)
{
    return entity == ENTITYNUM_NONE || entity < MAX_CLIENTS;
}

static bool VKR_BotApproachNodeEntity(gentity_t* ent, gentity_t* target, usercmd_t* cmd,
                                      const char* kind)
{
    vkrBotInfo_t* b = &vkrBotInfo[ent->s.number];
    const float* point = target->r.currentOrigin;
    // A zero currentOrigin is taken as not filled in, so s.origin is tried next.
    if (VectorCompare(point, vec3_origin))
    {
        point = target->s.origin;
    }
    if (VectorCompare(point, vec3_origin))
    {
        G_Printf("Error: %s at node %d does not appear to have a valid origin!\n", kind,
                 b->nextNode);
        return true;
    }
    VKR_BotFaceTowards(ent, point, false);
    // The first visit just turns the bot; it walks from the second on.
    if (b->nodeVisits > 1)
    {
        cmd->forwardmove = 127;
    }
    // Keeps the handler working on this node even if the walk leads beyond NODE_REACH, and holds
    // the stall clock open.
    b->atNodeEntity = ktrue;
    return false;
}

static const char* EnemyFlagClass(int team)
{
    return team == TEAM_AXIS ? "team_CTF_blueflag" : "team_CTF_redflag";
}

static bool HoldsFlag(const gentity_t* ent)
{
    return ent->client->ps.powerups[PW_REDFLAG] || ent->client->ps.powerups[PW_BLUEFLAG];
}

static bool VKR_BotDoStealObjective(gentity_t* ent, usercmd_t* cmd)
{
    vkrBotInfo_t* b = &vkrBotInfo[ent->s.number];
    if (HoldsFlag(ent) || !ValidNode(b->nextNode))
    {
        return true;
    }
    vkrNode_t* node = &vkrNodes[b->nextNode];
    if (NodeEntityUnset(node->moverEntity))
    {
        gentity_t* flag = FindNear(ent->r.currentOrigin, 300, 20, EnemyFlagClass(BotTeam(ent)),
                                   nullptr, MAX_GENTITIES);
        if (!flag)
        {
            G_Printf("Error: objective not found at node %d\n", b->nextNode);
            return true;
        }
        // Stored in the shared node, so later visits by this or another bot skip the box search.
        node->moverEntity = (int16_t)flag->s.number;
    }
    return VKR_BotApproachNodeEntity(ent, &g_entities[node->moverEntity], cmd, "objective");
}

// whether a checkpoint at this node is worth taking for the team
static bool CheckpointWanted(const vkrNode_t* node, const gentity_t* checkpoint, int team)
{
    // count is compared as the owning team. At the team's own node a neutral checkpoint (0) is
    // wanted as well as an enemy one; at another node, just one that a different team holds.
    if (node->team == team)
    {
        return checkpoint->count != team;
    }
    return checkpoint->count != 0 && checkpoint->count != team;
}

static bool VKR_BotDoFlag(gentity_t* ent, usercmd_t* cmd)
{
    vkrBotInfo_t* b = &vkrBotInfo[ent->s.number];
    if (!ValidNode(b->nextNode))
    {
        return true;
    }
    vkrNode_t* node = &vkrNodes[b->nextNode];
    if (NodeEntityUnset(node->moverEntity))
    {
        gentity_t* checkpoint =
            FindNear(ent->r.currentOrigin, 300, 20, "team_KORV_checkpoint", nullptr, MAX_GENTITIES);
        if (!checkpoint)
        {
            G_Printf("Error: flag not found at node %d\n", b->nextNode);
            return true;
        }
        node->moverEntity = (int16_t)checkpoint->s.number;
    }
    gentity_t* checkpoint = &g_entities[node->moverEntity];
    // Tested again each frame: once the checkpoint's count equals the team, the action is done and
    // the route moves on.
    if (!CheckpointWanted(node, checkpoint, BotTeam(ent)))
    {
        return true;
    }
    return VKR_BotApproachNodeEntity(ent, checkpoint, cmd, "flag");
}

// one more frame at the node ahead; true when its action is done (or there is none)
static bool VKR_PerformNodeActions(gentity_t* ent, usercmd_t* cmd)
{
    vkrBotInfo_t* b = &vkrBotInfo[ent->s.number];
    // Counts before the action runs, so the first frame at a node is visit 1. VKR_BotAdvanceRoute
    // sets it back to 0.
    b->nodeVisits++;
    if (!ValidNode(b->nextNode) || !(vkrNodes[b->nextNode].flags & NF_ACTION))
    {
        return true;
    }
    switch (vkrNodes[b->nextNode].moverType)
    {
    case 2:
        return VKR_BotDoFlag(ent, cmd);
    case 1:
        return VKR_BotDoStealObjective(ent, cmd);
    default:
        return true;
    }
}

// ---- goals

// near an action node: either team's flag, or a checkpoint
static gentity_t* VKR_BotFindGoalEntity(vkrNode_t* node, bool checkpoint)
{
    if (checkpoint)
    {
        // Searches around the node, not the bot, because goals are judged from far away.
        return FindNear(node->origin, 300, 20, "team_KORV_checkpoint", nullptr, 40);
    }
    return FindNear(node->origin, 300, 20, "team_CTF_blueflag", "team_CTF_redflag", 40);
}

static bool IsGoalCandidate(gentity_t* ent, vkrNode_t* node, int team)
{
    switch (node->moverType)
    {
    case 1:
    {
        if (node->team != team || !CandidateEntityUnset(node->moverEntity))
        {
            return false;
        }
        gentity_t* flag = VKR_BotFindGoalEntity(node, false);
        if (!flag)
        {
            return false;
        }
        node->moverEntity = (int16_t)flag->s.number;
        return true;
    }
    case 0:
        return ent->client->sess.playerType == 2;
    case 2:
    {
        // The entity is looked up once and stored, but ownership changes, so the wish to take it
        // is judged on each call.
        if (CandidateEntityUnset(node->moverEntity))
        {
            gentity_t* checkpoint = VKR_BotFindGoalEntity(node, true);
            if (!checkpoint)
            {
                return false;
            }
            node->moverEntity = (int16_t)checkpoint->s.number;
        }
        return CheckpointWanted(node, &g_entities[node->moverEntity], team);
    }
    default:
        return true;
    }
}

static int ChooseByCost(gentity_t* ent, const int* candidates, int count)
{
    vkrBotInfo_t* b = &vkrBotInfo[ent->s.number];
    int reference = b->currentNode;
    if (reference == -1)
    {
        const int nearest = VKR_BotFindClosestNode(ent);
        reference = nearest == VKR_NO_NODE ? -1 : nearest;
    }
    if (!ValidNode(reference))
    {
        return b->goalNode;
    }
    int best = -1;
    float bestCost = 0;
    for (int i = 0; i < count; i++)
    {
        const float d =
            (float)(int)Distance(vkrNodes[reference].origin, vkrNodes[candidates[i]].origin);
        // For draws from 0 to 1 the factor runs from 0.5 to 1.5. A node at 1000 with draw 0.9
        // costs 1400 and one at 1200 with draw 0.2 costs 840, so the farther one can win and bots
        // do not all head for one goal.
        const float cost = d * (1 + (VKR_BotRandom() - 0.5f));
        if (best == -1 || cost < bestCost)
        {
            best = candidates[i];
            bestCost = cost;
        }
    }
    // Stays -1 for an empty list, which the caller stores as no goal.
    return best;
}

static void GoalFromEnemy(gentity_t* ent)
{
    vkrBotInfo_t* b = &vkrBotInfo[ent->s.number];
    int enemies[MAX_CLIENTS];
    int count = 0;
    const int team = BotTeam(ent);
    const int max = level.maxclients < MAX_CLIENTS ? level.maxclients : MAX_CLIENTS;
    for (int i = 0; i < max; i++)
    {
        const gentity_t* e = &g_entities[i];
        if (e->inuse && e->client && e->client->pers.connected == CON_CONNECTED &&
            (int)e->client->sess.sessionTeam != team &&
            e->client->sess.sessionTeam != TEAM_SPECTATOR && e->health > 0 &&
            !(e->client->ps.pm_flags & BOT_PMF_LIMBO))
        {
            enemies[count++] = i;
        }
    }
    if (!count)
    {
        return;
    }
    gentity_t* enemy = &g_entities[enemies[(int)((float)count * VKR_BotRandom() * 0.99f)]];
    const int node = VKR_FindClosestNodeToPoint(ent, enemy->r.currentOrigin);
    if (node != VKR_NO_NODE)
    {
        b->goalNode = (int16_t)node;
    }
}

static void VKR_BotFindLongTermGoal(gentity_t* ent)
{
    vkrBotInfo_t* b = &vkrBotInfo[ent->s.number];
    const int team = BotTeam(ent);
    const int closed = ClosedFlag(team);
    int candidates[ROAM_CANDIDATES];
    int count = 0;
    // A carrier takes the first open capture node other than the one it is at. If there is none,
    // count stays 0 and the roam choice below applies while playing.
    if (HoldsFlag(ent))
    {
        const int capture = team == TEAM_AXIS ? NF_CAPTURE_AXIS : NF_CAPTURE_ALLY;
        for (int i = 0; i < vkrNumNodes; i++)
        {
            const vkrNode_t* n = &vkrNodes[i];
            if (n->number >= 0 && !(n->flags & closed) && i != b->currentNode &&
                (n->flags & capture))
            {
                b->goalNode = (int16_t)i;
                return;
            }
        }
    }
    else
    {
        // Stops at the tenth match, so nodes with low indexes are preferred when there are more.
        for (int i = 0; i < vkrNumNodes && count < GOAL_CANDIDATES; i++)
        {
            vkrNode_t* n = &vkrNodes[i];
            if (n->number >= 0 && (n->flags & NF_ACTION) && !(n->flags & closed) &&
                i != b->currentNode && IsGoalCandidate(ent, n, team))
            {
                candidates[count++] = i;
            }
        }
    }
    const bool playing = g_gamestate.integer == GS_PLAYING;
    if (count || !playing)
    {
        b->goalNode = (int16_t)ChooseByCost(ent, candidates, count);
        return;
    }
    for (int i = 0; i < vkrNumNodes && count < ROAM_CANDIDATES; i++)
    {
        if (vkrNodes[i].number >= 0 && (vkrNodes[i].flags & NF_ROAM))
        {
            candidates[count++] = i;
        }
    }
    if (count)
    {
        const int pick = candidates[(int)((float)count * VKR_BotRandom() * 0.99f)];
        // Three quarters of the time the roam node is used; the rest, and maps without roam nodes,
        // go after an enemy.
        if (VKR_BotRandom() < 0.75f)
        {
            b->goalNode = (int16_t)pick;
            return;
        }
    }
    GoalFromEnemy(ent);
}

static void BotPlanRoute(gentity_t* ent)
{
    vkrBotInfo_t* b = &vkrBotInfo[ent->s.number];
    int start = VKR_BotFindClosestNode(ent);
    start = start == VKR_NO_NODE ? -1 : start;
    for (int16_t& r : b->route)
    {
        r = -1;
    }
    b->routeCount = (int16_t)VKR_WPCalcPath(ent, start, b->goalNode, b->route);
    // The bot first walks to the node nearest to it, and VKR_BotGetNextNode supplies the route
    // from there.
    b->nextNode = (int16_t)start;
    b->stallCount = 0;
}

// ---- states

static void VKR_HandleIdleState(gentity_t* ent, int* state)
{
    vkrBotInfo_t* b = &vkrBotInfo[ent->s.number];
    // A goal left over from before a stall is kept, so the bot tries again from where it now is.
    if (b->goalNode == -1)
    {
        VKR_BotFindLongTermGoal(ent);
    }
    // Has to come after the goal choice, which leaves out currentNode and measures distances from
    // it, and before BotPlanRoute, which sets nextNode.
    b->currentNode = b->nextNode = -1;
    b->stallTime = 0;
    b->nearNodeReached = kfalse;
    // Without a goal the state still becomes move, and the move handler turns that into wandering
    // when it runs.
    if (b->goalNode != -1)
    {
        BotPlanRoute(ent);
    }
    *state = BOTSTATE_MOVE;
}

static void StartWander(gentity_t* ent, int* state)
{
    vkrBotInfo_t* b = &vkrBotInfo[ent->s.number];
    *state = BOTSTATE_WANDER;
    b->wanderUntil = level.time + 15000;
    // Forces a fresh choice of node. The stall check that follows can still replace the 15 seconds
    // with a turn back and 5 seconds.
    b->nextNode = -1;
    VKR_BotRouteStall(ent, state, true);
}

static void VKR_HandleMoveState(gentity_t* ent, int* state, usercmd_t* cmd)
{
    vkrBotInfo_t* b = &vkrBotInfo[ent->s.number];
    // 0 stands for no deadline. Past it the goal is dropped, so that idle picks another instead of
    // replanning the same one.
    if (b->moveDeadline && level.time > b->moveDeadline)
    {
        b->moveDeadline = 0;
        b->goalNode = -1;
        *state = BOTSTATE_IDLE;
        return;
    }
    if (b->goalNode == -1)
    {
        StartWander(ent, state);
        return;
    }
    if (b->nextNode == -1)
    {
        // No route and no node nearby to start from: the goal is out of reach for now, so it is
        // dropped.
        if (b->routeCount < 1)
        {
            b->goalNode = -1;
            StartWander(ent, state);
            return;
        }
        b->nextNode = (int16_t)VKR_BotGetNextNode(ent, state);
    }
    if (ValidNode(b->nextNode))
    {
        const float* node = vkrNodes[b->nextNode].origin;
        VKR_BotFaceTowards(ent, node, false);
        if (Distance(ent->r.currentOrigin, node) > NODE_REACH && !b->atNodeEntity)
        {
            VKR_BotTravelLink(ent, cmd);
        }
        else
        {
            if (!VKR_PerformNodeActions(ent, cmd))
            {
                VKR_BotRouteStall(ent, state, true);
                return;
            }
            // Passing the last route node clears goalNode and sets idle inside this call. The
            // comparison below therefore catches a goal met while route nodes remain.
            VKR_BotAdvanceRoute(ent, state);
            if (b->currentNode == b->goalNode)
            {
                b->goalNode = -1;
                StartWander(ent, state);
                return;
            }
        }
    }
    VKR_BotRouteStall(ent, state, true);
}

static void VKR_HandleWanderState(gentity_t* ent, int* state, usercmd_t* cmd)
{
    vkrBotInfo_t* b = &vkrBotInfo[ent->s.number];
    // Idle comes later in VKR_BotStateActions, so a new route can be planned in this same frame.
    if (level.time >= b->wanderUntil)
    {
        *state = BOTSTATE_IDLE;
        return;
    }
    if (b->nextNode == -1)
    {
        b->nextNode = (int16_t)VKR_BotGetNextNode(ent, state);
    }
    if (ValidNode(b->nextNode))
    {
        const float* node = vkrNodes[b->nextNode].origin;
        VKR_BotFaceTowards(ent, node, false);
        if (Distance(ent->r.currentOrigin, node) <= NODE_REACH || b->atNodeEntity)
        {
            if (VKR_PerformNodeActions(ent, cmd))
            {
                VKR_BotAdvanceRoute(ent, state);
            }
        }
        else
        {
            VKR_BotTravelLink(ent, cmd);
        }
    }
    VKR_BotRouteStall(ent, state, false);
}

static void VKR_HandleCarryObjectiveState(gentity_t* ent, int* state, usercmd_t* cmd)
{
    vkrBotInfo_t* b = &vkrBotInfo[ent->s.number];
    if (!HoldsFlag(ent))
    {
        *state = BOTSTATE_IDLE;
        b->goalNode = -1;
        return;
    }
    const int capture = BotTeam(ent) == TEAM_AXIS ? NF_CAPTURE_AXIS : NF_CAPTURE_ALLY;
    // Checked on each frame because a bot that has just picked up the flag still holds its old
    // goal.
    if (!ValidNode(b->goalNode) || !(vkrNodes[b->goalNode].flags & capture))
    {
        VKR_BotFindLongTermGoal(ent);
        BotPlanRoute(ent);
    }
    if (b->nextNode == -1)
    {
        b->nextNode = (int16_t)VKR_BotGetNextNode(ent, state);
    }
    if (ValidNode(b->nextNode))
    {
        const float* node = vkrNodes[b->nextNode].origin;
        VKR_BotFaceTowards(ent, node, false);
        if (Distance(ent->r.currentOrigin, node) <= NODE_REACH)
        {
            b->previousNode = b->lastNode;
            b->lastNode = b->currentNode;
            b->currentNode = b->nextNode;
            b->nextNode = (int16_t)VKR_BotGetNextNode(ent, state);
            // Makes the next frame look up the flags of the new link.
            b->linkFlags = -1;
        }
        else
        {
            if (b->linkFlags == -1 && ValidNode(b->currentNode))
            {
                const vkrNode_t* from = &vkrNodes[b->currentNode];
                for (int l = 0; l < from->numLinks && l < VKR_MAX_NODE_LINKS; l++)
                {
                    if (from->links[l].target == b->nextNode)
                    {
                        b->linkFlags = (int16_t)from->links[l].flags;
                        break;
                    }
                }
            }
            if (VKR_BotRandom() > 0.2f)
            {
                // The bit stays in linkFlags until the next node is reached, so one draw above 0.2
                // is enough for the link. A value of -1 is not changed by it and is still ignored
                // as no link.
                b->linkFlags = (int16_t)(b->linkFlags | LF_BUTTON2);
            }
            if (VKR_CanMove(ent, BOTDIR_FORWARD) == BOTMOVE_FREE)
            {
                VKR_BotMove(ent, cmd, BOTDIR_FORWARD, b->linkFlags);
                b->nearNodeReached = kfalse;
            }
            else if (!VKR_BotMoveNearerNode(ent, cmd) && !VKR_BotSpecialMove(ent, cmd))
            {
                VKR_BotMove(ent, cmd, BOTDIR_FORWARD, b->linkFlags);
            }
        }
    }
    // A carrier does not turn back: after 6 seconds below stall speed it kills itself. The clock
    // starts once it has moved.
    if (HorizontalSpeed(ent) >= STALL_SPEED)
    {
        b->stallTime = level.time + 6000;
    }
    else if (b->stallTime && level.time > b->stallTime)
    {
        Cmd_Kill_f(ent, 37);
    }
}

static bool LivingConnectedClient(int n, bool dead)
{
    // dead selects which kind is wanted: false for followed and gift targets, true for a patient.
    // ENTITYNUM_NONE fails the range test, so empty targets need no extra check.
    if (n < 0 || n >= MAX_CLIENTS)
    {
        return false;
    }
    const gentity_t* e = &g_entities[n];
    if (!e->inuse || !e->client || e->client->pers.connected != CON_CONNECTED)
    {
        return false;
    }
    return (e->client->ps.pm_type == PM_DEAD) == dead;
}

static void VKR_BotFollowPlayer(gentity_t* ent, usercmd_t* cmd)
{
    vkrBotInfo_t* b = &vkrBotInfo[ent->s.number];
    if (!LivingConnectedClient(b->followClient, false))
    {
        b->followClient = ENTITYNUM_NONE;
        b->followTime = 0;
        return;
    }
    const gentity_t* leader = &g_entities[b->followClient];
    VKR_BotFaceTowards(ent, leader->r.currentOrigin, false);
    if (Distance(ent->r.currentOrigin, leader->r.currentOrigin) > 140)
    {
        cmd->forwardmove = 127;
    }
}

static void VKR_BotRevivePlayer(gentity_t* ent, usercmd_t* cmd)
{
    vkrBotInfo_t* b = &vkrBotInfo[ent->s.number];
    if (!LivingConnectedClient(b->reviveTarget, true))
    {
        b->reviveTarget = ENTITYNUM_NONE;
        return;
    }
    const gentity_t* patient = &g_entities[b->reviveTarget];
    vec3_t point;
    VectorCopy(patient->r.currentOrigin, point);
    // mins[2] is below the origin, so the bot aims at the bottom of the patient's box instead of
    // its middle.
    point[2] += patient->r.mins[2];
    VKR_BotFaceTowards(ent, point, false);
    const float d = Distance(ent->r.currentOrigin, point);
    if (d <= 48)
    {
        Crouch(ent, cmd);
        cmd->buttons |= BUTTON_ATTACK;
        return;
    }
    cmd->forwardmove = 127;
    // From 100 units down to 48 it approaches crouched; at 48 or less it stops and presses attack.
    if (d <= 100)
    {
        Crouch(ent, cmd);
    }
}

static void VKR_HandleFollowState(gentity_t* ent, int* state, usercmd_t* cmd)
{
    vkrBotInfo_t* b = &vkrBotInfo[ent->s.number];
    if (b->followClient != ENTITYNUM_NONE && level.time - b->followTime <= 15000)
    {
        VKR_BotFollowPlayer(ent, cmd);
        return;
    }
    b->followClient = ENTITYNUM_NONE;
    b->followTime = 0;
    *state = BOTSTATE_IDLE;
}

static void VKR_HandleReviveState(gentity_t* ent, int* state, usercmd_t* cmd)
{
    vkrBotInfo_t* b = &vkrBotInfo[ent->s.number];
    if (LivingConnectedClient(b->reviveTarget, true))
    {
        VKR_BotRevivePlayer(ent, cmd);
        return;
    }
    b->reviveTarget = ENTITYNUM_NONE;
    *state = BOTSTATE_IDLE;
}

static int VKR_BotFindFreeDirection(gentity_t* ent)
{
    static const int order[4] = {BOTDIR_FORWARD, BOTDIR_RIGHT, BOTDIR_LEFT, BOTDIR_BACK};
    for (int direction : order)
    {
        vec3_t angles;
        VectorCopy(ent->s.angles, angles);
        angles[YAW] += DirectionYaw(direction);
        trace_t tr;
        BoxTrace(ent, angles, 300, false, &tr);
        if (tr.fraction == 1.0f)
        {
            return direction;
        }
    }
    return BOTDIR_NONE;
}

static void EndGive(vkrBotInfo_t* b, int* state)
{
    b->giveSubstep = 0;
    b->giveTarget = ENTITYNUM_NONE;
    *state = BOTSTATE_IDLE;
}

// walk up to the target client and hand the item over
static void VKR_BotGiveItemToPlayer(gentity_t* ent, int* state, usercmd_t* cmd)
{
    vkrBotInfo_t* b = &vkrBotInfo[ent->s.number];
    // After the press sets 1, three frames pass without input while the count goes to 4, and the
    // next one ends the giving. That releases attack before another state takes over.
    if (b->giveSubstep >= 1 && b->giveSubstep <= 3)
    {
        b->giveSubstep++;
        return;
    }
    if (b->giveSubstep >= 4 || !LivingConnectedClient(b->giveTarget, false))
    {
        EndGive(b, state);
        return;
    }
    const gentity_t* target = &g_entities[b->giveTarget];
    VKR_BotFaceTowards(ent, target->r.currentOrigin, false);
    if (Distance(ent->r.currentOrigin, target->r.currentOrigin) >= 120)
    {
        cmd->forwardmove = 127;
    }
    else
    {
        cmd->buttons |= BUTTON_ATTACK;
        b->giveSubstep = 1;
    }
}

static void VKR_HandleGiveItemState(gentity_t* ent, int* state, usercmd_t* cmd)
{
    vkrBotInfo_t* b = &vkrBotInfo[ent->s.number];
    if (b->giveTarget == ENTITYNUM_NONE)
    {
        *state = BOTSTATE_IDLE;
        return;
    }
    // The bot's own number as target means dropping the item on the ground instead.
    if (b->giveTarget != ent->s.number)
    {
        VKR_BotGiveItemToPlayer(ent, state, cmd);
        return;
    }
    // drop it ahead: turn to a free side, then throw
    if (b->giveStep == 0)
    {
        const int direction = VKR_BotFindFreeDirection(ent);
        if (direction != BOTDIR_NONE)
        {
            ent->s.angles[YAW] += DirectionYaw(direction);
            b->giveStep = 1;
        }
    }
    else if (b->giveStep <= 3)
    {
        // Steps 1, 2 and 3 press attack for three frames; from step 4 the bot walks forward the
        // way it threw.
        cmd->buttons |= BUTTON_ATTACK;
        b->giveStep++;
    }
    else
    {
        cmd->forwardmove = 127;
    }
}

kboolean VKR_BotNeedAmmo(gentity_t* ent)
{
    const playerState_t* ps = &ent->client->ps;
    int weapon = 0;
    // the bot's weapon is the first it holds of bank 3
    for (int w : weapBanksMultiPlayer[3])
    {
        if (w && COM_BitCheck(ps->weapons, w))
        {
            weapon = w;
            break;
        }
    }
    if (!weapon)
    {
        return ktrue;
    }
    if (ps->ammo[BG_FindAmmoForWeapon(weapon)] < 1 &&
        ps->ammoclip[BG_FindClipForWeapon(weapon)] < 1)
    {
        return ktrue;
    }
    // With that weapon in hand its rounds settle the matter; with another in hand, an empty pistol
    // clip also counts as need.
    if (ps->weapon == weapon)
    {
        return kfalse;
    }
    const int pistol = BotTeam(ent) == TEAM_AXIS ? 2 : 7;
    return ps->ammoclip[BG_FindClipForWeapon(pistol)] < 1 ? ktrue : kfalse;
}

// stocked up again: stop dropping items ahead
static void VKR_BotCheckAmmoState(gentity_t* ent, int* state)
{
    vkrBotInfo_t* b = &vkrBotInfo[ent->s.number];
    if (!VKR_BotNeedAmmo(ent) && b->giveStep)
    {
        b->giveStep = 0;
        *state = BOTSTATE_IDLE;
    }
}

// a fresh life: every route and target forgotten
static void ResetForNewLife(vkrBotInfo_t* b)
{
    b->goalNode = b->previousNode = b->lastNode = b->currentNode = b->nextNode = -1;
    b->linkFlags = -1;
    // Enough to forget the route, as entries are read below routeCount; active is kept, since the
    // bot is still in the game.
    b->routeCount = 0;
    b->mode = BOTSTATE_DEAD;
    b->followClient = b->giveTarget = b->reviveTarget = ENTITYNUM_NONE;
    b->giveStep = b->reactionCount = b->giveSubstep = 0;
    b->attackStartTime = b->followTime = b->atNodeEntity = b->wanderUntil = 0;
    b->stallTime = b->nearNodeReached = b->moveDeadline = b->stallCount = b->blockedCount = 0;
}

void VKR_BotStateActions(gentity_t* ent, int* state, usercmd_t* cmd)
{
    // Each test reads *state afresh, so a handler can pass control to one further down in the same
    // frame, as move does with wander. A change to an earlier one waits for the next frame.
    // Reordering the tests changes both.
    vkrBotInfo_t* b = &vkrBotInfo[ent->s.number];
    gclient_t* client = ent->client;
    const int t = level.time, spawned = client->respawnTime;
    if (t < spawned + 100)
    {
        ResetForNewLife(b);
        *state = BOTSTATE_DEAD;
    }
    if (t < spawned + RESPAWN_QUIET_MS)
    {
        client->ps.persistant[PERS_ATTACKER] = -1;
    }
    if (*state == BOTSTATE_DEAD && ent->health > 0)
    {
        *state = BOTSTATE_IDLE;
    }
    if (client->ps.pm_type == PM_DEAD)
    {
        VKR_HandleDeathState(ent, state);
    }
    // For its first second the bot sends an empty command and looks for no enemy.
    if (t < spawned + RESPAWN_QUIET_MS)
    {
        return;
    }
    if (HoldsFlag(ent))
    {
        *state = BOTSTATE_CARRY;
    }
    if (*state == BOTSTATE_CARRY)
    {
        VKR_HandleCarryObjectiveState(ent, state, cmd);
    }
    if (*state == BOTSTATE_REVIVE)
    {
        VKR_HandleReviveState(ent, state, cmd);
    }
    if (*state == BOTSTATE_FOLLOW)
    {
        VKR_HandleFollowState(ent, state, cmd);
    }
    // A bot that is its own gift target keeps dropping items whatever its state.
    if (*state == BOTSTATE_GIVE || b->giveTarget == ent->s.number)
    {
        VKR_HandleGiveItemState(ent, state, cmd);
    }
    if (*state == BOTSTATE_ATTACK && b->giveStep == 0)
    {
        VKR_HandleAttackState(ent, state, cmd);
    }
    if (*state == BOTSTATE_MOVE)
    {
        VKR_HandleMoveState(ent, state, cmd);
    }
    if (*state == BOTSTATE_WANDER)
    {
        VKR_HandleWanderState(ent, state, cmd);
    }
    if (*state == BOTSTATE_GIVE || *state == BOTSTATE_REVIVE || *state == BOTSTATE_CARRY)
    {
        return;
    }
    VKR_BotCheckAmmoState(ent, state);
    // The attack handler has already had its turn, so fighting starts on the next frame.
    if (VKR_LocateEnemy(ent))
    {
        *state = BOTSTATE_ATTACK;
        return;
    }
    client->ps.stats[STAT_XP] &= ~vkrAimActive;
    if (*state == BOTSTATE_IDLE)
    {
        VKR_HandleIdleState(ent, state);
    }
}

// ---- the frame

static int16_t AngleToShort(float angle)
{
    // 90 degrees becomes 16384 and 360 wraps to 0, because the mask keeps the low 16 bits.
    return (int16_t)((int)(angle * 65536.0f / 360.0f) & 0xffff);
}

void VKR_Botthink(gentity_t* ent)
{
    gclient_t* client = ent->client;
    if (!client || ent->s.number < 0 || ent->s.number >= MAX_CLIENTS ||
        client->sess.spectatorState == SPECTATOR_FOLLOW)
    {
        return;
    }
    vkrBotInfo_t* b = &vkrBotInfo[ent->s.number];
    VectorCopy(client->ps.viewangles, ent->s.angles);
    // The movement code adds delta_angles to the command's angles; with zero, the angles sent are
    // the view itself.
    VectorClear(client->ps.delta_angles);
    int state = b->mode;
    usercmd_t cmd;
    memset(&cmd, 0, sizeof(cmd));
    VKR_BotParseServerCommand(ent, &state);
    VKR_BotStateActions(ent, &state, &cmd);
    VKR_BotEvents(ent);
    b->mode = (int16_t)state;
    VKR_BotSubmitCommand(ent, &cmd);
}

void VKR_BotSubmitCommand(gentity_t* ent, usercmd_t* cmd)
{
    cmd->serverTime = level.time;
    for (int i = 0; i < 3; i++)
    {
        cmd->angles[i] = AngleToShort(ent->s.angles[i]);
    }
    // ClientThink_real works from pers.cmd, so the copy must come before that call.
    ent->client->pers.cmd = *cmd;
    trap_BotUserCommand(ent->s.number, cmd);
    ClientThink_real(ent);
}
