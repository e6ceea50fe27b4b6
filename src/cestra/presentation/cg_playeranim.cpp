// Player animation: frame stepping of animated parts, the speed-scaled stepping of legs and
// torso with transitions, the animation-script conditions, and the swing of legs, torso and
// head angles.
#include <cmath>
#include <cstring>

#include "cg_players.h"

extern vmCvar_t cg_animSpeed, cg_debugAnim, cg_noPlayerAnims, cg_swingSpeed;

namespace
{
// Animation movetypes are bit sets, so these masks are tested with & and one animation can match
// several types at once.
const int kCrouchMoveTypes =
    (1 << ANIM_MT_IDLECR) | (1 << ANIM_MT_WALKCR) | (1 << ANIM_MT_WALKCRBK);
const int kTurnMoveTypes = (1 << ANIM_MT_TURNRIGHT) | (1 << ANIM_MT_TURNLEFT);

// the animation of a number, fatal when the number is out of range
animation_t* checkedAnimation(bg_character_t* character, int number, const char* who)
{
    // The toggle bit only marks a restart of the same animation, so it is removed before the table
    // lookup. The sign test below uses the unmasked number.
    int index = number & ~ANIM_TOGGLEBIT;
    if (number < 0 || index >= character->animModelInfo->numAnimations ||
        !character->animModelInfo->animations[index])
        CG_Error("%s: Bad animation number: %i", who, index);
    return character->animModelInfo->animations[index];
}

// Folds every missing link (no client, no character, no model info) into one null result, so
// callers need a single test before they read animModelInfo.
bg_character_t* characterOf(clientInfo_t* ci, centity_t* cent)
{
    if (!ci)
        return nullptr;
    bg_character_t* character = CG_CharacterForClientinfo(ci, cent);
    return (character && character->animModelInfo) ? character : nullptr;
}

// Brings a frame offset that ran past the end back into the animation. With numFrames 10 and
// loopFrames 4, offset 10 becomes 6, 13 becomes 9 and 14 becomes 6 again. Negative offsets pass
// through unchanged, so callers must rule them out.
void wrapFrame(lerpFrame_t* lf, const animation_t* anim, int* f)
{
    if (*f < anim->numFrames)
        return;
    if (anim->loopFrames)
        *f = anim->numFrames - anim->loopFrames + (*f - anim->numFrames) % anim->loopFrames;
    else
    {
        *f = anim->numFrames - 1;
        // Without a loop the last frame is held. Making it due now keeps the caller from seeing a
        // late frame, and the next call steps and holds it again.
        lf->frameTime = cg.time;
    }
}

// Gives the weight of the old frame: with oldFrameTime 1000, frameTime 1100 and the clock at 1025
// it is 0.75. Equal times would divide by zero, so they show the new frame alone.
void setBacklerp(lerpFrame_t* lf)
{
    if (lf->frameTime == lf->oldFrameTime)
        lf->backlerp = 0;
    else
        lf->backlerp = 1.0f - (float)CG_TimeSince(cg.time, lf->oldFrameTime) /
                                  (float)(lf->frameTime - lf->oldFrameTime);
}

// Switches a part to a new animation and sets animationTime, the moment its first frame is due.
// The shown frame stays as it is, so the stepping code can blend out of the old pose; only a part
// with no earlier animation gets its frame here.
void setLerpFrameAnimationRate(centity_t* cent, clientInfo_t* ci, lerpFrame_t* lf, int newAnimation)
{
    bg_character_t* character = characterOf(ci, cent);
    if (!character)
        return;
    // Must be read before lf->animation is overwritten, because the transition length depends on
    // both animations.
    animation_t* oldAnim = lf->animation;
    lf->animationNumber = newAnimation;
    animation_t* anim = checkedAnimation(character, newAnimation, "CG_SetLerpFrameAnimationRate");
    lf->animation = anim;
    lf->animationTime = CG_TimeAfter(lf->frameTime, anim->initialLerp);

    bool isTorso = lf == &cent->pe.torso;
    // A firing animation on the torso skips the transition and starts after its own initialLerp.
    if (!(isTorso && (anim->flags & ANIMFL_FIRINGANIM)))
    {
        int transition;
        bool isLegs = lf == &cent->pe.legs;
        // Legs that go between crouching and standing, in either direction, take 350 ms when they
        // end up still and not turning, otherwise 200 ms.
        if (isLegs && oldAnim &&
            ((oldAnim->movetype & kCrouchMoveTypes) != 0) !=
                ((anim->movetype & kCrouchMoveTypes) != 0))
            transition = (!anim->moveSpeed && !(anim->movetype & kTurnMoveTypes)) ? 350 : 200;
        else
            transition = anim->moveSpeed ? 120 : 170;
        // A blend time on the animation being left takes precedence over the computed transition.
        if (oldAnim && oldAnim->animBlend)
            lf->animationTime = CG_TimeAfter(lf->frameTime, oldAnim->animBlend);
        else
        {
            if (anim->moveSpeed && lf->animSpeedScale < 1.0f)
                lf->animationTime = CG_TimeAfter(lf->animationTime, anim->initialLerp);
            // The transition is a lower limit. With frameTime 1000, initialLerp 50, a moving
            // animation and a scale of 0.5, the time goes 1050, then 1100, and is raised to 1120
            // by the 120 ms transition. The sum is made in 64 bits so that it can't overflow.
            if (lf->animationTime < (long long)lf->frameTime + transition)
                lf->animationTime = CG_TimeAfter(lf->frameTime, transition);
        }
    }
    // With no earlier pose there is nothing to blend from, so the part starts on the first frame
    // and is due at once.
    if (!oldAnim)
    {
        lf->frameTime = lf->animationTime = CG_TimeAfter(cg.time, -1);
        lf->frame = anim->firstFrame;
        lf->frameModel = anim->mdxFile;
    }
    if (cg_debugAnim.integer == 1)
        CG_Printf("Anim: %i, %s\n", newAnimation & ~ANIM_TOGGLEBIT, anim->name);
}

// the frame offset of a part that follows the other part's frame
bool followOther(lerpFrame_t* lf, const lerpFrame_t* other, int* f)
{
    const animation_t* oa = other->animation;
    // Sharing the due time makes both parts change frame at the same moment.
    lf->frameTime = other->frameTime;
    *f = other->frame - oa->firstFrame;
    // The other part's animation pointer changes before its frame is stepped, so its frame may
    // still belong to the previous animation. Such an offset falls back to the first frame.
    if (*f < 0 || *f >= oa->numFrames)
        *f = 0;
    return true;
}

// Sets animSpeedScale to the real speed divided by the speed the animation was made for. Moving 12
// units in 100 ms is 120 units per second, which gives 1.2 for a moveSpeed of 100.
void measureSpeed(centity_t* cent, lerpFrame_t* lf, const animation_t* anim, bool ladder)
{
    // Animations without a move speed, and the first call for a part, play at normal rate. The
    // snapshot time is recorded so that later calls can measure.
    if (!anim->moveSpeed || !lf->oldFrameSnapshotTime)
    {
        lf->animSpeedScale = 1.0f;
        lf->oldFrameSnapshotTime = cg.latestSnapshotTime;
        return;
    }
    // Measures at most once per snapshot; between snapshots the earlier scale stays in place.
    if (lf->oldFrameSnapshotTime >= cg.latestSnapshotTime || !cg.nextSnap)
        return;
    bool local = cg.snap && cent->currentState.number == cg.snap->ps.clientNum;
    // Copying a current coordinate into oldFramePos removes that axis from the distance. The local
    // player is measured by height alone on a ladder and by horizontal movement alone elsewhere.
    if (local)
    {
        if (ladder)
        {
            lf->oldFramePos[0] = cent->lerpOrigin[0];
            lf->oldFramePos[1] = cent->lerpOrigin[1];
        }
        else
            lf->oldFramePos[2] = cent->lerpOrigin[2];
    }
    else if (ladder)
    {
        lf->oldFramePos[0] = cent->currentState.pos.trBase[0];
        lf->oldFramePos[1] = cent->currentState.pos.trBase[1];
    }
    float seconds = (float)CG_TimeSince(cg.time, lf->oldFrameTime) / 1000.0f;
    // No elapsed time counts as no speed, which also avoids a division by zero.
    float speed = seconds > 0 ? Distance(cent->lerpOrigin, lf->oldFramePos) / seconds : 0;
    lf->animSpeedScale = speed / (float)anim->moveSpeed;
    lf->oldFrameSnapshotTime = cg.latestSnapshotTime;
}

// Limits the playback rate. Slow movement is raised to 0.25, but someone who has all but stopped
// on a ladder gets exactly 0, which the caller treats as a frozen pose.
float clampScale(float scale, const animation_t* anim, bool wasLadder)
{
    if (scale < 0.25f)
        return (scale < 0.01f && wasLadder) ? 0.0f : 0.25f;
    if (scale <= 1.1f)
        return scale;
    // Tested before the move speed limits, so climbing may run at up to four times the normal
    // rate.
    if (anim->flags & ANIMFL_LADDERANIM)
        return scale > 4.0f ? 4.0f : scale;
    if (anim->moveSpeed > 100)
        return 1.1f;
    // The value falls in a straight line as the animation's own speed rises: 1.6 at 20, 1.35 at 60
    // and 1.1 at 100, which meets the fixed values on both sides.
    if (anim->moveSpeed >= 20)
        return 1.6f - 0.5f * (float)(anim->moveSpeed - 20) / 80.0f;
    return scale > 1.6f ? 1.6f : scale;
}

// Gives the signed shortest turn from a2 to a1, within -180 to 180: 350 minus 10 is 340, which
// becomes -20.
float angleSubtract(float a1, float a2)
{
    float a = a1 - a2;
    // whole turns first: a huge or infinite difference from the server's angles would never
    // come down one turn at a time (an infinite one becomes NaN and is left as it is)
    if (!(a > -360 && a < 360))
        a = std::fmod(a, 360.0f);
    while (a > 180)
        a -= 360;
    while (a < -180)
        a += 360;
    return a;
}
} // namespace

// Derives the frame from the time since animationTime instead of stepping on from the last frame,
// so a late call lands on the frame that belongs to that time. A null ci keeps the current
// animation.
void CG_RunLerpFrame(centity_t* cent, clientInfo_t* ci, lerpFrame_t* lf, int newAnimation,
                     float speedScale)
{
    if (!cg_animSpeed.integer)
    {
        lf->oldFrame = lf->frame = 0;
        lf->backlerp = 0;
        return;
    }
    if (ci && (newAnimation != lf->animationNumber || !lf->animation))
    {
        bg_character_t* character = characterOf(ci, cent);
        if (!character)
            return;
        lf->animationNumber = newAnimation;
        lf->animation = checkedAnimation(character, newAnimation, "CG_SetLerpFrameAnimation");
        lf->animationTime = CG_TimeAfter(lf->frameTime, lf->animation->initialLerp);
    }
    animation_t* anim = lf->animation;
    if (anim && cg.time >= lf->frameTime)
    {
        lf->oldFrame = lf->frame;
        lf->oldFrameTime = lf->frameTime;
        lf->oldFrameModel = lf->frameModel;
        // frameLerp is a divisor below, so an animation without one stops here.
        if (!anim->frameLerp)
            return;
        // Until the animation starts, the next frame is due exactly at animationTime, which gives
        // offset 0 and a blend from the old pose.
        if (cg.time < lf->animationTime)
            lf->frameTime = lf->animationTime;
        else
            lf->frameTime = CG_TimeAfter(lf->oldFrameTime, anim->frameLerp);
        // The subtraction is done unsigned because signed overflow would be undefined. For
        // example, 250 ms at a frameLerp of 50 is 5 frames, or 10 with a speedScale of 2.
        const int since = (int)((unsigned)lf->frameTime - (unsigned)lf->animationTime);
        int f = (int)((float)(since / anim->frameLerp) * speedScale);
        wrapFrame(lf, anim, &f);
        lf->frame = anim->firstFrame + f;
        lf->frameModel = anim->mdxFile;
        if (cg.time > lf->frameTime)
        {
            lf->frameTime = cg.time;
            if (cg_debugAnim.integer)
                CG_Printf("Clamp lf->frameTime\n");
        }
    }
    // A due time far ahead, as after the clock has jumped back, would freeze the part until the
    // clock caught up.
    if (lf->frameTime > (long long)cg.time + 200)
        lf->frameTime = cg.time;
    // An old frame time in the future would push backlerp above 1.
    if (lf->oldFrameTime > cg.time)
        lf->oldFrameTime = cg.time;
    setBacklerp(lf);
}

// Steps legs or torso by one frame whenever the current one is due, at a rate that follows the
// real movement speed. Each step either freezes, starts a switch, copies the other part or
// advances; recursion counts the repeats for a part that is still behind the clock.
void CG_RunLerpFrameRate(clientInfo_t* ci, lerpFrame_t* lf, int newAnimation, centity_t* cent,
                         int recursion)
{
    if (!cg_animSpeed.integer)
    {
        lf->oldFrame = lf->frame = 0;
        lf->backlerp = 0;
        return;
    }
    // Saved before the switch below, because the ladder rules and the carried-over stride refer to
    // the animation being left.
    animation_t* before = lf->animation;
    bool wasLadder = before && (before->flags & ANIMFL_LADDERANIM);
    if (!lf->animation || newAnimation != lf->animationNumber)
        setLerpFrameAnimationRate(cent, ci, lf, newAnimation);
    animation_t* anim = lf->animation;
    if (!anim)
        return;

    // The dead hold the last frame of their animation with no blending, so the body doesn't move
    // on.
    if ((cent->currentState.eFlags & CG_EF_DEAD) || cent->currentState.eType == ET_CORPSE)
    {
        lf->frame = lf->oldFrame = anim->firstFrame + anim->numFrames - 1;
        lf->frameModel = lf->oldFrameModel = anim->mdxFile;
        lf->backlerp = 0;
        return;
    }

    // Has to run before the step below, which overwrites the position and time that the speed is
    // measured from.
    measureSpeed(cent, lf, anim, wasLadder);
    lf->animSpeedScale *= cent->pe.animSpeed;

    if (cg.time >= lf->frameTime)
    {
        lf->oldFrame = lf->frame;
        lf->oldFrameTime = lf->frameTime;
        lf->oldFrameModel = lf->frameModel;
        VectorCopy(cent->lerpOrigin, lf->oldFramePos);

        lf->animSpeedScale = clampScale(lf->animSpeedScale, anim, wasLadder);
        lerpFrame_t* other = nullptr;
        if (lf == &cent->pe.legs)
            other = &cent->pe.torso;
        else if (lf == &cent->pe.torso)
            other = &cent->pe.legs;
        // The toggle bit is ignored, so a restart of the same animation on one part still counts
        // as the same.
        bool sameAnim =
            other && other->animation &&
            (other->animationNumber & ~ANIM_TOGGLEBIT) == (lf->animationNumber & ~ANIM_TOGGLEBIT);
        bool firing = (anim->flags & ANIMFL_FIRINGANIM) != 0;
        int f;
        // Keeps the frame and only moves its time on. Taking the zero scale here also keeps it out
        // of the division further down.
        if (lf->animSpeedScale == 0.0f)
        {
            lf->frameTime = CG_TimeAfter(lf->frameTime, anim->frameLerp);
            f = lf->frame - anim->firstFrame;
        }
        else if (lf->animationNumber != lf->oldAnimationNumber &&
                 (!anim->moveSpeed || lf->frame < anim->firstFrame ||
                  lf->frame >= anim->firstFrame + anim->numFrames))
        {
            // The first frame is due at animationTime, so the blend from the old pose lasts for
            // the whole transition.
            lf->frameTime = lf->animationTime;
            f = 0;
            // A moving animation takes over the stride. Leaving frame 105 of an animation that
            // starts at 100 gives offset 6, so one that starts at 200 and is long enough continues
            // at 206.
            if (before && before != anim && anim->moveSpeed)
            {
                f = lf->frame - before->firstFrame + 1;
                while (f < 0)
                    f += anim->numFrames;
            }
        }
        else if (lf == &cent->pe.legs && sameAnim && !firing && !anim->moveSpeed)
            followOther(lf, other, &f);
        else if (lf == &cent->pe.torso && sameAnim && !firing && other->animation->moveSpeed)
            followOther(lf, other, &f);
        else
        {
            // one frame on, and a part that lagged behind catches up at once
            int step = (int)(1.0f / lf->animSpeedScale * (float)anim->frameLerp);
            // The step is frameLerp divided by the scale: 50 ms becomes 100 ms at 0.5 and 25 ms at
            // 2.
            lf->frameTime = CG_TimeAfter(lf->frameTime, step);
            if (lf->frameTime < cg.time)
                lf->frameTime = cg.time;
            // Reversed animations count the offset from the end. With first frame 100, 10 frames
            // and frame 107 showing, the next offset is 3, which is turned back into frame 106
            // below.
            if (anim->flags & ANIMFL_REVERSED)
                f = anim->firstFrame + anim->numFrames - lf->frame;
            else
                f = lf->frame - anim->firstFrame + 1;
            if (f < 0)
                f = 0;
        }
        wrapFrame(lf, anim, &f);
        if (anim->flags & ANIMFL_REVERSED)
            lf->frame = anim->firstFrame + anim->numFrames - 1 - f;
        else
            lf->frame = anim->firstFrame + f;
        lf->frameModel = anim->mdxFile;
        // a switch whose start has passed is stepped again as a switch: the new animation's
        // first frame, its time the clock's
        if (cg.time > lf->frameTime)
        {
            // The limit keeps a part that stays behind from recursing without end; after five
            // repeats its time is set to the clock. The inner call has already completed the
            // state, so the outer one just returns.
            if (recursion < 5)
            {
                CG_RunLerpFrameRate(ci, lf, newAnimation, cent, recursion + 1);
                return;
            }
            lf->frameTime = cg.time;
            if (cg_debugAnim.integer >= 4)
                CG_Printf("Clamp lf->frameTime\n");
        }
        // Updated only after a completed step. Until then the numbers differ, so a switch made
        // between two steps is still recognised as one.
        lf->oldAnimationNumber = lf->animationNumber;
    }
    // This limit is far wider than the one in CG_RunLerpFrame, since at a scale of 0.25 a frame
    // lasts four times its frameLerp.
    if (lf->frameTime > (long long)cg.time + 5000)
        lf->frameTime = cg.time;
    if (lf->oldFrameTime > cg.time)
        lf->oldFrameTime = cg.time;
    setBacklerp(lf);
}

void CG_ClearLerpFrameRate(centity_t* cent, clientInfo_t* ci, lerpFrame_t* lf, int animationNumber)
{
    // The times come first because the switch computes animationTime from frameTime.
    lf->frameTime = lf->oldFrameTime = cg.time;
    setLerpFrameAnimationRate(cent, ci, lf, animationNumber);
    if (lf->animation)
    {
        // Old and new frame are made equal, so nothing of the earlier pose blends in.
        lf->frame = lf->oldFrame = lf->animation->firstFrame;
        lf->frameModel = lf->oldFrameModel = lf->animation->mdxFile;
    }
}

// Hands the entity's state to the animation scripts. The move type stored here is read back by
// CG_PlayerAngles to choose how the body turns.
void CG_AnimPlayerConditions(bg_character_t* character, centity_t* cent)
{
    if (!character || !character->animModelInfo)
        return;
    // The local player in first person is left out, so the conditions already held for that client
    // stay untouched.
    if (cg.snap && cg.snap->ps.clientNum == cent->currentState.number && !cg.renderingThirdPerson)
        return;
    entityState_t* es = &cent->currentState;
    int client = es->clientNum;
    if (client < 0 || client >= MAX_CLIENTS)
        return;
    int mounted = (es->eFlags & 0x8020) ? 1 : ((es->eFlags & CG_EF_AAGUN_ACTIVE) ? 2 : 0);
    BG_UpdateConditionValue(client, ANIM_COND_WEAPON,
                            (es->eFlags & CG_EF_ZOOMING) ? 20 : es->weapon, ktrue);
    BG_UpdateConditionValue(client, ANIM_COND_MOUNTED, mounted, ktrue);
    BG_UpdateConditionValue(client, ANIM_COND_UNDERHAND, cent->lerpAngles[0] > 0 ? 1 : 0, ktrue);
    BG_UpdateConditionValue(client, ANIM_COND_CROUCHING, es->eFlags & CG_EF_CROUCHING, ktrue);
    BG_UpdateConditionValue(client, ANIM_COND_FIRING, es->eFlags & CG_EF_FIRING, ktrue);
    // An unusable leg animation is skipped here, where checkedAnimation would be fatal, and the
    // previous move type then stays in force. The value is already a bit mask.
    int legs = es->legsAnim & ~ANIM_TOGGLEBIT;
    animModelInfo_t* model = character->animModelInfo;
    if (legs >= 0 && legs < model->numAnimations && model->animations[legs] &&
        model->animations[legs]->movetype)
        BG_UpdateConditionValue(client, ANIM_COND_MOVETYPE, model->animations[legs]->movetype,
                                kfalse);
}

// Runs legs and torso and copies their frames, blends and frame models into the render entity. The
// legs.yawing value it reads is the one left by CG_SwingAngles.
void CG_PlayerAnimation(centity_t* cent, refEntity_t* body)
{
    int clientNum = cent->currentState.clientNum;
    if (clientNum < 0 || clientNum >= MAX_CLIENTS)
        return;
    clientInfo_t* ci = &cgs.clientinfo[clientNum];
    bg_character_t* character = characterOf(ci, cent);
    if (!character)
        return;
    if (cg_noPlayerAnims.integer)
    {
        body->frame = body->oldframe = body->torsoFrame = body->oldTorsoFrame = 0;
        qhandle_t first = character->animModelInfo->animations[0]
                              ? character->animModelInfo->animations[0]->mdxFile
                              : 0;
        body->frameModel = body->oldframeModel = body->torsoFrameModel = body->oldTorsoFrameModel =
            first;
        return;
    }
    int legsAnim = cent->currentState.legsAnim;
    // Legs that are swinging play a turning animation: 1 means the yaw is falling, a turn to the
    // right, and other values mean left. If the script has none, the entity's own leg animation
    // stays.
    if (!(cent->currentState.eFlags & (CG_EF_DEAD | 0x890000)) && cent->pe.legs.yawing)
    {
        bool crouch = (cent->currentState.eFlags & CG_EF_CROUCHING) != 0;
        int movetype = cent->pe.legs.yawing == 1
                           ? (crouch ? ANIM_MT_IDLECRTURNRIGHT : ANIM_MT_TURNRIGHT)
                           : (crouch ? ANIM_MT_IDLECRTURNLEFT : ANIM_MT_TURNLEFT);
        int anim = BG_GetAnimScriptAnimation(clientNum, character->animModelInfo,
                                             cent->currentState.aiState, movetype);
        if (anim >= 0)
            legsAnim = anim;
    }
    CG_RunLerpFrameRate(ci, &cent->pe.legs, legsAnim, cent, 0);
    body->oldframe = cent->pe.legs.oldFrame;
    body->frame = cent->pe.legs.frame;
    body->backlerp = cent->pe.legs.backlerp;
    body->frameModel = cent->pe.legs.frameModel;
    body->oldframeModel = cent->pe.legs.oldFrameModel;
    // Runs after the legs because in a shared moving animation the torso copies the frame the legs
    // have just reached. In a shared still animation the legs copy the torso instead.
    CG_RunLerpFrameRate(ci, &cent->pe.torso, cent->currentState.torsoAnim, cent, 0);
    body->oldTorsoFrame = cent->pe.torso.oldFrame;
    body->torsoFrame = cent->pe.torso.frame;
    body->torsoBacklerp = cent->pe.torso.backlerp;
    body->torsoFrameModel = cent->pe.torso.frameModel;
    body->oldTorsoFrameModel = cent->pe.torso.oldFrameModel;
}

// Turns an angle gradually towards its destination. It starts only beyond swingTolerance but then
// continues until it arrives; swinging is 0 at rest, 1 while the angle falls and 2 while it rises.
void CG_SwingAngles(float destination, float swingTolerance, float clampTolerance, float speed,
                    float* angle, int* swinging)
{
    if (!*swinging)
    {
        // The 1 only starts the swing; the code below sets the real direction.
        double d = angleSubtract(*angle, destination);
        if (d > swingTolerance || d < -swingTolerance)
            *swinging = 1;
    }
    if (!*swinging)
        return;
    double swing = angleSubtract(destination, *angle);
    // The turn is faster the further there is to go. At 40 degrees the scale is 2, so a 16 ms
    // frame at speed 0.1 moves 3.2 degrees. The floor of 0.5 keeps the last degrees from crawling.
    double scale = std::fabs(swing) * 0.05;
    if (scale < 0.5)
        scale = 0.5;
    double move = scale * cg.frametime * speed;
    if (swing < 0)
        move = -move;
    if (swing >= 0)
    {
        // A move that would reach or pass the destination is cut to the remaining distance and
        // ends the swing, so the angle can't oscillate around it.
        if (move < swing)
        {
            *angle = AngleMod((float)(*angle + move));
            *swinging = 2;
        }
        else
        {
            *angle = AngleMod((float)(*angle + swing));
            *swinging = 0;
        }
    }
    else if (move > swing)
    {
        *angle = AngleMod((float)(*angle + move));
        *swinging = 1;
    }
    else
    {
        *angle = AngleMod((float)(*angle + swing));
        *swinging = 0;
    }
    double d = angleSubtract(destination, *angle);
    // Too large a lag is cut to one degree inside the limit: with destination 100, angle 30 and a
    // limit of 60 the angle jumps to 41.
    if (d > clampTolerance)
        *angle = AngleMod(destination - (clampTolerance - 1));
    else if (d < -clampTolerance)
        *angle = AngleMod(destination + (clampTolerance - 1));
}

// Works out all three parts in world angles first, adds tilt, lean, pain and head look, and only
// then makes each part relative to the one below it.
void CG_PlayerAngles(centity_t* cent, vec3_t legs[3], vec3_t torso[3], vec3_t head[3])
{
    int clientNum = cent->currentState.clientNum;
    if (clientNum < 0 || clientNum >= MAX_CLIENTS)
        return;
    bg_character_t* character = characterOf(&cgs.clientinfo[clientNum], cent);
    if (!character)
        return;
    entityState_t* es = &cent->currentState;
    vec3_t headAngles, torsoAngles = {0, 0, 0}, legsAngles = {0, 0, 0};
    VectorCopy(cent->lerpAngles, headAngles);
    headAngles[YAW] = AngleMod(headAngles[YAW]);

    int movetype = BG_GetConditionValue(clientNum, ANIM_COND_MOVETYPE, kfalse);
    bool idle = movetype == (1 << ANIM_MT_IDLE) || movetype == (1 << ANIM_MT_IDLECR);
    // Moving or firing forces the torso to swing even within its tolerance, so it lines up with
    // the view; the legs are forced only when not idle. A direction already set is kept.
    if (!idle || BG_GetConditionValue(clientNum, ANIM_COND_FIRING, kfalse))
    {
        cent->pe.torso.yawing = cent->pe.torso.yawing ? cent->pe.torso.yawing : 1;
        cent->pe.torso.pitching = cent->pe.torso.pitching ? cent->pe.torso.pitching : 1;
        if (!idle)
            cent->pe.legs.yawing = cent->pe.legs.yawing ? cent->pe.legs.yawing : 1;
    }

    if (es->eFlags & (CG_EF_DEAD | CG_EF_MOUNTEDTANK))
    {
        legsAngles[YAW] = torsoAngles[YAW] = headAngles[YAW];
    }
    else
    {
        CG_SwingAngles(headAngles[YAW], 25, 60, cg_swingSpeed.value, &cent->pe.torso.yawAngle,
                       &cent->pe.torso.yawing);
        float destination = headAngles[YAW] + es->angles2[YAW];
        const animation_t* legsAnim = cent->pe.legs.animation;
        // Idle legs stay put until they are more than 20 degrees off, then turn at half speed.
        // Clearing yawing each time makes that tolerance apply afresh, so they also stop once back
        // within it.
        if (movetype == (1 << ANIM_MT_IDLE))
        {
            cent->pe.legs.yawing = 0;
            CG_SwingAngles(destination, 20, 150, cg_swingSpeed.value * 0.5f,
                           &cent->pe.legs.yawAngle, &cent->pe.legs.yawing);
        }
        else if (legsAnim && std::strstr(legsAnim->name, "strafe"))
        {
            // Strafing legs follow the view itself, without the angles2 offset, and with no
            // tolerance.
            cent->pe.legs.yawing = 0;
            CG_SwingAngles(headAngles[YAW], 0, 150, cg_swingSpeed.value, &cent->pe.legs.yawAngle,
                           &cent->pe.legs.yawing);
        }
        else
            CG_SwingAngles(destination, cent->pe.legs.yawing ? 0.0f : 40.0f, 150,
                           cg_swingSpeed.value, &cent->pe.legs.yawAngle, &cent->pe.legs.yawing);
        torsoAngles[YAW] = cent->pe.torso.yawAngle;
        legsAngles[YAW] = cent->pe.legs.yawAngle;
    }

    if (es->eFlags & CG_EF_PRONE)
        torsoAngles[PITCH] = -3;
    else
    {
        // The pitch is made signed before it is scaled: 350 becomes -10 and gives a target of
        // -7.5, whereas 350 itself would give 262.5.
        float dest = headAngles[PITCH] > 180 ? headAngles[PITCH] - 360 : headAngles[PITCH];
        CG_SwingAngles(dest * 0.75f, 15, 30, 0.1f, &cent->pe.torso.pitchAngle,
                       &cent->pe.torso.pitching);
        torsoAngles[PITCH] = cent->pe.torso.pitchAngle;
    }

    vec3_t velocity;
    VectorCopy(es->pos.trDelta, velocity);
    float speed = VectorNormalize(velocity);
    // The legs tilt with the movement. At speed 200 the factor is 10, so running straight ahead
    // adds 10 degrees of pitch and moving straight to the right takes 10 from the roll.
    if (speed != 0.0f)
    {
        vec3_t forward, right, up;
        AngleVectors(legsAngles, forward, right, up);
        float scale = speed * 0.05f;
        legsAngles[ROLL] -= DotProduct(velocity, right) * scale;
        legsAngles[PITCH] += DotProduct(velocity, forward) * scale;
    }

    bool dead = (es->eFlags & CG_EF_DEAD) != 0;
    if (cgs.vkrLeanMode >= 1 && !dead)
    {
        float lean = es->angles2[ROLL];
        if (lean < 0)
            lean *= 1.65f;
        torsoAngles[ROLL] = lean;
        headAngles[ROLL] += lean;
    }
    // A zero animSpeed is replaced by 1 because CG_RunLerpFrameRate multiplies the playback scale
    // by it.
    if (cent->pe.animSpeed == 0.0f || dead)
    {
        cent->pe.painAnimTorso = cent->pe.painAnimLegs = -1;
        cent->pe.animSpeed = 1.0f;
    }
    if (!dead)
    {
        int duration = cent->pe.painDuration ? cent->pe.painDuration : 200;
        int elapsed = CG_TimeSince(cg.time, cent->pe.painTime);
        if (elapsed < duration)
        {
            // The pain twist starts at 20 degrees and fades evenly: 50 ms into a duration of 200
            // it is 15.
            float f = 20.0f * (1.0f - (float)elapsed / (float)duration);
            torsoAngles[ROLL] += cent->pe.painDirection ? f : -f;
        }
        // the head look moves smoothly between snapshots, not in snapshot steps
        float lookPitch = es->angles[PITCH], lookYaw = es->angles[YAW];
        if (cent->interpolate && cg.nextSnap)
        {
            lookPitch = LerpAngle(lookPitch, cent->nextState.angles[PITCH], cg.frameInterpolation);
            lookYaw = LerpAngle(lookYaw, cent->nextState.angles[YAW], cg.frameInterpolation);
        }
        // Added after the torso has taken its angles from the head, so the look turns the head
        // alone.
        headAngles[PITCH] += 0.7f * lookPitch;
        headAngles[YAW] += 0.7f * lookYaw;
    }
    for (int i = 0; i < 3; i++)
    {
        // The head must be done first, because the next line replaces the torso's world angle with
        // one relative to the legs.
        headAngles[i] = angleSubtract(headAngles[i], torsoAngles[i]);
        torsoAngles[i] = angleSubtract(torsoAngles[i], legsAngles[i]);
    }
    AnglesToAxis(legsAngles, legs);
    AnglesToAxis(torsoAngles, torso);
    AnglesToAxis(headAngles, head);
}

// Returns one of eight static buffers in turn, so up to eight results can be used in one print.
// The ninth call overwrites the first, so callers must not keep the pointer or free it.
const char* vtosf(const vec3_t v)
{
    static char buffers[8][64];
    static int next;
    char* text = buffers[next];
    // The mask wraps the index only because the buffer count is a power of two; both have to
    // change together.
    next = (next + 1) & 7;
    Com_sprintf(text, sizeof(buffers[0]), "(%f %f %f)", (double)v[0], (double)v[1], (double)v[2]);
    return text;
}
