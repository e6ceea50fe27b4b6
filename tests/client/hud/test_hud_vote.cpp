// The vote lines: which question, running vote or result a player sees, with the texts as
// painted.
#include <climits>
#include <cstring>
#include <string>

#include "cg_overlays.h"
#include "hud_trace.h"

namespace hudtest
{
namespace
{

// Drives CG_DrawVote by writing the vote, complaint, application, proposition, invitation and
// fireteam fields of cgs directly, then compares the painted glyphs with the expected text. SetUp
// names two axis players, one allied player and a spectator, with client 0 as the viewer. shown()
// clears the drawing before it paints, so its result holds one frame only. Nothing resets the cgs
// fields between the checks of one test, so a later check builds on what the earlier ones left
// open.
class VoteTest : public HudTest
{
  protected:
    void SetUp() override
    {
        HudTest::SetUp();
        CG_InitDisplayContext(); // the key names come through it, whatever ran before
        setSnapshot(PM_NORMAL);
        cg.clientNum = 0;
        name(0, "Me", TEAM_AXIS);
        name(1, "Foe", TEAM_ALLIES);
        name(2, "Mate", TEAM_AXIS);
        name(3, "Watcher", TEAM_SPECTATOR);
    }
    // Both name fields get the same text, so an expected line holds whichever of the two the
    // painting code reads.
    void name(int client, const char* text, int team)
    {
        clientInfo_t& ci = cgs.clientinfo[client];
        ci.infoValid = ktrue;
        ci.team = team;
        K_strncpyz(ci.name, text, sizeof(ci.name));
        K_strncpyz(ci.cleanname, text, sizeof(ci.cleanname));
    }
    void setComplaintPopUp(const char* value)
    {
        // The value goes to the host first, and CG_UpdateCvars then brings it into the client's
        // own copy. Without the second call the next frame would still use the old setting.
        trap_Cvar_Set("cg_complaintPopUp", value);
        CG_UpdateCvars();
    }
    // what the vote lines paint this frame
    std::string shown()
    {
        clearDrawing();
        CG_DrawVote();
        return GlyphText(drawing(), host.renderer());
    }
    static std::string lines(const std::string& first, const std::string& second = "")
    {
        return Shadowed(first) + Shadowed(second);
    }
    const std::string keys = "Press '(\?\?\?)' for YES, or '(\?\?\?)' for No";
};

TEST_F(VoteTest, TheComplaintComesBeforeAnApplicationUnlessSwitchedOff)
{
    // Both questions are open and end at the same time, so only their order decides. Switching the
    // pop-up off leaves the complaint's fields set, yet the application gets its turn.
    cgs.complaintClient = 1;
    cgs.complaintEndTime = cg.time + 20000;
    cgs.applicationClient = 2;
    cgs.applicationEndTime = cg.time + 20000;
    EXPECT_EQ(shown(), lines("File complaint against Foe for team-killing?", keys));
    setComplaintPopUp("0");
    EXPECT_EQ(shown(), lines("Accept Mate's application to join your fireteam?", keys));
}

TEST_F(VoteTest, ADemoShowsNoComplaintQuestionOrResult)
{
    cg.demoPlayback = ktrue;
    cgs.complaintClient = 1;
    cgs.complaintEndTime = cg.time + 20000;
    EXPECT_EQ(shown(), "");
    // A negative number turns the field from a question about a client into a result code. The end
    // time is still ahead, so the demo has to hold this one back too.
    cgs.complaintClient = -1;
    EXPECT_EQ(shown(), "");
}

TEST_F(VoteTest, AProposalNamesTheProposerFirst)
{
    // The first field is the player to be invited and the second the one who proposes: 3 is
    // Watcher, 2 is Mate.
    cgs.propositionClient = 3;
    cgs.propositionClient2 = 2;
    // One millisecond left is enough for the question to be shown.
    cgs.propositionEndTime = cg.time + 1;
    EXPECT_EQ(shown(),
              lines("Accept Mate's proposition to invite Watcher to join your fireteam?", keys));
}

TEST_F(VoteTest, ARunningVoteHidesResultsButNotQuestions)
{
    cgs.voteTime = cg.time - 31000;
    K_strncpyz(cgs.voteString, "map kv_depot", sizeof(cgs.voteString));
    cgs.voteYes = 3;
    cgs.voteNo = 1;
    // -3 is a result code with time left, so it would compete for the same lines. The running vote
    // is looked at before it.
    cgs.applicationClient = -3;
    cgs.applicationEndTime = cg.time + 10000;
    // 31 seconds in: the time left stays at 0
    EXPECT_EQ(shown(), lines("VOTE(0): map kv_depot", "YES((\?\?\?)):3, NO((\?\?\?)):1"));
    // A client number of 0 or more is a question, and questions come before the running vote.
    cgs.invitationClient = 1;
    cgs.invitationEndTime = cg.time + 10000;
    EXPECT_EQ(shown(), lines("Accept Foe's invitation to join their fireteam?", keys));
}

TEST_F(VoteTest, AVoterSeesTheCountsAndASpectatorCannotVote)
{
    cgs.voteTime = cg.time;
    K_strncpyz(cgs.voteString, "nextmap", sizeof(cgs.voteString));
    cgs.voteYes = 2;
    // With this bit set the line changes to the voted form and the counts appear without key
    // names.
    cg.snap->ps.eFlags |= 0x4000;
    EXPECT_EQ(shown(), lines("YOU VOTED ON: nextmap", "Y:2, N:0"));
    // The bit is cleared before the viewer changes, so the second text comes from Watcher's team
    // alone. VOTE(30) is the full time, as the vote starts at the current time.
    cg.snap->ps.eFlags = 0;
    cg.clientNum = 3;
    EXPECT_EQ(shown(), lines("VOTE(30): nextmap", "Cannot vote as Spectator"));
}

TEST_F(VoteTest, TheTimeLeftIsWhatTheVoteTimeGivesWithoutACap)
{
    K_strncpyz(cgs.voteString, "nextmap", sizeof(cgs.voteString));
    cg.clientNum = 3;
    cgs.voteTime = cg.time + 200000000; // (200000000 + 30000) / 1000 seconds
    EXPECT_EQ(shown(), lines("VOTE(200030): nextmap", "Cannot vote as Spectator"));
    // INT_MAX + 30000 is 2147513647, which no longer fits an int. The expected 2147513 is that sum
    // divided by 1000, so a sum wrapped to a negative number would fail here.
    cgs.voteTime = INT_MAX;
    cg.time = 0;
    EXPECT_EQ(shown(), lines("VOTE(2147513): nextmap", "Cannot vote as Spectator"));
}

// Client 0 is axis and Foe is allied, so those two are opponents. Watcher is on neither side, so a
// kick aimed at a spectator stays visible.
TEST_F(VoteTest, AKickVoteIsHiddenOnlyFromTheTargetsOpponents)
{
    cgs.voteTime = cg.time;
    struct
    {
        const char* vote;
        int viewer;
        bool shown;
    } cases[] = {
        {"kick Foe", 0, false},                        // an opponent of mine
        {"KICK ^1foe", 0, false},                      // any case, colours removed
        {"kick Foe", 1, true},                         // the target sees it
        {"kick Mate", 0, true},                        // my own team
        {"kick Watcher", 0, true}, {"kick ", 0, true}, // too short to name anyone
    };
    for (const auto& c : cases)
    {
        K_strncpyz(cgs.voteString, c.vote, sizeof(cgs.voteString));
        cg.clientNum = c.viewer;
        // Only whether something is painted is compared, because the wording differs between
        // viewers.
        EXPECT_EQ(!shown().empty(), c.shown) << c.vote << " seen by " << c.viewer;
    }
}

TEST_F(VoteTest, ResultsFollowTheirCodesAndAnOddInvitationCodeEndsTheSearch)
{
    // Each row points at a pair of cgs fields, so one loop can set any kind of result. The end
    // time goes back to 0 after each row, or an earlier result would still be open and could hide
    // the next.
    struct
    {
        int* client;
        int* endTime;
        int code;
        const char* text;
    } cases[] = {
        {&cgs.complaintClient, &cgs.complaintEndTime, -2, "Complaint dismissed"},
        {&cgs.applicationClient, &cgs.applicationEndTime, -4,
         "Your application reply has been sent"},
        {&cgs.propositionClient, &cgs.propositionEndTime, -3, "Your proposition was accepted"},
        {&cgs.invitationClient, &cgs.invitationEndTime, -1, "Your invitation has been submitted"},
        {&cgs.invitationClient, &cgs.invitationEndTime, -5, ""},
        {&cgs.autoFireteamJoinNum, &cgs.autoFireteamJoinEndTime, -2, "Response Sent"},
    };
    for (const auto& c : cases)
    {
        *c.client = c.code;
        *c.endTime = cg.time + 10000;
        EXPECT_EQ(shown(), lines(c.text)) << c.text;
        *c.endTime = 0;
    }
    // -5 on an invitation shows nothing even with an offer answered
    cgs.invitationClient = -5;
    cgs.invitationEndTime = cg.time + 10000;
    // Alone this code paints "Response Sent", as the last row of the table showed. The open
    // invitation is looked at first and ends the search although its code has no text.
    cgs.autoFireteamJoinNum = -2;
    cgs.autoFireteamJoinEndTime = cg.time + 10000;
    EXPECT_EQ(shown(), "");
}

TEST_F(VoteTest, AClientNumberBeyondTheTableAsksNothing)
{
    // 64 is the first number past the table. The end time is open in each round, so only the check
    // of the number keeps the question away; used as an index it would read past the client
    // entries.
    for (int client : {64, 70, 100000})
    {
        cgs.complaintClient = client;
        cgs.complaintEndTime = cg.time + 20000;
        EXPECT_EQ(shown(), "") << client;
    }
}

TEST_F(VoteTest, AutomaticOffersAreAskedUntranslated)
{
    host.setTranslation("Create a Fireteam?", "Feuertrupp?");
    // Here -1 is the question itself, unlike the fields above, where a negative number is a
    // result. The translation set before it would show if the text were looked up.
    cgs.autoFireteamCreateNum = -1;
    cgs.autoFireteamCreateEndTime = cg.time + 1000;
    EXPECT_EQ(shown(), lines("Create a Fireteam?", keys));
    // An end time equal to the current time already counts as over.
    cgs.autoFireteamCreateEndTime = cg.time;
    EXPECT_EQ(shown(), "");
}

} // namespace
} // namespace hudtest
