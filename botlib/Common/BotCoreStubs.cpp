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

// Connects native bots and goals to the script machine: it registers both types, wraps native
// objects for scripts and reads a goal's settings out of its script table. ReadNameHash copies the
// placement fields and keeps the table, Clone hands that table to a copy, and OnInit runs the
// function stored in it. A type must be registered on a machine before its objects are wrapped
// there. Script objects can outlive their native half, so teardown clears the native pointer.
std::vector<ScriptGoalPtr> g_ScriptGoalList;

namespace
{
typedef gmBind2::Class<Client> BotClass;
typedef gmBind2::Class<AiState::ScriptGoal> GoalClass;

// A missing table, an absent or non-string field and an empty string all give 0, so 0 stands for
// "not set".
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

// Scripts may still hold the object after the goal dies, so it is cut loose from the goal rather
// than left pointing at freed memory.
ScriptGoal::~ScriptGoal()
{
    if (gmUserObject* object = m_ScriptObject.Resolve())
    {
        GoalClass::NullifyUserObject(m_ScriptObject);
        (void)object;
    }
}

// Wraps the goal on first use and roots the object, so later calls return the same one with the
// fields scripts gave it.
gmUserObject* ScriptGoal::GetScriptObject(gmMachine* machine)
{
    if (!m_ScriptObject.Resolve())
        m_ScriptObject = GoalClass::WrapObject(machine, this, true);
    return m_ScriptObject.Resolve();
}

// Call it after the script has filled the table. Without a name it returns 0 and the goal keeps
// its old name, but the three placement hashes are still overwritten, with 0 for a missing field.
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
    // Rooting the table keeps it from being collected, since OnInit looks its function up here, in
    // clones too.
    if (table)
        m_Source.Set(table, machine);
    return name;
}

// The copy shares the source table but not the script object; GetScriptObject wraps a new one for
// it on first use.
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
    // A function that returns no integer counts as consent; an integer result refuses the goal
    // when it is 0.
    int result = 1;
    return !call.GetReturnedInt(result) || result != 0;
}
} // namespace AiState

// The result is also null when the script object remains but its native goal is gone.
AiState::ScriptGoal* ScriptGoalOf(gmMachine* machine, const gmVariable& value)
{
    gmBind2::BoundObject<AiState::ScriptGoal>* bound = GoalClass::GetBound(machine, value);
    return bound ? bound->m_NativeObj : nullptr;
}

// ---- goals, databases, triggers -------------------------------------------------

// ---- scripts ----------------------------------------------------------------------

void BindBotScriptType(gmMachine* machine)
{
    BotClass("Bot", machine, true);
}

void BindGoalScriptType(gmMachine* machine)
{
    GoalClass("ScriptGoal", machine, true);
}

// The local root ends with this function, so the machine's list of C++-owned objects keeps the
// object alive until ClearBotObject takes it off.
gmUserObject* WrapBotObject(gmMachine* machine, Client* client)
{
    gmGCRoot<gmUserObject> root = BotClass::WrapObject(machine, client, true);
    gmUserObject* object = root.Resolve();
    if (object)
        machine->AddCPPOwnedGMObject(object);
    return object;
}

gmTableObject* BotObjectTable(gmMachine* machine, gmUserObject* botObject)
{
    gmBind2::BoundObject<Client>* bound = BotClass::GetBound(machine, gmVariable(botObject));
    return bound ? bound->m_Table : nullptr;
}

void ClearBotObject(gmUserObject* botObject)
{
    ScriptManager* scripts = ScriptManager::m_Instance;
    gmMachine* machine = scripts ? scripts->GetMachine() : nullptr;
    if (!machine || !botObject)
        return;
    // From here the collector may free the object once no script refers to it; it is not deleted
    // here because scripts may still hold it.
    machine->RemoveCPPOwnedGMObject(botObject);
    if (gmBind2::BoundObject<Client>* bound = BotClass::GetBound(machine, gmVariable(botObject)))
        bound->m_NativeObj = nullptr;
}
