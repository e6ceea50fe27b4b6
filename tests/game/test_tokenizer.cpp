// The text tokenizer: white space and comments, quotes and the inner-string
// escape, token length limits, line counting and the structural readers.
#include <gtest/gtest.h>

#include <cfloat>
#include <string>
#include <vector>

#include "k_shared.h"
#include "syscall_recorder.h"

namespace
{
// Runs short texts through the tokenizer and the readers built on it, and compares the tokens, the
// position left in the caller's pointer and the line counter. The reading state is one shared
// parse session, so the fixture begins a new one before each test, and a test that checks lines on
// a later text first sets the counter back to 0. A null position, not an empty token, marks the
// end of a text. Messages and host errors are caught by the recorder, which is installed first.
class Tokenizer : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        recorder::install();
        COM_BeginParseSession("test");
    }
};

// every token of a text read with line breaks allowed
std::vector<std::string> tokens(const char* text)
{
    std::vector<std::string> out;
    const char* p = text;
    while (p)
    {
        const char* t = COM_Parse(&p);
        // An empty token is kept while the position is non-null, because an over-long word also
        // reads as empty in the middle of a text. Empty together with null is the real end.
        if (t[0] || p)
        {
            out.push_back(t);
        }
    }
    if (!out.empty() && out.back().empty())
    {
        out.pop_back();
    }
    return out;
}

TEST_F(Tokenizer, TableOfTexts)
{
    // A // inside a word starts no comment, and between two escaped quotes a plain quote is text.
    // The byte 0xe9 parts words outside quotes but is kept inside them; those literals are split
    // because the b would otherwise join the hex escape.
    struct
    {
        const char* text;
        std::vector<std::string> expected;
    } cases[] = {
        {"a//b /* c */ d", {"a//b", "d"}},
        {"  // only a comment\n /* and\n another */ \t", {}},
        {"\"two words\" third", {"two words", "third"}},
        {"\"open at the end", {"open at the end"}},
        {"\"\\\"a\"b\\\"\"", {"\"a\"b\""}},
        {"\"x\\y\"", {"x\\y"}},
        {"\"\\\"in\\\"\\z\"", {"\"in\"\\z"}},
        {"a\xe9"
         "b",
         {"a", "b"}},
        {"\"a\xe9"
         "b\"",
         {"a\xe9"
          "b"}},
        {"{ \"quoted { brace\" }", {"{", "quoted { brace", "}"}},
        {"/ x", {"/", "x"}},
        {"a\r\nb", {"a", "b"}},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(tokens(c.text), c.expected) << c.text;
    }
}

TEST_F(Tokenizer, EndOfTextGivesEmptyTokenAndNullPosition)
{
    const char* p = "   /* x */ ";
    EXPECT_STREQ(COM_Parse(&p), "");
    EXPECT_EQ(p, nullptr);
    EXPECT_STREQ(COM_Parse(&p), "");
    EXPECT_EQ(p, nullptr);

    // An open quote gives what was read and leaves the position non-null, so it takes one more
    // call to learn that the text has ended.
    const char* q = "\"open";
    EXPECT_STREQ(COM_Parse(&q), "open");
    ASSERT_NE(q, nullptr);
    EXPECT_STREQ(COM_Parse(&q), "");
    EXPECT_EQ(q, nullptr);
}

TEST_F(Tokenizer, WithoutLineBreaksALineFeedEndsTheLine)
{
    const char* p = "key\nvalue";
    EXPECT_STREQ(COM_ParseExt(&p, kfalse), "key");
    // Crossing the line feed takes a call of its own: it returns an empty token, counts the line
    // and leaves p on the next word. The non-null p tells this from the end of the text.
    EXPECT_STREQ(COM_ParseExt(&p, kfalse), "");
    EXPECT_STREQ(p, "value");
    EXPECT_EQ(COM_GetCurrentParseLine(), 1);
    EXPECT_STREQ(COM_ParseExt(&p, kfalse), "value");

    // line feeds inside a block comment neither count nor end the line
    const char* q = "a /* x\ny */ b";
    COM_SetCurrentParseLine(0);
    EXPECT_STREQ(COM_ParseExt(&q, kfalse), "a");
    EXPECT_STREQ(COM_ParseExt(&q, kfalse), "b");
    EXPECT_EQ(COM_GetCurrentParseLine(), 0);

    // a comment on the next line is reached only by the next call
    const char* q2 = "a\n// c\nb";
    EXPECT_STREQ(COM_ParseExt(&q2, kfalse), "a");
    EXPECT_STREQ(COM_ParseExt(&q2, kfalse), "");
    EXPECT_STREQ(q2, "// c\nb");
    EXPECT_STREQ(COM_ParseExt(&q2, kfalse), "");
    EXPECT_STREQ(COM_ParseExt(&q2, kfalse), "b");

    // a line comment leaves its line feed to end the line
    const char* r = "a // x\nb";
    EXPECT_STREQ(COM_ParseExt(&r, kfalse), "a");
    EXPECT_STREQ(COM_ParseExt(&r, kfalse), "");
    EXPECT_STREQ(COM_ParseExt(&r, kfalse), "b");
}

TEST_F(Tokenizer, LinesAreCountedOnceAndQuotedLineFeedsAreNot)
{
    const char* p = "a\n\"b\nc\"\nd\n";
    COM_Parse(&p);
    // Crosses and counts the line feed after a, but not the one inside the quotes. The text has
    // four line feeds, so the counter ends at 3.
    COM_Parse(&p);
    EXPECT_EQ(COM_GetCurrentParseLine(), 1);
    EXPECT_STREQ(COM_Parse(&p), "d");
    EXPECT_EQ(COM_GetCurrentParseLine(), 2);
    COM_Parse(&p);
    EXPECT_EQ(COM_GetCurrentParseLine(), 3);
}

TEST_F(Tokenizer, WordLengthLimit)
{
    std::string w1023(1023, 'w');
    std::string text = w1023 + " next";
    const char* p = text.c_str();
    EXPECT_EQ(std::string(COM_Parse(&p)), w1023);

    // One character over the limit and the whole word is swallowed and reads as empty, yet the
    // position stays valid and reading goes on at the next word.
    std::string w1024(1024, 'w');
    std::string text2 = w1024 + " next";
    p = text2.c_str();
    EXPECT_STREQ(COM_Parse(&p), "");
    EXPECT_STREQ(COM_Parse(&p), "next");
}

TEST_F(Tokenizer, QuotedTokenKeeps1024BytesAndItsTerminatorInsideTheToken)
{
    // Quoted text is cut, not dropped: 1024 of the 1030 bytes are kept and the other 6 are skipped
    // up to the closing quote.
    std::string body(1030, 'q');
    std::string text = "\"" + body + "\" after";
    // Marks the start of the session name, so that a terminator written over it would show in the
    // check below.
    memset(com_parseStorage.parseName, 'n', 4);
    const char* p = text.c_str();
    const char* t = COM_Parse(&p);
    EXPECT_EQ(std::string(t), body.substr(0, 1024));
    EXPECT_EQ(com_parseStorage.parseName[0], 'n'); // the session name is untouched
    EXPECT_STREQ(COM_Parse(&p), "after");
}

TEST_F(Tokenizer, RestoreUnreadsTheLastToken)
{
    const char* p = "one\ntwo";
    COM_Parse(&p);
    EXPECT_STREQ(COM_Parse(&p), "two");
    EXPECT_EQ(COM_GetCurrentParseLine(), 1);
    // Position and line go back together to before the line feed; otherwise reading the word again
    // would count that line twice.
    COM_RestoreParseSession(&p);
    EXPECT_EQ(COM_GetCurrentParseLine(), 0);
    EXPECT_STREQ(COM_Parse(&p), "two");
}

TEST_F(Tokenizer, ErrorAndWarningLines)
{
    COM_BeginParseSession("anim.script");
    COM_SetCurrentParseLine(7);
    COM_ParseError("bad %s", "thing");
    COM_ParseWarning("odd");
    ASSERT_EQ(recorder::prints().size(), 2u);
    EXPECT_EQ(recorder::prints()[0], "ERROR: anim.script, line 7: bad thing\n");
    EXPECT_EQ(recorder::prints()[1], "WARNING: anim.script, line 7: odd\n");
}

TEST_F(Tokenizer, CompressRemovesCommentsEvenInQuotes)
{
    // Must be a writable array, as the text is shortened in place. The 9 returned is the new
    // length, with the line feed counted.
    char text[] = "a // c\nb /* x */c \"q//r\"";
    int n = COM_Compress(text);
    EXPECT_STREQ(text, "a \nb c \"q");
    EXPECT_EQ(n, 9);
}

TEST_F(Tokenizer, SkipBracedSectionAndRestOfLine)
{
    const char* p = "{ a { b } c } last";
    SkipBracedSection(&p);
    EXPECT_STREQ(COM_Parse(&p), "last");

    // When the first token is no opening brace, that token alone is consumed.
    const char* q = "word { x }";
    SkipBracedSection(&q);
    EXPECT_STREQ(COM_Parse(&q), "{");

    const char* r = "{ a ";
    SkipBracedSection(&r);
    EXPECT_EQ(r, nullptr);

    const char* s = "rest of line\nnext";
    COM_SetCurrentParseLine(0);
    SkipRestOfLine(&s);
    EXPECT_STREQ(s, "next");
    EXPECT_EQ(COM_GetCurrentParseLine(), 1);
    // On a last line without a line feed the position stops at the terminator and does not turn
    // null, unlike with COM_Parse.
    SkipRestOfLine(&s);
    EXPECT_STREQ(s, "");
}

TEST_F(Tokenizer, MatrixReaders)
{
    float m[2][3];
    const char* p = "( ( 1 2.5 -3 ) ( 4e1 x 6 ) )";
    // Rows follow one another in the flat output, so 4e1 lands in element 3, which is m[1][0]. The
    // word x reads as 0 without ending the read.
    Parse2DMatrix(&p, 2, 3, &m[0][0]);
    EXPECT_EQ(m[0][0], 1.0f);
    EXPECT_EQ(m[0][1], 2.5f);
    EXPECT_EQ(m[0][2], -3.0f);
    EXPECT_EQ(m[1][0], 40.0f);
    EXPECT_EQ(m[1][1], 0.0f);

    const char* q = "[ 1 ]";
    try
    {
        Parse1DMatrix(&q, 1, &m[0][0]);
        FAIL() << "a missing parenthesis is an error";
    }
    catch (const HostError& e)
    {
        EXPECT_STREQ(e.what(), "MatchToken: [ != (");
    }
}

// matrix entries are decimal numbers: what does not start as one reads 0, a hexadecimal
// word stops at its "x"; an infinite one reads 0, a finite one past the float range ends there
TEST_F(Tokenizer, MatrixEntriesAreDecimalNumbers)
{
    // An unfinished exponent is dropped, as in 2e. 1e999 overflows even a double and gives 0,
    // while -1e39 is a finite double and is limited to -FLT_MAX.
    const struct
    {
        const char* word;
        float value;
    } cases[] = {
        {"0x10", 0.0f},   {"0x1p3", 0.0f}, {"12abc", 12.0f}, {"-.5", -0.5f},
        {"+3e2", 300.0f}, {"2e", 2.0f},    {"1e+", 1.0f},    {".e5", 0.0f},
        {"inf", 0.0f},    {"nan", 0.0f},   {"1e999", 0.0f},  {"-1e39", -FLT_MAX},
    };
    for (const auto& c : cases)
    {
        const std::string text = std::string("( ") + c.word + " )";
        const char* p = text.c_str();
        // No case expects 99, so an entry left unwritten fails.
        float m = 99;
        Parse1DMatrix(&p, 1, &m);
        EXPECT_EQ(m, c.value) << c.word;
    }
}

TEST_F(Tokenizer, ParseInfos)
{
    char infos[2][MAX_INFO_STRING];
    // Three infos for an array of two: the third is refused with a message. The key lonely has no
    // value on its line, and the brace on the next line still closes the info.
    const char* text = "{ name \"Bot One\" skill 3\n lonely\n }\n{ name two }\n{ name three }";
    EXPECT_EQ(Com_ParseInfos(text, 2, infos), 2);
    EXPECT_STREQ(Info_ValueForKey(infos[0], "name"), "Bot One");
    EXPECT_STREQ(Info_ValueForKey(infos[0], "skill"), "3");
    EXPECT_STREQ(Info_ValueForKey(infos[0], "lonely"), "<NULL>");
    EXPECT_STREQ(Info_ValueForKey(infos[1], "name"), "two");
    EXPECT_EQ(recorder::prints().back(), "Max infos exceeded\n");

    recorder::clear();
    EXPECT_EQ(Com_ParseInfos("name x", 2, infos), 0);
    EXPECT_EQ(recorder::prints().back(), "Missing { in info file\n");

    recorder::clear();
    // An info cut off by the end of the text is still counted.
    EXPECT_EQ(Com_ParseInfos("{ a 1", 2, infos), 1);
    EXPECT_EQ(recorder::prints().back(), "Unexpected end of info file\n");
}
} // namespace
