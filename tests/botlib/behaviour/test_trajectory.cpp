// Launch directions checked by flying the projectile forward in small steps.
#include "Trajectory.h"

#include "../StandInEngine.h"
#include "DebugServices.h"
#include "IGame.h"

#include "gmMachine.h"
#include "gmTableObject.h"
#include "gmThread.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Gravity is a signed acceleration along z, so a negative value pulls down.
const float kGravity = -800.f;

// where a projectile launched along aim.m_AimVector at the given speed is after
// the solution's flight time, stepping the flight in 1 ms slices
Vector3f FlyFor(const Vector3f& start, const Trajectory::AimTrajectory& aim, float speed,
                float gravity)
{
    Vector3f position = start;
    Vector3f velocity = aim.m_AimVector * speed;
    const float step = 0.001f;
    float flown = 0.f;
    while (flown + step <= aim.m_Time)
    {
        // The half g t squared term makes each slice exact for constant acceleration. What remains
        // is rounding, so the slices add no error of their own to the landing point.
        position += velocity * step + Vector3f(0.f, 0.f, 0.5f * gravity * step * step);
        velocity.Z() += gravity * step;
        flown += step;
    }
    // The part of the flight shorter than a full slice is flown separately, so the projectile is
    // placed at exactly the solution's time.
    const float rest = aim.m_Time - flown;
    position += velocity * rest + Vector3f(0.f, 0.f, 0.5f * gravity * rest * rest);
    return position;
}

struct ReachableShot
{
    const char* name;
    Vector3f end;
    float speed;
};

// Carries one shot as its parameter and needs no state of its own.
class TrajectoryHits : public ::testing::TestWithParam<ReachableShot>
{
};

TEST_P(TrajectoryHits, BothSolutionsLandOnTheTargetFlatShotFirst)
{
    const Vector3f start(100.f, -50.f, 40.f);
    const ReachableShot& shot = GetParam();
    Trajectory::AimTrajectory aims[2];
    // The test stops here unless there are two solutions, since the loop below reads both entries
    // of the array.
    ASSERT_EQ(Trajectory::Calculate(start, shot.end, shot.speed, kGravity, aims), 2);

    for (const Trajectory::AimTrajectory& aim : aims)
    {
        EXPECT_NEAR(aim.m_AimVector.Length(), 1.f, 1e-4f);
        // For a vector of length 1 the z component is the sine of the elevation, so the reported
        // angle can be checked against the direction.
        EXPECT_NEAR(std::asin(aim.m_AimVector.Z()), aim.m_Angle, 1e-3f);
        const Vector3f landed = FlyFor(start, aim, shot.speed, kGravity);
        EXPECT_LT((landed - shot.end).Length(), 1.f) << shot.name << " angle " << aim.m_Angle;
    }
    // The flat shot must come first, and it is also the quicker one; callers can take index 0 for
    // a direct shot and index 1 for a lob.
    EXPECT_LT(aims[0].m_Angle, aims[1].m_Angle);
    EXPECT_LT(aims[0].m_Time, aims[1].m_Time);
}

// Each shot lies inside the range of its speed. The slow lob covers 200 units on the level, while
// 450 squared over 800 allows about 253.
INSTANTIATE_TEST_SUITE_P(
    Shots, TrajectoryHits,
    ::testing::Values(ReachableShot{"level", Vector3f(700.f, 300.f, 40.f), 900.f},
                      ReachableShot{"uphill", Vector3f(400.f, 200.f, 240.f), 900.f},
                      ReachableShot{"downhill", Vector3f(-500.f, -450.f, -300.f), 700.f},
                      ReachableShot{"slow lob", Vector3f(300.f, -50.f, 40.f), 450.f}),
    [](const ::testing::TestParamInfo<ReachableShot>& info)
    {
        // Test names in GoogleTest may hold only letters, digits and underscores, so the spaces of
        // the readable names are replaced.
        std::string name = info.param.name;
        for (char& c : name)
            if (c == ' ')
                c = '_';
        return name;
    });

TEST(Trajectory, LevelShotAtFortyFiveDegreesIsTheOnlyAngleAtMaximumRange)
{
    // range v^2/g: at 1000 units and 800/s^2 the edge lies at 1250
    Trajectory::AimTrajectory aims[2];
    const Vector3f start(0.f, 0.f, 0.f);
    // One unit short of the edge, the sine of twice the angle is 1249/1250. Both solutions then
    // lie about 0.02 radians either side of 45 degrees, well within the tolerance of 0.05.
    ASSERT_EQ(Trajectory::Calculate(start, Vector3f(1249.f, 0.f, 0.f), 1000.f, kGravity, aims), 2);
    EXPECT_NEAR(aims[0].m_Angle, Wm5::Mathf::PI / 4.f, 0.05f);
    EXPECT_NEAR(aims[1].m_Angle, Wm5::Mathf::PI / 4.f, 0.05f);
    // Past the edge at 1250 units no angle reaches the target and the count is 0.
    EXPECT_EQ(Trajectory::Calculate(start, Vector3f(1300.f, 0.f, 0.f), 1000.f, kGravity, aims), 0);
}

TEST(Trajectory, NoSolutionForTheSamePointOrAStandingProjectile)
{
    Trajectory::AimTrajectory aims[2];
    const Vector3f here(10.f, 20.f, 30.f);
    // Start and end coincide, so there is no direction to aim in, whatever the speed.
    EXPECT_EQ(Trajectory::Calculate(here, here, 900.f, kGravity, aims), 0);
    EXPECT_EQ(Trajectory::Calculate(here, Vector3f(400.f, 20.f, 30.f), 0.f, kGravity, aims), 0);
    EXPECT_EQ(Trajectory::Calculate(here, here, 0.f, kGravity, aims), 0);
}

TEST(Trajectory, WithoutGravityOnlyTheStraightShotIsReturned)
{
    Trajectory::AimTrajectory aims[2];
    const Vector3f start(0.f, 0.f, 0.f);
    const Vector3f end(300.f, 400.f, 0.f);
    // The distance is 500 units, so at 500 units per second the flight lasts one second in the
    // direction (0.6, 0.8, 0). Only the first entry is filled, as a lob needs gravity.
    ASSERT_EQ(Trajectory::Calculate(start, end, 500.f, 0.f, aims), 1);
    EXPECT_NEAR(aims[0].m_Angle, 0.f, 1e-5f);
    EXPECT_NEAR(aims[0].m_Time, 1.f, 1e-4f);
    EXPECT_NEAR(aims[0].m_AimVector.X(), 0.6f, 1e-5f);
    EXPECT_NEAR(aims[0].m_AimVector.Y(), 0.8f, 1e-5f);
}

TEST(Trajectory, ApexAndHeightFollowTheFlightFormulas)
{
    const Vector3f start(0.f, 0.f, 100.f);
    // vz 400 under 800 down: apex 100 units above the start after half a second
    EXPECT_FLOAT_EQ(Trajectory::MaxHeightForTrajectory(start, 400.f, kGravity), 200.f);
    EXPECT_FLOAT_EQ(Trajectory::HeightForTrajectory(start, 400.f, kGravity, 0.5f), 200.f);
    // After a full second the rise of 400 and the fall of half of 800 cancel, so the projectile is
    // back at its start height of 100.
    EXPECT_FLOAT_EQ(Trajectory::HeightForTrajectory(start, 400.f, kGravity, 1.f), 100.f);
}

class FlightSim : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        g_EngineFuncs = &engine;
        // The gravity is static and shared with other tests, so it is saved here and put back in
        // TearDown.
        savedGravity = IGame::m_Gravity;
        IGame::m_Gravity = -800.f;
        // A fraction of 1 means that a trace runs its whole length without a hit; the bounce test
        // overrides it.
        engine.traceAnswer.m_Fraction = 1.f;
        thread = machine.CreateThread();
        table = machine.AllocTableObject();
    }
    void TearDown() override
    {
        IGame::m_Gravity = savedGravity;
        // The global pointer refers to a member of the fixture, so it has to be cleared before the
        // fixture is destroyed.
        g_EngineFuncs = nullptr;
    }

    std::string LastLogEntry()
    {
        std::string last;
        // The flag makes the first call start at the beginning of the log and the later ones go on
        // from there. An empty log gives an empty string.
        bool first = true;
        while (const char* entry = machine.GetLog().GetEntry(first))
            last = entry;
        return last;
    }

    StandInEngine engine;
    float savedGravity = 0.f;
    gmMachine machine;
    gmThread* thread = nullptr;
    gmTableObject* table = nullptr;
    Trajectory::TrajectorySim sim;
};

TEST_F(FlightSim, TableSetsTheFlightAndKeepsWhatItLeavesOut)
{
    table->Set(&machine, "Position", gmVariable(1.f, 2.f, 3.f));
    table->Set(&machine, "Velocity", gmVariable(10.f, 0.f, 5.f));
    // Whole numbers are accepted for a float field and for a flag: 2 becomes 2.0 seconds and 1
    // becomes true.
    table->Set(&machine, "Duration", gmVariable(2));
    table->Set(&machine, "BounceLoss", gmVariable(0.5f));
    table->Set(&machine, "StopAtHit", gmVariable(1));
    ASSERT_EQ(sim.FromTable(thread, table), GM_OK);
    EXPECT_EQ(sim.m_Position, Vector3f(1.f, 2.f, 3.f));
    EXPECT_EQ(sim.m_Velocity, Vector3f(10.f, 0.f, 5.f));
    EXPECT_EQ(sim.m_Duration, 2.f);
    EXPECT_EQ(sim.m_BounceLoss, 0.5f);
    EXPECT_TRUE(sim.m_StopAtHit);
    // The table holds none of the last three fields, so these are the simulation's own defaults.
    EXPECT_EQ(sim.m_Interval, 0.05f);
    EXPECT_EQ(sim.m_GravityMultiplier, 1.f);
    EXPECT_TRUE(sim.m_TraceBounce);
}

TEST_F(FlightSim, WrongFieldIsLoggedAndStopsTheReading)
{
    struct WrongField
    {
        const char* field;
        gmVariable value;
        const char* message;
    };
    const WrongField cases[] = {
        {"Position", gmVariable(3), "expected Position field in table"},
        {"Velocity", gmVariable::s_null, "expected Velocity field in table"},
        {"PhysInterval", gmVariable(1.f, 1.f, 1.f), "expected PhysInterval field as float or int"},
        {"TraceBounce", gmVariable(0.5f), "expected TraceBounce field as true/false"},
    };
    for (const WrongField& c : cases)
    {
        SCOPED_TRACE(c.field);
        // A new table and a new simulation for each row keep the values of one row from hiding a
        // failure in the next.
        table = machine.AllocTableObject();
        table->Set(&machine, "Position", gmVariable(7.f, 7.f, 7.f));
        table->Set(&machine, "Velocity", gmVariable(1.f, 1.f, 1.f));
        table->Set(&machine, "Duration", gmVariable(9));
        // Written last, so for Position and Velocity the wrong value overwrites the valid one set
        // just above.
        table->Set(&machine, c.field, c.value);
        Trajectory::TrajectorySim fresh;
        EXPECT_EQ(fresh.FromTable(thread, table), GM_EXCEPTION);
        EXPECT_EQ(LastLogEntry(), c.message);
        // fields before the wrong one stay set, later ones are not read
        if (std::string(c.field) == "TraceBounce")
        {
            EXPECT_EQ(fresh.m_Duration, 9.f);
        }
        if (std::string(c.field) == "Position")
        {
            EXPECT_EQ(fresh.m_Velocity, Vector3f::ZERO);
        }
    }
}

TEST_F(FlightSim, FreeFlightStepsPositionThenGravity)
{
    // 1/16 s steps over one second: 16 steps, the first without gravity yet
    sim.m_Position = Vector3f(0.f, 0.f, 100.f);
    sim.m_Velocity = Vector3f(160.f, 0.f, 0.f);
    // A sixteenth of a second is exact in binary, so the steps add up to one second without
    // rounding and their number is certain.
    sim.m_PhysInterval = 0.0625f;
    sim.m_Duration = 1.f;
    // Without bounce tracing the flight must not ask the engine for traces at all, which the last
    // line checks.
    sim.m_TraceBounce = false;
    sim.Render(COLOR::GREEN, 1.f);
    // z falls by g dt^2 (0 + 1 + ... + 15) = 800 / 256 * 120 = 375
    EXPECT_FLOAT_EQ(sim.m_StopPos.X(), 160.f);
    EXPECT_FLOAT_EQ(sim.m_StopPos.Z(), 100.f - 375.f);
    EXPECT_TRUE(engine.traces.empty());
}

TEST_F(FlightSim, TheFlightIsDrawnInPiecesAtLeastOneIntervalLong)
{
    sim.m_Position = Vector3f(0.f, 0.f, 100.f);
    sim.m_Velocity = Vector3f(160.f, 0.f, 0.f);
    sim.m_PhysInterval = 0.0625f;
    sim.m_Duration = 1.f;
    sim.m_TraceBounce = false;
    sim.Render(COLOR::GREEN, 2.f);
    // every step is longer than the 0.05 s interval: 16 pieces; the second
    // starts falling by g dt^2 = 800 / 256
    ASSERT_EQ(engine.drawings.size(), 16u);
    const DebugDrawing& first = engine.drawings[0];
    EXPECT_EQ(first.kind, DebugDrawing::Line);
    EXPECT_FLOAT_EQ(first.start[0], 0.f);
    EXPECT_FLOAT_EQ(first.start[2], 100.f);
    EXPECT_FLOAT_EQ(first.end[0], 10.f);
    EXPECT_FLOAT_EQ(first.end[2], 100.f);
    EXPECT_FLOAT_EQ(engine.drawings[1].end[0], 20.f);
    EXPECT_FLOAT_EQ(engine.drawings[1].end[2], 100.f - 3.125f);
    EXPECT_EQ(first.color, COLOR::GREEN.m_RGBAi);
    EXPECT_FLOAT_EQ(first.duration, 2.f);
    EXPECT_FLOAT_EQ(engine.drawings.back().end[2], 100.f - 375.f);

    // the clock starts one step ahead, so a piece ends after steps 3, 7, 11
    // and 15 (simulated times 0.25, 0.5, 0.75 and 1), the last step undrawn
    engine.drawings.clear();
    sim.m_Interval = 0.2f;
    // Render runs the simulation again from the same m_Position and velocity, so the first run
    // must have left both unchanged: the first piece again starts at x 0 and ends at 30 after
    // three steps of 10.
    sim.Render(COLOR::GREEN, 2.f);
    ASSERT_EQ(engine.drawings.size(), 4u);
    EXPECT_FLOAT_EQ(engine.drawings[0].end[0], 30.f);
    EXPECT_FLOAT_EQ(engine.drawings[1].start[0], 30.f);
    EXPECT_FLOAT_EQ(engine.drawings[3].end[0], 150.f);
}

TEST_F(FlightSim, BounceReflectsAndStopsAtTheFirstHitWhenAsked)
{
    sim.m_Position = Vector3f(0.f, 0.f, 0.f);
    sim.m_Velocity = Vector3f(100.f, 0.f, -100.f);
    sim.m_PhysInterval = 0.1f;
    sim.m_BounceLoss = 0.5f;
    sim.m_StopAtHit = true;
    // The trace hits halfway through the step of 0.1 s, which leaves 0.05 s to fly with the
    // reflected velocity.
    engine.traceAnswer.m_Fraction = 0.5f;
    engine.traceAnswer.m_Normal[2] = 1.f;
    engine.traceAnswer.m_Endpos[0] = 4.f;
    // the floor turns (100, 0, -100) into (50, 0, 50); half the step remains
    sim.Render(COLOR::GREEN, 1.f);
    EXPECT_EQ(engine.traces.size(), 1u);
    EXPECT_EQ(engine.traces[0].mask, TR_MASK_SOLID);
    // From the hit at x 4 the remaining 0.05 s at speed 50 adds 2.5, so the flight stops at x 6.5
    // and z 2.5. StopAtHit ends it there, with a single trace.
    EXPECT_FLOAT_EQ(sim.m_StopPos.X(), 4.f + 50.f * 0.05f);
    EXPECT_FLOAT_EQ(sim.m_StopPos.Z(), 50.f * 0.05f);
}

TEST_F(FlightSim, HugeDurationStillEnds)
{
    sim.m_TraceBounce = false;
    // Stepping through such a duration would never finish in practice, so the test passes only if
    // Render limits its work, and the position must still be a finite number.
    sim.m_Duration = 1e30f;
    sim.Render(COLOR::GREEN, 1.f);
    EXPECT_TRUE(std::isfinite(sim.m_StopPos.X()));
}
} // namespace
