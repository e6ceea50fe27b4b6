// The soak (`make soak`): 64 bots of the bot library on the bundled map for one hour of
// game time, run as fast as the machine allows. Resident memory is read after a minute of
// play has settled the pools and at the end; the run fails on a growth past the bound, a
// bot gone, a stopped level or any console or server log line naming a fault.
//
//   soak_bots [--bots <n>] [--seconds <n>] [--settle <n>] [--bound-mib <n>]
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bot_soak.h"

namespace
{
void soakUsage(const char* self)
{
    std::fprintf(stderr,
                 "usage: %s [--bots <n>] [--seconds <n>] [--settle <n>] [--bound-mib <n>]\n"
                 "  defaults: 64 bots, 3600 s of game time after 60 s settling, 16 MiB growth\n",
                 self);
}

bool soakNumber(const char* text, int lo, int hi, int& out)
{
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (!*text || *end || v < lo || v > hi)
        return false;
    out = (int)v;
    return true;
}

bool readArguments(int argc, char** argv, BotSoakSetup& setup)
{
    int boundMiB = (int)(setup.growthBoundKiB / 1024);
    for (int i = 1; i < argc; i++)
    {
        const std::string a = argv[i];
        const char* value = i + 1 < argc ? argv[++i] : "";
        bool ok = false;
        if (a == "--bots")
            ok = soakNumber(value, 1, MAX_CLIENTS, setup.match.bots);
        else if (a == "--seconds")
            ok = soakNumber(value, 1, 24 * 3600, setup.seconds);
        else if (a == "--settle")
            ok = soakNumber(value, 0, 3600, setup.settleSeconds);
        else if (a == "--bound-mib")
            ok = soakNumber(value, 0, 1 << 20, boundMiB);
        if (!ok)
            return false;
    }
    setup.growthBoundKiB = (long)boundMiB * 1024;
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    BotSoakSetup setup;
    setup.match.modulePath = HALVERN_FILE;
    setup.match.dataDir = KVR_DATA_DIR;
    setup.match.vexabotDir = VEXABOT_DIR;
    setup.match.bots = 64;
    setup.reportEverySeconds = 300;
    if (!readArguments(argc, argv, setup))
    {
        soakUsage(argv[0]);
        return 2;
    }
    setup.match.writeDir = BotMatch_MakeTempDir("kvr_soak");
    if (setup.match.writeDir.empty())
    {
        std::fprintf(stderr, "soak: cannot make a write folder under /tmp\n");
        return 1;
    }

    std::printf("soak: %d bots on %s, %d s of game time after %d s settling, bound %ld KiB\n",
                setup.match.bots, setup.match.map.c_str(), setup.seconds, setup.settleSeconds,
                setup.growthBoundKiB);
    const BotSoakResult result = BotSoak_Run(setup);
    const std::vector<std::string> failures = BotSoak_Failures(setup, result);
    BotMatch_RemoveDir(setup.match.writeDir);

    const double gameSeconds = result.gameMsec / 1000.0;
    std::printf("soak: %d frames, %.0f s of game time in %.1f s (%.1fx real time)\n", result.frames,
                gameSeconds, result.wallSeconds,
                result.wallSeconds > 0 ? gameSeconds / result.wallSeconds : 0.0);
    std::printf("soak: %d bots asked for, the game admits %d players; in the game %d (%d axis, "
                "%d allies) after settling, %d at the end\n",
                setup.match.bots, result.slots, result.atStart.inGame, result.atStart.axis,
                result.atStart.allies, result.atEnd.inGame);
    std::printf("soak: resident memory %ld KiB after settling, %ld KiB at the end (%+ld KiB, "
                "bound %ld KiB)\n",
                result.startKiB, result.endKiB, result.endKiB - result.startKiB,
                setup.growthBoundKiB);
    for (const std::string& reason : failures)
        std::printf("soak: FAIL: %s\n", reason.c_str());
    std::printf("soak: %s\n", failures.empty() ? "passed" : "failed");
    return failures.empty() ? 0 : 1;
}
