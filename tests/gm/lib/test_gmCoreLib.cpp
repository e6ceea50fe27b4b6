// The core library through native calls and hand-built script functions: printing,
// formatting, sorting, sleeping, state functions, import and the thread functions.
#include "gmLibTestDriver.h"
#include "gmMachineLib.h"

// Holds the text that the fixture's print callback captures, which the tests below compare along
// with the log, return values and thread counts. Simple library functions are called directly
// through Call; those that suspend or replace the running function are emitted as byte code or
// compiled from script text. Machine time moves by the amounts passed to Execute, so long sleeps
// can be tested without real waiting. SetUp empties the list once per test, so loops over several
// cases clear it themselves.
std::vector<std::string> gmLibTest::s_printed;

namespace
{
class gmCoreLibTest : public gmLibTest
{
  protected:
    // Emits "name(args)" dropping the result.
    template <typename Args> void Emit(gmTestCode& a_code, const char* a_name, int a_n, Args a_args)
    {
        // The call sequence is this (null here), the function, then its arguments. a_args must
        // push exactly a_n values, or BC_CALL would take the wrong slot for the function; the
        // final pop keeps the stack level between calls.
        a_code.Op(BC_PUSHNULL).Name(BC_GETGLOBAL, a_name);
        a_args(a_code);
        a_code.Op(BC_CALL, a_n).Op(BC_POP);
    }
    void Print(gmTestCode& a_code, const char* a_text)
    {
        Emit(a_code, "print", 1, [&](gmTestCode& c) { c.Name(BC_PUSHSTR, a_text); });
    }
    gmFunctionObject* Returning(int a_value)
    {
        gmTestCode code(M());
        code.Op(BC_PUSHINT, a_value).Op(BC_RETV);
        return code.Build("five");
    }
    void SetGlobal(const char* a_name, gmFunctionObject* a_function)
    {
        M()->GetGlobals()->Set(M(), a_name, gmVariable(a_function));
    }
    // Compiles and runs a script at once; its threads then run with Execute.
    void Run(const char* a_text) { ASSERT_EQ(0, M()->ExecuteString(a_text)) << Log(); }
    // Runs the machine a_count times, moving the clock by a_delta before each round of threads.
    // With the default of 0, threads advance while machine time stands still.
    void Frames(int a_count, gmuint32 a_delta = 0)
    {
        for (int i = 0; i < a_count; ++i)
        {
            M()->Execute(a_delta);
        }
    }
};

// As the machine callback, answering true to an exception asks the machine to keep the failed
// thread instead of ending it; other commands get false.
bool KeepFailedThreads(gmMachine*, gmMachineCommand a_command, const void*)
{
    return a_command == MC_THREAD_EXCEPTION;
}

// Each argument is followed by a space, the last one included. A call without arguments prints
// nothing at all, so the list still has one entry.
TEST_F(gmCoreLibTest, PrintJoinsTextsWithTrailingSpace)
{
    Call("print", {Int(1), Str("a")});
    Call("print", {});
    ASSERT_EQ(s_printed.size(), 1u);
    EXPECT_EQ(s_printed[0], "1 a ");
}

// An unknown directive vanishes together with its letter, so "a%qb" gives "ab". In "%.f" the dot
// counts as that letter and the f stays as plain text. A lone % at the end is dropped, and %c
// keeps the low eight bits: 322 becomes 66, "B".
TEST_F(gmCoreLibTest, FormatDirectives)
{
    struct Case
    {
        const char* format;
        gmVariable arg;
        const char* expected;
    } cases[] = {
        {"%d%%", Int(5), "5%"}, {"%X", Int(255), "ff"},        {"%b", Int(5), "101"},
        {"%b", Int(0), "0"},    {"%u", Int(-1), "4294967295"}, {"%n", Flt(1.5f), "1.5"},
        {"%n", Int(7), "7"},    {"%s!", Str("hi"), "hi!"},     {"a%qb", Int(1), "ab"},
        {"x%", Int(1), "x"},    {"%c", Int(65), "A"},          {"%.f", Int(1), "f"},
        {"a%cb", Int(0), "ab"}, {"%c", Int(256 + 66), "B"},
    };
    for (const Case& c : cases)
    {
        gmVariable result = Call("format", {Str(c.format), c.arg});
        EXPECT_EQ(Text(result), c.expected) << c.format;
    }
    // Empty output comes back as null rather than as an empty string, whether the format was empty
    // or its directives added nothing.
    EXPECT_TRUE(Call("format", {Str("")}).IsNull());
    EXPECT_TRUE(Call("format", {Str("%q")}).IsNull());
    // the NUL character adds nothing, so the output stays empty
    EXPECT_TRUE(Call("format", {Str("%c"), Int(0)}).IsNull());
}

// Parameters are numbered from 0 with the format itself as 0, so the int given for %f in the
// second call is param 2.
TEST_F(gmCoreLibTest, FormatTypeMismatchRaises)
{
    gmThread::State state;
    Call("format", {Str("%d"), Flt(1.5f)}, &state);
    EXPECT_NE(Log().find("expected int as param 1"), std::string::npos);
    ClearLog();
    Call("format", {Str("%s %f"), Str("a"), Int(1)}, &state);
    EXPECT_NE(Log().find("expected float as param 2"), std::string::npos);
}

TEST_F(gmCoreLibTest, TableSortTextualAndWithComparator)
{
    gmTableObject* table = M()->AllocTableObject();
    table->Set(M(), 0, gmVariable(3));
    table->Set(M(), 1, gmVariable(10));
    table->Set(M(), 2, gmVariable(2));
    // Without a comparator the values are ordered by their text, so 10 comes before 2 because "1"
    // sorts before "2".
    gmVariable sorted = Call("tableSort", {gmVariable(table)});
    ASSERT_TRUE(sorted.IsTable());
    EXPECT_EQ(sorted.GetTableObjectSafe()->Get(0).GetInt(), 10);
    EXPECT_EQ(sorted.GetTableObjectSafe()->Get(1).GetInt(), 2);
    EXPECT_EQ(sorted.GetTableObjectSafe()->Get(2).GetInt(), 3);

    // The comparator returns the difference of its two arguments; a negative result puts the first
    // one ahead. For 2 and 10 it gives -8, so 2 comes first.
    gmTestCode less(M(), 2);
    less.Op(BC_GETLOCAL, 0).Op(BC_GETLOCAL, 1).Op(BC_OP_SUB).Op(BC_RETV);
    // The null in second place stands for the omitted key-or-value word, so that the comparator
    // can be passed third.
    gmVariable numeric =
        Call("tableSort", {gmVariable(table), gmVariable(), gmVariable(less.Build("less"))});
    ASSERT_TRUE(numeric.IsTable());
    EXPECT_EQ(numeric.GetTableObjectSafe()->Get(0).GetInt(), 2);
    EXPECT_EQ(numeric.GetTableObjectSafe()->Get(1).GetInt(), 3);
    EXPECT_EQ(numeric.GetTableObjectSafe()->Get(2).GetInt(), 10);

    gmTableObject* named = M()->AllocTableObject();
    named->Set(M(), "b", gmVariable(1));
    named->Set(M(), "a", gmVariable(2));
    // The word is matched without regard to case. Sorting by key also fills the result with the
    // keys instead of the values 1 and 2.
    gmVariable keys = Call("tableSort", {gmVariable(named), Str("Key")});
    EXPECT_EQ(Text(keys.GetTableObjectSafe()->Get(0)), "a");
    EXPECT_EQ(Text(keys.GetTableObjectSafe()->Get(1)), "b");

    Call("tableSort", {gmVariable(named), Str("name")});
    EXPECT_NE(Log().find("expected 'key' or 'value' as param 1"), std::string::npos);
    // the word is checked before the comparator
    ClearLog();
    Call("tableSort", {gmVariable(named), Str("name"), Int(5)});
    EXPECT_NE(Log().find("expected 'key' or 'value' as param 1"), std::string::npos);
    EXPECT_EQ(Log().find("param 2"), std::string::npos) << Log();
}

// With a single entry the random choice has one possible outcome, so the test needs no seed. The
// result is a table with the fields key and value; an empty table gives null.
TEST_F(gmCoreLibTest, TableRandom)
{
    gmTableObject* empty = M()->AllocTableObject();
    EXPECT_TRUE(Call("tableRandom", {gmVariable(empty)}).IsNull());
    gmTableObject* one = M()->AllocTableObject();
    one->Set(M(), "k", gmVariable(9));
    gmVariable entry = Call("tableRandom", {gmVariable(one)});
    ASSERT_TRUE(entry.IsTable());
    EXPECT_EQ(Text(entry.GetTableObjectSafe()->Get(M(), "key")), "k");
    EXPECT_EQ(entry.GetTableObjectSafe()->Get(M(), "value").GetInt(), 9);
}

TEST_F(gmCoreLibTest, AssertAndAbortLogTextVerbatim)
{
    gmThread::State state;
    // Negative zero passes the assertion although it compares equal to 0.0, which fails in the
    // next call.
    Call("assert", {Flt(-0.0f)}, &state);
    EXPECT_EQ(Log(), "");
    // The message holds percent signs to prove that it is logged as it stands and not read as a
    // format.
    Call("assert", {Flt(0.0f), Str("50% %s off")}, &state);
    EXPECT_NE(Log().find("50% %s off"), std::string::npos);
    ClearLog();
    Call("assert", {}, &state);
    EXPECT_NE(Log().find("assert failed"), std::string::npos);
    ClearLog();
    Call("abort", {}, &state);
    EXPECT_NE(Log().find("thread aborted"), std::string::npos);
}

// Fractions of a millisecond are cut off: 1.0005 s becomes 1000 ms, so 999 ms is too short and one
// more wakes the thread. A negative or non-numeric time still suspends the thread, which then goes
// on at the next Execute, even with a delta of 0.
TEST_F(gmCoreLibTest, SleepAcrossExecuteCalls)
{
    struct Case
    {
        gmVariable seconds;
        gmuint32 before;
        gmuint32 after;
    } cases[] = {
        {Flt(1.0005f), 999, 1},
        {Int(2), 1999, 1},
        {Flt(-1.0f), 0, 0},
        {Str("x"), 0, 0},
    };
    for (const Case& c : cases)
    {
        s_printed.clear();
        gmTestCode code(M());
        Emit(code, "sleep", 1,
             [&](gmTestCode& t)
             {
                 // Byte code has a separate push instruction for each constant type, so the case's
                 // value decides which one is emitted.
                 if (c.seconds.IsString())
                 {
                     t.Name(BC_PUSHSTR, "x");
                 }
                 else if (c.seconds.IsInt())
                 {
                     t.Op(BC_PUSHINT, c.seconds.GetInt());
                 }
                 else
                 {
                     t.Float(c.seconds.GetFloat());
                 }
             });
        Print(code, "woke");
        code.Op(BC_RET);
        gmCall call;
        ASSERT_TRUE(call.BeginFunction(M(), code.Build("sleeper")));
        EXPECT_EQ(call.End(), gmThread::SLEEPING);
        EXPECT_NE(call.GetThreadId(), 0);
        if (c.before > 0)
        {
            M()->Execute(c.before);
            EXPECT_TRUE(s_printed.empty());
        }
        M()->Execute(c.after);
        EXPECT_EQ(s_printed.size(), 1u);
    }
}

// The longest sleep is the longest a wake time can lie ahead of the wrapping clock: 2^31 - 1 ms.
TEST_F(gmCoreLibTest, HugeSleepLastsTheLongestWaitTheClockCanTell)
{
    gmTestCode code(M());
    // 5000000 s are 5000000000 ms, more than 32 bits can hold, so the sleep is cut to the longest
    // wait. The new machine's clock stands at 0, which makes the time stamp equal to that length.
    Emit(code, "sleep", 1, [](gmTestCode& t) { t.Op(BC_PUSHINT, 5000000); });
    Print(code, "woke");
    code.Op(BC_RET);
    gmCall call;
    ASSERT_TRUE(call.BeginFunction(M(), code.Build("sleeper")));
    EXPECT_EQ(call.End(), gmThread::SLEEPING);
    EXPECT_EQ(M()->GetThread(call.GetThreadId())->GetTimeStamp(), 0x7fffffffu);
    // Stops one millisecond short of the wake time, and the Execute(1) after it reaches that time
    // exactly.
    M()->Execute(0x7ffffffeu);
    EXPECT_TRUE(s_printed.empty());
    M()->Execute(1);
    EXPECT_EQ(s_printed, (std::vector<std::string>{"woke "}));
}

// The wake time is machine time plus the sleep in 32 bits, and a sleeper wakes once the clock
// has reached it, also when the clock wraps past 2^32 in between.
TEST_F(gmCoreLibTest, SleepsAcrossTheClockWrapWakeOnTime)
{
    // In the first case 0xffffff00 is 256 ms before the wrap, so a sleep of 1000 ms ends at 744,
    // after 20 frames of 50. In the second the wake time lies 50 ms before the wrap and a frame of
    // 200 jumps past both. The third crosses 2^31, where a signed comparison would change its
    // answer.
    const struct
    {
        gmuint32 start; // machine time of the sleep
        float seconds;
        gmuint32 frame; // length of each frame after it
        gmuint32 wake;  // wake time
        int frames;     // frames until it wakes
    } cases[] = {
        {0xffffff00u, 1.0f, 50, 744, 20},
        {0xffffff9cu, 0.05f, 200, 0xffffffceu, 1},
        {0x7fffff00u, 1.0f, 50, 0x800002e8u, 20},
    };
    for (const auto& c : cases)
    {
        s_printed.clear();
        // The cases share one machine, so the clock first has to move from where the last case
        // left it, 744 after the first, to the next start. The unsigned difference gives that step
        // modulo 2^32.
        M()->Execute(c.start - M()->GetTime());
        gmTestCode code(M());
        Emit(code, "sleep", 1, [&](gmTestCode& t) { t.Float(c.seconds); });
        Print(code, "woke");
        code.Op(BC_RET);
        gmCall call;
        ASSERT_TRUE(call.BeginFunction(M(), code.Build("sleeper")));
        ASSERT_EQ(call.End(), gmThread::SLEEPING);
        EXPECT_EQ(M()->GetThread(call.GetThreadId())->GetTimeStamp(), c.wake) << c.start;
        int frames = 0;
        // The limit ends the loop when a sleeper fails to wake, so the test reports a wrong count
        // instead of hanging.
        while (s_printed.empty() && frames < 2000)
        {
            M()->Execute(c.frame);
            frames++;
        }
        EXPECT_EQ(frames, c.frames) << c.start;
    }
}

// Sleepers wake in the order of their wake times as the clock runs, whichever side of the
// wrap the times lie on.
TEST_F(gmCoreLibTest, SleepersOnBothSidesOfTheWrapWakeInTimeOrder)
{
    M()->Execute(0xffffff9cu); // 100 ms before the wrap
    // Started in an order that differs from their wake times. Relative to the wrap these are +100
    // for late, -50 for soon, +50 for middle and -90 for first.
    const struct
    {
        const char* name;
        float seconds;
    } sleepers[] = {{"late", 0.2f}, {"soon", 0.05f}, {"middle", 0.15f}, {"first", 0.01f}};
    for (const auto& sleeper : sleepers)
    {
        gmTestCode code(M());
        Emit(code, "sleep", 1, [&](gmTestCode& t) { t.Float(sleeper.seconds); });
        Print(code, sleeper.name);
        code.Op(BC_RET);
        gmCall call;
        ASSERT_TRUE(call.BeginFunction(M(), code.Build(sleeper.name)));
        ASSERT_EQ(call.End(), gmThread::SLEEPING);
    }
    // Brings the clock to 40 ms before the wrap, past the wake times at -90 and -50.
    M()->Execute(60);
    EXPECT_EQ(s_printed, (std::vector<std::string>{"first ", "soon "}));
    // Crosses the wrap to 60, which wakes middle (due at 50) but not late.
    M()->Execute(100);
    EXPECT_EQ(s_printed, (std::vector<std::string>{"first ", "soon ", "middle "}));
    // Reaches 100, exactly the wake time of late: a sleeper wakes on the millisecond it is due,
    // not one later.
    M()->Execute(40);
    EXPECT_EQ(s_printed, (std::vector<std::string>{"first ", "soon ", "middle ", "late "}));
}

// Past 2^31 ms the times read negative, as every 32-bit counter wraps: a script's difference
// of two readings stays the time between them instead of freezing at the largest int.
TEST_F(gmCoreLibTest, MillisecondTimesWrapPastTheIntRange)
{
    // The first thread stores its own running time in every frame. The second takes one reading,
    // yields, and stores the difference to the next, so D spans exactly the second Execute below.
    ASSERT_EQ(0, M()->ExecuteString(
                     "global T = 0; global D = 0;"
                     "thread(function() { while (true) { global T = threadTime(); yield(); } });"
                     "thread(function() { a = sysTime(); yield(); global D = sysTime() - a;"
                     "  while (true) { yield(); } });"));
    M()->Execute(0x7FFFFFF0u);
    EXPECT_EQ(Call("sysTime", {}).GetInt(), 0x7FFFFFF0);
    M()->Execute(0x20u);
    // 0x7FFFFFF0 + 0x20 is 2^31 + 16, which reads as the lowest int plus 16. That lowest int is
    // spelled as a subtraction because 2147483648 does not fit an int literal.
    EXPECT_EQ(Call("sysTime", {}).GetInt(), -2147483647 - 1 + 0x10);
    EXPECT_EQ(M()->GetGlobals()->Get(M(), "T").GetIntSafe(0), -2147483647 - 1 + 0x10);
    EXPECT_EQ(M()->GetGlobals()->Get(M(), "D").GetIntSafe(0), 0x20);
    // Call starts a new thread, and thread time counts from the thread's own start, so it reads 0
    // although the machine's clock is far along.
    EXPECT_EQ(Call("threadTime", {}).GetInt(), 0);
}

// Setting a state replaces the function the thread is running, so code after stateSet is not
// reached and the "never" lines stay unprinted. Control goes from main to stateA, through exitA on
// leaving it, and on to stateB, all on one thread.
TEST_F(gmCoreLibTest, StateSetRunsExitFunctionAndRecordsLastState)
{
    gmTestCode exitA(M());
    Print(exitA, "exitA");
    exitA.Op(BC_RET);
    SetGlobal("exitA", exitA.Build("exitA"));

    gmTestCode stateB(M());
    Print(stateB, "B");
    // Asked from inside stateB, the last state is stateA; the exit function that ran in between
    // does not count as a state.
    stateB.Op(BC_PUSHNULL).Name(BC_GETGLOBAL, "stateGetLast").Op(BC_CALL, 0);
    stateB.Name(BC_SETGLOBAL, "last").Op(BC_RET);
    SetGlobal("stateB", stateB.Build("stateB"));

    gmTestCode stateA(M());
    Print(stateA, "A");
    Emit(stateA, "stateSetExitFunction", 1, [](gmTestCode& c) { c.Name(BC_GETGLOBAL, "exitA"); });
    Emit(stateA, "stateSet", 1, [](gmTestCode& c) { c.Name(BC_GETGLOBAL, "stateB"); });
    Print(stateA, "never");
    stateA.Op(BC_RET);
    gmFunctionObject* stateAFunction = stateA.Build("stateA");
    SetGlobal("stateA", stateAFunction);

    gmTestCode main(M());
    stateA.Op(BC_RET);
    // Before the first stateSet the thread has no state, so stateGet gives null, which is checked
    // below through the global "before".
    main.Op(BC_PUSHNULL).Name(BC_GETGLOBAL, "stateGet").Op(BC_CALL, 0).Name(BC_SETGLOBAL, "before");
    Emit(main, "stateSet", 1, [](gmTestCode& c) { c.Name(BC_GETGLOBAL, "stateA"); });
    Print(main, "never");
    main.Op(BC_RET);

    gmCall call;
    ASSERT_TRUE(call.BeginFunction(M(), main.Build("main")));
    // The whole chain runs within this one call; when stateB returns, the thread itself ends
    // instead of going back to main.
    EXPECT_EQ(call.End(), gmThread::KILLED);
    EXPECT_EQ(s_printed, (std::vector<std::string>{"A ", "exitA ", "B "}));
    EXPECT_TRUE(M()->GetGlobals()->Get(M(), "before").IsNull());
    EXPECT_EQ(M()->GetGlobals()->Get(M(), "last").GetFunctionObjectSafe(), stateAFunction);
    EXPECT_EQ(Log(), "");
}

int s_hookCalls = 0;
// Stands in for the file loader. It gets the module's table as this and writes the name it was
// called with into it, so the test can see that import passes the lower-cased form. A non-zero
// result reports that loading failed.
int ImportHook(gmThread* a_thread, const char* a_name, const gmVariable& a_this)
{
    ++s_hookCalls;
    gmMachine* machine = a_thread->GetMachine();
    a_this.GetTableObjectSafe()->Set(machine, "name",
                                     gmVariable(machine->AllocStringObject(a_name)));
    return std::string(a_name) == "broken" ? 1 : 0;
}

// Modules are remembered by lower-cased name: "MyMod" loads and fills a table, and "mymod" then
// gets that same table without a second call of the hook.
TEST_F(gmCoreLibTest, ImportRunsHookOncePerLowerCasedName)
{
    gmThread::State state;
    gmImportExecuteFile = nullptr;
    Call("import", {Str("Mod")}, &state);
    EXPECT_NE(Log().find("No Callback provided for executing files!"), std::string::npos);

    gmImportExecuteFile = ImportHook;
    s_hookCalls = 0;
    ClearLog();
    gmVariable first = Call("import", {Str("MyMod")});
    gmVariable second = Call("import", {Str("mymod")});
    ASSERT_TRUE(first.IsTable());
    EXPECT_EQ(first.GetTableObjectSafe(), second.GetTableObjectSafe());
    EXPECT_EQ(s_hookCalls, 1);
    EXPECT_EQ(Text(first.GetTableObjectSafe()->Get(M(), "name")), "mymod");

    Call("import", {Str("broken")}, &state);
    EXPECT_NE(Log().find("Error loading module broken!"), std::string::npos);

    // Import keeps its modules in this global. With an int put in its place it raises an error
    // instead of making a new table.
    M()->GetGlobals()->Set(M(), "_MODULES", gmVariable(3));
    ClearLog();
    Call("import", {Str("other")}, &state);
    EXPECT_NE(Log().find("Module table overwritten: _MODULES!"), std::string::npos);
    // The hook is a global of the library, not of the machine, so it would otherwise stay set for
    // later tests.
    gmImportExecuteFile = nullptr;
}

// A new thread is only registered by the call: it has an id at once but prints "hello" when
// Execute first runs it.
TEST_F(gmCoreLibTest, ThreadFunctions)
{
    gmTestCode body(M(), 1);
    body.Op(BC_PUSHNULL).Name(BC_GETGLOBAL, "print").Op(BC_GETLOCAL, 0).Op(BC_CALL, 1).Op(BC_POP);
    body.Op(BC_RET);
    gmVariable id = Call("thread", {gmVariable(body.Build("body")), Str("hello")});
    ASSERT_TRUE(id.IsInt());
    EXPECT_NE(M()->GetThread(id.GetInt()), nullptr);
    gmVariable ids = Call("threadAllIds", {});
    ASSERT_TRUE(ids.IsTable());
    EXPECT_GE(ids.GetTableObjectSafe()->Count(), 1);
    M()->Execute(0);
    EXPECT_EQ(s_printed, (std::vector<std::string>{"hello "}));

    // killing an unknown thread does nothing; no argument ends the caller
    Call("threadKill", {Int(12345)});
    gmThread::State state;
    Call("threadKill", {}, &state);
    EXPECT_EQ(state, gmThread::KILLED);
    EXPECT_EQ(Log(), "");
}

// a path that names nothing is a mistake of the script: logged, and the thread stops
TEST_F(gmCoreLibTest, LookupOfAPathThatResolvesToNothingFails)
{
    M()->GetGlobals()->Set(M(), "known", Int(7));
    gmThread::State state;
    // The fallback of -1 differs from the stored 7, so a result that is not an int cannot pass as
    // a hit.
    EXPECT_EQ(Call("lookup", {Str("known")}, &state).GetIntSafe(-1), 7);
    EXPECT_EQ(Log(), "");
    EXPECT_TRUE(Call("lookup", {Str("no.such.path")}, &state).IsNull());
    EXPECT_NE(Log().find("lookup failed"), std::string::npos);
}

// Functions differ in how they treat a missing argument: typeId quietly gives null, while
// tableCount logs an error. The messages number parameters from 0.
TEST_F(gmCoreLibTest, TypesVersionAndArgumentChecks)
{
    EXPECT_EQ(Text(Call("gmVersion", {})), "1.26");
    EXPECT_EQ(Call("typeId", {Flt(1.0f)}).GetInt(), GM_FLOAT);
    EXPECT_EQ(Text(Call("typeName", {Int(1)})), "int");
    EXPECT_TRUE(Call("typeId", {}).IsNull());
    gmThread::State state;
    Call("tableCount", {Int(3)}, &state);
    EXPECT_NE(Log().find("expecting param 0 as table, got int"), std::string::npos);
    ClearLog();
    Call("tableCount", {}, &state);
    EXPECT_NE(Log().find("expecting 1 param(s)"), std::string::npos);
    ClearLog();
    Call("threadKill", {Str("x")}, &state);
    EXPECT_NE(Log().find("expecting param 0 as int, got string"), std::string::npos);
}
TEST_F(gmCoreLibTest, EndonKillsTheThreadWhenItsValueIsSignalled)
{
    Run("global w = function() { endon(\"stop\", \"quit\"); print(\"a\"); block(\"go\");"
        " print(\"b\"); }; global id = thread(w);");
    const int id = M()->GetGlobals()->Get(M(), "id").GetInt();
    Frames(1);
    EXPECT_EQ(M()->GetNumThreads(), 1);
    // "quit" is the second value given to endon, which shows that one call registers more than its
    // first argument.
    Call("signal", {Str("quit")});
    Frames(1);
    // Would release the block and print "b" if the thread were still waiting.
    Call("signal", {Str("go")});
    Frames(2);
    EXPECT_EQ(s_printed, (std::vector<std::string>{"a "}));
    EXPECT_EQ(M()->GetNumThreads(), 0);
    // A dead thread may already be gone from the machine or may still be found in the killed
    // state; the test accepts both.
    gmThread* thread = M()->GetThread(id);
    EXPECT_TRUE(thread == nullptr || thread->GetState() == gmThread::KILLED);
    EXPECT_EQ(Log(), "");
}

TEST_F(gmCoreLibTest, ThreadSyncWaitsForTheOtherThreadToEnd)
{
    // Thread a yields twice before printing, which gives b time to run into its wait. Thread c
    // gets the same id but does not sync on it, so it prints first.
    Run("global a = function() { yield(); yield(); print(\"a\"); };"
        " global b = function(other) { threadSync(other); print(\"b\"); };"
        " global c = function(other) { print(\"c\"); };"
        " global ida = thread(a); thread(b, ida); thread(c, ida);");
    Frames(5);
    // c does not wait; b goes on only after a has ended
    EXPECT_EQ(s_printed, (std::vector<std::string>{"c ", "a ", "b "}));
    EXPECT_EQ(M()->GetNumThreads(), 0);
}

// The three threads are caught in different conditions, one asleep, one blocked and one that would
// run in each frame, since the kill has to reach them wherever the machine keeps them.
TEST_F(gmCoreLibTest, ThreadKillAllEndsEveryOtherLiveThread)
{
    Run("global s = function() { sleep(1); print(\"s\"); };"
        " global k = function() { block(\"never\"); print(\"k\"); };"
        " global r = function() { while (true) { yield(); } };"
        " thread(s); thread(k); thread(r);");
    Frames(1);
    EXPECT_EQ(M()->GetNumThreads(), 3);
    Run("threadKillAll(); print(\"caller\");");
    // The caller survives its own call and prints, but it has finished by the time Run returns, so
    // the count is 0 here too.
    EXPECT_EQ(M()->GetNumThreads(), 0);
    // Three seconds pass, more than the one-second sleep, so a sleeper that had escaped would
    // print now.
    Frames(3, 1000);
    EXPECT_EQ(s_printed, (std::vector<std::string>{"caller "}));
    // with killCurrent the caller ends too
    Run("thread(r); threadKillAll(1); print(\"never\");");
    EXPECT_EQ(M()->GetNumThreads(), 0);
    EXPECT_EQ(s_printed, (std::vector<std::string>{"caller "}));
    EXPECT_EQ(Log(), "");
}

TEST_F(gmCoreLibTest, UnitTestRunsTheFunctionAndReportsAKeptFailure)
{
    // The table passed as second argument reaches the tested function as its parameter t. Without
    // a debugger the failure stays with the test's own thread, so the log has the assertion's text
    // but no "Unit Test" line.
    Run("global ok = function(t) { print(t.x); }; unitTest(ok, {x = 5});"
        " global bad = function() { assert(0, \"broken\"); };"
        " unitTest(bad); print(\"after\");");
    // the failed test is killed and logged by the machine; the caller goes on
    EXPECT_EQ(s_printed, (std::vector<std::string>{"5 ", "after "}));
    EXPECT_NE(Log().find("broken"), std::string::npos);
    EXPECT_EQ(Log().find("Unit Test"), std::string::npos);

    // kept for a debugger, the failure is the caller's exception too
    ClearLog();
    s_printed.clear();
    // The callback is static and shared between machines, so it is cleared again right after the
    // script has run.
    gmMachine::s_machineCallback = KeepFailedThreads;
    M()->SetDebugMode(true);
    int user = 1;
    // Points at a local variable, so it has to be set back to null before the test returns.
    M()->m_debugUser = &user;
    EXPECT_EQ(0, M()->ExecuteString("unitTest(bad); print(\"after\");"));
    gmMachine::s_machineCallback = nullptr;
    M()->m_debugUser = nullptr;
    // With the failed thread kept, unitTest raises in its caller as well, so the script stops
    // before it prints "after".
    EXPECT_TRUE(s_printed.empty());
    // outside debug compilation the function has no name of its own
    EXPECT_NE(Log().find("Unit Test __unknown failed"), std::string::npos) << Log();
    // The kept threads stay in the machine until they are ended explicitly, here before the
    // fixture destroys it.
    M()->KillExceptionThreads();
}

// A thread may wait on a value once, no matter by which of the two calls: d repeats it with block
// after endon, e with a second endon. Both fail before they reach their print.
TEST_F(gmCoreLibTest, BlockOrEndonTwiceOnOneValueKillsTheThread)
{
    Run("global d = function() { endon(\"x\"); block(\"x\"); print(\"d\"); };"
        " global e = function() { endon(\"y\"); endon(\"y\"); print(\"e\"); };"
        " thread(d); thread(e);");
    Frames(2);
    EXPECT_TRUE(s_printed.empty());
    EXPECT_EQ(M()->GetNumThreads(), 0);
    const std::string log = Log();
    const std::string line = "block or endon already set for thread";
    const size_t first = log.find(line);
    ASSERT_NE(first, std::string::npos) << log;
    // Searching on from just behind the first match demands a second message, one for each of the
    // two threads.
    EXPECT_NE(log.find(line, first + 1), std::string::npos) << log;
}
} // namespace
