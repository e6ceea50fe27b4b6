// Pose presentation on the client: the presentation profiles of the loaded characters, the
// digest of the server's manifest and its acknowledgement through the user-info cvar
// `vkr_pose`, echoing the challenge of the local player's configuration string.
#include <climits>
#include <cstring>

#include "bg_vkr_pose_character.h"
#include "bg_vkr_pose_presentation.h"
#include "cg_players.h"

// Remembers the movement speeds of loaded animation models, turns each registered character into a
// profile number, and tells the server through `vkr_pose` which manifest digest those profiles
// match. A model has to be remembered before its character is registered, because registration
// stops early without the remembered speeds. Each registration that gets as far as a speed profile
// runs the manifest check again, and so does a change of the manifest string or of the local
// player's string. CG_VKRPresentationInit empties the file-wide tables that these steps share.
// CG_VKRPresentationPrepare returns 0 on every path, so drawing does not depend on the profiles.
#define MAX_PRESENT_MODELS     32
#define MAX_PRESENT_CHARACTERS 30
#define PRESENT_MEASURE_BUDGET 32768

namespace
{
struct presentModel_t
{
    animModelInfo_t* model;
    // Speeds as they stood when the model was remembered; slots without an animation hold 0.
    int moveSpeed[MAX_MODEL_ANIMATIONS];
};

struct presentCharacter_t
{
    bg_character_t* character;
    // The profile before speeds are folded in. It stays 0 when the model was not remembered, and a
    // 0 here also keeps the character out of the pair profiles.
    uint32_t rawProfile;
    // The raw profile combined with the speed table; 0 leaves the character out of the manifest
    // list.
    uint32_t profile;
    int moveSpeed[MAX_MODEL_ANIMATIONS];
};

presentModel_t presentationModels[MAX_PRESENT_MODELS];
int presentationModelCount;
presentCharacter_t presentationCharacters[MAX_PRESENT_CHARACTERS];
int presentationCharacterCount;
unsigned char presentationActive[MAX_GENTITIES + 1];
// The digest and challenge last written to the cvar. Both are 0 while nothing is acknowledged,
// which lets the manifest check skip redundant cvar writes.
uint32_t presentationDigest;
uint32_t presentationNonce;
vmCvar_t presentationCapability;

struct presentationFeet_t
{
    bg_character_t* character;
    animation_t* animation;
};

presentModel_t* rememberedModel(const animModelInfo_t* model)
{
    for (int i = 0; i < presentationModelCount; i++)
        if (presentationModels[i].model == model)
            return &presentationModels[i];
    return nullptr;
}

int PresentationFeet(void* user, int32_t absoluteFrame, float feet[2][3])
{
    // Callback for the speed measurement: it poses the mesh at one frame and reads both foot tags.
    // The zeroed entity has its origin at 0 and identity axes, so the positions come out relative
    // to the model. A missing tag ends the call with 0.
    const presentationFeet_t* ctx = static_cast<const presentationFeet_t*>(user);
    refEntity_t re;
    std::memset(&re, 0, sizeof(re));
    re.hModel = ctx->character->mesh;
    // Old and current frames are equal for legs and torso alike, so the tags are read from exactly
    // this frame with no blending.
    re.frame = re.oldframe = re.torsoFrame = re.oldTorsoFrame = absoluteFrame;
    re.frameModel = re.oldframeModel = re.torsoFrameModel = re.oldTorsoFrameModel =
        ctx->animation->mdxFile;
    AxisClear(re.axis);
    AxisClear(re.torsoAxis);
    static const char* const tags[2] = {"tag_footleft", "tag_footright"};
    for (int i = 0; i < 2; i++)
    {
        orientation_t o;
        if (trap_R_LerpTag(&o, &re, tags[i], 0) < 0)
            return 0;
        VectorCopy(o.origin, feet[i]);
    }
    return 1;
}

// the "vkrp" value of the local player's string: exactly 8 lower-case hexadecimal digits
uint32_t localChallenge(void)
{
    if (cg.clientNum < 0 || cg.clientNum >= MAX_CLIENTS)
        return 0;
    const char* text = Info_ValueForKey(CG_ConfigString(CS_PLAYERS + cg.clientNum), "vkrp");
    uint32_t value = 0;
    int n = 0;
    for (; text[n]; n++)
    {
        char c = text[n];
        // A ninth character is refused before it is shifted in, so the value never outgrows 32
        // bits. "0000002a" gives 42, while "2a" gives 0 for its length. "00000000" also gives 0,
        // which the caller treats as no challenge.
        if (n >= 8)
            return 0;
        if (c >= '0' && c <= '9')
            value = value * 16 + (uint32_t)(c - '0');
        else if (c >= 'a' && c <= 'f')
            value = value * 16 + (uint32_t)(c - 'a' + 10);
        else
            return 0;
    }
    return n == 8 ? value : 0;
}

bool addProfile(uint32_t* list, int* count, bool* overflow, uint32_t profile)
{
    // The list is a set: a profile already present succeeds even when the list is full. Only a new
    // profile without room raises the overflow flag, which is never lowered here, so callers can
    // add many and test it once.
    for (int i = 0; i < *count; i++)
        if (list[i] == profile)
            return true;
    if (*count >= VKR_POSE_MANIFEST_MAX)
    {
        *overflow = true;
        return false;
    }
    list[(*count)++] = profile;
    return true;
}

bool isCarrierCharacter(const bg_character_t* character)
{
    return character == BG_GetCharacter(TEAM_AXIS, 6) ||
           character == BG_GetCharacter(TEAM_ALLIES, 6);
}
} // namespace

void CG_VKRPresentationInit(void)
{
    std::memset(presentationModels, 0, sizeof(presentationModels));
    std::memset(presentationCharacters, 0, sizeof(presentationCharacters));
    presentationModelCount = 0;
    presentationCharacterCount = 0;
    std::memset(presentationActive, 0, sizeof(presentationActive));
    presentationDigest = 0;
    presentationNonce = 0;
    trap_Cvar_Register(&presentationCapability, "vkr_pose", "0", 66);
    // Registering leaves the value of an already existing cvar alone, so an acknowledgement from
    // an earlier session has to be overwritten explicitly.
    trap_Cvar_Set("vkr_pose", "0");
}

void CG_VKRPresentationRestart(void)
{
    // Profiles, digest and challenge are left standing, so an acknowledgement already given stays
    // valid.
    std::memset(presentationActive, 0, sizeof(presentationActive));
}

void CG_VKRPresentationRememberModel(animModelInfo_t* model)
{
    // The upper bound matters because registration later uses the animation count to index arrays
    // of MAX_MODEL_ANIMATIONS.
    if (!model || model->numAnimations < 1 || model->numAnimations > MAX_MODEL_ANIMATIONS)
        return;
    // The first call for a model wins; repeating it does not replace the stored speeds.
    if (rememberedModel(model) || presentationModelCount >= MAX_PRESENT_MODELS)
        return;
    presentModel_t* slot = &presentationModels[presentationModelCount++];
    slot->model = model;
    for (int i = 0; i < MAX_MODEL_ANIMATIONS; i++)
        slot->moveSpeed[i] = (i < model->numAnimations && model->animations[i])
                                 ? model->animations[i]->moveSpeed
                                 : 0;
}

void CG_VKRPresentationRegister(bg_character_t* character, const bg_characterDef_t* definition)
{
    uint32_t raw = BG_VKRPosePresentationProfile(character, definition);
    if (!character || !character->animModelInfo)
        return;
    presentCharacter_t* record = nullptr;
    // A character registered again reuses its record, so it never takes two slots or pairs with
    // itself under another index.
    for (int i = 0; i < presentationCharacterCount; i++)
        if (presentationCharacters[i].character == character)
            record = &presentationCharacters[i];
    if (!record)
    {
        if (presentationCharacterCount >= MAX_PRESENT_CHARACTERS)
            return;
        record = &presentationCharacters[presentationCharacterCount++];
    }
    // Cleared before the early return below, so a character without a raw profile or a remembered
    // model keeps its slot with profile 0.
    std::memset(record, 0, sizeof(*record));
    record->character = character;
    animModelInfo_t* model = character->animModelInfo;
    const presentModel_t* remembered = rememberedModel(model);
    if (!remembered || !raw)
        return;
    record->rawProfile = raw;
    // One frame budget covers all animations of this call. With 68 frames left, a 100-frame
    // animation stays unmeasured, but a later one of 60 frames is still measured.
    int budget = PRESENT_MEASURE_BUDGET;
    int count = model->numAnimations;
    for (int i = 0; i < count; i++)
    {
        animation_t* anim = model->animations[i];
        int speed = INT_MIN;
        if (anim)
        {
            speed = remembered->moveSpeed[i];
            // Only a negative remembered speed asks for measurement; zero and positive speeds are
            // used as they are.
            if (speed < 0)
            {
                speed = INT_MIN;
                if (anim->numFrames >= 2 && anim->numFrames <= budget)
                {
                    budget -= anim->numFrames;
                    presentationFeet_t feet = {character, anim};
                    int32_t measured = 0;
                    if (BG_VKRPosePresentationMoveSpeed(anim->firstFrame, anim->numFrames,
                                                        anim->frameLerp,
                                                        (anim->flags & ANIMFL_LADDERANIM) ? 1 : 0,
                                                        PresentationFeet, &feet, &measured))
                        speed = measured;
                }
            }
        }
        // INT_MIN is the one mark for an unknown speed: no animation, no successful measurement,
        // or a result outside 0 to 8192. 8192 is kept, 8193 is not.
        record->moveSpeed[i] = (speed < 0 || speed > 8192) ? INT_MIN : speed;
    }
    record->profile = BG_VKRPosePresentationSpeedProfile(raw, record->moveSpeed, count);
    CG_VKRPresentationManifestChanged();
}

void CG_VKRPresentationManifestChanged(void)
{
    uint32_t list[VKR_POSE_MANIFEST_MAX];
    int count = 0;
    bool overflow = false;
    for (int i = 0; i < presentationCharacterCount; i++)
        if (presentationCharacters[i].profile)
            addProfile(list, &count, &overflow, presentationCharacters[i].profile);
    // Adds a combined profile for each carrier character and every other character that shares its
    // animation model. The carrier supplies its full profile, the other one its raw profile.
    for (int i = 0; i < presentationCharacterCount; i++)
    {
        const presentCharacter_t* render = &presentationCharacters[i];
        if (!render->profile || !isCarrierCharacter(render->character))
            continue;
        for (int k = 0; k < presentationCharacterCount; k++)
        {
            const presentCharacter_t* other = &presentationCharacters[k];
            if (k == i || !other->rawProfile ||
                other->character->animModelInfo != render->character->animModelInfo)
                continue;
            addProfile(list, &count, &overflow,
                       BG_VKRPosePresentationPairProfile(render->profile, other->rawProfile));
        }
    }
    uint32_t digest =
        BG_VKRPosePresentationManifestMatch(CG_ConfigString(CS_VKR_POSE), list, count);
    uint32_t challenge = localChallenge();
    // An overflowed list is incomplete and must not be acknowledged, even if a digest was found.
    // The cvar is reset only when an acknowledgement was standing.
    if (overflow || !digest || !challenge)
    {
        if (presentationDigest)
            trap_Cvar_Set("vkr_pose", "0");
        presentationDigest = 0;
        presentationNonce = 0;
        return;
    }
    // Writes only on a change, and a new challenge alone is enough. Digest 0x1a2b with challenge
    // 0x2a gives "2:00001a2b:0000002a", 19 characters.
    if (digest != presentationDigest || challenge != presentationNonce)
    {
        char text[32];
        Com_sprintf(text, sizeof(text), "2:%08x:%08x", digest, challenge);
        trap_Cvar_Set("vkr_pose", text);
        presentationDigest = digest;
        presentationNonce = challenge;
    }
}

// Drawing players from the presented clocks needs the shared origin reconstruction, which
// the client does not have yet: every player takes the normal animation.
int CG_VKRPresentationPrepare(centity_t* cent, bg_character_t* character, refEntity_t* body,
                              refEntity_t* head)
{
    (void)character;
    (void)body;
    (void)head;
    int index = cent->currentState.number;
    // MAX_GENTITIES itself is a valid index, since the flag array has one element more.
    if (index < 0 || index > MAX_GENTITIES)
        return 0;
    if (presentationActive[index])
    {
        std::memset(&cent->pe.legs, 0, sizeof(cent->pe.legs));
        std::memset(&cent->pe.torso, 0, sizeof(cent->pe.torso));
    }
    presentationActive[index] = 0;
    return 0;
}
