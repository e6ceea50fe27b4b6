// Impact effects in the recording host's box world: tracers, debug trails, debris and dirt
// particles, and the fragments of explosions and rubble, counted per mass and material.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "cg_effects.h"
#include "cg_impacts.h"
#include "effects_host.h"

extern vmCvar_t cg_tracerWidth, cg_railTrailTime;

namespace
{

int g_fixedRand = 0;
int fixedRand(void)
{
    return g_fixedRand;
}

class ImpactsTest : public ::testing::Test
{
  protected:
    FxHost host;
    snapshot_t snap;

    void SetUp() override
    {
        std::memset(&cg, 0, sizeof(cg));
        std::memset(&cgs, 0, sizeof(cgs));
        std::memset(&snap, 0, sizeof(snap));
        g_fixedRand = 0;
        CG_SetEffectRandom(fixedRand);
        cg_markTime.integer = 20000;
        cg_tracerWidth.value = 0.8f;
        cg_tracerLength.value = 160;
        cg_railTrailTime.value = 400;
        cg.refdef_current = &cg.refdef;
        cg.snap = &snap;
        // looking along +x: left is +y, up is +z
        VectorSet(cg.refdef.viewaxis[0], 1, 0, 0);
        VectorSet(cg.refdef.viewaxis[1], 0, 1, 0);
        VectorSet(cg.refdef.viewaxis[2], 0, 0, 1);
        cg.time = 1000;
        CG_InitEffects();
    }
    void TearDown() override { CG_SetEffectRandom(nullptr); }

    static std::vector<localEntity_t*> localEntities()
    {
        std::vector<localEntity_t*> out;
        for (localEntity_t* le = cg_activeLocalEntities.next; le != &cg_activeLocalEntities;
             le = le->next)
            out.push_back(le);
        return out;
    }
};

TEST_F(ImpactsTest, SnapTowardsRoundsEachAxisTowardTheTarget)
{
    vec3_t v = {1.5f, -1.5f, 2.5f};
    const vec3_t to = {0, 0, 10};
    SnapVectorTowards(v, to);
    EXPECT_FLOAT_EQ(v[0], 1);
    EXPECT_FLOAT_EQ(v[1], -1);
    EXPECT_FLOAT_EQ(v[2], 3);
}

TEST_F(ImpactsTest, TracerQuadStandsAcrossTheLineOnScreen)
{
    const vec3_t start = {0, 0, 0}, finish = {0, 100, 0};
    CG_DrawTracer(start, finish);
    ASSERT_EQ(host.polys.size(), 1u);
    const FxPoly& quad = host.polys[0];
    ASSERT_EQ(quad.verts.size(), 4u);
    EXPECT_EQ(quad.shader, cg_fxMedia.tracerShader);
    // the line runs along the view's left axis, so the side is the view's down axis
    const float expected[4][5] = {
        {0, 100, -0.8f, 1, 1}, {0, 100, 0.8f, 1, 0}, {0, 0, 0.8f, 0, 0}, {0, 0, -0.8f, 0, 1}};
    for (int v = 0; v < 4; v++)
    {
        SCOPED_TRACE(v);
        for (int i = 0; i < 3; i++)
            EXPECT_NEAR(quad.verts[v].xyz[i], expected[v][i], 1e-5);
        EXPECT_FLOAT_EQ(quad.verts[v].st[0], expected[v][3]);
        EXPECT_FLOAT_EQ(quad.verts[v].st[1], expected[v][4]);
        EXPECT_EQ(quad.verts[v].modulate[3], 255);
    }
}

TEST_F(ImpactsTest, ShortTracerIsDrawnOnlyAsASparkAndNeverPassesItsEnd)
{
    const vec3_t source = {0, 0, 0}, dest = {0, 50, 0};
    CG_Tracer(source, dest, 0);
    EXPECT_TRUE(host.polys.empty());

    g_fixedRand = 0x7fff; // begin = 50 + (50 - 60) = 40, end = 40 + 160, held at 50
    CG_Tracer(source, dest, 1);
    ASSERT_EQ(host.polys.size(), 1u);
    EXPECT_NEAR(host.polys[0].verts[0].xyz[1], 50, 1e-4); // the finish end
    EXPECT_NEAR(host.polys[0].verts[2].xyz[1], 40, 1e-4); // the start end
}

TEST_F(ImpactsTest, DebugTrailIsOneLineOrTheTwelveEdgesOfABox)
{
    const vec3_t start = {0, 0, 0}, end = {10, 20, 30};
    CG_RailTrail(nullptr, start, end, 0, 1);
    std::vector<localEntity_t*> les = localEntities();
    ASSERT_EQ(les.size(), 1u);
    EXPECT_EQ(les[0]->leType, LE_FADE_RGB);
    EXPECT_EQ(les[0]->endTime, 1400);
    EXPECT_FLOAT_EQ(les[0]->color[1], 1); // highlighted: green
    EXPECT_FLOAT_EQ(les[0]->color[0], 0);

    CG_InitLocalEntities();
    CG_RailTrail(nullptr, start, end, 1, 0);
    les = localEntities();
    ASSERT_EQ(les.size(), 12u);
    EXPECT_FLOAT_EQ(les[0]->color[0], 1); // red
    // every edge runs along one axis only, between the box's corners
    for (localEntity_t* le : les)
    {
        int along = 0;
        for (int i = 0; i < 3; i++)
        {
            float a = le->refEntity.origin[i], b = le->refEntity.oldorigin[i];
            EXPECT_TRUE(a == start[i] || a == end[i]);
            along += a != b;
        }
        EXPECT_EQ(along, 1);
    }
}

TEST_F(ImpactsTest, DirtParticlesOfAOneMillisecondPuffDoNotDivideByZero)
{
    vec3_t origin = {0, 0, 8}, dir = {0, 0, 1};
    CG_AddDirtBulletParticles(origin, dir, 100, 1, 5, 0, 1, 2, 2, 1);
    int live = 0;
    for (cparticle_t* p = active_particles; p; p = p->next)
        live++;
    EXPECT_EQ(live, 6); // the puff straight up and the five others
}

TEST_F(ImpactsTest, SmallMissileMissThrowsDebrisAndBurnsAMark)
{
    vec3_t origin = {0, 0, 1}, dir = {0, 0, 1};
    CG_MissileHitWallSmall(4, 0, origin, dir);
    int debris = 0;
    for (localEntity_t* le : localEntities())
        debris += le->leType == LE_DEBRIS;
    EXPECT_EQ(debris, 7); // 7 + (random 0 mod 2)
    ASSERT_EQ(host.decals.size(), 1u);
    EXPECT_EQ(host.decals[0].lifeTime, 20000);
    EXPECT_EQ(host.decals[0].fadeTime, 20000 / 16);
}

} // namespace
