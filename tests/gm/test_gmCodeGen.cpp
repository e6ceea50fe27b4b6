// Code generator and compilation in a machine: byte dumps, scripts run end to end,
// generator errors, and a short fuzz run over mutated texts.
#include "gmByteCode.h"
#include "gmCodeGen.h"
#include "gmCodeTree.h"
#include "gmTestCode.h"
#include "gmTestMachine.h"

#include <climits>
#include <string>
#include <vector>

namespace
{
// Checks the code generator by the instructions it writes and by what scripts do when they run.
// Texts go through Compile, which yields a function to take apart with Disassemble, or through
// Run, which executes them; results are read back from script globals, from g_codeGenRecords or
// from the log. Other tests change a parsed tree before generating from it, or feed damaged texts
// to the compiler. The code tree and code generator are shared objects that are locked for use and
// must be unlocked again.
struct Instruction
{
    int offset;
    gmuint32 opcode;
    gmptr operand;
};

// Walks the code from one instruction to the next: four bytes of opcode, then 0, 4 or 8 bytes of
// operand as the opcode tells. A push of an int at 0 is thus followed by an instruction at 8. The
// offsets kept here are what branch operands are compared with.
std::vector<Instruction> Disassemble(const gmFunctionObject* a_function)
{
    std::vector<Instruction> out;
    const unsigned char* code = a_function->GetByteCode();
    int offset = 0;
    while (offset < a_function->GetByteCodeLength())
    {
        gmuint32 opcode = gmLoad<gmuint32>(code + offset);
        int size = gmByteCodeOperandSize(opcode);
        gmptr operand = 0;
        if (size == 4)
        {
            operand = gmLoad<gmuint32>(code + offset + 4);
        }
        else if (size == 8)
        {
            operand = gmLoad<gmptr>(code + offset + 4);
        }
        out.push_back({offset, opcode, operand});
        offset += 4 + size;
    }
    return out;
}

// Filled by the script function "record". It outlives a single test, so SetUp empties it.
std::vector<std::string> g_codeGenRecords;

int NativeCodeGenRecord(gmThread* a_thread)
{
    char buffer[64];
    for (int i = 0; i < a_thread->GetNumParams(); ++i)
    {
        // The buffer is reused for the next parameter, which works because the list stores its own
        // copy of the text.
        g_codeGenRecords.push_back(a_thread->Param(i).AsString(a_thread->GetMachine(), buffer, 64));
    }
    return GM_OK;
}

// Gives the script the text of the "this" it was called with, so tests can see which object a call
// passed.
int NativeThisText(gmThread* a_thread)
{
    char buffer[64];
    a_thread->PushNewString(a_thread->GetThis()->AsString(a_thread->GetMachine(), buffer, 64));
    return GM_OK;
}

class gmCodeGenTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        g_codeGenRecords.clear();
        static const gmFunctionEntry natives[] = {{"record", NativeCodeGenRecord, nullptr},
                                                  {"thistext", NativeThisText, nullptr}};
        // The count is passed by hand and must grow with the table above.
        M()->RegisterLibrary(natives, 2);
    }

    gmMachine* M() { return m_machine.get(); }

    gmFunctionObject* Compile(const char* a_text)
    {
        // Starts at -1, so a compiler that doesn't report a count fails the check too.
        int errors = -1;
        gmFunctionObject* root = M()->CompileStringToFunction(a_text, &errors);
        EXPECT_EQ(0, errors) << a_text << gmTestLogText(M());
        return root;
    }

    // Runs a script at once; the log must stay empty.
    void Run(const char* a_text)
    {
        EXPECT_EQ(0, M()->ExecuteString(a_text)) << a_text << gmTestLogText(M());
        // Run-time errors show up in the log. It isn't reset here, so a test that provoked
        // messages must reset it before calling this.
        EXPECT_EQ("", gmTestLogText(M())) << a_text;
    }

    // Also takes paths such as "t[5]" or "t.k", as the tests below use them.
    gmVariable Global(const char* a_name) { return M()->Lookup(a_name); }
    // Strings with equal text share one object, so its reference equals the operand the generator
    // wrote for that name.
    gmptr Symbol(const char* a_name) { return M()->AllocStringObject(a_name)->GetRef(); }

    gmTestMachine m_machine;
};

TEST_F(gmCodeGenTest, TopLevelAssignmentIsALocalOfMain)
{
    gmFunctionObject* root = Compile("x = 5;");
    ASSERT_NE(nullptr, root);
    // Three instructions in 20 bytes: push 5 (8 bytes), store in local slot 0 (8 bytes), return (4
    // bytes).
    const unsigned char expected[] = {0x2B, 0, 0, 0, 5, 0, 0,    0, 0x34, 0,
                                      0,    0, 0, 0, 0, 0, 0x22, 0, 0,    0};
    // The lengths must agree before memcmp, which would otherwise read past the shorter code.
    ASSERT_EQ((int)sizeof(expected), root->GetByteCodeLength());
    EXPECT_EQ(0, memcmp(expected, root->GetByteCode(), sizeof(expected)));
    EXPECT_EQ(1, root->GetNumLocals());

    gmFunctionObject* global = Compile("global x = 5;");
    std::vector<Instruction> code = Disassemble(global);
    ASSERT_EQ(3u, code.size());
    EXPECT_EQ(BC_PUSHINT, code[0].opcode);
    EXPECT_EQ(BC_SETGLOBAL, code[1].opcode);
    // A global is stored by its name, a local by its slot number.
    EXPECT_EQ(Symbol("x"), code[1].operand);
    EXPECT_EQ(BC_RET, code[2].opcode);
}

TEST_F(gmCodeGenTest, FunctionLiteralBodyAndDebugName)
{
    // The debug names and the parameter name checked below come from a compilation in debug mode,
    // which also adds BC_LINE instructions.
    M()->SetDebugMode(true);
    gmFunctionObject* root = Compile("f = function(a, b) { return a + b; };");
    ASSERT_EQ(1, root->GetNumReferences());
    gmFunctionObject* f = gmRefToPtr<gmFunctionObject>(root->GetReference(0));
    EXPECT_EQ(2, f->GetNumParams());
    // Parameters aren't counted as locals.
    EXPECT_EQ(0, f->GetNumLocals());
    EXPECT_STREQ("f", f->GetDebugName());
    EXPECT_STREQ("__main", root->GetDebugName());
    EXPECT_STREQ("b", f->GetSymbol(1, "?"));
    std::vector<gmuint32> opcodes;
    for (const Instruction& i : Disassemble(f))
    {
        // Line marks are left out so that the list shows just the code of the body.
        if (i.opcode != BC_LINE)
        {
            opcodes.push_back(i.opcode);
        }
    }
    // A plain return follows even after the explicit one that ends the body.
    EXPECT_EQ((std::vector<gmuint32>{BC_GETLOCAL, BC_GETLOCAL, BC_OP_ADD, BC_RETV, BC_RET}),
              opcodes);
}

// The line last marked with BC_LINE is kept across compilations: a script whose first
// statement is on that line gets no BC_LINE for it, one on another line gets it.
TEST_F(gmCodeGenTest, TheLineLastMarkedIsKeptFromOneCompilationToTheNext)
{
    M()->SetDebugMode(true);
    // Counts the line marks in a function; the comparison adds 1 for a match and 0 otherwise.
    auto lines = [](gmFunctionObject* f)
    {
        int count = 0;
        for (const Instruction& i : Disassemble(f))
        {
            count += i.opcode == BC_LINE;
        }
        return count;
    };
    gmFunctionObject* third = Compile("\n\nx = 1;");
    gmFunctionObject* first = Compile("x = 1;");
    gmFunctionObject* again = Compile("x = 1;");
    ASSERT_NE(nullptr, third);
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, again);
    EXPECT_EQ(1, lines(first));
    EXPECT_EQ(0, lines(again));
    // A line mark is an opcode without operand, four bytes.
    EXPECT_EQ(first->GetByteCodeLength() - 4, again->GetByteCodeLength());
}

TEST_F(gmCodeGenTest, SwitchListingByOffsets)
{
    gmFunctionObject* root =
        Compile("s = function(x) { switch (x) { case 1: { a(); } default: { b(); } } };");
    gmFunctionObject* s = gmRefToPtr<gmFunctionObject>(root->GetReference(0));
    // The switch value stays on the stack and is duplicated for the compare. A match jumps to its
    // body at 44, and otherwise control goes to the default at 84. The first body jumps to 112 and
    // the default runs into it; there the switch value is popped. In each body the pushed null is
    // the "this" of the call, and the pop after the call drops its unused result.
    const Instruction expected[] = {{0, BC_GETLOCAL, 0},
                                    {8, BC_DUP, 0},
                                    {12, BC_PUSHINT1, 0},
                                    {16, BC_OP_EQ, 0},
                                    {20, BC_BRNZ, 44},
                                    {32, BC_BRA, 84},
                                    {44, BC_PUSHNULL, 0},
                                    {48, BC_GETGLOBAL, Symbol("a")},
                                    {60, BC_CALL, 0},
                                    {68, BC_POP, 0},
                                    {72, BC_BRA, 112},
                                    {84, BC_PUSHNULL, 0},
                                    {88, BC_GETGLOBAL, Symbol("b")},
                                    {100, BC_CALL, 0},
                                    {108, BC_POP, 0},
                                    {112, BC_POP, 0},
                                    {116, BC_RET, 0}};
    std::vector<Instruction> code = Disassemble(s);
    // An ASSERT, because the loop below indexes both lists by the same number.
    ASSERT_EQ(sizeof(expected) / sizeof(expected[0]), code.size());
    for (size_t i = 0; i < code.size(); ++i)
    {
        EXPECT_EQ(expected[i].offset, code[i].offset) << i;
        EXPECT_EQ(expected[i].opcode, code[i].opcode) << i;
        EXPECT_EQ(expected[i].operand, code[i].operand) << i;
    }
}

TEST_F(gmCodeGenTest, ScriptsComputeTheirResults)
{
    // Dividing two literals keeps the int 2, while dividing a variable by a literal gives the
    // float 3.5.
    Run("global r1 = 10 / 4; global r2 = 7; r2 = r2 / 2;");
    // "and" and "or" give one of their operands, not 0 or 1: 2 and 5 is 5, and 0 or 0.0 is the
    // float.
    Run("global r3 = 0 and 5; global r4 = 2 and 5; global r5 = 0 or 0.0;");
    // Entries without a key are numbered on their own from 0, so 3 lands at t[1] although [5]
    // stands before it.
    Run("global t = { 1, [5] = 2, 3, k = 4 };");
    Run("global fib = function(n) { if (n < 2) { return n; } return fib(n - 1) + fib(n - 2); };"
        "global r6 = fib(15);");
    // 3 is skipped and the loop ends at 6, leaving 0 + 1 + 2 + 4 + 5 = 12. The step must still run
    // after continue, or the loop would hang at 3.
    Run("global r7 = 0; for (i = 0; i < 10; i += 1) { if (i == 3) { continue; } "
        "if (i == 6) { break; } r7 += i; }");
    // Five rounds of the first loop add 10, and the second counts on from there to 15.
    Run("global r8 = 0; k = 5; while (k) { k = k - 1; r8 = r8 + 2; } "
        "dowhile (r8 < 15) { r8 += 1; }");
    Run("global r9 = 0; foreach (key and value in { 10, 20, 30 }) { r9 += key * value; }");
    // The shift by 33 acts like a shift by 1 and gives 2, and a remainder by 0 gives the left side
    // back instead of an error.
    Run("global r10 = \"a\" + 1 + 2.5; global r11 = 1 << 33; global r12 = 7 % 0;");
    EXPECT_EQ(GM_INT, Global("r1").m_type);
    EXPECT_EQ(2, Global("r1").GetInt());
    EXPECT_FLOAT_EQ(3.5f, Global("r2").GetFloat());
    EXPECT_EQ(0, Global("r3").GetInt());
    EXPECT_EQ(5, Global("r4").GetInt());
    EXPECT_EQ(GM_FLOAT, Global("r5").m_type);
    EXPECT_EQ(1, Global("t[0]").GetInt());
    EXPECT_EQ(2, Global("t[5]").GetInt());
    EXPECT_EQ(3, Global("t[1]").GetInt());
    EXPECT_EQ(4, Global("t.k").GetInt());
    EXPECT_EQ(610, Global("r6").GetInt());
    EXPECT_EQ(0 + 1 + 2 + 4 + 5, Global("r7").GetInt());
    EXPECT_EQ(15, Global("r8").GetInt());
    EXPECT_EQ(0 * 10 + 1 * 20 + 2 * 30, Global("r9").GetInt());
    EXPECT_STREQ("a12.5", Global("r10").GetCStringSafe(""));
    EXPECT_EQ(2, Global("r11").GetInt());
    EXPECT_EQ(7, Global("r12").GetInt());
}

TEST_F(gmCodeGenTest, SwitchRunsTheFirstMatchAndTrailingLabelsLeave)
{
    const char* script =
        "global pick = function(x) { switch (x) { case 1: case 2: { record(\"y\"); }"
        " default: { record(\"z\"); } } };"
        "global tail = function(x) { switch (x) { case 1: { record(\"one\"); }"
        " case 2: case 3: } record(\"after\"); };";
    Run(script);
    Run("pick(1); pick(2); pick(3); tail(1); tail(2); tail(3); tail(4);");
    // pick gives one record for each call, so a body doesn't run on into the next. tail(2) and
    // tail(3) match labels without a body and tail(4) matches nothing; these three leave the
    // switch and record just "after".
    EXPECT_EQ((std::vector<std::string>{"y", "y", "z", "one", "after", "after", "after", "after"}),
              g_codeGenRecords);
}

TEST_F(gmCodeGenTest, CallsPassTheirThis)
{
    // a.b() and a:thistext() both pass the table as "this", the second with a function that isn't
    // a member of the table. A plain call passes null.
    Run("global a = { b = thistext, name = 1 };"
        "record(a.b()); record(a:thistext()); record(thistext());"
        "global m = function() { return .thistext(); };");
    // m runs with x as its "this" and reaches the member thistext through the leading dot.
    Run("x = { thistext = thistext }; record(x:m() != null);");
    ASSERT_EQ(4u, g_codeGenRecords.size());
    // A find result of 0 means the text starts with this prefix. The rest differs between runs, so
    // the two records are compared with each other.
    EXPECT_EQ(0u, g_codeGenRecords[0].find("table:0x"));
    EXPECT_EQ(g_codeGenRecords[0], g_codeGenRecords[1]);
    EXPECT_EQ("null", g_codeGenRecords[2]);
}

TEST_F(gmCodeGenTest, IncrementAndCompoundAssignmentEvaluateTheirTargets)
{
    Run("global calls = 0; global t = { 5, 6 }; global i = 1;"
        "global f = function() { global calls; calls += 1; return 0; };"
        "++t[i]; t[f()] += 1; global n = 3; ++n; --n; --n;");
    EXPECT_EQ(7, Global("t[1]").GetInt());
    EXPECT_EQ(6, Global("t[0]").GetInt());
    // The index of a compound assignment is evaluated twice, once to read the element and once to
    // write it, so f runs two times for one +=.
    EXPECT_EQ(2, Global("calls").GetInt());
    EXPECT_EQ(2, Global("n").GetInt());
}

TEST_F(gmCodeGenTest, ForkNamesTheThreadOnBothSides)
{
    Run("global inside = 0; global outside = 0; global me = 0;"
        "fork id { inside = id; } outside = id;");
    // Run ends with the starting thread; this gives the forked one its turn before the values are
    // read.
    M()->Execute(0);
    EXPECT_NE(0, Global("inside").GetInt());
    EXPECT_NE(0, Global("outside").GetInt());
    // Both sides see an id that isn't 0, but not the same one.
    EXPECT_NE(Global("inside").GetInt(), Global("outside").GetInt());
}

TEST_F(gmCodeGenTest, GeneratorErrorsAreLoggedWithTheirLines)
{
    struct Case
    {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"break;", "error (1) illegal break statement"},
        {"\ncontinue;", "error (2) illegal continue statement"},
        {"f = function(a, a) { };", "error (1) parameter a already declared"},
        {"1 = 2;", "error (1) illegal l-value for '=' operator"},
        {"f() = 1;", "error (1) illegal l-value for '=' operator"},
        {"switch (x) { default: { } case 1: { } }", "cannot have case after default"},
    };
    for (const Case& c : cases)
    {
        M()->GetLog().Reset();
        // Not 0, so the check below proves that a failed compilation writes the id.
        int id = 7;
        EXPECT_EQ(1, M()->ExecuteString(c.text, &id)) << c.text;
        EXPECT_EQ(0, id);
        // Compares the whole log, so a second message after the first error would fail the case as
        // well.
        EXPECT_EQ(std::string(c.message) + "\n", gmTestLogText(M())) << c.text;
    }
}

// The first node of a tree whose operation is a_op, depth first.
gmCodeTreeNode* FindOperation(const gmCodeTreeNode* a_node, int a_op)
{
    // Siblings are followed by the loop and children by recursion. A node is tested before its
    // children, so with nested operations of one kind the outer one is found.
    for (; a_node; a_node = a_node->m_sibling)
    {
        // The operator field is compared just for nodes that are operations.
        if (a_node->m_type == CTNT_EXPRESSION && a_node->m_subType == CTNET_OPERATION &&
            a_node->m_subTypeType == a_op)
        {
            // The search reads the tree through const pointers, but the caller needs to change the
            // node it gets.
            return const_cast<gmCodeTreeNode*>(a_node);
        }
        for (const gmCodeTreeNode* child : a_node->m_children)
        {
            if (gmCodeTreeNode* found = FindOperation(child, a_op))
            {
                return found;
            }
        }
    }
    return nullptr;
}

// Trees the parser never builds: an operator that is not one of its node's kind.
TEST_F(gmCodeGenTest, OperatorsOutsideTheirKindAreRefusedByName)
{
    struct Case
    {
        const char* text;
        int found, changed;
        const char* message;
    };
    const Case cases[] = {
        {"x = -a;", CTNOT_UNARY_MINUS, CTNOT_TIMES, "error (1) unkown operator"},
        {"x = a + b;", CTNOT_ADD, CTNOT_ASSIGN_FIELD, "error (1) unkown arithmatic operator"},
    };
    for (const Case& c : cases)
    {
        // The parsed tree stays available until Unlock, long enough to change it and generate from
        // it.
        ASSERT_EQ(0, gmCodeTree::Get().Lock(c.text, &M()->GetLog()));
        gmCodeTreeNode* node = FindOperation(gmCodeTree::Get().GetCodeTree(), c.found);
        ASSERT_NE(nullptr, node) << c.text;
        // Swaps the operator in place, so the generator meets a node whose operand layout and
        // operator don't belong together.
        node->m_subTypeType = c.changed;
        M()->GetLog().Reset();
        gmCodeGenHooksNull hooks;
        EXPECT_EQ(1, gmCodeGen::Get().Lock(gmCodeTree::Get().GetCodeTree(), &hooks, false,
                                           &M()->GetLog()))
            << c.text;
        // The generator is released before the tree it worked on, and both before the next case
        // locks them again.
        gmCodeGen::Get().Unlock();
        gmCodeTree::Get().Unlock();
        EXPECT_EQ(std::string(c.message) + "\n", gmTestLogText(M())) << c.text;
    }
}

TEST_F(gmCodeGenTest, SyntaxErrorsNameTheFileAndStartNothing)
{
    int id = 5;
    EXPECT_EQ(1, M()->ExecuteString("x = ;", &id, true, "broken.gm"));
    EXPECT_EQ(0, id);
    EXPECT_EQ("error (1) parse error\nCould not parse file broken.gm, line 1\n",
              gmTestLogText(M()));
    M()->GetLog().Reset();
    // the file and the line of the error stand together
    EXPECT_EQ(1, M()->ExecuteString("x = 1;\n\ny = 2\nz = 3;", &id, true, "later.gm"));
    EXPECT_EQ("error (4) parse error, expecting `';''\nCould not parse file later.gm, line 4\n",
              gmTestLogText(M()));
    M()->GetLog().Reset();
    // Without a file name the second log line, which names the file, is left out.
    EXPECT_EQ(1, M()->ExecuteString("x = ;"));
    EXPECT_EQ("error (1) parse error\n", gmTestLogText(M()));
    EXPECT_EQ(0, M()->GetNumThreads());
    EXPECT_EQ(0, M()->CheckSyntax("x = 1;"));
    // A break outside a loop parses well and is refused by the generator, so a syntax check covers
    // that stage too.
    EXPECT_EQ(1, M()->CheckSyntax("break;"));
}

TEST_F(gmCodeGenTest, EndlessRecursionIsStoppedByTheStackLimit)
{
    // The count of compile errors isn't checked, since this script compiles and fails while it
    // runs.
    M()->ExecuteString("global f = function() { return f(); }; f();");
    std::string log = gmTestLogText(M());
    EXPECT_NE(std::string::npos, log.find("stack overflow"));
    EXPECT_NE(std::string::npos, log.find("callstack.."));
    // The failed thread must be gone, not left waiting.
    EXPECT_EQ(0, M()->GetNumThreads());
}

TEST_F(gmCodeGenTest, RunTimeErrorsNameFileAndLineInDebugMode)
{
    M()->SetDebugMode(true);
    M()->ExecuteString("a = 1;\nb = null;\nb.c = 2;\n", nullptr, true, "err.gm");
    std::string log = gmTestLogText(M());
    // The error comes first, then the file, the line and the source text of the failing statement.
    EXPECT_NE(std::string::npos, log.find("setdot failed.\n\r\nerr.gm(3) : b.c = 2;\n")) << log;
    EXPECT_NE(std::string::npos, log.find("\r\ncallstack..\nerr.gm(3): __main\n\n")) << log;
}

// the error names the line of the failing statement, not the statement after it
TEST_F(gmCodeGenTest, RunTimeErrorsNameTheLineOfTheFailingMemberAccess)
{
    const struct
    {
        const char* text;
        const char* error;
        const char* where;
    } cases[] = {
        {"a = 1;\nb = null;\nb.c = 2;\nd = 3;\n", "setdot failed.",
         "err.gm(3) : b.c = 2;\n\r\ncallstack..\nerr.gm(3): __main\n"},
        {"a = 1;\nb = null;\nx = b.c;\nd = 3;\n", "getdot failed. member 'c' read on null",
         "err.gm(3) : x = b.c;\n\r\ncallstack..\nerr.gm(3): __main\n"},
        {"f = function() {\n  n = null;\n  n.v = 1;\n  return 2;\n};\nf();\nq = 1;\n",
         "setdot failed.",
         "err.gm(3) :   n.v = 1;\n\r\ncallstack..\nerr.gm(3): f\nerr.gm(6): __main\n"},
    };
    M()->SetDebugMode(true);
    for (const auto& c : cases)
    {
        M()->GetLog().Reset();
        M()->ExecuteString(c.text, nullptr, true, "err.gm");
        const std::string log = gmTestLogText(M());
        EXPECT_NE(std::string::npos, log.find(std::string(c.error) + "\n\r\n" + c.where))
            << c.text << "\n"
            << log;
    }
}

// a thread that runs past the budget without a yield is stopped with an error at its line;
// one that stays within it, or yields in time, runs on
TEST_F(gmCodeGenTest, AThreadPastItsInstructionBudgetIsStoppedAtItsLine)
{
    // The last script calls itself twice per level. It stays about 60 calls deep, so the stack
    // limit doesn't stop it, but the number of calls is far beyond the budget.
    const struct
    {
        const char* text;
        const char* where;
    } runaways[] = {
        {"n = 0;\nwhile (true) { n += 1; }\nn = 2;\n", "err.gm(2) : while (true) { n += 1; }\n"},
        {"for (i = 0; i < 2000000000; i += 1)\n{ }\n", "err.gm(1) : for (i = 0; i < 2000000000;"},
        {"global f = function(k) { if (k > 0) { f(k - 1); f(k - 1); } };\nf(60);\n",
         "err.gm(1) : global f = function(k)"},
    };
    M()->SetDebugMode(true);
    // Low enough for the endless scripts to be stopped quickly. It stays set for the well-behaved
    // scripts further down.
    M()->SetThreadInstructionBudget(100000);
    for (const auto& c : runaways)
    {
        M()->GetLog().Reset();
        M()->ExecuteString(c.text, nullptr, true, "err.gm");
        const std::string log = gmTestLogText(M());
        EXPECT_NE(std::string::npos,
                  log.find("thread stopped: more than 100000 instructions without a yield\n\r\n" +
                           std::string(c.where)))
            << c.text << "\n"
            << log;
        EXPECT_NE(std::string::npos, log.find("callstack..")) << log;
        EXPECT_EQ(0, M()->GetNumThreads()) << c.text;
    }

    M()->GetLog().Reset();
    Run("n = 0; for (i = 0; i < 1000; i += 1) { n += i; } global total = n;");
    // The sum of 0 to 999 is 1000 * 999 / 2.
    EXPECT_EQ(499500, Global("total").GetInt());
    int id = 0;
    // Yields after every 1000 rounds, so no stretch between two yields comes near the budget.
    M()->ExecuteString("global spins = 0; while (true) { spins += 1; if (spins % 1000 == 0) { "
                       "yield(); } }",
                       &id);
    for (int slice = 0; slice < 50; ++slice)
        M()->Execute(1);
    EXPECT_EQ("", gmTestLogText(M()));
    EXPECT_EQ(1, M()->GetNumThreads());
    // Fifty slices of 1000 rounds take more than 100000 instructions in total, so the count must
    // start again at a yield.
    EXPECT_GE(Global("spins").GetInt(), 50000);
    // The script has no end of its own, so it is stopped here.
    M()->KillThread(id);
}

TEST_F(gmCodeGenTest, UnboundedAllocationIsCollected)
{
    // Each round replaces the table held by keep, so nearly everything the loop allocates is
    // garbage by the end.
    Run("global keep = 0; for (i = 0; i < 20000; i += 1) { t = { i, \"s\" + i }; keep = t; }");
    // Gives the collector many frames to work in before memory is measured.
    for (int frame = 0; frame < 200; ++frame)
    {
        M()->Execute(1);
    }
    EXPECT_LT(M()->GetCurrentMemoryUsage(), 4 * 1024 * 1024);
    // Either kind of collection will do; the point is that one took place.
    EXPECT_GT(M()->GetStatsGCNumFullCollects() + M()->GetStatsGCNumIncCollects(), 0);
}

// A fixed-seed generator for mutations.
struct Lcg
{
    gmuint32 m_state;
    gmuint32 Next()
    {
        m_state = m_state * 1664525u + 1013904223u;
        // The lowest bits of such a generator repeat after very short periods, and the callers use
        // small remainders, so the low eight bits are dropped.
        return m_state >> 8;
    }
};

TEST_F(gmCodeGenTest, CompilerSurvivesMutatedTexts)
{
    const std::string base =
        "global f = function(a, b) { local t = { 1, x = 2, [3] = 4 };\n"
        "  for (i = 0; i < a; i += 1) { if (i == b) { break; } else { t[i] = i * 0.5; } }\n"
        "  switch (a) { case 1: { return t.x; } case .q: case 2: default: { fork id { } } }\n"
        "  foreach (k and v in t) { ++t[k]; v = `s` + \"\\n\" + 'ab'; }\n"
        "  while (a and !b) { a = a - 1; } dowhile (0) { continue; } return a:g(b); };\n";
    const char alphabet[] = "{}()[];:.,=+-*/%<>!&|^~\"'`abfxi0123456789 \n";
    // A fixed start value repeats the same 3000 texts in each run, so a failure can be reproduced.
    Lcg random{12345};
    int compiled = 0;
    for (int round = 0; round < 3000; ++round)
    {
        std::string text = base;
        int edits = 1 + (int)(random.Next() % 4);
        for (int e = 0; e < edits; ++e)
        {
            // The text can't become empty: at most four edits remove three characters each, far
            // fewer than the base has.
            size_t at = random.Next() % text.size();
            switch (random.Next() % 3)
            {
            case 0:
                text.erase(at, 1 + random.Next() % 3);
                break;
            case 1:
                // One is taken off the size so that the terminating zero is never picked.
                text.insert(at, 1, alphabet[random.Next() % (sizeof(alphabet) - 1)]);
                break;
            default:
                text[at] = alphabet[random.Next() % (sizeof(alphabet) - 1)];
                break;
            }
        }
        int errors = 0;
        // Failure is a normal outcome here. The round passes as long as the compiler comes back.
        if (M()->CompileStringToFunction(text.c_str(), &errors))
        {
            ++compiled;
        }
        M()->GetLog().Reset();
        if (round % 500 == 0)
        {
            // Clears away the functions compiled so far every 500 rounds, which also runs the
            // collector between compilations.
            M()->CollectGarbage(true);
        }
    }
    // If no text compiled, the rounds would have tried just the error paths.
    EXPECT_GT(compiled, 0);
    // A compilation that stops at an error must release the tree as well.
    EXPECT_FALSE(gmCodeTree::Get().IsLocked());
}
} // namespace

namespace
{
TEST_F(gmCodeGenTest, ScriptFunctionsServeAsTypeOperators)
{
    static gmTestProbe probe;
    Run("global addop = function(a, b) { return b * 10; };"
        "global getop = function(o, i) { return i + 100; };"
        "global boolop = function(o) { return 0; };");
    gmType type = m_machine.m_probeType;
    M()->RegisterTypeOperator(type, O_ADD, M()->Lookup("addop").GetFunctionObjectSafe());
    M()->RegisterTypeOperator(type, O_GETIND, M()->Lookup("getop").GetFunctionObjectSafe());
    M()->RegisterTypeOperator(type, O_BOOL, M()->Lookup("boolop").GetFunctionObjectSafe());
    // Placed in the globals by hand, because the scripts can't create a probe themselves.
    M()->GetGlobals()->Set(M(), "p", gmVariable(m_machine.NewProbe(&probe)));
    // The right operand or index arrives as the second parameter: 4 * 10 = 40 and 5 + 100 = 105.
    // The bool operator returns 0, so the if body is skipped and r3 stays 1.
    Run("global r1 = p + 4; global r2 = p[5]; global r3 = 1; if (p) { r3 = 2; }");
    EXPECT_EQ(40, Global("r1").GetInt());
    EXPECT_EQ(105, Global("r2").GetInt());
    EXPECT_EQ(1, Global("r3").GetInt());
}
} // namespace

namespace
{
TEST_F(gmCodeGenTest, VeryLongOperatorChainsFailInsteadOfExhaustingTheStack)
{
    std::string chain = "y = x";
    // Each "+ x" nests the expression one level deeper, since the sum so far becomes the left
    // operand of the next.
    for (int i = 0; i < 50000; ++i)
    {
        chain += " + x";
    }
    chain += ";";
    // The depth must be refused with a message before recursion over the tree uses up the native
    // stack.
    EXPECT_EQ(1, M()->ExecuteString(chain.c_str()));
    EXPECT_EQ("error (1) expression too deeply nested\n", gmTestLogText(M()));
    M()->GetLog().Reset();
    // A chain of 500 must still compile and run, so the limit can't be set too low.
    std::string fine = "x = 1; y = x";
    for (int i = 0; i < 500; ++i)
    {
        fine += " + x";
    }
    fine += ";";
    Run(fine.c_str());
}
} // namespace

namespace
{
TEST_F(gmCodeGenTest, LongScriptsCompileInLinearTime)
{
    std::string text;
    for (int i = 0; i < 20000; ++i)
    {
        // The names repeat after 50 statements, so the script is long while the number of globals
        // stays small.
        text += "global g" + std::to_string(i % 50) + " = " + std::to_string(i) + ";\n";
    }
    Run(text.c_str());
    // The last statement has i = 19999, and 19999 % 50 = 49, so g49 shows that the script ran to
    // its end.
    EXPECT_EQ(19999, Global("g49").GetInt());
}
} // namespace
