// The mover frame: each team moves as one, pushing what rides on it or stands in
// its way; a member that cannot move holds the whole team for the frame.
#include <cmath>

#include "g_mover.h"

#include "g_destructibles.h"

// Moves a chain of movers one frame along their trajectories and carries or shoves the entities
// they meet. G_RunMover hands the head of a team to G_MoverTeam, which works out a move and a turn
// for each part; G_MoverPush then moves the part, gathers the entities concerned and calls
// G_TryPushingEntity on them. Old positions go onto the shared pushed stack first, so a part that
// is held can also undo what earlier parts did. The stack is therefore emptied once per team, not
// once per part. After a held frame the trajectories' start times are shifted, so the team goes on
// later from where it was.
typedef struct
{
    gentity_t* ent;
    // For a client this is the player state's origin, which replaces the trajectory base stored
    // first; restoring writes it to both places.
    vec3_t origin;
    vec3_t angles;
    // Filled in and read back only for clients.
    float deltayaw;
} pushed_t;

// Records pile up over all parts of a team, so one entity can have several.
static pushed_t pushed[MAX_GENTITIES * 3];
// Points at the next free record; the valid ones lie below it.
static pushed_t* pushed_p = pushed;
// Counts nested pushes for the entity now being pushed. G_MoverPush clears it before each entity,
// and the limit lets a push reach at most two players deep behind the first entity.
static int pushedStackDepth;
// set while a team moves; a push from elsewhere (tag links) starts its own stack
static kboolean moverTeamMoving;

// a player holding this weapon turns with the mover like a prone one
#define MOVER_WEAPON_TURNS_WITH_PUSHER 60

// the unstick search tries at most this many positions per push
#define MOVER_UNSTICK_MAX_TESTS 512

// AngleVectors gives forward, right and up; negating right makes it left, so the rows form a
// right-handed set of axes. At yaw 90 they are (0,1,0), (-1,0,0) and (0,0,1).
static void Mover_RotationMatrix(const vec3_t angles, vec3_t matrix[3])
{
    AngleVectors(angles, matrix[0], matrix[1], matrix[2]);
    VectorInverse(matrix[1]);
}

// The rows of the rotation matrix are axes, so multiplying by it turns a point backwards. The
// transpose turns it forwards: at yaw 90 it takes (10,0,0) to (0,10,0).
static void Mover_TransposeMatrix(vec3_t matrix[3], vec3_t transpose[3])
{
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++)
            transpose[i][j] = matrix[j][i];
}

static void Mover_RotatePoint(vec3_t point, vec3_t matrix[3])
{
    // The copy is needed because each result overwrites a component that the next products still
    // read.
    vec3_t tvec;
    VectorCopy(point, tvec);
    point[0] = DotProduct(matrix[0], tvec);
    point[1] = DotProduct(matrix[1], tvec);
    point[2] = DotProduct(matrix[2], tvec);
}

// A prone player's legs lie behind him: traced down and then up again, and not
// stuck when the second trace starts inside another player. Leaves in `tr` the
// trace that decides.
static void Mover_TraceProneLegs(gentity_t* ent, int mask, trace_t* tr)
{
    playerState_t* ps = &ent->client->ps;
    float d = g_newbbox.integer ? 1.25f : 1.0f;
    vec3_t mins, maxs;
    VectorScale(playerlegsProneMins, d, mins);
    VectorScale(playerlegsProneMaxs, d, maxs);

    vec3_t forward;
    AngleVectors(ps->viewangles, forward, nullptr, nullptr);
    // Flattened so that looking up or down does not change how far back or how high the legs are
    // tested.
    forward[2] = 0;
    VectorNormalizeFast(forward);

    vec3_t start, end;
    start[0] = ps->origin[0] + d * forward[0] * -32;
    start[1] = ps->origin[1] + d * forward[1] * -32;
    start[2] = ps->origin[2] + 24;
    VectorCopy(start, end);
    // With the player's origin at height 0 the trace runs from 24 down to -21.6.
    end[2] = (float)((kext_t)start[2] - (kext_t)21.6f - (kext_t)24);

    trap_TraceCapsule(tr, start, mins, maxs, end, ent->s.number, mask);
    // A start inside something other than a player ends the test here, and the entity counts as
    // stuck. Player entities have the numbers below MAX_CLIENTS.
    if (!tr->startsolid || tr->entityNum < MAX_CLIENTS)
    {
        vec3_t from, up;
        VectorCopy(tr->endpos, from);
        VectorCopy(tr->endpos, up);
        up[2] += 21.6f;
        trap_TraceCapsule(tr, from, mins, maxs, up, ent->s.number, mask);
        if (tr->startsolid && tr->entityNum < MAX_CLIENTS)
            tr->startsolid = kfalse;
    }
}

// Returns the entity that a trace of no length starts in, or null when the spot is free. It reads
// the player state's origin for clients and the trajectory base for others, not r.currentOrigin,
// so a caller must write those before asking.
gentity_t* G_TestEntityPosition(gentity_t* ent)
{
    int mask = ent->clipmask ? ent->clipmask : CONTENTS_SOLID;
    trace_t tr;

    if (ent->client)
    {
        playerState_t* ps = &ent->client->ps;
        trap_TraceCapsule(&tr, ps->origin, ent->r.mins, ent->r.maxs, ps->origin, ent->s.number,
                          mask);
        // The legs are tested only when the body is free, and their trace then replaces the body's
        // result.
        if (!tr.startsolid && (ps->eFlags & EFL_PRONE))
            Mover_TraceProneLegs(ent, mask, &tr);
    }
    else if (ent->s.eType == ET_MISSILE)
    {
        // The trace passes over the missile's owner, so overlapping the owner does not count as
        // being stuck.
        trap_Trace(&tr, ent->s.pos.trBase, ent->r.mins, ent->r.maxs, ent->s.pos.trBase,
                   ent->r.ownerNum, mask);
    }
    else if (ent->s.eType == ET_CORPSE)
    {
        vec3_t org;
        VectorCopy(ent->s.pos.trBase, org);
        // Only the tested copy is raised by 4; the corpse's stored position stays as it is.
        org[2] += 4;
        trap_Trace(&tr, org, ent->r.mins, ent->r.maxs, org, ent->s.number, mask);
    }
    else
    {
        trap_Trace(&tr, ent->s.pos.trBase, ent->r.mins, ent->r.maxs, ent->s.pos.trBase,
                   ent->s.number, mask);
    }

    // The range check keeps the index inside g_entities; a solid start with a number outside it is
    // reported as free.
    if (tr.startsolid && tr.entityNum >= 0 && tr.entityNum < MAX_GENTITIES)
        return &g_entities[tr.entityNum];
    return nullptr;
}

// Moves the entity as far towards the end as the trace allows. Neither r.currentOrigin nor the
// entity's link is updated here.
static void Mover_TraceTowards(gentity_t* ent, const vec3_t start, const vec3_t end)
{
    int mask = ent->clipmask ? ent->clipmask : CONTENTS_SOLID;
    trace_t tr;
    if (ent->client)
        trap_TraceCapsule(&tr, start, ent->r.mins, ent->r.maxs, end, ent->s.number, mask);
    else
        trap_Trace(&tr, start, ent->r.mins, ent->r.maxs, end, ent->s.number, mask);
    VectorCopy(tr.endpos, ent->s.pos.trBase);
    if (ent->client)
        VectorCopy(tr.endpos, ent->client->ps.origin);
}

// From height 100 with a maxdrop of 64 the entity ends at 36 if nothing is in the way, otherwise
// where the trace stops.
void G_TestEntityDropToFloor(gentity_t* ent, float maxdrop)
{
    vec3_t start, end;
    VectorCopy(ent->client ? ent->client->ps.origin : ent->s.pos.trBase, start);
    VectorCopy(start, end);
    end[2] -= maxdrop;
    Mover_TraceTowards(ent, start, end);
}

void G_TestEntityMoveTowardsPos(gentity_t* ent, vec3_t pos)
{
    vec3_t start;
    VectorCopy(ent->client ? ent->client->ps.origin : ent->s.pos.trBase, start);
    Mover_TraceTowards(ent, start, pos);
}

// Makes r.currentOrigin follow the position that was just accepted. The result is always ktrue so
// that callers can return it directly; linking is left to them.
static kboolean Mover_PushAccepted(gentity_t* check)
{
    if (check->client)
        VectorCopy(check->client->ps.origin, check->r.currentOrigin);
    else
        VectorCopy(check->s.pos.trBase, check->r.currentOrigin);
    return ktrue;
}

// Both copies are written because G_TestEntityPosition reads a different one for clients than for
// other entities.
static void Mover_PlaceAt(gentity_t* check, const vec3_t pos)
{
    VectorCopy(pos, check->s.pos.trBase);
    if (check->client)
        VectorCopy(pos, check->client->ps.origin);
}

// Tries free spots around a position the push left the entity stuck in: z first,
// then x and y in growing steps of 4, within the entity's half width. A wide entity
// would need (h/2)^3 x 8 traces, so the search stops after a fixed number of tests.
static kboolean Mover_UnstickSearch(gentity_t* check)
{
    vec3_t p;
    VectorCopy(check->client ? check->client->ps.origin : check->s.pos.trBase, p);
    int tests = 0;
    for (int zi = 0;; zi++)
    {
        // Gives 0, -4, 4, -8, 8 and so on. The size never shrinks, so the first value out of range
        // can end the loop.
        int z = (zi == 0) ? 0 : ((zi + 1) / 2) * 4 * ((zi & 1) ? -1 : 1);
        if (std::fabs((double)z) >= (double)check->r.maxs[0] * 0.5)
            break;
        for (int xi = 0;; xi++)
        {
            // Gives -4, 4, -8, 8 and so on, without 0, as does y below; each candidate is thus
            // shifted in both x and y. With maxs[0] of 18 the limit is 9, which makes 5 heights
            // times 4 times 4, or 80 spots.
            int x = ((xi + 2) / 2) * 4 * ((xi & 1) ? 1 : -1);
            if (std::fabs((double)x) >= (double)check->r.maxs[0] * 0.5)
                break;
            for (int yi = 0;; yi++)
            {
                int y = ((yi + 2) / 2) * 4 * ((yi & 1) ? 1 : -1);
                if (std::fabs((double)y) >= (double)check->r.maxs[0] * 0.5)
                    break;
                if (++tests > MOVER_UNSTICK_MAX_TESTS)
                {
                    // Back to the stuck position, not the one before the push; G_TryPushingEntity
                    // undoes the push itself.
                    Mover_PlaceAt(check, p);
                    return kfalse;
                }
                vec3_t candidate = {p[0] + x, p[1] + y, p[2] + z};
                Mover_PlaceAt(check, candidate);
                if (!G_TestEntityPosition(check))
                    return Mover_PushAccepted(check);
            }
        }
    }
    Mover_PlaceAt(check, p);
    return kfalse;
}

// Returns ktrue when the entity was pushed, nudged free, or can stay where it was, and kfalse when
// even its old place is now blocked. The pusher must already be linked at its new position, since
// the tests run against it. Linking the entity is up to the caller.
kboolean G_TryPushingEntity(gentity_t* check, gentity_t* pusher, vec3_t move, vec3_t amove)
{
    // Such a pusher moves only what stands on it. Refusing before a record is made leaves nothing
    // to undo.
    if ((pusher->s.eFlags & EFL_STOP_ON_CONTACT) && check->s.groundEntityNum != pusher->s.number)
        return kfalse;

    if (pushed_p > &pushed[MAX_GENTITIES])
        G_Error("pushed_p > &pushed[MAX_GENTITIES]");
    // a nested push adds its own records above this one
    pushed_t* own = pushed_p;
    pushed_p->ent = check;
    VectorCopy(check->s.pos.trBase, pushed_p->origin);
    VectorCopy(check->s.apos.trBase, pushed_p->angles);
    if (check->client)
    {
        pushed_p->deltayaw = (float)check->client->ps.delta_angles[YAW];
        VectorCopy(check->client->ps.origin, pushed_p->origin);
    }
    pushed_p++;

    VectorAdd(check->s.pos.trBase, move, check->s.pos.trBase);
    if (check->client && ((check->client->ps.eFlags & EFL_PRONE) ||
                          check->s.weapon == MOVER_WEAPON_TURNS_WITH_PUSHER))
    {
        // the turn as an unsigned 16-bit angle added to the whole value, which wraps
        int yaw = G_TruncateToInt(amove[YAW] * 65536.0f / 360.0f);
        // A turn of 90 degrees adds 16384. One of -90 becomes 49152 as an unsigned short, which is
        // the same angle in a circle of 65536.
        check->client->ps.delta_angles[YAW] =
            (int)((unsigned)check->client->ps.delta_angles[YAW] + (unsigned short)yaw);
    }

    vec3_t rotation[3], transpose[3];
    Mover_RotationMatrix(amove, rotation);
    Mover_TransposeMatrix(rotation, transpose);
    vec3_t org, org2, move2;
    if (check->client)
        VectorSubtract(check->client->ps.origin, pusher->r.currentOrigin, org);
    else
        VectorSubtract(check->s.pos.trBase, pusher->r.currentOrigin, org);
    VectorCopy(org, org2);
    // Finds how far the turn alone carries the entity around the pusher's origin: an offset of
    // (10,0,0) turned by 90 degrees becomes (0,10,0), so move2 is (-10,10,0).
    Mover_RotatePoint(org2, transpose);
    VectorSubtract(org2, org, move2);
    VectorAdd(check->s.pos.trBase, move2, check->s.pos.trBase);
    if (check->client)
    {
        VectorAdd(check->client->ps.origin, move, check->client->ps.origin);
        VectorAdd(check->client->ps.origin, move2, check->client->ps.origin);
    }

    // pushed off an edge, maybe: -1 lets items and props fall
    if (check->s.groundEntityNum != pusher->s.number)
        check->s.groundEntityNum = -1;

    gentity_t* block = G_TestEntityPosition(check);
    if (!block)
        return Mover_PushAccepted(check);

    // A player in the way is given the same move and turn; if that works, the entity keeps its new
    // place without a second test.
    if (block->client && block != check)
    {
        if (pushedStackDepth <= 1)
        {
            pushedStackDepth++;
            if (G_TryPushingEntity(block, pusher, move, amove))
                return Mover_PushAccepted(check);
            // Taken back only after a failed nested push. After a success the count stays raised
            // until G_MoverPush clears it for the next entity.
            pushedStackDepth--;
        }
    }

    // The search steps by 4 and stays below half of maxs[0], so at a half of 4 or less it would
    // have no spot to try.
    if (check->r.maxs[0] * 0.5 > 4 && Mover_UnstickSearch(check))
        return ktrue;

    // Last resort: the old position. If the moved pusher does not overlap it, the entity can
    // simply be left behind, as when a wall stops a rider at the edge of a platform.
    VectorCopy(own->origin, check->s.pos.trBase);
    if (check->client)
        VectorCopy(own->origin, check->client->ps.origin);
    VectorCopy(own->angles, check->s.apos.trBase);
    if (!G_TestEntityPosition(check))
    {
        check->s.groundEntityNum = -1;
        // Only the top record may be dropped. With records of nested pushes above it, this one has
        // to stay, or those would be lost to a later restore.
        if (own == pushed_p - 1)
            pushed_p--;
        return ktrue;
    }
    return kfalse;
}

// A mover that merely stands at an angle counts too, not just one that turns in this frame.
static kboolean Mover_IsRotated(const gentity_t* pusher, const vec3_t amove)
{
    return (pusher->r.currentAngles[0] || pusher->r.currentAngles[1] ||
            pusher->r.currentAngles[2] || amove[0] || amove[1] || amove[2])
               ? ktrue
               : kfalse;
}

// whether the entity may be pushed at all, and whether a landmine in the way goes off
static kboolean Mover_Pushable(gentity_t* check, gentity_t* pusher)
{
    // Called for entities from the coarse box listing, before the finer overlap test in
    // G_MoverPush.
    if (check->s.eType == ET_ALARMBOX)
        return kfalse;
    if (check->s.eType == ET_PROP && check->isProp)
        return kfalse;
    if (check->s.eType == ET_PLAYER && check->client &&
        ((check->client->ps.eFlags & EFL_TAG_CONNECTED) || check->client->ps.pm_type == PM_NOCLIP))
        return kfalse;
    // A missile is carried only while it rests on this pusher; otherwise it is left out, whether
    // or not it is a mine that goes off.
    if (check->s.eType == ET_MISSILE && check->s.groundEntityNum != pusher->s.number)
    {
        if (check->methodOfDeath == MOD_LANDMINE && check->s.teamNum <= 3)
            LandMineTrigger(check);
        return kfalse;
    }
    // Types other than items, players and missiles need physicsObject to be moved.
    if (check->s.eType != ET_ITEM && check->s.eType != ET_PLAYER && check->s.eType != ET_MISSILE &&
        !check->physicsObject)
        return kfalse;
    return ktrue;
}

static void Mover_RestorePushed(void)
{
    // Newest first, so that an entity recorded twice ends at its oldest position: moved from 0 to
    // 8 by one part and to 16 by the next, it goes back to 8 and then to 0.
    for (pushed_t* p = pushed_p - 1; p >= pushed; p--)
    {
        VectorCopy(p->origin, p->ent->s.pos.trBase);
        VectorCopy(p->angles, p->ent->s.apos.trBase);
        if (p->ent->client)
        {
            p->ent->client->ps.delta_angles[YAW] = G_TruncateToInt(p->deltayaw);
            VectorCopy(p->origin, p->ent->client->ps.origin);
        }
    }
}

// On failure the obstacle is set and the pushed entities are put back, but the pusher itself stays
// at its new position. G_MoverTeam has to compute the old one again.
kboolean G_MoverPush(gentity_t* pusher, vec3_t move, vec3_t amove, gentity_t** obstacle)
{
    *obstacle = nullptr;
    if (!moverTeamMoving)
        pushed_p = pushed;

    vec3_t mins, maxs, totalMins, totalMaxs;
    if (Mover_IsRotated(pusher, amove))
    {
        // A sphere around the origin covers the mover at any angle, so the box built from it holds
        // before, during and after the turn.
        float radius = RadiusFromBounds(pusher->r.mins, pusher->r.maxs);
        for (int i = 0; i < 3; i++)
        {
            mins[i] = pusher->r.currentOrigin[i] + move[i] - radius;
            maxs[i] = pusher->r.currentOrigin[i] + move[i] + radius;
            // mins and maxs are the box at the destination; taking the move off again gives the
            // box at the start.
            totalMins[i] = mins[i] - move[i];
            totalMaxs[i] = maxs[i] - move[i];
        }
    }
    else
    {
        for (int i = 0; i < 3; i++)
        {
            mins[i] = pusher->r.absmin[i] + move[i];
            maxs[i] = pusher->r.absmax[i] + move[i];
        }
        VectorCopy(pusher->r.absmin, totalMins);
        VectorCopy(pusher->r.absmax, totalMaxs);
    }
    for (int i = 0; i < 3; i++)
    {
        // Stretches the start box over the path: from 0 to 64 with a move of 8 it becomes 0 to 72,
        // with a move of -8 it becomes -8 to 64.
        if (move[i] > 0)
            totalMaxs[i] += move[i];
        else
            totalMins[i] += move[i];
    }

    trap_UnlinkEntity(pusher);
    static int listedEntities[MAX_GENTITIES];
    int listed = trap_EntitiesInBox(totalMins, totalMaxs, listedEntities, MAX_GENTITIES);
    if (listed > MAX_GENTITIES)
        listed = MAX_GENTITIES;
    // The pusher goes to its destination before anything is tested, so that G_TestEntityPosition
    // finds what it would now overlap.
    VectorAdd(pusher->r.currentOrigin, move, pusher->r.currentOrigin);
    VectorAdd(pusher->r.currentAngles, amove, pusher->r.currentAngles);
    trap_LinkEntity(pusher);

    static gentity_t* moveList[MAX_GENTITIES];
    int moveCount = 0;
    for (int e = 0; e < listed; e++)
    {
        int n = listedEntities[e];
        if (n < 0 || n >= MAX_GENTITIES)
            continue;
        gentity_t* check = &g_entities[n];
        if (!check->inuse || check == pusher || !Mover_Pushable(check, pusher))
            continue;
        // Riders are taken without a test. Others must overlap the destination box and be stuck in
        // this very pusher; faces that only touch do not count.
        if (check->s.groundEntityNum != pusher->s.number)
        {
            kboolean overlaps = ktrue;
            for (int i = 0; i < 3; i++)
                if (check->r.absmin[i] >= maxs[i] || check->r.absmax[i] <= mins[i])
                    overlaps = kfalse;
            if (!overlaps || G_TestEntityPosition(check) != pusher)
                continue;
        }
        moveList[moveCount++] = check;
    }

    // All are unlinked first so that those still waiting do not block the ones being pushed. Each
    // is linked again once it has been placed, and later ones then meet it.
    for (int e = 0; e < moveCount; e++)
        trap_UnlinkEntity(moveList[e]);

    for (int e = 0; e < moveCount; e++)
    {
        gentity_t* check = moveList[e];
        pushedStackDepth = 0;
        if (G_TryPushingEntity(check, pusher, move, amove))
        {
            trap_LinkEntity(check);
            continue;
        }
        // A mover on a sine path is not held up: what it cannot push is crushed, and the loop goes
        // on.
        if (pusher->s.pos.trType == TR_SINE || pusher->s.apos.trType == TR_SINE)
        {
            G_Damage(check, pusher, pusher, nullptr, nullptr, 99999, 0, MOD_CRUSH);
            continue;
        }
        *obstacle = check;
        Mover_RestorePushed();
        for (int k = 0; k < moveCount; k++)
            trap_LinkEntity(moveList[k]);
        return kfalse;
    }

    for (int e = 0; e < moveCount; e++)
        trap_LinkEntity(moveList[e]);
    return ktrue;
}

void G_MoverTeam(gentity_t* ent)
{
    gentity_t* obstacle = nullptr;
    gentity_t* part;
    pushed_p = pushed;
    // Keeps G_MoverPush from emptying the stack between parts, which would make the pushes of
    // earlier parts impossible to undo.
    moverTeamMoving = ktrue;
    for (part = ent; part; part = part->teamchain)
    {
        vec3_t origin, angles, move, amove;
        BG_EvaluateTrajectory(&part->s.pos, level.time, origin, kfalse, ent->s.effect2Time);
        BG_EvaluateTrajectory(&part->s.apos, level.time, angles, ktrue, ent->s.effect2Time);
        VectorSubtract(origin, part->r.currentOrigin, move);
        VectorSubtract(angles, part->r.currentAngles, amove);
        // Leaving the loop early keeps part non-null, which is how the code below knows that the
        // team was held.
        if (!G_MoverPush(part, move, amove, &obstacle))
            break;
    }
    moverTeamMoving = kfalse;

    if (part)
    {
        for (part = ent; part; part = part->teamchain)
        {
            // Shifting the start by the frame's length freezes the motion: a start of 1000 with
            // the clock going from 1500 to 1550 becomes 1050, so 500 ms have still passed. The
            // whole team is shifted, including parts that were not tried, so that it stays
            // together.
            part->s.pos.trTime += level.time - level.previousTime;
            part->s.apos.trTime += level.time - level.previousTime;
            BG_EvaluateTrajectory(&part->s.pos, level.time, part->r.currentOrigin, kfalse,
                                  ent->s.effect2Time);
            BG_EvaluateTrajectory(&part->s.apos, level.time, part->r.currentAngles, ktrue,
                                  ent->s.effect2Time);
            trap_LinkEntity(part);
        }
        if (ent->blocked)
            ent->blocked(ent, obstacle);
        return;
    }

    for (part = ent; part; part = part->teamchain)
    {
        if (!part->reached)
            continue;
        // A leg that began at 1000 and lasts 500 is over from 1500 on. The else below limits a
        // part to one reached call per frame, even when its move and its turn end together.
        if (part->s.pos.trType == TR_LINEAR_STOP &&
            G_WrapTimeSince(level.time, part->s.pos.trTime) >= part->s.pos.trDuration)
            part->reached(part);
        else if (part->s.apos.trType == TR_LINEAR_STOP &&
                 G_WrapTimeSince(level.time, part->s.apos.trTime) >= part->s.apos.trDuration)
            part->reached(part);
    }
}

void G_RunMover(gentity_t* ent)
{
    // Members other than the head are moved through the head's teamchain; running them here as
    // well would move them twice.
    if (ent->flags & FL_TEAMSLAVE)
    {
        if (ent->r.linked && ent->classname &&
            (!strcmp(ent->classname, "func_tramcar") || !strcmp(ent->classname, "func_rotating")))
            trap_UnlinkEntity(ent);
        return;
    }

    if (ent->s.pos.trType != TR_STATIONARY || ent->s.apos.trType != TR_STATIONARY)
    {
        if (level.match_pause)
            ent->s.pos.trTime += level.time - level.previousTime;
        else
            G_MoverTeam(ent);
    }

    // Runs for standing movers too; a train waiting at a corner needs its think to set off again.
    G_RunThink(ent);
}
