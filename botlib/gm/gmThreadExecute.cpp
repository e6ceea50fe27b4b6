// The byte-code interpreter: runs one thread until it yields, sleeps, blocks, ends or
// fails. Stack positions are kept as slot indices, since calls may move the stack.
#include "gmThread.h"

#include "gmByteCode.h"
#include "gmExecuteKinds.h"
#include "gmExecuteRecords.h"
#include "gmExecuteSteps.h"
#include "gmExecuteValues.h"

#include <cmath>
#include <cstdint>

// Dispatch: with GCC and Clang each handler jumps straight to the next one through a table
// of label addresses (one indirect branch per handler predicts far better than the single
// one of a switch); other compilers get the same handlers as switch cases.
#if (defined(__GNUC__) || defined(__clang__)) && !defined(GM_NO_COMPUTED_GOTO)
#define GM_COMPUTED_GOTO 1
#else
#define GM_COMPUTED_GOTO 0
#endif

gmThread::State gmThread::Sys_Run(gmVariable* a_returnValue)
{
    using namespace gmExec;
    if (m_state != RUNNING)
    {
        return m_state;
    }
    // the line and return hooks listen in debug mode; entry and calls also need the
    // thread's own debug flags
    const bool debugMode = m_machine->GetDebugMode();
    const bool debugging = m_debugFlags != 0 && debugMode;
    if (debugging)
    {
        if (m_machine->m_isKilled && m_machine->m_isKilled(this))
        {
            m_machine->Sys_SwitchState(this, KILLED);
            return KILLED;
        }
        if (m_machine->m_isBroken && m_machine->m_isBroken(this))
        {
            return RUNNING;
        }
    }
    if (m_frame == nullptr)
    {
        m_machine->Sys_SwitchState(this, KILLED);
        return KILLED;
    }
    gmMachine* const machine = m_machine;
    gmGarbageCollector* const gc = machine->GetGC();
    // the instructions this run may still take: loops spend it at their jump back, calls one
    // each, so a thread that never yields is stopped
    long long budget = m_budgetLeft;
    gmMemFixed& framePool = machine->GetStackFramePool();
    gmLog& log = machine->GetLog();

    // The stack pointers live in locals. They are written back (GM_SAVE_TOP, with the budget
    // left and the position) before anything that may look at the thread, and read again
    // (GM_LOAD_STACK) after anything that may have moved or grown the stack.
    gmVariable* base = m_stack + m_base;
    gmVariable* top = m_stack + m_top;
    // The current function's byte code [cp, end) and the next instruction.
    const unsigned char* cp = nullptr;
    const unsigned char* end = nullptr;
    const unsigned char* ip = m_instruction;
    gmuint32 opcode = 0;
    // the counting loop stepped last in this code (reset wherever the code changes)
    CountingLoop loop;
    // the run a + b * k taken last in this code (reset with the loop's)
    ScaledLocal scaled;

#define GM_SAVE_TOP()   (m_top = (int)(top - m_stack), m_budgetLeft = budget, m_at = ip)
#define GM_LOAD_STACK() (top = m_stack + m_top, base = m_stack + m_base)
#define GM_ERROR()                                                                                 \
    do                                                                                             \
    {                                                                                              \
        GM_SAVE_TOP();                                                                             \
        return RunTimeError(ip, a_returnValue);                                                    \
    } while (0)

#if GM_COMPUTED_GOTO
    const void* const* handlers = nullptr;
#define GM_CHOOSE_HANDLERS(WELL_FORMED) (handlers = (WELL_FORMED) ? s_handlers : s_checkedHandlers)
#else
#define GM_CHOOSE_HANDLERS(WELL_FORMED) ((void)0)
#endif

#if GM_COMPUTED_GOTO
    // Indexed by kind (gmExecuteKinds.h): the opcodes' own handlers, then the combined ones.
    // Well-formed code holds only the 58 known opcodes; any other code runs with
    // s_checkedHandlers, whose every entry leads to the checked fetch, which tests the whole
    // instruction against the end before dispatching it by its opcode.
#define GM_KIND_ENTRY(GROUP, INDEX)                 &&L_GM_KIND_##GROUP##_##INDEX,
#define GM_KIND_ENTRY_LOCAL_OP(INDEX, OPCODE)       GM_KIND_ENTRY(LOCAL_OP, INDEX)
#define GM_KIND_ENTRY_CONST_OP(INDEX, OPCODE)       GM_KIND_ENTRY(CONST_OP, INDEX)
#define GM_KIND_ENTRY_ONE_OP(INDEX, OPCODE)         GM_KIND_ENTRY(ONE_OP, INDEX)
#define GM_KIND_ENTRY_LOCAL_CONST_OP(INDEX, OPCODE) GM_KIND_ENTRY(LOCAL_CONST_OP, INDEX)
#define GM_KIND_ENTRY_LOCAL_ONE_OP(INDEX, OPCODE)   GM_KIND_ENTRY(LOCAL_ONE_OP, INDEX)
    static const void* const s_handlers[GM_KIND_COUNT] = {
        &&L_BC_GETDOT,
        &&L_BC_SETDOT,
        &&L_BC_GETIND,
        &&L_BC_SETIND,
        &&L_BC_OP_ADD,
        &&L_BC_OP_SUB,
        &&L_BC_OP_MUL,
        &&L_BC_OP_DIV,
        &&L_BC_OP_REM,
        &&L_BC_OP_INC,
        &&L_BC_OP_DEC,
        &&L_BC_BIT_OR,
        &&L_BC_BIT_XOR,
        &&L_BC_BIT_AND,
        &&L_BC_BIT_SHL,
        &&L_BC_BIT_SHR,
        &&L_BC_BIT_INV,
        &&L_BC_OP_LT,
        &&L_BC_OP_GT,
        &&L_BC_OP_LTE,
        &&L_BC_OP_GTE,
        &&L_BC_OP_EQ,
        &&L_BC_OP_NEQ,
        &&L_BC_OP_NEG,
        &&L_BC_OP_POS,
        &&L_BC_OP_NOT,
        &&L_BC_NOP,
        &&L_BC_LINE,
        &&L_BC_BRA,
        &&L_BC_BRZ,
        &&L_BC_BRNZ,
        &&L_BC_BRZK,
        &&L_BC_BRNZK,
        &&L_BC_CALL,
        &&L_BC_RET,
        &&L_BC_RETV,
        &&L_BC_FOREACH,
        &&L_BC_POP,
        &&L_BC_POP2,
        &&L_BC_DUP,
        &&L_BC_DUP2,
        &&L_BC_SWAP,
        &&L_BC_PUSHNULL,
        &&L_BC_PUSHINT,
        &&L_BC_PUSHINT0,
        &&L_BC_PUSHINT1,
        &&L_BC_PUSHFP,
        &&L_BC_PUSHSTR,
        &&L_BC_PUSHTBL,
        &&L_BC_PUSHFN,
        &&L_BC_PUSHTHIS,
        &&L_BC_GETLOCAL,
        &&L_BC_SETLOCAL,
        &&L_BC_GETGLOBAL,
        &&L_BC_SETGLOBAL,
        &&L_BC_GETTHIS,
        &&L_BC_SETTHIS,
        &&L_BC_FORK,
        &&unknown_opcode,
        &&unknown_opcode,
        &&unknown_opcode,
        &&unknown_opcode,
        &&unknown_opcode,
        &&unknown_opcode,
        GM_KIND_OPERATORS(GM_KIND_ENTRY_LOCAL_OP) && unknown_opcode,
        GM_KIND_OPERATORS(GM_KIND_ENTRY_CONST_OP) && unknown_opcode,
        GM_KIND_OPERATORS(GM_KIND_ENTRY_ONE_OP) && unknown_opcode,
        GM_KIND_OPERATORS(GM_KIND_ENTRY_LOCAL_CONST_OP) && unknown_opcode,
        GM_KIND_OPERATORS(GM_KIND_ENTRY_LOCAL_ONE_OP) && unknown_opcode,
        &&L_GM_KIND_LOCAL_PUSH};
    static_assert(BC_FORK == 57 && BC_MAX == 58, "one handler per opcode");
    static_assert(GM_KIND_LOCAL_OP == 64 && GM_KIND_LOCAL_PUSH == 64 + 5 * GM_KIND_GROUP &&
                      GM_KIND_COUNT == GM_KIND_LOCAL_PUSH + 1,
                  "one handler per kind, in this order");
#undef GM_KIND_ENTRY
#undef GM_KIND_ENTRY_LOCAL_OP
#undef GM_KIND_ENTRY_CONST_OP
#undef GM_KIND_ENTRY_ONE_OP
#undef GM_KIND_ENTRY_LOCAL_CONST_OP
#undef GM_KIND_ENTRY_LOCAL_ONE_OP
#define GM_CF   &&checked_fetch
#define GM_CF8  GM_CF, GM_CF, GM_CF, GM_CF, GM_CF, GM_CF, GM_CF, GM_CF
#define GM_CF64 GM_CF8, GM_CF8, GM_CF8, GM_CF8, GM_CF8, GM_CF8, GM_CF8, GM_CF8
    static const void* const s_checkedHandlers[GM_KIND_COUNT] = {GM_CF64, GM_CF64, GM_CF8, GM_CF8,
                                                                 GM_CF};
    static_assert(GM_KIND_COUNT == 64 + 64 + 8 + 8 + 1, "every kind checked");
#undef GM_CF
#undef GM_CF8
#undef GM_CF64
#define GM_CASE(OPCODE) L_##OPCODE:
// The kinds follow the code's last byte, each as far from its instruction as the code is long.
#define GM_NEXT()                                                                                  \
    do                                                                                             \
    {                                                                                              \
        opcode = gmLoad<gmuint32>(ip);                                                             \
        goto* handlers[ip[end - cp]];                                                              \
    } while (0)
#else
#define GM_CASE(OPCODE) case OPCODE:
#define GM_NEXT()       goto next_instruction
#endif

    if (ip == nullptr)
    {
        gmFunctionObject* function = base[-1].GetFunctionObjectSafe();
        ip = function ? function->GetByteCode() : nullptr;
    }
    GM_LOAD_CODE();
#if GM_COMPUTED_GOTO
    GM_NEXT();
#else
next_instruction:
    if (end - ip < 12)
    {
        goto checked_fetch;
    }
    opcode = gmLoad<gmuint32>(ip);
#endif

dispatch:
#if GM_COMPUTED_GOTO
    if (opcode >= BC_MAX)
    {
        goto unknown_opcode;
    }
    goto* s_handlers[opcode];
#else
    switch (opcode)
#endif
    {
        GM_CASE(BC_NOP)
        {
            ip += 4;
            GM_NEXT();
        }
        GM_CASE(BC_LINE)
        {
            ip += 4;
            if (debugMode && machine->m_line)
            {
                m_instruction = ip;
                GM_SAVE_TOP();
                if (machine->m_line(this))
                {
                    return RUNNING;
                }
                GM_LOAD_STACK();
            }
            GM_NEXT();
        }
        GM_CASE(BC_PUSHNULL)
        {
            ip += 4;
            (top++)->Nullify();
            GM_NEXT();
        }
        GM_CASE(BC_PUSHINT)
        {
            const int value = (int)gmLoad<gmuint32>(ip + 4);
            ip += 8;
            GM_PUSH_INT_CONSTANT(value);
        }
        GM_CASE(BC_PUSHINT0)
        {
            ip += 4;
            GM_PUSH_INT_CONSTANT(0);
        }
        GM_CASE(BC_PUSHINT1)
        {
            ip += 4;
            GM_PUSH_INT_CONSTANT(1);
        }
        GM_CASE(BC_PUSHFP)
        {
            const float value = gmLoad<float>(ip + 4);
            ip += 8;
            (top++)->SetFloat(value);
            GM_NEXT();
        }
        GM_CASE(BC_PUSHSTR)
        {
            const gmptr ref = gmLoad<gmptr>(ip + 4);
            ip += 12;
            *top++ = gmVariable(GM_STRING, ref);
            GM_NEXT();
        }
        GM_CASE(BC_PUSHFN)
        {
            const gmptr ref = gmLoad<gmptr>(ip + 4);
            ip += 12;
            *top++ = gmVariable(GM_FUNCTION, ref);
            GM_NEXT();
        }
        GM_CASE(BC_PUSHTBL)
        {
            ip += 4;
            GM_SAVE_TOP();
            gmTableObject* table = machine->AllocTableObject();
            (top++)->SetTable(table);
            GM_NEXT();
        }
        GM_CASE(BC_PUSHTHIS)
        {
            ip += 4;
            const gmVariable& self = base[-2];
            // this.f(...), a method calling another of its table: this and its member, as DUP
            // and GETDOT would leave them, in one dispatch
            if (self.m_type == GM_TABLE && end - ip >= 16 && gmLoad<gmuint32>(ip) == BC_DUP &&
                gmLoad<gmuint32>(ip + 4) == BC_GETDOT && machine->HasBuiltInOperators(GM_TABLE))
            {
                const gmVariable name(GM_STRING, gmLoad<gmptr>(ip + 8));
                CopyValue(top[0], self);
                GetTableMember(machine, self.GetTableObjectSafe(), name, top[1]);
                top += 2;
                ip += 16;
                GM_NEXT();
            }
            *top = self;
            ++top;
            GM_NEXT();
        }
        GM_CASE(BC_GETLOCAL)
        {
            // The counting step read last (below), again: the same as that path gives, from
            // its record. A counter or bound of another type takes the paths below.
            if (ip == loop.m_step)
            {
                gmVariable& counter = base[loop.m_index];
                if (counter.m_type == GM_INT && machine->HasBuiltInOperators(GM_INT))
                {
                    const int value = AddWrapped(counter.m_value.m_int, loop.m_delta);
                    WriteIntPayload(counter, value);
                    if (loop.m_jumpCost != 0 && (budget -= loop.m_jumpCost) < 0)
                    {
                        ip = loop.m_jump;
                        goto budget_spent;
                    }
                    ip = loop.m_head;
                    if (loop.m_test != nullptr &&
                        (!loop.m_boundIsLocal || base[loop.m_bound].m_type == GM_INT))
                    {
                        const int bound =
                            loop.m_boundIsLocal ? base[loop.m_bound].m_value.m_int : loop.m_bound;
                        if (IntComparison(loop.m_compare, value, bound) == loop.m_jumpWhenTrue)
                        {
                            if (loop.m_testCost != 0 && (budget -= loop.m_testCost) < 0)
                            {
                                ip = loop.m_test + 12;
                                goto budget_spent;
                            }
                            ip = loop.m_testTarget;
                        }
                        else
                        {
                            ip = loop.m_test + 12;
                        }
                    }
                    GM_NEXT();
                }
            }
            const unsigned char* const instruction = ip;
            const int index = (int)gmLoad<gmuint32>(ip + 4);
            ip += 8;
            const gmVariable& local = base[index];
            // A local that the next instructions take at once, where they would only take
            // their fast paths (i < n, i + 1, s + v, t[i], t[i] = v): done here with them, the
            // local read in place, one dispatch for the run. Anything else pushes the local.
            if (end - ip >= 12)
            {
                const gmuint32 next = gmLoad<gmuint32>(ip);
                const bool intLocal =
                    local.m_type == GM_INT && machine->HasBuiltInOperators(GM_INT);
                if (intLocal && (next == BC_PUSHINT || next == BC_PUSHINT0 || next == BC_PUSHINT1))
                {
                    // the local with an int constant
                    const unsigned char* push = ip;
                    const int constant = next == BC_PUSHINT ? (int)gmLoad<gmuint32>(ip + 4)
                                                            : (next == BC_PUSHINT1 ? 1 : 0);
                    ip += next == BC_PUSHINT ? 8 : 4;
                    if (IsCountingStep(ip, end, index))
                    {
                        // i = i + k at the end of a loop's body, then back to the loop's start:
                        // the counter is stepped in place, and a test of it there is taken
                        // at once (see CountingLoopTest); nothing is left on the stack.
                        ReadCountingLoop(instruction, ip, cp, end, index, constant, loop);
                        gmVariable& counter = base[index];
                        const int value = gmLoad<gmuint32>(ip) == BC_OP_ADD
                                              ? AddWrapped(counter.m_value.m_int, constant)
                                              : SubWrapped(counter.m_value.m_int, constant);
                        WriteIntPayload(counter, value);
                        ip += 12;
                        GM_BRANCH(gmLoad<gmptr>(ip + 4));
                        if (const unsigned char* branch = CountingLoopTest(ip, end, base, index))
                        {
                            const bool result = IntComparison(gmLoad<gmuint32>(branch - 4), value,
                                                              CountingLoopBound(branch, base));
                            if (result == (gmLoad<gmuint32>(branch) == BC_BRNZ))
                            {
                                ip = branch + 12;
                                GM_BRANCH(gmLoad<gmptr>(branch + 4));
                            }
                            else
                            {
                                ip = branch + 12;
                            }
                        }
                        GM_NEXT();
                    }
                    top->m_type = GM_INT;
                    ++top;
                    GM_INT_OPERATOR_AT_IP(local.m_value.m_int, constant);
                    ip = push;
                    --top;
                }
                else if (intLocal && next >= BC_OP_ADD && next <= BC_OP_NEQ &&
                         top[-1].m_type == GM_INT)
                {
                    // the local as the right operand of the int below it
                    GM_INT_OPERATOR_AT_IP(top[-1].m_value.m_int, local.m_value.m_int);
                }
                else if (next == BC_GETLOCAL)
                {
                    const gmVariable& second = base[(int)gmLoad<gmuint32>(ip + 4)];
                    const gmuint32 after = gmLoad<gmuint32>(ip + 8);
                    if (local.m_type == GM_TABLE && second.m_type == GM_INT &&
                        machine->HasBuiltInOperators(GM_TABLE))
                    {
                        gmTableObject* table = local.GetTableObjectSafe();
                        if (after == BC_GETIND)
                        {
                            ReadIntKey(table, second.m_value.m_int, *top);
                            ip += 12;
                            // An int t[i] that an int operator takes at once: with the int
                            // below it (s + t[i]) as the operator's fast path takes two ints,
                            // or with an int local read next (t[i] + r) as that read's fast
                            // path takes it. Anything else leaves t[i] pushed.
                            if (top->m_type == GM_INT && end - ip >= 20 &&
                                machine->HasBuiltInOperators(GM_INT))
                            {
                                const gmuint32 follow = gmLoad<gmuint32>(ip);
                                if (follow >= BC_OP_ADD && follow <= BC_OP_NEQ &&
                                    top[-1].m_type == GM_INT)
                                {
                                    GM_INT_OPERATOR_AT_IP(top[-1].m_value.m_int,
                                                          top->m_value.m_int);
                                }
                                else if (follow == BC_GETLOCAL)
                                {
                                    const gmVariable& right = base[(int)gmLoad<gmuint32>(ip + 4)];
                                    const gmuint32 op = gmLoad<gmuint32>(ip + 8);
                                    // v = t[i] op r; t[i] = v: v takes the int result as
                                    // SETLOCAL would, and the element's node (its old value
                                    // an int, the table untouched since) takes v as SETIND's
                                    // int key path would
                                    int result = 0;
                                    const int stored =
                                        right.m_type == GM_INT
                                            ? ElementStoredBack(ip, end, index,
                                                                (int)gmLoad<gmuint32>(ip - 8))
                                            : -1;
                                    if (stored >= 0 && IntArithmetic(op, top->m_value.m_int,
                                                                     right.m_value.m_int, result))
                                    {
                                        StoreIntLocal(gc, base[stored], result);
                                        table->GetIntKeyNode(second.m_value.m_int)
                                            ->SetValue(base[stored]);
                                        ip += 48;
                                        // a next statement s = s + v is taken here too
                                        if (const unsigned char* after =
                                                LocalsToLocal(gc, base, ip, end))
                                        {
                                            ip = after;
                                        }
                                        GM_NEXT();
                                    }
                                    if (right.m_type == GM_INT && op >= BC_OP_ADD &&
                                        op <= BC_OP_NEQ)
                                    {
                                        ++top;
                                        ip += 8;
                                        GM_INT_OPERATOR_AT_IP(top[-1].m_value.m_int,
                                                              right.m_value.m_int);
                                        ip -= 8;
                                        --top;
                                    }
                                }
                            }
                            ++top;
                            GM_NEXT();
                        }
                        if (after == BC_GETLOCAL && end - ip >= 20 &&
                            gmLoad<gmuint32>(ip + 16) == BC_SETIND)
                        {
                            const gmVariable& value = base[(int)gmLoad<gmuint32>(ip + 12)];
                            if (!value.IsNull())
                            {
                                m_at = ip + 20; // as in BC_SETIND
                                SetIntKeyValue(machine, table, second, value);
                                ip += 20;
                                GM_NEXT();
                            }
                        }
                    }
                    else if (intLocal && second.m_type == GM_TABLE && after == BC_GETLOCAL &&
                             end - ip >= 24 && gmLoad<gmuint32>(ip + 16) == BC_GETIND &&
                             base[(int)gmLoad<gmuint32>(ip + 12)].m_type == GM_INT &&
                             machine->HasBuiltInOperators(GM_TABLE))
                    {
                        // a op t[i]: a pushed, t[i] read as GETIND's int key path reads it, and
                        // an int t[i] taken with a by an int operator as its fast path takes
                        // two ints. Anything else leaves both pushed.
                        const int key = base[(int)gmLoad<gmuint32>(ip + 12)].m_value.m_int;
                        CopyValue(*top, local);
                        ++top;
                        ReadIntKey(second.GetTableObjectSafe(), key, *top);
                        ip += 20;
                        const gmuint32 follow = gmLoad<gmuint32>(ip);
                        if (top->m_type == GM_INT && follow >= BC_OP_ADD && follow <= BC_OP_NEQ)
                        {
                            GM_INT_OPERATOR_AT_IP(top[-1].m_value.m_int, top->m_value.m_int);
                        }
                        ++top;
                        GM_NEXT();
                    }
                    else if (intLocal && second.m_type == GM_INT && after >= BC_OP_ADD &&
                             after <= BC_OP_NEQ)
                    {
                        // two local ints
                        ip += 8;
                        top->m_type = GM_INT;
                        ++top;
                        GM_INT_OPERATOR_AT_IP(local.m_value.m_int, second.m_value.m_int);
                        ip -= 8;
                        --top;
                    }
                    else if (intLocal && second.m_type == GM_INT)
                    {
                        // a + b * k: both int operators taken here, as their fast paths
                        // would take them one after the other
                        // (the record of the run read last here serves again at its address)
                        if (scaled.m_at == instruction || ReadScaledLocal(ip, end, scaled))
                        {
                            scaled.m_at = instruction;
                            ip = scaled.m_next;
                            top->m_type = GM_INT;
                            ++top;
                            GM_INT_RESULT(ApplyScaledLocal(scaled, local.m_value.m_int,
                                                           second.m_value.m_int));
                        }
                    }
                }
                else if (next == BC_DUP && local.m_type == GM_TABLE && end - ip >= 16 &&
                         gmLoad<gmuint32>(ip + 4) == BC_GETDOT &&
                         machine->HasBuiltInOperators(GM_TABLE))
                {
                    // o.f(...): the table and its member, as DUP and GETDOT leave them
                    const gmVariable name(GM_STRING, gmLoad<gmptr>(ip + 8));
                    CopyValue(top[0], local);
                    GetTableMember(machine, local.GetTableObjectSafe(), name, top[1]);
                    top += 2;
                    ip += 16;
                    GM_NEXT();
                }
            }
            CopyValue(*top, local);
            ++top;
            GM_NEXT();
        }
#if GM_COMPUTED_GOTO
#undef GM_OWN_KEY_READ
#define GM_OWN_KEY_READ 1
        // The combined kinds (gmExecuteKinds.h): an int operator with the read or push before
        // it, as the operator's int fast path takes two ints right after them. Where an operand
        // is of another type (or the int operators are not the built-in ones), the read or
        // push alone is done and the next instruction runs by its own kind.
    local_push:
    {
        CopyValue(*top, base[(int)gmLoad<gmuint32>(ip + 4)]);
        ++top;
        ip += 8;
        GM_NEXT();
    }
    L_GM_KIND_LOCAL_PUSH:
        goto local_push;
        GM_KIND_OPERATORS(GM_KIND_LOCAL_OP_HANDLER)
        GM_KIND_OPERATORS(GM_KIND_CONST_OP_HANDLER)
        GM_KIND_OPERATORS(GM_KIND_ONE_OP_HANDLER)
        GM_KIND_OPERATORS(GM_KIND_LOCAL_CONST_OP_HANDLER)
        GM_KIND_OPERATORS(GM_KIND_LOCAL_ONE_OP_HANDLER)
#undef GM_OWN_KEY_READ
#define GM_OWN_KEY_READ 0
#endif
        GM_CASE(BC_SETLOCAL)
        {
            const int index = (int)gmLoad<gmuint32>(ip + 4);
            ip += 8;
            gmVariable& slot = base[index];
            if (slot.IsReference())
            {
                gc->WriteBarrier(slot.GetObject());
            }
            CopyValue(slot, *--top);
            GM_NEXT();
        }
        GM_CASE(BC_GETGLOBAL)
        {
            const gmptr name = gmLoad<gmptr>(ip + 4);
            ip += 12;
            // a global name is a string constant: one call straight to the chain walk by
            // reference, which Get would reach after its key dispatch
            if (machine->HasBuiltInOperators(GM_TABLE))
            {
                machine->GetGlobals()->CopyRefKeyValue(GM_STRING, name, *top);
            }
            else
            {
                *top = machine->GetGlobals()->Get(gmVariable(GM_STRING, name));
            }
            ++top;
            GM_NEXT();
        }
        GM_CASE(BC_SETGLOBAL)
        {
            const gmptr name = gmLoad<gmptr>(ip + 4);
            ip += 12;
            --top;
            // a present global takes its new value in place, as Set would (top-level code
            // writes its globals in every loop); anything else goes to Set
            if (machine->HasBuiltInOperators(GM_TABLE))
            {
                SetTableMember(machine, machine->GetGlobals(), gmVariable(GM_STRING, name), *top);
            }
            else
            {
                machine->GetGlobals()->Set(machine, gmVariable(GM_STRING, name), *top);
            }
            GM_NEXT();
        }
        GM_CASE(BC_POP)
        {
            ip += 4;
            --top;
            GM_NEXT();
        }
        GM_CASE(BC_POP2)
        {
            ip += 4;
            top -= 2;
            GM_NEXT();
        }
        GM_CASE(BC_DUP)
        {
            ip += 4;
            *top = top[-1];
            ++top;
            GM_NEXT();
        }
        GM_CASE(BC_DUP2)
        {
            ip += 4;
            top[0] = top[-2];
            top[1] = top[-1];
            top += 2;
            GM_NEXT();
        }
        GM_CASE(BC_SWAP)
        {
            ip += 4;
            gmVariable swap = top[-1];
            top[-1] = top[-2];
            top[-2] = swap;
            GM_NEXT();
        }
        GM_CASE(BC_BRA)
        {
            GM_BRANCH(gmLoad<gmptr>(ip + 4));
            GM_NEXT();
        }
        GM_CASE(BC_BRZ)
        GM_CASE(BC_BRNZ)
        GM_CASE(BC_BRZK)
        GM_CASE(BC_BRNZK)
        {
            const unsigned char* instruction = ip;
            const gmptr offset = gmLoad<gmptr>(ip + 4);
            ip += 12;
            const gmType type = top[-1].m_type;
            if (!HasPlainTruth(type))
            {
                if (gmOperatorFunction toBool = machine->GetTypeNativeOperator(type, O_BOOL))
                {
                    GM_SAVE_TOP();
                    int result = toBool(this, top - 1);
                    GM_LOAD_STACK();
                    if (result == GM_EXCEPTION)
                    {
                        log.LogEntry("operator %s failed", gmGetOperatorName(O_BOOL));
                        GM_ERROR();
                    }
                }
                else if (gmFunctionObject* toBoolFn = machine->GetTypeOperator(type, O_BOOL))
                {
                    // convert, then run the branch again on the result
                    top[1] = top[-1];
                    top[-1].Nullify();
                    top[0].SetFunction(toBoolFn);
                    top += 2;
                    ip = instruction;
                    GM_SAVE_TOP();
                    GM_ENTER_CALL(1);
                    GM_NEXT();
                }
            }
            // the payload's first 32 bits decide; a reference is true by its object, and an
            // entity is true whatever its handle, as its truth operator answers
            const gmVariable& value = top[-1];
            const bool truth = value.IsReference() ? value.m_value.m_ref != 0
                               : value.IsEntity()  ? true
                                                   : gmLoad<gmuint32>(&value.m_value) != 0;
            if (opcode == BC_BRZ || opcode == BC_BRNZ)
            {
                --top;
            }
            const bool jumpWhenTrue = (opcode == BC_BRNZ || opcode == BC_BRNZK);
            if (truth == jumpWhenTrue)
            {
                GM_BRANCH(offset);
            }
            GM_NEXT();
        }
        GM_CASE(BC_GETDOT)
        {
            const gmVariable name(GM_STRING, gmLoad<gmptr>(ip + 4));
            ip += 12;
            gmVariable* object = top - 1;
            if (object->m_type == GM_TABLE && machine->HasBuiltInOperators(GM_TABLE))
            {
                // the table's own entry, else the table type's member (its methods)
                GetTableMember(machine, object->GetTableObjectSafe(), name, *object);
                GM_NEXT();
            }
            const gmVariable self = *object;
            int result = GM_OK;
            if (gmOperatorFunction getDot = machine->GetTypeNativeOperator(self.m_type, O_GETDOT))
            {
                *top = name;
                GM_SAVE_TOP();
                result = getDot(this, top - 1);
                GM_LOAD_STACK();
                // a value read goes on, whatever code came with it
                if (!top[-1].IsNull())
                {
                    GM_NEXT();
                }
            }
            if (self.IsNull())
            {
                log.LogEntry("getdot failed. member '%s' read on null", name.GetCStringSafe(""));
                GM_ERROR();
            }
            gmVariable member = machine->GetTypeVariable(self.m_type, name);
            if (result == GM_EXCEPTION && member.IsNull())
            {
                log.LogEntry("getdot failed on '%s.%s'", machine->GetTypeName(self.m_type),
                             name.GetCStringSafe(""));
                GM_ERROR();
            }
            top[-1] = member;
            GM_NEXT();
        }
        GM_CASE(BC_SETDOT)
        {
            const gmVariable name(GM_STRING, gmLoad<gmptr>(ip + 4));
            ip += 12;
            const gmType type = top[-2].m_type;
            if (type == GM_TABLE && machine->HasBuiltInOperators(GM_TABLE))
            {
                SetTableMember(machine, top[-2].GetTableObjectSafe(), name, top[-1]);
                top -= 2;
                GM_NEXT();
            }
            gmOperatorFunction setDot = machine->GetTypeNativeOperator(type, O_SETDOT);
            if (setDot == nullptr)
            {
                log.LogEntry("setdot failed.");
                GM_ERROR();
            }
            *top = name;
            GM_SAVE_TOP();
            int result = setDot(this, top - 2);
            GM_LOAD_STACK();
            if (result == GM_EXCEPTION)
            {
                log.LogEntry("setdot failed on '%s.%s'", machine->GetTypeName(type),
                             name.GetCStringSafe(""));
                GM_ERROR();
            }
            top -= 2;
            GM_NEXT();
        }
        GM_CASE(BC_GETIND)
        {
            ip += 4;
            const gmType objectType = top[-2].m_type;
            const gmType indexType = top[-1].m_type;
            if (objectType == GM_TABLE && machine->HasBuiltInOperators(GM_TABLE))
            {
                gmTableObject* table = top[-2].GetTableObjectSafe();
                if (indexType == GM_INT)
                {
                    // int keys: the chain walk inline, without the general key dispatch
                    ReadIntKey(table, top[-1].m_value.m_int, top[-2]);
                }
                else
                {
                    top[-2] = table->Get(top[-1]);
                }
                --top;
                GM_NEXT();
            }
            if (gmOperatorFunction getInd = machine->GetTypeNativeOperator(objectType, O_GETIND))
            {
                GM_SAVE_TOP();
                int result = getInd(this, top - 2);
                GM_LOAD_STACK();
                if (result == GM_EXCEPTION)
                {
                    log.LogEntry("operator %s bad operand %s for %s", gmGetOperatorName(O_GETIND),
                                 machine->GetTypeName(indexType), machine->GetTypeName(objectType));
                    GM_ERROR();
                }
                --top;
            }
            else if (gmFunctionObject* getIndFn = machine->GetTypeOperator(objectType, O_GETIND))
            {
                top[1] = top[-1];
                top[0] = top[-2];
                top[-2].Nullify();
                top[-1].SetFunction(getIndFn);
                top += 2;
                GM_SAVE_TOP();
                GM_ENTER_CALL(2);
            }
            else
            {
                log.LogEntry("operator %s undefined for type %s and %s",
                             gmGetOperatorName(O_GETIND), machine->GetTypeName(objectType),
                             machine->GetTypeName(indexType));
                GM_ERROR();
            }
            GM_NEXT();
        }
        GM_CASE(BC_SETIND)
        {
            ip += 4;
            m_at = ip; // a table grown past the memory limit fails here
            const gmType objectType = top[-3].m_type;
            const gmType indexType = top[-2].m_type;
            if (objectType == GM_TABLE && machine->HasBuiltInOperators(GM_TABLE))
            {
                gmTableObject* table = top[-3].GetTableObjectSafe();
                if (indexType == GM_INT && !top[-1].IsNull())
                {
                    SetIntKeyValue(machine, table, top[-2], top[-1]);
                }
                else
                {
                    table->Set(machine, top[-2], top[-1]);
                }
                top -= 3;
                GM_NEXT();
            }
            if (gmOperatorFunction setInd = machine->GetTypeNativeOperator(objectType, O_SETIND))
            {
                GM_SAVE_TOP();
                int result = setInd(this, top - 3);
                GM_LOAD_STACK();
                if (result == GM_EXCEPTION)
                {
                    log.LogEntry("operator %s bad operand %s for %s", gmGetOperatorName(O_SETIND),
                                 machine->GetTypeName(indexType), machine->GetTypeName(objectType));
                    GM_ERROR();
                }
                top -= 3;
            }
            else if (gmFunctionObject* setIndFn = machine->GetTypeOperator(objectType, O_SETIND))
            {
                top[1] = top[-1];
                top[0] = top[-2];
                top[-1] = top[-3];
                top[-3].Nullify();
                top[-2].SetFunction(setIndFn);
                top += 2;
                GM_SAVE_TOP();
                GM_ENTER_CALL(3);
            }
            else
            {
                log.LogEntry("setind failed.");
                GM_ERROR();
            }
            GM_NEXT();
        }
        GM_CASE(BC_GETTHIS)
        {
            const gmVariable name(GM_STRING, gmLoad<gmptr>(ip + 4));
            ip += 12;
            const gmVariable self = base[-2];
            if (self.m_type == GM_TABLE && machine->HasBuiltInOperators(GM_TABLE))
            {
                GetTableMember(machine, self.GetTableObjectSafe(), name, *top);
                ++top;
                GM_NEXT();
            }
            top[0] = self;
            top[1] = name;
            if (gmOperatorFunction getDot = machine->GetTypeNativeOperator(self.m_type, O_GETDOT))
            {
                GM_SAVE_TOP();
                getDot(this, top);
                GM_LOAD_STACK();
                if (!top[0].IsNull())
                {
                    ++top;
                    GM_NEXT();
                }
            }
            if (self.IsNull())
            {
                log.LogEntry("getthis failed. this is null");
                GM_ERROR();
            }
            *top = machine->GetTypeVariable(self.m_type, name);
            ++top;
            GM_NEXT();
        }
        GM_CASE(BC_SETTHIS)
        {
            const gmVariable name(GM_STRING, gmLoad<gmptr>(ip + 4));
            ip += 12;
            const gmVariable self = base[-2];
            if (self.m_type == GM_TABLE && machine->HasBuiltInOperators(GM_TABLE))
            {
                SetTableMember(machine, self.GetTableObjectSafe(), name, top[-1]);
                --top;
                GM_NEXT();
            }
            gmOperatorFunction setDot = machine->GetTypeNativeOperator(self.m_type, O_SETDOT);
            if (setDot == nullptr)
            {
                log.LogEntry("setthis failed.");
                GM_ERROR();
            }
            const gmVariable value = top[-1];
            top[-1] = self;
            top[0] = value;
            top[1] = name;
            GM_SAVE_TOP();
            setDot(this, top - 1);
            GM_LOAD_STACK();
            --top;
            GM_NEXT();
        }
        GM_CASE(BC_CALL)
        {
            const int numParams = (int)gmLoad<gmuint32>(ip + 4);
            ip += 8;
            m_instruction = ip;
            if (--budget < 0)
            {
                goto budget_spent;
            }
            // A script function entered from here: the frame is set up in place, as
            // PushStackFrame does it, while the stack has room and no debugger listens.
            const gmVariable* callee = top - numParams - 1;
            if (!debugging && machine->GetFastPaths() && numParams >= 0 && callee - m_stack >= 1 &&
                callee->m_type == GM_FUNCTION)
            {
                gmFunctionObject* function = callee->GetFunctionObjectSafe();
                const int numParamsLocals = function->GetNumParamsLocals();
                if (!function->IsNative() && (int)(top - m_stack) + function->GetMaxStackSize() +
                                                     (numParamsLocals - numParams) + STACK_SPARE <
                                                 m_size)
                {
                    gmVariable* newBase = top - numParams;
                    const int numDeclared = function->GetNumParams();
                    for (int i = numParams < numDeclared ? numParams : numDeclared;
                         i < numParamsLocals; ++i)
                    {
                        newBase[i].Nullify();
                    }
                    gmStackFrame* frame = static_cast<gmStackFrame*>(framePool.Alloc());
                    frame->m_prev = m_frame;
                    frame->m_returnBase = m_base;
                    frame->m_returnAddress = ip;
                    m_frame = frame;
                    base = newBase;
                    m_base = (int)(base - m_stack);
                    top = base + numParamsLocals;
                    cp = function->GetByteCode();
                    end = cp + function->GetByteCodeLength();
                    ip = cp;
                    GM_CHOOSE_HANDLERS(function->HasWellFormedCode());
                    GM_NEXT();
                }
            }
            // a native callee returns to this frame, its code alive on the stack, unless it
            // reset the thread: then the records read from that code stay
            const bool nativeCallee = numParams >= 0 && callee - m_stack >= 1 &&
                                      callee->m_type == GM_FUNCTION &&
                                      callee->GetFunctionObjectSafe()->IsNative();
            const unsigned framesFreed = m_framesFreed;
            GM_SAVE_TOP();
            GM_PUSH_FRAME(state, numParams);
            GM_LOAD_STACK();
            switch (state)
            {
            case RUNNING:
                if (nativeCallee && m_framesFreed == framesFreed)
                {
                    GM_FIND_CODE();
                }
                else
                {
                    GM_LOAD_CODE();
                }
                // every debugger hook takes the thread alone; the top value is read from it
                if (debugging && machine->m_callEnd)
                {
                    machine->m_callEnd(this);
                }
                if (debugging && machine->m_call && machine->m_call(this))
                {
                    m_instruction = ip;
                    return RUNNING;
                }
                GM_LOAD_STACK();
                GM_NEXT();
            case KILLED:
                return EndWithValue(top, a_returnValue);
            case SYS_YIELD:
                return RUNNING;
            case SYS_EXCEPTION:
                return RunTimeError(ip, a_returnValue);
            default:
                return state;
            }
        }
        GM_CASE(BC_RET)
        {
            (top++)->Nullify();
            goto return_value;
        }
        GM_CASE(BC_RETV)
        {
        return_value:
            ip += 4;
            // Back to a script caller while no cycle runs (nothing to gray) and no debugger
            // listens: the frame is left in place, as Sys_PopStackFrame does it.
            gmStackFrame* frame = m_frame;
            if (!(debugMode && machine->m_return) && machine->GetFastPaths() && frame &&
                frame->m_prev && gc->IsOff())
            {
                ip = frame->m_returnAddress;
                base[-2] = top[-1];
                top = base - 1;
                m_base = frame->m_returnBase;
                base = m_stack + m_base;
                m_frame = frame->m_prev;
                framePool.Free(frame);
                // the returning function's code may go: records read from it go too
                if ((uintptr_t)loop.m_step >= (uintptr_t)cp &&
                    (uintptr_t)loop.m_step < (uintptr_t)end)
                {
                    loop.m_step = nullptr;
                }
                if ((uintptr_t)scaled.m_at >= (uintptr_t)cp &&
                    (uintptr_t)scaled.m_at < (uintptr_t)end)
                {
                    scaled.m_at = nullptr;
                }
                GM_FIND_CODE();
                GM_NEXT();
            }
            GM_SAVE_TOP();
            GM_POP_FRAME(state);
            GM_LOAD_STACK();
            if (state == RUNNING)
            {
                GM_LOAD_CODE();
                if (debugMode && machine->m_return && machine->m_return(this))
                {
                    m_instruction = ip;
                    return RUNNING;
                }
                GM_LOAD_STACK();
                GM_NEXT();
            }
            if (state == KILLED)
            {
                return EndWithValue(top, a_returnValue);
            }
            return RunTimeError(ip, a_returnValue);
        }
        GM_CASE(BC_FOREACH)
        {
            const gmuint32 locals = gmLoad<gmuint32>(ip + 4);
            ip += 8;
            const int keyLocal = (int)(locals >> 16);
            const int valueLocal = (int)(locals & 0xffff);
            const gmVariable container = top[-2];
            gmTableIterator it = top[-1].m_value.m_int;
            gmVariable key;
            gmVariable value;
            bool found = false;
            if (gmTableObject* table = container.GetTableObjectSafe())
            {
                if (gmTableNode* node = table->GetNext(it))
                {
                    key = node->GetKey();
                    value = node->GetValue();
                    found = true;
                }
            }
            else if (gmTypeIteratorCallback iterate =
                         machine->GetTypeIteratorCallback(container.m_type))
            {
                GM_SAVE_TOP();
                iterate(this, container.GetObject(), it, &key, &value);
                GM_LOAD_STACK();
                found = it != -1;
            }
            else
            {
                log.LogEntry("foreach expression has no iterator function");
                GM_ERROR();
            }
            top[-1].SetInt(it);
            if (found)
            {
                machine->WriteBarrier(base[keyLocal]);
                machine->WriteBarrier(base[valueLocal]);
                base[keyLocal] = key;
                base[valueLocal] = value;
            }
            (top++)->SetInt(found ? 1 : 0);
            GM_NEXT();
        }
        GM_CASE(BC_FORK)
        {
            const gmptr offset = gmLoad<gmptr>(ip + 4);
            ip += 12;
            GM_SAVE_TOP();
            if (!machine->Sys_MayCreateThread(this))
            {
                GM_ERROR();
            }
            int newId = 0;
            gmThread* thread = machine->CreateThread(&newId, 0);
            int count = m_top - (m_base - 2);
            if (!thread->GrowStack(count + STACK_SPARE + 1))
            {
                machine->Sys_SwitchState(thread, KILLED);
                log.LogEntry("stack overflow");
                GM_ERROR();
            }
            for (int slot = 0; slot < count; ++slot)
            {
                thread->m_stack[slot] = m_stack[m_base - 2 + slot];
            }
            thread->m_top = count;
            thread->m_base = 2;
            gmStackFrame* frame = static_cast<gmStackFrame*>(framePool.Alloc());
            frame->m_prev = nullptr;
            frame->m_returnAddress = nullptr;
            frame->m_returnBase = 0;
            thread->m_frame = frame;
            thread->m_instruction = ip;
            thread->PushInt(m_id);
            GM_BRANCH(offset);
            GM_LOAD_STACK();
            (top++)->SetInt(newId);
            GM_NEXT();
        }

        GM_CASE(BC_OP_ADD)
        {
            GM_INT_FAST(AddWrapped(a, b));
            GM_FLOAT_FAST(SetFloat, a + b);
            // A string join whose result is at once joined with a constant, a local or an int
            // operator on locals, as in "bot " + i + ": " + (i * 7): no one sees the texts
            // in between, so the run is joined in one go and only its whole text is interned.
            if ((top[-2].m_type == GM_STRING || top[-1].m_type == GM_STRING) &&
                IsJoinOperand(top[-2].m_type) && IsJoinOperand(top[-1].m_type) &&
                machine->GetTypeNativeOperator(GM_STRING, O_ADD) == gmStringOpAdd &&
                machine->GetFastPaths())
            {
                gmVariable parts[MAX_JOIN_PARTS];
                int count = 2;
                const unsigned char* next = ip + 4;
                const bool intOperators = machine->HasBuiltInOperators(GM_INT);
                while (count < MAX_JOIN_PARTS)
                {
                    const unsigned char* after =
                        NextJoinPart(next, end, base, intOperators, parts[count]);
                    if (after == nullptr)
                    {
                        break;
                    }
                    next = after;
                    ++count;
                }
                if (count > 2)
                {
                    parts[0] = top[-2];
                    parts[1] = top[-1];
                    GM_SAVE_TOP();
                    gmStringObject* joined = gmJoinStrings(this, parts, count);
                    GM_LOAD_STACK();
                    top[-2].SetString(joined);
                    --top;
                    ip = next;
                    GM_NEXT();
                }
            }
            goto general_operator;
        }
        GM_CASE(BC_OP_SUB)
        {
            GM_INT_FAST(SubWrapped(a, b));
            GM_FLOAT_FAST(SetFloat, a - b);
            goto general_operator;
        }
        GM_CASE(BC_OP_MUL)
        {
            GM_INT_FAST(MulWrapped(a, b));
            GM_FLOAT_FAST(SetFloat, a * b);
            goto general_operator;
        }
        GM_CASE(BC_OP_DIV)
        {
            if (BothInts(top - 2) && machine->HasBuiltInOperators(GM_INT))
            {
                // int division gives a float
                const float a = (float)top[-2].m_value.m_int;
                const float b = (float)top[-1].m_value.m_int;
                top[-2].SetFloat(a / b);
                --top;
                ip += 4;
                GM_NEXT();
            }
            GM_FLOAT_FAST(SetFloat, a / b);
            goto general_operator;
        }
        // The operators that bring a key into a range read it in place (see GM_OWN_KEY_READ);
        // + - * keep the shared read (i + k and i * k as keys are taken by the kinds).
#undef GM_OWN_KEY_READ
#define GM_OWN_KEY_READ 1
        GM_CASE(BC_OP_REM)
        {
            GM_INT_FAST(Remainder(a, b));
            GM_FLOAT_FAST(SetFloat, fmodf(a, b));
            goto general_operator;
        }
        GM_CASE(BC_BIT_SHL)
        {
            GM_INT_FAST(ShiftLeft(a, b));
            goto general_operator;
        }
        GM_CASE(BC_BIT_SHR)
        {
            GM_INT_FAST(ShiftRight(a, b));
            goto general_operator;
        }
        GM_CASE(BC_BIT_OR)
        {
            GM_INT_FAST(a | b);
            goto general_operator;
        }
        GM_CASE(BC_BIT_XOR)
        {
            GM_INT_FAST(a ^ b);
            goto general_operator;
        }
        GM_CASE(BC_BIT_AND)
        {
            GM_INT_FAST(a & b);
            goto general_operator;
        }
        GM_CASE(BC_OP_LT)
        {
            GM_INT_COMPARE_FAST(a < b);
            GM_FLOAT_FAST(SetInt, a < b ? 1 : 0);
            goto general_operator;
        }
        GM_CASE(BC_OP_GT)
        {
            GM_INT_COMPARE_FAST(a > b);
            GM_FLOAT_FAST(SetInt, a > b ? 1 : 0);
            goto general_operator;
        }
        GM_CASE(BC_OP_LTE)
        {
            GM_INT_COMPARE_FAST(a <= b);
            GM_FLOAT_FAST(SetInt, a <= b ? 1 : 0);
            goto general_operator;
        }
        GM_CASE(BC_OP_GTE)
        {
            GM_INT_COMPARE_FAST(a >= b);
            GM_FLOAT_FAST(SetInt, a >= b ? 1 : 0);
            goto general_operator;
        }
        GM_CASE(BC_OP_EQ)
        {
            GM_INT_COMPARE_FAST(a == b);
            GM_FLOAT_FAST(SetInt, a == b ? 1 : 0);
            goto general_operator;
        }
        GM_CASE(BC_OP_NEQ)
        {
            GM_INT_COMPARE_FAST(a != b);
            GM_FLOAT_FAST(SetInt, a != b ? 1 : 0);
            goto general_operator;
        }
        GM_CASE(BC_BIT_INV)
        {
            GM_INT_UNARY_FAST(~a);
            goto general_operator;
        }
        GM_CASE(BC_OP_NEG)
        {
            GM_INT_UNARY_FAST(SubWrapped(0, a));
            if (top[-1].m_type == GM_FLOAT && machine->HasBuiltInOperators(GM_FLOAT))
            {
                top[-1].SetFloat(-top[-1].m_value.m_float);
                ip += 4;
                GM_NEXT();
            }
            goto general_operator;
        }
        GM_CASE(BC_OP_NOT)
        {
            GM_INT_UNARY_FAST(a == 0 ? 1 : 0);
            if (top[-1].m_type == GM_FLOAT && machine->HasBuiltInOperators(GM_FLOAT))
            {
                top[-1].SetInt(top[-1].m_value.m_float == 0.0f ? 1 : 0);
                ip += 4;
                GM_NEXT();
            }
            goto general_operator;
        }
        // An int result (in opcode, its slot top[-1] typed int) with ip at the GETIND that
        // takes it as its key: read as GETIND's int key path reads it where the object is a
        // table with the built-in operators; otherwise the result is pushed and GETIND runs.
    int_key_read:
    {
        if (top[-2].m_type == GM_TABLE && machine->HasBuiltInOperators(GM_TABLE))
        {
            ReadIntKey(top[-2].GetTableObjectSafe(), (int)opcode, top[-2]);
            --top;
            ip += 4;
            GM_NEXT();
        }
        WriteIntPayload(top[-1], (int)opcode);
        GM_NEXT();
    }
        // The same with ip at the SETIND that takes the result as its value: written as
        // SETIND's int key path writes it where the object is such a table and the key an int.
    int_value_write:
    {
        WriteIntPayload(top[-1], (int)opcode);
        if (top[-3].m_type == GM_TABLE && top[-2].m_type == GM_INT &&
            machine->HasBuiltInOperators(GM_TABLE))
        {
            ip += 4;
            m_at = ip; // as in BC_SETIND
            SetIntKeyValue(machine, top[-3].GetTableObjectSafe(), top[-2], top[-1]);
            top -= 3;
            GM_NEXT();
        }
        GM_NEXT();
    }
        GM_CASE(BC_OP_INC)
        GM_CASE(BC_OP_DEC)
        GM_CASE(BC_OP_POS)
        {
        general_operator:
            ip += 4;
            const gmOperator op = (gmOperator)opcode;
            const bool unary = opcode == BC_OP_INC || opcode == BC_OP_DEC || opcode == BC_BIT_INV ||
                               opcode == BC_OP_NEG || opcode == BC_OP_POS || opcode == BC_OP_NOT;
            const int numOperands = unary ? 1 : 2;
            const gmType typeA = top[-numOperands].m_type;
            const gmType typeB = unary ? typeA : top[-1].m_type;
            const gmType higher = typeA > typeB ? typeA : typeB;
            // an entity's own equality judges every other operand, also of a higher type
            const bool entityEquality = (op == O_EQ || op == O_NEQ) &&
                                        (typeA == GM_ENTITY || typeB == GM_ENTITY) &&
                                        machine->GetTypeNativeOperator(GM_ENTITY, op);
            const gmType type = entityEquality ? GM_ENTITY : higher;
            if (gmOperatorFunction native = machine->GetTypeNativeOperator(type, op))
            {
                GM_SAVE_TOP();
                int result = native(this, top - numOperands);
                GM_LOAD_STACK();
                if (result == GM_EXCEPTION)
                {
                    if (unary)
                    {
                        log.LogEntry("unary operator %s for type %s error", gmGetOperatorName(op),
                                     machine->GetTypeName(type));
                    }
                    else
                    {
                        gmType smaller = typeA > typeB ? typeB : typeA;
                        log.LogEntry("operator %s bad operands %s and %s", gmGetOperatorName(op),
                                     machine->GetTypeName(higher), machine->GetTypeName(smaller));
                    }
                    GM_ERROR();
                }
                top -= numOperands - 1;
            }
            else if (gmFunctionObject* function = machine->GetTypeOperator(type, op))
            {
                for (int i = numOperands - 1; i >= 0; --i)
                {
                    top[2 - numOperands + i] = top[i - numOperands];
                }
                top[-numOperands].Nullify();
                top[1 - numOperands].SetFunction(function);
                top += 2;
                GM_SAVE_TOP();
                GM_ENTER_CALL(numOperands);
            }
            else
            {
                if (unary)
                {
                    log.LogEntry("unary operator %s undefined for type %s", gmGetOperatorName(op),
                                 machine->GetTypeName(typeA));
                }
                else
                {
                    log.LogEntry("operator %s undefined for type %s and %s", gmGetOperatorName(op),
                                 machine->GetTypeName(typeA), machine->GetTypeName(typeB));
                }
                GM_ERROR();
            }
            GM_NEXT();
        }
#if !GM_COMPUTED_GOTO
    default:
        goto unknown_opcode;
#endif
    }

budget_spent:
    machine->Sys_LogBudgetSpent();
    GM_ERROR();

unknown_opcode:
    // any other opcode is a 4-byte no-op
    ip += 4;
    GM_NEXT();

checked_fetch:
    // Within 12 bytes of the end: the opcode and its operand must lie inside the code.
    if ((uintptr_t)ip < (uintptr_t)cp || end - ip < 4)
    {
        goto run_off_end;
    }
    opcode = gmLoad<gmuint32>(ip);
    if (end - ip - 4 < gmByteCodeOperandSize(opcode))
    {
        ip = end;
        goto run_off_end;
    }
    goto dispatch;

run_off_end:
{
    // running off the end of a function returns null
    (top++)->Nullify();
    GM_SAVE_TOP();
    GM_POP_FRAME(state);
    GM_LOAD_STACK();
    if (state == RUNNING)
    {
        GM_LOAD_CODE();
        GM_NEXT();
    }
    if (state == KILLED)
    {
        return EndWithValue(top, a_returnValue);
    }
    return RunTimeError(ip, a_returnValue);
}
#undef GM_CASE
#undef GM_NEXT
#undef GM_SAVE_TOP
#undef GM_LOAD_STACK
#undef GM_ERROR
#undef GM_LOAD_CODE
#undef GM_FIND_CODE
#undef GM_BRANCH
#undef GM_ENTER_CALL
#undef GM_PUSH_FRAME
#undef GM_POP_FRAME
#undef GM_CHOOSE_HANDLERS
#undef GM_CONSTANT_COMPARE
#undef GM_OWN_KEY_READ
#undef GM_INT_RESULT
#undef GM_CONSTANT_ARITHMETIC
#undef GM_INT_OPERATOR
#undef GM_INT_OPERATOR_AT_IP
#undef GM_PUSH_INT_CONSTANT
#undef GM_KIND_LOCAL_OP_HANDLER
#undef GM_KIND_INT_OPERAND_OP
#undef GM_KIND_CONST_OP_HANDLER
#undef GM_KIND_ONE_OP_HANDLER
#undef GM_KIND_LOCAL_CONST_OP_HANDLER
#undef GM_KIND_LOCAL_ONE_OP_HANDLER
#undef GM_INT_FAST
#undef GM_INT_COMPARE_FAST
#undef GM_FLOAT_FAST
#undef GM_INT_UNARY_FAST
}
