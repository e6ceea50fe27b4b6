// Printing, the server log, fatal errors and the level memory pool. Every entry
// formats into a 1024-character buffer; longer output is cut.
#include <cstdlib>
#include <cstring>

#include "g_print.h"
#include "g_syscalls.h"

void G_Printf(const char* fmt, ...)
{
    char text[MAX_STRING_CHARS];
    va_list args;
    va_start(args, fmt);
    K_vsnprintf(text, sizeof(text), fmt, args);
    va_end(args);
    trap_Printf(text);
}

void G_DPrintf(const char* fmt, ...)
{
    if (!g_developer.integer)
    {
        return;
    }
    char text[MAX_STRING_CHARS];
    va_list args;
    va_start(args, fmt);
    K_vsnprintf(text, sizeof(text), fmt, args);
    va_end(args);
    trap_Printf(text);
}

void G_Error(const char* fmt, ...)
{
    char text[MAX_STRING_CHARS];
    va_list args;
    va_start(args, fmt);
    K_vsnprintf(text, sizeof(text), fmt, args);
    va_end(args);
    trap_Error(text);
    // the host never returns from the error call
    abort();
}

void Com_Printf(const char* fmt, ...)
{
    char text[MAX_STRING_CHARS];
    va_list args;
    va_start(args, fmt);
    K_vsnprintf(text, sizeof(text), fmt, args);
    va_end(args);
    G_Printf("%s", text);
}

void Com_Error(int level, const char* fmt, ...)
{
    (void)level;
    char text[MAX_STRING_CHARS];
    va_list args;
    va_start(args, fmt);
    K_vsnprintf(text, sizeof(text), fmt, args);
    va_end(args);
    G_Error("%s", text);
}

// One record is one line: control bytes inside the caller's text (a newline in a
// chat line would start a forged record) are dropped, and a record cut at the
// buffer's end keeps its line end so the next record starts a line of its own.
static void G_LogRecordText(const char* text, kboolean cut, char* out, int outSize)
{
    int len = K_strlenInt(text);
    kboolean lineEnd = cut || (len > 0 && text[len - 1] == '\n');
    K_StripControlChars(text, out, outSize);
    if (!lineEnd)
        return;
    int n = K_strlenInt(out);
    if (n > outSize - 2)
        n = outSize - 2;
    out[n] = '\n';
    out[n + 1] = '\0';
}

void G_LogPrintf(const char* fmt, ...)
{
    char text[MAX_STRING_CHARS];
    char string[MAX_STRING_CHARS];
    int seconds = G_LogLevelTime() / 1000;
    int minutes = seconds / 60;
    seconds -= minutes * 60;
    Com_sprintf(string, sizeof(string), "%i:%i%i ", minutes, seconds / 10, seconds % 10);

    int prefixLen = (int)strlen(string);
    va_list args;
    va_start(args, fmt);
    int written = K_vsnprintf(text, (int)sizeof(string) - prefixLen, fmt, args);
    va_end(args);
    G_LogRecordText(text, written < 0 ? ktrue : kfalse, string + prefixLen,
                    (int)sizeof(string) - prefixLen);

    if (g_dedicated.integer)
    {
        G_Printf("%s", string + prefixLen);
    }
    fileHandle_t log = G_LogFileHandle();
    if (!log)
    {
        return;
    }
    trap_FS_Write(string, (int)strlen(string), log);
}

// ---- level memory pool ----

alignas(32) static char memoryPool[G_POOL_SIZE];
static int allocPoint;

static long long roundedSize(int size)
{
    return ((long long)size + 31) & ~31LL;
}

void* G_Alloc(int size)
{
    if (g_debugAlloc.integer)
    {
        G_Printf("G_Alloc of %i bytes (%i left)\n", size,
                 (int)(G_POOL_SIZE - roundedSize(size) - allocPoint));
    }
    // measured against the room left, so a huge or negative size cannot wrap
    if (size < 0 || size > G_POOL_SIZE - allocPoint)
    {
        G_Error("G_Alloc: failed on allocation of %u bytes\n", (unsigned)size);
    }
    char* p = &memoryPool[allocPoint];
    allocPoint += (int)roundedSize(size);
    return p;
}

void G_InitMemory(void)
{
    allocPoint = 0;
}

int G_MemoryInUse(void)
{
    return allocPoint;
}

void Svcmd_GameMem_f(void)
{
    G_Printf("Game memory status: %i out of %i bytes allocated\n", allocPoint, G_POOL_SIZE);
}
