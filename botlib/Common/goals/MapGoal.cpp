// Map goals: construction, copying from a type, loading, naming, the
// per-frame update and the user counters (see MapGoal.h).
#include "MapGoal.h"

#include "Client.h"
#include "EngineFuncs.h"
#include "GoalManager.h"
#include "IGame.h"
#include "IGameManager.h"
#include "Logger.h"
#include "TriggerManager.h"

#include "NavigationManager.h"
#include "PathPlannerBase.h"

#include "gmCall.h"
#include "gmMachine.h"
#include "gmTableObject.h"
#include "gmThread.h"
#include "gmbinder2.h"

#include <cstdio>
#include <cstring>

// GetMapGoalSerial increments before it returns, so the first goal gets serial 1. After
// ResetSerialNumbers the numbers start over and can repeat those of goals that are still alive.
int MapGoal::sNextSerialNum = 0;
// Order matters in this list and in the role list: CheckForPersistentProperty applies the first
// entry whose expression matches and ignores the later ones.
std::vector<MapGoal::PersistentPriority> MapGoal::gPriorityList;
std::vector<MapGoal::PersistentRole> MapGoal::gRoleList;

namespace
{
// the four team bits 1..4
const obint32 AllTeamBits = 0x1E;

// Guards the team - 1 index into m_CurrentUsers, so team 0 and teams above 4 must be turned away
// before any count is touched.
bool ValidTeam(int team)
{
    return team >= 1 && team <= MapGoal::MaxTeams;
}

// a saved int field; any other value (a float included) reads as 0
int IntElseZero(const gmVariable& value)
{
    return value.IsInt() ? value.GetInt() : 0;
}

// Returns null while there is no script manager. Callers take that as "no scripting" and carry on
// or fail quietly.
gmMachine* GoalMachine()
{
    return ScriptManager::m_Instance ? ScriptManager::m_Instance->GetMachine() : nullptr;
}

// Indexed by the raw flag state 0..5. UpdateFlagState checks that range before it reads a word, so
// the table and the check have to change together.
const char* const g_FlagStateWords[] = {"deleted",  "returned",    "dropped",
                                        "pickedup", "unavailable", "unknown"};
} // namespace

// ---- construction -----------------------------------------------------------------

MapGoal::MapGoal(const char* goaltype)
    : m_DeleteWithEntityFlag(), m_GoalType(goaltype ? goaltype : ""),
      m_GoalTypeHash(Utils::MakeHash32(m_GoalType)), m_Euler(Vector3f::ZERO), m_TypeVersion(0),
      m_RangeAABB(), m_BaseTypeDepth(0)
{
    // _Init leaves the entity and the owner alone, so the constructor clears them itself. CopyFrom
    // also runs _Init and therefore keeps the entity a goal already has.
    m_Entity.Reset();
    m_CurrentOwner.Reset();
    _Init();
}

MapGoal::~MapGoal()
{
    // Script threads run with this goal as their object, so they are stopped before the goal
    // behind that object goes away.
    for (ThreadScoper& thread : m_ActiveThread)
        thread.Kill();
    // Scripts may still hold the user object after the goal is destroyed. Detaching it here keeps
    // them from reaching freed memory through it.
    gmBind2::ClassBase<MapGoal>::NullifyUserObject(m_ScriptObject);
}

// Shared by the constructor and CopyFrom. Names, entity, use points and routes are not reset here.
// Each call takes a new serial number: the first goal is constructed with 1 and has 2 after a
// CopyFrom. It also zeroes the user counts, so it belongs before any TrackablePtr counts itself on
// the goal.
void MapGoal::_Init()
{
    m_RenderHeight = IGame::GameVars().mPlayerHeight * 0.5f;
    m_DefaultRenderRadius = 2048.f;
    m_DefaultDrawFlags = DrawAll;
    m_DeleteMe = false;
    m_DynamicPosition = false;
    m_DynamicOrientation = false;
    m_PropertiesBound = false;
    m_RemoveWithEntity = true;
    m_InterfaceGoal = false;
    m_Disabled = false;
    m_InUse = false;
    m_DisableForControllingTeam = false;
    m_DontSave = false;
    m_RenderGoal = false;
    m_RenderRoutes = false;
    m_CreateOnLoad = true;
    m_AvailableTeams.ClearAll();
    m_ControllingTeam = 0;
    m_RoleMask.ClearAll();
    m_Position = Vector3f::ZERO;
    m_InterfacePosition = Vector3f::ZERO;
    m_Orientation = Wm5::Matrix3f::IDENTITY;
    m_Radius = 0.f;
    m_MinRadius = 0.f;
    m_MaxUsers[TRACK_INPROGRESS] = m_MaxUsers[TRACK_INUSE] = 10000;
    memset(m_CurrentUsers, 0, sizeof(m_CurrentUsers));
    m_SerialNum = GetMapGoalSerial();
    m_ClassPriority.Reset();
    m_DefaultPriority = 1.f;
    m_RolePriorityBonus = 0.f;
    m_GoalStateFunction = GoalStateNone;
    m_GoalState = 0;
    m_Version = 0;
    // The matrix and the Euler angles are two forms of one orientation, and these flags tell which
    // is current. Here the identity matrix is; after a load with a saved orientation it is the
    // angles.
    m_OrientationValid = true;
    m_EulerValid = false;
    m_RandomUsePoint = 0;
    m_Range = 0;
    m_HasRangeAABB = false;
}

int MapGoal::GetMapGoalSerial()
{
    return ++sNextSerialNum;
}

// Starts from the defaults and then overwrites them with the template's settings, so a null type
// leaves a plain default goal. Placement, entity, names and user counts belong to the single goal
// and are not taken from the type.
void MapGoal::CopyFrom(MapGoal* type)
{
    _Init();
    if (!type)
        return;
    m_GoalType = type->m_GoalType;
    m_Radius = type->m_Radius;
    m_MinRadius = type->m_MinRadius;
    m_DefaultPriority = type->m_DefaultPriority;
    m_RolePriorityBonus = type->m_RolePriorityBonus;
    m_RandomUsePoint = type->m_RandomUsePoint;
    m_Range = type->m_Range;
    m_HasRangeAABB = type->m_HasRangeAABB;
    // The box only has meaning while m_HasRangeAABB is set; otherwise m_RangeAABB keeps whatever
    // it held before.
    if (m_HasRangeAABB)
        m_RangeAABB = type->m_RangeAABB;
    m_AvailableTeams = type->m_AvailableTeams;
    m_RoleMask = type->m_RoleMask;
    m_MaxUsers[TRACK_INPROGRESS] = type->m_MaxUsers[TRACK_INPROGRESS];
    m_MaxUsers[TRACK_INUSE] = type->m_MaxUsers[TRACK_INUSE];
    m_ClassPriority = type->m_ClassPriority;
    m_GoalStateFunction = type->m_GoalStateFunction;
    m_Version = type->m_Version;
    // LoadFromTable later replaces m_Version with the saved one, while m_TypeVersion stays as the
    // target that RunUpgrade must reach.
    m_TypeVersion = type->m_Version;

    m_InitNewFunc = type->m_InitNewFunc;
    m_UpgradeFunc = type->m_UpgradeFunc;
    m_RenderFunc = type->m_RenderFunc;
    m_SerializeFunc = type->m_SerializeFunc;
    m_SetPropertyFunc = type->m_SetPropertyFunc;
    m_HelpFunc = type->m_HelpFunc;
    m_UpdateFunc = type->m_UpdateFunc;
    m_HudDisplay = type->m_HudDisplay;

    // Both goals need their script objects before the table can be cloned, so either one may be
    // created here. Cloning gives the new goal its own table, so setting a field on it does not
    // change the template.
    if (gmMachine* machine = GoalMachine())
    {
        type->GetScriptObject(machine);
        GetScriptObject(machine);
        gmBind2::ClassBase<MapGoal>::CloneTable(machine, type->m_ScriptObject, m_ScriptObject);
    }

    m_DefaultDrawFlags = type->m_DefaultDrawFlags;
    m_RenderHeight = type->m_RenderHeight;
    m_DefaultRenderRadius = type->m_DefaultRenderRadius;
    m_DisableWithEntityFlag = type->m_DisableWithEntityFlag;
    m_DeleteWithEntityFlag = type->m_DeleteWithEntityFlag;
    m_DisableForControllingTeam = type->m_DisableForControllingTeam;
    m_DynamicPosition = type->m_DynamicPosition;
    m_DynamicOrientation = type->m_DynamicOrientation;
    m_RemoveWithEntity = type->m_RemoveWithEntity;
    m_DontSave = type->m_DontSave;
    m_CreateOnLoad = type->m_CreateOnLoad;
}

// ---- loading ----------------------------------------------------------------------

bool MapGoal::LoadFromTable(gmMachine* machine, gmTableObject* saved, ErrorObj& err)
{
    // Expects a goal already set up from its type, since the type name and m_TypeVersion are used
    // below. Fields are written as they are read, so a false return leaves the goal partly filled.
    if (!machine || !saved)
        return false;
    // The new props table is held only by a C++ local, which the collector does not see. Without
    // this scope it could be freed in the middle of the load.
    DisableGCInScope gcOff(machine);
    // Work on a copy, because the common fields are removed below and the upgrade script may edit
    // the rest; the caller's table keeps its entries.
    gmTableObject* props = machine->AllocTableObject();
    saved->CopyTo(machine, props);

    const char* name = props->Get(machine, "Name").GetCStringSafe(nullptr);
    if (!name)
    {
        err.AddError("Goal.Name Field Missing!");
        return false;
    }
    m_Name = name;

    // Without a saved tag, the tag is cut from the name by length: with type "flag" and name
    // "FLAG_red", 8 characters are more than 5, and substr(5) gives "red". A name with nothing
    // after the separator fails the load.
    if (const char* tag = props->Get(machine, "TagName").GetCStringSafe(nullptr))
        m_TagName = tag;
    else if (m_Name.size() > m_GoalType.size() + 1)
        m_TagName = m_Name.substr(m_GoalType.size() + 1);
    else
    {
        err.AddError("Goal.TagName Field Missing!");
        return false;
    }

    m_GroupName = props->Get(machine, "GroupName").GetCStringSafe("");

    m_Version = IntElseZero(props->Get(machine, "Version"));
    // A missing, zero or non-int version counts as 1. It is written back because RunUpgrade reads
    // the version from props and rejects anything but an int.
    if (m_Version == 0)
    {
        m_Version = 1;
        props->Set(machine, "Version", gmVariable(1));
    }

    const gmVariable position = props->Get(machine, "Position");
    if (!position.IsVector())
    {
        err.AddError("Goal.Position Field Missing!");
        return false;
    }
    position.GetVector(m_Position.X(), m_Position.Y(), m_Position.Z());

    // A missing radius becomes 0 and replaces the one from the type, whereas a missing MinRadius
    // below leaves the type's value in place.
    const gmVariable radius = props->Get(machine, "Radius");
    m_Radius = radius.IsNumber() ? radius.GetFloatSafe() : 0.f;
    const gmVariable minRadius = props->Get(machine, "MinRadius");
    if (minRadius.IsNumber())
        m_MinRadius = minRadius.GetFloatSafe();

    const gmVariable orientation = props->Get(machine, "Orientation");
    if (orientation.IsVector())
    {
        // The saved vector holds Euler angles, so the matrix is only marked stale here and not
        // rebuilt.
        orientation.GetVector(m_Euler.X(), m_Euler.Y(), m_Euler.Z());
        m_OrientationValid = false;
        m_EulerValid = true;
    }

    // Without a saved mask all four teams may use the goal: 0x1E is 2 + 4 + 8 + 16, bits 1 to 4.
    // The initial mask gets the same value, so later changes to the current one can be told apart
    // from it.
    const gmVariable teams = props->Get(machine, "TeamAvailability");
    const int teamBits = teams.IsInt()     ? teams.GetInt()
                         : teams.IsFloat() ? gmFloatToIntSaturate(teams.GetFloat())
                                           : AllTeamBits;
    m_AvailableTeams = m_AvailableTeamsInit = BitFlag32(teamBits);

    // Clears the roles copied from the type even when no roles were saved. Roles are stored by
    // name and matched without regard to case; names the game does not list are skipped, and with
    // no game object none match.
    m_RoleMask.ClearAll();
    if (gmTableObject* roles = props->Get(machine, "Roles").GetTableObjectSafe())
    {
        const IntEnum* rows = nullptr;
        int count = 0;
        if (IGame* game = CurrentGameObject())
            game->GetRoleEnumeration(rows, count);
        gmTableIterator it;
        for (gmTableNode* node = roles->GetFirst(it); node; node = roles->GetNext(it))
        {
            const char* role = node->GetValue().GetCStringSafe(nullptr);
            // The remainder keeps the bit number inside the 32-bit mask; a value of 33 would set
            // bit 1.
            for (int i = 0; role && i < count; ++i)
                if (!Utils::StringCompareNoCase(role, rows[i].m_Key))
                    m_RoleMask.SetFlag(static_cast<unsigned>(rows[i].m_Value) % 32);
        }
    }

    // A missing or non-numeric entry means true, so only an explicit zero turns creation on load
    // off.
    const gmVariable create = props->Get(machine, "CreateOnLoad");
    m_CreateOnLoad = create.IsNumber() ? create.GetFloatSafe() != 0.f : true;
    if (create.IsInt())
        m_CreateOnLoad = create.GetInt() != 0;
    m_RandomUsePoint = IntElseZero(props->Get(machine, "RandomUsePoint"));
    m_Range = IntElseZero(props->Get(machine, "Range"));

    // These fields are already handled, so they are removed before the upgrade script sees the
    // table. Version stays in because the upgrade loop depends on it.
    static const char* const s_Common[] = {
        "Name",      "TagName",  "GroupName",   "Position",         "Radius", "MinRadius",
        "SerialNum", "GoalType", "Orientation", "TeamAvailability", "Roles"};
    for (const char* key : s_Common)
        props->Set(machine, key, gmVariable::s_null);

    return InternalInit(machine, props, false);
}

// Two separate paths: a new goal runs its init function once, a loaded one goes through the
// upgrade. Without a machine no script can run and the goal is accepted as it is.
bool MapGoal::InternalInit(gmMachine* machine, gmTableObject* props, bool newgoal)
{
    CheckPropertiesBound();
    if (!machine)
        return true;
    DisableGCInScope gcOff(machine);
    gmUserObject* self = GetScriptObject(machine);
    if (newgoal)
    {
        // The outcome of the init script is not checked; a new goal is accepted even if the script
        // fails.
        if (gmFunctionObject* init = m_InitNewFunc.Resolve())
        {
            gmCall call;
            if (call.BeginFunction(machine, init, gmVariable(self), false, 0))
            {
                call.AddParamTable(props);
                call.End();
            }
        }
        return true;
    }
    // A type without an upgrade function accepts any saved version. Otherwise RunUpgrade decides.
    if (!m_UpgradeFunc.Resolve() || RunUpgrade(machine, props))
        return true;
    g_EngineFuncs->PrintMessage(
        va("%s goal could not upgrade properly, disabling", PrintableText(m_Name.c_str()).c_str()));
    // The goal is disabled as well as reported as failed, so IsAvailable refuses it for every team
    // even if the caller keeps it.
    m_Disabled = true;
    return false;
}

// Calls the script until a call leaves the version unchanged, then requires that version to equal
// the type's. With a saved 1, a type at 3 and a script that moves one step per call, the calls go
// 1 to 2, 2 to 3, 3 to 3, and the third one ends in success. That last call is always needed, so
// 64 calls allow at most 63 changes.
bool MapGoal::RunUpgrade(gmMachine* machine, gmTableObject* props)
{
    gmUserObject* self = GetScriptObject(machine);
    for (int calls = 0; calls < MaxUpgradeCalls; ++calls)
    {
        const gmVariable before = props->Get(machine, "Version");
        gmCall call;
        // Starts as an exception so that a call that cannot even begin counts as a failure.
        gmThread::State state = gmThread::EXCEPTION;
        if (call.BeginFunction(machine, m_UpgradeFunc.Resolve(), gmVariable(self), false, 0))
        {
            call.AddParamTable(props);
            state = call.End();
        }
        const gmVariable after = props->Get(machine, "Version");
        // Removed after each call, so the next pass does not see an OldType left by the previous
        // one.
        props->Set(machine, "OldType", gmVariable::s_null);
        if (!before.IsInt() || !after.IsInt() || state == gmThread::EXCEPTION)
            return false;
        if (after.GetInt() == before.GetInt())
            return after.GetInt() == m_TypeVersion;
    }
    // the script keeps changing the version: give up instead of spinning
    return false;
}

// Takes the placement from the entity. Position and orientation are asked for separately, and a
// failed query leaves that part as it was, for example as loaded from the saved table.
void MapGoal::InternalInitEntityState()
{
    if (!m_Entity.IsValid())
        return;
    if (EngineFuncs::EntityPosition(m_Entity, m_Position))
        m_InterfacePosition = m_Position;
    float forward[3], right[3], up[3];
    if (EngineFuncs::EntityOrientation(m_Entity, forward, right, up))
    {
        // The vectors become columns in the order right, forward, up. GetFacing depends on this,
        // since it returns column 1 as the facing.
        m_Orientation = Wm5::Matrix3f(Vector3f(right[0], right[1], right[2]),
                                      Vector3f(forward[0], forward[1], forward[2]),
                                      Vector3f(up[0], up[1], up[2]), true);
        m_OrientationValid = true;
        m_EulerValid = false;
    }
}

bool MapGoal::LoadFromFile(const filePath& file)
{
    gmMachine* machine = GoalMachine();
    if (!machine)
        return false;
    // The goal's script object is passed as the object the file runs on, so the script can set up
    // this very goal.
    gmVariable self(GetScriptObject(machine));
    int threadId = 0;
    return ScriptManager::GetInstance()->ExecuteFile(file, threadId, &self);
}

// ---- naming -----------------------------------------------------------------------

void MapGoal::GenerateName(int instance, bool skipdupecheck)
{
    // The name is the type in capitals plus the tag, or plus this number when no tag is found.
    // Type "defend" with tag "bridge north" gives "DEFEND_bridge_north".
    int number = g_EngineFuncs->IDFromEntity(m_Entity);
    if (m_TagName.empty())
    {
        // The lookup below reads m_Position directly, so the position is refreshed first.
        RefreshDynamicPosition();
        PathPlannerBase* planner = NavigationManager::GetInstance()->GetCurrentPathPlanner();
        // The lookup writes into scratch values, so a failed one cannot disturb the entity number
        // or the empty tag.
        int id = number;
        std::string tag;
        if (planner && planner->IsReady() && planner->GetNavInfo(m_Position, id, tag))
        {
            number = id;
            m_TagName = tag;
        }
    }

    std::string type = m_GoalType;
    for (char& c : type)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    std::string base =
        m_TagName.empty() ? std::string(va("%s_%d", type.c_str(), number)) : type + "_" + m_TagName;
    std::string clean;
    for (char c : base)
    {
        if (c == ' ')
            c = '_';
        // The extra limit keeps the name to plain ASCII even if IsWordChar accepts higher bytes.
        // The cast is needed because char may be signed.
        if (Utils::IsWordChar(c) && static_cast<unsigned char>(c) < 0x80)
            clean.push_back(c);
    }

    // the first clash gives _1, the next _2 and so on; a loop instead of the
    // recursion keeps the stack flat however many goals share a name
    const std::vector<MapGoalPtr>& goals = GoalManager::GetInstance()->GetGoalList();
    for (;;)
    {
        // The suffix is always added to the clean base and not to the last attempt, so names run
        // X, X_1, X_2 and never X_1_2.
        m_Name = instance > 0 ? clean + va("_%d", instance).c_str() : clean;
        if (skipdupecheck)
            break;
        MapGoal* clash = nullptr;
        for (const MapGoalPtr& goal : goals)
            if (goal->m_Name == m_Name)
            {
                clash = goal.get();
                break;
            }
        // Finding itself in the list is no clash, so a goal that is named again can keep its name.
        if (!clash || clash == this)
            break;
        ++instance;
    }
    // Has to come last, because the recorded expressions are matched against the final m_Name.
    CheckForPersistentProperty();
}

// A matching priority replaces the entry for its team and class, while matching roles are added to
// those the goal already has. The two lists are searched independently.
void MapGoal::CheckForPersistentProperty()
{
    for (const PersistentPriority& entry : gPriorityList)
        if (Utils::RegexMatch(entry.m_Expression.c_str(), m_Name.c_str()))
        {
            SetPriorityForClass(entry.m_Team, entry.m_Class, entry.m_Priority);
            break;
        }
    for (const PersistentRole& entry : gRoleList)
        if (Utils::RegexMatch(entry.m_Expression.c_str(), m_Name.c_str()))
        {
            m_RoleMask.m_Flags |= entry.m_Role.m_Flags;
            break;
        }
}

// ---- per frame --------------------------------------------------------------------

void MapGoal::Update()
{
    // The entity checks come first: once the goal is marked for deletion, no trigger is sent and
    // no script runs for it. Goals without an entity skip to the flag state and the callback.
    // Deletion is only flagged here, not carried out.
    if (m_Entity.IsValid())
    {
        UpdateEntityState();
        if (m_DeleteMe)
            return;
        UpdateControllingTeam();
    }
    if (m_GoalStateFunction == GoalStateFlagState)
        UpdateFlagState();
    RunUpdateCallback();
}

void MapGoal::UpdateEntityState()
{
    if (m_RemoveWithEntity)
    {
        IGame* game = CurrentGameObject();
        // Without a game object the entity cannot be checked and the goal is kept.
        if (game && !game->IsEntityValid(m_Entity))
        {
            m_DeleteMe = true;
            return;
        }
    }
    if (m_DeleteWithEntityFlag.m_Flags)
    {
        BitFlag64 flags;
        // Deleting cannot be undone, so the flags count only when the query succeeded.
        if (InterfaceFuncs::GetEntityFlags(m_Entity, flags) &&
            (flags.m_Flags & m_DeleteWithEntityFlag.m_Flags))
        {
            m_DeleteMe = true;
            return;
        }
    }
    if (m_DisableWithEntityFlag.m_Flags)
    {
        BitFlag64 flags;
        InterfaceFuncs::GetEntityFlags(m_Entity, flags);
        // Written both ways on each update, so while a disable mask is set it overrides whatever
        // SetDisabled stored before.
        m_Disabled = (flags.m_Flags & m_DisableWithEntityFlag.m_Flags) != 0;
    }
}

// Sends a trigger only when the team changes. The stored team starts at 0, so the first update
// that reports team 2 already counts as a change. The new team is stored before the trigger goes
// out, so handlers see the current value.
void MapGoal::UpdateControllingTeam()
{
    const int team = InterfaceFuncs::GetControllingTeam(m_Entity);
    if (team == m_ControllingTeam)
        return;
    m_ControllingTeam = team;
    SendTrigger(va("%s to team %d", m_Name.c_str(), team), "controlling team", GameEntity());
}

void MapGoal::UpdateFlagState()
{
    Msg_FlagState data = {S_FLAG_NOT_A_FLAG, GameEntity()};
    MessageHelper message(GEN_MSG_GETFLAGSTATE, &data, sizeof(data));
    // A failed query keeps the previous state and owner.
    if (InterfaceFuncs::InterfaceMsg(message, m_Entity) != Success)
        return;
    m_CurrentOwner = data.m_Owner;
    // the game may report states beyond the enumeration: read the raw number
    int newState = 0;
    static_assert(sizeof(data.m_FlagState) == sizeof(newState), "flag state is an int");
    memcpy(&newState, &data.m_FlagState, sizeof(newState));
    // A change from 0 to 2 on tag "red" sends "Flag red dropped" with the action "dropped". A
    // state outside 0..5 has no word and sends nothing, but it is still stored below, so the
    // return to a known state counts as a change.
    if (newState != m_GoalState && newState >= 0 && newState <= 5)
    {
        const char* word = g_FlagStateWords[newState];
        SendTrigger(va("Flag %s %s", m_TagName.c_str(), word), word, data.m_Owner);
    }
    m_GoalState = newState;
}

void MapGoal::SendTrigger(const char* tagName, const char* action, GameEntity activator)
{
    TriggerInfo info = TriggerInfo();
    Utils::StringCopy(info.m_TagName, tagName, TriggerInfo::MaxNameLength);
    Utils::StringCopy(info.m_Action, action, TriggerInfo::MaxNameLength);
    info.m_Entity = m_Entity;
    info.m_Activator = activator;
    TriggerManager::GetInstance()->HandleTrigger(info);
}

// Keeps at most one update thread per goal. If the script sleeps or yields, later frames skip the
// call until that thread is done.
void MapGoal::RunUpdateCallback()
{
    gmFunctionObject* update = m_UpdateFunc.Resolve();
    gmMachine* machine = GoalMachine();
    if (!update || !machine)
        return;
    ThreadScoper& active = m_ActiveThread[ON_UPDATE];
    if (active.IsActive())
        return;
    gmCall call;
    if (!call.BeginFunction(machine, update, gmVariable(GetScriptObject(machine)), false, 0))
        return;
    const gmThread::State state = call.End();
    const bool running = state != gmThread::KILLED && state != gmThread::EXCEPTION;
    // Only a thread that is still alive is remembered. A finished or failed one stores 0, so the
    // next frame starts a fresh call.
    active.SetThreadId(running ? call.GetThreadId() : 0);
}

// ---- availability and users -------------------------------------------------------

bool MapGoal::IsAvailable(int team) const
{
    if (m_Disabled || m_DeleteMe)
        return false;
    if (m_DisableForControllingTeam && m_ControllingTeam == team)
        return false;
    // The bounds keep the bit test inside the 32-bit mask. With the default mask 0x1E, team 0 is
    // refused because bit 0 is clear.
    return team >= 0 && team < 32 && m_AvailableTeams.CheckFlag(team);
}

bool MapGoal::IsAvailableInitial(int team) const
{
    // Reads only the starting mask; being disabled, marked for deletion or held by a team plays no
    // part.
    return team >= 0 && team < 32 && m_AvailableTeamsInit.CheckFlag(team);
}

namespace
{
// Team 0 stands for all four teams at once. Turning team 2 off in 0x1E clears bit 2 and leaves
// 0x1A. The work is done unsigned and the shift is masked to 0..31, so no team value gives an
// undefined shift.
void SetTeamBit(BitFlag32& mask, int team, bool on)
{
    const obuint32 bits = team == 0 ? static_cast<obuint32>(AllTeamBits)
                                    : (1u << (static_cast<unsigned>(team) & 31u));
    obuint32 flags = static_cast<obuint32>(mask.m_Flags);
    flags = on ? (flags | bits) : (flags & ~bits);
    mask.m_Flags = static_cast<obint32>(flags);
}
} // namespace

void MapGoal::SetAvailable(int team, bool available)
{
    SetTeamBit(m_AvailableTeams, team, available);
}

void MapGoal::SetAvailableInitial(int team, bool available)
{
    SetTeamBit(m_AvailableTeamsInit, team, available);
}

// Only the entity and the position taken from it change places; names, m_Position, state and users
// stay with their goals. Both pointers must be valid.
void MapGoal::SwapEntities(MapGoal* a, MapGoal* b)
{
    std::swap(a->m_Entity, b->m_Entity);
    std::swap(a->m_InterfacePosition, b->m_InterfacePosition);
}

// A category or team out of range reads as 0 users, matching AddUser, which ignores the same
// values.
int MapGoal::GetCurrentUsers(int category, int team) const
{
    if (category < 0 || category >= NUM_TRACK_CATS || !ValidTeam(team))
        return 0;
    return m_CurrentUsers[category][team - 1];
}

int MapGoal::GetMaxUsers(int category) const
{
    return category >= 0 && category < NUM_TRACK_CATS ? m_MaxUsers[category] : 0;
}

// Neither the maximum nor zero is enforced here. The counts stay right because TrackablePtr pairs
// each +1 with a later -1 for the same category and team.
void MapGoal::AddUser(int category, int team, int delta)
{
    if (category >= 0 && category < NUM_TRACK_CATS && ValidTeam(team))
        m_CurrentUsers[category][team - 1] += delta;
}

void TrackablePtr::Set(const MapGoalPtr& goal, int team)
{
    // the same goal again keeps its count and the team it was counted for
    if (goal && m_Goal.lock() == goal)
        return;
    // The old goal must be released before m_Goal and m_Team are overwritten, since the -1 needs
    // both. With a null goal or an invalid team the tracker simply ends up empty.
    Reset();
    if (!goal || !ValidTeam(team))
        return;
    m_Goal = goal;
    m_Team = team;
    goal->AddUser(m_Category, m_Team, 1);
}

void TrackablePtr::Reset()
{
    // If the goal is already gone, its counts went with it and there is nothing to take back.
    // Clearing the pointer afterwards makes a second Reset harmless.
    if (MapGoalPtr goal = m_Goal.lock())
        goal->AddUser(m_Category, m_Team, -1);
    m_Goal.reset();
    m_Team = 0;
}

// ---- script values ----------------------------------------------------------------

gmUserObject* MapGoal::GetScriptObject(gmMachine* machine)
{
    // The wrapper is created on first use and then reused, so scripts see one object per goal.
    // With a null machine only an existing wrapper is returned, which may be null.
    if (!m_ScriptObject.Resolve() && machine)
        m_ScriptObject = gmBind2::ClassBase<MapGoal>::WrapObject(machine, this, true);
    return m_ScriptObject.Resolve();
}

namespace
{
gmTableObject* OwnTable(gmMachine* machine, gmUserObject* object)
{
    gmBind2::BoundObject<MapGoal>* bound =
        object ? gmBind2::ClassBase<MapGoal>::GetBound(machine, gmVariable(object)) : nullptr;
    return bound ? bound->m_Table : nullptr;
}

// a path of text keys after dots and int keys in brackets: "a.b[2].c"
gmVariable LookupPath(gmMachine* machine, gmTableObject* table, const char* path)
{
    // For "a.b[2].c" the steps read key "a", key "b", the int key 2 and then key "c", skipping the
    // dots between them. An empty path returns the table itself.
    gmVariable current(table);
    std::string key;
    const char* p = path;
    while (*p)
    {
        // Each step needs a table to look into, so a path that runs through a missing entry or a
        // plain value ends in null.
        gmTableObject* here = current.GetTableObjectSafe();
        if (!here)
            return gmVariable::s_null;
        if (*p == '[')
        {
            char* end = nullptr;
            const long index = strtol(p + 1, &end, 10);
            if (!end || *end != ']')
                return gmVariable::s_null;
            current = here->Get(gmVariable(static_cast<int>(index)));
            p = end + 1;
            if (*p == '.')
                ++p;
            continue;
        }
        key.clear();
        while (*p && *p != '.' && *p != '[')
            key.push_back(*p++);
        if (*p == '.')
            ++p;
        current = here->Get(machine, key.c_str());
    }
    return current;
}
} // namespace

// Reads the goal's script table, not the C++ fields. The result is null alike for no machine, no
// table, a null name or an absent entry.
gmVariable MapGoal::GetProperty(const char* name)
{
    gmMachine* machine = GoalMachine();
    gmTableObject* table = machine ? OwnTable(machine, GetScriptObject(machine)) : nullptr;
    if (!table || !name)
        return gmVariable::s_null;
    return LookupPath(machine, table, name);
}

bool MapGoal::GetProperty(const char* name, Vector3f& value)
{
    // As in the numeric overloads, the caller's value is untouched when this returns false, so a
    // default can be set beforehand.
    const gmVariable v = GetProperty(name);
    if (!v.IsVector())
        return false;
    v.GetVector(value.X(), value.Y(), value.Z());
    return true;
}

bool MapGoal::GetProperty(const char* name, float& value)
{
    const gmVariable v = GetProperty(name);
    if (!v.IsNumber())
        return false;
    value = v.GetFloatSafe();
    return true;
}

bool MapGoal::GetProperty(const char* name, bool& value)
{
    const gmVariable v = GetProperty(name);
    if (!v.IsNumber())
        return false;
    value = v.IsInt() ? v.GetInt() != 0 : v.GetFloat() != 0.f;
    return true;
}

bool MapGoal::GetProperty(const char* name, int& value)
{
    const gmVariable v = GetProperty(name);
    if (!v.IsNumber())
        return false;
    // Ints are taken directly because a trip through float would lose digits above 2^24; floats
    // too large for an int are clamped.
    value = v.IsInt() ? v.GetInt() : gmFloatToIntSaturate(v.GetFloat());
    return true;
}

bool MapGoal::GetProperty(const char* name, std::string& value)
{
    // Unlike the other overloads this one always succeeds: a missing or non-string entry gives an
    // empty string and overwrites the caller's value.
    value = GetProperty(name).GetCStringSafe("");
    return true;
}

bool MapGoal::GetPropertySeconds(const char* name, int& milliseconds)
{
    const gmVariable v = GetProperty(name);
    if (!v.IsNumber())
        return false;
    // A script value of 1.5 becomes 1500; very large values are clamped instead of overflowing.
    milliseconds = gmFloatToIntSaturate(v.GetFloatSafe() * 1000.f);
    return true;
}

void MapGoal::FromScriptTable(gmMachine* machine, gmTableObject* table, bool caseSense)
{
    // Uses only a wrapper that already exists. Unlike GetProperty it creates none, so without one
    // nothing is copied.
    gmTableObject* own = machine ? OwnTable(machine, m_ScriptObject.Resolve()) : nullptr;
    if (!own || !table)
        return;
    gmTableIterator it;
    for (gmTableNode* node = table->GetFirst(it); node; node = table->GetNext(it))
    {
        const gmVariable key = node->GetKey();
        if (!caseSense && key.IsString())
        {
            // When case is ignored, an incoming "radius" updates an existing "Radius" under its
            // old spelling instead of adding a second entry. Keys without a match, and non-string
            // keys, are stored as they come.
            if (gmTableNode* existing = own->GetTableNode(machine, key, false))
            {
                own->Set(machine, existing->GetKey(), node->GetValue());
                continue;
            }
        }
        own->Set(machine, key, node->GetValue());
    }
}
