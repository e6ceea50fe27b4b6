// A world for script goals: the library started against an engine with a
// floor of the stand-in host's brush world, bots that walk where their input
// points them, per-entity health, a waypoint line along +x and camp goals on
// it, and the goal scripts written below the mod folder.
#pragma once

#include "../core/CoreTestSupport.h"
#include "../core/WalkWorld.h"
#include "../navigation/NavTestSupport.h"

#include "GoalManager.h"
#include "IGame.h"
#include "IGameManager.h"
#include "MapGoal.h"
#include "ScriptGoal.h"

#include "gmMachine.h"
#include "gmTableObject.h"
#include "gmThread.h"

#include <cmath>
#include <map>
#include <string>
#include <vector>

// bots stand with their origin this far above the floor
const float kBotHeight = 30.125f;

// Closes the loop between a bot and its world: the input a bot sends is stored and moves its
// position, and the next position and orientation queries return the result. Client slots and
// entity indices are the same keys here. Movement ignores brushes, so a wall blocks a bot only
// through the traces the library makes itself.
class GoalWorldEngine : public WorldEngine
{
  public:
    std::map<int, Vector3f> positions;
    std::map<int, int> health;
    std::map<int, int> teams;
    std::map<int, ClientInput> input;
    // Distance for one input with a move direction of length 1; 400 units take 17 inputs, since
    // 400 / 24 is about 16.7. A test can change it to make bots faster or hold them still.
    float step = 24.f;

    obResult GetEntityPosition(const GameEntity entity, float* pos) override
    {
        const auto it = positions.find(entity.GetIndex());
        if (it == positions.end())
            return InvalidEntity;
        pos[0] = it->second.X();
        pos[1] = it->second.Y();
        pos[2] = it->second.Z();
        return Success;
    }
    obResult GetEntityEyePosition(const GameEntity entity, float* pos) override
    {
        const obResult result = GetEntityPosition(entity, pos);
        // A bot on the floor has its eye at 30.125 + 40 = 70.125.
        pos[2] += 40.f;
        return result;
    }
    // a bot looks where its last input turned it
    obResult GetEntityOrientation(const GameEntity entity, float* fwd, float* rgt,
                                  float* upv) override
    {
        const auto it = input.find(entity.GetIndex());
        Vector3f facing(1.f, 0.f, 0.f);
        if (it != input.end())
            facing =
                Vector3f(it->second.m_Facing[0], it->second.m_Facing[1], it->second.m_Facing[2]);
        // The facing turned a quarter to the right in the horizontal plane: facing (1, 0, 0) gives
        // (0, -1, 0). Up stays the world's z axis whatever the pitch.
        const Vector3f side(facing.Y(), -facing.X(), 0.f);
        for (int i = 0; i < 3; ++i)
        {
            fwd[i] = facing[i];
            rgt[i] = side[i];
            upv[i] = i == 2 ? 1.f : 0.f;
        }
        return Success;
    }
    int GetEntityTeam(const GameEntity entity) override
    {
        const auto it = teams.find(entity.GetIndex());
        return it == teams.end() ? 0 : it->second;
    }
    // Reports no velocity even for a bot that is walking, so code under test cannot tell movement
    // from this answer.
    obResult GetEntityVelocity(const GameEntity, float* velocity) override
    {
        velocity[0] = velocity[1] = velocity[2] = 0.f;
        return Success;
    }
    // the bot walks a step along its move direction
    void UpdateBotInput(int client, const ClientInput& given) override
    {
        // Stored before the position is looked up, so the facing is known even for a slot that has
        // no position.
        input[client] = given;
        auto it = positions.find(client);
        if (it == positions.end())
            return;
        // Only x and y change. The height stays as set, which keeps a bot resting on the flat
        // floor.
        it->second.X() += given.m_MoveDir[0] * step;
        it->second.Y() += given.m_MoveDir[1] * step;
    }
    obResult InterfaceSendMessage(const MessageHelper& data, const GameEntity entity) override
    {
        if (data.m_MessageId == GEN_MSG_GETHEALTHARMOR)
        {
            Msg_HealthArmor* answer = data.Get<Msg_HealthArmor>();
            if (!answer)
                return InvalidParameter;
            const auto it = health.find(entity.GetIndex());
            // An entity without an entry has full health, so tests list only the hurt ones.
            answer->m_CurrentHealth = it == health.end() ? 100 : it->second;
            answer->m_MaxHealth = 100;
            return Success;
        }
        if (data.m_MessageId == GEN_MSG_ISALIVE)
        {
            if (Msg_IsAlive* alive = data.Get<Msg_IsAlive>())
                alive->m_IsAlive = True;
            return Success;
        }
        // Calls the base of WorldEngine directly, so an answer added to WorldEngine itself would
        // not be used here.
        return StandInEngine::InterfaceSendMessage(data, entity);
    }
};

// the goal given as the first argument, or null
inline AiState::ScriptGoal* GoalOfThread(gmThread* a_thread)
{
    return ScriptGoalOf(a_thread->GetMachine(), a_thread->Param(0));
}

// BotEntity(goal): the entity of the calling goal's bot
inline int gmfTestBotEntity(gmThread* a_thread)
{
    AiState::ScriptGoal* goal = GoalOfThread(a_thread);
    // GM_EXCEPTION stops the calling script thread, so a wrong argument shows up as a script error
    // and not as a null access.
    if (!goal || !goal->GetClient())
        return GM_EXCEPTION;
    // Pushed as an entity value and not as a plain int, so the script can use it wherever it
    // expects an entity.
    a_thread->PushEntity(goal->GetClient()->GetGameEntity().AsInt());
    return GM_OK;
}

// BotId(goal): the game id of the calling goal's bot
inline int gmfTestBotId(gmThread* a_thread)
{
    AiState::ScriptGoal* goal = GoalOfThread(a_thread);
    if (!goal || !goal->GetClient())
        return GM_EXCEPTION;
    a_thread->PushInt(goal->GetClient()->GetGameID());
    return GM_OK;
}

// what the goal scripts noted, per bot and name
inline std::map<int, std::map<std::string, gmVariable>>& ScriptNotes()
{
    // One map for the whole program, created on first use. It outlives each test, which is why
    // Start empties it.
    static std::map<int, std::map<std::string, gmVariable>> notes;
    return notes;
}

// Note(goal, name, value): keeps a value the calling goal's script saw (ints,
// floats and strings copied as text)
inline int gmfTestNote(gmThread* a_thread)
{
    AiState::ScriptGoal* goal = GoalOfThread(a_thread);
    const char* name = a_thread->Param(1).GetCStringSafe(nullptr);
    if (!goal || !goal->GetClient() || !name)
        return GM_EXCEPTION;
    gmVariable value = a_thread->Param(2);
    // A string value refers to an object owned by the script machine, which may collect it.
    // Storing a hash of the text as an int keeps the note valid without it; SeenText hashes its
    // text the same way to compare.
    if (value.IsString())
        value.SetInt(static_cast<int>(Utils::MakeHash32(value.GetCStringSafe(""), false)));
    // A later note under the same name replaces the earlier one, so tests see the latest value.
    ScriptNotes()[goal->GetClient()->GetGameID()][name] = value;
    return GM_OK;
}

class ScriptGoalWorld : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        engine.botPath = folder.library().string();
        engine.logPath = (folder.path / "home").string();
        engine.worldBox = {{-15.f, -15.f, -30.f}, {15.f, 15.f, 40.f}};
        // The cast makes the shift happen in 64 bits, whatever the flag's number. With this bit
        // set, entities are reported as standing on the ground.
        engine.flagBits = obint64(1) << ENT_FLAG_ONGROUND;
        engine.Box(-4096.f, -4096.f, -64.f, 4096.f, 4096.f, 0.f);
        g_EngineFuncs = &engine;
        MapGoal::gPriorityList.clear();
        MapGoal::gRoleList.clear();
        WaypointLine();
        // Defines the goal type that both goals in the map's goal file refer to.
        folder.Write("scripts/mapgoals/mapgoal_camp.gm",
                     "this.GoalType = \"camp\"; this.DefaultPriority = 1.0;");
        folder.Write("nav/testmap.gm", "");
        // The goals lie on the waypoint line: x = 400 is the third waypoint and x = 800 the fifth.
        folder.Write("nav/testmap_goals.gm",
                     "global _MG = { Version = 1,\n"
                     "  CAMP_east = { GoalType = \"camp\", Position = Vector3(800, 0, 30), "
                     "Radius = 32 },\n"
                     "  CAMP_west = { GoalType = \"camp\", Position = Vector3(400, 0, 30), "
                     "Radius = 32 } };");
    }

    // Shuts the library down first, while the script manager and engine it may still use exist;
    // the static lists are emptied for the next test.
    void TearDown() override
    {
        BotShutdown();
        ScriptManager::DeleteInstance();
        g_GameManager = nullptr;
        g_EngineFuncs = nullptr;
        MapGoal::gPriorityList.clear();
        MapGoal::gRoleList.clear();
    }

    // waypoints every 200 units from x = 0 to 1000, joined both ways
    void WaypointLine()
    {
        // Links hold positions in the vector, counted from 0, while uids start at 1. The waypoint
        // at i = 2 has x = 400, uid 3 and links to 1 and 3; the two ends have one link each.
        std::vector<WpSpec> wps(6);
        for (int i = 0; i < 6; ++i)
        {
            wps[i].x = 200.f * static_cast<float>(i);
            wps[i].y = 0.f;
            wps[i].z = 30.f;
            wps[i].uid = static_cast<uint32_t>(i + 1);
            if (i > 0)
                wps[i].links.push_back(static_cast<uint32_t>(i - 1));
            if (i < 5)
                wps[i].links.push_back(static_cast<uint32_t>(i + 1));
        }
        folder.Write("nav/testmap.way", WriteWayFile(9, wps, 7));
    }

    void GoalScript(const std::string& file, const std::string& text)
    {
        folder.Write("scripts/goals/" + file, text);
    }

    // the library started and the map's goals loaded, with the test helpers
    void Start()
    {
        ASSERT_EQ(BotInitialise(&engine, ND_VERSION_LATEST), BOT_ERROR_NONE);
        CurrentGameObject()->InitMapScript();
        // Registered after the map's goals are loaded, so script code run before this point cannot
        // call these functions. The count passed to RegisterLibrary has to match the table.
        static const gmFunctionEntry helpers[] = {{"BotEntity", gmfTestBotEntity, nullptr},
                                                  {"BotId", gmfTestBotId, nullptr},
                                                  {"Note", gmfTestNote, nullptr}};
        Machine()->RegisterLibrary(helpers, 3);
        ScriptNotes().clear();
        engine.messages.clear();
        engine.errors.clear();
    }

    // a bot of the team joins in the slot, standing at x on the floor
    ClientPtr AddBot(int slot, int team, float x)
    {
        // Position and team are entered before the event, so that queries made while the bot joins
        // already find them.
        engine.positions[slot] = Vector3f(x, 0.f, kBotHeight);
        engine.teams[slot] = team;
        Event_SystemClientConnected joined = {slot, True, 1, team};
        BotSendGlobalEvent(MessageHelper(GAME_CLIENTCONNECTED, &joined, sizeof(joined)));
        return g_GameManager->GetGame()->GetClientByIndex(slot);
    }

    void Frame()
    {
        engine.gameTime += 50;
        BotUpdate();
    }

    gmMachine* Machine() { return ScriptManager::GetInstance()->GetMachine(); }
    void Run(const std::string& text)
    {
        ASSERT_EQ(Machine()->ExecuteString(text.c_str()), 0) << text;
    }
    gmVariable Global(const char* name) { return Machine()->GetGlobals()->Get(Machine(), name); }
    // a value the bot's goal script noted, null when none
    static gmVariable Seen(const char* name, int botId)
    {
        // Uses find and not the index operator, so asking for a missing note does not create an
        // empty one.
        const auto bot = ScriptNotes().find(botId);
        if (bot == ScriptNotes().end())
            return gmVariable::s_null;
        const auto it = bot->second.find(name);
        return it == bot->second.end() ? gmVariable::s_null : it->second;
    }
    static bool SeenText(const char* name, int botId, const char* text)
    {
        // A missing note reads as 0 and so does not match, unless the text itself hashes to 0.
        return Seen(name, botId).GetIntSafe(0) == static_cast<int>(Utils::MakeHash32(text, false));
    }

    MapGoalPtr Goal(const std::string& name) { return GoalManager::GetInstance()->GetGoal(name); }
    // Counts the team's bots tracked as pursuing the goal; InUse reads the separate in-use
    // tracker, so the two numbers can differ.
    static int InProgress(const MapGoalPtr& goal, int team)
    {
        return goal->GetCurrentUsers(MapGoal::TRACK_INPROGRESS, team);
    }
    static int InUse(const MapGoalPtr& goal, int team)
    {
        return goal->GetCurrentUsers(MapGoal::TRACK_INUSE, team);
    }

    static AiState::ScriptGoal* BotGoal(const ClientPtr& bot, const char* name)
    {
        State* state = bot->GetStateRoot()->FindStateRecurse(Utils::MakeHash32(name));
        // The result is null both when no state has this name and when the state found is not a
        // script goal.
        return dynamic_cast<AiState::ScriptGoal*>(state);
    }

    LibraryFolder folder;
    GoalWorldEngine engine;
};
