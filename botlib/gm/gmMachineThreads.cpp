// The machine's share of threads: lists, ids, states, signals and blocks, and Execute.
#include "gmMachine.h"
#include "gmThread.h"

#include <climits>
#include <new>
#include <vector>

namespace
{
// milliseconds from the clock to a wake time, read across the wrap of the 32-bit clock
gmint32 TimeLeft(gmuint32 a_wake, gmuint32 a_time)
{
    // Unsigned subtraction wraps and the signed reading turns it into a short distance: a wake
    // time of 5 against a clock of 0xFFFFFFFB gives 10, not a huge negative number. This holds
    // while the two are less than 2^31 ms apart.
    return (gmint32)(a_wake - a_time);
}
} // namespace

void gmThreadList::PushBack(gmThread* a_thread)
{
    InsertBefore(a_thread, nullptr);
}

void gmThreadList::PushFront(gmThread* a_thread)
{
    InsertBefore(a_thread, m_first);
}

// A null a_before appends at the end. The thread must not be in another list at this point,
// because its links are simply overwritten.
void gmThreadList::InsertBefore(gmThread* a_thread, gmThread* a_before)
{
    a_thread->m_listNext = a_before;
    a_thread->m_listPrev = a_before ? a_before->m_listPrev : m_last;
    if (a_thread->m_listPrev)
    {
        a_thread->m_listPrev->m_listNext = a_thread;
    }
    else
    {
        m_first = a_thread;
    }
    if (a_before)
    {
        a_before->m_listPrev = a_thread;
    }
    else
    {
        m_last = a_thread;
    }
    // Lets Sys_SwitchState take the thread out without working out which list its state belongs
    // to.
    a_thread->m_inList = this;
    ++m_count;
}

// Must be called on the list that holds the thread, since the ends and the count changed here are
// this list's own.
void gmThreadList::Remove(gmThread* a_thread)
{
    if (a_thread->m_listPrev)
    {
        a_thread->m_listPrev->m_listNext = a_thread->m_listNext;
    }
    else
    {
        m_first = a_thread->m_listNext;
    }
    if (a_thread->m_listNext)
    {
        a_thread->m_listNext->m_listPrev = a_thread->m_listPrev;
    }
    else
    {
        m_last = a_thread->m_listPrev;
    }
    // With the links cleared, a loop over the list has to read m_listNext before it removes a
    // thread.
    a_thread->m_listPrev = nullptr;
    a_thread->m_listNext = nullptr;
    a_thread->m_inList = nullptr;
    --m_count;
}

// Puts MC_SIGNAL_THREAD_DONE in the upper 16 bits and combines it with the id. A kill in
// Sys_SwitchState signals this value, so a thread that blocked on it wakes when the other one
// ends.
gmVariable gmMachine::ThreadDoneValue(int a_threadId)
{
    return gmVariable((int)(((gmuint32)MC_SIGNAL_THREAD_DONE << 16) | (gmuint32)a_threadId));
}

// Walks one hash bucket. A killed thread is unlinked from it, so an old id gives null until
// GetThreadId hands it out again.
gmThread* gmMachine::GetThread(int a_id) const
{
    for (gmThread* thread = m_threads[(gmuint32)a_id % THREAD_BUCKETS]; thread;
         thread = thread->m_hashNext)
    {
        if (thread->m_id == a_id)
        {
            return thread;
        }
    }
    return nullptr;
}

// The next id after the last one handed out that no thread holds; wraps past the largest
// int to 1, so ids are never 0 or negative.
int gmMachine::GetThreadId()
{
    int id = m_threadId;
    do
    {
        // INT_MAX is tested before the addition, because INT_MAX + 1 would be signed overflow.
        id = (id >= INT_MAX || id < 0) ? 1 : id + 1;
    } while (GetThread(id) != nullptr);
    m_threadId = id;
    return id;
}

// Takes a thread object from the killed list if there is one, gives it a fresh id and family, and
// puts it into the id table and the running list. No function is on its stack yet: the two callers
// below push that.
gmThread* gmMachine::CreateThread(int* a_threadId, int a_priority)
{
    gmThread* thread = m_killedThreads.m_first;
    if (thread)
    {
        m_killedThreads.Remove(thread);
    }
    else
    {
        thread = new gmThread(this, 512);
    }
    int id = GetThreadId();
    thread->Sys_Reset(id);
    // Comes after the reset because JoinFamily may record the thread's id as the root of a new
    // family.
    JoinFamily(thread);
    gmThread** link = &m_threads[(gmuint32)id % THREAD_BUCKETS];
    // Keeps the bucket chain in ascending order of id.
    while (*link && (*link)->m_id < id)
    {
        link = &(*link)->m_hashNext;
    }
    thread->m_hashNext = *link;
    *link = thread;

    // Set directly rather than through Sys_SwitchState, which would append the thread at the back
    // and ignore its priority.
    thread->m_state = gmThread::RUNNING;
    thread->SetPriority(a_priority);
    thread->m_startTime = m_time;
    gmThread* before = m_runningThreads.m_first;
    // Goes behind threads of equal priority: with 5, 3, 3, 1 in the list, a new 3 lands just
    // before the 1.
    while (before && before->GetPriority() >= thread->GetPriority())
    {
        before = before->m_listNext;
    }
    m_runningThreads.InsertBefore(thread, before);
    // a pass at its last thread runs a thread appended behind it; one placed ahead of
    // threads already run waits for the next pass, so none of those runs twice
    if (m_nextThreadValid && m_nextThread == nullptr && before == nullptr)
    {
        m_nextThread = thread;
    }
    if (a_threadId)
    {
        *a_threadId = id;
    }
    return thread;
}

// Lays out the stack in the order PushStackFrame is given it here: this, then the function, then a
// frame with no parameters. If that does not leave the thread running, it is killed and null is
// returned, though a_threadId has already been filled with the id.
gmThread* gmMachine::CreateThread(const gmVariable& a_this, const gmVariable& a_function,
                                  int* a_threadId)
{
    int id = 0;
    gmThread* thread = CreateThread(&id, 0);
    if (a_threadId)
    {
        *a_threadId = id;
    }
    thread->Push(a_this);
    thread->Push(a_function);
    gmThread::State state = thread->PushStackFrame(0);
    if (state != gmThread::RUNNING || thread->GetState() != gmThread::RUNNING)
    {
        Sys_SwitchState(thread, gmThread::KILLED);
        return nullptr;
    }
    return thread;
}

// Starts a_function on a new thread with no parameters; a null a_this pushes the null variable.
// The result is true on each path, even if the frame ended in a kill or an exception, so it does
// not tell whether the function ran.
bool gmMachine::ExecuteFunction(gmFunctionObject* a_function, int* a_threadId, bool a_now,
                                const gmVariable* a_this)
{
    int id = 0;
    gmThread* thread = CreateThread(&id, 0);
    if (a_threadId)
    {
        *a_threadId = id;
    }
    thread->Push(a_this ? *a_this : gmVariable::s_null);
    thread->PushFunction(a_function);
    gmThread::State state = thread->PushStackFrame(0);
    if (state == gmThread::KILLED || state == gmThread::SYS_EXCEPTION)
    {
        if (thread->GetState() != gmThread::KILLED)
        {
            Sys_SwitchState(thread, gmThread::KILLED);
        }
        return true;
    }
    // With a_now the function runs inside this call; otherwise it waits for a pass of Execute. The
    // thread is not touched after Sys_Execute, as it may have ended and been recycled by then.
    if (a_now && thread->GetState() == gmThread::RUNNING)
    {
        thread->Sys_Execute();
    }
    return true;
}

// An unknown id is ignored, so callers may pass ids of threads that have ended meanwhile.
void gmMachine::KillThread(int a_id)
{
    if (gmThread* thread = GetThread(a_id))
    {
        Sys_SwitchState(thread, gmThread::KILLED);
    }
}

// Execute does not run threads in the exception list, yet GetNumThreads counts them until they are
// killed. The loop ends because each kill takes the last thread out of the list.
void gmMachine::KillExceptionThreads()
{
    while (m_exceptionThreads.m_last)
    {
        Sys_SwitchState(m_exceptionThreads.m_last, gmThread::KILLED);
    }
}

// Stops early when the callback returns false. The callback should leave thread states alone:
// killing one thread signals its end, which can kill others, including the saved next one.
// KillFamilyThreads gathers ids first for this reason.
void gmMachine::ForEachThread(gmThreadIteratorCallback a_callback, void* a_context)
{
    gmThreadList* lists[] = {&m_runningThreads, &m_blockedThreads, &m_sleepingThreads,
                             &m_exceptionThreads};
    for (gmThreadList* list : lists)
    {
        gmThread* thread = list->m_first;
        while (thread)
        {
            gmThread* next = thread->m_listNext;
            if (!a_callback(thread, a_context))
            {
                return;
            }
            thread = next;
        }
    }
}

void gmMachine::Sys_SignalCreateThread(gmThread* a_thread)
{
    if (s_machineCallback)
    {
        s_machineCallback(this, MC_THREAD_CREATE, a_thread);
    }
}

// Signals are built by placement new in m_fixedSet, so each needs an explicit destructor call
// before its memory goes back. The next pointer is read first for the same reason.
void gmMachine::Sys_RemoveSignals(gmThread* a_thread)
{
    gmSignal* signal = a_thread->m_signals;
    while (signal)
    {
        gmSignal* next = signal->m_nextSignal;
        signal->~gmSignal();
        m_fixedSet.Free(signal);
        signal = next;
    }
    a_thread->m_signals = nullptr;
}

// A block sits in two chains: its thread's own, followed here, and the list of all blocks on the
// same value, from which it is unlinked. When a value loses its last block, its gmBlockList entry
// goes too.
void gmMachine::Sys_RemoveBlocks(gmThread* a_thread)
{
    gmBlock* block = a_thread->m_blocks;
    while (block)
    {
        gmBlock* next = block->m_nextBlock;
        gmBlockList* list = block->m_list;
        if (block->m_prev)
        {
            block->m_prev->m_next = block->m_next;
        }
        else
        {
            list->m_blocks = block->m_next;
        }
        if (block->m_next)
        {
            block->m_next->m_prev = block->m_prev;
        }
        if (list->m_blocks == nullptr)
        {
            gmBlockList** link = &m_blocks[list->GetKey().Hash() % BLOCK_BUCKETS];
            // Needs no null test: Sys_Block linked the entry into the bucket of this same hash.
            while (*link != list)
            {
                link = &(*link)->m_nextInBucket;
            }
            *link = list->m_nextInBucket;
            list->~gmBlockList();
            m_fixedSet.Free(list);
        }
        block->~gmBlock();
        m_fixedSet.Free(block);
        block = next;
    }
    a_thread->m_blocks = nullptr;
}

// Moves a thread between states: drops what the old state held, changes lists, and stores the new
// state last. Switching to the current state does nothing.
void gmMachine::Sys_SwitchState(gmThread* a_thread, int a_state)
{
    const gmThread::State to = (gmThread::State)a_state;
    const gmThread::State from = a_thread->m_state;
    if (from == to)
    {
        return;
    }
    switch (from)
    {
    case gmThread::RUNNING:
        Sys_RemoveSignals(a_thread);
        // Execute is about to continue with this thread, so the pass is moved on to its successor
        // before Remove clears the links.
        if (m_nextThreadValid && m_nextThread == a_thread)
        {
            m_nextThread = a_thread->m_listNext;
        }
        break;
    case gmThread::BLOCKED:
    case gmThread::SYS_PENDING:
        Sys_RemoveSignals(a_thread);
        Sys_RemoveBlocks(a_thread);
        break;
    default:
        break;
    }
    if (a_thread->m_inList)
    {
        a_thread->m_inList->Remove(a_thread);
    }
    switch (to)
    {
    // Woken threads go to the back whatever their priority, which ranks a thread only when it is
    // created.
    case gmThread::RUNNING:
        m_runningThreads.PushBack(a_thread);
        break;
    case gmThread::SLEEPING:
    {
        // ordered by the time left, which stays right when the clock wraps
        const gmint32 left = TimeLeft(a_thread->m_timeStamp, m_time);
        gmThread* before = m_sleepingThreads.m_first;
        // Equal wake times keep their order of arrival. The sorted list lets Execute stop at the
        // first sleeper that is not yet due.
        while (before && TimeLeft(before->m_timeStamp, m_time) <= left)
        {
            before = before->m_listNext;
        }
        m_sleepingThreads.InsertBefore(a_thread, before);
        break;
    }
    case gmThread::BLOCKED:
        m_blockedThreads.PushFront(a_thread);
        break;
    case gmThread::EXCEPTION:
        m_exceptionThreads.PushFront(a_thread);
        break;
    case gmThread::KILLED:
    {
        // Set before the callback and the signal, so that if either leads to another kill of this
        // thread, that call returns at the top.
        a_thread->m_state = gmThread::KILLED;
        if (s_machineCallback)
        {
            s_machineCallback(this, MC_THREAD_DESTROY, a_thread);
        }
        int id = a_thread->m_id;
        // Wakes or ends the threads that blocked on this one. It comes before the unlinking, while
        // the thread can still be found by its id.
        Signal(ThreadDoneValue(id), 0, id);
        gmThread** link = &m_threads[(gmuint32)id % THREAD_BUCKETS];
        while (*link && *link != a_thread)
        {
            link = &(*link)->m_hashNext;
        }
        if (*link)
        {
            *link = a_thread->m_hashNext;
        }
        a_thread->m_hashNext = nullptr;
        LeaveFamily(a_thread);
        a_thread->Sys_Reset(0);
        // The callback or the signal above may have put the thread into a list again, so it is
        // checked once more.
        if (a_thread->m_inList)
        {
            a_thread->m_inList->Remove(a_thread);
        }
        if (m_killedThreads.m_count < MAX_KILLED_THREADS)
        {
            m_killedThreads.PushFront(a_thread);
        }
        else
        {
            // Deletion waits until the end of Execute, because a thread can be killed while its
            // own Sys_Execute is still on the call stack.
            m_deletedThreads.PushBack(a_thread);
        }
        break;
    }
    default:
        break;
    }
    a_thread->m_state = to;
}

gmBlockList* gmMachine::FindBlockList(const gmVariable& a_value) const
{
    for (gmBlockList* list = m_blocks[a_value.Hash() % BLOCK_BUCKETS]; list;
         list = list->m_nextInBucket)
    {
        if (list->GetKey().Compare(a_value) == 0)
        {
            return list;
        }
    }
    return nullptr;
}

// An end-on block kills its thread at once. A plain block is marked as signalled and its thread
// set to SYS_PENDING; the move to the running list is left to Execute.
void gmMachine::ActOnBlock(gmBlock* a_block, int a_srcThreadId)
{
    gmThread* thread = a_block->m_thread;
    if (a_block->m_endOn)
    {
        a_block->m_signalled = true;
        a_block->m_srcThreadId = a_srcThreadId;
        Sys_SwitchState(thread, gmThread::KILLED);
        // The kill may have freed a_block, so nothing may use it from here on.
        return;
    }
    // The first signal decides the value the thread wakes with. Later ones are queued, newest
    // first, and do not mark their block, so Execute finds one marked plain block.
    if (thread->m_state == gmThread::SYS_PENDING)
    {
        gmSignal* signal = new (m_fixedSet.Alloc((int)sizeof(gmSignal))) gmSignal;
        signal->m_srcThreadId = a_srcThreadId;
        signal->m_dstThreadId = thread->m_id;
        signal->m_signal.Set(a_block->m_block.Get());
        signal->m_nextSignal = thread->m_signals;
        thread->m_signals = signal;
        return;
    }
    a_block->m_signalled = true;
    a_block->m_srcThreadId = a_srcThreadId;
    // Set directly so that the thread stays in the blocked list and keeps its blocks, which
    // Execute reads for the wake value.
    thread->m_state = gmThread::SYS_PENDING;
}

// A destination of 0 reaches all blocks on the value; otherwise just that thread's. Returns false
// when nobody was waiting.
bool gmMachine::Signal(const gmVariable& a_value, int a_dstThreadId, int a_srcThreadId)
{
    gmBlockList* list = FindBlockList(a_value);
    if (list == nullptr)
    {
        return false;
    }
    if (a_dstThreadId != 0)
    {
        for (gmBlock* block = list->m_blocks; block; block = block->m_next)
        {
            if (block->m_thread->m_id == a_dstThreadId)
            {
                ActOnBlock(block, a_srcThreadId);
                return true;
            }
        }
        return false;
    }
    // Acting may kill threads, which frees their blocks and possibly this entry: find the
    // entry again after each act and skip the threads already served.
    bool any = false;
    // Counts the blocks to step over. With plain A, end-on B and plain C, A makes it 1; B is then
    // found at index 1 and disappears with its thread, so C has moved to index 1 and is served
    // next.
    int served = 0;
    for (;;)
    {
        list = FindBlockList(a_value);
        if (list == nullptr)
        {
            break;
        }
        gmBlock* block = list->m_blocks;
        for (int i = 0; block && i < served; ++i)
        {
            block = block->m_next;
        }
        if (block == nullptr)
        {
            break;
        }
        any = true;
        bool endOn = block->m_endOn;
        ActOnBlock(block, a_srcThreadId);
        if (!endOn)
        {
            ++served; // its block stays in the list
        }
    }
    return any;
}

// Returns the index of a value whose signal was already queued, -1 when blocks were set and the
// thread has to wait, -2 for a null value, or -3 for a duplicate, which kills the thread. It does
// not switch the thread to BLOCKED itself.
int gmMachine::Sys_Block(gmThread* a_thread, int a_count, const gmVariable* a_values, bool a_endOn)
{
    if (a_thread->m_signals)
    {
        if (a_count < 1)
        {
            if (a_endOn)
            {
                return -1;
            }
            Sys_RemoveSignals(a_thread);
        }
        else if (!a_endOn)
        {
            // Queued signals are used up until one matches. With "c" then "b" queued and the
            // values "a", "b", the "c" is dropped and the "b" returns 1.
            while (gmSignal* signal = a_thread->m_signals)
            {
                gmVariable value = signal->m_signal.Get();
                a_thread->m_signals = signal->m_nextSignal;
                signal->~gmSignal();
                m_fixedSet.Free(signal);
                for (int i = 0; i < a_count; ++i)
                {
                    if (value.Compare(a_values[i]) == 0)
                    {
                        return i;
                    }
                }
            }
        }
        else
        {
            // Unlike the plain case, signals that do not match stay queued.
            gmSignal** link = &a_thread->m_signals;
            while (*link)
            {
                gmVariable value = (*link)->m_signal.Get();
                for (int i = 0; i < a_count; ++i)
                {
                    if (value.Compare(a_values[i]) == 0)
                    {
                        // Unlinked and freed before the kill, which frees whatever is still in the
                        // thread's queue.
                        gmSignal* found = *link;
                        *link = found->m_nextSignal;
                        found->~gmSignal();
                        m_fixedSet.Free(found);
                        Sys_SwitchState(a_thread, gmThread::KILLED);
                        return i;
                    }
                }
                link = &(*link)->m_nextSignal;
            }
        }
    }
    for (int i = 0; i < a_count; ++i)
    {
        const gmVariable value = a_values[i];
        if (value.IsNull())
        {
            return -2;
        }
        // A thread holds at most one block per value, which is why Signal can stop at the first
        // match for a given thread. Equal values within one call are caught too, as the first is
        // already linked.
        for (gmBlock* mine = a_thread->m_blocks; mine; mine = mine->m_nextBlock)
        {
            if (mine->m_block.Get().Compare(value) == 0)
            {
                m_log.LogEntry("block or endon already set for thread");
                Sys_SwitchState(a_thread, gmThread::KILLED);
                return -3;
            }
        }
        gmBlockList* list = FindBlockList(value);
        if (list == nullptr)
        {
            list = new (m_fixedSet.Alloc((int)sizeof(gmBlockList))) gmBlockList;
            list->m_block.Set(value);
            list->m_blocks = nullptr;
            gmBlockList** bucket = &m_blocks[value.Hash() % BLOCK_BUCKETS];
            list->m_nextInBucket = *bucket;
            *bucket = list;
        }
        gmBlock* block = new (m_fixedSet.Alloc((int)sizeof(gmBlock))) gmBlock;
        block->m_signalled = false;
        block->m_srcThreadId = 0;
        block->m_block.Set(value);
        block->m_thread = a_thread;
        block->m_endOn = a_endOn;
        block->m_list = list;
        block->m_prev = nullptr;
        block->m_next = list->m_blocks;
        if (list->m_blocks)
        {
            list->m_blocks->m_prev = block;
        }
        // New blocks go in front, so Signal serves the latest one first.
        list->m_blocks = block;
        block->m_nextBlock = a_thread->m_blocks;
        a_thread->m_blocks = block;
    }
    return -1;
}

// Threads in SYS_PENDING are counted through the blocked list, where they stay until Execute moves
// them.
int gmMachine::GetNumThreads() const
{
    return m_runningThreads.m_count + m_blockedThreads.m_count + m_sleepingThreads.m_count +
           m_exceptionThreads.m_count;
}

// Runs one frame: advances the clock, wakes due sleepers and signalled threads, lets the running
// threads execute, then cleans up. Waking comes first so that woken threads run in this same
// frame. Returns the number of threads left.
int gmMachine::Execute(gmuint32 a_delta)
{
    m_time += a_delta;
    ++m_frameCount;
    while (gmThread* sleeper = m_sleepingThreads.m_first)
    {
        if (TimeLeft(sleeper->m_timeStamp, m_time) > 0)
        {
            break;
        }
        Sys_SwitchState(sleeper, gmThread::RUNNING);
    }
    gmThread* thread = m_blockedThreads.m_first;
    while (thread)
    {
        gmThread* next = thread->m_listNext;
        if (thread->m_state == gmThread::SYS_PENDING)
        {
            for (gmBlock* block = thread->m_blocks; block; block = block->m_nextBlock)
            {
                if (block->m_signalled)
                {
                    if (thread->m_top > 0)
                    {
                        // The value that woke the thread replaces the top of its stack. This must
                        // precede the switch to RUNNING, which frees the blocks.
                        thread->m_stack[thread->m_top - 1] = block->m_block.Get();
                    }
                    break;
                }
            }
            Sys_SwitchState(thread, gmThread::RUNNING);
        }
        thread = next;
    }

    m_nextThreadValid = true;
    thread = m_runningThreads.m_first;
    while (thread)
    {
        // Kept in a member, not a local, so that Sys_SwitchState and CreateThread can correct it
        // while the thread runs. The thread itself may be gone when Sys_Execute returns.
        m_nextThread = thread->m_listNext;
        thread->Sys_Execute();
        thread = m_nextThread;
    }
    m_nextThreadValid = false;
    m_nextThread = nullptr;
    if (m_runawayFamily)
    {
        // the threads of runaway families that were in the middle of a run
        m_runawayFamily = false;
        // Ids are copied first because killing a family's last thread erases its entry from
        // m_families.
        std::vector<int> runaway;
        for (const auto& family : m_families)
        {
            if (family.second.m_runaway)
            {
                runaway.push_back(family.first);
            }
        }
        for (int family : runaway)
        {
            KillFamilyThreads(family, false);
        }
    }
    while (gmThread* dead = m_deletedThreads.m_first)
    {
        m_deletedThreads.Remove(dead);
        delete dead;
    }
    CollectGarbage(false);
    return GetNumThreads();
}

// Killed and deleted threads are left out, so they keep no object alive.
void gmMachine::ScanThreadRoots(gmGarbageCollector* a_gc)
{
    const gmThreadList* lists[] = {&m_runningThreads, &m_blockedThreads, &m_sleepingThreads,
                                   &m_exceptionThreads};
    for (const gmThreadList* list : lists)
    {
        for (gmThread* thread = list->m_first; thread; thread = thread->m_listNext)
        {
            thread->GCScanRoots(this, a_gc);
        }
    }
}

// Includes the killed list, since those objects stay allocated for reuse.
gmuint32 gmMachine::ThreadsSystemMemUsed() const
{
    gmuint32 total = 0;
    const gmThreadList* lists[] = {&m_runningThreads, &m_blockedThreads, &m_sleepingThreads,
                                   &m_killedThreads, &m_exceptionThreads};
    for (const gmThreadList* list : lists)
    {
        for (gmThread* thread = list->m_first; thread; thread = thread->m_listNext)
        {
            total += thread->GetSystemMemUsed();
        }
    }
    return total;
}

// Bypasses Sys_SwitchState, so there is no destroy callback and no signal that a thread ended.
// Must not be called during a run, whose thread would be deleted too.
void gmMachine::DeleteAllThreads()
{
    gmThreadList* lists[] = {&m_runningThreads, &m_blockedThreads,   &m_sleepingThreads,
                             &m_killedThreads,  &m_exceptionThreads, &m_deletedThreads};
    for (gmThreadList* list : lists)
    {
        while (gmThread* thread = list->m_first)
        {
            list->Remove(thread);
            delete thread;
        }
    }
    for (gmThread*& bucket : m_threads)
    {
        bucket = nullptr;
    }
    for (gmBlockList*& bucket : m_blocks)
    {
        bucket = nullptr;
    }
    m_families.clear();
    m_nextThread = nullptr;
    m_nextThreadValid = false;
}

// A thread started inside a run joins the family of the running thread; one started by the
// host begins a family of its own.
void gmMachine::JoinFamily(gmThread* a_thread)
{
    // The family is looked up as well, because it is erased once its last thread has left, even if
    // the run is still going on.
    if (m_run && m_families.count(m_run->m_family) != 0)
    {
        a_thread->m_family = m_run->m_family;
    }
    else
    {
        m_lastFamily = m_lastFamily >= INT_MAX ? 1 : m_lastFamily + 1;
        a_thread->m_family = m_lastFamily;
        m_families[m_lastFamily].m_root = a_thread->GetId();
    }
    ++m_families[a_thread->m_family].m_threads;
}

// A family outlives its root: the entry goes when the count of threads reaches zero.
void gmMachine::LeaveFamily(gmThread* a_thread)
{
    auto family = m_families.find(a_thread->m_family);
    a_thread->m_family = 0;
    if (family != m_families.end() && --family->second.m_threads <= 0)
    {
        m_families.erase(family);
    }
}

gmThread* gmMachine::GetFamilyRoot(const gmThread* a_thread) const
{
    auto family = m_families.find(a_thread->m_family);
    gmThread* root = family == m_families.end() ? nullptr : GetThread(family->second.m_root);
    // The root may have ended and its id gone to a thread of another family, so the family is
    // compared as well.
    return root && root->m_family == a_thread->m_family ? root : nullptr;
}

// Decides whether a running thread may start another. With a limit of 100, a family of 99 may grow
// to 100; the next request is refused and marks the family as runaway, after which all further
// ones are refused. A limit of 0 or less means none.
bool gmMachine::Sys_MayCreateThread(gmThread* a_creator)
{
    auto family = m_families.find(a_creator->m_family);
    if (family == m_families.end())
    {
        return true;
    }
    if (family->second.m_runaway)
    {
        m_log.LogEntry("thread not started: its script is being stopped");
        return false;
    }
    if (m_familyThreadLimit <= 0 || family->second.m_threads < m_familyThreadLimit)
    {
        return true;
    }
    family->second.m_runaway = true;
    m_runawayFamily = true;
    m_log.LogEntry("too many threads: a script and the threads it started may run %d at once",
                   m_familyThreadLimit);
    return false;
}

// Runs nest, so a thread can be in the middle of one without being the innermost; the whole chain
// is searched.
bool gmMachine::IsInARun(const gmThread* a_thread) const
{
    for (const gmThreadRun* run = m_run; run; run = run->m_outer)
    {
        if (run->m_thread == a_thread)
        {
            return true;
        }
    }
    return false;
}

void gmMachine::KillFamilyThreads(int a_family, bool a_skipRunning)
{
    struct Gather
    {
        const gmMachine* m_machine;
        int m_family;
        bool m_skipRunning;
        std::vector<int> m_ids;
    } gather{this, a_family, a_skipRunning, {}};
    ForEachThread(
        [](gmThread* a_thread, void* a_context)
        {
            Gather& g = *static_cast<Gather*>(a_context);
            if (a_thread->m_family == g.m_family &&
                !(g.m_skipRunning && g.m_machine->IsInARun(a_thread)))
            {
                g.m_ids.push_back(a_thread->GetId());
            }
            return true;
        },
        &gather);
    // A kill can end other threads on the list through their end-on blocks; KillThread ignores
    // those ids.
    for (int id : gather.m_ids)
    {
        KillThread(id);
    }
}

// Kills the members that are not in a run. Those that are get killed at the end of Execute, once
// their calls have returned.
void gmMachine::Sys_StopRunawayFamily(int a_family)
{
    auto family = m_families.find(a_family);
    if (family == m_families.end() || !family->second.m_runaway)
    {
        return;
    }
    KillFamilyThreads(a_family, true);
}

// Must be paired with Sys_EndRun in reverse order, and a_run must live until then, as m_run points
// to it. The family is copied because a kill during the run clears the thread's own m_family.
void gmMachine::Sys_BeginRun(gmThreadRun* a_run)
{
    a_run->m_outer = m_run;
    a_run->m_family = a_run->m_thread->m_family;
    m_run = a_run;
    long long budget = m_threadBudget > 0 ? m_threadBudget : LLONG_MAX;
    if (m_familyFrameBudget > 0)
    {
        auto family = m_families.find(a_run->m_family);
        if (family != m_families.end())
        {
            // The family's work is reset on its first run in a new frame, so idle families cost
            // nothing.
            if (family->second.m_frame != m_frameCount)
            {
                family->second.m_frame = m_frameCount;
                family->second.m_work = 0;
            }
            const long long left = m_familyFrameBudget - family->second.m_work;
            // The smaller allowance wins. With a thread budget of 1000 and a family budget of
            // 5000, 4400 already spent leaves 600, and the run is bound by the family; 3000 spent
            // leaves 2000, so the 1000 stands.
            if (left < budget)
            {
                budget = left > 0 ? left : 0;
                a_run->m_familyBound = true;
            }
        }
    }
    a_run->m_budget = budget;
    a_run->m_thread->m_budgetLeft = budget;
    a_run->m_memoryLimitBefore = m_fixedSet.m_memLimit;
    if (m_scriptMemoryLimit > 0)
    {
        m_fixedSet.m_memLimit = m_scriptMemoryLimit;
    }
}

// Restores the outer run and its memory limit even when no family budget is set.
void gmMachine::Sys_EndRun(gmThreadRun* a_run)
{
    m_run = a_run->m_outer;
    m_fixedSet.m_memLimit = a_run->m_memoryLimitBefore;
    if (m_familyFrameBudget <= 0)
    {
        return;
    }
    const long long spent = a_run->m_budget - a_run->m_thread->m_budgetLeft;
    auto family = m_families.find(a_run->m_family);
    // The family may have been erased during the run, so it is looked up again. Work is charged
    // only if the family's count belongs to the current frame.
    if (family != m_families.end() && family->second.m_frame == m_frameCount && spent > 0)
    {
        family->second.m_work += spent;
    }
}

// Must be called before Sys_EndRun, as it reads the innermost run to see which budget ran out. If
// it was the family's, the whole family is marked to be stopped; otherwise just a message is
// logged.
void gmMachine::Sys_LogBudgetSpent()
{
    if (m_run && m_run->m_familyBound)
    {
        auto family = m_families.find(m_run->m_family);
        if (family != m_families.end())
        {
            family->second.m_runaway = true;
            m_runawayFamily = true;
        }
        m_log.LogEntry("thread stopped: a script and the threads it started ran more than %d "
                       "instructions in one frame",
                       m_familyFrameBudget);
        return;
    }
    m_log.LogEntry("thread stopped: more than %d instructions without a yield", m_threadBudget);
}
