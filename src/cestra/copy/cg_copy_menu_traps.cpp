// The host calls the menu framework's client copy makes itself, answered as a host without
// the service would (no file, no cvar text, clock at 0), for programs that link the client's
// copies without the module (tests and benchmarks).
#include <cstring>

#include "ui_traps.h"

__attribute__((weak)) void trap_FS_Write(const void* buffer, int len, fileHandle_t f)
{
    (void)buffer;
    (void)len;
    (void)f;
}

__attribute__((weak)) int trap_FS_Delete(const char* filename)
{
    (void)filename;
    return 0;
}

__attribute__((weak)) void trap_Cvar_Register(vmCvar_t* cvar, const char* var_name,
                                              const char* value, int flags)
{
    (void)var_name;
    (void)value;
    (void)flags;
    if (cvar)
    {
        memset(cvar, 0, sizeof(*cvar));
    }
}

__attribute__((weak)) void trap_Cvar_Update(vmCvar_t* cvar)
{
    (void)cvar;
}

__attribute__((weak)) void trap_Cvar_VariableStringBuffer(const char* var_name, char* buffer,
                                                          int bufsize)
{
    (void)var_name;
    if (buffer && bufsize > 0)
    {
        buffer[0] = '\0';
    }
}

__attribute__((weak)) float trap_Cvar_VariableValue(const char* var_name)
{
    (void)var_name;
    return 0.0f;
}

__attribute__((weak)) int trap_Milliseconds(void)
{
    return 0;
}

__attribute__((weak)) int trap_RealTime(ktime_t* qtime)
{
    if (qtime)
    {
        memset(qtime, 0, sizeof(*qtime));
    }
    return 0;
}

__attribute__((weak)) qhandle_t trap_R_RegisterShaderNoMip(const char* name)
{
    (void)name;
    return 0;
}

__attribute__((weak)) void trap_R_RemapShader(const char* oldShader, const char* newShader,
                                              const char* timeOffset)
{
    (void)oldShader;
    (void)newShader;
    (void)timeOffset;
}
