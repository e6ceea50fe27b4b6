// Strings, colour codes, paths, bit sets, the temporary formatters and info strings.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "comma_locale.h"
#include "k_shared.h"
#include "syscall_recorder.h"

namespace
{
// Exercises the string, number and info-string helpers with short inputs whose results can be read
// off the line. Many helpers edit the caller's buffer, so the tests use local arrays and check
// both the content and the cut at the buffer's end. Errors that are fatal in the game arrive here
// as a HostError exception, while milder ones are read back as the last recorded print. Some
// results live in shared rotating storage, and separate tests pin down how long they stay valid.
class Strings : public ::testing::Test
{
  protected:
    void SetUp() override { recorder::install(); }
};

// Gives an empty string when nothing was printed, since back() needs at least one element.
std::string lastPrint()
{
    return recorder::prints().empty() ? "" : recorder::prints().back();
}

TEST_F(Strings, ComparisonsFoldCaseAndOrderHighBytesFirst)
{
    // A null argument gives -1, even when both are null, so 0 means two real and equal strings.
    EXPECT_EQ(K_stricmp(nullptr, nullptr), -1);
    EXPECT_EQ(K_stricmp("abc", nullptr), -1);
    // The result is just the sign of the first difference, here c before d after folding case.
    EXPECT_EQ(K_stricmp("abc", "ABD"), -1);
    EXPECT_EQ(K_stricmp("ABD", "abc"), 1);
    EXPECT_EQ(K_stricmp("MiXeD", "mixed"), 0);
    // The limit of two characters stops the comparison before c and d differ.
    EXPECT_EQ(K_stricmpn("abc", "abd", 2), 0);
    // This one does not fold case: a is 97 and A is 65, so the lower-case string is greater.
    EXPECT_EQ(K_strncmp("abc", "ABC", 3), 1);
    // bytes 128..255 are negative and order before ASCII on every platform
    EXPECT_EQ(K_stricmp("\xe9", "a"), -1);
    EXPECT_EQ(K_strncmp("a\xe9", "aa", 2), -1);
}

TEST_F(Strings, CopyAndAppendCutToTheBuffer)
{
    char buf[8];
    // Filling with z first makes it visible that the copy zeroes the bytes behind the text.
    memset(buf, 'z', sizeof(buf));
    K_strncpyz(buf, "abc", sizeof(buf));
    EXPECT_STREQ(buf, "abc");
    EXPECT_EQ(buf[6], '\0'); // the rest is zero-filled
    // Eight bytes hold seven characters and the terminator.
    K_strncpyz(buf, "abcdefghijk", sizeof(buf));
    EXPECT_STREQ(buf, "abcdefg");
    K_strncpyz(buf, "ab", sizeof(buf));
    // Two characters are in place already, so five of the eight appended ones fit.
    K_strcat(buf, sizeof(buf), "cdefghij");
    EXPECT_STREQ(buf, "abcdefg");
}

TEST_F(Strings, CopyErrorsAreFatal)
{
    char buf[4];
    EXPECT_THROW(K_strncpyz(buf, nullptr, 4), HostError);
    EXPECT_THROW(K_strncpyz(buf, "a", 0), HostError);
    // The text is already longer than the stated size of 4, which is an error before anything is
    // appended.
    char over[8] = "abcdefg";
    EXPECT_THROW(K_strcat(over, 4, "x"), HostError);
}

TEST_F(Strings, ColourCodesHaveNoWidth)
{
    // The code ^1 has no width; a caret followed by another caret is no code, so both count: H, i,
    // ^ and ^.
    EXPECT_EQ(K_PrintStrlen("^1Hi^^"), 4);
    EXPECT_EQ(K_PrintStrlen(nullptr), 0);
    EXPECT_EQ(K_PrintStrlen("a^"), 2);
    char a[] = "^1Hi^^";
    EXPECT_STREQ(K_CleanStr(a), "Hi^^");
    // A fresh array is needed because the previous call edited its argument in place.
    char b[] = "^1Hi^^";
    // Here the colour code stays and the carets at the end go, the reverse of K_CleanStr.
    EXPECT_STREQ(K_ZenraCleanStr(b), "^1Hi");
    // The literal is split so that the c is not taken as part of the hexadecimal escape.
    char c[] = "a\tb\x7f"
               "c\xe9";
    EXPECT_STREQ(K_CleanStr(c), "abc");
}

TEST_F(Strings, DirectoryNamesLoseLeadingDotsAndBadCharacters)
{
    // The dots in front, the slash and the space are dropped.
    char s[] = "..my/dir name";
    EXPECT_STREQ(K_CleanDirName(s), "mydirname");
    char t[] = "a\"\\@!&'()*+/;<>?[]|~b.c";
    // The dot inside the name stays; dots are removed at the start of the name.
    EXPECT_STREQ(K_CleanDirName(t), "ab.c");
    // Control characters and bytes above 127 are not in the set of bad characters.
    EXPECT_FALSE(K_isBadDirChar('\x01'));
    EXPECT_FALSE(K_isBadDirChar((char)0xe9));
}

TEST_F(Strings, CharacterClasses)
{
    EXPECT_TRUE(K_isprint(' '));
    // 127 is the delete control character, one past the last printable one.
    EXPECT_FALSE(K_isprint(127));
    EXPECT_TRUE(K_isforfilename('_'));
    EXPECT_FALSE(K_isforfilename('-'));
    EXPECT_FALSE(K_isalpha(0xe9));
}

TEST_F(Strings, PathHelpers)
{
    char p[] = "a\\b\\c.txt";
    COM_FixPath(p);
    EXPECT_STREQ(p, "a/b/c.txt");
    EXPECT_STREQ(COM_SkipPath("maps/x/y.bsp"), "y.bsp");
    EXPECT_STREQ(COM_SkipPath("plain"), "plain");

    char out[16];
    COM_StripExtension("maps/a.b/c.tga", out, sizeof(out));
    EXPECT_STREQ(out, "maps/a"); // the first dot anywhere
    // The size counts the terminator, so the result is cut to seven characters.
    COM_StripExtension("averyveryverylongname.x", out, 8);
    EXPECT_STREQ(out, "averyve");
    COM_StripFilename("maps/x/y.bsp", out, sizeof(out));
    // The slash at the end is kept; without a slash the result below is empty.
    EXPECT_STREQ(out, "maps/x/");
    COM_StripFilename("noslash", out, sizeof(out));
    EXPECT_STREQ(out, "");
    COM_StripFilename("folder/", out, 4);
    EXPECT_STREQ(out, "fol");
}

TEST_F(Strings, DefaultExtension)
{
    struct
    {
        // A dot in a directory name does not count as an extension, nor does one at the very start
        // of the name, so both get the default added.
        const char* in;
        const char* out;
    } cases[] = {
        {"maps/a.b/c", "maps/a.b/c.bsp"},
        {"maps/c.map", "maps/c.map"},
        {".a", ".a.bsp"},
        {"", ".bsp"},
    };
    for (const auto& c : cases)
    {
        // The extension is added in place, so the buffer needs room beyond the input.
        char path[MAX_QPATH];
        K_strncpyz(path, c.in, sizeof(path));
        COM_DefaultExtension(path, sizeof(path), ".bsp");
        EXPECT_STREQ(path, c.out) << c.in;
    }
}

TEST_F(Strings, BitSetsAndByteOrder)
{
    int bits[2] = {0, 0};
    COM_BitSet(bits, 0);
    COM_BitSet(bits, 31);
    // Bit 33 falls in the second word as bit 1, which makes that word 2.
    COM_BitSet(bits, 33);
    EXPECT_EQ((unsigned)bits[0], 0x80000001u);
    EXPECT_EQ(bits[1], 2);
    EXPECT_TRUE(COM_BitCheck(bits, 31));
    COM_BitClear(bits, 31);
    EXPECT_FALSE(COM_BitCheck(bits, 31));

    // The Big functions swap bytes and LittleLong does not, which holds on a little-endian
    // machine.
    EXPECT_EQ(BigShort((short)0x1234), (short)0x3412);
    EXPECT_EQ(BigLong(0x12345678), 0x78563412);
    EXPECT_EQ(BigLong64((kint64)0x0102030405060708LL), (kint64)0x0807060504030201LL);
    EXPECT_EQ(LittleLong(0x12345678), 0x12345678);
    EXPECT_EQ(BigFloat(BigFloat(1.5f)), 1.5f);
    const unsigned char le[] = {0x49, 0x43, 0x50, 0x53, 0xff, 0xfe};
    EXPECT_EQ(K_ReadLE32(le), 0x53504349);
    // The bytes ff fe read low byte first are 0xfeff, or 65279, and as a signed 16-bit value 65279
    // - 65536 = -257.
    EXPECT_EQ(K_ReadLE16(le + 4), (int16_t)-257);
    // The arguments are lower bound, upper bound and value.
    EXPECT_EQ(Com_Clamp(0, 1, 2), 1.0f);
    EXPECT_EQ(Com_Clamp(0, 1, -2), 0.0f);
}

TEST_F(Strings, FormattingCutsAndReports)
{
    char buf[4];
    // Overflow gives -1 but leaves a terminated, shortened text in the buffer.
    EXPECT_EQ(Com_sprintf(buf, sizeof(buf), "%s", "abcdef"), -1);
    EXPECT_STREQ(buf, "abc");
    EXPECT_EQ(lastPrint(), "Com_sprintf: overflow of 4 bytes buffer\n");
    // Three characters and the terminator fill the four bytes exactly and do not count as
    // overflow.
    EXPECT_EQ(Com_sprintf(buf, sizeof(buf), "%d", 123), 3);
    EXPECT_STREQ(buf, "123");
}

TEST_F(Strings, VaResultsAreDistinctUntilTheRingWraps)
{
    char* a = va("%s", "first");
    char* b = va("%s", "second");
    EXPECT_NE(a, b);
    EXPECT_STREQ(a, "first");
    EXPECT_STREQ(b, "second");
    // about 32000 bytes of later results wrap the ring over the first
    std::string chunk(999, 'q');
    bool overwritten = false;
    // A result takes 1000 bytes with its terminator, so 40 rounds write 40000 bytes, more than the
    // ring holds; the loop stops as soon as the first result changes.
    for (int i = 0; i < 40 && !overwritten; i++)
    {
        va("%s", chunk.c_str());
        overwritten = strcmp(a, "first") != 0;
    }
    EXPECT_TRUE(overwritten);
}

TEST_F(Strings, VaRefusesResultsOfTheWholeBuffer)
{
    // With its terminator this needs 32001 bytes; one character fewer fits.
    std::string big(32000, 'w');
    EXPECT_THROW(va("%s", big.c_str()), HostError);
    std::string fits(31999, 'w');
    EXPECT_EQ(strlen(va("%s", fits.c_str())), 31999u);
}

TEST_F(Strings, TvRotatesThroughEightVectors)
{
    float* first = tv(1, 2, 3);
    // Seven more calls use up the other vectors of the ring, and the ninth call returns the first
    // again. Keep no more than eight results at a time.
    for (int i = 0; i < 7; i++)
    {
        EXPECT_NE(tv(0, 0, 0), first);
    }
    EXPECT_EQ(first[2], 3.0f); // still valid after seven further calls
    EXPECT_EQ(tv(4, 5, 6), first);
}

TEST_F(Strings, StripControlCharsLeavesOneLineOfText)
{
    struct
    {
        const char* in;
        const char* out;
    } cases[] = {
        {"hi\n0:00 Kill: 1 2 3: a killed b", "hi0:00 Kill: 1 2 3: a killed b"},
        {"a\tb\rc\x7f"
         "d\x1b",
         "abcd"},
        {"^1Red \xe9t\xe9", "^1Red \xe9t\xe9"}, // colour codes and high bytes stay
        {"\n\n", ""},
    };
    for (const auto& c : cases)
    {
        char out[64];
        K_StripControlChars(c.in, out, sizeof(out));
        EXPECT_STREQ(out, c.out) << c.in;
    }
    char small[4];
    // The dropped newline takes up no room, so three visible characters still fit.
    K_StripControlChars("a\nbcdef", small, sizeof(small));
    EXPECT_STREQ(small, "abc");
}

// Called once under the default locale and once under the comma locale, so both runs must give the
// same values.
void expectNumbersReadInTheCLocaleWay()
{
    EXPECT_EQ(K_atof("1.5"), 1.5);
    // Reading stops at the comma, also where the locale uses it as the decimal sign.
    EXPECT_EQ(K_atof("1,5"), 1.0);
    EXPECT_EQ(K_atof("-2.25e2x"), -225.0);
    EXPECT_EQ(K_atof("   12345.67"), 12345.67); // a right-aligned field
    EXPECT_EQ(K_atof("0x10"), 16.0);            // hexadecimal forms are numbers, as atof reads them
    // Hexadecimal 1.8 is 1.5, and p1 doubles it to 3; the z ends the number.
    EXPECT_EQ(K_atof(" -0x1.8p1z"), -3.0);
    EXPECT_EQ(K_atof("0x"), 0.0);
    EXPECT_EQ(K_atof("abc"), 0.0);
    EXPECT_EQ(K_atof("inf"), 0.0); // not finite: no number here
    EXPECT_EQ(K_atof("-nan"), 0.0);
    EXPECT_EQ(K_atof("1e999"), 0.0);
    EXPECT_EQ(K_atof(".5"), 0.5);
    const char* text = "1-2.5e1 x";
    const char* end = nullptr;
    EXPECT_EQ(K_ReadNumber(text, &end), 1.0);
    // The first read stops at the minus sign, and the second takes -2.5e1 = -25 from there, so
    // numbers can be read one after another without a separator.
    EXPECT_EQ(K_ReadFloat(end, &end), -25.0f);
    EXPECT_STREQ(end, " x");
    EXPECT_EQ(K_ReadNumber(end, &end), 0.0);
    EXPECT_STREQ(end, " x") << "no number: the end stays at the text";
    // K_ReadNumber passes infinity on; K_atof turns it into 0.
    EXPECT_TRUE(std::isinf(K_ReadNumber("infinity", nullptr)));
    EXPECT_EQ(K_atoi("42abc"), 42);
    // Too large for an int, so the value is held at the largest one.
    EXPECT_EQ(K_atoi("99999999999"), 2147483647);
    // the decimal reader of settings: the same decimal forms, nothing else
    const struct
    {
        const char* text;
        double value;
    } decimals[] = {{"1.5", 1.5},    {"1,5", 1.0}, {"-2.25e2x", -225.0}, {"  .5", 0.5},
                    {"0x10", 0.0},   {"inf", 0.0}, {"nan", 0.0},         {"1e", 1.0},
                    {"+7e+1", 70.0}, {"abc", 0.0}, {"-.e1", 0.0}};
    // "1e" gives 1 because an exponent without digits is not part of the number, and "0x10" gives
    // 0 because reading stops at the x.
    for (const auto& d : decimals)
        EXPECT_EQ(K_DecimalNumber(d.text), d.value) << d.text;
    // Overflow stays infinite here, whereas K_atof gives 0 for the same text.
    EXPECT_TRUE(std::isinf(K_DecimalNumber("1e999")));
}

TEST_F(Strings, NumbersReadTheSameUnderAnyLocale)
{
    expectNumbersReadInTheCLocaleWay();
    KVR_USE_COMMA_LOCALE();
    expectNumbersReadInTheCLocaleWay();
}

// ---- info strings ----

TEST_F(Strings, InfoValueMatchesTheFirstKeyIgnoringCase)
{
    EXPECT_STREQ(Info_ValueForKey("\\Name\\x\\name\\y", "NAME"), "x");
    // The leading backslash may be missing.
    EXPECT_STREQ(Info_ValueForKey("name\\y\\rate\\25000", "rate"), "25000");
    EXPECT_STREQ(Info_ValueForKey("\\a\\1", "b"), "");
    EXPECT_STREQ(Info_ValueForKey(nullptr, "b"), "");
    // A key with no value reads the same as an absent key.
    EXPECT_STREQ(Info_ValueForKey("\\a", "a"), "");
    // the last two results stay valid
    const char* v1 = Info_ValueForKey("\\a\\1", "a");
    // A second lookup must not overwrite the first result, so two values can be compared directly.
    const char* v2 = Info_ValueForKey("\\a\\2", "a");
    EXPECT_STREQ(v1, "1");
    EXPECT_STREQ(v2, "2");
}

TEST_F(Strings, InfoValueRefusesOversizeStrings)
{
    // The text is 8195 characters long and is refused before the key is looked up.
    std::string big = "\\k\\" + std::string(8192, 'v');
    EXPECT_THROW(Info_ValueForKey(big.c_str(), "k"), HostError);
}

TEST_F(Strings, InfoNextPairWalksThePairsWithinTheBuffers)
{
    const char* s = "\\one\\1\\two\\22\\three";
    // Room for three key characters and one value character, so that cutting shows.
    char key[4], value[2];
    Info_NextPair(&s, key, sizeof(key), value, sizeof(value));
    EXPECT_STREQ(key, "one");
    EXPECT_STREQ(value, "1");
    // The position is left on the backslash that starts the next pair.
    EXPECT_EQ(*s, '\\');
    Info_NextPair(&s, key, sizeof(key), value, sizeof(value));
    EXPECT_STREQ(key, "two");
    EXPECT_STREQ(value, "2"); // cut to its buffer
    // Cutting the value did not cut the walk: the next pair is still found in the right place.
    Info_NextPair(&s, key, sizeof(key), value, sizeof(value));
    EXPECT_STREQ(key, "thr");
    EXPECT_STREQ(value, "");
    EXPECT_EQ(*s, '\0');
    // At the end both buffers come back empty, which is how a loop can tell that it is done.
    Info_NextPair(&s, key, sizeof(key), value, sizeof(value));
    EXPECT_STREQ(key, "");
    EXPECT_STREQ(value, "");
}

TEST_F(Strings, InfoSetValueReplacesRemovesAndRefuses)
{
    char info[MAX_INFO_STRING] = "\\name\\old\\rate\\1";
    Info_SetValueForKey(info, "NAME", "new");
    // The old pair is removed whatever its case, and the new one goes to the end with the caller's
    // spelling.
    EXPECT_STREQ(info, "\\rate\\1\\NAME\\new");
    // Setting an empty value removes the key.
    Info_SetValueForKey(info, "rate", "");
    EXPECT_STREQ(info, "\\NAME\\new");

    struct
    {
        const char* key;
        const char* value;
        // In the last case both a semicolon and a backslash are present and the backslash is
        // reported, so that check comes first.
        const char* message;
    } refusals[] = {
        {"a", "b;c", "Can't use keys or values with a semicolon\n"},
        {"a;", "b", "Can't use keys or values with a semicolon\n"},
        {"a", "b\"c", "Can't use keys or values with a \"\n"},
        {"a", "b\\c", "Can't use keys or values with a \\\n"},
        {"a", "b;\\", "Can't use keys or values with a \\\n"},
    };
    for (const auto& r : refusals)
    {
        recorder::clear();
        Info_SetValueForKey(info, r.key, r.value);
        // A refused pair must leave the old contents alone, so the checks run before anything is
        // removed.
        EXPECT_STREQ(info, "\\NAME\\new");
        EXPECT_EQ(lastPrint(), r.message);
    }
}

TEST_F(Strings, InfoSetValueKeepsTheLimit)
{
    char info[MAX_INFO_STRING] = "\\k\\old";
    // "\k\old" (6) + "\x\" (3) + 1014 = 1023 characters fit
    std::string fits(1014, 'v');
    Info_SetValueForKey(info, "x", fits.c_str());
    EXPECT_EQ(strlen(info), 1023u);
    // replacing k with a value one longer than fits refuses after removing it
    recorder::clear();
    // Removing "\k\old" leaves 1017 characters; the new pair needs 7, and 1024 is one more than
    // fits.
    Info_SetValueForKey(info, "k", "oldx");
    EXPECT_EQ(lastPrint(), "Info string length exceeded\n");
    // The old value is not restored after the refusal.
    EXPECT_STREQ(Info_ValueForKey(info, "k"), "");

    // a pair longer than the whole buffer is refused, never cut
    char empty[MAX_INFO_STRING] = "";
    std::string huge(2000, 'h');
    Info_SetValueForKey(empty, "h", huge.c_str());
    EXPECT_STREQ(empty, "");
    EXPECT_EQ(lastPrint(), "Info string length exceeded\n");

    // 1024 characters are one too many for the limit; the larger array makes it possible to hold
    // such a string at all.
    std::string over(1024, 'o');
    char oversize[2048];
    K_strncpyz(oversize, over.c_str(), sizeof(oversize));
    EXPECT_THROW(Info_SetValueForKey(oversize, "a", "b"), HostError);
    EXPECT_THROW(Info_RemoveKey(oversize, "a"), HostError);
}

TEST_F(Strings, InfoBigStringsUseTheBigLimit)
{
    // Static storage keeps the big buffer off the stack, but it also keeps its contents, hence the
    // reset below.
    static char info[BIG_INFO_STRING];
    info[0] = '\0';
    std::string v(5000, 'b');
    Info_SetValueForKey_Big(info, "a", v.c_str());
    // Backslash, key and backslash add three characters to the 5000.
    EXPECT_EQ(strlen(info), 5003u);
    Info_SetValueForKey_Big(info, "c", v.c_str());
    EXPECT_EQ(lastPrint(), "BIG Info string length exceeded\n");
    // The refused pair was never added, so removing a empties the string; the key matches in
    // either case.
    Info_RemoveKey_Big(info, "A");
    EXPECT_STREQ(info, "");
}

TEST_F(Strings, InfoRemoveKeyIgnoresKeysWithBackslashes)
{
    char info[MAX_INFO_STRING] = "\\a\\1\\b\\2";
    // Keys cannot contain a backslash, so this must not match across a key and its value.
    Info_RemoveKey(info, "a\\1");
    EXPECT_STREQ(info, "\\a\\1\\b\\2");
    Info_RemoveKey(info, "b");
    EXPECT_STREQ(info, "\\a\\1");
    // The first pair has no leading backslash and must still be found and removed whole.
    char bare[MAX_INFO_STRING] = "a\\1\\b\\2";
    Info_RemoveKey(bare, "a");
    EXPECT_STREQ(bare, "\\b\\2");
}

TEST_F(Strings, InfoValidate)
{
    EXPECT_TRUE(Info_Validate("\\a\\b"));
    // A semicolon or a double quote makes the string invalid, wherever it stands in the value.
    EXPECT_FALSE(Info_Validate("\\a\\b;"));
    EXPECT_FALSE(Info_Validate("\\a\\\"b"));
}
} // namespace
