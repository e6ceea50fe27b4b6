// Whole programs through the machine with the interpreter's fast paths on and forced off:
// hand-written ones whose output is known, and generated ones whose two runs must agree.
#include "gmDifferential.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
struct ProgramCase
{
    const char* name;
    const char* program;
    const char* printed; // a line the program prints
};

// Both runs print the line, and agree on everything else.
void ExpectPrintsOnBothPaths(const ProgramCase& a_case)
{
    gmDiffProgram program;
    program.m_text = a_case.program;
    for (bool fast : {true, false})
    {
        const std::string run = gmRunProgram(program, fast);
        EXPECT_NE(std::string::npos, run.find(std::string("print: ") + a_case.printed + "\n"))
            << a_case.name << (fast ? " (fast)\n" : " (general)\n") << run;
    }
    EXPECT_EQ("", gmCompareRuns(program)) << a_case.name;
}

// An expression shape the a + b * k step does not take, met between two runs of a statement
// it takes, leaves that statement's result alone.
TEST(gmDifferentialTest, RejectedShapesLeaveTheScaledStepsResultAlone)
{
    const ProgramCase cases[] = {
        {"compare", // 106 = 100 + 2 * 3; s grows on i = 1 and 2
         "a = 100; s = 0; for (i = 0; i < 3; i += 1) { if (s < i * 2) { s = s + 1; } "
         "x = a + i * 3; } print(x, s);",
         "106 2 "},
        {"divide", "a = 100; for (i = 0; i < 3; i += 1) { y = a + i / 2; x = a + i * 3; } print(x);",
         "106 "},
        {"constant after", // y = 100 - (10 % 10) on the last round
         "a = 100; for (i = 0; i < 3; i += 1) { y = a - i * 5 % 10; x = a + i * 3; } print(x, y);",
         "106 100 "},
        {"two records", // 3 + 2 * 4 - 1 = 10, 3 - 2 * 2 + 7 = 6
         "a = 3; for (i = 0; i < 3; i += 1) { x = a + i * 4 - 1; y = a - i * 2 + 7; } print(x, y);",
         "10 6 "},
    };
    for (const ProgramCase& c : cases)
    {
        ExpectPrintsOnBothPaths(c);
    }
}

// Objects made between a full collection and the next root scan, holding the only reference
// to an older object once their maker has ended (constants of its code), keep that object
// alive. The thread reads them after more cycles, making objects meanwhile that would reuse
// their memory.
TEST(gmDifferentialTest, ObjectsHandedToANewThreadBeforeTheRootScanKeepWhatTheyHold)
{
    const ProgramCase cases[] = {
        {"table literal with a function",
         "thread(function() { for (i = 0; i < 200; i += 1) { r = { a = i }; "
         "if (i % 64 == 0) { sysCollectGarbage(); } } });\n"
         "for (i = 0; i < 3000; i += 1) { x = { a = i }; if (i % 1024 == 0) { "
         "sysCollectGarbage(); } }\n"
         "thread(function(m) { print(\"M6\"); }, { f = function() {} });\n",
         "M6 "},
        {"constants of the ended code in a table literal",
         "sysCollectGarbage(1); sysSetDesiredMemoryUsageSoft(1);\n"
         "thread(function(t) { for (i = 0; i < 60; i += 1) { z = { c = \"v\" + i }; "
         "sysCollectGarbage(); } print(t.s, t.f()); }, "
         "{ s = \"kept text\", f = function() { return 5; } });\n",
         "kept text 5 "},
    };
    for (const ProgramCase& c : cases)
    {
        ExpectPrintsOnBothPaths(c);
    }
}
} // namespace
