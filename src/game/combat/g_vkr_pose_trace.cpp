// The bridge between presentation records and the pose service: identity and
// metadata a record is built from, the profile list of the manifest, and the
// presented mesh posed again and traced against a bullet segment.
#include "g_vkr_pose_local.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{

constexpr int VIP_CLASS = 6;
constexpr int NO_DISGUISE_CLASS = 7;
constexpr int EF_META_DEAD = 0x40;
constexpr int EF_META_HIDDEN = 0x01000000;
// These four index the world anchors that VKR_PoseEvaluate fills, and must stay in step with its
// order.
constexpr int ANCHOR_HEAD = 0;
constexpr int ANCHOR_CHEST = 1;
constexpr int ANCHOR_LEG_LEFT = 3;
constexpr int ANCHOR_LEG_RIGHT = 4;
// 64 character records times three: a record adds its own profile and at most one pair for each of
// the two teams.
constexpr int PROFILE_LIST_MAX = 192;

struct poseTraceWork_t
{
    vkrPoseInput_t input;
    vkrPoseAttachment_t attachment;
    vkrPoseResult_t anchors;
    vkrPoseHeadInput_t head;
};
// Static work area that each posing overwrites. The trace reads its anchors after PoseSkin
// returns, so nothing may pose another character in between, and the code can't be re-entered.
poseTraceWork_t traceWork;

int OtherTeam(int team)
{
    // Any value but TEAM_AXIS gives TEAM_AXIS, so the caller first rejects teams other than the
    // two playing ones.
    return team == TEAM_AXIS ? TEAM_ALLIES : TEAM_AXIS;
}

// the slot's identity still matches the client, life and character
g_vkrPoseClient_t* IdentitySlot(gentity_t* ent)
{
    // The entity's position in g_entities is its client number. A null entity becomes -1 and fails
    // the range test before the clients array is indexed.
    const long n = ent ? ent - g_entities : -1;
    if (n < 0 || n >= MAX_CLIENTS || !poseService.stats.initialized)
        return nullptr;
    g_vkrPoseClient_t* slot = &poseService.clients[n];
    const gclient_t* client = ent->client;
    if (!slot->occupied || !ent->inuse || !client || client->pers.connected != CON_CONNECTED)
        return nullptr;
    // A client number is reused, so the number alone proves nothing: a reconnect changes the
    // connect time, a respawn the spawn count, and a class or team change can swap the character
    // pointer.
    if (slot->connectTime != client->pers.connectTime ||
        slot->spawnCount != client->ps.persistant[PERS_SPAWN_COUNT] ||
        slot->characterPointer != client->pers.character)
        return nullptr;
    return slot;
}

const g_vkrPoseCharacter_t* SlotRecord(const g_vkrPoseClient_t* slot)
{
    // The sign is tested before the cast, since -1 as unsigned would be a huge index. The limit is
    // the count of registered records, not the array size.
    if (slot->character < 0 || (uint32_t)slot->character >= poseService.stats.characters)
        return nullptr;
    return &poseService.characters[slot->character];
}

// both records present, with surfaces and the slot character's animation model
bool RecordsUsable(const g_vkrPoseCharacter_t* render, const g_vkrPoseCharacter_t* animation,
                   const g_vkrPoseCharacter_t* own)
{
    // The animation number, skeleton and mesh of up to three different characters get combined,
    // which works only if they share one animation model. A disguise or VIP swap onto another
    // model is refused here.
    return render && animation && own && render->surfaceReady && animation->surfaceReady &&
           render->model == own->model && animation->model == own->model;
}

uint32_t PairProfile(const g_vkrPoseCharacter_t* render, const g_vkrPoseCharacter_t* animation)
{
    // One record in both roles keeps its plain profile. Otherwise the render record's profile is
    // combined with the animation record's rawProfile; the argument order matters, and the profile
    // list uses the same one.
    if (render == animation)
        return render->assets.profile;
    return BG_VKRPosePresentationPairProfile(render->assets.profile, animation->assets.rawProfile);
}

const animation_t* UsableAnimation(const g_vkrPoseCharacter_t* animation,
                                   const g_vkrPoseCharacter_t* render, int number)
{
    // Strips the toggle bit, so 5 and 0x205 both look up entry 5. A negative number also yields an
    // index here, but the next test returns before it is used.
    const int index = number & ~G_VKR_POSE_TOGGLE;
    if (number < 0 || index >= animation->animationCount || animation->animationModels[index] < 0)
        return nullptr;
    // Readiness is asked of the render record, not the animation record, because the move speed
    // handed out in the metadata is taken from the render record.
    if (!render->speedReady[index] || index >= animation->model->numAnimations)
        return nullptr;
    return animation->model->animations[index];
}

// Gives back both records or neither: the animation pointer is set only once the checks have
// passed, and the return value is the render record. Tracing, key matching and bounds all pass
// through here, so a query made before a map change or respawn fails in each.
const g_vkrPoseCharacter_t* TraceCharacter(const g_vkrPresentationQuery_t* q,
                                           const g_vkrPoseCharacter_t** animationOut)
{
    *animationOut = nullptr;
    if (!q || !poseService.stats.initialized || q->clientNum < 0 || q->clientNum >= MAX_CLIENTS)
        return nullptr;
    // Zero stands for no profile and never matches. The mode test relies on the enum's order, with
    // the ladder mode first and prone last.
    if (q->mapGeneration != poseService.stats.mapGeneration || q->profile == 0 ||
        q->mode < VKR_POSE_PRESENT_LADDER || q->mode > VKR_POSE_PRESENT_PRONE)
        return nullptr;
    const g_vkrPoseClient_t* slot = IdentitySlot(&g_entities[q->clientNum]);
    // The slot may match the living client and still belong to a later generation than the one the
    // query was built from.
    if (!slot || slot->generation != q->generation)
        return nullptr;
    const g_vkrPoseCharacter_t* own = SlotRecord(slot);
    const g_vkrPoseCharacter_t* render = G_VKRPoseCharacterRecord(q->renderCharacter);
    const g_vkrPoseCharacter_t* animation = G_VKRPoseCharacterRecord(q->animationCharacter);
    if (!RecordsUsable(render, animation, own))
        return nullptr;
    if (render->assets.mapGeneration != q->mapGeneration ||
        animation->assets.mapGeneration != q->mapGeneration)
        return nullptr;
    // The profile is worked out again from the two records, so a query whose characters and
    // profile don't belong together is turned down.
    if (PairProfile(render, animation) != q->profile)
        return nullptr;
    *animationOut = animation;
    return render;
}

void ClipValues(const animation_t* anim, vkrPosePresentationClip_t* clip)
{
    clip->firstFrame = anim->firstFrame;
    clip->numFrames = anim->numFrames;
    clip->loopFrames = anim->loopFrames;
    clip->frameLerp = anim->frameLerp;
    clip->initialLerp = anim->initialLerp;
    // Reduces the flag to 0 or 1, because the caller compares the clip with the query's copy byte
    // by byte.
    clip->reversed = (anim->flags & 4) ? 1 : 0;
}

// Derives the frames again from the query's own times, code and rate, and accepts them only if
// they equal the sample the query carries. The pose is thus built from values reproduced here, and
// a false return can leave the input half filled.
bool TraceInput(const g_vkrPoseCharacter_t* render, const g_vkrPoseCharacter_t* animation,
                const g_vkrPresentationQuery_t* q, vkrPoseInput_t* input)
{
    memset(input, 0, sizeof(*input));
    for (int c = 0; c < 2; c++)
    {
        if (q->acceptedEpoch[c] == 0)
            return false;
        const animation_t* anim = UsableAnimation(animation, render, q->animation[c]);
        if (!anim)
            return false;
        vkrPosePresentationClip_t clip;
        ClipValues(anim, &clip);
        // The clip stored in the query must still equal the animation table's entry; otherwise the
        // same times would select different frames.
        if (memcmp(&clip, &q->clip[c], sizeof(clip)))
            return false;
        vkrPoseCompactSample_t sample;
        if (!BG_VKRPoseCompactSample(&clip, q->code[c], q->sourceTime, q->serverTime, q->rateQ8[c],
                                     &sample))
            return false;
        const vkrPoseCompactSample_t* expected = &q->channel[c];
        // The backlerp is compared by its bits, so even a last-digit rounding difference rejects
        // the query.
        if (sample.elapsedQ16 != expected->elapsedQ16 || sample.frame != expected->frame ||
            sample.oldFrame != expected->oldFrame ||
            memcmp(&sample.backlerp, &expected->backlerp, sizeof(float)))
            return false;
        // Can't be negative here, as UsableAnimation has already refused such entries.
        const int index = animation->animationModels[q->animation[c] & ~G_VKR_POSE_TOGGLE];
        const vkrPoseSkeleton_t* skeleton = &poseService.registry.skeletons[index].model;
        vkrPoseClockClip_t clock;
        G_VKRPoseClockClip(anim, index, &clock);
        // Negative frames must be stopped before the casts to unsigned below, and the clip has to
        // fit the skeleton before its frames are used as indices.
        if (!G_VKRPoseClipFits(&clock, skeleton) || sample.frame < 0 || sample.oldFrame < 0)
            return false;
        vkrPoseFramePair_t* pair = c == 0 ? &input->legs : &input->torso;
        // Both frames come from one clip, so the old and current model are the same skeleton. Legs
        // and torso may still use different ones.
        pair->currentModel = pair->oldModel = skeleton;
        pair->currentFrame = (uint32_t)sample.frame;
        pair->oldFrame = (uint32_t)sample.oldFrame;
        pair->backlerp = sample.backlerp;
    }
    VectorCopy(q->origin, input->origin);
    memcpy(input->axis, q->axes.body, sizeof(input->axis));
    memcpy(input->torsoAxis, q->axes.torso, sizeof(input->torsoAxis));
    input->mode = VKR_POSE_MATH_OBSERVED_WINDOWS;
    return true;
}

bool Finite3(const float v[3])
{
    return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

bool TraceKey(const g_vkrPresentationQuery_t* q, const vec3_t start, const vec3_t end,
              double maxFraction, g_vkrPoseTraceKey_t* key)
{
    // Written as a negated range test so that NaN fails as well: comparisons with NaN are false,
    // and the negation then rejects it.
    if (!(maxFraction >= 0 && maxFraction <= 1) || !q || !start || !end || !key)
        return false;
    if (!Finite3(start) || !Finite3(end))
        return false;
    // Keys are compared with memcmp, so padding bytes must be zero too; without this, two equal
    // keys could differ.
    memset(key, 0, sizeof(*key));
    key->mapGeneration = q->mapGeneration;
    key->generation = q->generation;
    key->profile = q->profile;
    key->sourceTime = q->sourceTime;
    key->serverTime = q->serverTime;
    key->renderCharacter = q->renderCharacter;
    key->animationCharacter = q->animationCharacter;
    key->clientNum = q->clientNum;
    key->mode = q->mode;
    key->eFlags = q->eFlags;
    for (int c = 0; c < 2; c++)
    {
        key->acceptedEpoch[c] = q->acceptedEpoch[c];
        key->animation[c] = q->animation[c];
        key->code[c] = q->code[c];
        key->rateQ8[c] = q->rateQ8[c];
        const vkrPosePresentationClip_t* clip = &q->clip[c];
        // Copies the clip in a fixed order into plain ints. A new clip field has to be added here
        // and in the key, or changes to it would go unnoticed by the match.
        const int values[6] = {clip->firstFrame, clip->numFrames,   clip->loopFrames,
                               clip->frameLerp,  clip->initialLerp, clip->reversed};
        memcpy(key->clip[c], values, sizeof(values));
        key->elapsedQ16[c] = q->channel[c].elapsedQ16;
        // The old frame goes first and the current one second.
        key->frame[c][0] = q->channel[c].oldFrame;
        key->frame[c][1] = q->channel[c].frame;
        key->backlerp[c] = q->channel[c].backlerp;
        key->held[c] = q->channel[c].held;
        key->finished[c] = q->channel[c].finished;
    }
    VectorCopy(q->origin, key->origin);
    memcpy(key->bodyAxis, q->axes.body, sizeof(key->bodyAxis));
    memcpy(key->torsoAxis, q->axes.torso, sizeof(key->torsoAxis));
    memcpy(key->headAxis, q->axes.head, sizeof(key->headAxis));
    VectorCopy(q->axes.bodyAngles, key->bodyAngles);
    VectorCopy(q->axes.torsoRelativeAngles, key->torsoAngles);
    VectorCopy(q->axes.headRelativeAngles, key->headAngles);
    VectorCopy(start, key->start);
    VectorCopy(end, key->end);
    key->maxFraction = maxFraction;
    return true;
}

// poses the presented character into the service's skinning scratch
bool PoseSkin(const g_vkrPresentationQuery_t* q, const g_vkrPoseCharacter_t** renderOut)
{
    const g_vkrPoseCharacter_t* animation = nullptr;
    const g_vkrPoseCharacter_t* render = TraceCharacter(q, &animation);
    if (!render)
        return false;
    poseTraceWork_t* w = &traceWork;
    if (!TraceInput(render, animation, q, &w->input))
        return false;
    // The attachment ties the render mesh to the legs skeleton and must be prepared before the
    // evaluation that uses it.
    if (VKR_PosePrepareAttachment(&w->attachment, render->mesh, w->input.legs.currentModel) !=
            VKR_POSE_OK ||
        VKR_PoseEvaluate(&poseService.math, &w->attachment, &w->input, &w->anchors) != VKR_POSE_OK)
        return false;
    memset(&w->head, 0, sizeof(w->head));
    const vkrPoseAnchor_t* tag = &w->anchors.world[ANCHOR_HEAD];
    VectorCopy(tag->origin, w->head.origin);
    for (int r = 0; r < 3; r++)
        for (int k = 0; k < 3; k++)
        {
            // Turns the head axes, given relative to the head anchor, into world axes: row r is
            // the sum of the anchor's rows weighted by the query's row r. A query row of (0, 1, 0)
            // gives the anchor's axis[1]. The sum stays in double and is rounded once.
            double sum = 0;
            for (int j = 0; j < 3; j++)
                sum += (double)q->axes.head[r][j] * tag->axis[j][k];
            w->head.axis[r][k] = (float)sum;
        }
    if (VKR_PoseSkinEvaluate(&poseService.math, render->skin, render->head, &w->input, &w->head,
                             &poseService.scratch) != VKR_POSE_OK)
        return false;
    *renderOut = render;
    return true;
}

void AddCorner(const float p[3], bool* seen, float mins[3], float maxs[3])
{
    for (int k = 0; k < 3; k++)
    {
        // The first corner sets both limits. Without the seen test the zeroed box would always
        // include 0: a first x of 5 would give 0 to 5 instead of 5 to 5. The flag is set after the
        // loop so that all three axes take the first corner.
        if (!*seen || p[k] < mins[k])
            mins[k] = p[k];
        if (!*seen || p[k] > maxs[k])
            maxs[k] = p[k];
    }
    *seen = true;
}

} // namespace

int G_VKRPosePresentationIdentity(gentity_t* ent, uint32_t* mapGeneration, uint32_t* generation)
{
    // Each output given is cleared first, so a failed call leaves zeros rather than old values.
    if (mapGeneration)
        *mapGeneration = 0;
    if (generation)
        *generation = 0;
    if (!mapGeneration || !generation)
        return 0;
    const g_vkrPoseClient_t* slot = IdentitySlot(ent);
    if (!slot || slot->generation == 0)
        return 0;
    const g_vkrPoseCharacter_t* own = SlotRecord(slot);
    // Besides the slot's identity, the record must still describe the same character and the
    // animation model that character has now.
    if (!own || own->character != slot->characterPointer ||
        own->model != slot->characterPointer->animModelInfo)
        return 0;
    *mapGeneration = poseService.stats.mapGeneration;
    *generation = slot->generation;
    return 1;
}

int G_VKRPosePresentationMetadata(gentity_t* ent, g_vkrPosePresentationMetadata_t* out)
{
    if (!out)
        return 0;
    memset(out, 0, sizeof(*out));
    const long n = ent ? ent - g_entities : -1;
    if (!poseService.stats.initialized || n < 0 || n >= MAX_CLIENTS)
        return 0;
    // Only a living, visible player entity gets metadata.
    if (!ent->client || ent->s.eType != ET_PLAYER || ent->health < 1 ||
        (ent->s.eFlags & (EF_META_DEAD | EF_META_HIDDEN)))
        return 0;
    const g_vkrPoseClient_t* slot = IdentitySlot(ent);
    const g_vkrPoseCharacter_t* own = slot ? SlotRecord(slot) : nullptr;
    if (!own)
        return 0;
    const int team = ent->client->sess.sessionTeam;
    if (team != TEAM_AXIS && team != TEAM_ALLIES)
        return 0;
    const bg_character_t* animationCharacter = ent->client->pers.character;
    if (ent->s.powerups & (1 << PW_OPS_DISGUISED))
    {
        // Three bits hold the disguise class, 0 to 7; the value 7 is refused.
        const int cls = (ent->s.powerups >> PW_OPS_CLASS_1) & 7;
        if (cls == NO_DISGUISE_CLASS)
            return 0;
        // A disguise takes the character of the opposite team, and the render character below
        // follows it unless the VIP bits are set.
        animationCharacter = BG_GetCharacter(OtherTeam(team), cls);
    }
    const bg_character_t* renderCharacter = animationCharacter;
    // Either bit swaps the mesh to the player's own team's VIP, while the animations still come
    // from the character chosen above. This is how the two characters come to differ.
    if (ent->s.effect1Time & (0x20 | 0x40))
        renderCharacter = BG_GetCharacter(team, VIP_CLASS);
    const g_vkrPoseCharacter_t* render = G_VKRPoseCharacterRecord(renderCharacter);
    const g_vkrPoseCharacter_t* animation = G_VKRPoseCharacterRecord(animationCharacter);
    if (!RecordsUsable(render, animation, own))
        return 0;
    const int numbers[2] = {ent->client->ps.legsAnim, ent->client->ps.torsoAnim};
    for (int c = 0; c < 2; c++)
    {
        const animation_t* anim = UsableAnimation(animation, render, numbers[c]);
        if (!anim || slot->acceptedEpoch[c] == 0)
        {
            // The legs may already be written when the torso fails, so the whole output is
            // cleared; callers never get half a record.
            memset(out, 0, sizeof(*out));
            return 0;
        }
        out->animation[c] = *anim;
        // Keeps the toggle bit, unlike the index used for the move speed below.
        out->fullAnimation[c] = numbers[c];
        out->acceptedEpoch[c] = slot->acceptedEpoch[c];
        out->moveSpeed[c] = render->moveSpeed[numbers[c] & ~G_VKR_POSE_TOGGLE];
    }
    out->mapGeneration = poseService.stats.mapGeneration;
    out->generation = slot->generation;
    out->profile = PairProfile(render, animation);
    out->renderCharacter = renderCharacter;
    out->animationCharacter = animationCharacter;
    // A zero profile would be refused by the trace later, so no record is given out with one.
    if (!out->profile)
    {
        memset(out, 0, sizeof(*out));
        return 0;
    }
    return 1;
}

// Returns the number of distinct profiles, or -1 if they don't fit or there is nowhere to put
// them. A null output works only when the list is empty, so it can't be used to ask for the size.
int G_VKRPosePresentationProfiles(uint32_t* out, int capacity)
{
    if (capacity < 0)
        return -1;
    if (!poseService.stats.initialized || poseService.stats.characters == 0)
        return 0;
    uint32_t list[PROFILE_LIST_MAX];
    int count = 0;
    for (uint32_t i = 0; i < poseService.stats.characters; i++)
    {
        const g_vkrPoseCharacter_t* rec = &poseService.characters[i];
        if (!rec->surfaceReady)
            continue;
        list[count++] = rec->assets.profile;
        for (int team : {TEAM_AXIS, TEAM_ALLIES})
        {
            const g_vkrPoseCharacter_t* vip =
                G_VKRPoseCharacterRecord(BG_GetCharacter(team, VIP_CLASS));
            // Adds the pairs a VIP mesh can form with this record's animations. The VIP's own
            // record is skipped because it would repeat the plain profile, and a different model
            // is skipped because RecordsUsable would refuse that pair.
            if (vip && vip->surfaceReady && vip != rec && vip->model == rec->model)
                list[count++] =
                    BG_VKRPosePresentationPairProfile(vip->assets.profile, rec->assets.rawProfile);
        }
    }
    // std::unique removes only neighbouring duplicates, hence the sort: 7, 3, 7 becomes 3, 7, 7
    // and then 3, 7, a count of 2.
    std::sort(list, list + count);
    count = (int)(std::unique(list, list + count) - list);
    // Capacity is checked after duplicates are gone, and nothing is written when it is too small.
    if (count > capacity || (!out && count > 0))
        return -1;
    if (count)
        memcpy(out, list, (size_t)count * sizeof(uint32_t));
    return count;
}

int G_VKRPosePresentationTrace(const g_vkrPresentationQuery_t* query, const vec3_t start,
                               const vec3_t end, g_vkrPoseTraceResult_t* out, double maxFraction)
{
    if (!out)
        return G_VKR_POSE_TRACE_UNSUPPORTED;
    memset(out, 0, sizeof(*out));
    const g_vkrPoseCharacter_t* animation = nullptr;
    const g_vkrPoseCharacter_t* render = nullptr;
    // The steps stop at the first failure. The raycast must come last, as it reads the vertices
    // PoseSkin has just left in the scratch.
    if (!TraceCharacter(query, &animation) ||
        !TraceKey(query, start, end, maxFraction, &out->key) || !PoseSkin(query, &render) ||
        VKR_PoseSkinRaycast(&poseService.scratch, start, end, maxFraction, &out->surface) !=
            VKR_POSE_OK)
    {
        // Clears the key along with the rest, so a failed trace keeps nothing of its query.
        memset(out, 0, sizeof(*out));
        return G_VKR_POSE_TRACE_UNSUPPORTED;
    }
    // A region outside head to legs means the segment hit nothing. The key stays filled, so a miss
    // can be matched to its query later just like a hit.
    if (out->surface.region < VKR_POSE_REGION_HEAD || out->surface.region > VKR_POSE_REGION_LEGS)
    {
        out->state = G_VKR_POSE_TRACE_MISS;
        return out->state;
    }
    out->state = G_VKR_POSE_TRACE_HIT;
    const vkrPoseAnchor_t* world = traceWork.anchors.world;
    switch (out->surface.region)
    {
    case VKR_POSE_REGION_HEAD:
        // One slot of nominal is set per hit, 2 for head, 1 for body and 0.5 for legs; the others
        // stay zero from the memset.
        out->nominal[0] = 2;
        VectorCopy(world[ANCHOR_HEAD].origin, out->anchor);
        break;
    case VKR_POSE_REGION_BODY:
        out->nominal[1] = 1;
        VectorCopy(world[ANCHOR_CHEST].origin, out->anchor);
        break;
    default:
        out->nominal[2] = 0.5f;
        // The legs have two anchors, so the midpoint is used: heights of 10 and 14 give 12. Adding
        // in double rounds once, at the final cast.
        for (int k = 0; k < 3; k++)
            out->anchor[k] = (float)(((double)world[ANCHOR_LEG_LEFT].origin[k] +
                                      world[ANCHOR_LEG_RIGHT].origin[k]) *
                                     0.5);
        break;
    }
    return out->state;
}

// Tells whether a stored result still answers this exact question, without posing again. Start,
// end and maxFraction must be bitwise the same as in the trace.
kboolean G_VKRPosePresentationTraceMatches(const g_vkrPoseTraceResult_t* result,
                                           const g_vkrPresentationQuery_t* query,
                                           const vec3_t start, const vec3_t end, double maxFraction)
{
    if (!result ||
        (result->state != G_VKR_POSE_TRACE_MISS && result->state != G_VKR_POSE_TRACE_HIT))
        return kfalse;
    const g_vkrPoseCharacter_t* animation = nullptr;
    // Equal keys are not enough: after a respawn or map change the old query still equals its old
    // key, so the live identity is checked again.
    if (!TraceCharacter(query, &animation))
        return kfalse;
    g_vkrPoseTraceKey_t key;
    if (!TraceKey(query, start, end, maxFraction, &key))
        return kfalse;
    return memcmp(&key, &result->key, sizeof(key)) ? kfalse : ktrue;
}

// Poses the character and grows one box per region, indexed 0 to 2. Use the boxes only on a return
// of 1, since a failure partway leaves them partly grown. This overwrites the shared scratch and
// anchors.
int G_VKRPosePresentationBounds(const g_vkrPresentationQuery_t* query, float mins[3][3],
                                float maxs[3][3])
{
    if (!mins || !maxs)
        return 0;
    memset(mins, 0, sizeof(float[3][3]));
    memset(maxs, 0, sizeof(float[3][3]));
    const g_vkrPoseCharacter_t* render = nullptr;
    if (!PoseSkin(query, &render))
        return 0;
    const vkrPoseSkin_t* skin = &poseService.scratch;
    bool seen[3] = {};
    const vkrPoseSkinMesh_t* body = render->skin;
    const uint32_t bodyVertices = body->vertexCount;
    for (uint32_t t = 0; t < body->triangleCount; t++)
    {
        const int region = body->region[t];
        if (region < 0 || region > 2)
            return 0;
        for (int k = 0; k < 3; k++)
        {
            const uint32_t v = body->triangle[t][k];
            // The index is checked before the vertex is read, and a non-finite vertex fails the
            // call because NaN would slip through the comparisons in AddCorner.
            if (v >= bodyVertices || !Finite3(skin->vertices[v]))
                return 0;
            AddCorner(skin->vertices[v], &seen[region], mins[region], maxs[region]);
        }
    }
    const vkrPoseHeadMesh_t* head = render->head;
    for (uint32_t t = 0; head && t < head->triangleCount; t++)
        for (int k = 0; k < 3; k++)
        {
            // Head vertices follow the body's in the skinned buffer: with 1000 body vertices, head
            // index 5 is vertex 1005. They all go to box 0, and a character without a head mesh
            // skips the loop.
            const uint32_t v = bodyVertices + head->triangle[t][k];
            if (v >= skin->vertexCount || !Finite3(skin->vertices[v]))
                return 0;
            AddCorner(skin->vertices[v], &seen[0], mins[0], maxs[0]);
        }
    // A region that got no corner still has a zeroed box at the world origin, so all three must
    // have been seen.
    return (seen[0] && seen[1] && seen[2]) ? 1 : 0;
}
