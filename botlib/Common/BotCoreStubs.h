// Stand-ins for the subsystems the core calls but that are built later: the
// path planner and navigation manager, the behaviour-state tree, the goal
// manager and the goal-type database, the script manager and the bot-name
// manager. They do what a library without those subsystems would: no
// waypoints unless a waypoint file is there, no goals.
#pragma once

#include "Client.h"
#include "EngineInterface.h"
#include "IGame.h"
#include "IGameManager.h"
#include "TriggerManager.h"
#include "FilterSensory.h"
#include "Utils.h"

#include "gmGCRoot.h"
#include "gmVariable.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class gmMachine;
class gmTableObject;
class gmUserObject;

// ---- behaviour states -------------------------------------------------------

#include "StateMachine.h"
#include "WeaponSystem.h"

namespace AiState
{
// A goal written in script: the goal file fills its script object, whose
// "Name", "Parent", "InsertBefore" and "InsertAfter" fields place it in a bot's
// tree; an "OnInit" function returning false removes it again.
class ScriptGoal : public StateChild
{
  public:
    explicit ScriptGoal(const char* name);
    ~ScriptGoal() override;
    gmUserObject* GetScriptObject(gmMachine* machine) override;
    // the goal's name as its script set it
    uint32_t ReadNameHash(gmMachine* machine);
    ScriptGoal* Clone(gmMachine* machine);
    bool OnInit(gmMachine* machine);
    bool IsScriptGoal() const override { return true; }

    uint32_t m_ParentNameHash = 0;
    uint32_t m_InsertBeforeHash = 0;
    uint32_t m_InsertAfterHash = 0;
    bool m_DontAutoAdd = false;

  private:
    gmGCRoot<gmUserObject> m_ScriptObject;
    gmGCRoot<gmTableObject> m_Source;
};
} // namespace AiState
typedef std::shared_ptr<AiState::ScriptGoal> ScriptGoalPtr;
// the goal a script value stands for, or null
AiState::ScriptGoal* ScriptGoalOf(gmMachine* machine, const gmVariable& value);

// the goals the goal scripts made
extern std::vector<ScriptGoalPtr> g_ScriptGoalList;

// map goals, their types and manager, and finish criteria
#include "Criteria.h"
#include "GoalManager.h"
#include "MapGoal.h"
#include "MapGoalDatabase.h"

#include "WeaponDatabase.h"

#include "../Navigation/NavigationManager.h"

// ---- scripts ----------------------------------------------------------------

#include "ScriptManager.h"

// the bot and goal script types, until their own bindings exist
void BindBotScriptType(gmMachine* machine);
void BindGoalScriptType(gmMachine* machine);
// a script object for the bot that the native side keeps owning
gmUserObject* WrapBotObject(gmMachine* machine, Client* client);
// the own table of a bot's script object, or null
gmTableObject* BotObjectTable(gmMachine* machine, gmUserObject* botObject);
// scripts that still hold the object see a bot that is gone
void ClearBotObject(gmUserObject* botObject);

// ---- names ------------------------------------------------------------------

#include "NameManager.h"
