// Trajectories of every type against hand-computed points, and the spline
// paths they follow.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "bg_splines.h"
#include "bg_trajectory.h"
#include "syscall_recorder.h"

namespace
{
class Trajectories : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        recorder::install();
        BG_ClearSplinePaths();
    }
    trajectory_t make(int type, vec3_t base, vec3_t delta, int duration = 1000)
    {
        trajectory_t tr;
        memset(&tr, 0, sizeof(tr));
        tr.trType = type;
        tr.trTime = 1000;
        tr.trDuration = duration;
        VectorCopy(base, tr.trBase);
        VectorCopy(delta, tr.trDelta);
        return tr;
    }
};

void expectVec(const vec3_t v, float x, float y, float z, float tol = 0)
{
    EXPECT_NEAR(v[0], x, tol);
    EXPECT_NEAR(v[1], y, tol);
    EXPECT_NEAR(v[2], z, tol);
}

TEST_F(Trajectories, PositionsOfTheSimpleTypes)
{
    vec3_t base = {0, 0, 100}, delta = {100, -50, 10}, out;
    trajectory_t tr = make(TR_STATIONARY, base, delta);
    BG_EvaluateTrajectory(&tr, 5000, out, kfalse, 0);
    expectVec(out, 0, 0, 100);

    tr.trType = TR_LINEAR;
    BG_EvaluateTrajectory(&tr, 1500, out, kfalse, 0);
    expectVec(out, 50, -25, 105);

    tr.trType = TR_LINEAR_STOP;
    tr.trDuration = 200;
    BG_EvaluateTrajectory(&tr, 2000, out, kfalse, 0);
    expectVec(out, 20, -10, 102, 1e-4f);
    BG_EvaluateTrajectory(&tr, 500, out, kfalse, 0); // before the start: the base
    expectVec(out, 0, 0, 100);

    tr.trType = TR_SINE;
    tr.trDuration = 1000;
    BG_EvaluateTrajectory(&tr, 1250, out, kfalse, 0);
    expectVec(out, 100, -50, 110);
    BG_EvaluateTrajectoryDelta(&tr, 1000, out);
    expectVec(out, 50, -25, 5);
}

TEST_F(Trajectories, GravityTypes)
{
    struct
    {
        int type;
        float fall;  // units fallen after one second
        float speed; // downward speed after one second
    } cases[] = {{TR_GRAVITY, 400, 800},
                 {TR_GRAVITY_LOW, 200, 400},
                 {TR_GRAVITY_FLOAT, 100, 200},
                 {TR_LINEAR_PATH, 250, 500}};
    vec3_t base = {1, 2, 100}, delta = {10, 0, 0}, out;
    for (const auto& c : cases)
    {
        trajectory_t tr = make(c.type, base, delta);
        BG_EvaluateTrajectory(&tr, 2000, out, kfalse, 0);
        expectVec(out, 11, 2, 100 - c.fall);
        BG_EvaluateTrajectoryDelta(&tr, 2000, out);
        expectVec(out, 10, 0, -c.speed);
        // the gravity scale changes nothing here
        VKR_BG_EvaluateTrajectory(&tr, 2000, out, kfalse, 0, 5.0f);
        EXPECT_EQ(out[2], 100 - c.fall);
    }
}

TEST_F(Trajectories, AccelerateAndDecelerate)
{
    vec3_t base = {0, 0, 0}, delta = {100, 0, 0}, out;
    trajectory_t tr = make(TR_ACCELERATE, base, delta);
    BG_EvaluateTrajectory(&tr, 1500, out, kfalse, 0);
    expectVec(out, 12.5f, 0, 0);
    BG_EvaluateTrajectory(&tr, 9000, out, kfalse, 0); // clamped at the duration
    expectVec(out, 50, 0, 0);
    BG_EvaluateTrajectory(&tr, 500, out, kfalse, 0); // negative t is used as it is
    expectVec(out, 12.5f, 0, 0);
    BG_EvaluateTrajectoryDelta(&tr, 1500, out);
    expectVec(out, 25, 0, 0);
    BG_EvaluateTrajectoryDelta(&tr, 2500, out);
    expectVec(out, 0, 0, 0);

    tr.trType = TR_DECCELERATE;
    BG_EvaluateTrajectory(&tr, 1500, out, kfalse, 0);
    expectVec(out, 37.5f, 0, 0);
    BG_EvaluateTrajectory(&tr, 3000, out, kfalse, 0);
    expectVec(out, 50, 0, 0);
    BG_EvaluateTrajectory(&tr, 500, out, kfalse, 0);
    expectVec(out, -62.5f, 0, 0);
    BG_EvaluateTrajectoryDelta(&tr, 1500, out);
    expectVec(out, 50, 0, 0);
}

TEST_F(Trajectories, ModificationFallingTypes)
{
    vec3_t base = {0, 0, 0}, delta = {10, 0, 0}, out;
    trajectory_t tr = make(14, base, delta);
    BG_EvaluateTrajectory(&tr, 3000, out, kfalse, 0);
    expectVec(out, 10, 0, -80); // t clamped to 1, T = 2
    BG_EvaluateTrajectoryDelta(&tr, 3000, out);
    expectVec(out, 0, 0, -40);
    BG_EvaluateTrajectoryDelta(&tr, 1500, out);
    expectVec(out, 10, 0, -40);

    vec3_t fast = {100, 0, 0};
    tr = make(15, base, fast);
    VKR_BG_EvaluateTrajectory(&tr, 1500, out, kfalse, 0, 2.0f);
    expectVec(out, 37.5f, 0, -16);
    VKR_BG_EvaluateTrajectoryDelta(&tr, 1500, out, 2.0f);
    expectVec(out, 50, 0, -32);
}

TEST_F(Trajectories, UnknownTypesAreErrors)
{
    vec3_t v = {0, 0, 0}, out;
    trajectory_t tr = make(TR_LINEAR_STOP_BACK, v, v);
    EXPECT_THROW(BG_EvaluateTrajectory(&tr, 0, out, kfalse, 0), HostError);
    EXPECT_THROW(BG_EvaluateTrajectoryDelta(&tr, 0, out), HostError);
    tr.trType = 17;
    try
    {
        BG_EvaluateTrajectory(&tr, 0, out, kfalse, 0);
        FAIL();
    }
    catch (const HostError& e)
    {
        EXPECT_STREQ(e.what(), "BG_EvaluateTrajectory: unknown trType: 17");
    }
    tr.trType = TR_GRAVITY_PAUSED;
    BG_EvaluateTrajectory(&tr, 0, out, kfalse, 0);
    EXPECT_THROW(BG_EvaluateTrajectoryDelta(&tr, 0, out), HostError);
}

TEST_F(Trajectories, TimesWrapWithoutFault)
{
    vec3_t base = {0, 0, 0}, delta = {1, 0, 0}, out;
    trajectory_t tr = make(TR_LINEAR_STOP, base, delta, 2147483647);
    tr.trTime = 2147483000;
    BG_EvaluateTrajectory(&tr, -2147483000, out, kfalse, 0);
    BG_EvaluateTrajectoryDelta(&tr, -2147483000, out);
}

// a straight path from (0,0,0) to (160,0,0), then on to (320,0,0)
void buildStraightChain()
{
    vec3_t a = {0, 0, 0}, b = {160, 0, 0}, c = {320, 0, 0};
    BG_AddSplinePath("a", "b", a);
    BG_AddSplinePath("b", "c", b);
    BG_AddSplinePath("c", nullptr, c);
    BG_BuildSplinePaths();
}

TEST_F(Trajectories, SplinePositionAndEnds)
{
    buildStraightChain();
    EXPECT_NEAR(splinePaths[0].length, 160.0f, 1.7f); // the last 0.01 may be missed
    vec3_t v = {0, 0, 0}, out;
    trajectory_t tr = make(TR_SPLINE, v, v);
    BG_EvaluateTrajectory(&tr, 1500, out, kfalse, 1);
    expectVec(out, 80, 0, 0);
    tr.trDuration = 0;
    BG_EvaluateTrajectory(&tr, 1500, out, kfalse, 1);
    expectVec(out, 0, 0, 0);
    BG_EvaluateTrajectory(&tr, 1500, out, kfalse, -1); // backwards: the end
    expectVec(out, 160, 0, 0);

    // no data, or a path without a next path: the result is left alone
    vec3_t untouched = {7, 7, 7};
    BG_EvaluateTrajectory(&tr, 1500, untouched, kfalse, 0);
    BG_EvaluateTrajectory(&tr, 1500, untouched, kfalse, 3);
    BG_EvaluateTrajectory(&tr, 1500, untouched, kfalse, 99);
    expectVec(untouched, 7, 7, 7);
}

TEST_F(Trajectories, SplineAnglesAndRoll)
{
    buildStraightChain();
    vec3_t base = {0, 10500, 90}, v = {0, 0, 0}, out;
    trajectory_t tr = make(TR_SPLINE, base, v);
    BG_EvaluateTrajectory(&tr, 1500, out, ktrue, 1);
    EXPECT_EQ(out[YAW], 0.0f);
    EXPECT_NEAR(out[ROLL], 500 + 90 * sin(0.5 * M_PI / 2), 1e-4);

    struct
    {
        float e;
        double roll; // at u = 0.5 with amplitude 90
    } rolls[] = {
        {20, 20 + 45},
        {-1000, -1000 + 45},
        {1500, 500 + 90 * (1 - sin(0.5 * M_PI / 2))},
        {-1500, -500 + 90 * (1 - sin(0.5 * M_PI / 2))},
        {-10500, -500 + 90 * sin(0.5 * M_PI / 2)},
        {12000, 1000 + 90 * 0.5 * (1 + sin(0.0))},
    };
    for (const auto& r : rolls)
    {
        tr.trBase[1] = r.e;
        BG_EvaluateTrajectory(&tr, 1500, out, ktrue, 1);
        EXPECT_NEAR(out[ROLL], r.roll, 1e-3) << r.e;
    }

    // looking ahead along the chain
    tr.trBase[0] = 40;
    tr.trBase[1] = 0;
    tr.trBase[2] = 0;
    BG_EvaluateTrajectory(&tr, 1500, out, ktrue, 1);
    EXPECT_EQ(out[YAW], 0.0f);
    // a negative look distance looks back and turns the direction round
    tr.trBase[0] = -40;
    BG_EvaluateTrajectory(&tr, 1500, out, ktrue, 1);
    EXPECT_EQ(out[YAW], 0.0f);
}

TEST_F(Trajectories, LinearPathSegments)
{
    buildStraightChain();
    vec3_t v = {0, 0, 0}, out;
    trajectory_t tr = make(VKR_TAG_LINEAR_PATH, v, v);
    BG_EvaluateTrajectory(&tr, 2000, out, kfalse, 1); // u = 1: the end of segment 15
    expectVec(out, 160, 0, 0, 0.01f);
    BG_EvaluateTrajectory(&tr, 1250, out, kfalse, 1);
    expectVec(out, 40, 0, 0, 0.01f);
    BG_EvaluateTrajectory(&tr, 1250, out, ktrue, 1);
    EXPECT_EQ(out[YAW], 0.0f);
    // the angle form points from the look point back to the position either way
    tr.trBase[0] = -30;
    BG_EvaluateTrajectory(&tr, 1500, out, ktrue, 1);
    EXPECT_EQ(out[YAW], 180.0f);
    tr.trBase[0] = 30;
    BG_EvaluateTrajectory(&tr, 1500, out, ktrue, 1);
    EXPECT_EQ(out[YAW], 180.0f);
}

TEST_F(Trajectories, SplineTables)
{
    vec3_t o = {0, 0, 0};
    for (int i = 0; i < 3; i++)
    {
        BG_AddSplinePath("p", nullptr, o);
    }
    kboolean back;
    EXPECT_EQ(BG_GetSplineData(-3, &back), &splinePaths[2]);
    EXPECT_TRUE(back);
    EXPECT_EQ(BG_GetSplineData(0, &back), nullptr);
    EXPECT_EQ(BG_GetSplineData(4, &back), nullptr);
    EXPECT_EQ(BG_GetSplineData(-2147483647 - 1, &back), nullptr);

    splinePath_t* p = &splinePaths[0];
    BG_AddSplineControl(p, "c1");
    BG_AddSplineControl(p, "c2");
    BG_AddSplineControl(p, "c3");
    BG_AddSplineControl(p, "c4");
    EXPECT_THROW(BG_AddSplineControl(p, "c5"), HostError);

    BG_ClearSplinePaths();
    for (int i = 0; i < MAX_SPLINE_PATHS; i++)
    {
        BG_AddSplinePath("x", nullptr, o);
    }
    EXPECT_THROW(BG_AddSplinePath("x", nullptr, o), HostError);
    for (int i = 0; i < MAX_PATH_CORNERS; i++)
    {
        BG_AddPathCorner("c", o);
    }
    EXPECT_THROW(BG_AddPathCorner("c", o), HostError);
}

TEST_F(Trajectories, ControlPointsBendTheCurve)
{
    vec3_t a = {0, 0, 0}, b = {100, 0, 0}, c = {50, 100, 0};
    BG_AddPathCorner("bend", c);
    splinePath_t* p = BG_AddSplinePath("a", "b", a);
    BG_AddSplineControl(p, "BEND");
    BG_AddSplineControl(p, "missing");
    BG_AddSplinePath("b", nullptr, b);
    BG_BuildSplinePaths();
    EXPECT_EQ(recorder::prints().back(), "^1Cant find control point (missing) for spline (a)\n");
    EXPECT_EQ(splinePaths[1].prev, p);
    vec3_t pa, pb;
    ASSERT_TRUE(BG_CalculateSpline_r(p, pa, pb, 0.5f));
    vec3_t mid;
    VKR_SplinePosition(pa, pb, mid, 0.5f);
    EXPECT_GT(mid[1], 20.0f);

    BG_AddSplinePath("lost", "nowhere", a);
    BG_BuildSplinePaths();
    EXPECT_EQ(recorder::prints().back(), "^1Cant find target point (nowhere) for spline (lost)\n");
}

TEST_F(Trajectories, TraverseAndSphereWalk)
{
    vec3_t a = {0, 0, 0}, b = {100, 0, 0}, c = {200, 0, 0}, d = {300, 0, 0};
    BG_AddSplinePath("a", "b", a);
    BG_AddSplinePath("b", "c", b);
    BG_AddSplinePath("c", "d", c);
    BG_AddSplinePath("d", nullptr, d);
    BG_BuildSplinePaths();
    splinePath_t* path = &splinePaths[0];
    float t = 2.5f;
    EXPECT_TRUE(BG_TraverseSpline(&t, &path));
    EXPECT_EQ(path, &splinePaths[2]);
    EXPECT_NEAR(t, 0.5f, 1e-6f);
    t = -0.5f;
    EXPECT_TRUE(BG_TraverseSpline(&t, &path));
    EXPECT_EQ(path, &splinePaths[1]);
    EXPECT_NEAR(t, 0.5f, 1e-6f);
    t = 2.5f; // into d, which has no length
    EXPECT_FALSE(BG_TraverseSpline(&t, &path));

    splineSegment_t seg = {{0, -5, 0}, {1, 0, 0}, 10};
    vec3_t center = {10, 0, 0};
    float t0, t1;
    ASSERT_TRUE(BG_RaySphereIntersection(center, &seg, &t0, &t1, 5));
    EXPECT_EQ(t0, 10.0f);
    EXPECT_EQ(t1, 10.0f);
    EXPECT_FALSE(BG_RaySphereIntersection(center, &seg, &t0, &t1, 4));

    path = &splinePaths[0];
    t = 0;
    vec3_t point = {0, 0, 0};
    BG_LinearPathOrigin2(&path, &t, point, kfalse, 150);
    EXPECT_EQ(path, &splinePaths[1]);
    EXPECT_NEAR(point[0], 150.0f, 0.01f);
    EXPECT_NEAR(t, 0.5f, 1e-3f);

    // a sphere larger than the chain leaves the point where it was
    path = &splinePaths[0];
    t = 0;
    VectorClear(point);
    BG_LinearPathOrigin2(&path, &t, point, kfalse, 5000);
    EXPECT_EQ(point[0], 0.0f);
}

TEST_F(Trajectories, CircularChainWalkEnds)
{
    vec3_t a = {0, 0, 0}, b = {100, 0, 0};
    BG_AddSplinePath("a", "b", a);
    BG_AddSplinePath("b", "a", b);
    BG_BuildSplinePaths();
    splinePath_t* path = &splinePaths[0];
    float t = 0;
    vec3_t point = {0, 0, 0};
    BG_LinearPathOrigin2(&path, &t, point, kfalse, 1000);
    EXPECT_EQ(point[0], 0.0f);
    t = -3; // a parameter before the path
    BG_LinearPathOrigin2(&path, &t, point, kfalse, 10);

    // once around and no more: forward, a's segments 1 to 15, b's 16 and a's first
    // again; backward, b's 16 from its end, then a's down to its first
    path = &splinePaths[0];
    t = 0;
    VectorClear(point);
    EXPECT_EQ(BG_LinearPathSearch(&path, &t, point, 1000), 15 + 16 + 1);
    EXPECT_EQ(BG_LinearPathSearch(&path, &t, point, -1000), 16 + 16);
    // from the middle of a: its later half, b, and its first half up to where it began
    t = 0.5f;
    EXPECT_EQ(BG_LinearPathSearch(&path, &t, point, 1000), 7 + 16 + 9);
    EXPECT_EQ(path, &splinePaths[0]);
    EXPECT_EQ(point[0], 0.0f);
}

// a chain that loops back to a later path ends where it would enter a walked path
TEST_F(Trajectories, ChainLoopingBackToALaterPathIsWalkedOnce)
{
    // p leads into the square q, r, s that closes back on q
    vec3_t p = {0, -100, 0}, q = {100, 0, 0}, r = {100, 100, 0}, s = {0, 100, 0};
    BG_AddSplinePath("p", "q", p);
    BG_AddSplinePath("q", "r", q);
    BG_AddSplinePath("r", "s", r);
    BG_AddSplinePath("s", "q", s);
    BG_BuildSplinePaths();
    splinePath_t* path = &splinePaths[0];
    float t = 0;
    vec3_t point = {0, 0, 0};
    // p's segments 1 to 15, then q, r and s: entering q again ends the walk
    EXPECT_EQ(BG_LinearPathSearch(&path, &t, point, 1000), 15 + 16 * 3);
    EXPECT_EQ(path, &splinePaths[0]);
    // a sphere on the diagonal from s back to q is still found on it: 70.71 units along
    // s's 141.42, less the radius of 10, is 60.71: segment 6
    VectorSet(point, 50, 50, 0);
    EXPECT_EQ(BG_LinearPathSearch(&path, &t, point, 10), 15 + 16 * 2 + 7);
    EXPECT_EQ(path, &splinePaths[3]);
    EXPECT_NEAR(point[0], 42.93f, 0.01f);
    EXPECT_NEAR(point[1], 57.07f, 0.01f);
}
} // namespace
