// Incremental collector: cycles, late death, the write barrier, revival, statistics and the
// adaptation of the memory limits after full collections.
#include "gmMachineLibs.h"
#include "gmTestMachine.h"
#include "gmThread.h"

#include <string>

namespace
{
// A collector that starts a cycle whenever it is idle.
void AlwaysCollect(gmTestMachine& a_machine)
{
    // Memory in use is above a limit of 0, so the next unforced CollectGarbage call on an idle
    // collector starts a cycle.
    a_machine->SetDesiredByteMemoryUsageSoft(0);
}

bool IsOnFreeSegment(gmMachine* a_machine, gmGCObjBase* a_obj)
{
    gmGCColorSet& set = a_machine->GetGC()->GetColorSet();
    // The segments are stretches of one linked list, so the free one runs from GetFree() up to,
    // but not including, GetWhite(). When both are equal it is empty and the loop does not run.
    for (gmGCObjBase* o = set.GetFree(); o != set.GetWhite(); o = o->m_next)
    {
        if (o == a_obj)
        {
            return true;
        }
    }
    return false;
}

TEST(gmCollector, FreshMachineIsIdleAndOnlyCountsCallsBelowTheSoftLimit)
{
    gmTestMachine machine;
    EXPECT_FALSE(machine->IsGCRunning());
    // Usage is still below the soft limit, so the call returns without starting a cycle or
    // touching the cycle counters.
    EXPECT_FALSE(machine->CollectGarbage(false));
    EXPECT_FALSE(machine->IsGCRunning());
    EXPECT_EQ(0, machine->GetStatsGCNumIncCollects());
    EXPECT_EQ(0, machine->GetStatsGCNumFullCollects());
    EXPECT_EQ(0, machine->GetStatsGCNumWarnings());
}

TEST(gmCollector, CrossingTheSoftLimitStartsACycleAndScansRootsInTheSameCall)
{
    gmTestMachine machine;
    AlwaysCollect(machine);
    machine->CollectGarbage(false);
    EXPECT_TRUE(machine->IsGCRunning());
    // The flag is already false after one call, which shows that the call both started the cycle
    // and did the root scan.
    EXPECT_FALSE(machine->GetGC()->IsFirstCollectionIncrement());
    EXPECT_TRUE(machine.RunIncrementalCycle());
    // A cycle is counted when it finishes, not when it starts.
    EXPECT_EQ(1, machine->GetStatsGCNumIncCollects());
    EXPECT_FALSE(machine->IsGCRunning());
}

TEST(gmCollector, ObjectUnreachableInCycleKIsDestroyedInCycleKPlusOne)
{
    gmTestMachine machine;
    AlwaysCollect(machine);
    gmTestProbe probe;
    // The globals table is the probe's one holder, so clearing this entry later makes the probe
    // unreachable.
    machine->GetGlobals()->Set(machine.get(), "p", gmVariable(machine.NewProbe(&probe)));
    ASSERT_TRUE(machine.RunIncrementalCycle());
    EXPECT_EQ(0, probe.destructed);

    machine->GetGlobals()->Set(machine.get(), "p", gmVariable::s_null);
    // This cycle ends with the probe still white. The flip that starts the next cycle moves it to
    // the free segment, and only then can it be destroyed.
    ASSERT_TRUE(machine.RunIncrementalCycle()); // cycle k: found unreachable
    EXPECT_EQ(0, probe.destructed);
    ASSERT_TRUE(machine.RunIncrementalCycle()); // cycle k + 1: destroyed
    EXPECT_EQ(1, probe.destructed);
}

TEST(gmCollector, ObjectAllocatedDuringACycleSurvivesItAndDiesLater)
{
    gmTestMachine machine;
    AlwaysCollect(machine);
    machine->CollectGarbage(false); // cycle started, roots scanned
    ASSERT_TRUE(machine->IsGCRunning());
    gmTestProbe probe;
    // A new object takes the colour of objects already reached, so the running cycle cannot
    // mistake it for garbage although nothing refers to it.
    machine.NewProbe(&probe); // unreferenced, black
    ASSERT_TRUE(machine.RunIncrementalCycle());
    EXPECT_EQ(0, probe.destructed);
    // Once its birth cycle is over the probe follows the usual two steps: this cycle leaves it
    // white and the next destroys it.
    ASSERT_TRUE(machine.RunIncrementalCycle());
    ASSERT_TRUE(machine.RunIncrementalCycle());
    EXPECT_EQ(1, probe.destructed);
}

TEST(gmCollector, WriteBarrierKeepsAnOverwrittenWhiteReferentForThisCycle)
{
    gmTestMachine machine;
    gmTableObject* holder = machine->AllocTableObject();
    machine->GetGlobals()->Set(machine.get(), "holder", gmVariable(holder));
    gmTestProbe probe;
    holder->Set(machine.get(), 1, gmVariable(machine.NewProbe(&probe)));

    gmGarbageCollector* gc = machine->GetGC();
    // The collector is driven directly here, so that the test can stop exactly between the root
    // scan and the tracing of holder.
    gc->Flip();
    ASSERT_FALSE(gc->Collect()); // root scan only: holder and probe are still white
    // Overwriting the slot removes the last reference before holder has been traced. Set must gray
    // the old value first; otherwise the probe would stay white and be destroyed one cycle earlier
    // than expected below.
    holder->Set(machine.get(), 1, gmVariable::s_null);
    while (!gc->Collect())
    {
    }
    EXPECT_EQ(0, probe.destructed);
    gc->Flip();
    while (!gc->Collect())
    {
    }
    EXPECT_EQ(0, probe.destructed); // unreachable in this cycle, dies in the next
    gc->Flip();
    while (!gc->Collect())
    {
    }
    EXPECT_EQ(1, probe.destructed);
}

// After a full collection the next cycle's root scan waits for the next call. An object made
// in between (black) may take the only reference to a white object whose other holder then
// goes without a barrier (a thread's stack): the root scan must trace it all the same.
TEST(gmCollector, ObjectsMadeBeforeTheRootScanAreTracedWithIt)
{
    gmTestMachine machine;
    // Limits that adapted after the full collection below could change when the later cycles
    // start.
    machine->SetAutoMemoryUsage(false);
    gmTestProbe probe;
    gmThread* thread = machine->CreateThread(nullptr, 0);
    // The thread's stack is the only holder of the probe, and pushing to or cutting that stack
    // passes no write barrier.
    thread->Push(gmVariable(machine.NewProbe(&probe)));
    ASSERT_TRUE(machine->CollectGarbage(true));
    // The test depends on this state: the colours have been flipped, but the roots have not been
    // scanned.
    ASSERT_TRUE(machine->GetGC()->IsFirstCollectionIncrement());

    gmTableObject* holder = machine->AllocTableObject();
    // Native ownership makes the table a root, so nothing else has to refer to it.
    machine->AddCPPOwnedGMObject(holder);
    holder->Set(machine.get(), 1, thread->GetBottom()[0]);
    thread->SetTop(thread->GetBottom()); // the probe's other holder goes, without a barrier
    machine->SetDesiredByteMemoryUsageSoft(0);
    ASSERT_TRUE(machine.RunIncrementalCycle());
    // Two cycles are needed: if the root scan missed the probe, the first would leave it white and
    // the second would destroy it.
    ASSERT_TRUE(machine.RunIncrementalCycle());
    EXPECT_EQ(0, probe.destructed);
    EXPECT_EQ(machine.m_probeType, holder->Get(gmVariable(1)).m_type);

    machine->RemoveCPPOwnedGMObject(holder);
    machine->CollectGarbage(true);
    // With the table released the probe goes at once, so it was the table's reference that kept it
    // alive before.
    EXPECT_EQ(1, probe.destructed);
}

// A thread's exit function is held by its state object alone. A state change starts it on a
// new thread (whose stack no root scan has seen) and then drops it: the drop passes the write
// barrier, so the function lives on while that thread runs it.
TEST(gmCollector, AStateChangeKeepsTheExitFunctionItStartsAlive)
{
    gmTestMachine machine;
    machine->SetAutoMemoryUsage(false);
    gmMachine* m = machine.get();
    // The functions yield forever so that their threads stay alive. F1 registers E as its exit
    // function, which puts E in the state object of the thread running F1.
    ASSERT_EQ(0, m->ExecuteString("global E = function() { while (true) { yield(); } };"
                                  "global F1 = function() { stateSetExitFunction(E);"
                                  "  while (true) { yield(); } };"
                                  "global F2 = function() { while (true) { yield(); } };"));
    int id = 0;
    // The id receives the thread's number, which the script further down needs to change the state
    // from outside that thread.
    ASSERT_EQ(0, m->ExecuteString("stateSet(F1);", &id));
    gmFunctionObject* exit = m->GetGlobals()->Get(m, "E").GetFunctionObjectSafe();
    ASSERT_NE(nullptr, exit);
    m->GetGlobals()->Set(m, "E", gmVariable::s_null); // now held by the state alone

    // The full collection leaves a root scan pending, so the next unforced call does just that
    // scan and stops where the test needs it.
    m->CollectGarbage(true);
    m->SetDesiredByteMemoryUsageSoft(0);
    m->CollectGarbage(false); // roots scanned: the state object is gray, E still white
    // E must still be white here; had it already been traced, the state change could not show that
    // the barrier works.
    ASSERT_TRUE(m->GetGC()->NeedsGraying(exit));
    const std::string change = "stateSetOnThread(" + std::to_string(id) + ", F2);";
    ASSERT_EQ(0, m->ExecuteString(change.c_str()));
    ASSERT_TRUE(machine.RunIncrementalCycle());
    // The cycle is over and E is no longer white, so it was reached through the barrier or the
    // thread that runs it.
    EXPECT_FALSE(m->GetGC()->NeedsGraying(exit));
    ASSERT_TRUE(machine.RunIncrementalCycle());
    // CheckReference gives null for an object waiting to be destroyed, so getting the same pointer
    // back proves that E lived through a second cycle.
    EXPECT_EQ(exit, m->CheckReference(exit->GetRef()));
}

TEST(gmCollector, InterningATextWaitingForDestructionRevivesItsObject)
{
    gmTestMachine machine;
    // Nothing refers to the string, so the cycle below leaves it white.
    gmStringObject* victim = machine->AllocStringObject("victim text");
    gmGarbageCollector* gc = machine->GetGC();
    gc->Flip();
    while (!gc->Collect())
    {
    }
    gc->Flip(); // last cycle's white objects now wait on the free segment
    ASSERT_TRUE(IsOnFreeSegment(machine.get(), victim));
    int strings = machine->GetNumStrings();

    // Equal texts share one object, so the lookup finds the string that is waiting to be
    // destroyed. It must be taken off the free segment before it is handed out; otherwise the
    // collection below would destroy a string the caller now holds.
    EXPECT_EQ(victim, machine->AllocStringObject("victim text"));
    EXPECT_FALSE(IsOnFreeSegment(machine.get(), victim));
    while (!gc->Collect())
    {
    }
    // An unchanged count shows that the string was neither destroyed nor created a second time.
    EXPECT_EQ(strings, machine->GetNumStrings());
    EXPECT_EQ(victim, machine->FindStringObject("victim text"));
    EXPECT_EQ(victim, machine->CheckReference(victim->GetRef()));
}

TEST(gmCollector, ForcedFullCollectCountsAndLeavesARootScanPending)
{
    gmTestMachine machine;
    machine->SetAutoMemoryUsage(false);
    gmTestProbe probe;
    machine.NewProbe(&probe);
    // A forced collection finds and destroys garbage within one call, where incremental work needs
    // two cycles.
    EXPECT_TRUE(machine->CollectGarbage(true));
    EXPECT_EQ(1, probe.destructed);
    EXPECT_EQ(1, machine->GetStatsGCNumFullCollects());
    // The full collection ends by opening the next cycle, so the collector counts as running
    // although its roots are not yet scanned.
    EXPECT_TRUE(machine->IsGCRunning());
    EXPECT_TRUE(machine->GetGC()->IsFirstCollectionIncrement());
}

TEST(gmCollector, NothingHappensWhileCollectionIsDisabledInAScope)
{
    gmTestMachine machine;
    gmTestProbe probe;
    machine.NewProbe(&probe);
    {
        DisableGCInScope outer(machine.get());
        {
            // Leaving the inner scope must not turn collection back on while the outer one is
            // alive. Inside either scope even a forced collection returns false and destroys
            // nothing.
            DisableGCInScope inner(machine.get());
            EXPECT_FALSE(machine->CollectGarbage(true));
        }
        EXPECT_FALSE(machine->IsGCEnabled());
        EXPECT_FALSE(machine->CollectGarbage(true));
    }
    EXPECT_TRUE(machine->IsGCEnabled());
    EXPECT_EQ(0, machine->GetStatsGCNumFullCollects());
    EXPECT_EQ(0, probe.destructed);
}

TEST(gmCollector, TwoCycleStartsWithinAHundredCallsRaiseAWarning)
{
    gmTestMachine machine;
    AlwaysCollect(machine);
    ASSERT_TRUE(machine.RunIncrementalCycle());
    EXPECT_EQ(0, machine->GetStatsGCNumWarnings());
    // The first start has no earlier one to be measured against. This one follows within a hundred
    // calls, a sign that the soft limit is too low for the memory in use.
    ASSERT_TRUE(machine.RunIncrementalCycle());
    EXPECT_EQ(1, machine->GetStatsGCNumWarnings());
    EXPECT_EQ(2, machine->GetStatsGCNumIncCollects());
}

TEST(gmCollector, IncrementsTraceABoundedAmountOfWork)
{
    gmTestMachine machine;
    AlwaysCollect(machine);
    // a chain of 300 tables: about 2 work units each, so tracing takes several increments
    gmTableObject* previous = machine->GetGlobals();
    // Each table is reachable only through the one before it, so the work cannot be cut short.
    // About 300 * 2 = 600 units at the default 100 per increment give some 6 tracing calls, which
    // lies within the bounds checked below.
    for (int i = 0; i < 300; ++i)
    {
        gmTableObject* table = machine->AllocTableObject();
        previous->Set(machine.get(), 0, gmVariable(table));
        previous = table;
    }
    int calls = 0;
    int before = machine->GetStatsGCNumIncCollects();
    // The counter changes when the cycle ends; the cap keeps the test from hanging if that does
    // not happen.
    while (machine->GetStatsGCNumIncCollects() == before && calls < 1000)
    {
        machine->CollectGarbage(false);
        ++calls;
    }
    EXPECT_GE(calls, 4);
    EXPECT_LT(calls, 20);
}

TEST(gmCollector, NativeHeldObjectsSurviveUntilReleased)
{
    gmTestMachine machine;
    machine->SetAutoMemoryUsage(false);
    gmTestProbe probe;
    gmUserObject* held = machine.NewProbe(&probe);
    machine->AddCPPOwnedGMObject(held);
    // Ownership is not counted: the object is added twice, yet the single removal below releases
    // it. Adding null is accepted and has no effect.
    machine->AddCPPOwnedGMObject(held);
    machine->AddCPPOwnedGMObject(nullptr);
    EXPECT_TRUE(machine->IsCPPOwnedGMObject(held));
    machine->CollectGarbage(true);
    EXPECT_EQ(0, probe.destructed);
    machine->RemoveCPPOwnedGMObject(held);
    EXPECT_FALSE(machine->IsCPPOwnedGMObject(held));
    machine->CollectGarbage(true);
    EXPECT_EQ(1, probe.destructed);
}

TEST(gmCollector, TypeOperatorFunctionsAreKeptAlive)
{
    gmTestMachine machine;
    machine->SetAutoMemoryUsage(false);
    // The entry has no native function behind it, because the test looks only at the life of the
    // function object made from it.
    gmFunctionEntry entry = {"add", nullptr, nullptr};
    machine->RegisterTypeOperator(machine.m_probeType, O_ADD, nullptr, nullptr, &entry);
    gmFunctionObject* function = machine->GetTypeOperator(machine.m_probeType, O_ADD);
    ASSERT_NE(nullptr, function);
    machine->CollectGarbage(true);
    // The type's operator table is the function's only holder, so the collector has to treat that
    // table as a root.
    machine->CollectGarbage(true);
    EXPECT_EQ(function, machine->CheckReference(function->GetRef()));
}

// The first three fields set up the machine, the last three are the state expected after one full
// collection.
struct LimitCase
{
    int soft, hard, usage;
    int newSoft, newHard, warnings;
};

TEST(gmCollector, LimitsAdaptAfterAFullCollectionIn32BitFloats)
{
    // In rows one, two and five the new hard limit is 1.5 times the usage and the soft limit is
    // nine tenths of that: 1500 gives 2250 and 2025. Row five shows that the hard limit can also
    // shrink, from 12000 to 1800. Row three lowers only the soft limit, and row four leaves both
    // as they were.
    const LimitCase cases[] = {
        {1000, 2000, 1500, 2025, 2250, 0},
        {1887436, 2097152, 2000000, 2700000, 3000000, 0},
        {1887436, 2097152, 1500000, 1677720, 2097152, 0},
        {1887436, 2097152, 1200, 1887436, 2097152, 0},
        {1200, 12000, 1200, 1620, 1800, 0},
    };
    for (const LimitCase& c : cases)
    {
        // Declared before the machine, so it is in force while the machine is built and until
        // after it is destroyed.
        gmBareMachineScope bare;
        gmMachine machine;
        machine.SetDesiredByteMemoryUsageSoft(c.soft);
        machine.SetDesiredByteMemoryUsageHard(c.hard);
        int base = machine.GetCurrentMemoryUsage();
        // The machine's own memory must fit below the row's usage, as little as 1200 bytes,
        // because the difference is added next to reach the exact figure.
        ASSERT_LE(base, c.usage);
        machine.AdjustKnownMemoryUsed(c.usage - base);
        ASSERT_TRUE(machine.CollectGarbage(true));
        // The new limits follow from the usage after collecting, so the collection must not have
        // freed part of it.
        ASSERT_EQ(c.usage, machine.GetCurrentMemoryUsage());
        EXPECT_EQ(c.newSoft, machine.GetDesiredByteMemoryUsageSoft()) << c.usage;
        EXPECT_EQ(c.newHard, machine.GetDesiredByteMemoryUsageHard()) << c.usage;
        EXPECT_EQ(c.warnings, machine.GetStatsGCNumWarnings()) << c.usage;
    }
}

TEST(gmCollector, UsageAboveTheHardLimitForcesAFullCollection)
{
    gmTestMachine machine;
    machine->SetAutoMemoryUsage(false);
    // One byte below the current usage is enough to be over the limit, so the unforced call below
    // runs a full collection.
    machine->SetDesiredByteMemoryUsageHard(machine->GetCurrentMemoryUsage() - 1);
    EXPECT_TRUE(machine->CollectGarbage(false));
    EXPECT_EQ(1, machine->GetStatsGCNumFullCollects());
}

TEST(gmCollector, SoftLimitAboveHardIsCorrectedOnTheNextCollection)
{
    gmTestMachine machine;
    // The setters accept the values in this order without correcting them; the next CollectGarbage
    // call lowers the soft limit to the hard one.
    machine->SetDesiredByteMemoryUsageSoft(500000);
    machine->SetDesiredByteMemoryUsageHard(400000);
    machine->CollectGarbage(false);
    EXPECT_EQ(400000, machine->GetDesiredByteMemoryUsageSoft());
}

TEST(gmCollector, HugeUsageSaturatesTheLimitsInsteadOfOverflowing)
{
    gmTestMachine machine;
    // Growth by half would ask for about 3000000000 bytes, more than an int holds, so the hard
    // limit stops at 2147483647. Nine tenths of that is about 1932735282, hence the lower bound
    // checked for the soft limit.
    machine->AdjustKnownMemoryUsed(2000000000);
    EXPECT_TRUE(machine->CollectGarbage(false));
    EXPECT_EQ(2147483647, machine->GetDesiredByteMemoryUsageHard());
    EXPECT_GT(machine->GetDesiredByteMemoryUsageSoft(), 1900000000);
    // Takes back the made-up usage before the machine is destroyed, so that its accounting matches
    // its real memory again.
    machine->AdjustKnownMemoryUsed(-2000000000);
}
// A bare collector object that records its destruction.
struct Probe : gmGCObjBase
{
    explicit Probe(char a_name, std::string* a_log) : m_name(a_name), m_log(a_log) {}
    // Only appends the name and frees nothing, so the probes can live on the test's stack and be
    // read after their destruction.
    void Destruct(gmMachine*) override { *m_log += m_name; }
    char m_name;
    std::string* m_log;
};

// Walks a half-open range, so equal ends give an empty string. The cast holds only for Probe
// objects, so marker nodes of the list must stay outside the range.
std::string Names(gmGCObjBase* a_first, gmGCObjBase* a_end)
{
    std::string names;
    for (gmGCObjBase* o = a_first; o != a_end; o = o->m_next)
    {
        names += static_cast<Probe*>(o)->m_name;
    }
    return names;
}

// The four segments from head to tail, then the persistent list.
std::string Layout(gmGCColorSet& a_set)
{
    // The gray head, the white marker and the persistent head are list nodes of their own, so
    // those walks start at m_next. Scan and free point at the first object of their segment, or at
    // the start of the next one when theirs is empty. The persistent list is a ring and ends where
    // it began.
    return Names(a_set.GetGrayHead()->m_next, a_set.GetScan()) + "|" +
           Names(a_set.GetScan(), a_set.GetFree()) + "|" +
           Names(a_set.GetFree(), a_set.GetWhite()) + "|" +
           Names(a_set.GetWhite()->m_next, a_set.GetTail()) + "|" +
           Names(a_set.GetPersistList()->m_next, a_set.GetPersistList());
}

TEST(gmCollector, ColourSetMovesObjectsBetweenSegmentsAndDestructsInOrder)
{
    std::string log;
    // Declared before the collector, so the objects outlive the list that links them.
    Probe a('A', &log), b('B', &log), c('C', &log), d('D', &log), e('E', &log);
    Probe g('G', &log), h('H', &log);
    gmGarbageCollector gc;
    // There is no machine and nothing to scan as roots, so the test grays objects by hand.
    gc.Init(nullptr, nullptr);
    gmGCColorSet& set = gc.GetColorSet();
    for (Probe* p : {&a, &b, &c, &d})
    {
        set.Allocate(p);
    }
    EXPECT_EQ("|ABCD|||", Layout(set));

    // A flip moves the segment boundaries and swaps the meaning of the colours; the objects are
    // not touched. What was black is now white and has to be reached again.
    gc.Flip();
    EXPECT_EQ("|||ABCD|", Layout(set));
    EXPECT_FALSE(gc.Collect()); // the root scan
    set.GrayThisObject(&a);
    set.Allocate(&e);
    EXPECT_EQ(1, e.GetColor());
    EXPECT_EQ("A|E||BCD|", Layout(set));
    // Tracing turns A black, placed before E. B, C and D were not reached and stay white until the
    // next flip makes them free.
    EXPECT_TRUE(gc.Collect());
    EXPECT_TRUE(gc.IsOff());
    EXPECT_EQ("|AE||BCD|", Layout(set));

    gc.Flip();
    EXPECT_EQ("||BCD|AE|", Layout(set));
    // An object on the free segment no longer counts as a valid reference, while a white one still
    // does.
    EXPECT_EQ(nullptr, set.CheckReference(&b));
    EXPECT_EQ(&a, set.CheckReference(&a));
    // Even with a limit of 0 one object is destroyed, so repeated calls make progress.
    EXPECT_EQ(1, set.DestructSomeFreeObjects(0));
    EXPECT_EQ("B", log);
    // The black segment is empty, so the scan pointer had been resting on B. It must move on to C,
    // or it would point at a destroyed object.
    EXPECT_EQ(&c, set.GetScan());
    EXPECT_EQ("||CD|AE|", Layout(set));

    // Revival moves C from free to black in the current colour, which is 0 again after two flips.
    set.Revive(&c);
    EXPECT_EQ(0, c.GetColor());
    EXPECT_EQ("|C|D|AE|", Layout(set));
    // A persistent object leaves the four segments for its own list, so flips and destruction of
    // free objects pass it by.
    set.MakePersistant(&d);
    EXPECT_TRUE(d.GetPersist());
    EXPECT_EQ("|C||AE|D", Layout(set));
    EXPECT_EQ(&d, set.CheckReference(&d));
    EXPECT_EQ(0, set.DestructSomeFreeObjects(200));

    gc.Flip();
    set.Allocate(&g);
    set.Allocate(&h);
    // An object that is already black can be grayed again; H leaves the black segment so that it
    // will be traced once more.
    set.GrayThisObject(&h);
    EXPECT_EQ("H|G|AE|C|D", Layout(set));
    gc.DestructAll();
    // B was destroyed earlier. The rest go in the order persistent, gray, black, white, free: D,
    // H, G, C, then A and E.
    EXPECT_EQ("BDHGCAE", log);
    EXPECT_EQ("||||", Layout(set));
    // The collector is back in its starting state, with the first shade colour, the default
    // amounts of work and a root scan pending.
    EXPECT_EQ(0, gc.GetCurShadeColor());
    EXPECT_EQ(100, gc.GetWorkPerIncrement());
    EXPECT_EQ(100, gc.GetMaxObjsToDestructPerIncrement());
    EXPECT_TRUE(gc.IsFirstCollectionIncrement());
    EXPECT_FALSE(gc.IsOff());
}
} // namespace
