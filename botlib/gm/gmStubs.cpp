// The switch for bare machines (see gmStubs.h). The core library lives in gmMachineLib.cpp,
// the vector and entity bindings in gmVector3Lib.cpp.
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
