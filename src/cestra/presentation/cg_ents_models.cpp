// Entity handlers of the pass for world pieces: explosive models, constructibles, rail
// beams, smoke puffers and speakers, and the construction look of pieces still being built.
// Table indexes that come from the server are checked before use.
#include <climits>
#include <cstdlib>
#include <cstring>

#include "cg_explosions.h"
#include "cg_effects.h"
#include "cg_players.h"

namespace
{
const int kChanItem = 4;
const int kBrushModel = CG_SOLID_BMODEL;
const int kRenderNoShadow = 0x10;
const int kUnderConstruction = 2;

qhandle_t gameModel(int index)
{
    return index > 0 && index < 256 ? cgs.gameModels[index] : 0;
}

qhandle_t inlineModel(int index)
{
    return index > 0 && index < CG_MAX_INLINE ? cgs.inlineDrawModel[index] : 0;
}

// a brush model of the map, or a model the server named
qhandle_t modelByMarker(const entityState_t* es, int index)
{
    return es->solid == kBrushModel ? inlineModel(index) : gameModel(index);
}

void placedEntity(const centity_t* cent, refEntity_t* ent)
{
    std::memset(ent, 0, sizeof(*ent));
    VectorCopy(cent->lerpOrigin, ent->origin);
    AnglesToAxis(cent->lerpAngles, ent->axis);
}
} // namespace

void CG_RegisterEntityMedia(void)
{
    cgs.media.genericConstructionShader = trap_R_RegisterShader("textures/sfx/construction");
    cgs.media.railCoreShader = trap_R_RegisterShaderNoMip("railCore");
    cgs.media.ropeShader = trap_R_RegisterShader("textures/props/cable_m01");
    CG_RegisterExplosionMedia();
}

void CG_ConstructionLook(const entityState_t* es, refEntity_t* ent)
{
    if (es->powerups == kUnderConstruction)
        ent->customShader = cgs.media.genericConstructionShader;
}

void CG_ExplosiveModel(centity_t* cent)
{
    const entityState_t* es = &cent->currentState;
    refEntity_t ent;
    placedEntity(cent, &ent);
    ent.renderfx = kRenderNoShadow;
    ent.hModel = modelByMarker(es, es->modelindex);
    if (es->modelindex2)
    {
        ent.skinNum = 0;
        ent.hModel = gameModel(es->modelindex2);
    }
    trap_R_AddRefEntityToScene(&ent);
}

void CG_ConstructibleModel(centity_t* cent)
{
    const entityState_t* es = &cent->currentState;
    refEntity_t ent;
    placedEntity(cent, &ent);
    VectorCopy(cent->lerpOrigin, ent.oldorigin);
    ent.renderfx = kRenderNoShadow;
    if (es->modelindex)
    {
        ent.hModel = inlineModel(es->modelindex);
        trap_R_AddRefEntityToScene(&ent);
    }
    if (es->modelindex2)
    {
        ent.hModel = inlineModel(es->modelindex2);
        CG_ConstructionLook(es, &ent);
        trap_R_AddRefEntityToScene(&ent);
    }
}

void CG_RailBeam(centity_t* cent)
{
    const entityState_t* es = &cent->currentState;
    refEntity_t ent;
    std::memset(&ent, 0, sizeof(ent));
    ent.reType = RT_RAIL_CORE;
    ent.renderfx = kRenderNoShadow;
    VectorCopy(es->pos.trBase, ent.origin);
    VectorCopy(es->origin2, ent.oldorigin);
    AxisClear(ent.axis);
    ent.customShader = es->legsAnim == 1 ? cgs.media.ropeShader : cgs.media.railCoreShader;
    for (int i = 0; i < 3; i++)
        ent.shaderRGBA[i] = (byte)VKR_HoldFloatToInt(es->angles2[i] * 255);
    ent.shaderRGBA[3] = 255;
    trap_R_AddRefEntityToScene(&ent);
}

void CG_SmokePuffer(centity_t* cent)
{
    const entityState_t* es = &cent->currentState;
    const bool puff = CG_TimeSince(cg.time, cent->highlightTime) > es->constantLight;
    cent->lastTrailTime = cg.time;
    if (!puff)
        return;
    cent->highlightTime = cg.time;
    qhandle_t shader = cg_fxMedia.smokePuffShader;
    if (es->modelindex2 > 0 && es->modelindex2 < 32 && cgs.gameShaders[es->modelindex2])
        shader = cgs.gameShaders[es->modelindex2];
    else if (es->density == 3)
        shader = cg_fxMedia.smokePuffShaderdirty;
    CG_ParticleSmoke(shader, cent);
}

// frame is the wait and clientNum the random spread, both in tenths of a second
void CG_SpeakerEntity(centity_t* cent)
{
    const entityState_t* es = &cent->currentState;
    if (cg.vkrPortalScopeRendering || !es->clientNum || cg.time < cent->miscTime)
        return;
    if (es->eventParm >= 0 && es->eventParm < 256)
    {
        int volume = (int)((1.0f - VKR_CG_Deafness()) * 127);
        trap_S_StartSoundVControl(nullptr, es->number, kChanItem, cgs.gameSounds[es->eventParm],
                                  volume);
    }
    float r = 2.0f * ((float)(std::rand() & 0x7fff) / 32767.0f) - 1.0f;
    // wait and spread come from the map in tenths of a second: taken wide, held to the ints
    double next = (double)cg.time + es->frame * 100.0 + (double)es->clientNum * 100.0 * r;
    cent->miscTime = VKR_HoldFloatToInt(next);
}
