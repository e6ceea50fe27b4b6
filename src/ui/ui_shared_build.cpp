// Which module this copy of the menu framework was compiled into.
#include "ui_shared_build.h"

const char* UI_SharedBuildModule(void)
{
#if defined(BUILD_CLIENT)
    return "client";
#elif defined(BUILD_MENU)
    return "menu";
#else
#error "the menu framework is compiled into the client or the menu module"
#endif
}
