// The server's pose service, characters and assets: the held asset files, the
// skeleton, tag, body-mesh and head registries and one record per registered
// character with its usable animations, move speeds and asset identity.
#include "g_vkr_pose_local.h"

#include <cstdlib>
#include <cstring>

#include "bg_vkr_pose_character.h"

// Shared with g_vkr_pose_clients.cpp, which reads the registries and character records filled here
// and keeps its client slots in the same object.
g_vkrPoseService_t poseService;

namespace
{

// One accepted asset file. The table owns bytes, which PoseLoad allocated and PoseFreeAll
// releases; path is in the normalised form of PosePath, so a plain strcmp finds it.
typedef struct
{
    char path[64];
    unsigned char* bytes;
    size_t size;
    uint64_t fingerprint;
} g_vkrPoseBuffer_t;

typedef struct
{
    vkrPoseAttachment_t attachment;
    vkrPoseInput_t input;
} g_vkrPoseFeet_t;

// Limit for all held files together, 8 MiB, and therefore also for a single one.
constexpr size_t POSE_HELD_BYTES = 8388608;
// Total number of frames that may be measured for one character, over all its animations.
constexpr int POSE_SPEED_BUDGET = 32768;
constexpr int POSE_SPEED_DECLARED_MAX = 8192;
constexpr int ANCHOR_FOOT_LEFT = 5;
constexpr int ANCHOR_FOOT_RIGHT = 6;

g_vkrPoseBuffer_t poseBuffers[G_VKR_POSE_BUFFERS];
int poseBufferCount;
// At most one file is read but not yet accepted. It belongs to neither the table nor the
// registry's caller until PoseFinishLoad moves it into the table or frees it.
unsigned char* pendingBuffer;
size_t pendingSize;
char pendingPath[64];
g_vkrPoseFeet_t poseFeet;

// lower case, forward slashes, printable, relative and without "..": else false
bool PosePath(const char* in, char out[64])
{
    if (!in)
        return false;
    size_t n = 0;
    for (; in[n]; n++)
    {
        // Leaves room for the terminator, so the longest accepted path has 63 characters.
        if (n >= 63)
            return false;
        unsigned char c = (unsigned char)in[n];
        if (c < 32 || c > 126)
            return false;
        if (c >= 'A' && c <= 'Z')
            c = (unsigned char)(c - 'A' + 'a');
        if (c == '\\')
            c = '/';
        out[n] = (char)c;
    }
    out[n] = 0;
    // Tested on the converted text, so a leading backslash is caught as a slash too. An empty name
    // and one with a drive colon are refused.
    return n > 0 && out[0] != '/' && !strstr(out, "..") && !strchr(out, ':');
}

// 64-bit FNV-1a over the file's contents: each byte is mixed in before the multiplication, which
// wraps modulo 2^64. It identifies an asset's contents, but it is no cryptographic hash.
uint64_t PoseFnv64(const unsigned char* bytes, size_t size)
{
    uint64_t h = 0xcbf29ce484222325ull;
    for (size_t i = 0; i < size; i++)
    {
        h ^= bytes[i];
        h *= 0x100000001b3ull;
    }
    return h;
}

void PoseDropPending(void)
{
    free(pendingBuffer);
    pendingBuffer = nullptr;
    pendingSize = 0;
    pendingPath[0] = 0;
}

// Loader callback handed to the registries. A held file is answered from memory; a new one is read
// and left pending. Each registry call that is given this loader must be followed by
// PoseFinishLoad, or the next new file is refused.
int PoseLoad(void* user, const char* name, const unsigned char** bytes, size_t* size)
{
    (void)user;
    *bytes = nullptr;
    *size = 0;
    char path[64];
    if (!PosePath(name, path))
        return 0;
    for (int i = 0; i < poseBufferCount; i++)
        if (!strcmp(poseBuffers[i].path, path))
        {
            *bytes = poseBuffers[i].bytes;
            *size = poseBuffers[i].size;
            return 1;
        }
    if (poseBufferCount >= G_VKR_POSE_BUFFERS || pendingBuffer)
        return 0;
    fileHandle_t f = 0;
    const int length = trap_FS_FOpenFile(path, &f, FS_READ);
    if (!f)
        return 0;
    // The signed test comes first so that a negative length is not turned into a huge size. The
    // subtraction cannot wrap because the held total stays within the limit: with 8000000 bytes
    // held, 388608 fit and 388609 do not.
    if (length < 1 || (size_t)length > POSE_HELD_BYTES ||
        (size_t)length > POSE_HELD_BYTES - poseService.stats.ownedBytes)
    {
        trap_FS_FCloseFile(f);
        return 0;
    }
    unsigned char* block = (unsigned char*)malloc((size_t)length);
    if (!block)
    {
        trap_FS_FCloseFile(f);
        return 0;
    }
    trap_FS_Read(block, length, f);
    trap_FS_FCloseFile(f);
    pendingBuffer = block;
    pendingSize = (size_t)length;
    K_strncpyz(pendingPath, path, sizeof(pendingPath));
    *bytes = block;
    *size = pendingSize;
    return 1;
}

// Settles the pending file by the outcome of the registry call that asked for it: kept on success,
// freed on failure. With nothing pending, as when the file was already held, it does nothing.
void PoseFinishLoad(vkrPoseStatus_t status)
{
    if (!pendingBuffer)
        return;
    if (status != VKR_POSE_OK)
    {
        PoseDropPending();
        return;
    }
    // The slot exists because PoseLoad refuses to read a new file when the table is full.
    g_vkrPoseBuffer_t* b = &poseBuffers[poseBufferCount++];
    K_strncpyz(b->path, pendingPath, sizeof(b->path));
    b->bytes = pendingBuffer;
    b->size = pendingSize;
    b->fingerprint = PoseFnv64(pendingBuffer, pendingSize);
    poseService.stats.ownedBytes += pendingSize;
    pendingBuffer = nullptr;
    pendingSize = 0;
    pendingPath[0] = 0;
}

const g_vkrPoseBuffer_t* PoseHeld(const char* path)
{
    for (int i = 0; i < poseBufferCount; i++)
        if (!strcmp(poseBuffers[i].path, path))
            return &poseBuffers[i];
    return nullptr;
}

// Returns 0 for a path that is not held, so it must be asked after PoseFinishLoad has moved the
// file into the table.
uint64_t PoseFingerprint(const char* path)
{
    const g_vkrPoseBuffer_t* b = PoseHeld(path);
    return b ? b->fingerprint : 0;
}

const vkrPoseSkeleton_t* PoseModel(const char* name, bool load)
{
    char path[64];
    if (!PosePath(name, path))
        return nullptr;
    const vkrPoseSkeleton_t* skeleton = nullptr;
    // Without a loader the registry can answer just from what it already has.
    const vkrPoseStatus_t status = VKR_PoseRegistrySkeleton(
        &poseService.registry, path, load ? PoseLoad : nullptr, nullptr, &skeleton);
    PoseFinishLoad(status);
    return status == VKR_POSE_OK ? skeleton : nullptr;
}

// the registry index of a skeleton the registry handed out
int PoseSkeletonIndex(const vkrPoseSkeleton_t* skeleton)
{
    // Compares addresses, so a copy of a skeleton is not found and gives -1.
    for (uint32_t i = 0; i < poseService.registry.skeletonCount && i < VKR_POSE_MAX_SKELETONS; i++)
        if (&poseService.registry.skeletons[i].model == skeleton)
            return (int)i;
    return -1;
}

void PoseRefreshCounts(void)
{
    poseService.stats.models = poseService.registry.skeletonCount;
    poseService.stats.meshes = poseService.registry.meshCount;
}

void PoseFreeAll(void)
{
    for (int i = 0; i < poseBufferCount; i++)
        free(poseBuffers[i].bytes);
    memset(poseBuffers, 0, sizeof(poseBuffers));
    poseBufferCount = 0;
    PoseDropPending();
}

// Callback for the move speed measurement: poses the character at one frame and returns the left
// foot in out[0] and the right in out[1]. A negative frame or a failed evaluation returns 0.
int PoseFeetAt(void* user, int32_t frame, float out[2][3])
{
    g_vkrPoseFeet_t* feet = (g_vkrPoseFeet_t*)user;
    if (frame < 0)
        return 0;
    // Old and current frame are the same, so the pose is that exact frame with no blending between
    // neighbours.
    feet->input.legs.currentFrame = feet->input.legs.oldFrame = (uint32_t)frame;
    feet->input.torso.currentFrame = feet->input.torso.oldFrame = (uint32_t)frame;
    vkrPoseResult_t result;
    if (VKR_PoseEvaluate(&poseService.math, &feet->attachment, &feet->input, &result) !=
        VKR_POSE_OK)
        return 0;
    for (int k = 0; k < 3; k++)
    {
        out[0][k] = result.model[ANCHOR_FOOT_LEFT].origin[k];
        out[1][k] = result.model[ANCHOR_FOOT_RIGHT].origin[k];
    }
    return 1;
}

// Derives a speed from the feet's positions over the animation's frames. The animation must have a
// usable skeleton index. On failure speedReady stays 0, and G_VKRPoseClipMetadata then refuses the
// animation.
bool PoseMeasureSpeed(g_vkrPoseCharacter_t* rec, const animation_t* anim, int index)
{
    const vkrPoseSkeleton_t* skeleton =
        &poseService.registry.skeletons[rec->animationModels[index]].model;
    memset(&poseFeet, 0, sizeof(poseFeet));
    if (VKR_PosePrepareAttachment(&poseFeet.attachment, rec->mesh, skeleton) != VKR_POSE_OK)
        return false;
    vkrPoseInput_t* in = &poseFeet.input;
    in->legs.currentModel = in->legs.oldModel = skeleton;
    in->torso.currentModel = in->torso.oldModel = skeleton;
    // The block was zeroed above, so setting the diagonals gives identity axes, with the character
    // at the origin.
    for (int r = 0; r < 3; r++)
        in->axis[r][r] = in->torsoAxis[r][r] = 1;
    in->mode = VKR_POSE_MATH_OBSERVED_WINDOWS;
    int32_t speed = 0;
    if (!BG_VKRPosePresentationMoveSpeed(anim->firstFrame, anim->numFrames, anim->frameLerp,
                                         anim->flags & 1, PoseFeetAt, &poseFeet, &speed))
        return false;
    rec->moveSpeed[index] = speed;
    rec->speedReady[index] = 1;
    return true;
}

// Fills the speeds from the first source that applies: a finished character with the same model
// and an identical body mesh, the speed declared by the animation, or a measurement. rec->skin
// must already be set, since its bytes are compared.
void PoseResolveSpeeds(g_vkrPoseCharacter_t* rec)
{
    // The smallest 32-bit integer marks an animation whose speed is not resolved.
    for (int i = 0; i < G_VKR_POSE_ANIMATIONS; i++)
        rec->moveSpeed[i] = (int32_t)0x80000000u;
    memset(rec->speedReady, 0, sizeof(rec->speedReady));
    for (uint32_t c = 0; c < poseService.stats.characters; c++)
    {
        const g_vkrPoseCharacter_t* other = &poseService.characters[c];
        if (other == rec || !other->surfaceReady || other->model != rec->model || !other->skin)
            continue;
        if (other->skin->byteCount == rec->skin->byteCount &&
            !memcmp(other->skin->bytes, rec->skin->bytes, rec->skin->byteCount))
        {
            memcpy(rec->moveSpeed, other->moveSpeed, sizeof(rec->moveSpeed));
            memcpy(rec->speedReady, other->speedReady, sizeof(rec->speedReady));
            return;
        }
    }
    int budget = POSE_SPEED_BUDGET;
    for (int i = 0; i < rec->animationCount; i++)
    {
        const animation_t* anim = rec->model->animations[i];
        if (!anim || rec->animationModels[i] < 0)
            continue;
        // A speed of 0 or more counts as declared and is not measured, even when it is too large:
        // 8192 is taken, 8193 leaves the animation unresolved.
        if (anim->moveSpeed >= 0)
        {
            if (anim->moveSpeed <= POSE_SPEED_DECLARED_MAX)
            {
                rec->moveSpeed[i] = anim->moveSpeed;
                rec->speedReady[i] = 1;
            }
            continue;
        }
        // An animation that does not fit is skipped, not the rest: after 30000 frames 2768 remain,
        // so one of 3000 frames is passed over and a later one of 2000 is still measured.
        if (anim->numFrames < 0 || anim->numFrames > budget)
            continue;
        // Charged before measuring, so an animation that fails to measure uses up budget too.
        budget -= anim->numFrames;
        PoseMeasureSpeed(rec, anim, i);
    }
}

bool SamePaths(const g_vkrPoseAssetInfo_t* a, const g_vkrPoseAssetInfo_t* b)
{
    return !strcmp(a->characterFile, b->characterFile) && !strcmp(a->mesh, b->mesh) &&
           !strcmp(a->hudhead, b->hudhead) && !strcmp(a->animationGroup, b->animationGroup) &&
           !strcmp(a->animationScript, b->animationScript);
}

// Adds body mesh, head, speeds and asset identity to a record that is already ready. An early
// return leaves surfaceReady at 0: asset info and clip metadata are then refused, while the record
// can still be used for poses.
void PoseRegisterSurfaces(g_vkrPoseCharacter_t* rec, const bg_characterDef_t* definition)
{
    if (!rec->ready)
        return;
    g_vkrPoseAssetInfo_t info;
    memset(&info, 0, sizeof(info));
    char defGroup[64], defScript[64];
    if (!PosePath(rec->character->characterFile, info.characterFile) ||
        !PosePath(definition->mesh, info.mesh) || !PosePath(definition->hudhead, info.hudhead) ||
        !PosePath(rec->model->animationGroup, info.animationGroup) ||
        !PosePath(rec->model->animationScript, info.animationScript) ||
        !PosePath(definition->animationGroup, defGroup) ||
        !PosePath(definition->animationScript, defScript))
        return;
    // The definition must name the same animation group and script as the loaded model, or the
    // identity would describe files the animations did not come from.
    if (strcmp(defGroup, info.animationGroup) || strcmp(defScript, info.animationScript))
        return;
    const uint32_t raw = BG_VKRPosePresentationProfile(rec->character, definition);
    if (!raw)
        return;
    const vkrPoseSkeleton_t* skeleton = nullptr;
    // The first usable animation supplies the skeleton against which the body mesh is loaded.
    for (int i = 0; i < rec->animationCount && !skeleton; i++)
        if (rec->animationModels[i] >= 0)
            skeleton = &poseService.registry.skeletons[rec->animationModels[i]].model;
    if (!skeleton)
        return;
    const vkrPoseSkinMesh_t* body = nullptr;
    vkrPoseStatus_t status = VKR_PoseSurfaceRegistryBody(&poseService.surfaces, info.mesh, skeleton,
                                                         PoseLoad, nullptr, &body);
    // Has to run before the head is requested, since there is room for one pending file.
    PoseFinishLoad(status);
    if (status != VKR_POSE_OK)
        return;
    const vkrPoseHeadMesh_t* head = nullptr;
    status =
        VKR_PoseSurfaceRegistryHead(&poseService.surfaces, info.hudhead, PoseLoad, nullptr, &head);
    PoseFinishLoad(status);
    if (status != VKR_POSE_OK || head->frameCount < 1)
        return;
    info.mapGeneration = poseService.stats.mapGeneration;
    info.bodyFingerprint = PoseFingerprint(info.mesh);
    info.headFingerprint = PoseFingerprint(info.hudhead);
    // Set before the speeds are resolved, which compares skin bytes with other characters.
    rec->skin = body;
    rec->head = head;
    PoseResolveSpeeds(rec);
    const uint32_t profile =
        BG_VKRPosePresentationSpeedProfile(raw, rec->moveSpeed, rec->animationCount);
    if (!profile)
        return;
    // One profile value must stand for one set of files. Two ready characters may share it if all
    // five paths agree; with different paths the newcomer is left without surfaces.
    for (uint32_t c = 0; c < poseService.stats.characters; c++)
    {
        const g_vkrPoseCharacter_t* other = &poseService.characters[c];
        if (other != rec && other->surfaceReady && other->assets.profile == profile &&
            !SamePaths(&other->assets, &info))
            return;
    }
    info.profile = profile;
    info.rawProfile = raw;
    rec->assets = info;
    // Set last, so a half-filled record is not taken for a finished one by the lookups or by
    // PoseResolveSpeeds.
    rec->surfaceReady = 1;
}

void PoseResetClientsOf(const bg_character_t* character)
{
    for (int i = 0; i < MAX_CLIENTS; i++)
    {
        const g_vkrPoseClient_t* slot = &poseService.clients[i];
        if (slot->occupied && slot->characterPointer == character)
            G_VKRPoseResetClient(&g_entities[i]);
    }
}

} // namespace

// Hands out numbers for both map generations and client slots. 0 is skipped, so zeroed memory does
// not match a live generation: after 0xFFFFFFFF comes 1.
uint32_t G_VKRPoseNextGeneration(void)
{
    const uint32_t g = poseService.generation;
    poseService.generation = (g == 0 || g == 0xFFFFFFFFu) ? 1 : g + 1;
    return poseService.generation;
}

g_vkrPoseCharacter_t* G_VKRPoseCharacterRecord(const bg_character_t* character)
{
    const int index = G_VKRPoseCharacterIndex(character);
    return index < 0 ? nullptr : &poseService.characters[index];
}

int G_VKRPoseCharacterIndex(const bg_character_t* character)
{
    if (!character)
        return -1;
    for (uint32_t i = 0; i < poseService.stats.characters && i < G_VKR_POSE_CHARACTERS; i++)
        if (poseService.characters[i].character == character)
            return (int)i;
    return -1;
}

// Copies the timing fields the clocks work with. Bit 4 of the flags becomes reversed; model is
// stored as given, and PoseAccept passes the skeleton's registry index for it.
void G_VKRPoseClockClip(const animation_t* anim, int model, vkrPoseClockClip_t* clip)
{
    memset(clip, 0, sizeof(*clip));
    clip->model = model;
    clip->firstFrame = anim->firstFrame;
    clip->numFrames = anim->numFrames;
    clip->loopFrames = anim->loopFrames;
    clip->frameLerp = anim->frameLerp;
    clip->initialLerp = anim->initialLerp;
    clip->reversed = (anim->flags & 4) ? 1 : 0;
}

kboolean G_VKRPoseClipFits(const vkrPoseClockClip_t* clip, const vkrPoseSkeleton_t* skeleton)
{
    int32_t low = 0, high = 0;
    if (!skeleton || !BG_VKRPoseClockFrameBounds(clip, &low, &high))
        return kfalse;
    // Frames count from 0, so a skeleton of 40 frames allows a highest frame of 39.
    return (high >= 0 && (uint32_t)high < skeleton->frameCount) ? ktrue : kfalse;
}

void G_VKRPoseInit(void)
{
    G_VKRPoseShutdown();
    memset(&poseService.stats, 0, sizeof(poseService.stats));
    // Taken after the stats are cleared, because the map generation is stored in them. If the math
    // setup fails, initialized stays 0 and registration, client slots and queries all refuse.
    poseService.stats.mapGeneration = G_VKRPoseNextGeneration();
    poseService.stats.initialized = VKR_PoseMathInit(&poseService.math) == VKR_POSE_OK ? 1u : 0u;
}

void G_VKRPoseShutdown(void)
{
    G_VKRPoseResetCharacters();
    poseService.stats.initialized = 0;
    // Unhooks the callback if it is the one from this service; another one installed there is left
    // alone.
    if (level.animScriptData.animationAssigned == G_VKRPoseAnimationAssigned)
        level.animScriptData.animationAssigned = nullptr;
}

// Frees the files and then re-initialises the registries and clears the records and client slots
// that refer to them. These steps belong together, since any one left out would leave pointers to
// old data.
void G_VKRPoseResetCharacters(void)
{
    PoseFreeAll();
    VKR_PoseRegistryInit(&poseService.registry);
    VKR_PoseSurfaceRegistryInit(&poseService.surfaces);
    memset(&poseService.scratch, 0, sizeof(poseService.scratch));
    memset(poseService.characters, 0, sizeof(poseService.characters));
    memset(poseService.clients, 0, sizeof(poseService.clients));
    poseService.stats.characters = 0;
    poseService.stats.models = 0;
    poseService.stats.meshes = 0;
    poseService.stats.ownedBytes = 0;
    poseService.stats.mapGeneration = G_VKRPoseNextGeneration();
}

// Succeeds when at least one animation is usable, whether or not the surfaces could be registered.
// Registering a character again rebuilds its record in place, so its index stays the same.
kboolean G_VKRPoseRegisterCharacter(bg_character_t* character, const bg_characterDef_t* definition)
{
    if (!character || !poseService.stats.initialized || !definition || !character->animModelInfo)
        return kfalse;
    g_vkrPoseCharacter_t* rec = G_VKRPoseCharacterRecord(character);
    if (!rec)
    {
        if (poseService.stats.characters >= G_VKR_POSE_CHARACTERS)
            return kfalse;
        rec = &poseService.characters[poseService.stats.characters++];
    }
    memset(rec, 0, sizeof(*rec));
    rec->character = character;
    rec->model = character->animModelInfo;
    memset(rec->animationModels, -1, sizeof(rec->animationModels));
    // Client slots of this character hold clocks from the earlier record. The reset looks the
    // character up again, so it must come after rec->character is set.
    PoseResetClientsOf(character);

    char meshPath[64];
    if (!PosePath(definition->mesh, meshPath))
        return kfalse;
    const vkrPoseMesh_t* mesh = nullptr;
    const vkrPoseStatus_t status =
        VKR_PoseRegistryMesh(&poseService.registry, meshPath, PoseLoad, nullptr, &mesh);
    PoseFinishLoad(status);
    PoseRefreshCounts();
    if (status != VKR_POSE_OK)
        return kfalse;
    const int count = rec->model->numAnimations;
    if (count < 1 || count > G_VKR_POSE_ANIMATIONS)
        return kfalse;
    rec->mesh = mesh;
    rec->animationCount = count;

    // An animation that fails a check keeps its -1 and its place, so indices still agree with the
    // model's own list.
    for (int i = 0; i < count; i++)
    {
        const animation_t* anim = rec->model->animations[i];
        if (!anim)
            continue;
        const vkrPoseSkeleton_t* skeleton = PoseModel(anim->mdxFileName, true);
        if (!skeleton)
            continue;
        vkrPoseClockClip_t clip;
        G_VKRPoseClockClip(anim, 0, &clip);
        if (!G_VKRPoseClipFits(&clip, skeleton))
            continue;
        // Prepared just to prove that mesh and skeleton go together; the result is dropped, and
        // G_VKRPoseEvaluate prepares its own.
        vkrPoseAttachment_t attachment;
        if (VKR_PosePrepareAttachment(&attachment, mesh, skeleton) != VKR_POSE_OK)
            continue;
        rec->animationModels[i] = (int8_t)PoseSkeletonIndex(skeleton);
        rec->usableAnimations++;
    }
    PoseRefreshCounts();
    rec->ready = rec->usableAnimations > 0 ? 1 : 0;
    if (rec->ready)
        PoseRegisterSurfaces(rec, definition);
    return rec->ready ? ktrue : kfalse;
}

void G_VKRPoseStats(g_vkrPoseStats_t* out)
{
    if (out)
        *out = poseService.stats;
}

int G_VKRPoseAssetInfo(const bg_character_t* character, g_vkrPoseAssetInfo_t* out)
{
    if (!out)
        return 0;
    memset(out, 0, sizeof(*out));
    const g_vkrPoseCharacter_t* rec = G_VKRPoseCharacterRecord(character);
    if (!rec || !poseService.stats.initialized || !rec->surfaceReady)
        return 0;
    *out = rec->assets;
    return 1;
}

int G_VKRPoseClipMetadata(const bg_character_t* character, int fullAnimation,
                          g_vkrPoseClipMetadata_t* out)
{
    if (!out)
        return 0;
    memset(out, 0, sizeof(*out));
    const g_vkrPoseCharacter_t* rec = G_VKRPoseCharacterRecord(character);
    if (!poseService.stats.initialized || fullAnimation < 0 || !rec || !rec->surfaceReady)
        return 0;
    // The toggle bit is removed to index the tables, while out->fullAnimation returns the number
    // as it was passed in.
    const int index = fullAnimation & ~G_VKR_POSE_TOGGLE;
    if (index >= rec->animationCount || rec->animationModels[index] < 0 || !rec->speedReady[index])
        return 0;
    const animation_t* anim = rec->model->animations[index];
    if (!anim || !PosePath(anim->mdxFileName, out->mdxFile))
    {
        // PosePath may have written part of a name before refusing it, so the output is zeroed
        // again.
        memset(out, 0, sizeof(*out));
        return 0;
    }
    out->fullAnimation = fullAnimation;
    out->firstFrame = anim->firstFrame;
    out->numFrames = anim->numFrames;
    out->loopFrames = anim->loopFrames;
    out->frameLerp = anim->frameLerp;
    out->initialLerp = anim->initialLerp;
    out->reversed = (anim->flags & 4) ? 1 : 0;
    out->moveSpeed = rec->moveSpeed[index];
    out->flags = anim->flags;
    out->movetype = anim->movetype;
    K_strncpyz(out->name, anim->name, sizeof(out->name));
    return 1;
}
