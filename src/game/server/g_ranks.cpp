// Ranking of clients, round-based skill levels, the player-info cvar and the
// map experience carried between maps.
#include "g_cmds.h"

#include <cstdlib>
#include <cstring>

// Counts and orders the clients of a level and derives from that order the leading team, the skill
// levels and a compact status cvar. CalculateRanks drives this: it resets the counters in `level`,
// refills sortedClients, sorts it with SortRanks and then lets G_CalculateSkillLevels read both
// the counts and the order, so these steps cannot change places. The rest carries team experience
// from map to map: storing appends to a configstring and copies it to cvars in pieces, and
// tarsk_getmapxp joins the pieces again.
#define MAPXP_CHUNK   250
#define MAPXP_MAXTEXT 1024

static kboolean G_IsFinallyDead(const gentity_t* ent)
{
    const gclient_t* cl = ent->client;
    // In this game type limbo counts as dead even with health left.
    if (g_gametype.integer == GT_KORV_LMS)
        return (ent->health < 1 || (cl->ps.pm_flags & PMF_LIMBO)) ? ktrue : kfalse;
    // The respawn count must be exactly 0, so a dead player with a negative count is not final.
    return (cl->ps.persistant[PERS_RESPAWNS_LEFT] == 0 && ent->health <= 0) ? ktrue : kfalse;
}

// the position of a client in the order: 0 players, 1 spectators, 2 connecting,
// 3 without a valid spectator target
static int G_RankGroup(const gclient_t* cl)
{
    // Tested first, so a client with a negative target goes last even while still connecting.
    if (cl->sess.spectatorClient < 0)
        return 3;
    if (cl->pers.connected == CON_CONNECTING)
        return 2;
    return cl->sess.sessionTeam == TEAM_SPECTATOR ? 1 : 0;
}

static int G_SkillTotal(const gclient_t* cl)
{
    float total = 0;
    // The running sum is converted to an integer after each skill, not once at the end, so
    // fractions are not carried from one skill to the next.
    for (int i = 0; i < SK_NUM_SKILLS; i++)
        total = (float)VKR_TruncateNativeInteger(total + cl->sess.skillpoints[i]);
    return (int)total;
}

// Each rule compares both sides the same way and the client number settles
// the rest, so the order does not depend on the sort routine.
int SortRanks(const void* a, const void* b)
{
    int na = *(const int*)a, nb = *(const int*)b;
    const gclient_t* ca = &level.clients[na];
    const gclient_t* cb = &level.clients[nb];
    int ga = G_RankGroup(ca), gb = G_RankGroup(cb);
    if (ga != gb)
        return ga < gb ? -1 : 1;
    if (ga == 1 && ca->sess.spectatorTime != cb->sess.spectatorTime)
        return ca->sess.spectatorTime < cb->sess.spectatorTime ? -1 : 1;
    if (ga == 0)
    {
        int gt = g_gametype.integer;
        if (gt == GT_KORV || gt == GT_KORV_LMS || gt == GT_VKR_BODYCOUNT)
        {
            int sa = ca->ps.persistant[PERS_SCORE], sb = cb->ps.persistant[PERS_SCORE];
            if (sa != sb)
                return sa > sb ? -1 : 1;
            // The cast on the first operand makes both subtractions 64-bit, so extreme damage
            // totals cannot overflow and flip the order.
            long long da =
                (long long)ca->sess.damage_given - ca->sess.damage_received - ca->sess.team_damage;
            long long db =
                (long long)cb->sess.damage_given - cb->sess.damage_received - cb->sess.team_damage;
            if (da != db)
                return da > db ? -1 : 1;
        }
        else
        {
            // These are the points as they stood before this ranking pass, since CalculateRanks
            // sorts first and recalculates skill levels afterwards.
            int ta = G_SkillTotal(ca), tb = G_SkillTotal(cb);
            if (ta != tb)
                return ta > tb ? -1 : 1;
        }
    }
    return na < nb ? -1 : (na > nb ? 1 : 0);
}

// Sets three skills from the round number plus a tier earned by place in the team. From round 1
// on, warmup and the first second lift low values to a floor instead. Needs sortedClients and
// numTeamClients as CalculateRanks leaves them.
static void G_CalculateSkillLevels(void)
{
    int round = g_currentRound.integer;
    if (g_gametype.integer != GT_KORV_LMS && g_aabasetime.integer >= 1)
    {
        // wide: a map script may set any base time
        long long matchTime = (long long)level.timeCurrent - level.startTime;
        // Elapsed time replaces the round counter here: with a base time of 5, 12 minutes give
        // 720000 / 300000 = round 2.
        long long rounds = matchTime / (g_aabasetime.integer * 60000LL);
        round = rounds < 0 ? 0 : VKR_HoldToInt(rounds);
    }
    kboolean warmup =
        (g_gamestate.integer == GS_WARMUP || g_gamestate.integer == GS_WARMUP_COUNTDOWN) ? ktrue
                                                                                         : kfalse;
    kboolean early =
        (warmup || G_WrapTimeSince(level.time, level.startTime) <= 1000) ? ktrue : kfalse;

    if (g_currentRound.integer < 1 || !early)
    {
        int larger = level.numTeamClients[0] > level.numTeamClients[1] ? level.numTeamClients[0]
                                                                       : level.numTeamClients[1];
        // Rounds a third of the larger team to the nearest integer, at least 1: 8 players give 3,
        // 4 give 1. Both teams share this size, so a smaller team may have nobody in the lowest
        // tier.
        int third = (int)(larger * (1.0 / 3.0) + 0.5);
        if (third < 1)
            third = 1;
        int base = (round > 1 ? round : 1) - 1;
        int position[TEAM_NUM_TEAMS] = {};
        for (int i = 0; i < level.numConnectedClients; i++)
        {
            gclient_t* cl = &level.clients[level.sortedClients[i]];
            team_t team = cl->sess.sessionTeam;
            int tier = 0;
            if (team == TEAM_AXIS || team == TEAM_ALLIES)
            {
                // Clients come in sorted order, so p is the place within the team: with third = 3,
                // places 0 to 2 get +1, 3 to 5 get 0 and later ones -1.
                int p = position[team]++;
                tier = p < third ? 1 : (p < 2 * third ? 0 : -1);
            }
            if (g_currentRound.integer < 1 && early)
                tier = 0;
            // Has to follow the line above: spectators keep the lowest tier even when the early
            // phase has levelled the others.
            if (team == TEAM_SPECTATOR)
                tier = -1;
            int group = BG_KorvClassToVKR(cl->ps.stats[STAT_PLAYER_CLASS]);
            // The group indexes skillpoints, so a class outside the three groups is counted as
            // group 0.
            if (group < 0 || group > 2)
                group = 0;
            for (int k = 0; k < 3; k++)
                cl->sess.skillpoints[k] = (float)base;
            const long long value = (long long)round + tier; // wide: the round may be any int
            // With round 3, base is 2 and the tiers give 4, 3 and 2. With round 0, base is 0 and
            // tier -1 is held at 0.
            cl->sess.skillpoints[group] = (float)(value > base ? value : base);
        }
        return;
    }
    // One level below the base used above: round 5 gives 3 where base would be 4. Higher values
    // stay, so levels reached earlier survive the start of a round.
    int floor = (round > 2 ? round : 2) - 2;
    for (int i = 0; i < level.numConnectedClients; i++)
    {
        gclient_t* cl = &level.clients[level.sortedClients[i]];
        for (int k = 0; k < 3; k++)
            if (cl->sess.skillpoints[k] < floor)
                cl->sess.skillpoints[k] = (float)floor;
    }
}

// Builds one character per client slot, '-' for a free one and otherwise the team digit, and cuts
// the string after the last occupied slot. Team 1, a free slot and team 2 give "1-2"; no clients
// give an empty string.
void ndpro_PlayerInfo(void)
{
    char info[MAX_CLIENTS + 1];
    int last = -1;
    for (int i = 0; i < level.maxclients && i < MAX_CLIENTS; i++)
    {
        const gclient_t* cl = &level.clients[i];
        if (cl->pers.connected == CON_DISCONNECTED)
        {
            info[i] = '-';
            continue;
        }
        // A client whose entity is not in use shows as 0, whatever its session team says.
        int team = g_entities[i].inuse ? cl->sess.sessionTeam : 0;
        info[i] = (char)('0' + team);
        last = i;
    }
    info[last + 1] = '\0';
    trap_Cvar_Set("P", info);
}

void CalculateRanks(void)
{
    level.follow1 = level.follow2 = -1;
    level.numConnectedClients = 0;
    level.numNonSpectatorClients = 0;
    level.numPlayingClients = 0;
    level.voteInfo.numVotingClients = 0;
    for (int t = 0; t < 2; t++)
    {
        level.numTeamClients[t] = 0;
        level.numFinalDead[t] = 0;
        level.voteInfo.numVotingTeamClients[t] = 0;
    }
    for (int i = 0; i < level.maxclients; i++)
    {
        gclient_t* cl = &level.clients[i];
        if (cl->pers.connected == CON_DISCONNECTED)
            continue;
        // Connecting clients and spectators are in the order as well; the tests below keep
        // spectators out of the counters that follow and connecting clients out of the playing
        // ones.
        level.sortedClients[level.numConnectedClients++] = i;
        if (cl->sess.sessionTeam == TEAM_SPECTATOR)
            continue;
        level.numNonSpectatorClients++;
        if (cl->pers.connected != CON_CONNECTED)
            continue;
        level.numPlayingClients++;
        kboolean bot = (g_entities[i].r.svFlags & SVF_BOT) ? ktrue : kfalse;
        if (!bot)
            level.voteInfo.numVotingClients++;
        team_t team = cl->sess.sessionTeam;
        if (team == TEAM_AXIS || team == TEAM_ALLIES)
        {
            level.numTeamClients[team - 1]++;
            if (!bot)
                level.voteInfo.numVotingTeamClients[team - 1]++;
            if (G_IsFinallyDead(&g_entities[i]))
                level.numFinalDead[team - 1]++;
        }
        // Filled before the sort, so these are the two lowest client numbers in play, not the two
        // best players.
        if (level.follow1 == -1)
            level.follow1 = i;
        else if (level.follow2 == -1)
            level.follow2 = i;
    }
    qsort(level.sortedClients, (size_t)level.numConnectedClients, sizeof(level.sortedClients[0]),
          SortRanks);

    // Tells which team leads, not a personal place: 0 for axis, 1 for allies, 2 for a tie. The
    // sorted clients all get the same value.
    int rank = level.teamScores[TEAM_AXIS] == level.teamScores[TEAM_ALLIES]
                   ? 2
                   : (level.teamScores[TEAM_AXIS] > level.teamScores[TEAM_ALLIES] ? 0 : 1);
    for (int i = 0; i < level.numConnectedClients; i++)
        level.clients[level.sortedClients[i]].ps.persistant[PERS_RANK] = rank;

    G_CalculateSkillLevels();

    trap_SetConfigstring(22, va("%i", level.firstbloodTeam));
    trap_SetConfigstring(CS_AXIS_WINS, va("%i", g_axiswins.integer));
    trap_SetConfigstring(CS_ALLIED_WINS, va("%i", g_alliedwins.integer));
    ndpro_PlayerInfo();

    if (g_gamestate.integer == GS_INTERMISSION)
        SendScoreboardMessageToAllClients();
    else
        CheckExitRules();
}

void CalculateHonor(void) {}

// Copies up to num characters and returns where the copy stopped; dest needs num + 1 bytes. At the
// end of src the result points at the terminating zero and is not null, so the caller tests for
// both.
const char* strcut(char* dest, const char* src, int num)
{
    if (!dest || !src || num <= 0)
        return nullptr;
    int i = 0;
    for (; i < num && src[i]; i++)
        dest[i] = src[i];
    dest[i] = '\0';
    return src + i;
}

static void G_StoreMapXPChunks(const char* kind, const char* text)
{
    const char* rest = text;
    // 600 characters become pieces of 250, 250 and 100, the first two ending in '+'. Exactly 250
    // give one piece without it. Pieces left from a longer text may remain under higher numbers,
    // but G_ReadTeamMapXP stops at the first piece without '+'.
    for (int chunk = 0; rest; chunk++)
    {
        // Room for the piece, the '+' and the terminating zero.
        char piece[MAPXP_CHUNK + 2];
        const char* next = strcut(piece, rest, MAPXP_CHUNK);
        if (!next || !*next)
            next = nullptr;
        else
            K_strcat(piece, sizeof(piece), "+");
        trap_Cvar_Set(va("%s_%smapxp%i", "vkr2", kind, chunk), piece);
        rest = next;
    }
}

// Appends one number per skill to what the configstring already holds, so the text grows by a
// group per call. Numbers of earlier maps are kept only if tarsk_getmapxp has put them back into
// the configstring before.
static void G_StoreTeamMapXP(int cs, int team, const char* kind)
{
    char text[MAX_STRING_CHARS];
    trap_GetConfigstring(cs, text, sizeof(text));
    for (int skill = 0; skill < SK_NUM_SKILLS; skill++)
        K_strcat(text, sizeof(text),
                 va(" %i", VKR_TruncateNativeInteger(level.teamXP[skill][team])));
    trap_SetConfigstring(cs, text);
    G_StoreMapXPChunks(kind, text);
}

void tarsk_storemapxp(void)
{
    G_StoreTeamMapXP(34, 0, "axis");
    G_StoreTeamMapXP(35, 1, "allied");
}

// Emptying piece 0 is enough for the cvars: with no '+' in it, the reader does not go on to later
// pieces.
void tarsk_clearmapxp(void)
{
    trap_SetConfigstring(34, "");
    trap_SetConfigstring(35, "");
    trap_Cvar_Set("vkr2_axismapxp0", "");
    trap_Cvar_Set("vkr2_alliedmapxp0", "");
}

static void G_ReadTeamMapXP(int cs, const char* kind)
{
    char text[MAPXP_MAXTEXT + 1];
    char chunk[MAX_STRING_CHARS];
    trap_Cvar_VariableStringBuffer(va("vkr2_%smapxp0", kind), text, sizeof(text));
    for (int n = 1; n < 64; n++)
    {
        // The marker is the last '+' of the joined text and is overwritten before the next piece
        // is added. This relies on the stored text having no '+' of its own.
        char* plus = strrchr(text, '+');
        if (!plus)
            break;
        *plus = '\0';
        trap_Cvar_VariableStringBuffer(va("vkr2_%smapxp%i", kind, n), chunk, sizeof(chunk));
        K_strcat(text, sizeof(text), chunk);
    }
    trap_SetConfigstring(cs, text);
}

void tarsk_getmapxp(void)
{
    G_ReadTeamMapXP(34, "axis");
    G_ReadTeamMapXP(35, "allied");
}
