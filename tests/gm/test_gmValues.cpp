// Values and objects: text forms, safe getters, keys, references of function objects, gmItoa.
#include "gmByteCode.h"
#include "gmCall.h"
#include "gmGCRoot.h"
#include "gmTestMachine.h"

#include <string>
#include <vector>

namespace
{
// Checks how values of the script machine turn into text, convert, compare and hash, and how
// function objects hold on to the constants in their byte code. Tests that need a machine build
// their own, so objects and callbacks do not carry over. The function tests pack instructions with
// CodeWriter and hand them to MakeFunction, which fills a gmFunctionInfo and calls Init; they then
// query the function, collect garbage around it or run it through gmCall. The memory tests collect
// before they read a counter, so that only the function under test moves it. The debug test
// gathers lines in a global list that it clears before each round.
struct TextCase
{
    gmVariable value;
    const char* text;
};

TEST(gmValues, TextFormsOfValueTypes)
{
    gmTestMachine machine;
    // Large floats switch to exponent form, while vector parts have three fixed decimals. The
    // entity text gives its number twice: 65541 is 65536 + 5, so it reads 0x10005 in hex and 5 in
    // the brackets.
    const TextCase cases[] = {
        {gmVariable(), "null"},
        {gmVariable(-42), "-42"},
        {gmVariable(0.5f), "0.5"},
        {gmVariable(100000000.0f), "1e+08"},
        {gmVariable(1.0f, 2.0f, 3.0f), "(1.000, 2.000, 3.000)"},
        {gmVariable::Entity(65541), "entity:0x10005 (5)"},
    };
    for (const TextCase& c : cases)
    {
        char buffer[64];
        // Compares the returned pointer, not the buffer, because a string value answers with its
        // own characters and leaves the buffer alone.
        EXPECT_STREQ(c.text, c.value.AsString(machine.get(), buffer, sizeof(buffer)));
    }
}

TEST(gmValues, StringsAreReturnedWholeAndOtherTextsAreCut)
{
    gmTestMachine machine;
    // 300 characters could never fit the 8-byte buffer below, so getting them all back shows that
    // the text did not pass through it.
    std::string longText(300, 'x');
    gmVariable string(machine->AllocStringObject(longText.c_str()));
    char buffer[8] = "unused";
    EXPECT_EQ(longText, string.AsString(machine.get(), buffer, sizeof(buffer)));
    EXPECT_STREQ("unused", buffer);

    // Four bytes leave room for three digits and the terminator, so 123456 is cut to "123".
    char small[4];
    EXPECT_STREQ("123", gmVariable(123456).AsString(machine.get(), small, sizeof(small)));
}

TEST(gmValues, TextWithTypeName)
{
    gmTestMachine machine;
    char buffer[64];
    EXPECT_STREQ("int: 5", gmVariable(5).AsStringWithType(machine.get(), buffer, sizeof(buffer)));
    gmVariable string(machine->AllocStringObject("abc"));
    EXPECT_STREQ("string: abc", string.AsStringWithType(machine.get(), buffer, sizeof(buffer)));
    // "int: 5" needs seven bytes with its terminator. Five bytes keep "int:" and drop the space
    // and the number.
    char tiny[5];
    EXPECT_STREQ("int:", gmVariable(5).AsStringWithType(machine.get(), tiny, sizeof(tiny)));
}

TEST(gmValues, ReferenceTextUsesTheTypeNameOrTheTypesCallback)
{
    gmTestMachine machine;
    gmTableObject* table = machine->AllocTableObject();
    char buffer[64];
    std::string text = gmVariable(table).AsString(machine.get(), buffer, sizeof(buffer));
    // Only the start is compared, since the digits that follow come from the object's address and
    // change from run to run.
    EXPECT_EQ(0u, text.find("table:0x"));

    // The last argument is the text callback, which replaces the default name-and-address form for
    // this type. It writes into the caller's buffer and has to respect a_len; a lambda without
    // captures is needed to convert to a plain function pointer.
    machine->RegisterUserCallbacks(machine.m_probeType, nullptr, nullptr,
                                   [](gmObject*, char* a_buffer, int a_len)
                                   { snprintf(a_buffer, (size_t)a_len, "a probe"); });
    gmTestProbe probe;
    EXPECT_STREQ("a probe",
                 gmVariable(machine.NewProbe(&probe)).AsString(machine.get(), buffer, 64));
}

TEST(gmValues, ReferencesAreJudgedByTypeAndFullReferenceNotItsLow32Bits)
{
    // The casts below come before the shifts, so 64-bit values are shifted; shifting a plain int
    // by 32 would be undefined.
    gmTestMachine machine;
    // references whose low 32 bits are 0; never dereferenced here
    gmVariable a(GM_TABLE, (gmptr)1 << 32);
    gmVariable b(GM_TABLE, (gmptr)2 << 32);
    EXPECT_TRUE(a.IsReference());
    EXPECT_TRUE(a.GetBoolSafe());
    // The references differ only above bit 31, so a comparison done on 32-bit ints would call them
    // equal.
    EXPECT_NE(0, a.Compare(b));
    EXPECT_EQ(0, a.Compare(a));
    // The hash does use the low 32 bits alone, so these two keys collide. Compare has to tell them
    // apart, which is why it must look at the full reference.
    EXPECT_EQ(0u, a.Hash());
    char buffer[64];
    EXPECT_STREQ("table:0x0", a.AsString(machine.get(), buffer, sizeof(buffer)));
}

TEST(gmValues, SafeGettersAnswerDefaultsForOtherTypes)
{
    gmTestMachine machine;
    // Floats are cut towards zero, so -2.9 gives -2 and not -3. The default of 7 is for values
    // that are not numbers, such as null on the next line.
    EXPECT_EQ(-2, gmVariable(-2.9f).GetIntSafe(7));
    EXPECT_EQ(7, gmVariable().GetIntSafe(7));
    // A float beyond the int range is held at the largest int. A plain C++ cast of 1e20f would be
    // undefined.
    EXPECT_EQ(2147483647, gmVariable(1e20f).GetIntSafe(0));
    EXPECT_FLOAT_EQ(3.0f, gmVariable(3).GetFloatSafe(1.0f));
    // An entity carries an integer payload but does not count as a number here, so the default
    // comes back instead of 3.
    EXPECT_FLOAT_EQ(1.0f, gmVariable::Entity(3).GetFloatSafe(1.0f));
    EXPECT_TRUE(gmVariable(3).GetBoolSafe());
    EXPECT_FALSE(gmVariable(0).GetBoolSafe());
    EXPECT_STREQ("dflt", gmVariable(3).GetCStringSafe("dflt"));
    // Entity and vector payloads are not pointers. Handing them out as objects would make the
    // caller dereference the number 5 or the bits of a float.
    EXPECT_EQ(nullptr, gmVariable::Entity(5).GetUserObjectSafe());
    EXPECT_EQ(nullptr, gmVariable(1.0f, 2.0f, 3.0f).GetUserObjectSafe());

    gmTestProbe probe;
    gmVariable user(machine.NewProbe(&probe));
    EXPECT_EQ(machine.m_probeType, user.m_type);
    EXPECT_EQ(&probe, user.GetUserSafe(machine.m_probeType));
    // The type must match exactly; a neighbouring type id gives null even though the value does
    // hold a user object.
    EXPECT_EQ(nullptr, user.GetUserSafe(machine.m_probeType + 1));
    EXPECT_NE(nullptr, user.GetUserObjectSafe());
}

TEST(gmValues, KeysOrderByTypeThenPayload)
{
    // The type decides first: int 5 sorts before float 1.0 although it is the larger number.
    // Payloads matter only between values of one type.
    EXPECT_LT(gmVariable(5).Compare(gmVariable(1.0f)), 0);
    EXPECT_EQ(0, gmVariable(5).Compare(gmVariable(5)));
    EXPECT_NE(0, gmVariable(5).Compare(gmVariable(6)));
    EXPECT_EQ(5u, gmVariable(5).Hash());
    // An invented reference that is hashed but not followed. References drop their two lowest
    // bits, so 0x1000 gives 0x400, while an int such as 5 hashes to itself.
    gmVariable ref(GM_STRING, 0x1000);
    EXPECT_EQ(0x400u, ref.Hash());
}

TEST(gmValues, ItoaRadixes)
{
    // The longest text is 32 binary digits; 34 bytes leave room for a sign and the terminator as
    // well.
    char buffer[34];
    // A positive radix reads the bits as unsigned, so -5 becomes 4294967296 - 5. A negative radix
    // asks for signed text in the radix of the same size.
    EXPECT_STREQ("4294967291", gmItoa(-5, buffer, 10));
    EXPECT_STREQ("-5", gmItoa(-5, buffer, -10));
    EXPECT_STREQ("FF", gmItoa(255, buffer, 16));
    EXPECT_STREQ("11111111111111111111111111111111", gmItoa(-1, buffer, 2));
    // The smallest int has no positive counterpart, so simply negating it would overflow. It is
    // written as a subtraction because 2147483648 does not fit an int literal.
    EXPECT_STREQ("-2147483648", gmItoa(-2147483647 - 1, buffer, -10));
    EXPECT_STREQ("0", gmItoa(0, buffer, 36));
    // The size of the radix must lie between 2 and 36. Outside that the answer is null instead of
    // text, with either sign.
    EXPECT_EQ(nullptr, gmItoa(5, buffer, 1));
    EXPECT_EQ(nullptr, gmItoa(5, buffer, 37));
    EXPECT_EQ(nullptr, gmItoa(5, buffer, -1));
}

// Byte code written by hand: opcodes and their operands, packed without gaps.
class CodeWriter
{
  public:
    // An opcode alone takes 4 bytes. Branch operands in these tests are byte offsets from the
    // start of the code, so the sizes of all earlier instructions must be added up to find a
    // target.
    CodeWriter& Op(gmByteCode a_op)
    {
        Append<gmuint32>(a_op);
        return *this;
    }
    CodeWriter& Op32(gmByteCode a_op, gmuint32 a_operand)
    {
        Append<gmuint32>(a_op);
        Append<gmuint32>(a_operand);
        return *this;
    }
    // Makes a 12-byte instruction: 4 for the opcode and 8 for the operand. References and branch
    // targets use this form, while BC_PUSHINT takes Op32.
    CodeWriter& Op64(gmByteCode a_op, gmptr a_operand)
    {
        Append<gmuint32>(a_op);
        Append<gmptr>(a_operand);
        return *this;
    }
    std::vector<unsigned char> m_bytes;

  private:
    // Copies the bytes with memcpy because an 8-byte operand can start at an offset such as 4,
    // where writing through a typed pointer would be misaligned. Growing the vector may move it,
    // so take data() only once the code is complete.
    template <typename T> void Append(T a_value)
    {
        size_t at = m_bytes.size();
        m_bytes.resize(at + sizeof(T));
        memcpy(&m_bytes[at], &a_value, sizeof(T));
    }
};

// Builds a function with two parameters, one local and a stack of four around the given code.
// Nothing roots the result: a caller that collects garbage must first store it somewhere
// reachable, or lose it.
gmFunctionObject* MakeFunction(gmMachine* a_machine, const CodeWriter& a_code, bool a_debug,
                               const gmLineInfo* a_lines = nullptr, int a_lineCount = 0)
{
    // Parameters come first and the local last, matching the counts below. This array and the info
    // end with the call, so the function must not keep pointers to either.
    const char* symbols[] = {"a", "b", "tmp"};
    gmFunctionInfo info;
    info.m_byteCode = a_code.m_bytes.data();
    info.m_byteCodeLength = (int)a_code.m_bytes.size();
    info.m_numParams = 2;
    info.m_numLocals = 1;
    info.m_maxStackSize = 4;
    info.m_debugName = "f";
    info.m_symbols = symbols;
    info.m_lineInfo = a_lines;
    info.m_lineInfoCount = a_lineCount;
    gmFunctionObject* function = a_machine->AllocFunctionObject();
    function->Init(a_machine, a_debug, info, 1234);
    return function;
}

TEST(gmFunctionObjects, ConstantsAreReferencedOnceEachAlsoAfterAFork)
{
    gmTestMachine machine;
    gmMachine* m = machine.get();
    gmptr hello = machine->AllocStringObject("hello")->GetRef();
    gmptr world = machine->AllocStringObject("world")->GetRef();
    gmFunctionObject* inner = machine->AllocFunctionObject();
    CodeWriter code;
    // Three pushes of one string must yield one reference. The code is only scanned here, so the
    // unbalanced stack does not matter.
    code.Op64(BC_PUSHSTR, hello).Op(BC_POP).Op64(BC_PUSHSTR, hello).Op64(BC_PUSHSTR, hello);
    // The fork starts at byte 40 and takes 12 bytes, the int push takes 8, so the push of "world"
    // starts at 60. A scan that stepped over either with the wrong operand size would miss the
    // constants behind it.
    code.Op64(BC_FORK, 40).Op32(BC_PUSHINT, 7).Op64(BC_PUSHSTR, world);
    code.Op64(BC_PUSHFN, inner->GetRef()).Op(BC_RET);
    gmFunctionObject* function = MakeFunction(m, code, false);
    // References are listed in order of first use, without repeats.
    ASSERT_EQ(3, function->GetNumReferences());
    EXPECT_EQ(hello, function->GetReference(0));
    EXPECT_EQ(world, function->GetReference(1));
    EXPECT_EQ(inner->GetRef(), function->GetReference(2));
    EXPECT_EQ(3, function->GetNumParamsLocals());
    EXPECT_FALSE(function->HasDebugInfo());
    // Init was given the name "f" and source id 1234, but with debug off neither is kept and the
    // getters answer their defaults.
    EXPECT_STREQ("__unknown", function->GetDebugName());
    EXPECT_EQ(0u, function->GetSourceId());
    EXPECT_EQ(0, function->GetLine(4));
}

// the fixed set counts a function's byte code by its block class, nothing more, on the way
// in and out
TEST(gmFunctionObjects, ByteCodeIsCountedByItsLengthAlone)
{
    // Each instruction is 4 bytes, so the length is (nops + 1) * 4. A length of 4 counts as 8 and
    // 28 counts as 32, while 32, 64 and 256 fit their class exactly. The 804 bytes of the last
    // case count as they are, without rounding.
    struct Case
    {
        int nops;    // BC_NOP before the BC_RET
        int counted; // the block class of the code's length
    } const cases[] = {{0, 8}, {6, 32}, {7, 32}, {15, 64}, {63, 256}, {200, 804}};
    for (const Case& c : cases)
    {
        gmTestMachine machine;
        machine->SetAutoMemoryUsage(false);
        CodeWriter code;
        for (int i = 0; i < c.nops; ++i)
        {
            code.Op(BC_NOP);
        }
        code.Op(BC_RET);
        // Clears garbage left from the machine's start, so that the later collection can return
        // the counter to exactly this value.
        machine->CollectGarbage(true);
        const int before = machine->GetFixedSet().m_memUsed;
        // The result is dropped on purpose: with no root, the next collection must free the
        // function and its code.
        MakeFunction(machine.get(), code, false);
        EXPECT_EQ(c.counted, machine->GetFixedSet().m_memUsed - before) << c.nops;
        machine->CollectGarbage(true);
        EXPECT_EQ(before, machine->GetFixedSet().m_memUsed) << c.nops;
    }
}

TEST(gmFunctionObjects, ReferencesKeepTheirConstantsAlive)
{
    gmTestMachine machine;
    machine->SetAutoMemoryUsage(false);
    gmStringObject* text = machine->AllocStringObject("kept by code");
    CodeWriter code;
    code.Op64(BC_PUSHSTR, text->GetRef()).Op(BC_RETV);
    gmFunctionObject* function = MakeFunction(machine.get(), code, true);
    // The global table roots the function, and the function's reference list is then the only
    // thing that keeps the string. Losing a constant from that list would leave the code pushing a
    // freed string.
    machine->GetGlobals()->Set(machine.get(), "f", gmVariable(function));
    machine->CollectGarbage(true);
    EXPECT_EQ(text, machine->FindStringObject("kept by code"));
}

TEST(gmFunctionObjects, DebugInformationAnswersLinesSymbolsAndNames)
{
    gmTestMachine machine;
    const gmLineInfo lines[] = {{0, 10}, {8, 11}, {20, 14}};
    CodeWriter code;
    // The instructions start at 0, 4, 8, 16, 20 and 24, so each line entry above falls on the
    // start of one.
    code.Op(BC_PUSHNULL).Op(BC_POP).Op32(BC_PUSHINT, 3).Op(BC_POP).Op(BC_NOP).Op(BC_RET);
    gmFunctionObject* function = MakeFunction(machine.get(), code, true, lines, 3);
    ASSERT_TRUE(function->HasDebugInfo());
    EXPECT_EQ(10, function->GetLine(0));
    EXPECT_EQ(10, function->GetLine(7));
    EXPECT_EQ(11, function->GetLine(8));
    EXPECT_EQ(14, function->GetLine(22));
    EXPECT_EQ(function->GetByteCode() + 8, function->GetInstructionAtLine(11));
    // A line without an entry gives null; the nearest line is not used instead.
    EXPECT_EQ(nullptr, function->GetInstructionAtLine(12));
    EXPECT_STREQ("b", function->GetSymbol(1, "?"));
    EXPECT_STREQ("tmp", function->GetSymbol(2, "?"));
    // Indexes 0 to 2 cover the parameters and the local. Anything beyond returns the caller's
    // default.
    EXPECT_STREQ("?", function->GetSymbol(3, "?"));
    EXPECT_STREQ("f", function->GetDebugName());
    EXPECT_EQ(14, function->GetFunctionSourceLine(2));
    EXPECT_EQ(-1, function->GetFunctionSourceLine(3));
    EXPECT_EQ(1234u, function->GetSourceId());
    EXPECT_EQ(function->GetByteCode() + 8, machine->GetInstructionAtBreakPoint(1234, 11));
}

TEST(gmFunctionObjects, NativeFunctionsAreNamedNative)
{
    gmTestMachine machine;
    gmFunctionObject* function =
        machine->AllocFunctionObject([](gmThread*) -> int { return GM_OK; });
    EXPECT_TRUE(function->IsNative());
    EXPECT_STREQ("__native", function->GetDebugName());
    EXPECT_EQ(1, function->GetMaxStackSize());
}

TEST(gmFunctionObjects, DestroyingAFunctionGivesBackEveryBlock)
{
    gmTestMachine machine;
    machine->SetAutoMemoryUsage(false);
    machine->CollectGarbage(true);
    int before = machine->GetCurrentMemoryUsage();
    const gmLineInfo lines[] = {{0, 1}};
    CodeWriter code;
    // The string is permanent, so the collection below cannot free it and disturb the count. Its
    // cost is included before the function is made, which leaves the function alone to account for
    // the difference.
    code.Op64(BC_PUSHSTR, machine->AllocPermanantStringObject("x")->GetRef()).Op(BC_RETV);
    int afterString = machine->GetCurrentMemoryUsage();
    // Debug is on and a line entry is given, so the debug data has to be given back as well as the
    // code and the reference list.
    MakeFunction(machine.get(), code, true, lines, 1);
    EXPECT_GT(machine->GetCurrentMemoryUsage(), afterString);
    machine->CollectGarbage(true);
    EXPECT_EQ(afterString, machine->GetCurrentMemoryUsage());
    EXPECT_GT(afterString, before);
}

struct WellFormedCase
{
    const char* what;
    // Held by value: the chained calls return a reference to a temporary writer that is gone once
    // the table is built.
    CodeWriter code;
    bool wellFormed;
};

TEST(gmFunctionObjects, WellFormedCodeEndsInAReturnOrJumpAndBranchesToInstructionStarts)
{
    CodeWriter cutOperand;
    // BC_PUSHSTR needs an 8-byte operand but gets 4, so the code stops in the middle of its last
    // instruction.
    cutOperand.Op(BC_RET).Op32(BC_PUSHSTR, 0);
    // In the case that branches into an operand, the jump takes bytes 0 to 11 and the int push
    // starts at 12, so target 16 is the push's operand. A jump back to 0 is a valid ending because
    // control cannot run past it.
    const WellFormedCase cases[] = {
        {"ends in a return", CodeWriter().Op(BC_PUSHINT0).Op(BC_RETV), true},
        {"ends in a jump back", CodeWriter().Op(BC_PUSHINT0).Op(BC_POP).Op64(BC_BRA, 0), true},
        {"runs off its end", CodeWriter().Op(BC_PUSHINT0), false},
        {"unknown opcode", CodeWriter().Op((gmByteCode)99).Op(BC_RET), false},
        {"operand cut by the end", cutOperand, false},
        {"branch into an operand", CodeWriter().Op64(BC_BRA, 16).Op32(BC_PUSHINT, 1).Op(BC_RET),
         false},
        {"branch past the end", CodeWriter().Op64(BC_BRA, 100).Op(BC_RET), false},
        {"fork past the end", CodeWriter().Op64(BC_FORK, 100).Op(BC_RET), false},
        {"empty", CodeWriter(), false},
    };
    gmTestMachine machine;
    for (const WellFormedCase& c : cases)
    {
        EXPECT_EQ(c.wellFormed,
                  gmByteCodeIsWellFormed(c.code.m_bytes.data(), (int)c.code.m_bytes.size()))
            << c.what;
        EXPECT_EQ(c.wellFormed, MakeFunction(machine.get(), c.code, false)->HasWellFormedCode())
            << c.what;
    }
}

TEST(gmFunctionObjects, CompiledFunctionsAreWellFormed)
{
    gmTestMachine machine;
    // The loop, the break, the nested function and the fork make the compiler emit forward and
    // backward targets. The code is compiled but not run.
    gmFunctionObject* root = machine->CompileStringToFunction(
        "global f = function(a) { while (a > 0) { a = a - 1; if (a == 3) { break; } } "
        "return a; }; fork x { y = 1; }");
    ASSERT_NE(nullptr, root);
    EXPECT_TRUE(root->HasWellFormedCode());
    // This one is executed, since the global g exists only after the assignment has run.
    machine->ExecuteString("global g = function() { for (i = 0; i < 3; i = i + 1) { } };");
    gmFunctionObject* inner =
        machine->GetGlobals()->Get(machine.get(), "g").GetFunctionObjectSafe();
    ASSERT_NE(nullptr, inner);
    EXPECT_TRUE(inner->HasWellFormedCode());
}

struct HandMadeRunCase
{
    const char* what;
    CodeWriter code;
    bool returnsNull;
    int result;
};

// Code that is not well formed runs with every instruction checked against the end.
TEST(gmFunctionObjects, HandMadeCodeRunsWithItsOldMeaning)
{
    const HandMadeRunCase cases[] = {
        {"unknown opcode is a 4-byte no-op",
         CodeWriter().Op((gmByteCode)99).Op32(BC_PUSHINT, 5).Op(BC_RETV), false, 5},
        {"running off the end returns null", CodeWriter().Op32(BC_PUSHINT, 5), true, 0},
        {"an operand cut by the end is not run",
         CodeWriter().Op(BC_PUSHINT1).Op(BC_POP).Op(BC_PUSHINT), true, 0},
        {"branch past the end returns null",
         CodeWriter().Op64(BC_BRA, 100).Op32(BC_PUSHINT, 5).Op(BC_RETV), true, 0},
        {"branch into an operand runs it as an instruction",
         CodeWriter().Op64(BC_BRA, 16).Op32(BC_PUSHINT, BC_PUSHINT1).Op(BC_RETV), false, 1},
    };
    // In the last case the jump lands on byte 16, where the operand's value is read as
    // BC_PUSHINT1; BC_RETV at byte 20 then returns 1. The unknown opcode is stepped over by 4
    // bytes, so the push behind it still gives 5.
    for (const HandMadeRunCase& c : cases)
    {
        gmTestMachine machine;
        gmFunctionObject* function = MakeFunction(machine.get(), c.code, false);
        gmCall call;
        // No arguments are pushed although the function declares two parameters; none of the cases
        // reads them.
        ASSERT_TRUE(call.BeginFunction(machine.get(), function)) << c.what;
        call.End();
        int result = 0;
        if (c.returnsNull)
        {
            EXPECT_TRUE(call.GetReturnedNull()) << c.what;
        }
        else
        {
            EXPECT_TRUE(call.GetReturnedInt(result)) << c.what;
            EXPECT_EQ(c.result, result) << c.what;
        }
    }
}
} // namespace

namespace
{
// Global because the callback takes no context pointer through which a test could pass its own
// list.
std::vector<std::string> g_debugLines;

// Ids differ between runs, so they are reduced to "id" or "0" to keep the expected text fixed.
void CollectDebugLine(const char* a_name, const char* a_value, const char* a_type, int a_id)
{
    g_debugLines.push_back(std::string(a_name) + "=" + a_value + ":" + a_type + ":" +
                           (a_id != 0 ? "id" : "0"));
}

TEST(gmValues, DebugInfoReportsTableEntriesInIterationOrder)
{
    gmTestMachine machine;
    gmMachine* m = machine.get();
    gmTableObject* table = m->AllocTableObject();
    table->Set(m, 1, gmVariable(5));
    table->Set(m, 2, "text");
    g_debugLines.clear();
    gmVariable(table).DebugInfo(m, CollectDebugLine);
    EXPECT_EQ((std::vector<std::string>{"1=5:int:0", "2=text:string:id"}), g_debugLines);
    // Without this the table's lines would still be there, and the empty check below could not
    // show that vectors and strings report nothing.
    g_debugLines.clear();
    gmVariable(1.0f, 2.0f, 3.0f).DebugInfo(m, CollectDebugLine);
    gmVariable(m->AllocStringObject("s")).DebugInfo(m, CollectDebugLine);
    EXPECT_TRUE(g_debugLines.empty());
}
TEST(gmValues, RootsTakeAndGiveTheirObjectsOfTheirKindOnly)
{
    gmTestMachine machine;
    gmMachine* m = machine.get();
    gmTableObject* table = m->AllocTableObject();
    gmFunctionObject* function = m->AllocFunctionObject();
    gmGCRoot<gmTableObject> tableRoot;
    gmGCRoot<gmFunctionObject> functionRoot;

    gmVariable(table).Get(m, tableRoot);
    // The kind does not match, so the root stays empty; a table held as a gmFunctionObject would
    // be used through the wrong type.
    gmVariable(table).Get(m, functionRoot);
    EXPECT_EQ(table, tableRoot.Resolve());
    EXPECT_EQ(nullptr, functionRoot.Resolve());
    EXPECT_TRUE(m->IsCPPOwnedGMObject(table));
    gmVariable(function).Get(m, functionRoot);
    EXPECT_EQ(function, functionRoot.Resolve());

    gmVariable value(5);
    // The other direction: Set overwrites the value with the object the root holds.
    value.Set(m, tableRoot);
    EXPECT_EQ(table, value.GetTableObjectSafe());
    value.Set(m, functionRoot);
    EXPECT_EQ(function, value.GetFunctionObjectSafe());

    // a value of another kind empties the root, and its holder goes with its last user
    gmVariable(5).Get(m, tableRoot);
    EXPECT_EQ(nullptr, tableRoot.Resolve());
    EXPECT_FALSE(m->IsCPPOwnedGMObject(table));
    // The value still held the function from before. An empty root must clear the payload as well
    // as the type, or a stale reference would remain under a null value.
    value.Set(m, tableRoot);
    EXPECT_TRUE(value.IsNull());
    EXPECT_EQ(0, value.m_value.m_int);
    functionRoot.Set(nullptr, m);
}
} // namespace
