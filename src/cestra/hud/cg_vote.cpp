// The two vote lines at the left edge: a pending yes/no question (team-kill complaint,
// fireteam requests and offers), the running server vote, or the outcome of the last request.
#include <cstring>

#include "cg_overlays.h"
#include "cg_players.h"
#include "ui_client_calls.h"

// Chooses what the two vote lines say and paints them. CG_DrawVote tries a pending question, then
// the running server vote, then the result of an earlier request, and the first that applies wins,
// so an open question hides a vote. The client fields in cgs serve two purposes: a number that
// names a client record is a question, and a small negative code is a result. Both count only
// until the matching end time.
extern vmCvar_t cg_complaintPopUp;

#define VOTE_X      8
#define VOTE_LINE_1 200
#define VOTE_LINE_2 214
#define VOTED_FLAG  0x00004000

namespace
{
void voteLine(float y, const char* text)
{
    static const vec4_t yellow = {1, 1, 0, 1};
    CG_Text_Paint_Ext(VOTE_X, y, 0.2f, 0.2f, yellow, text, 0, 0, ITEM_TEXTSTYLE_SHADOWED,
                      &cgs.limboFont1);
}

bool active(int endTime)
{
    // The end time itself already counts as expired.
    return cg.time < endTime;
}

bool complaintActive(void)
{
    // Questions and results about complaints both pass through here, so switching the pop-up off
    // hides the two alike.
    return active(cgs.complaintEndTime) && cg_complaintPopUp.integer > 0 && !cg.demoPlayback;
}

// a client number from the server, or null when it names no client record
const char* clientName(int client)
{
    // Result codes are negative and give null here, which is how questionText passes over a
    // request that has already been answered.
    if (client < 0 || client >= MAX_CLIENTS)
        return nullptr;
    return cgs.clientinfo[client].name;
}

void voteKeys(char* yes, char* no)
{
    // The size 32 is fixed here, so callers must pass arrays of at least that length.
    K_strncpyz(yes, BindingFromName("vote yes"), 32);
    K_strncpyz(no, BindingFromName("vote no"), 32);
}

// the question line, or false when no question is pending
bool questionText(char* out, int size)
{
    const char* name;
    // The order of these tests is the priority when several requests are open: complaint,
    // application, proposition, invitation, then the automatic fireteam offers.
    if (complaintActive() && (name = clientName(cgs.complaintClient)))
    {
        Com_sprintf(out, size, CG_TranslateString("File complaint against %s for team-killing?"),
                    name);
        return true;
    }
    if (active(cgs.applicationEndTime) && (name = clientName(cgs.applicationClient)))
    {
        Com_sprintf(out, size, CG_TranslateString("Accept %s's application to join your fireteam?"),
                    name);
        return true;
    }
    const char* proposer;
    // Both clients must name records. The second field holds the proposer, who comes first in the
    // sentence; the first holds the player to be invited.
    if (active(cgs.propositionEndTime) && (name = clientName(cgs.propositionClient)) &&
        (proposer = clientName(cgs.propositionClient2)))
    {
        Com_sprintf(
            out, size,
            CG_TranslateString("Accept %s's proposition to invite %s to join your fireteam?"),
            proposer, name);
        return true;
    }
    if (active(cgs.invitationEndTime) && (name = clientName(cgs.invitationClient)))
    {
        Com_sprintf(out, size, CG_TranslateString("Accept %s's invitation to join their fireteam?"),
                    name);
        return true;
    }
    const char* offer = nullptr;
    // For the three automatic offers -1 means still unanswered; resultLine shows the answered
    // state, -2.
    if (active(cgs.autoFireteamEndTime) && cgs.autoFireteamNum == -1)
        offer = "Make Fireteam private?";
    else if (active(cgs.autoFireteamCreateEndTime) && cgs.autoFireteamCreateNum == -1)
        offer = "Create a Fireteam?";
    else if (active(cgs.autoFireteamJoinEndTime) && cgs.autoFireteamJoinNum == -1)
        offer = "Join a Fireteam?";
    if (!offer)
        return false;
    K_strncpyz(out, offer, size);
    return true;
}

// a kick vote against a player of the other side is not shown
bool hiddenKickVote(void)
{
    const char* vote = cgs.voteString;
    // The shortest vote that names a target is "kick " plus one character, six in all; the target
    // starts at offset 5.
    if (K_stricmpn(vote, "kick", 4) || std::strlen(vote) < 6)
        return false;
    char target[256];
    K_strncpyz(target, vote + 5, sizeof(target));
    // Colour codes are stripped so that the text can match cleanname, which is compared without
    // regard to case.
    K_CleanStr(target);
    int ownTeam = cgs.clientinfo[cg.clientNum].team;
    for (int i = 0; i < MAX_CLIENTS; i++)
    {
        const clientInfo_t* ci = &cgs.clientinfo[i];
        if (!ci->infoValid || K_stricmp(target, ci->cleanname))
            continue;
        // Several players can share a name, so the search goes on after a match on the own team or
        // among spectators; one opponent with that name is enough to hide the vote.
        if (ci->team != TEAM_SPECTATOR && ci->team != ownTeam)
            return true;
    }
    return false;
}

void drawRunningVote(void)
{
    char yes[32], no[32];
    voteKeys(yes, no);
    // Cleared before the hidden-vote test, so a vote that is not shown is marked as seen too.
    cgs.voteModified = kfalse;
    if (hiddenKickVote())
        return;
    char line[512];
    // After voting, the counts replace the countdown and the key hints.
    if (cg.snap && (cg.snap->ps.eFlags & VOTED_FLAG))
    {
        Com_sprintf(line, sizeof(line), CG_TranslateString("YOU VOTED ON: %s"), cgs.voteString);
        voteLine(VOTE_LINE_1, line);
        Com_sprintf(line, sizeof(line), CG_TranslateString("Y:%i, N:%i"), cgs.voteYes, cgs.voteNo);
        voteLine(VOTE_LINE_2, line);
        return;
    }
    // the vote time is the server's word: worked out wide; any int time gives an int here
    long long wide = ((long long)cgs.voteTime - cg.time + 30000) / 1000;
    // Whole seconds left of a 30-second vote: begun at 10000 and drawn at 15500, it has 24500 ms
    // left and shows 24. An overdue vote shows 0.
    int left = wide < 0 ? 0 : (int)wide;
    Com_sprintf(line, sizeof(line), CG_TranslateString("VOTE(%i): %s"), left, cgs.voteString);
    voteLine(VOTE_LINE_1, line);
    int team = cgs.clientinfo[cg.clientNum].team;
    // Only the two playing teams get key hints; anyone else is told that voting is not possible.
    if (team == TEAM_AXIS || team == TEAM_ALLIES)
        Com_sprintf(line, sizeof(line), CG_TranslateString("YES(%s):%i, NO(%s):%i"), yes,
                    cgs.voteYes, no, cgs.voteNo);
    else
        K_strncpyz(line, CG_TranslateString("Cannot vote as Spectator"), sizeof(line));
    voteLine(VOTE_LINE_2, line);
}

// results by code -1..-4, or null for any other code
const char* resultText(int code, const char* const texts[4])
{
    // Code -1 selects entry 0 and -4 selects entry 3.
    if (code <= -1 && code >= -4)
        return texts[-code - 1];
    return nullptr;
}

// the outcome line of the last request; an invitation code outside -1..-4 ends the search
const char* resultLine(void)
{
    static const char* const complaint[4] = {"Your complaint has been filed", "Complaint dismissed",
                                             "Server Host cannot be complained against",
                                             "You were team-killed by the Server Host"};
    static const char* const application[4] = {
        "Your application has been submitted", "Your application failed",
        "Your application has been approved", "Your application reply has been sent"};
    static const char* const proposition[4] = {
        "Your proposition has been submitted", "Your proposition was rejected",
        "Your proposition was accepted", "Your proposition reply has been sent"};
    static const char* const invitation[4] = {
        "Your invitation has been submitted", "Your invitation was rejected",
        "Your invitation was accepted", "Your invitation reply has been sent"};
    const char* text;
    // A complaint code without a text falls through to the next kind of request, as do the
    // application and proposition tests below.
    if (complaintActive() && (text = resultText(cgs.complaintClient, complaint)))
        return text;
    if (active(cgs.applicationEndTime) && (text = resultText(cgs.applicationClient, application)))
        return text;
    if (active(cgs.propositionEndTime) && (text = resultText(cgs.propositionClient, proposition)))
        return text;
    // Unlike the tests above, this one returns even when the code has no text, so the offers below
    // are then not considered.
    if (active(cgs.invitationEndTime) && cgs.invitationClient < 0)
        return resultText(cgs.invitationClient, invitation);
    if ((active(cgs.autoFireteamEndTime) && cgs.autoFireteamNum == -2) ||
        (active(cgs.autoFireteamCreateEndTime) && cgs.autoFireteamCreateNum == -2) ||
        (active(cgs.autoFireteamJoinEndTime) && cgs.autoFireteamJoinNum == -2))
        return "Response Sent";
    return nullptr;
}
} // namespace

void CG_DrawVote(void)
{
    char question[512];
    if (questionText(question, sizeof(question)))
    {
        char yes[32], no[32];
        voteKeys(yes, no);
        voteLine(VOTE_LINE_1, question);
        char line[256];
        Com_sprintf(line, sizeof(line), CG_TranslateString("Press '%s' for YES, or '%s' for No"),
                    yes, no);
        voteLine(VOTE_LINE_2, line);
        return;
    }
    // A vote time of 0 means that no server vote is running.
    if (cgs.voteTime)
    {
        drawRunningVote();
        return;
    }
    // resultLine hands back the untranslated text, which serves as the lookup key here.
    if (const char* result = resultLine())
        voteLine(VOTE_LINE_1, CG_TranslateString(result));
}
