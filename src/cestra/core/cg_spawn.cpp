// The map's client-side entities: the entity text read through the host, the key getters,
// the world entity's settings and the few classes the client spawns itself (path corners,
// spline paths, objective trigger texts, static models and sprites).
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bg_shared_misc.h"
#include "bg_splines.h"
#include "bg_tracemap.h"
#include "cg_effects.h"
#include "cg_local.h"
#include "cg_players.h"
#include "cg_world.h"

namespace
{

// Limit for one key or one value as it comes from the host. Both token buffers of parseSpawnVars
// have this size, terminator included.
const int kEntityTokenChars = 1024;

// the stored value of key, or nullptr; keys compare exactly
const char* spawnValue(const char* key)
{
    if (!cg.spawning)
        CG_Error("CG_SpawnString() called while not spawning");
    // The search runs from the front, so when an entity gives the same key twice the first one
    // wins.
    for (int i = 0; i < cg.numSpawnVars; i++)
        if (!std::strcmp(key, cg.spawnVars[i][0]))
            return cg.spawnVars[i][1];
    return nullptr;
}

// Appends a token to the one character store that all keys and values of the current entity share.
// A token costs its length plus a terminator, so "model" takes 6 characters. The test uses >=, so
// a token that would fill the store to its last character is refused too.
char* addSpawnVarToken(const char* string)
{
    int l = (int)std::strlen(string);
    if (cg.numSpawnVarChars + l + 1 >= MAX_SPAWN_VARS_CHARS)
        CG_Error("CG_AddSpawnVarToken: MAX_SPAWN_VARS");
    char* dest = cg.spawnVarChars + cg.numSpawnVarChars;
    std::memcpy(dest, string, l + 1);
    cg.numSpawnVarChars += l + 1;
    return dest;
}

// one "{ key value ... }" block into the key storage; false when no entity is left
kboolean parseSpawnVars(void)
{
    char keyname[kEntityTokenChars];
    char com_token[kEntityTokenChars];
    // Resetting both counts gives the whole store to the new entity. Strings handed out for the
    // previous entity point into that store and are overwritten from here on, so a spawn function
    // has to copy what it wants to keep.
    cg.numSpawnVars = 0;
    cg.numSpawnVarChars = 0;
    // Running out of tokens before an opening brace is the normal end of the entity text. Inside a
    // block it is an error, since a key or its value would be cut off.
    if (!trap_GetEntityToken(com_token, sizeof(com_token)))
        return kfalse;
    if (std::strcmp(com_token, "{") != 0) // the whole token, not its first character
        CG_Error("CG_ParseSpawnVars: found %s when expecting {", com_token);
    for (;;)
    {
        if (!trap_GetEntityToken(keyname, sizeof(keyname)))
            CG_Error("CG_ParseSpawnVars: EOF without closing brace");
        if (keyname[0] == '}')
            return ktrue;
        if (!trap_GetEntityToken(com_token, sizeof(com_token)))
            CG_Error("CG_ParseSpawnVars: EOF without closing brace");
        if (com_token[0] == '}')
            CG_Error("CG_ParseSpawnVars: closing brace without data");
        // Tested before the pair is stored, because numSpawnVars is the index written next. The
        // code below has no fallback and relies on CG_Error not coming back.
        if (cg.numSpawnVars == MAX_SPAWN_VARS)
            CG_Error("CG_ParseSpawnVars: MAX_SPAWN_VARS");
        cg.spawnVars[cg.numSpawnVars][0] = addSpawnVarToken(keyname);
        cg.spawnVars[cg.numSpawnVars][1] = addSpawnVarToken(com_token);
        cg.numSpawnVars++;
    }
}

// Serves path_corner_2 and info_train_spline_control alike, so a spline's control points are
// stored as named path corners. The origin is read before the name is tested because the error
// message prints it.
void SP_path_corner_2(void)
{
    char* targetname;
    vec3_t origin;
    CG_SpawnString("targetname", "", &targetname);
    CG_SpawnVector("origin", "0 0 0", origin);
    if (!*targetname)
        CG_Error("path_corner_2 with no targetname at %s\n", vtos(origin));
    if (numPathCorners >= MAX_PATH_CORNERS)
        CG_Error("Maximum path_corners hit\n");
    BG_AddPathCorner(targetname, origin);
}

// Origin and targetname are required, target may be empty. The origin comes first so that the
// complaint about a missing name can say where the entity stands.
void SP_info_train_spline_main(void)
{
    char* targetname;
    char* target;
    char* control;
    vec3_t origin;
    if (!CG_SpawnVector("origin", "0 0 0", origin))
        CG_Error("info_train_spline_main with no origin\n");
    if (!CG_SpawnString("targetname", "", &targetname))
        CG_Error("info_train_spline_main with no targetname at %s\n", vtos(origin));
    CG_SpawnString("target", "", &target);
    splinePath_t* spline = BG_AddSplinePath(targetname, target, origin);
    if (!spline)
        return;
    char* dummy;
    // For "end" and "start" the presence of the key decides and the value is ignored: "end" "0"
    // still marks the end.
    if (CG_SpawnString("end", "", &dummy))
        spline->isEnd = ktrue;
    if (CG_SpawnString("start", "", &dummy))
        spline->isStart = ktrue;
    // The keys run "control", "control2", "control3" and so on, and the first gap ends the list.
    // With "control" and "control3" but no "control2", one control point is added.
    for (int i = 1;; i++)
    {
        char key[32];
        if (i == 1)
            K_strncpyz(key, "control", sizeof(key));
        else
            std::snprintf(key, sizeof(key), "control%i", i);
        if (!CG_SpawnString(key, "", &control))
            break;
        BG_AddSplineControl(spline, control);
    }
}

// objective texts beyond the table are left out: maps may come from any server
void SP_trigger_objective_info(void)
{
    char* allied;
    char* axis;
    CG_SpawnString("infoAllied", "^1No Text Supplied", &allied);
    CG_SpawnString("infoAxis", "^1No Text Supplied", &axis);
    // The count is also the next index, so slots 0 to 17 are used and the table is left untouched
    // once it is full.
    if (cg.numOIDtriggers2 >= 18)
    {
        CG_Printf("^3WARNING: more than %d objective triggers, \"%s\" ignored\n", 18, allied);
        return;
    }
    K_strncpyz(cg.oidTriggerInfoAllies[cg.numOIDtriggers2], allied, 256);
    K_strncpyz(cg.oidTriggerInfoAxis[cg.numOIDtriggers2], axis, 256);
    cg.numOIDtriggers2++;
}

// per-axis scale of "modelscale_vec", else "modelscale" for all three
void spawnModelScale(vec3_t scale)
{
    if (CG_SpawnVector("modelscale_vec", "1 1 1", scale))
        return;
    // Reached when "modelscale_vec" is absent; the 1 1 1 that the failed lookup left in scale is
    // overwritten here. "modelscale" "2" gives 2 2 2.
    float s;
    CG_SpawnFloat("modelscale", "1", &s);
    VectorSet(scale, s, s, s);
}

// Fills the next sprite slot. The same "model" name is registered twice: as a shader, which the
// sprite keeps, and as a model, which is needed here just to measure the size.
void spawnClientSprite(void)
{
    if (cg.numMiscClientSprites >= MAX_STATIC_CLIENTSPRITES)
        CG_Error("^1MAX_STATIC_CLIENTSPRITES(%i) hit", MAX_STATIC_CLIENTSPRITES);
    char* model;
    vec3_t origin, scale, mins, maxs;
    CG_SpawnString("model", "", &model);
    CG_SpawnVector("origin", "0 0 0", origin);
    spawnModelScale(scale);
    cg_clientsprite_t* sprite = &cgs.miscClientSprites[cg.numMiscClientSprites++];
    std::memset(sprite, 0, sizeof(*sprite));
    sprite->shader = trap_R_RegisterShader(model);
    VectorCopy(origin, sprite->org);
    qhandle_t handle = trap_R_RegisterModel(model);
    // Starting from zero means that a bounds call which leaves the vectors alone yields a sprite
    // without size instead of stray stack values.
    VectorClear(mins);
    VectorClear(maxs);
    trap_R_ModelBounds(handle, mins, maxs);
    for (int i = 0; i < 3; i++)
    {
        mins[i] *= scale[i];
        maxs[i] *= scale[i];
    }
    // The size comes from the scaled bounds: y gives the half width, z gives top and bottom. With
    // maxs[1] of 32 and a y scale of 2 the half width is 64. Since mins[1] is not looked at, the
    // model is taken to be symmetric in y.
    sprite->halfWidth = maxs[1];
    sprite->top = maxs[2];
    sprite->bottom = mins[2];
    CG_SpawnInt("drawdistance", "8192", &sprite->drawDistance);
    CG_SpawnInt("fadedistance", "8192", &sprite->fadeDistance);
}

// Fills the next static model slot. The limit is tested before the slot is taken, and the slot is
// zeroed so that nothing of an earlier map stays in it.
void spawnStaticModel(void)
{
    if (cg.numMiscGameModels >= MAX_STATIC_GAMEMODELS)
        CG_Error("^1MAX_STATIC_GAMEMODELS(%i) hit", MAX_STATIC_GAMEMODELS);
    char* model;
    vec3_t angles = {0, 0, 0}, scale, mins, maxs;
    CG_SpawnString("model", "", &model);
    cg_gamemodel_t* gm = &cgs.miscGameModels[cg.numMiscGameModels++];
    std::memset(gm, 0, sizeof(*gm));
    gm->model = trap_R_RegisterModel(model);
    CG_SpawnVector("origin", "0 0 0", gm->org);
    // "angles" takes precedence. The single number of "angle" is a yaw and is read when "angles"
    // is absent, leaving pitch and roll at zero.
    if (!CG_SpawnVector("angles", "0 0 0", angles))
        CG_SpawnFloat("angle", "0", &angles[YAW]);
    spawnModelScale(scale);
    AnglesToAxis(angles, gm->axes);
    // The scale is folded into the axes, which are therefore no longer unit length when the scale
    // differs from 1.
    for (int i = 0; i < 3; i++)
        VectorScale(gm->axes[i], scale[i], gm->axes[i]);
    // Without a model handle there are no bounds to ask for. The slot stays counted, with a zero
    // model and a zero radius.
    if (!gm->model)
        return;
    trap_R_ModelBounds(gm->model, mins, maxs);
    for (int i = 0; i < 3; i++)
    {
        mins[i] *= scale[i];
        maxs[i] *= scale[i];
    }
    // Taken from the scaled bounds so that it matches the size the scaled axes give the model.
    gm->radius = RadiusFromBounds(mins, maxs);
}

void SP_misc_gamemodel(void)
{
    char* s;
    int spawnflags;
    CG_SpawnInt("spawnflags", "0", &spawnflags);
    // The whole value is compared, not a bit: 5 does not make a sprite. This test has to come
    // before the next one, which turns away an entity that has a "spawnflags" key at all, even
    // with the value 0.
    if (spawnflags == 4)
    {
        spawnClientSprite();
        return;
    }
    // the server owns the entities it can name or switch
    if (CG_SpawnString("targetname", "", &s) || CG_SpawnString("scriptname", "", &s) ||
        CG_SpawnString("spawnflags", "", &s))
        return;
    spawnStaticModel();
}

// Pairs a classname with the function that reads the entity's keys while they are the current
// ones.
typedef struct
{
    const char* name;
    void (*spawn)(void);
} spawn_t;

// The first entry has no function and is skipped by the lookup. A new client-side class needs a
// line here and a function that takes its input through the CG_Spawn getters.
const spawn_t spawns[] = {
    {"", nullptr},
    {"path_corner_2", SP_path_corner_2},
    {"info_train_spline_main", SP_info_train_spline_main},
    {"info_train_spline_control", SP_path_corner_2},
    {"trigger_objective_info", SP_trigger_objective_info},
    {"misc_gamemodel", SP_misc_gamemodel},
};

// Runs the handler for the current entity. A nonzero "notteam", a missing classname or a class
// that is not in the table simply drops the entity without a message.
void parseEntityFromSpawnVars(void)
{
    int notteam;
    CG_SpawnInt("notteam", "0", &notteam);
    if (notteam)
        return;
    char* classname;
    if (!CG_SpawnString("classname", "", &classname))
        return;
    for (const spawn_t& s : spawns)
    {
        if (s.spawn && !K_stricmp(s.name, classname))
        {
            s.spawn();
            return;
        }
    }
}

// a sound name as a handle: 0 none, registered for a file, -1 for a sound script
sfxHandle_t warningSound(const char* name)
{
    if (!name[0])
        return 0;
    if (std::strstr(name, ".wav"))
        return trap_S_RegisterSound(name, kfalse);
    return -1;
}

// out must hold 64 characters. The name is kept beside the handle because a handle of -1 merely
// says that it is a sound script; which one is known from the name alone.
void spawnWarningSound(const char* key, const char* def, char* out, sfxHandle_t* handle)
{
    char* s;
    CG_SpawnString(key, def, &s);
    K_strncpyz(out, s, 64);
    *handle = warningSound(out);
}

// sqrt(20 / exposure) held to 0.33..1; a value that is no number takes the low end
float sparkIntensity(float exposure)
{
    // An exposure of 80 gives sqrt(0.25) = 0.5, 5 gives 2 and is held to 1, 800 gives about 0.16
    // and is raised to 0.33.
    kext_t v = kext_sqrt((kext_t)20 / (kext_t)exposure);
    // Written as a negated >= so that a NaN, such as from a negative exposure, fails the
    // comparison and lands here; a plain < would let it through.
    if (!(v >= (kext_t)0.33))
        return 0.33f;
    if (v > 1)
        return 1.0f;
    return (float)v;
}

// corners that span nothing (or are no numbers) would make the map scale infinite: such a map
// keeps the default frame and counts as having no map coordinates
void guardMapCoords(void)
{
    for (int i = 0; i < 2; i++)
    {
        float extent = cg.mapcoordsMaxs[i] - cg.mapcoordsMins[i];
        // A negative extent is fine, since the default frame itself runs from 128 down to -128 in
        // y. One bad axis is enough to replace both.
        if (extent != 0 && std::isfinite(extent))
            continue;
        CG_Printf("^3WARNING: mapcoordsmins and mapcoordsmaxs span no area, using the default "
                  "map frame\n");
        cg.mapcoordsMins[0] = -128;
        cg.mapcoordsMins[1] = 128;
        cg.mapcoordsMaxs[0] = 128;
        cg.mapcoordsMaxs[1] = -128;
        cg.mapcoordsValid = kfalse;
        return;
    }
}

void readCommandMapLayers(void)
{
    char key[32];
    CG_SpawnInt("cclayers", "0", &cgs.ccLayers);
    // The count bounds the loop below and so the writes to ccLayerCeils. It is printed before it
    // is changed, so the warning shows the map's own number.
    if (cgs.ccLayers < 0 || cgs.ccLayers > MAX_CC_LAYERS)
    {
        CG_Printf("^3WARNING: %d command map layers held to %d\n", cgs.ccLayers, MAX_CC_LAYERS);
        cgs.ccLayers = cgs.ccLayers < 0 ? 0 : MAX_CC_LAYERS;
    }
    for (int i = 0; i < cgs.ccLayers; i++)
    {
        std::snprintf(key, sizeof(key), "cclayerceil%i", i);
        CG_SpawnInt(key, "0", &cgs.ccLayerCeils[i]);
    }
}

// Has to run while the first entity's keys are still the current ones, since the next block read
// replaces them. A first entity of another class is an error.
void SP_worldspawn(void)
{
    char* s;
    CG_SpawnString("classname", "", &s);
    if (K_stricmp(s, "worldspawn"))
        CG_Error("SP_worldspawn: The first entity isn't 'worldspawn'");
    cgs.ccLayers = 0;

    if (CG_SpawnVector2D("mapcoordsmins", "-128 128", cg.mapcoordsMins) &&
        CG_SpawnVector2D("mapcoordsmaxs", "128 -128", cg.mapcoordsMaxs))
        cg.mapcoordsValid = ktrue;
    else
        cg.mapcoordsValid = kfalse;
    // Must stay ahead of the trace map, the scale and the locations below, which all take the
    // corners as they are left here.
    guardMapCoords();

    CG_ParseSpawns();

    CG_SpawnVector("gridsize", "64 64 128", vkr_lightGridSpacing);
    CG_SpawnFloat("eyeadaptation_sky", "0.0", &cg.vkrEyeSky);
    CG_SpawnFloat("eyeadaptation_scale", "1.0", &cg.vkrEyeScale);
    float exposure;
    CG_SpawnFloat("exposure", "80.0", &exposure);
    cg.vkrSparkIntensity = sparkIntensity(exposure);
    cg_vkrSparkIntensity = cg.vkrSparkIntensity;
    trap_Cvar_Set("r_ambientscale", "1.3");

    cg.vkrTraceMapLoaded = BG_LoadTraceMap(cgs.rawmapname, cg.mapcoordsMins, cg.mapcoordsMaxs);

    readCommandMapLayers();

    // The inverse of the extent: the default frame gives 1/256 for x and -1/256 for y. The guard
    // above has ruled out an extent of zero.
    for (int i = 0; i < 2; i++)
        cg.mapcoordsScale[i] = 1.0f / (cg.mapcoordsMaxs[i] - cg.mapcoordsMins[i]);
    BG_InitLocations(cg.mapcoordsMins, cg.mapcoordsMaxs);

    CG_SpawnString("atmosphere", "", &s);
    CG_EffectParse(s);

    // the five-minute warnings have no key of their own: the two-minute keys name them too
    spawnWarningSound("twoMinuteSound_axis", "axis_hq_5minutes", cg.fiveMinuteSound_g,
                      &cgs.media.fiveMinuteSound_g);
    spawnWarningSound("twoMinuteSound_allied", "allies_hq_5minutes", cg.fiveMinuteSound_a,
                      &cgs.media.fiveMinuteSound_a);
    spawnWarningSound("twoMinuteSound_axis", "axis_hq_2minutes", cg.twoMinuteSound_g,
                      &cgs.media.twoMinuteSound_g);
    spawnWarningSound("twoMinuteSound_allied", "allies_hq_2minutes", cg.twoMinuteSound_a,
                      &cgs.media.twoMinuteSound_a);
    spawnWarningSound("thirtySecondSound_axis", "axis_hq_30seconds", cg.thirtySecondSound_g,
                      &cgs.media.thirtySecondSound_g);
    spawnWarningSound("thirtySecondSound_allied", "allies_hq_30seconds", cg.thirtySecondSound_a,
                      &cgs.media.thirtySecondSound_a);
}

} // namespace

// Base of the other getters. The result says whether the key was present, while out is set either
// way: to the entity's text, valid until the next entity is read, or to the caller's default. The
// cast drops const, so treat the string as read-only.
kboolean CG_SpawnString(const char* key, const char* defaultString, char** out)
{
    const char* value = spawnValue(key);
    *out = (char*)(value ? value : defaultString);
    return value ? ktrue : kfalse;
}

// The default applies to a missing key, not to a bad value: text that is no number reads as 0 and
// still reports the key as present.
kboolean CG_SpawnFloat(const char* key, const char* defaultString, float* out)
{
    char* s;
    kboolean present = CG_SpawnString(key, defaultString, &s);
    *out = (float)std::atof(s);
    return present;
}

kboolean CG_SpawnInt(const char* key, const char* defaultString, int* out)
{
    char* s;
    kboolean present = CG_SpawnString(key, defaultString, &s);
    *out = std::atoi(s);
    return present;
}

kboolean CG_SpawnVector(const char* key, const char* defaultString, float* out)
{
    char* s;
    kboolean present = CG_SpawnString(key, defaultString, &s);
    // sscanf leaves the components it does not reach untouched, so they are zeroed first: "16 32"
    // reads as 16 32 0.
    out[0] = out[1] = out[2] = 0;
    std::sscanf(s, "%f %f %f", &out[0], &out[1], &out[2]);
    return present;
}

kboolean CG_SpawnVector2D(const char* key, const char* defaultString, float* out)
{
    char* s;
    kboolean present = CG_SpawnString(key, defaultString, &s);
    out[0] = out[1] = 0;
    std::sscanf(s, "%f %f", &out[0], &out[1]);
    return present;
}

// Hands out eight static buffers in turn, so up to eight results can be used in one message; the
// ninth call overwrites the first. Fractions are cut off: 12.9 -3.5 0 prints as (12 -3 0).
const char* vtos(const vec3_t v)
{
    static char str[8][32];
    static int index;
    char* s = str[index];
    index = (index + 1) & 7;
    std::snprintf(s, 32, "(%i %i %i)", (int)v[0], (int)v[1], (int)v[2]);
    return s;
}

void CG_ParseEntitiesFromString(void)
{
    // The getters raise an error unless this is set, which confines them to the span in which the
    // key storage belongs to an entity being read.
    cg.spawning = ktrue;
    cg.numSpawnVars = 0;
    cg.numMiscGameModels = 0;
    cg.numMiscClientSprites = 0;
    if (!parseSpawnVars())
        CG_Error("ParseEntities: no entities");
    // The first block is the world entity and goes to its own function, not through the class
    // table. The loop then reads and handles one entity at a time, because the storage holds a
    // single one.
    SP_worldspawn();
    while (parseSpawnVars())
        parseEntityFromSpawnVars();
    cg.spawning = kfalse;
}
