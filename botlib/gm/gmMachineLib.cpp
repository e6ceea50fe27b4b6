// The core script library (see gmMachineLib.h).
#include "gmMachineLib.h"

#include "gmCall.h"
#include "gmCompileBridge.h"
#include "gmLibHelpers.h"
#include "gmMachineLibs.h"
#include "gmThread.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <string>
#include <vector>

// Hook that runs a module's file for import. It takes the calling thread, the lowercased module
// name and the module's table, and answers 0 for success. While it is null, importing a module
// that is not yet loaded raises an exception.
gmImportExecuteFileFunction gmImportExecuteFile = nullptr;

namespace
{
// Holds GM_NULL until gmMachineLib creates the type. StateOf recognises a state record by this id,
// and NewStateObject stamps it on new ones.
gmType s_gmStateUserType = GM_NULL;

// The state record lives in the fixed-size set, whose blocks are only 4-byte aligned: the
// three function pointers are kept as bytes.
struct gmStateUserType
{
    enum
    {
        LAST = 0,
        CURRENT = 1,
        EXIT = 2
    };
    unsigned char m_bytes[3 * sizeof(gmptr)];

    // Reads one slot by byte offset, so EXIT comes from 2 * sizeof(gmptr). An empty slot gives
    // null, which callers test for.
    gmFunctionObject* Get(int a_which) const
    {
        return gmRefToPtr<gmFunctionObject>(gmLoad<gmptr>(m_bytes + a_which * sizeof(gmptr)));
    }
    // Plain store without a write barrier. It suits a record fresh from the allocator, where the
    // old bytes are not a function reference yet; a record already in use goes through Replace.
    void Set(int a_which, gmFunctionObject* a_function)
    {
        gmStore<gmptr>(m_bytes + a_which * sizeof(gmptr), gmPtrToRef(a_function));
    }
    // A store into a live record: the function it drops passes the write barrier, as a
    // table's overwritten value does (a script may hold it elsewhere by now).
    void Replace(gmMachine* a_machine, int a_which, gmFunctionObject* a_function)
    {
        // The old function must reach the barrier before Set overwrites the only copy of it in
        // this record. An empty slot has nothing to report.
        if (gmFunctionObject* old = Get(a_which))
        {
            a_machine->WriteBarrier(gmVariable(old));
        }
        Set(a_which, a_function);
    }
};

gmLog& Log(gmThread* a_thread)
{
    return a_thread->GetMachine()->GetLog();
}

// Grays whichever of the last, current and exit functions are set, so they live as long as the
// state object does. A record already released is skipped, and the trace finishes in one step.
bool gmGCTraceStateUserType(gmMachine*, gmUserObject* a_object, gmGarbageCollector* a_gc, const int,
                            int& a_workDone)
{
    if (const gmStateUserType* state = static_cast<const gmStateUserType*>(a_object->m_user))
    {
        for (int which = 0; which < 3; ++which)
        {
            if (gmFunctionObject* function = state->Get(which))
            {
                a_gc->GrayObject(function);
            }
        }
    }
    a_workDone += 4;
    return true;
}

void gmGCDestructStateUserType(gmMachine* a_machine, gmUserObject* a_object)
{
    // The record goes back to the fixed set that NewStateObject took it from. Its functions are
    // not freed here, because they belong to the collector.
    if (a_object->m_user)
    {
        a_machine->GetFixedSet().Free(a_object->m_user);
        a_object->m_user = nullptr;
    }
}

// The state record of a thread, from its slot 0, or null.
gmStateUserType* StateOf(gmThread* a_thread)
{
    // A thread started normally has its this value in slot 0, and only RestartInState puts a state
    // object there. The type check therefore tells a thread that has entered a state from one that
    // has not.
    if (a_thread->GetIntTop() < 1)
    {
        return nullptr;
    }
    return static_cast<gmStateUserType*>(a_thread->GetBottom()[0].GetUserSafe(s_gmStateUserType));
}

// Collects a native's arguments from a_first on.
std::vector<gmVariable> ParamsFrom(gmThread* a_thread, int a_first)
{
    std::vector<gmVariable> params;
    for (int i = a_first; i < a_thread->GetNumParams(); ++i)
    {
        params.push_back(a_thread->Param(i));
    }
    return params;
}

// -- version and types --------------------------------------------------------------------

int gmfVersion(gmThread* a_thread)
{
    a_thread->PushNewString("1.26");
    return GM_OK;
}

// Called without an argument it pushes nothing and still succeeds.
int gmfTypeId(gmThread* a_thread)
{
    if (a_thread->GetNumParams() > 0)
    {
        a_thread->PushInt(a_thread->ParamType(0));
    }
    return GM_OK;
}

int gmfTypeName(gmThread* a_thread)
{
    if (a_thread->GetNumParams() > 0)
    {
        a_thread->PushNewString(a_thread->GetMachine()->GetTypeName(a_thread->ParamType(0)));
    }
    return GM_OK;
}

// Pushes 1 if the operator was installed, else 0. An unknown operator name or an invalid type id
// gives 0 and not an exception, so a script has to look at the result.
int gmfTypeRegisterOperator(gmThread* a_thread)
{
    GM_CHECK_NUM_PARAMS(3);
    GM_CHECK_INT_PARAM(typeInt, 0);
    gmType type = (gmType)typeInt;
    GM_CHECK_STRING_PARAM(name, 1);
    GM_CHECK_FUNCTION_PARAM(function, 2);
    gmOperator op = gmGetOperator(name);
    int installed = 0;
    if (op != O_MAXOPERATORS && a_thread->GetMachine()->IsValidType(type))
    {
        installed = a_thread->GetMachine()->RegisterTypeOperator(type, op, function) ? 1 : 0;
    }
    a_thread->PushInt(installed);
    return GM_OK;
}

int gmfTypeRegisterVariable(gmThread* a_thread)
{
    GM_CHECK_NUM_PARAMS(3);
    GM_CHECK_INT_PARAM(typeInt, 0);
    gmType type = (gmType)typeInt;
    GM_CHECK_STRING_PARAM(name, 1);
    // An invalid type id is passed over in silence: no exception, and no result pushed.
    if (a_thread->GetMachine()->IsValidType(type))
    {
        a_thread->GetMachine()->RegisterTypeVariable(type, name, a_thread->Param(2));
    }
    return GM_OK;
}

// -- collector and memory -----------------------------------------------------------------

int gmfSysCollectGarbage(gmThread* a_thread)
{
    if (!gmCheckOptionalParam(a_thread, 0, GM_INT))
    {
        return GM_EXCEPTION;
    }
    // Without an argument the collection is not forced.
    bool force = a_thread->ParamInt(0, 0) != 0;
    a_thread->PushInt(a_thread->GetMachine()->CollectGarbage(force) ? 1 : 0);
    return GM_OK;
}

int gmfSysGetMemoryUsage(gmThread* a_thread)
{
    a_thread->PushInt(a_thread->GetMachine()->GetCurrentMemoryUsage());
    return GM_OK;
}

int gmfSysSetDesiredMemoryUsageHard(gmThread* a_thread)
{
    GM_CHECK_NUM_PARAMS(1);
    GM_CHECK_INT_PARAM(bytes, 0);
    a_thread->GetMachine()->SetDesiredByteMemoryUsageHard(bytes);
    return GM_OK;
}

int gmfSysSetDesiredMemoryUsageSoft(gmThread* a_thread)
{
    GM_CHECK_NUM_PARAMS(1);
    GM_CHECK_INT_PARAM(bytes, 0);
    a_thread->GetMachine()->SetDesiredByteMemoryUsageSoft(bytes);
    return GM_OK;
}

int gmfSysGetDesiredMemoryUsageHard(gmThread* a_thread)
{
    a_thread->PushInt(a_thread->GetMachine()->GetDesiredByteMemoryUsageHard());
    return GM_OK;
}

int gmfSysGetDesiredMemoryUsageSoft(gmThread* a_thread)
{
    a_thread->PushInt(a_thread->GetMachine()->GetDesiredByteMemoryUsageSoft());
    return GM_OK;
}

int gmfSysSetDesiredMemoryUsageAuto(gmThread* a_thread)
{
    GM_CHECK_NUM_PARAMS(1);
    GM_CHECK_INT_PARAM(on, 0);
    a_thread->GetMachine()->SetAutoMemoryUsage(on != 0);
    return GM_OK;
}

int gmfSysGetStatsGCNumFullCollects(gmThread* a_thread)
{
    a_thread->PushInt(a_thread->GetMachine()->GetStatsGCNumFullCollects());
    return GM_OK;
}

int gmfSysGetStatsGCNumIncCollects(gmThread* a_thread)
{
    a_thread->PushInt(a_thread->GetMachine()->GetStatsGCNumIncCollects());
    return GM_OK;
}

int gmfSysGetStatsGCNumWarnings(gmThread* a_thread)
{
    a_thread->PushInt(a_thread->GetMachine()->GetStatsGCNumWarnings());
    return GM_OK;
}

int gmfSysIsGCRunning(gmThread* a_thread)
{
    a_thread->PushInt(a_thread->GetMachine()->IsGCRunning() ? 1 : 0);
    return GM_OK;
}

int gmfSysTime(gmThread* a_thread)
{
    // the 32-bit clock read as an int wraps: differences of two readings stay right
    a_thread->PushInt((int)a_thread->GetMachine()->GetTime());
    return GM_OK;
}

// -- scripts as strings, globals ----------------------------------------------------------

int gmfDoString(gmThread* a_thread)
{
    GM_CHECK_NUM_PARAMS(1);
    GM_CHECK_STRING_PARAM(script, 0);
    bool now = true;
    // A null flag counts as absent, so a script can pass this as the third argument and keep the
    // default of running at once.
    if (a_thread->GetNumParams() > 1 && !a_thread->Param(1).IsNull())
    {
        GM_CHECK_INT_PARAM(nowInt, 1);
        now = nowInt != 0;
    }
    gmVariable self = a_thread->Param(2);
    int id = 0;
    if (gmLibExecuteString(a_thread->GetMachine(), script, &id, now, self) != 0)
    {
        return GM_EXCEPTION;
    }
    a_thread->PushInt(id);
    return GM_OK;
}

int gmfGlobals(gmThread* a_thread)
{
    a_thread->PushTable(a_thread->GetMachine()->GetGlobals());
    return GM_OK;
}

// -- threads ------------------------------------------------------------------------------

int gmfThreadTime(gmThread* a_thread)
{
    a_thread->PushInt((int)a_thread->GetThreadTime());
    return GM_OK;
}

int gmfThreadId(gmThread* a_thread)
{
    a_thread->PushInt(a_thread->GetId());
    return GM_OK;
}

// State carried through ForEachThread by CollectThreadId: the table being filled and the next
// index to use.
struct ThreadIdsContext
{
    gmMachine* m_machine;
    gmTableObject* m_table;
    int m_index;
};

bool CollectThreadId(gmThread* a_thread, void* a_context)
{
    ThreadIdsContext* context = static_cast<ThreadIdsContext*>(a_context);
    // Keys run from 0 without gaps, so three threads fill keys 0, 1 and 2 in the order the machine
    // walks them.
    context->m_table->Set(context->m_machine, context->m_index++, gmVariable(a_thread->GetId()));
    return true;
}

int gmfThreadAllIds(gmThread* a_thread)
{
    gmMachine* machine = a_thread->GetMachine();
    // The new table is held only by a C++ local until PushTable, where the collector can't see it.
    // Collection has to stay off while Set may allocate.
    DisableGCInScope gcOff(machine);
    ThreadIdsContext context{machine, machine->AllocTableObject(), 0};
    machine->ForEachThread(CollectThreadId, &context);
    a_thread->PushTable(context.m_table);
    return GM_OK;
}

int gmfThreadKill(gmThread* a_thread)
{
    if (!gmCheckOptionalParam(a_thread, 0, GM_INT))
    {
        return GM_EXCEPTION;
    }
    int id = a_thread->ParamInt(0, 0);
    // A missing id reads as 0 and means the caller. The calling thread is still executing this
    // native, so it is ended through the return code and not by KillThread.
    if (id == 0 || id == a_thread->GetId())
    {
        return GM_SYS_KILL;
    }
    a_thread->GetMachine()->KillThread(id);
    return GM_OK;
}

// What CollectKillable needs: the thread to leave out and the ids gathered so far.
struct KillAllContext
{
    gmThread* m_caller;
    std::vector<int> m_ids;
};

bool CollectKillable(gmThread* a_thread, void* a_context)
{
    KillAllContext* context = static_cast<KillAllContext*>(a_context);
    gmThread::State state = a_thread->GetState();
    // The caller is left out because it is running this native; gmfThreadKillAll settles its fate
    // at the end. Threads in states other than these three are not collected.
    if (a_thread != context->m_caller &&
        (state == gmThread::RUNNING || state == gmThread::SLEEPING || state == gmThread::BLOCKED))
    {
        context->m_ids.push_back(a_thread->GetId());
    }
    return true;
}

int gmfThreadKillAll(gmThread* a_thread)
{
    if (!gmCheckOptionalParam(a_thread, 0, GM_INT))
    {
        return GM_EXCEPTION;
    }
    // Gather first: killing moves threads between the lists being walked.
    KillAllContext context{a_thread, {}};
    a_thread->GetMachine()->ForEachThread(CollectKillable, &context);
    // Ids are kept and not thread pointers, so a thread that has gone since the walk is never
    // reached through a stale pointer.
    for (int id : context.m_ids)
    {
        a_thread->GetMachine()->KillThread(id);
    }
    // A nonzero argument makes the caller die too, last and by return code, after the other
    // threads have been dealt with.
    return a_thread->ParamInt(0, 0) != 0 ? GM_SYS_KILL : GM_OK;
}

// Starts a function on a new thread, passing on the remaining arguments and the caller's own this.
// The id is pushed even when the new thread is already finished.
int gmfThread(gmThread* a_thread)
{
    GM_CHECK_NUM_PARAMS(1);
    GM_CHECK_FUNCTION_PARAM(function, 0);
    gmMachine* machine = a_thread->GetMachine();
    // The machine may refuse another thread; this is asked before one is created, so a refusal
    // leaves nothing to undo.
    if (!machine->Sys_MayCreateThread(a_thread))
    {
        return GM_EXCEPTION;
    }
    int id = 0;
    gmThread* thread = machine->CreateThread(&id, 0);
    int numArgs = a_thread->GetNumParams() - 1;
    // Room for the arguments plus this and the function. A call with a function and two values has
    // numArgs 2 and reserves 4 slots.
    thread->Touch(numArgs + 2);
    thread->Push(*a_thread->GetThis());
    thread->PushFunction(function);
    for (int i = 0; i < numArgs; ++i)
    {
        thread->Push(a_thread->Param(i + 1));
    }
    // The frame is built over what was just pushed: this, function, arguments. numArgs must match
    // the number of values pushed after the function.
    gmThread::State state = thread->PushStackFrame(numArgs);
    if (state != gmThread::RUNNING && thread->GetState() != gmThread::KILLED)
    {
        // A native entered this way has already run; nothing is left to schedule.
        machine->Sys_SwitchState(thread, gmThread::KILLED);
    }
    a_thread->PushInt(id);
    return GM_OK;
}

// The work is in the return code: the machine suspends the thread when the native returns.
int gmfYield(gmThread*)
{
    return GM_SYS_YIELD;
}

int gmfExit(gmThread*)
{
    return GM_SYS_KILL;
}

// Passes for references and for values whose bits are not all zero. Null, int 0, float 0.0 and a
// missing argument fail, which logs the second argument or a default text and raises an exception.
int gmfAssert(gmThread* a_thread)
{
    if (!gmCheckOptionalParam(a_thread, 1, GM_STRING))
    {
        return GM_EXCEPTION;
    }
    if (a_thread->GetNumParams() > 0)
    {
        const gmVariable& value = a_thread->Param(0);
        gmuint32 payload;
        // Looking at the raw bits tests int and float alike, since 0 and 0.0 are both all zero
        // bits. References pass whatever their bits are.
        std::memcpy(&payload, &value.m_value, sizeof(payload));
        if (!value.IsNull() && (payload != 0 || value.IsReference()))
        {
            return GM_OK;
        }
    }
    Log(a_thread).LogEntry("%s", a_thread->ParamString(1, "assert failed"));
    return GM_EXCEPTION;
}

int gmfAbort(gmThread* a_thread)
{
    if (!gmCheckOptionalParam(a_thread, 0, GM_STRING))
    {
        return GM_EXCEPTION;
    }
    // The script's text is passed as an argument to "%s" and not as the format, so percent signs
    // in it are printed as they stand.
    Log(a_thread).LogEntry("%s", a_thread->ParamString(0, "thread aborted"));
    return GM_EXCEPTION;
}

// Calls the function through gmCall with a null this and, if given, the table as its one
// parameter. Only an EXCEPTION state at the end counts as a failed test; the value the function
// returns is not looked at.
int gmfUnitTest(gmThread* a_thread)
{
    GM_CHECK_NUM_PARAMS(1);
    GM_CHECK_FUNCTION_PARAM(function, 0);
    if (!gmCheckOptionalParam(a_thread, 1, GM_TABLE))
    {
        return GM_EXCEPTION;
    }
    gmCall call;
    if (!call.BeginFunction(a_thread->GetMachine(), function, gmVariable::s_null, false, 0))
    {
        return GM_OK;
    }
    if (gmTableObject* table = a_thread->ParamTable(1))
    {
        call.AddParamTable(table);
    }
    if (call.End() == gmThread::EXCEPTION)
    {
        const char* name = function->GetDebugName();
        // A function may have no debug name or an empty one; both are logged as <unknown>.
        Log(a_thread).LogEntry("Unit Test %s failed", (name && name[0]) ? name : "<unknown>");
        return GM_EXCEPTION;
    }
    return GM_OK;
}

// Wake time: machine time plus the sleep, wrapping with the 32-bit clock. A sleep is held to
// 2^31 - 1 ms, the longest a wake time can lie ahead of the clock and still be told from a
// past one; negative and non-numeric times are 0.
int gmfSleep(gmThread* a_thread)
{
    const long long longest = 0x7fffffffLL;
    long long ms = 0;
    const gmVariable& seconds = a_thread->Param(0);
    if (seconds.IsInt())
    {
        // Widened before multiplying: 3000000 seconds is 3000000000 ms, which overflows an int but
        // is held to 2147483647 further down.
        ms = (long long)seconds.GetInt() * 1000;
    }
    else if (seconds.IsFloat())
    {
        const double scaled = std::floor((double)seconds.GetFloat() * 1000.0);
        // The test is written as a negation so that NaN, which compares false with everything,
        // also becomes 0. The upper limit is checked as a double, because casting an out-of-range
        // value to an integer is undefined. As an example, 1.5 seconds gives 1500.
        ms = !(scaled > 0.0) ? 0 : scaled > (double)longest ? longest : (long long)scaled;
    }
    ms = ms < 0 ? 0 : ms > longest ? longest : ms;
    // Unsigned addition wraps as the clock does: at time 4294967000, a sleep of 1000 ms gives a
    // wake time of 704.
    a_thread->Sys_SetTimeStamp(a_thread->GetMachine()->GetTime() + (gmuint32)ms);
    // The stamp has to be set before this code is returned, since the machine puts the thread to
    // sleep on it.
    return GM_SYS_SLEEP;
}

int gmfSignal(gmThread* a_thread)
{
    GM_CHECK_NUM_PARAMS(1);
    if (!gmCheckOptionalParam(a_thread, 1, GM_INT))
    {
        return GM_EXCEPTION;
    }
    // Passes the value, the optional thread id (0 if not given) and the sender's own id.
    a_thread->GetMachine()->Signal(a_thread->Param(0), a_thread->ParamInt(1, 0), a_thread->GetId());
    return GM_OK;
}

// Waits for one of the given values. Sys_Block answers with the index of a value that is already
// signalled, -1 when the thread has to wait, -2 for a null among the values, and another negative
// number when the thread was killed.
int gmfBlock(gmThread* a_thread)
{
    GM_CHECK_NUM_PARAMS(1);
    int count = a_thread->GetNumParams();
    std::vector<gmVariable> values = ParamsFrom(a_thread, 0);
    int result = a_thread->GetMachine()->Sys_Block(a_thread, count, values.data(), false);
    if (result >= 0)
    {
        // The signal was already there, so the thread does not wait. The matching value becomes
        // the result: with index 1, block("a", "b") returns "b".
        a_thread->Push(values[result]);
        return GM_OK;
    }
    if (result == -1)
    {
        return GM_SYS_BLOCK;
    }
    if (result == -2)
    {
        Log(a_thread).LogEntry("cannot block on null");
        return GM_EXCEPTION;
    }
    // The machine has killed the thread: it must not run on.
    return GM_SYS_KILL;
}

// Waits for another thread by blocking on a value made from its id. It returns at once for the
// caller's own id, for an unknown or killed thread, and also for one that is sleeping or blocked,
// so in practice it waits on a running thread.
int gmfThreadSync(gmThread* a_thread)
{
    GM_CHECK_NUM_PARAMS(1);
    GM_CHECK_INT_PARAM(id, 0);
    gmMachine* machine = a_thread->GetMachine();
    gmThread* other = machine->GetThread(id);
    if (id == a_thread->GetId() || other == nullptr || other->GetState() == gmThread::KILLED ||
        other->GetState() == gmThread::SLEEPING || other->GetState() == gmThread::BLOCKED)
    {
        return GM_OK;
    }
    gmVariable done = gmMachine::ThreadDoneValue(id);
    int result = machine->Sys_Block(a_thread, 1, &done, false);
    if (result == -1)
    {
        return GM_SYS_BLOCK;
    }
    // The call did not block. Either the value was already signalled and the thread goes on, or
    // the machine killed the thread, which must then not run on.
    return a_thread->GetState() == gmThread::KILLED ? GM_SYS_KILL : GM_OK;
}

// Shares Sys_Block with gmfBlock, but the last argument is true and the answers are read
// differently. Here -1 is the normal case: the values are registered and the thread keeps running.
// An index of 0 or more means a value was already signalled, so the thread ends now.
int gmfEndOn(gmThread* a_thread)
{
    GM_CHECK_NUM_PARAMS(1);
    int count = a_thread->GetNumParams();
    std::vector<gmVariable> values = ParamsFrom(a_thread, 0);
    int result = a_thread->GetMachine()->Sys_Block(a_thread, count, values.data(), true);
    if (result == -1)
    {
        return GM_OK;
    }
    if (result == -2)
    {
        Log(a_thread).LogEntry("cannot block on null");
        return GM_EXCEPTION;
    }
    return GM_SYS_KILL;
}

// -- state functions ----------------------------------------------------------------------

gmUserObject* NewStateObject(gmMachine* a_machine, gmFunctionObject* a_current)
{
    gmStateUserType* state =
        static_cast<gmStateUserType*>(a_machine->GetFixedSet().Alloc((int)sizeof(gmStateUserType)));
    // Set and not Replace: the fresh block holds no earlier functions, and its bytes must not be
    // read as references.
    state->Set(gmStateUserType::LAST, nullptr);
    state->Set(gmStateUserType::CURRENT, a_current);
    state->Set(gmStateUserType::EXIT, nullptr);
    return a_machine->AllocUserObject(state, s_gmStateUserType);
}

// Runs the exit function of a state, if any, then records the change of state.
void LeaveState(gmMachine* a_machine, gmStateUserType* a_state, const gmVariable& a_this,
                gmFunctionObject* a_next)
{
    // The exit function runs before the record changes, so during it the thread being left still
    // reports the old state as current. It gets a thread of its own and is started here directly,
    // not left to the scheduler.
    if (gmFunctionObject* exitFunction = a_state->Get(gmStateUserType::EXIT))
    {
        if (gmThread* exitThread = a_machine->CreateThread(a_this, gmVariable(exitFunction)))
        {
            exitThread->Sys_Execute();
        }
    }
    // CURRENT has to be copied to LAST before it is overwritten. Going from A to B leaves LAST as
    // A and CURRENT as B.
    a_state->Replace(a_machine, gmStateUserType::LAST, a_state->Get(gmStateUserType::CURRENT));
    a_state->Replace(a_machine, gmStateUserType::CURRENT, a_next);
    // An exit function belongs to one state; the new state has to set its own.
    a_state->Replace(a_machine, gmStateUserType::EXIT, nullptr);
}

// Resets a thread to start over in a state function: state object, this, function, args.
void RestartInState(gmThread* a_thread, const gmVariable& a_stateObject, const gmVariable& a_this,
                    gmFunctionObject* a_function, const std::vector<gmVariable>& a_args)
{
    // The id is handed back to the reset and m_user is restored after it, so the thread keeps its
    // identity for scripts and host across a change of state.
    int user = a_thread->m_user;
    a_thread->Sys_Reset(a_thread->GetId());
    a_thread->m_user = user;
    a_thread->Sys_SetStartTime(a_thread->GetMachine()->GetTime());
    // Three slots for the state object, this and the function, plus the arguments: two arguments
    // reserve 5.
    a_thread->Touch((int)a_args.size() + 3);
    a_thread->Push(a_stateObject);
    a_thread->Push(a_this);
    a_thread->PushFunction(a_function);
    for (const gmVariable& arg : a_args)
    {
        a_thread->Push(arg);
    }
}

// Gives the state object for the coming restart. A thread already in a state keeps its object and
// has the record updated, which may run the exit function. Otherwise a new one is made, and the
// function the thread was running before is not recorded as its last state.
gmVariable EnterState(gmThread* a_thread, gmFunctionObject* a_function, const gmVariable& a_this)
{
    gmMachine* machine = a_thread->GetMachine();
    if (gmStateUserType* state = StateOf(a_thread))
    {
        // Copied before LeaveState, because the exit function is script code and may do something
        // to this thread's stack.
        gmVariable stateObject = a_thread->GetBottom()[0];
        LeaveState(machine, state, a_this, a_function);
        return stateObject;
    }
    return gmVariable(NewStateObject(machine, a_function));
}

int gmfStateSet(gmThread* a_thread)
{
    GM_CHECK_NUM_PARAMS(1);
    GM_CHECK_FUNCTION_PARAM(function, 0);
    gmMachine* machine = a_thread->GetMachine();
    // From the reset until the state object is pushed again, only C++ locals hold it, along with
    // this and the arguments. A collection in between could free them.
    DisableGCInScope gcOff(machine);
    // Taken by value: GetThis points into the stack that RestartInState is about to reset.
    gmVariable self = *a_thread->GetThis();
    std::vector<gmVariable> args = ParamsFrom(a_thread, 1);
    gmVariable stateObject = EnterState(a_thread, function, self);
    RestartInState(a_thread, stateObject, self, function, args);
    return GM_SYS_STATE;
}

int gmfStateSetOnThread(gmThread* a_thread)
{
    GM_CHECK_NUM_PARAMS(2);
    GM_CHECK_INT_PARAM(id, 0);
    GM_CHECK_FUNCTION_PARAM(function, 1);
    // The reset below must not be done to a thread that is executing this very native. A thread
    // changes its own state through gmfStateSet, which hands over to the machine by return code.
    if (id == a_thread->GetId())
    {
        Log(a_thread).LogEntry("use setstate() on own thread");
        return GM_EXCEPTION;
    }
    gmMachine* machine = a_thread->GetMachine();
    gmThread* target = machine->GetThread(id);
    if (target == nullptr || target->GetState() == gmThread::KILLED)
    {
        return GM_OK;
    }
    DisableGCInScope gcOff(machine);
    // The this value and the function sit in the two slots below a frame's base. A base under 2
    // means there is no such frame, so null is used.
    gmVariable self = target->GetIntBase() >= 2 ? *target->GetThis() : gmVariable::s_null;
    std::vector<gmVariable> args = ParamsFrom(a_thread, 2);
    gmVariable stateObject = EnterState(target, function, self);
    // The thread is looked up again by id and compared with the pointer, since the id may by now
    // belong to no thread or to another one.
    if (machine->GetThread(id) != target || target->GetState() == gmThread::KILLED)
    {
        return GM_OK; // the exit function ended the target
    }
    RestartInState(target, stateObject, self, function, args);
    gmThread::State state = target->PushStackFrame((int)args.size());
    // The target may have been sleeping or blocked, so it is put among the running threads
    // explicitly. If no script frame was entered, nothing is left to run and the thread is killed.
    if (state == gmThread::RUNNING)
    {
        machine->Sys_SwitchState(target, gmThread::RUNNING);
    }
    else if (target->GetState() != gmThread::KILLED)
    {
        machine->Sys_SwitchState(target, gmThread::KILLED);
    }
    return GM_OK;
}

// Shared by stateGet and stateGetLast, with the caller as the default thread. Nothing is pushed
// when the thread is unknown or killed, has not entered a state, or has that slot empty; none of
// these is an exception.
int StateQuery(gmThread* a_thread, int a_which)
{
    gmThread* thread = a_thread;
    if (a_thread->GetNumParams() > 0)
    {
        GM_CHECK_INT_PARAM(id, 0);
        thread = a_thread->GetMachine()->GetThread(id);
    }
    if (thread && thread->GetState() != gmThread::KILLED)
    {
        if (gmStateUserType* state = StateOf(thread))
        {
            if (gmFunctionObject* function = state->Get(a_which))
            {
                a_thread->PushFunction(function);
            }
        }
    }
    return GM_OK;
}

int gmfStateGet(gmThread* a_thread)
{
    return StateQuery(a_thread, gmStateUserType::CURRENT);
}

int gmfStateGetLast(gmThread* a_thread)
{
    return StateQuery(a_thread, gmStateUserType::LAST);
}

int gmfStateSetExitFunction(gmThread* a_thread)
{
    GM_CHECK_NUM_PARAMS(1);
    GM_CHECK_FUNCTION_PARAM(function, 0);
    // A thread that has not entered a state has no record to store into, and the call then does
    // nothing. LeaveState runs the stored function at the next change of state.
    if (gmStateUserType* state = StateOf(a_thread))
    {
        state->Replace(a_thread->GetMachine(), gmStateUserType::EXIT, function);
    }
    return GM_OK;
}

// -- tables -------------------------------------------------------------------------------

int gmfTableCount(gmThread* a_thread)
{
    GM_CHECK_NUM_PARAMS(1);
    GM_CHECK_TABLE_PARAM(table, 0);
    a_thread->PushInt(table->Count());
    return GM_OK;
}

int gmfTableClear(gmThread* a_thread)
{
    GM_CHECK_NUM_PARAMS(1);
    GM_CHECK_TABLE_PARAM(table, 0);
    // Empties the table in place, so everyone holding it sees it empty.
    table->RemoveAndDeleteAll(a_thread->GetMachine());
    return GM_OK;
}

int gmfTableDuplicate(gmThread* a_thread)
{
    GM_CHECK_NUM_PARAMS(1);
    GM_CHECK_TABLE_PARAM(table, 0);
    a_thread->PushTable(table->Duplicate(a_thread->GetMachine()));
    return GM_OK;
}

int gmfTableCopyTo(gmThread* a_thread)
{
    GM_CHECK_NUM_PARAMS(2);
    GM_CHECK_TABLE_PARAM(source, 0);
    GM_CHECK_TABLE_PARAM(destination, 1);
    // The source comes first in the script call; its entries go into the second table.
    source->CopyTo(a_thread->GetMachine(), destination);
    return GM_OK;
}

// Picks a node by counting along the iteration and returns a new table with its key and value. An
// empty table yields no result.
int gmfTableRandom(gmThread* a_thread)
{
    GM_CHECK_NUM_PARAMS(1);
    GM_CHECK_TABLE_PARAM(table, 0);
    gmMachine* machine = a_thread->GetMachine();
    DisableGCInScope gcOff(machine);
    int count = table->Count();
    // The zero case avoids a division by zero and still draws a number, so the random sequence
    // advances once per call either way. With 5 entries and a draw of 13, pick is 3, the fourth
    // node.
    int pick = count > 0 ? std::rand() % count : std::rand();
    gmTableIterator it;
    int index = 0;
    for (gmTableNode* node = table->GetFirst(it); node; node = table->GetNext(it), ++index)
    {
        if (index == pick)
        {
            gmTableObject* entry = machine->AllocTableObject();
            entry->Set(machine, "key", node->GetKey());
            entry->Set(machine, "value", node->GetValue());
            a_thread->PushTable(entry);
            break;
        }
    }
    return GM_OK;
}

// The comparator is null when the script gave none, and SortLess then compares text.
struct SortContext
{
    gmMachine* m_machine;
    gmFunctionObject* m_comparator;
};

bool SortLess(const SortContext& a_context, const gmVariable& a_a, const gmVariable& a_b)
{
    if (a_context.m_comparator == nullptr)
    {
        char bufferA[256];
        char bufferB[256];
        // Values are compared as text, numbers included, so 10 sorts before 9. Each side needs its
        // own buffer, as both strings are in use at once.
        return std::strcmp(a_a.AsString(a_context.m_machine, bufferA, 256),
                           a_b.AsString(a_context.m_machine, bufferB, 256)) < 0;
    }
    gmCall call;
    if (!call.BeginFunction(a_context.m_machine, a_context.m_comparator, gmVariable::s_null, false,
                            0))
    {
        return false;
    }
    call.AddParam(a_a);
    call.AddParam(a_b);
    call.End();
    int result = 0;
    // The comparator follows the strcmp manner: a negative int means the first comes before the
    // second. Any other answer, including a missing or non-int one, counts as not less.
    return call.GetReturnedInt(result) && result < 0;
}

// Heap sort: unstable like the sort scripts expect, and bounded whatever the comparator
// answers (a script comparator need not be consistent).
void SiftDown(const SortContext& a_context, std::vector<gmVariable>& a_items, size_t a_root,
              size_t a_count)
{
    // a_root moves strictly down the heap on each pass, so the loop ends after at most the height
    // of the heap, whatever the comparator says.
    for (;;)
    {
        size_t child = a_root * 2 + 1;
        if (child >= a_count)
        {
            return;
        }
        // Takes the larger child, so that after the swap the parent is not less than either one.
        if (child + 1 < a_count && SortLess(a_context, a_items[child], a_items[child + 1]))
        {
            ++child;
        }
        if (!SortLess(a_context, a_items[a_root], a_items[child]))
        {
            return;
        }
        std::swap(a_items[a_root], a_items[child]);
        a_root = child;
    }
}

// The first loop builds a heap with the largest value at index 0. The second moves that value
// behind the shrinking heap and repairs the rest, which gives ascending order. Empty and
// single-item lists pass through untouched.
void SortValues(const SortContext& a_context, std::vector<gmVariable>& a_items)
{
    size_t count = a_items.size();
    // Starts at the last item that has a child and counts down to 0; the test before the decrement
    // keeps the unsigned index from wrapping. With 5 items it visits 1 and then 0.
    for (size_t i = count / 2; i-- > 0;)
    {
        SiftDown(a_context, a_items, i, count);
    }
    for (size_t end = count; end > 1; --end)
    {
        std::swap(a_items[0], a_items[end - 1]);
        SiftDown(a_context, a_items, 0, end - 1);
    }
}

// Returns a new table with the sorted keys or values under 0, 1, 2 and so on; the table passed in
// is not reordered. Only the chosen half of each entry is kept, so sorting by key drops the
// values.
int gmfTableSort(gmThread* a_thread)
{
    GM_CHECK_NUM_PARAMS(1);
    GM_CHECK_TABLE_PARAM(table, 0);
    if (!gmCheckOptionalParam(a_thread, 1, GM_STRING))
    {
        return GM_EXCEPTION;
    }
    const char* by = a_thread->ParamString(1, "value");
    // The word is matched without regard to case, and sorting by value is the default.
    bool byKey = strcasecmp(by, "key") == 0;
    if (!byKey && strcasecmp(by, "value") != 0)
    {
        Log(a_thread).LogEntry("expected 'key' or 'value' as param 1");
        return GM_EXCEPTION;
    }
    if (!gmCheckOptionalParam(a_thread, 2, GM_FUNCTION))
    {
        return GM_EXCEPTION;
    }
    gmMachine* machine = a_thread->GetMachine();
    // The vector is not known to the collector, and a comparator runs script code that may
    // allocate or drop entries from the table. Collection stays off until the sorted table is
    // pushed.
    DisableGCInScope gcOff(machine);
    std::vector<gmVariable> items;
    gmTableIterator it;
    for (gmTableNode* node = table->GetFirst(it); node; node = table->GetNext(it))
    {
        items.push_back(byKey ? node->GetKey() : node->GetValue());
    }
    SortContext context{machine, a_thread->ParamFunction(2)};
    SortValues(context, items);
    gmTableObject* result = machine->AllocTableObject();
    for (size_t i = 0; i < items.size(); ++i)
    {
        result->Set(machine, (int)i, items[i]);
    }
    a_thread->PushTable(result);
    return GM_OK;
}

// -- printing and formatting --------------------------------------------------------------

int gmfPrint(gmThread* a_thread)
{
    int count = a_thread->GetNumParams();
    if (count == 0)
    {
        return GM_OK;
    }
    gmMachine* machine = a_thread->GetMachine();
    std::string line;
    char buffer[256];
    for (int i = 0; i < count; ++i)
    {
        const gmVariable& value = a_thread->Param(i);
        // User types are shown together with their type, the built-in types as plain text. The
        // result is appended before the next pass reuses the buffer.
        line += value.m_type < GM_USER ? value.AsString(machine, buffer, 256)
                                       : value.AsStringWithType(machine, buffer, 256);
        line += ' ';
    }
    if (gmMachine::s_printCallback)
    {
        gmMachine::s_printCallback(machine, line.c_str());
    }
    return GM_OK;
}

std::string BinaryText(gmuint32 a_bits)
{
    // The loop below would give an empty text for zero.
    if (a_bits == 0)
    {
        return "0";
    }
    std::string text;
    while (a_bits)
    {
        // Bits come out lowest first, so each goes to the front: 6 becomes "0", "10", "110".
        // Negative ints arrive as unsigned, so -1 gives 32 ones.
        text.insert(text.begin(), (char)('0' + (a_bits & 1u)));
        a_bits >>= 1;
    }
    return text;
}

// Understands a percent sign followed by a single letter, with no widths or precisions. An
// argument of the wrong type is logged with its position and raises an exception, and an empty
// result pushes nothing.
int gmfFormat(gmThread* a_thread)
{
    GM_CHECK_NUM_PARAMS(1);
    GM_CHECK_STRING_PARAM(format, 0);
    std::string out;
    int param = 1;
    char buffer[128];
    for (const char* p = format; *p; ++p)
    {
        if (*p != '%')
        {
            out += *p;
            continue;
        }
        ++p;
        // A lone percent sign at the end is dropped; stepping past the terminator would read
        // beyond the string.
        if (*p == '\0')
        {
            break;
        }
        // Setting bit 0x20 turns a capital into its small letter, so %D works as %d.
        char letter = (char)(*p | 0x20);
        if (*p == '%')
        {
            out += '%';
            continue;
        }
        // An unknown character is dropped with its percent sign and uses up no argument. In "%5d"
        // the "%5" disappears and the d is copied as ordinary text.
        if (std::strchr("duxcbefgns", letter) == nullptr || !std::isalpha((unsigned char)*p))
        {
            continue;
        }
        // The format is argument 0, so the first value is argument 1. The same number appears in
        // the error messages.
        int index = param++;
        const gmVariable& value = a_thread->Param(index);
        switch (letter)
        {
        case 'd':
        case 'u':
        case 'x':
        case 'c':
        case 'b':
            if (!value.IsInt())
            {
                Log(a_thread).LogEntry("expected int as param %d", index);
                return GM_EXCEPTION;
            }
            if (letter == 'b')
            {
                out += BinaryText((gmuint32)value.GetInt());
                // This continue belongs to the for loop, not the switch, so it skips the append
                // after the switch; the buffer holds nothing for this letter. The other cases that
                // write straight to out do the same.
                continue;
            }
            if (letter == 'c')
            {
                // a NUL character is an empty piece: the text goes on after it
                if ((char)value.GetInt() != '\0')
                {
                    out += (char)value.GetInt();
                }
                continue;
            }
            // For u and x the int's bits are read as unsigned, so -1 prints as 4294967295 or
            // ffffffff.
            std::snprintf(buffer, sizeof(buffer),
                          letter == 'd' ? "%d" : (letter == 'u' ? "%u" : "%x"), value.GetInt());
            break;
        case 'e':
        case 'f':
        case 'g':
            if (!value.IsFloat())
            {
                Log(a_thread).LogEntry("expected float as param %d", index);
                return GM_EXCEPTION;
            }
            // The buffer is ample even for %f: the largest 32-bit float takes 39 digits, a point
            // and 6 decimals, with perhaps a sign.
            std::snprintf(buffer, sizeof(buffer),
                          letter == 'e' ? "%e" : (letter == 'f' ? "%f" : "%g"),
                          (double)value.GetFloat());
            break;
        case 'n':
            // This letter takes either kind of number, where d and f each insist on one.
            if (value.IsInt())
            {
                std::snprintf(buffer, sizeof(buffer), "%d", value.GetInt());
            }
            else if (value.IsFloat())
            {
                std::snprintf(buffer, sizeof(buffer), "%g", (double)value.GetFloat());
            }
            else
            {
                Log(a_thread).LogEntry("expected float as param %d", index);
                return GM_EXCEPTION;
            }
            break;
        default: // 's'
            if (!value.IsString())
            {
                Log(a_thread).LogEntry("expected string as param %d", index);
                return GM_EXCEPTION;
            }
            // Strings are appended directly and not through the buffer, so their length is not
            // limited by it.
            out += value.GetCStringSafe();
            continue;
        }
        out += buffer;
    }
    if (!out.empty())
    {
        a_thread->PushNewString(out.c_str(), (int)out.size());
    }
    return GM_OK;
}

// -- paths and modules --------------------------------------------------------------------

int gmfLookup(gmThread* a_thread)
{
    GM_CHECK_NUM_PARAMS(1);
    GM_CHECK_STRING_PARAM(path, 0);
    const gmVariable found = a_thread->GetMachine()->Lookup(path);
    // a path that names nothing is a mistake of the script, told where it is made
    if (found.IsNull())
    {
        Log(a_thread).LogEntry("lookup failed");
        return GM_EXCEPTION;
    }
    a_thread->Push(found);
    return GM_OK;
}

// Returns the module's table, running its file only on the first import. Loaded modules are kept
// in the global table _MODULES under their lowercased names.
int gmfImport(gmThread* a_thread)
{
    GM_CHECK_NUM_PARAMS(1);
    GM_CHECK_STRING_PARAM(name, 0);
    gmMachine* machine = a_thread->GetMachine();
    // The new tables are held by locals alone until they are stored, and the stores themselves may
    // allocate.
    DisableGCInScope gcOff(machine);
    gmTableObject* globals = machine->GetGlobals();
    gmVariable modulesVar = globals->Get(machine, "_MODULES");
    gmTableObject* modules = modulesVar.GetTableObjectSafe();
    // The safe getter gives null both for a missing global and for one that is not a table.
    // Testing for null first separates the first import, which creates the table, from a script
    // having overwritten it.
    if (modulesVar.IsNull())
    {
        modules = machine->AllocTableObject();
        globals->Set(machine, "_MODULES", gmVariable(modules));
    }
    else if (modules == nullptr)
    {
        Log(a_thread).LogEntry("Module table overwritten: %s!", "_MODULES");
        return GM_EXCEPTION;
    }
    std::string lower(name);
    // Only A to Z are changed, so "Utils" and "utils" share one entry. The callback is given the
    // lowered name as well.
    for (char& c : lower)
    {
        if (c >= 'A' && c <= 'Z')
        {
            c = (char)(c + ('a' - 'A'));
        }
    }
    gmVariable existing = modules->Get(machine, lower.c_str());
    if (existing.IsTable())
    {
        a_thread->Push(existing);
        return GM_OK;
    }
    if (gmImportExecuteFile == nullptr)
    {
        Log(a_thread).LogEntry("No Callback provided for executing files!");
        return GM_EXCEPTION;
    }
    gmTableObject* module = machine->AllocTableObject();
    // The table is entered before the file runs, so modules that import each other find it and
    // stop there instead of loading each other without end.
    modules->Set(machine, lower.c_str(), gmVariable(module));
    if (gmImportExecuteFile(a_thread, lower.c_str(), gmVariable(module)) != 0)
    {
        Log(a_thread).LogEntry("Error loading module %s!", lower.c_str());
        return GM_EXCEPTION;
    }
    a_thread->PushTable(module);
    return GM_OK;
}

// Script names and their natives, registered in one go by gmMachineLib. A new function needs an
// entry here and a new count in the check below.
const gmFunctionEntry s_binding[] = {
    {"gmVersion", gmfVersion, nullptr},
    {"typeId", gmfTypeId, nullptr},
    {"typeName", gmfTypeName, nullptr},
    {"typeRegisterOperator", gmfTypeRegisterOperator, nullptr},
    {"typeRegisterVariable", gmfTypeRegisterVariable, nullptr},
    {"sysCollectGarbage", gmfSysCollectGarbage, nullptr},
    {"sysGetMemoryUsage", gmfSysGetMemoryUsage, nullptr},
    {"sysSetDesiredMemoryUsageHard", gmfSysSetDesiredMemoryUsageHard, nullptr},
    {"sysSetDesiredMemoryUsageSoft", gmfSysSetDesiredMemoryUsageSoft, nullptr},
    {"sysGetDesiredMemoryUsageHard", gmfSysGetDesiredMemoryUsageHard, nullptr},
    {"sysGetDesiredMemoryUsageSoft", gmfSysGetDesiredMemoryUsageSoft, nullptr},
    {"sysSetDesiredMemoryUsageAuto", gmfSysSetDesiredMemoryUsageAuto, nullptr},
    {"sysGetStatsGCNumFullCollects", gmfSysGetStatsGCNumFullCollects, nullptr},
    {"sysGetStatsGCNumIncCollects", gmfSysGetStatsGCNumIncCollects, nullptr},
    {"sysGetStatsGCNumWarnings", gmfSysGetStatsGCNumWarnings, nullptr},
    {"sysIsGCRunning", gmfSysIsGCRunning, nullptr},
    {"sysTime", gmfSysTime, nullptr},
    {"doString", gmfDoString, nullptr},
    {"globals", gmfGlobals, nullptr},
    {"threadTime", gmfThreadTime, nullptr},
    {"threadId", gmfThreadId, nullptr},
    {"threadAllIds", gmfThreadAllIds, nullptr},
    {"threadKill", gmfThreadKill, nullptr},
    {"threadKillAll", gmfThreadKillAll, nullptr},
    {"thread", gmfThread, nullptr},
    {"yield", gmfYield, nullptr},
    {"exit", gmfExit, nullptr},
    {"assert", gmfAssert, nullptr},
    {"abort", gmfAbort, nullptr},
    {"unitTest", gmfUnitTest, nullptr},
    {"sleep", gmfSleep, nullptr},
    {"signal", gmfSignal, nullptr},
    {"block", gmfBlock, nullptr},
    {"threadSync", gmfThreadSync, nullptr},
    {"endon", gmfEndOn, nullptr},
    {"stateSet", gmfStateSet, nullptr},
    {"stateSetOnThread", gmfStateSetOnThread, nullptr},
    {"stateGet", gmfStateGet, nullptr},
    {"stateGetLast", gmfStateGetLast, nullptr},
    {"stateSetExitFunction", gmfStateSetExitFunction, nullptr},
    {"tableCount", gmfTableCount, nullptr},
    {"tableClear", gmfTableClear, nullptr},
    {"tableDuplicate", gmfTableDuplicate, nullptr},
    {"tableCopyTo", gmfTableCopyTo, nullptr},
    {"tableRandom", gmfTableRandom, nullptr},
    {"tableSort", gmfTableSort, nullptr},
    {"print", gmfPrint, nullptr},
    {"format", gmfFormat, nullptr},
    {"lookup", gmfLookup, nullptr},
    {"import", gmfImport, nullptr},
};

static_assert(sizeof(s_binding) / sizeof(s_binding[0]) == 50, "the core library has 50 functions");
} // namespace

void gmMachineLib(gmMachine* a_machine)
{
    // With a bare machine scope active nothing is registered, neither the functions nor the state
    // type.
    if (gmBareMachineScope::Active())
    {
        return;
    }
    a_machine->RegisterLibrary(s_binding, (int)(sizeof(s_binding) / sizeof(s_binding[0])));
    // The type must exist before its callbacks can be attached. Without them the collector would
    // not see the functions held in a state record, nor would the record be released with its
    // object.
    s_gmStateUserType = a_machine->CreateUserType("gmState");
    a_machine->RegisterUserCallbacks(s_gmStateUserType, gmGCTraceStateUserType,
                                     gmGCDestructStateUserType);
}
