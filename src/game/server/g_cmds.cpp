// Dispatch of client commands and the argument helpers the handlers share.
#include "g_clients.h"
#include "g_cmds.h"

#include <cstdlib>
#include <cstring>

// Adapts Cmd_CallVote_f to the handler signature the table needs. The row's fValue is dropped and
// the third argument is fixed at kfalse; dwCommand still goes through, so the callee can tell
// which row was typed.
static void G_CallVote_cmd(gentity_t* ent, unsigned dwCommand, kboolean fValue)
{
    (void)fValue;
    Cmd_CallVote_f(ent, dwCommand, kfalse);
}

// Each row holds the word, fAnytime, fValue, the handler and the help text. Rows with fAnytime set
// can run during intermission, the others cannot. Paired words share one handler and differ in
// fValue: ready passes 1 to G_ready_cmd, notready and unready pass 0. A row's position is the
// dwCommand its handler receives. The row with the null name must stay last, since it ends the
// search in G_commandCheck.
static const cmd_reference_t aCommandInfo[] = {
    {"+stats", ktrue, 1, nullptr, ":^7 HUD overlay showing current weapon stats info"},
    {"+topshots", ktrue, 1, nullptr,
     ":^7 HUD overlay showing current top accuracies of all players"},
    {"?", ktrue, 1, G_commands_cmd, ":^7 Gives a list of Pelm-specific commands"},
    {"autorecord", ktrue, 1, nullptr, ":^7 Creates a demo with a consistent naming scheme"},
    {"autoscreenshot", ktrue, 1, nullptr,
     ":^7 Creates a screenshot with a consistent naming scheme"},
    {"bottomshots", ktrue, 0, G_weaponRankings_cmd,
     ":^7 Shows WORST player for each weapon. Add ^3<weapon_ID>^7 to show all stats for a weapon"},
    {"callvote", ktrue, 0, G_CallVote_cmd, " <params>:^7 Calls a vote"},
    {"commands", ktrue, 1, G_commands_cmd, ":^7 Gives a list of Pelm-specific commands"},
    {"currenttime", ktrue, 1, nullptr, ":^7 Displays current local time"},
    {"follow", kfalse, 1, Cmd_Follow_f,
     " <player_ID|allies|axis>:^7 Spectates a particular player or team"},
    {"lock", ktrue, 1, G_lock_cmd, ":^7 Locks a player's team to prevent others from joining"},
    {"notready", ktrue, 0, G_ready_cmd, ":^7 Sets your status to ^5not ready^7 to start a match"},
    {"pause", kfalse, 1, G_pause_cmd, ":^7 Allows a team to pause a match"},
    {"players", ktrue, 1, G_players_cmd, ":^7 Lists all active players and their IDs/information"},
    {"ready", ktrue, 1, G_ready_cmd, ":^7 Sets your status to ^5ready^7 to start a match"},
    {"readyteam", kfalse, 1, G_teamready_cmd,
     ":^7 Sets an entire team's status to ^5ready^7 to start a match"},
    {"ref", ktrue, 1, G_ref_cmd, " <password>:^7 Become a referee (admin access)"},
    {"say_teamnl", ktrue, 1, G_say_teamnl_cmd, "<msg>:^7 Sends a team chat without location info"},
    {"scores", ktrue, 1, G_scores_cmd, ":^7 Displays current match stat info"},
    {"specinvite", ktrue, 1, G_specinvite_cmd,
     ":^7 Invites a player to spectate a speclock'ed team"},
    {"speclock", ktrue, 1, G_speclock_cmd, ":^7 Locks a player's team from spectators"},
    {"specunlock", ktrue, 0, G_speclock_cmd, ":^7 Unlocks a player's team from spectators"},
    {"statsall", ktrue, 0, G_statsall_cmd, ":^7 Shows weapon accuracy stats for all players"},
    {"statsdump", ktrue, 1, nullptr, ":^7 Shows player stats + match info saved locally to a file"},
    {"team", ktrue, 1, Cmd_Team_f,
     " <b|r|s|none>:^7 Joins a team (b = allies, r = axis, s = spectator)"},
    {"timein", kfalse, 0, G_pause_cmd, ":^7 Unpauses a match (if initiated by the issuing team)"},
    {"timeout", kfalse, 1, G_pause_cmd, ":^7 Allows a team to pause a match"},
    {"topshots", ktrue, 1, G_weaponRankings_cmd,
     ":^7 Shows BEST player for each weapon. Add ^3<weapon_ID>^7 to show all stats for a weapon"},
    {"unlock", ktrue, 0, G_lock_cmd, ":^7 Unlocks a player's team, allowing others to join"},
    {"unpause", kfalse, 0, G_pause_cmd, ":^7 Unpauses a match (if initiated by the issuing team)"},
    {"unready", ktrue, 0, G_ready_cmd, ":^7 Sets your status to ^5not ready^7 to start a match"},
    {"weaponstats", ktrue, 0, G_weaponStats_cmd,
     " [player_ID]:^7 Shows weapon accuracy stats for a player"},
    {nullptr, kfalse, 0, nullptr, nullptr},
};

// One buffer shared by every ConcatArgs call: a returned line lasts only until the next call, so
// copy it if it must be kept longer.
static char concatLine[CMD_LINE_CHARS];

const char* G_commandWord(unsigned dwCommand)
{
    // The minus one leaves out the closing row, whose name is null, so a caller with an index past
    // the real commands gets an empty string and never a null pointer.
    if (dwCommand >= sizeof(aCommandInfo) / sizeof(aCommandInfo[0]) - 1)
        return "";
    return aCommandInfo[dwCommand].pszCommandName;
}

const char* G_commandHelpInfo(unsigned dwCommand)
{
    if (dwCommand >= sizeof(aCommandInfo) / sizeof(aCommandInfo[0]) - 1)
        return "";
    return aCommandInfo[dwCommand].pszHelpInfo;
}

void G_SendPrint(gentity_t* ent, const char* text)
{
    // An entity's index in g_entities is also its client number, so ent must be a client's entity.
    // A null ent sends to -1, which the engine takes as all clients. The text is wrapped in quotes
    // to travel as one argument, so a quote inside it would end the message early.
    trap_SendServerCommand(ent ? (int)(ent - g_entities) : -1, va("print \"%s\"", text));
}

void G_SendCpm(gentity_t* ent, const char* text)
{
    trap_SendServerCommand(ent ? (int)(ent - g_entities) : -1, va("cpm \"%s\"", text));
}

// Joins the arguments from start to the last with single spaces. For "tell 3 hi all", a start of 2
// gives "hi all"; a start past the last argument gives an empty string.
char* ConcatArgs(int start)
{
    int argc = trap_Argc();
    int len = 0;
    char arg[CMD_LINE_CHARS];
    concatLine[0] = '\0';
    for (int i = start; i < argc; i++)
    {
        trap_Argv(i, arg, sizeof(arg));
        int tlen = (int)strlen(arg);
        // The two characters held back are for the space after this argument and the terminator.
        // An argument that does not fit is left out whole and ends the join, so a shortened line
        // keeps the space after its last word.
        if (len + tlen > CMD_LINE_CHARS - 2)
            break;
        memcpy(concatLine + len, arg, (size_t)tlen);
        len += tlen;
        if (i != argc - 1)
            concatLine[len++] = ' ';
    }
    concatLine[len] = '\0';
    return concatLine;
}

// out receives at most outSize - 1 characters and is always terminated
void SanitizeString(const char* in, char* out, int outSize, kboolean fToLower)
{
    // With no room even for the terminator, out is left untouched.
    if (outSize < 1)
        return;
    char* last = out + outSize - 1;
    while (*in && out < last)
    {
        unsigned char c = (unsigned char)*in;
        // A caret or an escape byte goes together with the character after it, so "^1Bob" becomes
        // "Bob". In "^^1x" the first caret takes the second with it and "1x" remains.
        if (c == '^' || c == 27)
        {
            in++;
            // The text may end right after the caret; stepping on without this test would read
            // past the terminator.
            if (*in)
                in++;
            continue;
        }
        // Because c is unsigned, bytes from 128 up are kept. As a signed char they would be
        // negative and be dropped here with the control bytes.
        if (c < 32)
        {
            in++;
            continue;
        }
        *out++ = (fToLower && c >= 'A' && c <= 'Z') ? (char)(c + 32) : (char)c;
        in++;
    }
    *out = '\0';
}

// a client's answer, or the console's when the server console asked: one line there, without
// the control bytes a typed name may hold
static void ReplyPrint(gentity_t* to, const char* text)
{
    if (to)
    {
        G_SendPrint(to, text);
        return;
    }
    char line[MAX_STRING_CHARS];
    K_StripControlChars(text, line, sizeof(line));
    G_Printf("%s\n", line);
}

// Accepts an optional minus followed by digits and nothing else: an empty text, a lone "-", "+5"
// and " 5" all fail. The value is written only on success, so a caller's default survives a
// refusal.
kboolean G_ParseNumber(const char* s, int* value)
{
    const kboolean negative = *s == '-' ? ktrue : kfalse;
    const char* p = negative ? s + 1 : s;
    if (!*p)
        return kfalse;
    long long v = 0;
    for (; *p; p++)
    {
        if (*p < '0' || *p > '9')
            return kfalse;
        v = v * 10 + (*p - '0');
        // Stopping inside the loop keeps v from overflowing however many digits follow. The limit
        // is one above the largest int because the sign has not been applied yet, and -2147483648
        // is a valid result.
        if (v > 2147483648LL)
            return kfalse;
    }
    if (negative)
        v = -v;
    // Only a positive 2147483648 is caught here; with a minus sign the same digits have already
    // become the smallest int.
    if (v > 2147483647LL)
        return kfalse;
    *value = (int)v;
    return ktrue;
}

// Turns a typed name or slot number into a client number, or explains the refusal to the asker and
// returns -1. Names are tried first, so a player called "3" is found before slot 3. The whole name
// must match, ignoring case and colour codes; when two players share a name, the lower slot wins.
int ClientNumberFromString(gentity_t* to, char* s)
{
    kboolean fIsNumber = ktrue;
    for (const char* p = s; *p; p++)
        if (*p < '0' || *p > '9')
        {
            fIsNumber = kfalse;
            break;
        }

    size_t len = strlen(s) + 1;
    char s2[MAX_STRING_CHARS];
    char n2[sizeof(level.clients[0].pers.netname)];
    // A text too long for s2 skips the name search, so that a cut copy is never matched against a
    // player. It can still be judged as a number below.
    if (len <= sizeof(s2))
    {
        SanitizeString(s, s2, sizeof(s2), ktrue);
        for (int idnum = 0; idnum < level.maxclients; idnum++)
        {
            gclient_t* cl = &level.clients[idnum];
            // Clients still connecting are passed over, so their names cannot be picked yet.
            if (cl->pers.connected != CON_CONNECTED)
                continue;
            SanitizeString(cl->pers.netname, n2, sizeof(n2), ktrue);
            if (!strcmp(n2, s2))
                return idnum;
        }
    }

    if (fIsNumber)
    {
        // an empty text is slot 0; digits past the int range name no slot
        int idnum = 0;
        // The text holds only digits here, so parsing can fail only through size. For "4294967296"
        // the text itself is printed, since idnum was never set.
        if (s[0] && !G_ParseNumber(s, &idnum))
        {
            ReplyPrint(to, va("Bad client slot: [lof]%s\n", s));
            return -1;
        }
        if (idnum >= 0 && idnum < level.maxclients)
        {
            if (level.clients[idnum].pers.connected == CON_CONNECTED)
                return idnum;
            ReplyPrint(to, va("Client[lof] %i [lon]is not active\n", idnum));
        }
        else
        {
            ReplyPrint(to, va("Bad client slot: [lof]%i\n", idnum));
        }
        return -1;
    }
    ReplyPrint(to, va("User [lof]%s [lon]is not on the server\n", s));
    return -1;
}

// Limits how often a player may issue the commands that call this. They all share one deadline per
// player, so using one also delays the others; pszCommandName serves only the message.
kboolean G_cmdDebounce(gentity_t* ent, const char* pszCommandName)
{
    // A refused try leaves the deadline alone, so repeating the command does not lengthen the
    // wait. With 2300 ms left the player reads "2.3s".
    if (ent->client->pers.cmd_debounce > level.time)
    {
        G_SendPrint(ent, va("Wait another %.1fs to issue ^3%s\n",
                            1.0 * (ent->client->pers.cmd_debounce - level.time) * 0.001,
                            pszCommandName));
        return kfalse;
    }
    // The next command is accepted 5000 ms of level time from now.
    ent->client->pers.cmd_debounce = level.time + 5000;
    return ktrue;
}

void G_noTeamControls(gentity_t* ent)
{
    G_SendCpm(ent, "Team commands not enabled on this server.\n");
}

// Answers "<command> ?" with the help text and returns ktrue, which tells G_commandCheck not to
// run the handler. dwCommand indexes the table without a check, so it must come from a real row.
kboolean G_commandHelp(gentity_t* ent, char* pszCommand, unsigned dwCommand)
{
    if (!ent)
        return kfalse;
    char arg[MAX_TOKEN_CHARS];
    trap_Argv(1, arg, sizeof(arg));
    if (K_stricmp(arg, "?"))
        return kfalse;
    G_SendPrint(ent, va("\n^3%s%s\n\n", pszCommand, aCommandInfo[dwCommand].pszHelpInfo));
    return ktrue;
}

kboolean G_commandCheck(gentity_t* ent, char* cmd, kboolean fDoAnytime)
{
    // The first row that fits is used and the search stops there, whether its handler ran or its
    // help was shown.
    for (unsigned i = 0; aCommandInfo[i].pszCommandName; i++)
    {
        const cmd_reference_t* row = &aCommandInfo[i];
        // Rows without a handler are skipped, so "+stats" is not taken here, not even for its
        // help. A row of the other fAnytime kind is skipped too: "pause" is passed over when
        // fDoAnytime is ktrue and found when it is kfalse.
        if (!row->pCommand || row->fAnytime != fDoAnytime || K_stricmp(cmd, row->pszCommandName))
            continue;
        if (!G_commandHelp(ent, cmd, i))
            row->pCommand(ent, i, (kboolean)row->fValue);
        return ktrue;
    }
    // Words the table does not take go on to G_smvCommands whatever fDoAnytime is, so one command
    // may be offered to it twice by ClientCommand.
    return G_smvCommands(ent, cmd);
}

void G_commands_cmd(gentity_t* ent, unsigned dwCommand, kboolean fValue)
{
    (void)dwCommand;
    (void)fValue;
    // This list is written out by hand and not built from aCommandInfo, so a command added there
    // must be added here as well. Names run alphabetically down each column, while printing goes
    // across: the first line shows +stats, currenttime, ref and team.
    static const char* const columns[4][8] = {
        {"+stats", "+topshots", "?", "autorecord", "autoscreenshot", "bottomshots", "callvote",
         "commands"},
        {"currenttime", "follow", "lock", "notready", "pause", "players", "ready", "readyteam"},
        {"ref", "say_teamnl", "scores", "specinvite", "speclock", "specunlock", "statsall",
         "statsdump"},
        {"team", "timein", "timeout", "topshots", "unlock", "unpause", "unready", "weaponstats"},
    };
    G_SendCpm(ent, "^5\nAvailable Pelm Game-Commands:\n----------------------------\n");
    for (int row = 0; row < 8; row++)
        G_SendPrint(ent, va("^3%-17s%-17s%-17s%-17s\n", columns[0][row], columns[1][row],
                            columns[2][row], columns[3][row]));
    G_SendCpm(ent, "\nType: ^3\\command_name ?^7 for more information\n");
}

static kboolean G_IsDeadForChat(const gclient_t* cl)
{
    return cl->ps.stats[STAT_HEALTH] < 1 || cl->ps.eFlags == EFL_DEAD || cl->ps.pm_type == PM_DEAD
               ? ktrue
               : kfalse;
}

// the refusals shared by team chat and team voice chat; ktrue when the command may go on
static kboolean G_TeamChatAllowed(gentity_t* ent, kboolean voice)
{
    // The tests run in order and the first that fails picks the message, so a dead player who is
    // also following reads only that he is dead.
    gclient_t* cl = ent->client;
    const char* kind = voice ? "voice" : "team";
    if (cl->sess.sessionTeam == TEAM_SPECTATOR || cl->sess.sessionTeam == TEAM_FREE)
    {
        trap_SendServerCommand((int)(ent - g_entities),
                               va("print \"Can't %s chat as spectator\n\"\n", kind));
        return kfalse;
    }
    if (G_IsDeadForChat(cl))
    {
        trap_SendServerCommand((int)(ent - g_entities),
                               va("print \"Can't %s chat when dead\n\"\n", kind));
        return kfalse;
    }
    // Only voice chat depends on the game state; typed team chat passes this test in any state.
    if (voice && g_gamestate.integer != GS_PLAYING)
    {
        trap_SendServerCommand((int)(ent - g_entities),
                               "print \"Can't voice chat in intermission\n\"\n");
        return kfalse;
    }
    if (cl->ps.pm_flags & PMF_FOLLOW)
    {
        trap_SendServerCommand((int)(ent - g_entities),
                               va("print \"Can't %s chat when following\n\"\n", kind));
        return kfalse;
    }
    // A muted player is refused without a message, unlike in the cases above.
    return cl->sess.muted ? kfalse : ktrue;
}

// "tell <slot> <text>": a chat line to one player, named by slot number alone
static void Cmd_Tell_f(gentity_t* ent)
{
    // The word itself, the slot and at least one word of text are needed; anything shorter is
    // dropped silently.
    if (trap_Argc() < 3)
        return;
    char arg[16];
    trap_Argv(1, arg, sizeof(arg));
    // An empty slot argument starts at -1, so it is refused and not taken for slot 0.
    int slot = arg[0] ? 0 : -1;
    // Builds the number digit by digit: "12" goes 0, 1, 12, while "1x" goes 0, 1, -1 and stops.
    // Once slot has reached MAX_CLIENTS another digit also gives -1, which keeps a long run of
    // digits from overflowing.
    for (const char* p = arg; *p && slot >= 0; p++)
        slot = *p >= '0' && *p <= '9' && slot < MAX_CLIENTS ? slot * 10 + (*p - '0') : -1;
    if (slot < 0 || slot >= level.maxclients || level.clients[slot].pers.connected != CON_CONNECTED)
    {
        ReplyPrint(ent, "Bad client slot\n");
        return;
    }
    G_Say(ent, &g_entities[slot], CHAT_ALL, ConcatArgs(2));
}

// the words handled before the command table; ktrue when one took the command
static kboolean G_ClientCommandEarly(gentity_t* ent, const char* cmd)
{
    gclient_t* cl = ent->client;
    if (!K_stricmp(cmd, "say"))
    {
        // A muted player's line is dropped, but the word still counts as handled, so no "unknown
        // cmd" reply follows.
        if (!cl->sess.muted)
            Cmd_Say_f(ent, CHAT_ALL, kfalse);
    }
    else if (!K_stricmp(cmd, "tell"))
    {
        if (!cl->sess.muted)
            Cmd_Tell_f(ent);
    }
    else if (!K_stricmp(cmd, "say_team") || !K_stricmp(cmd, "say_buddy"))
    {
        // K_stricmp gives zero on a match, so say_team selects CHAT_TEAM and say_buddy selects
        // CHAT_BUDDY. The voice words below use the same test.
        if (G_TeamChatAllowed(ent, kfalse))
            Cmd_Say_f(ent, K_stricmp(cmd, "say_team") ? CHAT_BUDDY : CHAT_TEAM, kfalse);
    }
    else if (!K_stricmp(cmd, "vsay"))
    {
    }
    else if (!K_stricmp(cmd, "vsay_team") || !K_stricmp(cmd, "vsay_buddy"))
    {
        if (G_TeamChatAllowed(ent, ktrue))
            Cmd_Voice_f(ent, K_stricmp(cmd, "vsay_team") ? CHAT_BUDDY : CHAT_TEAM, kfalse, kfalse);
    }
    else if (!K_stricmp(cmd, "score"))
        cl->wantsscore = ktrue;
    else if (!K_stricmp(cmd, "vote"))
        Cmd_Vote_f(ent);
    else if (!K_stricmp(cmd, "fireteam"))
        Cmd_FireTeam_MP_f(ent);
    else if (!K_stricmp(cmd, "showstats"))
        G_PrintAccuracyLog(ent);
    else if (!K_stricmp(cmd, "rconAuth"))
        Cmd_AuthRcon_f(ent);
    else if (!K_stricmp(cmd, "ignore"))
        Cmd_Ignore_f(ent);
    else if (!K_stricmp(cmd, "unignore"))
        Cmd_UnIgnore_f(ent);
    else if (!K_stricmp(cmd, "obj"))
        Cmd_SelectedObjective_f(ent);
    else if (!K_stricmp(cmd, "impkd"))
        Cmd_IntermissionPlayerKillsDeaths_f(ent);
    else if (!K_stricmp(cmd, "imwa"))
        Cmd_IntermissionWeaponAccuracies_f(ent);
    else if (!K_stricmp(cmd, "imws"))
        Cmd_IntermissionWeaponStats_f(ent);
    else if (!K_stricmp(cmd, "imready"))
        G_MakeReady(ent);
    else if (!K_stricmp(cmd, "ws"))
        Cmd_WeaponStat_f(ent);
    else if (!K_stricmp(cmd, "forcetapout"))
    {
        // Works only for a player on one of the two teams whose health is gone; for anyone else
        // the word is taken and nothing happens.
        if (cl->ps.stats[STAT_HEALTH] <= 0 &&
            (cl->sess.sessionTeam == TEAM_AXIS || cl->sess.sessionTeam == TEAM_ALLIES))
            limbo(ent, ktrue);
    }
    else if (!K_stricmp(cmd, "wstats"))
        G_statsPrint(ent, 1);
    else if (!K_stricmp(cmd, "sgstats"))
        G_statsPrint(ent, 2);
    else if (!K_stricmp(cmd, "stshots"))
        G_weaponStatsLeaders_cmd(ent, ktrue, ktrue);
    else if (!K_stricmp(cmd, "rs"))
        Cmd_ResetSetup_f(ent);
    else
        return kfalse;
    // Reached by each word matched above, even when its action was refused, so the later stages
    // never see it.
    return ktrue;
}

// the cheat, camera and objective words refused during intermission
static kboolean G_ClientCommandLate(gentity_t* ent, const char* cmd)
{
    if (!K_stricmp(cmd, "give"))
        Cmd_Give_f(ent);
    else if (!K_stricmp(cmd, "god"))
        Cmd_God_f(ent);
    else if (!K_stricmp(cmd, "nofatigue"))
        Cmd_Nofatigue_f(ent);
    else if (!K_stricmp(cmd, "notarget"))
        Cmd_Notarget_f(ent);
    else if (!K_stricmp(cmd, "noclip"))
        Cmd_Noclip_f(ent);
    else if (!K_stricmp(cmd, "dropbomb"))
        G_VKRManualDropBomb(ent);
    else if (!K_stricmp(cmd, "dropobj"))
        G_VKRManualDropObjective(ent);
    else if (!K_stricmp(cmd, "kill"))
        Cmd_Kill_f(ent, MOD_SUICIDE);
    else if (!K_stricmp(cmd, "follownext"))
        Cmd_FollowCycle_f(ent, 1);
    else if (!K_stricmp(cmd, "followprev"))
        Cmd_FollowCycle_f(ent, -1);
    else if (!K_stricmp(cmd, "where"))
        Cmd_Where_f(ent);
    else if (!K_stricmp(cmd, "stopCamera"))
        Cmd_StopCamera_f(ent);
    else if (!K_stricmp(cmd, "setCameraOrigin"))
        Cmd_SetCameraOrigin_f(ent);
    else if (!K_stricmp(cmd, "cameraInterrupt"))
        Cmd_InterruptCamera_f(ent);
    else if (!K_stricmp(cmd, "setviewpos"))
        Cmd_SetViewpos_f(ent);
    else if (!K_stricmp(cmd, "setspawnpt"))
        Cmd_SetSpawnPoint_f(ent);
    else
        return kfalse;
    return ktrue;
}

// Offers a command to each stage in turn until one takes it: Lua, the early words, the anytime
// rows, then, outside intermission, the late words and the remaining rows. The order decides which
// handler wins when a word is known to several stages, and whether it works during intermission.
void ClientCommand(int clientNum)
{
    if (clientNum < 0 || clientNum >= MAX_CLIENTS)
        return;
    gentity_t* ent = g_entities + clientNum;
    // An entity slot without a client has nobody to act for, and the stages below use ent->client
    // without testing it.
    if (!ent->client)
        return;
    // Lua is asked before any built-in word, so a script that returns true replaces the built-in
    // command.
    if (VKR_LuaCommand(clientNum, kfalse))
        return;

    char cmd[MAX_TOKEN_CHARS];
    trap_Argv(0, cmd, sizeof(cmd));

    if (G_ClientCommandEarly(ent, cmd))
        return;
    if (G_commandCheck(ent, cmd, ktrue))
        return;
    // Whatever is still unclaimed during intermission gets this refusal, so a mistyped word is
    // reported as not allowed and not as unknown.
    if (level.intermissiontime)
    {
        G_SendPrint(ent, va("^3%s^7 not allowed during intermission.\n", cmd));
        return;
    }
    if (G_ClientCommandLate(ent, cmd))
        return;
    if (G_commandCheck(ent, cmd, kfalse))
        return;
    // A true result here ends the command without the unknown command reply.
    if (VKR_LuaDisabledCommand(clientNum, kfalse))
        return;
    G_SendPrint(ent, va("unknown cmd[lof] %s\n", cmd));
}
