// Referees: logins by password and by the remote-console password, the referee
// command set, the reply function votes and referee commands share, and the
// console commands that ban a player's address or make and remove referees.
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "g_match.h"

// A failed login holds the next one from the same address back, and enough of them close the
// login for that address until the next match, whatever slot or connection it comes from.
#define LOGIN_DEBOUNCE_MSEC 2000
// The fifth failure closes the login, so a sixth try is refused even with the right password.
#define LOGIN_MAX_FAILURES  5
// Per table. When all entries are taken, NewGuard gives up the one that failed longest ago, and
// its count is lost.
#define LOGIN_GUARDS        128

// One address's failures in one of the two tables below. The tables are separate, so failed
// referee logins don't count against the remote-console login.
typedef struct
{
    char address[64]; // the peer address without its port; empty: unused
    // A correct password doesn't lower this; it goes back to 0 only when the tables are reset or
    // the entry is reused.
    int failures;
    // The level.time from which the next try is accepted.
    int nextAttempt;
    // Read only by NewGuard, to choose which entry to reuse.
    int lastFailure;
} loginGuard_t;

static loginGuard_t refLogins[LOGIN_GUARDS];
static loginGuard_t rconLogins[LOGIN_GUARDS];

// The entries hold level.time values, so they must not outlive a restart of that clock: an old
// nextAttempt could then lie far ahead.
void G_resetLoginGuards(void)
{
    memset(refLogins, 0, sizeof(refLogins));
    memset(rconLogins, 0, sizeof(rconLogins));
}

// "a.b.c.d:port" and "[v6]:port" lose the port; anything else is kept as it is
static void LoginAddress(int clientNum, char* out, size_t size)
{
    char userinfo[MAX_INFO_STRING];
    trap_GetUserinfo(clientNum, userinfo, sizeof(userinfo));
    K_strncpyz(out, Info_ValueForKey(userinfo, "ip"), (int)size);
    // This finds the last colon. When it is also the first, the text has exactly one, so what
    // follows is a port; an unbracketed v6 address has several and is left whole.
    char* colon = strrchr(out, ':');
    if (out[0] == '[')
    {
        char* close = strchr(out, ']');
        // Cuts behind the bracket, so the brackets stay part of the stored address.
        if (close)
            close[1] = 0;
    }
    else if (colon && colon == strchr(out, ':'))
        *colon = 0;
}

// Unused entries are skipped by their empty address. The caller gets a pointer into the table and
// may change the entry through it.
static loginGuard_t* FindGuard(loginGuard_t* table, const char* address)
{
    for (int i = 0; i < LOGIN_GUARDS; i++)
        if (table[i].address[0] && !strcmp(table[i].address, address))
            return &table[i];
    return nullptr;
}

// a free entry, else the one whose last failure is oldest
static loginGuard_t* NewGuard(loginGuard_t* table, const char* address)
{
    loginGuard_t* pick = &table[0];
    for (int i = 0; i < LOGIN_GUARDS; i++)
    {
        if (!table[i].address[0])
        {
            // A free entry wins at once, even over an older failure found earlier in the walk.
            pick = &table[i];
            break;
        }
        // On equal times the lower index stays picked.
        if (table[i].lastFailure < pick->lastFailure)
            pick = &table[i];
    }
    // The new address must not inherit the failures or the waiting time of the one it replaces.
    memset(pick, 0, sizeof(*pick));
    K_strncpyz(pick->address, address, sizeof(pick->address));
    return pick;
}

typedef enum
{
    // The password may be compared.
    LOGIN_OPEN,
    LOGIN_WAIT, // within the spacing after a failure
    // Enough failures; waiting does not open the login again.
    LOGIN_LOCKED
} loginState_t;

// Only reads the table: an entry is made by the first failure, so an address without one is open.
static loginState_t LoginState(loginGuard_t* table, int clientNum)
{
    char address[64];
    LoginAddress(clientNum, address, sizeof(address));
    const loginGuard_t* guard = FindGuard(table, address);
    if (!guard)
        return LOGIN_OPEN;
    // Tested before the time, so that a locked address isn't told to wait a few seconds.
    if (guard->failures >= LOGIN_MAX_FAILURES)
        return LOGIN_LOCKED;
    // After a failure at 10000 the login waits through 11999 and opens at 12000.
    return level.time < guard->nextAttempt ? LOGIN_WAIT : LOGIN_OPEN;
}

// Callers must have found the login open first, since each call counts a failure and moves the
// wait forward.
static void LoginFailed(loginGuard_t* table, int clientNum, const char* what)
{
    char address[64];
    LoginAddress(clientNum, address, sizeof(address));
    loginGuard_t* guard = FindGuard(table, address);
    if (!guard)
        guard = NewGuard(table, address);
    guard->failures++;
    guard->lastFailure = level.time;
    guard->nextAttempt = level.time + LOGIN_DEBOUNCE_MSEC;
    // The address comes from the client's userinfo, so it goes through G_PrintableText before it
    // reaches the log.
    char printable[64];
    G_PrintableText(address, printable, sizeof(printable));
    G_LogPrintf("%s login failed: client %d (%s), attempt %d\n", what, clientNum, printable,
                guard->failures);
}

// A null ent stands for the server console. A client's message gets a newline and the closing
// quote added here, while the console gets the text as it is, so console messages need their own
// newline.
void G_refPrintf(gentity_t* ent, const char* fmt, ...)
{
    // The text is built in full before it goes into the command, so an argument is never read as a
    // format there.
    char text[MAX_STRING_CHARS];
    va_list ap;
    va_start(ap, fmt);
    K_vsnprintf(text, sizeof(text), fmt, ap);
    va_end(ap);
    if (ent)
        trap_SendServerCommand((int)(ent - g_entities), va("cpm \"%s\n\"", text));
    else
        G_Printf("%s", text);
}

// a login secret that is unset or "none" keeps its login closed
static kboolean LoginSecretSet(const char* secret)
{
    return secret[0] && K_stricmp(secret, "none") ? ktrue : kfalse;
}

// case-sensitive; the time taken does not depend on where the texts differ
static kboolean SecretsEqual(const char* given, const char* secret)
{
    // A length mismatch alone already decides the result, but the loop still runs over the longer
    // text, and a position past the end of either counts as 0.
    size_t lg = strlen(given), ls = strlen(secret);
    size_t n = lg > ls ? lg : ls;
    unsigned diff = lg == ls ? 0u : 1u;
    for (size_t i = 0; i < n; i++)
    {
        unsigned char a = i < lg ? (unsigned char)given[i] : 0;
        unsigned char b = i < ls ? (unsigned char)secret[i] : 0;
        // Differences are collected instead of returning at the first one, which is what keeps the
        // time independent of its place.
        diff |= (unsigned)(a ^ b);
    }
    return diff == 0 ? ktrue : kfalse;
}

static void ClientChanged(gentity_t* ent)
{
    ClientUserinfoChanged((int)(ent - g_entities));
}

// Grants referee level 2, which ranks above the level 1 given by the referee password. Every
// outcome is silent towards the client, whether the login is closed, waiting or failed.
void Cmd_AuthRcon_f(gentity_t* ent)
{
    int num = (int)(ent - g_entities);
    char secret[MAX_CVAR_VALUE_STRING];
    trap_Cvar_VariableStringBuffer("rconPassword", secret, sizeof(secret));
    // The guard is asked before the password is read, so during a wait or a lock even the right
    // one does nothing and no failure is counted.
    if (!LoginSecretSet(secret) || LoginState(rconLogins, num) != LOGIN_OPEN)
        return;
    char given[MAX_TOKEN_CHARS];
    trap_Argv(1, given, sizeof(given));
    if (SecretsEqual(given, secret))
        ent->client->sess.referee = 2;
    else
        LoginFailed(rconLogins, num, "Remote console");
}

// Reached through G_ref_cmd by clients who aren't referees yet, so for them argument 1 is the
// password and not a command. A missing argument is answered before the guard is asked and doesn't
// count as a failure.
static void RefereeLogin(gentity_t* ent)
{
    int num = (int)(ent - g_entities);
    if (!LoginSecretSet(refereePassword.string))
    {
        G_SendCpm(ent, "Sorry, referee status disabled on this server.\n");
        return;
    }
    if (trap_Argc() < 2)
    {
        G_SendCpm(ent, "Usage: ref [password]\n");
        return;
    }
    // Must come before the comparison, or a locked address could go on guessing.
    const loginState_t state = LoginState(refLogins, num);
    if (state == LOGIN_LOCKED)
    {
        G_SendCpm(ent, "Too many failed referee logins; try again later.\n");
        return;
    }
    if (state == LOGIN_WAIT)
    {
        G_SendCpm(ent, va("Wait %d seconds between referee logins.\n", LOGIN_DEBOUNCE_MSEC / 1000));
        return;
    }
    char given[MAX_TOKEN_CHARS];
    trap_Argv(1, given, sizeof(given));
    if (!SecretsEqual(given, refereePassword.string))
    {
        LoginFailed(refLogins, num, "Referee");
        G_SendCpm(ent, "Invalid referee password!\n");
        return;
    }
    // Level 1: such a referee can't warn other referees, which level 2 can.
    ent->client->sess.referee = 1;
    // Combines both team values, so the invitation covers Axis and Allies.
    ent->client->sess.spec_invite = TEAM_AXIS | TEAM_ALLIES;
    trap_SendServerCommand(-1,
                           va("cp \"%s\n^3has become a referee\n\"", ent->client->pers.netname));
    // Comes last, so the refreshed client info is built from the new referee state.
    ClientChanged(ent);
}

// A quote or a control byte would break the text an argument is put into; a semicolon
// would end a console command, and only the command word and its first argument reach one
// (a warning's reason only goes inside a quoted chat text).
static kboolean ArgumentsSafe(void)
{
    char arg[MAX_TOKEN_CHARS];
    // Starts at 1, as argument 0 is the command's own name.
    for (int i = 1; i < trap_Argc(); i++)
    {
        trap_Argv(i, arg, sizeof(arg));
        // Arguments 1 and 2 can end up in a console command, so they have to pass the stricter
        // vote check as well.
        if (i <= 2 && !G_IsSafeVoteArgument(arg))
            return kfalse;
        // Read as unsigned: with a signed char, bytes from 0x80 up would be negative and be
        // refused as control bytes.
        for (const unsigned char* p = (const unsigned char*)arg; *p; p++)
            if (*p == '"' || *p < 0x20 || *p == 0x7f)
                return kfalse;
    }
    return ktrue;
}

// Three stages: a client without referee status is sent to the login, then the vote code gets the
// first chance at the command, then the table of referee commands. A word none of them knows
// brings up the help. The entity must have a client; the console does not come this way.
void G_ref_cmd(gentity_t* ent, unsigned dwCommand, kboolean fValue)
{
    (void)dwCommand;
    (void)fValue;
    if (!ent->client->sess.referee)
    {
        RefereeLogin(ent);
        return;
    }
    // Runs before both the vote code and the table, so that neither gets to see a refused
    // argument.
    if (!ArgumentsSafe())
    {
        G_refPrintf(ent, "Invalid ref command string.");
        return;
    }
    // The vote code shares level.voteInfo with votes by players. It is put back whether or not the
    // command was taken, so a running vote is left as it was.
    voteInfo_t saved = level.voteInfo;
    kboolean taken = Cmd_CallVote_f(ent, 0, ktrue);
    level.voteInfo = saved;
    if (taken)
        return;
    char cmd[MAX_TOKEN_CHARS];
    trap_Argv(1, cmd, sizeof(cmd));
    if (!G_refCommandCheck(ent, cmd))
        G_refHelp_cmd(ent);
}

// Matches the whole name without colour codes, ignoring case; a part of a name finds nobody.
// Failure is MAX_CLIENTS and not -1, and an empty name fails without a message. Of two clients
// with the same name the first in sortedClients is returned.
int G_refClientnumForName(gentity_t* ent, const char* name)
{
    if (!name || !name[0])
        return MAX_CLIENTS;
    char clean[MAX_STRING_CHARS];
    for (int i = 0; i < level.numConnectedClients; i++)
    {
        int num = level.sortedClients[i];
        BG_cleanName(level.clients[num].pers.netname, clean, sizeof(clean), kfalse);
        if (!K_stricmp(clean, name))
            return num;
    }
    G_refPrintf(ent, "Client not on server.");
    return MAX_CLIENTS;
}

void G_refAllReady_cmd(gentity_t* ent)
{
    if (g_gamestate.integer == GS_PLAYING)
    {
        G_refPrintf(ent, "Match already in progress!");
        return;
    }
    for (int i = 0; i < level.numConnectedClients; i++)
    {
        gclient_t* cl = &level.clients[level.sortedClients[i]];
        // Spectators are left out, so their ready flag stays as it was.
        if (cl->sess.sessionTeam != TEAM_SPECTATOR)
            cl->pers.ready = ktrue;
    }
    level.ref_allready = ktrue;
    // Has to follow the flags set above, since they are what it is meant to act on.
    G_readyMatchState();
}

static int TeamCount(int team)
{
    int n = 0;
    for (int i = 0; i < level.numConnectedClients; i++)
        if (level.clients[level.sortedClients[i]].sess.sessionTeam == team)
            n++;
    return n;
}

// The callers below use 16 for a pause, 32 for locked teams and 64 for teams locked to spectators.
// The settings are published on every call, even if the bit already had that value.
static void SetSettingsBit(int bit, kboolean on)
{
    if (on)
        level.server_settings |= bit;
    else
        level.server_settings &= ~bit;
    G_publishServerSettings();
}

static void G_refLockTeams_cmd(gentity_t* ent, kboolean fLock)
{
    // A team without players is left unlocked even on a lock command, so that it can still be
    // joined. The loop needs the Axis and Allies values to be neighbours.
    for (int t = TEAM_AXIS; t <= TEAM_ALLIES; t++)
        teamInfo[t].team_lock = TeamCount(t) > 0 ? fLock : kfalse;
    const char* un = fLock ? "" : "UN";
    G_printFull(va("Referee has ^3%sLOCKED^7 teams", un), ent);
    G_refPrintf(ent, "You have %sLOCKED teams\n", un);
    SetSettingsBit(32, fLock);
}

static void G_refSpeclockTeams_cmd(gentity_t* ent, kboolean fLock)
{
    for (int t = TEAM_AXIS; t <= TEAM_ALLIES; t++)
        G_updateSpecLock(t, TeamCount(t) > 0 ? fLock : kfalse);
    G_printFull(va("Referee has ^3SPECTATOR %sLOCKED^7 teams", fLock ? "" : "UN"), ent);
    SetSettingsBit(64, fLock);
}

// match_pause is 0 while the match runs, 1 while it counts down to resuming and above 1 while
// paused.
void G_refPause_cmd(gentity_t* ent, kboolean fPause)
{
    // Pausing needs 0 and unpausing needs more than 1, so during the countdown both are refused.
    if ((fPause && level.match_pause != 0) || (!fPause && level.match_pause <= 1))
    {
        G_refPrintf(ent, "The match is already %sPAUSED!\n\"", fPause ? "" : "UN");
        return;
    }
    // Asked after the state check, so a refused command doesn't use up the debounce. The console
    // has none.
    if (ent && !G_cmdDebounce(ent, fPause ? "pause" : "unpause"))
        return;
    const char* who = ent ? "Referee" : "ref";
    if (!fPause)
    {
        trap_SendServerCommand(
            -1, va("print \"\n^3%s ^5UNPAUSES^3 the match ... resuming in 10 seconds!\n\n\"", who));
        // Not 0 yet: this is the resuming state, in which a second unpause is refused.
        level.match_pause = 1;
        G_globalSound("sound/pelm/prepare.wav");
        G_spawnPrintf(1, level.time + 10, ent);
        return;
    }
    // Keeps who paused: a referee is stored as the base plus the client number. Both kinds of
    // value must stay above 1, or the check at the top would refuse to unpause.
    level.match_pause = ent ? PAUSE_BY_REFEREE + (int)(ent - g_entities) : PAUSE_BY_CONSOLE;
    G_globalSound("sound/misc/referee.wav");
    G_spawnPrintf(0, level.time + 15000, ent);
    trap_SendServerCommand(-1, va("print \"^3%s ^1PAUSED^3 the match^3!\n\"", who));
    if (ent)
        trap_SendServerCommand((int)(ent - g_entities),
                               va("cp \"^3Match is ^1PAUSED^3! (^7%s^3)\n\"", who));
    SetSettingsBit(16, ktrue);
}

// Game types 0 and 1 count as not team-based here; the refusal is already sent, so callers just
// return.
static kboolean TeamGame(gentity_t* ent, const char* word)
{
    if (g_gametype.integer == 0 || g_gametype.integer == 1)
    {
        G_refPrintf(ent, "\"%s\" only for team-based games!", word);
        return kfalse;
    }
    return ktrue;
}

// the player named by argument 2; none (after an answer) when it is missing or unknown
static int NamedPlayer(gentity_t* ent, const char* command)
{
    char arg[MAX_TOKEN_CHARS];
    trap_Argv(2, arg, sizeof(arg));
    if (!arg[0])
    {
        G_refPrintf(ent, "usage: ref %s <pid>.", command);
        return -1;
    }
    // Callers take any negative number as no player and stop without a message of their own.
    return ClientNumberFromString(ent, arg);
}

// Moving a player can change whether everyone is ready, so the check is run again, but only before
// the match.
static void ReadyCheckDuringWarmup(void)
{
    if (g_gamestate.integer == GS_WARMUP || g_gamestate.integer == GS_WARMUP_COUNTDOWN)
        G_readyMatchState();
}

// A referee's move skips the player's own choice, but not the team limit.
static void G_refPlayerPut_cmd(gentity_t* ent, int team)
{
    const char* command = team == TEAM_AXIS ? "putaxis" : "putallies";
    if (!TeamGame(ent, command))
        return;
    int pid = NamedPlayer(ent, command);
    if (pid < 0)
        return;
    gentity_t* player = &g_entities[pid];
    // Tested before the limit, so a player already on a full team gets the fitting answer.
    if (player->client->sess.sessionTeam == team)
    {
        G_refPrintf(ent, "\"%s\" is already on team %s!\n", player->client->pers.netname,
                    aTeams[team]);
        return;
    }
    // A limit of 0 means none. The player isn't counted yet, so a team with 6 of 6 is full, while
    // 5 of 6 takes one more.
    if (team_maxplayers.integer && TeamCount(team) >= team_maxplayers.integer)
    {
        G_refPrintf(ent, "Sorry, the %s team is already full!\n", aTeams[team]);
        return;
    }
    // The invitation and the cleared ready flag are stored before SetTeam, so the team change and
    // the ready check after it both see them.
    player->client->pers.invite = (unsigned)team;
    player->client->pers.ready = kfalse;
    SetTeam(player, team == TEAM_AXIS ? "red" : "blue", ktrue, (weapon_t)-1, (weapon_t)-1, -1,
            kfalse);
    ReadyCheckDuringWarmup();
}

static void G_refRemove_cmd(gentity_t* ent)
{
    if (!TeamGame(ent, "remove"))
        return;
    int pid = NamedPlayer(ent, "remove");
    if (pid < 0)
        return;
    gentity_t* player = &g_entities[pid];
    // Kept from before the move, since SetTeam changes it and both messages need the old team.
    team_t team = player->client->sess.sessionTeam;
    if (team == TEAM_SPECTATOR)
    {
        G_refPrintf(ent, "You can only remove people in the game!");
        return;
    }
    trap_SendServerCommand(
        -1, va("cp \"%s\n^7removed from team %s\n\"", player->client->pers.netname, aTeams[team]));
    trap_SendServerCommand(pid,
                           va("print \"^5You've been removed from the %s team\n\"", aTeams[team]));
    SetTeam(player, "s", ktrue, (weapon_t)-1, (weapon_t)-1, -1, kfalse);
    ReadyCheckDuringWarmup();
}

static void G_refWarmup_cmd(gentity_t* ent)
{
    char arg[MAX_TOKEN_CHARS];
    trap_Argv(2, arg, sizeof(arg));
    const int seconds = K_atoi(arg);
    // A missing or negative value changes nothing and shows the current time instead.
    if (arg[0] && seconds >= 0)
        trap_Cvar_Set("g_warmup", va("%d", seconds));
    else
        G_refPrintf(ent, "Warmup Time: %d\n", g_warmup.integer);
}

// Unlike the other commands aimed at a player, this one looks the player up by full name and not
// through NamedPlayer.
static void G_refWarning_cmd(gentity_t* ent)
{
    char name[MAX_TOKEN_CHARS], reason[MAX_TOKEN_CHARS];
    trap_Argv(2, name, sizeof(name));
    trap_Argv(3, reason, sizeof(reason));
    if (!name[0])
    {
        G_refPrintf(ent, "usage: ref warn <clientname> [reason].");
        return;
    }
    int pid = G_refClientnumForName(ent, name);
    if (pid == MAX_CLIENTS)
        return;
    gclient_t* target = &level.clients[pid];
    // The console ranks as level 2.
    int callerLevel = ent ? ent->client->sess.referee : 2;
    // A level 2 referee can't be warned by anyone, console included. A level 1 referee can be
    // warned by level 2 or the console, and an ordinary player by any referee.
    if (target->sess.referee == 2 || (target->sess.referee && ent && callerLevel != 2))
    {
        G_refPrintf(ent, "Insufficient rights to issue client a warning.");
        return;
    }
    trap_SendServerCommand(-1, va("cpm \"%s^7 was issued a ^1Warning^7 (%s)\n\"",
                                  target->pers.netname, reason[0] ? reason : "No Reason Supplied"));
}

static void G_refMute_cmd(gentity_t* ent, kboolean mute)
{
    int pid = NamedPlayer(ent, mute ? "mute" : "unmute");
    if (pid < 0)
        return;
    gentity_t* player = &g_entities[pid];
    gclient_t* cl = player->client;
    if (cl->sess.referee)
    {
        G_refPrintf(ent, "Cannot mute a referee.\n");
        return;
    }
    // Both sides are reduced to 0 or 1, so any non-zero muted value counts as muted.
    if ((cl->sess.muted ? 1 : 0) == (mute ? 1 : 0))
    {
        G_refPrintf(ent, "\"%s\" %s\n", cl->pers.netname,
                    mute ? "is already muted!" : "is not muted!");
        return;
    }
    trap_SendServerCommand(pid, mute ? "print \"^5You've been muted\n\""
                                     : "print \"^5You've been unmuted\n\"");
    cl->sess.muted = mute;
    G_Printf(mute ? "\"%s^*\" has been muted\n" : "\"%s^*\" has been unmuted\n", cl->pers.netname);
    ClientChanged(player);
}

// One row of the command table. The value lets two words share a function, as with lock and
// unlock.
typedef struct
{
    const char* word;
    void (*run)(gentity_t* ent, kboolean value);
    kboolean value;
} refCommand_t;

// This and the wrappers below give commands that need no value the signature the table expects.
static void RefAllReady(gentity_t* ent, kboolean)
{
    G_refAllReady_cmd(ent);
}
static void RefHelp(gentity_t* ent, kboolean)
{
    G_refHelp_cmd(ent);
}
// Here the value picks the team: set for Allies, clear for Axis.
static void RefPut(gentity_t* ent, kboolean allies)
{
    G_refPlayerPut_cmd(ent, allies ? TEAM_ALLIES : TEAM_AXIS);
}
static void RefRemove(gentity_t* ent, kboolean)
{
    G_refRemove_cmd(ent);
}
static void RefWarmup(gentity_t* ent, kboolean)
{
    G_refWarmup_cmd(ent);
}
static void RefWarn(gentity_t* ent, kboolean)
{
    G_refWarning_cmd(ent);
}

static const refCommand_t refCommands[] = {
    {"allready", RefAllReady, kfalse},
    {"lock", G_refLockTeams_cmd, ktrue},
    {"help", RefHelp, kfalse},
    {"pause", G_refPause_cmd, ktrue},
    {"putallies", RefPut, ktrue},
    {"putaxis", RefPut, kfalse},
    {"remove", RefRemove, kfalse},
    {"speclock", G_refSpeclockTeams_cmd, ktrue},
    {"specunlock", G_refSpeclockTeams_cmd, kfalse},
    {"unlock", G_refLockTeams_cmd, kfalse},
    {"unpause", G_refPause_cmd, kfalse},
    {"warmup", RefWarmup, kfalse},
    {"warn", RefWarn, kfalse},
    {"mute", G_refMute_cmd, ktrue},
    {"unmute", G_refMute_cmd, kfalse},
};

// The word is matched ignoring case. ktrue means that it was known and its function ran, not that
// the command succeeded: "pause" in a paused match still gives ktrue.
kboolean G_refCommandCheck(gentity_t* ent, const char* cmd)
{
    for (const refCommand_t& row : refCommands)
        if (!K_stricmp(cmd, row.word))
        {
            row.run(ent, row.value);
            return ktrue;
        }
    return kfalse;
}

// A client must be a referee and gets the vote commands listed too; a null ent prints the shorter
// console list.
void G_refHelp_cmd(gentity_t* ent)
{
    if (ent)
    {
        if (!ent->client->sess.referee)
        {
            G_SendCpm(ent, "Sorry, you are not a referee!\n");
            return;
        }
        G_SendPrint(ent, "\n^3Referee commands:^7\n");
        G_SendPrint(ent, "------------------------------------------\n");
        G_voteHelp(ent, kfalse);
        G_SendPrint(ent, "\n^5allready         putallies^7 <pid>  ^5speclock          warmup\n");
        G_SendPrint(ent,
                    "^5lock             putaxis^7 <pid>    ^5specunlock        warn ^7<pid>\n");
        G_SendPrint(ent, "^5help             remove           unlock            mute ^7<pid>\n");
        G_SendPrint(ent, "^5pause            restart          unpause           unmute ^7<pid>\n");
        G_SendPrint(ent, "Usage: ^3\\ref <cmd> [params]\n\n");
        return;
    }
    G_Printf("\nAdditional console commands:\n");
    G_Printf("----------------------------------------------\n");
    G_Printf("allready    putallies <pid>     unlock\n");
    G_Printf("lock        putaxis <pid>       unpause\n");
    G_Printf("help        restart             warmup [value]\n");
    G_Printf("pause       speclock            warn <pid>\n");
    G_Printf("remove      specunlock\n\n");
    G_Printf("Usage: <cmd> [params]\n\n");
}

// a connected client whose name, colour codes removed, is the text
static int ConsoleNamedClient(const char* name)
{
    // Big enough for a cleaned name; the same buffer is reused for each client in turn.
    char clean[MAX_STRING_CHARS];
    for (int i = 0; i < level.numConnectedClients; i++)
    {
        int num = level.sortedClients[i];
        BG_cleanName(level.clients[num].pers.netname, clean, sizeof(clean), kfalse);
        // The first match in sortedClients wins, so with two equal names the second can't be
        // reached from here.
        if (!K_stricmp(clean, name))
            return num;
    }
    G_Printf("Client not on server.");
    return -1;
}

// Works only on a player who is connected, because the address is taken from that client's
// userinfo.
void G_PlayerBan(void)
{
    char name[MAX_TOKEN_CHARS];
    trap_Argv(1, name, sizeof(name));
    if (!name[0])
    {
        G_Printf("usage: ban <clientname>.");
        return;
    }
    int num = ConsoleNamedClient(name);
    if (num < 0)
        return;
    char userinfo[MAX_INFO_STRING];
    trap_GetUserinfo(num, userinfo, sizeof(userinfo));
    AddIPBan(Info_ValueForKey(userinfo, "ip"));
}

// Gives level 1 from the console without a password, so neither the login guards nor
// refereePassword matter here.
void G_MakeReferee(void)
{
    char name[MAX_TOKEN_CHARS];
    trap_Argv(1, name, sizeof(name));
    if (!name[0])
    {
        G_Printf("usage: MakeReferee <clientname>.");
        return;
    }
    int num = ConsoleNamedClient(name);
    if (num < 0)
        return;
    gclient_t* cl = &level.clients[num];
    // Any level counts, so a level 2 referee isn't lowered to 1.
    if (cl->sess.referee)
    {
        G_Printf("User is already authed.\n");
        return;
    }
    cl->sess.referee = 1;
    char clean[MAX_TOKEN_CHARS];
    // This is the name as typed, which may differ from the player's own in case and has no colour
    // codes; it is made printable before it goes into a quoted command.
    G_PrintableText(name, clean, sizeof(clean));
    trap_SendServerCommand(-1, va("cp \"%s\n^3has been made a referee\n\"", clean));
    G_Printf("%s has been made a referee.\n", clean);
}

void G_RemoveReferee(void)
{
    char name[MAX_TOKEN_CHARS];
    trap_Argv(1, name, sizeof(name));
    if (!name[0])
    {
        G_Printf("usage: RemoveReferee <clientname>.");
        return;
    }
    int num = ConsoleNamedClient(name);
    if (num < 0)
        return;
    gclient_t* cl = &level.clients[num];
    // Only level 1 is taken away. Level 2, which comes from the remote-console password, stays and
    // gets the answer at the end.
    if (cl->sess.referee == 1)
    {
        cl->sess.referee = 0;
        char clean[MAX_TOKEN_CHARS];
        G_PrintableText(name, clean, sizeof(clean));
        G_Printf("%s is no longer a referee.\n", clean);
    }
    else
        G_Printf("User is not a referee.\n");
}
