// The form of a function's code that the dispatch runs: a kind for each instruction, at the
// instruction's own offset in a block as long as the code, chosen once when the function is
// made (the code itself stays as it is). A kind below BC_MAX runs its opcode's own handler;
// the others run an instruction together with the int operator that follows it, the
// operator known here rather than read again at every step.
#ifndef GMEXECUTEKINDS_H
#define GMEXECUTEKINDS_H

#include "gmByteCode.h"

// The int operators the combined kinds take, by their place in the group of kinds.
#define GM_KIND_OPERATORS(X)                                                                       \
    X(0, BC_OP_ADD)                                                                                \
    X(1, BC_OP_SUB)                                                                                \
    X(2, BC_OP_MUL)                                                                                \
    X(3, BC_OP_REM) X(4, BC_BIT_OR) X(5, BC_BIT_XOR) X(6, BC_BIT_AND) X(7, BC_BIT_SHL)             \
        X(8, BC_BIT_SHR) X(9, BC_OP_LT) X(10, BC_OP_GT) X(11, BC_OP_LTE) X(12, BC_OP_GTE)          \
            X(13, BC_OP_EQ) X(14, BC_OP_NEQ)

enum
{
    GM_KIND_GROUP = 16, // kinds per group: one per operator above
    // read of a local, then the operator (the local its right operand)
    GM_KIND_LOCAL_OP = 64,
    // an int constant (8-byte push), then the operator
    GM_KIND_CONST_OP = GM_KIND_LOCAL_OP + GM_KIND_GROUP,
    // the constant 1, then the operator
    GM_KIND_ONE_OP = GM_KIND_CONST_OP + GM_KIND_GROUP,
    // read of a local, an int constant, then the operator (the local its left operand)
    GM_KIND_LOCAL_CONST_OP = GM_KIND_ONE_OP + GM_KIND_GROUP,
    // read of a local, the constant 1, then the operator
    GM_KIND_LOCAL_ONE_OP = GM_KIND_LOCAL_CONST_OP + GM_KIND_GROUP,
    // read of a local that nothing after it combines with
    GM_KIND_LOCAL_PUSH = GM_KIND_LOCAL_ONE_OP + GM_KIND_GROUP,
    GM_KIND_COUNT
};
static_assert(GM_KIND_COUNT <= 256, "a kind is one byte");

// Bytes of kinds for code of a_length bytes: one per byte, so that an instruction's kind lies
// at a fixed distance from it (one load in the dispatch), and one for the end.
inline int gmExecuteKindsSize(int a_length)
{
    return a_length + 1;
}

// Fills a_kinds (gmExecuteKindsSize bytes) for the code; code that is not well formed gets
// its opcodes' kinds only where it can be read, zero elsewhere (it runs checked, by opcode).
void gmTranslateKinds(const unsigned char* a_code, int a_length, bool a_wellFormed,
                      unsigned char* a_kinds);

#endif
