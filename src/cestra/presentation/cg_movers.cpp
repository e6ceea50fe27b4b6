// Movers carrying what stands on them, and the beam drawn between two points of an entity.
#include <cmath>
#include <cstring>

#include "bg_shared_misc.h"
#include "bg_trajectory.h"
#include "cg_attachments.h"
#include "cg_effects.h"
#include "cg_events.h"
#include "cg_fxlib.h"
#include "cg_items.h"
#include "cg_local.h"
#include "cg_players.h"
#include "cg_weapons.h"

namespace
{

// Works out where entities stand in the current frame and adds their lights, sounds and smoke.
// CG_CalcEntityLerpPositions fills lerpOrigin and lerpAngles, by blending two snapshots or by
// evaluating the trajectory at cg.time, and CG_AdjustPositionForMover then adds the movement of
// the mover underneath. CG_EntityEffects reads those results, so positions must be computed first.
// Trajectory results pass through CG_ZeroNonFinite before they are kept in an entity. A beam and
// the test for looking at an item stand apart from this path.
const int kFirstMover = 1;
const int kLastMover = 1021;
const int kTreasureItem = 7;

// where the mover stood and how it was turned at a time
void moverPlacement(const centity_t* mover, int atTime, vec3_t origin, vec3_t angles)
{
    const entityState_t* es = &mover->currentState;
    VKR_BG_EvaluateTrajectory(&es->pos, atTime, origin, kfalse, es->effect2Time, 1.0f);
    VKR_BG_EvaluateTrajectory(&es->apos, atTime, angles, ktrue, es->effect2Time, 1.0f);
    CG_ZeroNonFinite(origin);
    CG_ZeroNonFinite(angles);
}

// a mover following a path: its place on the path at a time
void linkedPlacement(centity_t* mover, int atTime, vec3_t origin, vec3_t angles)
{
    CG_AddLinkedEntity(mover, ktrue, atTime);
    VectorCopy(mover->lerpOrigin, origin);
    VectorCopy(mover->lerpAngles, angles);
}

} // namespace

void CG_ZeroNonFinite(vec3_t v)
{
    for (int i = 0; i < 3; i++)
        if (!std::isfinite(v[i]))
            v[i] = 0;
}

// Evaluates each state at its own snapshot's time and blends by cg.frameInterpolation. Without a
// next snapshot the entity keeps its last position.
void CG_InterpolateEntityPosition(centity_t* cent)
{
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
        // From 100 to 110 with a fraction of 0.25 this gives 102.5. Angles need LerpAngle, which
        // goes the short way: from 350 to 10 it passes through 360, not 180.
        cent->lerpOrigin[i] = (float)(current[i] + f * ((kext_t)upcoming[i] - current[i]));
        cent->lerpAngles[i] = LerpAngle(currentAngles[i], nextAngles[i], cg.frameInterpolation);
        cent->vkrEntityMotion[i] =
            (float)(currentVelocity[i] + f * ((kext_t)nextVelocity[i] - currentVelocity[i]));
    }
    CG_ZeroNonFinite(cent->lerpOrigin);
    CG_ZeroNonFinite(cent->lerpAngles);
    CG_ZeroNonFinite(cent->vkrEntityMotion);
}

void CG_CalcEntityLerpPositions(centity_t* cent)
{
    entityState_t* es = &cent->currentState;
    // Players with a linear stop trajectory are blended as well; everything else follows its
    // trajectory to cg.time.
    bool interpolated = es->pos.trType == TR_INTERPOLATE ||
                        (es->pos.trType == TR_LINEAR_STOP && es->number < MAX_CLIENTS);
    if (cent->interpolate && interpolated)
    {
        CG_InterpolateEntityPosition(cent);
        return;
    }
    // Saved before the new position overwrites it, as the motion below is the difference of the
    // two.
    VectorCopy(cent->lerpOrigin, cent->lastLerpOrigin);
    VectorCopy(cent->lerpAngles, cent->lastLerpAngles);
    VKR_BG_EvaluateTrajectory(&es->pos, cg.time, cent->lerpOrigin, kfalse, es->effect2Time, 1.0f);
    VKR_BG_EvaluateTrajectory(&es->apos, cg.time, cent->lerpAngles, ktrue, es->effect2Time, 1.0f);
    CG_ZeroNonFinite(cent->lerpOrigin);
    CG_ZeroNonFinite(cent->lerpAngles);
    // A displacement since the last call, whereas the interpolated branch stores a blended
    // velocity in the same field.
    VectorSubtract(cent->lerpOrigin, cent->lastLerpOrigin, cent->vkrEntityMotion);
    CG_ZeroNonFinite(cent->vkrEntityMotion);
    // what stands on a mover rides with it; the predicted player has done so already
    if (cent != &cg.predictedPlayerEntity && cg.snap)
        CG_AdjustPositionForMover(cent->lerpOrigin, es->groundEntityNum, cg.snap->serverTime,
                                  cg.time, cent->lerpOrigin, nullptr);
}

// Moves a point by what the mover did between the two times: its shift plus the effect of its
// turn. When moverNum isn't a mover, the point is passed on unchanged and the delta angles are
// zero.
void CG_AdjustPositionForMover(const vec3_t in, int moverNum, int fromTime, int toTime, vec3_t out,
                               vec3_t outDeltaAngles)
{
    if (outDeltaAngles)
        VectorClear(outDeltaAngles);
    // The range is checked before cg_entities is indexed.
    centity_t* mover =
        (moverNum >= kFirstMover && moverNum <= kLastMover) ? &cg_entities[moverNum] : nullptr;
    if (!mover || mover->currentState.eType != ET_MOVER)
    {
        VectorCopy(in, out);
        return;
    }
    vec3_t oldOrigin, oldAngles, newOrigin, newAngles;
    if (mover->currentState.eFlags & CG_EF_PATH_LINK)
    {
        linkedPlacement(mover, fromTime, oldOrigin, oldAngles);
        linkedPlacement(mover, toTime, newOrigin, newAngles);
        CG_AddLinkedEntity(mover, ktrue, cg.time); // back to where it stands now
    }
    else
    {
        moverPlacement(mover, fromTime, oldOrigin, oldAngles);
        moverPlacement(mover, toTime, newOrigin, newAngles);
    }
    vec3_t deltaOrigin, deltaAngles;
    VectorSubtract(newOrigin, oldOrigin, deltaOrigin);
    VectorSubtract(newAngles, oldAngles, deltaAngles);

    // the turn carries the local player's position around the mover's origin
    vec3_t turn[3], transpose[3];
    BG_CreateRotationMatrix(deltaAngles, turn);
    BG_TransposeMatrix(turn, transpose);
    // Stays zero without a snapshot, and the turn then adds nothing.
    vec3_t arm = {0, 0, 0};
    if (cg.snap)
        VectorSubtract(cg.snap->ps.origin, mover->lerpOrigin, arm);
    vec3_t turned;
    VectorCopy(arm, turned);
    // Rotates in place, hence the copy. A quarter turn in yaw takes an arm of (10, 0, 0) to (0,
    // 10, 0), so the position shifts by (-10, 10, 0) on top of the mover's own movement.
    BG_RotatePoint(turned, transpose);
    // Built in a separate vector because in and out may be the same array, as in
    // CG_CalcEntityLerpPositions.
    vec3_t result;
    for (int i = 0; i < 3; i++)
        result[i] = in[i] + deltaOrigin[i] + (turned[i] - arm[i]);
    CG_ZeroNonFinite(result);
    VectorCopy(result, out);
    if (outDeltaAngles)
        VectorCopy(deltaAngles, outDeltaAngles);
}

// Draws from the trajectory's base to origin2. The colour comes from angles2, where 1 is full
// strength for a channel; alpha is always full.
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
        ent.shaderRGBA[i] = (byte)VKR_HoldFloatToInt(es->angles2[i] * 255);
    ent.shaderRGBA[3] = 255;
    trap_R_AddRefEntityToScene(&ent);
}

// Tests distance first, then the view cone, and traces only for one item type, so the costly check
// runs last.
kboolean CG_PlayerSeesItem(playerState_t* ps, entityState_t* item, int atTime, int itemType)
{
    vec3_t itemOrigin, eye, toEye;
    BG_EvaluateTrajectory(&item->pos, atTime, itemOrigin, kfalse, item->effect2Time);
    VectorCopy(ps->origin, eye);
    eye[2] += ps->viewheight;
    VectorSubtract(eye, itemOrigin, toEye);
    float distance = VectorNormalize(toEye);
    if (distance > 255)
        return kfalse;
    vec3_t forward;
    // toEye points from the item to the eye, so looking straight at the item gives a dot product
    // of -1. At 100 units the limit is about -0.962, or 16 degrees off the centre.
    AngleVectors(ps->viewangles, forward, nullptr, nullptr);
    // a cone about 20 degrees wide at the eye, 4.4 degrees at 255 units
    if (DotProduct(toEye, forward) > -0.94f - 0.00022352942f * distance)
        return kfalse;
    // The other item types pass on the cone alone; this one also needs an unblocked line from the
    // eye.
    if (itemType != kTreasureItem)
        return ktrue;
    trace_t tr;
    CG_Trace(&tr, eye, nullptr, nullptr, itemOrigin, ps->clientNum, CG_MASK_SOLID);
    return tr.fraction == 1.0f ? ktrue : kfalse;
}

namespace
{

const int kSmokeDark = 0x800;
const int kSmokeLight = 0x2000;
const int kJetFlag = 0x1000000;

vkr_fragmentSoundContext_t listenerContext(void)
{
    vkr_fragmentSoundContext_t context;
    std::memset(&context, 0, sizeof(context));
    VectorCopy(cg.refdef.vieworg, context.listener);
    context.distanceVariant = vkrSmokeNewBBox;
    context.attenuation = VKR_CG_Deafness();
    context.disabled = cg.vkrPortalScopeRendering;
    return context;
}

// A brush model's lerpOrigin need not lie in its middle, so the model's midpoint is added. The
// index is checked before the table is read.
void soundPosition(centity_t* cent, vec3_t out)
{
    const entityState_t* es = &cent->currentState;
    VectorCopy(cent->lerpOrigin, out);
    if (es->solid == CG_SOLID_BMODEL && es->modelindex >= 0 && es->modelindex < CG_MAX_INLINE)
        VectorAdd(out, cgs.inlineModelMidpoints[es->modelindex], out);
}

void loopSound(centity_t* cent)
{
    const entityState_t* es = &cent->currentState;
    if (!es->loopSound || cg.vkrPortalScopeRendering)
    {
        // Cleared so that a loop which starts again later gets a new start time; while it plays,
        // the first time is kept.
        cent->soundTime = 0;
        return;
    }
    if (!cent->soundTime)
        cent->soundTime = trap_S_GetCurrentSoundTime();
    sfxHandle_t sfx = cgs.gameSounds[es->loopSound & 255];
    vkr_fragmentSoundContext_t context = listenerContext();
    if (es->eType == ET_SPEAKER)
    {
        // Speakers carry their range in dmgFlags, with 1250 for 0, and their volume in
        // onFireStart: 200 at a deafness of 0.25 plays at 150.
        int range = es->dmgFlags ? es->dmgFlags : 1250;
        int volume = VKR_HoldFloatToInt((1 - VKR_CG_Deafness()) * (float)es->onFireStart);
        trap_S_AddRealLoopingSound(cent->lerpOrigin, vec3_origin, sfx, range, volume,
                                   cent->soundTime);
        return;
    }
    vec3_t at;
    int base = 255;
    // Movers are tested before brush models, so they sound from lerpOrigin without the midpoint.
    if (es->eType == ET_MOVER)
    {
        VectorCopy(cent->lerpOrigin, at);
        base = es->onFireStart;
    }
    else if (es->solid == CG_SOLID_BMODEL)
    {
        soundPosition(cent, at);
        base = es->onFireStart;
    }
    else
        VectorCopy(cent->lerpOrigin, at);
    int volume = VKR_CG_SoundVolume(at, base, 1200, 0, &context);
    trap_S_AddLoopingSound(at, vec3_origin, sfx, volume, cent->soundTime);
}

// One int packs the light: red in the lowest byte, then green and blue, and a quarter of the
// radius at the top. 0x4B0000FF is pure red with a radius of 75 * 4 = 300. A style string takes
// over the whole job.
void constantLight(centity_t* cent)
{
    int cl = cent->currentState.constantLight;
    if (!cl)
        return;
    if (cent->dl_stylestring[0])
    {
        CG_AddLightstyle(cent);
        return;
    }
    float radius = (float)(((unsigned)cl >> 24) & 255) * 4;
    trap_R_AddLightToScene(cent->lerpOrigin, radius, 1.0f, (float)(cl & 255) / 255.0f,
                           (float)((cl >> 8) & 255) / 255.0f, (float)((cl >> 16) & 255) / 255.0f, 0,
                           0);
}

void burningSounds(centity_t* cent)
{
    if (cg.vkrPortalScopeRendering || !CG_EntOnFire(cent))
        return;
    // The two loops trade places with the fire's direction: level flames (z = 0) give 255 for the
    // blowing sound and 0 for the other, upright ones (z = 1) give 0 and 76.
    float z = cent->fireRiseDir[2];
    trap_S_AddLoopingSound(cent->lerpOrigin, vec3_origin, cg_fxMedia.flameBlowSound,
                           (int)((1 - std::fabs(z)) * 255), 0);
    trap_S_AddLoopingSound(cent->lerpOrigin, vec3_origin, cg_fxMedia.flameSound,
                           (int)(z * z * 76.5f), 0);
}

void jetSounds(centity_t* cent)
{
    const entityState_t* es = &cent->currentState;
    if (es->eType != ET_PLAYER || !(es->eFlags & kJetFlag) || cg.vkrPortalScopeRendering)
        return;
    // Motion of length 2 or more counts as full speed. A length of 1 gives 0.5, so the fast loop
    // plays at 63 and the slow one at 212.
    float m = VectorLength(cent->vkrEntityMotion) * 0.5f;
    m = m < 0 ? 0 : m > 1 ? 1 : m;
    trap_S_AddLoopingSound(cent->lerpOrigin, vec3_origin,
                           trap_S_RegisterSound("sound/ambience/vehicles/jet_engine.wav", kfalse),
                           (int)(m * 127.5f), 0);
    trap_S_AddLoopingSound(
        cent->lerpOrigin, vec3_origin,
        trap_S_RegisterSound("sound/ambience/vehicles/jet_engineslow.wav", kfalse),
        (int)((1 + 0.5f * m) * 170), 0);
}

void smokeByFlags(centity_t* cent)
{
    int flags = cent->currentState.eFlags;
    // Both flags together mean a third effect, so this pair is tested before either flag alone.
    if ((flags & kSmokeDark) && (flags & kSmokeLight))
    {
        // Restarts the fade after 3 seconds. Doing so before alpha is computed keeps it from going
        // negative: it falls from 0.25 to 0.125 at 1500 ms and to 0 at 3000.
        if (CG_TimeSince(cg.time, cent->overheatTime) > 3000)
            cent->overheatTime = cg.time;
        if (CG_FxRand() % 3)
            return;
        vec3_t muzzle;
        VectorCopy(cent->lerpOrigin, muzzle);
        CG_CalcMuzzlePoint(cent->currentState.number, muzzle);
        muzzle[2] -= 42;
        float alpha = (1 - (float)CG_TimeSince(cg.time, cent->overheatTime) / 3000.0f) * 0.25f;
        CG_ParticleImpactSmokePuffExtended(cgs.media.smokeParticleShader, muzzle, 1000, 8, 20, 30,
                                           alpha, 8);
        return;
    }
    bool light = (flags & kSmokeLight) != 0;
    if (!light && !(flags & kSmokeDark))
        return;
    int every = light ? 100 : 75;
    // Spaces the puffs by time, not by frame, so the trail's density doesn't grow with the frame
    // rate.
    if (CG_TimeSince(cg.time, cent->lastTrailTime) < every)
        return;
    cent->lastTrailTime = cg.time;
    vec3_t wind;
    CG_GetWindVector(wind);
    float lift = light ? 10.0f : 50.0f;
    VectorScale(wind, light ? 20.0f : 50.0f, wind);
    // Makes smoke rise even in still or falling wind: light smoke with an upward wind of 3 gets
    // 13, while 12 stays as it is.
    if (wind[2] < lift)
        wind[2] += lift;
    float grey = light ? CG_FxRandom() + 0.3f : 0.1f * CG_FxRandom();
    float radius = light ? 15 + 10 * CG_FxRandom() : 40 + 70 * CG_FxRandom();
    int duration = light ? 1500 + CG_FxRand() % 500 : 2800 + CG_FxRand() % 4000;
    CG_SmokePuff(cent->lerpOrigin, wind, radius, grey, grey, grey, light ? 0.4f : 1.0f,
                 (float)duration, cg.time, light ? CG_TimeAfter(cg.time, 500) : 0, 0,
                 cg_fxMedia.smokePuffShader);
}

} // namespace

void CG_SetEntitySoundPosition(centity_t* cent)
{
    vec3_t at;
    soundPosition(cent, at);
    trap_S_UpdateEntityPosition(cent->currentState.number, at);
}

// Plays the string as brightness steps of 100 ms each, blending between neighbours. dl_backlerp
// here is the weight of the new frame, not of the old one.
void CG_AddLightstyle(centity_t* cent)
{
    int length = (int)std::strlen(cent->dl_stylestring);
    // An empty string would also make the remainders below divide by zero.
    if (!length)
        return;
    int elapsed = CG_TimeSince(cg.time, cent->dl_time);
    // After a gap of more than 200 ms the pattern starts over instead of catching up.
    if (elapsed > 200)
    {
        cent->dl_frame = cent->dl_oldframe = 0;
        cent->dl_backlerp = 0;
    }
    else
        cent->dl_backlerp += (float)elapsed / 100.0f;
    cent->dl_time = cg.time;
    if (cent->dl_backlerp > 1)
    {
        // Whole steps move the frames and the rest stays as the blend: 0.7 plus 50 ms is 1.2, so
        // one step is taken and 0.2 remains.
        int steps = (int)cent->dl_backlerp;
        cent->dl_oldframe += steps;
        cent->dl_frame = cent->dl_oldframe + 1;
        if (cent->dl_oldframe >= length)
        {
            cent->dl_oldframe %= length;
            // The sound belongs to the start of the pattern: it plays on a wrap that lands within
            // the first three letters, which allows for steps skipped in a slow frame.
            if (cent->dl_oldframe <= 2 && cent->dl_sound)
                trap_S_StartSound(nullptr, cent->currentState.number, 0,
                                  cgs.gameSounds[cent->dl_sound & 255]);
        }
        if (cent->dl_frame >= length)
            cent->dl_frame %= length;
        cent->dl_backlerp -= (float)steps;
    }
    // The stored frames may date from a longer string, so they are checked again before indexing.
    int oldFrame = cent->dl_oldframe < length ? cent->dl_oldframe : 0;
    int frame = cent->dl_frame < length ? cent->dl_frame : 0;
    float f = cent->dl_backlerp;
    // The letter a is dark and o, 14 letters on, is about 1; z reaches about 1.79.
    float level = ((float)(cent->dl_stylestring[oldFrame] - 'a') * (1 - f) +
                   (float)(cent->dl_stylestring[frame] - 'a') * f) *
                  0.071429f;
    level = level < 0 ? 0 : level > 20 ? 20 : level;
    int cl = cent->currentState.constantLight;
    float r = (float)(cl & 255) / 255.0f, g = (float)((cl >> 8) & 255) / 255.0f,
          b = (float)((cl >> 16) & 255) / 255.0f;
    const float* angles = cent->currentState.angles;
    if (!angles[0] && !angles[1] && !angles[2])
    {
        trap_R_AddLightToScene(cent->lerpOrigin, 256, level, r, g, b, 0, 0);
        return;
    }
    // a directed light: its forward vector stands in for the position
    vec3_t forward;
    AngleVectors(angles, forward, nullptr, nullptr);
    trap_R_AddLightToScene(forward, 256, level, r, r, r, 0, 0x20000000);
}

// Run after the entity's position for this frame is known. The sound position is sent first, then
// the loops, light and smoke are added from the same lerpOrigin.
void CG_EntityEffects(centity_t* cent)
{
    CG_SetEntitySoundPosition(cent);
    loopSound(cent);
    constantLight(cent);
    burningSounds(cent);
    jetSounds(cent);
    smokeByFlags(cent);
}

void CG_AddEntityEffects(centity_t* cent)
{
    CG_EntityEffects(cent);
}
