// Skinning the whole body mesh and the MD3 head, and the ray test against it.
//
// Every triangle is tested against the full segment limit, not the best hit so
// far, so each region's nearest hit is found too; at equal fractions the lower
// region number (head, body, legs) wins the nearest hit.
#include <cstring>

#include "vkr_pose_math_local.h"

namespace
{
// Builds world-space vertices for a body and a head in one shared array, body first, and then
// intersects segments with their triangles. VKR_PoseSkinEvaluate has to succeed first: it orders
// the bones, has them evaluated, blends the vertices and grows one box per surface plus one around
// everything. VKR_PoseSkinRaycast reads those vertices and boxes but takes triangle indices and
// regions from the two meshes the skin points to, so both meshes must outlive it. Boxes only rule
// surfaces out; PoseRayTriangle decides each hit and keeps the running result in the hit record.
const float kEmptyMin = 3.4028235e38f;

// Starts a box inside out, mins at the largest float and maxs at its negative, so the first grown
// point replaces both. A box left that way marks a surface without vertices, which PoseRayBounds
// looks for.
void EmptyBounds(vkrPoseBounds_t* b)
{
    for (int i = 0; i < 3; i++)
    {
        b->mins[i] = kEmptyMin;
        b->maxs[i] = -kEmptyMin;
    }
}

void GrowBounds(vkrPoseBounds_t* b, const float p[3])
{
    for (int i = 0; i < 3; i++)
    {
        // Two independent tests rather than an else-if: the first point put into an empty box has
        // to set both the minimum and the maximum.
        if (p[i] < b->mins[i])
            b->mins[i] = p[i];
        if (p[i] > b->maxs[i])
            b->maxs[i] = p[i];
    }
}

// Requires at least one vertex and one triangle, so a mesh that a failed load has zeroed is
// refused. The surface limit matches the number of per-surface boxes in the skin, which are
// indexed by surface number.
bool BodyUsable(const vkrPoseSkinMesh_t* body)
{
    return body && body->ready == VKR_POSE_READY && body->bytes && body->skeleton &&
           body->vertexCount >= 1 && body->vertexCount <= VKR_POSE_SKIN_MAX_VERTICES &&
           body->triangleCount >= 1 && body->triangleCount <= VKR_POSE_SURFACE_MAX_TRIANGLES &&
           body->surfaceCount <= VKR_POSE_SURFACE_MAX_SURFACES;
}

bool HeadUsable(const vkrPoseHeadMesh_t* head)
{
    return head && head->ready == VKR_POSE_READY && head->bytes && head->vertexCount >= 1 &&
           head->vertexCount <= VKR_POSE_HEAD_MAX_VERTICES && head->triangleCount >= 1 &&
           head->triangleCount <= VKR_POSE_SURFACE_MAX_TRIANGLES &&
           head->surfaceCount <= VKR_POSE_SURFACE_MAX_SURFACES;
}

vkrPoseStatus_t CheckHeadInput(const vkrPoseHeadMesh_t* head, const vkrPoseHeadInput_t* in)
{
    if (in->currentFrame >= head->frameCount || in->oldFrame >= head->frameCount)
        return VKR_POSE_BAD_RANGE;
    // Has to come before the range test: a NaN fails both comparisons below and would pass as a
    // value inside 0..1.
    if (!PoseFinite(in->backlerp))
        return VKR_POSE_NONFINITE;
    if (in->backlerp < 0.0f || in->backlerp > 1.0f)
        return VKR_POSE_BAD_RANGE;
    for (int i = 0; i < 3; i++)
        if (!PoseFinite(in->origin[i]))
            return VKR_POSE_NONFINITE;
    if (!PoseValidAxis(in->axis))
        return VKR_POSE_BAD_ARGUMENT;
    return VKR_POSE_OK;
}

// Parent-first order of every bone by repeated passes in index order.
vkrPoseStatus_t FullBoneOrder(const vkrPoseSkeleton_t* skeleton, uint32_t order[VKR_POSE_MAX_BONES],
                              int32_t place[VKR_POSE_MAX_BONES])
{
    // order lists bone numbers in evaluation order and place is its inverse, from bone number to
    // slot. With parents {1, -1, 0}, the first pass places only bone 1; the second places bone 0
    // and then bone 2, giving order {1, 0, 2}.
    uint32_t count = skeleton->boneCount;
    for (int b = 0; b < VKR_POSE_MAX_BONES; b++)
        place[b] = -1;
    uint32_t placed = 0;
    // Without a cycle each pass places at least one bone, so count passes are enough. Bones on a
    // cycle, and those below it, keep place -1, and the final count then falls short.
    for (uint32_t pass = 0; pass < count && placed < count; pass++)
        for (uint32_t b = 0; b < count; b++)
        {
            int32_t parent = skeleton->bones[b].parent;
            if (place[b] < 0 && (parent == -1 || place[parent] >= 0))
            {
                place[b] = (int32_t)placed;
                order[placed++] = b;
            }
        }
    return placed == count ? VKR_POSE_OK : VKR_POSE_BAD_TOPOLOGY;
}

// Each row of axis is the world direction of one local axis, so local[j] scales row j and the
// origin is added. On failure the components already written stay in out; VKR_PoseSkinEvaluate
// wipes them.
vkrPoseStatus_t WorldPoint(const float origin[3], const float axis[3][3], const double local[3],
                           float out[3])
{
    for (int k = 0; k < 3; k++)
    {
        double v = origin[k];
        for (int j = 0; j < 3; j++)
            v += local[j] * axis[j][k];
        // a point beyond the float range would be stored as an infinity
        out[k] = PoseNarrow(v);
        if (!PoseFinite(out[k]))
            return VKR_POSE_NONFINITE;
    }
    return VKR_POSE_OK;
}

vkrPoseStatus_t SkinBody(const vkrPoseSkinMesh_t* body, const vkrPoseInput_t* input,
                         const int32_t* place, const float (*positions)[3],
                         const float (*matrices)[3][3], vkrPoseSkin_t* out)
{
    for (uint32_t s = 0; s < body->surfaceCount; s++)
    {
        const vkrPoseSurface_t* surface = &body->surfaces[s];
        for (uint32_t v = 0; v < surface->vertexCount; v++)
        {
            uint32_t index = surface->firstVertex + v;
            // Vertex records differ in length with their weight count, so they are reached through
            // the offsets stored at load time rather than by a fixed stride.
            const unsigned char* rec = body->bytes + body->vertexOffset[index];
            uint32_t weights = PoseU32(rec + 20);
            double local[3] = {0.0, 0.0, 0.0};
            for (uint32_t w = 0; w < weights; w++)
            {
                // Weight w starts 24 + 20 * w bytes into the record, so the second one is at byte
                // 44. It holds the bone number, the weight and a three-float offset in that bone's
                // space.
                const unsigned char* wr = rec + MDM_VERTEX_HEAD + w * MDM_WEIGHT;
                // The file names bones by skeleton number, while positions and matrices are
                // indexed by evaluation slot.
                int32_t at = place[PoseU32(wr)];
                double weight = PoseF32(wr + 4);
                const double offset[3] = {PoseF32(wr + 8), PoseF32(wr + 12), PoseF32(wr + 16)};
                const float* p = positions[at];
                const float(*m)[3] = matrices[at];
                // Adds the bone's position plus its rotated offset, scaled by the weight. The sum
                // is not divided by the total weight, so weights that do not add up to 1 scale the
                // point.
                for (int r = 0; r < 3; r++)
                    local[r] +=
                        weight *
                        (p[r] + (m[r][0] * offset[0] + m[r][1] * offset[1] + m[r][2] * offset[2]));
            }
            vkrPoseStatus_t status =
                WorldPoint(input->origin, input->axis, local, out->vertices[index]);
            if (status != VKR_POSE_OK)
                return status;
            GrowBounds(&out->bodyBounds[s], out->vertices[index]);
            GrowBounds(&out->bounds, out->vertices[index]);
        }
    }
    return VKR_POSE_OK;
}

vkrPoseStatus_t SkinHead(const vkrPoseHeadMesh_t* head, uint32_t base, const vkrPoseHeadInput_t* in,
                         vkrPoseSkin_t* out)
{
    // backlerp is the share of the old frame: 0 gives the current frame, 1 the old one.
    double back = in->backlerp;
    for (uint32_t s = 0; s < head->surfaceCount; s++)
    {
        const vkrPoseSurface_t* surface = &head->surfaces[s];
        const unsigned char* positions = head->bytes + surface->vertexOffset;
        // A surface stores its frames one after another, eight bytes per vertex, of which the
        // first six are the three coordinates read here.
        size_t frameBytes = (size_t)surface->vertexCount * 8;
        const unsigned char* current = positions + in->currentFrame * frameBytes;
        const unsigned char* old = positions + in->oldFrame * frameBytes;
        for (uint32_t v = 0; v < surface->vertexCount; v++)
        {
            double local[3];
            // Coordinates are 16-bit integers in 1/64 units. With 640 in the current frame, 320 in
            // the old one and a backlerp of 0.25, the result is (480 + 80) / 64 = 8.75.
            for (int j = 0; j < 3; j++)
                local[j] = ((1.0 - back) * PoseI16(current + 8 * v + 2 * j) +
                            back * PoseI16(old + 8 * v + 2 * j)) /
                           64.0;
            // base is the body's vertex count, so head vertices follow the body's; the ray cast
            // adds the same base again.
            uint32_t index = base + surface->firstVertex + v;
            vkrPoseStatus_t status = WorldPoint(in->origin, in->axis, local, out->vertices[index]);
            if (status != VKR_POSE_OK)
                return status;
            GrowBounds(&out->headBounds[s], out->vertices[index]);
            GrowBounds(&out->bounds, out->vertices[index]);
        }
    }
    return VKR_POSE_OK;
}

vkrPoseStatus_t SkinEvaluate(const vkrPoseMath_t* math, const vkrPoseSkinMesh_t* body,
                             const vkrPoseHeadMesh_t* head, const vkrPoseInput_t* input,
                             const vkrPoseHeadInput_t* headInput, vkrPoseSkin_t* out)
{
    if (!BodyUsable(body) || !HeadUsable(head) || !headInput)
        return VKR_POSE_BAD_ARGUMENT;
    vkrPoseStatus_t status = CheckHeadInput(head, headInput);
    if (status != VKR_POSE_OK)
        return status;
    uint32_t order[VKR_POSE_MAX_BONES];
    int32_t place[VKR_POSE_MAX_BONES];
    status = FullBoneOrder(body->skeleton, order, place);
    if (status != VKR_POSE_OK)
        return status;
    float positions[VKR_POSE_MAX_BONES][3];
    float matrices[VKR_POSE_MAX_BONES][3][3];
    status = PoseEvaluateBones(math, body->skeleton, body->skeleton->boneCount, order, place, input,
                               positions, matrices);
    if (status != VKR_POSE_OK)
        return status;
    out->evaluatedBones = body->skeleton->boneCount;
    // The zeroed boxes have to be turned inside out before any vertex is added, or each would also
    // contain the world origin. Slots beyond the surface counts stay empty.
    EmptyBounds(&out->bounds);
    for (int s = 0; s < VKR_POSE_SURFACE_MAX_SURFACES; s++)
    {
        EmptyBounds(&out->bodyBounds[s]);
        EmptyBounds(&out->headBounds[s]);
    }
    status = SkinBody(body, input, place, positions, matrices, out);
    if (status == VKR_POSE_OK)
        status = SkinHead(head, body->vertexCount, headInput, out);
    if (status != VKR_POSE_OK)
        return status;
    // The skin keeps pointers to the meshes, not copies. ready is set last, once all vertices and
    // boxes are complete.
    out->body = body;
    out->head = head;
    out->vertexCount = body->vertexCount + head->vertexCount;
    out->ready = VKR_POSE_READY;
    return VKR_POSE_OK;
}

// out must be a different array from a and b, since its first element is written before the inputs
// are last read.
void Cross(const double a[3], const double b[3], double out[3])
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

double Dot(const double a[3], const double b[3])
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
} // namespace

vkrPoseStatus_t VKR_PoseSkinEvaluate(const vkrPoseMath_t* math, const vkrPoseSkinMesh_t* body,
                                     const vkrPoseHeadMesh_t* head, const vkrPoseInput_t* input,
                                     const vkrPoseHeadInput_t* headInput, vkrPoseSkin_t* out)
{
    if (!out)
        return VKR_POSE_BAD_ARGUMENT;
    // Cleared before and after a failure, so no vertices of an earlier or half-finished pose
    // remain.
    std::memset(out, 0, sizeof *out);
    vkrPoseStatus_t status = SkinEvaluate(math, body, head, input, headInput, out);
    if (status != VKR_POSE_OK)
        std::memset(out, 0, sizeof *out);
    return status;
}

// Clips the segment against the box one axis at a time, narrowing the fraction range [low, high]
// that starts as [0, limit]. It reports a hit while the range is not empty, so touching a face
// counts, as does starting inside.
int PoseRayBounds(const double start[3], const double delta[3], double limit,
                  const vkrPoseBounds_t* bounds)
{
    double low = 0.0;
    double high = limit;
    for (int i = 0; i < 3; i++)
        if (bounds->mins[i] > bounds->maxs[i])
            return 0; // an empty box (a surface without vertices) holds nothing
    for (int i = 0; i < 3; i++)
    {
        // A segment parallel to this pair of faces is either between them for its whole length or
        // misses; dividing by zero could give a NaN.
        if (delta[i] == 0.0)
        {
            if (start[i] < bounds->mins[i] || start[i] > bounds->maxs[i])
                return 0;
            continue;
        }
        double t0 = (bounds->mins[i] - start[i]) / delta[i];
        double t1 = (bounds->maxs[i] - start[i]) / delta[i];
        // A negative direction meets the upper face first. From 10 with delta -10, a box from 2 to
        // 4 gives 0.8 and 0.6, which are swapped into 0.6 to 0.8.
        if (t0 > t1)
        {
            double t = t0;
            t0 = t1;
            t1 = t;
        }
        if (t0 > low)
            low = t0;
        if (t1 < high)
            high = t1;
        if (low > high)
            return 0;
    }
    return 1;
}

// Möller-Trumbore test: solves for the edge weights u and v and the segment fraction t, and
// accepts triangles facing either way. out must already hold the starting values set by
// VKR_PoseSkinRaycast, and region has to be 0 to 2 to index regionFraction.
void PoseRayTriangle(const float a[3], const float b[3], const float c[3], const double start[3],
                     const double delta[3], double limit, int region, uint32_t surface,
                     uint32_t triangle, vkrPoseSurfaceHit_t* out)
{
    out->trianglesTested++;
    double e1[3], e2[3], s[3], p[3], q[3];
    for (int i = 0; i < 3; i++)
    {
        e1[i] = (double)b[i] - a[i];
        e2[i] = (double)c[i] - a[i];
        s[i] = start[i] - a[i];
    }
    Cross(delta, e2, p);
    double det = Dot(e1, p);
    // Zero means the segment runs parallel to the triangle's plane or the triangle has no area.
    if (det == 0.0)
        return;
    double u = Dot(s, p) / det;
    // The small tolerance keeps a ray aimed at an edge shared by two triangles from slipping
    // between them through rounding.
    if (u < -1e-10 || u > 1.0000000001)
        return;
    Cross(s, e1, q);
    double v = Dot(delta, q) / det;
    if (v < -1e-10 || u + v > 1.0000000001)
        return;
    double t = Dot(e2, q) / det;
    if (t < 0.0 || t > limit)
        return;
    uint32_t bit = 1u << region;
    // The region's bit tells a real fraction from the starting limit, so it is tested before being
    // set. This runs for hits that lose overall too.
    if (!(out->hitMask & bit) || t < out->regionFraction[region])
        out->regionFraction[region] = t;
    // The first hit is always taken, even at exactly the limit. Later, a body hit at 0.4 gives way
    // to a head hit at 0.4, while within one region the earlier triangle stays.
    if (out->hitMask != 0 && (t > out->fraction || (t == out->fraction && region >= out->region)))
    {
        out->hitMask |= bit;
        return;
    }
    out->fraction = t;
    out->region = region;
    out->surface = surface;
    out->triangle = triangle;
    double n[3];
    Cross(e1, e2, n);
    double length = std::sqrt(Dot(n, n));
    // A negative length flips the normal on division, so it faces back toward the start of the ray
    // whatever the winding.
    if (Dot(n, delta) > 0.0)
        length = -length;
    for (int i = 0; i < 3; i++)
    {
        out->point[i] = PoseNarrow(start[i] + t * delta[i]);
        out->normal[i] = PoseNarrow(n[i] / length);
    }
    out->hitMask |= bit;
}

vkrPoseStatus_t VKR_PoseSkinRaycast(const vkrPoseSkin_t* skin, const float from[3],
                                    const float to[3], double maxFraction, vkrPoseSurfaceHit_t* out)
{
    if (!out)
        return VKR_POSE_BAD_ARGUMENT;
    std::memset(out, 0, sizeof *out);
    // The count comparison also catches a mesh that was reloaded with a different size after the
    // skin was built.
    if (!skin || skin->ready != VKR_POSE_READY || !BodyUsable(skin->body) ||
        !HeadUsable(skin->head) || !from || !to ||
        skin->vertexCount != skin->body->vertexCount + skin->head->vertexCount)
        return VKR_POSE_BAD_ARGUMENT;
    if (!PoseFinite(maxFraction))
        return VKR_POSE_NONFINITE;
    if (maxFraction < 0.0 || maxFraction > 1.0)
        return VKR_POSE_BAD_RANGE;
    for (int i = 0; i < 3; i++)
        if (!PoseFinite(from[i]) || !PoseFinite(to[i]))
            return VKR_POSE_NONFINITE;
    const double start[3] = {from[0], from[1], from[2]};
    const double delta[3] = {(double)to[0] - from[0], (double)to[1] - from[1],
                             (double)to[2] - from[2]};
    if (delta[0] == 0.0 && delta[1] == 0.0 && delta[2] == 0.0)
        return VKR_POSE_BAD_RANGE;
    // These values remain when nothing is hit, so VKR_POSE_OK alone does not mean a hit; hitMask
    // or region tells.
    out->fraction = maxFraction;
    for (int r = 0; r < 3; r++)
        out->regionFraction[r] = maxFraction;
    out->region = VKR_POSE_REGION_NONE;
    out->surface = 0xFFFFFFFFu;
    out->triangle = 0xFFFFFFFFu;
    if (!PoseRayBounds(start, delta, maxFraction, &skin->bounds))
        return VKR_POSE_OK;
    const vkrPoseSkinMesh_t* body = skin->body;
    for (uint32_t s = 0; s < body->surfaceCount; s++)
    {
        out->surfacesTested++;
        if (!PoseRayBounds(start, delta, maxFraction, &skin->bodyBounds[s]))
            continue;
        const vkrPoseSurface_t* surface = &body->surfaces[s];
        for (uint32_t t = surface->firstTriangle;
             t < surface->firstTriangle + surface->triangleCount; t++)
        {
            // Body indices already count from the start of the whole body. The reported triangle
            // is likewise numbered across the mesh, not within its surface.
            const uint16_t* tri = body->triangle[t];
            PoseRayTriangle(skin->vertices[tri[0]], skin->vertices[tri[1]], skin->vertices[tri[2]],
                            start, delta, maxFraction, body->region[t], s, t, out);
        }
    }
    const vkrPoseHeadMesh_t* head = skin->head;
    uint32_t base = body->vertexCount;
    // Surface and triangle numbers start again at 0 for the head, so a caller needs the region to
    // know which mesh they refer to.
    for (uint32_t s = 0; s < head->surfaceCount; s++)
    {
        out->surfacesTested++;
        if (!PoseRayBounds(start, delta, maxFraction, &skin->headBounds[s]))
            continue;
        const vkrPoseSurface_t* surface = &head->surfaces[s];
        for (uint32_t t = surface->firstTriangle;
             t < surface->firstTriangle + surface->triangleCount; t++)
        {
            const uint16_t* tri = head->triangle[t];
            PoseRayTriangle(skin->vertices[base + tri[0]], skin->vertices[base + tri[1]],
                            skin->vertices[base + tri[2]], start, delta, maxFraction,
                            VKR_POSE_REGION_HEAD, s, t, out);
        }
    }
    return VKR_POSE_OK;
}
