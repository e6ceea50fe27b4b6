// Team rules: names and colours, frag bonuses, the two team flags, spawn
// points, objectives and checkpoints, and the team information message.
#include <cmath>
#include <cstddef>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "ai_calls.h"
#include "g_clients.h"
#include "g_destructibles.h"
#include "g_match.h"

// Holds the rules that depend on a player's side. Pickup_Team splits a flag touch into returning
// the player's own flag or taking the other, and both ways tell the map script. Objectives store
// their positions in level.spawntargets, and spawn selection scores the spots by distance to one
// of them, so objectives must register before players spawn. Captured checkpoints switch the
// SPAWN_ACTIVE bit that the selection looks for. CheckTeamStatus refreshes player locations about
// once a second and then sends each team its list if the text has changed.
#define SPAWN_ACTIVE        2
#define MAX_TEAM_SPAWNS     256
#define TINFO_CHARS         1400
#define SVF_TEAMINFO_HIDDEN 0x10
// The largest positive 32-bit int, stored in a carrier's powerup slot. CarriedFlagOf needs only a
// value other than zero.
#define FLAG_CARRIED        0x7fffffff

typedef struct
{
    float last_flag_capture;
    int last_capture_team;
} teamgame_t;

static teamgame_t teamgame;

void Team_InitGame(void)
{
    memset(&teamgame, 0, sizeof(teamgame));
}

// Teams other than the two sides come back unchanged, so a spectator stays a spectator.
int OtherTeam(int team)
{
    return team == TEAM_AXIS ? TEAM_ALLIES : team == TEAM_ALLIES ? TEAM_AXIS : team;
}

static const char* TeamTable(int team, const char* red, const char* blue, const char* spec,
                             const char* other)
{
    return team == TEAM_AXIS        ? red
           : team == TEAM_ALLIES    ? blue
           : team == TEAM_SPECTATOR ? spec
                                    : other;
}

const char* TeamName(int team)
{
    return TeamTable(team, "RED", "BLUE", "SPECTATOR", "FREE");
}

// Swaps only the two sides; spectators and free players get the same word as from TeamName.
const char* OtherTeamName(int team)
{
    return TeamTable(team, "BLUE", "RED", "SPECTATOR", "FREE");
}

const char* TeamColorString(int team)
{
    return TeamTable(team, "^1", "^4", "^3", "^7");
}

// A null entity sends the text to all clients.
void PrintMsg(gentity_t* ent, const char* fmt, ...)
{
    char msg[1024];
    va_list ap;
    va_start(ap, fmt);
    int len = K_vsnprintf(msg, sizeof(msg), fmt, ap);
    va_end(ap);
    // The longest text that fits is 1023 characters plus the terminator. Anything longer stops the
    // game instead of going out cut short.
    if (len < 0 || len >= (int)sizeof(msg))
        G_Error("PrintMsg overrun");
    // The text travels inside double quotes, and one within it would end the argument early.
    for (char* p = msg; *p; p++)
        if (*p == '"')
            *p = '\'';
    trap_SendServerCommand(ent ? (int)(ent - g_entities) : -1, va("print \"%s\"", msg));
}

// Only the team numbers are compared, so two spectators or two free players count as the same
// team. A missing entity or a non-client gives false.
kboolean OnSameTeam(gentity_t* ent1, gentity_t* ent2)
{
    if (!ent1 || !ent2 || !ent1->client || !ent2->client)
        return kfalse;
    return ent1->client->sess.sessionTeam == ent2->client->sess.sessionTeam ? ktrue : kfalse;
}

// Two words lead to class 3. The whole word must match, ignoring case, and -1 means unknown.
int Team_ClassForString(const char* name)
{
    static const struct
    {
        const char* word;
        int cls;
    } classes[] = {{"soldier", 0},    {"medic", 1},    {"engineer", 2},
                   {"lieutenant", 3}, {"fieldops", 3}, {"covertops", 4}};
    for (const auto& c : classes)
        if (!K_stricmp(name, c.word))
            return c.cls;
    return -1;
}

// Left squared to save the root, so callers compare with squared limits.
static float DistanceSquaredTo(const gentity_t* a, const vec3_t point)
{
    vec3_t d;
    VectorSubtract(a->r.currentOrigin, point, d);
    return d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
}

// ---- frag bonuses ----

static kboolean CarriedFlagOf(gclient_t* target, int attackerTeam)
{
    // A carrier holds the other side's flag: blue is looked up for an Axis player and red for
    // everyone else.
    int slot = target->sess.sessionTeam == TEAM_AXIS ? PW_BLUEFLAG : PW_REDFLAG;
    (void)attackerTeam;
    return target->ps.powerups[slot] ? ktrue : kfalse;
}

// The bonuses are tried in order. Killing a carrier pays 10 and ends the search, a kill near the
// attacker's own flag pays 5 and ends it, and only then do checkpoints count. Suicides and team
// kills pay nothing.
void Team_FragBonuses(gentity_t* targ, gentity_t* inflictor, gentity_t* attacker)
{
    (void)inflictor;
    if (!targ->client || !attacker || !attacker->client || targ == attacker ||
        OnSameTeam(targ, attacker))
        return;
    int team = attacker->client->sess.sessionTeam;
    if (CarriedFlagOf(targ->client, team))
    {
        AddScore(attacker, 10);
        attacker->client->pers.teamState.lastfraggedcarrier = (float)level.time;
        attacker->client->pers.teamState.fragcarrier++;
        // The carrier is dead, so the whole attacking team forgets when he last hurt someone.
        for (int i = 0; i < level.maxclients; i++)
            if (g_entities[i].inuse && level.clients[i].sess.sessionTeam == team)
                level.clients[i].pers.teamState.lasthurtcarrier = 0;
        return;
    }
    const char* flagName = team == TEAM_AXIS ? "team_CTF_redflag" : "team_CTF_blueflag";
    gentity_t* flag = nullptr;
    // Dropped copies are skipped because the base is where the home item stands.
    while ((flag = G_Find(flag, offsetof(gentity_t, classname), flagName)) != nullptr)
        if (!(flag->flags & FL_DROPPED_ITEM))
            break;
    if (flag)
    {
        // 160000 is 400 units squared. Either player being that close is enough, and so is a
        // successful CanDamage test at any distance.
        if (DistanceSquaredTo(targ, flag->r.currentOrigin) < 160000.0f ||
            DistanceSquaredTo(attacker, flag->r.currentOrigin) < 160000.0f ||
            CanDamage(flag, targ->r.currentOrigin) || CanDamage(flag, attacker->r.currentOrigin))
        {
            AddScore(attacker, 5);
            attacker->client->pers.teamState.basedefense++;
            return;
        }
    }
    gentity_t* cp = nullptr;
    while ((cp = G_Find(cp, offsetof(gentity_t, classname), "team_KORV_checkpoint")) != nullptr)
    {
        // The checkpoint must have left frame 0 and belong to the attacker's team, with the victim
        // within 600 units (360000 squared). The loop goes on after a hit, so a kill near two such
        // points can pay 3 + 1 = 4.
        if (cp->s.frame != 0 && cp->count == team &&
            DistanceSquaredTo(targ, cp->r.currentOrigin) < 360000.0f)
            AddScore(attacker, (cp->spawnflags & 1) ? 1 : 3);
    }
}

// ---- flags ----

static gentity_t* FlagHome(gentity_t* ent)
{
    // A dropped copy keeps its home item's number in s.otherEntityNum. With a number out of range,
    // or for a home item, the entity itself is the answer.
    if ((ent->flags & FL_DROPPED_ITEM) && ent->s.otherEntityNum >= 0 &&
        ent->s.otherEntityNum < MAX_GENTITIES)
        return &g_entities[ent->s.otherEntityNum];
    return ent;
}

// a map without a script_multiplayer has no game manager
static void Team_ManagerEvent(const char* params)
{
    if (level.gameManager)
        G_Script_ScriptEvent(level.gameManager, "trigger", params);
}

// s.density counts the flags available at the home item. Going from 0 to 1 brings the item back;
// going from 1 to 2 only raises the count, as the item needs no respawn.
void Team_ReturnFlag(gentity_t* ent)
{
    gentity_t* home = FlagHome(ent);
    if (home->s.density++ == 0)
        RespawnItem(home);
}

void Team_ResetFlag(gentity_t* ent)
{
    Team_ReturnFlag(ent);
}

void Team_DroppedFlagThink(gentity_t* ent)
{
    gentity_t* home = FlagHome(ent);
    int tag = ent->item ? ent->item->giTag : 0;
    if (tag == PW_REDFLAG || tag == PW_BLUEFLAG)
    {
        G_Script_ScriptEvent(home, "trigger", "returned");
        Team_ResetFlag(ent);
        Team_ManagerEvent(tag == PW_REDFLAG ? "axis_object_returned" : "allied_object_returned");
    }
    // Freed last, because Team_ResetFlag still reads the copy to find its home.
    G_FreeEntity(ent);
}

static int Team_TouchOurFlag(gentity_t* ent, gentity_t* other)
{
    // Touching the team's own flag on its stand does nothing; only a dropped copy can be returned.
    if (!(ent->flags & FL_DROPPED_ITEM))
        return 0;
    G_Printf("touched dropped flag\n");
    AddScore(other, 10);
    Team_ManagerEvent(other->client->sess.sessionTeam == TEAM_AXIS ? "axis_object_returned"
                                                                   : "allied_object_returned");
    G_Script_ScriptEvent(FlagHome(ent), "trigger", "returned");
    Team_ResetFlag(ent);
    return 0;
}

static int Team_TouchEnemyFlag(gentity_t* ent, gentity_t* other, int flagTeam)
{
    gclient_t* cl = other->client;
    // One flag fewer is left on the touched entity; the return value at the end depends on this
    // count.
    ent->s.density--;
    AddScore(other, 10);
    gentity_t* oldParent = ent->parent;
    // The thief is put in as parent only while the events below run, so that scripts can reach him
    // through the flag. The old parent is restored afterwards.
    ent->parent = other;
    int thiefTeam = cl->sess.sessionTeam;
    Team_ManagerEvent(thiefTeam == TEAM_AXIS ? "allied_object_stolen" : "axis_object_stolen");
    G_Script_ScriptEvent(ent, "trigger", "stolen");
    Bot_TeamScriptEvent(thiefTeam == TEAM_AXIS ? TEAM_ALLIES : TEAM_AXIS, "objective", "stolen");
    ent->parent = oldParent;

    // Taking the flag ends a disguise.
    cl->ps.powerups[PW_OPS_DISGUISED] = 0;
    cl->ps.powerups[flagTeam == TEAM_AXIS ? PW_REDFLAG : PW_BLUEFLAG] = FLAG_CARRIED;
    // The number of the home item is kept, not that of a dropped copy, so it stays valid when the
    // copy goes away.
    cl->flagParent = (int)(FlagHome(ent) - g_entities);
    cl->pers.teamState.flagsince = (float)level.time;
    // the home item keeps the map's "speedscale" percentage; a dropped copy has none
    cl->speedScale = FlagHome(ent)->splashDamage;
    // -1 says that none are left and 1 that some remain: a density of 1 drops to 0 and gives -1,
    // while 3 drops to 2 and gives 1.
    return ent->s.density <= 0 ? -1 : 1;
}

int Pickup_Team(gentity_t* ent, gentity_t* other)
{
    int flagTeam;
    // In these two game types the classname is ignored and the item counts as the Allied flag.
    if (g_gametype.integer == 0 || g_gametype.integer == 1)
        flagTeam = TEAM_ALLIES;
    else if (!strcmp(ent->classname, "team_CTF_redflag"))
        flagTeam = TEAM_AXIS;
    else if (!strcmp(ent->classname, "team_CTF_blueflag"))
        flagTeam = TEAM_ALLIES;
    else
    {
        PrintMsg(other, "Don't know what team the flag is on.\n");
        return 0;
    }
    other->message = ent->message;
    other->s.otherEntityNum2 = ent->s.modelindex2;
    // Game types 0 and 1 skip the own-flag case, so Allied players can pick the item up as well.
    if (other->client->sess.sessionTeam == flagTeam &&
        !(g_gametype.integer == 0 || g_gametype.integer == 1))
        return Team_TouchOurFlag(ent, other);
    return Team_TouchEnemyFlag(ent, other, flagTeam);
}

// ---- spawn points ----

static kboolean SpotUsable(gentity_t* spot)
{
    // Unlike TeamSpotCandidate, this does not ask for the SPAWN_ACTIVE bit.
    return !SpotWouldTelefrag(spot) && spot->entstate != STATE_INVISIBLE &&
                   G_SpawnOriginWorldClear(spot->s.origin)
               ? ktrue
               : kfalse;
}

// Counts only connected, living players on one of the two sides other than the given team.
// Spectators never count.
static kboolean LivingEnemy(gentity_t* e, int team)
{
    gclient_t* cl = e->client;
    if (!e->inuse || !cl || cl->pers.connected != CON_CONNECTED || e->health <= 0)
        return kfalse;
    int t = cl->sess.sessionTeam;
    return (t == TEAM_AXIS || t == TEAM_ALLIES) && t != team && cl->ps.pm_type != PM_DEAD &&
                   !(cl->ps.pm_flags & 0x4000)
               ? ktrue
               : kfalse;
}

// Prefers the spot whose nearest enemy is farthest away. Equal spots are split by the lower
// pressure from all enemies together, and full ties by chance.
static gentity_t* SelectDeathmatchSpot(int team)
{
    vec3_t enemies[MAX_CLIENTS];
    int numEnemies = 0;
    // Keeps the count within the enemies array.
    int limit = level.maxclients < MAX_CLIENTS ? level.maxclients : MAX_CLIENTS;
    for (int i = 0; i < limit; i++)
        if (LivingEnemy(&g_entities[i], team))
            VectorCopy(g_entities[i].r.currentOrigin, enemies[numEnemies++]);

    gentity_t* best = nullptr;
    double bestNearest = -1.0, bestPressure = 0.0;
    int ties = 0;
    gentity_t* spot = nullptr;
    while ((spot = G_Find(spot, offsetof(gentity_t, classname), "info_player_deathmatch")) !=
           nullptr)
    {
        if (!SpotUsable(spot))
            continue;
        // With no enemies both values stay 0 for every spot, so all usable spots tie and the
        // choice is random.
        double nearest = 0.0, pressure = 0.0;
        for (int e = 0; e < numEnemies; e++)
        {
            double dx = (double)spot->s.origin[0] - enemies[e][0];
            double dy = (double)spot->s.origin[1] - enemies[e][1];
            double dz = (double)spot->s.origin[2] - enemies[e][2];
            double d2 = dx * dx + dy * dy + dz * dz;
            if (e == 0 || d2 < nearest)
                nearest = d2;
            // Each enemy adds less the farther off he is: at 64 units the square is 4096 and he
            // adds 0.25. Squares below 1024, that is within 32 units, count as 1024, so one enemy
            // adds at most 1 and there is no division by zero.
            pressure += 1024.0 / (d2 > 1024.0 ? d2 : 1024.0);
        }
        kboolean better =
            !best || nearest > bestNearest || (nearest == bestNearest && pressure < bestPressure)
                ? ktrue
                : kfalse;
        // The second equal spot replaces the first with a chance of 1 in 2, the third with 1 in 3
        // and so on. This gives each a nearly equal share in a single pass.
        kboolean tie = best && nearest == bestNearest && pressure == bestPressure ? ktrue : kfalse;
        if (better)
        {
            best = spot;
            bestNearest = nearest;
            bestPressure = pressure;
            ties = 1;
        }
        else if (tie && rand() % ++ties == 0)
            best = spot;
    }
    return best;
}

static kboolean TeamSpotCandidate(gentity_t* spot)
{
    return !SpotWouldTelefrag(spot) && (spot->spawnflags & SPAWN_ACTIVE) &&
                   spot->entstate != STATE_INVISIBLE && spot->entstate != STATE_UNDERCONSTRUCTION &&
                   G_SpawnOriginWorldClear(spot->s.origin)
               ? ktrue
               : kfalse;
}

// Used when no spot passes TeamSpotCandidate. The first pass drops the telefrag and construction
// tests; the second asks only for an origin clear of the world. Null means that not even that was
// found.
static gentity_t* FallbackSpot(const char* classname)
{
    gentity_t* spot = nullptr;
    while ((spot = G_Find(spot, offsetof(gentity_t, classname), classname)) != nullptr)
        if ((spot->spawnflags & SPAWN_ACTIVE) && spot->entstate != STATE_INVISIBLE &&
            G_SpawnOriginWorldClear(spot->s.origin))
            return spot;
    // The first loop ended with spot at null, so this search starts again from the beginning.
    while ((spot = G_Find(spot, offsetof(gentity_t, classname), classname)) != nullptr)
        if (G_SpawnOriginWorldClear(spot->s.origin))
            return spot;
    return nullptr;
}

// The lower score is better: distance to the target plus penalties for spots whose group does not
// fit the current phase.
static double SpotScore(gentity_t* spot, const vec3_t target)
{
    double dx = (double)spot->s.origin[0] - target[0];
    double dy = (double)spot->s.origin[1] - target[1];
    double dz = (double)spot->s.origin[2] - target[2];
    double score = sqrt(dx * dx + dy * dy + dz * dz);
    int group = spot->vkrObjectiveScore;
    int phase = level.vkrSpawnPhase;
    // From phase 1 on, a spot without a group loses to a grouped one unless the latter scores over
    // 16000 worse.
    if (g_gametype.integer == GT_KORV && phase >= 1 && group == 0)
        score += 16000.0;
    // In phase 2, group 2 adds nothing, group 3 adds 2048 and group 1 adds 2048 * 1.5 = 3072. At
    // equal steps, a group ahead of the phase therefore costs less than one behind it.
    if (group != 0 && group != phase)
        score += group > phase ? 2048.0 * (group - phase) : 2048.0 * (0.5 + (phase - group));
    return score;
}

// Apart from the deathmatch branch nothing here is random: the candidate with the lowest score
// wins. Null is returned when the team has no spawn class or no spot is clear.
gentity_t* SelectRandomTeamSpawnPoint(int team, int spawnObjective, int preferredEntity,
                                      kboolean hostage)
{
    if (!hostage && g_gametype.integer == GT_VKR_BODYCOUNT && level.vkrCustomDMSpawns)
    {
        // If no deathmatch spot is usable, the selection goes on with the team spots.
        gentity_t* dm = SelectDeathmatchSpot(team);
        if (dm)
            return dm;
    }
    const char* classname = hostage               ? "team_hostage_spawn"
                            : team == TEAM_AXIS   ? "team_CTF_redspawn"
                            : team == TEAM_ALLIES ? "team_CTF_bluespawn"
                                                  : nullptr;
    if (!classname)
        return nullptr;

    gentity_t* candidates[MAX_TEAM_SPAWNS];
    int count = 0;
    // Pass 0 accepts only the preferred entity and is skipped for hostages or when none is given.
    // Pass 1 looks at all spots, but only if pass 0 found nothing.
    for (int pass = (preferredEntity >= 1 && !hostage) ? 0 : 1; pass < 2 && !count; pass++)
    {
        gentity_t* spot = nullptr;
        while ((spot = G_Find(spot, offsetof(gentity_t, classname), classname)) != nullptr &&
               count < MAX_TEAM_SPAWNS)
        {
            if (pass == 0 && (int)(spot - g_entities) != preferredEntity)
                continue;
            if (TeamSpotCandidate(spot))
                candidates[count++] = spot;
        }
    }
    if (!count)
        return FallbackSpot(classname);
    // The scores need a target position, so a map with candidates but no registered objective
    // stops here.
    if (!level.numspawntargets)
        G_Error("No spawnpoints found\n");

    int objective = spawnObjective;
    // Objectives count from 1 and the automatic choice from 0: an automatic value of 0 becomes
    // objective 1, which is spawntargets[0]. Numbers out of range fall back to 1 below.
    if (objective == 0)
        objective = (team == TEAM_AXIS ? level.axisAutoSpawn : level.alliesAutoSpawn) + 1;
    if (objective < 1 || objective > level.numspawntargets)
        objective = 1;
    const float* target = level.spawntargets[objective - 1];

    gentity_t* best = candidates[0];
    double bestScore = SpotScore(best, target);
    for (int i = 1; i < count; i++)
    {
        double score = SpotScore(candidates[i], target);
        // The strict comparison keeps the earlier spot when scores are equal.
        if (score < bestScore)
        {
            best = candidates[i];
            bestScore = score;
        }
    }
    return best;
}

gentity_t* SelectCTFSpawnPoint(team_t team, int teamstate, vec3_t origin, vec3_t angles,
                               int spawnObjective, int preferredEntity, kboolean hostage)
{
    (void)teamstate;
    gentity_t* spot = SelectRandomTeamSpawnPoint(team, spawnObjective, preferredEntity, hostage);
    if (!spot)
    {
        // Without a team spot the general selection takes over, with the map origin as the point
        // to avoid.
        vec3_t avoid = {0, 0, 0};
        return SelectSpawnPoint(avoid, origin, angles);
    }
    VectorCopy(spot->s.origin, origin);
    // Raises the player 9 units above the spot.
    origin[2] += 9;
    VectorCopy(spot->s.angles, angles);
    return spot;
}

// ---- team information ----

void TeamplayInfoMessage(team_t team)
{
    char list[TINFO_CHARS];
    list[0] = '\0';
    int len = 0, count = 0;
    for (int i = 0; i < level.numConnectedClients; i++)
    {
        int num = level.sortedClients[i];
        gentity_t* player = &g_entities[num];
        gclient_t* cl = player->client;
        if (!player->inuse || cl->pers.connected != CON_CONNECTED || cl->sess.sessionTeam != team ||
            (player->r.svFlags & SVF_TEAMINFO_HIDDEN))
            continue;
        // -1 marks a player with this movement flag set; otherwise negative health is shown as 0.
        int health = (cl->ps.pm_flags & 0x4000)      ? -1
                     : cl->ps.stats[STAT_HEALTH] < 0 ? 0
                                                     : cl->ps.stats[STAT_HEALTH];
        char entry[96];
        int n = Com_sprintf(entry, sizeof(entry), " %i %i %i %i %i", num,
                            cl->pers.teamState.location[0], cl->pers.teamState.location[1], health,
                            player->s.powerups);
        // the whole message, count included, stays below what the host takes
        char head[16];
        // Measured with the count this entry would bring, because going from 9 to 10 players makes
        // the head one character longer.
        int headLen = Com_sprintf(head, sizeof(head), "tinfo %i", count + 1);
        // Players that no longer fit are left out, and the count sent covers only those in the
        // list. The test also protects the list buffer, as long as SERVER_COMMAND_CHARS is not
        // larger than TINFO_CHARS.
        if (headLen + len + n >= SERVER_COMMAND_CHARS)
            break;
        // The extra byte copies the terminator, so the list is a complete string after each entry.
        memcpy(list + len, entry, (size_t)n + 1);
        len += n;
        count++;
    }
    char msg[TINFO_CHARS + 16];
    Com_sprintf(msg, sizeof(msg), "tinfo %i%s", count, list);
    // The last message of each team is kept, and an identical one is not sent again.
    char* kept = team == TEAM_AXIS ? level.tinfoAxis : level.tinfoAllies;
    if (!strcmp(kept, msg))
        return;
    // The size of tinfoAxis serves for both buffers, so the two must stay equally large.
    K_strncpyz(kept, msg, sizeof(level.tinfoAxis));
    for (int i = 0; i < level.numConnectedClients; i++)
    {
        int num = level.sortedClients[i];
        if (g_entities[num].inuse && level.clients[num].pers.connected == CON_CONNECTED &&
            level.clients[num].sess.sessionTeam == team)
            trap_SendServerCommand(num, msg);
    }
}

void CheckTeamStatus(void)
{
    // Goes on only when more than 1000 ms have passed since the last round.
    if (G_WrapTimeSince(level.time, level.lastTeamLocationTime) <= 1000)
        return;
    level.lastTeamLocationTime = level.time;
    // All locations are refreshed before any message is built, so both lists show the same moment.
    for (int i = 0; i < level.maxclients; i++)
    {
        gentity_t* ent = &g_entities[i];
        if (!ent->inuse || !ent->client || ent->client->pers.connected != CON_CONNECTED)
            continue;
        team_t t = ent->client->sess.sessionTeam;
        if (t != TEAM_AXIS && t != TEAM_ALLIES)
            continue;
        ent->client->pers.teamState.location[0] = (int)ent->r.currentOrigin[0];
        ent->client->pers.teamState.location[1] = (int)ent->r.currentOrigin[1];
    }
    // Relies on TEAM_AXIS and TEAM_ALLIES being neighbouring values in this order.
    for (int t = TEAM_AXIS; t <= TEAM_ALLIES; t++)
    {
        TeamplayInfoMessage((team_t)t);
        G_VKRFireteamInfoMessage((team_t)t);
    }
}

// ---- spawn point entities ----

static void DropSpotToFloor(gentity_t* ent)
{
    vec3_t end;
    VectorCopy(ent->s.origin, end);
    end[2] -= 4096;
    trace_t tr;
    trap_Trace(&tr, ent->s.origin, ent->r.mins, ent->r.maxs, end, ENTITYNUM_NONE, CONTENTS_SOLID);
    // The spot stays where the map put it if it starts inside something solid or finds no floor
    // within 4096 units.
    if (!tr.startsolid && tr.fraction < 1.0f)
        G_SetOrigin(ent, tr.endpos);
    ent->think = nullptr;
}

// Turns the spot toward its target. Without a target, or if none is found, the angles from the map
// remain.
static void FaceTarget(gentity_t* ent)
{
    if (!ent->target)
        return;
    gentity_t* target = G_PickTarget(ent->target);
    if (!target)
        return;
    vec3_t dir;
    VectorSubtract(target->s.origin, ent->s.origin, dir);
    vectoangles(dir, ent->s.angles);
}

static void Use_TeamSpawn(gentity_t* ent, gentity_t* other, gentity_t* activator)
{
    (void)other;
    (void)activator;
    // Each use flips the bit, so a second use undoes the first. Spots with the bit off are passed
    // over by TeamSpotCandidate.
    ent->spawnflags ^= SPAWN_ACTIVE;
    if (g_developer.integer)
        G_Printf((ent->spawnflags & SPAWN_ACTIVE) ? "setting %s %s active\n"
                                                  : "setting %s %s inactive\n",
                 ent->classname, ent->targetname ? ent->targetname : "");
}

static void Use_HostageSpawn(gentity_t* ent, gentity_t* other, gentity_t* activator)
{
    (void)ent;
    (void)other;
    (void)activator;
    // Works once: when the hostage is active or already secured, further uses change nothing.
    if (!level.vkrHostageActive && !level.vkrHostageSecured)
        level.vkrHostageActive = ktrue;
}

static void SetupTeamSpawn(gentity_t* ent)
{
    char* group = nullptr;
    G_SpawnString("spawngroup", "0", &group);
    // This is the group that SpotScore compares with the spawn phase. Without the key it is 0,
    // meaning no group.
    ent->vkrObjectiveScore = atoi(group);
    VectorSet(ent->r.mins, -16, -16, -24);
    VectorSet(ent->r.maxs, 16, 16, 32);
    FaceTarget(ent);
    // The drop to the floor runs one frame later instead of during spawning. It traces with the
    // box set above.
    ent->think = DropSpotToFloor;
    ent->nextthink = G_WrapTime(level.time, FRAMETIME);
}

void SP_team_CTF_redspawn(gentity_t* ent)
{
    SetupTeamSpawn(ent);
    ent->use = Use_TeamSpawn;
}

// Picks out two Allied spots on this one map by their exact coordinates; SP_team_CTF_bluespawn
// frees them so they cannot be chosen.
static kboolean SnowSpotRemoved(const gentity_t* ent)
{
    if (K_stricmp(level.rawmapname, "obj_snow"))
        return kfalse;
    const float* o = ent->s.origin;
    return o[0] == 2334.0f && o[2] == -104.0f && (o[1] == 1002.0f || o[1] == 1266.0f) ? ktrue
                                                                                      : kfalse;
}

void SP_team_CTF_bluespawn(gentity_t* ent)
{
    if (SnowSpotRemoved(ent))
    {
        G_FreeEntity(ent);
        return;
    }
    SetupTeamSpawn(ent);
    ent->use = Use_TeamSpawn;
}

void SP_team_hostage_spawn(gentity_t* ent)
{
    SetupTeamSpawn(ent);
    ent->use = Use_HostageSpawn;
}

static void ObsoleteSpawn(gentity_t* ent)
{
    G_Printf("^1team_ctf_*player entities are now obsolete, please remove them!\n");
    G_FreeEntity(ent);
}

void SP_team_CTF_redplayer(gentity_t* ent)
{
    ObsoleteSpawn(ent);
}

void SP_team_CTF_blueplayer(gentity_t* ent)
{
    ObsoleteSpawn(ent);
}

// ---- objectives ----

static void SetObjectiveString(gentity_t* ent)
{
    char cs[MAX_STRING_CHARS];
    // The present string is read first and only single keys are replaced, so other keys in it
    // survive.
    trap_GetConfigstring(ent->count, cs, sizeof(cs));
    Info_SetValueForKey(cs, "spawn_targ", ent->message);
    Info_SetValueForKey(cs, "x", va("%i", G_TruncateToInt(ent->s.origin[0])));
    Info_SetValueForKey(cs, "y", va("%i", G_TruncateToInt(ent->s.origin[1])));
    if (level.ccLayers)
        Info_SetValueForKey(cs, "z", va("%i", G_TruncateToInt(ent->s.origin[2])));
    Info_SetValueForKey(cs, "t", va("%i", ent->count2));
    trap_SetConfigstring(ent->count, cs);
}

static void team_korv_objective_use(gentity_t* ent, gentity_t* other, gentity_t* activator)
{
    (void)other;
    (void)activator;
    // The low byte holds the side: 1 becomes 2 and anything else becomes 1. The 0x100 bit is
    // carried over, so 0x101 turns into 0x102.
    int side = (ent->count2 & 0xff) == 1 ? 2 : 1;
    ent->count2 = (ent->count2 & 0x100) | side;
    SetObjectiveString(ent);
}

// Runs as a think 100 ms after spawning. The same index n picks the configstring and the place in
// level.spawntargets, so this objective has the number n + 1 in spawn selection.
static void objective_Register(gentity_t* ent)
{
    int n = level.numspawntargets;
    if (n >= MAX_MULTI_SPAWNTARGETS)
        G_Error("SP_team_KORV_objective: exceeded MAX_MULTI_SPAWNTARGETS (%d)\n",
                MAX_MULTI_SPAWNTARGETS);
    // Must be set before SetObjectiveString, which uses it as the configstring index.
    ent->count = CS_MULTI_SPAWNTARGETS + n;
    SetObjectiveString(ent);
    ent->use = team_korv_objective_use;
    VectorCopy(ent->s.origin, level.spawntargets[n]);
    level.numspawntargets = n + 1;
    char cs[MAX_STRING_CHARS];
    trap_GetConfigstring(CS_MULTI_INFO, cs, sizeof(cs));
    Info_SetValueForKey(cs, "numspawntargets", va("%d", level.numspawntargets));
    trap_SetConfigstring(CS_MULTI_INFO, cs);
    ent->think = nullptr;
}

void SP_team_KORV_objective(gentity_t* ent)
{
    char* desc = nullptr;
    G_SpawnString("description", "WARNING: No objective description set", &desc);
    ent->message = G_NewString(desc);
    ent->s.eType = 60;
    // If both flags are set, the first decides.
    if (ent->spawnflags & 1)
        ent->count2 = 1;
    else if (ent->spawnflags & 2)
        ent->count2 = 2;
    ent->think = objective_Register;
    ent->nextthink = G_WrapTime(level.time, 100);
}

// ---- checkpoints ----

static void checkpoint_touch(gentity_t* self, gentity_t* other, trace_t* trace);
static void checkpoint_spawntouch(gentity_t* self, gentity_t* other, trace_t* trace);
static void checkpoint_use(gentity_t* ent, gentity_t* other, gentity_t* activator);

// Ends the transition begun by a capture and gives back the handler that CaptureDone took away.
static void checkpoint_think(gentity_t* self)
{
    // Frames 1 and 6 settle to 3, the Axis state, and 2 and 5 to 4, the Allied state. Frames 7 and
    // 8 go back to 0, the bare pole, while 0, 3 and 4 stay.
    static const int settled[9] = {0, 3, 4, 3, 4, 4, 3, 0, 0};
    if (self->s.frame >= 0 && self->s.frame < 9)
        self->s.frame = settled[self->s.frame];
    // The flags must be tested in the same order as in SP_team_KORV_checkpoint, or the point would
    // change its way of being taken after the first capture.
    if (self->spawnflags & 1)
        self->touch = checkpoint_spawntouch;
    else if (self->spawnflags & 2)
        self->use = checkpoint_use;
    else
        self->touch = checkpoint_touch;
    self->nextthink = 0;
}

// Common end of both kinds of capture: drops the disguise, tells the map script and locks the
// point for one second.
static void CaptureDone(gentity_t* self, gentity_t* other)
{
    other->client->ps.powerups[PW_OPS_DISGUISED] = 0;
    G_Script_ScriptEvent(self, "trigger",
                         other->client->sess.sessionTeam == TEAM_AXIS ? "axis_capture"
                                                                      : "allied_capture");
    // neither touch nor use until the state settles: a hold started now would
    // replace the settling think and leave the flag in its transition
    self->touch = nullptr;
    self->use = nullptr;
    self->think = checkpoint_think;
    self->nextthink = G_WrapTime(level.time, 1000);
}

static void checkpoint_touch(gentity_t* self, gentity_t* other, trace_t* trace)
{
    (void)trace;
    // The owning team gets nothing for touching its own point.
    if (!other->client || self->count == (int)other->client->sess.sessionTeam)
        return;
    int team = other->client->sess.sessionTeam;
    // Taking a point that has already left frame 0 pays 5, a fresh one 3.
    AddScore(other, self->s.frame != 0 ? 5 : 3);
    // The frame picks the transition: Axis go from 0 to 1 and from the Allied 4 to 6; Allies go
    // from 0 to 2 and from the Axis 3 to 5.
    if (team == TEAM_AXIS)
        self->s.frame = self->s.frame == 0 ? 1 : self->s.frame == 4 ? 6 : 3;
    else
        self->s.frame = self->s.frame == 0 ? 2 : self->s.frame == 3 ? 5 : 4;
    self->count = team;
    // Puts the hold meter at the new owner's end, 0 for Axis and 10 for Allies, from where
    // checkpoint_use counts.
    self->health = team == TEAM_AXIS ? 0 : 10;
    G_AddEvent(self, EV_GENERAL_SOUND, self->noise_index);
    CaptureDone(self, other);
}

// Every entity with the checkpoint's target name is visited: the new owner's spawns are switched
// on and the enemy's off, while other classes are left alone.
static void SwitchSpawnTargets(gentity_t* self, int team)
{
    if (!self->target)
        return;
    const char* own = team == TEAM_AXIS ? "team_CTF_redspawn" : "team_CTF_bluespawn";
    const char* theirs = team == TEAM_AXIS ? "team_CTF_bluespawn" : "team_CTF_redspawn";
    gentity_t* t = nullptr;
    while ((t = G_FindByTargetname(t, self->target)) != nullptr)
    {
        if (!strcmp(t->classname, own))
            t->spawnflags |= SPAWN_ACTIVE;
        else if (!strcmp(t->classname, theirs))
            t->spawnflags &= ~SPAWN_ACTIVE;
    }
}

static void checkpoint_spawntouch(gentity_t* self, gentity_t* other, trace_t* trace)
{
    (void)trace;
    if (!other->client || self->count == (int)other->client->sess.sessionTeam)
        return;
    int team = other->client->sess.sessionTeam;
    // Saved because count is overwritten next, and the test for a first capture below needs the
    // previous owner.
    int oldOwner = self->count;
    int old = self->s.frame;
    self->count = team;
    AddScore(other, old != 0 ? 2 : 1);
    int next;
    // With spawnflag 8 the Axis raise no flag of their own: an Allied 4 goes to 8, which later
    // settles to 0, and 0 stays 0. Spawnflag 4 does the same for the Allies through frame 7.
    if (team == TEAM_AXIS)
        next = old == 4   ? ((self->spawnflags & 8) ? 8 : 6)
               : old == 0 ? ((self->spawnflags & 8) ? 0 : 1)
                          : 3;
    else
        next = old == 3   ? ((self->spawnflags & 4) ? 7 : 5)
               : old == 0 ? ((self->spawnflags & 4) ? 0 : 2)
                          : 4;
    self->s.frame = next;
    if (next != old)
        G_AddEvent(self, EV_GENERAL_SOUND, self->noise_index);
    // A first capture that leaves the pole bare ends here, with the score and new owner kept but
    // no script event and no switch of spawns.
    if (next == 0 && oldOwner == -1)
        return;
    CaptureDone(self, other);
    SwitchSpawnTargets(self, team);
}

// Runs when nobody has used the point for two seconds and moves the meter back to the owner's end,
// so partial progress is lost.
static void checkpoint_hold_think(gentity_t* self)
{
    self->health = self->count == TEAM_ALLIES ? 10 : 0;
    self->think = nullptr;
}

static void checkpoint_use(gentity_t* ent, gentity_t* other, gentity_t* activator)
{
    (void)other;
    if (!activator || !activator->client)
        return;
    int team = activator->client->sess.sessionTeam;
    // A point without an owner is taken by the first use.
    if (ent->count < 0)
    {
        checkpoint_touch(ent, activator, nullptr);
        return;
    }
    // count2 holds the time of the last step, so the meter moves at most one step per server time,
    // however many players use it.
    if (ent->count == team || ent->count2 == level.time)
        return;
    ent->count2 = level.time;
    // Axis pull the meter down to 0 and Allies push it up to 10. From an Allied 10, nine Axis uses
    // leave 1 and the tenth captures.
    ent->health += team == TEAM_AXIS ? -1 : 1;
    int left = team == TEAM_AXIS ? ent->health : 10 - ent->health;
    if (left <= 0)
    {
        checkpoint_touch(ent, activator, nullptr);
        return;
    }
    // Integer division: 9 steps left announce 5 seconds and 1 step left announces 1.
    trap_SendServerCommand((int)(activator - g_entities),
                           va("cp \"Flag will be held in %i seconds!\n\"", left / 2 + 1));
    // Each use puts the reset off for another 2000 ms.
    ent->think = checkpoint_hold_think;
    ent->nextthink = G_WrapTime(level.time, 2000);
}

void SP_team_KORV_checkpoint(gentity_t* ent)
{
    // Captures are reported to the map script through this entity, so it has to have a script
    // name.
    if (!ent->scriptName)
        G_Error("team_KORV_checkpoint must have a \"scriptname\"\n");
    char* noise = nullptr;
    G_SpawnString("noise", "sound/movers/doors/door6_open.wav", &noise);
    ent->noise_index = G_SoundIndex(noise);
    ent->s.eType = 18;
    ent->s.modelindex =
        G_ModelIndex(ent->model ? ent->model : "models/multiplayer/flagpole/flagpole.md3");
    VectorSet(ent->r.mins, -8, -8, 0);
    VectorSet(ent->r.maxs, 8, 8, 128);
    ent->r.contents = CONTENTS_TRIGGER;
    // -1 means no owner, which checkpoint_use takes as free for capture.
    ent->count = -1;
    ent->count2 = -1;
    ent->s.frame = 0;
    ent->health = 0;
    if (ent->spawnflags & 1)
        ent->touch = checkpoint_spawntouch;
    else if (ent->spawnflags & 2)
        ent->use = checkpoint_use;
    else
        ent->touch = checkpoint_touch;
    G_SetOrigin(ent, ent->s.origin);
    trap_LinkEntity(ent);
}
