// Players on screen: whether a player can be seen, its body, head, carried weapon,
// accessories and back gear, the sprites over its head, the wake and shadow marks under it,
// the hovering mode, and the tag and bleed-point queries about players. Every client number
// and entity number that comes from the server is checked before it indexes a table.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "bg_trajectory.h"
#include "cg_effects.h"
#include "cg_fireteams.h"
#include "cg_limbohead.h"
#include "cg_players.h"
#include "cg_weapons.h"

// Draws players and answers questions about where parts of them are. CG_CalcEntityVisibility
// leaves a verdict in vkrVisible, which CG_Player reads: it picks a character, places the parts,
// adds the overhead sprites and wake, and goes on to drawBody only if the player can be seen.
// Drawing stores the finished body in cent->pe.bodyRefEnt, and CG_GetTag later reads tags from
// that copy, so its answers are as fresh as the last drawing. CG_RegisterPlayerMedia has to fill
// cgs.media before these handles are used.
extern vmCvar_t cg_debugPosition;
extern vmCvar_t cg_drawFriend;
extern vmCvar_t cg_shadows;
extern vmCvar_t developer;

void CG_RegisterPlayerMedia(void)
{
    cgMedia_t& m = cgs.media;
    m.balloonShader = trap_R_RegisterShader("sprites/balloon3");
    m.disconnectIcon = trap_R_RegisterShaderNoMip("gfx/2d/net");
    for (int i = 0; i < 6; i++)
        m.fireteamicons[i] = trap_R_RegisterShaderNoMip(va("gfx/hud/fireteam/fireteam%i", i + 1));
    // The order is a contract with carrierIcon, which returns 0 to 3 as an index into this list:
    // 1, for instance, must stay the backpack.
    static const char* const carriers[4] = {"sprites/bombcarrier.tga",
                                            "sprites/backpackcarrier.tga", "sprites/VIP.tga",
                                            "sprites/hostage.tga"};
    for (int i = 0; i < 4; i++)
        m.vkrPlayerCarrierIcons[i] = trap_R_RegisterShader(carriers[i]);
    m.wakeMarkShader = trap_R_RegisterShaderNoMip("wake");
    m.shadowFootShader = trap_R_RegisterShaderNoMip("markShadowFoot");
    m.shadowTorsoShader = trap_R_RegisterShaderNoMip("markShadowTorso");
    m.thirdPersonBinocModel = trap_R_RegisterModel("models/multiplayer/binocs/binocs.md3");
    m.vkrBackWeaponTagModel =
        trap_R_RegisterModel("models/players/temperate/common/backweaptagmodel.md3");
    m.vkrBackBombModel = trap_R_RegisterModel("models/multiplayer/dynamite/dynamite_backmodel.md3");
    m.vkrBackpackRedModel = trap_R_RegisterModel("models/multiplayer/ctf/backpack_red.md3");
    m.vkrBackpackBlueModel = trap_R_RegisterModel("models/multiplayer/ctf/backpack_blue.md3");
}

namespace
{
const int kSeeThroughSurface = 0x200000;
const int kGlassMaterial = 12;
const int kGlassContents = 0x20000000;

// Without a snapshot the result is -1, which matches no valid client number, so comparisons with
// it simply fail.
int renderViewedClient(void)
{
    return cg.snap ? cg.snap->ps.clientNum : -1;
}

// the blocker is a see-through brush entity: a window of the map
bool seeThroughBlocker(const trace_t& tr)
{
    // The material number sits in the top byte of the flags: 0x0C000000 shifted right by 24 gives
    // 12. The unsigned cast keeps a set top bit from being smeared downwards by the shift.
    bool glass =
        (tr.surfaceFlags & kSeeThroughSurface) ||
        (((unsigned)tr.surfaceFlags >> 24) == kGlassMaterial && (tr.contents & kGlassContents));
    // The limit stays below 1022, the number cg_obituary.cpp uses for the world, so a hit on the
    // world's own surfaces never counts as a window.
    if (!glass || tr.entityNum < 0 || tr.entityNum > 1021)
        return false;
    return cg_entities[tr.entityNum].currentState.solid == CG_SOLID_BMODEL;
}
} // namespace

// Looks along the line from the view to the point and accepts either a free path or a path through
// exactly one window. It costs one trace in the open and up to three behind glass.
kboolean CG_VKRVisibilityTrace(const vec3_t point)
{
    static const vec3_t zero = {0, 0, 0};
    trace_t tr;
    CG_Trace(&tr, cg.refdef.vieworg, zero, zero, point, renderViewedClient(), CG_MASK_SOLID);
    if (tr.startsolid || tr.allsolid)
        return kfalse;
    if (tr.fraction == 1.0f)
        return ktrue;
    if (!seeThroughBlocker(tr))
        return kfalse;
    int window = tr.entityNum;
    trace_t past;
    // A trace can skip only one entity, so the window takes the place of the viewed client here.
    // The rest of the path must be free: a wall or a second window behind the first makes the
    // point hidden.
    CG_Trace(&past, cg.refdef.vieworg, zero, zero, point, window, CG_MASK_SOLID);
    if (past.startsolid || past.allsolid || past.fraction != 1.0f)
        return kfalse;
    trace_t back;
    // The way back must meet the same window first, and from that side too it must count as
    // see-through. A surface that is glass on one face only is therefore rejected.
    CG_Trace(&back, point, zero, zero, cg.refdef.vieworg, renderViewedClient(), CG_MASK_SOLID);
    return (back.fraction < 1.0f && back.entityNum == window && seeThroughBlocker(back)) ? ktrue
                                                                                         : kfalse;
}

// A visible verdict is kept for a second, while a hidden one is tested again on every call, so a
// player coming out of cover shows up at once. Entities that are not players, the viewed client
// and the dead are taken as visible without a trace.
void CG_CalcEntityVisibility(centity_t* cent)
{
    if (cent->vkrVisible && cent->vkrVisibilityUntil > cg.time)
        return;
    cent->vkrVisible = 1;
    // The sum is taken unsigned because signed overflow would be undefined once cg.time nears its
    // upper limit.
    cent->vkrVisibilityUntil = (int)((unsigned)cg.time + 1000u);
    const entityState_t* es = &cent->currentState;
    if (es->eType != ET_PLAYER || es->clientNum == renderViewedClient() ||
        (es->eFlags & CG_EF_DEAD))
        return;

    const bool large = vkrSmokeNewBBox != 0;
    // w is the half width of the box, d its depth below the origin and h its height above. With
    // neither stance bit set, the small box runs from 24 below to 48 above, 72 units in all. Bit
    // 0x4 is tested first and wins over 0x2.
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
    // A player level with or behind the view plane is dropped before any trace is spent on him.
    if (DotProduct(toPlayer, cg.refdef.viewaxis[0]) <= 0)
    {
        cent->vkrVisible = 0;
        return;
    }
    if (CG_VKRVisibilityTrace(o))
        return;
    static const float corners[4][2] = {{1, 1}, {-1, 1}, {1, -1}, {-1, -1}};
    // The origin has failed, so the four upper corners are tried and then the four lower ones. One
    // free corner is enough. With the origin and the random point below, a fully hidden player
    // costs ten visibility tests.
    for (float z : {h, -d})
        for (const auto& c : corners)
        {
            vec3_t p = {o[0] + c[0] * w, o[1] + c[1] * w, o[2] + z};
            if (CG_VKRVisibilityTrace(p))
                return;
        }
    // Each factor runs from 0 to 1 with both ends included. With the small standing box, rz = 0
    // gives 24 below the origin and rz = 1 gives 48 above. As hidden players are tested on every
    // call, changing points can find a gap that the fixed ones keep missing.
    float rx = (float)(std::rand() & 0x7fff) / 32767.0f;
    float ry = (float)(std::rand() & 0x7fff) / 32767.0f;
    float rz = (float)(std::rand() & 0x7fff) / 32767.0f;
    vec3_t p = {o[0] - w + 2 * w * rx, o[1] - w + 2 * w * ry, o[2] - d + (h + d) * rz};
    if (!CG_VKRVisibilityTrace(p))
        cent->vkrVisible = 0;
}

// Puts the entity where its trajectories say it is now and forgets interpolation left from before.
// Animation numbers are checked only for a living player with valid client info and an animation
// model.
void CG_ResetPlayerEntity(centity_t* cent)
{
    entityState_t* es = &cent->currentState;
    const bool living = !(es->eFlags & CG_EF_DEAD);
    if (living && es->clientNum >= 0 && es->clientNum < MAX_CLIENTS)
    {
        clientInfo_t* ci = &cgs.clientinfo[es->clientNum];
        bg_character_t* character = ci->infoValid ? CG_CharacterForClientinfo(ci, cent) : nullptr;
        if (character && character->animModelInfo)
        {
            animModelInfo_t* model = character->animModelInfo;
            // The toggle bit is not part of the animation number, so it is masked off before the
            // comparison with numAnimations. The sign is tested on the raw value.
            int legs = es->legsAnim & ~ANIM_TOGGLEBIT, torso = es->torsoAnim & ~ANIM_TOGGLEBIT;
            if (es->legsAnim < 0 || legs >= model->numAnimations)
                CG_Error("CG_ResetPlayerEntity: Bad animation number: %i", legs);
            if (es->torsoAnim < 0 || torso >= model->numAnimations)
                CG_Error("CG_ResetPlayerEntity: Bad animation number: %i", torso);
        }
    }
    BG_EvaluateTrajectory(&es->pos, cg.time, cent->lerpOrigin, kfalse, es->effect2Time);
    BG_EvaluateTrajectory(&es->apos, cg.time, cent->lerpAngles, ktrue, es->effect2Time);
    VectorCopy(cent->lerpOrigin, cent->rawOrigin);
    VectorCopy(cent->lerpAngles, cent->rawAngles);
    // a dead player keeps the frames of his fall; a living one starts over facing his way
    if (living)
    {
        // The angles must be written after the clearing, which would wipe them, and after the
        // trajectories have filled rawAngles. Left at zero, the yaw would make the body swing
        // round from angle 0.
        std::memset(&cent->pe.legs, 0, sizeof(cent->pe.legs));
        std::memset(&cent->pe.torso, 0, sizeof(cent->pe.torso));
        cent->pe.legs.yawAngle = cent->rawAngles[YAW];
        cent->pe.torso.yawAngle = cent->rawAngles[YAW];
        cent->pe.torso.pitchAngle = cent->rawAngles[PITCH];
    }
    if (cg_debugPosition.integer)
        CG_Printf("%i ResetPlayerEntity yaw=%i\n", es->number,
                  VKR_HoldFloatToInt(cent->pe.torso.yawAngle));
    // 0 is a valid animation number, so -1 has to stand for no pain animation.
    cent->pe.painAnimTorso = cent->pe.painAnimLegs = -1;
    cent->pe.animSpeed = 1.0f;
}

namespace
{
const int kEfConnectionLost = 0x400;
const int kEfChatting = 0x200;
const int kEfHatLost = 0x1000;
const int kEfMountedGun = 0x20 | 0x400000;
const int kMarkedCarrier = 0x20 | 0x40;
const int kLowStance = 0x04;
const int kCarriesBomb = 0x10;
const int kObjectiveCarrier = (1 << PW_REDFLAG) | (1 << PW_BLUEFLAG);
const int kHeadIdle = 0, kHeadAttack = 13, kHeadAttackEnd = 14;
const int kHeadAnimated = 0x400;
const int kMirrorOnly = 0x2;
const int kThroughWalls = 0x8;
const int kLightingOrigin = 0x20;
const int kLiquids = 0x38;
const int kShadowMask = 0x2010001;
const float kSpriteRadius = 6.66f;
const char* const kHoverModel = "models/players/vc100/vc100.md3";

// damage levels of the player's modelindex2: head, body, legs
int damageLevel(int bits, int level1, int level2)
{
    return (bits & level2) ? 2 : ((bits & level1) ? 1 : 0);
}

// Packs body and leg damage into an index from 0 to 7 for bodyDamageSkins, or -1 for the undamaged
// skin. Bits 0x28 mean body 1 and legs 1, giving 2 + 1 = 3; bits 0x50 mean 2 and 2, giving 5 + 2 =
// 7. The character's skin table has to follow the same order.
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

bool isViewed(const centity_t* cent)
{
    return cg.snap && cent->currentState.number == cg.snap->ps.clientNum;
}

bool viewedInFirstPerson(const centity_t* cent)
{
    return isViewed(cent) && !cg.renderingThirdPerson;
}

// For the viewed player the answer comes from the player state of the snapshot, for everybody else
// from the movement type in the entity state.
bool isCrouched(const centity_t* cent)
{
    if (isViewed(cent))
        return (cg.snap->ps.pm_flags & 1) != 0;
    return cent->currentState.animMovetype != 0;
}

bool isCorpse(const centity_t* cent)
{
    return cent->currentState.eType == ET_CORPSE;
}

bool undressedCorpse(const entityState_t* es)
{
    return es->eType == ET_CORPSE && es->time2 == 1;
}

// the mounted gun's barrel of the snapshot manned by this player
const entityState_t* barrelOf(int player)
{
    for (int i = 0; cg.snap && i < cg.snap->numEntities && i < MAX_ENTITIES_IN_SNAPSHOT; i++)
    {
        const entityState_t* es = &cg.snap->entities[i];
        if (es->eType == ET_MG42_BARREL && es->otherEntityNum == player)
            return es;
    }
    return nullptr;
}

// where the player stands: on a tank its rider tag, behind a mounted gun, else its own place
void playerOrigin(const centity_t* cent, vec3_t origin)
{
    const entityState_t* es = &cent->currentState;
    VectorCopy(cent->lerpOrigin, origin);
    if (es->eFlags & CG_EF_MOUNTEDTANK)
    {
        // clientNum is used as an index unchecked, so callers must have tested its range, as
        // CG_Player does. A tank number out of range leaves the player at his own lerpOrigin.
        int self = es->clientNum;
        int tank = cg_entities[self].tagParent;
        if (tank >= 0 && tank < MAX_GENTITIES)
            VectorCopy(cg_entities[tank].mountedMG42Player.origin, origin);
        return;
    }
    if (!(es->eFlags & kEfMountedGun))
        return;
    const entityState_t* barrel = barrelOf(es->number);
    if (!barrel)
        return;
    // The player is set 36 units behind the barrel against his own yaw: a barrel at x = 100 and
    // yaw 0 put him at x = 64. The height stays that of lerpOrigin.
    float yaw = (float)(cent->lerpAngles[YAW] * (M_PI / 180.0));
    origin[0] = barrel->pos.trBase[0] - 36.0f * std::cos(yaw);
    origin[1] = barrel->pos.trBase[1] - 36.0f * std::sin(yaw);
}

float clampTilt(float v)
{
    return v < -10.0f ? -10.0f : (v > 10.0f ? 10.0f : v);
}

// the hovering mode bobs on three slow sines of time and client, and tilts with its motion;
// the sums are taken in double: in float the large phase swallows the time terms
void hoverAxes(const centity_t* cent, vec3_t origin, vec3_t axis[3])
{
    // One second of cg.time adds a full turn, about 6.28, to the clock, so the factor 0.1875 gives
    // a swing of about 5.3 seconds and 0.3625 one of about 2.8.
    const double clock = (double)(float)((double)cg.time * 0.001 * 2.0 * M_PI);
    // The client number shifts the phase, so that hovering players do not bob in step. Near
    // 844630544 neighbouring float values lie 64 apart, far more than the few radians the clock
    // adds.
    const double phase = (double)cent->currentState.clientNum * 448.0 + 844630544.0;
    float dx = (float)(1.86 * std::sin(phase * 1.4925373 + clock * 0.1875 + 3.978 + 0.3));
    float dy = (float)(0.82 * std::sin(phase * -1.1235955 + clock * 0.3625 + 1.374 + 0.4));
    float dz = (float)(1.38 * std::sin(phase * 0.9009009 + clock * 0.1875 + 7.457 - 0.8));
    origin[0] += dx;
    origin[1] += dy;
    origin[2] += dz;
    vec3_t angles;
    // The three offsets serve twice, as units of position above and as degrees of rotation here,
    // which ties the sway to the bob.
    angles[PITCH] = cent->lerpAngles[PITCH] + dy;
    angles[YAW] = AngleMod(cent->lerpAngles[YAW]) + dz;
    angles[ROLL] = cent->lerpAngles[ROLL] + dx;
    vec3_t motion;
    VectorCopy(cent->vkrEntityMotion, motion);
    float s = VectorNormalize(motion);
    // No motion has no direction, and a length that is not finite would spoil the whole axis, so
    // in both cases only the bobbing is left.
    if (std::isfinite(s) && s != 0.0f)
    {
        vec3_t frame[3];
        AnglesToAxis(angles, frame);
        // Multiplying by s restores the length that normalising took away. Sideways motion of 3
        // along frame[1] gives 6 degrees of roll. Forward motion of 3 gives 12 of pitch, and
        // motion of 8 is clamped from 16 to 10 and then doubled to 20, the largest pitch tilt.
        angles[ROLL] -= clampTilt(DotProduct(motion, frame[1]) * 2.0f * s);
        angles[PITCH] += 2.0f * clampTilt(DotProduct(motion, frame[0]) * 2.0f * s);
    }
    AnglesToAxis(angles, axis);
}

void addSprite(const vec3_t origin, qhandle_t shader, int renderfx)
{
    refEntity_t ent;
    std::memset(&ent, 0, sizeof(ent));
    ent.reType = RT_SPRITE;
    VectorCopy(origin, ent.origin);
    VectorCopy(origin, ent.oldorigin);
    ent.radius = kSpriteRadius;
    ent.customShader = shader;
    ent.shaderRGBA[0] = ent.shaderRGBA[1] = ent.shaderRGBA[2] = ent.shaderRGBA[3] = 255;
    ent.renderfx = renderfx;
    trap_R_AddRefEntityToScene(&ent);
}

// The first match wins, so a player with several marks shows one icon: the bomb bit comes before
// 0x20, then 0x40, then the objective powerups. The result indexes vkrPlayerCarrierIcons, and -1
// means no icon.
int carrierIcon(const entityState_t* es)
{
    if (es->effect1Time & kCarriesBomb)
        return 0;
    if (es->effect1Time & 0x20)
        return 2;
    if (es->effect1Time & 0x40)
        return 3;
    if (es->powerups & kObjectiveCarrier)
        return 1;
    return -1;
}

void addFriendSprites(centity_t* cent, const clientInfo_t* ci, int height)
{
    const entityState_t* es = &cent->currentState;
    const bool large = vkrSmokeNewBBox != 0;
    fireteamData_t* ft = CG_IsOnSameFireteam(cg.clientNum, es->clientNum);
    // ident has to lie within the six registered icons. Fireteam and carrier icons are independent
    // of each other, so a player can show both.
    if (ft && ci->selected && ft->ident >= 0 && ft->ident < 6)
        CG_PlayerFloatSpriteDepthHack(cent, cgs.media.fireteamicons[ft->ident], large ? 68 : 56);
    bool sameTeam = cg.snap && ci->team == cg.snap->ps.persistant[PERS_TEAM];
    bool ownEntity = es->number == es->clientNum;
    int icon = carrierIcon(es);
    if (sameTeam && ownEntity && !(es->eFlags & CG_EF_DEAD) && icon >= 0)
        CG_PlayerFloatSpriteDepthHack(cent, cgs.media.vkrPlayerCarrierIcons[icon], height + 4);
}

// lost connection, chat balloon, or the fireteam and carrier marks
void addOverheadSprites(centity_t* cent, const clientInfo_t* ci)
{
    const entityState_t* es = &cent->currentState;
    if (isCorpse(cent))
        return;
    int height = (es->effect1Time & kLowStance) ? 12 : 48;
    if (vkrSmokeNewBBox)
        height += 12;
    qhandle_t status = 0;
    if (es->eFlags & kEfConnectionLost)
        status = cgs.media.disconnectIcon;
    else if ((es->eFlags & kEfChatting) && !(es->eFlags & CG_EF_DEAD))
        status = cgs.media.balloonShader;
    // A status sprite ends the function, so a lost connection or a chat balloon hides the fireteam
    // and carrier icons. A crouched player with height 48 gets it at 48 + 4 - 18 = 34 above his
    // origin.
    if (status)
    {
        vec3_t at;
        VectorCopy(cent->lerpOrigin, at);
        at[2] += height + 4 - (isCrouched(cent) ? 18 : 0);
        addSprite(at, status, viewedInFirstPerson(cent) ? kMirrorOnly : 0);
        return;
    }
    if (cg_drawFriend.integer >= 1)
        addFriendSprites(cent, ci, height);
}

// a square of wake where the player wades: feet in liquid, head in the open
void addWake(const vec3_t origin)
{
    vec3_t below, above;
    VectorCopy(origin, below);
    VectorCopy(origin, above);
    below[2] -= 24;
    above[2] += 32;
    // The upper test uses kLiquids plus bit 0x1, so the head must be clear of that bit as well as
    // of liquid.
    if (!(CG_PointContents(below, -1) & kLiquids) || (CG_PointContents(above, -1) & 0x39))
        return;
    trace_t tr;
    static const vec3_t zero = {0, 0, 0};
    // Tracing down against liquids alone stops at the surface, which gives the height for the
    // square. A trace that meets nothing leaves no surface to draw on.
    CG_Trace(&tr, above, zero, zero, below, -1, kLiquids);
    if (tr.fraction >= 1.0f)
        return;
    // The corners go round the edge in order. Swapping two of them would fold the square into
    // crossed triangles.
    static const float corners[4][4] = {
        {-32, -32, 0, 0}, {-32, 32, 0, 1}, {32, 32, 1, 1}, {32, -32, 1, 0}};
    polyVert_t verts[4];
    for (int i = 0; i < 4; i++)
    {
        VectorCopy(tr.endpos, verts[i].xyz);
        verts[i].xyz[0] += corners[i][0];
        verts[i].xyz[1] += corners[i][1];
        verts[i].st[0] = corners[i][2];
        verts[i].st[1] = corners[i][3];
        verts[i].modulate[0] = verts[i].modulate[1] = verts[i].modulate[2] = 255;
        verts[i].modulate[3] = 255;
    }
    trap_R_AddPolyToScene(cgs.media.wakeMarkShader, 4, verts);
}

struct shadowPart_t
{
    const char* tagname;
    float size;
    float maxdist;
    float maxalpha;
    // A pointer to member is stored instead of a handle because the table is constant, while the
    // handles are filled in later by CG_RegisterPlayerMedia. The value is read when the mark is
    // drawn.
    qhandle_t cgMedia_t::*shader;
};

const shadowPart_t shadowParts[] = {
    {"tag_footleft", 10, 4, 1.0f, &cgMedia_t::shadowFootShader},
    {"tag_footright", 10, 4, 1.0f, &cgMedia_t::shadowFootShader},
    {"tag_torso", 18, 96, 0.8f, &cgMedia_t::shadowTorsoShader},
};

// a tag repeated on a model is marked once per occurrence; the walk stops on a host that
// answers an index it was not asked past
void addShadowMarks(centity_t* cent, float plane, const vec3_t normal)
{
    for (const shadowPart_t& part : shadowParts)
    {
        int start = 0;
        for (int guard = 0; guard < 16; guard++)
        {
            vec3_t org, axis[3];
            int found =
                CG_GetOriginForTag(cent, &cent->pe.bodyRefEnt, part.tagname, start, org, axis);
            if (found < start)
                break;
            // Moving on before the alpha test lets the continue below reach the next occurrence of
            // the tag instead of finding the same one again.
            start = found + 1;
            float height = org[2] < plane ? plane : org[2];
            // Full strength holds up to 6 units above the plane and then fades over maxdist. A
            // foot 8 units up gets 1 - 2/4 = 0.5, and at 10 it is gone; a torso 30 units up gets 1
            // - 24/96 = 0.75. Values above maxalpha are capped below.
            float alpha = 1.0f - (height - (plane + 6.0f)) / part.maxdist;
            if (alpha < 0)
                continue;
            if (alpha > part.maxalpha)
                alpha = part.maxalpha;
            org[2] = plane;
            float yaw = (float)(std::atan2(axis[0][1], axis[0][0]) * (180.0 / M_PI));
            CG_ZenraImpactMark(cgs.media.*part.shader, org, normal, yaw, alpha, alpha, alpha, alpha,
                               kfalse, part.size, ktrue, -1);
        }
    }
}

// the ground under the player, one unit up; 0 when it is out of reach or the player in it
float shadowPlane(centity_t* cent)
{
    if (!cg_shadows.integer && developer.integer)
        return 0;
    vec3_t end;
    VectorCopy(cent->lerpOrigin, end);
    end[2] -= 64;
    static const vec3_t zero = {0, 0, 0};
    trace_t tr;
    CG_Trace(&tr, cent->lerpOrigin, zero, zero, end, cent->currentState.number, kShadowMask);
    if (tr.fraction == 0.0f || tr.fraction == 1.0f)
        return 0;
    float plane = tr.endpos[2] + 1;
    bool alive = !(cent->currentState.eFlags & CG_EF_DEAD);
    vec3_t toView;
    VectorSubtract(cent->lerpOrigin, cg.refdef.vieworg, toView);
    // Marks are drawn only for living players within 1024 units and with cg_shadows at exactly 1.
    // The plane is returned either way, because the caller hands it to the accessories.
    if (cg_shadows.integer == 1 && alive && VectorLength(toView) <= 1024)
        addShadowMarks(cent, plane, tr.plane.normal);
    return plane;
}

// HD_ATTACK while firing, HD_ATTACK_END for half a second after, else the idle head
void stepHead(centity_t* cent, bg_character_t* character, refEntity_t* head, bool still)
{
    if (still)
        return;
    int anim = kHeadIdle;
    if (cent->pe.weaponFireTime > 500)
        anim = kHeadAttack;
    else if (cent->pe.lastFiredWeaponTime &&
             CG_TimeSince(cg.time, cent->pe.lastFiredWeaponTime) < 500)
        anim = kHeadAttackEnd;
    lerpFrame_t* lf = &cent->pe.head;
    CG_RunHudHeadLerpFrame(character, lf, anim, 1.0f);
    head->oldframe = lf->oldFrame;
    head->frame = lf->frame;
    head->backlerp = lf->backlerp;
    // Frame 0 in both places is the resting head and does not need the flag.
    if (head->frame || head->oldframe)
        head->renderfx |= kHeadAnimated;
}

// Measures how long the trigger has been held without a break. At 50 ms a frame the eleventh frame
// reaches 550, and letting go then stamps the time that starts the after-firing animation. A burst
// of 500 ms or less leaves no stamp, so the head stays idle.
void trackFiring(centity_t* cent)
{
    if (cent->currentState.eFlags & CG_EF_FIRING)
    {
        cent->pe.lastFiredWeaponTime = 0;
        cent->pe.weaponFireTime += cg.frametime;
        return;
    }
    if (cent->pe.weaponFireTime > 500)
        cent->pe.lastFiredWeaponTime = cg.time;
    cent->pe.weaponFireTime = 0;
}

// A model without the tag gets no part at all, rather than one drawn at a wrong place.
void addAttached(refEntity_t* part, const refEntity_t* parent, const char* tag, centity_t* cent,
                 int team)
{
    if (CG_PositionEntityOnFoundTag(part, parent, tag))
        CG_AddRefEntityWithPowerups(part, cent->currentState.powerups, team, &cent->currentState,
                                    cent->fireRiseDir);
}

// the weapon carried on the back, the bomb, or the objective backpack
void addBackGear(centity_t* cent, const refEntity_t* body, int team)
{
    const entityState_t* es = &cent->currentState;
    if ((es->eFlags & CG_EF_DEAD) || !(es->effect2Time || (es->effect1Time & kCarriesBomb) ||
                                       (es->powerups & kObjectiveCarrier)))
        return;
    // This model is never added to the scene. It is placed on the body only to offer the
    // tag_backweap that the weapon and the bomb hang from, and it is needed because their tag is
    // looked up on it, not on the body.
    refEntity_t tagModel;
    std::memset(&tagModel, 0, sizeof(tagModel));
    tagModel.hModel = cgs.media.vkrBackWeaponTagModel;
    VectorCopy(body->lightingOrigin, tagModel.lightingOrigin);
    tagModel.shadowPlane = body->shadowPlane;
    tagModel.renderfx = body->renderfx;
    if (!CG_PositionEntityOnFoundTag(&tagModel, body, "tag_back"))
        return;
    // A template that each item copies, so the weapon's skin and axis flag do not leak into the
    // bomb or the backpack.
    refEntity_t gear;
    std::memset(&gear, 0, sizeof(gear));
    VectorCopy(body->lightingOrigin, gear.lightingOrigin);
    gear.shadowPlane = body->shadowPlane;
    gear.renderfx = body->renderfx;
    // effect2Time serves as a weapon number here. The range check protects vkr_cg_weapons, and 0
    // means nothing is carried on the back.
    if (es->effect2Time > 0 && es->effect2Time < VKR_WEAPON_CAPACITY)
    {
        refEntity_t weapon = gear;
        weapon.hModel = vkr_cg_weapons[es->effect2Time].weaponModel[W_TP_MODEL].model;
        weapon.customSkin = vkr_cg_weapons[es->effect2Time].weaponModel[W_TP_MODEL].skin[0];
        weapon.nonNormalizedAxes = ktrue;
        if (weapon.hModel)
            addAttached(&weapon, &tagModel, "tag_backweap", cent, team);
    }
    if (es->effect1Time & kCarriesBomb)
    {
        refEntity_t bomb = gear;
        bomb.hModel = cgs.media.vkrBackBombModel;
        addAttached(&bomb, &tagModel, "tag_backweap", cent, team);
    }
    for (int flag = PW_REDFLAG; flag <= PW_BLUEFLAG; flag++)
    {
        if (!(es->powerups & (1 << flag)))
            continue;
        refEntity_t pack = gear;
        pack.hModel =
            flag == PW_REDFLAG ? cgs.media.vkrBackpackRedModel : cgs.media.vkrBackpackBlueModel;
        addAttached(&pack, body, "tag_back", cent, team);
    }
}

void addAccessories(centity_t* cent, bg_character_t* character, const refEntity_t* body,
                    const refEntity_t* head, const refEntity_t* acc, int team)
{
    // The position in this list is the accessory slot, so the order must match accModels and
    // accSkins. Slot 9 has no tag and is skipped in the loop, since a null name cannot be looked
    // up.
    static const char* const accessoryTags[13] = {
        "tag_bright",  "tag_bleft",   "tag_ubelt",    "tag_back",    "tag_weapon",
        "tag_weapon2", "tag_mouth",   "tag_legright", "tag_legleft", nullptr,
        "tag_chest",   "tag_armleft", "tag_armright"};
    const entityState_t* es = &cent->currentState;
    if (undressedCorpse(es))
        return;
    for (int slot = 0; slot < 13; slot++)
    {
        if (!character->accModels[slot] || slot == 9)
            continue;
        if (slot == 6 && (es->eFlags & kEfHatLost))
            continue;
        refEntity_t part = *acc;
        part.hModel = character->accModels[slot];
        part.customSkin = character->accSkins[slot];
        // Slot 6 is the one part looked up on the head, so the head must be placed before this
        // runs. The others follow the body.
        addAttached(&part, slot == 6 ? head : body, accessoryTags[slot], cent, team);
    }
}

qhandle_t hoverModel(void)
{
    // registered on use: the host hands back the same handle for a known name
    return trap_R_RegisterModel(kHoverModel);
}

// The undressed corpse comes before the hovering mode, and both come before the damage skins. A
// model handle of 0 is passed on, and drawBody then stops before adding anything.
void bodyModel(const centity_t* cent, bg_character_t* character, refEntity_t* body)
{
    const entityState_t* es = &cent->currentState;
    if (undressedCorpse(es))
    {
        body->hModel = character->undressedCorpseModel;
        body->customSkin = character->undressedCorpseSkin;
        return;
    }
    if (es->eFlags & CG_EF_HOVER)
    {
        body->hModel = hoverModel();
        return;
    }
    body->hModel = character->mesh;
    int skin = bodyDamageSkin(es->modelindex2);
    body->customSkin = skin >= 0 ? character->bodyDamageSkins[skin] : character->skin;
}

void headSkin(const entityState_t* es, const bg_character_t* character, refEntity_t* head)
{
    int level = damageLevel(es->modelindex2, 0x02, 0x04);
    head->customSkin = level == 2   ? character->headDamageSkins[1]
                       : level == 1 ? character->headDamageSkins[0]
                                    : character->hudheadskin;
}

// Carries one player through the steps of CG_Player. acc is a template for the attached parts, and
// scope belongs to the presentation origin that placeParts may open and closeScope ends.
struct playerDraw_t
{
    centity_t* cent;
    bg_character_t* character;
    clientInfo_t* ci;
    refEntity_t body, head, acc;
    int presented;
    vkrPresentationOriginScope_t scope;
};

void closeScope(playerDraw_t* d)
{
    CG_VKRPresentationEndOrigin(d->cent, &d->scope);
}

// body, head, weapon, shadows, back gear and accessories of a player that can be seen
void drawBody(playerDraw_t* d, const vec3_t origin, bool binoculars)
{
    centity_t* cent = d->cent;
    entityState_t* es = &cent->currentState;
    refEntity_t* body = &d->body;
    refEntity_t* head = &d->head;
    const int team = d->ci->team;
    const bool dead = (es->eFlags & CG_EF_DEAD) != 0;

    bodyModel(cent, d->character, body);
    VectorCopy(origin, body->lightingOrigin);
    body->lightingOrigin[2] += 31;
    VectorCopy(origin, body->origin);
    VectorCopy(origin, body->oldorigin);
    body->shadowPlane = 0;
    body->entityNum = es->number;
    // Stored even when the model is missing and before the body is drawn, because the tag queries
    // and the shadow marks work on this copy. Everything they need, the axes and the origin
    // included, must be set by now.
    cent->pe.bodyRefEnt = *body;
    if (!body->hModel)
        return;
    CG_AddRefEntityWithPowerups(body, es->powerups, team, es, cent->fireRiseDir);
    if (es->eFlags & CG_EF_HOVER)
    {
        // The hovering model takes only the weapon. Head, ground marks, back gear and accessories
        // are left out by returning here.
        if (!dead)
            CG_AddPlayerWeapon(body, nullptr, cent);
        return;
    }

    if (!d->character->hudhead)
        return;
    head->hModel = d->character->hudhead;
    headSkin(es, d->character, head);
    VectorCopy(body->lightingOrigin, head->lightingOrigin);
    // The head is placed from the finished body, and the accessories on it come later still.
    // Changing this order would hang parts on a head without a position.
    CG_PositionRotatedEntityOnTag(head, body, "tag_head");
    trackFiring(cent);
    stepHead(cent, d->character, head, d->presented || dead || isCorpse(cent));
    CG_AddRefEntityWithPowerups(head, es->powerups, team, es, cent->fireRiseDir);
    cent->pe.headRefEnt = *head;

    float plane = shadowPlane(cent);
    if (!dead)
        CG_AddPlayerWeapon(body, nullptr, cent);
    // The ground is known only after the body has been stored, so the accessories get their plane
    // here, just before they are copied from acc.
    d->acc.shadowPlane = plane;
    if (binoculars)
    {
        refEntity_t binocs = d->acc;
        binocs.hModel = cgs.media.thirdPersonBinocModel;
        addAttached(&binocs, body, "tag_weapon", cent, team);
    }
    addBackGear(cent, body, team);
    addAccessories(cent, d->character, body, head, &d->acc, team);
}

// legs, torso and head axes: from the presentation when it has the player, else from the
// animation; the hovering mode replaces the legs
void placeParts(playerDraw_t* d, vec3_t origin)
{
    centity_t* cent = d->cent;
    d->presented = CG_VKRPresentationPrepare(cent, d->character, &d->body, &d->head);
    if (d->presented)
    {
        VectorCopy(d->body.origin, origin);
        // From here on the scope is open, and CG_Player has to call closeScope on every way out. A
        // player without a presentation passes through the same call with the scope still zeroed.
        CG_VKRPresentationBeginOrigin(cent, origin, &d->scope);
    }
    else
        CG_PlayerAngles(cent, d->body.axis, d->body.torsoAxis, d->head.axis);
    if (cent->currentState.eFlags & CG_EF_HOVER)
        hoverAxes(cent, origin, d->body.axis);
    if (!d->presented && isViewed(cent) && (cg.snap->ps.pm_flags & 4))
        std::memcpy(d->body.torsoAxis, d->body.axis, sizeof(d->body.axis));
    // Copied before the enlargement below, so the torso and accessory axes keep their length while
    // body.axis grows by 1.25. A presented pose is taken as it comes, without this scaling.
    std::memcpy(d->acc.axis, d->body.torsoAxis, sizeof(d->acc.axis));
    if (vkrSmokeNewBBox)
    {
        if (!d->presented)
            for (int i = 0; i < 3; i++)
                VectorScale(d->body.axis[i], 1.25f, d->body.axis[i]);
        d->body.nonNormalizedAxes = d->head.nonNormalizedAxes = d->acc.nonNormalizedAxes = ktrue;
    }
    // The conditions are refreshed before CG_PlayerAnimation runs, so that it works with this
    // frame's state.
    CG_AnimPlayerConditions(d->character, cent);
    if (!d->presented)
        CG_PlayerAnimation(cent, &d->body);
}
} // namespace

void CG_PlayerFloatSpriteDepthHack(centity_t* cent, qhandle_t shader, int height)
{
    vec3_t at;
    VectorCopy(cent->lerpOrigin, at);
    at[2] += height - (isCrouched(cent) ? 18 : 0);
    int renderfx = 0;
    vec3_t toView;
    VectorSubtract(cent->lerpOrigin, cg.refdef.vieworg, toView);
    // Friends within 256 units can show through walls when cg_drawFriend is 2 or more. The
    // first-person test comes last and overrides this, so a player's own icon appears in mirrors
    // only.
    if (cg_drawFriend.integer >= 2 && VectorLength(toView) <= 256)
        renderfx = kThroughWalls;
    if (viewedInFirstPerson(cent))
        renderfx = kMirrorOnly;
    addSprite(at, shader, renderfx);
}

void CG_Player(centity_t* cent)
{
    entityState_t* es = &cent->currentState;
    if (es->eFlags & CG_EF_NODRAW)
        return;
    if (es->clientNum < 0 || es->clientNum >= MAX_CLIENTS)
        CG_Error("Bad clientNum on player entity");
    // One record serves every call and is cleared each time, so nothing carries over from the
    // player before. CG_Player must not be entered again while a call is still running.
    static playerDraw_t draw;
    playerDraw_t* d = &draw;
    std::memset(d, 0, sizeof(*d));
    d->cent = cent;
    d->ci = &cgs.clientinfo[es->clientNum];
    if (!d->ci->infoValid)
        return;
    // A player with one of the marked carrier bits is drawn as character 6 of his team, whatever
    // his own client info would choose.
    d->character = (es->effect1Time & kMarkedCarrier) ? BG_GetCharacter(d->ci->team, 6)
                                                      : CG_CharacterForClientinfo(d->ci, cent);
    if (!d->character)
        return;

    vec3_t origin;
    playerOrigin(cent, origin);
    placeParts(d, origin);
    const bool binoculars = (es->eFlags & CG_EF_ZOOMING) != 0;
    // Sprites and wake come before the visibility test, so they are added even for a player whose
    // body is then skipped.
    addOverheadSprites(cent, d->ci);
    if (cg_shadows.integer)
        addWake(origin);

    int renderfx = kLightingOrigin;
    // In first person the viewed player's own body must not block the view, yet it still shows in
    // mirrors.
    if (isViewed(cent) && !cg.cameraMode && !cg.renderingThirdPerson)
        renderfx |= kMirrorOnly;
    d->body.renderfx = d->head.renderfx = d->acc.renderfx = renderfx;
    // Pending shell and fire effects are dropped along with the body, so they do not wait and go
    // off when the player is next seen. The pose has already been advanced, so his animation goes
    // on while he is hidden.
    if (!cent->vkrVisible)
    {
        cent->vkrEjectPending = 0;
        cent->vkrFireEffectPending = 0;
        closeScope(d);
        return;
    }
    drawBody(d, origin, binoculars);
    closeScope(d);
}

// --- what the host and the effects ask about players

namespace
{
// the entity whose drawn body answers for a client; null when it is not current
centity_t* taggedEntity(int clientNum)
{
    if (clientNum < 0 || clientNum >= MAX_CLIENTS)
        return nullptr;
    if (cg.snap && clientNum == cg.snap->ps.clientNum && cg.renderingThirdPerson)
        return &cg.predictedPlayerEntity;
    centity_t* cent = &cg_entities[clientNum];
    return cent->currentValid ? cent : nullptr;
}

kboolean tagInWorld(const refEntity_t* ent, const char* tagName, orientation_t* out)
{
    orientation_t tag;
    // A null argument or an unknown tag fails before out is written, so the caller's values stay
    // as they were.
    if (!tagName || !out || trap_R_LerpTag(&tag, ent, tagName, 0) < 0)
        return kfalse;
    VectorCopy(ent->origin, out->origin);
    for (int i = 0; i < 3; i++)
        VectorMA(out->origin, tag.origin[i], ent->axis[i], out->origin);
    MatrixMultiply(ent->axis, tag.axis, out->axis);
    return ktrue;
}
} // namespace

kboolean CG_GetTag(int clientNum, const char* tagname, orientation_t* orientation)
{
    centity_t* cent = taggedEntity(clientNum);
    return cent ? tagInWorld(&cent->pe.bodyRefEnt, tagname, orientation) : kfalse;
}

kboolean CG_GetWeaponTag(int clientNum, const char* tagname, orientation_t* orientation)
{
    centity_t* cent = taggedEntity(clientNum);
    // frames counted with wrap-around: the weapon must be of this frame or the one before
    const int age =
        (int)((unsigned)cg.clientFrame - (unsigned)(cent ? cent->pe.gunRefEntFrame : 0));
    // A weapon that is no longer drawn keeps its last place in gunRefEnt, so its age decides. At
    // frame 100 a weapon from 99 is accepted and one from 98 is refused.
    if (!cent || age > 1)
        return kfalse;
    return tagInWorld(&cent->pe.gunRefEnt, tagname, orientation);
}

// Works out the pose afresh instead of reading the stored body, so it does not depend on the
// player having been drawn. On each early return both vectors stay untouched, so callers should
// set them beforehand.
void CG_GetBleedOrigin(vec3_t head_origin, vec3_t body_origin, int fleshEntityNum)
{
    if (fleshEntityNum < 0 || fleshEntityNum >= MAX_GENTITIES)
        return;
    centity_t* cent = &cg_entities[fleshEntityNum];
    int client = cent->currentState.clientNum;
    if (client < 0 || client >= MAX_CLIENTS || !cgs.clientinfo[client].infoValid)
        return;
    clientInfo_t* ci = &cgs.clientinfo[client];
    bg_character_t* character = CG_CharacterForClientinfo(ci, cent);
    // the pose is worked out on the entity and then undone: the frame's own drawing keeps it
    static centity_t saved;
    // The two calls below change the entity's animation state, so without the copy the animation
    // would be stepped an extra time for each query. The copy is static, which means this function
    // must not be entered again while it runs.
    saved = *cent;
    refEntity_t body, head;
    std::memset(&body, 0, sizeof(body));
    std::memset(&head, 0, sizeof(head));
    CG_PlayerAngles(cent, body.axis, body.torsoAxis, head.axis);
    CG_PlayerAnimation(cent, &body);
    *cent = saved;
    if (!character || !character->mesh || !character->hudhead)
        return;
    body.hModel = character->mesh;
    // The body sits at lerpOrigin, so a player on a tank or behind a mounted gun is answered for
    // at his own place, not where playerOrigin would draw him.
    VectorCopy(cent->lerpOrigin, body.origin);
    head.hModel = character->hudhead;
    CG_PositionRotatedEntityOnTag(&head, &body, "tag_head");
    VectorCopy(head.origin, head_origin);
    VectorCopy(body.origin, body_origin);
}
