// The value readers over the host's script parser, fed from a token list.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <deque>
#include <string>

#include "g_public.h"
#include "k_shared.h"
#include "syscall_recorder.h"

namespace
{
// One scripted token. The reader hands value over as both the float and the integer; words and
// punctuation carry 0 there.
struct Tok
{
    int type;
    std::string text;
    float value;
};

std::deque<Tok> pending;

intptr_t scriptParser(const RecordedCall& call)
{
    if (call.number == BOTLIB_PC_READ_TOKEN)
    {
        // An empty queue plays the end of the source: the answer is 0 and the caller's token stays
        // unwritten.
        if (pending.empty())
        {
            return 0;
        }
        pc_token_t* t = reinterpret_cast<pc_token_t*>(call.args[1]);
        memset(t, 0, sizeof(*t));
        t->type = pending.front().type;
        K_strncpyz(t->string, pending.front().text.c_str(), sizeof(t->string));
        t->floatvalue = pending.front().value;
        // The cast drops the fraction toward zero, so a token of 2.9 would carry the integer 2.
        t->intvalue = (int)pending.front().value;
        pending.pop_front();
        return 1;
    }
    if (call.number == BOTLIB_PC_SOURCE_FILE_AND_LINE)
    {
        // This name and the 12 below it reappear in the error texts that the tests compare in
        // full.
        strcpy(reinterpret_cast<char*>(call.args[1]), "weapons/ak47.specs");
        *reinterpret_cast<int*>(call.args[2]) = 12;
        return 1;
    }
    return 0;
}

Tok num(float v)
{
    // The text has six decimals, so num(5) reads as "5.000000" while its value is exactly 5.
    return {TT_NUMBER, std::to_string(v), v};
}

Tok punct(const char* s)
{
    return {TT_PUNCTUATION, s, 0};
}

Tok name(const char* s)
{
    return {TT_NAME, s, 0};
}

class ValueReaders : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        recorder::install();
        recorder::setHandler(scriptParser);
        // The queue outlives a single test, so tokens left by one that stopped early would
        // otherwise feed the next.
        pending.clear();
    }
};

TEST_F(ValueReaders, MinusTokenNegatesTheNumber)
{
    // The first read takes two tokens, the sign and the 5. The sign must not carry over, so the
    // second read gives a plain 7.
    pending = {punct("-"), num(5), num(7)};
    int i = 0;
    EXPECT_TRUE(PC_Int_Parse(1, &i));
    EXPECT_EQ(i, -5);
    EXPECT_TRUE(PC_Int_Parse(1, &i));
    EXPECT_EQ(i, 7);
    EXPECT_FALSE(PC_Int_Parse(1, &i)); // nothing left: no report
}

TEST_F(ValueReaders, MinusBeforeTheEndIsSilent)
{
    pending = {punct("-")};
    float f = 3;
    EXPECT_FALSE(PC_Float_Parse(1, &f));
    // A failed read leaves the caller's value as it was.
    EXPECT_EQ(f, 3.0f);
}

TEST_F(ValueReaders, MinusZeroIsNegativeZero)
{
    pending = {punct("-"), num(0)};
    float f = 1;
    EXPECT_TRUE(PC_Float_Parse(1, &f));
    // Negative zero compares equal to zero, so only the sign bit shows that the float itself was
    // negated.
    EXPECT_TRUE(std::signbit(f));
}

TEST_F(ValueReaders, AWordWhereANumberBelongsEndsTheLevelWithFileAndLine)
{
    // The sign is accepted first, and the error then names the word after it.
    pending = {punct("-"), name("fast")};
    int i = 0;
    try
    {
        PC_Int_Parse(1, &i);
        FAIL();
    }
    catch (const HostError& e)
    {
        EXPECT_STREQ(e.what(),
                     "^1ERROR: weapons/ak47.specs, line 12: expected integer but found fast\n\n");
    }
    pending = {name("slow")};
    float f;
    try
    {
        PC_Float_Parse(1, &f);
        FAIL();
    }
    catch (const HostError& e)
    {
        EXPECT_STREQ(e.what(),
                     "^1ERROR: weapons/ak47.specs, line 12: expected float but found slow\n\n");
    }
}

TEST_F(ValueReaders, VectorsAndColoursStopAtTheFirstFailure)
{
    // Four tokens fill three components, because the sign belongs to the 2 and gives -2.
    pending = {num(1), punct("-"), num(2), num(3)};
    vec3_t v = {9, 9, 9};
    EXPECT_TRUE(PC_Vec_Parse(1, &v));
    EXPECT_EQ(v[1], -2.0f);
    // Two numbers for four components: the first two are stored before the read fails, and the
    // third keeps its 9.
    pending = {num(1), num(2)};
    vec4_t c = {9, 9, 9, 9};
    EXPECT_FALSE(PC_Color_Parse(1, &c));
    EXPECT_EQ(c[1], 2.0f);
    EXPECT_EQ(c[2], 9.0f);
}

TEST_F(ValueReaders, StringReaders)
{
    pending = {name("abcdef"), name("x"), name("y"), name("kept")};
    char out[4];
    EXPECT_TRUE(PC_String_ParseNoAlloc(1, out, sizeof(out)));
    EXPECT_STREQ(out, "abc");
    // One byte holds just the terminator, so "x" becomes an empty string and the read still
    // succeeds.
    EXPECT_TRUE(PC_String_ParseNoAlloc(1, out, 1));
    EXPECT_STREQ(out, "");
    EXPECT_FALSE(PC_String_ParseNoAlloc(1, out, 0)); // the token is consumed
    // Getting "kept" here proves that the refused zero-size read used up "y".
    EXPECT_STREQ(PC_String_Parse(1), "kept");
    EXPECT_EQ(PC_String_Parse(1), nullptr);
    EXPECT_FALSE(PC_String_ParseNoAlloc(1, out, sizeof(out)));
}

TEST(BoundedFormat, CutsAndReportsMinusOne)
{
    char buf[4];
    auto fmt = [&](int size, const char* f, ...)
    {
        va_list args;
        va_start(args, f);
        int r = K_vsnprintf(buf, size, f, args);
        va_end(args);
        return r;
    };
    EXPECT_EQ(fmt(4, "%s", "abcdef"), -1);
    EXPECT_STREQ(buf, "abc");
    EXPECT_EQ(fmt(4, "%s", "abc"), 3);
    // Four characters need five bytes with the terminator, so this is cut although the text length
    // equals the buffer size; "abc" is the longest that fits.
    EXPECT_EQ(fmt(4, "%s", "abcd"), -1);
    EXPECT_EQ(fmt(0, "%s", "a"), -1);
}
} // namespace
