// Calling and answering votes, complaints and fireteam prompts.
#include "g_cmds.h"

#include <cstdlib>
#include <cstring>

// Starts votes and takes in the answers players give to votes, complaints and fireteam prompts.
// Cmd_CallVote_f checks who may call, has the command checked, and then either runs it at once for
// a referee or opens a vote whose counts are published in config strings. Cmd_Vote_f offers each
// answer to an open complaint first, then to the fireteam prompts, and counts it as a ballot only
// when neither took it. The EFL_VOTED flag ties the two together: it is cleared for connected
// players when a vote opens and set as each one votes. Prompts are windows in time, open while
// level.time is below their end time.
static int G_NumVotesAvailable(void);

// A vote argument ends up inside command text that the host runs: nothing that
// ends a command, opens a quoted text or starts a new line may pass.
kboolean G_IsSafeVoteArgument(const char* arg)
{
    // Read as unsigned so that bytes from 0x80 up are not mistaken for negative values below 0x20.
    // Spaces and an empty argument pass, while "a;b" stops at its second character.
    for (const unsigned char* p = (const unsigned char*)arg; *p; p++)
        if (*p == ';' || *p == '"' || *p < 0x20 || *p == 0x7f)
            return kfalse;
    return ktrue;
}

static kboolean G_VotingDisabled(void)
{
    int n = G_NumVotesAvailable();
    // A set bit in voteFlags switches one vote off, so voting is disabled as a whole when the bits
    // of all votes are set: 5 votes give 31. From 31 votes on the shift would leave the range of
    // an int, hence the fixed value.
    int all = n >= 31 ? 0x7fffffff : ((1 << n) - 1);
    return voteFlags.integer == all ? ktrue : kfalse;
}

static int G_NumVotesAvailable(void)
{
    return G_VoteCount();
}

// Returns ktrue when the command was dealt with, which includes results other than 0 and -2 from
// the check, where no vote is opened. A referee command skips the limits below; a referee calling
// an ordinary vote still has to respect a running vote and intermission.
kboolean Cmd_CallVote_f(gentity_t* ent, unsigned dwCommand, kboolean fRefCommand)
{
    (void)dwCommand;
    gclient_t* cl = ent ? ent->client : nullptr;
    if (!fRefCommand)
    {
        if (level.voteInfo.voteTime)
        {
            G_SendCpm(ent, "A vote is already in progress.\n");
            return kfalse;
        }
        if (level.intermissiontime)
        {
            G_SendCpm(ent, "Cannot callvote during intermission.\n");
            return kfalse;
        }
        if (!cl || !cl->sess.referee)
        {
            if (G_VotingDisabled())
            {
                G_SendCpm(ent, "Voting not enabled on this server.\n");
                return kfalse;
            }
            if (vote_limit.integer > 0 && cl && cl->pers.voteCount >= vote_limit.integer)
            {
                G_SendCpm(ent, va("You have already called the maximum number of votes (%d).\n",
                                  vote_limit.integer));
                return kfalse;
            }
            if (cl && cl->sess.sessionTeam == TEAM_SPECTATOR)
            {
                G_SendCpm(ent, "Not allowed to call a vote as a spectator.\n");
                return kfalse;
            }
        }
    }

    char arg1[256], arg2[256];
    trap_Argv(1, arg1, sizeof(arg1));
    trap_Argv(2, arg2, sizeof(arg2));
    // Checked before the arguments are used, since both are later copied into the vote string.
    if (!G_IsSafeVoteArgument(arg1) || !G_IsSafeVoteArgument(arg2))
    {
        G_refPrintf(ent, "Invalid %s string.", fRefCommand ? "ref command" : "vote");
        return kfalse;
    }

    // -2 means unknown command and also covers a call without arguments. Only a result of 0 goes
    // on to run the command or open the vote.
    int result = -2;
    if (trap_Argc() > 1)
        result = G_voteCmdCheck(ent, arg1, arg2, fRefCommand);
    if (result != -2 && result != 0)
        return ktrue;
    if (result == -2)
    {
        if (fRefCommand)
            return kfalse;
        G_SendPrint(ent, va("\n^3>>> Unknown vote command: ^7%s %s\n", arg1, arg2));
        G_voteHelp(ent, ktrue);
        return kfalse;
    }

    Com_sprintf(level.voteInfo.voteString, sizeof(level.voteInfo.voteString), "%s %s", arg1, arg2);

    if (fRefCommand)
    {
        if (level.voteInfo.vote_fn != G_Kick_v && level.voteInfo.vote_fn != G_Mute_v)
            trap_SendServerCommand(-1, "cp \"^1** Referee Server Setting Change **\n\"");
        // Run without an entity or arguments and with kfalse as its last parameter, so the
        // function carries out the change instead of checking a request.
        if (level.voteInfo.vote_fn)
            level.voteInfo.vote_fn(nullptr, level.voteInfo.vote_index, nullptr, nullptr, kfalse);
        G_globalSound("sound/misc/referee.wav");
        level.voteInfo.voteNo = 0;
        level.voteInfo.voteTime = level.time;
        return ktrue;
    }

    // The caller's own yes is counted from the start, which is why the caller is marked as having
    // voted further down.
    level.voteInfo.voteYes = 1;
    G_SendPrint(nullptr, va("[lof]%s^7 [lon]called a vote.[lof]  Voting for: %s\n",
                            cl->pers.netname, level.voteInfo.voteString));
    trap_SendServerCommand(-1, va("cp \"[lof]%s\n^7[lon]called a vote.\n\"", cl->pers.netname));
    G_globalSound("sound/misc/vote.wav");
    level.voteInfo.voteTime = level.time;
    level.voteInfo.voteNo = 0;
    // Old marks must go before the caller's is set; the other way round the caller could vote a
    // second time.
    for (int i = 0; i < level.numConnectedClients; i++)
        level.clients[level.sortedClients[i]].ps.eFlags &= ~EFL_VOTED;
    cl->pers.voteCount++;
    cl->ps.eFlags |= EFL_VOTED;
    trap_SetConfigstring(CS_VOTE_YES, va("%i", level.voteInfo.voteYes));
    trap_SetConfigstring(CS_VOTE_NO, va("%i", level.voteInfo.voteNo));
    trap_SetConfigstring(CS_VOTE_STRING, level.voteInfo.voteString);
    trap_SetConfigstring(CS_VOTE_TIME, va("%i", level.voteInfo.voteTime));
    return ktrue;
}

// Notes the address a complaint came from. ktrue means it was stored, was already known, or that
// the limit is off at zero; kfalse makes the caller drop the accused. With a limit of 3, a fourth
// different address finds no slot.
kboolean G_FindFreeComplainIP(gclient_t* cl, ipFilter_t* ip)
{
    if (g_ipcomplaintlimit.integer == 0)
        return ktrue;
    if (g_ipcomplaintlimit.integer < 0)
        return kfalse;
    int limit = g_ipcomplaintlimit.integer < MAX_COMPLAINTIPS ? g_ipcomplaintlimit.integer
                                                              : MAX_COMPLAINTIPS;
    for (int i = 0; i < limit; i++)
    {
        ipFilter_t* rec = &cl->pers.complaintips[i];
        // Slots fill from the front, so the first empty one also ends the search for a duplicate.
        if (!rec->compare && !rec->mask)
        {
            *rec = *ip;
            return ktrue;
        }
        if ((rec->compare & rec->mask) == (ip->compare & ip->mask))
            return ktrue;
    }
    return kfalse;
}

// The range is tested first, which lets callers pass the -1 that marks an unset client.
static kboolean G_ConnectedClient(int num)
{
    return num >= 0 && num < MAX_CLIENTS && level.clients[num].pers.connected == CON_CONNECTED
               ? ktrue
               : kfalse;
}

static void G_SendTo(int clientNum, const char* text)
{
    trap_SendServerCommand(clientNum, text);
}

// ktrue when the complaint window took the answer
static kboolean G_AnswerComplaint(gentity_t* ent, kboolean yes)
{
    gclient_t* cl = ent->client;
    int self = (int)(ent - g_entities);
    // Outside the window, outside play, or with complaints turned off, the answer is left for the
    // prompts and the vote.
    if (!(level.time < cl->pers.complaintEndTime && g_gamestate.integer == GS_PLAYING &&
          g_complaintlimit.integer != 0))
        return kfalse;
    int accusedNum = cl->pers.complaintClient;
    if (!G_ConnectedClient(accusedNum))
        return ktrue;
    gclient_t* accused = &level.clients[accusedNum];
    if (accused->pers.localClient)
    {
        G_SendTo(self, "complaint -3");
        return ktrue;
    }
    if (!yes)
    {
        G_SendTo(accusedNum, "cpm \"No complaint filed against you.\n\"");
        G_SendTo(self, "complaint -2");
        cl->pers.complaintEndTime = -1;
        cl->pers.complaintClient = -1;
        return ktrue;
    }
    // Counted before the check, so with a limit of 3 the third complaint already drops the player.
    // The address test can do so earlier.
    accused->pers.complaints++;
    char userinfo[MAX_INFO_STRING];
    trap_GetUserinfo(self, userinfo, sizeof(userinfo));
    ipFilter_t ip = {};
    StringToFilter(Info_ValueForKey(userinfo, "ip"), &ip);
    if (accused->pers.complaints >= g_complaintlimit.integer || !G_FindFreeComplainIP(accused, &ip))
    {
        trap_DropClient(accusedNum, "kicked after too many complaints.",
                        accused->sess.referee ? 0 : 300);
        G_SendTo(self, "complaint -1");
        return ktrue;
    }
    G_SendTo(accusedNum,
             va("cpm \"^1Warning^7: Complaint filed against you by %s^* You have Lost XP.\n\"",
                cl->pers.netname));
    G_SendTo(self, "complaint -1");
    AddScore(&g_entities[accusedNum], -3);
    // the killing blow left its means of death, hit region and splash flag on the victim
    G_LoseKillSkillPoints(&g_entities[accusedNum], (meansOfDeath_t)ent->sound2to1, ent->sound1to2,
                          ent->sound2to3 ? ktrue : kfalse);
    cl->pers.complaintEndTime = -1;
    cl->pers.complaintClient = -1;
    return ktrue;
}

// Goes through the prompts in a fixed order and lets one answer settle just one of them. Returns
// ktrue when a prompt took it.
static kboolean G_AnswerFireteamPrompts(gentity_t* ent, kboolean yes)
{
    clientPersistant_t* pers = &ent->client->pers;
    int self = (int)(ent - g_entities);
    if (level.time < pers->applicationEndTime)
    {
        int applicant = pers->applicationClient;
        if (!G_ConnectedClient(applicant))
            return ktrue;
        G_SendTo(self, "application -4");
        if (yes)
        {
            G_SendTo(applicant, "application -3");
            // The joining player comes first and the fireteam member second. Here the applicant
            // joins the one answering; for an invitation further down the roles are reversed.
            G_AddClientToFireteam(applicant, self);
        }
        else
            G_SendTo(applicant, "application -2");
        pers->applicationEndTime = 0;
        pers->applicationClient = -1;
        return ktrue;
    }
    pers->applicationEndTime = 0;
    pers->applicationClient = -1;

    if (level.time < pers->invitationEndTime)
    {
        int inviter = pers->invitationClient;
        if (!G_ConnectedClient(inviter))
            return ktrue;
        G_SendTo(self, "invitation -4");
        if (yes)
        {
            G_SendTo(inviter, "invitation -3");
            G_AddClientToFireteam(self, inviter);
        }
        else
            G_SendTo(inviter, "invitation -2");
        pers->invitationEndTime = 0;
        pers->invitationClient = -1;
        return ktrue;
    }
    pers->invitationEndTime = 0;
    pers->invitationClient = -1;

    if (level.time < pers->propositionEndTime)
    {
        if (!G_ConnectedClient(pers->propositionClient))
            return ktrue;
        G_SendTo(self, "proposition -4");
        // The player who made the proposition is told the outcome if still connected. A yes then
        // sends the proposed player an invitation, so that player still has to accept.
        if (G_ConnectedClient(pers->propositionClient2))
            G_SendTo(pers->propositionClient2, yes ? "proposition -3" : "proposition -2");
        if (yes)
            G_InviteToFireTeam(self, pers->propositionClient);
        pers->propositionEndTime = 0;
        pers->propositionClient = -1;
        pers->propositionClient2 = -1;
        return ktrue;
    }
    if (level.time < pers->autofireteamEndTime)
    {
        G_SendTo(self, "aft -2");
        fireteamData_t* ft = nullptr;
        // A yes makes the fireteam private, provided the one answering still leads one.
        if (yes && G_IsFireteamLeader(self, &ft) && ft)
            ft->priv = ktrue;
        pers->autofireteamEndTime = 0;
        return ktrue;
    }
    if (level.time < pers->autofireteamCreateEndTime)
    {
        G_SendTo(self, "aftc -2");
        if (yes)
            G_RegisterFireteam(self);
        pers->autofireteamCreateEndTime = 0;
        return ktrue;
    }
    if (level.time < pers->autofireteamJoinEndTime)
    {
        G_SendTo(self, "aftj -2");
        if (yes)
        {
            fireteamData_t* ft = G_FindFreePublicFireteam(ent->client->sess.sessionTeam);
            // The first entry of joinOrder stands for the fireteam to join. If no public one is
            // free, the prompt simply closes.
            if (ft)
                G_AddClientToFireteam(self, ft->joinOrder[0]);
        }
        pers->autofireteamJoinEndTime = 0;
        return ktrue;
    }
    return kfalse;
}

void Cmd_Vote_f(gentity_t* ent)
{
    gclient_t* cl = ent->client;
    char msg[64];
    trap_Argv(1, msg, sizeof(msg));
    // Only the first character counts. Anything other than y, Y or 1 is a no, an empty answer
    // included.
    kboolean yes = (msg[0] == 'y' || msg[0] == 'Y' || msg[0] == '1') ? ktrue : kfalse;

    if (G_AnswerComplaint(ent, yes) || G_AnswerFireteamPrompts(ent, yes))
        return;

    // Neither kind of prompt took the answer, so leftovers of expired windows are wiped before it
    // is treated as a ballot.
    cl->pers.propositionEndTime = 0;
    cl->pers.propositionClient = -1;
    cl->pers.propositionClient2 = -1;
    cl->pers.complaintEndTime = -1;
    cl->pers.complaintClient = -1;

    if (!level.voteInfo.voteTime)
    {
        G_SendPrint(ent, "No vote in progress.\n");
        return;
    }
    if (cl->ps.eFlags & EFL_VOTED)
    {
        G_SendPrint(ent, "Vote already cast.\n");
        return;
    }
    if (cl->sess.sessionTeam == TEAM_SPECTATOR)
    {
        G_SendPrint(ent, "Not allowed to vote as spectator.\n");
        return;
    }
    if (level.voteInfo.vote_fn == G_Kick_v)
    {
        // The vote value holds the client number of the player to be kicked. Text that is not a
        // number reads as 0.
        int pid = atoi(level.voteInfo.vote_value);
        if (pid < 0 || pid >= MAX_CLIENTS || !g_entities[pid].client)
            return;
        team_t targetTeam = g_entities[pid].client->sess.sessionTeam;
        // Players may vote on kicking someone from their own team or a spectator, not an opponent.
        // The refusal comes before the voted mark is set, so it uses up nothing.
        if (targetTeam != TEAM_SPECTATOR && targetTeam != cl->sess.sessionTeam)
        {
            G_SendPrint(ent, "Cannot vote to kick player on opposing team.\n");
            return;
        }
    }
    G_SendPrint(ent, "Vote cast.\n");
    cl->ps.eFlags |= EFL_VOTED;
    if (yes)
    {
        level.voteInfo.voteYes++;
        trap_SetConfigstring(CS_VOTE_YES, va("%i", level.voteInfo.voteYes));
    }
    else
    {
        level.voteInfo.voteNo++;
        trap_SetConfigstring(CS_VOTE_NO, va("%i", level.voteInfo.voteNo));
    }
}
