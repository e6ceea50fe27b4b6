// The game-facing helpers of the library: polygon clipping, closest points,
// segment crossings and overlaps, lead prediction, space changes and occlusion
// sweeps against the stand-in engine, debug line and text drawing, the bot name
// registry, goal user counts kept by trackers, and team texts read from the
// script table "TEAM".
#include "GoalTestSupport.h"

#include "DebugServices.h"
#include "Geometry.h"
#include "FilterSensory.h"
#include "GameTexts.h"
#include "NameManager.h"
#include "SensoryMemory.h"
#include "ValueConversions.h"

#include <sstream>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
// Compares each component by itself, so a failure names the axis that is off. The tolerance
// applies to each axis, not to the distance between the points.
void ExpectNear(const Vector3f& expected, const Vector3f& actual, float tolerance = 1e-4f)
{
    EXPECT_NEAR(expected.X(), actual.X(), tolerance);
    EXPECT_NEAR(expected.Y(), actual.Y(), tolerance);
    EXPECT_NEAR(expected.Z(), actual.Z(), tolerance);
}

// Fills the fields of a case table where no point is expected. The overlap test compares against
// it to decide whether to check the result at all; no case uses this position as a real one.
Vector3f NoPoint()
{
    return Vector3f(-1000, -1000, -1000);
}

// Corners run counterclockwise seen from above, starting at the origin. Clipping keeps this order,
// so the expected lists below depend on it.
Vector3List Square()
{
    return {Vector3f(0, 0, 0), Vector3f(10, 0, 0), Vector3f(10, 10, 0), Vector3f(0, 10, 0)};
}

struct DrawnLine
{
    Vector3f start, end;
    int color;
};

class DrawingEngine : public StandInEngine
{
  public:
    bool DebugLine(const float* start, const float* end, const obColor& color, float) override
    {
        lines.push_back(DrawnLine{Vector3f(start[0], start[1], start[2]),
                                  Vector3f(end[0], end[1], end[2]), color.m_RGBAi});
        return true;
    }
    std::vector<DrawnLine> lines;
};

// Puts a fresh engine behind the global pointer for one test. The pointer is cleared afterwards
// because the engine dies with the fixture and would otherwise be left dangling for the next test.
class EngineInPlace : public ::testing::Test
{
  protected:
    void SetUp() override { g_EngineFuncs = &engine; }
    void TearDown() override { g_EngineFuncs = nullptr; }
    DrawingEngine engine;
};

struct ClipCase
{
    const char* name;
    Vector3List polygon;
    // True cuts away the part in front of the plane, where normal . point plus the fourth value is
    // positive, and keeps the part behind it. False keeps the front.
    bool clipFront;
    Vector3List expected;
    const Wm5::Plane3f* plane = nullptr; // x - 5 = 0 unless given
};

// the plane x - 5 = 0: normal along +x, fourth value -5 (added to normal . point)
const Wm5::Plane3f PlaneXIs5(Vector3f(1, 0, 0), -5.f);
// x + 5 = 0, the plane x = -5
const Wm5::Plane3f PlaneXIsMinus5(Vector3f(1, 0, 0), 5.f);
} // namespace

// A crossing point lies where the signed distance passes zero. For the square and x = 5, the edge
// from (0,0,0) to (10,0,0) has distances -5 and 5, so it is cut halfway at (5,0,0). For x = -5,
// the edge from -10 to 10 has distances -5 and 15 and is cut a quarter of the way along, at -10 +
// 20 / 4 = -5.
TEST(PolygonClipping, KeepsTheChosenSideWithCrossingPointsInOrder)
{
    const std::vector<ClipCase> cases = {
        {"behind keeps the left half",
         Square(),
         true,
         {Vector3f(0, 0, 0), Vector3f(5, 0, 0), Vector3f(5, 10, 0), Vector3f(0, 10, 0)}},
        {"in front keeps the right half",
         Square(),
         false,
         {Vector3f(5, 0, 0), Vector3f(10, 0, 0), Vector3f(10, 10, 0), Vector3f(5, 10, 0)}},
        {"on the plane is on neither side",
         {Vector3f(5, 0, 0), Vector3f(5, 10, 0), Vector3f(5, 10, 10)},
         true,
         {}},
        {"a single vertex stays", {Vector3f(50, 0, 0)}, true, {Vector3f(50, 0, 0)}},
        {"a square from -10 to 10 behind x = -5",
         {Vector3f(-10, 0, 0), Vector3f(10, 0, 0), Vector3f(10, 10, 0), Vector3f(-10, 10, 0)},
         true,
         {Vector3f(-10, 0, 0), Vector3f(-5, 0, 0), Vector3f(-5, 10, 0), Vector3f(-10, 10, 0)},
         &PlaneXIsMinus5},
    };
    for (const ClipCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A case without a plane of its own uses x = 5. The case with x = -5 shows that the sign
        // of the fourth value counts, since the wrong sign would cut at x = 5 there.
        const Vector3List clipped =
            Utils::ClipPolygonToPlanes(c.polygon, c.plane ? *c.plane : PlaneXIs5, c.clipFront);
        // The size is asserted, not just expected, because the loop indexes both lists with the
        // same counter.
        ASSERT_EQ(clipped.size(), c.expected.size());
        for (size_t i = 0; i < clipped.size(); ++i)
            ExpectNear(c.expected[i], clipped[i]);
    }
}

// The returned number is the position along the segment, 0 at a and 1 at b. For x = 15 it would be
// 150 / 100 = 1.5 and is held at 1; for x = -4 it would be -0.4 and is held at 0. The out point
// follows the clamped number.
TEST(ClosestPoints, ClampedToTheEndsOfTheSegment)
{
    const Vector3f a(0, 0, 0), b(10, 0, 0);
    Vector3f out;
    EXPECT_FLOAT_EQ(Utils::ClosestPtOnLine(a, b, Vector3f(15, 3, 0), out), 1.f);
    ExpectNear(b, out);
    EXPECT_FLOAT_EQ(Utils::ClosestPtOnLine(a, b, Vector3f(-4, 3, 0), out), 0.f);
    ExpectNear(a, out);
    EXPECT_FLOAT_EQ(Utils::ClosestPtOnLine(a, b, Vector3f(2.5f, 3, 0), out), 0.25f);
    ExpectNear(Vector3f(2.5f, 0, 0), out);
    // the unclamped form runs on past the end
    EXPECT_FLOAT_EQ(Utils::ClosestPtOnLine_Unclamped(a, b, Vector3f(15, 3, 0), out), 1.5f);
    ExpectNear(Vector3f(15, 0, 0), out);
}

TEST(ClosestPoints, NearestPointOfAPathAndOfItsClosingEdge)
{
    const Vector3List path = {Vector3f(0, 0, 0), Vector3f(10, 0, 0), Vector3f(10, 10, 0)};
    Vector3f out;
    // With the path left open, (3,6,0) is 6 away from the first edge and 7 from the second, so the
    // first one wins.
    ASSERT_TRUE(Utils::ClosestPtOnLine(path, Vector3f(3, 6, 0), out, false));
    ExpectNear(Vector3f(3, 0, 0), out);
    ASSERT_TRUE(Utils::ClosestPtOnLine(path, Vector3f(3, 6, 0), out, true));
    // The closing edge runs from (10,10,0) back to the origin. The nearest point on that diagonal
    // is (4.5, 4.5, 0), about 2.1 away, which beats the 6 of the open path.
    ExpectNear(Vector3f(4.5f, 4.5f, 0), out);
    // One vertex makes no edge, so there is no nearest point to give.
    EXPECT_FALSE(Utils::ClosestPtOnLine(Vector3List{Vector3f(1, 1, 1)}, Vector3f(), out, false));
}

TEST(Headings, PitchAndApproachTime)
{
    ExpectNear(Vector3f(0, 0, 1), Utils::ChangePitch(Vector3f(0, 1, 0), 90.f));
    ExpectNear(Vector3f(1, 0, 0), Utils::ChangePitch(Vector3f(1, 0, 0), 0.f));
    // The length of the heading does not carry over: (0,5,0) pitched by 45 degrees gives a unit
    // vector with 0.7071 ahead and 0.7071 up.
    ExpectNear(Vector3f(0, 0.70710677f, 0.70710677f), Utils::ChangePitch(Vector3f(0, 5, 0), 45.f));
    const Vector3f velocity(3, 4, 0);
    // With equal velocities the distance never changes and the relative speed is zero. The answer
    // must be 0 rather than the result of a division by zero.
    EXPECT_EQ(
        Utils::ClosestPointOfApproachTime(Vector3f(0, 0, 0), velocity, Vector3f(9, 9, 9), velocity),
        0.f);
    // head-on at 10 units per second from 100 units apart: they meet after 5 s
    EXPECT_FLOAT_EQ(Utils::ClosestPointOfApproachTime(Vector3f(0, 0, 0), Vector3f(10, 0, 0),
                                                      Vector3f(100, 0, 0), Vector3f(-10, 0, 0)),
                    5.f);
}

TEST_F(EngineInPlace, LocalAndWorldSpaceOfAnEntity)
{
    // the stand-in entity stands at (1,2,3) facing +x, its right side toward -y
    Vector3f local;
    // The offset from the entity is (10, -2, 2). Local space is ordered right, forward, up: -2 in
    // y is 2 to the right, 10 in x is 10 ahead and 2 in z is 2 up, which makes (2, 10, 2).
    ASSERT_TRUE(Utils::ToLocalSpace(GameEntity(0, 1), Vector3f(11, 0, 5), local));
    ExpectNear(Vector3f(2, 10, 2), local);
    Vector3f world;
    ASSERT_TRUE(Utils::ToWorldSpace(GameEntity(0, 1), local, world));
    // Going back from the local point must return the world point, so the two conversions check
    // each other.
    ExpectNear(Vector3f(11, 0, 5), world);

    // Without an orientation neither conversion can be made. Both return false and leave the
    // output vector as it was, which the 7s show.
    engine.results["GetEntityOrientation"] = InvalidEntity;
    Vector3f untouched(7, 7, 7);
    EXPECT_FALSE(Utils::ToLocalSpace(GameEntity(0, 1), Vector3f(11, 0, 5), untouched));
    EXPECT_FALSE(Utils::ToWorldSpace(GameEntity(0, 1), local, untouched));
    ExpectNear(Vector3f(7, 7, 7), untouched);
}

TEST_F(EngineInPlace, PathLineWithTicksAndClosingEdge)
{
    const obColor red = COLOR::RED, blue = COLOR::BLUE;
    // A single vertex draws nothing, neither its tick nor a closing edge.
    Utils::DrawLine(Vector3List{Vector3f(1, 1, 1)}, red, 1.f, 8.f, blue, true);
    EXPECT_TRUE(engine.lines.empty());

    const Vector3f a(0, 0, 0), b(10, 0, 0);
    Utils::DrawLine(Vector3List{a, b}, red, 1.f, 8.f, blue, true);
    // The order is a tick at a, the edge from a to b, a tick at b, then the closing edge. Ticks
    // rise by the given height of 8 in the second colour, and edges use the first.
    ASSERT_EQ(engine.lines.size(), 4u);
    ExpectNear(Vector3f(0, 0, 8), engine.lines[0].end);
    EXPECT_EQ(engine.lines[0].color, blue.m_RGBAi);
    ExpectNear(a, engine.lines[1].start);
    ExpectNear(b, engine.lines[1].end);
    EXPECT_EQ(engine.lines[1].color, red.m_RGBAi);
    ExpectNear(Vector3f(10, 0, 8), engine.lines[2].end);
    EXPECT_EQ(engine.lines[2].color, blue.m_RGBAi);
    // With two vertices the closing edge runs back over the only edge, from b to a.
    ExpectNear(b, engine.lines[3].start);
    ExpectNear(a, engine.lines[3].end);
}

// The indexed form walks the vertices in the order the indices give.
TEST_F(EngineInPlace, IndexedPathLineFollowsTheIndexOrder)
{
    const obColor red = COLOR::RED, blue = COLOR::BLUE;
    const Vector3List vertices = {Vector3f(0, 0, 0), Vector3f(10, 0, 0), Vector3f(10, 10, 0)};
    // One index gives no edge, 3 lies past the three vertices and -1 lies before them. A list with
    // a bad index draws nothing at all, not even the part made of valid ones.
    Utils::DrawLine(vertices, std::vector<int>{2}, red, 1.f, 0.f, blue, true);
    Utils::DrawLine(vertices, std::vector<int>{0, 3}, red, 1.f, 0.f, blue, true);
    Utils::DrawLine(vertices, std::vector<int>{-1, 0}, red, 1.f, 0.f, blue, true);
    EXPECT_TRUE(engine.lines.empty());

    Utils::DrawLine(vertices, std::vector<int>{2, 0, 1}, red, 1.f, 0.f, blue, true);
    // A tick height of 0 leaves the ticks out, so only edges remain: 2 to 0, 0 to 1, and the
    // closing edge from 1 back to 2.
    ASSERT_EQ(engine.lines.size(), 3u);
    ExpectNear(vertices[2], engine.lines[0].start);
    ExpectNear(vertices[0], engine.lines[0].end);
    ExpectNear(vertices[0], engine.lines[1].start);
    ExpectNear(vertices[1], engine.lines[1].end);
    ExpectNear(vertices[1], engine.lines[2].start);
    ExpectNear(vertices[2], engine.lines[2].end);

    engine.lines.clear();
    Utils::DrawLine(vertices, std::vector<int>{1, 2}, red, 1.f, 4.f, blue, false);
    // Without closing, the lines are a tick at vertex 1, the edge to vertex 2 and a tick there.
    ASSERT_EQ(engine.lines.size(), 3u);
    ExpectNear(Vector3f(10, 0, 4), engine.lines[0].end);
    EXPECT_EQ(engine.lines[0].color, blue.m_RGBAi);
    ExpectNear(vertices[2], engine.lines[1].end);
    EXPECT_EQ(engine.lines[1].color, red.m_RGBAi);
    ExpectNear(Vector3f(10, 10, 4), engine.lines[2].end);
}

struct CrossingCase
{
    const char* name;
    Vector3f a0, a1, b0, b1;
    // 0 for no meeting, 1 for a single point in i0, 2 for a shared stretch with its ends in i0 and
    // i1.
    int result;
    Vector3f i0, i1;
};

// Meetings are worked out in x and y, and the point found lies on the first segment: with the
// second one 100 higher, the result is still (5,0,0). Segments shrunk to a point must work too,
// alone or paired. For a shared stretch the two ends come in the direction of the second segment,
// 2 then 4, even though the first one runs from 10 to 0.
TEST(SegmentCrossings, PointsAndStretchesWhereTwoSegmentsMeetSeenFromAbove)
{
    const std::vector<CrossingCase> cases = {
        {"crossing diagonals", Vector3f(0, 0, 0), Vector3f(10, 10, 0), Vector3f(0, 10, 0),
         Vector3f(10, 0, 0), 1, Vector3f(5, 5, 0), NoPoint()},
        {"one touching the other's middle", Vector3f(0, 0, 0), Vector3f(10, 0, 0),
         Vector3f(5, 0, 0), Vector3f(5, 10, 0), 1, Vector3f(5, 0, 0), NoPoint()},
        {"the lines cross beyond an end", Vector3f(0, 0, 0), Vector3f(4, 0, 0), Vector3f(6, -5, 0),
         Vector3f(6, 5, 0), 0, NoPoint(), NoPoint()},
        {"heights do not count", Vector3f(0, 0, 0), Vector3f(10, 0, 0), Vector3f(5, -5, 100),
         Vector3f(5, 5, 100), 1, Vector3f(5, 0, 0), NoPoint()},
        {"parallel apart", Vector3f(0, 0, 0), Vector3f(10, 0, 0), Vector3f(0, 5, 0),
         Vector3f(10, 5, 0), 0, NoPoint(), NoPoint()},
        {"collinear overlapping", Vector3f(0, 0, 0), Vector3f(10, 0, 0), Vector3f(5, 0, 0),
         Vector3f(15, 0, 0), 2, Vector3f(5, 0, 0), Vector3f(10, 0, 0)},
        {"collinear, one inside the other reversed", Vector3f(10, 0, 0), Vector3f(0, 0, 0),
         Vector3f(2, 0, 0), Vector3f(4, 0, 0), 2, Vector3f(2, 0, 0), Vector3f(4, 0, 0)},
        {"collinear end to end", Vector3f(0, 0, 0), Vector3f(5, 0, 0), Vector3f(5, 0, 0),
         Vector3f(9, 0, 0), 1, Vector3f(5, 0, 0), NoPoint()},
        {"collinear apart", Vector3f(0, 0, 0), Vector3f(4, 0, 0), Vector3f(6, 0, 0),
         Vector3f(9, 0, 0), 0, NoPoint(), NoPoint()},
        {"two equal points", Vector3f(3, 3, 0), Vector3f(3, 3, 0), Vector3f(3, 3, 0),
         Vector3f(3, 3, 0), 1, Vector3f(3, 3, 0), NoPoint()},
        {"two distinct points", Vector3f(3, 3, 0), Vector3f(3, 3, 0), Vector3f(4, 3, 0),
         Vector3f(4, 3, 0), 0, NoPoint(), NoPoint()},
        {"a point on a segment", Vector3f(5, 0, 0), Vector3f(5, 0, 0), Vector3f(0, 0, 0),
         Vector3f(10, 0, 0), 1, Vector3f(5, 0, 0), NoPoint()},
        {"a point on the line past the end", Vector3f(15, 0, 0), Vector3f(15, 0, 0),
         Vector3f(0, 0, 0), Vector3f(10, 0, 0), 0, NoPoint(), NoPoint()},
        {"a point off the line", Vector3f(5, 1, 0), Vector3f(5, 1, 0), Vector3f(0, 0, 0),
         Vector3f(10, 0, 0), 0, NoPoint(), NoPoint()},
        {"a vertical segment and a point on it", Vector3f(2, 0, 0), Vector3f(2, 10, 0),
         Vector3f(2, 4, 0), Vector3f(2, 4, 0), 1, Vector3f(2, 4, 0), NoPoint()},
    };
    for (const CrossingCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // No case expects (-1,-1,-1), so an output that should have been filled but was not will
        // fail the comparison.
        Vector3f i0(-1, -1, -1), i1(-1, -1, -1);
        const int result = Utils::intersect2D_Segments(Utils::MakeSegment(c.a0, c.a1),
                                                       Utils::MakeSegment(c.b0, c.b1), i0, i1);
        ASSERT_EQ(result, c.result);
        // Outputs are compared only as far as the result says they hold something; i1 has no
        // meaning after a result of 1.
        if (result >= 1)
            ExpectNear(c.i0, i0);
        if (result == 2)
            ExpectNear(c.i1, i1);
    }
}

TEST(SegmentCrossings, APointLiesBetweenTheEndsOnXOrOnYForAVerticalSegment)
{
    // Given from 10 down to 0, so the test of lying between the ends may not assume that the first
    // end has the smaller x. The ends themselves count as inside.
    const Wm5::Segment3f flat = Utils::MakeSegment(Vector3f(10, 0, 0), Vector3f(0, 0, 0));
    EXPECT_TRUE(Utils::inSegment(Vector3f(0, 0, 0), flat));
    EXPECT_TRUE(Utils::inSegment(Vector3f(7, 0, 0), flat));
    EXPECT_FALSE(Utils::inSegment(Vector3f(-1, 0, 0), flat));
    // Both ends share x = 2, so x cannot tell inside from outside and y decides: 10 is the end and
    // still inside, 11 is past it.
    const Wm5::Segment3f upright = Utils::MakeSegment(Vector3f(2, 0, 0), Vector3f(2, 10, 0));
    EXPECT_TRUE(Utils::inSegment(Vector3f(2, 10, 0), upright));
    EXPECT_FALSE(Utils::inSegment(Vector3f(2, 11, 0), upright));
}

struct OverlapCase
{
    const char* name;
    Vector3f b0, b1;
    bool overlaps;
    // Expected ends of the shared stretch. They may be given for a case that does not overlap as
    // well, because the function can fill its output and still return false.
    Vector3f from, to;
};

// Lanes count as overlapping only when they run in opposite directions, lie near each other and
// share enough length. Sideways, 10 units pass and 40 do not. Height is treated unevenly: 30 below
// passes, 30 above does not. The last case shares x from 92 to 100, and those 8 units are too few
// for true although the stretch is still written.
TEST(SegmentCrossings, OppositeLanesShareTheStretchTheyRunSideBySide)
{
    // the first lane runs from x 0 to x 100; its centre is (50,0,0)
    const Wm5::Segment3f lane = Utils::MakeSegment(Vector3f(0, 0, 0), Vector3f(100, 0, 0));
    const std::vector<OverlapCase> cases = {
        {"ten units aside, running back", Vector3f(80, 10, 0), Vector3f(20, 10, 0), true,
         Vector3f(20, 0, 0), Vector3f(80, 0, 0)},
        {"past the start is cut at the start", Vector3f(30, 10, 0), Vector3f(-40, 10, 0), true,
         Vector3f(0, 0, 0), Vector3f(30, 0, 0)},
        {"the same way", Vector3f(20, 10, 0), Vector3f(80, 10, 0), false, NoPoint(), NoPoint()},
        {"40 units aside", Vector3f(80, 40, 0), Vector3f(20, 40, 0), false, NoPoint(), NoPoint()},
        {"30 above", Vector3f(80, 0, 30), Vector3f(20, 0, 30), false, NoPoint(), NoPoint()},
        {"30 below", Vector3f(80, 0, -30), Vector3f(20, 0, -30), true, Vector3f(20, 0, 0),
         Vector3f(80, 0, 0)},
        {"centres too far apart", Vector3f(400, 10, 0), Vector3f(300, 10, 0), false, NoPoint(),
         NoPoint()},
        {"sharing only 8 units", Vector3f(108, 10, 0), Vector3f(92, 10, 0), false,
         Vector3f(92, 0, 0), Vector3f(100, 0, 0)},
    };
    for (const OverlapCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        Wm5::Segment3f out = Utils::MakeSegment(Vector3f(-1, -1, -1), Vector3f(-1, -1, -1));
        EXPECT_EQ(Utils::GetSegmentOverlap(lane, Utils::MakeSegment(c.b0, c.b1), out), c.overlaps);
        // Where the table gives no stretch, only the returned value is checked, since the output
        // is then of no interest.
        if (c.from == NoPoint() && c.to == NoPoint())
            continue;
        // The segment type stores centre, unit direction and half length, so the ends are rebuilt
        // from them. For the first case that is (50,0,0) with half length 30, giving x = 20 and x
        // = 80. The stretch follows the first lane's direction although the other runs from 80 to
        // 20.
        ExpectNear(c.from, out.Center - out.Direction * out.Extent);
        ExpectNear(c.to, out.Center + out.Direction * out.Extent);
    }
}

TEST(LeadPrediction, TheTargetsLastMotionLessTheShootersIsLedByFlightTimeAndError)
{
    TargetInfo target;
    target.m_LastPosition = Vector3f(100, 0, 0);
    // Together with the shooter's own (0,2,0) this leaves 8 units per second sideways; over 1 +
    // 0.5 seconds that is the 12 expected below.
    target.m_LastVelocity = Vector3f(0, 10, 0);
    // 100 units at 10 + 90 units per second is one second, plus half a
    // second of error; the target moves 10 - 2 units a second sideways
    ExpectNear(Vector3f(100, 12, 0),
               Utils::PredictFuturePositionOfTarget(Vector3f::ZERO, 90.f, target, Vector3f(0, 2, 0),
                                                    0.5f, 0.5f));
    // an error between 0 and 1 second leads it by 8 to 16 units
    for (int i = 0; i < 20; ++i)
    {
        const Vector3f led = Utils::PredictFuturePositionOfTarget(Vector3f::ZERO, 90.f, target,
                                                                  Vector3f(0, 2, 0), 0.f, 1.f);
        // The error is picked anew within its range on each call, so the loop checks bounds rather
        // than one value: 1 second at 8 units gives the lower one, 2 seconds the upper.
        EXPECT_GE(led.Y(), 8.f);
        EXPECT_LE(led.Y(), 16.f);
    }
    // a still target and a shot of no speed give a number, not NaN
    target.m_LastVelocity = Vector3f::ZERO;
    // Shooter and target are at the same place and nothing moves toward the target, which would
    // make the flight time 0 / 0. It counts as 0 instead, leaving the error alone: 0.25 s at -4
    // units per second moves x from 100 to 99.
    const Vector3f still = Utils::PredictFuturePositionOfTarget(Vector3f(100, 0, 0), 0.f, target,
                                                                Vector3f(4, 0, 0), 0.25f, 0.25f);
    ExpectNear(Vector3f(99, 0, 0), still);
}

TEST_F(EngineInPlace, FormattedTextIsPrintedAndCutAt2047Characters)
{
    // The text goes through printf-style formatting before it reaches the engine, so the argument
    // types must match the format.
    Utils::PrintTextArgs(Vector3f(1, 2, 3), COLOR::YELLOW, 2.f, "%s has %d", "Ada", 3);
    ASSERT_EQ(engine.drawings.size(), 1u);
    EXPECT_EQ(engine.drawings[0].kind, DebugDrawing::Text);
    EXPECT_EQ(engine.drawings[0].text, "Ada has 3");
    EXPECT_EQ(engine.drawings[0].color, COLOR::YELLOW.m_RGBAi);
    EXPECT_FLOAT_EQ(engine.drawings[0].duration, 2.f);
    EXPECT_FLOAT_EQ(engine.drawings[0].start[2], 3.f);

    // Longer than the limit on purpose. The text is cut without an error at 2047 characters, the
    // most that 2048 bytes can hold beside the terminator.
    const std::string longText(3000, 'x');
    Utils::PrintTextArgs(Vector3f(), COLOR::YELLOW, 1.f, "%s", longText.c_str());
    ASSERT_EQ(engine.drawings.size(), 2u);
    EXPECT_EQ(engine.drawings[1].text, std::string(2047, 'x'));
}

TEST_F(EngineInPlace, ASegmentIsOccludedWhenAPlayerBoxSweptAlongItStops)
{
    const Wm5::Segment3f segment = Utils::MakeSegment(Vector3f(0, 0, 0), Vector3f(200, 0, 0));
    EXPECT_FALSE(Utils::TestSegmentForOcclusion(segment)) << "the sweep runs through";
    ASSERT_EQ(engine.traces.size(), 1u);
    const TraceCall& sweep = engine.traces[0];
    EXPECT_FLOAT_EQ(sweep.start[0], 0.f);
    EXPECT_FLOAT_EQ(sweep.end[0], 200.f);
    EXPECT_TRUE(sweep.hasBox);
    EXPECT_EQ(sweep.mask, TR_MASK_FLOODFILL);

    engine.traceAnswer.m_Fraction = 0.5f;
    EXPECT_TRUE(Utils::TestSegmentForOcclusion(segment));
    // The fraction is still 0.5 from the step before. False therefore shows that the answer's
    // contents are ignored when the call itself fails.
    engine.results["TraceLine"] = InvalidEntity;
    EXPECT_FALSE(Utils::TestSegmentForOcclusion(segment)) << "an unanswered trace proves nothing";
}

// the game's own choice of a name for a bot added without one
struct BotNaming : IGame
{
    using IGame::ChooseBotName;
};

// The name registry is a single shared instance. It is deleted after each test so names and
// profiles do not carry over, and the next call of Names creates a new one.
class NameRegistry : public ::testing::Test
{
  protected:
    void TearDown() override { NameManager::DeleteInstance(); }
    NameManager& Names() { return *NameManager::GetInstance(); }
};

TEST_F(NameRegistry, FreeNamesGoFirstThenGeneratedOnes)
{
    Names().AddName("Ada", "ada.gm");
    Names().AddName("Bo", "bo.gm");
    // A name counts as taken for as long as a reference to it is held, so this variable must stay
    // alive through the checks that follow.
    NameReferencePtr ada = Names().GetName("Ada");
    ASSERT_TRUE(ada);
    EXPECT_EQ(ada->m_ProfileName, "ada.gm");
    // Each reference dies at the end of its turn and frees Bo again, which is why the same name
    // can come back eight times. Repeating the draw also makes it likely that handing out the held
    // Ada by mistake would be noticed.
    for (int i = 0; i < 8; ++i)
    {
        NameReferencePtr other = Names().GetName();
        ASSERT_TRUE(other);
        EXPECT_EQ(other->m_Name, "Bo");
    }
    // Keeping this reference takes the last free name, which sets up the fallback below.
    NameReferencePtr bo = Names().GetName();
    EXPECT_FALSE(Names().GetName()) << "both names are taken";

    // the game falls back on numbered names, one higher each time
    char first[64], second[64];
    BotNaming::ChooseBotName(first, sizeof(first));
    BotNaming::ChooseBotName(second, sizeof(second));
    int n1 = -1, n2 = -1;
    ASSERT_EQ(sscanf(first, "VexaBot[%d]", &n1), 1) << first;
    ASSERT_EQ(sscanf(second, "VexaBot[%d]", &n2), 1) << second;
    // Only the step between the two numbers is checked, because the counter's starting value is
    // not fixed by this test.
    EXPECT_EQ(n2, n1 + 1);

    // a bot that leaves frees its name
    ada.reset();
    NameReferencePtr again = Names().GetName();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->m_Name, "Ada");
}

TEST_F(NameRegistry, UnregisteredAndDuplicateNames)
{
    // Asking for a name that was not added still gives a reference to it, with an empty profile,
    // but the name is not entered in the registry, as FindName shows.
    NameReferencePtr cy = Names().GetName("Cy");
    ASSERT_TRUE(cy);
    EXPECT_EQ(cy->m_Name, "Cy");
    EXPECT_EQ(cy->m_ProfileName, "");
    EXPECT_FALSE(Names().FindName("Cy"));

    EXPECT_TRUE(Names().AddName("Ada", "p1"));
    // A second entry under the same name is refused and does not overwrite the profile of the
    // first.
    EXPECT_FALSE(Names().AddName("Ada", "p2"));
    EXPECT_EQ(Names().GetProfileForName("Ada"), "p1");
    Names().DeleteName("Ada");
    EXPECT_EQ(Names().GetProfileForName("Ada"), "");
}

TEST_F(NameRegistry, FirstClassProfileStays)
{
    Names().SetProfileForClass(3, "medic");
    // Ignored, since the class already has a profile. A class that was given none reads as empty
    // text.
    Names().SetProfileForClass(3, "x");
    EXPECT_EQ(Names().GetProfileForClass(3), "medic");
    EXPECT_EQ(Names().GetProfileForClass(4), "");
}

// Starts the whole library for helpers that need goals or the script machine. The flag goal type
// is written before Initialise, so the library can find it when it starts.
class GameUtilities : public GoalTest
{
  protected:
    void SetUp() override
    {
        GoalTest::SetUp();
        TypeScript("mapgoal_flag.gm", "this.GoalType = \"flag\";");
        Initialise();
    }
};

// A tracker adds one user to its goal, under its own tracking kind and the team given. It takes
// that user away again when it moves to another goal or is destroyed.
TEST_F(GameUtilities, TrackerCountsFollowTheBotsGoal)
{
    MapGoalPtr g = Add(Def("flag", "g"));
    MapGoalPtr h = Add(Def("flag", "h"));
    ASSERT_TRUE(g && h);
    {
        // The inner block decides when the tracker is destroyed; the last check after it expects
        // the count on h to have gone back to 0.
        TrackablePtr inUse(MapGoal::TRACK_INUSE);
        inUse.Set(g, 2);
        EXPECT_EQ(g->GetCurrentUsers(MapGoal::TRACK_INUSE, 2), 1);
        EXPECT_EQ(g->GetCurrentUsers(MapGoal::TRACK_INPROGRESS, 2), 0);

        // the same goal again changes nothing, not even the counted team
        inUse.Set(g, 1);
        EXPECT_EQ(g->GetCurrentUsers(MapGoal::TRACK_INUSE, 2), 1);
        EXPECT_EQ(g->GetCurrentUsers(MapGoal::TRACK_INUSE, 1), 0);

        // The user on g was counted for team 2, while this call names team 1. The release must use
        // the team it was counted under, or g would keep one user for good.
        inUse.Set(h, 1);
        EXPECT_EQ(g->GetCurrentUsers(MapGoal::TRACK_INUSE, 2), 0);
        EXPECT_EQ(h->GetCurrentUsers(MapGoal::TRACK_INUSE, 1), 1);
    }
    EXPECT_EQ(h->GetCurrentUsers(MapGoal::TRACK_INUSE, 1), 0);
}

TEST_F(GameUtilities, TrackerOfADestroyedGoalForgetsIt)
{
    MapGoalPtr g = Add(Def("flag", "g"));
    // Held by pointer so that the tracker can be destroyed at a chosen moment, after its goal.
    auto tracker = std::make_unique<TrackablePtr>(MapGoal::TRACK_INPROGRESS);
    tracker->Set(g, 3);
    Goals().RemoveGoalByName(g->GetName().c_str());
    MapGoalWPtr gone = g;
    g.reset();
    // The goal list and g have both let go of the goal. That it is gone shows the tracker does not
    // keep it alive, even with a user still counted.
    EXPECT_TRUE(gone.expired());
    // The tracker's destructor would normally take its user off the goal. Here the goal no longer
    // exists, and it has to notice that instead of reaching for freed memory.
    tracker.reset();
    EXPECT_TRUE(gone.expired());
}

TEST_F(GameUtilities, TeamTextsFromTheTeamTable)
{
    Run("global TEAM = { AXIS = 1, ALLIES = 2, SPECTATOR = -1 };");
    // The argument is a mask with one bit for each team number: 6 is 1 << 1 plus 1 << 2, which
    // covers AXIS and ALLIES. SPECTATOR is -1 and has no bit, so these two are already all teams.
    EXPECT_EQ(Utils::GetTeamString(6), "All Teams");
    // Each team name is followed by a blank, including the last one.
    EXPECT_EQ(Utils::GetTeamString(2), "AXIS ");
    EXPECT_EQ(Utils::GetTeamString(0), "None");
    // Takes a team number, unlike GetTeamString, which takes a mask.
    EXPECT_TRUE(Utils::TeamExists(2));
    EXPECT_FALSE(Utils::TeamExists(3));

    Run("global TEAM = null; global Role = { Attacker = 4 };");
    // The same mask gave all teams above; with the table gone no team is known.
    EXPECT_EQ(Utils::GetTeamString(6), "None");
    EXPECT_FALSE(Utils::TeamExists(1));
    // Role names are matched without regard to case, and the 4 in the table is returned as it
    // stands, not as 1 << 4.
    EXPECT_EQ(Utils::GetRoleMask("ATTACKER"), 4);
    EXPECT_EQ(Utils::GetRoleMask("defender"), 0);
    EXPECT_EQ(Utils::BuildRoleName(0), "None");
}

TEST_F(GameUtilities, PrioritySummaryNamesTeamsAndClassesOfEachGroup)
{
    Run("global TEAM = { AXIS = 1, ALLIES = 2, SPECTATOR = -1 };");
    MapGoal goal("flag");
    // The first index is the team number less one and the second the class number less one, so
    // this entry is AXIS, class 1.
    goal.m_ClassPriority.Priorities[0][0] = 0.5f;
    goal.m_ClassPriority.Priorities[0][1] = 0.5f;
    // A priority of 0 stays 0.00 in the text: the 0.1 passed below is added to the others, 0.5 to
    // 0.60 and 0.8 to 0.90, but not to this one.
    goal.m_ClassPriority.Priorities[0][2] = 0.f;
    goal.m_ClassPriority.Priorities[1][0] = 0.8f;
    goal.m_ClassPriority.Priorities[2][0] = 0.3f; // team 3 does not exist
    engine.messages.clear();
    std::string last;
    goal.m_ClassPriority.GetPriorityText(last, 0.1f);
    const std::string c1 = Utils::FindClassName(1), c2 = Utils::FindClassName(2),
                      c3 = Utils::FindClassName(3);
    // four blanks, "TEAM ", a blank, "CLASS ... ", a blank, then " %.2f"
    const std::vector<std::string> lines = {
        "    AXIS  " + c1 + " " + c2 + "   0.60",
        "    AXIS  " + c3 + "   0.00",
        "    ALLIES  " + c1 + "   0.90",
    };
    // Classes of one team with equal priority share a line, and classes without a set priority are
    // not listed. The string passed in ends up holding the last line printed.
    EXPECT_EQ(engine.messages, lines);
    EXPECT_EQ(last, lines.back());
}

TEST_F(GameUtilities, ClassTextsNameEachClassOrAllOfThem)
{
    // the game's player classes are 1 up to the any-player class
    ASSERT_GT(FilterSensory::ANYPLAYERCLASS, 2);
    int every = 0;
    for (int c = 1; c < FilterSensory::ANYPLAYERCLASS; ++c)
        every |= 1 << c;
    EXPECT_EQ(Utils::GetClassString(every), "All Classes");
    const std::string first = Utils::FindClassName(1);
    EXPECT_EQ(Utils::GetClassString(2), first + " ");
    EXPECT_EQ(Utils::GetClassString(2 | 4),
              first + " " + std::string(Utils::FindClassName(2)) + " ");
    // No classes give an empty text, whereas GetTeamString(0) gives "None".
    EXPECT_EQ(Utils::GetClassString(0), "");
}

// The type tag alone decides which member of the union is read, so each step sets the tag and its
// matching member together. Values that hold several items become a table numbered from 0.
TEST_F(GameUtilities, TaggedValuesBecomeScriptValues)
{
    gmMachine* machine = Machine();
    obUserData data;
    EXPECT_TRUE(Utils::UserDataToGmVar(machine, data).IsNull()) << "dtNone";

    data.m_DataType = obUserData::dtVector;
    data.udata.m_Vector[0] = 1.f, data.udata.m_Vector[1] = 2.f, data.udata.m_Vector[2] = -3.f;
    gmVariable v = Utils::UserDataToGmVar(machine, data);
    ASSERT_TRUE(v.IsVector());
    EXPECT_EQ(v.m_value.m_vec3.z, -3.f);

    data.m_DataType = obUserData::dtString;
    data.udata.m_String = nullptr;
    v = Utils::UserDataToGmVar(machine, data);
    ASSERT_TRUE(v.IsString()) << "a null text is the empty string";
    EXPECT_STREQ(v.GetCStringSafe("?"), "");
    data.udata.m_String = "axis_spawn";
    EXPECT_STREQ(Utils::UserDataToGmVar(machine, data).GetCStringSafe("?"), "axis_spawn");

    data.m_DataType = obUserData::dtInt;
    data.udata.m_Int = -42;
    EXPECT_EQ(Utils::UserDataToGmVar(machine, data).GetIntSafe(0), -42);
    data.m_DataType = obUserData::dtFloat;
    data.udata.m_Float = 2.5f;
    EXPECT_EQ(Utils::UserDataToGmVar(machine, data).GetFloatSafe(0.f), 2.5f);
    data.m_DataType = obUserData::dtEntity;
    // An entity travels as a packed integer, but the script value must get the entity type rather
    // than become a plain number.
    data.udata.m_Entity = GameEntity(12, 3).AsInt();
    v = Utils::UserDataToGmVar(machine, data);
    ASSERT_EQ(v.m_type, GM_ENTITY);
    EXPECT_EQ(v.GetEntity(), GameEntity(12, 3).AsInt());

    data.m_DataType = obUserData::dt3_4byteFlags;
    data.udata.m_4ByteFlags[0] = 7, data.udata.m_4ByteFlags[1] = -1,
    data.udata.m_4ByteFlags[2] = 1 << 30;
    gmTableObject* table = Utils::UserDataToGmVar(machine, data).GetTableObjectSafe();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->Get(gmVariable(1)).GetIntSafe(0), -1);
    // The two values at the ends of the range, -1 and 1 << 30, show that all four bytes and the
    // sign survive.
    EXPECT_EQ(table->Get(gmVariable(2)).GetIntSafe(0), 1 << 30);

    data.m_DataType = obUserData::dt3_Strings;
    char first[] = "a", third[] = "c";
    data.udata.m_CharPtrs[0] = first, data.udata.m_CharPtrs[1] = nullptr,
    data.udata.m_CharPtrs[2] = third;
    table = Utils::UserDataToGmVar(machine, data).GetTableObjectSafe();
    ASSERT_NE(table, nullptr);
    EXPECT_STREQ(table->Get(gmVariable(2)).GetCStringSafe("?"), "c");
    EXPECT_TRUE(table->Get(gmVariable(1)).IsNull()) << "a null text leaves its key out";

    data.m_DataType = obUserData::dt6_2byteFlags;
    for (int i = 0; i < 6; ++i)
        data.udata.m_2ByteFlags[i] = static_cast<short>(-100 * i);
    table = Utils::UserDataToGmVar(machine, data).GetTableObjectSafe();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->Get(gmVariable(5)).GetIntSafe(0), -500);

    data.m_DataType = obUserData::dt12_1byteFlags;
    for (int i = 0; i < 12; ++i)
        data.udata.m_1ByteFlags[i] = static_cast<char>(250 + i % 6);
    table = Utils::UserDataToGmVar(machine, data).GetTableObjectSafe();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->Get(gmVariable(11)).GetIntSafe(0), 255) << "bytes are unsigned";
}

TEST(ValuePrinting, TaggedValuesAndTriggers)
{
    std::ostringstream text;
    obUserData data;
    data.m_DataType = obUserData::dtString;
    data.udata.m_String = nullptr;
    text << data;
    EXPECT_EQ(text.str(), "UserData()");

    text.str("");
    data.m_DataType = obUserData::dt3_4byteFlags;
    data.udata.m_4ByteFlags[0] = 1, data.udata.m_4ByteFlags[1] = -2, data.udata.m_4ByteFlags[2] = 3;
    text << data;
    EXPECT_EQ(text.str(), "UserData(dt3_4byteFlags, 1, -2, 3)");

    TriggerInfo trigger;
    // An empty first character is enough to leave both the tag name and the action out of the
    // printed line.
    trigger.m_TagName[0] = trigger.m_Action[0] = '\0';
    // An entity with index -1 prints as (null) in this position, while an activator with index -1
    // is left out altogether, as the second trigger shows.
    trigger.m_Entity = GameEntity(-1, 0);
    trigger.m_Activator = GameEntity(3, 7);
    text.str("");
    text << trigger;
    EXPECT_EQ(text.str(), "Trigger: Entity: (null) Activator: (3:7)");

    // a tag filling its whole field is printed up to the field's end
    memset(trigger.m_TagName, 'x', sizeof(trigger.m_TagName));
    trigger.m_Activator = GameEntity(-1, 0);
    trigger.m_Entity = GameEntity(4, -2);
    text.str("");
    text << trigger;
    EXPECT_EQ(text.str(), "Trigger: TagName: " + std::string(sizeof(trigger.m_TagName), 'x') +
                              " Entity: (4:-2)");
}

TEST_F(EngineInPlace, LocalPlayerGroundAndAimPoints)
{
    // the local player's eye is at (1,2,3) looking along +x; the floor is at z = -40
    engine.traceAnswer.m_Fraction = 0.5f;
    engine.traceAnswer.m_Endpos[2] = -40.f;
    engine.traceAnswer.m_Normal[2] = 1.f;
    engine.traceAnswer.m_Contents = 9;
    Vector3f ground, normal;
    ASSERT_TRUE(Utils::GetLocalGroundPosition(ground, &normal, 1));
    // The point is taken straight from the trace's answer, whose x and y were left at 0, not from
    // the eye at (1,2,3).
    ExpectNear(Vector3f(0, 0, -40), ground);
    ExpectNear(Vector3f(0, 0, 1), normal);
    ASSERT_EQ(engine.traces.size(), 1u);
    // The trace starts at the eye's height of 3 and reaches 4096 down.
    EXPECT_EQ(engine.traces[0].end[2], 3.f - 4096.f);
    EXPECT_FALSE(engine.traces[0].hasBox);

    engine.traces.clear();
    Vector3f aim;
    // Both start at -1 so that the surface of 0 read below is known to have been written.
    int contents = -1, surface = -1;
    ASSERT_TRUE(Utils::GetLocalAimPoint(aim, nullptr, 1, &contents, &surface));
    EXPECT_EQ(contents, 9);
    EXPECT_EQ(surface, 0);
    ASSERT_EQ(engine.traces.size(), 2u);
    // The aim point takes two traces. The second reaches 4096 ahead of the eye, from x = 1 to x =
    // 4097.
    EXPECT_EQ(engine.traces[1].end[0], 1.f + 4096.f);

    // nothing hit, or no answer at all, is no point
    engine.traceAnswer.m_Fraction = 1.f;
    EXPECT_FALSE(Utils::GetLocalGroundPosition(ground, 1));
    // The hit is restored first, so the refusal below can only come from the failed call and not
    // from the fraction.
    engine.traceAnswer.m_Fraction = 0.5f;
    engine.results["TraceLine"] = UnknownMessageType;
    EXPECT_FALSE(Utils::GetLocalGroundPosition(ground, 1));
    EXPECT_FALSE(Utils::GetLocalAimPoint(aim, nullptr, 1, nullptr, nullptr));
}

TEST_F(EngineInPlace, NearestOpenPointStepsOutOfSolid)
{
    // every trace starts in solid: the walk gives up after covering the distance
    engine.traceAnswer.m_StartSolid = 1;
    Vector3f out(5, 5, 5);
    // The walk goes from the first point toward the second in steps of 32. Over 100 units it tries
    // 0, 32, 64 and 96; the next start, 128, would lie past the end.
    EXPECT_FALSE(Utils::GetNearestNonSolid(out, Vector3f(0, 0, 0), Vector3f(100, 0, 0), 1));
    EXPECT_EQ(engine.traces.size(), 4u) << "starts at 0, 32, 64 and 96";
    ExpectNear(Vector3f(5, 5, 5), out);
    // Equal points give no direction to walk in and no distance to cover, so the answer is false.
    EXPECT_FALSE(Utils::GetNearestNonSolid(out, Vector3f(1, 1, 1), Vector3f(1, 1, 1), 1));
}
