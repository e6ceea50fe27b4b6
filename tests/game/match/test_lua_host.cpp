// The Lua host of the real server module in the stand-in host, with the fixture
// modules of data/lua: vetoes, the instruction budget that pcall cannot evade,
// the memory ceiling, the sandbox, connection refusals and the status lines.
#include "match_host_fixture.h"

namespace
{
class LuaHost : public MatchHostTest
{
  protected:
    // copies fixture modules into the write folder and lists them in lua_modules
    void modules(const std::vector<std::string>& names, const std::string& list = "")
    {
        std::string joined;
        for (const std::string& name : names)
        {
            std::ifstream in(std::string(LUA_FIXTURE_DIR) + "/" + name, std::ios::binary);
            ASSERT_TRUE(in.good()) << name;
            std::ofstream(home + "/" + name, std::ios::binary) << in.rdbuf();
            joined += (joined.empty() ? "" : " ") + name;
        }
        server.cvars().set("lua_modules", list.empty() ? joined : list, HOST_SET_CONSOLE);
    }
    size_t at = 0;
    void markOutput() { at = output.size(); }
    std::string printed() const { return printedSince(at); }
};

TEST_F(LuaHost, AVetoOfAClientCommandStopsTheServerAndLaterModules)
{
    modules({"veto.lua", "watcher.lua"});
    start();
    EXPECT_TRUE(contains(output, "Lua: loaded veto.lua ()\n"));
    EXPECT_TRUE(contains(output, "Lua: loaded watcher.lua ()\n"));
    ASSERT_EQ(join("Alpha", "r"), 0);
    size_t seen = mark(0);
    markOutput();
    server.clientCommand(0, "players");
    EXPECT_EQ(received(0, seen), "");
    EXPECT_FALSE(contains(printed(), "watcher saw players"));
    // a word the first module leaves alone reaches the second and the server
    server.clientCommand(0, "score");
    EXPECT_TRUE(contains(printed(), "watcher saw score\n"));
}

TEST_F(LuaHost, AnEndlessLoopDisablesOnlyItsModule)
{
    modules({"loop.lua", "watcher.lua"});
    start();
    markOutput();
    frames(3);
    EXPECT_TRUE(contains(printed(), "Lua [loop.lua] nd_RunFrame: [string \"loop.lua\"]:"));
    EXPECT_TRUE(contains(printed(), "callback instruction budget exceeded; module disabled\n"));
    EXPECT_TRUE(contains(printed(), "watcher still runs\n"));
    markOutput();
    console("lua_status");
    EXPECT_TRUE(contains(printed(), "Lua 0: disabled loop.lua ()\n"));
    EXPECT_TRUE(contains(printed(), "Lua 1: active watcher.lua ()\n"));
    EXPECT_TRUE(contains(printed(), "Lua: 2 loaded, 1 active.\n"));
}

TEST_F(LuaHost, PcallAndXpcallCannotCatchTheSpentBudget)
{
    modules({"pcall_loop.lua"});
    start();
    markOutput();
    frames(1);
    EXPECT_TRUE(contains(printed(), "Lua [pcall_loop.lua] nd_RunFrame: "));
    EXPECT_TRUE(contains(printed(), "callback instruction budget exceeded; module disabled\n"));
    markOutput();
    console("lua_status");
    EXPECT_TRUE(contains(printed(), "Lua 0: disabled pcall_loop.lua ()\n"));
}

TEST_F(LuaHost, AMemoryBombIsRefusedAndDisablesTheModule)
{
    modules({"memory_bomb.lua"});
    start();
    markOutput();
    frames(1);
    EXPECT_TRUE(contains(printed(), "Lua [memory_bomb.lua] nd_RunFrame: not enough memory; module "
                                    "disabled\n"));
    EXPECT_FALSE(contains(printed(), "memory bomb got"));
}

TEST_F(LuaHost, TheSandboxRefusesPrecompiledCodeAndHidesTheHostLibraries)
{
    modules({"sandbox.lua"});
    start();
    EXPECT_TRUE(
        contains(output, "binary chunk: nil (attempt to load a binary chunk (mode is 't'))"));
    EXPECT_TRUE(contains(output, "string.dump: nil\n"));
    EXPECT_TRUE(contains(output, "io: nil, debug: nil, package: nil\n"));
    EXPECT_TRUE(contains(output, "dofile: nil, loadfile: nil\n"));
    EXPECT_TRUE(contains(output, "os.execute: nil, os.time: function\n"));
    EXPECT_TRUE(contains(output, "text chunk with env: 42\n"));
    EXPECT_TRUE(contains(output, "require outside: false "));
    EXPECT_TRUE(contains(output, "invalid module name"));
}

TEST_F(LuaHost, AModuleRefusesAConnectionWithItsText)
{
    modules({"gatekeeper.lua"});
    start();
    ASSERT_EQ(join("Alpha", "r"), 0);
    std::string refusal;
    EXPECT_LT(server.connectClient("\\name\\Bravo", false, refusal), 0);
    EXPECT_EQ(refusal, "Slot 1 is reserved");
}

TEST_F(LuaHost, ModuleListNamesAreSplitAndCheckedBeforeAnySlotIsUsed)
{
    modules({"watcher.lua", "veto.lua", "gatekeeper.lua"},
            "watcher.lua;;veto.lua  ../x.lua /abs.lua missing.lua\tgatekeeper.lua");
    start();
    EXPECT_TRUE(contains(output, "Lua: invalid module path ../x.lua\n"));
    EXPECT_TRUE(contains(output, "Lua: invalid module path /abs.lua\n"));
    EXPECT_TRUE(
        contains(output, "Lua: cannot load missing.lua (missing, unreadable or over 1 MiB)\n"));
    markOutput();
    console("lua_status");
    EXPECT_TRUE(contains(printed(), "Lua 0: active watcher.lua ()\n"));
    EXPECT_TRUE(contains(printed(), "Lua 1: active veto.lua ()\n"));
    EXPECT_TRUE(contains(printed(), "Lua 2: active gatekeeper.lua ()\n"));
    EXPECT_TRUE(contains(printed(), "Lua: 3 loaded, 3 active.\n"));
}

TEST_F(LuaHost, ASyntaxErrorLeavesTheSlotDisabledWithoutALoadedLine)
{
    modules({"broken.lua"});
    start();
    EXPECT_TRUE(contains(output, "Lua [broken.lua] load: "));
    EXPECT_FALSE(contains(output, "Lua: loaded broken.lua"));
    ASSERT_EQ(join("Alpha", "r"), 0);
    size_t seen = mark(0);
    server.clientCommand(0, "lua_status");
    EXPECT_EQ(received(0, seen), "print \"Lua 0: disabled broken.lua ()\n\"\n"
                                 "print \"Lua: 1 loaded, 0 active.\n\"\n");
}

TEST_F(LuaHost, WithoutModulesTheStatusSaysWhereToLook)
{
    start();
    markOutput();
    console("lua_status");
    EXPECT_TRUE(contains(printed(), "Lua: 0 loaded, 0 active. Check lua_modules and server load "
                                    "errors; then use lua_restart in server console/RCON.\n"));
}

TEST_F(LuaHost, RestartIsRefusedToClientsAndRunsOnTheNextFrameFromTheConsole)
{
    modules({"watcher.lua"});
    start();
    ASSERT_EQ(join("Alpha", "r"), 0);
    size_t seen = mark(0);
    server.clientCommand(0, "lua_restart");
    EXPECT_EQ(received(0, seen),
              "print \"Lua: lua_restart requires the server console or RCON.\n\"\n");
    markOutput();
    console("lua_restart");
    EXPECT_TRUE(contains(printed(), "Lua: restart queued for the next server frame.\n"));
    EXPECT_FALSE(contains(printed(), "restart complete"));
    frames(1);
    EXPECT_TRUE(contains(printed(), "watcher restored 0 0 2\n"));
    EXPECT_TRUE(contains(printed(), "Lua: restart complete; use lua_status for module state.\n"));
}

TEST_F(LuaHost, ChatRewritesAreMadeSafeAndAFalseKeepsTheLineFromOneReceiver)
{
    modules({"chat_filter.lua"});
    start();
    ASSERT_EQ(join("Alpha", "r"), 0);
    ASSERT_EQ(join("Bravo", "b"), 1);
    size_t seen0 = mark(0), seen1 = mark(1);
    server.clientCommand(0, "say hi");
    EXPECT_TRUE(contains(received(0, seen0), "said 'hi' via a/b c"));
    EXPECT_FALSE(contains(received(1, seen1), "hi"));
}

TEST_F(LuaHost, AModuleThatTakesKickHidesTheBuiltInKick)
{
    modules({"console_kick.lua"});
    server.cvars().set("sv_running", "1", HOST_SET_CONSOLE);
    start();
    ASSERT_EQ(join("Alpha", "r"), 0);
    markOutput();
    console("kick Alpha");
    EXPECT_TRUE(contains(printed(), "console_kick took kick\n"));
    EXPECT_EQ(server.client(0).dropReason, "");
    // true is no veto: other words reach the server
    console("clientkick 0");
    EXPECT_EQ(server.client(0).dropReason, "player kicked");
}

TEST_F(LuaHost, TheLocalGameFolderIsReadFirstAndSourcesAreCappedAtOneMebibyte)
{
    // write folder home/w, base folder home/base: the local game folders are home/w and
    // home/base/w, and home/base is a folder only the host reads
    server.setRoots(home + "/base", KVR_DATA_DIR, home + "/w");
    ASSERT_EQ(std::system(("mkdir -p '" + home + "/w/maps' '" + home + "/base/w' && cp '" + home +
                           "/maps/kv_admin.map' '" + home + "/w/maps/'")
                              .c_str()),
              0);
    std::ofstream(home + "/base/w/local.lua") << "print(\"local copy\\n\")\n";
    std::ofstream(home + "/base/local.lua") << "print(\"host copy\\n\")\n";
    // a comment line filling exactly 1 MiB, and one byte more
    const size_t mib = 1024 * 1024;
    std::ofstream(home + "/base/w/exact.lua") << "--" << std::string(mib - 3, 'x') << "\n";
    std::ofstream(home + "/base/w/big.lua") << "--" << std::string(mib - 2, 'x') << "\n";
    EXPECT_EQ(server.cvars().string("fs_homepath"), home);
    EXPECT_EQ(server.cvars().string("fs_game"), "w");
    EXPECT_EQ(server.cvars().string("fs_basepath"), home + "/base");
    server.cvars().set("lua_modules", "local.lua exact.lua big.lua", HOST_SET_CONSOLE);
    start();
    EXPECT_TRUE(contains(output, "local copy\n"));
    EXPECT_FALSE(contains(output, "host copy"));
    EXPECT_TRUE(contains(output, "Lua: loaded exact.lua ()\n"));
    EXPECT_TRUE(contains(output, "Lua: cannot load big.lua (missing, unreadable or over 1 MiB)\n"));
}

TEST_F(LuaHost, RequireLoadsAModuleOnceUnderBothNamesAndRefusesACircle)
{
    ASSERT_EQ(std::system(("mkdir -p '" + home + "/lib'").c_str()), 0);
    modules({"requirer.lua", "lib/util.lua", "selfreq.lua"}, "requirer.lua selfreq.lua");
    start();
    EXPECT_TRUE(contains(output, "same table: true, loads: 1, answer: 42\n"));
    EXPECT_TRUE(
        contains(output, "missing: false module missing or exceeds 1 MiB: lib/missing.lua"));
    EXPECT_TRUE(contains(output, "Lua [selfreq.lua] load: "));
    EXPECT_TRUE(contains(output, "circular require: selfreq; module disabled\n"));
}

// the pattern matcher runs in C, out of reach of the budget: calls that would take more
// than a quarter of a callback's budget are refused, the others charged the steps they take
TEST_F(LuaHost, PatternCallsThatWouldRunForMinutesAreRefusedAndTheModuleGoesOn)
{
    modules({"pattern_guard.lua", "pattern_cases.lua"}, "pattern_guard.lua");
    start();
    // a case counts its steps for up to half the callback's CPU time: each has a frame of its
    // own, so on a slow machine the cases do not spend the frame's time of those after them
    for (int i = 1; i <= 10; i++)
    {
        console("pattern_case " + std::to_string(i));
        frames(1);
    }
    int refused = 0;
    for (size_t at = output.find("refused "); at != std::string::npos;
         at = output.find("refused ", at + 1))
    {
        std::string line = output.substr(at, output.find('\n', at) - at);
        size_t colon = line.find(": ");
        std::string name = line.substr(8, colon - 8);
        EXPECT_TRUE(contains(line, ": true ")) << line;
        EXPECT_TRUE(
            contains(line, "string." + name + ": pattern may run too long on a subject of "))
            << line;
        refused++;
    }
    EXPECT_EQ(refused, 10) << output;
    EXPECT_TRUE(contains(output, "string.find: pattern may run too long on a subject of 200000 "
                                 "bytes\n"));
    EXPECT_TRUE(contains(output, "trimmed: [kept]\n"));
    EXPECT_TRUE(contains(output, "Lua: loaded pattern_guard.lua ()\n"));
    // a thousand everyday splits fit in one callback of the default CPU time, in every build:
    // each costs the steps it takes
    server.cvars().set("lua_callbackMsec", "50", HOST_SET_CONSOLE);
    markOutput();
    console("split");
    EXPECT_TRUE(contains(printed(), "split 1000 lines: 68893\n")) << printed();
    markOutput();
    console("lua_status");
    EXPECT_TRUE(contains(printed(), "Lua 0: active pattern_guard.lua ()\n")) << printed();
}

// uncaught in a frame, a refusal disables its module; a loop of accepted calls ends with the
// callback's CPU time, or at a call refused when too little of it is left
TEST_F(LuaHost, PatternCallsThatWouldRunForMinutesAreRefusedAndTheServerGoesOn)
{
    modules({"pattern_frame.lua", "pattern_loop.lua", "watcher.lua"});
    start();
    markOutput();
    defaultDeadline();
    frames(6);
    EXPECT_TRUE(contains(output, "pattern_frame runs on\n"));
    EXPECT_TRUE(contains(output, "Lua [pattern_frame.lua] nd_RunFrame: "));
    EXPECT_TRUE(contains(output, "string.find: pattern may run too long on a subject of 200000 "
                                 "bytes; module disabled\n"));
    EXPECT_FALSE(contains(output, "got past the find"));
    EXPECT_TRUE(contains(output, "Lua [pattern_loop.lua] nd_RunFrame: "));
    EXPECT_TRUE(stoppedByLimit(output) ||
                contains(output, "pattern_loop.lua\"]:9: string.find: pattern may run too long"))
        << output;
    EXPECT_FALSE(contains(output, "pattern_loop made"));
    EXPECT_TRUE(contains(printed(), "watcher still runs\n"));
}

TEST_F(LuaHost, LoopsInsideTheLibraryEndOrAreRefusedAndTheModuleGoesOn)
{
    modules({"native_loops.lua"}, "native_loops.lua");
    start();
    EXPECT_TRUE(contains(output, "empty repeat: [][]\n")) << output;
    EXPECT_TRUE(contains(output, "repeat: ab,ab,ab --\n")) << output;
    EXPECT_TRUE(contains(output, "huge move: true table.move: 1000000000000000 elements are more "
                                 "than the callback's budget\n"))
        << output;
    EXPECT_TRUE(contains(output, "move: 1,1,2,3\n")) << output;
    // the library's own refusal of a count past the integers, and never a negative count
    EXPECT_TRUE(contains(output, "overflowing move: true bad argument #3 to 'table.move' (too many "
                                 "elements to move)\n"))
        << output;
    EXPECT_TRUE(contains(output, "widest move: true table.move: 9223372036854775807 elements are "
                                 "more than the callback's budget\n"))
        << output;
    frames(3);
    EXPECT_TRUE(contains(output, "native_loops runs on\n")) << output;
}

// work inside the documented limits runs: frames of 30 ms of CPU time under the default
// CPU times, a string of 600 KiB, a table past the block limit is an error the module
// catches, and a text built by 12,000 concatenations (about 50,000 instructions) is not
// charged for the bytes it allocates
TEST_F(LuaHost, EverydayWorkRunsWithinTheLimits)
{
    modules({"honest.lua"});
    start();
    markOutput();
    // the bytes of the text and the table cost the sanitizer build's allocator more than
    // 50 ms on a loaded machine: their CPU time stays the fixture's
    console("text");
    console("big");
    frames(1);
    defaultDeadline();
    frames(4);
    EXPECT_TRUE(contains(printed(), "honest frames run\n")) << printed();
    EXPECT_TRUE(contains(printed(), "text: 12000\n")) << printed();
    EXPECT_TRUE(contains(printed(), "big table: false not enough memory\n")) << printed();
    EXPECT_TRUE(contains(printed(), "rep: 614400\n")) << printed();
    EXPECT_FALSE(contains(printed(), "module disabled")) << printed();
}

// the commands of a disabled module answer why, on the console and to a client
TEST_F(LuaHost, ADisabledModulesCommandsSayItIsDisabledAndWhy)
{
    modules({"honest.lua"});
    start();
    ASSERT_EQ(join("Alpha", "r"), 0);
    markOutput();
    console("alive");
    EXPECT_TRUE(contains(printed(), "honest is alive\n"));
    size_t first = mark(0);
    server.clientCommand(0, "alive");
    EXPECT_TRUE(contains(received(0, first), "print \"honest is alive\n\""));
    console("fail");
    markOutput();
    console("alive");
    EXPECT_TRUE(contains(printed(), "Lua: alive was not handled: module honest.lua, which answers "
                                    "commands, is disabled ([string \"honest.lua\"]:"))
        << printed();
    EXPECT_TRUE(contains(printed(), ": honest gave up)\n")) << printed();
    EXPECT_FALSE(contains(printed(), "Unknown command"));
    size_t seen = mark(0);
    server.clientCommand(0, "alive");
    EXPECT_TRUE(contains(received(0, seen), "Lua: alive was not handled: module honest.lua"))
        << received(0, seen);
    EXPECT_FALSE(contains(received(0, seen), "unknown cmd"));
    // a command the server knows is not taken
    seen = mark(0);
    server.clientCommand(0, "score");
    EXPECT_FALSE(contains(received(0, seen), "was not handled"));
}

// a disabled module answers for its own command words only: any other line, "say" on a listen
// server too, goes back to the host
TEST_F(LuaHost, ADisabledModuleAnswersOnlyForItsOwnWords)
{
    server.cvars().set("dedicated", "0", HOST_SET_CONSOLE);
    modules({"honest.lua"});
    start();
    ASSERT_EQ(join("Alpha", "r"), 0);
    console("alive");
    console("fail");
    markOutput();
    console("say hello");
    console("dance");
    EXPECT_FALSE(contains(printed(), "was not handled")) << printed();
    EXPECT_TRUE(contains(printed(), "Unknown command \"dance\"")) << printed();
    size_t seen = mark(0);
    // a word it took on the console only is no client command of it
    server.clientCommand(0, "alive");
    server.clientCommand(0, "dance");
    EXPECT_EQ(received(0, seen), "print \"unknown cmd[lof] alive\n\"\n"
                                 "print \"unknown cmd[lof] dance\n\"\n");
    markOutput();
    console("alive");
    EXPECT_TRUE(contains(printed(), "Lua: alive was not handled: module honest.lua")) << printed();
}

TEST_F(LuaHost, KorvauthHasAFallbackAnswerForClients)
{
    start();
    ASSERT_EQ(join("Alpha", "r"), 0);
    size_t seen = mark(0);
    server.clientCommand(0, "korvauth secret");
    EXPECT_TRUE(contains(received(0, seen), "KorvAdmin is not active on this server."));
}
} // namespace

// no room for a rewritten line: every receiver gets the text as it is, no module is asked
TEST(LuaChat, ASizeOfZeroKeepsTheLineForItsReceiver)
{
    char buffer[1] = {'x'};
    EXPECT_TRUE(VKR_LuaChat(0, 1, "hello", buffer, 0));
    EXPECT_TRUE(VKR_LuaChat(0, 1, "hello", buffer, -5));
    EXPECT_EQ(buffer[0], 'x');
}

// a module that queues more than the command buffer holds: what fits runs, the rest is dropped
// whole with a warning; the game goes on
TEST_F(LuaHost, AFullCommandBufferDropsWholeLinesWithAWarning)
{
    modules({"flood.lua", "watcher.lua"});
    start();
    frames(1);
    markOutput();
    console("flood_lines");
    frames(3);
    std::string out = printed();
    // each line is "echo flood NNNN " (16) + 983 x + "\n" = 1000 bytes; the empty buffer of
    // 65536 bytes takes 65 of them (65000; a 66th would make 66000): lines 1..65 run, line 66
    // is named as dropped, the other 2000 - 66 = 1934 are counted when the buffer runs next
    EXPECT_TRUE(contains(out, "\nflood 0001 x")) << out.substr(0, 400);
    EXPECT_TRUE(contains(out, "\nflood 0065 x")) << out.substr(0, 400);
    EXPECT_FALSE(contains(out, "\nflood 0066 x")) << out.substr(0, 400);
    EXPECT_TRUE(contains(out, "^3WARNING: the command buffer is full (65536 bytes): \"echo flood "
                              "0066 xxx"))
        << out.substr(0, 400);
    EXPECT_TRUE(contains(out, "^3WARNING: 1934 more texts dropped at the full command buffer\n"))
        << out.substr(0, 400);
    EXPECT_TRUE(contains(out, "watcher still runs\n"));
    // once run, the buffer has room again
    markOutput();
    console("flood_lines");
    frames(1);
    EXPECT_TRUE(contains(printed(), "\nflood 0065 x"));
}

// a command that queues itself again whenever it runs ends with the frame's command limit
TEST_F(LuaHost, ACommandThatQueuesItselfEndsWithTheFrame)
{
    modules({"flood.lua", "watcher.lua"});
    start();
    frames(1);
    markOutput();
    console("flood_again");
    frames(3);
    std::string out = printed();
    const std::string limit = "more than 10000 commands in one frame";
    size_t first = out.find(limit);
    EXPECT_NE(first, std::string::npos) << out.substr(0, 400);
    EXPECT_EQ(out.find(limit, first + 1), std::string::npos) << "said once";
    EXPECT_TRUE(contains(out, "watcher still runs\n"));
    markOutput();
    console("flood_runs");
    // the first run from the console, 10000 from the buffer in the next frame
    EXPECT_TRUE(contains(printed(), "flood_again ran 10001 times\n")) << printed();
}
