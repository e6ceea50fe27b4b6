// The soak: a bot match run for a long span of game time as fast as the machine allows,
// with the process's resident memory read after a settling span and at the end. It
// passes when every bot stays in, the level keeps running, no line of the console or
// the server log names a fault and the memory grew by no more than the bound.
#pragma once

#include <string>
#include <vector>

#include "bot_match.h"

struct BotSoakSetup
{
    BotMatchSetup match;
    int settleSeconds = 60; // game time before the first memory reading
    int seconds = 3600;     // game time measured
    long growthBoundKiB = 16 * 1024;
    int reportEverySeconds = 0; // game time between progress lines on stdout; 0: none
};

struct BotSoakResult
{
    bool started = false;
    std::string startError;
    int slots = 0; // the player count the level admits
    BotMatchCount atStart;
    BotMatchCount atEnd;
    long startKiB = 0;
    long endKiB = 0;
    int frames = 0;         // measured frames run
    int gameMsec = 0;       // their game time
    double wallSeconds = 0; // their wall time
    bool levelStopped = false;
    BotMatchFaults console;
    BotMatchFaults log;
    std::vector<std::string> hostFaults;
    std::string levelError;
};

BotSoakResult BotSoak_Run(const BotSoakSetup& setup);

// Whether memory went from start to end within the bound (both readings needed).
bool BotSoak_GrowthWithin(long startKiB, long endKiB, long boundKiB);

// Why the soak failed, one reason a line; empty when it passed.
std::vector<std::string> BotSoak_Failures(const BotSoakSetup& setup, const BotSoakResult& result);
