// Weapon animation frames and tag placement: the first-person weapon's lerp frame over the
// 13 weapon animations, the frames of linked part models, and render entities placed on a
// parent's tags.
#include <climits>
#include <cmath>
#include <cstring>

#include "bg_pmove_weapon.h"
#include "cg_players.h"
#include "cg_weapons.h"
#include "k_ext.h"

// Picks the frames a weapon model shows and places render entities on tags of a parent model. The
// animation functions keep their state in a lerpFrame_t: a new animation number switches or
// restarts it, then stepFrames moves it on by at most one step per call and derives backlerp from
// the two frame times. Linked parts take their frames from the already animated parent entity.
// CG_StartWeaponAnim and CG_ContinueWeaponAnim only write the predicted weapAnim number, whose
// toggle bit makes a repeated animation count as a new one.
extern vmCvar_t cg_animSpeed, cg_debugAnim, cg_noPlayerAnims;

#define PART_MAIN_MODEL W_MAX_PARTS

namespace
{
// The tag starts at origin zero with identity axes, so anything the lookup leaves unwritten still
// has a defined value. The memset has to come first, since it would wipe the identity axes.
void lerpTag(orientation_t* tag, const refEntity_t* parent, const char* tagName, int startIndex)
{
    std::memset(tag, 0, sizeof(*tag));
    AxisClear(tag->axis);
    trap_R_LerpTag(tag, parent, tagName, startIndex);
}

// The output must not be one of the inputs, because it is written while the inputs are still being
// read. Callers that update an axis in place go through temporaries.
void multiply(const vec3_t a[3], const vec3_t b[3], vec3_t out[3])
{
    MatrixMultiply(const_cast<vec3_t*>(a), const_cast<vec3_t*>(b), out);
}

// Strips the toggle bit for the table index but stores the full number, so the same animation with
// a flipped bit compares as different later. It leaves animationTime alone, and each caller sets
// that from its own time base.
const animation_t* switchAnimation(const animation_t* animations, lerpFrame_t* lf, int number)
{
    int index = number & ~ANIM_TOGGLEBIT;
    if (index < 0 || index >= MAX_WP_ANIMATIONS)
        CG_Error("Bad animation number (CG_SWLFA): %i", index);
    lf->animationNumber = number;
    lf->animation = const_cast<animation_t*>(&animations[index]);
    if (cg_debugAnim.integer & 2)
        CG_Printf("Weap Anim: %d\n", index);
    return lf->animation;
}

// Hard cut: both frames become the first frame of the new animation, so nothing blends from the
// old pose. Both frame times equal cg.time, which makes the next stepFrames call take a step at
// once.
void restart(const animation_t* animations, lerpFrame_t* lf, int number)
{
    lf->frameTime = lf->oldFrameTime = cg.time;
    const animation_t* anim = switchAnimation(animations, lf, number);
    lf->animationTime = CG_TimeAfter(cg.time, anim->initialLerp);
    lf->frame = lf->oldFrame = anim->firstFrame;
    lf->frameModel = lf->oldFrameModel = anim->mdxFile;
}

// frames since the animation began, held to the int range
int frameOffset(const lerpFrame_t* lf, const animation_t* anim, float speedScale)
{
    // The division drops the partial frame before the scale is applied: 120 ms at 50 ms a frame
    // gives 2, and a scale of 1.5 makes that 3.
    double f = (double)((lf->frameTime - lf->animationTime) / anim->frameLerp) * speedScale;
    // Written as a negated range test so that NaN fails it too. Converting such a value to int
    // would be undefined; INT_MIN is negative, so stepFrames falls back to the first frame.
    if (!(f >= (double)INT_MIN && f <= (double)INT_MAX))
        return INT_MIN;
    return (int)f;
}

void stepFrames(lerpFrame_t* lf, float speedScale)
{
    const animation_t* anim = lf->animation;
    if (cg.time >= lf->frameTime)
    {
        // The frame reached last time becomes the blend source before a new target is chosen. On
        // the early return below both frames are therefore equal, and the stale backlerp has no
        // effect.
        lf->oldFrame = lf->frame;
        lf->oldFrameTime = lf->frameTime;
        lf->oldFrameModel = lf->frameModel;
        // a configuration with more than 1000 frames a second holds its first frame
        if (anim->frameLerp < 1)
            return;
        // Until animationTime is reached the target time is animationTime itself, which gives
        // offset 0 and blends into the first frame over the initial lerp. After that each step
        // lasts frameLerp. The speed scale does not shorten steps; it makes them skip or repeat
        // frames.
        lf->frameTime = cg.time < lf->animationTime
                            ? lf->animationTime
                            : CG_TimeAfter(lf->oldFrameTime, anim->frameLerp);
        int f = frameOffset(lf, anim, speedScale);
        if (f < 0)
            f = 0;
        if (f >= anim->numFrames)
        {
            // Only the last loopFrames frames repeat. With 10 frames and 4 looping, offset 10 maps
            // to 6, 13 to 9 and 14 to 6 again.
            if (anim->loopFrames > 0)
                f = anim->numFrames - anim->loopFrames + (f - anim->numFrames) % anim->loopFrames;
            else
            {
                // A non-looping animation holds its last frame. Setting frameTime to now lets the
                // next call step again without waiting, so a following animation can start
                // promptly. The test on numFrames keeps an empty animation from giving -1.
                f = anim->numFrames > 0 ? anim->numFrames - 1 : 0;
                lf->frameTime = cg.time;
            }
        }
        lf->frame = anim->firstFrame + f;
        lf->frameModel = anim->mdxFile;
        // When the step already lies in the past, its end moves up to now, and the backlerp below
        // becomes 0. From 1000 with 50 ms a frame, a call at 1120 changes 1050 to 1120 and shows
        // the new frame fully.
        if (cg.time > lf->frameTime)
        {
            lf->frameTime = cg.time;
            if (cg_debugAnim.integer)
                CG_Printf("Clamp lf->frameTime\n");
        }
    }
    // Limits how far ahead the target may lie, for instance after cg.time has moved backwards. The
    // sum is made in long long so it cannot overflow near the top of the int range.
    if (lf->frameTime > (long long)cg.time + 200)
        lf->frameTime = cg.time;
    if (lf->oldFrameTime > cg.time)
        lf->oldFrameTime = cg.time;
    // Backlerp is the weight of the old frame: between 1000 and 1050, time 1010 gives 1 - 10/50 =
    // 0.8. Equal times would divide by zero, so they show the new frame alone.
    lf->backlerp = lf->frameTime == lf->oldFrameTime
                       ? 0.0f
                       : 1.0f - (float)CG_TimeSince(cg.time, lf->oldFrameTime) /
                                    (float)(lf->frameTime - lf->oldFrameTime);
}
} // namespace

// The offset is added to the tag origin before the transform, so it runs along the parent's axes
// and not the tag's; null means none. The entity's previous axis is overwritten.
void CG_PositionEntityOnTag(refEntity_t* entity, const refEntity_t* parent, const char* tagName,
                            int startIndex, const vec3_t offset)
{
    orientation_t tag;
    lerpTag(&tag, parent, tagName, startIndex);
    if (offset)
        VectorAdd(tag.origin, offset, tag.origin);
    VectorCopy(parent->origin, entity->origin);
    for (int i = 0; i < 3; i++)
        VectorMA(entity->origin, tag.origin[i], parent->axis[i], entity->origin);
    multiply(tag.axis, parent->axis, entity->axis);
    VectorCopy(entity->origin, entity->oldorigin);
}

// The entity's axis is an input here and must be set beforehand: its own rotation applies first,
// then the tag's, then the parent's.
void CG_PositionRotatedEntityOnTag(refEntity_t* entity, const refEntity_t* parent,
                                   const char* tagName)
{
    orientation_t tag;
    lerpTag(&tag, parent, tagName, 0);
    VectorCopy(parent->origin, entity->origin);
    for (int i = 0; i < 3; i++)
        VectorMA(entity->origin, tag.origin[i], parent->axis[i], entity->origin);
    vec3_t rotated[3], world[3];
    multiply(entity->axis, tag.axis, rotated);
    multiply(rotated, parent->axis, world);
    std::memcpy(entity->axis, world, sizeof(world));
    VectorCopy(entity->origin, entity->oldorigin);
}

// Unlike CG_PositionEntityOnTag, the offset runs along the tag's world axes, without the entity's
// own rotation, and must not be null. The position is summed in kext_t and narrowed to float once
// at the end.
void CG_PositionRotatedEntityOnTagOffset(refEntity_t* entity, const refEntity_t* parent,
                                         const char* tagName, const vec3_t offset)
{
    orientation_t tag;
    lerpTag(&tag, parent, tagName, 0);
    kext_t origin[3];
    for (int k = 0; k < 3; k++)
    {
        origin[k] = parent->origin[k];
        for (int i = 0; i < 3; i++)
            origin[k] += (kext_t)tag.origin[i] * parent->axis[i][k];
    }
    vec3_t rotated[3], world[3], placed[3];
    multiply(entity->axis, tag.axis, rotated);
    multiply(rotated, parent->axis, placed);
    multiply(tag.axis, parent->axis, world);
    std::memcpy(entity->axis, placed, sizeof(placed));
    for (int k = 0; k < 3; k++)
    {
        for (int i = 0; i < 3; i++)
            origin[k] += (kext_t)offset[i] * world[i][k];
        entity->origin[k] = (float)origin[k];
    }
    VectorCopy(entity->origin, entity->oldorigin);
}

// placed on the first tag and pointed towards the second
void CG_PositionEntityOnMixedTag(refEntity_t* entity, const refEntity_t* parent,
                                 const char* firstTag, const char* secondTag, int startIndex,
                                 const vec3_t offset)
{
    orientation_t first, second;
    lerpTag(&first, parent, firstTag, startIndex);
    lerpTag(&second, parent, secondTag, startIndex);
    // Only the first tag is shifted, and before the direction is taken, so the offset also changes
    // where the entity points.
    if (offset)
        VectorAdd(first.origin, offset, first.origin);
    kext_t at[3], target[3];
    for (int k = 0; k < 3; k++)
    {
        at[k] = target[k] = parent->origin[k];
        for (int i = 0; i < 3; i++)
        {
            at[k] += (kext_t)first.origin[i] * parent->axis[i][k];
            target[k] += (kext_t)second.origin[i] * parent->axis[i][k];
        }
        entity->origin[k] = (float)at[k];
    }
    multiply(first.axis, parent->axis, entity->axis);
    VectorCopy(entity->origin, entity->oldorigin);
    vec3_t dir = {(float)(target[0] - at[0]), (float)(target[1] - at[1]),
                  (float)(target[2] - at[2])};
    VectorNormalize(dir);
    // Rounding can push the dot product slightly past 1 or -1, and the square root below would
    // then yield NaN.
    double dot = DotProduct(entity->axis[2], dir);
    if (dot > 1)
        dot = 1;
    if (dot < -1)
        dot = -1;
    // The atan2 form recovers the angle between the two vectors, and the factor turns it into half
    // that angle in negative degrees: perpendicular vectors give -45.
    float degrees = (float)(std::atan2(std::sqrt(1 - dot * dot), dot) * -28.64788975654116);
    vec3_t up;
    // The turn is about axis[1], which stays as it is. Rebuilding axis[0] from the other two
    // afterwards keeps the axes perpendicular.
    RotatePointAroundVector(up, entity->axis[1], entity->axis[2], degrees);
    VectorCopy(up, entity->axis[2]);
    CrossProduct(entity->axis[1], entity->axis[2], entity->axis[0]);
}

// Keeps the current frames, so the old pose blends into the new animation. Its start counts from
// the frame time already scheduled, not from now.
void VKR_CG_SetWeapLerpFrameAnimation(const animation_t* animations, lerpFrame_t* lf, int number)
{
    const animation_t* anim = switchAnimation(animations, lf, number);
    lf->animationTime = CG_TimeAfter(lf->frameTime, anim->initialLerp);
}

void VKR_CG_ClearWeapLerpFrame(const animation_t* animations, lerpFrame_t* lf, int number)
{
    restart(animations, lf, number);
}

void CG_ClearWeapLerpFrame(const weaponInfo_t* wi, lerpFrame_t* lf, int number)
{
    restart(wi->weapAnimations, lf, number);
}

// A first run or a change to raiseAnimation cuts straight to the first frame; any other change
// blends. The numbers are compared with their toggle bits. The switch must precede stepFrames,
// which reads lf->animation.
void VKR_CG_RunWeapLerpFrame(const animation_t* animations, lerpFrame_t* lf, int newAnimation,
                             float speedScale, int raiseAnimation)
{
    if (!cg_animSpeed.integer)
    {
        lf->oldFrame = lf->frame = 0;
        lf->backlerp = 0;
        return;
    }
    if (!lf->animation)
        restart(animations, lf, newAnimation);
    else if (newAnimation != lf->animationNumber)
    {
        if (newAnimation == raiseAnimation)
            restart(animations, lf, newAnimation);
        else
            VKR_CG_SetWeapLerpFrameAnimation(animations, lf, newAnimation);
    }
    stepFrames(lf, speedScale);
}

void VKR_CG_WeaponAnimation(int number, const animation_t* animations, int* oldFrame, int* frame,
                            float* backlerp, int raiseAnimation)
{
    // This path does not write *backlerp; with both frames at 0 its value makes no difference.
    if (cg_noPlayerAnims.integer)
    {
        *oldFrame = *frame = 0;
        return;
    }
    lerpFrame_t* lf = &cg.predictedPlayerEntity.pe.weap;
    VKR_CG_RunWeapLerpFrame(animations, lf, number, 1.0f, raiseAnimation);
    *oldFrame = lf->oldFrame;
    *frame = lf->frame;
    *backlerp = lf->backlerp;
    if (cg_debugAnim.integer == 3)
        CG_Printf("oldframe: %d   frame: %d   backlerp: %f\n", *oldFrame, *frame,
                  (double)*backlerp);
}

// The moveSpeed field serves as a bit mask here: bit partId means the part has frames for that
// animation, and bit partId + 8 makes the result kfalse. In every other case the result is ktrue,
// even when the part's frames are left untouched.
kboolean VKR_CG_GetPartFramesFromWeap(const lerpFrame_t* lf, refEntity_t* part,
                                      const refEntity_t* parent, int partId,
                                      const animation_t* animations)
{
    if (partId == PART_MAIN_MODEL)
        return ktrue;
    int current = lf->animationNumber & ~ANIM_TOGGLEBIT;
    if (current < 0 || current >= MAX_WP_ANIMATIONS)
        return ktrue;
    const animation_t* anim = &animations[current];
    if (anim->moveSpeed & (1 << (partId + 8)))
        return kfalse;
    // A part model stores only its flagged animations, back to back. If animation 0 is flagged
    // with 10 frames, 1 is not, and 2 is flagged from frame 30, parent frame 34 becomes 34 - 30 +
    // 10 = 14.
    int offset = 0;
    for (int i = 0; i < current; i++)
        if (animations[i].moveSpeed & (1 << partId))
            offset += animations[i].numFrames;
    if (anim->moveSpeed & (1 << partId))
    {
        part->backlerp = parent->backlerp;
        part->oldframe = parent->oldframe - anim->firstFrame + offset;
        part->frame = parent->frame - anim->firstFrame + offset;
    }
    return ktrue;
}

kboolean CG_GetPartFramesFromWeap(centity_t* cent, refEntity_t* part, const refEntity_t* parent,
                                  int partId, const weaponInfo_t* wi)
{
    return VKR_CG_GetPartFramesFromWeap(&cent->pe.weap, part, parent, partId, wi->weapAnimations);
}

void CG_StartWeaponAnim(int anim)
{
    playerState_t* ps = &cg.predictedPlayerState;
    if (ps->pm_type >= PM_DEAD || cg.pmext.weapAnimTimer > 0 || !ps->weapon)
        return;
    // Flipping the toggle bit makes the number differ from the last one, so even the same
    // animation starts over.
    ps->weapAnim = ((ps->weapAnim & ANIM_TOGGLEBIT) ^ ANIM_TOGGLEBIT) | anim;
}

// Does nothing when this animation is already set, so it can be called repeatedly without
// restarting it.
void CG_ContinueWeaponAnim(int anim)
{
    playerState_t* ps = &cg.predictedPlayerState;
    if (!ps->weapon || (ps->weapAnim & ~ANIM_TOGGLEBIT) == anim)
        return;
    CG_StartWeaponAnim(anim);
}
