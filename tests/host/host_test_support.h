// Small helpers the stand-in host tests share.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "host_server.h"

// a fresh folder under /tmp, or "" when none can be made
inline std::string makeTempDir()
{
    char pattern[] = "/tmp/kvr_host_XXXXXX";
    const char* dir = mkdtemp(pattern);
    return dir ? dir : "";
}

// host output a test does not look at
inline void quiet(void*, const std::string&) {}

// A fresh write folder of the test's own, removed when the test ends.
class TempHomeTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        home = makeTempDir();
        ASSERT_FALSE(home.empty());
    }
    void TearDown() override
    {
        if (std::system(("rm -rf '" + home + "'").c_str()) != 0)
            ADD_FAILURE() << "could not remove " << home;
    }
    std::string home;
};

// A stand-in server with the bundled data, a fresh write folder and quiet output;
// the folder goes when the test ends.
class HostFolderTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        home = makeTempDir();
        ASSERT_FALSE(home.empty());
        server.setOutput(quiet, nullptr);
        server.setRoots(KVR_DATA_DIR, "", home);
    }
    void TearDown() override
    {
        server.shutdownLevel();
        if (std::system(("rm -rf '" + home + "'").c_str()) != 0)
            ADD_FAILURE() << "could not remove " << home;
    }

    void loadModule(const char* file)
    {
        ASSERT_TRUE(server.loadModule(file)) << server.consoleText();
    }
    void startLevel(const std::string& map)
    {
        ASSERT_TRUE(server.startMap(map)) << server.consoleText();
    }
    // ends the level, which the module must have run without a fault or a level error
    void expectCleanLevelEnd()
    {
        server.shutdownLevel();
        EXPECT_TRUE(server.faults().empty()) << server.faults().front();
        EXPECT_TRUE(server.levelError().empty()) << server.levelError();
    }

    // a client that connects and enters the game; -1 when refused
    int connect(const std::string& userinfo, bool bot = false)
    {
        std::string refusal;
        int n = server.connectClient(userinfo, bot, refusal);
        EXPECT_GE(n, 0) << refusal;
        if (n >= 0)
            server.beginClient(n);
        return n;
    }

    std::string home;
    HostServer server;
};
