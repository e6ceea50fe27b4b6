// The scripted world with the host calls of sight: point contents, the
// potentially visible set, the bot system's entity information and capsule
// traces, each settable by a test.
#pragma once

#include <cstdarg>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "g_bot_utils.h"
#include "game/clients/scripted_world.h"

// SightSyscall stands in for the host's system call: it copies the variable arguments into an
// array, then answers from the global sight or hands the call on to ScriptedHostCall. Tests set
// answers in sight before running game code and read its counters and recorded commands
// afterwards. Nothing here resets sight, so a value stays until a test assigns it anew.
extern "C" intptr_t vmMain(int command, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t,
                           intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t);

struct SightHost
{
    // One answer for every pair of points asked about.
    bool inPvs = true;
    // While empty, every point has contents 0.
    std::function<int(const float*)> contents;
    aas_entityinfo_t info[MAX_GENTITIES];
    int pvsCalls = 0;
    int capsuleCalls = 0;
    float normalZ = 0;                    // the plane normal of scripted hits
    std::vector<std::string> console;     // console commands sent
    std::vector<std::string> cvarSets;    // "name=value"
    std::vector<std::string> botCommands; // "client:command"
    // Separate from cvarSets: a set by the game is only recorded, and a later read still gives the
    // value stored here, or 0 for a name not listed.
    std::map<std::string, int> cvarValues;
    // Receives the call's first three arguments; while empty, nothing is in contact.
    std::function<bool(const float*, const float*, const gentity_t*)> contact;
    int contactCalls = 0;
};

inline SightHost sight;

inline intptr_t SightSyscall(intptr_t num, ...)
{
    intptr_t args[13] = {0};
    int argCount = 0;
    // The table tells how many arguments the call carries, as reading more than were passed is
    // undefined; a number not in the table reads none.
    for (const gameSyscallInfo_t& info : gameSyscallTable)
        if (info.number == num)
            argCount = info.argCount;
    va_list ap;
    va_start(ap, num);
    for (int i = 0; i < argCount && i < 12; i++)
        args[i] = va_arg(ap, intptr_t);
    va_end(ap);
    switch (num)
    {
    case G_POINT_CONTENTS:
        return sight.contents ? sight.contents((const float*)args[0]) : 0;
    case G_IN_PVS:
        sight.pvsCalls++;
        return sight.inPvs ? 1 : 0;
    case BOTLIB_AAS_ENTITY_INFO:
        // An entity number out of range leaves the caller's buffer as it was.
        if (args[0] >= 0 && args[0] < MAX_GENTITIES)
            memcpy((void*)args[1], &sight.info[args[0]], sizeof(aas_entityinfo_t));
        return 0;
    case G_SEND_CONSOLE_COMMAND:
        sight.console.push_back((const char*)args[1]);
        return 0;
    case G_CVAR_SET:
        sight.cvarSets.push_back(std::string((const char*)args[0]) + "=" + (const char*)args[1]);
        return 0;
    case G_CVAR_VARIABLE_INTEGER_VALUE:
    {
        auto it = sight.cvarValues.find((const char*)args[0]);
        return it == sight.cvarValues.end() ? 0 : it->second;
    }
    case BOTLIB_EA_COMMAND:
        sight.botCommands.push_back(std::to_string((int)args[0]) + ":" + (const char*)args[1]);
        return 0;
    case G_ENTITY_CONTACTCAPSULE:
        sight.contactCalls++;
        return sight.contact && sight.contact((const float*)args[0], (const float*)args[1],
                                              (const gentity_t*)args[2])
                   ? 1
                   : 0;
    case G_TRACECAPSULE:
        sight.capsuleCalls++;
        // A capsule trace is counted, then handled as a plain trace, so the same scripted hits
        // serve both.
        num = G_TRACE;
        [[fallthrough]];
    case G_TRACE:
    {
        // Taken before the call, so that the answer does not depend on what the call does to the
        // list.
        const bool scripted = !world.hits.empty();
        ScriptedHostCall(num, args);
        // Without scripted hits the plane stays as ScriptedHostCall left it; with them only its z
        // part is replaced.
        if (scripted)
            ((trace_t*)args[0])->plane.normal[2] = sight.normalZ;
        return 0;
    }
    default:
        return ScriptedHostCall(num, args);
    }
}
