// Hand-written byte code for interpreter and thread tests: an emitter bound to a machine
// that interns names and turns the code into a function object.
#ifndef GMTESTCODE_H
#define GMTESTCODE_H

#include "gmByteCodeGen.h"
#include "gmThread.h"

#include <string>
#include <vector>

class gmTestCode
{
  public:
    explicit gmTestCode(gmMachine* a_machine, int a_numParams = 0, int a_numLocals = 0)
        : m_machine(a_machine), m_numParams(a_numParams), m_numLocals(a_numLocals)
    {
    }

    gmTestCode& Op(gmByteCode a_op)
    {
        m_gen.Emit(a_op);
        return *this;
    }
    gmTestCode& Op(gmByteCode a_op, int a_operand)
    {
        m_gen.Emit(a_op, (unsigned int)a_operand);
        return *this;
    }
    gmTestCode& Jump(gmByteCode a_op, int a_target)
    {
        m_gen.EmitPtr(a_op, a_target);
        return *this;
    }
    // An instruction whose operand names an interned string (globals, members, constants).
    gmTestCode& Name(gmByteCode a_op, const char* a_name)
    {
        m_gen.EmitPtr(a_op, (long long)m_machine->AllocStringObject(a_name)->GetRef());
        return *this;
    }
    gmTestCode& Float(float a_value)
    {
        unsigned int bits;
        memcpy(&bits, &a_value, sizeof(bits));
        m_gen.Emit(BC_PUSHFP, bits);
        return *this;
    }
    gmTestCode& Function(gmFunctionObject* a_function)
    {
        m_gen.EmitPtr(BC_PUSHFN, (long long)a_function->GetRef());
        return *this;
    }
    int Here() const { return (int)m_gen.Tell(); }

    gmFunctionObject* Build(const char* a_name = "test")
    {
        gmFunctionInfo info;
        info.m_byteCode = m_gen.GetData();
        info.m_byteCodeLength = (int)m_gen.GetSize();
        info.m_numParams = m_numParams;
        info.m_numLocals = m_numLocals;
        info.m_maxStackSize = m_gen.m_maxTos + 4;
        info.m_debugName = a_name;
        gmFunctionObject* function = m_machine->AllocFunctionObject();
        function->Init(m_machine, true, info, 0);
        return function;
    }

    gmByteCodeGen m_gen;

  private:
    gmMachine* m_machine;
    int m_numParams;
    int m_numLocals;
};

// Runs a function at once on a new thread and gives its result.
inline gmVariable gmTestRun(gmMachine* a_machine, gmFunctionObject* a_function,
                            gmThread::State* a_state = nullptr)
{
    gmVariable result;
    gmThread* thread = a_machine->CreateThread(nullptr, 0);
    thread->PushNull();
    thread->PushFunction(a_function);
    gmThread::State state = thread->PushStackFrame(0);
    if (state == gmThread::RUNNING)
    {
        state = thread->Sys_Execute(&result);
    }
    if (a_state)
    {
        *a_state = state;
    }
    return result;
}

// All log entries joined by newlines.
inline std::string gmTestLogText(gmMachine* a_machine)
{
    std::string text;
    bool first = true;
    while (const char* entry = a_machine->GetLog().GetEntry(first))
    {
        text += entry;
        text += "\n";
    }
    return text;
}

#endif
