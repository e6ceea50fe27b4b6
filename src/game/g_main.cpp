// Server module entry points.
#include <cstdint>

#include "bg_build.h"
#include "g_public.h"

typedef intptr_t (*syscallFn_t)(intptr_t num, ...);

static syscallFn_t syscall_;

extern "C" __attribute__((visibility("default"))) void dllEntry(syscallFn_t syscallptr)
{
    syscall_ = syscallptr;
}

extern "C" __attribute__((visibility("default"))) intptr_t
vmMain(int command, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t,
       intptr_t, intptr_t, intptr_t, intptr_t)
{
    (void)command;
    return -1;
}
