// Bullets traced per second with penetration through the bundled depot map: the
// server's penetrating trace (walls pierced by the material table, exit search,
// deflection, impact events) with a heavy calibre fired from the spawn spots in
// every direction. The reference is one plain point trace of the same first
// segment through the stand-in host's collision world; each case also counts
// the traces one bullet makes.
#include <benchmark/benchmark.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bg_weapondefs.h"
#include "g_combat.h"
#include "host_map.h"
#include "host_world.h"

// Runs the game module's bullet code inside the benchmark process, with a small syscall handler in
// the place of a server. SetUpWorld loads the map into the global depot, hands the handler to the
// module through dllEntry and fills the list of shots that both benchmarks cycle through, so it
// has to run before either of them. Each trace the module asks for arrives in BenchSyscall, which
// unpacks the arguments, and is answered by BenchHostCall from the depot's collision world.
extern "C" void dllEntry(intptr_t (*syscallptr)(intptr_t, ...));

namespace
{

struct Depot
{
    HostMapData map;
    HostWorld world;
    // Grows with the traces of both benchmarks, so a reader takes the difference of two readings
    // and not the total.
    long long traces = 0;

    Depot()
    {
        const std::string path = std::string(KVR_DATA_DIR) + "/maps/kv_depot.map";
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        std::string error;
        // A file that did not open leaves the stream false and the parser uncalled; either failure
        // ends the process with status 1, as no case could run without the map.
        if (!in || !HostParseMap("maps/kv_depot.map", text.str(), map, error))
        {
            std::fprintf(stderr, "cannot load %s: %s\n", path.c_str(), error.c_str());
            std::exit(1);
        }
        // The address passed is that of this object's own member. SetUpWorld builds the Depot on
        // the heap and nothing copies or deletes it, so the address holds for the whole run.
        world.setMap(&map.world);
    }
};

Depot* depot;

intptr_t BenchHostCall(intptr_t num, const intptr_t* a)
{
    switch (num)
    {
    case G_TRACE:
    {
        static const vec3_t zero = {0, 0, 0};
        // A null box becomes zero extents, which makes a point trace; the reference case relies on
        // this.
        const float* mins = a[2] ? (const float*)a[2] : zero;
        const float* maxs = a[3] ? (const float*)a[3] : zero;
        HostTraceResult tr;
        depot->world.trace(tr, (const float*)a[1], mins, maxs, (const float*)a[4], (int)a[5],
                           (int)a[6]);
        HostFillTrace((trace_t*)a[0], tr);
        depot->traces++;
        return 0;
    }
    // Linking sets the flag and no more: no entity is entered into the collision world, so traces
    // meet the map alone.
    case G_LINKENTITY:
        ((gentity_t*)a[0])->r.linked = ktrue;
        return 0;
    case G_UNLINKENTITY:
        ((gentity_t*)a[0])->r.linked = kfalse;
        return 0;
    case G_ERROR:
        std::fprintf(stderr, "error: %s\n", (const char*)a[0]);
        std::exit(1);
    // Other calls do nothing, and any result buffer they pass stays untouched.
    default:
        return 0;
    }
}

intptr_t BenchSyscall(intptr_t num, ...)
{
    intptr_t args[13] = {0};
    int argCount = 0;
    // The table tells how many arguments to read, because reading more variadic arguments than
    // were passed is undefined. A number not in the table reads none and leaves all slots zero.
    for (const gameSyscallInfo_t& info : gameSyscallTable)
        if (info.number == num)
            argCount = info.argCount;
    va_list ap;
    va_start(ap, num);
    for (int i = 0; i < argCount && i < 12; i++)
        args[i] = va_arg(ap, intptr_t);
    va_end(ap);
    return BenchHostCall(num, args);
}

struct Shot
{
    vec3_t start, end;
};

std::vector<Shot> shots;
gentity_t* shooter;
const int kRifle = VKR_WP_TH13;

// a shooter with a heavy sniper rifle, shots from the spawn spots every 10 degrees
void SetUpWorld()
{
    depot = new Depot;
    dllEntry(BenchSyscall);
    memset(g_entities, 0, sizeof(g_entities));
    memset(g_clients, 0, sizeof(g_clients));
    memset(&level, 0, sizeof(level));
    level.time = 100000;
    level.num_entities = MAX_CLIENTS;
    // The memset above cleared the numbers too, so each entity gets its own index back.
    for (int i = 0; i < MAX_GENTITIES; i++)
        g_entities[i].s.number = i;
    shooter = &g_entities[0];
    shooter->inuse = ktrue;
    shooter->client = &g_clients[0];
    shooter->client->ps.weapon = shooter->s.weapon = kRifle;
    vkr_weaponDef_t* def = &weaponDef[kRifle];
    memset(def, 0, sizeof(*def));
    K_strncpyz(def->weapClass, "SR", sizeof(def->weapClass));
    K_strncpyz(def->caliberClass, "338LAPUA", sizeof(def->caliberClass));
    def->scoped = 6;
    // The class fields must be set before this call. Damage and penetration were zeroed above and
    // are not set here, so what the benchmark later passes on is what this call leaves in them.
    BG_InitializeWeaponDef(def);

    // 5 spots, 36 yaws and 3 pitches give 540 shots.
    const float spots[][2] = {{-896, -96}, {-896, 96}, {896, -96}, {896, 96}, {0, 0}};
    for (const auto& spot : spots)
        for (int yaw = 0; yaw < 360; yaw += 10)
            for (int pitch : {-4, 0, 6})
            {
                Shot s;
                VectorSet(s.start, spot[0], spot[1], 64);
                vec3_t angles = {(float)pitch, (float)yaw, 0}, dir;
                AngleVectors(angles, dir, nullptr, nullptr);
                VectorMA(s.start, 8192, dir, s.end);
                shots.push_back(s);
            }
}

// the impact events of one bullet go, so the entity table never fills
void ClearEvents()
{
    for (int i = MAX_CLIENTS; i < level.num_entities; i++)
        if (g_entities[i].inuse && g_entities[i].freeAfterEvent)
            G_FreeEntity(&g_entities[i]);
    level.time += 1001;
}

void BM_reference_world_trace(benchmark::State& state)
{
    size_t i = 0;
    trace_t tr;
    long long traces = 0;
    for (auto _ : state)
    {
        const Shot& s = shots[i++ % shots.size()];
        trap_Trace(&tr, s.start, nullptr, nullptr, s.end, 0, CONTENTS_BULLET_WORLD);
        benchmark::DoNotOptimize(tr.fraction);
        traces++;
    }
    // the same counters as the bullets (the csv report wants them in every case)
    state.counters["traces_per_bullet"] = 1;
    state.counters["bullets_per_s"] =
        benchmark::Counter((double)traces, benchmark::Counter::kIsRate);
}

void BM_bullet_penetrating(benchmark::State& state)
{
    size_t i = 0;
    const vkr_weaponDef_t* def = &weaponDef[kRifle];
    // If the counter goes from 1000 to 1600 over 100 bullets, the case reports 6 traces per
    // bullet.
    const long long tracesBefore = depot->traces;
    long long bullets = 0;
    for (auto _ : state)
    {
        const Shot& s = shots[i++ % shots.size()];
        vec3_t start, end;
        // The bullet gets copies, so the shared shot is unchanged when the list comes round again.
        VectorCopy(s.start, start);
        VectorCopy(s.end, end);
        Bullet_Fire_Extended(shooter, shooter, start, end, 0, def->damage, def->penetration, 0, 0,
                             4, 4, 8, (int)i, kfalse);
        bullets++;
        state.PauseTiming();
        ClearEvents();
        state.ResumeTiming();
    }
    state.counters["traces_per_bullet"] =
        bullets ? (double)(depot->traces - tracesBefore) / (double)bullets : 0;
    state.counters["bullets_per_s"] =
        benchmark::Counter((double)bullets, benchmark::Counter::kIsRate);
}

BENCHMARK(BM_reference_world_trace);
BENCHMARK(BM_bullet_penetrating);

} // namespace

int main(int argc, char** argv)
{
    SetUpWorld();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
