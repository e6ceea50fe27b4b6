// The services the client module supplies to its copy of the shared code (printing and
// errors, the host's script parser, files, cvars, the menu string pool, the vector snap),
// answered as a module without them would. Linked only into programs that use the client's
// copies without the module (tests and benchmarks); the module's own definitions are strong.
#include <cmath>
#include <cstdlib>

#include "bg_pmove_calls.h"
#include "bg_characters.h"
#include "bg_shared_misc.h"
#include "k_shared.h"

#if !defined(BUILD_SERVER)

__attribute__((weak)) void Com_Printf(const char* fmt, ...)
{
    (void)fmt;
}

// an error must not return to its caller
__attribute__((weak)) void Com_Error(int level, const char* fmt, ...)
{
    (void)level;
    (void)fmt;
    abort();
}

__attribute__((weak)) int trap_PC_LoadSource(const char* filename)
{
    (void)filename;
    return 0;
}

__attribute__((weak)) int trap_PC_FreeSource(int handle)
{
    (void)handle;
    return 0;
}

__attribute__((weak)) int trap_PC_ReadToken(int handle, pc_token_t* pc_token)
{
    (void)handle;
    (void)pc_token;
    return 0;
}

__attribute__((weak)) int trap_PC_SourceFileAndLine(int handle, char* filename, int* line)
{
    (void)handle;
    (void)filename;
    (void)line;
    return 0;
}

__attribute__((weak)) int trap_PC_UnReadToken(int handle)
{
    (void)handle;
    return 0;
}

__attribute__((weak)) const char* String_Alloc(const char* p)
{
    (void)p;
    return nullptr;
}

__attribute__((weak)) int trap_FS_FOpenFile(const char* qpath, fileHandle_t* f, fsMode_t mode)
{
    (void)qpath;
    (void)mode;
    *f = 0;
    return -1;
}

__attribute__((weak)) void trap_FS_Read(void* buffer, int len, fileHandle_t f)
{
    (void)buffer;
    (void)len;
    (void)f;
}

__attribute__((weak)) void trap_FS_FCloseFile(fileHandle_t f)
{
    (void)f;
}

#if defined(BUILD_CLIENT)
__attribute__((weak)) qhandle_t trap_R_RegisterModel(const char* name)
{
    (void)name;
    return 0;
}
#endif

__attribute__((weak)) void trap_Cvar_Set(const char* var_name, const char* value)
{
    (void)var_name;
    (void)value;
}

__attribute__((weak)) void trap_SnapVector(float* v)
{
    v[0] = std::nearbyintf(v[0]);
    v[1] = std::nearbyintf(v[1]);
    v[2] = std::nearbyintf(v[2]);
}

#endif
