// The core script library: the globals every script sees (version, types, collector and
// memory, strings as scripts, threads, signals, blocks and state functions, tables, printing
// and formatting, lookup and import) and the gmState type.
#ifndef GMMACHINELIB_H
#define GMMACHINELIB_H

#include "gmVariable.h"

class gmMachine;
class gmThread;

void gmMachineLib(gmMachine* a_machine);

// Runs the file of a module with a_this as its module table; 0 on success.
typedef int (*gmImportExecuteFileFunction)(gmThread* a_thread, const char* a_filename,
                                           const gmVariable& a_this);
extern gmImportExecuteFileFunction gmImportExecuteFile;

#endif
