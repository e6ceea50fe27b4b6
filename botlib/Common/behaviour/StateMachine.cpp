// The behaviour tree (see StateMachine.h).
#include "StateMachine.h"

#include "BlackBoard.h"
#include "Client.h"
#include "CommandReciever.h"
#include "IGame.h"
#include "Logger.h"
#include "ScriptManager.h"
#include "Utils.h"

#include "gmCall.h"
#include "gmMachine.h"
#include "gmTableObject.h"

#include <climits>
#include <cstdlib>

// Runs the tree of behaviour states of a bot: edits it, picks the children that run, and carries
// events, signals and commands down to them. RootUpdate enters the top state if needed and calls
// InternalUpdateState, which runs UpdateState once the state's interval is up. The composites then
// ask their children for priorities, exit the losers, enter the winner and update it the same way.
// Priorities are cached for the current game time. A parent owns its children, a singly linked
// list through m_FirstChild and m_Sibling, and deletes them with itself.
State::LimitCheck State::s_WeaponLimitCheck = &State::CheckWeaponLimit;
// CanBeSelected treats a null pointer differently for the two checks: without a weapon check a
// state with a weapon limit is refused, without a target check the target limits are skipped.
State::LimitCheck State::s_TargetLimitCheck = &State::CheckTargetLimit;

namespace
{
// the name hash of a lookup: FNV-1a of the lower-cased text; an empty text
// hashes to the offset basis
uint32_t LookupHash(const char* name)
{
    return Utils::MakeHash32(name ? name : "", false);
}

// a blackboard expiry: game time plus a span, held to the int range as the board compares
// its times plainly
int LaterTime(int now, long long spanMs)
{
    // The sum is formed in long long so that it cannot wrap before it is held: 10000 plus 2500
    // gives 12500, and even the largest span from SecondsToMs leaves room for the addition.
    return Utils::HoldToInt(static_cast<long long>(now) + spanMs);
}

// whole milliseconds of the single-precision product (0.7 s is 700 ms)
long long SecondsToMs(float seconds)
{
    // The cast rounds to float before the fraction is cut off. The float nearest 0.7 lies slightly
    // below it, so a product kept in double would be cut to 699.
    const double ms = static_cast<float>(seconds * 1000.f);
    // Only NaN differs from itself. It becomes 0 because converting it to an integer is undefined.
    if (!(ms == ms))
        return 0;
    // The bounds also catch infinities, whose conversion to an integer would be undefined too.
    return ms > 4e18    ? static_cast<long long>(4e18)
           : ms < -4e18 ? static_cast<long long>(-4e18)
                        : static_cast<long long>(ms);
}

gmMachine* StateMachineScripts()
{
    return ScriptManager::m_Instance ? ScriptManager::m_Instance->GetMachine() : nullptr;
}

bool BitOfNumber(const BitFlag32& mask, int number)
{
    // Only the low five bits of the number count, so 33 tests bit 1 and -1 tests bit 31.
    return mask.CheckFlag(static_cast<int>(static_cast<unsigned>(number) & 31u));
}

// the priority of a child as every composite evaluates it
float ChildPriority(State* child)
{
    return child->InternalGetPriority();
}

// a prioritized parent leaving a child remembers the child's goal
void ExitChild(State* parent, State* child)
{
    // A child that is not running leaves the remembered goal and its time untouched.
    if (!child->IsActive())
        return;
    if (Client* client = parent->GetClient())
    {
        // The goal is read before InternalExit, since the child's own Exit runs in there and may
        // change it.
        client->m_PreviousGoal = child->GetMapGoalPtr().get();
        client->m_PreviousGoalTime = IGame::GetTime();
    }
    child->InternalExit();
}
} // namespace

// ---- construction -----------------------------------------------------------------

State::State(const char* name, float updateDelay) : m_UpdateRate(updateDelay)
{
    // A 0 marks a free slot in the thread list, which AddForkThreadId and ForgetThread rely on.
    for (int& id : m_ThreadList)
        id = 0;
    m_StateFlags.SetFlag(State_DebugExpanded);
    SetName(name);
}

State::~State()
{
    // Each child is unlinked before it is deleted, so the loop moves on to the next one. The
    // derived part of this object is already destroyed here, so the casts in Unlink give null and
    // no ForgetChild is called.
    while (State* child = m_FirstChild)
    {
        Unlink(child);
        delete child;
    }
    ClearLimitTo();
}

void State::SetName(const char* name)
{
    m_Name = name ? name : "";
    // An unnamed state gets hash 0 and not the hash of an empty text, so looking up an empty name
    // does not find it.
    m_NameHash = m_Name.empty() ? 0 : Utils::MakeHash32(m_Name, true);
}

std::string State::GetName() const
{
    if (!m_Name.empty())
        return m_Name;
    return Utils::HashToString(m_NameHash);
}

// ---- tree edits -------------------------------------------------------------------

void State::LinkAfter(State* previous, State* state)
{
    // The state now belongs to this parent, whose destructor will delete it.
    state->m_Parent = this;
    if (previous)
    {
        state->m_Sibling = previous->m_Sibling;
        previous->m_Sibling = state;
    }
    else
    {
        state->m_Sibling = m_FirstChild;
        m_FirstChild = state;
    }
}

void State::Unlink(State* child)
{
    if (m_FirstChild == child)
        m_FirstChild = child->m_Sibling;
    else
        for (State* c = m_FirstChild; c; c = c->m_Sibling)
            if (c->m_Sibling == child)
            {
                c->m_Sibling = child->m_Sibling;
                break;
            }
    // A composite that still pointed to the child as its current state would use it after the
    // caller has deleted it or linked it elsewhere.
    if (StatePrioritized* prioritized = dynamic_cast<StatePrioritized*>(this))
        prioritized->ForgetChild(child);
    if (StateFirstAvailable* firstAvailable = dynamic_cast<StateFirstAvailable*>(this))
        firstAvailable->ForgetChild(child);
    // The child is neither exited nor deleted here; both are left to the caller, as is its m_Root.
    child->m_Parent = nullptr;
    child->m_Sibling = nullptr;
}

void State::AppendState(State* state)
{
    State* last = m_FirstChild;
    while (last && last->m_Sibling)
        last = last->m_Sibling;
    LinkAfter(last, state);
}

void State::PrependState(State* state)
{
    LinkAfter(nullptr, state);
}

bool State::AddToChildren(uint32_t nameHash, State* state, bool append)
{
    // no state is named by hash 0: refuse without taking the new state
    if (nameHash == 0)
        return false;
    State* found = FindStateRecurse(nameHash);
    if (!found)
    {
        // A state that finds no place is deleted, so the caller must not use its pointer after a
        // failed lookup.
        delete state;
        return false;
    }
    if (append)
        found->AppendState(state);
    else
        found->PrependState(state);
    // This sets the root of the new state alone; FixRoot does it for a whole subtree.
    state->m_Root = found->m_Root;
    return true;
}

bool State::InsertNextTo(uint32_t nameHash, State* state, bool before)
{
    if (nameHash == 0)
        return false;
    State* found = FindStateRecurse(nameHash);
    State* parent = found ? found->m_Parent : nullptr;
    // The top state has no parent and so cannot have a neighbour: the new state is deleted as if
    // the name had not been found.
    if (!parent)
    {
        delete state;
        return false;
    }
    State* previous = nullptr;
    if (before)
    {
        // Finds the child ahead of the found one: with A, B, C and a new state before B, previous
        // ends as A. Before A it stays null, which makes the new state the first child.
        for (State* c = parent->m_FirstChild; c && c != found; c = c->m_Sibling)
            previous = c;
    }
    else
        previous = found;
    parent->LinkAfter(previous, state);
    state->m_Root = found->m_Root;
    return true;
}

bool State::AppendTo(uint32_t nameHash, State* state)
{
    return AddToChildren(nameHash, state, true);
}

bool State::PrependTo(uint32_t nameHash, State* state)
{
    return AddToChildren(nameHash, state, false);
}

bool State::InsertBefore(uint32_t nameHash, State* state)
{
    return InsertNextTo(nameHash, state, true);
}

bool State::InsertAfter(uint32_t nameHash, State* state)
{
    return InsertNextTo(nameHash, state, false);
}

// a non-empty name whose hash is 0 fails without deleting the state
#define STATE_BY_NAME(CALL)                                                                        \
    const uint32_t hash = LookupHash(name);                                                        \
    if (name && *name && hash == 0)                                                                \
        return false;                                                                              \
    return CALL(hash, state);

bool State::AppendTo(const char* name, State* state)
{
    STATE_BY_NAME(AppendTo)
}

bool State::PrependTo(const char* name, State* state)
{
    STATE_BY_NAME(PrependTo)
}

bool State::InsertBefore(const char* name, State* state)
{
    STATE_BY_NAME(InsertBefore)
}

bool State::InsertAfter(const char* name, State* state){STATE_BY_NAME(InsertAfter)}

State* State::ReplaceState(const char* name, State* state)
{
    State* found = FindState(name);
    State* parent = found ? found->m_Parent : nullptr;
    // The caller owns whatever comes back: its own state if nothing was replaced, otherwise the
    // old one.
    if (!parent)
        return state;
    State* previous = nullptr;
    State* c = parent->m_FirstChild;
    for (; c && c != found; c = c->m_Sibling)
        previous = c;
    if (!c)
        return state;
    // The position was worked out above because Unlink clears the sibling link of the old state,
    // and the new one takes exactly that place.
    parent->Unlink(found);
    parent->LinkAfter(previous, state);
    state->m_Root = found->m_Root;
    found->m_Root = nullptr;
    return found;
}

State* State::RemoveState(const char* name)
{
    State* found = FindState(name);
    if (!found || !found->m_Parent)
        return nullptr;
    // The state exits while it is still linked, so its exit code can still reach its parent. For
    // an inactive state this does nothing.
    found->InternalExit();
    found->m_Parent->Unlink(found);
    found->m_Root = nullptr;
    return found;
}

State* State::FindState(const char* name)
{
    return FindStateRecurse(LookupHash(name));
}

State* State::FindState(uint32_t nameHash)
{
    return FindStateRecurse(nameHash);
}

// Searches depth first, the state itself before its children, so among states with the same hash
// the first one in that order is found.
State* State::FindStateRecurse(uint32_t nameHash)
{
    if (m_NameHash == nameHash)
        return this;
    for (State* c = m_FirstChild; c; c = c->m_Sibling)
        if (State* found = c->FindStateRecurse(nameHash))
            return found;
    return nullptr;
}

void State::FixRoot()
{
    State* top = this;
    while (top->m_Parent)
        top = top->m_Parent;
    // The top state holds null in m_Root; together with a null parent this is how TakesEvents and
    // SignalThreads recognise it.
    m_Root = top == this ? nullptr : top;
    for (State* c = m_FirstChild; c; c = c->m_Sibling)
        c->FixRoot();
}

void State::SetClient(Client* client)
{
    m_Client = client;
    for (State* c = m_FirstChild; c; c = c->m_Sibling)
        c->SetClient(client);
}

void State::InitializeStates()
{
    Initialize();
    for (State* c = m_FirstChild; c; c = c->m_Sibling)
        c->InitializeStates();
}

void State::DeleteGoalScripts()
{
    gmMachine* machine = StateMachineScripts();
    State* c = m_FirstChild;
    while (c)
    {
        // The next sibling is read first, since the child may be unlinked and deleted below.
        State* next = c->m_Sibling;
        // Works from the bottom up: script goals deeper in the tree go first, even when this child
        // itself stays.
        c->DeleteGoalScripts();
        if (c->IsScriptGoal() || (machine && c->GetScriptObject(machine)))
        {
            // Makes a composite let go of its current child before the deletion. That may be a
            // different child than c, which then also exits.
            InternalParentExit();
            c->InternalExit();
            Unlink(c);
            delete c;
        }
        c = next;
    }
}

std::vector<State*> State::GetChildren() const
{
    std::vector<State*> children;
    for (State* c = m_FirstChild; c; c = c->m_Sibling)
        children.push_back(c);
    return children;
}

// ---- selection ----------------------------------------------------------------------

void State::SetStateFlag(int bit, bool on)
{
    if (on)
        m_StateFlags.SetFlag(bit);
    else
        m_StateFlags.ClearFlag(bit);
}

void State::SetSelectable(bool selectable)
{
    SetStateFlag(State_UnSelectable, !selectable);
}

void State::SetEnable(bool enable, const char* error)
{
    SetStateFlag(State_UserDisabled, !enable);
    if (error && *error)
        LOGERR(error);
}

void State::OnSpawn()
{
    m_LastPriority = 0.f;
    // A disabled child is skipped together with everything below it.
    for (State* c = m_FirstChild; c; c = c->m_Sibling)
        if (!c->IsUserDisabled())
            c->OnSpawn();
}

float State::InternalGetPriority()
{
    const int now = IGame::GetTime();
    // A second query at the same game time returns the stored value, so CanBeSelected and its
    // script callback do not run again. InternalExit zeroes that value, so a state that has just
    // exited reads 0 for the rest of the tick.
    if (m_LastPriorityTime >= now)
        return m_LastPriority;
    SetSelectable(CanBeSelected() == NoSelectReasonNone);
    // GetPriority is not called for a disabled or refused state, and its 0 keeps the composites
    // from choosing it.
    m_LastPriority = IsUserDisabled() || IsUnSelectable() ? 0.f : GetPriority();
    m_LastPriorityTime = now;
    return m_LastPriority;
}

State::noSelectReason_t State::CanBeSelected()
{
    // Without a client the limits on the bot are skipped, and only the script callback further
    // down can refuse.
    if (m_Client)
    {
        Client& bot = *m_Client;
        if (m_OnlyClass.m_Flags && !BitOfNumber(m_OnlyClass, bot.GetClass()))
            return NoSelectReason_OnlyClass;
        if (m_OnlyTeam.m_Flags && !BitOfNumber(m_OnlyTeam, bot.GetTeam()))
            return NoSelectReason_OnlyTeam;
        // One shared bit is enough to pass, unlike the target powerup limit, which wants all its
        // bits. An empty mask means no limit.
        if (m_OnlyPowerUp.m_Flags && !(m_OnlyPowerUp.m_Flags & bot.m_EntityPowerUps.m_Flags))
            return NoSelectReason_OnlyPowerup;
        if (m_OnlyNoPowerUp.m_Flags & bot.m_EntityPowerUps.m_Flags)
            return NoSelectReason_OnlyNoPowerup;
        if (m_OnlyEntFlag.m_Flags && !(m_OnlyEntFlag.m_Flags & bot.m_EntityFlags.m_Flags))
            return NoSelectReason_OnlyEntFlag;
        if (m_OnlyNoEntFlag.m_Flags & bot.m_EntityFlags.m_Flags)
            return NoSelectReason_OnlyNoEntFlag;
        if (m_OnlyRole.m_Flags && !(m_OnlyRole.m_Flags & bot.m_RoleMask.m_Flags))
            return NoSelectReason_OnlyRole;
        if (m_OnlyWeapon.AnyFlagSet())
        {
            const noSelectReason_t weapons =
                s_WeaponLimitCheck ? s_WeaponLimitCheck(*this, bot) : NoSelectReason_OnlyWeapon;
            if (weapons != NoSelectReasonNone)
                return weapons;
        }
        const bool targetLimits = m_OnlyTargetClass.m_Flags || m_OnlyTargetTeam.m_Flags ||
                                  m_OnlyTargetWeapon.m_Flags || m_OnlyTargetPowerUp.m_Flags ||
                                  m_OnlyTargetEntFlag.m_Flags || m_OnlyTargetNoPowerUp.m_Flags ||
                                  m_OnlyTargetNoEntFlag.m_Flags;
        if (targetLimits && s_TargetLimitCheck)
        {
            const noSelectReason_t target = s_TargetLimitCheck(*this, bot);
            if (target != NoSelectReasonNone)
                return target;
        }
    }
    gmFunctionObject* limit = m_LimitCallback.m_LimitTo.Resolve();
    gmMachine* machine = StateMachineScripts();
    // A callback meant only for the active state does not hold back an inactive one, which could
    // otherwise not be entered.
    if (limit && machine && (!m_LimitCallback.m_OnlyWhenActive || IsActive()))
    {
        const int now = IGame::GetTime();
        if (Utils::TimeReached(now, m_LimitCallback.m_NextCallback))
        {
            // Between calls the last result stands: with a delay of 500, a call at time 2000
            // decides until 2500.
            m_LimitCallback.m_NextCallback = Utils::TimeAfter(now, m_LimitCallback.m_Delay);
            gmCall call;
            if (call.BeginFunction(machine, limit, m_LimitCallback.m_This, false, 0))
            {
                call.End();
                int result = 0;
                // If the function returns something other than an integer, the earlier result is
                // kept.
                if (call.GetReturnedInt(result))
                    m_LimitCallback.m_Result = result != 0;
            }
        }
        if (!m_LimitCallback.m_Result)
            return NoSelectReason_LimitCallback;
    }
    return NoSelectReasonNone;
}

void State::LimitTo(const gmVariable& thisVar, gmFunctionObject* function, int delayMs,
                    bool onlyWhenActive)
{
    gmMachine* machine = StateMachineScripts();
    // The old function is dropped first, so a null function or a missing machine leaves the state
    // without a callback.
    m_LimitCallback.m_LimitTo = gmGCRoot<gmFunctionObject>();
    if (function && machine)
        m_LimitCallback.m_LimitTo.Set(function, machine);
    m_LimitCallback.m_This = thisVar;
    m_LimitCallback.m_Delay = delayMs;
    m_LimitCallback.m_OnlyWhenActive = onlyWhenActive;
    // Clears the old waiting time, so the new function does not have to sit out the delay of the
    // one before.
    m_LimitCallback.m_NextCallback = 0;
}

void State::ClearLimitTo()
{
    m_LimitCallback.m_LimitTo = gmGCRoot<gmFunctionObject>();
    m_LimitCallback.m_NextCallback = 0;
    m_LimitCallback.m_Delay = 0;
    m_LimitCallback.m_This = gmVariable::s_null;
    m_LimitCallback.m_OnlyWhenActive = false;
    m_LimitCallback.m_Result = false;
}

// ---- entry, exit, update -------------------------------------------------------------

void State::InternalEnter()
{
    // Such a callback is not asked while the state is inactive, so a refusal left from the last
    // run would otherwise count until the next call.
    if (m_LimitCallback.m_OnlyWhenActive)
        m_LimitCallback.m_Result = true;
    // Set before Enter, so that code called from there already sees the state as active.
    m_StateFlags.SetFlag(State_Active);
    m_StateTime = m_StateTimeUser = IGame::GetTimeSecs();
    Enter();
    if (CheckStateFlag(State_DebugExpandOnActive))
        m_StateFlags.SetFlag(State_DebugExpanded);
}

void State::InternalExit()
{
    if (!IsActive())
        return;
    // Children exit before their parent, so a child's Exit still finds the parent marked active.
    for (State* c = m_FirstChild; c; c = c->m_Sibling)
        c->InternalExit();
    m_LastPriority = 0.f;
    // With the flag cleared before the exit hooks, a nested InternalExit on this state returns at
    // once.
    m_StateFlags.ClearFlag(State_Active);
    m_StateTime = m_StateTimeUser = 0.f;
    // The children have already exited, so for a composite this only clears its current child.
    InternalParentExit();
    Exit();
    if (CheckStateFlag(State_DebugExpandOnActive))
        m_StateFlags.ClearFlag(State_DebugExpanded);
}

State::StateStatus State::InternalUpdateState()
{
    const int now = IGame::GetTime();
    // A state that is not due yet reports busy, because finished would make its parent exit it.
    if (!Utils::TimeReached(now, m_NextUpdate))
        return State_Busy;
    // The times are milliseconds and dt is in seconds: an update at 2000 after one at 1500 gets
    // 0.5.
    const float dt = static_cast<float>(static_cast<double>(now) - m_LastUpdateTime) / 1000.f;
    m_LastUpdateTime = now;
    m_NextUpdate = Utils::TimeAfter(now, SecondsToMs(m_UpdateRate));
    const StateStatus status = UpdateState(dt);
    if (CheckStateFlag(State_DebugDraw))
        RenderDebug();
    return status;
}

void State::RootUpdate()
{
    // The top state has no parent to enter it, so this happens here on the first update and after
    // any exit.
    if (!IsActive())
        InternalEnter();
    InternalUpdateState();
}

// ---- composites -------------------------------------------------------------------------

namespace
{
// the status of a composite after its own update: busy while a child runs
State::StateStatus CompositeResult(State* self, State* current)
{
    if (current)
        return State::State_Busy;
    // With no child running, the composite stays busy as long as its own priority is positive, so
    // its parent does not exit it.
    return self->InternalGetPriority() > 0.f ? State::State_Busy : State::State_Finished;
}

float HighestChildPriority(State* parent)
{
    // Starting from 0 keeps a negative priority from being returned, and a parent without children
    // gets 0.
    float best = 0.f;
    for (State* c = parent->GetFirstChild(); c; c = c->GetSibling())
        if (!c->IsUserDisabled())
        {
            const float priority = ChildPriority(c);
            best = priority > best ? priority : best;
        }
    return best;
}
} // namespace

float StatePrioritized::GetPriority()
{
    return HighestChildPriority(this);
}

void StatePrioritized::ForgetChild(State* child)
{
    if (m_CurrentState == child)
        m_CurrentState = nullptr;
}

void StatePrioritized::InternalParentExit()
{
    if (m_CurrentState && m_CurrentState->IsActive())
        m_CurrentState->InternalExit();
    m_CurrentState = nullptr;
}

// Works in a fixed order: find the best child, exit the other active ones, enter the winner,
// update it, and run the composite's own Update last. A newly entered child thus gets its first
// update call in the same tick.
State::StateStatus StatePrioritized::UpdateState(float dt)
{
    State* best = nullptr;
    float bestPriority = 0.f;
    int tie = 0;
    for (State* c = m_FirstChild; c; c = c->m_Sibling)
    {
        if (c->IsUserDisabled())
            continue;
        const float priority = ChildPriority(c);
        if (priority > bestPriority)
        {
            best = c;
            bestPriority = priority;
            tie = 0;
        }
        else if (priority == bestPriority && priority > 0.f)
        {
            // Among equal children the highest draw wins. If the first holder gets 300 and the
            // second child 700, the second takes over, and a third needs more than 700.
            const int draw = rand();
            if (tie == 0)
                tie = rand();
            if (draw > tie)
                best = c;
            tie = draw > tie ? draw : tie;
        }
    }
    // The running child keeps its place on a tie, whatever the draw said: at 0.5 against 0.5 it
    // stays, and only a strictly higher priority replaces it.
    if (m_CurrentState && m_CurrentState->m_LastPriority >= bestPriority)
        best = m_CurrentState;
    // Losers exit before the winner enters, so the two are not active together. The loop looks at
    // all children, so an active one that is not the current state is stopped too.
    for (State* c = m_FirstChild; c; c = c->m_Sibling)
        if (c != best && c->IsActive())
        {
            ExitChild(this, c);
            if (c == m_CurrentState)
                m_CurrentState = nullptr;
        }
    if (best && best != m_CurrentState)
    {
        m_CurrentState = best;
        best->InternalEnter();
    }
    if (m_CurrentState && m_CurrentState->InternalUpdateState() == State_Finished)
    {
        // A finished child exits at once and the place stays empty until the next update picks
        // again.
        m_CurrentState->InternalExit();
        m_CurrentState = nullptr;
    }
    Update(dt);
    return CompositeResult(this, m_CurrentState);
}

float StateFirstAvailable::GetPriority()
{
    for (State* c = m_FirstChild; c; c = c->m_Sibling)
        if (!c->IsUserDisabled())
        {
            // List order decides here and not size: with priorities 0, 0.3 and 0.9 the result is
            // 0.3.
            const float priority = ChildPriority(c);
            if (priority > 0.f)
                return priority;
        }
    return 0.f;
}

void StateFirstAvailable::ForgetChild(State* child)
{
    if (m_CurrentState == child)
        m_CurrentState = nullptr;
}

void StateFirstAvailable::InternalParentExit()
{
    if (m_CurrentState && m_CurrentState->IsActive())
        m_CurrentState->InternalExit();
    m_CurrentState = nullptr;
}

State::StateStatus StateFirstAvailable::UpdateState(float dt)
{
    State* chosen = nullptr;
    // The search stops at the first positive priority, so later children are not evaluated by this
    // loop.
    for (State* c = m_FirstChild; c && !chosen; c = c->m_Sibling)
        if (!c->IsUserDisabled() && ChildPriority(c) > 0.f)
            chosen = c;
    // An earlier child that becomes available takes over from a later one even if that one has the
    // higher priority, and the later one exits first.
    for (State* c = m_FirstChild; c; c = c->m_Sibling)
        if (c != chosen && c->IsActive())
        {
            c->InternalExit();
            if (c == m_CurrentState)
                m_CurrentState = nullptr;
        }
    if (chosen && chosen != m_CurrentState)
    {
        m_CurrentState = chosen;
        chosen->InternalEnter();
    }
    if (m_CurrentState && m_CurrentState->InternalUpdateState() == State_Finished)
    {
        m_CurrentState->InternalExit();
        m_CurrentState = nullptr;
    }
    Update(dt);
    return CompositeResult(this, m_CurrentState);
}

float StateSimultaneous::GetPriority()
{
    return HighestChildPriority(this);
}

State::StateStatus StateSimultaneous::UpdateState(float dt)
{
    for (State* c = m_FirstChild; c; c = c->m_Sibling)
    {
        // Disabled or refused children are stopped and skipped before their priority is asked for.
        if (c->IsUserDisabled() || c->IsUnSelectable())
        {
            if (c->IsActive())
                c->InternalExit();
            continue;
        }
        // Asking for the priority can change the selectable flag, which is why it is tested once
        // more below.
        const float priority = ChildPriority(c);
        if (!c->IsActive() && priority > 0.f)
            c->InternalEnter();
        else if (c->IsActive() && (priority <= 0.f || c->IsUnSelectable()))
            c->InternalExit();
        // Also reached by a child entered just above, so entry and first update call share a tick.
        if (c->IsActive() && c->InternalUpdateState() == State_Finished)
            c->InternalExit();
    }
    Update(dt);
    // Reports busy even with no child running, so this composite does not finish by itself.
    return State_Busy;
}

// ---- events, signals, commands ------------------------------------------------------------

bool State::TakesEvents() const
{
    // The top state takes events even when inactive; others must be active or carry the flag
    // tested next.
    if ((!m_Parent && !m_Root) || IsActive())
        return true;
    if (!CheckStateFlag(State_AlwaysRecieveEvents))
        return false;
    // An inactive listener with a class limit hears events only for a bot of a matching class, and
    // without a client it hears none.
    return !m_OnlyClass.m_Flags || (m_Client && BitOfNumber(m_OnlyClass, m_Client->GetClass()));
}

void State::CheckForCallbacks(const MessageHelper& message, CallbackParameters& params)
{
    if (TakesEvents())
        InternalProcessEvent(message, params);
    // Children are visited even if this state took nothing, since a flagged state may sit below an
    // inactive one.
    for (State* c = m_FirstChild; c; c = c->m_Sibling)
        c->CheckForCallbacks(message, params);
}

void State::InternalProcessEvent(const MessageHelper& message, CallbackParameters& params)
{
    SignalThreads(gmVariable(params.GetMessageId()));
    gmTableObject* events = m_EventTable.Resolve();
    gmMachine* machine = params.GetMachine();
    // Target 0 addresses all states; any other value has to equal this state's name hash. The test
    // covers the script handler only, so ProcessEvent below runs either way.
    if (events && machine &&
        (params.GetTargetState() == 0 || params.GetTargetState() == m_NameHash))
    {
        gmFunctionObject* function =
            events->Get(gmVariable(params.GetMessageId())).GetFunctionObjectSafe();
        if (function)
        {
            gmUserObject* self = GetScriptObject(machine);
            const int threadId = params.CallFunction(
                function, self ? gmVariable(self) : gmVariable::s_null, !params.CallImmediate());
            // The thread is recorded so that it can be stopped with the state. A state that also
            // listens while inactive does not record it.
            if (threadId && !CheckStateFlag(State_AlwaysRecieveEvents))
                AddForkThreadId(threadId);
        }
    }
    ProcessEvent(message, params);
}

void State::SignalThreads(const gmVariable& value)
{
    // An inactive state without the flag stops the signal for its whole subtree, unlike
    // CheckForCallbacks, which goes on to the children.
    if ((m_Parent || m_Root) && !IsActive() && !CheckStateFlag(State_AlwaysRecieveSignals))
        return;
    InternalSignal(value);
    for (State* c = m_FirstChild; c; c = c->m_Sibling)
        c->SignalThreads(value);
}

bool State::StateCommand(const StringVector& args)
{
    bool handled = false;
    // The call stands before handled, so the short circuit cannot skip a child: all of them get
    // the command even after one has handled it.
    for (State* c = m_FirstChild; c; c = c->m_Sibling)
        handled = c->StateCommand(args) || handled;
    gmTableObject* commands = m_CommandTable.Resolve();
    gmMachine* machine = StateMachineScripts();
    if (commands && machine)
    {
        gmUserObject* self = GetScriptObject(machine);
        // Exec also comes first in its expression, so the state's own commands run although a
        // child has already answered.
        handled = ScriptCommandExecutor(machine, commands)
                      .Exec(args, self ? gmVariable(self) : gmVariable::s_null) ||
                  handled;
    }
    return handled;
}

void State::SetEventTable(gmTableObject* table, gmMachine* machine)
{
    // Emptying the root first lets a null table switch the script handlers off.
    m_EventTable = gmGCRoot<gmTableObject>();
    if (table && machine)
        m_EventTable.Set(table, machine);
}

void State::SetCommandTable(gmTableObject* table, gmMachine* machine)
{
    m_CommandTable = gmGCRoot<gmTableObject>();
    if (table && machine)
        m_CommandTable.Set(table, machine);
}

// ---- threads --------------------------------------------------------------------------------

bool State::AddForkThreadId(int threadId)
{
    // An id already in the list is not stored twice, which lets the removal code stop at the first
    // match.
    for (int i = 0; i < m_NumThreads; ++i)
        if (m_ThreadList[i] == threadId)
            return true;
    // Gaps left by ForgetThread are filled before the list grows.
    for (int i = 0; i < m_NumThreads; ++i)
        if (m_ThreadList[i] == 0)
        {
            m_ThreadList[i] = threadId;
            return true;
        }
    if (m_NumThreads < MaxThreads)
    {
        m_ThreadList[m_NumThreads++] = threadId;
        return true;
    }
    // an unrecorded thread could never be stopped with its state: stop it now
    if (gmMachine* machine = StateMachineScripts())
        machine->KillThread(threadId);
    return false;
}

void State::ForgetThread(int index)
{
    m_ThreadList[index] = 0;
    // m_NumThreads is the end of the used part and not a count of threads, since gaps may remain
    // inside. With 5, 0, 9, forgetting index 2 also drops the gap before it and leaves a length of
    // 1.
    while (m_NumThreads > 0 && m_ThreadList[m_NumThreads - 1] == 0)
        --m_NumThreads;
}

bool State::DeleteForkThread(int threadId)
{
    for (int i = 0; i < m_NumThreads; ++i)
        if (m_ThreadList[i] == threadId && threadId != 0)
        {
            if (gmMachine* machine = StateMachineScripts())
                machine->KillThread(threadId);
            ForgetThread(i);
            return true;
        }
    return false;
}

// Drops the ids without killing anything, unlike DeleteForkThread; it serves threads that are
// already gone.
bool State::RemoveThreadReference(const int* threadIds, int count)
{
    bool found = false;
    for (int n = 0; n < count; ++n)
        for (int i = 0; i < m_NumThreads; ++i)
            if (threadIds[n] != 0 && m_ThreadList[i] == threadIds[n])
            {
                ForgetThread(i);
                found = true;
                // Leaves the inner loop, as ids are unique and ForgetThread may just have
                // shortened the list.
                break;
            }
    return found;
}

void State::PropogateDeletedThreads(const int* threadIds, int count)
{
    // Goes through the whole subtree whether active or not, because the ids do not tell which
    // state recorded them.
    for (State* c = m_FirstChild; c; c = c->m_Sibling)
        c->PropogateDeletedThreads(threadIds, count);
    RemoveThreadReference(threadIds, count);
}

void State::ClearThreadReference(int index)
{
    if (index >= 0 && index < m_NumThreads)
        ForgetThread(index);
}

// ---- blackboard delays ------------------------------------------------------------------------

void State::BlackboardDelay(float seconds, int targetId)
{
    if (!m_Client)
        return;
    BlackBoard& board = m_Client->GetBB();
    const int expiry = LaterTime(IGame::GetTime(), SecondsToMs(seconds));
    BBRecordPtr records[4];
    const int count = board.GetBBRecords(bbk_DelayGoal, records, 4);
    for (int i = 0; i < count; ++i)
        if (records[i]->m_Target == targetId && records[i]->m_Owner == m_Client->GetGameID())
        {
            records[i]->m_ExpireTime = expiry;
            return;
        }
    BBRecordPtr delay = BlackBoard::AllocRecord(bbk_DelayGoal);
    delay->m_Owner = m_Client->GetGameID();
    delay->m_Target = targetId;
    delay->m_ExpireTime = expiry;
    // Lets the board drop the record once it expires, which is what ends the delay:
    // BlackboardIsDelayed only counts records and compares no times.
    delay->m_DeleteOnExpire = 1;
    board.PostBBRecord(delay);
}

bool State::BlackboardIsDelayed(int targetId)
{
    if (!m_Client)
        return false;
    BlackBoard& board = m_Client->GetBB();
    // Counts by target alone, so a delay record with a different owner on this board counts as
    // well.
    return board.GetNumBBRecords(bbk_DelayGoal, targetId) > 0;
}
