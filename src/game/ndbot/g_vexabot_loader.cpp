// Opens the bot library from the one configured folder, checks its build
// marker, takes its function table and starts it.
#include "g_vexabot.h"

#include <dirent.h>
#include <dlfcn.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

#ifndef KVR_BOT_ABI_SUFFIX
// Goes between the library name and ".so" in Vexabot_LoadLibrary, so a build that defines it looks
// for a differently named file.
#define KVR_BOT_ABI_SUFFIX ""
#endif

Bot_EngineFuncs_t g_BotFunctions;
IEngineInterface* g_InterfaceFunctions = nullptr;

// The handle, the function table and g_InterfaceFunctions end together in CloseLibrary. Pointers
// copied out of the table are dead after that call, because the code they point at has been
// unloaded.
static void* g_BotLibrary = nullptr;
static kboolean g_IsVexabotLoaded = kfalse;
static char g_VexabotLibPath[MAX_QPATH * 8];

// Looked up by error code, so the order of the texts has to follow the values of the BOT_ERROR
// codes.
static const char* const BOTERRORS[BOT_NUM_ERRORS] = {
    "None",
    "Bot Library not found",
    "Unable to get Bot Functions from DLL",
    "Error Initializing the Bot",
    "Invalid Interface Functions",
    "Wrong Version",
    "Error Initializing File System",
};

const char* Vexabot_ErrorString(int code)
{
    // The cast folds both bounds into one test: -1 becomes the largest unsigned value, fails the
    // comparison and gives an empty text instead of reading before the array.
    unsigned int index = (unsigned int)code;
    return index < BOT_NUM_ERRORS ? BOTERRORS[index] : "";
}

const char* OB_VA(const char* fmt, ...)
{
    // A ring of static buffers: a returned text stays valid until OB_VA_BUFFERS further calls have
    // been made. That lets one result be an argument of the next call, but a text that must last
    // longer has to be copied. Longer output is cut to OB_VA_LENGTH - 1 characters.
    static char buffers[OB_VA_BUFFERS][OB_VA_LENGTH];
    static int current;
    char* out = buffers[current];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(out, OB_VA_LENGTH, fmt, ap);
    va_end(ap);
    out[OB_VA_LENGTH - 1] = 0;
    current = (current + 1) % OB_VA_BUFFERS;
    return out;
}

const char* Vexabot_FixPath(const char* path)
{
    // One static buffer serves all calls, so the next call overwrites the earlier result. A null
    // path gives an empty string, and a\b comes back as a/b.
    static char fixed[VEXABOT_FIXPATH];
    memset(fixed, 0, sizeof(fixed));
    if (path)
        K_strncpyz(fixed, path, sizeof(fixed));
    for (char* c = fixed; *c; c++)
        if (*c == '\\')
            *c = '/';
    return fixed;
}

void Vexabot_strncpy(char* dest, const char* src, int count)
{
    // A null pointer or a count of zero or less leaves dest untouched. The test also keeps a
    // negative count from turning into a huge size_t.
    if (!dest || !src || count <= 0)
        return;
    strncpy(dest, src, (size_t)count);
}

kboolean IsVexabotLoaded(void)
{
    return g_IsVexabotLoaded;
}

const char* Vexabot_GetLibraryPath(void)
{
    return g_VexabotLibPath;
}

void Vexabot_Load_PrintMsg(const char* msg)
{
    // The message is passed as an argument and not as the format, so a percent sign in a path or
    // error text is printed as it stands.
    G_Printf("Vexa-bot: %s%s\n", "^2", msg);
}

void Vexabot_Load_PrintErr(const char* msg)
{
    G_Printf("Vexa-bot: %s%s\n", "^1", msg);
}

static void OB_ShowLastError(const char* context)
{
    // dlerror hands out the latest error once and clears it, so it is read a single time into a
    // variable, and before any other dl call could replace it.
    const char* error = dlerror();
    Vexabot_Load_PrintErr(
        OB_VA("%s Failed with Error: %s", context, error ? error : "<unknown error>"));
}

// only files the server's own user controls may be run: no group or world write
static kboolean WritableByOthers(const char* path)
{
    struct stat st;
    // Either write bit is enough: mode 0755 gives false, 0775 and 0757 give true.
    return stat(path, &st) == 0 && (st.st_mode & (S_IWGRP | S_IWOTH)) ? ktrue : kfalse;
}

// The start folder has depth 0, and a folder is entered only from a depth below this, so the
// recursion ends at depth 16.
static const int kMaxFolderDepth = 16;
static const int kMaxFolderEntries = 20000;

// The first folder or file below `folder` that its group or others may write, copied into
// `found`; links are judged by what they point at and not followed into.
static kboolean FindWritableBelow(const char* folder, int depth, int& entries, char* found,
                                  size_t size)
{
    DIR* dir = opendir(folder);
    if (!dir)
        return kfalse;
    kboolean hit = kfalse;
    char path[MAX_QPATH * 8];
    // entries is shared by reference through the whole recursion, so the limit counts the entire
    // tree and not one folder. The "." and ".." entries count too.
    for (struct dirent* e = readdir(dir); e && !hit && ++entries < kMaxFolderEntries;
         e = readdir(dir))
    {
        if (!strcmp(e->d_name, ".") || !strcmp(e->d_name, ".."))
            continue;
        if ((size_t)snprintf(path, sizeof(path), "%s/%s", folder, e->d_name) >= sizeof(path))
            continue;
        if (WritableByOthers(path))
        {
            K_strncpyz(found, path, (int)size);
            hit = ktrue;
            break;
        }
        struct stat own;
        // lstat describes a link itself, so a link to a folder is not S_ISDIR here. This keeps a
        // link that points back up the tree from sending the walk round in circles.
        if (depth < kMaxFolderDepth && lstat(path, &own) == 0 && S_ISDIR(own.st_mode))
            hit = FindWritableBelow(path, depth + 1, entries, found, size);
    }
    closedir(dir);
    return hit;
}

// The folder itself, the library file, then every folder and script below.
static kboolean FindWritable(const char* folder, const char* library, char* found, size_t size)
{
    const char* first = WritableByOthers(folder)    ? folder
                        : WritableByOthers(library) ? library
                                                    : nullptr;
    if (first)
    {
        K_strncpyz(found, first, (int)size);
        return ktrue;
    }
    int entries = 0;
    return FindWritableBelow(folder, 0, entries, found, size);
}

static void* Vexabot_LL(const char* file)
{
    // Stored before dlopen; Vexabot_LoadLibrary empties it again when no handle comes back.
    K_strncpyz(g_VexabotLibPath, file, sizeof(g_VexabotLibPath));
    void* handle = dlopen(file, RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        OB_ShowLastError("LoadLibrary");
    // file usually points into an OB_VA buffer, and on failure this is the second OB_VA call since
    // it was made. OB_VA_BUFFERS therefore has to be at least 3.
    Vexabot_Load_PrintMsg(OB_VA("Looking for %s, %s", file, handle ? "found." : "not found"));
    return handle;
}

static void ClearFunctions(void)
{
    memset(&g_BotFunctions, 0, sizeof(g_BotFunctions));
}

static void CloseLibrary(void)
{
    // Works from any stage of a load, and a second call does nothing more, since null handles and
    // pointers are accepted. The table is zeroed because its pointers lead into the library just
    // closed.
    if (g_BotLibrary)
        dlclose(g_BotLibrary);
    g_BotLibrary = nullptr;
    ClearFunctions();
    // The interface object is owned here once a load gets this far, so it must come from new, and
    // a fresh one must be set before the next load.
    delete g_InterfaceFunctions;
    g_InterfaceFunctions = nullptr;
    g_IsVexabotLoaded = kfalse;
}

void Vexabot_FreeLibrary(void)
{
    CloseLibrary();
}

static kboolean HasParentStep(const char* path)
{
    // Matches ".." only as a whole path step: /a/../b is caught, while /a/..b and /a/b.. are
    // ordinary names and pass.
    for (const char* p = strstr(path, ".."); p; p = strstr(p + 1, ".."))
        if ((p == path || p[-1] == '/') && (p[2] == 0 || p[2] == '/'))
            return ktrue;
    return kfalse;
}

// The folder must be absolute and, like the file, writable by nobody but its
// owner; the bare name, the current folder and HOME are never searched.
static void* OpenFromFolder(const char* folder, const char* file)
{
    if (!folder || folder[0] != '/' || HasParentStep(folder))
    {
        Vexabot_Load_PrintErr(
            OB_VA("Library folder must be an absolute path: %s", folder ? folder : ""));
        return nullptr;
    }
    const char* path = OB_VA("%s/%s", folder, file);
    char refused[MAX_QPATH * 8];
    if (FindWritable(folder, path, refused, sizeof(refused)))
    {
        K_strncpyz(g_VexabotLibPath, path, sizeof(g_VexabotLibPath));
        Vexabot_Load_PrintErr(OB_VA("Refusing %s: writable by group or others; the bot library "
                                    "loads only what no one else may write (chmod go-w)",
                                    refused));
        return nullptr;
    }
    return Vexabot_LL(path);
}

int Vexabot_LoadLibrary(int version, const char* lib, const char* path)
{
    // Runs in fixed steps: open the file, compare the build marker, fetch the function table, then
    // initialize. g_InterfaceFunctions must be set beforehand, as it is handed to pfnInitialize.
    // Call Vexabot_FreeLibrary before loading again, because the handle is overwritten here.
    const char* file = OB_VA("%s%s.so", lib ? lib : "", KVR_BOT_ABI_SUFFIX);
    char fileName[OB_VA_LENGTH];
    // Copied out of the OB_VA ring so that later messages cannot overwrite the name.
    K_strncpyz(fileName, file, sizeof(fileName));

    g_BotLibrary = OpenFromFolder(path, fileName);
    if (!g_BotLibrary)
    {
        g_VexabotLibPath[0] = 0;
        return BOT_ERROR_CANTLOADDLL;
    }

    typedef unsigned int (*buildMarker_t)(void);
    buildMarker_t marker = (buildMarker_t)dlsym(g_BotLibrary, "VKR2_VexabotBuild");
    // Checked before the table is requested, so a library from another build does not get to fill
    // a structure whose layout may differ from its own.
    if (!marker || marker() != VEXABOT_BUILD)
    {
        Vexabot_Load_PrintErr("Vexa-bot build mismatch: install the matching runtime from the "
                              "selected VKR2 Game/Editor package.");
        CloseLibrary();
        return BOT_ERROR_WRONGVERSION;
    }

    ClearFunctions();
    typedef int (*exportTable_t)(Bot_EngineFuncs_t*, int);
    exportTable_t exportTable = (exportTable_t)dlsym(g_BotLibrary, "ExportBotFunctionsFromDLL");
    int result;
    if (!exportTable)
    {
        OB_ShowLastError("GetProcAddress");
        result = BOT_ERROR_CANTGETBOTFUNCTIONS;
    }
    else
    {
        // The library receives the size of this side's table together with its address and fills
        // it in place.
        result = exportTable(&g_BotFunctions, (int)sizeof(g_BotFunctions));
        if (result == BOT_ERROR_NONE)
        {
            // A table delivered without pfnInitialize counts as a bad interface; the loaded flag
            // turns true only when initialization itself returns BOT_ERROR_NONE.
            result = g_BotFunctions.pfnInitialize
                         ? g_BotFunctions.pfnInitialize(g_InterfaceFunctions, version)
                         : BOT_ERROR_BAD_INTERFACE;
            g_IsVexabotLoaded = result == BOT_ERROR_NONE ? ktrue : kfalse;
        }
    }
    if (result != BOT_ERROR_NONE)
    {
        Vexabot_Load_PrintErr(OB_VA("Vexa-bot Failed with Error: %s", Vexabot_ErrorString(result)));
        // Undoes a half-finished load, including the table and the interface object; result still
        // carries the reason to the caller.
        CloseLibrary();
    }
    return result;
}
