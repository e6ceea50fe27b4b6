// Statistics commands of the server: the player's counters ("WeaponStats"), weapon and
// skill texts ("ws", "wws", "gstats"), accuracy lists ("astats", "bstats", "wbstats"),
// the command map's accuracy ("rws") and the scoreboard text of a dump ("sc").
#include <climits>
#include <cstdlib>
#include <cstring>

#include "bg_items.h"
#include "bg_shared_misc.h"
#include "cg_hud.h"
#include "cg_players.h"
#include "cg_statcmds.h"
#include "cg_syscalls.h"

// Turns the numeric arguments of a server command into statistics text or stored counters. Most
// handlers walk the arguments from 1 with an argReader_t, so the order of the reads is the message
// format, and a skipped or extra read shifts everything after it. The report parsers print through
// a statsPrinter_t, which lets one parser serve console, window and dump file, while the others
// fill cgStats for later drawing. A dump spans several commands: CG_WeaponStatsReply starts it
// while cgs.dumpStatsTime lies ahead, CG_dumpStats opens the file, and CG_scores_cmd appends the
// scoreboard and closes it. An open dump is marked by a nonzero cgs.dumpStatsFile.
cg_statsState_t cgStats;

namespace
{
const int kCampaignGametype = 4;
const char* const kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
// Stands in for the accuracy column when nothing was fired. It is as wide as the visible part of
// "%5.1f %4d/%-4d ", 5+1+4+1+4+1 = 16 characters, so the columns after it stay aligned.
const char* const kNoAccuracy = "                ";

// reads integer arguments in order; missing ones read as 0
struct argReader_t
{
    // Index of the next argument to read. Users start it at 1, since argument 0 is the command's
    // own name.
    int next;
    int take() { return std::atoi(CG_Argv(next++)); }
    // a row numbered from 1, as a 0-based index; -1 ends the list
    int takeRow()
    {
        // Argument "3" gives row 2. An argument of "0" and a missing one both give -1, so a list
        // ends with or without an explicit terminator.
        int number = take();
        return number >= 1 ? number - 1 : -1;
    }
};

float accuracy(int hits, int attempts)
{
    // 3 hits of 8 attempts give 37.5. Zero attempts give 0 rather than a division by zero.
    return attempts > 0 ? (float)hits * 100.0f / (float)attempts : 0.0f;
}

bool validClient(int client)
{
    return client >= 0 && client < MAX_CLIENTS;
}

// the client's name without control characters, cut to length characters
const char* clientName(int client, int length)
{
    // Shared by all calls, so a result lasts only until the next call; callers that keep it copy
    // it first. An invalid client number leaves it empty.
    static char name[1024];
    name[0] = 0;
    if (validClient(client))
        K_StripControlChars(cgs.clientinfo[client].name, name,
                            length + 1 < (int)sizeof(name) ? length + 1 : (int)sizeof(name));
    return name;
}

// a statistics slot's name: that of the gear's weapon counted in it, as the weapon's media
// names it, else the slot's own
const char* weaponName(int row)
{
    if (row < 0 || row >= WS_MAX)
        return "UNKNOWN";
    const int weapon = BG_GearWeaponForWeapStat(row);
    // A weapon number of 0 means that no gear weapon is counted in this slot, and the table name
    // is used.
    if (weapon)
    {
        static char name[32];
        K_strncpyz(name, CG_WeaponDeployShortName(weapon), sizeof(name));
        K_CleanStr(name);
        // A name that is empty after cleaning falls through to the slot's own name, so the column
        // is not left blank.
        if (name[0])
            return name;
    }
    return aWeaponInfo[row].pszName;
}

// a firearm of the gear shows its head shots; other slots as their table says
bool hasHeadShots(int row)
{
    // The row is not range-checked here, unlike in weaponName, so callers must pass 0 to WS_MAX -
    // 1. An unparsed weapon definition is passed over in favour of the table.
    const int weapon = BG_GearWeaponForWeapStat(row);
    if (weapon && weaponDef[weapon].parsed)
        return weaponDef[weapon].weaponCategory > 0;
    return aWeaponInfo[row].fHasHeadShots != kfalse;
}

const char* rankName(int client)
{
    if (!validClient(client))
        return "";
    const clientInfo_t& ci = cgs.clientinfo[client];
    if (ci.rank < 0 || ci.rank >= NUM_RANKS)
        return "";
    // Any team other than the axis gets the allied rank names.
    return ci.team == TEAM_AXIS ? rankNames_Axis[ci.rank] : rankNames_Allies[ci.rank];
}

int skillLevelOf(int client, int skill)
{
    // Only the client is checked; the skill must be below SK_NUM_SKILLS, as the callers' loops
    // ensure.
    return validClient(client) ? cgs.clientinfo[client].skill[skill] : 0;
}

int medalsOf(int client, int skill)
{
    return validClient(client) ? cgs.clientinfo[client].medals[skill] : 0;
}

// "%d (%d/%d)" up to level 3, "%d (%d)" above
const char* skillLevelText(int level, int points)
{
    // The second number is the threshold of the next level, so level 3 reads skillLevels[4].
    // Higher levels have no next threshold to show. The result lies in va's shared storage and
    // should be copied before it is kept.
    if (level >= 0 && level <= 3)
        return va("%d (%d/%d)", level, points, skillLevels[level + 1]);
    return va("%d (%d)", level, points);
}

struct weaponLine_t
{
    // One weapon's figures. The row comes from the mask or loop of the caller; the other five are
    // read from the arguments.
    int row, hits, attempts, kills, deaths, headshots;
};

weaponLine_t readWeaponLine(argReader_t& args, int row)
{
    weaponLine_t w;
    w.row = row;
    // Each value is read in its own statement because the arguments are positional. Reads placed
    // together in one function call would have no guaranteed order.
    w.hits = args.take();
    w.attempts = args.take();
    w.kills = args.take();
    w.deaths = args.take();
    w.headshots = args.take();
    return w;
}

bool lineHasStats(const weaponLine_t& w)
{
    // Head shots alone do not count as statistics.
    return w.hits > 0 || w.attempts > 0 || w.kills > 0 || w.deaths > 0;
}

// reads the skill mask and points; stores the points; returns the XP
int readSkills(argReader_t& args, int client, int* mask, int points[SK_NUM_SKILLS])
{
    *mask = args.take();
    long long xp = 0; // summed wide: the server's points may be near the ends of an int
    for (int i = 0; i < SK_NUM_SKILLS; i++)
    {
        // Skills outside the mask have no argument in the message. With mask 5, bits 0 and 2 are
        // set, so two values follow and points[1] stays 0.
        points[i] = 0;
        if (!(*mask & (1 << i)))
            continue;
        points[i] = args.take();
        // An invalid client's points are still read and summed, which keeps the reader in step;
        // only the storing is skipped. Stored points of skills outside the mask are left as they
        // were.
        if (validClient(client))
            cgs.clientinfo[client].skillpoints[i] = points[i];
        xp += points[i];
    }
    return VKR_HoldToInt(xp);
}

void printWeaponLine(statsPrinter_t print, bool window, const weaponLine_t& w)
{
    const char* acc =
        (w.hits > 0 || w.attempts > 0)
            ? va("^7%5.1f ^5%4d/%-4d ", accuracy(w.hits, w.attempts), w.hits, w.attempts)
            : kNoAccuracy;
    char accText[64];
    // Copied out of va's shared storage before weaponName and the later formatting run.
    K_strncpyz(accText, acc, sizeof(accText));
    char headshots[32] = "";
    // Slots without head shots leave the column empty instead of showing 0. The window uses
    // narrower number columns than the console and file.
    if (hasHeadShots(w.row))
        Com_sprintf(headshots, sizeof(headshots), window ? " ^3%2d" : " ^3%9d", w.headshots);
    char line[CG_STAT_LINE];
    Com_sprintf(line, sizeof(line),
                window ? "^3%-9s: %s^2%3d ^1%3d%s\n" : "^3%-9s: %s^2%5d ^1%6d%s\n",
                weaponName(w.row), accText, w.kills, w.deaths, headshots);
    print(line);
}

void printSkills(statsPrinter_t print, bool window, int client, int mask,
                 const int points[SK_NUM_SKILLS])
{
    const bool campaign = cgs.gametype == kCampaignGametype;
    if (window)
        print("\n\n\n");
    print(va("Skills         Level/Points%s\n", campaign ? "  Medals" : ""));
    print(window ? "\n" : va("---------------------------%s\n", campaign ? "--------" : ""));
    // A mask of 0 means no skill values were sent, so a notice replaces the table after its
    // heading.
    if (!mask)
    {
        print("^3No skills acquired!\n");
        return;
    }
    for (int i = 0; i < SK_NUM_SKILLS; i++)
    {
        if (!(mask & (1 << i)))
            continue;
        char level[64];
        // The level text comes from va and is copied here because the line below formats with va
        // again.
        K_strncpyz(level, skillLevelText(skillLevelOf(client, i), points[i]), sizeof(level));
        if (campaign)
            print(va("%-14s ^3%-12s  ^2%6d\n", skillNames[i], level, medalsOf(client, i)));
        else
            print(va("%-14s ^3%-12s\n", skillNames[i], level));
    }
}

void closeDumpFile()
{
    if (cgs.dumpStatsFile)
        trap_FS_FCloseFile(cgs.dumpStatsFile);
    // Zero is the "no dump open" mark that the printing and dump functions test, so it must be
    // reset together with the close.
    cgs.dumpStatsFile = 0;
}
} // namespace

void CG_printConsoleString(const char* text)
{
    // The text is passed as an argument to "%s", so a percent sign in a player's name is not taken
    // as a format.
    CG_Printf("[skipnotify]%s", text);
}

void CG_printFile(const char* text)
{
    CG_Printf("%s", text);
    // The text has already gone to the console, so a dump without an open file still shows its
    // report.
    if (!cgs.dumpStatsFile)
        return;
    char clean[1024];
    // The file gets the cleaned text, and the returned length decides how many bytes are written.
    const int len = BG_cleanName(text, clean, sizeof(clean), ktrue);
    trap_FS_Write(clean, len, cgs.dumpStatsFile);
}

void CG_ParsePlayerStats(void)
{
    playerStats_t& ps = cgStats.playerStats;
    argReader_t args = {1};
    for (int weapon = 0; weapon < 64; weapon++)
    {
        // Weapon numbers without statistics have no arguments in the message. Client and server
        // must therefore agree on which weapons BG_ValidStatWeapon accepts, or every later counter
        // shifts.
        if (!BG_ValidStatWeapon(weapon))
            continue;
        ps.weaponStats[weapon].kills = args.take();
        ps.weaponStats[weapon].killedby = args.take();
        ps.weaponStats[weapon].teamkills = args.take();
    }
    ps.suicides = args.take();
    for (int& region : ps.hitRegions)
        region = args.take();
    const int count = args.take();
    cgStats.numOIDtriggers = count;
    for (int k = 0; k < count && k < CG_TEAM_OBJECTIVES; k++)
    {
        // Each objective sends a pair, the player's own counter and then the team's. Both are read
        // before either is stored, so a dropped counter does not disturb the next pair.
        const int own = args.take();
        const int team = args.take();
        // the player's record holds eight counters; further ones are read and dropped
        if (k < CG_OBJECTIVE_STATS)
            ps.objectiveStats[k] = own;
        cgStats.teamobjectiveStats[k] = team;
    }
}

void CG_parseWeaponStats_cmd(statsPrinter_t print)
{
    // The layout follows from which printer was passed: CG_printWindow selects the compact window
    // form, and every other printer gets the wide form.
    const bool window = print == CG_printWindow;
    argReader_t args = {1};
    const int client = args.take();
    const int rounds = args.take();
    const int mask = args.take();
    print(va("^7Overall stats for: ^3%s ^7(^2%d^7 Round%s)\n\n", clientName(client, 1023), rounds,
             rounds != 1 ? "s" : ""));
    if (window)
        print("Weapon     Acrcy Hits/Atts Kll Dth HS\n\n");
    else
        print("Weapon     Acrcy Hits/Atts Kills Deaths Headshots\n"
              "-------------------------------------------------\n");
    bool hasStats = false;
    if (!mask)
        print(window ? "^3No weapon info available.\n\n\n\n" : "^3No weapon info available.\n");
    // One bit of the mask stands for one row of five values. With mask 5, arguments 4 to 8 belong
    // to row 0, 9 to 13 to row 2, 14 to 16 to the damage figures, and 17 is the skill mask. With
    // mask 0 the damage figures start at argument 4.
    for (int row = 0; row < WS_MAX && mask; row++)
    {
        if (!(mask & (1 << row)))
            continue;
        const weaponLine_t w = readWeaponLine(args, row);
        hasStats = hasStats || lineHasStats(w);
        printWeaponLine(print, window, w);
    }
    // the server sends the damage figures whatever the weapon mask; shown with weapon numbers
    const int given = args.take();
    const int received = args.take();
    const int team = args.take();
    if (mask)
    {
        if (hasStats)
        {
            if (window)
            {
                print("\n\n");
                print(va("Damage: Given %d | Received %d | Team %d\n", given, received, team));
                print("\n\n\n");
            }
            else
            {
                print(va("\n^3Damage Given: ^7%-6d  ^3Team Damage: ^7%d\n", given, team));
                print(va("^3Damage Recvd: ^7%d\n", received));
            }
        }
        else if (window)
            print("\n\n\n");
    }
    int skillMask = 0;
    int points[SK_NUM_SKILLS];
    // Runs before the rank line because that line needs the XP sum, and before printSkills, which
    // needs the mask and points it fills.
    const int xp = readSkills(args, client, &skillMask, points);
    print(va("\n^2Rank: ^7%s (%d XP)\n", rankName(client), xp));
    printSkills(print, window, client, skillMask, points);
}

void CG_wstatsParse_cmd(void)
{
    if (!cgWindows.showStats)
        return;
    cg_window_t* w = cgWindows.statsWindow;
    // A remembered window is reused only while it is in use and still carries id 1; otherwise a
    // new one is created.
    if (!w || w->id != 1 || !w->inuse)
        w = CG_createStatsWindow();
    else if (w->state == CGW_CLOSING)
    {
        // An update that arrives while the window is closing turns it round and restarts its
        // timing from now.
        w->state = CGW_OPENING;
        w->time = trap_Milliseconds();
    }
    if (!w)
    {
        // Without a window the display is switched off, so later updates return at the top until
        // it is requested again.
        cgWindows.showStats = kfalse;
        return;
    }
    w->effects |= CGW_FIT_TEXT;
    // Old lines are removed before the new report is printed, so each update replaces the text
    // instead of adding to it.
    CG_removeStrings(w);
    w->lineCount = 0;
    // The printer takes only text and no window, so the target is made current before parsing
    // starts.
    cgWindows.windowCurrent = w;
    CG_parseWeaponStats_cmd(CG_printWindow);
}

void CG_parseWeaponStatsGS_cmd(void)
{
    // Reads the same argument layout as CG_parseWeaponStats_cmd but stores uncoloured lines
    // instead of printing them.
    gameStats_t& gs = cgStats.gamestats;
    argReader_t args = {1};
    gs.nClientID = args.take();
    gs.nRounds = args.take();
    const int mask = args.take();
    // The counters are both line counts and next free indexes, so they restart at 0 for each
    // message. Older strings beyond the counts remain in the arrays and are not part of the new
    // result.
    gs.cWeapons = 0;
    gs.cSkills = 0;
    gs.fHasStats = kfalse;
    for (int row = 0; row < WS_MAX && mask; row++)
    {
        if (!(mask & (1 << row)))
            continue;
        const weaponLine_t w = readWeaponLine(args, row);
        gs.fHasStats = (gs.fHasStats || lineHasStats(w)) ? ktrue : kfalse;
        char acc[64];
        if (w.hits > 0 || w.attempts > 0)
            Com_sprintf(acc, sizeof(acc), "%5.1f %4d/%-4d ", accuracy(w.hits, w.attempts), w.hits,
                        w.attempts);
        else
            K_strncpyz(acc, kNoAccuracy, sizeof(acc));
        char headshots[32] = "";
        if (hasHeadShots(row))
            Com_sprintf(headshots, sizeof(headshots), " %9d", w.headshots);
        Com_sprintf(gs.strWS[gs.cWeapons++], CG_STAT_LINE, "%-12s  %s%5d %6d%s", weaponName(row),
                    acc, w.kills, w.deaths, headshots);
    }
    // the damage figures follow the weapon lines whatever the mask
    const int given = args.take();
    const int received = args.take();
    const int team = args.take();
    // The damage lines are rewritten only when some weapon has statistics. Otherwise strExtra
    // keeps its former text, and fHasStats tells whether it belongs to this message.
    if (gs.fHasStats)
    {
        Com_sprintf(gs.strExtra[0], CG_STAT_LINE, "Damage Given: %-6d  Team Damage: %d", given,
                    team);
        Com_sprintf(gs.strExtra[1], CG_STAT_LINE, "Damage Recvd: %d", received);
    }
    int skillMask = 0;
    int points[SK_NUM_SKILLS];
    const int xp = readSkills(args, gs.nClientID, &skillMask, points);
    Com_sprintf(gs.strRank, CG_STAT_LINE, "%-13s %d", rankName(gs.nClientID), xp);
    const bool campaign = cgs.gametype == kCampaignGametype;
    for (int i = 0; i < SK_NUM_SKILLS; i++)
    {
        if (!(skillMask & (1 << i)))
            continue;
        const int level = skillLevelOf(gs.nClientID, i);
        char levelText[64];
        // Levels 0 to 3 show points against the next threshold; other levels show the points
        // alone.
        if (level >= 0 && level <= 3)
            Com_sprintf(levelText, sizeof(levelText), "%4d/%-4d", points[i],
                        skillLevels[level + 1]);
        else
            Com_sprintf(levelText, sizeof(levelText), "%d", points[i]);
        if (campaign)
            Com_sprintf(gs.strSkillz[gs.cSkills++], CG_STAT_LINE, "%-15s %3d %s %12d",
                        skillNames[i], level, levelText, medalsOf(gs.nClientID, i));
        else
            Com_sprintf(gs.strSkillz[gs.cSkills++], CG_STAT_LINE, "%-15s %3d %s", skillNames[i],
                        level, levelText);
    }
}

void CG_parseTopShotsStats_cmd(kboolean doTop, statsPrinter_t print)
{
    argReader_t args = {1};
    const int count = args.take();
    // This row is already 0-based and is read with take, unlike the 1-based rows of the two list
    // commands below. A number out of range prints as "UNKNOWN".
    const int row = args.take();
    const int best = args.take();
    print(va("Weapon accuracies for: ^3%s\n", weaponName(row)));
    print("\n^3  Acc Hits/Atts Kills Deaths\n");
    print("----------------------------------------------------------\n");
    if (count <= 0)
    {
        print("NO QUALIFYING WEAPON INFO AVAILABLE.\n");
        return;
    }
    for (int i = 0; i < count && i < MAX_CLIENTS; i++)
    {
        const int client = args.take();
        const int hits = args.take();
        const int attempts = args.take();
        const int kills = args.take();
        const int deaths = args.take();
        const float acc = accuracy(hits, attempts);
        // The limit is a whole number while the accuracy has a fraction. With a limit of 20 in the
        // bottom list, 20.6 is still highlighted because it lies under 20.999. In the top list
        // 20.6 passes as at least 20.
        const bool highlight = doTop ? acc >= (float)best : (float)best + 0.999f >= acc;
        const char* colour = highlight ? "^3" : "^7";
        char name[64];
        K_strncpyz(name, clientName(client, 30), sizeof(name));
        print(va("%s%5.1f ^5%4d/%-4d ^2%5d ^1%6d %s%s\n", colour, acc, hits, attempts, kills,
                 deaths, colour, name));
    }
}

void CG_parseBestShotsStats_cmd(kboolean doTop, statsPrinter_t print)
{
    argReader_t args = {1};
    // The list has no count: each entry starts with its 1-based weapon row, and a 0 or the end of
    // the arguments closes it.
    int row = args.takeRow();
    if (row < 0)
    {
        print(va("^3No qualifying %sshot info available.\n", doTop ? "top" : "bottom"));
        return;
    }
    print(va("^2%s Match Accuracies:\n", doTop ? "BEST" : "WORST"));
    print("\n^3WP   Acrcy Hits/Atts Kills Deaths\n");
    print("-------------------------------------------------------------\n");
    // The guard bounds the number of printed entries, however long the list is.
    for (int guard = 0; row >= 0 && guard < WS_MAX * 4; guard++)
    {
        const int client = args.take();
        const int hits = args.take();
        const int attempts = args.take();
        const int kills = args.take();
        const int deaths = args.take();
        // A row past the table is still printed, with "UNK" as its code, so its remaining values
        // are consumed and the list stays in step.
        const char* code = row < WS_MAX ? aWeaponInfo[row].pszCode : "UNK";
        char name[64];
        K_strncpyz(name, clientName(client, 30), sizeof(name));
        print(va("^3%s ^7%5.1f ^5%4d/%-4d ^2%5d ^1%6d ^7%s\n", code, accuracy(hits, attempts), hits,
                 attempts, kills, deaths, name));
        row = args.takeRow();
    }
}

void CG_topshotsParse_cmd(void)
{
    topshotStats_t& ts = cgStats.topshots;
    // Cleared before reading, so an empty list leaves no lines from the previous one.
    ts.cWeapons = 0;
    argReader_t args = {1};
    int row = args.takeRow();
    for (int guard = 0; row >= 0 && guard < WS_MAX * 4; guard++)
    {
        const int client = args.take();
        const int hits = args.take();
        const int attempts = args.take();
        const int kills = args.take();
        // Not shown, but it must be consumed, or the next row number would be read from it.
        args.take(); // deaths
        // Entries beyond the storage are read to the end and dropped.
        if (ts.cWeapons < CG_TOPSHOT_LINES)
        {
            char name[32];
            K_strncpyz(name, clientName(client, 16), sizeof(name));
            Com_sprintf(ts.strWS[ts.cWeapons++], CG_STAT_LINE, "%-12s %5.1f %4d/%-4d %5d  %s",
                        weaponName(row), accuracy(hits, attempts), hits, attempts, kills, name);
        }
        row = args.takeRow();
    }
}

void CG_ParseWeaponStats(void)
{
    // Shots come first here and hits second, the reverse of the weapon lines above.
    cgStats.ccWeaponShots = std::atoi(CG_Argv(1));
    cgStats.ccWeaponHits = std::atoi(CG_Argv(2));
}

void CG_dumpStats(void)
{
    // Remembers whether this call begins a new dump. Only then are a new file name made and the
    // scoreboard requested; a repeated reply closes the file and appends to the same one.
    const bool wasClosed = !cgs.dumpStatsFile;
    if (wasClosed)
    {
        ktime_t t;
        trap_RealTime(&t);
        // The year field counts from 1900 and the month field from 0, hence the added values.
        Com_sprintf(cgStats.dumpStatsFileName, sizeof(cgStats.dumpStatsFileName),
                    "stats/%d.%02d.%02d/%02d%02d%02d.txt", 1900 + t.tm_year, 1 + t.tm_mon,
                    t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
    }
    else
        closeDumpFile();
    fileHandle_t f = 0;
    trap_FS_FOpenFile(cgStats.dumpStatsFileName, &f, FS_APPEND);
    // Set before the first CG_printFile call, which writes to the file only through this handle.
    cgs.dumpStatsFile = f;
    char map[MAX_QPATH];
    K_StripControlChars(Info_ValueForKey(CG_ConfigString(0), "mapname"), map, sizeof(map));
    CG_printFile(va("^3>>> %s: ^2%s\n\n", CG_TranslateString("Map"), map));
    // Reads the arguments of the reply still being handled, so it depends on being called from
    // within that command.
    CG_parseWeaponStats_cmd(CG_printFile);
    if (!cgs.dumpStatsFile)
        CG_Printf("[cgnotify]\n^3>>> %s: %s\n\n", CG_TranslateString("Could not create logfile"),
                  cgStats.dumpStatsFileName);
    // The scoreboard goes into the same file: CG_scores_cmd appends its lines while the handle is
    // open.
    if (wasClosed)
        trap_SendClientCommand("scores");
}

void CG_WeaponStatsReply(void)
{
    // A dump time still ahead of the client's clock sends this reply to a file. Otherwise it goes
    // to the console and the expired time is cleared. CG_scores_cmd clears the time of a dump when
    // the scoreboard ends.
    if (cgs.dumpStatsTime > cg.time)
        CG_dumpStats();
    else
    {
        CG_parseWeaponStats_cmd(CG_printConsoleString);
        cgs.dumpStatsTime = 0;
    }
}

void CG_scores_cmd(void)
{
    // one line of the server's scoreboard as it is: its line breaks kept, no other control
    char text[1024];
    int n = 0;
    // Read as unsigned so that bytes from 0x80 up pass the test against 0x20; as negative values
    // they would be dropped. One byte is kept free for the terminator.
    for (const unsigned char* c = (const unsigned char*)CG_Argv(1); *c && n < (int)sizeof(text) - 1;
         c++)
        if ((*c >= 0x20 && *c != 0x7f) || *c == '\n')
            text[n++] = (char)*c;
    text[n] = '\0';
    CG_Printf("[skipnotify]%s", text);
    if (cgs.dumpStatsFile)
    {
        char clean[1024];
        const int len = BG_cleanName(text, clean, sizeof(clean), ktrue);
        trap_FS_Write(clean, len, cgs.dumpStatsFile);
    }
    // The count includes the command name, so a line with only its text has 2 and more lines are
    // expected. A further argument marks the last line and lets the dump be finished.
    if (trap_Argc() < 3)
        return;
    if (cgs.dumpStatsFile)
    {
        ktime_t t;
        trap_RealTime(&t);
        // A month outside 0 to 11 falls back to the first name instead of reading past the table.
        const char* stamp =
            va("\nStats recorded: %02d:%02d:%02d (%02d %s %d)\n\n\n", t.tm_hour, t.tm_min, t.tm_sec,
               t.tm_mday, kMonths[t.tm_mon >= 0 && t.tm_mon < 12 ? t.tm_mon : 0], 1900 + t.tm_year);
        trap_FS_Write(stamp, (int)std::strlen(stamp), cgs.dumpStatsFile);
        CG_Printf("[cgnotify]\n^3>>> Stats recorded to: ^7%s\n\n", cgStats.dumpStatsFileName);
        closeDumpFile();
    }
    // Ends the dump period, so the next weapon statistics reply goes to the console again.
    cgs.dumpStatsTime = 0;
}
