// What the server log reads from the level. Kept in its own file so a test of
// the printing code can supply its own level time and log file.
#include "g_local.h"

int G_LogLevelTime(void)
{
    return level.time;
}

fileHandle_t G_LogFileHandle(void)
{
    return level.logFile;
}
