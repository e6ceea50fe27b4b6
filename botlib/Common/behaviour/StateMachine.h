// A bot's behaviour tree: the State node with its selection limits, script
// hooks (event and command tables, limit callback, owned script threads) and
// the composite kinds that decide which children run.
#pragma once

#include "BotTypes.h"
#include "EventReciever.h"

#include "gmGCRoot.h"
#include "gmVariable.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Declares a tree of nodes joined by raw parent, first-child, sibling and root pointers, each node
// with its own flags, timing, limit masks and list of script thread ids. UpdateState is where the
// kinds differ: a leaf forwards it to its own Update, while the three composites override it to
// run children. A node's GetPriority is what a composite weighs when it picks among them. Two of
// the composites also remember the chosen child by raw pointer, so removing a child from the tree
// must never leave that pointer behind.
class Client;
class MapGoal;
typedef std::shared_ptr<MapGoal> MapGoalPtr;
class gmMachine;
class gmTableObject;
class gmUserObject;
class gmFunctionObject;
typedef std::vector<std::string> StringVector;

// weapon ids 0..127
struct BitFlag128
{
    // Ids 0 to 63 live in m_Lo and ids 64 to 127 in m_Hi, each at bit id & 63.
    obuint64 m_Lo = 0;
    obuint64 m_Hi = 0;
    bool AnyFlagSet() const { return m_Lo || m_Hi; }
    bool CheckFlag(int id) const
    {
        // The word is picked before the range is tested, which does no harm because the test below
        // comes first in its expression and a bad id yields false. Id 70 reads m_Hi at bit 6,
        // since 70 & 63 is 6.
        const obuint64 word = id < 64 ? m_Lo : m_Hi;
        return id >= 0 && id < 128 && ((word >> (id & 63)) & 1u);
    }
    void SetFlag(int id)
    {
        // Ids outside 0 to 127 are ignored. The one being shifted must be 64 bits wide, as
        // shifting a plain int by up to 63 places would be undefined.
        if (id >= 0 && id < 128)
            (id < 64 ? m_Lo : m_Hi) |= obuint64(1) << (id & 63);
    }
};

class State
{
  public:
    enum StateStatus
    {
        State_Busy = 0,
        State_Finished = 1
    };
    // The values are bit positions within m_StateFlags, not masks, so they cannot be combined with
    // a bitwise or. State_ScriptGoal, for example, is bit 10, and State_Active at 0 is a real bit
    // rather than "no flag". Inserting an entry in the middle shifts the positions of those after
    // it.
    enum StateFlags
    {
        State_Active = 0,
        State_UserDisabled,
        State_UnSelectable,
        State_DebugDraw,
        State_DebugDontRender,
        State_DebugExpanded,
        State_DebugExpandOnActive,
        State_AlwaysRecieveEvents,
        State_AlwaysRecieveSignals,
        State_DontAutoAdd,
        State_ScriptGoal
    };
    // Zero means that nothing stands in the way and each other value names the limit that refused,
    // so a result used as a condition is true when the state is refused.
    enum noSelectReason_t
    {
        NoSelectReasonNone = 0,
        NoSelectReason_OnlyClass,
        NoSelectReason_OnlyTeam,
        NoSelectReason_OnlyPowerup,
        NoSelectReason_OnlyNoPowerup,
        NoSelectReason_OnlyEntFlag,
        NoSelectReason_OnlyNoEntFlag,
        NoSelectReason_OnlyRole,
        NoSelectReason_OnlyWeapon,
        NoSelectReason_OnlyWeaponNoAmmo,
        NoSelectReason_OnlyTarget,
        NoSelectReason_OnlyTargetClass,
        NoSelectReason_OnlyTargetTeam,
        NoSelectReason_OnlyTargetWeapon,
        NoSelectReason_OnlyTargetPowerup,
        NoSelectReason_OnlyTargetNoPowerup,
        NoSelectReason_OnlyTargetEntFlag,
        NoSelectReason_OnlyTargetNoEntFlag,
        NoSelectReason_LimitCallback
    };
    enum DebugIcon
    {
        Ico_Default = 0,
        Ico_Warning,
        Ico_Error
    };
    enum
    {
        // Sizes the array held inside each State, so raising it makes every node of every tree
        // larger.
        MaxThreads = 128
    };

    struct LimitToCallback
    {
        // A garbage collector root: the script function cannot be collected while this holds it,
        // even if the script drops its own reference.
        gmGCRoot<gmFunctionObject> m_LimitTo;
        int m_NextCallback = 0;
        int m_Delay = 0;
        gmVariable m_This;
        bool m_OnlyWhenActive = false;
        bool m_Result = false;
    };

    // The weapon and target limits, read through the bot's weapon system,
    // targeting and sensory memory; installed by default, replaceable by a test.
    typedef noSelectReason_t (*LimitCheck)(const State& state, Client& client);
    // Both pointers are static, so replacing one changes the check for the states of all bots at
    // once. A replacement used in a test has to be put back afterwards.
    static LimitCheck s_WeaponLimitCheck;
    static LimitCheck s_TargetLimitCheck;
    // a carried weapon of the limit with ammunition in every fire mode needing it
    static noSelectReason_t CheckWeaponLimit(const State& state, Client& client);
    // the current target's record against the target masks; bit 0 of the
    // target class mask admits a bot without a target
    static noSelectReason_t CheckTargetLimit(const State& state, Client& client);

    explicit State(const char* name, float updateDelay = 0.f);
    virtual ~State();
    // Copying is forbidden because a copy would share the raw tree links and thread ids of the
    // original, and two nodes would then claim the same children.
    State(const State&) = delete;
    State& operator=(const State&) = delete;

    // ---- overridables ----
    virtual float GetPriority() { return 1.f; }
    virtual bool OnPathThrough(const std::string&) { return false; }
    virtual void EndPathThrough() {}
    // Null unless a kind overrides it, so callers walking down the active branch have to stop at
    // null.
    virtual State* GetActiveState() const { return nullptr; }
    virtual void Initialize() {}
    virtual void Enter() {}
    virtual void Exit() {}
    // The default reports busy, so a leaf that does not override this never finishes of its own
    // accord.
    virtual StateStatus Update(float) { return State_Busy; }
    virtual void ProcessEvent(const MessageHelper&, CallbackParameters&) {}
    // The one pure virtual member: a new kind of node has to decide here whether it does its own
    // work or updates its children.
    virtual StateStatus UpdateState(float dt) = 0;
    virtual void SetSelectable(bool selectable);
    virtual void SetEnable(bool enable, const char* error = nullptr);
    virtual gmUserObject* GetScriptObject(gmMachine*) { return nullptr; }
    virtual void OnSpawn();
    // draws the state's debug shapes; called after each update while
    // State_DebugDraw is set
    virtual void RenderDebug() {}
    virtual MapGoalPtr GetMapGoalPtr() const { return MapGoalPtr(); }
    virtual void InternalParentExit() {}
    virtual void InternalSignal(const gmVariable&) {}
    virtual bool IsScriptGoal() const { return false; }

    // ---- names ----
    void SetName(const char* name);
    std::string GetName() const;
    uint32_t GetNameHash() const { return m_NameHash; }

    // ---- the tree ----
    void AppendState(State* state);
    void PrependState(State* state);
    bool AppendTo(const char* name, State* state);
    bool AppendTo(uint32_t nameHash, State* state);
    bool PrependTo(const char* name, State* state);
    bool PrependTo(uint32_t nameHash, State* state);
    bool InsertBefore(const char* name, State* state);
    bool InsertBefore(uint32_t nameHash, State* state);
    bool InsertAfter(const char* name, State* state);
    bool InsertAfter(uint32_t nameHash, State* state);
    // the replaced state unlinked, or the given one when the name is not found
    State* ReplaceState(const char* name, State* state);
    // the named state exited and unlinked for the caller to delete; null when
    // not found or when it is one of the protected states
    State* RemoveState(const char* name);
    State* FindState(const char* name);
    State* FindState(uint32_t nameHash);
    // The hash has to come from Utils::MakeHash32 on the name, as in SteeringSystem::Of and
    // TargetingSystem::Of. Those callers pass the result straight to dynamic_cast, which turns
    // both null and a node of another type into null.
    State* FindStateRecurse(uint32_t nameHash);
    void FixRoot();
    void SetClient(Client* client);
    void InitializeStates();
    void DeleteGoalScripts();
    // Returns a list built for the caller, so the sibling links may change while it is being
    // walked. The pointers in it do not keep the states alive.
    std::vector<State*> GetChildren() const;
    State* GetParent() const { return m_Parent; }
    State* GetRootState() const { return m_Root; }
    State* GetFirstChild() const { return m_FirstChild; }
    State* GetSibling() const { return m_Sibling; }
    Client* GetClient() const { return m_Client; }

    // ---- frame and selection ----
    void RootUpdate();
    float InternalGetPriority();
    // Returns the reason for refusal, not a yes or no: compare it with NoSelectReasonNone instead
    // of testing it as a bool.
    noSelectReason_t CanBeSelected();
    void InternalEnter();
    // Virtual, unlike InternalEnter, so ExitAll reaches the override of the node's actual type.
    virtual void InternalExit();
    StateStatus InternalUpdateState();
    void ExitAll() { InternalExit(); }

    bool IsActive() const { return m_StateFlags.CheckFlag(State_Active); }
    bool IsUserDisabled() const { return m_StateFlags.CheckFlag(State_UserDisabled); }
    bool IsUnSelectable() const { return m_StateFlags.CheckFlag(State_UnSelectable); }
    void SetStateFlag(int bit, bool on);
    bool CheckStateFlag(int bit) const { return m_StateFlags.CheckFlag(bit); }
    float GetStateTime() const { return m_StateTime; }
    int GetNextUpdate() const { return m_NextUpdate; }
    float GetLastPriority() const { return m_LastPriority; }

    // ---- limits ----
    void LimitToClass(const BitFlag32& mask) { m_OnlyClass = mask; }
    // Assigns the whole mask, like the other mask setters in this group. Limiting to one team and
    // then to another leaves only the second in force; to allow both, pass one mask with both bits
    // set.
    void LimitToTeam(const BitFlag32& mask) { m_OnlyTeam = mask; }
    void LimitToRole(const BitFlag32& mask) { m_OnlyRole = mask; }
    void LimitToPowerup(const BitFlag64& mask) { m_OnlyPowerUp = mask; }
    void LimitToNoPowerup(const BitFlag64& mask) { m_OnlyNoPowerUp = mask; }
    void LimitToEntFlag(const BitFlag64& mask) { m_OnlyEntFlag = mask; }
    void LimitToNoEntFlag(const BitFlag64& mask) { m_OnlyNoEntFlag = mask; }
    void LimitToWeapon(const BitFlag128& mask) { m_OnlyWeapon = mask; }
    void LimitToTargetClass(const BitFlag32& mask) { m_OnlyTargetClass = mask; }
    void LimitToTargetTeam(const BitFlag32& mask) { m_OnlyTargetTeam = mask; }
    void LimitToTargetWeapon(const BitFlag32& mask) { m_OnlyTargetWeapon = mask; }
    void LimitToTargetPowerup(const BitFlag64& mask) { m_OnlyTargetPowerUp = mask; }
    void LimitToTargetNoPowerup(const BitFlag64& mask) { m_OnlyTargetNoPowerUp = mask; }
    void LimitToTargetEntFlag(const BitFlag64& mask) { m_OnlyTargetEntFlag = mask; }
    void LimitToTargetNoEntFlag(const BitFlag64& mask) { m_OnlyTargetNoEntFlag = mask; }
    // The delay is in milliseconds, whereas the update delay given to the constructors is a float.
    void LimitTo(const gmVariable& thisVar, gmFunctionObject* function, int delayMs,
                 bool onlyWhenActive);
    void ClearLimitTo();

    // ---- events, signals, commands, threads ----
    void CheckForCallbacks(const MessageHelper& message, CallbackParameters& params);
    void SignalThreads(const gmVariable& value);
    bool StateCommand(const StringVector& args);
    // false when the id could not be recorded (the list is full)
    bool AddForkThreadId(int threadId);
    bool DeleteForkThread(int threadId);
    bool RemoveThreadReference(const int* threadIds, int count);
    void PropogateDeletedThreads(const int* threadIds, int count);
    void ClearThreadReference(int index);
    int GetNumThreads() const { return m_NumThreads; }
    // Points at the array inside this state, so it is valid only as long as the state is, and its
    // contents change as threads are added or removed. Use it together with GetNumThreads.
    const int* GetThreadList() const { return m_ThreadList; }
    void SetEventTable(gmTableObject* table, gmMachine* machine);
    void SetCommandTable(gmTableObject* table, gmMachine* machine);

    // ---- blackboard ----
    void BlackboardDelay(float seconds, int targetId);
    bool BlackboardIsDelayed(int targetId);

    // the limit masks, read by the installed limit checks
    BitFlag128 m_OnlyWeapon;
    // These masks are public because a LimitCheck may be any function with the right signature,
    // which could not reach protected members.
    BitFlag32 m_OnlyTargetClass;
    BitFlag32 m_OnlyTargetTeam;
    BitFlag32 m_OnlyTargetWeapon;
    BitFlag64 m_OnlyTargetPowerUp;
    BitFlag64 m_OnlyTargetEntFlag;
    BitFlag64 m_OnlyTargetNoPowerUp;
    BitFlag64 m_OnlyTargetNoEntFlag;

  protected:
    // Protected access in C++ works only through an object of the derived class itself. The
    // composites handle their children as plain State pointers, so they need friendship to touch
    // the members below on them.
    friend class StatePrioritized;
    friend class StateFirstAvailable;
    friend class StateSimultaneous;

    void LinkAfter(State* previous, State* state);
    void Unlink(State* child);
    bool InsertNextTo(uint32_t nameHash, State* state, bool before);
    bool AddToChildren(uint32_t nameHash, State* state, bool append);
    void InternalProcessEvent(const MessageHelper& message, CallbackParameters& params);
    bool TakesEvents() const;
    void ForgetThread(int index);

    BitFlag32 m_StateFlags;
    BitFlag32 m_OnlyClass;
    BitFlag32 m_OnlyTeam;
    BitFlag32 m_OnlyRole;
    BitFlag64 m_OnlyPowerUp;
    BitFlag64 m_OnlyNoPowerUp;
    BitFlag64 m_OnlyEntFlag;
    BitFlag64 m_OnlyNoEntFlag;
    LimitToCallback m_LimitCallback;

    // Children form a singly linked list. If A holds B and then C, A's m_FirstChild is B, B's
    // m_Sibling is C, C's m_Sibling is null, and both have A as m_Parent. Code that moves a node
    // has to keep all of these links in step.
    State* m_Sibling = nullptr;
    State* m_Parent = nullptr;
    State* m_FirstChild = nullptr;
    State* m_Root = nullptr;

    int m_NumThreads = 0;
    // Has no initialiser here, unlike the count above it, so an entry means something only once a
    // thread id has been recorded there.
    int m_ThreadList[MaxThreads];
    // Rooted like the limit function, so the script's tables outlive the script's own references
    // for as long as the state holds them.
    gmGCRoot<gmTableObject> m_EventTable;
    gmGCRoot<gmTableObject> m_CommandTable;

    Client* m_Client = nullptr;
    int m_NextUpdate = 0;
    int m_LastUpdateTime = 0;
    float m_StateTime = 0.f;
    float m_StateTimeUser = 0.f;
    float m_LastPriority = 0.f;
    int m_LastPriorityTime = 0;
    float m_UpdateRate = 0.f;
    uint32_t m_NameHash = 0;
    std::string m_Name;
    DebugIcon m_DebugIcon = Ico_Default;
    uint32_t m_SyncCrc = 0;
};

// a leaf: its update is its own work
class StateChild : public State
{
  public:
    explicit StateChild(const char* name, float updateDelay = 0.f) : State(name, updateDelay) {}
    // The status of Update is passed on unchanged and children are not visited, so a state
    // appended below a leaf gets no update from it.
    StateStatus UpdateState(float dt) override { return Update(dt); }
};

// runs the one child of highest priority; ties are drawn at random
class StatePrioritized : public State
{
  public:
    explicit StatePrioritized(const char* name, float updateDelay = 0.f) : State(name, updateDelay)
    {
    }
    float GetPriority() override;
    State* GetActiveState() const override { return m_CurrentState; }
    StateStatus UpdateState(float dt) override;
    void InternalParentExit() override;
    void ForgetChild(State* child);

  protected:
    // Null while no child is chosen. RemoveState hands the unlinked child to its caller for
    // deletion, so this pointer has to be cleared before that happens or it would dangle.
    State* m_CurrentState = nullptr;
};

// runs the first child, in order, whose priority is above zero
class StateFirstAvailable : public State
{
  public:
    explicit StateFirstAvailable(const char* name, float updateDelay = 0.f)
        : State(name, updateDelay)
    {
    }
    float GetPriority() override;
    StateStatus UpdateState(float dt) override;
    void InternalParentExit() override;
    // A separate accessor, not an override of GetActiveState: asked through a State pointer, this
    // kind still answers GetActiveState with null.
    State* GetCurrentState() const { return m_CurrentState; }
    void ForgetChild(State* child);

  protected:
    State* m_CurrentState = nullptr;
};

// runs every child whose priority is above zero
class StateSimultaneous : public State
{
  public:
    explicit StateSimultaneous(const char* name, float updateDelay = 0.f) : State(name, updateDelay)
    {
    }
    float GetPriority() override;
    // Several children may run in the same update, so there is no current child to store, and this
    // kind needs neither ForgetChild nor an InternalParentExit override.
    StateStatus UpdateState(float dt) override;
};
