// The entity pass: the predicted local player and every entity of the snapshot are drawn at
// most once per client frame (again for the scope picture and for multiview windows), by the
// handler of its type; players go to the player renderer (cg_player_render.cpp). A type the
// client does not know is a fatal error, as the host's protocol allows no others.
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "bg_playerstate.h"
#include "bg_trajectory.h"
#include "cg_attachments.h"
#include "cg_coronas.h"
#include "cg_events.h"
#include "cg_items.h"
#include "cg_effects.h"
#include "cg_players.h"
#include "cg_weapons.h"

namespace
{
void addAndKeep(centity_t* cent, refEntity_t* ent)
{
    trap_R_AddRefEntityToScene(ent);
    std::memcpy(&cent->refEnt, ent, sizeof(*ent));
}

// a lerp frame moved by the entity's frame offset, less the count when it reaches the end;
// the server's numbers are added wide and held to the int range
int offsetFrame(int frame, int offset, long long end, int count)
{
    long long v = (long long)frame + offset;
    if (v >= end)
        v -= count;
    return VKR_HoldToInt(v);
}

// The frames a game model's animation passes, one per step: up by one from the start, then at
// the end back to the first frame (or held on the last), so that many steps are taken at once.
struct frameWalk
{
    long long start, first, end;
    bool hold;

    // steps that only count up before the end is reached
    long long rising() const { return start < end - 1 ? end - 1 - start : 0; }
    long long frameAfter(long long steps) const
    {
        long long up = rising();
        if (steps <= up)
            return start + steps;
        if (hold)
            return end - 1;
        long long period = end - first > 1 ? end - first : 1;
        return first + (steps - up - 1) % period;
    }
    // the fewest steps after which the frame is the target; -1 when it never is
    long long stepsTo(long long target) const
    {
        long long up = rising();
        if (target >= start && target <= start + up)
            return target - start;
        if (hold)
            return target == end - 1 ? up + 1 : -1;
        long long period = end - first > 1 ? end - first : 1;
        if (target >= first && target < first + period)
            return up + 1 + (target - first);
        return -1;
    }
};

// frame animation of game models and second mover models
void frameAnimation(centity_t* cent, refEntity_t* ent, bool holdAndUntil)
{
    entityState_t* es = &cent->currentState;
    lerpFrame_t* lf = &cent->lerpFrame;
    int first = es->legsAnim, count = es->torsoAnim, msec = es->weapon;
    const long long end = (long long)first + count;
    bool hold = holdAndUntil && es->clientNum;
    bool until = holdAndUntil && es->teamNum == 1;
    if (cg.time >= lf->frameTime)
    {
        lf->oldFrame = lf->frame;
        lf->oldFrameTime = lf->frameTime;
        // a frame time of 0 or less never moves on
        if (msec > 0)
        {
            // every step whose frame time has come, however long the model went unseen
            long long steps = ((long long)cg.time - lf->frameTime) / msec + 1;
            frameWalk walk = {lf->frame, first, end, hold};
            if (until)
            {
                long long stop = walk.stepsTo(end - es->frame);
                if (stop >= 0 && stop < steps)
                    steps = stop;
            }
            lf->frameTime = VKR_HoldToInt((long long)lf->frameTime + steps * msec);
            lf->frame = VKR_HoldToInt(walk.frameAfter(steps));
            if (hold && steps > walk.rising())
                lf->oldFrame = lf->frame;
        }
    }
    ent->backlerp = lf->frameTime == lf->oldFrameTime
                        ? 0.0f
                        : 1.0f - (float)CG_TimeSince(cg.time, lf->oldFrameTime) /
                                     (float)(lf->frameTime - lf->oldFrameTime);
    ent->frame = offsetFrame(lf->frame, es->frame, end, count);
    ent->oldframe = offsetFrame(lf->oldFrame, es->frame, end, count);
    if (cent->trailTime && !until)
    {
        lf->oldFrame = lf->frame;
        lf->oldFrameTime = lf->frameTime;
        lf->frame = first;
        ent->oldframe = ent->frame;
        ent->frame = first;
        ent->backlerp = 0;
        lf->frameTime = cg.time;
    }
    cent->trailTime = cent->nextState.animMovetype != cent->currentState.animMovetype;
}

// a mounted gun the local player mans follows his predicted aim, not the snapshots
bool mannedByLocalPlayer(const entityState_t* es)
{
    return (es->eType == ET_AAGUN || es->eType == ET_MG42_BARREL) && cg.snap &&
           es->otherEntityNum == cg.snap->ps.clientNum && cg.predictedPlayerState.viewlocked;
}

void generalModel(centity_t* cent)
{
    entityState_t* es = &cent->currentState;
    if (!es->modelindex)
        return;
    refEntity_t ent;
    std::memset(&ent, 0, sizeof(ent));
    ent.frame = ent.oldframe = es->frame;
    if (es->frame)
    {
        ent.oldframe = CG_PreviousFrame(ent.frame);
        ent.backlerp = 1.0f - cg.frameInterpolation;
        if (es->time)
        {
            ent.fadeStartTime = es->time;
            ent.fadeEndTime = es->time2;
        }
    }
    VectorCopy(cent->lerpOrigin, ent.origin);
    VectorCopy(cent->lerpOrigin, ent.oldorigin);
    ent.hModel = cgs.gameModels[es->modelindex & 255];
    if (cg.snap && es->number == cg.snap->ps.clientNum)
        ent.renderfx = 2;
    AnglesToAxis(mannedByLocalPlayer(es) ? cg.predictedPlayerState.viewangles : cent->lerpAngles,
                 ent.axis);
    if (es->eType == ET_GAMEMODEL)
    {
        for (int i = 0; i < 3; i++)
            VectorScale(ent.axis[i], es->angles2[i], ent.axis[i]);
        ent.nonNormalizedAxes = ktrue;
        if (es->apos.trType != TR_STATIONARY)
            ent.reFlags |= 0x10;
        if (es->torsoAnim)
        {
            frameAnimation(cent, &ent, true);
            if (es->modelindex2)
                ent.customSkin = cgs.gameModelSkins[es->modelindex2 & 255];
        }
    }
    CG_ConstructionLook(es, &ent);
    addAndKeep(cent, &ent);
}

void moverModel(centity_t* cent)
{
    entityState_t* es = &cent->currentState;
    refEntity_t ent;
    std::memset(&ent, 0, sizeof(ent));
    VectorCopy(cent->lerpOrigin, ent.origin);
    VectorCopy(cent->lerpOrigin, ent.oldorigin);
    AnglesToAxis(cent->lerpAngles, ent.axis);
    if (es->solid == CG_SOLID_BMODEL)
        ent.hModel = (es->modelindex >= 0 && es->modelindex < CG_MAX_INLINE)
                         ? cgs.inlineDrawModel[es->modelindex]
                         : 0;
    else
        ent.hModel = cgs.gameModels[es->modelindex & 255];
    if (es->density & 1)
    {
        for (int i = 0; i < 3; i++)
            VectorScale(ent.axis[i], es->angles2[i], ent.axis[i]);
        ent.nonNormalizedAxes = ktrue;
    }
    if (es->eType == ET_ALARMBOX)
        ent.renderfx = 1;
    CG_ConstructionLook(es, &ent);
    if ((es->density & 2) || !es->modelindex2)
    {
        trap_R_AddRefEntityToScene(&ent);
        return;
    }
    ent.hModel = cgs.gameModels[es->modelindex2 & 255];
    ent.frame = es->frame;
    frameAnimation(cent, &ent, false);
    addAndKeep(cent, &ent);
}
} // namespace

int CG_PreviousFrame(int frame)
{
    return frame > INT_MIN ? frame - 1 : frame;
}

kboolean CG_PositionEntityOnFoundTag(refEntity_t* entity, const refEntity_t* parent,
                                     const char* tagName)
{
    orientation_t lerped;
    if (trap_R_LerpTag(&lerped, parent, tagName, 0) < 0)
        return kfalse;
    VectorCopy(parent->origin, entity->origin);
    for (int i = 0; i < 3; i++)
        VectorMA(entity->origin, lerped.origin[i], parent->axis[i], entity->origin);
    vec3_t tempAxis[3];
    MatrixMultiply(lerped.axis, ((refEntity_t*)parent)->axis, tempAxis);
    std::memcpy(entity->axis, tempAxis, sizeof(tempAxis));
    VectorCopy(entity->origin, entity->oldorigin);
    return ktrue;
}

void CG_ProcessEntity(centity_t* cent)
{
    unsigned type = (unsigned)cent->currentState.eType;
    switch (type)
    {
    case ET_GENERAL:
    case ET_GAMEMODEL:
    case ET_FOOTLOCKER:
    case ET_MG42_BARREL:
    case ET_AAGUN:
        generalModel(cent);
        return;
    case ET_PLAYER:
    case ET_CORPSE:
        CG_CalcEntityVisibility(cent);
        CG_Player(cent);
        return;
    case ET_MOVER:
    case ET_ALARMBOX:
    case ET_CONSTRUCTIBLE_MARKER:
        moverModel(cent);
        return;
    case ET_ITEM:
        VKR_CG_Item(cent);
        return;
    case ET_MISSILE:
    case ET_FLAMEBARREL:
    case ET_FP_PARTS:
    case ET_FIRE_COLUMN:
    case ET_FIRE_COLUMN_SMOKE:
    case ET_RAMJET:
    case ET_EXPLO_PART:
        VKR_CG_Missile(cent);
        return;
    case ET_BEAM:
        CG_RailBeam(cent);
        return;
    case ET_PORTAL:
        CG_PortalSurface(cent);
        return;
    case ET_SPEAKER:
        CG_SpeakerEntity(cent);
        return;
    case ET_EF_SPOTLIGHT:
        CG_CameraSpotlight(cent);
        return;
    case ET_TRAP:
        CG_TrapEntity(cent);
        return;
    case ET_PROP:
        CG_PropEntity(cent);
        return;
    case ET_BOMB:
        CG_TripwireBomb(cent);
        return;
    case ET_BEAM_2:
        CG_Beam_2(cent);
        return;
    case ET_EXPLOSIVE:
    case ET_EXPLOSIVE_MODEL:
        CG_ExplosiveModel(cent);
        return;
    case ET_CONSTRUCTIBLE:
        CG_ConstructibleModel(cent);
        return;
    case ET_SMOKER:
        CG_SmokePuffer(cent);
        return;
    case ET_GAMEMANAGER:
        cgs.gameManager = cent;
        return;
    case ET_CORONA:
        CG_Corona(cent);
        return;
    case ET_CABINET_H:
        CG_Cabinet(cent, CT_HEALTH);
        return;
    case ET_CABINET_A:
        CG_Cabinet(cent, CT_AMMO);
        return;
    case ET_RADAR_RECORD:
        CG_RadarRecord(cent);
        return;
    default:
        break;
    }
    if (type >= ET_EVENTS_CLIENT)
        CG_Error("Bad entity type: %i\n", cent->currentState.eType);
    // the other known types belong to services not built yet, and draw nothing here
}

void CG_AddCEntity(centity_t* cent)
{
    // event entities are replayed by the events, not drawn; a negative type reaches the switch
    if (cent->currentState.eType >= ET_EVENTS_CLIENT)
        return;
    cent->processedFrame = cg.clientFrame;
    CG_CalcEntityLerpPositions(cent);
    CG_AddEntityEffects(cent);
    CG_ProcessEntity(cent);
}

kboolean CG_AddCEntity_Filter(centity_t* cent)
{
    // the scope picture and multiview windows draw the same entities again
    if (cent->processedFrame == cg.clientFrame && !cg.vkrPortalScopeRendering &&
        cg.mvTotalClients < 2)
        return ktrue;
    if (cent->currentState.eFlags & CG_EF_PATH_LINK)
        return CG_AddLinkedEntity(cent, kfalse, cg.time);
    if (cent->currentState.eFlags & CG_EF_TAGCONNECT)
        return CG_AddEntityToTag(cent);
    CG_AddCEntity(cent);
    return ktrue;
}

namespace
{
// the slow turn divides by 4095: it passes 359.9 degrees just before it wraps
void autoRotation(void)
{
    VectorClear(cg.autoAnglesFast);
    VectorClear(cg.autoAngles);
    VectorClear(cg.autoAnglesSlow);
    cg.autoAnglesFast[YAW] = (float)(cg.time % 1024) * 360.0f / 1024.0f;
    cg.autoAngles[YAW] = (float)(cg.time % 2048) * 360.0f / 2048.0f;
    cg.autoAnglesSlow[YAW] = (float)(cg.time % 4096) * 360.0f / 4095.0f;
    AnglesToAxis(cg.autoAnglesFast, cg.autoAxisFast);
    AnglesToAxis(cg.autoAngles, cg.autoAxis);
    AnglesToAxis(cg.autoAnglesSlow, cg.autoAxisSlow);
}
} // namespace

void CG_AddPacketEntities(void)
{
    if (!cg.snap)
        return;
    cg.frameInterpolation = 0;
    // the server's times are taken wide: their differences do not fit an int at the ends
    if (cg.nextSnap && cg.nextSnap->serverTime != cg.snap->serverTime)
        cg.frameInterpolation = (float)(((double)cg.time - cg.snap->serverTime) /
                                        ((double)cg.nextSnap->serverTime - cg.snap->serverTime));

    autoRotation();

    // the local player's own body: seen in mirrors, third person and by tags
    centity_t* self = &cg.predictedPlayerEntity;
    BG_PlayerStateToEntityState(&cg.predictedPlayerState, &self->currentState, kfalse);
    CG_AddCEntity(self);
    int own = cg.snap->ps.clientNum;
    if (own >= 0 && own < MAX_GENTITIES)
        CG_CalcEntityLerpPositions(&cg_entities[own]);

    // the missile pass finds the local player's charge again, if it is still there
    cg.satchelCharge = nullptr;

    int count = cg.snap->numEntities;
    if (count < 0)
        count = 0;
    if (count > MAX_ENTITIES_IN_SNAPSHOT)
        count = MAX_ENTITIES_IN_SNAPSHOT;
    for (int i = 0; i < count; i++)
    {
        int number = cg.snap->entities[i].number;
        if (number < 0 || number >= MAX_GENTITIES)
            continue;
        CG_AddCEntity_Filter(&cg_entities[number]);
    }
    // parts carried by movers go last, when every mover has its place of this frame
    for (int i = 0; i < count; i++)
    {
        int number = cg.snap->entities[i].number;
        if (number >= 0 && number < MAX_GENTITIES && cg.snap->entities[i].eType == ET_MOVER)
            CG_Mover_PostProcess(&cg_entities[number]);
    }
    CG_UpdateFlamethrowerSounds();
}
