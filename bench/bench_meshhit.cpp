// Hit tests per second per target (items/s; one target per iteration, so the
// ratios compare the time per target): a bullet segment against a target's
// three regional boxes (the reference) and against his presented mesh, posed
// for the shot as the server's mesh trace does (attach, anchors, head,
// skinning, ray test), on the test character with a body of a few thousand
// triangles.
#include <benchmark/benchmark.h>

#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "g_combat.h"
#include "pose_asset_writer.h"
#include "vkr_pose_math.h"

namespace
{
// a card of n x n quads on one bone, in the bone's y-z plane
void AddGridCard(MdmSurfaceDesc& s, int32_t bone, float half, int n)
{
    const uint32_t base = (uint32_t)s.vertices.size();
    for (int i = 0; i <= n; i++)
        for (int j = 0; j <= n; j++)
        {
            MdmVertex v;
            v.weights.push_back(
                {bone, 1.0f, {0.0f, -half + 2 * half * i / n, -half + 2 * half * j / n}});
            s.vertices.push_back(v);
        }
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++)
        {
            const uint32_t a = base + (uint32_t)(i * (n + 1) + j);
            s.triangles.push_back({a, a + 1, a + (uint32_t)n + 2});
            s.triangles.push_back({a, a + (uint32_t)n + 2, a + (uint32_t)n + 1});
        }
}

// the test character with a body of a few thousand triangles
MdmDesc DenseCharacterMesh()
{
    MdmDesc desc = CharacterMesh();
    MdmSurfaceDesc upper, lower;
    upper.name = "u_grid";
    lower.name = "l_grid";
    for (int32_t bone : {2, 3, 4, 7, 8, 10, 11})
        AddGridCard(upper, bone, 4.0f, 14);
    for (int32_t bone : {13, 14, 16, 17})
        AddGridCard(lower, bone, 4.0f, 14);
    upper.refs = {2, 3, 4, 7, 8, 10, 11};
    lower.refs = {13, 14, 16, 17};
    desc.surfaces = {upper, lower};
    return desc;
}

struct Target
{
    Bytes mdx, mdm, md3;
    vkrPoseSkeleton_t skeleton;
    vkrPoseMesh_t mesh;
    vkrPoseSkinMesh_t body;
    vkrPoseHeadMesh_t head;
    vkrPoseMath_t math;
    vkrPoseAttachment_t attachment;
    vkrPoseInput_t input;
    vkrPoseResult_t anchors;
    vkrPoseHeadInput_t headInput;
    vkrPoseSkin_t skin;
    vkrDamageVolume_t boxes[3];
    std::vector<std::array<float, 6>> rays;
};

std::unique_ptr<Target> BuildTarget()
{
    std::unique_ptr<Target> t(new Target);
    t->mdx = BuildMdx(CharacterSkeleton(4));
    t->mdm = BuildMdm(DenseCharacterMesh());
    t->md3 = BuildMd3(CharacterHead());
    VKR_PoseLoadSkeleton(&t->skeleton, t->mdx.data(), t->mdx.size());
    VKR_PoseLoadMesh(&t->mesh, t->mdm.data(), t->mdm.size());
    VKR_PoseLoadSkin(&t->body, t->mdm.data(), t->mdm.size(), &t->skeleton);
    VKR_PoseLoadHead(&t->head, t->md3.data(), t->md3.size());
    VKR_PoseMathInit(&t->math);
    vkrPoseInput_t* in = &t->input;
    std::memset(in, 0, sizeof *in);
    in->legs.currentModel = in->legs.oldModel = &t->skeleton;
    in->torso.currentModel = in->torso.oldModel = &t->skeleton;
    in->legs.oldFrame = 1;
    in->legs.backlerp = 0.5f;
    in->axis[0][0] = in->axis[1][1] = in->axis[2][2] = 1.0f;
    in->torsoAxis[0][0] = in->torsoAxis[1][1] = in->torsoAxis[2][2] = 1.0f;
    in->mode = VKR_POSE_MATH_OBSERVED_WINDOWS;
    // the three boxes of a standing player at the origin (head, body, legs)
    const float boxes[3][6] = {
        {-6, -6, 50, 6, 6, 62}, {-18, -18, 24, 18, 18, 50}, {-18, -18, -24, 18, 18, 24}};
    for (int r = 0; r < 3; r++)
    {
        VectorClear(t->boxes[r].origin);
        VectorSet(t->boxes[r].mins, boxes[r][0], boxes[r][1], boxes[r][2]);
        VectorSet(t->boxes[r].maxs, boxes[r][3], boxes[r][4], boxes[r][5]);
    }
    // horizontal shots across the body, some missing
    for (int i = 0; i < 256; i++)
    {
        float y = -12.0f + 24.0f * (float)((i * 37) % 101) / 100.0f;
        float z = 75.0f * (float)((i * 53) % 97) / 96.0f;
        t->rays.push_back({200.0f, y, z, -200.0f, -y * 0.5f, z + 3.0f});
    }
    return t;
}

Target& SharedTarget()
{
    static std::unique_ptr<Target> target = BuildTarget();
    return *target;
}

void PoseOnce(Target& t)
{
    VKR_PosePrepareAttachment(&t.attachment, &t.mesh, &t.skeleton);
    VKR_PoseEvaluate(&t.math, &t.attachment, &t.input, &t.anchors);
    std::memset(&t.headInput, 0, sizeof t.headInput);
    std::memcpy(t.headInput.origin, t.anchors.world[0].origin, sizeof t.headInput.origin);
    std::memcpy(t.headInput.axis, t.anchors.world[0].axis, sizeof t.headInput.axis);
    VKR_PoseSkinEvaluate(&t.math, &t.body, &t.head, &t.input, &t.headInput, &t.skin);
}

void BM_reference_box_test(benchmark::State& state)
{
    Target& t = SharedTarget();
    size_t next = 0;
    for (auto _ : state)
    {
        const auto& r = t.rays[next++ % t.rays.size()];
        for (const vkrDamageVolume_t& v : t.boxes)
            benchmark::DoNotOptimize(G_VKRSlabFraction(&r[0], &r[3], v.origin, v.mins, v.maxs));
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("targets/s, three boxes each");
}
BENCHMARK(BM_reference_box_test);

// every shot poses the target again: the presented pose is the shot's own
void BM_mesh_test_per_target(benchmark::State& state)
{
    Target& t = SharedTarget();
    state.SetLabel(std::to_string(t.body.triangleCount + t.head.triangleCount) +
                   " triangles, targets/s");
    size_t next = 0;
    for (auto _ : state)
    {
        const auto& r = t.rays[next++ % t.rays.size()];
        PoseOnce(t);
        vkrPoseSurfaceHit_t hit;
        benchmark::DoNotOptimize(VKR_PoseSkinRaycast(&t.skin, &r[0], &r[3], 1.0, &hit));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_mesh_test_per_target);

// the ray test alone on a posed mesh
void BM_mesh_ray_only(benchmark::State& state)
{
    Target& t = SharedTarget();
    PoseOnce(t);
    size_t next = 0;
    for (auto _ : state)
    {
        const auto& r = t.rays[next++ % t.rays.size()];
        vkrPoseSurfaceHit_t hit;
        benchmark::DoNotOptimize(VKR_PoseSkinRaycast(&t.skin, &r[0], &r[3], 1.0, &hit));
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("targets/s");
}
BENCHMARK(BM_mesh_ray_only);

} // namespace
BENCHMARK_MAIN();
