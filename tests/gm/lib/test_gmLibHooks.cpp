// The compiled library format: layout, round trip, and damaged libraries refused.
#include "gmLibHooks.h"
#include "gmLibTestDriver.h"

namespace
{
// Pins the byte layout of a compiled library and checks that it loads back to the same code, or is
// refused once its bytes are damaged. Compile turns script text into bytes, Word and SetWord read
// or patch 32-bit fields, and Bind gives the bytes back to the same machine. The tests navigate by
// offsets stored in the library: header words lead to the strings and the function table, and each
// function record holds the length of its code.
class gmLibFormatTest : public gmLibTest
{
  protected:
    // Leaves the machine in the debug mode asked for, so later compiles in the same test inherit
    // it. A failed compile is reported without stopping the test.
    std::vector<unsigned char> Compile(const char* a_text, bool a_debug)
    {
        M()->SetDebugMode(a_debug);
        gmStreamBufferDynamic stream;
        EXPECT_EQ(M()->CompileStringToLib(a_text, stream), 0) << Log();
        const unsigned char* data = reinterpret_cast<const unsigned char*>(stream.GetData());
        return std::vector<unsigned char>(data, data + stream.GetSize());
    }
    static gmuint32 Word(const std::vector<unsigned char>& a_lib, size_t a_at)
    {
        // Little endian: bytes 02 00 00 00 give 2. Widening comes before the shift because a top
        // byte of 0x80 or more, shifted by 24, would overflow a signed int.
        return (gmuint32)a_lib[a_at] | ((gmuint32)a_lib[a_at + 1] << 8) |
               ((gmuint32)a_lib[a_at + 2] << 16) | ((gmuint32)a_lib[a_at + 3] << 24);
    }
    static void SetWord(std::vector<unsigned char>& a_lib, size_t a_at, gmuint32 a_value)
    {
        for (int i = 0; i < 4; ++i)
        {
            a_lib[a_at + (size_t)i] = (unsigned char)(a_value >> (8 * i));
        }
    }
    gmFunctionObject* Bind(const std::vector<unsigned char>& a_lib)
    {
        gmStreamBufferStatic stream(a_lib.data(), (unsigned int)a_lib.size());
        return M()->BindLibToFunction(stream);
    }
    static const char* Script() { return "f = function() { return \"x\"; };"; }
};

TEST_F(gmLibFormatTest, LayoutWithoutDebugInformation)
{
    std::vector<unsigned char> lib = Compile(Script(), false);
    ASSERT_GE(lib.size(), 20u);
    EXPECT_EQ(std::string(lib.begin(), lib.begin() + 4), "gml0");
    EXPECT_EQ(Word(lib, 4), 0u);
    EXPECT_EQ(Word(lib, 8), 20u);
    EXPECT_EQ(Word(lib, 12), 0u);
    EXPECT_EQ(Word(lib, 20), 2u); // only "x"
    EXPECT_EQ(std::string(lib.begin() + 24, lib.begin() + 26), std::string("x\0", 2));
    size_t functions = Word(lib, 16);
    EXPECT_EQ(Word(lib, functions), 2u);
    size_t first = functions + 4;
    EXPECT_EQ(std::string(lib.begin() + (long)first, lib.begin() + (long)first + 4), "func");
    EXPECT_EQ(Word(lib, first + 4), 0u); // the literal first
    EXPECT_EQ(Word(lib, first + 8), 0u);
    // A record is a 28-byte head followed by its code, so 16 bytes of code would put the next
    // record at first + 44.
    size_t second = first + 28 + Word(lib, first + 24);
    EXPECT_EQ(Word(lib, second + 4), 1u); // the root last
    EXPECT_EQ(Word(lib, second + 8), 1u);
}

TEST_F(gmLibFormatTest, DebugLibraryHoldsNamesAndSource)
{
    std::vector<unsigned char> lib = Compile(Script(), true);
    EXPECT_EQ(Word(lib, 4), 1u);
    gmuint32 size = Word(lib, 20);
    std::string strings(lib.begin() + 24, lib.begin() + 24 + size);
    // Debug mode adds f and __main: 2 + 2 + 7 bytes, ending zeros included, make 11. The explicit
    // length keeps the string from stopping at its first zero.
    EXPECT_EQ(strings, std::string("x\0f\0__main\0", 11));
    EXPECT_NE(Word(lib, 12), 0u);
}

TEST_F(gmLibFormatTest, RoundTripGivesTheSameByteCode)
{
    M()->SetDebugMode(false);
    gmFunctionObject* direct = M()->CompileStringToFunction(Script());
    ASSERT_NE(direct, nullptr);
    std::vector<unsigned char> lib = Compile(Script(), false);
    gmFunctionObject* bound = Bind(lib);
    ASSERT_NE(bound, nullptr) << Log();
    // Has to stop the test on a mismatch, because the loop below takes its bound from direct but
    // reads both buffers.
    ASSERT_EQ(direct->GetByteCodeLength(), bound->GetByteCodeLength());
    // the same code apart from the function literal each refers to
    const unsigned char* a = direct->GetByteCode();
    const unsigned char* b = bound->GetByteCode();
    for (int at = 0; at < direct->GetByteCodeLength();)
    {
        gmuint32 op = gmLoad<gmuint32>(a + at);
        EXPECT_EQ(op, gmLoad<gmuint32>(b + at));
        int size = gmByteCodeOperandSize(op);
        if (size > 0 && op != BC_PUSHFN)
        {
            EXPECT_EQ(std::memcmp(a + at + 4, b + at + 4, (size_t)size), 0) << at;
        }
        at += 4 + size;
    }
    std::vector<unsigned char> runnable =
        Compile("global g = function() { return \"x\"; };", false);
    gmStreamBufferStatic stream(runnable.data(), (unsigned int)runnable.size());
    EXPECT_TRUE(M()->ExecuteLib(stream));
    gmVariable result = CallValue(M()->GetGlobals()->Get(M(), "g"), gmVariable(), {});
    EXPECT_EQ(Text(result), "x");
}

TEST_F(gmLibFormatTest, DamagedLibrariesAreRefused)
{
    std::vector<unsigned char> good = Compile(Script(), true);
    size_t functions = Word(good, 16);
    size_t first = functions + 4;
    size_t code = first + 28;
    // Offsets captured from the intact library fit each case, since each damages a fresh copy. The
    // code length 0xfffffff0 plus the 28-byte head wraps to 12 in 32 bits, so a bounds check on
    // such a sum would pass.
    struct Case
    {
        const char* what;
        std::function<void(std::vector<unsigned char>&)> damage;
    } cases[] = {
        {"wrong id", [](std::vector<unsigned char>& l) { l[3] = '1'; }},
        {"cut in code", [&](std::vector<unsigned char>& l) { l.resize(code + 6); }},
        {"cut in header", [](std::vector<unsigned char>& l) { l.resize(10); }},
        {"string size", [](std::vector<unsigned char>& l) { SetWord(l, 20, 0x7fffffff); }},
        {"function count", [&](std::vector<unsigned char>& l) { SetWord(l, functions, 100000); }},
        {"function id", [&](std::vector<unsigned char>& l) { SetWord(l, first + 4, 7); }},
        {"marker", [&](std::vector<unsigned char>& l) { l[first] = 'x'; }},
        {"code length", [&](std::vector<unsigned char>& l) { SetWord(l, first + 24, 0xfffffff0); }},
        {"opcode", [&](std::vector<unsigned char>& l) { SetWord(l, code, 999); }},
        {"string offset", [](std::vector<unsigned char>& l) { SetWord(l, 8, 0xffffff00); }},
    };
    for (const Case& c : cases)
    {
        std::vector<unsigned char> lib = good;
        c.damage(lib);
        // Without this, the message from the previous case would satisfy the search below.
        ClearLog();
        EXPECT_EQ(Bind(lib), nullptr) << c.what;
        EXPECT_NE(Log().find("Error loading library"), std::string::npos) << c.what;
    }
    // every operand id out of range, one at a time
    for (size_t at = code; at + 12 <= code + Word(good, first + 24);)
    {
        gmuint32 op = Word(good, at);
        int size = gmByteCodeOperandSize(op);
        if (size == 8)
        {
            std::vector<unsigned char> lib = good;
            SetWord(lib, at + 4, 0x7ffffff0);
            EXPECT_EQ(Bind(lib), nullptr) << "operand at " << at;
        }
        at += 4 + (size_t)size;
    }
    M()->CollectGarbage(true);
}
} // namespace
