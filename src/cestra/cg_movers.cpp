// Movers carrying what stands on them, and the beam drawn between two points of an entity.
#include <cstring>

#include "bg_trajectory.h"
#include "cg_events.h"
#include "cg_local.h"

namespace
{

const int kFirstMover = 1;
const int kLastMover = 1021;

// where the mover stood and how it was turned at a time
void moverPlacement(const centity_t* mover, int atTime, vec3_t origin, vec3_t angles)
{
    const entityState_t* es = &mover->currentState;
    VKR_BG_EvaluateTrajectory(&es->pos, atTime, origin, kfalse, es->effect2Time, 1.0f);
    VKR_BG_EvaluateTrajectory(&es->apos, atTime, angles, ktrue, es->effect2Time, 1.0f);
}

} // namespace

void CG_AdjustPositionForMover(const vec3_t in, int moverNum, int fromTime, int toTime, vec3_t out,
                               vec3_t outDeltaAngles)
{
    if (outDeltaAngles)
        VectorClear(outDeltaAngles);
    const centity_t* mover =
        (moverNum >= kFirstMover && moverNum <= kLastMover) ? &cg_entities[moverNum] : nullptr;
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
    vec3_t arm = {0, 0, 0};
    if (cg.snap)
        VectorSubtract(cg.snap->ps.origin, mover->lerpOrigin, arm);
    vec3_t turned;
    for (int i = 0; i < 3; i++)
        turned[i] = turn[0][i] * arm[0] + turn[1][i] * arm[1] + turn[2][i] * arm[2];
    vec3_t result;
    for (int i = 0; i < 3; i++)
        result[i] = in[i] + deltaOrigin[i] + (turned[i] - arm[i]);
    VectorCopy(result, out);
    if (outDeltaAngles)
        VectorCopy(deltaAngles, outDeltaAngles);
}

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
