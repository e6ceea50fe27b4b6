/*
 * Captures the game's system calls in file-level state that the recorder functions read, set or
 * clear. A call is decoded by its G_SyscallInfo row, stored, has its text or bytes copied, and is
 * then answered by the handler if one is set, otherwise by the fixed result. install has to run
 * before the game makes a call.
 */
#include "syscall_recorder.h"

#include <cstdarg>

#include "g_public.h"

extern "C" void dllEntry(intptr_t (*syscallptr)(intptr_t, ...));

namespace
{
std::vector<RecordedCall> g_calls;
std::vector<std::string> g_prints;
std::string g_writes;
intptr_t g_result;
std::function<intptr_t(const RecordedCall&)> g_handler;

intptr_t recordingSyscall(intptr_t num, ...)
{
    RecordedCall call;
    call.number = (int)num;
    const gameSyscallInfo_t* info = G_SyscallInfo((int)num);
    va_list ap;
    va_start(ap, num);
    if (info && info->argCount >= 0)
    {
        for (int i = 0; i < info->argCount; i++)
        {
            call.args.push_back(va_arg(ap, intptr_t));
        }
        // The arguments have to be read first, because va_arg only moves forward and the
        // terminator sits right after them.
        call.terminated = va_arg(ap, intptr_t) == G_SYSCALL_TERMINATOR;
    }
    else
    {
        call.terminated = false;
    }
    va_end(ap);
    // Stored before the branches below, so a fatal call is on record even though it throws.
    g_calls.push_back(call);

    if (num == G_PRINT)
    {
        g_prints.push_back(reinterpret_cast<const char*>(call.args[0]));
    }
    else if (num == G_FS_WRITE && call.args[1] >= 0 && call.args[1] <= 65536)
    {
        // A length outside 0 to 65536 is still recorded as a call, but its bytes are not read.
        g_writes.append(reinterpret_cast<const char*>(call.args[0]), (size_t)call.args[1]);
    }
    else if (num == G_ERROR)
    {
        throw HostError(reinterpret_cast<const char*>(call.args[0]));
    }
    return g_handler ? g_handler(call) : g_result;
}
} // namespace

namespace recorder
{
void install()
{
    dllEntry(recordingSyscall);
    clear();
}

void clear()
{
    g_calls.clear();
    g_prints.clear();
    g_writes.clear();
    g_result = 0;
    g_handler = nullptr;
}

const std::vector<RecordedCall>& calls()
{
    return g_calls;
}

const std::vector<std::string>& prints()
{
    return g_prints;
}

const std::string& fileWrites()
{
    return g_writes;
}

void setResult(intptr_t value)
{
    g_result = value;
}

void setHandler(std::function<intptr_t(const RecordedCall&)> handler)
{
    g_handler = std::move(handler);
}
} // namespace recorder
