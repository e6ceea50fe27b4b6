// The switch for bare machines (see gmMachineLibs.h). The core library lives in gmMachineLib.cpp,
// the vector and entity bindings in gmVector3Lib.cpp.
#include "gmMachineLibs.h"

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
