// MDX skeleton and MDM tag readers, and the name-keyed cache over borrowed bytes.
//
// The readers are strict: every count inside its limit, every offset and length
// inside the file, no two blocks overlapping, every float finite. The first
// failing rule decides the status, and the output stays cleared on failure.
#include <cstring>

#include "vkr_pose_math_local.h"

namespace
{
// The index is the anchor number, and PrepareAttachment copies the mesh tags into this order, so
// moving a name changes which tag an anchor number stands for.
const char* const poseNames[VKR_POSE_ANCHORS] = {
    "tag_head",     "tag_chest",    "tag_torso",     "tag_legleft",
    "tag_legright", "tag_footleft", "tag_footright",
};

// A status value is used directly as the index, so the order has to follow the status enum.
// VKR_PoseStatusString stops at VKR_POSE_NOT_FOUND, so a status added after it needs a text here
// and a new bound there.
const char* const statusText[] = {
    "ok",           "bad argument", "bad format",   "bad range", "nonfinite",
    "bad topology", "limit",        "incompatible", "not found",
};

bool NameEquals(const char* a, const char* b)
{
    return std::strncmp(a, b, VKR_POSE_NAME_BYTES) == 0;
}

// Copies at most VKR_POSE_NAME_BYTES - 1 characters over a zeroed buffer, so the result is
// terminated even if the field is not. Bytes after the field's first zero are dropped, so two
// names that differ only there become equal.
void CopyName(char out[VKR_POSE_NAME_BYTES], const unsigned char* field)
{
    std::memset(out, 0, VKR_POSE_NAME_BYTES);
    for (int i = 0; i < VKR_POSE_NAME_BYTES - 1 && field[i]; i++)
        out[i] = (char)field[i];
}

bool HasZeroByte(const unsigned char* field, size_t n)
{
    return std::memchr(field, 0, n) != nullptr;
}

// Fills out->bones while checking, in three passes: the records one by one, the number of roots,
// then the walk from each bone to the root. A failure midway leaves the earlier bones written, so
// the caller has to clear them.
vkrPoseStatus_t CheckMdxBones(vkrPoseSkeleton_t* out, const unsigned char* data, size_t bonesOffset,
                              uint32_t boneCount)
{
    for (uint32_t b = 0; b < boneCount; b++)
    {
        const unsigned char* rec = data + bonesOffset + (size_t)b * MDX_BONE;
        if (!PoseValidName(rec))
            return VKR_POSE_BAD_FORMAT;
        int32_t parent = PoseI32(rec + 64);
        float torsoWeight = PoseF32(rec + 68);
        float parentDistance = PoseF32(rec + 72);
        if (!PoseFinite(torsoWeight) || !PoseFinite(parentDistance))
            return VKR_POSE_NONFINITE;
        if (torsoWeight < 0.0f || torsoWeight > 1.0f || parentDistance < 0.0f)
            return VKR_POSE_BAD_RANGE;
        // A parent may come later in the table than its child. Only the bone itself, values below
        // -1 and indices past the table are refused here; longer loops are left to the last pass.
        if (parent < -1 || parent == (int32_t)b || parent >= (int32_t)boneCount)
            return VKR_POSE_BAD_TOPOLOGY;
        vkrPoseBone_t* bone = &out->bones[b];
        CopyName(bone->name, rec);
        // Comparing with the earlier bones is enough, since each pair is met when its later bone
        // is read. Bone b must already be copied, because the comparison uses the stored names.
        for (uint32_t e = 0; e < b; e++)
            if (NameEquals(out->bones[e].name, bone->name))
                return VKR_POSE_BAD_TOPOLOGY;
        bone->parent = parent;
        bone->torsoWeight = torsoWeight;
        bone->parentDistance = parentDistance;
        bone->flags = PoseU32(rec + 76);
    }
    // Exactly one bone may carry parent -1. Together with the loop check below, this makes the
    // bones a single tree.
    uint32_t roots = 0;
    for (uint32_t b = 0; b < boneCount; b++)
        roots += out->bones[b].parent == -1;
    if (roots != 1)
        return VKR_POSE_BAD_TOPOLOGY;
    for (uint32_t b = 0; b < boneCount; b++)
    {
        int32_t at = (int32_t)b;
        for (uint32_t steps = 0; at != -1; steps++)
        {
            // A walk without repeats visits each bone at most once. With 3 bones in a line, the
            // deepest one uses steps 0, 1 and 2 and then stands at -1, which ends the loop; still
            // being on a bone at step 3 means some bone was visited twice.
            if (steps >= boneCount)
                return VKR_POSE_BAD_TOPOLOGY; // a cycle
            at = out->bones[at].parent;
        }
    }
    return VKR_POSE_OK;
}

// Works from the outside in: size, magic and version, counts, block positions, and only then the
// contents. Later reads rely on the earlier bounds, so the order of the checks matters for more
// than the status returned.
vkrPoseStatus_t LoadSkeleton(vkrPoseSkeleton_t* out, const unsigned char* data, size_t size)
{
    if (size > VKR_POSE_MAX_ASSET_BYTES)
        return VKR_POSE_LIMIT;
    if (size < MDX_HEADER)
        return VKR_POSE_BAD_RANGE;
    if (std::memcmp(data, "MDXK", 4) != 0 || PoseI32(data + 4) != 2)
        return VKR_POSE_BAD_FORMAT;
    uint32_t frameCount = PoseU32(data + 72);
    uint32_t boneCount = PoseU32(data + 76);
    if (frameCount < 1 || frameCount > VKR_POSE_MAX_FRAMES || boneCount < 1 ||
        boneCount > VKR_POSE_MAX_BONES)
        return VKR_POSE_LIMIT;
    // The 32-bit fields are widened to 64 bits so that the products and differences below cannot
    // wrap around before they are compared.
    uint64_t framesOffset = PoseU32(data + 80);
    uint64_t bonesOffset = PoseU32(data + 84);
    uint32_t torsoParent = PoseU32(data + 88);
    uint64_t end = PoseU32(data + 92);
    uint64_t stride = MDX_FRAME_HEAD + (uint64_t)MDX_COMPRESSED_BONE * boneCount;
    uint64_t frameBytes = stride * frameCount;
    uint64_t boneBytes = (uint64_t)MDX_BONE * boneCount;
    if (end != size || framesOffset < MDX_HEADER || bonesOffset < MDX_HEADER)
        return VKR_POSE_BAD_RANGE;
    // The offset is compared first, so the subtraction cannot go below zero. `end` equals `size`
    // from here on, so either one may serve as the limit.
    if (framesOffset > size || end - framesOffset < frameBytes)
        return VKR_POSE_BAD_RANGE;
    if (bonesOffset > size || end - bonesOffset < boneBytes)
        return VKR_POSE_BAD_RANGE;
    // The block that starts first must end no later than the other one starts. With bones at 1000
    // taking 160 bytes and frames at 1100, the gap of 100 is smaller than 160 and the file is
    // refused; frames at 1160 would just fit.
    if (bonesOffset < framesOffset ? framesOffset - bonesOffset < boneBytes
                                   : bonesOffset - framesOffset < frameBytes)
        return VKR_POSE_BAD_RANGE; // equal offsets land here too
    if (torsoParent >= boneCount)
        return VKR_POSE_BAD_TOPOLOGY;
    vkrPoseStatus_t status = CheckMdxBones(out, data, (size_t)bonesOffset, boneCount);
    if (status != VKR_POSE_OK)
        return status;
    // Only the leading floats of each frame are checked. The compressed bone values after them are
    // read as 16-bit integers, where no bit pattern is a non-finite number.
    for (uint32_t f = 0; f < frameCount; f++)
    {
        const unsigned char* frame = data + framesOffset + f * stride;
        for (int i = 0; i < MDX_FRAME_FLOATS; i++)
            if (!PoseFinite(PoseF32(frame + 4 * i)))
                return VKR_POSE_NONFINITE;
        if (PoseF32(frame + 36) < 0.0f)
            return VKR_POSE_BAD_RANGE;
    }
    // The skeleton keeps a pointer into the caller's bytes and FrameBytes reads through it at
    // evaluation time, so the buffer must outlive the skeleton and stay unchanged. The bone table,
    // by contrast, has been copied.
    out->bytes = data;
    out->byteCount = size;
    out->frameOffset = (size_t)framesOffset;
    out->frameStride = (size_t)stride;
    out->frameCount = frameCount;
    out->boneCount = boneCount;
    out->torsoParent = torsoParent;
    // Set last, after the final check that can fail, because the evaluation entry points take this
    // mark as proof that the offsets and the bone tree hold.
    out->ready = VKR_POSE_READY;
    return VKR_POSE_OK;
}

// Carries the highest bone index seen through the surface and tag checks of one mesh. It starts at
// 0 and stays there if nothing names a higher bone. PrepareAttachment compares it with the
// skeleton's bone count.
struct MeshScan
{
    uint32_t maxReferencedBone;
};

// Vertex records vary in size with their weight count, so the end of the block is known only after
// walking it. The end is written to *verticesEnd on success alone. Offsets count from the start of
// the surface.
vkrPoseStatus_t CheckSurfaceVertices(const unsigned char* surf, uint64_t vertOff, uint64_t end,
                                     uint32_t vertexCount, const uint32_t* refs, uint32_t refCount,
                                     uint64_t* verticesEnd)
{
    uint64_t at = vertOff;
    for (uint32_t v = 0; v < vertexCount; v++)
    {
        if (end < at || end - at < MDM_VERTEX_HEAD)
            return VKR_POSE_BAD_RANGE;
        const unsigned char* rec = surf + at;
        for (int i = 0; i < 5; i++)
            if (!PoseFinite(PoseF32(rec + 4 * i)))
                return VKR_POSE_NONFINITE;
        uint32_t weights = PoseU32(rec + 20);
        if (weights < 1 || weights > MDM_MAX_WEIGHTS)
            return VKR_POSE_LIMIT;
        // The weight count has been capped just above, and the vertex head is known to fit, so
        // neither the product nor the subtraction can wrap.
        if (end - at - MDM_VERTEX_HEAD < (uint64_t)weights * MDM_WEIGHT)
            return VKR_POSE_BAD_RANGE;
        double sum = 0.0;
        for (uint32_t w = 0; w < weights; w++)
        {
            const unsigned char* wr = rec + MDM_VERTEX_HEAD + w * MDM_WEIGHT;
            float weight = PoseF32(wr + 4);
            if (!PoseFinite(weight))
                return VKR_POSE_NONFINITE;
            if (weight < 0.0f || weight > 1.0f)
                return VKR_POSE_BAD_RANGE;
            for (int i = 0; i < 3; i++)
                if (!PoseFinite(PoseF32(wr + 8 + 4 * i)))
                    return VKR_POSE_NONFINITE;
            // A weight may only name a bone from the surface's own reference list. Those bones
            // were counted into maxReferencedBone when the list was read, so the weights need not
            // update it again.
            uint32_t bone = PoseU32(wr);
            bool known = false;
            for (uint32_t r = 0; r < refCount && !known; r++)
                known = refs[r] == bone;
            if (!known)
                return VKR_POSE_BAD_TOPOLOGY;
            sum += (double)weight;
        }
        // The sum may miss 1 by less than 0.002: three weights of 0.333 give 0.999 and pass, while
        // 0.5 and 0.497 give 0.997 and fail. Adding in double keeps rounding in the sum far below
        // that margin.
        if (!(std::fabs(sum - 1.0) < 0.002))
            return VKR_POSE_BAD_RANGE;
        at += MDM_VERTEX_HEAD + (uint64_t)weights * MDM_WEIGHT;
    }
    *verticesEnd = at;
    return VKR_POSE_OK;
}

// One MDM surface at file offset `so`; `*next` is where the following one starts.
vkrPoseStatus_t CheckMdmSurface(const unsigned char* data, size_t size, uint64_t so, MeshScan* scan,
                                uint64_t* next)
{
    if (so > size || size - so < MDM_SURFACE)
        return VKR_POSE_BAD_RANGE;
    const unsigned char* s = data + so;
    // The field holds the negated file offset of the surface, so the two must cancel in 32-bit
    // arithmetic. For a surface at 1000 it has to be -1000, and the unsigned sum wraps to exactly
    // 0.
    if ((uint32_t)PoseI32(s + 140) + (uint32_t)so != 0)
        return VKR_POSE_BAD_FORMAT;
    // The two names follow different rules: the first must be printable and not empty, the second
    // merely has to end within its 64 bytes and may be empty.
    if (!PoseValidName(s + 4) || !HasZeroByte(s + 68, 64))
        return VKR_POSE_BAD_FORMAT;
    uint32_t vertexCount = PoseU32(s + 144);
    uint64_t vertOff = PoseU32(s + 148);
    uint32_t triCount = PoseU32(s + 152);
    uint64_t triOff = PoseU32(s + 156);
    uint64_t collOff = PoseU32(s + 160);
    uint32_t refCount = PoseU32(s + 164);
    uint64_t refOff = PoseU32(s + 168);
    uint64_t end = PoseU32(s + 172);
    if (vertexCount > MDM_MAX_SURFACE_VERTICES || triCount > MDM_MAX_SURFACE_TRIANGLES ||
        refCount > MDM_MAX_REFERENCES)
        return VKR_POSE_LIMIT;
    // The vertex block gets only a start check here, because its length is still unknown;
    // CheckSurfaceVertices bounds it record by record.
    if (end < MDM_SURFACE || triOff < MDM_SURFACE || collOff < MDM_SURFACE ||
        refOff < MDM_SURFACE || end < vertOff || vertOff < MDM_SURFACE)
        return VKR_POSE_BAD_RANGE;
    // `end` counts from the surface, so it is held against the bytes left after `so`. Once it
    // fits, the block checks below need only compare with `end`.
    if (end > size - so)
        return VKR_POSE_BAD_RANGE;
    if (end < triOff || end - triOff < (uint64_t)triCount * 12)
        return VKR_POSE_BAD_RANGE;
    if (end < collOff || end - collOff < (uint64_t)vertexCount * 4)
        return VKR_POSE_BAD_RANGE;
    if (end < refOff || end - refOff < (uint64_t)refCount * 4)
        return VKR_POSE_BAD_RANGE;
    // The refCount limit above must come before this, since it keeps the loop inside the array.
    // The list is kept for matching the vertex weights later.
    uint32_t refs[MDM_MAX_REFERENCES];
    for (uint32_t r = 0; r < refCount; r++)
    {
        uint32_t bone = PoseU32(s + refOff + 4 * r);
        // This is just the format's ceiling for a bone index. Whether the bone exists in a given
        // skeleton is decided in PrepareAttachment, since a mesh is read without one.
        if (bone > 127)
            return VKR_POSE_BAD_RANGE;
        if (bone > scan->maxReferencedBone)
            scan->maxReferencedBone = bone;
        for (uint32_t e = 0; e < r; e++)
            if (refs[e] == bone)
                return VKR_POSE_BAD_TOPOLOGY;
        refs[r] = bone;
    }
    // Each triangle has three indices, and each must name a vertex of this surface. A surface with
    // triangles but no vertices therefore fails on its first index.
    for (uint64_t i = 0; i < (uint64_t)triCount * 3; i++)
        if (PoseU32(s + triOff + 4 * i) >= vertexCount)
            return VKR_POSE_BAD_RANGE;
    for (uint32_t i = 0; i < vertexCount; i++)
        if (PoseU32(s + collOff + 4 * i) >= vertexCount)
            return VKR_POSE_BAD_RANGE;
    uint64_t verticesEnd = vertOff;
    vkrPoseStatus_t status =
        CheckSurfaceVertices(s, vertOff, end, vertexCount, refs, refCount, &verticesEnd);
    if (status != VKR_POSE_OK)
        return status;
    const uint64_t start[4] = {triOff, vertOff, collOff, refOff};
    const uint64_t length[4] = {(uint64_t)triCount * 12, verticesEnd - vertOff,
                                (uint64_t)vertexCount * 4, (uint64_t)refCount * 4};
    // Six pairs are compared. This has to wait for the vertex walk, which supplies the true length
    // of the second block.
    for (int a = 0; a < 4; a++)
        for (int b = a + 1; b < 4; b++)
            if (PoseOverlap(start[a], length[a], start[b], length[b]))
                return VKR_POSE_BAD_RANGE;
    *next = so + end;
    return VKR_POSE_OK;
}

// Builds the tag in a local and appends it after the last check, so tagCount never covers a tag
// that failed. LoadMesh has already capped the number of tags, which keeps the append inside
// out->tags.
vkrPoseStatus_t CheckMdmTag(vkrPoseMesh_t* out, const unsigned char* data, size_t size, uint64_t to,
                            MeshScan* scan, uint64_t* next)
{
    if (to > size || size - to < MDM_TAG)
        return VKR_POSE_BAD_RANGE;
    const unsigned char* t = data + to;
    if (!PoseValidName(t))
        return VKR_POSE_BAD_FORMAT;
    uint32_t bone = PoseU32(t + 100);
    uint32_t refCount = PoseU32(t + 116);
    if (bone > 127 || refCount > MDM_MAX_REFERENCES)
        return VKR_POSE_LIMIT;
    if (bone > scan->maxReferencedBone)
        scan->maxReferencedBone = bone;
    // Both offsets count from the start of the tag. They are signed fields held in 64 bits, so
    // their difference cannot overflow.
    int64_t refOff = PoseI32(t + 120);
    int64_t end = PoseI32(t + 124);
    if (end < MDM_TAG || refOff < MDM_TAG || (uint64_t)end > size - to || end < refOff ||
        (uint64_t)(end - refOff) < (uint64_t)refCount * 4)
        return VKR_POSE_BAD_RANGE;
    vkrPoseTag_t tag;
    std::memset(&tag, 0, sizeof tag);
    for (int i = 0; i < 9; i++)
    {
        // Nine floats in row order: i = 5 goes to axis[1][2] and is read from byte 64 + 20 = 84 of
        // the tag.
        tag.axis[i / 3][i % 3] = PoseF32(t + 64 + 4 * i);
        if (!PoseFinite(tag.axis[i / 3][i % 3]))
            return VKR_POSE_NONFINITE;
    }
    for (int i = 0; i < 3; i++)
    {
        tag.offset[i] = PoseF32(t + 104 + 4 * i);
        if (!PoseFinite(tag.offset[i]))
            return VKR_POSE_NONFINITE;
    }
    if (!PoseValidAxis(tag.axis))
        return VKR_POSE_BAD_FORMAT;
    if (refCount == 0)
        return VKR_POSE_BAD_TOPOLOGY;
    uint32_t refs[MDM_MAX_REFERENCES];
    bool ownBone = false;
    for (uint32_t r = 0; r < refCount; r++)
    {
        uint32_t ref = PoseU32(t + refOff + 4 * r);
        if (ref > 127)
            return VKR_POSE_BAD_RANGE;
        if (ref > scan->maxReferencedBone)
            scan->maxReferencedBone = ref;
        for (uint32_t e = 0; e < r; e++)
            if (refs[e] == ref)
                return VKR_POSE_BAD_TOPOLOGY;
        refs[r] = ref;
        ownBone = ownBone || ref == bone;
    }
    // The tag's reference list has to contain the bone the tag hangs on, apart from having no
    // duplicates.
    if (!ownBone)
        return VKR_POSE_BAD_TOPOLOGY;
    CopyName(tag.name, t);
    // Names must be unique within the mesh, so the first match PrepareAttachment finds is also the
    // only one.
    for (uint32_t e = 0; e < out->tagCount; e++)
        if (NameEquals(out->tags[e].name, tag.name))
            return VKR_POSE_BAD_FORMAT;
    tag.bone = bone;
    out->tags[out->tagCount++] = tag;
    *next = to + (uint64_t)end;
    return VKR_POSE_OK;
}

vkrPoseStatus_t LoadMesh(vkrPoseMesh_t* out, const unsigned char* data, size_t size)
{
    if (size > VKR_POSE_MAX_ASSET_BYTES)
        return VKR_POSE_LIMIT;
    if (size < MDM_HEADER)
        return VKR_POSE_BAD_RANGE;
    if (std::memcmp(data, "MDMK", 4) != 0 || PoseI32(data + 4) != 3)
        return VKR_POSE_BAD_FORMAT;
    if (!PoseFinite(PoseF32(data + 72)) || !PoseFinite(PoseF32(data + 76)))
        return VKR_POSE_NONFINITE;
    uint32_t surfaceCount = PoseU32(data + 80);
    uint64_t surfacesOffset = PoseU32(data + 84);
    uint32_t tagCount = PoseU32(data + 88);
    uint64_t tagsOffset = PoseU32(data + 92);
    uint64_t end = PoseU32(data + 96);
    if (surfaceCount > MDM_MAX_SURFACES || tagCount > VKR_POSE_MAX_TAGS)
        return VKR_POSE_LIMIT;
    if (end != size || surfacesOffset < MDM_HEADER || tagsOffset < MDM_HEADER ||
        surfacesOffset > size || tagsOffset > size)
        return VKR_POSE_BAD_RANGE;
    MeshScan scan = {0};
    uint64_t at = surfacesOffset;
    for (uint32_t s = 0; s < surfaceCount; s++)
    {
        // `at` goes in by value as the start and comes back as the start of the next surface,
        // which chains the surfaces end to end. On failure it is left unchanged.
        vkrPoseStatus_t status = CheckMdmSurface(data, size, at, &scan, &at);
        if (status != VKR_POSE_OK)
            return status;
    }
    uint64_t surfacesEnd = at;
    at = tagsOffset;
    for (uint32_t t = 0; t < tagCount; t++)
    {
        vkrPoseStatus_t status = CheckMdmTag(out, data, size, at, &scan, &at);
        if (status != VKR_POSE_OK)
            return status;
    }
    if (PoseOverlap(surfacesOffset, surfacesEnd - surfacesOffset, tagsOffset, at - tagsOffset))
        return VKR_POSE_BAD_RANGE;
    // No pointer to `data` is kept: the tags are copies, so unlike a skeleton the mesh does not
    // read the file bytes after loading.
    out->byteCount = size;
    out->maxReferencedBone = scan.maxReferencedBone;
    out->ready = VKR_POSE_READY;
    return VKR_POSE_OK;
}

} // namespace

// PoseValidName expects a full field, while a key may be a shorter string, so the key is first
// copied into a zeroed field. The longest key accepted has VKR_POSE_NAME_BYTES - 1 characters, and
// an empty one is refused.
bool PoseValidKey(const char* name)
{
    unsigned char field[VKR_POSE_NAME_BYTES];
    std::memset(field, 0, sizeof field);
    size_t n = 0;
    while (n < VKR_POSE_NAME_BYTES && name[n])
        n++;
    if (n >= VKR_POSE_NAME_BYTES)
        return false;
    std::memcpy(field, name, n);
    return PoseValidName(field) != 0;
}

// Subtracts instead of adding, because borrowed + size could wrap and look small. If the limit
// were 100 with 90 borrowed, a size of 10 would pass and 11 would not.
bool PoseWithinBudget(size_t borrowed, size_t size)
{
    return borrowed <= VKR_POSE_MAX_CACHE_BYTES && size <= VKR_POSE_MAX_CACHE_BYTES - borrowed;
}

void PoseClearBytes(void* p, size_t n)
{
    std::memset(p, 0, n);
}

const char* VKR_PoseStatusString(int status)
{
    if (status < 0 || status > VKR_POSE_NOT_FOUND)
        return "unknown";
    return statusText[status];
}

const char* VKR_PoseAnchorName(int anchor)
{
    if (anchor < 0 || anchor >= VKR_POSE_ANCHORS)
        return nullptr;
    return poseNames[anchor];
}

// Accepts one or more characters from 32 to 126 followed by a zero inside the field. An empty name
// and a field without a zero both fail; whatever follows the first zero is ignored.
int PoseValidName(const unsigned char field[VKR_POSE_NAME_BYTES])
{
    for (int i = 0; i < VKR_POSE_NAME_BYTES; i++)
    {
        if (field[i] == 0)
            return i > 0;
        if (field[i] < 32 || field[i] > 126)
            return 0;
    }
    return 0;
}

// Asks only that the axis can be inverted, not that it is a pure rotation, so scaled and mirrored
// axes pass. A uniform scale of 0.001 gives a determinant near 1e-9 and passes; 0.00001 gives
// 1e-15 and fails. The upper bound is the largest finite float.
int PoseValidAxis(const float axis[3][3])
{
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 3; c++)
            if (!PoseFinite(axis[r][c]))
                return 0;
    const float* a = axis[0];
    const float* b = axis[1];
    const float* c = axis[2];
    double det = (double)a[0] * ((double)b[1] * c[2] - (double)b[2] * c[1]) -
                 (double)a[1] * ((double)b[0] * c[2] - (double)b[2] * c[0]) +
                 (double)a[2] * ((double)b[0] * c[1] - (double)b[1] * c[0]);
    det = std::fabs(det);
    return det > 1e-12 && det <= 3.4028234663852886e38;
}

vkrPoseStatus_t VKR_PoseLoadSkeleton(vkrPoseSkeleton_t* out, const unsigned char* data, size_t size)
{
    return PoseLoadCleared(out, data != nullptr, [&] { return LoadSkeleton(out, data, size); });
}

vkrPoseStatus_t VKR_PoseLoadMesh(vkrPoseMesh_t* out, const unsigned char* data, size_t size)
{
    return PoseLoadCleared(out, data != nullptr, [&] { return LoadMesh(out, data, size); });
}

// Zeroing resets the entry counts and the shared byte total. Nothing is released, so on a registry
// in use this forgets the borrowed buffers, and pointers handed out earlier no longer lead to
// loaded models.
void VKR_PoseRegistryInit(vkrPoseRegistry_t* registry)
{
    if (registry)
        std::memset(registry, 0, sizeof *registry);
}

// *out is nulled before the other arguments are checked, so a caller sees null on each later
// failure. On success it points into a registry entry, not to a copy, and depends on the registry
// staying alive.
vkrPoseStatus_t VKR_PoseRegistrySkeleton(vkrPoseRegistry_t* registry, const char* name,
                                         vkrPoseLoadBytes_t load, void* user,
                                         const vkrPoseSkeleton_t** out)
{
    if (!out)
        return VKR_POSE_BAD_ARGUMENT;
    *out = nullptr;
    if (!registry || !name || !PoseValidKey(name))
        return VKR_POSE_BAD_ARGUMENT;
    vkrPoseSkeletonEntry_t* entry;
    bool cached;
    // Skeletons and meshes have separate counts but share borrowedBytes, so loading one kind
    // leaves less of the budget for the other.
    vkrPoseStatus_t status = PoseRegistryFetch(
        registry->skeletons, &registry->skeletonCount, VKR_POSE_MAX_SKELETONS,
        &registry->borrowedBytes, name, load, user, VKR_PoseLoadSkeleton, &entry, &cached);
    if (status == VKR_POSE_OK)
        *out = &entry->model;
    return status;
}

// Follows the same contract as VKR_PoseRegistrySkeleton, with the mesh entries and the mesh
// reader. The key is checked before the fetch, so a malformed name does not reach the load
// callback.
vkrPoseStatus_t VKR_PoseRegistryMesh(vkrPoseRegistry_t* registry, const char* name,
                                     vkrPoseLoadBytes_t load, void* user, const vkrPoseMesh_t** out)
{
    if (!out)
        return VKR_POSE_BAD_ARGUMENT;
    *out = nullptr;
    if (!registry || !name || !PoseValidKey(name))
        return VKR_POSE_BAD_ARGUMENT;
    vkrPoseMeshEntry_t* entry;
    bool cached;
    vkrPoseStatus_t status = PoseRegistryFetch(registry->meshes, &registry->meshCount,
                                               VKR_POSE_MAX_MESHES, &registry->borrowedBytes, name,
                                               load, user, VKR_PoseLoadMesh, &entry, &cached);
    if (status == VKR_POSE_OK)
        *out = &entry->model;
    return status;
}
