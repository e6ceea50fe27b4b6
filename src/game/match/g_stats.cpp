// Match statistics: counting damage, kills and weapon records per session,
// the statistics text of the "ws"/"wws"/"gstats" commands and its restore,
// the "sc" score table and the end-of-match output.
#include <cstdlib>
#include <cstring>

#include "g_cmds.h"
#include "g_combat.h"
#include "g_match.h"

// Counts damage, kills and weapon records in each client's session and turns them into text for
// players, the log and the score table. G_addStats and G_addStatsHeadShot fill the counters during
// play, after mapping the means of death to a record slot. G_createStats writes a session as
// numbers, with bit masks telling which slots follow, and G_parseStats reads them back in the same
// order, so the two must change together. At the end of a match G_matchInfoDump goes through the
// connected clients and sends either statistics or score tables. The first 22 slots are the ones
// written out.
#define WS_COUNTED     22
#define GT_STOPWATCH_3 3

// Links a means of death to its slot in aWeaponStats. Slot 22 lies beyond WS_COUNTED, so what is
// counted there never shows in the statistics text.
typedef struct
{
    int mod;
    int index;
} modWeaponStat_t;

// the tank gun's means (2, 3) are counted with the machine guns, where its shots are
static const modWeaponStat_t aWeapMOD[] = {
    {0, 22},  {1, 19},  {4, 9},   {5, 7},   {6, 0},   {7, 1},   {8, 2},   {9, 3},   {10, 4},
    {11, 5},  {12, 20}, {14, 1},  {15, 6},  {16, 6},  {17, 7},  {18, 9},  {19, 8},  {20, 9},
    {21, 22}, {58, 2},  {59, 1},  {60, 2},  {61, 1},  {22, 10}, {23, 10}, {24, 22}, {25, 22},
    {26, 11}, {27, 12}, {28, 14}, {29, 22}, {30, 13}, {31, 22}, {32, 22}, {33, 22}, {34, 22},
    {35, 22}, {36, 22}, {37, 22}, {38, 22}, {39, 22}, {40, 22}, {41, 20}, {42, 21}, {43, 17},
    {44, 17}, {45, 18}, {46, 16}, {47, 18}, {48, 15}, {62, 12}, {49, 19}, {50, 2},  {51, 20},
    {52, 22}, {53, 22}, {55, 21}, {56, 21}, {57, 10}, {63, 22}, {64, 22}, {2, 19},  {3, 19},
};

// Several means can share a slot: 2, 3, 1 and 49 all give 19. An unlisted one gives WS_MAX, which
// callers use as an index without a test, so aWeaponStats needs an entry there.
int G_weapStatIndex_MOD(int mod)
{
    for (const modWeaponStat_t& m : aWeapMOD)
        if (m.mod == mod)
            return m.index;
    return WS_MAX;
}

// ---- counting ----

static kboolean TargetCounts(const gentity_t* targ)
{
    // In game types 0 and 1 a dead target is refused here already, so the corpse branch of
    // G_addStats is reached only in the higher types. The client is read without a test, so the
    // caller must have checked it.
    if (g_gametype.integer <= 1)
        return targ->s.eFlags != 1 && targ->client->ps.pm_type != PM_DEAD ? ktrue : kfalse;
    return (targ->client->ps.pm_flags & 0x4000) ? kfalse : ktrue;
}

void G_addStats(gentity_t* targ, gentity_t* inflictor, gentity_t* attacker, int dmg, int mod)
{
    // The order of the tests matters: the target's client is known to exist before TargetCounts
    // reads it. Nothing is counted outside of play.
    if (g_gamestate.integer != GS_PLAYING || !targ || !targ->client || mod == MOD_SWITCHTEAM ||
        !TargetCounts(targ))
        return;
    // a weapon's shot or projectile is counted under its weapon, with the weapon statistics
    // (one hit a shot); other damage under its means of death
    const kboolean byWeapon = G_VKRWeaponStatsWeapon(inflictor, attacker, mod) ? ktrue : kfalse;
    int ws = G_weapStatIndex_MOD(mod);
    // Judged by the health left, so this function has to be called after the damage was taken off.
    kboolean died = targ->health <= 0 ? ktrue : kfalse;
    if (died && targ->client->ps.pm_type == PM_DEAD)
    {
        // a shot into a corpse is no attempt; a weapon's own attempts stand, as its weapon
        // statistics count them
        if (!byWeapon && mod < MOD_CROSS && attacker && attacker->client &&
            attacker->client->sess.aWeaponStats[ws].atts > 1)
            attacker->client->sess.aWeaponStats[ws].atts--;
        return;
    }
    // MOD_NUM_MODS is no real cause of damage here: it raises one session counter of the target
    // and skips all the damage and weapon counting.
    if (mod == MOD_NUM_MODS)
    {
        targ->client->sess.vkrSessionValues[3]++;
        return;
    }
    // Damage from oneself or from something that is not a client enters no damage total. If it
    // kills, it counts as a suicide, so a death caused by the world does too.
    if (targ == attacker || !attacker || !attacker->client || mod == MOD_SUICIDE)
    {
        if (died)
            targ->client->sess.suicides++;
        return;
    }
    // A telefrag is entered as 100 damage, whatever amount was passed in.
    if (mod == MOD_TELEFRAG)
        dmg = 100;
    clientSession_t* a = &attacker->client->sess;
    clientSession_t* t = &targ->client->sess;
    // Team damage is booked against the attacker alone: the target's damage_received and deaths
    // stay as they are, and no weapon record changes.
    if (g_gametype.integer >= 2 && OnSameTeam(targ, attacker))
    {
        a->team_damage += dmg;
        if (died)
            a->team_kills++;
        return;
    }
    // The syringe adds neither damage nor a kill to the totals, yet it goes on to the weapon
    // record below.
    if (mod != MOD_SYRINGE)
    {
        a->damage_given += dmg;
        t->damage_received += dmg;
        if (died)
        {
            a->kills++;
            t->deaths++;
        }
    }
    // Stops here so that a hit already kept with the weapon statistics is not counted a second
    // time under its means of death.
    if (byWeapon)
        return;
    if (dmg > 0)
        a->aWeaponStats[ws].hits++;
    if (died)
    {
        a->aWeaponStats[ws].kills++;
        t->aWeaponStats[ws].deaths++;
    }
}

void G_addStatsHeadShot(gentity_t* attacker, int mod)
{
    // a head shot is a bullet's: the shot's own is counted with the weapon statistics
    if (g_gamestate.integer != GS_PLAYING || !attacker || !attacker->client ||
        G_VKRWeaponStatsWeapon(attacker, attacker, mod))
        return;
    // The slot may be WS_MAX for an unlisted means, as in G_addStats.
    attacker->client->sess.aWeaponStats[G_weapStatIndex_MOD(mod)].headshots++;
}

// ---- the statistics text ----

const char* G_createStats(gentity_t* refEnt)
{
    if (!refEnt || !refEnt->client)
        return nullptr;
    const clientSession_t* s = &refEnt->client->sess;
    // Static, so the returned text holds until the next call; use or copy it before asking for
    // another player's.
    static char text[MAX_STRING_CHARS];
    unsigned mask = 0;
    // Bit i says that slot i follows in the text. Records in slots 0 and 3 give 1 + 8 = 9, and the
    // reader then expects two groups of five numbers.
    for (int i = 0; i < WS_COUNTED; i++)
        if (s->aWeaponStats[i].atts || s->aWeaponStats[i].hits || s->aWeaponStats[i].deaths)
            mask |= 1u << i;
    int n = Com_sprintf(text, sizeof(text), "%d %d %d", (int)(refEnt - g_entities), s->rounds,
                        (int)mask);
    for (int i = 0; i < WS_COUNTED; i++)
    {
        if (!(mask & (1u << i)))
            continue;
        const weapon_stat_t* w = &s->aWeaponStats[i];
        // Hits, attempts, kills, deaths, headshots: G_parseStats fills its fields in exactly this
        // order.
        n += Com_sprintf(text + n, (int)sizeof(text) - n, " %d %d %d %d %d", (int)w->hits,
                         (int)w->atts, (int)w->kills, (int)w->deaths, (int)w->headshots);
    }
    n += Com_sprintf(text + n, (int)sizeof(text) - n, " %d %d %d", s->damage_given,
                     s->damage_received, s->team_damage);
    // The same scheme for skills: points in skills 0 and 4 give 1 + 16 = 17, followed by two
    // values. Skills without points are left out.
    unsigned skills = 0;
    for (int i = 0; i < SK_NUM_SKILLS; i++)
        if (s->skillpoints[i] > 0)
            skills |= 1u << i;
    n += Com_sprintf(text + n, (int)sizeof(text) - n, " %d", (int)skills);
    for (int i = 0; i < SK_NUM_SKILLS; i++)
        if (skills & (1u << i))
            n += Com_sprintf(text + n, (int)sizeof(text) - n, " %d",
                             VKR_HoldFloatToInt(s->skillpoints[i]));
    return text;
}

// Clears the match counters but leaves the skill points alone. The weapon statistics are reset
// through their own call, as they are not part of aWeaponStats.
void G_deleteStats(int nClient)
{
    if (nClient < 0 || nClient >= MAX_CLIENTS || !level.clients)
        return;
    clientSession_t* s = &level.clients[nClient].sess;
    G_VKRWeaponStatsReset(nClient);
    s->damage_given = s->damage_received = s->deaths = s->game_points = s->kills = 0;
    s->rounds = s->suicides = s->team_damage = s->team_kills = 0;
    memset(s->aWeaponStats, 0, sizeof(s->aWeaponStats));
    // Leaves a text of just the client number. G_parseStats finds no space after it and returns
    // before changing anything.
    trap_Cvar_Set(va("wstats%i", nClient), va("%d", nClient));
}

// the next space-separated number; null when no space follows
static const char* NextValue(const char* p, int* value)
{
    // The result points at the number just read, so the next call moves on to the following one:
    // from the start of "5 2 9" two calls give 2 and then 9. When no space is left, *value keeps
    // what it had.
    p = strchr(p, ' ');
    if (!p)
        return nullptr;
    *value = atoi(++p);
    return p;
}

// Reads what G_createStats wrote: client number, rounds, mask, five numbers per set bit, then
// three damage totals. The skill part at the end of the text is not read, so skill points are not
// restored from it.
void G_parseStats(char* pszStatsInfo)
{
    if (!pszStatsInfo || !level.clients)
        return;
    int clientNum = atoi(pszStatsInfo);
    if (clientNum < 0 || clientNum >= MAX_CLIENTS)
        return;
    clientSession_t* s = &level.clients[clientNum].sess;
    const char* p = pszStatsInfo;
    int mask = 0;
    // The rounds are stored as soon as they are read, even if the mask after them is missing.
    if (!(p = NextValue(p, &s->rounds)) || !(p = NextValue(p, &mask)))
        return;
    for (int i = 0; i < WS_COUNTED; i++)
    {
        // A clear bit means the text has no numbers for this slot. Nothing may be read for it, or
        // all later values would land in the wrong fields.
        if (!(mask & (1 << i)))
            continue;
        // in the order written; a cut text keeps the values read before the cut
        weapon_stat_t* w = &s->aWeaponStats[i];
        unsigned* fields[5] = {&w->hits, &w->atts, &w->kills, &w->deaths, &w->headshots};
        for (unsigned* field : fields)
        {
            int v = 0;
            if (!(p = NextValue(p, &v)))
                return;
            *field = (unsigned)v;
        }
    }
    // Each value is stored before the next is looked for, so a text that ends early still restores
    // the totals it contains.
    if ((p = NextValue(p, &s->damage_given)) && (p = NextValue(p, &s->damage_received)))
        NextValue(p, &s->team_damage);
}

// ---- statistics commands ----

static void SendStats(gentity_t* ent, gentity_t* of, const char* word)
{
    // G_createStats returns null for an entity without a client, and then nothing is sent.
    const char* text = G_createStats(of);
    if (text)
        trap_SendServerCommand((int)(ent - g_entities), va("%s %s\n", word, text));
}

// nType picks the command word from the table, 0 to 2, so the limits in the first test protect
// that index. Bots are sent nothing.
void G_statsPrint(gentity_t* ent, int nType)
{
    static const char* const words[] = {"ws", "wws", "gstats"};
    if (!ent || !ent->client || nType < 0 || nType > 2 || (ent->r.svFlags & SVF_BOT))
        return;
    // the weapon statistics answer their own request form first
    if (nType == 1 && G_VKRWeaponStatsRequest(ent))
        return;
    char arg[MAX_TOKEN_CHARS];
    // Without an argument a player gets his own statistics, a following spectator those of the
    // player he follows, and any other spectator the usage hint.
    if (trap_Argc() < 2)
    {
        const gclient_t* cl = ent->client;
        if (cl->sess.sessionTeam != TEAM_SPECTATOR)
            SendStats(ent, ent, words[nType]);
        else if (cl->sess.spectatorState == SPECTATOR_FOLLOW && cl->sess.spectatorClient >= 0 &&
                 cl->sess.spectatorClient < level.maxclients)
            SendStats(ent, &g_entities[cl->sess.spectatorClient], words[nType]);
        else
            trap_SendServerCommand(
                (int)(ent - g_entities),
                "cpm \"Type ^3\\stats <player_id>^7 to see stats on an active player.\n\"");
        return;
    }
    trap_Argv(1, arg, sizeof(arg));
    // A negative number means that no client was matched, and the request ends here.
    int pid = ClientNumberFromString(ent, arg);
    if (pid >= 0)
        SendStats(ent, &g_entities[pid], words[nType]);
}

// ---- score table ----

static int Efficiency(int kills, int deaths)
{
    // Kills as a whole percentage of kills and deaths: 3 kills and 1 death give 300 / 4 = 75. With
    // neither, the result is 0 rather than a division by zero.
    int e = kills + deaths > 0 ? kills * 100 / (kills + deaths) : 0;
    // The kill count can make the quotient negative: -1 kills and 3 deaths give -50, which is
    // shown as 0.
    return e < 0 ? 0 : e;
}

typedef struct
{
    int kills, deaths, suicides, teamKills, points, given, received, teamDamage;
} scoreTotals_t;

// Picks the row to highlight: the viewer's own, or that of the player he is following as a
// spectator.
static kboolean ViewerFocus(const gentity_t* viewer, int clientNum)
{
    const gclient_t* v = viewer->client;
    if (viewer - g_entities == clientNum)
        return ktrue;
    return v->sess.sessionTeam == TEAM_SPECTATOR && v->sess.spectatorState == SPECTATOR_FOLLOW &&
                   v->sess.spectatorClient == clientNum
               ? ktrue
               : kfalse;
}

// one line of the table; only the last line carries the end marker
static void SendScore(int to, const char* text)
{
    trap_SendServerCommand(to, va("sc \"%s\"", text));
}

// Sends one team's part of the table to ent and returns the number of player rows, which the
// caller uses to tell whether there was anything to show.
static int ScoreRows(gentity_t* ent, team_t team)
{
    int to = (int)(ent - g_entities), rows = 0;
    scoreTotals_t sum = {};
    for (int i = 0; i < level.numConnectedClients; i++)
    {
        int n = level.sortedClients[i];
        const gclient_t* cl = &level.clients[n];
        if (cl->pers.connected != CON_CONNECTED || cl->sess.sessionTeam != team)
            continue;
        // The heading waits for the first matching player, so a team without players sends nothing
        // at all.
        if (!rows)
            SendScore(to, "\n^7TEAM   Player          Kll Dth Sui TK Eff  ^3AA^7 ^2DG    ^1DR   "
                          "^6TD  ^3Score\n^7------------------------------------------------------"
                          "---------------\n");
        char name[sizeof(cl->pers.netname)];
        // Cleaned in a copy, because K_CleanStr works in place and the player's real name must
        // keep its colours.
        K_strncpyz(name, cl->pers.netname, sizeof(name));
        K_CleanStr(name);
        // The cut at 15 characters keeps the columns aligned, since %-15s pads short names but
        // does not shorten long ones.
        name[15] = '\0';
        const char* colour = ViewerFocus(ent, n) ? "^3" : "^7";
        const clientSession_t* s = &cl->sess;
        // the class rating of the scoreboard: the class group's skill points
        int skill = BG_KorvClassToVKR(cl->ps.stats[5]);
        // The class number is turned into a skill first; if that yields no valid skill, the rating
        // is shown as 1 and skillpoints is not indexed.
        int points =
            skill >= 0 && skill < SK_NUM_SKILLS ? G_SkillFromPoints(s->skillpoints[skill]) : 1;
        SendScore(to,
                  va("%-10s %s%-15s^3%4d%4d%4d%3d%s%4d^3%4d^2%6d^1%6d^6%5d^3%7d\n", aTeams[team],
                     colour, name, s->kills, s->deaths, s->suicides, s->team_kills, colour,
                     Efficiency(s->kills, s->deaths), points, s->damage_given, s->damage_received,
                     s->team_damage, cl->ps.persistant[0]));
        sum.kills += s->kills;
        sum.deaths += s->deaths;
        sum.suicides += s->suicides;
        sum.teamKills += s->team_kills;
        sum.points += s->game_points;
        sum.given += s->damage_given;
        sum.received += s->damage_received;
        sum.teamDamage += s->team_damage;
        rows++;
    }
    if (rows)
        SendScore(to, va("^7---------------------------------------------------------------------"
                         "\n%-10s ^5%-15s%4d%4d%4d%3d^5%4d^3%4d^2%6d^1%6d^6%5d^3%7d\n",
                         aTeams[team], "Totals", sum.kills, sum.deaths, sum.suicides, sum.teamKills,
                         Efficiency(sum.kills, sum.deaths), sum.points - sum.kills, sum.given,
                         sum.received, sum.teamDamage, sum.points));
    return rows;
}

void G_printMatchInfo(gentity_t* ent)
{
    if (!ent || !ent->client)
        return;
    int rows = ScoreRows(ent, TEAM_AXIS) + ScoreRows(ent, TEAM_ALLIES);
    // Sent even if neither team had a row, so the table gets its end marker in every case; without
    // rows it also carries the notice.
    trap_SendServerCommand((int)(ent - g_entities),
                           va("sc \"%s\n\n\" 0", rows ? "" : "^3\nNo scores to report."));
}

// ---- end of match ----

static void SendAllStats(gentity_t* ent)
{
    // Covers all players who are not spectators, the receiver included, with one command for each.
    for (int i = 0; i < level.numConnectedClients; i++)
    {
        gentity_t* other = &g_entities[level.sortedClients[i]];
        if (other->client->sess.sessionTeam != TEAM_SPECTATOR)
            SendStats(ent, other, "ws");
    }
}

static void EndOfMatchStats(gentity_t* ent)
{
    const gclient_t* cl = ent->client;
    // Bit 1 of autoaction or a positive mvCount brings everyone's statistics. Otherwise bit 2 does
    // so for players and following spectators, who without it get their own or the followed
    // player's. A free spectator with neither bit 1 nor a view count gets nothing.
    if ((cl->pers.autoaction & 1) || cl->pers.mvCount > 0)
        SendAllStats(ent);
    else if (cl->sess.sessionTeam != TEAM_SPECTATOR)
    {
        if (cl->pers.autoaction & 2)
            SendAllStats(ent);
        else
            SendStats(ent, ent, "ws");
    }
    else if (cl->sess.spectatorState != SPECTATOR_FREE)
    {
        if (cl->pers.autoaction & 2)
            SendAllStats(ent);
        else if (cl->sess.spectatorClient >= 0 && cl->sess.spectatorClient < level.maxclients)
            SendStats(ent, &g_entities[cl->sess.spectatorClient], "ws");
    }
}

static void ClockLine(gentity_t* ent)
{
    int to = (int)(ent - g_entities);
    if (g_currentRound.integer == 1)
    {
        float limit = g_nextTimeLimit.value;
        // The fraction of a minute becomes seconds: 7.5 is shown as 7:30.
        int minutes = (int)limit;
        trap_SendServerCommand(to, va("print \">>> ^3Clock set to: %d:%02d\n\n\n\"", minutes,
                                      (int)((limit - minutes) * 60.0f)));
        return;
    }
    // Both times go through G_WrapTime, each with its own reference time, before G_WrapTimeSince
    // takes the difference. The result is in milliseconds, hence the 60000 for minutes.
    int played = G_WrapTimeSince(G_WrapTime(level.intermissiontime, level.timeCurrent),
                                 G_WrapTime(level.time, level.startTime));
    float elapsed = played / 60000.0f;
    float limit = g_timelimit.value;
    int lm = (int)limit, ls = (int)((limit - lm) * 60.0f);
    // Ending before the limit is taken as the objective having been reached: 450000 ms against a
    // limit of 10 print 7:30 with 10:00 beside it. Time equal to the limit counts as not reached.
    if (limit > elapsed)
    {
        int em = (int)elapsed;
        trap_SendServerCommand(
            to, va("print \">>> ^3Objective reached at %d:%02d (original: %d:%02d)\n\n\n\"", em,
                   (int)((elapsed - em) * 60.0f), lm, ls));
    }
    else
        trap_SendServerCommand(
            to, va("print \">>> ^3Objective NOT reached in time (%d:%02d)\n\n\n\"", lm, ls));
}

// Type 1 sends statistics and writes them to the log, type 2 sends the score table, and other
// values do nothing.
void G_matchInfoDump(unsigned dwDumpType)
{
    for (int i = 0; i < level.numConnectedClients; i++)
    {
        gentity_t* ent = &g_entities[level.sortedClients[i]];
        const gclient_t* cl = ent->client;
        if (!cl || cl->pers.connected != CON_CONNECTED)
            continue;
        if (dwDumpType == 1)
        {
            // Bit 2 of clientFlags holds back what is sent to this client; his statistics still go
            // to the log below.
            if (!(cl->pers.clientFlags & 2))
                EndOfMatchStats(ent);
            if (cl->sess.sessionTeam != TEAM_SPECTATOR)
            {
                const char* text = G_createStats(ent);
                if (text)
                    G_LogPrintf("WeaponStats: %s\n", text);
            }
        }
        else if (dwDumpType == 2)
        {
            if (!(cl->pers.clientFlags & 2))
                G_printMatchInfo(ent);
            // Not tied to the flag above, so the clock line also reaches clients who are not sent
            // the table.
            if (g_gametype.integer == GT_STOPWATCH_3)
                ClockLine(ent);
        }
    }
}
