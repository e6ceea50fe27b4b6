// The pose service's clients: two animation clocks per client that follow the
// animations the movement code assigns, a ring of the last assignments and a
// ring of pose samples, from which a past pose is answered.
#include "g_vkr_pose_local.h"

#include <cstring>

namespace
{

// How an assignment came about, kept per channel. The value 0, left by a reset or by
// PoseInvalidate, means no assignment stands behind the clock.
constexpr int CONTEXT_COMMAND = 1;
constexpr int CONTEXT_OUTSIDE = 2;
constexpr int CONTEXT_REWIND = 3;

int PoseClientNumber(gentity_t* ent)
{
    if (!ent)
        return -1;
    const long index = ent - g_entities;
    return (index >= 0 && index < MAX_CLIENTS) ? (int)index : -1;
}

// A slot is stale as soon as the connection, the spawn count or the character differs from when it
// was made. ent->client must not be null.
bool PoseClientMatches(const g_vkrPoseClient_t* slot, gentity_t* ent)
{
    const gclient_t* client = ent->client;
    return slot->occupied && slot->connectTime == client->pers.connectTime &&
           slot->spawnCount == client->ps.persistant[PERS_SPAWN_COUNT] &&
           slot->characterPointer == client->pers.character;
}

// the client is what the slot was made for: in use, connected, same connection
bool PoseClientPresent(int n)
{
    // Does not rebuild a stale slot, unlike G_VKRPoseClientSlot, so the queries below can ask
    // without changing state.
    gentity_t* ent = &g_entities[n];
    return ent->inuse && ent->client && ent->client->pers.connected == CON_CONNECTED &&
           PoseClientMatches(&poseService.clients[n], ent);
}

void PoseResetClocks(g_vkrPoseClient_t* slot, uint32_t time)
{
    BG_VKRPoseClockReset(&slot->clocks[0], slot->generation, time);
    BG_VKRPoseClockReset(&slot->clocks[1], slot->generation, time);
}

// Numbers events and samples from one counter, so the two rings can be ordered against each other;
// 0 marks an unused entry. If the counter is exhausted, both rings are emptied and a new
// generation begins, as old and new numbers could not be compared.
uint64_t PoseSequence(g_vkrPoseClient_t* slot)
{
    if (slot->sequence == 0xFFFFFFFFFFFFFFFFull)
    {
        slot->eventHead = slot->eventCount = slot->historyHead = slot->historyCount = 0;
        slot->sequence = 0;
        slot->generation = G_VKRPoseNextGeneration();
        memset(slot->events, 0, sizeof(slot->events));
        memset(slot->history, 0, sizeof(slot->history));
        for (int c = 0; c < 2; c++)
        {
            BG_VKRPoseClockReset(&slot->clocks[c], slot->generation, slot->clocks[c].time);
            slot->acceptedEpoch[c] = 0;
            slot->context[c] = 0;
        }
    }
    return ++slot->sequence;
}

void PoseInvalidate(g_vkrPoseClient_t* slot, int channel)
{
    slot->clocks[channel].valid = 0;
    slot->context[channel] = 0;
}

const g_vkrPoseCharacter_t* PoseSlotCharacter(const g_vkrPoseClient_t* slot)
{
    if (slot->character < 0 || (uint32_t)slot->character >= poseService.stats.characters)
        return nullptr;
    return &poseService.characters[slot->character];
}

// Starts a channel's clock on a newly assigned animation. It refuses assignments made during a
// rewind, a model other than the slot's, and animations that registration found unusable; the
// caller then invalidates the clock.
bool PoseAccept(g_vkrPoseClient_t* slot, int channel, animModelInfo_t* model, int animation,
                int context, uint32_t commandTime)
{
    const g_vkrPoseCharacter_t* rec = PoseSlotCharacter(slot);
    if (!rec || !rec->ready || rec->model != model || context == CONTEXT_REWIND)
        return false;
    const int index = animation & ~G_VKR_POSE_TOGGLE;
    if (animation < 0 || index >= model->numAnimations || index >= rec->animationCount)
        return false;
    const int skeletonIndex = rec->animationModels[index];
    const animation_t* anim = model->animations[index];
    if (skeletonIndex < 0 || !anim)
        return false;
    // Looked up by name with no loader, so no file is read here. The address check confirms that
    // the name still leads to the entry the index points to.
    const vkrPoseSkeleton_t* skeleton = nullptr;
    if (VKR_PoseRegistrySkeleton(&poseService.registry,
                                 poseService.registry.skeletons[skeletonIndex].name, nullptr,
                                 nullptr, &skeleton) != VKR_POSE_OK ||
        skeleton != &poseService.registry.skeletons[skeletonIndex].model)
        return false;
    vkrPoseClockClip_t clip;
    G_VKRPoseClockClip(anim, skeletonIndex, &clip);
    if (!G_VKRPoseClipFits(&clip, skeleton))
        return false;
    // The clock gets the number with its toggle bit, which lets G_VKRPoseCapture compare it
    // directly with the player state.
    if (!BG_VKRPoseClockAssign(&slot->clocks[channel], slot->generation, animation, &clip,
                               commandTime))
        return false;
    slot->clocks[channel].epoch = slot->acceptedEpoch[channel];
    return true;
}

void PoseRecordEvent(g_vkrPoseClient_t* slot, int channel, int previous, int animation, int context,
                     uint32_t commandTime)
{
    // Taken before the ring is examined, because an exhausted counter empties it.
    const uint64_t sequence = PoseSequence(slot);
    if (slot->eventCount >= G_VKR_POSE_EVENTS)
    {
        // A sample older than the overwritten event can no longer be brought forward correctly, so
        // it is retired. If event 50 is dropped, sample 49 gets sequence 0 and sample 51 stays
        // usable.
        const uint64_t dropped = slot->events[slot->eventHead].sequence;
        for (uint32_t h = 0; h < G_VKR_POSE_HISTORY; h++)
            if (slot->history[h].sequence < dropped)
                slot->history[h].sequence = 0;
        poseService.stats.eventsDropped++;
    }
    else
    {
        slot->eventCount++;
    }
    g_vkrPoseEvent_t* e = &slot->events[slot->eventHead];
    memset(e, 0, sizeof(*e));
    e->sequence = sequence;
    e->commandTime = commandTime;
    e->receiptTime = (uint32_t)level.time;
    e->acceptedEpoch = slot->acceptedEpoch[channel];
    e->channel = channel;
    e->previous = previous;
    e->animation = animation;
    e->context = context;
    e->clock = slot->clocks[channel];
    slot->eventHead = (slot->eventHead + 1) % G_VKR_POSE_EVENTS;
}

void PoseWriteSample(g_vkrPoseClient_t* slot, gentity_t* ent)
{
    const playerState_t* ps = &ent->client->ps;
    g_vkrPoseHistory_t* newest =
        slot->historyCount
            ? &slot->history[(slot->historyHead + G_VKR_POSE_HISTORY - 1) % G_VKR_POSE_HISTORY]
            : nullptr;
    g_vkrPoseHistory_t* h;
    // A second capture for the same command and server time replaces the newest sample. One that
    // was retired with sequence 0 is not reused.
    if (newest && newest->sequence != 0 && newest->commandTime == (uint32_t)ps->commandTime &&
        newest->receiptTime == (uint32_t)level.time)
    {
        h = newest;
    }
    else
    {
        h = &slot->history[slot->historyHead];
        if (slot->historyCount >= G_VKR_POSE_HISTORY)
            poseService.stats.samplesDropped++;
        else
            slot->historyCount++;
        slot->historyHead = (slot->historyHead + 1) % G_VKR_POSE_HISTORY;
    }
    memset(h, 0, sizeof(*h));
    // A replaced sample gets a new number as well, so events already contained in its clocks are
    // not applied to it again. The generation is read afterwards because this call can change it.
    h->sequence = PoseSequence(slot);
    h->generation = slot->generation;
    h->clientNum = PoseClientNumber(ent);
    h->character = slot->character;
    h->commandTime = (uint32_t)ps->commandTime;
    h->receiptTime = (uint32_t)level.time;
    h->eFlags = ps->eFlags;
    h->pmFlags = ps->pm_flags;
    h->weaponFlags = ps->stats[8];
    h->weapon = ps->weapon;
    h->lean = ps->leanf;
    VectorCopy(ps->origin, h->origin);
    VectorCopy(ps->viewangles, h->viewangles);
    VectorCopy(ps->velocity, h->velocity);
    h->animation[0] = ps->legsAnim;
    h->animation[1] = ps->torsoAnim;
    for (int c = 0; c < 2; c++)
    {
        h->clocks[c] = slot->clocks[c];
        h->context[c] = slot->context[c];
        h->acceptedEpoch[c] = slot->acceptedEpoch[c];
        h->acceptedCommandTime[c] = slot->acceptedCommandTime[c];
        h->acceptedReceiptTime[c] = slot->acceptedReceiptTime[c];
    }
}

} // namespace

kboolean G_VKRPoseRewound(gentity_t* ent)
{
    return (ent && ent->client && ent->client->vkrRewind.active) ? ktrue : kfalse;
}

// Returns the client's slot and rebuilds a stale one on the way. The second match is needed
// because the reset does nothing during a rewind, in which case the caller gets null.
g_vkrPoseClient_t* G_VKRPoseClientSlot(gentity_t* ent)
{
    const int n = PoseClientNumber(ent);
    if (n < 0 || !poseService.stats.initialized || !ent->inuse || !ent->client ||
        ent->client->pers.connected != CON_CONNECTED)
        return nullptr;
    g_vkrPoseClient_t* slot = &poseService.clients[n];
    if (!PoseClientMatches(slot, ent))
        G_VKRPoseResetClient(ent);
    return PoseClientMatches(slot, ent) ? slot : nullptr;
}

void G_VKRPoseResetClient(gentity_t* ent)
{
    const int n = PoseClientNumber(ent);
    if (n < 0 || !poseService.stats.initialized || !ent->client || G_VKRPoseRewound(ent))
        return;
    g_vkrPoseClient_t* slot = &poseService.clients[n];
    memset(slot, 0, sizeof(*slot));
    // The new generation makes G_VKRPoseEvaluate refuse queries that were answered before the
    // reset.
    slot->generation = G_VKRPoseNextGeneration();
    slot->occupied = 1;
    slot->characterPointer = ent->client->pers.character;
    // Can be -1 for an unregistered character; the slot still exists, but its assignments are
    // rejected.
    slot->character = G_VKRPoseCharacterIndex(slot->characterPointer);
    slot->connectTime = ent->client->pers.connectTime;
    slot->spawnCount = ent->client->ps.persistant[PERS_SPAWN_COUNT];
    PoseResetClocks(slot, (uint32_t)ent->client->ps.commandTime);
}

void G_VKRPoseCharacterChanged(gclient_t* client)
{
    for (int i = 0; i < MAX_CLIENTS; i++)
        if (g_entities[i].client == client)
        {
            G_VKRPoseResetClient(&g_entities[i]);
            return;
        }
}

// Called for each animation the movement code sets. Legs use channel 0 and torso channel 1; other
// body parts are ignored.
void G_VKRPoseAnimationAssigned(playerState_t* ps, animModelInfo_t* model, animBodyPart_t part,
                                int previous, int animation)
{
    if (!ps || (part != ANIM_BP_LEGS && part != ANIM_BP_TORSO) || ps->clientNum < 0 ||
        ps->clientNum >= MAX_CLIENTS)
        return;
    gentity_t* ent = &g_entities[ps->clientNum];
    // A copy of a player state carries a valid client number too, so the address decides whether
    // this is the entity's own state.
    if (!ent->client || &ent->client->ps != ps)
        return;
    g_vkrPoseClient_t* slot = G_VKRPoseClientSlot(ent);
    if (!slot)
        return;
    const int channel = part == ANIM_BP_LEGS ? 0 : 1;
    const bool rewound = G_VKRPoseRewound(ent);
    const int context = rewound           ? CONTEXT_REWIND
                        : slot->inCommand ? CONTEXT_COMMAND
                                          : CONTEXT_OUTSIDE;
    poseService.stats.accepted++; // every assignment seen, before its checks
    if (++slot->acceptedEpoch[channel] == 0)
    {
        if (rewound)
        {
            // The epoch counter wrapped, but a reset is refused during a rewind. Giving up the
            // slot instead makes the first lookup after the rewind rebuild it.
            slot->occupied = 0;
            slot->clocks[channel].valid = 0;
            return;
        }
        G_VKRPoseResetClient(ent);
        slot->acceptedEpoch[channel] = 1;
    }
    const uint32_t commandTime = (uint32_t)ps->commandTime;
    // A rejected assignment is still recorded below with its invalid clock. A query for that time
    // then finds no valid phase, where it would otherwise continue the animation before it.
    if (!PoseAccept(slot, channel, model, animation, context, commandTime))
    {
        slot->clocks[channel].valid = 0;
        poseService.stats.rejected++;
    }
    slot->context[channel] = context;
    slot->acceptedCommandTime[channel] = commandTime;
    slot->acceptedReceiptTime[channel] = (uint32_t)level.time;
    PoseRecordEvent(slot, channel, previous, animation, context, commandTime);
}

// Marks assignments from here to G_VKRPoseEndCommand as made by a player command; just these can
// produce the phases G_VKRPoseEvaluate accepts. The return value is null in every case.
void* G_VKRPoseBeginCommand(gentity_t* ent)
{
    g_vkrPoseClient_t* slot = G_VKRPoseClientSlot(ent);
    if (slot && !G_VKRPoseRewound(ent))
        slot->inCommand = 1;
    return nullptr;
}

void G_VKRPoseEndCommand(gentity_t* ent)
{
    g_vkrPoseClient_t* slot = G_VKRPoseClientSlot(ent);
    if (!slot)
        return;
    // Cleared before the rewind test, so the mark does not outlast the command when a rewind is
    // active.
    slot->inCommand = 0;
    if (G_VKRPoseRewound(ent))
        return;
    // The clocks are brought to the command's time before the sample copies them. One that cannot
    // advance is invalidated.
    for (int c = 0; c < 2; c++)
        if (slot->clocks[c].valid &&
            !BG_VKRPoseClockAdvance(&slot->clocks[c], (uint32_t)ent->client->ps.commandTime))
            PoseInvalidate(slot, c);
    G_VKRPoseCapture(ent);
}

void G_VKRPoseCapture(gentity_t* ent)
{
    g_vkrPoseClient_t* slot = G_VKRPoseClientSlot(ent);
    if (!slot)
        return;
    if (G_VKRPoseRewound(ent))
    {
        poseService.stats.rewindSkipped++;
        return;
    }
    const int current[2] = {ent->client->ps.legsAnim, ent->client->ps.torsoAnim};
    // Catches an animation that was changed without the callback: the clock would be timing
    // something the player no longer plays.
    for (int c = 0; c < 2; c++)
        if (slot->clocks[c].valid && slot->clocks[c].animation != current[c])
            PoseInvalidate(slot, c);
    PoseWriteSample(slot, ent);
}

void G_VKRPoseResetHistory(gentity_t* ent)
{
    g_vkrPoseClient_t* slot = G_VKRPoseClientSlot(ent);
    if (!slot || G_VKRPoseRewound(ent))
        return;
    memset(slot->history, 0, sizeof(slot->history));
    slot->historyHead = slot->historyCount = 0;
    // Gives queries a sample to start from at once. The counter and the events are kept, but the
    // new sample's higher number keeps older events from being applied to it.
    G_VKRPoseCapture(ent);
}

// Answers a past pose from the newest sample not later than either limit, then applies the newest
// later event per channel. With a sample at 1000 and an event at 1020, asking for 1030 runs the
// event's clock and asking for 1010 the sample's. The receipt ceiling leaves out data the server
// received after it.
int G_VKRPoseQuery(int clientNum, uint32_t commandTime, uint32_t receiptCeiling,
                   g_vkrPoseQuery_t* out)
{
    if (!out)
        return 0;
    memset(out, 0, sizeof(*out));
    if (clientNum < 0 || clientNum >= MAX_CLIENTS || !poseService.stats.initialized)
        return 0;
    const g_vkrPoseClient_t* slot = &poseService.clients[clientNum];
    if (!slot->occupied || !PoseClientPresent(clientNum))
        return 0;
    const g_vkrPoseHistory_t* base = nullptr;
    for (uint32_t i = 0; i < G_VKR_POSE_HISTORY; i++)
    {
        const g_vkrPoseHistory_t* h = &slot->history[i];
        if (!h->sequence || h->generation != slot->generation ||
            VKR_PoseTimeBefore(receiptCeiling, h->receiptTime) ||
            VKR_PoseTimeBefore(commandTime, h->commandTime))
            continue;
        if (!base || h->sequence > base->sequence)
            base = h;
    }
    if (!base)
        return 0;
    // A time beyond the player's last command is refused instead of extrapolated.
    if (VKR_PoseTimeBefore((uint32_t)g_entities[clientNum].client->ps.commandTime, commandTime))
        return 0;
    out->history = *base;
    for (int c = 0; c < 2; c++)
    {
        const g_vkrPoseEvent_t* best = nullptr;
        for (uint32_t i = 0; i < slot->eventCount && i < G_VKR_POSE_EVENTS; i++)
        {
            const g_vkrPoseEvent_t* e = &slot->events[i];
            // Events numbered up to the sample's own number are already part of its clocks.
            if (e->channel != c || e->sequence <= base->sequence ||
                VKR_PoseTimeBefore(receiptCeiling, e->receiptTime) ||
                VKR_PoseTimeBefore(commandTime, e->commandTime))
                continue;
            if (!best || e->sequence > best->sequence)
                best = e;
        }
        if (best)
        {
            // Replaces the animation state alone; origin, angles and velocity remain those of the
            // sample.
            out->history.clocks[c] = best->clock;
            out->history.context[c] = best->context;
            out->history.acceptedEpoch[c] = best->acceptedEpoch;
            out->history.animation[c] = best->animation;
            out->history.acceptedCommandTime[c] = best->commandTime;
            out->history.acceptedReceiptTime[c] = best->receiptTime;
        }
        // A channel's bit is set when its clock could be sampled and the assignment came from a
        // command. The query returns 1 even with no bit set, so callers must look at the mask.
        if (BG_VKRPoseClockSample(&out->history.clocks[c], commandTime, &out->channel[c]) &&
            out->history.context[c] == CONTEXT_COMMAND)
            out->commandPhaseMask |= 1u << c;
    }
    return 1;
}

// Turns a query into a posed skeleton, using the sample's origin and the caller's axes. Both mask
// bits must be set (1 + 2 = 3), and the slot must still have the generation it had when queried.
int G_VKRPoseEvaluate(const g_vkrPoseQuery_t* query, const float bodyAxis[3][3],
                      const float torsoAxis[3][3], int mode, vkrPoseResult_t* out)
{
    if (!out)
        return 0;
    memset(out, 0, sizeof(*out));
    if (!query || !bodyAxis || !torsoAxis || query->commandPhaseMask != 3 ||
        !poseService.stats.initialized)
        return 0;
    const int n = query->history.clientNum;
    if (n < 0 || n >= MAX_CLIENTS)
        return 0;
    const g_vkrPoseClient_t* slot = &poseService.clients[n];
    if (query->history.character < 0 ||
        (uint32_t)query->history.character >= poseService.stats.characters || !slot->occupied ||
        !PoseClientPresent(n) || slot->generation != query->history.generation)
        return 0;
    const g_vkrPoseCharacter_t* rec = &poseService.characters[query->history.character];
    if (!rec->ready)
        return 0;
    const vkrPoseClockSample_t* legs = &query->channel[0];
    const vkrPoseClockSample_t* torso = &query->channel[1];
    if (legs->model < 0 || (uint32_t)legs->model >= poseService.registry.skeletonCount ||
        torso->model < 0 || (uint32_t)torso->model >= poseService.registry.skeletonCount)
        return 0;
    vkrPoseInput_t input;
    memset(&input, 0, sizeof(input));
    const vkrPoseSkeleton_t* legsSkeleton = &poseService.registry.skeletons[legs->model].model;
    const vkrPoseSkeleton_t* torsoSkeleton = &poseService.registry.skeletons[torso->model].model;
    // Old and current frame come from the same skeleton, so the blend by backlerp stays within one
    // animation file; legs and torso may use different ones.
    input.legs = {legsSkeleton, legsSkeleton, (uint32_t)legs->frame, (uint32_t)legs->oldFrame,
                  legs->backlerp};
    input.torso = {torsoSkeleton, torsoSkeleton, (uint32_t)torso->frame, (uint32_t)torso->oldFrame,
                   torso->backlerp};
    VectorCopy(query->history.origin, input.origin);
    memcpy(input.axis, bodyAxis, sizeof(input.axis));
    memcpy(input.torsoAxis, torsoAxis, sizeof(input.torsoAxis));
    input.mode = mode;
    vkrPoseAttachment_t attachment;
    if (VKR_PosePrepareAttachment(&attachment, rec->mesh, legsSkeleton) != VKR_POSE_OK)
        return 0;
    return VKR_PoseEvaluate(&poseService.math, &attachment, &input, out) == VKR_POSE_OK;
}
