// The presented origin: blends between two recorded frames, riders carried and
// turned by their mover, chains of train cars, spline trains and the path walk.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>

#include "bg_vkr_pose_origin.h"

namespace
{

// Stands in for the entity table: mover states by number, with a count of lookups so a test can
// tell that the code never asked at all.
struct MoverStore
{
    std::map<int, vkrPoseMoverState_t> states;
    int reads = 0;
};

// The callback handed to the pose code, with the MoverStore as its user pointer. The read is
// counted before the search, so failed lookups count too. An unknown number returns 0 and leaves
// *out untouched.
int ReadStore(void* user, int32_t number, vkrPoseMoverState_t* out)
{
    MoverStore* store = static_cast<MoverStore*>(user);
    store->reads++;
    auto it = store->states.find(number);
    if (it == store->states.end())
        return 0;
    *out = it->second;
    return 1;
}

// A mover at rest at the world origin. The memset leaves parent, flags, spline and distance at
// zero, so a test sets just the fields it is about.
vkrPoseMoverState_t Mover(int number, int type = ET_MOVER)
{
    vkrPoseMoverState_t m;
    memset(&m, 0, sizeof(m));
    m.number = number;
    m.type = type;
    m.position.trType = TR_STATIONARY;
    m.angles.trType = TR_STATIONARY;
    return m;
}

// A rider whose trajectory has zero trDelta, trTime and trDuration. Its position therefore stays
// at the base given here unless a blend or a mover changes it.
vkrPoseOriginState_t Rider(float x, float y, float z, int ground, int number = 3,
                           int type = TR_STATIONARY)
{
    vkrPoseOriginState_t o;
    memset(&o, 0, sizeof(o));
    o.position.trType = (trType_t)type;
    o.position.trBase[0] = x;
    o.position.trBase[1] = y;
    o.position.trBase[2] = z;
    o.number = number;
    o.ground = ground;
    return o;
}

// a straight spline of 16 equal segments from (0 0 0) to (160 0 0)
void StraightSpline()
{
    memset(&splinePaths[0], 0, sizeof(splinePaths[0]));
    for (int s = 0; s < 16; s++)
    {
        // Segment s covers x from 10*s to 10*s + 10, so the segments join without gaps and a
        // distance along the path equals the x coordinate.
        splineSegment_t* seg = &splinePaths[0].segments[s];
        VectorSet(seg->start, 10.0f * s, 0, 0);
        VectorSet(seg->v_norm, 1, 0, 0);
        seg->length = 10;
    }
    // Must equal the sum of the segment lengths, 16 * 10, because a fraction of the path is turned
    // into units with it: 0.5 is x = 80.
    splinePaths[0].length = 160;
    // This count is global, so the tests that call this set it back to 0 when they finish and
    // later tests see no path.
    numSplinePaths = 1;
}

TEST(PoseOrigin, BlendsBetweenTwoRecordedFrames)
{
    vkrPoseOriginState_t older = Rider(0, 0, 0, 0, 3, TR_INTERPOLATE);
    vkrPoseOriginState_t newer = Rider(10, -20, 4, 0, 3, TR_INTERPOLATE);
    float out[3];
    // 1025 is half way from 1000 to 1050, so each axis is half the newer value: 10, -20, 4 become
    // 5, -10, 2.
    ASSERT_EQ(BG_VKRPosePresentationOrigin(&older, &newer, 1000, 1050, 1025, nullptr, nullptr, out),
              1);
    EXPECT_FLOAT_EQ(out[0], 5);
    EXPECT_FLOAT_EQ(out[1], -10);
    EXPECT_FLOAT_EQ(out[2], 2);
    // exactly at the record: its own position
    ASSERT_EQ(BG_VKRPosePresentationOrigin(&older, &newer, 1000, 1050, 1000, nullptr, nullptr, out),
              1);
    EXPECT_FLOAT_EQ(out[0], 0);
    // before the record: nothing
    EXPECT_EQ(BG_VKRPosePresentationOrigin(&older, &newer, 1000, 1050, 999, nullptr, nullptr, out),
              0);
    EXPECT_EQ(out[0], 0);
}

TEST(PoseOrigin, LinearStopBlendsOnlyForPlayerNumbers)
{
    // The two numbers sit on either side of the limit: 63 blends to half of 10, while 64 follows
    // its own trajectory and stays at its base.
    const struct
    {
        int number;
        float expectedX;
    } cases[] = {{63, 5}, {64, 0}};
    for (const auto& c : cases)
    {
        vkrPoseOriginState_t older = Rider(0, 0, 0, 0, c.number, TR_LINEAR_STOP);
        // With no delta the trajectory alone gives x = 0, so an x of 5 can only come from blending
        // with the newer frame.
        older.position.trTime = 1000;
        older.position.trDuration = 0;
        vkrPoseOriginState_t newer = Rider(10, 0, 0, 0, c.number, TR_LINEAR_STOP);
        float out[3];
        ASSERT_EQ(
            BG_VKRPosePresentationOrigin(&older, &newer, 1000, 1050, 1025, nullptr, nullptr, out),
            1);
        EXPECT_FLOAT_EQ(out[0], c.expectedX) << c.number;
    }
}

TEST(PoseOrigin, GroundNumbersOutsideTheMoverRangeAreNotLookedUp)
{
    for (int ground : {0, 1022, 1023})
    {
        // The store is empty, so a lookup would be counted and would also fail the call, as the
        // missing mover at the end of this test shows.
        MoverStore store;
        vkrPoseOriginState_t rider = Rider(7, 8, 9, ground);
        float out[3];
        ASSERT_EQ(
            BG_VKRPosePresentationOrigin(&rider, nullptr, 1000, 0, 1040, ReadStore, &store, out),
            1);
        EXPECT_EQ(store.reads, 0) << ground;
        EXPECT_FLOAT_EQ(out[0], 7);
    }
    // a ground entity that is no mover leaves the trajectory's answer
    MoverStore store;
    store.states[5] = Mover(5, ET_GENERAL);
    vkrPoseOriginState_t rider = Rider(7, 8, 9, 5);
    float out[3];
    ASSERT_EQ(BG_VKRPosePresentationOrigin(&rider, nullptr, 1000, 0, 1040, ReadStore, &store, out),
              1);
    EXPECT_FLOAT_EQ(out[1], 8);
    // a missing ground mover fails
    rider.ground = 6;
    // Nothing is stored under 6, so ReadStore returns 0 and the whole call fails instead of
    // falling back to the uncarried position.
    EXPECT_EQ(BG_VKRPosePresentationOrigin(&rider, nullptr, 1000, 0, 1040, ReadStore, &store, out),
              0);
}

TEST(PoseOrigin, RiderOfATurningMoverTurnsAboutItsLaterOriginAndShiftsWithIt)
{
    MoverStore store;
    vkrPoseMoverState_t m = Mover(40);
    // 90 degrees of yaw and 100 units along y between 1000 and 2000
    m.position.trType = TR_LINEAR;
    // A linear trajectory moves by trDelta per second from trTime on. At 1000 both are still at
    // zero, and at 2000 the full 100 units and 90 degrees are reached.
    m.position.trTime = 1000;
    VectorSet(m.position.trDelta, 0, 100, 0);
    m.angles.trType = TR_LINEAR;
    m.angles.trTime = 1000;
    VectorSet(m.angles.trDelta, 0, 90, 0);
    store.states[40] = m;
    vkrPoseOriginState_t rider = Rider(110, 100, 0, 40);
    float out[3];
    ASSERT_EQ(BG_VKRPosePresentationOrigin(&rider, nullptr, 1000, 0, 2000, ReadStore, &store, out),
              1);
    // offset (110 0) from the later origin (0 100) turned left by 90: (0 110); plus the slide
    EXPECT_NEAR(out[0], 0 + 0, 1e-3);
    // The three parts are the turned offset of 110, the mover's later origin at y = 100 and its
    // slide of 100 since the rider was recorded, 310 in all.
    EXPECT_NEAR(out[1], 110 + 100 + 100, 1e-3);
    EXPECT_NEAR(out[2], 0, 1e-6);
}

TEST(PoseOrigin, CarsNamingEachOtherAsParentFail)
{
    MoverStore store;
    vkrPoseMoverState_t a = Mover(10), b = Mover(11);
    // Following parents from 10 leads to 11 and back to 10. The evaluation has to notice this and
    // fail, since the chain has no end.
    a.flags = b.flags = VKR_POSE_MOVER_ATTACHED;
    a.parent = 11;
    b.parent = 10;
    store.states[10] = a;
    store.states[11] = b;
    // Filled with ones so that the zeros checked below prove that a failed evaluation clears its
    // outputs.
    float origin[3] = {1, 1, 1}, angles[3] = {1, 1, 1};
    EXPECT_EQ(BG_VKRPoseMoverEvaluate(10, 1000, ReadStore, &store, origin, angles), 0);
    EXPECT_EQ(origin[0], 0);
    EXPECT_EQ(angles[0], 0);
}

TEST(PoseOrigin, StateOfAnotherNumberOrATypeBeyondTheEntityTypesIsRefused)
{
    MoverStore store;
    vkrPoseMoverState_t wrong = Mover(12);
    // Filed under 10 but carrying number 12: the reader succeeds, and it is the mismatch of
    // numbers that must refuse the state.
    store.states[10] = wrong;
    // The number matches its key here, so the type 67 is the one thing that can refuse it.
    vkrPoseMoverState_t event = Mover(11, 67);
    store.states[11] = event;
    float origin[3], angles[3];
    EXPECT_EQ(BG_VKRPoseMoverEvaluate(10, 1000, ReadStore, &store, origin, angles), 0);
    EXPECT_EQ(BG_VKRPoseMoverEvaluate(11, 1000, ReadStore, &store, origin, angles), 0);
    EXPECT_EQ(BG_VKRPoseMoverEvaluate(1022, 1000, ReadStore, &store, origin, angles), 0);
}

TEST(PoseOrigin, TrainWithoutDurationStandsAtTheStartOrTheEndOfItsPath)
{
    StraightSpline();
    const struct
    {
        // One-based with a sign: 1 runs splinePaths[0] forwards and -1 runs the same path
        // backwards, so the start of the reversed run is x = 160.
        int spline;
        float x;
    } cases[] = {{1, 0}, {-1, 160}};
    for (const auto& c : cases)
    {
        MoverStore store;
        vkrPoseMoverState_t train = Mover(20);
        train.position.trType = VKR_TAG_LINEAR_PATH;
        train.position.trTime = 1000;
        // A zero duration cannot be divided by, so the 500 ms elapsed at 1500 must not move the
        // train from its end of the path.
        train.position.trDuration = 0;
        train.spline = c.spline;
        // The car is what gets evaluated. It has no trajectory of its own and finds its place
        // through the parent, which is read from the store as well.
        vkrPoseMoverState_t car = Mover(21);
        car.flags = VKR_POSE_MOVER_ATTACHED;
        car.parent = 20;
        store.states[20] = train;
        store.states[21] = car;
        float origin[3], angles[3];
        ASSERT_EQ(BG_VKRPoseMoverEvaluate(21, 1500, ReadStore, &store, origin, angles), 1)
            << c.spline;
        EXPECT_FLOAT_EQ(origin[0], c.x) << c.spline;
        EXPECT_FLOAT_EQ(angles[YAW], 0);
    }
    numSplinePaths = 0;
}

TEST(PoseOrigin, CarWithALengthLooksAlongThePathBetweenItsEnds)
{
    StraightSpline();
    MoverStore store;
    vkrPoseMoverState_t train = Mover(20);
    train.position.trType = VKR_TAG_LINEAR_PATH;
    train.position.trTime = 1000;
    train.position.trDuration = 1000;
    train.spline = 1;
    vkrPoseMoverState_t car = Mover(21);
    car.flags = VKR_POSE_MOVER_ATTACHED;
    car.parent = 20;
    // At half way the car is at x = 80 and its back end at x = 60. Looking from 80 to 60 points
    // along -x, a yaw of 180.
    car.distance = -20; // its back end 20 units behind
    store.states[20] = train;
    store.states[21] = car;
    float origin[3], angles[3];
    // half way: 80 units along the path
    ASSERT_EQ(BG_VKRPoseMoverEvaluate(21, 1500, ReadStore, &store, origin, angles), 1);
    EXPECT_NEAR(origin[0], 80, 1e-3);
    // a negative length looks from the car to the point behind it
    EXPECT_NEAR(angles[YAW], 180, 1e-3);
    // a positive one from the point ahead back to the car
    store.states[21].distance = 20;
    ASSERT_EQ(BG_VKRPoseMoverEvaluate(21, 1500, ReadStore, &store, origin, angles), 1);
    EXPECT_NEAR(origin[0], 80, 1e-3);
    // The other end is now at x = 100. The view runs from there to the car at 80, again along -x,
    // so the yaw stays 180 although the sign changed.
    EXPECT_NEAR(angles[YAW], 180, 1e-3);
    numSplinePaths = 0;
}

// The clock wraps: a train that left 500 ms before the wrap is half way along
// its 1000 ms path 500 ms after it.
TEST(PoseOrigin, TrainTimeWrapsLikeTheLevelClock)
{
    StraightSpline();
    MoverStore store;
    vkrPoseMoverState_t train = Mover(20);
    train.position.trType = VKR_TAG_LINEAR_PATH;
    // From here to INT32_MIN + 500 is 499 + 1 + 500 = 1000 ms, half of the 2000 ms duration and so
    // x = 80. A plain signed subtraction would overflow, which C++ leaves undefined.
    train.position.trTime = INT32_MAX - 499;
    train.position.trDuration = 2000;
    train.spline = 1;
    vkrPoseMoverState_t car = Mover(21);
    car.flags = VKR_POSE_MOVER_ATTACHED;
    car.parent = 20;
    store.states[20] = train;
    store.states[21] = car;
    float origin[3], angles[3];
    ASSERT_EQ(BG_VKRPoseMoverEvaluate(21, INT32_MIN + 500, ReadStore, &store, origin, angles), 1);
    EXPECT_NEAR(origin[0], 80, 1e-3);
    numSplinePaths = 0;
}

TEST(PoseOrigin, ForwardPathWalkOffTheLastSegmentKeepsThePoint)
{
    StraightSpline();
    const splinePath_t* path = &splinePaths[0];
    float fraction = 155.0f / 160.0f;
    float point[3] = {155, 0, 0};
    // 155 + 30 = 185 lies past the end at 160. The walk still reports success, but point and
    // fraction both stay as they were.
    ASSERT_EQ(VKR_PosePathOffset(30, &path, &fraction, point), 1);
    EXPECT_FLOAT_EQ(point[0], 155);
    EXPECT_FLOAT_EQ(fraction, 155.0f / 160.0f);
    // within the path it lands where the sphere crosses it
    fraction = 0.25f;
    // Point and fraction have to describe the same place: 0.25 * 160 = 40.
    point[0] = 40;
    ASSERT_EQ(VKR_PosePathOffset(25, &path, &fraction, point), 1);
    EXPECT_NEAR(point[0], 65, 1e-3);
    EXPECT_NEAR(fraction, 65.0f / 160.0f, 1e-6);
    // The call above moved fraction and point on to 65, so this walk starts there and 25 units
    // back return it to 40.
    ASSERT_EQ(VKR_PosePathOffset(-25, &path, &fraction, point), 1);
    EXPECT_NEAR(point[0], 40, 1e-3);
    // bad arguments
    EXPECT_EQ(VKR_PosePathOffset(NAN, &path, &fraction, point), 0);
    // Outside the range 0 to 1, so the walk is refused although its distance is valid.
    fraction = 1.5f;
    EXPECT_EQ(VKR_PosePathOffset(5, &path, &fraction, point), 0);
    numSplinePaths = 0;
}

} // namespace
