/*
 * Checks votes, ready, lock and pause commands, score packets and system messages by calling the
 * game code directly on the shared globals level, g_clients and teamInfo. A test sets cvars, adds
 * clients, sends a command line with ClientSays or calls a function itself, then compares the text
 * that host recorded per recipient, where -1 means everyone. Waits are passed by raising
 * level.time by hand. Votes, Match and SystemMessages are aliases of one fixture, so they only
 * group the tests by subject.
 */
#include "commands_fixture.h"

using Votes = CommandsTest;

TEST_F(Votes, CallvoteRefusals)
{
    Cvar("voteFlags", "1"); // not every vote disabled
    AddClient(0, TEAM_SPECTATOR, "Spec");
    AddClient(1, TEAM_AXIS, "Alice");
    ClientSays(0, "callvote map oasis");
    EXPECT_EQ(LastCommandTo(0), "cpm \"Not allowed to call a vote as a spectator.\n\"");

    // A nonzero voteTime marks a running vote. The word "nonsense" gets the in-progress answer, so
    // that check comes before the word is looked up.
    level.voteInfo.voteTime = level.time;
    ClientSays(1, "callvote nonsense");
    EXPECT_EQ(LastCommandTo(1), "cpm \"A vote is already in progress.\n\"");
    // Without this reset the next call would be refused for the running vote and never reach the
    // count limit.
    level.voteInfo.voteTime = 0;

    g_clients[1].pers.voteCount = 5;
    ClientSays(1, "callvote map oasis");
    EXPECT_EQ(LastCommandTo(1),
              "cpm \"You have already called the maximum number of votes (5).\n\"");
}

TEST_F(Votes, ArgumentsThatCouldEndACommandStartNothing)
{
    Cvar("voteFlags", "1");
    AddClient(1, TEAM_AXIS, "Alice");
    // The arguments are set directly so that the semicolon, quote and line break reach the
    // function inside single arguments, whatever the splitting of a command line would do to them.
    host.args = {"callvote", "kick;quit", "x"};
    EXPECT_FALSE(Cmd_CallVote_f(&g_entities[1], 6, kfalse));
    host.args = {"callvote", "map", "oasis\"; quit"};
    EXPECT_FALSE(Cmd_CallVote_f(&g_entities[1], 6, kfalse));
    host.args = {"callvote", "map", "oasis\nquit"};
    EXPECT_FALSE(Cmd_CallVote_f(&g_entities[1], 6, kfalse));
    EXPECT_EQ(level.voteInfo.voteTime, 0);
    // the caller hears why, and nothing else goes out
    ASSERT_EQ(host.serverCommands.size(), 3u);
    for (const auto& sent : host.serverCommands)
        EXPECT_EQ(sent, std::make_pair(1, std::string("cpm \"Invalid vote string.\n\"")));
    // The counter-check: an ordinary map name with an underscore and a digit still passes.
    EXPECT_TRUE(G_IsSafeVoteArgument("oasis_b2"));
}

TEST_F(Votes, UnknownVoteWord)
{
    Cvar("voteFlags", "1");
    AddClient(1, TEAM_AXIS, "Alice");
    ClientSays(1, "callvote dance now");
    // the unknown word, then the framed vote help
    ASSERT_FALSE(host.serverCommands.empty());
    // The first and the last message are compared, which leaves the help lines between them free
    // to change.
    EXPECT_EQ(
        host.serverCommands.front(),
        std::make_pair(1, std::string("print \"\n^3>>> Unknown vote command: ^7dance now\n\"")));
    EXPECT_EQ(LastCommandTo(1), "print \"\nUsage: ^3\\callvote <command> <params>\n^7For current "
                                "settings/help, use: ^3\\callvote <command> ?\n\n\"");
}

// Kept at file scope because none of TestVoteFn's arguments leads back to the test. It outlives a
// test, so it must be zeroed before the call being counted.
static int votePassed;
static int TestVoteFn(gentity_t*, unsigned, char*, char*, kboolean)
{
    votePassed++;
    return 0;
}

TEST_F(Votes, AnswersCountAndAPassingVoteReachesItsFunction)
{
    for (int i = 0; i < 4; i++)
        AddClient(i, i == 3 ? TEAM_SPECTATOR : TEAM_AXIS, va("P%d", i));
    // The vote is set up by hand instead of through callvote, so no caller's own yes is in the
    // tally.
    level.voteInfo.voteTime = level.time;
    level.voteInfo.vote_fn = TestVoteFn;
    K_strncpyz(level.voteInfo.voteString, "map oasis", sizeof(level.voteInfo.voteString));
    level.voteInfo.numVotingClients = 3;
    ClientSays(0, "vote Y");
    EXPECT_EQ(LastCommandTo(0), "print \"Vote cast.\n\"");
    ClientSays(0, "vote yes");
    EXPECT_EQ(LastCommandTo(0), "print \"Vote already cast.\n\"");
    ClientSays(1, "vote 1");
    // A vote without a word counts as no.
    ClientSays(2, "vote");
    ClientSays(3, "vote yes");
    EXPECT_EQ(LastCommandTo(3), "print \"Not allowed to vote as spectator.\n\"");
    // Yes comes from clients 0 ("Y") and 1 ("1"), no from client 2; the repeated vote of client 0
    // and the spectator's add nothing.
    EXPECT_EQ(level.voteInfo.voteYes, 2);
    EXPECT_EQ(level.voteInfo.voteNo, 1);
    EXPECT_EQ(host.Configstring(8), "2");
    EXPECT_EQ(host.Configstring(9), "1");

    votePassed = 0;
    level.time += 1500;
    CheckVote();
    EXPECT_EQ(votePassed, 1);
    EXPECT_EQ(level.voteInfo.voteTime, 0);
    EXPECT_EQ(LastCommandTo(-1), "cpm \"^5Vote passed!\n\"");
}

TEST_F(Votes, NoVoteInProgress)
{
    AddClient(0, TEAM_AXIS, "Alice");
    ClientSays(0, "vote yes");
    EXPECT_EQ(LastCommandTo(0), "print \"No vote in progress.\n\"");
}

TEST_F(Votes, ComplaintAddressLimit)
{
    Cvar("g_ipcomplaintlimit", "3");
    gclient_t* cl = &g_clients[5];
    // Clears the addresses stored for this client, so that the limit counts from zero.
    memset(cl, 0, sizeof(*cl));
    ipFilter_t ips[4] = {{0xffffffffu, 1}, {0xffffffffu, 2}, {0xffffffffu, 3}, {0xffffffffu, 4}};
    for (int i = 0; i < 3; i++)
        EXPECT_TRUE(G_FindFreeComplainIP(cl, &ips[i]));
    // The limit counts different addresses: a known one is still accepted with all three places
    // taken, while a fourth new one is refused.
    EXPECT_TRUE(G_FindFreeComplainIP(cl, &ips[1]));
    EXPECT_FALSE(G_FindFreeComplainIP(cl, &ips[3]));
}

using Match = CommandsTest;

TEST_F(Match, ReadyIsRateLimitedAndAnnounced)
{
    Cvar("gamestate", "2");
    Cvar("match_minplayers", "1");
    AddClient(0, TEAM_AXIS, "Alice");
    ClientSays(0, "ready");
    EXPECT_TRUE(g_clients[0].pers.ready);
    EXPECT_EQ(LastCommandTo(-1), "cp \"\nAlice\n^3is ready!\n\"");
    // No time has passed, so the wait is reported before the player's ready state is looked at.
    // Exactly 5000 ms later the command is taken again.
    ClientSays(0, "ready");
    EXPECT_EQ(LastCommandTo(0), "print \"Wait another 5.0s to issue ^3ready\n\"");
    level.time += 5000;
    ClientSays(0, "ready");
    EXPECT_EQ(LastCommandTo(0), "print \"You are already ready!\n\"");
    level.time += 5000;
    ClientSays(0, "notready");
    EXPECT_FALSE(g_clients[0].pers.ready);
    EXPECT_EQ(LastCommandTo(-1), "cp \"\nAlice\n^3is NOT ready!\n\"");
}

// the warmup end must lie more than 10 s ahead of the level time, also in the level's last 10 s
// of the int range
TEST_F(Match, ReadyStateComparesTheWarmupEndLateInTheLevelToo)
{
    Cvar("gamestate", "2");
    // These settings stay the same for all three checks below, so only the two times decide the
    // results.
    Cvar("g_doWarmup", "0");
    Cvar("g_lms_lockTeams", "0");
    AddClient(0, TEAM_AXIS, "Alice");
    level.time = 2147483647 - 5000;
    // Adding 10000 to this level time in an int would wrap to -2147478649, and a warmup end of 0
    // would then wrongly seem to lie later.
    level.warmupTime = 0;
    EXPECT_FALSE(G_readyMatchState());
    level.warmupTime = 2147483647; // 5 s ahead
    EXPECT_FALSE(G_readyMatchState());
    level.time = 1000;
    // 11001 - 1000 = 10001 ms, the smallest distance that is more than 10 s.
    level.warmupTime = 11001;
    EXPECT_TRUE(G_readyMatchState());
}

TEST_F(Match, ReadyRefusals)
{
    Cvar("gamestate", "2");
    AddClient(0, TEAM_SPECTATOR, "Spec");
    AddClient(1, TEAM_AXIS, "Alice");
    ClientSays(0, "ready");
    EXPECT_EQ(LastCommandTo(0), "cpm \"You must be in the game to be ^3ready^7!\n\"");
    // Unlike in the test above, match_minplayers is not lowered to 1, and the spectator does not
    // make up the number.
    ClientSays(1, "ready");
    EXPECT_EQ(LastCommandTo(1), "cpm \"Not enough players to start match!\n\"");
    Cvar("gamestate", "1");
    ClientSays(1, "notready");
    EXPECT_EQ(LastCommandTo(1), "cpm \"Countdown started.... ^3notready^7 ignored!\n\"");
}

TEST_F(Match, LockNeedsTeamControls)
{
    AddClient(0, TEAM_SPECTATOR, "Spec");
    AddClient(1, TEAM_AXIS, "Alice");
    ClientSays(1, "lock");
    EXPECT_EQ(LastCommandTo(1), "cpm \"Team commands not enabled on this server.\n\"");
    Cvar("team_nocontrols", "0");
    ClientSays(0, "lock");
    EXPECT_EQ(LastCommandTo(0), "print \"Spectators can't lock a team!\n\"");
    // Sent at the same level time as Alice's refused lock, so a refusal for disabled team commands
    // starts no wait.
    ClientSays(1, "lock");
    EXPECT_TRUE(teamInfo[TEAM_AXIS].team_lock);
    EXPECT_EQ(LastCommandTo(-1), "cp \"The ^1Terrorists^7 team is now locked!\n\"");
    level.time += 5000;
    ClientSays(1, "lock");
    EXPECT_EQ(LastCommandTo(1), "print \"^3Your team is already locked!\n\"");
}

TEST_F(Match, PauseAndUnpauseByTeams)
{
    Cvar("team_nocontrols", "0");
    AddClient(0, TEAM_AXIS, "Alice");
    AddClient(1, TEAM_ALLIES, "Bob");
    // Gives the team a timeout to spend on the pause.
    teamInfo[TEAM_AXIS].timeouts = 1;
    ClientSays(0, "pause");
    // The pause value carries the team that called it, which is how Bob's unpause can be refused
    // below.
    EXPECT_EQ(level.match_pause, PAUSE_BY_TEAM + TEAM_AXIS);
    EXPECT_EQ(std::stoi(host.Configstring(CS_SERVERTOGGLES)) & 16, 16);
    EXPECT_EQ(LastCommandTo(0), "cp \"^3Match is ^1PAUSED^3! (^1Terrorists^7^3)\n\"");
    ClientSays(1, "pause");
    EXPECT_EQ(LastCommandTo(1), "print \"The match is already ^1PAUSED^7!\n\"");
    ClientSays(1, "unpause");
    EXPECT_EQ(LastCommandTo(1), "cpm \"^3Your team didn't call the timeout!\n\"");
    level.time += 5000;
    ClientSays(0, "unpause");
    // The value no longer names a team but is not 0 either: the match is still held until it
    // resumes.
    EXPECT_EQ(level.match_pause, 1);
}

TEST_F(Match, ScorePacketsSplitByRowCount)
{
    level.maxclients = MAX_CLIENTS;
    for (int i = 0; i < 40; i++)
        AddClient(i, i % 2 ? TEAM_ALLIES : TEAM_AXIS, va("P%d", i));
    level.teamScores[TEAM_AXIS] = 3;
    level.teamScores[TEAM_ALLIES] = 1;
    G_SendScore(&g_entities[0]);
    std::vector<std::string> out = CommandsTo(0);
    ASSERT_GE(out.size(), 3u);
    // Team scores 3 and 1, then 18 rows in this packet; the later packets leave out the team
    // scores.
    EXPECT_EQ(out[0].substr(0, 11), "sc0 3 1 18 ");
    EXPECT_EQ(out[1].substr(0, 4), "sc1 ");
    int rows = 0;
    for (const std::string& p : out)
    {
        EXPECT_LE(p.size(), 1000u);
        // The row count starts at offset 8 after "sc0 3 1 " and at offset 4 in the other packets;
        // atoi stops at the space behind it.
        size_t start = p.rfind("sc", 0) == 0 && p[2] == '0' ? std::string("sc0 3 1 ").size() : 4;
        rows += atoi(p.c_str() + start);
    }
    EXPECT_EQ(rows, 40);
}

TEST_F(Match, ScorePacketWithNobody)
{
    AddClient(0, TEAM_AXIS, "Alice");
    // The client exists, but the packet follows this count and so carries no rows.
    level.numConnectedClients = 0;
    G_SendScore(&g_entities[0]);
    EXPECT_EQ(LastCommandTo(0), "sc0 0 0 0");
}

TEST_F(Match, ScoreRowOfALivingPlayer)
{
    gentity_t* ent = AddClient(0, TEAM_AXIS, "Alice");
    ent->client->ps.persistant[PERS_RESPAWNS_LEFT] = -2;
    ent->client->ps.persistant[PERS_SCORE] = 7;
    // Pings are capped at 999 in the row.
    ent->client->ps.ping = 1500;
    ent->client->sess.kills = 2;
    G_SendScore(ent);
    // After the team scores and the row count 1 come client 0, score 7 and ping 999; the kills are
    // the row's eleventh value.
    EXPECT_EQ(LastCommandTo(0), "sc0 0 0 1 0 7 999 0 0 0 -1 0 0 0 2 0 0 0");
}

using SystemMessages = CommandsTest;

TEST_F(SystemMessages, OnePerTeamEveryFifteenSeconds)
{
    AddClient(0, TEAM_AXIS, "Alice");
    AddClient(1, TEAM_ALLIES, "Bob");
    EXPECT_EQ(G_GetSysMessageNumber("sys_MENdown"), 4);
    EXPECT_EQ(G_GetSysMessageNumber("SYS_Nothing"), -1);
    G_SendSystemMessage(6, TEAM_ALLIES);
    EXPECT_EQ(LastCommandTo(1), "vschat 0 1 3 SYS_ObjLost 0 0 0");
    // Only 5 s after the first message the other team still gets its own, so each team has a
    // separate wait.
    level.time += 5000;
    G_SendSystemMessage(6, TEAM_AXIS);
    EXPECT_EQ(LastCommandTo(0), "vschat 0 0 3 SYS_ObjLost 0 0 0");
    level.time += 5000;
    G_SendSystemMessage(6, TEAM_ALLIES);
    // Ten seconds after the first message is too early. The messages are counted because a repeat
    // would have the same text.
    EXPECT_EQ(CommandsTo(1).size(), 1u);
}

// both sets turn downloads on and the host's flood protection off
TEST_F(SystemMessages, ConfigSetsAllowDownloadsAndDropFloodProtection)
{
    for (kboolean competition : {kfalse, ktrue})
    {
        host.SetCvar("sv_floodProtect", "1");
        host.SetCvar("sv_allowDownload", "0");
        G_configSet(5, competition);
        EXPECT_EQ(host.Cvar("sv_floodProtect"), "0") << competition;
        EXPECT_EQ(host.Cvar("sv_allowDownload"), "1") << competition;
        EXPECT_TRUE(host.Printed("set sv_allowDownload 1\n"));
    }
}

TEST_F(SystemMessages, CompetitionSetRestartsTheMap)
{
    // Leaves only commands queued by G_configSet to be counted; number 8 queues none, number 5
    // exactly one.
    host.consoleCommands.clear();
    G_configSet(8, ktrue);
    EXPECT_TRUE(host.consoleCommands.empty());
    G_configSet(5, ktrue);
    EXPECT_EQ(host.Cvar("team_maxplayers"), "10");
    ASSERT_EQ(host.consoleCommands.size(), 1u);
    EXPECT_EQ(host.consoleCommands[0], "map_restart 0 2\n");
    EXPECT_TRUE(host.Printed(">> Competition settings loaded!\n"));
}
