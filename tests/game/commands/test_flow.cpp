/*
 * Checks the game logic that runs by frame and by round: time limits, intermission, ranks, skill
 * points, votes, campaign files, reinforcement waves and scanner entities. Time passes only when a
 * test moves it, by writing level.time, level.timeCurrent or level.startTime before it calls the
 * function under test. In the round tests CalculateRanks runs after players are added or killed
 * and before CheckExitRules, which judges the survivors. The level, the client table and the cvars
 * are shared by all steps of a test, so loops over several cases first reset what the previous
 * case left behind.
 */
#include "commands_fixture.h"

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "bg_weapondefs.h"
#include "g_clients.h"

// Selects how scanners work. The recipient tests below need a non-zero value; the test of the
// default mode sets 0 and puts 1 back at its end.
extern vmCvar_t vkr_scannerRecipientPackets;

using Flow = CommandsTest;

TEST_F(Flow, TimeLimitEndsTheRoundThroughIntermissionToARestart)
{
    Cvar("timelimit", "1");
    Cvar("gamestate", "0");
    Cvar("match_readypercent", "100");
    gentity_t* a = AddClient(0, TEAM_AXIS, "Alice");
    AddClient(1, TEAM_ALLIES, "Bob");
    AddClient(2, TEAM_ALLIES, "Carl");
    // Leaves no terrorist alive against two specops, so the survivor count decides the round.
    Kill(a);
    CalculateRanks();
    EXPECT_EQ(level.numFinalDead[0], 1);
    // Emptied so that the first entry checked below is one issued by the end of the round.
    host.consoleCommands.clear();

    // The limit is in minutes, so 1 is 60000 ms, and reaching it exactly is enough.
    level.timeCurrent = level.startTime + 60000;
    level.time = level.startTime + 60000;
    CheckExitRules();
    EXPECT_EQ(host.Configstring(CS_MULTI_MAPWINNER).find("\\winner\\1") != std::string::npos, true);
    EXPECT_EQ(LastCommandTo(-1), "print \"Specops have the most survivors.\n\"");
    EXPECT_TRUE(level.intermissionQueued);
    EXPECT_EQ(host.consoleCommands.at(0), "gameCompleteStatus\n");
    EXPECT_EQ(host.Cvar("g_currentRound"), "1");
    std::string log = host.printed;

    // The first check merely queues the intermission; it begins on a later frame, whose time
    // becomes intermissiontime.
    level.time += 50;
    CheckExitRules();
    EXPECT_EQ(level.intermissiontime, level.time);
    EXPECT_EQ(host.Cvar("gamestate"), "3");
    EXPECT_EQ(g_clients[1].ps.pm_type, PM_INTERMISSION);
    EXPECT_TRUE(g_clients[1].wantsscore);

    level.time += 4000;
    CheckExitRules();
    EXPECT_TRUE(level.intermissiontime); // earlier rounds wait 5000 ms
    // Now 5000 ms have passed since the intermission began. The exit clears intermissiontime, asks
    // for the restart and puts the clients back to connecting.
    level.time += 1000;
    CheckExitRules();
    EXPECT_EQ(level.intermissiontime, 0);
    EXPECT_EQ(host.consoleCommands.back(), "map_restart 0\n");
    EXPECT_EQ(g_clients[1].pers.connected, CON_CONNECTING);
}

TEST_F(Flow, EqualSurvivorsWithoutFirstBloodKeepWaiting)
{
    Cvar("timelimit", "1");
    Cvar("gamestate", "0");
    AddClient(0, TEAM_AXIS, "Alice");
    AddClient(1, TEAM_ALLIES, "Bob");
    CalculateRanks();
    // One survivor on each side and no first blood yet: the time is up, but there is nothing to
    // pick a winner by.
    level.timeCurrent = level.startTime + 60000;
    CheckExitRules();
    EXPECT_FALSE(level.intermissionQueued);
    // The clock is not moved again. The limit is still reached, so the next check can decide as
    // soon as first blood is known.
    level.firstbloodTeam = TEAM_AXIS;
    CheckExitRules();
    EXPECT_TRUE(level.intermissionQueued);
    EXPECT_EQ(LastCommandTo(-1), "print \"Terrorists win by drawing First Blood.\n\"");
}

TEST_F(Flow, RanksFollowTeamScores)
{
    AddClient(0, TEAM_AXIS, "Alice");
    AddClient(1, TEAM_ALLIES, "Bob");
    level.teamScores[TEAM_AXIS] = 3;
    level.teamScores[TEAM_ALLIES] = 3;
    CalculateRanks();
    // In a team game this value describes the standing of the teams and not the player's own
    // place: 2 for a tie, 1 for the allies in front.
    EXPECT_EQ(g_clients[0].ps.persistant[PERS_RANK], 2);
    level.teamScores[TEAM_ALLIES] = 4;
    CalculateRanks();
    EXPECT_EQ(g_clients[1].ps.persistant[PERS_RANK], 1);
    EXPECT_EQ(host.Cvar("P"), "12");
}

// the round number of the skill levels is the match time over the base time, whatever
// base time a map script sets
TEST_F(Flow, SkillRoundIsTheMatchTimeOverAnyBaseTime)
{
    static const struct
    {
        // 15 minutes over 5 give round 3 and skill 4. 35792 x 60000 = 2147520000 is just above the
        // largest int, and 134217728 x 60000 would be 0 in 32 bits, a division by zero. The
        // product therefore has to be taken in a wider type.
        int baseMinutes;
        int expected; // the leading axis player's skill: round + 1
    } rows[] = {
        {5, 4},         // 15 minutes: round 3
        {35792, 1},     // the base time in ms passes the int range: round 0
        {134217728, 1}, // the base time in ms is 2^32 times 1875
    };
    g_gametype.integer = GT_KORV;
    gentity_t* alice = AddClient(0, TEAM_AXIS, "Alice");
    AddClient(1, TEAM_ALLIES, "Bob");
    for (const auto& row : rows)
    {
        g_aabasetime.integer = row.baseMinutes;
        level.startTime = 10000;
        // The level starts at 10000 and not at 0, so the result is right only if the start is
        // subtracted.
        level.time = level.timeCurrent = 10000 + 15 * 60000;
        CalculateRanks();
        EXPECT_FLOAT_EQ(alice->client->sess.skillpoints[0], (float)row.expected) << row.baseMinutes;
    }
}

// the round count at the ends of the int range: the leader's R + 1 and the spectator's R - 1
// are taken wide, then held at least at the base, max(R, 1) - 1
TEST_F(Flow, SkillRoundAtTheEndsOfTheIntRange)
{
    static const struct
    {
        int round;
        // Floats just below 2^31 are 128 apart, so (float)(INT_MAX - 1) rounds to 2147483648 as
        // well. In the second row the leader and the spectator thus expect the same float.
        float leader, spectator;
    } rows[] = {
        {INT_MIN, 0, 0},                                // both below the base 0
        {INT_MAX, 2147483648.0f, (float)(INT_MAX - 1)}, // R + 1 = 2^31; the base INT_MAX - 1
    };
    // In this game type the round is read from g_currentRound and not worked out from the match
    // time.
    g_gametype.integer = GT_KORV_LMS;
    g_gamestate.integer = GS_PLAYING;
    gentity_t* alice = AddClient(0, TEAM_AXIS, "Alice");
    AddClient(1, TEAM_ALLIES, "Bob");
    gentity_t* sam = AddClient(2, TEAM_SPECTATOR, "Sam");
    for (const auto& row : rows)
    {
        g_currentRound.integer = row.round;
        level.startTime = 10000;
        level.time = level.timeCurrent = 20000;
        CalculateRanks();
        const float* points = alice->client->sess.skillpoints;
        // Which of the three skills holds the leader's value is left open; just the highest one is
        // compared.
        EXPECT_FLOAT_EQ(std::max({points[0], points[1], points[2]}), row.leader) << row.round;
        EXPECT_FLOAT_EQ(sam->client->sess.skillpoints[0], row.spectator) << row.round;
    }
}

TEST_F(Flow, SortOrderIsTheSameWhateverTheInputOrder)
{
    AddClient(0, TEAM_SPECTATOR, "S1");
    AddClient(1, TEAM_AXIS, "A");
    AddClient(2, TEAM_ALLIES, "B");
    AddClient(3, TEAM_SPECTATOR, "S2");
    // Both spectators get the same value, so only their slot numbers can tell them apart.
    g_clients[0].sess.spectatorClient = -1;
    g_clients[3].sess.spectatorClient = -1;
    g_clients[1].ps.persistant[PERS_SCORE] = 5;
    g_clients[2].ps.persistant[PERS_SCORE] = 5;
    // qsort does not keep the order of equal elements, so the comparison has to break every tie
    // itself. Here the slot number does it: client 1 comes before client 2 at 5 points each, and
    // client 3 comes after client 0.
    int forward[4] = {0, 1, 2, 3}, backward[4] = {3, 2, 1, 0};
    qsort(forward, 4, sizeof(int), SortRanks);
    qsort(backward, 4, sizeof(int), SortRanks);
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(forward[i], backward[i]);
    EXPECT_EQ(forward[0], 1);
    EXPECT_EQ(forward[3], 3);
    // Swapping the arguments must flip the sign for all 16 pairs. For a client compared with
    // itself that leaves 0 as the only possible result.
    for (int a = 0; a < 4; a++)
        for (int b = 0; b < 4; b++)
            EXPECT_EQ(SortRanks(&a, &b), -SortRanks(&b, &a));
}

TEST_F(Flow, MatchInfoDumpsAtEveryIntermission)
{
    AddClient(0, TEAM_AXIS, "Alice");
    // The second pass runs in the same level, so whatever marks a dump as written has to be reset
    // from one intermission to the next.
    for (int round = 0; round < 2; round++)
    {
        SCOPED_TRACE(round);
        serviceCalls.matchInfoDumps.clear();
        Cvar("gamestate", "0");
        // Undoes what the previous pass left, so that BeginIntermission starts from a running
        // round again.
        level.intermissionQueued = 0;
        BeginIntermission();
        int start = level.intermissiontime;
        // checked every 50 ms frame until the level exits
        for (level.time = start + 50; level.intermissiontime; level.time += 50)
            CheckIntermissionExit();
        // dump 1 once more than 300 ms have passed, dump 2 once more than 800 ms
        ASSERT_EQ(serviceCalls.matchInfoDumps.size(), 2u);
        EXPECT_EQ(serviceCalls.matchInfoDumps[0].type, 1u);
        // The bound is strict: the frame at exactly 300 ms writes nothing and the one at 350 ms
        // does. In the same way the second dump comes at 850 ms and not at 800.
        EXPECT_EQ(serviceCalls.matchInfoDumps[0].levelTime - start, 350);
        EXPECT_EQ(serviceCalls.matchInfoDumps[1].type, 2u);
        EXPECT_EQ(serviceCalls.matchInfoDumps[1].levelTime - start, 850);
    }
}

TEST_F(Flow, TimeLimitInLastManStandingWithEqualSurvivors)
{
    struct Case
    {
        // The third case names the terrorists here although the specops win it: survivors are
        // compared first, and first blood counts only when they are equal.
        int firstblood;
        kboolean killAxis;
        const char* print;
        bool timelimitHit;
    } cases[] = {
        // first blood decides the round, and the map script still hears of the time limit
        {TEAM_ALLIES, kfalse, "print \"Specops win by drawing First Blood.\n\"", true},
        {TEAM_AXIS, kfalse, "print \"Terrorists win by drawing First Blood.\n\"", true},
        // the survivors decide it: nothing more this frame
        {TEAM_AXIS, ktrue, "print \"Specops have the most survivors.\n\"", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.print);
        ResetServiceCalls();
        host.serverCommands.clear();
        Cvar("timelimit", "1");
        Cvar("gamestate", "0");
        // Every case starts without a winner, a queued intermission or a recorded time limit,
        // since each of these would carry over from the case before.
        host.configstrings[CS_MULTI_MAPWINNER] = "\\winner\\-1";
        level.intermissionQueued = 0;
        level.vkrTimelimitHitTime = 0;
        level.timeCurrent = level.startTime;
        // A slot above the client range, so the manager cannot share its entity with a player.
        level.gameManager = &g_entities[MAX_CLIENTS + 10];
        gentity_t* a = AddClient(0, TEAM_AXIS, "Alice");
        // With two players on each side, one death makes the numbers unequal, 1 against 2, without
        // wiping out a team. That keeps the elimination of a whole team out of this test.
        AddClient(1, TEAM_AXIS, "Ann");
        AddClient(2, TEAM_ALLIES, "Bob");
        AddClient(3, TEAM_ALLIES, "Ben");
        if (c.killAxis)
            Kill(a);
        CalculateRanks();
        level.firstbloodTeam = c.firstblood;
        level.time += 50;
        level.timeCurrent = level.startTime + 60000;
        CheckExitRules();
        EXPECT_TRUE(level.intermissionQueued);
        EXPECT_EQ(LastCommandTo(-1), c.print);
        // The hit time is the frame's level.time when first blood decided, and stays 0 when the
        // survivors did. The script event below follows the same split.
        EXPECT_EQ(level.vkrTimelimitHitTime, c.timelimitHit ? level.time : 0);
        std::vector<std::string>& events = serviceCalls.managerEvents;
        EXPECT_EQ(std::count(events.begin(), events.end(), "timelimit_hit"),
                  c.timelimitHit ? 1 : 0);
    }
}

TEST_F(Flow, TheFrameThatReachesTheTimeLimitStillChecksEliminations)
{
    Cvar("timelimit", "1");
    Cvar("gamestate", "2"); // counted in warmup: the last terrorist falls as the limit is reached
    host.configstrings[CS_MULTI_MAPWINNER] = "\\winner\\1";
    level.gameManager = &g_entities[MAX_CLIENTS + 10];
    gentity_t* a = AddClient(0, TEAM_AXIS, "Alice");
    AddClient(1, TEAM_ALLIES, "Bob");
    Kill(a);
    CalculateRanks();
    Cvar("gamestate", "0");
    // Forgets the calls recorded during the setup, so the event list below holds just those of the
    // frame under test.
    ResetServiceCalls();
    level.time += 50;
    level.timeCurrent = level.startTime + 60000;
    CheckExitRules();
    EXPECT_EQ(level.vkrTimelimitHitTime, level.time);
    EXPECT_EQ(level.teamEliminateTime, level.time);
    EXPECT_EQ(level.lmsWinningTeam, TEAM_ALLIES);
    // The order counts as well: the script hears of the time limit before it hears of the
    // elimination, both within one frame.
    EXPECT_EQ(serviceCalls.managerEvents,
              (std::vector<std::string>{"timelimit_hit", "terrorists_eliminated"}));
}

TEST_F(Flow, ATimeLimitThatIsNoNumberNeverEndsTheRound)
{
    // The C library reads this text as a real NaN. Every ordered comparison with it is false, so a
    // test written as "return if the limit is not reached yet" would fall through and end the
    // round.
    Cvar("timelimit", "nan");
    Cvar("gamestate", "0");
    host.configstrings[CS_MULTI_MAPWINNER] = "\\winner\\1";
    AddClient(0, TEAM_AXIS, "Alice");
    AddClient(1, TEAM_ALLIES, "Bob");
    CalculateRanks();
    level.gameManager = &g_entities[MAX_CLIENTS + 10];
    ResetServiceCalls();
    // Ten minutes of play, so a result of 0 below is not just a matter of too little time.
    level.timeCurrent = level.startTime + 600000;
    CheckExitRules();
    EXPECT_EQ(level.vkrTimelimitHitTime, 0);
    EXPECT_TRUE(serviceCalls.managerEvents.empty());
}

// a map script may set any team score: the wins add it and hold at the ends of the int range
TEST_F(Flow, RoundWinsAddTheTeamScoresHeldToTheIntRange)
{
    Cvar("gamestate", "0");
    Cvar("g_axiswins", "3");
    Cvar("g_alliedwins", "-5");
    // 3 + 2147483646 is two above the largest int and -5 - 2147483647 is four below the smallest.
    // Both sums must be taken wide and then held, or they would wrap to the opposite sign.
    level.teamScores[TEAM_AXIS] = 2147483646;
    level.teamScores[TEAM_ALLIES] = -2147483647;
    LogExit("test");
    EXPECT_EQ(host.Cvar("g_axiswins"), "2147483647");
    EXPECT_EQ(host.Cvar("g_alliedwins"), "-2147483648");
    // The configstrings are what clients get to see, so they have to carry the same held values as
    // the cvars.
    EXPECT_EQ(host.Configstring(CS_AXIS_WINS), "2147483647");
    EXPECT_EQ(host.Configstring(CS_ALLIED_WINS), "-2147483648");
}

// a full team with long entries: the message ends after the last whole entry that keeps it
// below the 1023 characters the host takes for a command
TEST_F(Flow, TeamInformationOfAFullTeamStaysBelowTheCommandLimit)
{
    // 36 entries of " n -1000000000 y health 0": 29 characters for the three with y 0,
    // 36 for the one with a 7-digit health, 39 for the rest to client 9 and 40 from client 10
    // on; "tinfo 26" and entries 0 to 25 make 8 + 357 + 16 x 40 = 1005 characters, one more
    // entry 1045
    const int kPlayers = 36;
    level.maxclients = 64;
    for (int i = 0; i < kPlayers; i++)
    {
        gentity_t* ent = AddClient(i, TEAM_AXIS, ("P" + std::to_string(i)).c_str());
        // A float holds 1000000000 exactly, so the coordinate prints with the digits that the
        // length calculation counts on.
        VectorSet(ent->r.currentOrigin, -1000000000.0f, i < 3 ? 0.0f : -1000000000.0f, 0);
        ent->client->ps.stats[STAT_HEALTH] = i == 3 ? 2000000 : 2000000000;
        ent->s.powerups = 0;
    }
    // Moves on by just over a second, so that the next team update is due.
    level.time += 1001;
    CheckTeamStatus();
    const std::string kept = level.tinfoAxis;
    EXPECT_EQ(kept.size(), 1005u);
    // The number in the header has to be that of the entries kept, 26, and not the 36 players on
    // the team, because a reader takes as many entries as it announces.
    EXPECT_EQ(kept.rfind("tinfo 26 ", 0), 0u);
    const std::string last = " 25 -1000000000 -1000000000 2000000000 0";
    EXPECT_EQ(kept.substr(kept.size() - last.size()), last) << "whole entries only";
}

TEST_F(Flow, CampaignMedalsGoFromTheFirstHolderOfTheBestPoints)
{
    Cvar("gamestate", "0");
    gentity_t* a = AddClient(0, TEAM_AXIS, "Alice");
    gentity_t* x = AddClient(1, TEAM_AXIS, "Xavi");
    gentity_t* b = AddClient(2, TEAM_AXIS, "Bea");
    gentity_t* s = AddClient(3, TEAM_ALLIES, "Sam");
    // skill 0: the best is 5.8 (Alice), its integer part 5 is held exactly by Xavi only
    a->client->sess.skillpoints[0] = 5.8f;
    x->client->sess.skillpoints[0] = 5.0f;
    b->client->sess.skillpoints[0] = 5.2f;
    // skill 1: a tie at 3 rewards both; skill 2: nobody above 0
    a->client->sess.skillpoints[1] = 3.0f;
    b->client->sess.skillpoints[1] = 3.0f;
    s->client->sess.skillpoints[1] = 2.0f;
    level.currentCampaign = -1;
    g_gametype.integer = GT_KORV_CAMPAIGN;
    LogExit("test");
    g_gametype.integer = GT_KORV_LMS;
    // One row for each client, one column for each skill. The best is looked for within each team:
    // Sam gets the medal for skill 1 with 2 points because he leads the allies, although two axis
    // players have 3.
    const int expected[4][3] = {{0, 1, 0}, {1, 0, 0}, {0, 1, 0}, {0, 1, 0}};
    for (int c = 0; c < 4; c++)
        for (int k = 0; k < 3; k++)
            EXPECT_EQ(g_clients[c].sess.medals[k], expected[c][k])
                << "client " << c << " skill " << k;
}

TEST_F(Flow, VoteWithTenVoters)
{
    // Static because a lambda without captures, as a plain function pointer requires, cannot reach
    // an ordinary local variable. It keeps its value between runs of the test, hence the reset.
    static int passed;
    passed = 0;
    level.voteInfo.vote_fn = [](gentity_t*, unsigned, char*, char*, kboolean) -> int
    {
        passed++;
        return 0;
    };
    Cvar("vote_percent", "50");
    level.voteInfo.numVotingClients = 10;
    level.voteInfo.voteTime = level.time;
    level.time += 1000;
    // Half of 10 voters is 5, and exactly half is not enough; the sixth yes passes the vote.
    level.voteInfo.voteYes = 5;
    CheckVote();
    EXPECT_EQ(passed, 0);
    level.voteInfo.voteYes = 6;
    CheckVote();
    EXPECT_EQ(passed, 1);

    level.voteInfo.voteTime = level.time;
    level.voteInfo.voteYes = 0;
    // With five against, at most five can still say yes, which falls short of the six needed, so
    // the vote ends at once.
    level.voteInfo.voteNo = 5;
    level.time += 1000;
    CheckVote();
    EXPECT_EQ(level.voteInfo.voteTime, 0);
    // The count is still that of the first vote: a rejected vote closes without running its
    // function.
    EXPECT_EQ(passed, 1);
}

TEST_F(Flow, MapExperienceChunks)
{
    char dest[8];
    // A null source is handed back as null, which lets a caller loop over the chunks until nothing
    // is left.
    EXPECT_EQ(strcut(dest, nullptr, 3), nullptr);
    const char* src = "abcdef";
    // Returns the place in the source where the next chunk begins; the copy in dest is terminated.
    EXPECT_EQ(strcut(dest, src, 3), src + 3);
    EXPECT_STREQ(dest, "abc");

    std::string text(251, 'x');
    // 244 characters plus the 14 that storing appends make 258, more than the 250 that go into one
    // cvar. The first cvar takes 250 and a "+" to show that more follows, the second the remaining
    // 8.
    host.configstrings[34] = text.substr(0, 244);
    level.teamXP[0][0] = 1;
    tarsk_storemapxp();
    std::string stored = host.Configstring(34);
    ASSERT_EQ(stored.size(), 244u + 14u);
    EXPECT_EQ(host.Cvar("vkr2_axismapxp0"), stored.substr(0, 250) + "+");
    EXPECT_EQ(host.Cvar("vkr2_axismapxp1"), stored.substr(250));
    // Emptied so that the text can only come back by joining the two cvars, without the "+".
    host.configstrings[34] = "";
    tarsk_getmapxp();
    EXPECT_EQ(host.Configstring(34), stored);
}

using Campaigns = CommandsTest;

// Three blocks, of which two are kept: the middle one lists eleven maps, more than a campaign may
// have. The last one carries an unknown key, which must not upset the parser.
static const char* kTwoCampaigns = R"({
    name "First" shortname "one" type "korvmp korvlms" maps "m1;m2;m3"
}
{
    shortname "two" maps "n1;n2;n3;n4;n5;n6;n7;n8;n9;n10;n11"
}
{
    shortname "three" maps "testmap;p2" flavour extra
}
)";

TEST_F(Campaigns, ListedFilesAreRead)
{
    host.files["scripts/a.campaign"] = kTwoCampaigns;
    // Ends in the middle of a block, so it must add no campaign and leave those of the other file
    // alone.
    host.files["scripts/bad.campaign"] = "{ shortname \"x\" maps";
    host.files["scripts/skip.txt"] = "{ }";
    G_ParseCampaigns();
    ASSERT_EQ(level.campaignCount, 2);
    EXPECT_STREQ(g_campaigns[0].shortname, "one");
    // 36 is 4 + 32, one bit for each game type number: bit 2 and bit 5 for the two types named in
    // the block.
    EXPECT_EQ(g_campaigns[0].typeBits, 36);
    EXPECT_EQ(g_campaigns[0].mapCount, 3);
    EXPECT_STREQ(g_campaigns[1].shortname, "three");
    EXPECT_TRUE(host.Printed("^1Error: Campaign two (scripts/a.campaign) has too many maps\n"));
    EXPECT_TRUE(host.Printed("^1unexpected end of file inside: scripts/bad.campaign\n"));
    EXPECT_EQ(host.Cvar("g_currentCampaignMap"), "0");
    EXPECT_EQ(host.Cvar("g_currentCampaign"), "");
}

TEST_F(Campaigns, CurrentCampaignMapIsFound)
{
    host.files["scripts/a.campaign"] = kTwoCampaigns;
    Cvar("g_gametype", "4");
    Cvar("g_currentCampaign", "three");
    Cvar("g_currentCampaignMap", "0");
    // "testmap" is the first map of campaign "three", which matches map index 0 and makes this the
    // start of the campaign.
    K_strncpyz(level.rawmapname, "testmap", sizeof(level.rawmapname));
    G_ParseCampaigns();
    // The index is 1 and not 2, because the rejected campaign takes up no place in the array.
    EXPECT_EQ(level.currentCampaign, 1);
    EXPECT_TRUE(level.newCampaign);
    EXPECT_TRUE(G_MapIsValidCampaignStartMap());
}

TEST_F(Campaigns, NoCampaignStartsHereRestartsInLastManStanding)
{
    host.files["scripts/a.campaign"] = kTwoCampaigns;
    host.files["maps/testmap.bsp"] = "";
    Cvar("g_gametype", "4");
    K_strncpyz(level.rawmapname, "testmap", sizeof(level.rawmapname));
    g_campaigns[0].mapCount = 0;
    // Replaces the file set above. The only campaign left starts on "m1", so none begins on the
    // running map.
    host.files["scripts/a.campaign"] = "{ shortname \"one\" maps \"m1\" }";
    // The words of the current command are repeated to the console to load the map again, now
    // under the new game type.
    host.args = {"map", "testmap"};
    host.consoleCommands.clear();
    G_ParseCampaigns();
    EXPECT_EQ(host.Cvar("g_gametype"), "5");
    ASSERT_EQ(host.consoleCommands.size(), 1u);
    EXPECT_EQ(host.consoleCommands[0], "map testmap\n");

    host.consoleCommands.clear();
    // In the console a semicolon separates commands, so repeating this word would run a second
    // one. Nothing is issued at all.
    host.args = {"map;quit", "testmap"};
    // The first parse switched the type to 5, so it has to be a campaign game again for this
    // branch to be reached.
    Cvar("g_gametype", "4");
    G_ParseCampaigns();
    EXPECT_TRUE(host.consoleCommands.empty());
}

TEST_F(Campaigns, BundledCampaignFileParses)
{
    // Reads the real data file from disk and hands its text to the fake host, so that the parser
    // is run on the campaign the game comes with.
    FILE* f = fopen(KVR_DATA_DIR "/scripts/vkr.campaign", "rb");
    ASSERT_NE(f, nullptr);
    std::string text;
    char buf[512];
    size_t n;
    while ((n = fread(buf, 1, sizeof(buf), f)) > 0)
        text.append(buf, n);
    fclose(f);
    host.files["scripts/vkr.campaign"] = text;
    G_ParseCampaigns();
    ASSERT_EQ(level.campaignCount, 1);
    EXPECT_STREQ(g_campaigns[0].mapnames[0], "kv_depot");
}

using Waves = CommandsTest;

// the wave phase of a waiting player: the time since the level start modulo the
// team's limbo time, as truncating division leaves it; 0 brings no wave at all
TEST_F(Waves, PhaseIsTheRemainderOfTheLimboTime)
{
    struct Case
    {
        // With 45000 ms elapsed, 30000 leaves 15000 and 7000 leaves 3000 after six waves. For
        // -30000 the remainder takes the sign of the elapsed time, so it is 15000 again. For 0
        // there must be no division, and the whole 45000 stays.
        int limbotime;
        int phase;
    } cases[] = {{30000, 15000}, {-30000, 15000}, {0, 45000}, {7000, 3000}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.limbotime);
        gentity_t* ent = AddClient(0, TEAM_AXIS, "Waiting");
        ent->client->ps.pm_flags |= PMF_LIMBO;
        // Far in the future, so the player is still waiting when the frame function returns.
        ent->client->respawnTime = level.timeCurrent + 100000;
        level.dwRedReinfOffset = 0;
        level.startTime = level.timeCurrent - 45000;
        g_redlimbotime.integer = c.limbotime;
        SpectatorClientEndFrame(ent);
        EXPECT_EQ(ent->client->pers.lastReinforceTime, c.phase);
    }
}

using Scanners = CommandsTest;

TEST_F(Scanners, RecipientScannerForAnEmptySlotIsNotSent)
{
    gentity_t* scanner = G_Spawn();
    scanner->r.svFlags = SVF_SINGLECLIENT;
    // No client was added to this slot, so the scanner has a viewer number but nobody behind it.
    scanner->r.singleClient = 5;
    SP_info_scanner(scanner);
    ASSERT_TRUE(scanner->inuse);
    EXPECT_TRUE(scanner->r.svFlags & SVF_BROADCAST) << "sent whatever the view";
    EXPECT_TRUE(scanner->r.svFlags & SVF_SINGLECLIENT) << "but only to its viewer";
    EXPECT_FALSE(scanner->r.snapshotCallback);
    VKR_ThinkRecipientScanner(scanner);
    EXPECT_TRUE(scanner->r.svFlags & SVF_NOCLIENT);
    // 255 marks a place for a reported player that is not filled.
    EXPECT_EQ(scanner->s.groundEntityNum, 255);
    EXPECT_EQ(scanner->s.otherEntityNum2, 255);
}

TEST_F(Scanners, RecipientModeFreesAScannerWithoutItsClient)
{
    gentity_t* scanner = G_Spawn();
    // Without the single-client flag the scanner has no viewer to report to, so spawning it in
    // this mode frees the entity at once.
    SP_info_scanner(scanner);
    EXPECT_FALSE(scanner->inuse);
}

TEST_F(Scanners, TeamMatesAlwaysAndLoudEnemies)
{
    gentity_t* viewer = AddClient(0, TEAM_AXIS, "Viewer");
    gentity_t* mate = AddClient(1, TEAM_AXIS, "Mate");
    gentity_t* enemy = AddClient(2, TEAM_ALLIES, "Enemy");
    (void)viewer;
    VectorSet(mate->client->ps.origin, 1, 2, 3);
    VectorSet(enemy->client->ps.origin, 7, 8, 9);
    // An enemy is reported only while its shots can be heard: the weapon is not suppressed and was
    // fired 100 ms ago.
    weaponDef[3].suppressed = 0;
    enemy->client->ps.weapon = 3;
    enemy->client->ps.lastFireTime = level.time - 100;

    gentity_t* own = G_Spawn();
    own->r.svFlags = SVF_SINGLECLIENT;
    own->r.singleClient = 0;
    // With 0 here the scanner reports team mates, with 1, as for the second scanner below,
    // enemies.
    own->s.eFlags = 0;
    SP_info_scanner(own);
    VKR_ThinkRecipientScanner(own);
    // the visit starts after the cursor (slot 0) and wraps
    EXPECT_EQ(own->s.groundEntityNum, 1);
    // The viewer is on the list too, as its own team mate. It comes last because the search starts
    // at slot 1.
    EXPECT_EQ(own->s.otherEntityNum, 0);
    EXPECT_EQ(own->s.origin2[0], 1);
    EXPECT_EQ(own->s.powerups, 0);

    gentity_t* other = G_Spawn();
    other->r.svFlags = SVF_SINGLECLIENT;
    other->r.singleClient = 0;
    other->s.eFlags = 1;
    SP_info_scanner(other);
    VKR_ThinkRecipientScanner(other);
    EXPECT_EQ(other->s.groundEntityNum, 2);
    EXPECT_EQ(other->s.origin2[2], 9);
    EXPECT_EQ(other->s.powerups, 1);

    // The shot is now 400 ms old and no longer gives the enemy away. The scanner still schedules
    // its next think, so it can pick up a later shot.
    level.time += 300;
    VKR_ThinkRecipientScanner(other);
    EXPECT_EQ(other->s.groundEntityNum, 255);
    EXPECT_EQ(other->nextthink, level.time + 50);
}

TEST_F(Scanners, FourthPlayerOnTheNextThink)
{
    AddClient(0, TEAM_AXIS, "V");
    for (int i = 1; i <= 3; i++)
        AddClient(i, TEAM_AXIS, "M");
    gentity_t* s = G_Spawn();
    s->r.svFlags = SVF_SINGLECLIENT;
    s->r.singleClient = 0;
    SP_info_scanner(s);
    VKR_ThinkRecipientScanner(s);
    EXPECT_EQ(s->s.groundEntityNum, 1);
    // One think reports three players at most, so slots 1 to 3 fill it and the viewer in slot 0 is
    // left over.
    EXPECT_EQ(s->s.otherEntityNum2, 3);
    VKR_ThinkRecipientScanner(s);
    // The search goes on after slot 3, wraps to 0 and then starts over with 1, so all four are
    // covered within two thinks.
    EXPECT_EQ(s->s.groundEntityNum, 0);
    EXPECT_EQ(s->s.otherEntityNum, 1);
}

TEST_F(Scanners, DefaultModeReportsTheBombCarrierToItsTeamOnly)
{
    vkr_scannerRecipientPackets.integer = 0;
    gentity_t* carrier = AddClient(4, TEAM_ALLIES, "Carrier");
    AddClient(1, TEAM_AXIS, "Axis");
    carrier->client->ps.stats[STAT_XP] |= VKRXP_BOMB;
    carrier->client->ps.clientNum = 4;
    // The carrier is known in two places, the bit in its player state and this client number, and
    // the test sets both to agree.
    level.vkrBombCarrier = 4;
    gentity_t* s = G_Spawn();
    s->s.eFlags = 1;
    SP_info_scanner(s);
    EXPECT_TRUE(s->r.svFlags & SVF_BROADCAST);
    Think_UpdateScanner(s);
    EXPECT_EQ(s->s.groundEntityNum, 4);
    // the host asks the module before it sends the scanner to a client
    EXPECT_TRUE(s->r.snapshotCallback);
    // The broadcast flag alone would send the scanner to everyone. The answer of this call narrows
    // it down: 1 for the carrier's side, 0 for the axis player in slot 1.
    EXPECT_EQ(CallVm(GAME_SNAPSHOT_CALLBACK, s->s.number, 4), 1);
    EXPECT_EQ(CallVm(GAME_SNAPSHOT_CALLBACK, s->s.number, 1), 0);
    vkr_scannerRecipientPackets.integer = 1;
}
