// Entry points the server module looks up after loading the bot library.
#pragma once

const unsigned int VEXABOT_BUILD_MARKER = 0x564B5200u;
const int BOT_ERROR_NONE = 0;
const int BOT_ERROR_BAD_INTERFACE = 4;

struct Bot_EngineFuncs_t;

extern "C" unsigned int VKR2_VexabotBuild();
extern "C" int ExportBotFunctionsFromDLL(Bot_EngineFuncs_t* funcs, int size);
