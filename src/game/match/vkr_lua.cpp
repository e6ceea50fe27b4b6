// The Lua host: module slots with their states and sandbox, the instruction
// budget of every callback, and the calls the server makes into the modules.
#include <time.h>

#include <cstdlib>
#include <cstring>

#include "g_match.h"
#include "vkr_lua.h"

vkrLuaVM* vms[LUA_NUM_VM];

static int luaSeed;
static kboolean reloadPending;
static kboolean reloading;
static char rejectReason[1024];

const char* const kLuaBudgetError = "callback instruction budget exceeded";
static const char* const kDeadlineCvar = "lua_callbackMsec";

vkrLuaVM* VKR_LuaVM(lua_State* L)
{
    return *(vkrLuaVM**)lua_getextraspace(L);
}

static void Budget(lua_State* L, lua_Debug* ar);

// ---- memory ----

// the standard allocation with a ceiling per state; a block asked for past the running
// callback's CPU time ends the callback at its next instruction
static void* CappedAlloc(void* ud, void* ptr, size_t osize, size_t nsize)
{
    vkrLuaVM* vm = (vkrLuaVM*)ud;
    size_t old = ptr ? osize : 0;
    if (nsize == 0)
    {
        free(ptr);
        vm->memoryUsed -= old;
        return nullptr;
    }
    if (nsize > old && (nsize > LUA_MAX_BLOCK || vm->memoryUsed - old + nsize > LUA_STATE_MEMORY))
        return nullptr;
    void* block = realloc(ptr, nsize);
    if (!block)
        return nullptr;
    vm->memoryUsed = vm->memoryUsed - old + nsize;
    if (vm->timing && vm->L && nsize > old && VKR_LuaPastDeadline(vm))
        lua_sethook(vm->L, Budget, LUA_MASKCOUNT | LUA_MASKCALL, 1);
    return block;
}

// ---- budget ----

kboolean VKR_LuaBudgetSpent(lua_State* L)
{
    vkrLuaVM* vm = VKR_LuaVM(L);
    return vm && (vm->budget <= 0 || VKR_LuaPastDeadline(vm)) ? ktrue : kfalse;
}

// ---- CPU time ----

long long VKR_LuaNow(void)
{
    struct timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return (long long)now.tv_sec * 1000000000LL + now.tv_nsec;
}

long long VKR_LuaWallNow(void)
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (long long)now.tv_sec * 1000000000LL + now.tv_nsec;
}

// the coarse monotonic clock: a few nanoseconds to read, with a tick of a few milliseconds
static long long CoarseNow(void)
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return (long long)now.tv_sec * 1000000000LL + now.tv_nsec;
}

kboolean VKR_LuaPastDeadline(vkrLuaVM* vm)
{
    if (!vm || !vm->timing)
        return kfalse;
    if (vm->stopped != LUA_STOP_NONE)
        return ktrue;
    // the CPU clock, which costs a system call, is read only once the wall clock has passed
    // what is left of the callback's time: CPU time and waits never run faster than the wall
    long long wall = CoarseNow();
    if (wall < vm->lookAt)
        return kfalse;
    long long left = VKR_LuaTimeLeft(vm);
    if (left <= 0)
    {
        vm->stopped = LUA_STOP_CALLBACK;
        return ktrue;
    }
    vm->lookAt = wall + left;
    return kfalse;
}

long long VKR_LuaTimeLeft(vkrLuaVM* vm)
{
    if (!vm || !vm->timing)
        return 0;
    return (long long)vm->limitMs * 1000000LL - (VKR_LuaNow() - vm->cpuStart) - vm->waitedNs;
}

long long VKR_LuaLockWaitNs(vkrLuaVM* vm)
{
    long long wait = VKR_LuaTimeLeft(vm) / 2;
    long long frameLeft = VKR_LuaCallbackNs() * LUA_FRAME_WAIT_CALLBACKS - vm->frameWaitNs;
    return wait < frameLeft ? wait : frameLeft;
}

void VKR_LuaChargeWait(vkrLuaVM* vm, long long ns)
{
    if (!vm || ns <= 0)
        return;
    vm->waitedNs += ns;
    vm->frameWaitNs += ns;
}

// pushes the position of the nearest Lua function from that level up ("file:line:"), so a
// stop found inside a library function names the module's line that called it
static void WhereInLua(lua_State* L, int level)
{
    lua_Debug ar;
    for (int at = level; lua_getstack(L, at, &ar); at++)
    {
        lua_getinfo(L, "Sl", &ar);
        if (ar.currentline > 0)
        {
            lua_pushfstring(L, "%s:%d: ", ar.short_src, ar.currentline);
            return;
        }
    }
    lua_pushliteral(L, "");
}

static long long CallbackNs(kboolean edge);

// why a module whose callbacks took their frame's time is stopped
static const char* FrameSpentText(void)
{
    return va("callbacks ran past their time of %d ms in one server frame",
              (int)(CallbackNs(kfalse) * LUA_FRAME_CALLBACKS / 1000000LL) / LUA_BUILD_CPU_FACTOR);
}

// the error of a spent budget or CPU time, with the position of the running Lua function at
// that level or above
static int RaiseStop(lua_State* L, int level)
{
    vkrLuaVM* vm = VKR_LuaVM(L);
    WhereInLua(L, level);
    if (vm && vm->budget <= 0)
        lua_pushstring(L, kLuaBudgetError);
    else if (vm && vm->frameLimited)
        lua_pushstring(L, FrameSpentText());
    else
        lua_pushfstring(L, "callback ran past its CPU time of %d ms",
                        vm ? vm->limitMs / LUA_BUILD_CPU_FACTOR : 0);
    lua_concat(L, 2);
    return lua_error(L);
}

int VKR_LuaStop(lua_State* L)
{
    return RaiseStop(L, 1);
}

void VKR_LuaCheckDeadline(lua_State* L)
{
    if (VKR_LuaPastDeadline(VKR_LuaVM(L)))
        RaiseStop(L, 1);
}

// every LUA_HOOK_COUNT instructions and before every function call: the CPU time, and
// every LUA_BUDGET_COUNT instructions a tick of the budget
static void Budget(lua_State* L, lua_Debug* ar)
{
    vkrLuaVM* vm = VKR_LuaVM(L);
    if (ar->event == LUA_HOOKCOUNT && ++vm->hookRuns >= LUA_BUDGET_COUNT / LUA_HOOK_COUNT)
    {
        vm->hookRuns = 0;
        if (--vm->budget <= 0)
            vm->budget = 0;
    }
    // inside a hook the running function is level 0
    if (vm->budget <= 0 || VKR_LuaPastDeadline(vm))
        RaiseStop(L, 0);
}

// xpcall's message handler: the library runs it with hooks off for an error the count hook
// raised, where nothing could stop a handler that loops; once the budget or the CPU time is
// spent it is not called and the error goes on as it is
static int GuardedHandler(lua_State* L)
{
    if (VKR_LuaBudgetSpent(L))
    {
        lua_settop(L, 1);
        return 1;
    }
    int n = lua_gettop(L);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, n, 1);
    return 1;
}

// pcall and xpcall that cannot swallow a spent budget (upvalues: the library function,
// true for xpcall)
static int GuardedProtectedCall(lua_State* L)
{
    if (lua_toboolean(L, lua_upvalueindex(2)) && lua_type(L, 2) == LUA_TFUNCTION)
    {
        lua_pushvalue(L, 2);
        lua_pushcclosure(L, GuardedHandler, 1);
        lua_replace(L, 2);
    }
    int base = lua_gettop(L);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, base, LUA_MULTRET);
    if (VKR_LuaBudgetSpent(L))
        return VKR_LuaStop(L);
    return lua_gettop(L);
}

static void GuardGlobal(lua_State* L, const char* name, kboolean handler)
{
    lua_getglobal(L, name);
    lua_pushboolean(L, handler);
    lua_pushcclosure(L, GuardedProtectedCall, 2);
    lua_setglobal(L, name);
}

// a text handed to the parser in pieces, the deadline looked at between them
typedef struct
{
    const char* text;
    size_t left;
    lua_State* L;
} vkrLuaChunkReader;

#define LUA_LOAD_PIECE (16 * 1024)

static const char* ReadPiece(lua_State* L, void* data, size_t* size)
{
    (void)L;
    vkrLuaChunkReader* reader = (vkrLuaChunkReader*)data;
    VKR_LuaCheckDeadline(reader->L);
    *size = reader->left < LUA_LOAD_PIECE ? reader->left : LUA_LOAD_PIECE;
    const char* piece = reader->text;
    reader->text += *size;
    reader->left -= *size;
    return *size ? piece : nullptr;
}

// load of a text as the library loads it, read in pieces
static int LoadText(lua_State* L)
{
    size_t length = 0;
    const char* text = lua_tolstring(L, 1, &length);
    const char* chunkname = luaL_optstring(L, 2, text);
    int env = !lua_isnone(L, 4) ? 4 : 0;
    vkrLuaChunkReader reader = {text, length, L};
    int status = lua_load(L, ReadPiece, &reader, chunkname, "t");
    if (VKR_LuaBudgetSpent(L))
        return VKR_LuaStop(L);
    if (status != LUA_OK)
    {
        luaL_pushfail(L);
        lua_insert(L, -2);
        return 2;
    }
    if (env)
    {
        lua_pushvalue(L, env);
        if (!lua_setupvalue(L, -2, 1))
            lua_pop(L, 1);
    }
    return 1;
}

// load of text chunks only, whatever mode the module asks for
static int TextLoad(lua_State* L)
{
    if (lua_type(L, 1) == LUA_TSTRING || lua_type(L, 1) == LUA_TNUMBER)
        return LoadText(L);
    int n = lua_gettop(L);
    while (n < 2)
    {
        lua_pushnil(L);
        n++;
    }
    if (n >= 3)
    {
        lua_pushliteral(L, "t");
        lua_replace(L, 3);
    }
    else
        lua_pushliteral(L, "t");
    n = lua_gettop(L);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, n, LUA_MULTRET);
    // a reader stopped by the deadline makes load fail: the callback ends all the same
    if (VKR_LuaBudgetSpent(L))
        return VKR_LuaStop(L);
    return lua_gettop(L);
}

static void ReportDisabled(vkrLuaVM* vm, const char* event, const char* err)
{
    char file[sizeof(vm->file)];
    char clean[MAX_STRING_CHARS];
    G_PrintableText(vm->file, file, sizeof(file));
    G_PrintableText(err, clean, sizeof(clean));
    G_Printf("Lua [%s] %s: %s; module disabled\n", file, event, clean);
    K_strncpyz(vm->lastError, clean, sizeof(vm->lastError));
    vm->active = 0;
}

// the file's first run, nd_InitGame and nd_ShutdownGame run while a level loads or ends, when
// no frame is played: they may take LUA_LEVEL_EDGE_FACTOR times a callback's time (opening
// databases, say), within their part of the level edge's one time
static kboolean AtLevelEdge(const char* event)
{
    return !strcmp(event, "load") || !strcmp(event, "nd_InitGame") ||
                   !strcmp(event, "nd_ShutdownGame")
               ? ktrue
               : kfalse;
}

static int CvarInRange(const char* name, int low, int high)
{
    int value = trap_Cvar_VariableIntegerValue(name);
    return value < low ? low : value > high ? high : value;
}

// a callback's time in this build's CPU time, at the level edge ten times that
static long long CallbackNs(kboolean edge)
{
    return (long long)CvarInRange(kDeadlineCvar, LUA_DEADLINE_MIN, LUA_DEADLINE_MAX) *
           (edge ? LUA_LEVEL_EDGE_FACTOR : 1) * LUA_BUILD_CPU_FACTOR * 1000000LL;
}

long long VKR_LuaCallbackNs(void)
{
    return CallbackNs(kfalse);
}

// the level edge under way: its steps share one time
static vkrLuaEdge edge;
// what is left of the running module step's part of it
static long long stepLeftNs;

// the callback running innermost: a callback raised inside its call into the server pauses
// its time, and callbacks nest at most LUA_MAX_NESTING deep
static vkrLuaVM* runningVM;
static int callDepth;

// a module whose start finds nothing left of the level edge's time
static const char* const kEdgeSpent =
    "the level edge's time was spent before the module could start; lua_restart starts it";

// the time of a callback about to run: its own, at the level edge its part of the edge's, and
// for one raised by the server alone (not inside another module's call) no more than is left of
// its module's frame time
static long long CallbackLimitNs(vkrLuaVM* vm, kboolean atEdge, kboolean outermost)
{
    long long limitNs = CallbackNs(atEdge);
    vm->frameLimited = kfalse;
    if (atEdge && limitNs > stepLeftNs)
        limitNs = stepLeftNs;
    long long frameLeft = VKR_LuaCallbackNs() * LUA_FRAME_CALLBACKS - vm->frameNs;
    if (!atEdge && outermost && frameLeft < limitNs)
    {
        limitNs = frameLeft;
        vm->frameLimited = ktrue;
    }
    return limitNs;
}

// a callback's end: one the server raised counts in its module's frame time; one raised inside
// another module's call counts in that call's CPU time already (the same thread's clock), its
// lock waits in its own module's waits of the frame
static void ChargeCallback(vkrLuaVM* vm, vkrLuaVM* caller, kboolean atEdge, long long used)
{
    if (atEdge)
    {
        stepLeftNs -= used;
        VKR_LuaEdgeCharge(&edge, used);
    }
    else if (!caller)
        vm->frameNs += used;
}

kboolean VKR_LuaCall(vkrLuaVM* vm, const char* event, int nargs, int nresults)
{
    lua_State* L = vm->L;
    kboolean atEdge = AtLevelEdge(event);
    vkrLuaVM* caller = runningVM;
    long long limitNs = CallbackLimitNs(vm, atEdge, caller ? kfalse : ktrue);
    if (limitNs < 1000000LL)
    {
        ReportDisabled(vm, event, vm->frameLimited ? FrameSpentText() : kEdgeSpent);
        lua_settop(L, 0);
        return kfalse;
    }
    vm->budget = LUA_BUDGET_TICKS;
    vm->hookRuns = 0;
    vm->stopped = LUA_STOP_NONE;
    vm->limitMs = (int)(limitNs / 1000000LL);
    vm->waitedNs = 0;
    vm->lockWaitUntil = 0;
    vm->callbackPrints = 0;
    vm->callbackLogLines = 0;
    lua_sethook(L, Budget, LUA_MASKCOUNT | LUA_MASKCALL, LUA_HOOK_COUNT);
    vm->timing = 1;
    vm->busy++;
    runningVM = vm;
    callDepth++;
    long long start = VKR_LuaNow();
    vm->cpuStart = start;
    vm->lookAt = CoarseNow();
    int status = lua_pcall(L, nargs, nresults, 0);
    long long used = VKR_LuaNow() - start + vm->waitedNs;
    callDepth--;
    runningVM = caller;
    vm->busy--;
    vm->timing = 0;
    ChargeCallback(vm, caller, atEdge, used);
    if (status == LUA_OK)
        return ktrue;
    const char* err = lua_type(L, -1) == LUA_TSTRING ? lua_tostring(L, -1) : "non-string error";
    ReportDisabled(vm, event, err);
    lua_settop(L, 0);
    return kfalse;
}

// ---- the sandbox ----

// print and nd.G_Print: the first argument only, no line end added
static int HostPrint(lua_State* L)
{
    const char* text = luaL_checkstring(L, 1);
    VKR_LuaChargeLine(L, kfalse);
    char clean[MAX_STRING_CHARS];
    int n = 0;
    for (const unsigned char* p = (const unsigned char*)text; *p && n < (int)sizeof(clean) - 1; p++)
        clean[n++] = (*p == '\n') ? '\n' : (*p < 32 || *p == 127) ? ' ' : (char)*p;
    clean[n] = '\0';
    G_Printf("%s", clean);
    return 0;
}

static void OpenLibraries(lua_State* L)
{
    luaL_requiref(L, "_G", luaopen_base, 1);
    luaL_requiref(L, LUA_TABLIBNAME, luaopen_table, 1);
    luaL_requiref(L, LUA_STRLIBNAME, luaopen_string, 1);
    luaL_requiref(L, LUA_MATHLIBNAME, luaopen_math, 1);
    luaL_requiref(L, LUA_UTF8LIBNAME, luaopen_utf8, 1);
    lua_pop(L, 5);
    lua_pushnil(L);
    lua_setglobal(L, "dofile");
    lua_pushnil(L);
    lua_setglobal(L, "loadfile");
    VKR_LuaRegisterModules(L);
    lua_pushcfunction(L, HostPrint);
    lua_setglobal(L, "print");

    // no precompiled code and no way around the budget
    lua_getglobal(L, "string");
    lua_pushnil(L);
    lua_setfield(L, -2, "dump");
    lua_pop(L, 1);
    VKR_LuaGuardPatterns(L);
    VKR_LuaGuardLoops(L);
    VKR_LuaGuardBase(L);
    lua_getglobal(L, "load");
    lua_pushcclosure(L, TextLoad, 1);
    lua_setglobal(L, "load");
    GuardGlobal(L, "pcall", kfalse);
    GuardGlobal(L, "xpcall", ktrue);
}

void VKR_LuaAddLibraries(lua_State* L)
{
    lua_pushcfunction(L, HostPrint);
    lua_setfield(L, -2, "G_Print");
    VKR_LuaRegisterCore(L);
    VKR_LuaRegisterEntities(L);
    VKR_LuaRegisterAdmin(L);
    VKR_LuaRegisterFiles(L);
}

static void SetIntegerField(lua_State* L, const char* name, lua_Integer value)
{
    lua_pushinteger(L, value);
    lua_setfield(L, -2, name);
}

static void CreateNdTable(lua_State* L)
{
    lua_newtable(L);
    VKR_LuaAddLibraries(L);
    SetIntegerField(L, "TEAM_AXIS", 1);
    SetIntegerField(L, "TEAM_ALLIES", 2);
    SetIntegerField(L, "TEAM_SPECTATOR", 3);
    SetIntegerField(L, "EXEC_APPEND", 2);
    SetIntegerField(L, "CON_CONNECTED", 2);
    SetIntegerField(L, "CON_CONNECTING", 1);
    SetIntegerField(L, "CON_DISCONNECTED", 0);
    SetIntegerField(L, "STAT_HEALTH", 0);
    SetIntegerField(L, "MAX_WEAPONS", 64);
    SetIntegerField(L, "MAX_CLIENTS", 64);
    SetIntegerField(L, "MAX_GENTITIES", 1024);
    SetIntegerField(L, "TEAM_SPECTATORS", 3);
    lua_pushliteral(L, "unix");
    lua_setfield(L, -2, "PLATFORM");
    lua_pushliteral(L, "vkr2-lua-3");
    lua_setfield(L, -2, "API_VERSION");
    lua_setglobal(L, "nd");
}

// ---- module list ----

static kboolean ModulePathOk(const char* name)
{
    return strlen(name) <= 63 && !strstr(name, "..") && !strchr(name, ':') && !strchr(name, '\\') &&
                   name[0] != '/'
               ? ktrue
               : kfalse;
}

static kboolean Eligible(const vkrLuaVM* vm)
{
    return vm && vm->L && vm->active && !vm->busy ? ktrue : kfalse;
}

// pushes the module's global function of that name; false (nothing pushed) when it has none
static kboolean PushCallback(vkrLuaVM* vm, const char* name)
{
    lua_settop(vm->L, 0);
    lua_getglobal(vm->L, name);
    if (lua_isfunction(vm->L, -1))
        return ktrue;
    lua_settop(vm->L, 0);
    return kfalse;
}

// whether the module answers commands, kept for the answer once it is disabled
static void NoteCommands(vkrLuaVM* vm)
{
    if (!vm->L)
        return;
    lua_State* L = vm->L;
    int top = lua_gettop(L);
    vm->hasConsoleCommand |= lua_getglobal(L, "nd_ConsoleCommand") == LUA_TFUNCTION;
    vm->hasClientCommand |= lua_getglobal(L, "nd_ClientCommand") == LUA_TFUNCTION;
    lua_settop(L, top);
}

// a new record with its state, or null
static vkrLuaVM* NewModule(const char* path, int slot)
{
    vkrLuaVM* vm = (vkrLuaVM*)calloc(1, sizeof(vkrLuaVM));
    if (!vm)
        return nullptr;
    vm->slot = slot;
    K_strncpyz(vm->file, path, sizeof(vm->file));
    vm->L = lua_newstate(CappedAlloc, vm);
    return vm;
}

static void ReleaseModule(vkrLuaVM* vm)
{
    if (vm->L)
        lua_close(vm->L);
    free(vm);
}

// the module names of lua_modules, at most LUA_NUM_VM
static int ListedModules(void)
{
    char list[256];
    trap_Cvar_VariableStringBuffer("lua_modules", list, sizeof(list));
    int n = 0;
    for (const char* p = list; *p && n < LUA_NUM_VM;)
    {
        while (*p && (*p == ' ' || *p == '\t' || *p == ';'))
            p++;
        if (!*p)
            break;
        n++;
        while (*p && *p != ' ' && *p != '\t' && *p != ';')
            p++;
    }
    return n;
}

// a level edge begins with a level's end (or the first start): its steps are the shutdowns of
// the loaded modules and the starts of the listed ones
static void OpenEdge(void)
{
    if (edge.open)
        return;
    int loaded = 0;
    for (vkrLuaVM* vm : vms)
        if (vm)
            loaded++;
    VKR_LuaEdgeOpen(&edge, CallbackNs(kfalse) * LUA_LEVEL_EDGE_TOTAL, loaded + ListedModules());
}

static void StartModule(const char* path, int levelTime, int randomSeed, int restart, int* slot)
{
    char clean[MAX_STRING_CHARS];
    G_PrintableText(path, clean, sizeof(clean));
    if (!ModulePathOk(path))
    {
        G_Printf("Lua: invalid module path %s\n", clean);
        return;
    }
    int length = 0;
    char* source = VKR_LuaReadSource(path, &length);
    if (!source)
    {
        G_Printf("Lua: cannot load %s (missing, unreadable or over 1 MiB)\n", clean);
        return;
    }
    int at = (*slot)++;
    // the module's part of the level edge's time: its load and nd_InitGame
    stepLeftNs = VKR_LuaEdgeStep(&edge, CallbackNs(ktrue));
    vkrLuaVM* vm = NewModule(path, at);
    vms[at] = vm;
    if (!vm || !vm->L)
    {
        free(source);
        return;
    }
    vm->active = 1;
    *(vkrLuaVM**)lua_getextraspace(vm->L) = vm;
    OpenLibraries(vm->L);
    luaL_checkversion(vm->L);
    CreateNdTable(vm->L);

    if (luaL_loadbufferx(vm->L, source, (size_t)length, path, "t") != LUA_OK)
    {
        const char* err = lua_tostring(vm->L, -1);
        ReportDisabled(vm, "load", err ? err : "non-string error");
        lua_settop(vm->L, 0);
    }
    else
        VKR_LuaCall(vm, "load", 0, 0);
    free(source);

    if (vm->active && !vm->busy && PushCallback(vm, "nd_InitGame"))
    {
        lua_pushinteger(vm->L, levelTime);
        lua_pushinteger(vm->L, randomSeed);
        lua_pushinteger(vm->L, restart);
        VKR_LuaCall(vm, "nd_InitGame", 3, 0);
    }
    NoteCommands(vm);
    if (vm->active)
    {
        char name[sizeof(vm->name)];
        G_PrintableText(vm->name, name, sizeof(name));
        G_Printf("Lua: loaded %s (%s)\n", clean, name);
    }
}

static kboolean IsSeparator(char c)
{
    return c == ' ' || c == '\t' || c == ';' ? ktrue : kfalse;
}

// a level error (G_Error) ends the level from inside a module's call without returning to it:
// the host calls the shutdown next, outside any module call. The calls it cut short are
// forgotten, and their modules, left in the middle of a call, are not called again
static void ForgetCutCalls(void)
{
    if (!callDepth && !runningVM)
        return;
    for (vkrLuaVM* vm : vms)
    {
        if (!vm || !vm->busy)
            continue;
        vm->busy = 0;
        vm->timing = 0;
        if (vm->active)
            ReportDisabled(vm, "level error", "the level ended inside its call");
    }
    runningVM = nullptr;
    callDepth = 0;
    reloading = kfalse;
    edge.open = kfalse;
}

void VKR_LuaInit(int levelTime, int randomSeed, int restart)
{
    trap_Cvar_Register(nullptr, "lua_modules", "", CVAR_ARCHIVE);
    trap_Cvar_Register(nullptr, "korvadmin_password", "", 0);
    trap_Cvar_Register(nullptr, "g_korvadminTrustGuid", "0", 0);
    trap_Cvar_Register(nullptr, kDeadlineCvar, LUA_DEADLINE_DEFAULT, CVAR_ARCHIVE);
    luaSeed = randomSeed;
    ForgetCutCalls();
    // a lua_restart keeps what the modules wrote this level
    if (!reloading)
        VKR_LuaNewLevel();
    VKR_LuaNewFrame();
    // the folders are taken once for the life of the process: nothing a module or an
    // operator sets later moves a module's files or databases
    if (!VKR_LuaRoots()->fixed)
        VKR_LuaFixRoots();
    OpenEdge();
    char list[256];
    trap_Cvar_VariableStringBuffer("lua_modules", list, sizeof(list));
    int slot = 0;
    char* p = list;
    while (*p && slot < LUA_NUM_VM)
    {
        while (*p && IsSeparator(*p))
            p++;
        if (!*p)
            break;
        char* start = p;
        while (*p && !IsSeparator(*p))
            p++;
        if (*p)
            *p++ = '\0';
        StartModule(start, levelTime, randomSeed, restart, &slot);
    }
    edge.open = kfalse;
}

void VKR_LuaShutdown(int restart)
{
    ForgetCutCalls();
    reloadPending = kfalse;
    OpenEdge();
    for (vkrLuaVM*& vm : vms)
    {
        if (!vm)
            continue;
        stepLeftNs = VKR_LuaEdgeStep(&edge, CallbackNs(ktrue));
        if (Eligible(vm) && PushCallback(vm, "nd_ShutdownGame"))
        {
            lua_pushinteger(vm->L, restart);
            VKR_LuaCall(vm, "nd_ShutdownGame", 1, 0);
        }
        ReleaseModule(vm);
        vm = nullptr;
    }
    VKR_LuaSqlShutdown();
}

// ---- callbacks ----

static void PushIntegers(lua_State* L, const int* values, int count)
{
    for (int i = 0; i < count; i++)
        lua_pushinteger(L, values[i]);
}

// the number 1 (a numeric string counts) as the callback's result
static kboolean IsVeto(lua_State* L)
{
    if (lua_type(L, -1) != LUA_TNUMBER && lua_type(L, -1) != LUA_TSTRING)
        return kfalse;
    int isnum = 0;
    lua_Number n = lua_tonumberx(L, -1, &isnum);
    return isnum && n == 1.0 ? ktrue : kfalse;
}

// whether a callback raised now is past the nesting limit, and is not delivered
static kboolean TooDeep(void)
{
    return callDepth >= LUA_MAX_NESTING + 1 ? ktrue : kfalse;
}

// every eligible module in slot order; with a veto asked for, stops at the first one. A module
// running a call into the server is not asked about the events its own call raises
static kboolean IntegerEvent(const char* event, const int* values, int count, kboolean cancellable)
{
    // too deep inside other callbacks to ask anyone: a veto is not taken as given
    if (TooDeep())
        return cancellable;
    for (vkrLuaVM* vm : vms)
    {
        if (!Eligible(vm) || !PushCallback(vm, event))
            continue;
        PushIntegers(vm->L, values, count);
        if (!VKR_LuaCall(vm, event, count, cancellable ? 1 : 0))
            continue;
        kboolean veto = cancellable && IsVeto(vm->L) ? ktrue : kfalse;
        lua_settop(vm->L, 0);
        if (veto)
            return ktrue;
    }
    return kfalse;
}

void VKR_LuaRunFrame(int levelTime)
{
    if (reloadPending)
    {
        reloading = ktrue;
        VKR_LuaShutdown(1);
        VKR_LuaInit(levelTime, luaSeed, 1);
        reloading = kfalse;
        for (int i = 0; i < level.maxclients; i++)
        {
            gentity_t* ent = &g_entities[i];
            if (!ent->client || ent->client->pers.connected == CON_DISCONNECTED)
                continue;
            int values[3] = {i, (ent->r.svFlags & SVF_BOT) ? 1 : 0,
                             ent->client->pers.connected == CON_CONNECTED ? 2 : 1};
            IntegerEvent("nd_LuaClientRestore", values, 3, kfalse);
        }
        G_Printf("Lua: restart complete; use lua_status for module state.\n");
    }
    IntegerEvent("nd_RunFrame", &levelTime, 1, kfalse);
    // the allowances of the next server frame count from here
    VKR_LuaNewFrame();
}

const char* VKR_LuaClientConnect(int clientNum, int firstTime, int isBot)
{
    for (vkrLuaVM* vm : vms)
    {
        if (!Eligible(vm) || !PushCallback(vm, "nd_ClientConnect"))
            continue;
        int values[3] = {clientNum, firstTime, isBot};
        PushIntegers(vm->L, values, 3);
        if (!VKR_LuaCall(vm, "nd_ClientConnect", 3, 1))
            continue;
        if (lua_type(vm->L, -1) == LUA_TSTRING)
        {
            G_PrintableText(lua_tostring(vm->L, -1), rejectReason, sizeof(rejectReason));
            lua_settop(vm->L, 0);
            return rejectReason;
        }
        lua_settop(vm->L, 0);
    }
    return nullptr;
}

void VKR_LuaClientEvent(const char* event, int clientNum)
{
    IntegerEvent(event, &clientNum, 1, kfalse);
}

void VKR_LuaSpawn(int clientNum, int revived, int hostage)
{
    int values[3] = {clientNum, revived, hostage};
    IntegerEvent("nd_ClientSpawn", values, 3, kfalse);
}

kboolean VKR_LuaDamage(int target, int attacker, int damage, int dflags, int mod)
{
    int values[5] = {target, attacker, damage, dflags, mod};
    return IntegerEvent("nd_Damage", values, 5, ktrue);
}

void VKR_LuaDeath(int victim, int killer, int mod)
{
    int values[3] = {victim, killer, mod};
    IntegerEvent("nd_Obituary", values, 3, kfalse);
}

kboolean VKR_LuaWeaponFire(int clientNum, int weapon)
{
    int values[2] = {clientNum, weapon};
    return IntegerEvent("nd_WeaponFire", values, 2, ktrue);
}

// a chat text for a client's line: no control bytes, quotes or backslashes
static void ChatText(const char* in, size_t len, char* out, int size)
{
    int n = 0;
    for (size_t i = 0; i < len && n < size - 1; i++)
    {
        unsigned char c = (unsigned char)in[i];
        out[n++] = (c < 32 || c == 127) ? ' ' : c == '"' ? '\'' : c == '\\' ? '/' : (char)c;
    }
    out[n] = '\0';
}

kboolean VKR_LuaChat(int fromClient, int toClient, const char* message, char* result,
                     int resultSize)
{
    // no room for a rewrite: the text goes out unchanged
    if (resultSize <= 0)
        return ktrue;
    // too deep inside other callbacks to ask anyone: the line is not sent
    if (TooDeep())
        return kfalse;
    char current[MAX_STRING_CHARS];
    K_strncpyz(current, message, sizeof(current));
    for (vkrLuaVM* vm : vms)
    {
        if (!Eligible(vm) || !PushCallback(vm, "nd_Chat"))
            continue;
        lua_pushinteger(vm->L, fromClient);
        lua_pushinteger(vm->L, toClient);
        lua_pushstring(vm->L, current);
        if (!VKR_LuaCall(vm, "nd_Chat", 3, 1))
            continue;
        if (lua_isboolean(vm->L, -1) && !lua_toboolean(vm->L, -1))
        {
            lua_settop(vm->L, 0);
            return kfalse;
        }
        if (lua_type(vm->L, -1) == LUA_TSTRING)
        {
            size_t len = 0;
            const char* text = lua_tolstring(vm->L, -1, &len);
            int size = resultSize < (int)sizeof(current) ? resultSize : (int)sizeof(current);
            ChatText(text, len, current, size);
        }
        lua_settop(vm->L, 0);
    }
    K_strncpyz(result, current, resultSize);
    return ktrue;
}

// ---- commands ----

static void StatusLine(int clientNum, kboolean console, const char* line)
{
    if (console)
    {
        G_Printf("%s\n", line);
        return;
    }
    char text[900];
    int n = 0;
    for (const unsigned char* p = (const unsigned char*)line; *p && n < 899; p++)
        text[n++] = (*p < 32 || *p == '\\' || *p == '"') ? ' ' : (char)*p;
    text[n] = '\0';
    trap_SendServerCommand(clientNum, va("print \"%s\n\"", text));
}

static void LuaStatus(int clientNum, kboolean console)
{
    int loaded = 0, active = 0;
    for (int i = 0; i < LUA_NUM_VM; i++)
    {
        vkrLuaVM* vm = vms[i];
        if (!vm || !vm->L)
            continue;
        loaded++;
        if (vm->active)
            active++;
        char file[sizeof(vm->file)], name[sizeof(vm->name)];
        G_PrintableText(vm->file, file, sizeof(file));
        G_PrintableText(vm->name, name, sizeof(name));
        StatusLine(clientNum, console,
                   va("Lua %d: %s %s (%s)", i, vm->active ? "active" : "disabled", file, name));
    }
    StatusLine(clientNum, console,
               va("Lua: %d loaded, %d active.%s", loaded, active,
                  loaded ? ""
                         : " Check lua_modules and server load errors; then use lua_restart in "
                           "server console/RCON."));
}

static kboolean TookWord(const vkrLuaVM* vm, kboolean console, const char* word)
{
    for (int i = 0; i < vm->numCommandWords[console ? 0 : 1]; i++)
        if (!K_stricmp(vm->commandWords[console ? 0 : 1][i], word))
            return ktrue;
    return kfalse;
}

static void NoteWord(vkrLuaVM* vm, kboolean console, const char* word)
{
    int* count = &vm->numCommandWords[console ? 0 : 1];
    if (TookWord(vm, console, word) || *count >= LUA_COMMAND_WORDS ||
        strlen(word) >= LUA_COMMAND_WORD_CHARS)
        return;
    K_strncpyz(vm->commandWords[console ? 0 : 1][(*count)++], word, LUA_COMMAND_WORD_CHARS);
}

// offers the command to the modules in slot order: true when one handled it
static kboolean OfferCommand(int clientNum, kboolean console, const char* word)
{
    const char* event = console ? "nd_ConsoleCommand" : "nd_ClientCommand";
    for (vkrLuaVM* vm : vms)
    {
        if (!Eligible(vm) || !PushCallback(vm, event))
            continue;
        if (!console)
            lua_pushinteger(vm->L, clientNum);
        lua_pushstring(vm->L, word);
        if (!VKR_LuaCall(vm, event, console ? 1 : 2, 1))
            continue;
        kboolean handled = IsVeto(vm->L);
        lua_settop(vm->L, 0);
        if (handled)
        {
            NoteWord(vm, console, word);
            return ktrue;
        }
    }
    return kfalse;
}

// the commands of each client in this server frame while a module is active
static int clientFrameCommands[MAX_CLIENTS];

void VKR_LuaNewClientFrame(void)
{
    memset(clientFrameCommands, 0, sizeof(clientFrameCommands));
}

static kboolean AnyModuleActive(void)
{
    for (vkrLuaVM* vm : vms)
        if (vm && vm->L && vm->active)
            return ktrue;
    return kfalse;
}

// a client's command past the frame's few: refused with a line to him alone, never kept
static kboolean RefuseFlood(int clientNum, const char* word)
{
    if (clientNum < 0 || clientNum >= MAX_CLIENTS || !AnyModuleActive())
        return kfalse;
    if (++clientFrameCommands[clientNum] <= LUA_CLIENT_FRAME_COMMANDS)
        return kfalse;
    clientFrameCommands[clientNum] = LUA_CLIENT_FRAME_COMMANDS + 1;
    char clean[64];
    G_PrintableText(word, clean, sizeof(clean));
    StatusLine(clientNum, kfalse,
               va("Lua: %s refused: more than %d commands in one server frame; send it again",
                  clean, LUA_CLIENT_FRAME_COMMANDS));
    return ktrue;
}

// a client's command while a module has spent half of its frame time: refused with a line to
// him alone, so that what players send never spends a module's whole frame time
static kboolean RefuseBusyFrame(int clientNum, const char* word)
{
    if (!VKR_LuaFrameBusy())
        return kfalse;
    char clean[64];
    G_PrintableText(word, clean, sizeof(clean));
    StatusLine(clientNum, kfalse,
               va("Lua: %s refused: the server's Lua modules have no time left in this server "
                  "frame; send it again",
                  clean));
    return ktrue;
}

kboolean VKR_LuaCommand(int clientNum, kboolean console)
{
    char word[MAX_STRING_CHARS];
    trap_Argv(0, word, sizeof(word));
    if (!console && RefuseFlood(clientNum, word))
        return ktrue;
    if (!K_stricmp(word, "lua_status"))
    {
        LuaStatus(clientNum, console);
        return ktrue;
    }
    if (!K_stricmp(word, "lua_restart"))
    {
        if (console)
        {
            reloadPending = ktrue;
            G_Printf("Lua: restart queued for the next server frame.\n");
        }
        else
            StatusLine(clientNum, kfalse, "Lua: lua_restart requires the server console or RCON.");
        return ktrue;
    }
    if (!console && RefuseBusyFrame(clientNum, word))
        return ktrue;
    if (!TooDeep() && OfferCommand(clientNum, console, word))
        return ktrue;
    if (!console && !K_stricmp(word, "korvauth"))
    {
        StatusLine(clientNum, kfalse,
                   "KorvAdmin is not active on this server. Use lua_status; ask the server owner "
                   "to check Lua load errors.");
        return ktrue;
    }
    return kfalse;
}

kboolean VKR_LuaDisabledCommand(int clientNum, kboolean console)
{
    char word[MAX_STRING_CHARS];
    trap_Argv(0, word, sizeof(word));
    char clean[64];
    G_PrintableText(word, clean, sizeof(clean));
    kboolean answered = kfalse;
    for (vkrLuaVM* vm : vms)
    {
        if (!vm || !vm->L)
            continue;
        char file[sizeof(vm->file)];
        G_PrintableText(vm->file, file, sizeof(file));
        // only the words it took are its own: any other line goes back to the host
        if (!TookWord(vm, console, word))
            continue;
        if (vm->active || !(console ? vm->hasConsoleCommand : vm->hasClientCommand))
            continue;
        StatusLine(clientNum, console,
                   va("Lua: %s was not handled: module %s, which answers commands, is disabled "
                      "(%s)",
                      clean, file, vm->lastError));
        answered = ktrue;
    }
    return answered;
}
