// Instruction set: a 32-bit opcode followed by no operand, a 32-bit or a 64-bit operand.
// Instructions follow each other without gaps, so 64-bit operands sit at 4-byte aligned
// addresses and are read by byte copy.
#ifndef GMBYTECODE_H
#define GMBYTECODE_H

#include "gmConfig.h"

enum gmByteCode
{
    BC_GETDOT = 0,
    BC_SETDOT,
    BC_GETIND,
    BC_SETIND,
    BC_OP_ADD,
    BC_OP_SUB,
    BC_OP_MUL,
    BC_OP_DIV,
    BC_OP_REM,
    BC_OP_INC,
    BC_OP_DEC,
    BC_BIT_OR,
    BC_BIT_XOR,
    BC_BIT_AND,
    BC_BIT_SHL,
    BC_BIT_SHR,
    BC_BIT_INV,
    BC_OP_LT,
    BC_OP_GT,
    BC_OP_LTE,
    BC_OP_GTE,
    BC_OP_EQ,
    BC_OP_NEQ,
    BC_OP_NEG,
    BC_OP_POS,
    BC_OP_NOT,
    BC_NOP,
    BC_LINE,
    BC_BRA,
    BC_BRZ,
    BC_BRNZ,
    BC_BRZK,
    BC_BRNZK,
    BC_CALL,
    BC_RET,
    BC_RETV,
    BC_FOREACH,
    BC_POP,
    BC_POP2,
    BC_DUP,
    BC_DUP2,
    BC_SWAP,
    BC_PUSHNULL,
    BC_PUSHINT,
    BC_PUSHINT0,
    BC_PUSHINT1,
    BC_PUSHFP,
    BC_PUSHSTR,
    BC_PUSHTBL,
    BC_PUSHFN,
    BC_PUSHTHIS,
    BC_GETLOCAL,
    BC_SETLOCAL,
    BC_GETGLOBAL,
    BC_SETGLOBAL,
    BC_GETTHIS,
    BC_SETTHIS,
    BC_FORK,
    BC_MAX
};

// Operand bytes that follow an opcode: 0, 4 or 8.
inline int gmByteCodeOperandSize(gmuint32 a_opcode)
{
    switch (a_opcode)
    {
    case BC_GETDOT:
    case BC_SETDOT:
    case BC_BRA:
    case BC_BRZ:
    case BC_BRNZ:
    case BC_BRZK:
    case BC_BRNZK:
    case BC_PUSHSTR:
    case BC_PUSHFN:
    case BC_GETGLOBAL:
    case BC_SETGLOBAL:
    case BC_GETTHIS:
    case BC_SETTHIS:
    case BC_FORK:
        return 8;
    case BC_CALL:
    case BC_FOREACH:
    case BC_PUSHINT:
    case BC_PUSHFP:
    case BC_GETLOCAL:
    case BC_SETLOCAL:
        return 4;
    default:
        return 0;
    }
}

// True when code can be run without checking each instruction against its end: every
// opcode is known, every operand lies inside, the last instruction (RET, RETV or BRA) cannot
// fall through, and every branch and fork target is the start of an instruction.
bool gmByteCodeIsWellFormed(const unsigned char* a_code, int a_length);

#endif
