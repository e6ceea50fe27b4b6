// Thread records, stacks and frames; the byte-code interpreter is in gmThreadExecute.cpp.
#include "gmThread.h"

#include <new>

gmThread::gmThread(gmMachine* a_machine, int a_initialByteSize)
    : m_debugFlags(0), m_debugUser(0), m_debugState(-1), m_user(0), m_listPrev(nullptr),
      m_listNext(nullptr), m_hashNext(nullptr), m_inList(nullptr), m_machine(a_machine),
      m_stack(nullptr), m_size(0), m_top(0), m_base(0), m_frame(nullptr), m_state(KILLED),
      m_timeStamp(0), m_startTime(0), m_instruction(nullptr), m_id(0), m_signals(nullptr),
      m_blocks(nullptr), m_numParameters(0), m_priority(0)
{
    m_size = a_initialByteSize / (int)sizeof(gmVariable);
    if (m_size < 1)
    {
        m_size = 1;
    }
    m_stack = new gmVariable[m_size];
}

gmThread::~gmThread()
{
    m_machine->Sys_RemoveBlocks(this);
    m_machine->Sys_RemoveSignals(this);
    FreeFrames();
    delete[] m_stack;
}

void gmThread::FreeFrames()
{
    ++m_framesFreed;
    while (m_frame)
    {
        gmStackFrame* prev = m_frame->m_prev;
        m_machine->GetStackFramePool().Free(m_frame);
        m_frame = prev;
    }
}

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
    while (a_needed >= size)
    {
        if (size > STACK_GROW_LIMIT)
        {
            return false;
        }
        size *= 2;
    }
    if (size != m_size)
    {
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
