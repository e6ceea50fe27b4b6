// Compiling script text in a machine: parse into the shared code tree, generate into
// function objects through gmHooks, then start the root function on a new thread.
#include "gmCodeGen.h"
#include "gmCodeTree.h"
#include "gmMachine.h"
#include "gmScanner.h"
#include "gmThread.h"

namespace
{
// Parses and generates; the root function on success, else null with the error count.
gmFunctionObject* gmCompile(gmMachine* a_machine, const char* a_string, const char* a_filename,
                            int& a_errors)
{
    // Parser and generator are single shared objects. The tree stays locked until generation has
    // read it, and each way out of this function unlocks it.
    gmCodeTree& tree = gmCodeTree::Get();
    a_errors = tree.Lock(a_string, &a_machine->GetLog());
    if (a_errors)
    {
        if (a_filename)
        {
            // the scanner stopped on the line of the error
            a_machine->GetLog().LogEntry("Could not parse file %s, line %d", a_filename, gmlineno);
        }
        tree.Unlock();
        return nullptr;
    }
    gmHooks hooks(a_machine, a_string, a_filename);
    a_errors = gmCodeGen::Get().Lock(tree.GetCodeTree(), &hooks, a_machine->GetDebugMode(),
                                     &a_machine->GetLog());
    // Generation is over, so the tree can go; the function objects were delivered through the
    // hooks.
    tree.Unlock();
    gmCodeGen::Get().Unlock();
    return a_errors ? nullptr : hooks.GetRootFunction();
}
} // namespace

// Returns 0 or a count of compile errors. What happens when the script runs is not reported here,
// so a caller sees 0 even if the root function fails at once.
int gmMachine::ExecuteString(const char* a_string, int* a_threadId, bool a_now,
                             const char* a_filename, const gmVariable* a_this)
{
    if (a_threadId)
    {
        *a_threadId = 0;
    }
    int errors = 0;
    gmFunctionObject* root = gmCompile(this, a_string, a_filename, errors);
    if (errors || root == nullptr)
    {
        // A missing root with a zero count still has to read as failure, hence 1.
        return errors ? errors : 1;
    }
    int id = 0;
    gmThread* thread = CreateThread(&id, 0);
    if (a_threadId)
    {
        *a_threadId = id;
    }
    // PushStackFrame expects this, then the function, then the arguments, of which there are none
    // here.
    thread->Push(a_this ? *a_this : gmVariable::s_null);
    thread->PushFunction(root);
    gmThread::State state = thread->PushStackFrame(0);
    // No script frame is left to run, so the thread is killed unless that has already happened.
    // Compilation succeeded, so the result stays 0.
    if (state != gmThread::RUNNING)
    {
        if (thread->GetState() != gmThread::KILLED)
        {
            Sys_SwitchState(thread, gmThread::KILLED);
        }
        return 0;
    }
    if (a_now && thread->GetState() == gmThread::RUNNING)
    {
        thread->Sys_Execute();
    }
    return 0;
}

gmFunctionObject* gmMachine::CompileStringToFunction(const char* a_string, int* a_errorCount,
                                                     const char* a_filename)
{
    int errors = 0;
    gmFunctionObject* root = gmCompile(this, a_string, a_filename, errors);
    if (a_errorCount)
    {
        *a_errorCount = errors;
    }
    // Null goes with a nonzero count, as gmCompile withholds the root on errors.
    return root;
}

int gmMachine::CheckSyntax(const char* a_string)
{
    gmCodeTree& tree = gmCodeTree::Get();
    int errors = tree.Lock(a_string, &m_log);
    if (errors == 0)
    {
        // Generation runs as well, so errors found after a clean parse are counted; no function is
        // handed back.
        gmCodeGenHooksNull hooks;
        errors = gmCodeGen::Get().Lock(tree.GetCodeTree(), &hooks, false, &m_log);
        gmCodeGen::Get().Unlock();
    }
    tree.Unlock();
    return errors;
}
