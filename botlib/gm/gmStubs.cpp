// Empty stand-ins for parts that come later (see gmStubs.h). They register nothing and
// report nothing: a machine without them simply has no library functions, operators or
// threads yet.
#include "gmStubs.h"

#include "gmFunctionObject.h"

void gmMachineLib(gmMachine*) {}

void BindVector3Stack(gmMachine*) {}

void BindEntityStack(gmMachine*) {}

void gmInitBasicType(gmType, gmOperatorFunction*) {}

void gmInitUserTypeOperators(gmOperatorFunction*) {}

void gmThreadsScanRoots(gmMachine*, gmGarbageCollector*) {}

gmuint32 gmThreadsSystemMemUsed(const gmMachine*)
{
    return 0;
}

void gmThreadsDeleteAll(gmMachine*) {}

// The base functor is a failed call; its log line needs the thread's machine.
int gmObjFunctor::operator()(gmThread*)
{
    return GM_EXCEPTION;
}
