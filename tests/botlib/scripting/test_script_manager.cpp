// The script manager: start-up steps and globals, running files and texts,
// module import, the logged texts, machine hooks and statistics, the thread
// scoper, the names list, number texts, entity comparisons and the debug printer.
#include "CommandReciever.h"
#include "ScriptTestSupport.h"

#include "gmCall.h"

namespace
{
// The alias gives these tests a suite name of their own while the fixture stays ScriptTest
// unchanged.
typedef ScriptTest ScriptManagerTest;

// The log lines were written while the fixture started up, before this body runs.
TEST_F(ScriptManagerTest, InitLogsItsStepsInOrderAndSetsTheMemoryLimits)
{
    EXPECT_TRUE(
        InOrder(LogLines(), {"Begin block: Init",           "Initializing Scripting System...",
                             "Hard Memory Limit: 2 MB",     "Binding Script Libraries...",
                             "+ System Library Bound.",     "+ Math Library Bound.",
                             "+ String Library Bound.",     "+ Bot System Library Bound.",
                             "+ Blackboard Library Bound.", "+ Bot Library Bound.",
                             "+ TargetInfo Library Bound.", "+ TriggerInfo Library Bound.",
                             "+ Timer Library Bound.",      "+ AABB Library Bound.",
                             "+ Matrix3 Library Bound.",    "+ Script Goal Library Bound.",
                             "+ Utility Library Bound.",    "+ Schema Library Bound.",
                             "+ MapGoal Library Bound.",    "+ Weapon Library Bound.",
                             "+ Name List Created",         "done."}));
    // The hard limit is 2 * 1024 * 1024 = 2097152 bytes. The soft limit is nine tenths of that,
    // 1887436.8, with the fraction dropped.
    EXPECT_EQ(Machine()->GetDesiredByteMemoryUsageHard(), 2097152);
    EXPECT_EQ(Machine()->GetDesiredByteMemoryUsageSoft(), 1887436);
}

TEST_F(ScriptManagerTest, GlobalTablesHoldTheirValues)
{
    // ORANGE, worked through: red 255, green 127 and blue 0 give 255 + 127 * 256 = 32767, and
    // alpha 255 on top adds -16777216, which makes -16744449. A table count of 0 shows that the
    // table starts without entries.
    const struct
    {
        const char* expression;
        int value;
    } cases[] = {
        // red, green, blue in the low bytes and alpha 255 on top, as signed ints
        {"COLOR.BLACK", -16777216},
        {"COLOR.RED", -16776961},
        {"COLOR.GREEN", -16711936},
        {"COLOR.BLUE", -65536},
        {"COLOR.WHITE", -1},
        {"COLOR.MAGENTA", -65281},
        {"COLOR.LIGHT_GREY", -2894893},
        {"COLOR.GREY", -8421505},
        {"COLOR.ORANGE", -16744449},
        {"COLOR.YELLOW", -16711681},
        {"COLOR.CYAN", -256},
        {"COLOR.PINK", -7138049},
        {"COLOR.BROWN", -14013787},
        {"COLOR.AQUAMARINE", -2818177},
        {"COLOR.LAVENDER", -334106},
        {"MoveMode.Run", 0},
        {"MoveMode.Walk", 1},
        {"Priority.Zero", 0},
        {"Priority.LowMed", 5},
        {"Priority.Override", 9},
        {"tableCount(Priority)", 10},
        {"tableCount(COLOR)", 15},
        {"tableCount(GOALS)", 0},
        {"tableCount(Commands)", 0},
        {"tableCount(BotTable)", 0},
        {"DUMP.ALL", 15},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EvalInt(c.expression), c.value) << c.expression;
    // Names and System.NewLine are objects of their own script types, so their type names are
    // checked instead of a number.
    EXPECT_EQ(EvalString("typeName(Names)"), "namelist");
    EXPECT_EQ(EvalString("typeName(System.NewLine)"), "NewLine");
    EXPECT_EQ(EvalString("_GM_PATH"), "?;?.gm");
}

// Every copy of a script sets "where" to the folder it was put in, so the global tells which copy
// ran. both.gm lies in two folders, and the one in scripts/ must win over the one in
// global_scripts/.
TEST_F(ScriptManagerTest, ExecuteFileLooksAtThePathThenScriptsThenGlobalScripts)
{
    const struct
    {
        const char* name;
        std::vector<const char*> places;
        const char* runs;
    } cases[] = {
        {"only_global.gm", {"global_scripts/"}, "global_scripts/"},
        {"both.gm", {"global_scripts/", "scripts/"}, "scripts/"},
        {"bare.gm", {"global_scripts/", "scripts/", ""}, ""},
    };
    for (const auto& c : cases)
    {
        for (const char* place : c.places)
            Put(std::string(place) + c.name, std::string("global where = \"") + place + "\";");
        int threadId = -1;
        EXPECT_TRUE(ScriptManager::GetInstance()->ExecuteFile(filePath("%s", c.name), threadId))
            << c.name;
        EXPECT_EQ(EvalString("where"), c.runs) << c.name;
    }
    // Starts at -1 so that the 0 checked below must have been written by the failed call itself.
    int threadId = -1;
    EXPECT_FALSE(ScriptManager::GetInstance()->ExecuteFile(filePath("nowhere.gm"), threadId));
    EXPECT_EQ(threadId, 0);
    // The log names the script as the caller gave it, without the folder it was found in.
    EXPECT_TRUE(InOrder(LogLines(), {"Running script: only_global.gm", "Running script: both.gm"}));
}

TEST_F(ScriptManagerTest, ByteOrderMarkIsSkippedOnlyWhenComplete)
{
    const struct
    {
        const char* name;
        // The hex escapes in these texts end at the g of "global", which is no hex digit. A text
        // starting with a digit or a letter from a to f would be swallowed into the escape and
        // would have to be split into two literals.
        std::string bytes;
        bool ran;
    } cases[] = {
        {"bom.gm", "\xEF\xBB\xBFglobal mark = 1;", true},
        // handed to the machine as empty text, which compiles to nothing
        {"bom_only.gm", "\xEF\xBB\xBF", false},
        {"half_bom.gm", "\xEF\xBBglobal mark = 2;", false},
        {"empty.gm", "", false},
    };
    for (const auto& c : cases)
    {
        Put(c.name, c.bytes);
        int threadId = 0;
        EXPECT_EQ(ScriptManager::GetInstance()->ExecuteFile(filePath("%s", c.name), threadId),
                  c.ran)
            << c.name;
    }
    // The 1 comes from the first row; had the half mark been skipped as well, its script would
    // have set 2.
    EXPECT_EQ(EvalInt("mark"), 1);
}

TEST_F(ScriptManagerTest, CompileErrorsReachTheErrorPrintAndTheLog)
{
    Put("scripts/broken.gm", "global x = ;");
    int threadId = 0;
    EXPECT_FALSE(ScriptManager::GetInstance()->ExecuteFile(filePath("broken.gm"), threadId));
    ASSERT_FALSE(engine.errors.empty());
    // A compile error can fill several lines, so the file name may stand in any of them.
    bool named = false;
    for (const std::string& line : engine.errors)
        named = named || line.find("broken.gm") != std::string::npos;
    EXPECT_TRUE(named);
    // The first line given to the error print must also be in the log, after the line announcing
    // the script.
    EXPECT_TRUE(InOrder(LogLines(), {"Running script: broken.gm", engine.errors.front()}));
    EXPECT_FALSE(ScriptManager::GetInstance()->ExecuteString("if ("));
}

// The file and the scripts folder both exist, so "scripts/../outside.gm" names a real file and its
// failure comes from the path being refused, not from a file that is absent. The list covers a
// parent step at the start and in the middle, a leading slash, a drive letter and backslashes.
TEST_F(ScriptManagerTest, ScriptPathsLeavingTheFileTreeAreRefused)
{
    Put("outside.gm", "global escaped = 1;");
    fs::create_directories(tmp.path / "scripts");
    for (const char* path : {"../outside.gm", "scripts/../outside.gm", "/outside.gm",
                             "C:/outside.gm", "scripts\\..\\outside.gm"})
    {
        int threadId = 0;
        EXPECT_FALSE(ScriptManager::GetInstance()->ExecuteFile(filePath("%s", path), threadId))
            << path;
    }
    // Checked after the loop, so it covers all the paths at once: none of them ran the file,
    // whatever ExecuteFile returned.
    EXPECT_TRUE(Eval("escaped").IsNull());
}

TEST_F(ScriptManagerTest, ImportRunsTheModuleFromTheScriptFolders)
{
    // The module stores its values in "this", and import hands that table back, so the answer is
    // read straight from the call. The caller writes "helpers" without the .gm ending.
    Put("scripts/helpers.gm", "this.answer = 42;");
    EXPECT_EQ(EvalInt("import(\"helpers\").answer"), 42);
    // A module that cannot be run fails the calling script too, and the reported line carries the
    // module's name.
    EXPECT_FALSE(Run("global m = import(\"nosuch\");"));
    bool reported = false;
    for (const std::string& line : engine.errors)
        reported = reported || line.find("Unable to execute nosuch") != std::string::npos;
    EXPECT_TRUE(reported);
    EXPECT_FALSE(Run("global m = import(\"../escape\");"));
}

// The second text reads what the first one set, so both ran in the same machine and in order. A
// line end of \r\n is appended to each text in the file, even to one that already ends in \n,
// which gives "\n\r\n". In the printed message that \n becomes a space.
TEST_F(ScriptManagerTest, LoggedTextIsAppendedThenPrintedThenRun)
{
    ScriptManager* scripts = ScriptManager::GetInstance();
    EXPECT_TRUE(scripts->ExecuteStringLogged("global a = 1;"));
    EXPECT_TRUE(scripts->ExecuteStringLogged("global b = a + 1;\n"));
    EXPECT_EQ(ReadFile(tmp.path / "user/logged.gm"), "global a = 1;\r\nglobal b = a + 1;\n\r\n");
    EXPECT_EQ(EvalInt("b"), 2);
    EXPECT_EQ(engine.messages, (std::vector<std::string>{"ExecString: global a = 1;",
                                                         "ExecString: global b = a + 1; "}));
}

TEST_F(ScriptManagerTest, TextThatCannotBeLoggedIsNotRun)
{
    // A folder with the log file's name makes opening the file for writing fail. The message is
    // still printed, but the text must not run, so no script takes effect without its entry in the
    // file.
    fs::create_directories(tmp.path / "user/logged.gm");
    EXPECT_FALSE(ScriptManager::GetInstance()->ExecuteStringLogged("global ran = 1;"));
    EXPECT_EQ(engine.messages, (std::vector<std::string>{"ExecString: global ran = 1;"}));
    EXPECT_TRUE(Eval("ran").IsNull());
}

TEST_F(ScriptManagerTest, ScriptPrintsReachTheConsoleWithoutControlCharacters)
{
    // The doubled backslashes leave the escapes to the script compiler, which turns them into a
    // real tab and a carriage return. Each comes out as one space, and the message ends in a space
    // as well.
    EXPECT_TRUE(Run("print(\"one\\ttwo\\rthree\");"));
    EXPECT_EQ(engine.messages, (std::vector<std::string>{"one two three "}));
}

TEST_F(ScriptManagerTest, RunTimeErrorsOfAThreadAreFlushedToTheErrorPrint)
{
    EXPECT_FALSE(Run("global f = function() { local x = null; x.y.z = 1; }; f();"));
    EXPECT_FALSE(engine.errors.empty());
    // Asks for the log's first entry. Null means that the flush also emptied the machine's log, so
    // an error is not printed again with the next run.
    bool first = true;
    EXPECT_EQ(Machine()->GetLog().GetEntry(first), nullptr);
}

// Three yielding loops, one blocked thread and two sleepers make the expected 6. The killed thread
// must not be counted in the total or under any state.
TEST_F(ScriptManagerTest, StatisticsCountThreadsByState)
{
    ASSERT_TRUE(
        Run("for (i = 0; i < 3; i += 1) { thread(function() { while (true) { yield(); } }); }"
            "thread(function() { block(\"never\"); });"
            "thread(function() { sleep(100); }); thread(function() { sleep(100); });"
            "global dead = thread(function() { sleep(100); }); threadKill(dead);"));
    // The threads need a turn to reach their yield, block and sleep calls. One millisecond is far
    // too short to wake a sleeper.
    Machine()->Execute(1);
    engine.messages.clear();
    ScriptManager::GetInstance()->ShowGMStats();
    // All nine lines must be there, but just the heading, the hard limit and the thread line are
    // compared by text.
    ASSERT_EQ(engine.messages.size(), 9u);
    EXPECT_EQ(engine.messages[0], "-- Script System Info --");
    EXPECT_EQ(engine.messages[3], "Hard Memory Limit 2 MB");
    EXPECT_EQ(engine.messages[8], "Threads: 6, 3 Running, 1 Blocked, 2 Sleeping");
}

TEST_F(ScriptManagerTest, ThreadScoperKillsItsThreadAndSeesExceptions)
{
    int sleeper = 0;
    // The machine's own ExecuteString returns a count of errors, so 0 means success, unlike the
    // bool of ScriptManager's function of the same name. The sleep keeps the thread alive for the
    // scoper to end.
    ASSERT_TRUE(Machine()->ExecuteString("sleep(100);", &sleeper) == 0);
    ASSERT_NE(Machine()->GetThread(sleeper), nullptr);
    {
        ThreadScoper scoper(sleeper);
        EXPECT_TRUE(scoper.IsActive());
    }
    // A killed thread may already be gone or may still be listed as KILLED until the machine
    // clears it away, so both are accepted.
    const gmThread* gone = Machine()->GetThread(sleeper);
    EXPECT_TRUE(!gone || gone->GetState() == gmThread::KILLED);

    // A scoper made without a thread id has nothing to hold and reports itself inactive.
    ThreadScoper none;
    EXPECT_FALSE(none.IsActive());
}

TEST_F(ScriptManagerTest, NamesListReadsAndRegistersProfiles)
{
    EXPECT_EQ(EvalString("Names[\"nobody\"]"), "");
    // The first registration stays: the second assignment logs an error and changes nothing, yet
    // the script still succeeds.
    EXPECT_TRUE(ScriptManager::GetInstance()->ExecuteString(
        "Names[\"bob\"] = \"sniper.gm\"; Names[\"bob\"] = \"medic.gm\";"));
    EXPECT_EQ(EvalString("Names[\"bob\"]"), "sniper.gm");
    EXPECT_EQ(engine.errors, (std::vector<std::string>{"bob : name already registered"}));
    // A value that is no text is dropped without an error, while a key that is no text, as below,
    // fails the script.
    EXPECT_TRUE(Run("Names[\"amy\"] = 5;"));
    EXPECT_EQ(EvalString("Names[\"amy\"]"), "");
    EXPECT_FALSE(Run("Names[1] = \"x.gm\";"));
    EXPECT_TRUE(Run("Names.Clear();"));
    EXPECT_EQ(EvalString("Names[\"bob\"]"), "");
}

TEST_F(ScriptManagerTest, NumbersTurnIntoText)
{
    // An int is written without decimals and a float with six, so 1.5 becomes 1.500000.
    EXPECT_EQ(EvalString("(3).String()"), "3");
    EXPECT_EQ(EvalString("(1.5).String()"), "1.500000");
    EXPECT_EQ(EvalString("(-7).String()"), "-7");
}

TEST_F(ScriptManagerTest, EntitiesCompareWithGameIdsEntitiesAndNull)
{
    // the stand-in gives game id n the entity with index n and serial 0
    Machine()->GetGlobals()->Set(Machine(), "e5", gmVariable::Entity(GameEntity(5, 0).AsInt()));
    // Index 0 with serial 0 is the edge case: it equals game id 0 but must not compare equal to
    // null.
    Machine()->GetGlobals()->Set(Machine(), "e0", gmVariable::Entity(GameEntity(0, 0).AsInt()));
    const struct
    {
        const char* expression;
        int value;
    } cases[] = {
        {"e5 == 5", 1},    {"5 == e5", 1},    {"e5 != 5", 0},  {"e5 == 4", 0},  {"e0 == 0", 1},
        {"e0 == null", 0}, {"e0 != null", 1}, {"e5 == e5", 1}, {"e5 == e0", 0}, {"e5 != e0", 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EvalInt(c.expression), c.value) << c.expression;
    // any other operand is a mistake, on either side
    for (const char* bad : {"e5 == 1.5", "\"a\" == e5", "e5 == \"a\"", "{} == e5", "e5 != {}",
                            "e5 == Vector3(1, 2, 3)", "e5 != function() {}", "Names == e5"})
        EXPECT_FALSE(Run(std::string("global bad = ") + bad + ";")) << bad;
    // without an entity the operands compare as before
    EXPECT_EQ(EvalInt("\"a\" == \"a\""), 1);
    // Two empty tables are two separate objects, so they differ although their contents are the
    // same.
    EXPECT_EQ(EvalInt("{} != {}"), 1);
    EXPECT_EQ(EvalInt("\"a\" == null"), 0);
}

TEST_F(ScriptManagerTest, MapDebugPrintGoesThroughTheScriptsOwnPrinter)
{
    // without the scripts' printer nothing happens
    MapDebugPrint("lost");
    // The printer stores what it is given in globals, which is how the test sees the text and the
    // level.
    ASSERT_TRUE(Run("global Util = { MapDebugPrint = function(text, level) { global printed = "
                    "text; global printLevel = level; }, };"));
    MapDebugPrint("door 3 blocked");
    EXPECT_EQ(EvalString("printed"), "door 3 blocked");
    // The call above passed no level, so the 2 is supplied by MapDebugPrint itself.
    EXPECT_EQ(EvalInt("printLevel"), 2);

    // a console command's thread is followed into a print still running after the call;
    // any other thread is not
    ASSERT_TRUE(Run("Util.MapDebugPrint = function(text, level) { global printed = text; "
                    "sleep(1); };"));
    // The printer was just replaced by one that sleeps, so its thread outlives the call and has an
    // id worth following.
    CommandReciever::m_MapDebugPrintThreadId = 0;
    gmThread* caller = Machine()->CreateThread();
    const int callerId = caller->GetId();
    // An id that is not the caller's stands for a print from outside a console command, so the
    // followed id must stay 0.
    CommandReciever::m_ConsoleCommandThreadId = callerId + 1000;
    MapDebugPrint(caller, "from a goal");
    EXPECT_EQ(CommandReciever::m_MapDebugPrintThreadId, 0);
    CommandReciever::m_ConsoleCommandThreadId = callerId;
    MapDebugPrint(caller, "from the console");
    // The stored id belongs to the thread running the printer, hence it must be neither 0 nor the
    // caller's.
    EXPECT_NE(CommandReciever::m_MapDebugPrintThreadId, 0);
    EXPECT_NE(CommandReciever::m_MapDebugPrintThreadId, callerId);
    EXPECT_EQ(EvalString("printed"), "from the console");
    // Both ids are static and outlive this test, so they are put back to 0 for the tests that run
    // after it in the same process.
    CommandReciever::m_ConsoleCommandThreadId = 0;
    CommandReciever::m_MapDebugPrintThreadId = 0;
}

TEST_F(ScriptManagerTest, ShutdownLogsAndLeavesNoMachine)
{
    ScriptManager::GetInstance()->Shutdown();
    EXPECT_TRUE(InOrder(LogLines(), {"done.", "Script System Shut Down."}));
    engine.errors.clear();
    // With the machine gone, the statistics give one error line instead of their nine messages.
    ScriptManager::GetInstance()->ShowGMStats();
    EXPECT_EQ(engine.errors, (std::vector<std::string>{"No Script System!"}));
}

// The inner block ends the scoper before the checks, so both its constructor and its destructor
// have run without a machine. Neither may bring a new one into being.
TEST_F(ScriptManagerTest, ThreadScoperAfterShutdownLeavesNoMachine)
{
    ScriptManager::GetInstance()->Shutdown();
    {
        ThreadScoper late(7);
        EXPECT_FALSE(late.IsActive());
    }
    EXPECT_EQ(ScriptManager::GetInstance()->CurrentMachine(), nullptr);
    engine.errors.clear();
    ScriptManager::GetInstance()->ShowGMStats();
    EXPECT_EQ(engine.errors, (std::vector<std::string>{"No Script System!"}));
}
} // namespace
