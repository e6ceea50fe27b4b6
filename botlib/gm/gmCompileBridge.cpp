// The libraries' way to the compiler (see gmCompileBridge.h).
#include "gmCompileBridge.h"

#include "gmMachine.h"

int gmLibExecuteString(gmMachine* a_machine, const char* a_script, int* a_threadId, bool a_now,
                       const gmVariable& a_this)
{
    return a_machine->ExecuteString(a_script, a_threadId, a_now, nullptr, &a_this);
}
