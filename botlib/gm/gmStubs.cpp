// Empty stand-ins for the vector and entity bindings until they are built, and the switch
// for bare machines (see gmStubs.h). The core library lives in gmMachineLib.cpp.
#include "gmStubs.h"

namespace
{
int s_bareMachineScopes = 0;
}

gmBareMachineScope::gmBareMachineScope()
{
    ++s_bareMachineScopes;
}

gmBareMachineScope::~gmBareMachineScope()
{
    --s_bareMachineScopes;
}

bool gmBareMachineScope::Active()
{
    return s_bareMachineScopes > 0;
}

void BindVector3Stack(gmMachine*) {}

void BindEntityStack(gmMachine*) {}
