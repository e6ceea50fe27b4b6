// Helpers of the map goal tests: the library started against a stand-in
// engine that answers entity positions, controlling teams and flag states per
// entity, goal-type scripts and goal files written below the mod folder, and
// game goals handed over as definition lists.
#pragma once

#include "../core/CoreTestSupport.h"

#include "GoalManager.h"
#include "IGame.h"
#include "IGameManager.h"
#include "MapGoal.h"
#include "MapGoalDatabase.h"
#include "TriggerManager.h"

#include "gmThread.h"

#include <map>
#include <string>
#include <vector>

// Runs the library against an engine whose answers about entities are set by the test, and wraps
// the steps a map goal test goes through. Goal type scripts and goal files have to be written
// before Initialise and StartMap read them; entities and definitions can then be handed in, and
// Frame moves the game on. The engine looks entities up by index in its maps, and the library gets
// at it through the global engine pointer. Goal lists and managers are global state, so the
// fixture resets them around each test.
class GoalEngine : public StandInEngine
{
  public:
    std::map<int, Vector3f> positions;
    std::map<int, int> controllingTeams;
    std::map<int, Msg_FlagState> flagStates;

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
    // Answers by writing into the message's own payload. An entity without an entry gets
    // UnknownMessageType, as if the game did not know the message, so a test can also cover a
    // silent server.
    obResult InterfaceSendMessage(const MessageHelper& data, const GameEntity entity) override
    {
        if (data.m_MessageId == GEN_MSG_GETCONTROLLINGTEAM)
        {
            const auto it = controllingTeams.find(entity.GetIndex());
            ControllingTeam* team = data.Get<ControllingTeam>();
            if (it == controllingTeams.end() || !team)
                return UnknownMessageType;
            team->m_ControllingTeam = it->second;
            return Success;
        }
        if (data.m_MessageId == GEN_MSG_GETFLAGSTATE)
        {
            const auto it = flagStates.find(entity.GetIndex());
            Msg_FlagState* state = data.Get<Msg_FlagState>();
            if (it == flagStates.end() || !state)
                return UnknownMessageType;
            *state = it->second;
            return Success;
        }
        return StandInEngine::InterfaceSendMessage(data, entity);
    }
};

class GoalTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        engine.botPath = folder.library().string();
        engine.logPath = (folder.path / "home").string();
        // The same class and category that Created puts in its event, so the engine and the event
        // agree about an entity.
        engine.entityClass = 100;
        engine.categoryBits = 1;
        g_EngineFuncs = &engine;
        // Both lists are static and outlive the fixture; entries from an earlier test would change
        // the priorities and roles seen here.
        MapGoal::gPriorityList.clear();
        MapGoal::gRoleList.clear();
    }

    // The order matters: the library shuts down while the script manager and the engine pointer
    // still exist, and only then are they removed.
    void TearDown() override
    {
        BotShutdown();
        ScriptManager::DeleteInstance();
        g_GameManager = nullptr;
        g_EngineFuncs = nullptr;
        MapGoal::gPriorityList.clear();
        MapGoal::gRoleList.clear();
    }

    // the library started: goal types read, nothing else yet
    void Initialise()
    {
        // A failed ASSERT leaves this helper only, and the calling test goes on. The logs are
        // cleared afterwards so that a test sees only what its own steps produce.
        ASSERT_EQ(BotInitialise(&engine, ND_VERSION_LATEST), BOT_ERROR_NONE);
        engine.messages.clear();
        engine.errors.clear();
    }
    // the map's goals loaded, as at the start of a game
    void StartMap() { CurrentGameObject()->InitMapScript(); }

    void TypeScript(const std::string& file, const std::string& text)
    {
        folder.Write("scripts/mapgoals/" + file, text);
    }
    // the navigation pair of the test map
    void GoalFile(const std::string& text)
    {
        // The navigation script is empty, so the goals come from the second file alone.
        folder.Write("nav/testmap.gm", "");
        folder.Write("nav/testmap_goals.gm", text);
    }

    gmMachine* Machine() { return ScriptManager::GetInstance()->GetMachine(); }
    void Run(const std::string& text)
    {
        // ExecuteString returns the number of errors, so 0 means that the script compiled and ran.
        ASSERT_EQ(Machine()->ExecuteString(text.c_str()), 0) << text;
    }
    gmVariable Global(const char* name) { return Machine()->GetGlobals()->Get(Machine(), name); }

    GoalManager& Goals() { return *GoalManager::GetInstance(); }
    MapGoalPtr Goal(const std::string& name) { return Goals().GetGoal(name); }
    std::vector<std::string> Names()
    {
        std::vector<std::string> names;
        for (const MapGoalPtr& goal : Goals().GetGoalList())
            names.push_back(goal->GetName());
        return names;
    }

    // Entities made here have serial 1, and the engine's maps ignore the serial, so one index
    // stands for one entity.
    static GameEntity Entity(int index) { return GameEntity(static_cast<obint16>(index), 1); }
    void Created(int index, const Vector3f& position)
    {
        Event_EntityCreated created;
        created.m_Entity = Entity(index);
        created.m_EntityCategory.m_Flags = 1;
        created.m_EntityClass = 100;
        BotSendGlobalEvent(MessageHelper(GAME_ENTITYCREATED, &created, sizeof(created)));
        // The position is entered after the event is sent. While the event is being sent, a query
        // for a new index still gets InvalidEntity.
        engine.positions[index] = position;
    }

    // a game goal definition
    struct Def
    {
        MapGoalDef def;
        // A null tag leaves TagName out altogether, which is different from an empty name. The
        // setters return the object, so a definition can be chained in one expression.
        Def(const char* type, const char* tag)
        {
            def.Props.SetString("Type", type);
            if (tag)
                def.Props.SetString("TagName", tag);
        }
        Def& Int(const char* key, int value)
        {
            def.Props.SetInt(key, value);
            return *this;
        }
        Def& Ent(GameEntity entity)
        {
            def.Props.SetEntity("Entity", entity);
            return *this;
        }
        Def& Vec(const char* key, float x, float y, float z)
        {
            obUserData data;
            // The type has to be set along with the numbers, since it tells readers which member
            // of the union is in use.
            data.m_DataType = obUserData::dtVector;
            data.udata.m_Vector[0] = x;
            data.udata.m_Vector[1] = y;
            data.udata.m_Vector[2] = z;
            def.Props.SetKeyVal(key, data);
            return *this;
        }
    };
    MapGoalPtr Add(const Def& def) { return Goals().AddGoal(def.def); }

    void Frame()
    {
        // Time moves before the update, so each frame sees a later time than the last.
        engine.gameTime += 50;
        BotUpdate();
    }

    bool HasMessage(const std::string& start) const
    {
        // rfind with position 0 tests only the start of the line. HasError below accepts the text
        // anywhere in a line.
        for (const std::string& line : engine.messages)
            if (line.rfind(start, 0) == 0)
                return true;
        return false;
    }
    bool HasError(const std::string& text) const
    {
        for (const std::string& line : engine.errors)
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }

    LibraryFolder folder;
    GoalEngine engine;
};
