// The in-game menus of the menu module over the local player's game: the keys of the client
// open them (Escape, V, T, Y), the player chooses in them, and what he chose reaches the
// server module as the commands a player gives: the team and class joined, a quick voice
// message heard by the team, chat lines said.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "host_test_support.h"
#include "server_process.h"

namespace
{

std::string fileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// a key pressed and let go at `at` ms
std::string pressAt(int at, const char* key)
{
    return "at " + std::to_string(at) + ": key " + key + " down\nat " + std::to_string(at + 20) +
           ": key " + key + " up\n";
}

// a text typed from `at` on, a key every 40 ms (letters and spaces)
std::string typedAt(int at, const std::string& text)
{
    std::string out;
    for (char c : text)
    {
        out += pressAt(at, c == ' ' ? "space" : std::string(1, c).c_str());
        at += 40;
    }
    return out;
}

class InGameMenusTest : public TempHomeTest
{
  protected:
    // the local player on obj_yard without warmup (the match is played from about 11 s on)
    // for `seconds`, beside the server's log; the client's output
    std::string play(const std::string& script, const std::string& seconds)
    {
        std::ofstream(home + "/play.input") << script;
        ServerProcess client;
        EXPECT_TRUE(client.start({HALVERN_HOST_FILE,
                                  "--module",
                                  HALVERN_FILE,
                                  "--basedir",
                                  KVR_DATA_DIR,
                                  "--writedir",
                                  home,
                                  "--seconds",
                                  seconds,
                                  "--client",
                                  "--input",
                                  home + "/play.input",
                                  "+set",
                                  "g_log",
                                  "server.log",
                                  "+set",
                                  "g_warmup",
                                  "0",
                                  "+map",
                                  "obj_yard"}));
        client.closeInput();
        EXPECT_EQ(client.finish(), 0) << client.output();
        return client.output();
    }
    std::string serverLog() { return fileText(home + "/server.log"); }
};

// Escape's menu, then the team menu and the class menu, each chosen by its number key: the
// spectator joins the Specops as a medic (class 1); a team menu chosen by clicks instead
// (TEAM AND CLASS, TERRORISTS, ENGINEER) joins the Terrorists as an engineer (class 2).
TEST_F(InGameMenusTest, TheTeamMenuJoinsTheTeamAndClassChosen)
{
    struct Case
    {
        const char* name;
        std::string script;
        const char* joined; // the player's line in the server log once he is in
    };
    const Case cases[] = {
        {"keys",
         pressAt(1000, "escape") + pressAt(1300, "2") + pressAt(1600, "2") + pressAt(1900, "2"),
         "n\\LocalPlayer\\t\\2\\c\\1\\"},
        // the game menu's second line, the team menu's first, the class menu's third
        {"clicks",
         pressAt(1000, "escape") + "at 1300: menu-click 100 214\nat 1600: menu-click 100 201\n"
                                   "at 1900: menu-click 100 245\n",
         "n\\LocalPlayer\\t\\1\\c\\2\\"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        play(c.script, "3");
        const std::string log = serverLog();
        EXPECT_NE(log.find(c.joined), std::string::npos) << log;
        std::remove((home + "/server.log").c_str());
    }
}

// V opens the quick messages: REQUESTS (2), then "Medic!" (1) is heard by the team, the
// player's own client printing it; T and Y open the chat line: what is typed is said to
// everyone and to the team at Enter.
TEST_F(InGameMenusTest, QuickMessagesAndChatLinesAreSaid)
{
    const std::string script =
        pressAt(500, "escape") + pressAt(700, "2") + pressAt(900, "2") + pressAt(1100, "1") +
        pressAt(12000, "v") + pressAt(12300, "2") + pressAt(12600, "1") + pressAt(13000, "t") +
        typedAt(13200, "hello all") + pressAt(13800, "enter") + pressAt(14000, "y") +
        typedAt(14200, "hold here") + pressAt(14800, "enter");
    const std::string out = play(script, "16");
    const std::string log = serverLog();
    EXPECT_NE(log.find("say: LocalPlayer: hello all\n"), std::string::npos) << log;
    EXPECT_NE(log.find("sayteam: LocalPlayer: hold here\n"), std::string::npos) << log;
    size_t medic = out.find("Medic!");
    ASSERT_NE(medic, std::string::npos) << out;
    size_t line = out.rfind('\n', medic);
    EXPECT_NE(out.substr(line + 1, medic - line).find("LocalPlayer"), std::string::npos)
        << out.substr(line + 1, medic - line + 8);
}

} // namespace
