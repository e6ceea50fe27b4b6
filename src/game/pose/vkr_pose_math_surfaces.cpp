// Skinnable body surfaces of an MDM file and the MD3 head, with their cache.
//
// The body reader leans on the whole-file validation of the tag reader and then
// only walks what it already checked; the head reader is a strict reader of its
// own. Body triangles are labelled legs or body by where their weight sits.
#include <cstring>

#include "vkr_pose_math_local.h"

namespace
{
// Turns body and head model bytes into surface tables that the skinning code can walk without
// parsing headers again. Vertex data stays in the caller's bytes and is reached through stored
// offsets, while triangle indices are copied and renumbered across the whole mesh. Loading a body
// first validates the file, then marks the leg bones and adds the surfaces in file order, since
// each one starts at the counts left by the one before. The registry functions wrap both loaders
// in name-keyed caches that share one budget of borrowed bytes, so the loaded bytes and the
// skeleton must live as long as the entries.
bool IsThigh(const char* name)
{
    return std::strcmp(name, "Bip01 L Thigh") == 0 || std::strcmp(name, "Bip01 R Thigh") == 0;
}

// Marks the bones that hang below a thigh; returns the number of thigh bones.
uint32_t MarkLegBones(const vkrPoseSkeleton_t* skeleton, bool leg[VKR_POSE_MAX_BONES])
{
    uint32_t thighs = 0;
    for (uint32_t b = 0; b < skeleton->boneCount; b++)
    {
        thighs += IsThigh(skeleton->bones[b].name);
        leg[b] = false;
        int32_t at = (int32_t)b;
        // the reader refused cycles, so the walk ends within boneCount steps
        for (uint32_t steps = 0; at != -1 && steps <= skeleton->boneCount; steps++)
        {
            if (IsThigh(skeleton->bones[at].name))
            {
                leg[b] = true;
                break;
            }
            at = skeleton->bones[at].parent;
        }
    }
    return thighs;
}

// Adds one vertex's weights to the caller's running sums without resetting them, so three calls
// give the totals for a triangle.
void AddCornerWeights(const unsigned char* data, size_t vertexOffset,
                      const bool leg[VKR_POSE_MAX_BONES], double* legWeight, double* otherWeight)
{
    const unsigned char* rec = data + vertexOffset;
    uint32_t weights = PoseU32(rec + 20);
    for (uint32_t w = 0; w < weights; w++)
    {
        const unsigned char* wr = rec + MDM_VERTEX_HEAD + w * MDM_WEIGHT;
        uint32_t bone = PoseU32(wr);
        double weight = PoseF32(wr + 4);
        if (bone < VKR_POSE_MAX_BONES && leg[bone])
            *legWeight += weight;
        else
            *otherWeight += weight;
    }
}

vkrPoseStatus_t AddSkinSurface(vkrPoseSkinMesh_t* out, const unsigned char* data, uint64_t so,
                               uint32_t thighs, const bool leg[VKR_POSE_MAX_BONES])
{
    const unsigned char* s = data + so;
    uint32_t vertexCount = PoseU32(s + 144);
    uint32_t triCount = PoseU32(s + 152);
    // Both limits are checked before anything is stored, because the loops below write straight
    // into the mesh's arrays.
    if (out->vertexCount + vertexCount > VKR_POSE_SKIN_MAX_VERTICES ||
        out->triangleCount + triCount > VKR_POSE_SURFACE_MAX_TRIANGLES)
        return VKR_POSE_LIMIT;
    if (!PoseValidName(s + 4))
        return VKR_POSE_BAD_FORMAT;
    vkrPoseSurface_t* surface = &out->surfaces[out->surfaceCount];
    std::memcpy(surface->name, s + 4, VKR_POSE_NAME_BYTES);
    size_t n = std::strlen(surface->name);
    // Clears whatever the file holds after the terminator, so the stored name has no leftover
    // bytes.
    std::memset(surface->name + n, 0, VKR_POSE_NAME_BYTES - n);
    // The prefix decides how a surface is labelled: "l_" surfaces may contain leg triangles, "u_"
    // surfaces are body throughout, and other names are refused.
    bool lower = std::strncmp(surface->name, "l_", 2) == 0;
    if (!lower && std::strncmp(surface->name, "u_", 2) != 0)
        return VKR_POSE_NOT_FOUND;
    // Only lower surfaces need the leg marks, so a skeleton without exactly two thighs can still
    // carry upper ones.
    if (lower && thighs != 2)
        return VKR_POSE_INCOMPATIBLE;
    surface->firstVertex = out->vertexCount;
    surface->vertexCount = vertexCount;
    surface->firstTriangle = out->triangleCount;
    surface->triangleCount = triCount;
    // Unused for bodies: their records vary in length, so each vertex has its own entry in
    // out->vertexOffset.
    surface->vertexOffset = 0;
    // Offsets inside a surface header count from the surface's own start, so so is added to get a
    // file position.
    uint64_t at = so + PoseU32(s + 148);
    for (uint32_t v = 0; v < vertexCount; v++)
    {
        uint32_t weights = PoseU32(data + at + 20);
        if (out->weightCount + weights > VKR_POSE_SKIN_MAX_WEIGHTS)
            return VKR_POSE_LIMIT;
        out->weightCount += weights;
        out->vertexOffset[out->vertexCount + v] = (size_t)at;
        // A record is 24 bytes plus 20 per weight; three weights make 84 bytes to the next vertex.
        at += MDM_VERTEX_HEAD + (uint64_t)weights * MDM_WEIGHT;
    }
    const unsigned char* tris = s + PoseU32(s + 156);
    for (uint32_t t = 0; t < triCount; t++)
    {
        uint32_t index = out->triangleCount + t;
        double legWeight = 0.0;
        double otherWeight = 0.0;
        for (int c = 0; c < 3; c++)
        {
            // Makes the index count from the start of the whole mesh. out->vertexCount still holds
            // the total before this surface, which is why it is raised only after the loop.
            uint32_t corner = out->vertexCount + PoseU32(tris + 12 * t + 4 * c);
            // The narrowing holds only while VKR_POSE_SKIN_MAX_VERTICES is at most 65536.
            out->triangle[index][c] = (uint16_t)corner;
            // Relies on the vertex loop above having filled the offsets of this surface.
            AddCornerWeights(data, out->vertexOffset[corner], leg, &legWeight, &otherWeight);
        }
        // Leg weight must be strictly greater. Corners with leg shares 1, 0.6 and 0 give 1.6
        // against 1.4 and make a leg triangle; an even split counts as body.
        out->region[index] = (uint8_t)(lower && legWeight > otherWeight ? VKR_POSE_REGION_LEGS
                                                                        : VKR_POSE_REGION_BODY);
    }
    out->vertexCount += vertexCount;
    out->triangleCount += triCount;
    out->surfaceCount++;
    return VKR_POSE_OK;
}

vkrPoseStatus_t LoadSkin(vkrPoseSkinMesh_t* out, const unsigned char* data, size_t size,
                         const vkrPoseSkeleton_t* skeleton)
{
    vkrPoseMesh_t tags;
    // Has to run first: the reads below take counts and offsets from data without checking them
    // against size.
    vkrPoseStatus_t status = VKR_PoseLoadMesh(&tags, data, size);
    if (status != VKR_POSE_OK)
        return status;
    // Besides rejecting a mismatched skeleton, this keeps the bone lookups within the part of leg
    // that MarkLegBones fills; entries from boneCount on are never set.
    if (tags.maxReferencedBone >= skeleton->boneCount)
        return VKR_POSE_INCOMPATIBLE;
    bool leg[VKR_POSE_MAX_BONES];
    uint32_t thighs = MarkLegBones(skeleton, leg);
    uint32_t surfaceCount = PoseU32(data + 80);
    uint64_t at = PoseU32(data + 84);
    for (uint32_t s = 0; s < surfaceCount; s++)
    {
        status = AddSkinSurface(out, data, at, thighs, leg);
        if (status != VKR_POSE_OK)
            return status;
        // Surfaces are chained: each one stores its own length, which leads to the next.
        at += PoseU32(data + at + 172);
    }
    // A file may pass validation and still have nothing to draw or hit; BodyUsable would refuse
    // such a mesh later.
    if (out->vertexCount == 0 || out->triangleCount == 0)
        return VKR_POSE_BAD_RANGE;
    // Both pointers are borrowed. Skinning reads weights from these bytes for each pose and uses
    // this skeleton for the bones.
    out->bytes = data;
    out->byteCount = size;
    out->skeleton = skeleton;
    out->ready = VKR_POSE_READY;
    return VKR_POSE_OK;
}

// A byte range inside one head surface, counted from the surface's start. The fields are 64-bit so
// that counts from the file can be multiplied by record sizes without wrapping.
struct HeadBlock
{
    uint64_t start;
    uint64_t length;
};

// Checks one surface completely against the file before adding it to the mesh, and moves *next
// past it only on success.
vkrPoseStatus_t AddHeadSurface(vkrPoseHeadMesh_t* out, const unsigned char* data, size_t size,
                               uint64_t so, uint32_t frameCount, uint64_t* next)
{
    // so is compared with size first, because the unsigned subtraction would wrap if it were
    // larger.
    if (so > size || size - so < MD3_SURFACE)
        return VKR_POSE_BAD_RANGE;
    const unsigned char* s = data + so;
    if (std::memcmp(s, "VXP3", 4) != 0 || !PoseValidName(s + 4))
        return VKR_POSE_BAD_FORMAT;
    uint32_t surfaceFrames = PoseU32(s + 72);
    uint32_t shaders = PoseU32(s + 76);
    uint32_t vertexCount = PoseU32(s + 80);
    uint32_t triCount = PoseU32(s + 84);
    // Widened to 64 bits so that a huge count in the file cannot wrap the sum back under the
    // limit.
    if (out->vertexCount + (uint64_t)vertexCount > VKR_POSE_HEAD_MAX_VERTICES ||
        shaders > MD3_MAX_SHADERS ||
        out->triangleCount + (uint64_t)triCount > VKR_POSE_SURFACE_MAX_TRIANGLES)
        return VKR_POSE_LIMIT;
    if (surfaceFrames != frameCount)
        return VKR_POSE_BAD_RANGE;
    uint64_t end = PoseU32(s + 104);
    if (end < MD3_SURFACE || end > size - so)
        return VKR_POSE_BAD_RANGE;
    // Triangles, shaders, two floats per vertex, and the vertex positions of all frames. With 100
    // vertices and 3 frames the last block takes 2400 bytes.
    const HeadBlock blocks[4] = {
        {PoseU32(s + 88), (uint64_t)triCount * 12},
        {PoseU32(s + 92), (uint64_t)shaders * MD3_SHADER},
        {PoseU32(s + 96), (uint64_t)vertexCount * 8},
        {PoseU32(s + 100), (uint64_t)vertexCount * frameCount * 8},
    };
    for (int b = 0; b < 4; b++)
        if (blocks[b].start < MD3_SURFACE || blocks[b].start > end ||
            end - blocks[b].start < blocks[b].length)
            return VKR_POSE_BAD_RANGE;
    // Blocks may come in any order but must not share bytes; an empty block conflicts with
    // nothing.
    for (int a = 0; a < 4; a++)
        for (int b = a + 1; b < 4; b++)
            if (PoseOverlap(blocks[a].start, blocks[a].length, blocks[b].start, blocks[b].length))
                return VKR_POSE_BAD_RANGE;
    // Shader names and the float pairs are only checked here; neither is kept in the mesh.
    for (uint32_t i = 0; i < shaders; i++)
        if (!std::memchr(s + blocks[1].start + (uint64_t)i * MD3_SHADER, 0, 64))
            return VKR_POSE_BAD_FORMAT;
    for (uint64_t i = 0; i < (uint64_t)vertexCount * 2; i++)
        if (!PoseFinite(PoseF32(s + blocks[2].start + 4 * i)))
            return VKR_POSE_NONFINITE;
    vkrPoseSurface_t* surface = &out->surfaces[out->surfaceCount];
    std::memset(surface, 0, sizeof *surface);
    std::strncpy(surface->name, (const char*)s + 4, VKR_POSE_NAME_BYTES - 1);
    surface->firstVertex = out->vertexCount;
    surface->vertexCount = vertexCount;
    // Stored from the start of the file, because SkinHead adds it directly to head->bytes.
    surface->vertexOffset = (size_t)(so + blocks[3].start);
    surface->firstTriangle = out->triangleCount;
    surface->triangleCount = triCount;
    for (uint32_t t = 0; t < triCount; t++)
        for (int c = 0; c < 3; c++)
        {
            uint32_t corner = PoseU32(s + blocks[0].start + 12 * (uint64_t)t + 4 * c);
            // Checked before the earlier surfaces' vertices are added; afterwards a bad index
            // could pass for another surface's vertex.
            if (corner >= vertexCount)
                return VKR_POSE_BAD_RANGE;
            out->triangle[out->triangleCount + t][c] = (uint16_t)(corner + out->vertexCount);
        }
    out->vertexCount += vertexCount;
    out->triangleCount += triCount;
    out->surfaceCount++;
    *next = so + end;
    return VKR_POSE_OK;
}

// Checks the header, frames and tags first, then walks the surfaces, which need the frame count.
// Frames and tags are validated but not stored.
vkrPoseStatus_t LoadHead(vkrPoseHeadMesh_t* out, const unsigned char* data, size_t size)
{
    if (size > VKR_POSE_MAX_ASSET_BYTES)
        return VKR_POSE_LIMIT;
    if (size < MD3_HEADER)
        return VKR_POSE_BAD_RANGE;
    if (std::memcmp(data, "VXP3", 4) != 0 || PoseI32(data + 4) != 15)
        return VKR_POSE_BAD_FORMAT;
    uint32_t frameCount = PoseU32(data + 76);
    uint32_t tagCount = PoseU32(data + 80);
    uint32_t surfaceCount = PoseU32(data + 84);
    if (frameCount < 1 || frameCount > VKR_POSE_MAX_FRAMES || tagCount > VKR_POSE_MAX_TAGS ||
        surfaceCount > VKR_POSE_SURFACE_MAX_SURFACES)
        return VKR_POSE_LIMIT;
    uint64_t framesOffset = PoseU32(data + 92);
    uint64_t tagsOffset = PoseU32(data + 96);
    uint64_t surfacesOffset = PoseU32(data + 100);
    uint64_t end = PoseU32(data + 104);
    uint64_t frameBytes = (uint64_t)frameCount * MD3_FRAME;
    uint64_t tagBytes = (uint64_t)frameCount * tagCount * MD3_TAG;
    // The stored end must equal the size exactly, so both truncated files and trailing bytes are
    // refused. Each offset is compared with size before being subtracted from it.
    if (end != size || framesOffset < MD3_HEADER || tagsOffset < MD3_HEADER ||
        surfacesOffset < MD3_HEADER || surfacesOffset > size || framesOffset > size ||
        size - framesOffset < frameBytes)
        return VKR_POSE_BAD_RANGE;
    if (tagsOffset > size || size - tagsOffset < tagBytes ||
        PoseOverlap(framesOffset, frameBytes, tagsOffset, tagBytes))
        return VKR_POSE_BAD_RANGE;
    for (uint32_t f = 0; f < frameCount; f++)
    {
        const unsigned char* frame = data + framesOffset + (uint64_t)f * MD3_FRAME;
        for (int i = 0; i < 10; i++)
            if (!PoseFinite(PoseF32(frame + 4 * i)))
                return VKR_POSE_NONFINITE;
        // This is the last of the ten floats tested above, so it is known to be finite here.
        if (PoseF32(frame + 36) < 0.0f)
            return VKR_POSE_BAD_RANGE;
    }
    for (uint64_t t = 0; t < (uint64_t)frameCount * tagCount; t++)
    {
        const unsigned char* tag = data + tagsOffset + t * MD3_TAG;
        if (!PoseValidName(tag))
            return VKR_POSE_BAD_FORMAT;
        for (int i = 0; i < 12; i++)
            if (!PoseFinite(PoseF32(tag + 64 + 4 * i)))
                return VKR_POSE_NONFINITE;
    }
    out->frameCount = frameCount;
    uint64_t at = surfacesOffset;
    for (uint32_t s = 0; s < surfaceCount; s++)
    {
        // at is passed by value as the start and by address for the result, so the callee works on
        // a fixed start while the next one is written.
        vkrPoseStatus_t status = AddHeadSurface(out, data, size, at, frameCount, &at);
        if (status != VKR_POSE_OK)
            return status;
    }
    if (out->vertexCount == 0 || out->triangleCount == 0)
        return VKR_POSE_BAD_RANGE;
    // How far the surfaces reach is known only after walking them, so their overlap with frames
    // and tags is tested last.
    if (PoseOverlap(surfacesOffset, at - surfacesOffset, framesOffset, frameBytes) ||
        PoseOverlap(surfacesOffset, at - surfacesOffset, tagsOffset, tagBytes))
        return VKR_POSE_BAD_RANGE;
    out->bytes = data;
    out->byteCount = size;
    out->ready = VKR_POSE_READY;
    return VKR_POSE_OK;
}

} // namespace

// Tells whether a body loaded for one skeleton can serve another. Bones are compared index by
// index, because mesh weights refer to them by number; the same bones in a different order do not
// match.
int PoseSkeletonsCompatible(const vkrPoseSkeleton_t* a, const vkrPoseSkeleton_t* b)
{
    if (!a || !b || a->ready != VKR_POSE_READY || b->ready != VKR_POSE_READY)
        return 0;
    if (a->boneCount != b->boneCount || a->torsoParent != b->torsoParent)
        return 0;
    // Comes after the ready test, so a skeleton that is not ready is not even compatible with
    // itself.
    if (a == b)
        return 1;
    for (uint32_t i = 0; i < a->boneCount && i < VKR_POSE_MAX_BONES; i++)
    {
        const vkrPoseBone_t* x = &a->bones[i];
        const vkrPoseBone_t* y = &b->bones[i];
        if (std::strncmp(x->name, y->name, VKR_POSE_NAME_BYTES) != 0 || x->parent != y->parent ||
            x->torsoWeight != y->torsoWeight || x->flags != y->flags)
            return 0;
    }
    return 1;
}

vkrPoseStatus_t VKR_PoseLoadSkin(vkrPoseSkinMesh_t* out, const unsigned char* data, size_t size,
                                 const vkrPoseSkeleton_t* skeleton)
{
    bool skeletonReady = skeleton && skeleton->ready == VKR_POSE_READY;
    // The lambda may capture by reference because PoseLoadCleared runs it before returning.
    return PoseLoadCleared(out, skeletonReady, [&] { return LoadSkin(out, data, size, skeleton); });
}

vkrPoseStatus_t VKR_PoseLoadHead(vkrPoseHeadMesh_t* out, const unsigned char* data, size_t size)
{
    return PoseLoadCleared(out, data != nullptr, [&] { return LoadHead(out, data, size); });
}

// Forgets every entry and resets the byte budget but frees nothing. Mesh pointers handed out
// earlier point into this registry and no longer hold a loaded mesh.
void VKR_PoseSurfaceRegistryInit(vkrPoseSurfaceRegistry_t* registry)
{
    if (registry)
        std::memset(registry, 0, sizeof *registry);
}

// The null tests come first because PoseValidKey is given the name. A count above its capacity is
// refused before it is used as an index.
static bool SurfaceRegistryUsable(const vkrPoseSurfaceRegistry_t* registry, const char* name)
{
    return name && registry && PoseValidKey(name) &&
           registry->meshCount <= VKR_POSE_SURFACE_MAX_MESHES &&
           registry->headCount <= VKR_POSE_SURFACE_MAX_HEADS;
}

vkrPoseStatus_t VKR_PoseSurfaceRegistryBody(vkrPoseSurfaceRegistry_t* registry, const char* name,
                                            const vkrPoseSkeleton_t* skeleton,
                                            vkrPoseLoadBytes_t load, void* user,
                                            const vkrPoseSkinMesh_t** out)
{
    if (!out)
        return VKR_POSE_BAD_ARGUMENT;
    *out = nullptr;
    if (!skeleton || !SurfaceRegistryUsable(registry, name))
        return VKR_POSE_BAD_ARGUMENT;
    // The registry's parse callback has no skeleton parameter, so the lambda carries it. When
    // parsing fails the entry is cleared and the count not raised, so the next load reuses the
    // slot.
    auto parse = [skeleton](vkrPoseSkinMesh_t* model, const unsigned char* data, size_t size)
    { return VKR_PoseLoadSkin(model, data, size, skeleton); };
    vkrPoseSkinEntry_t* entry;
    bool cached;
    vkrPoseStatus_t status =
        PoseRegistryFetch(registry->meshes, &registry->meshCount, VKR_POSE_SURFACE_MAX_MESHES,
                          &registry->borrowedBytes, name, load, user, parse, &entry, &cached);
    if (status != VKR_POSE_OK)
        return status;
    // a cached body serves only skeletons with the same bones
    if (cached && !PoseSkeletonsCompatible(entry->model.skeleton, skeleton))
        return VKR_POSE_INCOMPATIBLE;
    *out = &entry->model;
    return VKR_POSE_OK;
}

vkrPoseStatus_t VKR_PoseSurfaceRegistryHead(vkrPoseSurfaceRegistry_t* registry, const char* name,
                                            vkrPoseLoadBytes_t load, void* user,
                                            const vkrPoseHeadMesh_t** out)
{
    if (!out)
        return VKR_POSE_BAD_ARGUMENT;
    *out = nullptr;
    if (!SurfaceRegistryUsable(registry, name))
        return VKR_POSE_BAD_ARGUMENT;
    vkrPoseHeadEntry_t* entry;
    bool cached;
    // A head has no skeleton, so its name alone identifies it and a cached entry needs no further
    // test.
    vkrPoseStatus_t status = PoseRegistryFetch(registry->heads, &registry->headCount,
                                               VKR_POSE_SURFACE_MAX_HEADS, &registry->borrowedBytes,
                                               name, load, user, VKR_PoseLoadHead, &entry, &cached);
    if (status == VKR_POSE_OK)
        *out = &entry->model;
    return status;
}
