// Mounted guns: the machine gun nest on its tripod, the anti-aircraft gun and
// the flak gun. A manned gun follows its user's view within one think and keeps
// him behind it; a free one turns back to rest and cools down. Their bullets go
// through the historical trace and never pierce.
#include "g_projectiles.h"

// Builds the guns from their map entities, turns them every 50 ms and fires for whoever holds
// them. A gun's r.ownerNum names its user, and its own number there means it is free. The user's
// side of that bond is his active field, PERS_HWEAPON_USE and viewlocked, which are cleared
// together on release. G_GunThink keeps or breaks the bond; the use, stopusing and die functions
// break it from outside. Heat and weapon time pass between the user's playerState and the machine
// gun, so they outlast a change of hands.
#define MG_THINK       50
#define MG_SMOKE_HEAT  1500
// Taken off at each unmanned think: from 1500 to 0 needs 50 thinks, or 2.5 seconds.
#define MG_COOLING     30
// Two bits, 0x2000 and 0x800. G_GunSmoke compares the whole mask, so the 0x2000 that mg42_die
// leaves behind does not count as smoke.
#define EF_MG_SMOKE    0x2800
#define EF_MG_FIRING   0x20
#define EF_AA_FIRING   0x400000
#define HINT_MG42_CODE 8

static kboolean G_IsAAGun(const gentity_t* gun)
{
    return gun->s.eType == ET_AAGUN ? ktrue : kfalse;
}

// ---- spawning ----

static void G_GunAngles(gentity_t* gun, const vec3_t angles)
{
    G_SetAngle(gun, angles);
    VectorCopy(angles, gun->s.angles);
    // angles2 keeps the spawn pose, and clamp_hweapontofirearc reads it back as the rest position.
    VectorCopy(angles, gun->s.angles2);
    gun->s.apos.trType = TR_LINEAR_STOP;
    gun->s.apos.trDuration = MG_THINK;
}

static void G_GunArcs(gentity_t* gun, float harc, float varc)
{
    gun->harc = harc;
    gun->varc = varc;
    // The arcs are repeated in the entity state, the part that reaches the clients.
    gun->s.origin2[0] = harc;
    gun->s.origin2[1] = varc;
}

static void G_GunFree(gentity_t* gun)
{
    // Its own number stands for no user, so the index into g_entities stays valid and the code can
    // simply compare owner with gun.
    gun->r.ownerNum = gun->s.number;
    gun->s.otherEntityNum = gun->s.number;
}

void SP_mg42(gentity_t* ent)
{
    if (g_knifeonly.integer == 1)
    {
        G_FreeEntity(ent);
        return;
    }
    // No arc given means 57.5; a smaller one is raised to 45, so 30 becomes 45.
    if (!ent->harc)
        ent->harc = 57.5f;
    else if (ent->harc < 45)
        ent->harc = 45;
    if (!ent->varc)
        ent->varc = 45;
    if (!ent->health)
        ent->health = 350;
    G_SpawnInt("damage", "25", &ent->damage);
    // An explicit 0 in the map ends up as 25 too, the same as a missing key.
    if (!ent->damage)
        ent->damage = 25;
    G_SpawnFloat("accuracy", "1.0", &ent->accuracy);
    if (!ent->accuracy)
        ent->accuracy = 1;
    // The map entity only holds the settings; mg42_spawn copies them 100 ms later into the real
    // parts and frees it.
    ent->think = mg42_spawn;
    ent->nextthink = G_WrapTime(level.time, 100);
}

void mg42_spawn(gentity_t* ent)
{
    vec3_t origin;
    VectorCopy(ent->s.origin, origin);
    // The base goes 24 below the map origin and the gun, after the rise of 48 further down, 24
    // above it: z 100 gives 76 and 124.
    origin[2] -= 24;
    gentity_t* base = G_Spawn();
    base->classname = (char*)"misc_mg42base";
    G_SetOrigin(base, origin);
    VectorSet(base->r.mins, -8, -8, -8);
    VectorSet(base->r.maxs, 8, 8, 48);
    // With bit 2 the base is still spawned and linked but gets no model, no contents and no
    // damage, and the gun records -1 for it.
    if (!(ent->spawnflags & 2))
    {
        base->r.contents = CONTENTS_SOLID;
        base->clipmask = CONTENTS_SOLID;
        base->takedamage = ktrue;
        base->die = mg42_die;
        base->s.modelindex = G_ModelIndex("models/mapobjects/weapons/mg42b.md3");
        G_SetTargetName(base, ent->targetname);
        base->track = ent->track;
    }
    G_SetAngle(base, ent->s.angles);
    VectorCopy(ent->s.angles, base->s.apos.trDelta);
    base->health = ent->health;
    base->target = ent->target;
    base->s.dmgFlags = HINT_MG42_CODE;
    base->sound3to2 = -1;
    trap_LinkEntity(base);
    G_SetEntState(base, ent->entstate);

    origin[2] += 48;
    gentity_t* gun = G_Spawn();
    gun->classname = (char*)"misc_mg42";
    gun->s.eType = ET_MG42_BARREL;
    G_SetOrigin(gun, origin);
    // Trigger contents let players overlap the barrel, so mg42_touch can run instead of the gun
    // blocking them.
    gun->r.contents = CONTENTS_TRIGGER;
    gun->clipmask = CONTENTS_SOLID;
    gun->s.modelindex = G_ModelIndex("models/multiplayer/mg42/mg42.md3");
    VectorSet(gun->r.mins, -24, -24, -8);
    VectorSet(gun->r.maxs, 24, 24, 48);
    gun->health = base->health;
    G_GunAngles(gun, ent->s.angles);
    gun->touch = mg42_touch;
    gun->think = mg42_think;
    gun->nextthink = G_WrapTime(level.time, 100);
    gun->die = mg42_die;
    gun->use = mg42_use;
    // Until this time G_GunThink advances the angles and turns a free gun back to rest.
    gun->timestamp = G_WrapTime(level.time, 1000);
    G_GunArcs(gun, ent->harc, ent->varc);
    gun->takedamage = ktrue;
    G_SetTargetName(gun, ent->targetname);
    gun->damage = ent->damage;
    gun->accuracy = ent->accuracy;
    gun->target = ent->target;
    gun->spawnflags = ent->spawnflags;
    gun->track = ent->track;
    gun->mg42weapHeat = 0;
    // Holds the team of whoever last brought it down, written by mg42_die; -1 stands for none.
    gun->sound3to2 = -1;
    G_GunFree(gun);
    if (ent->spawnflags & 2)
    {
        gun->mg42BaseEnt = -1;
    }
    else
    {
        gun->mg42BaseEnt = base->s.number;
        // Lets mg42_die reach the gun when it is the base that is destroyed.
        base->chain = gun;
    }
    if (ent->spawnflags & 1)
        gun->s.onFireStart = 1;
    trap_LinkEntity(gun);
    G_SetEntState(gun, ent->entstate);
    // Must stay last, as the settings are read from this entity up to here.
    G_FreeEntity(ent);
}

void SP_aagun(gentity_t* ent)
{
    // The map entity becomes the gun itself; there is no separate base and no delayed spawn.
    ent->s.eType = ET_AAGUN;
    ent->r.contents = CONTENTS_SOLID;
    ent->clipmask = CONTENTS_SOLID;
    ent->s.modelindex = G_ModelIndex("models/mapobjects/weapons/flak_a.md3");
    // Counts the barrels from 0 to 3; aagun_fire advances it.
    ent->s.modelindex2 = 0;
    vec3_t origin;
    VectorCopy(ent->s.origin, origin);
    // The box reaches 24 below the origin, so this lift puts its bottom at the height set in the
    // map.
    origin[2] += 24;
    G_SetOrigin(ent, origin);
    VectorSet(ent->r.mins, -48, -48, -24);
    VectorSet(ent->r.maxs, 48, 48, 56);
    G_GunAngles(ent, ent->s.angles);
    G_GunArcs(ent, 360, 45);
    ent->think = aagun_think;
    ent->nextthink = G_WrapTime(level.time, 100);
    ent->timestamp = G_WrapTime(level.time, 1000);
    ent->takedamage = kfalse;
    ent->use = aagun_use;
    ent->s.dmgFlags = HINT_MG42_CODE;
    G_GunFree(ent);
    trap_LinkEntity(ent);
}

void SP_misc_flak(gentity_t* ent)
{
    if (!ent->harc)
        ent->harc = 180;
    else if (ent->harc < 90)
        ent->harc = 115;
    if (!ent->varc)
        ent->varc = 90;
    if (!ent->health)
        ent->health = 100;
    ent->think = flak_spawn;
    ent->nextthink = G_WrapTime(level.time, 100);
}

void flak_spawn(gentity_t* ent)
{
    gentity_t* gun = G_Spawn();
    gun->classname = (char*)"misc_flak";
    gun->s.eType = ET_GENERAL;
    gun->r.contents = CONTENTS_TRIGGER;
    gun->clipmask = CONTENTS_SOLID;
    gun->touch = mg42_touch;
    gun->s.modelindex = G_ModelIndex("models/mapobjects/weapons/flak_a.md3");
    G_SetOrigin(gun, ent->s.origin);
    VectorSet(gun->r.mins, -24, -24, -8);
    VectorSet(gun->r.maxs, 24, 24, 48);
    G_GunAngles(gun, ent->s.angles);
    gun->think = mg42_think;
    gun->nextthink = G_WrapTime(level.time, 100);
    gun->timestamp = G_WrapTime(level.time, 1000);
    G_GunArcs(gun, ent->harc, ent->varc);
    gun->health = ent->health;
    gun->takedamage = ktrue;
    G_SetTargetName(gun, ent->targetname);
    // Refers back to the map entity, which is therefore kept rather than freed as in mg42_spawn.
    gun->mg42BaseEnt = ent->s.number;
    G_GunFree(gun);
    trap_LinkEntity(gun);
}

// ---- turning ----

void clamp_hweapontofirearc(gentity_t* self, vec3_t dang)
{
    // Starts from the spawn pose and limits only the pitch, upwards to varc and downwards to half
    // of it: 45 allows -45 to 22.5.
    VectorCopy(self->s.angles2, dang);
    if (dang[PITCH] < -self->varc)
        dang[PITCH] = -self->varc;
    if (dang[PITCH] > self->varc * 0.5f)
        dang[PITCH] = self->varc * 0.5f;
}

// angular speed that reaches the wanted angles in one think, the short way round
static void G_TurnGunTo(gentity_t* gun, const vec3_t wanted)
{
    for (int i = 0; i < 3; i++)
    {
        // The factor 20 turns a 50 ms step into a speed per second. From yaw 350 to 10 the short
        // way is 20 degrees, so the speed is 400. trBase must hold the current angles, which
        // G_GunThink evaluates first.
        const float delta = AngleNormalize180(wanted[i] - gun->s.apos.trBase[i]);
        gun->s.apos.trDelta[i] = (float)G_TruncInt(E(delta) * E(20));
    }
    gun->s.apos.trType = TR_LINEAR_STOP;
    gun->s.apos.trTime = level.time;
    gun->s.apos.trDuration = MG_THINK;
}

static void G_PlaceBehindGun(gentity_t* gun, gentity_t* user)
{
    vec3_t fwd, spot;
    AngleVectors(gun->s.apos.trBase, fwd, nullptr, nullptr);
    const float back = G_IsAAGun(gun) ? 40.0f : 36.0f;
    // Only the horizontal part of the forward vector is used, so a steep barrel draws the user
    // closer: at 60 degrees of pitch 36 units become 18. His height stays his own.
    spot[0] = (float)G_TruncInt(E(gun->r.currentOrigin[0]) - E(back) * E(fwd[0]));
    spot[1] = (float)G_TruncInt(E(gun->r.currentOrigin[1]) - E(back) * E(fwd[1]));
    spot[2] = (float)G_TruncInt(E(user->r.currentOrigin[2]));
    // Both copies of the position are written; with one alone the player's next move would start
    // from the old place. Vertical velocity is left alone so he can still settle on the ground.
    VectorCopy(spot, user->client->ps.origin);
    VectorCopy(spot, user->r.currentOrigin);
    user->client->ps.velocity[0] = user->client->ps.velocity[1] = 0;
    user->s.pos.trDelta[0] = user->s.pos.trDelta[1] = 0;
    trap_LinkEntity(user);
}

static void G_GunSmoke(gentity_t* gun, gentity_t* user)
{
    // A manned gun mirrors its user's heat; without a user the gun goes on with its own value.
    if (user)
        gun->mg42weapHeat = user->client->ps.weapHeat[WP_DUMMY_MG42];
    if (gun->mg42weapHeat >= MG_SMOKE_HEAT)
    {
        gun->s.eFlags |= EF_MG_SMOKE;
        // Extended only after the last period has run out: by the user's remaining weapon time, or
        // by 2000 ms when nobody is there.
        if (G_WrapTimeSince(level.time, gun->flameQuotaTime) > 0)
            gun->flameQuotaTime = G_WrapTime(level.time, user ? user->client->ps.weaponTime : 2000);
    }
    else if (G_WrapTimeSince(level.time, gun->flameQuotaTime) > 0 &&
             (gun->s.eFlags & EF_MG_SMOKE) == EF_MG_SMOKE)
    {
        // Smoke ends when the heat is below the limit and the period is over too, so it outlasts a
        // short dip.
        gun->s.eFlags &= ~EF_MG_SMOKE;
        gun->flameQuotaTime = 0;
    }
}

static kboolean G_GunKeepsUser(gentity_t* gun, gentity_t* owner)
{
    // A gun that owns itself is free, and an owner without the active flag has let go.
    if (owner == gun || !owner->client || !owner->active)
        return kfalse;
    if (owner->health <= 0 || owner->client->ps.stats[STAT_HEALTH] <= 0)
        return kfalse;
    // Moved or pushed beyond this distance, the user loses the gun at the next think.
    const float range = G_IsAAGun(gun) ? 96.0f : 128.0f;
    return Distance(owner->r.currentOrigin, gun->r.currentOrigin) <= range ? ktrue : kfalse;
}

static void G_GunThink(gentity_t* self)
{
    // Returns without setting nextthink, so the gun does not schedule itself again.
    if (level.intermissiontime)
        return;
    // The window is renewed at each manned think, so a released gun still turns for one second.
    if (G_WrapTimeSince(level.time, self->timestamp) < 0)
        BG_EvaluateTrajectory(&self->s.apos, level.time, self->s.apos.trBase, ktrue, 0);
    const kboolean aa = G_IsAAGun(self);
    gentity_t* owner = &g_entities[self->r.ownerNum];
    const kboolean manned = G_GunKeepsUser(self, owner);
    // the heat is the user's also in the think that lets him go
    if (!aa)
        G_GunSmoke(self, (owner != self && owner->client) ? owner : nullptr);

    if (manned)
    {
        playerState_t* ps = &owner->client->ps;
        if (aa)
        {
            ps->persistant[PERS_HWEAPON_USE] = 2;
            ps->viewlocked = 3;
            ps->viewlocked_entNum = self->s.number;
        }
        else
        {
            ps->pm_flags &= ~1;
            ps->persistant[PERS_HWEAPON_USE] = 1;
        }
        // Aims from the angles evaluated above, and has to come before G_PlaceBehindGun, which
        // reads the same trBase.
        G_TurnGunTo(self, ps->viewangles);
        self->nextthink = G_WrapTime(level.time, MG_THINK);
        self->timestamp = G_WrapTime(level.time, 1000);
        G_PlaceBehindGun(self, owner);
        return;
    }

    self->active = kfalse;
    if (owner != self && owner->client)
    {
        owner->client->ps.persistant[PERS_HWEAPON_USE] = 0;
        owner->client->ps.viewlocked = 0;
        owner->active = kfalse;
        // Takes over the remaining weapon time before the countdown below starts on it.
        if (!aa)
            self->backupWeaponTime = owner->client->ps.weaponTime;
    }
    if (!aa)
    {
        self->mg42weapHeat -= MG_COOLING;
        if (self->mg42weapHeat < 0)
            self->mg42weapHeat = 0;
        self->backupWeaponTime -= MG_THINK;
        if (self->backupWeaponTime < 0)
            self->backupWeaponTime = 0;
    }
    // Only now may the owner number go, since the release above still needed the user.
    G_GunFree(self);
    if (G_WrapTimeSince(level.time, self->timestamp) < 0)
    {
        vec3_t rest;
        // Runs at each free think until the window closes, each time from the angles reached so
        // far.
        clamp_hweapontofirearc(self, rest);
        G_TurnGunTo(self, rest);
    }
    self->nextthink = G_WrapTime(level.time, MG_THINK);
}

void mg42_think(gentity_t* self)
{
    G_GunThink(self);
}

void aagun_think(gentity_t* self)
{
    G_GunThink(self);
}

void mg42_touch(gentity_t* self, gentity_t* other, trace_t* trace)
{
    (void)trace;
    // Needs both the gun and the toucher to be active, so someone merely walking through the
    // trigger is not seized.
    if (!self->active || !other->active || !other->client)
        return;
    other->client->ps.viewlocked = 3;
    other->client->ps.viewlocked_entNum = self->s.number;
    G_PlaceBehindGun(self, other);
}

// ---- shots ----

void Fire_Lead_Ext(gentity_t* gun, gentity_t* user, float spread, int damage, vec3_t muzzle,
                   vec3_t fwd, vec3_t rgt, vec3_t upv, int mod)
{
    int seed = rand() & 255;
    // Kept because K_crandom changes the seed; the events carry the starting value, from which the
    // same spread can be worked out again.
    const int shotSeed = seed;
    const float r = K_crandom(&seed) * spread;
    const float u = K_crandom(&seed) * spread;
    gun->s.eFlags |= EF_MG_FIRING;
    user->s.eFlags |= EF_MG_FIRING;

    vec3_t end;
    // The spread is a sideways offset at 8192 units: 100 there is about 0.7 degrees.
    for (int i = 0; i < 3; i++)
        end[i] = (float)(E(muzzle[i]) + E(8192) * E(fwd[i]) + E(r) * E(rgt[i]) + E(u) * E(upv[i]));
    trace_t tr;
    // The gun is the entity left out of the trace, as the muzzle lies within it.
    G_HistoricalTrace(user, &tr, muzzle, nullptr, nullptr, end, gun->s.number, MISSILE_CLIPMASK);

    if (g_debugBullets.integer & 1)
    {
        gentity_t* trail = G_TempEntity(muzzle, EV_RAILTRAIL);
        VectorCopy(end, trail->s.origin2);
        trail->s.otherEntityNum2 = user->s.number;
    }
    gentity_t* tent;
    // Such a surface still gets a wall event, but no direction, and the return skips the damage.
    if (tr.surfaceFlags & SURF_NOIMPACT_BIT)
    {
        tent = G_TempEntity(tr.endpos, EV_MG42BULLET_HIT_WALL);
        tent->s.otherEntityNum = gun->s.number;
        tent->s.otherEntityNum2 = user->s.number;
        tent->s.effect1Time = shotSeed;
        return;
    }
    // Rounds towards the muzzle, so the effect does not end up inside the wall.
    SnapVectorTowards(tr.endpos, muzzle);
    gentity_t* hit = &g_entities[tr.entityNum];
    // Blood only for clients that can be hurt. Other breakable things show the wall effect and are
    // still damaged at the end.
    if (hit->client && hit->takedamage)
    {
        tent = G_TempEntity(tr.endpos, EV_MG42BULLET_HIT_FLESH);
        tent->s.eventParm = hit->s.number;
    }
    else
    {
        vec3_t reflect;
        const float dot = DotProduct(fwd, tr.plane.normal);
        // Mirrors the shot at the surface, which gives the event the direction of the ricochet.
        VectorMA(fwd, -2 * dot, tr.plane.normal, reflect);
        VectorNormalize(reflect);
        tent = G_TempEntity(tr.endpos, EV_MG42BULLET_HIT_WALL);
        tent->s.eventParm = DirToByte(reflect);
    }
    tent->s.otherEntityNum = gun->s.number;
    tent->s.otherEntityNum2 = user->s.number;
    tent->s.effect1Time = shotSeed;
    if (hit->takedamage)
        G_Damage(hit, gun, user, fwd, tr.endpos, damage, 0, mod);
}

static gentity_t* G_UserGun(gentity_t* user)
{
    // Written by mg42_touch and, for the anti-aircraft gun, by its think. It can outlive the gun,
    // hence the range and inuse tests before a shot.
    const int num = user->client->ps.viewlocked_entNum;
    if (num < 0 || num >= MAX_GENTITIES)
        return nullptr;
    gentity_t* gun = &g_entities[num];
    return gun->inuse ? gun : nullptr;
}

static void G_TruncateVector(vec3_t v)
{
    for (int i = 0; i < 3; i++)
        v[i] = (float)G_TruncInt(E(v[i]));
}

void mg42_fire(gentity_t* other)
{
    gentity_t* gun = G_UserGun(other);
    if (!gun)
        return;
    vec3_t fwd, rgt, upv, muzzle;
    AngleVectors(other->client->ps.viewangles, fwd, rgt, upv);
    VectorCopy(gun->r.currentOrigin, muzzle);
    if (gun->spawnflags & 1)
        VectorMA(muzzle, 16, upv, muzzle);
    G_TruncateVector(muzzle);
    gun->s.eFlags |= EF_MG_FIRING;
    other->s.eFlags |= EF_MG_FIRING;
    Fire_Lead_Ext(gun, other, 100, 20, muzzle, fwd, rgt, upv, MOD_MACHINEGUN);
}

void aagun_fire(gentity_t* other)
{
    gentity_t* gun = G_UserGun(other);
    if (!gun)
        return;
    vec3_t fwd, rgt, upv, muzzle;
    AngleVectors(other->client->ps.viewangles, fwd, rgt, upv);
    VectorCopy(gun->r.currentOrigin, muzzle);
    // The offset belongs to the barrel whose turn it is, so the counter may advance only
    // afterwards. It runs 0, 1, 2, 3 and back to 0.
    BG_AdjustAAGunMuzzleForBarrel(muzzle, fwd, rgt, upv, gun->s.modelindex2);
    G_TruncateVector(muzzle);
    gun->s.modelindex2 = (gun->s.modelindex2 + 1) % 4;
    gun->s.eFlags |= EF_AA_FIRING;
    other->s.eFlags |= EF_AA_FIRING;
    Fire_Lead_Ext(gun, other, 10, 25, muzzle, fwd, rgt, upv, MOD_MACHINEGUN);
}

// ---- release ----

void mg42_use(gentity_t* self, gentity_t* other, gentity_t* activator)
{
    (void)activator;
    gentity_t* owner = &g_entities[self->r.ownerNum];
    if (owner != self && owner->client)
    {
        owner->client->ps.persistant[PERS_HWEAPON_USE] = 0;
        G_GunFree(self);
        owner->client->ps.viewlocked = 0;
        owner->active = kfalse;
        // The heat goes to the one who triggers the release, who need not be the owner.
        if (other && other->client)
            other->client->ps.weapHeat[WP_DUMMY_MG42] = self->mg42weapHeat;
        // Stored on both sides: the gun keeps it for its next countdown, the user for the moment
        // mg42_stopusing or mg42_die restores it.
        self->backupWeaponTime = owner->client->ps.weaponTime;
        owner->backupWeaponTime = owner->client->ps.weaponTime;
    }
    trap_LinkEntity(self);
}

void aagun_use(gentity_t* self, gentity_t* other, gentity_t* activator)
{
    (void)other;
    (void)activator;
    // Read before G_GunFree, which overwrites the owner number.
    gentity_t* owner = &g_entities[self->r.ownerNum];
    G_GunFree(self);
    if (owner != self && owner->client)
    {
        owner->client->ps.persistant[PERS_HWEAPON_USE] = 0;
        owner->client->ps.viewlocked = 0;
        owner->active = kfalse;
    }
}

void mg42_stopusing(gentity_t* self)
{
    gentity_t* owner = &g_entities[self->r.ownerNum];
    if (owner != self && owner->client)
    {
        playerState_t* ps = &owner->client->ps;
        owner->s.eFlags &= ~EF_MG_FIRING;
        // Cleared in the playerState as well, because the entity flags of a player are rebuilt
        // from it.
        ps->eFlags &= ~EF_MG_FIRING;
        ps->persistant[PERS_HWEAPON_USE] = 0;
        ps->viewlocked = 0;
        owner->active = kfalse;
        self->mg42weapHeat = ps->weapHeat[WP_DUMMY_MG42];
        // The order matters: the gun takes its remaining time first, then the user gets his own
        // back.
        self->backupWeaponTime = ps->weaponTime;
        ps->weaponTime = owner->backupWeaponTime;
    }
    self->active = kfalse;
    G_GunFree(self);
}

void mg42_die(gentity_t* self, gentity_t* inflictor, gentity_t* attacker, int damage, int mod)
{
    (void)inflictor;
    (void)damage;
    (void)mod;
    // Called for either part. The base leads to the gun through chain; the gun has no chain and
    // stands for itself.
    gentity_t* gun = self->chain ? self->chain : self;
    gun->sound3to2 = (attacker && attacker->client) ? (int)attacker->client->sess.sessionTeam : -1;
    if (self->health <= 0)
    {
        gun->s.frame = 2;
        // Overwrites all flags, which drops smoke and firing along with the rest.
        gun->s.eFlags = 0x2000;
        gun->health = 0;
        gun->takedamage = kfalse;
        self->health = 0;
    }
    self->takedamage = kfalse;

    gentity_t* owner = &g_entities[gun->r.ownerNum];
    if (owner != gun && owner->client)
    {
        playerState_t* ps = &owner->client->ps;
        trace_t tr;
        // A trace of zero length asks whether the user is stuck where the gun had placed him. If
        // so he goes to the position held in TargetAngles.
        trap_Trace(&tr, owner->r.currentOrigin, owner->r.mins, owner->r.maxs,
                   owner->r.currentOrigin, owner->s.number, 0x2010001);
        if (tr.startsolid)
        {
            VectorCopy(owner->TargetAngles, ps->origin);
            VectorCopy(owner->TargetAngles, owner->r.currentOrigin);
            owner->r.contents = CONTENTS_CORPSE;
        }
        owner->s.eFlags &= ~EF_MG_FIRING;
        ps->eFlags &= ~EF_MG_FIRING;
        ps->persistant[PERS_HWEAPON_USE] = 0;
        ps->viewlocked = 0;
        owner->active = kfalse;
        // A destroyed gun keeps neither heat nor weapon time, unlike the one left through
        // mg42_stopusing.
        gun->mg42weapHeat = 0;
        gun->backupWeaponTime = 0;
        ps->weaponTime = owner->backupWeaponTime;
        gun->active = kfalse;
        // Takes the number of the part that died. A base has no client, so G_GunKeepsUser still
        // finds nobody.
        gun->r.ownerNum = self->s.number;
        gun->s.otherEntityNum = self->s.number;
    }
    trap_LinkEntity(self);
}
