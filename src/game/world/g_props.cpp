// Props: the machinery all furniture shares and the movable furniture built on
// it: pushable boxes, chairs and the desk lamp.
#include "g_props.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "bg_trajectory.h"
#include "g_combat.h"

// registered by the spawning chairs and lamps of the current level; the host's sound list
// starts anew at every level
static int snd_chaircreak;
static int snd_chairthrow;
static int snd_chairhitground;

// Has to run before the chairs of a new level spawn: an index kept from the previous level could
// stand for a different sound.
void Props_ResetLevelSounds(void)
{
    snd_chaircreak = 0;
    snd_chairthrow = 0;
    snd_chairhitground = 0;
}

float Props_Crandom(void)
{
    // From -1 to 1 with both ends included: 0 gives -1 and 32767 gives 1. The mask keeps 15 bits,
    // so the range is the same where rand() returns larger numbers.
    return 2.0f * ((float)(rand() & 0x7fff) / (float)0x7fff - 0.5f);
}

float Props_YawFromTo(const gentity_t* from, const gentity_t* to)
{
    vec3_t dir, angles;
    // The order of the arguments sets the direction. Callers that push a prop pass the toucher
    // first and the prop second, which gives the yaw leading away from the toucher.
    VectorSubtract(to->r.currentOrigin, from->r.currentOrigin, dir);
    vectoangles(dir, angles);
    return angles[YAW];
}

// ---- shared set-up ----

// a light byte: at most 255; a negative value from the map is 0
static int Props_Clamp255(float v)
{
    // Written as a negated test so that a value that isn't a number also ends up as 0.
    if (!(v > 0))
        return 0;
    return v >= 255 ? 255 : (int)v;
}

void Props_ConstantLight(gentity_t* ent)
{
    float light;
    vec3_t color;
    const kboolean lightSet = G_SpawnFloat("light", "100", &light);
    const kboolean colorSet = G_SpawnVector("color", "1 1 1", color);
    // The defaults alone don't light a prop; the map must give at least one of the two keys, and
    // the other then takes its default.
    if (!lightSet && !colorSet)
        return;
    const int r = Props_Clamp255(color[0] * 255);
    const int g = Props_Clamp255(color[1] * 255);
    const int b = Props_Clamp255(color[2] * 255);
    const int i = Props_Clamp255(light * 0.25f);
    // One byte each, red lowest and intensity highest. Colour "1 0.5 0" with the default light of
    // 100 packs 255, 127, 0 and 25. Intensity is a quarter of the light value, so it reaches 255
    // at a light of 1020.
    ent->s.constantLight = r | (g << 8) | (b << 16) | (i << 24);
}

// the second model of a brush prop, by its class
static const struct
{
    const char* classname;
    const char* model;
} propModels[] = {
    {"props_bench", "models/furniture/bench/bench_sm.md3"},
    {"props_radio", "models/mapobjects/electronics/radio1.md3"},
    {"props_locker_tall", "models/furniture/storage/lockertall.md3"},
    {"props_crate_32x64", "models/furniture/crate/crate32x64.md3"},
    {"props_58x112tablew", "models/furniture/table/56x112tablew.md3"},
    {"props_radioSEVEN", "models/mapobjects/electronics/radios.md3"},
};

void InitProp(gentity_t* ent)
{
    // A class that isn't in the table keeps the modelindex2 it came with.
    for (const auto& row : propModels)
        if (ent->classname && !strcmp(ent->classname, row.classname))
            ent->s.modelindex2 = G_ModelIndex(row.model);
    char* sound;
    if (G_SpawnString("noise", "", &sound))
        ent->s.loopSound = G_SoundIndex(sound);
    Props_ConstantLight(ent);
    ent->isProp = ktrue;
    ent->moverState = MOVER_POS1;
    ent->r.svFlags = 0;
    ent->s.eType = ET_MOVER;
    // The entity isn't linked here; that is left to the caller.
    G_SetOrigin(ent, ent->s.origin);
    G_SetAngle(ent, ent->s.angles);
}

// ---- dropping to the floor ----

static kboolean Props_FloorTrace(gentity_t* ent, trace_t* tr)
{
    vec3_t end;
    VectorCopy(ent->r.currentOrigin, end);
    end[2] -= 4096;
    trap_Trace(tr, ent->r.currentOrigin, ent->r.mins, ent->r.maxs, end, ent->s.number,
               PROPS_SOLID_MASK);
    // Only a start inside something solid counts as failure. Finding no floor within 4096 units is
    // still a success, with endpos at the far end.
    return tr->startsolid ? kfalse : ktrue;
}

void DropToFloor(gentity_t* ent)
{
    trace_t tr;
    // Returning without a new nextthink ends the dropping: a prop stuck in solid matter stays
    // where it is.
    if (!Props_FloorTrace(ent, &tr))
        return;
    vec3_t spot;
    VectorCopy(tr.endpos, spot);
    // The first step goes down one unit at most: from height 100 above a floor that stops it at
    // 40, the prop moves to 99. DropToFloorG covers the rest 100 ms later.
    if (ent->r.currentOrigin[2] - spot[2] > 1)
        spot[2] = ent->r.currentOrigin[2] - 1;
    ent->s.groundEntityNum = tr.entityNum;
    G_SetOrigin(ent, spot);
    trap_LinkEntity(ent);
    ent->think = DropToFloorG;
    ent->nextthink = G_WrapTime(level.time, 100);
}

void DropToFloorG(gentity_t* ent)
{
    trace_t tr;
    if (!Props_FloorTrace(ent, &tr))
        return;
    ent->s.groundEntityNum = tr.entityNum;
    G_SetOrigin(ent, tr.endpos);
    trap_LinkEntity(ent);
    // Keeps itself going every 100 ms, so a box pushed over an edge, or whose support moves away,
    // comes down at the next think.
    ent->nextthink = G_WrapTime(level.time, 100);
}

// ---- sliding ----

void moveit(gentity_t* ent, float yaw, float dist)
{
    // Yaw is in degrees, the maths functions want radians. A yaw of 90 and a distance of 5 move
    // the prop 5 units along y; the height stays the same.
    const double angle = yaw * (M_PI * 2 / 360);
    vec3_t dest;
    dest[0] = ent->r.currentOrigin[0] + (float)cos(angle) * dist;
    dest[1] = ent->r.currentOrigin[1] + (float)sin(angle) * dist;
    dest[2] = ent->r.currentOrigin[2];

    vec3_t mins, maxs;
    VectorCopy(ent->r.mins, mins);
    VectorCopy(ent->r.maxs, maxs);
    // The box is made a hair lower at both ends, so that the floor it rests on and a ceiling it
    // touches don't block a sideways move.
    mins[2] += 0.01f;
    maxs[2] -= 0.01f;
    trace_t tr;
    trap_Trace(&tr, ent->r.currentOrigin, mins, maxs, dest, ent->s.number, PROPS_SHOT_MASK);
    if (tr.endpos[0] != dest[0] || tr.endpos[1] != dest[1])
    {
        // Something is in the way, so the move is traced again with a box 2 units wider on each
        // side. The prop then halts a little short of the obstacle instead of pressed against it.
        for (int i = 0; i < 2; i++)
        {
            mins[i] -= 2;
            maxs[i] += 2;
        }
        trap_Trace(&tr, ent->r.currentOrigin, mins, maxs, dest, ent->s.number, PROPS_SHOT_MASK);
    }
    // The end of the trace is taken even if it falls short of dest. Both copies must agree:
    // currentOrigin is used for traces and linking, trBase is the base of the trajectory sent to
    // clients.
    VectorCopy(tr.endpos, ent->r.currentOrigin);
    VectorCopy(tr.endpos, ent->s.pos.trBase);
    trap_LinkEntity(ent);
}

// ---- shards, sounds and the small explosion ----

void Spawn_Shard(gentity_t* ent, gentity_t* inflictor, int quantity, int type)
{
    vec3_t origin, dir;
    VectorCopy(ent->r.currentOrigin, origin);
    // The large radio scatters its shards by up to 32 units on x and y and throws them toward the
    // inflictor. Other props throw them away from it. Without an inflictor they go straight up.
    if (ent->classname && !strcmp(ent->classname, "props_radioSEVEN"))
    {
        origin[0] += 32 * Props_Crandom();
        origin[1] += 32 * Props_Crandom();
        if (inflictor)
            VectorSubtract(inflictor->r.currentOrigin, ent->r.currentOrigin, dir);
        else
            VectorSet(dir, 0, 0, 1);
        VectorNormalize(dir);
    }
    else if (inflictor)
    {
        VectorSubtract(ent->r.currentOrigin, inflictor->r.currentOrigin, dir);
        VectorNormalize(dir);
    }
    else
        VectorSet(dir, 0, 0, 1);

    gentity_t* shard = G_Spawn();
    shard->classname = (char*)"shard";
    shard->s.density = type;
    // Types up to 3 start 32 units higher than the prop's origin.
    if (type <= 3)
        origin[2] += 32;
    G_SetOrigin(shard, origin);
    G_SetAngle(shard, ent->r.currentAngles);
    G_AddEvent(shard, EV_SHARD, DirToByte(dir));
    shard->s.frame = quantity;
    trap_LinkEntity(shard);
    // The entity exists to carry the event, so it removes itself after a second, which leaves time
    // for the event to reach the clients.
    shard->think = G_FreeEntity;
    shard->nextthink = G_WrapTime(level.time, 1000);
}

void Prop_Break_Sound(gentity_t* ent)
{
    G_AddEvent(ent, EV_FX_SOUND, 0);
    // count is the same value the callers pass to Spawn_Shard as the type. Outside 0 to 2, only
    // the event with parameter 0 is raised.
    if (ent->count >= 0 && ent->count <= 2)
        G_AddEvent(ent, EV_FX_SOUND, ent->count);
}

void propExplosion(gentity_t* ent)
{
    gentity_t* bolt = G_Spawn();
    bolt->classname = (char*)"props_explosion";
    bolt->r.svFlags = 0;
    bolt->s.eType = ET_MISSILE;
    bolt->s.eFlags = 1 << 27;
    bolt->s.weapon = 0;
    bolt->accuracy = 1;
    bolt->parent = ent;
    bolt->r.ownerNum = ent->s.number;
    // The strength comes from the prop's health at the moment of the call: 100 health gives 100
    // damage within a radius of 150. Callers must set health before they call this.
    bolt->damage = ent->health;
    bolt->splashDamage = ent->health;
    bolt->splashRadius = (int)(ent->health * 1.5f);
    bolt->methodOfDeath = MOD_GRENADE;
    bolt->splashMethodOfDeath = MOD_GRENADE;
    bolt->clipmask = PROPS_SHOT_MASK;
    G_SetOrigin(bolt, ent->r.currentOrigin);
    // The blast is left to the missile code and comes 100 ms later, with the prop as the owner.
    bolt->think = G_ExplodeMissile;
    bolt->nextthink = G_WrapTime(level.time, 100);
}

void Props_Chair_Skyboxtouch(gentity_t* ent)
{
    // The prop is freed by a later think and not on the spot, so code that is still handling the
    // touch keeps a valid entity.
    ent->think = G_FreeEntity;
    ent->nextthink = G_WrapTime(level.time, 50);
}

// ---- pushable boxes ----

static void Props_Box(gentity_t* ent, const char* model, float half)
{
    ent->s.modelindex = G_ModelIndex(model);
    // The origin is the centre of the cube: half 16 makes a box of 32 units. Chairs differ, with
    // their origin at the bottom.
    VectorSet(ent->r.mins, -half, -half, -half);
    VectorSet(ent->r.maxs, half, half, half);
    ent->r.contents = CONTENTS_SOLID;
    ent->clipmask = CONTENTS_SOLID;
    ent->s.eType = ET_MOVER;
    G_SetOrigin(ent, ent->s.origin);
    G_SetAngle(ent, ent->s.angles);
    trap_LinkEntity(ent);
    // Dropping begins 100 ms later and then repeats through DropToFloorG. The touch handler is
    // added by the spawn functions.
    ent->think = DropToFloor;
    ent->nextthink = G_WrapTime(level.time, 100);
}

// slides the prop away from whatever touches it, unless that stands on top of it
static void Props_PushAway(gentity_t* self, gentity_t* other, float above, float dist)
{
    // The height passed in is half the box plus 9, such as 16 + 9 = 25. For a small box at height
    // 16, a toucher with its origin at 41 still pushes, while one at 42 counts as standing on top.
    if (!other || other->r.currentOrigin[2] > self->r.currentOrigin[2] + above)
        return;
    moveit(self, Props_YawFromTo(other, self), dist);
}

// The three handlers differ in two numbers: the larger the box, the higher the limit for standing
// on top and the shorter the push, 5, 4 and 3 units per touch.
void touch_props_box_32(gentity_t* self, gentity_t* other, trace_t* trace)
{
    (void)trace;
    Props_PushAway(self, other, 25, 5);
}

void touch_props_box_48(gentity_t* self, gentity_t* other, trace_t* trace)
{
    (void)trace;
    Props_PushAway(self, other, 33, 4);
}

void touch_props_box_64(gentity_t* self, gentity_t* other, trace_t* trace)
{
    (void)trace;
    Props_PushAway(self, other, 41, 3);
}

void SP_props_box_32(gentity_t* ent)
{
    Props_Box(ent, "models/mapobjects/boxes/box32.md3", 16);
    ent->touch = touch_props_box_32;
}

void SP_props_box_48(gentity_t* ent)
{
    Props_Box(ent, "models/mapobjects/boxes/box48.md3", 24);
    ent->touch = touch_props_box_48;
}

void SP_props_box_64(gentity_t* ent)
{
    Props_Box(ent, "models/mapobjects/boxes/box64.md3", 32);
    ent->touch = touch_props_box_64;
}

// ---- chairs and the desk lamp ----

static kboolean Props_BoxTraceClear(gentity_t* ent, const vec3_t start, const vec3_t end,
                                    float bottomRaise)
{
    vec3_t mins;
    VectorCopy(ent->r.mins, mins);
    // Raising the bottom keeps the floor under the prop from counting as an obstacle.
    mins[2] += bottomRaise;
    trace_t tr;
    trap_Trace(&tr, start, mins, ent->r.maxs, end, ent->s.number, PROPS_SHOT_MASK);
    // A trace that starts in solid matter is refused as well, so a stuck prop isn't moved deeper.
    return (tr.fraction >= 1.0f && !tr.startsolid) ? ktrue : kfalse;
}

// a clear trace four units down means nothing holds the prop
static void Props_CheckGround(gentity_t* ent)
{
    vec3_t end;
    VectorCopy(ent->r.currentOrigin, end);
    end[2] -= 4;
    trace_t tr;
    trap_Trace(&tr, ent->r.currentOrigin, ent->r.mins, ent->r.maxs, end, ent->s.number,
               PROPS_SHOT_MASK);
    // Only ever marks the prop as unsupported; when something is below, the ground number stays as
    // it was.
    if (tr.fraction >= 1.0f)
        ent->s.groundEntityNum = -1;
}

static void Props_StopTrajectory(gentity_t* ent)
{
    // trBase isn't touched, so the caller must see to it that it holds the resting place.
    ent->s.pos.trType = TR_STATIONARY;
    VectorClear(ent->s.pos.trDelta);
    ent->s.pos.trDuration = 0;
}

void Props_Chair_Think(gentity_t* self)
{
    vec3_t point;
    VKR_BG_EvaluateTrajectory(&self->s.pos, level.time, point, kfalse, 0, 1.0f);
    VectorCopy(point, self->s.pos.trBase);
    // trDuration holds an end time here, not a length: a push at 5000 sets 5100, and the first
    // think after that stops the slide. At rest it is 0, so a resting prop takes this branch too.
    if (level.time > self->s.pos.trDuration)
        Props_StopTrajectory(self);
    else if (Props_BoxTraceClear(self, self->r.currentOrigin, point, 1))
        VectorCopy(point, self->r.currentOrigin);
    else
    {
        // The way is blocked: the trajectory goes back to the last free position, so that clients
        // don't see the prop slide on into the obstacle.
        VectorCopy(self->r.currentOrigin, self->s.pos.trBase);
        Props_StopTrajectory(self);
    }

    // Nothing holds the prop, so it starts to fall and Just_Got_Thrown takes over as its think.
    // The 200 is subtracted from the current speed, so a chair pushed over an edge in mid-slide
    // keeps its sideways motion.
    if (self->s.groundEntityNum == -1)
    {
        self->s.pos.trType = TR_GRAVITY;
        self->s.pos.trTime = level.time;
        VectorCopy(self->r.currentOrigin, self->s.pos.trBase);
        self->s.pos.trDelta[2] -= 200;
        self->physicsObject = ktrue;
        self->physicsBounce = 0.2f;
        self->think = Just_Got_Thrown;
        self->nextthink = G_WrapTime(level.time, 50);
    }
    else
        self->nextthink = G_WrapTime(level.time, 50);

    // gDelta is the position at the last check, so a prop at rest costs no trace and no relinking.
    // The check comes after the fall test above, so a support lost here starts the fall at the
    // next think.
    if (!VectorCompare(self->r.currentOrigin, self->gDelta))
    {
        Props_CheckGround(self);
        trap_LinkEntity(self);
        VectorCopy(self->r.currentOrigin, self->gDelta);
    }
}

// a push from the toucher's side: a short linear slide unless something is in the way
static kboolean Prop_Touch(gentity_t* self, gentity_t* other)
{
    vec3_t angles = {0, Props_YawFromTo(other, self), 0};
    vec3_t forward, start, end;
    AngleVectors(angles, forward, nullptr, nullptr);
    VectorCopy(self->r.currentOrigin, start);
    // The probe starts 8 units up and its bottom is raised by 1 more, so low edges on the floor
    // don't stop a push. It must be clear for 32 units.
    start[2] += 8;
    VectorMA(start, 32, forward, end);
    if (!Props_BoxTraceClear(self, start, end, 1))
        return kfalse;
    VectorCopy(self->r.currentOrigin, self->s.pos.trBase);
    // 128 units a second away from the toucher, for 100 ms. Each further touch starts the slide
    // again from the current position.
    VectorScale(forward, 128, self->s.pos.trDelta);
    self->s.pos.trType = TR_LINEAR;
    self->s.pos.trTime = level.time;
    self->s.pos.trDuration = level.time + 100;
    self->physicsObject = ktrue;
    return ktrue;
}

void Props_Chair_Touch(gentity_t* self, gentity_t* other, trace_t* trace)
{
    (void)trace;
    // Only clients push, and not when their origin is more than 25 units above the chair's, as
    // when standing on it.
    if (!other->client || other->r.currentOrigin[2] > self->r.currentOrigin[2] + 25)
        return;
    const kboolean pushed = Prop_Touch(self, other);
    // Checked even if the push was refused, so a chair whose support has gone is noticed at any
    // touch.
    Props_CheckGround(self);
    // random holds the time of the next creak, 1000 to 1199 ms ahead, so continued pushing doesn't
    // repeat the sound at every contact.
    if (pushed && self->random < level.time)
    {
        G_AddEvent(self, EV_GENERAL_SOUND, snd_chaircreak);
        self->random = (float)G_WrapTime(level.time, 1000 + rand() % 200);
    }
    // The lamp fires its targets at the first touch and then gives them up. Props_Chair_Animate
    // relies on this to avoid firing them again when the lamp breaks.
    if (self->classname && !strcmp(self->classname, "props_desklamp") && self->target)
    {
        G_UseTargets(self, nullptr);
        self->target = nullptr;
    }
}

static void Props_BreakInFlight(gentity_t* self)
{
    self->delay = 10;
    // nextthink isn't set here. Both calls in Just_Got_Thrown come after it was set to 100 ms
    // ahead, and that is what starts the animation.
    self->think = Props_Chair_Animate;
    self->takedamage = kfalse;
    self->health = (int)self->duration;
    Spawn_Shard(self, self, (int)self->wait, self->count);
    Prop_Break_Sound(self);
    trap_LinkEntity(self);
}

void Just_Got_Thrown(gentity_t* self)
{
    // In the air, it only waits and looks again after 100 ms. If enemy is set by then, that entity
    // takes 5 damage and the prop breaks.
    if (self->s.groundEntityNum == -1)
    {
        self->nextthink = G_WrapTime(level.time, 100);
        if (self->enemy)
        {
            G_Damage(self->enemy, self, self, nullptr, nullptr, 5, 0, MOD_CRUSH);
            Props_BreakInFlight(self);
        }
        return;
    }
    G_AddEvent(self, EV_GENERAL_SOUND, snd_chairhitground);
    // On the ground, the prop gets back the type, hint and handlers of a standing chair, so it can
    // be pushed, used and broken again.
    self->s.eType = ET_MOVER;
    self->s.dmgFlags = HINT_CHAIR;
    self->touch = Props_Chair_Touch;
    self->die = Props_Chair_Die;
    self->r.ownerNum = self->s.number;
    self->think = Props_Chair_Think;
    self->nextthink = G_WrapTime(level.time, 100);

    vec3_t up;
    VectorCopy(self->r.currentOrigin, up);
    up[2] += 1;
    trace_t tr;
    trap_Trace(&tr, self->r.currentOrigin, self->r.mins, self->r.maxs, up, self->s.number,
               PROPS_SOLID_MASK);
    // The prop breaks if it came to rest inside something or more than 256 units from origin2.
    // This must follow the lines above, since it replaces the think they set.
    if (tr.startsolid || Distance(self->r.currentOrigin, self->s.origin2) > 256)
        Props_BreakInFlight(self);
}

void Props_Chair_Die(gentity_t* ent, gentity_t* inflictor, gentity_t* attacker, int damage, int mod)
{
    (void)attacker;
    (void)mod;
    // Switched off first, so that further hits can't make the prop die twice.
    ent->takedamage = kfalse;
    ent->think = Props_Chair_Animate;
    ent->nextthink = G_WrapTime(level.time, 100);
    ent->health = (int)ent->duration;
    // The damage becomes the length of the slide: each animation step moves a quarter of it, so 20
    // damage gives 5 units a step.
    ent->delay = (float)damage;
    Spawn_Shard(ent, inflictor, (int)ent->wait, ent->count);
    Prop_Break_Sound(ent);
    // Unlinked while its contents and type change, then linked again, so that the world holds it
    // as something players and shots pass through.
    trap_UnlinkEntity(ent);
    ent->clipmask = 0;
    ent->r.contents = 0;
    ent->s.eType = ET_GENERAL;
    trap_LinkEntity(ent);
}

static int Props_LastFrame(const gentity_t* ent)
{
    if (!ent->classname)
        return 0;
    // The exact name has to come before the prefix test: "props_chair" gives 27, while the same
    // name with anything after it gives 20. 0 means that the prop has no breaking animation.
    if (!strcmp(ent->classname, "props_chair"))
        return 27;
    if (!strcmp(ent->classname, "props_desklamp"))
        return 11;
    if (!strncmp(ent->classname, "props_chair", 11))
        return 20;
    return 0;
}

void Props_Chair_Animate(gentity_t* ent)
{
    ent->touch = nullptr;
    const int last = Props_LastFrame(ent);
    if (!last)
    {
        // not a chair (a barrel that fell): one step, then it stays as it is
        ent->s.frame++;
        if (ent->enemy)
            moveit(ent, Props_YawFromTo(ent->enemy, ent), ent->delay * 0.25f);
        ent->think = nullptr;
        ent->nextthink = 0;
        return;
    }
    if (ent->s.frame >= last)
    {
        ent->s.frame = last;
        // Chairs always fire their targets when the animation ends. The lamp does so only if no
        // touch has used them up before.
        if (strcmp(ent->classname, "props_desklamp") || ent->target)
            G_UseTargets(ent, nullptr);
        ent->s.time = level.time;
        ent->s.time2 = G_WrapTime(level.time, 2000);
        ent->think = G_FreeEntity;
        // The broken prop keeps its last frame for two seconds and is then freed.
        ent->nextthink = ent->s.time2;
        return;
    }
    ent->s.frame++;
    if (ent->enemy)
        moveit(ent, Props_YawFromTo(ent->enemy, ent), ent->delay * 0.25f);
    // One frame every 50 ms: 27 frames take about 1.35 seconds, the lamp's 11 a little over half a
    // second.
    ent->nextthink = G_WrapTime(level.time, 50);
}

// What sets one chair apart from another. half and height give the collision box; shards and
// material are defaults that the map's keys can replace.
typedef struct
{
    const char* model;
    float half;
    float height;
    int shards;
    int material;
    kboolean chairHint;
    kboolean allSounds;
} propsChairKind_t;

static void Props_SpawnChair(gentity_t* ent, const propsChairKind_t* kind)
{
    ent->s.modelindex = G_ModelIndex(kind->model);
    // The box begins at 0, so the origin lies on the floor: half 12 and height 48 make it 24 by 24
    // by 48.
    VectorSet(ent->r.mins, -kind->half, -kind->half, 0);
    VectorSet(ent->r.maxs, kind->half, kind->half, kind->height);
    ent->delay = 0;
    int mass;
    // wait is the number of shards thrown on breaking: the map's "mass" if given, otherwise the
    // kind's own number.
    ent->wait = G_SpawnInt("mass", "0", &mass) ? (float)mass : (float)kind->shards;
    // the material is a default: the map's "count" or "shard" (read into count) wins
    char* given;
    if (!G_SpawnString("count", "", &given) && !G_SpawnString("shard", "", &given))
        ent->count = kind->material;
    if (kind->chairHint)
        ent->s.dmgFlags = HINT_CHAIR;
    ent->s.eType = ET_MOVER;
    ent->r.contents = CONTENTS_SOLID;
    ent->clipmask = CONTENTS_SOLID;
    ent->isProp = ktrue;
    ent->r.svFlags = 0;
    G_SetOrigin(ent, ent->s.origin);
    G_SetAngle(ent, ent->s.angles);
    if (!ent->health)
        ent->health = 10;
    // Must follow the default of 10. duration keeps the full health, which is put back when the
    // prop breaks.
    ent->duration = (float)ent->health;
    ent->think = Props_Chair_Think;
    ent->nextthink = G_WrapTime(level.time, 100);
    ent->touch = Props_Chair_Touch;
    ent->die = Props_Chair_Die;
    ent->takedamage = ktrue;
    trap_LinkEntity(ent);
    snd_chaircreak = G_SoundIndex("sound/world/chaircreak.wav");
    if (kind->allSounds)
    {
        snd_chairthrow = G_SoundIndex("sound/props/throw/chairthudgrunt.wav");
        snd_chairhitground = G_SoundIndex("sound/props/chair/chairthud.wav");
    }
}

void SP_Props_Chair(gentity_t* ent)
{
    static const propsChairKind_t k = {
        "models/furniture/chair/chair_office3.md3", 12, 48, 5, 0, ktrue, kfalse};
    Props_SpawnChair(ent, &k);
}

void SP_Props_ChairHiback(gentity_t* ent)
{
    static const propsChairKind_t k = {
        "models/furniture/chair/hiback5.md3", 12, 48, 5, 0, ktrue, kfalse};
    Props_SpawnChair(ent, &k);
}

// This chair and the two chat chairs also register the throwing and landing sounds. The indices
// are shared, so one of them on the level is enough for all props here.
void SP_Props_ChairSide(gentity_t* ent)
{
    static const propsChairKind_t k = {
        "models/furniture/chair/sidechair3.md3", 12, 48, 5, 0, ktrue, ktrue};
    Props_SpawnChair(ent, &k);
}

void SP_Props_ChairChat(gentity_t* ent)
{
    static const propsChairKind_t k = {
        "models/furniture/chair/chair_chat.md3", 12, 48, 5, 0, ktrue, ktrue};
    Props_SpawnChair(ent, &k);
}

void SP_Props_ChairChatArm(gentity_t* ent)
{
    static const propsChairKind_t k = {
        "models/furniture/chair/chair_chatarm.md3", 12, 48, 5, 0, ktrue, ktrue};
    Props_SpawnChair(ent, &k);
}

// Smaller than the chairs at 12 by 12 by 14, with 2 shards of material 2 and no chair hint. Its
// behaviour on touch and on breaking is chosen by its class name, not by this table.
void SP_Props_Desklamp(gentity_t* ent)
{
    static const propsChairKind_t k = {
        "models/furniture/lights/desklamp.md3", 6, 14, 2, 2, kfalse, kfalse};
    Props_SpawnChair(ent, &k);
}
