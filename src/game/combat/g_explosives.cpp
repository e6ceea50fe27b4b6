// Placed explosives after they come to rest: sinking unarmed mines, armed and
// triggered landmines and who may see them, tripmine beams, satchel charges
// and their detonator, dynamite at an objective, and the searches over an
// owner's or a team's explosives.
#include "g_projectiles.h"

#include <cmath>
#include <cstring>

#include "g_match.h"

// projectiles of one kind: entities from 64 up, in use, missiles with that means of death
static gentity_t* G_NextExplosive(gentity_t* from, int mod)
{
    // The search resumes from the slot after the given one, using its address and not its
    // contents. Callers may therefore free or explode the entity they were handed and still pass
    // it in to continue.
    int i = from ? (int)(from - g_entities) + 1 : MAX_CLIENTS;
    for (; i < level.num_entities; i++)
    {
        gentity_t* e = &g_entities[i];
        if (e->inuse && e->s.eType == ET_MISSILE && e->methodOfDeath == mod)
            return e;
    }
    return nullptr;
}

// ---- sinking and removal ----

void DynaSink(gentity_t* self)
{
    // With no clip mask and no contents the mine no longer collides with anything while it moves
    // down through the ground.
    self->clipmask = 0;
    self->r.contents = 0;
    // timestamp is the moment the sinking ends; until then the mine drops half a unit every 50 ms,
    // or 10 units a second.
    if (level.time > self->timestamp)
    {
        self->think = G_FreeEntity;
        self->nextthink = level.time + 100;
        return;
    }
    self->s.pos.trBase[2] -= 0.5f;
    self->nextthink = level.time + 50;
}

void DynaFree(gentity_t* self)
{
    // Cleared first so that the callback cannot run a second time for the same entity.
    self->free = nullptr;
    // A charge that still has G_ExplodeMissile pending was armed and is being removed before its
    // fuse ran out. One defused with the tool has G_FreeEntity as its think by then, so its
    // defusal is not announced again from here.
    if (self->think != G_ExplodeMissile)
        return;
    vec3_t origin;
    VectorCopy(self->r.currentOrigin, origin);
    origin[2] += 4;
    int list[MAX_GENTITIES];
    const int count = EntsThatRadiusCanDamage(origin, (float)self->splashRadius, list);
    for (int e = 0; e < count; e++)
    {
        gentity_t* hit = &g_entities[list[e]];
        // Spawnflag 32 selects the constructibles that want this event; those with spawnflag 2 are
        // left out, as in the tool's own searches.
        if (hit->s.eType == ET_CONSTRUCTIBLE && (hit->spawnflags & 32) && !(hit->spawnflags & 2))
            G_Script_ScriptEvent(hit, "defused", "");
    }
}

// ---- landmines ----

kboolean sEntWillTriggerMine(gentity_t* ent, gentity_t* mine)
{
    if (!ent->client || ent->s.eType != ET_PLAYER)
        return kfalse;
    kext_t squared = 0;
    for (int i = 0; i < 3; i++)
    {
        const kext_t d = E(ent->r.currentOrigin[i]) - E(mine->r.currentOrigin[i]);
        squared += d * d;
    }
    const float height = ent->r.currentOrigin[2] - mine->r.currentOrigin[2];
    // A player sets off the mine within 64 units (64 squared is 4096) and less than 45 units above
    // or below it. At 60 units sideways and 20 up the sum is 3600 + 400 = 4000, which triggers;
    // straight overhead at 50 units the height test fails.
    return (squared <= 4096 && fabsf(height) < 45) ? ktrue : kfalse;
}

// The box is a coarse first pass: its corners lie farther off than 64 units, and an entity may
// touch it with its edge alone, so each candidate still goes through the exact distance test.
static kboolean G_SomeoneOnMine(gentity_t* mine)
{
    vec3_t mins, maxs;
    for (int i = 0; i < 3; i++)
    {
        mins[i] = mine->r.currentOrigin[i] - 64;
        maxs[i] = mine->r.currentOrigin[i] + 64;
    }
    int list[MAX_GENTITIES];
    const int count = trap_EntitiesInBox(mins, maxs, list, MAX_GENTITIES);
    for (int e = 0; e < count; e++)
        if (sEntWillTriggerMine(&g_entities[list[e]], mine))
            return ktrue;
    return kfalse;
}

void LandMineTrigger(gentity_t* self)
{
    self->r.contents = CONTENTS_CORPSE;
    trap_LinkEntity(self);
    self->s.time = level.time;
    // Adding 8 marks the mine as triggered and keeps the team readable: 1 becomes 9, and 9 % 4 is
    // 1 again. Being above 3, it drops out of the team's mine count and of the sweep, and it is no
    // longer hidden from the enemy.
    self->s.teamNum += 8;
    self->think = LandminePostThink;
    self->nextthink = level.time + 100;
}

void G_LandminePrime(gentity_t* self)
{
    self->think = G_LandmineThink;
    self->nextthink = level.time + 100;
}

void G_LandmineThink(gentity_t* self)
{
    // The next look is scheduled before the search, because LandMineTrigger replaces both think
    // and nextthink and its values must be the ones that stay.
    self->nextthink = level.time + 100;
    // density goes back to 0 once missionLevel is more than 200 ms old; after triggering,
    // LandminePostThink allows 5000 ms.
    if (level.time - self->missionLevel > 200)
        self->s.density = 0;
    if (G_SomeoneOnMine(self))
        LandMineTrigger(self);
}

void LandminePostThink(gentity_t* self)
{
    self->nextthink = level.time + 100;
    if (level.time - self->missionLevel > 5000)
        self->s.density = 0;
    // The mine waits as long as a player stands within reach and looks again every 100 ms. Once
    // nobody is left on it, the blast follows 300 ms later.
    if (G_SomeoneOnMine(self))
        return;
    LandMinePostTrigger(self);
}

void LandMinePostTrigger(gentity_t* self)
{
    self->think = G_ExplodeMissile;
    self->nextthink = level.time + 300;
}

// Returns 1 to let the client have the mine and 0 to withhold it. Numbers out of range and
// entities without a client are answered with 1, so nothing is hidden by accident.
int G_LandmineSnapshotCallback(int entityNum, int clientNum)
{
    if (entityNum < 0 || entityNum >= MAX_GENTITIES || clientNum < 0 || clientNum >= MAX_CLIENTS)
        return 1;
    gentity_t* mine = &g_entities[entityNum];
    gclient_t* viewer = g_entities[clientNum].client;
    if (!viewer)
        return 1;
    if (viewer->sess.skill[SK_BATTLE_SENSE] > 3)
        return 1;
    // Hiding applies to armed mines that have not been triggered, numbered 1 or 2. Unarmed ones
    // (5, 6) and triggered ones (9, 10) are shown to both sides.
    if ((mine->s.teamNum != TEAM_AXIS && mine->s.teamNum != TEAM_ALLIES) || mine->s.modelindex2)
        return 1;
    if (mine->s.teamNum % 4 == viewer->sess.sessionTeam)
        return 1;
    // Player type 4 sees enemy mines while zooming, provided he owns binoculars.
    if (viewer->sess.playerType == 4 && (viewer->ps.eFlags & EFL_ZOOMING) &&
        (viewer->ps.stats[STAT_KEYS] & (1 << INV_BINOCS_BIT)))
        return 1;
    return 0;
}

// Counts armed mines, numbered below 4; Tool_Landmine compares the result with its limit of ten. A
// mine that is unarmed or already triggered takes up no place.
int G_CountTeamLandmines(team_t team)
{
    int count = 0;
    for (gentity_t* e = G_NextExplosive(nullptr, MOD_LANDMINE); e;
         e = G_NextExplosive(e, MOD_LANDMINE))
        if (e->s.teamNum < 4 && e->s.teamNum % 4 == (int)team)
            count++;
    return count;
}

kboolean G_SweepForLandmines(vec3_t origin, float radius, int team)
{
    // Squared distances are compared with the squared radius, which saves a square root for each
    // mine.
    const kext_t limit = E(radius * radius);
    for (gentity_t* e = G_NextExplosive(nullptr, MOD_LANDMINE); e;
         e = G_NextExplosive(e, MOD_LANDMINE))
    {
        // Leaves out unarmed and triggered mines as well as the team's own, so the answer is about
        // armed enemy mines.
        if (e->s.teamNum > 3 || e->s.teamNum % 4 == team)
            continue;
        kext_t squared = 0;
        for (int i = 0; i < 3; i++)
        {
            const kext_t d = E(e->r.currentOrigin[i]) - E(origin[i]);
            squared += d * d;
        }
        if (squared <= limit)
            return ktrue;
    }
    return kfalse;
}

// ---- tripmines ----

void G_TripMinePrime(gentity_t* ent)
{
    ent->think = G_TripMineThink;
    ent->nextthink = level.time + 500;
}

void G_TripMineThink(gentity_t* ent)
{
    ent->nextthink = level.time + 100;
    vec3_t start, end;
    for (int i = 0; i < 3; i++)
    {
        // origin2 serves as the beam's direction. The beam starts 2 units out from the mine and
        // runs 2048 units further.
        start[i] = (float)(E(ent->r.currentOrigin[i]) + E(2) * E(ent->s.origin2[i]));
        end[i] = (float)(E(start[i]) + E(2048) * E(ent->s.origin2[i]));
    }
    trace_t tr;
    trap_Trace(&tr, start, nullptr, nullptr, end, ent->s.number, MISSILE_CLIPMASK);
    if (tr.fraction >= 1.0f || tr.entityNum > ENTITYNUM_WORLD)
        return;
    const char* name = g_entities[tr.entityNum].classname;
    // Just the think function changes. The nextthink set at the top stays, so the mine goes off
    // 100 ms after a player crossed the beam.
    if (name && !K_stricmp(name, "player"))
        ent->think = G_ExplodeMissile;
}

// ---- satchel charges ----

kboolean G_ExplodeSatchels(gentity_t* ent)
{
    kboolean blown = kfalse;
    for (gentity_t* e = G_NextExplosive(nullptr, MOD_SATCHEL); e;
         e = G_NextExplosive(e, MOD_SATCHEL))
    {
        if (e->parent != ent)
            continue;
        kext_t squared = 0;
        for (int i = 0; i < 3; i++)
        {
            const kext_t d = E(e->r.currentOrigin[i]) - E(ent->r.currentOrigin[i]);
            squared += d * d;
        }
        // The limit is 2000 units, squared. Satchels farther from their owner are left in place
        // and can still be set off later; the result tells whether at least one went off.
        if (squared > 4000000)
            continue;
        G_ExplodeMissile(e);
        blown = ktrue;
    }
    return blown;
}

// With several satchels out, the one in the lowest entity slot is returned; null means the player
// has none.
gentity_t* G_FindSatchel(gentity_t* ent)
{
    for (gentity_t* e = G_NextExplosive(nullptr, MOD_SATCHEL); e;
         e = G_NextExplosive(e, MOD_SATCHEL))
        if (e->parent == ent)
            return e;
    return nullptr;
}

void G_FreeSatchel(gentity_t* ent)
{
    ent->free = nullptr;
    // An entity that is no longer a missile leaves the owner's weapons as they are.
    if (ent->s.eType != ET_MISSILE)
        return;
    if (ent->s.clientNum < 0 || ent->s.clientNum >= MAX_CLIENTS)
        return;
    gentity_t* owner = &g_entities[ent->s.clientNum];
    gclient_t* client = owner->client;
    // The slot's player may have left or changed class since the satchel was thrown, so the
    // weapons are handed back just to a connected player of type 4.
    if (!client || client->pers.connected != CON_CONNECTED || client->sess.playerType != 4)
        return;
    // The detonator is emptied and one satchel returned to the clip. If the detonator is in hand
    // at that moment, the client gets the event for running out of ammunition.
    client->ps.ammo[PW_SATCHEL_DET] = 0;
    client->ps.ammoclip[PW_SATCHEL_DET] = 0;
    client->ps.ammoclip[PW_SATCHEL] = 1;
    if (client->ps.weapon == PW_SATCHEL_DET)
        G_AddEvent(owner, EV_NOAMMO, 0);
}

// ---- an owner's explosives ----

static void G_RemoveOwnedExplosives(gentity_t* ent, int mod)
{
    for (gentity_t* e = G_NextExplosive(nullptr, mod); e; e = G_NextExplosive(e, mod))
    {
        if (e->parent != ent)
            continue;
        // The links to the owner are cut before the free, so nothing that runs during it finds him
        // through parent or ownerNum.
        e->parent = nullptr;
        e->r.ownerNum = ENTITYNUM_NONE;
        G_FreeEntity(e);
    }
}

void G_FadeItems(gentity_t* ent, int modType)
{
    G_RemoveOwnedExplosives(ent, modType);
}

// The player's mines are freed without a blast, in the same way as G_FadeItems does it for a given
// kind.
void G_ExplodeMines(gentity_t* ent)
{
    G_RemoveOwnedExplosives(ent, MOD_LANDMINE);
}

kboolean G_HasDroppedItem(gentity_t* ent, int modType)
{
    for (gentity_t* e = G_NextExplosive(nullptr, modType); e; e = G_NextExplosive(e, modType))
        if (e->parent == ent)
            return ktrue;
    return kfalse;
}

// ---- dynamite at an objective ----

static gentity_t* G_ObjectiveUnderPlacer(gentity_t* placer)
{
    vec3_t mins, maxs;
    // The box starts as a point on whole units and grows to 24 by 24 units, 20 high. For an origin
    // of (100, 50, 8) it spans (88, 38, 8) to (112, 62, 28).
    for (int i = 0; i < 3; i++)
        mins[i] = maxs[i] = (float)G_TruncInt(E(placer->r.currentOrigin[i]));
    mins[0] -= 12;
    mins[1] -= 12;
    maxs[0] += 12;
    maxs[1] += 12;
    maxs[2] += 20;
    int list[MAX_GENTITIES];
    const int count = trap_EntitiesInBox(mins, maxs, list, MAX_GENTITIES);
    for (int e = 0; e < count; e++)
    {
        gentity_t* hit = &g_entities[list[e]];
        if ((hit->r.contents & CONTENTS_TRIGGER) && hit->classname &&
            !strcmp(hit->classname, "trigger_objective_info") && (hit->spawnflags & 3))
            return hit;
    }
    return nullptr;
}

static void G_DynamiteScores(gentity_t* dynamite, gentity_t* trigger)
{
    gentity_t* target = trigger->target_ent;
    gentity_t* planter = dynamite->parent;
    // An objective without a score, or a charge without a parent, earns nothing.
    if (!target || !target->vkrObjectiveScore || !planter)
        return;
    if (g_gametype.integer == GT_KORV_LMS)
        AddKillScore(planter, target->vkrObjectiveScore);
    else
        AddScore(planter, target->vkrObjectiveScore);
    if (planter->client)
        G_LogPrintf("Dynamite_Plant: %d\n", planter->s.number);
}

void G_DynamiteAtObjective(gentity_t* dynamite, gentity_t* placer)
{
    gentity_t* trigger = G_ObjectiveUnderPlacer(placer);
    if (!trigger)
        return;
    // A placer without a client has team 0, which matches neither side, so the planting is not
    // treated as hostile and ends at the early return.
    const int team = placer->client ? placer->client->sess.sessionTeam : 0;
    const kboolean axisObjective = (trigger->spawnflags & 1) ? ktrue : kfalse;

    gentity_t* sound = G_TempEntity(placer->r.currentOrigin, EV_GLOBAL_TEAM_SOUND);
    sound->r.svFlags |= SVF_BROADCAST;
    // The sound is addressed to the objective's own team. An objective with both spawnflags counts
    // as team 1's here.
    sound->s.teamNum = axisObjective ? TEAM_AXIS : TEAM_ALLIES;

    const kboolean hostile = (((trigger->spawnflags & 1) && team == TEAM_ALLIES) ||
                              ((trigger->spawnflags & 2) && team == TEAM_AXIS))
                                 ? ktrue
                                 : kfalse;
    if (hostile)
        sound->s.eventParm =
            G_SoundIndex(team == TEAM_ALLIES ? "sound/multiplayer/allies/a-dynamite_planted.wav"
                                             : "sound/multiplayer/axis/g-dynamite_planted.wav");
    if (axisObjective ? team == TEAM_ALLIES : team == TEAM_AXIS)
        dynamite->accuracy = trigger->accuracy;
    // Beyond this point the charge threatens the enemy's objective; bomb state, bot event, popup
    // and scripts are skipped for a team's own one.
    if (!hostile)
        return;

    level.vkrBombPlanted = ktrue;
    Bot_Event_VKRObjectiveAction(placer->s.number, dynamite->s.number, 1, trigger->s.number);
    if (placer->client)
    {
        placer->client->ps.stats[STAT_XP] &= ~0x100;
        placer->client->vkrBombPossessionOrder = 0;
        // The carrier count drops together with the player's possession order, since planting uses
        // up the bomb he carried.
        level.vkrBombCarrierCount--;
    }
    gentity_t* popup = G_PopupMessage(PM_DYNAMITE);
    if (popup)
    {
        popup->s.effect2Time = 0;
        popup->s.teamNum = team;
        popup->s.effect3Time = trigger->s.teamNum;
    }
    G_Script_ScriptEvent(trigger, "dynamited", "");
    if (trigger->target_ent)
        G_Script_ScriptEvent(trigger->target_ent, "dynamited", "");
    // Matters for an objective with both spawnflags: its sound carries team 1, so a planter of
    // team 2 scores and one of team 1 does not.
    if (sound->s.teamNum != team)
        G_DynamiteScores(dynamite, trigger);
}
