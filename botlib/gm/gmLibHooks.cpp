// The compiled library format (see gmLibHooks.h). Little-endian 32-bit words throughout;
// offsets are positions from the start of the stream.
#include "gmLibHooks.h"

#include "gmCodeTree.h"
#include "gmMachine.h"
#include "gmThread.h"

#include <cstring>

namespace
{
const char GML_ID[4] = {'g', 'm', 'l', '0'};
const char FUNC_ID[4] = {'f', 'u', 'n', 'c'};
// Marks a parameter or local without a name. The table's size is a 32-bit count, so its highest
// offset is 0xfffffffe and this value can never be a real id.
const gmuint32 NO_SYMBOL = 0xffffffffu;
// The cap also keeps numParams + numLocals at 131070 or less, so the sum cannot wrap.
const gmuint32 MAX_FUNCTION_FIELD = 65535; // params, locals and stack depth

// Reverses the four bytes: 0x11223344 becomes 0x44332211.
gmuint32 Swap(gmuint32 a_value)
{
    return (a_value >> 24) | ((a_value >> 8) & 0xff00u) | ((a_value << 8) & 0xff0000u) |
           (a_value << 24);
}

// Reads little-endian words and byte runs, remembering the first failure.
class LibReader
{
  public:
    explicit LibReader(gmStream& a_stream) : m_stream(a_stream), m_ok(true) {}

    // A failure sticks: Seek and Bytes then do no more work and words read as 0. Callers can read
    // a run of fields and test Ok() once, but must do so before using them.
    bool Ok() const { return m_ok; }
    void Fail() { m_ok = false; }
    gmuint32 Size() const { return m_stream.GetSize(); }
    gmuint32 Remaining() const
    {
        // A position past the end counts as nothing left; a plain subtraction would wrap to a huge
        // number and let the length checks pass.
        gmuint32 at = m_stream.Tell();
        return at < Size() ? Size() - at : 0;
    }
    void Seek(gmuint32 a_pos)
    {
        if (!m_ok || a_pos > Size() || m_stream.Seek(a_pos) != a_pos)
        {
            m_ok = false;
        }
    }
    void Bytes(void* a_out, gmuint32 a_n)
    {
        if (!m_ok || a_n > Remaining() || m_stream.Read(a_out, a_n) != a_n)
        {
            m_ok = false;
            // Clears the whole buffer, so that a failed or partial read leaves no uninitialised
            // bytes behind.
            std::memset(a_out, 0, a_n);
        }
    }
    gmuint32 Word()
    {
        unsigned char bytes[4] = {0, 0, 0, 0};
        Bytes(bytes, 4);
        // Built from single bytes, so the host's byte order does not matter: 01 02 00 00 gives
        // 513.
        return (gmuint32)bytes[0] | ((gmuint32)bytes[1] << 8) | ((gmuint32)bytes[2] << 16) |
               ((gmuint32)bytes[3] << 24);
    }

  private:
    gmStream& m_stream;
    bool m_ok;
};

gmuint32 ReadOperand32(const unsigned char* a_at)
{
    return (gmuint32)a_at[0] | ((gmuint32)a_at[1] << 8) | ((gmuint32)a_at[2] << 16) |
           ((gmuint32)a_at[3] << 24);
}

// These opcodes carry a name as operand: a string table offset in the library, a string object's
// reference once ResolveByteCode is done.
bool IsSymbolOperand(gmuint32 a_op)
{
    return a_op == BC_GETDOT || a_op == BC_SETDOT || a_op == BC_GETGLOBAL || a_op == BC_SETGLOBAL ||
           a_op == BC_GETTHIS || a_op == BC_SETTHIS;
}

bool IsBranch(gmuint32 a_op)
{
    return a_op == BC_BRA || a_op == BC_BRZ || a_op == BC_BRNZ || a_op == BC_BRZK ||
           a_op == BC_BRNZK || a_op == BC_FORK;
}

// Holds the whole table in one block, with byte offsets as ids. Get hands out pointers into it, so
// it must not be resized after loading.
struct LibStrings
{
    std::vector<char> m_table;

    // A string id must start inside the table; the table ends in a NUL, so the text ends.
    const char* Get(gmuint32 a_id) const
    {
        return a_id < m_table.size() ? &m_table[a_id] : nullptr;
    }
};

// Checks one function's byte code and replaces its ids by object references.
bool ResolveByteCode(gmMachine& a_machine, std::vector<unsigned char>& a_code,
                     const LibStrings& a_strings, const std::vector<gmFunctionObject*>& a_functions)
{
    // Steps from opcode to opcode: four bytes, then as many operand bytes as the opcode calls for.
    // Operands are replaced in place at the same size, so branch targets keep their meaning.
    size_t at = 0;
    while (at < a_code.size())
    {
        if (a_code.size() - at < 4)
        {
            return false;
        }
        gmuint32 op = ReadOperand32(&a_code[at]);
        if (op >= BC_MAX)
        {
            return false;
        }
        size_t operandSize = (size_t)gmByteCodeOperandSize(op);
        at += 4;
        if (a_code.size() - at < operandSize)
        {
            return false;
        }
        if (operandSize == 8)
        {
            // Loaded through gmLoad because the operand follows a four-byte opcode and is often
            // not aligned to 8: the first one starts at byte 4.
            unsigned long long operand = gmLoad<unsigned long long>(&a_code[at]);
            gmptr resolved = (gmptr)operand;
            if (IsSymbolOperand(op) || op == BC_PUSHSTR)
            {
                // The range is tested before narrowing; 0x100000000 would otherwise shrink to
                // offset 0 and pass for the first text.
                const char* text =
                    operand <= 0xffffffffULL ? a_strings.Get((gmuint32)operand) : nullptr;
                if (text == nullptr)
                {
                    return false;
                }
                // Names become persistent strings, while pushed literals become ordinary ones.
                resolved = IsSymbolOperand(op)
                               ? a_machine.AllocPermanantStringObject(text)->GetRef()
                               : a_machine.AllocStringObject(text)->GetRef();
            }
            else if (op == BC_PUSHFN)
            {
                if (operand >= a_functions.size())
                {
                    return false;
                }
                // The function may not have its code yet; its reference is all that is needed
                // here.
                resolved = a_functions[(size_t)operand]->GetRef();
            }
            else if (IsBranch(op))
            {
                // A target must lie inside the code and on a multiple of four: in 24 bytes of code
                // 20 is accepted, 22 and 24 are refused.
                if (operand >= a_code.size() || operand % 4 != 0)
                {
                    return false;
                }
            }
            gmStore<gmptr>(&a_code[at], resolved);
        }
        at += operandSize;
    }
    return true;
}

// Reads one record in the order AddFunction writes it and initialises the function object of that
// id. On false the caller gives up the whole library.
bool ReadFunction(gmMachine& a_machine, LibReader& a_reader, bool a_debugLib, gmuint32 a_sourceId,
                  const LibStrings& a_strings, std::vector<gmFunctionObject*>& a_functions,
                  std::vector<bool>& a_initialised, gmFunctionObject*& a_root)
{
    char marker[4];
    a_reader.Bytes(marker, 4);
    gmuint32 id = a_reader.Word();
    gmuint32 flags = a_reader.Word();
    gmuint32 numParams = a_reader.Word();
    gmuint32 numLocals = a_reader.Word();
    gmuint32 maxStackSize = a_reader.Word();
    gmuint32 byteCodeLength = a_reader.Word();
    // The length is compared with what is left before the code buffer is allocated, and
    // a_initialised refuses a second record for the same id.
    if (!a_reader.Ok() || std::memcmp(marker, FUNC_ID, 4) != 0 || id >= a_functions.size() ||
        a_initialised[id] || numParams > MAX_FUNCTION_FIELD || numLocals > MAX_FUNCTION_FIELD ||
        maxStackSize > MAX_FUNCTION_FIELD || byteCodeLength > a_reader.Remaining() ||
        byteCodeLength % 4 != 0)
    {
        return false;
    }
    std::vector<unsigned char> code(byteCodeLength);
    a_reader.Bytes(code.data(), byteCodeLength);
    if (!a_reader.Ok() || !ResolveByteCode(a_machine, code, a_strings, a_functions))
    {
        return false;
    }

    gmFunctionInfo info;
    std::vector<gmLineInfo> lines;
    std::vector<const char*> symbols;
    if (a_debugLib)
    {
        // The debug block is read even if the machine is not in debug mode, because the next
        // record starts behind it.
        const char* debugName = a_strings.Get(a_reader.Word());
        gmuint32 lineCount = a_reader.Word();
        // A line entry is two words, hence 8. Dividing the rest avoids a product that could
        // overflow.
        if (!a_reader.Ok() || debugName == nullptr || lineCount > a_reader.Remaining() / 8)
        {
            return false;
        }
        for (gmuint32 i = 0; i < lineCount; ++i)
        {
            gmLineInfo line;
            line.m_address = (int)a_reader.Word();
            line.m_lineNumber = (int)a_reader.Word();
            lines.push_back(line);
        }
        for (gmuint32 i = 0; i < numParams + numLocals; ++i)
        {
            gmuint32 symbolId = a_reader.Word();
            const char* symbol = symbolId == NO_SYMBOL ? nullptr : a_strings.Get(symbolId);
            if (symbolId != NO_SYMBOL && symbol == nullptr)
            {
                return false;
            }
            symbols.push_back(symbol);
        }
        if (!a_reader.Ok())
        {
            return false;
        }
        info.m_debugName = debugName;
        info.m_lineInfoCount = (int)lines.size();
        info.m_lineInfo = lines.empty() ? nullptr : lines.data();
        info.m_symbols = symbols.empty() ? nullptr : symbols.data();
    }
    // The info only borrows its data: code, lines and symbols are vectors of this call, and the
    // debug name lies in the string table. The pointers are meant for the Init call below.
    info.m_id = a_functions[id]->GetRef();
    info.m_root = (flags & 1u) != 0;
    info.m_byteCode = code.data();
    info.m_byteCodeLength = (int)code.size();
    info.m_numParams = (int)numParams;
    info.m_numLocals = (int)numLocals;
    info.m_maxStackSize = (int)maxStackSize;
    bool debug = a_debugLib && a_machine.GetDebugMode();
    if (!a_functions[id]->Init(&a_machine, debug, info, debug ? a_sourceId : 0))
    {
        return false;
    }
    a_initialised[id] = true;
    // If several records carry the root flag, the last one read wins; if none does, ReadLibrary
    // returns null and the load fails.
    if (info.m_root)
    {
        a_root = a_functions[id];
    }
    return true;
}

// The header's offsets locate the sections, but the reading order matters: strings come before
// functions, whose operands refer to them, and the source comes before functions, whose Init takes
// its id.
gmFunctionObject* ReadLibrary(gmMachine& a_machine, gmStream& a_stream, const char* a_filename)
{
    LibReader reader(a_stream);
    reader.Seek(0);
    char id[4];
    reader.Bytes(id, 4);
    gmuint32 flags = reader.Word();
    gmuint32 stringOffset = reader.Word();
    gmuint32 sourceOffset = reader.Word();
    gmuint32 functionOffset = reader.Word();
    if (!reader.Ok() || std::memcmp(id, GML_ID, 4) != 0)
    {
        return nullptr;
    }

    LibStrings strings;
    reader.Seek(stringOffset);
    gmuint32 stringSize = reader.Word();
    if (!reader.Ok() || stringSize > reader.Remaining())
    {
        return nullptr;
    }
    strings.m_table.resize(stringSize);
    reader.Bytes(strings.m_table.data(), stringSize);
    // An empty table is accepted, but then every string id is refused.
    if (!reader.Ok() || (stringSize > 0 && strings.m_table.back() != '\0'))
    {
        return nullptr;
    }

    gmuint32 sourceId = 0;
    // Offset 0 can stand for "no source" because the header occupies that place.
    if (sourceOffset != 0 && a_machine.GetDebugMode())
    {
        reader.Seek(sourceOffset);
        gmuint32 sourceSize = reader.Word();
        // Skips the word that End writes as 0 after the size.
        reader.Word();
        if (!reader.Ok() || sourceSize == 0 || sourceSize > reader.Remaining())
        {
            return nullptr;
        }
        std::vector<char> source(sourceSize);
        reader.Bytes(source.data(), sourceSize);
        // The size includes the closing NUL; setting it here ends the text whatever the stream
        // held.
        source.back() = '\0';
        sourceId = a_machine.AddSourceCode(source.data(), a_filename ? a_filename : "");
    }

    reader.Seek(functionOffset);
    gmuint32 count = reader.Word();
    // 28 bytes is the smallest record: the marker and six words, without code. With 100 bytes
    // left, a count above 3 is refused before any object is allocated.
    if (!reader.Ok() || count > reader.Remaining() / 28)
    {
        return nullptr;
    }
    std::vector<gmFunctionObject*> functions;
    // All objects exist before the first record is read, so code can refer to a function with a
    // later id.
    for (gmuint32 i = 0; i < count; ++i)
    {
        functions.push_back(a_machine.AllocFunctionObject());
    }
    std::vector<bool> initialised(count, false);
    gmFunctionObject* root = nullptr;
    for (gmuint32 i = 0; i < count; ++i)
    {
        if (!ReadFunction(a_machine, reader, flags == 1, sourceId, strings, functions, initialised,
                          root))
        {
            return nullptr;
        }
    }
    // a function left without code would run nothing: every index needs its record
    for (bool done : initialised)
    {
        if (!done)
        {
            return nullptr;
        }
    }
    return root;
}
} // namespace

// Keeps a reference to the stream and a pointer to the source text, so both must last until End.
gmLibHooks::gmLibHooks(gmStream& a_stream, const char* a_source)
    : m_stream(a_stream), m_swapEndian(a_stream.m_swapEndian), m_debug(false), m_source(a_source),
      m_symbolOffset(0), m_functionId(0)
{
}

void gmLibHooks::WriteWord(gmStream& a_stream, gmuint32 a_value)
{
    gmuint32 value = m_swapEndian ? Swap(a_value) : a_value;
    unsigned char bytes[4] = {(unsigned char)value, (unsigned char)(value >> 8),
                              (unsigned char)(value >> 16), (unsigned char)(value >> 24)};
    a_stream.Write(bytes, 4);
}

bool gmLibHooks::Begin(bool a_debug)
{
    m_debug = a_debug;
    m_symbolOffset = 0;
    m_functionId = 0;
    m_symbols.clear();
    m_functionStream.ResetAndFreeMemory();
    return true;
}

// End writes this counter as the number of records, so every id handed out needs its AddFunction
// call.
gmptr gmLibHooks::GetFunctionId()
{
    return m_functionId++;
}

// The id is the text's byte offset in the table, and equal texts share one. After "self" at 0 and
// "x" at 5, the next new text gets 7, while "self" again gets 0.
gmptr gmLibHooks::GetSymbolId(const char* a_symbol)
{
    std::string text = a_symbol ? a_symbol : "";
    for (const USymbol& symbol : m_symbols)
    {
        if (symbol.m_text == text)
        {
            return symbol.m_id;
        }
    }
    m_symbols.push_back(USymbol{text, m_symbolOffset});
    m_symbolOffset += (gmuint32)text.size() + 1;
    return m_symbols.back().m_id;
}

gmptr gmLibHooks::GetStringId(const char* a_string)
{
    return GetSymbolId(a_string);
}

bool gmLibHooks::AddFunction(gmFunctionInfo& a_info)
{
    // Records are buffered because the string table precedes them in the library and can still
    // grow with the names of each function.
    gmStream& out = m_functionStream;
    out.Write(FUNC_ID, 4);
    WriteWord(out, (gmuint32)a_info.m_id);
    WriteWord(out, a_info.m_root ? 1u : 0u);
    WriteWord(out, (gmuint32)a_info.m_numParams);
    WriteWord(out, (gmuint32)a_info.m_numLocals);
    WriteWord(out, (gmuint32)a_info.m_maxStackSize);
    WriteWord(out, (gmuint32)a_info.m_byteCodeLength);
    out.Write(a_info.m_byteCode, (unsigned int)a_info.m_byteCodeLength);
    if (m_debug)
    {
        WriteWord(out, (gmuint32)GetStringId(a_info.m_debugName ? a_info.m_debugName : ""));
        WriteWord(out, (gmuint32)a_info.m_lineInfoCount);
        for (int i = 0; i < a_info.m_lineInfoCount; ++i)
        {
            WriteWord(out, (gmuint32)a_info.m_lineInfo[i].m_address);
            WriteWord(out, (gmuint32)a_info.m_lineInfo[i].m_lineNumber);
        }
        for (int i = 0; i < a_info.m_numParams + a_info.m_numLocals; ++i)
        {
            WriteWord(out,
                      a_info.m_symbols ? (gmuint32)GetSymbolId(a_info.m_symbols[i]) : NO_SYMBOL);
        }
    }
    return true;
}

bool gmLibHooks::End(int a_errors)
{
    // After errors nothing is written to m_stream.
    if (a_errors)
    {
        m_functionStream.ResetAndFreeMemory();
        return false;
    }
    gmuint32 headerAt = m_stream.Tell();
    m_stream.Write(GML_ID, 4);
    WriteWord(m_stream, m_debug ? 1u : 0u);
    // Three placeholders for the section offsets, which are known only once the sections are
    // written.
    WriteWord(m_stream, 0);
    WriteWord(m_stream, 0);
    WriteWord(m_stream, 0);

    gmuint32 stringOffset = m_stream.Tell();
    WriteWord(m_stream, m_symbolOffset);
    for (const USymbol& symbol : m_symbols)
    {
        m_stream.Write(symbol.m_text.c_str(), (unsigned int)symbol.m_text.size() + 1);
    }

    gmuint32 sourceOffset = 0;
    if (m_debug && m_source)
    {
        sourceOffset = m_stream.Tell();
        gmuint32 length = (gmuint32)std::strlen(m_source);
        WriteWord(m_stream, length + 1);
        WriteWord(m_stream, 0);
        m_stream.Write(m_source, length + 1);
    }

    gmuint32 functionOffset = m_stream.Tell();
    WriteWord(m_stream, m_functionId);
    m_stream.Write(m_functionStream.GetData(), m_functionStream.GetSize());
    m_functionStream.ResetAndFreeMemory();

    gmuint32 endAt = m_stream.Tell();
    // The offsets lie 8 bytes into the 20-byte header. With the header at 0 and "self" and "x" as
    // the texts, the strings start at 20 and take 4 + 7 bytes, so without a source the functions
    // start at 31.
    m_stream.Seek(headerAt + 8);
    WriteWord(m_stream, stringOffset);
    WriteWord(m_stream, sourceOffset);
    WriteWord(m_stream, functionOffset);
    m_stream.Seek(endAt);
    return true;
}

gmFunctionObject* gmLibHooks::BindLib(gmMachine& a_machine, gmStream& a_stream,
                                      const char* a_filename)
{
    bool gcEnabled = a_machine.IsGCEnabled();
    // New functions and strings are held only by local vectors and unfinished code, where the
    // collector would not see them. The earlier setting is restored afterwards, so a caller that
    // had collection off keeps it off.
    a_machine.EnableGC(false);
    gmFunctionObject* root = ReadLibrary(a_machine, a_stream, a_filename);
    a_machine.EnableGC(gcEnabled);
    if (root == nullptr)
    {
        a_machine.GetLog().LogEntry("Error loading library");
    }
    return root;
}

int gmCompileStringToLib(gmMachine* a_machine, const char* a_string, gmStream& a_stream)
{
    gmCodeTree& tree = gmCodeTree::Get();
    // Generation is skipped when parsing fails. The tree stays locked until the generator has
    // finished with it.
    int errors = tree.Lock(a_string, &a_machine->GetLog());
    if (errors == 0)
    {
        gmLibHooks hooks(a_stream, a_string);
        errors = gmCodeGen::Get().Lock(tree.GetCodeTree(), &hooks, a_machine->GetDebugMode(),
                                       &a_machine->GetLog());
        gmCodeGen::Get().Unlock();
    }
    tree.Unlock();
    return errors;
}

gmFunctionObject* gmBindLibToFunction(gmMachine* a_machine, gmStream& a_stream,
                                      const char* a_filename)
{
    return gmLibHooks::BindLib(*a_machine, a_stream, a_filename);
}

bool gmExecuteLib(gmMachine* a_machine, gmStream& a_stream, int* a_threadId, bool a_now,
                  const char* a_filename, const gmVariable* a_this)
{
    gmFunctionObject* root = gmLibHooks::BindLib(*a_machine, a_stream, a_filename);
    // On a failed load a_threadId is left untouched.
    if (root == nullptr)
    {
        return false;
    }
    return a_machine->ExecuteFunction(root, a_threadId, a_now, a_this);
}

int gmMachine::CompileStringToLib(const char* a_string, gmStream& a_stream)
{
    return gmCompileStringToLib(this, a_string, a_stream);
}

bool gmMachine::ExecuteLib(gmStream& a_stream, int* a_threadId, bool a_now, const char* a_filename,
                           const gmVariable* a_this)
{
    return gmExecuteLib(this, a_stream, a_threadId, a_now, a_filename, a_this);
}

gmFunctionObject* gmMachine::BindLibToFunction(gmStream& a_stream, const char* a_filename)
{
    return gmBindLibToFunction(this, a_stream, a_filename);
}
