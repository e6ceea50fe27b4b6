// The cost of one Pmove of a 16 ms walking command in a small brush arena,
// against the reference cost of one box trace in the same arena (the movement
// makes several per step). Run on each build to see the extended type's cost.
#include <benchmark/benchmark.h>

#include <cstring>

#include "bg_pmove.h"
#include "brush_world.h"

using namespace movetest;

namespace
{

void BuildArena(BrushWorld* w)
{
    w->AddBox(-2048, -2048, -16, 2048, 2048, 0, CONTENTS_SOLID);
    w->AddBox(-2048, 1024, 0, 2048, 1040, 256, CONTENTS_SOLID);
    w->AddBox(512, -2048, 0, 528, 2048, 256, CONTENTS_SOLID);
    w->AddBox(100, -200, -16, 300, -100, 8, CONTENTS_SOLID);
    w->AddRamp(-400, -200, 0, -200, 200, 64, CONTENTS_SOLID);
}

void BM_reference_box_trace(benchmark::State& state)
{
    BrushWorld w;
    BuildArena(&w);
    const vec3_t mins = {-15, -15, -24}, maxs = {15, 15, 48};
    const vec3_t start = {0, 0, 24.125f}, end = {4.3f, 0.2f, 24.125f};
    trace_t tr;
    for (auto _ : state)
    {
        w.Trace(&tr, start, mins, maxs, end, CONTENTS_SOLID);
        benchmark::DoNotOptimize(tr);
    }
    state.counters["traces/step"] = 1; // every case reports the same counters
}
BENCHMARK(BM_reference_box_trace);

void BM_Pmove_16ms_walk(benchmark::State& state)
{
    BrushWorld w;
    BuildArena(&w);
    SetActiveWorld(&w);

    playerState_t ps;
    pmoveExt_t pmext;
    pmove_t pmv;
    std::memset(&ps, 0, sizeof(ps));
    std::memset(&pmext, 0, sizeof(pmext));
    ps.gravity = 800;
    ps.speed = 320;
    ps.groundEntityNum = ENTITYNUM_WORLD;
    VectorSet(ps.mins, -15, -15, -24);
    VectorSet(ps.maxs, 15, 15, 48);
    ps.crouchMaxZ = 24;
    ps.standViewHeight = 40;
    ps.runSpeedScale = 0.8f;
    ps.sprintSpeedScale = 1.1f;
    ps.crouchSpeedScale = 0.25f;
    ps.stats[STAT_HEALTH] = 100;
    pmext.sprintTime = 20000;
    int skill[SK_NUM_SKILLS] = {};
    int time = 100000;
    ps.commandTime = time;

    int n = 0;
    for (auto _ : state)
    {
        if ((n++ & 127) == 0)
        {
            // back to the start, walking a new direction through the arena
            VectorSet(ps.origin, 0, 0, 24.125f);
            VectorClear(ps.velocity);
        }
        std::memset(&pmv, 0, sizeof(pmv));
        pmv.ps = &ps;
        pmv.pmext = &pmext;
        time += 16;
        pmv.cmd.serverTime = time;
        pmv.cmd.forwardmove = 127;
        pmv.cmd.angles[YAW] = ANGLE2SHORT((n >> 7) * 37 % 360);
        pmv.tracemask = CONTENTS_SOLID;
        pmv.skill = skill;
        pmv.trace = WorldTrace;
        pmv.pointcontents = WorldPointContents;
        Pmove(&pmv);
        benchmark::DoNotOptimize(ps);
    }
    state.counters["traces/step"] = benchmark::Counter(
        (double)w.traceCount / (double)state.iterations(), benchmark::Counter::kDefaults);
}
BENCHMARK(BM_Pmove_16ms_walk);

} // namespace

BENCHMARK_MAIN();
