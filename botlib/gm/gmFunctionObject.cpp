/*
 * Holds a script function's code and everything that belongs to it: the bytecode copy, the objects
 * its constants name, and optional debug records. Init copies these out of the compiler's
 * gmFunctionInfo into blocks from the machine's fixed set, and Destruct hands the same blocks
 * back. In between, Trace keeps the named objects reachable for the collector, and the lookups
 * translate between code addresses, lines and symbol names. Init has to run before the lookups can
 * find anything; without debug records they return fallback values.
 */
#include "gmFunctionObject.h"

#include "gmByteCode.h"
#include "gmExecuteKinds.h"
#include "gmMachine.h"

#include <vector>

// Checks the code in two passes: the first walks it instruction by instruction and marks where
// each begins, the second checks jump targets against those marks. Two passes are needed because a
// forward jump names an offset the first has not reached yet.
bool gmByteCodeIsWellFormed(const unsigned char* a_code, int a_length)
{
    if (a_code == nullptr || a_length < 4)
    {
        return false;
    }
    std::vector<bool> starts((size_t)a_length, false);
    gmuint32 last = BC_MAX;
    for (int offset = 0; offset < a_length;)
    {
        // An opcode takes 4 bytes: at offset 8 of a 10-byte block only 2 remain, so the code is
        // refused before the load could read past the end.
        if (a_length - offset < 4)
        {
            return false;
        }
        last = gmLoad<gmuint32>(a_code + offset);
        // The opcode's range is tested first, so an operand size is only asked for a known opcode.
        if (last >= BC_MAX || a_length - offset - 4 < gmByteCodeOperandSize(last))
        {
            return false;
        }
        starts[(size_t)offset] = true;
        offset += 4 + gmByteCodeOperandSize(last);
    }
    // The last instruction must leave or jump unconditionally; after a conditional branch,
    // execution could run on past the end of the code.
    if (last != BC_RET && last != BC_RETV && last != BC_BRA)
    {
        return false;
    }
    for (int offset = 0; offset < a_length;)
    {
        gmuint32 opcode = gmLoad<gmuint32>(a_code + offset);
        // Relies on the branch opcodes being consecutive from BC_BRA to BC_BRNZK. Their operand,
        // like BC_FORK's, is a byte offset from the start of the code.
        bool jumps = (opcode >= BC_BRA && opcode <= BC_BRNZK) || opcode == BC_FORK;
        if (jumps)
        {
            gmptr target = gmLoad<gmptr>(a_code + offset + 4);
            // The range test guards the index into starts. A target inside an instruction's
            // operand is in range but unmarked, so it is refused too.
            if (target >= (gmptr)a_length || !starts[(size_t)target])
            {
                return false;
            }
        }
        offset += 4 + gmByteCodeOperandSize(opcode);
    }
    return true;
}

namespace
{
char* gmCopyText(gmMemFixedSet& a_set, const char* a_text)
{
    size_t length = strlen(a_text);
    char* copy = static_cast<char*>(a_set.Alloc((int)length + 1));
    memcpy(copy, a_text, length + 1);
    return copy;
}
} // namespace

gmFunctionObject::gmFunctionObject()
    : m_cFunction(nullptr), m_cFunctor(nullptr), m_debugInfo(nullptr), m_byteCode(nullptr),
      m_byteCodeLength(0), m_maxStackSize(1), m_numLocals(0), m_numParams(0), m_numParamsLocals(0),
      m_numReferences(0), m_references(nullptr)
{
}

// a_index must lie in 0 to m_numReferences - 1; it is not checked here.
gmptr gmFunctionObject::GetReference(int a_index) const
{
    return gmLoad<gmptr>(m_references + (size_t)a_index * sizeof(gmptr));
}

gmFunctionObjectDebugInfo gmFunctionObject::GetDebugInfo() const
{
    return gmLoad<gmFunctionObjectDebugInfo>(m_debugInfo);
}

gmLineInfo gmFunctionObject::LineEntry(const gmFunctionObjectDebugInfo& a_info, int a_index) const
{
    return gmLoad<gmLineInfo>(a_info.m_lineInfo + a_index);
}

// Copies what it keeps of a_info's arrays and strings, so the function does not depend on the
// caller's buffers afterwards. With no bytecode the length stays 0 and the constant scan below
// does nothing.
bool gmFunctionObject::Init(gmMachine* a_machine, bool a_debug, gmFunctionInfo& a_info,
                            gmuint32 a_sourceId)
{
    gmMemFixedSet& set = a_machine->GetFixedSet();
    if (a_info.m_byteCodeLength > 0 && a_info.m_byteCode)
    {
        // the dispatch's kinds follow the code in the same block; only the code is counted
        m_byteCode = static_cast<unsigned char*>(set.AllocWithTail(
            a_info.m_byteCodeLength, gmExecuteKindsSize(a_info.m_byteCodeLength)));
        memcpy(m_byteCode, a_info.m_byteCode, (size_t)a_info.m_byteCodeLength);
        m_byteCodeLength = a_info.m_byteCodeLength;
    }
    m_maxStackSize = a_info.m_maxStackSize;
    m_numLocals = a_info.m_numLocals;
    m_numParams = a_info.m_numParams;
    m_numParamsLocals = m_numParams + m_numLocals;

    // every distinct object the string and function constants name
    std::vector<gmptr> references;
    int offset = 0;
    // This scan runs before the code has been checked, so it has its own bounds and stops at the
    // first incomplete instruction.
    while (offset + 4 <= m_byteCodeLength)
    {
        gmuint32 opcode = gmLoad<gmuint32>(m_byteCode + offset);
        int operandSize = gmByteCodeOperandSize(opcode);
        if (offset + 4 + operandSize > m_byteCodeLength)
        {
            break;
        }
        if (opcode == BC_PUSHSTR || opcode == BC_PUSHFN)
        {
            gmptr reference = gmLoad<gmptr>(m_byteCode + offset + 4);
            bool known = false;
            // A constant used several times is kept once, so Trace visits it once.
            for (gmptr seen : references)
            {
                known = known || seen == reference;
            }
            if (!known)
            {
                references.push_back(reference);
            }
        }
        offset += 4 + operandSize;
    }
    m_pad[0] = gmByteCodeIsWellFormed(m_byteCode, m_byteCodeLength) ? 1 : 0;
    if (m_byteCode)
    {
        gmTranslateKinds(m_byteCode, m_byteCodeLength, HasWellFormedCode(),
                         m_byteCode + m_byteCodeLength);
    }
    if (!references.empty())
    {
        m_numReferences = (int)references.size();
        m_references = static_cast<unsigned char*>(set.Alloc(m_numReferences * (int)sizeof(gmptr)));
        memcpy(m_references, references.data(), references.size() * sizeof(gmptr));
    }

    // Without debug, m_debugInfo stays null, which is what the lookups test for.
    if (!a_debug)
    {
        return true;
    }
    gmFunctionObjectDebugInfo info;
    // Cleared pointers mark absent parts; the lookups and Destruct test them.
    memset(&info, 0, sizeof(info));
    info.m_sourceId = a_sourceId;
    if (a_info.m_debugName)
    {
        info.m_debugName = gmCopyText(set, a_info.m_debugName);
    }
    if (a_info.m_symbols && m_numParamsLocals > 0)
    {
        info.m_symbols = static_cast<char**>(set.Alloc(m_numParamsLocals * (int)sizeof(char*)));
        for (int i = 0; i < m_numParamsLocals; ++i)
        {
            // A missing name still gets its own block, so Destruct can free every slot alike.
            const char* symbol = a_info.m_symbols[i] ? a_info.m_symbols[i] : "";
            gmStore<char*>(reinterpret_cast<unsigned char*>(info.m_symbols) + i * sizeof(char*),
                           gmCopyText(set, symbol));
        }
    }
    if (a_info.m_lineInfo && a_info.m_lineInfoCount > 0)
    {
        info.m_lineInfoCount = a_info.m_lineInfoCount;
        info.m_lineInfo =
            static_cast<gmLineInfo*>(set.Alloc(a_info.m_lineInfoCount * (int)sizeof(gmLineInfo)));
        memcpy(info.m_lineInfo, a_info.m_lineInfo,
               (size_t)a_info.m_lineInfoCount * sizeof(gmLineInfo));
    }
    m_debugInfo = static_cast<unsigned char*>(set.Alloc((int)sizeof(gmFunctionObjectDebugInfo)));
    gmStore(m_debugInfo, info);
    return true;
}

// Grays the objects the bytecode's constants refer to, so they live as long as the function does.
// Work is counted per reference plus one for the function itself: 3 references add 4, null ones
// included.
bool gmFunctionObject::Trace(gmMachine*, gmGarbageCollector* a_gc, const int, int& a_workDone)
{
    for (int i = 0; i < m_numReferences; ++i)
    {
        if (gmObject* object = gmRefToPtr<gmObject>(GetReference(i)))
        {
            a_gc->GrayObject(object);
        }
        ++a_workDone;
    }
    ++a_workDone;
    return true;
}

// Releases what Init allocated, then the object itself, so no member may be touched after
// FreeObject.
void gmFunctionObject::Destruct(gmMachine* a_machine)
{
    gmMemFixedSet& set = a_machine->GetFixedSet();
    delete m_cFunctor;
    m_cFunctor = nullptr;
    if (m_references)
    {
        set.Free(m_references);
    }
    if (m_byteCode)
    {
        // The length must still be the one given to AllocWithTail.
        set.FreeWithTail(m_byteCode, m_byteCodeLength);
    }
    if (m_debugInfo)
    {
        // A local copy of the record, whose pointers lead to the blocks freed before the record
        // itself.
        gmFunctionObjectDebugInfo info = GetDebugInfo();
        if (info.m_debugName)
        {
            set.Free(info.m_debugName);
        }
        if (info.m_lineInfo)
        {
            set.Free(info.m_lineInfo);
        }
        if (info.m_symbols)
        {
            // Names go before the array that holds their pointers; m_numParamsLocals must be
            // unchanged since Init.
            for (int i = 0; i < m_numParamsLocals; ++i)
            {
                set.Free(gmLoad<char*>(reinterpret_cast<unsigned char*>(info.m_symbols) +
                                       i * sizeof(char*)));
            }
            set.Free(info.m_symbols);
        }
        set.Free(m_debugInfo);
    }
    m_references = nullptr;
    m_byteCode = nullptr;
    m_debugInfo = nullptr;
    a_machine->FreeObject(this);
}

int gmFunctionObject::GetLine(int a_address) const
{
    if (m_debugInfo == nullptr)
    {
        return 0;
    }
    gmFunctionObjectDebugInfo info = GetDebugInfo();
    if (info.m_lineInfo == nullptr || info.m_lineInfoCount <= 0)
    {
        return 0;
    }
    for (int i = 0; i < info.m_lineInfoCount; ++i)
    {
        if (LineEntry(info, i).m_address > a_address)
        {
            return LineEntry(info, i > 0 ? i - 1 : 0).m_lineNumber;
        }
    }
    return LineEntry(info, info.m_lineInfoCount - 1).m_lineNumber;
}

// Returns the first entry for exactly a_line whose address lies inside the code, or null; a line
// without an entry is not rounded to a neighbour.
const unsigned char* gmFunctionObject::GetInstructionAtLine(int a_line) const
{
    if (m_debugInfo == nullptr || m_byteCode == nullptr)
    {
        return nullptr;
    }
    gmFunctionObjectDebugInfo info = GetDebugInfo();
    for (int i = 0; info.m_lineInfo && i < info.m_lineInfoCount; ++i)
    {
        gmLineInfo entry = LineEntry(info, i);
        if (entry.m_lineNumber == a_line && entry.m_address >= 0 &&
            entry.m_address < m_byteCodeLength)
        {
            return m_byteCode + entry.m_address;
        }
    }
    return nullptr;
}

// Parameters and locals share one index range: 2 parameters and 3 locals allow offsets 0 to 4. The
// returned text belongs to the function and is freed by Destruct.
const char* gmFunctionObject::GetSymbol(int a_offset, const char* a_default) const
{
    if (m_debugInfo == nullptr || a_offset < 0 || a_offset >= m_numParamsLocals)
    {
        return a_default;
    }
    gmFunctionObjectDebugInfo info = GetDebugInfo();
    if (info.m_symbols == nullptr)
    {
        return a_default;
    }
    return gmLoad<char*>(reinterpret_cast<unsigned char*>(info.m_symbols) +
                         a_offset * sizeof(char*));
}

const char* gmFunctionObject::GetDebugName() const
{
    if (m_debugInfo)
    {
        gmFunctionObjectDebugInfo info = GetDebugInfo();
        if (info.m_debugName)
        {
            return info.m_debugName;
        }
    }
    return IsNative() ? "__native" : "__unknown";
}

// a_index counts line entries, not code addresses; -1 means there is no such entry.
int gmFunctionObject::GetFunctionSourceLine(int a_index) const
{
    if (m_debugInfo == nullptr)
    {
        return -1;
    }
    gmFunctionObjectDebugInfo info = GetDebugInfo();
    if (info.m_lineInfo == nullptr || a_index < 0 || a_index >= info.m_lineInfoCount)
    {
        return -1;
    }
    return LineEntry(info, a_index).m_lineNumber;
}

gmuint32 gmFunctionObject::GetSourceId() const
{
    return m_debugInfo ? GetDebugInfo().m_sourceId : 0;
}
