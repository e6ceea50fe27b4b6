// Operators through the interpreter: typed results, wrapping, masking, text order.
#include "gmTestCode.h"
#include "gmTestMachine.h"

#include <climits>
#include <cmath>
#include <string>

namespace
{
// Runs operators in the interpreter and checks the type as well as the value that comes back.
// Operands mostly go in through globals of the fixture's machine, a short piece of byte code or a
// script applies the operator, and the result is returned by the run or read from the global r.
// Googletest makes a fresh fixture for each test, so globals and log text do not carry over
// between tests, but within one test they stay until overwritten or reset. Run-time errors are
// looked for in the machine's log.
class gmOperatorTest : public ::testing::Test
{
  protected:
    gmVariable Str(const char* a_text) { return gmVariable(m_machine->AllocStringObject(a_text)); }

    // Evaluates "a op b" (or "op a") with a and b read from globals.
    gmVariable Eval(const gmVariable& a_a, gmByteCode a_op, const gmVariable& a_b = gmVariable())
    {
        gmMachine* m = m_machine.get();
        m->GetGlobals()->Set(m, "a", a_a);
        // Set for unary operators too, where it is null by default, so no b from an earlier call
        // in the same test remains.
        m->GetGlobals()->Set(m, "b", a_b);
        gmTestCode code(m);
        code.Name(BC_GETGLOBAL, "a");
        // A unary operator has to be listed here; otherwise b is pushed on top of a and the
        // operator meets b instead.
        bool unary = a_op == BC_OP_NEG || a_op == BC_OP_POS || a_op == BC_OP_NOT ||
                     a_op == BC_BIT_INV || a_op == BC_OP_INC || a_op == BC_OP_DEC;
        if (!unary)
        {
            code.Name(BC_GETGLOBAL, "b");
        }
        code.Op(a_op).Op(BC_RETV);
        return gmTestRun(m, code.Build());
    }

    std::string Text(const gmVariable& a_value)
    {
        char buffer[64];
        // The text may lie in the local buffer; returning a std::string copies it before the
        // buffer goes out of scope.
        return a_value.AsString(m_machine.get(), buffer, sizeof(buffer));
    }

    gmTestMachine m_machine;
};

struct IntCase
{
    int a;
    gmByteCode op;
    int b;
    int expected;
};

TEST_F(gmOperatorTest, IntArithmeticWrapsAndShiftsAreMasked)
{
    // A remainder by 0 gives the left side back, and INT_MIN by -1 gives 0, two cases C++ leaves
    // undefined. Shift counts use their low 5 bits: 33 becomes 1, so 1 turns into 2, and -1
    // becomes 31, so 1 turns into INT_MIN. Right shifts keep the sign. 65536 * 65536 is 2^32,
    // which wraps to 0.
    const IntCase cases[] = {
        {7, BC_OP_REM, 0, 7},
        {-7, BC_OP_REM, 2, -1},
        {INT_MIN, BC_OP_REM, -1, 0},
        {1, BC_BIT_SHL, 33, 2},
        {-8, BC_BIT_SHR, 1, -4},
        {-1, BC_BIT_SHR, 31, -1},
        {1, BC_BIT_SHL, -1, INT_MIN},
        {INT_MAX, BC_OP_ADD, 1, INT_MIN},
        {INT_MIN, BC_OP_SUB, 1, INT_MAX},
        {65536, BC_OP_MUL, 65536, 0},
        {6, BC_BIT_AND, 3, 2},
        {6, BC_BIT_OR, 3, 7},
        {6, BC_BIT_XOR, 3, 5},
        {3, BC_OP_LT, 4, 1},
        {-3, BC_OP_GTE, 4, 0},
        {5, BC_OP_EQ, 5, 1},
        {5, BC_OP_NEQ, 5, 0},
    };
    for (const IntCase& c : cases)
    {
        gmVariable result = Eval(gmVariable(c.a), c.op, gmVariable(c.b));
        EXPECT_EQ(GM_INT, result.m_type) << c.a << " op " << c.op << " " << c.b;
        EXPECT_EQ(c.expected, result.GetInt()) << c.a << " op " << c.op << " " << c.b;
    }
    // The positive counterpart of INT_MIN does not fit an int, so negation wraps back to INT_MIN.
    EXPECT_EQ(INT_MIN, Eval(gmVariable(INT_MIN), BC_OP_NEG).GetInt());
    EXPECT_EQ(INT_MIN, Eval(gmVariable(INT_MAX), BC_OP_INC).GetInt());
    EXPECT_EQ(~5, Eval(gmVariable(5), BC_BIT_INV).GetInt());
    EXPECT_EQ(1, Eval(gmVariable(0), BC_OP_NOT).GetInt());
}

struct ConstantCase
{
    gmVariable a;
    gmByteCode push; // BC_PUSHINT, BC_PUSHINT0 or BC_PUSHINT1
    // Emitted only with BC_PUSHINT, but the variable side of the comparison reads it in every
    // case, so it must be 0 with BC_PUSHINT0 and 1 with BC_PUSHINT1.
    int b;
    gmByteCode op;
};

// An int constant pushed right before an operator gives what the same int read from a
// variable gives: type, value and wrapping, also when the left side is no int.
TEST_F(gmOperatorTest, IntConstantOperandsGiveWhatAnIntVariableGives)
{
    // No results are listed, because each case is run both ways and the two are compared. The rows
    // cover wrapping, remainders by 0 and -1, and left sides that are float, null or string.
    const ConstantCase cases[] = {
        {gmVariable(INT_MAX), BC_PUSHINT1, 1, BC_OP_ADD},
        {gmVariable(INT_MIN), BC_PUSHINT1, 1, BC_OP_SUB},
        {gmVariable(65536), BC_PUSHINT, 65536, BC_OP_MUL},
        {gmVariable(7), BC_PUSHINT0, 0, BC_OP_REM},
        {gmVariable(INT_MIN), BC_PUSHINT, -1, BC_OP_REM},
        {gmVariable(-7), BC_PUSHINT, 2, BC_OP_REM},
        {gmVariable(6), BC_PUSHINT, 3, BC_BIT_AND},
        {gmVariable(6), BC_PUSHINT, 3, BC_BIT_OR},
        {gmVariable(3), BC_PUSHINT, 4, BC_OP_LT},
        {gmVariable(4), BC_PUSHINT, 4, BC_OP_GT},
        {gmVariable(4), BC_PUSHINT, 4, BC_OP_LTE},
        {gmVariable(-3), BC_PUSHINT, 4, BC_OP_GTE},
        {gmVariable(5), BC_PUSHINT, 5, BC_OP_EQ},
        {gmVariable(5), BC_PUSHINT0, 0, BC_OP_NEQ},
        {gmVariable(7), BC_PUSHINT, 2, BC_OP_DIV},
        {gmVariable(2.5f), BC_PUSHINT1, 1, BC_OP_ADD},
        {gmVariable(2.5f), BC_PUSHINT, 3, BC_OP_LT},
        {gmVariable(), BC_PUSHINT1, 1, BC_OP_ADD},
        {Str("hp "), BC_PUSHINT, 42, BC_OP_ADD},
        {Str("b"), BC_PUSHINT1, 1, BC_OP_LT},
    };
    gmMachine* m = m_machine.get();
    for (const ConstantCase& c : cases)
    {
        m->GetGlobals()->Set(m, "a", c.a);
        gmTestCode code(m);
        code.Name(BC_GETGLOBAL, "a");
        if (c.push == BC_PUSHINT)
        {
            code.Op(BC_PUSHINT, c.b);
        }
        else
        {
            code.Op(c.push);
        }
        code.Op(c.op).Op(BC_RETV);
        gmVariable constant = gmTestRun(m, code.Build());
        gmVariable variable = Eval(c.a, c.op, gmVariable(c.b));
        EXPECT_EQ(variable.m_type, constant.m_type) << Text(c.a) << " op " << c.op << " " << c.b;
        // Comparing as text lets one check serve int, float, string and null results alike.
        EXPECT_EQ(Text(variable), Text(constant)) << Text(c.a) << " op " << c.op << " " << c.b;
    }
}

// A comparison with a constant that a branch tests branches as the pushed result would; the
// same code cut off after the operator still runs it, then returns null at the end.
TEST_F(gmOperatorTest, ComparisonWithAConstantBranchesAndCodeEndingAfterItReturnsNull)
{
    gmMachine* m = m_machine.get();
    struct BranchCase
    {
        int a;
        gmByteCode op;
        gmByteCode branch;
        int expected;
    };
    // The expected value tells which way the branch went: 10 is the fall-through, 20 the target.
    // For 3 < 4 the operator gives 1, so BC_BRZ falls through to 10 and BC_BRNZ jumps to 20.
    const BranchCase cases[] = {
        {3, BC_OP_LT, BC_BRZ, 10},   {5, BC_OP_LT, BC_BRZ, 20}, {3, BC_OP_LT, BC_BRNZ, 20},
        {5, BC_OP_GTE, BC_BRNZ, 20}, {4, BC_OP_EQ, BC_BRZ, 10}, {4, BC_OP_NEQ, BC_BRNZ, 10},
    };
    for (const BranchCase& c : cases)
    {
        m->GetGlobals()->Set(m, "a", gmVariable(c.a));
        gmTestCode code(m);
        // GETGLOBAL a, PUSHINT 4, op, branch, PUSHINT 10, RETV, then the target: PUSHINT 20, RETV
        const int pointerOp = 4 + (int)sizeof(gmptr);
        // Jump targets are byte offsets from the start of the code. With an 8-byte gmptr the parts
        // are 12 + 8 + 4 + 12 + 8 + 4 = 48, where the second PUSHINT starts. Any instruction added
        // before it must be added to this sum.
        const int target = pointerOp + 8 + 4 + pointerOp + 8 + 4;
        code.Name(BC_GETGLOBAL, "a").Op(BC_PUSHINT, 4).Op(c.op).Jump(c.branch, target);
        code.Op(BC_PUSHINT, 10).Op(BC_RETV).Op(BC_PUSHINT, 20).Op(BC_RETV);
        gmVariable result = gmTestRun(m, code.Build());
        EXPECT_EQ(GM_INT, result.m_type) << c.a << " op " << c.op;
        EXPECT_EQ(c.expected, result.GetInt()) << c.a << " op " << c.op << " branch " << c.branch;
    }
    m->GetGlobals()->Set(m, "a", gmVariable(3));
    gmTestCode ended(m);
    // There is no BC_RETV here, so the comparison's result is left behind and the run returns null
    // instead of 0.
    ended.Name(BC_GETGLOBAL, "a").Op(BC_PUSHINT1).Op(BC_OP_LT);
    EXPECT_TRUE(gmTestRun(m, ended.Build()).IsNull());
}

TEST_F(gmOperatorTest, IntDivisionGivesAFloat)
{
    gmVariable half = Eval(gmVariable(7), BC_OP_DIV, gmVariable(2));
    EXPECT_EQ(GM_FLOAT, half.m_type);
    EXPECT_FLOAT_EQ(3.5f, half.GetFloat());
    // An exact quotient stays a float too: 6 / 3 is 2.0, not the int 2.
    gmVariable two = Eval(gmVariable(6), BC_OP_DIV, gmVariable(3));
    EXPECT_EQ(GM_FLOAT, two.m_type);
    EXPECT_FLOAT_EQ(2.0f, two.GetFloat());
    // Division by zero is no run-time error: 1 / 0 gives infinity and 0 / 0 gives NaN, as in float
    // arithmetic.
    EXPECT_TRUE(std::isinf(Eval(gmVariable(1), BC_OP_DIV, gmVariable(0)).GetFloat()));
    EXPECT_TRUE(std::isnan(Eval(gmVariable(0), BC_OP_DIV, gmVariable(0)).GetFloat()));
}

TEST_F(gmOperatorTest, MixedNumbersUseTheFloatOperators)
{
    gmVariable sum = Eval(gmVariable(1), BC_OP_ADD, gmVariable(2.5f));
    EXPECT_EQ(GM_FLOAT, sum.m_type);
    EXPECT_FLOAT_EQ(3.5f, sum.GetFloat());
    // Comparisons and logical not give an int 0 or 1 even when the operands are floats.
    gmVariable less = Eval(gmVariable(1), BC_OP_LT, gmVariable(1.5f));
    EXPECT_EQ(GM_INT, less.m_type);
    EXPECT_EQ(1, less.GetInt());
    EXPECT_EQ(1, Eval(gmVariable(1), BC_OP_EQ, gmVariable(1.0f)).GetInt());
    EXPECT_EQ(1, Eval(gmVariable(0.0f), BC_OP_NOT).GetInt());
    EXPECT_EQ(GM_INT, Eval(gmVariable(0.0f), BC_OP_NOT).m_type);
    EXPECT_FLOAT_EQ(1.0f, Eval(gmVariable(7.0f), BC_OP_REM, gmVariable(3.0f)).GetFloat());
    gmVariable nan(std::nanf(""));
    // Both operands are the same NaN, so equality must compare as floats do and not take a
    // shortcut for identical values.
    EXPECT_EQ(0, Eval(nan, BC_OP_EQ, nan).GetInt());
    EXPECT_EQ(1, Eval(nan, BC_OP_NEQ, nan).GetInt());
}

TEST_F(gmOperatorTest, StringsCompareAsTextAndJoinWithAnything)
{
    EXPECT_EQ(1, Eval(Str("abc"), BC_OP_LT, Str("abd")).GetInt());
    EXPECT_EQ(0, Eval(Str("b"), BC_OP_LT, Str("a")).GetInt());
    // Text order goes character by character, so "10" comes before "9" because '1' is less than
    // '9'.
    EXPECT_EQ(1, Eval(Str("10"), BC_OP_LT, Str("9")).GetInt());
    EXPECT_EQ("x12", Text(Eval(Str("x"), BC_OP_ADD, gmVariable(12))));
    EXPECT_EQ("12x", Text(Eval(gmVariable(12), BC_OP_ADD, Str("x"))));
    EXPECT_EQ("1.5x", Text(Eval(gmVariable(1.5f), BC_OP_ADD, Str("x"))));
    EXPECT_EQ("nullx", Text(Eval(gmVariable(), BC_OP_ADD, Str("x"))));
    // The int takes part as its text, so 5 equals "5".
    EXPECT_EQ(1, Eval(Str("5"), BC_OP_EQ, gmVariable(5)).GetInt());
    EXPECT_EQ(1, Eval(Str("a"), BC_OP_EQ, Str("a")).GetInt());
    EXPECT_EQ(1, Eval(Str("a"), BC_OP_NEQ, Str("b")).GetInt());
    EXPECT_EQ(0, Eval(Str(""), BC_OP_NOT).GetInt());
}

// A chain of joins with constants and locals is joined in one go: its text and identity are
// those of the same text made any other way, whatever the parts.
TEST_F(gmOperatorTest, ChainedJoinsGiveTheTextOfOneJoinAfterAnother)
{
    struct JoinCase
    {
        const char* script;
        std::string expected;
    };
    // Twenty one-character parts make a long chain out of a single expression.
    const std::string many = "0123456789abcdefghij";
    // The loops build two texts of 300 characters, so the joined result has 300 + 1 + 300 + 1 =
    // 602, more than short parts would ever need. The last case joins eight such texts into 2400.
    const std::string longText = std::string(300, 'x') + "7" + std::string(300, 'y') + "7";
    const JoinCase cases[] = {
        {"a = 7; f = 2.5; s = \"x\"; global r = \"<\" + a + s + f + \">\" + -a + \"|\";",
         "<7x2.5>-7|"},
        {"a = 7; global r = a + \"\" + a + a;", "777"},
        {"n = null; global r = \"x\" + 1 + n + \"y\";", "x1nully"},
        {"global r = \"0\" + 1 + 2 + 3 + 4 + 5 + 6 + 7 + 8 + 9 + \"a\" + \"b\" + \"c\" + \"d\""
         " + \"e\" + \"f\" + \"g\" + \"h\" + \"i\" + \"j\";",
         many},
        {"x = \"x\"; y = \"y\"; a = 7; p = \"\"; q = \"\"; for (i = 0; i < 300; i = i + 1)"
         " { p = p + x; q = q + y; } global r = p + a + q + a;",
         longText},
        {"x = \"x\"; p = \"\"; for (i = 0; i < 300; i = i + 1) { p = p + x; }"
         " global r = p + p + p + p + p + p + p + p;",
         std::string(2400, 'x')},
    };
    gmMachine* m = m_machine.get();
    for (const JoinCase& c : cases)
    {
        ASSERT_EQ(0, m->ExecuteString(c.script)) << c.script << gmTestLogText(m);
        gmVariable result = m->GetGlobals()->Get(m, "r");
        ASSERT_TRUE(result.IsString()) << c.script;
        EXPECT_EQ(c.expected, result.GetCStringSafe("")) << c.script;
        // Equal text must end up as the same string object, so the pointers are compared. A join
        // that built its own separate object would pass the text check above and fail here.
        EXPECT_EQ(m->AllocStringObject(c.expected.c_str()), result.GetStringObjectSafe())
            << c.script;
    }
}

// An int result stored at once into a local replaces whatever the local held, as the store
// of a pushed result would.
TEST_F(gmOperatorTest, IntResultStoredAtOnceReplacesTheLocalsOldValue)
{
    gmMachine* m = m_machine.get();
    // Before the int results arrive, the locals hold a table, a string, a float and null.
    // Afterwards t is 6, s is 25, f is -2 and n is 5 & 4 = 4.
    ASSERT_EQ(0, m->ExecuteString("a = 5; t = {}; s = \"x\"; f = 1.5;"
                                  " t = a + 1; s = a * a; f = a - 7; n = null; n = a & 4;"
                                  " global r = t + s + f + n;"))
        << gmTestLogText(m);
    // The sum is an int only if all four stores replaced the type as well: a leftover float would
    // make it a float, a leftover string would turn it into a join.
    EXPECT_EQ(GM_INT, m->GetGlobals()->Get(m, "r").m_type);
    EXPECT_EQ(6 + 25 - 2 + 4, m->GetGlobals()->Get(m, "r").GetIntSafe());
}

// A chain stops at a part the string join does not take; that part meets the usual operator.
TEST_F(gmOperatorTest, ChainedJoinWithATableStillFailsAtTheTable)
{
    gmMachine* m = m_machine.get();
    // ExecuteString returns 0 although the script fails while running, so the error has to be read
    // from the log. The message names string on the left because "a" + 1 has already been joined
    // when the table is reached.
    EXPECT_EQ(0, m->ExecuteString("t = {}; global r = \"a\" + 1 + t + \"b\";"));
    EXPECT_NE(std::string::npos,
              gmTestLogText(m).find("operator add undefined for type string and table"))
        << gmTestLogText(m);
}

// A string join replaced by the host is used for every join of a chain.
TEST_F(gmOperatorTest, ChainedJoinsUseAReplacedStringJoin)
{
    gmMachine* m = m_machine.get();
    ASSERT_TRUE(m->RegisterTypeOperator(GM_STRING, O_ADD, nullptr,
                                        [](gmThread*, gmVariable* a_operands) -> int
                                        {
                                            // The first operand's slot also receives the result.
                                            // Ignoring both inputs makes a call of the replacement
                                            // easy to tell from a built-in join, which would leave
                                            // text in r.
                                            a_operands[0].SetInt(1);
                                            return GM_OK;
                                        }));
    ASSERT_EQ(0, m->ExecuteString("a = 5; global r = \"x\" + a + \"y\";")) << gmTestLogText(m);
    // "x" + a gives 1, and 1 + "y" is a string join again
    EXPECT_EQ(1, m->GetGlobals()->Get(m, "r").GetIntSafe());
}

TEST_F(gmOperatorTest, ReferencesCompareByIdentity)
{
    gmMachine* m = m_machine.get();
    gmVariable t1(m->AllocTableObject());
    gmVariable t2(m->AllocTableObject());
    EXPECT_EQ(1, Eval(gmVariable(), BC_OP_EQ, gmVariable()).GetInt());
    EXPECT_EQ(1, Eval(t1, BC_OP_EQ, t1).GetInt());
    // Two empty tables have the same contents but are different objects, so they are not equal.
    EXPECT_EQ(0, Eval(t1, BC_OP_EQ, t2).GetInt());
    EXPECT_EQ(0, Eval(t1, BC_OP_EQ, gmVariable()).GetInt());
    EXPECT_EQ(0, Eval(t1, BC_OP_NOT).GetInt());
    EXPECT_EQ(1, Eval(gmVariable(), BC_OP_NOT).GetInt());
}

TEST_F(gmOperatorTest, NullPlusIntKeepsTheNullType)
{
    // The result takes its type from the left operand. Null plus 5 holds 5 in m_value but is still
    // typed null, so its text is "null"; that is why the test reads m_value directly. With the
    // sides swapped the result is a plain int 5.
    gmVariable left = Eval(gmVariable(), BC_OP_ADD, gmVariable(5));
    EXPECT_EQ(GM_NULL, left.m_type);
    EXPECT_EQ(5, left.m_value.m_int);
    EXPECT_EQ("null", Text(left));
    gmVariable right = Eval(gmVariable(5), BC_OP_ADD, gmVariable());
    EXPECT_EQ(GM_INT, right.m_type);
    EXPECT_EQ(5, right.GetInt());
}

TEST_F(gmOperatorTest, MissingOperatorsAreRunTimeErrors)
{
    gmMachine* m = m_machine.get();
    Eval(Str("a"), BC_OP_SUB, Str("b"));
    EXPECT_NE(std::string::npos,
              gmTestLogText(m).find("operator sub undefined for type string and string"));
    // Without the reset the log would still hold the previous error, and a failed search would
    // print both.
    m->GetLog().Reset();
    Eval(gmVariable(), BC_OP_NEG);
    EXPECT_NE(std::string::npos,
              gmTestLogText(m).find("unary operator neg undefined for type null"));
    m->GetLog().Reset();
    // Bit operators have no float form, and the float is not turned into an int to make one fit.
    // The message lists the types in operand order.
    Eval(gmVariable(1.0f), BC_BIT_OR, gmVariable(1));
    EXPECT_NE(std::string::npos,
              gmTestLogText(m).find("operator bitor undefined for type float and int"));
}

TEST(gmOperatorNames, NamesAndCaseBlindLookup)
{
    EXPECT_EQ(O_BIT_SHIFTLEFT, gmGetOperator("ShiftLeft"));
    // An unknown name is reported as O_MAXOPERATORS, so callers have to test for it before using
    // the result as an operator.
    EXPECT_EQ(O_MAXOPERATORS, gmGetOperator("power"));
    EXPECT_STREQ("undefined", gmGetOperatorName(27));
    // The name can differ from the enumerator: O_REM is called "mod", which is the word to look up
    // or search for.
    EXPECT_STREQ("mod", gmGetOperatorName(O_REM));
    EXPECT_STREQ("bool", gmGetOperatorName(O_BOOL));
}
} // namespace
