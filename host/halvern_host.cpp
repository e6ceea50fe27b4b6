// Headless stand-in host: loads the server module and runs a level for a while.
//   halvern-host [--module <file>] [--frames <n>]
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host_module.h"

#ifndef HALVERN_MODULE_PATH
#define HALVERN_MODULE_PATH ""
#endif

namespace
{
const int kFrameMsec = 50;

// Answers two of the module's calls, 0 (print) and 1 (error), and returns 0 for other numbers
// without reading their arguments. The text argument is read only once the number is known,
// because a variadic call does not say what it carries.
intptr_t hostSyscall(intptr_t num, ...)
{
    va_list ap;
    va_start(ap, num);
    intptr_t result = 0;
    if (num == 0) // print
    {
        const char* text = va_arg(ap, const char*);
        std::fputs(text ? text : "", stdout);
    }
    else if (num == 1) // error: fatal for the level
    {
        const char* text = va_arg(ap, const char*);
        std::fprintf(stderr, "server error: %s\n", text ? text : "");
        std::exit(1);
    }
    va_end(ap);
    return result;
}
} // namespace

int main(int argc, char** argv)
{
    std::string module = HALVERN_MODULE_PATH;
    int frames = 200;
    for (int i = 1; i < argc; i++)
    {
        // An option that is the last word has no value, so it fails the i + 1 test and ends in the
        // usage line with status 2.
        if (!std::strcmp(argv[i], "--module") && i + 1 < argc)
            module = argv[++i];
        else if (!std::strcmp(argv[i], "--frames") && i + 1 < argc)
            frames = std::atoi(argv[++i]);
        else
        {
            std::fprintf(stderr, "usage: %s [--module <file>] [--frames <n>]\n", argv[0]);
            return 2;
        }
    }

    HostModule server;
    if (!server.load(module, hostSyscall))
    {
        std::fprintf(stderr, "halvern-host: %s\n", server.error().c_str());
        return 1;
    }
    std::printf("halvern-host: loaded %s\n", module.c_str());
    int levelTime = 0;
    server.call(0, levelTime, 0, 0); // level start
    for (int frame = 0; frame < frames; frame++)
    {
        // The clock moves before the call, so the first frame runs at 50 ms, not at the 0 of the
        // level start; the default 200 frames end at 10000 ms.
        levelTime += kFrameMsec;
        server.call(8, levelTime); // level frame
    }
    server.call(1, 0); // shutdown
    std::printf("halvern-host: ran %d frames, level time %d ms\n", frames, levelTime);
    return 0;
}
