// Pose presentation on the client: the presentation profiles of the loaded characters, the
// digest of the server's manifest and its acknowledgement through the user-info cvar
// `vkr_pose`, echoing the challenge of the local player's configuration string.
#include <climits>
#include <cstdlib>
#include <cstring>

#include "bg_playerstate.h"
#include "bg_vkr_pose_character.h"
#include "bg_vkr_pose_origin.h"
#include "bg_vkr_pose_presentation.h"
#include "cg_players.h"

// Replaces the normal player animation with a pose worked out from snapshot states, as long as
// client and server agree on the animation data. Loading remembers each model's speeds, then
// registers characters, which measures speeds where needed and derives a profile per character.
// The profiles are matched against the server's manifest, and digest and challenge go back in the
// cvar. CG_VKRPresentationPrepare then checks that agreement per entity, samples legs and torso,
// and fills body and head. Models must be remembered before their characters are registered, or
// those get no profile.
#define MAX_PRESENT_MODELS     32
#define MAX_PRESENT_CHARACTERS 30
// Frames that one character's registration may measure over all its animations, which bounds the
// tag lookups.
#define PRESENT_MEASURE_BUDGET 32768
// The slot after the entity numbers, for the predicted player, who would otherwise share a slot
// with an entity of the snapshot.
#define PRESENT_PREDICTED      MAX_GENTITIES
#define PRESENT_STALE_MS       100
#define PRESENT_STEP_MAX       100
// dead, on a mounted gun or tank, not drawn, hovering
#define PRESENT_BLOCKING_FLAGS 0x1408061
// Clock codes lie in the top 32768 values of 32 bits, which read as int are -32768 to -1, so times
// of zero and up cannot be taken for one.
#define PRESENT_CODE_FLOOR     0xffff8000u

namespace
{
// The speeds as they stood when the model was remembered; registration reads these and not the
// live animations.
struct presentModel_t
{
    animModelInfo_t* model;
    int moveSpeed[MAX_MODEL_ANIMATIONS];
};

// rawProfile is taken before the speeds are known and profile includes them; a profile of 0 means
// the character cannot be presented. moveSpeed holds INT_MIN where there is no usable speed.
struct presentCharacter_t
{
    bg_character_t* character;
    uint32_t rawProfile;
    uint32_t profile;
    int moveSpeed[MAX_MODEL_ANIMATIONS];
};

presentModel_t presentationModels[MAX_PRESENT_MODELS];
int presentationModelCount;
presentCharacter_t presentationCharacters[MAX_PRESENT_CHARACTERS];
int presentationCharacterCount;
// Nonzero while the entity's lerp frames were last written by this presentation.
unsigned char presentationActive[MAX_GENTITIES + 1];
// The digest and, below it, the challenge last put in the cvar; a digest of 0 means nothing is
// acknowledged.
uint32_t presentationDigest;
uint32_t presentationNonce;
vmCvar_t presentationCapability;

// What PresentationFeet gets through its untyped user pointer.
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

// Callback for the speed measurement: poses the character on a single frame and returns where both
// feet are. It returns 0 when a foot tag is not found, and feet may then be half filled.
int PresentationFeet(void* user, int32_t absoluteFrame, float feet[2][3])
{
    const presentationFeet_t* ctx = static_cast<const presentationFeet_t*>(user);
    refEntity_t re;
    std::memset(&re, 0, sizeof(re));
    re.hModel = ctx->character->mesh;
    // Old and new frames are the same, so no blending takes part and the lerp fraction does not
    // matter.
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
    // The refusals in this function give 0, which the manifest check reads as no challenge.
    if (cg.clientNum < 0 || cg.clientNum >= MAX_CLIENTS)
        return 0;
    const char* text = Info_ValueForKey(CG_ConfigString(CS_PLAYERS + cg.clientNum), "vkrp");
    uint32_t value = 0;
    int n = 0;
    for (; text[n]; n++)
    {
        char c = text[n];
        // A ninth character is refused before it is added, so the value stays within 32 bits.
        if (n >= 8)
            return 0;
        if (c >= '0' && c <= '9')
            value = value * 16 + (uint32_t)(c - '0');
        else if (c >= 'a' && c <= 'f')
            value = value * 16 + (uint32_t)(c - 'a' + 10);
        else
            return 0;
    }
    // The text 0000002a gives 42, while 2a alone gives 0. Eight zeros also read as no challenge.
    return n == 8 ? value : 0;
}

// A profile already listed succeeds even in a full list. A new one in a full list sets overflow,
// which makes the caller drop the whole acknowledgement instead of matching a shortened list.
bool addProfile(uint32_t* list, int* count, bool* overflow, uint32_t profile)
{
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

// Class 6 of either team, the same characters that renderCharacterOf puts on VIPs and hostages.
bool isCarrierCharacter(const bg_character_t* character)
{
    return character == BG_GetCharacter(TEAM_AXIS, 6) ||
           character == BG_GetCharacter(TEAM_ALLIES, 6);
}
} // namespace

// Starts with no records and no acknowledgement. It must run before models are remembered, as it
// clears them.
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
    // Registering leaves an existing cvar at its value, so an acknowledgement from an earlier
    // session is overwritten here.
    trap_Cvar_Set("vkr_pose", "0");
}

// Forgets who was being presented but keeps profiles and acknowledgement. The next refusal for an
// entity then leaves its lerp frames alone.
void CG_VKRPresentationRestart(void)
{
    std::memset(presentationActive, 0, sizeof(presentationActive));
}

// Copies the speeds on the first call for a model; repeated calls return early, so the first
// speeds stand. Models with no animations or too many are left out, and empty slots count as speed
// 0.
void CG_VKRPresentationRememberModel(animModelInfo_t* model)
{
    if (!model || model->numAnimations < 1 || model->numAnimations > MAX_MODEL_ANIMATIONS)
        return;
    if (rememberedModel(model) || presentationModelCount >= MAX_PRESENT_MODELS)
        return;
    presentModel_t* slot = &presentationModels[presentationModelCount++];
    slot->model = model;
    for (int i = 0; i < MAX_MODEL_ANIMATIONS; i++)
        slot->moveSpeed[i] = (i < model->numAnimations && model->animations[i])
                                 ? model->animations[i]->moveSpeed
                                 : 0;
}

// Registering the same character again reuses its slot. A character whose model was not
// remembered, or whose raw profile is 0, keeps a record with profile 0 and is not presented.
void CG_VKRPresentationRegister(bg_character_t* character, const bg_characterDef_t* definition)
{
    uint32_t raw = BG_VKRPosePresentationProfile(character, definition);
    if (!character || !character->animModelInfo)
        return;
    presentCharacter_t* record = nullptr;
    for (int i = 0; i < presentationCharacterCount; i++)
        if (presentationCharacters[i].character == character)
            record = &presentationCharacters[i];
    if (!record)
    {
        if (presentationCharacterCount >= MAX_PRESENT_CHARACTERS)
            return;
        record = &presentationCharacters[presentationCharacterCount++];
    }
    // The slot may hold a former registration; clearing it keeps an old profile from surviving the
    // return below.
    std::memset(record, 0, sizeof(*record));
    record->character = character;
    animModelInfo_t* model = character->animModelInfo;
    const presentModel_t* remembered = rememberedModel(model);
    if (!remembered || !raw)
        return;
    record->rawProfile = raw;
    int budget = PRESENT_MEASURE_BUDGET;
    int count = model->numAnimations;
    for (int i = 0; i < count; i++)
    {
        animation_t* anim = model->animations[i];
        int speed = INT_MIN;
        if (anim)
        {
            speed = remembered->moveSpeed[i];
            // A negative remembered speed has to be measured from the feet. Clips under two
            // frames, or longer than what remains of the budget, are passed over and stay
            // unusable; a clip of 40 frames leaves 32728 of 32768.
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
        // Speeds from 0 to 8192 are kept; the rest becomes INT_MIN, which presentedAnimation
        // refuses later.
        record->moveSpeed[i] = (speed < 0 || speed > 8192) ? INT_MIN : speed;
    }
    // Takes in the final speeds, so it has to follow the loop. The new profile then changes the
    // list to be matched.
    record->profile = BG_VKRPosePresentationSpeedProfile(raw, record->moveSpeed, count);
    CG_VKRPresentationManifestChanged();
}

// Rebuilds the whole list from the registered characters and compares it with the server's string.
// It may be called repeatedly, as the cvar is written just when the outcome changes.
void CG_VKRPresentationManifestChanged(void)
{
    uint32_t list[VKR_POSE_MANIFEST_MAX];
    int count = 0;
    bool overflow = false;
    for (int i = 0; i < presentationCharacterCount; i++)
        if (presentationCharacters[i].profile)
            addProfile(list, &count, &overflow, presentationCharacters[i].profile);
    // A carrier's mesh may be shown with another character's animations, and such a pair has a
    // profile of its own. Pairs are listed where both share an animation model, since
    // PresentationInput refuses the rest.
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
    // An overfull list, no match or no challenge withdraws the acknowledgement. The cvar is reset
    // just if one had been given, so repeated failures write nothing.
    if (overflow || !digest || !challenge)
    {
        if (presentationDigest)
            trap_Cvar_Set("vkr_pose", "0");
        presentationDigest = 0;
        presentationNonce = 0;
        return;
    }
    // A new challenge needs a new answer even with the same digest. Digest 0xabcd and challenge 42
    // give 2:0000abcd:0000002a, 19 characters, which fits the buffer.
    if (digest != presentationDigest || challenge != presentationNonce)
    {
        char text[32];
        Com_sprintf(text, sizeof(text), "2:%08x:%08x", digest, challenge);
        trap_Cvar_Set("vkr_pose", text);
        presentationDigest = digest;
        presentationNonce = challenge;
    }
}

namespace
{
// Looks the character up by address; null when it was not registered.
presentCharacter_t* presentedRecord(const bg_character_t* character)
{
    for (int i = 0; i < presentationCharacterCount; i++)
        if (presentationCharacters[i].character == character)
            return &presentationCharacters[i];
    return nullptr;
}

// the presentation clock code of `time` or `time2`; -1 when it carries none
int clockCode(int value)
{
    uint32_t v = (uint32_t)value;
    // A value of -1 passes both tests and gives code 65535, while a plain time such as 5000 is
    // under the floor.
    if (v < PRESENT_CODE_FLOOR || (v & VKR_POSE_COMPACT_TAG) != VKR_POSE_COMPACT_TAG)
        return -1;
    return (int)(v & 0xffff);
}

// a server-information value made of 1 to 3 decimal digits; -1 otherwise
int smallNumber(const char* text)
{
    int value = 0, n = 0;
    for (; text[n]; n++)
    {
        // 100 reads as 100, while a sign or a fourth digit gives -1; an empty text gives -1 at the
        // end.
        if (n >= 3 || text[n] < '0' || text[n] > '9')
            return -1;
        value = value * 10 + (text[n] - '0');
    }
    return n ? value : -1;
}

// the character whose animations a client shows on this state
bg_character_t* animationCharacterOf(clientInfo_t* ci, const entityState_t* es)
{
    // a disguised player shows the other team's character of the class he wears
    if (es->eType == ET_PLAYER && (es->powerups & (1 << PW_OPS_DISGUISED)))
        return BG_GetCharacter(ci->team == TEAM_AXIS ? TEAM_ALLIES : TEAM_AXIS,
                               (es->powerups >> 9) & 7);
    // Outside a disguise the client's own character counts, and that of his team and class where
    // he has none.
    return ci->character ? ci->character : BG_GetCharacter(ci->team, ci->cls);
}

// The character whose mesh is drawn. For a VIP or hostage it can differ from the one that supplies
// the animations, which is what the pair profiles cover.
bg_character_t* renderCharacterOf(clientInfo_t* ci, const entityState_t* es)
{
    if (es->effect1Time & (VKR_ES_VIP | VKR_ES_HOSTAGE))
        return BG_GetCharacter(ci->team, 6);
    return animationCharacterOf(ci, es);
}

animation_t* presentedAnimation(const animModelInfo_t* model, const presentCharacter_t* record,
                                int number, int* speed)
{
    // The toggle bit marks a restart of the same animation and is stripped for the index:
    // ANIM_TOGGLEBIT + 5 selects animation 5.
    if (number < 0 || number > 1023)
        return nullptr;
    int index = number & ~ANIM_TOGGLEBIT;
    if (index >= MAX_MODEL_ANIMATIONS || index >= model->numAnimations)
        return nullptr;
    animation_t* anim = model->animations[index];
    // A negative stored speed marks an animation that registration could not use.
    if (!anim || record->moveSpeed[index] < 0)
        return nullptr;
    *speed = record->moveSpeed[index];
    return anim;
}

// Index 0 is the legs and 1 the torso, here and in the arrays of prepare.
struct presentationChannels_t
{
    animation_t* anim[2];
    int speed[2];
};

// Turns one entity state into the input of the pose calculation and looks up both animations. It
// returns 0 for a state that cannot be presented; input is then untouched and channels may be half
// filled.
int PresentationInput(const entityState_t* state, bg_character_t* character,
                      bg_character_t* animationCharacter, vkrPosePresentationAxesInput_t* input,
                      presentationChannels_t* channels)
{
    // Animation numbers index the animation model, so both characters must share one for a number
    // to mean the same clip.
    if (!character || !animationCharacter || !character->animModelInfo ||
        character->animModelInfo != animationCharacter->animModelInfo)
        return 0;
    if (state->eType != ET_PLAYER || (state->eFlags & PRESENT_BLOCKING_FLAGS))
        return 0;
    const presentCharacter_t* record = presentedRecord(character);
    if (!record || !record->profile)
        return 0;
    const animModelInfo_t* model = character->animModelInfo;
    const int numbers[2] = {state->legsAnim, state->torsoAnim};
    for (int c = 0; c < 2; c++)
    {
        channels->anim[c] = presentedAnimation(model, record, numbers[c], &channels->speed[c]);
        if (!channels->anim[c])
            return 0;
    }
    int mode = BG_VKRPosePresentationMode(channels->anim[0]->name, channels->anim[1]->name,
                                          (state->effect1Time & VKR_ES_PRONE) ? 1 : 0,
                                          (state->effect1Time & VKR_ES_ON_LADDER) ? 1 : 0);
    if (mode == VKR_POSE_PRESENT_NONE)
        return 0;
    std::memset(input, 0, sizeof(*input));
    input->mode = mode;
    VectorCopy(state->apos.trBase, input->aim);
    VectorCopy(state->pos.trDelta, input->velocity);
    float yaw = state->angles2[YAW];
    // Movement yaw is brought from a 0 to 255 range to a signed one: 250 becomes -6, while 128 and
    // below stay as they are.
    if (yaw > 128 && yaw <= 255)
        yaw -= 256;
    input->movementYaw = yaw;
    input->lean = state->angles2[ROLL];
    input->freelook[0] = state->angles[PITCH];
    input->freelook[1] = state->angles[YAW];
    input->scale = vkrSmokeNewBBox ? 1.25f : 1.0f;
    input->leanMode = cgs.vkrLeanMode > 0 ? 1 : 0;
    return 1;
}

// Callback that finds a mover by number in the snapshot passed as user; it returns 0 and leaves
// out alone when the snapshot does not hold it.
int PresentationMoverSnapshot(void* user, int32_t number, vkrPoseMoverState_t* out)
{
    const snapshot_t* snap = static_cast<const snapshot_t*>(user);
    if (!snap || number < 0 || number > VKR_POSE_MOVER_LAST)
        return 0;
    int count = snap->numEntities;
    if (count > MAX_ENTITIES_IN_SNAPSHOT)
        count = MAX_ENTITIES_IN_SNAPSHOT;
    for (int i = 0; i < count; i++)
        if (snap->entities[i].number == number)
        {
            BG_VKRPoseMoverState(&snap->entities[i], out);
            return 1;
        }
    return 0;
}

void clipOf(const animation_t* anim, vkrPosePresentationClip_t* clip)
{
    clip->firstFrame = anim->firstFrame;
    clip->numFrames = anim->numFrames;
    clip->loopFrames = anim->loopFrames;
    clip->frameLerp = anim->frameLerp;
    clip->initialLerp = anim->initialLerp;
    clip->reversed = (anim->flags & ANIMFL_REVERSED) ? 1 : 0;
}

// the lerp frame the normal animation continues from
void handOver(lerpFrame_t* lf, animation_t* anim, int number, const vkrPoseCompactSample_t* sample,
              int rate)
{
    // Wipes all earlier lerp state; the three times are then set to now, so nothing has to catch
    // up from an old time.
    std::memset(lf, 0, sizeof(*lf));
    lf->animation = anim;
    lf->animationNumber = number;
    lf->oldFrame = sample->oldFrame;
    lf->frame = sample->frame;
    lf->backlerp = sample->backlerp;
    lf->oldFrameModel = lf->frameModel = anim->mdxFile;
    lf->oldFrameTime = lf->frameTime = lf->animationTime = cg.time;
    // Rates are in 256ths: 384 gives a scale of 1.5.
    lf->animSpeedScale = (float)rate / 256.0f;
}

// next is filled just when hasNext is set and must not be read otherwise.
struct presentationStates_t
{
    entityState_t current, next;
    bool hasNext;
};

bool isPredicted(const centity_t* cent)
{
    return cent == &cg.predictedPlayerEntity;
}

// the local player's state of a snapshot, its clock codes carried in two holdable slots
void predictedState(snapshot_t* snap, entityState_t* out)
{
    // The conversion runs first, so that the clock codes replace whatever it leaves in the two
    // time fields.
    BG_PlayerStateToEntityStateExtraPolate(&snap->ps, out, snap->serverTime, kfalse);
    out->time = snap->ps.holdable[7];
    out->time2 = snap->ps.holdable[8];
}

// the entity's current state and, when it interpolates, its next one; the predicted player
// takes both from the snapshots' player states
void statesOf(centity_t* cent, presentationStates_t* states)
{
    if (isPredicted(cent))
    {
        // Relies on cg.snap being set, which CG_VKRPresentationPrepare checks before coming here.
        predictedState(cg.snap, &states->current);
        states->hasNext = cg.nextSnap != nullptr;
        if (states->hasNext)
            predictedState(cg.nextSnap, &states->next);
        return;
    }
    states->current = cent->currentState;
    states->hasNext = cg.nextSnap && cent->interpolate;
    if (states->hasNext)
        states->next = cent->nextState;
}

struct presentationServerInfo_t
{
    int step;
};

bool serverPresents(presentationServerInfo_t* info)
{
    const char* serverInfo = CG_ConfigString(CS_SERVERINFO_INDEX);
    if (std::strcmp(Info_ValueForKey(serverInfo, "vkr_poseProtocol"), "2"))
        return false;
    // The digest is taken afresh from the current string, so a manifest replaced since the
    // acknowledgement turns presentation off at once.
    if (!presentationDigest ||
        presentationDigest != BG_VKRPosePresentationManifestDigest(CG_ConfigString(CS_VKR_POSE)))
        return false;
    info->step = smallNumber(Info_ValueForKey(serverInfo, "vkr_poseStep"));
    // The step must be 1 to 100; a value that does not parse arrives as -1 and fails here too.
    return info->step >= 1 && info->step <= PRESENT_STEP_MAX;
}

// whether the next snapshot continues the same pose; the blend of both inputs then
bool blendWithNext(const presentationStates_t* states, bg_character_t* render,
                   bg_character_t* animation, clientInfo_t* ci, float fraction,
                   vkrPosePresentationAxesInput_t* input)
{
    const entityState_t* cur = &states->current;
    const entityState_t* next = &states->next;
    // A different client, animation number or teleport bit means the states are separate poses,
    // and mixing them would slide between unrelated ones. The numbers are compared with their
    // toggle bit, so a restarted animation counts as different.
    if (next->clientNum != cur->clientNum || next->legsAnim != cur->legsAnim ||
        next->torsoAnim != cur->torsoAnim ||
        (next->eFlags & CG_EF_TELEPORT_BIT) != (cur->eFlags & CG_EF_TELEPORT_BIT))
        return false;
    // The next state may also show another character, for example when a disguise is dropped.
    if (renderCharacterOf(ci, next) != render || animationCharacterOf(ci, next) != animation)
        return false;
    vkrPosePresentationAxesInput_t nextInput;
    presentationChannels_t nextChannels;
    if (!PresentationInput(next, render, animation, &nextInput, &nextChannels))
        return false;
    // Blended apart, so that a failure leaves the caller's input at the current state.
    vkrPosePresentationAxesInput_t blended;
    if (!BG_VKRPosePresentationInterpolate(input, &nextInput, fraction, &blended))
        return false;
    *input = blended;
    return true;
}

// Legs samples go to the body's main frames and torso samples to its torso frames. The frame
// models come from the animations, as each clip names the file its frames are in.
void fillBody(refEntity_t* body, refEntity_t* head, const float origin[3],
              const vkrPosePresentationAxes_t* axes, const presentationChannels_t* channels,
              const vkrPoseCompactSample_t samples[2])
{
    VectorCopy(origin, body->origin);
    VectorCopy(origin, body->oldorigin);
    std::memcpy(body->axis, axes->body, sizeof(body->axis));
    std::memcpy(body->torsoAxis, axes->torso, sizeof(body->torsoAxis));
    std::memcpy(head->axis, axes->head, sizeof(head->axis));
    body->oldframe = samples[0].oldFrame;
    body->frame = samples[0].frame;
    body->backlerp = samples[0].backlerp;
    body->oldframeModel = body->frameModel = channels->anim[0]->mdxFile;
    body->oldTorsoFrame = samples[1].oldFrame;
    body->torsoFrame = samples[1].frame;
    body->torsoBacklerp = samples[1].backlerp;
    body->oldTorsoFrameModel = body->torsoFrameModel = channels->anim[1]->mdxFile;
}

// Works on locals and writes body, head and the lerp frames at the very end, so a return of false
// leaves them as they were.
bool prepare(centity_t* cent, bg_character_t* character, refEntity_t* body, refEntity_t* head)
{
    presentationServerInfo_t server;
    const presentCharacter_t* record = presentedRecord(character);
    if (!record || !record->profile || !serverPresents(&server))
        return false;
    presentationStates_t states;
    statesOf(cent, &states);
    const entityState_t* cur = &states.current;
    if (cur->clientNum < 0 || cur->clientNum >= MAX_CLIENTS)
        return false;
    clientInfo_t* ci = &cgs.clientinfo[cur->clientNum];
    if (!ci->infoValid)
        return false;
    bg_character_t* animation = animationCharacterOf(ci, cur);
    bg_character_t* render = renderCharacterOf(ci, cur);
    // The caller may ask for another character than the state calls for; the poses worked out here
    // would not belong to it.
    if (render != character)
        return false;

    vkrPosePresentationAxesInput_t input;
    presentationChannels_t channels;
    if (!PresentationInput(cur, render, animation, &input, &channels))
        return false;
    // Both channels need a clock code, as it is the starting point of the clip sampling below.
    const int codes[2] = {clockCode(cur->time), clockCode(cur->time2)};
    if (codes[0] < 0 || codes[1] < 0)
        return false;
    const uint32_t from = (uint32_t)cg.snap->serverTime;
    const uint32_t now = (uint32_t)cg.time;
    // Subtracting as unsigned and reading the result as signed gives the right age even when the
    // clock wraps.
    const int32_t age = (int32_t)(now - from);
    // One ms over the server's step is allowed, with 100 ms as the outer limit: step 50 accepts
    // ages up to 51, step 100 up to 100. Negative ages, with the snapshot still ahead of the
    // clock, are refused.
    if (age < 0 || age > server.step + 1 || age > PRESENT_STALE_MS)
        return false;
    uint32_t nextTime = 0;
    if (states.hasNext)
    {
        nextTime = (uint32_t)cg.nextSnap->serverTime;
        const int32_t gap = (int32_t)(nextTime - from);
        // A next snapshot that is not later is refused, which also keeps the division below from a
        // zero gap.
        if (gap <= 0 || gap > server.step + 1 || gap > PRESENT_STALE_MS)
            return false;
        // 20 ms into a gap of 50 gives 0.4. A refused blend is no failure; the pose then uses the
        // current state's input.
        blendWithNext(&states, render, animation, ci, (float)age / (float)gap, &input);
    }

    vkrPoseCompactSample_t samples[2];
    int rates[2];
    for (int c = 0; c < 2; c++)
    {
        // Legs and torso each get a rate from the movement and their clip's speed. The sample is
        // then taken from the code, the snapshot time, the present time and that rate.
        rates[c] = BG_VKRPosePresentationRate(input.mode, cur->pos.trDelta, channels.speed[c]);
        vkrPosePresentationClip_t clip;
        clipOf(channels.anim[c], &clip);
        if (!BG_VKRPoseCompactSample(&clip, (uint16_t)codes[c], from, now, (uint32_t)rates[c],
                                     &samples[c]))
            return false;
    }
    vkrPosePresentationAxes_t axes;
    if (!BG_VKRPosePresentationAxes(&input, &axes))
        return false;

    float origin[3];
    // The predicted player already has his place from prediction; for others it is worked out from
    // the states and the movers in the snapshot.
    if (isPredicted(cent))
        VectorCopy(cent->lerpOrigin, origin);
    else
    {
        vkrPoseOriginState_t older, newer;
        BG_VKRPoseOriginState(cur, &older);
        if (states.hasNext)
            BG_VKRPoseOriginState(&states.next, &newer);
        if (!BG_VKRPosePresentationOrigin(&older, states.hasNext ? &newer : nullptr, from, nextTime,
                                          now, PresentationMoverSnapshot, cg.snap, origin))
            return false;
    }
    // Nothing after this point can refuse, so body, head and both lerp frames change together.
    fillBody(body, head, origin, &axes, &channels, samples);
    handOver(&cent->pe.legs, channels.anim[0], cur->legsAnim, &samples[0], rates[0]);
    handOver(&cent->pe.torso, channels.anim[1], cur->torsoAnim, &samples[1], rates[1]);
    return true;
}
} // namespace

// Returns 1 when body and head have been filled and 0 when they have not. Needs a snapshot and an
// entity number within the table of active flags.
int CG_VKRPresentationPrepare(centity_t* cent, bg_character_t* character, refEntity_t* body,
                              refEntity_t* head)
{
    const int index = isPredicted(cent) ? PRESENT_PREDICTED : cent->currentState.number;
    if (index < 0 || index > PRESENT_PREDICTED || !cg.snap)
        return 0;
    if (prepare(cent, character, body, head))
    {
        presentationActive[index] = 1;
        return 1;
    }
    // On the first refusal after a presented frame the lerp frames are zeroed, so that no
    // presented state carries over. Clearing the flag below limits this to once.
    if (presentationActive[index])
    {
        std::memset(&cent->pe.legs, 0, sizeof(cent->pe.legs));
        std::memset(&cent->pe.torso, 0, sizeof(cent->pe.torso));
    }
    presentationActive[index] = 0;
    return 0;
}

// Moves the entity to another origin for a while, with visibility worked out for that place.
// CG_VKRPresentationEndOrigin must follow with the same scope, or the entity keeps the borrowed
// origin.
void CG_VKRPresentationBeginOrigin(centity_t* cent, const vec3_t origin,
                                   vkrPresentationOriginScope_t* scope)
{
    // Set first, so that the matching end call does nothing when the origins are equal.
    scope->active = 0;
    if (VectorCompare(origin, cent->lerpOrigin))
        return;
    VectorCopy(cent->lerpOrigin, scope->origin);
    scope->visible = cent->vkrVisible;
    scope->visibilityUntil = cent->vkrVisibilityUntil;
    scope->active = 1;
    VectorCopy(origin, cent->lerpOrigin);
    // Visibility found for the old place is dropped before the calculation, so it does not carry
    // over to the new one.
    cent->vkrVisible = 0;
    cent->vkrVisibilityUntil = cg.time;
    CG_CalcEntityVisibility(cent);
}

// Puts back origin and visibility as they were saved. Clearing active makes a second call with the
// same scope do nothing.
void CG_VKRPresentationEndOrigin(centity_t* cent, vkrPresentationOriginScope_t* scope)
{
    if (!scope->active)
        return;
    VectorCopy(scope->origin, cent->lerpOrigin);
    cent->vkrVisible = scope->visible;
    cent->vkrVisibilityUntil = scope->visibilityUntil;
    scope->active = 0;
}
