// The client effect passes of one frame with every pool full: 768 local entities, 8192
// particles, 256 marks, 4096 trail junctions, 1024 flame chunks (sixteen flamers firing) and
// 4000 snow flakes, drawn into a host that counts the scene. The reference is the same frame
// with every pool empty (the passes' fixed cost and the poly-buffer submission).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>

#include "bg_tracemap.h"
#include "effects_host.h"

namespace
{

// Drives the client's effect code through its own globals (cg, cgs, cg_entities, tracemap), so
// only one EffectsRig can be in use at a time. The constructor resets those globals and places a
// viewer, fill() loads the pools and lets them settle, and frame() then plays one client frame:
// advance the clock, drop the last scene, fire the flames, add the effects, submit the poly
// buffers. The reference case goes through the same steps without fill() and without flames.
const int kFrameMsec = 16;
// In milliseconds this is nearly 28 hours of game time, or 6.25 million frames of 16 ms, so what
// is filled once does not run out while measuring. Added to a start time it still stays far below
// the limit of an int.
const int kLongLife = 100000000;
const int kFlamers = 16;

struct EffectsRig
{
    FxHost host;
    snapshot_t snap;
    int time = 1000;

    EffectsRig()
    {
        host.keepVerts = false;
        std::memset(&cg, 0, sizeof(cg));
        std::memset(&cgs, 0, sizeof(cgs));
        std::memset(&snap, 0, sizeof(snap));
        cg_markTime.integer = kLongLife;
        cg_korvparticles.integer = 1;
        cg_atmosphericEffects.integer = 1;
        cg_paused.integer = 0;
        // The memset above left this pointer null, so it is set again before any effect code runs.
        cg.refdef_current = &cg.refdef;
        VectorSet(cg.refdef.vieworg, 0, 0, 64);
        VectorSet(cg.refdef.viewaxis[0], 1, 0, 0);
        VectorSet(cg.refdef.viewaxis[1], 0, 1, 0);
        VectorSet(cg.refdef.viewaxis[2], 0, 0, 1);
        VectorSet(snap.ps.origin, 0, 0, 64);
        snap.ps.clientNum = 0;
        // cg keeps a pointer into this rig, so the rig must outlive every effect call made with
        // it.
        cg.snap = &snap;
        cg.time = time;
        CG_InitEffects();
        CG_EffectParse("");
    }

    void fill()
    {
        fillLocalEntities();
        fillParticles();
        fillMarks();
        fillTrails();
        fillWeather();
        // 200 frames of 16 ms are 3.2 s of game time.
        for (int i = 0; i < 200; i++)
            frame(); // flames reach their steady state, snow has fallen in
    }

    void fillLocalEntities()
    {
        for (int i = 0; i < MAX_LOCAL_ENTITIES; i++)
        {
            localEntity_t* le = CG_AllocLocalEntity();
            le->leType = i % 2 ? LE_MOVE_SCALE_FADE : LE_FADE_RGB;
            le->startTime = time;
            le->endTime = time + kLongLife;
            le->lifeRate = 1.0f / kLongLife;
            le->radius = 8;
            Vector4Set(le->color, 1, 1, 1, 1);
            le->pos.trType = TR_LINEAR;
            le->pos.trTime = time;
            // Rows of 64, 8 units apart, each row one unit higher through the integer division:
            // entity 70 sits at y = -208 and z = 33.
            VectorSet(le->pos.trBase, 100.0f, (float)(i % 64) * 8 - 256, 32.0f + i / 64);
            VectorSet(le->pos.trDelta, 0, 0, 0.001f);
        }
    }

    void fillParticles()
    {
        centity_t* smoker = &cg_entities[900];
        smoker->currentState.time = kLongLife;
        smoker->currentState.time2 = kLongLife;
        smoker->currentState.density = 2;
        VectorSet(smoker->lerpOrigin, 400, 0, 64);
        for (int i = 0; i < MAX_PARTICLES; i++)
            CG_ParticleSmoke(host.shader("smokePuff"), smoker);
    }

    void fillMarks()
    {
        vec3_t up = {0, 0, 1};
        for (int i = 0; i < MAX_MARK_POLYS; i++)
        {
            // A floor grid of 16 marks a row, 20 units apart: mark 17 lies at (20, 20).
            vec3_t org = {(float)(i % 16) * 20, (float)(i / 16) * 20, 0};
            CG_ZenraImpactMark(host.shader("hole"), org, up, 0, 1, 1, 1, 1, kfalse, 8, kfalse, -1);
        }
    }

    void fillTrails()
    {
        // Static because the addresses are handed over as the trails' owners and must stay valid
        // after this function returns.
        static int owners[64];
        static const vec3_t white = {1, 1, 1};
        for (int t = 0; t < 64; t++)
        {
            // Zero starts a new trail; each returned head goes into the next call, which chains
            // the junctions of one trail.
            int head = 0;
            for (int j = 0; j < MAX_TRAILJUNCS / 64; j++)
            {
                vec3_t pos = {300.0f + j * 4, (float)t * 8 - 256, 100};
                head = CG_AddTrailJunc(head, &owners[t], host.shader("trail"), time, STYPE_REPEAT,
                                       pos, kLongLife, 1, 0, 4, 12, 0, white, white, 1, 1);
            }
        }
    }

    void fillWeather()
    {
        for (int y = 0; y < TRACEMAP_SIZE; y++)
            for (int x = 0; x < TRACEMAP_SIZE; x++)
            {
                // Every cell gets the same high sky and a ground at zero, so the weather finds
                // open air wherever it looks. The map is filled and marked loaded before the
                // effect is parsed.
                tracemap.sky[y][x] = 2000;
                tracemap.skyground[y][x] = 0;
            }
        tracemap.world_mins[0] = tracemap.world_mins[1] = -4096;
        tracemap.world_maxs[0] = tracemap.world_maxs[1] = 4096;
        tracemap.loaded = ktrue;
        CG_EffectParse("T=SNOW,D=4000,H=1000");
    }

    void fireFlames()
    {
        for (int i = 0; i < kFlamers; i++)
        {
            centity_t* cent = &cg_entities[100 + i];
            cent->currentState.number = 100 + i;
            cent->currentState.eFlags = 0x80;
            // Nozzles stand 32 units apart from y = -256 to 224, with yaws from 0 to 45 degrees.
            // Their entities, 100 to 115, keep clear of the smoker at 900.
            vec3_t nozzle = {0, (float)i * 32 - 256, 100}, aim = {-10, (float)(i * 3), 0};
            CG_FireFlameChunks(cent, nozzle, aim, 1, 1);
        }
    }

    void frame()
    {
        time += kFrameMsec;
        cg.frametime = kFrameMsec;
        cg.time = time;
        cg.clientFrame++;
        host.clearScene();
        // Buffers are emptied before anything is added and submitted after everything is; another
        // order would lose polys or carry them into the next frame.
        CG_PB_ClearPolyBuffers();
        fireFlames();
        CG_AddEffectsToScene();
        CG_PB_RenderPolyBuffers();
    }
};

void BM_reference_EffectsFrameEmptyPools(benchmark::State& state)
{
    EffectsRig rig;
    for (auto _ : state)
    {
        rig.time += kFrameMsec;
        cg.time = rig.time;
        cg.clientFrame++;
        rig.host.clearScene();
        CG_PB_ClearPolyBuffers();
        CG_AddEffectsToScene();
        CG_PB_RenderPolyBuffers();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_reference_EffectsFrameEmptyPools);

void BM_EffectsFrameFullPools(benchmark::State& state)
{
    EffectsRig rig;
    rig.fill();
    for (auto _ : state)
        rig.frame();
    state.SetItemsProcessed(state.iterations()); // frames per second
    // The scene is cleared at the start of a frame, so the counts here are those of the last one
    // measured.
    int bufferVerts = 0;
    for (const FxPolyBuffer& b : rig.host.buffers)
        bufferVerts += b.numVerts;
    char label[128];
    std::snprintf(label, sizeof(label), "polys %d, buffer verts %d, flame chunks %d, drops %d",
                  rig.host.polyCount(), bufferVerts, numFlameChunksInuse, cg_atmFx.dropsActive);
    state.SetLabel(label);
    // The rig's constructor does not reset this global, so the weather map would otherwise reach
    // the next case.
    std::memset(&tracemap, 0, sizeof(tracemap));
}
BENCHMARK(BM_EffectsFrameFullPools);

} // namespace

BENCHMARK_MAIN();
