// Storage and behaviour of the stand-ins (see BotCoreStubs.h).
#include "BotCoreStubs.h"

#include "BlackBoard.h"
#include "File.h"
#include "FileSystem.h"
#include "Logger.h"

#include "gmCall.h"
#include "gmMachine.h"
#include "gmTableObject.h"
#include "gmThread.h"
#include "gmbinder2.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

std::vector<ScriptGoalPtr> g_ScriptGoalList;
NameManager* NameManager::m_Instance = nullptr;

namespace
{
typedef gmBind2::Class<AiState::ScriptGoal> GoalClass;

uint32_t HashOfField(gmMachine* machine, gmTableObject* table, const char* field)
{
    const char* text = table ? table->Get(machine, field).GetCStringSafe(nullptr) : nullptr;
    return text && *text ? Utils::MakeHash32(text) : 0;
}
} // namespace

// ---- states -------------------------------------------------------------------

namespace AiState
{
ScriptGoal::ScriptGoal(const char* name) : StateChild(name) {}

ScriptGoal::~ScriptGoal()
{
    if (gmUserObject* object = m_ScriptObject.Resolve())
    {
        GoalClass::NullifyUserObject(m_ScriptObject);
        (void)object;
    }
}

gmUserObject* ScriptGoal::GetScriptObject(gmMachine* machine)
{
    if (!m_ScriptObject.Resolve())
        m_ScriptObject = GoalClass::WrapObject(machine, this, true);
    return m_ScriptObject.Resolve();
}

uint32_t ScriptGoal::ReadNameHash(gmMachine* machine)
{
    gmUserObject* object = GetScriptObject(machine);
    gmBind2::BoundObject<ScriptGoal>* bound =
        object ? GoalClass::GetBound(machine, gmVariable(object)) : nullptr;
    gmTableObject* table = bound ? bound->m_Table : nullptr;
    const uint32_t name = HashOfField(machine, table, "Name");
    if (name)
    {
        m_Name = Utils::HashToString(name);
        m_NameHash = name;
    }
    m_ParentNameHash = HashOfField(machine, table, "Parent");
    m_InsertBeforeHash = HashOfField(machine, table, "InsertBefore");
    m_InsertAfterHash = HashOfField(machine, table, "InsertAfter");
    if (table)
        m_DontAutoAdd = table->Get(machine, "DontAutoAdd").GetIntSafe(0) != 0;
    if (table)
        m_Source.Set(table, machine);
    return name;
}

ScriptGoal* ScriptGoal::Clone(gmMachine*)
{
    ScriptGoal* clone = new ScriptGoal(m_Name.c_str());
    clone->m_ParentNameHash = m_ParentNameHash;
    clone->m_InsertBeforeHash = m_InsertBeforeHash;
    clone->m_InsertAfterHash = m_InsertAfterHash;
    clone->m_DontAutoAdd = m_DontAutoAdd;
    clone->m_Source = m_Source;
    return clone;
}

bool ScriptGoal::OnInit(gmMachine* machine)
{
    gmTableObject* source = m_Source.Resolve();
    gmFunctionObject* onInit =
        source ? source->Get(machine, "OnInit").GetFunctionObjectSafe() : nullptr;
    if (!onInit)
        return true;
    gmCall call;
    gmVariable self = m_Client ? m_Client->GetScriptVariable() : gmVariable::s_null;
    if (!call.BeginFunction(machine, onInit, self, false, 0))
        return true;
    call.End();
    int result = 1;
    return !call.GetReturnedInt(result) || result != 0;
}
} // namespace AiState

AiState::ScriptGoal* ScriptGoalOf(gmMachine* machine, const gmVariable& value)
{
    gmBind2::BoundObject<AiState::ScriptGoal>* bound = GoalClass::GetBound(machine, value);
    return bound ? bound->m_NativeObj : nullptr;
}

// ---- goals, databases, triggers -------------------------------------------------

// ---- scripts ----------------------------------------------------------------------

void BindGoalScriptType(gmMachine* machine)
{
    GoalClass("ScriptGoal", machine, true);
}

// ---- names --------------------------------------------------------------------------

NameManager* NameManager::GetInstance()
{
    if (!m_Instance)
        m_Instance = new NameManager;
    return m_Instance;
}

void NameManager::DeleteInstance()
{
    delete m_Instance;
    m_Instance = nullptr;
}

bool NameManager::AddName(const std::string& name, const std::string& profile)
{
    return m_Names.emplace(name, std::make_shared<NameReference>(name, profile)).second;
}

NameReferencePtr NameManager::FindName(const std::string& name) const
{
    auto it = m_Names.find(name);
    return it != m_Names.end() ? it->second : NameReferencePtr();
}

void NameManager::SetProfileForClass(int playerClass, const std::string& profile)
{
    // the first profile set for a class stays
    m_ProfileForClass.emplace(playerClass, profile);
}

NameReferencePtr NameManager::GetName(const std::string& name)
{
    if (!name.empty())
    {
        auto it = m_Names.find(name);
        return it != m_Names.end() ? it->second
                                   : std::make_shared<NameReference>(name, std::string());
    }
    std::vector<NameReferencePtr> unused;
    for (const auto& entry : m_Names)
        if (entry.second.use_count() < 2)
            unused.push_back(entry.second);
    if (unused.empty())
        return NameReferencePtr();
    return unused[static_cast<size_t>(rand()) % unused.size()];
}

std::string NameManager::GetProfileForClass(int playerClass) const
{
    auto it = m_ProfileForClass.find(playerClass);
    return it != m_ProfileForClass.end() ? it->second : std::string();
}
