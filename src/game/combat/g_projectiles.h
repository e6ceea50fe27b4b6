// Projectiles, placed explosives, fire support, support tools, the flamethrower
// and mounted guns: the calls and constants their files share.
#pragma once

#include "g_combat.h"

// Four bits: 0x4000000, 0x2000000, 0x80 and 0x1. The pack throw, the syringe and the tripmine
// placement all trace with this mask, so a change here moves what each of them stops at or can
// pick as a target.
#define MISSILE_CLIPMASK 0x6000081 // solid, missile clip, bodies and corpses

// The two bounce flags are separate bits, so one can be set or cleared without touching the other.
// 0x4000000 also occurs in MISSILE_CLIPMASK, but that is a contents mask and this is an entity
// flag: the two must not be mixed.
#define EF_BOUNCE      0x4000000
#define EF_BOUNCE_HALF 0x8000000

#define CONTENTS_MISSILECLIP_ 0x10000

// weapon numbers of the projectiles
enum
{
    // The values are written out and have gaps, so a new entry needs its own number and must not
    // rely on its place in the list.
    PW_FLASHBANG = 4,
    PW_GRENADE = 9,
    PW_DYNAMITE = 15,
    PW_MAPMORTAR = 17,
    PW_SMOKE_MARKER = 22,
    PW_LANDMINE = 26,
    PW_SATCHEL = 27,
    PW_SATCHEL_DET = 28,
    // G_PlaceTripmine writes this number into s.weapon of the mine it spawns.
    PW_TRIPMINE = 29,
    PW_SMOKE_GRENADE = 30,
    PW_GPG40 = 55,
    PW_M7 = 56,
    PW_MORTAR = 60,
    PW_ARTY = 63,
    PW_ROCKET = 65,
    PW_FLAMETHROWER = 66
};

// ---- flight (g_missile.cpp) ----
void G_RunMissile(gentity_t* ent);
void G_BounceMissile(gentity_t* ent, trace_t* trace);
void G_MissileImpact(gentity_t* ent, trace_t* trace, int impactDamage);
void G_ExplodeMissile(gentity_t* ent);
int G_PredictMissile(gentity_t* ent, int duration, vec3_t endPos, kboolean allowBounce);
void G_PredictBounceMissile(gentity_t* ent, trajectory_t* pos, trace_t* trace, int time);
void G_MissileDie(gentity_t* ent, gentity_t* inflictor, gentity_t* attacker, int damage, int mod);
void G_RunBomb(gentity_t* ent);
void Landmine_Check_Ground(gentity_t* self);
void M_think(gentity_t* ent);
// the one conversion of a computed value to a whole number: toward zero, saturating
int G_SaturateInt(kext_t v);

// ---- launchers (g_launchers.cpp) ----
gentity_t* fire_grenade(gentity_t* self, vec3_t start, vec3_t velocity, int grenadeWPID);
gentity_t* weapon_grenadelauncher_fire(gentity_t* ent, int grenType);
gentity_t* weapon_gpg40_fire(gentity_t* ent, int grenType);
gentity_t* weapon_mortar_fire(gentity_t* ent, int grenType);
gentity_t* fire_rocket(gentity_t* self, vec3_t start, vec3_t dir);
gentity_t* fire_mortar(gentity_t* self, vec3_t start, vec3_t dir);
gentity_t* fire_flamebarrel(gentity_t* self, vec3_t start, vec3_t dir);
void Weapon_Panzerfaust_Fire(gentity_t* ent);
kboolean visible(gentity_t* self, gentity_t* other);
void fire_lead(gentity_t* self, vec3_t start, vec3_t dir, int damage);

// ---- placed explosives (g_explosives.cpp) ----
void DynaSink(gentity_t* self);
void DynaFree(gentity_t* self);
void G_LandminePrime(gentity_t* self);
void G_LandmineThink(gentity_t* self);
void LandMineTrigger(gentity_t* self);
void LandminePostThink(gentity_t* self);
void LandMinePostTrigger(gentity_t* self);
int G_LandmineSnapshotCallback(int entityNum, int clientNum);
// Set as the think function of a fresh tripmine; it first runs two seconds after the mine was
// placed.
void G_TripMinePrime(gentity_t* ent);
void G_TripMineThink(gentity_t* ent);
void G_FreeSatchel(gentity_t* ent);
kboolean G_ExplodeSatchels(gentity_t* ent);
gentity_t* G_FindSatchel(gentity_t* ent);
void G_FadeItems(gentity_t* ent, int modType);
void G_ExplodeMines(gentity_t* ent);
int G_CountTeamLandmines(team_t team);
kboolean G_SweepForLandmines(vec3_t origin, float radius, int team);
kboolean sEntWillTriggerMine(gentity_t* ent, gentity_t* mine);
kboolean G_HasDroppedItem(gentity_t* ent, int modType);
void G_DynamiteAtObjective(gentity_t* dynamite, gentity_t* placer);

// ---- support tools (g_support.cpp) ----
void Weapon_Medic(gentity_t* ent);
void Weapon_MagicAmmo(gentity_t* ent);
// Think function of a thrown pack, due 30 seconds after the throw. It replaces itself with
// G_FreeEntity, so it runs once per pack.
void MagicSink(gentity_t* self);
// Acts on a dead player of the user's own team within reach; in every other case the syringe goes
// back into the clip.
void Weapon_Syringe(gentity_t* ent);
// The reviver comes first and the fallen player second, the reverse of G_RevivePlayer. The fallen
// one must have a client, while the reviver may lack one: he then restores half health and no
// message is printed.
kboolean ReviveEntity(gentity_t* ent, gentity_t* traceEnt);
// Places a mine on every call: it checks neither charge nor ammunition, so limits belong to the
// caller.
void G_PlaceTripmine(gentity_t* ent);
// Takes the same arguments as trap_Trace, but players and bodies are left out for this one trace.
void trap_EngineerTrace(trace_t* results, const vec3_t start, const vec3_t mins, const vec3_t maxs,
                        const vec3_t end, int passEntityNum, int contentmask);

// ---- fire support (g_fire_support.cpp) ----
kboolean G_AvailableAirstrikes(gentity_t* ent);
void G_AddAirstrikeToCounters(gentity_t* ent);
kboolean weapon_checkAirStrike(gentity_t* ent);
void weapon_checkAirStrikeThink1(gentity_t* ent);
void weapon_checkAirStrikeThink2(gentity_t* ent);
void weapon_callSecondPlane(gentity_t* ent);
void weapon_callAirStrike(gentity_t* ent);
void G_AirStrikeExplode(gentity_t* ent);
void Weapon_Artillery(gentity_t* ent);
void artillerySpotterThink(gentity_t* ent);
void artilleryThink(gentity_t* ent);
void artilleryThink_real(gentity_t* ent);
void artilleryGoAway(gentity_t* ent);
gentity_t* G_GlobalClientEvent(int event, int param, int client);

// ---- flamethrower (g_flamethrower.cpp) ----
void Weapon_FlamethrowerFire(gentity_t* ent);
gentity_t* fire_flamechunk(gentity_t* self, vec3_t start, vec3_t dir);
void G_RunFlamechunk(gentity_t* ent);
void G_FlameDamage(gentity_t* self, gentity_t* ignoreent);
void G_BurnTarget(gentity_t* self, gentity_t* body, kboolean directhit);
void G_BurnMeGood(gentity_t* self, gentity_t* body);

// ---- mounted guns (g_mounted_guns.cpp) ----
void mg42_touch(gentity_t* self, gentity_t* other, trace_t* trace);
void mg42_think(gentity_t* self);
void aagun_think(gentity_t* self);
void mg42_use(gentity_t* self, gentity_t* other, gentity_t* activator);
void aagun_use(gentity_t* self, gentity_t* other, gentity_t* activator);
void mg42_die(gentity_t* self, gentity_t* inflictor, gentity_t* attacker, int damage, int mod);
void mg42_spawn(gentity_t* ent);
void flak_spawn(gentity_t* ent);
void clamp_hweapontofirearc(gentity_t* self, vec3_t dang);
void mg42_fire(gentity_t* other);
void aagun_fire(gentity_t* other);
void mg42_stopusing(gentity_t* self);
void Fire_Lead_Ext(gentity_t* gun, gentity_t* user, float spread, int damage, vec3_t muzzle,
                   vec3_t fwd, vec3_t rgt, vec3_t upv, int mod);
