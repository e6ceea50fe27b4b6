// Threads and the interpreter through test natives: ids, priorities, sleeping, signals and
// blocks, forks, calls, member access, errors and the stack limit.
#include "gmTestCode.h"
#include "gmTestMachine.h"

#include <climits>
#include <string>
#include <vector>

namespace
{
// Test scripts are hand-assembled bytecode that can't report to C++ directly, so the record native
// appends text here and the tests compare the whole list to check both what ran and in which
// order. The list outlives a single test, which is why SetUp clears it.
std::vector<std::string> g_records;

int NativeRecord(gmThread* a_thread)
{
    // The buffer is scratch space for values that AsString has to format. push_back builds its own
    // std::string from the result, so nothing points at the buffer after the native returns.
    char buffer[64];
    g_records.push_back(a_thread->Param(0).AsString(a_thread->GetMachine(), buffer, 64));
    return GM_OK;
}

int NativeSleep(gmThread* a_thread)
{
    // The wake time is absolute: machine time now plus the first argument. It has to be set before
    // GM_SYS_SLEEP is returned. With the clock at 0 and an argument of 10, the thread is due when
    // the clock reaches 10.
    a_thread->Sys_SetTimeStamp(a_thread->GetMachine()->GetTime() + a_thread->ParamInt(0));
    return GM_SYS_SLEEP;
}

int NativeYield(gmThread*)
{
    // The thread stays alive and gives up its turn. It goes on after the call in a later Execute.
    return GM_SYS_YIELD;
}

int NativeNothing(gmThread*)
{
    return GM_OK;
}

int NativeBlock(gmThread* a_thread)
{
    int count = a_thread->GetNumParams();
    // Sys_Block takes a contiguous array, so the parameters are copied into one first. The same
    // array later turns the returned index back into a value.
    std::vector<gmVariable> values;
    for (int i = 0; i < count; ++i)
    {
        values.push_back(a_thread->Param(i));
    }
    // There are three outcomes: -1 means the thread now has to wait, any other negative result is
    // an error, and zero or more is the index of a value that lets the call finish at once.
    int result = a_thread->GetMachine()->Sys_Block(a_thread, count, values.data(), false);
    if (result == -1)
    {
        // Nothing is pushed here. When a signal wakes the thread, the signalled value becomes the
        // result of the script's block call, which the signal tests read back through record.
        return GM_SYS_BLOCK;
    }
    if (result < 0)
    {
        return GM_EXCEPTION;
    }
    a_thread->Push(values[result]);
    return GM_OK;
}

// Googletest builds a new fixture for each test, so each starts with a fresh machine: thread ids
// count from 1 and globals set by another test are gone. Tests assemble a function, queue it with
// Start, then drive the machine with Execute, whose argument moves the clock forward.
class gmThreadTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        g_records.clear();
        static const gmFunctionEntry natives[] = {{"record", NativeRecord, nullptr},
                                                  {"sleepms", NativeSleep, nullptr},
                                                  {"yield", NativeYield, nullptr},
                                                  {"nothing", NativeNothing, nullptr},
                                                  {"block", NativeBlock, nullptr}};
        // The count must match the number of entries in the array above, so adding a native means
        // changing both.
        m_machine->RegisterLibrary(natives, 5);
        m_machine->SetDebugMode(false);
    }

    gmMachine* M() { return m_machine.get(); }

    // Emits "name(args)" with the arguments emitted by a_args, dropping the result.
    template <typename Args> void Call(gmTestCode& a_code, const char* a_name, int a_n, Args a_args)
    {
        // A call expects the stack to hold "this", then the function, then the arguments. Null
        // stands for "this", and the function is looked up by name when the code runs. The number
        // of arguments a_args emits must equal a_n.
        a_code.Op(BC_PUSHNULL).Name(BC_GETGLOBAL, a_name);
        a_args(a_code);
        a_code.Op(BC_CALL, a_n).Op(BC_POP);
    }
    void Record(gmTestCode& a_code, const char* a_text)
    {
        Call(a_code, "record", 1, [&](gmTestCode& c) { c.Name(BC_PUSHSTR, a_text); });
    }

    // Queues a script function on a new thread and returns its id. Nothing runs until Execute. The
    // pushes follow the same order as a bytecode call, "this" then function, and PushStackFrame(0)
    // opens a frame with no arguments.
    int Start(gmFunctionObject* a_function, int a_priority = 0)
    {
        int id = 0;
        gmThread* thread = M()->CreateThread(&id, a_priority);
        thread->PushNull();
        thread->PushFunction(a_function);
        thread->PushStackFrame(0);
        return id;
    }

    // Holds the machine's log text gathered since the last reset, so a test that provokes several
    // errors should reset the log between them or search for distinct messages.
    std::string Log() { return gmTestLogText(M()); }

    gmTestMachine m_machine;
};

TEST_F(gmThreadTest, IdsRiseFromOneAndWrapPastTheLargestIntSkippingIdsInUse)
{
    int a = 0;
    int b = 0;
    M()->CreateThread(&a);
    M()->CreateThread(&b);
    EXPECT_EQ(1, a);
    EXPECT_EQ(2, b);
    // Killing the first thread frees id 1, yet the next thread gets 3, because the counter keeps
    // rising and a freed id comes back only after a wrap.
    M()->KillThread(a);
    int c = 0;
    M()->CreateThread(&c);
    EXPECT_EQ(3, c);
    // The counter holds the last id handed out, so the next thread gets INT_MAX and the one after
    // it has to wrap.
    M()->Sys_SetThreadIdCounter(INT_MAX - 1);
    int d = 0;
    int e = 0;
    M()->CreateThread(&d);
    M()->CreateThread(&e);
    EXPECT_EQ(INT_MAX, d);
    EXPECT_EQ(1, e); // 1 is free again, 0 is never used
    int f = 0;
    M()->CreateThread(&f);
    EXPECT_EQ(4, f); // 2 and 3 are in use
}

TEST_F(gmThreadTest, RunningListIsInDescendingPriorityFirstComeFirstServed)
{
    int ids[4];
    M()->CreateThread(&ids[0], 5);
    M()->CreateThread(&ids[1], 5);
    M()->CreateThread(&ids[2], 0);
    M()->CreateThread(&ids[3], 5);
    std::vector<int> order;
    for (gmThread* t = M()->GetRunningThreads().m_first; t; t = t->m_listNext)
    {
        order.push_back(t->GetId());
    }
    // Threads of equal priority keep their creation order. The last one has priority 5, so it goes
    // ahead of the earlier priority 0 thread but behind the other two at 5.
    EXPECT_EQ((std::vector<int>{ids[0], ids[1], ids[3], ids[2]}), order);
}

TEST_F(gmThreadTest, SleepersWakeInArrivalOrderAtTheEndOfTheRunningList)
{
    for (const char* name : {"first", "second"})
    {
        gmTestCode code(M());
        Call(code, "sleepms", 1, [](gmTestCode& c) { c.Op(BC_PUSHINT, 10); });
        Record(code, name);
        code.Op(BC_RET);
        Start(code.Build(), 5);
    }
    // Execute returns the number of threads still alive, here the two sleepers. Time then moves 0
    // + 9 = 9, one short of the wake time, and the final step of 1 reaches 10, so both wake,
    // record and finish.
    EXPECT_EQ(2, M()->Execute(0));
    EXPECT_TRUE(g_records.empty());
    M()->Execute(9);
    EXPECT_TRUE(g_records.empty());
    EXPECT_EQ(0, M()->Execute(1));
    EXPECT_EQ((std::vector<std::string>{"first", "second"}), g_records);
}

// A thread that blocks on the given strings and records what woke it.
gmFunctionObject* BlockAndRecord(gmThreadTest* a_test, gmMachine* a_machine,
                                 std::vector<const char*> a_values, int a_times = 1)
{
    (void)a_test;
    // Local 0 receives the value that ended the block, and record then reads it. With a_times
    // above 1 the thread blocks again on the same values after each record.
    gmTestCode code(a_machine, 0, 1);
    for (int i = 0; i < a_times; ++i)
    {
        code.Op(BC_PUSHNULL).Name(BC_GETGLOBAL, "block");
        for (const char* value : a_values)
        {
            code.Name(BC_PUSHSTR, value);
        }
        code.Op(BC_CALL, (int)a_values.size()).Op(BC_SETLOCAL, 0);
        code.Op(BC_PUSHNULL).Name(BC_GETGLOBAL, "record").Op(BC_GETLOCAL, 0);
        code.Op(BC_CALL, 1).Op(BC_POP);
    }
    code.Op(BC_RET);
    return code.Build();
}

TEST_F(gmThreadTest, SignalWakesABlockedThreadWithTheSignalledValue)
{
    Start(BlockAndRecord(this, M(), {"a", "b"}));
    M()->Execute(0);
    gmVariable a(M()->AllocStringObject("a"));
    gmVariable b(M()->AllocStringObject("b"));
    gmVariable z(M()->AllocStringObject("z"));
    // Signal returns whether a blocked thread was waiting for the value. Nobody waits on "z". The
    // strings are allocated anew here and still match the ones in the bytecode.
    EXPECT_FALSE(M()->Signal(z, 0, 0));
    EXPECT_TRUE(M()->Signal(b, 0, 0));
    // A signal only makes the thread runnable. Its code goes on in the next Execute, so nothing
    // has been recorded yet.
    EXPECT_TRUE(g_records.empty());
    M()->Execute(0);
    EXPECT_EQ((std::vector<std::string>{"b"}), g_records);
    EXPECT_EQ(0, M()->GetNumThreads());
    EXPECT_FALSE(M()->Signal(a, 0, 0)); // its blocks are gone
}

TEST_F(gmThreadTest, SignalToOneThreadWakesOnlyThatThread)
{
    Start(BlockAndRecord(this, M(), {"a"}));
    int second = Start(BlockAndRecord(this, M(), {"a"}));
    M()->Execute(0);
    gmVariable a(M()->AllocStringObject("a"));
    // The second argument picks the thread to wake, and 0 leaves the choice open to any waiter.
    // The other thread waits on the same string and must stay blocked.
    EXPECT_TRUE(M()->Signal(a, second, 0));
    M()->Execute(0);
    EXPECT_EQ(1u, g_records.size());
    EXPECT_EQ(1, M()->GetNumThreads());
    EXPECT_EQ(nullptr, M()->GetThread(second));
}

TEST_F(gmThreadTest, SecondSignalInOneFrameIsDroppedOnWaking)
{
    int id = Start(BlockAndRecord(this, M(), {"a"}, 2));
    M()->Execute(0);
    gmVariable a(M()->AllocStringObject("a"));
    M()->Signal(a, 0, 0);
    // The thread has not run since the first signal, so it has not reached its second block call.
    // This signal must not be saved up for that call: the thread records "a" once and ends up
    // blocked again.
    M()->Signal(a, 0, 0);
    M()->Execute(0);
    EXPECT_EQ((std::vector<std::string>{"a"}), g_records);
    ASSERT_NE(nullptr, M()->GetThread(id));
    EXPECT_EQ(gmThread::BLOCKED, M()->GetThread(id)->GetState());
}

TEST_F(gmThreadTest, KillingAThreadWakesThoseWaitingForItsEnd)
{
    gmTestCode sleeper(M());
    Call(sleeper, "sleepms", 1, [](gmTestCode& c) { c.Op(BC_PUSHINT, 100000); });
    sleeper.Op(BC_RET);
    int target = Start(sleeper.Build());

    gmTestCode waiter(M(), 0, 1);
    waiter.Op(BC_PUSHNULL).Name(BC_GETGLOBAL, "block");
    // The end of a thread is announced as a signal whose value is derived from the thread's id. It
    // is an int, so it can be embedded with PUSHINT, but the target must already exist for its id
    // to be known.
    waiter.Op(BC_PUSHINT, gmMachine::ThreadDoneValue(target).GetInt());
    waiter.Op(BC_CALL, 1).Op(BC_POP);
    Record(waiter, "woke");
    waiter.Op(BC_RET);
    Start(waiter.Build());
    M()->Execute(0);
    M()->KillThread(target);
    M()->Execute(0);
    EXPECT_EQ((std::vector<std::string>{"woke"}), g_records);
}

TEST_F(gmThreadTest, SixteenKilledThreadsAreKeptAndTheRestDeleted)
{
    int ids[17];
    for (int& id : ids)
    {
        M()->CreateThread(&id);
    }
    for (int id : ids)
    {
        M()->KillThread(id);
    }
    EXPECT_EQ(16, M()->GetKilledThreads().m_count);
    // The killed list keeps at most 16 threads, so with 17 kills one goes to the deleted list
    // instead. That list is emptied during the next Execute.
    EXPECT_EQ(1, M()->GetDeletedThreads().m_count);
    M()->Execute(0);
    EXPECT_EQ(0, M()->GetDeletedThreads().m_count);
}

TEST_F(gmThreadTest, YieldLetsOthersRunAndResumesAfterTheCall)
{
    gmTestCode a(M());
    Record(a, "a1");
    Call(a, "yield", 0, [](gmTestCode&) {});
    Record(a, "a2");
    a.Op(BC_RET);
    gmTestCode b(M());
    Record(b, "b1");
    b.Op(BC_RET);
    Start(a.Build());
    Start(b.Build());
    M()->Execute(0);
    // One Execute gives the yielding thread a single turn: it records "a1", steps aside for the
    // other thread, and records "a2" only in the second Execute.
    EXPECT_EQ((std::vector<std::string>{"a1", "b1"}), g_records);
    M()->Execute(0);
    EXPECT_EQ((std::vector<std::string>{"a1", "b1", "a2"}), g_records);
}

TEST_F(gmThreadTest, ForkGivesEachThreadItsOwnCopyOfTheFrame)
{
    gmTestCode code(M(), 0, 1);
    code.Op(BC_PUSHINT0).Op(BC_SETLOCAL, 0);
    int loop = code.Here();
    // The fork needs the address of code not yet emitted, so 12 bytes are left open for the
    // instruction and filled in once the target is known.
    unsigned int fork = code.m_gen.Skip(12);
    code.Op(BC_POP); // the new thread drops its creator's id
    Call(code, "record", 1, [](gmTestCode& c) { c.Op(BC_GETLOCAL, 0); });
    code.Op(BC_RET);
    // The creator jumps here from the fork, while the new thread falls through to the code just
    // after it. Both find the other's id on their stack and have to pop it.
    int target = code.Here();
    code.Op(BC_POP); // the creator drops the new thread's id
    code.Op(BC_GETLOCAL, 0).Op(BC_PUSHINT1).Op(BC_OP_ADD).Op(BC_SETLOCAL, 0);
    code.Op(BC_GETLOCAL, 0).Op(BC_PUSHINT, 3).Op(BC_OP_LT).Jump(BC_BRNZ, loop);
    Record(code, "done");
    code.Op(BC_RET);
    // Seek returns the position it leaves. After the fork is written into the gap, the saved
    // position is restored so that Build sees the writer at the end of the code.
    unsigned int end = code.m_gen.Seek(fork);
    code.Jump(BC_FORK, target);
    code.m_gen.Seek(end);
    Start(code.Build());
    M()->Execute(0);
    // The creator keeps running through all three forks and records "done" before the new threads
    // get a turn. Each copy holds local 0 as it was at its fork, so they give 0, 1 and 2 although
    // the creator's own value has reached 3.
    EXPECT_EQ((std::vector<std::string>{"done", "0", "1", "2"}), g_records);
    EXPECT_EQ(0, M()->GetNumThreads());
}

TEST_F(gmThreadTest, MissingArgumentsAreNullAndExtraOnesAreNotSeen)
{
    // Slots 0 and 1 are the parameters and slot 2 is the local. The function returns how many of
    // slots 1 and 2 are null. One argument leaves both null, giving 2. Three arguments fill slot
    // 1, while slot 2 must still be null although a third value was pushed, giving 1.
    gmTestCode callee(M(), 2, 1);
    callee.Op(BC_GETLOCAL, 1).Op(BC_PUSHNULL).Op(BC_OP_EQ); // b == null
    callee.Op(BC_GETLOCAL, 2).Op(BC_PUSHNULL).Op(BC_OP_EQ); // local == null
    callee.Op(BC_OP_ADD).Op(BC_RETV);
    gmFunctionObject* f = callee.Build("f");

    gmTestCode one(M());
    one.Op(BC_PUSHNULL).Function(f).Op(BC_PUSHINT1).Op(BC_CALL, 1).Op(BC_RETV);
    EXPECT_EQ(2, gmTestRun(M(), one.Build()).GetInt());

    gmTestCode three(M());
    three.Op(BC_PUSHNULL).Function(f).Op(BC_PUSHINT1).Op(BC_PUSHINT1).Op(BC_PUSHINT1);
    three.Op(BC_CALL, 3).Op(BC_RETV);
    EXPECT_EQ(1, gmTestRun(M(), three.Build()).GetInt());
    // A mismatched argument count is no error, so nothing is logged.
    EXPECT_EQ("", Log());
}

TEST_F(gmThreadTest, BranchTruthFollowsThePayload)
{
    struct Case
    {
        gmVariable value;
        // The expected result is 1 when the value counts as true and BRZ falls through. Negative
        // zero compares equal to 0.0f, but its sign bit is set, so its payload is not zero. An
        // empty string or table is true because the payload is a reference to an object.
        int taken;
    };
    const Case cases[] = {{gmVariable(0.0f), 0},
                          {gmVariable(-0.0f), 1},
                          {gmVariable(M()->AllocStringObject("")), 1},
                          {gmVariable(), 0},
                          {gmVariable(0), 0},
                          {gmVariable::Entity(0), 1}, // an entity is true whatever its handle
                          {gmVariable(M()->AllocTableObject()), 1}};
    for (const Case& c : cases)
    {
        M()->GetGlobals()->Set(M(), "v", c.value);
        gmTestCode code(M());
        code.Name(BC_GETGLOBAL, "v");
        code.Jump(BC_BRZ, 4 + 12 + 8 + 4 + 12 + 8 + 4 - 12 - 8 - 4 + 12 + 8 + 4);
        code.Op(BC_PUSHINT, 1).Op(BC_RETV);
        code.Op(BC_PUSHINT, 0).Op(BC_RETV);
        EXPECT_EQ(c.taken, gmTestRun(M(), code.Build()).GetInt());
    }
}

TEST_F(gmThreadTest, NativeThatPushesNothingReturnsNull)
{
    gmTestCode code(M());
    code.Op(BC_PUSHNULL).Name(BC_GETGLOBAL, "nothing").Op(BC_PUSHINT1).Op(BC_CALL, 1);
    code.Op(BC_RETV);
    gmThread::State state;
    gmVariable result = gmTestRun(M(), code.Build(), &state);
    // The argument 1 was the last value pushed before the call, so this also shows that it does
    // not leak out as the result. KILLED is the state of a thread that ended normally.
    EXPECT_TRUE(result.IsNull());
    EXPECT_EQ(gmThread::KILLED, state);
}

TEST_F(gmThreadTest, MemberAccessOnTablesAndNull)
{
    gmTableObject* table = M()->AllocTableObject();
    M()->GetGlobals()->Set(M(), "t", gmVariable(table));
    gmTestCode set(M());
    // SETDOT expects the table below the value and carries the member name in the instruction.
    // SETIND, used further down, takes table, key and value from the stack.
    set.Name(BC_GETGLOBAL, "t").Op(BC_PUSHINT, 9).Name(BC_SETDOT, "x");
    set.Name(BC_GETGLOBAL, "t").Name(BC_GETDOT, "x").Op(BC_RETV);
    EXPECT_EQ(9, gmTestRun(M(), set.Build()).GetInt());

    gmTestCode missing(M());
    missing.Name(BC_GETGLOBAL, "t").Name(BC_GETDOT, "nope").Op(BC_RETV);
    // Reading a member that a table lacks gives null, whereas reading any member of null itself is
    // an error.
    EXPECT_TRUE(gmTestRun(M(), missing.Build()).IsNull());

    gmTestCode index(M());
    index.Name(BC_GETGLOBAL, "t").Op(BC_PUSHINT, 3).Op(BC_PUSHINT, 33).Op(BC_SETIND);
    index.Name(BC_GETGLOBAL, "t").Op(BC_PUSHINT, 3).Op(BC_GETIND).Op(BC_RETV);
    EXPECT_EQ(33, gmTestRun(M(), index.Build()).GetInt());

    gmTestCode onNull(M());
    onNull.Op(BC_PUSHNULL).Name(BC_GETDOT, "x").Op(BC_RETV);
    gmTestRun(M(), onNull.Build());
    EXPECT_NE(std::string::npos, Log().find("getdot failed. member 'x' read on null\n")) << Log();
    M()->GetLog().Reset();

    gmTestCode setNull(M());
    setNull.Op(BC_PUSHNULL).Op(BC_PUSHINT1).Name(BC_SETDOT, "x").Op(BC_RET);
    gmTestRun(M(), setNull.Build());
    EXPECT_NE(std::string::npos, Log().find("setdot failed.\n"));
}

TEST_F(gmThreadTest, CallingAnIntIsAnErrorWithACallStackAndWakesWaiters)
{
    gmTestCode bad(M());
    // The int 4 sits in the function's place, so the failure happens at the call itself while the
    // frame of "failing" is still on the stack, which is why that name shows up in the logged call
    // stack.
    bad.Op(BC_PUSHNULL).Op(BC_PUSHINT, 4).Op(BC_CALL, 0).Op(BC_RET);
    int failing = Start(bad.Build("failing"));

    gmTestCode waiter(M());
    waiter.Op(BC_PUSHNULL).Name(BC_GETGLOBAL, "block");
    waiter.Op(BC_PUSHINT, gmMachine::ThreadDoneValue(failing).GetInt());
    waiter.Op(BC_CALL, 1).Op(BC_POP);
    Record(waiter, "woke");
    waiter.Op(BC_RET);
    // the waiter blocks first, then the failing thread runs
    gmThread* first = M()->GetThread(failing);
    // The failing thread was started first because the waiter needs its id, so it is parked while
    // the waiter gets to its block call. If it failed before that, its end would be signalled with
    // nobody waiting.
    M()->Sys_SwitchState(first, gmThread::SLEEPING);
    Start(waiter.Build());
    M()->Execute(0);
    M()->Sys_SwitchState(first, gmThread::RUNNING);
    M()->Execute(0);
    std::string log = Log();
    EXPECT_NE(std::string::npos, log.find("attempt to call non function type\n"));
    EXPECT_NE(std::string::npos, log.find("\r\nunknown(0) : \n"));
    EXPECT_NE(std::string::npos, log.find("\r\ncallstack..\n(0): failing\n\n"));
    EXPECT_EQ(nullptr, M()->GetThread(failing));
    // The failure only made the waiter runnable. This Execute makes sure it has had its turn.
    M()->Execute(0);
    EXPECT_EQ((std::vector<std::string>{"woke"}), g_records);
}

TEST_F(gmThreadTest, EndlessRecursionStopsWithStackOverflow)
{
    gmTestCode code(M());
    code.Op(BC_PUSHNULL).Name(BC_GETGLOBAL, "recurse").Op(BC_CALL, 0).Op(BC_RETV);
    gmFunctionObject* recurse = code.Build("recurse");
    // The function finds itself through a global looked up on each call, so it has to be stored
    // under that name before the thread runs.
    M()->GetGlobals()->Set(M(), "recurse", gmVariable(recurse));
    int id = Start(recurse);
    gmThread* thread = M()->GetThread(id);
    M()->Execute(0);
    EXPECT_NE(std::string::npos, Log().find("stack overflow"));
    EXPECT_EQ(nullptr, M()->GetThread(id));
    EXPECT_EQ(10752, thread->GetStackSize()); // kept for reuse with its grown stack
}

TEST_F(gmThreadTest, ForeachWalksTablesAndRefusesOtherValues)
{
    gmTableObject* table = M()->AllocTableObject();
    table->Set(M(), 1, gmVariable(10));
    table->Set(M(), 2, gmVariable(20));
    M()->GetGlobals()->Set(M(), "t", gmVariable(table));
    M()->GetGlobals()->Set(M(), "s", gmVariable(M()->AllocStringObject("text")));

    gmTestCode code(M(), 0, 3); // locals: key, value, sum
    code.Op(BC_PUSHINT0).Op(BC_SETLOCAL, 2);
    // FOREACH works on the table and an iterator kept above it on the stack, and -2 is the value
    // that starts the walk.
    code.Name(BC_GETGLOBAL, "t").Op(BC_PUSHINT, -2);
    int loop = code.Here();
    // The operand packs two local slots: the key's in the high 16 bits and the value's in the low
    // ones, here 0 and 1. FOREACH leaves a flag for the BRZ that is written into the gap after the
    // loop's end is known.
    code.Op(BC_FOREACH, (0 << 16) | 1);
    unsigned int exit = code.m_gen.Skip(12);
    code.Op(BC_GETLOCAL, 2).Op(BC_GETLOCAL, 1).Op(BC_OP_ADD).Op(BC_GETLOCAL, 0).Op(BC_OP_ADD);
    code.Op(BC_SETLOCAL, 2).Jump(BC_BRA, loop);
    int done = code.Here();
    // The table and iterator stay on the stack during the whole loop, so they are removed here
    // before the sum is returned.
    code.Op(BC_POP2).Op(BC_GETLOCAL, 2).Op(BC_RETV);
    unsigned int end = code.m_gen.Seek(exit);
    code.Jump(BC_BRZ, done);
    code.m_gen.Seek(end);
    // The sum adds keys and values: 0 + 10 + 1 = 11, then 11 + 20 + 2 = 33. The walk order does
    // not affect it.
    EXPECT_EQ(33, gmTestRun(M(), code.Build()).GetInt());

    gmTestCode overString(M(), 0, 2);
    overString.Name(BC_GETGLOBAL, "s").Op(BC_PUSHINT, -2).Op(BC_FOREACH, 1).Op(BC_RET);
    gmTestRun(M(), overString.Build());
    EXPECT_NE(std::string::npos, Log().find("foreach expression has no iterator function"));
}

TEST_F(gmThreadTest, ThreadStacksAreRootsOfTheCollector)
{
    M()->SetAutoMemoryUsage(false);
    gmTestProbe probe;
    M()->GetGlobals()->Set(M(), "p", gmVariable(m_machine.NewProbe(&probe)));
    gmTestCode code(M(), 0, 1);
    code.Name(BC_GETGLOBAL, "p").Op(BC_SETLOCAL, 0);
    Call(code, "sleepms", 1, [](gmTestCode& c) { c.Op(BC_PUSHINT, 1000); });
    code.Op(BC_RET);
    Start(code.Build());
    M()->Execute(0);
    // With the global cleared, local 0 on the sleeping thread's stack is the last reference, so
    // the probe must survive the first full collection. Once the thread has woken and ended, the
    // second one destructs it.
    M()->GetGlobals()->Set(M(), "p", gmVariable::s_null);
    M()->CollectGarbage(true);
    EXPECT_EQ(0, probe.destructed);
    M()->Execute(1000);
    M()->CollectGarbage(true);
    EXPECT_EQ(1, probe.destructed);
}

TEST_F(gmThreadTest, SystemMemoryCountsThreadStacks)
{
    gmuint32 before = M()->GetSystemMemUsed();
    M()->CreateThread();
    // The increase is 21 * 24 + 8 = 512 bytes for one new thread.
    EXPECT_EQ(before + 21u * 24u + 8u, M()->GetSystemMemUsed());
}
} // namespace

namespace
{
int BoolFromProbe(gmThread*, gmVariable* a_operands)
{
    gmTestProbe* probe = static_cast<gmTestProbe*>(a_operands[0].GetUserSafe(a_operands[0].m_type));
    // The operand slot also takes the result, so the probe has to be fetched before it is
    // overwritten. The value 42 in the destruction counter serves as a mark for the probe that
    // should be true.
    a_operands[0].SetInt(probe && probe->destructed == 42 ? 1 : 0);
    return GM_OK;
}

bool CountThreads(gmThread*, void* a_context)
{
    // The context is the caller's int, passed through ForEachThread unchanged.
    ++*static_cast<int*>(a_context);
    return true;
}

bool KeepForDebugger(gmMachine*, gmMachineCommand a_command, const void*)
{
    // Answering true to a thread exception keeps the failed thread in the machine instead of
    // letting it be removed. Other commands get false.
    return a_command == MC_THREAD_EXCEPTION;
}

TEST_F(gmThreadTest, UserTypesDecideTheirTruthThroughTheBoolOperator)
{
    M()->RegisterTypeOperator(m_machine.m_probeType, O_BOOL, nullptr, BoolFromProbe);
    // probe objects outlive the machine, which destructs the user objects at its end
    static gmTestProbe yes;
    static gmTestProbe no;
    yes.destructed = 42;
    const gmTestProbe* probes[] = {&yes, &no};
    for (const gmTestProbe* probe : probes)
    {
        M()->GetGlobals()->Set(M(), "p",
                               gmVariable(m_machine.NewProbe(const_cast<gmTestProbe*>(probe))));
        gmTestCode code(M());
        code.Name(BC_GETGLOBAL, "p").Jump(BC_BRZ, 36);
        code.Op(BC_PUSHINT, 1).Op(BC_RETV).Op(BC_PUSHINT, 0).Op(BC_RETV);
        EXPECT_EQ(probe == &yes ? 1 : 0, gmTestRun(M(), code.Build()).GetInt());
    }
    M()->GetGlobals()->Set(M(), "p", gmVariable::s_null);
}

TEST_F(gmThreadTest, ThreadsStartedOnNativesEndAtOnceAndAllListsAreVisited)
{
    gmFunctionObject* native = M()->AllocFunctionObject(NativeNothing);
    int id = -1;
    // A native runs to its end inside CreateThread, so there is no thread left to return and the
    // id it wrote names no live thread.
    EXPECT_EQ(nullptr, M()->CreateThread(gmVariable(), gmVariable(native), &id));
    EXPECT_EQ(nullptr, M()->GetThread(id));

    gmTestCode sleeper(M());
    Call(sleeper, "sleepms", 1, [](gmTestCode& c) { c.Op(BC_PUSHINT, 50); });
    sleeper.Op(BC_RET);
    gmThread* thread = M()->CreateThread(gmVariable(), gmVariable(sleeper.Build()));
    ASSERT_NE(nullptr, thread);
    M()->CreateThread();
    M()->Execute(0);
    int count = 0;
    M()->ForEachThread(CountThreads, &count);
    EXPECT_EQ(1, count); // the empty one finished, the sleeper sleeps
    EXPECT_EQ(gmThread::SLEEPING, thread->GetState());
}

int g_lineHooks = 0;
int g_returnHooks = 0;

int CountLine(gmThread*)
{
    ++g_lineHooks;
    return 0;
}

int CountReturn(gmThread*)
{
    ++g_returnHooks;
    return 0;
}

// The line and return hooks listen in debug mode whatever the thread's debug flags.
TEST_F(gmThreadTest, LineAndReturnHooksNeedOnlyTheDebugMode)
{
    gmTestCode callee(M());
    callee.Op(BC_LINE).Op(BC_PUSHINT, 7).Op(BC_RETV);
    gmFunctionObject* seven = callee.Build("seven");
    gmTestCode main(M());
    // The root has one line instruction and its callee another, hence two line hooks per run in
    // debug mode. Only the callee returns to a script caller, so the root's own return is not
    // counted.
    main.Op(BC_LINE).Op(BC_PUSHNULL).Function(seven).Op(BC_CALL, 0).Op(BC_RETV);
    gmFunctionObject* root = main.Build();
    M()->m_line = CountLine;
    M()->m_return = CountReturn;
    for (bool debug : {false, true})
    {
        M()->SetDebugMode(debug);
        // The counters are globals and the same functions run twice, first without and then with
        // debug mode, so they restart at zero each round.
        g_lineHooks = g_returnHooks = 0;
        gmThread::State state;
        EXPECT_EQ(7, gmTestRun(M(), root, &state).GetIntSafe());
        EXPECT_EQ(debug ? 2 : 0, g_lineHooks) << debug;
        // the callee's return to its script caller
        EXPECT_EQ(debug ? 1 : 0, g_returnHooks) << debug;
    }
    M()->m_line = nullptr;
    M()->m_return = nullptr;
    M()->SetDebugMode(false);
}

TEST_F(gmThreadTest, DebuggerKeepsFailedThreadsUntilKilled)
{
    // The callback is static and so shared by all machines. It is cleared right after the run and
    // before the ASSERT, which would leave the test early on failure and let later tests inherit
    // it.
    gmMachine::s_machineCallback = KeepForDebugger;
    M()->SetDebugMode(true);
    int user = 1;
    M()->m_debugUser = &user;
    gmTestCode bad(M());
    bad.Op(BC_PUSHNULL).Name(BC_GETDOT, "x").Op(BC_RET);
    int id = Start(bad.Build());
    M()->Execute(0);
    gmMachine::s_machineCallback = nullptr;
    ASSERT_NE(nullptr, M()->GetThread(id));
    EXPECT_EQ(gmThread::EXCEPTION, M()->GetThread(id)->GetState());
    EXPECT_EQ(1, M()->GetNumThreads());
    // A kept thread still counts as alive and stays in the EXCEPTION state until this call removes
    // it.
    M()->KillExceptionThreads();
    EXPECT_EQ(0, M()->GetNumThreads());
    M()->m_debugUser = nullptr;
}
} // namespace
