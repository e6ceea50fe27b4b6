// A match on the bundled map with bots added through the real bot library: the
// fixture that installs the library, starts kv_depot, adds the bots and records
// what each bot does frame by frame.
#pragma once

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cctype>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "game/host_level_fixture.h"

namespace library_match
{
constexpr int kBots = 8;
// the library's random seed in the matches that take no other
constexpr int kSeed = 5;

inline std::string lowerCase(std::string text)
{
    for (char& c : text)
        c = (char)std::tolower((unsigned char)c);
    return text;
}

// the word on its own, in any case, so that "Terrorists" does not count as "error"
inline bool hasWord(const std::string& lower, const std::string& word)
{
    for (size_t at = lower.find(word); at != std::string::npos; at = lower.find(word, at + 1))
    {
        const size_t end = at + word.size();
        const bool before = at > 0 && std::isalpha((unsigned char)lower[at - 1]);
        const bool after = end < lower.size() && std::isalpha((unsigned char)lower[end]) &&
                           lower[end] != 's'; // "errors" counts
        if (!before && !after)
            return true;
    }
    return false;
}

// lines that name a fault: the word "error" or "fatal", in any case
inline std::vector<std::string> faultLines(const std::string& text)
{
    std::vector<std::string> found;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
    {
        const std::string lower = lowerCase(line);
        if (hasWord(lower, "error") || hasWord(lower, "fatal"))
            found.push_back(line);
    }
    return found;
}
} // namespace library_match

class LibraryMatchTest : public HostLevelTest
{
  protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(HostLevelTest::SetUp());
        loadServerModule();
        ASSERT_NO_FATAL_FAILURE(installLibrary());
        server.cvars().set("sv_official", "0", HOST_SET_CONSOLE);
        server.cvars().set("g_log", "server.log", HOST_SET_CONSOLE);
        // the shortest warm-up the server offers: a countdown, then a map restart into play
        server.cvars().set("g_warmup", "0", HOST_SET_CONSOLE);
    }

    // the library and its bundled game folder, copied where only we may write
    void installLibrary()
    {
        libDir = home + "/vexa-bot";
        ASSERT_EQ(mkdir(libDir.c_str(), 0700), 0);
        const std::string copy = "cp '" + std::string(VEXABOT_FILE) + "' '" + libDir +
                                 "/' && cp -r '" + std::string(KVR_DATA_DIR) + "/vexa-bot/nd' '" +
                                 libDir + "/' && chmod -R go-w '" + libDir + "'";
        ASSERT_EQ(std::system(copy.c_str()), 0);
        // one seed for the library's random numbers: every run plays the same match
        ASSERT_EQ(mkdir((libDir + "/config").c_str(), 0700), 0);
        std::ofstream(libDir + "/config/vexa-bot.cfg") << "[Random]\nSeed = " << seed << "\n";
        server.cvars().set("vexabot_enable", "1", HOST_SET_CONSOLE);
        server.cvars().set("vexabot_path", libDir, HOST_SET_CONSOLE);
    }

    // kv_depot's goal file names no goal: a goal file of the test's own puts an attack spot on
    // each yard's spawn objective, open to the team that is to reach it
    void writeYardGoals()
    {
        const std::string goals = libDir + "/nd/nav/kv_depot_goals.gm";
        ASSERT_EQ(chmod(goals.c_str(), 0600), 0);
        std::ofstream(goals) << R"(global _MG =
{
  Version = 1,
  ATTACK_east_yard = { GoalType = "attack", Position = Vector3(896, 0, 25), Radius = 96,
                       TeamAvailability = 2 },
  ATTACK_west_yard = { GoalType = "attack", Position = Vector3(-896, 0, 25), Radius = 96,
                       TeamAvailability = 4 },
};
)";
    }

    // a server runs the level's first frames before anyone enters: the spawn targets the
    // team spawns are chosen around register in them
    void startDepot()
    {
        startLevel("kv_depot");
        for (int f = 0; f < 3; f++)
            server.runFrame();
    }

    void addBots(int count)
    {
        for (int i = 0; i < count; i++)
            server.executeCommand(std::string("bot addbot ") + (i % 2 ? "2" : "1"));
    }

    std::vector<int> libraryBots()
    {
        std::vector<int> bots;
        for (int n = 0; n < MAX_CLIENTS; n++)
        {
            gentity_t* ent = entity(n);
            if (!ent)
                break; // no level running
            if (ent->inuse && ent->client && ent->client->pers.connected == CON_CONNECTED &&
                (ent->r.svFlags & SVF_BOT))
                bots.push_back(n);
        }
        return bots;
    }

    std::string serverLog()
    {
        std::ifstream in(home + "/server.log");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::string libDir;
    int seed = library_match::kSeed; // the library's random seed, set before SetUp
};

namespace library_match
{
// What one bot did while the match was playing.
struct BotRecord
{
    float covered = 0.f;      // distance moved while alive
    unsigned shots = 0;       // attacks counted by the game's weapon statistics
    unsigned lastAttacks = 0; // those statistics as last seen (a new round clears them)
    float anchor[2] = {0, 0}; // where the bot began to stand still
    int stillSince = -1;      // since when it has stayed near the anchor, alive, in play
    int longestStill = 0;     // the longest such stretch, ms
};

// Half side of the box a bot counts as standing still in: twice the library's own stuck box.
constexpr float kStillBox = 16.f;
// The library plans a path again after 2 s without progress and drops it for a new one after
// 2 s more; a bot held up twice in a row (say by a team mate in a doorway) may stand that long
// twice over, and one that stays put beyond it is stuck for good.
constexpr int kLongestStillMs = 10000;

inline unsigned attacksOf(const gclient_t* cl)
{
    unsigned total = 0;
    for (int w = 0; w <= WS_MAX; w++)
        total += cl->sess.aWeaponStats[w].atts;
    return total;
}
} // namespace library_match

class LibraryMatchPlayTest : public LibraryMatchTest
{
  protected:
    // through the warm-up countdown and its restart, with the bots in: the match is then on
    void startPlaying()
    {
        startDepot();
        addBots(library_match::kBots);
        ASSERT_EQ((int)libraryBots().size(), library_match::kBots) << output;
        const int frames = 30 * 1000 / server.frameMsec();
        for (int f = 0; f < frames && !playing(); f++)
            server.runFrame();
        ASSERT_TRUE(playing()) << server.levelError();
        bots = libraryBots();
        ASSERT_EQ((int)bots.size(), library_match::kBots) << output;
        for (int n : bots)
            team[n] = client(n)->sess.sessionTeam;
    }

    bool playing() { return server.cvars().integer("gamestate") == GS_PLAYING; }

    bool alive(int n) { return entity(n)->health > 0 && client(n)->ps.pm_type == PM_NORMAL; }

    void watchFrame()
    {
        float before[MAX_CLIENTS][3];
        bool wasAlive[MAX_CLIENTS] = {};
        const bool wasPlaying = playing();
        for (int n : bots)
        {
            VectorCopy(client(n)->ps.origin, before[n]);
            wasAlive[n] = alive(n);
        }
        server.runFrame();
        const int now = server.levelTime();
        for (int n : bots)
        {
            library_match::BotRecord& r = record[n];
            const unsigned attacks = library_match::attacksOf(client(n));
            r.shots += attacks > r.lastAttacks ? attacks - r.lastAttacks : 0;
            r.lastAttacks = attacks;
            const float* at = client(n)->ps.origin;
            if (!wasAlive[n] || !alive(n) || !wasPlaying || !playing())
            {
                r.stillSince = -1;
                continue;
            }
            r.covered += Distance(before[n], at);
            if (r.stillSince < 0 || std::fabs(at[0] - r.anchor[0]) > library_match::kStillBox ||
                std::fabs(at[1] - r.anchor[1]) > library_match::kStillBox)
            {
                r.anchor[0] = at[0];
                r.anchor[1] = at[1];
                r.stillSince = now;
            }
            r.longestStill = std::max(r.longestStill, now - r.stillSince);
        }
    }

    // kills of one side by the other in the server log ("Kill: killer victim means: ...")
    void countKills(int byTeam[TEAM_NUM_TEAMS])
    {
        std::istringstream in(serverLog());
        std::string line;
        while (std::getline(in, line))
        {
            const size_t at = line.find("Kill: ");
            int killer = -1, victim = -1;
            if (at == std::string::npos ||
                sscanf(line.c_str() + at, "Kill: %d %d", &killer, &victim) != 2)
                continue;
            if (killer < 0 || killer >= MAX_CLIENTS || victim < 0 || victim >= MAX_CLIENTS ||
                team[killer] == TEAM_FREE || team[killer] == team[victim])
                continue;
            byTeam[team[killer]]++;
        }
    }

    std::vector<int> bots;
    int team[MAX_CLIENTS] = {};
    library_match::BotRecord record[MAX_CLIENTS];
};

// A match played with the library seed the test's parameter names. The behaviour such a test
// claims holds for every seed: CI plays ciSeeds(), and the disabled instantiation EverySeed
// (--gtest_also_run_disabled_tests --gtest_filter='DISABLED_EverySeed*') plays seeds 1 to 10.
class LibrarySeededPlayTest : public LibraryMatchPlayTest, public testing::WithParamInterface<int>
{
  protected:
    LibrarySeededPlayTest() { seed = GetParam(); }
};

namespace library_match
{
// seed 1 once played every round of a match as a copy of the first one
inline auto ciSeeds()
{
    return testing::Values(1, 5);
}
inline auto everySeed()
{
    return testing::Range(1, 11);
}
inline std::string seedName(const testing::TestParamInfo<int>& info)
{
    return "seed" + std::to_string(info.param);
}
} // namespace library_match

#define LIBRARY_MATCH_SEEDS(fixture)                                                               \
    INSTANTIATE_TEST_SUITE_P(Seeds, fixture, library_match::ciSeeds(), library_match::seedName);   \
    INSTANTIATE_TEST_SUITE_P(DISABLED_EverySeed, fixture, library_match::everySeed(),              \
                             library_match::seedName)
