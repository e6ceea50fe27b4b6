/*
 * Opens a game module as a shared library, or takes entry points linked into the program, and
 * passes commands to its vmMain. Both ways first unload what was there and then hand over the
 * system-call function.
 */
#include "host_module.h"

#include <dlfcn.h>

HostModule::~HostModule()
{
    unload();
}

bool HostModule::load(const std::string& path, hostSyscall_t syscall)
{
    unload();
    // RTLD_NOW makes an unresolved function fail here and not in the middle of a call; RTLD_LOCAL
    // keeps the module's symbols out of later lookups by other libraries.
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_)
    {
        const char* why = dlerror();
        error_ = why ? why : "cannot open " + path;
        return false;
    }
    dllEntry_t entry = (dllEntry_t)dlsym(handle_, "dllEntry");
    vmMain_ = (vmMain_t)dlsym(handle_, "vmMain");
    if (!entry || !vmMain_)
    {
        error_ = path + ": dllEntry or vmMain missing";
        // Also clears a vmMain_ found without its dllEntry, so call() returns -1; error_ survives.
        unload();
        return false;
    }
    entry(syscall);
    return true;
}

void HostModule::bindLinked(dllEntry_t dllEntry, vmMain_t vmMain, hostSyscall_t syscall)
{
    unload();
    linked_ = true;
    vmMain_ = vmMain;
    dllEntry(syscall);
}

void HostModule::unload()
{
    if (handle_)
        dlclose(handle_);
    handle_ = nullptr;
    linked_ = false;
    vmMain_ = nullptr;
}

intptr_t HostModule::call(int command, intptr_t a0, intptr_t a1, intptr_t a2, intptr_t a3,
                          intptr_t a4, intptr_t a5, intptr_t a6, intptr_t a7, intptr_t a8,
                          intptr_t a9, intptr_t a10, intptr_t a11)
{
    if (!vmMain_)
        return -1;
    return vmMain_(command, a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11);
}
