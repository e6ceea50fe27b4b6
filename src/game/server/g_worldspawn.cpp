// The world's settings: the map's first block, read before any entity.
#include "g_local.h"

// Publishes the map's global settings from the spawn keys of its first entity. SP_worldspawn
// refuses any other class, then writes config strings, cvars, level fields and the world entity.
// On the way it calls SP_worldspawnMapCoords, which reads the map corners and lets the table below
// replace them for the maps it names. Starting the match comes last, once these settings are in
// place.
typedef struct
{
    const char* mapname;
    vec2_t mins;
    vec2_t maxs;
} mapBoundsOverride_t;

// The first corner has the smaller x and the larger y, so y falls from mins to maxs. For
// dem_northport x spans 2560 + 3584 = 6144 and y spans -4096 - 2048 = -6144, a square.
static const mapBoundsOverride_t mapBoundsOverrides[] = {
    {"dem_northport", {-3584, 2048}, {2560, -4096}},
    {"dem_railhouse", {-2560, 5632}, {3072, 0}},
    {"dem_village", {-2560, 1536}, {2560, -3584}},
};

static void SP_worldspawnMapCoords(void)
{
    level.mapcoordsValid = kfalse;
    // The corners count as valid only if the map gives both keys; one alone leaves the flag false.
    if (G_SpawnVector2D("mapcoordsmins", "-128 128", level.mapcoordsMins))
    {
        if (G_SpawnVector2D("mapcoordsmaxs", "128 -128", level.mapcoordsMaxs))
            level.mapcoordsValid = ktrue;
    }

    for (const mapBoundsOverride_t& o : mapBoundsOverrides)
    {
        if (K_stricmp(level.rawmapname, o.mapname))
            continue;
        level.mapcoordsMins[0] = o.mins[0];
        level.mapcoordsMins[1] = o.mins[1];
        level.mapcoordsMaxs[0] = o.maxs[0];
        level.mapcoordsMaxs[1] = o.maxs[1];
        level.mapcoordsValid = ktrue;
    }

    // Must follow the loop above, so that the location grid is set up from the replaced corners.
    BG_InitLocations(level.mapcoordsMins, level.mapcoordsMaxs);
}

void SP_worldspawn(void)
{
    char* s;

    G_SpawnString("classname", "", &s);
    if (K_stricmp(s, "worldspawn"))
        G_Error("SP_worldspawn: The first entity isn't 'worldspawn'");

    trap_SetConfigstring(CS_GAME_VERSION, GAME_VERSION_TEXT);
    trap_SetConfigstring(CS_LEVEL_START_TIME, va("%i", level.startTime));
    G_SpawnString("music", "", &s);
    trap_SetConfigstring(CS_MUSIC, s);
    G_SpawnString("message", "", &s);
    trap_SetConfigstring(CS_MESSAGE, s);

    // a count the client holds to no layers (below one) sends no heights, as it reads none
    G_SpawnString("cclayers", "0", &s);
    if (atoi(s) > 0)
        level.ccLayers = ktrue;

    SP_worldspawnMapCoords();

    trap_SetConfigstring(CS_MOTD, g_motd.string);
    trap_Cvar_Set("g_gravity", "800");
    // Both branches write the cvar, so the value set for one of these two maps does not carry over
    // to the next map.
    if (!K_stricmp(level.rawmapname, "obj_delta") || !K_stricmp(level.rawmapname, "obj_stadtrand"))
        trap_Cvar_Set("g_newbbox", "0");
    else
        trap_Cvar_Set("g_newbbox", "1");

    G_SpawnString("enableFog", "0", &s);
    if (atoi(s))
    {
        float fogNear, fogFar, r, g, b;
        G_SpawnFloat("fogNear", "512", &fogNear);
        G_SpawnFloat("fogFar", "1024", &fogFar);
        G_SpawnFloat("fogR", "0.7", &r);
        G_SpawnFloat("fogG", "0.7", &g);
        G_SpawnFloat("fogB", "0.7", &b);
        G_Printf("Set WORLDFOG\n");
        // The string has eight values in fixed order. With the defaults it starts "512.000000
        // 1024.000000 1.000000", followed by the three colour parts and the numbers 20 and 1.
        trap_SetConfigstring(CS_GLOBALFOGVARS,
                             va("%f %f %f %f %f %f %i %i", (double)fogNear, (double)fogFar, 1.0,
                                (double)r, (double)g, (double)b, 20, 1));
    }

    int worldflags;
    G_SpawnInt("spawnflags", "0", &worldflags);
    gentity_t* world = &g_entities[ENTITYNUM_WORLD];
    world->spawnflags = worldflags;
    world->r.worldflags = worldflags;
    world->s.number = ENTITYNUM_WORLD;
    world->classname = (char*)"worldspawn";

    trap_SetConfigstring(CS_WARMUP, "");
    if (g_restarted.integer)
    {
        // Reset at once, so the restart is acted on for one level start only.
        trap_Cvar_Set("g_restarted", "0");
        level.warmupTime = 0;
    }

    if (g_gamestate.integer == GS_PLAYING)
        G_initMatch();
}
