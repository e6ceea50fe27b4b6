// The bot library's two exported entry points.
#include "BotExports.h"

extern "C" __attribute__((visibility("default"))) unsigned int VKR2_VexabotBuild()
{
    return VEXABOT_BUILD_MARKER;
}

extern "C" __attribute__((visibility("default"))) int
ExportBotFunctionsFromDLL(Bot_EngineFuncs_t* funcs, int size)
{
    // no interface generation is offered until the library core is in
    (void)funcs;
    (void)size;
    return BOT_ERROR_BAD_INTERFACE;
}
