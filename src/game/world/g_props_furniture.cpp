// Breakable furniture: brush props that break in an animation, crates that slide
// and shatter, flame barrels, the flipping table and footlockers.
#include <cstring>

#include "bg_items.h"
#include "g_combat.h"
#include "g_items.h"
#include "g_mover.h"
#include "g_props.h"
#include "g_local.h"

// Spawn functions here set up a prop's model, bounds, health and contents and install its
// handlers; damage, contact and use then reach the prop through those pointers. Most die handlers
// pass control to a think function that advances s.frame and reschedules itself through nextthink
// until a last frame. The entity fields are the shared state, and some change meaning by prop:
// delay is a damage amount on barrels but a rattling mark on footlockers, and wait is a shard
// argument on crates and barrels but a time on the table. Where contents or bounds change, a link
// call follows so that the world takes them over.
#define BARREL_NO_SLIDE 1
#define BARREL_NO_FIRE  2
#define BARREL_OIL      4
#define BARREL_LEAKED   8

// ---- brush props ----

static void Furniture_Animate(gentity_t* ent, void (*think)(gentity_t*))
{
    ent->think = think;
    ent->nextthink = G_WrapTime(level.time, 100);
}

// one animation step; at the last step the wreck turns non-solid and fires its targets
static void Furniture_Step(gentity_t* ent, int lastFrame, kboolean endDamage)
{
    // The test uses the frame before the increment, so the final call still moves the frame on.
    // With lastFrame 27 and a start at 0, calls 1 to 27 reschedule and call 28 finishes at frame
    // 28, about 100 + 27 * 50 = 1450 ms after the die handler ran.
    const int frame = ent->s.frame++;
    if (frame < lastFrame)
    {
        ent->nextthink = G_WrapTime(level.time, 50);
        return;
    }
    ent->clipmask = 0;
    ent->r.contents = 0;
    if (endDamage)
        ent->takedamage = kfalse;
    G_UseTargets(ent, nullptr);
    ent->think = nullptr;
    ent->nextthink = 0;
    // Linking comes last so that the cleared contents take effect in the world.
    trap_LinkEntity(ent);
}

void props_bench_think(gentity_t* ent)
{
    Furniture_Step(ent, 27, ktrue);
}

void props_bench_die(gentity_t* ent, gentity_t* inflictor, gentity_t* attacker, int damage, int mod)
{
    (void)inflictor, (void)attacker, (void)damage, (void)mod;
    // Damage stays on until the last step. A further die call in between only sets the same think
    // and the 100 ms delay again; s.frame is not reset, so the animation goes on from where it
    // was.
    Furniture_Animate(ent, props_bench_think);
}

void props_crate32x64_think(gentity_t* ent)
{
    Furniture_Step(ent, 16, ktrue);
}

void props_crate32x64_die(gentity_t* ent, gentity_t* inflictor, gentity_t* attacker, int damage,
                          int mod)
{
    (void)inflictor, (void)attacker, (void)damage, (void)mod;
    Furniture_Animate(ent, props_crate32x64_think);
}

void props_58x112tablew_think(gentity_t* ent)
{
    // Passes kfalse because the die handler has already switched damage off.
    Furniture_Step(ent, 15, kfalse);
}

void props_58x112tablew_die(gentity_t* ent, gentity_t* inflictor, gentity_t* attacker, int damage,
                            int mod)
{
    (void)inflictor, (void)attacker, (void)damage, (void)mod;
    ent->takedamage = kfalse;
    Furniture_Animate(ent, props_58x112tablew_think);
}

void locker_tall_think(gentity_t* ent)
{
    // The test stands before the increment, so the frame stops at exactly 30. Contents and
    // clipmask are left as they are: unlike the props run by Furniture_Step, the broken locker
    // keeps its collision.
    if (ent->s.frame == 30)
    {
        G_UseTargets(ent, nullptr);
        ent->think = nullptr;
        ent->nextthink = 0;
        return;
    }
    ent->s.frame++;
    ent->nextthink = G_WrapTime(level.time, 50);
}

void props_locker_tall_die(gentity_t* ent, gentity_t* inflictor, gentity_t* attacker, int damage,
                           int mod)
{
    (void)inflictor, (void)attacker, (void)damage, (void)mod;
    ent->takedamage = kfalse;
    G_UseTargets(ent, nullptr);
    Furniture_Animate(ent, locker_tall_think);
}

void props_radio_die(gentity_t* ent, gentity_t* inflictor, gentity_t* attacker, int damage, int mod)
{
    (void)inflictor, (void)attacker, (void)damage, (void)mod;
    // The explosion and the targets both need the entity's data, so G_FreeEntity has to be the
    // last call.
    propExplosion(ent);
    ent->takedamage = kfalse;
    G_UseTargets(ent, nullptr);
    G_FreeEntity(ent);
}

void props_radio_dieSEVEN(gentity_t* ent, gentity_t* inflictor, gentity_t* attacker, int damage,
                          int mod)
{
    (void)attacker, (void)damage, (void)mod;
    propExplosion(ent);
    // Twenty separate Spawn_Shard calls, each with 1 as its third argument; count is the 2 set in
    // SP_Props_RadioSEVEN.
    for (int i = 0; i < 20; i++)
        Spawn_Shard(ent, inflictor, 1, ent->count);
    Prop_Break_Sound(ent);
    ent->takedamage = kfalse;
    ent->die = nullptr;
    trap_LinkEntity(ent);
    G_UseTargets(ent, nullptr);
    G_FreeEntity(ent);
}

// binds the brush model; false (with the message) when a checked prop has none
static kboolean Furniture_Brush(gentity_t* ent, const char* missing)
{
    if (missing && !ent->model)
    {
        G_Printf("%s", missing);
        return kfalse;
    }
    trap_SetBrushModel(ent, ent->model ? ent->model : "");
    InitProp(ent);
    return ktrue;
}

static void Furniture_Finish(gentity_t* ent, int health, kboolean clip)
{
    // Health 0 counts as not set by the map, so the default applies only then. Each caller
    // installs die before this call, because damage is switched on here.
    if (!ent->health)
        ent->health = health;
    ent->takedamage = ktrue;
    if (clip)
        ent->clipmask = CONTENTS_SOLID;
    trap_LinkEntity(ent);
}

void SP_Props_Bench(gentity_t* ent)
{
    Furniture_Brush(ent, nullptr);
    ent->die = props_bench_die;
    Furniture_Finish(ent, 10, ktrue);
}

void SP_Props_Radio(gentity_t* ent)
{
    if (!Furniture_Brush(ent, "^1props_radio with NULL model\n"))
        return;
    ent->die = props_radio_die;
    Furniture_Finish(ent, 100, kfalse);
}

void SP_Props_RadioSEVEN(gentity_t* ent)
{
    if (!Furniture_Brush(ent, "^1props_radio with NULL model\n"))
        return;
    ent->count = 2;
    ent->die = props_radio_dieSEVEN;
    Furniture_Finish(ent, 100, kfalse);
}

void SP_Props_Locker_Tall(gentity_t* ent)
{
    if (!Furniture_Brush(ent, "^1props_locker_tall with NULL model\n"))
        return;
    ent->die = props_locker_tall_die;
    Furniture_Finish(ent, 100, kfalse);
}

void SP_Props_Crate32x64(gentity_t* ent)
{
    Furniture_Brush(ent, nullptr);
    ent->die = props_crate32x64_die;
    Furniture_Finish(ent, 10, ktrue);
}

void SP_Props_58x112tablew(gentity_t* ent)
{
    Furniture_Brush(ent, nullptr);
    ent->die = props_58x112tablew_die;
    Furniture_Finish(ent, 10, ktrue);
}

// ---- crates ----

void crate_animate(gentity_t* ent)
{
    // Counting from frame 0, 17 calls advance the frame and the 18th ends the animation, about 18
    // * 50 = 900 ms after crate_die. The wreck then stays another 2000 ms: s.time and s.time2 mark
    // the start and end of that span, and the entity is freed at s.time2.
    if (ent->s.frame == 17)
    {
        G_UseTargets(ent, nullptr);
        ent->s.time = level.time;
        ent->s.time2 = G_WrapTime(level.time, 2000);
        ent->think = G_FreeEntity;
        ent->nextthink = ent->s.time2;
        return;
    }
    ent->s.frame++;
    ent->nextthink = G_WrapTime(level.time, 50);
}

void crate_die(gentity_t* ent, gentity_t* inflictor, gentity_t* attacker, int damage, int mod)
{
    (void)attacker, (void)damage, (void)mod;
    // wait and count are only shard arguments on a crate, by default 10 and 1 from
    // Furniture_Crate.
    Spawn_Shard(ent, inflictor, (int)ent->wait, ent->count);
    ent->takedamage = kfalse;
    // Without a touch handler the wreck can no longer be pushed while it animates.
    ent->touch = nullptr;
    // The crate is taken out of the world before its contents change and put back afterwards, so
    // it is linked again as a non-solid ET_GENERAL entity instead of a solid mover.
    trap_UnlinkEntity(ent);
    ent->clipmask = 0;
    ent->r.contents = 0;
    ent->s.eType = ET_GENERAL;
    trap_LinkEntity(ent);
    ent->think = crate_animate;
    ent->nextthink = G_WrapTime(level.time, 50);
}

void touch_crate_64(gentity_t* self, gentity_t* other, trace_t* trace)
{
    (void)trace;
    // Something well above the crate's base is taken to be on top of it and does not push. With
    // the crate's origin at height 0, a toucher at 41 still pushes and one at 42 does not. The
    // same limit serves both crate sizes.
    if (!other || other->r.currentOrigin[2] > self->r.currentOrigin[2] + 41)
        return;
    // The yaw is taken from the toucher towards the crate, so the crate moves away from whoever
    // pushes it.
    moveit(self, Props_YawFromTo(other, self), 3);
}

// The origin lies in the middle of the bottom face: half 32 gives a box from -32 to 32 on both
// sides and 0 to 64 in height. Health, count and wait get defaults only where they are 0, so map
// values win.
static void Furniture_Crate(gentity_t* ent, const char* model, float half)
{
    ent->s.modelindex = G_ModelIndex(model);
    VectorSet(ent->r.mins, -half, -half, 0);
    VectorSet(ent->r.maxs, half, half, half * 2);
    ent->r.contents = CONTENTS_SOLID;
    ent->clipmask = CONTENTS_SOLID;
    ent->r.svFlags = 0;
    ent->s.eType = ET_MOVER;
    ent->isProp = ktrue;
    G_SetOrigin(ent, ent->s.origin);
    G_SetAngle(ent, ent->s.angles);
    ent->takedamage = ktrue;
    if (!ent->health)
        ent->health = 20;
    if (!ent->count)
        ent->count = 1;
    if (!ent->wait)
        ent->wait = 10;
    ent->touch = touch_crate_64;
    ent->die = crate_die;
    trap_LinkEntity(ent);
    // The drop waits 100 ms after spawning instead of happening at once. If the crate is broken
    // before that, crate_die overwrites this think.
    ent->think = DropToFloor;
    ent->nextthink = G_WrapTime(level.time, 100);
}

void SP_crate_64(gentity_t* ent)
{
    Furniture_Crate(ent, "models/furniture/crate/crate64.md3", 32);
}

void SP_crate_32(gentity_t* ent)
{
    Furniture_Crate(ent, "models/furniture/crate/crate32.md3", 16);
}

// ---- flame barrels ----

void Props_Barrel_Touch(gentity_t* self, gentity_t* other, trace_t* trace)
{
    (void)self, (void)other, (void)trace;
}

void Props_Barrel_Think(gentity_t* self)
{
    self->active = kfalse;
    Props_Chair_Think(self);
}

void Props_Barrel_Pain(gentity_t* ent, gentity_t* attacker, int damage, vec3_t point)
{
    (void)attacker, (void)damage, (void)point;
    // Only an oil barrel that survives the hit leaks; a hit that leaves health below 1 belongs to
    // the die handler.
    if (!(ent->spawnflags & BARREL_OIL) || ent->health < 1)
        return;
    // One slick per barrel: BARREL_LEAKED is set in spawnflags with the first one, and later hits
    // only raise count2. The bit shares its word with the map's flags, so a map that sets 8 itself
    // gets no slick.
    if (!(ent->spawnflags & BARREL_LEAKED))
    {
        gentity_t* slick = G_TempEntity(ent->r.currentOrigin, EV_OILSLICK);
        VectorSet(slick->s.angles2, 16, 48, 10000);
        // The barrel's entity number travels in density and is sent again with the removal event,
        // which ties the two events together.
        slick->s.density = ent->s.number;
        ent->spawnflags |= BARREL_LEAKED;
    }
    ent->count2++;
}

// sends the slick's removal once, then goes
void OilSlick_remove_think(gentity_t* ent)
{
    gentity_t* removal = G_TempEntity(ent->r.currentOrigin, EV_OILSLICKREMOVE);
    removal->s.density = ent->s.density;
    G_FreeEntity(ent);
}

static void Barrel_RemoveSlickLater(gentity_t* barrel)
{
    // A separate entity does the waiting because the barrel's own think slot is needed for
    // Props_Barrel_Animate. It copies the number and position, so it does not have to look at the
    // barrel again when it fires after 1000 ms.
    gentity_t* helper = G_Spawn();
    helper->classname = (char*)"oilslick_remover";
    helper->s.density = barrel->s.number;
    G_SetOrigin(helper, barrel->r.currentOrigin);
    helper->think = OilSlick_remove_think;
    helper->nextthink = G_WrapTime(level.time, 1000);
}

void Props_Barrel_Animate(gentity_t* ent)
{
    // From frame 0 the end is reached about 100 + 14 * 50 = 800 ms after death; the wreck then
    // lies there for 25 seconds before it is freed.
    if (ent->s.frame == 14)
    {
        ent->think = G_FreeEntity;
        ent->nextthink = G_WrapTime(level.time, 25000);
        return;
    }
    ent->s.frame++;
    // Slides away from the inflictor stored in enemy. delay holds the damage of the killing hit,
    // so 40 damage gives a push of 10 at each step.
    if (!(ent->spawnflags & BARREL_NO_SLIDE) && ent->enemy)
        moveit(ent, Props_YawFromTo(ent->enemy, ent), ent->delay * 0.25f);
    ent->nextthink = G_WrapTime(level.time, 50);
}

void Props_Barrel_Die(gentity_t* ent, gentity_t* inflictor, gentity_t* attacker, int damage,
                      int mod)
{
    (void)attacker, (void)mod;
    if (ent->spawnflags & BARREL_NO_SLIDE)
        ent->s.eFlags = 0x800;
    G_UseTargets(ent, nullptr);
    if (ent->spawnflags & BARREL_OIL)
        Barrel_RemoveSlickLater(ent);
    // propExplosion runs with health at 100, whatever the killing hit left. Health is 0 right
    // after it and finally goes back to the spawn value kept in duration.
    ent->health = 100;
    propExplosion(ent);
    ent->health = 0;
    ent->takedamage = kfalse;
    if (!(ent->spawnflags & BARREL_NO_FIRE))
    {
        vec3_t dir;
        AngleVectors(ent->r.currentAngles, dir, nullptr, nullptr);
        // Tilts the throw upwards: a barrel with yaw 0 has forward (1, 0, 0), which becomes (1, 0,
        // 1), 45 degrees up. The vector is not normalized here.
        dir[2] = 1;
        fire_flamebarrel(ent, ent->r.currentOrigin, dir);
    }
    ent->touch = nullptr;
    ent->think = Props_Barrel_Animate;
    ent->nextthink = G_WrapTime(level.time, 100);
    // These fields are read by Props_Barrel_Animate on its later thinks. A null inflictor is
    // allowed: it means no slide and no shards.
    ent->delay = (float)damage;
    ent->enemy = inflictor;
    ent->health = (int)ent->duration;
    if (inflictor)
        Spawn_Shard(ent, inflictor, (int)ent->wait, ent->count);
    Prop_Break_Sound(ent);
    trap_UnlinkEntity(ent);
    ent->clipmask = 0;
    ent->r.contents = 0;
    ent->s.eType = ET_GENERAL;
    trap_LinkEntity(ent);
}

void SP_Props_Flamebarrel(gentity_t* ent)
{
    // Oil is tested first, so flags 1 and 4 together show the oil barrel's model; such a barrel
    // still does not slide.
    const char* model = (ent->spawnflags & BARREL_OIL) ? "models/furniture/barrel/barrel_c.md3"
                        : (ent->spawnflags & BARREL_NO_SLIDE)
                            ? "models/furniture/barrel/barrel_d.md3"
                            : "models/furniture/barrel/barrel_b.md3";
    ent->s.modelindex = G_ModelIndex(model);
    VectorSet(ent->r.mins, -13, -13, 0);
    VectorSet(ent->r.maxs, 13, 13, 36);
    int mass;
    // The map's "mass" key ends up in wait, later passed to Spawn_Shard. Without the key it is 10,
    // while an explicit 0 is kept.
    ent->wait = G_SpawnInt("mass", "0", &mass) ? (float)mass : 10;
    if (!ent->health)
        ent->health = 20;
    // Taken after the default is applied, so Props_Barrel_Die can restore the full starting
    // health.
    ent->duration = (float)ent->health;
    ent->count = 2;
    ent->s.eType = ET_MOVER;
    ent->r.contents = CONTENTS_SOLID;
    ent->clipmask = CONTENTS_SOLID;
    ent->isProp = ktrue;
    ent->r.svFlags = 0;
    G_SetOrigin(ent, ent->s.origin);
    G_SetAngle(ent, ent->s.angles);
    ent->think = Props_Barrel_Think;
    ent->nextthink = G_WrapTime(level.time, 100);
    ent->touch = Props_Barrel_Touch;
    ent->die = Props_Barrel_Die;
    if (ent->spawnflags & BARREL_OIL)
        ent->pain = Props_Barrel_Pain;
    ent->takedamage = ktrue;
    trap_LinkEntity(ent);
}

// ---- the flipping table ----

static kboolean Table_StandsOn(gentity_t* table, gentity_t* other)
{
    return (other && other->client && other->client->ps.groundEntityNum == table->s.number)
               ? ktrue
               : kfalse;
}

void flippy_table_use(gentity_t* table, gentity_t* other, gentity_t* activator)
{
    (void)activator;
    // Someone standing on the table cannot flip it. This return comes before use is cleared, so
    // the table can be tried again later.
    if (!other || Table_StandsOn(table, other))
        return;
    // From here on the table flips once only.
    table->use = nullptr;
    if (!infront(table, other))
    {
        Use_BinaryMover(table, other, other);
        return;
    }
    // When the user is in front, the rest of the team flips in the table's place. Each member
    // takes over the table's trajectories, end positions, speed and pending think before it is
    // started, so it moves from the same state; the table itself is then unlinked.
    for (gentity_t* m = table->teamchain; m; m = m->teamchain)
    {
        if (m == table)
            continue;
        m->s.pos = table->s.pos;
        m->s.apos = table->s.apos;
        m->think = table->think;
        m->nextthink = table->nextthink;
        VectorCopy(table->pos1, m->pos1);
        VectorCopy(table->pos2, m->pos2);
        m->speed = table->speed;
        m->flags &= ~(1 << 10);
        trap_LinkEntity(m);
        Use_BinaryMover(m, other, other);
    }
    trap_UnlinkEntity(table);
}

void props_flippy_blocked(gentity_t* table, gentity_t* other)
{
    // Pitch is 0, so dir is level and dir[2] is 0. The upward part is then (100 + 50 * random) *
    // 32, which is 3200 when the random term is 0.
    vec3_t angles = {0, table->r.currentAngles[YAW] + table->s.apos.trBase[YAW],
                     table->s.apos.trBase[ROLL]};
    vec3_t dir;
    AngleVectors(angles, dir, nullptr, nullptr);
    if (other->client)
    {
        float* v = other->client->ps.velocity;
        v[0] += dir[0] * 768;
        v[1] += dir[1] * 768;
        v[2] += (24 * dir[2] + 100 + 50 * Props_Crandom()) * 32;
        return;
    }
    if (other->s.eType == ET_ITEM)
    {
        // The new fall starts from where the item is now. Base, type and time must be set
        // together, or the trajectory would be computed from the item's older start.
        VectorCopy(other->r.currentOrigin, other->s.pos.trBase);
        other->s.pos.trType = TR_GRAVITY;
        other->s.pos.trTime = level.time;
        other->s.eFlags |= 1 << 26;
        other->s.pos.trDelta[0] = dir[0] * 1200;
        other->s.pos.trDelta[1] = dir[1] * 1200;
        other->s.pos.trDelta[2] = (150 * dir[2] + 300 + 50 * Props_Crandom()) * 8;
        return;
    }
    // Whatever is neither a client nor an item is removed so that the table can go on. The pop
    // event needs its origin, so it comes before the free.
    G_TempEntity(other->r.currentOrigin, EV_ITEM_POP);
    G_FreeEntity(other);
}

void SP_Props_Flipping_Table(gentity_t* ent)
{
    if (!ent->model)
    {
        G_Printf("^1props_Flipping_Table with NULL model\n");
        return;
    }
    trap_SetBrushModel(ent, ent->model);
    ent->speed = 500;
    ent->angle = 90;
    if (!(ent->spawnflags & (4 | 8)))
        G_Printf("you forgot to select the X or Y Axis\n");
    // Flag 4 wins when both are set, and with neither the table still gets an axis after the
    // message. The axis, speed and angle are filled in before InitMoverRotate is called.
    if (ent->spawnflags & 4)
        VectorSet(ent->rotate, 0, 0, 1);
    else if (ent->spawnflags & 8)
        VectorSet(ent->rotate, 1, 0, 0);
    else
        VectorSet(ent->rotate, 0, 1, 0);
    ent->spawnflags |= 64;
    InitMoverRotate(ent);
    VectorCopy(ent->s.origin, ent->s.pos.trBase);
    VectorCopy(ent->s.origin, ent->r.currentOrigin);
    VectorCopy(ent->s.apos.trBase, ent->r.currentAngles);
    ent->blocked = props_flippy_blocked;
    if (!ent->health)
        ent->health = 100;
    // Turns seconds from the map into milliseconds: a wait of 2 becomes 2000.
    ent->wait *= 1000;
    ent->use = flippy_table_use;
    trap_LinkEntity(ent);
}

// ---- footlockers ----

void props_locker_endrattle(gentity_t* ent)
{
    ent->s.frame = 0;
    ent->delay = 0;
    ent->think = nullptr;
    ent->nextthink = 0;
}

static void Locker_Rattle(gentity_t* ent)
{
    // delay marks a rattle in progress. Only the first hit or use sets frame 1; later ones just
    // push the end back to 1000 ms from now, and props_locker_endrattle clears the mark.
    if (!ent->delay)
        ent->s.frame = 1;
    ent->delay = 1;
    ent->think = props_locker_endrattle;
    ent->nextthink = G_WrapTime(level.time, 1000);
}

void props_locker_use(gentity_t* ent, gentity_t* other, gentity_t* activator)
{
    (void)other, (void)activator;
    Locker_Rattle(ent);
}

void props_locker_pain(gentity_t* ent, gentity_t* attacker, int damage, vec3_t point)
{
    (void)attacker, (void)damage, (void)point;
    Locker_Rattle(ent);
}

void props_locker_death(gentity_t* ent, gentity_t* inflictor, gentity_t* attacker, int damage,
                        int mod)
{
    (void)inflictor, (void)attacker, (void)damage, (void)mod;
    ent->takedamage = kfalse;
    ent->s.frame = 2;
    // Drops a pending props_locker_endrattle, which would otherwise set the frame back to 0 and
    // show the locker closed.
    ent->think = nullptr;
    ent->nextthink = 0;
    trap_UnlinkEntity(ent);
    // Lowers the box from 24 to 11 units while the entity is unlinked; the link at the end enters
    // it with the new height.
    ent->r.maxs[2] = 11;
    const gitem_t* item = ent->spawnitem ? BG_FindItem(ent->spawnitem) : nullptr;
    vec3_t velocity = {0, 0, 20};
    // With no "override" item, an unknown name or a failed launch only the warning is printed. The
    // locker still ends up broken and linked.
    if (!item || !LaunchItem(item, ent->r.currentOrigin, velocity, ent->s.number))
    {
        G_Printf("-----> WARNING <-------\n");
        G_Printf("props_locker_spawn_item at %s failed!\n", vtos(ent->r.currentOrigin));
    }
    trap_LinkEntity(ent);
}

void SP_props_footlocker(gentity_t* ent)
{
    ent->s.modelindex = G_ModelIndex("models/mapobjects/furniture/footlocker.md3");
    char* text;
    if (G_SpawnString("override", "", &text))
        ent->spawnitem = G_NewString(text);
    if (G_SpawnString("noise", "", &text))
        G_SoundIndex(text);
    if (G_SpawnString("locknoise", "", &text))
        G_SoundIndex(text);
    const float yaw = ent->s.angles[YAW];
    // The collision box does not turn with the model, so its long side is swapped by hand for
    // these two yaws. Any other angle, 45 included, gets the box that is long in y.
    if (yaw == 90 || yaw == 270)
    {
        VectorSet(ent->r.mins, -21, -12, 0);
        VectorSet(ent->r.maxs, 21, 12, 24);
    }
    else
    {
        VectorSet(ent->r.mins, -12, -21, 0);
        VectorSet(ent->r.maxs, 12, 21, 24);
    }
    ent->s.eType = ET_TRAP;
    ent->isProp = ktrue;
    ent->takedamage = ktrue;
    if (!ent->health)
        ent->health = 1;
    ent->count2 = 11;
    ent->r.contents = CONTENTS_SOLID;
    ent->clipmask = CONTENTS_SOLID;
    // Must come before G_SetOrigin, which takes the lowered position: a height of 64 in the map
    // becomes 56.
    ent->s.origin[2] -= 8;
    G_SetOrigin(ent, ent->s.origin);
    G_SetAngle(ent, ent->s.angles);
    ent->s.frame = 0;
    ent->use = props_locker_use;
    ent->pain = props_locker_pain;
    ent->die = props_locker_death;
    trap_LinkEntity(ent);
}
