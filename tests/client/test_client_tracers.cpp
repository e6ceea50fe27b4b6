// Impact effects in the recording host's box world: tracers, debug trails, debris and dirt
// particles, and the fragments of explosions and rubble, counted per mass and material.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "cg_effects.h"
#include "cg_events.h"
#include "cg_explosions.h"
#include "cg_tracers.h"
#include "effects_host.h"

// Calls the client's effect routines directly and checks what they leave behind: polygons, decals
// and sounds recorded by the host, and entities and particles on the client's active lists.
// ImpactsTest puts the shared globals into a known state before a test: clock at 1000, view along
// +x, fixed random source. FragmentsTest builds on it by registering the explosion media, then
// reads the thrown fragments back as model names in spawn order. The globals, the active lists and
// the host's records keep growing within a test, so a test that makes several calls has to clear
// what it counts between them.
extern vmCvar_t cg_tracerWidth, cg_railTrailTime;

namespace
{

// What fixedRand returns on each call. Tests set it before the effect whose random choice they
// want to steer; SetUp puts it back to 0.
int g_fixedRand = 0;
int fixedRand(void)
{
    return g_fixedRand;
}

class ImpactsTest : public ::testing::Test
{
  protected:
    FxHost host;
    // cg.snap points at this member, so writing to snap in a test changes the snapshot the effects
    // read, such as the local player's client number.
    snapshot_t snap;

    void SetUp() override
    {
        // The clearing has to come first: it also wipes the clock, the view axes and the refdef
        // and snapshot pointers that are filled in below.
        std::memset(&cg, 0, sizeof(cg));
        std::memset(&cgs, 0, sizeof(cgs));
        std::memset(&snap, 0, sizeof(snap));
        g_fixedRand = 0;
        // With a constant in place of random numbers the expected counts and positions can be
        // worked out by hand.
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
    // Takes the fixed source out again, so that it does not outlast the test that installed it.
    void TearDown() override { CG_SetEffectRandom(nullptr); }

    static std::vector<localEntity_t*> localEntities()
    {
        std::vector<localEntity_t*> out;
        // The active list is a ring with cg_activeLocalEntities as its head, so the walk ends on
        // coming back to the head, not on a null pointer. The newest entity comes first; callers
        // that need spawn order read the result backwards.
        for (localEntity_t* le = cg_activeLocalEntities.next; le != &cg_activeLocalEntities;
             le = le->next)
            out.push_back(le);
        return out;
    }
};

TEST_F(ImpactsTest, SnapTowardsRoundsEachAxisTowardTheTarget)
{
    // The third axis tells this apart from plain truncation: 2.5 towards 10 becomes 3, where
    // truncation would give 2. The first two axes go towards 0 from either side.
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
    // A row holds x, y, z and then the two texture coordinates. Vertices 0 and 1 lie at the finish
    // and 2 and 3 at the start, each moved along z by the full cg_tracerWidth of 0.8, so the quad
    // is 1.6 high.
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
    // The last argument marks a spark. The same 50-unit line is left out with 0 and drawn with 1.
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
    // The clock at 1000 plus cg_railTrailTime of 400.
    EXPECT_EQ(les[0]->endTime, 1400);
    EXPECT_FLOAT_EQ(les[0]->color[1], 1); // highlighted: green
    EXPECT_FLOAT_EQ(les[0]->color[0], 0);

    // Empties the active list, so that the single line above is not counted among the twelve
    // edges.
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
            // Counts the axes on which the two ends differ. The box measures 10, 20 and 30, none
            // of them zero, so an edge gives exactly 1, a diagonal 2 or 3, and a line of no length
            // 0.
            along += a != b;
        }
        EXPECT_EQ(along, 1);
    }
}

TEST_F(ImpactsTest, DebugTrailOfAHugeSettingEndsAtTheIntEndNotBeforeItStarts)
{
    const vec3_t start = {0, 0, 0}, end = {10, 20, 30};
    // The largest float below 2^31. Added to the clock at 1000 it passes INT_MAX, so the end time
    // has to be held there; a wrapped sum would be negative and lie before the start.
    cg_railTrailTime.value = 2147483520.0f;
    CG_RailTrail(nullptr, start, end, 0, 1);
    std::vector<localEntity_t*> les = localEntities();
    ASSERT_EQ(les.size(), 1u);
    EXPECT_EQ(les[0]->endTime, INT_MAX);
    EXPECT_GT(les[0]->endTime, les[0]->startTime);
}

TEST_F(ImpactsTest, ElectricSparksOfANegativeDensityTakeTheRemainderOfTheRandomValue)
{
    struct Case
    {
        // The count is the random value modulo the density's magnitude, but at least one: for -5,
        // 3 gives 3 and 7 gives 2; for -1 the remainder is 0 and one tracer is still drawn.
        int density, random, tracers;
    } cases[] = {{-5, 3, 3}, {-5, 7, 2}, {-1, 3, 1}, {4, 3, 3}};
    for (const Case& c : cases)
    {
        // The host keeps adding to its record, so without this the tracers of earlier cases would
        // be counted again.
        host.polys.clear();
        centity_t cent;
        std::memset(&cent, 0, sizeof(cent));
        cent.currentState.density = c.density;
        VectorSet(cent.currentState.origin, 100, 0, 0);
        g_fixedRand = c.random;
        vec3_t position = {100, 0, 0};
        EXPECT_TRUE(CG_EffectEvent(&cent, EV_SPARKS_ELECTRIC, position, 255));
        EXPECT_EQ(host.polys.size(), (size_t)c.tracers) << c.density << " " << c.random;
    }
    g_fixedRand = 0;
}

TEST_F(ImpactsTest, DirtParticlesOfAOneMillisecondPuffDoNotDivideByZero)
{
    vec3_t origin = {0, 0, 8}, dir = {0, 0, 1};
    CG_AddDirtBulletParticles(origin, dir, 100, 1, 5, 0, 1, 2, 2, 1);
    int live = 0;
    // Unlike the ring of local entities, the particle list ends in a null pointer.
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
    // The mark lives for cg_markTime, set to 20000 in SetUp, and fades over a sixteenth of that,
    // 1250 ms.
    EXPECT_EQ(host.decals[0].lifeTime, 20000);
    EXPECT_EQ(host.decals[0].fadeTime, 20000 / 16);
}

} // namespace

namespace
{

class FragmentsTest : public ImpactsTest
{
  protected:
    void SetUp() override
    {
        // The base set-up clears cg and cgs, so the media are registered after it and nothing they
        // store there is lost.
        ImpactsTest::SetUp();
        CG_RegisterExplosionMedia();
    }
    // the fragments thrown, per model name ("" for none), in spawn order
    std::vector<std::string> models()
    {
        std::vector<std::string> out;
        std::vector<localEntity_t*> les = localEntities();
        // The list has the newest entity first, so reading it from the back gives spawn order.
        for (auto it = les.rbegin(); it != les.rend(); ++it)
            out.push_back((*it)->refEntity.hModel ? host.shaderName((*it)->refEntity.hModel) : "");
        return out;
    }
    static int count(const std::vector<std::string>& names, const std::string& name)
    {
        int n = 0;
        for (const std::string& s : names)
            n += s == name;
        return n;
    }
};

TEST_F(FragmentsTest, ExplosionCountsFollowMassAndMaterial)
{
    struct Case
    {
        const char* what;
        int mass, type;
        std::vector<std::pair<std::string, int>> expected;
        // Checked apart from the per-model counts, so that a fragment with an unlisted model or
        // none at all is noticed too. For wood it is 10 + 10 + 6 + 2 + 1 = 29.
        size_t total;
    } cases[] = {
        {"wood 100: the small classes held at 10",
         100,
         0,
         {{"models/gibs/wood/wood1.md3", 10},
          {"models/gibs/wood/wood2.md3", 10},
          {"models/gibs/wood/wood3.md3", 6},
          {"models/gibs/wood/wood4.md3", 2},
          {"models/gibs/wood/wood5.md3", 1},
          {"models/gibs/wood/wood6.md3", 0}},
         29},
        {"stone 100",
         100,
         5,
         {{"models/mapobjects/debris/brick1.md3", 20},
          {"models/mapobjects/debris/brick2.md3", 10},
          {"models/mapobjects/debris/rubble1.md3", 6},
          {"models/mapobjects/debris/rubble2.md3", 2},
          {"models/mapobjects/debris/rubble3.md3", 1}},
         39},
        {"glass 100: nothing in classes 0 and 3",
         100,
         1,
         {{"models/shards/glass2.md3", 10 + 6 + 1}, {"models/shards/glass1.md3", 0}},
         17},
        {"stone 1000: every class capped or grown",
         1000,
         5,
         {{"models/mapobjects/debris/brick1.md3", 20},
          {"models/mapobjects/debris/brick2.md3", 15},
          {"models/mapobjects/debris/rubble1.md3", 10},
          {"models/mapobjects/debris/rubble2.md3", 27},
          {"models/mapobjects/debris/rubble3.md3", 13 + 4}},
         89},
        {"no mass, nothing", 0, 4, {}, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Drops the fragments of the case before, which would otherwise add to this one's counts.
        CG_InitLocalEntities();
        vec3_t origin = {0, 0, 32}, dir = {0, 0, 1};
        CG_Explodef(origin, dir, c.mass, c.type, 0, 0, 0);
        std::vector<std::string> thrown = models();
        EXPECT_EQ(thrown.size(), c.total);
        for (const auto& [name, n] : c.expected)
            EXPECT_EQ(count(thrown, name), n) << name;
    }
}

TEST_F(FragmentsTest, OnlyTheFirstSixFragmentsOfABigExplosionSound)
{
    vec3_t origin = {0, 0, 32}, dir = {0, 0, 1};
    CG_Explodef(origin, dir, 100, 4, 0, 0, 0);
    std::vector<localEntity_t*> les = localEntities();
    int sounded = 0;
    for (auto it = les.rbegin(); it != les.rend(); ++it)
    {
        // Lets exactly six rock sounds through: a seventh makes this false and fails the LEBS_NONE
        // check below, and fewer than six fail the final count.
        bool first = sounded < 6 && (*it)->leBounceSoundType == LEBS_ROCK;
        sounded += first;
        if (!first)
        {
            EXPECT_EQ((*it)->leBounceSoundType, LEBS_NONE);
        }
    }
    EXPECT_EQ(sounded, 6);

    // five or fewer all sound
    CG_InitLocalEntities();
    CG_Explodef(origin, dir, 15, 4, 0, 0, 0); // 3, 1, 1
    for (localEntity_t* le : localEntities())
        EXPECT_EQ(le->leBounceSoundType, LEBS_ROCK);
}

TEST_F(FragmentsTest, RubbleSoundsEveryEighthFragmentOfAClass)
{
    vec3_t origin = {0, 0, 32}, dir = {1, 0, 0};
    CG_RubbleFx(origin, dir, 100, 2, 0, 0, 0, 1, 1); // metal: 10, 6, 1 in classes 1, 2, 4
    std::vector<localEntity_t*> les = localEntities();
    ASSERT_EQ(les.size(), 17u);
    std::vector<int> sounding;
    // Runs on across the classes, while the count of eight starts again in each class. A single
    // running count would sound 0, 8 and 16 and miss 10, the first fragment of class 2.
    int index = 0;
    for (auto it = les.rbegin(); it != les.rend(); ++it, ++index)
        if ((*it)->leBounceSoundType == LEBS_METAL)
            sounding.push_back(index);
    // class 1: fragments 0 and 8; class 2 starts at 10; class 4 at 16
    EXPECT_EQ(sounding, (std::vector<int>{0, 8, 10, 16}));
}

TEST_F(FragmentsTest, BreakSoundPlaysWithTheDistanceVolume)
{
    cg.refdef.vieworg[0] = 0;
    vec3_t origin = {120, 0, 0}, dir = {0, 0, 1};
    // The fifth argument is the break sound's handle, which comes back as sfx. The origin is 120
    // units from the view, the last distance at full volume.
    CG_Explodef(origin, dir, 10, 0, 42, 0, 0);
    ASSERT_EQ(host.sounds.size(), 1u);
    EXPECT_EQ(host.sounds[0].entity, -1);
    EXPECT_EQ(host.sounds[0].sfx, 42);
    EXPECT_EQ(host.sounds[0].volume, 127); // within 120 units of a range of 1200
}

TEST_F(FragmentsTest, ShardsAndJunkThrowTheStartUpModels)
{
    struct Case
    {
        int material;
        // Any of these models will do. Material 999 is no known material and gets the same shards
        // as glass, 1.
        std::vector<std::string> allowed;
    } cases[] = {
        {0, {"models/shards/wood1.md3", "models/shards/wood2.md3"}},
        {1, {"models/shards/glass1.md3", "models/shards/glass2.md3"}},
        {2, {"models/shards/metal1.md3", "models/shards/metal2.md3"}},
        {4,
         {"models/mapobjects/debris/brick000.md3", "models/mapobjects/debris/brick001.md3",
          "models/mapobjects/debris/brick002.md3"}},
        {999, {"models/shards/glass1.md3", "models/shards/glass2.md3"}},
    };
    vec3_t origin = {0, 0, 32}, dir = {1, 0, 0};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.material);
        CG_InitLocalEntities();
        centity_t cent;
        std::memset(&cent, 0, sizeof(cent));
        // For shards, frame carries how many to throw and density the material.
        cent.currentState.frame = 12;
        cent.currentState.density = c.material;
        CG_Shard(&cent, origin, dir);
        std::vector<std::string> thrown = models();
        ASSERT_EQ(thrown.size(), 12u);
        for (const std::string& name : thrown)
            EXPECT_NE(std::find(c.allowed.begin(), c.allowed.end(), name), c.allowed.end()) << name;
    }
    CG_InitLocalEntities();
    centity_t cent;
    std::memset(&cent, 0, sizeof(cent));
    CG_ShardJunk(&cent, origin, dir);
    std::vector<std::string> junk = models();
    ASSERT_EQ(junk.size(), 1u);
    // Searching backwards from position 0 can match only at the very start, so this tests for the
    // prefix and leaves the rest of the name open.
    EXPECT_EQ(junk[0].rfind("models/mapobjects/debris/personal", 0), 0u) << junk[0];
}

// junk thrown 50 ms before the clock wraps lives 5 to 10 s on the wrapped clock
TEST_F(FragmentsTest, JunkThrownAtTheClocksEndEndsOnTheWrappedClock)
{
    vec3_t origin = {0, 0, 8}, dir = {0, 0, 1};
    cg.time = INT_MAX - 50;
    centity_t cent;
    std::memset(&cent, 0, sizeof(cent));
    CG_ShardJunk(&cent, origin, dir);
    std::vector<localEntity_t*> les = localEntities();
    ASSERT_EQ(les.size(), 1u);
    // INT_MAX + 1 wraps to INT_MIN, so 51 ms are used up reaching it: 5000 - 51 = 4949 for the
    // shortest life and 10000 - 51 = 9949 for the longest.
    EXPECT_GE(les[0]->endTime, INT_MIN + 4949);
    EXPECT_LE(les[0]->endTime, INT_MIN + 9949);
}

TEST_F(FragmentsTest, EffectWithTheFirstBitOnlyStrikesTheWall)
{
    // what the wall strike alone leaves
    vec3_t origin = {0, 0, 8}, dir = {0, 0, 1}, up = {0, 0, 1};
    CG_MissileHitWall(15, 0, origin, up, 0);
    // The wall strike is measured here instead of written as fixed numbers, so the comparison
    // below holds even if the strike itself comes to leave something else.
    const size_t strikeEntities = localEntities().size();
    const size_t strikeDecals = host.decals.size(), strikeSounds = host.sounds.size();

    CG_InitLocalEntities();
    host.decals.clear();
    host.sounds.clear();
    centity_t cent;
    std::memset(&cent, 0, sizeof(cent));
    // Bit 1 is set together with others that would throw more; the counts must still equal those
    // of the bare strike.
    cent.currentState.eventParm = 1 | 2 | 16 | 64;
    CG_Effect(&cent, origin, dir);
    EXPECT_EQ(localEntities().size(), strikeEntities);
    EXPECT_EQ(host.decals.size(), strikeDecals);
    EXPECT_EQ(host.sounds.size(), strikeSounds);

    CG_InitLocalEntities();
    // The same bits 16 and 64, now without bit 1, do take effect.
    cent.currentState.eventParm = 16 | 64;
    CG_Effect(&cent, origin, dir);
    EXPECT_EQ(localEntities().size(), 1u + 7u); // the gib and the debris
}

TEST_F(FragmentsTest, MortarImpactIsRecordedOnlyWhenItCounts)
{
    centity_t cent;
    std::memset(&cent, 0, sizeof(cent));
    snap.ps.clientNum = 0;
    cent.currentState.clientNum = 0;
    // A value different from the clock's 1000, so that an untouched field can be told from a newly
    // recorded one.
    cg.mortarImpactTime = 7;
    vec3_t origin = {2000, 0, 0};
    // With the last argument false the impact is heard but not recorded, although the shell
    // belongs to the local player.
    CG_MortarImpact(&cent, origin, 1, kfalse);
    EXPECT_EQ(cg.mortarImpactTime, 7);
    ASSERT_EQ(host.sounds.size(), 1u);

    CG_MortarImpact(&cent, origin, -1, ktrue);
    EXPECT_EQ(cg.mortarImpactTime, cg.time);
    EXPECT_FLOAT_EQ(cg.mortarImpactPos[0], 2000);

    cg.mortarImpactTime = -2; // disabled by a weapon change
    CG_MortarImpact(&cent, origin, -1, ktrue);
    EXPECT_EQ(cg.mortarImpactTime, -2);
    cent.currentState.clientNum = 3;
    // Set to 0 because -2 would block the record by itself; now the differing client number, 3
    // against 0, is what keeps the impact out.
    cg.mortarImpactTime = 0;
    cent.currentState.density = 1;
    CG_MortarMiss(&cent, origin);
    EXPECT_EQ(cg.mortarImpactTime, 0); // another player's shell
}

} // namespace
