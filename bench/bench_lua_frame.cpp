// The Lua modules' callbacks of one server frame: the real server module in the stand-in host
// with twenty players, each sending a command in the frame and one of them a chat line, and
// sixteen modules each taking the frame, the commands and the chat lines (16 nd_RunFrame, 320
// nd_ClientCommand and 320 nd_Chat calls a frame); and a chat spammer's frame beside a chat
// filter. The reference is the same frame with no module loaded.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "host_server.h"

namespace
{

const int kPlayers = 20;
const int kModules = 16;

// an administration module's everyday callbacks: counting, a look at the command word, a
// chat filter's scan of the line
const char* const kModule = R"lua(nd.RegisterModname("bench")
local frames, commands, lines = 0, 0, 0
function nd_RunFrame(levelTime)
    frames = frames + 1
end
function nd_ClientCommand(clientNum, word)
    commands = commands + 1
    if word == "!stats" then
        return 1
    end
    return 0
end
function nd_Chat(sender, receiver, text)
    lines = lines + 1
    if string.find(text, "badword", 1, true) then
        return false
    end
end
)lua";

// an honest chat filter of about 2 ms a line and receiver
const char* const kChatFilter = R"lua(nd.RegisterModname("filter")
function nd_Chat(sender, receiver, text)
    local start = os.clock()
    while os.clock() - start < 0.002 do
    end
    if string.find(text, "badword", 1, true) then
        return false
    end
end
)lua";

// a floor and two spawn spots
const char* const kMap = R"(
{
"classname" "worldspawn"
box ( -1024 -1024 -16 ) ( 1024 1024 0 ) material 1
box ( -1040 -1040 1000 ) ( 1040 1040 1016 ) surface sky
}
{
"classname" "info_player_deathmatch"
"origin" "-300 0 25"
"angle" "0"
}
{
"classname" "info_player_deathmatch"
"origin" "300 200 25"
"angle" "90"
}
{
"classname" "info_player_intermission"
"origin" "0 0 200"
}
)";

void Quiet(void*, const std::string&) {}

struct LuaFrameRig
{
    HostServer server;
    std::string home;
    bool ready = false;

    LuaFrameRig()
    {
        char pattern[] = "/tmp/kvr_bench_lua_XXXXXX";
        const char* dir = mkdtemp(pattern);
        if (!dir)
            return;
        home = dir;
        if (std::system(("mkdir -p '" + home + "/maps'").c_str()) != 0)
            return;
        std::ofstream(home + "/maps/kv_bench.map") << kMap;
        std::ofstream(home + "/bench.lua") << kModule;
        std::ofstream(home + "/filter.lua") << kChatFilter;
        server.setOutput(Quiet, nullptr);
        server.setRoots(KVR_DATA_DIR, "", home);
        if (!server.loadModule(HALVERN_FILE))
            return;
        server.cvars().set("sv_official", "0", HOST_SET_CONSOLE);
        if (!server.startMap("kv_bench"))
            return;
        for (int i = 0; i < kPlayers; i++)
        {
            std::string refusal;
            int n = server.connectClient("\\name\\P" + std::to_string(i), false, refusal);
            if (n < 0)
                return;
            server.beginClient(n);
            server.clientCommand(n, i % 2 ? "team b 0 0 0 0 0" : "team r 0 0 0 0 0");
        }
        for (int i = 0; i < 20; i++)
            server.runFrame();
        ready = true;
    }
    ~LuaFrameRig()
    {
        server.shutdownLevel();
        if (!home.empty() && std::system(("rm -rf '" + home + "'").c_str()) != 0)
            std::fprintf(stderr, "could not remove %s\n", home.c_str());
    }

    void modules(int count, const char* file = "bench.lua")
    {
        std::string list;
        for (int i = 0; i < count; i++)
            list += std::string(file) + " ";
        server.cvars().set("lua_modules", list, HOST_SET_CONSOLE);
        server.executeCommand("lua_restart");
        server.runFrame();
    }

    // every player's command, one chat line to all, and the frame
    void frame()
    {
        for (int n = 0; n < kPlayers; n++)
            server.clientCommand(n, "!stats");
        server.clientCommand(0, "say good game");
        server.runFrame();
    }

    // one player's chat lines at the cap of his commands in a frame, and the frame
    void spammerFrame()
    {
        for (int i = 0; i < 8; i++)
            server.clientCommand(0, "say spam " + std::to_string(i));
        server.runFrame();
    }
};

LuaFrameRig* rig;

void Run(benchmark::State& state, int modules)
{
    if (!rig->ready)
    {
        state.SkipWithError("the server did not start");
        return;
    }
    rig->modules(modules);
    for (auto _ : state)
        rig->frame();
}

void BM_reference_FrameWithoutModules(benchmark::State& state)
{
    Run(state, 0);
}

void BM_FrameWithSixteenModules(benchmark::State& state)
{
    Run(state, kModules);
}

// a chat spammer's eight lines to twenty players beside a chat filter of 2 ms a call: 160 calls
// would hold the frame 320 ms; the lines past half the filter's frame time wait for the next frame
void BM_ChatSpammerFrameBesideAChatFilter(benchmark::State& state)
{
    if (!rig->ready)
    {
        state.SkipWithError("the server did not start");
        return;
    }
    rig->modules(1, "filter.lua");
    for (auto _ : state)
        rig->spammerFrame();
}

BENCHMARK(BM_reference_FrameWithoutModules)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameWithSixteenModules)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ChatSpammerFrameBesideAChatFilter)->Unit(benchmark::kMicrosecond)->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    LuaFrameRig frameRig;
    rig = &frameRig;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    rig = nullptr;
    return 0;
}
