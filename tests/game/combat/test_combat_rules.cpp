// The pure rules of bullets and damage: range falloff, wall and body costs, the
// material table, health from the regional counters, seeded end points and the
// deflection behind walls. End points are bit-exact on every ABI.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "g_combat.h"

namespace
{

vkr_weaponDef_t Rifle(int damage = 40, int range = 100, int penetration = 1000,
                      const char* calibre = "762x39")
{
    vkr_weaponDef_t def;
    memset(&def, 0, sizeof(def));
    def.damage = damage;
    def.range = range;
    def.penetration = penetration;
    K_strncpyz(def.caliberClass, calibre, sizeof(def.caliberClass));
    def.handling[0] = 300;
    def.handling[2] = 50;
    def.handling[3] = 200;
    return def;
}

int Material(int byte)
{
    return byte << 24;
}

const int kWood = Material(3);     // type 3: 200 per 32 units
const int kConcrete = Material(2); // type 2: 1000, heavy calibres only
const int kHardWall = Material(0); // type 1: 2000 per 16 units
const int kSteel = Material(7);    // type 6: never pierced

// ---- range falloff ----

TEST(Falloff, PlayerDamageFallsToHalfOf135PercentAtTheEffectiveRange)
{
    const vkr_weaponDef_t rifle = Rifle();
    const vkr_weaponDef_t noRange = Rifle(40, 0);
    struct
    {
        const vkr_weaponDef_t* def;
        int damage, distance, newBox, expected;
    } rows[] = {
        {&rifle, 40, 0, 1, 54},      // point blank: 40 x 1.35
        {&rifle, 40, 4921, 1, 27},   // 100 m x 1.25 x 39.37 units: half of it
        {&rifle, 40, 3937, 0, 27},   // the same range with the small boxes
        {&noRange, 40, 10000, 1, 53} // no range: 999999 units, almost nothing lost
    };
    for (const auto& r : rows)
        EXPECT_EQ(VKR_BulletClientDamage(r.def, r.damage, r.distance, r.newBox), r.expected)
            << r.distance;
}

TEST(Falloff, OnlyAnAimedSniperShotIsCutAtCloseRange)
{
    vkr_weaponDef_t sniper = Rifle();
    sniper.sniperRules = 1;
    // 60 > 1.25 x 40: aimed; halved below 240, ramped to 480, full beyond
    EXPECT_EQ(VKR_BulletClientDamage(&sniper, 60, 100, 1), 39);
    EXPECT_EQ(VKR_BulletClientDamage(&sniper, 60, 360, 1), 56);
    EXPECT_EQ(VKR_BulletClientDamage(&sniper, 60, 600, 1), 72);
    // from the hip the window never applies
    EXPECT_EQ(VKR_BulletClientDamage(&sniper, 40, 100, 1), 52);
}

TEST(Falloff, ExplosiveBrushesGetNoBonusFactor)
{
    const vkr_weaponDef_t rifle = Rifle();
    EXPECT_EQ(G_VKRBulletExplosiveDamage(&rifle, 40, 0, 1.25f), 40);
    EXPECT_EQ(G_VKRBulletExplosiveDamage(&rifle, 40, 4922, 1.25f), 19); // 40 / 2.0002
}

// ---- walls ----

TEST(Walls, PiercingRightsByMaterialAndCalibre)
{
    const vkr_weaponDef_t standard = Rifle();
    const vkr_weaponDef_t lapua = Rifle(40, 100, 1000, "338LAPUA");
    const vkr_weaponDef_t bmg = Rifle(40, 100, 1000, "50bmg");
    struct
    {
        const vkr_weaponDef_t* def;
        int flags;
        bool pierced;
    } rows[] = {
        {&standard, kWood, true},
        {&standard, kConcrete, false},
        {&lapua, kConcrete, true},
        {&bmg, kConcrete, true},
        {&bmg, kSteel, false},
        {&bmg, Material(8), false}, // type 7
        {&bmg, Material(29), false},
        {&bmg, Material(30), false},         // types 31, 32
        {&standard, kWood | 0x80000, false}, // unpierceable flag
        {&standard, 0x10, false},            // no material and no impact: type 0
    };
    for (const auto& r : rows)
        EXPECT_EQ(VKR_BulletMayPierce(r.def, r.flags) != 0, r.pierced)
            << r.def->caliberClass << " " << std::hex << r.flags;
}

TEST(Walls, CostOfAWallByTheStrongerMaterialAndThickness)
{
    const vkr_weaponDef_t rifle = Rifle(40, 100, 1000);
    struct
    {
        int entry, exit;
        double thickness;
        int energy, damage;
        bool goesOn;
        int newEnergy, newDamage;
    } rows[] = {
        {kWood, kWood, 8, 1000, 50, true, 750, 37},       // 1000 - 200 x (8/32 + 1)
        {kWood, kWood, 0, 1000, 50, true, 800, 40},       // zero thickness: one resistance
        {kWood, kWood, -3, 1000, 50, true, 800, 40},      // a negative one too
        {kWood, kHardWall, 8, 5000, 50, true, 2000, 100}, // the exit's 2000 per 16 counts
        {kWood, kHardWall, 8, 1000, 50, false, 0, 0},     // not enough for it
        {kWood, kWood, 8, 254, 50, false, 0, 0},          // 4 left: below 5 stops
        {kConcrete, kWood, 8, 100000, 50, false, 0, 0},   // no right to pierce
    };
    for (const auto& r : rows)
    {
        int energy = 0, damage = 0;
        EXPECT_EQ(VKR_BulletMaterialLoss(&rifle, r.entry, r.exit, r.thickness, r.energy, r.damage,
                                         &energy, &damage) != 0,
                  r.goesOn)
            << r.energy << " " << r.thickness;
        kext_t retained = 0;
        int e2 = 0, d2 = 0;
        EXPECT_EQ(G_VKRWallLoss(&rifle, r.entry, r.exit, (kext_t)r.thickness, r.energy, r.damage,
                                &e2, &d2, &retained) != 0,
                  r.goesOn);
        if (r.goesOn)
        {
            EXPECT_EQ(energy, r.newEnergy);
            EXPECT_EQ(damage, r.newDamage);
            EXPECT_EQ(e2, r.newEnergy);
            EXPECT_EQ(d2, r.newDamage);
        }
    }
}

// a scripted world for the wall exit search: each trace call takes the next answer
struct ScriptedTrace
{
    vec3_t start, end;
    int mask, pass;
};
ScriptedTrace g_traceCalls[4];
trace_t g_traceAnswers[4];
int g_traceCount;

void ScriptedTraceFn(trace_t* results, const vec3_t start, const vec3_t, const vec3_t,
                     const vec3_t end, int passEntityNum, int contentmask)
{
    const int n = g_traceCount++;
    ASSERT_LT(n, 4);
    VectorCopy(start, g_traceCalls[n].start);
    VectorCopy(end, g_traceCalls[n].end);
    g_traceCalls[n].mask = contentmask;
    g_traceCalls[n].pass = passEntityNum;
    *results = g_traceAnswers[n];
}

trace_t Stop(float fraction, float x, float y, float z, bool allsolid = false, int flags = 0)
{
    trace_t tr;
    memset(&tr, 0, sizeof(tr));
    tr.fraction = fraction;
    tr.endpos[0] = x;
    tr.endpos[1] = y;
    tr.endpos[2] = z;
    tr.allsolid = allsolid ? ktrue : kfalse;
    tr.surfaceFlags = flags;
    return tr;
}

TEST(Walls, ExitSearchProbesBehindTheSurfaceAndTracesBack)
{
    // a slanted face at x = -3 struck by a shot along +x
    const vec3_t start = {-100, 0, 0}, end = {100, 0, 0};
    trace_t entry = Stop(0.485f, -3, 0, 0);
    entry.plane.normal[0] = -0.6f;
    entry.plane.normal[1] = -0.8f;
    struct
    {
        trace_t forwardRun, retry, back;
        int traces;
        float probeX, retryX; // x of the first and the retried probe
        int found;
        float exitX, exitY;
    } rows[] = {
        // probe -3 + 0.6 + 1 = -1.4 rounded once; out at (5.3, 0.8) snapped toward the probe
        // to (5, 0); back to (4.5, 0.25, 0.75) snapped toward (5, 0, 0): exit (5, 0, 0)
        {Stop(0.5f, 5.3f, 0.8f, 0), {}, Stop(0.5f, 4.5f, 0.25f, 0.75f), 2, -1.4f, 0, 1, 5, 0},
        // stopped 2.15 from the entry: once more from -3 + 0.6 + 4 = 1.6
        {Stop(0.01f, -1, 0.8f, 0), Stop(0.5f, 7.5f, 0.8f, 0), Stop(0.5f, 6.2f, 0.4f, 0), 3, -1.4f,
         1.6f, 1, 7, 0},
        // stopped just inside 4 units (16 - 5.5e-7 squared), which single precision rounds
        // up to 4: retried all the same
        {Stop(0.01f, -0x1.5f64cp-3f, 0x1.6a0a18p+1f, 0), Stop(0.5f, 7.5f, 0.8f, 0),
         Stop(0.5f, 6.2f, 0.4f, 0), 3, -1.4f, 1.6f, 1, 7, 0},
        // solid all the way, also on the retry: no exit
        {Stop(0, -1.4f, 0.8f, 0, true), {}, {}, 1, -1.4f, 0, 0, 0, 0},
        {Stop(0.01f, -1, 0.8f, 0), Stop(0, 1.6f, 0.8f, 0, true), {}, 2, -1.4f, 1.6f, 0, 0, 0},
        // the way back ends before the entry: not an exit beyond it
        {Stop(0.5f, 5.3f, 0.8f, 0), {}, Stop(0.9f, -6, 0, 0), 2, -1.4f, 0, 0, -6, 0},
    };
    for (const auto& r : rows)
    {
        g_traceCount = 0;
        g_traceAnswers[0] = r.forwardRun;
        int next = 1;
        if (r.retryX != 0)
            g_traceAnswers[next++] = r.retry;
        g_traceAnswers[next] = r.back;
        trace_t exitTrace;
        memset(&exitTrace, 0, sizeof(exitTrace));
        EXPECT_EQ(VKR_BulletWallExit(&entry, start, end, 7, ScriptedTraceFn, &exitTrace), r.found)
            << r.exitX;
        ASSERT_EQ(g_traceCount, r.traces);
        EXPECT_EQ(g_traceCalls[0].start[0], r.probeX);
        EXPECT_EQ(g_traceCalls[0].start[1], 0.8f);
        for (int i = 0; i < g_traceCount; i++)
        {
            EXPECT_EQ(g_traceCalls[i].mask, CONTENTS_SOLID);
            EXPECT_EQ(g_traceCalls[i].pass, 7);
        }
        if (r.retryX != 0)
        {
            EXPECT_EQ(g_traceCalls[1].start[0], r.retryX);
        }
        if (r.traces == next + 1)
        {
            // the way back starts at the snapped stop point and runs to the segment start
            EXPECT_TRUE(VectorCompare(g_traceCalls[next].end, start));
            EXPECT_EQ(exitTrace.endpos[0], r.exitX);
            EXPECT_EQ(exitTrace.endpos[1], r.exitY);
            EXPECT_EQ(exitTrace.endpos[2], 0.0f);
        }
    }
}

TEST(Bodies, ABodyCostsByTheShareItTook)
{
    const vkr_weaponDef_t rifle = Rifle(40, 100, 1000);
    int energy = 0, damage = 0;
    // took everything offered (result 0.1): A = 1.0, loss = 200 x (16/32 + 1) = 300
    ASSERT_TRUE(G_VKRBodyLoss(&rifle, (kext_t)0.1f, 1000, 40, &energy, &damage));
    EXPECT_EQ(energy, 700);
    EXPECT_EQ(damage, 28);
    // a weak bullet stops in the body
    EXPECT_FALSE(G_VKRBodyLoss(&rifle, (kext_t)0.1f, 300, 40, &energy, &damage));
}

// ---- health from the counters ----

TEST(Health, DerivedFromHeadBodyAndLegsCounters)
{
    struct
    {
        int head, body, legs, mod, health;
    } rows[] = {
        // the float 0.0001 is 9.99999974737875e-05: whole multiples of 10000 lose one
        {0, 0, 0, MOD_MP40, 99},    // 1000000 x 0.0001f = 99.9999975
        {0, 1, 0, MOD_MP40, 98},    // one point of body damage: 98.9999975
        {0, 0, 1, MOD_FALLING, 98}, // one point to the legs
        {50, 0, 0, MOD_MP40, 49},   // 500000 x 0.0001f = 49.9999987
        {10, 10, 10, MOD_MP40, 72}, // 729000 x 0.0001f = 72.8999982
        {0, 39, 0, MOD_MP40, 60},   // 610000 x 0.0001f = 60.9999985: 60, not 61
        {99, 99, 99, MOD_MP40, 0},  // every region nearly gone: dead
        {100, 0, 0, MOD_MP40, -1},  // a counter past 99
        {0, 150, 0, MOD_GRENADE, -50},
        {0, 150, 0, MOD_DYNAMITE, -1},
        {0, 100, 0, MOD_GRENADE_LAUNCHER, -1}, // exactly 100 is not above it
    };
    for (const auto& r : rows)
    {
        playerState_t ps;
        memset(&ps, 0, sizeof(ps));
        ps.holdable[2] = r.head;
        ps.holdable[3] = r.body;
        ps.holdable[4] = r.legs;
        EXPECT_EQ(G_DeriveHealth(&ps, r.mod), r.health) << r.head << " " << r.body << " " << r.legs;
    }
    // a health pickup's float lies just above 0.0001: untouched is full health
    EXPECT_EQ(G_HealthFromCounters(0, 0, 0), 100);
    EXPECT_EQ(G_HealthFromCounters(0, 1, 0), 99);
}

TEST(Tables, FixedWeaponDamageAndSpread)
{
    struct
    {
        int weapon, damage;
    } rows[] = {{0, 1},    {1, 50},   {2, 18},   {4, 60},   {9, 250}, {10, 14}, {15, 400},
                {22, 140}, {23, 34},  {29, 300}, {33, 15},  {43, 1},  {54, 18}, {57, 50},
                {59, 30},  {60, 400}, {62, 18},  {65, 400}, {66, 1},  {-5, 1}};
    for (const auto& r : rows)
        EXPECT_EQ(G_GetWeaponDamage(r.weapon), r.damage) << r.weapon;
    EXPECT_EQ(G_GetWeaponSpread(31), 2500.0f);
    EXPECT_EQ(G_GetWeaponSpread(8), 400.0f);
    EXPECT_TRUE(IsHeadShotWeapon(MOD_MP40));
    EXPECT_FALSE(IsHeadShotWeapon(MOD_SNOOPERSCOPE));
    EXPECT_FALSE(G_WeaponIsExplosive(58));
    EXPECT_EQ(G_GetWeaponClassForMOD(MOD_DYNAMITE), 2);
}

// ---- geometry ----

TEST(Boxes, EntryFractionOfASegment)
{
    const vec3_t start = {0, 0, 0}, end = {100, 0, 0};
    const vec3_t mins = {-10, -10, -10}, maxs = {10, 10, 10};
    const vec3_t ahead = {50, 0, 0}, aside = {50, 20, 0}, around = {0, 0, 0};
    EXPECT_DOUBLE_EQ(G_VKRSlabFraction(start, end, ahead, mins, maxs), 0.4);
    EXPECT_EQ(G_VKRSlabFraction(start, end, aside, mins, maxs), 1.0);
    EXPECT_EQ(G_VKRSlabFraction(start, end, around, mins, maxs), 0.0); // starts inside
    const vec3_t inverted = {10, 10, 10};
    EXPECT_EQ(G_VKRSlabFraction(start, end, ahead, inverted, mins), 1.0);
}

TEST(Rewind, AnglesAcrossTheTurnGoTheShortWay)
{
    const vec3_t newer = {179, 10, 0}, older = {-179, 20, 0};
    vec3_t out;
    G_LerpClientAngles(newer, older, out, (kext_t)0.5);
    EXPECT_EQ(out[0], -180.0f);
    EXPECT_EQ(out[1], 15.0f);
}

// ---- seeded end points ----

vkr_bulletAim_t Aim(unsigned seed, bool aiming)
{
    vkr_bulletAim_t aim;
    memset(&aim, 0, sizeof(aim));
    aim.seed = seed;
    aim.aiming = aiming;
    aim.movementSpread = 120;
    aim.shotSpread = 300;
    aim.phase = 250;
    VectorSet(aim.shotAngles, 3, 40, 0);
    VectorSet(aim.muzzle, 100, -50, 60);
    AngleVectors(aim.shotAngles, nullptr, aim.right, aim.up);
    return aim;
}

TEST(EndPoints, AScopedWeaponAimedEndsOnTheLineOfSight)
{
    vkr_weaponDef_t sniper = Rifle();
    sniper.scoped = 6;
    sniper.sniperRules = 1;
    for (unsigned seed : {0u, 1u, 65535u, 0xdeadbeefu})
    {
        const vkr_bulletAim_t aim = Aim(seed, true);
        vec3_t end, dir;
        VKR_BulletEndpos(&sniper, &aim, end);
        AngleVectors(aim.shotAngles, dir, nullptr, nullptr);
        for (int i = 0; i < 3; i++)
            EXPECT_EQ(end[i], (float)(aim.muzzle[i] + dir[i] * 16384.0)) << seed;
    }
}

TEST(EndPoints, FromTheHipASniperRifleScattersOver1200)
{
    vkr_weaponDef_t sniper = Rifle();
    sniper.scoped = 6;
    sniper.sniperRules = 1;
    vkr_weaponDef_t plain = sniper;
    plain.sniperRules = 0;
    vkr_bulletAim_t aim = Aim(7, false);
    aim.movementSpread = aim.shotSpread = 0;
    vec3_t wide, narrow, dir, line;
    VKR_BulletEndpos(&sniper, &aim, wide);
    VKR_BulletEndpos(&plain, &aim, narrow);
    AngleVectors(aim.shotAngles, dir, nullptr, nullptr);
    VectorMA(aim.muzzle, 8192, dir, line);
    // both sway by 600 at phase 250; only the class rule scatters beyond it
    EXPECT_LE(Distance(narrow, line), 600 + 50 * 0.08192f * 1.27f + 1);
    EXPECT_LE(Distance(wide, line), 600 + 1200 * 1.27f + 1);
    EXPECT_GT(Distance(wide, narrow), 1.0f);
}

// bit patterns of end points, the same on every ABI
TEST(EndPoints, SameSeedSameEndPointOnEveryAbi)
{
    const vkr_weaponDef_t rifle = Rifle();
    struct
    {
        unsigned seed;
        bool aiming;
        float expected[3];
    } rows[] = {
        {1u, false, {0x1.a6fa7ep+12f, 0x1.27b01ap+12f, -0x1.6e7406p+8f}},
        {40000u, false, {0x1.a84b34p+12f, 0x1.2641e2p+12f, -0x1.539104p+8f}},
        {40000u, true, {0x1.8e0b16p+12f, 0x1.456684p+12f, -0x1.6f3d2cp+8f}},
    };
    for (const auto& r : rows)
    {
        const vkr_bulletAim_t aim = Aim(r.seed, r.aiming);
        vec3_t first, second;
        VKR_BulletEndpos(&rifle, &aim, first);
        VKR_BulletEndpos(&rifle, &aim, second);
        for (int i = 0; i < 3; i++)
        {
            EXPECT_EQ(first[i], second[i]);
            EXPECT_EQ(first[i], r.expected[i])
                << r.seed << " axis " << i << " " << std::hexfloat << first[i];
        }
        if (r.aiming)
        {
            // aimed: no sway, only the minimum spread of 50 x 0.08192 scattered by 1.27
            vec3_t dir, line;
            AngleVectors(aim.shotAngles, dir, nullptr, nullptr);
            VectorMA(aim.muzzle, 8192, dir, line);
            EXPECT_LE(Distance(first, line), 50 * 0.08192f * 1.27f + 0.01f);
        }
    }
}

TEST(EndPoints, DeflectionDependsOnlyOnSeedWallsAndLoss)
{
    const vec3_t start = {0, 0, 0};
    vec3_t a = {8192, 0, 0}, b = {8192, 0, 0}, c = {8192, 0, 0}, whole = {8192, 0, 0};
    VKR_BulletDeflect(start, a, 0.5f, 1234u, 3);
    VKR_BulletDeflect(start, b, 0.5f, 1234u, 3);
    VKR_BulletDeflect(start, c, 0.5f, 1234u, 2);
    VKR_BulletDeflect(start, whole, 1.0f, 1234u, 3);
    EXPECT_TRUE(VectorCompare(a, b));
    EXPECT_FALSE(VectorCompare(a, c));
    EXPECT_EQ(a[0], 8192.0f); // sideways only
    EXPECT_LE(Distance(a, whole), 1270.0f + 0.01f);
    EXPECT_EQ(whole[1], 0.0f); // nothing lost, nothing scattered
    EXPECT_EQ(whole[2], 0.0f);
}

// the remembered bytes answer as DirToByte, over repeats, more normals than the memo holds,
// random directions and the zeros, NaNs and infinities a trace should never give
TEST(ImpactBytes, AnswerAsDirToByteWhateverCameBefore)
{
    std::mt19937 rng(771);
    std::uniform_real_distribution<float> unit(-1.f, 1.f);
    std::vector<std::array<float, 3>> normals = {
        {0, 0, 1},       {0, 0, -1},  {1, 0, 0},        {-1, 0, 0},
        {0, 1, 0},       {0, -1, 0},  {0, 0, 0},        {-0.0f, 0, 1},
        {0.6f, 0, 0.8f}, {NAN, 0, 1}, {INFINITY, 0, 0}, {0.70710677f, 0.70710677f, 0}};
    for (int i = 0; i < 200; i++)
        normals.push_back({unit(rng), unit(rng), unit(rng)});
    for (int i = 0; i < 20000; i++)
    {
        // mostly a recent one again, now and then any of them
        const size_t pick = i % 5 ? rng() % 12 : rng() % normals.size();
        const float* normal = normals[pick].data();
        ASSERT_EQ(G_ImpactDirByte(normal), DirToByte(normal)) << "step " << i << " normal " << pick;
    }
    // worked by hand: straight up is the byte of (0, 0, 1) in the table of normals
    const vec3_t up = {0, 0, 1};
    vec3_t back;
    ByteToDir(G_ImpactDirByte(up), back);
    EXPECT_FLOAT_EQ(back[2], 1.f);
}

} // namespace
