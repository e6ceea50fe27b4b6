// Command-map data: per-team lists of what a team knows (players, objectives,
// tanks, mines, markers, spotted enemies), refreshed twice a second and sent
// to clients as "entnfo"; the view frustum and visibility test of scouts.
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "g_combat.h"
#include "g_match.h"

// Two passes fill a pair of team lists, and the send functions turn them into text. The first pass
// records entities in use for the sides entitled to them; the second looks through the eyes of
// covert ops and field ops and adds what they can see. Entries live in a fixed pool per team,
// threaded either on a free chain or on a circular active list, so G_ResetTeamMapData has to run
// before the lists are used. The visibility test reads one shared frustum, which must have been
// set up for the same viewer just before. Ageing player entries are dropped while a message for
// their team is built.
#define MAX_MAP_ENTITY_DATA 1024
#define MAP_DATA_REFRESH    500
#define MAP_DATA_STALE      5000
#define MAP_DATA_MESSAGE    2048
#define VIS_MASK            0x6000081
#define CLASS_FIELDOPS      3
#define CLASS_COVERTOPS     4

// The numeric values go out in the message, so inserting or reordering entries changes what
// clients receive. ME_PLAYER is 0, which is also the type of a freshly cleared entry.
enum
{
    ME_PLAYER,
    ME_PLAYER_REVIVE,
    ME_PLAYER_DISGUISED,
    ME_CONSTRUCT,
    ME_DESTRUCT,
    ME_DESTRUCT_2,
    ME_LANDMINE,
    ME_TANK,
    ME_TANK_DEAD,
    ME_COMMANDMAP_MARKER,
};

struct mapEntityData_s
{
    // World units; the division by 128 happens only when the entry is written to a message.
    vec3_t org;
    int yaw;
    // Meaning depends on the type: the entity number for players and objectives, the side for
    // mines, modelindex2 for tanks, the parent's teamNum for markers.
    int data;
    unsigned char type;
    // Level time of the last write; the age measured from it decides when player entries expire.
    int startTime;
    // -1 for an entry the whole team shares, otherwise the number of the one client who may see
    // it.
    int singleClient;
    int status;
    int entNum;
    struct mapEntityData_s* next;
    // Null while the entry is on the free chain; G_FreeMapEntityData relies on this to detect an
    // entry that is not active.
    struct mapEntityData_s* prev;
};

struct mapEntityData_Team_s
{
    mapEntityData_t mapEntityData_Team[MAX_MAP_ENTITY_DATA];
    // Singly linked through next and ended by null, unlike the active list, which is a ring.
    mapEntityData_t* freeMapEntityData;
    // Sentinel of the ring, not a real entry: next is the newest entry, and a walk ends when it
    // returns here.
    mapEntityData_t activeMapEntityData;
};

// Index 0 belongs to Axis and 1 to Allies, which is why callers index with team - TEAM_AXIS.
static mapEntityData_Team_t mapEntityData[2];

typedef struct
{
    vec3_t normal;
    float dist;
} frustumPlane_t;

// Shared by every viewer and overwritten by each setup call, so a visibility test is valid only
// for the viewer and angle set last.
static frustumPlane_t frustum[4];

mapEntityData_Team_t* G_TeamMapDataList(int teamIndex)
{
    // An index other than 0 or 1 yields null, so callers must check the result.
    return teamIndex == 0 || teamIndex == 1 ? &mapEntityData[teamIndex] : nullptr;
}

// ---- lists ----

static void G_InitMapEntityData(mapEntityData_Team_t* teamList)
{
    // The clearing also leaves next of the last pool entry null, which ends the free chain; the
    // loop below stops one short for that reason.
    memset(teamList, 0, sizeof(*teamList));
    for (int i = 0; i < MAX_MAP_ENTITY_DATA - 1; i++)
        teamList->mapEntityData_Team[i].next = &teamList->mapEntityData_Team[i + 1];
    teamList->freeMapEntityData = &teamList->mapEntityData_Team[0];
    // An empty ring points at itself, so walks stop at once and linking or unlinking needs no null
    // checks.
    teamList->activeMapEntityData.next = &teamList->activeMapEntityData;
    teamList->activeMapEntityData.prev = &teamList->activeMapEntityData;
}

void G_ResetTeamMapData(void)
{
    // Every earlier entry pointer becomes invalid here. Without this call the zeroed heads hold
    // null links, and a walk would follow null instead of stopping at the head.
    G_InitMapEntityData(&mapEntityData[0]);
    G_InitMapEntityData(&mapEntityData[1]);
}

// the first free entry in front of the active list; null when the list is full
static mapEntityData_t* TryAllocMapEntityData(mapEntityData_Team_t* teamList)
{
    mapEntityData_t* e = teamList->freeMapEntityData;
    if (!e)
        return nullptr;
    // Must come before the memset, which wipes the link to the rest of the free chain.
    teamList->freeMapEntityData = e->next;
    memset(e, 0, sizeof(*e));
    // Zero would make the entry private to client 0, so the shared state has to be set explicitly.
    e->singleClient = -1;
    e->next = teamList->activeMapEntityData.next;
    e->prev = &teamList->activeMapEntityData;
    // The old first entry is reached through the head, so its back link must be set before the
    // head is moved to the new entry.
    teamList->activeMapEntityData.next->prev = e;
    teamList->activeMapEntityData.next = e;
    return e;
}

// Takes an entry like TryAllocMapEntityData but raises a game error when the pool is used up, so
// it suits only callers for whom a full list is fatal.
mapEntityData_t* G_AllocMapEntityData(mapEntityData_Team_t* teamList)
{
    mapEntityData_t* e = TryAllocMapEntityData(teamList);
    if (!e)
        G_Error("G_AllocMapEntityData: out of entities");
    return e;
}

// The entry must come from this same list, since it is pushed onto this list's free chain. Its
// next link is reused for that chain, so a loop that frees entries has to save next first.
void G_FreeMapEntityData(mapEntityData_Team_t* teamList, mapEntityData_t* mEnt)
{
    if (!mEnt->prev)
        G_Error("G_FreeMapEntityData: not active");
    mEnt->prev->next = mEnt->next;
    mEnt->next->prev = mEnt->prev;
    mEnt->prev = nullptr;
    mEnt->next = teamList->freeMapEntityData;
    teamList->freeMapEntityData = mEnt;
}

mapEntityData_t* G_FindMapEntityData(mapEntityData_Team_t* teamList, int entNum)
{
    // Private entries are skipped, so an entity with both kinds yields its shared one.
    for (mapEntityData_t* e = teamList->activeMapEntityData.next;
         e != &teamList->activeMapEntityData; e = e->next)
        if (e->singleClient < 0 && e->entNum == entNum)
            return e;
    return nullptr;
}

// Continues after start, or begins at the front when start is null. With clientNum -1 it matches
// private entries of any client; otherwise it matches shared entries as well as those of that
// client, so the caller must check which kind it got. A given start must still be active, because
// the walk follows its next link.
mapEntityData_t* G_FindMapEntityDataSingleClient(mapEntityData_Team_t* teamList,
                                                 mapEntityData_t* start, int entNum, int clientNum)
{
    mapEntityData_t* head = &teamList->activeMapEntityData;
    for (mapEntityData_t* e = start ? start->next : head->next; e != head; e = e->next)
    {
        if (e->entNum != entNum)
            continue;
        if (clientNum == -1 ? e->singleClient >= 0
                            : (e->singleClient < 0 || e->singleClient == clientNum))
            return e;
    }
    return nullptr;
}

// every entry of an entity in a list that passes the filter
static void FreeEntityEntries(mapEntityData_Team_t* list, int entNum, int type)
{
    mapEntityData_t* head = &list->activeMapEntityData;
    for (mapEntityData_t* e = head->next; e != head;)
    {
        // Saved now because freeing e redirects its next link into the free chain.
        mapEntityData_t* next = e->next;
        // A negative type removes everything about the entity. A real type removes only private
        // entries of that type, so a shared entry for the same player stays.
        if (e->entNum == entNum && (type < 0 || (e->type == type && e->singleClient >= 0)))
            G_FreeMapEntityData(list, e);
        e = next;
    }
}

void G_TeamMapDataPlayerDied(gentity_t* victim, gentity_t* inflictor, int meansOfDeath)
{
    if (!victim || !victim->client)
        return;
    // The inflictor without a client is the mine itself, so both teams lose its entry.
    if (meansOfDeath == MOD_LANDMINE && inflictor && !inflictor->client)
        for (mapEntityData_Team_t& list : mapEntityData)
            FreeEntityEntries(&list, inflictor->s.number, -1);
    // the enemies who saw through his disguise lose their markers of him at once
    const int enemies = victim->client->sess.sessionTeam == TEAM_AXIS ? 1 : 0;
    // Disguise marks are kept in the list of the side opposite the victim, hence an Axis victim is
    // looked up in list 1.
    FreeEntityEntries(&mapEntityData[enemies], victim->s.number, ME_PLAYER_DISGUISED);
}

// the whole-team entry of an entity, made when missing; null when the list is full,
// so players cannot end the level by filling it
static mapEntityData_t* TeamEntry(mapEntityData_Team_t* list, int entNum)
{
    // Reusing the entry keeps one shared entry per entity in each list, so repeated refreshes do
    // not eat up the pool. A new one already has singleClient -1 and is found by the next lookup.
    mapEntityData_t* e = G_FindMapEntityData(list, entNum);
    if (!e && (e = TryAllocMapEntityData(list)) != nullptr)
        e->entNum = entNum;
    return e;
}

static void WriteEntry(mapEntityData_Team_t* list, gentity_t* ent, const vec3_t org, int yaw,
                       int data, int type)
{
    // The type is overwritten along with the rest, so a player who falls turns from ME_PLAYER into
    // ME_PLAYER_REVIVE in the same entry. When the pool is full the update is silently dropped.
    mapEntityData_t* e = TeamEntry(list, ent->s.number);
    if (!e)
        return;
    VectorCopy(org, e->org);
    e->yaw = yaw;
    e->data = data;
    e->type = (unsigned char)type;
    e->startTime = level.time;
}

// ---- refresh of one entity ----

void G_UpdateTeamMapData_Player(gentity_t* ent, kboolean forceAllied, kboolean forceAxis)
{
    // With this flag set nothing is written, and an existing entry simply keeps its old time and
    // ages.
    if (!ent->client || (ent->client->ps.pm_flags & 0x4000))
        return;
    team_t team = ent->client->sess.sessionTeam;
    int type = ent->health < 1 ? ME_PLAYER_REVIVE : ME_PLAYER;
    int yaw = (int)ent->client->ps.viewangles[YAW];
    // The player's own side gets him without any flag; the force flags add the other side when one
    // of its scouts has seen him. The two tests are independent, so both lists may be written.
    if (team == TEAM_AXIS || forceAxis)
        WriteEntry(&mapEntityData[0], ent, ent->client->ps.origin, yaw, ent->s.number, type);
    if (team == TEAM_ALLIES || forceAllied)
        WriteEntry(&mapEntityData[1], ent, ent->client->ps.origin, yaw, ent->s.number, type);
}

// The state is packed into teamNum with the side: 4 to 7 means not armed, and the remainder by 4
// gives the side. So 1 and 9 are both armed mines of side 1, while 5 is an unarmed one of the same
// side.
static kboolean ArmedMine(const gentity_t* ent)
{
    return ent->s.teamNum < 4 || ent->s.teamNum > 7 ? ktrue : kfalse;
}

void G_UpdateTeamMapData_LandMine(gentity_t* ent, kboolean forceAllied, kboolean forceAxis)
{
    if (!ArmedMine(ent))
        return;
    // Strips the arming state, for example 9 % 4 = 1, which is Axis; this bare side is also what
    // the client gets as data.
    int team = ent->s.teamNum % 4;
    if (team == TEAM_AXIS || forceAxis)
        WriteEntry(&mapEntityData[0], ent, ent->r.currentOrigin, 0, team, ME_LANDMINE);
    if (team == TEAM_ALLIES || forceAllied)
        WriteEntry(&mapEntityData[1], ent, ent->r.currentOrigin, 0, team, ME_LANDMINE);
}

void G_UpdateTeamMapData_Construct(gentity_t* ent)
{
    // Here teamNum works as a pair of bits: 1 is Axis, 2 is Allies and 3 puts the objective in
    // both lists.
    int team = ent->s.teamNum;
    if (team == 1 || team == 3)
        WriteEntry(&mapEntityData[0], ent, ent->s.pos.trBase, 0, ent->s.number, ME_CONSTRUCT);
    if (team == 2 || team == 3)
        WriteEntry(&mapEntityData[1], ent, ent->s.pos.trBase, 0, ent->s.number, ME_CONSTRUCT);
}

void G_UpdateTeamMapData_Destruct(gentity_t* ent)
{
    int team = ent->s.teamNum;
    // The target is listed for the side opposite its teamNum, the one that has to destroy it.
    if (team == TEAM_AXIS)
        WriteEntry(&mapEntityData[1], ent, ent->s.pos.trBase, 0, ent->s.number, ME_DESTRUCT);
    else if (team == TEAM_ALLIES)
        WriteEntry(&mapEntityData[0], ent, ent->s.pos.trBase, 0, ent->s.number, ME_DESTRUCT);
    gentity_t* parent = ent->parent;
    if (!parent || !parent->target_ent || !(parent->spawnflags & (0x10 | 0x40)))
        return;
    int targetType = parent->target_ent->s.eType;
    if (targetType != ET_CONSTRUCTIBLE && targetType != ET_EXPLOSIVE)
        return;
    // Covers the side the first write left out. With teamNum Axis, list 1 already holds
    // ME_DESTRUCT and list 0 now gets ME_DESTRUCT_2; with neither team, both lists get
    // ME_DESTRUCT_2.
    if (team != TEAM_ALLIES)
        WriteEntry(&mapEntityData[0], ent, ent->s.pos.trBase, 0, ent->s.number, ME_DESTRUCT_2);
    if (team != TEAM_AXIS)
        WriteEntry(&mapEntityData[1], ent, ent->s.pos.trBase, 0, ent->s.number, ME_DESTRUCT_2);
}

void G_UpdateTeamMapData_Tank(gentity_t* ent)
{
    // Both teams see tanks. The entry is found by entity number, so a change of eType switches the
    // existing entry to the dead type.
    int type = ent->s.eType == ET_TANK_INDICATOR_DEAD ? ME_TANK_DEAD : ME_TANK;
    for (mapEntityData_Team_t& list : mapEntityData)
        WriteEntry(&list, ent, ent->s.pos.trBase, 0, ent->s.modelindex2, type);
}

void G_UpdateTeamMapData_CommandmapMarker(gentity_t* ent)
{
    gentity_t* parent = ent->parent;
    if (!parent || ent->entstate != STATE_DEFAULT)
        return;
    // The bits run opposite to the team numbers: 2 selects the Axis list and 1 the Allied list.
    if (parent->spawnflags & 2)
        WriteEntry(&mapEntityData[0], ent, ent->s.origin, 0, parent->s.teamNum,
                   ME_COMMANDMAP_MARKER);
    if (parent->spawnflags & 1)
        WriteEntry(&mapEntityData[1], ent, ent->s.origin, 0, parent->s.teamNum,
                   ME_COMMANDMAP_MARKER);
}

// ---- frustum and visibility ----

static void EyeAndAxes(gentity_t* ent, vec3_t eye, vec3_t forward, vec3_t left, vec3_t up)
{
    vec3_t right;
    AngleVectors(ent->client->ps.viewangles, forward, right, up);
    // AngleVectors yields a right vector, while SetPlanes expects left.
    VectorScale(right, -1, left);
    VectorCopy(ent->client->ps.origin, eye);
    eye[2] += ent->client->ps.viewheight;
}

static void SetPlanes(const vec3_t eye, const vec3_t forward, const vec3_t left, const vec3_t up,
                      float f, float s)
{
    for (int i = 0; i < 4; i++)
    {
        // Planes 0 and 1 bound the view sideways and 2 and 3 vertically, each pair differing only
        // in sign.
        const float* side = i < 2 ? left : up;
        float sign = (i % 2) ? -1.f : 1.f;
        // With f the sine and s the cosine of the half angle, the normals point into the view. At
        // 5 degrees, a point 100 ahead and 5 aside gives about 8.7 - 5.0, which is positive and
        // inside; 10 aside gives 8.7 - 10.0, which is outside.
        for (int k = 0; k < 3; k++)
            frustum[i].normal[k] = forward[k] * f + sign * side[k] * s;
        frustum[i].dist = DotProduct(eye, frustum[i].normal);
    }
}

void G_SetupFrustum(gentity_t* ent)
{
    vec3_t eye, forward, left, up;
    EyeAndAxes(ent, eye, forward, left, up);
    // Both factors are the sine and cosine of 45 degrees, so the view is 90 degrees wide and high.
    SetPlanes(eye, forward, left, up, 0.70710677f, 0.70710677f);
}

void G_SetupFrustum_ForBinoculars(gentity_t* ent)
{
    vec3_t eye, forward, left, up;
    EyeAndAxes(ent, eye, forward, left, up);
    // Half the view angle in radians: players get a cone 10 degrees across, bots one of 60.
    float half = (float)(((ent->r.svFlags & SVF_BOT) ? 30.0 : 5.0) * M_PI / 180.0);
    SetPlanes(eye, forward, left, up, sinf(half), cosf(half));
}

// Needs a frustum already set up for this viewer. The plane tests come first because they are far
// cheaper than the PVS lookup and the trace, and most points fail there in a narrow view.
kboolean G_VisibleFromBinoculars(gentity_t* viewer, gentity_t* ent, vec3_t point)
{
    for (const frustumPlane_t& p : frustum)
        if (DotProduct(point, p.normal) - p.dist <= 0)
            return kfalse;
    vec3_t eye;
    VectorCopy(viewer->client->ps.origin, eye);
    eye[2] += viewer->client->ps.viewheight;
    if (!trap_InPVS(eye, point))
        return kfalse;
    trace_t tr;
    trap_Trace(&tr, eye, nullptr, nullptr, point, viewer->s.number, VIS_MASK);
    // The trace reached the point without hitting anything; the viewer himself is ignored by it.
    if (tr.fraction >= 1.f)
        return ktrue;
    // Hitting the target itself also counts as seeing it, since the point may lie inside its body.
    // With a null ent only an unobstructed line passes.
    return ent && tr.entityNum == ent->s.number ? ktrue : kfalse;
}

// its feet, its origin or its head
static kboolean PlayerVisible(gentity_t* viewer, gentity_t* ent)
{
    vec3_t points[3];
    for (int i = 0; i < 3; i++)
        VectorCopy(ent->r.currentOrigin, points[i]);
    // mins and maxs are offsets from the origin, so adding them gives the bottom and top of the
    // box. One visible point is enough, which lets a player half behind cover be seen.
    points[0][2] += ent->r.mins[2];
    points[2][2] += ent->r.maxs[2];
    for (vec3_t& p : points)
        if (G_VisibleFromBinoculars(viewer, ent, p))
            return ktrue;
    return kfalse;
}

// ---- spotting ----

static void RevealMine(gentity_t* viewer, gentity_t* mine)
{
    // Marks the mine as revealed. SpotMines stops counting once this is set, so the score and
    // skill points below are given once per mine.
    mine->s.modelindex2 = 1;
    mine->s.frame = rand() % 20;
    mine->r.contents = 0x04000000;
    // The contents have just changed, so the entity is linked again for the world to take them up.
    trap_LinkEntity(mine);
    gentity_t* pm = G_PopupMessage(PM_MINES);
    VectorCopy(mine->r.currentOrigin, pm->s.origin);
    pm->s.effect2Time = mine->s.teamNum % 4;
    pm->s.effect3Time = viewer->s.number;
    AddScore(viewer, 1);
    G_AddSkillPoints(viewer, SK_MILITARY_INTELLIGENCE_AND_SCOPED_WEAPONS, 3.f);
    G_DebugAddSkillPoints(viewer, SK_MILITARY_INTELLIGENCE_AND_SCOPED_WEAPONS, 3.f,
                          "spotting a landmine");
    trap_SendServerCommand(viewer->s.number, "cp \"Landmine Revealed\n\"");
}

static kboolean IsLandmine(const gentity_t* ent)
{
    return ent->s.eType == ET_MISSILE && ent->methodOfDeath == MOD_LANDMINE ? ktrue : kfalse;
}

static void SpotMines(gentity_t* viewer)
{
    team_t team = viewer->client->sess.sessionTeam;
    // Replaces the wide frustum of the caller with the narrow one, so no wide visibility test may
    // follow without a new setup.
    G_SetupFrustum_ForBinoculars(viewer);
    for (int i = 0; i < level.num_entities; i++)
    {
        gentity_t* mine = &g_entities[i];
        if (mine == viewer || !mine->inuse || !IsLandmine(mine) || !ArmedMine(mine) ||
            mine->s.teamNum % 4 == team)
            continue;
        if (!G_VisibleFromBinoculars(viewer, mine, mine->r.currentOrigin))
        {
            viewer->client->landmineSpotted = nullptr;
            continue;
        }
        // Forcing the viewer's own side puts the enemy mine into his team's list, where teammates
        // see it too.
        G_UpdateTeamMapData_LandMine(mine, team == TEAM_ALLIES ? ktrue : kfalse,
                                     team == TEAM_AXIS ? ktrue : kfalse);
        // A revealed mine still has its map entry refreshed above, but earns nothing more.
        if (mine->s.modelindex2)
            continue;
        viewer->client->landmineSpottedTime = level.time;
        viewer->client->landmineSpotted = mine;
        mine->missionLevel = level.time;
        // Offset by one, so client 0 is stored as 1.
        mine->s.density = viewer->s.number + 1;
        // Progress is kept on the mine, so several spotters add to the same count. Starting from
        // 0, one viewer needs five passes (50, 100, 150, 200, 250), the fifth at least two seconds
        // after the first.
        mine->count2 += 50;
        if (mine->count2 >= 250)
        {
            mine->count2 = 250;
            RevealMine(viewer, mine);
        }
    }
}

static void CovertOpsView(gentity_t* viewer)
{
    team_t team = viewer->client->sess.sessionTeam;
    G_SetupFrustum(viewer);
    for (int i = 0; i < level.num_entities; i++)
    {
        gentity_t* other = &g_entities[i];
        // Team is not checked: a visible teammate merely has his usual entry written again.
        if (other == viewer || !other->inuse || other->s.eType != ET_PLAYER || other->health <= 0)
            continue;
        if (PlayerVisible(viewer, other))
            G_UpdateTeamMapData_Player(other, team == TEAM_ALLIES ? ktrue : kfalse,
                                       team == TEAM_AXIS ? ktrue : kfalse);
    }
    // Has to stay after the player loop, because it narrows the shared frustum.
    if (viewer->client->ps.eFlags & 0x40000)
        SpotMines(viewer);
}

static void DisguisedEntry(mapEntityData_Team_t* list, gentity_t* viewer, gentity_t* other)
{
    mapEntityData_t* e =
        G_FindMapEntityDataSingleClient(list, nullptr, other->s.number, viewer->s.number);
    if (e && e->singleClient != viewer->s.number)
        e = nullptr;
    if (!e && (e = TryAllocMapEntityData(list)) != nullptr)
    {
        e->entNum = other->s.number;
        // Makes the mark private; other field ops on the team need their own entry to see the same
        // enemy.
        e->singleClient = viewer->s.number;
    }
    if (!e)
        return;
    VectorCopy(other->client->ps.origin, e->org);
    e->yaw = (int)other->client->ps.viewangles[YAW];
    e->data = other->s.number;
    e->type = ME_PLAYER_DISGUISED;
    // Renewed only on a sighting, so the mark expires once the viewer has lost sight of the enemy
    // for long enough.
    e->startTime = level.time;
}

static void FieldOpsView(gentity_t* viewer)
{
    team_t team = viewer->client->sess.sessionTeam;
    G_SetupFrustum(viewer);
    // Only client slots are scanned, as the players come first in g_entities.
    for (int i = 0; i < level.maxclients; i++)
    {
        gentity_t* other = &g_entities[i];
        if (other == viewer || !other->inuse || !other->client || other->health <= 0)
            continue;
        team_t otherTeam = other->client->sess.sessionTeam;
        // Passes only living enemies of a playing side who wear a disguise; an undisguised one
        // gives no mark here.
        if ((otherTeam != TEAM_AXIS && otherTeam != TEAM_ALLIES) || otherTeam == team ||
            !other->client->ps.powerups[PW_OPS_DISGUISED] || (other->client->ps.pm_flags & 0x4000))
            continue;
        if (!PlayerVisible(viewer, other))
            continue;
        // the mark is the viewer's alone: only his team's list is sent to him, and his send
        // frees it once stale
        if (team == TEAM_AXIS || team == TEAM_ALLIES)
            DisguisedEntry(&mapEntityData[team - TEAM_AXIS], viewer, other);
    }
}

static void RefreshEntity(gentity_t* ent)
{
    switch (ent->s.eType)
    {
    case ET_PLAYER:
        G_UpdateTeamMapData_Player(ent, kfalse, kfalse);
        // Private marks in both lists follow the player between sightings. startTime is left alone
        // on purpose of ageing: moving a mark must not count as seeing him again.
        for (mapEntityData_Team_t& list : mapEntityData)
            for (mapEntityData_t* e =
                     G_FindMapEntityDataSingleClient(&list, nullptr, ent->s.number, -1);
                 e; e = G_FindMapEntityDataSingleClient(&list, e, ent->s.number, -1))
            {
                VectorCopy(ent->r.currentOrigin, e->org);
                e->yaw = ent->client ? (int)ent->client->ps.viewangles[YAW] : 0;
            }
        break;
    case ET_MISSILE:
        if (ent->methodOfDeath == MOD_LANDMINE)
            G_UpdateTeamMapData_LandMine(ent, kfalse, kfalse);
        break;
    case ET_EXPLOSIVE_INDICATOR:
    case ET_CONSTRUCTIBLE_INDICATOR:
        // An indicator is refreshed only while its parent is in the default state.
        if (ent->parent && ent->parent->entstate == STATE_DEFAULT)
        {
            if (ent->s.eType == ET_EXPLOSIVE_INDICATOR)
                G_UpdateTeamMapData_Destruct(ent);
            else
                G_UpdateTeamMapData_Construct(ent);
        }
        break;
    case ET_TANK_INDICATOR:
    case ET_TANK_INDICATOR_DEAD:
        G_UpdateTeamMapData_Tank(ent);
        break;
    case ET_COMMANDMAP_MARKER:
        G_UpdateTeamMapData_CommandmapMarker(ent);
        break;
    default:
        break;
    }
}

void G_UpdateTeamMapData(void)
{
    // Limits the whole refresh, including the traces and the mine spotting progress, to one run
    // per 500 ms however often it is called.
    if (G_WrapTimeSince(level.time, level.lastMapEntityUpdate) < MAP_DATA_REFRESH)
        return;
    level.lastMapEntityUpdate = level.time;
    for (int i = 0; i < level.num_entities; i++)
        if (g_entities[i].inuse)
            RefreshEntity(&g_entities[i]);
    // A separate pass after the plain refresh, so sightings are added on top of lists that already
    // hold the current positions.
    for (int i = 0; i < level.num_entities; i++)
    {
        gentity_t* viewer = &g_entities[i];
        if (!viewer->inuse || !viewer->client)
            continue;
        const gclient_t* cl = viewer->client;
        if (cl->sess.playerType == CLASS_COVERTOPS && viewer->health >= 1)
            CovertOpsView(viewer);
        else if (cl->sess.playerType == CLASS_FIELDOPS && cl->sess.skill[SK_SIGNALS] >= 4 &&
                 viewer->health > 0)
            FieldOpsView(viewer);
    }
}

// ---- sending ----

// truncated, then divided toward zero; a value no int holds gives the most negative one
static int Scaled(float v)
{
    // Written as a negated range so that NaN fails it too; converting such values to int would be
    // undefined. In range, 300.7 gives 2, -300 gives -2, and both 100 and -100 give 0.
    if (!(v > -2147483648.f && v < 2147483648.f))
        return INT_MIN / 128;
    return (int)v / 128;
}

void G_PushMapEntityToBuffer(char* buffer, int size, mapEntityData_t* mEnt)
{
    char pos[48];
    // The height is sent only when the map has layers, so the number of fields per entry depends
    // on this setting.
    if (level.ccLayers)
        Com_sprintf(pos, sizeof(pos), "%i %i %i", Scaled(mEnt->org[0]), Scaled(mEnt->org[1]),
                    Scaled(mEnt->org[2]));
    else
        Com_sprintf(pos, sizeof(pos), "%i %i", Scaled(mEnt->org[0]), Scaled(mEnt->org[1]));
    char entry[96];
    switch (mEnt->type)
    {
    case ME_CONSTRUCT:
    case ME_DESTRUCT:
    case ME_DESTRUCT_2:
    case ME_COMMANDMAP_MARKER:
        // These types carry no position, only the type and its data.
        Com_sprintf(entry, sizeof(entry), " %i %i", mEnt->type, mEnt->data);
        break;
    case ME_TANK:
    case ME_TANK_DEAD:
        Com_sprintf(entry, sizeof(entry), " %i %s %i", mEnt->type, pos, mEnt->data);
        break;
    default:
        // Without layers, player 5 at 1300, -700 with yaw 90 becomes " 0 10 -5 90 5". The leading
        // space separates entries.
        Com_sprintf(entry, sizeof(entry), " %i %s %i %i", mEnt->type, pos, mEnt->yaw, mEnt->data);
        break;
    }
    K_strcat(buffer, size, entry);
}

// appends the entry when it fits; true when it was added
static kboolean AppendEntry(char* buffer, mapEntityData_t* e)
{
    char entry[128] = "";
    G_PushMapEntityToBuffer(entry, sizeof(entry), e);
    // The 24 bytes held back leave room for the command name and the two counts. An entry goes in
    // whole or not at all, so the counts match the text; a shorter one later in the list may still
    // fit.
    if (strlen(buffer) + strlen(entry) >= MAP_DATA_MESSAGE - 24)
        return kfalse;
    K_strcat(buffer, MAP_DATA_MESSAGE, entry);
    return ktrue;
}

static kboolean SpectatorType(int type)
{
    // Players, mines and markers are withheld from spectators.
    return type == ME_CONSTRUCT || type == ME_DESTRUCT || type == ME_DESTRUCT_2 ||
                   type == ME_TANK || type == ME_TANK_DEAD
               ? ktrue
               : kfalse;
}

void G_SendSpectatorMapEntityInfo(gentity_t* ent)
{
    char entries[MAP_DATA_MESSAGE] = "";
    int counts[2] = {0, 0};
    // Axis entries come first and Allied ones after them in the same buffer; the two counts tell
    // the reader where to split.
    for (int t = 0; t < 2; t++)
    {
        mapEntityData_t* head = &mapEntityData[t].activeMapEntityData;
        for (mapEntityData_t* e = head->next; e != head; e = e->next)
            if (SpectatorType(e->type) &&
                (e->singleClient < 0 || e->singleClient == ent->s.number) &&
                AppendEntry(entries, e))
                counts[t]++;
    }
    trap_SendServerCommand(ent->s.number, va("entnfo %i %i%s", counts[0], counts[1], entries));
}

void G_SendMapEntityInfo(gentity_t* e)
{
    if (!e->client)
        return;
    team_t team = e->client->sess.sessionTeam;
    if (team == TEAM_SPECTATOR)
    {
        G_SendSpectatorMapEntityInfo(e);
        return;
    }
    if (team != TEAM_AXIS && team != TEAM_ALLIES)
        return;
    mapEntityData_Team_t* list = &mapEntityData[team - TEAM_AXIS];
    mapEntityData_t* head = &list->activeMapEntityData;
    for (mapEntityData_t* m = head->next; m != head;)
    {
        // Taken before a possible free, which would redirect m's own next link.
        mapEntityData_t* next = m->next;
        if (G_WrapTimeSince(level.time, m->startTime) <= MAP_DATA_STALE)
            m->status = 2;
        else
        {
            m->status = 1;
            // Shared player entries expire for the whole team, while a disguise mark is dropped
            // only in the send to its owner. Other types stay in the list however old they are.
            if (m->type == ME_PLAYER ||
                (m->type == ME_PLAYER_DISGUISED && m->singleClient == e->s.number))
                G_FreeMapEntityData(list, m);
        }
        m = next;
    }
    char entries[MAP_DATA_MESSAGE] = "";
    int count = 0;
    // Runs after the clean-up so expired entries take no room. New entries sit at the front, so
    // when the buffer fills up it is the longest-listed ones that tend to be left out.
    for (mapEntityData_t* m = head->next; m != head; m = m->next)
        if ((m->singleClient < 0 || m->singleClient == e->s.number) && AppendEntry(entries, m))
            count++;
    // The other side's count is 0, which keeps the layout the same as for spectators. The message
    // goes out even when nothing was added.
    trap_SendServerCommand(e->s.number, team == TEAM_AXIS ? va("entnfo %i 0%s", count, entries)
                                                          : va("entnfo 0 %i%s", count, entries));
}
