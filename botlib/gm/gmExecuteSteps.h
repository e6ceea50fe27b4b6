// The steps the interpreter's cases (gmThreadExecute.cpp) are built from, as macros over the
// locals of gmThread::Sys_Run: ip, cp, end, top, base, budget, machine, gc and the dispatch
// (GM_NEXT). Every fast step here gives, bit for bit, what the instructions it takes would give
// one after the other by their general paths; where an operand is of another type, or a type's
// operators are not the built-in ones, it falls back to those paths. Included by that file only.
#ifndef GMEXECUTESTEPS_H
#define GMEXECUTESTEPS_H

// The code of the function at base - 1. An instruction pointer outside it leads to the
// end, where running off returns null; so does a function slot that holds no function.
// (Macros rather than lambdas: the hot locals must not have their address taken.)
// The records read from code (the counting loop's, the scaled local's) are dropped here,
// their code may be gone; the quick call and return below keep them while their code is
// that of a frame on the stack, so alive.
#define GM_LOAD_CODE()                                                                             \
    do                                                                                             \
    {                                                                                              \
        loop.m_step = nullptr;                                                                     \
        scaled.m_at = nullptr;                                                                     \
        GM_FIND_CODE();                                                                            \
    } while (0)
#define GM_FIND_CODE()                                                                             \
    do                                                                                             \
    {                                                                                              \
        gmFunctionObject* function_ = base[-1].GetFunctionObjectSafe();                            \
        cp = function_ ? function_->GetByteCode() : nullptr;                                       \
        end = function_ ? cp + function_->GetByteCodeLength() : nullptr;                           \
        if ((uintptr_t)ip < (uintptr_t)cp || (uintptr_t)ip > (uintptr_t)end)                       \
        {                                                                                          \
            ip = end;                                                                              \
        }                                                                                          \
        GM_CHOOSE_HANDLERS(function_ && function_->HasWellFormedCode() && ip != end);              \
    } while (0)
// The frame operations get copies of the code pointers, so that these stay in registers.
#define GM_PUSH_FRAME(STATE, NUM_PARAMS)                                                           \
    State STATE;                                                                                   \
    {                                                                                              \
        const unsigned char* ip_ = ip;                                                             \
        const unsigned char* cp_ = cp;                                                             \
        STATE = PushStackFrame((NUM_PARAMS), &ip_, &cp_);                                          \
        ip = ip_;                                                                                  \
        cp = cp_;                                                                                  \
    }
#define GM_POP_FRAME(STATE)                                                                        \
    State STATE;                                                                                   \
    {                                                                                              \
        const unsigned char* ip_ = ip;                                                             \
        const unsigned char* cp_ = cp;                                                             \
        STATE = Sys_PopStackFrame(ip_, cp_);                                                       \
        ip = ip_;                                                                                  \
        cp = cp_;                                                                                  \
    }
// A branch target: an offset from the code base; beyond the end it runs off the end.
// A jump back spends the budget by the instructions it repeats (at least 4 bytes each).
#define GM_BRANCH(OFFSET)                                                                          \
    do                                                                                             \
    {                                                                                              \
        const unsigned char* target_ = (gmptr)(OFFSET) <= (gmptr)(end - cp) ? cp + (OFFSET) : end; \
        if (target_ < ip && (budget -= (ip - target_) / 4 + 1) < 0)                                \
        {                                                                                          \
            goto budget_spent;                                                                     \
        }                                                                                          \
        ip = target_;                                                                              \
    } while (0)
// Enters an operator or truth function like a script function, the operands already
// rearranged into null this, function, arguments.
#define GM_ENTER_CALL(NUM_ARGS)                                                                    \
    do                                                                                             \
    {                                                                                              \
        GM_PUSH_FRAME(state_, (NUM_ARGS));                                                         \
        GM_LOAD_STACK();                                                                           \
        switch (state_)                                                                            \
        {                                                                                          \
        case RUNNING:                                                                              \
            GM_LOAD_CODE();                                                                        \
            break;                                                                                 \
        case KILLED:                                                                               \
            machine->Sys_SwitchState(this, KILLED);                                                \
            return KILLED;                                                                         \
        case SYS_YIELD:                                                                            \
            return RUNNING;                                                                        \
        case SYS_EXCEPTION:                                                                        \
            return RunTimeError(ip, a_returnValue);                                                \
        default:                                                                                   \
            return state_;                                                                         \
        }                                                                                          \
    } while (0)

// An int constant that an int operator takes at once (i + 1, i * 2, i < n): the
// operator is applied here to the int below it, as the operator's int fast path would
// do right after the push; a comparison followed by a popping branch also branches,
// as the comparison's fast path would. Anything else pushes the constant.
#define GM_CONSTANT_COMPARE(EXPR)                                                                  \
    {                                                                                              \
        const bool result = (EXPR);                                                                \
        ip += 4;                                                                                   \
        if (end - ip >= 12)                                                                        \
        {                                                                                          \
            const gmuint32 next = gmLoad<gmuint32>(ip);                                            \
            if (next == BC_BRZ || next == BC_BRNZ)                                                 \
            {                                                                                      \
                --top;                                                                             \
                if (result == (next == BC_BRNZ))                                                   \
                {                                                                                  \
                    /* from past the branch, as BRZ and BRNZ spend the budget */                   \
                    const gmptr offset_ = gmLoad<gmptr>(ip + 4);                                   \
                    ip += 12;                                                                      \
                    GM_BRANCH(offset_);                                                            \
                }                                                                                  \
                else                                                                               \
                {                                                                                  \
                    ip += 12;                                                                      \
                }                                                                                  \
                GM_NEXT();                                                                         \
            }                                                                                      \
        }                                                                                          \
        WriteIntPayload(top[-1], result ? 1 : 0);                                                  \
        GM_NEXT();                                                                                 \
    }
// An int key read inline (GM_OWN_KEY_READ 1) gives the step that computed the key a load of
// its own, so the hardware follows each step's run of keys apart; elsewhere (0) the read is
// the shared one at int_key_read.
#define GM_OWN_KEY_READ 0
// An int result that would be stored at once (i = i + 1, s = s + v) goes straight into
// the local: what SETLOCAL would copy from the stack, without the trip through it. One that
// a table read takes at once as its key (t[i * 3 & m]), or a table write as its value
// (t[k] = x & m), goes to that step, which takes it from there. Otherwise it is the new top
// value. ip is past the operator.
#define GM_INT_RESULT(RESULT)                                                                      \
    {                                                                                              \
        const int result_ = (RESULT);                                                              \
        if (end - ip >= 8)                                                                         \
        {                                                                                          \
            const gmuint32 next_ = gmLoad<gmuint32>(ip);                                           \
            if (next_ == BC_SETLOCAL)                                                              \
            {                                                                                      \
                gmVariable& local_ = base[(int)gmLoad<gmuint32>(ip + 4)];                          \
                if (local_.IsReference())                                                          \
                {                                                                                  \
                    gc->WriteBarrier(local_.GetObject());                                          \
                }                                                                                  \
                local_.m_type = GM_INT;                                                            \
                WriteIntPayload(local_, result_);                                                  \
                --top;                                                                             \
                ip += 8;                                                                           \
                GM_NEXT();                                                                         \
            }                                                                                      \
            /* the result goes along in opcode, which the next dispatch loads afresh */            \
            opcode = (gmuint32)result_;                                                            \
            if (next_ == BC_GETIND)                                                                \
            {                                                                                      \
                /* read where GM_OWN_KEY_READ: a load of its own per step */                       \
                if (GM_OWN_KEY_READ && top[-2].m_type == GM_TABLE &&                               \
                    machine->HasBuiltInOperators(GM_TABLE))                                        \
                {                                                                                  \
                    ReadIntKey(top[-2].GetTableObjectSafe(), result_, top[-2]);                    \
                    --top;                                                                         \
                    ip += 4;                                                                       \
                    GM_NEXT();                                                                     \
                }                                                                                  \
                goto int_key_read;                                                                 \
            }                                                                                      \
            if (next_ == BC_SETIND)                                                                \
            {                                                                                      \
                goto int_value_write;                                                              \
            }                                                                                      \
        }                                                                                          \
        WriteIntPayload(top[-1], result_);                                                         \
        GM_NEXT();                                                                                 \
    }
#define GM_CONSTANT_ARITHMETIC(EXPR)                                                               \
    {                                                                                              \
        ip += 4;                                                                                   \
        GM_INT_RESULT(EXPR);                                                                       \
    }
// An int operator on the ints a and b in scope (the left operand's slot top[-1], typed int),
// with ip at the operator or past what a combined kind takes, through the one switch over the
// int operators (IntOperator); any other opcode falls out.
#define GM_INT_OPERATOR(OPCODE)                                                                    \
    {                                                                                              \
        const gmuint32 op_ = (OPCODE);                                                             \
        int value_ = 0;                                                                            \
        if (IntOperator(op_, a, b, value_))                                                        \
        {                                                                                          \
            if (IsIntComparison(op_))                                                              \
            {                                                                                      \
                GM_CONSTANT_COMPARE(value_ != 0);                                                  \
            }                                                                                      \
            GM_CONSTANT_ARITHMETIC(value_);                                                        \
        }                                                                                          \
    }
// The same for the operator at ip, on the ints A and B.
#define GM_INT_OPERATOR_AT_IP(A, B)                                                                \
    {                                                                                              \
        const int a = (A);                                                                         \
        const int b = (B);                                                                         \
        GM_INT_OPERATOR(gmLoad<gmuint32>(ip));                                                     \
    }
#define GM_PUSH_INT_CONSTANT(VALUE)                                                                \
    {                                                                                              \
        const int value_ = (VALUE);                                                                \
        if (end - ip >= 4 && top[-1].m_type == GM_INT && machine->HasBuiltInOperators(GM_INT))     \
        {                                                                                          \
            GM_INT_OPERATOR_AT_IP(top[-1].m_value.m_int, value_);                                  \
        }                                                                                          \
        top->m_type = GM_INT;                                                                      \
        WriteIntPayload(*top++, value_);                                                           \
        GM_NEXT();                                                                                 \
    }

// x op local: the local the right operand, x the int on top
#define GM_KIND_LOCAL_OP_HANDLER(INDEX, OPCODE)                                                    \
    L_GM_KIND_LOCAL_OP_##INDEX:                                                                    \
    {                                                                                              \
        const gmVariable& local_ = base[(int)gmLoad<gmuint32>(ip + 4)];                            \
        if (local_.m_type == GM_INT && top[-1].m_type == GM_INT &&                                 \
            machine->HasBuiltInOperators(GM_INT))                                                  \
        {                                                                                          \
            const int a = top[-1].m_value.m_int;                                                   \
            const int b = local_.m_value.m_int;                                                    \
            ip += 8;                                                                               \
            GM_INT_OPERATOR(OPCODE);                                                               \
        }                                                                                          \
        goto local_push;                                                                           \
    }
// x op k and x op 1: the code's constant the right operand, x the int on top (WIDTH
// bytes of code: the push and its operand, if any)
#define GM_KIND_INT_OPERAND_OP(LABEL, OPCODE, B, WIDTH)                                            \
    LABEL:                                                                                         \
    {                                                                                              \
        const int b = (B);                                                                         \
        if (top[-1].m_type == GM_INT && machine->HasBuiltInOperators(GM_INT))                      \
        {                                                                                          \
            const int a = top[-1].m_value.m_int;                                                   \
            ip += (WIDTH);                                                                         \
            GM_INT_OPERATOR(OPCODE);                                                               \
        }                                                                                          \
        ip += (WIDTH);                                                                             \
        top->m_type = GM_INT;                                                                      \
        WriteIntPayload(*top++, b);                                                                \
        GM_NEXT();                                                                                 \
    }
#define GM_KIND_CONST_OP_HANDLER(INDEX, OPCODE)                                                    \
    GM_KIND_INT_OPERAND_OP(L_GM_KIND_CONST_OP_##INDEX, OPCODE, (int)gmLoad<gmuint32>(ip + 4), 8)
#define GM_KIND_ONE_OP_HANDLER(INDEX, OPCODE)                                                      \
    GM_KIND_INT_OPERAND_OP(L_GM_KIND_ONE_OP_##INDEX, OPCODE, 1, 4)
// local op k: the local the left operand, its result a new top
#define GM_KIND_LOCAL_CONST_OP_HANDLER(INDEX, OPCODE)                                              \
    L_GM_KIND_LOCAL_CONST_OP_##INDEX:                                                              \
    {                                                                                              \
        const gmVariable& local_ = base[(int)gmLoad<gmuint32>(ip + 4)];                            \
        if (local_.m_type == GM_INT && machine->HasBuiltInOperators(GM_INT))                       \
        {                                                                                          \
            const int a = local_.m_value.m_int;                                                    \
            const int b = (int)gmLoad<gmuint32>(ip + 12);                                          \
            top->m_type = GM_INT;                                                                  \
            ++top;                                                                                 \
            ip += 16;                                                                              \
            GM_INT_OPERATOR(OPCODE);                                                               \
        }                                                                                          \
        goto local_push;                                                                           \
    }
#define GM_KIND_LOCAL_ONE_OP_HANDLER(INDEX, OPCODE)                                                \
    L_GM_KIND_LOCAL_ONE_OP_##INDEX:                                                                \
    {                                                                                              \
        const gmVariable& local_ = base[(int)gmLoad<gmuint32>(ip + 4)];                            \
        if (local_.m_type == GM_INT && machine->HasBuiltInOperators(GM_INT))                       \
        {                                                                                          \
            const int a = local_.m_value.m_int;                                                    \
            const int b = 1;                                                                       \
            top->m_type = GM_INT;                                                                  \
            ++top;                                                                                 \
            ip += 12;                                                                              \
            GM_INT_OPERATOR(OPCODE);                                                               \
        }                                                                                          \
        goto local_push;                                                                           \
    }

// Operators. Ints with ints (and numbers with a float) are computed here while the
// types keep their built-in operators: the same arithmetic without the call. Every
// other pair goes through the type's operator. The left operand's slot already holds
// an int, whose type and cleared payload stay: only the int itself is written.
#define GM_INT_FAST(EXPR)                                                                          \
    if (BothInts(top - 2) && machine->HasBuiltInOperators(GM_INT))                                 \
    {                                                                                              \
        const int a = top[-2].m_value.m_int;                                                       \
        const int b = top[-1].m_value.m_int;                                                       \
        --top;                                                                                     \
        ip += 4;                                                                                   \
        GM_INT_RESULT(EXPR);                                                                       \
    }
// A comparison of two ints followed by a popping branch (a loop or if condition): the
// branch is taken here on the 0 or 1 the comparison gives, which is what BRZ and BRNZ
// would do with it; the result is not pushed, since they would pop it.
#define GM_INT_COMPARE_FAST(EXPR)                                                                  \
    if (BothInts(top - 2) && machine->HasBuiltInOperators(GM_INT))                                 \
    {                                                                                              \
        const int a = top[-2].m_value.m_int;                                                       \
        const int b = top[-1].m_value.m_int;                                                       \
        const bool result = (EXPR);                                                                \
        ip += 4;                                                                                   \
        if (end - ip >= 12)                                                                        \
        {                                                                                          \
            const gmuint32 next = gmLoad<gmuint32>(ip);                                            \
            if (next == BC_BRZ || next == BC_BRNZ)                                                 \
            {                                                                                      \
                top -= 2;                                                                          \
                if (result == (next == BC_BRNZ))                                                   \
                {                                                                                  \
                    /* from past the branch, as BRZ and BRNZ spend the budget */                   \
                    const gmptr offset_ = gmLoad<gmptr>(ip + 4);                                   \
                    ip += 12;                                                                      \
                    GM_BRANCH(offset_);                                                            \
                }                                                                                  \
                else                                                                               \
                {                                                                                  \
                    ip += 12;                                                                      \
                }                                                                                  \
                GM_NEXT();                                                                         \
            }                                                                                      \
        }                                                                                          \
        WriteIntPayload(top[-2], result ? 1 : 0);                                                  \
        --top;                                                                                     \
        GM_NEXT();                                                                                 \
    }
#define GM_FLOAT_FAST(SETTER, EXPR)                                                                \
    if (NumbersWithAFloat(top - 2) && machine->HasBuiltInOperators(GM_FLOAT))                      \
    {                                                                                              \
        const float a = FloatOperand(top[-2]);                                                     \
        const float b = FloatOperand(top[-1]);                                                     \
        top[-2].SETTER(EXPR);                                                                      \
        --top;                                                                                     \
        ip += 4;                                                                                   \
        GM_NEXT();                                                                                 \
    }

// One operand: an int, or a float for neg and not, taken in place as its operator
// would (an int keeps its type and gets a whole payload).
#define GM_INT_UNARY_FAST(EXPR)                                                                    \
    if (top[-1].m_type == GM_INT && machine->HasBuiltInOperators(GM_INT))                          \
    {                                                                                              \
        const int a = top[-1].m_value.m_int;                                                       \
        WriteIntPayload(top[-1], (EXPR));                                                          \
        ip += 4;                                                                                   \
        GM_NEXT();                                                                                 \
    }

#endif
