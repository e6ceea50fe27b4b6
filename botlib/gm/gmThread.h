// Script threads: cooperative coroutines of the machine, each with its own value stack and
// chain of script frames. Stack layout of a call: this, the function, then the arguments;
// m_base is the slot of the first argument.
#ifndef GMTHREAD_H
#define GMTHREAD_H

#include "gmMachine.h"

#include <new>

// Copies line a_line (1-based) of a text into the buffer; lines end at CR LF, CR or LF.
void gmGetLineFromString(const char* a_string, int a_line, char* a_buffer, int a_len);

struct gmStackFrame
{
    gmStackFrame* m_prev;
    const unsigned char* m_returnAddress;
    int m_returnBase;
};

// Signal and block records come from the machine's fixed-size set, whose blocks are only
// 4-byte aligned: the records are packed to that alignment so that the compiler reads their
// pointer fields safely, and values are kept as bytes.
#pragma pack(push, 4)
struct gmSignal
{
    int m_srcThreadId;
    int m_dstThreadId;
    gmVariableBytes m_signal;
    gmSignal* m_nextSignal;
};

struct gmBlockList;

struct gmBlock
{
    gmBlock* m_prev;
    gmBlock* m_next;
    bool m_signalled;
    int m_srcThreadId;
    gmVariableBytes m_block;
    gmThread* m_thread;
    gmBlock* m_nextBlock;
    bool m_endOn;
    gmBlockList* m_list;
};

struct gmBlockList
{
    gmVariableBytes m_block;
    gmBlock* m_blocks;
    gmBlockList* m_nextInBucket;
    gmVariable GetKey() const { return m_block.Get(); }
};
#pragma pack(pop)

class gmThread
{
  public:
    enum State
    {
        RUNNING = 0,
        SLEEPING,
        BLOCKED,
        KILLED,
        EXCEPTION,
        SYS_PENDING,
        SYS_YIELD,
        SYS_EXCEPTION
    };

    enum
    {
        STACK_SPARE = 6,
        STACK_GROW_LIMIT = 6400
    };

    gmThread(gmMachine* a_machine, int a_initialByteSize = 512);
    ~gmThread();

    // interpreter (byte code) and calls; an allocation that fails in the run fails the thread
    State Sys_Execute(gmVariable* a_returnValue = nullptr);
    State PushStackFrame(int a_numParams, const unsigned char** a_ip = nullptr,
                         const unsigned char** a_cp = nullptr);
    State Sys_PopStackFrame(const unsigned char*& a_ip, const unsigned char*& a_cp);
    void LogLineFile();
    void LogCallStack();
    // The file and line the innermost script function has reached (in a native call or an
    // operator, those of the script that called it); false when no script function runs or
    // the machine keeps no source for it.
    bool GetScriptPosition(const char*& a_file, int& a_line) const;

    void Sys_Reset(int a_id);
    void GCScanRoots(gmMachine* a_machine, gmGarbageCollector* a_gc);
    bool Touch(int a_extra);
    gmuint32 GetSystemMemUsed() const { return (gmuint32)m_size * 24u + 8u; }

    int GetId() const { return m_id; }
    State GetState() const { return m_state; }
    gmuint32 GetTimeStamp() const { return m_timeStamp; }
    void Sys_SetTimeStamp(gmuint32 a_time) { m_timeStamp = a_time; }
    void Sys_SetStartTime(gmuint32 a_time) { m_startTime = a_time; }
    gmuint32 GetStartTime() const { return m_startTime; }
    gmuint32 GetThreadTime() const { return m_machine->GetTime() - m_startTime; }
    void SetPriority(int a_priority) { m_priority = (unsigned char)a_priority; }
    int GetPriority() const { return m_priority; }
    gmSignal* Sys_GetSignals() const { return m_signals; }
    void Sys_SetSignals(gmSignal* a_signals) { m_signals = a_signals; }
    gmBlock* Sys_GetBlocks() const { return m_blocks; }
    void Sys_SetBlocks(gmBlock* a_blocks) { m_blocks = a_blocks; }
    void Sys_SetState(State a_state) { m_state = a_state; }
    const gmStackFrame* GetFrame() const { return m_frame; }
    const unsigned char* GetInstruction() const { return m_instruction; }
    void SetInstruction(const unsigned char* a_instruction) { m_instruction = a_instruction; }
    int GetStackSize() const { return m_size; }

    // arguments of the native call in progress
    int GetNumParams() const { return m_numParameters; }
    const gmVariable& Param(int a_index) const
    {
        return (a_index >= 0 && a_index < m_numParameters) ? m_stack[m_base + a_index]
                                                           : gmVariable::s_null;
    }
    gmType ParamType(int a_index) const { return Param(a_index).m_type; }
    int ParamInt(int a_index, int a_default = 0) const
    {
        const gmVariable& v = Param(a_index);
        return v.IsInt() ? v.m_value.m_int : a_default;
    }
    float ParamFloat(int a_index, float a_default = 0.0f) const
    {
        const gmVariable& v = Param(a_index);
        return v.IsFloat() ? v.m_value.m_float : a_default;
    }
    float ParamFloatOrInt(int a_index, float a_default = 0.0f) const
    {
        return Param(a_index).GetFloatSafe(a_default);
    }
    const char* ParamString(int a_index, const char* a_default = "") const
    {
        return Param(a_index).GetCStringSafe(a_default);
    }
    gmStringObject* ParamStringObject(int a_index) const
    {
        return Param(a_index).GetStringObjectSafe();
    }
    gmTableObject* ParamTable(int a_index) const { return Param(a_index).GetTableObjectSafe(); }
    gmFunctionObject* ParamFunction(int a_index) const
    {
        return Param(a_index).GetFunctionObjectSafe();
    }
    void* ParamUser(int a_index) const
    {
        gmUserObject* user = Param(a_index).GetUserObjectSafe();
        return user ? user->m_user : nullptr;
    }
    gmUserObject* ParamUserObject(int a_index) const { return Param(a_index).GetUserObjectSafe(); }
    void* ParamUserCheckType(int a_index, int a_type) const
    {
        return Param(a_index).GetUserSafe(a_type);
    }
    bool ParamVector(int a_index, float& a_x, float& a_y, float& a_z) const
    {
        const gmVariable& v = Param(a_index);
        if (!v.IsVector())
        {
            return false;
        }
        v.GetVector(a_x, a_y, a_z);
        return true;
    }
    gmptr ParamRef(int a_index) const { return Param(a_index).m_value.m_ref; }

    const gmVariable* GetThis() const { return &m_stack[m_base - 2]; }
    int ThisInt(int a_default = 0) const
    {
        return GetThis()->IsInt() ? GetThis()->m_value.m_int : a_default;
    }
    float ThisFloat(float a_default = 0.0f) const
    {
        return GetThis()->IsFloat() ? GetThis()->m_value.m_float : a_default;
    }
    const char* ThisString(const char* a_default = "") const
    {
        return GetThis()->GetCStringSafe(a_default);
    }
    gmTableObject* ThisTable() const { return GetThis()->GetTableObjectSafe(); }
    void* ThisUser() const
    {
        gmUserObject* user = GetThis()->GetUserObjectSafe();
        return user ? user->m_user : nullptr;
    }
    void* ThisUserCheckType(int a_type) const { return GetThis()->GetUserSafe(a_type); }
    // this of the thread's outermost function: the object it was started for
    const gmVariable& GetThreadThis() const { return m_top > 0 ? m_stack[0] : gmVariable::s_null; }
    const gmVariable* GetFunction() const { return &m_stack[m_base - 1]; }
    gmFunctionObject* GetFunctionObject() const { return GetFunction()->GetFunctionObjectSafe(); }

    // pushing; the caller made room (Touch) where more than the spare slots are needed
    void Push(const gmVariable& a_value) { m_stack[m_top++] = a_value; }
    void PushNull() { m_stack[m_top++].Nullify(); }
    void PushInt(int a_value) { m_stack[m_top++].SetInt(a_value); }
    void PushFloat(float a_value) { m_stack[m_top++].SetFloat(a_value); }
    void PushString(gmStringObject* a_string) { m_stack[m_top++].SetString(a_string); }
    gmStringObject* PushNewString(const char* a_string, int a_length = -1);
    void PushTable(gmTableObject* a_table) { m_stack[m_top++].SetTable(a_table); }
    gmTableObject* PushNewTable();
    void PushFunction(gmFunctionObject* a_function) { m_stack[m_top++].SetFunction(a_function); }
    void PushUser(gmUserObject* a_user) { m_stack[m_top++].SetUser(a_user); }
    gmUserObject* PushNewUser(void* a_user, int a_userType);
    void PushVector(float a_x, float a_y, float a_z) { m_stack[m_top++].SetVector(a_x, a_y, a_z); }
    void PushEntity(int a_handle) { m_stack[m_top++].SetEntity(a_handle); }
    gmVariable Pop() { return m_stack[--m_top]; }
    gmVariable* GetTop() { return m_stack + m_top; }
    void SetTop(gmVariable* a_top) { m_top = (int)(a_top - m_stack); }
    gmVariable* GetBase() { return m_stack + m_base; }
    gmVariable* GetBottom() { return m_stack; }
    int GetIntTop() const { return m_top; }
    int GetIntBase() const { return m_base; }
    gmMachine* GetMachine() const { return m_machine; }

    int m_debugFlags;
    int m_debugUser;
    int m_debugState;
    int m_user;

    // machine bookkeeping: list and id-hash links
    gmThread* m_listPrev;
    gmThread* m_listNext;
    gmThread* m_hashNext;
    gmThreadList* m_inList;
    // the family the machine counts this thread in (see gmMachine::SetThreadFamilyLimit)
    int m_family = 0;

  private:
    friend class gmMachine;

    State Sys_Run(gmVariable* a_returnValue);
    // A native call: an allocation that fails inside fails the call (GM_EXCEPTION).
    int CallNative(gmFunctionObject* a_function);
    void LogOutOfMemory(const std::bad_alloc& a_error);
    State FailOutOfMemory(const std::bad_alloc& a_error);
    bool GrowStack(int a_needed);
    void GrayRange(int a_from, int a_to);
    State RunTimeError(const unsigned char* a_ip, gmVariable* a_returnValue);
    State EndWithValue(const gmVariable* a_top, gmVariable* a_returnValue);
    State CallOperatorFunction(gmFunctionObject* a_function, int a_numArgs,
                               const unsigned char*& a_ip, const unsigned char*& a_cp,
                               gmVariable* a_returnValue);
    void FreeFrames();

    gmMachine* m_machine;
    gmVariable* m_stack;
    int m_size;
    int m_top;
    int m_base;
    gmStackFrame* m_frame;
    State m_state;
    gmuint32 m_timeStamp;
    gmuint32 m_startTime;
    const unsigned char* m_instruction;
    int m_id;
    gmSignal* m_signals;
    gmBlock* m_blocks;
    short m_numParameters;
    unsigned char m_priority;
    // counts FreeFrames: frames whose count is unchanged over a native call are still there
    unsigned m_framesFreed = 0;
    // Written by the interpreter whenever it saves its stack top, so before every call: the
    // instructions its run may still take, and where it is.
    long long m_budgetLeft = 0;
    const unsigned char* m_at = nullptr;

    gmThread(const gmThread&) = delete;
    gmThread& operator=(const gmThread&) = delete;
};

// One run of a thread's byte code, for the machine's limits: it sets the run's instruction
// budget (the thread's m_budgetLeft) and, while it lasts, is the machine's innermost run;
// at its end, what the run spent is charged to the thread's family.
class gmThreadRun
{
  public:
    explicit gmThreadRun(gmThread* a_thread) : m_thread(a_thread)
    {
        a_thread->GetMachine()->Sys_BeginRun(this);
    }
    ~gmThreadRun() { m_thread->GetMachine()->Sys_EndRun(this); }

    gmThread* m_thread;
    // the thread's family when the run began (a thread that ends leaves it)
    int m_family = 0;
    gmThreadRun* m_outer = nullptr;
    long long m_budget = 0;
    // the family's frame allowance, not the run's own limit, set the budget
    bool m_familyBound = false;
    int m_memoryLimitBefore = 0;

    gmThreadRun(const gmThreadRun&) = delete;
    gmThreadRun& operator=(const gmThreadRun&) = delete;
};

#endif
