// The scripts' global math functions: random numbers, clamping, trigonometry,
// angle conversion, sign, truth, absolute value, roots, extremes and rounding.
#include "ScriptTypes.h"

#include "gmLibHelpers.h"
#include "gmMachine.h"
#include "gmThread.h"

#include <Wm5Math.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace
{
const float kPi = Wm5::Mathf::PI;
const float kHalfPi = Wm5::Mathf::HALF_PI;
const float kTwoPi = Wm5::Mathf::TWO_PI;
const float kInvTwoPi = Wm5::Mathf::INV_TWO_PI;

// Divides by 2147483647, so where RAND_MAX has that value both 0.0 and 1.0 can come out; the
// functions built on this draw therefore include both ends of their range.
double UnitDraw()
{
    return static_cast<double>(rand()) / 2147483647.0;
}

// The text goes in as an argument of "%s", so a percent sign inside it is not read as a format.
void LogLine(gmThread* a_thread, const char* a_text)
{
    a_thread->GetMachine()->GetLog().LogEntry("%s", a_text);
}

// Whatever is not an int is read as a float, so callers check IsNumber first. An int beyond
// 16777216 may lose its lowest digits here.
float AsFloat(const gmVariable& a_value)
{
    return a_value.IsInt() ? static_cast<float>(a_value.m_value.m_int) : a_value.m_value.m_float;
}

// one float argument in, one float out
template <float (*Op)(float)> int gmfUnary(gmThread* a_thread)
{
    GM_CHECK_NUM_PARAMS(1);
    float x;
    // Takes an int or a float argument; every function built from this template hands back a
    // float.
    if (!gmCheckNumberParam(a_thread, 0, x))
        return GM_EXCEPTION;
    a_thread->PushFloat(Op(x));
    return GM_OK;
}

float SinOf(float x)
{
    return static_cast<float>(std::sin(static_cast<double>(x)));
}
float CosOf(float x)
{
    return static_cast<float>(std::cos(static_cast<double>(x)));
}
float TanOf(float x)
{
    return static_cast<float>(std::tan(static_cast<double>(x)));
}
float ATanOf(float x)
{
    return static_cast<float>(std::atan(static_cast<double>(x)));
}
// NaN counts as below the range
float ASinOf(float x)
{
    // Written as a negated "greater than" because each comparison with NaN is false: NaN lands
    // here and gives -pi/2 instead of passing through asin. A value such as 1.0001, left by
    // rounding, gives pi/2 in the test below.
    if (!(x > -1.0f))
        return -kHalfPi;
    if (x >= 1.0f)
        return kHalfPi;
    return static_cast<float>(std::asin(static_cast<double>(x)));
}
float ACosOf(float x)
{
    // The ends are reversed against ASinOf: -1 and below (and NaN) give pi, 1 and above give 0, so
    // a dot product slightly out of range still yields an angle.
    if (!(x > -1.0f))
        return kPi;
    if (x >= 1.0f)
        return 0.0f;
    return static_cast<float>(std::acos(static_cast<double>(x)));
}
float RadToDegOf(float x)
{
    return (x * 180.0f) / kPi;
}
float DegToRadOf(float x)
{
    return (x * kPi) / 180.0f;
}
// Wraps an angle in radians into the range from -pi up to pi by taking off whole turns. For x =
// 4.712 the turn count is floor((4.712 + 3.142) / 6.283) = floor(1.25) = 1, which gives 4.712 -
// 6.283 = -1.571. An angle already in range has count 0 and comes back unchanged.
float UnitCircleNormalizeOf(float x)
{
    return std::fmaf(-kTwoPi, std::floor((x + kPi) * kInvTwoPi), x);
}

int gmfUnitRandom(gmThread* a_thread)
{
    a_thread->PushFloat(static_cast<float>(UnitDraw()));
    return GM_OK;
}

int gmfSymmetricRandom(gmThread* a_thread)
{
    // Stretches the unit draw to -1..1: a draw of 0.25 gives 2 * 0.25 - 1 = -0.5.
    a_thread->PushFloat(static_cast<float>(std::fma(2.0, UnitDraw(), -1.0)));
    return GM_OK;
}

int gmfRandFloat(gmThread* a_thread)
{
    GM_CHECK_NUM_PARAMS(2);
    float low, high;
    if (!gmCheckNumberParam(a_thread, 0, low) || !gmCheckNumberParam(a_thread, 1, high))
        return GM_EXCEPTION;
    // Computes low + (high - low) * draw. The bounds need no order: with 5 and 1 a draw of 0.25
    // gives 5 - 4 * 0.25 = 4.
    a_thread->PushFloat(std::fmaf(high - low, static_cast<float>(UnitDraw()), low));
    return GM_OK;
}

// Both bounds can be drawn: for 3 and 6 the span is 4, rand() % 4 is 0 to 3, and the result is 3
// to 6.
int gmfRandInt(gmThread* a_thread)
{
    GM_CHECK_NUM_PARAMS(2);
    GM_CHECK_INT_PARAM(low, 0);
    GM_CHECK_INT_PARAM(high, 1);
    // wrapping span, as the 32-bit arithmetic gives it
    const int span =
        static_cast<int>(static_cast<unsigned>(high) - static_cast<unsigned>(low) + 1u);
    // The span is 0 when high is low - 1, and also when the bounds cover the whole int range and
    // the sum wraps. Without this exit rand() % span would divide by zero.
    if (span == 0)
    {
        a_thread->PushInt(low);
        return GM_OK;
    }
    a_thread->PushInt(
        static_cast<int>(static_cast<unsigned>(low) + static_cast<unsigned>(rand() % span)));
    return GM_OK;
}

// The arguments are value, low, high. The result is an int only when all three are ints; a single
// float among them makes it a float, so 7 held to 0 and 5 gives 5, and held to 0 and 5.0 gives
// 5.0.
int gmfClamp(gmThread* a_thread)
{
    GM_CHECK_NUM_PARAMS(3);
    const gmVariable& value = a_thread->Param(0);
    const gmVariable& low = a_thread->Param(1);
    const gmVariable& high = a_thread->Param(2);
    // All three types are checked before AsFloat, which does no check itself. The logged index
    // counts from 0.
    for (int i = 0; i < 3; i++)
        if (!a_thread->Param(i).IsNumber())
        {
            a_thread->GetMachine()->GetLog().LogEntry("expecting param %d as float or int", i);
            return GM_EXCEPTION;
        }
    if (value.IsInt() && low.IsInt() && high.IsInt())
    {
        const int v = value.m_value.m_int, lo = low.m_value.m_int, hi = high.m_value.m_int;
        a_thread->PushInt(v < lo ? lo : (v < hi ? v : hi));
        return GM_OK;
    }
    const float v = AsFloat(value), lo = AsFloat(low), hi = AsFloat(high);
    // The lower bound is tested first, so it wins for a value below it even when the bounds are
    // reversed. A NaN value fails both tests and comes back as NaN.
    a_thread->PushFloat(v < lo ? lo : (v > hi ? hi : v));
    return GM_OK;
}

// The sign keeps the argument's type, an int for an int and a float for a float; a NaN fails both
// comparisons and gives 0.0.
int gmfSign(gmThread* a_thread)
{
    GM_CHECK_NUM_PARAMS(1);
    const gmVariable& value = a_thread->Param(0);
    if (value.IsInt())
    {
        const int v = value.m_value.m_int;
        a_thread->PushInt(v < 0 ? -1 : (v > 0 ? 1 : 0));
        return GM_OK;
    }
    if (value.IsFloat())
    {
        const float v = value.m_value.m_float;
        a_thread->PushFloat(v < 0.0f ? -1.0f : (v > 0.0f ? 1.0f : 0.0f));
        return GM_OK;
    }
    a_thread->GetMachine()->GetLog().LogEntry("Invalid Param type in %s", "gmfSign");
    return GM_EXCEPTION;
}

// Gives 1, 0 or null. A float is judged after conversion to int, not compared with 0.0. Strings
// must match exactly, case included: "on" gives 1, while "On" gives null.
int gmfToBool(gmThread* a_thread)
{
    GM_CHECK_NUM_PARAMS(1);
    const gmVariable& value = a_thread->Param(0);
    if (value.IsInt())
        a_thread->PushInt(value.m_value.m_int != 0 ? 1 : 0);
    else if (value.IsFloat())
        a_thread->PushInt(gmFloatToIntSaturate(value.m_value.m_float) != 0 ? 1 : 0);
    else if (value.IsString())
    {
        const char* text = value.GetCStringSafe("");
        if (!strcmp(text, "1") || !strcmp(text, "on") || !strcmp(text, "true"))
            a_thread->PushInt(1);
        else if (!strcmp(text, "0") || !strcmp(text, "off") || !strcmp(text, "false"))
            a_thread->PushInt(0);
        else
            a_thread->PushNull();
    }
    return GM_OK;
}

int gmfAbs(gmThread* a_thread)
{
    GM_CHECK_NUM_PARAMS(1);
    const gmVariable& value = a_thread->Param(0);
    if (value.IsInt())
    {
        // the most negative int stays itself
        const int v = value.m_value.m_int;
        // The negation is done unsigned because -v would overflow for -2147483648, which is
        // undefined for a signed int.
        a_thread->PushInt(v < 0 ? static_cast<int>(0u - static_cast<unsigned>(v)) : v);
        return GM_OK;
    }
    if (value.IsFloat())
    {
        a_thread->PushFloat(std::fabs(value.m_value.m_float));
        return GM_OK;
    }
    LogLine(a_thread, "expected float or int param.");
    return GM_EXCEPTION;
}

int gmfSqrt(gmThread* a_thread)
{
    GM_CHECK_NUM_PARAMS(1);
    const gmVariable& value = a_thread->Param(0);
    if (value.IsInt())
    {
        const int v = value.m_value.m_int;
        // An int argument gives an int root, so any fraction is lost, and a negative int gives 0.
        // A negative float in the branch below gives NaN instead.
        a_thread->PushInt(v < 0 ? 0 : gmFloatToIntSaturate(std::sqrt(static_cast<float>(v))));
        return GM_OK;
    }
    if (value.IsFloat())
    {
        a_thread->PushFloat(std::sqrt(value.m_value.m_float));
        return GM_OK;
    }
    LogLine(a_thread, "expected float or int param.");
    return GM_EXCEPTION;
}

// Shared body of Min and Max; the two predicates say when the first argument wins. Two ints are
// compared as ints, so large values such as 16777216 and 16777217 stay distinct, while a mixed
// pair is compared and returned as float. On a tie, or with a NaN on either side, the second
// argument is returned.
template <bool TakeFirst(float, float), bool TakeFirstInt(int, int)> int gmfPick(gmThread* a_thread)
{
    GM_CHECK_NUM_PARAMS(2);
    const gmVariable& a = a_thread->Param(0);
    const gmVariable& b = a_thread->Param(1);
    if (!a.IsNumber() || !b.IsNumber())
    {
        LogLine(a_thread, "expected 2 floats or ints.");
        return GM_EXCEPTION;
    }
    if (a.IsInt() && b.IsInt())
    {
        a_thread->PushInt(TakeFirstInt(a.m_value.m_int, b.m_value.m_int) ? a.m_value.m_int
                                                                         : b.m_value.m_int);
        return GM_OK;
    }
    const float fa = AsFloat(a), fb = AsFloat(b);
    a_thread->PushFloat(TakeFirst(fa, fb) ? fa : fb);
    return GM_OK;
}

bool FloatLess(float a, float b)
{
    return a < b;
}
bool FloatGreater(float a, float b)
{
    return a > b;
}
bool IntLess(int a, int b)
{
    return a < b;
}
bool IntGreater(int a, int b)
{
    return a > b;
}

// ints come back unchanged; a wrong type is an exception without a line of its own
template <float (*Op)(float)> int gmfRounding(gmThread* a_thread)
{
    GM_CHECK_NUM_PARAMS(1);
    const gmVariable& value = a_thread->Param(0);
    if (value.IsInt())
        a_thread->PushInt(value.m_value.m_int);
    else if (value.IsFloat())
        a_thread->PushFloat(Op(value.m_value.m_float));
    else
        return GM_EXCEPTION;
    return GM_OK;
}

float FloorOf(float x)
{
    return std::floor(x);
}
float CeilOf(float x)
{
    return std::ceil(x);
}
// Halves go upward, not away from zero: 2.5 gives floor(3.0) = 3 and -2.5 gives floor(-2.0) = -2,
// where std::round would give -3.
float RoundOf(float x)
{
    return std::floor(x + 0.5f);
}

// The strings are the names scripts call. RandRange and RandFloat are two names for one function.
const gmFunctionEntry s_mathLib[] = {
    {"UnitRandom", gmfUnitRandom, nullptr},
    {"SymmetricRandom", gmfSymmetricRandom, nullptr},
    {"RandRange", gmfRandFloat, nullptr},
    {"RandFloat", gmfRandFloat, nullptr},
    {"RandInt", gmfRandInt, nullptr},
    {"Clamp", gmfClamp, nullptr},
    {"Sin", gmfUnary<SinOf>, nullptr},
    {"Cos", gmfUnary<CosOf>, nullptr},
    {"Tan", gmfUnary<TanOf>, nullptr},
    {"ASin", gmfUnary<ASinOf>, nullptr},
    {"ACos", gmfUnary<ACosOf>, nullptr},
    {"ATan", gmfUnary<ATanOf>, nullptr},
    {"RadToDeg", gmfUnary<RadToDegOf>, nullptr},
    {"DegToRad", gmfUnary<DegToRadOf>, nullptr},
    {"Sign", gmfSign, nullptr},
    {"ToBool", gmfToBool, nullptr},
    {"Abs", gmfAbs, nullptr},
    {"Sqrt", gmfSqrt, nullptr},
    {"Min", gmfPick<FloatLess, IntLess>, nullptr},
    {"Max", gmfPick<FloatGreater, IntGreater>, nullptr},
    {"Floor", gmfRounding<FloorOf>, nullptr},
    {"Ceil", gmfRounding<CeilOf>, nullptr},
    {"Round", gmfRounding<RoundOf>, nullptr},
    {"UnitCircleNormalize", gmfUnary<UnitCircleNormalizeOf>, nullptr},
};
} // namespace

void gmBindMathFunctions(gmMachine* a_machine)
{
    // The row count comes from the array's size, so a new row needs no other change. No library
    // name is given, which makes these functions global.
    a_machine->RegisterLibrary(s_mathLib,
                               static_cast<int>(sizeof(s_mathLib) / sizeof(s_mathLib[0])));
}
