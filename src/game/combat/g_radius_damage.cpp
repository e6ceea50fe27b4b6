// Blasts: everything near a point that the blast reaches takes damage that falls
// off linearly with distance, through the damage controller with the radius flag.
#include "g_combat.h"

// Tries up to nine sight lines from the blast: first to the middle of the target, then to the
// eight corners of its box. The first line that arrives unhindered, or that is stopped by the
// target itself, settles it. Parts covered by a wall therefore don't protect a target that has one
// corner showing.
kboolean CanDamage(gentity_t* targ, vec3_t origin)
{
    const float corner = g_newbbox.integer ? 15.0f : 12.0f;
    vec3_t aim;
    // Brush entities often keep their origin at the world's zero point, far from where they stand,
    // so the middle of their bounds is used instead.
    if (VectorCompare(targ->r.currentOrigin, vec3_origin))
    {
        VectorAdd(targ->r.absmin, targ->r.absmax, aim);
        VectorScale(aim, 0.5f, aim);
    }
    else
    {
        VectorCopy(targ->r.currentOrigin, aim);
        if (targ->s.eType == ET_MOVER)
            aim[2] += 32;
    }
    trace_t tr;
    trap_Trace(&tr, origin, nullptr, nullptr, aim, ENTITYNUM_NONE, 0x2000001);
    if (tr.fraction == 1.0f || tr.entityNum == targ->s.number)
        return ktrue;

    // Clients are tested with their current box, so a crouched player offers lower corners.
    // Everything else uses a fixed cube around the aim point, whatever its real size.
    vec3_t low = {-corner, -corner, -corner}, high = {corner, corner, corner};
    if (targ->client)
    {
        VectorCopy(targ->client->ps.mins, low);
        VectorCopy(targ->client->ps.maxs, high);
    }
    // The upper four corners go first, then the lower four. With a cube of 12 and the aim at (100,
    // 0, 50), the first line ends at (112, 12, 62) and the fifth at (112, 12, 38).
    for (int level2 = 0; level2 < 2; level2++)
    {
        const float z = level2 == 0 ? high[2] : low[2];
        const float xs[4] = {high[0], low[0], low[0], high[0]};
        const float ys[4] = {high[1], high[1], low[1], low[1]};
        for (int c = 0; c < 4; c++)
        {
            vec3_t dest = {aim[0] + xs[c], aim[1] + ys[c], aim[2] + z};
            trap_Trace(&tr, origin, nullptr, nullptr, dest, ENTITYNUM_NONE, 0x2000001);
            if (tr.fraction == 1.0f || tr.entityNum == targ->s.number)
                return ktrue;
        }
    }
    return kfalse;
}

void G_AdjustedDamageVec(gentity_t* ent, vec3_t origin, vec3_t v)
{
    if (!ent->r.bmodel)
    {
        VectorSubtract(ent->r.currentOrigin, origin, v);
        return;
    }
    // For a brush model only the gap to the box counts, axis by axis. With x bounds 0 to 100 and a
    // blast at x 130 the gap is 30; a blast inside the box gives zero on all axes and so full
    // damage. The gaps are never negative, so the vector is good for its length but not as a
    // direction.
    for (int i = 0; i < 3; i++)
    {
        if (origin[i] < ent->r.absmin[i])
            v[i] = ent->r.absmin[i] - origin[i];
        else if (origin[i] > ent->r.absmax[i])
            v[i] = origin[i] - ent->r.absmax[i];
        else
            v[i] = 0;
    }
}

// a fifth of the radius (0.2 in single precision), measured and compared in double
static kboolean G_CentreWithinFifth(const vec3_t origin, const vec3_t centre, float radius)
{
    vec3_t delta;
    VectorSubtract(centre, origin, delta);
    // For a radius of 300 the centre has to be about 60 units away or less.
    return (double)VKR_VectorLengthValue(delta) < (double)radius * (double)0.2f ? ktrue : kfalse;
}

// filter: -1 everything (the ordinary blast), 1 clients only, 0 everything but clients
static void G_BlastHit(gentity_t* ent, vec3_t origin, gentity_t* inflictor, gentity_t* attacker,
                       int points, int dflags, int mod, int filter, kboolean* hitClient)
{
    // Damage to a part is passed on to its parent. The distance and the sight lines were already
    // worked out for the part, and two parts caught by one blast hurt the parent twice.
    if (ent->dmgparent)
        ent = ent->dmgparent;
    // Asked before G_Damage, while this hit has not yet changed the target. The flag is only ever
    // raised here, so one counted hit marks the whole blast.
    if (AccuracyHit(ent, attacker))
        *hitClient = ktrue;
    vec3_t dir;
    VectorSubtract(ent->r.currentOrigin, origin, dir);
    // Tilts the push upward: a target level with the blast still gets 24 units of lift in its
    // direction.
    dir[2] += 24;
    // the ordinary blast of dynamite credits each victim with his own hurt
    gentity_t* credited = (filter == -1 && mod == MOD_DYNAMITE) ? ent : attacker;
    G_Damage(ent, inflictor, credited, dir, origin, points, dflags, mod);
}

static kboolean G_Blast(vec3_t origin, gentity_t* inflictor, gentity_t* attacker, float damage,
                        float radius, gentity_t* ignore, int mod, int filter)
{
    int dflags = DAMAGE_RADIUS;
    if (mod == MOD_LANDMINE || mod == MOD_SATCHEL)
        dflags |= DAMAGE_HALF_KNOCKBACK;
    // Keeps the division by the radius below away from zero and negative values.
    if (radius < 1)
        radius = 1;
    // The box is wider than the blast, about 141 units each way for a radius of 100. It only
    // gathers candidates; the distance test in the loop decides.
    const float half = (float)(E(radius) * E(1.41421356));
    vec3_t mins, maxs;
    for (int i = 0; i < 3; i++)
    {
        mins[i] = origin[i] - half;
        maxs[i] = origin[i] + half;
    }
    int list[MAX_GENTITIES];
    const int count = trap_EntitiesInBox(mins, maxs, list, MAX_GENTITIES);
    kboolean hitClient = kfalse;
    for (int e = 0; e < count; e++)
    {
        gentity_t* ent = &g_entities[list[e]];
        if (ent == ignore)
            continue;
        // A part that can't be hurt itself still counts when its parent can.
        if (!ent->takedamage && (!ent->dmgparent || !ent->dmgparent->takedamage))
            continue;
        if (filter == 1 && !ent->client)
            continue;
        if (filter == 0 && ent->client)
            continue;
        vec3_t v;
        G_AdjustedDamageVec(ent, origin, v);
        const double dist = (double)VKR_VectorLengthValue(v);
        if (dist >= radius)
            continue;
        // With damage 300 and radius 300, a target 75 units away gets 300 * (1 - 0.25) = 225
        // points. Targets at the radius or beyond were skipped above, so the factor stays above
        // zero.
        const float points = (float)(E(damage) * ((kext_t)1 - E(dist) / E(radius)));
        if (CanDamage(ent, origin))
        {
            G_BlastHit(ent, origin, inflictor, attacker, G_TruncInt(E(points)), dflags, mod, filter,
                       &hitClient);
            continue;
        }
        // Without a sight line, players and parts of players get nothing. Other targets can still
        // be hurt through a wall when they are very close.
        if (ent->client || (ent->dmgparent && ent->dmgparent->client))
            continue;
        vec3_t centre;
        VectorAdd(ent->r.absmin, ent->r.absmax, centre);
        VectorScale(centre, 0.5f, centre);
        trace_t tr;
        trap_Trace(&tr, origin, nullptr, nullptr, centre, ENTITYNUM_NONE, CONTENTS_SOLID);
        // Needs something solid in between and the centre within a fifth of the radius. A target
        // whose points come to 270 then takes a tenth, 27.
        if (tr.fraction < 1.0f && G_CentreWithinFifth(origin, centre, radius))
            G_BlastHit(ent, origin, inflictor, attacker, G_TruncInt(E(points) * E(0.1)), dflags,
                       mod, filter, &hitClient);
    }
    return hitClient;
}

kboolean G_RadiusDamage(vec3_t origin, gentity_t* inflictor, gentity_t* attacker, float damage,
                        float radius, gentity_t* ignore, int mod)
{
    // The wider radius also flattens the falloff: 300 damage at 75 units gives 225 points with
    // radius 300, but 240 with the widened 375.
    if (g_newbbox.integer)
        radius *= 1.25f;
    return G_Blast(origin, inflictor, attacker, damage, radius, ignore, mod, -1);
}

kboolean ndpro_RadiusDamage(vec3_t origin, gentity_t* inflictor, gentity_t* attacker, float damage,
                            float radius, gentity_t* ignore, int mod, kboolean clientsonly)
{
    // The radius is used as given, without the g_newbbox widening. One call with clientsonly set
    // and one without it cover clients and the rest with no overlap.
    return G_Blast(origin, inflictor, attacker, damage, radius, ignore, mod, clientsonly ? 1 : 0);
}

// Fills damagedList with entity numbers and returns how many there are. No size is passed, so the
// list needs room for MAX_GENTITIES entries. Unlike a blast it doesn't look at takedamage, and
// players behind a wall are listed too when their centre is close enough.
int EntsThatRadiusCanDamage(vec3_t origin, float radius, int* damagedList)
{
    if (radius < 1)
        radius = 1;
    const float half = (float)(E(radius) * E(1.41421356));
    vec3_t mins, maxs;
    for (int i = 0; i < 3; i++)
    {
        mins[i] = origin[i] - half;
        maxs[i] = origin[i] + half;
    }
    int list[MAX_GENTITIES];
    const int count = trap_EntitiesInBox(mins, maxs, list, MAX_GENTITIES);
    int listed = 0;
    for (int e = 0; e < count; e++)
    {
        gentity_t* ent = &g_entities[list[e]];
        vec3_t v;
        G_AdjustedDamageVec(ent, origin, v);
        if ((double)VKR_VectorLengthValue(v) >= radius)
            continue;
        if (CanDamage(ent, origin))
        {
            damagedList[listed++] = list[e];
            continue;
        }
        vec3_t centre;
        VectorAdd(ent->r.absmin, ent->r.absmax, centre);
        VectorScale(centre, 0.5f, centre);
        trace_t tr;
        trap_Trace(&tr, origin, nullptr, nullptr, centre, ENTITYNUM_NONE, CONTENTS_SOLID);
        if (tr.fraction < 1.0f && (double)Distance(origin, centre) < (double)(radius * 0.2f))
            damagedList[listed++] = list[e];
    }
    return listed;
}
