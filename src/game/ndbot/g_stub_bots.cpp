// Stand-ins for the server bots and the bot-library bridge until that
// subsystem lands.
#include "g_bot_nodes.h"
#include "g_local.h"

int vkrNumBots;

int BotAIStartFrame(int time)
{
    (void)time;
    return 0;
}

int BotAISetup(int restart)
{
    (void)restart;
    return 0;
}

int BotAIShutdown(int restart)
{
    (void)restart;
    return 0;
}

void BotAIThinkFrame(int time)
{
    (void)time;
}

