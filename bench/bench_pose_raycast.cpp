// Ray tests per second against a skinned character of a few thousand
// triangles (items/s of BM_pose_skin_raycast); the reference run is the bounds
// test alone.
#include <benchmark/benchmark.h>

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "pose_asset_writer.h"
#include "vkr_pose_math.h"

namespace
{
// a card of n x n quads on one bone, in the bone's y-z plane
void AddGridCard(MdmSurfaceDesc& s, int32_t bone, float half, int n)
{
    // Triangle indices count from the start of the surface's vertex list, so starting here lets
    // several cards share one surface.
    uint32_t base = (uint32_t)s.vertices.size();
    for (int i = 0; i <= n; i++)
        for (int j = 0; j <= n; j++)
        {
            MdmVertex v;
            // One weight of 1.0 ties the vertex rigidly to the bone. With half 4 and n 14, the
            // offsets run from -4 to 4 in steps of 8/14, about 0.57.
            v.weights.push_back(
                {bone, 1.0f, {0.0f, -half + 2 * half * i / n, -half + 2 * half * j / n}});
            s.vertices.push_back(v);
        }
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++)
        {
            // A row holds n + 1 vertices. With n 14 and base 0, quad i = 1, j = 0 starts at 15 and
            // gives the triangles 15, 16, 31 and 15, 31, 30, which share the diagonal 15 to 31.
            uint32_t a = base + (uint32_t)(i * (n + 1) + j);
            s.triangles.push_back({a, a + 1, a + (uint32_t)n + 2});
            s.triangles.push_back({a, a + (uint32_t)n + 2, a + (uint32_t)n + 1});
        }
}

// The model bytes, what is loaded from them and the posed skin stay together for the whole run.
// The scene is built in place on the heap, so addresses handed to the loaders stay the same when
// its unique_ptr is moved.
struct Scene
{
    Bytes mdx, mdm, md3;
    vkrPoseSkeleton_t skeleton;
    vkrPoseMesh_t mesh;
    vkrPoseSkinMesh_t body;
    vkrPoseHeadMesh_t head;
    vkrPoseMath_t math;
    vkrPoseAttachment_t attachment;
    vkrPoseSkin_t skin;
    // Six floats a ray: the start point, then the end point.
    std::vector<std::array<float, 6>> rays;
};

// The order matters: the attachment needs the loaded mesh and skeleton, and its evaluation gives
// the head's place that the skin evaluation then takes.
std::unique_ptr<Scene> BuildScene()
{
    std::unique_ptr<Scene> s(new Scene);
    s->mdx = BuildMdx(CharacterSkeleton(4));
    MdmDesc desc = CharacterMesh();
    MdmSurfaceDesc upper, lower;
    upper.name = "u_grid";
    lower.name = "l_grid";
    // Each card has 14 x 14 x 2 = 392 triangles, so the seven upper cards give 2744 and the four
    // lower ones 1568.
    for (int32_t bone : {2, 3, 4, 7, 8, 10, 11})
        AddGridCard(upper, bone, 4.0f, 14);
    for (int32_t bone : {13, 14, 16, 17})
        AddGridCard(lower, bone, 4.0f, 14);
    // The refs name the same bones as the loops above; change both together.
    upper.refs = {2, 3, 4, 7, 8, 10, 11};
    lower.refs = {13, 14, 16, 17};
    // This replaces the surfaces CharacterMesh came with, so the body's triangles are those of the
    // cards.
    desc.surfaces = {upper, lower};
    s->mdm = BuildMdm(desc);
    s->md3 = BuildMd3(CharacterHead());
    VKR_PoseLoadSkeleton(&s->skeleton, s->mdx.data(), s->mdx.size());
    VKR_PoseLoadMesh(&s->mesh, s->mdm.data(), s->mdm.size());
    VKR_PoseLoadSkin(&s->body, s->mdm.data(), s->mdm.size(), &s->skeleton);
    VKR_PoseLoadHead(&s->head, s->md3.data(), s->md3.size());
    VKR_PoseMathInit(&s->math);
    VKR_PosePrepareAttachment(&s->attachment, &s->mesh, &s->skeleton);
    vkrPoseInput_t in;
    std::memset(&in, 0, sizeof in);
    in.legs.currentModel = in.legs.oldModel = &s->skeleton;
    in.torso.currentModel = in.torso.oldModel = &s->skeleton;
    in.legs.oldFrame = 1;
    in.legs.backlerp = 0.5f;
    in.axis[0][0] = in.axis[1][1] = in.axis[2][2] = 1.0f;
    in.torsoAxis[0][0] = in.torsoAxis[1][1] = in.torsoAxis[2][2] = 1.0f;
    in.mode = VKR_POSE_MATH_OBSERVED_WINDOWS;
    vkrPoseResult_t anchors;
    VKR_PoseEvaluate(&s->math, &s->attachment, &in, &anchors);
    vkrPoseHeadInput_t head;
    std::memset(&head, 0, sizeof head);
    // The head sits at the first evaluated anchor, so it follows the same pose as the body.
    std::memcpy(head.origin, anchors.world[0].origin, sizeof head.origin);
    std::memcpy(head.axis, anchors.world[0].axis, sizeof head.axis);
    VKR_PoseSkinEvaluate(&s->math, &s->body, &s->head, &in, &head, &s->skin);
    // horizontal shots across the body, some missing
    for (int i = 0; i < 1024; i++)
    {
        // The multipliers scatter the rays over y from -12 to 12 and z from 0 to 75. For i = 1, y
        // is -12 + 24 * 0.37 = -3.12 and z is 75 * 53 / 96, about 41.4. Since 101 and 97 are
        // different primes, a pair repeats only after 9797 rays, so all 1024 differ.
        float y = -12.0f + 24.0f * (float)((i * 37) % 101) / 100.0f;
        float z = 75.0f * (float)((i * 53) % 97) / 96.0f;
        s->rays.push_back({200.0f, y, z, -200.0f, -y * 0.5f, z + 3.0f});
    }
    return s;
}

// Built on the first call, which each caller makes before its timed loop, and const because the
// benchmarks share it.
const Scene& SharedScene()
{
    static std::unique_ptr<Scene> scene = BuildScene();
    return *scene;
}

void BM_reference_ray_bounds(benchmark::State& state)
{
    const Scene& s = SharedScene();
    for (auto _ : state)
        for (const auto& r : s.rays)
        {
            const double start[3] = {r[0], r[1], r[2]};
            // The delta is the full way from start to end, not a unit vector: the first ray, from
            // (200, -12, 0) to (-200, 6, 3), gives (-400, 18, 3).
            const double delta[3] = {r[3] - r[0], r[4] - r[1], r[5] - r[2]};
            benchmark::DoNotOptimize(PoseRayBounds(start, delta, 1.0, &s.skin.bounds));
        }
    // One iteration goes through all 1024 rays, so items are rays and the rate compares directly
    // with BM_pose_skin_raycast.
    state.SetItemsProcessed(state.iterations() * (int64_t)s.rays.size());
}
BENCHMARK(BM_reference_ray_bounds);

void BM_pose_skin_raycast(benchmark::State& state)
{
    const Scene& s = SharedScene();
    state.SetLabel(std::to_string(s.body.triangleCount + s.head.triangleCount) + " triangles");
    for (auto _ : state)
        for (const auto& r : s.rays)
        {
            vkrPoseSurfaceHit_t hit;
            benchmark::DoNotOptimize(VKR_PoseSkinRaycast(&s.skin, &r[0], &r[3], 1.0, &hit));
        }
    state.SetItemsProcessed(state.iterations() * (int64_t)s.rays.size());
}
BENCHMARK(BM_pose_skin_raycast);

void BM_pose_skin_evaluate(benchmark::State& state)
{
    const Scene& s = SharedScene();
    // The result goes into a skin of its own, so the shared one that the rays are tested against
    // stays as built.
    std::unique_ptr<vkrPoseSkin_t> skin(new vkrPoseSkin_t);
    vkrPoseInput_t in;
    std::memset(&in, 0, sizeof in);
    in.legs.currentModel = in.legs.oldModel = &s.skeleton;
    in.torso.currentModel = in.torso.oldModel = &s.skeleton;
    in.legs.oldFrame = 1;
    in.legs.backlerp = 0.5f;
    in.axis[0][0] = in.axis[1][1] = in.axis[2][2] = 1.0f;
    in.torsoAxis[0][0] = in.torsoAxis[1][1] = in.torsoAxis[2][2] = 1.0f;
    in.mode = VKR_POSE_MATH_OBSERVED_WINDOWS;
    vkrPoseHeadInput_t head;
    std::memset(&head, 0, sizeof head);
    // The head stays at the origin with identity axes; no ray is traced against this skin, so no
    // anchor is evaluated for it.
    head.axis[0][0] = head.axis[1][1] = head.axis[2][2] = 1.0f;
    for (auto _ : state)
        benchmark::DoNotOptimize(
            VKR_PoseSkinEvaluate(&s.math, &s.body, &s.head, &in, &head, skin.get()));
}
BENCHMARK(BM_pose_skin_evaluate);
} // namespace
BENCHMARK_MAIN();
