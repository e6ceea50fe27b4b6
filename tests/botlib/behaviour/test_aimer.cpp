// Aim requests: which one turns the bot, slot reuse and release, callbacks.
#include "BehaviourTestSupport.h"

#include "Aimer.h"
#include "SteeringSystem.h"

namespace
{
using AiState::Aimer;

// Exercises an Aimer of the test's own, attached to a connected bot but kept outside the bot's
// state tree. Tests add or release requests by owner, then call Update, which picks a request and
// turns the bot. The table can be inspected directly after a change, whereas the chosen owner and
// the bot's facing are checked after updates.
class AimerTest : public BehaviourTest
{
  protected:
    void SetUp() override
    {
        BehaviourTest::SetUp();
        aimer.SetClient(bot.get());
    }

    // enough updates at 50 ms for the rate-limited turn to settle
    void Settle()
    {
        // Two simulated seconds in all. Only this aimer is updated, not the library, so the bot's
        // own states do not turn it meanwhile.
        for (int i = 0; i < 40; ++i)
            aimer.Update(0.05f);
    }

    void ExpectFacing(const Vector3f& direction)
    {
        // For unit vectors a dot product above 0.999 means within about 2.6 degrees; the direction
        // passed in must therefore be normalised.
        EXPECT_GT(bot->GetFacingVector().Dot(direction), 0.999f)
            << Utils::FormatVectorString(bot->GetFacingVector());
    }

    Aimer aimer;
    const uint32_t ownerA = Utils::MakeHash32("AimOwnerA");
    const uint32_t ownerB = Utils::MakeHash32("AimOwnerB");
};

// counts its calls and answers a fixed point (or none)
class PointUser : public AiState::AimerUser
{
  public:
    // With answers false the user refuses each time and leaves the caller's position untouched.
    explicit PointUser(const Vector3f& point, bool answers = true) : point(point), answers(answers)
    {
    }
    bool GetAimPosition(Vector3f& position) override
    {
        ++asked;
        if (answers)
            position = point;
        return answers;
    }
    void OnTarget() override { ++onTarget; }

    Vector3f point;
    bool answers;
    int asked = 0;
    int onTarget = 0;
};

TEST_F(AimerTest, DefaultRequestFacesAlongItsVectorFromTheEye)
{
    Aimer::AimRequest held[8];
    // The one request present before a test adds any is the aimer's own, filed under its name
    // hash.
    ASSERT_EQ(aimer.GetAllRequests(held, 8), 1);
    EXPECT_EQ(held[0].m_Priority, Priority::Min);
    EXPECT_EQ(held[0].m_Owner, aimer.GetNameHash());
    EXPECT_EQ(held[0].m_AimType, Aimer::WorldFacing);

    aimer.UpdateAimRequest(aimer.GetNameHash(), Vector3f(0.f, 1.f, 0.f));
    Settle();
    ExpectFacing(Vector3f(0.f, 1.f, 0.f));
    EXPECT_EQ(aimer.GetBestAimOwner(), aimer.GetNameHash());
    EXPECT_EQ(aimer.GetDebugString(), "Aimer");
}

TEST_F(AimerTest, EqualPrioritiesGoToTheLowerSlotWhateverTheOrder)
{
    const Vector3f pointA = Eye() + Vector3f(0.f, 500.f, 0.f);
    const Vector3f pointB = Eye() + Vector3f(0.f, -500.f, 100.f);
    // A arrives first into slot 1, B into slot 2
    ASSERT_TRUE(aimer.AddAimPositionRequest(Priority::Medium, ownerA, pointA));
    ASSERT_TRUE(aimer.AddAimPositionRequest(Priority::Medium, ownerB, pointB));
    EXPECT_EQ(aimer.GetHighestAimRequest(false)->m_Owner, ownerA);

    // A released then re-added goes to the free slot 1 again, still first
    aimer.ReleaseAimRequest(ownerA);
    // Releasing empties slot 1 without moving B down, which is why A can take the lower slot back
    // below.
    EXPECT_EQ(aimer.GetHighestAimRequest(false)->m_Owner, ownerB);
    ASSERT_TRUE(aimer.AddAimPositionRequest(Priority::Medium, ownerA, pointA));
    EXPECT_EQ(aimer.GetHighestAimRequest(false)->m_Owner, ownerA);

    // a strictly higher later slot wins and turns the bot
    ASSERT_TRUE(aimer.AddAimPositionRequest(Priority::High, ownerB, pointB));
    Settle();
    EXPECT_EQ(aimer.GetBestAimOwner(), ownerB);
    ExpectFacing(DirectionTo(pointB));
}

// At equal priority the default keeps winning because it holds the lower slot 0; a request must
// exceed Min to take over.
TEST_F(AimerTest, MinimumRequestOfAnotherOwnerDoesNotDisplaceTheDefault)
{
    ASSERT_TRUE(aimer.AddAimFacingRequest(Priority::Min, ownerA, Vector3f(0.f, -1.f, 0.f)));
    aimer.Update(0.05f);
    EXPECT_EQ(aimer.GetBestAimOwner(), aimer.GetNameHash());
}

TEST_F(AimerTest, ReaddingTheSameOwnerChangesItsSlotInPlace)
{
    ASSERT_TRUE(aimer.AddAimPositionRequest(Priority::Low, ownerA, Vector3f(1.f, 2.f, 3.f)));
    ASSERT_TRUE(aimer.AddAimFacingRequest(Priority::High, ownerA, Vector3f(0.f, 0.f, 1.f)));
    Aimer::AimRequest held[8];
    // Two entries, the default and A: the second add replaced priority and aim type rather than
    // taking another slot.
    ASSERT_EQ(aimer.GetAllRequests(held, 8), 2);
    EXPECT_EQ(held[1].m_Owner, ownerA);
    EXPECT_EQ(held[1].m_Priority, Priority::High);
    EXPECT_EQ(held[1].m_AimType, Aimer::WorldFacing);
}

TEST_F(AimerTest, NinthOwnerIsRefusedAndCopiesStopBeforeTheMaximum)
{
    // Seven owners plus the default fill all eight slots. The next owner is refused even at
    // Override, as priority does not evict anyone.
    for (int i = 0; i < 7; ++i)
        ASSERT_TRUE(aimer.AddAimMoveDirRequest(Priority::Low, 1000u + i)) << i;
    EXPECT_FALSE(aimer.AddAimPositionRequest(Priority::Override, ownerA, Vector3f::ZERO));
    EXPECT_NE(aimer.GetHighestAimRequest(false)->m_Owner, ownerA);

    Aimer::AimRequest held[8];
    // The copy stops one short of the given maximum: 8 yields 7 although eight are held, and 3
    // yields 2.
    EXPECT_EQ(aimer.GetAllRequests(held, 8), 7);
    EXPECT_EQ(aimer.GetAllRequests(held, 3), 2);
}

TEST_F(AimerTest, WithEverySlotFreeTheBotTurnsTowardTheWorldOrigin)
{
    aimer.ReleaseAimRequest(aimer.GetNameHash());
    Settle();
    // With no owner left the best owner reads 0, and the bot ends up facing the point (0, 0, 0).
    EXPECT_EQ(aimer.GetBestAimOwner(), 0u);
    ExpectFacing(DirectionTo(Vector3f::ZERO));
}

TEST_F(AimerTest, UserIsToldOnTargetOnlyWhenItGaveAPointAndTheBotFacesIt)
{
    // The aimer holds a pointer to the user and calls it during updates, so the object must
    // outlive every Update made while its request stands.
    PointUser user(Eye() + Vector3f(0.f, 0.f, -400.f));
    ASSERT_TRUE(aimer.AddAimRequest(Priority::High, &user, ownerA));
    aimer.Update(0.05f);
    EXPECT_EQ(user.asked, 1);
    EXPECT_EQ(user.onTarget, 0); // still turning from (1, 0, 0)
    Settle();
    EXPECT_GT(user.onTarget, 0);
    ExpectFacing(Vector3f(0.f, 0.f, -1.f));

    PointUser silent(Eye() + Vector3f(0.f, 0.f, 400.f), false);
    // Same owner, so this replaces the first user's request; the bot still faces down from before,
    // which makes an unwanted turn visible.
    ASSERT_TRUE(aimer.AddAimRequest(Priority::High, &silent, ownerA));
    Settle();
    EXPECT_EQ(silent.onTarget, 0);
    ExpectFacing(Vector3f(0.f, 0.f, -1.f)); // no point, no turn
}

TEST_F(AimerTest, UserRequestWithoutUserDoesNothing)
{
    ASSERT_TRUE(aimer.AddAimRequest(Priority::High, nullptr, ownerA));
    const Vector3f before = bot->GetFacingVector();
    Settle();
    // The request still wins selection by priority, yet the facing stays put, so the default does
    // not step in for it.
    EXPECT_EQ(aimer.GetBestAimOwner(), ownerA);
    EXPECT_GT(bot->GetFacingVector().Dot(before), 0.9999f);
}

// a path follower that aims where its path goes
class PathAim : public StateChild, public AiState::AimerUser
{
  public:
    // Carries the name of the state it replaces, so lookups by that name find it.
    PathAim() : StateChild("FollowPath") {}
    bool GetAimPosition(Vector3f& position) override
    {
        position = point;
        return true;
    }
    void OnTarget() override {}
    Vector3f point;
};

TEST_F(AimerTest, MoveDirectionLooksAtTheSteeringTargetAtEyeHeightOrAlongThePath)
{
    // the tree's own steering, and a stand-in for its path follower
    AiState::SteeringSystem* steering = AiState::SteeringSystem::Of(bot.get());
    ASSERT_TRUE(steering);
    auto* path = new PathAim;
    // ReplaceState returns the state it took out, which the test deletes; the new one stays in the
    // tree and is not deleted here.
    delete bot->GetStateRoot()->ReplaceState("FollowPath", path);
    bot->GetStateRoot()->FixRoot();
    bot->GetStateRoot()->SetClient(bot.get());
    // Far below the eye on purpose: looking straight at it would pitch the view down, while the
    // levelled point gives direction (0, 1, 0).
    const Vector3f target = Eye() + Vector3f(0.f, 300.f, -500.f);
    steering->SetTarget(target);

    ASSERT_TRUE(aimer.AddAimMoveDirRequest(Priority::High, ownerA));
    Settle();
    const Vector3f level(target.X(), target.Y(), Eye().Z());
    EXPECT_EQ(aimer.GetHighestAimRequest(false)->m_AimVector, level);
    ExpectFacing(DirectionTo(level));

    // an active path follower decides instead
    path->point = Eye() + Vector3f(-200.f, 0.f, 0.f);
    // Set by hand because the tree is not updated in this test, so nothing else would activate the
    // follower.
    path->SetStateFlag(State::State_Active, true);
    Settle();
    ExpectFacing(Vector3f(-1.f, 0.f, 0.f));
    path->SetStateFlag(State::State_Active, false);
}

TEST_F(AimerTest, SpawnTakesTheCurrentFacingAsTheDefault)
{
    aimer.OnSpawn();
    Aimer::AimRequest held[8];
    ASSERT_EQ(aimer.GetAllRequests(held, 8), 1);
    // Exact equality holds because no Update runs between the spawn and the comparison, so the bot
    // has not turned.
    EXPECT_EQ(held[0].m_AimVector, bot->GetFacingVector());
}
} // namespace
