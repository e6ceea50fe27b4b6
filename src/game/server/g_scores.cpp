// Score packets, the intermission and weapon statistics replies and ready marking.
#include "g_cmds.h"
#include "g_match.h"

#include <cstdlib>
#include <cstring>

#define SCORE_PACKET_CHARS 1000
#define WS_REPORTED        21 // indexes 0..21 are reported

// Turns the stored respawn count into the value shown in a score row. A player who is out gets -2,
// and a living team player with a stored value of -2 or less gets -1, so -2 is not shown for
// someone still in play.
static int G_RespawnsLeft(const gentity_t* ent)
{
    const gclient_t* cl = ent->client;
    int r = cl->ps.persistant[PERS_RESPAWNS_LEFT];
    // Life is judged by the entity's health here and by pm_type below; the gametype branches do
    // not use the same mix of the two.
    kboolean alive = ent->health >= 1 ? ktrue : kfalse;
    kboolean onTeam =
        (cl->sess.sessionTeam == TEAM_AXIS || cl->sess.sessionTeam == TEAM_ALLIES) ? ktrue : kfalse;
    kboolean deadState = cl->ps.pm_type == PM_DEAD ? ktrue : kfalse;
    kboolean inLimbo = (cl->ps.pm_flags & PMF_LIMBO) ? ktrue : kfalse;

    if (g_gametype.integer == GT_KORV_LMS)
    {
        if (!alive)
            r = -2;
    }
    else if (g_gametype.integer == GT_VKR_BODYCOUNT && onTeam)
    {
        if (!alive || deadState || inLimbo)
            r = -2;
    }
    else if (r == 0)
    {
        // With none left, a dead player outside limbo still shows 0 during play and changes to -2
        // once the intermission has begun.
        if (inLimbo || (level.intermissiontime && !alive))
            r = -2;
        else
            return 0;
    }
    if (r <= -2 && onTeam && alive && !deadState && !inLimbo)
        r = -1;
    return r;
}

// Decides both the row layout in G_ScoreRow, 14 values or 7, and the row limit in G_SendScore, so
// the two stay in step.
static kboolean G_WideScoreRows(void)
{
    int gt = g_gametype.integer;
    return (gt == 2 || gt == 5 || gt == 6 || gt == 7) ? ktrue : kfalse;
}

#define SCORE_ROW_VALUES 16

// " %i" for each value (the first SCORE_ROW_VALUES), as Com_sprintf writes it, without the
// format machinery: a score packet formats a row for every player. A row that does not fit
// goes through Com_sprintf, which cuts it and says so.
void G_FormatScoreInts(char* row, int size, const int* values, int count)
{
    // a space, a sign and ten digits at most per value
    char text[SCORE_ROW_VALUES * 12 + 1];
    // The cap keeps the writes inside text: 16 values of 12 characters and the terminator make 193
    // bytes.
    if (count > SCORE_ROW_VALUES)
        count = SCORE_ROW_VALUES;
    char* out = text;
    for (int i = 0; i < count; i++)
    {
        *out++ = ' ';
        // Negating as unsigned gives the right magnitude even for the lowest int, which has no
        // positive int counterpart.
        unsigned magnitude = values[i] < 0 ? 0u - (unsigned)values[i] : (unsigned)values[i];
        if (values[i] < 0)
            *out++ = '-';
        char digits[10];
        int n = 0;
        // Digits come out lowest first and are copied back in reverse: 305 is stored as 5, 0, 3.
        // The loop runs once even for 0, so a zero still gets its digit.
        do
        {
            digits[n++] = (char)('0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude);
        while (n)
            *out++ = digits[--n];
    }
    *out = 0;
    const int length = (int)(out - text);
    // Strictly less, because the terminator needs a byte of row too.
    if (length < size)
        memcpy(row, text, (size_t)length + 1);
    else
        Com_sprintf(row, size, "%s", text);
}

static void G_ScoreRow(gentity_t* requester, int clientNum, char* row, int size)
{
    gentity_t* ent = &g_entities[clientNum];
    gclient_t* cl = &level.clients[clientNum];
    // A client still connecting shows -1, and higher pings are held at 999.
    int ping = cl->pers.connected == CON_CONNECTING ? -1 : (cl->ps.ping < 999 ? cl->ps.ping : 999);
    // Whole minutes, rounded down: 125000 ms gives 2.
    int minutes = G_WrapTimeSince(level.time, cl->pers.enterTime) / 60000;
    int playerClass = 0;
    // The class is given to requesters on the same team, or to those whose MV list holds this
    // client; others receive 0.
    if (cl->ps.persistant[PERS_TEAM] == requester->client->ps.persistant[PERS_TEAM] ||
        G_smvLocateEntityInMVList(requester, clientNum, kfalse))
        playerClass = cl->ps.stats[STAT_PLAYER_CLASS];
    int respawns = G_RespawnsLeft(ent);

    if (G_WideScoreRows())
    {
        int g = BG_KorvClassToVKR(cl->ps.stats[STAT_PLAYER_CLASS]);
        // A class without a matching skill falls back to index 0, so both reads of skillpoints
        // stay in range.
        if (g < 0 || g >= SK_NUM_SKILLS)
            g = 0;
        int rating = VKR_TruncateNativeInteger(cl->sess.skillpoints[g]);
        int previous = VKR_TruncateNativeInteger(cl->sess.skillpoints[g > 0 ? g - 1 : 2]);
        // Given minus team damage minus received, so 500, 100 and 150 give 250. Working in
        // unsigned lets large totals wrap instead of overflowing a signed int.
        int damage = (int)((unsigned)cl->sess.damage_given -
                           ((unsigned)cl->sess.team_damage + (unsigned)cl->sess.damage_received));
        // These 14 values must stay within SCORE_ROW_VALUES, or G_FormatScoreInts drops the last
        // ones. Their order is the message layout.
        const int values[] = {clientNum,
                              cl->ps.persistant[PERS_SCORE],
                              ping,
                              minutes,
                              ent->s.powerups,
                              playerClass,
                              respawns,
                              rating,
                              previous,
                              damage,
                              cl->sess.kills,
                              cl->sess.deaths,
                              cl->sess.suicides,
                              cl->sess.team_kills};
        G_FormatScoreInts(row, size, values, (int)(sizeof(values) / sizeof(values[0])));
        return;
    }
    float total = 0;
    // The running total is converted after each skill rather than once at the end, so fractions
    // are not carried from one skill to the next.
    for (int i = 0; i < SK_NUM_SKILLS; i++)
        total = (float)VKR_TruncateNativeInteger(total + cl->sess.skillpoints[i]);
    const int values[] = {clientNum,       (int)total,  ping,    minutes,
                          ent->s.powerups, playerClass, respawns};
    G_FormatScoreInts(row, size, values, (int)(sizeof(values) / sizeof(values[0])));
}

// Sends the scoreboard to one client, in as many packets as the rows need. The first starts with
// sc0 and the team scores, the others with sc1; each then gives its row count and the rows. The
// index i runs on across packets, so a player is neither repeated nor lost at a boundary.
void G_SendScore(gentity_t* ent)
{
    int count = level.numConnectedClients < MAX_CLIENTS ? level.numConnectedClients : MAX_CLIENTS;
    int maxRows = G_WideScoreRows() ? 18 : 32;
    int i = 0;
    kboolean first = ktrue;
    do
    {
        char start[64];
        if (first)
            Com_sprintf(start, sizeof(start), "sc0 %i %i", level.teamScores[TEAM_AXIS],
                        level.teamScores[TEAM_ALLIES]);
        else
            K_strncpyz(start, "sc1", sizeof(start));
        char rows[SCORE_PACKET_CHARS + 1] = "";
        // len tracks the text size, starting with the prefix and a blank, and is compared with the
        // packet limit before a row is added.
        int len = (int)strlen(start) + 1;
        int numRows = 0;
        for (; i < count && numRows < maxRows; i++)
        {
            int clientNum = level.sortedClients[i];
            // Skipped clients are not counted in numRows, so the count in the packet matches the
            // rows that follow.
            if (g_entities[clientNum].r.svFlags & 16)
                continue;
            char row[256];
            G_ScoreRow(ent, clientNum, row, sizeof(row));
            int rowLen = (int)strlen(row);
            // Breaking before i advances leaves this player for the next packet. A row has at most
            // 14 values of 12 characters, 168 in total, so an empty packet can take one and the
            // outer loop moves on.
            if (len + rowLen > SCORE_PACKET_CHARS)
                break;
            K_strcat(rows, sizeof(rows), row);
            len += rowLen;
            numRows++;
        }
        // The first packet goes out even without rows because it carries the team scores. A later
        // one without rows, when the remaining clients were all skipped, is dropped.
        if (first || numRows)
            trap_SendServerCommand((int)(ent - g_entities), va("%s %i%s", start, numRows, rows));
        first = kfalse;
    } while (i < count);
}

void Cmd_Score_f(gentity_t* ent)
{
    // Just marks the request; no score packet is sent from here.
    ent->client->wantsscore = ktrue;
}

void Cmd_WeaponStat_f(gentity_t* ent)
{
    if (!ent || !ent->client || trap_Argc() != 2)
        return;
    char buffer[16];
    trap_Argv(1, buffer, sizeof(buffer));
    // Text that is not a number reads as 0 and so asks for record 0.
    int index = atoi(buffer);
    // the index comes from the client: only the records that exist are answered
    if (index < 0 || index > WS_MAX)
        return;
    const weapon_stat_t* ws = &ent->client->sess.aWeaponStats[index];
    trap_SendServerCommand((int)(ent - g_entities), va("rws %i %i", ws->atts, ws->hits));
}

void Cmd_IntermissionWeaponStats_f(gentity_t* ent)
{
    if (!ent || !ent->client)
        return;
    char buffer[MAX_TOKEN_CHARS];
    trap_Argv(1, buffer, sizeof(buffer));
    int clientNum = atoi(buffer);
    if (clientNum < 0 || clientNum >= MAX_CLIENTS)
        return;
    char line[MAX_STRING_CHARS];
    K_strncpyz(line, "imws ", sizeof(line));
    const gclient_t* cl = &g_clients[clientNum];
    // The triples of attempts, hits and kills carry no index, so their position in the line tells
    // which weapon they belong to.
    for (int i = 0; i <= WS_REPORTED; i++)
        K_strcat(line, sizeof(line),
                 va("%i %i %i ", cl->sess.aWeaponStats[i].atts, cl->sess.aWeaponStats[i].hits,
                    cl->sess.aWeaponStats[i].kills));
    trap_SendServerCommand((int)(ent - g_entities), line);
}

void Cmd_IntermissionPlayerKillsDeaths_f(gentity_t* ent)
{
    if (!ent || !ent->client)
        return;
    char line[MAX_STRING_CHARS];
    K_strncpyz(line, "impkd ", sizeof(line));
    for (int i = 0; i < MAX_CLIENTS; i++)
    {
        // An empty slot still adds a pair of zeros, so the position of a pair in the line is the
        // client number.
        if (g_entities[i].inuse && g_entities[i].client)
            K_strcat(line, sizeof(line),
                     va("%i %i ", g_clients[i].sess.kills, g_clients[i].sess.deaths));
        else
            K_strcat(line, sizeof(line), "0 0 ");
    }
    trap_SendServerCommand((int)(ent - g_entities), line);
}

void G_CalcClientAccuracies(void)
{
    for (int i = 0; i < MAX_CLIENTS; i++)
    {
        gclient_t* cl = &g_clients[i];
        // Cleared before the inuse test, so an empty slot does not keep the accuracy of the player
        // who left it. With no shots it also stays 0, which avoids a division by zero; 30 hits
        // from 120 shots give 25.
        cl->acc = 0;
        if (!g_entities[i].inuse)
            continue;
        unsigned shots = 0, hits = 0;
        for (int w = 0; w <= WS_REPORTED; w++)
        {
            shots += cl->sess.aWeaponStats[w].atts;
            hits += cl->sess.aWeaponStats[w].hits;
        }
        // in single precision throughout: hits x 100 as an integer would wrap
        if (shots)
            cl->acc = (float)hits * 100.0f / (float)shots;
    }
}

void Cmd_IntermissionWeaponAccuracies_f(gentity_t* ent)
{
    if (!ent || !ent->client)
        return;
    // acc is not kept up to date by the shots themselves in this code, so it is worked out again
    // just before it is read.
    G_CalcClientAccuracies();
    char line[MAX_STRING_CHARS];
    K_strncpyz(line, "imwa ", sizeof(line));
    for (int i = 0; i < MAX_CLIENTS; i++)
        K_strcat(line, sizeof(line),
                 va("%i ", g_entities[i].inuse ? VKR_TruncateNativeInteger(g_clients[i].acc) : 0));
    trap_SendServerCommand((int)(ent - g_entities), line);
}

// Readiness is held in three places: the player state, the entity state and pers.ready.
// G_MakeUnready clears the same three, and a change to one function needs its match in the other.
void G_MakeReady(gentity_t* ent)
{
    ent->client->ps.eFlags |= EFL_READY;
    ent->s.eFlags |= EFL_READY;
    ent->client->pers.ready = ktrue;
}

void G_MakeUnready(gentity_t* ent)
{
    ent->client->ps.eFlags &= ~EFL_READY;
    ent->s.eFlags &= ~EFL_READY;
    ent->client->pers.ready = kfalse;
}

void G_scores_cmd(gentity_t* ent, unsigned dwCommand, kboolean fValue)
{
    (void)dwCommand;
    (void)fValue;
    G_printMatchInfo(ent);
}

void G_weaponStats_cmd(gentity_t* ent, unsigned dwCommand, kboolean fDump)
{
    (void)dwCommand;
    (void)fDump;
    G_statsPrint(ent, 0);
}

void G_statsall_cmd(gentity_t* ent, unsigned dwCommand, kboolean fDump)
{
    (void)dwCommand;
    (void)fDump;
    for (int i = 0; i < level.numConnectedClients; i++)
    {
        gentity_t* player = &g_entities[level.sortedClients[i]];
        if (player->client->sess.sessionTeam == TEAM_SPECTATOR)
            continue;
        // Without a requesting entity the target is -1, which the engine takes as a broadcast to
        // the clients.
        trap_SendServerCommand(ent ? (int)(ent - g_entities) : -1,
                               va("ws %s\n", G_createStats(player)));
    }
}

// ---- accuracy rankings ----

#define RANKING_CHARS   1024
// Lies above any percentage, so the first player looked at replaces it when searching for the
// lowest accuracy.
#define WORST_START_ACC 99999

// the fewest shots with a weapon for a player to be ranked with it
static const int cQualifyingShots[WS_MAX] = {10, 15, 15, 30, 30, 30, 30, 3,  100, 5,  5,
                                             5,  3,  3,  5,  3,  3,  5,  10, 100, 30, 30};

// the weapon the ranking sort compares
static int iWeap = WS_MAX;

// The bounds test protects both the stats array and the table of limits. It also means that
// iWeap's starting value WS_MAX matches nobody. Reaching the limit exactly is enough.
static kboolean G_QualifiesForWeapon(const gclient_t* cl, int weapon)
{
    if (weapon < 0 || weapon >= WS_MAX)
        return kfalse;
    return cl->sess.aWeaponStats[weapon].atts >= (unsigned)cQualifyingShots[weapon] ? ktrue
                                                                                    : kfalse;
}

static float G_HitsTimesHundred(const weapon_stat_t* ws)
{
    // The product is formed in double so that a large hit count cannot wrap, then rounded once to
    // float.
    return (float)((double)ws->hits * 100.0);
}

// the leaders list divides in extended precision
static kext_t G_LeaderAccuracy(const weapon_stat_t* ws)
{
    // Callers pass records that have met the qualifying count, so atts is not zero. The same holds
    // for G_RankingAccuracy.
    return (kext_t)G_HitsTimesHundred(ws) / (kext_t)ws->atts;
}

// the ranking of one weapon divides in single precision
static float G_RankingAccuracy(const weapon_stat_t* ws)
{
    return G_HitsTimesHundred(ws) / (float)ws->atts;
}

// a player of the leaders list
static kboolean G_LeaderCandidate(const gclient_t* cl, int weapon)
{
    return cl->pers.connected == CON_CONNECTED && cl->sess.sessionTeam != TEAM_SPECTATOR &&
                   G_QualifiesForWeapon(cl, weapon)
               ? ktrue
               : kfalse;
}

// Connecting clients, spectators and players without enough shots go last; two
// of a kind compare equal so that the order stays consistent for the sort.
int SortStats(const void* a, const void* b)
{
    const gclient_t* ca = &level.clients[*(const int*)a];
    const gclient_t* cb = &level.clients[*(const int*)b];
    int lastA = ca->pers.connected == CON_CONNECTING;
    int lastB = cb->pers.connected == CON_CONNECTING;
    if (lastA != lastB)
        return lastA ? 1 : -1;
    if (lastA)
        return 0;
    lastA = ca->sess.sessionTeam == TEAM_SPECTATOR;
    lastB = cb->sess.sessionTeam == TEAM_SPECTATOR;
    if (lastA != lastB)
        return lastA ? 1 : -1;
    if (lastA)
        return 0;
    // iWeap has to be set before the sort, as qsort gives the comparison no other way to learn the
    // weapon.
    lastA = !G_QualifiesForWeapon(ca, iWeap);
    lastB = !G_QualifiesForWeapon(cb, iWeap);
    if (lastA != lastB)
        return lastA ? 1 : -1;
    if (lastA)
        return 0;
    float accA = G_RankingAccuracy(&ca->sess.aWeaponStats[iWeap]);
    float accB = G_RankingAccuracy(&cb->sess.aWeaponStats[iWeap]);
    if (accA == accB)
        return 0;
    // A higher accuracy sorts to the front, whether the best or the worst are being asked for.
    return accA > accB ? -1 : 1;
}

// Appends one weapon's rows of the leaders list: the best (or worst) players
// with it, nothing when nobody qualified.
static void G_AppendWeaponLeaders(int weapon, kboolean doTop, char* rows, int size)
{
    // The first pass collects the candidates and finds the best or worst accuracy as a whole
    // number; the second lists the players who match it.
    int best = doTop ? 0 : WORST_START_ACC;
    int listed[MAX_CLIENTS];
    int count = 0;
    int changes = 0;
    for (int i = 0; i < level.numConnectedClients && i < MAX_CLIENTS; i++)
    {
        int num = level.sortedClients[i];
        const gclient_t* cl = &level.clients[num];
        if (!G_LeaderCandidate(cl, weapon))
            continue;
        listed[count++] = num;
        kext_t acc = G_LeaderAccuracy(&cl->sess.aWeaponStats[weapon]);
        // Later players are compared with the converted whole number, not the exact accuracy.
        // After 45.7 best is 45, so 45.3 also passes and leaves it at 45.
        if (doTop ? acc > (kext_t)best : acc < (kext_t)best)
        {
            best = VKR_TruncateNativeInteger(acc);
            changes++;
        }
    }
    // In the worst list the first candidate already counts as one change, so rows appear if a
    // later player lowered the value again. A single candidate therefore gives no rows.
    if (!count || (!doTop && changes <= 1))
        return;
    for (int i = 0; i < count; i++)
    {
        const weapon_stat_t* ws = &level.clients[listed[i]].sess.aWeaponStats[weapon];
        kext_t acc = G_LeaderAccuracy(ws);
        // Players sharing the whole percentage are listed together: with best at 20, the worst
        // list takes accuracies up to 20.999.
        if (doTop ? acc < (kext_t)best : acc > (kext_t)best + (kext_t)0.999)
            continue;
        // Weapon numbers start at 1 in this message, which leaves the 0 at its end free to close
        // the list.
        K_strcat(rows, size,
                 va(" %d %d %d %d %d %d", weapon + 1, listed[i], ws->hits, ws->atts, ws->kills,
                    ws->deaths));
    }
}

void G_weaponStatsLeaders_cmd(gentity_t* ent, kboolean doTop, kboolean doWindow)
{
    if (!ent || !ent->client)
        return;
    char rows[RANKING_CHARS] = "";
    for (int w = 0; w < WS_MAX; w++)
        G_AppendWeaponLeaders(w, doTop, rows, sizeof(rows));
    trap_SendServerCommand((int)(ent - g_entities),
                           va("%sbstats%s %s 0", doWindow ? "w" : "", doTop ? "" : "b", rows));
}

// The weapon an argument names: a number from 1 on, or a code of the first
// fifteen weapons; -1 for anything else.
static int G_RankingWeapon(const char* arg)
{
    // A number is tried before the codes. An argument of 0, or text that does not start with a
    // number, goes on to the code comparison.
    int number = atoi(arg);
    if (number >= 1 && number < WS_MAX)
        return number;
    for (int w = WS_SYRINGE; w >= 0; w--)
        if (!K_stricmp(arg, aWeaponInfo[w].pszCode))
            return w;
    return -1;
}

static void G_PrintWeaponCodes(gentity_t* ent)
{
    char text[RANKING_CHARS];
    K_strncpyz(text, "^3Available weapon codes:^7\n", sizeof(text));
    for (int w = 0; w < WS_MAX; w++)
        K_strcat(text, sizeof(text),
                 va("  %s - %s\n", aWeaponInfo[w].pszCode, aWeaponInfo[w].pszName));
    G_SendPrint(ent, text);
}

void G_weaponRankings_cmd(gentity_t* ent, unsigned dwCommand, kboolean state)
{
    if (!ent || !ent->client)
        return;
    if (trap_Argc() < 2)
    {
        // Without a weapon argument the request is for the leaders of the whole weapon list.
        G_weaponStatsLeaders_cmd(ent, state, kfalse);
        return;
    }
    char arg[MAX_TOKEN_CHARS];
    trap_Argv(1, arg, sizeof(arg));
    int weapon = G_RankingWeapon(arg);
    if (weapon < 0)
    {
        // A question mark gets the help text and then the codes; another unknown argument gets the
        // codes alone.
        if (!K_stricmp(arg, "?"))
            G_SendPrint(ent, va("\n^3%s%s\n\n", state ? "topshots" : "bottomshots",
                                G_commandHelpInfo(dwCommand)));
        G_PrintWeaponCodes(ent);
        return;
    }

    iWeap = weapon;
    int count = level.numConnectedClients < MAX_CLIENTS ? level.numConnectedClients : MAX_CLIENTS;
    // The sort works on a copy, because score packets and other replies go through sortedClients
    // in its own order.
    memcpy(level.sortedStats, level.sortedClients, sizeof(int) * (size_t)count);
    qsort(level.sortedStats, (size_t)count, sizeof(int), SortStats);

    char rows[RANKING_CHARS] = "";
    int numRows = 0;
    int best = state ? 0 : WORST_START_ACC;
    for (int i = 0; i < count; i++)
    {
        int num = level.sortedStats[i];
        const gclient_t* cl = &level.clients[num];
        // Sorting moved these players to the back but did not remove them, so they still have to
        // be passed over.
        if (cl->sess.sessionTeam == TEAM_SPECTATOR || !G_QualifiesForWeapon(cl, weapon))
            continue;
        const weapon_stat_t* ws = &cl->sess.aWeaponStats[weapon];
        K_strcat(rows, sizeof(rows),
                 va(" %d %d %d %d %d", num, ws->hits, ws->atts, ws->kills, ws->deaths));
        numRows++;
        // The whole-number accuracy found here is sent ahead of the rows.
        int acc = VKR_TruncateNativeInteger(G_RankingAccuracy(ws));
        if (state ? acc > best : acc < best)
            best = acc;
    }
    trap_SendServerCommand((int)(ent - g_entities), va("astats%s %d %d %d%s", state ? "" : "b",
                                                       numRows, weapon, best, rows));
}
