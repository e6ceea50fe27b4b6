// Sessions: what a client keeps across level changes and map restarts, carried
// in host cvars because the host keeps those between levels.
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "g_local.h"
#include "g_clients.h"

// The number of values in a client's session text. The format and arguments in
// G_WriteClientSessionData and the array v in G_ReadSessionData must agree with it in count and
// order, since the values are told apart by position alone.
#define SESSION_FIELDS 33

// the stored numbers keep a '.' whatever decimal mark the process locale writes
static void G_SessionDecimalPoints(char* text)
{
    // Acts when the decimal mark is a single character other than a point. A locale that writes
    // 12,50 would otherwise leave a comma in the stored text; the text holds just numbers and
    // blanks, so nothing else is changed.
    const char* point = localeconv()->decimal_point;
    if (!point[0] || point[1] || point[0] == '.')
        return;
    for (char* c = text; *c; c++)
        if (*c == point[0])
            *c = '.';
}

// Valid for pointers into level.clients; the result names the client's cvars and indexes
// g_entities.
static int G_ClientIndex(const gclient_t* client)
{
    return (int)(client - level.clients);
}

// Up to level 3 the rank is the highest skill level. Beyond that it is 3 plus the number of skills
// at level 4 or more: levels 4, 4 and 2 give rank 5, while 3, 3 and 2 give rank 3.
void G_CalcRank(gclient_t* client)
{
    int highest = 0;
    for (int k = 0; k < SK_NUM_SKILLS; k++)
    {
        G_SetPlayerSkill(client, k);
        if (client->sess.skill[k] > highest)
            highest = client->sess.skill[k];
    }
    client->sess.rank = highest;
    if (highest > 3)
    {
        int mastered = 0;
        for (int k = 0; k < SK_NUM_SKILLS; k++)
            if (client->sess.skill[k] >= 4)
                mastered++;
        client->sess.rank = 3 + mastered;
    }
}

// Stores one client in up to three cvars, named by client number: session for the state,
// sessionstats for skill points and medals, and wstats for weapon statistics. G_ReadSessionData is
// the counterpart.
void G_WriteClientSessionData(gclient_t* client, kboolean restart)
{
    int n = G_ClientIndex(client);
    unsigned mvList = (unsigned)G_smvGenerateClientList(&g_entities[n]);
    G_Printf("write session data client %i, type %i, latched %i\n", client->ps.clientNum,
             client->sess.playerType, client->sess.latchPlayerType);
    // Comes before the text is built, so the values written are those G_deleteStats leaves behind.
    if (level.fResetStats)
        G_deleteStats(n);

    const clientSession_t& s = client->sess;
    char text[MAX_STRING_CHARS];
    Com_sprintf(text, sizeof(text),
                "%i %i %i %i %i %i %i %i %i %i %i %i %i %i %i %i %i %i %i %i %i %i %i %i %i %i %i "
                "%i %i %i %i %i %i",
                (int)s.sessionTeam, s.spectatorTime, (int)s.spectatorState, s.spectatorClient,
                s.playerType, s.playerWeapon, s.playerWeapon2, s.playerWeapon3, s.latchPlayerType,
                s.latchPlayerWeapon, s.latchPlayerWeapon2, s.latchPlayerWeapon3, s.vkrSetupFlags,
                s.vkrSessionValues[0], s.vkrSessionValues[1], s.vkrSessionValues[2],
                s.vkrSessionValues[3], s.coach_team, s.deaths, s.game_points, s.kills, s.referee,
                s.spec_invite, s.spec_team, s.suicides, s.team_kills, (int)(mvList & 0xFFFF),
                (int)(mvList >> 16), (int)s.muted, s.ignoreClients[0], s.ignoreClients[1],
                client->pers.enterTime, restart ? s.spawnObjectiveIndex : 0);
    // The MV list was split into two 16-bit halves, so both are stored as numbers from 0 to 65535:
    // 0x00030005 becomes 5 and 3. The last value, the chosen spawn objective, survives a restart
    // and is written as 0 otherwise.
    trap_Cvar_Set(va("session%i", n), text);

    // a restart straight into play keeps the totals the level started with
    if (!(restart && level.warmupTime == 0))
    {
        // Points are stored to two decimals, so finer fractions do not outlive the level.
        Com_sprintf(text, sizeof(text), "%.2f %.2f %.2f %.2f %.2f %.2f %.2f %i %i %i %i %i %i %i",
                    s.skillpoints[0], s.skillpoints[1], s.skillpoints[2], s.skillpoints[3],
                    s.skillpoints[4], s.skillpoints[5], s.skillpoints[6], s.medals[0], s.medals[1],
                    s.medals[2], s.medals[3], s.medals[4], s.medals[5], s.medals[6]);
        G_SessionDecimalPoints(text);
        trap_Cvar_Set(va("sessionstats%i", n), text);
    }

    if (!level.fResetStats)
    {
        // A null result is stored as an empty text, which the reader takes as nothing to parse.
        const char* stats = G_createStats(&g_entities[n]);
        trap_Cvar_Set(va("wstats%i", n), stats ? stats : "");
    }
}

static void G_WriteFireteam(int index)
{
    const fireteamData_t* ft = &level.fireTeams[index];
    if (!ft->inuse)
    {
        // The id -1 marks an unused fireteam and overwrites what an earlier level stored under
        // this index.
        trap_Cvar_Set(va("fireteam%i", index), "\\id\\-1");
        return;
    }
    // An entry takes at most four characters, a blank and three digits, because the cast to
    // unsigned char holds it to 0 to 255. An empty place, -1, is written as 255.
    char members[MAX_CLIENTS * 4 + 1];
    int len = 0;
    members[0] = '\0';
    for (int j = 0; j < MAX_CLIENTS; j++)
        len += Com_sprintf(members + len, (int)sizeof(members) - len, " %i",
                           (int)(unsigned char)ft->joinOrder[j]);
    // The id is stored one below ident, and G_ReadFireteam adds the one back: ident 1 is written
    // as 0.
    trap_Cvar_Set(va("fireteam%i", index),
                  va("\\id\\%i\\i\\%s\\p\\%i", ft->ident - 1, members, ft->priv ? 1 : 0));
}

// Writes the world's text first, then the connected clients, then the fireteams. The world's text
// holds the gametype, the lock bits and the map name, which G_InitWorldSession compares with the
// next level.
void G_WriteSessionData(kboolean restart)
{
    char serverinfo[MAX_INFO_STRING];
    trap_GetServerinfo(serverinfo, sizeof(serverinfo));
    // Bit 1 is the Axis spectator lock and bit 2 the Allied one, so 3 means both.
    int locks = (teamInfo[TEAM_AXIS].spec_lock ? 1 : 0) | (teamInfo[TEAM_ALLIES].spec_lock ? 2 : 0);
    trap_Cvar_Set("session", va("%i %i %s", g_gametype.integer, locks,
                                Info_ValueForKey(serverinfo, "mapname")));

    // This has to come before the clients are written, because G_WriteClientSessionData looks at
    // fResetStats. One client above the round limit is enough to reset everybody's statistics; the
    // limit is 1 in stopwatch and 0 elsewhere.
    if (!level.fResetStats && level.numConnectedClients > 0 && g_gamestate.integer == 1)
    {
        int limit = g_gametype.integer == GT_KORV_STOPWATCH ? 1 : 0;
        for (int i = 0; i < level.numConnectedClients && i < MAX_CLIENTS; i++)
        {
            int num = level.sortedClients[i];
            if (num >= 0 && num < MAX_CLIENTS && level.clients[num].sess.rounds > limit)
                level.fResetStats = ktrue;
        }
    }

    for (int i = 0; i < level.numConnectedClients && i < MAX_CLIENTS; i++)
    {
        int num = level.sortedClients[i];
        if (num < 0 || num >= MAX_CLIENTS)
            continue;
        if (level.clients[num].pers.connected == CON_CONNECTED)
            G_WriteClientSessionData(&level.clients[num], restart);
        else if (level.fResetStats)
            G_deleteStats(num);
    }

    for (int i = 0; i < MAX_FIRETEAMS; i++)
        G_WriteFireteam(i);
}

// Values read back from cvars anyone with console access can set: anything out
// of range falls back to a harmless value before it is used as an index.
static int G_SessionClamp(int value, int lo, int hi, int fallback)
{
    // An out-of-range value becomes the fallback, not the nearest bound: with a range of 0 to 9
    // and fallback 0, 12 gives 0 and not 9.
    return value < lo || value > hi ? fallback : value;
}

static void G_ReadFireteam(int index)
{
    fireteamData_t* ft = &level.fireTeams[index];
    char text[MAX_STRING_CHARS];
    trap_Cvar_VariableStringBuffer(va("fireteam%i", index), text, sizeof(text));

    const char* idText = Info_ValueForKey(text, "id");
    long id = strtol(idText, nullptr, 10);
    // A missing id counts as unused, just as -1 does, so a cvar that was never set gives no
    // fireteam.
    ft->inuse = idText[0] && id != -1 ? ktrue : kfalse;
    if (ft->inuse && (id < 0 || id >= MAX_FIRETEAMS))
    {
        G_Printf("fireteam%i: bad id %s, fireteam dropped\n", index, idText);
        ft->inuse = kfalse;
        id = -1;
    }
    ft->ident = (int)id + 1;
    ft->priv = atoi(Info_ValueForKey(text, "p")) ? ktrue : kfalse;

    int count = 0;
    const char* p = Info_ValueForKey(text, "i");
    if (*p)
    {
        // The writer puts a blank before each number, so the list starts at the first blank.
        p = strchr(p, ' ');
        while (p && count < MAX_CLIENTS)
        {
            while (*p == ' ')
                p++;
            if (!*p)
                break;
            char number[8];
            int len = 0;
            // Digits beyond the seventh are skipped rather than left unread, so an overlong number
            // cannot spill into the next entry.
            for (; *p && *p != ' '; p++)
                if (len < (int)sizeof(number) - 1)
                    number[len++] = *p;
            number[len] = '\0';
            // the text writes an empty entry as 255
            ft->joinOrder[count++] =
                (signed char)G_SessionClamp(atoi(number), 0, MAX_CLIENTS - 1, -1);
        }
    }
    // Places the text did not cover are marked empty, so a short list leaves no members from
    // before.
    for (; count < MAX_CLIENTS; count++)
        ft->joinOrder[count] = -1;
    // Called last, once the id, the privacy and the member list are complete.
    G_UpdateFireteamConfigString(ft);
}

// Restores what belongs to the whole server and decides whether the statistics carry over.
// G_ReadSessionData depends on fResetStats being settled here before clients are read.
void G_InitWorldSession(void)
{
    char s[MAX_STRING_CHARS];
    trap_Cvar_VariableStringBuffer("session", s, sizeof(s));
    int gt = atoi(s);
    // After a change of gametype the stored locks are not read at all, but the fireteams below
    // still are.
    if (gt != g_gametype.integer)
    {
        level.newSession = ktrue;
        level.fResetStats = ktrue;
        G_Printf("Gametype changed, clearing session data.\n");
    }
    else
    {
        const char* blank = strchr(s, ' ');
        // A text with nothing after the gametype ends the work here, before the locks and the
        // fireteams.
        if (!blank)
            return;
        int locks = atoi(blank + 1);
        teamInfo[TEAM_AXIS].spec_lock = (locks & 1) ? ktrue : kfalse;
        teamInfo[TEAM_ALLIES].spec_lock = (locks & 2) ? ktrue : kfalse;

        const char* map = strchr(blank + 1, ' ');
        // A campaign moves from map to map by design, so there a new map does not clear the
        // statistics.
        if (g_gametype.integer != GT_KORV_CAMPAIGN && map)
        {
            char serverinfo[MAX_INFO_STRING];
            trap_GetServerinfo(serverinfo, sizeof(serverinfo));
            if (K_stricmp(map + 1, Info_ValueForKey(serverinfo, "mapname")))
            {
                level.fResetStats = ktrue;
                G_Printf("Map changed, clearing player stats.\n");
            }
        }

        // G_ReadSessionData swaps the players under the same two conditions, so the locks move
        // with their teams. If both conditions hold, the two swaps cancel out.
        if (g_gametype.integer == GT_KORV_STOPWATCH && g_gamestate.integer != GS_PLAYING &&
            (g_altStopwatchMode.integer || g_currentRound.integer == 1))
            G_swapTeamLocks();
        if (g_swapteams.integer)
            G_swapTeamLocks();
    }

    for (int i = 0; i < MAX_FIRETEAMS; i++)
        G_ReadFireteam(i);
}

// Gives a new client its defaults and writes them out at once, so that the cvars do not keep the
// values of an earlier player in the same slot.
void G_InitSessionData(gclient_t* client)
{
    clientSession_t* s = &client->sess;
    s->sessionTeam = TEAM_SPECTATOR;
    s->spectatorState = SPECTATOR_FREE;
    s->spectatorTime = level.time;
    s->playerType = s->playerWeapon = s->playerWeapon2 = s->playerWeapon3 = 0;
    s->spawnObjectiveIndex = 0;
    s->latchPlayerType = s->latchPlayerWeapon = s->latchPlayerWeapon2 = s->latchPlayerWeapon3 = 0;
    s->ignoreClients[0] = s->ignoreClients[1] = 0;
    s->muted = kfalse;
    memset(s->skillpoints, 0, sizeof(s->skillpoints));
    memset(s->skill, 0, sizeof(s->skill));
    s->rank = 0;
    memset(s->medals, 0, sizeof(s->medals));
    s->coach_team = s->spec_invite = s->spec_team = 0;
    s->referee = client->pers.localClient ? 1 : 0;
    // The statistics have to go before the write below, which also stores them.
    G_deleteStats(G_ClientIndex(client));
    G_WriteClientSessionData(client, kfalse);
}

// Moves a player to the other side; a spectator keeps the team. The invite masks are swapped for
// everyone, since they speak of the two teams and not of the player's own.
void G_ClientSwap(gclient_t* client)
{
    if (client->sess.sessionTeam == TEAM_AXIS)
        client->sess.sessionTeam = TEAM_ALLIES;
    else if (client->sess.sessionTeam == TEAM_ALLIES)
        client->sess.sessionTeam = TEAM_AXIS;
    int* masks[] = {&client->sess.spec_invite, &client->sess.spec_team};
    // Bits 1 and 2 change places: 1 becomes 2, 2 becomes 1, and 3 stays 3. Higher bits are
    // dropped.
    for (int* m : masks)
        *m = ((*m & 1) << 1) | ((*m & 2) >> 1);
}

// Skill points and medals; a short text leaves the rest as they are, and a
// total that is not a finite number is kept out of the rank arithmetic.
static void G_ReadSessionStats(gclient_t* client, int n)
{
    char text[MAX_STRING_CHARS];
    trap_Cvar_VariableStringBuffer(va("sessionstats%i", n), text, sizeof(text));
    clientSession_t* ss = &client->sess;
    float sp[SK_NUM_SKILLS];
    int md[SK_NUM_SKILLS];
    // Starting from the present values is what lets a short text leave the rest unchanged.
    memcpy(sp, ss->skillpoints, sizeof(sp));
    memcpy(md, ss->medals, sizeof(md));
    // seven skill point totals, then seven medal counts; what is missing stays
    float numbers[2 * SK_NUM_SKILLS];
    const int read = G_ParseFloats(text, numbers, 2 * SK_NUM_SKILLS);
    for (int k = 0; k < read && k < SK_NUM_SKILLS; k++)
        sp[k] = numbers[k];
    // Medals follow the points in the same array. If nine numbers were read, the last two go to
    // medals 0 and 1.
    for (int k = SK_NUM_SKILLS; k < read; k++)
        md[k - SK_NUM_SKILLS] = VKR_TruncateNativeInteger(numbers[k]);
    for (int k = 0; k < SK_NUM_SKILLS; k++)
    {
        // An unusable total affects its own skill alone: that one keeps its former points, and the
        // others are still taken.
        if (std::isfinite(sp[k]) && std::fabs(sp[k]) < 1e9f)
            ss->skillpoints[k] = sp[k];
        else
            G_Printf("sessionstats%i: skill %i is not a usable number, kept\n", n, k);
    }
    memcpy(ss->medals, md, sizeof(md));
}

// Rebuilds a client from the cvars written by G_WriteClientSessionData. The order matters: state
// first, then statistics and points, then a possible reset, the rank, the team swaps, and last the
// starting points for this level.
void G_ReadSessionData(gclient_t* client)
{
    int n = G_ClientIndex(client);
    char s[MAX_STRING_CHARS];
    trap_Cvar_VariableStringBuffer(va("session%i", n), s, sizeof(s));

    clientSession_t* ss = &client->sess;
    // missing numbers leave their fields as they are
    int v[SESSION_FIELDS] = {(int)ss->sessionTeam,
                             ss->spectatorTime,
                             (int)ss->spectatorState,
                             ss->spectatorClient,
                             ss->playerType,
                             ss->playerWeapon,
                             ss->playerWeapon2,
                             ss->playerWeapon3,
                             ss->latchPlayerType,
                             ss->latchPlayerWeapon,
                             ss->latchPlayerWeapon2,
                             ss->latchPlayerWeapon3,
                             ss->vkrSetupFlags,
                             ss->vkrSessionValues[0],
                             ss->vkrSessionValues[1],
                             ss->vkrSessionValues[2],
                             ss->vkrSessionValues[3],
                             ss->coach_team,
                             ss->deaths,
                             ss->game_points,
                             ss->kills,
                             ss->referee,
                             ss->spec_invite,
                             ss->spec_team,
                             ss->suicides,
                             ss->team_kills,
                             client->pers.mvReferenceList & 0xFFFF,
                             (int)((unsigned)client->pers.mvReferenceList >> 16),
                             (int)ss->muted,
                             ss->ignoreClients[0],
                             ss->ignoreClients[1],
                             client->pers.enterTime,
                             ss->spawnObjectiveIndex};
    const char* p = s;
    for (int i = 0; i < SESSION_FIELDS; i++)
    {
        char* end;
        long value = strtol(p, &end, 10);
        // strtol leaves end at p when it finds no number. Reading stops there, and the later
        // entries of v keep the client's present values.
        if (end == p)
            break;
        v[i] = (int)value;
        p = end;
    }
    // An invalid team makes the client a spectator.
    ss->sessionTeam = (team_t)G_SessionClamp(v[0], TEAM_FREE, TEAM_SPECTATOR, TEAM_SPECTATOR);
    ss->spectatorTime = v[1];
    ss->spectatorState =
        (spectatorState_t)G_SessionClamp(v[2], SPECTATOR_NOT, SPECTATOR_FOLLOW, SPECTATOR_FREE);
    // The range lets -1 and -2 through as well as client numbers, so code using this as an index
    // must still check for negative values.
    ss->spectatorClient = G_SessionClamp(v[3], -2, MAX_CLIENTS - 1, 0);
    ss->playerType = G_SessionClamp(v[4], 0, CLIENT_NUM_CLASSES - 1, 0);
    ss->playerWeapon = G_SessionClamp(v[5], 0, MAX_WEAPONS - 1, 0);
    ss->playerWeapon2 = G_SessionClamp(v[6], 0, MAX_WEAPONS - 1, 0);
    ss->playerWeapon3 = G_SessionClamp(v[7], 0, MAX_WEAPONS - 1, 0);
    ss->latchPlayerType = G_SessionClamp(v[8], 0, CLIENT_NUM_CLASSES - 1, 0);
    ss->latchPlayerWeapon = G_SessionClamp(v[9], 0, MAX_WEAPONS - 1, 0);
    ss->latchPlayerWeapon2 = G_SessionClamp(v[10], 0, MAX_WEAPONS - 1, 0);
    ss->latchPlayerWeapon3 = G_SessionClamp(v[11], 0, MAX_WEAPONS - 1, 0);
    ss->vkrSetupFlags = v[12];
    for (int i = 0; i < 4; i++)
        ss->vkrSessionValues[i] = v[13 + i];
    // This replaces the value the loop just stored: the second of the four is held to the range of
    // entity numbers, while the others are taken as read.
    ss->vkrSessionValues[1] = G_SessionClamp(v[14], 0, MAX_GENTITIES - 1, 0);
    ss->coach_team = G_SessionClamp(v[17], TEAM_FREE, TEAM_SPECTATOR, 0);
    ss->deaths = v[18];
    ss->game_points = v[19];
    ss->kills = v[20];
    ss->referee = v[21];
    ss->spec_invite = v[22];
    ss->spec_team = v[23];
    ss->suicides = v[24];
    ss->team_kills = v[25];
    // Joins the two halves again: 5 and 3 give 0x00030005. The shift is done in unsigned, where
    // moving a bit into the top place is well defined.
    client->pers.mvReferenceList = (int)(((unsigned)v[26] & 0xFFFF) | ((unsigned)v[27] << 16));
    ss->muted = v[28] ? ktrue : kfalse;
    ss->ignoreClients[0] = v[29];
    ss->ignoreClients[1] = v[30];
    client->pers.enterTime = v[31];
    // as the spawn-point command sets it: out of range means the team's default
    ss->spawnObjectiveIndex = G_SessionClamp(v[32], 0, MAX_MULTI_SPAWNTARGETS - 1, 0);

    // The buffer s is used again here, which is possible because the session numbers are already
    // in v.
    trap_Cvar_VariableStringBuffer(va("wstats%i", n), s, sizeof(s));
    if (!level.fResetStats && s[0])
    {
        G_parseStats(s);
        // G_WriteSessionData compares this count with its round limit to decide on a reset.
        if (g_gamestate.integer == GS_PLAYING)
            ss->rounds++;
    }

    if (!level.fResetStats && g_gametype.integer >= GT_KORV_CAMPAIGN)
    {
        kboolean skip = kfalse;
        // The first map of a campaign, or a new campaign, starts without the stored points and
        // medals. The mask keeps the campaign index inside the table's range.
        if (g_gametype.integer == GT_KORV_CAMPAIGN &&
            (g_campaigns[level.currentCampaign & (MAX_CAMPAIGNS - 1)].current == 0 ||
             level.newCampaign))
            skip = ktrue;
        // The first round, counted as 0, likewise starts without them.
        if (g_gametype.integer == GT_KORV_LMS && g_currentRound.integer == 0)
            skip = ktrue;
        if (!skip)
            G_ReadSessionStats(client, n);
    }
    // The reset has to come before G_CalcRank, so that skills and rank are worked out from zero
    // points.
    if (level.fResetStats)
    {
        G_deleteStats(n);
        client->ps.persistant[PERS_SCORE] = 0;
        memset(ss->skillpoints, 0, sizeof(ss->skillpoints));
        memset(ss->medals, 0, sizeof(ss->medals));
    }
    G_CalcRank(client);

    if (g_gametype.integer == GT_KORV_STOPWATCH && g_gamestate.integer != GS_PLAYING &&
        (g_altStopwatchMode.integer || g_currentRound.integer == 1))
        G_ClientSwap(client);
    if (g_swapteams.integer)
    {
        // Sets the host's cvar back so that the request does not carry over to a later level.
        trap_Cvar_Set("g_swapteams", "0");
        G_ClientSwap(client);
    }
    float total = 0;
    for (int k = 0; k < SK_NUM_SKILLS; k++)
    {
        // The points at the start of the level are kept apart from the running ones. They are
        // taken after loading and reset, so after a reset they are zero.
        ss->startskillpoints[k] = ss->skillpoints[k];
        total += ss->skillpoints[k];
    }
    ss->startxptotal = total;
}
