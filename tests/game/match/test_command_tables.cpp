// The server's command tables run end to end in the real module in the stand-in host: every
// vote carried from its call through the electorate's votes to its execution, the referee's
// words, the server console's words; each row checked by the effect and the text it names.
#include <cstring>
#include <functional>

#include "match_host_fixture.h"

namespace
{
// The table tests built on this fixture share one shape: join players into known slots, take marks
// of what each has received and what is queued, send a row's command, then compare the text since
// the marks and run the row's effect. Rows run in one match and keep their state, so a row may
// need what an earlier one left behind, and moving, adding or removing one can break those after
// it.
class CommandTables : public MatchHostTest
{
  protected:
    void SetUp() override
    {
        // An ASSERT that fails in the base set-up returns only from that function. The wrapper
        // makes this one return too, so the lines below do not run on a half-built host.
        ASSERT_NO_FATAL_FAILURE(MatchHostTest::SetUp());
        // the map vote needs the map's information file
        ASSERT_EQ(std::system(("mkdir -p '" + home + "/scripts'").c_str()), 0);
        // The unnamed stream is destroyed at the end of the statement, which flushes and closes
        // the file, so its text is complete before a test starts the server.
        std::ofstream(home + "/scripts/kv_admin.mapinfo") << "{\nmap \"kv_admin\"\n}\n";
        // the kick commands act on a running server only
        server.cvars().set("sv_running", "1", HOST_SET_CONSOLE);
    }

    std::string cvar(const char* name) { return server.cvars().string(name); }
    // The string is read as a decimal number and its bits are tested one by one: the rows below
    // expect 16 while the match is paused, 32 while teams are locked and 64 while they are locked
    // from spectators. std::stoi throws when there is no number to read, so call this only once
    // the module has filled the string.
    int toggles() { return std::stoi(server.configstring(CS_SERVERTOGGLES)); }

    // a bot of the host's: it joins a team as a player does
    int bot(const std::string& name, const char* team)
    {
        // The text of a refusal is dropped here; the caller sees only the negative number. The
        // tests compare the returned slot with the one they expect, so a refused bot ends the test
        // at that line.
        std::string refusal;
        int n = server.connectClient("\\name\\" + name, true, refusal, "bot");
        if (n < 0)
            return n;
        // The client has to begin before it can send the team command, just as a joining player
        // does. The result of the team command is not checked here.
        server.beginClient(n);
        server.clientCommand(n, std::string("team ") + team + " 0 0 0 0 0");
        return n;
    }

    // the console commands the module queued from the mark on, one after the other
    size_t queuedMark() const { return server.queuedConsoleCommands().size(); }
    std::string queuedSince(size_t from) const
    {
        // The texts are joined with nothing between them, so the line ends in the expected strings
        // are the module's own. With a mark of 3 and five commands in the list, entries 3 and 4
        // are joined; with nothing new the result is empty. Comparing the whole result for
        // equality therefore also shows that no other command was queued.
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
        // This ASSERT returns only from the helper. Callers wrap the call in
        // ASSERT_NO_FATAL_FAILURE so that a player who did not die stops the test, since a revive
        // of a living player would prove nothing.
        ASSERT_LE(entity(n)->health, 0) << n;
    }
};

// ---- revive ----

// the console's revive finds a player by his name, exactly or by a part of it, human or bot
TEST_F(CommandTables, ReviveFindsAPlayerByNameOrAPartOfIt)
{
    // Without this the revive is refused, as ReviveNeedsCheats shows.
    server.cvars().set("sv_cheats", "1", HOST_SET_CONSOLE);
    start();
    ASSERT_EQ(join("Alpha", "r"), 0);
    ASSERT_EQ(join("Bravo", "b"), 1);
    ASSERT_EQ(bot("Kilo", "b"), 2);
    frames(3);
    // The cases cover a full name, a part from the middle, a bot's name in other case and a part
    // in other case: "IL" finds Kilo because case is ignored. Each text fits just one of Alpha,
    // Bravo and Kilo, so it is clear who has to rise.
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
    // The same player is killed again in the following case, so each case relies on the one before
    // having really brought him back.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.command);
        ASSERT_NO_FATAL_FAILURE(killed(c.player));
        console(c.command);
        // revived by himself: half his most health, first aid below level 3
        EXPECT_EQ(entity(c.player)->health, client(c.player)->ps.stats[STAT_MAX_HEALTH] / 2);
        // Checked before the next frame runs, so the command itself must have taken him out of the
        // dead state and not a later think.
        EXPECT_NE(client(c.player)->ps.pm_type, PM_DEAD);
        frames(1);
    }
    // a slot is no name, and a name of nobody revives nobody
    ASSERT_NO_FATAL_FAILURE(killed(1));
    // Slot 1 is Bravo, who lies dead. If the command took slot numbers he would rise here; as no
    // name contains "1", nobody does. The single health check below covers this line and the
    // unknown name together.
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
    // The refusal goes out to the players as a print command, although the line was typed at the
    // console. Equality, not a search, shows that Alpha got this text and nothing else.
    EXPECT_EQ(received(0, seen), "print \"Cheats are not enabled on this server.\n\"\n");
    EXPECT_LE(entity(0)->health, 0);
}
// ---- votes ----

// a vote row: called by one player, voted yes by the others, passed by the flow and carried out
struct VoteRow
{
    // The slot that sends callvote. It is not repeated among the voters, who are the others that
    // say yes.
    int caller;
    const char* call;  // the words after callvote
    // Null alone does not make a row a refused one: the loop decides that by the effect. A row
    // with an effect and no string here, such as warmupdamage, must still start a vote; only the
    // comparison of the vote string is skipped.
    const char* shown; // the vote string; nullptr: refused without a word
    std::vector<int> voters;
    // Null marks a call the module must turn down in silence. Otherwise it runs right after the
    // vote has passed and may run further frames itself when the result needs them.
    std::function<void()> effect; // what its announcement names, checked once it passed
};

// The order of the rows carries the test. Unmute needs the muted Delta and unreferee the referee
// Charlie; swapteams puts Echo on the side of the two who vote him out; his kick leaves four
// players for startmatch; maprestart then returns to warm-up from the countdown. The map vote
// comes last because it leaves the level.
TEST_F(CommandTables, EveryVoteIsCarriedOutOnceTheElectoratePassesIt)
{
    // the two votes that are off by default, on for their rows
    server.cvars().set("vote_allow_referee", "1", HOST_SET_CONSOLE);
    server.cvars().set("vote_allow_timelimit", "1", HOST_SET_CONSOLE);
    // The value is itself a command that sets a marker variable. When the nextmap vote queues
    // "vstr nextmap", the host runs this text, and nextmapran reading 1 proves it without a real
    // change of map. The same text comes back quoted in the command the map vote queues.
    server.cvars().set("nextmap", "set nextmapran 1", HOST_SET_CONSOLE);
    // warm-up lasts until the players are ready, so that each row meets the state it names
    server.cvars().set("g_doWarmup", "1", HOST_SET_CONSOLE);
    start();
    ASSERT_EQ(join("Alpha", "r"), 0);
    ASSERT_EQ(join("Bravo", "b"), 1);
    ASSERT_EQ(join("Charlie", "r"), 2);
    ASSERT_EQ(join("Delta", "b"), 3);
    ASSERT_EQ(join("Echo", "r"), 4);
    frames(1);
    // The opposite of the present setting, so that the vote has something to change. The bit test
    // binds before the question mark: a value of 1 gives 0, and the row then calls "antilag 0" and
    // expects "Anti-Lag DEACTIVATED".
    const int antilag = server.cvars().integer("g_antilag") & 1 ? 0 : 1;
    const int balanced = server.cvars().integer("g_balancedteams") ? 0 : 1;
    // The next of three settings, wrapping round: from 1 it goes to 2, "Everyone", and from 2 to
    // (2 + 1) % 3 = 0, "None". The new value thus differs from the old one whatever the default
    // is.
    const int warmup = (server.cvars().integer("match_warmupDamage") + 1) % 3;
    const char* warmupNames[] = {"None", "Enemies Only", "Everyone"};
    // Both marks are captured by reference in the effects. The rows are built once, before any
    // vote, and still see the marks the loop sets anew for the row it is running.
    size_t seen = 0, queuedAt = 0;
    const std::string on[] = {"DISABLED", "ENABLED"};
    // Announcements are read from what Bravo in slot 1 received. He stays connected through the
    // whole table, so his text can serve each row, including those he calls himself.
    auto announced = [&](const std::string& text)
    { EXPECT_TRUE(contains(received(1, seen), text)) << received(1, seen); };
    const VoteRow rows[] = {
        {0, "comp", nullptr, {}, nullptr},
        {0, "gametype 4", nullptr, {}, nullptr},
        {0, "pub", nullptr, {}, nullptr},
        {0,
         "mute Delta",
         "MUTE Delta",
         {1, 2, 4},
         [&]
         {
             EXPECT_TRUE(client(3)->sess.muted);
             announced("cp \"Delta\n^3has been muted!\n\"");
             // A fresh mark taken after the announcement, so that the search covers only what
             // Bravo gets from Delta's attempt to speak.
             size_t at = mark(1);
             server.clientCommand(3, "say muted words");
             EXPECT_FALSE(contains(received(1, at), "muted words"));
         }},
        {1,
         "unmute Delta",
         "UN-MUTE Delta",
         {0, 2, 4},
         [&]
         {
             EXPECT_FALSE(client(3)->sess.muted);
             announced("cp \"Delta\n^3has been un-muted!\n\"");
         }},
        {2,
         "mutespecs 1",
         "Mute Spectators ACTIVATED",
         {0, 1, 3},
         [&]
         {
             EXPECT_EQ(cvar("match_mutespecs"), "1");
             announced("cpm \"^3Spectator Muting is: ^5ENABLED\n\"");
         }},
        {4,
         antilag ? "antilag 1" : "antilag 0",
         antilag ? "Anti-Lag ACTIVATED" : "Anti-Lag DEACTIVATED",
         {0, 1, 2},
         [&]
         {
             EXPECT_EQ(server.cvars().integer("g_antilag"), antilag);
             announced("cpm \"^3Anti-Lag is: ^5" + on[antilag] + "\n\"");
         }},
        {0,
         balanced ? "balancedteams 1" : "balancedteams 0",
         balanced ? "Balanced Teams ACTIVATED" : "Balanced Teams DEACTIVATED",
         {1, 2, 3},
         [&]
         {
             // One vote moves three settings together. Checking each by name shows which of them
             // lagged behind when the row fails.
             for (const char* name :
                  {"g_balancedteams", "g_teamForceBalance", "g_lms_teamForceBalance"})
                 EXPECT_EQ(server.cvars().integer(name), balanced) << name;
             announced("cpm \"^3Balanced Teams is: ^5" + on[balanced] + "\n\"");
         }},
        {1,
         warmup == 0   ? "warmupdamage 0"
         : warmup == 1 ? "warmupdamage 1"
                       : "warmupdamage 2",
         nullptr,
         {0, 2, 4},
         [&]
         {
             announced(std::string("print \"^3Warmup Damage set to: ^5") + warmupNames[warmup] +
                       "\n\"");
             frames(1);
             EXPECT_EQ(server.cvars().integer("match_warmupDamage"), warmup);
         }},
        {2,
         "timelimit 7.5",
         "Timelimit 7.5",
         {0, 1, 3},
         [&]
         {
             announced("print \"^3Timelimit set to: ^57.5\n\"");
             // The vote does not set the variable itself but queues a console line, which the host
             // carries out in the next frame. That is why the value is read only after the frame
             // below. Variable names ignore case, so "Timelimit" changes timelimit.
             EXPECT_EQ(queuedSince(queuedAt), "Timelimit 7.5\n");
             frames(1);
             EXPECT_EQ(cvar("timelimit"), "7.5");
         }},
        {4,
         "referee Charlie",
         "Referee Charlie",
         {0, 1, 3},
         [&]
         {
             EXPECT_EQ(client(2)->sess.referee, 1);
             // Each team has its own bit, 1 for axis and 2 for allies, so 3 is an invitation from
             // both. The unreferee row expects the field to fall back to 0.
             EXPECT_EQ(client(2)->sess.spec_invite, 3);
             announced("cp \"Charlie^7 is now a referee\n\"");
         }},
        {0,
         "unreferee Charlie",
         "UNReferee Charlie",
         {1, 3, 4},
         [&]
         {
             EXPECT_EQ(client(2)->sess.referee, 0);
             EXPECT_EQ(client(2)->sess.spec_invite, 0);
             announced("cp \"Charlie^7\nis no longer a referee\n\"");
         }},
        {1,
         "swapteams",
         "Swap Teams ",
         {0, 2, 3, 4},
         [&]
         {
             // during warm-up at once
             EXPECT_EQ(client(0)->sess.sessionTeam, TEAM_ALLIES);
             EXPECT_EQ(client(1)->sess.sessionTeam, TEAM_AXIS);
             EXPECT_EQ(client(3)->sess.sessionTeam, TEAM_AXIS);
             announced("cp \"^1Teams have been swapped!\n\"");
         }},
        // Echo is now on the blue team with Alpha and Charlie: they are the kick's electorate
        {0,
         "kick Echo",
         "KICK Echo",
         {2},
         [&]
         {
             // The name has been turned into slot 4 by the time the command is queued. The drop
             // happens when the host runs that line, so the reason can be read only after a frame.
             // From here on slot 4 is empty and later rows use slots 0 to 3.
             EXPECT_EQ(queuedSince(queuedAt), "clientkick 4\n");
             announced("cp \"Echo\n^3has been kicked!\n\"");
             frames(1);
             EXPECT_EQ(server.client(4).dropReason, "player kicked");
         }},
        {2,
         "nextmap",
         "Load Next Map ",
         {0, 1, 3},
         [&]
         {
             EXPECT_EQ(queuedSince(queuedAt), "vstr nextmap\n");
             announced("cp \"^3*** Loading nextmap! ***\n\"");
             frames(1);
             EXPECT_EQ(cvar("nextmapran"), "1");
         }},
        // three in four, whatever vote_percent says: every one of the four
        {3,
         "startmatch",
         "Start Match ",
         {0, 1, 2},
         [&]
         {
             // The vote makes the players ready directly, before any frame. The state change to
             // the countdown follows from that in the next frame.
             for (int n : {0, 1, 2, 3})
                 EXPECT_TRUE(client(n)->pers.ready) << n;
             // the next frame starts the countdown
             frames(1);
             EXPECT_EQ(cvar("gamestate"), "1");
         }},
        {0,
         "maprestart",
         "Map Restart ",
         {1, 2, 3},
         [&]
         {
             EXPECT_EQ(queuedSince(queuedAt), "map_restart 0 5\n");
             announced("cp \"^1*** Level Restarted! ***\n\"");
             // Kept only for the failure text below; the number of level starts itself is not
             // compared.
             const int starts = server.levelStarts();
             frames(2);
             EXPECT_EQ(cvar("gamestate"), "2") << "warm-up again, after " << starts;
         }},
        {1,
         "matchreset",
         "Match Reset ",
         {0, 2, 3},
         [&]
         {
             EXPECT_EQ(queuedSince(queuedAt), "map_restart 0 5\n");
             announced("cp \"^1*** Match Reset! ***\n\"");
             // Lets the queued restart take place before the next row calls its vote; otherwise
             // that vote would be under way when the level starts again.
             frames(2);
         }},
        // the host changes the map at its next frame, past the end of the table
        {2,
         "map kv_admin",
         "Change map to kv_admin",
         {0, 1, 3},
         [&]
         { EXPECT_EQ(queuedSince(queuedAt), "map kv_admin; set nextmap \"set nextmapran 1\"\n"); }},
    };
    for (const VoteRow& row : rows)
    {
        SCOPED_TRACE(row.call);
        // The marks are taken before the call, since the vote's own messages and queued commands
        // must lie behind them. For a vote called by Bravo the two text marks are the same place.
        seen = mark(1);
        queuedAt = queuedMark();
        size_t callerSeen = mark(row.caller);
        server.clientCommand(row.caller, std::string("callvote ") + row.call);
        if (!row.effect)
        {
            // A refused call must leave no trace: no text for the caller and no vote time. The
            // vote time is empty between votes because each earlier row waited until its vote had
            // ended.
            EXPECT_EQ(received(row.caller, callerSeen), "");
            EXPECT_EQ(server.configstring(CS_VOTE_TIME), "");
            continue;
        }
        if (row.shown)
        {
            EXPECT_EQ(server.configstring(CS_VOTE_STRING), row.shown);
        }
        // An empty vote time means that no vote is running. The test ends here instead of going
        // on, because later rows count on this one's result; the caller's text is printed since it
        // holds the reason for a refusal.
        ASSERT_NE(server.configstring(CS_VOTE_TIME), "") << received(row.caller, callerSeen);
        for (int n : row.voters)
            server.clientCommand(n, "vote yes");
        // The module counts the votes in its frames, so frames run until the vote time is cleared,
        // 40 at most, so that a vote that hangs fails the check below and does not stall the test.
        // The loop stops at the frame that ends the vote, and the effect goes on from that point.
        for (int i = 0; i < 40 && server.configstring(CS_VOTE_TIME) != ""; i++)
            server.runFrame();
        ASSERT_EQ(server.configstring(CS_VOTE_TIME), "");
        // A vote that failed clears the vote time as well. Only this text tells a passed vote from
        // a lost one.
        announced("cpm \"^5Vote passed!\n\"");
        row.effect();
    }
}

// ---- the referee's words ----

// a referee's word: run at once, its effect and the texts it names
struct RefRow
{
    const char* command; // after "ref "
    // Must be set in each row: the loop calls it without a test, and calling an empty
    // std::function throws. Rows that expect silence use the shared check named nothing.
    std::function<void()> effect;
};

// Charlie in slot 2 sends all the rows. The table again depends on its order: swapteams sets the
// sides the put words start from, Kilo is removed and then put back on a team, and Delta is kicked
// only after the rows that need him. Maprestart brings back warm-up so that allready can start the
// countdown a second time.
TEST_F(CommandTables, EveryRefereeWordRunsAtOnce)
{
    server.cvars().set("refereePassword", "Whistle", HOST_SET_CONSOLE);
    server.cvars().set("nextmap", "set nextmapran 1", HOST_SET_CONSOLE);
    server.cvars().set("g_doWarmup", "1", HOST_SET_CONSOLE);
    start();
    ASSERT_EQ(join("Alpha", "r"), 0);
    ASSERT_EQ(join("Bravo", "b"), 1);
    ASSERT_EQ(join("Charlie", "r"), 2);
    ASSERT_EQ(join("Delta", "b"), 3);
    ASSERT_EQ(bot("Kilo", "b"), 4);
    frames(1);
    // The password given as the argument is what makes Charlie a referee; the rows below would
    // otherwise be sent by an ordinary player.
    server.clientCommand(2, "ref Whistle");
    ASSERT_EQ(client(2)->sess.referee, 1);
    // the settings as the module reads them once its frames took them up
    frames(2);
    const int antilag = server.cvars().integer("g_antilag") & 1 ? 0 : 1;
    const int balanced = server.cvars().integer("g_balancedteams") ? 0 : 1;
    const int warmup = (server.cvars().integer("match_warmupDamage") + 1) % 3;
    const char* warmupNames[] = {"None", "Enemies Only", "Everyone"};
    const std::string on[] = {"DISABLED", "ENABLED"};
    size_t seen = 0, refSeen = 0, queuedAt = 0, delta = 0;
    auto toAll = [&](const std::string& text)
    { EXPECT_TRUE(contains(received(1, seen), text)) << received(1, seen); };
    auto toReferee = [&](const std::string& text)
    { EXPECT_TRUE(contains(received(2, refSeen), text)) << received(2, refSeen); };
    // This notice is checked only for some words, while mute and kick are checked for not sending
    // it.
    auto settingChange = [&] { toAll("cp \"^1** Referee Server Setting Change **\n\""); };
    // Silence is required on both sides: the referee gets no answer and Bravo no announcement.
    auto nothing = [&]
    {
        EXPECT_EQ(received(2, refSeen), "");
        EXPECT_EQ(received(1, seen), "");
    };
    auto team = [&](int n) { return client(n)->sess.sessionTeam; };
    const RefRow rows[] = {
        // the vote words
        {"comp", nothing},
        {"gametype 4", nothing},
        {"pub", nothing},
        {"mutespecs 1",
         [&]
         {
             settingChange();
             toAll("cpm \"^3Spectator Muting is: ^5ENABLED\n\"");
             EXPECT_EQ(cvar("match_mutespecs"), "1");
         }},
        {antilag ? "antilag 1" : "antilag 0",
         [&]
         {
             toAll("cpm \"^3Anti-Lag is: ^5" + on[antilag] + "\n\"");
             EXPECT_EQ(server.cvars().integer("g_antilag"), antilag);
         }},
        {balanced ? "balancedteams 1" : "balancedteams 0",
         [&]
         {
             toAll("cpm \"^3Balanced Teams is: ^5" + on[balanced] + "\n\"");
             EXPECT_EQ(server.cvars().integer("g_teamForceBalance"), balanced);
         }},
        {warmup == 0   ? "warmupdamage 0"
         : warmup == 1 ? "warmupdamage 1"
                       : "warmupdamage 2",
         [&]
         {
             toAll(std::string("print \"^3Warmup Damage set to: ^5") + warmupNames[warmup] +
                   "\n\"");
             frames(1);
             EXPECT_EQ(server.cvars().integer("match_warmupDamage"), warmup);
         }},
        {"timelimit 12",
         [&]
         {
             toAll("print \"^3Timelimit set to: ^512\n\"");
             frames(1);
             EXPECT_EQ(cvar("timelimit"), "12");
         }},
        {"referee Delta",
         [&]
         {
             toAll("cp \"Delta^7 is now a referee\n\"");
             EXPECT_EQ(client(3)->sess.referee, 1);
         }},
        {"unreferee Delta",
         [&]
         {
             toAll("cp \"Delta^7\nis no longer a referee\n\"");
             EXPECT_EQ(client(3)->sess.referee, 0);
         }},
        {"swapteams",
         [&]
         {
             toAll("cp \"^1Teams have been swapped!\n\"");
             EXPECT_EQ(team(0), TEAM_ALLIES);
             EXPECT_EQ(team(1), TEAM_AXIS);
             EXPECT_EQ(team(4), TEAM_AXIS);
         }},
        // the referee's own words; a player by name, part of it or slot, human and bot
        {"mute Delta",
         [&]
         {
             EXPECT_TRUE(client(3)->sess.muted);
             // Delta is told in person, so this is looked for in his own text and not in Bravo's.
             // The next row then repeats the word and relies on him still being muted.
             EXPECT_TRUE(contains(received(3, delta), "print \"^5You've been muted\n\""));
             EXPECT_FALSE(contains(received(1, seen), "Referee Server Setting Change"));
         }},
        {"mute Delta", [&] { toReferee("cpm \"\"Delta\" is already muted!\n\n\""); }},
        {"unmute 3", [&] { EXPECT_FALSE(client(3)->sess.muted); }},
        {"mute Kilo", [&] { EXPECT_TRUE(client(4)->sess.muted); }},
        {"unmute 4", [&] { EXPECT_FALSE(client(4)->sess.muted); }},
        {"mute Kil",
         [&]
         {
             // Part of a name is not enough here, unlike the console's revive: "Kil" finds nobody,
             // the referee is told so, and Kilo keeps the unmuted state the row before gave him.
             toReferee("print \"User [lof]Kil [lon]is not on the server\n\"");
             EXPECT_FALSE(client(4)->sess.muted);
         }},
        {"putaxis Alpha", [&] { EXPECT_EQ(team(0), TEAM_AXIS); }},
        {"putallies 0", [&] { EXPECT_EQ(team(0), TEAM_ALLIES); }},
        {"putaxis Alp",
         [&]
         {
             toReferee("print \"User [lof]Alp [lon]is not on the server\n\"");
             EXPECT_EQ(team(0), TEAM_ALLIES);
         }},
        {"putallies Kilo", [&] { EXPECT_EQ(team(4), TEAM_ALLIES); }},
        {"putaxis 4", [&] { EXPECT_EQ(team(4), TEAM_AXIS); }},
        {"putaxis 4", [&] { toReferee("cpm \"\"Kilo\" is already on team "); }},
        {"remove Kilo",
         [&]
         {
             // The expected text stops before the team's name, so the row holds whichever side
             // Kilo was taken from.
             toAll("cp \"Kilo\n^7removed from team ");
             EXPECT_EQ(team(4), TEAM_SPECTATOR);
         }},
        {"remove 4", [&] { toReferee("cpm \"You can only remove people in the game!\n\""); }},
        {"putallies kilo", [&] { EXPECT_EQ(team(4), TEAM_ALLIES); }},
        {"lock",
         [&]
         {
             toReferee("cpm \"You have LOCKED teams\n\n\"");
             EXPECT_EQ(toggles() & 32, 32);
         }},
        {"unlock",
         [&]
         {
             toReferee("cpm \"You have UNLOCKED teams\n\n\"");
             EXPECT_EQ(toggles() & 32, 0);
         }},
        {"speclock", [&] { EXPECT_EQ(toggles() & 64, 64); }},
        {"specunlock", [&] { EXPECT_EQ(toggles() & 64, 0); }},
        {"help", [&] { toReferee("print \"\n^3Referee commands:^7\n\""); }},
        {"warmup 30",
         [&]
         {
             // The variable has changed as soon as the word has run. The frame is for the next
             // row, where the bare word must answer with the 30 set here.
             EXPECT_EQ(cvar("g_warmup"), "30");
             frames(1);
         }},
        {"warmup", [&] { toReferee("cpm \"Warmup Time: 30\n\n\""); }},
        {"warn Delta camping",
         [&] { toAll("cpm \"Delta^7 was issued a ^1Warning^7 (camping)\n\""); }},
        {"pause",
         [&]
         {
             toAll("print \"^3Referee ^1PAUSED^3 the match^3!\n\"");
             EXPECT_EQ(toggles() & 16, 16);
             // Pausing starts the waiting time between a player's team controls. Clearing it lets
             // the unpause in the next row through at once.
             client(2)->pers.cmd_debounce = 0;
         }},
        {"unpause",
         [&]
         {
             toAll("print \"\n^3Referee ^5UNPAUSES^3 the match ... resuming in 10 seconds!\n\n\"");
             // The match resumes only after the announced ten seconds, so frames run until bit 16
             // falls. The limit of 300 turns a match that stays paused into a failed check instead
             // of an endless loop.
             for (int i = 0; i < 300 && (toggles() & 16); i++)
                 server.runFrame();
             EXPECT_EQ(toggles() & 16, 0);
         }},
        {"kick Delta",
         [&]
         {
             EXPECT_EQ(queuedSince(queuedAt), "clientkick 3\n");
             toAll("cp \"Delta\n^3has been kicked!\n\"");
             // A kick has its own announcement, and the general notice about changed settings must
             // not come with it.
             EXPECT_FALSE(contains(received(1, seen), "Referee Server Setting Change"));
             frames(1);
             EXPECT_EQ(server.client(3).dropReason, "player kicked");
         }},
        {"nextmap",
         [&]
         {
             toAll("cp \"^3*** Loading nextmap! ***\n\"");
             frames(1);
             EXPECT_EQ(cvar("nextmapran"), "1");
         }},
        {"startmatch",
         [&]
         {
             // Slot 3 is left out because Delta was kicked two rows earlier. The bot in slot 4 has
             // to be ready like the human players.
             for (int n : {0, 1, 2, 4})
                 EXPECT_TRUE(client(n)->pers.ready) << n;
             frames(1);
             EXPECT_EQ(cvar("gamestate"), "1");
         }},
        {"maprestart",
         [&]
         {
             toAll("cp \"^1*** Level Restarted! ***\n\"");
             EXPECT_EQ(queuedSince(queuedAt), "map_restart 0 5\n");
             frames(2);
             EXPECT_EQ(cvar("gamestate"), "2");
         }},
        {"allready",
         [&]
         {
             for (int n : {0, 1, 2, 4})
                 EXPECT_TRUE(client(n)->pers.ready) << n;
             frames(1);
             EXPECT_EQ(cvar("gamestate"), "1");
         }},
        {"matchreset",
         [&]
         {
             toAll("cp \"^1*** Match Reset! ***\n\"");
             EXPECT_EQ(queuedSince(queuedAt), "map_restart 0 5\n");
             frames(2);
         }},
        {"map kv_admin",
         [&]
         {
             settingChange();
             EXPECT_EQ(queuedSince(queuedAt), "map kv_admin; set nextmap \"set nextmapran 1\"\n");
         }},
    };
    for (const RefRow& row : rows)
    {
        SCOPED_TRACE(row.command);
        seen = mark(1);
        refSeen = mark(2);
        // After Delta's kick his slot is free, so no mark is taken for it. Zero does no harm
        // there, as only the first mute row reads this mark and it runs while he is still
        // connected.
        delta = server.client(3).state == HOST_CLIENT_FREE ? 0 : mark(3);
        queuedAt = queuedMark();
        server.clientCommand(2, std::string("ref ") + row.command);
        // Unlike the vote loop, no frame runs between the command and its effect: a referee's word
        // has to act within the command itself. An effect that needs the host to work off its
        // queue runs the frames on its own.
        row.effect();
        // no running vote is touched
        EXPECT_EQ(server.configstring(CS_VOTE_TIME), "");
    }
}

// ---- the server console ----

// a console line: the text the module prints for it (nullptr: none checked) and its effect
struct ConsoleRow
{
    const char* line;
    // A part of the text is enough, looked for in what was printed since the row began. Null
    // leaves the printed text unchecked, and a row with neither text nor effect shows only that
    // the line can be run.
    const char* printed;
    std::function<void()> effect;
};

// Alpha in slot 0 stays connected to the end, which is why player texts are read from him. Bravo,
// Kilo and Delta are dropped by the kick rows near the end, and the campaign row comes last since
// it changes the map.
TEST_F(CommandTables, EveryServerConsoleWordDoesWhatItNames)
{
    // a listen server with the server's own bots
    server.cvars().set("dedicated", "0", HOST_SET_HOST);
    server.cvars().set("bot_enable", "1", HOST_SET_CONSOLE);
    server.cvars().set("g_doWarmup", "1", HOST_SET_CONSOLE);
    start();
    ASSERT_EQ(join("Alpha", "r"), 0);
    ASSERT_EQ(join("Bravo", "b"), 1);
    ASSERT_EQ(bot("Kilo", "b"), 2);
    ASSERT_EQ(join("Delta", "r"), 3);
    frames(2);
    size_t seen = 0, queuedAt = 0;
    auto team = [&](int n) { return client(n)->sess.sessionTeam; };
    auto toAll = [&](const std::string& text)
    { EXPECT_TRUE(contains(received(0, seen), text)) << received(0, seen); };
    // A command the module turns down is reported by the host as unknown. The search covers the
    // output since the start, not just this row, and the pattern has no closing quote, so it also
    // fits any longer unknown word with the same beginning.
    auto taken = [&](const std::string& line)
    { return !contains(output, "Unknown command \"" + line); };
    // The game_memory row with an effect is there to switch vexabot_enable on, so that addbot and
    // kickbot are turned away; the kickbot row switches it off again. Without that the later
    // "addbot 3 r" could not add its bot. The ban row is likewise undone by the removeip row soon
    // after it.
    const ConsoleRow rows[] = {
        {"lua_status", "Lua: 0 loaded, 0 active. Check lua_modules", nullptr},
        {"bot", "Vexa-bot is disabled; set vexabot_enable 1 and restart the map.\n", nullptr},
        // the bot library's switch, latched: as a restarted map reads it
        {"game_memory", nullptr, [&] { server.cvars().set("vexabot_enable", "1", HOST_SET_HOST); }},
        {"addbot",
         "Vexa-bot mode: use bot addbot or bot kickbot; the internal bot commands are "
         "disabled.\n",
         nullptr},
        {"kickbot Kilo",
         "Vexa-bot mode: use bot addbot or bot kickbot; the internal bot commands "
         "are disabled.\n",
         [&] { server.cvars().set("vexabot_enable", "0", HOST_SET_HOST); }},
        {"entitylist", "  1:ET_PLAYER           player\n", nullptr},
        {"game_memory", "Game memory status: ", nullptr},
        // a player by name or slot, human and bot; a part of a name is nobody
        {"forceteam Alpha s", nullptr, [&] { EXPECT_EQ(team(0), TEAM_SPECTATOR); }},
        {"forceteam 0 r", nullptr, [&] { EXPECT_EQ(team(0), TEAM_AXIS); }},
        {"forceteam alp s", "User alp is not on the server\n",
         [&] { EXPECT_EQ(team(0), TEAM_AXIS); }},
        {"forceteam Kilo s", nullptr, [&] { EXPECT_EQ(team(2), TEAM_SPECTATOR); }},
        {"forceteam 2 b", nullptr, [&] { EXPECT_EQ(team(2), TEAM_ALLIES); }},
        {"forceteam 9 b", "Client 9 is not connected\n", nullptr},
        {"addip 10.1.2", nullptr, [&] { EXPECT_EQ(cvar("g_banIPs"), "10.1.2.* "); }},
        {"removeip 10.1.2", "Removed.\n", [&] { EXPECT_EQ(cvar("g_banIPs"), ""); }},
        {"listip", nullptr, [&] { EXPECT_EQ(queuedSince(queuedAt), "g_banIPs\n"); }},
        {"listmaxlivesip", nullptr, nullptr},
        {"makeReferee Alpha", "Alpha has been made a referee.\n",
         [&]
         {
             EXPECT_EQ(client(0)->sess.referee, 1);
             // The promotion is typed at the console but told to the players too, so both the
             // printed line and Alpha's text are checked.
             toAll("cp \"Alpha\n^3has been made a referee\n\"");
         }},
        {"makeReferee Alpha", "User is already authed.\n", nullptr},
        {"makeReferee alp", "Client not on server.", nullptr},
        {"makeReferee 3", "Client not on server.", [&] { EXPECT_EQ(client(3)->sess.referee, 0); }},
        {"makeReferee kilo", "kilo has been made a referee.\n",
         [&] { EXPECT_EQ(client(2)->sess.referee, 1); }},
        {"removeReferee Alpha", "Alpha is no longer a referee.\n",
         [&] { EXPECT_EQ(client(0)->sess.referee, 0); }},
        {"removeReferee Alpha", "User is not a referee.\n", nullptr},
        {"removeReferee Kilo", "Kilo is no longer a referee.\n",
         [&] { EXPECT_EQ(client(2)->sess.referee, 0); }},
        {"ban Bravo", nullptr,
         [&]
         {
             EXPECT_EQ(cvar("g_banIPs"), "192.0.2.2 ");
             // Banning only adds the address to the list; Bravo is not dropped. Later rows still
             // count on him in slot 1 until "kick Bravo 0".
             EXPECT_EQ(server.client(1).dropReason, "");
         }},
        {"ban bra", "Client not on server.", nullptr},
        {"removeip 192.0.2.2", "Removed.\n", nullptr},
        {"listcampaigns", "1 campaigns found:\n depotrun\n", nullptr},
        {"campaign nowhere", "Can't find campaign 'nowhere'\n",
         [&] { EXPECT_NE(cvar("g_gametype"), "4"); }},
        {"spawnbot", nullptr, [&] { EXPECT_TRUE(taken("spawnbot")); }},
        {"revive Alpha", nullptr,
         [&] { toAll("print \"Cheats are not enabled on this server.\n\""); }},
        {"ref pause", nullptr,
         [&]
         {
             // From the console the announcement names "ref" as the one who paused, where a player
             // with referee rights is shown as "Referee".
             toAll("print \"^3ref ^1PAUSED^3 the match^3!\n\"");
             EXPECT_EQ(toggles() & 16, 16);
         }},
        {"ref unpause", nullptr,
         [&]
         {
             for (int i = 0; i < 300 && (toggles() & 16); i++)
                 server.runFrame();
             EXPECT_EQ(toggles() & 16, 0);
         }},
        {"ref dance", "\nAdditional console commands:\n", nullptr},
        // what the module does not take goes back to the host
        {"say hello", nullptr,
         [&]
         {
             // The module does not handle chat from this console, so the host calls the word
             // unknown and no player hears it.
             EXPECT_FALSE(taken("say"));
             EXPECT_FALSE(contains(received(0, seen), "hello"));
         }},
        {"dance", nullptr, [&] { EXPECT_FALSE(taken("dance")); }},
        {"start_match", nullptr,
         [&]
         {
             for (int n : {0, 1, 2, 3})
                 EXPECT_TRUE(client(n)->pers.ready) << n;
             frames(1);
             EXPECT_EQ(cvar("gamestate"), "1");
         }},
        {"reset_match", nullptr,
         [&]
         {
             EXPECT_EQ(queuedSince(queuedAt), "map_restart 0 5\n");
             // The ready marks are gone as soon as the command has run, before the queued restart.
             // The two frames then carry out the restart and bring warm-up back.
             for (int n : {0, 1, 2, 3})
                 EXPECT_FALSE(client(n)->pers.ready) << n;
             frames(2);
             EXPECT_EQ(cvar("gamestate"), "2");
         }},
        {"swap_teams", nullptr,
         [&]
         {
             toAll("cp \"^1Teams have been swapped!\n\"");
             EXPECT_EQ(team(0), TEAM_ALLIES);
             EXPECT_EQ(team(1), TEAM_AXIS);
         }},
        {"shuffle_teams", nullptr,
         [&]
         {
             // Who lands on which side is left open; only the balance is fixed. Each comparison
             // adds 0 or 1, so four players split evenly give 2.
             int axis = 0;
             for (int n : {0, 1, 2, 3})
                 axis += team(n) == TEAM_AXIS;
             EXPECT_EQ(axis, 2);
         }},
        // the host gives a bot the highest free slot
        {"addbot 3 r", nullptr,
         [&]
         {
             EXPECT_EQ(server.client(19).state, HOST_CLIENT_ACTIVE);
             EXPECT_TRUE(entity(19)->r.svFlags & SVF_BOT);
             EXPECT_EQ(team(19), TEAM_AXIS);
             std::string name = client(19)->pers.netname;
             // A search from the end limited to position 0 finds the prefix only at the very
             // start, so this asks whether the name begins with it.
             EXPECT_EQ(name.rfind("[bot]", 0), 0u) << name;
             // A new mark, so that anything addbot itself queued is left out and only the kick's
             // line is compared. The kick uses the name the module chose, as the test cannot know
             // it beforehand.
             queuedAt = queuedMark();
             console("kickbot " + name);
             EXPECT_EQ(queuedSince(queuedAt), "clientkick 19\n");
         }},
        {"kickbot", "Usage:  kickbot <name>\n", nullptr},
        {"kickbot Nobody", "No bots found with that name.\n", nullptr},
        {"kick bra", "Player bra is not on the server\n",
         [&] { EXPECT_EQ(server.client(1).dropReason, ""); }},
        {"kick 1", "Player 1 is not on the server\n", nullptr},
        {"kick Bravo 0", nullptr,
         [&]
         {
             frames(1);
             EXPECT_EQ(server.client(1).dropReason, "player kicked");
         }},
        {"clientkick Kilo", "Bad client slot: Kilo\n", nullptr},
        {"clientkick 2", nullptr,
         [&]
         {
             frames(1);
             EXPECT_EQ(server.client(2).dropReason, "player kicked");
         }},
        {"kick Delta", nullptr,
         [&]
         {
             frames(1);
             EXPECT_EQ(server.client(3).dropReason, "player kicked");
         }},
        // game type 4 as the command sets it; the level start then takes 5
        {"campaign depotrun", nullptr,
         [&]
         {
             EXPECT_EQ(cvar("g_gametype"), "4");
             EXPECT_EQ(cvar("g_currentCampaign"), "depotrun");
             EXPECT_EQ(queuedSince(queuedAt), "map kv_depot\n");
             // Taken after the command but before the frame in which the host loads the map, so
             // the message below is found only if the level start printed it. The game type has to
             // be read as 4 before that same frame, because the start replaces it.
             size_t at = output.size();
             frames(1);
             EXPECT_EQ(server.mapName(), "kv_depot");
             EXPECT_TRUE(contains(printedSince(at), "g_gametype 4 is out of range, defaulting "
                                                    "to GT_KORV_LMS(5)\n"))
                 << printedSince(at);
             EXPECT_EQ(cvar("g_gametype"), "5");
         }},
    };
    for (const ConsoleRow& row : rows)
    {
        SCOPED_TRACE(row.line);
        seen = mark(0);
        queuedAt = queuedMark();
        size_t at = output.size();
        console(row.line);
        if (row.printed)
        {
            // The printed text is compared before the effect runs, since effects may run frames or
            // further console lines that print more.
            EXPECT_TRUE(contains(printedSince(at), row.printed)) << printedSince(at);
        }
        if (row.effect)
            row.effect();
    }
}

// ---- client commands ----

// a player's command: the text he gets for it (nullptr: none checked) and its effect
struct ClientRow
{
    int sender;
    const char* command;
    // Null still demands something: the loop then checks that the sender was not told the command
    // is unknown.
    const char* reply;
    std::function<void()> effect;
};

// Slots 0 and 2 are on one team, 1 and 3 on the other, and slot 4 watches, so each row can tell
// own team, other team and spectator apart. Rows build on one another: specinvite works while the
// speclock before it holds and is refused after specunlock, and the timeout must be ended by the
// team that called it.
TEST_F(CommandTables, EveryClientCommandRowDoesWhatItNames)
{
    server.cvars().set("team_nocontrols", "0", HOST_SET_CONSOLE);
    server.cvars().set("g_doWarmup", "1", HOST_SET_CONSOLE);
    start();
    ASSERT_EQ(join("Alpha", "r"), 0);
    ASSERT_EQ(join("Bravo", "b"), 1);
    ASSERT_EQ(join("Charlie", "r"), 2);
    ASSERT_EQ(bot("Kilo", "b"), 3);
    ASSERT_EQ(join("Watcher", "s"), 4);
    frames(2);
    // One mark for each slot, because a command's text may have to reach one player and stay away
    // from another.
    size_t seen[MAX_CLIENTS] = {};
    auto got = [&](int n) { return received(n, seen[n]); };
    auto following = [&](int target)
    {
        // Both fields are needed: the state says that he follows somebody, the other whom. After
        // the refused "follow alp" the target must still be 3, from the row before.
        EXPECT_EQ(client(4)->sess.spectatorState, SPECTATOR_FOLLOW);
        EXPECT_EQ(client(4)->sess.spectatorClient, target);
    };
    const ClientRow rows[] = {
        // rows without a handler are the client's own
        {0, "+stats", "print \"unknown cmd[lof] +stats\n\"", nullptr},
        {0, "+topshots", "print \"unknown cmd[lof] +topshots\n\"", nullptr},
        {0, "autorecord", "print \"unknown cmd[lof] autorecord\n\"", nullptr},
        {0, "autoscreenshot", "print \"unknown cmd[lof] autoscreenshot\n\"", nullptr},
        {0, "currenttime", "print \"unknown cmd[lof] currenttime\n\"", nullptr},
        {0, "statsdump", "print \"unknown cmd[lof] statsdump\n\"", nullptr},
        {0, "?", "cpm \"^5\nAvailable Pelm Game-Commands:\n----------------------------\n\"",
         nullptr},
        {0, "commands", "print \"^3+stats           currenttime      ref              team",
         nullptr},
        {0, "team ?",
         "print \"\n^3team <b|r|s|none>:^7 Joins a team (b = allies, r = axis, s = "
         "spectator)\n\n\"",
         [&] { EXPECT_EQ(client(0)->sess.sessionTeam, TEAM_AXIS); }},
        {0, "team", "print \"Axis team\n\"", nullptr},
        {0, "callvote dance", "\n^3>>> Unknown vote command: ^7dance \n", nullptr},
        // a player by name or slot, human and bot; a part of a name is nobody
        {4, "follow Alpha", nullptr, [&] { following(0); }},
        {4, "follow 3", nullptr, [&] { following(3); }},
        {4, "follow Bravo", nullptr, [&] { following(1); }},
        {4, "follow kilo", nullptr, [&] { following(3); }},
        {4, "follow alp", "print \"User [lof]alp [lon]is not on the server\n\"",
         [&] { following(3); }},
        {0, "weaponstats Kilo", nullptr, nullptr},
        {0, "weaponstats kil", "print \"User [lof]kil [lon]is not on the server\n\"", nullptr},
        // team controls wait five seconds between two of a player's
        {0, "lock", "cp \"The ^1Terrorists^7 team is now locked!\n\"",
         [&]
         {
             // No frame runs between the lock and this unlock, so the full wait of 5.0 seconds is
             // still reported. The refusal leaves the team locked; the next row has its waiting
             // time cleared by the loop and can then unlock it.
             size_t at = mark(0);
             server.clientCommand(0, "unlock");
             EXPECT_EQ(received(0, at), "print \"Wait another 5.0s to issue ^3unlock\n\"\n");
         }},
        {0, "unlock", "cp \"The ^1Terrorists^7 team is now unlocked!\n\"", nullptr},
        {0, "speclock", "cpm \"Use ^3specinvite^7 to invite people to spectate.\n\"",
         [&] {
             // The sender is told how to invite, while the other team learns of the lock. Bravo's
             // text is therefore searched here and not Alpha's.
             EXPECT_TRUE(contains(got(1), "The ^1Terrorists^7 team is now locked from spectators"));
         }},
        {0, "specinvite Watcher", "print \"Watcher^7 has been sent a spectator invitation.\n\"",
         [&] { EXPECT_EQ(client(4)->sess.spec_invite & TEAM_AXIS, TEAM_AXIS); }},
        {0, "specinvite Alpha", "cpm \"You can't specinvite yourself!\n\"", nullptr},
        {0, "specunlock", nullptr, nullptr},
        {0, "specinvite Watcher", "cpm \"Your team isn't locked from spectators!\n\"", nullptr},
        {0, "players", "^7 total players\n", nullptr},
        {0, "ref", "cpm \"Sorry, referee status disabled on this server.\n\"", nullptr},
        {0, "say_teamnl for the team", nullptr,
         [&]
         {
             // Charlie shares Alpha's team and must hear it; Bravo is on the other side and must
             // not.
             EXPECT_TRUE(contains(got(2), "for the team"));
             EXPECT_FALSE(contains(got(1), "for the team"));
         }},
        {0, "scores", nullptr, nullptr},
        {0, "statsall", nullptr, nullptr},
        {0, "topshots", nullptr, nullptr},
        {0, "bottomshots", nullptr, nullptr},
        {0, "ready", "cp \"\nAlpha\n^3is ready!\n\"", [&] { EXPECT_TRUE(client(0)->pers.ready); }},
        {0, "notready", "cp \"\nAlpha\n^3is NOT ready!\n\"",
         [&] { EXPECT_FALSE(client(0)->pers.ready); }},
        {0, "unready", "print \"You are already NOT ready!\n\"", nullptr},
        {2, "readyteam", nullptr,
         [&]
         {
             // Charlie's one command readies his whole team, including Alpha, whom the earlier
             // notready row had left not ready. Bravo's side is untouched.
             EXPECT_TRUE(client(0)->pers.ready);
             EXPECT_TRUE(client(2)->pers.ready);
             EXPECT_FALSE(client(1)->pers.ready);
         }},
        {1, "timeout", "cp \"^3Match is ^1PAUSED^3! (^4Specops^7^3)\n\"",
         [&] { EXPECT_EQ(toggles() & 16, 16); }},
        {0, "timein", "cpm \"^3Your team didn't call the timeout!\n\"", nullptr},
        {1, "unpause", "print \"\n^3Match is ^5UNPAUSED^3 ... resuming in 10 seconds!\n\n\"",
         [&]
         {
             for (int i = 0; i < 300 && (toggles() & 16); i++)
                 server.runFrame();
             EXPECT_EQ(toggles() & 16, 0);
         }},
    };
    for (const ClientRow& row : rows)
    {
        SCOPED_TRACE(row.command);
        // Five is the number of clients joined above; the other entries stay 0 and are not read.
        for (int n = 0; n < 5; n++)
            seen[n] = mark(n);
        // each row as the first of the player's rate-limited commands
        client(row.sender)->pers.cmd_debounce = 0;
        server.clientCommand(row.sender, row.command);
        if (row.reply)
        {
            // The reply is checked before the effect, because an effect may send another command
            // for the same player and add to his text.
            EXPECT_TRUE(contains(got(row.sender), row.reply)) << got(row.sender);
        }
        else
        {
            EXPECT_FALSE(contains(got(row.sender), "unknown cmd")) << got(row.sender);
        }
        if (row.effect)
            row.effect();
    }
}

// the words the dispatch tests before and after its table
TEST_F(CommandTables, EveryClientWordOutsideTheTableIsTaken)
{
    // Most rows ask only that the word is taken, that is, not answered as unknown. Kill stands
    // next to last because the rows before it need Alpha alive, such as forcetapout, which must
    // leave him with health. The last word belongs to nobody and shows what the unknown answer
    // looks like.
    start();
    ASSERT_EQ(join("Alpha", "r"), 0);
    ASSERT_EQ(join("Bravo", "b"), 1);
    ASSERT_EQ(join("Charlie", "r"), 2);
    ASSERT_EQ(join("Watcher", "s"), 3);
    frames(2);
    size_t seen[4] = {};
    auto got = [&](int n) { return received(n, seen[n]); };
    // One text shared by the rows for the cheat words. This test does not switch cheats on, so
    // each of them has to be refused with it.
    const char* cheat = "print \"Cheats are not enabled on this server.\n\"";
    const ClientRow rows[] = {
        {0, "say hello all", nullptr, [&] { EXPECT_TRUE(contains(got(1), "hello all")); }},
        {0, "say_team hello team", nullptr,
         [&]
         {
             EXPECT_TRUE(contains(got(2), "hello team"));
             EXPECT_FALSE(contains(got(1), "hello team"));
         }},
        {0, "say_buddy hello buddy", nullptr, nullptr},
        {0, "vsay Hi", nullptr,
         [&]
         {
             // Silence is required for the sender too, not only for the three who might have heard
             // it.
             for (int n = 0; n < 4; n++)
                 EXPECT_EQ(got(n), "") << n;
         }},
        {0, "vsay_team Hi", "Can't voice chat in intermission\n", nullptr},
        {0, "vsay_buddy -1 1 2 Hi", "Can't voice chat in intermission\n", nullptr},
        {0, "score", nullptr, [&] { EXPECT_TRUE(client(0)->wantsscore); }},
        {0, "vote yes", "print \"No vote in progress.\n\"", nullptr},
        {0, "fireteam", nullptr, nullptr},
        {0, "showstats", nullptr, nullptr},
        {0, "rconAuth guess", nullptr, [&] { EXPECT_EQ(got(0), ""); }},
        {0, "ignore Bravo", nullptr, nullptr},
        {0, "unignore Bravo", nullptr, nullptr},
        {0, "obj 0", nullptr, nullptr},
        {0, "impkd", nullptr, nullptr},
        {0, "imwa", nullptr, nullptr},
        {0, "imws", nullptr, nullptr},
        {0, "imready", nullptr, nullptr},
        {0, "ws 0", nullptr, nullptr},
        {0, "forcetapout", nullptr, [&] { EXPECT_GT(entity(0)->health, 0); }},
        {0, "wstats 0", nullptr, nullptr},
        {0, "sgstats 0", nullptr, nullptr},
        {0, "stshots", nullptr, nullptr},
        {0, "rs", nullptr, nullptr},
        {0, "give health", cheat, nullptr},
        {0, "god", cheat, nullptr},
        {0, "nofatigue", cheat, nullptr},
        {0, "notarget", cheat, nullptr},
        {0, "noclip", cheat, nullptr},
        {0, "dropbomb", nullptr, nullptr},
        {0, "dropobj", nullptr, nullptr},
        {3, "follownext", nullptr,
         [&] { EXPECT_EQ(client(3)->sess.spectatorState, SPECTATOR_FOLLOW); }},
        {3, "followprev", nullptr,
         [&] { EXPECT_EQ(client(3)->sess.spectatorState, SPECTATOR_FOLLOW); }},
        {0, "where", nullptr, nullptr},
        {0, "stopCamera", nullptr, nullptr},
        {0, "setCameraOrigin 0 0 0", nullptr, nullptr},
        {0, "cameraInterrupt", nullptr, nullptr},
        {0, "setviewpos 0 0 64 0", cheat, nullptr},
        {0, "setspawnpt 0", nullptr, nullptr},
        {0, "kill", nullptr,
         [&]
         {
             // The death is checked after one frame, as in the helper killed.
             frames(1);
             EXPECT_LE(entity(0)->health, 0);
         }},
        {0, "dance", "print \"unknown cmd[lof] dance\n\"", nullptr},
    };
    for (const ClientRow& row : rows)
    {
        SCOPED_TRACE(row.command);
        for (int n = 0; n < 4; n++)
            seen[n] = mark(n);
        // The waiting time between commands is not cleared in this loop, unlike the one for the
        // table's rows, so a word held back by it could not simply be added here.
        server.clientCommand(row.sender, row.command);
        if (row.reply)
        {
            EXPECT_TRUE(contains(got(row.sender), row.reply)) << got(row.sender);
        }
        else
        {
            EXPECT_FALSE(contains(got(row.sender), "unknown cmd")) << got(row.sender);
        }
        if (row.effect)
            row.effect();
    }
}

} // namespace
