// A recording stand-in for the host's side of the server module's calls. The
// module keeps its state in globals, so there is one host for the process.
#pragma once

#include <algorithm>
#include <functional>
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "g_local.h"

// raised by the host's fatal error call; never returns to the module
struct HostError : std::runtime_error
{
    explicit HostError(const std::string& text) : std::runtime_error(text) {}
};

struct FakeCvar
{
    std::string value;
    int flags = 0;
    int modificationCount = 0;
    std::string latched;
};

struct Registration
{
    std::string name;
    std::string defaultValue;
    int flags;
    bool mirrored;
};

struct LocateCall
{
    void* entities;
    int count;
    int entitySize;
    void* clients;
    int clientSize;
};

struct OpenFile
{
    std::string name;
    int mode;
    size_t pos = 0;
};

struct FakeHost
{
    std::map<std::string, FakeCvar> cvars;
    std::map<int, std::string> cvarHandles;
    std::vector<Registration> registrations;
    std::map<int, std::string> configstrings;
    std::map<std::string, std::string> files;
    std::map<int, OpenFile> handles;
    int nextHandle = 1;
    std::vector<std::string> tokens;
    size_t tokenPos = 0;
    std::vector<LocateCall> locateCalls;
    std::vector<std::pair<int, std::string>> serverCommands;
    std::vector<std::string> consoleCommands;
    std::string printed;
    std::string serverinfo;
    int milliseconds = 0;
    int linkCalls = 0;
    int unlinkCalls = 0;
    int configstringReads = 0;
    std::vector<std::string> args; // the words of the command being run
    std::map<int, std::string> userinfo;
    std::vector<std::pair<int, std::string>> drops; // client number and reason
    bool tagFound = false;
    orientation_t tag = {};
    // a test's own answers to calls this host leaves at 0 (true: `result` holds the answer)
    std::function<bool(int number, const intptr_t* args, intptr_t& result)> extraCalls;

    void Reset();
    void SetCvar(const std::string& name, const std::string& value);
    // a change that takes effect at the next level: the value stays, the count moves
    void LatchCvar(const std::string& name, const std::string& value);
    std::string Cvar(const std::string& name) const;
    void SetEntityText(const std::string& text);
    std::string Configstring(int num) const;
    bool Printed(const std::string& text) const { return printed.find(text) != std::string::npos; }
};

extern FakeHost host;

// runs one client command through the module, as the host does for a remote client
void ClientSays(int clientNum, const std::string& line);
// the server commands sent to one client (or to everybody with -1), in order
std::vector<std::string> CommandsTo(int clientNum);
std::string LastCommandTo(int clientNum);

intptr_t FakeSyscall(intptr_t num, ...);

extern "C"
{
    void dllEntry(intptr_t (*syscallptr)(intptr_t, ...));
    intptr_t vmMain(int command, intptr_t arg0, intptr_t arg1, intptr_t arg2, intptr_t arg3,
                    intptr_t arg4, intptr_t arg5, intptr_t arg6, intptr_t arg7, intptr_t arg8,
                    intptr_t arg9, intptr_t arg10, intptr_t arg11);
}

intptr_t CallVm(int command, intptr_t arg0 = 0, intptr_t arg1 = 0, intptr_t arg2 = 0);

// the level's entity text: a world block and a few map entities
extern const char* const kTestMapEntities;
