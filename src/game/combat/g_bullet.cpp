// Hitscan bullets: the seeded end point of a shot, one bullet, and the nine
// pellets of a shotgun. The seed and spreads live in the player state, so a
// client can reproduce the same end points.
#include "g_combat.h"

#include "bg_pierce.h"

#include <cstring>

namespace
{

// Handling numbers are in thousandths: with kSpreadScale a value of 500 becomes a factor of 0.5.
const float kSpreadScale = 0.001f;
const float kSpreadFactor = 0.7f;
const float kMinimumUnit = 0.08192f;
const float kProneMinimum = 0.33333f;
const float kDuckedMinimum = 0.66667f;
const float kScatter = 1.27f;
const float kScatterAngle = 3.141f;
const kext_t kPi = kext_atan((kext_t)1) * 4;

// the generator of the shared code, on an unsigned 32-bit seed
float SeedRandom(unsigned* seed)
{
    *seed = *seed * 69069u + 1u;
    // The low 16 bits alone are used, so the result lies in [0, 1) and fits a float exactly.
    return (float)(*seed & 0xffffu) / 65536.0f;
}

float SeedCrandom(unsigned* seed)
{
    const kext_t r = E(SeedRandom(seed));
    return (float)((kext_t)2 * (r - (kext_t)0.5));
}

// the inputs of one end point, from the player state or an aim record
struct ShotInputs
{
    unsigned seed;
    bool aiming;
    bool prone;
    bool ducked;
    int movementSpread;
    int shotSpread;
    int phase;
    const float* shotAngles;
    const float* muzzle;
    const float* right;
    const float* up;
};

// Gives the spread in units at the far end of the shot, before kScatter, and sets the trace
// length. exact is set for a scoped weapon while aiming, which then gets no scatter.
float ShotSpread(const vkr_weaponDef_t* def, const ShotInputs& in, bool* exact, float* length)
{
    kext_t a = 0, b = 0;
    if (!in.aiming)
    {
        // While aiming both factors stay 0, so the spread can come from the minimum alone.
        a = E(def->handling[0]) * E(kSpreadScale);
        b = E(def->handling[3]) * E(kSpreadScale);
    }
    // With handling[0] = 500, handling[3] = 200 and both spreads at 1000 this is 0.7 * (1000 * 0.2
    // + 1000 * 0.5) = 490.
    float spread = (float)(E(kSpreadFactor) * (E(in.movementSpread) * b + E(in.shotSpread) * a));
    kext_t minimum = E(def->handling[2]) * E(kMinimumUnit);
    // This is a floor, not an addition: handling[2] = 1000 gives 81.92 standing, about 54.6 ducked
    // and 27.3 prone.
    if (minimum > 0)
    {
        if (in.prone)
            minimum *= E(kProneMinimum);
        else if (in.ducked)
            minimum *= E(kDuckedMinimum);
        if (minimum > E(spread))
            spread = (float)minimum;
    }
    *exact = def->scoped > 0;
    *length = def->scoped > 0 ? 16384.0f : 8192.0f;
    // Fired without aiming, a scoped weapon loses its exactness and double length; under
    // sniperRules a fixed 1200 replaces even the minimum.
    if (!in.aiming && def->scoped > 0)
    {
        *exact = false;
        *length = 8192.0f;
        if (def->sniperRules)
            spread = 1200.0f;
    }
    return spread;
}

void EndPoint(const vkr_weaponDef_t* def, ShotInputs in, vec3_t end)
{
    bool exact;
    float length;
    const float spread = ShotSpread(def, in, &exact, &length);
    vec3_t dir;
    AngleVectors(in.shotAngles, dir, nullptr, nullptr);
    for (int i = 0; i < 3; i++)
        end[i] = (float)(E(in.muzzle[i]) + E(dir[i]) * E(length));

    float swayRight = 0, swayUp = 0;
    if (!in.aiming)
    {
        // The sway goes round a circle of 600 units once per 1000 of phase: phase 0 points up,
        // phase 250 right.
        const kext_t p = E(in.phase) * ((kext_t)2 * kPi / (kext_t)1000);
        swayRight = (float)((kext_t)600 * kext_sin(p));
        swayUp = (float)((kext_t)600 * kext_cos(p));
    }
    // exact implies aiming, so both sways are 0 here and nothing is dropped.
    if (exact)
        return;
    // in is a copy, so these draws leave the caller's seed alone. Their order counts: radius
    // first, then angle. The square root spreads hits evenly over the disc instead of crowding the
    // centre.
    const float radius = (float)kext_sqrt(E(SeedRandom(&in.seed)));
    const float angle = (float)(E(SeedCrandom(&in.seed)) * E(kScatterAngle));
    const kext_t reach = E(radius) * E(spread) * E(kScatter);
    const float lateral = (float)(kext_cos(E(angle)) * reach + E(swayRight));
    const float vertical = (float)(kext_sin(E(angle)) * reach + E(swayUp));
    // Rounding to float after right and again after up is part of the result; one joint sum could
    // differ in the last bits.
    for (int i = 0; i < 3; i++)
        end[i] = (float)(E(end[i]) + E(in.right[i]) * E(lateral));
    for (int i = 0; i < 3; i++)
        end[i] = (float)(E(end[i]) + E(in.up[i]) * E(vertical));
}

kboolean Rewinds(gentity_t* ent)
{
    return ((g_antilag.integer & 1) && ent->client && !(ent->r.svFlags & SVF_BOT)) ? ktrue : kfalse;
}

} // namespace

// spread is ignored. muzzleTrace, right and up are shared variables that must already describe
// this shooter, and ent needs a client.
void Bullet_Endpos(gentity_t* ent, float spread, vec3_t end)
{
    (void)spread;
    const playerState_t* ps = &ent->client->ps;
    ShotInputs in;
    in.seed = (unsigned)ps->stats[7];
    in.aiming = (ps->stats[STAT_XP] & AIM_ACTIVE_BIT) != 0;
    in.prone = (ps->eFlags & EF_PRONE_BIT) != 0;
    in.ducked = (ps->pm_flags & 1) != 0;
    in.movementSpread = ps->holdable[0];
    in.shotSpread = ps->holdable[1];
    in.phase = ps->stats[13];
    in.shotAngles = ent->client->pmext.vkrShotAngles;
    in.muzzle = muzzleTrace;
    in.right = right;
    in.up = up;
    EndPoint(G_WeaponDefinition(ent->s.weapon), in, end);
}

// The same end point in double precision with the generator steps written out.
void VKR_BulletEndpos(const vkr_weaponDef_t* def, const vkr_bulletAim_t* aim, vec3_t end)
{
    // The steps mirror ShotSpread and EndPoint, so a changed formula or constant there has to
    // change here too.
    double a = 0, b = 0;
    if (!aim->aiming)
    {
        a = def->handling[0] * (double)kSpreadScale;
        b = def->handling[3] * (double)kSpreadScale;
    }
    float spread = (float)((double)kSpreadFactor * (aim->movementSpread * b + aim->shotSpread * a));
    double minimum = def->handling[2] * (double)kMinimumUnit;
    if (minimum > 0)
    {
        if (aim->prone)
            minimum *= (double)kProneMinimum;
        else if (aim->ducked)
            minimum *= (double)kDuckedMinimum;
        if (minimum > spread)
            spread = (float)minimum;
    }
    bool exact = def->scoped > 0;
    double length = def->scoped > 0 ? 16384 : 8192;
    if (!aim->aiming && def->scoped > 0)
    {
        exact = false;
        length = 8192;
        if (def->sniperRules)
            spread = 1200.0f;
    }
    vec3_t dir;
    AngleVectors(aim->shotAngles, dir, nullptr, nullptr);
    for (int i = 0; i < 3; i++)
        end[i] = (float)(aim->muzzle[i] + dir[i] * length);
    float swayRight = 0, swayUp = 0;
    if (!aim->aiming)
    {
        const double p = aim->phase * (double)0.0062831854f;
        swayRight = (float)(600 * sin(p));
        swayUp = (float)(600 * cos(p));
    }
    if (exact)
        return;
    // The first and second generator steps taken straight from the seed, modulo 65536: 69069
    // leaves 3533, its square 30249, and 69069 + 1 leaves 3534. Seed 1 gives 3534 and 33783, the
    // same bits as two SeedRandom calls.
    const unsigned first = (aim->seed * 3533u + 1u) & 0xffffu;
    const unsigned second = (aim->seed * 30249u + 3534u) & 0xffffu;
    const float radius = (float)sqrt((double)((float)first / 65536.0f));
    const float angle = (float)((2.0 * ((float)second / 65536.0f) - 1.0) * (double)kScatterAngle);
    const double reach = (double)radius * spread * (double)kScatter;
    const float lateral = (float)(cos((double)angle) * reach + swayRight);
    const float vertical = (float)(sin((double)angle) * reach + swayUp);
    for (int i = 0; i < 3; i++)
        end[i] = (float)(end[i] + (double)aim->right[i] * lateral);
    for (int i = 0; i < 3; i++)
        end[i] = (float)(end[i] + (double)aim->up[i] * vertical);
}

// Call this once per bullet: the hit flags it clears must last through all segments of that
// bullet.
void G_BulletShotContext(vkrBulletTraceContext_t* context, gentity_t* source, gentity_t* attacker)
{
    memset(context, 0, sizeof(*context));
    if (attacker && attacker->client && attacker->client->vkrRewind.shotQueryActive)
    {
        context->shotTime = (unsigned)attacker->client->vkrRewind.requestedTime;
        context->receiptCeiling = (unsigned)attacker->client->vkrRewind.receiptCeiling;
    }
    else
    {
        context->shotTime = context->receiptCeiling = (unsigned)level.time;
    }
    // Counting the shooter as already hit makes the trace skip him.
    if (source && source->client && source->s.number >= 0 && source->s.number < MAX_CLIENTS)
        context->hit[source->s.number] = ktrue;
}

void Bullet_Fire(gentity_t* ent, float spread, int damage)
{
    (void)damage;
    G_VKRHitDebugShot(ent, 2);
    // Kept in a local so the shift and the restore stay paired; the end point, trace and damage
    // all run between them.
    const kboolean rewind = Rewinds(ent);
    if (rewind)
        G_TimeShiftAllClients(ent, ktrue);

    const int seed = ent->client->ps.stats[7];
    vec3_t end;
    Bullet_Endpos(ent, spread, end);
    const vkr_weaponDef_t* def = G_WeaponDefinition(ent->client->ps.weapon);
    int bulletDamage = def->damage;
    // An aimed shot of 75 damage becomes 112.
    if (def->sniperRules && (ent->client->ps.stats[STAT_XP] & AIM_ACTIVE_BIT))
        bulletDamage = G_TruncInt(E(bulletDamage) * E(1.5f));

    vkrBulletTraceContext_t context;
    G_BulletShotContext(&context, ent, ent);
    // Energy starts at the weapon's penetration, with no distance limit. Budgets of 4 walls, 4
    // bodies and 8 passes let the bullet leave up to four walls and three bodies; a fourth body
    // stops it.
    G_VKRBulletFireExtended(ent, ent, muzzleTrace, end, 0, bulletDamage, def->penetration, 0, 0, 4,
                            4, 8, seed, kfalse, &context);
    if (rewind)
        G_UnTimeShiftAllClients(ent);
}

void Weapon_Shotgun_Fire(gentity_t* ent)
{
    gentity_t* tent = G_TempEntity(muzzleTrace, EV_VKR_SHOTGUN);
    vec3_t end;
    Bullet_Endpos(ent, 0, end);
    for (int i = 0; i < 3; i++)
        tent->s.origin2[i] = (float)G_TruncInt(E(end[i]) - E(muzzleTrace[i]));
    // Eight bits of the seed go into the event, and the pattern below runs on the event's own
    // values, truncated direction included, so a reader of the event has the same inputs. Seed 300
    // becomes 44.
    tent->s.eventParm = ent->client->ps.stats[7] & 0xff;
    tent->s.otherEntityNum = ent->s.number;
    ShotgunPattern(tent->s.pos.trBase, tent->s.origin2, tent->s.eventParm, ent);
}

void ShotgunPattern(vec3_t origin, vec3_t direction, int seed, gentity_t* ent)
{
    G_VKRHitDebugShot(ent, 2);
    vec3_t f, r, u;
    VectorCopy(direction, f);
    VectorNormalize(f);
    PerpendicularVector(r, f);
    CrossProduct(f, r, u);
    const vkr_weaponDef_t* def = G_WeaponDefinition(ent->client->ps.weapon);
    // Each pellet has a ninth, truncated: 100 damage gives 11.
    const int damage = G_TruncInt(E(def->damage) * E((float)(1.0 / 9.0)));
    const kboolean rewind = Rewinds(ent);
    if (rewind)
        G_TimeShiftAllClients(ent, ktrue);

    // s is passed by address, so any step made for one pellet carries on to the next and into the
    // deflection seed.
    int s = seed;
    for (int pellet = 0; pellet < 9; pellet++)
    {
        vec3_t end;
        BG_ShotgunPelletEnd(origin, f, r, u, &s, end);
        // A new context per pellet lets several pellets hit the same player.
        vkrBulletTraceContext_t context;
        G_BulletShotContext(&context, ent, ent);
        G_VKRBulletFireExtended(ent, ent, muzzleTrace, end, 0, damage, def->penetration, 0, 0, 1, 1,
                                8, s, ktrue, &context);
    }
    if (rewind)
        G_UnTimeShiftAllClients(ent);
}

kboolean Bullet_Fire_Extended(gentity_t* source, gentity_t* attacker, vec3_t start, vec3_t end,
                              float spread, int damage, int penetration, int maxDistance,
                              int totalDistance, int wallsRemaining, int bodiesRemaining,
                              int passesRemaining, int seed, kboolean suppressWallEvents)
{
    vkrBulletTraceContext_t context;
    // Starts a new bullet. end is passed on as the caller's own array and is moved when a wall
    // deflects the bullet.
    G_BulletShotContext(&context, source, attacker);
    return G_VKRBulletFireExtended(source, attacker, start, end, spread, damage, penetration,
                                   maxDistance, totalDistance, wallsRemaining, bodiesRemaining,
                                   passesRemaining, seed, suppressWallEvents, &context);
}

void serandom(float* horizontal, float* vertical)
{
    // No square root here, so points crowd toward the centre, and rand() makes them unrelated to
    // the shot seed.
    const kext_t radius = E((rand() & 0x7fff)) / (kext_t)32767;
    const float turn = (float)((kext_t)2 * kPi * E(rand() & 0x7fff) / (kext_t)32767);
    *horizontal = (float)(kext_cos(E(turn)) * radius);
    *vertical = (float)(kext_sin(E(turn)) * radius);
}
