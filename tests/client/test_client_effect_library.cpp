// The smoke grenade's cloud, a gibbed player's pieces and decals, the lost hat and the
// spotlight, in the recording host. Every random draw answers 24576 (r = 0.750023).
#include <climits>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "bg_characters.h"
#include "cg_impacts.h"
#include "cg_players.h"
#include "effects_host.h"
#include "k_math.h"

namespace
{

// Calls the smoke cloud, gib, hat and spotlight routines directly and compares what they leave in
// the recording host and in the local entity list with numbers worked out by hand. The base
// fixture resets the global client state, swaps the random source for a constant and builds a
// world of boxes. The derived fixtures add a cloud, a player with tagged gib models, or a lamp
// entity. No frame is run: a test calls the routine and then reads the sprites, polygons, lights,
// coronas, decals or local entities it produced.
int fixedRand(void)
{
    return 24576;
}

// Only the x and z extents vary; y spans -2048 to 2048, so anything near y = 0 meets the box as if
// it were endless sideways.
HostBrush box(float x0, float x1, float z0, float z1)
{
    const float mins[3] = {x0, -2048, z0}, maxs[3] = {x1, 2048, z1};
    return HostBoxBrush(mins, maxs, 1);
}

class EffectLibraryTest : public ::testing::Test
{
  protected:
    FxHost host;
    snapshot_t snap;

    // The routines work on globals, so everything is zeroed before a value is set; a memset placed
    // later would wipe the pointers and settings below. The effects are initialised once the clock
    // and the random source are in place.
    void SetUp() override
    {
        std::memset(&cg, 0, sizeof(cg));
        std::memset(&cgs, 0, sizeof(cgs));
        std::memset(&snap, 0, sizeof(snap));
        std::memset(cg_entities, 0, sizeof(centity_t) * MAX_GENTITIES);
        CG_SetEffectRandom(fixedRand);
        vkrSmokeNewBBox = 0;
        cg_blood.integer = 1;
        cg_bloodTime.integer = 120;
        cg_markTime.integer = 20000;
        cg.snap = &snap;
        // The zeroed state leaves this pointer null, so it is aimed at the one view definition
        // that the next lines fill in.
        cg.refdef_current = &cg.refdef;
        VectorSet(cg.refdef.vieworg, 0, -200, 64);
        AxisClear(cg.refdef.viewaxis);
        cg.refdef.fov_x = 90;
        cg.time = 1000;
        CG_InitEffects();
        world({});
    }
    // Hands the random source back, so that the constant draw does not carry over into tests that
    // run later in the same process.
    void TearDown() override { CG_SetEffectRandom(nullptr); }

    // a floor under z = 0 and the given brushes
    void world(const std::vector<HostBrush>& brushes)
    {
        host.world.clear();
        host.world.brushes().push_back(box(-4096, 4096, -64, 0));
        for (const HostBrush& b : brushes)
            host.world.brushes().push_back(b);
        // Built after the loop because its brush count has to cover the floor and the extra boxes
        // alike. A later call clears the whole world, so a test can replace the bare floor from
        // SetUp with its own.
        HostModel model;
        model.numBrushes = (int)host.world.brushes().size();
        for (int i = 0; i < 3; i++)
        {
            model.mins[i] = -16384;
            model.maxs[i] = 16384;
        }
        host.world.models().push_back(model);
    }
    static int localEntities(leType_t type)
    {
        int n = 0;
        // The active list is a ring closed by a sentinel, so the walk ends on the sentinel's
        // address and not on null.
        for (localEntity_t* le = cg_activeLocalEntities.next; le != &cg_activeLocalEntities;
             le = le->next)
            n += le->leType == type;
        return n;
    }
};

// --- the smoke cloud

class SmokeCloudTest : public EffectLibraryTest
{
  protected:
    qhandle_t shaders[4] = {11, 12, 13, 14};
    vec3_t origin = {100, 0, 300};
    vec3_t forward = {1, 0, 0};
    // This colour is handed to the drawing call by reference and carried from one cloudAt call to
    // the next, as it would be from frame to frame; a test that needs a fixed shade sets it first.
    vec3_t cached = {0, 0, 0};

    // The cloud starts at time 0, so the age passed in is also the current time. The result is a
    // copy, which keeps an earlier cloud intact when the next call clears the scene.
    std::vector<refEntity_t> cloudAt(int age)
    {
        host.clearScene();
        VKR_CG_SmokeGrenadeExtended(nullptr, age, 0, kfalse, origin, forward, cached, shaders);
        return host.entities;
    }
};

TEST_F(SmokeCloudTest, TwoFramesAtOneTimeDrawTheSameCloud)
{
    const std::vector<refEntity_t> first = cloudAt(10000);
    ASSERT_EQ(22u, first.size()); // 4 lobes of 3 sprites and a ring of 10
    const std::vector<refEntity_t> second = cloudAt(10000);
    ASSERT_EQ(first.size(), second.size());
    // Position, size, turn and shader must repeat exactly. Colour is left out, since the cached
    // colour moves towards the light with each call and the second cloud may differ in shade.
    for (size_t i = 0; i < first.size(); i++)
    {
        EXPECT_EQ(0, std::memcmp(first[i].origin, second[i].origin, sizeof(vec3_t))) << i;
        EXPECT_EQ(first[i].radius, second[i].radius) << i;
        EXPECT_EQ(first[i].rotation, second[i].rotation) << i;
        EXPECT_EQ(first[i].customShader, second[i].customShader) << i;
    }
}

// start 0: the core of lobe 0 draws delay (int)(500 x 1/65536) = 0, then rotation
// 180 x -0.89215 + 150 x sqrt(2) x 0.030975; at 10 s t = 2 and the growth is sqrt(2)
TEST_F(SmokeCloudTest, TheFirstLobesCoreWorkedOutByHand)
{
    const std::vector<refEntity_t> sprites = cloudAt(10000);
    ASSERT_FALSE(sprites.empty());
    const refEntity_t& core = sprites[0];
    EXPECT_EQ(RT_SPRITE, core.reType);
    EXPECT_EQ(11, core.customShader);
    // A base radius of 55 times the growth sqrt(2) gives 77.782. The core sits half a radius above
    // the origin, which is the 38.891 added to 300 below.
    EXPECT_NEAR(77.782, core.radius, 1e-3);
    EXPECT_FLOAT_EQ(100, core.origin[0]);
    EXPECT_NEAR(300 + 38.891, core.origin[2], 1e-3);
    EXPECT_NEAR(-154.016, core.rotation, 0.01);
    EXPECT_EQ(255, core.shaderRGBA[3]);

    // 30 s: t = 6 leaves half the opacity; after 35.5 s nothing is left
    EXPECT_EQ(127, cloudAt(30000)[0].shaderRGBA[3]);
    EXPECT_TRUE(cloudAt(36000).empty());
    // a start further back than an int difference holds is long gone, too
    host.clearScene();
    // The age here is 1000000000 + 2147483648 = 3147483648 ms, past INT_MAX, so an int subtraction
    // would overflow and could turn a very old cloud into one with a negative age.
    VKR_CG_SmokeGrenadeExtended(nullptr, 1000000000, INT_MIN, kfalse, origin, forward, cached,
                                shaders);
    EXPECT_TRUE(host.entities.empty());
}

// The box encloses the whole cloud, so no sample point sees light. The sprites then show the
// cached colour times 204: 0.5 gives 102, 0.25 gives 51 and 1 gives 204, and the cached value
// itself must stay put.
TEST_F(SmokeCloudTest, PointsInsideWallsTakeTheCloudsOwnColourAndDoNotCount)
{
    world({box(-2000, 2000, 0, 2000)});
    VectorSet(cached, 0.5f, 0.25f, 1);
    const std::vector<refEntity_t> sprites = cloudAt(10000);
    for (const refEntity_t& s : sprites)
    {
        EXPECT_EQ(102, s.shaderRGBA[0]);
        EXPECT_EQ(51, s.shaderRGBA[1]);
        EXPECT_EQ(204, s.shaderRGBA[2]);
    }
    EXPECT_FLOAT_EQ(0.5f, cached[0]);
}

TEST_F(SmokeCloudTest, TheColourMovesATenthTowardsTheLightEachFrame)
{
    // without a grid a point is lit 96 + 48 of 255
    const float light = 144.0f / 255;
    const std::vector<refEntity_t> sprites = cloudAt(10000);
    // The cached colour starts at 0, so the first frame shows half of the light: 144 / 255 / 2 x
    // 204 = 57.6, stored as 57.
    EXPECT_EQ((int)(light / 2 * 204), sprites[0].shaderRGBA[0]);
    EXPECT_NEAR(0.1 * light, cached[0], 1e-5);
}

// With the clock at 1000, the first grenade started 500 ms ago and is stopped by the missing light
// grid; the second starts 4 s in the future.
TEST_F(SmokeCloudTest, AGrenadeWithoutALightGridOrBeforeItsStartDrawsNothing)
{
    centity_t* cent = &cg_entities[40];
    cent->currentState.time = 500;
    VKR_CG_DrawSmokeGrenade(cent);
    cent->currentState.time = 5000;
    VKR_CG_DrawSmokeGrenade(cent);
    EXPECT_TRUE(host.entities.empty());
}

// --- gibs and the hat

class GibTest : public EffectLibraryTest
{
  protected:
    bg_character_t character;
    centity_t* cent;
    vec3_t playerOrigin = {100, 0, 30};
    vec3_t gdir = {0, 0, 1};

    // The base set-up has to run first, because it zeroes the entities and client info that are
    // filled in here. Entity 3, client 3 and clientinfo slot 3 must agree, since the character is
    // found through the client number.
    void SetUp() override
    {
        EffectLibraryTest::SetUp();
        std::memset(&character, 0, sizeof(character));
        character.gibModels[0] = 70;
        character.gibModels[1] = 71;
        character.gibModels[2] = 72;
        character.accModels[6] = 80;
        character.accSkins[6] = 81;
        cent = &cg_entities[3];
        cent->currentState.clientNum = 3;
        cent->currentState.number = 3;
        cgs.clientinfo[3].character = &character;
        VectorCopy(playerOrigin, cent->pe.bodyRefEnt.origin);
        AxisClear(cent->pe.bodyRefEnt.axis);
        VectorSet(cent->pe.headRefEnt.origin, 100, 0, 70);
        AxisClear(cent->pe.headRefEnt.axis);
        host.answerTags = true;
        tag("tag_footright", 0, -5, -28);
        tag("tag_footleft", 0, 5, -28);
        // no tag_legright: the third gib model ends the gibs
    }
    // Registers a tag as an offset from the body with an unrotated axis, so a piece's start is the
    // body origin plus the offset: 30 - 28 = 2 for the height of the feet.
    void tag(const char* name, float x, float y, float z)
    {
        orientation_t o;
        std::memset(&o, 0, sizeof(o));
        VectorSet(o.origin, x, y, z);
        AxisClear(o.axis);
        host.tags[name] = o;
    }
};

TEST_F(GibTest, PiecesUpToTheFirstMissingTagFourFloorDecalsAndTheHat)
{
    CG_GibPlayer(cent, playerOrigin, gdir);
    int gibs = 0, hats = 0;
    for (localEntity_t* le = cg_activeLocalEntities.next; le != &cg_activeLocalEntities;
         le = le->next)
    {
        ASSERT_EQ(LE_FRAGMENT, le->leType);
        // Model 80 is the hat's; the list mixes it with the gibs, and it has its own skin and
        // bounce, so it is checked apart.
        if (le->refEntity.hModel == 80)
        {
            hats++;
            EXPECT_EQ(81, le->refEntity.customSkin);
            EXPECT_FLOAT_EQ(0.2f, le->bounceFactor);
            continue;
        }
        gibs++;
        // 20 s and crandom 0.50005 x 5 s
        EXPECT_EQ(1000 + 22500, le->endTime);
        EXPECT_EQ(le->endTime - 1000, le->refEntity.fadeStartTime);
        EXPECT_EQ(LEMT_BLOOD, le->leMarkType);
        EXPECT_EQ(LEBS_BLOOD, le->leBounceSoundType);
        EXPECT_FLOAT_EQ(2, le->refEntity.origin[2]);
        // up: (r + 0.5) x the tag's direction from the body x 75 x 0.5 + 250 + 75
        const double down = -28 / std::sqrt(25.0 + 784);
        // The tag offset (0, -5, -28) has length 28.443, so its downward share is -0.98442 and the
        // speed comes to 1.250023 x -0.98442 x 37.5 + 325, about 278.85 units a second.
        EXPECT_NEAR((0.750023 + 0.5) * down * 37.5 + 325, le->pos.trDelta[2], 1e-3);
    }
    EXPECT_EQ(2, gibs);
    EXPECT_EQ(1, hats);
    // straight down and the three downward probes reach the floor
    ASSERT_EQ(4u, host.decals.size());
    for (const FxDecal& d : host.decals)
    {
        EXPECT_EQ(120000, d.lifeTime);
        // The fade takes a sixteenth of the life: 120 s become 120000 ms, and 120000 >> 4 is 7500.
        EXPECT_EQ(120000 >> 4, d.fadeTime);
        EXPECT_FLOAT_EQ(30, d.projection[3]);
    }
}

TEST_F(GibTest, LateInALongMatchPiecesKeepTheirMillisecondsAndDecalsTheirBloodTime)
{
    // From 2^25 on, a float steps by 4, so 33554433 + 22500 would be rounded if the sum passed
    // through one.
    cg.time = 33554433; // past the whole milliseconds of a float
    cg_bloodTime.integer = 3000000;
    CG_GibPlayer(cent, playerOrigin, gdir);
    int gibs = 0;
    for (localEntity_t* le = cg_activeLocalEntities.next; le != &cg_activeLocalEntities;
         le = le->next)
        if (le->refEntity.hModel != 80)
        {
            gibs++;
            EXPECT_EQ(33554433 + 22500, le->endTime);
        }
    EXPECT_EQ(2, gibs);
    ASSERT_EQ(4u, host.decals.size());
    for (const FxDecal& d : host.decals)
        EXPECT_EQ(INT_MAX, d.lifeTime); // 3,000,000 s do not fit an int of ms
}

TEST_F(GibTest, APlayerBurningAsHeBreaksUpLeavesBurningPieces)
{
    struct Case
    {
        const char* what;
        bool local;
        int start, end; // the burn period sent, around cg.time 1000
        bool burns;
        int gibEnd, hatEnd; // the pieces' burn ends (gibs: fade end + 1 s, hat: end + 4 s)
    } cases[] = {
        {"another player on fire", false, 500, 3000, true, 1000 + 22500 + 1000, 3000 + 4000},
        {"another player whose flames went out", false, 100, 900, false, 0, 0},
        {"the local player, two seconds from his start", true, 500, 0, true, 1000 + 22500 + 1000,
         500 + 2000 + 4000},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Empties the list between cases; otherwise the pieces of the previous case would be
        // counted and checked again.
        CG_InitLocalEntities();
        // Matching the snapshot's client number to entity 3 makes it the local player, whose burn
        // start is read from the predicted state. The other source is left at 0, so reading the
        // wrong one shows up.
        snap.ps.clientNum = c.local ? 3 : 0;
        cg.predictedPlayerState.onFireStart = c.local ? c.start : 0;
        cent->currentState.onFireStart = c.local ? 0 : c.start;
        cent->currentState.onFireEnd = c.local ? 0 : c.end;
        CG_GibPlayer(cent, playerOrigin, gdir);
        int pieces = 0;
        for (localEntity_t* le = cg_activeLocalEntities.next; le != &cg_activeLocalEntities;
             le = le->next)
        {
            pieces++;
            bool hat = le->refEntity.hModel == 80;
            EXPECT_EQ(le->onFireStart, c.burns ? c.start : 0) << hat;
            EXPECT_EQ(le->onFireEnd, c.burns ? (hat ? c.hatEnd : c.gibEnd) : 0) << hat;
        }
        EXPECT_EQ(pieces, 3);
    }
    cg.predictedPlayerState.onFireStart = 0;
}

TEST_F(GibTest, NearTheClockEndTheHatBurnsToTheIntEndAndGibsTakeTheOutOfRangeTime)
{
    cg.time = INT_MAX - 1200;
    snap.ps.clientNum = 0;
    // The burn runs from 300 ms before the clock to 200 ms after it, so the player is on fire; the
    // hat's extra 4000 ms then pass INT_MAX by 3000.
    cent->currentState.onFireStart = INT_MAX - 1500;
    cent->currentState.onFireEnd = INT_MAX - 1000;
    CG_GibPlayer(cent, playerOrigin, gdir);
    int hats = 0, gibs = 0;
    for (localEntity_t* le = cg_activeLocalEntities.next; le != &cg_activeLocalEntities;
         le = le->next)
    {
        if (le->refEntity.hModel == 80)
        {
            hats++;
            EXPECT_EQ(le->onFireEnd, INT_MAX); // 4 s past the sent end, held
            continue;
        }
        gibs++;
        // cg.time + 20 s and more is past the int range: the smallest int
        EXPECT_EQ(le->endTime, INT_MIN);
    }
    EXPECT_EQ(hats, 1);
    EXPECT_EQ(gibs, 2);
}

TEST_F(GibTest, WithoutBloodOnlyTheHatFliesAndTheHatFlagKeepsIt)
{
    cg_blood.integer = 0;
    CG_GibPlayer(cent, playerOrigin, gdir);
    EXPECT_EQ(1, localEntities(LE_FRAGMENT));
    EXPECT_TRUE(host.decals.empty());

    // The hat from the first half is removed, so the zero below can only come from the 0x1000
    // flag.
    CG_InitLocalEntities();
    cent->currentState.eFlags = 0x1000;
    CG_GibPlayer(cent, playerOrigin, gdir);
    EXPECT_EQ(0, localEntities(LE_FRAGMENT));
}

TEST_F(GibTest, AHostRepeatingATagDoesNotLoopForever)
{
    host.answerTags = false; // this host answers every tag with index 0
    CG_GibPlayer(cent, playerOrigin, gdir);
    // The character has three gib models and one hat, so four pieces is the most a terminating
    // walk over the tags can leave.
    EXPECT_LE(localEntities(LE_FRAGMENT), 4);
}

TEST_F(GibTest, AClientNumberOutsideThePlayersIsFatal)
{
    cent->currentState.clientNum = 64;
    EXPECT_THROW(CG_GibPlayer(cent, playerOrigin, gdir), std::runtime_error);
    EXPECT_THROW(CG_LoseHat(cent, gdir), std::runtime_error);
}

// --- the spotlight

class SpotlightTest : public EffectLibraryTest
{
  protected:
    centity_t* lamp;
    vec4_t color = {0.5f, 0.25f, 0.25f, 1};
    vec3_t start = {0, 0, 64};
    vec3_t dir = {1, 0, 0};
    void SetUp() override
    {
        EffectLibraryTest::SetUp();
        lamp = &cg_entities[50];
        lamp->currentState.number = 50;
    }
    // Finds a part of the beam by its shape, vertices per polygon and polygon count, because the
    // host records polygons without names. Null means that no such part was drawn.
    const FxPoly* poly(int vertsPerPoly, int numPolys) const
    {
        for (const FxPoly& p : host.polys)
            if (p.vertsPerPoly == vertsPerPoly && p.numPolys == numPolys)
                return &p;
        return nullptr;
    }
};

TEST_F(SpotlightTest, ABeamIntoNothingReachesItsRangeAndLightsNothing)
{
    // The 8 is the segment count, seen again in the cone's 8 polygons and the cap's 8 corners; the
    // beam has no wall within 300 units.
    CG_Spotlight(lamp, color, start, dir, 8, 300, 4, 10, 0);
    const FxPoly* core = poly(4, 1);
    ASSERT_NE(nullptr, core);
    EXPECT_NEAR(300, core->verts[2].xyz[0], 1e-3);
    EXPECT_NEAR(300, core->verts[3].xyz[0], 1e-3);
    EXPECT_EQ(100, core->verts[0].modulate[0]); // 0.5 x 200
    EXPECT_EQ(200, core->verts[0].modulate[3]);
    EXPECT_EQ(0, core->verts[2].modulate[3]);
    ASSERT_NE(nullptr, poly(4, 8)); // the cone
    ASSERT_NE(nullptr, poly(8, 1)); // the cap of the narrow end
    ASSERT_EQ(1u, host.lights.size());
    EXPECT_FLOAT_EQ(0, host.lights[0].radius);
    EXPECT_TRUE(host.decals.empty());
}

TEST_F(SpotlightTest, ABeamOnAWallStopsThereWithASpotAndALight)
{
    world({box(500, 532, 0, 512)});
    CG_Spotlight(lamp, color, start, dir, 40, 1000, 0, 10, 0);
    const FxPoly* core = poly(4, 1);
    ASSERT_NE(nullptr, core);
    // The wall's face is at x = 500 and the trace stops an eighth of a unit in front of it.
    EXPECT_NEAR(499.875, core->verts[2].xyz[0], 0.01);
    EXPECT_NE(nullptr, poly(4, 19)); // at most 19 segments
    EXPECT_EQ(nullptr, poly(19, 1)); // no cap without a start width
    ASSERT_EQ(1u, host.lights.size());
    EXPECT_NEAR(499.875, host.lights[0].origin[0], 0.01);
    EXPECT_GT(host.lights[0].radius, 0);
    EXPECT_FLOAT_EQ(0.3f, host.lights[0].intensity);
    EXPECT_EQ(1u, host.decals.size());
}

TEST_F(SpotlightTest, TheCoronaShowsToAViewerLookingIntoTheLamp)
{
    // An origin height of 24 plus a view height of 40 puts the eye at 64, level with the lamp and
    // 300 units along its beam.
    VectorSet(snap.ps.origin, 300, 0, 24);
    snap.ps.viewheight = 40;
    CG_Spotlight(lamp, color, start, dir, 8, 300, 4, 10, 0);
    ASSERT_EQ(1u, host.coronas.size());
    EXPECT_EQ(1, host.coronas[0].visible);
    EXPECT_NEAR(512.0 / 300, host.coronas[0].scale, 1e-4);
    EXPECT_EQ(50, host.coronas[0].id);
    // the beam colour: each channel raised by its share of the brightest
    EXPECT_FLOAT_EQ(1.5f, host.coronas[0].r);
    EXPECT_FLOAT_EQ(0.75f, host.coronas[0].g);

    host.clearScene();
    // Behind the lamp the corona is still sent, but marked invisible with scale 0.
    VectorSet(snap.ps.origin, -300, 0, 24);
    CG_Spotlight(lamp, color, start, dir, 8, 300, 4, 10, 0);
    ASSERT_EQ(1u, host.coronas.size());
    EXPECT_EQ(0, host.coronas[0].visible);
    EXPECT_FLOAT_EQ(0, host.coronas[0].scale);
}

TEST_F(SpotlightTest, ABlackLampStaysFinite)
{
    VectorSet(snap.ps.origin, 300, 0, 24);
    snap.ps.viewheight = 40;
    // With all channels 0 the share of the brightest would be 0 / 0, and the corona's colour must
    // not become NaN from it.
    vec4_t black = {0, 0, 0, 1};
    CG_Spotlight(lamp, black, start, dir, 0, 300, 4, 10, 0);
    ASSERT_EQ(1u, host.coronas.size());
    EXPECT_TRUE(std::isfinite(host.coronas[0].r));
    EXPECT_FLOAT_EQ(0, host.coronas[0].r);
    EXPECT_EQ(nullptr, poly(4, 0)); // no segments, no cone
}

} // namespace
