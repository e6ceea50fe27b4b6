// Presentation handshake, publication and query: the server tells clients
// which character profiles it presents, accepts their acknowledgements, writes
// every player's presented pose each frame into a ring of records (with the
// movers he stands on) and rebuilds a target's pose at a shot's time from them.
#include "g_combat.h"

#include <cstdio>
#include <cstring>

#include "bg_vkr_pose_origin.h"

namespace
{

// One published frame of one player: the query returned to callers plus what is needed to rebuild
// the origin later. A zeroed record means nothing is presented, so publication clears it first and
// sets flags as it learns more.
typedef struct
{
    g_vkrPresentationQuery_t query;
    vkrPosePresentationAxesInput_t input;
    // Milliseconds to the previous server frame as published. A neighbouring record counts as
    // adjacent up to step + 1, so 50 allows a gap of 51.
    uint32_t step;
    uint32_t slotGeneration;
    trajectory_t positionTrajectory;
    int32_t splinePath;
    int32_t groundEntityNum;
    // Index into presentationMovers, not a copy. The ring may have reused that entry since, so
    // PresentationRebuild compares its time and map before reading it.
    int32_t moverFrame;
    int32_t originValid;
    int32_t connectTime;
    int32_t spawnCount;
    // Asks for the boxes, provided the target is still in the life this record was made in.
    int32_t legacy;
    // Set when mesh detection was off at publication. The query tests it before legacy and answers
    // with the boxes without looking at the target's life.
    int32_t gateOff;
    int32_t position;
} presentationRecord_t;

// Ring of one client's records. head is the next index to write and count stops at the ring size;
// generation changes on a reset, and the query refuses a record stamped with another one.
typedef struct
{
    presentationRecord_t records[VKR_PRESENTATION_RING];
    uint32_t head;
    uint32_t count;
    uint32_t generation;
} presentationSlot_t;

// Mover states as they stood in one frame, shared by the players published in it. time and map
// identify the frame once the ring has wrapped.
typedef struct
{
    uint32_t time;
    uint32_t map;
    vkrPoseMoverState_t state[VKR_PRESENTATION_MOVERS];
    unsigned char present[VKR_PRESENTATION_MOVERS];
} presentationMoverFrame_t;

// Must stay zero: a new mover frame is cleared with memset, and that alone marks its entries as
// not yet looked at.
constexpr int MOVER_UNTRIED = 0;
constexpr int MOVER_CAPTURED = 1;
constexpr int MOVER_FAILED = 2;
constexpr int PRESENT_STEP_DEFAULT = 50;
constexpr int PRESENT_STEP_MAX = 100;
constexpr uint32_t PRESENT_STALE_MS = 100;
constexpr int PRESENT_TOGGLE = 0x200;
// Fills the upper half above a 16-bit code, so a published code is never zero and differs from a
// cleared field. Code 0x1234 goes out as 0xFFFF1234.
constexpr uint32_t PRESENT_CODE_MARK = 0xFFFF0000u;
constexpr int PRESENT_HOLDABLE_LEGS = 7;
constexpr int PRESENT_HOLDABLE_TORSO = 8;
constexpr int EF_TELEPORT_TOGGLE = 4;
constexpr int EF_PRESENT_DEAD = 0x40;
constexpr int EF_PRESENT_HIDDEN = 0x1000000;
constexpr int EF_PRESENT_MG = 0x20;
constexpr int EF_PRESENT_TAGGED = 0x8000;
constexpr int EF_PRESENT_BLOCKED = 0x400000;
constexpr int EFFECT_PRONE_BIT = 2;
constexpr int EFFECT_LADDER_BIT = 10;
constexpr int DISGUISE_BIT = 0x100;
constexpr int DISGUISE_NONE_CLASS = 7;
// Equals PRESENT_TOGGLE, so an animation index below this limit can never collide with the toggle
// bit.
constexpr int CHARACTER_ANIMATIONS_MAX = 512;

uint32_t presentationChallenges[MAX_CLIENTS];
// Digest each client last confirmed, 0 for none. A manifest change needs no clearing here, because
// the stored digest simply stops matching the new one.
uint32_t presentationAcknowledged[MAX_CLIENTS];
uint32_t presentationDigest;
char presentationManifest[VKR_POSE_MANIFEST_BYTES];
int presentationEnabled;
uint32_t presentationMap;
uint32_t presentationFrame;
int presentationFrameValid;
int presentationRegistered;
vmCvar_t presentationProtocol;
vmCvar_t presentationStep;
presentationSlot_t presentationSlots[MAX_CLIENTS];
presentationMoverFrame_t presentationMovers[VKR_PRESENTATION_RING];
uint32_t presentationMoverHead;

// Zero is skipped on wrap, so a reset slot never has the generation of a freshly cleared one: 0
// and 0xFFFFFFFF both give 1.
uint32_t NextGeneration(uint32_t g)
{
    return (g == 0 || g == 0xFFFFFFFFu) ? 1 : g + 1;
}

int PresentationIndex(gentity_t* ent)
{
    if (!ent)
        return -1;
    const long index = ent - g_entities;
    return (index >= 0 && index < MAX_CLIENTS) ? (int)index : -1;
}

void PresentationClearCodes(gentity_t* ent)
{
    ent->s.time = 0;
    ent->s.time2 = 0;
    if (ent->client)
    {
        ent->client->ps.holdable[PRESENT_HOLDABLE_LEGS] = 0;
        ent->client->ps.holdable[PRESENT_HOLDABLE_TORSO] = 0;
    }
}

// The generation is saved across the memset and moved on, so the slot comes back empty but
// distinguishable from its earlier use.
void PresentationResetSlot(int slot)
{
    presentationSlot_t* s = &presentationSlots[slot];
    const uint32_t generation = s->generation;
    memset(s, 0, sizeof(*s));
    s->generation = NextGeneration(generation);
}

// level-time difference to the previous frame as published to clients
int PresentationWireStep(void)
{
    // A step outside 1 to 100 ms is replaced by the default: 25 stays 25, while 0 or 150 becomes
    // 50.
    const int step = G_WrapTimeSince(level.time, level.previousTime);
    return (step >= 1 && step <= PRESENT_STEP_MAX) ? step : PRESENT_STEP_DEFAULT;
}

// Continues from the decimal counter kept in the cvar. Empty, non-numeric, zero or larger than
// 32-bit text falls back to a value mixed from the clock.
uint32_t PresentationChallengeSeed(void)
{
    char text[64];
    trap_Cvar_VariableStringBuffer("vkr_poseChallengeCounter", text, sizeof(text));
    uint64_t value = 0;
    bool valid = text[0] != 0;
    for (const char* p = text; *p && valid; p++)
    {
        if (*p < '0' || *p > '9')
        {
            valid = false;
            break;
        }
        value = value * 10 + (uint64_t)(*p - '0');
        // Checked after each digit, so the 64-bit value never grows past ten times the 32-bit
        // limit and cannot overflow.
        if (value > 0xFFFFFFFFu)
            valid = false;
    }
    if (valid && value != 0)
        return (uint32_t)value;
    ktime_t now;
    memset(&now, 0, sizeof(now));
    trap_RealTime(&now);
    // Not a true calendar count: leap days are ignored and the sum wraps at 32 bits. It only has
    // to vary between starts.
    const uint32_t seconds = (uint32_t)now.tm_year * 31536000u + (uint32_t)now.tm_yday * 86400u +
                             (uint32_t)now.tm_hour * 3600u + (uint32_t)now.tm_min * 60u +
                             (uint32_t)now.tm_sec;
    return seconds ^ (uint32_t)trap_Milliseconds();
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// eight lower-case hexadecimal digits
bool ParseHex8(const char* text, uint32_t* out)
{
    uint32_t value = 0;
    for (int i = 0; i < 8; i++)
    {
        // A terminating zero is no hex digit, so a short string ends the loop here before anything
        // beyond it is read.
        const int d = HexDigit(text[i]);
        if (d < 0)
            return false;
        value = value << 4 | (uint32_t)d;
    }
    *out = value;
    return true;
}

// "2:<digest>:<challenge>" and nothing more
bool ParseAcknowledgement(const char* text, uint32_t* digest, uint32_t* challenge)
{
    // The length is 1 + 1 + 8 + 1 + 8 = 19, which puts the digest at offset 2, the second colon at
    // 10 and the challenge at 11.
    if (!text || strlen(text) != 19 || text[0] != '2' || text[1] != ':' || text[10] != ':')
        return false;
    return ParseHex8(text + 2, digest) && ParseHex8(text + 11, challenge);
}

// Leaves challenges and acknowledgements alone: they belong to the connection, not to the map, and
// still count if the same digest is built again.
void PresentationClearAll(void)
{
    memset(presentationSlots, 0, sizeof(presentationSlots));
    memset(presentationMovers, 0, sizeof(presentationMovers));
    presentationManifest[0] = 0;
    presentationDigest = 0;
    presentationEnabled = 0;
    presentationMoverHead = 0;
}

void PresentationRegister(void)
{
    if (presentationRegistered)
        return;
    trap_Cvar_Register(&presentationProtocol, "vkr_poseProtocol", "2", 68);
    trap_Cvar_Register(&presentationStep, "vkr_poseStep", "50", 68);
    presentationRegistered = 1;
}

void PresentationManifestUpdate(void)
{
    uint32_t profiles[VKR_POSE_MANIFEST_MAX];
    char text[VKR_POSE_MANIFEST_BYTES];
    text[0] = 0;
    const int count = G_VKRPosePresentationProfiles(profiles, VKR_POSE_MANIFEST_MAX);
    // A failed profile list or manifest is treated as an empty one, which gives digest 0 and keeps
    // mesh detection off.
    if (count < 0 || !BG_VKRPosePresentationManifest(profiles, count, text, sizeof(text)))
        text[0] = 0;
    // Called once per frame, so the configstring is set only when the text has changed.
    if (!strcmp(text, presentationManifest))
        return;
    K_strncpyz(presentationManifest, text, sizeof(presentationManifest));
    presentationDigest = text[0] ? BG_VKRPosePresentationManifestDigest(text) : 0;
    trap_SetConfigstring(VKR_PRESENTATION_MANIFEST_CS, presentationManifest);
}

// One connected human without the current digest turns mesh detection off for all players. Bots
// and clients still connecting are not waited for, and a server with no humans passes.
bool PresentationAllAcknowledged(void)
{
    for (int i = 0; i < MAX_CLIENTS; i++)
    {
        gentity_t* e = &g_entities[i];
        if (!e->inuse || !e->client || e->client->pers.connected != CON_CONNECTED)
            continue;
        if (e->r.svFlags & SVF_BOT)
            continue;
        if (presentationAcknowledged[i] != presentationDigest)
            return false;
    }
    return true;
}

// Called for each published player but does its work once per level time. A new map generation
// drops all records first and is handled even if the time has not moved.
void PresentationFrameUpdate(void)
{
    g_vkrPoseStats_t stats;
    G_VKRPoseStats(&stats);
    if (stats.mapGeneration != presentationMap)
    {
        PresentationClearAll();
        presentationFrameValid = 0;
        presentationMap = stats.mapGeneration;
    }
    else if (presentationFrameValid && presentationFrame == (uint32_t)level.time)
    {
        return;
    }
    presentationFrame = (uint32_t)level.time;
    presentationFrameValid = 1;
    // The new mover frame is cleared before any player of this frame captures into it; records
    // made from now on store this head as their moverFrame.
    presentationMoverHead = (presentationMoverHead + 1) % VKR_PRESENTATION_RING;
    presentationMoverFrame_t* frame = &presentationMovers[presentationMoverHead];
    memset(frame, 0, sizeof(*frame));
    frame->time = (uint32_t)level.time;
    frame->map = presentationMap;

    PresentationRegister();
    trap_Cvar_Set("vkr_poseStep", va("%d", PresentationWireStep()));
    PresentationManifestUpdate();
    // The digest must be tested for zero separately: unacknowledged clients hold 0 as well and
    // would otherwise all appear to match.
    presentationEnabled =
        (stats.initialized && presentationDigest != 0 && PresentationAllAcknowledged()) ? 1 : 0;
}

// the lazily filled mover store of one frame
int PresentationMoverCapture(void* user, int32_t number, vkrPoseMoverState_t* out)
{
    presentationMoverFrame_t* frame = (presentationMoverFrame_t*)user;
    if (!frame || number < 0 || number >= VKR_PRESENTATION_MOVERS)
        return 0;
    if (frame->present[number] == MOVER_UNTRIED)
    {
        // Marked as failed before the attempt, so an entity is examined once per frame and later
        // players get the same answer, good or bad.
        frame->present[number] = MOVER_FAILED;
        gentity_t* e = &g_entities[number];
        if (e->inuse && e->s.number == number)
        {
            BG_VKRPoseMoverState(&e->s, &frame->state[number]);
            frame->present[number] = MOVER_CAPTURED;
        }
    }
    if (frame->present[number] != MOVER_CAPTURED)
        return 0;
    *out = frame->state[number];
    return 1;
}

// Unlike PresentationMoverCapture this never looks at the live entity, which has moved on by query
// time. A mover not captured at publication is reported as absent.
int PresentationMoverRead(void* user, int32_t number, vkrPoseMoverState_t* out)
{
    const presentationMoverFrame_t* frame = (const presentationMoverFrame_t*)user;
    if (!frame || number < 0 || number > VKR_POSE_MOVER_LAST)
        return 0;
    if (frame->present[number] != MOVER_CAPTURED)
        return 0;
    *out = frame->state[number];
    return 1;
}

const presentationRecord_t* PresentationLast(const presentationSlot_t* slot)
{
    if (slot->count == 0)
        return nullptr;
    // Adding the ring size before subtracting keeps the unsigned index valid: head 0 gives 63.
    return &slot->records[(slot->head + VKR_PRESENTATION_RING - 1) % VKR_PRESENTATION_RING];
}

// The name is later handed on as a C string, so a terminator must lie inside the array.
bool AnimationNamed(const animation_t* anim)
{
    return anim && memchr(anim->name, 0, sizeof(anim->name)) != nullptr;
}

const animation_t* PresentedAnimation(const animModelInfo_t* model, int number)
{
    // The toggle bit is removed before indexing: 0x205 selects animation 5.
    const int index = number & ~PRESENT_TOGGLE;
    if (index < 0 || index >= model->numAnimations)
        return nullptr;
    const animation_t* anim = model->animations[index];
    return AnimationNamed(anim) ? anim : nullptr;
}

void ClipOf(const animation_t* anim, vkrPosePresentationClip_t* clip)
{
    clip->firstFrame = anim->firstFrame;
    clip->numFrames = anim->numFrames;
    clip->loopFrames = anim->loopFrames;
    clip->frameLerp = anim->frameLerp;
    clip->initialLerp = anim->initialLerp;
    clip->reversed = (anim->flags & 4) ? 1 : 0;
}

bool PresentationEligible(gentity_t* ent)
{
    gclient_t* client = ent->client;
    if (!ent->inuse || !client || ent->s.eType != ET_PLAYER || ent->health <= 0)
        return false;
    if (client->pers.connected != CON_CONNECTED)
        return false;
    if (ent->s.eFlags & (EF_PRESENT_DEAD | EF_PRESENT_HIDDEN))
        return false;
    const int team = client->sess.sessionTeam;
    return team == TEAM_AXIS || team == TEAM_ALLIES;
}

// the character whose animations the others see; null when nothing is presented
const bg_character_t* PresentedCharacter(gentity_t* ent)
{
    if (ent->s.powerups & DISGUISE_BIT)
    {
        // The class sits in three bits above the disguise bit: powerups 0x500 has the disguise bit
        // set and gives class 2.
        const int cls = (ent->s.powerups >> 9) & 7;
        if (cls == DISGUISE_NONE_CLASS)
            return nullptr;
        // A disguised player is shown as a character of the opposing team, so his own character
        // would give the wrong mesh and animations.
        const int other = ent->client->sess.sessionTeam == TEAM_AXIS ? TEAM_ALLIES : TEAM_AXIS;
        return BG_GetCharacter(other, cls);
    }
    return ent->client->pers.character;
}

// the channel phases, codes and axes of a presented pose; false leaves mode 0
bool PresentationPose(gentity_t* ent, presentationRecord_t* rec, const presentationRecord_t* prev,
                      const g_vkrPosePresentationMetadata_t* meta)
{
    g_vkrPresentationQuery_t* q = &rec->query;
    const uint32_t now = (uint32_t)level.time;
    for (int c = 0; c < 2; c++)
    {
        // Channel 0 is the legs and 1 the torso. One unusable channel refuses the whole pose.
        if (meta->moveSpeed[c] < 0)
            return false;
        q->rateQ8[c] =
            (uint32_t)BG_VKRPosePresentationRate(q->mode, rec->input.velocity, meta->moveSpeed[c]);
        uint64_t phase = 0;
        // The phase runs on only if the last record shows the same accepted animation and is
        // recent enough; otherwise the clip starts at 0. With step 50, a record 50 ms old is
        // continued and one 60 ms old is not. A record from the future fails too, since the
        // unsigned difference becomes huge.
        if (prev && prev->query.mode == q->mode && prev->query.generation == q->generation &&
            prev->query.mapGeneration == q->mapGeneration && prev->query.profile == q->profile &&
            prev->query.acceptedEpoch[c] == q->acceptedEpoch[c] &&
            prev->query.animation[c] == q->animation[c] &&
            now - prev->query.sourceTime <= PRESENT_STALE_MS &&
            now - prev->query.sourceTime <= prev->step + 1)
        {
            vkrPoseCompactSample_t carried;
            if (!BG_VKRPoseCompactSample(&prev->query.clip[c], prev->query.code[c],
                                         prev->query.sourceTime, now, prev->query.rateQ8[c],
                                         &carried))
                return false;
            phase = carried.elapsedQ16;
        }
        if (!BG_VKRPoseCompactPack(&q->clip[c], phase, &q->code[c]))
            return false;
        // Sampled back from the packed code with no time elapsed, so the record holds the phase
        // that survives 16 bits rather than the finer one computed above.
        if (!BG_VKRPoseCompactSample(&q->clip[c], q->code[c], now, now, q->rateQ8[c],
                                     &q->channel[c]))
            return false;
    }
    if (!BG_VKRPosePresentationAxes(&rec->input, &q->axes))
        return false;
    // Written last, after everything that can fail, so a refused pose never leaves one channel's
    // code on the entity.
    ent->s.time = (int)(q->code[0] | PRESENT_CODE_MARK);
    ent->s.time2 = (int)(q->code[1] | PRESENT_CODE_MARK);
    ent->client->ps.holdable[PRESENT_HOLDABLE_LEGS] = ent->s.time;
    ent->client->ps.holdable[PRESENT_HOLDABLE_TORSO] = ent->s.time2;
    return true;
}

// presentation of a live, playing entity while mesh detection is on
void PresentationDescribe(gentity_t* ent, presentationRecord_t* rec,
                          const presentationRecord_t* prev)
{
    // Each early return below leaves mode at 0, which G_VKRPresentationPublish turns into a record
    // tested with the boxes.
    const bg_character_t* character = PresentedCharacter(ent);
    if (!character || !character->animModelInfo)
        return;
    const animModelInfo_t* model = character->animModelInfo;
    if (model->numAnimations < 1 || model->numAnimations > CHARACTER_ANIMATIONS_MAX)
        return;
    const animation_t* legs = PresentedAnimation(model, ent->s.legsAnim);
    const animation_t* torso = PresentedAnimation(model, ent->s.torsoAnim);
    if (!legs || !torso)
        return;
    const int mode = BG_VKRPosePresentationMode(legs->name, torso->name,
                                                (ent->s.effect1Time >> EFFECT_PRONE_BIT) & 1,
                                                (ent->s.effect1Time >> EFFECT_LADDER_BIT) & 1);
    if (mode == VKR_POSE_PRESENT_NONE)
    {
        rec->legacy = 1;
        return;
    }
    if (ent->s.eFlags & (EF_PRESENT_MG | EF_PRESENT_TAGGED | EF_PRESENT_BLOCKED))
        return;
    g_vkrPosePresentationMetadata_t meta;
    // The pose service's animations must be those on the entity now, toggle bit included;
    // otherwise its epochs describe another animation than the one sent.
    if (!G_VKRPosePresentationMetadata(ent, &meta) || meta.fullAnimation[0] != ent->s.legsAnim ||
        meta.fullAnimation[1] != ent->s.torsoAnim)
        return;

    g_vkrPresentationQuery_t* q = &rec->query;
    q->mode = mode;
    q->eFlags = ent->s.eFlags;
    q->generation = meta.generation;
    q->mapGeneration = meta.mapGeneration;
    q->acceptedEpoch[0] = meta.acceptedEpoch[0];
    q->acceptedEpoch[1] = meta.acceptedEpoch[1];
    q->profile = meta.profile;
    q->renderCharacter = meta.renderCharacter;
    q->animationCharacter = meta.animationCharacter;
    q->animation[0] = meta.fullAnimation[0];
    q->animation[1] = meta.fullAnimation[1];
    VectorCopy(ent->s.pos.trBase, q->origin);
    // Changes the entity itself, not the record. PresentationOriginCapture copies this trajectory
    // afterwards and so saves it with the velocity included.
    VectorCopy(ent->client->ps.velocity, ent->s.pos.trDelta);

    vkrPosePresentationAxesInput_t* in = &rec->input;
    in->mode = mode;
    VectorCopy(ent->s.apos.trBase, in->aim);
    float yaw = ent->s.angles2[1];
    // Undoes a negative angle stored as an unsigned byte: 250 becomes -6, while 128 and below are
    // left alone.
    if (yaw > 128 && yaw <= 255)
        yaw -= 256;
    in->movementYaw = yaw;
    VectorCopy(ent->client->ps.velocity, in->velocity);
    in->lean = ent->s.angles2[2];
    in->freelook[0] = ent->s.angles[0];
    in->freelook[1] = ent->s.angles[1];
    in->scale = g_newbbox.integer ? 1.25f : 1.0f;
    in->leanMode = g_leanmode.integer > 0 ? 1 : 0;
    ClipOf(legs, &q->clip[0]);
    ClipOf(torso, &q->clip[1]);

    if (!PresentationPose(ent, rec, prev, &meta))
    {
        // Mode 0 is what later steps test, so a partly filled query is disowned here and its codes
        // are withdrawn from record and entity alike.
        q->mode = 0;
        q->code[0] = q->code[1] = 0;
        PresentationClearCodes(ent);
    }
}

// Must run after PresentationDescribe, which decides the mode and may write the velocity into the
// trajectory copied here.
void PresentationOriginCapture(gentity_t* ent, presentationRecord_t* rec)
{
    rec->positionTrajectory = ent->s.pos;
    rec->splinePath = ent->s.effect2Time;
    rec->groundEntityNum = ent->s.groundEntityNum;
    rec->moverFrame = (int32_t)presentationMoverHead;
    rec->originValid = 1;
    if (rec->query.mode == 0 || !rec->position)
        return;
    const int ground = rec->groundEntityNum;
    // Ground outside this range is not followed as a mover; the record stays valid and uses the
    // trajectory alone.
    if (ground < 1 || ground > VKR_POSE_MOVER_LAST)
        return;
    presentationMoverFrame_t* frame = &presentationMovers[presentationMoverHead];
    vkrPoseMoverState_t state;
    if (!PresentationMoverCapture(frame, ground, &state))
    {
        rec->originValid = 0;
        return;
    }
    float origin[3], angles[3];
    // The resulting origin and angles are discarded. The call proves that the mover can be
    // evaluated and, through the callback, stores any other mover it asks for in this frame.
    if (state.type == ET_MOVER &&
        !BG_VKRPoseMoverEvaluate(ground, level.time, PresentationMoverCapture, frame, origin,
                                 angles))
        rec->originValid = 0;
}

void PresentationStore(int slotIndex, const presentationRecord_t* rec)
{
    presentationSlot_t* slot = &presentationSlots[slotIndex];
    const presentationRecord_t* last = PresentationLast(slot);
    // A second publication at the same level time replaces the first, so source times within a
    // slot stay distinct and the gap between neighbours is not zero.
    if (last && last->query.sourceTime == rec->query.sourceTime)
    {
        slot->records[(slot->head + VKR_PRESENTATION_RING - 1) % VKR_PRESENTATION_RING] = *rec;
        return;
    }
    slot->records[slot->head] = *rec;
    slot->head = (slot->head + 1) % VKR_PRESENTATION_RING;
    if (slot->count < VKR_PRESENTATION_RING)
        slot->count++;
}

// ---- query ----

bool PresentationSame(const presentationRecord_t* a, const presentationRecord_t* b)
{
    const g_vkrPresentationQuery_t* x = &a->query;
    const g_vkrPresentationQuery_t* y = &b->query;
    return x->mode != 0 && x->mode == y->mode && x->generation == y->generation &&
           x->mapGeneration == y->mapGeneration && x->profile == y->profile &&
           (x->eFlags & EF_TELEPORT_TOGGLE) == (y->eFlags & EF_TELEPORT_TOGGLE) &&
           x->renderCharacter == y->renderCharacter &&
           x->animationCharacter == y->animationCharacter && x->animation[0] == y->animation[0] &&
           x->animation[1] == y->animation[1];
}

// the longest a record stands for: 100 ms and one frame step plus 1 ms; a
// server set to fewer than 10 frames a second keeps its records for one of its
// frames, or every shot between two frames would pass through every player
uint32_t PresentationStaleLimit(uint32_t step)
{
    const int spacing = G_VKRPositionSpacing();
    // With a spacing of 125 ms the limit is 126. Otherwise step 50 gives 51, and step 100 is held
    // at 100.
    if (spacing > (int)PRESENT_STALE_MS)
        return (uint32_t)spacing + 1;
    return step + 1 < PRESENT_STALE_MS ? step + 1 : PRESENT_STALE_MS;
}

// a record from the target's present life: test him with the boxes
int PresentationSameLife(int clientNum, const presentationRecord_t* base)
{
    gentity_t* e = &g_entities[clientNum];
    if (!e->inuse || !e->client || e->client->pers.connected != CON_CONNECTED)
        return G_VKR_PRESENTATION_UNKNOWN;
    if (e->s.eType != ET_PLAYER || e->health <= 0)
        return G_VKR_PRESENTATION_UNKNOWN;
    if (e->client->pers.connectTime != base->connectTime)
        return G_VKR_PRESENTATION_UNKNOWN;
    return e->client->ps.persistant[PERS_SPAWN_COUNT] == base->spawnCount
               ? G_VKR_PRESENTATION_LEGACY
               : G_VKR_PRESENTATION_UNKNOWN;
}

// The record holds pointers to characters, so both are looked up again and the profile recomputed.
// When they differ, it combines the render profile with the animation's raw profile.
bool PresentationAssetsCurrent(int clientNum, const presentationRecord_t* base)
{
    uint32_t mapGeneration = 0, generation = 0;
    if (!G_VKRPosePresentationIdentity(&g_entities[clientNum], &mapGeneration, &generation))
        return false;
    const g_vkrPresentationQuery_t* q = &base->query;
    if (mapGeneration != q->mapGeneration || generation != q->generation || q->mode == 0)
        return false;
    g_vkrPoseAssetInfo_t render, animation;
    if (!G_VKRPoseAssetInfo(q->renderCharacter, &render) ||
        !G_VKRPoseAssetInfo(q->animationCharacter, &animation))
        return false;
    const uint32_t profile =
        q->renderCharacter == q->animationCharacter
            ? render.profile
            : BG_VKRPosePresentationPairProfile(render.profile, animation.rawProfile);
    return profile == q->profile;
}

void OriginStateOf(int clientNum, const presentationRecord_t* rec, vkrPoseOriginState_t* out)
{
    memset(out, 0, sizeof(*out));
    out->position = rec->positionTrajectory;
    out->number = clientNum;
    out->ground = rec->groundEntityNum;
    out->spline = rec->splinePath;
}

bool PresentationRebuild(int clientNum, const presentationRecord_t* base,
                         const presentationRecord_t* next, uint32_t serverTime,
                         const vkrPosePresentationAxesInput_t* input, g_vkrPresentationQuery_t* out)
{
    const uint32_t limit = base->step + 1;
    vkrPoseOriginState_t older, newer;
    OriginStateOf(clientNum, base, &older);
    bool haveNewer = false;
    // Looser than PresentationSame: a change of animation does not matter to the origin, so such a
    // record may still guide the movement. Another slot generation, a teleport or too wide a gap
    // rules it out.
    if (next && next->position && next->slotGeneration == base->slotGeneration &&
        next->query.mapGeneration == base->query.mapGeneration &&
        (next->query.eFlags & EF_TELEPORT_TOGGLE) == (base->query.eFlags & EF_TELEPORT_TOGGLE) &&
        next->query.sourceTime - base->query.sourceTime <= limit)
    {
        OriginStateOf(clientNum, next, &newer);
        haveNewer = true;
    }
    if (!base->originValid || base->moverFrame < 0 || base->moverFrame >= VKR_PRESENTATION_RING)
        return false;
    presentationMoverFrame_t* frame = &presentationMovers[base->moverFrame];
    // Detects a mover frame that was overwritten after the record was made; its movers would
    // belong to another time.
    if (frame->time != base->query.sourceTime || frame->map != base->query.mapGeneration)
        return false;
    const uint32_t nextTime = next ? next->query.sourceTime : 0;
    if (!BG_VKRPosePresentationOrigin(&older, haveNewer ? &newer : nullptr, base->query.sourceTime,
                                      nextTime, serverTime, PresentationMoverRead, frame,
                                      out->origin))
        return false;
    // out already holds the clips, codes and rates of the base record. Each phase is advanced from
    // the publication time to the shot's time.
    for (int c = 0; c < 2; c++)
        if (!BG_VKRPoseCompactSample(&out->clip[c], out->code[c], base->query.sourceTime,
                                     serverTime, out->rateQ8[c], &out->channel[c]))
            return false;
    return BG_VKRPosePresentationAxes(input, &out->axes) != 0;
}

} // namespace

// ---- handshake ----

void G_VKRPresentationConnect(int clientNum)
{
    if (clientNum < 0 || clientNum >= MAX_CLIENTS)
        return;
    vmCvar_t counter;
    trap_Cvar_Register(&counter, "vkr_poseChallengeCounter", "0", 64);
    // Read after the cvar is registered. The incremented value is stored back, so a counter of 41
    // gives this client 42 and the next one 43; the challenge itself is never 0.
    const uint32_t seed = PresentationChallengeSeed();
    const uint32_t challenge = (seed == 0 || seed == 0xFFFFFFFFu) ? 1 : seed + 1;
    trap_Cvar_Set("vkr_poseChallengeCounter", va("%u", challenge));
    presentationChallenges[clientNum] = challenge;
    presentationAcknowledged[clientNum] = 0;
    G_VKRPresentationResetClient(&g_entities[clientNum]);
}

void G_VKRPresentationUserinfo(int clientNum, const char* userinfo)
{
    if (clientNum < 0 || clientNum >= MAX_CLIENTS)
        return;
    // Any userinfo change withdraws the earlier acknowledgement first. If the new text lacks a
    // valid one, mesh detection goes off for everyone at the next frame update.
    presentationAcknowledged[clientNum] = 0;
    if (!userinfo)
        return;
    uint32_t digest = 0, challenge = 0;
    if (!ParseAcknowledgement(Info_ValueForKey(userinfo, "vkr_pose"), &digest, &challenge))
        return;
    // The challenge ties the answer to this connection. The digest is stored unchecked, since
    // PresentationAllAcknowledged compares it with the current manifest each frame.
    if (challenge != 0 && challenge == presentationChallenges[clientNum])
        presentationAcknowledged[clientNum] = digest;
}

unsigned G_VKRPresentationChallenge(int clientNum)
{
    if (clientNum < 0 || clientNum >= MAX_CLIENTS)
        return 0;
    return presentationChallenges[clientNum];
}

void G_VKRPresentationResetClient(gentity_t* ent)
{
    if (!ent)
        return;
    PresentationClearCodes(ent);
    const int slot = PresentationIndex(ent);
    if (slot >= 0)
        PresentationResetSlot(slot);
}

// Withdraws the published codes but keeps the records, so earlier times can still be queried;
// G_VKRPresentationResetClient drops both.
void G_VKRPresentationClear(gentity_t* ent)
{
    if (ent)
        PresentationClearCodes(ent);
}

void G_VKRPresentationReset(void)
{
    PresentationClearAll();
    presentationRegistered = 0;
    // Until the next publication, queries with a valid client number now answer with the boxes,
    // and that publication cannot take the early return for an unchanged time.
    presentationFrameValid = 0;
    presentationFrame = 0;
}

kboolean G_VKRPresentationEnabled(void)
{
    return presentationEnabled ? ktrue : kfalse;
}

// ---- publication ----

void G_VKRPresentationPublish(gentity_t* ent)
{
    const int slotIndex = PresentationIndex(ent);
    // Tested before the codes are cleared, so a call during a rewind changes neither the entity
    // nor the ring.
    if (slotIndex < 0 || !ent->client || ent->client->vkrRewind.active)
        return;
    PresentationClearCodes(ent);
    // Must come before the slot generation and previous record are read: on a new map it clears
    // every slot.
    PresentationFrameUpdate();

    presentationRecord_t rec;
    memset(&rec, 0, sizeof(rec));
    presentationSlot_t* slot = &presentationSlots[slotIndex];
    g_vkrPresentationQuery_t* q = &rec.query;
    q->mapGeneration = presentationMap;
    q->sourceTime = q->serverTime = (uint32_t)level.time;
    q->clientNum = slotIndex;
    rec.slotGeneration = slot->generation;
    rec.connectTime = ent->client->pers.connectTime;
    rec.spawnCount = ent->client->ps.persistant[PERS_SPAWN_COUNT];
    rec.step = (uint32_t)PresentationWireStep();
    if (ent->s.eType == ET_PLAYER && ent->health > 0)
    {
        rec.position = 1;
        VectorCopy(ent->s.pos.trBase, q->origin);
        q->eFlags = ent->s.eFlags;
    }
    const presentationRecord_t* prev = PresentationLast(slot);
    // Stored even while detection is off, so a later query for this time still gets the boxes
    // after detection has come on.
    if (!presentationEnabled)
    {
        rec.legacy = 1;
        rec.gateOff = 1;
    }
    else if (PresentationEligible(ent))
    {
        PresentationDescribe(ent, &rec, prev);
        // a pose that could not be presented is still tested with the boxes
        if (q->mode == 0)
            rec.legacy = 1;
    }
    PresentationOriginCapture(ent, &rec);
    // a presented pose whose ground cannot be followed: the boxes, not nothing
    if (q->mode != 0 && !rec.originValid)
        rec.legacy = 1;
    PresentationStore(slotIndex, &rec);
}

// ---- query ----

int G_VKRPresentationQuery(int clientNum, unsigned serverTime, unsigned receiptCeiling,
                           g_vkrPresentationQuery_t* out)
{
    if (!out)
        return G_VKR_PRESENTATION_UNKNOWN;
    memset(out, 0, sizeof(*out));
    if (clientNum < 0 || clientNum >= MAX_CLIENTS)
        return G_VKR_PRESENTATION_UNKNOWN;
    if (!presentationFrameValid)
        return G_VKR_PRESENTATION_LEGACY;
    // The shot's time may not lie beyond the ceiling, which bounds the records that may be used.
    if (VKR_PoseTimeBefore(receiptCeiling, serverTime))
        return G_VKR_PRESENTATION_UNKNOWN;
    g_vkrPoseStats_t stats;
    G_VKRPoseStats(&stats);
    const presentationSlot_t* slot = &presentationSlots[clientNum];
    if (slot->count == 0)
        return G_VKR_PRESENTATION_UNKNOWN;

    const presentationRecord_t* base = nullptr;
    const presentationRecord_t* next = nullptr;
    // Runs from newest to oldest. next is overwritten until base is found and so ends as the
    // record directly after it. With records at 1000, 1050 and 1100, time 1060 and ceiling 1100,
    // base is 1050 and next is 1100.
    for (uint32_t k = 0; k < slot->count; k++)
    {
        // Twice the ring size keeps the sum positive for every k: head 0 and k 63 give 64, which
        // wraps to index 0.
        const uint32_t index =
            (slot->head + 2 * VKR_PRESENTATION_RING - 1 - k) % VKR_PRESENTATION_RING;
        const presentationRecord_t* rec = &slot->records[index];
        if (VKR_PoseTimeBefore(receiptCeiling, rec->query.sourceTime))
            continue;
        if (VKR_PoseTimeBefore(serverTime, rec->query.sourceTime))
        {
            next = rec;
            continue;
        }
        base = rec;
        break;
    }
    if (!base)
        return G_VKR_PRESENTATION_UNKNOWN;
    if (base->query.mapGeneration != stats.mapGeneration ||
        base->slotGeneration != slot->generation)
        return G_VKR_PRESENTATION_UNKNOWN;
    // Cannot wrap, because base is not later than serverTime. In the example above it is 10,
    // within the limit of 51 for step 50.
    const uint32_t elapsed = serverTime - base->query.sourceTime;
    if (elapsed > PresentationStaleLimit(base->step))
        return G_VKR_PRESENTATION_UNKNOWN;
    if (base->gateOff)
        return G_VKR_PRESENTATION_LEGACY;
    if (base->legacy)
        return PresentationSameLife(clientNum, base);
    if (!PresentationAssetsCurrent(clientNum, base))
        return G_VKR_PRESENTATION_UNKNOWN;

    *out = base->query;
    out->serverTime = serverTime;
    vkrPosePresentationAxesInput_t input = base->input;
    if (next && PresentationSame(base, next))
    {
        const uint32_t gap = next->query.sourceTime - base->query.sourceTime;
        if (gap != 0 && gap <= base->step + 1)
        {
            // Always below 1, since next lies after serverTime: 10 of 50 ms gives 0.2. If blending
            // fails, the base input is used unchanged.
            const float fraction = (float)((double)elapsed / (double)gap);
            vkrPosePresentationAxesInput_t blended;
            if (BG_VKRPosePresentationInterpolate(&base->input, &next->input, fraction, &blended))
                input = blended;
        }
    }
    if (!base->position || !PresentationRebuild(clientNum, base, next, serverTime, &input, out))
    {
        // The copied record may be half rebuilt by now; clearing it keeps a caller from using a
        // mixed pose.
        memset(out, 0, sizeof(*out));
        return G_VKR_PRESENTATION_UNKNOWN;
    }
    return G_VKR_PRESENTATION_AFFECTED;
}
