// A short match on the bundled map with bots added through the real bot
// library: they join both teams and move through their user commands only.
#include <gtest/gtest.h>

#include <sys/stat.h>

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

// lines that name a fault: "error" or "fatal" anywhere, in any case
std::vector<std::string> faultLines(const std::string& text)
{
    std::vector<std::string> found;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
    {
        const std::string lower = lowerCase(line);
        if (lower.find("error") != std::string::npos || lower.find("fatal") != std::string::npos)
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
        // straight into play: no warm-up
        server.cvars().set("gamestate", "0", HOST_SET_CONSOLE);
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
    startLevel("kv_depot");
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
