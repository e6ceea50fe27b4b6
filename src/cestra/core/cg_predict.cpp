// Local prediction and client traces: the local player's own commands replayed through the
// shared movement from the last confirmed player state, traces against the world and the
// snapshot's solid entities, prediction-error smoothing, and player-state interpolation
// while nothing can be predicted.
#include <climits>
#include <cmath>
#include <cstring>

#include "bg_shared_misc.h"
#include "bg_trajectory.h"
#include "cg_local.h"
#include "cg_players.h"
#include "k_ext.h"

// CG_BuildSolidList fills the entity lists that the traces, CG_PointContents and
// objectiveProximity walk, so it has to run before them. CG_PredictPlayerState then takes one of
// three paths: plain interpolation for demos and followed players, interpolation with the user's
// own view angles under cg_nopredict, or a replay. The replay hands cg_pmove to Pmove with
// CG_TraceCapsule and CG_PointContents as its callbacks, and traces place inline models at
// cg.physicsTime. If any command ran, the result is carried along by its mover to cg.time and
// passed with the previous prediction to CG_TransitionPlayerState.
static pmove_t cg_pmove;
// A ring indexed by command number & CMD_MASK. Each slot keeps cg.pmext as it stood when that
// command was the current one, so a replay starts the command from the same extension state.
static pmoveExt_t oldpmext[CMD_BACKUP];

int cg_numSolidEntities;
// These lists point into cg_entities and own nothing; entries beyond MAX_SOLID_ENTITIES are
// dropped.
static centity_t* cg_solidEntities[MAX_SOLID_ENTITIES];
int cg_numTriggerEntities;
static centity_t* cg_triggerEntities[MAX_SOLID_ENTITIES];

void CG_BuildSolidList(void)
{
    cg_numSolidEntities = 0;
    cg_numTriggerEntities = 0;
    // The next snapshot is preferred, but not across a teleport in this frame or the next, where
    // the current one is kept.
    snapshot_t* snap =
        (cg.nextSnap && !cg.nextFrameTeleport && !cg.thisFrameTeleport) ? cg.nextSnap : cg.snap;
    if (!snap)
        return;
    // The count and the entity numbers come from the snapshot and are used as array indexes, so
    // both are held to their ranges first.
    int count = snap->numEntities < 0 ? 0 : snap->numEntities;
    if (count > MAX_ENTITIES_IN_SNAPSHOT)
        count = MAX_ENTITIES_IN_SNAPSHOT;
    for (int i = 0; i < count; i++)
    {
        int num = snap->entities[i].number;
        if (num < 0 || num >= MAX_GENTITIES)
            continue;
        centity_t* cent = &cg_entities[num];
        entityState_t* ent = &cent->currentState;
        if (ent->solid == CG_SOLID_BMODEL && (ent->eFlags & CG_EF_NONSOLID_BMODEL))
            continue;
        if (ent->eType == ET_ITEM || ent->eType == ET_PUSH_TRIGGER ||
            ent->eType == ET_TELEPORT_TRIGGER || ent->eType == ET_CONCUSSIVE_TRIGGER ||
            ent->eType == ET_OID_TRIGGER || ent->eType == ET_CONSTRUCTIBLE)
        {
            if (cg_numTriggerEntities < MAX_SOLID_ENTITIES)
                cg_triggerEntities[cg_numTriggerEntities++] = cent;
            // A constructible goes on to the solid test and can stand in both lists; the other
            // trigger types end here and never block a trace.
            if (ent->eType != ET_CONSTRUCTIBLE)
                continue;
        }
        if (cent->nextState.solid && cg_numSolidEntities < MAX_SOLID_ENTITIES)
            cg_solidEntities[cg_numSolidEntities++] = cent;
    }
}

// a fraction that is not a number counts as smaller than anything
static kboolean fractionBelow(float a, float b)
{
    return (std::isnan(a) || std::isnan(b) || a < b) ? ktrue : kfalse;
}

// Expects tr to hold the world trace already and narrows it with each listed entity, so on return
// it describes the nearest hit of both.
static void CG_ClipMoveToEntities(const vec3_t start, const vec3_t mins, const vec3_t maxs,
                                  const vec3_t end, int skipNumber, int mask, int capsule,
                                  trace_t* tr)
{
    for (int i = 0; i < cg_numSolidEntities; i++)
    {
        centity_t* cent = cg_solidEntities[i];
        entityState_t* ent = &cent->currentState;
        if (ent->number == skipNumber)
            continue;

        int cmodel;
        vec3_t origin, angles;
        if (ent->solid == CG_SOLID_BMODEL)
        {
            cmodel = trap_CM_InlineModel(ent->modelindex);
            // Inline models are evaluated at cg.physicsTime, which the replay sets to the
            // snapshot's server time, so the commands meet movers where they stood in that
            // snapshot. Box entities use their interpolated origin instead.
            BG_EvaluateTrajectory(&ent->apos, cg.physicsTime, angles, ktrue, ent->effect2Time);
            BG_EvaluateTrajectory(&ent->pos, cg.physicsTime, origin, kfalse, ent->effect2Time);
        }
        else
        {
            // packed box: half width, depth below and height above (+32) the origin
            int x = ent->solid & 255;
            // For example 0x501812 unpacks to a half width of 0x12 = 18, a depth of 0x18 = 24 and
            // a height of 0x50 - 32 = 48. The offset of 32 lets the top lie below the origin.
            int zd = (ent->solid >> 8) & 255;
            int zu = ((ent->solid >> 16) & 255) - 32;
            vec3_t bmins, bmaxs;
            VectorSet(bmins, (float)-x, (float)-x, (float)-zd);
            VectorSet(bmaxs, (float)x, (float)x, (float)zu);
            cmodel = trap_CM_TempBoxModel(bmins, bmaxs);
            VectorClear(angles);
            VectorCopy(cent->lerpOrigin, origin);
        }

        trace_t trace;
        if (capsule)
            trap_CM_TransformedCapsuleTrace(&trace, start, end, mins, maxs, cmodel, mask, origin,
                                            angles);
        else
            trap_CM_TransformedBoxTrace(&trace, start, end, mins, maxs, cmodel, mask, origin,
                                        angles);

        // A nearer hit replaces the whole result, including the entity number; one that is no
        // nearer can only add startsolid.
        if (trace.allsolid || fractionBelow(trace.fraction, tr->fraction))
        {
            trace.entityNum = ent->number;
            *tr = trace;
        }
        else if (trace.startsolid)
            tr->startsolid = ktrue;
        // Nothing can shorten a move that is wholly inside a solid, so the remaining entities are
        // skipped.
        if (tr->allsolid)
            return;
    }
}

static void worldTrace(trace_t* result, const vec3_t start, const vec3_t mins, const vec3_t maxs,
                       const vec3_t end, int mask, int capsule)
{
    trace_t t;
    if (capsule)
        trap_CM_CapsuleTrace(&t, start, end, mins, maxs, 0, mask);
    else
        trap_CM_BoxTrace(&t, start, end, mins, maxs, 0, mask);
    // The entity number is set here for both outcomes, because the entity pass changes it only
    // when an entity wins.
    t.entityNum = (t.fraction == 1.0f || std::isnan(t.fraction)) ? ENTITYNUM_NONE : ENTITYNUM_WORLD;
    *result = t;
}

void CG_Trace(trace_t* result, const vec3_t start, const vec3_t mins, const vec3_t maxs,
              const vec3_t end, int skipNumber, int mask)
{
    worldTrace(result, start, mins, maxs, end, mask, 0);
    CG_ClipMoveToEntities(start, mins, maxs, end, skipNumber, mask, 0, result);
}

void CG_TraceCapsule(trace_t* result, const vec3_t start, const vec3_t mins, const vec3_t maxs,
                     const vec3_t end, int skipNumber, int mask)
{
    worldTrace(result, start, mins, maxs, end, mask, 1);
    CG_ClipMoveToEntities(start, mins, maxs, end, skipNumber, mask, 1, result);
}

// Leaves entities out altogether; CG_PredictPlayerState picks it for spectators, who therefore
// pass through doors and players. The skip number is accepted only to fit the trace callback.
void CG_TraceCapsule_World(trace_t* result, const vec3_t start, const vec3_t mins,
                           const vec3_t maxs, const vec3_t end, int skipNumber, int mask)
{
    (void)skipNumber;
    worldTrace(result, start, mins, maxs, end, mask, 1);
}

// Joins the content bits of the world with those of every listed inline model at the point. Box
// entities add nothing, and an inline model with handle 0 is skipped.
int CG_PointContents(const vec3_t point, int passEntityNum)
{
    int contents = trap_CM_PointContents(point, 0);
    for (int i = 0; i < cg_numSolidEntities; i++)
    {
        centity_t* cent = cg_solidEntities[i];
        entityState_t* ent = &cent->currentState;
        if (ent->number == passEntityNum || ent->solid != CG_SOLID_BMODEL)
            continue;
        int cmodel = trap_CM_InlineModel(ent->modelindex);
        if (!cmodel)
            continue;
        contents |=
            trap_CM_TransformedPointContents(point, cmodel, cent->lerpOrigin, cent->lerpAngles);
    }
    return contents;
}

// Begins with a full copy of the current snapshot's state, so whatever is not blended below keeps
// that snapshot's value. With grabAngles the view comes from the current user command and the
// angle blend is left out.
void CG_InterpolatePlayerState(kboolean grabAngles)
{
    playerState_t* out = &cg.predictedPlayerState;
    snapshot_t* prev = cg.snap;
    snapshot_t* next = cg.nextSnap;

    *out = cg.snap->ps;
    if (grabAngles)
    {
        usercmd_t cmd;
        int cmdNum = trap_GetCurrentCmdNumber();
        trap_GetUserCmd(cmdNum, &cmd);
        PM_UpdateViewAngles(out, &cg.pmext, &cmd, CG_Trace);
    }
    // Returning here keeps the copied state across a teleport or without a next snapshot, and
    // rules out a zero or negative interval in the division that follows.
    if (cg.nextFrameTeleport || !next || next->serverTime <= prev->serverTime)
        return;

    // the server's times and cycles are taken in extended precision: none of their
    // differences overflows
    kext_t f = ((kext_t)cg.time - prev->serverTime) / ((kext_t)next->serverTime - prev->serverTime);
    kext_t nextCycle = next->ps.bobCycle;
    // The cycle wraps at 256, so a smaller next value means it went round: from 250 to 4 is
    // blended as 250 to 260, and halfway gives 255 instead of running backwards.
    if (next->ps.bobCycle < prev->ps.bobCycle)
        nextCycle += 256;
    const kext_t cycle = prev->ps.bobCycle + f * (nextCycle - prev->ps.bobCycle);
    // Converting a value outside the int range would be undefined, so the ends are tested before
    // the cast.
    out->bobCycle = cycle >= (kext_t)INT_MAX   ? INT_MAX
                    : cycle <= (kext_t)INT_MIN ? INT_MIN
                                               : (int)cycle;
    for (int i = 0; i < 3; i++)
    {
        out->origin[i] =
            (float)(prev->ps.origin[i] + f * ((kext_t)next->ps.origin[i] - prev->ps.origin[i]));
        if (!grabAngles)
            out->viewangles[i] =
                LerpAngle(prev->ps.viewangles[i], next->ps.viewangles[i], (float)f);
        out->velocity[i] = (float)(prev->ps.velocity[i] +
                                   f * ((kext_t)next->ps.velocity[i] - prev->ps.velocity[i]));
    }
}

// the mounted gun's arcs and centre from the entity the view is locked to
static void mountedGunArcs(pmoveExt_t* ext, const playerState_t* ps)
{
    // An entity number out of range leaves the arcs and centre in ext as they were.
    int num = ps->viewlocked_entNum;
    if (num < 0 || num >= MAX_GENTITIES)
        return;
    centity_t* locked = &cg_entities[num];
    ext->harc = AngleNormalize180(locked->currentState.origin2[0]);
    ext->varc = AngleNormalize180(locked->currentState.origin2[1]);
    for (int i = 0; i < 3; i++)
        ext->centerangles[i] = AngleNormalize180(locked->currentState.angles2[i]);
}

static centity_t* attachedParent(void)
{
    // Returns null when the tag parent is out of range, so callers must test it. The mask keeps
    // the client number inside the client slots.
    int parent = cg_entities[cg.snap->ps.clientNum & (MAX_CLIENTS - 1)].tagParent;
    return (parent >= 0 && parent < MAX_GENTITIES) ? &cg_entities[parent] : nullptr;
}

// a yaw change as the low 16 bits of its angle units; a turn of many whole circles (a broken
// mover) keeps only its part of a circle, so the units fit an int
static int yawUnits(float yaw)
{
    if (std::fabs(yaw) >= 360.0f)
        yaw = std::fmod(yaw, 360.0f);
    // The mask folds negative turns into the same circle: 90 degrees gives 16384, and -90 gives
    // -16384, which becomes 49152.
    return VKR_HoldFloatToInt(yaw * 65536 / 360) & 0xffff;
}

// Compares last frame's prediction with the replay at the same command time and stores the gap in
// cg.predictedError. It must run before Pmove moves the state past that time.
static void measurePredictionError(const playerState_t* oldPlayerState)
{
    playerState_t* pps = &cg.predictedPlayerState;
    // With one of these flag bits set no error is kept. This return comes before the teleport
    // test, so a pending thisFrameTeleport stays set.
    if (pps->eFlags & 0x408020)
    {
        VectorClear(cg.predictedError);
        return;
    }
    if (cg.thisFrameTeleport)
    {
        VectorClear(cg.predictedError);
        if (cg_showmiss.integer)
            CG_Printf("PredictionTeleport\n");
        cg.thisFrameTeleport = kfalse;
        return;
    }
    // the replayed origin, carried by its mover to the previous frame's time, against the
    // previous frame's prediction
    vec3_t adjusted, deltaAngles;
    CG_AdjustPositionForMover(pps->origin, pps->groundEntityNum, cg.physicsTime, cg.oldTime,
                              adjusted, deltaAngles);
    // While prone or with weapon 60 selected, the mover's turn is also added to the view's yaw
    // offset.
    if ((pps->eFlags & CG_EF_PRONE) || cg.weaponSelect == 60)
        pps->delta_angles[1] += yawUnits(deltaAngles[1]);
    if (cg_showmiss.integer && !VectorCompare(oldPlayerState->origin, adjusted))
        CG_Printf("prediction error\n");

    vec3_t delta;
    VectorSubtract(oldPlayerState->origin, adjusted, delta);
    float len = VectorLength(delta);
    // A gap of 0.1 or less counts as no miss, and the stored error and its time stay as they were.
    if (len <= 0.1f)
        return;
    if (cg_showmiss.integer)
        CG_Printf("Prediction miss: %f\n", len);
    if (cg_errorDecay.integer)
    {
        // Carries over what is left of the previous error so that a second miss does not cut its
        // smoothing short. With a decay of 100 and 25 elapsed, f is 0.75 and three quarters of the
        // old error joins the new one. The test on cg_errorDecay above also avoids dividing by
        // zero.
        float f = (cg_errorDecay.value - CG_TimeSince(cg.time, cg.predictedErrorTime)) /
                  cg_errorDecay.value;
        if (f < 0)
            f = 0;
        if (f > 0 && cg_showmiss.integer)
            CG_Printf("Double prediction decay: %f\n", f);
        VectorMA(delta, f, cg.predictedError, delta);
    }
    VectorCopy(delta, cg.predictedError);
    cg.predictedErrorTime = cg.oldTime;
}

// the name of an objective the player stands at, through the HUD's objective print
static void objectiveProximity(void)
{
    const playerState_t* ps = &cg.predictedPlayerState;
    if (ps->stats[STAT_HEALTH] < 1 || !cg_numTriggerEntities)
        return;
    // Players in limbo pass whatever their movement type; others must be in normal or spectator
    // movement.
    if (!(ps->pm_flags & CG_PMF_LIMBO) && ps->pm_type != PM_NORMAL && ps->pm_type != PM_SPECTATOR)
        return;
    vec3_t pmins, pmaxs;
    VectorAdd(ps->origin, cg_pmove.mins, pmins);
    VectorAdd(ps->origin, cg_pmove.maxs, pmaxs);
    for (int i = 0; i < cg_numTriggerEntities; i++)
    {
        centity_t* cent = cg_triggerEntities[i];
        entityState_t* ent = &cent->currentState;
        if (ent->solid != CG_SOLID_BMODEL || ent->modelindex < 1 ||
            ent->modelindex >= CG_MAX_INLINE || !cgs.inlineDrawModel[ent->modelindex])
            continue;
        // the server's number is checked before it is added: 769 + a number near INT_MAX
        // would overflow
        int number;
        // Only two kinds lead to a name: a constructible whose aiState is 0, through
        // otherEntityNum2, and an objective trigger, through teamNum.
        if (ent->eType == ET_CONSTRUCTIBLE && !ent->aiState)
            number = ent->otherEntityNum2;
        else if (ent->eType == ET_OID_TRIGGER)
            number = ent->teamNum;
        else
            continue;
        if (number < -769 || number >= MAX_CONFIGSTRINGS - 769)
            continue;
        const int index = 769 + number;
        vec3_t mins, maxs;
        trap_R_ModelBounds(cgs.inlineDrawModel[ent->modelindex], mins, maxs);
        for (int k = 0; k < 3; k++)
        {
            // The model's bounds are moved to the entity and widened by 48 on every side: -16 to
            // 16 at origin 100 becomes 36 to 164.
            mins[k] += cent->lerpOrigin[k] - 48;
            maxs[k] += cent->lerpOrigin[k] + 48;
        }
        if (index >= 0 && index < MAX_CONFIGSTRINGS && BG_BBoxCollision(pmins, pmaxs, mins, maxs))
            CG_ObjectivePrint(va("You are near %s\n", CG_ConfigString(index)), 8);
    }
}

static void applyCameraShake(void)
{
    if (cg.cameraShakeTime < cg.time)
    {
        cg.cameraShakeScale = 0;
        return;
    }
    const kext_t pi = (kext_t)M_PI;
    // x is the share of the shake still to run, so the swing fades to nothing. With 250 of 1000
    // left and a scale of 2, the offset is at most 0.25 * 2 * 6 = 3 units on each axis.
    kext_t x = (kext_t)(cg.cameraShakeTime - cg.time) / (kext_t)cg.cameraShakeLength;
    kext_t p = cg.cameraShakePhase, s = cg.cameraShakeScale;
    float* origin = cg.predictedPlayerState.origin;
    origin[2] = (float)(origin[2] + kext_sin(p + 104 * pi) * x * s * 6);
    origin[1] = (float)(origin[1] + kext_sin(17 * pi * x + p) * x * s * 6);
    origin[0] = (float)(origin[0] + kext_cos(7 * pi * x + p) * x * s * 6);
}

void CG_PredictPlayerState(void)
{
    cg.hyperspace = kfalse;
    // The first call has no earlier prediction, so the snapshot's state serves as the starting
    // point to compare against.
    if (!cg.validPPS)
    {
        cg.validPPS = ktrue;
        cg.predictedPlayerState = cg.snap->ps;
    }
    if (cg.demoPlayback || (cg.snap->ps.pm_flags & CG_PMF_FOLLOW))
    {
        CG_InterpolatePlayerState(kfalse);
        return;
    }
    if (cg_nopredict.integer)
    {
        cg_pmove.ps = &cg.predictedPlayerState;
        cg_pmove.pmext = &cg.pmext;
        cg.pmext.airleft = CG_TimeSince(cg.waterundertime, cg.time);
        if (cg.predictedPlayerState.eFlags & (CG_EF_MG42_ACTIVE | CG_EF_AAGUN_ACTIVE))
            mountedGunArcs(&cg.pmext, &cg.predictedPlayerState);
        CG_InterpolatePlayerState(ktrue);
        return;
    }

    // Static because cg_pmove keeps a pointer to it after this function returns.
    static pmoveExt_t pmext;
    // cg_pmove.ps is null until an earlier call has set it, so the pointer is tested before its
    // flags.
    if (cg_pmove.ps && (cg_pmove.ps->eFlags & CG_EF_MOUNTEDTANK))
    {
        centity_t* parent = attachedParent();
        if (parent)
        {
            cg.pmext.centerangles[0] = parent->lerpAngles[0];
            cg.pmext.centerangles[1] = parent->lerpAngles[1];
        }
    }
    cg_pmove.ps = &cg.predictedPlayerState;
    cg_pmove.pmext = &pmext;
    // the character drives the movement's animation script, as on the server
    int client = cg.snap->ps.clientNum & (MAX_CLIENTS - 1);
    cg_pmove.character = CG_CharacterForClientinfo(&cgs.clientinfo[client], &cg_entities[client]);
    cg.pmext.airleft = CG_TimeSince(cg.waterundertime, cg.time);
    if (cg.predictedPlayerState.eFlags & (CG_EF_MG42_ACTIVE | CG_EF_AAGUN_ACTIVE))
        mountedGunArcs(&cg.pmext, &cg.predictedPlayerState);
    else if (cg.predictedPlayerState.eFlags & CG_EF_MOUNTEDTANK)
    {
        centity_t* parent = attachedParent();
        if (parent)
            cg.pmext.centerangles[0] = parent->lerpAngles[0];
    }
    cg_pmove.skill = cgs.clientinfo[cg.snap->ps.clientNum & (MAX_CLIENTS - 1)].skill;
    cg_pmove.trace = CG_TraceCapsule;
    cg_pmove.pointcontents = CG_PointContents;
    if (cg_pmove.ps->pm_type == PM_SPECTATOR)
    {
        cg_pmove.tracemask = CG_MASK_PLAYERSOLID;
        cg_pmove.trace = CG_TraceCapsule_World;
    }
    else if (cg_pmove.ps->pm_type == PM_DEAD)
    {
        cg_pmove.tracemask = CG_MASK_PLAYERSOLID;
        cg_pmove.ps->eFlags |= CG_EF_DEAD;
    }
    else
        cg_pmove.tracemask = CG_MASK_BODYSOLID;
    // Placed after the movement type cases so that it overrides their mask for team 3 and for
    // players in limbo.
    if (cg.snap->ps.persistant[PERS_TEAM] == 3 || (cg.snap->ps.pm_flags & CG_PMF_LIMBO))
        cg_pmove.tracemask = CG_MASK_PLAYERSOLID;
    cg_pmove.noFootsteps = kfalse;
    cg_pmove.noWeapClips = kfalse;

    // Saved before the state is set back to the snapshot: it serves both the error measurement and
    // the transition as the old state.
    playerState_t oldPlayerState = cg.predictedPlayerState;
    int current = trap_GetCurrentCmdNumber();
    // Has to be stored before the loop, which reads this slot back when it reaches the current
    // command.
    oldpmext[current & CMD_MASK] = cg.pmext;

    usercmd_t oldestCmd, latestCmd;
    std::memset(&oldestCmd, 0, sizeof(oldestCmd));
    std::memset(&latestCmd, 0, sizeof(latestCmd));
    trap_GetUserCmd(current - CMD_MASK, &oldestCmd);
    // If even the oldest kept command is newer than the snapshot's command time, commands in
    // between are gone and the replay has a gap. This is only reported; the replay still runs.
    if (oldestCmd.serverTime > cg.snap->ps.commandTime && oldestCmd.serverTime < cg.time &&
        cg_showmiss.integer)
        CG_Printf("exceeded PACKET_BACKUP on commands\n");
    trap_GetUserCmd(current, &latestCmd);

    cg.predictedPlayerState = cg.snap->ps;
    cg.physicsTime = cg.snap->serverTime;
    // the sway counter runs from 0 to 10000; one the movement never leaves starts again
    int& sway = cg.predictedPlayerState.stats[14];
    if (sway < 0 || sway > 10000)
        sway = 0;

    if (pmove_msec.integer < 8)
        trap_Cvar_Set("pmove_msec", "8");
    else if (pmove_msec.integer > 33)
        trap_Cvar_Set("pmove_msec", "33");
    cg_pmove.pmove_fixed = pmove_fixed.integer;
    cg_pmove.pmove_msec = pmove_msec.integer;

    kboolean moved = kfalse;
    for (int cmdNum = current - CMD_MASK; cmdNum <= current; cmdNum++)
    {
        // a command the host no longer holds is not replayed (the record would keep the
        // previous command and run it twice)
        if (!trap_GetUserCmd(cmdNum, &cg_pmove.cmd))
            continue;
        if (!trap_GetUserCmd(cmdNum - 1, &cg_pmove.oldcmd))
            std::memset(&cg_pmove.oldcmd, 0, sizeof(cg_pmove.oldcmd));
        // Done ahead of the time tests, so with pmove_fixed even commands that are then skipped
        // update the view angles.
        if (cg_pmove.pmove_fixed)
            PM_UpdateViewAngles(cg_pmove.ps, cg_pmove.pmext, &cg_pmove.cmd, CG_Trace);

        // The snapshot's state already includes commands up to its command time; running them
        // again would move the player twice.
        if (cg_pmove.cmd.serverTime <= cg.predictedPlayerState.commandTime)
            continue;
        // Skips a command stamped later than the newest one, which can occur when command times
        // have gone backwards.
        if (cg_pmove.cmd.serverTime > latestCmd.serverTime)
            continue;

        // The replay has reached the command time where last frame's prediction ended, the one
        // point at which the two can be compared.
        if (cg.predictedPlayerState.commandTime == oldPlayerState.commandTime)
            measurePredictionError(&oldPlayerState);

        cg_pmove.gauntletHit = kfalse;
        // Rounds the time up to a whole step: with steps of 8, 1001 becomes 1008 and 1008 stays.
        // The tests above need the unrounded time, so this comes after them.
        if (cg_pmove.pmove_fixed && cg_pmove.pmove_msec > 0)
            cg_pmove.cmd.serverTime =
                (int)(uint32_t)((((long long)cg_pmove.cmd.serverTime + cg_pmove.pmove_msec - 1) /
                                 cg_pmove.pmove_msec) *
                                cg_pmove.pmove_msec);
        if (cg.serverRespawning)
            cg.predictedPlayerState.pm_type = PM_FREEZE;

        cg_pmove.gametype = cgs.gametype;
        int team = cg.snap->ps.persistant[PERS_TEAM];
        // The charge times are indexed by team - 1, so only teams 1 and 2 have entries; for other
        // teams cg_pmove keeps its earlier values.
        if (team == 1 || team == 2)
        {
            cg_pmove.ltChargeTime = cg.ltChargeTime[team - 1];
            cg_pmove.soldierChargeTime = cg.soldierChargeTime[team - 1];
            cg_pmove.engineerChargeTime = cg.engineerChargeTime[team - 1];
            cg_pmove.medicChargeTime = cg.medicChargeTime[team - 1];
            cg_pmove.covertopsChargeTime = cg.covertopsChargeTime[team - 1];
        }

        pmext = oldpmext[cmdNum & CMD_MASK];
        // Set only around Pmove, so code reached from it can tell a replayed command from other
        // work.
        cg.predictingCommand = ktrue;
        Pmove(&cg_pmove);
        cg.predictingCommand = kfalse;
        moved = ktrue;
        objectiveProximity();
    }

    if (cg_showmiss.integer > 1)
        CG_Printf("[%i : %i] ", latestCmd.serverTime, cg.time);
    // Without a replayed command the predicted state stays the snapshot's, and the mover
    // adjustment, transition and shake are all left out.
    if (!moved)
    {
        if (cg_showmiss.integer)
            CG_Printf("not moved\n");
        return;
    }

    // Keeps the extension state of the last command replayed; the next frame stores it in the ring
    // for its own current command.
    cg.pmext = pmext;
    vec3_t deltaAngles;
    // The replay ran with movers at the snapshot's time, so a player standing on one is carried
    // forward to the time being drawn.
    CG_AdjustPositionForMover(cg.predictedPlayerState.origin,
                              cg.predictedPlayerState.groundEntityNum, cg.physicsTime, cg.time,
                              cg.predictedPlayerState.origin, deltaAngles);
    CG_TransitionPlayerState(&cg.predictedPlayerState, &oldPlayerState);
    // Comes last and changes only the origin. The next replay starts from the snapshot's state
    // again, so the offsets do not add up.
    applyCameraShake();
}
