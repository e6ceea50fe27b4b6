// The real server module in the stand-in host on a map of brush movers: finding the
// module's entities, reading their sound events and stepping frames.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/host_level_fixture.h"

// Brush entities become the inline models "*1", "*2" ... in file order.
extern const char* const kMoverMap;

class WorldLevelTest : public HostLevelTest
{
  protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(HostLevelTest::SetUp());
        ASSERT_NO_FATAL_FAILURE(writeMap("kv_movers", kMoverMap));
        ASSERT_NO_FATAL_FAILURE(loadServerModule());
        server.executeCommand("set sv_official 0");
        server.cvars().set("gamestate", "0", HOST_SET_MODULE);
    }
    void TearDown() override
    {
        expectCleanLevelEnd();
        HostLevelTest::TearDown();
    }

    void writeFile(const std::string& path, const std::string& text);
    void start() { ASSERT_NO_FATAL_FAILURE(startLevel("kv_movers")); }

    gentity_t* named(const char* targetname);
    gentity_t* ofClass(const char* classname, int skip = 0);
    // frames until the level time reaches `time`
    void runUntil(int time);
    void frames(int n);
    // the sound names of the general-sound events the entity raised since `sequence`
    std::vector<std::string> soundsSince(const gentity_t* ent, int sequence);
    // the map entity named `targetname` made a missile of `mod` stuck at (x, y, z), linked
    gentity_t* missileAt(const char* targetname, int mod, float x, float y, float z);
    // the temporary entities raising `event` at the point
    int eventsAt(int event, const vec3_t point);
    // a client of the team with automatic pickup, in the game; -1 when refused
    int player(team_t team, const char* name);
    // stands the player at (x, y) on the floor and runs one command there
    void standAt(int n, float x, float y, int buttons = 0);
    bool printed(const std::string& text) const
    {
        return server.consoleText().find(text) != std::string::npos;
    }
};
