// Explosive brushes, explosion and effect targets, debris records and damage
// parents, with the cursor hint name table that map keys pick hints from.
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "g_combat.h"
#include "g_destructibles.h"
#include "g_mover.h"
#include "g_script.h"
#include "g_local.h"

// Turns map entities into brushes that break, explosion and effect targets, and flying debris
// records. The spawn functions park key values in general fields such as `key`, `count`,
// `duration` and `damage`, and the use or break functions copy them into network fields beside an
// event. Use, touch, alert and death all lead to func_explosive_explode; BecomeExplosion follows
// 100 ms later and the entity is freed 100 ms after that. Debris brushes end up as records in
// `level`. G_LinkDebris and G_LinkDamageParents look names up, so they must run after the named
// entities have spawned.
const char* const hintStrings[NUM_HINT_STRINGS] = {
    "",
    "HINT_NONE",
    "HINT_PLAYER",
    "HINT_ACTIVATE",
    "HINT_DOOR",
    "HINT_DOOR_ROTATING",
    "HINT_DOOR_LOCKED",
    "HINT_DOOR_ROTATING_LOCKED",
    "HINT_MG42",
    "HINT_BREAKABLE",
    "HINT_BREAKABLE_BIG",
    "HINT_CHAIR",
    "HINT_ALARM",
    "HINT_HEALTH",
    "HINT_TREASURE",
    "HINT_KNIFE",
    "HINT_LADDER",
    "HINT_BUTTON",
    "HINT_WATER",
    "HINT_CAUTION",
    "HINT_DANGER",
    "HINT_SECRET",
    "HINT_QUESTION",
    "HINT_EXCLAMATION",
    "HINT_CLIPBOARD",
    "HINT_WEAPON",
    "HINT_AMMO",
    "HINT_ARMOR",
    "HINT_POWERUP",
    "HINT_HOLDABLE",
    "HINT_INVENTORY",
    "HINT_SCENARIC",
    "HINT_EXIT",
    "HINT_NOEXIT",
    "HINT_PLYR_FRIEND",
    "HINT_PLYR_NEUTRAL",
    "HINT_PLYR_ENEMY",
    "HINT_PLYR_UNKNOWN",
    "HINT_BUILD",
    "HINT_DISARM",
    "HINT_REVIVE",
    "HINT_DYNAMITE",
    "HINT_CONSTRUCTIBLE",
    "HINT_UNIFORM",
    "HINT_LANDMINE",
    "HINT_TANK",
    "HINT_SATCHELCHARGE",
    "HINT_LOCKPICK",
    nullptr,
    nullptr,
    nullptr,
};

// Scans the whole table without stopping early, which is why a later match would win. "hint_door"
// gives 4 and a name not in the table gives `fallback`.
int G_CursorHintIndex(const char* name, int fallback)
{
    int found = fallback;
    for (int i = 0; i < NUM_HINT_STRINGS; i++)
    {
        // The last three entries are null and must be skipped before the comparison.
        if (hintStrings[i] && !K_stricmp(name, hintStrings[i]))
            found = i;
    }
    return found;
}

int G_TruncateToInt(float value)
{
    // Written as a negated range test so that NaN, which fails both comparisons, also ends in
    // INT_MIN. A cast of such values would be undefined. Inside the range the fraction is cut
    // towards zero: 3.9 gives 3 and -3.9 gives -3.
    if (!(value > -2147483649.0f && value < 2147483648.0f))
        return INT_MIN;
    return (int)value;
}

// the splash reaches 40 units past the damage, summed wide so that any "dmg" has one
static float Explosive_Radius(const gentity_t* self)
{
    return (float)((long long)self->damage + 40);
}

// "type": a debris material; an unknown word leaves the key alone
static void Explosive_ReadMaterial(gentity_t* ent)
{
    static const struct
    {
        const char* word;
        int material;
    } materials[] = {{"wood", 0},  {"glass", 1}, {"metal", 2}, {"gibs", 3},
                     {"brick", 4}, {"rock", 5},  {"fabric", 0}};
    char* type;
    // Without the key, `ent->key` keeps what the caller put there, such as the 5 that
    // SP_target_effect sets first.
    if (!G_SpawnString("type", "wood", &type))
        return;
    for (const auto& m : materials)
    {
        if (!K_stricmp(type, m.word))
            ent->key = m.material;
    }
}

// "noise": −1 for "nosound", else the sound's index
static void Explosive_ReadNoise(gentity_t* ent)
{
    char* noise;
    if (!G_SpawnString("noise", "NOSOUND", &noise))
        return;
    if (!K_stricmp(noise, "nosound"))
    {
        ent->s.dl_intensity = -1;
        return;
    }
    char name[64];
    K_strncpyz(name, noise, sizeof(name));
    ent->s.dl_intensity = G_SoundIndex(name);
}

// Classes 2 and 3 take their defaults from g_constructible_classes, at index 1 and 2; other values
// start from zeroed stats. Single keys on the entity then override these defaults, which are
// printed to text because the spawn readers take defaults as strings.
static void Explosive_ReadStats(gentity_t* ent)
{
    g_constructible_stats_t* stats = &ent->constructibleStats;
    memset(stats, 0, sizeof(*stats));
    int cls;
    G_SpawnInt("constructible_class", "0", &cls);
    char xp[64] = "0", health[32] = "-1", weaponclass[32] = "0";
    if (cls == 2 || cls == 3)
    {
        *stats = g_constructible_classes[cls - 1];
        snprintf(xp, sizeof(xp), "%f", stats->destructxpbonus);
        snprintf(health, sizeof(health), "%i", stats->health);
        snprintf(weaponclass, sizeof(weaponclass), "%i", stats->weaponclass);
    }
    G_SpawnFloat("constructible_destructxpbonus", xp, &stats->destructxpbonus);
    G_SpawnInt("constructible_health", health, &stats->health);
    G_SpawnInt("constructible_weaponclass", weaponclass, &stats->weaponclass);
    // The key counts from 1 and the stored class from 0, so a key of 1 becomes 0 and the default
    // "0" becomes -1. Subtracting in double avoids integer overflow at the lowest int.
    stats->weaponclass = VKR_HoldFloatToInt((double)stats->weaponclass - 1);
}

// one crate of two bomb maps stands far from where it belongs
static kboolean Explosive_MoveMisplacedCrate(gentity_t* ent)
{
    if (g_gametype.integer != 2 || !ent->scriptName || strcmp(ent->scriptName, "bombsiteB_crate"))
        return kfalse;
    vec3_t shift;
    if (!K_stricmp(level.rawmapname, "dem_northport"))
        VectorSet(shift, -2272, -868, 0);
    else if (!K_stricmp(level.rawmapname, "dem_railhouse"))
        VectorSet(shift, -1240, -1288, -56);
    else
        return kfalse;
    // Only the trajectory base moves here; SP_func_explosive copies it to the other origins and
    // relinks the brush.
    VectorAdd(ent->s.pos.trBase, shift, ent->s.pos.trBase);
    return ktrue;
}

// Reports every 100 ms whether the brush blocks bot paths. An unlinked brush, or one not in its
// default state, counts as open. The loop runs until func_explosive_explode puts another think in
// its place.
void G_BlockThink(gentity_t* ent)
{
    G_SetAASBlockingEntity(ent, (ent->r.linked && ent->entstate == STATE_DEFAULT) ? 1 : 0);
    ent->nextthink = G_WrapTime(level.time, 100);
}

// Second stage of a break. The callbacks are cleared so that nothing can set the brush off again
// while it waits to be freed.
void BecomeExplosion(gentity_t* self)
{
    self->touch = nullptr;
    self->use = nullptr;
    self->pain = nullptr;
    self->die = nullptr;
    // The break's event rides on the brush: freed by this think, not at once, it stays in the
    // snapshots of two more frames, so a single lost snapshot never hides the break. Nothing
    // stops on it meanwhile.
    self->think = G_FreeEntity;
    self->nextthink = G_WrapTime(level.time, 100);
    self->r.contents = 0;
    // Relinking passes the emptied contents on to the collision world. A brush that is not linked
    // stays out, since linking would put it back into the world.
    if (self->r.linked)
        trap_LinkEntity(self);
}

// the way the debris flies: towards a named info_notnull, else by the "angle" key
static void Explosive_DebrisDirection(gentity_t* self, vec3_t dir)
{
    if (self->target)
    {
        gentity_t* mark = nullptr;
        // Several entities may share the target name, and G_UseTargets fires them. Only the first
        // info_notnull among them sets a direction.
        while ((mark = G_FindByTargetname(mark, self->target)) != nullptr)
        {
            if (mark->classname && !strcmp(mark->classname, "info_notnull"))
            {
                VectorSubtract(mark->s.origin, self->s.pos.trBase, dir);
                VectorNormalize(dir);
                return;
            }
        }
    }
    // Yaw -1 means straight up and -2 straight down. A yaw of 0 or NaN also means up, so 0 does
    // not send debris along +x; other values turn +x about the vertical axis.
    const float yaw = self->s.angles[YAW];
    if (std::isnan(yaw) || yaw == -1.0f || yaw == 0.0f)
        VectorSet(dir, 0, 0, 1);
    else if (yaw == -2.0f)
        VectorSet(dir, 0, 0, -1);
    else
    {
        const vec3_t up = {0, 0, 1};
        const vec3_t ahead = {1, 0, 0};
        RotatePointAroundVector(dir, up, ahead, yaw);
    }
}

// Common end of the use, touch, alert and die paths. The order matters: damage is switched off
// before targets and splash run, and the origin is centred before the splash and the debris
// direction read it.
void func_explosive_explode(gentity_t* self, gentity_t* inflictor, gentity_t* attacker, int damage,
                            int mod)
{
    (void)inflictor;
    (void)damage;
    if (!(self->spawnflags & 16))
        G_SetAASBlockingEntity(self, 0);
    self->takedamage = kfalse;
    // Replaces G_BlockThink, which would otherwise go on reporting the brush as blocking.
    self->think = BecomeExplosion;
    self->nextthink = G_WrapTime(level.time, 100);

    // Moves the origin to the middle of the bounding box, because a brush model's own origin need
    // not lie inside it. Bounds of 64 and 128 give 64 + 64 * 0.5 = 96.
    for (int i = 0; i < 3; i++)
    {
        const kext_t lo = (kext_t)self->r.absmin[i];
        self->s.pos.trBase[i] = (float)(lo + ((kext_t)self->r.absmax[i] - lo) * (kext_t)0.5);
    }
    vec3_t origin;
    VectorCopy(self->s.pos.trBase, origin);

    G_UseTargets(self, attacker);

    // The event carries only a direction, so mass, material and the spawnflag 8 value travel in
    // these fields.
    self->s.density = self->count;
    self->s.frame = self->key;
    self->s.weapon = G_TruncateToInt(self->duration);

    if (self->damage)
        G_RadiusDamage(origin, nullptr, self, (float)self->damage, Explosive_Radius(self), self,
                       MOD_EXPLOSIVE);

    vec3_t dir;
    Explosive_DebrisDirection(self, dir);
    G_AddEvent(self, EV_EXPLODE, DirToByte(dir));

    // The attacker earns points only if the weapon class of `mod` reaches the stored class. A
    // "constructible_weaponclass" of 2 is stored as 1, so class 1 is enough.
    if (G_GetWeaponClassForMOD(mod) >= self->constructibleStats.weaponclass)
        G_AddKillSkillPointsForDestruction(attacker, (meansOfDeath_t)mod,
                                           &self->constructibleStats);
}

// Hands on `other`, not the activator, as the attacker. This path also runs the "death" script
// event, which the touch and alert paths do not.
static void func_explosive_use(gentity_t* self, gentity_t* other, gentity_t* activator)
{
    (void)activator;
    G_Script_ScriptEvent(self, "death", "");
    func_explosive_explode(self, self, other, 0, 0);
}

static void func_explosive_touch(gentity_t* self, gentity_t* other, trace_t* trace)
{
    (void)trace;
    func_explosive_explode(self, self, other, 0, 0);
}

static void func_explosive_alert(gentity_t* self)
{
    func_explosive_explode(self, self, self, 0, 0);
}

// First use of a brush with spawnflag 1: it only appears. The use callback is then swapped, so the
// next use breaks it.
static void func_explosive_spawn(gentity_t* self, gentity_t* other, gentity_t* activator)
{
    (void)other;
    (void)activator;
    trap_LinkEntity(self);
    self->use = func_explosive_use;
    if (!(self->spawnflags & 16))
        G_SetAASBlockingEntity(self, 1);
}

// The brush model must be set before this call, because linking uses its bounds. A caller that
// wants the brush hidden has to unlink it afterwards.
void InitExplosive(gentity_t* ent)
{
    char* model2;
    if (G_SpawnString("model2", "", &model2))
        ent->s.modelindex2 = G_ModelIndex(model2);
    char* damage;
    if (G_SpawnString("damage", "0", &damage))
        ent->damage = atoi(damage);
    ent->parent = nullptr;
    ent->s.eType = ET_EXPLOSIVE;
    trap_LinkEntity(ent);
    ent->think = G_BlockThink;
    ent->nextthink = G_WrapTime(level.time, 100);
}

void SP_func_explosive(gentity_t* ent)
{
    trap_SetBrushModel(ent, ent->model);
    const kboolean misplaced = Explosive_MoveMisplacedCrate(ent);
    InitExplosive(ent);
    if (misplaced)
    {
        ent->r.contents |= 0x10001;
        // The origin copies must agree with the shifted base, and the fresh link makes collision
        // use the new place.
        VectorCopy(ent->s.pos.trBase, ent->r.currentOrigin);
        VectorCopy(ent->s.pos.trBase, ent->s.origin);
        trap_UnlinkEntity(ent);
        trap_LinkEntity(ent);
    }

    // Starts hidden, and func_explosive_spawn links it on first use. A visible brush gets a use
    // callback only when it has a targetname.
    if (ent->spawnflags & 1)
    {
        ent->use = func_explosive_spawn;
        trap_UnlinkEntity(ent);
    }
    else if (ent->targetname)
    {
        ent->use = func_explosive_use;
        ent->AIScript_AlertEntity = func_explosive_alert;
    }
    ent->touch = (ent->spawnflags & 2) ? func_explosive_touch : nullptr;
    if ((ent->spawnflags & 4) && ent->model && ent->model[0])
        ent->s.eFlags |= 0x80;
    if (ent->spawnflags & 8)
        ent->duration = 1;

    Explosive_ReadStats(ent);

    G_SpawnInt("health", "100", &ent->health);
    G_SpawnInt("dmg", "0", &ent->damage);
    // Health 0 makes the brush immune to damage, though use or touch can still break it.
    ent->takedamage = ent->health ? ktrue : kfalse;
    G_SpawnInt("mass", "75", &ent->count);
    Explosive_ReadMaterial(ent);
    Explosive_ReadNoise(ent);
    ent->s.dmgFlags = 0;
    char* hint;
    // "HINT_BREAKABLE" gives 9, and an unknown name gives 0.
    if (G_SpawnString("cursorhint", "0", &hint))
        ent->s.dmgFlags = G_CursorHintIndex(hint, 0);
    ent->die = func_explosive_explode;
}

static void target_explosion_use(gentity_t* self, gentity_t* other, gentity_t* attacker)
{
    (void)other;
    // The event goes on a temporary entity, so the target itself stays and can be used again.
    // Fields set on it further down still reach clients, as snapshots go out after the frame's
    // game code.
    gentity_t* tent = G_TempEntity(self->r.currentOrigin, EV_RUBBLE);
    G_UseTargets(self, attacker);
    tent->s.density = self->count;
    tent->s.weapon = G_TruncateToInt(self->duration);
    tent->s.frame = self->key;
    tent->s.angles2[0] = self->s.angles2[0];
    tent->s.angles2[1] = self->s.angles2[1];
    if (self->damage)
        G_RadiusDamage(self->s.pos.trBase, nullptr, self, (float)self->damage,
                       Explosive_Radius(self), self, MOD_EXPLOSIVE);
    const vec3_t up = {0, 0, 1};
    tent->s.eventParm = DirToByte(up);
}

void SP_target_explosion(gentity_t* ent)
{
    ent->duration = (ent->spawnflags & 1) ? 1 : 0;
    G_SpawnInt("dmg", "0", &ent->damage);
    ent->takedamage = kfalse;
    G_SpawnInt("mass", "75", &ent->count);
    G_SpawnFloat("speed", "1", &ent->s.angles2[0]);
    G_SpawnFloat("size", "1", &ent->s.angles2[1]);
    Explosive_ReadMaterial(ent);
    // Cleared first because Explosive_ReadNoise writes nothing when the key is absent.
    ent->s.dl_intensity = 0;
    Explosive_ReadNoise(ent);
    ent->use = target_explosion_use;
}

static void target_effect(gentity_t* self, gentity_t* other, gentity_t* activator)
{
    (void)activator;
    gentity_t* tent = G_TempEntity(self->r.currentOrigin, EV_EFFECT);
    VectorCopy(self->r.currentOrigin, tent->s.origin);
    tent->s.dl_intensity = (self->spawnflags & 32) ? 1 : 0;
    tent->s.frame = self->key;
    tent->s.eventParm = self->spawnflags;
    tent->s.density = self->health;
    // All effects share this one configstring, so each use replaces the shader of the one before.
    trap_SetConfigstring(20, self->dl_shader ? self->dl_shader : "");
    // Here the radius equals the damage, without the 40 extra units of Explosive_Radius.
    if (self->damage)
        G_RadiusDamage(self->s.pos.trBase, nullptr, self, (float)self->damage, (float)self->damage,
                       self, MOD_EXPLOSIVE);
    G_UseTargets(self, other);
}

void SP_target_effect(gentity_t* ent)
{
    ent->use = target_effect;
    // Mass sits in `health` here, not in `count`, and target_effect sends it from there.
    G_SpawnInt("mass", "15", &ent->health);
    ent->key = 5;
    Explosive_ReadMaterial(ent);
    if (ent->dl_shader)
        G_Printf("^1target_effect: dynamic light shaders are not supported\n");
}

void ThrowDebris(gentity_t* self, char* modelname, float speed, vec3_t origin)
{
    (void)self;
    (void)modelname;
    (void)speed;
    (void)origin;
}

debrisChunk_t* G_AllocDebrisChunk(void)
{
    if (level.numDebrisChunks >= MAX_DEBRISCHUNKS)
        G_Error("ERROR: MAX_DEBRISCHUNKS(%i) hit.", MAX_DEBRISCHUNKS);
    return &level.debrisChunks[level.numDebrisChunks++];
}

// Copies what is needed into a debris record and frees the entity, so nothing may rely on this
// entity later.
void SP_func_debris(gentity_t* ent)
{
    if (!ent->model || !ent->model[0])
    {
        G_Printf("^3WARNING: 'func_debris' without a valid model\n");
        G_FreeEntity(ent);
        return;
    }
    if (!ent->target || !ent->target[0])
        G_Error("ERROR: func_debris with no target");
    if (!ent->targetname || !ent->targetname[0])
        G_Error("ERROR: func_debris with no targetname");

    debrisChunk_t* chunk = G_AllocDebrisChunk();
    // An inline model name such as "*12" is stored as the number 12.
    chunk->model = atoi(ent->model[0] == '*' ? ent->model + 1 : ent->model);
    K_strncpyz(chunk->target, ent->target, sizeof(chunk->target));
    K_strncpyz(chunk->targetname, ent->targetname, sizeof(chunk->targetname));
    VectorCopy(ent->s.origin, chunk->origin);
    VectorClear(chunk->velocity);
    // The speed waits in the first velocity component until G_LinkDebris knows the direction.
    G_SpawnFloat("speed", "800", &chunk->velocity[0]);
    G_FreeEntity(ent);
}

// Must run exactly once, because it overwrites the speed held in `velocity[0]`. With speed 800 and
// a target straight above the chunk, the velocity becomes (0, 0, 800).
void G_LinkDebris(void)
{
    for (int i = 0; i < level.numDebrisChunks; i++)
    {
        debrisChunk_t* chunk = &level.debrisChunks[i];
        gentity_t* target = G_FindByTargetname(nullptr, chunk->target);
        if (!target)
            G_Error("ERROR: func_debris with no target");
        const float speed = chunk->velocity[0];
        VectorSubtract(target->s.origin, chunk->origin, chunk->velocity);
        VectorNormalize(chunk->velocity);
        VectorScale(chunk->velocity, speed, chunk->velocity);
        trap_SnapVector(chunk->velocity);
    }
}

// Resolves parent names to pointers for all entities at once, so a parent may stand later in the
// map than its child. A name without an entity stops the game with an error.
void G_LinkDamageParents(void)
{
    for (int i = 0; i < level.num_entities; i++)
    {
        gentity_t* ent = &g_entities[i];
        if (!ent->damageparent || !ent->damageparent[0])
            continue;
        ent->dmgparent = G_FindByTargetname(nullptr, ent->damageparent);
        if (!ent->dmgparent)
        {
            char name[MAX_QPATH];
            G_Error("Error: Failed to find damageparent: %s\n",
                    G_SCRIPT_PRINTABLE(ent->damageparent, name));
        }
    }
}
