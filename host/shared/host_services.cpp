/*
 * Moves text, clock readings, cvar values, file results and script tokens from the host's C++
 * objects into plain C arguments and structures supplied by the caller. The functions hold no
 * state of their own; cvars, files and parsers come in by reference. Text for fixed-size fields
 * goes through HostCopyOut, which cuts and terminates it. A cvar mirror has to be registered
 * before it is updated, because the update finds the cvar by the handle stored when the mirror was
 * filled.
 */
#include "host_services.h"

#include <chrono>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>

const char* HostCallText(intptr_t arg)
{
    return arg ? (const char*)arg : "";
}

void HostCopyOut(intptr_t buffer, intptr_t size, const std::string& text)
{
    char* buf = (char*)buffer;
    if (!buf || size <= 0)
        return;
    // One byte is reserved for the terminator: a buffer of 8 takes 7 characters of a longer text.
    // The size check above must come first, since size - 1 is unsigned here.
    size_t n = text.size() < (size_t)size - 1 ? text.size() : (size_t)size - 1;
    std::memcpy(buf, text.data(), n);
    buf[n] = 0;
}

long long HostNowMsec()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

int HostClockAdd(int time, long long msec)
{
    // Unsigned arithmetic wraps by definition where signed overflow is undefined. A negative msec
    // also works: 100 and -30 give 70.
    return (int)(uint32_t)((uint64_t)(uint32_t)time + (uint64_t)msec);
}

int HostClockSince(int later, int earlier)
{
    // Right across the wrap as long as the true span fits an int: 0x80000005 less 0x7ffffffb is
    // 10.
    return (int)((uint32_t)later - (uint32_t)earlier);
}

bool HostClockPastLimit(int time)
{
    // Read as unsigned, a negative time is larger than the limit, so one comparison covers both
    // cases.
    return (uint32_t)time > (uint32_t)kHostClockLimit;
}

bool HostClockStartArg(const char* text, const char* option, int& start, std::string& note)
{
    note.clear();
    // strtoull would accept leading blanks and a sign, turning "-1" into a huge number, so the
    // first character must be a digit.
    if (!text || *text < '0' || *text > '9')
        return false;
    char* end = nullptr;
    // strtoull sets errno on overflow but does not reset it, so an old ERANGE would be mistaken
    // for a new one.
    errno = 0;
    unsigned long long value = std::strtoull(text, &end, 10);
    // Trailing text such as "10s" is refused, and start keeps its old value.
    if (*end)
        return false;
    if (errno == ERANGE || value > (unsigned long long)kHostClockLimit)
    {
        note = std::string(option) + " " + text + " is past " + std::to_string(kHostClockLimit) +
               " ms, where the clocks start afresh before their 32-bit wrap: it starts at " +
               std::to_string(kHostClockLimit);
        value = (unsigned long long)kHostClockLimit;
    }
    start = (int)value;
    return true;
}

int HostRealTime(ktime_t* out)
{
    std::time_t now = std::time(nullptr);
    std::tm tmv;
    localtime_r(&now, &tmv);
    if (out)
    {
        out->tm_sec = tmv.tm_sec;
        out->tm_min = tmv.tm_min;
        out->tm_hour = tmv.tm_hour;
        out->tm_mday = tmv.tm_mday;
        out->tm_mon = tmv.tm_mon;
        out->tm_year = tmv.tm_year;
        out->tm_wday = tmv.tm_wday;
        out->tm_yday = tmv.tm_yday;
        out->tm_isdst = tmv.tm_isdst;
    }
    return (int)now;
}

void HostSnapVector(float* v)
{
    if (v)
        for (int i = 0; i < 3; i++)
            v[i] = std::nearbyint(v[i]);
}

void HostCvarFillMirror(vmCvar_t* mirror, const HostCvar& var)
{
    mirror->handle = var.handle;
    mirror->modificationCount = var.modificationCount;
    mirror->value = var.value;
    // The count copied with the values is what HostCvarUpdateMirror compares to skip mirrors that
    // are up to date.
    mirror->integer = var.integer;
    HostCopyOut((intptr_t)mirror->string, sizeof(mirror->string), var.string);
}

const HostCvar* HostCvarRegisterMirror(HostCvars& cvars, vmCvar_t* mirror, const char* name,
                                       const char* defaultValue, int flags)
{
    int handle = cvars.registerVar(name, defaultValue, flags);
    cvars.noteModuleRegistered(handle);
    const HostCvar* var = cvars.byHandle(handle);
    if (var && mirror)
        HostCvarFillMirror(mirror, *var);
    return var;
}

void HostCvarUpdateMirror(const HostCvars& cvars, vmCvar_t* mirror)
{
    const HostCvar* var = mirror ? cvars.byHandle(mirror->handle) : nullptr;
    if (var && mirror->modificationCount != var->modificationCount)
        HostCvarFillMirror(mirror, *var);
}

int HostFileOpen(HostFiles& files, const char* path, fileHandle_t* handle, int mode,
                 std::string& warning)
{
    warning.clear();
    if (!handle)
    {
        std::string text;
        // The whole file is read just to learn its length, and mode plays no part. An empty file
        // gives 0, distinct from -1.
        return files.readAll(path, text) ? (int)text.size() : -1;
    }
    int opened = 0;
    int len = files.open(path, mode, opened);
    *handle = opened;
    if (!opened && files.lastError().find("refused") == 0)
        warning = "^3WARNING: " + files.lastError() + "\n";
    return len;
}

int HostFileList(const HostFiles& files, const char* folder, const char* extension, char* buffer,
                 int size)
{
    int count = 0, used = 0;
    for (const std::string& name : files.list(folder, extension))
    {
        // The listing ends at the first name that does not fit, even if a later one would. With
        // size 10, "a.cfg" takes 6 bytes and "bb.cfg" needs 7 more, so the count is 1.
        if (!buffer || used + (int)name.size() + 1 > size)
            break;
        std::memcpy(buffer + used, name.c_str(), name.size() + 1);
        used += (int)name.size() + 1;
        count++;
    }
    return count;
}

int HostParserReadToken(HostScriptParser& parser, int source, pc_token_t* out)
{
    HostToken tok;
    // Cleared before reading, so at the end of the source the caller finds an empty token instead
    // of the previous one.
    if (out)
        std::memset(out, 0, sizeof(*out));
    if (!parser.read(source, tok))
        return 0;
    if (out)
    {
        out->type = tok.type;
        out->subtype = tok.subtype;
        out->intvalue = tok.intvalue;
        out->floatvalue = tok.floatvalue;
        HostCopyOut((intptr_t)out->string, sizeof(out->string), tok.string);
        out->line = tok.line;
        out->linescrossed = tok.linescrossed;
    }
    return 1;
}

int HostParserFileAndLine(const HostScriptParser& parser, int source, intptr_t fileOut,
                          int* lineOut)
{
    std::string file;
    int line = 0;
    if (!parser.fileAndLine(source, file, line))
        return 0;
    // The caller's buffer must hold MAX_QPATH bytes, as no size is passed in. Neither output is
    // touched when the lookup fails.
    HostCopyOut(fileOut, MAX_QPATH, file);
    if (lineOut)
        *lineOut = line;
    return 1;
}

void HostHunkData(int* usedOut, int* expectedOut, int used, int expected)
{
    if (usedOut)
        *usedOut = used;
    if (expectedOut)
        *expectedOut = expected;
}
