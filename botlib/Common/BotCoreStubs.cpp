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
MapGoalDatabase g_MapGoalDatabase;
WeaponDatabase& g_WeaponDatabase = *WeaponDatabase::GetInstance();
int FilterSensory::ANYPLAYERCLASS = 0;
GoalManager* GoalManager::m_Instance = nullptr;
ScriptManager* ScriptManager::m_Instance = nullptr;
NameManager* NameManager::m_Instance = nullptr;

namespace
{
typedef gmBind2::Class<Client> BotClass;
typedef gmBind2::Class<AiState::ScriptGoal> GoalClass;

// a path the virtual file system may be asked for: relative, without ".."
// and without backslashes
bool IsPlainScriptPath(const std::string& path)
{
    if (path.empty() || path[0] == '/' || path.find('\\') != std::string::npos ||
        path.find(':') != std::string::npos)
        return false;
    StringVector parts;
    Utils::Tokenize(path, "/", parts);
    for (const std::string& part : parts)
        if (part == "..")
            return false;
    return true;
}

// the machine's pending error lines to the console, without control characters
// (they may quote script text)
std::string WithoutControls(const char* line)
{
    std::string text(line);
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 32 || c == 127)
            c = ' ';
    return text;
}

void PrintScriptErrors(gmMachine* machine)
{
    bool first = true;
    const char* line;
    while ((line = machine->GetLog().GetEntry(first)) != nullptr)
        if (g_EngineFuncs)
            g_EngineFuncs->PrintError(WithoutControls(line).c_str());
    machine->GetLog().Reset();
}

bool ScriptSysCallback_Machine(gmMachine* machine, gmMachineCommand command, const void* context)
{
    if (command == MC_THREAD_DESTROY && context)
    {
        const gmThread* thread = static_cast<const gmThread*>(context);
        if (IGame* game = CurrentGameObject())
            game->AddDeletedThread(thread->GetId());
    }
    else if (command == MC_THREAD_EXCEPTION)
        PrintScriptErrors(machine);
    return false;
}

void ScriptSysCallback_Print(gmMachine*, const char* text)
{
    if (text && g_EngineFuncs)
        g_EngineFuncs->PrintMessage(WithoutControls(text).c_str());
}

uint32_t HashOfField(gmMachine* machine, gmTableObject* table, const char* field)
{
    const char* text = table ? table->Get(machine, field).GetCStringSafe(nullptr) : nullptr;
    return text && *text ? Utils::MakeHash32(text) : 0;
}
} // namespace

// ---- states -------------------------------------------------------------------

State::State(const char* name) : m_Name(name ? name : ""), m_NameHash(Utils::MakeHash32(m_Name)) {}

State::~State()
{
    for (State* child : m_Children)
        delete child;
}

void State::SetClient(Client* client)
{
    m_Client = client;
    for (State* child : m_Children)
        child->SetClient(client);
}

State* State::FindStateRecurse(uint32_t nameHash)
{
    if (m_NameHash == nameHash)
        return this;
    for (State* child : m_Children)
        if (State* found = child->FindStateRecurse(nameHash))
            return found;
    return nullptr;
}

void State::CheckForCallbacks(const MessageHelper& message, CallbackParameters& params)
{
    if (!params.ShouldCallScript() || !m_Client || !params.GetMachine())
        return;
    gmMachine* machine = params.GetMachine();
    gmTableObject* botTable =
        ScriptManager::GetInstance()->GetBotTable(m_Client->GetScriptObject());
    gmTableObject* events =
        botTable ? botTable->Get(machine, "Events").GetTableObjectSafe() : nullptr;
    gmFunctionObject* function =
        events ? events->Get(gmVariable(message.GetMessageId())).GetFunctionObjectSafe() : nullptr;
    if (function)
        params.CallFunction(function, m_Client->GetScriptVariable(), !params.CallImmediate());
}

void State::DeleteGoalScripts()
{
    for (size_t i = 0; i < m_Children.size();)
    {
        if (m_Children[i]->IsScriptGoal())
        {
            delete m_Children[i];
            m_Children.erase(m_Children.begin() + static_cast<long>(i));
        }
        else
            m_Children[i++]->DeleteGoalScripts();
    }
}

void State::AppendChild(State* child)
{
    child->m_Parent = this;
    m_Children.push_back(child);
}

bool State::InsertAfter(uint32_t nameHash, State* state)
{
    State* named = FindStateRecurse(nameHash);
    State* parent = named ? named->m_Parent : nullptr;
    if (!parent)
    {
        delete state;
        return false;
    }
    auto at = std::find(parent->m_Children.begin(), parent->m_Children.end(), named);
    state->m_Parent = parent;
    parent->m_Children.insert(at + 1, state);
    return true;
}

bool State::InsertBefore(uint32_t nameHash, State* state)
{
    State* named = FindStateRecurse(nameHash);
    State* parent = named ? named->m_Parent : nullptr;
    if (!parent)
    {
        delete state;
        return false;
    }
    for (size_t i = 0; i < parent->m_Children.size(); ++i)
    {
        if (parent->m_Children[i] == named)
        {
            state->m_Parent = parent;
            parent->m_Children.insert(parent->m_Children.begin() + static_cast<long>(i), state);
            return true;
        }
    }
    delete state;
    return false;
}

State* State::RemoveState(const char* name)
{
    State* named = FindStateRecurse(Utils::MakeHash32(name ? name : ""));
    State* parent = named ? named->m_Parent : nullptr;
    if (!parent)
        return nullptr;
    for (size_t i = 0; i < parent->m_Children.size(); ++i)
    {
        if (parent->m_Children[i] == named)
        {
            parent->m_Children.erase(parent->m_Children.begin() + static_cast<long>(i));
            named->m_Parent = nullptr;
            return named;
        }
    }
    return nullptr;
}

namespace AiState
{
ScriptGoal::ScriptGoal(const char* name) : State(name) {}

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

void SetSteeringTarget(State*, const Vector3f&, float, int) {}

GoalManager* GoalManager::GetInstance()
{
    if (!m_Instance)
        m_Instance = new GoalManager;
    return m_Instance;
}

void GoalManager::DeleteInstance()
{
    delete m_Instance;
    m_Instance = nullptr;
}

bool GoalManager::Load(const std::string&, ErrorObj&)
{
    return false;
}

MapGoalPtr GoalManager::AddGoal(const MapGoalDef&)
{
    return MapGoalPtr();
}

void GoalManager::RemoveGoalByName(const char*) {}

void GoalManager::RemoveGoalByEntity(GameEntity) {}

void GoalManager::UpdateGoalEntity(GameEntity, GameEntity) {}

WeaponDatabase* WeaponDatabase::GetInstance()
{
    static WeaponDatabase instance;
    return &instance;
}

void WeaponDatabase::ReloadScript(obint32) {}

// ---- scripts ----------------------------------------------------------------------

ScriptManager* ScriptManager::GetInstance()
{
    if (!m_Instance)
        m_Instance = new ScriptManager;
    return m_Instance;
}

void ScriptManager::DeleteInstance()
{
    delete m_Instance;
    m_Instance = nullptr;
}

ScriptManager::~ScriptManager()
{
    Shutdown();
}

gmMachine* ScriptManager::GetMachine()
{
    if (!m_Machine)
        m_Machine = new gmMachine;
    return m_Machine;
}

void ScriptManager::Init()
{
    gmMachine* machine = GetMachine();
    gmGCRootManager::Init();
    machine->SetDebugMode(true);
    gmMachine::s_machineCallback = ScriptSysCallback_Machine;
    gmMachine::s_printCallback = ScriptSysCallback_Print;
    DisableGCInScope gcOff(machine);
    machine->SetDesiredByteMemoryUsageHard(2097152);
    machine->SetDesiredByteMemoryUsageSoft(1887436);
    BlackBoard::Bind(machine);
    BotClass("Bot", machine, true);
    GoalClass("ScriptGoal", machine, true);
    BindTriggerInfo(machine);
    machine->GetGlobals()->Set(machine, "BotTable", gmVariable(machine->AllocTableObject()));
}

void ScriptManager::Update()
{
    if (m_Machine)
        m_Machine->Execute(static_cast<gmuint32>(IGame::GetDeltaTime()));
}

void ScriptManager::Shutdown()
{
    if (!m_Machine)
        return;
    gmGCRootManager::Get()->DestroyMachine(m_Machine);
    gmGCRootManager::Destroy();
    delete m_Machine;
    m_Machine = nullptr;
    if (gmMachine::s_machineCallback == ScriptSysCallback_Machine)
        gmMachine::s_machineCallback = nullptr;
    if (gmMachine::s_printCallback == ScriptSysCallback_Print)
        gmMachine::s_printCallback = nullptr;
}

gmTableObject* ScriptManager::GetGlobalCommandsTable()
{
    gmMachine* machine = GetMachine();
    return machine->GetGlobals()->Get(machine, "Commands").GetTableObjectSafe();
}

bool ScriptManager::ExecuteFile(const filePath& file, int& threadId, const gmVariable* thisVar)
{
    threadId = 0;
    const std::string path = file.c_str();
    if (!IsPlainScriptPath(path))
    {
        LOGERR("Refused script path: " << path);
        return false;
    }
    File in;
    if (!in.OpenForRead(path.c_str(), File::Text) &&
        !in.OpenForRead(filePath("scripts/%s", path.c_str()), File::Text) &&
        !in.OpenForRead(filePath("global_scripts/%s", path.c_str()), File::Text))
        return false;
    std::string text;
    in.ReadWholeFile(text);
    in.Close();
    gmMachine* machine = GetMachine();
    const int errors = machine->ExecuteString(text.c_str(), &threadId, true, path.c_str(), thisVar);
    if (errors)
        PrintScriptErrors(machine);
    return errors == 0;
}

gmTableObject* ScriptManager::GetBotTable(gmUserObject* botObject)
{
    if (!botObject || !m_Machine)
        return nullptr;
    gmBind2::BoundObject<Client>* bound = BotClass::GetBound(m_Machine, gmVariable(botObject));
    return bound ? bound->m_Table : nullptr;
}

gmVariable ScriptManager::ExecBotCallback(Client* client, const char* function)
{
    gmTableObject* table = client ? GetBotTable(client->GetScriptObject()) : nullptr;
    gmFunctionObject* callback =
        table ? table->Get(m_Machine, function).GetFunctionObjectSafe() : nullptr;
    if (!callback)
        return gmVariable::s_null;
    gmCall call;
    if (!call.BeginFunction(m_Machine, callback, client->GetScriptVariable(), false, 0))
        return gmVariable::s_null;
    call.End();
    return call.GetReturnedVariable();
}

gmUserObject* ScriptManager::AddBotToGlobalTable(Client* client)
{
    gmMachine* machine = GetMachine();
    DisableGCInScope gcOff(machine);
    gmGCRoot<gmUserObject> root = BotClass::WrapObject(machine, client, true);
    gmUserObject* object = root.Resolve();
    if (!object)
        return nullptr;
    machine->AddCPPOwnedGMObject(object);
    gmTableObject* bots = machine->GetGlobals()->Get(machine, "BotTable").GetTableObjectSafe();
    if (bots)
        bots->Set(machine, client->GetGameID(), gmVariable(object));
    else if (m_ScriptDebug && g_EngineFuncs)
        g_EngineFuncs->PrintError("Global Bots table lost");
    return object;
}

void ScriptManager::RemoveFromGlobalTable(Client* client)
{
    gmMachine* machine = GetMachine();
    gmTableObject* bots = machine->GetGlobals()->Get(machine, "BotTable").GetTableObjectSafe();
    if (bots)
        bots->Set(machine, client->GetGameID(), gmVariable::s_null);
    else if (m_ScriptDebug && g_EngineFuncs)
    {
        g_EngineFuncs->PrintError("Global Bots table lost");
        g_EngineFuncs->PrintError("Bots script table lost");
    }
}

void ClearBotObject(gmUserObject* botObject)
{
    ScriptManager* scripts = ScriptManager::m_Instance;
    gmMachine* machine = scripts ? scripts->GetMachine() : nullptr;
    if (!machine || !botObject)
        return;
    machine->RemoveCPPOwnedGMObject(botObject);
    if (gmBind2::BoundObject<Client>* bound = BotClass::GetBound(machine, gmVariable(botObject)))
        bound->m_NativeObj = nullptr;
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

void NameManager::AddName(const std::string& name, const std::string& profile)
{
    m_Names[name] = std::make_shared<NameReference>(name, profile);
}

void NameManager::SetProfileForClass(int playerClass, const std::string& profile)
{
    m_ProfileForClass[playerClass] = profile;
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
