// Level start loading of the map's gear and the weapon definitions it names,
// and the two small map entities of the modification: the environment target
// (ambient and reverb sounds, eye adaptation) and the location target (place
// names for team messages).
#include "bg_gear.h"
#include "bg_weapondefs.h"
#include "g_local.h"

#include <cstring>

#ifndef CS_LOCATIONS
// Fills the shared gearDef and weaponDef records at level start and spawns the environment and
// location entities. G_LoadGearDef must run before G_LoadWeaponDef: it clears both records and
// fills gearDef, whose weapon file names the second function then walks. A gear failure is only a
// warning, while a missing ambient key or too many locations stops the level. The environment
// entity hands its settings to clients in reused entity state fields. Location entities all
// schedule one linkup function, and the first to think numbers and publishes the whole set.
#define CS_LOCATIONS 943
#endif
#define MAX_LOCATIONS 80

namespace
{
// A null result makes G_LoadGearDef return with both records still cleared, so G_LoadWeaponDef
// then finds no weapon file and loads nothing.
const char* GearSuffix(int gametype)
{
    switch (gametype)
    {
    case 2:
        return "_gt2";
    case 5:
        return "_gt5";
    case 7:
        return "_gt7";
    default:
        return nullptr;
    }
}

// the map's float times 255, truncated; out of range gives the minimum int
int EyeAdaptation(const char* key)
{
    float value;
    G_SpawnFloat(key, "0.0", &value);
    return VKR_TruncateNativeInteger((kext_t)value * (kext_t)255);
}

int SoundPair(const char* base, const char* format)
{
    char name[64];
    Com_sprintf(name, sizeof(name), format, base);
    return G_SoundIndex(name);
}
} // namespace

// Both are read again at every level start: a map change within one module
// life must not keep the previous map's gear and weapons.
void G_LoadGearDef(void)
{
    std::memset(&gearDef, 0, sizeof(gearDef));
    std::memset(weaponDef, 0, sizeof(weaponDef));

    const char* suffix = GearSuffix(g_gametype.integer);
    if (!suffix)
    {
        G_Printf("^1WARNING: unsupported gametype %i for gear loading\n", g_gametype.integer);
        return;
    }
    char primary[MAX_QPATH];
    char fallback[MAX_QPATH];
    // For a map "foo" in game type 5 this gives "maps/foo_gt5.gear", with "maps/default_gt5.gear"
    // as the fallback.
    Com_sprintf(primary, sizeof(primary), "maps/%s%s.gear", level.rawmapname, suffix);
    Com_sprintf(fallback, sizeof(fallback), "maps/default%s.gear", suffix);
    if (!BG_ParseGearDef(primary, fallback, &gearDef))
    {
        G_Printf("^1WARNING: failed to register gear from %s\n", primary);
    }
}

void G_LoadWeaponDef(void)
{
    for (int n = 0; n < VKR_WEAPON_CAPACITY; n++)
    {
        // A slot without a file name is unused by this gear. The parsed test keeps a filled
        // definition from being read over again.
        if (!gearDef.weaponFile[n][0] || weaponDef[n].parsed)
        {
            continue;
        }
        char groupPath[MAX_QPATH], path[MAX_QPATH];
        gearSpecSource_t found = BG_ParseGearWeaponSpec(
            gearDef.customWeaponGroup, gearDef.weaponFile[n], &weaponDef[n], groupPath, path);
        // From here on path must name the file in use, because the warnings below print it.
        if (found == GEAR_SPEC_GROUP)
            K_strncpyz(path, groupPath, sizeof(path));
        else
            G_Printf("^1WARNING: Server failed to register specs for weapon %i from %s, trying "
                     "default ...\n",
                     n, groupPath);
        if (found == GEAR_SPEC_NONE)
            G_Printf("^1WARNING: Server failed to register specs for weapon %i from %s\n", n, path);
        // The clip count comes from the gear file, not the weapon file, so it is put in after the
        // parse and before the definition is initialized.
        weaponDef[n].startClips = gearDef.startClips[n];
        if (!BG_InitializeWeaponDef(&weaponDef[n]))
        {
            G_Printf("^1WARNING: Server failed to initialize weapon %i according to %s\n", n, path);
        }
    }
}

void SP_target_environment(gentity_t* ent)
{
    char* ambient;
    char* reverb;
    if (!G_SpawnString("ambient", "NOSOUND", &ambient))
    {
        G_Error("target_environment without an ambient key at %s", vtos(ent->s.origin));
    }
    G_SpawnString("reverb", "NOSOUND", &reverb);

    // The entity state fields from here on carry sounds, eye adaptation and volume, whatever their
    // names say, so a reader of this entity type must use the same mapping.
    ent->s.eType = ET_ENVIRONMENT;
    ent->s.onFireEnd = SoundPair(ambient, "%s_1.wav");
    ent->s.modelindex2 = SoundPair(ambient, "%s_2.wav");
    ent->s.otherEntityNum = SoundPair(reverb, "%s_1.wav");
    ent->s.effect3Time = SoundPair(reverb, "%s_2.wav");

    if (ent->spawnflags & 1)
    {
        // an outdoor area: sent to every client
        ent->r.svFlags |= SVF_BROADCAST;
        ent->s.otherEntityNum2 = 1;
        ent->s.frame = EyeAdaptation("eyeadaptation_outdoor");
        ent->s.effect2Time = EyeAdaptation("eyeadaptation_default");
        ent->s.nextWeapon = EyeAdaptation("eyeadaptation_sun");
    }
    else
    {
        ent->s.effect2Time = EyeAdaptation("eyeadaptation");
    }

    int volume;
    G_SpawnInt("volume", "255", &volume);
    // A volume of 0 ends up as 255, the same as a missing key.
    ent->s.onFireStart = volume ? volume : 255;
    ent->s.density = (ent->spawnflags & 2) ? 1 : 0;
    ent->s.dmgFlags = ent->count ? ent->count : 256;
    trap_LinkEntity(ent);
}

void target_location_linkup(gentity_t* ent)
{
    (void)ent;
    // Each location entity calls this, but the first call handles them all and the later ones
    // return here.
    if (level.locationLinked)
    {
        return;
    }
    level.locationLinked = ktrue;
    level.locationHead = nullptr;
    trap_SetConfigstring(CS_LOCATIONS, "unknown");

    int n = 1;
    for (int i = 0; i < level.num_entities; i++)
    {
        gentity_t* location = &g_entities[i];
        if (!location->classname || K_stricmp(location->classname, "target_location"))
        {
            continue;
        }
        // Checked before the write: location 80 is the last allowed and uses string 943 + 80 =
        // 1023 with the default base.
        if (n > MAX_LOCATIONS)
        {
            G_Error("Too many target_location entities");
        }
        location->health = n;
        trap_SetConfigstring(CS_LOCATIONS + n, location->message ? location->message : "");
        // Pushing at the head leaves the list in reverse order of the entity numbers; the number
        // in health still ties each entry to its config string.
        location->nextTrain = level.locationHead;
        level.locationHead = location;
        n++;
    }
}

void SP_target_location(gentity_t* self)
{
    self->think = target_location_linkup;
    // The delay lets the other location entities spawn before the first think scans for them.
    self->nextthink = level.time + 200;
    G_SetOrigin(self, self->s.origin);
}
