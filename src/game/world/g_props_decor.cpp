// Props that decorate rather than furnish: decorations and statues with their
// frame animations (statues topple and crush), the snow generator, the effect
// emitters (smoke, dust, gun sparks, flames) and the sky portal.
#include <cstdlib>
#include <cstring>

#include "bg_pmove.h"
#include "g_combat.h"
#include "g_mover.h"
#include "g_projectiles.h"
#include "g_props.h"
#include "g_script.h"
#include "g_syscalls.h"

// These bits come from the map, but DECOR_HIDDEN is also run-time state: Use_props_decoration
// clears and sets it as the entity is shown and hidden. Statues share only the shards, animate and
// solid-dead bits, through Decor_Destroy.
#define DECOR_HIDDEN     1
#define DECOR_SHARDS     2
#define DECOR_ANIMATE    4
#define DECOR_SOLID_DEAD 8
#define DECOR_TOUCH      16
#define DECOR_LOOP       32
#define DECOR_SPAWN_LOOP 64

// SNOW_ON doubles as the generator's running state: its use and think callbacks set and clear it.
#define SNOW_ON         1
#define SNOW_CONTINUOUS 2

#define DUST_DENSE 1

#define FLAMER_TRACKS 1
#define FLAMER_ON     2

#define CS_SKYPORTAL 19

// a burst or puff count from the map is held to this so the entity pool survives it
#define DECOR_MAX_TEMP_ENTITIES 64

// Only the upper end is held: 100 becomes 64 with a console line, while zero or a negative count
// passes through and the emitting loops then run no times. It is called at spawn, so the warning
// does not repeat with each burst.
static int Decor_TempCount(gentity_t* ent, int wanted)
{
    if (wanted <= DECOR_MAX_TEMP_ENTITIES)
        return wanted;
    G_Printf("^3%s at %s: %d effects at once, limited to %d\n", ent->classname, vtos(ent->s.origin),
             wanted, DECOR_MAX_TEMP_ENTITIES);
    return DECOR_MAX_TEMP_ENTITIES;
}

// Null means either no target key or no entity of that name, and callers must handle both alike.
// Think callbacks look the name up afresh rather than keep a pointer to an entity that may have
// been freed since.
static gentity_t* Decor_FindTarget(gentity_t* ent)
{
    return ent->target ? G_FindByTargetname(nullptr, ent->target) : nullptr;
}

static void Decor_ThinkIn(gentity_t* ent, void (*think)(gentity_t*), int msec)
{
    ent->think = think;
    ent->nextthink = G_WrapTime(level.time, msec);
}

// The callback goes as well as the time, so starting again takes a fresh Decor_ThinkIn; setting
// nextthink alone is not enough.
static void Decor_StopThinking(gentity_t* ent)
{
    ent->think = nullptr;
    ent->nextthink = 0;
}

// ---- decorations and statues: shared keys ----

static void Decor_Material(gentity_t* ent)
{
    // The numbers are the shard types that Decor_Destroy hands to Spawn_Shard by way of ent->key.
    // A word outside the table leaves key as it was; a missing "type" counts as wood.
    static const struct
    {
        const char* word;
        int material;
    } materials[] = {{"glass", 0}, {"wood", 1}, {"metal", 2}, {"rubble", 3}};
    char* type;
    G_SpawnString("type", "wood", &type);
    for (const auto& m : materials)
        if (!K_stricmp(type, m.word))
            ent->key = m.material;
}

// a model's box from "high" and "wide", its bottom at the origin
static void Decor_Box(gentity_t* ent)
{
    // A width of 32 gives sides from -16 to 16. Left out or zero, the keys give a box 4 units wide
    // and 4 high, so the entity still has a volume to hit.
    float high;
    float wide;
    G_SpawnFloat("high", "0", &high);
    G_SpawnFloat("wide", "0", &wide);
    const float half = wide ? wide / 2 : 2;
    VectorSet(ent->r.mins, -half, -half, 0);
    VectorSet(ent->r.maxs, half, half, high ? high : 4);
}

// the brush variants carry the model as a second model beside their brushes
static void Decor_Model2(gentity_t* ent, kboolean brush)
{
    if (!ent->model2)
        return;
    if (brush)
        ent->s.modelindex2 = G_ModelIndex(ent->model2);
    else
        ent->s.modelindex = G_ModelIndex(ent->model2);
}

// False means the entity has already been freed, so the caller must return without touching it.
// Binding comes before the other set-up because it fills in the bounds and contents that later
// steps read or replace.
static kboolean Decor_BindBrush(gentity_t* ent)
{
    if (!ent->model)
    {
        G_Printf("^1%s at %s without a brush model\n", ent->classname, vtos(ent->s.origin));
        G_FreeEntity(ent);
        return kfalse;
    }
    trap_SetBrushModel(ent, ent->model);
    return ktrue;
}

// a destroyed decoration or statue: non-solid unless kept, shards, then its
// animation or gone
static void Decor_Destroy(gentity_t* ent, gentity_t* inflictor, void (*animate)(gentity_t*))
{
    // Relinking makes the changed contents count in the world. With DECOR_SOLID_DEAD the block is
    // skipped and the wreck goes on blocking.
    if (!(ent->spawnflags & DECOR_SOLID_DEAD))
    {
        ent->r.contents = 0;
        ent->clipmask = 0;
        ent->s.eType = ET_GENERAL;
        trap_LinkEntity(ent);
    }
    // Cleared before the targets fire, so that damage or a touch they bring about does not start a
    // statue's destruction a second time.
    ent->takedamage = kfalse;
    G_UseTargets(ent, nullptr);
    if (ent->spawnflags & DECOR_SHARDS)
        Spawn_Shard(ent, inflictor, ent->count, ent->key);
    // Without an animation the entity is freed here, so the targets and shards that read it must
    // come first, and a caller has to check inuse before using it again.
    if (ent->spawnflags & DECOR_ANIMATE)
        Decor_ThinkIn(ent, animate, 50);
    else
        G_FreeEntity(ent);
}

// ---- decorations ----

void props_decoration_animate(gentity_t* ent)
{
    // Each step takes 50 ms, and frame count2 is itself shown. With count2 at 10, the call that
    // finds frame 9 moves to 10 and returns; the next finds 10, steps to 11 and goes on to the end
    // handling below, which puts the frame back before the call ends.
    ent->s.eType = ET_GENERAL;
    const int before = ent->s.frame++;
    ent->nextthink = G_WrapTime(level.time, 50);
    if (before < ent->count2)
        return;
    if (!(ent->spawnflags & (DECOR_LOOP | DECOR_SPAWN_LOOP)))
    {
        // Pulling the frame back to the last one also makes a late restart harmless: the first
        // step overshoots again, returns to count2 and stops.
        ent->s.frame = ent->count2;
        ent->takedamage = kfalse;
        Decor_StopThinking(ent);
        return;
    }
    // Looping resumes at the "loop" frame, not at the start: with loop 4 and count2 10 the frames
    // run 4 to 10 over and over.
    ent->s.frame = ent->props_frame_state;
    // A decoration that loops from spawn is animating while still intact, so reaching the end of a
    // cycle must not make it unbreakable.
    if (!(ent->spawnflags & DECOR_SPAWN_LOOP))
        ent->takedamage = kfalse;
}

// destroyed once: a wreck kept solid is not destroyed again by every touch
static void Decor_DestroyDecoration(gentity_t* ent, gentity_t* inflictor)
{
    // This write has to come first, since Decor_Destroy may free the entity.
    ent->touch = nullptr;
    Decor_Destroy(ent, inflictor, props_decoration_animate);
}

void props_decoration_death(gentity_t* ent, gentity_t* inflictor, gentity_t* attacker, int damage,
                            int mod)
{
    (void)attacker;
    (void)damage;
    (void)mod;
    Decor_DestroyDecoration(ent, inflictor);
}

// With the touch flag, contact destroys the decoration whatever health it has left, and the
// toucher stands in as inflictor for the shards.
void props_touch(gentity_t* ent, gentity_t* other, trace_t* trace)
{
    (void)trace;
    if (ent->spawnflags & DECOR_TOUCH)
        Decor_DestroyDecoration(ent, other);
}

void Use_props_decoration(gentity_t* ent, gentity_t* other, gentity_t* activator)
{
    (void)other;
    (void)activator;
    // The order of the tests matters. A hidden decoration is first made visible, even if it can
    // animate; the next use starts its animation. Only one without DECOR_ANIMATE switches back and
    // forth between shown and hidden.
    if (ent->spawnflags & DECOR_HIDDEN)
    {
        trap_LinkEntity(ent);
        ent->spawnflags &= ~DECOR_HIDDEN;
    }
    else if (ent->spawnflags & DECOR_ANIMATE)
        Decor_ThinkIn(ent, props_decoration_animate, 50);
    else
    {
        trap_UnlinkEntity(ent);
        ent->spawnflags |= DECOR_HIDDEN;
    }
}

// Reached only for a decoration with health. A brush keeps the bounds of its own model, so the
// "high" and "wide" keys are read for plain models alone.
static void Decor_Breakable(gentity_t* ent, kboolean brush, int frames)
{
    ent->isProp = ktrue;
    ent->takedamage = ktrue;
    ent->die = props_decoration_death;
    Decor_Material(ent);
    if (!brush)
        Decor_Box(ent);
    ent->r.contents = CONTENTS_SOLID;
    ent->clipmask = CONTENTS_SOLID;
    ent->s.eType = ET_MOVER;
    // count2 is the index of the last frame, which the animation compares against, and not a
    // running counter.
    ent->count2 = frames;
    if (ent->targetname)
        ent->use = Use_props_decoration;
    ent->touch = props_touch;
}

static void Decor_Spawn(gentity_t* ent, kboolean brush)
{
    Decor_Model2(ent, brush);
    G_SpawnInt("startonframe", "0", &ent->s.frame);
    char* sound;
    if (G_SpawnString("noise", "", &sound))
        ent->s.loopSound = G_SoundIndex(sound);
    // Without DECOR_LOOP the "loop" key is not read, and props_frame_state keeps the value it had.
    if (ent->spawnflags & DECOR_LOOP)
        G_SpawnInt("loop", "0", &ent->props_frame_state);
    Props_ConstantLight(ent);
    int frames;
    G_SpawnInt("frames", "0", &frames);
    // Health decides whether the decoration can be broken. Without it, only an animating one takes
    // a use callback here, and it plays its frames on use without being destroyed.
    if (ent->health)
        Decor_Breakable(ent, brush, frames);
    else if (ent->spawnflags & DECOR_ANIMATE)
    {
        ent->count2 = frames;
        ent->use = Use_props_decoration;
    }
    if (ent->spawnflags & DECOR_SPAWN_LOOP)
        Decor_ThinkIn(ent, props_decoration_animate, 50);
    ent->r.svFlags = 0;
    G_SetOrigin(ent, ent->s.origin);
    G_SetAngle(ent, ent->s.angles);
    if (ent->spawnflags & DECOR_HIDDEN)
    {
        // Set even without a targetname, because a use is what brings a hidden decoration into the
        // world.
        ent->use = Use_props_decoration;
        trap_UnlinkEntity(ent); // binding a brush model linked it
    }
    else
        trap_LinkEntity(ent);
}

void SP_props_decoration(gentity_t* ent)
{
    Decor_Spawn(ent, kfalse);
}

void SP_props_decorBRUSH(gentity_t* ent)
{
    if (Decor_BindBrush(ent))
        Decor_Spawn(ent, ktrue);
}

void SP_props_decor_Scale(gentity_t* ent)
{
    Decor_Spawn(ent, kfalse);
    float scale;
    G_SpawnFloat("modelscale", "1", &scale);
    // angles2 carries the scale for each axis instead of angles. A "modelscale_vec" key replaces
    // the uniform scale and is not multiplied with it: modelscale 2 with a vector of 1 1 3 gives 1
    // 1 3.
    VectorSet(ent->s.angles2, scale, scale, scale);
    vec3_t scales;
    if (G_SpawnVector("modelscale_vec", "1 1 1", scales))
        VectorCopy(scales, ent->s.angles2);
    // This must follow Decor_Spawn, which makes a breakable decoration an ET_MOVER.
    ent->s.eType = ET_GAMEMODEL;
    trap_LinkEntity(ent);
}

// ---- statues ----

static kboolean Statue_IsBrush(const gentity_t* ent)
{
    return ent->classname && !strcmp(ent->classname, "props_statueBRUSH") ? ktrue : kfalse;
}

// the falling statue's reach grows with its frame; whoever is in front is hurt
// and shoved, anything else is crushed
void props_statue_blocked(gentity_t* ent)
{
    // Brush statues crush nothing. The test on count2 also guards the division by it further down.
    if (Statue_IsBrush(ent) || ent->count2 <= 0)
        return;
    vec3_t start;
    vec3_t end;
    vec3_t forward;
    vec3_t mins;
    vec3_t maxs;
    VectorCopy(ent->r.currentOrigin, start);
    // The swept box is 46 units tall around a point 24 above the origin, so it covers heights 1 to
    // 47 and its underside stays clear of the floor the statue stands on.
    start[2] += 24;
    VectorSet(mins, ent->r.mins[0], ent->r.mins[1], -23);
    VectorSet(maxs, ent->r.maxs[0], ent->r.maxs[1], 23);
    AngleVectors(ent->r.currentAngles, forward, nullptr, nullptr);
    const float height = ent->r.maxs[2] - ent->r.mins[2];
    // Reach rises evenly to the statue's height plus 16 at the last frame. For a height of 112 and
    // 16 frames that is 8 units a frame: 48 at frame 6 and 128 at frame 16.
    VectorMA(start, (height + 16) / ent->count2 * ent->s.frame, forward, end);
    trace_t tr;
    trap_Trace(&tr, start, mins, maxs, end, ent->s.number, PROPS_SHOT_MASK);
    if (tr.surfaceFlags & SURF_NOIMPACT_BIT)
        return;
    // The world and "nothing hit" have numbers from ENTITYNUM_MAX_NORMAL up, so this leaves only
    // ordinary entities to damage.
    if (tr.entityNum < 0 || tr.entityNum >= ENTITYNUM_MAX_NORMAL)
        return;
    gentity_t* hit = &g_entities[tr.entityNum];
    // A client that cannot take damage lands here too. The return keeps entities without a client
    // away from the velocity code below.
    if (!hit->client || !hit->takedamage)
    {
        G_Damage(hit, ent, ent, nullptr, tr.endpos, 9999, 0, MOD_CRUSH);
        return;
    }
    G_Damage(hit, ent, ent, nullptr, tr.endpos, ent->damage, 0, MOD_CRUSH);
    VectorMA(hit->client->ps.velocity, 128, forward, hit->client->ps.velocity);
    // A movement timer that is already running is left alone, so the shove neither shortens it nor
    // changes its meaning.
    if (!hit->client->ps.pm_time)
    {
        hit->client->ps.pm_time = 200;
        hit->client->ps.pm_flags |= PMF_KNOCKBACK_TIMER;
    }
}

// While falling, ent->count counts steps between crush checks. With 20 frames and no delay, five
// steps raise it to 5 and the sixth checks, so checks come at frames 6, 12 and 18, and the fall
// stops at 20. During the delay the count is held at zero, so the first check comes on the sixth
// step after it.
void props_statue_animate(gentity_t* ent)
{
    ent->s.eType = ET_GENERAL;
    if (ent->s.frame < ent->count2)
        ent->s.frame++;
    if (ent->s.frame >= ent->count2)
        ent->takedamage = kfalse;
    // the crush starts after the delay and checks every sixth step; any delay is compared wide
    if ((kext_t)level.time > (kext_t)ent->timestamp + (kext_t)ent->delay * 1000)
    {
        if (ent->count == 5)
        {
            ent->count = 0;
            props_statue_blocked(ent);
        }
        else
            ent->count++;
    }
    else
        ent->count = 0;
    if (ent->s.frame < ent->count2)
        ent->nextthink = G_WrapTime(level.time, 50);
    else
        Decor_StopThinking(ent);
}

void props_statue_death(gentity_t* ent, gentity_t* inflictor, gentity_t* attacker, int damage,
                        int mod)
{
    (void)attacker;
    (void)damage;
    (void)mod;
    // The crush delay is measured from this time. Time and sound are both dealt with before
    // Decor_Destroy, which may free the entity.
    ent->timestamp = level.time;
    G_AddEvent(ent, EV_GENERAL_SOUND, ent->noise_index);
    Decor_Destroy(ent, inflictor, props_statue_animate);
    // the shards are out: from here the count is the fall's step counter
    if (ent->inuse)
        ent->count = 0;
}

// No spawn flag is needed here, unlike for decorations: the first contact topples the statue. The
// zero damage has no effect, as the death callback ignores it.
void props_statue_touch(gentity_t* ent, gentity_t* other, trace_t* trace)
{
    (void)trace;
    // a wreck kept solid does not fall again at every touch
    if (ent->takedamage)
        props_statue_death(ent, other, other, 0, MOD_CRUSH);
}

// A statue can be damaged whatever its health key says, and its "noise" is kept for the moment it
// falls, where a decoration loops it from spawn.
static void Statue_Spawn(gentity_t* ent, kboolean brush)
{
    Decor_Model2(ent, brush);
    char* sound;
    if (G_SpawnString("noise", "", &sound))
        ent->noise_index = G_SoundIndex(sound);
    Props_ConstantLight(ent);
    ent->isProp = ktrue;
    ent->takedamage = ktrue;
    ent->die = props_statue_death;
    Decor_Material(ent);
    if (!brush)
        Decor_Box(ent);
    ent->r.contents = CONTENTS_SOLID;
    ent->clipmask = CONTENTS_SOLID;
    ent->s.eType = ET_MOVER;
    G_SpawnInt("frames", "0", &ent->count2);
    ent->r.svFlags = 0;
    ent->touch = props_statue_touch;
    G_SetOrigin(ent, ent->s.origin);
    G_SetAngle(ent, ent->s.angles);
    // This is what a client in the path of the fall takes; other entities get the fixed crushing
    // damage instead.
    if (!ent->damage)
        ent->damage = 1;
    trap_LinkEntity(ent);
}

void SP_props_statue(gentity_t* ent)
{
    Statue_Spawn(ent, kfalse);
}

void SP_props_statueBRUSH(gentity_t* ent)
{
    if (!Decor_BindBrush(ent))
        return;
    if (!ent->health)
        ent->health = 6;
    Statue_Spawn(ent, ktrue);
}

// ---- snow generator ----

void props_snowGenerator_think(gentity_t* ent)
{
    // A use that switches the snow off only clears the flag; this pending think then sees it and
    // stops, up to 100 ms later.
    if (!(ent->spawnflags & SNOW_ON))
    {
        Decor_StopThinking(ent);
        return;
    }
    vec3_t half;
    // Half the size on each axis, so that a random share of it added to the centre in pos1 spreads
    // the flurries through the brush volume.
    VectorSubtract(ent->r.maxs, ent->r.mins, half);
    VectorScale(half, 0.5f, half);
    for (int i = 0; i < ent->count; i++)
    {
        vec3_t spot;
        for (int axis = 0; axis < 3; axis++)
            spot[axis] = ent->pos1[axis] + Props_Crandom() * half[axis];
        gentity_t* flurry = G_TempEntity(spot, EV_SNOWFLURRY);
        // The angles field carries a unit direction vector here, not pitch, yaw and roll.
        VectorCopy(ent->movedir, flurry->s.angles);
        flurry->s.time = 2000;
        flurry->s.time2 = 1000;
    }
    // without the continuous flag: switched on at spawn (no time set) it snows until
    // used; switched on by a use it snows for its duration
    if ((ent->spawnflags & SNOW_CONTINUOUS) || !ent->wait || level.time < ent->wait)
        ent->nextthink = G_WrapTime(level.time, 100);
    else
    {
        // Clearing the flag at the end of the duration lets the next use start the snow again
        // instead of switching it off.
        ent->spawnflags &= ~SNOW_ON;
        Decor_StopThinking(ent);
    }
}

void props_snowGenerator_use(gentity_t* ent, gentity_t* other, gentity_t* activator)
{
    (void)other;
    (void)activator;
    if (ent->spawnflags & SNOW_ON)
    {
        ent->spawnflags &= ~SNOW_ON;
        return;
    }
    ent->spawnflags |= SNOW_ON;
    Decor_ThinkIn(ent, props_snowGenerator_think, 100);
    // The duration is already in milliseconds, converted at spawn. With SNOW_CONTINUOUS this end
    // time is set but not consulted.
    ent->wait = level.time + ent->duration;
}

void SP_props_snowGenerator(gentity_t* ent)
{
    if (!Decor_BindBrush(ent))
        return;
    for (int i = 0; i < 3; i++)
        ent->pos1[i] = ent->s.origin[i] + (ent->r.mins[i] + ent->r.maxs[i]) * 0.5f;
    char printable[MAX_QPATH];
    // The target is looked up once, during spawn, so it must exist by then; otherwise the
    // generator is left inert. The effect emitters below wait for a later think instead.
    gentity_t* target = Decor_FindTarget(ent);
    if (!ent->target)
        G_Printf("snowGenerator at loc %s does not have a target\n", vtos(ent->pos1));
    else if (!target)
        G_Printf("error snowGenerator at loc %s does cant find target %s\n", vtos(ent->pos1),
                 G_SCRIPT_PRINTABLE(ent->target, printable));
    if (!target)
    {
        // inert: its brushes must not stand in anyone's way
        ent->r.contents = 0;
        trap_UnlinkEntity(ent);
        return;
    }
    VectorSubtract(target->s.origin, ent->s.origin, ent->movedir);
    VectorNormalize(ent->movedir);
    // Trigger contents replace the ones set by binding, so the brush blocks nobody. The brush
    // itself is not sent to clients; the flurries are entities of their own and still show.
    ent->r.contents = CONTENTS_TRIGGER;
    ent->r.svFlags = SVF_NOCLIENT;
    if (ent->spawnflags & SNOW_CONTINUOUS)
        ent->spawnflags |= SNOW_ON;
    // The default goes in before the limit: no count gives 32, and 100 is cut to 64.
    if (!ent->count)
        ent->count = 32;
    ent->count = Decor_TempCount(ent, ent->count);
    // The key is in seconds and the think and use callbacks work in milliseconds: 3 becomes 3000,
    // and none gives one second.
    ent->duration = ent->duration ? ent->duration * 1000 : 1000;
    ent->wait = 0;
    if (ent->spawnflags & SNOW_ON)
        Decor_ThinkIn(ent, props_snowGenerator_think, 100);
    ent->use = props_snowGenerator_use;
    trap_LinkEntity(ent);
}

// ---- effect emitters ----

static void Emitter_Place(gentity_t* ent)
{
    G_SetOrigin(ent, ent->s.origin);
    ent->s.eType = ET_GENERAL;
    ent->r.svFlags = 0;
}

static void Emitter_Forward(const gentity_t* ent, vec3_t forward)
{
    AngleVectors(ent->r.currentAngles, forward, nullptr, nullptr);
}

// For this emitter health is the number of puffs per use, held to the limit at spawn. The
// direction travels to clients in origin2.
void smokedust_use(gentity_t* ent, gentity_t* other, gentity_t* activator)
{
    (void)other;
    (void)activator;
    vec3_t forward;
    Emitter_Forward(ent, forward);
    for (int i = 0; i < ent->health; i++)
    {
        gentity_t* puff = G_TempEntity(ent->r.currentOrigin, EV_SMOKE);
        puff->s.time = 1000;
        puff->s.time2 = 750;
        puff->s.density = 3;
        VectorCopy(forward, puff->s.origin2);
    }
}

void SP_SmokeDust(gentity_t* ent)
{
    Emitter_Place(ent);
    if (!ent->health)
        ent->health = 16;
    ent->health = Decor_TempCount(ent, ent->health);
    ent->use = smokedust_use;
    trap_LinkEntity(ent);
}

// Runs once, 100 ms after spawn, when entities spawned later in the map can be found. It stores a
// vector, not angles, in currentAngles and does not normalize it; if no target is found the field
// is left as it was.
void dust_angles_think(gentity_t* ent)
{
    gentity_t* target = Decor_FindTarget(ent);
    if (target)
        VectorSubtract(ent->s.origin, target->s.origin, ent->r.currentAngles);
}

void dust_use(gentity_t* ent, gentity_t* other, gentity_t* activator)
{
    (void)other;
    (void)activator;
    gentity_t* dust = G_TempEntity(ent->r.currentOrigin, EV_DUST);
    // With a target, currentAngles already holds a direction from dust_angles_think and is copied
    // as it is. Without one it holds real angles, which must first be turned into a forward
    // vector.
    if (ent->target)
        VectorCopy(ent->r.currentAngles, dust->s.angles);
    else
        Emitter_Forward(ent, dust->s.angles);
    if (ent->spawnflags & DUST_DENSE)
        dust->s.density = 1;
}

void SP_Dust(gentity_t* ent)
{
    Emitter_Place(ent);
    ent->use = dust_use;
    if (ent->target)
        Decor_ThinkIn(ent, dust_angles_think, 100);
    trap_LinkEntity(ent);
}

// Here health and speed are effect settings, passed on in density and angles2[2]; currentAngles
// holds the direction worked out by the think below.
void PGUNsparks_use(gentity_t* ent, gentity_t* other, gentity_t* activator)
{
    (void)other;
    (void)activator;
    gentity_t* sparks = G_TempEntity(ent->r.currentOrigin, EV_GUNSPARKS);
    VectorCopy(ent->r.currentAngles, sparks->s.angles);
    sparks->s.density = ent->health;
    sparks->s.angles2[2] = ent->speed;
}

// The direction is renewed every 100 ms, pointing from the target towards the emitter, or straight
// up if there is no target.
void sparks_angles_think(gentity_t* ent)
{
    gentity_t* target = Decor_FindTarget(ent);
    if (target)
    {
        VectorSubtract(ent->s.origin, target->s.origin, ent->r.currentAngles);
        VectorNormalize(ent->r.currentAngles);
    }
    else
        VectorSet(ent->r.currentAngles, 0, 0, 1);
    // The use callback is first set here and not at spawn, so the sparks cannot be fired before a
    // direction has been worked out.
    ent->use = PGUNsparks_use;
    ent->nextthink = G_WrapTime(level.time, 100);
}

void SP_props_gunsparks(gentity_t* ent)
{
    Emitter_Place(ent);
    if (!ent->speed)
        ent->speed = 20;
    if (!ent->health)
        ent->health = 4;
    Decor_ThinkIn(ent, sparks_angles_think, 100);
    trap_LinkEntity(ent);
}

// the think is set but never due: the entity stays, inert
void SP_props_sparks(gentity_t* ent)
{
    ent->think = G_FreeEntity;
}

void Use_DamageInflictor(gentity_t* ent, gentity_t* other, gentity_t* activator)
{
    (void)ent;
    (void)other;
    (void)activator;
}

void SP_Props_DamageInflictor(gentity_t* ent)
{
    Emitter_Place(ent);
    ent->use = Use_DamageInflictor;
    trap_LinkEntity(ent);
}

// ---- flamethrower ----

// a pause of up to `random` seconds before the next flame
static int Flamer_Pause(const gentity_t* ent)
{
    const float scaled = ent->random * 1000;
    // The test is written so that a NaN fails it as well, and it keeps the cast below within the
    // range of int.
    if (!(scaled > -1e9f && scaled < 1e9f))
        return 0;
    const int limit = (int)scaled;
    // A random of 2 gives 0 to 1999 ms. Below one millisecond the limit truncates to zero, which
    // would otherwise be a division by zero; a negative limit still gives a result of zero or
    // more.
    return limit ? rand() % limit : 0;
}

// the time of the next flame, held to the int range
static int Flamer_NextFlame(const gentity_t* ent)
{
    // The sum is made in double because level.time plus a long pause could overflow an int.
    return VKR_HoldFloatToInt((double)level.time + Flamer_Pause(ent));
}

static void Flamer_AimAt(gentity_t* ent, gentity_t* target)
{
    if (!target)
    {
        VectorSet(ent->s.apos.trBase, 0, 0, 1);
        return;
    }
    vec3_t dir;
    VectorSubtract(target->s.origin, ent->s.origin, dir);
    VectorNormalize(dir);
    // The result is angles, not a direction: a target straight along the y axis gives a yaw of 90.
    vectoangles(dir, ent->s.apos.trBase);
}

// Runs 50 ms after spawn so that the target can be found by then. It is also what links the
// entity, which its spawn function does not do.
void props_flamethrower_init(gentity_t* ent)
{
    gentity_t* target = Decor_FindTarget(ent);
    Flamer_AimAt(ent, target);
    if (target)
        VectorCopy(ent->s.apos.trBase, ent->s.angles);
    trap_LinkEntity(ent);
}

void props_flamethrower_think(gentity_t* ent)
{
    gentity_t* target = Decor_FindTarget(ent);
    vec3_t dir;
    if (target)
        VectorSubtract(ent->s.origin, target->s.origin, dir);
    else
        VectorSet(dir, 0, 0, 1);
    // Without this flag the aim stays as props_flamethrower_init left it.
    if (ent->spawnflags & FLAMER_TRACKS)
        Flamer_AimAt(ent, target);
    G_AddEvent(ent, EV_FLAMETHROWER_EFFECT, 0);
    fire_flamechunk(ent, ent->r.currentOrigin, dir);
    // a burst no longer than one step fires once per use
    if (G_WrapTimeSince(level.time, ent->timestamp) >= ent->duration)
    {
        Decor_StopThinking(ent);
        ent->spawnflags &= ~FLAMER_ON;
        return;
    }
    ent->timestamp = Flamer_NextFlame(ent);
    ent->nextthink = VKR_HoldFloatToInt((double)ent->timestamp + 50);
}

void props_flamethrower_use(gentity_t* ent, gentity_t* other, gentity_t* activator)
{
    (void)other;
    (void)activator;
    // Switching off takes effect at once, because the think is removed here and not left to notice
    // the flag.
    if (ent->spawnflags & FLAMER_ON)
    {
        ent->spawnflags &= ~FLAMER_ON;
        Decor_StopThinking(ent);
        return;
    }
    ent->spawnflags |= FLAMER_ON;
    ent->timestamp = Flamer_NextFlame(ent);
    Decor_ThinkIn(ent, props_flamethrower_think, 50);
}

void SP_props_flamethrower(gentity_t* ent)
{
    // The single think slot serves two callbacks in turn: first this one-time aiming, then the
    // flame itself once a use installs it.
    Decor_ThinkIn(ent, props_flamethrower_init, 50);
    ent->use = props_flamethrower_use;
    G_SetOrigin(ent, ent->s.origin);
    ent->duration = ent->duration ? ent->duration * 1000 : 1000;
    G_SpawnFloat("size", "0", &ent->accuracy);
    if (!ent->accuracy)
        ent->accuracy = 1;
}

// ---- sky portal ----

void SP_skyportal(gentity_t* ent)
{
    float scale;
    float angle;
    vec3_t fogColor;
    int fogNear;
    int fogFar;
    G_SpawnFloat("scaleratio", "25", &scale);
    G_SpawnFloat("angle", "0", &angle);
    // This counts how many of the three fog keys the map sets, from 0 to 3; defaults do not add to
    // it, so a far value of 300 can go out with a count of 0.
    int fogKeys = G_SpawnVector("fogcolor", "0 0 0", fogColor) ? 1 : 0;
    fogKeys += G_SpawnInt("fognear", "0", &fogNear) ? 1 : 0;
    fogKeys += G_SpawnInt("fogfar", "300", &fogFar) ? 1 : 0;
    // The whole portal goes to clients as one string, and the order of the fields is the contract
    // with whatever parses it. At the world origin with no keys set it reads 0.00 0.00 0.00 25.0
    // 0.0 0 0.00 0.00 0.00 0 300.
    trap_SetConfigstring(CS_SKYPORTAL,
                         va("%.2f %.2f %.2f %.1f %.1f %i %.2f %.2f %.2f %i %i", ent->s.origin[0],
                            ent->s.origin[1], ent->s.origin[2], scale, angle, fogKeys, fogColor[0],
                            fogColor[1], fogColor[2], fogNear, fogFar));
}
