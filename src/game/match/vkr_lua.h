// The Lua host inside the server module: module slots and what its files share.
#pragma once

#include <lua.hpp>

#include "g_local.h"

#define LUA_NUM_VM       16
#define LUA_MAX_SOURCE   (1024 * 1024)
#define LUA_BUDGET_TICKS 100
#define LUA_BUDGET_COUNT 10000
// each module's state may hold this much memory; a bigger request fails in Lua
#define LUA_STATE_MEMORY (32 * 1024 * 1024)
// work done in C, which the count hook cannot see, spends the budget in units of which
// LUA_WORK_PER_INSTRUCTION buy one instruction: a byte allocated or compared costs
// LUA_WORK_PER_BYTE, a step of the string pattern matcher LUA_WORK_PER_STEP, a comparison
// of a sort LUA_WORK_PER_COMPARE and a piece of string.rep LUA_WORK_PER_PIECE
#define LUA_WORK_PER_INSTRUCTION 64
#define LUA_WORK_PER_BYTE        1
#define LUA_WORK_PER_STEP        16
#define LUA_WORK_PER_COMPARE     64
#define LUA_WORK_PER_PIECE       32
// the work a whole budget buys
#define LUA_BUDGET_WORK                                                                            \
    ((unsigned long long)LUA_BUDGET_TICKS * LUA_BUDGET_COUNT * LUA_WORK_PER_INSTRUCTION)
// one pattern call may take at most this share of a budget: a call that would take more
// is refused after counting this many steps, which it is charged, so a module that
// catches the refusal can make a few more calls before its budget runs out
#define LUA_PATTERN_STEPS (LUA_BUDGET_WORK / 4 / LUA_WORK_PER_STEP)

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
