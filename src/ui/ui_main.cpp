// Menu module entry points.
#include <cstdint>

#include "ui_syscalls.h"

extern "C" __attribute__((visibility("default"))) void dllEntry(uiSyscall_t syscallptr)
{
    UI_SetSystemCall(syscallptr);
}

extern "C" __attribute__((visibility("default"))) intptr_t
vmMain(int command, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t,
       intptr_t, intptr_t, intptr_t, intptr_t)
{
    if (command == UI_GETAPIVERSION)
    {
        return UI_API_VERSION;
    }
    return -1;
}
