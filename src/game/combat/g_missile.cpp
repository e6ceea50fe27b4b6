// Projectiles in flight: one server frame of movement against the world, the
// bounce and rest rules, impacts, the explosion with its events and blast, and
// the simulated flight the bots aim with.
#include "g_projectiles.h"

#include <cstring>

#include "bg_tracemap.h"
#include "bg_trajectory.h"
#include "g_destructibles.h"
#include "g_match.h"
#include "g_trigger.h"

// Carries a projectile through one server frame. G_RunMissile evaluates the trajectory, traces
// from the old position to the new one and gives a hit to G_MissileImpact, which lets the
// projectile through, bounces it, or deals damage and frees it. A bounce rewrites s.pos, so the
// next frame follows a new path. G_ExplodeMissile handles a detonation without impact and turns
// the entity into the carrier of its own event. The fields count and count2 hold the sky state
// between frames. G_PredictMissile steps a copied trajectory and puts the entity back before it
// returns.
int G_SaturateInt(kext_t v)
{
    // NaN fails both range comparisons below and would reach the cast, where the result is
    // undefined, so it is turned into 0 first.
    if (kext_isnan(v))
        return 0;
    // Written as a subtraction because the literal 2147483648 does not fit in an int.
    if (v <= (kext_t)-2147483648.0)
        return -2147483647 - 1;
    if (v >= (kext_t)2147483647.0)
        return 2147483647;
    return (int)v;
}

// For these weapons G_RunMissile probes the ground each frame and skips the impact while they lie
// stationary.
static kboolean G_MissileIsPlaced(int weapon)
{
    return (weapon == PW_DYNAMITE || weapon == PW_LANDMINE || weapon == PW_SATCHEL) ? ktrue
                                                                                    : kfalse;
}

// Weapons that lose the body bit from their clipmask once their trDelta is exactly zero. Rifle
// grenades and mortar shells are not in the list and keep it.
static kboolean G_MissileDropsBodyClip(int weapon)
{
    switch (weapon)
    {
    case PW_FLASHBANG:
    case PW_GRENADE:
    case PW_DYNAMITE:
    case PW_SMOKE_MARKER:
    case PW_LANDMINE:
    case PW_SATCHEL:
    case PW_SMOKE_GRENADE:
    case PW_ARTY:
        return ktrue;
    default:
        return kfalse;
    }
}

// hand grenades, rifle grenades and mortar shells are followed through the sky
static kboolean G_MissileTracksSky(int weapon)
{
    switch (weapon)
    {
    case PW_FLASHBANG:
    case PW_GRENADE:
    case PW_GPG40:
    case PW_M7:
    case PW_MORTAR:
        return ktrue;
    default:
        return kfalse;
    }
}

// Wider than the tracked set by the smoke grenade, which is unlinked at a sky surface but does not
// go through G_MissileSky.
static kboolean G_MissileHidesInSky(int weapon)
{
    return (G_MissileTracksSky(weapon) || weapon == PW_SMOKE_GRENADE) ? ktrue : kfalse;
}

// Without a parent the projectile counts as its own attacker, so the damage calls still get an
// entity.
static gentity_t* G_MissileAttacker(gentity_t* ent)
{
    return ent->parent ? ent->parent : ent;
}

static gentity_t* G_MissileEvent(const vec3_t origin, int event, gentity_t* ent)
{
    gentity_t* tent = G_TempEntity(origin, event);
    tent->r.svFlags |= SVF_BROADCAST;
    tent->s.clientNum = ent->r.ownerNum;
    return tent;
}

// The strength travels in onFireStart at four times the splash damage: 300 is sent as 1200.
static void G_MissileShake(const vec3_t origin, int splashDamage)
{
    gentity_t* tent = G_TempEntity(origin, EV_SHAKE);
    tent->r.svFlags |= SVF_BROADCAST;
    tent->s.onFireStart = splashDamage * 4;
}

// The y axis runs the other way: mapcoordsMins[1] is the larger y. With mins (-4000, 4000) and
// maxs (4000, -4000), a point at y 5000 is outside because it exceeds mins[1].
static kboolean G_OutsideMapArea(const vec3_t p)
{
    return (p[0] < level.mapcoordsMins[0] || p[1] > level.mapcoordsMins[1] ||
            p[0] > level.mapcoordsMaxs[0] || p[1] < level.mapcoordsMaxs[1])
               ? ktrue
               : kfalse;
}

// ---- bounce ----

void G_BounceMissile(gentity_t* ent, trace_t* trace)
{
    const int weapon = ent->s.weapon;
    if (weapon == PW_GPG40 || weapon == PW_M7)
    {
        ent->s.effect1Time = 1;
        // A rifle grenade with less than 3250 ms of fuse left goes off on contact. The rest rule
        // below relies on this test, since it takes 3250 off nextthink and must not land before
        // the current time.
        if (ent->nextthink - level.time < 3250)
        {
            G_ExplodeMissile(ent);
            return;
        }
    }

    // Interpolates the moment of contact, so the reflected speed is the one at the surface and not
    // at the end of the frame. From 1000 to 1050 with fraction 0.5 gives 1025.
    const int hitTime = G_SaturateInt(E(level.previousTime) +
                                      E(level.time - level.previousTime) * E(trace->fraction));
    vec3_t velocity;
    BG_EvaluateTrajectoryDelta(&ent->s.pos, hitTime, velocity);
    // Mirrors the velocity at the plane. For (100, 0, -200) on a flat floor dot is -200, so 400
    // times the normal is added and (100, 0, 200) results.
    const float dot = DotProduct(velocity, trace->plane.normal);
    VectorMA(velocity, -2 * dot, trace->plane.normal, ent->s.pos.trDelta);

    // A normal above 0.2 counts as floor, which takes in slopes of up to about 78 degrees.
    const kboolean floor = trace->plane.normal[2] > 0.2f ? ktrue : kfalse;
    if (floor)
        ent->s.groundEntityNum = trace->entityNum;
    const int ground = ent->s.groundEntityNum;
    // The range test keeps the -1 that G_PlacedExplosiveGround stores from being used as an index.
    if (ground != -1 && ground != ENTITYNUM_WORLD && ground >= 0 && ground < MAX_GENTITIES)
    {
        // A moving ground entity passes on 85 percent of its velocity: a platform at 100 units per
        // second adds 85.
        const float* carried = g_entities[ground].instantVelocity;
        for (int i = 0; i < 3; i++)
            ent->s.pos.trDelta[i] = (float)(E(ent->s.pos.trDelta[i]) + E(0.85f) * E(carried[i]));
    }

    if (ent->s.eFlags & EF_BOUNCE_HALF)
    {
        // Both flags together keep a quarter of the speed, EF_BOUNCE_HALF alone keeps half. With
        // EF_BOUNCE alone this block is skipped and nothing is damped or brought to rest.
        float scale = (ent->s.eFlags & EF_BOUNCE) ? 0.25f : 0.5f;
        // Applies to a wall struck in flight as well, because free flight has set the ground to
        // ENTITYNUM_NONE.
        if (ground != ENTITYNUM_WORLD)
            scale *= 0.5f;
        VectorScale(ent->s.pos.trDelta, scale, ent->s.pos.trDelta);
        // The squared length is compared with 40 squared. A speed of 60 halved to 30 gives 900 and
        // comes to rest; 100 halved to 50 gives 2500 and flies on.
        if (floor && VectorLengthSquared(ent->s.pos.trDelta) < 1600)
        {
            if (weapon == PW_DYNAMITE || weapon == PW_LANDMINE || weapon == PW_SATCHEL ||
                weapon == PW_TRIPMINE || weapon == PW_SMOKE_GRENADE)
                ent->r.ownerNum = ENTITYNUM_WORLD; // the thrower may touch it now
            // Rest takes the exact trace end and returns before the code below can start a new
            // path.
            G_SetOrigin(ent, trace->endpos);
            ent->s.time = level.time;
            // Shortens the fuse at rest: 4000 ms left become 750.
            if (weapon == PW_GPG40 || weapon == PW_M7)
                ent->nextthink -= 3250;
            if (weapon == PW_DYNAMITE)
            {
                VectorSet(ent->r.mins, -16, -16, 0);
                VectorSet(ent->r.maxs, 16, 16, 20);
            }
            return;
        }
    }

    for (int i = 0; i < 3; i++)
        ent->s.pos.trDelta[i] = (float)G_TruncInt(E(ent->s.pos.trDelta[i]));
    // One unit along the normal lifts the start of the next trace off the surface. G_RunMissile
    // has already put currentOrigin at the trace end, and trBase is taken from the lifted point,
    // so this must come first.
    VectorAdd(ent->r.currentOrigin, trace->plane.normal, ent->r.currentOrigin);
    for (int i = 0; i < 3; i++)
        ent->s.pos.trBase[i] = (float)G_TruncInt(E(ent->r.currentOrigin[i]));
    // The new path starts at the end of the frame, not at the interpolated contact time.
    ent->s.pos.trTime = level.time;
}

// ---- impact ----

static void G_MissileBounceWithEvent(gentity_t* ent, trace_t* trace)
{
    const kboolean bounces = (ent->s.eFlags & (EF_BOUNCE | EF_BOUNCE_HALF)) ? ktrue : kfalse;
    G_BounceMissile(ent, trace);
    // G_BounceMissile may have detonated a rifle grenade, which leaves it as ET_GENERAL with an
    // explosion event; the type test keeps the bounce sound off it. A missing classname counts as
    // different from "WP".
    if (bounces && ent->inuse && ent->s.eType != ET_GENERAL &&
        (!ent->classname || strcmp(ent->classname, "WP")))
        G_AddEvent(ent, EV_GRENADE_BOUNCE, BG_FootstepForSurface(trace->surfaceFlags));
}

static void G_MissileStrike(gentity_t* ent, trace_t* trace, gentity_t* victim)
{
    vec3_t velocity;
    BG_EvaluateTrajectoryDelta(&ent->s.pos, level.time, velocity);
    // A projectile without speed still needs a direction for the damage, so it gets a small upward
    // one.
    if (VectorLength(velocity) == 0)
        velocity[2] = 1;
    G_Damage(victim, ent, G_MissileAttacker(ent), velocity, trace->endpos, ent->damage, 0,
             ent->methodOfDeath);
}

void G_MissileImpact(gentity_t* ent, trace_t* trace, int impactDamage)
{
    gentity_t* other = &g_entities[trace->entityNum];
    if (other->classname && !strcmp(other->classname, "func_explosive"))
    {
        // a brush already blowing up lets the projectile through
        if (!other->takedamage && other->think == BecomeExplosion)
            return;
        // A weak brush is broken without stopping the projectile. With impactDamage 20 and health
        // 15 the brush takes 20, and if its health is then below 1 the return leaves the
        // trajectory untouched. At health 50 the hit goes on to the ordinary rules below.
        if (other->takedamage && other->health <= impactDamage)
        {
            vec3_t velocity;
            BG_EvaluateTrajectoryDelta(&ent->s.pos, level.time, velocity);
            G_Damage(other, ent, G_MissileAttacker(ent), velocity, trace->endpos, impactDamage, 0,
                     ent->methodOfDeath);
            if (other->health < 1)
                return;
        }
    }

    if (!other->takedamage)
    {
        // The bounce flags decide before dmgparent is looked at, so a bouncing projectile does not
        // pass damage to the parent of an entity that takes none itself.
        if (ent->s.eFlags & (EF_BOUNCE | EF_BOUNCE_HALF))
        {
            G_MissileBounceWithEvent(ent, trace);
            return;
        }
        if (other->dmgparent)
        {
            // Nothing to deal means a plain bounce; otherwise the parent takes the hit and the
            // projectile goes on to burst below.
            if (!ent->damage)
            {
                G_BounceMissile(ent, trace);
                return;
            }
            G_MissileStrike(ent, trace, other->dmgparent);
        }
    }
    else if (!ent->damage)
    {
        // A projectile without damage bounces even off something that can be hurt; with no bounce
        // flag set it does so without a sound event.
        G_MissileBounceWithEvent(ent, trace);
        return;
    }
    else
    {
        G_MissileStrike(ent, trace, other->dmgparent ? other->dmgparent : other);
    }

    gentity_t* tent;
    // Only a client that can take damage gets the hit event. Whatever else is struck gets the miss
    // event, whose direction comes from BG_GetMarkDir instead of the bare surface normal.
    if (other->takedamage && other->client)
    {
        tent = G_TempEntity(trace->endpos, EV_MISSILE_HIT);
        tent->s.eventParm = DirToByte(trace->plane.normal);
        tent->s.otherEntityNum = other->s.number;
    }
    else
    {
        vec3_t velocity, dir;
        BG_EvaluateTrajectoryDelta(&ent->s.pos, level.time, velocity);
        BG_GetMarkDir(velocity, trace->plane.normal, dir);
        tent = G_TempEntity(trace->endpos, EV_MISSILE_MISS);
        tent->s.eventParm = DirToByte(dir);
        tent->s.otherEntityNum = 0;
    }
    tent->s.weapon = ent->s.weapon;
    tent->s.clientNum = ent->r.ownerNum;
    if (ent->s.weapon == PW_MORTAR)
    {
        // legsAnim is 1 once G_MortarWarning has announced this shell, and the impact event passes
        // that on.
        tent->s.legsAnim = ent->s.legsAnim;
        tent->r.svFlags |= SVF_BROADCAST;
    }

    // The entity struck directly is handed along here, while G_ExplodeMissile passes null because
    // it has no victim of its own.
    if (ent->splashDamage)
        G_RadiusDamage(trace->endpos, ent, G_MissileAttacker(ent), (float)ent->splashDamage,
                       (float)ent->splashRadius, other, ent->splashMethodOfDeath);
    // After this the caller may only ask whether the entity is still in use, which is why
    // G_RunMissile saves what it needs beforehand.
    G_FreeEntity(ent);
}

// ---- explosion ----

static void G_DynamiteCompletesObjectives(gentity_t* ent)
{
    vec3_t mins, maxs;
    for (int i = 0; i < 3; i++)
    {
        mins[i] = ent->r.currentOrigin[i] - 64;
        maxs[i] = ent->r.currentOrigin[i] + 64;
    }
    int list[MAX_GENTITIES];
    const int count = trap_EntitiesInBox(mins, maxs, list, MAX_GENTITIES);
    for (int e = 0; e < count; e++)
    {
        gentity_t* trigger = &g_entities[list[e]];
        // Needs an objective trigger with a target name and at least one of the two team bits in
        // spawnflags.
        if (trigger->s.eType != ET_OID_TRIGGER || !trigger->target || !(trigger->spawnflags & 3))
            continue;
        gentity_t* target = trigger->target_ent;
        // A resolved target must be an explosive with a positive weapon class. A target that was
        // not resolved does not stop the trigger.
        if (target &&
            (target->s.eType != ET_EXPLOSIVE || target->constructibleStats.weaponclass <= 0))
            continue;
        // Bit 1 means the objective belongs to the axis; with both bits set the axis wins.
        // Dynamite of the owning team is passed over by the next test.
        const int objectiveTeam = (trigger->spawnflags & 1) ? TEAM_AXIS : TEAM_ALLIES;
        if (objectiveTeam == ent->s.teamNum)
            continue;
        if (target && ent->parent &&
            G_GetWeaponClassForMOD(MOD_DYNAMITE) >= target->constructibleStats.weaponclass)
            G_AddKillSkillPointsForDestruction(ent->parent, MOD_DYNAMITE,
                                               &target->constructibleStats);
        level.vkrExitRulesNotBefore = level.time + 1000;
        G_UseTargets(trigger, ent);
        // The trigger is used first and freed by its own think 100 ms later, so it still exists
        // while its targets run.
        trigger->think = G_FreeEntity;
        trigger->nextthink = level.time + 100;
    }
}

static void G_LandmineLeavesCommandMap(gentity_t* ent)
{
    // A mine can be listed for either team, so both lists are searched by its entity number.
    for (int team = 0; team < 2; team++)
    {
        mapEntityData_Team_t* list = G_TeamMapDataList(team);
        if (!list)
            continue;
        mapEntityData_t* entry = G_FindMapEntityData(list, ent->s.number);
        if (entry)
            G_FreeMapEntityData(list, entry);
    }
}

// Asked only by G_ExplodeMissile. Weapons outside the list, such as the mortar, still shake when
// an impact ends them, through the last line of G_RunMissile.
static kboolean G_ExplosionShakes(int weapon)
{
    switch (weapon)
    {
    case PW_GRENADE:
    case PW_DYNAMITE:
    case PW_MAPMORTAR:
    case PW_SMOKE_MARKER:
    case PW_LANDMINE:
    case PW_SATCHEL:
    case PW_TRIPMINE:
    case PW_ARTY:
    case PW_ROCKET:
        return ktrue;
    default:
        return kfalse;
    }
}

void G_ExplodeMissile(gentity_t* ent)
{
    // Gives back the airstrike slot that an active marker holds: index 0 for the axis, 1 for the
    // other team.
    if (ent->s.weapon == PW_SMOKE_MARKER && ent->active)
        level.numActiveAirstrikes[ent->s.teamNum == TEAM_AXIS ? 0 : 1]--;

    // Remembered because the type is overwritten at once. A second call on an exploded projectile
    // finds ET_GENERAL here and deals no second blast.
    const int wasType = ent->s.eType;
    ent->s.eType = ET_GENERAL;
    // The smoke grenade keeps its trajectory and may go on moving while it smokes; the others are
    // pinned to whole coordinates.
    if (ent->s.weapon != PW_SMOKE_GRENADE)
    {
        vec3_t origin;
        BG_EvaluateTrajectory(&ent->s.pos, level.time, origin, kfalse, ent->s.effect2Time);
        for (int i = 0; i < 3; i++)
            origin[i] = (float)G_TruncInt(E(origin[i]));
        G_SetOrigin(ent, origin);
    }

    // Here accuracy selects the effect: 1 small, 2 large, 3 none at all. The value 3 also returns
    // before the blast, the objectives and the shake.
    if (ent->accuracy == 3)
    {
        ent->freeAfterEvent = ktrue;
        trap_LinkEntity(ent);
        return;
    }
    const vec3_t upward = {0, 0, 1};
    if (ent->accuracy == 1)
        G_AddEvent(ent, EV_MISSILE_MISS_SMALL, DirToByte(upward));
    else if (ent->accuracy == 2)
        G_AddEvent(ent, EV_MISSILE_MISS_LARGE, DirToByte(upward));
    else
    {
        G_AddEvent(ent, EV_MISSILE_MISS, DirToByte(upward));
        ent->s.clientNum = ent->r.ownerNum;
    }

    if (ent->s.weapon == PW_SMOKE_GRENADE)
    {
        // Becomes a missile again, so it stays in the world and is freed by its think after 40
        // seconds rather than after the event.
        ent->s.eType = ET_MISSILE;
        ent->think = G_FreeEntity;
        ent->nextthink = G_WrapTime(level.time, 40000);
        ent->s.otherEntityNum = 17;
        ent->s.time = level.time;
    }
    else
    {
        ent->freeAfterEvent = ktrue;
    }
    // Also brings back a projectile that G_RunMissile unlinked at the sky and whose fuse ran out
    // there.
    trap_LinkEntity(ent);

    if (wasType != ET_MISSILE && wasType != ET_BOMB)
        return;

    vec3_t origin;
    VectorCopy(ent->r.currentOrigin, origin);
    if (ent->s.weapon == PW_DYNAMITE)
    {
        ent->free = nullptr;
        G_DynamiteCompletesObjectives(ent);
        // Raises only the centre of the blast by 4 units; the shake below still uses
        // currentOrigin.
        origin[2] += 4;
    }
    if (ent->s.weapon == PW_LANDMINE)
        G_LandmineLeavesCommandMap(ent);

    if (ent->splashDamage)
    {
        gentity_t* attacker = G_MissileAttacker(ent);
        // Satchels, and dynamite with bit 1 in ndpro_misc_1, run the same blast in two passes that
        // differ in the last argument. Players and bodies are ignored by traces during the second
        // pass alone, and the reset must follow or later traces would skip them too.
        const kboolean layered = (ent->s.weapon == PW_SATCHEL ||
                                  (ent->s.weapon == PW_DYNAMITE && (ent->ndpro_misc_1 & 1)))
                                     ? ktrue
                                     : kfalse;
        if (layered)
        {
            ndpro_RadiusDamage(origin, ent, attacker, (float)ent->splashDamage,
                               (float)ent->splashRadius, nullptr, ent->splashMethodOfDeath, ktrue);
            G_TempTraceIgnorePlayersAndBodies();
            ndpro_RadiusDamage(origin, ent, attacker, (float)ent->splashDamage,
                               (float)ent->splashRadius, nullptr, ent->splashMethodOfDeath, kfalse);
            G_ResetTempTraceIgnoreEnts();
        }
        else
        {
            G_RadiusDamage(origin, ent, attacker, (float)ent->splashDamage,
                           (float)ent->splashRadius, nullptr, ent->splashMethodOfDeath);
        }
    }
    if (G_ExplosionShakes(ent->s.weapon))
        G_MissileShake(ent->r.currentOrigin, ent->splashDamage);
}

// ---- one frame ----

static void G_PlacedExplosiveGround(gentity_t* ent)
{
    vec3_t below;
    VectorCopy(ent->r.currentOrigin, below);
    below[2] -= 4;
    trace_t tr;
    trap_Trace(&tr, ent->r.currentOrigin, ent->r.mins, ent->r.maxs, below, ent->s.number,
               MISSILE_CLIPMASK);
    // Nothing within 4 units below is stored as -1, which the next test reads as lost support.
    if (tr.fraction == 1.0f)
        ent->s.groundEntityNum = -1;
    // Starts the fall at the current time. A charge already under gravity is left alone, since
    // resetting trTime each frame would restart its fall over and over.
    if ((tr.fraction == 1.0f || ent->s.groundEntityNum == -1) && ent->s.pos.trType != TR_GRAVITY)
    {
        ent->s.pos.trType = TR_GRAVITY;
        ent->s.pos.trTime = level.time;
    }
}

// false when the projectile is done for this frame (freed, or waiting above the sky)
static kboolean G_MissileSky(gentity_t* ent, vec3_t origin)
{
    // A nonzero count means the projectile is above the sky. count2 is 0 at first, 1 once it is on
    // the way down and 2 after the mortar warning.
    if (ent->count)
    {
        const kboolean outside = G_OutsideMapArea(ent->r.currentOrigin);
        if (outside || ent->r.currentOrigin[2] < (float)BG_GetTracemapGroundFloor())
        {
            gentity_t* tent = G_MissileEvent(ent->r.currentOrigin, EV_MORTAR_MISS, ent);
            // Tells a shell that left the map sideways (1) from one that fell below the ground
            // floor (0).
            tent->s.density = outside ? 1 : 0;
            G_FreeEntity(ent);
            return kfalse;
        }
        const float sky = BG_GetSkyHeightAtPoint(origin);
        // Tested before the height comparison because TRACEMAP_NO_SKY is a marker and not a
        // height. The projectile moves on untraced and its think still runs.
        if (sky == TRACEMAP_NO_SKY)
        {
            VectorCopy(origin, ent->r.currentOrigin);
            G_RunThink(ent);
            return kfalse;
        }
        if (sky <= origin[2])
        {
            G_RunThink(ent);
            return kfalse;
        }
        // Back under the sky: with the sky at 2000, a height of 2100 keeps waiting and 1950 comes
        // through. The stored position jumps to the new point, otherwise this frame's trace would
        // start where the projectile went out of sight.
        VectorCopy(origin, ent->r.currentOrigin);
        ent->count = 0;
        ent->count2 = 1;
        return ktrue;
    }
    if (ent->count2 == 0)
    {
        vec3_t velocity;
        BG_EvaluateTrajectoryDelta(&ent->s.pos, level.time, velocity);
        // Counts as descending only where sky and ground lie more than 512 apart: 1500 over 800
        // qualifies, 1200 over 800 does not.
        if (BG_GetSkyHeightAtPoint(origin) - BG_GetGroundHeightAtPoint(origin) > 512 &&
            velocity[2] < 0)
            ent->count2 = 1;
    }
    return ktrue;
}

static void G_MortarWarning(gentity_t* ent, const vec3_t origin)
{
    vec3_t velocity;
    BG_EvaluateTrajectoryDelta(&ent->s.pos, level.time, velocity);
    if (velocity[2] >= 0 || origin[2] - BG_GetGroundHeightAtPoint(origin) >= 512)
        return;
    vec3_t far;
    // Extends the last step eightfold: a step of (20, 0, -50) looks ahead by (160, 0, -400). In
    // the frame of return from the sky the step is zero and far equals origin.
    for (int i = 0; i < 3; i++)
        far[i] = origin[i] + 8 * (origin[i] - ent->r.currentOrigin[i]);
    trace_t tr;
    trap_Trace(&tr, origin, ent->r.mins, ent->r.maxs, far, ent->r.ownerNum, ent->clipmask);
    // With nothing ahead count2 stays 1, so the next frame tries again. After a warning it becomes
    // 2 and the call is not repeated.
    if (tr.fraction >= 1.0f)
        return;
    far[2] = BG_GetGroundHeightAtPoint(far);
    G_MissileEvent(far, EV_MORTAR_IMPACT, ent);
    ent->count2 = 2;
    ent->s.legsAnim = 1;
}

void G_RunMissile(gentity_t* ent)
{
    const int weapon = ent->s.weapon;
    // Must precede the evaluation below, because it can turn a resting charge into a falling one.
    if (G_MissileIsPlaced(weapon))
        G_PlacedExplosiveGround(ent);

    vec3_t origin;
    BG_EvaluateTrajectory(&ent->s.pos, level.time, origin, kfalse, ent->s.effect2Time);

    if ((ent->clipmask & CONTENTS_BODY_BIT) && G_MissileDropsBodyClip(weapon) &&
        VectorCompare(ent->s.pos.trDelta, vec3_origin))
        ent->clipmask &= ~CONTENTS_BODY_BIT;

    const kboolean skyTracked =
        (level.tracemapLoaded && G_MissileTracksSky(weapon)) ? ktrue : kfalse;
    if (skyTracked && !G_MissileSky(ent, origin))
        return;

    trace_t clipTrace, tr;
    trap_Trace(&clipTrace, ent->r.currentOrigin, ent->r.mins, ent->r.maxs, origin, ent->r.ownerNum,
               CONTENTS_MISSILECLIP_);
    trap_Trace(&tr, ent->r.currentOrigin, ent->r.mins, ent->r.maxs, origin, ent->r.ownerNum,
               ent->clipmask);
    // The clip brush wins if it is hit no later than the ordinary trace: 0.3 against 0.8 takes the
    // clip result. Clearing the no-impact bit makes the projectile collide there instead of being
    // removed further down.
    if (!tr.startsolid && !tr.allsolid && clipTrace.fraction < 1.0f &&
        clipTrace.fraction <= tr.fraction && (clipTrace.surfaceFlags >> 24) == 20)
    {
        tr = clipTrace;
        tr.surfaceFlags &= ~SURF_NOIMPACT_BIT;
    }

    // Has to run before currentOrigin is overwritten, as the warning derives its direction from
    // the difference between the two positions.
    if (skyTracked && weapon == PW_MORTAR && ent->count2 == 1)
        G_MortarWarning(ent, origin);

    VectorCopy(tr.endpos, ent->r.currentOrigin);
    // A start inside something solid is treated as a hit at the very beginning, so it cannot pass
    // for free flight below.
    if (tr.startsolid)
        tr.fraction = 0;
    trap_LinkEntity(ent);

    if (tr.fraction == 1.0f)
    {
        // A moving projectile forgets its ground; one at rest keeps the entity it lies on.
        if (!VectorCompare(ent->s.pos.trDelta, vec3_origin))
            ent->s.groundEntityNum = ENTITYNUM_NONE;
        G_RunThink(ent);
        return;
    }

    // Checked before the no-impact test, which would free a projectile on a surface that carries
    // both flags. Unlinked, it still thinks, so a fuse can end above the sky.
    if (level.tracemapLoaded && G_MissileHidesInSky(weapon) && (tr.surfaceFlags & SURF_SKY_BIT))
    {
        ent->count = 1;
        trap_UnlinkEntity(ent);
        G_RunThink(ent);
        return;
    }

    if (tr.surfaceFlags & SURF_NOIMPACT_BIT)
    {
        // The client's pointer has to go before the entity does, or it would refer to a freed
        // slot.
        if (ent->parent && ent->parent->client && ent->parent->client->hook == ent)
            ent->parent->client->hook = nullptr;
        G_FreeEntity(ent);
        return;
    }

    // Both values are read now because the impact may free the entity.
    const int splashDamage = ent->splashDamage;
    const int type = ent->s.eType;
    // Mortar shells and rockets count 999 against a breakable brush, the others 20.
    if (!(G_MissileIsPlaced(weapon) && ent->s.pos.trType == TR_STATIONARY))
        G_MissileImpact(ent, &tr, (weapon == PW_MORTAR || weapon == PW_ROCKET) ? 999 : 20);

    // Same type and still in use means it bounced, rested or passed through. Otherwise it burst,
    // and the shake uses the strength saved above.
    if (ent->inuse && ent->s.eType == type)
    {
        G_RunThink(ent);
        return;
    }
    G_MissileShake(tr.endpos, splashDamage);
}

// ---- prediction for the bots ----

void G_PredictBounceMissile(gentity_t* ent, trajectory_t* pos, trace_t* trace, int time)
{
    // Changes only the trajectory passed in and reads just the flags and effect2Time of the
    // entity. Unlike G_BounceMissile it leaves out the ground's velocity and the extra halving off
    // the world.
    vec3_t velocity, origin;
    BG_EvaluateTrajectoryDelta(pos, time, velocity);
    const float dot = DotProduct(velocity, trace->plane.normal);
    VectorMA(velocity, -2 * dot, trace->plane.normal, pos->trDelta);
    if (ent->s.eFlags & EF_BOUNCE_HALF)
    {
        VectorScale(pos->trDelta, (ent->s.eFlags & EF_BOUNCE) ? 0.25f : 0.5f, pos->trDelta);
        if (trace->plane.normal[2] > 0.2f && VectorLengthSquared(pos->trDelta) < 1600)
        {
            VectorCopy(trace->endpos, pos->trBase);
            return;
        }
    }
    BG_EvaluateTrajectory(pos, time, origin, kfalse, ent->s.effect2Time);
    VectorAdd(origin, trace->plane.normal, pos->trBase);
    pos->trTime = time;
}

int G_PredictMissile(gentity_t* ent, int duration, vec3_t endPos, kboolean allowBounce)
{
    // The whole entity is copied and restored on each way out.
    gentity_t backup = *ent;
    const kboolean bounces =
        (allowBounce && (ent->s.eFlags & (EF_BOUNCE | EF_BOUNCE_HALF))) ? ktrue : kfalse;
    trajectory_t pos = ent->s.pos;
    vec3_t from, to;
    BG_EvaluateTrajectory(&pos, level.time, from, kfalse, ent->s.effect2Time);
    int time = level.time;
    // Steps of 100 ms while the step ends before the duration does: 1000 ms gives nine steps and
    // leaves time at 900 past the start.
    for (; time + 100 < level.time + duration; time += 100)
    {
        BG_EvaluateTrajectory(&pos, time + 100, to, kfalse, ent->s.effect2Time);
        trace_t tr;
        trap_Trace(&tr, from, ent->r.mins, ent->r.maxs, to, ent->r.ownerNum, ent->clipmask);
        // Returns 0 for no usable prediction and leaves endPos unwritten.
        if (tr.startsolid || (tr.surfaceFlags & SURF_NOIMPACT_BIT))
        {
            *ent = backup;
            return 0;
        }
        VectorCopy(tr.endpos, from);
        if (tr.fraction < 1.0f)
        {
            if (!bounces)
            {
                VectorCopy(tr.endpos, endPos);
                *ent = backup;
                // The start of the step is returned: a hit during the third step gives 200 ms past
                // the start.
                return time;
            }
            G_PredictBounceMissile(ent, &pos, &tr, time + G_TruncInt(E(tr.fraction) * E(100)));
            // Replaces the time set by the bounce, so the next step starts from the new base with
            // no time elapsed.
            pos.trTime = time + 100;
        }
    }
    VectorCopy(from, endPos);
    *ent = backup;
    return bounces ? ent->nextthink : time;
}

// ---- offered but not used by the game ----

void G_MissileDie(gentity_t* ent, gentity_t* inflictor, gentity_t* attacker, int damage, int mod)
{
    (void)attacker;
    (void)damage;
    (void)mod;
    if (inflictor == ent)
        return;
    // Further damage cannot restart the delay, and the explosion runs from the think 10 ms later
    // instead of inside the blast that caused it.
    ent->takedamage = kfalse;
    ent->think = G_ExplodeMissile;
    ent->nextthink = level.time + 10;
}

void G_RunBomb(gentity_t* ent)
{
    G_RunThink(ent);
}

// Only records lost support; unlike G_PlacedExplosiveGround it does not start a fall.
void Landmine_Check_Ground(gentity_t* self)
{
    vec3_t below;
    VectorCopy(self->r.currentOrigin, below);
    below[2] -= 4;
    trace_t tr;
    trap_Trace(&tr, self->r.currentOrigin, self->r.mins, self->r.maxs, below, self->s.number,
               MISSILE_CLIPMASK);
    if (tr.fraction == 1.0f)
        self->s.groundEntityNum = -1;
}

void M_think(gentity_t* ent)
{
    ent->count++;
    // health is the count at which it ends: with 10, nine thinks give smoke and the tenth
    // schedules the removal.
    if (ent->count == ent->health)
    {
        ent->think = G_FreeEntity;
        ent->nextthink = level.time + 100;
        return;
    }
    vec3_t point;
    VectorCopy(ent->r.currentOrigin, point);
    point[2] += 16;
    gentity_t* tent = G_TempEntity(point, EV_SMOKE);
    VectorCopy(point, tent->s.origin);
    tent->s.time = 3000;
    tent->s.time2 = 100;
    tent->s.density = 0;
    VectorSet(tent->s.angles2, ent->s.density == 1 ? 16.0f : 24.0f, 96, 50);
    ent->nextthink = level.time + 100;
}
