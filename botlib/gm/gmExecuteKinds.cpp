#include "gmExecuteKinds.h"

#include <cstring>

namespace
{
// The place of an int operator among the combined kinds' operators, or -1.
int KindOperator(gmuint32 a_opcode)
{
    switch (a_opcode)
    {
#define GM_KIND_CASE(INDEX, OPCODE)                                                                \
    case OPCODE:                                                                                   \
        return INDEX;
        GM_KIND_OPERATORS(GM_KIND_CASE)
#undef GM_KIND_CASE
    default:
        return -1;
    }
}

// The operator after the instruction at a_offset, as its combined-kind place, or -1.
int OperatorAfter(const unsigned char* a_code, int a_length, int a_offset)
{
    const int next = a_offset + 4 + gmByteCodeOperandSize(gmLoad<gmuint32>(a_code + a_offset));
    return a_length - next >= 4 ? KindOperator(gmLoad<gmuint32>(a_code + next)) : -1;
}

// "i = i + k" (or - k) then a jump back: the read of i keeps its own handler, which steps
// such a counting loop in one go.
bool IsCountingStepAt(const unsigned char* a_code, int a_length, int a_op, int a_index)
{
    if (a_length - a_op < 4 + 8 + 12)
    {
        return false;
    }
    const gmuint32 op = gmLoad<gmuint32>(a_code + a_op);
    return (op == BC_OP_ADD || op == BC_OP_SUB) &&
           gmLoad<gmuint32>(a_code + a_op + 4) == BC_SETLOCAL &&
           (int)gmLoad<gmuint32>(a_code + a_op + 8) == a_index &&
           gmLoad<gmuint32>(a_code + a_op + 12) == BC_BRA;
}

bool IsIntArithmeticOpcode(gmuint32 a_opcode)
{
    return a_opcode == BC_OP_ADD || a_opcode == BC_OP_SUB || a_opcode == BC_OP_MUL ||
           a_opcode == BC_OP_REM || a_opcode == BC_BIT_OR || a_opcode == BC_BIT_XOR ||
           a_opcode == BC_BIT_AND;
}

// After a read of a local, a second one at a_second starts a run the first read's own
// handler may take: t[i], t[i] = v, a op t[i], a op b (an operator its int path takes there)
// or a + b * k.
bool IsTwoLocalRun(const unsigned char* a_code, int a_length, int a_second)
{
    const int at = a_second + 8;
    if (a_length - at < 12)
    {
        return false;
    }
    const gmuint32 after = gmLoad<gmuint32>(a_code + at);
    switch (after)
    {
    case BC_GETIND:
    case BC_OP_ADD:
    case BC_OP_SUB:
    case BC_OP_MUL:
    case BC_OP_REM:
    case BC_BIT_AND:
    case BC_OP_LT:
    case BC_OP_GT:
    case BC_OP_LTE:
    case BC_OP_GTE:
    case BC_OP_EQ:
    case BC_OP_NEQ:
        return true;
    case BC_GETLOCAL:
    {
        const gmuint32 third = gmLoad<gmuint32>(a_code + at + 8);
        return third == BC_SETIND || third == BC_GETIND;
    }
    case BC_PUSHINT:
    case BC_PUSHINT0:
    case BC_PUSHINT1:
    {
        const int op = at + (after == BC_PUSHINT ? 8 : 4);
        return a_length - op >= 8 && IsIntArithmeticOpcode(gmLoad<gmuint32>(a_code + op)) &&
               IsIntArithmeticOpcode(gmLoad<gmuint32>(a_code + op + 4));
    }
    default:
        return false;
    }
}

// The kind of a read of a local at a_offset: combined with what follows where that is an int
// operator (alone or after a constant), its own handler where a longer run may follow (a
// constant 0, another local, a member call), a plain push otherwise.
unsigned char LocalKind(const unsigned char* a_code, int a_length, int a_offset)
{
    const int next = a_offset + 8;
    if (a_length - next < 4)
    {
        return BC_GETLOCAL;
    }
    const gmuint32 following = gmLoad<gmuint32>(a_code + next);
    const int op = KindOperator(following);
    if (op >= 0)
    {
        return (unsigned char)(GM_KIND_LOCAL_OP + op);
    }
    if (following == BC_PUSHINT || following == BC_PUSHINT1)
    {
        const int after = OperatorAfter(a_code, a_length, next);
        const int opAt = next + (following == BC_PUSHINT ? 8 : 4);
        const int index = (int)gmLoad<gmuint32>(a_code + a_offset + 4);
        if (after < 0 || IsCountingStepAt(a_code, a_length, opAt, index))
        {
            return BC_GETLOCAL;
        }
        return (unsigned char)((following == BC_PUSHINT ? GM_KIND_LOCAL_CONST_OP
                                                        : GM_KIND_LOCAL_ONE_OP) +
                               after);
    }
    if (following == BC_PUSHINT0 || following == BC_DUP ||
        (following == BC_GETLOCAL && IsTwoLocalRun(a_code, a_length, next)))
    {
        return BC_GETLOCAL;
    }
    return GM_KIND_LOCAL_PUSH;
}
} // namespace

void gmTranslateKinds(const unsigned char* a_code, int a_length, bool a_wellFormed,
                      unsigned char* a_kinds)
{
    std::memset(a_kinds, 0, (size_t)gmExecuteKindsSize(a_length));
    if (!a_wellFormed)
    {
        return;
    }
    for (int offset = 0; offset + 4 <= a_length;)
    {
        const gmuint32 opcode = gmLoad<gmuint32>(a_code + offset);
        unsigned char kind = (unsigned char)opcode;
        if (opcode == BC_GETLOCAL)
        {
            kind = LocalKind(a_code, a_length, offset);
        }
        else if (opcode == BC_PUSHINT || opcode == BC_PUSHINT1)
        {
            const int op = OperatorAfter(a_code, a_length, offset);
            if (op >= 0)
            {
                kind = (unsigned char)((opcode == BC_PUSHINT ? GM_KIND_CONST_OP : GM_KIND_ONE_OP) +
                                       op);
            }
        }
        a_kinds[offset] = kind;
        offset += 4 + gmByteCodeOperandSize(opcode);
    }
}
