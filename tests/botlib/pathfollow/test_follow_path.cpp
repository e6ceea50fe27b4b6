// Path following in a small brush world: steering along a path, arrival,
// stuck handling, door buttons and crossings, ladders and gap jumps.
#include "PathWorld.h"

#include "DebugServices.h"
#include "MapGoal.h"

#include <cmath>

namespace
{
using AiState::FollowPath;
using AiState::FollowPathUser;

class FollowPathTest : public PathWorldTest
{
  protected:
    Path Straight()
    {
        Path path;
        AddWaypoint(path, Vector3f(0.f, 0.f, 0.f), 16.f, 1);
        AddWaypoint(path, Vector3f(128.f, 0.f, 0.f), 16.f, 2);
        AddWaypoint(path, Vector3f(256.f, 0.f, 0.f), 16.f, 3);
        return path;
    }
};

TEST_F(FollowPathTest, WalksEachPointAtWaypointHeightAndReportsSuccessAtTheEnd)
{
    engine.modName = "ndmain";
    ASSERT_TRUE(follower->Goto(&user, Straight()));
    EXPECT_EQ(follower->GetPathStatus(), FollowPath::PathInProgress);

    // the start point is reached at once; the target is the next waypoint,
    // lowered from its path height to the waypoint's own
    EXPECT_EQ(Frame(), State::State_Busy);
    EXPECT_EQ(follower->GetCurrentPath().GetCurrentPtIndex(), 1);
    EXPECT_FLOAT_EQ(steering->GetTarget().X(), 128.f);
    EXPECT_FLOAT_EQ(steering->GetTarget().Z(), 30.125f);
    EXPECT_FLOAT_EQ(steering->GetTargetRadius(), 16.f);

    State::StateStatus status = State::State_Busy;
    for (int i = 0; i < 40 && status == State::State_Busy; ++i)
        status = Frame();
    EXPECT_EQ(status, State::State_Finished);
    EXPECT_EQ(user.successes, 1);
    EXPECT_TRUE(user.failures.empty());
    EXPECT_EQ(follower->GetPathStatus(), FollowPath::PathFinished);
    EXPECT_GE(Feet().X(), 256.f - 16.f);
    // finished: the bot is told to stand where it is
    EXPECT_EQ(steering->GetTarget(), bot->GetPosition());
}

// a state that takes over path following when asked
class GateState : public StateChild
{
  public:
    explicit GateState(const char* name) : StateChild(name) {}
    bool OnPathThrough(const std::string& text) override
    {
        asked.push_back(text);
        return true;
    }
    std::vector<std::string> asked;
};

TEST_F(FollowPathTest, APathThroughStateIsLookedForUnderTheLowLevelState)
{
    engine.modName = "ndmain";
    // the same name under the high-level state comes first from the root
    GateState* high = new GateState("gate");
    GateState* low = new GateState("gate");
    bot->WrapInLowLevel(high, low);
    Utils::AddHashedString("open");
    Path path;
    Path::PathPoint& start = AddWaypoint(path, Vector3f(0.f, 0.f, 0.f), 16.f, 1);
    start.m_OnPathThrough = Utils::MakeHash32("gate");
    start.m_OnPathThroughParam = Utils::MakeHash32("open");
    AddWaypoint(path, Vector3f(128.f, 0.f, 0.f), 16.f, 2);
    ASSERT_TRUE(follower->Goto(&user, path));
    Frame();
    EXPECT_EQ(low->asked, std::vector<std::string>{"open"});
    EXPECT_TRUE(high->asked.empty());
}

TEST_F(FollowPathTest, StuckTwiceWithinSevenSecondsFailsBlockedWithoutReplanning)
{
    engine.modName = "ndmain";
    move = false;
    ASSERT_TRUE(follower->Goto(&user, Straight()));
    Frame();
    bot->SetStuck(2001);
    // the first stuck frame asks the planner again: none here, so no path,
    // and the user is let go
    EXPECT_EQ(Frame(), State::State_Finished);
    ASSERT_EQ(user.failures.size(), 1u);
    EXPECT_EQ(user.failures[0], FollowPathUser::NoPath);
    EXPECT_EQ(follower->GetUser(), nullptr);

    // a second stuck time soon after: blocked at once
    ASSERT_TRUE(follower->Goto(&user, Straight()));
    Frame();
    bot->SetStuck(2001);
    user.failures.clear();
    EXPECT_EQ(Frame(), State::State_Finished);
    ASSERT_EQ(user.failures.size(), 1u);
    EXPECT_EQ(user.failures[0], FollowPathUser::Blocked);
}

TEST_F(FollowPathTest, StoppingAPathInProgressTellsTheUserInterrupted)
{
    ASSERT_TRUE(follower->Goto(&user, Straight()));
    follower->Stop(true);
    ASSERT_EQ(user.failures.size(), 1u);
    EXPECT_EQ(user.failures[0], FollowPathUser::Interrupted);
    EXPECT_EQ(follower->GetUser(), nullptr);
    EXPECT_EQ(follower->GetPathStatus(), FollowPath::PathFinished);
    EXPECT_EQ(follower->GetPriority(), 0.f);
    // stopping again tells nobody
    follower->Stop(true);
    EXPECT_EQ(user.failures.size(), 1u);
}

TEST_F(FollowPathTest, TheSteeringSeesThePathOnlyWhileItRuns)
{
    const AiState::FollowedPathSource* source = follower;
    EXPECT_EQ(source->GetFollowedPath(), nullptr) << "idle";
    ASSERT_TRUE(follower->Goto(&user, Straight()));
    ASSERT_EQ(source->GetFollowedPath(), &follower->GetCurrentPath());
    EXPECT_EQ(source->GetFollowedPath()->GetNumPts(), 3);
    follower->Stop(false);
    EXPECT_EQ(source->GetFollowedPath(), nullptr) << "stopped";
}

TEST_F(FollowPathTest, EnteringTheSteeringAbandonsThePathButKeepsItsUser)
{
    ASSERT_TRUE(follower->Goto(&user, Straight()));
    Frame();
    steering->Enter();
    ASSERT_EQ(user.failures.size(), 1u);
    EXPECT_EQ(user.failures[0], FollowPathUser::Interrupted);
    EXPECT_EQ(follower->GetUser(), &user);
    EXPECT_EQ(follower->GetPathStatus(), FollowPath::PathFinished);
    EXPECT_EQ(follower->GetCurrentPath().GetNumPts(), 0);
    EXPECT_EQ(steering->GetTarget(), bot->GetPosition());
}

TEST_F(FollowPathTest, DebugDrawingShowsThePathItsCurrentPointAndWhereTheBotLooks)
{
    ASSERT_TRUE(follower->Goto(&user, Straight()));
    Frame();
    ASSERT_EQ(follower->GetCurrentPath().GetCurrentPtIndex(), 1);
    engine.drawings.clear();
    follower->RenderDebug();

    const float z = 30.125f + PathLevelRaise();
    const Vector3f from = bot->GetPosition();
    const struct
    {
        DebugDrawing::Kind kind;
        Vector3f start, end;
        obint32 color;
    } expected[] = {
        {DebugDrawing::Line, from, follower->GetPtOnPath(), COLOR::BLUE.m_RGBAi},
        {DebugDrawing::Line, from, follower->GetLookAheadPt(), COLOR::MAGENTA.m_RGBAi},
        {DebugDrawing::Line, Vector3f(0.f, 0.f, z), Vector3f(128.f, 0.f, z), COLOR::RED.m_RGBAi},
        {DebugDrawing::Line, Vector3f(128.f, 0.f, z), Vector3f(256.f, 0.f, z), COLOR::RED.m_RGBAi},
        {DebugDrawing::Radius, Vector3f(128.f, 0.f, z), Vector3f(128.f, 0.f, z),
         COLOR::GREEN.m_RGBAi},
    };
    ASSERT_EQ(engine.drawings.size(), 5u);
    for (size_t i = 0; i < 5; ++i)
    {
        const DebugDrawing& shape = engine.drawings[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(shape.kind, expected[i].kind);
        EXPECT_EQ(Vector3f(shape.start[0], shape.start[1], shape.start[2]), expected[i].start);
        EXPECT_EQ(Vector3f(shape.end[0], shape.end[1], shape.end[2]), expected[i].end);
        EXPECT_EQ(shape.color, expected[i].color);
        EXPECT_FLOAT_EQ(shape.duration, 0.05f);
    }
    EXPECT_FLOAT_EQ(engine.drawings[4].radius, 16.f);
    // the bot has walked 16 units of the first stretch
    EXPECT_EQ(from, Vector3f(16.f, 0.f, 30.125f));
}

TEST_F(FollowPathTest, GoingToMapGoalsAsksForTheirPlacesAndRadii)
{
    MapGoalPtr near = std::make_shared<MapGoal>("defend");
    near->SetPosition(Vector3f(300.f, 10.f, 0.f));
    near->SetRadius(48.f);
    MapGoalPtr far = std::make_shared<MapGoal>("defend");
    far->SetPosition(Vector3f(-700.f, 20.f, 8.f));
    follower->Goto(&user, std::vector<MapGoalPtr>{near, far}, Client::Walk);
    const FollowPath::Query& query = follower->GetQuery();
    ASSERT_EQ(query.m_Destination.size(), 2u);
    EXPECT_EQ(query.m_Destination[0].m_Position, Vector3f(300.f, 10.f, 0.f));
    EXPECT_FLOAT_EQ(query.m_Destination[0].m_Radius, 48.f);
    EXPECT_EQ(query.m_Destination[1].m_Position, Vector3f(-700.f, 20.f, 8.f));
    EXPECT_FLOAT_EQ(query.m_Destination[1].m_Radius, 0.f);
    EXPECT_EQ(query.m_MoveMode, Client::Walk);
    EXPECT_TRUE(query.m_Final);
}

TEST_F(FollowPathTest, UnmarkedDoorPointPressesUseOnThreeFramesOutOfFour)
{
    engine.modName = "ndmain";
    move = false;
    Path path;
    AddWaypoint(path, Vector3f(200.f, 0.f, 0.f), 16.f, 1, F_NAV_DOOR);
    AddWaypoint(path, Vector3f(400.f, 0.f, 0.f), 16.f, 2);
    ASSERT_TRUE(follower->Goto(&user, path));
    int pressed = 0;
    for (int i = 0; i < 8; ++i)
    {
        Frame();
        const bool use = bot->Pressed(BOT_BUTTON_USE);
        EXPECT_EQ(use, IGame::GetFrameNumber() % 4 != 0) << "frame " << IGame::GetFrameNumber();
        pressed += use ? 1 : 0;
    }
    EXPECT_EQ(pressed, 6);
}

struct LadderCase
{
    const char* name;
    float pointHeight; // above the bot's origin
    int button;
    float expectedElevation; // degrees
};

TEST_F(FollowPathTest, OnALadderTheBotClimbsAndLooksAlongIt)
{
    engine.modName = "ndmain";
    move = false;
    const LadderCase cases[] = {
        // climbing up: the look is clamped to 60 degrees
        {"steep up", 400.f, BOT_BUTTON_MOVEUP, 60.f},
        // climbing down: 60 degrees up, whatever the point's height
        {"down", -200.f, BOT_BUTTON_MOVEDN, 60.f},
    };
    for (const LadderCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        Stand(Vector3f(0.f, 0.f, 0.f));
        bot->SetFlag(ENT_FLAG_ONLADDER, true);
        bot->SetFlag(ENT_FLAG_ONGROUND, false);
        Path path;
        Path::PathPoint& point =
            path.AddPt(bot->GetPosition() + Vector3f(10.f, 0.f, c.pointHeight), 8.f);
        point.m_NavFlags = F_NAV_CLIMB;
        AddWaypoint(path, Vector3f(10.f, 0.f, c.pointHeight + 100.f), 8.f);
        ASSERT_TRUE(follower->Goto(&user, path));
        Frame();
        EXPECT_TRUE(bot->Pressed(c.button));
        const Vector3f look = follower->GetLookAheadPt() - bot->GetEyePosition();
        const float elevation = std::asin(look.Z() / look.Length()) * 57.29578f;
        EXPECT_NEAR(elevation, c.expectedElevation, 0.01f);
        EXPECT_GT(look.X(), 0.f);
        follower->Stop(true);
    }
}

TEST_F(FollowPathTest, GapCheckStartsAfreshOnEachNewPath)
{
    engine.modName = "ndmain";
    move = false;
    // ground just under the bot's centre: the first check stores its depth
    engine.worldBox = {{-15.f, -15.f, 0.f}, {15.f, 15.f, 10.f}};
    engine.Box(-8.f, -8.f, 4.8f, 8.f, 8.f, 4.9f);
    Path path;
    AddWaypoint(path, Vector3f(300.f, 0.f, 0.f), 16.f, 1, F_NAV_JUMPGAP);
    AddWaypoint(path, Vector3f(600.f, 0.f, 0.f), 16.f, 2);
    ASSERT_TRUE(follower->Goto(&user, path));
    Frame();
    EXPECT_FALSE(bot->Pressed(BOT_BUTTON_JUMP));

    // the ground goes: on the same path that is a gap
    engine.world.brushes().pop_back();
    engine.world.models()[0].numBrushes = static_cast<int>(engine.world.brushes().size());
    Frame();
    EXPECT_TRUE(bot->Pressed(BOT_BUTTON_JUMP));

    // a new path does not compare against the old path's ground
    ASSERT_TRUE(follower->Goto(&user, path));
    Frame();
    EXPECT_FALSE(bot->Pressed(BOT_BUTTON_JUMP));
}

TEST_F(FollowPathTest, BlockedNextPointFirstCentresSlowlyThenGivesUp)
{
    move = false;
    // a wall between the waypoint and the next one
    engine.Box(30.f, -256.f, 0.f, 34.f, 256.f, 256.f);
    Path path;
    AddWaypoint(path, Vector3f(0.f, 0.f, 0.f), 16.f, 1);
    AddWaypoint(path, Vector3f(64.f, 0.f, 0.f), 16.f, 2);
    Stand(Vector3f(-5.f, 0.f, 0.f));
    ASSERT_TRUE(follower->Goto(&user, path));

    // inside the radius but 5 from the centre: steer onto it, no arrival
    Frame();
    EXPECT_EQ(follower->GetCurrentPath().GetCurrentPtIndex(), 0);
    EXPECT_EQ(steering->GetTarget(), Vector3f(0.f, 0.f, 30.125f));
    EXPECT_FLOAT_EQ(steering->GetTargetRadius(), 1.f);

    // within 1.5: creep at most an eighth of full input
    Stand(Vector3f(-1.f, 0.f, 0.f));
    Frame();
    EXPECT_FLOAT_EQ(steering->GetTargetRadius(), 0.f);
    EXPECT_FLOAT_EQ(steering->GetInputScale(), 1.f / 32.f);
    const int start = IGame::GetTime();

    // the first quarter second always counts as progress; then a second
    // without getting nearer fails the path
    State::StateStatus status = State::State_Busy;
    while (status == State::State_Busy && IGame::GetTime() - start < 4000)
        status = Frame();
    EXPECT_EQ(status, State::State_Finished);
    EXPECT_EQ(IGame::GetTime() - start, 250 + 1000);
    ASSERT_EQ(user.failures.size(), 1u);
    EXPECT_EQ(user.failures[0], FollowPathUser::Blocked);
}

TEST_F(FollowPathTest, OnlyAPlainSegmentFailsAfterThreeSecondsOnAnOrdinaryLadder)
{
    move = false;
    const struct
    {
        const char* name;
        NavFlags flags;
        bool fails;
    } cases[] = {{"plain", 0, true}, {"underwater", F_NAV_UNDERWATER, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        user.failures.clear();
        Stand(Vector3f(0.f, 0.f, 0.f));
        bot->SetFlag(ENT_FLAG_ONLADDER, true);
        bot->SetFlag(ENT_FLAG_ONGROUND, false);
        Path path;
        AddWaypoint(path, Vector3f(300.f, 0.f, 0.f), 16.f, 1, c.flags);
        AddWaypoint(path, Vector3f(600.f, 0.f, 0.f), 16.f, 2, c.flags);
        ASSERT_TRUE(follower->Goto(&user, path));
        // 3000 ms on the ladder is allowed, the frame after it is not
        for (int i = 0; i < 62 && user.failures.empty(); ++i)
            Frame();
        EXPECT_EQ(!user.failures.empty(), c.fails);
        if (c.fails)
        {
            EXPECT_EQ(user.failures[0], FollowPathUser::Blocked);
        }
        follower->Stop(true);
    }
}

// ---- climbs and jumps -------------------------------------------------------

TEST_F(FollowPathTest, ALowJumpClearsABarJustAboveTheStepHeight)
{
    engine.modName = "ndmain";
    move = false;
    const struct
    {
        const char* name;
        float bottom, top; // above the feet
        bool jumps;
    } cases[] = {
        {"stepped over", 2.f, 6.f, false},
        {"just above the step", 9.f, 12.f, true},
        {"above the box", 25.f, 28.f, false},
    };
    float y = 0.f;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // each case in its own lane; the bot's bounds from 0.125 to 70.125 above its feet
        y += 500.f;
        engine.worldBox = {{-15.f, y - 15.f, 0.125f}, {15.f, y + 15.f, 70.125f}};
        engine.Box(30.f, y - 50.f, c.bottom, 40.f, y + 50.f, c.top);
        Stand(Vector3f(0.f, y, 0.f));
        Path path;
        AddWaypoint(path, Vector3f(0.f, y, 0.f), 16.f, 1);
        AddWaypoint(path, Vector3f(200.f, y, 0.f), 16.f, 2, F_NAV_JUMPLOW);
        ASSERT_TRUE(follower->Goto(&user, path));
        IGame::m_GameMsec += 1000; // past the last low jump
        Frame();
        EXPECT_EQ(bot->Pressed(BOT_BUTTON_JUMP), c.jumps);
        follower->Stop(true);
    }
}

TEST_F(FollowPathTest, FreeClimbStartsOnlyWithEnoughStaminaAndTheGamesGo)
{
    move = false;
    Path path;
    AddWaypoint(path, Vector3f(0.f, 0.f, 0.f), 16.f, 1).m_VkrFreeClimb = true;
    AddWaypoint(path, Vector3f(40.f, 0.f, 100.f), 16.f, 2);
    ASSERT_TRUE(follower->Goto(&user, path));

    facts = {{"vkr_free_climb_stamina", 2499}, {"vkr_free_climb_ready", 1}};
    Frame();
    EXPECT_FALSE(bot->Pressed(AiState::kFreeClimbButton));
    // holding still on the launch point
    EXPECT_EQ(steering->GetTarget(), bot->GetPosition());

    facts["vkr_free_climb_stamina"] = 2500;
    facts["vkr_free_climb_ready"] = 0;
    Frame();
    EXPECT_FALSE(bot->Pressed(AiState::kFreeClimbButton));

    facts["vkr_free_climb_ready"] = 1;
    Frame();
    EXPECT_TRUE(bot->Pressed(AiState::kFreeClimbButton));
    EXPECT_TRUE(bot->Pressed(BOT_BUTTON_JUMP));
    EXPECT_EQ(steering->GetTarget(), Vector3f(40.f, 0.f, 130.125f));
    EXPECT_TRUE(user.failures.empty());
}

TEST_F(FollowPathTest, StandingJumpStopsRunsUpAndTakesOff)
{
    move = false;
    Path path;
    AddWaypoint(path, Vector3f(0.f, 0.f, 0.f), 16.f, 1);
    AddWaypoint(path, Vector3f(64.f, 0.f, 0.f), 16.f, 2).m_VkrStandJump = true;
    AddWaypoint(path, Vector3f(128.f, 0.f, 0.f), 16.f, 3);
    ASSERT_TRUE(follower->Goto(&user, path));
    Frame();
    ASSERT_EQ(follower->GetCurrentPath().GetCurrentPtIndex(), 1);
    // first to the stop spot 8 short of the launch point
    Frame();
    EXPECT_EQ(steering->GetTarget(), Vector3f(56.f, 0.f, 30.125f));

    // standing still there for 100 ms: the run-up
    Stand(Vector3f(56.f, 0.f, 0.f));
    for (int i = 0; i < 4; ++i)
        Frame();
    EXPECT_TRUE(bot->Pressed(AiState::kRunUpButton));
    EXPECT_FALSE(bot->Pressed(AiState::kTakeOffButton));
    EXPECT_EQ(steering->GetTarget(), Vector3f(80.f, 0.f, 30.125f));

    // at the launch point at run-up speed: take off
    Stand(Vector3f(64.f, 0.f, 0.f));
    bot->SetVelocity(Vector3f(40.f, 0.f, 0.f));
    Frame();
    EXPECT_TRUE(bot->Pressed(AiState::kTakeOffButton));
    EXPECT_FALSE(bot->Pressed(AiState::kRunUpButton));

    // rising: the launch point is passed and the landing is next
    bot->SetFlag(ENT_FLAG_ONGROUND, false);
    bot->SetVelocity(Vector3f(40.f, 0.f, 100.f));
    Frame();
    EXPECT_EQ(follower->GetCurrentPath().GetCurrentPtIndex(), 2);
    EXPECT_TRUE(user.failures.empty());
}

// ---- doors ------------------------------------------------------------------

class DoorCrossing : public FollowPathTest
{
  protected:
    // entry at x 64 (nav 2), door between, exit at x 160 (nav 3), then on
    Path DoorPath()
    {
        Path path;
        AddWaypoint(path, Vector3f(0.f, 0.f, 0.f), 16.f, 1);
        Path::PathPoint& entry = AddWaypoint(path, Vector3f(64.f, 0.f, 0.f), 8.f, 2);
        entry.m_VkrDoor = DirectRecipe(Path::DOOR_ROLE_ENTRY);
        Path::PathPoint& exit = AddWaypoint(path, Vector3f(160.f, 0.f, 0.f), 8.f, 3);
        exit.m_VkrDoor = DirectRecipe(Path::DOOR_ROLE_EXIT);
        AddWaypoint(path, Vector3f(320.f, 0.f, 0.f), 16.f, 4);
        return path;
    }
    // the closed door stands between entry and exit
    void CloseDoor()
    {
        engine.Box(100.f, -64.f, 0.f, 108.f, 64.f, 128.f);
        facts["vkr_door_state"] = 0;
    }
    void OpenDoor()
    {
        engine.world.brushes().pop_back();
        engine.world.models()[0].numBrushes = static_cast<int>(engine.world.brushes().size());
        facts["vkr_door_state"] = 2;
    }
};

TEST_F(DoorCrossing, ClosedDirectDoorIsUsedEvery500MsThenCrossedWhenOpen)
{
    DirectDoor();
    CloseDoor();
    ASSERT_TRUE(follower->Goto(&user, DoorPath()));

    // walk to the entry, take the queue, find the door shut, use it
    std::vector<int> useTimes;
    for (int i = 0; i < 60; ++i)
    {
        Frame(8.f);
        if (bot->Pressed(BOT_BUTTON_USE))
            useTimes.push_back(IGame::GetTime());
    }
    EXPECT_EQ(follower->GetDoorPhase(), 2);
    ASSERT_GE(useTimes.size(), 3u);
    for (size_t i = 1; i < useTimes.size(); ++i)
        EXPECT_EQ(useTimes[i] - useTimes[i - 1], 500);
    // standing at the entry, aiming at the door's aim point
    EXPECT_NEAR(Feet().X(), 64.f, 2.f);
    Vector3f aim;
    follower->GetAimPosition(aim);
    EXPECT_EQ(aim, Vector3f(100.f, 64.f, 50.f));
    EXPECT_EQ(AiState::vkrDoorQueue.Get(0).owner, true);

    // opened: through the doorway and on along the path
    OpenDoor();
    State::StateStatus status = State::State_Busy;
    for (int i = 0; i < 80 && status == State::State_Busy; ++i)
        status = Frame(8.f);
    EXPECT_EQ(status, State::State_Finished);
    EXPECT_EQ(user.successes, 1);
    EXPECT_TRUE(user.failures.empty());
    EXPECT_EQ(follower->GetDoorPhase(), 0);
    // the passage frees the queue
    EXPECT_FALSE(AiState::vkrDoorQueue.Get(0).active);
}

TEST_F(DoorCrossing, ADoorForAnotherTeamFailsThePathBlocked)
{
    DirectDoor();
    CloseDoor();
    facts["vkr_door_team"] = 2;
    ASSERT_TRUE(follower->Goto(&user, DoorPath()));
    State::StateStatus status = State::State_Busy;
    for (int i = 0; i < 60 && status == State::State_Busy; ++i)
        status = Frame(8.f);
    EXPECT_EQ(status, State::State_Finished);
    ASSERT_EQ(user.failures.size(), 1u);
    EXPECT_EQ(user.failures[0], FollowPathUser::Blocked);
    EXPECT_EQ(follower->GetDoorPhase(), 0);
}

TEST_F(DoorCrossing, EntityNumbersOutOfRangeNeverReachTheServer)
{
    DirectDoor();
    Path path = DoorPath();
    Path bad;
    for (int i = 0; i < path.GetNumPts(); ++i)
    {
        Path::PathPoint point;
        path.GetPt(i, point);
        if (point.m_VkrDoor.marked)
            point.m_VkrDoor.entity = point.m_VkrDoor.useEntity = 70000;
        bad.AddPt(point.m_Pt, point.m_Radius) = point;
    }
    ASSERT_TRUE(follower->Goto(&user, bad));
    for (int i = 0; i < 40; ++i)
        Frame(8.f);
    for (const std::string& name : statNames)
        EXPECT_EQ(name.find("70000"), std::string::npos) << name;
    ASSERT_FALSE(user.failures.empty());
    EXPECT_EQ(user.failures[0], FollowPathUser::Blocked);
}
} // namespace
