// What the machine calls of the libraries: the core library and the vector and entity
// bindings, registered by the machine's constructor and Init.
#ifndef GMMACHINELIBS_H
#define GMMACHINELIBS_H

#include "gmConfig.h"
#include "gmOperators.h"

class gmMachine;
class gmGarbageCollector;

// core script library
void gmMachineLib(gmMachine* a_machine);

// Machines built while a scope is alive get none of the libraries above: tests of the bare
// machine's own counts use it.
class gmBareMachineScope
{
  public:
    gmBareMachineScope();
    ~gmBareMachineScope();
    static bool Active();
};
// vector and entity values
void BindVector3Stack(gmMachine* a_machine);
void BindEntityStack(gmMachine* a_machine);

#endif
