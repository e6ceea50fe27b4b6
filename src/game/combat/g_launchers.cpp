// Projectile launchers: every thrown, dropped, launched or shot projectile is
// made here from its kind's row, starting where the way from the thrower's
// eyes is clear.
#include "g_projectiles.h"

#include "bg_trajectory.h"

// one kind of projectile that fire_grenade makes
typedef struct
{
    int weapon;
    const char* classname;
    int fuse; // 0: no fuse of its own (see the kind), -1: the cook time
    int bounceFlags;
    kboolean halfBounceAimed; // a throw while aiming bounces with half its speed
    int mod;
} grenadeKind_t;

// G_GrenadeKind falls back to the row at index 1, so the hand grenade must stay second. Landmine
// and satchel get their think setup from G_PlaceExplosive, and the mortar row sets neither a fuse
// nor a bounce.
static const grenadeKind_t grenadeKinds[] = {
    {PW_FLASHBANG, "flashbang", -1, EF_BOUNCE | EF_BOUNCE_HALF, ktrue, MOD_GRENADE_LAUNCHER},
    {PW_GRENADE, "grenade", -1, EF_BOUNCE | EF_BOUNCE_HALF, ktrue, MOD_GRENADE_LAUNCHER},
    {PW_SMOKE_GRENADE, "smoke_grenade", -1, EF_BOUNCE | EF_BOUNCE_HALF, ktrue, MOD_SMOKEGRENADE},
    {PW_SMOKE_MARKER, "grenade", -1, EF_BOUNCE | EF_BOUNCE_HALF, kfalse, MOD_SMOKEGRENADE},
    {PW_DYNAMITE, "dynamite", 45000, EF_BOUNCE | EF_BOUNCE_HALF, kfalse, MOD_DYNAMITE},
    {PW_LANDMINE, "landmine", 0, EF_BOUNCE | EF_BOUNCE_HALF, kfalse, MOD_LANDMINE},
    {PW_SATCHEL, "satchel_charge", 0, EF_BOUNCE | EF_BOUNCE_HALF, kfalse, MOD_SATCHEL},
    {PW_GPG40, "gpg40_grenade", 4000, EF_BOUNCE | EF_BOUNCE_HALF, kfalse, MOD_GPG40},
    {PW_M7, "m7_grenade", 4000, EF_BOUNCE | EF_BOUNCE_HALF, kfalse, MOD_M7},
    {PW_MORTAR, "mortar_grenade", 0, 0, kfalse, MOD_MORTAR},
};

// The result points into the static table and is not null. An unknown weapon borrows the grenade's
// row, yet fire_grenade still stores the number it was asked for.
static const grenadeKind_t* G_GrenadeKind(int weapon)
{
    for (const grenadeKind_t& kind : grenadeKinds)
        if (kind.weapon == weapon)
            return &kind;
    return &grenadeKinds[1]; // anything else flies as a hand grenade
}

static kboolean G_IsAiming(gentity_t* ent)
{
    // The aiming flag travels as one bit inside stats[STAT_XP], so it has to be masked out. An
    // entity without a client counts as not aiming.
    return (ent->client && (ent->client->ps.stats[STAT_XP] & AIM_ACTIVE_BIT)) ? ktrue : kfalse;
}

// The box sits on its origin, with its bottom at 0. G_ClearLaunchPoint traces with the same box
// that G_PlaceExplosive gives the explosive, so the way is tested at its real size.
static void G_ProjectileBox(int weapon, vec3_t mins, vec3_t maxs)
{
    switch (weapon)
    {
    case PW_SATCHEL:
    case PW_DYNAMITE:
        VectorSet(mins, -12, -12, 0);
        VectorSet(maxs, 12, 12, 20);
        break;
    case PW_LANDMINE:
        VectorSet(mins, -16, -16, 0);
        VectorSet(maxs, 16, 16, 16);
        break;
    default:
        VectorSet(mins, -4, -4, 0);
        VectorSet(maxs, 4, 4, 6);
        break;
    }
}

// the velocity of what the owner stands on, when that is a moving entity
static const float* G_OwnerGroundVelocity(gentity_t* self)
{
    const int ground = self->client ? self->client->ps.groundEntityNum : self->s.groundEntityNum;
    // Numbers from ENTITYNUM_WORLD up stand for the world or for no ground at all, and neither has
    // a velocity to hand on.
    if (ground < 0 || ground >= ENTITYNUM_WORLD)
        return nullptr;
    return g_entities[ground].instantVelocity;
}

// Runs after fire_grenade has filled in the common fields and replaces some of them, among them
// think and teamNum, so it can't be moved ahead of that setup.
static void G_PlaceExplosive(gentity_t* m, int weapon, int team)
{
    m->accuracy = 0;
    m->health = 5;
    m->r.contents = CONTENTS_CORPSE;
    m->damage = 0;
    // All three kinds get 5 health, but only the landmine can be damaged.
    m->takedamage = weapon == PW_LANDMINE ? ktrue : kfalse;
    vec3_t mins, maxs;
    G_ProjectileBox(weapon, mins, maxs);
    VectorCopy(mins, m->r.mins);
    VectorCopy(maxs, m->r.maxs);
    if (weapon != PW_LANDMINE)
    {
        VectorCopy(mins, m->r.absmin);
        VectorCopy(maxs, m->r.absmax);
    }
    if (weapon == PW_SATCHEL)
    {
        // A satchel has no timer: with think cleared and nextthink 0 it doesn't go off by itself.
        // The return keeps it clear of the timers below.
        m->think = nullptr;
        m->nextthink = 0;
        m->s.clientNum = m->parent && m->parent->client ? m->parent->s.number : 0;
        m->free = G_FreeSatchel;
        return;
    }
    // landmines and dynamite sink away unless armed
    m->think = DynaSink;
    m->nextthink = level.time + 15000;
    m->timestamp = level.time + 16500;
    if (weapon == PW_LANDMINE)
    {
        // The team is stored with 4 added, so team 1 becomes 5; code that reads a landmine's
        // teamNum has to allow for that.
        m->s.teamNum = team + 4;
        m->r.snapshotCallback = ktrue;
        return;
    }
    // Dynamite replaces the DynaSink timer set above and explodes after 45 seconds, the same time
    // as in its table row.
    m->think = G_ExplodeMissile;
    m->nextthink = level.time + 45000;
    m->s.effect1Time = level.time;
    m->s.teamNum = team;
    m->timestamp = level.time + 1000;
    m->free = DynaFree;
}

gentity_t* fire_grenade(gentity_t* self, vec3_t start, vec3_t velocity, int grenadeWPID)
{
    // Used when the thrower has no client, or when both of his stored times are 0.
    int fuse = 2500;
    int team = 0;
    if (self->client)
    {
        // a grenade still in hand (dropped at death) burns its cook time, a thrown one the
        // time its throw took along
        if (self->client->ps.grenadeTimeLeft)
            fuse = self->client->ps.grenadeTimeLeft;
        else if (self->client->pmext.thrownFuse)
            fuse = self->client->pmext.thrownFuse;
        team = self->client->sess.sessionTeam;
        // Both times are used up here, whatever the kind, so that the next projectile doesn't
        // inherit an old fuse.
        self->client->ps.grenadeTimeLeft = 0;
        self->client->pmext.thrownFuse = 0;
    }
    const grenadeKind_t* kind = G_GrenadeKind(grenadeWPID);
    const int value = G_GetWeaponDamage(grenadeWPID);

    gentity_t* m = G_Spawn();
    m->classname = (char*)kind->classname;
    m->s.eType = ET_MISSILE;
    m->r.svFlags = SVF_BROADCAST;
    m->parent = self;
    m->r.ownerNum = self->s.number;
    m->s.weapon = grenadeWPID;
    m->s.teamNum = team;
    m->s.pos.trType = g_newbbox.integer ? (trType_t)TR_LINEAR_PATH : TR_GRAVITY_LOW;
    m->clipmask = MISSILE_CLIPMASK;
    m->damage = 0;
    // One number serves as both splash damage and radius: a weapon damage of 250 reaches 250
    // units.
    m->splashDamage = value;
    m->splashRadius = value;
    m->methodOfDeath = m->splashMethodOfDeath = kind->mod;
    m->s.eFlags = kind->bounceFlags;
    // This replaces the flags instead of adding to them, so an aimed throw loses EF_BOUNCE.
    if (kind->halfBounceAimed && G_IsAiming(self))
        m->s.eFlags = EF_BOUNCE_HALF;
    if (kind->fuse != 0)
    {
        m->think = G_ExplodeMissile;
        // A row with -1 takes the fuse worked out above: with 1200 ms left in hand it explodes
        // 1200 ms from now. Other rows use their own fixed time.
        m->nextthink = level.time + (kind->fuse == -1 ? fuse : kind->fuse);
    }
    if (grenadeWPID == PW_MORTAR)
        m->damage = value;
    if (grenadeWPID == PW_DYNAMITE || grenadeWPID == PW_LANDMINE || grenadeWPID == PW_SATCHEL)
        G_PlaceExplosive(m, grenadeWPID, team);

    // Starting the path 50 ms in the past puts the projectile already on its way when its position
    // is first worked out. Dynamite starts at rest where it is laid.
    m->s.pos.trTime = grenadeWPID == PW_DYNAMITE ? level.time : level.time - 50;
    VectorCopy(start, m->s.pos.trBase);
    const float* carried = G_OwnerGroundVelocity(self);
    for (int i = 0; i < 3; i++)
    {
        // The ground's velocity is added before the cut to whole numbers, so there is only one
        // rounding: 300.6 plus 50 gives 350.
        kext_t v = E(velocity[i]);
        if (carried)
            v += E(carried[i]);
        m->s.pos.trDelta[i] = (float)G_TruncInt(v);
    }
    VectorCopy(start, m->r.currentOrigin);
    m->awaitingHelpTime = level.time;

    // Comes last, so that the dynamite already has its team, owner and position when it is
    // checked.
    if (grenadeWPID == PW_DYNAMITE)
        G_DynamiteAtObjective(m, self);
    return m;
}

// where a projectile starts when the way from eye to launch point may be blocked
static void G_ClearLaunchPoint(gentity_t* ent, int weapon, const vec3_t eye, vec3_t launch,
                               const vec3_t velocity)
{
    vec3_t mins, maxs;
    G_ProjectileBox(weapon, mins, maxs);
    trace_t tr;
    trap_Trace(&tr, eye, mins, maxs, launch, ent->s.number, MISSILE_CLIPMASK);
    if (tr.allsolid)
    {
        // The box is stuck at the eye itself, so the trace starts again 24 units behind the
        // player's origin, against the throw. For dynamite, thrown straight down, that is 24 units
        // above the origin. The direction is a copy, since velocity is still needed.
        vec3_t dir, behind;
        VectorCopy(velocity, dir);
        VectorNormalize(dir);
        VectorMA(ent->r.currentOrigin, -24, dir, behind);
        trap_Trace(&tr, behind, mins, maxs, launch, ent->s.number, MISSILE_CLIPMASK);
        VectorCopy(tr.endpos, launch);
        return;
    }
    if (tr.fraction < 1.0f)
    {
        VectorCopy(tr.endpos, launch);
        // Rounding to whole units goes towards the eye, so that it can't push the start back into
        // what the trace hit.
        SnapVectorTowards(launch, eye);
    }
}

static void G_EyePoint(gentity_t* ent, vec3_t eye)
{
    VectorCopy(ent->client->ps.origin, eye);
    eye[2] += ent->client->ps.viewheight;
}

gentity_t* weapon_grenadelauncher_fire(gentity_t* ent, int grenType)
{
    const kboolean aiming = G_IsAiming(ent);
    const float scale = g_newbbox.integer ? 1.25f : 1.0f;
    vec3_t dir;
    AngleVectors(ent->client->ps.viewangles, dir, nullptr, nullptr);
    // From a level view this tilts the throw about 6 degrees up, or as much down when aiming.
    dir[2] += aiming ? -0.1f : 0.1f;
    VectorNormalizeFast(dir);

    vec3_t launch, velocity;
    if (grenType == PW_DYNAMITE)
    {
        VectorCopy(ent->client->ps.origin, launch);
        // Dynamite is laid at the player's origin with a slight push down; the view direction
        // plays no part.
        VectorSet(velocity, 0, 0, -1 * scale);
    }
    else
    {
        VectorCopy(muzzleEffect, launch);
        // With g_newbbox on, the speeds become 812.5 and 375.
        VectorScale(dir, (aiming ? 300.0f : 650.0f) * scale, velocity);
    }
    vec3_t eye;
    G_EyePoint(ent, eye);
    G_ClearLaunchPoint(ent, grenType, eye, launch, velocity);

    gentity_t* m = fire_grenade(ent, launch, velocity, grenType);
    m->damage = 0;
    // The marker's think replaces the G_ExplodeMissile that fire_grenade set from the cook time,
    // so this has to follow that call. Signals skill 3 or more gives a count of 2 and a wait of
    // 3.5 seconds instead of 2.5.
    if (grenType == PW_SMOKE_MARKER)
    {
        m->s.teamNum = ent->client->sess.sessionTeam;
        if (ent->client->sess.skill[SK_SIGNALS] < 3)
        {
            m->count = 1;
            m->think = weapon_checkAirStrikeThink1;
            m->nextthink = level.time + 2500;
        }
        else
        {
            m->count = 2;
            m->think = weapon_checkAirStrikeThink2;
            m->nextthink = level.time + 3500;
        }
    }
    if (grenType == PW_LANDMINE)
        m->s.otherEntityNum2 = ent->client->sess.sessionTeam == TEAM_AXIS ? 1 : 0;
    return m;
}

gentity_t* weapon_gpg40_fire(gentity_t* ent, int grenType)
{
    vec3_t dir, eye, gun, launch;
    AngleVectors(ent->client->ps.viewangles, dir, nullptr, nullptr);
    G_EyePoint(ent, eye);
    // The way is tested in two legs, eye to a point 32 units ahead and from there to the muzzle,
    // because the muzzle may lie off the line of sight. If the first leg is blocked, the grenade
    // starts there and the second is skipped.
    VectorMA(eye, 32, dir, gun);
    VectorCopy(muzzleEffect, launch);

    const vec3_t mins = {-4, -4, 0}, maxs = {4, 4, 6};
    trace_t tr;
    trap_Trace(&tr, eye, mins, maxs, gun, ent->s.number, MISSILE_CLIPMASK);
    if (tr.fraction < 1.0f)
    {
        VectorCopy(tr.endpos, launch);
        SnapVectorTowards(launch, eye);
    }
    else
    {
        trap_Trace(&tr, gun, mins, maxs, launch, ent->s.number, MISSILE_CLIPMASK);
        if (tr.fraction < 1.0f)
        {
            VectorCopy(tr.endpos, launch);
            SnapVectorTowards(launch, gun);
        }
    }
    vec3_t velocity;
    VectorScale(dir, 2000, velocity);
    gentity_t* m = fire_grenade(ent, launch, velocity, grenType);
    m->damage = 0;
    return m;
}

gentity_t* weapon_mortar_fire(gentity_t* ent, int grenType)
{
    vec3_t angles, dir;
    VectorCopy(ent->client->ps.viewangles, angles);
    // Negative pitch points up, so the barrel stands 60 degrees above the view.
    angles[PITCH] -= 60;
    AngleVectors(angles, dir, nullptr, nullptr);

    vec3_t launch, test, velocity;
    VectorCopy(muzzleEffect, launch);
    VectorMA(launch, 32, dir, test);
    velocity[0] = dir[0] * 3300;
    velocity[1] = dir[1] * 3300;
    // The upward part gets half the factor: a level view gives about 1650 forward and 1429 up.
    velocity[2] = dir[2] * 1650;
    // In game types below 2 a bot's shot takes its whole velocity from gDelta, which must be set
    // beforehand; the launch point still follows the view.
    if (g_gametype.integer < 2 && (ent->r.svFlags & SVF_BOT))
        VectorCopy(ent->gDelta, velocity);

    const vec3_t mins = {-4, -4, 0}, maxs = {4, 4, 6};
    trace_t tr;
    // This trace runs backwards, from 32 units beyond the muzzle towards it, so a blocked shell
    // starts on the far side of the obstacle.
    trap_Trace(&tr, test, mins, maxs, launch, ent->s.number, MISSILE_CLIPMASK);
    if (tr.fraction < 1.0f)
    {
        VectorCopy(tr.endpos, launch);
        SnapVectorTowards(launch, test);
    }
    return fire_grenade(ent, launch, velocity, grenType);
}

// ---- map and vehicle projectiles ----

static gentity_t* G_LaunchedProjectile(gentity_t* self, const char* classname, const vec3_t start)
{
    gentity_t* m = G_Spawn();
    m->classname = (char*)classname;
    m->s.eType = ET_MISSILE;
    m->parent = self;
    m->r.ownerNum = self->s.number;
    m->clipmask = MISSILE_CLIPMASK;
    // Only the think function is set here. The callers must add nextthink, the path type and the
    // velocity, or the projectile neither flies nor times out.
    m->think = G_ExplodeMissile;
    VectorCopy(start, m->s.pos.trBase);
    VectorCopy(start, m->r.currentOrigin);
    m->s.pos.trTime = level.time - 50;
    return m;
}

gentity_t* fire_mortar(gentity_t* self, vec3_t start, vec3_t dir)
{
    // Nonzero spawnflags ask for a firing effect at the entity's own base position, and the flags
    // travel along in density.
    if (self->spawnflags)
    {
        gentity_t* tent = G_TempEntity(self->s.pos.trBase, EV_MORTAREFX);
        tent->s.density = self->spawnflags;
        VectorCopy(self->s.pos.trBase, tent->s.origin);
        VectorCopy(self->s.apos.trBase, tent->s.angles);
    }
    gentity_t* m = G_LaunchedProjectile(self, "mortar", start);
    m->nextthink = level.time + 20000;
    m->r.svFlags = SVF_BROADCAST;
    m->s.weapon = PW_MAPMORTAR;
    m->accuracy = 4;
    m->damage = 250;
    m->splashDamage = 250;
    m->splashRadius = 120;
    m->methodOfDeath = MOD_MAPMORTAR;
    m->splashMethodOfDeath = MOD_MAPMORTAR_SPLASH;
    m->s.pos.trType = TR_GRAVITY;
    // Here dir is the full velocity, not a direction, unlike in fire_rocket and fire_flamebarrel,
    // which normalize it in place.
    for (int i = 0; i < 3; i++)
        m->s.pos.trDelta[i] = (float)G_SaturateInt(E(dir[i]));
    return m;
}

gentity_t* fire_rocket(gentity_t* self, vec3_t start, vec3_t dir)
{
    VectorNormalize(dir);
    gentity_t* m = G_LaunchedProjectile(self, "rocket", start);
    m->nextthink = level.time + 20000;
    m->r.svFlags = SVF_BROADCAST;
    m->s.weapon = self->s.weapon;
    m->accuracy = 4;
    m->damage = 400;
    m->splashDamage = 400;
    m->splashRadius = 300;
    m->methodOfDeath = m->splashMethodOfDeath = MOD_PANZERFAUST;
    m->s.pos.trType = TR_LINEAR;
    for (int i = 0; i < 3; i++)
        m->s.pos.trDelta[i] = (float)G_SaturateInt(E(dir[i]) * E(2500));
    if (self->client)
        m->s.teamNum = self->client->sess.sessionTeam;
    return m;
}

static float G_LauncherCrandom(void)
{
    // Gives -1 for a masked value of 0 and 1 for 32767, both ends included.
    return 2.0f * ((float)(rand() & 0x7FFF) * (1.0f / 32767.0f) - 0.5f);
}

gentity_t* fire_flamebarrel(gentity_t* self, vec3_t start, vec3_t dir)
{
    VectorNormalize(dir);
    gentity_t* m = G_LaunchedProjectile(self, "flamebarrel", start);
    m->s.eType = ET_FLAMEBARREL;
    m->nextthink = level.time + 3000;
    m->r.svFlags = 0x80;
    m->s.weapon = PW_ROCKET;
    m->accuracy = 3;
    m->s.eFlags = EF_BOUNCE_HALF;
    m->damage = 100;
    m->splashDamage = 20;
    m->splashRadius = 60;
    m->methodOfDeath = m->splashMethodOfDeath = MOD_ROCKET;
    m->s.pos.trType = TR_GRAVITY;
    // The random factor is drawn anew for each axis, from 800 to 1000, so a slanted direction
    // shifts a little as well as the speed.
    for (int i = 0; i < 3; i++)
        m->s.pos.trDelta[i] =
            (float)G_SaturateInt(E(dir[i]) * E(900.0f + 100.0f * G_LauncherCrandom()));
    return m;
}

// ---- offered but not used by the game ----

void Weapon_Panzerfaust_Fire(gentity_t* ent)
{
    // A copy is passed because fire_rocket normalizes its argument, and the shared forward should
    // stay as it is.
    vec3_t dir;
    VectorCopy(forward, dir);
    fire_rocket(ent, muzzleEffect, dir);
}

kboolean visible(gentity_t* self, gentity_t* other)
{
    trace_t tr;
    trap_Trace(&tr, self->r.currentOrigin, nullptr, nullptr, other->r.currentOrigin, self->s.number,
               MISSILE_CLIPMASK);
    // True only if the trace stops at other itself. A trace that reaches the point without
    // touching anything gives false, so other must be something the mask can hit.
    return tr.entityNum == other->s.number ? ktrue : kfalse;
}

#define LEAD_SHOT_MASK 0x6000001 // solid, bodies and corpses

// an instant bullet straight from start, spread by the entity's random: offered to map logic,
// called by nothing in the module today
void fire_lead(gentity_t* self, vec3_t start, vec3_t dir, int damage)
{
    vec3_t forward, right, up, end;
    // The direction goes into a local copy, so the caller's dir stays unchanged; these locals also
    // hide the shared vectors of the same names.
    VectorNormalize2(dir, forward);
    PerpendicularVector(right, forward);
    CrossProduct(forward, right, up);
    const float r = G_LauncherCrandom() * self->random;
    const float u = G_LauncherCrandom() * self->random;
    // The spread is measured at the far end, 8192 units out: a random of 100 shifts the shot at
    // most 100 units on each axis there, about 0.7 degrees.
    for (int i = 0; i < 3; i++)
        end[i] = start[i] + 8192 * forward[i] + r * right[i] + u * up[i];
    trace_t tr;
    trap_Trace(&tr, start, nullptr, nullptr, end, self->s.number, LEAD_SHOT_MASK);
    if (tr.surfaceFlags & SURF_NOIMPACT_BIT)
        return;
    gentity_t* hit = &g_entities[tr.entityNum];
    gentity_t* tent;
    if (hit->client && hit->takedamage)
    {
        tent = G_TempEntity(tr.endpos, EV_BULLET_HIT_FLESH);
        // The parameter's meaning depends on the event: the victim's entity number for flesh, a
        // packed direction for a wall.
        tent->s.eventParm = hit->s.number;
    }
    else
    {
        vec3_t reflect;
        VectorMA(forward, -2 * DotProduct(forward, tr.plane.normal), tr.plane.normal, reflect);
        VectorNormalize(reflect);
        tent = G_TempEntity(tr.endpos, EV_BULLET_HIT_WALL);
        tent->s.eventParm = DirToByte(reflect);
    }
    tent->s.otherEntityNum = self->s.number;
    // Tested apart from the effect above, so a breakable thing without a client shows a wall hit
    // and still takes the damage.
    if (hit->takedamage)
        G_Damage(hit, self, self, forward, tr.endpos, damage, 0, MOD_MACHINEGUN);
}
