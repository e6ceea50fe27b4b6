// Text, hash and conversion utilities of the bot library.
#include "ServicesTestSupport.h"
#include "Utils.h"

#include <climits>
#include <cmath>
#include <memory>

namespace
{
// Capitals are folded before hashing, so every spelling of a name gives one value. The empty text
// runs no round and returns the start value 0x811C9DC5.
TEST(NameHash, KnownVectorsFoldAsciiCapitals)
{
    EXPECT_EQ(Utils::Hash32("abc"), 0x1A47E90Bu);
    EXPECT_EQ(Utils::Hash32("ABC"), 0x1A47E90Bu);
    EXPECT_EQ(Utils::Hash32("aBc"), 0x1A47E90Bu);
    EXPECT_EQ(Utils::Hash32(""), 0x811C9DC5u);
    EXPECT_EQ(Utils::Hash32("Attack"), 0x4595B8FDu);
    EXPECT_EQ(Utils::Hash32("ATTACK"), 0x4595B8FDu);
    // MakeHash32 gives 0 for an empty name, where Hash32 gives its start value.
    EXPECT_EQ(Utils::MakeHash32("", false), 0u);
    // bytes from 0x80 up are hashed as they are: published FNV-1a of "\xC4"
    EXPECT_EQ(Utils::Hash32("\xC4"), (0x811C9DC5u ^ 0xC4u) * 0x01000193u);
    EXPECT_EQ(Utils::Hash64(""), 0x84222325000001B3ull);
    // One round by hand: xor the byte into the start value, then multiply by the prime, wrapping
    // at 64 bits.
    EXPECT_EQ(Utils::Hash64("a"), (0x84222325000001B3ull ^ 'a') * 0x00000100000001B3ull);
}

TEST(NameHash, RegistryKeepsFirstTextAndPrintsUnknownAsHex)
{
    // This has to come before the name is registered. The registry isn't reset here, so a test
    // that registered "attack" earlier in the same process would break this line.
    EXPECT_EQ(Utils::HashToString(0x4595B8FDu), "4595b8fd");
    EXPECT_EQ(Utils::MakeHash32("Attack"), 0x4595B8FDu);
    Utils::AddHashedString("attack");
    // "attack" has the same hash, but the first text registered stays.
    EXPECT_EQ(Utils::HashToString(0x4595B8FDu), "Attack");
    // Unknown hashes print in lower case without leading zeros.
    EXPECT_EQ(Utils::HashToString(0x00000ABCu), "abc");
}

TEST(NameHash, EmptyNameIsRegisteredButHashesToZero)
{
    EXPECT_EQ(Utils::MakeHash32(""), 0u);
    // The empty text is filed under its Hash32 value, not under the 0 that was returned.
    // Unregistered, this would print "811c9dc5".
    EXPECT_EQ(Utils::HashToString(0x811C9DC5u), "");
}

TEST(NameHash, Ids)
{
    EXPECT_EQ(Utils::MakeId32(uint16_t(0x1234), uint16_t(0xABCD)), 0x1234ABCDu);
    // The first character goes into the lowest byte, so 'd' (0x64) ends up on top. The 16-bit form
    // above puts its first argument in the high half instead.
    EXPECT_EQ(Utils::MakeId32('a', 'b', 'c', 'd'), 0x64636261u);
    EXPECT_EQ(Utils::MakeId32("abcd"), 0x64636261u);
    // a text shorter than four bytes is not read past its end
    const std::unique_ptr<char[]> shortText(new char[3]{'a', 'b', '\0'});
    EXPECT_EQ(Utils::MakeId32(shortText.get()), 0x00006261u);
    uint16_t hi = 0, lo = 0;
    Utils::SplitId32(0x1234ABCDu, hi, lo);
    EXPECT_EQ(hi, 0x1234);
    EXPECT_EQ(lo, 0xABCD);
}

// The string argument is a set of separators, and runs of them give no empty tokens. Note "  abc":
// with no separator after the word it stays whole, leading blanks included, while " x y" is split
// into clean words.
TEST(Tokenize, SetFormSkipsEmptyTokens)
{
    const struct
    {
        const char* text;
        StringVector expected;
    } cases[] = {
        {"a  b ", {"a", "b"}}, {"   ", {}}, {"  abc", {"  abc"}}, {"", {}}, {" x y", {"x", "y"}},
    };
    for (const auto& c : cases)
    {
        StringVector tokens;
        Utils::Tokenize(c.text, std::string(" "), tokens);
        EXPECT_EQ(tokens, c.expected) << "'" << c.text << "'";
    }
    // This form appends to the list it is given, so "old" stays in front.
    StringVector kept = {"old"};
    Utils::Tokenize("p:q", std::string(":"), kept);
    EXPECT_EQ(kept, (StringVector{"old", "p", "q"}));
}

TEST(Tokenize, SingleSeparatorKeepsEmptyFields)
{
    const struct
    {
        const char* text;
        StringVector expected;
    } cases[] = {
        {"", {""}},       {"a,,b", {"a", "", "b"}}, {"a,", {"a", ""}},
        {"abc", {"abc"}}, {",a", {"", "a"}},
    };
    for (const auto& c : cases)
    {
        // The single-character form empties the list first, so "stale" must be gone. It gives one
        // field more than there are separators, and even an empty text yields one empty field.
        StringVector tokens = {"stale"};
        Utils::Tokenize(c.text, ',', tokens);
        EXPECT_EQ(tokens, c.expected) << "'" << c.text << "'";
    }
}

TEST(TextUtils, TruthWordsAreCaseSensitive)
{
    EXPECT_TRUE(Utils::StringToTrue("on"));
    EXPECT_TRUE(Utils::StringToTrue("1"));
    EXPECT_FALSE(Utils::StringToTrue("On"));
    EXPECT_FALSE(Utils::StringToTrue("TRUE"));
    EXPECT_TRUE(Utils::StringToFalse("off"));
    EXPECT_FALSE(Utils::StringToFalse("Off"));
    // Codes 11 and 12 are vertical tab and form feed, which the C library's isspace accepts in the
    // "C" locale and this function doesn't.
    EXPECT_FALSE(Utils::IsWhiteSpace(11));
    EXPECT_FALSE(Utils::IsWhiteSpace(12));
    EXPECT_TRUE(Utils::IsWhiteSpace('\r'));
    // Only ASCII letters are lowered; the byte 0xC4 passes unchanged.
    EXPECT_EQ(Utils::StringToLower("AbC\xC4"), "abc\xC4");
    EXPECT_EQ(Utils::StringCompareNoCase("Goal", "gOAL"), 0);
    EXPECT_LT(Utils::StringCompare("a", "b"), 0);
}

// The expression must cover the whole text, case ignored, so "att" doesn't match "attack". Escaped
// braces and parentheses act as operators, a newline separates alternatives, and a ']' placed
// first in a bracket set is an ordinary character.
TEST(RegexMatch, NamesPrefixesAndExpressions)
{
    const struct
    {
        const char* expression;
        const char* text;
        bool match;
    } cases[] = {
        {"attack", "ATTACK", true},
        {"att.*", "Attack_1", true},
        {"att.*", "xattack", false},
        {"att", "attack", false},
        {"", "", true},
        {"", "x", false},
        {".*", "anything", true},
        {"goal_.*_red", "GOAL_1_RED", true},
        {"goal_.*_red", "goal_1_blue", false},
        {"x\\{2\\}", "xx", true},
        {"\\(ab\\)+", "ABAB", true},
        {"red\nblue", "BLUE", true},
        {"[]a]+", "]a]", true},
        {"[[:digit:]]+", "123", true},
        {"[[:digit:]]+", "12a", false},
        {".*\\.gm", "weapon.GM", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Utils::RegexMatch(c.expression, c.text), c.match)
            << "'" << c.expression << "' on '" << c.text << "'";
}

// A failed expression returns false just like a plain mismatch, so the log line is what tells them
// apart here.
TEST_F(ServicesTest, RegexErrorsAreLoggedAndDoNotMatch)
{
    OpenLog();
    EXPECT_FALSE(Utils::RegexMatch("[", "x"));
    // overlong input is refused before the recursive matcher sees it
    EXPECT_FALSE(Utils::RegexMatch(".*a", std::string(100000, 'a').c_str()));
    g_Logger.Stop();
    const std::string log = ReadFile(logFile);
    EXPECT_NE(log.find("Regex '[' failed: "), std::string::npos) << log;
    EXPECT_NE(log.find("Regex '.*a' failed: "), std::string::npos) << log;
}

TEST(Conversions, StrictIntAndFloat)
{
    const struct
    {
        const char* text;
        bool ok;
        int value;
    } ints[] = {{"12", true, 12},
                {" -7", true, -7},
                {"12a", false, 0},
                {"", false, 0},
                {"99999999999", false, 0},
                {"2147483647", true, INT_MAX},
                {"-2147483648", true, INT_MIN}};
    for (const auto& c : ints)
    {
        // The 555 shows that a refused text leaves the output untouched. Leading blanks are
        // allowed, but trailing text and values outside int are not.
        int v = 555;
        EXPECT_EQ(Utils::ConvertString(std::string(c.text), v), c.ok) << c.text;
        EXPECT_EQ(v, c.ok ? c.value : 555) << c.text;
    }
    float f = 9.f;
    EXPECT_TRUE(Utils::ConvertString(std::string("0.5"), f));
    EXPECT_EQ(f, 0.5f);
    EXPECT_TRUE(Utils::ConvertString(std::string("-2e3"), f));
    EXPECT_EQ(f, -2000.f);
    // Set back to 9 so that the three refusals below can be checked together.
    f = 9.f;
    EXPECT_FALSE(Utils::ConvertString(std::string("1e39"), f));
    EXPECT_FALSE(Utils::ConvertString(std::string("0.5x"), f));
    EXPECT_FALSE(Utils::ConvertString(std::string("nan"), f));
    EXPECT_EQ(f, 9.f);
}

TEST(Conversions, StreamFormsTakeTheValueAtTheStart)
{
    uint8_t byte = 0;
    EXPECT_TRUE(Utils::ConvertString<uint8_t>("65", byte));
    // A stream reads uint8_t as a character, so "65" gives '6', whose code is 54, and not the
    // number 65.
    EXPECT_EQ(byte, 54);
    uint32_t u = 0;
    // Text after the value is ignored here, unlike in the strict int and float forms.
    EXPECT_TRUE(Utils::ConvertString<uint32_t>("42 tail", u));
    EXPECT_EQ(u, 42u);
    EXPECT_FALSE(Utils::ConvertString<uint32_t>("x", u));
    Vector3f v;
    EXPECT_TRUE(Utils::ConvertString<Vector3f>("1 2 3", v));
    EXPECT_EQ(v, Vector3f(1, 2, 3));
    // All three components are needed; running out of text after the second is a failure.
    EXPECT_FALSE(Utils::ConvertString<Vector3f>("1 2", v));

    std::string text;
    EXPECT_TRUE(Utils::ConvertString(0.1f, text));
    EXPECT_EQ(text, "0.1");
    EXPECT_TRUE(Utils::ConvertString(1234567.f, text));
    // Floats are written with the stream's default of six significant digits, so larger values
    // lose digits and change to exponent form.
    EXPECT_EQ(text, "1.23457e+06");
    EXPECT_TRUE(Utils::ConvertString(-12, text));
    EXPECT_EQ(text, "-12");
}

TEST(Formatting, BytesVectorsEntitiesPriorities)
{
    EXPECT_EQ(Utils::FormatByteString(1023), "1023 bytes");
    EXPECT_EQ(Utils::FormatByteString(1024), "1 KB");
    EXPECT_EQ(Utils::FormatByteString(1536), "1.5 KB");
    // 123456789 / 1048576 is 117.7376, cut to six significant digits. The same rule prints whole
    // units without decimals, as in "1 KB".
    EXPECT_EQ(Utils::FormatByteString(123456789), "117.738 MB");
    EXPECT_EQ(Utils::FormatByteString(1ull << 40), "1 TB");
    EXPECT_EQ(Utils::FormatVectorString(Vector3f(1, -2.5f, 0.0004f)), "(1.000, -2.500, 0.000)");
    // The low 16 bits are the first number, 3. The high 16 bits, 0xFFFF, are read as signed and
    // give -1.
    EXPECT_EQ(Utils::FormatEntityString(GameEntity(int32_t(0xFFFF0003u))), "3:-1");
    EXPECT_STREQ(Priority::AsString(0), "Zero");
    EXPECT_STREQ(Priority::AsString(9), "Override");
    // Values outside the table give an empty text and not null, so the result can be printed
    // directly.
    EXPECT_STREQ(Priority::AsString(10), "");
    EXPECT_STREQ(Priority::AsString(-1), "");
}

TEST(Formatting, BuffersCutAndTerminate)
{
    const std::string longText(2000, 'x');
    const va formatted("%s", longText.c_str());
    // Text beyond 1023 characters is cut without an error.
    EXPECT_EQ(std::string(formatted).size(), 1023u);
    // Backslashes become slashes both in the format and in the inserted text.
    const filePath path("%s\\%s", "dir\\sub", "file.gm");
    EXPECT_STREQ(path.c_str(), "dir/sub/file.gm");
    EXPECT_STREQ(path.FileName(), "file.gm");
    EXPECT_STREQ(filePath("plain").FileName(), "plain");

    // the standard bounded copy: a long source fills the buffer unterminated,
    // a short one is padded with NULs
    char dest[4];
    Utils::StringCopy(dest, "abcdef", sizeof(dest));
    // The copy has no terminator, so the length is given explicitly; reading it as a C string
    // would run past the array.
    EXPECT_EQ(std::string(dest, sizeof(dest)), std::string("abcd"));
    char padded[6] = {'x', 'x', 'x', 'x', 'x', 'x'};
    Utils::StringCopy(padded, "ab", sizeof(padded));
    EXPECT_EQ(std::string(padded, sizeof(padded)), std::string("ab\0\0\0\0", 6));
    char small[8];
    // Unlike StringCopy, this always leaves room for the terminator: seven digits and a NUL fill
    // the eight bytes.
    EXPECT_STREQ(Utils::VarArgs(small, sizeof(small), "%d", 123456789), "1234567");
    // Slash, colon and backslash each become an underscore, while dots are kept.
    EXPECT_EQ(Utils::CleanFileName("../maps/x:y\\z"), ".._maps_x_y_z");

    std::string trimmed = "a-b_c-";
    // The characters are removed everywhere in the text, not only at its ends.
    Utils::StringTrimCharacters(trimmed, "-_");
    EXPECT_EQ(trimmed, "abc");
}

TEST(StringBuffer, PoolKeepsOneByteFree)
{
    // Room for 4 strings and 8 bytes. "abc" takes 4 with its terminator, "abc1" would need 5 more
    // and is refused, and "ab" needs 3 and still fits. A refused add leaves the pool usable.
    StringBuffer pool(4, 8);
    const char* abc = pool.AddUniqueString("abc");
    ASSERT_NE(abc, nullptr);
    // Adding a text already held returns the same pointer and takes no more space.
    EXPECT_EQ(pool.AddUniqueString("abc"), abc);
    EXPECT_EQ(pool.AddUniqueString("abc1"), nullptr);
    EXPECT_EQ(pool.Find("abc"), abc);
    // Only whole strings are found, so the start of "abc" doesn't count as "ab".
    EXPECT_EQ(pool.Find("ab"), nullptr);
    EXPECT_NE(pool.AddUniqueString("ab"), nullptr);

    // Plenty of bytes but a single slot, so here it is the string count that refuses the second
    // text.
    StringBuffer noSlots(1, 64);
    EXPECT_NE(noSlots.AddUniqueString("one"), nullptr);
    EXPECT_EQ(noSlots.AddUniqueString("two"), nullptr);
}

TEST(Diagnostics, SoftAssertPrintsItsBlockOnlyWhenFalse)
{
    ::testing::internal::CaptureStdout();
    // The function returns the condition it was given. This call must print nothing, as the
    // comparison below expects exactly one block.
    EXPECT_TRUE(Utils::SoftAssertFunction(FireAlways, true, "x", "f.cpp", 1, "quiet"));
    EXPECT_FALSE(
        Utils::SoftAssertFunction(FireAlways, false, "a == b", "dir/f.cpp", 42, "value %d", 7));
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "--------------------\nAssertion: a == b\nvalue 7\ndir/f.cpp : 42\n"
                   "--------------------\n");
}

TEST_F(ServicesTest, ErrorObjPrintsInfoThenErrors)
{
    ErrorObj errors;
    errors.AddError("bad %s", "goal");
    errors.AddInfo("loaded %d", 3);
    errors.PrintToConsole();
    // Infos and errors go to the engine through separate calls, so the error added first doesn't
    // show up among the messages.
    EXPECT_EQ(engine.messages, (std::vector<std::string>{"loaded 3"}));
    EXPECT_EQ(engine.errors, (std::vector<std::string>{"bad goal"}));
}

TEST(RandomShuffle, KeepsElementsAndLeavesShortRangesAlone)
{
    std::vector<int> one = {7};
    Utils::RandomShuffle(one.begin(), one.end());
    EXPECT_EQ(one, std::vector<int>{7});
    std::vector<int> many = {1, 2, 3, 4, 5, 6, 7, 8};
    // A fixed seed keeps the run repeatable. The check sorts a copy, so it holds for whatever
    // order the shuffle gives and only fails if an element is lost or doubled.
    std::srand(3);
    Utils::RandomShuffle(many.begin(), many.end());
    std::vector<int> sorted = many;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
}
} // namespace
