// The stand-in host as a dedicated server: its own commands, command files, saved settings,
// the fresh state of a new level, and, run as a process with the real server module and the
// bot library, the console on standard input, a map rotation and a clean end on a signal.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "g_console_words.h"
#include "host_console_view.h"
#include "host_server.h"
#include "host_test_support.h"
#include "server_process.h"

namespace
{
size_t countOf(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        n++;
    return n;
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class DedicatedServerTest : public HostFolderTest
{
  protected:
    void writeHomeFile(const std::string& name, const std::string& text)
    {
        std::ofstream(home + "/" + name, std::ios::binary) << text;
    }
    bool consoleHas(const std::string& text) const
    {
        return server.consoleText().find(text) != std::string::npos;
    }
    // the console text a command printed
    std::string run(const std::string& command)
    {
        size_t from = server.consoleText().size();
        server.executeCommand(command);
        server.executeBuffer();
        return server.consoleText().substr(from);
    }
};

TEST_F(DedicatedServerTest, ExecRunsACommandFileWithCommentsAndQuotes)
{
    writeHomeFile("three.cfg", "// three settings\n"
                               "set sv_hostname \"Depot Nights\" // a comment \"with; quotes\n"
                               "seta g_motd \"one; two\" ; set g_third 3\n"
                               "// set g_third 4\n");
    run("exec three");
    EXPECT_EQ(server.cvars().string("sv_hostname"), "Depot Nights");
    EXPECT_EQ(server.cvars().string("g_motd"), "one; two");
    EXPECT_EQ(server.cvars().integer("g_third"), 3);
    EXPECT_NE(server.cvars().find("g_motd")->flags & HOST_CVAR_ARCHIVE, 0);
    // the extension may be given; a file may exec another, whose commands come first
    writeHomeFile("outer.cfg", "exec inner.cfg\necho outer line\n");
    writeHomeFile("inner.cfg", "echo inner line\n");
    EXPECT_EQ(run("exec outer.cfg"),
              "execing outer.cfg\nexecing inner.cfg\ninner line\nouter line\n");

    struct Missing
    {
        const char* command;
        const char* message;
    };
    const Missing missing[] = {
        {"exec nosuch", "couldn't exec nosuch\n"},
        {"exec ../three", "couldn't exec ../three\n"},
        {"exec /etc/passwd", "couldn't exec /etc/passwd\n"},
        {"exec", "exec <filename> : execute a command file\n"},
    };
    for (const Missing& m : missing)
        EXPECT_EQ(run(m.command), m.message) << m.command;
}

// a text bigger than the command buffer's 65536 bytes (a command file, a console line) is dropped
// whole with a warning: none of its commands run, never a part of them
TEST_F(DedicatedServerTest, ATextTooBigForTheCommandBufferIsDroppedWhole)
{
    // 5000 lines "echo big NNNN\n" of 14 bytes: 70000 bytes
    std::string big;
    for (int i = 0; i < 5000; i++)
    {
        char line[32];
        std::snprintf(line, sizeof(line), "echo big %04d\n", i);
        big += line;
    }
    writeHomeFile("big.cfg", big);
    const char* warning =
        "^3WARNING: the command buffer is full (65536 bytes): \"echo big 0000...\" "
        "is dropped\n";
    EXPECT_EQ(run("exec big"), std::string("execing big.cfg\n") + warning);
    // a console line as long
    size_t from = server.consoleText().size();
    server.appendCommand(big);
    server.executeBuffer();
    EXPECT_EQ(server.consoleText().substr(from), warning);
    // the buffer takes texts again
    writeHomeFile("small.cfg", big.substr(0, 14 * 3));
    EXPECT_EQ(run("exec small"), "execing small.cfg\nbig 0000\nbig 0001\nbig 0002\n");
}

TEST_F(DedicatedServerTest, StartUpRunsSavedSettingsThenServerCfgAndTheCommandLineWins)
{
    writeHomeFile(HostServer::kSettingsFile, "seta g_banIPs \"192.0.2.9\"\nseta g_a saved\n"
                                             "seta g_b saved\nseta g_c saved\n");
    writeHomeFile(HostServer::kServerConfigFile,
                  "set g_b server.cfg\nset g_c server.cfg\necho cfg done\n");
    const char* argv[] = {"+set", "g_c", "command line", "+echo", "plus command"};
    server.startUp(5, argv);
    EXPECT_EQ(server.cvars().string("g_banIPs"), "192.0.2.9");
    EXPECT_EQ(server.cvars().string("g_a"), "saved");
    EXPECT_EQ(server.cvars().string("g_b"), "server.cfg");
    EXPECT_EQ(server.cvars().string("g_c"), "command line");
    // the files ran, the command line's other commands wait in the buffer
    EXPECT_TRUE(consoleHas("cfg done\n"));
    EXPECT_FALSE(consoleHas("plus command\n"));
    // announced in the order they run
    EXPECT_LT(server.consoleText().find("execing ndconfig.cfg\n"),
              server.consoleText().find("execing server.cfg\n"));
    server.executeBuffer();
    EXPECT_LT(server.consoleText().find("cfg done\n"), server.consoleText().find("plus command\n"));
}

// Every start-up file's bad line is named by file and line, as in a file run by exec; a
// command line that execs server.cfg runs it once, where it stands.
TEST_F(DedicatedServerTest, StartUpFilesNameTheirBadLinesAndServerCfgRunsOnce)
{
    writeHomeFile(HostServer::kSettingsFile, "seta g_a saved\nseta\n");
    writeHomeFile(HostServer::kServerConfigFile, "echo cfg ran\n"
                                                 "set\n"
                                                 "set g_lonely\n"
                                                 "fly away\n"
                                                 "vstr\n"
                                                 "map\n"
                                                 "exec\n"
                                                 "exec nosuch\n"
                                                 "set \"bad;name\" 1\n"
                                                 "map nosuch\n"
                                                 "set g_long " +
                                                     std::string(300, 'x') + "\n");
    const char* argv[] = {"+set", "g_c", "1", "+exec", "server.cfg", "+echo", "after"};
    server.startUp(7, argv);
    server.executeBuffer();
    const std::string& out = server.consoleText();
    EXPECT_EQ(countOf(out, "cfg ran\n"), 1u) << out;
    EXPECT_EQ(countOf(out, "execing server.cfg\n"), 1u) << out;
    EXPECT_LT(out.find("cfg ran\n"), out.find("after\n")) << out;
    const char* const expected[] = {
        "ndconfig.cfg, line 2: usage: seta <variable> <value>\n",
        "server.cfg, line 2: usage: set <variable> <value>\n",
        "server.cfg, line 3: usage: set <variable> <value>\n",
        "server.cfg, line 4: Unknown command \"fly\"\n",
        "server.cfg, line 5: usage: vstr <variablename>\n",
        "server.cfg, line 6: usage: map <mapname>\n",
        "server.cfg, line 7: exec <filename> : execute a command file\n",
        "server.cfg, line 8: couldn't exec nosuch\n",
        "server.cfg, line 9: ",
        "server.cfg, line 10: ^1map: cannot find maps/nosuch.map\n",
        "server.cfg, line 11: ^3g_long: a value of 300 characters is cut to its first 255\n",
    };
    for (const char* line : expected)
        EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
    EXPECT_EQ(server.cvars().string("g_a"), "saved");

    // without the exec on the command line the host runs server.cfg by itself, once
    HostServer next;
    next.setOutput(quiet, nullptr);
    next.setRoots(KVR_DATA_DIR, "", home);
    const char* plain[] = {"+echo", "after"};
    next.startUp(2, plain);
    next.executeBuffer();
    EXPECT_EQ(countOf(next.consoleText(), "cfg ran\n"), 1u) << next.consoleText();
    EXPECT_NE(next.consoleText().find("server.cfg, line 4: Unknown command \"fly\"\n"),
              std::string::npos);
}

TEST_F(DedicatedServerTest, ArchivedCvarsAreSavedAndReadBackByTheNextServer)
{
    run("seta g_banIPs \"192.0.2.9 198.51.100.7\"");
    run("seta lua_modules \"admin.lua stats.lua\"");
    run("set g_notkept 1");
    run("sets g_notkept2 1");
    ASSERT_TRUE(server.saveSettings());
    const std::string saved = readFile(home + "/" + HostServer::kSettingsFile);
    EXPECT_NE(saved.find("seta g_banIPs \"192.0.2.9 198.51.100.7\"\n"), std::string::npos);
    EXPECT_EQ(saved.find("g_notkept"), std::string::npos);
    EXPECT_EQ(saved.find("gamestate"), std::string::npos) << "read-only cvars stay out";
    // the host's own archived cvars are kept too
    EXPECT_NE(saved.find("seta sv_hostname \"halvern stand-in\"\n"), std::string::npos);

    HostServer next;
    next.setOutput(quiet, nullptr);
    next.setRoots(KVR_DATA_DIR, "", home);
    next.startUp(0, nullptr);
    EXPECT_EQ(next.cvars().string("g_banIPs"), "192.0.2.9 198.51.100.7");
    EXPECT_EQ(next.cvars().string("lua_modules"), "admin.lua stats.lua");
    EXPECT_NE(next.cvars().find("lua_modules")->flags & HOST_CVAR_ARCHIVE, 0);
    EXPECT_EQ(next.cvars().find("g_notkept"), nullptr);
}

TEST_F(DedicatedServerTest, HostCommandsTheModuleQueuesAreKnown)
{
    for (const char* command : {"gameCompleteStatus", "status", "cvarlist g_*"})
        EXPECT_EQ(run(command).find("Unknown command"), std::string::npos) << command;
    EXPECT_EQ(run("status"), "Server is not running.\n");
    run("set g_listme 12");
    const std::string list = run("cvarlist G_LIST");
    EXPECT_EQ(list.substr(0, list.find('\n')), "        g_listme \"12\"");
    EXPECT_NE(list.find("1 cvars shown"), std::string::npos);
    EXPECT_NE(run("cvarlist").find("S   A   sv_hostname \"halvern stand-in\""), std::string::npos);
    // a dedicated server has no "addbot": the operator is told where it is and what to use
    const std::string addbot = run("addbot 3 r");
    EXPECT_NE(addbot.find("Unknown command \"addbot\"\naddbot adds built-in bots only on a server "
                          "that is not dedicated"),
              std::string::npos)
        << addbot;
}

TEST_F(DedicatedServerTest, ANewMapStartsAFreshGameStateWithTheLatchedGameType)
{
    loadModule(HALVERN_FILE);
    run("set sv_official 0");
    startLevel("kv_depot");
    EXPECT_EQ(server.cvars().integer("g_gametype"), 5);
    EXPECT_EQ(server.cvars().integer("gamestate"), 2) << "a first level starts in warmup";
    // the level ends in its intermission; the next map must not start there
    server.cvars().set("gamestate", "3", HOST_SET_MODULE);
    const std::string latched = run("g_gametype 7");
    EXPECT_NE(latched.find("will be changed upon restarting"), std::string::npos) << latched;
    EXPECT_EQ(server.cvars().integer("g_gametype"), 5);
    const std::string text = run("map kv_depot");
    EXPECT_EQ(server.cvars().integer("g_gametype"), 7) << text;
    EXPECT_EQ(server.cvars().integer("sv_gametype"), 7);
    EXPECT_EQ(text.find("can not be changed"), std::string::npos) << text;
    // warmup, or already its countdown
    int gamestate = server.cvars().integer("gamestate");
    EXPECT_TRUE(gamestate == 1 || gamestate == 2) << gamestate << "\n" << text;
    // a map restart keeps the game type; the module's own change of it restarts the level
    run("map_restart");
    EXPECT_EQ(server.cvars().integer("g_gametype"), 7);
    run("g_gametype 2");
    const std::string restart = run("map_restart");
    EXPECT_EQ(server.cvars().integer("g_gametype"), 2) << restart;
    EXPECT_NE(restart.find("------ level kv_depot"), std::string::npos);
    // a level that was shut down pins no game type for the next either
    server.shutdownLevel();
    run("g_gametype 7");
    startLevel("kv_depot");
    EXPECT_EQ(server.cvars().integer("g_gametype"), 7);
    expectCleanLevelEnd();
}

// --- the server as its own process --------------------------------------------------------

class DedicatedProcessTest : public TempHomeTest
{
  protected:
    // the bot library folder, copied where only we may write
    std::vector<std::string> withBots()
    {
        const std::string dir = home + "/vexa-bot";
        const std::string copy =
            "cp -r '" + std::string(VEXABOT_DIR) + "' '" + dir + "' && chmod -R go-w '" + dir + "'";
        EXPECT_EQ(std::system(copy.c_str()), 0);
        return {"+set", "vexabot_enable", "1", "+set", "vexabot_path", dir};
    }
    std::vector<std::string> hostArgs(const std::vector<std::string>& options,
                                      const std::vector<std::string>& commands)
    {
        std::vector<std::string> args = {
            HALVERN_HOST_FILE, "--module", HALVERN_FILE, "--basedir", KVR_DATA_DIR,
            "--writedir",      home,       "--clients",  "0"};
        args.insert(args.end(), options.begin(), options.end());
        for (const char* set : {"+set", "sv_official", "0", "+set", "g_log", "server.log"})
            args.push_back(set);
        args.insert(args.end(), commands.begin(), commands.end());
        return args;
    }
};

// the status rows of bots: slot and name
std::vector<std::pair<int, std::string>> statusBots(const std::string& status)
{
    std::vector<std::pair<int, std::string>> bots;
    std::istringstream in(status);
    std::string line;
    while (std::getline(in, line))
    {
        std::istringstream row(line);
        int slot = -1, score = 0, ping = 0;
        std::string name, address, state;
        if (row >> slot >> score >> ping >> name >> address >> state && address == "bot")
            bots.push_back({slot, name});
    }
    return bots;
}

TEST_F(DedicatedProcessTest, AnOperatorDrivesTheServerThroughStandardInput)
{
    std::vector<std::string> commands = withBots();
    for (const char* c : {"+map", "kv_depot", "+bot", "addbot", "1", "+bot", "addbot", "2"})
        commands.push_back(c);
    {
        ServerProcess sv;
        ASSERT_TRUE(sv.start(hostArgs({"--realtime", "--seconds", "3600"}, commands)));
        const std::string status = sv.command("status");
        EXPECT_NE(status.find("map: kv_depot"), std::string::npos) << status;
        auto bots = statusBots(status);
        ASSERT_EQ(bots.size(), 2u) << status;
        sv.command("kick " + bots[0].second);
        auto left = statusBots(sv.command("status"));
        ASSERT_EQ(left.size(), 1u);
        EXPECT_EQ(left[0], bots[1]);
        sv.command("clientkick " + std::to_string(bots[1].first));
        EXPECT_TRUE(statusBots(sv.command("status")).empty());

        sv.command("seta g_banIPs \"192.0.2.9 198.51.100.7\"");
        sv.send("quit");
        EXPECT_EQ(sv.finish(), 0) << sv.output();
    }
    std::ofstream(home + "/three.cfg") << "// three settings for a match\n"
                                          "set sv_hostname \"Depot Nights\" // \"quoted; comment\n"
                                          "seta g_motd \"one; two\"\n"
                                          "timelimit 12\n";
    ServerProcess sv;
    ASSERT_TRUE(sv.start(hostArgs({"--realtime", "--seconds", "3600"}, {"+map", "kv_depot"})));
    EXPECT_NE(sv.command("g_banIPs").find("\"g_banIPs\" is:\"192.0.2.9 198.51.100.7"),
              std::string::npos)
        << sv.output();
    EXPECT_NE(sv.command("exec nosuch").find("couldn't exec nosuch"), std::string::npos);
    sv.command("exec three");
    EXPECT_NE(sv.command("sv_hostname").find("is:\"Depot Nights\""), std::string::npos);
    EXPECT_NE(sv.command("g_motd").find("is:\"one; two\""), std::string::npos);
    EXPECT_NE(sv.command("timelimit").find("is:\"12\""), std::string::npos);

    sv.command("g_gametype 7");
    const std::string map = sv.command("map kv_depot");
    EXPECT_NE(map.find("\\g_gametype\\7\\"), std::string::npos) << map;
    EXPECT_EQ(map.find("can not be changed"), std::string::npos) << map;
    EXPECT_NE(sv.command("g_gametype").find("is:\"7\""), std::string::npos);
    // the end of standard input ends nothing: the server runs on until told to quit
    sv.closeInput();
    sv.signal(SIGTERM);
    EXPECT_EQ(sv.finish(), 0);
    EXPECT_EQ(countOf(sv.output(), "Unknown command"), 0u) << sv.output();
}

// A server with a local client keeps the operator's console: a line typed on standard input
// runs between the client's frames, as on a dedicated server.
TEST_F(DedicatedProcessTest, AServerWithALocalClientHasTheConsoleToo)
{
    ServerProcess sv;
    ASSERT_TRUE(sv.start(
        hostArgs({"--client", "--seconds", "3"}, {"+set", "g_warmup", "0", "+map", "kv_depot"})));
    sv.send("echo typed at the console");
    sv.send("serverinfo");
    sv.closeInput();
    EXPECT_EQ(sv.finish(), 0) << sv.output();
    EXPECT_NE(sv.output().find("typed at the console\n"), std::string::npos) << sv.output();
    EXPECT_NE(sv.output().find("mapname"), std::string::npos) << sv.output();
    EXPECT_EQ(sv.output().find("Unknown command"), std::string::npos) << sv.output();
}

// The server's console and the local player's share the terminal: a chat line, which the
// server shows and the player's console prints, is seen once, the player's own as the
// operator's.
TEST_F(DedicatedProcessTest, AChatLineIsShownOnceBesideALocalClient)
{
    std::ofstream(home + "/chat.input") << "at 1000: cmd say Hello from the local player\n";
    ServerProcess sv;
    ASSERT_TRUE(sv.start(
        hostArgs({"--client", "--realtime", "--seconds", "4", "--input", home + "/chat.input"},
                 {"+set", "g_warmup", "0", "+map", "kv_depot"})));
    ASSERT_TRUE(sv.waitFor("Hello from the local player\n")) << sv.output();
    sv.command("say Hello from the operator");
    sv.closeInput();
    EXPECT_EQ(sv.finish(), 0) << sv.output();
    EXPECT_EQ(countOf(sv.output(), "Hello from the local player\n"), 1u) << sv.output();
    EXPECT_EQ(countOf(sv.output(), "Hello from the operator\n"), 1u) << sv.output();
}

// A listen server's own player is the host's: he comes in past the server's password, is made
// a referee on connecting (his lock of the teams is told him once) and cannot be kicked.
TEST_F(DedicatedProcessTest, AListenServerKnowsItsOwnPlayer)
{
    std::ofstream(home + "/ref.input") << "at 1000: cmd ref lock\n";
    ServerProcess sv;
    ASSERT_TRUE(sv.start(
        hostArgs({"--client", "--seconds", "5", "--input", home + "/ref.input"},
                 {"+set", "g_warmup", "0", "+set", "g_password", "secret", "+map", "kv_depot"})));
    const std::string kick = sv.command("kick LocalPlayer");
    EXPECT_NE(kick.find("Cannot kick host player\n"), std::string::npos) << kick;
    sv.closeInput();
    EXPECT_EQ(sv.finish(), 0) << sv.output();
    EXPECT_EQ(sv.output().find("Invalid password"), std::string::npos) << sv.output();
    EXPECT_EQ(sv.output().find("dropped"), std::string::npos) << sv.output();
    EXPECT_EQ(countOf(sv.output(), "Referee has LOCKED teams"), 1u) << sv.output();
    EXPECT_EQ(countOf(sv.output(), "You have LOCKED teams"), 1u) << sv.output();
}

// A local player the server drops (here a server's Lua module kicks him) is told why, and his
// run ends there with the reason.
TEST_F(DedicatedProcessTest, ADroppedLocalPlayerEndsTheRunWithTheReason)
{
    std::ofstream(home + "/kicker.lua") << R"lua(local start = nil
local done = false
function nd_RunFrame(levelTime)
    if start == nil then start = levelTime end
    if not done and levelTime - start > 2000 then
        done = true
        nd.trap_DropClient(0, "rules broken", 0)
    end
end
)lua";
    ServerProcess sv;
    ASSERT_TRUE(sv.start(
        hostArgs({"--client", "--seconds", "8"}, {"+set", "g_warmup", "0", "+set", "lua_modules",
                                                  "kicker.lua", "+map", "kv_depot"})));
    sv.closeInput();
    EXPECT_EQ(sv.finish(), 1) << sv.output();
    EXPECT_NE(sv.output().find("halvern-host: the server dropped the local player: rules broken\n"),
              std::string::npos)
        << sv.output();
    // the run's last picture is never drawn
    EXPECT_EQ(sv.output().find("client-last"), std::string::npos) << sv.output();
}

// The menu host writes its pictures into the write folder it is given, unless --out names
// another folder.
TEST_F(DedicatedProcessTest, TheMenuHostsPicturesGoToItsWriteFolder)
{
    const std::string picture = "/menu-main-640x480.png";
    const std::string own = home + "/own", out = home + "/out";
    ServerProcess plain;
    ASSERT_TRUE(plain.start({UI_HOST_FILE, "--writedir", own, "--size", "640x480"}));
    EXPECT_EQ(plain.finish(), 0) << plain.output();
    EXPECT_TRUE(std::ifstream(own + picture).good()) << plain.output();
    ServerProcess elsewhere;
    ASSERT_TRUE(elsewhere.start(
        {UI_HOST_FILE, "--writedir", own + "2", "--out", out, "--size", "640x480"}));
    EXPECT_EQ(elsewhere.finish(), 0) << elsewhere.output();
    EXPECT_TRUE(std::ifstream(out + picture).good()) << elsewhere.output();
    EXPECT_FALSE(std::ifstream(own + "2" + picture).good());
}

// A clock given past the limit where the level starts afresh starts there, with a line saying
// so, and the first frame starts the level afresh with the clocks at 0; a clock below 0 is
// refused; the menu host's clock is held the same way
TEST_F(DedicatedProcessTest, AClockGivenPastTheLimitStartsThereAndTheLevelStartsAfresh)
{
    ServerProcess sv;
    ASSERT_TRUE(
        sv.start(hostArgs({"--seconds", "1", "--clock", "2147480647"}, {"+map", "kv_depot"})));
    sv.closeInput();
    EXPECT_EQ(sv.finish(), 0) << sv.output();
    const std::string& out = sv.output();
    EXPECT_NE(out.find("halvern-host: --clock 2147480647 is past 1879048192 ms, where the clocks "
                       "start afresh before their 32-bit wrap: it starts at 1879048192\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(countOf(out, "starts afresh with the clocks at 0"), 1u) << out;
    // three settling frames, then the twenty of the second
    EXPECT_NE(out.find("ran 20 frames on kv_depot, level time 1300 ms"), std::string::npos) << out;

    ServerProcess below;
    ASSERT_TRUE(below.start(hostArgs({"--clock", "-5"}, {"+map", "kv_depot"})));
    below.closeInput();
    EXPECT_EQ(below.finish(), 2);
    EXPECT_NE(below.output().find("usage:"), std::string::npos) << below.output();

    ServerProcess menus;
    ASSERT_TRUE(menus.start(
        {UI_HOST_FILE, "--writedir", home + "/menus", "--size", "64x48", "--clock", "2147478647"}));
    EXPECT_EQ(menus.finish(), 0) << menus.output();
    EXPECT_NE(menus.output().find("ui-host: --clock 2147478647 is past 1879048192 ms"),
              std::string::npos)
        << menus.output();
}

// The README's console line as written: only the map it names, no test clients, the system's
// country database, the operator's chat shown, a bad line of a command file placed, and a
// summary at the end.
TEST_F(DedicatedProcessTest, TheReadmeConsoleLineRunsOnlyWhatItNames)
{
    std::ofstream(home + "/bad.cfg") << "set sv_hostname \"Depot\"\n"
                                        "fly away ; echo second\n"
                                        "\n"
                                        "timelimit 12 // fine\n"
                                        "nosuch \"open quote\n";
    ServerProcess sv;
    ASSERT_TRUE(sv.start({HALVERN_HOST_FILE, "--module", HALVERN_FILE, "--basedir", KVR_DATA_DIR,
                          "--writedir", home, "--realtime", "+map", "kv_depot"}));
    const std::string status = sv.command("status");
    EXPECT_NE(status.find("map: kv_depot"), std::string::npos) << status;
    EXPECT_EQ(status.find("Tester"), std::string::npos) << status;
    EXPECT_NE(sv.command("say Hello all").find("server: Hello all\n"), std::string::npos)
        << sv.output();
    const std::string exec = sv.command("exec bad");
    EXPECT_NE(exec.find("bad.cfg, line 2: Unknown command \"fly\"\nsecond\n"), std::string::npos)
        << exec;
    EXPECT_NE(exec.find("bad.cfg, line 5: Unknown command \"nosuch\""), std::string::npos) << exec;
    EXPECT_NE(sv.command("timelimit").find("is:\"12\""), std::string::npos);
    // a command of the console itself names no file
    const std::string typed = sv.command("fly");
    EXPECT_NE(typed.find("Unknown command \"fly\""), std::string::npos) << typed;
    EXPECT_EQ(typed.find(", line "), std::string::npos) << typed;
    sv.send("quit");
    EXPECT_EQ(sv.finish(), 0) << sv.output();
    const std::string& out = sv.output();
    EXPECT_EQ(out.find("cannot find"), std::string::npos) << out;
    EXPECT_EQ(countOf(out, "------ level "), 1u) << out;
    EXPECT_EQ(out.find("calls by number"), std::string::npos);
    if (std::ifstream("/usr/share/GeoIP/GeoIP.dat"))
    {
        EXPECT_NE(out.find("GeoIP: loaded IPv4 country database"), std::string::npos) << out;
    }
    EXPECT_NE(out.find("---- match summary ----\nlevels: 1 (kv_depot)\nrounds finished: 0\n"),
              std::string::npos)
        << out;
}

// The operator's commands of a host: server and user info, a private line to one player, the
// console's say kept in the server log, and a referee made with one confirmation.
TEST_F(DedicatedProcessTest, TheOperatorsCommandsAnswerThroughTheRealHost)
{
    std::vector<std::string> commands = withBots();
    for (const char* c :
         {"+set", "sv_hostname", "Yard Nights", "+map", "kv_depot", "+bot", "addbot", "1"})
        commands.push_back(c);
    ServerProcess sv;
    ASSERT_TRUE(sv.start(hostArgs({"--realtime"}, commands)));
    auto bots = statusBots(sv.command("status"));
    ASSERT_EQ(bots.size(), 1u) << sv.output();
    const std::string bot = bots[0].second;
    const std::string slot = std::to_string(bots[0].first);

    const std::string info = sv.command("serverinfo");
    EXPECT_EQ(info.find("Unknown command"), std::string::npos) << info;
    EXPECT_NE(info.find("Server info settings:\n"), std::string::npos) << info;
    EXPECT_NE(info.find("\nmapname             kv_depot\n"), std::string::npos) << info;
    EXPECT_NE(info.find("\nsv_hostname         Yard Nights\n"), std::string::npos) << info;

    for (const std::string& handle : {slot, bot})
    {
        const std::string user = sv.command("dumpuser " + handle);
        EXPECT_NE(user.find("userinfo\n--------\n"), std::string::npos) << user;
        EXPECT_NE(user.find("\nname                " + bot + "\n"), std::string::npos) << user;
    }
    struct Refused
    {
        std::string command;
        std::string answer;
    };
    const Refused refused[] = {
        {"dumpuser", "usage: dumpuser <player name or number>\n"},
        {"dumpuser nobody", "Player nobody is not on the server\n"},
        {"dumpuser 5", "Player 5 is not on the server\n"},
        {"tell " + slot, "usage: tell <player name or number> <text>\n"},
        {"tell nobody hello", "Player nobody is not on the server\n"},
    };
    // (the bots' notes may come in between: the answers are looked for in what was printed)
    for (const Refused& r : refused)
    {
        const std::string answer = sv.command(r.command);
        EXPECT_NE(answer.find(r.answer), std::string::npos) << r.command << "\n" << answer;
    }
    const std::string told = sv.command("tell " + slot + " meet at the gate");
    EXPECT_NE(told.find("tell " + bot + ": meet at the gate\n"), std::string::npos) << told;

    // the console's chat on the console once, and in the server log; a referee made once
    const std::string said = sv.command("say Hello all");
    EXPECT_NE(said.find("server: Hello all\n"), std::string::npos) << said;
    EXPECT_EQ(countOf(said, "Hello all"), 1u) << said;
    const std::string made = sv.command("makeReferee " + bot);
    EXPECT_NE(made.find(bot + " has been made a referee.\n"), std::string::npos) << made;
    EXPECT_EQ(countOf(made, "has been made a referee"), 1u) << made;
    sv.send("quit");
    EXPECT_EQ(sv.finish(), 0) << sv.output();
    EXPECT_NE(readFile(home + "/server.log").find("say: server: Hello all\n"), std::string::npos);
}

// the words the server module answers, from its own rows
#define MODULE_ROW_WORD(word, run) word,
#define MODULE_WORD(word)          word,
const char* const kModuleWords[] = {G_CONSOLE_ROWS_BEFORE_BOTS(MODULE_ROW_WORD)
                                        G_CONSOLE_ROWS_AFTER_BOTS(MODULE_ROW_WORD)
                                            G_CONSOLE_BRANCH_WORDS(MODULE_WORD)};

// The console lists the commands it takes, the server module's every word among them, and
// each of those the module answers; a text the server module sends everybody both as a
// console print and as a centre print is shown once.
TEST_F(DedicatedProcessTest, TheConsoleListsItsCommandsAndShowsAnAnnouncementOnce)
{
    ServerProcess sv;
    std::vector<std::string> commands = withBots();
    commands.insert(commands.end(), {"+map", "kv_depot"});
    ASSERT_TRUE(sv.start(hostArgs({"--realtime"}, commands)));
    const std::string list = "\n" + sv.command("cmdlist");
    EXPECT_EQ(list.find("Unknown command"), std::string::npos) << list;
    for (const char* word : {"\ncmdlist\n", "\nmap_restart\n", "\nstatus\n", "\nquit\n"})
        EXPECT_NE(list.find(word), std::string::npos) << word << "\n" << list;
    const std::string locked = sv.command("ref lock");
    EXPECT_EQ(countOf(locked, "Referee has LOCKED teams"), 1u) << locked;
    EXPECT_EQ(countOf(locked, "You have LOCKED teams"), 1u) << locked;
    for (const char* word : kModuleWords)
    {
        EXPECT_NE(list.find("\n" + std::string(word) + "\n"), std::string::npos) << word << "\n"
                                                                                 << list;
        EXPECT_EQ(sv.command(word).find("Unknown command"), std::string::npos) << word;
    }
    sv.send("quit");
    EXPECT_EQ(sv.finish(), 0) << sv.output();
}

// The terminal shows what the operator follows; the user info and session records, printed
// for the log, are in the console log of the write folder with everything else.
TEST_F(DedicatedProcessTest, RecordsForTheLogStayOffTheTerminal)
{
    std::vector<std::string> commands = withBots();
    for (const char* c : {"+map", "kv_depot", "+bot", "addbot", "1", "+bot", "addbot", "2"})
        commands.push_back(c);
    ServerProcess sv;
    ASSERT_TRUE(sv.start(hostArgs({"--seconds", "2"}, commands)));
    EXPECT_EQ(sv.finish(), 0) << sv.output();
    const std::string& out = sv.output();
    const std::string log = readFile(home + "/console.log");
    for (const char* record :
         {"Userinfo: ", "ClientUserinfoChanged: ", "ClientConnect: ", "ClientBegin: ",
          "write session data client ", "Vexa-bot: VKR compatibility weapon categories enabled",
          "0 teams with 0 entities\n"})
    {
        EXPECT_EQ(out.find(record), std::string::npos) << record << "\n" << out;
        EXPECT_NE(log.find(record), std::string::npos) << record << "\n" << log;
    }
    for (const char* kept : {"] connected\n", "] entered the game\n",
                             "InitGame: ", "Loaded Waypoints.\n", "---- match summary ----\n"})
        EXPECT_NE(out.find(kept), std::string::npos) << kept << "\n" << out;
    EXPECT_NE(out.find("goes to " + home + "/console.log\n"), std::string::npos) << out;
}

TEST(HostConsoleViewTest, LinesInPiecesAreJudgedWhole)
{
    struct Case
    {
        std::vector<std::string> pieces;
        std::string shown;
    };
    const Case cases[] = {
        {{"Userin", "fo: \\name\\x\n", "kept\n"}, "kept\n"},
        {{"ClientBegin: 3\nVexaBot[3] entered", " the game\n"}, "VexaBot[3] entered the game\n"},
        {{"U", "s", "e", "r", "\n"}, "User\n"},
        {{"1 teams with 2 entities\n0 teams with 0 entities\n"}, "1 teams with 2 entities\n"},
        {{"say: Someone: hi\nSomeone: hi\n"}, "Someone: hi\n"},
        {{"Someone: Userinfo: \n"}, "Someone: Userinfo: \n"},
    };
    for (const Case& c : cases)
    {
        HostConsoleView view;
        std::string shown;
        for (const std::string& piece : c.pieces)
            shown += view.take(piece);
        shown += view.finish();
        EXPECT_EQ(shown, c.shown) << c.pieces[0];
    }
    // a last line that never ended is shown at the finish
    HostConsoleView view;
    EXPECT_EQ(view.take("short"), "");
    EXPECT_EQ(view.finish(), "short");
}

// Every round of obj_yard that ends by its objective was taken once, by the first side at
// a gate: one line saying so before each round's end, none after it in the same round.
void expectOneGateTakenARound(const std::string& out)
{
    const std::string taken = " have taken the ", end = "Exit: Korv EndRound.\n";
    size_t from = 0;
    for (size_t exit = out.find(end); exit != std::string::npos; exit = out.find(end, from))
    {
        const std::string round = out.substr(from, exit - from);
        int lines = 0;
        for (size_t at = round.find(taken); at != std::string::npos; at = round.find(taken, at + 1))
            ++lines;
        EXPECT_EQ(lines, 1) << round.substr(round.size() > 2000 ? round.size() - 2000 : 0);
        from = exit + end.size();
    }
}

// Both bundled maps give the bots their waypoints, map script and goals: in objective play
// they find their way and fight on either; on obj_yard a side that reaches the other side's
// gate wins the round.
TEST_F(DedicatedProcessTest, BotsPlayObjectivesOnBothBundledMaps)
{
    struct Case
    {
        const char* map;
        const char* seconds;
        const char* goals; // the map's goal file: kv_depot has nothing to take
        std::vector<std::string> shown;
    };
    const Case cases[] = {
        {"kv_depot", "90", "0 Goals Loaded, 0 Goals Deferred.", {"Kill: "}},
        {"obj_yard",
         "120",
         "2 Goals Loaded, 0 Goals Deferred.",
         {"Kill: ", "Loading map script: maps/obj_yard.script\n", "Exit: Korv EndRound.\n"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.map);
        ASSERT_EQ(std::system(("rm -rf '" + home + "/vexa-bot'").c_str()), 0);
        std::vector<std::string> commands = withBots();
        for (const char* a : {"+set", "g_gametype", "2", "+map", c.map, "+bot", "addbot", "1",
                              "+bot", "addbot", "2", "+bot", "addbot", "1", "+bot", "addbot", "2"})
            commands.push_back(a);
        ServerProcess sv;
        ASSERT_TRUE(sv.start(hostArgs({"--seconds", c.seconds}, commands)));
        EXPECT_EQ(sv.finish(), 0) << sv.output();
        const std::string& out = sv.output();
        EXPECT_NE(out.find("Loaded Waypoints.\n"), std::string::npos) << out;
        EXPECT_NE(out.find(c.goals), std::string::npos) << out;
        EXPECT_EQ(out.find("ERROR"), std::string::npos) << out;
        for (const std::string& text : c.shown)
            EXPECT_NE(out.find(text), std::string::npos) << text << "\n" << out;
        if (std::string(c.map) == "obj_yard")
            expectOneGateTakenARound(out);
    }
}

// A console whose standard input ends says so once; the server runs on until told to stop.
TEST_F(DedicatedProcessTest, TheEndOfStandardInputIsSaidOnce)
{
    ServerProcess sv;
    ASSERT_TRUE(sv.start(hostArgs({"--realtime"}, {"+map", "kv_depot"})));
    sv.command("status");
    sv.closeInput();
    const std::string said = "halvern-host: standard input ended; the server runs on without a "
                             "console (SIGINT or SIGTERM quits)\n";
    ASSERT_TRUE(sv.waitFor(said)) << sv.output();
    sv.signal(SIGTERM);
    EXPECT_EQ(sv.finish(), 0);
    EXPECT_EQ(countOf(sv.output(), said), 1u) << sv.output();
}

// The loader refuses the bot folder, or any folder or file in it, that its group or others may
// write, and names what it refused; the bots' scripts are among them.
TEST_F(DedicatedProcessTest, TheBotLoaderRefusesWhatOthersMayWriteAndNamesIt)
{
    const std::string dir = home + "/vexa-bot";
    const std::string goal = dir + "/nd/scripts/goals/goal_takeobjective.gm";
    struct Case
    {
        std::string writable; // made group-writable
        std::string named;    // what the refusal names
    };
    const Case cases[] = {
        {goal, goal},
        {dir + "/nd/scripts", dir + "/nd/scripts"},
        {dir, dir},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.writable);
        ASSERT_EQ(std::system(("rm -rf '" + dir + "'").c_str()), 0);
        std::vector<std::string> commands = withBots();
        ASSERT_EQ(chmod(c.writable.c_str(), 0775), 0);
        for (const char* a : {"+map", "kv_depot", "+bot", "addbot", "1"})
            commands.push_back(a);
        ServerProcess sv;
        ASSERT_TRUE(sv.start(hostArgs({"--seconds", "1"}, commands)));
        sv.finish();
        const std::string& out = sv.output();
        EXPECT_NE(out.find("Vexa-bot: Refusing " + c.named +
                           ": writable by group or others; the bot library loads only what no "
                           "one else may write (chmod go-w)\n"),
                  std::string::npos)
            << out;
        EXPECT_EQ(out.find("Looking for"), std::string::npos) << out;
    }
}

// The levels of a run as the console showed them: the text from one level's start to the next.
std::vector<std::string> levelsOf(const std::string& output)
{
    std::vector<std::string> levels;
    const std::string start = "------ level ";
    for (size_t at = output.find(start); at != std::string::npos;)
    {
        size_t next = output.find(start, at + 1);
        levels.push_back(output.substr(at, next == std::string::npos ? next : next - at));
        at = next;
    }
    return levels;
}

TEST_F(DedicatedProcessTest, TenLevelsInARowFromTheNextMapCvar)
{
    std::vector<std::string> commands = withBots();
    // bodycount ends a level at its time limit; the shortest warmup; ten frames a second
    for (const char* c :
         {"+set",         "g_gametype", "7",        "+set",      "g_warmup", "0",    "+set",
          "sv_fps",       "10",         "+set",     "timelimit", "1",        "+set", "nextmap",
          "map kv_depot", "+map",       "kv_depot", "+bot",      "addbot",   "1",    "+bot",
          "addbot",       "2"})
        commands.push_back(c);
    ServerProcess sv;
    ASSERT_TRUE(sv.start(hostArgs({"--seconds", "780"}, commands)));
    sv.closeInput();
    ASSERT_EQ(sv.finish(), 0) << sv.output();
    std::vector<std::string> levels = levelsOf(sv.output());
    ASSERT_GE(levels.size(), 11u) << sv.output();
    // every finished level: played to its time limit, one intermission, one exit
    for (size_t i = 0; i + 1 < levels.size(); i++)
    {
        SCOPED_TRACE("level " + std::to_string(i + 1));
        EXPECT_EQ(countOf(levels[i], "Exit: Timelimit hit."), 1u) << levels[i];
        EXPECT_EQ(countOf(levels[i], "ExitLevel: executed"), 1u);
    }
    const std::string log = readFile(home + "/server.log");
    EXPECT_EQ(countOf(log, "ExitLevel: executed"), levels.size() - 1);
    EXPECT_EQ(countOf(sv.output(), "Unknown command"), 0u);
}

TEST_F(DedicatedProcessTest, ASignalEndsTheRunAsQuitDoes)
{
    for (int sig : {SIGTERM, SIGINT})
    {
        SCOPED_TRACE(sig);
        ASSERT_EQ(std::system(("rm -f '" + home + "/server.log'").c_str()), 0);
        ServerProcess sv;
        ASSERT_TRUE(sv.start(hostArgs({"--realtime"}, {"+set", "g_logSync", "0", "+map", "kv_depot",
                                                       "+seta", "g_kept", "1"})));
        ASSERT_TRUE(sv.waitFor("InitGame"));
        // the log reaches the disk while the server runs, unsynced writes too
        std::string log;
        for (int tries = 0; log.find("InitGame") == std::string::npos; tries++)
        {
            ASSERT_LT(tries, 100 * ServerProcess::kGuardSeconds) << sv.output();
            usleep(10000);
            log = readFile(home + "/server.log");
        }
        EXPECT_EQ(log.find("ShutdownGame"), std::string::npos);
        sv.signal(sig);
        EXPECT_EQ(sv.finish(), 0) << sv.output();
        EXPECT_NE(readFile(home + "/server.log").find("ShutdownGame:"), std::string::npos);
        EXPECT_NE(readFile(home + "/" + HostServer::kSettingsFile).find("seta g_kept \"1\""),
                  std::string::npos);
    }
}
} // namespace
