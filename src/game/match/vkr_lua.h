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
// string patterns run in C, where the count hook cannot stop them: an accepted call spends
// its bound on the matcher's steps from the callback's budget at this many steps an
// instruction, and a call whose bound is above what a whole budget buys is refused
#define LUA_PATTERN_STEPS_PER_INSTRUCTION 200
#define LUA_PATTERN_WORK                                                                           \
    ((unsigned long long)LUA_BUDGET_TICKS * LUA_BUDGET_COUNT * LUA_PATTERN_STEPS_PER_INSTRUCTION)

typedef struct
{
    lua_State* L;
    char file[64];
    char name[128];
    int active;
    int budget;
    int busy;
    size_t memoryUsed;
    unsigned long long patternSteps; // pattern work not yet spent from the budget
} vkrLuaVM;

extern vkrLuaVM vms[LUA_NUM_VM];

// the module record of a state
vkrLuaVM* VKR_LuaVM(lua_State* L);

// fs_homepath, fs_basepath and fs_game as they were when the Lua host started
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
// an upper bound on the steps Lua's matcher takes for the whole call when it is at most
// limit, else some value above limit; the subject is scanned for the runs of the
// pattern's classes only when the bound without them is above limit
unsigned long long VKR_LuaPatternWork(vkrLuaPatternCall call, const char* subject, size_t length,
                                      const char* pattern, size_t patternLength, kboolean plain,
                                      unsigned long long limit);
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
// string.rep and table.move guarded against C loops the count hook cannot see
void VKR_LuaGuardLoops(lua_State* L);

// the nd library: argument checks and the function sets
const char* VKR_LuaCheckText(lua_State* L, int arg, size_t limit);
int VKR_LuaCheckRange(lua_State* L, int arg, lua_Integer low, lua_Integer high);
void VKR_LuaRegisterCore(lua_State* L);
void VKR_LuaRegisterEntities(lua_State* L);
void VKR_LuaRegisterAdmin(lua_State* L);
void VKR_LuaRegisterFiles(lua_State* L);

// the confined database open of the SQL driver; SQLite's result code
typedef struct sqlite3 sqlite3;
int VKR_LuaSqlOpen(lua_State* L, const char* source, sqlite3** connection, int flags);
// whether the installed driver's _VERSION is the one whose records the host writes
kboolean VKR_LuaSqlDriverVersionOk(const char* version);
