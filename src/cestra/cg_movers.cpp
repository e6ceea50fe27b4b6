// Movers carrying what stands on them, and the beam drawn between two points of an entity.
#include <cstring>

#include "bg_trajectory.h"
#include "cg_events.h"
#include "cg_items.h"
#include "cg_local.h"

namespace
{

// Places entities for the current frame and carries them along with the mover they stand on.
// CG_CalcEntityLerpPositions either blends two snapshots or evaluates the trajectory at cg.time,
// and only the second path goes on to CG_AdjustPositionForMover. That function compares the
// mover's placement at two times and applies the difference. The beam and the item sight test
// stand apart from this and use only their arguments and the scene or trace calls.
const int kFirstMover = 1;
const int kLastMover = 1021;
const int kTreasureItem = 7;

// where the mover stood and how it was turned at a time
void moverPlacement(const centity_t* mover, int atTime, vec3_t origin, vec3_t angles)
{
    const entityState_t* es = &mover->currentState;
    VKR_BG_EvaluateTrajectory(&es->pos, atTime, origin, kfalse, es->effect2Time, 1.0f);
    VKR_BG_EvaluateTrajectory(&es->apos, atTime, angles, ktrue, es->effect2Time, 1.0f);
}

} // namespace

void CG_InterpolateEntityPosition(centity_t* cent)
{
    // Without a next snapshot there is nothing to blend towards, so the entity keeps its last
    // position.
    if (!cg.nextSnap)
        return;
    const entityState_t* cur = &cent->currentState;
    const entityState_t* next = &cent->nextState;
    vec3_t current, upcoming, currentAngles, nextAngles, currentVelocity, nextVelocity;
    VKR_BG_EvaluateTrajectory(&cur->pos, cg.snap->serverTime, current, kfalse, cur->effect2Time,
                              1.0f);
    VKR_BG_EvaluateTrajectory(&next->pos, cg.nextSnap->serverTime, upcoming, kfalse,
                              next->effect2Time, 1.0f);
    VKR_BG_EvaluateTrajectory(&cur->apos, cg.snap->serverTime, currentAngles, ktrue,
                              cur->effect2Time, 1.0f);
    VKR_BG_EvaluateTrajectory(&next->apos, cg.nextSnap->serverTime, nextAngles, ktrue,
                              next->effect2Time, 1.0f);
    VKR_BG_EvaluateTrajectoryDelta(&cur->pos, cg.snap->serverTime, currentVelocity, 1.0f);
    VKR_BG_EvaluateTrajectoryDelta(&next->pos, cg.nextSnap->serverTime, nextVelocity, 1.0f);
    kext_t f = cg.frameInterpolation;
    for (int i = 0; i < 3; i++)
    {
        // A fraction of 0 gives the current snapshot and 1 the next: from 100 to 108 at 0.25 gives
        // 102.
        cent->lerpOrigin[i] = (float)(current[i] + f * ((kext_t)upcoming[i] - current[i]));
        // LerpAngle takes the short way round, so 350 to 10 degrees at 0.5 gives 360 and not 180.
        cent->lerpAngles[i] = LerpAngle(currentAngles[i], nextAngles[i], cg.frameInterpolation);
        cent->vkrEntityMotion[i] =
            (float)(currentVelocity[i] + f * ((kext_t)nextVelocity[i] - currentVelocity[i]));
    }
}

void CG_CalcEntityLerpPositions(centity_t* cent)
{
    entityState_t* es = &cent->currentState;
    // Client entities with a TR_LINEAR_STOP trajectory are blended as well, provided the
    // interpolate flag is set.
    bool interpolated = es->pos.trType == TR_INTERPOLATE ||
                        (es->pos.trType == TR_LINEAR_STOP && es->number < MAX_CLIENTS);
    if (cent->interpolate && interpolated)
    {
        CG_InterpolateEntityPosition(cent);
        return;
    }
    // The old values must be saved before the evaluation overwrites them, since the motion below
    // is their difference.
    VectorCopy(cent->lerpOrigin, cent->lastLerpOrigin);
    VectorCopy(cent->lerpAngles, cent->lastLerpAngles);
    VKR_BG_EvaluateTrajectory(&es->pos, cg.time, cent->lerpOrigin, kfalse, es->effect2Time, 1.0f);
    VKR_BG_EvaluateTrajectory(&es->apos, cg.time, cent->lerpAngles, ktrue, es->effect2Time, 1.0f);
    // Taken before the mover adjustment, so the ride on a mover is not part of this motion.
    VectorSubtract(cent->lerpOrigin, cent->lastLerpOrigin, cent->vkrEntityMotion);
    // what stands on a mover rides with it; the predicted player has done so already
    if (cent != &cg.predictedPlayerEntity && cg.snap)
        CG_AdjustPositionForMover(cent->lerpOrigin, es->groundEntityNum, cg.snap->serverTime,
                                  cg.time, cent->lerpOrigin, nullptr);
}

// The input and output may be the same vector, as in the call above, because the result is built
// apart and copied at the end.
void CG_AdjustPositionForMover(const vec3_t in, int moverNum, int fromTime, int toTime, vec3_t out,
                               vec3_t outDeltaAngles)
{
    if (outDeltaAngles)
        VectorClear(outDeltaAngles);
    const centity_t* mover =
        (moverNum >= kFirstMover && moverNum <= kLastMover) ? &cg_entities[moverNum] : nullptr;
    // Anything not standing on a mover keeps its position, and the angle change stays at the zero
    // set above.
    if (!mover || mover->currentState.eType != ET_MOVER)
    {
        VectorCopy(in, out);
        return;
    }
    vec3_t oldOrigin, oldAngles, newOrigin, newAngles;
    moverPlacement(mover, fromTime, oldOrigin, oldAngles);
    moverPlacement(mover, toTime, newOrigin, newAngles);
    vec3_t deltaOrigin, deltaAngles;
    VectorSubtract(newOrigin, oldOrigin, deltaOrigin);
    VectorSubtract(newAngles, oldAngles, deltaAngles);

    // the turn carries the local player's position around the mover's origin
    vec3_t turn[3];
    AnglesToAxis(deltaAngles, turn);
    // Without a snapshot the arm stays zero, so only the mover's shift is applied.
    vec3_t arm = {0, 0, 0};
    if (cg.snap)
        VectorSubtract(cg.snap->ps.origin, mover->lerpOrigin, arm);
    vec3_t turned;
    for (int i = 0; i < 3; i++)
        turned[i] = turn[0][i] * arm[0] + turn[1][i] * arm[1] + turn[2][i] * arm[2];
    vec3_t result;
    // Adds the shift and the change in the arm: a 90 degree yaw turns an arm of (10, 0, 0) into
    // (0, 10, 0), adding (-10, 10, 0).
    for (int i = 0; i < 3; i++)
        result[i] = in[i] + deltaOrigin[i] + (turned[i] - arm[i]);
    VectorCopy(result, out);
    if (outDeltaAngles)
        VectorCopy(deltaAngles, outDeltaAngles);
}

// The beam runs from the trajectory base to origin2, and angles2 carries its colour as fractions,
// so 0.5 becomes 127.
void CG_Beam(centity_t* cent)
{
    const entityState_t* es = &cent->currentState;
    refEntity_t ent;
    std::memset(&ent, 0, sizeof(ent));
    ent.reType = RT_RAIL_CORE;
    ent.renderfx = 0x10;
    VectorCopy(es->pos.trBase, ent.origin);
    VectorCopy(es->origin2, ent.oldorigin);
    AxisClear(ent.axis);
    ent.customShader = trap_R_RegisterShader(es->legsAnim == 1 ? "rope" : "railCore");
    for (int i = 0; i < 3; i++)
        ent.shaderRGBA[i] = (byte)(int)(es->angles2[i] * 255);
    ent.shaderRGBA[3] = 255;
    trap_R_AddRefEntityToScene(&ent);
}

kboolean CG_PlayerSeesItem(playerState_t* ps, entityState_t* item, int atTime, int itemType)
{
    vec3_t itemOrigin, eye, toEye;
    BG_EvaluateTrajectory(&item->pos, atTime, itemOrigin, kfalse, item->effect2Time);
    VectorCopy(ps->origin, eye);
    eye[2] += ps->viewheight;
    // The vector points from the item to the eye, so looking straight at the item gives a dot
    // product of -1 with the view direction.
    VectorSubtract(eye, itemOrigin, toEye);
    float distance = VectorNormalize(toEye);
    if (distance > 255)
        return kfalse;
    vec3_t forward;
    AngleVectors(ps->viewangles, forward, nullptr, nullptr);
    // a cone about 20 degrees wide at the eye, 4.4 degrees at 255 units
    if (DotProduct(toEye, forward) > -0.94f - 0.00022352942f * distance)
        return kfalse;
    // Other item types count as seen once inside the cone; only this one needs a clear line as
    // well.
    if (itemType != kTreasureItem)
        return ktrue;
    trace_t tr;
    CG_Trace(&tr, eye, nullptr, nullptr, itemOrigin, ps->clientNum, CG_MASK_SOLID);
    return tr.fraction == 1.0f ? ktrue : kfalse;
}
