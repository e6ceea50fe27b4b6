// Stand-ins for the server bots and the bot-library bridge until that
// subsystem lands.
#include "g_bot_nodes.h"
#include "g_local.h"

int vkrNumBots;
