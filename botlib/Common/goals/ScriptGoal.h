// A leaf of a bot's behaviour tree whose decisions are made by goal-script
// callbacks: it turns the state operations into script threads, moves the bot
// along paths, aims, watches map goals and entities, and finishes on criteria
// or when its map goal can no longer be used.
#pragma once

#include "Aimer.h"
#include "Criteria.h"
#include "FollowPath.h"
#include "GoalManager.h"
#include "MapGoal.h"
#include "ScriptManager.h"
#include "StateMachine.h"

#include "gmGCRoot.h"
#include "gmVariable.h"

#include <cstdint>
#include <memory>
#include <ostream>
#include <set>
#include <vector>

class gmMachine;
class gmFunctionObject;
class gmStringObject;
class gmTableObject;
class gmUserObject;
class gmThread;

namespace AiState
{
// the options of one movement request
struct MoveOptions
{
    float Radius = 32.f;
    int ThreadId = 0;
    Client::MoveMode Mode = Client::Run;

    // "MoveMode" 1 walks, anything else runs; "Radius" only as a float
    void FromTable(gmMachine* machine, gmTableObject* table);
};

class ScriptGoal : public StateChild, public FollowPathUser, public AimerUser
{
  public:
    enum FunctionCallback
    {
        ON_INIT = 0,
        ON_SPAWN,
        ON_GETPRIORITY,
        ON_ENTER,
        ON_EXIT,
        ON_UPDATE,
        ON_PATH_THROUGH,
        NUM_CALLBACKS
    };
    // values the goal signals to its script threads
    enum
    {
        PATH_SUCCESS = 30,
        PATH_FAILED = 31,
        AIM_SUCCESS = 32
    };
    enum
    {
        MaxFinishCriteria = 8,
        MaxEntities = 64
    };

    struct PathFailureDetails
    {
        Vector3f m_Position = Vector3f::ZERO;
        Vector3f m_Target = Vector3f::ZERO;
        int m_Waypoint = 0;
        int m_Time = 0;
    };

    struct KnownEnt
    {
        GameEntity m_Ent;
        int m_TimeStamp = 0;
        bool IsFree() const { return m_Ent.GetIndex() < 0 || !m_Ent.IsValid(); }
    };
    // sensed entities of some categories within a radius of the bot
    struct WatchEntity
    {
        float m_Radius = 0.f;
        BitFlag32 m_Category;
        int m_CustomTrace = 0;
        KnownEnt m_Entry[MaxEntities];
    };
    // map goals of a query within a radius of an entity
    struct WatchForMapGoal
    {
        GameEntity m_PositionEnt;
        float m_Radius = 0.f;
        std::set<MapGoalPtr> m_InRadius;
        GoalManager::Query m_Query;
    };

    // the game's hook for categories a goal starts to watch, or null
    typedef void (*pfnAddSensorCategory)(BitFlag32 category);
    static pfnAddSensorCategory m_pfnAddSensorCategory;

    explicit ScriptGoal(const char* name);
    ~ScriptGoal() override;

    // ---- State ----
    float GetPriority() override;
    bool OnPathThrough(const std::string& text) override;
    void EndPathThrough() override;
    void Enter() override;
    void Exit() override;
    StateStatus Update(float dt) override;
    void ProcessEvent(const MessageHelper& message, CallbackParameters& params) override;
    void SetSelectable(bool selectable) override;
    void SetEnable(bool enable, const char* error = nullptr) override;
    gmUserObject* GetScriptObject(gmMachine* machine) override;
    void OnSpawn() override;
    MapGoalPtr GetMapGoalPtr() const override { return m_MapGoal; }
    void InternalExit() override;
    void InternalSignal(const gmVariable& value) override;
    bool IsScriptGoal() const override { return true; }

    // ---- callbacks ----
    gmFunctionObject* GetCallback(FunctionCallback cb) const;
    void SetCallback(FunctionCallback cb, gmFunctionObject* function, gmMachine* machine);
    void RunCallback(FunctionCallback cb, bool whenNotActive);
    bool OnInit(gmMachine* machine);

    // ---- priority ----
    float GetScriptPriority() const { return m_ScriptPriority; }
    void SetScriptPriority(float priority) { m_ScriptPriority = priority; }
    int GetGetPriorityDelay() const { return m_NextGetPriorityDelay; }
    void SetGetPriorityDelay(int ms) { m_NextGetPriorityDelay = ms; }
    void DelayGetPriority(int ms);
    bool SkipGetPriorityWhenActive() const { return m_SkipGetPriorityWhenActive; }
    void SkipGetPriorityWhenActive(bool on) { m_SkipGetPriorityWhenActive = on; }

    void SetFinished() { m_Finished = true; }
    bool IsFinished() const { return m_Finished; }

    // ---- automatic behaviour switches ----
    void AutoReleaseAim(bool on) { m_AutoReleaseAim = on; }
    bool AutoReleaseAim() const { return m_AutoReleaseAim; }
    void AutoReleaseWeapon(bool on) { m_AutoReleaseWpn = on; }
    bool AutoReleaseWeapon() const { return m_AutoReleaseWpn; }
    void AutoReleaseTracker(bool on) { m_AutoReleaseTracker = on; }
    bool AutoReleaseTracker() const { return m_AutoReleaseTracker; }
    void AutoFinishOnUnAvailable(bool on) { m_AutoFinishOnUnavailable = on; }
    bool AutoFinishOnUnAvailable() const { return m_AutoFinishOnUnavailable; }
    void AutoFinishOnNoProgressSlots(bool on) { m_AutoFinishOnNoProgressSlots = on; }
    bool AutoFinishOnNoProgressSlots() const { return m_AutoFinishOnNoProgressSlots; }
    void AutoFinishOnNoUseSlots(bool on) { m_AutoFinishOnNoUseSlots = on; }
    bool AutoFinishOnNoUseSlots() const { return m_AutoFinishOnNoUseSlots; }

    // ---- finish criteria ----
    bool AddFinishCriteria(const CheckCriteria& criteria);
    void ClearFinishCriteria(bool clearPersistent);
    const CheckCriteria& GetFinishCriteria(int index) const { return m_FinishCriteria[index]; }

    // ---- map goals ----
    const MapGoalPtr& GetMapGoal() const { return m_MapGoal; }
    void SetMapGoal(const MapGoalPtr& goal) { m_MapGoal = goal; }
    bool MarkInProgress(MapGoalPtr goal);
    bool MarkInUse(MapGoalPtr goal);
    Trackers& GetTrackers() { return m_Tracker; }

    // ---- insertion names ----
    void SetParentName(const char* name);
    void SetInsertBeforeName(const char* name);
    void SetInsertAfterName(const char* name);
    std::string GetParentName() const;
    std::string GetInsertBeforeName() const;
    std::string GetInsertAfterName() const;
    uint32_t GetParentNameHash() const { return m_ParentNameHash; }
    uint32_t GetInsertBeforeHash() const { return m_InsertBeforeHash; }
    uint32_t GetInsertAfterHash() const { return m_InsertAfterHash; }

    void Signal(const gmVariable& value) { InternalSignal(value); }
    void KillAllGoalThreads();
    void OnException();
    ScriptGoal* Clone();
    void GetDebugString(std::ostream& out) const;
    gmStringObject* GetDebugStringObject() const;
    void SetDebugString(gmStringObject* text, gmMachine* machine);
    void SetProfilerZone(const std::string&) {}

    // ---- movement ----
    bool Goto(const Vector3f& position, const MoveOptions& options);
    bool Goto(const std::vector<Vector3f>& positions, const MoveOptions& options);
    bool GotoRandom(const MoveOptions& options);
    bool RouteTo(MapGoalPtr goal, const MoveOptions& options);
    void Stop();
    bool GetNextDestination(DestinationVector& destinations, bool& final,
                            bool& skipLastPoint) override;
    void OnPathSucceeded() override;
    void OnPathFailed(FailType how) override;
    const PathFailureDetails& GetPathFailureDetails() const { return m_PathFailureDetails; }

    // ---- aiming ----
    bool AddScriptAimRequest(Priority::ePriority priority, Aimer::AimType type,
                             const Vector3f& vector);
    bool GetAimPosition(Vector3f& out) override;
    void OnTarget() override;
    const Vector3f& GetAimVector() const { return m_AimVector; }
    // a new aim vector lets the goal signal the arrival again
    void SetAimVector(const Vector3f& vector)
    {
        m_AimVector = vector;
        m_AimSignalled = false;
    }
    int GetAimWeaponId() const { return m_AimWeaponId; }
    void SetAimWeaponId(int weaponId) { m_AimWeaponId = weaponId; }

    // ---- watches ----
    void WatchForMapGoalsInRadius(const GoalManager::Query& query, const GameEntity& entity,
                                  float radius);
    void ClearWatchForMapGoalsInRadius();
    void UpdateMapGoalsInRadius();
    void WatchForEntityCategory(float radius, const BitFlag32& category, int customTraceMask);
    void UpdateEntityInRadius();
    const WatchEntity& GetEntityWatch() const { return m_WatchEntities; }
    const WatchForMapGoal& GetMapGoalWatch() const { return m_MapGoalInRadius; }

    // the id of the thread a callback runs in, 0 when none
    int GetCallbackThread(FunctionCallback cb) const;
    // the bot's parts this goal works with, or null
    FollowPath* PathFollower() const;
    Aimer* BotAimer() const;

    PathFailureDetails m_PathFailureDetails;
    Vector3f m_AimVector = Vector3f::ZERO;
    int m_AimWeaponId = 0;
    Aimer::AimType m_ScriptAimType = Aimer::MoveDirection;
    float m_ScriptPriority = 0.f;
    float m_MinRadius = 0.f;
    gmGCRoot<gmFunctionObject> m_Callbacks[NUM_CALLBACKS];
    ThreadScoper m_ActiveThread[NUM_CALLBACKS];
    gmGCRoot<gmStringObject> m_DebugString;
    uint32_t m_ParentNameHash = 0;
    uint32_t m_InsertBeforeHash = 0;
    uint32_t m_InsertAfterHash = 0;
    int m_NextGetPriorityUpdate = 0;
    int m_NextGetPriorityDelay = 0;
    WatchEntity m_WatchEntities;
    WatchForMapGoal m_MapGoalInRadius;
    CheckCriteria m_FinishCriteria[MaxFinishCriteria];

    bool m_Finished = false;
    bool m_AimSignalled = false;
    bool m_AutoReleaseAim = true;
    bool m_AutoReleaseWpn = true;
    bool m_AutoReleaseTracker = true;
    bool m_AutoFinishOnUnavailable = true;
    bool m_AutoFinishOnNoProgressSlots = true;
    bool m_AutoFinishOnNoUseSlots = true;
    bool m_SkipGetPriorityWhenActive = false;
    bool m_SkipLastWp = false;

    MapGoalPtr m_MapGoal;
    MapGoalPtr m_MapGoalRoute;
    Trackers m_Tracker;

    // the state's selection limits and thread list, for the script type
    BitFlag32& OnlyClass() { return m_OnlyClass; }
    BitFlag32& OnlyTeam() { return m_OnlyTeam; }
    BitFlag32& OnlyRole() { return m_OnlyRole; }
    BitFlag64& OnlyPowerUp() { return m_OnlyPowerUp; }
    BitFlag64& OnlyNoPowerUp() { return m_OnlyNoPowerUp; }
    BitFlag64& OnlyEntFlag() { return m_OnlyEntFlag; }
    BitFlag64& OnlyNoEntFlag() { return m_OnlyNoEntFlag; }
    gmTableObject* GetEventTable() const { return m_EventTable.Resolve(); }
    gmTableObject* GetCommandTable() const { return m_CommandTable.Resolve(); }

  private:
    bool MarkTracker(TrackablePtr& tracker, int category, const MapGoalPtr& goal);
    bool MapGoalUnusable() const;
    bool ThreadAlive(FunctionCallback cb) const;
    void SignalPathResult(int value);
    void RaiseEntityEvent(int messageId, GameEntity entity);
    void RaiseMapGoalEvent(int messageId, const MapGoalPtr& goal);

    gmGCRoot<gmUserObject> m_ScriptObject;
};
} // namespace AiState

typedef std::shared_ptr<AiState::ScriptGoal> ScriptGoalPtr;

// the goal a script value stands for, or null
AiState::ScriptGoal* ScriptGoalOf(gmMachine* machine, const gmVariable& value);
// registers the script type "Goal"
void BindGoalScriptType(gmMachine* machine);
// the goal's script object, which the native side keeps owning
gmUserObject* WrapScriptGoal(gmMachine* machine, AiState::ScriptGoal* goal);
// scripts that still hold the object see a goal that is gone
void ClearScriptGoalObject(gmUserObject* object);
// the copy's own table becomes a duplicate of the original's
void CopyScriptGoalTable(gmMachine* machine, gmUserObject* from, gmUserObject* to);
// a goal script thread raised an exception: its goal reacts. The goal is this of the failing
// function, else this of the function that the thread was started with (a function called
// without an object, as in a recursion, has another this), else that of the goal callback
// that the thread was started from (gmMachine::GetFamilyRoot)
void NotifyScriptGoalException(gmMachine* machine, const gmThread& thread);

// the goals the goal scripts made
extern std::vector<ScriptGoalPtr> g_ScriptGoalList;
