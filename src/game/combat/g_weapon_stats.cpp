// Per-client, per-weapon counters of attacks, hits, kills, deaths and head shots,
// and the paged "tws1" reply. A hit counts once per shot: hitscan shots carry a
// token opened and closed around FireWeapon, projectiles a record per entity.
#include "g_combat.h"

#include <climits>
#include <cstring>

namespace
{

typedef struct
{
    int attacks;
    int hits;
    int kills;
    int deaths;
    int headshots;
} vkr_weaponStatsRow_t;

// One client's counters plus the state that stops a shot from counting twice. hitToken and
// headToken hold, for each weapon, the token of the last shot already counted, so comparing it
// with the active token answers whether this shot has scored.
typedef struct
{
    int initialized;
    int connectTime;
    int requestTime;
    int requested;
    unsigned generation;
    unsigned serial;
    unsigned hitToken[64];
    unsigned headToken[64];
    g_vkrStatsShot_t active;
    vkr_weaponStatsRow_t row[64];
} vkr_clientWeaponStats_t;

// Entity slots are reused, so a record is tied to its projectile by owner, connect time, weapon
// and trajectory start. If one of them differs, the record belongs to an earlier projectile.
typedef struct
{
    int valid;
    int owner;
    int connectTime;
    int weapon;
    int trajectoryTime;
    int hit;
    int head;
} vkr_projectileWeaponStats_t;

vkr_clientWeaponStats_t weaponStats[MAX_CLIENTS];
vkr_projectileWeaponStats_t projectileStats[MAX_GENTITIES];
unsigned statsGeneration;

void CountUp(int* counter)
{
    // Stops at the largest int instead of overflowing into negative counts.
    if (*counter < INT_MAX)
        (*counter)++;
}

unsigned NextGeneration(void)
{
    // Wraps to 1 and skips 0, the value a zeroed record holds, so a live record never shares its
    // generation with a cleared one.
    statsGeneration = statsGeneration == 0xFFFFFFFFu ? 1u : statsGeneration + 1u;
    return statsGeneration;
}

kboolean WeaponCounted(int weapon)
{
    // Weapon 0 means no weapon to the callers, and the rows end at 63, so this check also protects
    // the array indexes taken from the weapon number.
    if (weapon <= 0 || weapon >= 64)
        return kfalse;
    return (gearDef.weaponFile[weapon][0] && weaponDef[weapon].parsed) ? ktrue : kfalse;
}

kboolean OnTeam(const gentity_t* ent)
{
    const int team = ent->client->sess.sessionTeam;
    return (team == TEAM_AXIS || team == TEAM_ALLIES) ? ktrue : kfalse;
}

// reads a client or sequence number: digits only, no overflow
kboolean ParseCount(const char* text, int* out)
{
    if (!text[0])
        return kfalse;
    long long value = 0;
    for (const char* s = text; *s; s++)
    {
        if (*s < '0' || *s > '9')
            return kfalse;
        value = value * 10 + (*s - '0');
        // Checked after each digit, so the wide value stays far from its own limit however long
        // the text is. 2147483647 passes and 2147483648 is refused.
        if (value > INT_MAX)
            return kfalse;
    }
    *out = (int)value;
    return ktrue;
}

int NonNegative(int v)
{
    return v < 0 ? 0 : v;
}

} // namespace

// The way to a client's record for the functions below. It returns null unless the entity sits in
// its own client slot and is fully connected, and it renews the record on first use or when the
// connect time shows a new player in the slot.
static vkr_clientWeaponStats_t* VKR_StatsClient(gentity_t* ent)
{
    if (!ent || !ent->client)
        return nullptr;
    const int n = ent->s.number;
    if (n < 0 || n >= MAX_CLIENTS || &g_entities[n] != ent)
        return nullptr;
    if (ent->client->pers.connected != CON_CONNECTED)
        return nullptr;
    vkr_clientWeaponStats_t* stats = &weaponStats[n];
    if (!stats->initialized || stats->connectTime != ent->client->pers.connectTime)
    {
        memset(stats, 0, sizeof(*stats));
        stats->initialized = 1;
        // A new generation marks shots saved before the wipe as stale, which G_VKRWeaponStatsEnd
        // relies on.
        stats->generation = NextGeneration();
        stats->connectTime = ent->client->pers.connectTime;
    }
    return stats;
}

void G_VKRWeaponStatsResetAll(void)
{
    // Clearing the initialized flags is enough: each record is rebuilt when next asked for.
    // statsGeneration is left alone, so old generation numbers do not come back at once.
    memset(weaponStats, 0, sizeof(weaponStats));
    memset(projectileStats, 0, sizeof(projectileStats));
}

void G_VKRWeaponStatsReset(int clientNum)
{
    if (clientNum < 0 || clientNum >= MAX_CLIENTS)
        return;
    memset(&weaponStats[clientNum], 0, sizeof(weaponStats[clientNum]));
    // Projectiles still in flight lose their records too, so a later hit starts a fresh one.
    for (vkr_projectileWeaponStats_t& p : projectileStats)
        if (p.owner == clientNum)
            p.valid = 0;
}

g_vkrStatsShot_t G_VKRWeaponStatsBegin(gentity_t* ent, int weapon)
{
    g_vkrStatsShot_t previous = {0, 0, 0};
    vkr_clientWeaponStats_t* stats = VKR_StatsClient(ent);
    if (!stats)
        return previous;
    // The caller keeps the shot that was open before and hands it back to G_VKRWeaponStatsEnd, so
    // one shot may be nested inside another.
    previous = stats->active;
    // Cleared first, so a weapon or game state that is not counted leaves no open token, and
    // damage during such a shot is not credited to an earlier one.
    stats->active.token = 0;
    if (WeaponCounted(weapon) && g_gamestate.integer == GS_PLAYING && OnTeam(ent))
    {
        if (stats->serial == 0xFFFFFFFFu)
        {
            // When serials start again at 1, tokens remembered from the previous round could equal
            // new ones and hide real hits, so both tables are wiped. Serial 0 stays reserved for
            // no shot.
            stats->serial = 1;
            memset(stats->hitToken, 0, sizeof(stats->hitToken));
            memset(stats->headToken, 0, sizeof(stats->headToken));
        }
        else
        {
            stats->serial++;
        }
        stats->active.token = stats->serial;
        stats->active.generation = stats->generation;
        stats->active.weapon = weapon;
        CountUp(&stats->row[weapon].attacks);
    }
    return previous;
}

void G_VKRWeaponStatsEnd(gentity_t* ent, g_vkrStatsShot_t previous)
{
    vkr_clientWeaponStats_t* stats = VKR_StatsClient(ent);
    if (!stats)
        return;
    // If the record was reset while the shot ran, the saved generation no longer matches and the
    // old shot is not brought back. A saved token of 0 is harmless and restores the idle state.
    if (previous.token == 0 || previous.generation == stats->generation)
        stats->active = previous;
}

// the projectile entity that dealt a damage, when it is one of the attacker's
static kboolean OwnProjectile(const gentity_t* inflictor, const gentity_t* attacker, int mod)
{
    if (!inflictor)
        return kfalse;
    const int n = inflictor->s.number;
    // Numbers below MAX_CLIENTS are players, who cannot be projectiles. The address check ensures
    // the number really indexes this entity before it is used for projectileStats.
    if (n < MAX_CLIENTS || n >= MAX_GENTITIES || &g_entities[n] != inflictor)
        return kfalse;
    if (inflictor->parent != attacker || inflictor->r.ownerNum != attacker->s.number)
        return kfalse;
    // Direct and splash damage from the same projectile both qualify.
    if (mod != inflictor->methodOfDeath && mod != inflictor->splashMethodOfDeath)
        return kfalse;
    return ktrue;
}

// Names the weapon to credit, or 0 for none. When the attacker is his own inflictor the damage is
// an instant shot and takes the weapon of the open token; otherwise the weapon comes from the
// projectile, so switching weapons while it flies changes nothing.
int G_VKRWeaponStatsWeapon(gentity_t* inflictor, gentity_t* attacker, int mod)
{
    vkr_clientWeaponStats_t* stats = VKR_StatsClient(attacker);
    if (!stats)
        return 0;
    if (inflictor == attacker)
    {
        const g_vkrStatsShot_t* shot = &stats->active;
        // The means of death must be the one defined for the weapon being fired, so other damage
        // the player causes during the shot is not credited to it.
        if (!shot->token || !WeaponCounted(shot->weapon) || mod != weaponDef[shot->weapon].mod)
            return 0;
        return shot->weapon;
    }
    if (!OwnProjectile(inflictor, attacker, mod) || !WeaponCounted(inflictor->s.weapon))
        return 0;
    return inflictor->s.weapon;
}

// the session's record of the weapon's statistics slot; the per-weapon counters of both
// tables rise together
static weapon_stat_t* SessionRecord(gentity_t* ent, int weapon)
{
    return &ent->client->sess.aWeaponStats[BG_WeapStatForWeapon(weapon)];
}

void G_VKRWeaponStatsDamage(gentity_t* target, gentity_t* inflictor, gentity_t* attacker, int mod,
                            int take, kboolean wasAlive, kboolean head)
{
    // wasAlive is the victim's state before this damage. It keeps blows to a body from adding hits
    // or a second kill.
    if (attacker == target || mod == MOD_NUM_MODS || take <= 0 || !wasAlive ||
        g_gamestate.integer != GS_PLAYING)
        return;
    vkr_clientWeaponStats_t* shooter = VKR_StatsClient(attacker);
    if (!shooter)
        return;
    vkr_clientWeaponStats_t* victim = VKR_StatsClient(target);
    if (!victim || target->client->ps.pm_type == PM_DEAD)
        return;
    if (!OnTeam(target) || !OnTeam(attacker) || OnSameTeam(target, attacker))
        return;

    const int weapon = G_VKRWeaponStatsWeapon(inflictor, attacker, mod);
    if (!weapon)
        return;
    unsigned token = 0;
    vkr_projectileWeaponStats_t* projectile = nullptr;
    kboolean hitCounted, headCounted;
    if (inflictor == attacker)
    {
        token = shooter->active.token;
        // A shot with several pellets counts one hit. If the open token is 7, the first pellet
        // stores 7 for the weapon and later pellets find it equal. The token cannot be 0 here,
        // because G_VKRWeaponStatsWeapon would have returned 0.
        hitCounted = shooter->hitToken[weapon] == token ? ktrue : kfalse;
        headCounted = shooter->headToken[weapon] == token ? ktrue : kfalse;
    }
    else
    {
        const int n = inflictor->s.number;
        projectile = &projectileStats[n];
        const int owner = attacker->s.number;
        // A mismatch starts the record anew with hit and head cleared. Splash that reaches several
        // players keeps the same record, so it adds one hit in total.
        if (!projectile->valid || projectile->owner != owner ||
            projectile->connectTime != shooter->connectTime || projectile->weapon != weapon ||
            projectile->trajectoryTime != inflictor->s.pos.trTime)
        {
            projectile->valid = 1;
            projectile->owner = owner;
            projectile->connectTime = shooter->connectTime;
            projectile->weapon = weapon;
            projectile->trajectoryTime = inflictor->s.pos.trTime;
            projectile->hit = 0;
            projectile->head = 0;
        }
        hitCounted = projectile->hit ? ktrue : kfalse;
        headCounted = projectile->head ? ktrue : kfalse;
    }

    weapon_stat_t* session = SessionRecord(attacker, weapon);
    if (!hitCounted)
    {
        CountUp(&shooter->row[weapon].hits);
        session->hits++;
        if (projectile)
            projectile->hit = 1;
        else
            shooter->hitToken[weapon] = token;
    }
    // Judged apart from the hit: a shot whose first pellet struck the body can still add one head
    // shot with a later pellet.
    if (head && !headCounted)
    {
        CountUp(&shooter->row[weapon].headshots);
        session->headshots++;
        if (projectile)
            projectile->head = 1;
        else
            shooter->headToken[weapon] = token;
    }
    // Expects the damage to be already taken from the target's health. Kills are not limited to
    // one per shot: a single rocket that kills two players adds one hit and two kills.
    if (target->health <= 0)
    {
        CountUp(&shooter->row[weapon].kills);
        CountUp(&victim->row[weapon].deaths);
        session->kills++;
        // The victim's death is filed under the weapon that killed him, not the one he carried.
        SessionRecord(target, weapon)->deaths++;
    }
}

static kboolean G_StatsMayWatch(gentity_t* requester, int target)
{
    // A player may always ask for his own figures. Others are open only to a spectator or a limbo
    // player, for the client he follows or one marked in his reference list.
    if (requester->s.number == target)
        return ktrue;
    const clientSession_t* sess = &requester->client->sess;
    // a spectator, or a dead player in limbo who follows his team mates
    if (sess->sessionTeam != TEAM_SPECTATOR && !(requester->client->ps.pm_flags & PMF_LIMBO))
        return kfalse;
    if (sess->spectatorState == SPECTATOR_FOLLOW && sess->spectatorClient == target)
        return ktrue;
    // The list is a mask with one bit per client number, so clients above 31 can be watched only
    // by following them.
    return (target <= 31 && (requester->client->pers.mvReferenceList & (1 << target))) ? ktrue
                                                                                       : kfalse;
}

// Returns 0 only when the tag is not this protocol's, leaving the command to the caller. Any
// request with the right tag returns 1, even when it is refused without a reply.
int G_VKRWeaponStatsRequest(gentity_t* ent)
{
    char argClient[64], argTag[64], argSequence[64];
    trap_Argv(2, argTag, sizeof(argTag));
    if (strcmp(argTag, "vkr1") != 0)
        return 0;
    if (trap_Argc() != 4)
        return 1;
    vkr_clientWeaponStats_t* requester = VKR_StatsClient(ent);
    if (!requester || (ent->r.svFlags & SVF_BOT))
        return 1;
    trap_Argv(1, argClient, sizeof(argClient));
    trap_Argv(3, argSequence, sizeof(argSequence));
    int targetNum, sequence;
    if (!ParseCount(argClient, &targetNum) || targetNum > 63)
        return 1;
    if (!ParseCount(argSequence, &sequence) || sequence < 1)
        return 1;
    gentity_t* targetEnt = &g_entities[targetNum];
    vkr_clientWeaponStats_t* target = VKR_StatsClient(targetEnt);
    if (!target || !G_StatsMayWatch(ent, targetNum))
        return 1;
    // the level clock wraps: the time since the last request wraps with it
    if (requester->requested &&
        (int)((uint32_t)level.time - (uint32_t)requester->requestTime) < 500)
        return 1;
    // Set only after the other checks pass, so refused requests do not start or extend the 500
    // millisecond wait.
    requester->requested = 1;
    requester->requestTime = level.time;

    int weapons[64];
    int total = 0;
    // Lists the weapons with at least one nonzero counter first, because every page states the
    // total.
    for (int w = 1; w < 64; w++)
    {
        const vkr_weaponStatsRow_t* r = &target->row[w];
        if (r->attacks || r->hits || r->kills || r->deaths || r->headshots)
            weapons[total++] = w;
    }
    const clientSession_t* sess = &targetEnt->client->sess;
    int offset = 0;
    // The body runs at least once, so a player with no figures still gets a page with the session
    // totals. With 19 weapons the offsets are 0, 8 and 16, giving pages of 8, 8 and 3.
    do
    {
        char page[1024];
        Com_sprintf(page, sizeof(page), "tws1 %d %d %d %d %d %d %d %d", sequence, targetNum, offset,
                    total, NonNegative(sess->rounds), NonNegative(sess->damage_given),
                    NonNegative(sess->damage_received), NonNegative(sess->team_damage));
        // Eight rows keep a page within its buffer: a row takes at most 58 characters and the head
        // 92, about 556 of the 1024 available.
        for (int k = offset; k < total && k < offset + 8; k++)
        {
            const vkr_weaponStatsRow_t* r = &target->row[weapons[k]];
            K_strcat(page, sizeof(page),
                     va(" %d %d %d %d %d %d", weapons[k], r->attacks, r->hits, r->kills, r->deaths,
                        r->headshots));
        }
        trap_SendServerCommand(ent->s.number, page);
        offset += 8;
    } while (offset < total);
    return 1;
}
