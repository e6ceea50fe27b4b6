// The cost of one Pmove (a 16 ms command, one movement step) walking, running,
// jumping and crawling prone through the bundled depot map, traced by the
// stand-in host's collision world. The reference is the cost of one trace of
// the movement's own mix: the traces a running player makes, recorded and
// replayed. Each case also counts its traces per Pmove, so the time per Pmove
// splits into traces and the movement's own arithmetic.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bg_pmove.h"
#include "cg_movement_settings.h"
#include "host_map.h"
#include "host_world.h"
#include "player_setup.h"

namespace
{

struct TraceCall
{
    vec3_t start, mins, maxs, end;
    int pass, mask;
};

struct Depot
{
    HostMapData map;
    HostWorld world;
    long long traces = 0;
    std::vector<TraceCall>* recording = nullptr;

    Depot()
    {
        const std::string path = std::string(KVR_DATA_DIR) + "/maps/kv_depot.map";
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        std::string error;
        if (!in || !HostParseMap("maps/kv_depot.map", text.str(), map, error))
        {
            std::fprintf(stderr, "cannot load %s: %s\n", path.c_str(), error.c_str());
            std::exit(1);
        }
        world.setMap(&map.world);
    }
};

Depot* depot;

void MapTrace(trace_t* results, const vec3_t start, const vec3_t mins, const vec3_t maxs,
              const vec3_t end, int passEntityNum, int contentMask)
{
    static const vec3_t zero = {0, 0, 0};
    const float* lo = mins ? mins : zero;
    const float* hi = maxs ? maxs : zero;
    if (depot->recording)
    {
        TraceCall c;
        VectorCopy(start, c.start);
        VectorCopy(lo, c.mins);
        VectorCopy(hi, c.maxs);
        VectorCopy(end, c.end);
        c.pass = passEntityNum;
        c.mask = contentMask;
        depot->recording->push_back(c);
    }
    depot->traces++;
    HostTraceResult tr;
    depot->world.trace(tr, start, lo, hi, end, passEntityNum, contentMask);
    HostFillTrace(results, tr);
}

int MapPointContents(const vec3_t point, int passEntityNum)
{
    return depot->world.pointContents(point, passEntityNum);
}

enum moveKind_t
{
    MOVE_WALK,
    MOVE_RUN,
    MOVE_JUMP,
    MOVE_PRONE
};

// A player of the Terrorists' yard going out on a new heading every 4 seconds.
struct Runner
{
    playerState_t ps;
    pmoveExt_t pmext;
    pmove_t pmv;
    int skill[SK_NUM_SKILLS] = {};
    int time = 100000;
    int commands = 0;

    void Spawn(int heading)
    {
        movetest::SetUpDefaultPlayer(ps, pmext, time);
        VectorSet(ps.origin, -896, (float)(heading % 5 - 2) * 96, 24.125f);
        ps.viewangles[YAW] = (float)(heading * 37 % 360);
    }

    void Command(moveKind_t kind)
    {
        if (commands % 256 == 0)
            Spawn(commands / 256);
        commands++;
        std::memset(&pmv, 0, sizeof(pmv));
        pmv.ps = &ps;
        pmv.pmext = &pmext;
        time += 16;
        pmv.cmd.serverTime = time;
        pmv.cmd.angles[YAW] = ANGLE2SHORT((commands / 256) * 37 % 360);
        switch (kind)
        {
        case MOVE_WALK:
            pmv.cmd.forwardmove = 60;
            pmv.cmd.buttons = BUTTON_WALKING;
            break;
        case MOVE_RUN:
            pmv.cmd.forwardmove = 127;
            break;
        case MOVE_JUMP:
            // jump is released every other command, so each landing jumps again
            pmv.cmd.forwardmove = 127;
            pmv.cmd.upmove = (signed char)((commands & 1) ? 127 : 0);
            pmext.sprintTime = 20000;
            break;
        case MOVE_PRONE:
            pmv.cmd.forwardmove = 127;
            pmv.cmd.wbuttons = 0x80;
            break;
        }
        pmv.tracemask = CONTENTS_SOLID | 0x10000 | CONTENTS_BODY;
        pmv.skill = skill;
        pmv.trace = MapTrace;
        pmv.pointcontents = MapPointContents;
        pmv.gametype = 5;
        Pmove(&pmv);
    }
};

void Setup()
{
    if (!depot)
        depot = new Depot;
    // the server's defaults: game type 5, where the speed setting has no effect
    cg_gameType.integer = 5;
    cg_movespeed.integer = 76;
}

// one trace of the mix a running player makes, replayed in order
void BM_reference_trace(benchmark::State& state)
{
    Setup();
    std::vector<TraceCall> calls;
    depot->recording = &calls;
    Runner runner;
    for (int i = 0; i < 4096; i++)
        runner.Command(MOVE_RUN);
    depot->recording = nullptr;

    size_t next = 0;
    trace_t tr;
    for (auto _ : state)
    {
        const TraceCall& c = calls[next];
        next = next + 1 == calls.size() ? 0 : next + 1;
        MapTrace(&tr, c.start, c.mins, c.maxs, c.end, c.pass, c.mask);
        benchmark::DoNotOptimize(tr);
    }
    state.counters["traces/Pmove"] = 1; // every case reports the same counters
}
BENCHMARK(BM_reference_trace);

void RunPmove(benchmark::State& state, moveKind_t kind)
{
    Setup();
    Runner runner;
    depot->traces = 0;
    for (auto _ : state)
    {
        runner.Command(kind);
        benchmark::DoNotOptimize(runner.ps);
    }
    state.counters["traces/Pmove"] =
        benchmark::Counter((double)depot->traces / (double)state.iterations());
}

void BM_Pmove_walk(benchmark::State& state)
{
    RunPmove(state, MOVE_WALK);
}
BENCHMARK(BM_Pmove_walk);

void BM_Pmove_run(benchmark::State& state)
{
    RunPmove(state, MOVE_RUN);
}
BENCHMARK(BM_Pmove_run);

void BM_Pmove_jump(benchmark::State& state)
{
    RunPmove(state, MOVE_JUMP);
}
BENCHMARK(BM_Pmove_jump);

void BM_Pmove_prone(benchmark::State& state)
{
    RunPmove(state, MOVE_PRONE);
}
BENCHMARK(BM_Pmove_prone);

} // namespace

BENCHMARK_MAIN();
