// Static, leaky, rotating, bobbing and pendulum brushes.
#include <cmath>
#include <cstdlib>

#include "g_mover.h"

// Sets up brushes from their map keys and leaves them to run on a trajectory or to toggle when
// used. The spawn functions that call InitMover set the brush model before it and place the brush
// after it. Hidden static and rotating brushes are kept out of the world by unlinking, and their
// use functions link them again. Bobbing and pendulum brushes share Brush_SetSwing, one on pos and
// the other on apos.
#define MOVER_WEAPON_SHARD_RIFLE 65

static void Brush_SetModel(gentity_t* ent)
{
    trap_SetBrushModel(ent, ent->model ? ent->model : "");
}

static void Brush_PlaceAtOrigin(gentity_t* ent)
{
    VectorCopy(ent->s.origin, ent->s.pos.trBase);
    VectorCopy(ent->s.origin, ent->r.currentOrigin);
}

void Use_Static(gentity_t* ent, gentity_t* other, gentity_t* activator)
{
    (void)other;
    (void)activator;
    // The link state is the whole state of the toggle, so a brush unlinked at spawn by spawnflag 1
    // appears on its first use.
    if (ent->r.linked)
        trap_UnlinkEntity(ent);
    else
        trap_LinkEntity(ent);
}

static kboolean Brush_ShardWeapon(const gentity_t* attacker)
{
    if (!attacker || !attacker->client)
        return kfalse;
    int weapon = attacker->client->ps.weapon;
    return (weapon == VKR_WP_G3 || weapon == MOVER_WEAPON_SHARD_RIFLE ||
            (attacker->client->ps.eFlags & EFL_MG42_ACTIVE))
               ? ktrue
               : kfalse;
}

static void Static_Pain(gentity_t* ent, gentity_t* attacker, int damage, vec3_t point)
{
    (void)damage;
    (void)point;
    // wait holds the level time of the last accepted hit. With a delay of 1000 the pause is about
    // 1500 to 2500 ms, and the random part is drawn anew on each hit.
    if (level.time <= ent->wait + ent->delay + 500 + rand() % 1000)
        return;

    if (ent->spawnflags & 4)
    {
        // The time is stored before the weapon check, so a hit by another weapon starts the pause
        // too, though it spawns nothing.
        ent->wait = (float)level.time;
        if (!Brush_ShardWeapon(attacker))
            return;
        vec3_t saved;
        VectorCopy(ent->r.currentOrigin, saved);
        // The shards start from pos3; the brush's own origin is borrowed for this one call and
        // must be put back.
        VectorCopy(ent->pos3, ent->r.currentOrigin);
        Spawn_Shard(ent, attacker, 3, ent->count);
        VectorCopy(saved, ent->r.currentOrigin);
        return;
    }
    G_UseTargets(ent, nullptr);
    ent->wait = (float)level.time;
}

void SP_func_static(gentity_t* ent)
{
    if (ent->model2)
        ent->s.modelindex2 = G_ModelIndex(ent->model2);
    Brush_SetModel(ent);
    InitMover(ent);
    Brush_PlaceAtOrigin(ent);
    ent->use = Use_Static;
    if (ent->spawnflags & 1)
        trap_UnlinkEntity(ent);

    if (!(ent->flags & FL_TEAMSLAVE))
    {
        G_SpawnInt("health", "0", &ent->health);
        if (ent->health)
            ent->takedamage = ktrue;
    }

    if (ent->spawnflags & (2 | 4))
    {
        ent->isProp = ktrue;
        ent->pain = Static_Pain;
        // Replaces the health key read above, and applies to team slaves as well.
        ent->health = 9999;
        ent->takedamage = ktrue;
        // Seconds in the map become milliseconds for Static_Pain: 2 gives 2000, and 0 gives 1000.
        ent->delay = ent->delay ? ent->delay * 1000 : 1000;
        if (!ent->count)
            ent->count = 4;
    }
}

void SP_func_leaky(gentity_t* ent)
{
    if (ent->model2)
        ent->s.modelindex2 = G_ModelIndex(ent->model2);
    Brush_SetModel(ent);
    trap_LinkEntity(ent);
    ent->s.pos.trType = TR_STATIONARY;
    Brush_PlaceAtOrigin(ent);
}

// the axis a rotating brush turns about: spawnflag 4 roll, 8 pitch, else yaw
static int Brush_RotationAxis(const gentity_t* ent)
{
    if (ent->spawnflags & 4)
        return ROLL;
    if (ent->spawnflags & 8)
        return PITCH;
    return YAW;
}

void Use_Func_Rotate(gentity_t* ent, gentity_t* other, gentity_t* activator)
{
    (void)other;
    (void)activator;
    ent->s.apos.trDelta[Brush_RotationAxis(ent)] = ent->speed;
    // Undoes the slave flag that SP_func_rotating sets on a brush that starts hidden.
    if (ent->spawnflags & 2)
        ent->flags &= ~FL_TEAMSLAVE;
    trap_LinkEntity(ent);
}

void SP_func_rotating(gentity_t* ent)
{
    if (!ent->speed)
        ent->speed = 100;
    ent->s.apos.trType = TR_LINEAR;
    if (ent->spawnflags & 1)
        ent->s.apos.trDelta[Brush_RotationAxis(ent)] = ent->speed;
    if (!ent->damage)
        ent->damage = 2;

    Brush_SetModel(ent);
    InitMover(ent);
    Brush_PlaceAtOrigin(ent);
    VectorCopy(ent->s.apos.trBase, ent->r.currentAngles);

    if (ent->spawnflags & 2)
    {
        ent->flags |= FL_TEAMSLAVE;
        trap_UnlinkEntity(ent);
    }
    else
    {
        trap_LinkEntity(ent);
    }
}

// A sine swing of the given period in ms. A period that truncates to 0 ms (a tiny
// speed) or does not fit (no gravity) has nothing to divide the time by: such a
// brush stands still.
static void Brush_SetSwing(trajectory_t* tr, float period, float phase)
{
    // Written as a negated range so that a NaN period fails it too.
    if (!(std::fabs(period) >= 1 && std::fabs(period) < 2147483647.0f))
    {
        tr->trType = TR_STATIONARY;
        return;
    }
    tr->trType = TR_SINE;
    tr->trDuration = (int)period;
    float start = tr->trDuration * phase;
    // the swing repeats every period: a phase beyond the int range keeps its fraction
    if (!(std::fabs(start) < 2147483647.0f))
        start = tr->trDuration * (float)std::fmod((double)phase, 1.0);
    tr->trTime = VKR_HoldFloatToInt(start);
}

void SP_func_bobbing(gentity_t* ent)
{
    float height, phase;
    G_SpawnFloat("speed", "4", &ent->speed);
    G_SpawnFloat("height", "32", &height);
    G_SpawnInt("dmg", "2", &ent->damage);
    G_SpawnFloat("phase", "0", &phase);

    Brush_SetModel(ent);
    InitMover(ent);
    Brush_PlaceAtOrigin(ent);

    // The speed key is the length of a swing in seconds: 4 gives a period of 4000 ms, so a larger
    // value bobs slower. A phase of 0.25 then gives a trTime of 1000.
    Brush_SetSwing(&ent->s.pos, ent->speed * 1000, phase);
    VectorClear(ent->s.pos.trDelta);
    if (ent->spawnflags & 1)
        ent->s.pos.trDelta[0] = height;
    else if (ent->spawnflags & 2)
        ent->s.pos.trDelta[1] = height;
    else
        ent->s.pos.trDelta[2] = height;
}

void SP_func_pendulum(gentity_t* ent)
{
    float speed, phase;
    G_SpawnFloat("speed", "30", &speed);
    G_SpawnInt("dmg", "2", &ent->damage);
    G_SpawnFloat("phase", "0", &phase);

    Brush_SetModel(ent);

    float length = std::fabs(ent->r.mins[2]);
    if (length < 8)
        length = 8;
    // The frequency follows from gravity and the brush's depth below its origin. With gravity 800
    // and a depth of 96, sqrt(800 / 288) / 2pi is about 0.265 swings a second, a period of about
    // 3770 ms.
    float freq = (float)(std::sqrt((double)g_gravity.value / (3.0 * length)) * (1.0 / (2 * M_PI)));
    float period = 1000 / freq;

    InitMover(ent);
    Brush_PlaceAtOrigin(ent);
    VectorCopy(ent->s.angles, ent->s.apos.trBase);
    Brush_SetSwing(&ent->s.apos, period, phase);
    // On a sine trajectory the delta is the amplitude, so speed is the furthest roll in degrees to
    // each side, not a rate.
    ent->s.apos.trDelta[ROLL] = speed;
}
