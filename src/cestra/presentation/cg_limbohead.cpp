// HUD heads step through the character's sixteen head animations; the deployment
// screen's menu model plays queued animations and renders into a screen rectangle.
#include <cmath>
#include <cstring>

#include "bg_weapon_anims.h"
#include "cg_effects.h"
#include "cg_hud.h"
#include "cg_limbohead.h"
#include "cg_syscalls.h"

namespace
{
// Steps two kinds of lerpFrame_t animation and draws the menu player. Head frames go through
// CG_RunHudHeadLerpFrame, which picks a table entry, moves on when frameTime is reached and sets
// backlerp. The menu model keeps its state in playerInfo_t: CG_MenuPendingAnimation queues names,
// CG_MenuCheckPendingAnimation starts the front one once it is due, and CG_DrawPlayer_Limbo turns
// the joints, steps legs and torso and renders the parts as one scene. Drawing also advances that
// state, so a second draw in the same frame can move the torso pitch twice.
const int kRenderfxMenuModel = 48;
const int kRdfMenuNoWorld = 1;

// the head table entry of an animation number without its toggle bit; fatal when outside
animation_t* hudHeadAnimation(bg_character_t* ch, int newAnimation)
{
    // The unsigned cast turns a negative number into a huge one, so the single comparison below
    // rejects both ends of the range.
    const unsigned index = (unsigned)(newAnimation & ~ANIM_TOGGLEBIT);
    if (index >= MAX_HD_ANIMATIONS)
    {
        CG_Error("Bad animation number (CG_SetHudHeadLerpFrameAnimation): %i", (int)index);
        return nullptr;
    }
    return &ch->hudheadanimations[index];
}

// Stores the number with its toggle bit, so the same animation sent with the bit flipped counts as
// a change and starts again. The drawn frames stay as they are, which lets the old pose blend into
// the new one; on a bad number lf is left untouched.
bool switchHudHead(bg_character_t* ch, lerpFrame_t* lf, int newAnimation)
{
    animation_t* anim = hudHeadAnimation(ch, newAnimation);
    if (!anim)
        return false;
    lf->animationNumber = newAnimation;
    lf->animation = anim;
    // The new animation starts counting when the current frame ends plus its initial lerp, so
    // frameTime must be valid before this call.
    lf->animationTime = CG_TimeAfter(lf->frameTime, anim->initialLerp);
    return true;
}

// Old and current frame are made equal so that nothing blends in from an earlier animation.
// lf->animation must be set.
void startAtFirstFrame(lerpFrame_t* lf)
{
    lf->frame = lf->oldFrame = lf->animation->firstFrame;
    lf->frameModel = lf->oldFrameModel = lf->animation->mdxFile;
}

// the menu model's own frame stepping: whole frames by the animation's duration
void stepMenuFrames(lerpFrame_t* lf)
{
    const animation_t* anim = lf->animation;
    if (!anim)
        return;
    if (cg.time >= lf->frameTime)
    {
        lf->oldFrame = lf->frame;
        lf->oldFrameTime = lf->frameTime;
        lf->frameModel = lf->oldFrameModel = anim->mdxFile;
        // A duration of 1000 over 20 frames gives a step of 50. Without frames the step is 0 and
        // the loop below moves on by 1 ms at a time.
        const float step = anim->numFrames > 0 ? (float)anim->duration / (float)anim->numFrames : 0;
        // a frame step below one millisecond could never catch up with the clock
        for (int guard = 0; cg.time >= lf->frameTime && guard < 10000; guard++)
        {
            lf->frame++;
            const int next = CG_TimeFromReal((float)lf->frameTime + step); // INT_MIN past the end
            // Float addition can also round back to the same time: above 16777216 neighbouring
            // floats are 2 apart, so a step of 1 may vanish. The fallback of 1 ms keeps the loop
            // moving.
            lf->frameTime = next > lf->frameTime ? next : CG_TimeAfter(lf->frameTime, 1);
            if (lf->frame >= anim->firstFrame + anim->numFrames)
                lf->frame = anim->firstFrame;
        }
    }
    // The weight of the old frame falls from 1 to 0 between the two times: with 1000 and 1050 at
    // time 1010 it is 1 - 10/50 = 0.8. Equal times would divide by zero, hence the 0.
    lf->backlerp = lf->frameTime == lf->oldFrameTime
                       ? 0
                       : 1 - (float)CG_TimeSince(cg.time, lf->oldFrameTime) /
                                 (float)(lf->frameTime - lf->oldFrameTime);
}

float wrap180(double angle)
{
    return AngleNormalize180((float)angle);
}

// Follows dest with a dead zone: a swing begins only when the torso is more than 15 degrees off,
// then runs over several calls until it arrives. The pitching flag carries that state between
// frames.
void swingTorsoPitch(lerpFrame_t* torso, float dest)
{
    if (!torso->pitching)
    {
        const float off = wrap180(torso->pitchAngle - dest);
        if (off > 15 || off < -15)
            torso->pitching = 1;
    }
    if (torso->pitching)
    {
        const kext_t swing = wrap180(dest - torso->pitchAngle);
        // Speed grows with the distance left: in a 16 ms frame the torso moves 0.8 degrees when
        // under 7.5 off, 1.6 when under 15 and 3.2 beyond that.
        const kext_t scale =
            std::fabs((double)swing) < 7.5 ? 0.5 : (std::fabs((double)swing) < 15 ? 1.0 : 2.0);
        kext_t move = scale * (kext_t)cg.frametime * KEXT_DECIMAL(1, 10);
        if (swing < 0)
            move = -move;
        // Ends exactly on the target instead of overshooting and swinging back.
        if ((swing >= 0 && move >= swing) || (swing < 0 && move <= swing))
        {
            move = swing;
            torso->pitching = 0;
        }
        torso->pitchAngle = AngleMod((float)(torso->pitchAngle + move));
    }
    // Measured again after the move, so the lag stays bounded even when the target jumps: with
    // dest 40 and the torso at 0 the pitch is pulled to 11.
    const float d = wrap180(dest - torso->pitchAngle);
    if (d > 30)
        torso->pitchAngle = AngleMod(dest - 29);
    else if (d < -30)
        torso->pitchAngle = AngleMod(dest + 29);
}
} // namespace

// Advances by at most one frame index computation per call, and only when frameTime has been
// reached; between those moments just the blend changes. An lf without an animation is set up
// here, so a zeroed one can be passed in.
void CG_RunHudHeadLerpFrame(bg_character_t* ch, lerpFrame_t* lf, int newAnimation, float speedScale)
{
    if (!lf->animation)
    {
        // Set before switchHudHead, which derives animationTime from frameTime.
        lf->oldFrameTime = lf->frameTime = cg.time;
        if (!switchHudHead(ch, lf, newAnimation))
            return;
        startAtFirstFrame(lf);
    }
    else if (newAnimation != lf->animationNumber && !switchHudHead(ch, lf, newAnimation))
        return;
    const animation_t* anim = lf->animation;
    if (cg.time >= lf->frameTime)
    {
        lf->oldFrame = lf->frame;
        lf->oldFrameTime = lf->frameTime;
        lf->oldFrameModel = lf->frameModel;
        // A zero frameLerp would be a division by zero below.
        if (!anim->frameLerp)
            return;
        // Until the animation's start time the next frame is held at that time, which makes played
        // 0 and selects the first frame.
        lf->frameTime = cg.time < lf->animationTime
                            ? lf->animationTime
                            : (int)((unsigned)lf->frameTime + (unsigned)anim->frameLerp);
        int played = (int)((unsigned)lf->frameTime - (unsigned)lf->animationTime);
        // The index comes from elapsed time, not from counting: 150 ms played at 50 ms per frame
        // is frame 3, or 6 with a speedScale of 2.
        int f = (int)((float)(played / anim->frameLerp) * speedScale);
        if (f >= anim->numFrames)
        {
            // Only the last loopFrames frames repeat: with 10 frames, 4 of them looping, index 13
            // becomes 10 - 4 + 3 = 9 and index 14 becomes 6.
            if (anim->loopFrames)
                f = anim->numFrames - anim->loopFrames + (f - anim->numFrames) % anim->loopFrames;
            else
            {
                // An animation that doesn't loop holds its last frame.
                f = anim->numFrames - 1;
                lf->frameTime = cg.time;
            }
        }
        lf->frame = anim->firstFrame + f;
        lf->frameModel = anim->mdxFile;
        // After a long gap the frame time jumps to now instead of being worked off over many
        // calls.
        if (lf->frameTime < cg.time)
            lf->frameTime = cg.time;
    }
    // A frame time far ahead, as after the clock has moved back, would freeze the head. The long
    // long sum can't overflow near the largest int.
    if (lf->frameTime > (long long)cg.time + 200)
        lf->frameTime = cg.time;
    // Keeps the elapsed time from going negative, which would push backlerp above 1.
    if (lf->oldFrameTime > cg.time)
        lf->oldFrameTime = cg.time;
    lf->backlerp = lf->frameTime == lf->oldFrameTime
                       ? 0
                       : 1 - (float)CG_TimeSince(cg.time, lf->oldFrameTime) /
                                 (float)(lf->frameTime - lf->oldFrameTime);
}

// Runs at normal speed and hands out the three values the renderer needs, taken from lf even when
// the run returned early.
void CG_HudHeadAnimation(bg_character_t* ch, lerpFrame_t* lf, int* oldframe, int* frame,
                         float* backlerp, int animation)
{
    CG_RunHudHeadLerpFrame(ch, lf, animation, 1);
    *oldframe = lf->oldFrame;
    *frame = lf->frame;
    *backlerp = lf->backlerp;
}

void CG_SetHudHeadLerpFrameAnimation(bg_character_t* ch, lerpFrame_t* lf, int newAnimation)
{
    switchHudHead(ch, lf, newAnimation);
}

// Drops any blend: both times become now, then the animation starts with old and current frame on
// its first frame. The times come first because the switch builds on frameTime.
void CG_ClearHudHeadLerpFrame(bg_character_t* ch, lerpFrame_t* lf, int animationNumber)
{
    lf->frameTime = lf->oldFrameTime = cg.time;
    if (switchHudHead(ch, lf, animationNumber))
        startAtFirstFrame(lf);
}

// The table ends at a row with weapindex -1. Weapon 0 and weapons not listed give null, so callers
// must check.
const weaponType_t* KM_FindWeaponTypeForWeapon(int weapon)
{
    if (!weapon)
        return nullptr;
    for (const weaponType_t* row = weaponTypes; row->weapindex != -1; row++)
        if (row->weapindex == weapon)
            return row;
    return nullptr;
}

void KM_RegisterWeaponTypeShaders(void) {}

int CG_GetSelectedWeapon(void)
{
    return 0;
}

// Matches the name without regard to case and skips empty slots. An unknown name falls back to the
// first slot, and the result is null when the character or its model info is absent or that slot
// is empty.
animation_t* CG_GetLimboAnimation(playerInfo_t* pi, const char* name)
{
    bg_character_t* ch = BG_GetCharacter(pi->teamNum, pi->classNum);
    if (!ch || !ch->animModelInfo)
        return nullptr;
    animModelInfo_t* info = ch->animModelInfo;
    for (int i = 0; i < info->numAnimations && i < MAX_MODEL_ANIMATIONS; i++)
        if (info->animations[i] && !K_stricmp(info->animations[i]->name, name))
            return info->animations[i];
    return info->animations[0];
}

// With force both parts jump to the first frame; without it the present frame becomes the old one
// and blends into the new animation. Either force or clearpending empties the queue.
void CG_MenuSetAnimation(playerInfo_t* pi, const char* legsAnim, const char* torsoAnim,
                         kboolean force, kboolean clearpending)
{
    pi->legs.animation = CG_GetLimboAnimation(pi, legsAnim);
    pi->torso.animation = CG_GetLimboAnimation(pi, torsoAnim);
    for (lerpFrame_t* part : {&pi->legs, &pi->torso})
    {
        if (!part->animation)
            continue;
        if (force)
        {
            part->frame = part->oldFrame = part->animation->firstFrame;
            part->frameTime = cg.time;
            part->frameModel = part->oldFrameModel = part->animation->mdxFile;
        }
        else
        {
            part->oldFrame = part->frame;
            part->oldFrameModel = part->frameModel;
            part->frame = part->animation->firstFrame;
            // Pushes the end of the blend back by 200 ms; stepMenuFrames leaves the frame alone
            // until then.
            part->frameTime = CG_TimeAfter(part->frameTime, 200);
        }
    }
    if (force || clearpending)
        pi->numPendingAnimations = 0;
}

// Delays add up along the queue: at time 5000, delays of 300 and 200 give 5300 and 5500. A request
// to a full queue is dropped.
void CG_MenuPendingAnimation(playerInfo_t* pi, const char* legsAnim, const char* torsoAnim,
                             int delay)
{
    const int n = pi->numPendingAnimations;
    if (n >= MAX_PENDING_MENU_ANIMATIONS)
        return;
    pendingAnimation_t& entry = pi->pendingAnimations[n];
    entry.pendingAnimationTime =
        (n == 0 ? cg.time : pi->pendingAnimations[n - 1].pendingAnimationTime) + delay;
    // The pointers are kept as they are, so the strings must outlive their place in the queue.
    entry.pendingTorsoAnim = torsoAnim;
    entry.pendingLegsAnim = legsAnim;
    pi->numPendingAnimations++;
}

// Starts at most one entry per call, and only once the clock has passed its time. A time of 0
// counts as unset.
void CG_MenuCheckPendingAnimation(playerInfo_t* pi)
{
    if (pi->numPendingAnimations <= 0)
        return;
    const pendingAnimation_t first = pi->pendingAnimations[0];
    if (!first.pendingAnimationTime || first.pendingAnimationTime >= cg.time)
        return;
    // clearpending must stay false here: clearing would lose the later entries, and the decrement
    // below would take the count to -1.
    CG_MenuSetAnimation(pi, first.pendingLegsAnim, first.pendingTorsoAnim, kfalse, kfalse);
    for (int i = 0; i < MAX_PENDING_MENU_ANIMATIONS - 1; i++)
        pi->pendingAnimations[i] = pi->pendingAnimations[i + 1];
    pi->numPendingAnimations--;
}

// Works out absolute angles first, then makes each part relative to the one below it, since the
// rotations add up along the body.
void CG_PlayerAngles_Limbo(playerInfo_t* pi, vec3_t legs[3], vec3_t torso[3], vec3_t head[3])
{
    vec3_t headAngles = {pi->viewAngles[PITCH], 180, pi->viewAngles[ROLL]};
    vec3_t torsoAngles = {0, 180, 0};
    vec3_t legsAngles = {0, 180, 0};
    float pitch = pi->viewAngles[PITCH];
    // Brings the pitch into a signed range before scaling: 350 becomes -10 and the torso aims for
    // -7.5, not 262.5.
    if (pitch > 180)
        pitch -= 360;
    swingTorsoPitch(&pi->torso, 0.75f * pitch);
    torsoAngles[PITCH] = pi->torso.pitchAngle;
    // The head must be made relative while torsoAngles is still absolute, so this comes before the
    // torso's own subtraction.
    AnglesSubtract(headAngles, torsoAngles, headAngles);
    AnglesSubtract(torsoAngles, legsAngles, torsoAngles);
    AnglesSubtract(legsAngles, pi->moveAngles, legsAngles);
    AnglesToAxis(legsAngles, legs);
    AnglesToAxis(torsoAngles, torso);
    AnglesToAxis(headAngles, head);
}

void CG_DrawPlayer_Limbo(float x, float y, float w, float h, playerInfo_t* pi, int time,
                         clientInfo_t* ci, kboolean animatedHead)
{
    (void)ci;
    bg_character_t* character = BG_GetCharacter(pi->teamNum, pi->classNum);
    if (!character)
        return;
    CG_AdjustFrom640(&x, &y, &w, &h);
    refdef_t refdef;
    std::memset(&refdef, 0, sizeof(refdef));
    refdef.x = (int)x;
    refdef.y = (int)y;
    refdef.width = (int)w;
    refdef.height = (int)h;
    refdef.fov_x = refdef.fov_y = 35;
    AxisClear(refdef.viewaxis);
    refdef.time = time;
    refdef.rdflags = kRdfMenuNoWorld;

    vec3_t origin;
    if (animatedHead)
        VectorCopy(pi->headOrigin, origin);
    else
    {
        // The view sits at the origin with an identity axis and so looks along x: this is the
        // distance to the model. A y of 70 puts it about 160 units away; a z of 27 puts it at
        // height 0.
        origin[0] = (float)((double)(pi->y - 70) + 159.84838287857553);
        origin[1] = 0;
        origin[2] = pi->z - 23 - 4;
    }
    trap_R_SetColor(nullptr);
    trap_R_ClearScene();

    vec3_t legsAxis[3], torsoAxis[3], headAxis[3];
    CG_PlayerAngles_Limbo(pi, legsAxis, torsoAxis, headAxis);
    refEntity_t body;
    std::memset(&body, 0, sizeof(body));
    for (int i = 0; i < 3; i++)
    {
        VectorCopy(legsAxis[i], body.axis[i]);
        VectorCopy(torsoAxis[i], body.torsoAxis[i]);
    }
    body.hModel = character->mesh;
    body.customSkin = character->skin;
    body.renderfx = kRenderfxMenuModel;
    VectorCopy(origin, body.lightingOrigin);
    VectorCopy(origin, body.origin);
    VectorCopy(origin, body.oldorigin);
    // Must run before the frames are copied into the body, and the tags of head, accessories and
    // gun are then taken from that pose.
    stepMenuFrames(&pi->torso);
    stepMenuFrames(&pi->legs);
    body.oldframe = pi->legs.oldFrame;
    body.frame = pi->legs.frame;
    body.oldframeModel = pi->legs.oldFrameModel;
    body.frameModel = pi->legs.frameModel;
    body.backlerp = pi->legs.backlerp;
    body.oldTorsoFrame = pi->torso.oldFrame;
    body.torsoFrame = pi->torso.frame;
    body.oldTorsoFrameModel = pi->torso.oldFrameModel;
    body.torsoFrameModel = pi->torso.frameModel;
    body.torsoBacklerp = pi->torso.backlerp;
    trap_R_AddRefEntityToScene(&body);
    if (!character->hudhead)
        return;

    refEntity_t head;
    std::memset(&head, 0, sizeof(head));
    head.hModel = character->hudhead;
    // nothing on the client fills the head skin: the head model's default skin is drawn
    head.customSkin = character->headSkin;
    VectorCopy(origin, head.lightingOrigin);
    for (int i = 0; i < 3; i++)
        VectorCopy(headAxis[i], head.axis[i]);
    CG_PositionRotatedEntityOnTag(&head, &body, "tag_head");
    head.renderfx = kRenderfxMenuModel;
    trap_R_AddRefEntityToScene(&head);

    // The order must match accModels and accSkins, as one slot number indexes all three. The last
    // one hangs on the head, the others on the body.
    static const char* const accessoryTags[7] = {"tag_bright", "tag_bleft",  "tag_ubelt",
                                                 "tag_back",   "tag_weapon", "tag_weapon2",
                                                 "tag_mouth"};
    refEntity_t accessory;
    std::memset(&accessory, 0, sizeof(accessory));
    accessory.renderfx = kRenderfxMenuModel;
    VectorCopy(origin, accessory.lightingOrigin);
    for (int slot = 0; slot < 7; slot++)
    {
        if (!character->accModels[slot])
            continue;
        accessory.hModel = character->accModels[slot];
        accessory.customSkin = character->accSkins[slot];
        CG_PositionEntityOnTag(&accessory, slot == 6 ? &head : &body, accessoryTags[slot], 0,
                               nullptr);
        trap_R_AddRefEntityToScene(&accessory);
    }

    refEntity_t gun;
    std::memset(&gun, 0, sizeof(gun));
    gun.hModel = cg_weapons[CG_GetSelectedWeapon()].weaponModel[W_TP_MODEL].model;
    VectorCopy(origin, gun.lightingOrigin);
    CG_PositionEntityOnTag(&gun, &body, "tag_weapon", 0, nullptr);
    gun.renderfx = kRenderfxMenuModel;
    trap_R_AddRefEntityToScene(&gun);

    const refdef_t saved = cg.refdef;
    // Placed relative to the model so that its lighting stays the same wherever it stands.
    const vec3_t lights[2] = {{origin[0] - 100, origin[1] + 100, origin[2] + 100},
                              {origin[0] - 200, origin[1], origin[2]}};
    for (const vec3_t& light : lights)
        trap_R_AddLightToScene(light, 1000, 1, 1, 1, 1, 0, 0);
    trap_R_RenderScene(&refdef);
    cg.refdef = saved;
}
