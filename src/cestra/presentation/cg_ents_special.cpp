// Entity handlers of the pass for the less common pieces: portal surfaces, camera-driven
// spotlights, animated traps, props (carried ones follow the view), and tripwire bombs with
// their laser. Values that index tables or name files come from the server and are checked.
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>

#include "bg_trajectory.h"
#include "cg_consolecmds.h"
#include "cg_effects.h"
#include "cg_impacts.h"
#include "cg_overlays.h"
#include "cg_players.h"
#include "cg_weapons.h"

namespace
{
// Builds a zeroed refEntity_t from the entity's current state, fills in placement, model, frame
// and shader, and submits it to the renderer; the spotlight handler instead passes a direction and
// field of view to CG_Spotlight. Handlers that need memory between frames keep it in the centity:
// the spotlight's camera slot in overheatTime, the trap's animation progress in lerpFrame, the
// last submitted model in refEnt. Indexes from the entity state pass through range checks first,
// and a bad one gives handle 0, a null animation or a failed camera.
const int kRenderfxNoShadow = 0x10;
const int kRenderfxFirstPerson = 12;
const int kLaserContents = 0x6000081;
const float kLaserReach = 4096;
// the camera names of spotlights: eight strings from this index
const int kSpotlightCameraNames = 821;
const int kSpotlightCameraSlots = 8;
const int kCameraNotLoaded = 0;
const int kCameraFailed = -1;

// first frame, frame count, looping frames, ms per frame, ms before the first step
animation_t trapAnims[9];
const int kTrapAnimRows[9][5] = {
    {0, 1, 0, 66, 66},      {0, 15, 0, 66, 66},      {490, 15, 0, 66, 66},
    {20, 211, 211, 66, 66}, {255, 211, 211, 66, 66}, {235, 15, 0, 66, 66},
    {470, 15, 0, 66, 66},   {510, 15, 0, 66, 66},    {530, 15, 0, 66, 66},
};

// a carried prop's frame: its base plus the frame, held to an int's range
int frameSum(int base, int frame)
{
    // The sum is made in 64 bits before it is narrowed: 2147483647 plus 1 would overflow an int,
    // but is an ordinary long long that can then be held.
    return VKR_HoldToInt((long long)base + frame);
}

// Copies a table row into the static trapAnims entry of the same number and returns its address,
// so a lerpFrame_t can keep the pointer across frames. A row outside 0 to 8 gives null, which
// callers must test. Row 3, for example, starts at frame 20 and loops all its 211 frames.
animation_t* trapAnimation(int row)
{
    if (row < 0 || row >= 9)
        return nullptr;
    animation_t* anim = &trapAnims[row];
    anim->firstFrame = kTrapAnimRows[row][0];
    anim->numFrames = kTrapAnimRows[row][1];
    anim->loopFrames = kTrapAnimRows[row][2];
    anim->frameLerp = kTrapAnimRows[row][3];
    anim->initialLerp = kTrapAnimRows[row][4];
    return anim;
}

// Index 0 means no model, so the usable range is 1 to 255; anything else gives handle 0.
qhandle_t specialGameModel(int index)
{
    return index > 0 && index < 256 ? cgs.gameModels[index] : 0;
}

// a brush model of the map, or a model the server named
qhandle_t specialModelByMarker(const entityState_t* es)
{
    // The solid field decides which table modelindex refers to, so the same number can name two
    // different models.
    if (es->solid != CG_SOLID_BMODEL)
        return specialGameModel(es->modelindex);
    return es->modelindex > 0 && es->modelindex < CG_MAX_INLINE
               ? cgs.inlineDrawModel[es->modelindex]
               : 0;
}

// Submits the entity and then stores a copy in cent->refEnt, so it must be called once the
// refEntity_t is complete.
void addAndKeepSpecial(centity_t* cent, refEntity_t* ent)
{
    trap_R_AddRefEntityToScene(ent);
    std::memcpy(&cent->refEnt, ent, sizeof(*ent));
}

// Returns the slot from CG_LoadCamera, or kCameraFailed after a warning. CG_CameraSpotlight stores
// the result, so a refused name is warned about once for that entity and not on each frame.
int loadSpotlightCamera(int nameSlot)
{
    if (nameSlot < 0 || nameSlot >= kSpotlightCameraSlots)
    {
        CG_Printf("^3Warning: spotlight camera name %i out of range\n", nameSlot);
        return kCameraFailed;
    }
    const char* name = CG_ConfigString(kSpotlightCameraNames + nameSlot);
    // The name becomes part of a file path below, so it has to pass this check before it is used.
    if (!CG_IsPlainName(name))
    {
        // The refused name is printed through a cleaned copy, since it has just failed the plain
        // name test.
        char shown[MAX_QPATH];
        CG_PrintableText(name, shown, sizeof(shown));
        CG_Printf("^3Warning: spotlight camera name refused: %s\n", shown);
        return kCameraFailed;
    }
    char path[MAX_QPATH];
    std::snprintf(path, sizeof(path), "cameras/%s.camera", name);
    return CG_LoadCamera(path);
}

// a carried prop follows the view, swaying with the bob
void carriedPropAngles(centity_t* cent)
{
    // The sway grows with speed: at xyspeed 200 and bobfracsin 1, bob is 200, which adds 1 degree
    // of pitch, 2 of yaw and 1 of roll.
    float bob = cg.xyspeed * cg.bobfracsin;
    // Odd bob cycles swing yaw and roll the other way, while pitch keeps its sign.
    float side = (cg.bobcycle & 1) ? -1.0f : 1.0f;
    cent->lerpAngles[PITCH] = cg.refdefViewAngles[PITCH] + 0.005f * bob;
    cent->lerpAngles[YAW] = cg.refdefViewAngles[YAW] + 0.01f * side * bob;
    cent->lerpAngles[ROLL] = cg.refdefViewAngles[ROLL] + 0.005f * side * bob;
}
} // namespace

// Describes a portal by two points and an axis: origin is the surface, oldorigin comes from
// origin2, and the facing is unpacked from the direction byte in eventParm. clientNum stores the
// roll in 256ths of a turn, so 64 becomes 90 degrees in skinNum.
void CG_PortalSurface(centity_t* cent)
{
    const entityState_t* es = &cent->currentState;
    refEntity_t ent;
    std::memset(&ent, 0, sizeof(ent));
    ent.reType = RT_PORTALSURFACE;
    VectorCopy(cent->lerpOrigin, ent.origin);
    VectorCopy(es->origin2, ent.oldorigin);
    ByteToDir(es->eventParm, ent.axis[0]);
    PerpendicularVector(ent.axis[1], ent.axis[0]);
    // The side axis is negated before the cross product, so the third axis is built from the
    // flipped one; swapping the two steps would reverse it.
    VectorSubtract(vec3_origin, ent.axis[1], ent.axis[1]);
    CrossProduct(ent.axis[0], ent.axis[1], ent.axis[2]);
    ent.frame = es->frame;
    // the roll of the portal's view, in degrees
    ent.skinNum = VKR_HoldFloatToInt((float)es->clientNum / 256.0f * 360.0f);
    trap_R_AddRefEntityToScene(&ent);
}

// the camera slot lives in overheatTime: 0 not loaded yet, -1 failed
void CG_CameraSpotlight(centity_t* cent)
{
    const entityState_t* es = &cent->currentState;
    vec3_t target, angles;
    VectorCopy(es->origin2, target);
    float fov = 90;
    // On the first call the camera is only loaded and started, so the light still points at
    // origin2 with a field of 90. After a failed load it stays that way for good, because -1
    // matches neither branch.
    if (cent->overheatTime == kCameraNotLoaded)
    {
        cent->overheatTime = loadSpotlightCamera(es->density);
        if (cent->overheatTime != kCameraFailed)
            trap_startCamera(cent->overheatTime, cg.time);
    }
    else if (cent->overheatTime != kCameraFailed)
    {
        // When the query returns false, the camera is started again from the current time and
        // asked once more, so its path repeats.
        if (!trap_getCameraInfo(cent->overheatTime, cg.time, &target, &angles, &fov))
        {
            trap_startCamera(cent->overheatTime, cg.time);
            trap_getCameraInfo(cent->overheatTime, cg.time, &target, &angles, &fov);
        }
    }
    vec3_t dir;
    VectorSubtract(target, es->origin, dir);
    // A target lying exactly on the light's origin gives no direction, so no light is drawn.
    if (VectorNormalize(dir) == 0)
        return;
    const vec4_t colour = {1, 1, 1, 0.1f};
    CG_Spotlight(cent, colour, es->origin, dir, 999, 2048, 10, fov, 0);
}

// Runs the trap's animation in cent->lerpFrame and draws the resulting pose. Only a teamNum of 1
// takes its animation from the table, with es->frame as the row number.
void CG_TrapEntity(centity_t* cent)
{
    const entityState_t* es = &cent->currentState;
    lerpFrame_t* lf = &cent->lerpFrame;
    bool tabled = es->teamNum == 1;
    // A zero oldFrameTime marks a lerpFrame that has not been set up; setting it to cg.time stops
    // this branch from running again.
    if (!lf->oldFrameTime)
    {
        lf->frameTime = lf->oldFrameTime = cg.time;
        lf->animationNumber = es->frame;
        if (tabled)
        {
            lf->animation = trapAnimation(es->frame);
            if (lf->animation)
                lf->animationTime = CG_TimeAfter(cg.time, lf->animation->initialLerp);
        }
        // Both frames start equal, so there is no blend from an unrelated pose; without an
        // animation they start at 0.
        lf->oldFrame = lf->frame = lf->animation ? lf->animation->firstFrame : 0;
    }
    else if (es->frame != lf->animationNumber || !lf->animation)
    {
        lf->animationNumber = es->frame;
        if (tabled)
        {
            lf->animation = trapAnimation(es->frame);
            // The new animation is timed from the current lerp frame, not from cg.time, so it
            // follows on from the pose being blended.
            if (lf->animation)
                lf->animationTime = CG_TimeAfter(lf->frameTime, lf->animation->initialLerp);
        }
    }
    // This must come before the refEntity_t is filled, as frame, oldFrame and backlerp are read
    // from its result.
    CG_RunLerpFrame(cent, nullptr, lf, 0, 1.0f);

    refEntity_t ent;
    std::memset(&ent, 0, sizeof(ent));
    ent.frame = lf->frame;
    ent.oldframe = lf->oldFrame;
    ent.backlerp = lf->backlerp;
    VectorCopy(cent->lerpOrigin, ent.origin);
    VectorCopy(cent->lerpOrigin, ent.oldorigin);
    ent.hModel = specialGameModel(es->modelindex);
    AnglesToAxis(cent->lerpAngles, ent.axis);
    addAndKeepSpecial(cent, &ent);
}

// In third person the prop is drawn at its own place; otherwise it sits at the view origin and its
// lerpAngles are overwritten with the swaying view angles. A nonzero density is a base frame:
// density 30 with frame 4 shows frame 34.
void CG_PropEntity(centity_t* cent)
{
    const entityState_t* es = &cent->currentState;
    refEntity_t ent;
    std::memset(&ent, 0, sizeof(ent));
    ent.frame = ent.oldframe = es->frame;
    if (cg.renderingThirdPerson)
    {
        VectorCopy(cent->lerpOrigin, ent.origin);
        VectorCopy(cent->lerpOrigin, ent.oldorigin);
    }
    else
    {
        VectorCopy(cg.refdef.vieworg, ent.origin);
        carriedPropAngles(cent);
        if (es->density)
        {
            ent.frame = frameSum(es->density, es->frame);
            ent.oldframe = CG_PreviousFrame(ent.frame);
            ent.renderfx = kRenderfxFirstPerson;
            // backlerp is the weight of the old frame, so an interpolation of 0.25 leaves 0.75 on
            // oldframe.
            ent.backlerp = 1.0f - cg.frameInterpolation;
        }
        else if (es->frame)
        {
            ent.oldframe = CG_PreviousFrame(ent.frame);
            ent.backlerp = 1.0f - cg.frameInterpolation;
        }
        else
            ent.renderfx = kRenderfxFirstPerson;
    }
    AnglesToAxis(cent->lerpAngles, ent.axis);
    ent.hModel = specialModelByMarker(es);
    ent.skinNum = (cg.time / 64) & 1; // the skin flips every 64 ms
    // The flag is OR-ed in so that a first person value set above survives: 12 and 0x10 give 28.
    ent.renderfx |= kRenderfxNoShadow;
    CG_ConstructionLook(es, &ent);
    // A modelindex2 replaces the first model instead of adding to it, and only that path stores
    // the entity in refEnt.
    if (!es->modelindex2)
    {
        trap_R_AddRefEntityToScene(&ent);
        return;
    }
    ent.skinNum = 0;
    ent.hModel = specialGameModel(es->modelindex2);
    ent.frame = es->frame;
    addAndKeepSpecial(cent, &ent);
}

// a beam between two moving points, each on its own path
void CG_Beam_2(centity_t* cent)
{
    const entityState_t* es = &cent->currentState;
    refEntity_t ent;
    std::memset(&ent, 0, sizeof(ent));
    ent.reType = RT_RAIL_CORE;
    // The two ends use separate trajectories, pos and apos, each evaluated with its own effect
    // time.
    BG_EvaluateTrajectory(&es->pos, cg.time, ent.origin, kfalse, es->effect1Time);
    BG_EvaluateTrajectory(&es->apos, cg.time, ent.oldorigin, kfalse, es->effect2Time);
    AxisClear(ent.axis);
    ent.frame = 2;
    ent.radius = 8;
    ent.customShader =
        es->modelindex2 >= 0 && es->modelindex2 < 32 ? cgs.gameShaders[es->modelindex2] : 0;
    // angles2 holds the colour as fractions, so 1.0 becomes 255; alpha is fixed at full.
    for (int i = 0; i < 3; i++)
        ent.shaderRGBA[i] = (byte)VKR_HoldFloatToInt(es->angles2[i] * 255);
    ent.shaderRGBA[3] = 255;
    trap_R_AddRefEntityToScene(&ent);
}

void CG_TripwireBomb(centity_t* cent)
{
    entityState_t* es = &cent->currentState;
    const weaponInfo_t* mine = &cg_weapons[WP_TRIPMINE];
    refEntity_t ent;
    std::memset(&ent, 0, sizeof(ent));
    ent.hModel = mine->missileModel;
    ent.renderfx = mine->missileRenderfx | kRenderfxNoShadow;
    VectorCopy(cent->lerpOrigin, ent.origin);
    VectorCopy(cent->lerpOrigin, ent.oldorigin);
    // origin2 serves both as the model's forward axis and as the direction of the laser below.
    VectorCopy(es->origin2, ent.axis[0]);
    PerpendicularVector(ent.axis[1], ent.axis[0]);
    CrossProduct(ent.axis[0], ent.axis[1], ent.axis[2]);
    CG_AddRefEntityWithPowerups(&ent, es->powerups, 0, es, nullptr);

    vec3_t end;
    VectorMA(cent->lerpOrigin, kLaserReach, es->origin2, end);
    trace_t tr;
    // Null bounds make this a line trace, and model 0 is the world, so other entities do not
    // shorten the beam. If nothing is hit, endpos is the full reach of 4096 units.
    trap_CM_BoxTrace(&tr, cent->lerpOrigin, end, nullptr, nullptr, 0, kLaserContents);
    refEntity_t laser;
    std::memset(&laser, 0, sizeof(laser));
    laser.reType = RT_RAIL_CORE;
    laser.renderfx = kRenderfxNoShadow;
    laser.customShader = cgs.media.railCoreShader;
    VectorCopy(cent->lerpOrigin, laser.origin);
    VectorCopy(tr.endpos, laser.oldorigin);
    AxisClear(laser.axis);
    laser.shaderRGBA[0] = 255;
    laser.shaderRGBA[3] = 255;
    trap_R_AddRefEntityToScene(&laser);
}
