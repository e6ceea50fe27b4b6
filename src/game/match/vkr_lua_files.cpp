// Reading Lua sources: the local game folder first, then the host's file system.
#include <sys/types.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "vkr_lua.h"

static kboolean HasControlBytes(const char* s)
{
    for (const unsigned char* p = (const unsigned char*)s; *p; p++)
        if (*p < 32 || *p == 127)
            return ktrue;
    return kfalse;
}

static kboolean LocalPathOk(const char* path)
{
    size_t len = strlen(path);
    return len > 0 && len < 64 && path[0] != '/' && !strstr(path, "..") && !strchr(path, '\\') &&
                   !strchr(path, ':') && !HasControlBytes(path)
               ? ktrue
               : kfalse;
}

static kboolean GameFolderOk(const char* game)
{
    return game[0] && !strstr(game, "..") && !strchr(game, '/') && !strchr(game, '\\') &&
                   !strchr(game, ':')
               ? ktrue
               : kfalse;
}

static FILE* OpenUnder(const char* rootCvar, const char* game, const char* path)
{
    char root[MAX_CVAR_VALUE_STRING];
    trap_Cvar_VariableStringBuffer(rootCvar, root, sizeof(root));
    if (!root[0] || strlen(root) + strlen(game) + strlen(path) >= 510)
        return nullptr;
    char full[512];
    Com_sprintf(full, sizeof(full), "%s/%s/%s", root, game, path);
    return fopen(full, "rb");
}

// 1: read, 0: no local file, -1: a local file that gives no source
static int LocalRead(const char* path, char** out, int* length)
{
    if (!LocalPathOk(path))
        return 0;
    char game[64];
    trap_Cvar_VariableStringBuffer("fs_game", game, sizeof(game));
    if (!GameFolderOk(game))
        return 0;
    FILE* f = OpenUnder("fs_homepath", game, path);
    if (!f)
        f = OpenUnder("fs_basepath", game, path);
    if (!f)
        return 0;
    if (fseeko(f, 0, SEEK_END) != 0)
    {
        fclose(f);
        return 0;
    }
    // off_t may be 32 bits wide: a larger file then fails to tell its size
    long long size = (long long)ftello(f);
    if (size < 0 || size >= 0x80000000LL)
    {
        fclose(f);
        return 0;
    }
    if (size > LUA_MAX_SOURCE || fseeko(f, 0, SEEK_SET) != 0)
    {
        fclose(f);
        return -1;
    }
    char* buf = (char*)malloc((size_t)size + 1);
    if (!buf || fread(buf, 1, (size_t)size, f) != (size_t)size)
    {
        free(buf);
        fclose(f);
        return -1;
    }
    fclose(f);
    buf[size] = '\0';
    *out = buf;
    *length = (int)size;
    return 1;
}

char* VKR_LuaReadSource(const char* path, int* length)
{
    char* buf = nullptr;
    int local = LocalRead(path, &buf, length);
    if (local > 0)
        return buf;
    if (local < 0)
        return nullptr;
    fileHandle_t f = 0;
    int len = trap_FS_FOpenFile(path, &f, FS_READ);
    if (!f)
        return nullptr;
    if (len < 0 || len > LUA_MAX_SOURCE)
    {
        trap_FS_FCloseFile(f);
        return nullptr;
    }
    buf = (char*)malloc((size_t)len + 1);
    if (!buf)
    {
        trap_FS_FCloseFile(f);
        return nullptr;
    }
    trap_FS_Read(buf, len, f);
    trap_FS_FCloseFile(f);
    buf[len] = '\0';
    *length = len;
    return buf;
}
