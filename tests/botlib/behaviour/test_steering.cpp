// The steering system: move vector toward the target, arrival, walk and scale.
#include "BehaviourTestSupport.h"

#include "DebugServices.h"
#include "SteeringSystem.h"

namespace
{
using AiState::SteeringSystem;

// Fixture that binds a standalone SteeringSystem to a bot. Tests set a target as an offset from
// the bot's position, run one update and compare the move vector that arrives at the bot.
class Steering : public BehaviourTest
{
  protected:
    void SetUp() override
    {
        BehaviourTest::SetUp();
        steering.SetClient(bot.get());
        here = bot->GetPosition();
    }

    // Returns the vector stored in the bot, not the one inside the steering system, so each check
    // also covers the hand-over between the two.
    Vector3f Move()
    {
        steering.Update(0.05f);
        return bot->GetMoveVector();
    }

    SteeringSystem steering;
    Vector3f here;
};

void ExpectVector(const Vector3f& actual, const Vector3f& expected)
{
    EXPECT_NEAR(actual.X(), expected.X(), 1e-5f);
    EXPECT_NEAR(actual.Y(), expected.Y(), 1e-5f);
    EXPECT_NEAR(actual.Z(), expected.Z(), 1e-5f);
}

struct SteeringCase
{
    const char* name;
    Vector3f offset;
    float radius;
    bool use3d;
    float inputScale;
    Vector3f expectedMove;
};

TEST_F(Steering, MoveVectorPointsAtTheTargetUntilTheArrivalRadius)
{
    // Expected moves are unit vectors times the scale clamped to 0..1: (300, 400, 0) has length
    // 500 and gives (0.6, 0.8, 0). Without use3d the height counts neither for direction nor for
    // arrival, so a point 300 above but 10 aside has arrived.
    const SteeringCase cases[] = {
        {"flat ahead", Vector3f(300.f, 400.f, 0.f), 32.f, false, 1.f, Vector3f(0.6f, 0.8f, 0.f)},
        {"height ignored", Vector3f(0.f, 100.f, 500.f), 32.f, false, 1.f, Vector3f(0.f, 1.f, 0.f)},
        {"height used", Vector3f(0.f, 300.f, 400.f), 32.f, true, 1.f, Vector3f(0.f, 0.6f, 0.8f)},
        {"scaled", Vector3f(-200.f, 0.f, 0.f), 32.f, false, 0.5f, Vector3f(-0.5f, 0.f, 0.f)},
        {"scale above one clamped", Vector3f(-200.f, 0.f, 0.f), 32.f, false, 3.f,
         Vector3f(-1.f, 0.f, 0.f)},
        {"negative scale clamped", Vector3f(-200.f, 0.f, 0.f), 32.f, false, -1.f, Vector3f::ZERO},
        {"inside radius", Vector3f(20.f, 20.f, 0.f), 32.f, false, 1.f, Vector3f::ZERO},
        {"on the radius", Vector3f(32.f, 0.f, 0.f), 32.f, false, 1.f, Vector3f::ZERO},
        {"high above but near", Vector3f(10.f, 0.f, 300.f), 32.f, false, 1.f, Vector3f::ZERO},
    };
    for (const SteeringCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        steering.SetTarget(here + c.offset, c.radius, Client::Run, c.use3d, c.inputScale);
        ExpectVector(Move(), c.expectedMove);
        // A zero move has two causes, arrival or a scale clamped to zero. The row with scale -1
        // stands 200 units away, so it must not report arrival.
        EXPECT_EQ(steering.InTargetRadius(),
                  c.expectedMove == Vector3f::ZERO && c.inputScale > 0.f);
    }
}

TEST_F(Steering, TheMoveDebugFlagDrawsTheMoveVectorSixtyFourUnitsLong)
{
    steering.SetTarget(here + Vector3f(300.f, 400.f, 0.f), 32.f, Client::Run, false, 0.5f);
    Move();
    // Without the flag nothing is drawn, so the single line counted below comes from the second
    // update.
    EXPECT_TRUE(engine.drawings.empty());
    bot->m_DebugFlags.SetFlag(Client::BOT_DEBUG_MOVEVEC);
    Move();
    ASSERT_EQ(engine.drawings.size(), 1u);
    const DebugDrawing& line = engine.drawings[0];
    ExpectVector(Vector3f(line.start[0], line.start[1], line.start[2]), here);
    // half of (0.6, 0.8, 0) at 64 units
    ExpectVector(Vector3f(line.end[0], line.end[1], line.end[2]),
                 here + Vector3f(19.2f, 25.6f, 0.f));
    EXPECT_EQ(line.color, COLOR::GREEN.m_RGBAi);
    EXPECT_FLOAT_EQ(line.duration, 0.1f);
}

TEST_F(Steering, DisabledMovementHandsOverNoMove)
{
    steering.SetTarget(here + Vector3f(500.f, 0.f, 0.f));
    steering.SetEnableMovement(false);
    EXPECT_EQ(Move(), Vector3f::ZERO);
    // The zero must show in the steering system's own vector as well as in the bot's.
    EXPECT_EQ(steering.GetMoveVector(), Vector3f::ZERO);
    steering.SetEnableMovement(true);
    ExpectVector(Move(), Vector3f(1.f, 0.f, 0.f));
}

TEST_F(Steering, WalkModePressesWalkEvenOnArrival)
{
    // The target is the bot's own position, so there is no move at all and the walk button comes
    // from the mode alone.
    steering.SetTarget(here, 32.f, Client::Walk);
    Move();
    EXPECT_TRUE(bot->IsButtonDown(BOT_BUTTON_WALK));

    // Released by hand so that a press found below could only come from the update in run mode.
    bot->ReleaseButton(BOT_BUTTON_WALK);
    steering.SetTarget(here + Vector3f(500.f, 0.f, 0.f), 32.f, Client::Run);
    Move();
    EXPECT_FALSE(bot->IsButtonDown(BOT_BUTTON_WALK));
}

TEST_F(Steering, IceMakesAMovingBotWalk)
{
    bot->m_EntityFlags.SetFlag(ENT_FLAG_ON_ICE);
    steering.SetTarget(here + Vector3f(500.f, 0.f, 0.f));
    Move();
    EXPECT_TRUE(bot->IsButtonDown(BOT_BUTTON_WALK));
}

TEST_F(Steering, EnterStopsTheBotWhereItStands)
{
    steering.SetTarget(here + Vector3f(500.f, 0.f, 0.f));
    Move();
    // Enter clears the bot's vector at once and moves the target to where the bot stands, so the
    // next update has nowhere to go.
    steering.Enter();
    EXPECT_EQ(bot->GetMoveVector(), Vector3f::ZERO);
    EXPECT_EQ(steering.GetTarget(), here);
    EXPECT_EQ(Move(), Vector3f::ZERO);
}

TEST_F(Steering, MoveToReachesTheSteeringStateOfTheTree)
{
    // Sets the target through the free helper; an offset of 90 units along negative y normalises
    // to (0, -1, 0).
    SetSteeringTarget(&steering, here + Vector3f(0.f, -90.f, 0.f), 16.f, Client::Walk);
    EXPECT_EQ(steering.GetTarget(), here + Vector3f(0.f, -90.f, 0.f));
    EXPECT_EQ(steering.GetTargetRadius(), 16.f);
    EXPECT_EQ(steering.GetMoveMode(), Client::Walk);
    ExpectVector(Move(), Vector3f(0.f, -1.f, 0.f));
    SetSteeringTarget(nullptr, Vector3f::ZERO, 16.f, Client::Run); // no steering: nothing
}
} // namespace
