// The vote table: validation of a vote word and its argument into a prepared
// action, the execution of each vote, the vote help and the voteFlags word.
#include <cstdlib>
#include <cstring>

#include "g_match.h"

// Runs called votes in two phases through one handler per vote. G_voteCmdCheck looks the vote word
// up in aVoteInfo and calls the row's handler with the caller's text. On 0 it stores that handler
// and the row index in level.voteInfo, while handlers that need a value leave it in vote_value.
// Carrying the vote out means calling the handler again with a null arg, which makes it act on
// vote_value instead of checking. Callers without a client, such as a null ent, skip the
// permission and usage checks meant for players. G_voteFlags separately packs the vote_allow cvars
// into one bit mask.
typedef int (*voteHandler_t)(gentity_t* ent, unsigned dwVoteIndex, char* arg, char* arg2,
                             kboolean fRefereeCmd);

typedef struct
{
    unsigned dwGameTypes;
    // Compared with the typed word without regard to case; a null name ends the table, so the
    // sentinel row has to stay last.
    const char* pszVoteName;
    // Called with a non-null arg to check and with a null arg to execute. While checking, 0
    // accepts the vote and any other result refuses it.
    voteHandler_t pVoteCommand;
    // Replaces the caller's vote word once the check succeeds. The timelimit row's text is also
    // sent to the console as a command name, so rewording that one changes what gets executed.
    const char* pszVoteMessage;
    // Printed directly after the vote word with no space between, so a row that takes an argument
    // starts with a blank: "kick" plus this text gives "kick <player_id>".
    const char* pszVoteHelp;
} vote_reference_t;

typedef struct
{
    const char* cvar;
    // Set in the mask when the cvar is 0, so a set bit means the vote is disabled. Each row needs
    // a bit of its own.
    int bit;
} voteToggle_t;

static const voteToggle_t voteToggles[] = {
    {"vote_allow_comp", 0x1},         {"vote_allow_gametype", 0x2},
    {"vote_allow_kick", 0x4},         {"vote_allow_map", 0x8},
    {"vote_allow_matchreset", 0x10},  {"vote_allow_mutespecs", 0x20},
    {"vote_allow_nextmap", 0x40},     {"vote_allow_pub", 0x80},
    {"vote_allow_referee", 0x100},    {"vote_allow_shuffleteamsxp", 0x200},
    {"vote_allow_swapteams", 0x400},  {"vote_allow_friendlyfire", 0x800},
    {"vote_allow_timelimit", 0x1000}, {"vote_allow_warmupdamage", 0x2000},
    {"vote_allow_antilag", 0x4000},   {"vote_allow_balancedteams", 0x8000},
    {"vote_allow_muting", 0x10000},
};
// Derived from the array, so adding a toggle row updates it: 17 rows with bits 0x1 to 0x10000 give
// 17.
static const int numVotesAvailable = (int)(sizeof(voteToggles) / sizeof(voteToggles[0]));

// Indexed by the warmup damage value, so callers have to bring the number into 0 to 2 first.
static const char* const warmupType[] = {"None", "Enemies Only", "Everyone"};
// Index 0 is off and 1 is on; callers reduce any setting to 0 or 1 before indexing. These words
// describe a current state, those in ACTIVATED the change a vote asks for.
static const char* const ENABLED[2] = {"DISABLED", "ENABLED"};
static const char* const ACTIVATED[2] = {"DEACTIVATED", "ACTIVATED"};

// Each value is the position of its row in aVoteInfo, for example VOTE_MUTE is 3 and the fourth
// row is "mute". Inserting or moving a vote has to be done in both places, or usage texts, the
// mute/un-mute choice and the timelimit command would take the wrong row.
enum
{
    VOTE_COMP,
    VOTE_GAMETYPE,
    VOTE_KICK,
    VOTE_MUTE,
    VOTE_UNMUTE,
    VOTE_MAP,
    VOTE_MAPRESTART,
    VOTE_MATCHRESET,
    VOTE_MUTESPECS,
    VOTE_NEXTMAP,
    VOTE_PUB,
    VOTE_REFEREE,
    VOTE_STARTMATCH,
    VOTE_SWAPTEAMS,
    VOTE_TIMELIMIT,
    VOTE_UNREFEREE,
    VOTE_WARMUPDAMAGE,
    VOTE_ANTILAG,
    VOTE_BALANCEDTEAMS,
};

static int G_Refused_v(gentity_t*, unsigned, char*, char*, kboolean);
static int G_Map_v(gentity_t*, unsigned, char*, char*, kboolean);
static int G_MapRestart_v(gentity_t*, unsigned, char*, char*, kboolean);
static int G_MatchReset_v(gentity_t*, unsigned, char*, char*, kboolean);
static int G_Mutespecs_v(gentity_t*, unsigned, char*, char*, kboolean);
static int G_Nextmap_v(gentity_t*, unsigned, char*, char*, kboolean);
static int G_Referee_v(gentity_t*, unsigned, char*, char*, kboolean);
static int G_SwapTeams_v(gentity_t*, unsigned, char*, char*, kboolean);
static int G_Timelimit_v(gentity_t*, unsigned, char*, char*, kboolean);
static int G_Unreferee_v(gentity_t*, unsigned, char*, char*, kboolean);
static int G_Warmupfire_v(gentity_t*, unsigned, char*, char*, kboolean);
static int G_AntiLag_v(gentity_t*, unsigned, char*, char*, kboolean);
static int G_BalancedTeams_v(gentity_t*, unsigned, char*, char*, kboolean);

// Row order has to match the VOTE_ enum, because handlers index this table with those constants.
// "mute" and "unmute" share one handler, which tells them apart by row index.
static const vote_reference_t aVoteInfo[] = {
    {0x1ff, "comp", G_Refused_v, "Load Competition Settings",
     "^7\n  Loads standard competition settings for the current mode"},
    {0x1ff, "gametype", G_Refused_v, "Set Gametype to",
     " <value>^7\n  Changes the current gametype"},
    {0x1ff, "kick", G_Kick_v, "KICK", " <player_id>^7\n  Attempts to kick player from server"},
    {0x1ff, "mute", G_Mute_v, "MUTE",
     " <player_id>^7\n  Removes the chat capabilities of a player"},
    {0x1ff, "unmute", G_Mute_v, "UN-MUTE",
     " <player_id>^7\n  Restores the chat capabilities of a player"},
    {0x1ff, "map", G_Map_v, "Change map to", " <mapname>^7\n  Votes for a new map to be loaded"},
    {0x1ff, "maprestart", G_MapRestart_v, "Map Restart",
     "^7\n  Restarts the current map in progress"},
    {0x1ff, "matchreset", G_MatchReset_v, "Match Reset", "^7\n  Resets the entire match"},
    {0x1ff, "mutespecs", G_Mutespecs_v, "Mute Spectators",
     " <0|1>^7\n  Mutes in-game spectator chat"},
    {0x1ff, "nextmap", G_Nextmap_v, "Load Next Map",
     "^7\n  Loads the next map or campaign in the map queue"},
    {0x1ff, "pub", G_Refused_v, "Load Public Settings",
     "^7\n  Loads standard public settings for the current mode"},
    {0x1ff, "referee", G_Referee_v, "Referee",
     " <player_id>^7\n  Elects a player to have admin abilities"},
    {0x1ff, "startmatch", G_StartMatch_v, "Start Match",
     " ^7\n  Sets all players to \"ready\" status to start the match"},
    {0x1ff, "swapteams", G_SwapTeams_v, "Swap Teams", " ^7\n  Switch the players on each team"},
    {0x1ff, "timelimit", G_Timelimit_v, "Timelimit", " <value>^7\n  Changes the current timelimit"},
    {0x1ff, "unreferee", G_Unreferee_v, "UNReferee",
     " <player_id>^7\n  Elects a player to have admin abilities removed"},
    {0x1ff, "warmupdamage", G_Warmupfire_v, "Warmup Damage",
     " <0|1|2>^7\n  Specifies if players can inflict damage during warmup"},
    {0x1ff, "antilag", G_AntiLag_v, "Anti-Lag", " <0|1>^7\n  Toggles Anit-Lag on the server"},
    {0x1ff, "balancedteams", G_BalancedTeams_v, "Balanced Teams",
     " <0|1>^7\n  Toggles team balance forcing"},
    {0, nullptr, nullptr, nullptr, nullptr},
};

// Counts the toggle cvars, not the votes: there are 17 toggles but 19 rows in aVoteInfo, since
// some votes have no toggle and some toggles have no row.
int G_VoteCount(void)
{
    return numVotesAvailable;
}

// ---- argument checks ----

// a whole decimal number, optionally negative, that fits an int
static kboolean ParseNumber(const char* s, int* out)
{
    const char* p = s;
    if (*p == '-')
        p++;
    // Refuses an empty text and a lone "-". Nine digits at most keeps the result within 999999999,
    // below the int limit of 2147483647, so atoi cannot overflow; leading zeros count towards the
    // nine.
    if (!*p || strlen(p) > 9)
        return kfalse;
    // atoi would read "2x" as 2 and "abc" as 0, so every character is checked before converting.
    // On failure *out is left unchanged.
    for (const char* q = p; *q; q++)
        if (*q < '0' || *q > '9')
            return kfalse;
    *out = atoi(s);
    return ktrue;
}

// a decimal number ("20", "7.5", "-1"): nothing else may reach the console
static kboolean IsDecimalNumber(const char* s)
{
    const char* p = s;
    if (*p == '-')
        p++;
    int digits = 0, points = 0;
    for (; *p; p++)
    {
        // A second point falls through to the refusal, so "1.2.3" fails while "7.5", ".5" and "5."
        // pass.
        if (*p >= '0' && *p <= '9')
            digits++;
        else if (*p == '.' && !points)
            points++;
        else
            return kfalse;
    }
    // At least one digit is required, which refuses "", "-" and ".". The 16-character limit
    // includes the sign and the point.
    return digits > 0 && strlen(s) <= 16 ? ktrue : kfalse;
}

// map names: letters, digits, '_' and '-' only
static kboolean IsSafeName(const char* s)
{
    if (!*s)
        return kfalse;
    // Dots, slashes, quotes, blanks and semicolons all fail, so an accepted name cannot leave the
    // scripts folder when put into a path, nor start a second command when put into a console
    // line.
    for (const unsigned char* p = (const unsigned char*)s; *p; p++)
        if (!((*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z') || (*p >= '0' && *p <= '9') ||
              *p == '_' || *p == '-'))
            return kfalse;
    return ktrue;
}

// ---- shared replies ----

static kboolean PlayerCaller(gentity_t* ent)
{
    // False for a null ent or an entity without a client. The checks below build on this, so a
    // caller that is not a player passes the toggles and is not shown usage for a missing
    // argument.
    return ent && ent->client ? ktrue : kfalse;
}

static kboolean IsReferee(gentity_t* ent)
{
    // Any non-zero referee value counts, both the 1 given by a vote and the 2 that a vote cannot
    // take away.
    return PlayerCaller(ent) && ent->client->sess.referee ? ktrue : kfalse;
}

static void G_voteDisableMessage(gentity_t* ent, const char* cmd)
{
    G_refPrintf(ent, "Sorry, [lof]^3%s^7 [lon]voting has been disabled", cmd);
}

static void G_voteCurrentSetting(gentity_t* ent, const char* cmd, const char* setting)
{
    G_refPrintf(ent, "^2%s^7 is currently ^3%s\n", cmd, setting);
}

// Relies on dwVoteIndex being a valid aVoteInfo row, as the help text is read from it. The prefix
// follows how the command was given, \ref or \callvote.
static void G_voteUsage(gentity_t* ent, const char* cmd, unsigned dwVoteIndex, kboolean fRefereeCmd,
                        kboolean leadingLine)
{
    G_refPrintf(ent, leadingLine ? "\nUsage: ^3%s %s%s\n" : "Usage: ^3%s %s%s\n",
                fRefereeCmd ? "\\ref" : "\\callvote", cmd, aVoteInfo[dwVoteIndex].pszVoteHelp);
}

// a caller's "?" or a missing argument
static kboolean UsageRequest(gentity_t* ent, char* arg2)
{
    // trap_Argc counts the command itself, so 2 means "callvote kick" with nothing after it. For a
    // caller who is not a player this is false, and an empty argument goes on to the handler's own
    // parsing.
    return PlayerCaller(ent) && (!K_stricmp(arg2, "?") || trap_Argc() == 2) ? ktrue : kfalse;
}

// A switched-off toggle stops ordinary players only: a referee, a \ref command and a caller
// without a client all get past it.
static kboolean VoteDenied(gentity_t* ent, kboolean fRefereeCmd, const vmCvar_t* toggle)
{
    return PlayerCaller(ent) && !fRefereeCmd && !IsReferee(ent) && !toggle->integer ? ktrue
                                                                                    : kfalse;
}

// A count of 3 means something followed the vote word, as in "callvote nextmap foo". False for
// callers who are not players, whatever they typed.
static kboolean CallerArgumentCountAtLeast(gentity_t* ent, int count)
{
    return PlayerCaller(ent) && trap_Argc() >= count ? ktrue : kfalse;
}

// ---- the check ----

int G_voteCmdCheck(gentity_t* ent, char* arg, char* arg2, kboolean fRefereeCmd)
{
    // Both arg and arg2 are rewritten in place with up to 256 bytes, so the caller has to pass
    // writable buffers of at least that size. An unknown word returns -2 and leaves level.voteInfo
    // as it was.
    for (unsigned i = 0; aVoteInfo[i].pszVoteName; i++)
    {
        if (K_stricmp(arg, aVoteInfo[i].pszVoteName))
            continue;
        int result = aVoteInfo[i].pVoteCommand(ent, i, arg, arg2, fRefereeCmd);
        if (result != 0)
        {
            // A refused check clears the handler, so nothing prepared earlier can be run in its
            // place.
            level.voteInfo.vote_fn = nullptr;
            return result;
        }
        // Has to come after the handler call, because the handler prints the original vote word in
        // its replies. From here on arg holds the announcement, for example "KICK" instead of
        // "kick".
        Com_sprintf(arg, 256, "%s", aVoteInfo[i].pszVoteMessage);
        level.voteInfo.vote_fn = aVoteInfo[i].pVoteCommand;
        // Kept along with the handler because execution needs it too: G_Mute_v decides between
        // muting and un-muting by this index.
        level.voteInfo.vote_index = i;
        return 0;
    }
    return -2;
}

void G_voteHelp(gentity_t* ent, kboolean fShowVote)
{
    if (fShowVote)
        G_SendPrint(ent, "\nValid ^3callvote^7 commands are:\n^3----------------------------\n");
    if (g_gametype.integer >= 0 && g_gametype.integer <= 8)
    {
        // Four left-aligned columns of 17 characters, read downwards. The names are written out by
        // hand, so a vote added to aVoteInfo has to be added here as well.
        const char* f4 = "^5%-17s%-17s%-17s%-17s";
        G_refPrintf(ent, f4, "comp", "map", "pub", "unreferee");
        G_refPrintf(ent, f4, "gametype", "maprestart", "referee", "warmupdamage");
        G_refPrintf(ent, f4, "kick", "matchreset", "startmatch", "antilag");
        G_refPrintf(ent, f4, "mute", "mutespecs", "swapteams", "balancedteams");
        G_refPrintf(ent, "^5%-17s%-17s%-17s", "unmute", "nextmap", "timelimit");
    }
    if (fShowVote)
        G_SendPrint(ent, "\nUsage: ^3\\callvote <command> <params>\n^7For current settings/help, "
                         "use: ^3\\callvote <command> ?\n\n");
}

void G_voteFlags(void)
{
    // Built from zero on each call, so re-enabled votes lose their bit. With only vote_allow_kick
    // and vote_allow_map at 0 the result is 0x4 | 0x8 = 12.
    int flags = 0;
    for (const voteToggle_t& t : voteToggles)
        if (trap_Cvar_VariableIntegerValue(t.cvar) == 0)
            flags |= t.bit;
    // The cvar is written only when the mask differs from its current value, which avoids a
    // needless cvar change on repeated calls.
    if (flags != voteFlags.integer)
        trap_Cvar_Set("voteFlags", va("%d", flags));
}

static void SetVoteValue(const char* text)
{
    // The value is kept as text because it may be a client slot, a map name or a number with a
    // fraction. Longer text is cut to the size of vote_value.
    K_strncpyz(level.voteInfo.vote_value, text, sizeof(level.voteInfo.vote_value));
}

// Shared check for the 0/1 votes. It refuses in order for a disabled vote, a usage request, a
// non-number and a setting already in force. vote_type has to be the vote's aVoteInfo row, as it
// selects the help text.
int G_voteProcessOnOff(gentity_t* ent, char* arg, char* arg2, kboolean fRefereeCmd,
                       int curr_setting, int vote_allow, int vote_type)
{
    int on = curr_setting ? 1 : 0;
    if (PlayerCaller(ent) && !fRefereeCmd && !IsReferee(ent) && !vote_allow)
    {
        G_voteDisableMessage(ent, arg);
        G_voteCurrentSetting(ent, arg, ENABLED[on]);
        return -1;
    }
    if (UsageRequest(ent, arg2))
    {
        G_voteUsage(ent, arg, (unsigned)vote_type, fRefereeCmd, ktrue);
        G_voteCurrentSetting(ent, arg, ENABLED[on]);
        return -1;
    }
    int value;
    if (!ParseNumber(arg2, &value))
    {
        G_voteUsage(ent, arg, (unsigned)vote_type, fRefereeCmd, ktrue);
        return -1;
    }
    // Both sides are reduced to on or off before comparing, so with a current setting of 1 a vote
    // for "5" is refused as already ENABLED.
    if ((value != 0) == (on != 0))
    {
        G_refPrintf(ent, "^3%s^5 is already %s!", arg, ENABLED[on]);
        return -1;
    }
    // any other number than 0 means on: the setting becomes what the vote announces
    SetVoteValue(value ? "1" : "0");
    // arg2 now carries the wording for the announcement while vote_value holds what execution
    // reads: "5" against a setting of 0 leaves "1" there and "ACTIVATED" here.
    Com_sprintf(arg2, 256, "%s", ACTIVATED[value ? 1 : 0]);
    return 0;
}

static int VoteValueNumber(void)
{
    // Suits votes that stored a whole number. A fraction would be lost, "7.5" giving 7, which is
    // why the timelimit vote reads the text itself.
    return atoi(level.voteInfo.vote_value);
}

static void AnnounceOnOff(const char* what)
{
    trap_SendServerCommand(-1,
                           va("cpm \"^3%s is: ^5%s\n\"", what, ENABLED[VoteValueNumber() ? 1 : 0]));
}

// ---- handlers ----

static int G_Refused_v(gentity_t*, unsigned, char* arg, char*, kboolean)
{
    // The check fails without a message of its own, so comp, gametype and pub do not get as far as
    // being prepared.
    return arg ? -1 : 0;
}

// the named player for kick, mute and referee votes; -1 after a printed reason
static int VoteTarget(gentity_t* ent, char* arg2)
{
    return ClientNumberFromString(ent, arg2);
}

int G_Kick_v(gentity_t* ent, unsigned dwVoteIndex, char* arg, char* arg2, kboolean fRefereeCmd)
{
    if (!arg)
    {
        int pid = VoteValueNumber();
        // EXEC_APPEND queues the kick instead of running it at once, so the player's name can
        // still be read for the message that follows.
        trap_SendConsoleCommand(EXEC_APPEND, va("clientkick %d\n", pid));
        trap_SendServerCommand(
            -1, va("cp \"%s\n^3has been kicked!\n\"", level.clients[pid].pers.netname));
        return 0;
    }
    if (VoteDenied(ent, fRefereeCmd, &vote_allow_kick))
    {
        G_voteDisableMessage(ent, arg);
        return -1;
    }
    if (UsageRequest(ent, arg2))
    {
        G_voteUsage(ent, arg, dwVoteIndex, fRefereeCmd, ktrue);
        return -1;
    }
    int pid = VoteTarget(ent, arg2);
    if (pid < 0)
        return -1;
    gclient_t* target = &level.clients[pid];
    // Refuses for any referee level, and applies to \ref commands as well as to votes.
    if (target->sess.referee)
    {
        G_refPrintf(ent, "Can't vote to kick referees!");
        return -1;
    }
    // Spectators may be targeted by anyone. A spectating caller, however, cannot target a player
    // in a team, since the two teams differ. A \ref command skips this rule.
    if (!fRefereeCmd && PlayerCaller(ent) && target->sess.sessionTeam != TEAM_SPECTATOR &&
        target->sess.sessionTeam != ent->client->sess.sessionTeam)
    {
        G_refPrintf(ent, "Can't vote to kick players on opposing team!");
        return -1;
    }
    // The slot is stored rather than the name, so a player who renames himself before the vote is
    // carried out remains the target. arg2 gets the name for display.
    SetVoteValue(va("%d", pid));
    Com_sprintf(arg2, 256, "%s", target->pers.netname);
    return 0;
}

int G_Mute_v(gentity_t* ent, unsigned dwVoteIndex, char* arg, char* arg2, kboolean fRefereeCmd)
{
    // Derived before the null-arg branch because both phases need it; execution therefore has to
    // pass the stored vote_index.
    kboolean mute = dwVoteIndex == VOTE_MUTE ? ktrue : kfalse;
    if (!arg)
    {
        int pid = VoteValueNumber();
        gclient_t* target = &level.clients[pid];
        // Looked at again when carrying out the vote, since the player's status may have changed
        // after the check. Level 1 does not stop it here, although the check refuses any level.
        if (target->sess.referee == 2)
        {
            G_Printf(mute ? "Cannot mute a referee.\n" : "Cannot un-mute a referee.\n");
            return 0;
        }
        trap_SendServerCommand(pid, mute ? "cpm \"^3You have been muted\""
                                         : "cpm \"^3You have been un-muted\"");
        target->sess.muted = mute;
        trap_SendServerCommand(
            -1, va(mute ? "cp \"%s\n^3has been muted!\n\"" : "cp \"%s\n^3has been un-muted!\n\"",
                   target->pers.netname));
        ClientUserinfoChanged(pid);
        return 0;
    }
    // Gives the same result as an unknown vote word, so muting through this table works for
    // \callvote but not for \ref.
    if (fRefereeCmd)
        return -2;
    if (VoteDenied(ent, fRefereeCmd, &vote_allow_muting))
    {
        G_voteDisableMessage(ent, arg);
        return -1;
    }
    if (UsageRequest(ent, arg2))
    {
        G_refPrintf(ent, "\nUsage: ^3%s %s%s\n", "\\callvote", arg,
                    aVoteInfo[dwVoteIndex].pszVoteHelp);
        return -1;
    }
    int pid = VoteTarget(ent, arg2);
    if (pid < 0)
        return -1;
    gclient_t* target = &level.clients[pid];
    if (target->sess.referee)
    {
        G_refPrintf(ent, mute ? "Can't vote to mute referees!" : "Can't vote to un-mute referees!");
        return -1;
    }
    // Refusing a vote that would change nothing is done separately for each direction, with its
    // own message.
    if (mute && target->sess.muted)
    {
        G_refPrintf(ent, "Player is already muted!");
        return -1;
    }
    if (!mute && !target->sess.muted)
    {
        G_refPrintf(ent, "Player is not muted!");
        return -1;
    }
    SetVoteValue(va("%d", pid));
    Com_sprintf(arg2, 256, "%s", target->pers.netname);
    return 0;
}

static void CurrentMap(char* out, int size)
{
    char serverinfo[MAX_INFO_STRING];
    trap_GetServerinfo(serverinfo, sizeof(serverinfo));
    K_strncpyz(out, Info_ValueForKey(serverinfo, "mapname"), size);
}

// Tests for the map by opening its mapinfo script. The name goes straight into a path, so
// IsSafeName has to accept it first.
static kboolean MapInfoLoadable(const char* map)
{
    int handle = trap_PC_LoadSource(va("scripts/%s.mapinfo", map));
    if (!handle)
        return kfalse;
    // A non-zero handle stays open in the parser until it is freed, and only the fact that it
    // opened matters here.
    trap_PC_FreeSource(handle);
    return ktrue;
}

// "; set <cvar> \"value\"" when that cvar is set
static const char* ChainedSet(const char* cvar)
{
    // Static because the text is returned to the caller; the next call overwrites it, so the
    // result has to be used before then.
    static char text[MAX_STRING_CHARS];
    char value[MAX_CVAR_VALUE_STRING];
    trap_Cvar_VariableStringBuffer(cvar, value, sizeof(value));
    if (!value[0])
        return "";
    // With nextmap holding "vstr m2", a vote for beach sends: map beach; set nextmap "vstr m2".
    // The set follows the map command, so the rotation keeps its value. An unset cvar adds nothing
    // to the line.
    Com_sprintf(text, sizeof(text), "; set %s \"%s\"", cvar, value);
    return text;
}

static int G_Map_v(gentity_t* ent, unsigned dwVoteIndex, char* arg, char* arg2,
                   kboolean fRefereeCmd)
{
    if (!arg)
    {
        const char* map = level.voteInfo.vote_value;
        // Game type 4 starts a campaign and carries nextcampaign over; the other types reset the
        // match first and carry nextmap over.
        if (g_gametype.integer == 4)
            trap_SendConsoleCommand(EXEC_APPEND,
                                    va("campaign %s%s\n", map, ChainedSet("nextcampaign")));
        else
        {
            Svcmd_ResetMatch_f(ktrue, kfalse);
            trap_SendConsoleCommand(EXEC_APPEND, va("map %s%s\n", map, ChainedSet("nextmap")));
        }
        return 0;
    }
    char current[MAX_QPATH];
    CurrentMap(current, sizeof(current));
    // the map is checked first, so a "?" or no name at all is no valid map either;
    // a name that could not be a file name is shown as "?"
    const kboolean safe = IsSafeName(arg2);
    if (!safe || !MapInfoLoadable(arg2))
    {
        G_refPrintf(ent, "[lof]^3%s^7 [lon]is not a valid vkr map", safe || !arg2[0] ? arg2 : "?");
        G_voteCurrentSetting(ent, arg, current);
        return -1;
    }
    // With sv_official on, a map that loads can still be refused for not being in the official
    // list. This holds for referees too.
    if (sv_official.integer && !BG_MapIsOfficial(arg2))
    {
        G_refPrintf(ent, "[lof]^3%s^7 [lon]is not an official vkr map", arg2);
        G_voteCurrentSetting(ent, arg, current);
        return -1;
    }
    if (VoteDenied(ent, fRefereeCmd, &vote_allow_map))
    {
        G_voteDisableMessage(ent, arg);
        G_voteCurrentSetting(ent, arg, current);
        return -1;
    }
    if (UsageRequest(ent, arg2))
    {
        G_voteUsage(ent, arg, dwVoteIndex, fRefereeCmd, ktrue);
        G_voteCurrentSetting(ent, arg, current);
        return -1;
    }
    SetVoteValue(arg2);
    return 0;
}

static int G_MapRestart_v(gentity_t* ent, unsigned dwVoteIndex, char* arg, char* arg2,
                          kboolean fRefereeCmd)
{
    if (!arg)
    {
        Svcmd_ResetMatch_f(kfalse, ktrue);
        trap_SendServerCommand(-1, "cp \"^1*** Level Restarted! ***\n\"");
        return 0;
    }
    // Only a "?" brings up the usage text; other extra words are ignored and the vote goes ahead.
    // No toggle is consulted for this vote.
    if (CallerArgumentCountAtLeast(ent, 3) && !K_stricmp(arg2, "?"))
    {
        G_voteUsage(ent, arg, dwVoteIndex, fRefereeCmd, kfalse);
        return -1;
    }
    return 0;
}

static int G_MatchReset_v(gentity_t* ent, unsigned dwVoteIndex, char* arg, char* arg2,
                          kboolean fRefereeCmd)
{
    (void)arg2;
    if (!arg)
    {
        Svcmd_ResetMatch_f(ktrue, ktrue);
        trap_SendServerCommand(-1, "cp \"^1*** Match Reset! ***\n\"");
        return 0;
    }
    if (VoteDenied(ent, fRefereeCmd, &vote_allow_matchreset))
    {
        G_voteDisableMessage(ent, arg);
        return -1;
    }
    // The vote takes no argument, so exactly two words are accepted and anything more, "?"
    // included, ends in the usage text.
    if (!PlayerCaller(ent) || trap_Argc() == 2)
        return 0;
    G_voteUsage(ent, arg, dwVoteIndex, fRefereeCmd, ktrue);
    return -1;
}

static int G_Mutespecs_v(gentity_t* ent, unsigned dwVoteIndex, char* arg, char* arg2,
                         kboolean fRefereeCmd)
{
    (void)dwVoteIndex;
    if (!arg)
    {
        AnnounceOnOff("Spectator Muting");
        trap_Cvar_Set("match_mutespecs", va("%d", VoteValueNumber()));
        return 0;
    }
    return G_voteProcessOnOff(ent, arg, arg2, fRefereeCmd, match_mutespecs.integer,
                              vote_allow_mutespecs.integer, VOTE_MUTESPECS);
}

static int G_AntiLag_v(gentity_t* ent, unsigned dwVoteIndex, char* arg, char* arg2,
                       kboolean fRefereeCmd)
{
    (void)dwVoteIndex;
    if (!arg)
    {
        AnnounceOnOff("Anti-Lag");
        trap_Cvar_Set("g_antilag", va("%d", VoteValueNumber()));
        return 0;
    }
    // Only the lowest bit of the cvar counts as on, so a value of 2 reads as disabled. Execution
    // writes a plain 0 or 1.
    return G_voteProcessOnOff(ent, arg, arg2, fRefereeCmd, g_antilag.integer & 1,
                              vote_allow_antilag.integer, VOTE_ANTILAG);
}

static int G_BalancedTeams_v(gentity_t* ent, unsigned dwVoteIndex, char* arg, char* arg2,
                             kboolean fRefereeCmd)
{
    (void)dwVoteIndex;
    if (!arg)
    {
        AnnounceOnOff("Balanced Teams");
        const char* value = va("%d", VoteValueNumber());
        // All three cvars get the same value so that they agree, while the check reads
        // g_balancedteams alone to tell the current state.
        trap_Cvar_Set("g_balancedteams", value);
        trap_Cvar_Set("g_teamForceBalance", value);
        trap_Cvar_Set("g_lms_teamForceBalance", value);
        return 0;
    }
    return G_voteProcessOnOff(ent, arg, arg2, fRefereeCmd, g_balancedteams.integer,
                              vote_allow_balancedteams.integer, VOTE_BALANCEDTEAMS);
}

static int G_Nextmap_v(gentity_t* ent, unsigned dwVoteIndex, char* arg, char* arg2,
                       kboolean fRefereeCmd)
{
    (void)arg2;
    kboolean campaign = g_gametype.integer == 4 ? ktrue : kfalse;
    if (!arg)
    {
        // vstr runs the text held in the cvar, so the cvar chosen here has to be the one the check
        // found to be set.
        trap_SendConsoleCommand(EXEC_APPEND, campaign ? "vstr nextcampaign\n" : "vstr nextmap\n");
        trap_SendServerCommand(-1, campaign ? "cp \"^3*** Loading nextcampaign! ***\n\""
                                            : "cp \"^3*** Loading nextmap! ***\n\"");
        return 0;
    }
    if (CallerArgumentCountAtLeast(ent, 3))
    {
        G_voteUsage(ent, arg, dwVoteIndex, fRefereeCmd, kfalse);
        return -1;
    }
    if (VoteDenied(ent, fRefereeCmd, &vote_allow_nextmap))
    {
        G_voteDisableMessage(ent, arg);
        return -1;
    }
    char value[MAX_CVAR_VALUE_STRING];
    trap_Cvar_VariableStringBuffer(campaign ? "nextcampaign" : "nextmap", value, sizeof(value));
    // Without this a passed vote would run an empty string and load nothing.
    if (!value[0])
    {
        G_refPrintf(ent, campaign ? "'nextcampaign' is not set." : "'nextmap' is not set.");
        return -1;
    }
    return 0;
}

// the named player, or the caller himself by his slot when no name is given (a name lookup
// of his number would find a player named so first)
static int RefereeTarget(gentity_t* ent, unsigned dwVoteIndex, char* arg, char* arg2,
                         kboolean fRefereeCmd)
{
    // A referee has no use for the default of naming himself, so he is asked for a player ID
    // instead.
    if (IsReferee(ent) && !arg2[0])
    {
        G_refPrintf(ent, "Use the ^3players^7 command to find a valid player ID.");
        return -1;
    }
    // Clients occupy the first entities in slot order, so the distance from g_entities is the
    // client number: the sixth entity gives 5.
    if (PlayerCaller(ent) && !arg2[0])
        return (int)(ent - g_entities);
    if (UsageRequest(ent, arg2))
    {
        G_voteUsage(ent, arg, dwVoteIndex, fRefereeCmd, ktrue);
        return -1;
    }
    return VoteTarget(ent, arg2);
}

static int G_Referee_v(gentity_t* ent, unsigned dwVoteIndex, char* arg, char* arg2,
                       kboolean fRefereeCmd)
{
    if (!arg)
    {
        int pid = VoteValueNumber();
        gclient_t* cl = &level.clients[pid];
        // The player may leave between the call and the result, and the slot's data must not be
        // marked as referee then.
        if (cl->pers.connected != CON_CONNECTED)
        {
            trap_SendServerCommand(-1, "print \"Player left before becoming referee\n\"");
            return 0;
        }
        cl->sess.referee = 1;
        // Lets the new referee spectate both teams; G_Unreferee_v clears it together with the
        // referee level, and the two fields should stay in step.
        cl->sess.spec_invite = TEAM_AXIS | TEAM_ALLIES;
        trap_SendServerCommand(-1, va("cp \"%s^7 is now a referee\n\"", cl->pers.netname));
        ClientUserinfoChanged(pid);
        return 0;
    }
    // Spelled out instead of using VoteDenied because ordinary callers face a second condition as
    // well, which referees and \ref commands skip.
    if (PlayerCaller(ent) && !IsReferee(ent) && !fRefereeCmd)
    {
        if (!vote_allow_referee.integer)
        {
            G_voteDisableMessage(ent, arg);
            return -1;
        }
        // At least three playing clients are needed, so two players cannot elect a referee between
        // them.
        if (level.numPlayingClients <= 2)
        {
            G_refPrintf(ent, "Sorry, not enough clients in the game to vote for a referee");
            return -1;
        }
    }
    int pid = RefereeTarget(ent, dwVoteIndex, arg, arg2, fRefereeCmd);
    if (pid < 0)
        return -1;
    gclient_t* cl = &level.clients[pid];
    if (cl->sess.referee)
    {
        G_refPrintf(ent, "[lof]%s [lon]is already a referee!", cl->pers.netname);
        return -1;
    }
    SetVoteValue(va("%d", pid));
    Com_sprintf(arg2, 256, "%s", cl->pers.netname);
    return 0;
}

static int G_Unreferee_v(gentity_t* ent, unsigned dwVoteIndex, char* arg, char* arg2,
                         kboolean fRefereeCmd)
{
    if (!arg)
    {
        int pid = VoteValueNumber();
        gclient_t* cl = &level.clients[pid];
        cl->sess.referee = 0;
        cl->sess.spec_invite = 0;
        trap_SendServerCommand(-1, va("cp \"%s^7\nis no longer a referee\n\"", cl->pers.netname));
        ClientUserinfoChanged(pid);
        return 0;
    }
    if (VoteDenied(ent, fRefereeCmd, &vote_allow_referee))
    {
        G_voteDisableMessage(ent, arg);
        return -1;
    }
    int pid = RefereeTarget(ent, dwVoteIndex, arg, arg2, fRefereeCmd);
    if (pid < 0)
        return -1;
    gclient_t* cl = &level.clients[pid];
    // Level 2 is out of reach of this vote; only the level 1 that G_Referee_v hands out can be
    // withdrawn.
    if (cl->sess.referee == 2)
    {
        G_refPrintf(ent, "[lof]%s's [lon]status cannot be removed", cl->pers.netname);
        return -1;
    }
    if (!cl->sess.referee)
    {
        G_refPrintf(ent, "[lof]%s [lon]isn't a referee!", cl->pers.netname);
        return -1;
    }
    if (cl->pers.localClient)
    {
        G_refPrintf(ent, "[lof]%s's [lon]is the Server Host", cl->pers.netname);
        return -1;
    }
    SetVoteValue(va("%d", pid));
    Com_sprintf(arg2, 256, "%s", cl->pers.netname);
    return 0;
}

int G_StartMatch_v(gentity_t* ent, unsigned dwVoteIndex, char* arg, char* arg2,
                   kboolean fRefereeCmd)
{
    if (!arg)
    {
        G_refAllReady_cmd(nullptr);
        return 0;
    }
    if (CallerArgumentCountAtLeast(ent, 3) && !K_stricmp(arg2, "?"))
    {
        G_voteUsage(ent, arg, dwVoteIndex, fRefereeCmd, kfalse);
        return -1;
    }
    int gs = g_gamestate.integer;
    // The game state is read when the vote is called. A match in play or intermission, or a
    // countdown under way, leaves nothing to start.
    if (gs == GS_PLAYING || gs == GS_INTERMISSION)
    {
        G_refPrintf(ent, "^3Match is already in progress!");
        return -1;
    }
    if (gs == GS_WARMUP_COUNTDOWN)
    {
        G_refPrintf(ent, "^3Countdown already started!");
        return -1;
    }
    // Uses the server's own minimum, so lowering match_minplayers also lowers the bar for this
    // vote.
    if (level.numPlayingClients < match_minplayers.integer)
    {
        G_refPrintf(ent, "^3Not enough players to start match!");
        return -1;
    }
    return 0;
}

static int G_SwapTeams_v(gentity_t* ent, unsigned dwVoteIndex, char* arg, char* arg2,
                         kboolean fRefereeCmd)
{
    (void)arg2;
    if (!arg)
    {
        Svcmd_SwapTeams_f();
        return 0;
    }
    // Any extra word gives the usage text, and it comes before the toggle check, so usage can be
    // read even while the vote is disabled.
    if (CallerArgumentCountAtLeast(ent, 3))
    {
        G_voteUsage(ent, arg, dwVoteIndex, fRefereeCmd, kfalse);
        return -1;
    }
    if (VoteDenied(ent, fRefereeCmd, &vote_allow_swapteams))
    {
        G_voteDisableMessage(ent, arg);
        return -1;
    }
    return 0;
}

static int G_Timelimit_v(gentity_t* ent, unsigned dwVoteIndex, char* arg, char* arg2,
                         kboolean fRefereeCmd)
{
    if (!arg)
    {
        const char* minutes = level.voteInfo.vote_value;
        // Checked once more because the text is put into a console line below; anything but a
        // number ends here without effect.
        if (!IsDecimalNumber(minutes))
            return 0;
        trap_SendServerCommand(-1, va("print \"^3%s set to: ^5%s\n\"",
                                      aVoteInfo[VOTE_TIMELIMIT].pszVoteMessage, minutes));
        // The vote message doubles as the cvar name, console names being case-insensitive: a value
        // of 7.5 sends "Timelimit 7.5".
        trap_SendConsoleCommand(EXEC_APPEND,
                                va("%s %s\n", aVoteInfo[VOTE_TIMELIMIT].pszVoteMessage, minutes));
        return 0;
    }
    if (VoteDenied(ent, fRefereeCmd, &vote_allow_timelimit))
    {
        G_voteDisableMessage(ent, arg);
        G_voteCurrentSetting(ent, arg, g_timelimit.string);
        return -1;
    }
    // minutes may have a fraction, as the time limit itself
    if (UsageRequest(ent, arg2) || !IsDecimalNumber(arg2))
    {
        G_voteUsage(ent, arg, dwVoteIndex, fRefereeCmd, ktrue);
        G_voteCurrentSetting(ent, arg, g_timelimit.string);
        return -1;
    }
    // The number check accepts a sign, so "-1" gets this clearer reply instead of the usage text.
    // Zero is allowed.
    if (atof(arg2) < 0)
    {
        G_refPrintf(ent, "Sorry, can't specify a timelimit < 0!");
        return -1;
    }
    // Stored as typed, so "7.5" keeps its fraction until execution.
    SetVoteValue(arg2);
    return 0;
}

static void WarmupTypes(gentity_t* ent)
{
    G_refPrintf(ent, "\nAvailable Warmup Damage types:\n------------------------------");
    for (int i = 0; i < 3; i++)
        G_refPrintf(ent, "  %d ^3(%s)", i, warmupType[i]);
    G_refPrintf(ent, "\n");
}

static int G_Warmupfire_v(gentity_t* ent, unsigned dwVoteIndex, char* arg, char* arg2,
                          kboolean fRefereeCmd)
{
    if (!arg)
    {
        int value = VoteValueNumber();
        // Guards the warmupType lookup below, which has three entries.
        if (value < 0 || value > 2)
            return 0;
        trap_SendServerCommand(-1,
                               va("print \"^3Warmup Damage set to: ^5%s\n\"", warmupType[value]));
        trap_SendConsoleCommand(EXEC_APPEND, va("match_warmupDamage %d\n", value));
        return 0;
    }
    // The cvar can hold any number, so it is clamped before indexing warmupType: -1 becomes 0 and
    // 5 becomes 2.
    int current = match_warmupDamage.integer < 0   ? 0
                  : match_warmupDamage.integer > 2 ? 2
                                                   : match_warmupDamage.integer;
    const char* setting = va("%d (%s)", current, warmupType[current]);
    if (VoteDenied(ent, fRefereeCmd, &vote_allow_warmupdamage))
    {
        G_voteDisableMessage(ent, arg);
        WarmupTypes(ent);
        G_voteCurrentSetting(ent, arg, setting);
        return -1;
    }
    if (UsageRequest(ent, arg2))
    {
        G_voteUsage(ent, arg, dwVoteIndex, fRefereeCmd, ktrue);
        WarmupTypes(ent);
        G_voteCurrentSetting(ent, arg, setting);
        return -1;
    }
    int value = -1;
    // An empty argument from a caller who is not a player gets past the usage check and is refused
    // here, as it is no number.
    if (!ParseNumber(arg2, &value) || value < 0 || value > 2)
    {
        // name what was given: a word read as a number would show a valid type
        G_refPrintf(ent, "\n^3Invalid Warmup Damage type: ^7%s", arg2);
        WarmupTypes(ent);
        return -1;
    }
    if (value == current)
    {
        G_refPrintf(ent, "\n^3Warmup Damage^5 is already set to %s!", warmupType[value]);
        return -1;
    }
    // For "1" vote_value becomes "1", which execution sends to match_warmupDamage, and arg2
    // becomes "Enemies Only" for display.
    SetVoteValue(va("%d", value));
    Com_sprintf(arg2, 256, "%s", warmupType[value]);
    return 0;
}
