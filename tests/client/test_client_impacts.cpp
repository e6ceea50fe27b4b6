// The bullet-impact road in the recording host: walls of chosen materials and a water brush
// stand across the x axis, the viewer looks along +x from (0, 0, 64), and every random draw
// answers 24576 (r = 0.750023, rand() % 5 = 1, % 4 = 0, % 8 = 0). Predicted fire, shotgun
// patterns, bullet events and missile impacts are driven through the module's own renderers;
// what reaches the host (sounds, far sounds, decals), the marks and the spawns of the entity
// presentation's small spawners are recorded.
#include <climits>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "bg_items.h"
#include "bg_pierce.h"
#include "bg_weapondefs.h"
#include "cg_impacts.h"
#include "cg_players.h"
#include "cg_weapons.h"
#include "effects_host.h"
#include "k_math.h"

extern vmCvar_t cg_predictBullets, cg_tracerChance;

namespace
{

// Low thirteen bits are zero (24576 is 3 x 8192), so a draw taken modulo a power of two up to
// 8192, or masked with 1, gives 0. Changing this number changes nearly every expected count,
// duration and size below.
const int kRand = 24576;
// The same draw as a fraction of 32767. Expected values are written with it, so 1 + 0.5 x kR
// stands for 1.375 and 8 + 8 x kR for 14.
const float kR = 24576.0f / 32767.0f;

// Set as the effects' random source in SetUp. With one answer for each draw, counts and sizes can
// be compared exactly, and repeated draws of one range are equal.
int fixedRand(void)
{
    return kRand;
}

// One call of either mark function, in a common field order. Both functions fill it, so a test can
// ask which form was taken without knowing their different signatures.
struct MarkCall
{
    bool decal; // the projected form, else the polygon form
    int shader;
    float origin[3];
    // The direction in the first three and the reach in the fourth. The polygon form has no such
    // argument and leaves four zeros here.
    float projection[4];
    float radius, orientation;
    int life;
};

// One call of a recorded spawner. The fields are shared between kinds: a ripple keeps its size in
// speed and its lifetime in duration with a count of 1, and an explode keeps its mass in count
// with speed and duration 0.
struct Spawn
{
    std::string kind;
    float origin[3];
    int speed, duration, count, shader;
    float width, height;
};

// One particle explosion. The animation name is copied into a string, so the record does not
// depend on the caller's pointer.
struct Explosion
{
    std::string animation;
    int duration, sizeStart, sizeEnd, dlight;
};

// These are globals because the wrapping functions below are free functions that cannot reach a
// fixture. They outlive a test, so SetUp empties them.
std::vector<MarkCall> g_marks;
std::vector<Spawn> g_spawns;
std::vector<Explosion> g_explosions;
// While false, the bleed origin function writes neither point, which plays a body without a pose.
// The body hit fixture turns it on.
bool g_bleedPoints = false;

// Copies the three coordinates at once, since a caller may reuse or change its vector after the
// call.
void recordSpawn(const char* kind, const float* origin, int speed, int duration, int count,
                 int shader = 0, float width = 0, float height = 0)
{
    g_spawns.push_back(
        {kind, {origin[0], origin[1], origin[2]}, speed, duration, count, shader, width, height});
}

} // namespace

// These names follow the linker's --wrap option: a call to the mangled name lands in __wrap_, and
// __real_ reaches the function it replaces. C linkage stops the names from being mangled a second
// time. The mangled part spells the parameter types, so when a signature changes, the names here
// and the linker's list must change with it.
extern "C"
{
    void __real__Z18CG_ZenraImpactMarkiPKfS0_fffffifii(qhandle_t, const float*, const float*, float,
                                                       float, float, float, float, int, float, int,
                                                       int);
    void __real__Z13CG_ImpactMarkiPKfS0_ffffffi(qhandle_t, const float*, const float*, float, float,
                                                float, float, float, float, int);
    void __real__Z20CG_ParticleExplosionPKcPKfS2_iiii(const char*, const float*, const float*, int,
                                                      int, int, int);

    void __wrap__Z18CG_ZenraImpactMarkiPKfS0_fffffifii(qhandle_t shader, const float* origin,
                                                       const float* dir, float orientation,
                                                       float red, float green, float blue,
                                                       float alpha, int alphaFade, float radius,
                                                       int temporary, int duration)
    {
        // Here orientation comes early and radius late, while the projected form below takes
        // radius first. Both are put into MarkCall's order, radius then orientation; swapping them
        // would compile without a word, as both are floats.
        g_marks.push_back({false,
                           shader,
                           {origin[0], origin[1], origin[2]},
                           {0, 0, 0, 0},
                           radius,
                           orientation,
                           duration});
        // The call goes on to the real function, so recording a mark does not take away its
        // effect.
        __real__Z18CG_ZenraImpactMarkiPKfS0_fffffifii(shader, origin, dir, orientation, red, green,
                                                      blue, alpha, alphaFade, radius, temporary,
                                                      duration);
    }

    void __wrap__Z13CG_ImpactMarkiPKfS0_ffffffi(qhandle_t shader, const float* origin,
                                                const float* projection, float radius,
                                                float orientation, float r, float g, float b,
                                                float a, int lifeTime)
    {
        // The fourth projection value is kept with the direction, because the tests check the
        // reach as well as the facing.
        g_marks.push_back({true,
                           shader,
                           {origin[0], origin[1], origin[2]},
                           {projection[0], projection[1], projection[2], projection[3]},
                           radius,
                           orientation,
                           lifeTime});
        __real__Z13CG_ImpactMarkiPKfS0_ffffffi(shader, origin, projection, radius, orientation, r,
                                               g, b, a, lifeTime);
    }

    void __wrap__Z20CG_ParticleExplosionPKcPKfS2_iiii(const char* animation, const float* origin,
                                                      const float* vel, int duration, int sizeStart,
                                                      int sizeEnd, int dlight)
    {
        // Recorded first and then passed on, so g_explosions holds the calls in the order they
        // were made.
        g_explosions.push_back({animation, duration, sizeStart, sizeEnd, dlight});
        __real__Z20CG_ParticleExplosionPKcPKfS2_iiii(animation, origin, vel, duration, sizeStart,
                                                     sizeEnd, dlight);
    }

    // the entity presentation's small spawners, recorded
    void __wrap__Z26CG_VKRAddLocalBulletSparksPKfS0_iiif(const float* origin, const float*,
                                                         int speed, int duration, int count, float)
    {
        // Unlike the marks and explosions, the spawners from here on are not passed on. Their
        // effects never become local entities, so a test finds them with spawned() or firstSpawn()
        // and not with localEntities().
        recordSpawn("sparks", origin, speed, duration, count);
    }

    void __wrap__Z26CG_ZenraAddBulletParticlesPKfS0_iiif(const float* origin, const float*,
                                                         int speed, int duration, int count, float)
    {
        recordSpawn("debris particles", origin, speed, duration, count);
    }

    void __wrap__Z25CG_AddDirtBulletParticlesPKfS0_iiiiffff(const float* origin, const float*,
                                                            int speed, int duration, int count,
                                                            int shader, float, float width,
                                                            float height, float)
    {
        // Dirt is the one kind that keeps a width and a height; the tests tell the small splash of
        // a bullet from the large one of a grenade by the width.
        recordSpawn("dirt", origin, speed, duration, count, shader, width, height);
    }

    void __wrap__Z12CG_AddDebrisPKfS0_iii(const float* origin, const float*, int speed,
                                          int duration, int count)
    {
        recordSpawn("debris", origin, speed, duration, count);
    }

    void __wrap__Z14CG_WaterRippleiPKfS0_ii(int shader, const float* origin, const float*, int size,
                                            int lifetime)
    {
        // The size goes into the speed field and the lifetime into duration, so a test reads
        // ripple->speed to check how large a ripple is.
        recordSpawn("ripple", origin, size, lifetime, 1, shader);
    }

    void __wrap__Z11CG_ExplodefPfS_iiiii(float* origin, float*, int mass, int, int, int, int shader)
    {
        // The mass goes into count, so spawned("explode") adds up masses: 25 for one hit on wood
        // and 40 for one on straw, from a single call each.
        recordSpawn("explode", origin, 0, 0, mass, shader);
    }

    // a victim's head above its body
    void __wrap__Z17CG_GetBleedOriginPfS_i(float* head, float* body, int)
    {
        // Returning early leaves head and body as the caller set them.
        if (!g_bleedPoints)
            return;
        // The two points make an upright line of 40 units at x = 200. A hit at height 50 is
        // therefore level with its middle, 20 units from either end, which the bleeding test
        // relies on.
        VectorSet(head, 200, 0, 70);
        VectorSet(body, 200, 0, 30);
    }
}

namespace
{

// A box that is 4096 units wide in y, so a pellet that strays sideways still meets it. Contents
// are 1 for the walls and the floor and 32 for water.
HostBrush slab(float x0, float x1, float z0, float z1, int contents, int code)
{
    const float mins[3] = {x0, -2048, z0}, maxs[3] = {x1, 2048, z1};
    HostBrush brush = HostBoxBrush(mins, maxs, contents);
    // The material code sits in the top byte of the surface flags, so code 3 becomes 0x03000000.
    // It goes on every plane, so an exit through the back finds the same material as the entry.
    for (HostPlane& plane : brush.planes)
        plane.surfaceFlags = code << 24;
    return brush;
}

// Base of the fixtures here. It puts the module's global state in a known condition before each
// test and offers two ways in, hitWall for a bullet or knife and explodeOnFloor for a blast, with
// helpers that turn handles into names and count what was made.
class ImpactTest : public ::testing::Test
{
  protected:
    FxHost host;
    // cg.snap points at this member, so it must live as long as the test runs. Cleared, its client
    // number is 0, which makes entity 0 the local player.
    snapshot_t snap;
    // A member and not a local because the module writes to the normal it is given. A test that
    // hits more than once may have to set it again.
    vec3_t normal = {-1, 0, 0};

    // The order matters: the memsets wipe the globals, so each value must be set after them, and
    // CG_InitEffects runs when the random source, the view and the time are in place.
    void SetUp() override
    {
        std::memset(&cg, 0, sizeof(cg));
        std::memset(&cgs, 0, sizeof(cgs));
        std::memset(&snap, 0, sizeof(snap));
        std::memset(weaponDef, 0, sizeof(weaponDef));
        std::memset(cg_entities, 0, sizeof(centity_t) * MAX_GENTITIES);
        CG_SetEffectRandom(fixedRand);
        g_marks.clear();
        g_spawns.clear();
        g_explosions.clear();
        g_bleedPoints = false;
        vkrSmokeNewBBox = 0;
        // Milliseconds. A bullet mark lasts this long and a scorch three times as long, 60000.
        cg_markTime.integer = 20000;
        cg_blood.integer = 1;
        // Seconds, unlike cg_markTime: the blood splat is expected to last 120000 milliseconds.
        cg_bloodTime.integer = 120;
        cg_predictBullets.integer = 1;
        cg_tracerChance.value = 0;
        cg.snap = &snap;
        cg.refdef_current = &cg.refdef;
        cgs.maxclients = 64;
        cgs.gamestate = GS_PLAYING;
        cg.predictedPlayerState.stats[STAT_HEALTH] = 100;
        // The eye is 64 above the floor. Expected volumes and the place of a far sound are worked
        // out from this point.
        VectorSet(cg.refdef.vieworg, 0, 0, 64);
        AxisClear(cg.refdef.viewaxis);
        // Wide enough for the projected form of a mark; a test that wants the zoomed case lowers
        // it to 20.
        cg.refdef.fov_x = 90;
        cg.time = 1000;
        CG_InitEffects();
        world({});
    }
    void TearDown() override { CG_SetEffectRandom(nullptr); }

    // a floor of dirt (code 10) under z = 0 and the given brushes
    void world(const std::vector<HostBrush>& brushes)
    {
        // Clearing first lets a test call this again after SetUp: the brushes given replace the
        // earlier ones and the floor is laid anew.
        host.world.clear();
        host.world.brushes().push_back(slab(-4096, 4096, -64, 0, 1, 10));
        for (const HostBrush& b : brushes)
            host.world.brushes().push_back(b);
        // Built last because numBrushes must count the floor and each brush pushed above. The
        // bounds reach well past every brush a test makes.
        HostModel model;
        model.numBrushes = (int)host.world.brushes().size();
        for (int i = 0; i < 3; i++)
        {
            model.mins[i] = -16384;
            model.maxs[i] = 16384;
        }
        host.world.models().push_back(model);
    }

    // Names in the order the sounds were played, for the plain sounds only; the far sounds are in
    // host.soundsEx. The host's shaderName looks up sound handles as well as shader handles.
    std::vector<std::string> soundNames() const
    {
        std::vector<std::string> names;
        for (const FxSound& s : host.sounds)
            names.push_back(host.shaderName(s.sfx));
        return names;
    }
    std::vector<std::string> markNames() const
    {
        std::vector<std::string> names;
        for (const MarkCall& m : g_marks)
            names.push_back(host.shaderName(m.shader));
        return names;
    }
    // The active entities form a ring with cg_activeLocalEntities as its head, so the walk ends on
    // coming back to the head and an empty ring gives 0. The ring must have been linked first, or
    // the walk would not end.
    static int localEntities(leType_t type)
    {
        int n = 0;
        for (localEntity_t* le = cg_activeLocalEntities.next; le != &cg_activeLocalEntities;
             le = le->next)
            n += le->leType == type;
        return n;
    }
    // Adds the counts asked for and not the number of calls, so two bursts of 24 and 16 give 40. A
    // misspelt kind gives 0 and would satisfy a test that expects none.
    static int spawned(const char* kind)
    {
        int n = 0;
        for (const Spawn& s : g_spawns)
            n += s.kind == kind ? s.count : 0;
        return n;
    }
    // The pointer is into g_spawns, so it holds only until the next spawn is recorded or the list
    // is cleared. Null when there is no such spawn.
    static const Spawn* firstSpawn(const char* kind)
    {
        for (const Spawn& s : g_spawns)
            if (s.kind == kind)
                return &s;
        return nullptr;
    }
    // The flags carry a material in one of two ways: as a surface code in the top byte (3u << 24),
    // or as a bare material number, as in the exit hole test, which sets materialIsType, and in
    // the knife test. With forceEffect set, a mark keeps the polygon form.
    void hitWall(int weapon, int effect, float x, unsigned flags, int forceEffect,
                 int materialIsType)
    {
        vec3_t origin = {x, 0, 64};
        // The same member serves as both direction arguments, so a write through either shows in
        // normal after the call.
        CG_VKRMissileHitWall(weapon, effect, origin, normal, normal, flags, forceEffect,
                             materialIsType);
    }
    // The blast stands one unit above the floor, 63 below the eye. Its up vector is made afresh
    // for each call, so nothing the module writes there carries over to the next blast.
    void explodeOnFloor(int weapon, float x, float z = 1)
    {
        vec3_t origin = {x, 0, z}, up = {0, 0, 1};
        CG_VKRMissileHitWall(weapon, 0, origin, up, up, 0, 0, 0);
    }
};

// --- bullet impacts by material: weapon 3, full effect, a world wall 360 units ahead

TEST_F(ImpactTest, BulletImpactSoundMarkAndSpawnsByMaterial)
{
    // The plain mark radius for the fixed draw is 1.375. Stone and foliage add 0.6 to make 1.975,
    // and wood adds 0.4 to make 1.775.
    const float radius = 1 + 0.5f * kR;
    struct Case
    {
        int code;
        const char* sound; // "" for none
        const char* mark;  // "" for none
        float radius;
        // The first three are counted among the local entities and the last three from the
        // recorded spawns. The explode figure is a mass and not a number of pieces.
        int puffs, flatSparks, glowSparks, debrisParticles, dirt, explode;
    } cases[] = {
        {2, "sound/impact/stone2.wav", "gfx/damage/stone_mrk", radius + 0.6f, 8, 0, 0, 0, 0, 0},
        {3, "sound/impact/metal2.wav", "gfx/damage/metal_mrk", radius, 4, 16, 7, 15, 0, 0},
        {4, "sound/impact/tin2.wav", "gfx/damage/metal_mrk", radius, 4, 16, 7, 15, 0, 0},
        {5, "sound/impact/wood2.wav", "gfx/damage/wood_mrk", radius + 0.4f, 8, 0, 0, 0, 0, 25},
        {10, "", "gfx/damage/bullet_mrk", radius, 0, 0, 0, 0, 5, 0},
        {11, "sound/impact/foliage2.wav", "gfx/damage/wood_mrk", radius + 0.6f, 6, 0, 0, 0, 0, 40},
        {12, "sound/impact/glass2.wav", "gfx/damage/glass_mrk", radius, 4, 0, 0, 0, 0, 0},
        {20, "sound/impact/fence2.wav", "", 0, 0, 9, 5, 15, 0, 0},
        {9, "sound/impact/stone2.wav", "gfx/damage/stone_mrk", radius + 0.6f, 4, 0, 0, 1, 0, 0},
        {16, "", "gfx/damage/bullet_mrk", radius, 4, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.code);
        // The counts below are totals, so each row must start with empty lists or it would also
        // count what the row before it left.
        CG_InitLocalEntities();
        CG_InitMarkPolys();
        host.clearScene();
        g_marks.clear();
        g_spawns.clear();
        // The fence row turns the normal to +1 and the puffs rewrite it too, so each row sets it
        // again; otherwise the row after the fence would be hit from behind.
        VectorSet(normal, -1, 0, 0);
        hitWall(3, 1, 360, (unsigned)c.code << 24, 1, 0);

        if (*c.sound)
        {
            // An assertion that ends the test, because the lines after it index the first sound.
            ASSERT_EQ(1u, host.sounds.size());
            EXPECT_EQ(c.sound, soundNames()[0]);
            EXPECT_EQ(31, host.sounds[0].volume); // 127 x (180 / 360)^2, truncated
            EXPECT_EQ(-1, host.sounds[0].entity);
        }
        else
            EXPECT_TRUE(host.sounds.empty());
        EXPECT_TRUE(host.soundsEx.empty());
        if (*c.mark)
        {
            ASSERT_EQ(1u, g_marks.size());
            EXPECT_EQ(c.mark, markNames()[0]);
            EXPECT_FALSE(g_marks[0].decal); // a world hit keeps the polygon form
            EXPECT_FLOAT_EQ(c.radius, g_marks[0].radius);
            EXPECT_EQ(20000, g_marks[0].life);
            // The angle runs from 20 down to -20 as r goes from 0 to 1; the fixed draw gives about
            // -10.
            EXPECT_NEAR(20 - 40 * kR, g_marks[0].orientation, 1e-4);
        }
        else
            EXPECT_TRUE(g_marks.empty());
        EXPECT_EQ(c.puffs, localEntities(LE_MOVE_SCALE_FADE));
        EXPECT_EQ(c.flatSparks, localEntities(LE_VKR_FLAT_SPARK));
        EXPECT_EQ(c.glowSparks, localEntities(LE_VKR_GLOW_SPARK));
        EXPECT_EQ(c.debrisParticles, spawned("debris particles"));
        EXPECT_EQ(c.dirt, spawned("dirt"));
        EXPECT_EQ(c.explode, spawned("explode"));
    }
}

// The list is not cleared between the two hits, so the first record belongs to the wood and the
// second to the straw.
TEST_F(ImpactTest, WoodAndStrawDebrisUseTheirModelsShaders)
{
    hitWall(3, 1, 360, 5u << 24, 1, 0);
    hitWall(3, 1, 360, 11u << 24, 1, 0);
    ASSERT_EQ(2u, g_spawns.size());
    EXPECT_EQ("models/debris/wood1", host.shaderName(g_spawns[0].shader));
    EXPECT_EQ("models/debris/straw1", host.shaderName(g_spawns[1].shader));
}

TEST_F(ImpactTest, SoftGroundThrowsDirtOfItsKind)
{
    struct Case
    {
        int code;
        const char* shader;
    } cases[] = {{10, "dirt_splash"},       {8, "impact/snow_splash"},   {7, "impact/grass_splash"},
                 {30, "impact/mud_splash"}, {13, "impact/water_splash"}, {29, "dirt_splash"}};
    for (const Case& c : cases)
    {
        // One spawn per hit is expected, so the list must be empty before each.
        g_spawns.clear();
        hitWall(3, 1, 360, (unsigned)c.code << 24, 1, 0);
        ASSERT_EQ(1u, g_spawns.size()) << c.code;
        EXPECT_EQ(c.shader, host.shaderName(g_spawns[0].shader)) << c.code;
        EXPECT_EQ(5, g_spawns[0].count);
    }
    // a pellet weapon throws less
    weaponDef[3].pelletCount = 9;
    g_spawns.clear();
    hitWall(3, 1, 360, 10u << 24, 1, 0);
    // Code 10 threw 5 in the loop above with the same weapon; only the pellet count has changed.
    // SetUp clears weaponDef, so that change does not reach another test.
    EXPECT_EQ(2, g_spawns[0].count);
}

TEST_F(ImpactTest, AnExitHoleOnMetalGlowsWithoutFlatSparksAndTakesTheExitMark)
{
    hitWall(3, 1, 360, 3, 1, 1); // material number 3 is metal
    // An entry into metal gives 16 flat sparks and 7 glowing ones in the table above. On the exit
    // side the glowing ones stay and the flat ones go.
    EXPECT_EQ(0, localEntities(LE_VKR_FLAT_SPARK));
    EXPECT_EQ(7, localEntities(LE_VKR_GLOW_SPARK));
    ASSERT_EQ(1u, g_marks.size());
    EXPECT_EQ("gfx/damage/metal_exit_mrk", markNames()[0]);
}

TEST_F(ImpactTest, AFenceHitTurnsTheCallersNormal)
{
    hitWall(3, 1, 360, 20u << 24, 1, 0);
    // The normal was -1 before the call. Code that goes on using its normal after a hit on a fence
    // finds it reversed.
    EXPECT_FLOAT_EQ(1, normal[0]);
}

TEST_F(ImpactTest, ThePuffsNormaliseTheCallersNormal)
{
    VectorSet(normal, -3, 0, 0);
    hitWall(3, 1, 360, 2u << 24, 1, 0);
    // The length 3 is taken out in the caller's own vector and the direction kept. Stone is used
    // because it makes puffs, the step that normalises.
    EXPECT_FLOAT_EQ(-1, normal[0]);
}

TEST_F(ImpactTest, AWaterSurfaceRipplesAndSplashesSilently)
{
    // Effect 2 is the water surface; the flags carry no material.
    hitWall(3, 2, 360, 0, 1, 0);
    const Spawn* ripple = firstSpawn("ripple");
    ASSERT_NE(nullptr, ripple);
    EXPECT_EQ("wakeAnim", host.shaderName(ripple->shader));
    EXPECT_EQ(32, ripple->speed); // size
    EXPECT_EQ(1000, ripple->duration);
    const Spawn* dirt = firstSpawn("dirt");
    ASSERT_NE(nullptr, dirt);
    EXPECT_EQ("impact/water_splash", host.shaderName(dirt->shader));
    EXPECT_EQ(5, dirt->count);
    EXPECT_FLOAT_EQ(80, dirt->width);
    EXPECT_TRUE(host.sounds.empty());
    EXPECT_TRUE(g_marks.empty());
}

TEST_F(ImpactTest, SparksOnlyOfTheQuietEffect)
{
    hitWall(3, 0, 360, 3u << 24, 1, 0);
    const Spawn* sparks = firstSpawn("sparks");
    ASSERT_NE(nullptr, sparks);
    // 24576 % 7 is 6, so 21 sparks.
    EXPECT_EQ(15 + kRand % 7, sparks->count);
    EXPECT_EQ(350, sparks->speed);
    EXPECT_TRUE(host.sounds.empty());
    EXPECT_TRUE(g_marks.empty());
}

TEST_F(ImpactTest, AWallHitSeenFromTheFrontTakesTheProjectedForm)
{
    // With forceEffect 0 the mark may be projected. The same hit with forceEffect 1 gave the
    // polygon form in the material table.
    hitWall(3, 1, 360, 2u << 24, 0, 0);
    ASSERT_EQ(1u, g_marks.size());
    EXPECT_TRUE(g_marks[0].decal);
    EXPECT_FLOAT_EQ(344, g_marks[0].origin[0]); // 16 units out of the wall
    // The projection points into the wall, against the surface normal of -1.
    EXPECT_FLOAT_EQ(1, g_marks[0].projection[0]);
    // The reach is 32 times the mark radius of stone: 1.975 x 32, about 63.2.
    EXPECT_FLOAT_EQ((1 + 0.5f * kR + 0.6f) * 32, g_marks[0].projection[3]);

    // a zoomed view always takes the polygon form
    g_marks.clear();
    // Only the field of view differs from the hit above, so the change of form comes from the
    // zoom.
    cg.refdef.fov_x = 20;
    hitWall(3, 1, 360, 2u << 24, 0, 0);
    EXPECT_FALSE(g_marks[0].decal);
}

TEST_F(ImpactTest, TheKnifeCutsFleshAndWallsButNotSoftGround)
{
    // For the knife the flags hold a bare material number although materialIsType is 0, and effect
    // 0 does not mean sparks alone as it does for a bullet.
    hitWall(1, 0, 360, 16, 0, 0); // the flesh material
    ASSERT_EQ(1u, host.sounds.size());
    EXPECT_EQ("sound/weapons/knife/knife_hit1.wav", soundNames()[0]);
    EXPECT_TRUE(g_marks.empty());

    // Drops the sounds of the hit before, so that an empty list means this hit was silent.
    host.clearScene();
    hitWall(1, 0, 360, 8, 0, 0); // material 8 is code 9: nothing
    EXPECT_TRUE(host.sounds.empty());
    EXPECT_TRUE(g_marks.empty());

    hitWall(1, 0, 360, 2, 0, 0); // stone: the wall sound and a small cut, always on the wall
    ASSERT_EQ(1u, host.sounds.size());
    EXPECT_EQ("sound/weapons/knife/knife_wall.wav", soundNames()[0]);
    ASSERT_EQ(1u, g_marks.size());
    EXPECT_EQ("gfx/damage/knife_mrk", markNames()[0]);
    EXPECT_FALSE(g_marks[0].decal);
    EXPECT_FLOAT_EQ(1.5f + 0.5f * kR, g_marks[0].radius);
}

TEST_F(ImpactTest, TheSkyTakesNothing)
{
    // 0x4 is the sky flag. The hit carries metal in its top byte as well, which without the flag
    // would give a sound, a mark and sparks.
    hitWall(3, 1, 360, (3u << 24) | 0x4, 1, 0);
    explodeOnFloor(9, 2000);
    vec3_t origin = {2000, 0, 1}, up = {0, 0, 1};
    CG_VKRMissileHitWall(15, 0, origin, up, up, 0x4, 0, 0);
    EXPECT_EQ(1u, host.sounds.size()); // only the grenade on the floor
    EXPECT_EQ(0, localEntities(LE_VKR_FLAT_SPARK));
}

TEST_F(ImpactTest, WeaponsOutsideTheTablesDrawNothing)
{
    // Each number hits metal with the effect forced, where weapon 3 leaves a sound, a mark and
    // sparks. 64 and 66 lie on either side of 65, which does have an explosion in the table below.
    for (int weapon : {0, 5, 64, 66, -3, 1000})
        hitWall(weapon, 1, 360, 3u << 24, 1, 0);
    EXPECT_TRUE(host.sounds.empty());
    EXPECT_TRUE(g_marks.empty());
    EXPECT_TRUE(g_spawns.empty());
}

// --- explosions: near and far sound, scorch, ground dust, clouds

TEST_F(ImpactTest, ExplosionSoundsScorchAndCloudsByGroupAndDistance)
{
    // One blast per row. The three grenade rows differ only in distance: the far sound is heard at
    // 2000, but not at 1000 or at 9000, so it has both a near and a far limit.
    struct Case
    {
        int weapon;
        float x;
        const char* sound; // "" for none
        // Expected of the near sound and, where there is one, of the far sound as well.
        int volume;
        const char* far; // "" for none
        // How far from the viewer the far sound is placed, not how far away the blast is.
        float farRange;
        float radius;
        int life;
        size_t explosions;
    } cases[] = {
        {9, 2000, "sound/weapons/grenade/grenade_expl.wav", 255,
         "sound/weapons/grenade/gren_expl_far.wav", 400, 48, 60000, 0},
        {9, 1000, "sound/weapons/grenade/grenade_expl.wav", 255, "", 0, 48, 60000, 0},
        {9, 9000, "sound/weapons/grenade/grenade_expl.wav", 255, "", 0, 48, 60000, 0},
        {15, 3000, "sound/weapons/dynamite/dynamite_expl.wav", 255,
         "sound/weapons/dynamite/dynamite_expl_far.wav", 400, 128, 60000, 7},
        // the distance volume of 2001 units: 127 x (180 / 2001)^2
        {17, 2000, "sound/weapons/rocket/rocket_expl.wav", 1,
         "sound/weapons/rocket/rocket_expl_far.wav", 1200, 96, 60000, 6},
        {65, 2000, "sound/weapons/rocket/rocket_expl.wav", 127,
         "sound/weapons/rocket/rocket_expl_far.wav", 800, 128, 60000, 5},
        {18, 2000, "", 0, "", 0, 128, 60000, 5}, // no rocket sounds are bound
        {4, 100, "sound/weapons/grenade/flashbang_expl.wav", 255, "", 0, 32, 60000, 0},
        {30, 100, "sound/weapons/grenade/flare_expl.wav", 127, "", 0, 32, 60000, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.weapon) + " at " + std::to_string((int)c.x));
        // Sounds, far sounds and decals are each expected once or not at all, so the leftovers of
        // the last row must go first.
        host.clearScene();
        g_explosions.clear();
        explodeOnFloor(c.weapon, c.x);
        if (*c.sound)
        {
            ASSERT_EQ(1u, host.sounds.size());
            EXPECT_EQ(c.sound, soundNames()[0]);
            EXPECT_EQ(c.volume, host.sounds[0].volume);
        }
        else
            EXPECT_TRUE(host.sounds.empty());
        if (*c.far)
        {
            ASSERT_EQ(1u, host.soundsEx.size());
            const FxSound& far = host.soundsEx[0];
            EXPECT_EQ(c.far, host.shaderName(far.sfx));
            EXPECT_EQ(2, far.channel);
            EXPECT_EQ(16, far.flags);
            EXPECT_EQ(c.volume, far.volume);
            // on the line to the blast, farRange from the viewer
            const float d = std::sqrt(c.x * c.x + 63 * 63);
            // For the grenade at 2000 the blast is 2000.99 from the eye, so the sound is placed at
            // x = 400 x 2000 / 2000.99 = 399.8 and z = 64 - 12.6 = 51.4.
            EXPECT_NEAR(c.farRange * c.x / d, far.origin[0], 0.01);
            EXPECT_NEAR(64 - c.farRange * 63 / d, far.origin[2], 0.01);
        }
        else
            EXPECT_TRUE(host.soundsEx.empty());
        ASSERT_EQ(1u, host.decals.size());
        const FxDecal& scorch = host.decals[0];
        EXPECT_EQ("gfx/damage/burn_med_mrk", host.shaderName(scorch.shader));
        EXPECT_EQ(c.life, scorch.lifeTime);
        // The fade takes a sixteenth of the life: 60000 >> 4 is 3750.
        EXPECT_EQ(c.life >> 4, scorch.fadeTime);
        // Straight down, into the floor under the blast.
        EXPECT_FLOAT_EQ(-1, scorch.projection[2]);
        EXPECT_FLOAT_EQ(c.radius, scorch.projection[3]);
        EXPECT_EQ(c.explosions, g_explosions.size());
    }
}

TEST_F(ImpactTest, AScorchOfAVeryLongMarkTimeLastsAsLongAsAnIntAllows)
{
    // Three times this is 3000000000, past the largest int of 2147483647. The life is held there
    // and does not wrap to a negative one.
    cg_markTime.integer = 1000000000; // three of them pass the int range
    explodeOnFloor(9, 1000);
    ASSERT_EQ(1u, host.decals.size());
    EXPECT_EQ(INT_MAX, host.decals[0].lifeTime);
    // The fade is taken from the life after it is held, 134217727, so it stays in range as well.
    EXPECT_EQ(INT_MAX >> 4, host.decals[0].fadeTime);
}

TEST_F(ImpactTest, AGrenadeThrowsDirtOffTheFloorSparksAndTwoFlashes)
{
    explodeOnFloor(9, 2000);
    const Spawn* dirt = firstSpawn("dirt");
    ASSERT_NE(nullptr, dirt);
    EXPECT_EQ("dirt_splash", host.shaderName(dirt->shader));
    EXPECT_EQ(400, dirt->speed);
    EXPECT_EQ(2000, dirt->duration);
    EXPECT_EQ(10, dirt->count);
    EXPECT_FLOAT_EQ(200, dirt->width);
    // Written as a sum of two amounts because spawned() adds up every record of the kind.
    EXPECT_EQ(24 + 16, spawned("debris particles"));
    EXPECT_EQ(14, localEntities(LE_VKR_GLOW_SPARK)); // 8 + 8r
    // eight blast puffs of two pairs each, and the two flashes
    EXPECT_EQ(8 * 4 + 2, localEntities(LE_MOVE_SCALE_FADE));
}

TEST_F(ImpactTest, ArtilleryCloudsFireBallsAndDebris)
{
    explodeOnFloor(15, 3000);
    // Three smoke clouds come first and then four fire balls; the loops below depend on that
    // order.
    ASSERT_EQ(7u, g_explosions.size());
    for (int i = 0; i < 3; i++)
    {
        EXPECT_EQ("blacksmokeanim", g_explosions[i].animation);
        // About 7500. The three are alike only because each draw gives the same answer.
        EXPECT_EQ((int)(6000 + 2000 * kR), g_explosions[i].duration);
    }
    for (int i = 3; i < 7; i++)
    {
        EXPECT_EQ("explode1", g_explosions[i].animation);
        // 24576 % 1450 is 1376, so 2376.
        EXPECT_EQ(1000 + kRand % 1450, g_explosions[i].duration);
        // Only the first fire ball carries a light; the comparison gives 1 for it and 0 for the
        // other three.
        EXPECT_EQ(i == 3, g_explosions[i].dlight);
    }
    const Spawn* debris = firstSpawn("debris");
    ASSERT_NE(nullptr, debris);
    // 24576 % 12 is 0, so the count is the lowest of its range, 12. The duration is 1400 + 576 =
    // 1976 and the speed 550.
    EXPECT_EQ(12 + kRand % 12, debris->count);
    EXPECT_EQ(1400 + kRand % 2000, debris->duration);
    EXPECT_EQ((int)(400 + 200 * kR), debris->speed);
}

TEST_F(ImpactTest, AFlashbangBlindsTheViewerAndFlares)
{
    explodeOnFloor(4, 100);
    // Both are points in time and not lengths, so they are compared with the present time.
    EXPECT_GT(vkrFlash.blindUntil, cg.time);
    EXPECT_GT(vkrFlash.deafUntil, cg.time);
    int flares = 0;
    // Smoke and flashes share one entity type; the radius of 256 picks out the flashes.
    for (localEntity_t* le = cg_activeLocalEntities.next; le != &cg_activeLocalEntities;
         le = le->next)
        flares += le->leType == LE_MOVE_SCALE_FADE && le->radius == 256;
    EXPECT_EQ(2, flares); // the blast's own flash and the blinding flare
}

TEST_F(ImpactTest, AGrenadeUnderWaterSoundsWetRipplesAtTheSurfaceAndThrowsNothingElse)
{
    // Water from the floor up to z = 200. The blast at height 50 lies inside it and its ripple is
    // expected at the top, not at the blast.
    world({slab(500, 700, 0, 200, 32, 0)});
    explodeOnFloor(9, 600, 50);
    ASSERT_EQ(1u, host.sounds.size());
    EXPECT_EQ("sound/weapons/grenade/gren_expl_water.wav", soundNames()[0]);
    const Spawn* ripple = firstSpawn("ripple");
    ASSERT_NE(nullptr, ripple);
    EXPECT_NEAR(200, ripple->origin[2], 0.2);
    EXPECT_EQ(150, ripple->speed);
    const Spawn* splash = firstSpawn("dirt");
    ASSERT_NE(nullptr, splash);
    EXPECT_EQ("impact/water_splash", host.shaderName(splash->shader));
    EXPECT_FLOAT_EQ(256, splash->width);
    // The same grenade on dry ground leaves 34 of these and 40 debris particles.
    EXPECT_EQ(0, localEntities(LE_MOVE_SCALE_FADE));
    EXPECT_EQ(0, spawned("debris particles"));
    // The scorch on the floor is still drawn under water.
    EXPECT_EQ(1u, host.decals.size());
}

TEST_F(ImpactTest, WithSkyMarksOnTheScorchTakesTheMarkForms)
{
    // With the skybox on, the scorch goes through the mark functions and not straight to the host
    // as a decal. Its size stays at 48, the same as in the grenade rows above.
    cg.skyboxEnabled = ktrue;
    explodeOnFloor(9, 1000);
    EXPECT_TRUE(host.decals.empty());
    ASSERT_EQ(1u, g_marks.size());
    EXPECT_EQ("gfx/damage/burn_med_mrk", markNames()[0]);
    EXPECT_FALSE(g_marks[0].decal);
    EXPECT_FLOAT_EQ(48, g_marks[0].radius);
}

// --- the road of a shot: predicted fire, bullet events, shotgun patterns

class ShotRoadTest : public ImpactTest
{
  protected:
    // Entity 0 is the local player, since the cleared snapshot has client number 0. Predicted fire
    // is drawn for it, and its own bullet events are passed over.
    centity_t* shooter;
    void SetUp() override
    {
        ImpactTest::SetUp();
        shooter = &cg_entities[0];
        shooter->currentState.clientNum = 0;
        shooter->currentState.weapon = 37;
        // The player's origin is zero after SetUp, so this alone sets the height of the shot, 40.
        cg.predictedPlayerState.viewheight = 40;
        // aiming: no spread and no sway
        cg.predictedPlayerState.stats[STAT_XP] = 0x4;
        cg.predictedPlayerState.holdable[5] = 2000;
        cg.predictedPlayerState.holdable[6] = 2000;
    }
    static void rifle(const char* calibre, int energy)
    {
        // strncpy fills the rest of the 63 bytes with zeros, so putting "9MM" over "50BMG" leaves
        // no tail of the longer name.
        std::strncpy(weaponDef[37].caliberClass, calibre, 63);
        weaponDef[37].penetration = energy;
    }
};

// concrete from 100 to 116, then a plain wall at 300; the shot starts at (4, 0, 40)
TEST_F(ShotRoadTest, AHeavyRoundEntersLeavesAndEntersAgainWhereAPistolRoundStops)
{
    world({slab(100, 116, 0, 512, 1, 2), slab(300, 332, 0, 512, 1, 0)});
    rifle("50BMG", 3000);
    CG_PredictedFire(shooter);
    const std::vector<std::string> marks = {"gfx/damage/stone_mrk", "gfx/damage/stone_exit_mrk",
                                            "gfx/damage/stone_mrk"};
    EXPECT_EQ(marks, markNames());
    ASSERT_EQ(3u, host.sounds.size());
    for (const std::string& name : soundNames())
        EXPECT_EQ("sound/impact/stone2.wav", name);
    ASSERT_EQ(3u, g_marks.size());
    // An entry lies an eighth of a unit in front of the face at 100, while the exit lies a whole
    // unit past the back face at 116.
    EXPECT_FLOAT_EQ(99.875f, g_marks[0].origin[0]);
    EXPECT_FLOAT_EQ(117, g_marks[1].origin[0]);
    EXPECT_FLOAT_EQ(299.875f, g_marks[2].origin[0]);
    EXPECT_EQ(127, host.sounds[0].volume); // 103 units away, inside the full-volume range

    host.clearScene();
    g_marks.clear();
    // The energy stays at 3000, so it is the calibre alone that stops this round in the first
    // wall.
    rifle("9MM", 3000);
    CG_PredictedFire(shooter);
    EXPECT_EQ(std::vector<std::string>{"gfx/damage/stone_mrk"}, markNames());
    EXPECT_EQ(1u, host.sounds.size());
}

TEST_F(ShotRoadTest, TheLocalPlayersOwnWallEventIsLeftToTheReplay)
{
    // The end point used below, 399.875, is this wall's face less an eighth of a unit, where a
    // trace would leave it.
    world({slab(400, 432, 0, 512, 1, 3)});
    vec3_t end = {399.875f, 0, 64}, start = {0, 0, 64}, n = {-1, 0, 0};
    // The second argument is the shooter. 0 is the local player, and with cg_predictBullets on his
    // shot has already been drawn by the prediction; drawing the event too would double the sound
    // and the mark.
    CG_VKRBullet(end, 0, n, 0, 1022, 0, 0, 0, 0, start, 0);
    EXPECT_TRUE(host.sounds.empty());
    EXPECT_TRUE(g_marks.empty());

    // another shooter's event is drawn
    VectorSet(end, 399.875f, 0, 64);
    CG_VKRBullet(end, 3, n, 0, 1022, 0, 0, 0, 0, start, 0);
    EXPECT_EQ(std::vector<std::string>{"sound/impact/metal2.wav"}, soundNames());
    EXPECT_EQ(std::vector<std::string>{"gfx/damage/metal_mrk"}, markNames());
    EXPECT_FLOAT_EQ(399.875f, g_marks[0].origin[0]);
}

TEST_F(ShotRoadTest, AShotMeetingWaterBeforeTheWallSplashesAndSoundsWet)
{
    // The water lies between the viewer and the wall, so the shot crosses it first although the
    // event names only the point on the wall.
    world({slab(200, 260, 0, 512, 32, 0), slab(400, 432, 0, 512, 1, 3)});
    vec3_t end = {399.875f, 0, 64}, start = {0, 0, 64}, n = {-1, 0, 0};
    CG_VKRBullet(end, 3, n, 0, 1022, 0, 0, 0, 0, start, 0);
    ASSERT_EQ(1u, host.sounds.size());
    EXPECT_EQ("sound/impact/water2.wav", soundNames()[0]);
    // The volume goes by the distance to the wall: measured to the water at 200 it would be about
    // 45.
    EXPECT_EQ(11, host.sounds[0].volume); // 127 x (120 / 403.875)^2, the 1200-unit range
    const Spawn* ripple = firstSpawn("ripple");
    ASSERT_NE(nullptr, ripple);
    EXPECT_NEAR(200, ripple->origin[0], 0.2);
    EXPECT_TRUE(g_marks.empty());
}

TEST_F(ShotRoadTest, AShotFromWaterLeavesABubbleTrailToTheSurface)
{
    // The shot starts inside the water, whose far face is at x = 100, and goes on through air to
    // the wall.
    world({slab(-100, 100, 0, 512, 32, 0), slab(400, 432, 0, 512, 1, 3)});
    cg_tracerChance.value = 0.4f;
    vec3_t end = {399.875f, 0, 64}, start = {0, 0, 64}, n = {-1, 0, 0};
    CG_VKRBullet(end, 3, n, 0, 1022, 0, 0, 0, 0, start, 0);
    int bubbles = 0;
    // The trail shares its entity type with the puffs of the wall hit, so the radius of 0.5 is
    // what tells a bubble apart.
    for (localEntity_t* le = cg_activeLocalEntities.next; le != &cg_activeLocalEntities;
         le = le->next)
        if (le->leType == LE_MOVE_SCALE_FADE && le->refEntity.radius == 0.5f)
        {
            bubbles++;
            EXPECT_LE(le->pos.trBase[0], 100);
        }
    // bubbles every 8 units from 0 (the first at rand() % 8 = 0) to the surface at 100
    EXPECT_EQ(13, bubbles);
}

TEST_F(ShotRoadTest, ThePatternOfOneSeedLeavesTheSameHolesOnTheServersPelletLines)
{
    world({slab(100, 108, 0, 512, 1, 3), slab(300, 332, 0, 512, 1, 0)});
    std::strncpy(weaponDef[48].caliberClass, "12GA", 63);
    weaponDef[48].penetration = 1000;
    entityState_t event;
    std::memset(&event, 0, sizeof(event));
    VectorSet(event.pos.trBase, 0, 0, 64);
    VectorSet(event.origin2, 1, 0, 0);
    // The seed of the pattern. The check below must start from the same 7.
    event.eventParm = 7;
    event.otherEntityNum = 3;
    CG_VKRShotgunFire(&event);
    // A copy, because g_marks is cleared and filled again by the second shot.
    const std::vector<MarkCall> first = g_marks;
    // each pellet: the metal entry, its exit and the plain wall behind
    ASSERT_EQ(27u, first.size());
    for (size_t i = 0; i < first.size(); i++)
        EXPECT_EQ(i % 3 == 0   ? "gfx/damage/metal_mrk"
                  : i % 3 == 1 ? "gfx/damage/metal_exit_mrk"
                               : "gfx/damage/stone_mrk",
                  host.shaderName(first[i].shader));

    // the entries lie on the server's pellet lines of the same seed
    vec3_t forward = {1, 0, 0}, right, up;
    // The pellets spread along right and up, so these must be built the way the shot builds them,
    // or the same seed would give other lines.
    PerpendicularVector(right, forward);
    CrossProduct(forward, right, up);
    // Handed over by address and carried from pellet to pellet, so the loop has to go through the
    // pellets in order with one call for each.
    int seed = 7;
    for (int pellet = 0; pellet < 9; pellet++)
    {
        vec3_t end;
        BG_ShotgunPelletEnd(event.pos.trBase, forward, right, up, &seed, end);
        const MarkCall& entry = first[3 * pellet];
        EXPECT_NEAR(99.875f, entry.origin[0], 0.01);
        // How far along its line the pellet has come at the entry. The line starts at y = 0 and z
        // = 64, so the same share of the way to its end gives the expected y and z.
        const float t = entry.origin[0] / end[0];
        EXPECT_NEAR(t * end[1], entry.origin[1], 1e-3) << pellet;
        EXPECT_NEAR(64 + t * (end[2] - 64), entry.origin[2], 1e-3) << pellet;
    }

    g_marks.clear();
    CG_VKRShotgunFire(&event);
    ASSERT_EQ(first.size(), g_marks.size());
    // Compared byte by byte with no tolerance: a second shot of the same seed must repeat each
    // hole exactly.
    for (size_t i = 0; i < first.size(); i++)
        EXPECT_EQ(0, std::memcmp(first[i].origin, g_marks[i].origin, sizeof(vec3_t))) << i;
}

// --- body hits

class BodyHitTest : public ImpactTest
{
  protected:
    // The base SetUp must come first, since it clears the entities and turns g_bleedPoints off;
    // what is set here would be lost otherwise.
    void SetUp() override
    {
        ImpactTest::SetUp();
        // a wall 40 units behind the victim
        world({slab(240, 272, 0, 512, 1, 2)});
        // Entity 5, the victim number that hit() passes and the local client number in the tests
        // where the victim is the local player.
        centity_t* victim = &cg_entities[5];
        VectorSet(victim->currentState.pos.trBase, 200, 0, 24);
        VectorSet(victim->currentState.origin, 200, 0, 24);
        g_bleedPoints = true;
        host.answerTags = true; // the victim's head has no mouth tag
    }
    // One event by shooter 3 on victim 5. The hit is 5 units in front of the body line and level
    // with its middle, and the shot goes on to the wall behind.
    void hit(int damage)
    {
        vec3_t end = {195, 0, 50}, start = {0, 0, 50}, n = {0, 0, 0};
        CG_VKRBullet(end, 3, n, 1, 5, 0, 0, 0, damage, start, 1);
    }
};

TEST_F(BodyHitTest, PuffsBleedingAndSoundByDamage)
{
    struct Case
    {
        int damage;
        int puffs; // blood puffs: 4 per pair of a light puff, 6 for the heavier ones
        int blood; // bleeding trails
        bool sound;
    } cases[] = {
        {5, 8, 0, false},  {20, 10, 0, true},  {45, 10, 2, true},
        {80, 14, 2, true}, {999, 8, 0, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.damage);
        // Puffs and trails are counted as totals, so the entities of the row before must be gone.
        CG_InitLocalEntities();
        host.clearScene();
        g_marks.clear();
        hit(c.damage);
        EXPECT_EQ(c.puffs, localEntities(LE_MOVE_SCALE_FADE));
        EXPECT_EQ(c.blood, localEntities(LE_BLOOD));
        if (c.sound)
        {
            ASSERT_EQ(1u, host.sounds.size());
            EXPECT_EQ("sound/impact/flesh2.wav", soundNames()[0]);
            // The victim is not the local player here, so the sound does not carry his number 5;
            // it does in the test of the local victim below.
            EXPECT_EQ(1022, host.sounds[0].entity);
            EXPECT_EQ(5, host.sounds[0].channel);
            EXPECT_EQ(43, host.sounds[0].volume); // 127 x (120 / 203.96)^2
        }
        else
            EXPECT_TRUE(host.sounds.empty());
        // the splat on the wall behind, a splat even for the harmless 999
        ASSERT_EQ(1u, g_marks.size());
        EXPECT_EQ("blood_dot2", markNames()[0]);
        EXPECT_NEAR(239.875f, g_marks[0].origin[0], 0.01);
        // 14 for the fixed draw, and an angle of about 270 degrees.
        EXPECT_FLOAT_EQ(8 + 8 * kR, g_marks[0].radius);
        EXPECT_FLOAT_EQ(360 * kR, g_marks[0].orientation);
        EXPECT_EQ(120000, g_marks[0].life);
    }
}

// the splat lasts cg_bloodTime seconds, as long as an int of milliseconds allows either way
TEST_F(BodyHitTest, TheSplatOfAnExtremeBloodTimeLastsAsLongAsAnIntAllows)
{
    // Each value is multiplied by 1000. 2147483 seconds still fit as 2147483000, while one second
    // more passes 2147483647 and is held there. The negative side mirrors this down to INT_MIN.
    const struct
    {
        int seconds, life;
    } cases[] = {
        {2147483, 2147483000},   {2147484, INT_MAX}, {INT_MAX, INT_MAX},
        {-2147483, -2147483000}, {INT_MIN, INT_MIN},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.seconds);
        cg_bloodTime.integer = c.seconds;
        g_marks.clear();
        hit(45);
        ASSERT_EQ(1u, g_marks.size());
        EXPECT_EQ(c.life, g_marks[0].life);
    }
}

TEST_F(BodyHitTest, WithoutBloodThereIsNoSplatButPuffsAndSound)
{
    cg_blood.integer = 0;
    hit(45);
    EXPECT_TRUE(g_marks.empty());
    // The same ten puffs as damage 45 gives with blood on, so the setting takes away the splat and
    // leaves these.
    EXPECT_EQ(10, localEntities(LE_MOVE_SCALE_FADE));
    EXPECT_EQ(1u, host.sounds.size());
}

TEST_F(BodyHitTest, TheLocalVictimHearsTheHitAtItsDeafenedVolume)
{
    snap.ps.clientNum = 5;
    vkrFlash.deafness = 0.5f;
    hit(45);
    ASSERT_EQ(1u, host.sounds.size());
    EXPECT_EQ(5, host.sounds[0].entity);
    // Half of the full 127, cut to a whole number. Distance plays no part for the victim himself;
    // another viewer hears this hit at 43.
    EXPECT_EQ(63, host.sounds[0].volume);
    // SetUp does not set this field itself, so the test puts it back for those that follow.
    vkrFlash.deafness = 0;
}

TEST_F(BodyHitTest, AVictimNumberOutsideTheEntitiesDrawsNothing)
{
    vec3_t end = {195, 0, 50}, start = {0, 0, 50}, n = {0, 0, 0};
    // Past the last entity here and below the first in the next call. Either would index outside
    // cg_entities, and with a valid victim damage 80 gives 14 puffs and a sound.
    CG_VKRBullet(end, 3, n, 1, MAX_GENTITIES + 5, 0, 0, 0, 80, start, 1);
    CG_VKRBullet(end, 3, n, 1, -2, 0, 0, 0, 80, start, 1);
    EXPECT_EQ(0, localEntities(LE_MOVE_SCALE_FADE));
    EXPECT_TRUE(host.sounds.empty());
}

// --- bleeding

TEST_F(BodyHitTest, BleedingLeavesTheBodyLineTowardsTheHit)
{
    const vec3_t origin = {195, 0, 50}, color = {1, 0, 0};
    CG_Bleed(origin, 5, color);
    ASSERT_EQ(2, localEntities(LE_BLOOD)); // 2 + (rand() & 1)
    localEntity_t* le = cg_activeLocalEntities.next;
    // crandom 0.50005 gives 25 ms more than 450
    EXPECT_EQ(cg.time + 475, le->endTime);
    // the nearest body point (200, 0, 50) is 20 from the head, so it moves 8 towards the hit
    EXPECT_FLOAT_EQ(192, le->refEntity.origin[0]);
    EXPECT_FLOAT_EQ(50, le->refEntity.origin[2]);
    EXPECT_EQ(TR_GRAVITY_LOW, le->pos.trType);
    EXPECT_FLOAT_EQ(0.9f, le->bounceFactor);

    // Empties the list, so that the final count of 0 speaks for the two calls below and not for
    // the trails already made.
    CG_InitLocalEntities();
    snap.ps.clientNum = 5; // the local player does not see his own blood
    CG_Bleed(origin, 5, color);
    // Put back before the second call, so that the missing pose is the only reason left for it to
    // draw nothing.
    snap.ps.clientNum = 0;
    g_bleedPoints = false; // nor a body without a pose
    CG_Bleed(origin, 5, color);
    EXPECT_EQ(0, localEntities(LE_BLOOD));
}

// --- impact puffs

TEST_F(ImpactTest, ImpactPuffsByType)
{
    // Three different handles, so the shader on a puff shows which one its type took: the second
    // for type 41 and the third for type 10.
    const vkr_impactParticleMedia_t media = {1, 2, 3};
    vec3_t origin = {10, 0, 10}, dir = {0, 0, 5};
    VKR_CG_ParticleTest(origin, dir, 0, 41, 1, &media);
    EXPECT_EQ(1, localEntities(LE_MOVE_SCALE_FADE));
    EXPECT_FLOAT_EQ(1, dir[2]); // the caller's direction is normalised
    localEntity_t* le = cg_activeLocalEntities.next;
    EXPECT_EQ(2, le->refEntity.customShader);
    EXPECT_EQ(TR_DECCELERATE, le->pos.trType);
    EXPECT_EQ(750, le->pos.trDuration); // 500 x 1.5
    EXPECT_FLOAT_EQ(0.3f, le->color[3]);

    // Clears the single puff of type 41 before the six of type 10 are counted.
    CG_InitLocalEntities();
    VKR_CG_ParticleTest(origin, dir, 0, 10, 1, &media);
    EXPECT_EQ(6, localEntities(LE_MOVE_SCALE_FADE));
    for (localEntity_t* p = cg_activeLocalEntities.next; p != &cg_activeLocalEntities; p = p->next)
        EXPECT_EQ(3, p->refEntity.customShader);
}

// --- view kicks

TEST_F(ImpactTest, CameraShakeDecaysToNothingAndNeedsALength)
{
    vec3_t point = {1, 2, 3};
    // The shake time is when the shake ends. One millisecond in the past means it is over, so the
    // point must stay as it was.
    cg.cameraShakeTime = cg.time - 1;
    cg.cameraShakeLength = 1000;
    cg.cameraShakeScale = 1;
    CG_ApplyCameraShakeToVec(point);
    EXPECT_FLOAT_EQ(2, point[1]);

    // The first call left the point at z = 3, so a z term of -2 brings it to 1.
    cg.cameraShakeTime = cg.time + 500; // x = 0.5: the z term is 4 sin(3.5 pi) x 0.5 = -2
    CG_ApplyCameraShakeToVec(point);
    EXPECT_NEAR(1, point[2], 1e-4);

    // The shake time still lies ahead, so the shake is not skipped for being over. The share of
    // time left is taken over the length, and a zero there must not turn the point into infinities
    // or NaN.
    cg.cameraShakeLength = 0;
    CG_ApplyCameraShakeToVec(point);
    EXPECT_TRUE(std::isfinite(point[0]) && std::isfinite(point[1]) && std::isfinite(point[2]));
}

TEST_F(ImpactTest, ARumbleKicksTheViewAndRecoils)
{
    // A positive yaw speed beforehand, so that a kept direction shows as a positive result.
    cg.kickAVel[1] = 5;
    CG_RumbleEfx(10, 8);
    // pitch: rand() % 10 = 6, less 5; yaw keeps its way with r >= 0.05: r x 8 / 2
    EXPECT_FLOAT_EQ(1.0f / 2 * -30, cg.kickAVel[0]);
    // About 90, and the roll is the same amount the other way.
    EXPECT_FLOAT_EQ(kR * 8 / 2 * 30, cg.kickAVel[1]);
    EXPECT_FLOAT_EQ(-cg.kickAVel[1], cg.kickAVel[2]);
    // The eighth power makes a strong recoil rare: 0.75 becomes 0.1, which gives about -0.5.
    EXPECT_NEAR(-std::pow(kR, 8) * 10 / 2, cg.recoilPitch, 1e-5);
}

} // namespace
