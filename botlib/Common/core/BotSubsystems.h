// The subsystems the core reaches: the path planner and navigation manager, the
// behaviour-state tree, the goal manager and the goal-type database, the script manager
// and the bot-name manager, in one include for the core files that use most of them.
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

#include "ScriptGoal.h"

// map goals, their types and manager, and finish criteria
#include "Criteria.h"
#include "GoalManager.h"
#include "MapGoal.h"
#include "MapGoalDatabase.h"

#include "WeaponDatabase.h"

#include "NavigationManager.h"

// ---- scripts ----------------------------------------------------------------

#include "ScriptManager.h"

#include "gmBot.h"

// ---- names ------------------------------------------------------------------

#include "NameManager.h"
