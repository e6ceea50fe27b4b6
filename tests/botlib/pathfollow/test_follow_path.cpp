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

// The fixture behind all the tests here, used directly or through DropTest and DoorCrossing. It
// adds only a stock path; the world, the bot, the steering and the recording user come from
// PathWorldTest.
class FollowPathTest : public PathWorldTest
{
  protected:
    // Three points 128 apart on one line, each with radius 16. The first lies where the bot
    // starts, so one frame is enough to pass it, and the tests rely on index 1 being current after
    // that frame.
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

    // The loop ends on the first status other than busy. The cap of 40 frames only keeps a path
    // that never ends from hanging the test; such a run then fails on the status check below.
    State::StateStatus status = State::State_Busy;
    for (int i = 0; i < 40 && status == State::State_Busy; ++i)
        status = Frame();
    EXPECT_EQ(status, State::State_Finished);
    EXPECT_EQ(user.successes, 1);
    EXPECT_TRUE(user.failures.empty());
    EXPECT_EQ(follower->GetPathStatus(), FollowPath::PathFinished);
    // A point counts as reached from its rim, so the bot may finish anywhere from x 240 (256 less
    // the radius of 16) onwards.
    EXPECT_GE(Feet().X(), 256.f - 16.f);
    // finished: the bot is told to stand where it is
    EXPECT_EQ(steering->GetTarget(), bot->GetPosition());
}

// a state that takes over path following when asked
class GateState : public StateChild
{
  public:
    explicit GateState(const char* name) : StateChild(name) {}
    // Records each text it is asked about and accepts it by returning true, so a test can tell
    // afterwards which of several states was asked, how often and with what.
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
    // Both states carry the same name, so only their place in the tree tells them apart. The raw
    // pointers are kept because the lists of both are read after the frame.
    GateState* low = new GateState("gate");
    bot->WrapInLowLevel(high, low);
    // The point holds the parameter only as a hash, so its text is registered first. The state is
    // then handed the string "open" again, not the number.
    Utils::AddHashedString("open");
    Path path;
    // Everything is written through this reference before the next point is added, so the values
    // hold even if adding a point moves the path's storage.
    Path::PathPoint& start = AddWaypoint(path, Vector3f(0.f, 0.f, 0.f), 16.f, 1);
    start.m_OnPathThrough = Utils::MakeHash32("gate");
    start.m_OnPathThroughParam = Utils::MakeHash32("open");
    AddWaypoint(path, Vector3f(128.f, 0.f, 0.f), 16.f, 2);
    ASSERT_TRUE(follower->Goto(&user, path));
    Frame();
    // Comparing the whole list also proves that the state was asked exactly once in the frame.
    EXPECT_EQ(low->asked, std::vector<std::string>{"open"});
    EXPECT_TRUE(high->asked.empty());
}

TEST_F(FollowPathTest, StuckTwiceWithinSevenSecondsFailsBlockedWithoutReplanning)
{
    engine.modName = "ndmain";
    // With movement off the bot stays where it is put, so the outcome depends on the stuck time
    // set below and not on walking.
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
    // This is two frames of 50 ms after the first stuck frame, far inside the seven seconds. The
    // same stuck time that led to NoPath before must now give Blocked, which shows that the
    // follower remembers the earlier one across a new Goto.
    bot->SetStuck(2001);
    // The list still holds the NoPath of the first round. It is emptied here so that the size
    // check below counts only what the second stuck frame reports.
    user.failures.clear();
    EXPECT_EQ(Frame(), State::State_Finished);
    ASSERT_EQ(user.failures.size(), 1u);
    EXPECT_EQ(user.failures[0], FollowPathUser::Blocked);
}

TEST_F(FollowPathTest, StoppingAPathInProgressTellsTheUserInterrupted)
{
    ASSERT_TRUE(follower->Goto(&user, Straight()));
    // Stopping with true reports Interrupted once, lets the user go, marks the path finished and
    // drops the priority to zero. Since the user is gone, a second stop leaves the failure list at
    // one entry.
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
    // The follower is asked through its FollowedPathSource interface, which must answer null both
    // before a path has been given and after it was stopped.
    const AiState::FollowedPathSource* source = follower;
    EXPECT_EQ(source->GetFollowedPath(), nullptr) << "idle";
    ASSERT_TRUE(follower->Goto(&user, Straight()));
    // This compares addresses, not contents: the source hands out the follower's own current path,
    // so a reader sees its current point move on. The check is fatal because the next line
    // dereferences the pointer.
    ASSERT_EQ(source->GetFollowedPath(), &follower->GetCurrentPath());
    EXPECT_EQ(source->GetFollowedPath()->GetNumPts(), 3);
    follower->Stop(false);
    EXPECT_EQ(source->GetFollowedPath(), nullptr) << "stopped";
}

TEST_F(FollowPathTest, EnteringTheSteeringAbandonsThePathButKeepsItsUser)
{
    ASSERT_TRUE(follower->Goto(&user, Straight()));
    Frame();
    // Unlike Stop(true) in the test above, this keeps the user attached. It still reports
    // Interrupted, and it empties the path, so no points remain although the user is the same.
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
    // The expected circle sits on the second waypoint, so the shapes below are right only while
    // that one is the current point.
    ASSERT_EQ(follower->GetCurrentPath().GetCurrentPtIndex(), 1);
    // Drawings made during the frame are dropped, so the count of five covers RenderDebug alone.
    engine.drawings.clear();
    follower->RenderDebug();

    // The path is drawn above the waypoints' own height, by an amount taken from PathLevelRaise.
    // The lines that start at the bot are not raised at their start.
    const float z = 30.125f + PathLevelRaise();
    const Vector3f from = bot->GetPosition();
    // The order of the entries matters, as they are compared by position: two lines from the bot,
    // one line for each of the two stretches between three points, then the circle at the current
    // point. For the circle, start and end are both its centre.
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
    // The size check is fatal because the loop and the radius check after it index the list up to
    // 4.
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
    // No radius is set on this goal, so the query must carry 0 for it and not the 48 of the goal
    // before it.
    MapGoalPtr far = std::make_shared<MapGoal>("defend");
    far->SetPosition(Vector3f(-700.f, 20.f, 8.f));
    // The result of Goto is not looked at: this world has no planner to find a way. The query is
    // filled in all the same, and it keeps the goals in the order they were given.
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

// The first point carries the door flag but no door recipe, and the bot is held 200 units away
// from it, so it stays the current point through all eight frames.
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
        // Each frame is judged by its own number, so the test does not depend on where the frame
        // counter starts. Any eight frames in a row hold two multiples of four, which leaves the
        // six presses counted below.
        EXPECT_EQ(use, IGame::GetFrameNumber() % 4 != 0) << "frame " << IGame::GetFrameNumber();
        pressed += use ? 1 : 0;
    }
    EXPECT_EQ(pressed, 6);
}

// One ladder case: where the climb point lies relative to the bot, which button has to be held,
// and how steeply the bot has to look.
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
    // At 10 across and 400 up, the direct line to the point would be close to vertical, so 60 can
    // only come from the clamp. In the second case the point is 200 below, yet the expected look
    // is still upwards.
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
        // The point is added directly, relative to the bot's position rather than to its feet, so
        // pointHeight is the true height difference and its sign decides between climbing up and
        // down.
        Path::PathPoint& point =
            path.AddPt(bot->GetPosition() + Vector3f(10.f, 0.f, c.pointHeight), 8.f);
        point.m_NavFlags = F_NAV_CLIMB;
        AddWaypoint(path, Vector3f(10.f, 0.f, c.pointHeight + 100.f), 8.f);
        ASSERT_TRUE(follower->Goto(&user, path));
        Frame();
        EXPECT_TRUE(bot->Pressed(c.button));
        // The look is measured from the eye, not from the bot's position. The arcsine of height
        // over length gives the elevation, and 57.29578 turns radians into degrees: a ratio of
        // 0.866 comes out as 60.
        const Vector3f look = follower->GetLookAheadPt() - bot->GetEyePosition();
        const float elevation = std::asin(look.Z() / look.Length()) * 57.29578f;
        EXPECT_NEAR(elevation, c.expectedElevation, 0.01f);
        // The elevation alone is the same for every heading. This check rules out a look turned
        // away from the ladder, which lies towards positive x.
        EXPECT_GT(look.X(), 0.f);
        follower->Stop(true);
    }
}

TEST_F(FollowPathTest, GapCheckKeepsItsGroundAcrossPaths)
{
    engine.modName = "ndmain";
    move = false;
    // ground just under the bot's centre: the first check stores its depth
    engine.worldBox = {{-15.f, -15.f, 0.f}, {15.f, 15.f, 10.f}};
    // The bounds run from 0 to 10, so their centre is at height 5, and the top of this slab at 4.9
    // is 0.1 beneath it. The slab must be the last brush added, because it is removed below by
    // taking the last one off the list.
    engine.Box(-8.f, -8.f, 4.8f, 8.f, 8.f, 4.9f);
    Path path;
    AddWaypoint(path, Vector3f(300.f, 0.f, 0.f), 16.f, 1, F_NAV_JUMPGAP);
    AddWaypoint(path, Vector3f(600.f, 0.f, 0.f), 16.f, 2);
    ASSERT_TRUE(follower->Goto(&user, path));
    Frame();
    EXPECT_FALSE(bot->Pressed(BOT_BUTTON_JUMP));

    // the ground goes: on the same path that is a gap
    engine.world.brushes().pop_back();
    // The model keeps its own count of brushes, which removing one from the list does not change.
    // With a stale count a trace would reach past the end of the list.
    engine.world.models()[0].numBrushes = static_cast<int>(engine.world.brushes().size());
    Frame();
    EXPECT_TRUE(bot->Pressed(BOT_BUTTON_JUMP));

    // the stored ground is kept for the follower's life: a new path, also
    // after a stop, still finds the ground gone
    ASSERT_TRUE(follower->Goto(&user, path));
    Frame();
    EXPECT_TRUE(bot->Pressed(BOT_BUTTON_JUMP));
    // The two rounds differ on purpose: the path before was replaced while still in progress, this
    // one is stopped first. Neither may forget the stored ground, or the missing slab would be
    // taken for the normal state and no jump would follow.
    follower->Stop(true);
    ASSERT_TRUE(follower->Goto(&user, path));
    Frame();
    EXPECT_TRUE(bot->Pressed(BOT_BUTTON_JUMP));
}

TEST_F(FollowPathTest, BlockedNextPointFirstCentresSlowlyThenGivesUp)
{
    move = false;
    // a wall between the waypoint and the next one
    engine.Box(30.f, -256.f, 0.f, 34.f, 256.f, 256.f);
    Path path;
    AddWaypoint(path, Vector3f(0.f, 0.f, 0.f), 16.f, 1);
    AddWaypoint(path, Vector3f(64.f, 0.f, 0.f), 16.f, 2);
    // Five units from the centre is well inside the radius of 16, so with a clear way on the point
    // would count as reached. The wall at x 30 to 34 hides the next point, and that is what holds
    // the index at 0.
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
    // One unit from the centre gives 1/32 of full input, which is below the cap of an eighth.
    EXPECT_FLOAT_EQ(steering->GetInputScale(), 1.f / 32.f);
    // The clock is read after the first frame within 1.5 of the centre, so the times below count
    // from that frame. The bot never moves, so its distance never shrinks: 250 ms of grace and
    // 1000 ms without progress end the path at 1250, after 25 more frames.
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
    // The two cases differ only in the flag on both points. Underwater must outlast the same 62
    // frames that make the plain segment fail.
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

TEST_F(FollowPathTest, ALowJumpLooksForABarAboveTheStepFromTheBoundsCentre)
{
    engine.modName = "ndmain";
    move = false;
    // the bot's position is 30.125 above its feet and its bounds run from
    // 0.125 to 70.125: the sweep starts at their centre (35.125) with its box
    // from h = 8 + 0.125 - 30.125 = -22 to -6, i.e. 13.125 to 29.125 above the feet
    const struct
    {
        const char* name;
        float bottom, top; // above the feet
        bool jumps;
    } cases[] = {
        {"just above the step height", 9.f, 12.f, false},
        {"inside the box", 14.f, 18.f, true},
        {"above the box", 30.f, 34.f, false},
    };
    // The bars are not taken away between cases. Each reaches 50 to either side of its lane, so
    // lanes 500 apart keep an old bar out of the next sweep.
    float y = 0.f;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // each case in its own lane; the bot's bounds from 0.125 to 70.125 above its feet
        y += 500.f;
        // The bounds are set by hand and have to be moved to the lane together with the bot, since
        // the sweep starts at their centre.
        engine.worldBox = {{-15.f, y - 15.f, 0.125f}, {15.f, y + 15.f, 70.125f}};
        engine.Box(30.f, y - 50.f, c.bottom, 40.f, y + 50.f, c.top);
        Stand(Vector3f(0.f, y, 0.f));
        Path path;
        AddWaypoint(path, Vector3f(0.f, y, 0.f), 16.f, 1);
        AddWaypoint(path, Vector3f(200.f, y, 0.f), 16.f, 2, F_NAV_JUMPLOW);
        ASSERT_TRUE(follower->Goto(&user, path));
        IGame::m_GameMsec += 1000; // past the last low jump
        // The first point lies under the bot, so this single frame both passes it and decides
        // about the low jump towards the second.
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

    // The three steps test each condition alone and then both together. Here only the stamina is
    // short, by one; next the stamina is exactly enough but the game is not ready; last both hold
    // and the climb begins in that same frame.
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
    // The climb steers at the next point, 100 up, plus the 30.125 between the bot's feet and its
    // position.
    EXPECT_EQ(steering->GetTarget(), Vector3f(40.f, 0.f, 130.125f));
    EXPECT_TRUE(user.failures.empty());
}

// The jump has stages, and the test places the bot by hand for each: stop short of the launch
// point, run up, take off at speed, then go for the landing once in the air. Run-up and take-off
// each have their own button, and only one of the two may be down at a time.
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
    // From the first of these frames to the last is 150 ms, enough for the 100 ms of standing
    // still with a frame to spare for the change to the run-up.
    for (int i = 0; i < 4; ++i)
        Frame();
    EXPECT_TRUE(bot->Pressed(AiState::kRunUpButton));
    EXPECT_FALSE(bot->Pressed(AiState::kTakeOffButton));
    // The run-up aims 16 beyond the launch point at x 64, so the bot does not slow down for the
    // point itself.
    EXPECT_EQ(steering->GetTarget(), Vector3f(80.f, 0.f, 30.125f));

    // at the launch point at run-up speed: take off
    Stand(Vector3f(64.f, 0.f, 0.f));
    bot->SetVelocity(Vector3f(40.f, 0.f, 0.f));
    Frame();
    EXPECT_TRUE(bot->Pressed(AiState::kTakeOffButton));
    EXPECT_FALSE(bot->Pressed(AiState::kRunUpButton));

    // rising: the launch point is passed and the landing is next
    bot->SetFlag(ENT_FLAG_ONGROUND, false);
    // Leaving the ground with upward speed is what counts as the take-off. The bot has not moved
    // from x 64, so the index changes because of the jump and not because of distance covered.
    bot->SetVelocity(Vector3f(40.f, 0.f, 100.f));
    Frame();
    EXPECT_EQ(follower->GetCurrentPath().GetCurrentPtIndex(), 2);
    EXPECT_TRUE(user.failures.empty());
}

// ---- waiting for ground and drops ------------------------------------------

TEST_F(FollowPathTest, InTheAirAtAPointTheBotWaitsForGroundAtMost750Ms)
{
    move = false;
    // What the bot does in the air depends on the point before. After a plain point it holds its
    // place; after a jump it steers at the very centre of the landing point. The limit of 750 ms
    // is the same for both, and the last case lands 50 ms before it.
    const struct
    {
        const char* name;
        NavFlags before; // flags of the point before
        int landsAfter;  // ms, -1 never
        bool steersAtPoint;
    } cases[] = {
        {"off a plain point", 0, -1, false},
        {"landing a jump", F_NAV_JUMP, -1, true},
        {"landing a jump in time", F_NAV_JUMP, 700, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        user.failures.clear();
        user.successes = 0;
        // The case that lands switches movement back on, so it is switched off again for every
        // case.
        move = false;
        Stand(Vector3f(0.f, 0.f, 0.f));
        Path path;
        AddWaypoint(path, Vector3f(0.f, 0.f, 0.f), 16.f, 1, c.before);
        AddWaypoint(path, Vector3f(64.f, 0.f, 0.f), 16.f, 2);
        AddWaypoint(path, Vector3f(192.f, 0.f, 0.f), 16.f, 3);
        ASSERT_TRUE(follower->Goto(&user, path));
        Frame();
        ASSERT_EQ(follower->GetCurrentPath().GetCurrentPtIndex(), 1);

        // in the air, inside the point's radius
        Stand(Vector3f(56.f, 0.f, 0.f));
        bot->SetFlag(ENT_FLAG_ONGROUND, false);
        // Each frame moves the clock on by 50 ms before the follower runs, so this is the time of
        // the next frame, the first one in the air.
        const int start = IGame::GetTime() + 50;
        EXPECT_EQ(Frame(), State::State_Busy);
        EXPECT_FALSE(bot->Pressed(BOT_BUTTON_JUMP));
        if (c.steersAtPoint)
        {
            EXPECT_EQ(steering->GetTarget(), Vector3f(64.f, 0.f, 30.125f));
            EXPECT_FLOAT_EQ(steering->GetTargetRadius(), 0.f);
            EXPECT_FLOAT_EQ(follower->GetLookAheadPt().X(), 64.f);
            // The look goes towards the point but level with the eye, not down to the point's own
            // height.
            EXPECT_FLOAT_EQ(follower->GetLookAheadPt().Z(), bot->GetEyePosition().Z());
        }
        else
        {
            EXPECT_EQ(steering->GetTarget(), bot->GetPosition());
            EXPECT_FLOAT_EQ(steering->GetTargetRadius(), 32.f);
        }
        State::StateStatus status = State::State_Busy;
        while (status == State::State_Busy && IGame::GetTime() < start + 3000)
        {
            // The time of the coming frame is compared, not the current one, so that the bot is
            // already on the ground in the frame that falls on 700 ms.
            if (c.landsAfter >= 0 && IGame::GetTime() + 50 - start >= c.landsAfter)
            {
                bot->SetFlag(ENT_FLAG_ONGROUND, true);
                move = true;
            }
            status = Frame();
        }
        if (c.landsAfter < 0)
        {
            EXPECT_EQ(status, State::State_Finished);
            EXPECT_EQ(IGame::GetTime() - start, 750);
            ASSERT_EQ(user.failures.size(), 1u);
            EXPECT_EQ(user.failures[0], FollowPathUser::Blocked);
        }
        else
        {
            EXPECT_TRUE(user.failures.empty());
            EXPECT_EQ(user.successes, 1);
        }
        follower->Stop(true);
    }
}

// Tests for a point where the bot walks off an edge instead of jumping. ToLaunch brings the
// follower to the settling stage at that point; from there each test decides what the bot's
// position, speed and surroundings do.
class DropTest : public FollowPathTest
{
  protected:
    // a walk-off point at x 64, its landing at x 128, then on
    Path DropPath()
    {
        Path path;
        AddWaypoint(path, Vector3f(0.f, 0.f, 0.f), 16.f, 1);
        // Only the launch point carries the mark. The landing is simply the point after it, so a
        // drop needs a following point.
        AddWaypoint(path, Vector3f(64.f, 0.f, 0.f), 16.f, 2).m_VkrWalkDrop = true;
        AddWaypoint(path, Vector3f(128.f, 0.f, 0.f), 16.f, 3);
        AddWaypoint(path, Vector3f(256.f, 0.f, 0.f), 16.f, 4);
        return path;
    }
    // on the launch point; answers the time of the first frame there
    int ToLaunch(const Vector3f& feet, const Vector3f& facing, const Vector3f& velocity)
    {
        move = false;
        // Stopping may report Interrupted to the user, so it has to come before the failure list
        // is emptied. The other way round, the old path would leave an entry in the next case.
        follower->Stop(true);
        user.failures.clear();
        Stand(Vector3f(0.f, 0.f, 0.f));
        // EXPECT is used here because the fatal ASSERT macros work only in functions that return
        // void.
        EXPECT_TRUE(follower->Goto(&user, DropPath()));
        Frame();
        EXPECT_EQ(follower->GetCurrentPath().GetCurrentPtIndex(), 1);
        Stand(feet);
        // Facing and speed are set after the bot has been placed, and they stay as given, since
        // movement is off.
        bot->Face(facing);
        bot->SetVelocity(velocity);
        return IGame::GetTime() + 50;
    }
};

TEST_F(DropTest, TheLaunchIsTakenStillOnItFacingTheDropElseTheSettlingFailsAfter3s)
{
    const float off = 3.f * Wm5::Mathf::DEG_TO_RAD;
    // The cases sit on either side of each limit: 1.5 from the point is accepted and 2.5 is not,
    // while three degrees off the drop or a drift of 0.2 already keeps the bot settling. Each
    // failing row breaks just one condition.
    const struct
    {
        const char* name;
        Vector3f feet, facing, velocity;
        int takenAfter; // ms, -1 never: then it fails 3000 ms after settling began
    } cases[] = {
        {"still, facing the drop", {64.f, 0.f, 0.f}, {1.f, 0.f, 0.f}, {0.f, 0.f, 0.f}, 100},
        {"1.5 from the point", {62.5f, 0.f, 0.f}, {1.f, 0.f, 0.f}, {0.f, 0.f, 0.f}, 100},
        {"facing 3 degrees off",
         {64.f, 0.f, 0.f},
         {std::cos(off), std::sin(off), 0.f},
         {0.f, 0.f, 0.f},
         -1},
        {"still moving", {64.f, 0.f, 0.f}, {1.f, 0.f, 0.f}, {0.2f, 0.f, 0.f}, -1},
        {"2.5 from the point", {61.5f, 0.f, 0.f}, {1.f, 0.f, 0.f}, {0.f, 0.f, 0.f}, -1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const int start = ToLaunch(c.feet, c.facing, c.velocity);
        State::StateStatus status = State::State_Busy;
        // Moving on to index 2 is how taking the launch shows, so the loop stops there as well as
        // on a final status. With 100 ms expected, that is the third frame: 0, 50 and 100.
        while (status == State::State_Busy && follower->GetCurrentPath().GetCurrentPtIndex() == 1 &&
               IGame::GetTime() < start + 5000)
        {
            status = Frame();
            EXPECT_FALSE(bot->Pressed(BOT_BUTTON_JUMP));
        }
        if (c.takenAfter >= 0)
        {
            EXPECT_EQ(IGame::GetTime() - start, c.takenAfter);
            EXPECT_EQ(follower->GetCurrentPath().GetCurrentPtIndex(), 2);
            // at once towards the landing
            EXPECT_EQ(steering->GetTarget(), Vector3f(128.f, 0.f, 30.125f));
            EXPECT_FLOAT_EQ(steering->GetTargetRadius(), 1.f);
            EXPECT_TRUE(user.failures.empty());
        }
        else
        {
            EXPECT_EQ(status, State::State_Finished);
            // The 3000 ms themselves are still allowed, so the failure comes with the next frame
            // of 50 ms.
            EXPECT_EQ(IGame::GetTime() - start, 3050);
            ASSERT_EQ(user.failures.size(), 1u);
            EXPECT_EQ(user.failures[0], FollowPathUser::Blocked);
        }
    }
}

TEST_F(DropTest, ATeamMateOnTheDropSpotHoldsTheBotUpTo4sAndItsTimeThereExtendsTheSettling)
{
    // a living team mate on the ground, standing on the drop spot
    engine.categoryBits = 1 << ENT_CAT_PLAYER;
    // The long long constant keeps the shift in 64 bits, so the mask also holds for flag numbers
    // from 31 upwards.
    engine.flagBits = 1ll << ENT_FLAG_ONGROUND;
    engine.entityTeam = 1;
    // In the middle case the body is seen in the frames from 0 to 450 ms. That contact stretches
    // the settling to 3450 ms, and the next frame, at 3500, fails. In the last case the separate
    // limit on waiting ends the path at 4000.
    const struct
    {
        const char* name;
        int leaves; // ms after settling began, -1 never, 0 never there
        int fails;  // ms after settling began
    } cases[] = {
        {"nobody there", 0, 3050},
        // 450 ms of contact lengthen the 3000 ms of settling
        {"there for half a second", 500, 3500},
        // the wait itself ends after 4000 ms
        {"there for good", -1, 4000},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The lease is reset for every case so that a wait from the case before cannot count
        // towards this one.
        follower->ResetVkrDropTrafficLease();
        // The body spans x 56 to 72 and so stands around the launch point at 64. It is in place
        // before settling begins, so the contact counts from the first frame there.
        if (c.leaves != 0)
            engine.Body(GameEntity(5, 0), 56.f, -16.f, 0.f, 72.f, 16.f, 72.f);
        // 6 from the launch point: settling, but not on it
        const int start =
            ToLaunch(Vector3f(58.f, 0.f, 0.f), Vector3f(1.f, 0.f, 0.f), Vector3f(0.f, 0.f, 0.f));
        State::StateStatus status = State::State_Busy;
        while (status == State::State_Busy && IGame::GetTime() < start + 6000)
        {
            if (c.leaves > 0 && IGame::GetTime() + 50 - start >= c.leaves)
                engine.NoBody();
            status = Frame();
        }
        // A body that never left would otherwise still be standing there for the checks of the
        // next case.
        engine.NoBody();
        EXPECT_EQ(status, State::State_Finished);
        EXPECT_EQ(IGame::GetTime() - start, c.fails);
        ASSERT_EQ(user.failures.size(), 1u);
        EXPECT_EQ(user.failures[0], FollowPathUser::Blocked);
    }
}

TEST_F(DropTest, TheFallStaysInItsCorridorAndLandsWithin6OfTheLanding)
{
    // The drop runs along x from 64 to 128. The steering target is the landing until 16 past the
    // bot lies beyond it: from x 80 that would be 96, so 128 stays, while from x 150 it is 166.
    // The sideways offset of 3 is dropped, which pulls the bot back onto the line. In the failing
    // rows only the side, the back, the far end or the depth is exceeded.
    const struct
    {
        const char* name;
        Vector3f feet;
        bool grounded;
        bool fails;
        int index;       // afterwards
        Vector3f target; // steering target when it goes on
    } cases[] = {
        // in the air the bot is drawn 16 past its place along the drop, at launch height
        {"in the air in the corridor", {80.f, 0.f, -10.f}, false, false, 2, {128.f, 0.f, 30.125f}},
        {"in the air, far along", {150.f, 3.f, -10.f}, false, false, 2, {166.f, 0.f, 30.125f}},
        {"9 to the side", {90.f, 9.f, -10.f}, false, true, 2, {}},
        {"8 to the side", {90.f, 8.f, -10.f}, false, false, 2, {128.f, 0.f, 30.125f}},
        {"9 behind the launch", {55.f, 0.f, -10.f}, false, true, 2, {}},
        {"49 past the landing", {177.f, 0.f, -10.f}, false, true, 2, {}},
        {"19 below the landing", {100.f, 0.f, -19.f}, false, true, 2, {}},
        {"landed 5 from it", {123.f, 0.f, 0.f}, true, false, 3, {256.f, 0.f, 30.125f}},
        {"landed 7 from it", {121.f, 0.f, 0.f}, true, false, 2, {128.f, 0.f, 30.125f}},
        {"landed 3 above it", {128.f, 0.f, 3.f}, true, false, 2, {128.f, 0.f, 30.125f}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ToLaunch(Vector3f(64.f, 0.f, 0.f), Vector3f(1.f, 0.f, 0.f), Vector3f(0.f, 0.f, 0.f));
        // Standing still on the launch point and facing the drop, the bot takes it after 100 ms,
        // which is the third frame. Only then is the fall under way and the bot can be placed in
        // it.
        for (int i = 0; i < 3; ++i)
            Frame();
        ASSERT_EQ(follower->GetCurrentPath().GetCurrentPtIndex(), 2);
        Stand(c.feet);
        bot->SetFlag(ENT_FLAG_ONGROUND, c.grounded);
        const State::StateStatus status = Frame();
        EXPECT_EQ(status, c.fails ? State::State_Finished : State::State_Busy);
        EXPECT_EQ(user.failures.empty(), !c.fails);
        // A failed row has no further target to compare, so its index and its empty target are
        // never read.
        if (c.fails)
            continue;
        EXPECT_EQ(follower->GetCurrentPath().GetCurrentPtIndex(), c.index);
        EXPECT_EQ(steering->GetTarget(), c.target);
        if (c.index == 2)
        {
            EXPECT_FLOAT_EQ(steering->GetTargetRadius(), 0.f);
        }
    }

    // four seconds in the air are allowed, the frame after them is not
    ToLaunch(Vector3f(64.f, 0.f, 0.f), Vector3f(1.f, 0.f, 0.f), Vector3f(0.f, 0.f, 0.f));
    for (int i = 0; i < 3; ++i)
        Frame();
    // This is the spot of the first row, inside the corridor, so nothing but the time in the air
    // can end the path.
    Stand(Vector3f(80.f, 0.f, -10.f));
    bot->SetFlag(ENT_FLAG_ONGROUND, false);
    const int start = IGame::GetTime() + 50;
    State::StateStatus status = State::State_Busy;
    while (status == State::State_Busy && IGame::GetTime() < start + 6000)
        status = Frame();
    EXPECT_EQ(IGame::GetTime() - start, 4050);
    ASSERT_EQ(user.failures.size(), 1u);
    EXPECT_EQ(user.failures[0], FollowPathUser::Blocked);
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
        // The slab at x 100 to 108 crosses the whole line from entry to exit. Brush and fact
        // change together, so what the bot can trace and what the game says about the door agree.
        engine.Box(100.f, -64.f, 0.f, 108.f, 64.f, 128.f);
        facts["vkr_door_state"] = 0;
    }
    void OpenDoor()
    {
        // This takes away the last brush added, so it must follow CloseDoor with no other box in
        // between.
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
        // Every frame with the button down is recorded. A press held for two frames would show up
        // as a gap of 50 ms and break the check for exactly 500.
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
    // The queue is shared by all bots and lives outside the follower. This one owns it while it
    // stands at the closed door and has to give it up after passing, or others would go on
    // waiting.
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

TEST_F(DoorCrossing, AtTheExitTheBotWaitsUntilTheDoorSettlesAndTheWayOnIsClear)
{
    // The door is left open until the bot stands at the exit, then each row changes it. With 3000
    // ms left to closing, the wait ends at 3000 + 8000 and fails one frame later, at 11050. With
    // 45000 left, the sum of 53000 is over the 45000 of the episode, so the path fails in the
    // arrival frame without waiting.
    const struct
    {
        const char* name;
        int state;     // door state once the bot stands at the exit
        int remaining; // ms until it closes by itself
        int settles;   // ms after arrival it is closed, -1 never
        int fails;     // ms after arrival the path fails, -1 never
        int wall;      // a wall beyond the exit: ms after arrival it goes, -1 none, 0 never
    } cases[] = {
        {"open for good", 2, -1, -1, -1, -1},
        {"closed", 0, -1, -1, -1, -1},
        // waits for the closing plus 8000 ms
        {"closing by itself in 3 s", 2, 3000, -1, 3000 + 8050, -1},
        {"swinging", 3, -1, -1, 8050, -1},
        {"swinging, then closed", 3, -1, 1000, -1, -1},
        // the wait would outlast the 45000 ms of the episode
        {"closing by itself in 45 s", 2, 45000, -1, 0, -1},
        // closed, but the way on is blocked: 8000 ms of waiting to get out
        {"walled in", 0, -1, -1, 8050, 0},
        {"walled in for a second", 0, -1, -1, -1, 1000},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        DirectDoor();
        facts["vkr_door_state"] = 2;
        follower->Stop(true);
        user.failures.clear();
        user.successes = 0;
        // The queue outlives the follower's path, so an entry from the row before is removed by
        // hand.
        AiState::vkrDoorQueue.Clear();
        Stand(Vector3f(0.f, 0.f, 0.f));
        ASSERT_TRUE(follower->Goto(&user, DoorPath()));
        for (int i = 0; i < 100; ++i)
        {
            Frame(8.f);
            const Vector3f feet = Feet();
            if (std::fabs(feet.X() - 160.f) <= 2.f && std::fabs(feet.Y()) <= 2.f)
                break;
        }
        // The loop above also ends when its 100 frames run out, so the arrival itself is checked
        // before any time is measured from it.
        ASSERT_NEAR(Feet().X(), 160.f, 2.f);
        ASSERT_EQ(follower->GetDoorPhase(), 4);
        facts["vkr_door_state"] = c.state;
        facts["vkr_door_open_remaining"] = c.remaining;
        bool walled = c.wall >= 0;
        // Removes the wall by taking off the last brush, which is right only because nothing is
        // added after it.
        auto pullDown = [this]
        {
            engine.world.brushes().pop_back();
            engine.world.models()[0].numBrushes = static_cast<int>(engine.world.brushes().size());
        };
        if (walled)
            engine.Box(240.f, -64.f, 0.f, 248.f, 64.f, 128.f);

        const int arrival = IGame::GetTime() + 50;
        State::StateStatus status = Frame(8.f);
        // A row with fails at 0 is not a wait: it ends in the arrival frame and is covered by
        // neither branch below, only by the checks on status and time at the end.
        const bool waits = c.fails > 0 || c.settles > 0 || walled;
        if (waits)
        {
            EXPECT_EQ(status, State::State_Busy);
            EXPECT_EQ(follower->GetDoorPhase(), 4);
            EXPECT_EQ(steering->GetTarget(), bot->GetPosition());
            EXPECT_FALSE(bot->Pressed(BOT_BUTTON_USE));
        }
        else if (c.fails < 0)
        {
            EXPECT_EQ(follower->GetDoorPhase(), 0) << "through at once";
        }
        while (status == State::State_Busy && IGame::GetTime() < arrival + 20000)
        {
            if (c.settles >= 0 && IGame::GetTime() + 50 - arrival >= c.settles)
                facts["vkr_door_state"] = 0;
            if (walled && c.wall > 0 && IGame::GetTime() + 50 - arrival >= c.wall)
            {
                pullDown();
                walled = false;
            }
            status = Frame(8.f);
        }
        // A wall that was never timed to go is still standing here. It has to come down before the
        // next row, whose bot walks the same way.
        if (walled)
            pullDown();
        EXPECT_EQ(status, State::State_Finished);
        if (c.fails >= 0)
        {
            EXPECT_EQ(IGame::GetTime() - arrival, c.fails);
            ASSERT_EQ(user.failures.size(), 1u);
            EXPECT_EQ(user.failures[0], FollowPathUser::Blocked);
        }
        else
        {
            EXPECT_TRUE(user.failures.empty());
            EXPECT_EQ(user.successes, 1);
        }
    }
}

// late in the int clock the wait at the exit still ends at the closing plus 8000 ms
TEST_F(DoorCrossing, LateInTheIntClockTheWaitAtTheExitKeepsItsLength)
{
    // Only 30000 ms remain before the clock passes the largest int, so a deadline of now plus the
    // 45000 ms of the episode would not fit. The test itself stays in range: at most 5000 ms to
    // reach the exit and about 20000 of waiting.
    IGame::m_GameMsec = 2147483647 - 30000;
    DirectDoor();
    facts["vkr_door_state"] = 2;
    Stand(Vector3f(0.f, 0.f, 0.f));
    ASSERT_TRUE(follower->Goto(&user, DoorPath()));
    for (int i = 0; i < 100 && std::fabs(Feet().X() - 160.f) > 2.f; ++i)
        Frame(8.f);
    ASSERT_NEAR(Feet().X(), 160.f, 2.f);
    ASSERT_EQ(follower->GetDoorPhase(), 4);
    facts["vkr_door_open_remaining"] = 3000;
    const int arrival = IGame::GetTime() + 50;
    State::StateStatus status = Frame(8.f);
    EXPECT_EQ(status, State::State_Busy);
    while (status == State::State_Busy && IGame::GetTime() < arrival + 20000)
        status = Frame(8.f);
    EXPECT_EQ(IGame::GetTime() - arrival, 3000 + 8050);
    ASSERT_EQ(user.failures.size(), 1u);
    EXPECT_EQ(user.failures[0], FollowPathUser::Blocked);
}

TEST_F(DoorCrossing, ADoorForAnotherTeamFailsThePathBlocked)
{
    DirectDoor();
    CloseDoor();
    // The fact is changed after DirectDoor and CloseDoor have set the door up, so this value is
    // the one the follower reads.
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
        // The call needs position and radius, but the assignment copies the whole point, so the
        // door recipe with its changed numbers and the flags come along too.
        bad.AddPt(point.m_Pt, point.m_Radius) = point;
    }
    ASSERT_TRUE(follower->Goto(&user, bad));
    for (int i = 0; i < 40; ++i)
        Frame(8.f);
    // The recorded names are searched for the number as text, so a request about entity 70000
    // would show up whichever fact it asked for.
    for (const std::string& name : statNames)
        EXPECT_EQ(name.find("70000"), std::string::npos) << name;
    ASSERT_FALSE(user.failures.empty());
    EXPECT_EQ(user.failures[0], FollowPathUser::Blocked);
}
} // namespace

TEST_F(FollowPathTest, ThePlannerDebugLineShowsTheBotsNameWithoutItsControlCharacters)
{
    // This local user hides the fixture's member of the same name for the whole test.
    RecordingUser user;
    // The name holds a line break and an escape character. Each is replaced by one space, which
    // gives "Bot One [2J" with the visible rest left as it was.
    const char name[] = "Bot\nOne\x1b[2J";
    engine.entityName = name;
    // The order of the rows matters: the debug flag is set for the second one and never cleared,
    // so the silent row has to come first.
    const struct
    {
        bool debugging;
        std::vector<std::string> printed;
    } cases[] = {
        {false, {}},
        // game time 10.05 s, feet at the origin (the bot's position 30.125 up),
        // no high-level state, no path-through state
        {true, {"Path planner: time 10.05, position (0,0,30), Bot One [2J, not active "}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.debugging ? "debugging" : "not debugging");
        if (c.debugging)
            bot->m_DebugFlags.SetFlag(Client::BOT_DEBUG_PLANNER);
        engine.messages.clear();
        IGame::m_GameMsec = 10050;
        follower->Goto(&user, Vector3f(256.f, 0.f, 0.f));
        std::vector<std::string> printed;
        // Other messages may be printed as well, so only lines that begin with the 13 characters
        // of "Path planner:" are kept. A shorter line simply compares as different.
        for (const std::string& line : engine.messages)
            if (line.compare(0, 13, "Path planner:") == 0)
                printed.push_back(line);
        EXPECT_EQ(printed, c.printed);
    }
}
