// The same workloads in our script language and in Lua 5.4 (through its C API), timed in one
// process; prints the time of each, the ratio script/Lua and the geometric mean of the ratios.
// Each workload leaves a checksum in the global `result` (taken modulo 2^32, since script ints
// are 32 bits and Lua's 64); both languages must agree on it. Times are the process's CPU
// time (user and system), so that waiting on a busy machine does not count; after one
// untimed warm-up round per side, the best of the rounds is kept. The last line says whether
// every ratio and the geometric mean are within their aims; each workload's line says too.
// Run on demand.
//   bench_gm_vs_lua [rounds] [name filter] [--script-only | --lua-only]
#include "gmCall.h"
#include "gmMachine.h"
#include "gmStringLib.h"
#include "gmbinder2.h"

#include <lua.hpp>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <time.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "bench_figures.h"

namespace
{
// Runs pairs of equivalent programs, one per language, and compares their speed and their answers.
// RunScript and RunLua each build a fresh interpreter, bind a Counter as the global `counter`,
// execute the text and hand back a Run with the time, the checksum and whether it succeeded. The
// main function loops over the workload table, keeps the best time of each side and gathers the
// logarithms of the ratios for the closing mean. Both sides allocate from one process heap, so
// KeepFreedMemory has to come before the first run.
struct Counter
{
    int m_value = 0;
    int Add(int a_amount) { return m_value += a_amount; }
};

// Called as counter:Add(n), so the object is argument 1 and the amount argument 2. luaL_checkudata
// raises a Lua error for anything without the "Counter" metatable, so the pointer needs no null
// test. The 1 returned is the number of results left on the stack.
int LuaCounterAdd(lua_State* a_state)
{
    Counter* counter = static_cast<Counter*>(luaL_checkudata(a_state, 1, "Counter"));
    counter->m_value += (int)luaL_checkinteger(a_state, 2);
    lua_pushinteger(a_state, counter->m_value);
    return 1;
}

// The aims against Lua 5.4 on everyday script code.
constexpr double kWorstRatioAim = 1.5;
// Tighter than the limit for a single workload: one ratio may reach 1.5 as long as others make up
// for it in the mean.
constexpr double kMeanRatioAim = 1.1;

// The two texts must do the same work and leave the same integer in the global `result`. The name
// is also what the command-line filter searches and what the recorded figures are called:
// "recursive calls (fib 25)" is saved as "recursive_calls__fib_25__x", so a renamed workload no
// longer lines up with figures saved before.
struct Workload
{
    const char* name;
    const char* gm;
    const char* lua;
};

// Each run starts with a new interpreter and a Counter at zero, so a text may rely on that: the
// bound method workload ends with Add(0), which reads back 200000. Globals do not carry over from
// one workload or round to the next.
const Workload s_workloads[] = {
    {"recursive calls (fib 25)",
     "global fib = function(n) { if (n < 2) { return n; } return fib(n - 1) + fib(n - 2); };"
     "global result = fib(25);",
     "local function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end "
     "result = fib(25)"},
    {"arithmetic loop (2e6)",
     "s = 0; for (i = 0; i < 2000000; i = i + 1) { s = s + i * 2 - 1; } global result = s;",
     "local s = 0 for i = 0, 1999999 do s = s + i * 2 - 1 end result = s"},
    {"table writes and reads (2e5)",
     "t = {}; for (i = 0; i < 200000; i = i + 1) { t[i] = i; }"
     "s = 0; for (i = 0; i < 200000; i = i + 1) { s = s + t[i]; } global result = s;",
     "local t = {} for i = 0, 199999 do t[i] = i end "
     "local s = 0 for i = 0, 199999 do s = s + t[i] end result = s"},
    {"int-keyed table (65536 keys, 4 passes)",
     "t = {}; for (i = 0; i < 65536; i = i + 1) { t[i] = i; }"
     "s = 0; for (r = 0; r < 4; r = r + 1) { for (i = 0; i < 65536; i = i + 1) {"
     " v = t[i] + r; t[i] = v; s = s + v; } } global result = s;",
     "local t = {} for i = 0, 65535 do t[i] = i end "
     "local s = 0 for r = 0, 3 do for i = 0, 65535 do"
     " local v = t[i] + r t[i] = v s = s + v end end result = s"},
    {"string building (5e3)",
     "s = \"\"; for (i = 0; i < 5000; i = i + 1) { s = s + \"ab\"; } global result = s.Length();",
     "local s = '' for i = 0, 4999 do s = s .. 'ab' end result = #s"},
    {"strings with numbers (5e4)",
     "n = 0; for (i = 0; i < 50000; i = i + 1) { s = \"bot \" + i + \": \" + (i * 7) + \" hp\";"
     " n = n + s.Length(); } global result = n;",
     "local n = 0 for i = 0, 49999 do local s = 'bot ' .. i .. ': ' .. (i * 7) .. ' hp'"
     " n = n + #s end result = n"},
    {"bound method calls (2e5)",
     "for (i = 0; i < 200000; i = i + 1) { counter.Add(1); } global result = counter.Add(0);",
     "for i = 0, 199999 do counter:Add(1) end result = counter:Add(0)"},
    {"members on this in a method (2e5)",
     "o = { x = 0, y = 0, Step = function(d) { .x = .x + d; .y = .y + .x; } };"
     "for (i = 0; i < 200000; i = i + 1) { o.Step(i & 7); } global result = o.x + o.y;",
     "local o = { x = 0, y = 0 } function o:Step(d) self.x = self.x + d self.y = self.y + "
     "self.x end for i = 0, 199999 do o:Step(i & 7) end result = o.x + o.y"},
    {"allocation loop (2e5 tables)",
     "s = 0; for (i = 0; i < 200000; i = i + 1) { t = {i, i + 1}; } global result = t[0] + t[1];",
     "local t for i = 0, 199999 do t = {i, i + 1} end result = t[1] + t[2]"},
    // Written the way map and bot scripts are: top-level code working on globals.
    {"globals: sum loop (1e6)",
     "global s = 0; for (i = 0; i < 1000000; i = i + 1) { s = s + i * 2 - 1; }"
     " global result = s;",
     "s = 0 for i = 0, 999999 do s = s + i * 2 - 1 end result = s"},
    {"globals: computed keys (65536 x 4)",
     "global t = {}; for (i = 0; i < 65536; i = i + 1) { t[(i * 7) & 65535] = i; }"
     " global s = 0; for (r = 0; r < 4; r = r + 1) { for (i = 0; i < 65536; i = i + 1) {"
     " k = (i * 7) & 65535; t[k] = t[k] + r; s = s + t[k]; } } global result = s;",
     "t = {} for i = 0, 65535 do t[(i * 7) & 65535] = i end "
     "s = 0 for r = 0, 3 do for i = 0, 65535 do"
     " local k = (i * 7) & 65535 t[k] = t[k] + r s = s + t[k] end end result = s"},
    {"globals: named fields, gc step (2e5)",
     "global n = 0; for (i = 0; i < 200000; i = i + 1) { o = { a = i, b = i & 7, c = \"x\" };"
     " n = n + o.a + o.b; if (i % 1000 == 0) { sysCollectGarbage(); } } global result = n;",
     "n = 0 for i = 0, 199999 do local o = { a = i, b = i & 7, c = 'x' }"
     " n = n + o.a + o.b if i % 1000 == 0 then collectgarbage('step') end end result = n"},
    {"globals: string-keyed members (2e5)",
     "global p = { x = 0, y = 0, hp = 100 }; for (i = 0; i < 200000; i = i + 1) {"
     " p.x = p.x + 1; p.y = (p.y + p.x) & 65535; p.hp = p.hp - (i & 1); }"
     " global result = p.x + p.y + p.hp;",
     "p = { x = 0, y = 0, hp = 100 } for i = 0, 199999 do"
     " p.x = p.x + 1 p.y = (p.y + p.x) & 65535 p.hp = p.hp - (i & 1) end"
     " result = p.x + p.y + p.hp"},
    {"globals: foreach (1000 x 200)",
     "global t = {}; for (i = 0; i < 1000; i = i + 1) { t[i] = i; } global s = 0;"
     " for (r = 0; r < 200; r = r + 1) { foreach (k and v in t) { s = s + k + v; } }"
     " global result = s;",
     "t = {} for i = 0, 999 do t[i] = i end s = 0"
     " for r = 0, 199 do for k, v in pairs(t) do s = s + k + v end end result = s"},
    {"globals: method calls on this (2e5)",
     "global bot = { n = 0, Bump = function(d) { .n = .n + d; return .n; },"
     " Run = function(k) { for (i = 0; i < k; i = i + 1) { this.Bump(i & 3); } } };"
     " bot.Run(200000); global result = bot.n;",
     "bot = { n = 0 } function bot:Bump(d) self.n = self.n + d return self.n end "
     "function bot:Run(k) for i = 0, k - 1 do self:Bump(i & 3) end end "
     "bot:Run(200000) result = bot.n"},
    // Every operator in nested expressions, ints and floats (the float values stay exact in
    // both languages' floats); Lua spells xor `~` and gives comparisons as booleans.
    {"nested operators, top level (3e5)",
     "s = 0; n = 0; for (i = 0; i < 300000; i = i + 1) { a = i & 1023; b = (i >> 3) & 255;"
     " s = (s + ((a * 3 + b) ^ ((a << 2) | (b % 7))) - ((~a) & 15) + (-b)) & 16777215;"
     " x = a * 0.5 + b / 4; y = (b * 0.75 + a * 0.125) % 3.0;"
     " n = n + (a < b) + (a >= (b << 1)) + (a == b) + (a != 0) + (!b) + (x > y)"
     " + (x <= y * 4.0) + (-x < -1.0); } global result = s + n;",
     "local s = 0 local n = 0 for i = 0, 299999 do local a = i & 1023 local b = (i >> 3) & 255"
     " s = (s + ((a * 3 + b) ~ ((a << 2) | (b % 7))) - ((~a) & 15) + (-b)) & 16777215"
     " local x = a * 0.5 + b / 4 local y = (b * 0.75 + a * 0.125) % 3.0"
     " n = n + (a < b and 1 or 0) + (a >= (b << 1) and 1 or 0) + (a == b and 1 or 0)"
     " + (a ~= 0 and 1 or 0) + (b == 0 and 1 or 0) + (x > y and 1 or 0)"
     " + (x <= y * 4.0 and 1 or 0) + (-x < -1.0 and 1 or 0) end result = s + n"},
    {"nested operators in a function (3e5)",
     "global mix = function(count) { s = 0; n = 0; for (i = 0; i < count; i = i + 1) {"
     " a = i & 1023; b = (i >> 3) & 255;"
     " s = (s + ((a * 3 + b) ^ ((a << 2) | (b % 7))) - ((~a) & 15) + (-b)) & 16777215;"
     " x = a * 0.5 + b / 4; y = (b * 0.75 + a * 0.125) % 3.0;"
     " n = n + (a < b) + (a >= (b << 1)) + (a == b) + (a != 0) + (!b) + (x > y)"
     " + (x <= y * 4.0) + (-x < -1.0); } return s + n; }; global result = mix(300000);",
     "local function mix(count) local s = 0 local n = 0 for i = 0, count - 1 do"
     " local a = i & 1023 local b = (i >> 3) & 255"
     " s = (s + ((a * 3 + b) ~ ((a << 2) | (b % 7))) - ((~a) & 15) + (-b)) & 16777215"
     " local x = a * 0.5 + b / 4 local y = (b * 0.75 + a * 0.125) % 3.0"
     " n = n + (a < b and 1 or 0) + (a >= (b << 1) and 1 or 0) + (a == b and 1 or 0)"
     " + (a ~= 0 and 1 or 0) + (b == 0 and 1 or 0) + (x > y and 1 or 0)"
     " + (x <= y * 4.0 and 1 or 0) + (-x < -1.0 and 1 or 0) end return s + n end"
     " result = mix(300000)"},
    // Keys computed by &, * and %, read and written in one statement.
    {"computed keys in a function (65536 x 4)",
     "global keys = function(size, passes) { t = {}; for (i = 0; i < size; i = i + 1) {"
     " t[(i * 7) & (size - 1)] = i; } s = 0; for (r = 0; r < passes; r = r + 1) {"
     " for (i = 0; i < size; i = i + 1) { t[(i * 5 + r) % size] = (t[(i * 3) & (size - 1)]"
     " + t[(i * 11) % size] - r) & 1048575; s = (s + t[i ^ r]) & 16777215; } } return s; };"
     " global result = keys(65536, 4);",
     "local function keys(size, passes) local t = {} for i = 0, size - 1 do"
     " t[(i * 7) & (size - 1)] = i end local s = 0 for r = 0, passes - 1 do"
     " for i = 0, size - 1 do t[(i * 5 + r) % size] = (t[(i * 3) & (size - 1)]"
     " + t[(i * 11) % size] - r) & 1048575 s = (s + t[i ~ r]) & 16777215 end end return s end"
     " result = keys(65536, 4)"},
    {"computed keys, top level (65536 x 4)",
     "t = {}; for (i = 0; i < 65536; i = i + 1) { t[(i * 7) & 65535] = i; } s = 0;"
     " for (r = 0; r < 4; r = r + 1) { for (i = 0; i < 65536; i = i + 1) {"
     " t[(i * 5 + r) % 65536] = (t[(i * 3) & 65535] + t[(i * 11) % 65536] - r) & 1048575;"
     " s = (s + t[i ^ r]) & 16777215; } } global result = s;",
     "local t = {} for i = 0, 65535 do t[(i * 7) & 65535] = i end local s = 0"
     " for r = 0, 3 do for i = 0, 65535 do"
     " t[(i * 5 + r) % 65536] = (t[(i * 3) & 65535] + t[(i * 11) % 65536] - r) & 1048575"
     " s = (s + t[i ~ r]) & 16777215 end end result = s"},
    {"deep recursion (depth 800 x 1000)",
     "global depth = function(n) { if (n == 0) { return 0; } return depth(n - 1) + (n & 3); };"
     " s = 0; for (r = 0; r < 1000; r = r + 1) { s = s + depth(800); } global result = s;",
     "local function depth(n) if n == 0 then return 0 end return depth(n - 1) + (n & 3) end"
     " local s = 0 for r = 0, 999 do s = s + depth(800) end result = s"},
};

// The checksum means something only when ok is true; a failed run still carries the time it took.
struct Run
{
    double seconds;
    uint32_t checksum;
    bool ok;
};

// Covers the whole process, so only the difference of two readings is of use, and nothing else
// should be working in the process between them.
double CpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return (double)now.tv_sec + (double)now.tv_nsec * 1e-9;
}

Run RunScript(const char* a_text)
{
    gmMachine machine;
    gmBindStringLib(&machine);
    // The wrapped object is this local, used through its address, so script code must not run
    // after this function returns.
    Counter counter;
    gmBind2::Class<Counter>("Counter", &machine, false).func(&Counter::Add, "Add");
    // The root keeps the wrapper referenced from the C++ side, whatever the workload does with
    // garbage collection.
    gmGCRoot<gmUserObject> root = gmBind2::Class<Counter>::WrapObject(&machine, &counter, true);
    machine.GetGlobals()->Set(&machine, "counter", gmVariable(root.Resolve()));
    // Binding is finished before the clock starts and clean-up comes after it stops. Compiling the
    // text does count, here as in RunLua, where luaL_dostring also compiles and runs in one call.
    const double start = CpuSeconds();
    int errors = machine.ExecuteString(a_text);
    // Gives any thread that is still alive another turn, with no script time passing; its cost is
    // part of the measurement.
    machine.Execute(0);
    // The clock is read before the log is drained, so printing messages does not count.
    Run run{CpuSeconds() - start, 0, errors == 0};
    bool first = true;
    // Any log entry fails the run, even when ExecuteString reported no errors. The flag makes the
    // first call begin at the oldest entry, and later calls move on until a null ends the loop.
    while (const char* entry = machine.GetLog().GetEntry(first))
    {
        std::fprintf(stderr, "%s\n", entry);
        run.ok = false;
    }
    gmVariable result = machine.GetGlobals()->Get(&machine, "result");
    // A text that never set `result`, or left a float in it, fails here instead of passing off a
    // converted value as a checksum.
    run.ok = run.ok && result.IsInt();
    run.checksum = (uint32_t)result.GetIntSafe();
    // The root refers to an object of this machine, so it is emptied before the machine is taken
    // down.
    root = gmGCRoot<gmUserObject>();
    gmGCRootManager::Get()->DestroyMachine(&machine);
    return run;
}

Run RunLua(const char* a_text)
{
    lua_State* state = luaL_newstate();
    luaL_openlibs(state);
    // Here the Counter lives inside memory owned by Lua and goes away with lua_close. No
    // destructor is run for it, which is fine for a struct that holds one int.
    Counter* counter = static_cast<Counter*>(lua_newuserdatauv(state, sizeof(Counter), 0));
    new (counter) Counter();
    // The name has to match the one LuaCounterAdd checks. From here the stack holds the userdata,
    // the metatable and then the method table. The calls below pop from the top: the function goes
    // into the method table, that into the metatable as __index, the metatable onto the userdata,
    // and the userdata into the global, which leaves the stack empty.
    luaL_newmetatable(state, "Counter");
    lua_newtable(state);
    lua_pushcfunction(state, LuaCounterAdd);
    lua_setfield(state, -2, "Add");
    lua_setfield(state, -2, "__index");
    lua_setmetatable(state, -2);
    lua_setglobal(state, "counter");
    const double start = CpuSeconds();
    Run run{0.0, 0, true};
    // On failure the error message is on top of the stack. The run goes on to read the time and
    // close the state, so nothing leaks.
    if (luaL_dostring(state, a_text) != LUA_OK)
    {
        std::fprintf(stderr, "%s\n", lua_tostring(state, -1));
        run.ok = false;
    }
    run.seconds = CpuSeconds() - start;
    lua_getglobal(state, "result");
    // Tests the subtype and not the value: a float 3.0 is refused, so a workload that uses `/`
    // must bring its result back to an integer.
    run.ok = run.ok && lua_isinteger(state, -1);
    // Keeps the low 32 bits, which is what wrapping script ints end up with. The arithmetic loop
    // sums to 3999996000000 in Lua, and both sides report 1381447424.
    run.checksum = (uint32_t)lua_tointeger(state, -1);
    lua_close(state);
    return run;
}
} // namespace

// Freed memory stays with the process for both languages alike: glibc would otherwise hand
// big blocks back to the system (munmap, heap trimming) at thresholds that move with the
// allocation history, and the next round would pay the kernel for clearing the pages again,
// or not, by chance. A long-running server has a warm heap; so do the timed rounds here.
void KeepFreedMemory()
{
#if defined(__GLIBC__)
    // Blocks below 32 MiB are taken from the heap instead of from mappings of their own, which
    // would go back to the system on free. Setting the value also stops glibc from adjusting it by
    // itself.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    // The free top of the heap is given back only once it exceeds 1 GiB.
    mallopt(M_TRIM_THRESHOLD, 1024 * 1024 * 1024);
#endif
}

int main(int a_argc, char** a_argv)
{
    // Must precede the first interpreter, since the settings act on allocations and frees made
    // from then on.
    KeepFreedMemory();
    int rounds = 3;
    const char* filter = nullptr;
    bool runScript = true;
    bool runLua = true;
    for (int i = 1; i < a_argc; ++i)
    {
        if (std::strcmp(a_argv[i], "--script-only") == 0)
        {
            runLua = false;
        }
        else if (std::strcmp(a_argv[i], "--lua-only") == 0)
        {
            runScript = false;
        }
        else if (a_argv[i][0] >= '0' && a_argv[i][0] <= '9')
        {
            // Any argument that begins with a digit is a round count, so a filter cannot begin
            // with one. Zero becomes 1, because with no timed round the starting value of 1e9
            // would be printed as a time.
            rounds = std::atoi(a_argv[i]) > 0 ? std::atoi(a_argv[i]) : 1;
        }
        else
        {
            // Whatever is not recognised lands here, a misspelt option included, and the last one
            // given wins.
            filter = a_argv[i];
        }
    }
    std::printf("%-40s %10s %10s %8s %12s %s\n", "workload", "script ms", "lua ms", "ratio",
                "checksum", "aim");
    double logSum = 0.0;
    double worst = 0.0;
    int measured = 0;
    bool allAgree = true;
    for (const Workload& workload : s_workloads)
    {
        // A plain, case-sensitive substring test: "globals:" selects the workloads whose names
        // contain that prefix.
        if (filter && std::strstr(workload.name, filter) == nullptr)
        {
            continue;
        }
        // Larger than any real time in seconds, so the first timed round replaces it.
        double gm = 1e9;
        double lua = 1e9;
        Run script{0.0, 0, true};
        Run reference{0.0, 0, true};
        // Round -1 is a warm-up whose time is dropped. Both languages share this process's
        // heap, and the first round of a memory-heavy workload pays the kernel for clearing
        // fresh pages (first touch), or not, depending on what earlier workloads left
        // behind. After one untimed round of each side the heap holds the memory the
        // workload needs, so the timed rounds measure the interpreters, alike for both.
        for (int round = -1; round < rounds; ++round)
        {
            // The sides take turns within each round, so a machine that slows down or speeds up
            // over the run affects both.
            if (runScript)
            {
                script = RunScript(workload.gm);
                // With three rounds, times of 12 (warm-up), 10, 9 and 11 ms leave 9 ms. The Run
                // itself is overwritten each round, so the checksum and success flag compared
                // below are those of the last one.
                gm = round >= 0 && script.seconds < gm ? script.seconds : gm;
            }
            if (runLua)
            {
                reference = RunLua(workload.lua);
                lua = round >= 0 && reference.seconds < lua ? reference.seconds : lua;
            }
        }
        // With one side switched off there is no ratio: the row shows 0.00 for the missing time,
        // and the workload stays out of the agreement check, the recorded figures and the mean.
        if (!runScript || !runLua)
        {
            std::printf("%-40s %10.2f %10.2f %8s %12u\n", workload.name,
                        runScript ? gm * 1000.0 : 0.0, runLua ? lua * 1000.0 : 0.0, "-",
                        runScript ? script.checksum : reference.checksum);
            continue;
        }
        // A failed run on either side counts as disagreement, even if the two checksums happen to
        // be equal.
        bool agree = script.ok && reference.ok && script.checksum == reference.checksum;
        allAgree = allAgree && agree;
        std::printf("%-40s %10.2f %10.2f %8.2f %12u %s%s\n", workload.name, gm * 1000.0,
                    lua * 1000.0, gm / lua, script.checksum,
                    gm / lua <= kWorstRatioAim ? "met" : "not met",
                    agree ? "" : "  MISMATCH (lua gave another checksum)");
        // Prints Lua's checksum right under the script's, in the same column.
        if (!agree)
        {
            std::printf("%-40s %10s %10s %8s %12u\n", "", "", "", "", reference.checksum);
        }
        BenchFigure("bench_gm_vs_lua", std::string(workload.name) + "_x", gm / lua);
        BenchFigure("bench_gm_vs_lua", std::string(workload.name) + ".script_ms", gm * 1000.0);
        // Logarithms make gains and losses weigh alike: ratios of 2.0 and 0.5 add up to zero and
        // give a mean of 1.0, where a plain average would give 1.25. Workloads that disagree are
        // included as well.
        logSum += std::log(gm / lua);
        worst = gm / lua > worst ? gm / lua : worst;
        ++measured;
    }
    // Nothing is measured when the filter matches no name or only one side runs; the division
    // below would then be by zero.
    if (measured > 0)
    {
        const double mean = std::exp(logSum / measured);
        // Both limits must hold: a mean of 1.05 does not make up for a single workload at 1.6.
        const bool met = worst <= kWorstRatioAim && mean <= kMeanRatioAim;
        BenchFigure("bench_gm_vs_lua", "geometric_mean_x", mean);
        std::printf("%-40s %10s %10s %8.2f %12s %s\n", "geometric mean", "", "", mean, "",
                    mean <= kMeanRatioAim ? "met" : "not met");
        std::printf("aim: every ratio at most %.1f (worst %.2f), geometric mean at most %.1f: %s\n",
                    kWorstRatioAim, worst, kMeanRatioAim, met ? "met" : "not met");
    }
    // Comes after the last RunScript, since each of those uses the manager to take down its
    // machine.
    gmGCRootManager::Destroy();
    // The exit status reflects only whether the answers agree; a missed speed aim is printed but
    // still returns 0.
    return allAgree ? 0 : 1;
}
