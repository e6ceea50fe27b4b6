// The behaviour tree: a tree of test states run frame by frame (the enter,
// update and exit trace with its time steps), ties, disabled children, tree
// edits, limits and limit callbacks, event and command tables, signals, the
// thread list and blackboard delays.
#include "ScriptTestSupport.h"

#include "Client.h"
#include "MapGoal.h"
#include "StateMachine.h"

#include "gmCall.h"

#include <climits>
#include <functional>
#include <sstream>

namespace
{
// Builds small trees of recording leaves, sets the game clock by hand and compares the recorded
// lines with the expected order. The fixture owns the tree through root and shares one trace and
// one attacking switch with its leaves. A frame stores the time and then updates the root, so the
// time steps follow from differences between the times passed in. Tests clear the trace between
// steps to look at one stretch alone. Limits, goal memory and blackboard delays also need a small
// bot, while event and command tests execute the script machine before reading what their handlers
// stored.
typedef std::vector<std::string> Trace;

// a bot without a game behind it
class TestBot : public Client
{
  public:
    int GetTeamFlag() override { return 0; }
    int GetTeamFlag(int) override { return 0; }
    float GetGameVar(GameVar) const override { return 0.f; }
    float GetAvoidRadius(int) const override { return 0.f; }
    void SendVoiceMacro(int) override {}
    bool DoesBotHaveFlag(MapGoalPtr) override { return false; }
};

// a leaf whose priority follows a schedule and that records what happens to it
class TraceState : public StateChild
{
  public:
    TraceState(const char* name, Trace& trace, std::function<float()> priority)
        : StateChild(name), m_Trace(trace), m_Priority(std::move(priority))
    {
    }
    float GetPriority() override { return m_Priority(); }
    void Enter() override { m_Trace.push_back("enter " + GetName()); }
    void Exit() override { m_Trace.push_back("exit " + GetName()); }
    StateStatus Update(float dt) override
    {
        // The stream's default of six significant digits prints a step of 0.1f as plain 0.1, so
        // steps can be compared as text.
        std::ostringstream line;
        line << "update " << GetName() << " " << dt;
        m_Trace.push_back(line.str());
        // The flag is not cleared here: a leaf told to finish does so in every later update too,
        // until a test resets it.
        return m_FinishNext ? State_Finished : State_Busy;
    }
    void InternalSignal(const gmVariable& value) override
    {
        // Signal lines start with the leaf's name, while enter, exit and update lines start with
        // the action.
        m_Trace.push_back(GetName() + " signal " + std::to_string(value.GetIntSafe()));
    }
    bool IsScriptGoal() const override { return m_ScriptGoal; }
    MapGoalPtr GetMapGoalPtr() const override { return m_Goal; }

    bool m_FinishNext = false;
    bool m_ScriptGoal = false;
    MapGoalPtr m_Goal;

  private:
    // Held by reference, so the vector must outlive the leaf.
    Trace& m_Trace;
    // Asked again at every GetPriority call, so a test steers the choice by changing a captured
    // variable. What it captures by reference must live as long as the leaf.
    std::function<float()> m_Priority;
};

// Captures the value by copy, so the returned function stays valid after this call ends.
std::function<float()> Fixed(float value)
{
    return [value] { return value; };
}

class StateTree : public ScriptTest
{
  protected:
    void TearDown() override
    {
        // The tree goes while the trace its leaves refer to still exists. Tests that use a lone
        // state leave root null, which delete accepts.
        delete root;
        root = nullptr;
        // The clock is static and outlives the fixture; without the reset the next test would
        // start at this test's last time.
        IGame::m_GameMsec = 0;
        ScriptTest::TearDown();
    }

    // The argument is the absolute game time, not a step: Frame(100) followed by Frame(300) lets
    // 200 ms pass.
    void Frame(int ms)
    {
        IGame::m_GameMsec = ms;
        root->RootUpdate();
    }

    // root (first available): dead (never), main (simultaneous): low (always),
    // high (prioritized): roam (0.5), attack (0.9 while "attacking")
    void BuildTree()
    {
        root = new StateFirstAvailable("root");
        root->AppendState(new TraceState("dead", trace, Fixed(0.f)));
        State* main = new StateSimultaneous("main");
        root->AppendState(main);
        main->AppendState(new TraceState("low", trace, Fixed(1.f)));
        State* high = new StatePrioritized("high");
        main->AppendState(high);
        high->AppendState(new TraceState("roam", trace, Fixed(0.5f)));
        high->AppendState(
            new TraceState("attack", trace, [this] { return attacking ? 0.9f : 0.f; }));
        root->FixRoot();
    }

    // The cast is unchecked: the name must belong to a TraceState, so not to root, main or high,
    // and it must exist before the result is used.
    TraceState* Leaf(const char* name) { return static_cast<TraceState*>(root->FindState(name)); }

    State* root = nullptr;
    Trace trace;
    bool attacking = false;
};

// A leaf's step is measured from its own last update, not from the previous frame. Roam last ran
// at 100, so its return at 400 gives 0.3; attack had not run before 200, so its step counts from
// time 0 and gives 0.2.
TEST_F(StateTree, FramesEnterUpdateAndExitWithTheirTimeSteps)
{
    BuildTree();
    Frame(100);
    attacking = true;
    Frame(200);
    Frame(300);
    attacking = false;
    Frame(400);
    EXPECT_EQ(trace, (Trace{// frame 1: main is the first child above zero; roam beats attack
                            "enter low", "update low 0.1", "enter roam", "update roam 0.1",
                            // frame 2: attack outranks roam; its first step spans the
                            // whole game time so far
                            "update low 0.1", "exit roam", "enter attack", "update attack 0.2",
                            // frame 3
                            "update low 0.1", "update attack 0.1",
                            // frame 4: attack drops to zero, roam returns
                            "update low 0.1", "exit attack", "enter roam", "update roam 0.3"}));
    EXPECT_EQ(static_cast<StatePrioritized*>(root->FindState("high"))->GetActiveState(),
              Leaf("roam"));
    EXPECT_FLOAT_EQ(Leaf("roam")->GetStateTime(), 0.4f);
}

// update delays and blackboard delays in seconds become whole milliseconds
// of the single-precision product: 0.7 s is 700 ms, not 699
TEST_F(StateTree, SecondsBecomeMillisecondsOfTheSinglePrecisionProduct)
{
    struct Case
    {
        float seconds;
        int ms;
    };
    // 0.7f is stored slightly below 0.7. Multiplied by 1000 in double precision it gives 699.99999
    // and truncates to 699; the single-precision product rounds to exactly 700.
    for (const Case& c : {Case{0.7f, 700}, Case{0.1f, 100}, Case{2.5f, 2500}, Case{0.3f, 300}})
    {
        SCOPED_TRACE(c.seconds);
        IGame::m_GameMsec = 1000;
        StateChild timed("timed", c.seconds);
        timed.RootUpdate();
        EXPECT_EQ(timed.GetNextUpdate(), 1000 + c.ms);

        TestBot bot;
        TraceState state("waiting", trace, Fixed(1));
        state.SetClient(&bot);
        state.BlackboardDelay(c.seconds, 7);
        // The second delay for target 7 must reuse the first one's record, which is why the count
        // below is 1.
        state.BlackboardDelay(c.seconds, 7);
        BBRecordPtr records[4];
        ASSERT_EQ(bot.GetBB().GetBBRecords(bbk_DelayGoal, records, 4), 1);
        EXPECT_EQ(records[0]->m_ExpireTime, 1000 + c.ms);
    }
}

// a new state's priority time starts at 0 like every timer: at game time 0
// the cached 0 stands, the first later millisecond evaluates it
TEST_F(StateTree, ANewStateEvaluatesItsPriorityFromTheFirstMillisecondOn)
{
    TraceState state("fresh", trace, Fixed(0.7f));
    IGame::m_GameMsec = 0;
    // The schedule would answer 0.7, so a result of 0 shows that it was not asked.
    EXPECT_EQ(state.InternalGetPriority(), 0.f);
    IGame::m_GameMsec = 1;
    EXPECT_FLOAT_EQ(state.InternalGetPriority(), 0.7f);
}

// Roam leaves in the same frame in which its update reports the end. Its priority is still 0.5, so
// high picks it afresh in the next frame, and because m_FinishNext stays set, frame 300 holds a
// whole enter, update and exit.
TEST_F(StateTree, FinishedChildIsExitedAndTheParentReportsByItsOwnPriority)
{
    BuildTree();
    Frame(100);
    Leaf("roam")->m_FinishNext = true;
    trace.clear();
    Frame(200);
    EXPECT_EQ(trace, (Trace{"update low 0.1", "update roam 0.1", "exit roam"}));
    trace.clear();
    Frame(300);
    // chosen again on the next frame
    EXPECT_EQ(trace, (Trace{"update low 0.1", "enter roam", "update roam 0.1", "exit roam"}));
}

// Both children stand at 0.5. Whichever the first frame picks must stay current through the nine
// frames that follow. Several seeds are tried so that the result does not hang on one sequence of
// random numbers.
TEST_F(StateTree, RunningChildKeepsItsPlaceAgainstAnEqualOne)
{
    for (unsigned seed : {1u, 2u, 3u, 4u, 5u})
    {
        srand(seed);
        // Frees the tree of the previous seed, since TearDown only frees the last one. On the
        // first pass root is still null.
        delete root;
        trace.clear();
        root = new StatePrioritized("root");
        root->AppendState(new TraceState("a", trace, Fixed(0.5f)));
        root->AppendState(new TraceState("b", trace, Fixed(0.5f)));
        Frame(100);
        State* first = root->GetActiveState();
        ASSERT_NE(first, nullptr);
        for (int ms = 200; ms <= 1000; ms += 100)
        {
            Frame(ms);
            EXPECT_EQ(root->GetActiveState(), first) << "seed " << seed;
        }
        EXPECT_EQ(trace.front(), "enter " + first->GetName());
    }
}

// Switching a running child off shows at the next frame: low is exited instead of updated, while
// its sibling high carries on in that same frame. The text given with the switch must reach the
// log.
TEST_F(StateTree, DisabledChildLeavesASimultaneousParent)
{
    BuildTree();
    Frame(100);
    Leaf("low")->SetEnable(false, "low switched off");
    trace.clear();
    Frame(200);
    EXPECT_EQ(trace, (Trace{"exit low", "update roam 0.1"}));
    EXPECT_TRUE(InOrder(LogLines(), {"low switched off"}));
}

TEST_F(StateTree, TreeEditsFindTheirAnchorOrDeleteTheNewState)
{
    BuildTree();
    EXPECT_TRUE(root->InsertBefore("roam", new TraceState("first", trace, Fixed(0))));
    EXPECT_TRUE(root->InsertAfter("roam", new TraceState("second", trace, Fixed(0))));
    EXPECT_TRUE(root->AppendTo("high", new TraceState("last", trace, Fixed(0))));
    EXPECT_TRUE(root->PrependTo("main", new TraceState("front", trace, Fixed(0))));
    EXPECT_FALSE(root->AppendTo("nowhere", new TraceState("lost", trace, Fixed(0))));
    // The root has no parent, so there is no list of siblings to insert into.
    EXPECT_FALSE(root->InsertBefore("root", new TraceState("above", trace, Fixed(0))));
    // hash 0 names no state: refused at once, the new state stays the caller's
    const uint32_t noHash = 0;
    // Kept in a variable because the four refused calls must leave it alive: it is then appended
    // for real and found under the same pointer.
    State* kept = new TraceState("kept", trace, Fixed(0));
    EXPECT_FALSE(root->AppendTo(noHash, kept));
    EXPECT_FALSE(root->PrependTo(noHash, kept));
    EXPECT_FALSE(root->InsertBefore(noHash, kept));
    EXPECT_FALSE(root->InsertAfter(noHash, kept));
    EXPECT_TRUE(root->AppendTo("main", kept));
    EXPECT_EQ(root->FindState("kept"), kept);
    std::vector<std::string> names;
    for (const State* state : root->FindState("high")->GetChildren())
        names.push_back(state->GetName());
    // High began as roam, attack. First went in before roam, second directly after it, and last at
    // the end.
    EXPECT_EQ(names, (std::vector<std::string>{"first", "roam", "second", "attack", "last"}));
    EXPECT_EQ(root->FindState("main")->GetFirstChild()->GetName(), "front");
    // FixRoot is not called again after the edits, so inserting a state must itself tell it its
    // root.
    EXPECT_EQ(root->FindState("last")->GetRootState(), root);
    // the first match in depth-first order
    root->AppendState(new TraceState("roam", trace, Fixed(0)));
    // Names match whatever their case. The new roam hangs directly below root after main, so a
    // depth-first search meets the one under high first.
    EXPECT_EQ(root->FindState("ROAM"), Leaf("roam"));
    // Leaf searches by the same rule as the line above, so it is the parent's name that tells the
    // two roam leaves apart.
    EXPECT_EQ(root->FindState("ROAM")->GetParent()->GetName(), "high");
}

// any state below the root comes out, script goal or not; which states a bot keeps is the
// bot's own refusal
TEST_F(StateTree, RemovalExitsUnlinksAndClearsTheCurrentChild)
{
    BuildTree();
    Frame(100);
    EXPECT_EQ(root->RemoveState("root"), nullptr);
    EXPECT_EQ(root->RemoveState("nowhere"), nullptr);
    TraceState* roam = Leaf("roam");
    trace.clear();
    // The removed state passes to the caller, so the test deletes it itself.
    State* removed = root->RemoveState("roam");
    ASSERT_EQ(removed, roam);
    EXPECT_EQ(root->FindState("roam"), nullptr);
    EXPECT_EQ(trace, (Trace{"exit roam"}));
    EXPECT_EQ(removed->GetParent(), nullptr);
    EXPECT_EQ(root->FindState("high")->GetActiveState(), nullptr);
    delete removed;
    trace.clear();
    Frame(200);
    // Only attack is left under high and its priority is 0, so nothing is entered there.
    EXPECT_EQ(trace, (Trace{"update low 0.1"}));
}

// The old state passes to the caller, who deletes it, so high must not keep it as its current
// child. Wander has not run before, so its first step counts from time 0 and is 0.2 at 200.
TEST_F(StateTree, ReplacedCurrentChildIsNoLongerCurrent)
{
    BuildTree();
    Frame(100);
    State* old = root->ReplaceState("roam", new TraceState("wander", trace, Fixed(0.5f)));
    ASSERT_NE(old, nullptr);
    EXPECT_EQ(old->GetName(), "roam");
    EXPECT_EQ(root->FindState("high")->GetActiveState(), nullptr);
    trace.clear();
    Frame(200);
    EXPECT_EQ(trace, (Trace{"update low 0.1", "enter wander", "update wander 0.2"}));
    delete old;
}

// Each limit is a bit mask in which the bot's own value picks the bit: team 2 fails a mask with
// only bit 1 set, team 1 passes. An empty mask lifts a limit, so class and entity flag limits are
// cleared before the next one is checked and the reason reported belongs to the limit under test.
TEST_F(StateTree, TeamClassAndFlagLimitsNameTheirReason)
{
    TestBot bot;
    TraceState state("limited", trace, Fixed(1));
    state.SetClient(&bot);
    bot.m_Team = 2;
    bot.m_Class = 35;
    BitFlag32 team;
    team.SetFlag(1);
    state.LimitToTeam(team);
    EXPECT_EQ(state.CanBeSelected(), State::NoSelectReason_OnlyTeam);
    bot.m_Team = 1;
    EXPECT_EQ(state.CanBeSelected(), State::NoSelectReasonNone);
    BitFlag32 playerClass;
    playerClass.SetFlag(3); // class 35 counts modulo 32
    state.LimitToClass(playerClass);
    EXPECT_EQ(state.CanBeSelected(), State::NoSelectReasonNone);
    bot.m_Class = 4;
    EXPECT_EQ(state.CanBeSelected(), State::NoSelectReason_OnlyClass);
    state.LimitToClass(BitFlag32());
    state.LimitToNoEntFlag(BitFlag64(1 << 9));
    bot.m_EntityFlags.SetFlag(9);
    EXPECT_EQ(state.CanBeSelected(), State::NoSelectReason_OnlyNoEntFlag);
    state.LimitToNoEntFlag(BitFlag64());
    // a bot without a weapon system carries nothing: no weapon of the limit
    BitFlag128 weapons;
    // Bit 100 lies beyond the first 64, so the upper half of the mask takes part.
    weapons.SetFlag(100);
    state.LimitToWeapon(weapons);
    EXPECT_EQ(state.CanBeSelected(), State::NoSelectReason_OnlyWeapon);
}

// At 200 attack takes over from roam under high, and the bot notes roam's goal and the time. At
// 300 dead rises to 1 and the root leaves high while attack is running; attack's goal must not
// replace the note.
TEST_F(StateTree, OnlyAPrioritizedParentRemembersTheGoalItLeaves)
{
    TestBot bot;
    bool dying = false;
    root = new StateFirstAvailable("root");
    root->AppendState(new TraceState("dead", trace, [&dying] { return dying ? 1.f : 0.f; }));
    State* high = new StatePrioritized("high");
    root->AppendState(high);
    TraceState* roam = new TraceState("roam", trace, Fixed(0.5f));
    TraceState* attack = new TraceState("attack", trace, [this] { return attacking ? 0.9f : 0.f; });
    roam->m_Goal = std::make_shared<MapGoal>("roamgoal");
    attack->m_Goal = std::make_shared<MapGoal>("attackgoal");
    high->AppendState(roam);
    high->AppendState(attack);
    root->FixRoot();
    root->SetClient(&bot);
    Frame(100);
    attacking = true;
    Frame(200);
    EXPECT_EQ(bot.m_PreviousGoal, roam->m_Goal.get());
    EXPECT_EQ(bot.m_PreviousGoalTime, 200);
    // the first-available root leaving the living branch records nothing
    dying = true;
    Frame(300);
    ASSERT_TRUE(Leaf("dead")->IsActive());
    EXPECT_EQ(bot.m_PreviousGoal, roam->m_Goal.get());
    EXPECT_EQ(bot.m_PreviousGoalTime, 200);
    // The tree holds a pointer to bot and a reference to dying, both locals that end before
    // TearDown runs, so it is deleted here.
    delete root;
    root = nullptr;
}

// With a delay of 200 ms the callback runs at 1000 and answers 1. At 1100 that answer is reused
// although allow is already 0; at 1200 the delay is over, the second call returns 0 and the state
// is refused. Hence two calls for three checks.
TEST_F(StateTree, LimitCallbackRunsOncePerDelayAndKeepsItsLastAnswer)
{
    ASSERT_TRUE(Run("global calls = 0; global allow = 1;"
                    "global limit = function() { global calls = calls + 1; return allow; };"
                    "global broken = function() { return \"yes\"; };"));
    TraceState state("limited", trace, Fixed(1));
    state.LimitTo(gmVariable::s_null, Eval("limit").GetFunctionObjectSafe(), 200, false);
    IGame::m_GameMsec = 1000;
    EXPECT_EQ(state.CanBeSelected(), State::NoSelectReasonNone);
    ASSERT_TRUE(Run("global allow = 0;"));
    IGame::m_GameMsec = 1100;
    EXPECT_EQ(state.CanBeSelected(), State::NoSelectReasonNone);
    IGame::m_GameMsec = 1200;
    EXPECT_EQ(state.CanBeSelected(), State::NoSelectReason_LimitCallback);
    EXPECT_EQ(EvalInt("calls"), 2);
    // A string result counts as a refusal, whatever it says. The delay of 0 keeps an earlier
    // answer from standing in for the call.
    state.LimitTo(gmVariable::s_null, Eval("broken").GetFunctionObjectSafe(), 0, false);
    IGame::m_GameMsec = 1300;
    EXPECT_EQ(state.CanBeSelected(), State::NoSelectReason_LimitCallback);
    // only while active: always selectable while inactive, reset to true on entry
    state.LimitTo(gmVariable::s_null, Eval("limit").GetFunctionObjectSafe(), 0, true);
    // Allow is still 0, so a selectable state shows that the callback's answer plays no part while
    // the state is inactive.
    EXPECT_EQ(state.CanBeSelected(), State::NoSelectReasonNone);
    state.InternalEnter();
    IGame::m_GameMsec = 1400;
    EXPECT_EQ(state.CanBeSelected(), State::NoSelectReason_LimitCallback);
}

// the game clock wraps after 24.8 days: an update delay or a limit callback's delay that
// starts just before the end of the int range comes due after the wrap, not never
TEST_F(StateTree, DelaysStartedBeforeTheClockWrapsComeDueAfterIt)
{
    // Gives the clock value ms after INT_MAX. Adding as unsigned avoids signed overflow:
    // wrapped(1) is INT_MIN, and wrapped(-100) is 100 ms before the wrap.
    const auto wrapped = [](int ms) { return (int)((unsigned)INT_MAX + (unsigned)ms); };
    IGame::m_GameMsec = wrapped(-100);
    StateChild timed("timed", 0.5f);
    timed.RootUpdate();
    EXPECT_EQ(timed.GetNextUpdate(), wrapped(400));
    // The delay began at -100 and lasts 500 ms, so it ends at 400. A plain comparison of the
    // signed values would go wrong here, since the due time is negative while the start was
    // positive.
    IGame::m_GameMsec = wrapped(399);
    timed.RootUpdate();
    EXPECT_EQ(timed.GetNextUpdate(), wrapped(400)) << "499 ms: still waiting";
    IGame::m_GameMsec = wrapped(400);
    timed.RootUpdate();
    EXPECT_EQ(timed.GetNextUpdate(), wrapped(900));

    ASSERT_TRUE(Run("global calls = 0; global allow = 1;"
                    "global limit = function() { global calls = calls + 1; return allow; };"));
    TraceState state("limited", trace, Fixed(1));
    state.LimitTo(gmVariable::s_null, Eval("limit").GetFunctionObjectSafe(), 200, false);
    IGame::m_GameMsec = wrapped(-100);
    EXPECT_EQ(state.CanBeSelected(), State::NoSelectReasonNone);
    ASSERT_TRUE(Run("global allow = 0;"));
    // 199 ms after the first call the old answer still holds; one millisecond later the delay of
    // 200 is reached and the callback runs again.
    IGame::m_GameMsec = wrapped(99);
    EXPECT_EQ(state.CanBeSelected(), State::NoSelectReasonNone);
    IGame::m_GameMsec = wrapped(100);
    EXPECT_EQ(state.CanBeSelected(), State::NoSelectReason_LimitCallback);
    EXPECT_EQ(EvalInt("calls"), 2);
}

TEST_F(StateTree, EventsReachActiveStatesTheirTablesAndSignals)
{
    BuildTree();
    Frame(100);
    // The sleep keeps the first handler's thread alive after Execute, so roam's list still holds
    // it. The second handler ends at once and leaves no thread behind.
    ASSERT_TRUE(Run("global got = null;"
                    "global events = { [51] = function(x) { global got = x; sleep(60); } };"
                    "global counted = 0; global other = { [51] = function() { global counted = "
                    "counted + 1; } };"));
    Leaf("roam")->SetEventTable(Eval("events").GetTableObjectSafe(), Machine());
    Leaf("attack")->SetEventTable(Eval("other").GetTableObjectSafe(), Machine());
    trace.clear();
    int payload = 0;
    MessageHelper message(51, &payload, sizeof(payload));
    CallbackParameters params(51, Machine());
    params.AddInt("x", 7);
    params.CallScript();
    root->CheckForCallbacks(message, params);
    // each state taking the event signals its active subtree: root, main,
    // low, high and roam in turn
    EXPECT_EQ(trace, (Trace{"low signal 51", "roam signal 51", "low signal 51", "roam signal 51",
                            "low signal 51", "roam signal 51", "roam signal 51"}));
    Machine()->Execute(1);
    EXPECT_EQ(EvalInt("got"), 7);
    // Attack has a handler for the same event but is inactive, so its table is passed over.
    EXPECT_EQ(EvalInt("counted"), 0);
    // the deferred handler's thread is listed and killed by its state
    ASSERT_EQ(Leaf("roam")->GetNumThreads(), 1);
    // The id is copied out first, because deleting the thread also drops it from the list.
    const int threadId = Leaf("roam")->GetThreadList()[0];
    EXPECT_NE(Machine()->GetThread(threadId), nullptr);
    EXPECT_TRUE(Leaf("roam")->DeleteForkThread(threadId));
    EXPECT_EQ(Leaf("roam")->GetNumThreads(), 0);
    const gmThread* killed = Machine()->GetThread(threadId);
    // The machine may have dropped the thread already or still hold it marked as killed; both
    // count as gone.
    EXPECT_TRUE(!killed || killed->GetState() == gmThread::KILLED);

    // an inactive state hears events and signals only when it asks to
    Leaf("attack")->SetStateFlag(State::State_AlwaysRecieveEvents, true);
    Leaf("attack")->SetStateFlag(State::State_AlwaysRecieveSignals, true);
    trace.clear();
    root->CheckForCallbacks(message, params);
    Machine()->Execute(1);
    EXPECT_EQ(EvalInt("counted"), 1);
    EXPECT_EQ(Leaf("attack")->GetNumThreads(), 0);
    EXPECT_EQ(trace, (Trace{"low signal 51", "roam signal 51", "attack signal 51", // root
                            "low signal 51", "roam signal 51", "attack signal 51", // main
                            "low signal 51",                                       // low
                            "roam signal 51", "attack signal 51",                  // high
                            "roam signal 51",                                      // roam
                            "attack signal 51"}));                                 // attack
}

// No frame is run, so attack is not active, and still its command table is found. The first word
// selects the handler and the rest become args, so args[0] is "world". A word without a handler
// makes StateCommand return false.
TEST_F(StateTree, CommandTablesOfTheSubtreeRunTheCommand)
{
    BuildTree();
    ASSERT_TRUE(Run("global heard = null;"
                    "global cmds = { hello = function(args) { global heard = args[0]; } };"));
    Leaf("attack")->SetCommandTable(Eval("cmds").GetTableObjectSafe(), Machine());
    EXPECT_TRUE(root->StateCommand(StringVector{"hello", "world"}));
    Machine()->Execute(1);
    EXPECT_EQ(EvalString("heard"), "world");
    EXPECT_FALSE(root->StateCommand(StringVector{"unknown"}));
}

TEST_F(StateTree, ThreadListKeepsOneEntryPerIdAndKillsWhatItCannotRecord)
{
    TraceState state("threads", trace, Fixed(1));
    // ids far above those of the machine's threads
    for (int id = 1; id <= State::MaxThreads; ++id)
        EXPECT_TRUE(state.AddForkThreadId(10000 + id));
    // An id already in the list counts as recorded even when the list is full, and takes no second
    // slot.
    EXPECT_TRUE(state.AddForkThreadId(10005));
    EXPECT_EQ(state.GetNumThreads(), State::MaxThreads);

    int sleeper = 0;
    // The sleep keeps the thread alive until the full list refuses it, so there is something left
    // to kill.
    ASSERT_EQ(Machine()->ExecuteString("sleep(100);", &sleeper), 0);
    EXPECT_FALSE(state.AddForkThreadId(sleeper));
    const gmThread* refused = Machine()->GetThread(sleeper);
    EXPECT_TRUE(!refused || refused->GetState() == gmThread::KILLED);

    const int last[] = {10000 + State::MaxThreads, 10000 + State::MaxThreads - 1};
    // The count reaches up to the last used slot. These two ids sit at the end, so removing them
    // shortens it by two.
    EXPECT_TRUE(state.RemoveThreadReference(last, 2));
    EXPECT_EQ(state.GetNumThreads(), State::MaxThreads - 2);
    // Emptying a slot in the middle leaves a hole, and the next id added fills that hole instead
    // of going to the end.
    state.ClearThreadReference(3);
    EXPECT_TRUE(state.AddForkThreadId(1000));
    EXPECT_EQ(state.GetThreadList()[3], 1000);
    const int gone[] = {77};
    EXPECT_FALSE(state.RemoveThreadReference(gone, 0));
}

TEST_F(StateTree, DeletedThreadsAreForgottenThroughTheWholeTree)
{
    BuildTree();
    Leaf("attack")->AddForkThreadId(40);
    root->AddForkThreadId(40);
    root->AddForkThreadId(41);
    const int deleted[] = {40};
    root->PropogateDeletedThreads(deleted, 1);
    EXPECT_EQ(Leaf("attack")->GetNumThreads(), 0);
    // Id 41 stays in slot 1, so the emptied slot 0 still counts and holds 0. Attack had only the
    // one entry, so its count falls to 0.
    EXPECT_EQ(root->GetNumThreads(), 2);
    EXPECT_EQ(root->GetThreadList()[0], 0);
    EXPECT_EQ(root->GetThreadList()[1], 41);
}

TEST_F(StateTree, BlackboardDelaysAreKeptOncePerTarget)
{
    TestBot bot;
    bot.m_GameID = 3;
    TraceState state("waiting", trace, Fixed(1));
    state.SetClient(&bot);
    IGame::m_GameMsec = 1000;
    // Target 0 asks whether anything is delayed: false here with no records, true below once
    // target 42 has one.
    EXPECT_FALSE(state.BlackboardIsDelayed(0));
    state.BlackboardDelay(2.5f, 42);
    // The later delay replaces the end time of the first: 1000 + 4000 gives 5000, not 3500.
    state.BlackboardDelay(4.f, 42);
    EXPECT_TRUE(state.BlackboardIsDelayed(42));
    EXPECT_FALSE(state.BlackboardIsDelayed(43));
    EXPECT_TRUE(state.BlackboardIsDelayed(0));
    BBRecordPtr records[4];
    ASSERT_EQ(bot.GetBB().GetBBRecords(bbk_DelayGoal, records, 4), 1);
    EXPECT_EQ(records[0]->m_ExpireTime, 5000);
    EXPECT_EQ(records[0]->m_Owner, 3);
    // One millisecond past the end time, so the purge drops the record and target 42 is free
    // again.
    IGame::m_GameMsec = 5001;
    bot.GetBB().PurgeExpiredRecords();
    EXPECT_FALSE(state.BlackboardIsDelayed(42));
}
} // namespace
