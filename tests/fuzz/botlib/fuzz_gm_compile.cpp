// Script text through the script language's compiler, as the library compiles a script file.
// (Running the compiled code waits for a guard against scripts that never yield.)
#include <string>

#include "fuzz_target.h"
#include "gmMachine.h"

KVR_FUZZ_TARGET(gm_compile)
{
    static gmMachine* machine = new gmMachine;
    static int round = 0;
    std::string text = FuzzText(data, size);
    int errors = 0;
    machine->CompileStringToFunction(text.c_str(), &errors);
    machine->GetLog().Reset();
    if (++round % 1000 == 0)
        machine->CollectGarbage(true);
    return 0;
}
