// Thread records, stacks and frames; the byte-code interpreter is in gmThreadExecute.cpp.
#include "gmThread.h"

#include <new>

namespace
{
// an error shows this many frames of its call stack, then how many more there were
const int CALLSTACK_FRAMES_SHOWN = 24;
} // namespace

// The record starts KILLED, with id 0 and in no list. It owns its stack array, while the call
// frames come from the machine's shared pool.
gmThread::gmThread(gmMachine* a_machine, int a_initialByteSize)
    : m_debugFlags(0), m_debugUser(0), m_debugState(-1), m_user(0), m_listPrev(nullptr),
      m_listNext(nullptr), m_hashNext(nullptr), m_inList(nullptr), m_machine(a_machine),
      m_stack(nullptr), m_size(0), m_top(0), m_base(0), m_frame(nullptr), m_state(KILLED),
      m_timeStamp(0), m_startTime(0), m_instruction(nullptr), m_id(0), m_signals(nullptr),
      m_blocks(nullptr), m_numParameters(0), m_priority(0)
{
    m_size = a_initialByteSize / (int)sizeof(gmVariable);
    // At least one slot is needed: GrowStack finds a larger size by doubling, and doubling zero
    // would never end.
    if (m_size < 1)
    {
        m_size = 1;
    }
    m_stack = new gmVariable[m_size];
}

// Frames go back to the machine's pool one by one, because deleting the stack array does not
// release them.
gmThread::~gmThread()
{
    m_machine->Sys_RemoveBlocks(this);
    m_machine->Sys_RemoveSignals(this);
    FreeFrames();
    delete[] m_stack;
}

// Returns the whole frame chain to the pool and leaves m_frame null, so a second call finds
// nothing to free.
void gmThread::FreeFrames()
{
    ++m_framesFreed;
    while (m_frame)
    {
        // The link is read before the frame is given back, since the pool may reuse its memory.
        gmStackFrame* prev = m_frame->m_prev;
        m_machine->GetStackFramePool().Free(m_frame);
        m_frame = prev;
    }
}

// Prepares the record for another run under a new id. The stack array is kept at whatever size it
// has grown to; with m_top at 0, GCScanRoots no longer sees the old values in it.
void gmThread::Sys_Reset(int a_id)
{
    m_machine->Sys_RemoveBlocks(this);
    m_machine->Sys_RemoveSignals(this);
    FreeFrames();
    m_instruction = nullptr;
    m_numParameters = 0;
    m_top = 0;
    m_base = 0;
    m_timeStamp = 0;
    m_startTime = 0;
    m_user = 0;
    m_id = a_id;
}

// Grays what the thread itself keeps alive: the stack slots below m_top and the values its signals
// and blocks hold. Whatever lies at or above m_top is not a root, so a live value must be below it
// when this runs.
void gmThread::GCScanRoots(gmMachine*, gmGarbageCollector* a_gc)
{
    for (int slot = 0; slot < m_top; ++slot)
    {
        if (gmObject* object = m_stack[slot].GetObject())
        {
            a_gc->GrayObject(object);
        }
    }
    for (gmSignal* signal = m_signals; signal; signal = signal->m_nextSignal)
    {
        if (gmObject* object = signal->m_signal.Get().GetObject())
        {
            a_gc->GrayObject(object);
        }
    }
    for (gmBlock* block = m_blocks; block; block = block->m_nextBlock)
    {
        if (gmObject* object = block->m_block.Get().GetObject())
        {
            a_gc->GrayObject(object);
        }
    }
}

// Doubles the stack until it holds a_needed slots; refused once it exceeds 6400 slots, so
// the largest stack is 10752 slots.
bool gmThread::GrowStack(int a_needed)
{
    int size = m_size;
    // A need equal to the size also grows the stack, so index a_needed is itself a valid slot
    // afterwards. From 100 slots, a need of 100 gives 200 and a need of 450 gives 800.
    while (a_needed >= size)
    {
        if (size > STACK_GROW_LIMIT)
        {
            // Only the local size has changed so far, so a refusal leaves the stack as it was.
            return false;
        }
        size *= 2;
    }
    if (size != m_size)
    {
        // The new array is allocated before the old one is released, so a failed allocation leaves
        // the thread with its old stack. After the move, pointers into the old stack are invalid;
        // only the slots below m_top are carried over.
        gmVariable* stack = new gmVariable[size];
        for (int slot = 0; slot < m_top; ++slot)
        {
            stack[slot] = m_stack[slot];
        }
        delete[] m_stack;
        m_stack = stack;
        m_size = size;
    }
    return true;
}

bool gmThread::Touch(int a_extra)
{
    return GrowStack(m_top + a_extra + STACK_SPARE);
}

// Grays the objects in slots a_from up to but not including a_to, and does nothing while the
// collector is off. The caller must keep the range inside the stack.
void gmThread::GrayRange(int a_from, int a_to)
{
    gmGarbageCollector* gc = m_machine->GetGC();
    if (gc->IsOff())
    {
        return;
    }
    for (int slot = a_from; slot < a_to; ++slot)
    {
        if (gmObject* object = m_stack[slot].GetObject())
        {
            gc->GrayObject(object);
        }
    }
}

gmStringObject* gmThread::PushNewString(const char* a_string, int a_length)
{
    gmStringObject* string = m_machine->AllocStringObject(a_string, a_length);
    PushString(string);
    return string;
}

gmTableObject* gmThread::PushNewTable()
{
    gmTableObject* table = m_machine->AllocTableObject();
    PushTable(table);
    return table;
}

gmUserObject* gmThread::PushNewUser(void* a_user, int a_userType)
{
    gmUserObject* user = m_machine->AllocUserObject(a_user, a_userType);
    PushUser(user);
    return user;
}

void gmThread::LogLineFile()
{
    if (m_base < 2)
    {
        return;
    }
    // The running function sits in the slot just below the base.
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

bool gmThread::GetScriptPosition(const char*& a_file, int& a_line) const
{
    // the run was last seen at m_at (saved before every call and operator); the function
    // whose code holds it is the innermost script function on the stack
    const unsigned char* at = m_at ? m_at : m_instruction;
    // The base is clamped to the stack size so that the scan downwards starts inside the array.
    const int top = m_base < m_size ? m_base : m_size;
    for (int slot = top - 1; slot >= 1 && at; --slot)
    {
        const gmFunctionObject* function = m_stack[slot].GetFunctionObjectSafe();
        if (function == nullptr || function->IsNative())
        {
            continue;
        }
        const unsigned char* code = function->GetByteCode();
        // The saved position lies past an instruction, so the start of the code is excluded and
        // its end included. With 20 bytes of code, offsets 1 to 20 match, and offset 20 is looked
        // up as byte 19.
        if (at <= code || at > code + function->GetByteCodeLength())
        {
            continue;
        }
        const char* source = nullptr;
        a_file = nullptr;
        if (!m_machine->GetSourceCode(function->GetSourceId(), source, a_file) || !a_file)
        {
            return false;
        }
        // the instruction's last byte names its line
        a_line = function->GetLine((int)(at - 1 - code));
        return true;
    }
    return false;
}

// Walks from the innermost call outwards. Each frame record holds the caller's return address and
// base, so the function printed in one pass uses the address and base taken from the frame before
// it.
void gmThread::LogCallStack()
{
    gmLog& log = m_machine->GetLog();
    log.LogEntry("\r\ncallstack..");
    int base = m_base;
    const unsigned char* address = m_instruction;
    int shown = 0;
    int more = 0;
    for (const gmStackFrame* frame = m_frame; frame && base >= 2; frame = frame->m_prev)
    {
        if (shown == CALLSTACK_FRAMES_SHOWN)
        {
            // Deeper frames are only counted: 30 calls on functions print 24 lines and then "6
            // more frames".
            ++more;
        }
        else if (gmFunctionObject* function = m_stack[base - 1].GetFunctionObjectSafe())
        {
            ++shown;
            const char* source = nullptr;
            const char* filename = "";
            m_machine->GetSourceCode(function->GetSourceId(), source, filename);
            int offset = address ? (int)(address - function->GetByteCode()) : 0;
            log.LogEntry("%s(%d): %s", filename, function->GetLine(offset),
                         function->GetDebugName());
        }
        // a caller's line is that of its call, which ends just before the return address
        address = frame->m_returnAddress ? frame->m_returnAddress - 1 : nullptr;
        base = frame->m_returnBase;
    }
    if (more > 0)
    {
        log.LogEntry("... %d more frames", more);
    }
    log.LogEntry("%s", "");
}

gmThread::State gmThread::RunTimeError(const unsigned char* a_ip, gmVariable*)
{
    // every error is raised past the failing instruction, whose last byte names its line (the
    // next instruction may start the next line); the resume address stays a_ip
    m_instruction = a_ip ? a_ip - 1 : nullptr;
    LogLineFile();
    LogCallStack();
    m_instruction = a_ip;
    // The thread's done value is signalled before its state changes, whether it ends up killed or
    // kept for the debugger.
    m_machine->Signal(gmMachine::ThreadDoneValue(m_id), 0, m_id);
    bool keep = false;
    if (gmMachine::s_machineCallback)
    {
        keep = gmMachine::s_machineCallback(m_machine, MC_THREAD_EXCEPTION, this);
    }
    // The thread is kept in EXCEPTION only if the callback asked for it, debug mode is on and a
    // debug user is set; otherwise it is killed.
    if (keep && m_machine->GetDebugMode() && m_machine->m_debugUser)
    {
        m_machine->Sys_SwitchState(this, EXCEPTION);
        return EXCEPTION;
    }
    // The family is read before the switch to KILLED, so the later call does not depend on what
    // the switch does to this record.
    const int family = m_family;
    m_machine->Sys_SwitchState(this, KILLED);
    m_machine->Sys_StopRunawayFamily(family);
    return KILLED;
}

gmThread::State gmThread::Sys_Execute(gmVariable* a_returnValue)
{
    // Declared outside the try block, so it still exists while the handler raises the error.
    gmThreadRun run(this);
    try
    {
        return Sys_Run(a_returnValue);
    }
    catch (const std::bad_alloc& error)
    {
        return FailOutOfMemory(error);
    }
}

// Runs the functor if there is one, else the plain function. Running out of memory is logged here
// and becomes GM_EXCEPTION, so it does not unwind through the interpreter to Sys_Execute.
int gmThread::CallNative(gmFunctionObject* a_function)
{
    try
    {
        return a_function->m_cFunctor ? (*a_function->m_cFunctor)(this)
                                      : a_function->m_cFunction(this);
    }
    catch (const std::bad_alloc& error)
    {
        LogOutOfMemory(error);
        return GM_EXCEPTION;
    }
}

void gmThread::LogOutOfMemory(const std::bad_alloc& a_error)
{
    if (const gmMemoryLimitError* limit = dynamic_cast<const gmMemoryLimitError*>(&a_error))
    {
        m_machine->GetLog().LogEntry("out of memory: the scripts would hold %lld bytes, more "
                                     "than their limit of %d",
                                     limit->m_wanted, m_machine->GetScriptMemoryLimit());
    }
    else
    {
        m_machine->GetLog().LogEntry("out of memory");
    }
}

// An allocation failed in the interpreter or an operator: the error is raised where the run
// was last seen (m_at, saved before every call), when that lies in the current function.
gmThread::State gmThread::FailOutOfMemory(const std::bad_alloc& a_error)
{
    LogOutOfMemory(a_error);
    const gmFunctionObject* function =
        m_base >= 2 && m_base <= m_size ? m_stack[m_base - 1].GetFunctionObjectSafe() : nullptr;
    const unsigned char* at = m_at;
    if (function == nullptr || at <= function->GetByteCode() ||
        at > function->GetByteCode() + function->GetByteCodeLength())
    {
        // With no usable position the error is reported at offset 0 of the function, and the
        // resume address becomes null.
        at = nullptr;
    }
    // The exception may have left m_top outside the current frame or the array. It is put back to
    // the base before the error is raised, because a root scan reads every slot below it.
    if (m_top < m_base || m_top > m_size)
    {
        m_top = m_base;
    }
    return RunTimeError(at, nullptr);
}
