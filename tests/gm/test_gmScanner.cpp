// Scanner: token kinds by longest match, literal values, line counting.
#include "gmLog.h"
#include "gmScanner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// For single characters the kind is the character itself, as in {';', ";"}. The text is a copy, so
// a token does not depend on the buffer that Scan deletes.
struct Token
{
    int kind;
    std::string text;
    bool operator==(const Token& a_other) const
    {
        return kind == a_other.kind && text == a_other.text;
    }
};

// GoogleTest finds this operator through the namespace of Token and prints a failed comparison as
// kind:text instead of raw bytes.
std::ostream& operator<<(std::ostream& a_out, const Token& a_token)
{
    return a_out << a_token.kind << ":" << a_token.text;
}

// Collects tokens until gmlex returns 0; that end marker is not stored, so empty input gives an
// empty vector.
std::vector<Token> Scan(const char* a_text, int* a_lines = nullptr)
{
    // The line counter is a global that scanning advances, so without this reset a count would
    // carry over from the previous Scan.
    gmlineno = 1;
    gmScanBuffer* buffer = gm_scan_string(a_text);
    std::vector<Token> tokens;
    while (int kind = gmlex())
    {
        tokens.push_back({kind, std::string(gmtext, (size_t)gmleng)});
    }
    gm_delete_buffer(buffer);
    if (a_lines)
    {
        *a_lines = gmlineno;
    }
    return tokens;
}

TEST(gmScanner, LocalWithAHexConstant)
{
    std::vector<Token> expected = {{KEYWORD_LOCAL, "local"},
                                   {IDENTIFIER, "x"},
                                   {'=', "="},
                                   {CONSTANT_HEX, "0x1F"},
                                   {';', ";"}};
    EXPECT_EQ(expected, Scan("local x = 0x1F;"));
    EXPECT_EQ(31, gmScanHexValue("0x1F"));
    EXPECT_EQ(-1, gmScanHexValue("0xFFFFFFFF"));
    // Too many digits for 32 bits: the result has all bits set, not the low eight digits
    // 0xCDEF0123.
    EXPECT_EQ(-1, gmScanHexValue("0x123456789ABCDEF0123"));
}

TEST(gmScanner, LogicalSymbolsAndWords)
{
    std::vector<Token> expected = {{IDENTIFIER, "a"},  {KEYWORD_AND, "&&"}, {IDENTIFIER, "b"},
                                   {KEYWORD_OR, "||"}, {'!', "!"},          {IDENTIFIER, "c"}};
    EXPECT_EQ(expected, Scan("a&&b||!c"));
    EXPECT_EQ(KEYWORD_AND, Scan("and")[0].kind);
    EXPECT_EQ(IDENTIFIER, Scan("While")[0].kind);
    // The longer match wins: the underscore makes the whole word an identifier, although it begins
    // with a keyword.
    EXPECT_EQ(IDENTIFIER, Scan("while_")[0].kind);
    EXPECT_EQ(KEYWORD_WHILE, Scan("while")[0].kind);
}

TEST(gmScanner, NumbersByLongestMatch)
{
    struct Case
    {
        const char* text;
        std::vector<Token> tokens;
    };
    // Where a longer form cannot be completed, the token ends at the last valid point and scanning
    // resumes there. So 2 is no binary digit and starts a new token, 5e lacks exponent digits, and
    // the suffix f needs a point or an exponent before it.
    const Case cases[] = {
        {"0b102", {{CONSTANT_BINARY, "0b10"}, {CONSTANT_INT, "2"}}},
        {".5", {{CONSTANT_FLOAT, ".5"}}},
        {"5.", {{CONSTANT_FLOAT, "5."}}},
        {"5.e3f", {{CONSTANT_FLOAT, "5.e3f"}}},
        {"5e-3", {{CONSTANT_FLOAT, "5e-3"}}},
        {"5e", {{CONSTANT_INT, "5"}, {IDENTIFIER, "e"}}},
        {"0x", {{CONSTANT_INT, "0"}, {IDENTIFIER, "x"}}},
        {"1f", {{CONSTANT_INT, "1"}, {IDENTIFIER, "f"}}},
        {"1.5.3", {{CONSTANT_FLOAT, "1.5"}, {CONSTANT_FLOAT, ".3"}}},
        {"1e5ff", {{CONSTANT_FLOAT, "1e5f"}, {IDENTIFIER, "f"}}},
        {"::", {{':', ":"}, {':', ":"}}},
        {"a>>=b", {{IDENTIFIER, "a"}, {SYMBOL_ASGN_BSR, ">>="}, {IDENTIFIER, "b"}}},
        {"x.y", {{IDENTIFIER, "x"}, {'.', "."}, {IDENTIFIER, "y"}}},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.tokens, Scan(c.text)) << c.text;
    }
    EXPECT_EQ(2, gmScanBinaryValue("0b10"));
    EXPECT_EQ(123, gmScanIntValue("123"));
    EXPECT_FLOAT_EQ(5000.0f, gmScanFloatValue("5.e3f"));
}

TEST(gmScanner, CharacterConstants)
{
    gmLog log;
    EXPECT_EQ(65, gmScanCharValue("'A'", &log, 1));
    EXPECT_EQ(10, gmScanCharValue("'\\n'", &log, 1));
    // Each character shifts the earlier ones up by 8 bits: 97 * 256 + 98 = 24930.
    EXPECT_EQ(97 * 256 + 98, gmScanCharValue("'ab'", &log, 1));
    EXPECT_EQ(0x61626364, gmScanCharValue("'abcd'", &log, 1));
    bool first = true;
    EXPECT_EQ(nullptr, log.GetEntry(first));
    // A fifth character pushes the first, 0x61, out of the 32 bits; the last four remain and the
    // log gets an entry with the line passed in.
    EXPECT_EQ(0x62636465, gmScanCharValue("'abcde'", &log, 7));
    first = true;
    EXPECT_STREQ("truncated char, line 7", log.GetEntry(first));
    EXPECT_EQ(CONSTANT_CHAR, Scan("'\\''")[0].kind);
    EXPECT_EQ(TOKEN_ERROR, Scan("''")[0].kind);
}

TEST(gmScanner, StringLiterals)
{
    // The digits of an escape are decimal: 65 is 'A', whereas octal 65 would be '5'.
    EXPECT_EQ("aAb", gmScanStringValue("\"a\\65b\""));
    // An escape takes at most three digits, so 065 gives 'A' and the 9 stays an ordinary
    // character.
    EXPECT_EQ("A9", gmScanStringValue("\"\\0659\""));
    EXPECT_EQ("\"\\'", gmScanStringValue("\"\\\"\\\\\\'\""));
    EXPECT_EQ("tab\there", gmScanStringValue("\"tab\\there\""));
    // Between backquotes a doubled backquote stands for one, and a backslash is an ordinary
    // character.
    EXPECT_EQ("it`s", gmScanStringValue("`it``s`"));
    EXPECT_EQ("a\\n", gmScanStringValue("`a\\n`"));
    std::vector<Token> both = Scan("\"x\" `y`");
    ASSERT_EQ(2u, both.size());
    EXPECT_EQ(CONSTANT_STRING, both[0].kind);
    EXPECT_EQ(CONSTANT_STRING, both[1].kind);
    EXPECT_EQ((std::vector<Token>{{CONSTANT_STRING, "\"\""}}), Scan("\"\""));
    // The token text keeps its quotes and doubled backquotes; only gmScanStringValue resolves
    // them.
    EXPECT_EQ((std::vector<Token>{{CONSTANT_STRING, "`it``s`"}}), Scan("`it``s`"));
}

TEST(gmScanner, UnterminatedLiteralsStartWithAnErrorToken)
{
    std::vector<Token> tokens = Scan("\"abc");
    ASSERT_FALSE(tokens.empty());
    // The error token covers just the opening quote, not the rest of the text.
    EXPECT_EQ((Token{TOKEN_ERROR, "\""}), tokens[0]);
    tokens = Scan("\"ab\\\ncd\"");
    EXPECT_EQ(TOKEN_ERROR, tokens[0].kind);
}

TEST(gmScanner, LinesCountInWhitespaceStringsAndComments)
{
    int lines = 0;
    std::vector<Token> tokens = Scan("a\n\"x\ny\"\n/* c\n\n*/ b // end\n", &lines);
    EXPECT_EQ(3u, tokens.size());
    // Starting at 1, six newlines are passed: after a, inside the string, after it, two in the
    // block comment and one ending the line comment.
    EXPECT_EQ(7, lines);
    // An unclosed comment swallows the rest of the input without an error token.
    EXPECT_EQ((std::vector<Token>{{IDENTIFIER, "a"}}), Scan("a /* never closed\n"));
}

TEST(gmScanner, CharactersThatStartNoTokenAreErrors)
{
    // Where char is signed, the bytes from 0x80 up are negative and \xff equals EOF; they must
    // still give an error token and not end the scan.
    const char* texts[] = {"@", "#", "$", "?", "\\", "\x80", "\xff", "\x01"};
    for (const char* text : texts)
    {
        std::vector<Token> tokens = Scan(text);
        ASSERT_EQ(1u, tokens.size()) << (int)(unsigned char)text[0];
        EXPECT_EQ(TOKEN_ERROR, tokens[0].kind);
    }
    EXPECT_STREQ("KEYWORD_LOCAL", gmTokenName(KEYWORD_LOCAL));
    EXPECT_STREQ("TOKEN_ERROR", gmTokenName(TOKEN_ERROR));
}
} // namespace
