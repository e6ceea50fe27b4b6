// Server-only entities: bot marks that are never sent to clients and need no
// game entity slot. Numbered from 1024 so they never collide with game entities.
#include <cstring>

#include "g_local.h"

// Records sit packed from index 0, and the next free slot is the one at numServerEntities. Nothing
// here gives back a single slot, so a record keeps its address and number until InitServerEntities
// clears the table.
static g_serverEntity_t g_serverEntities[MAX_SERVER_ENTITIES];
int numServerEntities;

void InitServerEntities(void)
{
    // Zeroing matters when the table is reused: GetFreeServerEntity writes only number and inuse,
    // so old setup or team values would otherwise show up in new records.
    memset(g_serverEntities, 0, sizeof(g_serverEntities));
    numServerEntities = 0;
}

g_serverEntity_t* GetFreeServerEntity(void)
{
    if (numServerEntities >= MAX_SERVER_ENTITIES)
        G_Error("GetFreeServerEntity: Cannot allocate server entity");

    g_serverEntity_t* ent = &g_serverEntities[numServerEntities];
    // The number is the index plus the base, so the fourth record, index 3, gets
    // SERVER_ENTITY_BASE + 3. GetServerEntity subtracts the base again.
    ent->number = SERVER_ENTITY_BASE + numServerEntities;
    ent->inuse = ktrue;
    numServerEntities++;
    return ent;
}

// Keeps an absent string null, which InitServerEntitySetupFunc and FindServerEntity test for.
static char* G_CopyOptional(const char* text)
{
    return text ? G_NewString(text) : nullptr;
}

g_serverEntity_t* CreateServerEntity(gentity_t* ent)
{
    g_serverEntity_t* newEnt = GetFreeServerEntity();
    newEnt->classname = G_CopyOptional(ent->classname);
    newEnt->name = G_CopyOptional(ent->targetname);
    newEnt->target = G_CopyOptional(ent->target);
    newEnt->spawnflags = ent->spawnflags;
    newEnt->team = ent->aiTeam;
    VectorCopy(ent->s.origin, newEnt->origin);
    VectorCopy(ent->s.angles, newEnt->angles);
    newEnt->areaNum = -1;
    return newEnt;
}

// The comparison is case-sensitive, and an unknown class leaves setup as it was. Both cover spot
// classes share one setup function and differ only in team.
void InitServerEntitySetupFunc(g_serverEntity_t* ent)
{
    if (!ent->classname)
        return;
    if (!strcmp(ent->classname, "ai_marker"))
    {
        ent->setup = SP_AIMarker_Setup;
    }
    else if (!strcmp(ent->classname, "bot_seek_cover_spot"))
    {
        ent->team = TEAM_ALLIES;
        ent->setup = SP_SeekCover_Setup;
    }
    else if (!strcmp(ent->classname, "bot_axis_seek_cover_spot"))
    {
        ent->team = TEAM_AXIS;
        ent->setup = SP_SeekCover_Setup;
    }
}

g_serverEntity_t* CreateServerEntityFromData(const char* classname, const char* targetname,
                                             const char* target, const vec3_t origin,
                                             int spawnflags, const vec3_t angles)
{
    g_serverEntity_t* newEnt = GetFreeServerEntity();
    newEnt->classname = G_CopyOptional(classname);
    newEnt->name = G_CopyOptional(targetname);
    newEnt->target = G_CopyOptional(target);
    newEnt->spawnflags = spawnflags;
    VectorCopy(origin, newEnt->origin);
    VectorCopy(angles, newEnt->angles);
    newEnt->areaNum = -1;
    // Runs last because it reads the classname copied above.
    InitServerEntitySetupFunc(newEnt);
    return newEnt;
}

g_serverEntity_t* GetServerEntity(int num)
{
    // With two records, base + 0 and base + 1 pass, while base + 2 gives null.
    if (num < SERVER_ENTITY_BASE || num >= SERVER_ENTITY_BASE + numServerEntities)
        return nullptr;
    return &g_serverEntities[num - SERVER_ENTITY_BASE];
}

// Pass null to start and the last hit to go on. fieldofs is the byte offset of a char* member
// within g_serverEntity_t.
g_serverEntity_t* FindServerEntity(g_serverEntity_t* from, int fieldofs, const char* match)
{
    g_serverEntity_t* e = from ? from + 1 : g_serverEntities;
    for (; e < &g_serverEntities[numServerEntities]; e++)
    {
        if (!e->inuse)
            continue;
        const char* s = *(const char* const*)((const unsigned char*)e + fieldofs);
        if (s && !K_stricmp(s, match))
            return e;
    }
    return nullptr;
}

void InitialServerEntitySetup(void)
{
    // a setup may create further records: the count is read on every pass
    for (int i = 0; i < numServerEntities; i++)
    {
        g_serverEntity_t* e = &g_serverEntities[i];
        if (e->inuse && e->setup)
            e->setup(e);
    }
}

void CreateMapServerEntities(void)
{
    char serverinfo[MAX_INFO_STRING];
    trap_GetServerinfo(serverinfo, sizeof(serverinfo));
    (void)Info_ValueForKey(serverinfo, "mapname");
}
