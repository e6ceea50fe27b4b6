// Calling a script function (or a native function object) from native code: a fresh thread
// per call, arguments pushed after Begin, then End runs it at once or leaves it to the
// scheduler. The returned value is not a root: use or root it before the next collection.
#ifndef GMCALL_H
#define GMCALL_H

#include "gmThread.h"
#include "gmVec3.h"

// Holds the state of one script call from its Begin to its result: the machine, the thread, the
// parameter count and the returned variable. The Begin overloads differ in how the function is
// found: by global name, by a table and a name, or as a function object. The typed AddParam
// helpers turn a native value into a gmVariable, and the GetReturned methods give the result back
// in native form once End has run.
class gmCall
{
  public:
    gmCall();

    bool BeginGlobalFunction(gmMachine* a_machine, const char* a_name,
                             const gmVariable& a_this = gmVariable::s_null, bool a_delay = false,
                             int a_priority = 0);
    bool BeginGlobalFunction(gmMachine* a_machine, gmStringObject* a_name,
                             const gmVariable& a_this = gmVariable::s_null, bool a_delay = false,
                             int a_priority = 0);
    bool BeginTableFunction(gmMachine* a_machine, const char* a_funcName, const char* a_tableName,
                            const gmVariable& a_this = gmVariable::s_null, bool a_delay = false,
                            int a_priority = 0);
    bool BeginTableFunction(gmMachine* a_machine, const char* a_funcName, gmTableObject* a_table,
                            const gmVariable& a_this = gmVariable::s_null, bool a_delay = false,
                            int a_priority = 0);
    bool BeginTableFunction(gmMachine* a_machine, gmStringObject* a_funcName,
                            gmTableObject* a_table, const gmVariable& a_this = gmVariable::s_null,
                            bool a_delay = false, int a_priority = 0);
    bool BeginFunction(gmMachine* a_machine, gmFunctionObject* a_function,
                       const gmVariable& a_this = gmVariable::s_null, bool a_delay = false,
                       int a_priority = 0);

    // The inline helpers below all end here. Parameters are positional, so call the helpers in the
    // order of the script function's parameter list.
    void AddParam(const gmVariable& a_value);
    void AddParamNull() { AddParam(gmVariable::s_null); }
    void AddParamInt(int a_value) { AddParam(gmVariable(a_value)); }
    void AddParamFloat(float a_value) { AddParam(gmVariable(a_value)); }
    void AddParamString(const char* a_text, int a_length = -1);
    void AddParamString(gmStringObject* a_string) { AddParam(gmVariable(a_string)); }
    void AddParamUser(void* a_pointer, int a_userType);
    void AddParamUser(gmUserObject* a_user) { AddParam(gmVariable(a_user)); }
    void AddParamTable(gmTableObject* a_table) { AddParam(gmVariable(a_table)); }
    void AddParamVector(const Vec3& a_vector)
    {
        AddParam(gmVariable(a_vector.x, a_vector.y, a_vector.z));
    }
    // An entity handle is a plain int, so it goes through the named gmVariable::Entity;
    // gmVariable(a_handle) would pick the same constructor as AddParamInt and pass a number.
    void AddParamEntity(int a_handle) { AddParam(gmVariable::Entity(a_handle)); }

    gmThread::State End();

    // False covers two cases: no variable was returned, or one was returned that is not null.
    // DidReturnVariable tells them apart.
    bool GetReturnedNull() const { return m_returnFlag && m_returnVar.IsNull(); }
    bool GetReturnedInt(int& a_value) const;
    bool GetReturnedFloat(float& a_value) const;
    bool GetReturnedString(const char*& a_value) const;
    bool GetReturnedTable(gmTableObject*& a_value) const;
    bool GetReturnedVector(Vec3& a_value) const;
    bool GetReturnedEntity(int& a_value) const;
    bool GetReturnedUser(void*& a_value, int a_userType) const;
    bool GetReturnedUserOrNull(void*& a_value, int a_userType) const;

    // Hands out the variable without looking at m_returnFlag, so ask DidReturnVariable first where
    // having no result matters.
    const gmVariable& GetReturnedVariable() const { return m_returnVar; }
    bool DidReturnVariable() const { return m_returnFlag; }
    gmThread* GetThread() const { return m_thread; }
    int GetThreadId() const { return m_threadId; }

  private:
    bool Begin(gmMachine* a_machine, const gmVariable& a_function, const gmVariable& a_this,
               bool a_delay, int a_priority);

    gmMachine* m_machine;
    gmThread* m_thread;
    gmVariable m_returnVar;
    int m_paramCount;
    int m_threadId;
    bool m_returnFlag;
    bool m_delayExecuteFlag;
};

#endif
