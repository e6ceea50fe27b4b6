// Team locks, spectator invitations, timeouts, ready states and the player list.
#include "g_cmds.h"

#include <cstring>

// Runs the team and match commands that players type, and prints the player list. The control
// commands test the team controls switch, the rate limit and the caller's team or the match state,
// then change teamInfo, level or the client's session and announce the result. Both ready commands
// finish in G_readyMatchState, which looks at the match after the flags have changed. This table
// is indexed by team number and supplies the team names in their messages.
const char* const aTeams[TEAM_NUM_TEAMS] = {"FFA", "^1Terrorists^7", "^4Specops^7", "Spectators"};
// Indexed by 0 or 1. Messages append "ed" to the word, so an entry must still read well with that
// ending.
static const char* const lock_status[2] = {"unlock", "lock"};
// The leading space belongs to the word: "is%s ready" gives "is NOT ready" for 0 and "is ready"
// for 1.
static const char* const ready_words[2] = {" NOT", ""};

static kboolean G_IsPlayingTeam(team_t team)
{
    return (team == TEAM_AXIS || team == TEAM_ALLIES) ? ktrue : kfalse;
}

// the team controls switch and the rate limit shared by these rows
static kboolean G_TeamControlsAllowed(gentity_t* ent)
{
    if (team_nocontrols.integer)
    {
        G_noTeamControls(ent);
        return kfalse;
    }
    return ktrue;
}

void G_lock_cmd(gentity_t* ent, unsigned dwCommand, kboolean fLock)
{
    // The switch is tested first, so a command refused by it never reaches the rate limit.
    if (!G_TeamControlsAllowed(ent) || !G_cmdDebounce(ent, G_commandWord(dwCommand)))
        return;
    team_t team = G_teamID(ent);
    // Reduced to exactly 0 or 1, because the value is both compared with the stored flag and used
    // as an index into lock_status.
    int lock = fLock ? 1 : 0;
    if (!G_IsPlayingTeam(team))
    {
        G_SendPrint(ent, va("Spectators can't %s a team!\n", lock_status[lock]));
        return;
    }
    if ((teamInfo[team].team_lock ? 1 : 0) == lock)
    {
        G_SendPrint(ent, va("^3Your team is already %sed!\n", lock_status[lock]));
        return;
    }
    teamInfo[team].team_lock = (kboolean)lock;
    // The text carries its own quotes, so one string serves as a single quoted argument to both
    // print and cp.
    const char* text = va("\"The %s team is now %sed!\n\"", aTeams[team], lock_status[lock]);
    trap_SendServerCommand(-1, va("print %s", text));
    trap_SendServerCommand(-1, va("cp %s", text));
}

void G_speclock_cmd(gentity_t* ent, unsigned dwCommand, kboolean fLock)
{
    if (!G_TeamControlsAllowed(ent) || !G_cmdDebounce(ent, G_commandWord(dwCommand)))
        return;
    team_t team = G_teamID(ent);
    int lock = fLock ? 1 : 0;
    if (!G_IsPlayingTeam(team))
    {
        G_SendPrint(ent, va("Spectators can't %s a team from spectators!\n", lock_status[lock]));
        return;
    }
    if ((teamInfo[team].spec_lock ? 1 : 0) == lock)
    {
        G_SendPrint(ent,
                    va("\n^3Your team is already %sed from spectators!\n\n", lock_status[lock]));
        return;
    }
    G_printFull(va("The %s team is now %sed from spectators", aTeams[team], lock_status[lock]),
                nullptr);
    // The spec_lock flag tested above is not written here; the change goes through
    // G_updateSpecLock.
    G_updateSpecLock(team, (kboolean)lock);
    if (lock)
        G_SendCpm(ent, "Use ^3specinvite^7 to invite people to spectate.\n");
}

void G_specinvite_cmd(gentity_t* ent, unsigned dwCommand, kboolean fValue)
{
    (void)fValue;
    if (!G_TeamControlsAllowed(ent) || !G_cmdDebounce(ent, G_commandWord(dwCommand)))
        return;
    team_t team = G_teamID(ent);
    if (!G_IsPlayingTeam(team))
    {
        G_SendCpm(ent, "Spectators can't specinvite players!\n");
        return;
    }
    if (!teamInfo[team].spec_lock)
    {
        G_SendCpm(ent, "Your team isn't locked from spectators!\n");
        return;
    }
    char arg[MAX_TOKEN_CHARS];
    trap_Argv(1, arg, sizeof(arg));
    int guestNum = ClientNumberFromString(ent, arg);
    // A negative number means no player was matched, and it must not reach the g_entities index
    // below.
    if (guestNum < 0)
        return;
    gentity_t* guest = &g_entities[guestNum];
    if (guest == ent)
    {
        G_SendCpm(ent, "You can't specinvite yourself!\n");
        return;
    }
    if (guest->client->sess.sessionTeam != TEAM_SPECTATOR)
    {
        G_SendCpm(ent, "You can't specinvite a non-spectator!\n");
        return;
    }
    // Invitations are kept as bits, so a second team's invitation adds to the first. With the
    // playing teams numbered 1 and 2, as aTeams orders them, a guest invited by both holds 3.
    guest->client->sess.spec_invite |= team;
    G_SendPrint(ent,
                va("%s^7 has been sent a spectator invitation.\n", guest->client->pers.netname));
    G_printFull(va("*** You've been invited to spectate the %s team!", aTeams[team]), guest);
}

void G_pause_cmd(gentity_t* ent, unsigned dwCommand, kboolean fPause)
{
    if (!G_TeamControlsAllowed(ent))
        return;
    // match_pause is 0 in normal play, 1 while resuming and 2 or more while paused. At 1 both
    // commands are refused: a pause needs 0 and an unpause needs at least 2.
    if ((fPause && level.match_pause != 0) || (!fPause && level.match_pause < 2))
    {
        G_SendPrint(ent, va("The match is already %sPAUSED^7!\n", fPause ? "^1" : "^5UN"));
        return;
    }
    // Referees leave here, ahead of the rate limit, and neither spend a team timeout nor need to
    // have called the pause.
    if (ent->client->sess.referee)
    {
        G_refPause_cmd(ent, fPause);
        return;
    }
    if (!G_cmdDebounce(ent, G_commandWord(dwCommand)))
        return;
    team_t team = G_teamID(ent);
    if (fPause)
    {
        if (teamInfo[team].timeouts <= 0)
        {
            G_SendCpm(ent, "^3Your team has no more timeouts remaining!\n");
            return;
        }
        // Taken off before the announcement, so a team that had 3 timeouts is shown with 2
        // remaining.
        teamInfo[team].timeouts--;
        // The value also records who called the timeout; the unpause path compares against it so
        // that only the same team can resume.
        level.match_pause = PAUSE_BY_TEAM + team;
        G_globalSound("sound/misc/referee.wav");
        // level.time counts milliseconds, so this is due 15 seconds from now.
        G_spawnPrintf(0, level.time + 15000, ent);
        G_SendPrint(nullptr, va("^3Match is ^1PAUSED^3!\n^7[%s^7: - %d Timeouts Remaining]\n",
                                aTeams[team], teamInfo[team].timeouts));
        // Clients occupy the first entity slots, so the offset into g_entities is the caller's
        // client number and only the caller gets this centre print.
        trap_SendServerCommand((int)(ent - g_entities),
                               va("cp \"^3Match is ^1PAUSED^3! (%s^3)\n\"", aTeams[team]));
        // ORed in so the other bits of server_settings survive, then published straight away.
        level.server_settings |= 16;
        G_publishServerSettings();
        return;
    }
    if (level.match_pause != PAUSE_BY_TEAM + team)
    {
        G_SendCpm(ent, "^3Your team didn't call the timeout!\n");
        return;
    }
    G_SendPrint(nullptr, "\n^3Match is ^5UNPAUSED^3 ... resuming in 10 seconds!\n\n");
    // This marks the match as resuming, not yet running, and blocks further pause and unpause
    // commands while it stays 1.
    level.match_pause = 1;
    G_globalSound("sound/pelm/prepare.wav");
    G_spawnPrintf(1, level.time + 10, ent);
}

void G_ready_cmd(gentity_t* ent, unsigned dwCommand, kboolean state)
{
    int gs = g_gamestate.integer;
    if (gs == GS_INTERMISSION || gs == GS_PLAYING)
    {
        G_SendCpm(ent, "Match is already in progress!\n");
        return;
    }
    // During the countdown a player may still become ready, but can no longer withdraw.
    if (!state && gs == GS_WARMUP_COUNTDOWN)
    {
        G_SendCpm(ent, "Countdown started.... ^3notready^7 ignored!\n");
        return;
    }
    if (ent->client->sess.sessionTeam == TEAM_SPECTATOR)
    {
        G_SendCpm(ent, "You must be in the game to be ^3ready^7!\n");
        return;
    }
    // Having exactly the minimum is enough: with match_minplayers at 6, five players are refused
    // and six pass.
    if (level.numPlayingClients < match_minplayers.integer)
    {
        G_SendCpm(ent, "Not enough players to start match!\n");
        return;
    }
    // Tested after the refusals above, so a try that could not succeed never reaches the rate
    // limit.
    if (!G_cmdDebounce(ent, G_commandWord(dwCommand)))
        return;
    int want = state ? 1 : 0;
    if ((ent->client->pers.ready ? 1 : 0) == want)
    {
        G_SendPrint(ent, va("You are already%s ready!\n", ready_words[want]));
    }
    else
    {
        ent->client->pers.ready = (kboolean)want;
        // The flag has already been stored; once intermission time is set, only the G_MakeReady or
        // G_MakeUnready step and the announcements are skipped.
        if (!level.intermissiontime)
        {
            if (want)
                G_MakeReady(ent);
            else
                G_MakeUnready(ent);
            G_SendPrint(nullptr,
                        va("%s^7 is%s ready!\n", ent->client->pers.netname, ready_words[want]));
            trap_SendServerCommand(-1, va("cp \"\n%s\n^3is%s ready!\n\"", ent->client->pers.netname,
                                          ready_words[want]));
        }
    }
    // Reached even when the player's state did not change, so repeating the command still has the
    // match state checked again.
    G_readyMatchState();
}

void G_teamready_cmd(gentity_t* ent, unsigned dwCommand, kboolean fValue)
{
    (void)fValue;
    int gs = g_gamestate.integer;
    if (gs == GS_INTERMISSION || gs == GS_PLAYING)
    {
        G_SendCpm(ent, "Match is already in progress!\n");
        return;
    }
    team_t team = G_teamID(ent);
    if (!G_IsPlayingTeam(team))
    {
        G_SendCpm(ent, "Spectators can't ready a team!\n");
        return;
    }
    if (level.numPlayingClients < match_minplayers.integer)
    {
        G_SendCpm(ent, "Not enough players to start match!\n");
        return;
    }
    if (!G_cmdDebounce(ent, G_commandWord(dwCommand)))
        return;
    // Only the first numPlayingClients entries are read, which relies on sortedClients listing
    // players ahead of spectators. Teammates who are already ready simply go through G_MakeReady
    // again.
    for (int i = 0; i < level.numPlayingClients; i++)
    {
        gentity_t* mate = &g_entities[level.sortedClients[i]];
        if (mate->client && mate->client->sess.sessionTeam == team)
            G_MakeReady(mate);
    }
    G_printFull(va("The %s team is ready!", aTeams[team]), nullptr);
    G_readyMatchState();
}

void G_players_cmd(gentity_t* ent, unsigned dwCommand, kboolean fValue)
{
    (void)dwCommand;
    (void)fValue;
    // Ready states matter only outside play, so the status column and its wider header are dropped
    // once the match is running.
    kboolean showStatus = g_gamestate.integer != GS_PLAYING ? ktrue : kfalse;
    if (showStatus)
    {
        G_SendPrint(ent, "\n^3Status^1   : ^3ID^1 : ^3Player                    Nudge  Rate  "
                         "MaxPkts  Snaps\n");
        G_SendPrint(ent, "^1-------------------------------------------------------------------"
                         "--^7\n");
    }
    else
    {
        G_SendPrint(ent, "\n^3 ID^1 : ^3Player                    Nudge  Rate  MaxPkts  Snaps\n");
        G_SendPrint(ent, "^1-----------------------------------------------------------^7\n");
    }
    int maxRate = trap_Cvar_VariableIntegerValue("sv_maxrate");
    int lines = 0;
    for (int i = 0; i < level.numConnectedClients; i++)
    {
        // The sorted list yields a client number, which indexes both g_entities and level.clients.
        int num = level.sortedClients[i];
        gentity_t* player = &g_entities[num];
        gclient_t* cl = &level.clients[num];
        if (cl->pers.connected == CON_DISCONNECTED)
            continue;
        char n1[sizeof(cl->pers.netname)];
        // Room for 26 characters and the terminator, matching the %-26s column. The name is
        // sanitized at full length first, so the cut counts cleaned characters.
        char name[27];
        SanitizeString(cl->pers.netname, n1, sizeof(n1), ktrue);
        K_strncpyz(name, n1, sizeof(name));

        kboolean bot = (player->r.svFlags & SVF_BOT) ? ktrue : kfalse;
        char columns[64];
        if (bot)
            K_strncpyz(columns, "[BOT] -----       --     --", sizeof(columns));
        else if (cl->pers.connected == CON_CONNECTING)
            K_strncpyz(columns, "^3>>> CONNECTING <<<", sizeof(columns));
        else
        {
            char userinfo[MAX_INFO_STRING];
            trap_GetUserinfo(num, userinfo, sizeof(userinfo));
            int rate = atoi(Info_ValueForKey(userinfo, "rate"));
            // Shows the rate the server allows rather than the one requested: with sv_maxrate
            // 25000, a client asking for 90000 is listed at 25000. A zero maximum means no cap.
            if (maxRate > 0 && maxRate < rate)
                rate = maxRate;
            int snaps = atoi(Info_ValueForKey(userinfo, "snaps"));
            Com_sprintf(columns, sizeof(columns), "%5d%6d%9d%7d", (int)cl->pers.clientTimeNudge,
                        rate, (int)cl->pers.clientMaxPackets, snaps);
        }

        const char* status = "";
        if (showStatus)
        {
            // Spectators and connecting clients have no ready state to show, so they get dashes.
            // Bots count as ready whatever their flag says.
            if (cl->sess.sessionTeam == TEAM_SPECTATOR || cl->pers.connected == CON_CONNECTING)
                status = "^5--------^1 :";
            else if (cl->pers.ready || bot)
                status = "^3(READY)^1  :";
            else
                status = "NOTREADY^1 :";
        }
        const char* teamMark = " ";
        // Below GT_KORV the mark stays a single blank, which keeps the columns aligned.
        if (g_gametype.integer >= GT_KORV)
        {
            team_t team = G_teamID(player);
            teamMark = team == TEAM_AXIS ? "^1X^7" : team == TEAM_ALLIES ? "^4L^7" : "^7 ";
        }
        G_SendPrint(ent, va("%s%s%2d%s^1:%s %-26s^7%s  ^3%s\n", status, teamMark, num,
                            cl->sess.coach_team ? "^3C" : " ", cl->sess.referee ? "^3" : "^7", name,
                            columns, cl->sess.referee ? "REF" : ""));
        // Counts printed rows, so clients skipped as disconnected are left out of the total.
        lines++;
    }
    G_SendPrint(ent, va("\n^3%2d^7 total players\n\n", lines));
    if (g_gametype.integer >= GT_KORV)
    {
        if (teamInfo[TEAM_AXIS].spec_lock)
            G_SendPrint(ent, va("** %s team is speclocked.\n", aTeams[TEAM_AXIS]));
        if (teamInfo[TEAM_ALLIES].spec_lock)
            G_SendPrint(ent, va("** %s team is speclocked.\n", aTeams[TEAM_ALLIES]));
    }
}
