// The Lua host inside the server module: module slots and what its files share.
#pragma once

#include <lua.hpp>

#include "g_local.h"

#define LUA_NUM_VM       16
#define LUA_MAX_SOURCE   (1024 * 1024)
#define LUA_BUDGET_TICKS 100
#define LUA_BUDGET_COUNT 10000
// the count hook runs this often, so the CPU time is looked at every few instructions;
// LUA_BUDGET_COUNT / LUA_HOOK_COUNT of its runs make one tick of the budget
#define LUA_HOOK_COUNT 100
// the time one callback may take, its CPU time and its waits on locked databases together,
// in milliseconds (cvar lua_callbackMsec)
#define LUA_DEADLINE_DEFAULT  "50"
#define LUA_DEADLINE_MIN      1
#define LUA_DEADLINE_MAX      10000
#define LUA_LEVEL_EDGE_FACTOR 10
// a level's end and the next start take at most this many callbacks' time for all modules
// together
#define LUA_LEVEL_EDGE_TOTAL 30
// the builds with sanitizers run the host's code around a module several times slower: the
// CPU times above are worth this many times more CPU time in them
#if defined(__SANITIZE_THREAD__)
#define LUA_BUILD_CPU_FACTOR 8
#elif defined(__SANITIZE_ADDRESS__)
#define LUA_BUILD_CPU_FACTOR 4
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define LUA_BUILD_CPU_FACTOR 8
#elif __has_feature(address_sanitizer)
#define LUA_BUILD_CPU_FACTOR 4
#endif
#endif
#ifndef LUA_BUILD_CPU_FACTOR
#define LUA_BUILD_CPU_FACTOR 1
#endif
// the commands of one client the modules are offered in one server frame; later ones of that
// frame are refused
#define LUA_CLIENT_FRAME_COMMANDS 8
// a module's callbacks in one server frame take at most this many callbacks' time together
// (the callbacks their calls into the server raise in other modules counted in); past half of
// it the players' and the console's commands wait for the next frame
#define LUA_FRAME_CALLBACKS 8
// its waits on locked databases in one server frame take at most one callback's time
#define LUA_FRAME_WAIT_CALLBACKS 1
// the most files luadata/ may hold (subfolders and their files counted) before a module may not
// make another
#define LUA_DATA_FILES 1024
// callbacks raised inside a module's call into the server, inside theirs, and so on: deeper
// ones are not delivered (a veto among them refuses its event)
#define LUA_MAX_NESTING 3
// the largest single block a module's state may hold: a string of about 1 MiB, a table of
// 65,536 array slots and 32,768 hash entries; one instruction or one library call on such
// a block ends within a millisecond or two, so the deadline holds between its checks
#define LUA_MAX_BLOCK (1024 * 1024 + 4096)
// a table function that shifts, joins or unpacks elements takes at most this many
#define LUA_MAX_ELEMENTS (1 << 17)
// table.move moves at most as many elements as a callback may run instructions
#define LUA_MAX_MOVE ((long long)LUA_BUDGET_TICKS * LUA_BUDGET_COUNT)
// what a module may spend outside its state: console and log lines per callback,
// bytes written to files per level, cvars it creates and their bytes
#define LUA_CALLBACK_PRINTS    100
#define LUA_CALLBACK_LOG_LINES 100
#define LUA_LEVEL_WRITE_BYTES  (16LL * 1024 * 1024)
#define LUA_CREATED_CVARS      64
#define LUA_CREATED_CVAR_BYTES (16 * 1024)
// each module's state may hold this much memory; a bigger request fails in Lua
#define LUA_STATE_MEMORY (32 * 1024 * 1024)
// one pattern call may take at most this many steps of the library's matcher (a few tens
// of milliseconds); inside a callback the count also stops at half the CPU time left
#define LUA_PATTERN_STEPS (1ULL << 25)

// the command words a module's record keeps, of each kind, and their length
#define LUA_COMMAND_WORDS      32
#define LUA_COMMAND_WORD_CHARS 32

// why a running callback is stopped
typedef enum
{
    LUA_STOP_NONE,
    LUA_STOP_BUDGET,  // the instruction budget is spent
    LUA_STOP_CALLBACK // the callback's time is spent
} vkrLuaStop;

// a module's record
typedef struct
{
    lua_State* L;
    int slot;
    char file[64];
    char name[128];
    int active;
    int busy;
    char lastError[256]; // why the module was disabled
    int hasConsoleCommand, hasClientCommand;
    // the command words it took (console, client): the only ones answered for it once it is
    // disabled
    char commandWords[2][LUA_COMMAND_WORDS][LUA_COMMAND_WORD_CHARS];
    int numCommandWords[2];
    int callbackPrints;    // console lines of the running callback
    int callbackLogLines;  // log lines of the running callback
    long long frameNs;     // what its callbacks took this server frame
    long long frameWaitNs; // its waits on locked databases this server frame
    // the running callback
    size_t memoryUsed;
    int budget;
    int hookRuns;            // count-hook runs since the last budget tick
    int timing;              // a callback runs
    int limitMs;             // its time
    vkrLuaStop stopped;      // why it is being stopped
    kboolean frameLimited;   // its time is what is left of the frame's
    long long cpuStart;      // the CPU clock when it began, less the callbacks it raised
    long long waitedNs;      // its waits on locked databases
    long long lockWaitUntil; // when SQLite stops waiting on a locked database for it
    long long lookAt;        // the coarse monotonic clock past which the CPU clock is read
} vkrLuaVM;

// the record of each slot, null when empty
extern vkrLuaVM* vms[LUA_NUM_VM];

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

// protected call under the budget and the callback's time: false after an error, which
// disabled the module
kboolean VKR_LuaCall(vkrLuaVM* vm, const char* event, int nargs, int nresults);

// the budget error, also thrown again by pcall and xpcall once the budget ran out
extern const char* const kLuaBudgetError;
kboolean VKR_LuaBudgetSpent(lua_State* L);
// the server thread's CPU clock in nanoseconds
long long VKR_LuaNow(void);
// the monotonic clock in nanoseconds
long long VKR_LuaWallNow(void);
// true once the running callback of the module must stop: its time is spent
kboolean VKR_LuaPastDeadline(vkrLuaVM* vm);
// the time left to the running callback, in nanoseconds (0 without one)
long long VKR_LuaTimeLeft(vkrLuaVM* vm);
// how long the running callback may wait on a locked database now: half of what is left of its
// time, within what is left of the module's waits this frame
long long VKR_LuaLockWaitNs(vkrLuaVM* vm);
// a wait on a locked database of the running callback, counted in its time and the frame's
void VKR_LuaChargeWait(vkrLuaVM* vm, long long ns);
// raises the deadline error when the running callback is past its deadline
void VKR_LuaCheckDeadline(lua_State* L);
// raises the error that ends a callback whose budget or deadline is spent
int VKR_LuaStop(lua_State* L);

// collectgarbage, setmetatable, load and the table functions that loop over elements,
// bounded by the deadline
void VKR_LuaGuardBase(lua_State* L);
// a new server frame: the modules' frame times and the clients' commands of a frame
void VKR_LuaNewFrame(void);
void VKR_LuaNewClientFrame(void);
// the time of one callback in this build's CPU time
long long VKR_LuaCallbackNs(void);
// true while a module has spent half of its frame time: commands wait for the next frame
kboolean VKR_LuaFrameBusy(void);

// a level's end and the next start (or a lua_restart) share one time: each module step (a
// shutdown, a start: load and nd_InitGame) gets an even part of what is left
typedef struct
{
    long long totalNs; // the level edge's one time
    long long spentNs; // what its steps took
    int stepsLeft;     // module steps still to come
    kboolean open;
} vkrLuaEdge;
void VKR_LuaEdgeOpen(vkrLuaEdge* edge, long long totalNs, int steps);
// the time of the next step, at most stepMaxNs; the step is counted
long long VKR_LuaEdgeStep(vkrLuaEdge* edge, long long stepMaxNs);
// what is left of the level edge's time
long long VKR_LuaEdgeLeftNs(const vkrLuaEdge* edge);
void VKR_LuaEdgeCharge(vkrLuaEdge* edge, long long ns);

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
// whether the line is a lua_restart, or a command that loads a level (map, devmap,
// map_restart...); a module may send one of them a level, and one that loads a level takes
// the allowance of the level it loads
kboolean VKR_LuaIsRestartLine(const char* line);
kboolean VKR_LuaIsLevelLine(const char* line);
void VKR_LuaChargeRestart(lua_State* L, kboolean levelChange);
// a cvar whose value the server runs as console text: nextmap, nextcampaign and every cvar
// a "vstr" in their values (or in those cvars' values) names
kboolean VKR_LuaCvarRunnable(const char* name);
// whether a path under the write folder passes through a symbolic link (or cannot be
// looked at); rel is relative to root
kboolean VKR_LuaPathHasLink(const char* root, const char* rel);
// the same below the game folder of fs_homepath
kboolean VKR_LuaWritePathHasLink(const char* path);
// a file of the game folder of fs_homepath a module is to open: 0 when it may (a regular file,
// or none yet with room for it in luadata/), else the error to raise
const char* VKR_LuaWritableFile(const char* path);
// the same for a path of the file system (a database and its companion files)
const char* VKR_LuaRegularFileOrNone(const char* full, kboolean creates);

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
    long long deadline;   // CPU nanoseconds past which the count stops as over; 0: none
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
// the nd library: argument checks and the function sets
const char* VKR_LuaCheckText(lua_State* L, int arg, size_t limit);
int VKR_LuaCheckRange(lua_State* L, int arg, lua_Integer low, lua_Integer high);
void VKR_LuaRegisterCore(lua_State* L);
void VKR_LuaRegisterEntities(lua_State* L);
void VKR_LuaRegisterAdmin(lua_State* L);
void VKR_LuaRegisterFiles(lua_State* L);
// whether a module may write the path (relative to the game folder): a file of luadata/
// with a data extension (.txt, .log, .json, .csv, .dat)
kboolean VKR_LuaDataPath(const char* path);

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
