// Reading Lua sources: the local game folder first, then the host's file system.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <sys/types.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "vkr_lua.h"

// Reads Lua sources for the host and gives modules their file functions. Reads try the folders
// stored by VKR_LuaFixRoots, home before base, and then fall back on the host's file system;
// writes go through host handles, after checks of the path, of links, of the file type and of the
// number of files. The open files of a Lua state sit in a slot table in its registry, and a module
// gets slot numbers, not the handles behind them. VKR_LuaFixRoots must run before a local file can
// be found, and VKR_LuaRegisterFiles before a module can call the functions.
static kboolean HasControlBytes(const char* s)
{
    for (const unsigned char* p = (const unsigned char*)s; *p; p++)
        if (*p < 32 || *p == 127)
            return ktrue;
    return kfalse;
}

// Takes relative paths of 1 to 63 bytes. A refused path makes LocalOpen return null without
// notRegular, so it counts as having no local file and the host's file system is asked instead.
static kboolean LocalPathOk(const char* path)
{
    size_t len = strlen(path);
    return len > 0 && len < 64 && path[0] != '/' && !strstr(path, "..") && !strchr(path, '\\') &&
                   !strchr(path, ':') && !HasControlBytes(path)
               ? ktrue
               : kfalse;
}

// The name must be a single folder, since it is pasted between a root and a path. With an empty
// fs_game nothing local is opened or listed.
static kboolean GameFolderOk(const char* game)
{
    return game[0] && !strstr(game, "..") && !strchr(game, '/') && !strchr(game, '\\') &&
                   !strchr(game, ':')
               ? ktrue
               : kfalse;
}

// the folders of module files and databases, read once in the life of the process so a
// module that changes the cvars later still reads and writes where it started
static vkrLuaRoots roots;

// Until this has run the roots are empty strings, which the functions below take as having no
// local folder.
void VKR_LuaFixRoots(void)
{
    trap_Cvar_VariableStringBuffer("fs_homepath", roots.home, sizeof(roots.home));
    trap_Cvar_VariableStringBuffer("fs_basepath", roots.base, sizeof(roots.base));
    trap_Cvar_VariableStringBuffer("fs_game", roots.game, sizeof(roots.game));
    roots.fixed = ktrue;
}

const vkrLuaRoots* VKR_LuaRoots(void)
{
    return &roots;
}

// the game folder of a root
static bool GameRoot(const char* root, char* out, size_t size)
{
    // A length of size or more means the text was cut, and a cut path would name some other
    // folder.
    return root[0] && GameFolderOk(roots.game) &&
           Com_sprintf(out, (int)size, "%s/%s", root, roots.game) < (int)size;
}

// a file of the game folder of the write root is opened only when no component below
// that folder is a symbolic link
kboolean VKR_LuaWritePathHasLink(const char* path)
{
    char root[512];
    return GameRoot(roots.home, root, sizeof(root)) && VKR_LuaPathHasLink(root, path) ? ktrue
                                                                                      : kfalse;
}

// opens a regular file for reading without waiting: a FIFO, a device or a socket is closed
// again at once (notRegular set), never read
static FILE* OpenUnder(const char* root, const char* game, const char* path, kboolean* notRegular)
{
    // The sum is at most 509; two slashes and the closing zero bring it to 512, the size of the
    // buffer.
    if (!root[0] || strlen(root) + strlen(game) + strlen(path) >= 510)
        return nullptr;
    char full[512];
    Com_sprintf(full, sizeof(full), "%s/%s/%s", root, game, path);
    // This compares pointers, not text, so a caller has to pass roots.home itself for the link
    // check to apply.
    if (root == roots.home && VKR_LuaWritePathHasLink(path))
        return nullptr;
    // O_NONBLOCK keeps the open of a FIFO without a writer from hanging. O_NOFOLLOW covers the
    // last component only, which is why the folders above it are walked first.
    int fd = open(full, O_RDONLY | O_CLOEXEC | O_NONBLOCK | (root == roots.home ? O_NOFOLLOW : 0));
    if (fd < 0)
        return nullptr;
    struct stat st;
    // The type is asked of the open descriptor, so it belongs to the very file that will be read,
    // even if the name is replaced meanwhile.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
    {
        *notRegular = ktrue;
        close(fd);
        return nullptr;
    }
    // reads of a regular file do not wait on O_NONBLOCK; it is taken off all the same
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // Once fdopen succeeds the stream owns the descriptor and fclose ends both; only on failure is
    // it still ours to close.
    FILE* f = fdopen(fd, "rb");
    if (!f)
        close(fd);
    return f;
}

// the local file of a path with its size below 2^31, or null; notRegular is set when one of
// the folders holds something else under that name
static FILE* LocalOpen(const char* path, long long* size, kboolean* notRegular)
{
    if (!LocalPathOk(path))
        return nullptr;
    if (!GameFolderOk(roots.game))
        return nullptr;
    // A file in home hides one of the same name in base. Something in home that is not a regular
    // file ends the search too.
    FILE* f = OpenUnder(roots.home, roots.game, path, notRegular);
    if (!f && !*notRegular)
        f = OpenUnder(roots.base, roots.game, path, notRegular);
    if (!f)
        return nullptr;
    // off_t may be 32 bits wide: a larger file then fails to tell its size
    if (fseeko(f, 0, SEEK_END) != 0 || (*size = (long long)ftello(f)) < 0 ||
        *size >= 0x80000000LL || fseeko(f, 0, SEEK_SET) != 0)
    {
        fclose(f);
        return nullptr;
    }
    return f;
}

// 1: read, 0: no local file, -1: a local file that gives no source
static int LocalRead(const char* path, char** out, int* length)
{
    long long size = 0;
    kboolean notRegular = kfalse;
    FILE* f = LocalOpen(path, &size, &notRegular);
    // 0 lets VKR_LuaReadSource go on to the host's file system, while -1 ends the search there.
    if (!f)
        return notRegular ? -1 : 0;
    if (size > LUA_MAX_SOURCE)
    {
        fclose(f);
        return -1;
    }
    // The extra byte holds the closing zero and also keeps the request above zero for an empty
    // file.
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

// The caller owns the returned buffer and frees it with free(). The length leaves out the closing
// zero, and it is not set when null is returned.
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

// ---- the file functions of the nd library ----

#define LUA_MAX_FILES   32
// The message in CheckIoLength spells this number out, so the two have to change together.
#define LUA_MAX_IO      (1024 * 1024)
// Bounds the host's list and also the names of all sources together, each counted with its closing
// zero.
#define LUA_LIST_BUFFER 65536
// module writes stay in this folder, away from the configuration the server runs
#define LUA_WRITE_FOLDER "luadata/"

// An open slot has either handle or local set; a slot with both zero is free. The count in
// remaining is what Lua_Read may still hand out.
typedef struct
{
    fileHandle_t handle;
    FILE* local;
    int mode;
    int remaining;
} vkrLuaFile;

typedef struct
{
    vkrLuaFile slots[LUA_MAX_FILES];
} vkrLuaFiles;

// Only the address serves, as a registry key no other code can hit by chance; the value is not
// read.
static const char filesRegistryKey = 0;

// The clearing is what marks the slot as free, and on a slot that is already empty nothing is
// closed.
static void CloseSlot(vkrLuaFile* f)
{
    if (f->local)
        fclose(f->local);
    else if (f->handle)
        trap_FS_FCloseFile(f->handle);
    memset(f, 0, sizeof(*f));
}

// Runs as the __gc of the slot table, so files a module left open are closed when its state goes
// away.
static int CloseAll(lua_State* L)
{
    vkrLuaFiles* files = (vkrLuaFiles*)luaL_checkudata(L, 1, "vkr.files");
    for (vkrLuaFile& f : files->slots)
        CloseSlot(&f);
    return 0;
}

// The pointer stays good after the pop because the registry still holds the userdata.
static vkrLuaFiles* Files(lua_State* L)
{
    lua_rawgetp(L, LUA_REGISTRYINDEX, &filesRegistryKey);
    vkrLuaFiles* files = (vkrLuaFiles*)lua_touserdata(L, -1);
    lua_pop(L, 1);
    return files;
}

// Raises a Lua error instead of returning on a bad path, so callers need no check. The text
// belongs to Lua and lasts while the argument is on the stack.
static const char* Path(lua_State* L, int arg, kboolean mayBeEmpty)
{
    size_t len = 0;
    const char* path = luaL_checklstring(L, arg, &len);
    if (len >= 64 || (len == 0 && !mayBeEmpty))
        luaL_argerror(L, arg, "invalid VFS path length");
    // The two lengths differ when the string has a zero byte inside, which would hide the rest of
    // it from the C functions.
    if (strlen(path) != len || path[0] == '/' || strstr(path, "..") || strpbrk(path, "\\:$"))
        luaL_argerror(L, arg, "expected relative VFS path without traversal");
    if (HasControlBytes(path))
        luaL_argerror(L, arg, "control character in VFS path");
    return path;
}

// Looks at the text only and leaves ".." to Path. "luadata/stats.json" passes, "luadata/" has no
// name after the folder, and "luadata/a.txt.cfg" fails because the last dot decides.
kboolean VKR_LuaDataPath(const char* path)
{
    static const char* const extensions[] = {".txt", ".log", ".json", ".csv", ".dat"};
    size_t folder = strlen(LUA_WRITE_FOLDER);
    if (strncmp(path, LUA_WRITE_FOLDER, folder) || !path[folder])
        return kfalse;
    const char* dot = strrchr(path, '.');
    // A dot in a folder name is no extension: "luadata/v1.txt/data" gives ".txt/data", which holds
    // a slash.
    if (!dot || strchr(dot, '/'))
        return kfalse;
    for (const char* ext : extensions)
        if (!K_stricmp(dot, ext))
            return ktrue;
    return kfalse;
}

// ---- what a module may make in luadata/ ----

// the entries of a folder and its subfolders, counted up to the limit
static int CountEntries(const char* dir, int limit, int depth)
{
    // A folder that does not exist yet counts as empty, so the first file can be made.
    DIR* d = opendir(dir);
    if (!d)
        return 0;
    int n = 0;
    for (struct dirent* e = readdir(d); e && n < limit; e = readdir(d))
    {
        if (!strcmp(e->d_name, ".") || !strcmp(e->d_name, ".."))
            continue;
        n++;
        char sub[512];
        struct stat st;
        // lstat does not follow links, so a link counts as one entry and cannot lead the walk in a
        // circle. Subfolders get only what is left of the limit.
        if (depth < 8 &&
            Com_sprintf(sub, sizeof(sub), "%s/%s", dir, e->d_name) < (int)sizeof(sub) &&
            lstat(sub, &st) == 0 && S_ISDIR(st.st_mode))
            n += CountEntries(sub, limit - n, depth + 1);
    }
    closedir(d);
    return n;
}

static const char* const kNotRegular =
    "not a regular file (a FIFO, device or socket is never opened)";

// Null means no objection, otherwise the text says why not. An existing regular file passes
// without a count, so files can still be rewritten when the folder is full; a link is refused
// because lstat does not see a regular file.
const char* VKR_LuaRegularFileOrNone(const char* full, kboolean creates)
{
    struct stat st;
    if (lstat(full, &st) == 0)
        return S_ISREG(st.st_mode) ? nullptr : kNotRegular;
    // Other errors are left for the open itself to report.
    if (errno != ENOENT || !creates)
        return nullptr;
    char folder[512];
    if (!roots.home[0] || !GameFolderOk(roots.game) ||
        Com_sprintf(folder, sizeof(folder), "%s/%s/" LUA_WRITE_FOLDER, roots.home, roots.game) >=
            (int)sizeof(folder))
        return nullptr;
    if (CountEntries(folder, LUA_DATA_FILES, 0) >= LUA_DATA_FILES)
        return va(LUA_WRITE_FOLDER " holds %d files, the most the modules may make",
                  LUA_DATA_FILES);
    return nullptr;
}

const char* VKR_LuaWritableFile(const char* path)
{
    char full[512];
    if (!roots.home[0] || !GameFolderOk(roots.game) ||
        Com_sprintf(full, sizeof(full), "%s/%s/%s", roots.home, roots.game, path) >=
            (int)sizeof(full))
        return nullptr;
    const char* refused = VKR_LuaRegularFileOrNone(full, ktrue);
    // The pointer tells the two refusals apart: kNotRegular lacks the path and gets it here, while
    // the message about the count is complete.
    return refused == kNotRegular ? va("%s is %s", path, refused) : refused;
}

// Misuse raises an error, while a file that cannot be opened gives the pair 0, -1. On success the
// pair is the slot number, from 1, and the length.
static int Lua_FOpenFile(lua_State* L)
{
    const char* path = Path(L, 1, kfalse);
    lua_Integer mode = luaL_checkinteger(L, 2);
    if (mode < FS_READ || mode > FS_APPEND)
        luaL_argerror(L, 2, "unsupported filesystem mode");
    if (mode != FS_READ && !VKR_LuaDataPath(path))
        luaL_argerror(L, 1,
                      "writes go to " LUA_WRITE_FOLDER " with .txt, .log, .json, .csv or .dat");
    // nothing a module opens passes through a symbolic link standing in the write folder
    if (VKR_LuaWritePathHasLink(path))
    {
        lua_pushinteger(L, 0);
        lua_pushinteger(L, -1);
        return 2;
    }
    vkrLuaFiles* files = Files(L);
    // The slot is found before anything is opened, so running out of slots leaves no open file
    // behind.
    int slot = 0;
    while (slot < LUA_MAX_FILES && (files->slots[slot].handle || files->slots[slot].local))
        slot++;
    if (slot == LUA_MAX_FILES)
        return luaL_error(L, "Lua VM file handle limit reached (32)");
    if (mode != FS_READ)
    {
        // This has to come before the open, which may create the file and so change what is
        // counted.
        const char* refused = VKR_LuaWritableFile(path);
        if (refused)
            return luaL_error(L, "trap_FS_FOpenFile: %s", refused);
    }
    vkrLuaFile* f = &files->slots[slot];
    long long size = 0;
    int length = -1;
    kboolean notRegular = kfalse;
    if (mode == FS_READ && (f->local = LocalOpen(path, &size, &notRegular)) != nullptr)
        length = (int)size;
    else if (notRegular)
        return luaL_error(L,
                          "trap_FS_FOpenFile: %s is not a regular file (a FIFO, device or "
                          "socket is never opened)",
                          path);
    else
    {
        length = trap_FS_FOpenFile(path, &f->handle, (fsMode_t)mode);
        if (length < 0 || !f->handle)
            length = -1;
    }
    // CloseSlot also gives back a handle the host may have set along with a negative length.
    if (length < 0)
    {
        CloseSlot(f);
        lua_pushinteger(L, 0);
        lua_pushinteger(L, -1);
        return 2;
    }
    f->mode = (int)mode;
    f->remaining = length;
    lua_pushinteger(L, slot + 1);
    lua_pushinteger(L, length);
    return 2;
}

// Handle 1 is slot 0, so the 0 of a failed open is refused here. Numbers of closed slots are
// refused as well.
static vkrLuaFile* File(lua_State* L, int arg)
{
    lua_Integer n = luaL_checkinteger(L, arg);
    vkrLuaFiles* files = Files(L);
    if (n < 1 || n > LUA_MAX_FILES || (!files->slots[n - 1].handle && !files->slots[n - 1].local))
        luaL_argerror(L, arg, "file handle is not open in this Lua VM");
    return &files->slots[n - 1];
}

static int CheckIoLength(lua_State* L, int arg)
{
    lua_Integer n = luaL_checkinteger(L, arg);
    if (n < 0 || n > LUA_MAX_IO)
        luaL_argerror(L, arg, "length must be between 0 and 1048576 bytes");
    return (int)n;
}

// Returns at most what is left: of a 10-byte file, reads of 8 give 8 bytes, then 2, then an empty
// string.
static int Lua_Read(lua_State* L)
{
    vkrLuaFile* f = File(L, 1);
    int length = CheckIoLength(L, 2);
    if (f->mode != FS_READ)
        luaL_argerror(L, 1, "file is not open for reading");
    int amount = length < f->remaining ? length : f->remaining;
    if (amount <= 0)
    {
        lua_pushliteral(L, "");
        return 1;
    }
    luaL_Buffer b;
    char* buf = luaL_buffinitsize(L, &b, (size_t)amount);
    // trap_FS_Read gives no count here, so bytes it did not fill come out as zeros and not as old
    // memory.
    memset(buf, 0, (size_t)amount);
    if (f->local)
        amount = (int)fread(buf, 1, (size_t)amount, f->local);
    else
        trap_FS_Read(buf, amount, f->handle);
    f->remaining -= amount;
    luaL_pushresultsize(&b, (size_t)amount);
    return 1;
}

static int Lua_Write(lua_State* L)
{
    size_t size = 0;
    const char* data = luaL_checklstring(L, 1, &size);
    int length = CheckIoLength(L, 2);
    if ((size_t)length > size)
        luaL_argerror(L, 2, "length exceeds string size");
    vkrLuaFile* f = File(L, 3);
    if (f->mode == FS_READ)
        luaL_argerror(L, 3, "file is not open for writing");
    // Charged before the write, because going over the quota raises an error and then nothing may
    // have been written.
    VKR_LuaChargeWrite(L, length);
    // A slot open for writing has a host handle, since LocalOpen is used for FS_READ alone.
    lua_pushinteger(L, length ? trap_FS_Write(data, length, f->handle) : 0);
    return 1;
}

// The slot is free at once, so a later open can return the same number for another file.
static int Lua_FCloseFile(lua_State* L)
{
    CloseSlot(File(L, 1));
    return 0;
}

// The one slash allowed is the whole extension "/", which asks for folders. An empty extension
// matches every name that is not a folder.
static kboolean ExtensionOk(const char* ext, size_t len)
{
    if (len >= 64 || strlen(ext) != len || strstr(ext, "..") || strpbrk(ext, ":\\"))
        return kfalse;
    return !strchr(ext, '/') || !strcmp(ext, "/") ? ktrue : kfalse;
}

// The table has to be an absolute index, as the loop pushes onto the stack. Case is ignored, so
// "A.lua" hides "a.lua".
static kboolean Listed(lua_State* L, int table, const char* name)
{
    lua_Integer n = luaL_len(L, table);
    for (lua_Integer i = 1; i <= n; i++)
    {
        lua_rawgeti(L, table, i);
        kboolean same = !K_stricmp(lua_tostring(L, -1), name) ? ktrue : kfalse;
        lua_pop(L, 1);
        if (same)
            return ktrue;
    }
    return kfalse;
}

static kboolean NameMatches(const char* dir, const char* name, const char* ext)
{
    char full[512];
    if (Com_sprintf(full, sizeof(full), "%s/%s", dir, name) >= (int)sizeof(full))
        return kfalse;
    struct stat st;
    if (stat(full, &st) != 0)
        return kfalse;
    kboolean folder = S_ISDIR(st.st_mode) ? ktrue : kfalse;
    if (!strcmp(ext, "/"))
        return folder;
    size_t n = strlen(name), e = strlen(ext);
    // For "maps.lua" and ".lua" the comparison starts at 8 - 4 = 4, the dot.
    return !folder && n >= e && !K_stricmp(name + n - e, ext) ? ktrue : kfalse;
}

static void ListLocal(lua_State* L, int table, const char* root, const char* folder,
                      const char* ext, int* used)
{
    const char* game = roots.game;
    if (!root[0] || !GameFolderOk(game) || strlen(root) + strlen(game) + strlen(folder) >= 506)
        return;
    char dir[512];
    Com_sprintf(dir, sizeof(dir), "%s/%s/%s", root, game, folder);
    DIR* d = opendir(dir);
    if (!d)
        return;
    int seen = 0;
    for (struct dirent* e = readdir(d); e; e = readdir(d))
    {
        // each name is compared with those listed: a folder of thousands takes long
        if ((++seen & 63) == 0 && VKR_LuaPastDeadline(VKR_LuaVM(L)))
        {
            // Closed first because VKR_LuaStop must not come back: the loop below would go on with
            // a closed folder.
            closedir(d);
            VKR_LuaStop(L);
        }
        int len = (int)strlen(e->d_name);
        if (!strcmp(e->d_name, ".") || !strcmp(e->d_name, "..") ||
            !NameMatches(dir, e->d_name, ext) || *used + len >= LUA_LIST_BUFFER ||
            Listed(L, table, e->d_name))
            continue;
        lua_pushstring(L, e->d_name);
        lua_rawseti(L, table, luaL_len(L, table) + 1);
        *used += len + 1;
    }
    closedir(d);
}

static int Lua_GetFileList(lua_State* L)
{
    const char* folder = Path(L, 1, ktrue);
    size_t extLen = 0;
    const char* ext = luaL_checklstring(L, 2, &extLen);
    if (!ExtensionOk(ext, extLen))
        luaL_argerror(L, 2, "invalid file extension");
    // Zeroed, so that past the last name an empty one is found and the loop below stops.
    char* list = (char*)calloc(1, LUA_LIST_BUFFER);
    if (!list)
        return luaL_error(L, "out of memory");
    int count = trap_FS_GetFileList(folder, ext, list, LUA_LIST_BUFFER);
    lua_newtable(L);
    int table = lua_gettop(L);
    int used = 0, index = 0;
    for (int i = 0; i < count && used < LUA_LIST_BUFFER; i++)
    {
        // Names lie end to end: for "a.lua" and "b.lua" used goes from 0 to 6 to 12.
        int len = (int)strnlen(list + used, (size_t)(LUA_LIST_BUFFER - used));
        if (!len || used + len >= LUA_LIST_BUFFER)
            break;
        lua_pushlstring(L, list + used, (size_t)len);
        lua_rawseti(L, table, ++index);
        used += len + 1;
    }
    // Freed before ListLocal, which can leave through a Lua error when the deadline has passed.
    free(list);
    ListLocal(L, table, roots.home, folder, ext, &used);
    ListLocal(L, table, roots.base, folder, ext, &used);
    return 1;
}

static const luaL_Reg fileFunctions[] = {
    {"trap_FS_FOpenFile", Lua_FOpenFile},
    {"trap_FS_Read", Lua_Read},
    {"trap_FS_Write", Lua_Write},
    {"trap_FS_FCloseFile", Lua_FCloseFile},
    {"trap_FS_GetFileList", Lua_GetFileList},
    {"FS_GetFileList", Lua_GetFileList},
    {nullptr, nullptr},
};

// Expects the library table on top of the stack and leaves it there. A second call on the same
// state keeps the slot table, so open files stay open.
void VKR_LuaRegisterFiles(lua_State* L)
{
    lua_rawgetp(L, LUA_REGISTRYINDEX, &filesRegistryKey);
    kboolean exists = lua_isuserdata(L, -1) ? ktrue : kfalse;
    lua_pop(L, 1);
    if (!exists)
    {
        void* files = lua_newuserdatauv(L, sizeof(vkrLuaFiles), 0);
        // Cleared before the metatable is set, so CloseAll finds only empty slots even if nothing
        // was opened.
        memset(files, 0, sizeof(vkrLuaFiles));
        // The metatable is on the stack whether it is new or not. Its __gc must be in place before
        // lua_setmetatable, since Lua marks an object for finalization at that moment.
        if (luaL_newmetatable(L, "vkr.files"))
        {
            lua_pushcfunction(L, CloseAll);
            lua_setfield(L, -2, "__gc");
        }
        lua_setmetatable(L, -2);
        lua_rawsetp(L, LUA_REGISTRYINDEX, &filesRegistryKey);
    }
    luaL_setfuncs(L, fileFunctions, 0);
    lua_pushinteger(L, FS_READ);
    lua_setfield(L, -2, "FS_READ");
    lua_pushinteger(L, FS_WRITE);
    lua_setfield(L, -2, "FS_WRITE");
    lua_pushinteger(L, FS_APPEND);
    lua_setfield(L, -2, "FS_APPEND");
}
