// Client frames per second in the stand-in host: the real client module drawing frames from
// a full snapshot (64 players with boxes the prediction traces against) while it predicts
// the local player over 63 unacknowledged commands, as on a lagging connection. The
// reference is a frame that ends before any snapshot work (what the host and the module's
// entry cost by themselves); the case without prediction splits the prediction's share off.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bg_public.h"
#include "cg_public.h"
#include "k_math.h"
#include "host_client_game.h"

namespace
{

const int kFrameMsec = 16;
const int kLagCommands = 63;

void quiet(void*, const std::string&) {}

struct ClientRig
{
    HostClientGame host;
    int time = 10000;
    int frames = 0;
    playerState_t ps;

    explicit ClientRig(bool predict)
    {
        host.setOutput(quiet, nullptr);
        host.setRoots(KVR_DATA_DIR, "", "");
        host.setCallLogging(false);
        if (!host.loadModule(CESTRA_FILE))
        {
            std::fprintf(stderr, "cannot load %s\n", CESTRA_FILE);
            std::exit(1);
        }
        host.setConfigstring(0, "\\mapname\\kv_depot\\sv_maxclients\\64\\g_gametype\\5");
        host.setConfigstring(10, "VKR2 1.0.4");
        if (!predict)
            host.cvars().registerVar("cg_nopredict", "1", 0);
        if (!host.init(0, 0, 0))
        {
            std::fprintf(stderr, "client start-up failed: %s\n", host.errorText().c_str());
            std::exit(1);
        }
        std::memset(&ps, 0, sizeof(ps));
        ps.pm_type = PM_NORMAL;
        ps.gravity = 800;
        ps.speed = 320;
        ps.groundEntityNum = ENTITYNUM_WORLD;
        VectorSet(ps.origin, -700, 0, 24.125f);
        VectorSet(ps.mins, -15, -15, -24);
        VectorSet(ps.maxs, 15, 15, 48);
        ps.crouchMaxZ = 24;
        ps.standViewHeight = 40;
        ps.viewheight = 40;
        ps.runSpeedScale = 0.8f;
        ps.sprintSpeedScale = 1.1f;
        ps.crouchSpeedScale = 0.25f;
        ps.stats[STAT_HEALTH] = 100;
        ps.persistant[PERS_TEAM] = 1;
    }

    // a snapshot of 64 standing players in the east yard; the local player's state lags
    void snapshot()
    {
        static snapshot_t snap;
        std::memset(&snap, 0, sizeof(snap));
        snap.serverTime = time;
        std::memset(snap.areamask, 0xff, sizeof(snap.areamask));
        snap.ps = ps;
        snap.ps.commandTime = time - kLagCommands * kFrameMsec;
        for (int i = 0; i < 64; i++)
        {
            entityState_t& es = snap.entities[snap.numEntities++];
            es.number = 64 + i;
            es.eType = ET_PLAYER;
            es.solid = 15 | (24 << 8) | ((48 + 32) << 16);
            es.pos.trType = 0; // stationary
            VectorSet(es.pos.trBase, 400.0f + (i % 8) * 48, -200.0f + (i / 8) * 48, 24.125f);
            VectorCopy(es.pos.trBase, es.origin);
        }
        // a few of them stand in the local player's way
        VectorSet(snap.entities[0].pos.trBase, -600, 0, 24.125f);
        VectorCopy(snap.entities[0].pos.trBase, snap.entities[0].origin);
        host.addSnapshot(snap);
    }

    void frame()
    {
        time += kFrameMsec;
        usercmd_t cmd = {};
        cmd.serverTime = time;
        cmd.forwardmove = 127;
        host.addUserCmd(cmd);
        if (frames++ % 3 == 0)
            snapshot();
        host.frame(time - 48);
    }
};

void BM_reference_FrameBeforeAnySnapshot(benchmark::State& state)
{
    ClientRig rig(true);
    for (auto _ : state)
        rig.host.frame(rig.time); // no snapshot: the loading screen only
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_reference_FrameBeforeAnySnapshot);

void BM_ClientFrameFullSnapshotPredicting(benchmark::State& state)
{
    ClientRig rig(true);
    for (int i = 0; i < 100; i++)
        rig.frame(); // fill the command window
    for (auto _ : state)
        rig.frame();
    state.SetItemsProcessed(state.iterations()); // frames per second
    if (!rig.host.errorText().empty())
        state.SkipWithError(rig.host.errorText().c_str());
}
BENCHMARK(BM_ClientFrameFullSnapshotPredicting);

void BM_ClientFrameFullSnapshotNotPredicting(benchmark::State& state)
{
    ClientRig rig(false);
    for (int i = 0; i < 100; i++)
        rig.frame();
    for (auto _ : state)
        rig.frame();
    state.SetItemsProcessed(state.iterations());
    if (!rig.host.errorText().empty())
        state.SkipWithError(rig.host.errorText().c_str());
}
BENCHMARK(BM_ClientFrameFullSnapshotNotPredicting);

} // namespace

BENCHMARK_MAIN();
