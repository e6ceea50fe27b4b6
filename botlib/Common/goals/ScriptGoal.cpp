// The script goal state: callbacks run as script threads, finish rules,
// trackers, movement requests, aim requests and the two watches.
#include "ScriptGoal.h"

#include "BotMessages.h"
#include "Client.h"
#include "IGame.h"
#include "SensoryMemory.h"
#include "Weapon.h"
#include "WeaponSystem.h"

#include "NavigationManager.h"
#include "PathPlannerBase.h"

#include "gmCall.h"
#include "gmMachine.h"
#include "gmTableObject.h"
#include "gmThread.h"

#include <algorithm>
#include <cstdlib>

// Runs a bot goal whose behaviour is written in script: callbacks start as script threads, and
// path, aim and watch results come back as signals or events. GetPriority starts the priority
// callback at a limited rate and returns the value held in m_ScriptPriority. Enter, Update and
// Exit drive the chosen goal; Update applies the finish rules before it starts the update
// callback, and Exit releases requests and kills threads. Threads are tracked by id in two places,
// one slot per callback and a separate list, and both must be covered when killing or signalling.
std::vector<ScriptGoalPtr> g_ScriptGoalList;

namespace
{
// Null means there is no script manager, so callers, the destructor among them, must test the
// result before touching script objects.
gmMachine* ScriptGoalMachine()
{
    ScriptManager* scripts = ScriptManager::m_Instance;
    return scripts ? scripts->GetMachine() : nullptr;
}

// the game time ms later, kept in the int range
int GoalTimeAfter(int now, int ms)
{
    // The sum is made in 64 bits because signed int overflow is undefined: 2147483000 + 5000 is
    // held at 2147483647 instead of turning negative.
    const long long later = static_cast<long long>(now) + ms;
    return static_cast<int>(
        std::max<long long>(std::min<long long>(later, 2147483647LL), -2147483647LL - 1));
}

} // namespace

namespace AiState
{
// A null table leaves the options as they were. Otherwise Mode is set on each call, to walk for
// the number 1 and to run for anything else, a missing entry included. Radius keeps its old value
// unless the table holds a float.
void MoveOptions::FromTable(gmMachine* machine, gmTableObject* table)
{
    if (!table)
        return;
    const gmVariable mode = table->Get(machine, "MoveMode");
    Mode = mode.IsNumber() && mode.GetIntSafe() == 1 ? Client::Walk : Client::Run;
    const gmVariable radius = table->Get(machine, "Radius");
    if (radius.IsFloat())
        Radius = radius.GetFloat();
}

ScriptGoal::pfnAddSensorCategory ScriptGoal::m_pfnAddSensorCategory = nullptr;

// A null name is turned into an empty text for FollowPathUser, because building a std::string from
// null is undefined.
ScriptGoal::ScriptGoal(const char* name)
    : StateChild(name), FollowPathUser(std::string(name ? name : ""))
{
    SetStateFlag(State_ScriptGoal, true);
}

ScriptGoal::~ScriptGoal()
{
    // The script object can outlive this goal, so it is detached before the members go. Without a
    // machine it is not resolved at all.
    gmMachine* machine = ScriptGoalMachine();
    if (gmUserObject* object = machine ? m_ScriptObject.Resolve() : nullptr)
        ClearScriptGoalObject(object);
    m_Tracker.Reset();
    KillAllGoalThreads();
    m_MapGoal.reset();
    m_MapGoalRoute.reset();
    ClearWatchForMapGoalsInRadius();
}

// ---- callbacks ---------------------------------------------------------------------

gmFunctionObject* ScriptGoal::GetCallback(FunctionCallback cb) const
{
    return cb >= 0 && cb < NUM_CALLBACKS ? m_Callbacks[cb].Resolve() : nullptr;
}

void ScriptGoal::SetCallback(FunctionCallback cb, gmFunctionObject* function, gmMachine* machine)
{
    if (cb >= 0 && cb < NUM_CALLBACKS)
        m_Callbacks[cb].Set(function, machine);
}

int ScriptGoal::GetCallbackThread(FunctionCallback cb) const
{
    return cb >= 0 && cb < NUM_CALLBACKS ? m_ActiveThread[cb].GetThreadId() : 0;
}

// There is no range check here. RunCallback is covered because GetCallback has already returned
// null for a bad index.
bool ScriptGoal::ThreadAlive(FunctionCallback cb) const
{
    return m_ActiveThread[cb].IsActive();
}

// With whenNotActive set, a callback has at most one thread: a running one blocks a new start, and
// its id is kept so that it can be signalled and killed. Without it a new thread starts on each
// call and its id is not recorded, as for ON_ENTER and ON_EXIT.
void ScriptGoal::RunCallback(FunctionCallback cb, bool whenNotActive)
{
    gmFunctionObject* function = GetCallback(cb);
    gmMachine* machine = ScriptGoalMachine();
    if (!function || !machine)
        return;
    if (whenNotActive && ThreadAlive(cb))
        return;
    gmCall call;
    if (!call.BeginFunction(machine, function, gmVariable(GetScriptObject(machine)), false))
        return;
    call.End();
    if (!whenNotActive)
        return;
    const int threadId = call.GetThreadId();
    // A callback that ran to its end during the call has no thread left, so the id is kept only
    // while the machine still knows it; 0 means none.
    m_ActiveThread[cb].SetThreadId(threadId && machine->GetThread(threadId) ? threadId : 0);
}

// Only a returned integer 0 reports failure. A missing callback or machine, a call that can't
// start and a callback without an integer result all count as success.
bool ScriptGoal::OnInit(gmMachine* machine)
{
    gmFunctionObject* function = GetCallback(ON_INIT);
    if (!function || !machine)
        return true;
    gmCall call;
    if (!call.BeginFunction(machine, function, gmVariable(GetScriptObject(machine)), false))
        return true;
    call.End();
    int result = 1;
    return !call.GetReturnedInt(result) || result != 0;
}

// ---- state operations ----------------------------------------------------------------

float ScriptGoal::GetPriority()
{
    // The callback's return value is not read; what counts is m_ScriptPriority as it stands
    // afterwards. A callback that is still waiting leaves the previous priority in force.
    if (!(m_SkipGetPriorityWhenActive && IsActive()))
    {
        const int now = IGame::GetTime();
        if (now >= m_NextGetPriorityUpdate)
        {
            // The next time is set before the callback starts, so a DelayGetPriority made during
            // the call is not overwritten. At time 1000 with a delay of 250, the next run is due
            // at 1250.
            m_NextGetPriorityUpdate = GoalTimeAfter(now, m_NextGetPriorityDelay);
            RunCallback(ON_GETPRIORITY, true);
        }
    }
    // Polling from here instead of Update lets inactive goals that accept events at all times keep
    // their entity watch going.
    UpdateEntityInRadius();
    return m_ScriptPriority;
}

void ScriptGoal::DelayGetPriority(int ms)
{
    m_NextGetPriorityUpdate = GoalTimeAfter(IGame::GetTime(), ms);
}

void ScriptGoal::Enter()
{
    // A priority thread that is still waiting would otherwise carry on beside the running goal.
    m_ActiveThread[ON_GETPRIORITY].Kill();
    // Cleared before ON_ENTER runs, so that a finish requested by that callback survives and ends
    // the goal at the next Update.
    m_Finished = false;
    RunCallback(ON_ENTER, false);
}

// Both m_Client and m_MapGoal must be set, as Update checks. A goal without role bits suits any
// role; otherwise one shared bit is enough. The exception is a goal with the infiltrator bit,
// which also accepts the covert ops class without a matching role.
bool ScriptGoal::MapGoalUnusable() const
{
    const int team = m_Client->GetTeam();
    if (!m_MapGoal->IsAvailable(team))
        return true;
    const obuint32 goalRoles = static_cast<obuint32>(m_MapGoal->m_RoleMask.m_Flags);
    const obuint32 botRoles = static_cast<obuint32>(m_Client->m_RoleMask.m_Flags);
    if (goalRoles != 0 && (goalRoles & botRoles) == 0)
    {
        const bool infiltrator = (goalRoles & (1u << ROLE_INFILTRATOR)) != 0;
        return !(infiltrator && m_Client->GetClass() == ND_CLASS_COVERTOPS);
    }
    return false;
}

State::StateStatus ScriptGoal::Update(float)
{
    if (m_Finished)
        return State_Finished;
    // One met criterion is enough. The flag is acted on after the radius watch, so enter and leave
    // events still go out in that update, whereas the auto-finish rules below return before the
    // watch.
    for (CheckCriteria& criteria : m_FinishCriteria)
        if (criteria.m_Criteria != CheckCriteria::NONE && CheckCriteria::m_pfnCheckCriteria &&
            CheckCriteria::m_pfnCheckCriteria(criteria, m_Client))
            m_Finished = true;

    if (m_MapGoal && m_Client)
    {
        if (m_AutoFinishOnUnavailable && MapGoalUnusable())
            return State_Finished;
        const int team = m_Client->GetTeam();
        // A bot holding a slot is itself one of the users, so a full count must not end its goal.
        // With 2 slots both taken by others, 2 equals 2 and a goal without a slot gives up.
        if (m_AutoFinishOnNoProgressSlots && m_Tracker.InProgress.Get() != m_MapGoal &&
            m_MapGoal->GetCurrentUsers(MapGoal::TRACK_INPROGRESS, team) ==
                m_MapGoal->GetMaxUsers(MapGoal::TRACK_INPROGRESS))
            return State_Finished;
        if (m_AutoFinishOnNoUseSlots && m_Tracker.InUse.Get() != m_MapGoal &&
            m_MapGoal->GetCurrentUsers(MapGoal::TRACK_INUSE, team) ==
                m_MapGoal->GetMaxUsers(MapGoal::TRACK_INUSE))
            return State_Finished;
    }

    UpdateMapGoalsInRadius();

    // Tested again because event handlers run by the watch may have finished the goal as well; the
    // update callback is then not started.
    if (m_Finished)
        return State_Finished;
    RunCallback(ON_UPDATE, true);
    // Reads the flag once more, so a callback that finishes the goal straight away ends it in the
    // same update.
    return m_Finished ? State_Finished : State_Busy;
}

void ScriptGoal::Exit()
{
    // Cleared before ON_EXIT, so the exit callback starts with priority 0.
    m_ScriptPriority = 0.f;
    RunCallback(ON_EXIT, false);
    // Aim and weapon requests are filed under the goal's name hash, which is why the same hash
    // releases them.
    if (m_AutoReleaseAim)
        if (Aimer* aimer = BotAimer())
            aimer->ReleaseAimRequest(GetNameHash());
    if (m_AutoReleaseWpn && m_Client && m_Client->GetWeaponSystem())
        m_Client->GetWeaponSystem()->ReleaseWeaponRequest(GetNameHash());
    if (m_AutoReleaseTracker)
        m_Tracker.Reset();
    ClearFinishCriteria(false);
    // Kills the recorded callback threads and the listed ones. ON_EXIT was started without
    // recording its id, so its callback slot doesn't expose it to this kill.
    KillAllGoalThreads();
    // A goal directly under HighLevel stops the movement when it ends; one nested deeper leaves
    // the path follower running.
    if (GetParent() && GetParent()->GetNameHash() == Utils::MakeHash32("HighLevel"))
        if (FollowPath* follower = PathFollower())
            follower->Stop(true);
}

// The threads are killed even for an inactive goal, since its priority or spawn callback may have
// left one waiting.
void ScriptGoal::InternalExit()
{
    if (IsActive())
        State::InternalExit();
    KillAllGoalThreads();
}

void ScriptGoal::KillAllGoalThreads()
{
    for (ThreadScoper& thread : m_ActiveThread)
        thread.Kill();
    gmMachine* machine = ScriptGoalMachine();
    for (int i = 0; i < m_NumThreads; ++i)
    {
        // The slot is zeroed below even when there is no machine, so a stale id can't be used
        // later.
        if (machine && m_ThreadList[i] != 0)
            machine->KillThread(m_ThreadList[i]);
        m_ThreadList[i] = 0;
    }
    m_NumThreads = 0;
}

void ScriptGoal::OnSpawn()
{
    // Zero makes the callback due at the next GetPriority instead of after the rest of an old
    // delay.
    m_NextGetPriorityUpdate = 0;
    m_ScriptPriority = 0.f;
    m_LastPriority = 0.f;
    // Must come before ON_SPAWN is started, or the new thread would be killed along with the old
    // ones.
    KillAllGoalThreads();
    if (GetCallback(ON_SPAWN) && CanBeSelected() == NoSelectReasonNone)
        RunCallback(ON_SPAWN, true);
}

void ScriptGoal::ProcessEvent(const MessageHelper& message, CallbackParameters&)
{
    // Threads waiting for this message id wake up. The event's parameters are not passed on.
    InternalSignal(gmVariable(message.GetMessageId()));
}

void ScriptGoal::InternalSignal(const gmVariable& value)
{
    gmMachine* machine = ScriptGoalMachine();
    if (!machine)
        return;
    // A slot holding 0 has no thread and is skipped; the list below is treated the same way.
    for (const ThreadScoper& thread : m_ActiveThread)
        if (thread.GetThreadId() != 0)
            machine->Signal(value, thread.GetThreadId(), 0);
    for (int i = 0; i < m_NumThreads; ++i)
        if (m_ThreadList[i] != 0)
            machine->Signal(value, m_ThreadList[i], 0);
}

// Offers the path text to the script, which accepts by returning a non-zero integer. A missing
// callback, a failed start or no integer result by the end of the call counts as a refusal and
// leaves the priorities alone.
bool ScriptGoal::OnPathThrough(const std::string& text)
{
    gmFunctionObject* function = GetCallback(ON_PATH_THROUGH);
    gmMachine* machine = ScriptGoalMachine();
    if (!function || !machine)
        return false;
    gmCall call;
    if (!call.BeginFunction(machine, function, gmVariable(GetScriptObject(machine)), false))
        return false;
    call.AddParamString(text.c_str());
    call.End();
    int result = 0;
    if (!call.GetReturnedInt(result) || result == 0)
        return false;
    // Both values are raised together and stay so until EndPathThrough sets them back to 0.
    m_ScriptPriority = 1.f;
    m_LastPriority = 1.f;
    return true;
}

void ScriptGoal::EndPathThrough()
{
    m_ScriptPriority = 0.f;
    m_LastPriority = 0.f;
}

void ScriptGoal::SetEnable(bool enable, const char* error)
{
    // An active goal leaves through the normal exit before its enabled state changes. The kill
    // that follows also applies when enabling, so no old thread carries over.
    if (!enable && IsActive())
        InternalExit();
    KillAllGoalThreads();
    State::SetEnable(enable, error);
}

void ScriptGoal::SetSelectable(bool selectable)
{
    // The flag is stored inverted, so selectable matches when State_UnSelectable is clear.
    // Returning early spares the running threads when nothing changes.
    if (selectable == !IsUnSelectable())
        return;
    if (!selectable && IsActive())
        InternalExit();
    KillAllGoalThreads();
    SetStateFlag(State_UnSelectable, !selectable);
}

// ---- criteria ------------------------------------------------------------------------

bool ScriptGoal::AddFinishCriteria(const CheckCriteria& criteria)
{
    // The first slot marked NONE is used. When the slots are full the new criterion is refused and
    // none is replaced.
    for (CheckCriteria& slot : m_FinishCriteria)
        if (slot.m_Criteria == CheckCriteria::NONE)
        {
            slot = criteria;
            return true;
        }
    return false;
}

// Exit passes false, so persistent criteria stay in place for the goal's next run.
void ScriptGoal::ClearFinishCriteria(bool clearPersistent)
{
    for (CheckCriteria& slot : m_FinishCriteria)
        if (clearPersistent || !slot.m_Persistent)
            slot = CheckCriteria();
}

// ---- trackers ------------------------------------------------------------------------

bool ScriptGoal::MarkTracker(TrackablePtr& tracker, int category, const MapGoalPtr& goal)
{
    // The old mark is given up before the count is read, so a slot this goal holds itself doesn't
    // stand in the way of marking the same goal again. The tracker stays empty if the new mark
    // fails; the previous one is not restored.
    tracker.Reset();
    if (!goal)
        return false;
    // a team outside 1..4 has no count of its own: it reads 0 users
    const int team = m_Client ? m_Client->GetTeam() : 0;
    if (goal->GetCurrentUsers(category, team) >= goal->GetMaxUsers(category))
        return false;
    tracker.Set(goal, team);
    return true;
}

bool ScriptGoal::MarkInProgress(MapGoalPtr goal)
{
    return MarkTracker(m_Tracker.InProgress, MapGoal::TRACK_INPROGRESS, goal);
}

bool ScriptGoal::MarkInUse(MapGoalPtr goal)
{
    return MarkTracker(m_Tracker.InUse, MapGoal::TRACK_INUSE, goal);
}

// ---- names ------------------------------------------------------------------------------

namespace
{
// Null and empty names both give 0, the value that TextOfHash turns back into an empty text.
uint32_t NameHashOf(const char* name)
{
    return name && *name ? Utils::MakeHash32(name, true) : 0;
}
std::string TextOfHash(uint32_t hash)
{
    return hash ? Utils::HashToString(hash) : std::string();
}
} // namespace

void ScriptGoal::SetParentName(const char* name)
{
    m_ParentNameHash = NameHashOf(name);
}

void ScriptGoal::SetInsertBeforeName(const char* name)
{
    m_InsertBeforeHash = NameHashOf(name);
}

void ScriptGoal::SetInsertAfterName(const char* name)
{
    m_InsertAfterHash = NameHashOf(name);
}

std::string ScriptGoal::GetParentName() const
{
    return TextOfHash(m_ParentNameHash);
}

std::string ScriptGoal::GetInsertBeforeName() const
{
    return TextOfHash(m_InsertBeforeHash);
}

std::string ScriptGoal::GetInsertAfterName() const
{
    return TextOfHash(m_InsertAfterHash);
}

// ---- exceptions, copies, script object ------------------------------------------------------

void ScriptGoal::OnException()
{
    // With a map goal, just that goal is put off, by its serial number, for a random delay between
    // 20 and 50; a fraction of 0.5 gives 35. The script goal then stays enabled for other map
    // goals. Without one, the whole script goal is disabled.
    if (m_MapGoal)
    {
        const float r = static_cast<float>(static_cast<double>(rand()) / 2147483647.0);
        BlackboardDelay(20.f + 30.f * r, m_MapGoal->GetSerialNum());
    }
    else
        SetEnable(false);
    m_Finished = true;
}

// Copies settings, callbacks and watches but not threads or tracker slots, which belong to the
// running original. The copy is created with new and returned as a raw pointer, so the caller has
// to take charge of it.
ScriptGoal* ScriptGoal::Clone()
{
    ScriptGoal* clone = new ScriptGoal(GetName().c_str());
    clone->m_StateFlags = m_StateFlags;
    // The copy has not been entered, so it must not inherit the active mark.
    clone->m_StateFlags.ClearFlag(State_Active);
    clone->m_OnlyClass = m_OnlyClass;
    clone->m_OnlyTeam = m_OnlyTeam;
    clone->m_OnlyRole = m_OnlyRole;
    clone->m_OnlyPowerUp = m_OnlyPowerUp;
    clone->m_OnlyNoPowerUp = m_OnlyNoPowerUp;
    clone->m_OnlyEntFlag = m_OnlyEntFlag;
    clone->m_OnlyNoEntFlag = m_OnlyNoEntFlag;
    clone->m_OnlyWeapon = m_OnlyWeapon;
    clone->m_OnlyTargetClass = m_OnlyTargetClass;
    clone->m_OnlyTargetTeam = m_OnlyTargetTeam;
    clone->m_OnlyTargetWeapon = m_OnlyTargetWeapon;
    clone->m_OnlyTargetPowerUp = m_OnlyTargetPowerUp;
    clone->m_OnlyTargetEntFlag = m_OnlyTargetEntFlag;
    clone->m_OnlyTargetNoPowerUp = m_OnlyTargetNoPowerUp;
    clone->m_OnlyTargetNoEntFlag = m_OnlyTargetNoEntFlag;
    clone->m_LimitCallback.m_LimitTo = m_LimitCallback.m_LimitTo;
    clone->m_LimitCallback.m_NextCallback = m_LimitCallback.m_NextCallback;
    clone->m_LimitCallback.m_Delay = m_LimitCallback.m_Delay;
    clone->m_LimitCallback.m_OnlyWhenActive = m_LimitCallback.m_OnlyWhenActive;
    clone->m_EventTable = m_EventTable;
    clone->m_CommandTable = m_CommandTable;
    clone->m_UpdateRate = m_UpdateRate;
    clone->m_UserName = m_UserName;

    for (int i = 0; i < NUM_CALLBACKS; ++i)
        clone->m_Callbacks[i] = m_Callbacks[i];
    clone->m_DebugString = m_DebugString;
    clone->m_ParentNameHash = m_ParentNameHash;
    clone->m_InsertBeforeHash = m_InsertBeforeHash;
    clone->m_InsertAfterHash = m_InsertAfterHash;
    clone->m_NextGetPriorityUpdate = m_NextGetPriorityUpdate;
    clone->m_NextGetPriorityDelay = m_NextGetPriorityDelay;
    clone->m_AimVector = m_AimVector;
    clone->m_AimWeaponId = m_AimWeaponId;
    clone->m_ScriptAimType = m_ScriptAimType;
    clone->m_ScriptPriority = m_ScriptPriority;
    clone->m_MinRadius = m_MinRadius;
    clone->m_WatchEntities = m_WatchEntities;
    // The set of goals already in the radius comes along too, so those raise no second enter event
    // in the copy.
    clone->m_MapGoalInRadius = m_MapGoalInRadius;
    for (int i = 0; i < MaxFinishCriteria; ++i)
        clone->m_FinishCriteria[i] = m_FinishCriteria[i];
    clone->m_Finished = m_Finished;
    clone->m_AimSignalled = m_AimSignalled;
    clone->m_AutoReleaseAim = m_AutoReleaseAim;
    clone->m_AutoReleaseWpn = m_AutoReleaseWpn;
    clone->m_AutoReleaseTracker = m_AutoReleaseTracker;
    clone->m_AutoFinishOnUnavailable = m_AutoFinishOnUnavailable;
    clone->m_AutoFinishOnNoProgressSlots = m_AutoFinishOnNoProgressSlots;
    clone->m_AutoFinishOnNoUseSlots = m_AutoFinishOnNoUseSlots;
    clone->m_SkipGetPriorityWhenActive = m_SkipGetPriorityWhenActive;
    clone->m_SkipLastWp = m_SkipLastWp;
    clone->m_MapGoal = m_MapGoal;
    clone->m_MapGoalRoute = m_MapGoalRoute;

    gmMachine* machine = ScriptGoalMachine();
    // GetScriptObject creates a missing object, so both sides exist before the table is copied,
    // unless there is no machine or creation fails.
    gmUserObject* own = machine ? GetScriptObject(machine) : nullptr;
    gmUserObject* copy = machine ? clone->GetScriptObject(machine) : nullptr;
    if (own && copy)
        CopyScriptGoalTable(machine, own, copy);
    // the copied limit callback keeps calling with the copy as this
    if (copy && m_LimitCallback.m_LimitTo.Resolve())
        clone->m_LimitCallback.m_This = gmVariable(copy);
    return clone;
}

// The object is made on first use and reused afterwards. Collection is held off until the
// reference is stored, as a new object that nothing refers to yet could be collected. With a null
// machine an existing object is still returned.
gmUserObject* ScriptGoal::GetScriptObject(gmMachine* machine)
{
    if (!m_ScriptObject.Resolve() && machine)
    {
        DisableGCInScope gcOff(machine);
        if (gmUserObject* object = WrapScriptGoal(machine, this))
            m_ScriptObject.Set(object, machine);
    }
    return m_ScriptObject.Resolve();
}

gmStringObject* ScriptGoal::GetDebugStringObject() const
{
    return m_DebugString.Resolve();
}

void ScriptGoal::SetDebugString(gmStringObject* text, gmMachine* machine)
{
    m_DebugString.Set(text, machine);
}

void ScriptGoal::GetDebugString(std::ostream& out) const
{
    // The script's own text wins over the map goal's name; with neither, nothing is written.
    if (gmStringObject* text = m_DebugString.Resolve())
        out << text->GetString();
    else if (m_MapGoal)
        out << m_MapGoal->GetName();
}

// ---- the bot's parts --------------------------------------------------------------------------

FollowPath* ScriptGoal::PathFollower() const
{
    // Searched afresh by name on each call, so no pointer to another state is kept. The result is
    // null without a client or root, or when the found state has another type, and callers must
    // test it.
    State* root = m_Client ? m_Client->GetStateRoot() : nullptr;
    return root ? dynamic_cast<FollowPath*>(root->FindStateRecurse(Utils::MakeHash32("FollowPath")))
                : nullptr;
}

Aimer* ScriptGoal::BotAimer() const
{
    State* root = m_Client ? m_Client->GetStateRoot() : nullptr;
    return root ? dynamic_cast<Aimer*>(root->FindStateRecurse(Utils::MakeHash32("Aimer")))
                : nullptr;
}

// ---- movement -------------------------------------------------------------------------------

bool ScriptGoal::Goto(const Vector3f& position, const MoveOptions& options)
{
    // Radius and source thread are stored before the follower is asked, so that a path result
    // arriving during the call already finds the right thread to signal.
    m_MinRadius = options.Radius;
    SetSourceThread(options.ThreadId);
    m_SkipLastWp = false;
    FollowPath* follower = PathFollower();
    return follower && follower->Goto(this, position, options.Radius, options.Mode, false);
}

bool ScriptGoal::Goto(const std::vector<Vector3f>& positions, const MoveOptions& options)
{
    m_MinRadius = options.Radius;
    SetSourceThread(options.ThreadId);
    m_SkipLastWp = false;
    FollowPath* follower = PathFollower();
    return follower && follower->Goto(this, positions, options.Radius, options.Mode, false);
}

bool ScriptGoal::GotoRandom(const MoveOptions& options)
{
    m_MinRadius = options.Radius;
    SetSourceThread(options.ThreadId);
    m_SkipLastWp = false;
    PathPlannerBase* planner = NavigationManager::GetInstance()->GetCurrentPathPlanner();
    if (!planner || !m_Client)
        return false;
    // The bot's team flag goes in as navigation flags, so the planner can take the team into
    // account when it chooses.
    const Vector3f destination = planner->GetRandomDestination(
        m_Client, m_Client->GetPosition(), static_cast<NavFlags>(m_Client->GetTeamFlag()));
    return Goto(destination, options);
}

bool ScriptGoal::RouteTo(MapGoalPtr goal, const MoveOptions& options)
{
    m_MinRadius = options.Radius;
    SetSourceThread(options.ThreadId);
    if (!goal)
        return false;
    // No position is handed over here. The destinations come from GetNextDestination, which reads
    // m_MapGoalRoute and m_MinRadius, so both must be set before the follower starts.
    m_MapGoalRoute = goal;
    FollowPath* follower = PathFollower();
    return follower && follower->Goto(this, options.Mode, m_SkipLastWp);
}

void ScriptGoal::Stop()
{
    if (FollowPath* follower = PathFollower())
        follower->Stop(false);
}

bool ScriptGoal::GetNextDestination(DestinationVector& destinations, bool& final,
                                    bool& skipLastPoint)
{
    skipLastPoint = m_SkipLastWp;
    // A true result from RouteTo is a leg on the way, hence the negation. A bot standing at the
    // start of a route gets that route's end with final false; once no route matches, it gets the
    // goal's use points with final true. Without a route goal, final is true and nothing is added.
    final = !(m_MapGoalRoute && m_MapGoalRoute->RouteTo(m_Client, destinations, m_MinRadius));
    return true;
}

void ScriptGoal::SignalPathResult(int value)
{
    gmMachine* machine = ScriptGoalMachine();
    if (!machine)
        return;
    // The thread that asked for the movement gets the result. If none was named, a live update
    // callback gets it, and otherwise the result is dropped.
    if (GetSourceThread() != 0)
        machine->Signal(gmVariable(value), GetSourceThread(), 0);
    else if (ThreadAlive(ON_UPDATE))
        machine->Signal(gmVariable(value), m_ActiveThread[ON_UPDATE].GetThreadId(), 0);
}

void ScriptGoal::OnPathSucceeded()
{
    FollowPathUser::OnPathSucceeded();
    SignalPathResult(PATH_SUCCESS);
}

void ScriptGoal::OnPathFailed(FailType how)
{
    m_PathFailureDetails.m_Time = IGame::GetTime();
    FollowPathUser::OnPathFailed(how);
    // The bot's own position and waypoint 0 are the defaults, which stay when the follower has no
    // current path point.
    const Vector3f own = m_Client ? m_Client->GetPosition() : Vector3f::ZERO;
    m_PathFailureDetails.m_Position = own;
    m_PathFailureDetails.m_Target = own;
    m_PathFailureDetails.m_Waypoint = 0;
    FollowPath* follower = PathFollower();
    Path::PathPoint point;
    if (follower && follower->GetCurrentPath().GetNumPts() > 0 &&
        follower->GetCurrentPath().GetCurrentPt(point))
    {
        m_PathFailureDetails.m_Target = point.m_Pt;
        m_PathFailureDetails.m_Waypoint = point.m_NavId;
    }
    // Sent last, so that the failure details are complete by the time the waiting script thread
    // reads them.
    SignalPathResult(PATH_FAILED);
}

// ---- aiming -----------------------------------------------------------------------------------

bool ScriptGoal::AddScriptAimRequest(Priority::ePriority priority, Aimer::AimType type,
                                     const Vector3f& vector)
{
    // Type and vector are stored before the request is filed because GetAimPosition reads them. A
    // move-direction request needs no position from this goal, so it passes just the priority and
    // name hash.
    m_ScriptAimType = type;
    m_AimVector = vector;
    Aimer* aimer = BotAimer();
    if (!aimer)
        return false;
    if (type == Aimer::MoveDirection)
        return aimer->AddAimMoveDirRequest(priority, GetNameHash());
    return aimer->AddAimRequest(priority, this, GetNameHash());
}

bool ScriptGoal::GetAimPosition(Vector3f& out)
{
    // A weapon id takes precedence over the script's vector. The aim point then comes from the
    // weapon and the current target record, and the call fails if either is missing.
    if (m_AimWeaponId != 0)
    {
        if (!m_Client)
            return false;
        WeaponTarget target;
        AiState::WeaponSystem* weapons = m_Client->GetWeaponSystem();
        WeaponPtr weapon = weapons ? weapons->GetWeapon(m_AimWeaponId) : WeaponPtr();
        if (!weapon || !WeaponTargeting::CurrentRecord(*m_Client, target))
            return false;
        out = weapon->GetAimPoint(Primary, target);
        return true;
    }
    out = m_AimVector;
    // For WorldFacing the vector is a direction, turned here into a point 512 units from the eyes:
    // eyes at (100, 0, 64) facing (0, 1, 0) give (100, 512, 64). Without a client the raw vector
    // is returned.
    if (m_ScriptAimType == Aimer::WorldFacing && m_Client)
        out = m_Client->GetEyePosition() + m_AimVector * 512.f;
    return true;
}

void ScriptGoal::OnTarget()
{
    // The flag keeps the success from being signalled again on later calls. Without a live update
    // thread it stays unset, so the signal can still go out once such a thread exists.
    if (m_AimSignalled || !ThreadAlive(ON_UPDATE))
        return;
    if (gmMachine* machine = ScriptGoalMachine())
        machine->Signal(gmVariable(static_cast<int>(AIM_SUCCESS)),
                        m_ActiveThread[ON_UPDATE].GetThreadId(), 0);
    InternalSignal(gmVariable(static_cast<int>(AIM_SUCCESS)));
    m_AimSignalled = true;
}

// ---- watches ----------------------------------------------------------------------------------

void ScriptGoal::WatchForMapGoalsInRadius(const GoalManager::Query& query, const GameEntity& entity,
                                          float radius)
{
    m_MapGoalInRadius.m_Query = query;
    m_MapGoalInRadius.m_PositionEnt = entity;
    m_MapGoalInRadius.m_Radius = radius;
    // Emptying the set makes goals that are already inside raise an enter event at the next
    // update.
    m_MapGoalInRadius.m_InRadius.clear();
}

void ScriptGoal::ClearWatchForMapGoalsInRadius()
{
    m_MapGoalInRadius.m_PositionEnt = GameEntity();
    m_MapGoalInRadius.m_Radius = 0.f;
    m_MapGoalInRadius.m_Query = GoalManager::Query(0, nullptr);
    m_MapGoalInRadius.m_InRadius.clear();
}

void ScriptGoal::RaiseMapGoalEvent(int messageId, const MapGoalPtr& goal)
{
    gmMachine* machine = ScriptGoalMachine();
    if (!machine)
        return;
    // Collection is held off while the parameters refer to the goal's script object, which may
    // have just been created.
    DisableGCInScope gcOff(machine);
    CallbackParameters params(messageId, machine);
    params.AddUserObj("goal", goal->GetScriptObject(machine));
    InternalProcessEvent(MessageHelper(messageId), params);
}

// Compares the goals found now with those remembered from the last update. If A and B were inside
// and the query now finds B and C, A raises a leave event, then C raises an enter event, and B
// stays silent.
void ScriptGoal::UpdateMapGoalsInRadius()
{
    WatchForMapGoal& watch = m_MapGoalInRadius;
    if (watch.m_PositionEnt.GetIndex() < 0 || !watch.m_PositionEnt.IsValid())
        return;
    Vector3f centre;
    // Losing the entity ends the watch at once; goals still remembered as inside raise no leave
    // events.
    if (!EngineFuncs::EntityPosition(watch.m_PositionEnt, centre))
    {
        watch.m_PositionEnt = GameEntity();
        return;
    }
    watch.m_Query.CheckInRadius(centre, watch.m_Radius);
    GoalManager::GetInstance()->GetGoals(watch.m_Query);
    const std::vector<MapGoalPtr>& found = watch.m_Query.m_List;

    // Collected first, since erasing from the set while iterating over it would invalidate the
    // iterator.
    std::vector<MapGoalPtr> left;
    for (const MapGoalPtr& goal : watch.m_InRadius)
        if (std::find(found.begin(), found.end(), goal) == found.end())
            left.push_back(goal);
    for (const MapGoalPtr& goal : left)
    {
        watch.m_InRadius.erase(goal);
        RaiseMapGoalEvent(MESSAGE_MG_LEAVE_RADIUS, goal);
    }
    // A copy is needed because found refers to the watch's own list, which an event handler can
    // change by setting or clearing the watch.
    const std::vector<MapGoalPtr> result = found;
    // The insert reports whether the goal was new to the set, so goals already inside raise
    // nothing.
    for (const MapGoalPtr& goal : result)
        if (goal && watch.m_InRadius.insert(goal).second)
            RaiseMapGoalEvent(MESSAGE_MG_ENTER_RADIUS, goal);
}

void ScriptGoal::WatchForEntityCategory(float radius, const BitFlag32& category,
                                        int customTraceMask)
{
    m_WatchEntities.m_Radius = radius;
    m_WatchEntities.m_Category = category;
    m_WatchEntities.m_CustomTrace = customTraceMask;
    // Forgetting the known entities makes those already near count as entering again.
    for (KnownEnt& entry : m_WatchEntities.m_Entry)
        entry = KnownEnt();
    if (m_pfnAddSensorCategory)
        m_pfnAddSensorCategory(category);
}

// The entity is taken by value, so the address put in the message stays valid during the call even
// if the watch entry changes.
void ScriptGoal::RaiseEntityEvent(int messageId, GameEntity entity)
{
    if (m_Client)
        m_Client->ProcessEventImpl(MessageHelper(messageId, &entity, sizeof(entity)),
                                   GetNameHash());
}

void ScriptGoal::UpdateEntityInRadius()
{
    WatchEntity& watch = m_WatchEntities;
    if (watch.m_Category.m_Flags == 0 || watch.m_Radius <= 0.f || !m_Client)
        return;
    if (!IsActive() && !CheckStateFlag(State_AlwaysRecieveEvents))
        return;
    SensoryMemory* memory = SensoryMemory::Of(m_Client);
    if (!memory)
        return;
    // This time stamps the whole pass: entities seen now receive it, and an entry with a different
    // stamp at the end has left.
    const int now = IGame::GetTime();
    RecordHandle handles[SensoryMemory::NumRecords];
    const int count = memory->FindEntityByCategoryInRadius(watch.m_Radius, watch.m_Category,
                                                           handles, SensoryMemory::NumRecords);
    for (int i = 0; i < count; ++i)
    {
        MemoryRecord* record = memory->GetMemoryRecord(handles[i]);
        if (!record)
            continue;
        // The trace is made only for a non-zero mask. An entity that fails it is not stamped, so
        // losing sight of it counts as leaving the radius.
        if (watch.m_CustomTrace && !memory->HasLineOfSightTo(*record, watch.m_CustomTrace))
            continue;
        const GameEntity entity = record->GetEntity();
        KnownEnt* known = nullptr;
        KnownEnt* free = nullptr;
        // The whole table is searched because a free entry can come before the one that knows this
        // entity; stopping at the free one would record it twice.
        for (KnownEnt& entry : watch.m_Entry)
        {
            if (!entry.IsFree() && entry.m_Ent == entity)
                known = &entry;
            else if (!free && entry.IsFree())
                free = &entry;
        }
        if (known)
            known->m_TimeStamp = now;
        else if (free)
        {
            // a 65th entity waits for a free entry, without an event
            free->m_Ent = entity;
            free->m_TimeStamp = now;
            RaiseEntityEvent(MESSAGE_ENT_ENTER_RADIUS, entity);
        }
    }
    // An entity last seen at 1000 and missing at 1050 still carries 1000, so it is reported as
    // gone.
    for (KnownEnt& entry : watch.m_Entry)
        if (!entry.IsFree() && entry.m_TimeStamp != now)
        {
            // The entity is copied out and its entry freed before the event goes out, so a handler
            // that changes the watch doesn't affect what is reported.
            const GameEntity gone = entry.m_Ent;
            entry = KnownEnt();
            RaiseEntityEvent(MESSAGE_ENT_LEAVE_RADIUS, gone);
        }
}
} // namespace AiState
