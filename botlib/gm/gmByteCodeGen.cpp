/*
 * Appends bytecode instructions to a growing stream while counting the stack depth they need. Both
 * Emit overloads and EmitPtr go through BeginInstruction, which reports the address, books the
 * stack change and writes the opcode; an operand then follows directly. The change comes from a
 * fixed table per opcode. A separate helper orders and thins line records.
 */
#include "gmByteCodeGen.h"

int gmByteCodeStackChange(gmByteCode a_instruction)
{
    switch (a_instruction)
    {
    case BC_SETDOT:
    case BC_POP2:
        return -2;
    case BC_SETIND:
        return -3;
    case BC_GETIND:
    case BC_OP_ADD:
    case BC_OP_SUB:
    case BC_OP_MUL:
    case BC_OP_DIV:
    case BC_OP_REM:
    case BC_BIT_OR:
    case BC_BIT_XOR:
    case BC_BIT_AND:
    case BC_BIT_SHL:
    case BC_BIT_SHR:
    case BC_OP_LT:
    case BC_OP_GT:
    case BC_OP_LTE:
    case BC_OP_GTE:
    case BC_OP_EQ:
    case BC_OP_NEQ:
    case BC_BRZ:
    case BC_BRNZ:
    case BC_POP:
    case BC_SETLOCAL:
    case BC_SETGLOBAL:
    case BC_SETTHIS:
        return -1;
    case BC_FOREACH:
    case BC_DUP:
    case BC_PUSHNULL:
    case BC_PUSHINT:
    case BC_PUSHINT0:
    case BC_PUSHINT1:
    case BC_PUSHFP:
    case BC_PUSHSTR:
    case BC_PUSHTBL:
    case BC_PUSHFN:
    case BC_PUSHTHIS:
    case BC_GETLOCAL:
    case BC_GETGLOBAL:
    case BC_GETTHIS:
        return 1;
    case BC_DUP2:
    case BC_FORK:
        return 2;
    default:
        return 0;
    }
}

gmByteCodeGen::gmByteCodeGen(void* a_context)
    : m_emitCallback(nullptr), m_tos(0), m_maxTos(0), m_context(a_context)
{
}

void gmByteCodeGen::Reset(void* a_context)
{
    gmStreamBufferDynamic::Reset();
    // The callback is dropped too, so it must be set again after a Reset if addresses are still
    // wanted.
    m_emitCallback = nullptr;
    m_tos = 0;
    m_maxTos = 0;
    m_context = a_context;
}

void gmByteCodeGen::AdjustStack(gmByteCode a_instruction)
{
    m_tos += gmByteCodeStackChange(a_instruction);
    if (m_tos > m_maxTos)
    {
        m_maxTos = m_tos;
    }
}

void gmByteCodeGen::BeginInstruction(gmByteCode a_instruction)
{
    if (m_emitCallback)
    {
        // Runs before the opcode is written, so Tell() still gives the address where this
        // instruction starts.
        m_emitCallback((int)Tell(), m_context);
    }
    AdjustStack(a_instruction);
    gmuint32 opcode = (gmuint32)a_instruction;
    Write(&opcode, sizeof(opcode));
}

bool gmByteCodeGen::Emit(gmByteCode a_instruction)
{
    BeginInstruction(a_instruction);
    return true;
}

// The opcode is not checked against the overload: the caller must pick the one that matches
// gmByteCodeOperandSize, or a reader would take operand bytes for opcodes.
bool gmByteCodeGen::Emit(gmByteCode a_instruction, unsigned int a_operand)
{
    BeginInstruction(a_instruction);
    gmuint32 operand = a_operand;
    Write(&operand, sizeof(operand));
    return true;
}

bool gmByteCodeGen::EmitPtr(gmByteCode a_instruction, long long a_operand)
{
    BeginInstruction(a_instruction);
    gmptr operand = (gmptr)a_operand;
    Write(&operand, sizeof(operand));
    return true;
}

// Touches neither the stack count nor the callback. Skip(12) at position 40 returns 40 and moves
// on to 52, room for an opcode with a 64-bit operand.
unsigned int gmByteCodeGen::Skip(unsigned int a_n, unsigned char a_value)
{
    unsigned int position = Tell();
    std::vector<unsigned char> fill(a_n, a_value);
    if (a_n)
    {
        Write(fill.data(), a_n);
    }
    return position;
}

void gmSortDebugLines(std::vector<gmLineInfo>& a_lines)
{
    const size_t count = a_lines.size();
    for (size_t i = 0; i < count; ++i)
    {
        size_t smallest = i;
        for (size_t j = i + 1; j < count; ++j)
        {
            if (a_lines[j].m_address < a_lines[smallest].m_address)
            {
                smallest = j;
            }
        }
        if (smallest != i)
        {
            gmLineInfo swap = a_lines[i];
            a_lines[i] = a_lines[smallest];
            a_lines[smallest] = swap;
        }
    }
    std::vector<gmLineInfo> kept;
    for (const gmLineInfo& line : a_lines)
    {
        if (kept.empty() || kept.back().m_lineNumber != line.m_lineNumber)
        {
            kept.push_back(line);
        }
    }
    a_lines.swap(kept);
}
