// Stack frames of the interpreter: entering a function (a script one or a native), leaving
// one, the thread's end; and the source line lookup its errors use.
#include "gmThread.h"

#include <cstring>

// This body only logs and returns GM_EXCEPTION, a code with no case of its own in PushStackFrame,
// so a native that reports it ends in SYS_EXCEPTION.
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
        // A line number past the end of the text leaves the empty string stored above.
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
            // An LF also takes the CRs right behind it, so LF CR counts as one line end, not two.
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

// On entry the stack holds a slot for the result, the function and then a_numParams arguments,
// with m_top one past the last. A script function only gets its frame here and the caller runs its
// byte code; a native runs to its end inside this call.
gmThread::State gmThread::PushStackFrame(int a_numParams, const unsigned char** a_ip,
                                         const unsigned char** a_cp)
{
    for (;;)
    {
        int base = m_top - a_numParams;
        // Base 2 with no frame marks the thread's first call, which is signalled before the
        // function is checked.
        if (base == 2 && m_frame == nullptr)
        {
            m_base = 2;
            m_machine->Sys_SignalCreateThread(this);
        }
        // The base test comes first because slots base - 1 and base - 2 are both used below.
        if (base < 2 || m_stack[base - 1].m_type != GM_FUNCTION)
        {
            m_machine->GetLog().LogEntry("attempt to call non function type");
            return SYS_EXCEPTION;
        }
        gmFunctionObject* function = m_stack[base - 1].GetFunctionObjectSafe();
        if (!function->IsNative())
        {
            // With m_top 5, 3 arguments, 6 parameters and locals and a stack size of 10, this is 5
            // + 10 + 3 = 18 plus STACK_SPARE.
            int needed = m_top + function->GetMaxStackSize() +
                         (function->GetNumParamsLocals() - a_numParams) + STACK_SPARE;
            if (needed >= m_size && !GrowStack(needed))
            {
                m_machine->GetLog().LogEntry("stack overflow");
                return SYS_EXCEPTION;
            }
            // Missing arguments and all locals start as null, and surplus arguments are wiped
            // because they lie in local slots. With 2 parameters and 3 locals, 1 argument clears
            // base + 1 to base + 4, and 4 arguments clear base + 2 to base + 4.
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
        int result = CallNative(function);
        if (result == GM_SYS_STATE)
        {
            // the thread was reset to start over in a state function: its stack is new
            m_base = callerBase;
            // The next pass finds the function from the new m_top, with one argument fewer than
            // the native had.
            --a_numParams;
            continue;
        }
        if (m_top < base)
        {
            m_top = base; // a native that dropped its own arguments
        }
        GrayRange(base, m_top);
        // Only a value pushed above the arguments counts as a result. With base 10 and 2
        // arguments, m_top 12 gives null and m_top 13 returns slot 12; the value goes to slot 8
        // and m_top becomes 9.
        gmVariable value = (m_top > base + a_numParams) ? m_stack[m_top - 1] : gmVariable::s_null;
        m_stack[base - 2] = value;
        m_top = base - 1;
        m_base = callerBase;
        switch (result)
        {
        case GM_OK:
            // Without a script frame the native was the thread's own function, so nothing is left
            // to run.
            return m_frame ? RUNNING : KILLED;
        case GM_SYS_YIELD:
            m_machine->Sys_RemoveSignals(this);
            // The result is already on the stack, so the saved address is all that is needed to
            // resume after the call.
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
    // The outermost frame stays in place, with its return value still at m_top - 1.
    if (m_frame->m_prev == nullptr)
    {
        return KILLED;
    }
    a_ip = m_frame->m_returnAddress;
    // This leaves the stack as a native call does: the result replaces the slot below the
    // function. It must precede the change of m_base.
    m_stack[m_base - 2] = m_stack[m_top - 1];
    m_top = m_base - 1;
    m_base = m_frame->m_returnBase;
    gmStackFrame* frame = m_frame;
    m_frame = frame->m_prev;
    m_machine->GetStackFramePool().Free(frame);
    // m_base is the caller's again, so the slot below it names the function whose byte code
    // continues.
    gmFunctionObject* function = m_stack[m_base - 1].GetFunctionObjectSafe();
    a_cp = function ? function->GetByteCode() : nullptr;
    return RUNNING;
}

// the outermost frame has returned: its value is the thread's result
gmThread::State gmThread::EndWithValue(const gmVariable* a_top, gmVariable* a_returnValue)
{
    if (a_returnValue)
    {
        *a_returnValue = a_top[-1];
    }
    m_machine->Sys_SwitchState(this, KILLED);
    return KILLED;
}
