// The soak run and its verdict.
#include "bot_soak.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
// A steady clock, so a change of the system time cannot distort the measured span.
typedef std::chrono::steady_clock soakClock;

double secondsSince(soakClock::time_point start)
{
    return std::chrono::duration<double>(soakClock::now() - start).count();
}

// frames for a span of game time; false when the level stopped
bool runGameTime(HostServer& server, int seconds, BotSoakResult* measured, int reportEvery)
{
    // Whole frames only: 10 s at 50 ms is 200 frames, while at 33 ms it is 303 frames, or 9999 ms.
    const int frames = seconds * 1000 / server.frameMsec();
    const int perReport = reportEvery * 1000 / server.frameMsec();
    const soakClock::time_point start = soakClock::now();
    for (int f = 0; f < frames; f++)
    {
        server.runFrame();
        // Checked before counting, so the frame in which the level stops is not added to the
        // measured time.
        if (!server.levelRunning())
            return false;
        // The settling run passes null and records nothing.
        if (!measured)
            continue;
        measured->frames++;
        measured->gameMsec += server.frameMsec();
        // The first test also guards the modulo against zero when no reports are asked for. At 50
        // ms and a report every 60 s, one comes every 1200 frames.
        if (perReport > 0 && measured->frames % perReport == 0)
            std::printf("soak: %d s game time in %.0f s, %ld KiB resident, %ld KiB heap in use, %d "
                        "bots in\n",
                        measured->gameMsec / 1000, secondsSince(start), BotMatch_ResidentKiB(),
                        BotMatch_HeapInUseKiB(), BotMatch_CountBots(server).inGame);
    }
    if (measured)
        measured->wallSeconds = secondsSince(start);
    return true;
}

// The format may use one or two %ld; both arguments are long to match, and a format with one
// ignores b. Text past 255 characters is cut.
void addReason(std::vector<std::string>& reasons, const char* format, long a, long b = 0)
{
    char text[256];
    std::snprintf(text, sizeof(text), format, a, b);
    reasons.push_back(text);
}
} // namespace

BotSoakResult BotSoak_Run(const BotSoakSetup& setup)
{
    // Declared before the server, so it is destroyed after it and the console pointer given to
    // setOutput stays valid for the server's whole life.
    BotSoakResult result;
    HostServer server;
    // Set before the start, so that output from loading the module and the map is gathered too.
    server.setOutput(BotMatch_CollectFaults, &result.console);
    if (!BotMatch_Start(server, setup.match, result.startError))
        return result;
    result.started = true;
    result.slots = server.maxClients();

    // pools, routes and the host's bounded records fill while the match settles
    bool running = runGameTime(server, setup.settleSeconds, nullptr, 0);
    result.atStart = BotMatch_CountBots(server);
    result.startKiB = BotMatch_ResidentKiB();
    // If the level stopped while settling, the measured run is skipped and levelStopped is still
    // set below.
    if (running)
        running = runGameTime(server, setup.seconds, &result, setup.reportEverySeconds);
    // Memory and bots are read before the shutdown, so both readings describe a loaded level.
    result.endKiB = BotMatch_ResidentKiB();
    result.atEnd = BotMatch_CountBots(server);
    result.levelStopped = !running;

    server.shutdownLevel();
    // Read after the shutdown, so faults raised by it are included.
    result.hostFaults = server.faults();
    result.levelError = server.levelError();
    BotMatch_ScanText(result.console, "");
    std::string logText;
    if (server.files().readAll("server.log", logText))
        BotMatch_ScanText(result.log, logText);
    return result;
}

// A reading of 0 means the memory could not be read and fails the check. The bound itself still
// passes, and so does shrinking: with a bound of 8192, going from 200000 to 208192 passes and to
// 208193 fails.
bool BotSoak_GrowthWithin(long startKiB, long endKiB, long boundKiB)
{
    return startKiB > 0 && endKiB > 0 && endKiB - startKiB <= boundKiB;
}

// An empty list means the soak passed. After a successful start every check runs, so one run shows
// all its reasons.
std::vector<std::string> BotSoak_Failures(const BotSoakSetup& setup, const BotSoakResult& result)
{
    std::vector<std::string> reasons;
    if (!result.started)
    {
        reasons.push_back("the match did not start: " + BotMatch_PlainText(result.startError));
        return reasons;
    }
    // the game type caps the players: the bots past the cap are refused
    const int wanted = std::min(setup.match.bots, result.slots);
    // Asking for 32 bots with 20 slots makes 20 the expected number.
    if (result.atStart.inGame != wanted)
        addReason(reasons, "%ld of %ld bots in the game after settling", result.atStart.inGame,
                  wanted);
    // A single bot can fill only one team, so this needs at least two.
    if (wanted >= 2 && (result.atStart.axis == 0 || result.atStart.allies == 0))
        addReason(reasons, "a team without bots: %ld axis, %ld allies", result.atStart.axis,
                  result.atStart.allies);
    if (result.atEnd.inGame != result.atStart.inGame)
        addReason(reasons, "%ld bots in the game at the end, %ld after settling",
                  result.atEnd.inGame, result.atStart.inGame);
    // gameMsec covers the measured run only, without the settling time.
    if (result.levelStopped)
        addReason(reasons, "the level stopped after %ld s of game time", result.gameMsec / 1000);
    for (const std::string& fault : result.hostFaults)
        reasons.push_back("host fault: " + BotMatch_PlainText(fault));
    if (!result.levelError.empty())
        reasons.push_back("level error: " + BotMatch_PlainText(result.levelError));
    // These lines went through BotMatch_PlainText when they were kept, so they are added as they
    // are.
    for (const std::string& line : result.console.lines)
        reasons.push_back("console: " + line);
    for (const std::string& line : result.log.lines)
        reasons.push_back("server log: " + line);
    // With 70 console faults, 50 of them kept, and 3 log faults, all kept, this is 73 - 53 = 20.
    const long unlisted = result.console.count + result.log.count -
                          (long)(result.console.lines.size() + result.log.lines.size());
    if (unlisted > 0)
        addReason(reasons, "%ld more fault lines", unlisted);
    if (!BotSoak_GrowthWithin(result.startKiB, result.endKiB, setup.growthBoundKiB))
        addReason(reasons, "resident memory went from %ld KiB to %ld KiB", result.startKiB,
                  result.endKiB);
    return reasons;
}
