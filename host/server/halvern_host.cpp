// Headless stand-in host: runs the server module as a dedicated server on a map for a fixed
// span of game time (faster than real time unless --realtime) with scripted test clients
// that connect, join the two teams and walk about, and prints the server's console and log.
// With --realtime, or when standard input is a terminal or a pipe, lines typed there run as
// console commands between frames; --realtime without --seconds runs until "quit", SIGINT or
// SIGTERM. The saved settings (ndconfig.cfg) and server.cfg of the write folder run at start.
// With --client it also runs the client module for a local player through loopback: the
// player walks and turns, and a few frames' 2D layers (PNG) and the client's host calls
// (client-calls.log) are written to the write folder.
//
//   halvern-host [--module <file>] [--basedir <dir>] [--gamedir <dir>] [--writedir <dir>]
//                [--seconds <n>] [--clients <n>] [--seed <n>] [--realtime]
//                [--client] [--client-module <file>] [+command args]...
//   e.g. halvern-host +set g_log server.log +map kv_depot
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

#include "host_client_game.h"
#include "host_client_calls.h"
#include "host_console_input.h"
#include "host_loopback.h"
#include "host_server.h"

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

namespace
{
// console text without colour codes ("^1" and the like)
void printPlain(void*, const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); i++)
    {
        if (text[i] == '^' && i + 1 < text.size() && text[i + 1] != '^' &&
            (unsigned char)text[i + 1] > ' ')
        {
            i++;
            continue;
        }
        out += text[i];
    }
    std::fputs(out.c_str(), stdout);
    std::fflush(stdout);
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
                 "[--writedir <dir>] [--seconds <n>] [--clients <n>] [--seed <n>] [--realtime] "
                 "[--client] [--client-module <file>] [+command args]...\n"
                 "  --realtime without --seconds runs until quit; standard input is the console\n",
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
        int t = server.levelTime() + server.frameMsec();
        cmd.serverTime = t;
        float yaw = (float)((t / 2000 + tc.clientNum) % 4) * 90.0f + (tc.team ? 180.0f : 0.0f);
        cmd.angles[1] = ANGLE2SHORT(yaw);
        cmd.forwardmove = 127;
        cmd.upmove = (t / 1000) % 7 == 0 ? 127 : 0;
        server.clientThink(tc.clientNum, cmd);
    }
}
const int kClientFrameMsec = 16;

std::string callName(int number)
{
    const cgSyscallInfo_t* info = CG_SyscallInfo(number);
    return info ? info->name : "call " + std::to_string(number);
}

// the client's calls since `from`, one line each, control characters removed
void writeCallLog(FILE* out, const HostClientGame& client, size_t from, const std::string& title)
{
    std::fprintf(out, "---- %s\n", title.c_str());
    const auto& log = client.callLog();
    for (size_t i = from; i < log.size(); i++)
    {
        std::string text;
        for (unsigned char c : log[i].text)
            if (c >= 32 && c != 127)
                text += (char)c;
        std::fprintf(out, "%s%s%s\n", callName(log[i].number).c_str(), text.empty() ? "" : " ",
                     text.c_str());
    }
}

// The local player: walks forward, turning a quarter every three seconds.
usercmd_t localPlayerInput(int time)
{
    usercmd_t cmd = {};
    cmd.forwardmove = 127;
    cmd.angles[1] = ANGLE2SHORT((float)((time / 3000) % 4) * 90.0f);
    return cmd;
}

// Runs the local player through loopback for the given span; false when the client failed.
bool runLocalClient(HostServer& server, const std::string& module, const std::string& baseDir,
                    const std::string& gameDir, const std::string& writeDir, int seconds,
                    const std::vector<TestClient>& others)
{
    HostClientGame client;
    client.setOutput(printPlain, nullptr);
    client.setRoots(baseDir, gameDir, writeDir);
    if (!client.loadModule(module))
        return false;
    std::printf("halvern-host: client module %s\n", module.c_str());
    HostLoopback loop(server, client);
    std::string error;
    if (!loop.connect("\\name\\LocalPlayer\\rate\\25000\\snaps\\20", error))
    {
        std::fprintf(stderr, "halvern-host: %s\n", error.c_str());
        return false;
    }
    server.clientCommand(loop.clientNum(), "team r");

    // the write folder is made on demand by the host's files; the pictures need it now
    mkdir(writeDir.c_str(), 0755);
    std::string logPath = writeDir + "/client-calls.log";
    FILE* log = std::fopen(logPath.c_str(), "w");
    if (log)
        writeCallLog(log, client, 0, "start-up");
    int frames = seconds * 1000 / kClientFrameMsec;
    int shots = 0;
    bool ok = true;
    for (int i = 0; i < frames && ok && server.levelRunning(); i++)
    {
        driveTestClients(server, others);
        size_t from = client.callLog().size();
        ok = loop.frame(kClientFrameMsec, localPlayerInput(loop.time()));
        // a picture and the calls of one frame in every 250 (4 s), and of the last
        if (i % 250 == 125 || i == frames - 1)
        {
            char name[64], caption[128];
            std::snprintf(name, sizeof(name), "/client-frame-%04d.png", i);
            // the host's own caption: frame and eye position
            if (!client.lerpOrigins().empty())
            {
                const auto& eye = client.lerpOrigins().back();
                std::snprintf(caption, sizeof(caption), "FRAME %d  EYE %.0f %.0f %.0f", i, eye[0],
                              eye[1], eye[2]);
                client.renderer().setColor(nullptr);
                client.renderer().drawText(8, 8, 14, caption);
            }
            if (client.renderer().writeFrame2DPng(writeDir + name))
                shots++;
            if (log)
            {
                writeCallLog(log, client, from, "frame " + std::to_string(i));
                for (const HostRenderCall& call : client.renderer().frameCalls())
                    std::fprintf(log, "  renderer: %s\n", client.renderer().callLine(call).c_str());
            }
        }
        if (client.callLog().size() > 200000)
            client.clearCallLog();
    }
    if (log)
        std::fclose(log);
    if (!client.errorText().empty())
        std::printf("halvern-host: the client ended with an error: %s\n",
                    client.errorText().c_str());
    std::printf("halvern-host: client drew %d frames, wrote %d pictures and %s\n",
                client.callCount(CG_SETUSERCMDVALUE), shots, logPath.c_str());
    client.shutdown();
    server.disconnectClient(loop.clientNum());
    return ok && client.faults().empty();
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
    int numClients = 4;
    int seed = 0x1234;
    bool realtime = false;
    bool withClient = false;
    std::string clientModule = CESTRA_MODULE_PATH;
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
        else if (a == "--realtime")
            realtime = true;
        else if (a == "--client")
            withClient = true;
        else if (a == "--client-module" && i + 1 < argc)
            clientModule = argv[++i];
        else
            ok = false;
        if (!ok)
        {
            usage(argv[0]);
            return 2;
        }
    }

    HostServer server;
    server.setOutput(printPlain, nullptr);
    server.setRoots(baseDir, gameDir, writeDir);
    server.setRandomSeed(seed);
    HostInstallQuitSignals();
    if (!server.loadModule(module))
        return 1;
    std::printf("halvern-host: server module %s\n", module.c_str());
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
    bool clientFailed = false;
    if (withClient)
        clientFailed =
            !runLocalClient(server, clientModule, baseDir, gameDir, writeDir, seconds, clients);
    bool endless = !withClient && realtime && !secondsGiven;
    int frames = withClient ? 0 : seconds * 1000 / server.frameMsec();
    HostConsoleInput console(0);
    bool withConsole = !withClient && (realtime || HostConsoleInput::wanted(0));
    int run = 0;
    for (; (endless || run < frames) && !server.quitRequested(); run++)
    {
        auto frameStart = std::chrono::steady_clock::now();
        if (HostQuitSignal())
        {
            std::printf("halvern-host: signal %d, quitting\n", HostQuitSignal());
            break;
        }
        if (withConsole)
        {
            for (const std::string& line : console.poll())
                server.appendCommand(line);
            if (int dropped = console.takeDroppedLines())
                std::printf("halvern-host: %d console line(s) longer than %d characters "
                            "dropped\n",
                            dropped, (int)HostConsoleInput::kMaxLine);
        }
        driveTestClients(server, clients);
        server.runFrame();
        if (!server.levelRunning())
            break;
        if (realtime)
            std::this_thread::sleep_until(frameStart +
                                          std::chrono::milliseconds(server.frameMsec()));
    }
    bool failed = !server.levelError().empty();
    for (const TestClient& tc : clients)
        server.disconnectClient(tc.clientNum);
    server.shutdownLevel();
    server.saveSettings();

    std::string logName = server.cvars().string("g_log");
    std::string logText;
    if (!logName.empty() && server.files().readAll(logName, logText))
        std::printf("---- server log %s/%s ----\n%s", writeDir.c_str(), logName.c_str(),
                    logText.c_str());
    int calls = 0;
    std::string byCall;
    for (const auto& entry : server.callCounts())
    {
        const gameSyscallInfo_t* info = G_SyscallInfo(entry.first);
        byCall += std::string(byCall.empty() ? "" : ", ") + (info ? info->name : "?") + " " +
                  std::to_string(entry.second);
        calls += entry.second;
    }
    std::printf("halvern-host: ran %d frames on %s, level time %d ms, %d module calls answered, "
                "%d faults\n",
                run, server.mapName().c_str(), server.levelTime(), calls,
                (int)server.faults().size());
    if (!byCall.empty())
        std::printf("halvern-host: calls by number: %s\n", byCall.c_str());
    if (failed)
        std::printf("halvern-host: the level ended with an error: %s\n",
                    server.levelError().c_str());
    return failed || clientFailed || !server.faults().empty() ? 1 : 0;
}
