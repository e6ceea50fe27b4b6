// Doors opened by a button or from a separate use point, and the way round a
// door that would close on the bot: door routes come from a waypoint graph.
#include "PathWorld.h"

#include "IGameManager.h"
#include "NavigationManager.h"
#include "PathPlannerWaypoint.h"
#include "Waypoint.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace
{
using AiState::FollowPathUser;

// the planner's questions answered by the bot itself
class BotBridge : public INavClientBridge
{
  public:
    bool UseValidatedWalkEntries(const Client* c) const override
    {
        return c->UseValidatedWalkEntries();
    }
    int GetGameId(const Client* c) const override { return c->GetGameID(); }
    int GetTeam(const Client* c) const override { return c->GetTeam(); }
    NavFlags GetTeamFlag(const Client* c) const override
    {
        return static_cast<NavFlags>(const_cast<Client*>(c)->GetTeamFlag());
    }
    Vector3f GetPosition(const Client* c) const override { return c->GetPosition(); }
    bool TraceWalkTo(const Client* c, const Vector3f& to, NavFlags flags) const override
    {
        return c->CanWalkTo(to, flags);
    }
};

// start S (0,0), entry E (64,0), exit X (160,0) beyond a door at x 100..108,
// the use point U (64,96) beside the entry, B (160,96) the way round, and F
// (320,0) further on
class DoorModes : public PathWorldTest
{
  protected:
    enum
    {
        S = 1,
        E,
        X,
        U,
        B,
        F
    };
    void SetUp() override
    {
        PathWorldTest::SetUp();
        Waypoint::m_NextUID = 1;
        planner = new PathPlannerWaypoint;
        IGameManager::GetInstance()->m_PathPlanner = planner;
        NavigationManager::GetInstance()->SetClientBridge(NavClientBridgePtr(new BotBridge));
        const float places[][2] = {{0.f, 0.f},   {64.f, 0.f},   {160.f, 0.f},
                                   {64.f, 96.f}, {160.f, 96.f}, {320.f, 0.f}};
        for (const auto& p : places)
        {
            Waypoint* wp =
                planner->AddWaypoint(Vector3f(p[0], p[1], 30.125f), Vector3f(1.f, 0.f, 0.f), false);
            wp->SetRadius(16.f);
        }
        const int links[][2] = {{S, E}, {E, X}, {E, U}, {U, B}, {B, X}, {X, F}};
        for (const auto& l : links)
        {
            planner->_ConnectWaypoints(Wp(l[0]), Wp(l[1]));
            planner->_ConnectWaypoints(Wp(l[1]), Wp(l[0]));
        }
        facts = {
            {"vkr_nav_model", 7},        {"vkr_nav_use_kind", 1},  {"vkr_door_state", 0},
            {"vkr_door_locked", 0},      {"vkr_door_team", 3},     {"vkr_door_open_remaining", -1},
            {"vkr_door_force", 0},       {"vkr_use_door:40:7", 1}, {"vkr_use_identity", 41},
            {"vkr_door_speed:0:0", 160}, {"vkr_door_sweep", 1}};
    }
    void TearDown() override
    {
        IGameManager::GetInstance()->m_PathPlanner = nullptr;
        NavigationManager::GetInstance()->SetClientBridge(NavClientBridgePtr(new INavClientBridge));
        delete planner;
        PathWorldTest::TearDown();
    }
    Waypoint* Wp(int uid) { return planner->GetWaypointByGUID(static_cast<uint32_t>(uid)); }

    // the door 40, used directly from its entry, through the button 41 at U, or
    // from U (local)
    void MarkDoor(const std::string& mode)
    {
        const bool button = mode == "button", direct = mode == "direct";
        const std::string useEntity = button ? "41" : "40";
        facts["vkr_nav_use_kind"] = button ? 3 : 1;
        facts["vkr_use_identity"] = button ? 41 : 40;
        const struct
        {
            int uid;
            const char* role;
        } marks[] = {{E, "entry"}, {X, "exit"}, {U, "use"}};
        for (const auto& m : marks)
        {
            if (m.uid == U && direct)
                continue;
            PropertyMap& props = Wp(m.uid)->GetPropertyMap();
            props.AddProperty("vkr_door_role", m.role);
            props.AddProperty("vkr_door_mode", mode);
            props.AddProperty("vkr_door_entity", "40");
            props.AddProperty("vkr_door_use_entity", useEntity);
            props.AddProperty("vkr_door_target", m.uid == U ? "2" : "3");
            props.AddProperty("vkr_door_team", "3");
            props.AddProperty("vkr_door_model", "7");
            props.AddProperty("vkr_door_use_model", "7");
            props.AddProperty("vkr_door_use_nav", direct ? "2" : "4");
            props.AddProperty("vkr_door_entry", "2");
            props.AddProperty("vkr_door_aim", "104 0 50");
        }
    }
    // the path the planner would give from S to F, door recipes on its points
    Path Through()
    {
        Path path;
        for (int uid : {S, E, X, F})
        {
            const Waypoint* wp = Wp(uid);
            Path::PathPoint& point =
                path.AddPt(wp->PathPosition(), uid == E || uid == X ? 8.f : 16.f);
            point.m_NavId = uid;
            point.m_VkrDoor = PathPlannerWaypoint::ReadDoorRecipe(wp);
        }
        return path;
    }
    void CloseDoor() { engine.Box(100.f, -64.f, 0.f, 108.f, 64.f, 128.f); }
    void OpenDoor()
    {
        engine.world.brushes().pop_back();
        engine.world.models()[0].numBrushes = static_cast<int>(engine.world.brushes().size());
    }
    bool At(float x, float y) const
    {
        const Vector3f feet = Feet();
        return std::fabs(feet.X() - x) <= 2.f && std::fabs(feet.Y() - y) <= 2.f;
    }

    // runs the bot until the path ends, recording each new door phase, where
    // USE was pressed and how far round it went; `react` changes the door
    template <typename React> State::StateStatus Run(React react)
    {
        State::StateStatus status = State::State_Busy;
        for (int i = 0; i < 600 && status == State::State_Busy; ++i)
        {
            status = Frame(8.f);
            const int phase = follower->GetDoorPhase();
            if (phases.empty() || phases.back() != phase)
                phases.push_back(phase);
            if (bot->Pressed(BOT_BUTTON_USE))
                uses.push_back({IGame::GetTime(), Feet()});
            farthest = std::max(farthest, Feet().Y());
            react(phase);
        }
        return status;
    }

    // a fresh case: the bot at the start with no path, nothing recorded, no tickets,
    // the door in the given state
    void StartCase(int doorState)
    {
        follower->Stop(true);
        user.failures.clear();
        user.successes = 0;
        phases.clear();
        uses.clear();
        farthest = 0.f;
        AiState::vkrDoorQueue.Clear();
        Stand(Vector3f(0.f, 0.f, 0.f));
        facts["vkr_door_state"] = doorState;
    }

    PathPlannerWaypoint* planner = nullptr;
    std::vector<int> phases;
    struct Use
    {
        int time;
        Vector3f feet;
    };
    std::vector<Use> uses;
    float farthest = 0.f;
};

TEST_F(DoorModes, ADoorThatWouldCloseOnTheBotIsWalkedRound)
{
    MarkDoor("direct");
    // needed: 96 units to the exit at 160 units a second, and 250 ms to spare
    const struct
    {
        const char* name;
        int remaining;
        bool round;
    } cases[] = {
        {"open for good", -1, false},
        {"closing in 850 ms", 850, false},
        {"closing in 849 ms", 849, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        StartCase(2);
        facts["vkr_door_open_remaining"] = c.remaining;
        ASSERT_TRUE(follower->Goto(&user, Through()));
        // it closes behind the bot once it has chosen its way
        const State::StateStatus status = Run(
            [this](int phase)
            {
                if (phase != 0)
                {
                    facts["vkr_door_state"] = 0;
                    facts["vkr_door_open_remaining"] = -1;
                }
            });
        EXPECT_EQ(status, State::State_Finished);
        EXPECT_EQ(user.successes, 1);
        EXPECT_TRUE(user.failures.empty());
        const std::vector<int> straight = {0, 4, 0};
        const std::vector<int> round = {0, 5, 4, 0};
        EXPECT_EQ(phases, c.round ? round : straight);
        // round by U and B, else along the line of the door
        if (c.round)
        {
            EXPECT_GT(farthest, 64.f);
        }
        else
        {
            EXPECT_NEAR(farthest, 0.f, 2.f);
        }
    }
}

// a world whose game clock wraps while a crossed door is still watched
class LateDoorModes : public DoorModes
{
  protected:
    LateDoorModes() { startTime = INT_MAX - 1800; }
};

// the 1500 ms watch of a crossed door ends across the wrap of the game clock
TEST_F(LateDoorModes, ACrossedDoorIsWatchedFor1500MsAcrossTheClockWrap)
{
    MarkDoor("direct");
    engine.entityTeam = bot->GetTeam();
    engine.entityClass = bot->GetClass();
    StartCase(2);
    bot->m_DebugFlags.SetFlag(Client::BOT_DEBUG_FPINFO);
    ASSERT_TRUE(follower->Goto(&user, Through()));
    int crossed = 0;
    bool crossing = false;
    const State::StateStatus status = Run(
        [&](int phase)
        {
            if (phase == 4)
                crossing = true;
            else if (crossing && !crossed)
                crossed = IGame::GetTime();
        });
    ASSERT_EQ(status, State::State_Finished);
    // the crossing takes 1100 ms
    ASSERT_EQ(crossed, INT_MAX - 700);
    // the bot's frames from here on: the door (40) is looked up once a game time step until
    // 1500 ms after the crossing, INT_MIN + 799
    int watched = 0;
    engine.entityLookups.clear();
    for (int step = 0; step < 50; ++step)
    {
        IGame::m_GameMsec = static_cast<int>(static_cast<unsigned>(IGame::m_GameMsec) + 50u);
        if (IGame::GetTime() >= crossed || IGame::GetTime() <= INT_MIN + 799)
            ++watched;
        bot->Update();
        bot->Update();
    }
    EXPECT_GT(watched, 5);
    EXPECT_LT(IGame::GetTime(), 0);
    EXPECT_EQ(std::count(engine.entityLookups.begin(), engine.entityLookups.end(), 40), watched);
}

TEST_F(DoorModes, AButtonDoorIsOpenedFromTheButtonThenCrossedOrWalkedRound)
{
    MarkDoor("button");
    const struct
    {
        const char* name;
        bool closesAgain; // shut again by the time the bot is back at the entry
    } cases[] = {{"open on return", false}, {"shut again on return", true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        StartCase(0);
        CloseDoor();
        ASSERT_TRUE(follower->Goto(&user, Through()));
        bool open = false;
        const State::StateStatus status = Run(
            [&](int phase)
            {
                // the button opens the door after three presses
                if (phase == 2 && uses.size() == 3)
                    facts["vkr_door_state"] = 1;
                if (phase == 3 && !open)
                {
                    open = true;
                    facts["vkr_door_state"] = c.closesAgain ? 0 : 2;
                    if (!c.closesAgain)
                        OpenDoor();
                }
            });
        if (c.closesAgain)
            OpenDoor();
        EXPECT_EQ(status, State::State_Finished);
        EXPECT_EQ(user.successes, 1);
        EXPECT_TRUE(user.failures.empty());
        // shut at the entry: back to the button, using it, to the entry,
        // through (or round)
        const std::vector<int> through = {0, 1, 2, 3, 4, 0};
        const std::vector<int> round = {0, 1, 2, 3, 4, 5, 4, 0};
        EXPECT_EQ(phases, c.closesAgain ? round : through);
        ASSERT_EQ(uses.size(), 3u);
        for (size_t i = 0; i < uses.size(); ++i)
        {
            EXPECT_NEAR(uses[i].feet.X(), 64.f, 2.f);
            EXPECT_NEAR(uses[i].feet.Y(), 96.f, 2.f);
            if (i > 0)
            {
                EXPECT_EQ(uses[i].time - uses[i - 1].time, 500);
            }
        }
    }
}

TEST_F(DoorModes, ALocalDoorIsOpenedFromItsUsePointAndOpenedAgainWhenItShuts)
{
    MarkDoor("local");
    const struct
    {
        const char* name;
        bool shutsOnce; // shut again while the bot walks to the entry
    } cases[] = {{"stays open", false}, {"shuts once", true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        StartCase(0);
        CloseDoor();
        bool closed = true;
        int shut = c.shutsOnce ? 1 : 0;
        ASSERT_TRUE(follower->Goto(&user, Through()));
        const State::StateStatus status = Run(
            [&](int phase)
            {
                if (phase == 2 && closed && uses.size() % 2 == 0 && !uses.empty())
                {
                    closed = false;
                    facts["vkr_door_state"] = 2;
                    OpenDoor();
                }
                if (phase == 3 && shut > 0)
                {
                    --shut;
                    closed = true;
                    facts["vkr_door_state"] = 0;
                    CloseDoor();
                }
            });
        EXPECT_EQ(status, State::State_Finished);
        EXPECT_EQ(user.successes, 1);
        EXPECT_TRUE(user.failures.empty());
        // on reaching the entry point on the path: to the use point, using it,
        // to the entry, through
        const std::vector<int> once = {0, 1, 2, 3, 4, 0};
        const std::vector<int> twice = {0, 1, 2, 3, 1, 2, 3, 4, 0};
        EXPECT_EQ(phases, c.shutsOnce ? twice : once);
        ASSERT_FALSE(uses.empty());
        for (const Use& use : uses)
        {
            EXPECT_NEAR(use.feet.X(), 64.f, 2.f);
            EXPECT_NEAR(use.feet.Y(), 96.f, 2.f);
        }
    }
}
TEST_F(DoorModes, ALocalDoorIsCrossedOnlyWhenItStaysOpenLongEnoughByTheBotsSpeed)
{
    MarkDoor("local");
    // from the use point: 96 to the entry and 96 on to the exit at 160 units
    // a second, 500 ms to spare: 1700 ms; at the entry 96 to go and 250
    // to spare: 850 ms
    const struct
    {
        const char* name;
        int remaining;    // open for, when the bot reaches the use point
        int onTheWay;     // open for, once it walks to the entry
        int fails;        // ms after using began, -1 never
        bool openedTwice; // sent back to open it again
    } cases[] = {
        {"open for 1700 ms", 1700, -1, -1, false},
        {"open for 1699 ms", 1699, 1699, 8050, false},
        {"down to 849 ms at the entry", 5000, 849, -1, true},
        {"down to 850 ms at the entry", 5000, 850, -1, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        StartCase(2);
        facts["vkr_door_open_remaining"] = c.remaining;
        ASSERT_TRUE(follower->Goto(&user, Through()));
        int usingSince = -1;
        bool onTheWay = false;
        const State::StateStatus status = Run(
            [&](int phase)
            {
                if (phase == 2 && usingSince < 0)
                    usingSince = IGame::GetTime();
                if (phase == 3 && !onTheWay)
                {
                    onTheWay = true;
                    facts["vkr_door_open_remaining"] = c.onTheWay;
                }
                // sent back to the use point: it stays open now
                if (phase == 1 && onTheWay)
                    facts["vkr_door_open_remaining"] = -1;
                // past the entry: it closes behind the bot
                Path::PathPoint now;
                follower->GetCurrentPath().GetCurrentPt(now);
                if (phase == 4 && now.m_NavId == X)
                {
                    facts["vkr_door_state"] = 0;
                    facts["vkr_door_open_remaining"] = -1;
                }
            });
        EXPECT_EQ(status, State::State_Finished);
        if (c.fails >= 0)
        {
            EXPECT_EQ(IGame::GetTime() - usingSince, c.fails);
            ASSERT_EQ(user.failures.size(), 1u);
            EXPECT_EQ(user.failures[0], FollowPathUser::Blocked);
            continue;
        }
        EXPECT_EQ(user.successes, 1);
        EXPECT_TRUE(user.failures.empty());
        // open already: using it ends on the frame it begins
        const std::vector<int> once = {0, 1, 3, 4, 0};
        const std::vector<int> twice = {0, 1, 3, 4, 1, 3, 4, 0};
        EXPECT_EQ(phases, c.openedTwice ? twice : once);
    }
}
} // namespace

TEST_F(DoorModes, ACrossedDoorIsLookedUpOncePerStepOfItsWatchOnlyWhileDebugging)
{
    MarkDoor("direct");
    // the engine answers the bot's own team and class to its frames
    engine.entityTeam = bot->GetTeam();
    engine.entityClass = bot->GetClass();
    for (const bool debugging : {true, false})
    {
        SCOPED_TRACE(debugging ? "debugging" : "not debugging");
        StartCase(2);
        if (debugging)
            bot->m_DebugFlags.SetFlag(Client::BOT_DEBUG_FPINFO);
        else
            bot->m_DebugFlags.ClearFlag(Client::BOT_DEBUG_FPINFO);
        ASSERT_TRUE(follower->Goto(&user, Through()));
        // the game time of the frame that ends the crossing
        int crossed = -1;
        bool crossing = false;
        const State::StateStatus status = Run(
            [&](int phase)
            {
                if (phase == 4)
                    crossing = true;
                else if (crossing && crossed < 0)
                    crossed = IGame::GetTime();
            });
        ASSERT_EQ(status, State::State_Finished);
        ASSERT_GT(crossed, 0);
        ASSERT_LT(IGame::GetTime(), crossed + 1500);
        // the bot's frames from here on: the door (40) is watched until 1500 ms
        // after the crossing, looked up once in a game time step
        int watched = 0;
        engine.entityLookups.clear();
        while (IGame::GetTime() <= crossed + 2000)
        {
            IGame::m_GameMsec += 50;
            if (IGame::GetTime() <= crossed + 1500)
                ++watched;
            bot->Update();
            bot->Update();
        }
        EXPECT_GT(watched, 5);
        EXPECT_EQ(std::count(engine.entityLookups.begin(), engine.entityLookups.end(), 40),
                  debugging ? watched : 0);
    }
}
