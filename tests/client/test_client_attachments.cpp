// Entities placed by other entities, in the recording host: followers of a path mover, riders
// of a parent's tag, a tank's mounted gun and the supply cabinets. Tags are answered from a
// table of the test's making, so every place below is worked out by hand.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

#include "bg_splines.h"
#include "cg_attachments.h"
#include "cg_players.h"
#include "effects_host.h"
#include "k_math.h"

namespace
{

orientation_t tagAt(float x, float y, float z)
{
    orientation_t tag;
    std::memset(&tag, 0, sizeof(tag));
    VectorSet(tag.origin, x, y, z);
    AxisClear(tag.axis);
    return tag;
}

float degrees(float d)
{
    return d * (float)M_PI / 180.0f;
}

void expectAt(const float* v, float x, float y, float z, const char* what)
{
    EXPECT_NEAR(v[0], x, 0.01f) << what;
    EXPECT_NEAR(v[1], y, 0.01f) << what;
    EXPECT_NEAR(v[2], z, 0.01f) << what;
}

class AttachmentsTest : public ::testing::Test
{
  protected:
    FxHost host;
    snapshot_t snap;

    void SetUp() override
    {
        std::memset(&cg, 0, sizeof(cg));
        std::memset(&cgs, 0, sizeof(cgs));
        std::memset(&snap, 0, sizeof(snap));
        std::memset(cg_entities, 0, sizeof(centity_t) * MAX_GENTITIES);
        BG_ClearSplinePaths();
        cg.snap = &snap;
        cg.refdef_current = &cg.refdef;
        cg.time = 1500;
        cg.clientFrame = 7;
        host.answerTags = true;
        cgs.gameModels[3] = 903;
        cgs.gameModels[4] = 904;
    }
    void TearDown() override { BG_ClearSplinePaths(); }

    // a valid entity of the snapshot, drawn by the general-model handler unless told otherwise
    centity_t* entity(int number, int type = ET_GENERAL)
    {
        centity_t* cent = &cg_entities[number];
        cent->currentValid = ktrue;
        cent->currentState.number = number;
        cent->currentState.eType = type;
        cent->currentState.modelindex = 3;
        cent->currentState.pos.trType = TR_STATIONARY;
        cent->currentState.apos.trType = TR_STATIONARY;
        return cent;
    }

    // a straight path of 16 segments of 10 units along x from the origin: spline number 1
    static void straightPath()
    {
        splinePath_t* path = &splinePaths[0];
        std::memset(path, 0, sizeof(*path));
        for (int i = 0; i < MAX_SPLINE_SEGMENTS; i++)
        {
            VectorSet(path->segments[i].start, 10.0f * (float)i, 0, 0);
            VectorSet(path->segments[i].v_norm, 1, 0, 0);
            path->segments[i].length = 10;
        }
        path->length = 160;
        numSplinePaths = 1;
    }

    // a mover running the path from 1000 ms for one second, and a follower linked to it
    centity_t* pathFollower(int splineNumber, float radius)
    {
        straightPath();
        centity_t* mover = entity(200, ET_MOVER);
        mover->currentState.pos.trType = VKR_TAG_LINEAR_PATH;
        mover->currentState.pos.trTime = 1000;
        mover->currentState.pos.trDuration = 1000;
        mover->currentState.effect2Time = splineNumber;
        centity_t* follower = entity(201);
        follower->currentState.eFlags = CG_EF_PATH_LINK;
        follower->currentState.torsoAnim = 200;
        follower->currentState.angles2[0] = radius;
        return follower;
    }
};

// --- path followers

TEST_F(AttachmentsTest, FollowerStandsOnThePathWhereItsMoverIs)
{
    struct Case
    {
        int time, spline;
        float x;
    } cases[] = {
        {1250, 1, 40},   // a quarter of the way: segment 4 from its start
        {1500, 1, 80},   // half way
        {1275, 1, 44},   // segment 4 and 4 tenths of it
        {1250, -1, 120}, // the path run backwards: three quarters of the way
        {5000, 1, 160},  // past the end: the last segment's full length
        {500, 1, 0},     // before the start: the first point
    };
    for (const Case& c : cases)
    {
        centity_t* follower = pathFollower(c.spline, 0);
        cg.time = c.time;
        cg.clientFrame++;
        ASSERT_TRUE(CG_AddCEntity_Filter(follower)) << c.time;
        expectAt(follower->lerpOrigin, c.x, 0, 0, "on the path");
        expectAt(follower->lerpAngles, 0, 0, 0, "no radius, no turn");
        EXPECT_TRUE(follower->moving);
        EXPECT_EQ(follower->processedFrame, cg.clientFrame);
    }
    // a mover that started further back than an int difference holds: long past the end
    centity_t* follower = pathFollower(1, 0);
    cg_entities[200].currentState.pos.trTime = INT_MIN + 10;
    cg.time = 1500;
    cg.clientFrame++;
    ASSERT_TRUE(CG_AddCEntity_Filter(follower));
    expectAt(follower->lerpOrigin, 160, 0, 0, "a start past the int range");
}

TEST_F(AttachmentsTest, FollowerWithARadiusLooksAtAPointThatFarAlongThePath)
{
    centity_t* follower = pathFollower(1, 20);
    ASSERT_TRUE(CG_AddCEntity_Filter(follower));
    expectAt(follower->lerpOrigin, 80, 0, 0, "on the path");
    EXPECT_NEAR(Distance(follower->origin2, follower->lerpOrigin), 20, 0.01f);
    EXPECT_NEAR(follower->origin2[1], 0, 0.01f);
}

TEST_F(AttachmentsTest, FollowerOfAFollowerTakesItsParentsPointAhead)
{
    centity_t* first = pathFollower(1, 0);
    centity_t* second = entity(202);
    second->currentState.eFlags = CG_EF_PATH_LINK;
    second->currentState.torsoAnim = first->currentState.number;
    // the second is drawn first: its parent is placed for it
    ASSERT_TRUE(CG_AddCEntity_Filter(second));
    expectAt(second->lerpOrigin, 80, 0, 0, "behind the first");
    EXPECT_EQ(first->processedFrame, cg.clientFrame);
    EXPECT_EQ(host.entities.size(), 2u);
}

TEST_F(AttachmentsTest, FollowerOfAStandingParentKeepsItsOwnPlace)
{
    centity_t* follower = pathFollower(1, 0);
    cg_entities[200].currentState.pos.trType = TR_STATIONARY;
    VectorSet(follower->currentState.pos.trBase, 5, 6, 7);
    VectorSet(follower->currentState.apos.trBase, 0, 45, 0);
    ASSERT_TRUE(CG_AddCEntity_Filter(follower));
    expectAt(follower->lerpOrigin, 5, 6, 7, "own place");
    expectAt(follower->lerpAngles, 0, 45, 0, "own angles");
    EXPECT_FALSE(follower->moving);
}

TEST_F(AttachmentsTest, FollowerWithoutAPlaceableParentIsNotDrawn)
{
    struct Case
    {
        int parent, spline;
        bool parentValid;
    } cases[] = {
        {200, 1, false},                 // the parent is not in the snapshot
        {200, 9, true},                  // the parent's path does not exist
        {5000, 1, true},                 // the parent number is outside the table
        {-3, 1, true},   {201, 1, true}, // its own parent
    };
    for (const Case& c : cases)
    {
        centity_t* follower = pathFollower(c.spline, 0);
        cg_entities[200].currentValid = c.parentValid ? ktrue : kfalse;
        follower->currentState.torsoAnim = c.parent;
        host.clearScene();
        cg.clientFrame++;
        EXPECT_FALSE(CG_AddCEntity_Filter(follower)) << c.parent;
        EXPECT_TRUE(host.entities.empty()) << c.parent;
    }
}

TEST_F(AttachmentsTest, TwoFollowersLinkedToEachOtherAreNotDrawnAndDoNotRecurseForever)
{
    centity_t* a = entity(300);
    centity_t* b = entity(301);
    a->currentState.eFlags = b->currentState.eFlags = CG_EF_PATH_LINK;
    a->currentState.torsoAnim = 301;
    b->currentState.torsoAnim = 300;
    EXPECT_FALSE(CG_AddCEntity_Filter(a));
    EXPECT_TRUE(host.entities.empty());
}

TEST_F(AttachmentsTest, PathMoverCarriesWhatStandsOnItByItsMoveAlongThePath)
{
    centity_t* follower = pathFollower(1, 0);
    follower->currentState.eType = ET_MOVER;
    cg.time = 1600;
    vec3_t in = {1, 2, 3}, out, deltaAngles;
    CG_AdjustPositionForMover(in, 201, 1250, 1500, out, deltaAngles);
    expectAt(out, 41, 2, 3, "moved 40 along x");
    expectAt(deltaAngles, 0, 0, 0, "no turn");
    // the mover is left where it stands now
    expectAt(follower->lerpOrigin, 96, 0, 0, "restored to the present");
}

// --- tag riders

class TagRiderTest : public AttachmentsTest
{
  protected:
    centity_t* parent;
    centity_t* rider;

    void SetUp() override
    {
        AttachmentsTest::SetUp();
        host.tags["tag_turret"] = tagAt(10, 0, 5);
        parent = entity(100);
        VectorSet(parent->currentState.pos.trBase, 100, 0, 0);
        VectorSet(parent->currentState.apos.trBase, 0, 90, 0);
        rider = entity(101);
        rider->currentState.modelindex = 4;
        rider->currentState.eFlags = CG_EF_TAGCONNECT;
        rider->tagParent = 100;
        std::strcpy(rider->tagName, "tag_turret");
    }
};

TEST_F(TagRiderTest, RiderSitsOnItsParentsTagTurnedWithTheParent)
{
    ASSERT_TRUE(CG_AddCEntity_Filter(rider));
    // the parent is drawn first, then the rider on the parent's kept model
    ASSERT_EQ(host.entities.size(), 2u);
    EXPECT_EQ(host.entities[0].hModel, 903);
    EXPECT_EQ(host.entities[1].hModel, 904);
    // turned 90 degrees, the tag's 10 units forward lie along y
    expectAt(rider->lerpOrigin, 100, 10, 5, "on the tag");
    expectAt(host.entities[1].origin, 100, 10, 5, "drawn on the tag");
    EXPECT_NEAR(rider->lerpAngles[YAW], 90, 0.01f);
    EXPECT_EQ(rider->processedFrame, cg.clientFrame);
    EXPECT_EQ(parent->processedFrame, cg.clientFrame);
}

TEST_F(TagRiderTest, RiderWithDensityKeepsItsOwnTurningAngles)
{
    rider->currentState.density = 1;
    VectorSet(rider->currentState.apos.trBase, 0, 30, 0);
    ASSERT_TRUE(CG_AddCEntity_Filter(rider));
    EXPECT_NEAR(rider->lerpAngles[YAW], 30, 0.01f);
    // without density its own turn adds to the tag's
    cg.clientFrame++;
    rider->currentState.density = 0;
    ASSERT_TRUE(CG_AddCEntity_Filter(rider));
    EXPECT_NEAR(rider->lerpAngles[YAW], 120, 0.01f);
}

TEST_F(TagRiderTest, RiderIsDrawnOncePerFrame)
{
    ASSERT_TRUE(CG_AddCEntity_Filter(rider));
    ASSERT_TRUE(CG_AddCEntity_Filter(rider));
    EXPECT_EQ(host.entities.size(), 2u);
}

TEST_F(TagRiderTest, RiderWithoutAPlaceableParentIsNotDrawn)
{
    struct Case
    {
        int parent;
        bool parentValid;
    } cases[] = {
        {5, true},    // a client carries no tags for others
        {100, false}, // the parent is not in the snapshot
        {4000, true}, // outside the table
        {101, true},  // its own parent
    };
    for (const Case& c : cases)
    {
        rider->tagParent = c.parent;
        parent->currentValid = c.parentValid ? ktrue : kfalse;
        host.clearScene();
        cg.clientFrame++;
        EXPECT_FALSE(CG_AddCEntity_Filter(rider)) << c.parent;
        EXPECT_TRUE(host.entities.empty()) << c.parent;
    }
}

TEST_F(TagRiderTest, RidersOfEachOtherAreNotDrawnAndDoNotRecurseForever)
{
    parent->currentState.eFlags = CG_EF_TAGCONNECT;
    parent->tagParent = 101;
    std::strcpy(parent->tagName, "tag_turret");
    EXPECT_FALSE(CG_AddCEntity_Filter(rider));
    EXPECT_TRUE(host.entities.empty());
}

// --- the tank's mounted gun

class TankGunTest : public AttachmentsTest
{
  protected:
    centity_t* gunMover;
    centity_t* tank;
    centity_t* gunner;

    void SetUp() override
    {
        AttachmentsTest::SetUp();
        cgs.media.hMountedMG42Base = 41;
        cgs.media.hMountedMG42Nest = 42;
        cgs.media.hMountedMG42 = 43;
        cgs.media.hMountedBrowning = 44;
        host.tags["tag_player"] = tagAt(0, 0, 50);
        host.tags["tag_mg42nest"] = tagAt(0, 0, 10);
        host.tags["tag_mg42"] = tagAt(5, 0, 0);
        host.tags["tag_playerpo"] = tagAt(-20, 0, 0);
        host.tags["tag_flash"] = tagAt(30, 0, 0);
        tank = entity(301, ET_MOVER);
        VectorSet(tank->currentState.pos.trBase, 500, 0, 0);
        gunMover = entity(300, ET_MOVER);
        gunMover->currentState.density = 4;
        gunMover->currentState.effect3Time = 301;
        snap.ps.clientNum = 0;
        gunner = entity(3, ET_PLAYER);
        gunner->currentState.eFlags = CG_EF_TAGCONNECT;
        gunner->tagParent = 301;
        VectorSet(gunner->lerpAngles, 10, 30, 0);
    }
};

TEST_F(TankGunTest, GunFollowsItsGunnersAimOnTheTank)
{
    CG_Mover_PostProcess(gunMover);
    EXPECT_EQ(tank->tankparent, 300);
    // the tank, then the base, the nest and the gun
    ASSERT_EQ(host.entities.size(), 4u);
    EXPECT_EQ(host.entities[0].hModel, 903);
    EXPECT_EQ(host.entities[1].hModel, 41);
    EXPECT_EQ(host.entities[2].hModel, 42);
    EXPECT_EQ(host.entities[3].hModel, 43);
    expectAt(host.entities[1].origin, 500, 0, 50, "base on the tank's tag");
    expectAt(host.entities[2].origin, 500, 0, 60, "nest on the base");
    expectAt(host.entities[2].lightingOrigin, 500, 0, 60, "nest lit where it is");
    // the nest turns by the gunner's yaw of 30 degrees
    const float c30 = std::cos(degrees(30.0f)), s30 = std::sin(degrees(30.0f));
    const float c10 = std::cos(degrees(10.0f)), s10 = std::sin(degrees(10.0f));
    expectAt(host.entities[2].axis[0], c30, s30, 0, "nest turned");
    const float gx = 500 + 5 * c30, gy = 5 * s30;
    expectAt(host.entities[3].origin, gx, gy, 60, "gun on the nest");
    // the gun also pitches 10 degrees down; the flash sits 30 units along it
    expectAt(host.entities[3].axis[0], c10 * c30, c10 * s30, -s10, "gun aimed");
    expectAt(tank->mountedMG42Flash.origin, gx + 30 * c10 * c30, gy + 30 * c10 * s30, 60 - 30 * s10,
             "the flash the weapon code reads");
    expectAt(tank->mountedMG42Player.origin, 500 - 20 * c30, -20 * s30, 60, "the gunner's seat");
}

TEST_F(TankGunTest, BrowningReplacesTheMG42)
{
    gunMover->currentState.density = 4 | 8;
    CG_Mover_PostProcess(gunMover);
    ASSERT_EQ(host.entities.size(), 4u);
    EXPECT_EQ(host.entities[3].hModel, 44);
}

TEST_F(TankGunTest, NoGunnerLeavesTheGunStraight)
{
    gunner->currentValid = kfalse;
    CG_Mover_PostProcess(gunMover);
    ASSERT_EQ(host.entities.size(), 4u);
    expectAt(host.entities[3].axis[0], 1, 0, 0, "straight ahead");
    expectAt(host.entities[3].origin, 505, 0, 60, "gun on the nest");
}

TEST_F(TankGunTest, PlacedOncePerFrameFromTheStoredPlaces)
{
    CG_Mover_PostProcess(gunMover);
    VectorSet(gunner->lerpAngles, 0, 90, 0);
    host.clearScene();
    CG_Mover_PostProcess(gunMover);
    // the same frame: the parts stay where this frame put them, the tank is not drawn again
    ASSERT_EQ(host.entities.size(), 3u);
    const float c30 = std::cos(degrees(30.0f)), s30 = std::sin(degrees(30.0f));
    expectAt(host.entities[1].axis[0], c30, s30, 0, "nest as placed");
}

TEST_F(TankGunTest, MoverWithoutTheGunBitOrWithABadTankDrawsNothing)
{
    const int densities[] = {0, 8, 1};
    for (int density : densities)
    {
        gunMover->currentState.density = density;
        CG_Mover_PostProcess(gunMover);
        EXPECT_TRUE(host.entities.empty()) << density;
    }
    const int tanks[] = {5000, -1};
    gunMover->currentState.density = 4;
    for (int number : tanks)
    {
        gunMover->currentState.effect3Time = number;
        CG_Mover_PostProcess(gunMover);
        EXPECT_TRUE(host.entities.empty()) << number;
    }
}

TEST_F(TankGunTest, TankThatCannotBePlacedShowsNoGun)
{
    tank->currentState.eFlags = CG_EF_TAGCONNECT;
    tank->tagParent = 2; // a client: not a tag parent
    CG_Mover_PostProcess(gunMover);
    EXPECT_TRUE(host.entities.empty());
}

TEST_F(TankGunTest, EntityPassDrawsTheTankItsGunAndWhatRidesItsTags)
{
    host.tags["tag_hatch"] = tagAt(0, 0, 80);
    centity_t* flag = entity(302);
    flag->currentState.eFlags = CG_EF_TAGCONNECT;
    flag->currentState.modelindex = 4;
    flag->tagParent = 303;
    std::strcpy(flag->tagName, "tag_hatch");
    // a tank that keeps its drawn model for riders: a second model
    centity_t* hull = entity(303, ET_MOVER);
    hull->currentState.modelindex2 = 4;
    VectorSet(hull->currentState.pos.trBase, -50, 0, 0);
    const int order[] = {302, 300, 301, 303};
    for (int number : order)
        snap.entities[snap.numEntities++] = cg_entities[number].currentState;
    CG_AddPacketEntities();
    EXPECT_EQ(flag->processedFrame, cg.clientFrame);
    expectAt(flag->lerpOrigin, -50, 0, 80, "on the hull's hatch");
    EXPECT_EQ(tank->tankparent, 300);
    int parts = 0;
    for (const refEntity_t& ent : host.entities)
        parts += ent.hModel >= 41 && ent.hModel <= 43;
    EXPECT_EQ(parts, 3);
}

// --- supply cabinets

class CabinetTest : public AttachmentsTest
{
  protected:
    void SetUp() override
    {
        AttachmentsTest::SetUp();
        for (int i = 1; i <= 6; i++)
        {
            char name[32];
            std::snprintf(name, sizeof(name), "tag_ammo0%d", i);
            host.tags[name] = tagAt((float)i, 0, 10);
            std::snprintf(name, sizeof(name), "tag_Medikit_0%d", i);
            host.tags[name] = tagAt(0, (float)i, 20);
        }
        CG_SetupCabinets();
    }

    std::vector<refEntity_t> draw(int type, int amount, int maximum)
    {
        centity_t* cent = entity(400, type);
        cent->currentState.onFireStart = amount;
        cent->currentState.onFireEnd = maximum;
        VectorSet(cent->lerpOrigin, 100, 200, 0);
        host.clearScene();
        CG_ProcessEntity(cent);
        return host.entities;
    }
};

TEST_F(CabinetTest, StockShowsItsShareOfTheSixBoxes)
{
    struct Case
    {
        int amount, maximum, boxes;
    } cases[] = {
        {1, 100, 1},   // anything left shows one box
        {0, 100, 0},   // empty
        {-9999, 0, 6}, // full
        {50, 100, 3},  // half
        {99, 100, 5},  // truncated
        {100, 100, 6}, // full by count
        {250, 100, 6}, // more than the maximum: still six
        {5, 0, 6},     // no maximum: all while anything is left
        {0, 0, 0},
    };
    for (const Case& c : cases)
    {
        std::vector<refEntity_t> added = draw(ET_CABINET_A, c.amount, c.maximum);
        ASSERT_EQ(added.size(), (size_t)c.boxes + 1) << c.amount << "/" << c.maximum;
        const refEntity_t& stand = added.back();
        EXPECT_EQ(stand.hModel, host.shader("models/mapobjects/supplystands/stand_ammo.md3"));
        EXPECT_EQ(stand.renderfx, 1);
        expectAt(stand.lightingOrigin, 100, 200, 16, "lit above its foot");
        for (int i = 0; i < c.boxes; i++)
        {
            EXPECT_EQ(added[(size_t)i].hModel,
                      host.shader("models/multiplayer/supplies/ammobox_wm.md3"));
            expectAt(added[(size_t)i].origin, 100.0f + (float)(i + 1), 200, 10, "on its tag");
            expectAt(added[(size_t)i].lightingOrigin, 100.0f + (float)(i + 1), 200, 10, "lit");
            EXPECT_EQ(added[(size_t)i].renderfx & 1, 1);
        }
    }
}

TEST_F(CabinetTest, HealthCabinetUsesItsOwnStandBoxesAndTags)
{
    std::vector<refEntity_t> added = draw(ET_CABINET_H, 2, 6);
    ASSERT_EQ(added.size(), 3u);
    EXPECT_EQ(added[0].hModel, host.shader("models/multiplayer/supplies/healthbox_wm.md3"));
    expectAt(added[1].origin, 100, 202, 20, "second medikit tag");
    EXPECT_EQ(added[2].hModel, host.shader("models/mapobjects/supplystands/stand_health.md3"));
}

TEST_F(CabinetTest, UnknownCabinetKindDrawsNothing)
{
    centity_t* cent = entity(400, ET_CABINET_A);
    cent->currentState.onFireStart = -9999;
    CG_Cabinet(cent, (cabinetType_t)2);
    CG_Cabinet(cent, (cabinetType_t)-1);
    EXPECT_TRUE(host.entities.empty());
}

} // namespace
