// Stand-ins for what the level record and the cvar table supply to the printing
// code: level time 0, no log file, the three cvars off. The level code defines
// the real ones (strong symbols replace these weak ones at link time):
//   int G_LogLevelTime(void)          { return level.time; }
//   fileHandle_t G_LogFileHandle(void) { return level.logFile; }
//   vmCvar_t g_dedicated, g_developer, g_debugAlloc;  (rows of the cvar table)
// Remove this file when they exist.
#include "g_print.h"

__attribute__((weak)) int G_LogLevelTime(void)
{
    return 0;
}

__attribute__((weak)) fileHandle_t G_LogFileHandle(void)
{
    return 0;
}

__attribute__((weak)) vmCvar_t g_dedicated;
__attribute__((weak)) vmCvar_t g_developer;
__attribute__((weak)) vmCvar_t g_debugAlloc;
