// The binary and trinary mover state machine: trajectories per state, sounds per
// transition, returns, teams kept in step, uses and blocked reversals.
#include <climits>
#include <cmath>
#include <cstring>

#include "g_mover.h"

// Drives doors and other movers between rest positions by writing trajectories into s.pos for
// sliding and s.apos for rotation. A use starts or reverses a move for the team, SetMoverState
// turns the new state into a trajectory, and the reached callback settles the mover and may set a
// think that sends it back later. The blocked handlers turn a move round by backdating the start
// of the opposite leg. The init functions must run first, because they choose the callbacks and
// set the durations that later legs divide by. Team walks follow teamchain from the entity they
// are given, so the use functions climb to the team master before starting one.
void G_MoverPlaySound(gentity_t* ent, int soundIndex)
{
    G_AddEvent(ent, EV_GENERAL_SOUND, soundIndex);
}

// An entity with no teammaster counts as its own master. The callers use this so that a slave's
// arrival does not shut the area portal for the team.
static kboolean Mover_IsOwnMaster(const gentity_t* ent)
{
    return (!ent->teammaster || ent->teammaster == ent) ? ktrue : kfalse;
}

// a linear leg from `from` to `to` over `duration` ms; no leg divides by zero
static void Mover_SetLinearLeg(trajectory_t* tr, const vec3_t from, const vec3_t to, int duration)
{
    tr->trType = TR_LINEAR_STOP;
    tr->trDuration = duration;
    VectorCopy(from, tr->trBase);
    vec3_t delta;
    VectorSubtract(to, from, delta);
    // trDelta is in units per second while duration is in milliseconds: 64 units over 500 ms gives
    // 128. With a zero duration the delta is cleared and the mover stays at `from`.
    if (duration > 0)
    {
        for (int i = 0; i < 3; i++)
            tr->trDelta[i] = delta[i] * 1000.0f / duration;
    }
    else
        VectorClear(tr->trDelta);
}

static void Mover_SetRotation(gentity_t* ent, kboolean opening)
{
    trajectory_t* tr = &ent->s.apos;
    tr->trType = TR_LINEAR_STOP;
    int duration = ent->gDuration;
    // Relies on gDuration being at least 1, which both init functions enforce.
    float factor = 1000.0f / ent->gDuration;
    // A kick counts only while opening, where it also wins over a soft activation; a soft one
    // slows both directions. For 90 degrees and a gDuration of 1000, a kick gives 500 ms at 180
    // degrees per second and a soft move 2000 ms at 45, so both still cover 90 degrees.
    if (opening && (ent->flags & FL_KICKACTIVATE))
    {
        duration = (int)(ent->gDuration * 0.5f);
        factor = 2000.0f / ent->gDuration;
    }
    else if (ent->flags & FL_SOFTACTIVATE)
    {
        duration = ent->gDuration * 2;
        factor = 500.0f / ent->gDuration;
    }
    tr->trDuration = duration;
    if (opening)
    {
        // Closed is angle zero on every axis and open is rotate times angle, so closing starts
        // from the open angle with a negated rate.
        VectorClear(tr->trBase);
        VectorScale(ent->rotate, ent->angle * factor, tr->trDelta);
    }
    else
    {
        VectorScale(ent->rotate, ent->angle, tr->trBase);
        VectorScale(ent->rotate, ent->angle, tr->trDelta);
        VectorScale(tr->trDelta, -factor, tr->trDelta);
    }
}

static void Mover_TellNavigation(gentity_t* ent)
{
    if (ent->classname && !strncmp(ent->classname, "func_door", 9))
    {
        kboolean closed =
            (ent->moverState == MOVER_POS1 || ent->moverState == MOVER_POS1ROTATE) ? ktrue : kfalse;
        // An open or moving door, or one with neither key nor allowteams, does not block
        // navigation. The prefix match above brings func_door_rotating in here too.
        if ((!ent->key && !ent->allowteams) || !closed)
        {
            G_SetAASBlockingEntity(ent, 0);
        }
        else if (ent->allowteams)
        {
            // allowteams takes precedence over key. Its bits combine: 3 gives 32 | 64 = 96, and 7
            // gives 288 | 192 = 480. If neither bit 1 nor bit 2 is set, no new blocking value is
            // passed on.
            int t = ent->allowteams;
            if (t & 2)
                G_SetAASBlockingEntity(ent,
                                       ((t & 1) ? ((t & 4) ? 288 : 32) : 0) | ((t & 4) ? 192 : 64));
            else if (t & 1)
                G_SetAASBlockingEntity(ent, (t & 4) ? 288 : 32);
            else if (g_cheats.integer)
                G_Printf("WARNING: %s at %s has allowteams flag, but no spawnflags to define "
                         "which team is allowed\n",
                         ent->classname, vtos(ent->r.absmin));
        }
        else
        {
            G_SetAASBlockingEntity(ent, 1);
        }
        return;
    }
    G_SetAASBlockingEntity(ent, (ent->AASblocking && ent->s.pos.trType == TR_STATIONARY) ? 1 : 0);
}

// Changes one entity only; MatchTeam does the same for a chain. The time is the start of the
// trajectory and may lie in the past, which is how reversals resume partway along a leg.
void SetMoverState(gentity_t* ent, moverState_t moverState, int time)
{
    ent->moverState = moverState;
    ent->s.pos.trTime = time;
    ent->s.apos.trTime = time;

    switch (moverState)
    {
    case MOVER_POS1:
        VectorCopy(ent->pos1, ent->s.pos.trBase);
        ent->s.pos.trType = TR_STATIONARY;
        ent->active = kfalse;
        break;
    case MOVER_POS2:
        VectorCopy(ent->pos2, ent->s.pos.trBase);
        ent->s.pos.trType = TR_STATIONARY;
        break;
    case MOVER_POS3:
        VectorCopy(ent->pos3, ent->s.pos.trBase);
        ent->s.pos.trType = TR_STATIONARY;
        break;
    case MOVER_1TO2:
        Mover_SetLinearLeg(&ent->s.pos, ent->pos1, ent->pos2, ent->gDuration);
        break;
    case MOVER_2TO1:
        // Only this leg uses the separate closing duration, and only when closespeed is set.
        Mover_SetLinearLeg(&ent->s.pos, ent->pos2, ent->pos1,
                           ent->closespeed ? ent->gDurationBack : ent->gDuration);
        break;
    case MOVER_2TO3:
        // The legs to and from pos3 reuse the trDuration left by the previous leg, since the rest
        // states do not touch it. They therefore take as long as that leg did, whatever the
        // distance.
        Mover_SetLinearLeg(&ent->s.pos, ent->pos2, ent->pos3, ent->s.pos.trDuration);
        break;
    case MOVER_3TO2:
        Mover_SetLinearLeg(&ent->s.pos, ent->pos3, ent->pos2, ent->s.pos.trDuration);
        break;
    case MOVER_POS1ROTATE:
    case MOVER_POS2ROTATE:
        // The resting angle is whatever r.currentAngles holds, so that must be up to date before a
        // rotating mover is put to rest. Nothing in this function evaluates s.apos.
        VectorCopy(ent->r.currentAngles, ent->s.apos.trBase);
        ent->s.apos.trType = TR_STATIONARY;
        break;
    case MOVER_1TO2ROTATE:
        Mover_SetRotation(ent, ktrue);
        if (ent->flags & FL_TOGGLE)
            ent->active = kfalse;
        break;
    case MOVER_2TO1ROTATE:
        Mover_SetRotation(ent, kfalse);
        ent->active = kfalse;
        break;
    }

    BG_EvaluateTrajectory(&ent->s.pos, level.time, ent->r.currentOrigin, kfalse,
                          ent->s.effect2Time);
    // An entity that is not sent to clients and has no contents is neither linked nor reported to
    // navigation.
    if ((ent->r.svFlags & SVF_NOCLIENT) && !ent->r.contents)
        return;
    trap_LinkEntity(ent);
    Mover_TellNavigation(ent);
}

// Flags are only added: a source without them does not clear them on the target. It is used both
// downwards, from leader to slaves, and upwards, from a used slave to its master.
static void Mover_CopyActivation(const gentity_t* from, gentity_t* to)
{
    if (from->flags & FL_KICKACTIVATE)
        to->flags |= FL_KICKACTIVATE;
    if (from->flags & FL_SOFTACTIVATE)
        to->flags |= FL_SOFTACTIVATE;
}

void MatchTeam(gentity_t* teamLeader, int moverState, int time)
{
    for (gentity_t* slave = teamLeader; slave; slave = slave->teamchain)
    {
        // The flags must be copied before the state is set, because Mover_SetRotation reads them
        // to choose the duration. Otherwise a kicked leader could take 500 ms while its slave took
        // 1000.
        Mover_CopyActivation(teamLeader, slave);
        SetMoverState(slave, (moverState_t)moverState, time);
    }
}

void MatchTeamReverseAngleOnSlaves(gentity_t* teamLeader, int moverState, int time)
{
    for (gentity_t* slave = teamLeader; slave; slave = slave->teamchain)
    {
        // The sign change persists, so closing later starts from the reversed open angle and still
        // ends at zero. An angle of 90 becomes -90, and a second reversed opening makes it 90
        // again.
        slave->angle = -slave->angle;
        Mover_CopyActivation(teamLeader, slave);
        SetMoverState(slave, (moverState_t)moverState, time);
    }
}

void Think_MatchTeam(gentity_t* ent)
{
    // Issues the leader's current state again with a start time of now, so a leg in progress
    // begins afresh for the whole chain.
    MatchTeam(ent, ent->moverState, level.time);
}

void ReturnToPos1(gentity_t* ent)
{
    MatchTeam(ent, MOVER_2TO1, level.time);
    G_MoverPlaySound(ent, ent->sound2to1);
    // sound3to2 serves as the loop for closing, just as sound2to3 is the loop for opening in
    // Mover_StartOpening.
    ent->s.loopSound = ent->sound3to2;
}

void ReturnToPos1Rotate(gentity_t* ent)
{
    MatchTeam(ent, MOVER_2TO1ROTATE, level.time);
    G_MoverPlaySound(ent, (ent->flags & FL_SOFTACTIVATE) ? ent->soundSoftclose : ent->sound2to1);
    ent->s.loopSound = ent->sound3to2;
}

void ReturnToPos2(gentity_t* ent)
{
    MatchTeam(ent, MOVER_3TO2, level.time);
    ent->s.loopSound = ent->soundLoop;
    G_MoverPlaySound(ent, ent->sound3to2);
}

void GotoPos3(gentity_t* ent)
{
    MatchTeam(ent, MOVER_2TO3, level.time);
    ent->s.loopSound = ent->soundLoop;
    G_MoverPlaySound(ent, ent->sound2to3);
}

static void Mover_UseTargetsAtEnd(gentity_t* ent)
{
    // Falls back to the mover itself, so targets are fired with a non-null activator.
    if (!ent->activator)
        ent->activator = ent;
    G_UseTargets(ent, ent->activator);
}

void Reached_BinaryMover(gentity_t* ent)
{
    kboolean quiet = (ent->flags & FL_SOFTACTIVATE) ? ktrue : kfalse;
    ent->s.loopSound = 0;

    switch (ent->moverState)
    {
    case MOVER_1TO2:
        SetMoverState(ent, MOVER_POS2, level.time);
        G_MoverPlaySound(ent, quiet ? ent->soundSoftendo : ent->soundPos2);
        Mover_UseTargetsAtEnd(ent);
        ent->think = ReturnToPos1;
        // A toggled mover gets no timer and rests open until a use schedules the think set above.
        // With MOVER_WAIT_FOREVER the timer is left as it was.
        if (ent->flags & FL_TOGGLE)
            ent->nextthink = 0;
        else if (ent->wait != MOVER_WAIT_FOREVER)
            ent->nextthink = level.time + (int)ent->wait;
        break;
    case MOVER_2TO1:
        SetMoverState(ent, MOVER_POS1, level.time);
        G_MoverPlaySound(ent, quiet ? ent->soundSoftendc : ent->soundPos1);
        // The portal is shut only once the mover is fully closed, because the gap can be seen
        // through for the whole move.
        if (Mover_IsOwnMaster(ent))
            trap_AdjustAreaPortalState(ent, kfalse);
        break;
    case MOVER_1TO2ROTATE:
        SetMoverState(ent, MOVER_POS2ROTATE, level.time);
        G_MoverPlaySound(ent, quiet ? ent->soundSoftendo : ent->soundPos2);
        Mover_UseTargetsAtEnd(ent);
        ent->think = ReturnToPos1Rotate;
        ent->nextthink = (ent->flags & FL_TOGGLE) ? 0 : level.time + (int)ent->wait;
        break;
    case MOVER_2TO1ROTATE:
        SetMoverState(ent, MOVER_POS1ROTATE, level.time);
        G_MoverPlaySound(ent, quiet ? ent->soundSoftendc : ent->soundPos1);
        // A soft activation lasts through opening and closing and ends here, after the quiet flag
        // has been read for the closing sound. The kick test below looks at the new state, already
        // set by this switch.
        ent->flags &= ~FL_SOFTACTIVATE;
        if (Mover_IsOwnMaster(ent))
            trap_AdjustAreaPortalState(ent, kfalse);
        break;
    default:
        G_Error("Reached_BinaryMover: bad moverState");
    }

    // a fast opening lasts one move, except for a toggled mover now resting open
    if (!((ent->flags & FL_TOGGLE) &&
          (ent->moverState == MOVER_POS2 || ent->moverState == MOVER_POS2ROTATE)))
        ent->flags &= ~FL_KICKACTIVATE;
}

// opens a closed rotating door away from the user standing in its way
static void Mover_OpenReversed(gentity_t* ent, kboolean silent, int startSound, int loopSound)
{
    // The angle is negated for the whole team, not just the door that was used, so linked doors
    // all change direction together.
    MatchTeamReverseAngleOnSlaves(ent, MOVER_1TO2ROTATE, G_WrapTime(level.time, 50));
    if (!silent)
    {
        G_MoverPlaySound(ent, startSound);
        ent->s.loopSound = loopSound;
    }
    else
    {
        ent->s.loopSound = 0;
    }
}

static void Mover_StartOpening(gentity_t* ent, int state, kboolean silent, int startSound)
{
    MatchTeam(ent, state, G_WrapTime(level.time, 50));
    if (!silent)
    {
        G_MoverPlaySound(ent, startSound);
        ent->s.loopSound = ent->sound2to3;
    }
    else
    {
        ent->s.loopSound = 0;
    }
}

void Use_BinaryMover(gentity_t* ent, gentity_t* other, gentity_t* activator)
{
    // Climbs to the master so the later team walk starts at the head of the chain. The activation
    // flags go up with it, so a kick or soft use of a slave applies to the whole team.
    while ((ent->flags & FL_TEAMSLAVE) && ent->teammaster && ent->teammaster != ent)
    {
        Mover_CopyActivation(ent, ent->teammaster);
        ent = ent->teammaster;
    }

    kboolean quiet = (ent->flags & FL_SOFTACTIVATE) ? ktrue : kfalse;
    // Uses during the first 4000 ms of level time make no start sound or loop, and neither do soft
    // ones.
    kboolean silent = (quiet || level.time <= 4000) ? ktrue : kfalse;

    // The direction is chosen only while the door is closed; a door already open or moving keeps
    // its current one.
    if ((ent->moverState == MOVER_POS1ROTATE || ent->moverState == MOVER_POS1) &&
        IsBinaryMoverBlocked(ent, other, activator))
    {
        Mover_OpenReversed(ent, silent, quiet ? ent->soundSoftopen : ent->sound1to2,
                           ent->sound2to3);
        if (Mover_IsOwnMaster(ent))
            trap_AdjustAreaPortalState(ent, ktrue);
        return;
    }

    ent->activator = activator;

    // With a wait of -1 and a count of 1, this use only clears the count and moves nothing. The
    // next use finds a count of 0 and goes on to the switch.
    if (ent->nextTrain && ent->nextTrain->wait == -1 && ent->nextTrain->count == 1)
    {
        ent->nextTrain->count = 0;
        return;
    }

    // Cases that break have started an opening and go on to open the portal. The others return,
    // since the portal was opened when the move began and is shut only on full closure.
    switch (ent->moverState)
    {
    case MOVER_POS1:
        Mover_StartOpening(ent, MOVER_1TO2, silent, ent->sound1to2);
        break;
    case MOVER_POS2:
        // A toggled mover is told to close shortly. Otherwise the wait starts over: with a wait of
        // 2000, a use 1500 ms after arrival puts closing off until 3500 ms after it.
        if (ent->flags & FL_TOGGLE)
            ent->nextthink = G_WrapTime(level.time, 50);
        else if (ent->wait != MOVER_WAIT_FOREVER)
            ent->nextthink = level.time + (int)ent->wait;
        return;
    case MOVER_1TO2:
        // A null blocker skips the removal and damage steps, leaving just the reversal.
        Blocked_Door(ent, nullptr);
        if (!silent)
            G_MoverPlaySound(ent, ent->sound2to1);
        return;
    case MOVER_2TO1:
        Blocked_Door(ent, nullptr);
        if (!silent)
            G_MoverPlaySound(ent, ent->sound1to2);
        return;
    case MOVER_POS1ROTATE:
        Mover_StartOpening(ent, MOVER_1TO2ROTATE, silent,
                           quiet ? ent->soundSoftopen : ent->sound1to2);
        break;
    case MOVER_POS2ROTATE:
        ent->nextthink = level.time + ((ent->flags & FL_TOGGLE) ? 50 : (int)ent->wait);
        return;
    case MOVER_1TO2ROTATE:
        Blocked_DoorRotate(ent, nullptr);
        if (!silent)
            G_MoverPlaySound(ent, quiet ? ent->soundSoftclose : ent->sound2to1);
        return;
    case MOVER_2TO1ROTATE:
        Blocked_DoorRotate(ent, nullptr);
        if (!silent)
            G_MoverPlaySound(ent, ent->sound1to2);
        return;
    default:
        return;
    }

    if (Mover_IsOwnMaster(ent))
        trap_AdjustAreaPortalState(ent, ktrue);
}

// a moving trinary mover goes back from the point it reached
static void Mover_ReverseInPlace(gentity_t* ent, moverState_t state, int sound)
{
    int total = ent->s.pos.trDuration;
    int partial = level.time - ent->s.pos.trTime;
    // Without the cap, a mover past its end but not yet settled would get a start time in the
    // future.
    if (partial > total)
        partial = total;
    // Backdates the opposite leg by the part already undone. With a total of 1000 and 300 ms
    // travelled, the start is 700 ms ago, leaving 300 ms to go back. The point matches when both
    // legs last equally long.
    MatchTeam(ent, state, level.time - (total - partial));
    G_MoverPlaySound(ent, sound);
}

void Use_TrinaryMover(gentity_t* ent, gentity_t* other, gentity_t* activator)
{
    // Unlike Use_BinaryMover, this climb does not pass the kick and soft flags up to the master.
    gentity_t* master = ent;
    while ((master->flags & FL_TEAMSLAVE) && master->teammaster && master->teammaster != master)
        master = master->teammaster;
    if (IsBinaryMoverBlocked(master, other, activator))
    {
        MatchTeamReverseAngleOnSlaves(master, MOVER_1TO2ROTATE, G_WrapTime(level.time, 50));
        G_MoverPlaySound(master, master->sound1to2);
        master->s.loopSound = master->soundLoop;
        if (Mover_IsOwnMaster(master))
            trap_AdjustAreaPortalState(master, ktrue);
        return;
    }
    ent = master;
    ent->activator = activator;

    switch (ent->moverState)
    {
    case MOVER_POS1:
        MatchTeam(ent, MOVER_1TO2, G_WrapTime(level.time, 50));
        G_MoverPlaySound(ent, ent->sound1to2);
        ent->s.loopSound = ent->soundLoop;
        if (Mover_IsOwnMaster(ent))
            trap_AdjustAreaPortalState(ent, ktrue);
        break;
    case MOVER_POS2:
        MatchTeam(ent, MOVER_2TO3, G_WrapTime(level.time, 50));
        G_MoverPlaySound(ent, ent->sound2to3);
        ent->s.loopSound = ent->soundLoop;
        break;
    case MOVER_POS3:
        // A use at the far position restarts the wait before the return.
        if (ent->wait != MOVER_WAIT_FOREVER)
            ent->nextthink = level.time + (int)ent->wait;
        break;
    case MOVER_1TO2:
        Mover_ReverseInPlace(ent, MOVER_2TO1,
                             (ent->flags & FL_SOFTACTIVATE) ? ent->soundSoftclose : ent->sound2to1);
        break;
    case MOVER_2TO1:
        Mover_ReverseInPlace(ent, MOVER_1TO2, ent->sound1to2);
        break;
    case MOVER_2TO3:
        Mover_ReverseInPlace(ent, MOVER_3TO2, ent->sound3to2);
        break;
    case MOVER_3TO2:
        Mover_ReverseInPlace(ent, MOVER_2TO3, ent->sound2to3);
        break;
    default:
        break;
    }
}

void Reached_TrinaryMover(gentity_t* ent)
{
    // A trinary mover keeps its loop sound at its stops, where a binary one goes silent.
    ent->s.loopSound = ent->soundLoop;
    switch (ent->moverState)
    {
    case MOVER_1TO2:
        SetMoverState(ent, MOVER_POS2, level.time);
        G_MoverPlaySound(ent, ent->soundPos2);
        // MOVER_POS2 is reached from both sides, so the think pointer is what remembers the
        // direction: GotoPos3 on the way out, ReturnToPos1 on the way back.
        ent->think = GotoPos3;
        ent->nextthink = G_WrapTime(level.time, 1000);
        break;
    case MOVER_2TO1:
        SetMoverState(ent, MOVER_POS1, level.time);
        G_MoverPlaySound(ent, ent->soundPos1);
        if (Mover_IsOwnMaster(ent))
            trap_AdjustAreaPortalState(ent, kfalse);
        break;
    case MOVER_2TO3:
        SetMoverState(ent, MOVER_POS3, level.time);
        G_MoverPlaySound(ent, ent->soundPos3);
        if (ent->wait != MOVER_WAIT_FOREVER)
        {
            ent->think = ReturnToPos2;
            ent->nextthink = level.time + (int)ent->wait;
        }
        // Targets fire only at the third position, not at the middle stop.
        Mover_UseTargetsAtEnd(ent);
        break;
    case MOVER_3TO2:
        SetMoverState(ent, MOVER_POS2, level.time);
        G_MoverPlaySound(ent, ent->soundPos3);
        ent->think = ReturnToPos1;
        ent->nextthink = G_WrapTime(level.time, 1000);
        break;
    default:
        G_Error("Reached_BinaryMover: bad moverState");
    }
}

// Tells whether the user stands on the side the door would swing towards. It applies only to
// func_door_rotating without spawnflag 32, and needs either an activator or a target_relay as the
// other entity.
kboolean IsBinaryMoverBlocked(gentity_t* ent, gentity_t* other, gentity_t* activator)
{
    if (!ent->classname || strcmp(ent->classname, "func_door_rotating") || (ent->spawnflags & 32))
        return kfalse;
    if (!activator && (!other || !other->classname || strcmp(other->classname, "target_relay")))
        return kfalse;

    vec3_t centre, dir, angles, forward, toUser;
    for (int i = 0; i < 3; i++)
        centre[i] = (ent->r.absmin[i] + ent->r.absmax[i]) * 0.5f;
    // Direction from the entity's origin to the middle of its bounds. Turning it by the door's
    // angle gives the direction of that middle once the door is open.
    VectorSubtract(centre, ent->s.origin, dir);
    vectoangles(dir, angles);
    // Only one axis is turned, with yaw tested first. The angle may already be negative from an
    // earlier reversal, so the test is against the door's present opening direction.
    if (ent->rotate[1])
        angles[YAW] += ent->angle;
    else if (ent->rotate[0])
        angles[PITCH] += ent->angle;
    else if (ent->rotate[2])
        angles[ROLL] += ent->angle;
    AngleVectors(angles, forward, nullptr, nullptr);

    gentity_t* user = activator ? activator : other;
    VectorSubtract(user->r.currentOrigin, centre, toUser);
    VectorNormalize(toUser);
    // With the origin at 0 0 0, the middle at 32 0 0 and a yaw of 90, forward is 0 1 0. A user at
    // 32 40 0 gives 1 and counts as in the way; one at 32 -40 0 gives -1 and does not. Exactly 0
    // also counts as in the way.
    return DotProduct(toUser, forward) >= 0 ? ktrue : kfalse;
}

// a blocker that is not a player: objectives go home, anything else pops away
static kboolean Mover_RemoveNonPlayerBlocker(gentity_t* other, kboolean corpsesArePlayers)
{
    // True means the blocker has been dealt with and the caller should leave the door's move
    // alone. Sliding doors treat corpses as players, while rotating doors remove them.
    if (other->client || (corpsesArePlayers && other->s.eType == ET_CORPSE))
        return kfalse;
    if (other->s.eType == ET_ITEM && other->item && other->item->giType == IT_TEAM)
    {
        Team_DroppedFlagThink(other);
        return ktrue;
    }
    // The event needs the blocker's origin, so it must come before the free. The caller must not
    // touch the entity after a true result.
    G_TempEntity(other->s.origin, EV_ITEM_POP);
    G_FreeEntity(other);
    return ktrue;
}

void Blocked_Door(gentity_t* ent, gentity_t* other)
{
    if (other)
    {
        if (Mover_RemoveNonPlayerBlocker(other, ktrue))
            return;
        // Damage comes before the crusher test below, so a crusher hurts its blocker even though
        // it does not reverse.
        if (ent->damage)
            G_Damage(other, ent, ent, nullptr, nullptr, ent->damage, 0, MOD_CRUSH);
    }

    if (ent->spawnflags & 4)
        return; // a crusher stays blocked

    for (gentity_t* slave = ent; slave; slave = slave->teamchain)
    {
        // level times wrap: the start is taken modulo 2^32
        int start = (int)(2u * (unsigned)level.time - (unsigned)slave->s.pos.trTime -
                          (unsigned)slave->s.pos.trDuration);
        // Each member uses its own times. A 1000 ms leg begun at 5000 and blocked at 5300 gives
        // 10600 - 5000 - 1000 = 4600, so the reverse leg is 700 ms in with 300 left. Any state but
        // MOVER_1TO2 is turned into an opening.
        SetMoverState(slave, slave->moverState == MOVER_1TO2 ? MOVER_2TO1 : MOVER_1TO2, start);
        // Links even the members that SetMoverState leaves out for being unseen and without
        // contents.
        trap_LinkEntity(slave);
    }
}

// The start offset of a reversed rotation that passes the current angle now.
static int Mover_ReversedRotationOffset(const trajectory_t* oldTr, const trajectory_t* newTr)
{
    // Zero tells the caller to keep the new rotation starting now, from its own base.
    if (newTr->trDuration <= 0 || oldTr->trDuration < 0)
        return 0;
    // The axis with the fastest turn shows the most angle per millisecond, so it gives the most
    // exact time and avoids dividing by a still axis.
    int axis = 0;
    for (int i = 1; i < 3; i++)
        if (std::fabs(newTr->trDelta[i]) > std::fabs(newTr->trDelta[axis]))
            axis = i;
    float delta = newTr->trDelta[axis];
    if (delta == 0 || !std::isfinite(delta))
        return 0;

    vec3_t current;
    BG_EvaluateTrajectory(oldTr, level.time, current, ktrue, 0);
    // Works from the angle, not the time left, because opening and closing may run at different
    // speeds. A kicked door opening at 180 degrees per second and blocked at 45 closes from 90 at
    // -90 per second: (45 - 90) * 1000 / -90 = 500 ms into the new leg, though only 250 ms of the
    // old one had passed.
    double elapsed = ((double)current[axis] - newTr->trBase[axis]) * 1000.0 / delta;
    if (elapsed < 0)
        elapsed = 0;
    if (elapsed > newTr->trDuration)
        elapsed = newTr->trDuration;
    int t = (int)elapsed;
    // At the end of the leg there is no later millisecond worth comparing.
    if (t == newTr->trDuration)
        return t;

    vec3_t atT, atNext;
    BG_EvaluateTrajectory(newTr, newTr->trTime + t, atT, ktrue, 0);
    BG_EvaluateTrajectory(newTr, newTr->trTime + t + 1, atNext, ktrue, 0);
    // Truncation may have dropped most of a millisecond, so the next one is taken when its angle
    // is closer to the present one.
    if (std::fabs(atNext[axis] - current[axis]) < std::fabs(atT[axis] - current[axis]))
        return t + 1;
    return t;
}

void Blocked_DoorRotate(gentity_t* ent, gentity_t* other)
{
    if (other)
    {
        if (Mover_RemoveNonPlayerBlocker(other, kfalse))
            return;
        // Only entities with a client get this far. One already dead takes the large hit first,
        // then the door's normal damage if it has any.
        if (other->health <= 0)
            G_Damage(other, ent, ent, nullptr, nullptr, 99999, 0, MOD_CRUSH);
        if (ent->damage)
            G_Damage(other, ent, ent, nullptr, nullptr, ent->damage, 0, MOD_CRUSH);
    }

    for (gentity_t* slave = ent; slave; slave = slave->teamchain)
    {
        // Must be a copy, since SetMoverState overwrites s.apos and the present angle can only be
        // worked out from the old trajectory.
        trajectory_t oldTr = slave->s.apos;
        moverState_t state =
            slave->moverState == MOVER_1TO2ROTATE ? MOVER_2TO1ROTATE : MOVER_1TO2ROTATE;
        // The first call builds the new trajectory so the offset can be measured against it; the
        // second issues it again, backdated by that offset.
        SetMoverState(slave, state, level.time);
        int offset = Mover_ReversedRotationOffset(&oldTr, &slave->s.apos);
        if (offset)
            SetMoverState(slave, state, level.time - offset);
        trap_LinkEntity(slave);
    }
}

int G_MoveDuration(double milliseconds)
{
    // Written as a negated comparison so that NaN gives 0 as well. The upper cap keeps the cast
    // within int range.
    if (!(milliseconds > 0))
        return 0;
    return milliseconds >= MOVER_LONGEST_MOVE ? MOVER_LONGEST_MOVE : (int)milliseconds;
}

// pos1, pos2, speed and closespeed must be set before this call, because the durations are worked
// out from them here.
void InitMover(gentity_t* ent)
{
    if (ent->model2)
        ent->s.modelindex2 = G_ModelIndex(ent->model2);

    if (ent->classname && !strcmp(ent->classname, "func_secret"))
    {
        ent->use = Use_TrinaryMover;
        ent->reached = Reached_TrinaryMover;
    }
    else if (ent->classname && !strcmp(ent->classname, "func_rotating"))
    {
        ent->use = Use_Func_Rotate;
        ent->reached = nullptr;
    }
    else
    {
        ent->use = Use_BinaryMover;
        ent->reached = Reached_BinaryMover;
    }

    ent->moverState = MOVER_POS1;
    ent->s.eType = ET_MOVER;
    VectorCopy(ent->pos1, ent->r.currentOrigin);
    // Clears every server flag except this one bit, whereas InitMoverRotate clears them all.
    ent->r.svFlags &= 0x4000;
    trap_LinkEntity(ent);
    ent->s.pos.trType = TR_STATIONARY;
    VectorCopy(ent->pos1, ent->s.pos.trBase);

    if (!ent->speed)
        ent->speed = 100;
    vec3_t move;
    VectorSubtract(ent->pos2, ent->pos1, move);
    float distance = VectorLength(move);
    VectorScale(move, ent->speed, ent->gDelta);
    // Speed is in units per second: 128 units at the default 100 take 1280 ms. The minimum of 1
    // below covers movers whose two positions are the same.
    int duration = G_MoveDuration(distance * 1000 / ent->speed);
    if (duration < 1)
        duration = 1;
    ent->s.pos.trDuration = duration;
    ent->gDuration = duration;
    ent->gDurationBack = duration;
    // The way back gets its own duration: the same 128 units at a closespeed of 200 take 640 ms.
    // gDelta is then rescaled to match.
    if (ent->closespeed)
    {
        VectorScale(move, ent->closespeed, ent->gDelta);
        int back = G_MoveDuration(distance * 1000 / ent->closespeed);
        ent->gDurationBack = back < 1 ? 1 : back;
    }
}

// a light byte: capped at 255, and a negative value from the map is 0
static int Mover_ColourByte(float value)
{
    if (!(value > 0))
        return 0;
    return value >= 255 ? 255 : (int)value;
}

void InitMoverRotate(gentity_t* ent)
{
    if (ent->model2)
        ent->s.modelindex2 = G_ModelIndex(ent->model2);

    float light;
    vec3_t color;
    kboolean lightSet = G_SpawnFloat("light", "100", &light);
    kboolean colorSet = G_SpawnVector("color", "1 1 1", color);
    // Either key alone is enough, the other taking its default. Red goes in the lowest byte and a
    // quarter of the light in the highest, so the default 100 is stored as 25 and anything from
    // 1020 up as 255.
    if (lightSet || colorSet)
    {
        int r = Mover_ColourByte(color[0] * 255);
        int g = Mover_ColourByte(color[1] * 255);
        int b = Mover_ColourByte(color[2] * 255);
        int i = Mover_ColourByte(light / 4);
        ent->s.constantLight = r | g << 8 | b << 16 | i << 24;
    }

    ent->use = Use_BinaryMover;
    // With spawnflag 64 there is no reached callback, so Reached_BinaryMover does not settle the
    // door or time its return.
    ent->reached = (ent->spawnflags & 64) ? nullptr : Reached_BinaryMover;

    ent->r.svFlags = 0;
    ent->moverState = MOVER_POS1ROTATE;
    ent->s.eType = ET_MOVER;
    VectorCopy(ent->pos1, ent->r.currentOrigin);
    trap_LinkEntity(ent);
    ent->s.pos.trType = TR_STATIONARY;
    VectorCopy(ent->pos1, ent->s.pos.trBase);
    // Here the default means 100 ms, so a larger speed makes a slower door, the opposite of
    // InitMover.
    if (!ent->speed)
        ent->speed = 100;
    VectorSubtract(ent->pos2, ent->pos1, ent->s.pos.trDelta);
    VectorScale(ent->s.pos.trDelta, ent->speed, ent->s.pos.trDelta);

    // a rotating door's speed is its opening time in ms
    int duration = G_MoveDuration(ent->speed);
    // Mover_SetRotation divides by gDuration, so it must not be zero.
    if (duration < 1)
        duration = 1;
    ent->s.apos.trDuration = duration;
    ent->gDuration = duration;
    ent->gDurationBack = duration;
}
