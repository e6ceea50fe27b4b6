// What the machine calls of parts that come later: the core library, the vector and entity
// bindings, the built-in operators, and the thread lists' share of roots, memory and
// teardown. gmStubs.cpp holds empty versions until those parts replace them.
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
// native operators of a built-in type (null, int, float, string, table, function)
void gmInitBasicType(gmType a_type, gmOperatorFunction* a_operators);
// the defaults every user type gets: equality, inequality and not by reference
void gmInitUserTypeOperators(gmOperatorFunction* a_operators);
// threads: gray their roots, count their stacks, delete them all
void gmThreadsScanRoots(gmMachine* a_machine, gmGarbageCollector* a_gc);
gmuint32 gmThreadsSystemMemUsed(const gmMachine* a_machine);
void gmThreadsDeleteAll(gmMachine* a_machine);

#endif
