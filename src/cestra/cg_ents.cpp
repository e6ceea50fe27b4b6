// The entity pass: every entity of the snapshot is drawn at most once per client frame,
// by the handler of its type; players go to the player renderer below. A type the client
// does not know is a fatal error, as the host's protocol allows no others.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "bg_trajectory.h"
#include "cg_events.h"
#include "cg_items.h"
#include "cg_players.h"
#include "cg_weapons.h"

// Draws the entities of the current snapshot. CG_AddPacketEntities sets the blend between
// snapshots and walks the list; each entity then gets its interpolated position and effects before
// CG_ProcessEntity picks a handler by type. Players and corpses first pass a visibility test whose
// result is kept on the entity, and CG_Player then builds body, head, weapon and accessories,
// joining head and accessories to model tags. Handlers rely on lerpOrigin, lerpAngles and
// cg.frameInterpolation being up to date.
extern vmCvar_t cg_debugPosition;

namespace
{
// damage levels of the player's modelindex2: head, body, legs
int damageLevel(int bits, int level1, int level2)
{
    // The heavier level wins when both bits are set.
    return (bits & level2) ? 2 : ((bits & level1) ? 1 : 0);
}

// Maps the damage bits to an index into bodyDamageSkins, or -1 for no damage. Body damage alone
// gives 0 or 1, light leg damage 2 to 4, heavy leg damage 5 to 7. For example, 0x20 with 0x10 is
// legs 1 and body 2, which gives 2 + 2 = 4.
int bodyDamageSkin(int bits)
{
    int body = damageLevel(bits, 0x08, 0x10);
    int legs = damageLevel(bits, 0x20, 0x40);
    if (legs == 2)
        return 5 + body;
    if (legs == 1)
        return 2 + body;
    if (body == 2)
        return 1;
    if (body == 1)
        return 0;
    return -1;
}

void addAndKeep(centity_t* cent, refEntity_t* ent)
{
    trap_R_AddRefEntityToScene(ent);
    std::memcpy(&cent->refEnt, ent, sizeof(*ent));
}

// frame animation of game models and second mover models
void frameAnimation(centity_t* cent, refEntity_t* ent, bool holdAndUntil)
{
    entityState_t* es = &cent->currentState;
    lerpFrame_t* lf = &cent->lerpFrame;
    // These fields carry animation data here: legsAnim is the first frame, torsoAnim the number of
    // frames and weapon the milliseconds per frame.
    int first = es->legsAnim, count = es->torsoAnim, msec = es->weapon;
    bool hold = holdAndUntil && es->clientNum;
    bool until = holdAndUntil && es->teamNum == 1;
    if (cg.time >= lf->frameTime)
    {
        lf->oldFrame = lf->frame;
        lf->oldFrameTime = lf->frameTime;
        int guard = 0;
        // Steps through all frames that have fallen due since the last call. A frame time of zero
        // or less would never catch up, so it is refused, and the guard stops after 4096 steps
        // when the entity is far behind.
        while (cg.time >= lf->frameTime && msec > 0 && guard++ < 4096)
        {
            if (until && lf->frame + es->frame == first + count)
                break;
            lf->frameTime += msec;
            lf->frame++;
            // With first 10 and count 5, reaching 15 goes back to 10, or stays at 14 when holding;
            // the old frame is then made equal so that nothing is blended.
            if (lf->frame >= first + count)
            {
                if (hold)
                {
                    lf->frame = first + count - 1;
                    lf->oldFrame = lf->frame;
                }
                else
                    lf->frame = first;
            }
        }
    }
    // Weight of the old frame, falling from 1 to 0. With oldFrameTime 1000, frameTime 1100 and
    // time 1025 it is 0.75. Equal times would divide by zero, so they give 0.
    ent->backlerp = lf->frameTime == lf->oldFrameTime
                        ? 0.0f
                        : 1.0f - (float)(cg.time - lf->oldFrameTime) /
                                     (float)(lf->frameTime - lf->oldFrameTime);
    // es->frame shifts the starting point within the cycle. With first 10, count 5, frame 13 and a
    // shift of 3, 16 wraps to 11. One subtraction is enough only for shifts up to count.
    ent->frame = lf->frame + es->frame;
    if (ent->frame >= first + count)
        ent->frame -= count;
    ent->oldframe = lf->oldFrame + es->frame;
    if (ent->oldframe >= first + count)
        ent->oldframe -= count;
    // trailTime serves as a flag left by the previous call: the animation restarts at its first
    // frame, shown without blending.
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
    // Set last, after the flag has been used above, so that a change of animMovetype seen in the
    // next state takes effect on the following call.
    cent->trailTime = cent->nextState.animMovetype != cent->currentState.animMovetype;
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
        ent.oldframe = ent.frame - 1;
        // Blends from the previous model frame in step with the snapshots: an interpolation of
        // 0.25 leaves 0.75 of the old frame.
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
    AnglesToAxis(cent->lerpAngles, ent.axis);
    if (es->eType == ET_GAMEMODEL)
    {
        // angles2 holds a scale for each axis here. The renderer must be told that the axes are no
        // longer unit length, hence the flag below.
        for (int i = 0; i < 3; i++)
            VectorScale(ent.axis[i], es->angles2[i], ent.axis[i]);
        ent.nonNormalizedAxes = ktrue;
        if (es->apos.trType != TR_STATIONARY)
            ent.reFlags |= 0x10;
        // torsoAnim is the frame count, so zero means no animation, and the frames set from
        // es->frame above stay in force.
        if (es->torsoAnim)
        {
            frameAnimation(cent, &ent, true);
            if (es->modelindex2)
                ent.customSkin = cgs.gameModelSkins[es->modelindex2 & 255];
        }
    }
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
    // Brush movers use the map's inline models. An index outside that table gives handle 0 instead
    // of reading past it.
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
    // Only one model is submitted per mover. Density bit 2 or a missing modelindex2 selects the
    // first; otherwise the second replaces it, keeping the same origin, axes and scale.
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

// Places an entity at a tag of its parent. The tag's origin is in the parent's space, so it is
// carried along the parent's axes, and any scale in those axes passes on to the child. The
// entity's own axes are overwritten, so a caller that needs them must save them first. If the tag
// is not found, the entity is left unchanged.
kboolean CG_PositionEntityOnTag(refEntity_t* entity, const refEntity_t* parent, const char* tagName)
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

namespace
{
const int kSeeThroughSurface = 0x200000;
const int kGlassMaterial = 12;
const int kGlassContents = 0x20000000;

int viewedClient(void)
{
    return cg.snap ? cg.snap->ps.clientNum : -1;
}

// the blocker is a see-through brush entity: a window of the map
bool seeThroughBlocker(const trace_t& tr)
{
    // Glass is marked either by the surface flag or by the material number in the top eight bits
    // together with the content bit. The unsigned cast keeps the shift from spreading the sign
    // bit.
    bool glass =
        (tr.surfaceFlags & kSeeThroughSurface) ||
        (((unsigned)tr.surfaceFlags >> 24) == kGlassMaterial && (tr.contents & kGlassContents));
    // The entity number is checked before it is used as an index into cg_entities.
    if (!glass || tr.entityNum < 0 || tr.entityNum > 1021)
        return false;
    return cg_entities[tr.entityNum].currentState.solid == CG_SOLID_BMODEL;
}
} // namespace

// Tells whether the point can be seen from the view origin, looking through at most one window.
// The first trace must be clear or stop at a window; the second ignores that window and must reach
// the point; the third runs back from the point and must meet the same window. A second window in
// the way therefore blocks the view.
kboolean CG_VKRVisibilityTrace(const vec3_t point)
{
    static const vec3_t zero = {0, 0, 0};
    trace_t tr;
    CG_Trace(&tr, cg.refdef.vieworg, zero, zero, point, viewedClient(), CG_MASK_SOLID);
    if (tr.startsolid || tr.allsolid)
        return kfalse;
    if (tr.fraction == 1.0f)
        return ktrue;
    if (!seeThroughBlocker(tr))
        return kfalse;
    int window = tr.entityNum;
    trace_t past;
    CG_Trace(&past, cg.refdef.vieworg, zero, zero, point, window, CG_MASK_SOLID);
    if (past.startsolid || past.allsolid || past.fraction != 1.0f)
        return kfalse;
    trace_t back;
    CG_Trace(&back, point, zero, zero, cg.refdef.vieworg, viewedClient(), CG_MASK_SOLID);
    return (back.fraction < 1.0f && back.entityNum == window && seeThroughBlocker(back)) ? ktrue
                                                                                         : kfalse;
}

void CG_CalcEntityVisibility(centity_t* cent)
{
    // Only a visible result is kept, for 1000 ms. A hidden player is tested again on each call, so
    // one coming into view appears without delay.
    if (cent->vkrVisible && cent->vkrVisibilityUntil > cg.time)
        return;
    // Visible is the default: the early returns below leave it so for other types, the viewed
    // client, the dead, and any point that passes a trace.
    cent->vkrVisible = 1;
    cent->vkrVisibilityUntil = cg.time + 1000;
    const entityState_t* es = &cent->currentState;
    if (es->eType != ET_PLAYER || es->clientNum == viewedClient() || (es->eFlags & CG_EF_DEAD))
        return;

    const bool large = vkrSmokeNewBBox != 0;
    // w is half the width, h the reach above the origin and d the reach below. Without stance bits
    // the smaller box has w 15, h 48 and d 24, the larger one 16, 60 and 30. Bit 0x4 gives a wide,
    // low box and takes precedence over 0x2; bit 0x8 matters only together with 0x2.
    float w = large ? 16 : 15, d = large ? 30 : 24, h;
    if (es->otherEntityNum2 & 0x4)
    {
        w = large ? 36 : 30;
        h = large ? 6 : 4;
    }
    else if (es->otherEntityNum2 & 0x2)
        h = (es->otherEntityNum2 & 0x8) ? (large ? 40 : 32) : (large ? 30 : 24);
    else
        h = large ? 60 : 48;

    const float* o = cent->lerpOrigin;
    vec3_t toPlayer;
    VectorSubtract(o, cg.refdef.vieworg, toPlayer);
    // An origin level with or behind the view is hidden without any trace.
    if (DotProduct(toPlayer, cg.refdef.viewaxis[0]) <= 0)
    {
        cent->vkrVisible = 0;
        return;
    }
    if (CG_VKRVisibilityTrace(o))
        return;
    static const float corners[4][2] = {{1, 1}, {-1, 1}, {1, -1}, {-1, -1}};
    // Tries the four upper corners, then the four lower ones, and stops at the first that is
    // visible.
    for (float z : {h, -d})
        for (const auto& c : corners)
        {
            vec3_t p = {o[0] + c[0] * w, o[1] + c[1] * w, o[2] + z};
            if (CG_VKRVisibilityTrace(p))
                return;
        }
    // The last try is a random point inside the box. As hidden results are not kept, each call
    // tests another point, so a player showing only through a small gap is likely to be found
    // within a few frames.
    float rx = (float)(std::rand() & 0x7fff) / 32767.0f;
    float ry = (float)(std::rand() & 0x7fff) / 32767.0f;
    float rz = (float)(std::rand() & 0x7fff) / 32767.0f;
    vec3_t p = {o[0] - w + 2 * w * rx, o[1] - w + 2 * w * ry, o[2] - d + (h + d) * rz};
    if (!CG_VKRVisibilityTrace(p))
        cent->vkrVisible = 0;
}

void CG_ResetPlayerEntity(centity_t* cent)
{
    entityState_t* es = &cent->currentState;
    // Animation numbers are checked only for living players with valid client data and a loaded
    // character; a bad number is fatal. The toggle bit is removed first, since it is not part of
    // the number.
    if (!(es->eFlags & CG_EF_DEAD) && es->clientNum >= 0 && es->clientNum < MAX_CLIENTS)
    {
        clientInfo_t* ci = &cgs.clientinfo[es->clientNum];
        bg_character_t* character = ci->infoValid ? CG_CharacterForClientinfo(ci, cent) : nullptr;
        if (character && character->animModelInfo)
        {
            animModelInfo_t* model = character->animModelInfo;
            int legs = es->legsAnim & ~ANIM_TOGGLEBIT, torso = es->torsoAnim & ~ANIM_TOGGLEBIT;
            if (es->legsAnim < 0 || legs >= model->numAnimations)
                CG_Error("CG_ResetPlayerEntity: Bad animation number: %i", legs);
            if (es->torsoAnim < 0 || torso >= model->numAnimations)
                CG_Error("CG_ResetPlayerEntity: Bad animation number: %i", torso);
        }
    }
    std::memset(&cent->pe.legs, 0, sizeof(cent->pe.legs));
    std::memset(&cent->pe.torso, 0, sizeof(cent->pe.torso));
    BG_EvaluateTrajectory(&es->pos, cg.time, cent->lerpOrigin, kfalse, es->effect2Time);
    BG_EvaluateTrajectory(&es->apos, cg.time, cent->lerpAngles, ktrue, es->effect2Time);
    VectorCopy(cent->lerpOrigin, cent->rawOrigin);
    VectorCopy(cent->lerpAngles, cent->rawAngles);
    // Seeds the angles from the current facing. This must follow the memsets above, which would
    // set them back to zero.
    cent->pe.legs.yawAngle = cent->rawAngles[YAW];
    cent->pe.torso.yawAngle = cent->rawAngles[YAW];
    cent->pe.torso.pitchAngle = cent->rawAngles[PITCH];
    if (cg_debugPosition.integer)
        CG_Printf("%i ResetPlayerEntity yaw=%i\n", es->number, (int)cent->pe.torso.yawAngle);
    cent->pe.painAnimTorso = cent->pe.painAnimLegs = -1;
    cent->pe.animSpeed = 1.0f;
}

void CG_Player(centity_t* cent)
{
    entityState_t* es = &cent->currentState;
    if (es->eFlags & CG_EF_NODRAW)
        return;
    if (es->clientNum < 0 || es->clientNum >= MAX_CLIENTS)
        CG_Error("Bad clientNum on player entity");
    clientInfo_t* ci = &cgs.clientinfo[es->clientNum];
    if (!ci->infoValid)
        return;
    // Either bit of 0x60 replaces the client's own character with entry 6 of the team.
    bg_character_t* character = (es->effect1Time & 0x60) ? BG_GetCharacter(ci->team, 6)
                                                         : CG_CharacterForClientinfo(ci, cent);
    if (!character)
        return;

    refEntity_t body, head, acc;
    std::memset(&body, 0, sizeof(body));
    std::memset(&head, 0, sizeof(head));
    std::memset(&acc, 0, sizeof(acc));
    vec3_t playerOrigin;
    VectorCopy(cent->lerpOrigin, playerOrigin);

    int presented = CG_VKRPresentationPrepare(cent, character, &body, &head);
    vkrPresentationOriginScope_t scope;
    // Cleared because every later exit passes it to CG_VKRPresentationEndOrigin, even when no
    // origin was begun. A new return added below must make that call too.
    std::memset(&scope, 0, sizeof(scope));
    if (presented)
    {
        VectorCopy(body.origin, playerOrigin);
        CG_VKRPresentationBeginOrigin(cent, playerOrigin, &scope);
    }
    else
        CG_PlayerAngles(cent, body.axis, body.torsoAxis, head.axis);
    // Makes the model fit the larger box: 48 * 1.25 = 60 above the origin and 24 * 1.25 = 30
    // below. Only the body axes are scaled; head and accessories take the scale over through their
    // tags.
    if (vkrSmokeNewBBox && !presented)
    {
        for (int i = 0; i < 3; i++)
            VectorScale(body.axis[i], 1.25f, body.axis[i]);
        body.nonNormalizedAxes = head.nonNormalizedAxes = acc.nonNormalizedAxes = ktrue;
    }
    std::memcpy(acc.axis, body.torsoAxis, sizeof(acc.axis));
    CG_AnimPlayerConditions(character, cent);
    if (!presented)
        CG_PlayerAnimation(cent, &body);

    int renderfx = 0x20;
    bool viewed = cg.snap && es->number == cg.snap->ps.clientNum;
    if (viewed && !cg.renderingThirdPerson && !cg.cameraMode)
        renderfx |= 0x2;
    // Comes after the animation calls, so a hidden player's animation keeps running and is current
    // when the player reappears.
    if (!cent->vkrVisible)
    {
        CG_VKRPresentationEndOrigin(cent, &scope);
        return;
    }

    // The undressed corpse has its own model and skin, shows no damage skins, and gets no
    // accessories in the loop below.
    if (es->eType == ET_CORPSE && es->time2 == 1)
    {
        body.hModel = character->undressedCorpseModel;
        body.customSkin = character->undressedCorpseSkin;
    }
    else
    {
        body.hModel = character->mesh;
        int skin = bodyDamageSkin(es->modelindex2);
        body.customSkin = skin >= 0 ? character->bodyDamageSkins[skin] : character->skin;
    }
    body.renderfx = renderfx;
    VectorCopy(playerOrigin, body.lightingOrigin);
    body.lightingOrigin[2] += 31;
    VectorCopy(playerOrigin, body.origin);
    VectorCopy(playerOrigin, body.oldorigin);
    body.entityNum = es->number;
    // Saved before the model check, so the body's placement is kept even when there is no mesh to
    // draw.
    cent->pe.bodyRefEnt = body;
    if (!body.hModel)
    {
        CG_VKRPresentationEndOrigin(cent, &scope);
        return;
    }
    CG_AddRefEntityWithPowerups(&body, es->powerups, ci->team, es, cent->fireRiseDir);

    // Without a head model the player ends here, with neither weapon nor accessories.
    if (!character->hudhead)
    {
        CG_VKRPresentationEndOrigin(cent, &scope);
        return;
    }
    head.hModel = character->hudhead;
    int headLevel = damageLevel(es->modelindex2, 0x02, 0x04);
    head.customSkin = headLevel == 2   ? character->headDamageSkins[1]
                      : headLevel == 1 ? character->headDamageSkins[0]
                                       : character->hudheadskin;
    head.renderfx = renderfx;
    VectorCopy(body.lightingOrigin, head.lightingOrigin);
    vec3_t headAxis[3];
    // CG_PositionEntityOnTag overwrites head.axis, so the head's own rotation is saved and then
    // multiplied with the tag's axes. Without this the head would only follow the body.
    std::memcpy(headAxis, head.axis, sizeof(headAxis));
    if (CG_PositionEntityOnTag(&head, &body, "tag_head"))
    {
        vec3_t rotated[3];
        MatrixMultiply(headAxis, head.axis, rotated);
        std::memcpy(head.axis, rotated, sizeof(rotated));
    }
    if (es->eFlags & CG_EF_FIRING)
    {
        cent->pe.lastFiredWeaponTime = 0;
        cent->pe.weaponFireTime += cg.frametime;
    }
    else
    {
        // Only more than 500 ms of firing leaves a time stamp on release: 600 ms stores cg.time,
        // 300 ms leaves 0. The counter is then cleared, so later idle frames do not move the
        // stamp.
        if (cent->pe.weaponFireTime > 500)
            cent->pe.lastFiredWeaponTime = cg.time;
        cent->pe.weaponFireTime = 0;
    }
    CG_AddRefEntityWithPowerups(&head, es->powerups, ci->team, es, cent->fireRiseDir);
    cent->pe.headRefEnt = head;

    if (!(es->eFlags & CG_EF_DEAD))
        CG_AddPlayerWeapon(&body, nullptr, cent);

    // Indexed by accessory slot, in step with accModels and accSkins. Slot 9 has no tag and is
    // skipped in the loop.
    static const char* const accessoryTags[13] = {
        "tag_bright",  "tag_bleft",   "tag_ubelt",    "tag_back",    "tag_weapon",
        "tag_weapon2", "tag_mouth",   "tag_legright", "tag_legleft", nullptr,
        "tag_chest",   "tag_armleft", "tag_armright"};
    for (int slot = 0; !(es->eType == ET_CORPSE && es->time2 == 1) && slot < 13; slot++)
    {
        if (!character->accModels[slot] || slot == 9)
            continue;
        // Slot 6 is the one part fixed to the head, and flag 0x1000 leaves it out.
        if (slot == 6 && (es->eFlags & 0x1000))
            continue;
        refEntity_t part = acc;
        part.hModel = character->accModels[slot];
        part.customSkin = character->accSkins[slot];
        part.renderfx = renderfx;
        VectorCopy(body.lightingOrigin, part.lightingOrigin);
        if (CG_PositionEntityOnTag(&part, slot == 6 ? &head : &body, accessoryTags[slot]))
            CG_AddRefEntityWithPowerups(&part, es->powerups, ci->team, es, cent->fireRiseDir);
    }
    CG_VKRPresentationEndOrigin(cent, &scope);
}

void CG_ProcessEntity(centity_t* cent)
{
    // As an unsigned value a negative type becomes very large, so it matches no case and ends in
    // the fatal error below.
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
        // Must run before CG_Player, which reads vkrVisible to decide whether to draw.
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
    case ET_GAMEMANAGER:
        cgs.gameManager = cent;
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
    // Marks the entity as done for this client frame, which the filter below checks. Positions are
    // interpolated next because both the effects and the handlers read them.
    cent->processedFrame = cg.clientFrame;
    CG_CalcEntityLerpPositions(cent);
    CG_AddEntityEffects(cent);
    CG_ProcessEntity(cent);
}

kboolean CG_AddCEntity_Filter(centity_t* cent)
{
    // A second request in the same client frame is dropped, unless at least two multiview clients
    // are active.
    if (cent->processedFrame == cg.clientFrame && cg.mvTotalClients < 2)
        return ktrue;
    if (cent->currentState.eFlags & (CG_EF_PATH_LINK | CG_EF_TAGCONNECT))
        return ktrue; // linked paths and tag attachment are not drawn yet
    CG_AddCEntity(cent);
    return ktrue;
}

void CG_AddPacketEntities(void)
{
    if (!cg.snap)
        return;
    // Stays 0 when there is no later snapshot or both carry the same time, which would divide by
    // zero. With snapshots at 1000 and 1050 and time 1020 it becomes 0.4.
    cg.frameInterpolation = 0;
    if (cg.nextSnap && cg.nextSnap->serverTime != cg.snap->serverTime)
        cg.frameInterpolation = (float)(cg.time - cg.snap->serverTime) /
                                (float)(cg.nextSnap->serverTime - cg.snap->serverTime);
    int count = cg.snap->numEntities;
    if (count < 0)
        count = 0;
    if (count > MAX_ENTITIES_IN_SNAPSHOT)
        count = MAX_ENTITIES_IN_SNAPSHOT;
    for (int i = 0; i < count; i++)
    {
        int number = cg.snap->entities[i].number;
        // Numbers outside the entity table are skipped before they can index it.
        if (number < 0 || number >= MAX_GENTITIES)
            continue;
        CG_AddCEntity_Filter(&cg_entities[number]);
    }
}
