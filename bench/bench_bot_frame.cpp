// Server frame time on the bundled map with 8, 32 and 64 bots of the bot library, against
// the same level with bots off (the reference, measured in the same run). Each frame is one
// stand-in host frame: the module's frame, the bot library's update it drives and the
// bots' user commands. The process keeps to one core. Aim: 64 bots at most 1 ms median.
// The settling and the measured frames follow the warmup countdown: the match is on.
//
//   bench_bot_frame [--settle <s>] [--seconds <s>]   (game time per case)
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bot_match.h"

namespace
{
const int kBotCounts[] = {0, 8, 32, 64};
const double kAimMedianMsec = 1.0; // 64 bots, one core
const int kWarmupLimitSeconds = 120;
const int kGameStatePlaying = 0;

struct FrameFigures
{
    int bots = 0;
    int inGame = 0;
    int slots = 0; // the players the game type admits
    double medianMsec = 0;
    double p99Msec = 0;
    bool matchOn = false; // out of the warmup before the settling
    bool ok = false;
};

void quietHost(void*, const std::string&) {}

bool matchOn(HostServer& server)
{
    return server.cvars().integer("gamestate") == kGameStatePlaying;
}

// the value below which the given share of the sorted times fall
double percentile(const std::vector<double>& sorted, double share)
{
    if (sorted.empty())
        return 0;
    size_t i = (size_t)(share * (double)(sorted.size() - 1) + 0.5);
    return sorted[std::min(i, sorted.size() - 1)];
}

bool frameArg(const char* text, int& out)
{
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (!*text || *end || v < 1 || v > 3600)
        return false;
    out = (int)v;
    return true;
}

FrameFigures measureFrames(int bots, int settleSeconds, int seconds)
{
    FrameFigures figures;
    figures.bots = bots;
    BotMatchSetup setup;
    setup.modulePath = HALVERN_FILE;
    setup.dataDir = KVR_DATA_DIR;
    setup.vexabotDir = VEXABOT_DIR;
    setup.bots = bots;
    setup.writeDir = BotMatch_MakeTempDir("kvr_bench_bots");
    {
        HostServer server;
        server.setOutput(quietHost, nullptr);
        std::string error;
        if (setup.writeDir.empty() || !BotMatch_Start(server, setup, error))
        {
            std::fprintf(stderr, "bench_bot_frame: %s\n", error.c_str());
            BotMatch_RemoveDir(setup.writeDir);
            return figures;
        }
        // the warmup countdown holds the bots still (and stacked on the spawn spots): the
        // settling starts once the match is on
        const int warmupLimit = kWarmupLimitSeconds * 1000 / server.frameMsec();
        for (int f = 0; f < warmupLimit && server.levelRunning() && !matchOn(server); f++)
            server.runFrame();
        figures.matchOn = matchOn(server);
        const int settleFrames = settleSeconds * 1000 / server.frameMsec();
        for (int f = 0; f < settleFrames && server.levelRunning(); f++)
            server.runFrame();
        figures.inGame = BotMatch_CountBots(server).inGame;
        figures.slots = server.maxClients();

        std::vector<double> times;
        const int frames = seconds * 1000 / server.frameMsec();
        for (int f = 0; f < frames && server.levelRunning(); f++)
        {
            const auto start = std::chrono::steady_clock::now();
            server.runFrame();
            times.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                    .count());
        }
        std::sort(times.begin(), times.end());
        figures.medianMsec = percentile(times, 0.5);
        figures.p99Msec = percentile(times, 0.99);
        figures.ok = figures.matchOn && (int)times.size() == frames && server.faults().empty() &&
                     server.levelError().empty();
    }
    BotMatch_RemoveDir(setup.writeDir);
    return figures;
}

// one core: the one this process is on now
int keepToOneCore()
{
    const int cpu = sched_getcpu();
    if (cpu < 0)
        return -1;
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    return sched_setaffinity(0, sizeof(set), &set) == 0 ? cpu : -1;
}
} // namespace

int main(int argc, char** argv)
{
    int settleSeconds = 10;
    int seconds = 30;
    for (int i = 1; i < argc; i++)
    {
        const std::string a = argv[i];
        const bool ok =
            i + 1 < argc && ((a == "--settle" && frameArg(argv[i + 1], settleSeconds)) ||
                             (a == "--seconds" && frameArg(argv[i + 1], seconds)));
        if (!ok)
        {
            std::fprintf(stderr, "usage: %s [--settle <s>] [--seconds <s>]\n", argv[0]);
            return 2;
        }
        i++;
    }

    const int cpu = keepToOneCore();
    std::printf("server frame time on kv_depot, %d s of game time a case after the warmup and %d s "
                "settling, %s\n",
                seconds, settleSeconds, cpu >= 0 ? "one core" : "not kept to one core");
    std::printf("%-10s %8s %12s %12s %16s\n", "bots", "in game", "median ms", "p99 ms",
                "median/bots-off");
    double reference = 0;
    bool allRan = true;
    double median64 = -1;
    int inGame64 = 0, slots64 = 0;
    for (int bots : kBotCounts)
    {
        const FrameFigures f = measureFrames(bots, settleSeconds, seconds);
        allRan = allRan && f.ok && f.inGame == std::min(bots, f.slots);
        if (bots == 0)
            reference = f.medianMsec;
        if (bots == 64)
        {
            median64 = f.medianMsec;
            inGame64 = f.inGame;
            slots64 = f.slots;
        }
        char ratio[32] = "-";
        if (reference > 0)
            std::snprintf(ratio, sizeof(ratio), "%.1fx", f.medianMsec / reference);
        std::printf("%-10s %8d %12.3f %12.3f %16s%s\n", bots ? std::to_string(bots).c_str() : "off",
                    f.inGame, f.medianMsec, f.p99Msec, ratio, f.ok ? "" : "  (run failed)");
    }
    std::printf("aim: 64 bots at most %.2f ms median: %s (%.3f ms)\n", kAimMedianMsec,
                median64 >= 0 && median64 <= kAimMedianMsec ? "met" : "not met", median64);
    if (inGame64 < 64)
        std::printf("the game type admits %d players: %d of the 64 bots asked for play\n", slots64,
                    inGame64);
    return allRan ? 0 : 1;
}
