// The answer word "vote": the prompt windows it answers in their order, the kick
// vote's team rule, a referee's call, and what the vote check sends at the end.
#include "commands_fixture.h"
#include "g_combat.h"

#include <functional>

namespace
{

const int kVoter = 1;
const int kOther = 2;

// Puts a voter and a second player on the same team in a running match. The tests open prompt
// windows by writing the voter's persistent fields and then let the voter say "vote". SetUp is
// also called by hand between table rows, so it has to bring back everything a row may change.
class VoteAnswers : public CommandsTest
{
  protected:
    void SetUp() override
    {
        CommandsTest::SetUp();
        // the vote record outlives a level start
        memset(&level.voteInfo, 0, sizeof(level.voteInfo));
        Cvar("gamestate", "0");
        AddClient(kVoter, TEAM_AXIS, "Voter");
        AddClient(kOther, TEAM_AXIS, "Other");
        // Complaints are told apart by address, so the voter needs one that differs from the
        // address the limit test puts on record.
        host.userinfo[kVoter] = "\\ip\\10.0.0.1";
        host.serverCommands.clear();
    }
    // Returns a reference into the global client slot, so a window opened through it is the one
    // the game code sees.
    clientPersistant_t& Pers() { return g_clients[kVoter].pers; }
};

// One prompt window: open prepares it, answer is what the voter types, the two lists are the
// complete replies to either side, and after checks the fields left behind. The callbacks are
// std::function because some of the lambdas capture the shared end time.
struct WindowCase
{
    const char* what;
    std::function<void(clientPersistant_t&)> open;
    const char* answer;
    std::vector<std::string> toVoter;
    std::vector<std::string> toOther;
    std::function<void(const clientPersistant_t&)> after;
};

// Closing a window resets its client number to -1, but the end time goes to -1 for a complaint and
// to 0 for the other windows. Code that tests for a closed window has to allow for both.
TEST_F(VoteAnswers, EachWindowTakesTheAnswerAndTellsBothSides)
{
    const int later = 10000;
    const WindowCase cases[] = {
        {"complaint, no",
         [&](clientPersistant_t& p)
         {
             p.complaintClient = kOther;
             p.complaintEndTime = level.time + later;
         },
         "vote no",
         {"complaint -2"},
         {"cpm \"No complaint filed against you.\n\""},
         [](const clientPersistant_t& p)
         {
             EXPECT_EQ(p.complaintEndTime, -1);
             EXPECT_EQ(p.complaintClient, -1);
             EXPECT_EQ(g_clients[kOther].pers.complaints, 0);
         }},
        {"complaint, yes",
         [&](clientPersistant_t& p)
         {
             p.complaintClient = kOther;
             p.complaintEndTime = level.time + later;
         },
         "vote y",
         {"complaint -1"},
         {"cpm \"^1Warning^7: Complaint filed against you by Voter^* You have Lost XP.\n\""},
         [](const clientPersistant_t& p)
         {
             EXPECT_EQ(p.complaintEndTime, -1);
             EXPECT_EQ(p.complaintClient, -1);
             EXPECT_EQ(g_clients[kOther].pers.complaints, 1);
         }},
        {"complaint against the local client",
         [&](clientPersistant_t& p)
         {
             p.complaintClient = kOther;
             p.complaintEndTime = level.time + later;
             // A complaint against the local client is turned down with its own code, -3, and is
             // not counted.
             g_clients[kOther].pers.localClient = ktrue;
         },
         "vote yes",
         {"complaint -3"},
         {},
         [&](const clientPersistant_t& p)
         {
             // the window stays until it runs out
             EXPECT_EQ(p.complaintEndTime, level.time + later);
             EXPECT_EQ(g_clients[kOther].pers.complaints, 0);
         }},
        {"complaint against a player who left",
         [&](clientPersistant_t& p)
         {
             p.complaintClient = kOther;
             p.complaintEndTime = level.time + later;
             // With the accused gone, neither side hears anything and the window keeps its client
             // number.
             g_clients[kOther].pers.connected = CON_DISCONNECTED;
         },
         "vote yes",
         {},
         {},
         [&](const clientPersistant_t& p) { EXPECT_EQ(p.complaintClient, kOther); }},
        {"application, no",
         [&](clientPersistant_t& p)
         {
             p.applicationClient = kOther;
             p.applicationEndTime = level.time + later;
         },
         "vote no",
         {"application -4"},
         {"application -2"},
         [](const clientPersistant_t& p)
         {
             EXPECT_EQ(p.applicationEndTime, 0);
             EXPECT_EQ(p.applicationClient, -1);
         }},
        {"invitation, no",
         [&](clientPersistant_t& p)
         {
             p.invitationClient = kOther;
             p.invitationEndTime = level.time + later;
         },
         "vote n",
         {"invitation -4"},
         {"invitation -2"},
         [](const clientPersistant_t& p)
         {
             EXPECT_EQ(p.invitationEndTime, 0);
             EXPECT_EQ(p.invitationClient, -1);
         }},
        {"proposition, no: who proposed hears it",
         [&](clientPersistant_t& p)
         {
             // The third player is the one proposed; the player in propositionClient2 made the
             // proposal and is told of the refusal, so these have to be two different slots.
             AddClient(3, TEAM_AXIS, "Proposed");
             p.propositionClient = 3;
             p.propositionClient2 = kOther;
             p.propositionEndTime = level.time + later;
         },
         "vote no",
         {"proposition -4"},
         {"proposition -2"},
         [](const clientPersistant_t& p)
         {
             EXPECT_EQ(p.propositionEndTime, 0);
             EXPECT_EQ(p.propositionClient, -1);
             EXPECT_EQ(p.propositionClient2, -1);
         }},
        {"automatic fireteam offer",
         [&](clientPersistant_t& p) { p.autofireteamEndTime = level.time + later; },
         "vote yes",
         {"aft -2"},
         {},
         [](const clientPersistant_t& p) { EXPECT_EQ(p.autofireteamEndTime, 0); }},
        {"automatic fireteam creation, no",
         [&](clientPersistant_t& p) { p.autofireteamCreateEndTime = level.time + later; },
         "vote no",
         {"aftc -2"},
         {},
         [](const clientPersistant_t& p)
         {
             EXPECT_EQ(p.autofireteamCreateEndTime, 0);
             // Refusing closes the window and leaves the voter without a fireteam; the next case
             // shows that accepting makes the voter the leader of a new one.
             EXPECT_FALSE(G_IsOnFireteam(kVoter, nullptr));
         }},
        {"automatic fireteam creation, yes",
         [&](clientPersistant_t& p) { p.autofireteamCreateEndTime = level.time + later; },
         "vote yes",
         {"aftc -2"},
         {},
         [](const clientPersistant_t& p)
         {
             EXPECT_EQ(p.autofireteamCreateEndTime, 0);
             EXPECT_TRUE(G_IsFireteamLeader(kVoter, nullptr));
         }},
        {"automatic fireteam join: none is offered",
         [&](clientPersistant_t& p) { p.autofireteamJoinEndTime = level.time + later; },
         "vote yes",
         {"aftj -2"},
         {},
         [](const clientPersistant_t& p)
         {
             // Accepting closes the window even though there is no fireteam to join.
             EXPECT_EQ(p.autofireteamJoinEndTime, 0);
             EXPECT_FALSE(G_IsOnFireteam(kVoter, nullptr));
         }},
        {"a complaint in warmup is a vote answer",
         [&](clientPersistant_t& p)
         {
             // Outside play the complaint is not handled: its end time is reset to -1 and the word
             // goes on to the ordinary vote, where no vote is running. The next SetUp sets the
             // match state back.
             Cvar("gamestate", "2");
             p.complaintClient = kOther;
             p.complaintEndTime = level.time + later;
         },
         "vote yes",
         {"print \"No vote in progress.\n\""},
         {},
         [](const clientPersistant_t& p)
         {
             EXPECT_EQ(p.complaintEndTime, -1);
             EXPECT_EQ(g_clients[kOther].pers.complaints, 0);
         }},
    };
    for (const WindowCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Undoes what the previous row set, such as the local client mark, the disconnected state
        // or the warmup.
        SetUp();
        c.open(Pers());
        ClientSays(kVoter, c.answer);
        // Whole lists are compared, so one message too many fails just like a wrong one.
        EXPECT_EQ(CommandsTo(kVoter), c.toVoter);
        EXPECT_EQ(CommandsTo(kOther), c.toOther);
        c.after(Pers());
        // The row that accepts a new fireteam leaves the voter leading it, and the join row right
        // after it expects the voter to be in none.
        G_RemoveClientFromFireteams(kVoter, kfalse, kfalse);
    }
}

// Three windows are set and one answer is given. The order is application, invitation, automatic
// fireteam: the expired application is passed over, the invitation takes the first "no", and the
// fireteam offer waits for the second.
TEST_F(VoteAnswers, TheFirstOpenWindowTakesTheAnswerTheLaterOnesStayOpen)
{
    Pers().invitationClient = kOther;
    Pers().invitationEndTime = level.time + 5000;
    Pers().autofireteamEndTime = level.time + 5000;
    // an application that ran out is closed on the way
    Pers().applicationClient = kOther;
    // An end time equal to the current time already counts as run out.
    Pers().applicationEndTime = level.time;
    ClientSays(kVoter, "vote no");
    EXPECT_EQ(CommandsTo(kVoter), std::vector<std::string>{"invitation -4"});
    EXPECT_EQ(Pers().applicationClient, -1);
    EXPECT_EQ(Pers().autofireteamEndTime, level.time + 5000);
    ClientSays(kVoter, "vote no");
    EXPECT_EQ(LastCommandTo(kVoter), "aft -2");
}

TEST_F(VoteAnswers, ComplaintsFromTooManyAddressesDropThePlayer)
{
    Cvar("g_ipcomplaintlimit", "1");
    // One other address is already on record, so with a limit of 1 the voter's complaint is the
    // one that gets the player dropped.
    g_clients[kOther].pers.complaintips[0] = {0xffffffffu, 0x0a000009u};
    Pers().complaintClient = kOther;
    Pers().complaintEndTime = level.time + 10000;
    ClientSays(kVoter, "vote yes");
    ASSERT_EQ(host.drops.size(), 1u);
    EXPECT_EQ(host.drops[0],
              std::make_pair(kOther, std::string("kicked after too many complaints.")));
    EXPECT_EQ(LastCommandTo(kVoter), "complaint -1");
    // the window stays open after a drop
    EXPECT_EQ(Pers().complaintClient, kOther);
    // The drop takes the place of the usual penalty: no skill points are taken as well.
    EXPECT_TRUE(serviceCalls.skillLosses.empty());
}

// the killing blow keeps its means of death, hit region and splash flag on the victim
TEST_F(VoteAnswers, AComplaintTakesTheSkillPointsOfTheKillKeptOnTheVoter)
{
    gentity_t* victim = &g_entities[kVoter];
    // Three entity fields carry the record of the kill: sound2to1 the means of death, sound1to2
    // the hit region and sound2to3 the splash flag. Anything else that writes them between the
    // death and the complaint would change the penalty.
    victim->sound2to1 = MOD_GRENADE_LAUNCHER;
    victim->sound1to2 = HR_NUM_HITREGIONS;
    victim->sound2to3 = 1;
    victim->deathType = MOD_KNIFE; // a later hurt may have changed it
    Pers().complaintClient = kOther;
    Pers().complaintEndTime = level.time + 10000;
    ClientSays(kVoter, "vote yes");
    ASSERT_EQ(serviceCalls.skillLosses.size(), 1u);
    const SkillLoss& loss = serviceCalls.skillLosses[0];
    // The loss goes to the player complained about, not to the voter whose entity holds the
    // record.
    EXPECT_EQ(loss.teamKiller, kOther);
    EXPECT_EQ(loss.mod, MOD_GRENADE_LAUNCHER);
    EXPECT_EQ(loss.region, HR_NUM_HITREGIONS);
    EXPECT_EQ(loss.splash, 1);
}

// A kick vote takes votes from the target's own team, and a spectator as target is open to either
// team. Whether a row expects a counted vote is read from its reply: it must contain "cast".
TEST_F(VoteAnswers, KickVotesCountOnlyTheTargetsTeam)
{
    const struct
    {
        const char* what;
        team_t voter, target;
        bool targetConnected;
        const char* reply; // nullptr: no reply, nothing counted
    } cases[] = {
        {"team mate", TEAM_AXIS, TEAM_AXIS, true, "print \"Vote cast.\n\""},
        {"spectator target", TEAM_ALLIES, TEAM_SPECTATOR, true, "print \"Vote cast.\n\""},
        {"opposing team", TEAM_AXIS, TEAM_ALLIES, true,
         "print \"Cannot vote to kick player on opposing team.\n\""},
        {"target without a client", TEAM_AXIS, TEAM_AXIS, false, nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        SetUp();
        AddClient(kVoter, c.voter, "Voter");
        AddClient(5, c.target, "Target");
        // The slot number in the vote stays valid, but there is no client behind it, so the answer
        // is dropped without a word.
        if (!c.targetConnected)
            g_entities[5].client = nullptr;
        host.serverCommands.clear();
        // A voteTime other than 0 marks a running vote. The team rule belongs to kick votes, so
        // vote_fn has to be the kick function and vote_value the target's slot as text.
        level.voteInfo.voteTime = level.time;
        level.voteInfo.vote_fn = G_Kick_v;
        level.voteInfo.voteYes = level.voteInfo.voteNo = 0;
        K_strncpyz(level.voteInfo.vote_value, "5", sizeof(level.voteInfo.vote_value));
        ClientSays(kVoter, "vote yes");
        const bool counted = c.reply && std::string(c.reply).find("cast") != std::string::npos;
        EXPECT_EQ(CommandsTo(kVoter),
                  c.reply ? std::vector<std::string>{c.reply} : std::vector<std::string>{});
        EXPECT_EQ(level.voteInfo.voteYes, counted ? 1 : 0);
        // A refused answer must not set the voted mark either.
        EXPECT_EQ((g_clients[kVoter].ps.eFlags & EFL_VOTED) != 0, counted);
        // Puts the pointer back, because the entity array is global and later tests use the slot
        // again.
        g_entities[5].client = &g_clients[5];
    }
}

// Three things stand in the way of the first call: voting is switched off, the caller has used up
// the limit of one vote, and the caller is a spectator. The same call goes through once the
// referee field is set.
TEST_F(VoteAnswers, ARefereeCallsAVoteWhereAPlayerMayNot)
{
    Cvar("voteFlags", "131071"); // every vote switched off
    Cvar("vote_limit", "1");
    AddClient(kVoter, TEAM_SPECTATOR, "Ref");
    g_clients[kVoter].pers.voteCount = 1;
    ClientSays(kVoter, "callvote maprestart");
    EXPECT_EQ(LastCommandTo(kVoter), "cpm \"Voting not enabled on this server.\n\"");
    EXPECT_EQ(level.voteInfo.voteTime, 0);

    g_clients[kVoter].sess.referee = 1;
    ClientSays(kVoter, "callvote maprestart");
    EXPECT_EQ(level.voteInfo.voteTime, level.time);
    EXPECT_EQ(host.Configstring(CS_VOTE_STRING), "Map Restart ");
    // The caller's own yes is counted at once and the voted mark is set with it. The caller's vote
    // count still rises, from 1 to 2, past the limit.
    EXPECT_EQ(host.Configstring(CS_VOTE_YES), "1");
    EXPECT_EQ(g_clients[kVoter].pers.voteCount, 2);
    EXPECT_NE(g_clients[kVoter].ps.eFlags & EFL_VOTED, 0);
}

// Counts how often CountingVote ran. Each row sets it to 0 first, so 1 means the passed vote was
// carried out exactly once.
int votesRun;
int CountingVote(gentity_t*, unsigned, char*, char*, kboolean)
{
    votesRun++;
    return 0;
}

// The decision rests on the counts and the age. With 4 voters and 50 percent, 3 yes pass and 2 do
// not, while 2 no are enough to fail because yes can then no longer get past half. Nothing is
// decided before 1000 ms, and at 30000 ms the vote fails. More yes than voters, such as 6 of 4,
// stands for a referee's decision.
TEST_F(VoteAnswers, TheVoteCheckEndsAVoteByItsCounts)
{
    Cvar("dedicated", "1"); // log lines reach the console
    Cvar("vote_percent", "50");
    // Late enough that a vote 30000 ms old started at 20000; a start time of 0 would mean that no
    // vote is running.
    level.time = 50000;
    const struct
    {
        const char* what;
        bool kick;
        int yes, no, age;
        const char* sent; // to everybody; nullptr: nothing
        const char* logged;
        bool runs, ends;
    } cases[] = {
        {"too young to count", false, 4, 0, 999, nullptr, nullptr, false, false},
        {"more than half say yes", false, 3, 0, 1000, "cpm \"^5Vote passed!\n\"",
         "Vote Passed: map oasis\n", true, true},
        {"half is not more than half", false, 2, 1, 1000, nullptr, nullptr, false, false},
        {"yes beyond every voter is a referee's", false, 6, 0, 1000,
         "cpm \"^5Referee changed setting! ^7(map oasis)\n\"", "Referee Setting: map oasis\n", true,
         true},
        {"a referee's kick is not announced, only done", true, 6, 0, 1000,
         "cp \"Other\n^3has been kicked!\n\"", "Referee Setting: map oasis\n", true, true},
        {"voted down", false, 1, 2, 1000, "cpm \"^2Vote FAILED! ^3(map oasis)\n\"",
         "Vote Failed: map oasis\n", false, true},
        {"out of time", false, 1, 0, 30000, "cpm \"^2Vote FAILED! ^3(map oasis)\n\"",
         "Vote Failed: map oasis\n", false, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        host.serverCommands.clear();
        host.printed.clear();
        // A marker to see whether the check clears the string: it must be empty after a vote that
        // ended and still "100" while one goes on.
        host.configstrings[CS_VOTE_TIME] = "100";
        votesRun = 0;
        level.voteInfo.voteTime = level.time - c.age;
        // The kick row runs the real kick function, which sends its own message, so it is judged
        // by that message and not by the counter.
        level.voteInfo.vote_fn = c.kick ? G_Kick_v : CountingVote;
        level.voteInfo.voteYes = c.yes;
        level.voteInfo.voteNo = c.no;
        // a kick counts the target's team
        level.voteInfo.numVotingClients = c.kick ? 9 : 4;
        level.voteInfo.numVotingTeamClients[0] = 4;
        K_strncpyz(level.voteInfo.vote_value, va("%d", kOther), sizeof(level.voteInfo.vote_value));
        K_strncpyz(level.voteInfo.voteString, "map oasis", sizeof(level.voteInfo.voteString));
        CheckVote();
        const std::vector<std::string> all = CommandsTo(-1);
        EXPECT_EQ(all, c.sent ? std::vector<std::string>{c.sent} : std::vector<std::string>{});
        // A vote that goes on must leave no log line of either kind.
        EXPECT_EQ(host.Printed("Vote") || host.Printed("Referee"), c.logged != nullptr)
            << host.printed;
        if (c.logged)
        {
            EXPECT_TRUE(host.Printed(c.logged)) << host.printed;
        }
        if (!c.kick)
        {
            EXPECT_EQ(votesRun, c.runs ? 1 : 0);
        }
        // Ending a vote clears both the start time and the config string that clients see; a
        // running vote keeps both as they were.
        EXPECT_EQ(level.voteInfo.voteTime, c.ends ? 0 : level.time - c.age);
        EXPECT_EQ(host.Configstring(CS_VOTE_TIME), c.ends ? "" : "100");
    }
}

} // namespace
