// Server frame time on the bundled map with 8, 32 and 36 bots (a full game) of the bot library,
// against the same level with bots off (the reference, measured in the same run). Each frame
// is one stand-in host frame: the module's frame, the bot library's update it drives and the
// bots' user commands. Three columns, each as median and 99th percentile: the whole frame,
// the time inside the module's calls into the host (traces, entity queries, ...), and the
// module's own time (whole minus host). The process keeps to one core. Aims for a full game:
// whole frame at most 1 ms median and 3 ms p99, the module's own time at most 0.5 ms median;
// each printed as the ratio figure/aim. The bots' random numbers start from a fixed seed, so
// every run plays the same match. The settling and the measured frames follow the
// warmup countdown: the match is on.
//
//   bench_bot_frame [--settle <s>] [--seconds <s>]   (game time per case)
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_figures.h"
#include "bot_match.h"

namespace
{
const int kFullGame = 36;
const int kBotCounts[] = {0, 8, 32, kFullGame};
// a full game, one core
const double kAimMedianMsec = 1.0;
const double kAimP99Msec = 3.0;
const double kAimModuleMedianMsec = 0.5;
const int kWarmupLimitSeconds = 120;
const int kGameStatePlaying = 0;
// the bot library's random numbers: every run plays the same match
const int kLibrarySeed = 5;

struct FrameFigures
{
    int bots = 0;
    int inGame = 0;
    int slots = 0; // the players the game type admits
    struct Column
    {
        double medianMsec = 0;
        double p99Msec = 0;
    };
    Column whole, host, module;
    bool matchOn = false; // out of the warmup before the settling
    bool ok = false;
};

void quietHost(void*, const std::string&) {}

// the figures `make bench` keeps, per bot count: the three medians, the p99 and the ratio
void recordFigures(const FrameFigures& f, double reference)
{
    const std::string bots = f.bots ? "bots" + std::to_string(f.bots) : "bots_off";
    BenchFigure("bench_bot_frame", bots + ".whole_median_ms", f.whole.medianMsec);
    BenchFigure("bench_bot_frame", bots + ".whole_p99_ms", f.whole.p99Msec);
    BenchFigure("bench_bot_frame", bots + ".host_median_ms", f.host.medianMsec);
    BenchFigure("bench_bot_frame", bots + ".module_median_ms", f.module.medianMsec);
    if (reference > 0)
        BenchFigure("bench_bot_frame", bots + ".whole_median_vs_bots_off_x",
                    f.whole.medianMsec / reference);
}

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

FrameFigures::Column column(std::vector<double>& times)
{
    std::sort(times.begin(), times.end());
    FrameFigures::Column c;
    c.medianMsec = percentile(times, 0.5);
    c.p99Msec = percentile(times, 0.99);
    return c;
}

// "met" when the figure is within its aim; the ratio figure/aim beside it
void printAim(const char* what, double figure, double aim)
{
    std::printf("aim: %-44s %6.3f ms / %.2f ms = %5.2f (aim <= 1.00): %s\n", what, figure, aim,
                figure / aim, figure >= 0 && figure <= aim ? "met" : "not met");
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
    setup.librarySeed = kLibrarySeed;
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

        std::vector<double> whole, host, module;
        const int frames = seconds * 1000 / server.frameMsec();
        server.setCallTiming(true);
        for (int f = 0; f < frames && server.levelRunning(); f++)
        {
            const long long hostBefore = server.hostCallNanos();
            const auto start = std::chrono::steady_clock::now();
            server.runFrame();
            const double msec =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                    .count();
            const double hostMsec = (double)(server.hostCallNanos() - hostBefore) / 1e6;
            whole.push_back(msec);
            host.push_back(hostMsec);
            module.push_back(msec - hostMsec);
        }
        server.setCallTiming(false);
        figures.whole = column(whole);
        figures.host = column(host);
        figures.module = column(module);
        figures.ok = figures.matchOn && (int)whole.size() == frames && server.faults().empty() &&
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
    std::printf("%-6s %7s | %-19s | %-19s | %-19s | %s\n", "", "", "    whole frame",
                "  in host calls", " module's own", "median/");
    std::printf("%-6s %7s | %9s %9s | %9s %9s | %9s %9s | %s\n", "bots", "in game", "median ms",
                "p99 ms", "median ms", "p99 ms", "median ms", "p99 ms", "bots-off");
    double reference = 0;
    bool allRan = true;
    FrameFigures full;
    full.whole.medianMsec = full.whole.p99Msec = full.module.medianMsec = -1;
    for (int bots : kBotCounts)
    {
        const FrameFigures f = measureFrames(bots, settleSeconds, seconds);
        allRan = allRan && f.ok && f.inGame == std::min(bots, f.slots);
        if (bots == 0)
            reference = f.whole.medianMsec;
        if (bots == kFullGame)
            full = f;
        char ratio[32] = "-";
        if (reference > 0)
            std::snprintf(ratio, sizeof(ratio), "%.1fx", f.whole.medianMsec / reference);
        std::printf("%-6s %7d | %9.3f %9.3f | %9.3f %9.3f | %9.3f %9.3f | %s%s\n",
                    bots ? std::to_string(bots).c_str() : "off", f.inGame, f.whole.medianMsec,
                    f.whole.p99Msec, f.host.medianMsec, f.host.p99Msec, f.module.medianMsec,
                    f.module.p99Msec, ratio, f.ok ? "" : "  (run failed)");
        recordFigures(f, reference);
    }
    printAim("36 bots, whole frame median", full.whole.medianMsec, kAimMedianMsec);
    printAim("36 bots, whole frame p99", full.whole.p99Msec, kAimP99Msec);
    printAim("36 bots, module's own time median", full.module.medianMsec, kAimModuleMedianMsec);
    if (full.inGame < kFullGame)
        std::printf("the game type admits %d players: %d of the %d bots asked for play\n",
                    full.slots, full.inGame, kFullGame);
    return allRan ? 0 : 1;
}
