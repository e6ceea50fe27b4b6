// Loading a game module and calling its two entry points.
#pragma once

#include <cstdint>
#include <string>

typedef intptr_t (*hostSyscall_t)(intptr_t num, ...);

class HostModule
{
  public:
    HostModule() = default;
    ~HostModule();
    HostModule(const HostModule&) = delete;
    HostModule& operator=(const HostModule&) = delete;

    // Opens the file and hands the module the system-call function; false with error() set.
    bool load(const std::string& path, hostSyscall_t syscall);
    // Takes entry points linked into the program itself (tests of a module's own functions).
    typedef void (*dllEntry_t)(hostSyscall_t);
    typedef intptr_t (*vmMain_t)(int, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t,
                                 intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t);
    void bindLinked(dllEntry_t dllEntry, vmMain_t vmMain, hostSyscall_t syscall);
    void unload();
    bool loaded() const { return handle_ != nullptr || linked_; }
    const std::string& error() const { return error_; }

    // vmMain with the command and twelve pointer-sized arguments; -1 when nothing is loaded.
    intptr_t call(int command, intptr_t a0 = 0, intptr_t a1 = 0, intptr_t a2 = 0, intptr_t a3 = 0,
                  intptr_t a4 = 0, intptr_t a5 = 0, intptr_t a6 = 0, intptr_t a7 = 0,
                  intptr_t a8 = 0, intptr_t a9 = 0, intptr_t a10 = 0, intptr_t a11 = 0);

  private:
    void* handle_ = nullptr;
    bool linked_ = false;
    vmMain_t vmMain_ = nullptr;
    std::string error_;
};
