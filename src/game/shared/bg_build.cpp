// Which module this copy of the shared game code was compiled into.
#include "bg_build.h"

const char* BG_BuildModule(void)
{
#if defined(BUILD_SERVER)
    return "server";
#elif defined(BUILD_CLIENT)
    return "client";
#elif defined(BUILD_MENU)
    return "menu";
#else
#error "the shared game code is compiled with one module switch"
#endif
}
