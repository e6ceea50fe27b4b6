// The script parser service: tokens, precompiler directives, unread, file and line, errors.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sys/stat.h>

#include "host_files.h"
#include "host_parser.h"

namespace
{
// Runs the script parser on small sources and checks the tokens, positions and messages it gives.
// Sources come from memory through loadText, or from files that SetUp writes into a fresh
// temporary folder used as the root of HostFiles. A handle is read until read returns false, which
// means either the end or an error, and is then given to free. Errors can be seen in two places:
// lastError, and the printed text gathered by collect. googletest builds a new fixture for each
// test, so no handles or messages carry over from one to the next.
class HostParserTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // A writable array, because mkdtemp puts the real name in place of the X's.
        char pattern[] = "/tmp/kvr_host_parser_XXXXXX";
        const char* dir = mkdtemp(pattern);
        // Must stop here on failure: a std::string may not be assigned from a null pointer.
        ASSERT_NE(dir, nullptr);
        root = dir;
        // The folder has to exist before the writes below, as an ofstream does not create folders.
        mkdir((root + "/weapons").c_str(), 0755);
        write("weapons/common.h", "#define CALIBRE 9\n#define DAMAGE 18\n");
        // The include names common.h without its folder, though it lies in weapons/, so it has to
        // be found beside the including file.
        write("weapons/pistol.specs",
              "#include \"common.h\"\nweaponDef\n{\n  calibre CALIBRE\n  damage -DAMAGE\n}\n");
        // Includes itself, for the include loop case among the bad sources.
        write("loop.h", "#include \"loop.h\"\n");
        files.setRoots(root, "", "");
        // The printer is a plain function with a context pointer, so collect is static and gets
        // the address of printed to append to.
        parser.setPrinter(collect, &printed);
    }
    void TearDown() override
    {
        std::string cmd = "rm -rf '" + root + "'";
        if (std::system(cmd.c_str()) != 0)
            ADD_FAILURE() << "could not remove " << root;
    }
    void write(const std::string& path, const std::string& text)
    {
        std::ofstream(root + "/" + path, std::ios::binary) << text;
    }
    static void collect(void* ctx, const std::string& text) { *(std::string*)ctx += text; }
    // Stops at the first false, so a source that fails halfway still gives the tokens before the
    // error.
    std::vector<HostToken> readAll(int handle)
    {
        std::vector<HostToken> out;
        HostToken t;
        while (parser.read(handle, t))
            out.push_back(t);
        return out;
    }
    std::vector<std::string> texts(const std::string& source)
    {
        int h = parser.loadText("test.txt", source);
        std::vector<std::string> out;
        for (const HostToken& t : readAll(h))
            out.push_back(t.string);
        parser.free(h);
        return out;
    }

    std::string root;
    HostFiles files;
    // Built from files, so files has to stay declared above it: members are constructed in the
    // order of their declaration.
    HostScriptParser parser{files};
    std::string printed;
};

TEST_F(HostParserTest, TokenKindsAndValues)
{
    struct
    {
        const char* text;
        int type;
        int subtype;
        // Floats carry their whole part here as well: 2.5 gives 2 and .25 gives 0. Hex digits are
        // worked out, 0x1F being 16 + 15 = 31.
        int intvalue;
        float floatvalue;
        const char* string;
    } cases[] = {
        {"42", HOST_TT_NUMBER, HOST_TT_DECIMAL | HOST_TT_INTEGER, 42, 42.0f, "42"},
        {"2.5", HOST_TT_NUMBER, HOST_TT_DECIMAL | HOST_TT_FLOAT, 2, 2.5f, "2.5"},
        {".25", HOST_TT_NUMBER, HOST_TT_DECIMAL | HOST_TT_FLOAT, 0, 0.25f, ".25"},
        {"1e3", HOST_TT_NUMBER, HOST_TT_DECIMAL | HOST_TT_FLOAT, 1000, 1000.0f, "1e3"},
        {"0x1F", HOST_TT_NUMBER, HOST_TT_HEX | HOST_TT_INTEGER, 31, 31.0f, "0x1F"},
        {"\"a \\\"quoted\\\" text\"", HOST_TT_STRING, 0, 0, 0, "a \"quoted\" text"},
        {"'c'", HOST_TT_LITERAL, 0, 0, 0, "c"},
        {"weaponDef", HOST_TT_NAME, 0, 0, 0, "weaponDef"},
        {"_under9", HOST_TT_NAME, 0, 0, 0, "_under9"},
        {">>=", HOST_TT_PUNCTUATION, 0, 0, 0, ">>="},
        {"{", HOST_TT_PUNCTUATION, 0, 0, 0, "{"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        int h = parser.loadText("t", c.text);
        HostToken t;
        ASSERT_TRUE(parser.read(h, t));
        EXPECT_EQ(t.type, c.type);
        EXPECT_EQ(t.subtype, c.subtype);
        // The number fields are compared for numbers only; the zeros in the other rows are mere
        // fillers.
        if (c.type == HOST_TT_NUMBER)
        {
            EXPECT_EQ(t.intvalue, c.intvalue);
            EXPECT_FLOAT_EQ(t.floatvalue, c.floatvalue);
        }
        // Strings and literals lose their quotes and the backslashes before inner quotes, while
        // numbers keep their spelling, as in "0x1F".
        EXPECT_EQ(t.string, c.string);
        // Proves the text was a single token, so ">>=" is not split into shorter punctuation.
        EXPECT_FALSE(parser.read(h, t));
        parser.free(h);
    }
}

TEST_F(HostParserTest, AMinusIsAlwaysItsOwnToken)
{
    // Numbers never come out negative, so code that reads a value has to take the minus first and
    // apply it itself. Two minuses in a row are one "--" token.
    EXPECT_EQ(texts("-5 -0.5 a-b --"),
              (std::vector<std::string>{"-", "5", "-", "0.5", "a", "-", "b", "--"}));
}

TEST_F(HostParserTest, CommentsLinesAndLinesCrossed)
{
    int h = parser.loadText("t", "one // note\n/* a\nblock */ two\n\n\nthree");
    std::vector<HostToken> t = readAll(h);
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(t[0].line, 1);
    EXPECT_EQ(t[1].line, 3);
    EXPECT_EQ(t[1].linescrossed, 2);
    EXPECT_EQ(t[2].line, 6);
    EXPECT_EQ(t[2].linescrossed, 3);
}

TEST_F(HostParserTest, IncludeAndDefinesFromFiles)
{
    int h = parser.load("weapons/pistol.specs");
    // Handles are above 0, since 0 is what load returns on failure.
    ASSERT_GT(h, 0);
    std::vector<std::string> words;
    std::string file;
    int line = 0;
    HostToken t;
    while (parser.read(h, t))
    {
        words.push_back(t.string);
        if (t.string == "18")
        {
            ASSERT_TRUE(parser.fileAndLine(h, file, line));
            EXPECT_EQ(t.type, HOST_TT_NUMBER);
        }
    }
    // A define is replaced after a minus too, so -DAMAGE comes out as "-" and "18".
    EXPECT_EQ(words, (std::vector<std::string>{"weaponDef", "{", "calibre", "9", "damage", "-",
                                               "18", "}"}));
    EXPECT_EQ(file, "weapons/pistol.specs");
    EXPECT_EQ(line, 5);
    EXPECT_TRUE(parser.free(h));
    EXPECT_FALSE(parser.free(h)) << "a freed handle is gone";
    // The included file must not stay behind as an open source of its own.
    EXPECT_EQ(parser.openSources(), 0);
}

TEST_F(HostParserTest, ConditionalsAndUndef)
{
    // The third block checks nesting inside a skipped part: the first #endif closes #ifdef B
    // although nothing there is read, so the #else after it belongs to #ifdef A and yes3 comes
    // out. LIST shows that one name can expand into several tokens.
    const char* text = "#define A\n"
                       "#ifdef A\n yes1\n#else\n no1\n#endif\n"
                       "#ifndef A\n no2\n#else\n yes2\n#endif\n"
                       "#undef A\n"
                       "#ifdef A\n no3\n#ifdef B\n no4\n#endif\n#else\n yes3\n#endif\n"
                       "#define LIST one two\nLIST\n";
    EXPECT_EQ(texts(text), (std::vector<std::string>{"yes1", "yes2", "yes3", "one", "two"}));
}

TEST_F(HostParserTest, UnreadGivesTheSameTokenBack)
{
    int h = parser.loadText("t", "alpha beta");
    HostToken a, b;
    ASSERT_TRUE(parser.read(h, a));
    EXPECT_TRUE(parser.unread(h));
    EXPECT_FALSE(parser.unread(h)) << "one token can be given back";
    // The token given back comes first and reading then goes on with "beta", so nothing is lost or
    // repeated.
    ASSERT_TRUE(parser.read(h, b));
    EXPECT_EQ(b.string, "alpha");
    ASSERT_TRUE(parser.read(h, b));
    EXPECT_EQ(b.string, "beta");
    parser.free(h);
}

TEST_F(HostParserTest, BadSourcesEndWithAClearMessage)
{
    struct
    {
        const char* what;
        const char* text;
        const char* message;
    } cases[] = {
        {"unclosed string", "a \"open\nb", "t, line 1: missing closing double quote"},
        {"unclosed comment", "a /* never closed", "t, line 1: comment opened here is never closed"},
        {"missing endif", "#ifdef X\na\n", "#ifdef without #endif"},
        {"stray endif", "a\n#endif\n", "t, line 2: #endif without #ifdef"},
        {"unknown directive", "#pragma once\n", "unknown precompiler directive #pragma"},
        {"macro with parameters", "#define F(x) x\n", "macros with parameters are not supported"},
        {"self-expanding define", "#define X X Y\nX\n", "#define X expands into itself"},
        // each read hands out one x while A waits behind it: the depth is kept across reads
        {"self-referring define read token by token", "#define A x A\nmenuDef { onESC { A } }\n",
         "t, line 2: #define A expands into itself"},
        {"two defines naming each other", "#define A B\n#define B A\nA\n", "expands into itself"},
        // each expansion yields tokens before the name again: the output would never end
        {"define naming itself later", "#define X #define X 10\nmenuDef X\n",
         "expands into itself"},
        {"include outside the root", "#include \"../../etc/passwd\"\n", "'..' in path"},
        {"missing include", "#include \"nowhere.h\"\n", "cannot open \"nowhere.h\""},
        {"include loop", "#include \"loop.h\"\n", "nested too deeply"},
        {"bad number", "12ab", "invalid number"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The fixture is shared by all rows, so without this an earlier row's "^1ERROR: " would
        // satisfy the check below.
        printed.clear();
        int h = parser.loadText("t", c.text);
        // Reads on until the error turns up; the tokens that come before it, such as the "a" ahead
        // of an unclosed string, do not matter.
        readAll(h);
        EXPECT_NE(parser.lastError().find(c.message), std::string::npos) << parser.lastError();
        EXPECT_NE(printed.find("^1ERROR: "), std::string::npos);
        HostToken t;
        EXPECT_FALSE(parser.read(h, t)) << "a failed source stays at its end";
        parser.free(h);
    }
}

TEST_F(HostParserTest, MissingAndRefusedFilesGiveNoHandle)
{
    // A missing file and a path with ".." both give 0, but the second must also print why it was
    // refused.
    EXPECT_EQ(parser.load("nothing.specs"), 0);
    EXPECT_EQ(parser.load("../outside.specs"), 0);
    EXPECT_NE(printed.find("'..' in path"), std::string::npos);
    HostToken t;
    // Handles that were never given out, 0 included, have to fail quietly like a source at its
    // end.
    EXPECT_FALSE(parser.read(0, t));
    EXPECT_FALSE(parser.read(999, t));
    std::string file;
    int line;
    EXPECT_FALSE(parser.fileAndLine(77, file, line));
}

TEST_F(HostParserTest, TooLongTokensFail)
{
    // 1100 characters are past the limit of 1023. The read has to fail rather than hand out a name
    // cut short, which could pass for a different one.
    std::string longName(1100, 'n');
    int h = parser.loadText("t", longName);
    HostToken t;
    EXPECT_FALSE(parser.read(h, t));
    EXPECT_NE(parser.lastError().find("longer than 1023"), std::string::npos);
    parser.free(h);
}
} // namespace
