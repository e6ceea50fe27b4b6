// The real server module in the stand-in host with a small level and named
// players, for the match administration and Lua host tests.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "g_cmds.h"
#include "game/host_level_fixture.h"

namespace match_test
{
// a floor, two spawn spots and an intermission point
inline const char* kMatchMap = R"(
{
"classname" "worldspawn"
box ( -1024 -1024 -16 ) ( 1024 1024 0 ) material 1
box ( -1040 -1040 1000 ) ( 1040 1040 1016 ) surface sky
}
{
"classname" "info_player_deathmatch"
"origin" "-300 0 25"
"angle" "0"
}
{
"classname" "info_player_deathmatch"
"origin" "300 200 25"
"angle" "90"
}
{
"classname" "info_player_intermission"
"origin" "0 0 200"
}
)";
} // namespace match_test

class MatchHostTest : public HostLevelTest
{
  protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(HostLevelTest::SetUp());
        ASSERT_NO_FATAL_FAILURE(writeMap("kv_admin", match_test::kMatchMap));
        loadServerModule();
        server.cvars().set("sv_official", "0", HOST_SET_CONSOLE);
        // a deadline a loaded test machine does not reach with the fixture modules' everyday
        // work; the tests of what a module may spend set the default back
        server.cvars().set("lua_callbackMsec", "5000", HOST_SET_CONSOLE);
    }
    void TearDown() override
    {
        expectCleanLevelEnd();
        HostLevelTest::TearDown();
    }

    void start() { startLevel("kv_admin"); }

    // a player who connects and picks a team; -1 when refused
    int join(const std::string& name, const char* team, const std::string& address = "")
    {
        std::string refusal;
        int n = server.connectClient("\\name\\" + name, false, refusal, address);
        if (n < 0)
            return n;
        server.beginClient(n);
        server.clientCommand(n, std::string("team ") + team + " 0 0 0 0 0");
        return n;
    }

    void frames(int count)
    {
        for (int i = 0; i < count; i++)
            server.runFrame();
    }

    void console(const std::string& line) { server.executeCommand(line); }

    // everything the module printed since the mark
    std::string printedSince(size_t mark) const { return output.substr(mark); }

    bool queued(const std::string& text) const
    {
        for (const HostConsoleCommand& c : server.queuedConsoleCommands())
            if (c.text == text)
                return true;
        return false;
    }

    // the server commands a client received from the mark on, one a line; marks count every
    // command sent, so the host trimming its log's front does not shift them
    size_t mark(int n) const
    {
        const HostClient& c = server.client(n);
        return c.serverCommandsTrimmed + c.serverCommands.size();
    }
    std::string received(int n, size_t from = 0) const
    {
        const HostClient& c = server.client(n);
        std::string text;
        for (size_t seq = std::max(from, c.serverCommandsTrimmed); seq < mark(n); seq++)
            text += c.serverCommands[seq - c.serverCommandsTrimmed] + "\n";
        return text;
    }

    static bool contains(const std::string& text, const std::string& part)
    {
        return text.find(part) != std::string::npos;
    }

    // the default deadline of a Lua callback, as a server runs it
    void defaultDeadline() { server.cvars().set("lua_callbackMsec", "50", HOST_SET_CONSOLE); }

    // a callback ended by its instruction budget or by its deadline, whichever came first
    static bool stoppedByLimit(const std::string& text)
    {
        return contains(text, "callback instruction budget exceeded; module disabled\n") ||
               contains(text, "ms; module disabled\n");
    }
};
