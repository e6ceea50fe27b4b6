// Re-entry: a bot that cannot walk on from a point, nor back to its centre,
// asks the planner again for the destination it was heading to.
#include "PathWorld.h"

#include "IGameManager.h"
#include "PathPlannerBase.h"

#include <deque>

namespace
{
using AiState::FollowPath;
using AiState::FollowPathUser;

// a planner that hands out the paths the test queued, in order
class ScriptedPlanner : public PathPlannerBase
{
  public:
    bool Init() override { return true; }
    void Update() override {}
    void Shutdown() override {}
    bool IsReady() const override { return true; }
    Vector3f GetRandomDestination(Client*, const Vector3f& start, NavFlags) override
    {
        return start;
    }
    void PlanPathToGoal(Client*, const Vector3f&, const Vector3f&, NavFlags) override {}
    int PlanPathToNearest(Client*, const Vector3f&, const std::vector<Vector3f>&,
                          const NavFlags&) override
    {
        return -1;
    }
    int PlanPathToNearest(Client* client, const Vector3f& start,
                          const std::vector<Destination>& goals, const NavFlags& team) override
    {
        // Forwards with ordinaryEntry false, so ordinaryEntries shows which of the two calls was
        // made. The first test expects false for the plan made by Goto and true for a re-entry.
        return PlanPathToNearestWithEntryPolicy(client, start, goals, team, false);
    }
    int PlanPathToNearestWithEntryPolicy(Client*, const Vector3f&,
                                         const std::vector<Destination>& goals, const NavFlags&,
                                         bool ordinaryEntry) override
    {
        // A request is recorded before the queue is looked at, so one that finds no path is
        // counted too. Each request adds one entry to both lists; a test that reads them by a
        // common index has to clear both, as the first test does.
        asked.push_back(goals);
        ordinaryEntries.push_back(ordinaryEntry);
        // An empty queue plays a failed plan: the answer is -1 and FoundGoal reports false, while
        // path still holds whatever was handed out before.
        found = !paths.empty();
        if (!found)
            return -1;
        path = paths.front().first;
        // The index counts within the goals passed to this call. The first plan gets two goals and
        // answers 1; a re-entry gets a single goal and answers 0.
        const int index = paths.front().second;
        paths.pop_front();
        return index;
    }
    bool GetNavFlagByName(const std::string&, NavFlags&) const override { return false; }
    Vector3f GetDisplayPosition(const Vector3f& pos) override { return pos; }
    bool IsDone() const override { return true; }
    bool FoundGoal() const override { return found; }
    bool Load(const std::string&, bool) override { return true; }
    void Unload() override {}
    int GetLatestFileVersion() const override { return 0; }
    void RegisterGameGoals() override {}
    void GetPath(Path& out, int) override { out = path; }
    const char* GetPlannerName() const override { return "scripted"; }
    int GetPlannerType() const override { return NAVID_NONE; }
    void RegisterNavFlag(const std::string&, const NavFlags&) override {}
    void RegisterScriptFunctions(gmMachine*) override {}
    bool GetNavInfo(const Vector3f&, int&, std::string&) override { return false; }
    void AddEntityConnection(const MessageHelper&) override {}
    void RemoveEntityConnection(GameEntity) override {}
    std::string _GetNavFileExtension() override { return ".none"; }

    std::deque<std::pair<Path, int>> paths; // path and the destination index it reached
    std::vector<std::vector<Destination>> asked;
    std::vector<bool> ordinaryEntries;
    Path path;
    bool found = false;
};

class Reentry : public PathWorldTest
{
  protected:
    void SetUp() override
    {
        PathWorldTest::SetUp();
        // The manager gets a plain pointer to a member of this fixture, so TearDown has to take it
        // back before the fixture is destroyed.
        IGameManager::GetInstance()->m_PathPlanner = &planner;
        move = false;
        // a wall across x -20..-18: from the bot at x -40 neither the point
        // at the origin nor the next one beyond can be walked to
        engine.Box(-20.f, -100.f, 0.f, -18.f, 100.f, 256.f);
    }
    void TearDown() override
    {
        IGameManager::GetInstance()->m_PathPlanner = nullptr;
        PathWorldTest::TearDown();
    }
    // the first plan: the point at the origin (radius 64), then x 64
    void Start()
    {
        Path path;
        AddWaypoint(path, Vector3f(0.f, 0.f, 0.f), 64.f, 1);
        AddWaypoint(path, Vector3f(64.f, 0.f, 0.f), 16.f, 2);
        // Index 1 makes the second goal, x 700, the one the bot is heading to. Goto uses up this
        // path, so whatever a test queues after Start is left for the re-entry.
        planner.paths.push_back({path, 1});
        ASSERT_TRUE(follower->Goto(&user, kGoals, 16.f, Client::Run));
        // The bot is now 40 from the first waypoint, which is inside that waypoint's radius of 64,
        // but the wall stands between them.
        Stand(Vector3f(-40.f, 0.f, 0.f));
    }
    // Builds a two-point path: the waypoint under test, then a plain one 80 further east with the
    // next nav id. Flags and walkDrop apply to the first point only, the one a re-entry has to
    // accept or refuse.
    Path Plan(const Vector3f& first, int navId, NavFlags flags = 0, bool walkDrop = false)
    {
        Path path;
        AddWaypoint(path, first, 64.f, navId, flags).m_VkrWalkDrop = walkDrop;
        AddWaypoint(path, first + Vector3f(80.f, 0.f, 0.f), 16.f, navId + 1);
        return path;
    }

    // Two goals, so that a re-entry asking for the current goal alone can be told from one that
    // passes the whole list again.
    const std::vector<Vector3f> kGoals = {Vector3f(600.f, 0.f, 0.f), Vector3f(700.f, 0.f, 0.f)};
    ScriptedPlanner planner;
};

TEST_F(Reentry, OnlyAWalkablePlainWaypointOtherThanTheBlockedOneIsTaken)
{
    // Each row varies the path offered to the re-entry. Start's blocked waypoint has nav id 1 at
    // the origin; the row that uses id 1 at another place is still taken, so an equal id alone
    // does not make a waypoint the blocked one.
    const struct
    {
        const char* name;
        bool planned; // the planner answers
        Vector3f first;
        int navId;
        NavFlags flags;
        bool walkDrop;
        int stuck; // ms
        bool taken;
    } cases[] = {
        {"a waypoint it can walk to", true, {-40.f, 40.f, 0.f}, 7, 0, false, 0, true},
        {"a crouch waypoint", true, {-40.f, 40.f, 0.f}, 7, F_NAV_CROUCH, false, 0, true},
        {"the blocked waypoint's nav id elsewhere", true, {-40.f, 40.f, 0.f}, 1, 0, false, 0, true},
        {"a waypoint without a nav id", true, {-40.f, 40.f, 0.f}, 0, 0, false, 0, false},
        {"a jump waypoint", true, {-40.f, 40.f, 0.f}, 7, F_NAV_JUMP, false, 0, false},
        {"a door waypoint", true, {-40.f, 40.f, 0.f}, 7, F_NAV_DOOR, false, 0, false},
        {"a walk-off waypoint", true, {-40.f, 40.f, 0.f}, 7, 0, true, 0, false},
        {"a waypoint behind the wall", true, {0.f, 40.f, 0.f}, 7, 0, false, 0, false},
        {"no path", false, {}, 0, 0, false, 0, false},
        {"stuck for 2 s already", true, {-40.f, 40.f, 0.f}, 7, 0, false, 2000, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        follower->Stop(true);
        user.failures.clear();
        // A refused re-entry can leave its path in the queue, as the stuck row does. Without this
        // the Goto in Start would be handed that path instead of its own.
        planner.paths.clear();
        planner.asked.clear();
        planner.ordinaryEntries.clear();
        Start();
        bot->SetStuck(c.stuck);
        if (c.planned)
            planner.paths.push_back({Plan(c.first, c.navId, c.flags, c.walkDrop), 0});

        const State::StateStatus status = Frame();
        // asked once more for the destination it was heading to only, by an
        // ordinary entry; the stuck bot is not asked
        const size_t asks = c.stuck > 1999 ? 1u : 2u;
        // The count includes the plan made by Goto. Rows whose path is refused, or that have none,
        // still expect two requests, because the waypoint can be judged only after the planner has
        // answered.
        ASSERT_EQ(planner.asked.size(), asks);
        if (asks == 2)
        {
            ASSERT_EQ(planner.asked[1].size(), 1u);
            EXPECT_EQ(planner.asked[1][0].m_Position, kGoals[1]);
            EXPECT_TRUE(planner.ordinaryEntries[1]);
        }
        EXPECT_FALSE(planner.ordinaryEntries[0]);
        // the user's destinations and index are kept
        EXPECT_EQ(follower->GetQuery().m_Destination.size(), 2u);
        // The planner answered the re-entry with 0, an index into its one-goal list. The user's
        // index must stay 1 and not be overwritten with that answer.
        EXPECT_EQ(user.GetDestinationIndex(), 1);
        if (c.taken)
        {
            EXPECT_EQ(status, State::State_Busy);
            EXPECT_TRUE(user.failures.empty());
            // The steering target lies 30.125 above the queued position: the first row's waypoint
            // at (-40, 40, 0) gives (-40, 40, 30.125).
            const Vector3f raw = c.first + Vector3f(0.f, 0.f, 30.125f);
            EXPECT_EQ(steering->GetTarget(), raw);
            // Plan gives this waypoint a radius of 64, so the expected 1 shows that the re-entry
            // steers for the point itself and does not use the waypoint's own radius.
            EXPECT_FLOAT_EQ(steering->GetTargetRadius(), 1.f);
            // The current point must come from the new path. In the row that reuses nav id 1 the
            // id cannot show this, so there the target position checked above does.
            Path::PathPoint now;
            follower->GetCurrentPath().GetCurrentPt(now);
            EXPECT_EQ(now.m_NavId, c.navId);
        }
        else
        {
            EXPECT_EQ(status, State::State_Finished);
            ASSERT_EQ(user.failures.size(), 1u);
            EXPECT_EQ(user.failures[0], FollowPathUser::Blocked);
        }
    }
}

TEST_F(Reentry, TwoReentriesThenTheThirdIsRefusedWithoutPlanning)
{
    Start();
    // first: to a waypoint north of the bot; then a wall comes between them
    planner.paths.push_back({Plan(Vector3f(-40.f, 40.f, 0.f), 7), 0});
    EXPECT_EQ(Frame(), State::State_Busy);
    // This wall runs from x -100 to -19 and so overlaps the first one, which starts at x -20. The
    // corner is closed and the waypoint at y 40 is cut off from the bot at y 0.
    engine.Box(-100.f, 18.f, 0.f, -19.f, 20.f, 256.f);
    // second: south of it, and a wall there too
    planner.paths.push_back({Plan(Vector3f(-40.f, -40.f, 0.f), 9), 0});
    EXPECT_EQ(Frame(), State::State_Busy);
    engine.Box(-100.f, -20.f, 0.f, -19.f, -18.f, 256.f);
    Path::PathPoint now;
    follower->GetCurrentPath().GetCurrentPt(now);
    EXPECT_EQ(now.m_NavId, 9);
    EXPECT_TRUE(user.failures.empty());
    // One request from Goto and one for each of the two re-entries.
    ASSERT_EQ(planner.asked.size(), 3u);

    // the third time: the budget is spent
    planner.paths.push_back({Plan(Vector3f(-60.f, 0.f, 0.f), 11), 0});
    // The bot is now walled in to the north, east and south, but the queued waypoint at x -60 lies
    // to the open west. The path itself would do, so the refusal comes from the budget, and the
    // request count must stay at 3.
    EXPECT_EQ(Frame(), State::State_Finished);
    EXPECT_EQ(planner.asked.size(), 3u);
    ASSERT_EQ(user.failures.size(), 1u);
    EXPECT_EQ(user.failures[0], FollowPathUser::Blocked);
}

TEST_F(Reentry, ProgressOf128TowardsTheDestinationRefillsTheBudget)
{
    // The number of brushes after SetUp. Each case cuts the list back to it, which removes the
    // walls the case before has added.
    const size_t walls = engine.world.brushes().size();
    const struct
    {
        const char* name;
        float x; // of the waypoint walked through before the next block
        bool refilled;
    } cases[] = {
        // 428 from the destination against 741 when the budget opened
        {"128 nearer", 300.f, true},
        // 629: not 128 nearer
        {"112 nearer", 90.f, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        engine.world.brushes().resize(walls);
        // The world model keeps its own brush count, which has to follow the shortened list.
        engine.world.models()[0].numBrushes = static_cast<int>(walls);
        follower->Stop(true);
        user.failures.clear();
        planner.paths.clear();
        planner.asked.clear();
        Start();
        // two re-entries, as above; the second path leads on east
        planner.paths.push_back({Plan(Vector3f(-40.f, 40.f, 0.f), 7), 0});
        ASSERT_EQ(Frame(), State::State_Busy);
        engine.Box(-100.f, 18.f, 0.f, -19.f, 20.f, 256.f);
        // The path goes south to y -150, past the end of the first wall at y -100, and then east.
        // The bot can therefore reach c.x and the last waypoint without crossing that wall.
        Path east;
        AddWaypoint(east, Vector3f(-40.f, -40.f, 0.f), 64.f, 9);
        AddWaypoint(east, Vector3f(-40.f, -150.f, 0.f), 16.f, 10);
        AddWaypoint(east, Vector3f(c.x, -150.f, 0.f), 16.f, 11);
        AddWaypoint(east, Vector3f(500.f, -150.f, 0.f), 64.f, 12);
        planner.paths.push_back({east, 0});
        ASSERT_EQ(Frame(), State::State_Busy);
        ASSERT_EQ(planner.asked.size(), 3u);

        // along it
        for (const float x : {-40.f, -40.f, c.x})
        {
            Path::PathPoint now;
            follower->GetCurrentPath().GetCurrentPt(now);
            // RawWpPos is 30.125 above the floor position that Stand takes. Standing on the
            // current waypoint lets the next Frame move on to the following one, and the check of
            // X confirms that the three steps visit points 9, 10 and 11 in turn.
            Stand(FollowPath::RawWpPos(now) - Vector3f(0.f, 0.f, 30.125f));
            EXPECT_FLOAT_EQ(Feet().X(), x);
            ASSERT_EQ(Frame(), State::State_Busy);
        }
        // blocked again: behind a wall west of the last waypoint
        engine.Box(478.f, -300.f, 0.f, 480.f, 0.f, 256.f);
        // The wall at x 478 now separates the bot from the last waypoint at x 500. The bot itself
        // is only about 285 from the destination in both cases, yet the second expects no refill:
        // what counts is the progress made at the waypoints passed, not the place where it is
        // blocked.
        Stand(Vector3f(460.f, -150.f, 0.f));
        planner.paths.push_back({Plan(Vector3f(460.f, -100.f, 0.f), 13), 0});
        const State::StateStatus status = Frame();
        // The fourth request is a third re-entry, possible only with a refilled budget. From 741
        // to 428 is 313 nearer, which is enough; from 741 to 629 is 112, which is short of 128.
        EXPECT_EQ(planner.asked.size(), c.refilled ? 4u : 3u);
        EXPECT_EQ(status, c.refilled ? State::State_Busy : State::State_Finished);
        EXPECT_EQ(user.failures.empty(), c.refilled);
    }
}

TEST_F(Reentry, UntilTheBotHasMoved16AStuckBotIsNotReplanned)
{
    const struct
    {
        const char* name;
        float moved;
        bool replans;
    } cases[] = {{"15 from where it re-entered", 15.f, false},
                 {"16 from where it re-entered", 16.f, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        IGame::m_GameMsec += 8000; // long after any earlier stuck time
        follower->Stop(true);
        planner.asked.clear();
        planner.paths.clear();
        Start();
        planner.paths.push_back({Plan(Vector3f(-40.f, 40.f, 0.f), 7), 0});
        // The bot re-enters at y 0, so the y it is moved to below is also its distance from that
        // spot. One of the two re-entries is spent here, so a refusal later in the case is not due
        // to the budget.
        ASSERT_EQ(Frame(), State::State_Busy);
        ASSERT_EQ(planner.asked.size(), 2u);
        // on its way back, then stuck
        Stand(Vector3f(-40.f, c.moved, 0.f));
        // A frame at the new place before the bot counts as stuck. Failures are cleared after it,
        // so that only the stuck frame is judged.
        Frame();
        planner.paths.push_back({Plan(Vector3f(-40.f, 40.f, 0.f), 7), 0});
        bot->SetStuck(2001);
        user.failures.clear();
        Frame();
        // The limit is inclusive: at 16 a third request is made and nothing fails, while at 15 the
        // count stays at 2 and a failure is reported.
        EXPECT_EQ(planner.asked.size(), c.replans ? 3u : 2u);
        EXPECT_EQ(user.failures.empty(), c.replans);
    }
}
} // namespace
