// Runs of instructions the interpreter takes in one dispatch, read from the code where they
// start: a counting loop's step and test, a + b * k, t[i] op r stored back, string joins.
// The code is never written, so a record read once holds while the same code runs.
#ifndef GMEXECUTERECORDS_H
#define GMEXECUTERECORDS_H

#include "gmExecuteValues.h"

namespace gmExec
{
// After "push k" of a local i: "add (or sub), store to i, branch back" follows, the step of a
// counting loop. The whole run lies inside the code.
// The operator word itself lies inside the code (the push was checked), so it is tested
// first: most pushes are not a loop step.
inline bool IsCountingStep(const unsigned char* a_ip, const unsigned char* a_end, int a_index)
{
    const gmuint32 op = gmLoad<gmuint32>(a_ip);
    if ((op != BC_OP_ADD && op != BC_OP_SUB) || a_end - a_ip < 4 + 8 + 12)
    {
        return false;
    }
    return gmLoad<gmuint32>(a_ip + 4) == BC_SETLOCAL &&
           (int)gmLoad<gmuint32>(a_ip + 8) == a_index && gmLoad<gmuint32>(a_ip + 12) == BC_BRA;
}

// At a loop's start, the test of its int counter i against an int constant or an int local
// (i < n), taken by a popping branch: the address of that branch, else null. The operator is
// the word before the branch, the bound the 8 bytes before that (a constant push or a read of
// an int local).
inline const unsigned char* CountingLoopTest(const unsigned char* a_ip, const unsigned char* a_end,
                                             const gmVariable* a_base, int a_index)
{
    if (a_end - a_ip < 8 + 8 + 4 + 12 || gmLoad<gmuint32>(a_ip) != BC_GETLOCAL ||
        (int)gmLoad<gmuint32>(a_ip + 4) != a_index)
    {
        return nullptr;
    }
    const gmuint32 bound = gmLoad<gmuint32>(a_ip + 8);
    const gmuint32 op = gmLoad<gmuint32>(a_ip + 16);
    const gmuint32 branch = gmLoad<gmuint32>(a_ip + 20);
    if (op < BC_OP_LT || op > BC_OP_NEQ || (branch != BC_BRZ && branch != BC_BRNZ))
    {
        return nullptr;
    }
    if (bound == BC_PUSHINT ||
        (bound == BC_GETLOCAL && a_base[(int)gmLoad<gmuint32>(a_ip + 12)].m_type == GM_INT))
    {
        return a_ip + 20;
    }
    return nullptr;
}

// Where a branch with this offset leads, as GM_BRANCH takes it: beyond the end, to the end.
inline const unsigned char* BranchTarget(const unsigned char* a_cp, const unsigned char* a_end,
                                         gmptr a_offset)
{
    return a_offset <= (gmptr)(a_end - a_cp) ? a_cp + a_offset : a_end;
}

// The budget a branch from a_from to a_to spends, as GM_BRANCH spends it: a jump back pays
// for the instructions it repeats, a jump forward nothing.
inline long long BranchCost(const unsigned char* a_from, const unsigned char* a_to)
{
    return a_to < a_from ? (long long)((a_from - a_to) / 4 + 1) : 0;
}

// The step of a counting loop (see IsCountingStep) and the test at its start (see
// CountingLoopTest) as read from the code the last time the step ran. The code is never
// written, so while the same code runs the next step at the same address reads this record
// instead of its instructions; only the types of the counter and a local bound are checked
// again, as the step checks them.
struct CountingLoop
{
    const unsigned char* m_step = nullptr; // the read of the counter that starts the step
    const unsigned char* m_jump = nullptr; // the jump back to the loop's start
    const unsigned char* m_head = nullptr; // where it leads
    const unsigned char* m_test = nullptr; // the test's popping branch there, or null
    const unsigned char* m_testTarget = nullptr;
    long long m_jumpCost = 0;
    long long m_testCost = 0;
    int m_index = 0;
    int m_delta = 0; // added with wrap: k for i + k, -k for i - k
    gmuint32 m_compare = 0;
    int m_bound = 0; // the constant, or the index of the int local
    bool m_boundIsLocal = false;
    bool m_jumpWhenTrue = false;
};

// Reads the record of a counting step: a_step the read of counter a_index, a_op its operator
// (after the push of a_constant), the code [a_cp, a_end) well enough checked by IsCountingStep.
inline void ReadCountingLoop(const unsigned char* a_step, const unsigned char* a_op,
                             const unsigned char* a_cp, const unsigned char* a_end, int a_index,
                             int a_constant, CountingLoop& a_loop)
{
    a_loop.m_step = a_step;
    a_loop.m_index = a_index;
    // i - k wraps as i + (-k) does: both are the same sum modulo 2^32
    a_loop.m_delta =
        gmLoad<gmuint32>(a_op) == BC_OP_ADD ? a_constant : (int)(0u - (gmuint32)a_constant);
    a_loop.m_jump = a_op + 12;
    a_loop.m_head = BranchTarget(a_cp, a_end, gmLoad<gmptr>(a_loop.m_jump + 4));
    a_loop.m_jumpCost = BranchCost(a_loop.m_jump, a_loop.m_head);
    a_loop.m_test = nullptr;
    const unsigned char* head = a_loop.m_head;
    if (a_end - head < 8 + 8 + 4 + 12 || gmLoad<gmuint32>(head) != BC_GETLOCAL ||
        (int)gmLoad<gmuint32>(head + 4) != a_index)
    {
        return;
    }
    const gmuint32 bound = gmLoad<gmuint32>(head + 8);
    const gmuint32 op = gmLoad<gmuint32>(head + 16);
    const gmuint32 branch = gmLoad<gmuint32>(head + 20);
    if (op < BC_OP_LT || op > BC_OP_NEQ || (branch != BC_BRZ && branch != BC_BRNZ) ||
        (bound != BC_PUSHINT && bound != BC_GETLOCAL))
    {
        return;
    }
    a_loop.m_test = head + 20;
    a_loop.m_compare = op;
    a_loop.m_bound = (int)gmLoad<gmuint32>(head + 12);
    a_loop.m_boundIsLocal = bound == BC_GETLOCAL;
    a_loop.m_jumpWhenTrue = branch == BC_BRNZ;
    a_loop.m_testTarget = BranchTarget(a_cp, a_end, gmLoad<gmptr>(a_loop.m_test + 4));
    // a popping branch spends from past itself, as BRZ and BRNZ do
    a_loop.m_testCost = BranchCost(a_loop.m_test + 12, a_loop.m_testTarget);
}

// After t[i] was read through locals t and i (at a_ip the read of a local r): "op, store to v,
// then t[i] = v" through the same locals follows, v neither t nor i. Gives v's index, or -1.
inline int ElementStoredBack(const unsigned char* a_ip, const unsigned char* a_end, int a_table,
                             int a_key)
{
    if (a_end - a_ip < 48 || gmLoad<gmuint32>(a_ip + 12) != BC_SETLOCAL ||
        gmLoad<gmuint32>(a_ip + 20) != BC_GETLOCAL || gmLoad<gmuint32>(a_ip + 28) != BC_GETLOCAL ||
        gmLoad<gmuint32>(a_ip + 36) != BC_GETLOCAL || gmLoad<gmuint32>(a_ip + 44) != BC_SETIND)
    {
        return -1;
    }
    const int v = (int)gmLoad<gmuint32>(a_ip + 16);
    if ((int)gmLoad<gmuint32>(a_ip + 24) != a_table || (int)gmLoad<gmuint32>(a_ip + 32) != a_key ||
        (int)gmLoad<gmuint32>(a_ip + 40) != v || v == a_table || v == a_key)
    {
        return -1;
    }
    return v;
}

// The bound of such a test: the pushed constant or the int local.
inline int CountingLoopBound(const unsigned char* a_branch, const gmVariable* a_base)
{
    const int operand = (int)gmLoad<gmuint32>(a_branch - 8);
    return gmLoad<gmuint32>(a_branch - 12) == BC_PUSHINT ? operand : a_base[operand].m_value.m_int;
}

// d = a op b of two int locals at a_ip (an int operator IntArithmetic takes), taken as the
// reads, the operator's int fast path and SETLOCAL take it: the instruction after it, or null
// where the code or the values are otherwise.
GM_HOT_INLINE const unsigned char* LocalsToLocal(gmGarbageCollector* a_gc, gmVariable* a_base,
                                                 const unsigned char* a_ip,
                                                 const unsigned char* a_end)
{
    if (a_end - a_ip < 28 || gmLoad<gmuint32>(a_ip) != BC_GETLOCAL ||
        gmLoad<gmuint32>(a_ip + 8) != BC_GETLOCAL || gmLoad<gmuint32>(a_ip + 20) != BC_SETLOCAL)
    {
        return nullptr;
    }
    const gmVariable& a = a_base[(int)gmLoad<gmuint32>(a_ip + 4)];
    const gmVariable& b = a_base[(int)gmLoad<gmuint32>(a_ip + 12)];
    int result = 0;
    if (a.m_type != GM_INT || b.m_type != GM_INT ||
        !IntArithmetic(gmLoad<gmuint32>(a_ip + 16), a.m_value.m_int, b.m_value.m_int, result))
    {
        return nullptr;
    }
    StoreIntLocal(a_gc, a_base[(int)gmLoad<gmuint32>(a_ip + 24)], result);
    return a_ip + 28;
}

// At the read of a second int local b, after an int local a: "push k, op1, op2" follows, as
// in a + b * k, with int operators op1 and op2, and perhaps "push k2, op3" after them (a + b * k
// - 1). ReadScaledLocal reads that shape from the code (false where the code is otherwise) and
// ApplyScaledLocal gives a op2 (b op1 k), then op3 k2, as the operators' fast paths would one
// after the other. The code is never written: a record read once holds while the same code runs.
struct ScaledLocal
{
    const unsigned char* m_at = nullptr;   // the read of a, where the record holds
    const unsigned char* m_next = nullptr; // the instruction after what the run takes
    gmuint32 m_inner = 0;
    gmuint32 m_outer = 0;
    gmuint32 m_last = 0; // op3, or 0 where there is none
    int m_constant = 0;
    int m_lastConstant = 0;
};

// a_ip is the read of b. The shape is read into a record of its own and copied into a_record
// only once taken: a_record may hold the run of another address, still in use.
inline bool ReadScaledLocal(const unsigned char* a_ip, const unsigned char* a_end,
                            ScaledLocal& a_record)
{
    if (a_end - a_ip < 8 + 8 + 4 + 4)
    {
        return false;
    }
    ScaledLocal read;
    const gmuint32 push = gmLoad<gmuint32>(a_ip + 8);
    const unsigned char* op = a_ip + 12;
    if (push == BC_PUSHINT)
    {
        read.m_constant = (int)gmLoad<gmuint32>(a_ip + 12);
        op = a_ip + 16;
    }
    else if (push == BC_PUSHINT1 || push == BC_PUSHINT0)
    {
        read.m_constant = push == BC_PUSHINT1 ? 1 : 0;
    }
    else
    {
        return false;
    }
    if (a_end - op < 8)
    {
        return false;
    }
    read.m_inner = gmLoad<gmuint32>(op);
    read.m_outer = gmLoad<gmuint32>(op + 4);
    if (!IsIntArithmetic(read.m_inner) || !IsIntArithmetic(read.m_outer))
    {
        return false;
    }
    // a + b * k - 1: one more "push k, op" is taken too, as the push's fast path would
    // take it, saving its dispatch
    const unsigned char* after = op + 8;
    read.m_next = after;
    if (a_end - after >= 8)
    {
        const gmuint32 next = gmLoad<gmuint32>(after);
        if ((next == BC_PUSHINT1 || next == BC_PUSHINT0) &&
            IsIntArithmetic(gmLoad<gmuint32>(after + 4)))
        {
            read.m_last = gmLoad<gmuint32>(after + 4);
            read.m_lastConstant = next == BC_PUSHINT1 ? 1 : 0;
            read.m_next = after + 8;
        }
        else if (next == BC_PUSHINT && a_end - after >= 12 &&
                 IsIntArithmetic(gmLoad<gmuint32>(after + 8)))
        {
            read.m_last = gmLoad<gmuint32>(after + 8);
            read.m_lastConstant = (int)gmLoad<gmuint32>(after + 4);
            read.m_next = after + 12;
        }
    }
    a_record = read;
    return true;
}

GM_HOT_INLINE int ApplyScaledLocal(const ScaledLocal& a_record, int a_a, int a_b)
{
    int inner = 0;
    int result = 0;
    // the operators were read as int arithmetic (IsIntArithmetic)
    IntOperator(a_record.m_inner, a_b, a_record.m_constant, inner);
    IntOperator(a_record.m_outer, a_a, inner, result);
    if (a_record.m_last != 0)
    {
        IntOperator(a_record.m_last, result, a_record.m_lastConstant, result);
    }
    return result;
}

// Values the built-in string addition joins by their text.
inline bool IsJoinOperand(gmType a_type)
{
    return a_type == GM_STRING || a_type == GM_INT || a_type == GM_FLOAT;
}

enum
{
    MAX_JOIN_PARTS = 16
};

// The int operand after an int local in "a op k" or "a op b": a pushed constant or another
// int local. Gives the operator's address, or null.
inline const unsigned char* IntOperandAfterLocal(const unsigned char* a_ip,
                                                 const unsigned char* a_end,
                                                 const gmVariable* a_base, int& a_value)
{
    const gmuint32 push = gmLoad<gmuint32>(a_ip);
    if (push == BC_PUSHINT0 || push == BC_PUSHINT1)
    {
        a_value = push == BC_PUSHINT1 ? 1 : 0;
        return a_ip + 4;
    }
    if (a_end - a_ip < 8)
    {
        return nullptr;
    }
    if (push == BC_PUSHINT)
    {
        a_value = (int)gmLoad<gmuint32>(a_ip + 4);
        return a_ip + 8;
    }
    if (push == BC_GETLOCAL)
    {
        const gmVariable& local = a_base[(int)gmLoad<gmuint32>(a_ip + 4)];
        if (local.m_type == GM_INT)
        {
            a_value = local.m_value.m_int;
            return a_ip + 8;
        }
    }
    return nullptr;
}

// One more part of a run of string joins: a string constant, a local, or "a op k" / "a op b"
// of int locals with an int operator (when the int operators are the built-in ones), each
// right before another addition. Returns the instruction after that addition, or null where
// the run ends. An operator part holds the int the operator's fast path gives, which is what
// the addition would have joined.
inline const unsigned char* NextJoinPart(const unsigned char* a_ip, const unsigned char* a_end,
                                         const gmVariable* a_base, bool a_intOperators,
                                         gmVariable& a_part)
{
    if (a_end - a_ip >= 16 && gmLoad<gmuint32>(a_ip) == BC_PUSHSTR &&
        gmLoad<gmuint32>(a_ip + 12) == BC_OP_ADD)
    {
        a_part = gmVariable(GM_STRING, gmLoad<gmptr>(a_ip + 4));
        return a_ip + 16;
    }
    if (a_end - a_ip < 12 || gmLoad<gmuint32>(a_ip) != BC_GETLOCAL)
    {
        return nullptr;
    }
    const gmVariable& local = a_base[(int)gmLoad<gmuint32>(a_ip + 4)];
    if (gmLoad<gmuint32>(a_ip + 8) == BC_OP_ADD)
    {
        if (IsJoinOperand(local.m_type))
        {
            a_part = local;
            return a_ip + 12;
        }
        return nullptr;
    }
    if (!a_intOperators || local.m_type != GM_INT)
    {
        return nullptr;
    }
    int right = 0;
    const unsigned char* op = IntOperandAfterLocal(a_ip + 8, a_end, a_base, right);
    int result = 0;
    if (op == nullptr || a_end - op < 8 || gmLoad<gmuint32>(op + 4) != BC_OP_ADD ||
        !IntArithmetic(gmLoad<gmuint32>(op), local.m_value.m_int, right, result))
    {
        return nullptr;
    }
    a_part.SetInt(result);
    return op + 8;
}
} // namespace gmExec

#endif
