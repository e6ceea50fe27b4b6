// The interpreter's value steps: int and float operators as the built-in operators do them,
// and the in-place table reads and writes its fast paths take. Inline for the dispatch loop.
#ifndef GMEXECUTEVALUES_H
#define GMEXECUTEVALUES_H

#include "gmByteCode.h"
#include "gmThread.h"

#include <cstring>
#if defined(__SSE2__) && defined(__x86_64__)
#include <emmintrin.h>
#endif

namespace gmExec
{
// Int arithmetic as the built-in int operators do it: computed unsigned, so it wraps.
inline int AddWrapped(int a_a, int a_b)
{
    return (int)((gmuint32)a_a + (gmuint32)a_b);
}
inline int SubWrapped(int a_a, int a_b)
{
    return (int)((gmuint32)a_a - (gmuint32)a_b);
}
inline int MulWrapped(int a_a, int a_b)
{
    return (int)((gmuint32)a_a * (gmuint32)a_b);
}
inline int Remainder(int a_a, int a_b)
{
    return a_b == 0 ? a_a : (a_b == -1 ? 0 : a_a % a_b);
}
// Shifts by the count's low 5 bits; the right shift copies the sign.
inline int ShiftLeft(int a_a, int a_b)
{
    return (int)((gmuint32)a_a << (a_b & 31));
}
inline int ShiftRight(int a_a, int a_b)
{
    const int count = a_b & 31;
    gmuint32 bits = (gmuint32)a_a >> count;
    if (a_a < 0 && count > 0)
    {
        bits |= ~(0xffffffffu >> count);
    }
    return (int)bits;
}
// The hot handlers move a value as its type and its whole payload, each in one piece, and
// write an int as a whole payload too: a value read right after it was written then reads
// exactly the pieces the write stored, which the processor forwards without a stall (a
// wider read across several narrower writes waits for them to reach the cache).
inline void CopyValue(gmVariable& a_to, const gmVariable& a_from)
{
    a_to.m_type = a_from.m_type;
    std::memcpy(&a_to.m_value, &a_from.m_value, sizeof(a_to.m_value));
}
// An int's payload: the int, the rest cleared as SetInt leaves it.
inline void WriteIntPayload(gmVariable& a_to, int a_value)
{
#if defined(__SSE2__) && defined(__x86_64__)
    // one 16-byte store (a payload built in memory would be copied through the stack)
    static_assert(sizeof(a_to.m_value) == 16, "the payload is one vector");
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&a_to.m_value), _mm_cvtsi32_si128(a_value));
#else
    std::memset(&a_to.m_value, 0, sizeof(a_to.m_value));
    a_to.m_value.m_int = a_value;
#endif
}
// The float operators read an int operand as its value converted.
inline float FloatOperand(const gmVariable& a_value)
{
    return a_value.m_type == GM_FLOAT ? a_value.m_value.m_float : (float)a_value.m_value.m_int;
}
inline bool BothInts(const gmVariable* a_operands)
{
    return a_operands[0].m_type == GM_INT && a_operands[1].m_type == GM_INT;
}
// Int with float or float with float: the float operators apply.
inline bool NumbersWithAFloat(const gmVariable* a_operands)
{
    gmType a = a_operands[0].m_type;
    gmType b = a_operands[1].m_type;
    return (a == GM_FLOAT && (b == GM_FLOAT || b == GM_INT)) || (a == GM_INT && b == GM_FLOAT);
}
// Types whose truth needs no conversion operator.
inline bool HasPlainTruth(gmType a_type)
{
    return a_type != GM_VEC3 && a_type < GM_USER;
}

// A member of a table by name, as Get then the table type's member would give it: the
// table's own entry, copied straight into its slot, else the type's member (its methods).
inline void GetTableMember(gmMachine* a_machine, const gmTableObject* a_table,
                           const gmVariable& a_name, gmVariable& a_to)
{
    const gmTableNode* node = a_table->GetRefKeyNode(GM_STRING, a_name.m_value.m_ref);
    if (node && node->GetValueType() != GM_NULL)
    {
        node->CopyValueTo(a_to);
        return;
    }
    a_to = a_machine->GetTypeVariable(GM_TABLE, a_name);
}

// Sets a member of a table by name: a present one with a value takes it in place (the old
// value copied out only for a reference's barrier), as Set would; anything else goes to Set.
inline void SetTableMember(gmMachine* a_machine, gmTableObject* a_table, const gmVariable& a_name,
                           const gmVariable& a_value)
{
    if (!a_value.IsNull())
    {
        if (gmTableNode* node = a_table->GetRefKeyNode(GM_STRING, a_name.m_value.m_ref))
        {
            if (node->HasReferenceValue())
            {
                a_machine->WriteBarrier(node->GetValue());
            }
            node->SetValue(a_value);
            return;
        }
    }
    a_table->Set(a_machine, a_name, a_value);
}

// The interpreter's table steps are small and hot: inside the big loop function the compiler
// would otherwise call them, saving and restoring the loop's registers around each call.
#if defined(__GNUC__) || defined(__clang__)
#define GM_HOT_INLINE inline __attribute__((always_inline))
#else
#define GM_HOT_INLINE inline
#endif

// t[i] for an int key, as the table's Get gives it: straight from the node into a_to.
GM_HOT_INLINE void ReadIntKey(const gmTableObject* a_table, int a_key, gmVariable& a_to)
{
    if (const gmTableNode* node = a_table->GetIntKeyNode(a_key))
    {
        node->CopyValueTo(a_to);
    }
    else
    {
        a_to = gmVariable::s_null;
    }
}

// t[i] = v for an int key and a value that is not null, as Set would do it: a present key
// takes the value in place (the old value copied out only for a reference's barrier), a new
// key goes straight in without a second search.
GM_HOT_INLINE void SetIntKeyValue(gmMachine* a_machine, gmTableObject* a_table,
                                  const gmVariable& a_key, const gmVariable& a_value)
{
    if (gmTableNode* node = a_table->GetIntKeyNode(a_key.m_value.m_int))
    {
        if (node->HasReferenceValue())
        {
            a_machine->WriteBarrier(node->GetValue());
        }
        node->SetValue(a_value);
        return;
    }
    if (!a_table->InsertAbsentIntKeyAtHome(a_key, a_value))
    {
        a_table->SetAbsentKey(a_machine, a_key, a_value);
    }
}

// An int stored into a local, as SETLOCAL stores it (the old value's barrier first).
GM_HOT_INLINE void StoreIntLocal(gmGarbageCollector* a_gc, gmVariable& a_local, int a_value)
{
    if (a_local.IsReference())
    {
        a_gc->WriteBarrier(a_local.GetObject());
    }
    a_local.m_type = GM_INT;
    WriteIntPayload(a_local, a_value);
}

// An int comparison opcode (BC_OP_LT .. BC_OP_NEQ) applied to two ints. Each opcode's answers
// for a > b, a == b and a < b are three bits of one constant: the same truth as the
// comparison itself, without a jump per opcode.
inline bool IntComparison(gmuint32 a_op, int a_a, int a_b)
{
    static_assert(BC_OP_GT == BC_OP_LT + 1 && BC_OP_LTE == BC_OP_LT + 2 &&
                      BC_OP_GTE == BC_OP_LT + 3 && BC_OP_EQ == BC_OP_LT + 4 &&
                      BC_OP_NEQ == BC_OP_LT + 5,
                  "the comparisons are in this order");
    // bit 0: a > b, bit 1: a == b, bit 2: a < b; LT, GT, LTE, GTE, EQ, NEQ
    constexpr gmuint32 kAnswers =
        04u | (01u << 3) | (06u << 6) | (03u << 9) | (02u << 12) | (05u << 15);
    const gmuint32 outcome = (gmuint32)(a_a < a_b) * 2u + (gmuint32)(a_a == a_b);
    return ((kAnswers >> ((a_op - BC_OP_LT) * 3u + outcome)) & 1u) != 0;
}

inline bool IsIntComparison(gmuint32 a_op)
{
    return a_op >= BC_OP_LT && a_op <= BC_OP_NEQ;
}

// The one switch over the int operators: a_op applied to two ints as its int fast path does
// (a comparison gives 0 or 1); false for any other opcode.
GM_HOT_INLINE bool IntOperator(gmuint32 a_op, int a_a, int a_b, int& a_result)
{
    switch (a_op)
    {
    case BC_OP_ADD:
        a_result = AddWrapped(a_a, a_b);
        return true;
    case BC_OP_SUB:
        a_result = SubWrapped(a_a, a_b);
        return true;
    case BC_OP_MUL:
        a_result = MulWrapped(a_a, a_b);
        return true;
    case BC_OP_REM:
        a_result = Remainder(a_a, a_b);
        return true;
    case BC_BIT_OR:
        a_result = a_a | a_b;
        return true;
    case BC_BIT_XOR:
        a_result = a_a ^ a_b;
        return true;
    case BC_BIT_AND:
        a_result = a_a & a_b;
        return true;
    case BC_BIT_SHL:
        a_result = ShiftLeft(a_a, a_b);
        return true;
    case BC_BIT_SHR:
        a_result = ShiftRight(a_a, a_b);
        return true;
    case BC_OP_LT:
        a_result = a_a < a_b ? 1 : 0;
        return true;
    case BC_OP_GT:
        a_result = a_a > a_b ? 1 : 0;
        return true;
    case BC_OP_LTE:
        a_result = a_a <= a_b ? 1 : 0;
        return true;
    case BC_OP_GTE:
        a_result = a_a >= a_b ? 1 : 0;
        return true;
    case BC_OP_EQ:
        a_result = a_a == a_b ? 1 : 0;
        return true;
    case BC_OP_NEQ:
        a_result = a_a != a_b ? 1 : 0;
        return true;
    default:
        return false;
    }
}

// An int operator that gives an int from two ints (not a comparison), applied as IntOperator
// applies it; false for any other opcode.
GM_HOT_INLINE bool IntArithmetic(gmuint32 a_op, int a_a, int a_b, int& a_result)
{
    return !IsIntComparison(a_op) && IntOperator(a_op, a_a, a_b, a_result);
}

inline bool IsIntArithmetic(gmuint32 a_op)
{
    int unused = 0;
    return IntArithmetic(a_op, 0, 1, unused);
}
} // namespace gmExec

#endif
