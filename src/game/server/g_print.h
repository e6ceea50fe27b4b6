// Printing, the server log, fatal errors and the level memory pool.
#pragma once

#include "k_shared.h"

#define G_POOL_SIZE (4 * 1024 * 1024)

void G_Printf(const char* fmt, ...) PRINTF_LIKE(1, 2);
void G_DPrintf(const char* fmt, ...) PRINTF_LIKE(1, 2);
// hands the message to the host, which ends the level and does not come back
[[noreturn]] void G_Error(const char* fmt, ...) PRINTF_LIKE(1, 2);
// one log record: "m:ss " of the level time, then the caller's text
void G_LogPrintf(const char* fmt, ...) PRINTF_LIKE(1, 2);

// level-lifetime blocks in 32-byte steps; the pool is emptied at each level start
void* G_Alloc(int size);
void G_InitMemory(void);
void Svcmd_GameMem_f(void);
int G_MemoryInUse(void);

// What the printing reads from the level and the cvars; the level code
// supplies them.
int G_LogLevelTime(void);
fileHandle_t G_LogFileHandle(void);
extern vmCvar_t g_dedicated;
extern vmCvar_t g_developer;
extern vmCvar_t g_debugAlloc;
