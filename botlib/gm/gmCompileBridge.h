// How the libraries reach the script compiler: compile a text and start it in a new thread
// (the machine's ExecuteString). Returns the number of compile errors.
#ifndef GMCOMPILEBRIDGE_H
#define GMCOMPILEBRIDGE_H

#include "gmVariable.h"

class gmMachine;

int gmLibExecuteString(gmMachine* a_machine, const char* a_script, int* a_threadId, bool a_now,
                       const gmVariable& a_this);

#endif
