// Server module entry point: the host's commands arrive here (dllEntry, which
// keeps the host's system-call function, is in g_syscalls.cpp).
#include <cstdint>

#include "bg_build.h"
#include "g_public.h"

extern "C" __attribute__((visibility("default"))) intptr_t
vmMain(int command, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t,
       intptr_t, intptr_t, intptr_t, intptr_t)
{
    (void)command;
    return -1;
}
