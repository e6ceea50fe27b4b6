// Headless stand-in host for the menu module: starts the module, opens the main menu, runs
// a few frames and writes each screen size's picture as a PNG (into the write folder, or the
// folder --out names); with --input it plays an input script instead (mouse, keys, clicks)
// and writes the pictures the script asks for.
// With --lan-server <map> a stand-in game server runs that map on the local network the
// menus search (its own settings in <writedir>/lan-server), with three described servers
// beside it, so the server browser has rows to sort.
//
//   ui-host [--module <file>] [--basedir <dir>] [--writedir <dir>] [--out <dir>]
//           [--size <width>x<height>]... [--input <file>]
//           [--lan-server <map>] [--server-module <file>] [--clock <ms>]
// --clock starts the clock the menus see (and the stand-in server's clocks) there, default 0,
// at most at 1879048192 (0x70000000), where the server starts its level afresh with its clocks
// back at 0 before they could wrap; no script is long enough to bring the menus' clock on
// from there to the wrap.
//   ui-host --sweep cvars [--sweep-all] [--sweep-from <n>]: every cvar the menu module
// registers set in turn to extreme values over a few frames of the main menu, each case
// announced first ("sweep case N/M: cvar NAME = VALUE"); scripts/extremes runs it.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "host_input_script.h"
#include "host_menu.h"
#include "host_menu_run.h"
#include "host_menu_settings.h"
#include "host_extremes.h"
#include "host_services.h"

#ifndef UI_MODULE_PATH
#define UI_MODULE_PATH ""
#endif
#ifndef UI_DATA_DIR
#define UI_DATA_DIR "data"
#endif
#ifndef HALVERN_MODULE_PATH
#define HALVERN_MODULE_PATH ""
#endif
#ifndef UI_HOME_DIR
#define UI_HOME_DIR "ui-home"
#endif

namespace
{
void printConsole(void*, const std::string& text)
{
    std::fputs(text.c_str(), stdout);
    std::fflush(stdout);
}

struct ScreenSize
{
    int width;
    int height;
};

void usage(const char* self)
{
    std::fprintf(stderr,
                 "usage: %s [--module <file>] [--basedir <dir>] [--writedir <dir>] "
                 "[--out <dir>] [--size <width>x<height>]... [--input <file>] "
                 "[--lan-server <map>] [--server-module <file>] [--clock <ms>] "
                 "[--sweep cvars [--sweep-all] [--sweep-from <n>]]\n",
                 self);
}

// a whole number of the int range
bool parseInt(const char* text, int& out)
{
    char* end = nullptr;
    errno = 0;
    long long v = std::strtoll(text, &end, 10);
    if (!*text || *end || errno || v < INT_MIN || v > INT_MAX)
        return false;
    out = (int)v;
    return true;
}

bool parseSize(const char* text, ScreenSize& size)
{
    return std::sscanf(text, "%dx%d", &size.width, &size.height) == 2 && size.width > 0 &&
           size.height > 0 && size.width <= 8192 && size.height <= 8192;
}

// one module run at one screen size; false when the module could not start
bool renderMainMenu(const std::string& module, const std::string& baseDir,
                    const std::string& writeDir, const std::string& outDir, ScreenSize size,
                    int clockStart)
{
    HostMenu host;
    host.setOutput(printConsole, nullptr);
    host.setRoots(baseDir, "", writeDir);
    host.setVideoSize(size.width, size.height);
    host.setMilliseconds(clockStart);
    host.renderer().setRealFonts(true);
    HostMenuEngineDefaults(host);
    HostMenuLoadSettings(host);
    if (!host.loadModule(module))
        return false;
    host.callModule(UI_INIT);
    if (!host.lastError().empty())
        return false;
    host.callModule(UI_SET_ACTIVE_MENU, UIMENU_MAIN);
    host.callModule(UI_MOUSE_EVENT, 640, 300); // the cursor over the menu
    for (int at = 16; at <= 160; at += 16)
    {
        int time = HostClockAdd(clockStart, at);
        host.setMilliseconds(time);
        host.renderer().beginFrame();
        host.callModule(UI_REFRESH, time);
    }
    std::string path = outDir + "/menu-main-" + std::to_string(size.width) + "x" +
                       std::to_string(size.height) + ".png";
    if (!host.renderer().writeFrame2DPng(path))
    {
        std::fprintf(stderr, "could not write %s\n", path.c_str());
        return false;
    }
    std::printf("wrote %s\n", path.c_str());
    return true;
}
struct CvarCase
{
    std::string name;
    std::string value;
};

// the module's cvars in turn at each extreme value, a few frames each, then put back
bool sweepCvars(const std::string& module, const std::string& baseDir, const std::string& writeDir,
                bool all, int from, int clockStart)
{
    HostMenu host;
    host.setOutput(printConsole, nullptr);
    host.setRoots(baseDir, "", writeDir);
    host.setVideoSize(1280, 960);
    host.setMilliseconds(clockStart);
    HostMenuEngineDefaults(host);
    if (!host.loadModule(module))
        return false;
    host.callModule(UI_INIT);
    if (!host.lastError().empty())
        return false;
    host.callModule(UI_SET_ACTIVE_MENU, UIMENU_MAIN);
    std::vector<CvarCase> cases;
    for (const HostCvar* var : host.cvars().sorted())
        if (var->moduleRegistered && !(var->flags & (HOST_CVAR_ROM | HOST_CVAR_PROTECTED)))
            for (const std::string& value : HostExtremeTexts(all))
                cases.push_back({var->name, value});
    std::printf("sweep cvars: %d cases\n", (int)cases.size());
    const int kCaseFrames = 4;
    int at = 0;
    for (int n = from; n < (int)cases.size(); n++)
    {
        const CvarCase& c = cases[(size_t)n];
        std::printf("sweep case %d/%d: cvar %s = %s\n", n, (int)cases.size(), c.name.c_str(),
                    c.value.c_str());
        std::fflush(stdout);
        std::string old = host.cvars().string(c.name);
        host.cvars().set(c.name, c.value, HOST_SET_MODULE);
        for (int f = 0; f < kCaseFrames; f++)
        {
            at += 16;
            int time = HostClockAdd(clockStart, at);
            host.setMilliseconds(time);
            host.renderer().beginFrame();
            host.callModule(UI_REFRESH, time);
        }
        host.cvars().set(c.name, old, HOST_SET_MODULE);
    }
    std::printf("sweep cvars: done\n");
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    std::string module = UI_MODULE_PATH, baseDir = UI_DATA_DIR, writeDir = UI_HOME_DIR;
    std::string outDir; // the write folder unless --out names another
    std::vector<ScreenSize> sizes;
    std::string input, lanMap, serverModule = HALVERN_MODULE_PATH;
    int clockStart = 0;
    std::string sweepKind;
    bool sweepAll = false;
    int sweepFrom = 0;
    for (int i = 1; i < argc; i++)
    {
        bool hasValue = i + 1 < argc;
        if (!strcmp(argv[i], "--module") && hasValue)
            module = argv[++i];
        else if (!strcmp(argv[i], "--basedir") && hasValue)
            baseDir = argv[++i];
        else if (!strcmp(argv[i], "--writedir") && hasValue)
            writeDir = argv[++i];
        else if (!strcmp(argv[i], "--out") && hasValue)
            outDir = argv[++i];
        else if (!strcmp(argv[i], "--input") && hasValue)
            input = argv[++i];
        else if (!strcmp(argv[i], "--lan-server") && hasValue)
            lanMap = argv[++i];
        else if (!strcmp(argv[i], "--server-module") && hasValue)
            serverModule = argv[++i];
        else if (!strcmp(argv[i], "--sweep") && hasValue)
            sweepKind = argv[++i];
        else if (!strcmp(argv[i], "--sweep-all"))
            sweepAll = true;
        else if (!strcmp(argv[i], "--sweep-from") && hasValue)
        {
            if (!parseInt(argv[++i], sweepFrom) || sweepFrom < 0)
            {
                usage(argv[0]);
                return 2;
            }
        }
        else if (!strcmp(argv[i], "--clock") && hasValue)
        {
            std::string note;
            if (!HostClockStartArg(argv[i + 1], argv[i], clockStart, note))
            {
                usage(argv[0]);
                return 2;
            }
            if (!note.empty())
                std::printf("ui-host: %s\n", note.c_str());
            i++;
        }
        else if (!strcmp(argv[i], "--size") && hasValue)
        {
            ScreenSize size;
            if (!parseSize(argv[++i], size))
            {
                usage(argv[0]);
                return 2;
            }
            sizes.push_back(size);
        }
        else
        {
            usage(argv[0]);
            return 2;
        }
    }
    if (outDir.empty())
        outDir = writeDir;
    std::vector<HostInputStep> steps;
    if (!input.empty())
    {
        std::string text, error;
        if (!HostReadRegularFile(input, text, error, 1u << 24) ||
            !HostParseInputScript(input, text, steps, error))
        {
            std::fprintf(stderr, "ui-host: %s\n", error.c_str());
            return 2;
        }
    }
    if (sizes.empty())
        sizes = input.empty() ? std::vector<ScreenSize>{{1920, 1080}, {1440, 1080}}
                              : std::vector<ScreenSize>{{1280, 960}};
    mkdir(writeDir.c_str(), 0755);
    mkdir(outDir.c_str(), 0755);
    if (!sweepKind.empty())
    {
        if (sweepKind != "cvars")
        {
            std::fprintf(stderr, "ui-host: the menu host sweeps only \"cvars\"\n");
            return 2;
        }
        return sweepCvars(module, baseDir, writeDir, sweepAll, sweepFrom, clockStart) ? 0 : 1;
    }
    if (!input.empty())
    {
        for (ScreenSize size : sizes)
        {
            HostMenuRunSetup setup;
            setup.module = module;
            setup.baseDir = baseDir;
            setup.writeDir = writeDir;
            setup.outDir = outDir;
            setup.width = size.width;
            setup.height = size.height;
            setup.steps = steps;
            setup.clockStart = clockStart;
            setup.server.clockStart = clockStart;
            setup.withServer = !lanMap.empty();
            setup.server.module = serverModule;
            setup.server.baseDir = baseDir;
            setup.server.writeDir = writeDir + "/lan-server";
            setup.server.map = lanMap;
            setup.server.hostName = HostLanServerName(lanMap);
            setup.server.players = {"Ash", "Birch", "Cedar"};
            if (setup.withServer)
                setup.describedServers = HostDescribedLanServers();
            if (setup.withServer)
                mkdir(setup.server.writeDir.c_str(), 0755);
            HostMenuRunResult result;
            std::string error;
            if (!HostRunMenuScript(setup, result, error))
            {
                std::fprintf(stderr, "ui-host: %s\n", error.c_str());
                return 1;
            }
        }
        return 0;
    }
    for (ScreenSize size : sizes)
    {
        if (!renderMainMenu(module, baseDir, writeDir, outDir, size, clockStart))
            return 1;
    }
    return 0;
}
