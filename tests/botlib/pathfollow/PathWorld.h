// A small kinematic world for path following: a floor of the stand-in host's
// brush world, one bot that slides toward its steering target each frame, a
// door entity whose facts the test sets, and hand-made paths.
#pragma once

#include <set>

#include "../core/WalkWorld.h"

#include "Aimer.h"
#include "BuiltinStates.h"
#include "FollowPath.h"
#include "IGame.h"
#include "IGameManager.h"
#include "SteeringSystem.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

const AABB kPathHull = {{-15.f, -15.f, -30.f}, {15.f, 15.f, 40.f}};

// a bot of the base game with the motor layer of the built-in tree
class PathBot : public ND_Client
{
  public:
    PathBot()
    {
        m_GameEntity = GameEntity(1, 0);
        m_GameID = 1;
        m_Team = 1;
        m_StateRoot = new AiState::MotorControl;
        m_StateRoot->FixRoot();
        m_StateRoot->SetClient(this);
        m_StateRoot->InitializeStates();
        // cached as the client's own tree setup caches it
        m_FollowPath = m_StateRoot->FindStateRecurse(Utils::MakeHash32("FollowPath"));
    }
    ~PathBot() override { delete m_StateRoot; }

    void Place(const Vector3f& position)
    {
        m_Position = position;
        m_EyePosition = position + Vector3f(0.f, 0.f, 40.f);
    }
    void SetFlag(int bit, bool on)
    {
        if (on)
            m_EntityFlags.SetFlag(bit);
        else
            m_EntityFlags.ClearFlag(bit);
    }
    void SetStuck(int ms) { m_StuckTime = ms; }
    void SetVelocity(const Vector3f& velocity) { m_Velocity = velocity; }
    void Face(const Vector3f& facing) { m_FacingVector = facing; }
    bool Pressed(int bit) const { return m_ButtonFlags.CheckFlag(bit); }
    void ClearButtons() { m_ButtonFlags.ClearAll(); }
    void SetTeam(int team) { m_Team = team; }
    // hang the motor layer under a low-level state beside `lowExtra`, next to a
    // high-level state holding `highExtra`, as in the built-in tree
    void WrapInLowLevel(State* highExtra, State* lowExtra)
    {
        State* root = new StateSimultaneous("Root");
        State* high = new StatePrioritized("HighLevel");
        high->AppendState(highExtra);
        root->AppendState(high);
        State* low = new StateSimultaneous("LowLevel");
        low->AppendState(m_StateRoot);
        low->AppendState(lowExtra);
        root->AppendState(low);
        m_StateRoot = root;
        m_LowLevel = low;
        m_StateRoot->FixRoot();
        m_StateRoot->SetClient(this);
    }
};

// a user that records what path following tells it
class RecordingUser : public AiState::FollowPathUser
{
  public:
    RecordingUser() : FollowPathUser(std::string("TestUser")) {}
    void OnPathSucceeded() override
    {
        ++successes;
        FollowPathUser::OnPathSucceeded();
    }
    void OnPathFailed(FailType how) override
    {
        failures.push_back(how);
        FollowPathUser::OnPathFailed(how);
    }
    int successes = 0;
    std::vector<FailType> failures;
};

class PathWorldTest : public ::testing::Test
{
  protected:
    // the game time the world starts at
    int startTime = 10000;
    void SetUp() override
    {
        // the follower reaches the game manager; a new one starts without an engine
        IGameManager::GetInstance();
        g_EngineFuncs = &engine;
        engine.worldBox = kPathHull;
        engine.Box(-2048.f, -2048.f, -64.f, 2048.f, 2048.f, 0.f);
        engine.onMessage = [this](const MessageHelper& message) { Answer(message); };
        IGame::m_GameMsec = startTime;
        IGame::m_GameFrame = 1;
        bot = new PathBot;
        follower = dynamic_cast<AiState::FollowPath*>(
            bot->GetStateRoot()->FindStateRecurse(Utils::MakeHash32("FollowPath")));
        steering = AiState::SteeringSystem::Of(bot);
        ASSERT_TRUE(follower);
        ASSERT_TRUE(steering);
        Stand(Vector3f(0.f, 0.f, 0.f));
        AiState::vkrDoorQueue.Clear();
    }
    void TearDown() override
    {
        delete bot;
        g_EngineFuncs = nullptr;
        IGameManager::DeleteInstance();
        IGame::m_GameMsec = 0;
        IGame::m_GameFrame = 0;
    }

    // the bot standing on the floor with its feet at the point
    void Stand(const Vector3f& feet)
    {
        bot->Place(feet + Vector3f(0.f, 0.f, 30.125f));
        bot->SetFlag(ENT_FLAG_ONGROUND, true);
        bot->SetFlag(ENT_FLAG_ONLADDER, false);
    }
    Vector3f Feet() const { return bot->GetPosition() - Vector3f(0.f, 0.f, 30.125f); }

    // a path point as the planner makes it: 8 above the waypoint
    static Path::PathPoint& AddWaypoint(Path& path, const Vector3f& feet, float radius = 16.f,
                                        int navId = 0, NavFlags flags = 0)
    {
        Path::PathPoint& point =
            path.AddPt(feet + Vector3f(0.f, 0.f, 30.125f + PathLevelRaise()), radius);
        point.m_NavId = navId;
        point.m_NavFlags = flags;
        return point;
    }

    // one 50 ms frame: path following decides, the bot moves up to `step`
    // units toward the steering target
    State::StateStatus Frame(float step = 16.f)
    {
        bot->ClearButtons();
        // the game clock wraps with its 32-bit counter
        IGame::m_GameMsec = static_cast<int>(static_cast<unsigned>(IGame::m_GameMsec) + 50u);
        IGame::m_GameFrame += 1;
        const State::StateStatus status = follower->Update(0.05f);
        if (move)
        {
            Vector3f to = steering->GetTarget() - bot->GetPosition();
            to.Z() = 0.f;
            const float length = to.Length();
            if (length > steering->GetTargetRadius() && length > 0.f)
            {
                const float travel = std::min(step * steering->GetInputScale(), length);
                bot->Place(bot->GetPosition() + to * (travel / length));
            }
        }
        return status;
    }

    // door facts of entity 40 (the door) and 41 (its use entity)
    void Answer(const MessageHelper& message)
    {
        if (message.m_MessageId == GEN_MSG_ISALIVE)
        {
            Msg_IsAlive* alive = message.Get<Msg_IsAlive>();
            if (alive)
                alive->m_IsAlive = dead.count(engine.sent.back().target.AsInt()) ? False : True;
            return;
        }
        if (message.m_MessageId != GEN_MSG_ENTITYSTAT)
            return;
        Msg_EntityStat* stat = message.Get<Msg_EntityStat>();
        if (!stat)
            return;
        statNames.push_back(stat->m_StatName);
        std::string name = stat->m_StatName;
        if (name.compare(0, 15, "vkr_door_sweep:") == 0)
            name = "vkr_door_sweep";
        std::map<std::string, int>::const_iterator it = facts.find(name);
        if (it == facts.end())
            return;
        stat->m_Result.m_DataType = obUserData::dtInt;
        stat->m_Result.udata.m_Int = it->second;
    }

    // a closed door 40 opened by using it directly, for team 1
    void DirectDoor()
    {
        facts = {
            {"vkr_nav_model", 7},        {"vkr_nav_use_kind", 1},  {"vkr_door_state", 0},
            {"vkr_door_locked", 0},      {"vkr_door_team", 3},     {"vkr_door_open_remaining", -1},
            {"vkr_door_force", 0},       {"vkr_use_door:40:7", 1}, {"vkr_use_identity", 40},
            {"vkr_door_speed:0:0", 160}, {"vkr_door_sweep", 1}};
    }
    static Path::VkrDoorRecipe DirectRecipe(int role)
    {
        Path::VkrDoorRecipe recipe;
        recipe.entity = 40;
        recipe.useEntity = 40;
        recipe.target = 3;
        recipe.mode = Path::DOOR_MODE_DIRECT;
        recipe.team = 3;
        recipe.role = role;
        recipe.model = 7;
        recipe.useModel = 7;
        recipe.useNav = 2;
        recipe.entry = 2;
        recipe.marked = true;
        recipe.aim = Vector3f(100.f, 64.f, 50.f);
        return recipe;
    }

    WorldEngine engine;
    PathBot* bot = nullptr;
    AiState::FollowPath* follower = nullptr;
    AiState::SteeringSystem* steering = nullptr;
    RecordingUser user;
    bool move = true;
    std::set<obint32> dead; // entities the game reports dead
    std::map<std::string, int> facts;
    std::vector<std::string> statNames;
};
