// The client effects against a recording host and a box world: spawns are scripted, the
// client time is stepped, and each frame's scene is read back (entities, polygons, polygon
// buffers, lights, coronas, decals).
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "bg_tracemap.h"
#include "cg_fxlib.h"
#include "effects_host.h"

// Exercises the client's effect pools, namely local entities, particles, marks, polygon buffers,
// weather, trails and flames, and checks both the pools' globals and the scene the host recorded.
// A test spawns something, steps the clock with frame(), and reads the host; effects stay in their
// pools from frame to frame until they expire or are cleared. SetUp resets the globals and the
// pseudo-random seed. Further fixtures fix the random draw, fill a trace map for the weather or
// prepare a flame-throwing entity. Near the end, a link-time replacement of the fragment step
// tests spawning from inside the pass.
extern vmCvar_t cg_blood;

namespace
{

unsigned g_seed = 1;
// A linear congruential generator on unsigned arithmetic, whose wrap-around is well defined. Bits
// 16 to 30 give a draw of 0 to 32767; seed 1 yields 16838 first. SetUp restores the seed, so a
// test sees the same sequence whichever tests ran before it.
int testRand(void)
{
    g_seed = g_seed * 1103515245u + 12345u;
    return (int)((g_seed >> 16) & 0x7fff);
}

class EffectsTest : public ::testing::Test
{
  protected:
    FxHost host;
    snapshot_t snap;

    // The memsets come first because the later lines store pointers and values into the same
    // structures. The random source is installed before the effects are initialised, and the clock
    // already stands at 1000 by then, so spawn times in the tests count from 1000.
    void SetUp() override
    {
        std::memset(&cg, 0, sizeof(cg));
        std::memset(&cgs, 0, sizeof(cgs));
        std::memset(&snap, 0, sizeof(snap));
        std::memset(cg_entities, 0, sizeof(cg_entities));
        g_seed = 1;
        CG_SetEffectRandom(testRand);
        cg_markTime.integer = 20000;
        cg_korvparticles.integer = 1;
        cg_atmosphericEffects.integer = 1;
        cg_tracerLength.value = 160;
        cg_paused.integer = 0;
        developer.integer = 0;
        cg.refdef_current = &cg.refdef;
        lookFrom(0, 0, 64);
        snap.ps.clientNum = 0;
        cg.snap = &snap;
        setTime(1000);
        CG_InitEffects();
        // An empty string switches the weather off, leaving no rain or snow from an earlier test
        // in the recorded scene.
        CG_EffectParse("");
    }
    void TearDown() override { CG_SetEffectRandom(nullptr); }

    // the viewer at a point, looking along +x
    void lookFrom(float x, float y, float z)
    {
        VectorSet(cg.refdef.vieworg, x, y, z);
        VectorSet(cg.refdef.viewaxis[0], 1, 0, 0);
        VectorSet(cg.refdef.viewaxis[1], 0, 1, 0);
        VectorSet(cg.refdef.viewaxis[2], 0, 0, 1);
        // The snapshot's player is moved along with the view, so code that asks for either one
        // finds the same place.
        VectorSet(snap.ps.origin, x, y, z);
    }
    void setTime(int time)
    {
        // The frame time is taken from the old clock, so it must be computed before the clock is
        // overwritten. Setting an earlier time gives a negative frame time.
        cg.frametime = time - cg.time;
        cg.time = time;
    }
    // one frame of the effects, as the frame driver runs them
    void frame(int time)
    {
        setTime(time);
        cg.clientFrame++;
        // The recorded scene and the polygon buffers are emptied before the effects run, so the
        // host holds this frame alone. Flares, snow and flame sprites are collected in the buffers
        // and reach the host with the final render call; without it they would be missing from the
        // checks.
        host.clearScene();
        CG_PB_ClearPolyBuffers();
        CG_AddEffectsToScene();
        CG_PB_RenderPolyBuffers();
    }
    static int activeParticles()
    {
        int n = 0;
        // Unlike the local entities and marks, the particle list ends in null and has no sentinel.
        for (cparticle_t* p = active_particles; p; p = p->next)
            n++;
        return n;
    }
    static int activeMarks()
    {
        int n = 0;
        // The marks form a ring around a sentinel record, which is not a mark itself and is not
        // counted.
        for (markPoly_t* m = cg_activeMarkPolys.nextMark; m != &cg_activeMarkPolys; m = m->nextMark)
            n++;
        return n;
    }
    // Makes a white, motionless sprite straight ahead of the default viewer at eye height 64. The
    // start and end must differ, because the life rate is the reciprocal of their difference: 1000
    // to 2000 gives 0.001 per millisecond. The caller adds movement or light afterwards.
    static localEntity_t* spriteAt(leType_t type, int start, int end, float radius, float x)
    {
        localEntity_t* le = CG_AllocLocalEntity();
        le->leType = type;
        le->startTime = start;
        le->endTime = end;
        le->lifeRate = 1.0f / (float)(end - start);
        le->radius = radius;
        Vector4Set(le->color, 1, 1, 1, 1);
        le->pos.trType = TR_STATIONARY;
        VectorSet(le->pos.trBase, x, 0, 64);
        le->refEntity.reType = RT_SPRITE;
        VectorCopy(le->pos.trBase, le->refEntity.origin);
        return le;
    }
};

// --- local entities

TEST_F(EffectsTest, The769thLocalEntityRecyclesTheOldestAndTheCountStays768)
{
    // Being allocated first makes this the oldest record. The loop starts at 1, so together they
    // fill the pool exactly, and the free list must then be empty.
    localEntity_t* oldest = CG_AllocLocalEntity();
    oldest->leType = LE_FADE_RGB;
    oldest->endTime = 99999;
    for (int i = 1; i < MAX_LOCAL_ENTITIES; i++)
        CG_AllocLocalEntity()->endTime = 99999;
    ASSERT_EQ(localEntCount, MAX_LOCAL_ENTITIES);
    ASSERT_EQ(cg_freeLocalEntities, nullptr);

    localEntity_t* next = CG_AllocLocalEntity();
    // The same address comes back because the oldest record is taken over. The count stays put,
    // since one record left the list as another entered it.
    EXPECT_EQ(next, oldest);
    EXPECT_EQ(localEntCount, MAX_LOCAL_ENTITIES);
    EXPECT_EQ(next->leType, LE_MARK); // zeroed
    EXPECT_EQ(next->endTime, 0);
    EXPECT_EQ(cg_activeLocalEntities.next, next); // linked as the newest
    EXPECT_NE(cg_activeLocalEntities.prev, next);
}

// A second free would link the record into the free list twice and spoil both lists, so it must
// raise the fatal error and leave the count at 1. A zeroed record that was never allocated is
// refused in the same way.
TEST_F(EffectsTest, FreeingALocalEntityTwiceIsRefused)
{
    localEntity_t* le = CG_AllocLocalEntity();
    CG_AllocLocalEntity();
    CG_FreeLocalEntity(le);
    EXPECT_THROW(CG_FreeLocalEntity(le), std::runtime_error);
    EXPECT_EQ(localEntCount, 1);
    localEntity_t never;
    std::memset(&never, 0, sizeof(never));
    EXPECT_THROW(CG_FreeLocalEntity(&never), std::runtime_error);
}

// The end time stays 0 from the allocation, which is already past at 1016, so the record is
// released without being drawn.
TEST_F(EffectsTest, ALocalEntityWithoutEndTimeDiesInTheNextPass)
{
    CG_AllocLocalEntity()->leType = LE_FADE_RGB;
    frame(1016);
    EXPECT_EQ(localEntCount, 0);
    EXPECT_TRUE(host.entities.empty());
}

// One sampled moment of a fading effect. The mark test uses the alpha field for the expected red
// channel and leaves the radius at 0.
struct FadeCase
{
    int time;
    int alpha;
    float radius;
};

// At 1250 three quarters of the life remain: 255 x 0.75 = 191.25, stored as 191, and 0.25 x 40 + 8
// = 18. The end time itself counts as expired, so the frame at 2000 draws nothing and frees the
// record.
TEST_F(EffectsTest, AMoveScaleFadePuffFadesAndGrowsWithItsLife)
{
    // life 1000..2000, radius 40: alpha 255 c, radius (1 - c) 40 + 8
    const FadeCase cases[] = {{1000, 255, 8}, {1250, 191, 18}, {1500, 127, 28}, {1900, 25, 44}};
    spriteAt(LE_MOVE_SCALE_FADE, 1000, 2000, 40, 500);
    for (const FadeCase& c : cases)
    {
        frame(c.time);
        ASSERT_EQ(host.entities.size(), 1u) << c.time;
        EXPECT_EQ(host.entities[0].shaderRGBA[3], c.alpha) << c.time;
        EXPECT_FLOAT_EQ(host.entities[0].radius, c.radius) << c.time;
    }
    frame(2000);
    EXPECT_TRUE(host.entities.empty());
    EXPECT_EQ(localEntCount, 0);
}

// The eye lies inside the first sprite's radius and well outside the second's. Both would
// otherwise live until 2000, so the single survivor shows that the near one was freed and not
// merely skipped.
TEST_F(EffectsTest, APuffTheViewerStandsInIsFreedInsteadOfDrawn)
{
    spriteAt(LE_SCALE_FADE, 1000, 2000, 64, 32); // 32 units ahead of a radius-64 sprite
    spriteAt(LE_SCALE_FADE, 1000, 2000, 64, 500);
    frame(1100);
    EXPECT_EQ(host.entities.size(), 1u);
    EXPECT_EQ(localEntCount, 1);
}

TEST_F(EffectsTest, AnExplosionLightsFullyForHalfItsLifeThenFades)
{
    localEntity_t* le = spriteAt(LE_EXPLOSION, 1000, 2000, 0, 300);
    le->light = 2;
    VectorSet(le->lightColor, 1, 0.5f, 0.25f);
    le->refEntity.customShader = -1; // light only
    // Four tenths of the life have passed, so the light is still at its full strength of 2. The
    // shader -1 set above keeps the sprite itself out of the scene.
    frame(1400);
    ASSERT_EQ(host.lights.size(), 1u);
    EXPECT_FLOAT_EQ(host.lights[0].radius, 512);
    EXPECT_FLOAT_EQ(host.lights[0].intensity, 2);
    EXPECT_TRUE(host.entities.empty());
    frame(1750);
    ASSERT_EQ(host.lights.size(), 1u);
    // At 1750 a quarter of the life remains, twice that is 0.5, and 0.5 x 2 leaves an intensity of
    // 1. The colour is not dimmed with it.
    EXPECT_FLOAT_EQ(host.lights[0].intensity, 1); // f = 1 - 0.25 x 2
    EXPECT_FLOAT_EQ(host.lights[0].g, 0.5f);
}

TEST_F(EffectsTest, ASpriteExplosionFromTheFutureIsClampedToItsStart)
{
    // At 1500 the remaining share would be (4000 - 1500) / 1000 = 2.5, which has to be limited to
    // 1 before size and alpha are derived from it.
    localEntity_t* le = spriteAt(LE_SPRITE_EXPLOSION, 3000, 4000, 0, 300);
    VectorSet(le->pos.trDelta, 0, 0, 100);
    frame(1500);
    ASSERT_EQ(host.entities.size(), 1u);
    EXPECT_FLOAT_EQ(host.entities[0].radius, 30);  // c limited to 1
    EXPECT_EQ(host.entities[0].shaderRGBA[3], 84); // 255 x 0.33
    EXPECT_FLOAT_EQ(host.entities[0].origin[2], 64);
    EXPECT_EQ(host.entities[0].reType, RT_SPRITE);
    ASSERT_EQ(host.lights.size(), 1u);
    EXPECT_FLOAT_EQ(host.lights[0].radius, 320);
}

TEST_F(EffectsTest, ASparkHittingTheWallLeavesATrailAndIsFreed)
{
    localEntity_t* le = spriteAt(LE_SPARK, 1000, 1300, 0, 100);
    le->pos.trType = TR_LINEAR;
    le->pos.trTime = 1000;
    VectorSet(le->pos.trDelta, 1000, 0, 0); // reaches the wall at x = 140 after 40 ms
    // After 16 ms the spark is at x = 116, short of the wall, and its first trail junction exists;
    // a head index of 0 would mean no trail.
    frame(1016);
    EXPECT_EQ(localEntCount, 1);
    EXPECT_NE(le->headJuncIndex, 0);
    frame(1100);
    EXPECT_EQ(localEntCount, 0);
    // The record is read after it was freed. It is still part of the pool's storage, and it keeps
    // the point of impact until it is allocated again.
    EXPECT_NEAR(le->refEntity.origin[0], 140, 0.2f);
}

// The gap between trail points is 3000 / speed in milliseconds, so a very slow piece gives an
// enormous step. The cases cover an ordinary step, one just inside the int range and one of
// 25000000000 ms that cannot be stored in an int.
TEST_F(EffectsTest, ABloodTrailStepsByItsSpeedAndANearlyStillOneLeavesNone)
{
    struct Case
    {
        float speed;
        int time;
        bool trail;
    } cases[] = {
        {300, 1000, true},           // every 10 ms: 990 and 1000 in this frame
        {1.5e-6f, 200000000, false}, // a step of 1999999872 ms: no point in this frame
        {1.2e-7f, 1000, false},      // 3000 / speed is past the int range
    };
    // SetUp does not touch this setting, so the test puts back what it found. The checks in the
    // loop do not return early, so the restoring line is reached.
    const int savedBlood = cg_blood.integer;
    cg_blood.integer = 1;
    for (const Case& c : cases)
    {
        localEntity_t* le = CG_AllocLocalEntity();
        le->pos.trType = TR_LINEAR;
        le->pos.trTime = c.time;
        VectorSet(le->pos.trDelta, c.speed, 0, 0);
        cg.time = c.time;
        // The frame covers the 16 ms up to the clock; at speed 300 the points at 990 and 1000 lie
        // inside it.
        cg.frametime = 16;
        CG_BloodTrail(le);
        EXPECT_EQ(le->headJuncIndex != 0, c.trail) << c.speed;
        CG_FreeLocalEntity(le);
    }
    cg_blood.integer = savedBlood;
}

// The cast gives the record a type that the pass does not handle. Such a record must raise the
// fatal error instead of being passed over.
TEST_F(EffectsTest, ABadLocalEntityTypeIsFatal)
{
    localEntity_t* le = spriteAt(LE_MARK, 1000, 2000, 0, 100);
    le->leType = (leType_t)20;
    EXPECT_THROW(frame(1100), std::runtime_error);
}

TEST_F(EffectsTest, DebrisBouncesOffTheFloorInFixedSteps)
{
    localEntity_t* le = spriteAt(LE_DEBRIS, 1000, 5000, 0, 0);
    VectorSet(le->pos.trBase, 0, 0, 20);
    VectorCopy(le->pos.trBase, le->refEntity.origin);
    le->pos.trType = TR_LINEAR;
    le->pos.trTime = 1000;
    VectorSet(le->pos.trDelta, 0, 0, -400); // hits the floor within the first 50 ms step
    le->bounceFactor = 0.5f;
    le->lastTrailTime = 1000;
    // Two whole steps of 50 ms fit into the 120 ms that passed. The last 20 ms are left for a
    // later frame, which is why the trail time stops at 1100 and not at the clock.
    frame(1120); // steps at 1050 and 1100
    EXPECT_EQ(le->lastTrailTime, 1100);
    EXPECT_GE(le->refEntity.origin[2], 0);
    EXPECT_GT(le->pos.trDelta[2], 0); // going up after the bounce
}

// debris and fuse sparks step through the last milliseconds of the clock and stop there
TEST_F(EffectsTest, TrailStepsEndAtTheEndOfTheClock)
{
    localEntity_t* debris = spriteAt(LE_DEBRIS, INT_MAX - 1000, INT_MAX, 0, 0);
    debris->lastTrailTime = INT_MAX - 60;
    localEntity_t* sparks = spriteAt(LE_FUSE_SPARK, INT_MAX - 1000, INT_MAX, 0, 0);
    sparks->lastTrailTime = INT_MAX - 25;
    // The clock lies one millisecond before both end times, so neither record expires first.
    // Another 50 ms added to the debris time, or another 10 ms to the sparks', would overflow an
    // int and look like a time far in the past, and the stepping could go on without end.
    frame(INT_MAX - 1);
    // debris: one step, at INT_MAX - 10; sparks: -25, -15, -5, and the next would be past
    EXPECT_EQ(debris->lastTrailTime, INT_MAX - 10);
    EXPECT_EQ(sparks->lastTrailTime, INT_MAX);
}

// --- particles

TEST_F(EffectsTest, The8193rdParticleIsDroppedAndAFreedOneMakesRoom)
{
    // Fills the particle pool with particles that outlive the test's frames, so room can only come
    // from the one expired by hand further down.
    vec3_t org = {500, 0, 64};
    for (int i = 0; i < MAX_PARTICLES; i++)
        CG_ParticleMisc(host.shader("misc"), org, 4, 10000, 1);
    ASSERT_EQ(activeParticles(), MAX_PARTICLES);
    // The head is remembered because a new particle is linked in front; an unchanged head together
    // with an unchanged count shows that the extra spawn was dropped and replaced nothing.
    cparticle_t* head = active_particles;
    CG_ParticleExplosion("explode1", org, vec3_origin, 500, 10, 20, kfalse);
    EXPECT_EQ(activeParticles(), MAX_PARTICLES);
    EXPECT_EQ(active_particles, head);

    frame(1000);
    EXPECT_EQ(host.polyCount(), MAX_PARTICLES);

    // Alpha changes by this rate per second, so 16 ms take 16 off it and the particle is gone in
    // the next pass.
    head->alphavel = -1000; // expires in the next pass
    frame(1016);
    EXPECT_EQ(activeParticles(), MAX_PARTICLES - 1);
    CG_ParticleExplosion("explode1", org, vec3_origin, 500, 10, 20, kfalse);
    EXPECT_EQ(activeParticles(), MAX_PARTICLES);
    // The new animation now stands at the head, in the room left by the expired particle.
    EXPECT_EQ(active_particles->type, P_ANIM);
}

// The name is given in capitals and still finds the lower-case animation. The negative duration
// means 1000 ms without a roll, so the corners stay aligned with the view and the size can be read
// from a single axis.
TEST_F(EffectsTest, AnAnimatedSpriteShowsFrameZeroAtSpawnAndTheLastFrameAtItsEnd)
{
    vec3_t org = {500, 0, 64};
    CG_ParticleExplosion("TWILTB2", org, vec3_origin, -1000, 10, 20, ktrue);
    ASSERT_EQ(active_particles->roll, 0); // a negative duration: no roll
    frame(1000);
    ASSERT_EQ(host.polys.size(), 1u);
    // The number of the picture is appended to the animation's name and counts from 1: "twiltb2"
    // and 1 here, "twiltb2" and 45 at the end.
    EXPECT_EQ(host.shaderName(host.polys[0].shader), "twiltb21");
    ASSERT_EQ(host.lights.size(), 1u);
    EXPECT_FLOAT_EQ(host.lights[0].intensity, 1.25f);
    frame(2000);
    ASSERT_EQ(host.polys.size(), 1u);
    EXPECT_EQ(host.shaderName(host.polys[0].shader), "twiltb245");
    // At the end time the elapsed share is held at 0.9999, which keeps the picture number inside
    // the animation. The half width is then 10 + 10 x 0.9999 = 19.999, and the two corners lie
    // twice that apart.
    EXPECT_FLOAT_EQ(host.polys[0].verts[2].xyz[1] - host.polys[0].verts[0].xyz[1],
                    2 * (10 + 10 * 0.9999f));
    frame(2001);
    EXPECT_TRUE(host.polys.empty());
    EXPECT_EQ(activeParticles(), 0);
}

// The name has to be looked up before a particle leaves the free list; in the other order the
// error would leave a half-filled particle in the pool.
TEST_F(EffectsTest, AnUnknownAnimationIsFatalBeforeAParticleIsTaken)
{
    vec3_t org = {500, 0, 64};
    EXPECT_THROW(CG_ParticleExplosion("fire", org, vec3_origin, 100, 1, 2, kfalse),
                 std::runtime_error);
    EXPECT_EQ(activeParticles(), 0);
}

TEST_F(EffectsTest, AnImpactPuffFadesFromOneHundredMillisecondsAndDoublesInSize)
{
    vec3_t org = {500, 0, 64};
    CG_ParticleImpactSmokePuff(host.shader("puff"), org);
    cparticle_t* p = active_particles;
    ASSERT_EQ(p->type, P_SMOKE_IMPACT);
    EXPECT_GE(p->width, 8);
    // The width is drawn at random, so it is checked against its range, while the end width is
    // tied to whatever was drawn.
    EXPECT_LE(p->width, 12);
    EXPECT_FLOAT_EQ(p->endwidth, 2 * p->width);
    frame(1050);
    ASSERT_EQ(host.polys.size(), 1u);
    // Until 1100 the puff keeps its full alpha of 0.25: 63.75, stored as 63. At 1300, halfway
    // through the fade from 1100 to 1500, 31.875 is stored as 31.
    EXPECT_EQ(host.polys[0].verts[0].modulate[3], (int)(0.25f * 255));
    frame(1300); // f = 1 - 200 / 400
    ASSERT_EQ(host.polys.size(), 1u);
    EXPECT_EQ(host.polys[0].verts[0].modulate[3], (int)(0.5f * 0.25f * 255));
    frame(1501);
    EXPECT_EQ(activeParticles(), 0);
}

// A range of 0 leaves nothing to draw from, so the roll has to be exactly 0.
TEST_F(EffectsTest, AnImpactPuffWithoutRollRangeDoesNotRoll)
{
    vec3_t org = {500, 0, 64};
    CG_ParticleImpactSmokePuffExtended(host.shader("puff"), org, 500, 20, 20, 0, 0.25f, 8);
    EXPECT_EQ(active_particles->roll, 0);
}

// The setting stops the drawing alone. The particle is still advanced and its light still reaches
// the scene, which the single light shows.
TEST_F(EffectsTest, WithParticlesOffTheyMoveAndLightButDrawNothing)
{
    cg_korvparticles.integer = 0;
    vec3_t org = {500, 0, 64};
    CG_ParticleExplosion("explode1", org, vec3_origin, 1000, 10, 20, ktrue);
    frame(1200);
    EXPECT_TRUE(host.polys.empty());
    EXPECT_EQ(host.lights.size(), 1u);
}

// A missing shader is reported by a print and is not fatal. The particle takes a place in the
// pool, and at 1100, still within its 500 ms, it is passed over when the polygons are made.
TEST_F(EffectsTest, AZeroShaderWarnsAndStillSpawns)
{
    vec3_t org = {500, 0, 64};
    CG_Particle_Bleed(0, org, org, 0, 500);
    ASSERT_EQ(host.prints.size(), 1u);
    EXPECT_EQ(host.prints[0], "CG_Particle_Bleed pshader == ZERO!\n");
    EXPECT_EQ(activeParticles(), 1);
    frame(1100);
    EXPECT_TRUE(host.polys.empty());
}

TEST_F(EffectsTest, AParticleAreaOfBubblesSpreadsOverItsRange)
{
    const char* area = "5 100 0 10 100 0 90 20 0 7";
    // The text is placed at offset 1 and not 0, because offset 0 of the zeroed string data is the
    // shared empty string. Index 901 still has offset 0, so the last check reads an empty area and
    // gets false.
    cgs.gameState.stringOffsets[900] = 1;
    std::strcpy(cgs.gameState.stringData + 1, area);
    ASSERT_TRUE(CG_NewParticleArea(900));
    ASSERT_EQ(activeParticles(), 20);
    for (cparticle_t* p = active_particles; p; p = p->next)
    {
        // The numbers of the string come back here: 10 and 90 are the heights of its two points,
        // 20 is the count and 7 the trailing number. The bubbles are scattered up to 16 units to
        // either side of x = 100.
        EXPECT_EQ(p->type, P_BUBBLE);
        EXPECT_LE(std::fabs(p->org[0] - 100), 16);
        EXPECT_EQ(p->snum, 7);
        EXPECT_FLOAT_EQ(p->start, 10);
        EXPECT_FLOAT_EQ(p->end, 90);
    }
    EXPECT_FALSE(CG_NewParticleArea(901));
}

// Flakes that leave the bottom are brought back by the height of the area. A height of 0 would
// never bring them back, and a tiny height would take a vast number of rounds, so neither may be
// handled by repeated adding.
TEST_F(EffectsTest, SnowOfABadAreaOrFallenFarWrapsWithoutLooping)
{
    // an area string whose top is not above its bottom: the flakes start again at the top
    const char* area = "0 100 0 10 100 0 10 3 0 7";
    cgs.gameState.stringOffsets[900] = 1;
    std::strcpy(cgs.gameState.stringData + 1, area);
    ASSERT_TRUE(CG_NewParticleArea(900));
    ASSERT_EQ(activeParticles(), 3);
    frame(1100);
    for (cparticle_t* p = active_particles; p; p = p->next)
        EXPECT_FLOAT_EQ(p->org[2], 10);

    // a flake ten million units below a half-unit area comes back inside it in one step
    CG_ClearParticles();
    vec3_t top = {0, 0, 0.5f}, bottom = {0, 0, 0};
    CG_ParticleSnow(host.shader("snow"), top, bottom, 0, 0, 1);
    ASSERT_EQ(activeParticles(), 1);
    cparticle_t* p = active_particles;
    // Near ten million a float moves in steps of 1, so adding the height of 0.5 to this position
    // in floats would not change it at all.
    VectorSet(p->org, 0, 0, -1.0e7f);
    VectorClear(p->vel);
    frame(1200);
    EXPECT_GE(p->org[2], 0.0f);
    EXPECT_LE(p->org[2], 0.5f);
    // the usual wrap of a flake just below the bottom: one area height up
    VectorSet(p->org, 0, 0, -0.125f);
    frame(1300);
    // The flake stood at -0.125, and one area height of 0.5 brings it to 0.375.
    EXPECT_FLOAT_EQ(p->org[2], 0.375f);
}

TEST_F(EffectsTest, AnAnimatedSpriteWithNoLifeShowsItsFirstFrame)
{
    vec3_t org = {500, 0, 64};
    CG_ParticleExplosion("explode1", org, vec3_origin, 0, 10, 20, kfalse);
    ASSERT_EQ(activeParticles(), 1);
    // The elapsed share of a life of 0 is not a number. It must not be turned into a picture
    // number unchecked; the first picture is shown instead.
    frame(1000); // its spawn time is its end time: 0 / 0
    ASSERT_EQ(host.polys.size(), 1u);
    EXPECT_EQ(host.shaderName(host.polys[0].shader), "explode11");
}

// A zero vector cannot be normalised and has no length to spread puffs over, so a single puff with
// a fifth of the usual 16 units of height stands in for the line.
TEST_F(EffectsTest, DustAgainstAZeroDirectionIsOneSmallPuff)
{
    vec3_t org = {500, 0, 64}, dir = {0, 0, 0};
    centity_t* cent = &cg_entities[5];
    CG_ParticleDust(cent, org, dir);
    ASSERT_EQ(activeParticles(), 1);
    EXPECT_FLOAT_EQ(active_particles->height, 16 * 0.2f);
    EXPECT_FLOAT_EQ(active_particles->endheight, 16);
    float life = active_particles->endtime - 1000;
    EXPECT_GE(life, 250);
    EXPECT_LE(life, 1250);
}

// a dust event's direction comes from the server: one puff per 16 units of its length, at
// most what the pool holds, and none for a direction that is not a finite vector
TEST_F(EffectsTest, DustPuffsFollowTheDirectionsLengthWithinThePool)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        float x;
        // A length of 65 needs a fifth puff for its last unit. At 4e10 the count would be
        // 2500000000, past both the int range and the pool, so it has to be limited before it is
        // converted to an int.
        int least, most;
    } cases[] = {{64, 4, 4}, {65, 5, 5}, {4e10f, 1000, MAX_PARTICLES}, {inf, 0, 0}, {nan, 0, 0}};
    for (const Case& c : cases)
    {
        CG_ClearParticles();
        vec3_t org = {500, 0, 64}, dir = {c.x, 0, 0};
        CG_ParticleDust(&cg_entities[5], org, dir);
        EXPECT_GE(activeParticles(), c.least) << c.x;
        EXPECT_LE(activeParticles(), c.most) << c.x;
    }
}

// --- smoke emitters and oil

// every draw of the random function gives the same number
int g_fixedRand;
// Reads the global at each draw, so a test can change the answer between two spawns without
// installing another source.
int fixedRand(void)
{
    return g_fixedRand;
}

class SpawnerTest : public EffectsTest
{
  protected:
    // The base set-up installs the pseudo-random source, so the constant one has to go in
    // afterwards. The inherited TearDown removes it.
    void SetUp() override
    {
        EffectsTest::SetUp();
        CG_SetEffectRandom(fixedRand);
    }
    // random and crandom of a fixed draw
    static float randomOf(int r) { return (float)(r & 0x7fff) / 32767.0f; }
    // Maps a draw of 0 to 32767 onto -1 to 1; 26214, for example, gives about 0.6. The expected
    // values are built from this so that they carry the same float rounding as the spawned ones.
    static float crandomOf(int r) { return 2.0f * (randomOf(r) - 0.5f); }
};

// a ramjet's step draws its own two sprites at the entity: a "twiltb2" and its black smoke,
// and not the other types' black smoke as well; r = 16384 / 32767
TEST_F(SpawnerTest, ARamjetStepDrawsTwoSprites)
{
    g_fixedRand = 16384;
    centity_t* ramjet = &cg_entities[44];
    std::memset(ramjet, 0, sizeof(*ramjet));
    ramjet->currentState.number = 44;
    ramjet->currentState.eType = ET_RAMJET;
    ramjet->currentState.pos.trType = TR_STATIONARY;
    VectorSet(ramjet->lerpOrigin, 500, 0, 100);
    // With the clock at 1000, ten milliseconds behind makes exactly one trail step due, so what is
    // found in the pool belongs to a single step.
    ramjet->trailTime = 990;
    setTime(1000);
    CG_RocketTrail(ramjet, nullptr);
    std::vector<const cparticle_t*> sprites;
    for (const cparticle_t* p = active_particles; p; p = p->next)
        sprites.push_back(p);
    ASSERT_EQ(sprites.size(), 2u);
    // The order within the particle list depends on which sprite was spawned last. Sorting by end
    // time makes the short-lived flame the first and the smoke the second whatever that order is.
    std::sort(sprites.begin(), sprites.end(),
              [](const cparticle_t* a, const cparticle_t* b) { return a->endtime < b->endtime; });
    // "twiltb2": 100 + trunc(r x 100) ms, size 5 to 5 + trunc(r x 10)
    EXPECT_EQ(sprites[0]->shaderAnim, 2);
    EXPECT_FLOAT_EQ(sprites[0]->endtime, 1150);
    EXPECT_FLOAT_EQ(sprites[0]->endheight, 10);
    // black smoke: 400 + trunc(r x 750) ms, size 12 to 24 + trunc(r x 30)
    EXPECT_EQ(sprites[1]->shaderAnim, 1);
    EXPECT_FLOAT_EQ(sprites[1]->endtime, 1775);
    EXPECT_FLOAT_EQ(sprites[1]->width, 12);
    EXPECT_FLOAT_EQ(sprites[1]->endheight, 39);
    for (const cparticle_t* p : sprites)
    {
        EXPECT_FLOAT_EQ(p->org[0], 500);
        EXPECT_FLOAT_EQ(p->org[2], 100);
    }
}

// the puffs of a dust line sit one step apart, the first a step from the origin: k = 1 .. n
TEST_F(EffectsTest, DustPuffsStartAStepFromTheOrigin)
{
    // The number of puffs is the length divided by the step, rounded up: 65 / 16 gives 5, and 70 /
    // 32 gives 3. The last puff may therefore lie beyond the length itself, at 80 or 96 units.
    struct Case
    {
        const char* what;
        float dir[3];
        int density;
        std::vector<float> along; // distances from the origin against dir
    } cases[] = {
        {"64 units: four puffs 16 apart", {-64, 0, 0}, 0, {16, 32, 48, 64}},
        {"65 units: five", {-65, 0, 0}, 0, {16, 32, 48, 64, 80}},
        {"dense, 70 units down: three 32 apart", {0, 0, -70}, 1, {32, 64, 96}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CG_ClearParticles();
        centity_t* cent = &cg_entities[5];
        cent->currentState.density = c.density;
        vec3_t org = {500, 0, 64}, dir = {c.dir[0], c.dir[1], c.dir[2]};
        const float length = VectorLength(dir);
        // The line of dust runs against the direction it is given, so the distances are measured
        // along the reversed unit vector and come out positive.
        vec3_t forward = {-c.dir[0] / length, -c.dir[1] / length, -c.dir[2] / length};
        CG_ParticleDust(cent, org, dir);
        std::vector<float> along;
        for (const cparticle_t* p = active_particles; p; p = p->next)
        {
            float d = (p->org[0] - org[0]) * forward[0] + (p->org[1] - org[1]) * forward[1] +
                      (p->org[2] - org[2]) * forward[2];
            // Rounding to a thousandth removes the float error, so the sorted distances can be
            // compared with the table as exact values.
            along.push_back(std::round(d * 1000) / 1000);
        }
        std::sort(along.begin(), along.end());
        EXPECT_EQ(along, c.along);
    }
    cg_entities[5].currentState.density = 0;
}

// One entity is set up once, and just the density, second model and frame change between the
// cases. The expected values show which field feeds what: time, time2 and effect3Time are added to
// the clock for the end, the fade-out and the end of the fade-in, and the z of the two origins
// gives start and end.
TEST_F(SpawnerTest, SmokeEmittersFollowTheirDensity)
{
    centity_t* cent = &cg_entities[40];
    std::memset(cent, 0, sizeof(*cent));
    entityState_t* s = &cent->currentState;
    s->time = 4000;
    s->time2 = 2500;
    s->effect3Time = 300;
    VectorSet(s->origin, 0, 0, 10);
    VectorSet(s->origin2, 0.5f, -0.25f, 90);
    // Start size, end size and vertical speed of the types that take them from the entity; 12, 40
    // and 7 come back in the table below.
    VectorSet(s->angles2, 12, 40, 7);
    // A packed colour with red in the lowest byte: 0x11, then 0x22 for green and 0x33 for blue.
    s->effect1Time = 0x00332211;
    // This field carries the alpha of the density 6 smoke, 128 of 255.
    s->otherEntityNum = 128;
    VectorSet(cent->lerpOrigin, 100, 200, 300);
    const qhandle_t own = host.shader("emitter");
    const int draw = 26214; // random 0.8, crandom 0.6, remainder 0 of 6
    const float c = crandomOf(draw);
    // For a start size of 12 this is 0.6 x 12 x 0.5, about 3.6 units a second, added to the
    // sideways drift. It is worked out as a double and narrowed at the end, as the casts in the
    // table show.
    const double ch = (double)c * 12 * 0.5; // the start height's share of the drift
    // The columns after the frame hold expected results. In the density 3 case, with crandom 0.6,
    // the size starts at 40 + 4.8 and the velocity is (64 + 38.4, -32 + 38.4, 15 + 9.6), where 64
    // and -32 are the second origin's x and y times 128.
    struct Case
    {
        int density, modelindex2, frame;
        bool rotate;
        float from, to;
        int colour;
        float alpha;
        const char* shader; // nullptr: the emitter's own
        float vel[3];
    } cases[] = {
        {1, 0, 0, false, 8, 32, 0, 1, nullptr, {0, 0, 5}},
        {1, 0, 1, false, 8, 32, 0, 1, nullptr, {0, 0, -5}}, // frame 1 sinks
        {2, 0, 0, true, 4, 8, 0, 1, nullptr, {0, 0, 5}},
        {3,
         0,
         0,
         false,
         40 + c * 8,
         80 + c * 8,
         0,
         1,
         nullptr,
         {(float)(64 + (double)c * 64), (float)(-32 + (double)c * 64),
          (float)(15 + (double)c * 16)}},
        {4, 0, 0, true, 12, 40, 4, 1, nullptr, {(float)(0.5 + ch), (float)(-0.25 + ch), 7}},
        {5,
         0,
         0,
         true,
         12,
         40,
         1,
         0.75f,
         nullptr,
         {(float)(16 + (double)c * 16), (float)(-8 + (double)c * 16), (float)(4 + (double)c * 2)}},
        {6,
         0,
         0,
         true,
         12,
         40,
         7,
         128 / 255.0f,
         "smokePuffblack5",
         {(float)(0.5 + ch), (float)(-0.25 + ch), 7}},
        {9, 3, 0, true, 12, 40, 0, 1, nullptr, {(float)(0.5 + ch), (float)(-0.25 + ch), 7}},
        {9,
         0,
         0,
         true,
         12,
         40,
         8,
         1,
         "smokePuffblack5",
         {(float)(0.5 + ch), (float)(-0.25 + ch), 7}},
        {9,
         0,
         1,
         true,
         12,
         40,
         8,
         1,
         "smokePuffblack5",
         {(float)(0.5 + ch), (float)(-0.25 + ch), -7}},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(testing::Message() << "density " << k.density << " model " << k.modelindex2
                                        << " frame " << k.frame);
        // Clearing first makes the case's own particle the single one in the list, so the head can
        // be taken as the result.
        CG_ClearParticles();
        g_fixedRand = draw;
        s->density = k.density;
        s->modelindex2 = k.modelindex2;
        s->frame = k.frame;
        CG_ParticleSmoke(own, cent);
        ASSERT_EQ(activeParticles(), 1);
        const cparticle_t* p = active_particles;
        EXPECT_EQ(p->type, P_SMOKE);
        EXPECT_FLOAT_EQ(p->time, 1000);
        EXPECT_FLOAT_EQ(p->endtime, 5000);
        EXPECT_FLOAT_EQ(p->startfade, 3500);
        EXPECT_FLOAT_EQ(p->vkrFadeInEnd, 1300);
        EXPECT_FLOAT_EQ(p->start, 10);
        EXPECT_FLOAT_EQ(p->end, 90);
        EXPECT_EQ(p->rotate != kfalse, k.rotate);
        EXPECT_FLOAT_EQ(p->height, k.from);
        EXPECT_FLOAT_EQ(p->width, k.from);
        EXPECT_FLOAT_EQ(p->endheight, k.to);
        EXPECT_FLOAT_EQ(p->endwidth, k.to);
        EXPECT_EQ(p->color, k.colour);
        EXPECT_FLOAT_EQ(p->alpha, k.alpha);
        EXPECT_FLOAT_EQ(p->alphavel, 0);
        if (k.shader)
            EXPECT_EQ(host.shaderName(p->pshader), k.shader);
        else
            EXPECT_EQ(p->pshader, own);
        // The packed colour is compared for colour type 7 alone; the other cases expect a
        // different type and their colour fields are not looked at.
        if (k.colour == 7)
        {
            EXPECT_FLOAT_EQ(p->vkrColor[0], 0x11 / 255.0f);
            EXPECT_FLOAT_EQ(p->vkrColor[1], 0x22 / 255.0f);
            EXPECT_FLOAT_EQ(p->vkrColor[2], 0x33 / 255.0f);
        }
        for (int i = 0; i < 3; i++)
        {
            // A tolerance is used here because the expected velocities mix float and double
            // arithmetic, while the sizes and times are compared as floats.
            EXPECT_NEAR(p->vel[i], k.vel[i], 1e-4f) << i;
            EXPECT_FLOAT_EQ(p->accel[i], 0) << i;
        }
        EXPECT_FLOAT_EQ(p->org[0], 100);
        EXPECT_FLOAT_EQ(p->org[1], 200);
        EXPECT_FLOAT_EQ(p->org[2], 300);
        EXPECT_EQ(p->roll, 5); // 4 + 2 x 0.6, truncated
    }
}

// One draw decides two things: its remainder by 6 picks the shader, and its size sets the roll.
// Remainder 0 stands for the fifth picture and 1 to 4 for the picture of that number; 32767 = 6 x
// 5461 + 1 therefore shows the first.
TEST_F(SpawnerTest, SmokePuffShadersAndRollFollowTheDraw)
{
    centity_t* cent = &cg_entities[40];
    std::memset(cent, 0, sizeof(*cent));
    cent->currentState.density = 6;
    struct Case
    {
        int draw;
        const char* shader;
        int roll;
    } cases[] = {
        {6, "smokePuffblack5", 2}, // remainder 0; crandom about -1: 4 - 2
        {1 + 6 * 100, "smokePuffblack1", 2},
        {2 + 6 * 2000, "smokePuffblack2", 3}, // crandom about -0.27: 3.46
        {3 + 6 * 3000, "smokePuffblack3", 4}, // crandom about 0.1: 4.2
        {4 + 6 * 5000, "smokePuffblack4", 5}, // crandom about 0.83: 5.66
        {32767, "smokePuffblack1", 6},        // crandom 1: 6
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.draw);
        CG_ClearParticles();
        g_fixedRand = k.draw;
        CG_ParticleSmoke(host.shader("emitter"), cent);
        ASSERT_EQ(activeParticles(), 1);
        EXPECT_EQ(host.shaderName(active_particles->pshader), k.shader);
        // The roll is checked twice: against the formula, which follows the rounding of the draw,
        // and against the literal, which would catch an error shared by the formula and the code.
        EXPECT_EQ(active_particles->roll, (int)(4 + 2 * (double)crandomOf(k.draw)));
        EXPECT_EQ(active_particles->roll, k.roll);
    }
}

// The sizes fall back to 8 and 16 when both are 0; if one of them is set, the other's 0 is taken
// as it stands. The life falls back to 60000 ms just for 0, so a negative one is kept and puts the
// end before the spawn time.
TEST_F(SpawnerTest, OilSlicksTakeTheirSizeAndLifeFromTheEntity)
{
    centity_t* cent = &cg_entities[41];
    std::memset(cent, 0, sizeof(*cent));
    entityState_t* s = &cent->currentState;
    VectorSet(s->origin, 10, 20, 30);
    s->density = 7;
    const int draw = 8191; // crandom about -0.5
    const float c = crandomOf(draw);
    struct Case
    {
        float angles2[3];
        float from, to, life;
    } cases[] = {
        {{0, 0, 0}, 8, 16, 60000},
        {{0, 20, 5000}, 0, 20, 5000},
        {{6, 0, -500}, 6, 0, -500},
        {{24, 48, 0}, 24, 48, 60000},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.angles2[2]);
        CG_ClearParticles();
        g_fixedRand = draw;
        VectorCopy(k.angles2, s->angles2);
        CG_Particle_OilSlick(host.shader("slick"), cent);
        ASSERT_EQ(activeParticles(), 1);
        const cparticle_t* p = active_particles;
        EXPECT_EQ(p->type, P_FLAT_SCALEUP);
        EXPECT_FLOAT_EQ(p->time, 1000);
        EXPECT_FLOAT_EQ(p->alpha, 0.75f);
        EXPECT_FLOAT_EQ(p->endtime, 1000 + k.life);
        // The fade starts at the very end, so a slick keeps its alpha of 0.75 throughout its life.
        EXPECT_FLOAT_EQ(p->startfade, 1000 + k.life);
        EXPECT_FLOAT_EQ(p->height, k.from);
        EXPECT_FLOAT_EQ(p->width, k.from);
        EXPECT_FLOAT_EQ(p->endheight, k.to);
        EXPECT_FLOAT_EQ(p->endwidth, k.to);
        EXPECT_EQ(p->snum, 7);
        EXPECT_FLOAT_EQ(p->org[0], 10);
        EXPECT_FLOAT_EQ(p->org[1], 20);
        // The slick lies 0.55 units above the entity plus half of crandom, here 30 + 0.55 - 0.25.
        // The random part puts overlapping slicks at different heights.
        EXPECT_FLOAT_EQ(p->org[2], (float)(30 + 0.55 + (double)c * 0.5)); // about 30.3
        for (int i = 0; i < 3; i++)
        {
            EXPECT_FLOAT_EQ(p->vel[i], 0);
            EXPECT_FLOAT_EQ(p->accel[i], 0);
        }
        EXPECT_FALSE(p->rotate);
        // The roll is the remainder by 179, 136 for this draw, so it stays between 0 and 178.
        EXPECT_EQ(p->roll, draw % 179);
        EXPECT_EQ(host.shaderName(p->pshader), "slick");
    }
}

TEST_F(SpawnerTest, ABubbleLateInALongMatchKeepsItsMilliseconds)
{
    g_fixedRand = 0;   // first offset 0, a bubble lasting exactly 1000 ms
    setTime(33554433); // past the whole milliseconds of a float
    vec3_t start = {0, 0, 0}, end = {4, 0, 0};
    CG_BubbleTrail(start, end, 0.5f, 8);
    ASSERT_EQ(localEntCount, 1);
    // The end is 33555433, which a float cannot hold: it moves in steps of 4 at this size and
    // would give 33555432.
    EXPECT_EQ(cg_activeLocalEntities.next->endTime, 33554433 + 1000);
}

TEST_F(SpawnerTest, RemovingASlickFadesOnlyTheSlicksOfItsNumber)
{
    centity_t* slick = &cg_entities[41];
    std::memset(slick, 0, sizeof(*slick));
    VectorSet(slick->currentState.origin, 500, 0, 0);
    g_fixedRand = 100;
    // Two slicks share number 7 and one has 8, so the removal has to find more than the first
    // match and still leave the stranger alone.
    for (int id : {7, 7, 8})
    {
        slick->currentState.density = id;
        CG_Particle_OilSlick(host.shader("slick"), slick);
    }
    // an oil drop of the same number is no slick
    vec3_t org = {500, 0, 64}, dir = {0, 0, 1};
    CG_Particle_OilParticle(host.shader("oil"), org, dir, 15000, 7);
    ASSERT_EQ(activeParticles(), 4);
    setTime(2000);
    slick->currentState.density = 7;
    CG_OilSlickRemove(slick);
    int faded = 0;
    for (const cparticle_t* p = active_particles; p; p = p->next)
    {
        if (p->type == P_FLAT_SCALEUP_FADE)
        {
            faded++;
            EXPECT_EQ(p->snum, 7);
            // The removal turns a slick into the fading type and gives it 100 ms from the current
            // clock, 2000 + 100. Slick 8 keeps the end it was given at its spawn, 1000 + 60000.
            EXPECT_FLOAT_EQ(p->endtime, 2100);
            EXPECT_FLOAT_EQ(p->startfade, 2100);
        }
        else if (p->type == P_FLAT_SCALEUP)
        {
            EXPECT_EQ(p->snum, 8);
            EXPECT_FLOAT_EQ(p->endtime, 61000);
        }
        else
        {
            // The oil drop carries number 7 as well but has a different type, so the removal must
            // compare both the type and the number.
            EXPECT_EQ(p->type, P_SMOKE);
        }
    }
    EXPECT_EQ(faded, 2);
}

TEST_F(SpawnerTest, OilDropsSlowWithTheirAge)
{
    g_fixedRand = 1000;
    vec3_t org = {500, 0, 64}, dir = {0, 0.6f, 0.8f};
    CG_Particle_OilParticle(host.shader("oil"), org, dir, 15000, 3);
    ASSERT_EQ(activeParticles(), 1);
    const cparticle_t* p = active_particles;
    EXPECT_EQ(p->type, P_SMOKE);
    // (1 - 1000 / 16000) x 16 = 15 units a second along dir
    EXPECT_FLOAT_EQ(p->vel[0], 0);
    // The direction (0, 0.6, 0.8) has length 1, so a speed of 15 splits into 15 x 0.6 = 9 and 15 x
    // 0.8 = 12.
    EXPECT_FLOAT_EQ(p->vel[1], 9);
    EXPECT_FLOAT_EQ(p->vel[2], 12);
    EXPECT_FLOAT_EQ(p->accel[2], -20);
    EXPECT_FLOAT_EQ(p->height, 2);
    EXPECT_FLOAT_EQ(p->endheight, 1);
    EXPECT_FLOAT_EQ(p->endtime, 3000);
    // The fade starts at the end time, so the drop stays at alpha 0.5 until it disappears 2000 ms
    // after its spawn.
    EXPECT_FLOAT_EQ(p->startfade, 3000);
    EXPECT_FLOAT_EQ(p->alpha, 0.5f);
    EXPECT_EQ(p->color, 2);
    EXPECT_EQ(p->snum, 3);
    EXPECT_EQ(p->roll, 1000 % 179);
    EXPECT_FALSE(p->rotate);
}

// --- marks and polygon buffers

TEST_F(EffectsTest, AFullMarkPoolFreesEveryMarkOfTheOldestImpact)
{
    // Each impact yields two polygons, so half as many impacts as the pool has records fill it
    // exactly. Each impact gets its own millisecond, which lets the counts below tell them apart.
    host.markAnswer.fragments = 2;
    vec3_t org = {0, 0, 0}, up = {0, 0, 1};
    for (int i = 0; i < MAX_MARK_POLYS / 2; i++)
    {
        setTime(1000 + i);
        CG_ZenraImpactMark(host.shader("mark"), org, up, 0, 1, 1, 1, 1, ktrue, 8, kfalse, -1);
    }
    ASSERT_EQ(activeMarks(), MAX_MARK_POLYS);
    setTime(2000);
    CG_ZenraImpactMark(host.shader("mark"), org, up, 0, 1, 1, 1, 1, ktrue, 8, kfalse, -1);
    EXPECT_EQ(activeMarks(), MAX_MARK_POLYS);
    int oldest = 0, newest = 0;
    for (markPoly_t* m = cg_activeMarkPolys.nextMark; m != &cg_activeMarkPolys; m = m->nextMark)
    {
        // The polygons of one impact share their spawn time. Both from time 1000 must be gone,
        // since freeing a single one would leave half a mark on the wall; this makes room for
        // exactly the two new ones.
        oldest += m->time == 1000;
        newest += m->time == 2000;
    }
    EXPECT_EQ(oldest, 0);
    EXPECT_EQ(newest, 2);
    // the orientation travels as the first argument: four corners always
    EXPECT_EQ(host.markFirstArgs.back(), 0);
}

// The life of 1000 ms is passed in place of the setting, so the fade runs from 1500 to 2000. At
// 1750 half of it is left: 127 for red, and half of that for green. At 2000 the mark is still
// drawn, fully faded, and it is freed one millisecond later.
TEST_F(EffectsTest, AMarkFadesOverTheSecondHalfOfItsLife)
{
    vec3_t org = {0, 0, 0}, up = {0, 0, 1};
    CG_ZenraImpactMark(host.shader("mark"), org, up, 0, 1, 0.5f, 1, 1, kfalse, 8, kfalse, 1000);
    const FadeCase cases[] = {{1250, 255, 0}, {1750, 127, 0}, {2000, 0, 0}};
    for (const FadeCase& c : cases)
    {
        frame(c.time);
        ASSERT_EQ(host.polys.size(), 1u) << c.time;
        EXPECT_EQ(host.polys[0].verts[0].modulate[0], c.alpha) << c.time;
        EXPECT_EQ(host.polys[0].verts[0].modulate[1], (int)(0.5f * c.alpha)) << c.time;
        EXPECT_EQ(host.polys[0].verts[0].modulate[3], 255) << c.time; // colour fade keeps alpha
    }
    frame(2001);
    EXPECT_TRUE(host.polys.empty());
    EXPECT_EQ(activeMarks(), 0);
}

// Spawn time plus life would be 5000 + INT_MAX, which does not fit an int. A wrapped sum would
// make the mark look expired at once, so it must still be there, and unfaded, 55 s later.
TEST_F(EffectsTest, AMarkOfTheLongestMarkTimeStays)
{
    cg_markTime.integer = INT_MAX;
    setTime(5000);
    vec3_t org = {0, 0, 0}, up = {0, 0, 1};
    CG_ZenraImpactMark(host.shader("mark"), org, up, 0, 1, 1, 1, 1, ktrue, 8, kfalse, -1);
    ASSERT_EQ(activeMarks(), 1);
    frame(60000);
    ASSERT_EQ(host.polys.size(), 1u);
    EXPECT_EQ(host.polys[0].verts[0].modulate[3], 255); // far from its second half
    EXPECT_EQ(activeMarks(), 1);
}

// A mark record has room for ten vertices, so the host's twelve have to be cut before they are
// copied. The temporary mark is sent to the scene during the call itself, which is why it can be
// read without running a frame.
TEST_F(EffectsTest, MarkFragmentsAreCutToTenVerticesAndTemporaryMarksAreNotKept)
{
    host.markAnswer.pointsPerFragment = 12;
    vec3_t org = {0, 0, 0}, up = {0, 0, 1};
    CG_ZenraImpactMark(host.shader("shadow"), org, up, 0, 1, 1, 1, 1, kfalse, 16, ktrue, -1);
    ASSERT_EQ(host.polys.size(), 1u);
    EXPECT_EQ(host.polys[0].vertsPerPoly, 10);
    EXPECT_EQ(activeMarks(), 0);
    CG_ZenraImpactMark(host.shader("hole"), org, up, 0, 1, 1, 1, 1, kfalse, 16, kfalse, -1);
    ASSERT_EQ(activeMarks(), 1);
    EXPECT_EQ(cg_activeMarkPolys.nextMark->poly.numVerts, 10);
    // The life of -1 in the call stands for the mark time setting, which SetUp put at 20000.
    EXPECT_EQ(cg_activeMarkPolys.nextMark->duration, 20000);
}

// The turn of a mark goes to the host as a whole number of degrees: a shadow turned by a body
// the server moved past the float range has a turn that is not a number (0), and the ends of
// the range hold there.
TEST_F(EffectsTest, AMarksTurnReachesTheHostHeldToTheIntRange)
{
    const float turns[] = {90.7f, std::nanf(""), 3e9f, -3e9f};
    const int sent[] = {90, 0, INT_MAX, INT_MIN};
    vec3_t org = {0, 0, 0}, up = {0, 0, 1};
    // The marks are temporary, so the four calls leave nothing in the pool and each adds one entry
    // to the recorded first arguments. 90.7 loses its fraction and is not rounded up.
    for (float turn : turns)
        CG_ZenraImpactMark(host.shader("shadow"), org, up, turn, 1, 1, 1, 1, kfalse, 16, ktrue, -1);
    ASSERT_EQ(host.markFirstArgs.size(), 4u);
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(host.markFirstArgs[(size_t)i], sent[i]) << turns[i];
}

TEST_F(EffectsTest, AMarkRetriedInReverseDropsHostTextureCoordinates)
{
    // The host finds nothing at the first request and answers the second, which is the retry from
    // the other side. The negative point count says that the fragments bring their own texture
    // coordinates; those do not suit a reversed request, so no mark is kept.
    host.markAnswer.answersBeforeHit = 1;
    host.markAnswer.pointsPerFragment = -4;
    vec3_t org = {0, 0, 0}, up = {0, 0, 1};
    CG_ZenraImpactMark(host.shader("hole"), org, up, 0, 1, 1, 1, 1, kfalse, 16, kfalse, -1);
    EXPECT_EQ(host.markCalls, 2);
    EXPECT_EQ(activeMarks(), 0);

    // The counter and the miss are reset, so this impact is answered at the first request and the
    // host's coordinates are used.
    host.markCalls = 0;
    host.markAnswer.answersBeforeHit = 0;
    CG_ZenraImpactMark(host.shader("hole"), org, up, 0, 1, 1, 1, 1, kfalse, 16, kfalse, -1);
    ASSERT_EQ(activeMarks(), 1);
    // host coordinates (s, t) = (0.25, 0.75) on a floor facing +z become (t, s)
    EXPECT_FLOAT_EQ(cg_activeMarkPolys.nextMark->verts[0].st[0], 0.75f);
    EXPECT_FLOAT_EQ(cg_activeMarkPolys.nextMark->verts[0].st[1], 0.25f);
}

// The setting is tested before the host is asked for fragments, so even a temporary shadow costs
// no request and draws nothing.
TEST_F(EffectsTest, NoMarkTimeMeansNoMarks)
{
    cg_markTime.integer = 0;
    vec3_t org = {0, 0, 0}, up = {0, 0, 1};
    CG_ZenraImpactMark(host.shader("shadow"), org, up, 0, 1, 1, 1, 1, kfalse, 16, ktrue, -1);
    EXPECT_EQ(host.markCalls, 0);
    EXPECT_TRUE(host.polys.empty());
}

TEST_F(EffectsTest, ADecalMarkFadesOverASixteenthOfItsLife)
{
    vec3_t org = {0, 0, 0};
    vec4_t down = {0, 0, -1, 48}; // direction and depth
    CG_ImpactMark(host.shader("spot"), org, down, 32, 0, 1, 1, 1, 1, 4000);
    // A life of 0 produces no decal, so the list holds just the one from the line above. Its fade
    // of 250 ms is 4000 / 16.
    CG_ImpactMark(host.shader("spot"), org, down, 32, 0, 1, 1, 1, 1, 0);
    ASSERT_EQ(host.decals.size(), 1u);
    EXPECT_EQ(host.decals[0].numPoints, 4);
    EXPECT_EQ(host.decals[0].lifeTime, 4000);
    EXPECT_EQ(host.decals[0].fadeTime, 250);
    // the projection reaches the host whole, its depth included
    EXPECT_FLOAT_EQ(host.decals[0].projection[2], -1);
    EXPECT_FLOAT_EQ(host.decals[0].projection[3], 48);
}

// The 256 requests for 4 vertices fill one buffer to exactly 1024. A buffer may be filled to the
// brim, so the change to a second one comes with the next vertex and not earlier.
TEST_F(EffectsTest, The1025thVertexOpensANewPolyBuffer)
{
    int shader = host.shader("drops");
    polyBuffer_t* first = nullptr;
    for (int i = 0; i < 256; i++)
    {
        polyBuffer_t* pb = CG_PB_FindFreePolyBuffer(shader, 4, 6);
        ASSERT_NE(pb, nullptr);
        if (!first)
            first = pb;
        ASSERT_EQ(pb, first);
        // Finding a buffer checks the space but does not reserve it. The caller has to raise both
        // counts after writing, or the next request would be given the same space again.
        pb->numVerts += 4;
        pb->numIndicies += 6;
    }
    EXPECT_EQ(first->numVerts, 1024);
    polyBuffer_t* second = CG_PB_FindFreePolyBuffer(shader, 1, 1);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(second->numVerts, 0);
    // another shader never shares a buffer
    EXPECT_NE(CG_PB_FindFreePolyBuffer(host.shader("other"), 3, 3), second);
    host.clearScene();
    CG_PB_RenderPolyBuffers();
    // The full buffer, the second one and the one for the other shader are all sent, although the
    // last two hold no vertices. The index count is 256 x 6 = 1536.
    ASSERT_EQ(host.buffers.size(), 3u);
    EXPECT_EQ(host.buffers[0].numVerts, 1024);
    EXPECT_EQ(host.buffers[0].numIndicies, 1536);
}

// Buffers are not shared between shaders, so a different shader per request uses them up even with
// three vertices each. A caller has to expect null then; clearing makes the buffers available
// again.
TEST_F(EffectsTest, PolyBuffersRunOutAfter128Shaders)
{
    for (int i = 0; i < MAX_PB_BUFFERS; i++)
        ASSERT_NE(CG_PB_FindFreePolyBuffer(host.shader("s" + std::to_string(i)), 3, 3), nullptr);
    EXPECT_EQ(CG_PB_FindFreePolyBuffer(host.shader("late"), 3, 3), nullptr);
    CG_PB_ClearPolyBuffers();
    EXPECT_NE(CG_PB_FindFreePolyBuffer(host.shader("late"), 3, 3), nullptr);
}

// --- weather

struct AtmosphereCase
{
    // One weather string and the state it should lead to. A drop count of 0 stands for a string
    // that was refused and -1 for no weather at all; in both cases the other fields are not
    // compared.
    const char* text;
    int numDrops;
    int baseMin, baseMax, changeMin, changeMax, gustMin, gustMax;
    float fall;
    int heightOffset;
};

TEST_F(EffectsTest, TheAtmosphereStringSetsTheWeather)
{
    // Without a loaded trace map the parser gives no weather whatever the string says. SetUp does
    // not reset this flag, so the test clears it again at its end.
    tracemap.loaded = ktrue;
    const AtmosphereCase cases[] = {
        {"T=RAIN", 300, 5000, 10000, 1000, 1000, 0, 2000, -800, 0},
        {"T=RAIN,D=5000 100", 4000, 5000, 10000, 1000, 1000, 0, 2000, -800, 0},
        {"T=RAIN,B=5", 300, 5000, 5000, 1000, 1000, 0, 2000, -800, 0},
        {"t=snow,H=64", 300, 5000, 10000, 1000, 1000, 0, 2000, -80, 64},
        {"T=SNOW,C=0.5 2,G=3,H=1 32", 300, 5000, 10000, 500, 2000, 3000, 3000, -80, 32},
        {"B=5,T=RAIN", 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {"T=HAIL", 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {"", -1, 0, 0, 0, 0, 0, 0, 0, 0},
    };
    for (const AtmosphereCase& c : cases)
    {
        CG_EffectParse(c.text);
        // Times are written in seconds and kept in milliseconds: C=0.5 2 becomes 500 and 2000. A
        // single number sets both ends, so B=5 gives 5000 and 5000. D=5000 is cut to 4000 drops,
        // and letters may be of either case.
        EXPECT_EQ(cg_atmFx.numDrops, c.numDrops) << c.text;
        if (c.numDrops <= 0)
            continue;
        EXPECT_EQ(cg_atmFx.baseMinTime, c.baseMin) << c.text;
        EXPECT_EQ(cg_atmFx.baseMaxTime, c.baseMax) << c.text;
        EXPECT_EQ(cg_atmFx.changeMinTime, c.changeMin) << c.text;
        EXPECT_EQ(cg_atmFx.changeMaxTime, c.changeMax) << c.text;
        EXPECT_EQ(cg_atmFx.gustMinTime, c.gustMin) << c.text;
        EXPECT_EQ(cg_atmFx.gustMaxTime, c.gustMax) << c.text;
        EXPECT_FLOAT_EQ(cg_atmFx.baseVec[2], c.fall) << c.text;
        EXPECT_FLOAT_EQ(cg_atmFx.gustVec[2], c.fall) << c.text;
        EXPECT_FLOAT_EQ(cg_atmFx.gustVec[0], 100) << c.text;
        EXPECT_FLOAT_EQ(cg_atmFx.baseVec[0], 0) << c.text;
        EXPECT_EQ(cg_atmFx.baseHeightOffset, c.heightOffset) << c.text;
    }
    tracemap.loaded = kfalse;
}

TEST_F(EffectsTest, AtmosphereErrorsAreReportedAndHugeValuesStayBounded)
{
    tracemap.loaded = ktrue;
    host.prints.clear();
    CG_EffectParse("B=5,T=RAIN");
    ASSERT_FALSE(host.prints.empty());
    EXPECT_EQ(host.prints.back(), "Atmospheric effect must start with a type.\n");
    CG_EffectParse("T=RAIN,X=1");
    EXPECT_EQ(host.prints.back(), "Unknown effect key 'X'.\n");
    // The escape and newline characters are dropped from the key before it is printed, and the
    // printable rest is kept, so the text of a map cannot send control codes to the console.
    CG_EffectParse("T=RAIN,\x1b[2J\nQ=1");
    EXPECT_EQ(host.prints.back(), "Unknown effect key '[2JQ'.\n");
    // These seconds pass the int range by far once they are turned into milliseconds. A wrapped
    // value would be negative or lie before the clock, which the comparisons below would show.
    CG_EffectParse("T=RAIN,B=1e30 1e31,D=1e20");
    EXPECT_EQ(cg_atmFx.numDrops, 4000);
    EXPECT_GT(cg_atmFx.baseMaxTime, 0);
    EXPECT_GT(cg_atmFx.baseEndTime, cg.time);
    tracemap.loaded = kfalse;
    CG_EffectParse("T=RAIN");
    EXPECT_EQ(cg_atmFx.numDrops, -1); // no trace map, no weather
}

// Gives the weather an open field: the sky is at 1000 and the ground at 0 in each cell, over 4096
// units a side. The map is a global, so TearDown wipes it and tests without this fixture have no
// weather.
class WeatherTest : public EffectsTest
{
  protected:
    void SetUp() override
    {
        EffectsTest::SetUp();
        std::memset(&tracemap, 0, sizeof(tracemap));
        for (int y = 0; y < TRACEMAP_SIZE; y++)
            for (int x = 0; x < TRACEMAP_SIZE; x++)
            {
                tracemap.sky[y][x] = 1000;
                tracemap.skyground[y][x] = 0;
            }
        tracemap.world_mins[0] = tracemap.world_mins[1] = -2048;
        tracemap.world_maxs[0] = tracemap.world_maxs[1] = 2048;
        tracemap.loaded = ktrue;
    }
    void TearDown() override
    {
        std::memset(&tracemap, 0, sizeof(tracemap));
        EffectsTest::TearDown();
    }
};

// A drop is a single triangle, so the buffers together hold three vertices per rendered drop and
// as many indices. Drops created and drops rendered are counted apart, since a falling flake need
// not be in view.
TEST_F(WeatherTest, SnowFallsAsTrianglesInPolyBuffers)
{
    CG_EffectParse("T=SNOW,D=400");
    frame(1500); // every slot waits 1..2 s
    EXPECT_TRUE(host.buffers.empty());
    frame(2100);
    ASSERT_FALSE(host.buffers.empty());
    int verts = 0, indices = 0;
    for (const FxPolyBuffer& b : host.buffers)
    {
        EXPECT_EQ(host.shaderName(b.shader), "gfx/misc/snow");
        verts += b.numVerts;
        indices += b.numIndicies;
    }
    EXPECT_EQ(verts, 3 * cg_atmFx.dropsRendered);
    EXPECT_EQ(indices, verts);
    EXPECT_GT(cg_atmFx.dropsCreated, 0);
    frame(3100);
    // By 3100 the longest wait of 2 s is over, so all 400 slots asked for have a flake in the air.
    EXPECT_EQ(cg_atmFx.dropsActive, 400);
}

TEST_F(WeatherTest, TheWeatherSettingTurnsRainOffOnlyInDeveloperMode)
{
    // The setting is ignored while developer is 0. With any other value in the table, 2 included,
    // the weather needs a setting above 0.
    struct Case
    {
        int developer, setting;
        bool drawn;
    } cases[] = {{0, 0, true},   {0, -1, true}, {0, 1, true}, {1, 0, false},
                 {1, -1, false}, {1, 1, true},  {2, 0, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.developer << " " << c.setting);
        host.buffers.clear();
        setTime(1000);
        // The clock is turned back and the string parsed again, so each case starts its rain at
        // 1000 and has the same 2 s to bring drops into view.
        CG_EffectParse("T=RAIN");
        developer.integer = c.developer;
        cg_atmosphericEffects.integer = c.setting;
        frame(3000);
        EXPECT_EQ(!host.buffers.empty(), c.drawn);
    }
}

TEST_F(WeatherTest, RainStreaksAreDark)
{
    CG_EffectParse("T=RAIN");
    frame(3000);
    ASSERT_FALSE(host.buffers.empty());
    int active = 0;
    // The two start at the opposite ends of the range, so the first drop replaces both.
    float lowest = 255, highest = 0;
    for (int i = 0; i < cg_atmFx.numDrops; i++)
        if (cg_atmFx.particles[i].active)
        {
            active++;
            for (int k = 0; k < 3; k++)
            {
                // 0.6 + 0.2 x random x 255: 0.6..51.6 a channel
                EXPECT_GE(cg_atmFx.particles[i].colour[k], 0.6f - 1e-4f);
                EXPECT_LE(cg_atmFx.particles[i].colour[k], 51.6f + 1e-3f);
                lowest = std::min(lowest, cg_atmFx.particles[i].colour[k]);
                highest = std::max(highest, cg_atmFx.particles[i].colour[k]);
            }
        }
    // Enough drops must be falling for the spread to mean something: the last two checks want at
    // least one dark and one bright channel, which a constant colour inside the limits would not
    // give.
    ASSERT_GT(active, 50);
    EXPECT_LT(lowest, 10);
    EXPECT_GT(highest, 40);
}

// --- trails

TEST_F(EffectsTest, AWideTrailFadesNearTheViewer)
{
    // Distance from the viewer and the highest vertex alpha allowed there. The trail is fully
    // faded at 50 units and untouched at 300, and the no-cull flag switches the fading off at 100.
    struct
    {
        float distance;
        int flags;
        int maxAlpha;
    } cases[] = {{100, 0, 35}, {50, 0, 0}, {300, 0, 255}, {100, TJFL_NOCULL, 255}};
    static const vec3_t white = {1, 1, 1};
    for (const auto& c : cases)
    {
        // The junctions live 5 s while the clock stays at 1000, so the trail of the previous case
        // would still be drawn beside the new one.
        CG_ClearTrails();
        int owner = 0;
        vec3_t a = {c.distance, -50, 64}, b = {c.distance, 50, 64};
        // Handle 0 starts a new trail and the returned handle continues it. Two junctions make one
        // segment, a single polygon of four vertices, and the address of owner identifies whose
        // trail it is.
        int head = CG_AddTrailJunc(0, &owner, host.shader("trail"), 1000, STYPE_STRETCH, a, 5000, 1,
                                   1, 8, 8, c.flags, white, white, 1, 0);
        head = CG_AddTrailJunc(head, &owner, host.shader("trail"), 1000, STYPE_STRETCH, b, 5000, 1,
                               1, 8, 8, c.flags, white, white, 1, 0);
        ASSERT_EQ(numTrailsInuse, 2);
        frame(1000);
        ASSERT_EQ(host.polys.size(), 1u) << c.distance;
        EXPECT_EQ(host.polys[0].vertsPerPoly, 4);
        EXPECT_EQ(host.polys[0].numPolys, 1);
        for (const polyVert_t& v : host.polys[0].verts)
            EXPECT_LE(v.modulate[3], c.maxAlpha) << c.distance;
        if (c.maxAlpha == 255)
        {
            EXPECT_EQ(host.polys[0].verts[0].modulate[3], 255);
        }
    }
}

// A life of 1 ms is how a trail for a single frame is made: it is spawned and drawn at 1000 and
// has expired by 1016. Both junctions must be returned to the pool, not just the head.
TEST_F(EffectsTest, AOneMillisecondTrailIsDrawnOnceThenFreedWhole)
{
    int owner = 0;
    static const vec3_t white = {1, 1, 1};
    vec3_t a = {300, 0, 64}, b = {300, 0, 100};
    int head = CG_AddTrailJunc(0, &owner, host.shader("core"), 1000, STYPE_STRETCH, a, 1, 1, 1, 2,
                               2, TJFL_NOCULL, white, white, 1, 0);
    CG_AddTrailJunc(head, &owner, host.shader("core"), 1000, STYPE_STRETCH, b, 1, 1, 1, 2, 2,
                    TJFL_NOCULL, white, white, 1, 0);
    frame(1000);
    EXPECT_EQ(host.polys.size(), 1u);
    frame(1016);
    EXPECT_TRUE(host.polys.empty());
    EXPECT_EQ(numTrailsInuse, 0);
}

TEST_F(EffectsTest, KillingATrailFreesWhatLiesBehindAndKeepsTheJunction)
{
    int owner = 0;
    static const vec3_t white = {1, 1, 1};
    vec3_t p = {300, 0, 64};
    int head = 0;
    for (int i = 0; i < 4; i++)
    {
        p[2] += 10;
        head = CG_AddTrailJunc(head, &owner, 1, 1000, STYPE_STRETCH, p, 5000, 1, 1, 2, 2, 0, white,
                               white, 1, 0);
    }
    ASSERT_EQ(numTrailsInuse, 4);
    // A handle is the junction's index plus 1, which leaves 0 free to mean no trail.
    trailJunc_t* newest = &trailJuncs[head - 1];
    trailJunc_t* second = newest->nextJunc;
    ASSERT_NE(second, nullptr);
    CG_KillTrail(second);
    // Of the four junctions, the newest and the second stay and the two behind them are freed. The
    // second becomes the tail, so its link must be cleared or it would lead into the free
    // junctions.
    EXPECT_EQ(numTrailsInuse, 2);
    EXPECT_TRUE(second->inuse);
    EXPECT_EQ(second->nextJunc, nullptr);
    EXPECT_EQ(newest->nextJunc, second);
    // nothing behind: nothing changes
    CG_KillTrail(second);
    EXPECT_EQ(numTrailsInuse, 2);
    // the trail goes on from its head
    EXPECT_NE(CG_AddTrailJunc(head, &owner, 1, 1000, STYPE_STRETCH, p, 5000, 1, 1, 2, 2, 0, white,
                              white, 1, 0),
              0);
    EXPECT_EQ(numTrailsInuse, 3);
}

// A handle can outlive its trail, and the junction may since belong to someone else. The owner is
// therefore compared before the trail is continued; a mismatch begins a separate trail with
// nothing behind it. Handles outside the pool return 0 without touching a junction.
TEST_F(EffectsTest, ATrailHandleOfAnotherOwnerStartsANewTrail)
{
    int ownerA = 0, ownerB = 0;
    static const vec3_t white = {1, 1, 1};
    vec3_t a = {300, 0, 64};
    int head = CG_AddTrailJunc(0, &ownerA, 1, 1000, 0, a, 500, 1, 1, 2, 2, 0, white, white, 1, 0);
    int other =
        CG_AddTrailJunc(head, &ownerB, 1, 1000, 0, a, 500, 1, 1, 2, 2, 0, white, white, 1, 0);
    EXPECT_EQ(trailJuncs[other - 1].nextJunc, nullptr);
    EXPECT_EQ(CG_AddTrailJunc(-1, &ownerA, 1, 1000, 0, a, 500, 1, 1, 2, 2, 0, white, white, 1, 0),
              0);
    EXPECT_EQ(CG_AddTrailJunc(MAX_TRAILJUNCS + 1, &ownerA, 1, 1000, 0, a, 500, 1, 1, 2, 2, 0, white,
                              white, 1, 0),
              0);
    // While the game is paused no smoke junction is added either, and the caller gets 0 back.
    cg_paused.integer = 1;
    EXPECT_EQ(CG_AddSmokeJunc(0, &ownerA, 1, a, 500, 1, 1, 2), 0);
}

// A start alpha of 0 lets the smoke fade in from its source, and the next junction carries the
// alpha that was asked for.
TEST_F(EffectsTest, TheFirstJunctionOfASmokeTrailIsInvisible)
{
    int owner = 0;
    vec3_t a = {300, 0, 64}, b = {300, 0, 100};
    int head = CG_AddSmokeJunc(0, &owner, host.shader("smoke"), a, 2000, 0.8f, 1, 20);
    EXPECT_FLOAT_EQ(trailJuncs[head - 1].alphaStart, 0);
    head = CG_AddSmokeJunc(head, &owner, host.shader("smoke"), b, 2000, 0.8f, 1, 20);
    EXPECT_FLOAT_EQ(trailJuncs[head - 1].alphaStart, 0.8f);
    // The texture advances with the distance travelled: 36 units x 0.25 / 20 = 0.45, so the
    // pattern keeps its scale however far apart the junctions are.
    EXPECT_FLOAT_EQ(trailJuncs[head - 1].sTex, 36 * 0.25f / 20);
}

// One junction makes no segment, so the flare is all that is drawn. It is a quad of 4 vertices and
// 6 indices and reaches the host when the frame flushes the polygon buffers.
TEST_F(EffectsTest, ASparkHeadGetsAFlareInAPolyBuffer)
{
    int owner = 0;
    static const vec3_t white = {1, 1, 1};
    vec3_t a = {300, 0, 64};
    CG_AddTrailJunc(0, &owner, host.shader("spark"), 1000, 0, a, 500, 1, 1, 2, 2,
                    TJFL_SPARKHEADFLARE, white, white, 1, 0);
    frame(1000);
    ASSERT_EQ(host.buffers.size(), 1u);
    EXPECT_EQ(host.buffers[0].numVerts, 4);
    EXPECT_EQ(host.buffers[0].numIndicies, 6);
    EXPECT_EQ(host.shaderName(host.buffers[0].shader), "sparkFlareParticle");
}

TEST_F(EffectsTest, ArmedDynamiteBlinksItsCoronaOnlyInSight)
{
    centity_t* dyn = &cg_entities[40];
    dyn->currentState.number = 40;
    dyn->currentState.pos.trType = TR_STATIONARY;
    VectorSet(dyn->currentState.pos.trBase, 100, 0, 10);
    dyn->currentState.effect3Time = 1000 + 30000; // 30 s left: lit 200 ms every 2 s
    struct
    {
        int time;
        int visible;
    } cases[] = {{1000, 1}, {1100, 0}, {2800, 0}, {2801, 1}};
    // The blink follows the time left. At 2800 there are 28200 ms, 200 past a multiple of 2000,
    // and the light is off; at 2801 there are 28199 ms, 199 past it, and it is on. The corona is
    // sent in both states and sits 6 units above the dynamite.
    for (const auto& c : cases)
    {
        setTime(c.time);
        host.clearScene();
        VKR_CG_DynamiteTrail(dyn, nullptr);
        ASSERT_EQ(host.coronas.size(), 1u) << c.time;
        EXPECT_EQ(host.coronas[0].visible, c.visible) << c.time;
        EXPECT_FLOAT_EQ(host.coronas[0].origin[2], 16);
        EXPECT_EQ(host.coronas[0].id, 40);
    }
    // behind the wall
    VectorSet(dyn->currentState.pos.trBase, 300, 0, 10);
    // The wall at x = 140 now stands between the viewer and the dynamite. No corona is sent at all
    // in this case, unlike the dark phase of the blink.
    host.clearScene();
    VKR_CG_DynamiteTrail(dyn, nullptr);
    EXPECT_TRUE(host.coronas.empty());
}

// In steps of 10 ms a minute would take 6000 steps, which would spend much of the particle pool on
// one rocket. The number of steps is limited, and the trail time still moves up to the clock, so
// the backlog is not carried into the next frame.
TEST_F(EffectsTest, ARocketTrailCatchesUpAtMostAFewHundredSteps)
{
    centity_t* rocket = &cg_entities[41];
    rocket->currentState.number = 41;
    rocket->currentState.eType = 0;
    rocket->currentState.pos.trType = TR_LINEAR;
    rocket->currentState.pos.trTime = 0;
    VectorSet(rocket->currentState.pos.trBase, -1000, 0, 100);
    rocket->trailTime = 0; // never set: a whole minute behind
    setTime(60000);
    CG_RocketTrail(rocket, nullptr);
    EXPECT_EQ(rocket->trailTime, 60000);
    EXPECT_LE(activeParticles(), 201);
    EXPECT_GT(activeParticles(), 0);
}

// the trail steps counted up to a clock 5 ms before its end: 10 ms steps from
// (INT_MAX - 25 + 10) / 10 x 10 = INT_MAX - 17 give two smoke puffs, a step of 30 ms from
// (INT_MAX - 70 + 30) / 30 x 30 = INT_MAX - 67 three, and none lies past the clock
TEST_F(EffectsTest, TrailsSteppedUpToTheClocksEndStopThere)
{
    centity_t* rocket = &cg_entities[41];
    rocket->currentState.number = 41;
    rocket->currentState.pos.trType = TR_LINEAR;
    VectorSet(rocket->currentState.pos.trBase, -1000, 0, 100);
    rocket->trailTime = INT_MAX - 25;
    setTime(INT_MAX - 5);
    CG_RocketTrail(rocket, nullptr);
    // The trail time ends at the clock and not at the last step, which was at INT_MAX - 7. A
    // further step of 10 ms would have passed the end of the int range.
    EXPECT_EQ(rocket->trailTime, INT_MAX - 5);
    EXPECT_EQ(activeParticles(), 2);

    centity_t* grenade = &cg_entities[43];
    grenade->currentState.number = 43;
    grenade->currentState.pos.trType = TR_LINEAR;
    VectorSet(grenade->currentState.pos.trBase, 500, 0, 100);
    grenade->trailTime = INT_MAX - 70;
    CG_PyroSmokeTrail(grenade, nullptr);
    int puffs = 0;
    // The rocket above left particles and no local entities, so the whole list can be counted as
    // the grenade's puffs.
    for (localEntity_t* le = cg_activeLocalEntities.next; le != &cg_activeLocalEntities;
         le = le->next)
        puffs++;
    EXPECT_EQ(puffs, 3);
    EXPECT_EQ(grenade->trailTime, INT_MAX - 5);
}

// The angles of a fire column carry numbers and not directions. 2147483520 is the largest float
// below 2^31, so adding the clock passes the int range, and -1e20 lies below it. The results must
// be held at the limits or computed in a wider type.
TEST_F(EffectsTest, AFireColumnWithHugeServerAnglesSpawnsHeldTimes)
{
    centity_t* column = &cg_entities[42];
    column->currentState.number = 42;
    column->currentState.eType = ET_FIRE_COLUMN;
    column->currentState.pos.trType = TR_LINEAR;
    VectorSet(column->currentState.pos.trBase, 500, 0, 100);
    // the duration and the end size would pass the int range; the size start is the smallest int
    VectorSet(column->currentState.angles, 2147483520.0f, -1.0e20f, 2147483520.0f);
    column->trailTime = 990;
    setTime(1000);
    CG_RocketTrail(column, nullptr);
    ASSERT_EQ(activeParticles(), 1);
    EXPECT_FLOAT_EQ(active_particles->endtime, (float)(1000.0 + 2147483520.0));
    EXPECT_FLOAT_EQ(active_particles->width, (float)INT_MIN);

    // a duration of the smallest int: no roll, its length taken wide
    vec3_t org = {500, 0, 64};
    // The sign of a duration asks for no roll and its magnitude is the length. The smallest int
    // has no positive counterpart in an int, so the length 2147483648 has to be formed in a wider
    // type.
    CG_ParticleExplosion("explode1", org, vec3_origin, INT_MIN, 10, 20, kfalse);
    EXPECT_EQ(active_particles->roll, 0);
    EXPECT_FLOAT_EQ(active_particles->endtime, (float)(1000.0 + 2147483648.0));
}

// --- flames

class FlameTest : public EffectsTest
{
  protected:
    centity_t* flamer = &cg_entities[3];
    vec3_t nozzle = {0, 0, 100};
    vec3_t aim = {0, 0, 0};
    // The base set-up zeroes the entities, so the flamer is filled in afterwards. Its number, 3,
    // is also the index of its stream in centFlameInfo.
    void SetUp() override
    {
        EffectsTest::SetUp();
        flamer->currentState.number = 3;
        flamer->currentState.frame = 7;
        flamer->currentState.eFlags = 0x80;
    }
};

// In the 50 ms between the calls seven launch times fall due, and one more chunk is launched at
// the clock so that the stream reaches the nozzle. With the chunk of the first call that makes
// nine. The list runs from the newest chunk to the oldest.
TEST_F(FlameTest, AFiringStreamLaunchesAChunkAbout6Point7MillisecondsApart)
{
    CG_FireFlameChunks(flamer, nozzle, aim, 1, 1);
    EXPECT_EQ(numFlameChunksInuse, 1);
    setTime(1050);
    CG_FireFlameChunks(flamer, nozzle, aim, 1, 1);
    // 1006, 1013, 1020, 1026, 1033, 1040, 1046 and one at the current time
    EXPECT_EQ(numFlameChunksInuse, 9);
    EXPECT_EQ(centFlameInfo[3].lastFlameChunk->timeStart, 1050);
    EXPECT_EQ(centFlameInfo[3].lastFlameChunk->nextFlameChunk->timeStart, 1046);
}

// Two seconds would be about 300 launches at that spacing. One call launches a limited number, and
// the newest still starts at the current time, so the stream is joined to the nozzle again.
TEST_F(FlameTest, AfterALongPauseAtMost51ChunksAreLaunched)
{
    CG_FireFlameChunks(flamer, nozzle, aim, 1, 1);
    setTime(3000);
    CG_FireFlameChunks(flamer, nozzle, aim, 1, 1);
    EXPECT_EQ(numFlameChunksInuse, 1 + FLAME_CHUNKS_PER_CALL);
    EXPECT_EQ(centFlameInfo[3].lastFlameChunk->timeStart, 3000);
}

// Chunks of a firing and an igniting flame must not be joined into one strip. The new chunk
// therefore has no successor and is marked as ignition only; the old stream is left to burn out by
// itself.
TEST_F(FlameTest, SwitchingFiringStartsANewStream)
{
    CG_FireFlameChunks(flamer, nozzle, aim, 1, 1);
    flameChunk_t* first = centFlameInfo[3].lastFlameChunk;
    setTime(1020);
    CG_FireFlameChunks(flamer, nozzle, aim, 1, 0);
    EXPECT_EQ(centFlameInfo[3].lastFlameChunk->nextFlameChunk, nullptr);
    EXPECT_NE(centFlameInfo[3].lastFlameChunk, first);
    EXPECT_TRUE(centFlameInfo[3].lastFlameChunk->ignitionOnly);
    EXPECT_EQ(centFlameInfo[3].lastFlameChunk->blueLife, 32); // 0.3 x 108
}

// the firing value is kept as given: the effect event's 2 is not the weapon's 1
TEST_F(FlameTest, AnotherFiringValueStartsANewStreamAndTheSameOneContinues)
{
    CG_FireFlameChunks(flamer, nozzle, aim, 1, 1);
    flameChunk_t* first = centFlameInfo[3].lastFlameChunk;
    setTime(1020);
    CG_FireFlameChunks(flamer, nozzle, aim, 1, 2);
    flameChunk_t* second = centFlameInfo[3].lastFlameChunk;
    EXPECT_NE(second, first);
    EXPECT_EQ(second->nextFlameChunk, nullptr);
    EXPECT_FALSE(second->ignitionOnly);
    setTime(1040);
    CG_FireFlameChunks(flamer, nozzle, aim, 1, 2);
    // With the same value as before the new chunk is linked to the previous one, so the stream
    // continues.
    EXPECT_NE(centFlameInfo[3].lastFlameChunk->nextFlameChunk, nullptr);
}

// A chunk that hits the wall head-on keeps an eighth of its speed, and a nearly parallel one about
// 0.3125. In both cases it must move away from the wall afterwards, which the negative x direction
// shows.
TEST_F(FlameTest, AChunkBouncesOffAWallByHowSquarelyItHits)
{
    struct
    {
        float yaw;
        float factor;
        float tolerance;
    } cases[] = {{0, 0.125f, 1e-6f}, {89, 0.3125f, 0.004f}};
    for (const auto& c : cases)
    {
        CG_ClearFlameChunks();
        setTime(1000);
        vec3_t angles = {0, c.yaw, 0};
        vec3_t start = {130, 0, 100};
        CG_FireFlameChunks(flamer, start, angles, 1, 1);
        flameChunk_t* f = centFlameInfo[3].lastFlameChunk;
        ASSERT_NE(f, nullptr);
        if (c.yaw != 0)
        {
            // a near-grazing path toward the wall face at x = 140
            VectorSet(f->velDir, (float)std::sin(1.0 * M_PI / 180),
                      (float)std::cos(1.0 * M_PI / 180), 0);
            // Half a unit in front of the wall and one degree off its plane, the chunk meets it
            // after 0.5 / sin(1 degree), about 28.6 units of travel, so that the hit falls into
            // the next frame.
            f->baseOrg[0] = 139.5f;
        }
        float speed = f->velSpeed;
        frame(1040); // within the friction interval
        EXPECT_NEAR(f->velSpeed / speed, c.factor, c.tolerance) << c.yaw;
        EXPECT_LT(f->velDir[0], 0) << c.yaw;
    }
}

TEST_F(FlameTest, FlamesAreDrawnAsSpritesInPolyBuffersWithOneLight)
{
    CG_FireFlameChunks(flamer, nozzle, aim, 1, 1);
    // Firing every 16 ms builds up a continuous stream, as a held trigger would, instead of one
    // burst after a pause.
    for (int t = 1016; t <= 1200; t += 16)
    {
        setTime(t);
        CG_FireFlameChunks(flamer, nozzle, aim, 1, 1);
    }
    frame(1200);
    int verts = 0, indices = 0;
    for (const FxPolyBuffer& b : host.buffers)
    {
        // Other effects may share the frame's buffers, so just the flame pictures are counted.
        // Each sprite is a quad: 4 vertices and 6 indices.
        if (host.shaderName(b.shader).rfind("flamethrowerFire", 0) != 0)
            continue;
        verts += b.numVerts;
        indices += b.numIndicies;
    }
    EXPECT_GT(verts, 0);
    EXPECT_EQ(verts % 4, 0);
    EXPECT_EQ(indices, verts / 4 * 6);
    ASSERT_EQ(host.lights.size(), 1u);
    EXPECT_FLOAT_EQ(host.lights[0].radius, 320);
    EXPECT_FLOAT_EQ(host.lights[0].r, 1.0f);
    // the blue core and fuel trail are trail strips
    EXPECT_FALSE(host.polys.empty());

    // The sounds are not part of the frame helper, so they are requested separately once the
    // chunks exist.
    CG_UpdateFlamethrowerSounds();
    EXPECT_FALSE(host.loopingSounds.empty());
}

TEST_F(FlameTest, StreamsBurnOutAndFreeTheirChunks)
{
    CG_FireFlameChunks(flamer, nozzle, aim, 1, 1);
    setTime(1100);
    CG_FireFlameChunks(flamer, nozzle, aim, 1, 1);
    ASSERT_GT(numFlameChunksInuse, 1);
    // The youngest chunk started at 1100 and is over by 3225. A second frame follows before the
    // pool is checked, so the release need not be finished within the first pass.
    frame(4000); // all past their 2125 ms
    frame(4016);
    EXPECT_EQ(numFlameChunksInuse, 0);
    EXPECT_EQ(centFlameInfo[3].lastFlameChunk, nullptr);
}

// --- one frame with every pool busy

TEST_F(EffectsTest, OneFrameCarriesEveryKindOfEffect)
{
    // Spawns something from several pools at once, then checks that one pass brings all of them
    // into the scene with none lost or drawn twice. The explosion has no shader, so it accounts
    // for the light and the puff for the single entity.
    vec3_t org = {500, 0, 64}, floor = {0, 0, 0}, up = {0, 0, 1};
    spriteAt(LE_MOVE_SCALE_FADE, 1000, 3000, 10, 400);
    localEntity_t* boom = spriteAt(LE_EXPLOSION, 1000, 3000, 0, 400);
    boom->light = 1;
    boom->refEntity.customShader = -1;
    CG_ParticleExplosion("explode1", org, vec3_origin, 1000, 10, 20, kfalse);
    CG_ParticleMisc(host.shader("misc"), org, 4, 1000, 1);
    CG_ZenraImpactMark(host.shader("hole"), floor, up, 0, 1, 1, 1, 1, kfalse, 8, kfalse, -1);
    static const vec3_t white = {1, 1, 1};
    int owner = 0;
    vec3_t a = {300, -50, 64}, b = {300, 50, 64};
    int head = CG_AddTrailJunc(0, &owner, host.shader("trail"), 1000, 0, a, 2000, 1, 1, 2, 2, 0,
                               white, white, 1, 0);
    CG_AddTrailJunc(head, &owner, host.shader("trail"), 1000, 0, b, 2000, 1, 1, 2, 2,
                    TJFL_SPARKHEADFLARE, white, white, 1, 0);
    centity_t* dyn = &cg_entities[40];
    dyn->currentState.number = 40;
    VectorSet(dyn->currentState.pos.trBase, 100, 0, 10);

    frame(1100);
    // These two calls write straight to the host and come after the frame, because the frame
    // clears the recorded scene at its start.
    VKR_CG_DynamiteTrail(dyn, nullptr);
    const vec4_t upDeep = {0, 0, 1, 32};
    CG_ImpactMark(host.shader("spot"), floor, upDeep, 32, 0, 1, 1, 1, 1, 4000);
    EXPECT_EQ(host.entities.size(), 1u);
    EXPECT_EQ(host.lights.size(), 1u);
    EXPECT_EQ(host.coronas.size(), 1u);
    EXPECT_EQ(host.decals.size(), 1u);
    // The one buffer holds the flare of the trail's head. The trail strip itself goes out as an
    // ordinary polygon and is the last of the four, while the mark is the first.
    ASSERT_EQ(host.buffers.size(), 1u);
    EXPECT_EQ(host.buffers[0].numVerts, 4);
    // one mark, two particles, one trail strip
    ASSERT_EQ(host.polys.size(), 4u);
    EXPECT_EQ(host.shaderName(host.polys[0].shader), "hole");
    EXPECT_EQ(host.shaderName(host.polys[3].shader), "trail");
}

} // namespace

// A fragment that spawns while the pool is full (a break makes pieces) must not take over
// the record the pass is running: the replaced fragment rule spawns one record.
int g_fragmentSpawns = 0;
// The linker's wrap option redirects calls of a symbol to the same name with __wrap_ in front. The
// rest of this name is the mangled C++ signature, and extern "C" keeps it from being mangled
// again. If the parameters of the wrapped function change, the name has to change with them, or
// the replacement is no longer called.
extern "C" void __wrap__Z18VKR_CG_AddFragmentP13localEntity_sPK21vkr_fragmentContext_t(
    localEntity_t* le, const vkr_fragmentContext_t* context)
{
    (void)context;
    localEntity_t* spawned = CG_AllocLocalEntity();
    g_fragmentSpawns++;
    // In a full pool the allocation recycles an old record. It must pass over the one whose step
    // is running, or that step would go on with a zeroed record.
    EXPECT_NE(spawned, le);
    spawned->leType = LE_MARK;
    // A long life keeps the spawned record in the pool beyond the check at 1500, so the count
    // there drops by the fragment alone.
    spawned->endTime = cg.time + 5000;
}

namespace
{

TEST_F(EffectsTest, AFragmentSpawningIntoAFullPoolKeepsItsOwnRecord)
{
    localEntity_t* fragment = CG_AllocLocalEntity();
    fragment->leType = LE_FRAGMENT;
    fragment->endTime = 1500;
    // The fragment was allocated first and the rest are newer, so it is the natural candidate for
    // recycling, which is the situation the test needs.
    for (int i = 1; i < MAX_LOCAL_ENTITIES; i++)
        CG_AllocLocalEntity()->endTime = 99999;
    ASSERT_EQ(cg_activeLocalEntities.prev, fragment); // the oldest
    g_fragmentSpawns = 0;
    frame(1100);
    EXPECT_EQ(g_fragmentSpawns, 1);
    EXPECT_EQ(fragment->leType, LE_FRAGMENT); // not zeroed by a recycle
    // One record was recycled for the new one, so the count is the same as before the pass.
    EXPECT_EQ(localEntCount, MAX_LOCAL_ENTITIES);
    frame(1500); // its own end: freed once, the lists stay whole
    // The fragment has reached its end time and leaves the pool once; a record both recycled and
    // freed would make the count differ or raise the fatal error.
    EXPECT_EQ(localEntCount, MAX_LOCAL_ENTITIES - 1);
}

// The lines are printed as part of drawing and are not limited to the first time. With the
// face-view flag there are two per frame, and the second reports the viewer's pitch of 12 set
// here.
TEST_F(EffectsTest, AShrinkWidenSpritePrintsItsLinesEveryFrame)
{
    localEntity_t* le = spriteAt(LE_VKR_SHRINK_WIDEN, 1000, 2000, 4, 300);
    le->leFlags = LEF_FACE_VIEW;
    le->refEntity.reType = RT_MODEL;
    cg.predictedPlayerState.viewangles[0] = 12;
    host.prints.clear();
    frame(1100);
    ASSERT_EQ(host.prints.size(), 2u);
    EXPECT_EQ(host.prints[0], "here we are reType 0\n");
    EXPECT_EQ(host.prints[1], "here we are oriented, pitch 12.000000\n");
    EXPECT_EQ(host.entities.size(), 1u);
    // without the face-view flag only the render-type line, again each frame
    le->leFlags = 0;
    host.prints.clear();
    frame(1200);
    frame(1300);
    // Two frames with one line each make two prints, so the count shows both the repetition and
    // the absence of the pitch line.
    ASSERT_EQ(host.prints.size(), 2u);
    EXPECT_EQ(host.prints[1], "here we are reType 0\n");
}

} // namespace

namespace
{

// One item is put into each pool so that a forgotten one shows up as a count above 0. The trail
// junction has to survive the restart; trails are emptied by their own clearing call.
TEST_F(EffectsTest, AMapRestartEmptiesThePoolsButLeavesTrails)
{
    vec3_t org = {500, 0, 64}, up = {0, 0, 1}, floor = {0, 0, 0};
    static const vec3_t white = {1, 1, 1};
    int owner = 0;
    spriteAt(LE_SCALE_FADE, 1000, 2000, 4, 300);
    CG_ParticleMisc(host.shader("misc"), org, 4, 1000, 1);
    CG_ZenraImpactMark(host.shader("hole"), floor, up, 0, 1, 1, 1, 1, kfalse, 8, kfalse, -1);
    vec3_t nozzle = {0, 0, 100}, aim = {0, 0, 0};
    cg_entities[3].currentState.number = 3;
    CG_FireFlameChunks(&cg_entities[3], nozzle, aim, 1, 1);
    CG_AddTrailJunc(0, &owner, 1, 1000, 0, org, 500, 1, 1, 2, 2, 0, white, white, 1, 0);

    CG_RestartEffects();
    EXPECT_EQ(localEntCount, 0);
    EXPECT_EQ(activeParticles(), 0);
    EXPECT_EQ(activeMarks(), 0);
    EXPECT_EQ(numFlameChunksInuse, 0);
    // The stream's head must be reset along with the pool. Otherwise the next firing could link
    // its chunk to a record that is free or belongs to another stream.
    EXPECT_EQ(centFlameInfo[3].lastFlameChunk, nullptr);
    EXPECT_EQ(numTrailsInuse, 1);
}

} // namespace
