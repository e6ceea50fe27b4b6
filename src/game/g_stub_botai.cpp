// Stand-in for the built-in bot AI until it lands.
#include "g_local.h"

void BotCalculateMg42Spots(void) {}
