// Native calls into scripts (see gmCall.h).
#include "gmCall.h"

// Until a Begin succeeds, AddParam does nothing, End returns KILLED and the GetReturned methods
// return false.
gmCall::gmCall()
    : m_machine(nullptr), m_thread(nullptr), m_paramCount(0), m_threadId(0), m_returnFlag(false),
      m_delayExecuteFlag(false)
{
}

// Starts a call; AddParam for each argument and then End must follow. The other Begin variants end
// up here. A value that is not a function gives false before a member is changed, so the caller
// has to test the result before going on.
bool gmCall::Begin(gmMachine* a_machine, const gmVariable& a_function, const gmVariable& a_this,
                   bool a_delay, int a_priority)
{
    gmObject* object = a_function.GetObject();
    if (a_function.m_type != GM_FUNCTION || object == nullptr || object->GetType() != GM_FUNCTION)
    {
        return false;
    }
    m_machine = a_machine;
    m_thread = nullptr;
    m_returnVar.Nullify();
    m_returnFlag = false;
    m_delayExecuteFlag = false;
    m_paramCount = 0;
    m_thread = a_machine->CreateThread(nullptr, a_priority);
    // The stack order is this, function, then the arguments in the order of the AddParam calls,
    // which is what PushStackFrame is given in End.
    m_thread->Push(a_this);
    m_thread->Push(a_function);
    m_delayExecuteFlag = a_delay;
    return true;
}

bool gmCall::BeginGlobalFunction(gmMachine* a_machine, const char* a_name, const gmVariable& a_this,
                                 bool a_delay, int a_priority)
{
    return BeginGlobalFunction(a_machine, a_machine->AllocPermanantStringObject(a_name), a_this,
                               a_delay, a_priority);
}

bool gmCall::BeginGlobalFunction(gmMachine* a_machine, gmStringObject* a_name,
                                 const gmVariable& a_this, bool a_delay, int a_priority)
{
    return BeginTableFunction(a_machine, a_name, a_machine->GetGlobals(), a_this, a_delay,
                              a_priority);
}

bool gmCall::BeginTableFunction(gmMachine* a_machine, const char* a_funcName,
                                const char* a_tableName, const gmVariable& a_this, bool a_delay,
                                int a_priority)
{
    // The table is looked up by name among the globals at each call, so a script that rebinds the
    // name changes which function is found.
    gmVariable table =
        a_machine->GetGlobals()->Get(gmVariable(a_machine->AllocStringObject(a_tableName)));
    gmTableObject* tableObject = table.GetTableObjectSafe();
    if (tableObject == nullptr)
    {
        return false;
    }
    return BeginTableFunction(a_machine, a_funcName, tableObject, a_this, a_delay, a_priority);
}

bool gmCall::BeginTableFunction(gmMachine* a_machine, const char* a_funcName,
                                gmTableObject* a_table, const gmVariable& a_this, bool a_delay,
                                int a_priority)
{
    if (a_table == nullptr)
    {
        return false;
    }
    return BeginTableFunction(a_machine, a_machine->AllocPermanantStringObject(a_funcName), a_table,
                              a_this, a_delay, a_priority);
}

bool gmCall::BeginTableFunction(gmMachine* a_machine, gmStringObject* a_funcName,
                                gmTableObject* a_table, const gmVariable& a_this, bool a_delay,
                                int a_priority)
{
    if (a_table == nullptr || a_funcName == nullptr)
    {
        return false;
    }
    // A name that is not in the table needs no test here, as Begin turns down whatever is not a
    // function.
    return Begin(a_machine, a_table->Get(gmVariable(a_funcName)), a_this, a_delay, a_priority);
}

bool gmCall::BeginFunction(gmMachine* a_machine, gmFunctionObject* a_function,
                           const gmVariable& a_this, bool a_delay, int a_priority)
{
    if (a_function == nullptr)
    {
        return false;
    }
    return Begin(a_machine, gmVariable(a_function), a_this, a_delay, a_priority);
}

void gmCall::AddParam(const gmVariable& a_value)
{
    // A new call thread has room for only a few values: make room before every push.
    if (m_thread == nullptr || !m_thread->Touch(1))
    {
        // A dropped argument is not counted either, so m_paramCount stays equal to the number of
        // values really pushed.
        return;
    }
    m_thread->Push(a_value);
    ++m_paramCount;
}

void gmCall::AddParamString(const char* a_text, int a_length)
{
    // m_machine is set by the first successful Begin; without it there is nothing to allocate the
    // string from.
    if (m_machine)
    {
        AddParam(gmVariable(m_machine->AllocStringObject(a_text ? a_text : "", a_length)));
    }
}

void gmCall::AddParamUser(void* a_pointer, int a_userType)
{
    if (m_machine)
    {
        AddParam(gmVariable(m_machine->AllocUserObject(a_pointer, a_userType)));
    }
}

// Builds the frame over the pushed arguments and finishes the call in one of three ways: a native
// has already run inside PushStackFrame, a delayed script call is left for later, or a script runs
// right here. KILLED means the call is over and the result can be read; another state means the
// thread lives on under m_threadId.
gmThread::State gmCall::End()
{
    if (m_thread == nullptr)
    {
        return gmThread::KILLED;
    }
    gmThread* thread = m_thread;
    gmThread::State state = thread->PushStackFrame(m_paramCount);
    if (state != gmThread::RUNNING)
    {
        // A native ran to its end (or failed, or tried to wait: with no script frame to
        // resume, such a thread is ended here).
        if (state == gmThread::KILLED && thread->GetIntTop() > 0)
        {
            // The native's result is the topmost value: with a top of 3 it sits at index 2. With
            // an empty stack m_returnVar stays null, as Begin left it.
            m_returnVar = thread->GetBottom()[thread->GetIntTop() - 1];
        }
        if (thread->GetState() != gmThread::KILLED)
        {
            // Reached when the native ended in a state other than KILLED. Its result was not
            // fetched above, so m_returnVar is still null.
            m_machine->Sys_SwitchState(thread, gmThread::KILLED);
        }
        state = gmThread::KILLED;
    }
    else if (m_delayExecuteFlag)
    {
        // Nothing has run yet: the frame is in place and the thread waits to be executed later,
        // outside this method.
        state = thread->GetState();
    }
    else
    {
        // Runs the script now. It may come back before the script has finished, so the state
        // decides below whether m_returnVar counts as a result.
        state = thread->Sys_Execute(&m_returnVar);
    }

    if (state == gmThread::KILLED)
    {
        m_returnFlag = true;
        m_threadId = 0;
        // The finished thread is let go, so a second End returns KILLED at once and a late
        // AddParam is ignored.
        m_thread = nullptr;
        return gmThread::KILLED;
    }
    // m_returnFlag stays false here, so the GetReturned methods fail for a call that is delayed or
    // still waiting.
    m_threadId = thread->GetId();
    return state;
}

// Like the other getters, this needs a finished call and a result of the matching type. a_value is
// written only on success, so a default set by the caller survives a false return.
bool gmCall::GetReturnedInt(int& a_value) const
{
    if (m_returnFlag && m_returnVar.IsInt())
    {
        a_value = m_returnVar.GetInt();
        return true;
    }
    return false;
}

bool gmCall::GetReturnedFloat(float& a_value) const
{
    if (m_returnFlag && m_returnVar.IsFloat())
    {
        a_value = m_returnVar.GetFloat();
        return true;
    }
    return false;
}

bool gmCall::GetReturnedString(const char*& a_value) const
{
    if (m_returnFlag && m_returnVar.IsString())
    {
        // Only a pointer is handed out and no copy is made here, so the text must not be used
        // longer than the string object lives.
        a_value = m_returnVar.GetCStringSafe();
        return true;
    }
    return false;
}

bool gmCall::GetReturnedTable(gmTableObject*& a_value) const
{
    if (m_returnFlag && m_returnVar.IsTable())
    {
        a_value = m_returnVar.GetTableObjectSafe();
        return true;
    }
    return false;
}

bool gmCall::GetReturnedVector(Vec3& a_value) const
{
    if (m_returnFlag && m_returnVar.IsVector())
    {
        m_returnVar.GetVector(a_value.x, a_value.y, a_value.z);
        return true;
    }
    return false;
}

bool gmCall::GetReturnedEntity(int& a_value) const
{
    if (m_returnFlag && m_returnVar.IsEntity())
    {
        a_value = m_returnVar.GetEntity();
        return true;
    }
    return false;
}

bool gmCall::GetReturnedUser(void*& a_value, int a_userType) const
{
    // The type must match exactly, and a_userType below GM_USER is refused even when it equals the
    // result's type, so built-in types never reach GetUserObjectSafe.
    if (m_returnFlag && m_returnVar.m_type == a_userType && a_userType >= GM_USER)
    {
        a_value = m_returnVar.GetUserObjectSafe();
        return true;
    }
    return false;
}

// Lets a caller tell a null result, which gives true and a null pointer, from a result of the
// wrong type, which gives false.
bool gmCall::GetReturnedUserOrNull(void*& a_value, int a_userType) const
{
    if (m_returnFlag && m_returnVar.IsNull())
    {
        a_value = nullptr;
        return true;
    }
    return GetReturnedUser(a_value, a_userType);
}
