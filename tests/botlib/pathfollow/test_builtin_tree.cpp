// The built-in tree of a bot of the library: its shape, the death branch,
// the spawn announcement, roaming, and the failed-path record.
#include "../core/CoreTestSupport.h"
#include "../navigation/NavTestSupport.h"

#include "BuiltinStates.h"
#include "FollowPath.h"
#include "IGame.h"
#include "MapGoal.h"
#include "StateMachine.h"

namespace
{
// the bots' tree names every child in a fixed order
std::vector<std::string> ChildNames(State* state)
{
    std::vector<std::string> names;
    for (State* child : state->GetChildren())
        names.push_back(child->GetName());
    return names;
}

// records every event it is given
class EventRecorder : public StateChild
{
  public:
    EventRecorder() : StateChild("EventRecorder") { SetStateFlag(State_AlwaysRecieveEvents, true); }
    float GetPriority() override { return 0.f; }
    void ProcessEvent(const MessageHelper& message, CallbackParameters&) override
    {
        ids.push_back(message.GetMessageId());
    }
    std::vector<int> ids;
};

class TestUser : public AiState::FollowPathUser
{
  public:
    TestUser() : FollowPathUser(std::string("TestUser")) {}
};

class BuiltinTree : public CoreTest
{
  protected:
    // two pairs of joined waypoints, far apart
    void Start(bool alive)
    {
        const float where[4][2] = {{0.f, 0.f}, {200.f, 0.f}, {5000.f, 5000.f}, {5100.f, 5000.f}};
        std::vector<WpSpec> wps(4);
        for (int i = 0; i < 4; ++i)
        {
            wps[i].x = where[i][0];
            wps[i].y = where[i][1];
            wps[i].z = 0.f;
            wps[i].uid = static_cast<uint32_t>(i + 1);
        }
        wps[0].links = {1};
        wps[1].links = {0};
        wps[2].links = {3};
        wps[3].links = {2};
        folder.Write("nav/testmap.way", WriteWayFile(9, wps, 5));
        if (alive)
        {
            Msg_IsAlive answer = {True};
            engine.answers[GEN_MSG_ISALIVE] = AnswerWith(answer);
        }
        engine.position[0] = 10.f;
        engine.position[1] = 0.f;
        engine.position[2] = 0.f;
        Initialise();
        Event_SystemClientConnected joined = {1, True, 1, 1};
        BotSendGlobalEvent(MessageHelper(GAME_CLIENTCONNECTED, &joined, sizeof(joined)));
        bot = g_GameManager->GetGame()->GetClientByIndex(1);
        ASSERT_TRUE(bot);
        follower = dynamic_cast<AiState::FollowPath*>(
            bot->GetStateRoot()->FindStateRecurse(Utils::MakeHash32("FollowPath")));
        ASSERT_TRUE(follower);
    }

    void Frame()
    {
        engine.gameTime += 50;
        BotUpdate();
    }

    // the base game's bots lie in limbo instead: put the plain dead state back
    void UsePlainDeadState()
    {
        delete bot->GetStateRoot()->ReplaceState("Limbo", new AiState::Dead);
        bot->GetStateRoot()->FixRoot();
        bot->GetStateRoot()->SetClient(bot.get());
    }

    ClientPtr bot;
    AiState::FollowPath* follower = nullptr;
};

TEST_F(BuiltinTree, EveryBotGetsTheSameTreeInItsFixedOrder)
{
    Start(false);
    State* root = bot->GetStateRoot();
    EXPECT_EQ(root->GetName(), "Root");
    EXPECT_EQ(ChildNames(root), (std::vector<std::string>{"Limbo", "Incapacitated", "Main"}));
    State* main = root->FindState("Main");
    ASSERT_TRUE(main);
    EXPECT_EQ(ChildNames(main), (std::vector<std::string>{"LowLevel", "HighLevel"}));
    State* motor = root->FindState("MotorControl");
    ASSERT_TRUE(motor);
    EXPECT_EQ(ChildNames(motor),
              (std::vector<std::string>{"FollowPath", "SteeringSystem", "Aimer", "LookAround"}));
    EXPECT_EQ(ChildNames(root->FindState("LowLevel")).front(), "MotorControl");
    EXPECT_EQ(ChildNames(root->FindState("HighLevel")), (std::vector<std::string>{"Roam"}));
}

TEST_F(BuiltinTree, ADeadBotPressesRespawnOnTwoFramesOfFour)
{
    Start(false);
    UsePlainDeadState();
    for (int i = 0; i < 8; ++i)
    {
        // the frame number the bots see during the frame
        const int frame = IGame::GetFrameNumber();
        Frame();
        const bool respawn = bot->GetClientInput().m_ButtonFlags.CheckFlag(BOT_BUTTON_RESPAWN);
        EXPECT_EQ(respawn, (frame & 2) != 0) << frame;
    }
    EXPECT_TRUE(bot->GetStateRoot()->FindState("Dead")->IsActive());
    EXPECT_FALSE(bot->GetStateRoot()->FindState("Main")->IsActive());
}

TEST_F(BuiltinTree, EnteringTheLivingBranchAnnouncesTheSpawnOnce)
{
    Start(true);
    UsePlainDeadState();
    auto* recorder = new EventRecorder;
    bot->GetStateRoot()->AppendState(recorder);
    bot->GetStateRoot()->FixRoot();
    bot->GetStateRoot()->SetClient(bot.get());

    // the first evaluation always picks the death branch
    Frame();
    EXPECT_TRUE(bot->GetStateRoot()->FindState("Dead")->IsActive());
    EXPECT_TRUE(recorder->ids.empty());
    Frame();
    EXPECT_TRUE(bot->GetStateRoot()->FindState("Main")->IsActive());
    EXPECT_EQ(recorder->ids, (std::vector<int>{MESSAGE_SPAWN}));
    Frame();
    Frame();
    EXPECT_EQ(recorder->ids, (std::vector<int>{MESSAGE_SPAWN}));
}

TEST_F(BuiltinTree, ALivingBotWithNothingToDoRoams)
{
    Start(true);
    Frame();
    Frame();
    Frame();
    EXPECT_TRUE(bot->GetStateRoot()->FindState("Roam")->IsActive());
    ASSERT_TRUE(follower->GetUser());
    EXPECT_EQ(follower->GetUser()->GetFollowUserName(), Utils::MakeHash32("Roam"));
    EXPECT_EQ(follower->GetPathStatus(), AiState::FollowPath::PathInProgress);
    EXPECT_GT(follower->GetCurrentPath().GetNumPts(), 0);
}

std::string ReadFailedPaths(const std::filesystem::path& folder)
{
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.path().filename() == "failedpaths.txt")
        {
            std::ifstream in(entry.path(), std::ios::binary);
            std::ostringstream text;
            text << in.rdbuf();
            return text.str();
        }
    return std::string();
}

TEST_F(BuiltinTree, FailedPathsAreRecordedWithTheFilesTypeWord)
{
    Start(false);
    Frame();
    bot->m_DebugFlags.SetFlag(Client::BOT_DEBUG_LOG_FAILED_PATHS);
    TestUser user;
    // nothing joins the far pair to the near one: no path
    EXPECT_FALSE(follower->Goto(&user, Vector3f(5000.f, 5000.f, 0.f), 32.f));
    EXPECT_EQ(user.GetFailType(), AiState::FollowPathUser::NoPath);
    EXPECT_EQ(follower->GetPathStatus(), AiState::FollowPath::PathNotFound);
    EXPECT_EQ(follower->GetUser(), nullptr);

    // an interrupted path is not recorded
    ASSERT_TRUE(follower->Goto(&user, Vector3f(200.f, 0.f, 0.f), 32.f));
    follower->Stop(true);
    EXPECT_EQ(user.GetFailType(), AiState::FollowPathUser::Interrupted);

    // the file names a path not found "Interrupted"
    EXPECT_EQ(ReadFailedPaths(folder.path), "{\r\n"
                                            "\tType = \"Interrupted\",\r\n"
                                            "\tP = Vector3(10.000000,0.000000,0.000000),\r\n"
                                            "\tDest = {\r\n"
                                            "\t\tVector3(5000.000000,5000.000000,0.000000),\r\n"
                                            "\t},\r\n"
                                            "},\r\n");
}

TEST_F(BuiltinTree, DestinationBesideTheLastLegReplacesItsLastWaypoint)
{
    Start(false);
    TestUser user;
    // 20 to the side of the leg from (0,0) to (200,0), short of its end
    ASSERT_TRUE(follower->Goto(&user, Vector3f(150.f, 20.f, 0.f), 32.f));
    const Path& path = follower->GetCurrentPath();
    ASSERT_GE(path.GetNumPts(), 2);
    Path::PathPoint last, before;
    path.GetLastPt(last);
    path.GetPt(path.GetNumPts() - 2, before);
    EXPECT_EQ(last.m_Pt, Vector3f(150.f, 20.f, 0.f));
    EXPECT_TRUE(last.m_IsPlayerOrigin);
    // the waypoint at 200 gave way to the foot point on the leg
    EXPECT_NEAR(before.m_Pt.X(), 150.f, 0.01f);
    EXPECT_NEAR(before.m_Pt.Y(), 0.f, 0.01f);
    EXPECT_EQ(before.m_NavId, 2);
}
// a high-level choice working on a map goal
class GoalWorker : public StateChild
{
  public:
    explicit GoalWorker(const MapGoalPtr& goal) : StateChild("GoalWorker"), goal(goal) {}
    MapGoalPtr GetMapGoalPtr() const override { return goal; }
    MapGoalPtr goal;
};

TEST_F(BuiltinTree, AGoalOutOfReachIsReportedToTheMapDebugPrinter)
{
    Start(true);
    RunScript("global printed = \"\"; global Util = { MapDebugPrint = function(text, level) "
              "{ global printed = text; } };");
    MapGoalPtr goal = std::make_shared<MapGoal>("defend");
    goal->SetPosition(Vector3f(5000.f, 5000.f, 0.f));
    goal->GenerateName();
    State* high = bot->GetHighLevel();
    ASSERT_TRUE(high);
    GoalWorker* worker = new GoalWorker(goal);
    high->AppendState(worker);
    bot->GetStateRoot()->FixRoot();
    worker->SetClient(bot.get());
    Frame();
    Frame();
    ASSERT_TRUE(worker->IsActive());
    TestUser user;
    // to the goal: printed with the bot's place and the goal's name
    EXPECT_FALSE(follower->Goto(&user, std::vector<MapGoalPtr>{goal}));
    EXPECT_TRUE(user.DidPathFail());
    EXPECT_EQ(std::string(Machine()->GetGlobals()->Get(Machine(), "printed").GetCStringSafe("?")),
              "Path not found from (10,0,0) to " + goal->GetName());
    // to a place: a missing path is not printed
    RunScript("global printed = \"\";");
    EXPECT_FALSE(follower->Goto(&user, Vector3f(5000.f, 5000.f, 0.f)));
    EXPECT_STREQ(Machine()->GetGlobals()->Get(Machine(), "printed").GetCStringSafe("?"), "");
}
} // namespace

// a spawned bot looks behind it no sooner than 5 s later, however late the game clock: the
// clock wraps after 24.8 days and the look comes after the wrap
TEST(LookAroundDelay, TheFirstLookIsFiveToFifteenSecondsAwayAtAnyGameTime)
{
    const int saved = IGame::m_GameMsec;
    const auto after = [](int now, int ms) { return (int)((unsigned)now + (unsigned)ms); };
    for (int now : {100000, 2147483647 - 1000})
    {
        IGame::m_GameMsec = now;
        AiState::LookAround look;
        srand(3);
        look.OnSpawn();
        EXPECT_EQ(look.GetPriority(), 0.f) << now;
        IGame::m_GameMsec = after(now, 4999);
        EXPECT_EQ(look.GetPriority(), 0.f) << now;
        IGame::m_GameMsec = after(now, 15001);
        EXPECT_EQ(look.GetPriority(), 1.f) << now;
    }
    IGame::m_GameMsec = saved;
}
