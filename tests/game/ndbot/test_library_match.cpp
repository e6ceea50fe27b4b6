// A short match on the bundled map with bots added through the real bot
// library: they join both teams, move, shoot and score through their user
// commands only.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cctype>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "game/host_level_fixture.h"

namespace
{
constexpr int kBots = 8;

std::string lowerCase(std::string text)
{
    for (char& c : text)
        c = (char)std::tolower((unsigned char)c);
    return text;
}

// the word on its own, in any case, so that "Terrorists" does not count as "error"
bool hasWord(const std::string& lower, const std::string& word)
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
std::vector<std::string> faultLines(const std::string& text)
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
} // namespace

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
        server.cvars().set("vexabot_enable", "1", HOST_SET_CONSOLE);
        server.cvars().set("vexabot_path", libDir, HOST_SET_CONSOLE);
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
};

TEST_F(LibraryMatchTest, EightBotsJoinBothTeamsOnTheBundledWaypoints)
{
    startDepot();
    EXPECT_NE(output.find("Loaded Waypoints."), std::string::npos) << output;
    addBots(kBots);
    const std::vector<int> bots = libraryBots();
    ASSERT_EQ((int)bots.size(), kBots) << output;

    int axis = 0, allies = 0;
    for (int n : bots)
    {
        axis += client(n)->sess.sessionTeam == TEAM_AXIS;
        allies += client(n)->sess.sessionTeam == TEAM_ALLIES;
    }
    EXPECT_EQ(axis, kBots / 2);
    EXPECT_EQ(allies, kBots / 2);

    // each player of a side has a spot of its own: none stands in another
    for (size_t a = 0; a < bots.size(); a++)
        for (size_t b = a + 1; b < bots.size(); b++)
        {
            const float* p = client(bots[a])->ps.origin;
            const float* q = client(bots[b])->ps.origin;
            EXPECT_TRUE(std::fabs(p[0] - q[0]) >= 32.f || std::fabs(p[1] - q[1]) >= 32.f)
                << "slots " << bots[a] << " and " << bots[b] << " share a spawn spot";
        }

    // ten seconds of game time: every bot stays in and alive
    for (int f = 0; f < 10 * 1000 / server.frameMsec(); f++)
        server.runFrame();
    EXPECT_EQ(libraryBots(), bots);
    for (int n : bots)
        EXPECT_GT(entity(n)->health, 0) << "bot in slot " << n;

    const std::string log = serverLog();
    expectCleanLevelEnd();
    for (const std::string& line : faultLines(output))
        ADD_FAILURE() << "console: " << line;
    for (const std::string& line : faultLines(log))
        ADD_FAILURE() << "server log: " << line;
}

namespace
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

unsigned attacksOf(const gclient_t* cl)
{
    unsigned total = 0;
    for (int w = 0; w <= WS_MAX; w++)
        total += cl->sess.aWeaponStats[w].atts;
    return total;
}
} // namespace

class LibraryMatchPlayTest : public LibraryMatchTest
{
  protected:
    // through the warm-up countdown and its restart, with the bots in: the match is then on
    void startPlaying()
    {
        startDepot();
        addBots(kBots);
        ASSERT_EQ((int)libraryBots().size(), kBots) << output;
        const int frames = 30 * 1000 / server.frameMsec();
        for (int f = 0; f < frames && !playing(); f++)
            server.runFrame();
        ASSERT_TRUE(playing()) << server.levelError();
        bots = libraryBots();
        ASSERT_EQ((int)bots.size(), kBots) << output;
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
            BotRecord& r = record[n];
            const unsigned attacks = attacksOf(client(n));
            r.shots += attacks > r.lastAttacks ? attacks - r.lastAttacks : 0;
            r.lastAttacks = attacks;
            const float* at = client(n)->ps.origin;
            if (!wasAlive[n] || !alive(n) || !wasPlaying || !playing())
            {
                r.stillSince = -1;
                continue;
            }
            r.covered += Distance(before[n], at);
            if (r.stillSince < 0 || std::fabs(at[0] - r.anchor[0]) > kStillBox ||
                std::fabs(at[1] - r.anchor[1]) > kStillBox)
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
    BotRecord record[MAX_CLIENTS];
};

TEST_F(LibraryMatchPlayTest, BotsMoveShootAndScoreOnBothTeams)
{
    ASSERT_NO_FATAL_FAILURE(startPlaying());
    // a minute and a half of game time: a few rounds on this small map
    const int frames = 90 * 1000 / server.frameMsec();
    for (int f = 0; f < frames; f++)
        watchFrame();
    EXPECT_EQ(libraryBots(), bots);

    unsigned shots[TEAM_NUM_TEAMS] = {};
    for (int n : bots)
    {
        const BotRecord& r = record[n];
        EXPECT_GT(r.covered, 2048.f) << "bot in slot " << n;
        EXPECT_LE(r.longestStill, kLongestStillMs) << "bot in slot " << n;
        shots[team[n]] += r.shots;
    }
    EXPECT_GT(shots[TEAM_AXIS], 0u);
    EXPECT_GT(shots[TEAM_ALLIES], 0u);
    int kills[TEAM_NUM_TEAMS] = {};
    countKills(kills);
    EXPECT_GT(kills[TEAM_AXIS], 0);
    EXPECT_GT(kills[TEAM_ALLIES], 0);

    const std::string log = serverLog();
    expectCleanLevelEnd();
    for (const std::string& line : faultLines(output))
        ADD_FAILURE() << "console: " << line;
    for (const std::string& line : faultLines(log))
        ADD_FAILURE() << "server log: " << line;
}
