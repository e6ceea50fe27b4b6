// The Lua host inside the server module: module slots and what its files share.
#pragma once

#include <lua.hpp>

#include "g_local.h"

#define LUA_NUM_VM       16
#define LUA_MAX_SOURCE   (1024 * 1024)
#define LUA_BUDGET_TICKS 100
#define LUA_BUDGET_COUNT 10000
// the count hook runs this often, so the deadline is looked at every few instructions;
// LUA_BUDGET_COUNT / LUA_HOOK_COUNT of its runs make one tick of the budget
#define LUA_HOOK_COUNT 100
// the wall-clock time one callback may take, in milliseconds (cvar lua_callbackMsec)
#define LUA_DEADLINE_DEFAULT "50"
#define LUA_DEADLINE_MIN     1
#define LUA_DEADLINE_MAX     10000
#define LUA_LEVEL_EDGE_FACTOR 10
// the largest single block a module's state may hold: a string of about 1 MiB, a table of
// 65,536 array slots and 32,768 hash entries; one instruction or one library call on such
// a block ends within a millisecond or two, so the deadline holds between its checks
#define LUA_MAX_BLOCK (1024 * 1024 + 4096)
// a table function that shifts, joins or unpacks elements takes at most this many
#define LUA_MAX_ELEMENTS (1 << 17)
// what a module may spend outside its state: console and log lines per server frame,
// bytes written to files per level, cvars it creates and their bytes
#define LUA_FRAME_PRINTS       100
#define LUA_FRAME_LOG_LINES    100
#define LUA_LEVEL_WRITE_BYTES  (16LL * 1024 * 1024)
#define LUA_CREATED_CVARS      64
#define LUA_CREATED_CVAR_BYTES (16 * 1024)
// each module's state may hold this much memory; a bigger request fails in Lua
#define LUA_STATE_MEMORY (32 * 1024 * 1024)
// work done in C, which the count hook cannot see, spends the budget in units of which
// LUA_WORK_PER_INSTRUCTION buy one instruction: a byte allocated or compared costs
// LUA_WORK_PER_BYTE, a step of the string pattern matcher LUA_WORK_PER_STEP, a comparison
// of a sort LUA_WORK_PER_COMPARE and a piece of string.rep LUA_WORK_PER_PIECE
#define LUA_WORK_PER_INSTRUCTION 64
#define LUA_WORK_PER_BYTE        1
#define LUA_WORK_PER_STEP        1
#define LUA_WORK_PER_COMPARE     64
#define LUA_WORK_PER_PIECE       32
// the work a whole budget buys
#define LUA_BUDGET_WORK                                                                            \
    ((unsigned long long)LUA_BUDGET_TICKS * LUA_BUDGET_COUNT * LUA_WORK_PER_INSTRUCTION)
// one pattern call may take at most about half a budget: a call that would take more is
// refused after counting this many steps (a few tens of milliseconds of the library's
// matching), which it is charged; inside a callback the count also stops at half the
// callback's deadline
#define LUA_PATTERN_STEPS (1ULL << 25)

typedef struct
{
    lua_State* L;
    char file[64];
    char name[128];
    int active;
    int budget;
    int busy;
    size_t memoryUsed;
    unsigned long long work; // work in C not yet spent from the budget, below one tick
    int hookRuns;            // count-hook runs since the last budget tick
    long long deadline;      // monotonic nanoseconds when the running callback must end
    int deadlineMs;          // the deadline the running callback was given
    int framePrints;         // console lines this frame
    int frameLogLines;       // log lines this frame
    int sqlSteps;            // SQLite steps since the last budget tick
} vkrLuaVM;

extern vkrLuaVM vms[LUA_NUM_VM];

// the module record of a state
vkrLuaVM* VKR_LuaVM(lua_State* L);

// fs_homepath, fs_basepath and fs_game as they were when the Lua host first started
typedef struct
{
    char home[MAX_CVAR_VALUE_STRING];
    char base[MAX_CVAR_VALUE_STRING];
    char game[64];
    kboolean fixed;
} vkrLuaRoots;
void VKR_LuaFixRoots(void);
const vkrLuaRoots* VKR_LuaRoots(void);

// a zero-terminated source from the standard allocator, or null
char* VKR_LuaReadSource(const char* path, int* length);

// require and the reduced os table
void VKR_LuaRegisterModules(lua_State* L);

// protected call under the budget; false after an error, which disabled the module
kboolean VKR_LuaCall(vkrLuaVM* vm, const char* event, int nargs, int nresults);

// the budget error, also thrown again by pcall and xpcall once the budget ran out
extern const char* const kLuaBudgetError;
kboolean VKR_LuaBudgetSpent(lua_State* L);
// the monotonic clock in nanoseconds
long long VKR_LuaNow(void);
// true once the running callback of the state's module is past its deadline
kboolean VKR_LuaPastDeadline(const vkrLuaVM* vm);
// raises the deadline error when the running callback is past its deadline
void VKR_LuaCheckDeadline(lua_State* L);
// raises the error that ends a callback whose budget or deadline is spent
int VKR_LuaStop(lua_State* L);
// collectgarbage, setmetatable, load and the table functions that loop over elements,
// bounded by the deadline
void VKR_LuaGuardBase(lua_State* L);
// the quotas of a module outside its state
void VKR_LuaNewFrame(void);
void VKR_LuaChargeLine(lua_State* L, kboolean log);
// a cvar the module sets that the server did not know counts against its allowance
void VKR_LuaChargeCvar(lua_State* L, const char* name, const char* value);
// file bytes: an allowance per module slot and level
void VKR_LuaNewLevel(void);
void VKR_LuaChargeWrite(lua_State* L, long long bytes);
// false when the module may not set the cvar: the folder cvars, the host's read-only
// ones, those that name files or modules
kboolean VKR_LuaCvarSettable(const char* name);
// a console line of a module: no exec, vstr or writeconfig, which would run or write
// files, and no set of a cvar the module may not set
kboolean VKR_LuaConsoleCommandAllowed(const char* line);
// whether a path under the write folder passes through a symbolic link (or cannot be
// looked at); rel is relative to root
kboolean VKR_LuaPathHasLink(const char* root, const char* rel);
// the same below the game folder of fs_homepath
kboolean VKR_LuaWritePathHasLink(const char* path);

// string.find, match, gmatch and gsub
typedef enum
{
    LUA_PATTERN_FIND,
    LUA_PATTERN_MATCH,
    LUA_PATTERN_GMATCH,
    LUA_PATTERN_GSUB
} vkrLuaPatternCall;
// the steps of Lua's matcher for one call, counted by following the search it makes
typedef enum
{
    LUA_PATTERN_DONE,  // the call finishes within the limit
    LUA_PATTERN_OVER,  // it takes more steps than the limit
    LUA_PATTERN_ERROR, // the library raises an error after these steps
} vkrLuaPatternEnd;
typedef struct
{
    vkrLuaPatternCall call;
    const char* subject;
    size_t length;
    const char* pattern;
    size_t patternLength;
    size_t init;          // 0-based start: find, match, and one step of a gmatch iterator
    kboolean plain;       // find without pattern items
    long long lastMatch;  // gmatch: where the last match ended, -1 when none
    long long maxMatches; // gsub: the most replacements
    long long deadline;   // monotonic nanoseconds past which the count stops as over; 0: none
} vkrLuaPatternArgs;
typedef struct
{
    unsigned long long steps;
    vkrLuaPatternEnd end;
    long long start, stop; // find, match, a gmatch step: the match (0-based, stop after it), -1
    long long matches;     // gsub: the replacements
} vkrLuaPatternRun;
vkrLuaPatternRun VKR_LuaPatternSteps(const vkrLuaPatternArgs* args, unsigned long long limit);
// the bytes one pattern class matches ("." "%a" "[set]" or a literal); false when malformed
kboolean VKR_LuaPatternClass(const char* cls, size_t length, unsigned char member[256]);
// replaces the four functions in the string table with guarded ones
void VKR_LuaGuardPatterns(lua_State* L);
// message handler (upvalues: a library function, optionally its "library.name") that gives
// an error raised inside that function its Lua caller's position and an argument error the
// name the guard was called by, as when the function is called directly
int VKR_LuaPlaceOwnError(lua_State* L);
// calls the library function held in a guard's upvalue with the guard's arguments, under
// the VKR_LuaPlaceOwnError closure held in another upvalue
int VKR_LuaCallLibrary(lua_State* L, int libraryUpvalue, int handlerUpvalue);
// string.rep, table.move and table.sort guarded against C loops the count hook cannot see
void VKR_LuaGuardLoops(lua_State* L);
// spends work done in C from the running callback's budget; true once the budget is spent
kboolean VKR_LuaSpendWork(vkrLuaVM* vm, unsigned long long work);
// the work the rest of the running callback's budget buys (a whole budget without a module)
unsigned long long VKR_LuaWorkLeft(lua_State* L);
// spends the work and raises the budget error when the budget is spent
void VKR_LuaChargeWork(lua_State* L, unsigned long long work);

// the nd library: argument checks and the function sets
const char* VKR_LuaCheckText(lua_State* L, int arg, size_t limit);
int VKR_LuaCheckRange(lua_State* L, int arg, lua_Integer low, lua_Integer high);
void VKR_LuaRegisterCore(lua_State* L);
void VKR_LuaRegisterEntities(lua_State* L);
void VKR_LuaRegisterAdmin(lua_State* L);
void VKR_LuaRegisterFiles(lua_State* L);

// the longest text or blob a statement may build, and the memory of all databases
#define LUA_SQL_MAX_VALUE (1000 * 1000)
#define LUA_SQL_HEAP      (64LL * 1024 * 1024)

// the confined database open of the SQL driver; SQLite's result code
typedef struct sqlite3 sqlite3;
int VKR_LuaSqlOpen(lua_State* L, const char* source, sqlite3** connection, int flags);
// closes the private database of SQL printf once every module's state is closed
void VKR_LuaSqlShutdown(void);
// whether the installed driver's _VERSION is the one whose records the host writes
kboolean VKR_LuaSqlDriverVersionOk(const char* version);
