// Headless stand-in host for the menu module: starts the module, opens the main menu, runs
// a few frames and writes each screen size's 2D layer as a PNG.
//
//   ui-host [--module <file>] [--basedir <dir>] [--writedir <dir>] [--out <dir>]
//           [--size <width>x<height>]...
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "host_menu.h"

#ifndef UI_MODULE_PATH
#define UI_MODULE_PATH ""
#endif
#ifndef UI_DATA_DIR
#define UI_DATA_DIR "data"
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
                 "[--out <dir>] [--size <width>x<height>]...\n",
                 self);
}

bool parseSize(const char* text, ScreenSize& size)
{
    return std::sscanf(text, "%dx%d", &size.width, &size.height) == 2 && size.width > 0 &&
           size.height > 0 && size.width <= 8192 && size.height <= 8192;
}

// one module run at one screen size; false when the module could not start
bool renderMainMenu(const std::string& module, const std::string& baseDir,
                    const std::string& writeDir, const std::string& outDir, ScreenSize size)
{
    HostMenu host;
    host.setOutput(printConsole, nullptr);
    host.setRoots(baseDir, "", writeDir);
    host.setVideoSize(size.width, size.height);
    host.renderer().setRealFonts(true);
    if (!host.loadModule(module))
        return false;
    host.callModule(UI_INIT);
    if (!host.lastError().empty())
        return false;
    host.callModule(UI_SET_ACTIVE_MENU, UIMENU_MAIN);
    host.callModule(UI_MOUSE_EVENT, 640, 300); // the cursor over the menu
    for (int time = 16; time <= 160; time += 16)
    {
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
} // namespace

int main(int argc, char** argv)
{
    std::string module = UI_MODULE_PATH, baseDir = UI_DATA_DIR, writeDir = UI_HOME_DIR;
    std::string outDir = UI_HOME_DIR;
    std::vector<ScreenSize> sizes;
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
    if (sizes.empty())
        sizes = {{1920, 1080}, {1440, 1080}};
    mkdir(writeDir.c_str(), 0755);
    mkdir(outDir.c_str(), 0755);
    for (ScreenSize size : sizes)
    {
        if (!renderMainMenu(module, baseDir, writeDir, outDir, size))
            return 1;
    }
    return 0;
}
