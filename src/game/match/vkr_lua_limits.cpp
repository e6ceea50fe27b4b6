// What a Lua module may spend beyond its instructions: the base and table functions that
// loop in C bounded by the callback's deadline and the size of a table, no finalizers
// (the library runs them with hooks off, out of reach of any deadline), and the quotas
// of what it leaves outside its state: console and log lines, cvars, file bytes.
#include <errno.h>
#include <sys/stat.h>

#include <cstring>

#include "g_match.h"
#include "vkr_lua.h"

// upvalues of a guard
enum
{
    BASE_LIBRARY = 1,
    BASE_HANDLER
};

// ---- garbage collection ----

// a full collection or a large step made of small steps, the deadline looked at between
// them; true when a cycle ended
static bool CollectInSteps(lua_State* L, long long kilobytes)
{
    for (long long done = 0;; done += 64)
    {
        VKR_LuaCheckDeadline(L);
        if (lua_gc(L, LUA_GCSTEP, 64))
            return true;
        if (kilobytes >= 0 && done >= kilobytes)
            return false;
    }
}

// collectgarbage: "collect" and "step" in small steps; the options that would make one
// step of the collector large (its parameters, the generational mode) are refused
static int GuardedCollect(lua_State* L)
{
    const char* option = luaL_optstring(L, 1, "collect");
    if (!strcmp(option, "collect"))
    {
        CollectInSteps(L, -1);
        lua_pushinteger(L, 0);
        return 1;
    }
    if (!strcmp(option, "step"))
    {
        lua_Integer kilobytes = luaL_optinteger(L, 2, 0);
        lua_pushboolean(L, CollectInSteps(L, kilobytes > 0 ? kilobytes : 0));
        return 1;
    }
    if (!strcmp(option, "incremental") || !strcmp(option, "generational") ||
        !strcmp(option, "setpause") || !strcmp(option, "setstepmul"))
        return luaL_error(L, "collectgarbage: '%s' is not available to modules", option);
    return VKR_LuaCallLibrary(L, BASE_LIBRARY, BASE_HANDLER);
}

// setmetatable without finalizers: an object is marked for finalization only when its
// metatable holds __gc as it is set, so a later __gc is never run
static int GuardedSetmetatable(lua_State* L)
{
    if (lua_type(L, 2) == LUA_TTABLE)
    {
        lua_pushliteral(L, "__gc");
        bool finalizer = lua_rawget(L, 2) != LUA_TNIL;
        lua_pop(L, 1);
        if (finalizer)
            return luaL_argerror(L, 2, "__gc metamethods are not allowed in modules");
    }
    return VKR_LuaCallLibrary(L, BASE_LIBRARY, BASE_HANDLER);
}

// ---- table functions that walk elements ----

// the length the library takes of a table argument (its __len included), when it is one
static bool TableLength(lua_State* L, lua_Integer* length)
{
    if (lua_type(L, 1) != LUA_TTABLE)
        return false;
    *length = luaL_len(L, 1);
    return true;
}

static int TooMany(lua_State* L, const char* name, lua_Integer count)
{
    return luaL_error(L, "table.%s: %I elements are more than a module may walk at once", name,
                      (LUAI_UACINT)count);
}

// the CPU time is looked at every this many elements a shift moves
#define SHIFT_CHECK_EVERY 64

// table.insert(t, pos, value) as the library does it, on the length read once
static int ShiftInsert(lua_State* L, lua_Integer length)
{
    lua_Integer end = length + 1;
    lua_Integer pos = luaL_checkinteger(L, 2);
    luaL_argcheck(L, (lua_Unsigned)pos - 1u < (lua_Unsigned)end, 2, "position out of bounds");
    for (lua_Integer i = end; i > pos; i--)
    {
        if ((i & (SHIFT_CHECK_EVERY - 1)) == 0)
            VKR_LuaCheckDeadline(L);
        lua_geti(L, 1, i - 1);
        lua_seti(L, 1, i);
    }
    lua_seti(L, 1, pos);
    return 0;
}

// table.remove(t, pos) as the library does it, on the length read once
static int ShiftRemove(lua_State* L, lua_Integer length)
{
    lua_Integer pos = luaL_optinteger(L, 2, length);
    if (pos != length)
        luaL_argcheck(L, (lua_Unsigned)pos - 1u <= (lua_Unsigned)length, 2,
                      "position out of bounds");
    lua_geti(L, 1, pos);
    for (; pos < length; pos++)
    {
        if ((pos & (SHIFT_CHECK_EVERY - 1)) == 0)
            VKR_LuaCheckDeadline(L);
        lua_geti(L, 1, pos + 1);
        lua_seti(L, 1, pos);
    }
    lua_pushnil(L);
    lua_seti(L, 1, pos);
    return 1;
}

// insert and remove with a position shift the elements above it one by one: on a table
// they are done here, on the length read once (a __len may answer otherwise the next time),
// the CPU time looked at as they go
static int GuardedShift(lua_State* L)
{
    lua_Integer length = 0;
    bool insert = !strcmp(lua_tostring(L, lua_upvalueindex(3)), "insert");
    if (lua_type(L, 1) != LUA_TTABLE || (insert && lua_gettop(L) != 3) ||
        (!insert && lua_gettop(L) < 2))
        return VKR_LuaCallLibrary(L, BASE_LIBRARY, BASE_HANDLER);
    TableLength(L, &length);
    if (length > LUA_MAX_ELEMENTS || length < -LUA_MAX_ELEMENTS)
        return TooMany(L, insert ? "insert" : "remove", length);
    return insert ? ShiftInsert(L, length) : ShiftRemove(L, length);
}

// an integer argument, or its default when it is absent; false when it is neither
static bool OptionalInteger(lua_State* L, int arg, lua_Integer fallback, lua_Integer* value)
{
    if (lua_isnoneornil(L, arg))
    {
        *value = fallback;
        return true;
    }
    int isInteger = 0;
    *value = lua_tointegerx(L, arg, &isInteger);
    return isInteger != 0;
}

// concat and unpack walk the range from i to j
static int GuardedRange(lua_State* L)
{
    bool concat = lua_toboolean(L, lua_upvalueindex(4)) != 0;
    int first = concat ? 3 : 2;
    lua_Integer length = 0, i = 0, j = 0;
    bool lengthRead = lua_isnoneornil(L, first + 1) && TableLength(L, &length);
    bool lengthKnown = lengthRead || !lua_isnoneornil(L, first + 1);
    if (lengthKnown && OptionalInteger(L, first, 1, &i) &&
        OptionalInteger(L, first + 1, length, &j) && i <= j &&
        (lua_Unsigned)j - (lua_Unsigned)i >= LUA_MAX_ELEMENTS)
        return TooMany(L, concat ? "concat" : "unpack", j - i + 1);
    // the library gets the length read here, not one a __len answers the next time
    if (lengthRead)
    {
        lua_settop(L, first + 1);
        lua_pushinteger(L, length);
        lua_replace(L, first + 1);
    }
    return VKR_LuaCallLibrary(L, BASE_LIBRARY, BASE_HANDLER);
}

// replaces library.name by the guard, with the library function and its error handler as
// upvalues, then the extra ones on the stack
static void WrapBase(lua_State* L, const char* library, const char* name, lua_CFunction guard,
                     int extra)
{
    if (library)
        lua_getglobal(L, library);
    else
        lua_pushglobaltable(L);
    lua_getfield(L, -1, name);
    lua_pushvalue(L, -1);
    if (library)
        lua_pushfstring(L, "%s.%s", library, name);
    else
        lua_pushstring(L, name);
    lua_pushcclosure(L, VKR_LuaPlaceOwnError, 2);
    // the extra upvalues were pushed below the table
    for (int k = 0; k < extra; k++)
        lua_pushvalue(L, -3 - extra);
    lua_pushcclosure(L, guard, 2 + extra);
    lua_setfield(L, -2, name);
    lua_pop(L, 1 + extra);
}

void VKR_LuaGuardBase(lua_State* L)
{
    WrapBase(L, nullptr, "collectgarbage", GuardedCollect, 0);
    WrapBase(L, nullptr, "setmetatable", GuardedSetmetatable, 0);
    lua_pushliteral(L, "insert");
    WrapBase(L, LUA_TABLIBNAME, "insert", GuardedShift, 1);
    lua_pushliteral(L, "remove");
    WrapBase(L, LUA_TABLIBNAME, "remove", GuardedShift, 1);
    lua_pushliteral(L, "concat");
    lua_pushboolean(L, 1);
    WrapBase(L, LUA_TABLIBNAME, "concat", GuardedRange, 2);
    lua_pushliteral(L, "unpack");
    lua_pushboolean(L, 0);
    WrapBase(L, LUA_TABLIBNAME, "unpack", GuardedRange, 2);
}

// ---- a level's edge ----

void VKR_LuaEdgeOpen(vkrLuaEdge* edge, long long totalNs, int steps)
{
    edge->totalNs = totalNs;
    edge->spentNs = 0;
    edge->stepsLeft = steps;
    edge->open = ktrue;
}

long long VKR_LuaEdgeLeftNs(const vkrLuaEdge* edge)
{
    return edge->totalNs - edge->spentNs;
}

long long VKR_LuaEdgeStep(vkrLuaEdge* edge, long long stepMaxNs)
{
    long long left = VKR_LuaEdgeLeftNs(edge);
    int steps = edge->stepsLeft > 0 ? edge->stepsLeft : 1;
    if (edge->stepsLeft > 0)
        edge->stepsLeft--;
    long long part = left > 0 ? left / steps : 0;
    return part < stepMaxNs ? part : stepMaxNs;
}

void VKR_LuaEdgeCharge(vkrLuaEdge* edge, long long ns)
{
    edge->spentNs += ns > 0 ? ns : 0;
}

// ---- lines per frame ----

void VKR_LuaNewFrame(void)
{
    VKR_LuaNewClientFrame();
    for (vkrLuaVM* vm : vms)
        if (vm)
        {
            vm->frameNs = 0;
            vm->frameWaitNs = 0;
        }
}

kboolean VKR_LuaFrameBusy(void)
{
    long long half = VKR_LuaCallbackNs() * LUA_FRAME_CALLBACKS / 2;
    for (vkrLuaVM* vm : vms)
        if (vm && vm->L && vm->active && vm->frameNs >= half)
            return ktrue;
    return kfalse;
}

// the lines of one callback: what many callbacks print together is bounded by their time
void VKR_LuaChargeLine(lua_State* L, kboolean log)
{
    vkrLuaVM* vm = VKR_LuaVM(L);
    if (!vm)
        return;
    int* used = log ? &vm->callbackLogLines : &vm->callbackPrints;
    int limit = log ? LUA_CALLBACK_LOG_LINES : LUA_CALLBACK_PRINTS;
    if (++*used > limit)
    {
        *used = limit + 1;
        luaL_error(L, "%s: more than %d lines in one callback", log ? "G_LogPrint" : "print",
                   limit);
    }
}

// ---- cvars ----

// cvars that name files, folders or modules, the Lua host's deadline, and the host's
// read-only ones
static const char* const protectedCvars[] = {
    "g_log",
    "g_scriptName",
    "g_mapScriptDirectory",
    "g_botsFile",
    "vexabot_path",
    "version",
    "protocol",
    "dedicated",
    "sv_running",
    "mapname",
    "gamestate",
    "sv_punkbuster",
    "sv_pakNames",
    "sv_paks",
    "sv_referencedPakNames",
    "sv_referencedPaks",
    "savegame_loading",
    "logfile",
    "lua_modules",
    "lua_callbackMsec",
};

// the cvars the server runs as console text ("vstr nextmap" at a level's end)
static const char* const runCvars[] = {"nextmap", "nextcampaign"};

kboolean VKR_LuaCvarSettable(const char* name)
{
    if (!K_stricmpn(name, "fs_", 3) || VKR_LuaCvarRunnable(name))
        return kfalse;
    for (const char* protectedName : protectedCvars)
        if (!K_stricmp(name, protectedName))
            return kfalse;
    // the game module's read-only and init-only cvars
    for (int i = 0; i < gameCvarTableSize; i++)
        if ((gameCvarTable[i].cvarFlags & (CVAR_ROM | CVAR_INIT)) &&
            !K_stricmp(name, gameCvarTable[i].cvarName))
            return kfalse;
    return ktrue;
}

static bool IsCommandSeparator(char c)
{
    return c == ' ' || c == '\t' || c == ';' || c == '\n' || c == '\r' || c == '"';
}

// the names a "vstr" anywhere in a text names (also one a "set" puts into a cvar that is
// run later), added to a list of names each ended by a zero byte
static void AddVstrTargets(const char* text, char* list, size_t size, size_t* used)
{
    bool afterVstr = false;
    for (const char* p = text; *p;)
    {
        while (*p && IsCommandSeparator(*p))
            p++;
        const char* word = p;
        while (*p && !IsCommandSeparator(*p))
            p++;
        size_t n = (size_t)(p - word);
        if (n == 0)
            break;
        if (afterVstr && *used + n + 1 < size)
        {
            memcpy(list + *used, word, n);
            list[*used + n] = '\0';
            *used += n + 1;
        }
        afterVstr = n == 4 && !K_stricmpn(word, "vstr", 4);
    }
}

kboolean VKR_LuaCvarRunnable(const char* name)
{
    // the run cvars, then each cvar a vstr in a listed one names, in the order found
    char list[4096];
    size_t used = 0;
    for (const char* run : runCvars)
    {
        size_t n = strlen(run);
        memcpy(list + used, run, n + 1);
        used += n + 1;
    }
    for (size_t at = 0; at < used; at += strlen(list + at) + 1)
    {
        if (!K_stricmp(list + at, name))
            return ktrue;
        char value[MAX_CVAR_VALUE_STRING];
        trap_Cvar_VariableStringBuffer(list + at, value, sizeof(value));
        AddVstrTargets(value, list, sizeof(list), &used);
    }
    return kfalse;
}

// the next word of a console line, as the console splits it (a quoted word whole)
static const char* NextWord(const char* p, char* word, size_t size)
{
    while (*p == ' ' || *p == '\t')
        p++;
    size_t n = 0;
    if (*p == '"')
    {
        for (p++; *p && *p != '"'; p++)
            if (n + 1 < size)
                word[n++] = *p;
        if (*p == '"')
            p++;
    }
    else
        for (; *p && *p != ' ' && *p != '\t'; p++)
            if (n + 1 < size)
                word[n++] = *p;
    word[n] = '\0';
    return p;
}

kboolean VKR_LuaConsoleCommandAllowed(const char* line)
{
    static const char* const files[] = {"exec", "vstr", "writeconfig"};
    static const char* const setters[] = {"set",   "seta",  "sets",  "setu",
                                          "reset", "unset", "toggle"};
    char word[MAX_STRING_CHARS];
    const char* rest = NextWord(line, word, sizeof(word));
    for (const char* command : files)
        if (!K_stricmp(word, command))
            return kfalse;
    for (const char* command : setters)
        if (!K_stricmp(word, command))
        {
            NextWord(rest, word, sizeof(word));
            break;
        }
    // the cvar a setter names, or the first word, which sets a cvar of that name
    return VKR_LuaCvarSettable(word);
}

kboolean VKR_LuaIsRestartLine(const char* line)
{
    char word[MAX_STRING_CHARS];
    NextWord(line, word, sizeof(word));
    return !K_stricmp(word, "lua_restart") ? ktrue : kfalse;
}

// the commands that load a level, the server's and the game's that queue one (swap_teams and
// shuffle_teams restart the level during play)
static const char* const levelCommands[] = {
    "map",       "devmap",   "spmap",       "spdevmap",   "map_restart",
    "nextlevel", "campaign", "reset_match", "swap_teams", "shuffle_teams"};
// what a referee's console "ref" word does that loads or restarts a level
static const char* const refereeLevelWords[] = {"map",      "maprestart",    "matchreset",
                                                "nextmap",  "swapteams",     "campaign",
                                                "gametype", "shuffleteamsxp"};

static kboolean InList(const char* word, const char* const* list, size_t count)
{
    for (size_t i = 0; i < count; i++)
        if (!K_stricmp(word, list[i]))
            return ktrue;
    return kfalse;
}

kboolean VKR_LuaIsLevelLine(const char* line)
{
    char word[MAX_STRING_CHARS];
    const char* rest = NextWord(line, word, sizeof(word));
    if (InList(word, levelCommands, sizeof(levelCommands) / sizeof(levelCommands[0])))
        return ktrue;
    if (K_stricmp(word, "ref"))
        return kfalse;
    NextWord(rest, word, sizeof(word));
    return InList(word, refereeLevelWords,
                  sizeof(refereeLevelWords) / sizeof(refereeLevelWords[0]));
}

// ---- a module's own lua_restart and level loads ----

static int levelRestarts[LUA_NUM_VM];
// the slots that asked for a level load this level: the level it loads has no restart left
static kboolean levelLoadAsked[LUA_NUM_VM];

void VKR_LuaChargeRestart(lua_State* L, kboolean levelChange)
{
    vkrLuaVM* vm = VKR_LuaVM(L);
    if (!vm)
        return;
    if (levelRestarts[vm->slot] >= 1)
        luaL_argerror(L, 2, "a module may send lua_restart or load a level once a level");
    levelRestarts[vm->slot]++;
    if (levelChange)
        levelLoadAsked[vm->slot] = ktrue;
}

// ---- symbolic links ----

kboolean VKR_LuaPathHasLink(const char* root, const char* rel)
{
    char path[1024];
    size_t rootLen = strlen(root);
    if (rootLen + strlen(rel) + 2 > sizeof(path))
        return ktrue;
    memcpy(path, root, rootLen);
    size_t at = rootLen;
    for (const char* p = rel;;)
    {
        while (*p == '/')
            p++;
        if (!*p)
            return kfalse;
        const char* end = strchr(p, '/');
        size_t n = end ? (size_t)(end - p) : strlen(p);
        path[at++] = '/';
        memcpy(path + at, p, n);
        at += n;
        path[at] = '\0';
        struct stat st;
        if (lstat(path, &st) != 0)
            return errno == ENOENT || errno == ENOTDIR ? kfalse : ktrue;
        if (S_ISLNK(st.st_mode))
            return ktrue;
        p += n;
    }
}

// ---- cvars a module creates ----

// the cvars each module slot made, for the life of the process: the host keeps a cvar
// once it exists, so a module loaded again does not get a fresh allowance
typedef struct
{
    char names[LUA_CREATED_CVARS][64];
    int bytes[LUA_CREATED_CVARS];
    int count;
} vkrLuaCreatedCvars;

static vkrLuaCreatedCvars createdCvars[LUA_NUM_VM];

// a cvar the server does not know: its value is empty and the game module has no such
// entry (an empty cvar of the host is counted as made, which costs a slot at most)
static bool UnknownCvar(const char* name)
{
    char value[2];
    trap_Cvar_VariableStringBuffer(name, value, sizeof(value));
    if (value[0])
        return false;
    for (int i = 0; i < gameCvarTableSize; i++)
        if (!K_stricmp(name, gameCvarTable[i].cvarName))
            return false;
    return true;
}

void VKR_LuaChargeCvar(lua_State* L, const char* name, const char* value)
{
    vkrLuaVM* vm = VKR_LuaVM(L);
    if (!vm)
        return;
    vkrLuaCreatedCvars* made = &createdCvars[vm->slot];
    int bytes = (int)(strlen(name) + strlen(value));
    int total = 0, slot = -1;
    for (int i = 0; i < made->count; i++)
    {
        if (!K_stricmp(made->names[i], name))
            slot = i;
        else
            total += made->bytes[i];
    }
    if (slot < 0 && !UnknownCvar(name))
        return;
    if (slot < 0 && (made->count >= LUA_CREATED_CVARS || strlen(name) >= sizeof(made->names[0])))
        luaL_error(L, "trap_Cvar_Set: a module may create %d cvars with names of at most 63 bytes",
                   LUA_CREATED_CVARS);
    if (total + bytes > LUA_CREATED_CVAR_BYTES)
        luaL_error(L, "trap_Cvar_Set: the cvars a module creates may hold %d bytes",
                   LUA_CREATED_CVAR_BYTES);
    if (slot < 0)
    {
        slot = made->count++;
        K_strncpyz(made->names[slot], name, sizeof(made->names[slot]));
    }
    made->bytes[slot] = bytes;
}

// ---- bytes written per level ----

static long long levelWritten[LUA_NUM_VM];

void VKR_LuaNewLevel(void)
{
    memset(levelWritten, 0, sizeof(levelWritten));
    for (int i = 0; i < LUA_NUM_VM; i++)
    {
        levelRestarts[i] = levelLoadAsked[i] ? 1 : 0;
        levelLoadAsked[i] = kfalse;
    }
}

void VKR_LuaChargeWrite(lua_State* L, long long bytes)
{
    vkrLuaVM* vm = VKR_LuaVM(L);
    if (!vm)
        return;
    long long* written = &levelWritten[vm->slot];
    if (*written + bytes > LUA_LEVEL_WRITE_BYTES)
        luaL_error(L, "trap_FS_Write: a module may write %d MiB to files in one level",
                   (int)(LUA_LEVEL_WRITE_BYTES >> 20));
    *written += bytes;
}
