// Entities placed by other entities: followers of a path mover take their place on the
// mover's path, riders of a tag sit on the tag of their parent's last drawn model, and a
// tank carries its mounted gun with the gunner's place and the muzzle.
#include <cstring>

#include "bg_public.h"
#include "bg_splines.h"
#include "bg_trajectory.h"
#include "cg_attachments.h"
#include "cg_events.h"
#include "cg_players.h"
#include "cg_weapons.h"

namespace
{

// Works out where entities carried by other entities stand and passes them on to be drawn.
// CG_AddLinkedEntity serves the followers of a path, CG_AddEntityToTag the riders of a tag, and
// CG_Mover_PostProcess with CG_AttachBitsToTank the gun of a tank. The carrier is placed before
// what it carries, if need be by recursion up the chain of parents. The frame numbers in
// processedFrame and tankframe record what has been placed already, so the order in which entities
// are visited does not matter and work is not repeated within a frame.
const int kMountedFlag = 0x8000;
const int kBrushModel = 0xffffff;
// parents placing their parents: a loop of parents stops here instead of recursing forever
const int kMaxParentChain = 32;
// Shared by CG_AddLinkedEntity and CG_AddEntityToTag, so a chain that mixes both kinds is counted
// as one.
int parentChain = 0;

// Counts one level for as long as the object lives, so the level is given back on early returns
// too. Copying is barred because a copy would count down without having counted up.
struct ParentChainStep
{
    ParentChainStep() { parentChain++; }
    ~ParentChainStep() { parentChain--; }
    ParentChainStep(const ParentChainStep&) = delete;
    ParentChainStep& operator=(const ParentChainStep&) = delete;
};

// Gives null for a number outside the entity table; callers test for it, since such numbers arrive
// in entity states.
centity_t* entityAt(int number)
{
    return (number >= 0 && number < MAX_GENTITIES) ? &cg_entities[number] : nullptr;
}

// the scope picture and multiview windows draw the same entities again
bool drawnThisFrame(const centity_t* cent)
{
    return cent->processedFrame == cg.clientFrame && !cg.vkrPortalScopeRendering &&
           cg.mvTotalClients < 2;
}

// the point `radius` further along the path, and the angles that look along the path by it
void followAlongPath(centity_t* cent, float radius)
{
    // Without a path or with a radius of 0 the second point stays on the entity itself.
    VectorCopy(cent->lerpOrigin, cent->origin2);
    if (radius != 0 && cent->backspline)
        BG_LinearPathOrigin2(&cent->backspline, &cent->backdelta, cent->origin2, cent->back,
                             radius);
    vec3_t facing;
    // The difference is turned round for a negative radius, whose point lies on the other side, so
    // that the facing keeps its sense along the path.
    if (radius < 0)
        VectorSubtract(cent->origin2, cent->lerpOrigin, facing);
    else
        VectorSubtract(cent->lerpOrigin, cent->origin2, facing);
    // Both points coincide at radius 0 and give no direction, so the angles are cleared instead of
    // computed.
    if (radius == 0)
        VectorClear(cent->lerpAngles);
    else
        vectoangles(facing, cent->lerpAngles);
}

// where a fraction of 0..1 of the path lies, by its 16 straight segments
void pointOnSegments(const splinePath_t* path, float fraction, vec3_t out)
{
    // The segments have equal shares of the fraction whatever their lengths: 0.28125 of 16
    // segments is 4.5, the middle of segment 4.
    float scaled = fraction * MAX_SPLINE_SEGMENTS;
    int index = (int)scaled;
    if (index < 0)
        index = 0;
    const splineSegment_t* seg;
    float along;
    // A fraction of 1 gives index 16, one past the table, and is taken as the end of the last
    // segment.
    if (index >= MAX_SPLINE_SEGMENTS)
    {
        seg = &path->segments[MAX_SPLINE_SEGMENTS - 1];
        along = seg->length;
    }
    else
    {
        seg = &path->segments[index];
        along = (scaled - (float)index) * seg->length;
    }
    VectorMA(seg->start, along, seg->v_norm, out);
}

// the parent runs a path of its own: the child's place on it at the time
bool followParentPath(centity_t* cent, const centity_t* parent, int atTime)
{
    const entityState_t* ps = &parent->currentState;
    cent->backspline = BG_GetSplineData(ps->effect2Time, &cent->back);
    if (!cent->backspline)
        return false;
    float fraction = 0;
    // A path without a duration stays at its start, which also avoids dividing by zero. The
    // subtraction is done in 64 bits so that it cannot overflow.
    if (ps->pos.trDuration)
        fraction = (float)((long long)atTime - ps->pos.trTime) / (float)ps->pos.trDuration;
    // Before its start the mover waits at one end, after its duration at the other. Start 1000,
    // duration 4000 and time 2000 give 0.25, or 0.75 when the path is run backwards.
    fraction = fraction < 0 ? 0 : fraction > 1 ? 1 : fraction;
    cent->backdelta = cent->back ? 1 - fraction : fraction;
    pointOnSegments(cent->backspline, cent->backdelta, cent->lerpOrigin);
    // The parent's own base angle field holds a distance here, by which the point is shifted along
    // the path.
    if (ps->apos.trBase[0] != 0)
        BG_LinearPathOrigin2(&cent->backspline, &cent->backdelta, cent->lerpOrigin, cent->back,
                             ps->apos.trBase[0]);
    return true;
}

void addWithLighting(refEntity_t* ent)
{
    // Each part is lit at its own place, and with equal old and new origins it has no movement
    // between frames.
    VectorCopy(ent->origin, ent->lightingOrigin);
    VectorCopy(ent->origin, ent->oldorigin);
    trap_R_AddRefEntityToScene(ent);
}

// a client riding this tank, if any
bool tankHasRider(int tankNumber)
{
    for (int i = 0; i < MAX_CLIENTS; i++)
    {
        const centity_t* c = &cg_entities[i];
        if (c->currentValid && (c->currentState.eFlags & kMountedFlag) &&
            c->tagParent == tankNumber)
            return true;
    }
    return false;
}

// the tank's gunner and the angles the gun follows; -1 without a gunner
int tankGunner(int tankNumber, vec3_t angles)
{
    VectorClear(angles);
    int own = cg.snap ? cg.snap->ps.clientNum : -1;
    const centity_t* self = entityAt(own);
    // The local player is tried first, since the predicted view angles are to steer the gun rather
    // than those of the entity.
    if ((cg.predictedPlayerState.eFlags & kMountedFlag) && self && self->tagParent == tankNumber)
    {
        VectorCopy(cg.predictedPlayerState.viewangles, angles);
        return own;
    }
    for (int i = 0; i < MAX_CLIENTS; i++)
    {
        const centity_t* c = &cg_entities[i];
        if (!c->currentValid || !(c->currentState.eFlags & kMountedFlag) ||
            c->tagParent != tankNumber)
            continue;
        VectorCopy(i == own ? cg.predictedPlayerState.viewangles : c->lerpAngles, angles);
        return i;
    }
    return -1;
}

qhandle_t tankModel(const entityState_t* es)
{
    int index = es->solid == kBrushModel ? es->modelindex2 : es->modelindex;
    // The index is checked before the table is read; a number outside 0..255 gives handle 0.
    return (index >= 0 && index < 256) ? cgs.gameModels[index] : 0;
}

void placeTankBits(centity_t* tank, refEntity_t* base, refEntity_t* upper, refEntity_t* gun,
                   refEntity_t* player, refEntity_t* flash, const vec3_t gunner,
                   const char* tagName)
{
    // A temporary copy of the hull, with its model, animation frame and placing, just to read the
    // tags from.
    refEntity_t body;
    std::memset(&body, 0, sizeof(body));
    body.hModel = tankModel(&tank->currentState);
    body.frame = tank->lerpFrame.frame;
    body.oldframe = tank->lerpFrame.oldFrame;
    body.backlerp = tank->lerpFrame.backlerp;
    AnglesToAxis(tank->lerpAngles, body.axis);
    VectorCopy(tank->lerpOrigin, body.origin);
    // The order matters, as each part is placed by the finished one before it: base on hull, nest
    // on base, gun and gunner on nest, flash on gun.
    CG_PositionEntityOnTag(base, &body, tagName, 0, nullptr);

    // with a rider the nest turns against the hull so that it keeps the gunner's aim
    vec3_t angles = {0, gunner[YAW], gunner[ROLL]};
    // For a hull at yaw 90 and a gunner looking at 120 the nest gets 30, as the hull's own turn is
    // added by the tags.
    if (tankHasRider(tank->currentState.number))
        VectorSet(angles, -tank->lerpAngles[PITCH], gunner[YAW] - tank->lerpAngles[YAW],
                  gunner[ROLL]);
    AnglesToAxis(angles, upper->axis);
    CG_PositionRotatedEntityOnTag(upper, base, "tag_mg42nest");
    // Only the pitch is left for the gun; it takes the yaw from the nest it sits on.
    VectorSet(angles, gunner[PITCH], 0, 0);
    AnglesToAxis(angles, gun->axis);
    CG_PositionRotatedEntityOnTag(gun, upper, "tag_mg42");
    CG_PositionEntityOnTag(player, upper, "tag_playerpo", 0, nullptr);
    CG_PositionEntityOnTag(flash, gun, "tag_flash", 0, nullptr);

    // Stored in the tank so that later calls in the same frame can take the places without
    // computing them again.
    CGRefEntityToTag(base, &tank->mountedMG42Base);
    CGRefEntityToTag(upper, &tank->mountedMG42Nest);
    CGRefEntityToTag(gun, &tank->mountedMG42);
    CGRefEntityToTag(player, &tank->mountedMG42Player);
    CGRefEntityToTag(flash, &tank->mountedMG42Flash);
}

} // namespace

void CGRefEntityToTag(const refEntity_t* ent, orientation_t* tag)
{
    VectorCopy(ent->origin, tag->origin);
    for (int i = 0; i < 3; i++)
        VectorCopy(ent->axis[i], tag->axis[i]);
}

// The reverse of CGRefEntityToTag; only origin and axes are written, so model and other fields of
// the entity stay.
void CGTagToRefEntity(refEntity_t* ent, const orientation_t* tag)
{
    VectorCopy(tag->origin, ent->origin);
    for (int i = 0; i < 3; i++)
        VectorCopy(tag->axis[i], ent->axis[i]);
}

// Places a path follower for the given time. With ignoreframe it only computes, for any time, and
// neither marks the frame nor draws; without it, the entity is also drawn, at most once per frame
// in a single view.
kboolean CG_AddLinkedEntity(centity_t* cent, kboolean ignoreframe, int atTime)
{
    const entityState_t* es = &cent->currentState;
    if (es->eType >= ET_EVENTS_CLIENT)
        return ktrue;
    if (!ignoreframe && drawnThisFrame(cent))
        return ktrue;
    // the parent number comes from the server: one outside the table places nothing
    centity_t* parent = entityAt(es->torsoAnim);
    if (!parent || !parent->currentValid || parent == cent)
        return kfalse;
    const entityState_t* pes = &parent->currentState;
    bool parentLinked = (pes->eFlags & CG_EF_PATH_LINK) != 0;
    // The parent's second point and path position are read below, so a linked parent has to be
    // placed first; with ignoreframe it is computed anew for the wanted time.
    if (parentLinked && (ignoreframe || parent->processedFrame != cg.clientFrame))
    {
        // The frame is marked only after the parent has succeeded, so the marks cannot stop a loop
        // of parents; this count does.
        if (parentChain >= kMaxParentChain)
            return kfalse;
        ParentChainStep step;
        if (!CG_AddLinkedEntity(parent, ignoreframe, atTime))
            return kfalse;
    }
    if (!ignoreframe)
        cent->processedFrame = cg.clientFrame;

    float radius = es->angles2[0];
    // The child starts at the parent's second point and looks for its own from there, so a chain
    // hangs together like the wagons of a train.
    if (parentLinked && parent->moving)
    {
        cent->back = parent->back;
        cent->backdelta = parent->backdelta;
        cent->backspline = parent->backspline;
        VectorCopy(parent->origin2, cent->lerpOrigin);
        followAlongPath(cent, radius);
        cent->moving = ktrue;
    }
    else if (!parentLinked && pes->pos.trType == VKR_TAG_LINEAR_PATH)
    {
        if (!followParentPath(cent, parent, atTime))
            return kfalse;
        followAlongPath(cent, radius);
        cent->moving = ktrue;
    }
    else
    {
        // With neither kind of moving parent the entity stands at its base position, and the
        // cleared flag tells its own followers the same.
        VectorCopy(es->pos.trBase, cent->lerpOrigin);
        VectorCopy(es->apos.trBase, cent->lerpAngles);
        cent->moving = kfalse;
    }

    if (!ignoreframe)
    {
        CG_AddEntityEffects(cent);
        CG_ProcessEntity(cent);
    }
    return ktrue;
}

kboolean CG_AddEntityToTag(centity_t* cent)
{
    entityState_t* es = &cent->currentState;
    if (es->eType >= ET_EVENTS_CLIENT)
        return kfalse;
    if (drawnThisFrame(cent))
        return ktrue;
    // Has to come before the tag is applied, because the entity's own angles are combined with the
    // tag's further down.
    CG_CalcEntityLerpPositions(cent);
    // clients carry no tags for others to ride; the number comes from the server's strings
    if (cent->tagParent < MAX_CLIENTS)
        return kfalse;
    centity_t* parent = entityAt(cent->tagParent);
    if (!parent || !parent->currentValid || parent == cent)
        return kfalse;
    // The tag is read from the parent's refEnt, which is current only after the parent has been
    // handled in this frame.
    if (parent->processedFrame != cg.clientFrame)
    {
        if (parentChain >= kMaxParentChain)
            return kfalse;
        ParentChainStep step;
        if (!CG_AddCEntity_Filter(parent))
            return kfalse;
    }
    // Marked only now, so an attempt that failed on the parent can be repeated within the frame.
    cent->processedFrame = cg.clientFrame;

    refEntity_t ent;
    std::memset(&ent, 0, sizeof(ent));
    AxisClear(ent.axis);
    CG_PositionEntityOnTag(&ent, &parent->refEnt, cent->tagName, 0, nullptr);
    VectorCopy(ent.origin, cent->lerpOrigin);
    // Players take the tag's position but keep their own angles.
    if (es->eType != ET_PLAYER)
    {
        if (es->density)
            VKR_BG_EvaluateTrajectory(&es->apos, cg.time, cent->lerpAngles, ktrue, es->effect2Time,
                                      1.0f);
        else
        {
            vec3_t own[3], onTag[3];
            AnglesToAxis(cent->lerpAngles, own);
            // Rotations cannot be combined by adding angles, so both are turned into axes,
            // multiplied and turned back.
            MatrixMultiply(own, ent.axis, onTag);
            AxisToAngles(onTag, cent->lerpAngles);
        }
    }
    CG_AddEntityEffects(cent);
    CG_ProcessEntity(cent);
    return ktrue;
}

void CG_AttachBitsToTank(centity_t* tank, refEntity_t* mg42base, refEntity_t* mg42upper,
                         refEntity_t* mg42gun, refEntity_t* player, refEntity_t* flash,
                         vec3_t playerangles, const char* tagName, kboolean browning)
{
    refEntity_t* parts[] = {mg42base, mg42upper, mg42gun, player, flash};
    // The caller may pass uninitialised entities; if the tank cannot be placed they come back with
    // models but zero placing.
    for (refEntity_t* part : parts)
        std::memset(part, 0, sizeof(*part));
    mg42base->hModel = cgs.media.hMountedMG42Base;
    mg42upper->hModel = cgs.media.hMountedMG42Nest;
    mg42gun->hModel = browning ? cgs.media.hMountedBrowning : cgs.media.hMountedMG42;
    if (!CG_AddCEntity_Filter(tank))
        return;
    // The first call of a frame decides the placing: the angles and tag name of later calls have
    // no effect until the next frame, though each call still chooses its own gun model.
    if (tank->tankframe != cg.clientFrame)
    {
        tank->tankframe = cg.clientFrame;
        placeTankBits(tank, mg42base, mg42upper, mg42gun, player, flash, playerangles, tagName);
    }
    CGTagToRefEntity(mg42base, &tank->mountedMG42Base);
    CGTagToRefEntity(mg42upper, &tank->mountedMG42Nest);
    CGTagToRefEntity(mg42gun, &tank->mountedMG42);
    CGTagToRefEntity(player, &tank->mountedMG42Player);
    CGTagToRefEntity(flash, &tank->mountedMG42Flash);
}

void CG_Mover_PostProcess(centity_t* cent)
{
    const entityState_t* es = &cent->currentState;
    // Bit 4 of density marks the mover as a gun carrier, and bit 8, tested below, picks the
    // Browning instead of the MG42.
    if (!(es->density & 4))
        return;
    // the tank's number comes from the server: one outside the table carries no gun
    centity_t* tank = entityAt(es->effect3Time);
    if (!tank)
        return;
    int tankNumber = es->effect3Time;
    tank->tankparent = es->number;

    vec3_t angles;
    // Looked up before the parts are attached, since the angles aim the nest and the gun; without
    // a gunner they are zero.
    int gunner = tankGunner(tankNumber, angles);
    bool localGunner = cg.snap && gunner >= 0 && gunner == cg.snap->ps.clientNum;
    refEntity_t base, upper, gun, player, flash;
    CG_AttachBitsToTank(tank, &base, &upper, &gun, &player, &flash, angles, "tag_player",
                        (es->density & 8) ? ktrue : kfalse);
    // a tank that could not be placed this frame has no gun to show either
    if (tank->tankframe != cg.clientFrame)
        return;
    if (localGunner)
        CG_CalcViewValues(); // the camera rides with the tank placed just now
    addWithLighting(&base);
    // In first person the local gunner gets only the base here; the nest and the gun are left out
    // of the scene.
    if (localGunner && !cg.renderingThirdPerson)
        return;
    addWithLighting(&upper);
    addWithLighting(&gun);
}
