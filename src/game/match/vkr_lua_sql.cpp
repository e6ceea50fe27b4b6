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
// databases live with the module's other files
#define SQL_DATA_FOLDER "luadata/"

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
    // the like and glob of module connections are the bounded ones: a pragma that would
    // put the library's back is refused
    if (action == SQLITE_PRAGMA && a && !K_stricmp(a, "case_sensitive_like"))
        return SQLITE_DENY;
    // and so is one that would replace the host's busy handler, which waits for a locked
    // database only within what is left of the callback's time
    if (action == SQLITE_PRAGMA && a && !K_stricmp(a, "busy_timeout"))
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
    if (!VKR_LuaDataPath(path + rootLen + 1))
        luaL_error(L, "LuaSQL: databases go to " SQL_DATA_FOLDER
                      " with .txt, .log, .json, .csv or .dat");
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

static void SetLimits(sqlite3* db);

// the private database that runs the library's own functions for module connections
static bool OpenPrivate(void)
{
    if (printfDb)
        return true;
    if (sqlite3_open_v2(":memory:", &printfDb, SQLITE_OPEN_READWRITE | SQLITE_OPEN_MEMORY,
                        nullptr) != SQLITE_OK)
    {
        sqlite3_close(printfDb);
        printfDb = nullptr;
        return false;
    }
    SetLimits(printfDb);
    return true;
}

// the statement "SELECT printf(?1, ..., ?argc)" on the private database, or null
static sqlite3_stmt* PrintfCall(int argc)
{
    if (argc < 0 || argc >= SQL_MAX_ARGS || !OpenPrivate())
        return nullptr;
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

// ---- like, glob, instr and replace ----

// The library's LIKE and GLOB backtrack over the text at each wildcard, its instr and
// replace compare the pattern at every byte: one call, which the progress handler cannot
// interrupt, may take seconds on values inside the limits. Module connections get instr
// and replace on a linear search that gives the same results, and like and glob that run
// the library's own on the private database when the text's length times the pattern's
// stays below this (a few milliseconds at worst), else fail.
#define SQL_LIKE_WORK 8000000LL

enum
{
    CALL_LIKE2,
    CALL_LIKE3,
    CALL_GLOB,
    CALL_COUNT
};
static const char* const kLikeSql[CALL_COUNT] = {"SELECT like(?1, ?2)", "SELECT like(?1, ?2, ?3)",
                                                 "SELECT glob(?1, ?2)"};
static sqlite3_stmt* likeCalls[CALL_COUNT];

// a function of a module connection fails at once past the callback's deadline
static bool PastDeadline(sqlite3_context* ctx)
{
    if (!VKR_LuaPastDeadline((vkrLuaVM*)sqlite3_user_data(ctx)))
        return false;
    sqlite3_result_error(ctx, "interrupted: the callback ran past its deadline", -1);
    return true;
}

// runs a statement of the private database on the arguments and gives its result
static void RunPrivate(sqlite3_context* ctx, sqlite3_stmt* call, int argc, sqlite3_value** argv)
{
    if (!call)
    {
        sqlite3_result_error(ctx, "function unavailable", -1);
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

static sqlite3_stmt* LikeCall(int which)
{
    if (!OpenPrivate())
        return nullptr;
    if (!likeCalls[which])
        sqlite3_prepare_v2(printfDb, kLikeSql[which], -1, &likeCalls[which], nullptr);
    return likeCalls[which];
}

// like(pattern, text[, escape]) and glob(pattern, text): a pattern with a wildcard that
// matches any run, on a text so long that the search may take long, is refused
static void BoundedMatch(sqlite3_context* ctx, int argc, sqlite3_value** argv, int which,
                         char anyRun)
{
    if (PastDeadline(ctx))
        return;
    // the library matches a blob otherwise than a text: the arguments stay as they are,
    // the pattern is read from a copy
    sqlite3_value* copy = sqlite3_value_dup(argv[0]);
    const unsigned char* pattern = copy ? sqlite3_value_text(copy) : nullptr;
    long long patternLength = copy ? sqlite3_value_bytes(copy) : 0;
    long long textLength = sqlite3_value_bytes(argv[1]);
    bool tooLong = pattern && memchr(pattern, anyRun, (size_t)patternLength) &&
                   textLength * patternLength > SQL_LIKE_WORK;
    sqlite3_value_free(copy);
    if (tooLong)
    {
        sqlite3_result_error(ctx, "LIKE or GLOB pattern too complex for a text this long", -1);
        return;
    }
    RunPrivate(ctx, LikeCall(which), argc, argv);
}

static void SqlLike(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    BoundedMatch(ctx, argc, argv, argc == 3 ? CALL_LIKE3 : CALL_LIKE2, '%');
}

static void SqlGlob(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    BoundedMatch(ctx, argc, argv, CALL_GLOB, '*');
}

// trim, ltrim and rtrim with a set of characters compare each of them at every place they
// trim: the library's own run on the private database while the text's length times the
// set's stays below the bound of like and glob
static const char* const kTrimSql[3] = {"SELECT trim(?1, ?2)", "SELECT ltrim(?1, ?2)",
                                        "SELECT rtrim(?1, ?2)"};
static sqlite3_stmt* trimCalls[3];

static void BoundedTrim(sqlite3_context* ctx, sqlite3_value** argv, int which)
{
    if (PastDeadline(ctx))
        return;
    long long work = (long long)sqlite3_value_bytes(argv[0]) * sqlite3_value_bytes(argv[1]);
    if (work > SQL_LIKE_WORK)
    {
        sqlite3_result_error(ctx, "TRIM character set too long for a text this long", -1);
        return;
    }
    if (OpenPrivate() && !trimCalls[which])
        sqlite3_prepare_v2(printfDb, kTrimSql[which], -1, &trimCalls[which], nullptr);
    RunPrivate(ctx, trimCalls[which], 2, argv);
}

static void SqlTrim(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    (void)argc;
    BoundedTrim(ctx, argv, 0);
}

static void SqlLtrim(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    (void)argc;
    BoundedTrim(ctx, argv, 1);
}

static void SqlRtrim(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    (void)argc;
    BoundedTrim(ctx, argv, 2);
}

// the first place of a needle in a haystack: a short needle by its first byte and a compare
// (at most its length at each place), a long one by the library's linear search, which
// costs more to start than a short needle's compare
#define SQL_SHORT_NEEDLE 32

static const unsigned char* FindBytes(const unsigned char* haystack, size_t length,
                                      const unsigned char* needle, size_t needleLength)
{
    if (needleLength > length)
        return nullptr;
    if (needleLength > SQL_SHORT_NEEDLE)
        return (const unsigned char*)memmem(haystack, length, needle, needleLength);
    const unsigned char* end = haystack + (length - needleLength) + 1;
    for (const unsigned char* p = haystack; p < end; p++)
    {
        p = (const unsigned char*)memchr(p, needle[0], (size_t)(end - p));
        if (!p)
            return nullptr;
        if (memcmp(p + 1, needle + 1, needleLength - 1) == 0)
            return p;
    }
    return nullptr;
}

static bool IsContinuation(unsigned char c)
{
    return (c & 0xc0) == 0x80;
}

// instr(haystack, needle): the characters before the first place the needle starts, plus
// one (bytes for two blobs); the library tries the places where a character starts
static void SqlInstr(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    (void)argc;
    if (PastDeadline(ctx))
        return;
    int haystackType = sqlite3_value_type(argv[0]), needleType = sqlite3_value_type(argv[1]);
    if (haystackType == SQLITE_NULL || needleType == SQLITE_NULL)
        return;
    bool text = !(haystackType == SQLITE_BLOB && needleType == SQLITE_BLOB);
    const unsigned char* haystack =
        text ? sqlite3_value_text(argv[0]) : (const unsigned char*)sqlite3_value_blob(argv[0]);
    size_t haystackLength = (size_t)sqlite3_value_bytes(argv[0]);
    const unsigned char* needle =
        text ? sqlite3_value_text(argv[1]) : (const unsigned char*)sqlite3_value_blob(argv[1]);
    size_t needleLength = (size_t)sqlite3_value_bytes(argv[1]);
    if (needleLength == 0)
    {
        sqlite3_result_int(ctx, 1);
        return;
    }
    if (!needle || (haystackLength && !haystack))
    {
        sqlite3_result_error_nomem(ctx);
        return;
    }
    long long at = -1;
    if (needleLength <= haystackLength)
    {
        // a needle that starts inside a character can only be met at the first place
        if (text && IsContinuation(needle[0]))
            at = memcmp(haystack, needle, needleLength) == 0 ? 0 : -1;
        else
        {
            const unsigned char* hit = FindBytes(haystack, haystackLength, needle, needleLength);
            at = hit ? hit - haystack : -1;
        }
    }
    long long position = 0;
    if (at >= 0)
    {
        position = 1;
        for (long long i = 1; i <= at; i++)
            position += !text || !IsContinuation(haystack[i]);
    }
    sqlite3_result_int64(ctx, position);
}

// replace(text, pattern, replacement) with the library's results and length checks
static void SqlReplace(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    (void)argc;
    if (PastDeadline(ctx))
        return;
    const unsigned char* str = sqlite3_value_text(argv[0]);
    if (!str)
        return;
    long long strLength = sqlite3_value_bytes(argv[0]);
    const unsigned char* pattern = sqlite3_value_text(argv[1]);
    if (!pattern)
        return;
    if (!pattern[0])
    {
        sqlite3_result_value(ctx, argv[0]);
        return;
    }
    long long patternLength = sqlite3_value_bytes(argv[1]);
    const unsigned char* rep = sqlite3_value_text(argv[2]);
    if (!rep)
        return;
    long long repLength = sqlite3_value_bytes(argv[2]);

    long long limit = sqlite3_limit(sqlite3_context_db_handle(ctx), SQLITE_LIMIT_LENGTH, -1);
    long long outLength = strLength + 1;
    if (outLength > limit)
    {
        sqlite3_result_error_toobig(ctx);
        return;
    }
    // the length first, then the copy; the deadline is looked at every few thousand places
    vkrLuaVM* vm = (vkrLuaVM*)sqlite3_user_data(ctx);
    long long pos = 0, hits = 0;
    for (;;)
    {
        if ((++hits & 4095) == 0 && PastDeadline(ctx))
            return;
        const unsigned char* hit =
            FindBytes(str + pos, (size_t)(strLength - pos), pattern, (size_t)patternLength);
        if (!hit)
            break;
        if (repLength > patternLength)
        {
            outLength += repLength - patternLength;
            if (outLength - 1 > limit)
            {
                sqlite3_result_error_toobig(ctx);
                return;
            }
        }
        else
            outLength -= patternLength - repLength;
        pos = hit - str + patternLength;
    }
    unsigned char* out = (unsigned char*)sqlite3_malloc64((sqlite3_uint64)outLength);
    if (!out)
    {
        sqlite3_result_error_nomem(ctx);
        return;
    }
    long long j = 0;
    pos = 0;
    for (;;)
    {
        if ((++hits & 4095) == 0 && VKR_LuaPastDeadline(vm))
        {
            sqlite3_free(out);
            PastDeadline(ctx);
            return;
        }
        const unsigned char* hit =
            FindBytes(str + pos, (size_t)(strLength - pos), pattern, (size_t)patternLength);
        long long stop = hit ? hit - str : strLength;
        memcpy(out + j, str + pos, (size_t)(stop - pos));
        j += stop - pos;
        if (!hit)
            break;
        memcpy(out + j, rep, (size_t)repLength);
        j += repLength;
        pos = stop + patternLength;
    }
    out[j] = 0;
    sqlite3_result_text64(ctx, (const char*)out, (sqlite3_uint64)j, sqlite3_free, SQLITE_UTF8);
}

// the bounded functions on a module connection
static void AddBoundedFunctions(sqlite3* db, vkrLuaVM* vm)
{
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
    sqlite3_create_function_v2(db, "like", 2, flags, vm, SqlLike, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "like", 3, flags, vm, SqlLike, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "glob", 2, flags, vm, SqlGlob, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "instr", 2, flags, vm, SqlInstr, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "replace", 3, flags, vm, SqlReplace, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "trim", 2, flags, vm, SqlTrim, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "ltrim", 2, flags, vm, SqlLtrim, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "rtrim", 2, flags, vm, SqlRtrim, nullptr, nullptr, nullptr);
}

void VKR_LuaSqlShutdown(void)
{
    for (sqlite3_stmt*& call : printfCalls)
    {
        sqlite3_finalize(call);
        call = nullptr;
    }
    for (sqlite3_stmt*& call : likeCalls)
    {
        sqlite3_finalize(call);
        call = nullptr;
    }
    for (sqlite3_stmt*& call : trimCalls)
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

static bool PastDeadline(sqlite3_context* ctx);

static void SqlPrintf(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (PastDeadline(ctx))
        return;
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
    RunPrivate(ctx, call, argc, argv);
}

// a statement is interrupted once the callback's CPU time is spent, which the handler looks
// at every step: one step on values of a megabyte may take milliseconds
#define SQL_PROGRESS_STEPS 1

static int SqlProgress(void* user)
{
    return VKR_LuaPastDeadline((vkrLuaVM*)user);
}

// a locked database is waited for a millisecond at a time, at most half of what is left of the
// callback's time when the wait began, so the module keeps time to go on without the
// database; the waits count in the callback's time
static int SqlBusy(void* user, int count)
{
    vkrLuaVM* vm = (vkrLuaVM*)user;
    if (!vm || !vm->timing || VKR_LuaPastDeadline(vm))
        return 0;
    long long now = VKR_LuaWallNow();
    if (count == 0)
        vm->lockWaitUntil = now + VKR_LuaLockWaitNs(vm);
    if (now + 1000000LL > vm->lockWaitUntil)
        return 0;
    sqlite3_sleep(1);
    // a sleep the machine stretched counts only up to the wait's end: the module keeps the
    // other half of its time however loaded the machine is
    long long slept = VKR_LuaWallNow() - now;
    long long room = vm->lockWaitUntil - now;
    VKR_LuaChargeWait(vm, slept < room ? slept : room);
    return 1;
}

static void SetLimits(sqlite3* db)
{
    for (const auto& limit : kSqlLimits)
        sqlite3_limit(db, limit.id, limit.value);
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
        // no symbolic link below the folder: not the file, its journals or a folder
        for (const char* suffix : {"", "-journal", "-wal", "-shm"})
        {
            char file[SQL_PATH_MAX + 16];
            Com_sprintf(file, sizeof(file), "%s%s", path + rootLen + 1, suffix);
            char root[SQL_PATH_MAX];
            Com_sprintf(root, sizeof(root), "%.*s", (int)rootLen, path);
            if (VKR_LuaPathHasLink(root, file))
                luaL_error(L, "LuaSQL: database path passes through a symbolic link");
            // a FIFO, a device or a socket is never opened: a read of it could wait for good
            char full[SQL_PATH_MAX + 16];
            Com_sprintf(full, sizeof(full), "%s%s", path, suffix);
            const char* refused =
                VKR_LuaRegularFileOrNone(full, !suffix[0] && (flags & SQLITE_OPEN_CREATE));
            if (refused)
                luaL_error(L, "LuaSQL: %s", refused);
        }
        flags &= SQLITE_OPEN_READONLY | SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
        flags |= SQLITE_OPEN_NOFOLLOW;
        // the game folder and its data folder
        if (flags & SQLITE_OPEN_CREATE)
            MakeRoot(path, rootLen + strlen(SQL_DATA_FOLDER));
    }
    int rc = sqlite3_open_v2(path, connection, flags, nullptr);
    if (rc != SQLITE_OK)
        return rc;
    SetLimits(*connection);
    vkrLuaVM* vm = VKR_LuaVM(L);
    for (const char* name : {"printf", "format"})
        sqlite3_create_function_v2(*connection, name, -1, SQLITE_UTF8 | SQLITE_INNOCUOUS, vm,
                                   SqlPrintf, nullptr, nullptr, nullptr);
    AddBoundedFunctions(*connection, vm);
    sqlite3_set_authorizer(*connection, SqlAuthorize, nullptr);
    sqlite3_db_config(*connection, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_busy_handler(*connection, SqlBusy, vm);
    if (vm)
    {
        sqlite3_progress_handler(*connection, SQL_PROGRESS_STEPS, SqlProgress, vm);
    }
    // a commit waits for no disk sync, which alone may take longer than a callback's
    // deadline; with a write-ahead log the file stays whole through a machine's crash
    // (only the last commits may be lost), and commits survive the server's crash
    sqlite3_exec(*connection, "PRAGMA synchronous = NORMAL", nullptr, nullptr, nullptr);
    if (!(flags & SQLITE_OPEN_READONLY))
        sqlite3_exec(*connection, "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr);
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
        // no waiting at all, or waiting until the callback's deadline
        if (timeout == 0)
            sqlite3_busy_timeout(db, 0);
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
