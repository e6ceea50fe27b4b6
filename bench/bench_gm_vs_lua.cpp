// The same workloads in our script language and in Lua 5.4 (through its C API), timed in one
// process; prints the time of each and the ratio script/Lua. Run on demand.
#include "gmCall.h"
#include "gmMachine.h"
#include "gmStringLib.h"
#include "gmbinder2.h"

#include <lua.hpp>

#include <chrono>
#include <cstdio>
#include <string>

namespace
{
struct Counter
{
    int m_value = 0;
    int Add(int a_amount) { return m_value += a_amount; }
};

int LuaCounterAdd(lua_State* a_state)
{
    Counter* counter = static_cast<Counter*>(luaL_checkudata(a_state, 1, "Counter"));
    counter->m_value += (int)luaL_checkinteger(a_state, 2);
    lua_pushinteger(a_state, counter->m_value);
    return 1;
}

struct Workload
{
    const char* name;
    const char* gm;
    const char* lua;
};

const Workload s_workloads[] = {
    {"recursive calls (fib 25)",
     "global fib = function(n) { if (n < 2) { return n; } return fib(n - 1) + fib(n - 2); };"
     "r = fib(25);",
     "local function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end "
     "local r = fib(25)"},
    {"arithmetic loop (2e6)", "s = 0; for (i = 0; i < 2000000; i = i + 1) { s = s + i * 2 - 1; }",
     "local s = 0 for i = 0, 1999999 do s = s + i * 2 - 1 end"},
    {"table writes and reads (2e5)",
     "t = {}; for (i = 0; i < 200000; i = i + 1) { t[i] = i; }"
     "s = 0; for (i = 0; i < 200000; i = i + 1) { s = s + t[i]; }",
     "local t = {} for i = 0, 199999 do t[i] = i end "
     "local s = 0 for i = 0, 199999 do s = s + t[i] end"},
    {"string building (5e3)", "s = \"\"; for (i = 0; i < 5000; i = i + 1) { s = s + \"ab\"; }",
     "local s = '' for i = 0, 4999 do s = s .. 'ab' end"},
    {"bound method calls (2e5)", "for (i = 0; i < 200000; i = i + 1) { counter.Add(1); }",
     "for i = 0, 199999 do counter:Add(1) end"},
    {"allocation loop (2e5 tables)", "for (i = 0; i < 200000; i = i + 1) { t = {i, i + 1}; }",
     "local t for i = 0, 199999 do t = {i, i + 1} end"},
};

double Seconds(std::chrono::steady_clock::time_point a_start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - a_start).count();
}

double RunScript(const char* a_text)
{
    gmMachine machine;
    gmBindStringLib(&machine);
    Counter counter;
    gmBind2::Class<Counter>("Counter", &machine, false).func(&Counter::Add, "Add");
    gmGCRoot<gmUserObject> root = gmBind2::Class<Counter>::WrapObject(&machine, &counter, true);
    machine.GetGlobals()->Set(&machine, "counter", gmVariable(root.Resolve()));
    auto start = std::chrono::steady_clock::now();
    int errors = machine.ExecuteString(a_text);
    machine.Execute(0);
    double seconds = Seconds(start);
    if (errors)
    {
        bool first = true;
        while (const char* entry = machine.GetLog().GetEntry(first))
        {
            std::fprintf(stderr, "%s\n", entry);
        }
    }
    root = gmGCRoot<gmUserObject>();
    gmGCRootManager::Get()->DestroyMachine(&machine);
    return seconds;
}

double RunLua(const char* a_text)
{
    lua_State* state = luaL_newstate();
    luaL_openlibs(state);
    Counter* counter = static_cast<Counter*>(lua_newuserdatauv(state, sizeof(Counter), 0));
    new (counter) Counter();
    luaL_newmetatable(state, "Counter");
    lua_newtable(state);
    lua_pushcfunction(state, LuaCounterAdd);
    lua_setfield(state, -2, "Add");
    lua_setfield(state, -2, "__index");
    lua_setmetatable(state, -2);
    lua_setglobal(state, "counter");
    auto start = std::chrono::steady_clock::now();
    if (luaL_dostring(state, a_text) != LUA_OK)
    {
        std::fprintf(stderr, "%s\n", lua_tostring(state, -1));
    }
    double seconds = Seconds(start);
    lua_close(state);
    return seconds;
}
} // namespace

int main()
{
    std::printf("%-32s %10s %10s %8s\n", "workload", "script ms", "lua ms", "ratio");
    for (const Workload& workload : s_workloads)
    {
        double gm = 1e9;
        double lua = 1e9;
        for (int round = 0; round < 3; ++round)
        {
            double g = RunScript(workload.gm);
            double l = RunLua(workload.lua);
            gm = g < gm ? g : gm;
            lua = l < lua ? l : lua;
        }
        std::printf("%-32s %10.2f %10.2f %8.2f\n", workload.name, gm * 1000.0, lua * 1000.0,
                    gm / lua);
    }
    gmGCRootManager::Destroy();
    return 0;
}
