// The character records seen as a pose profile source.
#include "bg_vkr_pose_character.h"

#include "bg_vkr_pose_presentation.h"

// Adapts a character's animation records to the pose profile code, which pulls them one index at a
// time through this callback and gets 0 for an index out of range or an empty slot.
static int BG_VKRPoseCharacterAnimation(void* user, int32_t index, vkrPoseProfileAnimation_t* out)
{
    const animModelInfo_t* info = static_cast<const animModelInfo_t*>(user);
    if (index < 0 || index >= info->numAnimations || index >= MAX_MODEL_ANIMATIONS)
        return 0;
    const animation_t* anim = info->animations[index];
    if (!anim)
        return 0;
    out->name = anim->name;
    out->firstFrame = anim->firstFrame;
    out->numFrames = anim->numFrames;
    out->loopFrames = anim->loopFrames;
    out->frameLerp = anim->frameLerp;
    out->initialLerp = anim->initialLerp;
    out->flags = anim->flags;
    out->movetype = anim->movetype;
    return 1;
}

// Returns 0 if the character, definition or model info is missing.
uint32_t BG_VKRPosePresentationProfile(const bg_character_t* character,
                                       const bg_characterDef_t* definition)
{
    if (!character || !definition || !character->animModelInfo)
        return 0;
    animModelInfo_t* info = character->animModelInfo;
    // The initializer is positional, so its order must follow the struct's fields. The last entry,
    // info, is the pointer the callback casts back from user.
    vkrPoseProfileSource_t source = {character->characterFile,     definition->mesh,
                                     definition->hudhead,          info->animationGroup,
                                     info->animationScript,        info->numAnimations,
                                     BG_VKRPoseCharacterAnimation, info};
    return BG_VKRPosePresentationProfileSource(&source);
}
