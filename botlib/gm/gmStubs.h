// What the machine calls of parts that come later: the core library and the vector and
// entity bindings. gmStubs.cpp holds empty versions until those parts replace them.
#ifndef GMSTUBS_H
#define GMSTUBS_H

#include "gmConfig.h"
#include "gmOperators.h"

class gmMachine;
class gmGarbageCollector;

// core script library
void gmMachineLib(gmMachine* a_machine);
// vector and entity values
void BindVector3Stack(gmMachine* a_machine);
void BindEntityStack(gmMachine* a_machine);

#endif
