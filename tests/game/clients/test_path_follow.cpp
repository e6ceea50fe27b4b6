// Entities that follow a path parent: along the parent's spline by the time
// since it set off, or behind a parent that follows a path itself.
#include "bg_splines.h"
#include "scripted_world.h"

namespace
{
constexpr int kParent = 80;
constexpr int kChild = 81;
constexpr int kGrandchild = 82;

// a straight spline 1600 units long along +x: each of its 16 segments is 100 long
class PathFollow : public WorldTest
{
  protected:
    gentity_t* parent = nullptr;
    gentity_t* child = nullptr;

    void SetUp() override
    {
        WorldTest::SetUp();
        BG_ClearSplinePaths();
        const vec3_t from = {0, 0, 0}, to = {1600, 0, 0};
        BG_AddSplinePath("rail_start", "rail_end", from);
        BG_AddSplinePath("rail_end", "", to);
        BG_BuildSplinePaths();

        parent = AddEntity(kParent, "script_mover", ET_MOVER);
        parent->s.pos.trType = (trType_t)VKR_TAG_LINEAR_PATH;
        parent->s.pos.trDuration = 1000;
        parent->s.effect2Time = 1;
        child = Follower(kChild, kParent);
    }
    void TearDown() override
    {
        BG_ClearSplinePaths();
        WorldTest::TearDown();
    }

    static gentity_t* Follower(int number, int parentNumber)
    {
        gentity_t* e = AddEntity(number, "script_mover", ET_MOVER);
        e->s.eFlags = EFL_PATH_LINKED;
        e->s.torsoAnim = parentNumber;
        VectorSet(e->r.currentOrigin, 5, 6, 7);
        return e;
    }
    void Run(gentity_t* e)
    {
        for (int i = 0; i < level.num_entities; i++)
            g_entities[i].runthisframe = kfalse;
        G_RunEntity(e, 50);
    }
};

struct PathCase
{
    const char* name;
    int elapsed;  // level time since the parent set off
    int duration; // of the parent's trip
    int spline;   // negative: travelled backwards
    float x;      // worked out by hand on the straight spline
};

void PrintTo(const PathCase& c, std::ostream* os)
{
    *os << c.name;
}

class PathPoint : public PathFollow, public ::testing::WithParamInterface<PathCase>
{
};

// fraction f of the trip: segment k = trunc(16 f), then (16 f - k) of its length
TEST_P(PathPoint, FollowerStandsAtTheFractionOfTheTrip)
{
    const PathCase& c = GetParam();
    parent->s.pos.trTime = level.time - c.elapsed;
    parent->s.pos.trDuration = c.duration;
    parent->s.effect2Time = c.spline;

    Run(child);

    EXPECT_NEAR(child->s.pos.trBase[0], c.x, 1e-3);
    EXPECT_EQ(child->s.pos.trBase[1], 0);
    EXPECT_NEAR(child->backorigin[0], c.x, 1e-3);
    EXPECT_TRUE(child->moving);
    EXPECT_EQ(child->linkTagTime, level.time);
}

INSTANTIATE_TEST_SUITE_P(Trips, PathPoint,
                         ::testing::Values(PathCase{"Midway", 530, 1000, 1, 848}, // 8.48 segments
                                           PathCase{"Backwards", 530, 1000, -1,
                                                    752}, // 1 - 0.53: 7.52 segments
                                           PathCase{"Start", 0, 1000, 1, 0},
                                           PathCase{"BeforeTheStart", -200, 1000, 1, 0},
                                           PathCase{"PastTheEnd", 1500, 1000, 1, 1600},
                                           PathCase{"NoDuration", 700, 0, 1, 0},
                                           PathCase{"NoDurationBackwards", 700, 0, -1, 1600}),
                         [](const auto& info) { return std::string(info.param.name); });

// a positive look-ahead faces from the point ahead back to the follower
TEST_F(PathFollow, LookAheadSetsTheFacing)
{
    parent->s.pos.trTime = level.time - 530;
    child->s.angles2[0] = 100;
    Run(child);
    EXPECT_NEAR(child->s.pos.trBase[0], 848, 1e-3);
    EXPECT_NEAR(child->backorigin[0], 948, 1e-2) << "the look-ahead point";
    EXPECT_NEAR(AngleNormalize360(child->s.apos.trBase[YAW]), 180, 1e-3);

    // looking back faces from the point behind: the same way
    child->s.angles2[0] = -100;
    level.time += 50;
    Run(child);
    EXPECT_NEAR(child->s.pos.trBase[0], 928, 1e-3);
    EXPECT_NEAR(child->backorigin[0], 828, 1e-2);
    EXPECT_NEAR(AngleNormalize360(child->s.apos.trBase[YAW]), 180, 1e-3);
}

// a follower of a follower walks the point its parent looked ahead to
TEST_F(PathFollow, FollowerOfAFollowerTakesItsParentsPoint)
{
    parent->s.pos.trTime = level.time - 530;
    child->s.angles2[0] = 100;
    gentity_t* grandchild = Follower(kGrandchild, kChild);
    Run(grandchild);
    EXPECT_TRUE(child->moving) << "the parent ran first";
    EXPECT_NEAR(grandchild->s.pos.trBase[0], 948, 1e-2);
    EXPECT_EQ(grandchild->backspline, child->backspline);
    EXPECT_EQ(grandchild->backdelta, child->backdelta);
}

TEST_F(PathFollow, ParentOffAnyPathLeavesTheFollowerStanding)
{
    parent->s.pos.trType = TR_LINEAR;
    child->moving = ktrue;
    child->s.pos.trType = TR_LINEAR;
    VectorSet(child->r.currentAngles, 0, 45, 0);
    Run(child);
    EXPECT_FALSE(child->moving);
    EXPECT_EQ(child->s.pos.trType, TR_STATIONARY);
    EXPECT_EQ(child->s.apos.trType, TR_STATIONARY);
    EXPECT_TRUE(VectorCompare(child->s.pos.trBase, child->r.currentOrigin));
    EXPECT_EQ(child->s.apos.trBase[YAW], 45);
    EXPECT_EQ(child->linkTagTime, level.time);

    // a path-linked parent that stands still does not move its follower either
    gentity_t* grandchild = Follower(kGrandchild, kChild);
    level.time += 50;
    Run(grandchild);
    EXPECT_FALSE(grandchild->moving);
    EXPECT_TRUE(VectorCompare(grandchild->s.pos.trBase, grandchild->r.currentOrigin));
}

TEST_F(PathFollow, UnknownSplineOrParentAndASecondRunInAFrameDoNothing)
{
    parent->s.effect2Time = 5;
    Run(child);
    EXPECT_FALSE(child->moving);
    EXPECT_EQ(child->linkTagTime, 0) << "no spline: nothing at all";

    child->s.torsoAnim = MAX_GENTITIES;
    Run(child);
    EXPECT_EQ(child->linkTagTime, 0);

    child->s.torsoAnim = kParent;
    parent->s.effect2Time = 1;
    parent->s.pos.trTime = level.time - 530;
    Run(child);
    ASSERT_NEAR(child->s.pos.trBase[0], 848, 1e-3);
    parent->s.pos.trTime = level.time - 100;
    G_TagLinkEntity(child, 50);
    EXPECT_NEAR(child->s.pos.trBase[0], 848, 1e-3) << "once per frame";
}
} // namespace
