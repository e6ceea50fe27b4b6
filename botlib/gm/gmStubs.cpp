// Empty stand-ins for parts that come later (see gmStubs.h). They register nothing and
// report nothing: a machine without them simply has no library functions, operators or
// threads yet.
#include "gmStubs.h"

void gmMachineLib(gmMachine*) {}

void BindVector3Stack(gmMachine*) {}

void BindEntityStack(gmMachine*) {}
