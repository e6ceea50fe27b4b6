// Server module entry points.
#include <cstdint>

#include "bg_build.h"
#include "g_public.h"

typedef intptr_t (*syscallFn_t)(intptr_t num, ...);

// the host's system-call function, kept for every later call
syscallFn_t syscall_;

extern "C" __attribute__((visibility("default"))) void dllEntry(syscallFn_t syscallptr)
{
    syscall_ = syscallptr;
}
