// The flamethrower: invisible flame chunks that fly a short way, slow down,
// bounce, grow and burn what is near them. A player takes flame damage at most
// once a server frame however many chunks touch him.
#include "g_projectiles.h"

// The chunk's own move and the test at the shooter's feet use this mask; the clear-way test in
// G_BurnTarget uses MISSILE_CLIPMASK.
#define FLAME_MASK       0x60000b9
#define FLAME_SPEED      1200
#define FLAME_LIFE       1976
#define FLAME_MIN_SPEED  60
// Seconds of flight per run. G_RunFlamechunk moves by this fixed step, not by the time really
// passed, so 1200 units a second give 60 units a run.
#define FLAME_FRAME_STEP 0.05f
// just above 0.0025, so that exactly 400 ms counts one unit
#define FLAME_QUOTA_DECAY 0.00250000017695129f

static const vec3_t flameChunkMins = {-4, -4, -4};
static const vec3_t flameChunkMaxs = {4, 4, 4};

void G_BurnMeGood(gentity_t* self, gentity_t* body)
{
    // The quota rises on each touch, outside the frame check below: three chunks in one frame add
    // 15 but deal 5 damage.
    body->flameQuota += 5;
    body->flameQuotaTime = level.time;
    if (body->lastBurnedFrameNumber != level.framenum)
    {
        G_Damage(body, self->parent, self->parent, nullptr, self->r.currentOrigin, 5, 0,
                 MOD_FLAMETHROWER);
        body->lastBurnedFrameNumber = level.framenum;
    }
    if (body->client && (body->health <= 0 || body->flameQuota > 0))
    {
        // The start time moves only when the last fire has run out, so steady flames count as one
        // long fire whose end is pushed on.
        if (body->s.onFireEnd < level.time)
            body->s.onFireStart = level.time;
        body->s.onFireEnd = level.time + 2000;
        body->flameBurnEnt = self->r.ownerNum;
        body->client->ps.onFireStart = level.time;
    }
}

// A direct hit skips only the reach test; the owner's shorter reach and the clear-way trace still
// apply.
void G_BurnTarget(gentity_t* self, gentity_t* body, kboolean directhit)
{
    if (!body->takedamage)
        return;
    if ((body->client && body->client->ps.powerups[PW_INVULNERABLE] >= level.time) ||
        body->waterlevel == 3)
    {
        body->flameQuota = 0;
        // An end time just in the past puts the fire out, and lets G_BurnMeGood see the next burn
        // as a new fire.
        body->s.onFireEnd = level.time - 1;
        return;
    }

    const float* c = self->r.currentOrigin;
    vec3_t d, aim;
    if (body->r.bmodel)
    {
        // A brush model is measured to the nearest point of its box, as its origin may lie far
        // from its faces. With absmin 100, a chunk at 90 is 10 away on that axis; between the
        // bounds the gap is 0.
        for (int i = 0; i < 3; i++)
        {
            if (c[i] < body->r.absmin[i])
                d[i] = body->r.absmin[i] - c[i];
            else if (c[i] > body->r.absmax[i])
                d[i] = c[i] - body->r.absmax[i];
            else
                d[i] = 0;
        }
        VectorCopy(body->r.currentOrigin, aim);
    }
    else
    {
        VectorCopy(body->r.currentOrigin, aim);
        if (body->client)
            aim[2] = (float)(E(aim[2]) + E(body->client->ps.viewheight));
        VectorSubtract(aim, c, d);
    }
    const float distance = VectorLength(d);
    // On a chunk, speed is the burn radius, not a velocity. The shooter burns only within half of
    // it: at 41 he must be nearer than 20.5 units.
    if (body->s.number == self->r.ownerNum && !(self->speed * 0.5f > distance))
        return;
    if (!directhit && !(distance < self->speed))
        return;

    // Entities without a client take 2 on each touch, with no quota, no once-a-frame limit and no
    // trace.
    if (!body->client)
    {
        if (body->health >= 1)
            G_Damage(body, self->parent, self->parent, nullptr, self->r.currentOrigin, 2, 0,
                     MOD_FLAMETHROWER);
        return;
    }
    trace_t tr;
    // The trace skips the target itself, so a fraction below 1 means something else stands between
    // flame and eyes.
    trap_Trace(&tr, c, nullptr, nullptr, aim, body->s.number, MISSILE_CLIPMASK);
    if (tr.fraction < 1.0f)
        return;
    if (body->flameQuotaTime && body->flameQuota >= 1)
    {
        // One unit goes for every full 400 ms since the last burn: a quota of 15 after 800 ms
        // drops to 13, then G_BurnMeGood makes it 18. Burns closer together than 400 ms take
        // nothing off, since each resets the time.
        body->flameQuota -= G_TruncInt(E(level.time - body->flameQuotaTime) * E(FLAME_QUOTA_DECAY));
        if (body->flameQuota < 0)
            body->flameQuota = 0;
    }
    G_BurnMeGood(self, body);
}

// Gathers candidates from a box wider than the reach (about 141 units each way at radius 100) and
// leaves the exact distance to G_BurnTarget. The caller passes as ignoreent what the chunk has
// just burned directly.
void G_FlameDamage(gentity_t* self, gentity_t* ignoreent)
{
    const float h = (float)(E(self->speed) * E(1.41421356));
    vec3_t mins, maxs;
    for (int i = 0; i < 3; i++)
    {
        mins[i] = self->r.currentOrigin[i] - h;
        maxs[i] = self->r.currentOrigin[i] + h;
    }
    int list[MAX_GENTITIES];
    const int count = trap_EntitiesInBox(mins, maxs, list, MAX_GENTITIES);
    for (int e = 0; e < count; e++)
    {
        gentity_t* body = &g_entities[list[e]];
        if (body != ignoreent)
            G_BurnTarget(self, body, kfalse);
    }
}

gentity_t* fire_flamechunk(gentity_t* self, vec3_t start, vec3_t dir)
{
    // only every other call makes a chunk
    if (self->count2)
    {
        self->count2 = 0;
        return nullptr;
    }
    self->count2 = 1;
    // This changes the caller's vector in place; Weapon_FlamethrowerFire hands in the shared
    // forward.
    VectorNormalize(dir);

    gentity_t* chunk = G_Spawn();
    chunk->classname = (char*)"flamechunk";
    chunk->s.eType = ET_FLAMETHROWER_CHUNK;
    chunk->r.svFlags = SVF_NOCLIENT;
    chunk->s.weapon = self->s.weapon;
    chunk->s.pos.trType = TR_DECCELERATE;
    chunk->s.pos.trTime = level.time - 50;
    chunk->s.pos.trDuration = 800;
    VectorCopy(start, chunk->s.pos.trBase);
    for (int i = 0; i < 3; i++)
        chunk->s.pos.trDelta[i] = (float)G_TruncInt(E(dir[i]) * E(FLAME_SPEED));
    chunk->timestamp = level.time;
    // On a chunk this is the next time it may burn its surroundings, while on a burned body the
    // same field holds the time of the last burn.
    chunk->flameQuotaTime = level.time + 50;
    chunk->speed = 1;
    VectorCopy(flameChunkMins, chunk->r.mins);
    VectorCopy(flameChunkMaxs, chunk->r.maxs);
    chunk->r.ownerNum = self->s.number;
    chunk->parent = self;
    chunk->methodOfDeath = MOD_FLAMETHROWER;
    chunk->clipmask = MISSILE_CLIPMASK;
    VectorCopy(start, chunk->r.currentOrigin);
    return chunk;
}

void Weapon_FlamethrowerFire(gentity_t* ent)
{
    vec3_t eye, end;
    VectorCopy(ent->r.currentOrigin, eye);
    eye[2] += ent->client->ps.viewheight;
    for (int i = 0; i < 3; i++)
        end[i] = (float)((double)eye[i] + 77.0 * (double)forward[i]);
    trace_t tr;
    trap_Trace(&tr, eye, flameChunkMins, flameChunkMaxs, end, ent->s.number, FLAME_MASK);
    // The hit must lie below the player's origin but no more than 8 units under the bottom of his
    // box, and within 21 units sideways (441 is 21 squared).
    if (tr.fraction != 1.0f && tr.endpos[2] < ent->r.currentOrigin[2] &&
        tr.endpos[2] > ent->r.currentOrigin[2] + ent->r.mins[2] - 8)
    {
        const float dx = eye[0] - tr.endpos[0];
        const float dy = eye[1] - tr.endpos[1];
        if (dx * dx + dy * dy < 441)
            G_BurnMeGood(ent, ent); // aimed at his own feet
    }
    vec3_t start;
    VectorMA(eye, -8, forward, start);
    VectorMA(start, 10, right, start);
    VectorMA(start, -6, up, start);
    fire_flamechunk(ent, start, forward);
}

void G_RunFlamechunk(gentity_t* ent)
{
    const int age = level.time - ent->timestamp;
    vec3_t u, step;
    VectorCopy(ent->s.pos.trDelta, u);
    const float length = VectorNormalize(u);
    float s = FLAME_SPEED;
    if (age <= 50)
    {
        VectorCopy(ent->s.pos.trDelta, step);
    }
    else
    {
        // Each run takes off 120: 1200, 1080 and so on down to 120, then the floor of 60. A chunk
        // halted in solid has a zero direction, so even the floor leaves it at rest.
        kext_t slowed = E(length) - E(2400) * E(FLAME_FRAME_STEP);
        if (slowed < FLAME_MIN_SPEED)
            slowed = FLAME_MIN_SPEED;
        s = (float)slowed;
        VectorScale(u, s, ent->s.pos.trDelta);
        VectorCopy(ent->s.pos.trDelta, step);
    }

    vec3_t next;
    for (int i = 0; i < 3; i++)
        next[i] = (float)(E(ent->r.currentOrigin[i]) + E(step[i]) * E(FLAME_FRAME_STEP));
    trace_t tr;
    trap_Trace(&tr, ent->r.currentOrigin, ent->r.mins, ent->r.maxs, next, ent->r.ownerNum,
               FLAME_MASK);

    gentity_t* ignore = nullptr;
    if (tr.startsolid)
    {
        // The chunk stays where it is, but goes on burning and growing until its life ends.
        VectorClear(ent->s.pos.trDelta);
    }
    else if (tr.fraction == 1.0f || (tr.surfaceFlags & SURF_NOIMPACT_BIT))
    {
        VectorCopy(next, ent->r.currentOrigin);
    }
    else
    {
        VectorCopy(tr.endpos, ent->r.currentOrigin);
        const float dot = DotProduct(u, tr.plane.normal);
        vec3_t dir;
        VectorMA(u, -2 * dot, tr.plane.normal, dir);
        VectorNormalize(dir);
        // The dot is -1 head-on and near 0 when grazing, so the bounce keeps between 0.125 and
        // 0.3125 of the speed: 135 to 337.5 from 1080.
        const float speed = (float)(((E(dot) + E(1)) * E(0.375) + E(0.25)) * E(s) * E(0.5));
        VectorScale(dir, speed, ent->s.pos.trDelta);
        if (tr.entityNum != ENTITYNUM_WORLD && tr.entityNum != ENTITYNUM_NONE)
        {
            // Remembered so that the area burn below doesn't burn the same entity again in this
            // run.
            ignore = &g_entities[tr.entityNum];
            G_BurnTarget(ent, ignore, ktrue);
        }
    }

    if (level.time >= ent->flameQuotaTime)
    {
        ent->flameQuotaTime = level.time + 100;
        G_FlameDamage(ent, ignore);
    }

    if (g_debugBullets.integer > 3)
    {
        vec3_t low;
        for (int i = 0; i < 3; i++)
            low[i] = ent->r.currentOrigin[i] - ent->speed * 0.5f;
        gentity_t* tent = G_TempEntity(low, EV_RAILTRAIL);
        for (int i = 0; i < 3; i++)
            tent->s.origin2[i] = ent->r.currentOrigin[i] + ent->speed * 0.5f;
        tent->s.dmgFlags = 1;
    }

    if (ent->speed < 100)
    {
        // The radius goes 1, 11, 21 up to 91 and is then capped at 100, reached on the tenth run.
        ent->speed += 10;
        if (ent->speed > 100)
            ent->speed = 100;
    }
    if (age >= FLAME_LIFE)
    {
        G_FreeEntity(ent);
        // The return matters: G_RunThink must not work on an entity that has just been freed.
        return;
    }
    G_RunThink(ent);
}
