// Stand-in for the script compiler until the machine has ExecuteString: no text compiles,
// so every call reports one error and starts no thread.
#include "gmCompileBridge.h"
#include "gmMachine.h"

int gmLibExecuteString(gmMachine* a_machine, const char*, int* a_threadId, bool, const gmVariable&)
{
    if (a_threadId)
    {
        *a_threadId = 0;
    }
    a_machine->GetLog().LogEntry("script compiler not available");
    return 1;
}
