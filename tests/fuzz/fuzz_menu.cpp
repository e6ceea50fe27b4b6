#include "fuzz_menu.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>

#include "ui_syscalls.h"

extern "C" void dllEntry(uiSyscall_t syscallptr);
void _UI_Init(void);

namespace fuzzMenu
{
namespace
{
void quiet(void*, const std::string&) {}

std::string& writeDir()
{
    static std::string dir;
    return dir;
}

void removeWriteDir()
{
    if (!writeDir().empty())
        (void)!std::system(("rm -rf '" + writeDir() + "'").c_str());
}
} // namespace

HostMenu& host()
{
    static HostMenu* menu = nullptr;
    if (!menu)
    {
        char pattern[] = "/tmp/kvr_fuzzui_XXXXXX";
        const char* dir = mkdtemp(pattern);
        if (!dir)
        {
            perror("mkdtemp");
            abort();
        }
        writeDir() = dir;
        atexit(removeWriteDir);
        menu = new HostMenu;
        menu->setOutput(quiet, nullptr);
        menu->setRoots(KVR_DATA_DIR, "", writeDir());
        // The module gets its system call entry before _UI_Init runs, since its start-up code
        // calls the host through it.
        dllEntry((uiSyscall_t)HostMenu::systemCall);
        if (!menu->runGuarded([] { _UI_Init(); }))
        {
            fprintf(stderr, "fuzz: the menu module did not start\n");
            abort();
        }
    }
    return *menu;
}

void writeFile(const std::string& path, const uint8_t* data, size_t size)
{
    host();
    std::string full = writeDir() + "/" + path;
    // Makes each missing folder in turn: for "a/b/c.txt" first a, then a/b. Results of mkdir are
    // ignored because a folder may exist already; a real failure shows up in fopen.
    for (size_t slash = full.find('/', writeDir().size() + 1); slash != std::string::npos;
         slash = full.find('/', slash + 1))
        mkdir(full.substr(0, slash).c_str(), 0700);
    FILE* fp = fopen(full.c_str(), "wb");
    if (!fp || (size && fwrite(data, 1, size, fp) != size))
    {
        perror(full.c_str());
        abort();
    }
    fclose(fp);
}
} // namespace fuzzMenu
