// Reading a module's call arguments: the modules pass a fixed count of
// pointer-sized arguments followed by a terminator value.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <string>

#define HOST_CALL_MAX_ARGS 16

// One call of the module in a host's call log.
struct HostCallRecord
{
    int number;
    // the message of prints and errors, the name of registrations, a fog's numbers, a popup's
    // menu number, else empty
    std::string text;
};

// A console command the module queued.
struct HostConsoleCommand
{
    int when; // EXEC_NOW, EXEC_INSERT or EXEC_APPEND
    std::string text;
};

// Copies argCount arguments into args (HOST_CALL_MAX_ARGS slots; the slots past them are
// 0) and reads the value after them; false when that value is not the terminator. Inline:
// every call of the module reads its arguments; the slots are cleared by unrolled stores, as
// a block clear (rep stos) costs more than the whole copy.
inline bool HostReadCallArgs(va_list ap, int argCount, intptr_t terminator, intptr_t* args)
{
#pragma GCC unroll 16
    for (int i = 0; i < HOST_CALL_MAX_ARGS; i++)
        args[i] = 0;
    for (int i = 0; i < argCount && i < HOST_CALL_MAX_ARGS; i++)
        args[i] = va_arg(ap, intptr_t);
    return va_arg(ap, intptr_t) == terminator;
}

// Fault text for a call number the host has no entry for.
std::string HostUnknownCallText(intptr_t number);

// Fault text for a call whose arguments the terminator does not follow.
std::string HostBadArgCountText(int number, const char* name, int argCount);

// Floats cross the call boundary as their 32-bit pattern read as a signed integer.
float HostArgFloat(intptr_t arg);
intptr_t HostFloatResult(float f);
