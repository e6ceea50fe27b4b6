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

// Both runs print the line, and agree on everything else (but the memory figures where
// a_compareMemory is false: the fast path interns only the whole text of a run of joins).
void ExpectPrintsOnBothPaths(const ProgramCase& a_case, bool a_compareMemory = true)
{
    gmDiffProgram program;
    program.m_text = a_case.program;
    program.m_compareMemory = a_compareMemory;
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
        {"divide",
         "a = 100; for (i = 0; i < 3; i += 1) { y = a + i / 2; x = a + i * 3; } print(x);", "106 "},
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

// Shifts, one-operand operators and the float remainder of values held in locals (so that
// nothing is folded at compile time) give the operators' answers on both paths.
TEST(gmDifferentialTest, ShiftsAndOneOperandOperatorsGiveTheOperatorsAnswers)
{
    const ProgramCase cases[] = {
        {"shift left by the low 5 bits", "a = 1; b = 33; print(a << b);", "2 "},
        {"shift right copies the sign", "a = -8; b = 1; c = -7; d = 33; print(a >> b, c >> d);",
         "-4 -4 "},
        {"shift left wraps", "a = 3; b = 31; print(a << b);", "-2147483648 "},
        {"negation wraps", "a = -2147483647; a = a - 1; print(-a);", "-2147483648 "},
        {"complement", "a = 5; b = -1; print(~a, ~b);", "-6 0 "},
        {"not", "a = 0; b = 7; f = 0.0; g = -0.0; h = 0.5; print(!a, !b, !f, !g, !h);",
         "1 0 1 1 0 "},
        {"float negation", "f = 1.5; print(-f);", "-1.5 "},
        {"float remainder", "f = 7.5; i = 2; print(f % i, i % f);", "1.5 2 "},
        {"shift of a float is an error",
         "f = 1.5; i = 1; x = f << i; print(\"not reached\");\nprint(\"never\");", ""},
    };
    for (const ProgramCase& c : cases)
    {
        if (c.printed[0] == '\0')
        {
            gmDiffProgram program;
            program.m_text = c.program;
            std::string run;
            EXPECT_EQ("", gmCompareRuns(program, &run)) << c.name;
            EXPECT_NE(std::string::npos,
                      run.find("operator shiftleft undefined for type float and int"))
                << c.name << "\n"
                << run;
            continue;
        }
        ExpectPrintsOnBothPaths(c);
    }
}

// Every int operator right after a local, a constant or the constant 1, on either side: the
// operators' answers on both paths, and the general operator where an operand is a float or a
// string. a ^ c (c is 0) is a, computed, so that the next operand meets an int on the stack.
TEST(gmDifferentialTest, OperatorsNextToALocalOrAConstantGiveTheOperatorsAnswers)
{
#define GM_ALL_OPERATORS(X, Y)                                                                     \
    "print(" X " + " Y ", " X " - " Y ", " X " * " Y ", " X " % " Y ", " X " | " Y ", " X " ^ " Y  \
    ", " X " & " Y ", " X " << " Y ", " X " >> " Y ", " X " < " Y ", " X " > " Y ", " X " <= " Y   \
    ", " X " >= " Y ", " X " == " Y ", " X " != " Y ");"
    const ProgramCase cases[] = {
        {"int on the stack, then a local",
         "a = -7; b = 3; c = 0; " GM_ALL_OPERATORS("(a ^ c)", "b"),
         "-4 -10 -21 -1 -5 -6 1 -56 -1 1 0 1 0 0 1 "},
        {"int on the stack, then a constant", "a = -7; c = 0; " GM_ALL_OPERATORS("(a ^ c)", "5"),
         "-2 -12 -35 -2 -3 -4 1 -224 -1 1 0 1 0 0 1 "},
        {"int on the stack, then 1", "a = -7; c = 0; " GM_ALL_OPERATORS("(a ^ c)", "1"),
         "-6 -8 -7 0 -7 -8 1 -14 -4 1 0 1 0 0 1 "},
        {"a local, then a constant", "a = -7; " GM_ALL_OPERATORS("a", "5"),
         "-2 -12 -35 -2 -3 -4 1 -224 -1 1 0 1 0 0 1 "},
        {"a local, then 1", "a = -7; " GM_ALL_OPERATORS("a", "1"),
         "-6 -8 -7 0 -7 -8 1 -14 -4 1 0 1 0 0 1 "},
        {"wrapping",
         "a = 2147483647; b = 1; c = 0; print((a ^ c) + b, a + 1, a * 2, (a ^ c) << 1);",
         "-2147483648 -2147483648 -2 -2 "},
        {"float operands take the general operator",
         "a = -7; c = 0; f = 2.5; print((a ^ c) + f, f * 2, f - 1, f < 1, (a ^ c) < f);",
         "-4.5 5 1.5 0 1 "},
        {"a string joins", "s = \"x\"; a = 4; c = 0; print(s + 1, s + 42, (a ^ c) + s);",
         "x1 x42 4x "},
        {"comparisons taken by a branch",
         "a = -7; n = 0; if (a < 5) { n = n + 1; } if (a >= 1) { n = n + 10; } "
         "if (a != -7) { n = n + 100; } for (i = 0; i < 4; i = i + 1) { n = n + 1000; } print(n);",
         "4001 "},
    };
#undef GM_ALL_OPERATORS
    for (const ProgramCase& c : cases)
    {
        ExpectPrintsOnBothPaths(c);
    }
}

// A run of joins whose parts include an int operator on locals ("a op k", "a op b") gives
// the text of each operator's answer, wrapped as ints wrap; operators it does not take (a
// float, a division, a comparison, a string operand) leave the run to the general path.
TEST(gmDifferentialTest, JoinsWithOperatorPartsGiveTheOperatorsTexts)
{
    const ProgramCase cases[] = {
        {"constant and local operands", // 12 * 7 = 84; 6 << 4 = 96, 6 - 4 = 2
         "i = 12; a = 6; b = 4; s = \"bot \" + i + \": \" + (i * 7) + \" hp\"; "
         "t = \"p\" + (a << b) + \":\" + (a - b) + \"|\" + (a & 1) + \"|\" + (b | 0); print(s, t);",
         "bot 12: 84 hp p96:2|0|4 "},
        {"wrapping and the remainder of zero", // 2147483647 * 2 wraps to -2; 7 % 0 gives 7
         "a = 2147483647; z = 0; c = 7; print(\"x\" + (a * 2) + \"y\" + (a + 1) + \"z\" + "
         "(c % z) + \"!\" + (-8 >> 1));",
         "x-2y-2147483648z7!-4 "},
        {"parts the run leaves", // 7 / 2 gives 3.5, 7 < 9 gives 1, "q" + 1 is a text
         "c = 7; d = 9; q = \"q\"; print(\"d\" + (c / 2) + \"c\" + (c < d) + \"s\" + (q + 1) + "
         "\".\");",
         "d3.5c1sq1. "},
        {"a float local", // 1.5 * 3 = 4.5 is a float, written as %g writes it
         "f = 1.5; g = 3; print(\"f\" + (g * 3) + \"|\" + (f * g) + \"|\" + (g - 1));",
         "f9|4.5|2 "},
        {"in a loop", // 37 * 7 = 259, 99 * 7 = 693
         "t = null; for (i = 0; i < 100; i += 1) { s = \"bot \" + i + \": \" + (i * 7) + \" hp\"; "
         "if (i == 37) { t = s; } } print(s, t);",
         "bot 99: 693 hp bot 37: 259 hp "},
    };
    for (const ProgramCase& c : cases)
    {
        ExpectPrintsOnBothPaths(c, false);
    }
}

// An operator's int result that a table read takes as its key, or a table write as its
// value, gives the table's answer on both paths; so do keys of other types, a table that
// grows under such writes, and an object that is not a table (an error on both).
TEST(gmDifferentialTest, IntResultsTakenAsKeysAndValuesGiveTheTablesAnswers)
{
    const ProgramCase cases[] = {
        {"computed keys read",
         "t = {}; t[0] = 10; t[1] = 11; t[2] = 12; t[3] = 13; a = 1; "
         "print(t[a * 2], t[a + 1], t[(a + 2) % 4], t[a ^ 1], t[a - 9]);",
         "12 12 13 10 null "},
        {"computed values written",
         "t = {}; a = 6; t[a] = a & 3; t[a + 1] = a * 2; print(t[6], t[7]);", "2 12 "},
        {"keys of other types",
         "t = {}; a = 5; f = 1.5; t[f] = a & 3; t[\"k\"] = a ^ 1; "
         "n = null; t[n] = a | 8; print(t[f], t[\"k\"], tableCount(t));",
         "1 4 2 "},
        {"growth under computed writes",
         "t = {}; for (i = 0; i < 100; i += 1) { t[i * 3 % 100] = i & 7; } s = 0; "
         "foreach (k and v in t) { s = s + v; } print(tableCount(t), s, t[99], t[1]);",
         "100 342 1 3 "},
        {"not a table", "print(\"before\"); n = null; a = 1; x = n[a + 1]; print(\"after\");",
         "before "},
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

namespace
{
// Generated programs (fixed seeds) run alike with the fast paths on and off: printed values,
// errors with their lines and call stacks, thread counts and collector figures per frame,
// globals and the tables' iteration order. Some of them are stopped by the instruction
// budget, which must stop both runs at the same jump.
TEST(gmDifferentialTest, GeneratedProgramsRunAlikeOnBothPaths)
{
    int stopped = 0;
    int failed = 0;
    for (int seed = 1; seed <= 250; ++seed)
    {
        gmDiffChoices choices((uint64_t)seed);
        const gmDiffProgram program = gmGenerateProgram(choices);
        std::string run;
        const std::string difference = gmCompareRuns(program, &run);
        EXPECT_EQ("", difference) << "seed " << seed << "\n" << program.m_text;
        stopped += run.find("thread stopped: more than") != std::string::npos ? 1 : 0;
        failed += run.find("log: \r\n") != std::string::npos ? 1 : 0;
    }
    // the programs keep reaching the budget's stops and run-time errors
    EXPECT_GE(stopped, 20);
    EXPECT_GE(failed, 30);
}

// Generated runs of every int operator next to locals and constants (fixed seeds) run alike
// with the fast paths on and off.
TEST(gmDifferentialTest, GeneratedOperatorProgramsRunAlikeOnBothPaths)
{
    for (int seed = 1; seed <= 200; ++seed)
    {
        gmDiffChoices choices((uint64_t)seed);
        const gmDiffProgram program = gmGenerateOperatorProgram(choices);
        EXPECT_EQ("", gmCompareRuns(program)) << "seed " << seed << "\n" << program.m_text;
    }
}

// Generated runs of joins with int operators on locals among their parts (fixed seeds) run
// alike on both paths: the same texts, values and errors.
TEST(gmDifferentialTest, GeneratedJoinProgramsRunAlikeOnBothPaths)
{
    for (int seed = 1; seed <= 200; ++seed)
    {
        gmDiffChoices choices((uint64_t)seed);
        const gmDiffProgram program = gmGenerateJoinProgram(choices);
        EXPECT_EQ("", gmCompareRuns(program)) << "seed " << seed << "\n" << program.m_text;
    }
}

// Loops of each shape the fast paths take, stopped by every budget up to a few of their
// rounds: both runs stop at the same jump, with the same globals and the same error.
TEST(gmDifferentialTest, BudgetStopsFallAtTheSameJumpOnBothPaths)
{
    const char* const loops[] = {
        "for (i = 0; i < 1000; i += 1) { G0 = i; }",
        "i = 0; while (i < 1000) { G0 = i; i = i + 2; }",
        "i = 0; dowhile (i < 1000) { G0 = i; i += 1; }",
        "i = 0; dowhile (G0 + i < 100000) { G0 = G0 + 1; i = i + 1; }",
        "for (i = 10000; i > 0; i -= 1) { G0 = i; }",
        "n = 1000; for (i = 0; i < n; i += 1) { for (j = 0; j < 3; j += 1) { G1 = G1 + j; } "
        "G0 = i; }",
        "for (i = 0; i <= 1000; i = i + 1) { G0 = F(i, G0); }",
        "for (i = 0; i < 1000; i += 1) { if (i % 3 == 1) { continue; } G0 = G0 + i * 2 - 1; }",
        "t = {}; for (i = 0; i < 1000; i += 1) { t[i] = i; v = t[i] + i; t[i] = v; G0 = v; }",
        "a = 5; for (i = 0; i != 1000; i += 1) { if (a < i * 2) { G1 = a + i * 3; } G0 = i; }",
    };
    for (const char* loop : loops)
    {
        for (int budget = 1; budget <= 90; ++budget)
        {
            gmDiffProgram program;
            program.m_text = std::string("global G0 = 0; global G1 = 0;\n"
                                         "global F = function(p, q) { return p + q; };\n") +
                             loop + "\n";
            program.m_budget = budget;
            program.m_debug = budget % 2 == 0;
            std::string run;
            EXPECT_EQ("", gmCompareRuns(program, &run)) << loop << "\nbudget " << budget;
            EXPECT_NE(std::string::npos, run.find("thread stopped: more than")) << loop;
        }
    }
}
} // namespace
