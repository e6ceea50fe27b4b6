// Cursor hints: what the player looks at, as a hint number and a value the
// client shows as an icon and a bar.
#include <cstring>

#include "g_clients.h"

// Traces along a player's view and writes what it meets into the player state as a hint. The eye
// and view direction are worked out first, then a trace is repeated past see-through entities
// until it reaches something that can count. The hit is sorted into world surface, client slot or
// other entity, and mover hints are chosen by class name. Each hint has its own maximum distance,
// and it is stored only when the hit lies within it; otherwise the none written beforehand stays.
#define MASK_HINT_TRACE 0x46000081
#define HINT_OBJ_LOCKED 49
#define HINT_NO_TARGET  50

// Fills both outputs: forward gets the view direction, and eye gets the player origin raised by
// viewheight. A lean shifts the eye along the right vector, so the trace starts where a leaning
// player looks from.
static void G_HintEye(gentity_t* ent, vec3_t eye, vec3_t forward)
{
    playerState_t* ps = &ent->client->ps;
    vec3_t right;
    AngleVectors(ps->viewangles, forward, right, nullptr);
    VectorCopy(ps->origin, eye);
    eye[2] += ps->viewheight;
    if (ps->leanf != 0)
        VectorMA(eye, ps->leanf, right, eye);
}

// An entity that passes this test does not end the look; G_CheckForCursorHints restarts its trace
// behind it.
static kboolean G_SeeThrough(const gentity_t* hit)
{
    return (hit->client || hit->s.eType == ET_OID_TRIGGER || hit->s.eType == ET_CORPSE ||
            hit->s.eType == ET_TRIGGER_MULTIPLE)
               ? ktrue
               : kfalse;
}

static kboolean G_ZoomKeepsHint(int hint)
{
    return (hint == HINT_PLAYER || hint == HINT_TREASURE || hint == HINT_LADDER ||
            hint == HINT_EXIT || hint == HINT_PLYR_FRIEND || hint == HINT_PLYR_UNKNOWN)
               ? ktrue
               : kfalse;
}

// the hint of a door that is closed, or none
static int G_DoorHint(gentity_t* door, gentity_t* player, kboolean rotating)
{
    // A key of -1 gives the locked hint whichever team asks; with another key G_AllowTeamsAllowed
    // decides.
    kboolean usable = door->key != -1 && G_AllowTeamsAllowed(door, player);
    if (rotating)
        return usable ? HINT_DOOR_ROTATING : HINT_DOOR_ROTATING_LOCKED;
    return usable ? HINT_DOOR : HINT_DOOR_LOCKED;
}

// Sets dist even when it returns no hint: 96 units, or 128 for the two breakable props.
static int G_MoverHint(gentity_t* mover, gentity_t* player, float* dist)
{
    // strcmp needs a real string, so a null class name is replaced before the comparisons.
    const char* cls = mover->classname ? mover->classname : "";
    *dist = 96;
    if (!strcmp(cls, "script_mover") && G_TankIsMountable(mover, player))
        return HINT_ACTIVATE;
    // Doors give a hint only in their resting first position; in another state they match no later
    // test and end at HINT_NONE.
    if (!strcmp(cls, "func_door_rotating") && mover->moverState == MOVER_POS1ROTATE &&
        !(mover->spawnflags & 0x80))
        return G_DoorHint(mover, player, ktrue);
    if (!strcmp(cls, "func_door") && mover->moverState == MOVER_POS1)
        return G_DoorHint(mover, player, kfalse);
    if (!strcmp(cls, "func_button"))
        return HINT_BUTTON;
    if (!strcmp(cls, "props_flamebarrel") || !strcmp(cls, "props_statue"))
    {
        *dist = 128;
        return HINT_BREAKABLE;
    }
    return HINT_NONE;
}

void G_CheckForCursorHints(gentity_t* ent)
{
    gclient_t* client = ent->client;
    // Leaving here keeps the hint and value of the previous call, since they are cleared only
    // further down.
    if (!client || client->vkrDefuseActive)
        return;
    playerState_t* ps = &client->ps;

    vec3_t eye, forward, end;
    G_HintEye(ent, eye, forward);
    kboolean zooming = (ps->eFlags & EFL_ZOOMING) ? ktrue : kfalse;
    float reach = zooming ? 8192 : 1024;
    VectorMA(eye, reach, forward, end);
    trace_t trace;
    trace_t* tr = &trace;
    trap_Trace(tr, eye, nullptr, nullptr, end, ps->clientNum, MASK_HINT_TRACE);
    vec3_t seg;
    VectorSubtract(tr->endpos, eye, seg);
    float distSq = DotProduct(seg, seg);
    // Cleared ahead of the returns below, so a miss or a rejected hit leaves no hint from an
    // earlier call.
    ps->serverCursorHint = HINT_NONE;
    ps->serverCursorHintVal = 0;

    if (tr->fraction == 1.0f)
        return;

    // The pass limit bounds the number of traces when many see-through entities overlap. The
    // entity number is range-checked before it indexes g_entities, and hitting the world ends the
    // loop.
    for (int pass = 0; pass < 10 && tr->entityNum >= 0 && tr->entityNum < ENTITYNUM_WORLD &&
                       G_SeeThrough(&g_entities[tr->entityNum]);
         pass++)
    {
        vec3_t start;
        // Starting 0.1 units past the hit and skipping that entity keeps the trace from meeting it
        // again at once. The end point stays fixed, so a restart does not lengthen the reach.
        VectorMA(tr->endpos, 0.1f, forward, start);
        int skip = tr->entityNum;
        trap_Trace(tr, start, nullptr, nullptr, end, skip, MASK_HINT_TRACE);
        if (tr->fraction == 1.0f)
            return;
        VectorSubtract(tr->endpos, start, seg);
        distSq += DotProduct(seg, seg);
    }

    int hint = HINT_NONE, value = 0;
    // Starts at the full reach, so a case that sets no distance of its own, such as the alarm box,
    // is limited only by the trace.
    float hintDist = reach;
    if (tr->entityNum == ENTITYNUM_WORLD)
    {
        // The order is a priority: water wins over a ladder, and the ledge counts only when
        // neither of them applies.
        if ((tr->contents & CONTENTS_WATER) && !ps->powerups[PW_BREATHER])
        {
            hint = HINT_WATER;
            hintDist = 100;
        }
        else if ((tr->surfaceFlags & SURF_LADDER) && !(ps->pm_flags & PMF_ON_LADDER))
        {
            hint = HINT_LADDER;
            hintDist = 100;
        }
        else if ((ps->stats[STAT_VKR_FLAGS] & VKRF_LEDGE_IN_REACH) &&
                 !(ps->pm_flags & PMF_ON_LADDER))
        {
            hint = HINT_BAD_USER;
            hintDist = 100;
        }
    }
    else if (tr->entityNum >= 0 && tr->entityNum < MAX_CLIENTS)
    {
        gentity_t* other = &g_entities[tr->entityNum];
        // The team comparison below reads through this pointer, so a slot without a client ends
        // the check.
        if (!other->client)
            return;
        if (other->client->sess.sessionTeam == client->sess.sessionTeam)
        {
            if (ps->stats[STAT_PLAYER_CLASS] == 1 && other->client->ps.pm_type == PM_DEAD &&
                !G_IsInLimbo(other->client))
            {
                hint = HINT_REVIVE;
                hintDist = 48;
            }
        }
        else if (other->client->isCivilian)
        {
            hint = HINT_PLYR_NEUTRAL;
            hintDist = 1024;
        }
    }
    else if (tr->entityNum >= 0 && tr->entityNum < ENTITYNUM_WORLD)
    {
        gentity_t* hit = &g_entities[tr->entityNum];
        if (hit->entstate == STATE_INVISIBLE || hit->entstate == STATE_UNDERCONSTRUCTION)
            return;
        switch (hit->s.eType)
        {
        case ET_MOVER:
            hint = G_MoverHint(hit, ent, &hintDist);
            break;
        case ET_ALARMBOX:
            if (hit->health > 0)
                hint = HINT_ACTIVATE;
            break;
        default:
            break;
        }
        // While zooming, a hint that G_ZoomKeepsHint does not list is dropped, and a kept one may
        // be as far away as the long trace.
        if (zooming && hint != HINT_NONE)
        {
            if (!G_ZoomKeepsHint(hint))
                return;
            hintDist = 8192;
        }
    }
    // Both sides are squared, which saves a root: a limit of 96 admits distSq up to 9216, the edge
    // included.
    if (hint != HINT_NONE && distSq <= hintDist * hintDist)
    {
        ps->serverCursorHint = hint;
        ps->serverCursorHintVal = value;
    }
}

kboolean G_TankIsOccupied(gentity_t* ent)
{
    return ent->tankLink ? ktrue : kfalse;
}

// Needs spawnflag 128, tank entry not disabled, no linked occupant and at least 1 health. The
// player must be a client with no weapon delay running; an entity without a client gets kfalse.
kboolean G_TankIsMountable(gentity_t* ent, gentity_t* other)
{
    if (!(ent->spawnflags & 128) || level.disableTankEnter || G_TankIsOccupied(ent) ||
        ent->health < 1)
        return kfalse;
    return other->client && other->client->ps.weaponDelay == 0 ? ktrue : kfalse;
}
