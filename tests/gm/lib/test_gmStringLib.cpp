// The string library: conversions, slicing, searching, paths and the string operators.
#include "gmLibTestDriver.h"
#include "gmStringLib.h"

namespace
{
// Runs the script string methods, conversion functions and string operators on a test machine and
// compares what comes back as text or numbers. SetUp binds the library before each test body.
// Methods are looked up on the string type by name and run as calls, while Operator calls the
// native operator function directly and keeps its return code in m_opResult. Error cases search
// the machine's log, and tests that expect several messages clear it in between so that a search
// can't match older text.
class gmStringLibTest : public gmLibTest
{
  protected:
    void SetUp() override
    {
        gmLibTest::SetUp();
        gmBindStringLib(M());
    }

    // Calls a method on a string and turns the result into text, so one EXPECT_EQ form serves
    // every type: null becomes "<null>", a string gives its own characters, and other types go
    // through Text.
    std::string S(const char* a_self, const char* a_method,
                  std::initializer_list<gmVariable> a_args)
    {
        gmThread::State state;
        gmVariable result = Method(Str(a_self), a_method, a_args, &state);
        if (result.IsNull())
        {
            return "<null>";
        }
        return result.IsString() ? std::string(result.GetCStringSafe()) : Text(result);
    }

    // Operands go in as a two-slot array and the operator writes its result over slot 0, which is
    // why operands[0] is returned. The thread exists just for this call and is killed by its id
    // afterwards.
    gmVariable Operator(gmOperator a_op, const gmVariable& a_left, const gmVariable& a_right)
    {
        gmOperatorFunction function = M()->GetTypeNativeOperator(GM_STRING, a_op);
        EXPECT_NE(function, nullptr);
        int id = 0;
        gmThread* thread = M()->CreateThread(&id);
        gmVariable operands[2] = {a_left, a_right};
        m_opResult = function(thread, operands);
        M()->KillThread(id);
        return operands[0];
    }
    // Return code of the last Operator call. Read it before the next call replaces it.
    int m_opResult = GM_OK;
};

TEST_F(gmStringLibTest, SlicingAndCharacters)
{
    // Counts outside the string are clamped: Left(-5) gives "" and Left(100) gives the whole
    // "abc". A float index is truncated, so Mid(1.9, 1) starts at 1 and gives "b". GetAt outside 0
    // to 2 gives null, but SetAt there returns the text unchanged. Byte 0xE9 reads as 233, not as
    // a negative number. The literal with \x9F is split because the following "e" would otherwise
    // be read as another hex digit.
    struct Case
    {
        const char* self;
        const char* method;
        std::vector<gmVariable> args;
        const char* expected;
    } cases[] = {
        {"", "Length", {}, "0"},
        {"", "IsEmpty", {}, "1"},
        {"", "Left", {Int(3)}, ""},
        {"abc", "Left", {Int(-5)}, ""},
        {"abc", "Left", {Int(100)}, "abc"},
        {"abc", "Right", {Int(2)}, "bc"},
        {"abc", "RightAt", {Int(-1)}, "abc"},
        {"abc", "Mid", {Int(2), Int(100)}, "c"},
        {"abc", "Mid", {Int(5), Int(1)}, ""},
        {"abc", "Mid", {Flt(1.9f), Int(1)}, "b"},
        {"abc", "GetAt", {Int(3)}, "<null>"},
        {"abc", "GetAt", {Int(-1)}, "<null>"},
        {"\xE9x", "GetAt", {Int(0)}, "233"},
        {"abc", "SetAt", {Int(5), Int(65)}, "abc"},
        {"abc", "SetAt", {Int(1), Int(65)}, "aAc"},
        {"abc", "Reverse", {}, "cba"},
        {"", "Reverse", {}, "<null>"},
        {"stra\xC3\x9F"
         "e",
         "Upper",
         {},
         "STRA\xC3\x9F"
         "E"},
        {"AbC", "Lower", {}, "abc"},
        {"xxabc", "TrimLeft", {Str("x")}, "abc"},
        {"   ", "TrimRight", {}, ""},
        {" a \t", "TrimRight", {gmVariable()}, " a"},
        {"a b/c", "ReplaceCharsInSet", {}, "a_b_c"},
        {"a b/c", "ReplaceCharsInSet", {Int(46)}, "a.b.c"},
        {"a b/c", "ReplaceCharsInSet", {Int(47)}, "<null>"},
        {"abcde", "SpanIncluding", {Str("ba")}, "ab"},
        {"abcde", "SpanExcluding", {Str("dc")}, "ab"},
        {"abc", "Compare", {Str("abd")}, "-1"},
        {"ABC", "CompareNoCase", {Str("abc")}, "0"},
    };
    for (const Case& c : cases)
    {
        gmVariable self = Str(c.self);
        gmVariable result;
        {
            // The result is declared outside this block, so the gmCall object is gone before the
            // result is turned into text.
            gmVariable function = M()->GetTypeVariable(GM_STRING, Str(c.method));
            gmCall call;
            ASSERT_TRUE(call.BeginFunction(M(), function.GetFunctionObjectSafe(), self));
            for (const gmVariable& arg : c.args)
            {
                call.AddParam(arg);
            }
            // Parameters must be added between BeginFunction and End, and the returned variable is
            // read after End.
            call.End();
            result = call.GetReturnedVariable();
        }
        std::string text = result.IsNull()     ? "<null>"
                           : result.IsString() ? result.GetCStringSafe()
                                               : Text(result);
        // Compare is checked by sign alone, so a negative value of whatever size becomes "-1"
        // before it meets the expected text.
        if (std::string(c.method) == "Compare")
        {
            text = result.GetInt() < 0 ? "-1" : (result.GetInt() > 0 ? "1" : "0");
        }
        EXPECT_EQ(text, c.expected) << c.self << "." << c.method;
    }
}

TEST_F(gmStringLibTest, Searching)
{
    // ReverseFind steps over whole matches from the left: in "aaaa" the text "aa" matches at 0 and
    // 2, giving 2, while in "aaa" it matches at 0 and the rest is too short, giving 0 and not 1.
    // Find with a start at the end (4 in "abcb") gives -1, except for an empty text, which matches
    // there.
    struct Case
    {
        const char* self;
        const char* method;
        std::vector<gmVariable> args;
        int expected;
    } cases[] = {
        {"abcb", "Find", {Str("b")}, 1},
        {"abcb", "Find", {Str("b"), Int(2)}, 3},
        {"abcb", "Find", {Str("b"), Int(4)}, -1},
        {"abcb", "Find", {Str("b"), Int(5)}, -1},
        {"abcb", "Find", {Str(""), Int(4)}, 4},
        {"", "Find", {Flt(1.0f)}, -1},
        {"abcb", "Find", {Int('c')}, 2},
        {"aaaa", "ReverseFind", {Str("aa")}, 2},
        {"aaa", "ReverseFind", {Str("aa")}, 0},
        {"xx", "ReverseFind", {Str("ab")}, -1},
        {"banana", "ReverseFind", {Int('a')}, 5},
        // an empty search text must end: it matches last after the end
        {"abc", "ReverseFind", {Str("")}, 3},
    };
    for (const Case& c : cases)
    {
        gmVariable function = M()->GetTypeVariable(GM_STRING, Str(c.method));
        gmCall call;
        ASSERT_TRUE(call.BeginFunction(M(), function.GetFunctionObjectSafe(), Str(c.self)));
        for (const gmVariable& arg : c.args)
        {
            call.AddParam(arg);
        }
        call.End();
        // No case expects -99, so a call that leaves the value unset can't pass by chance.
        int value = -99;
        EXPECT_TRUE(call.GetReturnedInt(value)) << c.self;
        EXPECT_EQ(value, c.expected) << c.self << "." << c.method;
    }
}

TEST_F(gmStringLibTest, Paths)
{
    EXPECT_EQ(S("file", "GetExtension", {}), "");
    EXPECT_EQ(S("archive.tar.gz", "GetExtension", {}), "gz");
    // A second form with 1 as argument keeps the separator: the dot here, the trailing slash in
    // GetPath.
    EXPECT_EQ(S("archive.tar.gz", "GetExtension", {Int(1)}), ".gz");
    // The last dot counts even when a slash follows it, so "a.b/c" gives "b/c".
    EXPECT_EQ(S("a.b/c", "GetExtension", {}), "b/c");
    EXPECT_EQ(S("file.txt", "GetPath", {}), "");
    EXPECT_EQ(S("a/b/c.txt", "GetPath", {}), "a/b");
    EXPECT_EQ(S("a/b/c.txt", "GetPath", {Int(1)}), "a/b/");
    // Both slash kinds separate directories, and the last of either kind decides where the name
    // starts.
    EXPECT_EQ(S("a/b\\c.txt", "GetFilename", {}), "c.txt");
    EXPECT_EQ(S("a/c.txt", "GetFilenameNoExt", {}), "c");
    EXPECT_EQ(S("a/.cfg", "GetFilenameNoExt", {}), "");
    // A leading dot in the new extension is not doubled: ".gm" and "gm" both give "a.gm". With no
    // argument the old extension is just removed.
    EXPECT_EQ(S("a.txt", "SetExtension", {Str(".gm")}), "a.gm");
    EXPECT_EQ(S("a", "SetExtension", {Str("gm")}), "a.gm");
    EXPECT_EQ(S("a.txt", "SetExtension", {}), "a");
    EXPECT_EQ(S("maps", "AppendPath", {Str("nav")}), "maps\\nav");
    // The slash already on the left side is kept and those around "nav" are dropped; a backslash
    // is put in when neither side brings one.
    EXPECT_EQ(S("maps/", "AppendPath", {Str("/nav/")}), "maps/nav");
    EXPECT_EQ(S("maps", "AppendPath", {Str("nav"), Int(1)}), "maps\\nav\\");
    EXPECT_EQ(S("", "AppendPath", {Str("/nav")}), "nav");
}

TEST_F(gmStringLibTest, LongExtensionStaysInBounds)
{
    // The expected result is 1005 characters long, far more than a usual file name.
    std::string extension(1000, 'e');
    std::string result = S("name.txt", "SetExtension", {Str(extension.c_str())});
    EXPECT_EQ(result, "name." + extension);
}

TEST_F(gmStringLibTest, Conversions)
{
    EXPECT_EQ(Call("ToInt", {Str("12abc")}).GetInt(), 12);
    EXPECT_EQ(Call("ToInt", {Str("99999999999")}).GetInt(), 2147483647);
    EXPECT_EQ(Call("ToInt", {Flt(3.0e10f)}).GetInt(), 2147483647);
    // Written as a subtraction because 2147483648 doesn't fit an int literal.
    EXPECT_EQ(Call("ToInt", {Flt(-3.0e10f)}).GetInt(), -2147483647 - 1);
    // Truncation goes towards zero; rounding down would give -3.
    EXPECT_EQ(Call("ToInt", {Flt(-2.9f)}).GetInt(), -2);
    gmVariable table(M()->AllocTableObject());
    // A table can't be converted, so the second parameter steps in. A number there is still made
    // an int (7.9 gives 7), but the text "x" comes back as it is.
    EXPECT_EQ(Call("ToInt", {table, Flt(7.9f)}).GetInt(), 7);
    EXPECT_EQ(Text(Call("ToInt", {table, Str("x")})), "x");
    EXPECT_TRUE(Call("ToVector", {Str("1 2 3")}).IsVector());
    // One number in the text gives a float, three give a vector.
    gmVariable four = Call("ToVector", {Str("4")});
    EXPECT_TRUE(four.IsFloat());
    EXPECT_EQ(four.GetFloat(), 4.0f);
    EXPECT_EQ(Call("ToFloat", {Int(2)}).GetFloat(), 2.0f);
    EXPECT_EQ(Text(Call("ToString", {Int(5)})), "5");
    EXPECT_EQ(Call("IsBool", {Flt(1.0f)}).GetInt(), 0);
    EXPECT_EQ(Call("IsBool", {Int(1)}).GetInt(), 1);
    EXPECT_EQ(Call("IsNull", {gmVariable()}).GetInt(), 1);

    gmThread::State state;
    Call("ToInt", {table}, &state);
    EXPECT_NE(Log().find("can't convert type table to int"), std::string::npos);
    ClearLog();
    Call("IsNull", {}, &state);
    EXPECT_NE(Log().find("expecting 1 param(s)"), std::string::npos);
}

TEST_F(gmStringLibTest, MethodsRefuseOtherReceivers)
{
    gmThread::State state;
    // The method is taken from the string type and called on an int, which a script's own lookup
    // on an int wouldn't do. It must give null and log an error.
    gmVariable function = M()->GetTypeVariable(GM_STRING, Str("Length"));
    gmVariable result = CallValue(function, Int(5), {}, &state);
    EXPECT_TRUE(result.IsNull());
    EXPECT_NE(Log().find("Script Function on NULL object"), std::string::npos);
    ClearLog();
    CallValue(M()->GetTypeVariable(GM_STRING, Str("GetAt")), gmVariable(M()->AllocTableObject()),
              {Int(0)}, &state);
    EXPECT_NE(Log().find("Script Function on NULL object"), std::string::npos);
}

TEST_F(gmStringLibTest, ArgumentMessages)
{
    gmThread::State state;
    Method(Str("abc"), "Left", {Str("x")}, &state);
    EXPECT_NE(Log().find("expecting param 0 as int, got string"), std::string::npos);
    ClearLog();
    // One argument where two are needed is reported as a wrong count. Messages number the
    // parameters from 0.
    Method(Str("abc"), "SetAt", {Int(0)}, &state);
    EXPECT_NE(Log().find("expecting 2 param(s)"), std::string::npos);
    ClearLog();
    Method(Str("abc"), "TrimLeft", {Int(0)}, &state);
    EXPECT_NE(Log().find("expecting param 0 as string, got int"), std::string::npos);
}

TEST_F(gmStringLibTest, Operators)
{
    EXPECT_EQ(Text(Operator(O_BIT_XOR, Str("maps"), Str("nav/"))), "maps\\nav/");
    // With an empty left side the operator keeps the leading slash, whereas AppendPath drops it.
    EXPECT_EQ(Text(Operator(O_BIT_XOR, Str(""), Str("/nav"))), "/nav");
    EXPECT_EQ(Text(Operator(O_BIT_XOR, Str("a/"), Str("/b"))), "a/b");
    EXPECT_TRUE(Operator(O_BIT_XOR, Str("a"), Int(1)).IsNull());
    EXPECT_EQ(m_opResult, GM_EXCEPTION);
    EXPECT_NE(Log().find("expected 2 strings"), std::string::npos);
    EXPECT_EQ(Operator(O_GETIND, Str("abc"), Int(1)).GetInt(), 'b');
    // Index 3 is the length of "abc", one past the last character.
    EXPECT_TRUE(Operator(O_GETIND, Str("abc"), Int(3)).IsNull());
    EXPECT_EQ(m_opResult, GM_EXCEPTION);
    // A float index is refused here, although Mid accepts one.
    Operator(O_GETIND, Str("abc"), Flt(1.0f));
    EXPECT_EQ(m_opResult, GM_EXCEPTION);
}

TEST_F(gmStringLibTest, ResultsAreInterned)
{
    gmVariable a = Method(Str("abc"), "Upper", {});
    gmVariable b = Method(Str("ABC"), "Left", {Int(3)});
    // Compares object pointers, not characters: two methods that reach "ABC" by different ways
    // must share one string object.
    EXPECT_EQ(a.GetStringObjectSafe(), b.GetStringObjectSafe());
}
} // namespace
