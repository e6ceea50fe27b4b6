// The server's command tables run end to end in the real module in the stand-in host: every
// vote carried from its call through the electorate's votes to its execution, the referee's
// words, the server console's words; each row checked by the effect and the text it names.
#include <cstring>
#include <functional>

#include "match_host_fixture.h"

namespace
{
class CommandTables : public MatchHostTest
{
  protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(MatchHostTest::SetUp());
        // the map vote needs the map's information file
        ASSERT_EQ(std::system(("mkdir -p '" + home + "/scripts'").c_str()), 0);
        std::ofstream(home + "/scripts/kv_admin.mapinfo") << "{\nmap \"kv_admin\"\n}\n";
        // the kick commands act on a running server only
        server.cvars().set("sv_running", "1", HOST_SET_CONSOLE);
    }

    std::string cvar(const char* name) { return server.cvars().string(name); }
    int toggles() { return std::stoi(server.configstring(CS_SERVERTOGGLES)); }

    // a bot of the host's: it joins a team as a player does
    int bot(const std::string& name, const char* team)
    {
        std::string refusal;
        int n = server.connectClient("\\name\\" + name, true, refusal, "bot");
        if (n < 0)
            return n;
        server.beginClient(n);
        server.clientCommand(n, std::string("team ") + team + " 0 0 0 0 0");
        return n;
    }

    // the console commands the module queued from the mark on, one after the other
    size_t queuedMark() const { return server.queuedConsoleCommands().size(); }
    std::string queuedSince(size_t from) const
    {
        std::string text;
        const std::vector<HostConsoleCommand>& all = server.queuedConsoleCommands();
        for (size_t i = from; i < all.size(); i++)
            text += all[i].text;
        return text;
    }

    std::string printedLine(size_t at) const { return printedSince(at); }

    // dead by his own hand, as the kill command leaves a player
    void killed(int n)
    {
        server.clientCommand(n, "kill");
        frames(1);
        ASSERT_LE(entity(n)->health, 0) << n;
    }
};

// ---- revive ----

// the console's revive finds a player by his name, exactly or by a part of it, human or bot
TEST_F(CommandTables, ReviveFindsAPlayerByNameOrAPartOfIt)
{
    server.cvars().set("sv_cheats", "1", HOST_SET_CONSOLE);
    start();
    ASSERT_EQ(join("Alpha", "r"), 0);
    ASSERT_EQ(join("Bravo", "b"), 1);
    ASSERT_EQ(bot("Kilo", "b"), 2);
    frames(3);
    const struct
    {
        int player;
        const char* command;
    } cases[] = {
        {0, "revive Alpha"},
        {0, "revive lph"},
        {2, "revive kilo"},
        {2, "revive IL"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.command);
        ASSERT_NO_FATAL_FAILURE(killed(c.player));
        console(c.command);
        // revived by himself: half his most health, first aid below level 3
        EXPECT_EQ(entity(c.player)->health, client(c.player)->ps.stats[STAT_MAX_HEALTH] / 2);
        EXPECT_NE(client(c.player)->ps.pm_type, PM_DEAD);
        frames(1);
    }
    // a slot is no name, and a name of nobody revives nobody
    ASSERT_NO_FATAL_FAILURE(killed(1));
    console("revive 1");
    console("revive Zulu");
    EXPECT_LE(entity(1)->health, 0);
}

TEST_F(CommandTables, ReviveNeedsCheats)
{
    start();
    ASSERT_EQ(join("Alpha", "r"), 0);
    frames(3);
    ASSERT_NO_FATAL_FAILURE(killed(0));
    size_t seen = mark(0);
    console("revive Alpha");
    EXPECT_EQ(received(0, seen), "print \"Cheats are not enabled on this server.\n\"\n");
    EXPECT_LE(entity(0)->health, 0);
}
} // namespace
