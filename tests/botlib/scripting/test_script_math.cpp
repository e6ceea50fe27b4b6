// The scripts' global math functions, against values worked out by hand.
#include "ScriptTestSupport.h"

#include <cmath>
#include <cstdlib>

namespace
{

// Results are checked by type as well as by value: all-int arguments are expected to give ints,
// and one float among them gives a float.
class ScriptMath : public ScriptTest
{
  protected:
    // An int result fails the test here. The returned -999999 lies outside every value expected
    // below, so the caller's comparison fails too instead of passing by chance.
    float EvalFloat(const std::string& expression)
    {
        const gmVariable value = Eval(expression);
        EXPECT_TRUE(value.IsFloat()) << expression;
        return value.IsFloat() ? value.m_value.m_float : -999999.0f;
    }
    // Gives false when the call succeeds. The wanted text may be just a part of any reported line,
    // because the machine can add its own words and further lines.
    bool ReportsError(const std::string& call, const std::string& error)
    {
        engine.errors.clear();
        if (Run(call))
            return false;
        for (const std::string& line : engine.errors)
            if (line.find(error) != std::string::npos)
                return true;
        return false;
    }
};

// The float nearest to pi, the same digits that the UnitCircleNormalize rows write in their
// scripts.
const float kPi = 3.14159274f;

TEST_F(ScriptMath, IntResultsWorkedByHand)
{
    // With swapped limits Clamp tests the low one first: 3 in (4, 2) is below 4 and gives 4, while
    // 5 passes that test, exceeds 2 and gives 2. ToBool drops the fraction before testing, so 0.9
    // counts as 0 but -1.5 as -1, which is true. The smallest int has no positive counterpart, so
    // Abs returns it unchanged.
    const struct
    {
        const char* expression;
        int value;
    } cases[] = {
        {"RandInt(3, 3)", 3},     {"RandInt(5, 4)", 5},  {"Clamp(5, 0, 3)", 3},
        {"Clamp(-2, 0, 3)", 0},   {"Clamp(2, 0, 3)", 2}, {"Clamp(1, 4, 2)", 4},
        {"Clamp(3, 4, 2)", 4},    {"Clamp(5, 4, 2)", 2}, {"Sign(-7)", -1},
        {"Sign(0)", 0},           {"Sign(9)", 1},        {"ToBool(0.9)", 0},
        {"ToBool(-1.5)", 1},      {"ToBool(3)", 1},      {"ToBool(\"on\")", 1},
        {"ToBool(\"false\")", 0}, {"Abs(-4)", 4},        {"Abs(-2147483647 - 1)", -2147483647 - 1},
        {"Sqrt(10)", 3},          {"Sqrt(-4)", 0},       {"Min(3, 2)", 2},
        {"Max(3, 2)", 3},         {"Round(2)", 2},       {"Floor(-3)", -3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EvalInt(c.expression), c.value) << c.expression;
}

TEST_F(ScriptMath, FloatResultsWorkedByHand)
{
    // Round takes halves upwards, as the floor of x + 0.5: -2.5 becomes floor(-2.0) = -2, not -3.
    // Arguments outside -1 to 1 are pulled to the nearer end by ASin and ACos. UnitCircleNormalize
    // includes -pi but not pi, so pi itself turns into -pi, and 7 becomes about 0.717.
    const struct
    {
        const char* expression;
        float value;
    } cases[] = {
        {"RandFloat(1, 1)", 1.0f},
        {"Clamp(5, 0, 3.0)", 3.0f},
        {"Clamp(0.5, 0, 3)", 0.5f},
        {"Sign(-0.25)", -1.0f},
        {"Sign(0.0)", 0.0f},
        {"ASin(2)", kPi / 2},
        {"ACos(-3)", kPi},
        {"ACos(1)", 0.0f},
        {"RadToDeg(1)", 57.2957764f},
        {"DegToRad(180)", kPi},
        {"Abs(-2.5)", 2.5f},
        {"Sqrt(2.25)", 1.5f},
        {"Min(1, 1.5)", 1.0f},
        {"Max(1, 1.5)", 1.5f},
        {"Round(2.5)", 3.0f},
        {"Round(-2.5)", -2.0f},
        {"Round(-0.5)", 0.0f},
        {"Round(-1.5)", -1.0f},
        {"Floor(-1.25)", -2.0f},
        {"Ceil(1.25)", 2.0f},
        {"UnitCircleNormalize(3.14159274)", -kPi},
        {"UnitCircleNormalize(-3.14159274)", -kPi},
        {"UnitCircleNormalize(7)", 7.0f - 2 * kPi},
        {"Sin(0)", 0.0f},
        {"Cos(0)", 1.0f},
        {"ATan(1)", kPi / 4},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(EvalFloat(c.expression), c.value, 1e-5f) << c.expression;
    // A negative float gives NaN, whereas the int -4 in the table above gives 0.
    EXPECT_TRUE(std::isnan(EvalFloat("Sqrt(-4.0)")));
}

TEST_F(ScriptMath, RandomDrawsStayInTheirRanges)
{
    // A fixed seed makes the draws repeat from run to run, so a failure can be reproduced.
    srand(11);
    for (int i = 0; i < 200; i++)
    {
        const float unit = EvalFloat("UnitRandom()");
        EXPECT_TRUE(unit >= 0.0f && unit <= 1.0f) << unit;
        const float symmetric = EvalFloat("SymmetricRandom()");
        EXPECT_TRUE(symmetric >= -1.0f && symmetric <= 1.0f) << symmetric;
        const float reversed = EvalFloat("RandFloat(2, 1)");
        EXPECT_TRUE(reversed >= 1.0f && reversed <= 2.0f) << reversed;
        const int dice = EvalInt("RandInt(1, 6)");
        EXPECT_TRUE(dice >= 1 && dice <= 6) << dice;
        // a span of -2: min plus a remainder below 2
        const int wrapped = EvalInt("RandInt(5, 2)");
        // The remainder takes the sign of the drawn number, which rand() never makes negative, so
        // dividing by -2 leaves 0 or 1.
        EXPECT_TRUE(wrapped == 5 || wrapped == 6) << wrapped;
    }
}

// NaN counts as below the range of ASin and ACos, as zero for Sign, and loses
// every comparison, so Min and Max give their second value and Clamp lets it through
TEST_F(ScriptMath, NotANumberTakesTheSidesTheRulesGiveIt)
{
    // The argument must be a float here, since an int would give 0 instead of NaN.
    ASSERT_TRUE(Run("global nan = Sqrt(-1.0);"));
    const struct
    {
        const char* expression;
        float value;
    } cases[] = {
        {"ASin(nan)", -kPi / 2},
        {"ACos(nan)", kPi},
        {"Sign(nan)", 0.0f},
        {"Min(nan, 2)", 2.0f},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EvalFloat(c.expression), c.value) << c.expression;
    // NaN equals nothing, itself included, so these two need isnan and cannot stand in the table.
    EXPECT_TRUE(std::isnan(EvalFloat("Max(2, nan)")));
    EXPECT_TRUE(std::isnan(EvalFloat("Clamp(nan, 0, 1)")));
}

// an empty span gives the low end without drawing from the shared random source
TEST_F(ScriptMath, RandIntOfAnEmptySpanLeavesTheRandomSourceAlone)
{
    srand(7);
    const int expected = rand();
    // Seeding again rewinds the source. If RandInt drew a number, the rand() below would return
    // the second value of the sequence instead of the first.
    srand(7);
    EXPECT_EQ(EvalInt("RandInt(5, 4)"), 5);
    EXPECT_EQ(rand(), expected);
}

TEST_F(ScriptMath, NullAndUnknownTruthTextsGiveNull)
{
    // The texts are matched with their case, so "TRUE" is unknown. The result is null and not 0,
    // which lets a script tell "unknown" from "false".
    EXPECT_TRUE(Eval("ToBool(\"TRUE\")").IsNull());
    EXPECT_TRUE(Eval("ToBool(null)").IsNull());
    EXPECT_TRUE(Eval("ToBool(Vector3(1, 2, 3))").IsNull());
}

TEST_F(ScriptMath, WrongArgumentsAreScriptErrorsWithTheirLogLines)
{
    // The messages count parameters from 0, so a wrong second argument is reported as param 1.
    const struct
    {
        const char* call;
        const char* error;
    } cases[] = {
        {"RandFloat(1);", "expecting 2 param(s)"},
        {"RandRange(1, \"x\");", "expecting param 1 as float or int"},
        {"RandInt(1, 2.0);", "expecting param 1 as int, got float"},
        {"Clamp(1, 2);", "expecting 3 param(s)"},
        {"Clamp(1, null, 2);", "expecting param 1 as float or int"},
        {"Sin();", "expecting 1 param(s)"},
        {"Cos(\"a\");", "expecting param 0 as float or int"},
        {"Sign(\"a\");", "Invalid Param type in gmfSign"},
        {"ToBool();", "expecting 1 param(s)"},
        {"Abs(\"a\");", "expected float or int param."},
        {"Sqrt();", "expecting 1 param(s)"},
        {"Max(1, \"b\");", "expected 2 floats or ints."},
        {"Floor();", "expecting 1 param(s)"},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(ReportsError(c.call, c.error)) << c.call << " should report " << c.error;
    // Here just the failure is checked, not the text that is logged with it.
    EXPECT_FALSE(Run("Round(\"a\");"));
}

} // namespace
