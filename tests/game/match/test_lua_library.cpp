// The nd library of Lua modules in the real server module: entity and player
// fields, cvars, administration, files and SQL, driven by the fixture modules
// of data/lua through console words.
#include <sqlite3.h>

#include "match_host_fixture.h"

namespace
{
class LuaLibrary : public MatchHostTest
{
  protected:
    void module(const std::string& name)
    {
        std::ifstream in(std::string(LUA_FIXTURE_DIR) + "/" + name, std::ios::binary);
        ASSERT_TRUE(in.good()) << name;
        std::ofstream(home + "/" + name, std::ios::binary) << in.rdbuf();
        server.cvars().set("lua_modules", name, HOST_SET_CONSOLE);
    }
    // runs a console word of the fixture and answers what it printed
    std::string run(const std::string& word)
    {
        size_t at = output.size();
        console(word);
        return printedSince(at);
    }
    // the line of a label, without its end
    static std::string line(const std::string& text, const std::string& label)
    {
        size_t at = text.find(label + ": ");
        if (at == std::string::npos)
            return "<no " + label + ">";
        at += label.size() + 2;
        return text.substr(at, text.find('\n', at) - at);
    }
};

TEST_F(LuaLibrary, EntityFieldsAreReadWithStrictRanges)
{
    module("nd_entities.lua");
    start();
    ASSERT_EQ(join("Alpha", "r"), 0);
    ASSERT_EQ(join("Bravo", "b"), 1);
    frames(3);
    std::string out = run("fields");
    EXPECT_EQ(line(out, "netname 0"), "ok Alpha");
    EXPECT_EQ(line(out, "netname 70"), "integer outside allowed range");
    EXPECT_EQ(line(out, "netname 5"), "ok nil");
    EXPECT_EQ(line(out, "connected 1"), "ok 2");
    EXPECT_EQ(line(out, "team 1"), "ok 2");
    EXPECT_EQ(line(out, "health 0"), "ok " + std::to_string(entity(0)->health));
    EXPECT_EQ(line(out, "spot player field"), "player field requires client entity");
    EXPECT_EQ(line(out, "spot health"), "ok nil");
    EXPECT_EQ(line(out, "spot health read"), "ok 5000");
    EXPECT_EQ(line(out, "unknown field"), "unsupported gentity field: s.eType");
    EXPECT_EQ(line(out, "stats index 16"), "integer outside allowed range");
    EXPECT_TRUE(contains(out, "origin 0: -300 0 ")) << out;
}

TEST_F(LuaLibrary, SettersChangeOnlyLivePlayersWithinTheirRanges)
{
    module("nd_entities.lua");
    start();
    ASSERT_EQ(join("Alpha", "r"), 0);
    frames(3);
    std::string out = run("setters");
    EXPECT_EQ(line(out, "ammo 5"), "ok nil");
    EXPECT_EQ(line(out, "ammo read"), "ok 30");
    EXPECT_EQ(client(0)->ps.ammo[5], 30);
    EXPECT_EQ(line(out, "ammo value alone"), "array setter requires index and value");
    EXPECT_EQ(line(out, "ammo 1000"), "integer outside allowed range");
    EXPECT_EQ(line(out, "muted 0 1"), "ok nil");
    EXPECT_EQ(line(out, "muted read"), "ok 1");
    EXPECT_EQ(line(out, "muted 1 1"), "integer outside allowed range");
    EXPECT_EQ(line(out, "health 0"), "integer outside allowed range");
    EXPECT_EQ(line(out, "health 77"), "ok nil");
    EXPECT_EQ(line(out, "health read"), "ok 77");
    EXPECT_EQ(entity(0)->health, 77);
    const char* vectorError = "finite vector components within +/-1000000 required";
    EXPECT_EQ(line(out, "nan origin"), vectorError);
    EXPECT_EQ(line(out, "far origin"), vectorError);
    EXPECT_EQ(line(out, "teleport"), "ok nil");
    EXPECT_EQ(line(out, "classname set"), "readonly or unsupported gentity field: classname");
    EXPECT_EQ(line(out, "three args"), "scalar setter accepts value or zero index and value");
}

// the safe forms: one-line console commands and log entries, kicks by slot
TEST_F(LuaLibrary, AdministrationActsOnSlotsAndRefusesInjectedLines)
{
    module("nd_entities.lua");
    start();
    ASSERT_EQ(join("^1Al^7pha", "r"), 0);
    ASSERT_EQ(join("Bravo", "b"), 1);
    ASSERT_EQ(join("^1Twin", "r"), 2);
    ASSERT_EQ(join("^2tWin", "b"), 3);
    frames(3);
    int health = entity(1)->health;
    ASSERT_GT(health, 1);
    std::string out = run("admin probe");
    EXPECT_EQ(line(out, "lookup plain"), "ok 1");
    EXPECT_EQ(line(out, "lookup coloured"), "ok 0");
    EXPECT_EQ(line(out, "lookup digits"), "ok 1");
    EXPECT_EQ(line(out, "lookup empty slot"), "ok -1");
    EXPECT_EQ(line(out, "lookup long digits"), "ok -1");
    EXPECT_EQ(line(out, "lookup twins"), "ok -1");
    EXPECT_EQ(line(out, "slap"), "ok true");
    EXPECT_EQ(line(out, "slapped health"), "ok 1");
    EXPECT_EQ(line(out, "damage rifle"), "bullet damage requires native hit geometry");
    EXPECT_EQ(line(out, "damage flag 4"), "unsupported damage flags");
    EXPECT_EQ(line(out, "damage gone"), "client is disconnected");
    EXPECT_EQ(line(out, "sound outside"), "relative sound/ path required");
    EXPECT_EQ(line(out, "sound"), "ok nil");
    EXPECT_EQ(line(out, "log newline"), "log text must be one line without ';'");
    EXPECT_EQ(line(out, "log"), "ok nil");
    EXPECT_EQ(line(out, "console semicolon"), "console command must be one line without ';'");
    EXPECT_EQ(line(out, "console"), "ok nil");
    EXPECT_TRUE(queued("say hello\n"));
    EXPECT_FALSE(queued("say hi; quit\n"));
    EXPECT_EQ(line(out, "cvar get"), "ok abc");
    EXPECT_EQ(line(out, "argv 1"), "ok probe");
    EXPECT_EQ(line(out, "info set"), "ok \\b\\2\\a\\9");
    EXPECT_EQ(line(out, "info bad key"), "invalid info key");
    EXPECT_EQ(line(out, "info full"), "info string capacity exceeded");
    EXPECT_EQ(line(out, "team word"),
              "team must be axis, allies or spectator (red/blue/s aliases)");
    EXPECT_EQ(line(out, "server command"), "invalid client slot");
    EXPECT_EQ(line(out, "self"), "ok 0");
    EXPECT_EQ(line(out, "gib"), "ok true");
    EXPECT_EQ(line(out, "gib again"), "ok false");
    EXPECT_EQ(line(out, "slap dead"), "ok false");
    EXPECT_EQ(line(out, "health dead"), "cannot resurrect dead player with health setter");
    EXPECT_EQ(line(out, "teleport dead"), "cannot teleport dead player");
    EXPECT_EQ(line(out, "drop"), "ok nil");
    EXPECT_EQ(server.client(1).dropReason, "bye");
    EXPECT_FALSE(contains(output, "forged"));
    EXPECT_TRUE(contains(output, "admin note\n"));
}
} // namespace
