// Bot map markers: sniper, attractor and landmine hints that stay game entities, markers
// and cover spots copied into server entities, cover chains and sequences.
#include <cstddef>
#include <cstring>

#include "g_bot_markers.h"
#include "g_clients.h"
#include "g_local.h"
#include "g_trigger.h"

// Settles map-placed bot hints and passes them on as hint entities or server entities. A spawn
// function usually drops its entity to the floor, then either keeps it with a hint type or copies
// it into a server entity and frees the original. Links by name wait for a think or setup
// callback, because the named entity may spawn later than the one that names it. Both kinds of
// entity go through DropOrigin, so they settle by the same rule.
#define MARKER_NO_DROP    1
// Tested against svFlags, while MARKER_NO_DROP has the same value but belongs to spawnflags.
#define MARKER_SERVERONLY 1 // server flag: never sent to clients
#define MARKER_DROP_MASK  0x2010001
#define MARKER_DROP_RISE  48

// the shared player box shrunk by one unit on every side
static void MarkerBox(vec3_t mins, vec3_t maxs)
{
    for (int i = 0; i < 3; i++)
    {
        mins[i] = playerMins[i] + 1;
        maxs[i] = playerMaxs[i] - 1;
    }
}

// drops origin to the floor below; false when it stays in solid more than 48 units up
static bool DropOrigin(vec3_t origin, float startHeight, int skip, trace_t* tr)
{
    // Tries heights 1, 6, 11 and so on up to 51 when it begins at startHeight: a failed try under
    // 48 adds 4, and the next pass adds 1 more. Origin is changed even on failure, so callers pass
    // a copy.
    vec3_t mins, maxs, end;
    MarkerBox(mins, maxs);
    for (;;)
    {
        origin[2] += 1;
        VectorCopy(origin, end);
        end[2] -= 4096;
        trap_Trace(tr, origin, mins, maxs, end, skip, MARKER_DROP_MASK);
        if (!tr->startsolid)
        {
            VectorCopy(tr->endpos, origin);
            return true;
        }
        if (!(origin[2] - startHeight < MARKER_DROP_RISE))
        {
            return false;
        }
        origin[2] += 4;
    }
}

void BotDropToFloor(gentity_t* ent)
{
    vec3_t origin;
    VectorCopy(ent->r.currentOrigin, origin);
    trace_t tr;
    if (!DropOrigin(origin, ent->s.origin[2], ent->s.number, &tr))
    {
        G_Printf("WARNING: %s (%s) in solid at %s\n", ent->classname,
                 ent->targetname ? ent->targetname : "", vtos(origin));
        return;
    }
    G_SetOrigin(ent, origin);
    // s.origin must follow the drop too: bot_landminespot_setup reads a target's position from
    // there.
    VectorCopy(origin, ent->s.origin);
}

void ServerEntityDropToFloor(g_serverEntity_t* ent)
{
    vec3_t origin;
    VectorCopy(ent->origin, origin);
    trace_t tr;
    if (!DropOrigin(origin, ent->origin[2], ENTITYNUM_NONE, &tr))
    {
        G_Printf("WARNING: %s (%s) in solid at %s\n", ent->classname ? ent->classname : "",
                 ent->name ? ent->name : "", vtos(origin));
        return;
    }
    VectorCopy(origin, ent->origin);
}

static void MarkerDrop(gentity_t* ent)
{
    if (!(ent->spawnflags & MARKER_NO_DROP))
    {
        BotDropToFloor(ent);
    }
}

// a marker that stays a game entity: server-side only, of the given hint type
static void MarkerHint(gentity_t* ent, int type)
{
    MarkerDrop(ent);
    ent->r.svFlags |= MARKER_SERVERONLY;
    ent->s.eType = type;
}

void SP_ai_marker(gentity_t* ent)
{
    // The drop comes first so that the copy is made from the settled entity, and the free comes
    // last because CreateServerEntity still needs ent.
    MarkerDrop(ent);
    CreateServerEntity(ent);
    G_FreeEntity(ent);
}

void SP_bot_sniper_spot(gentity_t* ent)
{
    MarkerHint(ent, ET_SNIPER_HINT);
}

void SP_bot_attractor(gentity_t* ent)
{
    MarkerHint(ent, ET_ATTRACTOR_HINT);
}

void bot_landminespot_setup(gentity_t* self)
{
    gentity_t* target = self->target ? G_FindByTargetname(nullptr, self->target) : nullptr;
    if (!target)
    {
        G_FreeEntity(self);
        return;
    }
    VectorCopy(target->s.origin, self->s.origin2);
}

void SP_bot_landminespot_spot(gentity_t* ent)
{
    if (!ent->target || !ent->target[0])
    {
        G_FreeEntity(ent);
        return;
    }
    MarkerHint(ent, ET_LANDMINESPOT_HINT);
    ent->think = bot_landminespot_setup;
    // Waits 100 ms so that a target spawned after this entity can be found by name.
    ent->nextthink = level.time + 100;
}

void SP_bot_landmine_area(gentity_t* ent)
{
    G_SpawnInt("count", "2", &ent->count);
    trap_SetBrushModel(ent, ent->model);
    // Cleared after trap_SetBrushModel, which sets contents itself; with 0 the brush marks a
    // volume without blocking anything.
    ent->r.contents = 0;
    ent->r.svFlags = MARKER_SERVERONLY;
    ent->s.eType = ET_LANDMINE_HINT;
    trap_LinkEntity(ent);
}

// ---- seek cover

void bot_seek_cover_spot_think(g_serverEntity_t* ent)
{
    if (ent->name && ent->name[0])
    {
        // The parent is the first spot with the same name and class. The search can return ent
        // itself, so the first of a group is its own parent.
        for (g_serverEntity_t* e =
                 FindServerEntity(nullptr, offsetof(g_serverEntity_t, name), ent->name);
             e; e = FindServerEntity(e, offsetof(g_serverEntity_t, name), ent->name))
        {
            if (e->classname && ent->classname && !strcmp(e->classname, ent->classname))
            {
                ent->parent = e;
                break;
            }
        }
    }
    if (!ent->target || !ent->target[0])
    {
        return;
    }
    // With matches A, B and C, target_ent becomes A, A's chain B and B's chain C. The links sit in
    // the targets, so spots aiming at one name share them.
    g_serverEntity_t* previous = nullptr;
    for (g_serverEntity_t* e =
             FindServerEntity(nullptr, offsetof(g_serverEntity_t, name), ent->target);
         e; e = FindServerEntity(e, offsetof(g_serverEntity_t, name), ent->target))
    {
        if (!e->classname || !ent->classname || strcmp(e->classname, ent->classname))
        {
            G_Error("bot_seek_cover_spot at %s is targetting a %s", vtos(ent->origin),
                    e->classname ? e->classname : "");
        }
        if (!previous)
        {
            ent->target_ent = e;
        }
        else
        {
            previous->chain = e;
        }
        previous = e;
    }
}

void SP_Seek_Cover_Spawn(gentity_t* ent, int team)
{
    MarkerDrop(ent);
    // aiTeam is set before CreateServerEntity so that the copy can take it over. A spot without a
    // targetname leaves no server entity behind.
    ent->aiTeam = team;
    if (ent->targetname && ent->targetname[0])
    {
        g_serverEntity_t* spot = CreateServerEntity(ent);
        spot->setup = bot_seek_cover_spot_think;
    }
    G_FreeEntity(ent);
}

void SP_bot_seek_cover_spot(gentity_t* ent)
{
    SP_Seek_Cover_Spawn(ent, TEAM_ALLIES);
}

void SP_bot_axis_seek_cover_spot(gentity_t* ent)
{
    SP_Seek_Cover_Spawn(ent, TEAM_AXIS);
}

void bot_seek_cover_sequence_init(gentity_t* ent)
{
    if (!ent->target || !ent->target[0])
    {
        return;
    }
    g_serverEntity_t* previous = nullptr;
    for (g_serverEntity_t* e =
             FindServerEntity(nullptr, offsetof(g_serverEntity_t, name), ent->target);
         e; e = FindServerEntity(e, offsetof(g_serverEntity_t, name), ent->target))
    {
        if (!previous)
        {
            ent->serverEntity = e;
        }
        else
        {
            previous->nextServerEntity = e;
        }
        // Ends the list at this spot for now; the next match, if there is one, overwrites the link
        // through previous.
        e->nextServerEntity = nullptr;
        previous = e;
    }
    if (!previous)
    {
        G_Error("bot_seek_cover_sequence has no matching spots (\"target\" = \"%s\"", ent->target);
    }
}

void bot_seek_cover_sequence_touch(gentity_t* self, gentity_t* other, trace_t* trace)
{
    (void)trace;
    // Until the init has found spots, a touch clears teamchain instead of pointing it at this
    // trigger.
    other->teamchain = self->serverEntity ? self : nullptr;
}

void SP_bot_seek_cover_sequence(gentity_t* ent)
{
    InitTrigger(ent);
    ent->touch = bot_seek_cover_sequence_touch;
    ent->think = bot_seek_cover_sequence_init;
    // The delay lets the target spots become server entities before the list is built.
    ent->nextthink = level.time + 500;
    trap_LinkEntity(ent);
}

void SP_bot_jump_source(gentity_t* ent)
{
    G_FreeEntity(ent);
}

void SP_bot_jump_dest(gentity_t* ent)
{
    G_FreeEntity(ent);
}

// ---- setups of server entities made from class data

void SP_AIMarker_Setup(g_serverEntity_t* ent)
{
    if (!(ent->spawnflags & MARKER_NO_DROP))
    {
        ServerEntityDropToFloor(ent);
    }
}

void SP_SeekCover_Setup(g_serverEntity_t* ent)
{
    SP_AIMarker_Setup(ent);
    bot_seek_cover_spot_think(ent);
}
