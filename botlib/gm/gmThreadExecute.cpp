// The byte-code interpreter: runs one thread until it yields, sleeps, blocks, ends or
// fails. Stack positions are kept as slot indices, since calls may move the stack.
#include "gmThread.h"

#include "gmByteCode.h"

#include <cstdio>

int gmObjFunctor::operator()(gmThread* a_thread)
{
    a_thread->GetMachine()->GetLog().LogEntry("Bad Function Call");
    return GM_EXCEPTION;
}

// Copies line a_line (1-based) of a text into the buffer; lines end at CR LF, CR or LF.
void gmGetLineFromString(const char* a_string, int a_line, char* a_buffer, int a_len)
{
    if (a_len <= 0)
    {
        return;
    }
    a_buffer[0] = '\0';
    const char* p = a_string;
    for (int line = 1; line < a_line; ++line)
    {
        while (*p && *p != '\n' && *p != '\r')
        {
            ++p;
        }
        if (*p == '\0')
        {
            return;
        }
        if (*p == '\r' && p[1] == '\n')
        {
            p += 2;
        }
        else if (*p == '\n')
        {
            ++p;
            while (*p == '\r')
            {
                ++p;
            }
        }
        else
        {
            ++p;
        }
    }
    int n = 0;
    while (p[n] && p[n] != '\n' && p[n] != '\r' && n < a_len - 1)
    {
        a_buffer[n] = p[n];
        ++n;
    }
    a_buffer[n] = '\0';
}

namespace
{
bool IsUnaryOperator(gmuint32 a_opcode)
{
    return a_opcode == BC_OP_INC || a_opcode == BC_OP_DEC || a_opcode == BC_BIT_INV ||
           a_opcode == BC_OP_NEG || a_opcode == BC_OP_POS || a_opcode == BC_OP_NOT;
}

// The payload's first 32 bits decide; a reference is true by its object, whatever the
// low bits of its address are.
bool IsTrue(const gmVariable& a_value)
{
    if (a_value.IsReference())
    {
        return a_value.m_value.m_ref != 0;
    }
    return gmLoad<gmuint32>(&a_value.m_value) != 0;
}
} // namespace

gmThread::State gmThread::PushStackFrame(int a_numParams, const unsigned char** a_ip,
                                         const unsigned char** a_cp)
{
    for (;;)
    {
        int base = m_top - a_numParams;
        if (base == 2 && m_frame == nullptr)
        {
            m_base = 2;
            m_machine->Sys_SignalCreateThread(this);
        }
        if (base < 2 || m_stack[base - 1].m_type != GM_FUNCTION)
        {
            m_machine->GetLog().LogEntry("attempt to call non function type");
            return SYS_EXCEPTION;
        }
        gmFunctionObject* function = m_stack[base - 1].GetFunctionObjectSafe();
        if (!function->IsNative())
        {
            int needed = m_top + function->GetMaxStackSize() +
                         (function->GetNumParamsLocals() - a_numParams) + STACK_SPARE;
            if (needed >= m_size && !GrowStack(needed))
            {
                m_machine->GetLog().LogEntry("stack overflow");
                return SYS_EXCEPTION;
            }
            int first =
                a_numParams < function->GetNumParams() ? a_numParams : function->GetNumParams();
            for (int i = first; i < function->GetNumParamsLocals(); ++i)
            {
                m_stack[base + i].Nullify();
            }
            gmStackFrame* frame =
                static_cast<gmStackFrame*>(m_machine->GetStackFramePool().Alloc());
            frame->m_prev = m_frame;
            frame->m_returnBase = m_base;
            frame->m_returnAddress = a_ip ? *a_ip : nullptr;
            if (a_ip)
            {
                *a_ip = function->GetByteCode();
                *a_cp = function->GetByteCode();
            }
            m_frame = frame;
            m_base = base;
            m_top = base + function->GetNumParamsLocals();
            return RUNNING;
        }

        m_numParameters = (short)a_numParams;
        int callerBase = m_base;
        m_base = base;
        int result =
            function->m_cFunctor ? (*function->m_cFunctor)(this) : function->m_cFunction(this);
        if (result == GM_SYS_STATE)
        {
            // the thread was reset to start over in a state function: its stack is new
            m_base = callerBase;
            --a_numParams;
            continue;
        }
        if (m_top < base)
        {
            m_top = base; // a native that dropped its own arguments
        }
        GrayRange(base, m_top);
        gmVariable value = (m_top > base + a_numParams) ? m_stack[m_top - 1] : gmVariable::s_null;
        m_stack[base - 2] = value;
        m_top = base - 1;
        m_base = callerBase;
        switch (result)
        {
        case GM_OK:
            return m_frame ? RUNNING : KILLED;
        case GM_SYS_YIELD:
            m_machine->Sys_RemoveSignals(this);
            m_instruction = a_ip ? *a_ip : nullptr;
            return SYS_YIELD;
        case GM_SYS_BLOCK:
            m_instruction = a_ip ? *a_ip : nullptr;
            m_machine->Sys_SwitchState(this, BLOCKED);
            return BLOCKED;
        case GM_SYS_SLEEP:
            m_instruction = a_ip ? *a_ip : nullptr;
            m_machine->Sys_SwitchState(this, SLEEPING);
            return SLEEPING;
        case GM_SYS_KILL:
            return KILLED;
        default:
            return SYS_EXCEPTION;
        }
    }
}

gmThread::State gmThread::Sys_PopStackFrame(const unsigned char*& a_ip, const unsigned char*& a_cp)
{
    if (m_frame == nullptr)
    {
        m_machine->GetLog().LogEntry("stack underflow");
        return SYS_EXCEPTION;
    }
    GrayRange(m_base, m_top);
    if (m_frame->m_prev == nullptr)
    {
        return KILLED;
    }
    a_ip = m_frame->m_returnAddress;
    m_stack[m_base - 2] = m_stack[m_top - 1];
    m_top = m_base - 1;
    m_base = m_frame->m_returnBase;
    gmStackFrame* frame = m_frame;
    m_frame = frame->m_prev;
    m_machine->GetStackFramePool().Free(frame);
    gmFunctionObject* function = m_stack[m_base - 1].GetFunctionObjectSafe();
    a_cp = function ? function->GetByteCode() : nullptr;
    return RUNNING;
}

void gmThread::LogLineFile()
{
    if (m_base < 2)
    {
        return;
    }
    gmFunctionObject* function = m_stack[m_base - 1].GetFunctionObjectSafe();
    if (function == nullptr)
    {
        return;
    }
    int address = m_instruction ? (int)(m_instruction - function->GetByteCode()) : 0;
    int line = function->GetLine(address);
    const char* source = nullptr;
    const char* filename = nullptr;
    if (m_machine->GetSourceCode(function->GetSourceId(), source, filename))
    {
        char text[512];
        gmGetLineFromString(source, line < 1 ? 1 : line, text, sizeof(text));
        m_machine->GetLog().LogEntry("\r\n%s(%d) : %s", filename, line, text);
    }
    else
    {
        m_machine->GetLog().LogEntry("\r\nunknown(%d) : ", line);
    }
}

void gmThread::LogCallStack()
{
    gmLog& log = m_machine->GetLog();
    log.LogEntry("\r\ncallstack..");
    int base = m_base;
    const unsigned char* address = m_instruction;
    for (const gmStackFrame* frame = m_frame; frame && base >= 2; frame = frame->m_prev)
    {
        if (gmFunctionObject* function = m_stack[base - 1].GetFunctionObjectSafe())
        {
            const char* source = nullptr;
            const char* filename = "";
            m_machine->GetSourceCode(function->GetSourceId(), source, filename);
            int offset = address ? (int)(address - function->GetByteCode()) : 0;
            log.LogEntry("%s(%d): %s", filename, function->GetLine(offset),
                         function->GetDebugName());
        }
        address = frame->m_returnAddress;
        base = frame->m_returnBase;
    }
    log.LogEntry("%s", "");
}

gmThread::State gmThread::RunTimeError(const unsigned char* a_ip, gmVariable*)
{
    m_instruction = a_ip;
    LogLineFile();
    LogCallStack();
    m_machine->Signal(gmMachine::ThreadDoneValue(m_id), 0, m_id);
    bool keep = false;
    if (gmMachine::s_machineCallback)
    {
        keep = gmMachine::s_machineCallback(m_machine, MC_THREAD_EXCEPTION, this);
    }
    if (keep && m_machine->GetDebugMode() && m_machine->m_debugUser)
    {
        m_machine->Sys_SwitchState(this, EXCEPTION);
        return EXCEPTION;
    }
    m_machine->Sys_SwitchState(this, KILLED);
    return KILLED;
}

gmThread::State gmThread::Sys_Execute(gmVariable* a_returnValue)
{
    if (m_state != RUNNING)
    {
        return m_state;
    }
    const bool debugging = m_debugFlags != 0 && m_machine->GetDebugMode();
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
    gmMachine* machine = m_machine;
    const unsigned char* cp = m_stack[m_base - 1].GetFunctionObjectSafe()->GetByteCode();
    const unsigned char* ip = m_instruction ? m_instruction : cp;
    gmLog& log = machine->GetLog();

#define GM_TOP     m_stack[m_top - 1]
#define GM_ERROR() return RunTimeError(ip, a_returnValue)

    // Enters an operator or truth function like a script function, the operands already
    // rearranged into null this, function, arguments.
    auto enterCall = [&](int a_numArgs, bool a_copyResult, State& a_out) -> bool
    {
        State state = PushStackFrame(a_numArgs, &ip, &cp);
        switch (state)
        {
        case RUNNING:
            return true;
        case KILLED:
            if (a_copyResult && a_returnValue)
            {
                *a_returnValue = GM_TOP;
            }
            machine->Sys_SwitchState(this, KILLED);
            a_out = KILLED;
            return false;
        case SYS_YIELD:
            a_out = RUNNING;
            return false;
        case SYS_EXCEPTION:
            a_out = RunTimeError(ip, a_returnValue);
            return false;
        default:
            a_out = state;
            return false;
        }
    };

    for (;;)
    {
        gmFunctionObject* current = m_stack[m_base - 1].GetFunctionObjectSafe();
        if (current == nullptr || ip < cp || ip + 4 > cp + current->GetByteCodeLength())
        {
            // running off the end of a function returns null
            m_stack[m_top++].Nullify();
            State state = Sys_PopStackFrame(ip, cp);
            if (state == RUNNING)
            {
                continue;
            }
            if (state == KILLED)
            {
                if (a_returnValue)
                {
                    *a_returnValue = GM_TOP;
                }
                machine->Sys_SwitchState(this, KILLED);
                return KILLED;
            }
            GM_ERROR();
        }
        const unsigned char* instruction = ip;
        gmuint32 opcode = gmLoad<gmuint32>(ip);
        ip += 4;
        int operandSize = gmByteCodeOperandSize(opcode);
        if (ip + operandSize > cp + current->GetByteCodeLength())
        {
            ip = cp + current->GetByteCodeLength();
            continue;
        }
        gmuint32 operand32 = operandSize == 4 ? gmLoad<gmuint32>(ip) : 0;
        gmptr operand64 = operandSize == 8 ? gmLoad<gmptr>(ip) : 0;
        ip += operandSize;

        switch (opcode)
        {
        case BC_NOP:
            break;
        case BC_LINE:
            if (debugging && machine->m_line)
            {
                m_instruction = ip;
                if (machine->m_line(this))
                {
                    return RUNNING;
                }
            }
            break;
        case BC_PUSHNULL:
            m_stack[m_top++].Nullify();
            break;
        case BC_PUSHINT:
            m_stack[m_top++].SetInt((int)operand32);
            break;
        case BC_PUSHINT0:
            m_stack[m_top++].SetInt(0);
            break;
        case BC_PUSHINT1:
            m_stack[m_top++].SetInt(1);
            break;
        case BC_PUSHFP:
            m_stack[m_top++].SetFloat(gmLoad<float>(&operand32));
            break;
        case BC_PUSHSTR:
            m_stack[m_top++] = gmVariable(GM_STRING, operand64);
            break;
        case BC_PUSHFN:
            m_stack[m_top++] = gmVariable(GM_FUNCTION, operand64);
            break;
        case BC_PUSHTBL:
            m_stack[m_top++].SetTable(machine->AllocTableObject());
            break;
        case BC_PUSHTHIS:
            m_stack[m_top] = m_stack[m_base - 2];
            ++m_top;
            break;
        case BC_GETLOCAL:
            m_stack[m_top] = m_stack[m_base + (int)operand32];
            ++m_top;
            break;
        case BC_SETLOCAL:
            machine->WriteBarrier(m_stack[m_base + (int)operand32]);
            m_stack[m_base + (int)operand32] = m_stack[--m_top];
            break;
        case BC_GETGLOBAL:
            m_stack[m_top] = machine->GetGlobals()->Get(gmVariable(GM_STRING, operand64));
            ++m_top;
            break;
        case BC_SETGLOBAL:
            --m_top;
            machine->GetGlobals()->Set(machine, gmVariable(GM_STRING, operand64), m_stack[m_top]);
            break;
        case BC_POP:
            --m_top;
            break;
        case BC_POP2:
            m_top -= 2;
            break;
        case BC_DUP:
            m_stack[m_top] = m_stack[m_top - 1];
            ++m_top;
            break;
        case BC_DUP2:
            m_stack[m_top] = m_stack[m_top - 2];
            m_stack[m_top + 1] = m_stack[m_top - 1];
            m_top += 2;
            break;
        case BC_SWAP:
        {
            gmVariable swap = m_stack[m_top - 1];
            m_stack[m_top - 1] = m_stack[m_top - 2];
            m_stack[m_top - 2] = swap;
            break;
        }
        case BC_BRA:
            ip = cp + operand64;
            break;
        case BC_BRZ:
        case BC_BRNZ:
        case BC_BRZK:
        case BC_BRNZK:
        {
            gmVariable& value = m_stack[m_top - 1];
            if (value.m_type == GM_VEC3 || value.m_type >= GM_USER)
            {
                gmType type = value.m_type;
                if (gmOperatorFunction toBool = machine->GetTypeNativeOperator(type, O_BOOL))
                {
                    if (toBool(this, &m_stack[m_top - 1]) == GM_EXCEPTION)
                    {
                        log.LogEntry("operator %s failed", gmGetOperatorName(O_BOOL));
                        GM_ERROR();
                    }
                }
                else if (gmFunctionObject* toBoolFn = machine->GetTypeOperator(type, O_BOOL))
                {
                    // convert, then run the branch again on the result
                    m_stack[m_top + 1] = m_stack[m_top - 1];
                    m_stack[m_top - 1].Nullify();
                    m_stack[m_top].SetFunction(toBoolFn);
                    m_top += 2;
                    ip = instruction;
                    State out = RUNNING;
                    if (!enterCall(1, false, out))
                    {
                        return out;
                    }
                    break;
                }
            }
            bool truth = IsTrue(m_stack[m_top - 1]);
            if (opcode == BC_BRZ || opcode == BC_BRNZ)
            {
                --m_top;
            }
            bool jumpWhenTrue = (opcode == BC_BRNZ || opcode == BC_BRNZK);
            if (truth == jumpWhenTrue)
            {
                ip = cp + operand64;
            }
            break;
        }
        case BC_GETDOT:
        {
            gmVariable object = m_stack[m_top - 1];
            gmVariable name(GM_STRING, operand64);
            int result = GM_OK;
            if (gmOperatorFunction getDot = machine->GetTypeNativeOperator(object.m_type, O_GETDOT))
            {
                m_stack[m_top] = name;
                result = getDot(this, &m_stack[m_top - 1]);
                if (result == GM_OK && !m_stack[m_top - 1].IsNull())
                {
                    break;
                }
            }
            if (object.IsNull())
            {
                log.LogEntry("getdot failed.");
                GM_ERROR();
            }
            gmVariable member = machine->GetTypeVariable(object.m_type, name);
            if (result == GM_EXCEPTION && member.IsNull())
            {
                log.LogEntry("getdot failed on '%s.%s'", machine->GetTypeName(object.m_type),
                             name.GetCStringSafe(""));
                GM_ERROR();
            }
            m_stack[m_top - 1] = member;
            break;
        }
        case BC_SETDOT:
        {
            gmVariable object = m_stack[m_top - 2];
            gmOperatorFunction setDot = machine->GetTypeNativeOperator(object.m_type, O_SETDOT);
            if (setDot == nullptr)
            {
                log.LogEntry("setdot failed.");
                GM_ERROR();
            }
            gmVariable name(GM_STRING, operand64);
            m_stack[m_top] = name;
            if (setDot(this, &m_stack[m_top - 2]) == GM_EXCEPTION)
            {
                log.LogEntry("setdot failed on '%s.%s'", machine->GetTypeName(object.m_type),
                             name.GetCStringSafe(""));
                GM_ERROR();
            }
            m_top -= 2;
            break;
        }
        case BC_GETIND:
        {
            gmType objectType = m_stack[m_top - 2].m_type;
            gmType indexType = m_stack[m_top - 1].m_type;
            if (gmOperatorFunction getInd = machine->GetTypeNativeOperator(objectType, O_GETIND))
            {
                if (getInd(this, &m_stack[m_top - 2]) == GM_EXCEPTION)
                {
                    log.LogEntry("operator %s bad operand %s for %s", gmGetOperatorName(O_GETIND),
                                 machine->GetTypeName(indexType), machine->GetTypeName(objectType));
                    GM_ERROR();
                }
                --m_top;
            }
            else if (gmFunctionObject* getIndFn = machine->GetTypeOperator(objectType, O_GETIND))
            {
                m_stack[m_top + 1] = m_stack[m_top - 1];
                m_stack[m_top] = m_stack[m_top - 2];
                m_stack[m_top - 2].Nullify();
                m_stack[m_top - 1].SetFunction(getIndFn);
                m_top += 2;
                State out = RUNNING;
                if (!enterCall(2, false, out))
                {
                    return out;
                }
            }
            else
            {
                log.LogEntry("operator %s undefined for type %s and %s",
                             gmGetOperatorName(O_GETIND), machine->GetTypeName(objectType),
                             machine->GetTypeName(indexType));
                GM_ERROR();
            }
            break;
        }
        case BC_SETIND:
        {
            gmType objectType = m_stack[m_top - 3].m_type;
            gmType indexType = m_stack[m_top - 2].m_type;
            if (gmOperatorFunction setInd = machine->GetTypeNativeOperator(objectType, O_SETIND))
            {
                if (setInd(this, &m_stack[m_top - 3]) == GM_EXCEPTION)
                {
                    log.LogEntry("operator %s bad operand %s for %s", gmGetOperatorName(O_SETIND),
                                 machine->GetTypeName(indexType), machine->GetTypeName(objectType));
                    GM_ERROR();
                }
                m_top -= 3;
            }
            else if (gmFunctionObject* setIndFn = machine->GetTypeOperator(objectType, O_SETIND))
            {
                m_stack[m_top + 1] = m_stack[m_top - 1];
                m_stack[m_top] = m_stack[m_top - 2];
                m_stack[m_top - 1] = m_stack[m_top - 3];
                m_stack[m_top - 3].Nullify();
                m_stack[m_top - 2].SetFunction(setIndFn);
                m_top += 2;
                State out = RUNNING;
                if (!enterCall(3, false, out))
                {
                    return out;
                }
            }
            else
            {
                log.LogEntry("setind failed.");
                GM_ERROR();
            }
            break;
        }
        case BC_GETTHIS:
        {
            gmVariable self = m_stack[m_base - 2];
            gmVariable name(GM_STRING, operand64);
            m_stack[m_top] = self;
            m_stack[m_top + 1] = name;
            if (gmOperatorFunction getDot = machine->GetTypeNativeOperator(self.m_type, O_GETDOT))
            {
                getDot(this, &m_stack[m_top]);
                if (!m_stack[m_top].IsNull())
                {
                    ++m_top;
                    break;
                }
            }
            if (self.IsNull())
            {
                log.LogEntry("getthis failed. this is null");
                GM_ERROR();
            }
            m_stack[m_top] = machine->GetTypeVariable(self.m_type, name);
            ++m_top;
            break;
        }
        case BC_SETTHIS:
        {
            gmVariable self = m_stack[m_base - 2];
            gmOperatorFunction setDot = machine->GetTypeNativeOperator(self.m_type, O_SETDOT);
            if (setDot == nullptr)
            {
                log.LogEntry("setthis failed.");
                GM_ERROR();
            }
            gmVariable value = m_stack[m_top - 1];
            m_stack[m_top - 1] = self;
            m_stack[m_top] = value;
            m_stack[m_top + 1] = gmVariable(GM_STRING, operand64);
            setDot(this, &m_stack[m_top - 1]);
            --m_top;
            break;
        }
        case BC_CALL:
        {
            m_instruction = ip;
            State state = PushStackFrame((int)operand32, &ip, &cp);
            switch (state)
            {
            case RUNNING:
                if (debugging && machine->m_callEnd)
                {
                    machine->m_callEnd(this);
                }
                if (debugging && machine->m_call && machine->m_call(this))
                {
                    m_instruction = ip;
                    return RUNNING;
                }
                break;
            case KILLED:
                if (a_returnValue)
                {
                    *a_returnValue = GM_TOP;
                }
                machine->Sys_SwitchState(this, KILLED);
                return KILLED;
            case SYS_YIELD:
                return RUNNING;
            case SYS_EXCEPTION:
                GM_ERROR();
            default:
                return state;
            }
            break;
        }
        case BC_RET:
            m_stack[m_top++].Nullify();
            // fall through
        case BC_RETV:
        {
            State state = Sys_PopStackFrame(ip, cp);
            if (state == RUNNING)
            {
                if (debugging && machine->m_return && machine->m_return(this))
                {
                    m_instruction = ip;
                    return RUNNING;
                }
                break;
            }
            if (state == KILLED)
            {
                if (a_returnValue)
                {
                    *a_returnValue = GM_TOP;
                }
                machine->Sys_SwitchState(this, KILLED);
                return KILLED;
            }
            GM_ERROR();
        }
        case BC_FOREACH:
        {
            int keyLocal = (int)(operand32 >> 16);
            int valueLocal = (int)(operand32 & 0xffff);
            gmVariable container = m_stack[m_top - 2];
            gmTableIterator it = m_stack[m_top - 1].m_value.m_int;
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
                iterate(this, container.GetObject(), it, &key, &value);
                found = it != -1;
            }
            else
            {
                log.LogEntry("foreach expression has no iterator function");
                GM_ERROR();
            }
            m_stack[m_top - 1].SetInt(it);
            if (found)
            {
                machine->WriteBarrier(m_stack[m_base + keyLocal]);
                machine->WriteBarrier(m_stack[m_base + valueLocal]);
                m_stack[m_base + keyLocal] = key;
                m_stack[m_base + valueLocal] = value;
            }
            m_stack[m_top++].SetInt(found ? 1 : 0);
            break;
        }
        case BC_FORK:
        {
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
            gmStackFrame* frame = static_cast<gmStackFrame*>(machine->GetStackFramePool().Alloc());
            frame->m_prev = nullptr;
            frame->m_returnAddress = nullptr;
            frame->m_returnBase = 0;
            thread->m_frame = frame;
            thread->m_instruction = ip;
            thread->PushInt(m_id);
            ip = cp + operand64;
            m_stack[m_top++].SetInt(newId);
            break;
        }
        default:
        {
            if (opcode >= BC_OP_ADD && opcode <= BC_OP_NOT)
            {
                gmOperator op = (gmOperator)opcode;
                bool unary = IsUnaryOperator(opcode);
                int numOperands = unary ? 1 : 2;
                gmVariable* operands = &m_stack[m_top - numOperands];
                gmType typeA = operands[0].m_type;
                gmType typeB = unary ? typeA : operands[1].m_type;
                gmType type = typeA > typeB ? typeA : typeB;
                if (gmOperatorFunction native = machine->GetTypeNativeOperator(type, op))
                {
                    if (native(this, operands) == GM_EXCEPTION)
                    {
                        if (unary)
                        {
                            log.LogEntry("unary operator %s for type %s error",
                                         gmGetOperatorName(op), machine->GetTypeName(type));
                        }
                        else
                        {
                            gmType smaller = typeA > typeB ? typeB : typeA;
                            log.LogEntry("operator %s bad operands %s and %s",
                                         gmGetOperatorName(op), machine->GetTypeName(type),
                                         machine->GetTypeName(smaller));
                        }
                        GM_ERROR();
                    }
                    m_top -= numOperands - 1;
                }
                else if (gmFunctionObject* function = machine->GetTypeOperator(type, op))
                {
                    for (int i = numOperands - 1; i >= 0; --i)
                    {
                        m_stack[m_top - numOperands + 2 + i] = m_stack[m_top - numOperands + i];
                    }
                    m_stack[m_top - numOperands].Nullify();
                    m_stack[m_top - numOperands + 1].SetFunction(function);
                    m_top += 2;
                    State out = RUNNING;
                    if (!enterCall(numOperands, false, out))
                    {
                        return out;
                    }
                }
                else
                {
                    if (unary)
                    {
                        log.LogEntry("unary operator %s undefined for type %s",
                                     gmGetOperatorName(op), machine->GetTypeName(typeA));
                    }
                    else
                    {
                        log.LogEntry("operator %s undefined for type %s and %s",
                                     gmGetOperatorName(op), machine->GetTypeName(typeA),
                                     machine->GetTypeName(typeB));
                    }
                    GM_ERROR();
                }
            }
            // any other opcode is a no-op
            break;
        }
        }
    }
#undef GM_TOP
#undef GM_ERROR
}
