// SQLite for Lua modules: the installed LuaSQL driver, whose connect is replaced
// by an open confined to the game folder, with an authorizer and defensive mode.
#include <dlfcn.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <cstring>
#include <initializer_list>

#include "g_match.h"
#include "vkr_lua.h"

#define SQL_PATH_MAX 1024

// the installed driver's records (LuaSQL 2.6, SQLite 3 driver); another version may lay
// them out differently, so the driver is refused unless its _VERSION names this one
typedef struct
{
    short closed;
} sqlEnvData_t;

typedef struct
{
    short closed;
    int env;
    short auto_commit;
    unsigned int cur_counter;
    sqlite3* sql_conn;
} sqlConnData_t;

static const char* const kEnvMeta = "SQLite3 environment";
static const char* const kConnMeta = "SQLite3 connection";
static const char* const kDriverVersion = "LuaSQL 2.6.";

kboolean VKR_LuaSqlDriverVersionOk(const char* version)
{
    size_t n = strlen(kDriverVersion);
    if (!version || strncmp(version, kDriverVersion, n))
        return kfalse;
    // the patch number, then the end or a blank
    const char* p = version + n;
    if (*p < '0' || *p > '9')
        return kfalse;
    while (*p >= '0' && *p <= '9')
        p++;
    return *p == '\0' || *p == ' ' ? ktrue : kfalse;
}

int SqlAuthorize(void* user, int action, const char* a, const char* b, const char* c, const char* d)
{
    (void)user;
    (void)b;
    (void)c;
    (void)d;
    if (action == SQLITE_ATTACH)
        return SQLITE_DENY;
    if (action == SQLITE_PRAGMA && a &&
        (!K_stricmp(a, "temp_store_directory") || !K_stricmp(a, "data_store_directory")))
        return SQLITE_DENY;
    return SQLITE_OK;
}

// slashes only, no control byte, no "." or ".." segment, no trailing slash
static kboolean NormalisePath(const char* in, char* out)
{
    size_t len = strlen(in);
    if (len < 1 || len > SQL_PATH_MAX - 1)
        return kfalse;
    for (size_t i = 0; i <= len; i++)
    {
        unsigned char c = (unsigned char)in[i];
        if (c >= 1 && c <= 31)
            return kfalse;
        out[i] = c == '\\' ? '/' : (char)c;
    }
    for (const char* seg = out;;)
    {
        const char* end = strchr(seg, '/');
        size_t n = end ? (size_t)(end - seg) : strlen(seg);
        if ((n == 1 && seg[0] == '.') || (n == 2 && seg[0] == '.' && seg[1] == '.'))
            return kfalse;
        if (!end)
            break;
        seg = end + 1;
    }
    for (len = strlen(out); len > 1 && out[len - 1] == '/'; len--)
        out[len - 1] = '\0';
    return ktrue;
}

static size_t BuildPath(lua_State* L, const char* source, char* path)
{
    const char* home = VKR_LuaRoots()->home;
    const char* game = VKR_LuaRoots()->game;
    if (!home[0] || !game[0])
        luaL_error(L, "LuaSQL: fs_homepath/fs_game unavailable");
    char joined[SQL_PATH_MAX * 2], root[SQL_PATH_MAX], file[SQL_PATH_MAX];
    Com_sprintf(joined, sizeof(joined), "%s/%s", home, game);
    if (strlen(joined) >= SQL_PATH_MAX || !NormalisePath(joined, root) ||
        !NormalisePath(source, file))
        luaL_error(L, "LuaSQL: invalid database path");
    size_t rootLen = strlen(root);
    if (file[0] == '/' || strchr(file, ':'))
    {
        if (strncmp(file, root, rootLen) || file[rootLen] != '/')
            luaL_error(L, "LuaSQL: database must be under fs_homepath/fs_game");
        K_strncpyz(path, file, SQL_PATH_MAX);
    }
    else
    {
        if (rootLen + strlen(file) >= SQL_PATH_MAX - 1)
            luaL_error(L, "LuaSQL: database path too long");
        Com_sprintf(path, SQL_PATH_MAX, "%s/%s", root, file);
    }
    if (strpbrk(path + rootLen + 1, ":?*<>|\""))
        luaL_error(L, "LuaSQL: invalid database filename");
    return rootLen;
}

// the folder of the databases, with any folder above it that is missing
static void MakeRoot(const char* path, size_t rootLen)
{
    char dir[SQL_PATH_MAX];
    for (size_t i = 1; i <= rootLen && i < sizeof(dir); i++)
    {
        if (path[i] != '/' && i != rootLen)
            continue;
        memcpy(dir, path, i);
        dir[i] = '\0';
        mkdir(dir, 0755);
    }
}

// what one statement may ask of SQLite: its text, the values it builds and the program it
// compiles to stay small, so the work of one step, which the progress handler cannot
// interrupt, stays short
static const struct
{
    int id;
    int value;
} kSqlLimits[] = {
    {SQLITE_LIMIT_LENGTH, LUA_SQL_MAX_VALUE},
    {SQLITE_LIMIT_SQL_LENGTH, 100000},
    {SQLITE_LIMIT_COLUMN, 200},
    {SQLITE_LIMIT_EXPR_DEPTH, 100},
    {SQLITE_LIMIT_COMPOUND_SELECT, 20},
    {SQLITE_LIMIT_VDBE_OP, 25000},
    {SQLITE_LIMIT_FUNCTION_ARG, 32},
    {SQLITE_LIMIT_ATTACHED, 0},
    {SQLITE_LIMIT_LIKE_PATTERN_LENGTH, 1000},
    {SQLITE_LIMIT_VARIABLE_NUMBER, 999},
    {SQLITE_LIMIT_TRIGGER_DEPTH, 10},
    {SQLITE_LIMIT_WORKER_THREADS, 0},
};

// ---- printf and format ----

// SQLite's printf repeats a %c once for each unit of its precision, byte by byte, even past
// the length limit, in one step the progress handler cannot interrupt. A module's printf
// and format check the format first: a width or precision above the length limit, written
// or taken from a '*' argument, is refused as too big; the others run the library's own
// printf on a private database, so they give what it gives.
#define SQL_MAX_ARGS 33

static sqlite3* printfDb;
static sqlite3_stmt* printfCalls[SQL_MAX_ARGS];

// the statement "SELECT printf(?1, ..., ?argc)" on the private database, or null
static sqlite3_stmt* PrintfCall(int argc)
{
    if (argc < 0 || argc >= SQL_MAX_ARGS)
        return nullptr;
    if (!printfDb)
    {
        if (sqlite3_open_v2(":memory:", &printfDb, SQLITE_OPEN_READWRITE | SQLITE_OPEN_MEMORY,
                            nullptr) != SQLITE_OK)
        {
            sqlite3_close(printfDb);
            printfDb = nullptr;
            return nullptr;
        }
        sqlite3_limit(printfDb, SQLITE_LIMIT_LENGTH, LUA_SQL_MAX_VALUE);
    }
    if (!printfCalls[argc])
    {
        char sql[512] = "SELECT printf(";
        for (int i = 1; i <= argc; i++)
            Com_sprintf(sql + strlen(sql), (int)(sizeof(sql) - strlen(sql)), "%s?%d",
                        i > 1 ? "," : "", i);
        K_strcat(sql, sizeof(sql), ")");
        sqlite3_prepare_v2(printfDb, sql, -1, &printfCalls[argc], nullptr);
    }
    return printfCalls[argc];
}

void VKR_LuaSqlShutdown(void)
{
    for (sqlite3_stmt*& call : printfCalls)
    {
        sqlite3_finalize(call);
        call = nullptr;
    }
    sqlite3_close(printfDb);
    printfDb = nullptr;
}

// a width or precision of digits; true when it is above the length limit
static bool NumberTooBig(const unsigned char** f)
{
    long long n = 0;
    for (; **f >= '0' && **f <= '9'; (*f)++)
        if (n <= LUA_SQL_MAX_VALUE)
            n = n * 10 + (**f - '0');
    return n > LUA_SQL_MAX_VALUE;
}

// whether a width or precision of the format may exceed the length limit
static bool PrintfTooBig(int argc, sqlite3_value** argv)
{
    const unsigned char* f = argc > 0 ? sqlite3_value_text(argv[0]) : nullptr;
    if (!f)
        return false;
    bool starred = false;
    for (; *f; f++)
    {
        if (*f != '%' || *++f == '%')
            continue;
        while (*f && strchr("-+ 0#!,", *f))
            f++;
        // the width, then the precision after a '.'
        for (int part = 0; part < 2; part++)
        {
            if (*f == '*')
            {
                starred = true;
                f++;
            }
            else if (NumberTooBig(&f))
                return true;
            if (part == 1 || *f != '.')
                break;
            f++;
        }
        if (!*f)
            break;
    }
    // which argument a '*' takes is left to the library: any large integer is refused
    for (int i = 1; starred && i < argc; i++)
    {
        sqlite3_int64 n = sqlite3_value_int64(argv[i]);
        if (n > LUA_SQL_MAX_VALUE || n < -LUA_SQL_MAX_VALUE)
            return true;
    }
    return false;
}

static void SqlPrintf(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (PrintfTooBig(argc, argv))
    {
        sqlite3_result_error_toobig(ctx);
        return;
    }
    sqlite3_stmt* call = PrintfCall(argc);
    if (!call)
    {
        sqlite3_result_error(ctx, "printf: too many arguments", -1);
        return;
    }
    for (int i = 0; i < argc; i++)
        sqlite3_bind_value(call, i + 1, argv[i]);
    int rc = sqlite3_step(call);
    if (rc == SQLITE_ROW)
        sqlite3_result_value(ctx, sqlite3_column_value(call, 0));
    else
        sqlite3_result_error(ctx, sqlite3_errmsg(printfDb), -1);
    sqlite3_reset(call);
    sqlite3_clear_bindings(call);
}

// a statement spends the budget of the callback that runs it, one tick for as many
// SQLite steps as the Lua hook counts instructions; a spent budget interrupts it
static int SqlProgress(void* user)
{
    vkrLuaVM* vm = (vkrLuaVM*)user;
    if (vm->budget > 0)
        vm->budget--;
    return vm->budget <= 0;
}

int VKR_LuaSqlOpen(lua_State* L, const char* source, sqlite3** connection, int flags)
{
    char path[SQL_PATH_MAX];
    if (!strcmp(source, ":memory:"))
    {
        K_strncpyz(path, source, sizeof(path));
        flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_MEMORY;
    }
    else
    {
        size_t rootLen = BuildPath(L, source, path);
        flags &= SQLITE_OPEN_READONLY | SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
        if (flags & SQLITE_OPEN_CREATE)
            MakeRoot(path, rootLen);
    }
    int rc = sqlite3_open_v2(path, connection, flags, nullptr);
    if (rc != SQLITE_OK)
        return rc;
    for (const auto& limit : kSqlLimits)
        sqlite3_limit(*connection, limit.id, limit.value);
    for (const char* name : {"printf", "format"})
        sqlite3_create_function_v2(*connection, name, -1, SQLITE_UTF8 | SQLITE_INNOCUOUS, nullptr,
                                   SqlPrintf, nullptr, nullptr, nullptr);
    sqlite3_set_authorizer(*connection, SqlAuthorize, nullptr);
    sqlite3_db_config(*connection, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_busy_timeout(*connection, 1000);
    vkrLuaVM* vm = VKR_LuaVM(L);
    if (vm)
        sqlite3_progress_handler(*connection, LUA_BUDGET_COUNT, SqlProgress, vm);
    return SQLITE_OK;
}

static int EnvConnect(lua_State* L)
{
    sqlEnvData_t* env = (sqlEnvData_t*)luaL_testudata(L, 1, kEnvMeta);
    luaL_argcheck(L, env != nullptr, 1, "LuaSQL: environment expected");
    luaL_argcheck(L, !env->closed, 1, "LuaSQL: environment is closed");
    kboolean readonly = lua_isboolean(L, 4) && lua_toboolean(L, 4) ? ktrue : kfalse;
    const char* source = luaL_checkstring(L, 2);
    int flags = readonly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    if (strstr(source, ":memory:"))
        flags = (readonly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_MEMORY |
                SQLITE_OPEN_SHAREDCACHE;
    sqlite3* db = nullptr;
    int rc = VKR_LuaSqlOpen(L, source, &db, flags);
    if (rc != SQLITE_OK)
    {
        lua_pushnil(L);
        lua_pushfstring(L, "LuaSQL: %s", db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
        sqlite3_close(db);
        return 2;
    }
    if (lua_type(L, 3) == LUA_TNUMBER)
    {
        lua_Integer timeout = 0;
        if (!lua_isinteger(L, 3) || (timeout = lua_tointeger(L, 3)) < 0 || timeout > 0x7fffffff)
        {
            sqlite3_close(db);
            return luaL_argerror(L, 3, "timeout must be an integer from 0 to 2147483647");
        }
        sqlite3_busy_timeout(db, (int)timeout);
    }
    sqlConnData_t* conn = (sqlConnData_t*)lua_newuserdatauv(L, sizeof(sqlConnData_t), 1);
    memset(conn, 0, sizeof(*conn));
    luaL_setmetatable(L, kConnMeta);
    lua_pushvalue(L, 1);
    conn->env = luaL_ref(L, LUA_REGISTRYINDEX);
    conn->auto_commit = 1;
    conn->sql_conn = db;
    return 1;
}

// the driver leaves Lua's symbols to the process: make the copy this module uses visible
static kboolean ShareLuaSymbols(void)
{
    Dl_info info;
    if (!dladdr((void*)&lua_newstate, &info) || !info.dli_fname)
        return kfalse;
    return dlopen(info.dli_fname, RTLD_NOW | RTLD_GLOBAL | RTLD_NOLOAD) ? ktrue : kfalse;
}

static lua_CFunction DriverOpen(void)
{
    static lua_CFunction open;
    static kboolean tried;
    if (!tried)
    {
        tried = ktrue;
        void* lib = ShareLuaSymbols() ? dlopen("liblua5.4-sql-sqlite3.so.2", RTLD_NOW) : nullptr;
        if (lib)
            open = (lua_CFunction)dlsym(lib, "luaopen_luasql_sqlite3");
    }
    return open;
}

static int SqlDriverLoader(lua_State* L)
{
    // the memory of every module's databases together, outside the modules' own caps
    sqlite3_hard_heap_limit64(LUA_SQL_HEAP);
    lua_CFunction open = DriverOpen();
    if (!open)
        return luaL_error(L, "LuaSQL: SQLite 3 driver unavailable");
    lua_pushcfunction(L, open);
    lua_call(L, 0, 1);
    if (!lua_istable(L, -1))
        return luaL_error(L, "LuaSQL: SQLite 3 driver unavailable");
    lua_getfield(L, -1, "_VERSION");
    const char* version = lua_tostring(L, -1);
    if (!VKR_LuaSqlDriverVersionOk(version))
    {
        char clean[64];
        G_PrintableText(version ? version : "no version", clean, sizeof(clean));
        return luaL_error(L, "LuaSQL: driver version %s is not supported (2.6 expected)", clean);
    }
    lua_pop(L, 1);
    // every environment connects through the confined open
    luaL_getmetatable(L, kEnvMeta);
    if (!lua_istable(L, -1))
        return luaL_error(L, "LuaSQL: SQLite 3 driver unavailable");
    lua_getfield(L, -1, "__index");
    if (lua_istable(L, -1))
    {
        lua_pushcfunction(L, EnvConnect);
        lua_setfield(L, -2, "connect");
    }
    lua_pop(L, 2);
    return 1;
}

vkrLuaLoader_t VKR_LuaSqlDriverLoader(void)
{
    return SqlDriverLoader;
}
