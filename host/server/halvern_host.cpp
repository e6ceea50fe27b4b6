// Headless stand-in host: runs the server module as a dedicated server on a map for a fixed
// span of game time (faster than real time unless --realtime), with --clients scripted test
// clients (none by default) that connect, join the two teams and walk about, and prints the
// server's console.
// With --realtime, or when standard input is a terminal or a pipe, lines typed there run as
// console commands between frames (with --client as well); --realtime without --seconds runs until
// "quit", SIGINT or SIGTERM. The saved settings (ndconfig.cfg) and server.cfg of the write folder
// run at start. A dedicated run ends with a summary of the match (levels, rounds, best players,
// faults). With --client it also runs the client module for a local player through loopback,
// with the menu module's in-game menus over the game (Escape, the client's popups: team,
// quick messages, tap-out, chat line): the player plays the input script of --input (else
// walks and turns), and pictures of the screen (PNG) and the client's host calls
// (client-calls.log) are written to the write folder; the player's console shares the
// terminal, where a line the server showed already (a chat line, a player entering) is not
// shown again.
// The player's key bindings and name are those of the profile the menus left in use in the
// write folder (profiles/defaultprofile.dat; `make run-client PROFILES=build/test/ui-home`
// after `make run-menu`), the default keys without one.
//
//   halvern-host [--module <file>] [--basedir <dir>] [--gamedir <dir>] [--writedir <dir>]
//                [--seconds <n>] [--clients <n>] [--seed <n>] [--clock <ms>]
//                [--host-clock <ms>] [--realtime]
//                [--client] [--client-module <file>] [--input <file>] [+command args]...
//                [--sweep <kind> [--sweep-all] [--sweep-from <n>] [--sweep-count <n>]
//                 [--sweep-frames <n>] [--sweep-live] [--sweep-case <label>]...]
//   e.g. halvern-host +set g_log server.log +map kv_depot
// --seed sets the run's seed (default 4660): each level start gets a new seed derived from it.
// --clock starts the level clock and the host's millisecond clock there (default 0), at most
// at 1879048192 (0x70000000), where the server starts its level afresh with both clocks back
// at 0 before they could wrap, as on a server that has run for weeks; --clock 1879045192
// starts them 3 s before.
// --host-clock starts the host's millisecond clock elsewhere (a run faster than real time
// takes longer to bring it to the limit than the level clock).
// --sweep runs the cases of extreme values of one kind (host_sweep.h) instead of --seconds:
// the quick values, or every one with --sweep-all; scripts/extremes runs them all.
// --sweep-case keeps the cases of that label only ("ps.stats[13]", "cvar cg_bloodTime").
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

#include "host_client_driver.h"
#include "host_menu_in_play.h"
#include "host_console_input.h"
#include "host_console_text.h"
#include "host_console_view.h"
#include "host_info.h"
#include "host_match_summary.h"
#include "host_server.h"
#include "host_services.h"
#include "host_sweep.h"

#ifndef HALVERN_MODULE_PATH
#define HALVERN_MODULE_PATH ""
#endif
#ifndef HALVERN_DATA_DIR
#define HALVERN_DATA_DIR "data"
#endif
#ifndef CESTRA_MODULE_PATH
#define CESTRA_MODULE_PATH ""
#endif
#ifndef HALVERN_HOME_DIR
#define HALVERN_HOME_DIR "halvern-home"
#endif
#ifndef HALVERN_GEOIP_FILE
#define HALVERN_GEOIP_FILE "/usr/share/GeoIP/GeoIP.dat"
#endif

namespace
{
const char* const kConsoleLogFile = "console.log";

// the folder and the folders above it, where missing
void makeFolders(const std::string& dir)
{
    for (size_t i = 1; i <= dir.size(); i++)
        if (i == dir.size() || dir[i] == '/')
            mkdir(dir.substr(0, i).c_str(), 0755);
}

struct ConsoleOutput
{
    HostMatchSummary summary;
    HostConsoleView view;
    HostServer* server = nullptr;
    HostSharedTerminal terminal; // with a local player, whose console shares the terminal
};

// console text as a console shows it, also gathered for the run's summary; the console log
// has all of it
void printPlain(void* ctx, const std::string& text)
{
    auto* output = static_cast<ConsoleOutput*>(ctx);
    std::string out = HostConsoleShown(text);
    output->summary.feed(out);
    std::string shown = output->view.take(out);
    output->terminal.serverShown(shown);
    std::fputs(shown.c_str(), stdout);
    std::fflush(stdout);
}

// the local player's console text on the same terminal
void printClient(void* ctx, const std::string& text)
{
    auto* output = static_cast<ConsoleOutput*>(ctx);
    std::fputs(output->terminal.clientText(HostConsoleShown(text)).c_str(), stdout);
    std::fflush(stdout);
}

// the server log, for the summary of a server that is not dedicated: a dedicated one shows
// the log's records on the console as well
void summariseLog(void* ctx, const std::string& text)
{
    auto* output = static_cast<ConsoleOutput*>(ctx);
    if (!output->server->cvars().integer("dedicated"))
        output->summary.feedLog(text);
}

// the round winner the players' debriefing shows: key "winner" of the map-winner string
int mapWinner(void* ctx)
{
    const int kMapWinnerConfigstring = 14;
    const auto* server = static_cast<const HostServer*>(ctx);
    const std::string value = HostInfoValue(server->configstring(kMapWinnerConfigstring), "winner");
    return value.empty() ? -1 : std::atoi(value.c_str());
}

struct TestClient
{
    int clientNum;
    int team; // 0 or 1
};

void usage(const char* self)
{
    std::fprintf(stderr,
                 "usage: %s [--module <file>] [--basedir <dir>] [--gamedir <dir>] "
                 "[--writedir <dir>] [--seconds <n>] [--clients <n>] [--seed <n>] [--clock <ms>] "
                 "[--host-clock <ms>] [--realtime] "
                 "[--client] [--client-module <file>] [--input <file>] "
                 "[--sweep <kind> [--sweep-all] [--sweep-from <n>] [--sweep-count <n>] "
                 "[--sweep-frames <n>] [--sweep-live] [--sweep-case <label>]...] "
                 "[+command args]...\n"
                 "  --realtime without --seconds runs until quit; standard input is the console,\n"
                 "  with --client too\n",
                 self);
}

bool numberArg(int argc, char** argv, int& i, int lo, int hi, int& out)
{
    if (i + 1 >= argc)
        return false;
    char* end = nullptr;
    long v = std::strtol(argv[i + 1], &end, 10);
    if (!*argv[i + 1] || *end || v < lo || v > hi)
        return false;
    out = (int)v;
    i++;
    return true;
}

// a clock's start, held to where the clocks start afresh, with a line saying so
bool clockArg(int argc, char** argv, int& i, int& out)
{
    std::string note;
    if (i + 1 >= argc || !HostClockStartArg(argv[i + 1], argv[i], out, note))
        return false;
    if (!note.empty())
        std::printf("halvern-host: %s\n", note.c_str());
    i++;
    return true;
}

void connectTestClients(HostServer& server, int count, std::vector<TestClient>& clients)
{
    for (int i = 0; i < count; i++)
    {
        std::string refusal;
        std::string name = "Tester" + std::to_string(i + 1);
        // a client may put anything in "ip"; the host replaces it with the peer address
        std::string userinfo = "\\name\\" + name + "\\rate\\25000\\snaps\\20\\ip\\127.0.0.1";
        int n = server.connectClient(userinfo, false, refusal);
        if (n < 0)
        {
            std::printf("halvern-host: %s was refused: %s\n", name.c_str(), refusal.c_str());
            continue;
        }
        server.beginClient(n);
        TestClient tc{n, i % 2};
        server.clientCommand(n, tc.team == 0 ? "team r" : "team b");
        clients.push_back(tc);
        std::printf("halvern-host: %s connected as client %d (team %s)\n", name.c_str(), n,
                    tc.team == 0 ? "r" : "b");
    }
}

// walk forward and turn a quarter every two seconds, jump now and then
void driveTestClients(HostServer& server, const std::vector<TestClient>& clients)
{
    for (const TestClient& tc : clients)
    {
        if (server.client(tc.clientNum).state != HOST_CLIENT_ACTIVE)
            continue;
        usercmd_t cmd = {};
        int t = HostClockAdd(server.levelTime(), server.frameMsec());
        cmd.serverTime = t;
        t = HostClockSince(t, server.clockStart()); // the run's own time for the moves
        float yaw = (float)((t / 2000 + tc.clientNum) % 4) * 90.0f + (tc.team ? 180.0f : 0.0f);
        cmd.angles[1] = ANGLE2SHORT(yaw);
        cmd.forwardmove = 127;
        cmd.upmove = (t / 1000) % 7 == 0 ? 127 : 0;
        server.clientThink(tc.clientNum, cmd);
    }
}
// the operator's console on standard input, read between frames, with or without a local
// client (one console serves both, as a listen server's does)
struct ConsoleFeed
{
    HostConsoleInput input{0};
    bool wanted = false;
    bool endSaid = false;
};

void feedConsole(HostServer& server, ConsoleFeed& feed)
{
    if (!feed.wanted)
        return;
    for (const std::string& line : feed.input.poll())
        server.appendCommand(line);
    if (int dropped = feed.input.takeDroppedLines())
        std::printf("halvern-host: %d console line(s) longer than %d characters dropped\n", dropped,
                    (int)HostConsoleInput::kMaxLine);
    if (feed.input.ended() && !feed.endSaid)
    {
        feed.endSaid = true;
        std::printf("halvern-host: standard input ended; the server runs on without a console "
                    "(SIGINT or SIGTERM quits)\n");
        std::fflush(stdout);
    }
}

// the host's test clients and the console, served before each frame of the local player
struct TestClientsDrive
{
    HostServer* server;
    const std::vector<TestClient>* clients;
    ConsoleFeed* console;
};

void driveBeforeClientFrame(void* ctx)
{
    auto* drive = static_cast<TestClientsDrive*>(ctx);
    feedConsole(*drive->server, *drive->console);
    driveTestClients(*drive->server, *drive->clients);
}

// a sweep of extreme values beside the local player: its cases start once he is in play
struct ClientSweep
{
    TestClientsDrive drive;
    HostSweep* sweep;
    bool failed;
};

void sweepBeforeClientFrame(void* ctx)
{
    auto* run = static_cast<ClientSweep*>(ctx);
    driveBeforeClientFrame(&run->drive);
    run->sweep->beforeFrame();
}

void sweepWithLoop(void* ctx, HostLoopback* loop)
{
    auto* run = static_cast<ClientSweep*>(ctx);
    run->sweep->setLoop(loop);
    std::string error;
    if (loop && !run->sweep->setUp(*run->drive.server, true, error))
    {
        std::fprintf(stderr, "halvern-host: %s\n", error.c_str());
        run->failed = true;
    }
}

bool sweepGoesOn(void* ctx)
{
    auto* run = static_cast<ClientSweep*>(ctx);
    return !run->failed && !run->sweep->done();
}

} // namespace

int main(int argc, char** argv)
{
    std::string module = HALVERN_MODULE_PATH;
    std::string baseDir = HALVERN_DATA_DIR;
    std::string gameDir;
    std::string writeDir = HALVERN_HOME_DIR;
    int seconds = 30;
    bool secondsGiven = false;
    int numClients = 0;
    int seed = 0x1234;
    int clockStart = 0;
    int hostClockStart = 0;
    bool hostClockGiven = false;
    bool realtime = false;
    bool withClient = false;
    std::string clientModule = CESTRA_MODULE_PATH;
    std::string inputScript;
    HostSweepSetup sweepSetup;
    int i = 1;
    for (; i < argc && argv[i][0] != '+'; i++)
    {
        std::string a = argv[i];
        bool ok = true;
        if (a == "--module" && i + 1 < argc)
            module = argv[++i];
        else if (a == "--basedir" && i + 1 < argc)
            baseDir = argv[++i];
        else if (a == "--gamedir" && i + 1 < argc)
            gameDir = argv[++i];
        else if (a == "--writedir" && i + 1 < argc)
            writeDir = argv[++i];
        else if (a == "--seconds")
            ok = secondsGiven = numberArg(argc, argv, i, 1, 86400, seconds);
        else if (a == "--clients")
            ok = numberArg(argc, argv, i, 0, MAX_CLIENTS, numClients);
        else if (a == "--seed")
            ok = numberArg(argc, argv, i, -2147483647, 2147483647, seed);
        else if (a == "--clock")
            ok = clockArg(argc, argv, i, clockStart);
        else if (a == "--host-clock")
            ok = hostClockGiven = clockArg(argc, argv, i, hostClockStart);
        else if (a == "--realtime")
            realtime = true;
        else if (a == "--client")
            withClient = true;
        else if (a == "--client-module" && i + 1 < argc)
            clientModule = argv[++i];
        else if (a == "--input" && i + 1 < argc)
            inputScript = argv[++i];
        else if (a == "--sweep" && i + 1 < argc)
            sweepSetup.kind = argv[++i];
        else if (a == "--sweep-all")
            sweepSetup.all = true;
        else if (a == "--sweep-live")
            sweepSetup.liveOnly = true;
        else if (a == "--sweep-case" && i + 1 < argc)
            sweepSetup.only.push_back(argv[++i]);
        else if (a == "--sweep-from")
            ok = numberArg(argc, argv, i, 0, INT_MAX, sweepSetup.from);
        else if (a == "--sweep-count")
            ok = numberArg(argc, argv, i, 0, INT_MAX, sweepSetup.count);
        else if (a == "--sweep-frames")
            ok = numberArg(argc, argv, i, 1, 100000, sweepSetup.caseFrames);
        else
            ok = false;
        if (!ok)
        {
            usage(argv[0]);
            return 2;
        }
    }

    HostClientRun clientRun;
    if (!inputScript.empty())
    {
        std::string text, error;
        if (!HostReadRegularFile(inputScript, text, error, 1u << 24) ||
            !HostParseInputScript(inputScript, text, clientRun.steps, error))
        {
            std::fprintf(stderr, "halvern-host: %s\n", error.c_str());
            return 2;
        }
    }

    ConsoleOutput output;
    const std::string consoleLog = writeDir + "/" + kConsoleLogFile;
    makeFolders(writeDir);
    bool consoleLogged = output.view.openLog(consoleLog);
    HostServer server;
    server.setOutput(printPlain, &output);
    output.server = &server;
    server.setLogOutput(summariseLog, &output);
    output.summary.setWinnerReader(mapWinner, &server);
    server.setRoots(baseDir, gameDir, writeDir);
    // the system's country database (Debian's geoip-database), read as a pack would give it
    server.files().addSystemFile("GeoIP.dat", HALVERN_GEOIP_FILE);
    // none of the official maps is here: an official server would leave every map it is
    // given for one that is not (the command line may still set it)
    server.cvars().set("sv_official", "0", HOST_SET_COMMAND_LINE);
    server.setRandomSeed(seed);
    server.setClockStart(clockStart);
    if (hostClockGiven)
        server.setHostClockStart(hostClockStart);
    server.setBroadcastEcho(true);
    HostInstallQuitSignals();
    if (!server.loadModule(module))
        return 1;
    std::printf("halvern-host: server module %s\n", module.c_str());
    if (consoleLogged)
        std::printf("halvern-host: the whole console, with the user info and session records "
                    "not shown here, goes to %s\n",
                    consoleLog.c_str());
    else
        std::printf("halvern-host: cannot write %s; the user info and session records are not "
                    "shown\n",
                    consoleLog.c_str());
    server.startUp(argc - i, argv + i);
    server.executeBuffer();
    if (!server.levelRunning())
    {
        std::fprintf(stderr, "halvern-host: no level is running (give +map <name>; maps are "
                             "read from <basedir>/maps/<name>.map)\n");
        return 1;
    }

    std::vector<TestClient> clients;
    connectTestClients(server, numClients, clients);
    ConsoleFeed console;
    console.wanted = realtime || HostConsoleInput::wanted(0);
    bool sweeping = !sweepSetup.kind.empty();
    HostSweep sweep(sweepSetup);
    if (sweeping && !withClient)
    {
        std::string error;
        if (!sweep.setUp(server, false, error))
        {
            std::fprintf(stderr, "halvern-host: %s\n", error.c_str());
            return 2;
        }
    }
    bool clientFailed = false;
    if (withClient)
    {
        ClientSweep run{{&server, &clients, &console}, &sweep, false};
        clientRun.module = clientModule;
        clientRun.baseDir = baseDir;
        clientRun.gameDir = gameDir;
        clientRun.writeDir = writeDir;
        clientRun.seconds = seconds;
        clientRun.scriptName = inputScript;
        clientRun.beforeFrame = driveBeforeClientFrame;
        clientRun.ctx = &run.drive;
        clientRun.print = printClient;
        clientRun.printCtx = &output;
        // the menus over the game, from the menu module a host loads beside the client
        std::unique_ptr<HostInGameMenus> menus = HostMenuInPlay(UI_MODULE_PATH);
        clientRun.menus = menus.get();
        if (sweeping)
        {
            clientRun.beforeFrame = sweepBeforeClientFrame;
            clientRun.ctx = &run;
            clientRun.filter = sweep.filter();
            clientRun.withLoop = sweepWithLoop;
            clientRun.keepGoing = sweepGoesOn;
        }
        clientFailed = !HostRunLocalClient(server, clientRun) || run.failed;
        std::fputs(output.terminal.clientRest().c_str(), stdout);
        sweep.finish();
    }
    bool endless = !withClient && realtime && !secondsGiven && !sweeping;
    int frames = withClient ? 0
                 : sweeping ? sweep.framesNeeded()
                            : seconds * 1000 / server.frameMsec();
    int run = 0;
    for (; (endless || run < frames) && !server.quitRequested(); run++)
    {
        auto frameStart = std::chrono::steady_clock::now();
        if (HostQuitSignal())
        {
            std::printf("halvern-host: signal %d, quitting\n", HostQuitSignal());
            break;
        }
        feedConsole(server, console);
        driveTestClients(server, clients);
        if (sweeping)
            sweep.beforeFrame();
        server.runFrame();
        // a sweep's next case starts a new level when a value kept this one from starting
        if (!server.levelRunning() && !sweeping)
            break;
        if (realtime)
            std::this_thread::sleep_until(frameStart +
                                          std::chrono::milliseconds(server.frameMsec()));
    }
    if (sweeping && !withClient)
        sweep.finish();
    bool failed = !server.levelError().empty() && !sweeping;
    for (const TestClient& tc : clients)
        server.disconnectClient(tc.clientNum);
    server.shutdownLevel();
    server.saveSettings();

    // the server log was shown on the console line by line as it was written
    int calls = 0;
    for (const auto& entry : server.callCounts())
        calls += entry.second;
    if (withClient)
        std::printf("halvern-host: %s, level time %d ms, %d module calls answered\n",
                    server.mapName().c_str(), server.levelTime(), calls);
    else
        std::printf("halvern-host: ran %d frames on %s, level time %d ms, %d module calls "
                    "answered\n",
                    run, server.mapName().c_str(), server.levelTime(), calls);
    if (failed)
        std::printf("halvern-host: the level ended with an error: %s\n",
                    server.levelError().c_str());
    std::fputs(output.view.finish().c_str(), stdout);
    // a level ended by an error is the run's fault too
    std::vector<std::string> faults = server.faults();
    if (failed)
        faults.push_back("the level ended with an error: " + server.levelError());
    std::fputs(output.summary.report(faults).c_str(), stdout);
    if (!server.cvars().integer("dedicated") && server.cvars().string("g_log").empty())
        std::printf("(a server that is not dedicated writes its kills and rounds only to its "
                    "server log, and g_log named none)\n");
    return failed || clientFailed || !server.faults().empty() ? 1 : 0;
}
