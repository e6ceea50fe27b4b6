// Score packets, the intermission and weapon statistics replies and ready marking.
#include "g_cmds.h"

#include <cstdlib>
#include <cstring>

#define SCORE_PACKET_CHARS 1000
#define WS_REPORTED        21 // indexes 0..21 are reported

static int G_RespawnsLeft(const gentity_t* ent)
{
    const gclient_t* cl = ent->client;
    int r = cl->ps.persistant[PERS_RESPAWNS_LEFT];
    kboolean alive = ent->health >= 1 ? ktrue : kfalse;
    kboolean onTeam =
        (cl->sess.sessionTeam == TEAM_AXIS || cl->sess.sessionTeam == TEAM_ALLIES) ? ktrue : kfalse;
    kboolean deadState = cl->ps.pm_type == PM_DEAD ? ktrue : kfalse;
    kboolean inLimbo = (cl->ps.pm_flags & PMF_LIMBO_HELD) ? ktrue : kfalse;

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
        if (inLimbo || (level.intermissiontime && !alive))
            r = -2;
        else
            return 0;
    }
    if (r <= -2 && onTeam && alive && !deadState && !inLimbo)
        r = -1;
    return r;
}

static kboolean G_WideScoreRows(void)
{
    int gt = g_gametype.integer;
    return (gt == 2 || gt == 5 || gt == 6 || gt == 7) ? ktrue : kfalse;
}

static void G_ScoreRow(gentity_t* requester, int clientNum, char* row, int size)
{
    gentity_t* ent = &g_entities[clientNum];
    gclient_t* cl = &level.clients[clientNum];
    int ping = cl->pers.connected == CON_CONNECTING ? -1 : (cl->ps.ping < 999 ? cl->ps.ping : 999);
    int minutes = (level.time - cl->pers.enterTime) / 60000;
    int playerClass = 0;
    if (cl->ps.persistant[PERS_TEAM] == requester->client->ps.persistant[PERS_TEAM])
        playerClass = cl->ps.stats[STAT_PLAYER_CLASS];
    int respawns = G_RespawnsLeft(ent);

    if (G_WideScoreRows())
    {
        int g = BG_KorvClassToVKR(cl->ps.stats[STAT_PLAYER_CLASS]);
        if (g < 0 || g >= SK_NUM_SKILLS)
            g = 0;
        int rating = VKR_TruncateNativeInteger(cl->sess.skillpoints[g]);
        int previous = VKR_TruncateNativeInteger(cl->sess.skillpoints[g > 0 ? g - 1 : 2]);
        int damage = (int)((unsigned)cl->sess.damage_given -
                           ((unsigned)cl->sess.team_damage + (unsigned)cl->sess.damage_received));
        Com_sprintf(row, size, " %i %i %i %i %i %i %i %i %i %i %i %i %i %i", clientNum,
                    cl->ps.persistant[PERS_SCORE], ping, minutes, ent->s.powerups, playerClass,
                    respawns, rating, previous, damage, cl->sess.kills, cl->sess.deaths,
                    cl->sess.suicides, cl->sess.team_kills);
        return;
    }
    float total = 0;
    for (int i = 0; i < SK_NUM_SKILLS; i++)
        total = (float)VKR_TruncateNativeInteger(total + cl->sess.skillpoints[i]);
    Com_sprintf(row, size, " %i %i %i %i %i %i %i", clientNum, (int)total, ping, minutes,
                ent->s.powerups, playerClass, respawns);
}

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
        int len = (int)strlen(start) + 1;
        int numRows = 0;
        for (; i < count && numRows < maxRows; i++)
        {
            int clientNum = level.sortedClients[i];
            if (g_entities[clientNum].r.svFlags & 16)
                continue;
            char row[256];
            G_ScoreRow(ent, clientNum, row, sizeof(row));
            int rowLen = (int)strlen(row);
            if (len + rowLen > SCORE_PACKET_CHARS)
                break;
            K_strcat(rows, sizeof(rows), row);
            len += rowLen;
            numRows++;
        }
        if (first || numRows)
            trap_SendServerCommand((int)(ent - g_entities), va("%s %i%s", start, numRows, rows));
        first = kfalse;
    } while (i < count);
}

void Cmd_Score_f(gentity_t* ent)
{
    ent->client->wantsscore = ktrue;
}

void Cmd_WeaponStat_f(gentity_t* ent)
{
    if (!ent || !ent->client || trap_Argc() != 2)
        return;
    char buffer[16];
    trap_Argv(1, buffer, sizeof(buffer));
    int index = atoi(buffer);
    // the index comes from the client: only the records that exist are answered
    if (index < 0 || index >= WS_MAX)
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
        cl->acc = 0;
        if (!g_entities[i].inuse)
            continue;
        unsigned shots = 0, hits = 0;
        for (int w = 0; w <= WS_REPORTED; w++)
        {
            shots += cl->sess.aWeaponStats[w].atts;
            hits += cl->sess.aWeaponStats[w].hits;
        }
        if (shots)
            cl->acc = (float)(hits * 100) / (float)shots;
    }
}

void Cmd_IntermissionWeaponAccuracies_f(gentity_t* ent)
{
    if (!ent || !ent->client)
        return;
    G_CalcClientAccuracies();
    char line[MAX_STRING_CHARS];
    K_strncpyz(line, "imwa ", sizeof(line));
    for (int i = 0; i < MAX_CLIENTS; i++)
        K_strcat(line, sizeof(line),
                 va("%i ", g_entities[i].inuse ? VKR_TruncateNativeInteger(g_clients[i].acc) : 0));
    trap_SendServerCommand((int)(ent - g_entities), line);
}

void G_MakeReady(gentity_t* ent)
{
    ent->client->ps.eFlags |= EF_READY_BIT;
    ent->s.eFlags |= EF_READY_BIT;
    ent->client->pers.ready = ktrue;
}

void G_MakeUnready(gentity_t* ent)
{
    ent->client->ps.eFlags &= ~EF_READY_BIT;
    ent->s.eFlags &= ~EF_READY_BIT;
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
        trap_SendServerCommand(ent ? (int)(ent - g_entities) : -1,
                               va("ws %s\n", G_createStats(player)));
    }
}
