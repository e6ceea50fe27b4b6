// The client's replay of hitscan shots in the recording host, with walls of chosen materials
// standing across the x axis: which entries and exit holes one bullet, a shotgun pattern and
// the local player's predicted shot hand to the renderers. The host's traces stop 0.125
// units short of the surface they meet.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "bg_items.h"
#include "bg_weapondefs.h"
#include "cg_bullet_replay.h"
#include "cg_events.h"
#include "cg_weapons.h"
#include "effects_host.h"

extern vmCvar_t cg_predictBullets;

namespace
{

struct Entry
{
    float point[3];
    int source;
    int material; // passed as the damage value
    int predicted;
};

struct Exit
{
    float point[3];
    float normal[3];
    unsigned material;
    int weapon, effect, forceEffect, materialIsType;
};

std::vector<Entry> g_entries;
std::vector<Exit> g_exits;

void recordBullet(vec3_t end, int source, vec3_t normal, int flesh, int victim, int other,
                  float water, int seed, int damage, vec3_t start, int predicted)
{
    (void)normal, (void)flesh, (void)victim, (void)other, (void)water, (void)seed, (void)start;
    g_entries.push_back({{end[0], end[1], end[2]}, source, damage, predicted});
}

void recordWall(int weapon, int effect, vec3_t origin, vec3_t normal, vec3_t direction,
                unsigned flags, int forceEffect, int materialIsType)
{
    (void)direction;
    g_exits.push_back({{origin[0], origin[1], origin[2]},
                       {normal[0], normal[1], normal[2]},
                       flags,
                       weapon,
                       effect,
                       forceEffect,
                       materialIsType});
}

} // namespace

// the module's renderers, recorded where the module calls them itself
extern "C" void __wrap__Z12CG_VKRBulletPfiS_iiifiiS_i(vec3_t end, int source, vec3_t normal,
                                                      int flesh, int victim, int other, float water,
                                                      int seed, int damage, vec3_t start,
                                                      int predicted)
{
    recordBullet(end, source, normal, flesh, victim, other, water, seed, damage, start, predicted);
}

extern "C" void __wrap__Z20CG_VKRMissileHitWalliiPfS_S_jii(int weapon, int effect, vec3_t origin,
                                                           vec3_t normal, vec3_t direction,
                                                           unsigned flags, int forceEffect,
                                                           int materialIsType)
{
    recordWall(weapon, effect, origin, normal, direction, flags, forceEffect, materialIsType);
}

namespace
{

const int kMaterialConcrete = 2; // resistance 1000, thickness scale 24
const int kMaterialMetal = 3;    // resistance 200, thickness scale 32
const int kMaterialNever = 6;    // resistance 9999

// a slab from x0 to x1 across the whole test space, every face of the given material
HostBrush wallBrush(float x0, float x1, int material)
{
    const float mins[3] = {x0, -4096, -4096}, maxs[3] = {x1, 4096, 4096};
    HostBrush brush = HostBoxBrush(mins, maxs, 1);
    for (HostPlane& plane : brush.planes)
        plane.surfaceFlags = BG_SurfaceType2Flag(material);
    return brush;
}

float lateral(const float* p, float y0, float z0)
{
    return std::sqrt((p[1] - y0) * (p[1] - y0) + (p[2] - z0) * (p[2] - z0));
}

class BulletReplayTest : public ::testing::Test
{
  protected:
    FxHost host;
    snapshot_t snap;
    vkr_shotgunPrediction_t ctx;

    void SetUp() override
    {
        std::memset(&cg, 0, sizeof(cg));
        std::memset(&cgs, 0, sizeof(cgs));
        std::memset(&snap, 0, sizeof(snap));
        std::memset(weaponDef, 0, sizeof(weaponDef));
        cg.snap = &snap;
        cgs.maxclients = 64;
        cg_predictBullets.integer = 1;
        g_entries.clear();
        g_exits.clear();
        host.world.clear();
        ctx.localClient = 0;
        ctx.maxClients = 64;
        ctx.predictBullets = 1;
        ctx.weapons = weaponDef;
        ctx.trace = CG_Trace;
        ctx.bullet = recordBullet;
        ctx.wall = recordWall;
    }

    void walls(const std::vector<HostBrush>& brushes)
    {
        host.world.clear();
        for (const HostBrush& b : brushes)
            host.world.brushes().push_back(b);
        HostModel model;
        model.numBrushes = (int)brushes.size();
        for (int i = 0; i < 3; i++)
        {
            model.mins[i] = -16384;
            model.maxs[i] = 16384;
        }
        host.world.models().push_back(model);
    }

    static void weapon(int number, const char* calibre, int energy)
    {
        std::strncpy(weaponDef[number].caliberClass, calibre, 63);
        weaponDef[number].penetration = energy;
    }

    void fireAlongX(int weaponNumber, int energy, int wallsLeft, int seed)
    {
        const vec3_t start = {0, 0, 64};
        vec3_t end = {8192, 0, 64};
        VKR_CG_BulletFireExtended(&ctx, 5, weaponNumber, start, end, energy, wallsLeft, seed);
    }
};

// a 16-unit concrete wall, then a wall nothing passes
TEST_F(BulletReplayTest, HeavyRoundPassesConcreteWhereOtherCalibresStop)
{
    walls({wallBrush(100, 116, kMaterialConcrete), wallBrush(300, 332, kMaterialNever)});
    struct Case
    {
        const char* calibre;
        int energy;
        size_t entries, exits;
    } cases[] = {
        {"50BMG", 3000, 2, 1},
        {"338lapua", 3000, 2, 1}, // the calibre is compared without case
        {"9MM", 3000, 1, 0},
        // 1000 x (1 + 16/24) takes 1666.7 of the energy: nothing is left
        {"50BMG", 1600, 1, 0},
        // a shot without energy ends at its entry rather than on a number that is none
        {"50BMG", 0, 1, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.calibre) + " " + std::to_string(c.energy));
        g_entries.clear();
        g_exits.clear();
        weapon(40, c.calibre, c.energy);
        fireAlongX(40, c.energy, 4, 0);
        ASSERT_EQ(c.entries, g_entries.size());
        ASSERT_EQ(c.exits, g_exits.size());
        EXPECT_FLOAT_EQ(99.875f, g_entries[0].point[0]);
        EXPECT_EQ(kMaterialConcrete, g_entries[0].material);
        EXPECT_EQ(5, g_entries[0].source);
        EXPECT_EQ(1, g_entries[0].predicted);
    }
}

TEST_F(BulletReplayTest, ExitHoleAndDeflectedSecondEntryOfAHeavyRound)
{
    walls({wallBrush(100, 116, kMaterialConcrete), wallBrush(300, 332, kMaterialNever)});
    weapon(40, "50BMG", 3000);
    fireAlongX(40, 3000, 4, 0);
    ASSERT_EQ(2u, g_entries.size());
    ASSERT_EQ(1u, g_exits.size());
    // the far side is found at 299.875 and snapped to 299; the face seen from there, 116.125,
    // is snapped back towards it
    const Exit& hole = g_exits[0];
    EXPECT_FLOAT_EQ(117, hole.point[0]);
    EXPECT_FLOAT_EQ(0, lateral(hole.point, 0, 64));
    EXPECT_FLOAT_EQ(1, hole.normal[0]);
    EXPECT_EQ(3, hole.weapon);
    EXPECT_EQ(1, hole.effect);
    EXPECT_EQ((unsigned)kMaterialConcrete, hole.material);
    EXPECT_EQ(1, hole.materialIsType);
    EXPECT_EQ(1, hole.forceEffect); // the world's wall

    // 17.125 units of concrete leave 3000 - 1000 x (1 + 17.125 / 24) = 1286.46, retained
    // 0.42882; the local seed (4 x 11 + 0) draws radius sqrt(0.37202) and the end moves
    // 2 x 1270 x 0.57118 x 0.60994 = 884.87 off the line; from the hole at 117 to 299.875
    // that is 884.87 x 182.875 / 8075 off
    const Entry& second = g_entries[1];
    EXPECT_FLOAT_EQ(299.875f, second.point[0]);
    EXPECT_NEAR(20.040, lateral(second.point, 0, 64), 0.01);
    EXPECT_EQ(kMaterialNever, second.material);
}

TEST_F(BulletReplayTest, NoRoundPassesAWallOfTheNeverPiercedRows)
{
    for (int material : {6, 7, 31, 32})
    {
        SCOPED_TRACE(material);
        g_entries.clear();
        g_exits.clear();
        walls({wallBrush(100, 101, material), wallBrush(300, 332, kMaterialMetal)});
        weapon(40, "50BMG", 100000);
        fireAlongX(40, 100000, 4, 0);
        EXPECT_EQ(1u, g_entries.size());
        EXPECT_TRUE(g_exits.empty());
    }
}

// the full energy meets every wall: three thin metal walls each take 250 of 400
TEST_F(BulletReplayTest, EveryWallOfAChainIsWeighedAgainstTheFullEnergy)
{
    walls({wallBrush(100, 108, kMaterialMetal), wallBrush(200, 208, kMaterialMetal),
           wallBrush(300, 308, kMaterialMetal), wallBrush(400, 432, kMaterialNever)});
    weapon(40, "9MM", 400);
    fireAlongX(40, 400, 4, 0);
    EXPECT_EQ(4u, g_entries.size());
    EXPECT_EQ(3u, g_exits.size());
}

// a body ends the replay without a drawing: the server's flesh event draws it
TEST_F(BulletReplayTest, AHitOnAPlayerDrawsNothing)
{
    walls({wallBrush(100, 116, kMaterialMetal)});
    ctx.trace = [](trace_t* result, const vec3_t start, const vec3_t, const vec3_t,
                   const vec3_t end, int, int)
    {
        std::memset(result, 0, sizeof(*result));
        result->fraction = 0.01f;
        result->entityNum = 7;
        VectorCopy(start, result->endpos);
        (void)end;
    };
    weapon(40, "50BMG", 3000);
    fireAlongX(40, 3000, 4, 0);
    EXPECT_TRUE(g_entries.empty());
    EXPECT_TRUE(g_exits.empty());
}

class PelletReplayTest : public BulletReplayTest
{
  protected:
    void SetUp() override
    {
        BulletReplayTest::SetUp();
        // three thin metal walls: 1000 - 200 x (1 + 8/32) leaves 750 behind each
        walls({wallBrush(100, 108, kMaterialMetal), wallBrush(300, 308, kMaterialMetal),
               wallBrush(500, 508, kMaterialMetal)});
        weapon(48, "12GA", 1000);
    }
    void pattern(int seed, int source, int force)
    {
        const vec3_t start = {0, 0, 64}, direction = {3, 0, 0};
        VKR_CG_ShotgunPattern(&ctx, start, direction, seed, source, force);
    }
};

TEST_F(PelletReplayTest, APelletPiercesOneWallAndNeverASecond)
{
    pattern(7, 5, 0);
    ASSERT_EQ(18u, g_entries.size());
    ASSERT_EQ(9u, g_exits.size());
    for (size_t i = 0; i < g_entries.size(); i++)
        EXPECT_FLOAT_EQ(i % 2 ? 299.875f : 99.875f, g_entries[i].point[0]);
    for (const Exit& hole : g_exits)
        EXPECT_FLOAT_EQ(109, hole.point[0]);
    // the first pellet of seed 7: radius sqrt(0.37738), 115 x 0.61431 off at 8192 units (the
    // server's pellet disc), so 0.86130 off at 99.875
    EXPECT_NEAR(0.86130, lateral(g_entries[0].point, 0, 64), 0.001);
}

TEST_F(PelletReplayTest, TheSameSeedDrawsTheSameHoles)
{
    pattern(7, 5, 0);
    const std::vector<Entry> entries = g_entries;
    const std::vector<Exit> exits = g_exits;
    g_entries.clear();
    g_exits.clear();
    pattern(7, 5, 0);
    ASSERT_EQ(entries.size(), g_entries.size());
    ASSERT_EQ(exits.size(), g_exits.size());
    for (size_t i = 0; i < entries.size(); i++)
        EXPECT_EQ(0, std::memcmp(entries[i].point, g_entries[i].point, sizeof(vec3_t)));
    for (size_t i = 0; i < exits.size(); i++)
        EXPECT_EQ(0, std::memcmp(exits[i].point, g_exits[i].point, sizeof(vec3_t)));

    g_entries.clear();
    pattern(8, 5, 0);
    EXPECT_NE(0, std::memcmp(entries[0].point, g_entries[0].point, sizeof(vec3_t)));
}

TEST_F(PelletReplayTest, TheLocalShootersPredictedPatternIsNotDrawnAgain)
{
    struct Case
    {
        int source, predict, force;
        bool drawn;
    } cases[] = {
        {0, 1, 0, false},
        {0, 1, 1, true},
        {0, 0, 0, true},
        {5, 1, 0, true},
    };
    for (const Case& c : cases)
    {
        g_entries.clear();
        ctx.predictBullets = c.predict;
        pattern(7, c.source, c.force);
        EXPECT_EQ(c.drawn, !g_entries.empty()) << c.source << " " << c.predict << " " << c.force;
    }
}

// the server's pattern event, replayed by the module for another shooter and not for the
// local one who predicted it
TEST_F(PelletReplayTest, ShotgunEventReplaysOtherShootersOnly)
{
    snap.ps.clientNum = 0;
    entityState_t event;
    std::memset(&event, 0, sizeof(event));
    VectorSet(event.pos.trBase, 0, 0, 64);
    VectorSet(event.origin2, 1, 0, 0);
    event.eventParm = 7;
    event.otherEntityNum = 0;
    CG_VKRShotgunFire(&event);
    EXPECT_TRUE(g_entries.empty());

    event.otherEntityNum = 3;
    CG_VKRShotgunFire(&event);
    ASSERT_EQ(18u, g_entries.size());
    EXPECT_NEAR(0.86130, lateral(g_entries[0].point, 0, 64), 0.001);
    ASSERT_EQ(9u, g_exits.size());
    EXPECT_EQ(1, g_exits[0].materialIsType);
}

TEST_F(PelletReplayTest, ShotgunEventOfTheEntityHandlerDrawsThePattern)
{
    snap.ps.clientNum = 0;
    centity_t cent;
    std::memset(&cent, 0, sizeof(cent));
    cent.currentState.event = EV_VKR_SHOTGUN;
    VectorSet(cent.currentState.pos.trBase, 0, 0, 64);
    VectorSet(cent.currentState.origin2, 1, 0, 0);
    cent.currentState.eventParm = 7;
    cent.currentState.otherEntityNum = 3;
    vec3_t position = {0, 0, 0};
    CG_EntityEvent(&cent, position);
    EXPECT_EQ(18u, g_entries.size());
}

class PredictedFireTest : public BulletReplayTest
{
  protected:
    centity_t cent;
    void SetUp() override
    {
        BulletReplayTest::SetUp();
        std::memset(&cent, 0, sizeof(cent));
        cent.currentState.clientNum = 0;
        cg.predictedPlayerState.viewheight = 40;
        cg.predictedPlayerState.stats[7] = 1234;
        // the aim offsets at rest
        cg.predictedPlayerState.holdable[5] = 2000;
        cg.predictedPlayerState.holdable[6] = 2000;
        weapon(37, "308WIN", 500);
        weaponDef[37].scoped = 2.0f;
        cent.currentState.weapon = 37;
    }
};

// muzzle (0, 0, 40 - 8) moved 4 forward and 8 up: the shot starts at (4, 0, 40)
TEST_F(PredictedFireTest, ScopedShotReachesFurtherWithoutScatterOnlyWithTheScopeUp)
{
    walls({wallBrush(10000, 10032, kMaterialNever)});
    cg.predictedPlayerState.stats[STAT_XP] = 0x4;
    snap.ps.stats[STAT_XP] = 0x4;
    CG_PredictedFire(&cent);
    ASSERT_EQ(1u, g_entries.size());
    EXPECT_FLOAT_EQ(9999.875f, g_entries[0].point[0]);
    EXPECT_FLOAT_EQ(0, g_entries[0].point[1]);
    EXPECT_FLOAT_EQ(40, g_entries[0].point[2]);
    EXPECT_EQ(0, g_entries[0].source);

    // without the scope in the snapshot the shot is 8192 units long
    g_entries.clear();
    snap.ps.stats[STAT_XP] = 0;
    CG_PredictedFire(&cent);
    EXPECT_TRUE(g_entries.empty());
}

// without the scope bit the spread becomes 1200: 1200 x 1.27 x radius off at 8192 units
TEST_F(PredictedFireTest, ScopedShotWithoutTheScopeScattersWide)
{
    walls({wallBrush(4100, 4132, kMaterialNever)});
    cg.predictedPlayerState.stats[STAT_XP] = 0x4; // aiming: no sway
    CG_PredictedFire(&cent);
    ASSERT_EQ(1u, g_entries.size());
    // seed 1234 draws radius sqrt(0.52409); at 4096 of 8192 units the shot is half as far off
    EXPECT_NEAR(1200 * 1.27 * 0.72394 * 0.5, lateral(g_entries[0].point, 0, 40), 0.05);
}

// the local player's fire event draws the shot at once, unless prediction is off
TEST_F(PredictedFireTest, TheLocalPlayersFireEventPredictsTheShot)
{
    walls({wallBrush(10000, 10032, kMaterialNever)});
    cg.predictedPlayerState.stats[STAT_XP] = 0x4;
    snap.ps.stats[STAT_XP] = 0x4;
    cent.currentState.number = 0;
    CG_FireWeapon(&cent);
    ASSERT_EQ(1u, g_entries.size());
    EXPECT_FLOAT_EQ(9999.875f, g_entries[0].point[0]);

    g_entries.clear();
    cg_predictBullets.integer = 0;
    CG_FireWeapon(&cent);
    EXPECT_TRUE(g_entries.empty());
}

TEST_F(PredictedFireTest, ThrownAndMeleeWeaponsAreNotReplayed)
{
    walls({wallBrush(100, 116, kMaterialNever)});
    for (int w : {1, 4, 9, 15, 30})
    {
        weapon(w, "50BMG", 3000);
        cent.currentState.weapon = w;
        CG_PredictedFire(&cent);
        EXPECT_TRUE(g_entries.empty()) << w;
    }
}

TEST_F(PredictedFireTest, APelletWeaponFiresNinePelletsOfWeapon48)
{
    walls({wallBrush(100, 116, kMaterialNever)});
    weapon(48, "12GA", 1000);
    weapon(38, "12GA", 0);
    weaponDef[38].pelletCount = 9;
    cent.currentState.weapon = 38;
    CG_PredictedFire(&cent);
    EXPECT_EQ(9u, g_entries.size());
    EXPECT_TRUE(g_exits.empty());
}

} // namespace
