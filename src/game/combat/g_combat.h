// Weapons, ballistics and damage of the server: the records and calls shared
// between firing, the bullet trace, lag compensation, damage and death.
#pragma once

#include "g_local.h"
#include "bg_pierce.h"
#include "bg_weapondefs.h"
#include "g_clients.h"
#include "k_ext.h"

// share of a bullet's damage that goes on behind a target: 0 refused, 1 untouched
typedef kext_t vkr_damageResult_t;

#define DAMAGE_RADIUS           0x01
#define DAMAGE_HALF_KNOCKBACK   0x02
#define DAMAGE_IGNORE_SPAWNPROT 0x20

#define CONTENTS_BULLET_WORLD 0x4000081 // solid, 0x80 and corpses
#define CONTENTS_BULLET_CLEAR 0x6000081 // the same with living bodies
#define CONTENTS_BODY_BIT     0x2000000

#define SVF_ENLARGED_BOX   0x20000
#define SVF_ENLARGED_PRONE 0x40000

#define EF_PRONE_BIT 0x80000

#define AIM_ACTIVE_BIT    4 // ps.stats[8]
#define AIM_REQUESTED_BIT 8

#define INV_BINOCS_BIT 6

enum
{
    HR_HEAD = 0,
    HR_BODY = 1,
    HR_LEGS = 2,
    HR_NUM_HITREGIONS = 3
};

// the kill points number regions head 0, arms 1, body 2, legs 3; a killing blow names none
#define KILL_REGION_NONE 4

enum
{
    COMBATSTATE_DAMAGEDEALT = 0,
    COMBATSTATE_DAMAGERECEIVED = 1,
    COMBATSTATE_KILLEDPLAYER = 2
};

#include "g_vkr_presentation.h"

typedef struct
{
    g_vkrPresentationQuery_t query;
    g_vkrPoseTraceResult_t trace;
    vec3_t start;
    vec3_t end;
    double maxFraction;
} g_vkrBulletDamageSelection_t;

typedef struct
{
    kboolean hit[MAX_CLIENTS];
    unsigned shotTime;
    unsigned receiptCeiling;
    kboolean hasSelection;
    g_vkrBulletDamageSelection_t selection;
} vkrBulletTraceContext_t;

// ---- statistics shot ----
typedef struct
{
    unsigned token;
    unsigned generation;
    int weapon;
} g_vkrStatsShot_t;

// ---- aim record of the pure end point ----
typedef struct
{
    unsigned seed;
    int aiming;
    int prone;
    int ducked;
    int movementSpread;
    int shotSpread;
    int phase;
    vec3_t shotAngles;
    vec3_t muzzle;
    vec3_t right;
    vec3_t up;
} vkr_bulletAim_t;

// ---- the shot in progress (set by CalcMuzzlePoints) ----
extern vec3_t forward, right, up;
extern vec3_t muzzleTrace, muzzleEffect;

extern const char* const modNames[MOD_NUM_MODS + 1];
const char* G_ModName(int mod, const char* outside);

// small numeric helpers: extended precision in, float or truncated int out
inline kext_t E(float f)
{
    return (kext_t)f;
}
inline kext_t E(double d)
{
    return (kext_t)d;
}
inline kext_t E(int i)
{
    return (kext_t)i;
}
inline int G_TruncInt(kext_t v)
{
    return VKR_TruncateNativeInteger(v);
}
// health from the head, body and legs counters after a health pickup
int G_HealthFromCounters(int head, int body, int legs);
// health from the counters after a hit (a hair lower than the pickup rule)
int G_DamagedHealthFromCounters(int head, int body, int legs);
// A player's health set from outside the damage code, with the head, body and legs counters
// it derives health from in step: health h of 1 or more leaves the body counter at 100 - h
// (below 0 for more than 100) and the others at 0, so the pickup rule gives h back and the
// next hit goes on from it; 0 or less sets all three to 100, as a death leaves them. Every
// write of a player's health outside the controller and the pickup goes through here.
// Another entity only takes the health.
void G_SetPlayerHealth(gentity_t* ent, int health);
float G_BoxScale(void);

// ---- firing (g_weapon.cpp) ----
void CalcMuzzlePoints(gentity_t* ent, int weapon);
void CalcMuzzlePoint(gentity_t* ent, int weapon, vec3_t fwd, vec3_t rgt, vec3_t upv,
                     vec3_t muzzlePoint);
void AddLean(gentity_t* ent, vec3_t point);
void Weapon_Knife(gentity_t* ent);
int G_GetWeaponDamage(int weapon);
float G_GetWeaponSpread(int weapon);
kboolean G_WeaponIsExplosive(int mod);
int G_GetWeaponClassForMOD(int mod);
kboolean IsSilencedWeapon(int weapon);
kboolean AccuracyHit(gentity_t* target, gentity_t* attacker);
kboolean G_PlayerCanBeSeenByOthers(gentity_t* ent);
void RubbleFlagCheck(gentity_t* ent, trace_t tr);
// The class-weapon clock holds at most one full charge: a clock further back is
// set to now - charge. Differences wrap like the level clock.
void G_CapClassWeaponCharge(playerState_t* ps, int charge);
const vkr_weaponDef_t* G_WeaponDefinition(int weapon);

// ---- hitscan bullets (g_bullet.cpp) ----
void Bullet_Endpos(gentity_t* ent, float spread, vec3_t end);
void VKR_BulletEndpos(const vkr_weaponDef_t* def, const vkr_bulletAim_t* aim, vec3_t end);
void Bullet_Fire(gentity_t* ent, float spread, int damage);
void Weapon_Shotgun_Fire(gentity_t* ent);
void ShotgunPattern(vec3_t origin, vec3_t direction, int seed, gentity_t* ent);
kboolean Bullet_Fire_Extended(gentity_t* source, gentity_t* attacker, vec3_t start, vec3_t end,
                              float spread, int damage, int penetration, int maxDistance,
                              int totalDistance, int wallsRemaining, int bodiesRemaining,
                              int passesRemaining, int seed, kboolean suppressWallEvents);
void serandom(float* horizontal, float* vertical);
void G_BulletShotContext(vkrBulletTraceContext_t* context, gentity_t* source, gentity_t* attacker);

// ---- the penetrating trace (g_bullet_trace.cpp) ----
kboolean G_VKRBulletFireExtended(gentity_t* source, gentity_t* attacker, vec3_t start, vec3_t end,
                                 float spread, int damage, int penetration, int maxDistance,
                                 int totalDistance, int wallsRemaining, int bodiesRemaining,
                                 int passesRemaining, int seed, kboolean suppressWallEvents,
                                 vkrBulletTraceContext_t* context);
void G_VKRTraceBullet(trace_t* result, gentity_t* source, const vec3_t start, const vec3_t end,
                      vkrBulletTraceContext_t* context);
// DirToByte of a struck surface's normal, the last few remembered
int G_ImpactDirByte(const vec3_t normal);
void SnapVectorTowards(vec3_t v, const vec3_t to);
void EmitterCheck(gentity_t* ent, gentity_t* attacker, trace_t* tr);
// a debug rail to every client: a line (dmgFlags 0) or the box from `from` to `to` (1)
void G_DebugRail(const vec3_t from, const vec3_t to, int dmgFlags, int owner);
double G_VKRSlabFraction(const vec3_t start, const vec3_t end, const vec3_t origin,
                         const vec3_t mins, const vec3_t maxs);

// ---- materials and falloff (g_bullet_material.cpp) ----
typedef void (*vkrTraceFn_t)(trace_t* results, const vec3_t start, const vec3_t mins,
                             const vec3_t maxs, const vec3_t end, int passEntityNum,
                             int contentmask);
kboolean VKR_BulletMayPierce(const vkr_weaponDef_t* def, int surfaceFlags);
int VKR_BulletClientDamage(const vkr_weaponDef_t* def, int damage, int distance,
                           int newBoundingBox);
int G_VKRBulletExplosiveDamage(const vkr_weaponDef_t* def, int damage, int distance,
                               float boxScale);
int VKR_BulletMaterialLoss(const vkr_weaponDef_t* def, int entryFlags, int exitFlags,
                           double thickness, int energy, int damage, int* newEnergy,
                           int* newDamage);
int VKR_BulletWallExit(const trace_t* entry, const vec3_t start, const vec3_t end, int passEntity,
                       vkrTraceFn_t traceFn, trace_t* exitTrace);
// -1 no way out of the wall, 0 an exit not beyond the entry, 1 an exit beyond it
int G_VKRWallExitSearch(const trace_t* entry, const vec3_t start, const vec3_t end, int passEntity,
                        vkrTraceFn_t traceFn, trace_t* exitTrace);
void VKR_BulletDeflect(const vec3_t start, vec3_t end, float retained, unsigned seed,
                       int wallsRemaining);
// the wall's cost in extended precision; false when the bullet stops
kboolean G_VKRWallLoss(const vkr_weaponDef_t* def, int entryFlags, int exitFlags, kext_t thickness,
                       int energy, int damage, int* newEnergy, int* newDamage, kext_t* retained);
kboolean G_VKRBodyLoss(const vkr_weaponDef_t* def, vkr_damageResult_t result, int energy,
                       int damage, int* newEnergy, int* newDamage);

// ---- lag compensation (g_antilag.cpp) ----
void G_TimeShiftAllClients(gentity_t* ent, kboolean scaleBounds);
void G_UnTimeShiftAllClients(gentity_t* ent);
void G_TimeShiftClient(gentity_t* ent, int time);
void G_UnTimeShiftClient(gentity_t* ent);
void G_LerpClientAngles(const vec3_t newer, const vec3_t older, vec3_t out, kext_t fraction);
void G_HistoricalTrace(gentity_t* ent, trace_t* results, const vec3_t start, const vec3_t mins,
                       const vec3_t maxs, const vec3_t end, int passEntityNum, int contentmask);
void G_Trace(gentity_t* ent, trace_t* results, const vec3_t start, const vec3_t mins,
             const vec3_t maxs, const vec3_t end, int passEntityNum, int contentmask);
void G_HistoricalTraceBegin(gentity_t* ent);
void G_HistoricalTraceEnd(gentity_t* ent);
void G_AdjustClientPositions(gentity_t* ent, int time, kboolean forward);
void G_AttachBodyParts(gentity_t* ent);
void G_DettachBodyParts(void);
int G_SwitchBodyPartEntity(gentity_t* ent);
int G_VKRPositionSpacing(void);

// ---- scratch entities (g_scratch.cpp) ----
gentity_t* G_ScratchEntity(void);
void G_ReleaseScratchEntity(gentity_t* ent);

// ---- weapon statistics (g_weapon_stats.cpp) ----
void G_VKRWeaponStatsResetAll(void);
void G_VKRWeaponStatsReset(int clientNum);
g_vkrStatsShot_t G_VKRWeaponStatsBegin(gentity_t* ent, int weapon);
void G_VKRWeaponStatsEnd(gentity_t* ent, g_vkrStatsShot_t previous);
void G_VKRWeaponStatsDamage(gentity_t* target, gentity_t* inflictor, gentity_t* attacker, int mod,
                            int take, kboolean wasAlive, kboolean head);
// the weapon (1..63) whose statistics a damage belongs to: the attacker's open shot, or the
// attacker's projectile; 0 for any other damage
int G_VKRWeaponStatsWeapon(gentity_t* inflictor, gentity_t* attacker, int mod);
int G_VKRWeaponStatsRequest(gentity_t* ent);

// ---- damage (g_damage.cpp, g_damage_regions.cpp, g_radius_damage.cpp) ----
vkr_damageResult_t G_Damage(gentity_t* targ, gentity_t* inflictor, gentity_t* attacker, vec3_t dir,
                            vec3_t point, int damage, int dflags, int mod);
vkr_damageResult_t G_VKRPresentationDamage(gentity_t* targ, gentity_t* inflictor,
                                           gentity_t* attacker, vec3_t dir, vec3_t point,
                                           int damage, int dflags, int mod,
                                           const g_vkrBulletDamageSelection_t* selection);
vkr_damageResult_t VKR_DamageController(gentity_t* targ, gentity_t* inflictor, gentity_t* attacker,
                                        vec3_t dir, vec3_t point, int damage, int dflags, int mod,
                                        const g_vkrBulletDamageSelection_t* selection);
int G_DeriveHealth(const playerState_t* ps, int mod);
kboolean IsHeadShotWeapon(int mod);
kboolean G_VKRSelectionValid(gentity_t* targ, const g_vkrBulletDamageSelection_t* selection);
int VKR_ApplyPresentationDamage(gentity_t* targ, gentity_t* attacker, int mod, int damage,
                                const g_vkrBulletDamageSelection_t* selection);
int VKR_ApplyBodyDamage(gentity_t* targ, gentity_t* attacker, int mod, vec3_t dir, vec3_t point,
                        int damage, kboolean regionalBullet, int* bodyStatus);
float VKR_DamageRayWeightWide(const kext_t center[3], const vec3_t point, const vec3_t dir,
                              float radius, kboolean root);
typedef struct
{
    vec3_t origin;
    vec3_t mins;
    vec3_t maxs;
} vkrDamageVolume_t;
// the head, body and legs boxes of a living player as they stand now
void G_VKRDamageVolumes(gentity_t* targ, vkrDamageVolume_t volumes[3], kboolean debugPrint);
// the same boxes built afresh, never taken from the memo of unchanged poses
void G_VKRBuildDamageVolumes(gentity_t* targ, vkrDamageVolume_t volumes[3], kboolean debugPrint);
gentity_t* G_BuildHead(gentity_t* ent);
gentity_t* G_BuildLeg(gentity_t* ent);
kboolean CanDamage(gentity_t* targ, vec3_t origin);
void G_AdjustedDamageVec(gentity_t* ent, vec3_t origin, vec3_t v);
kboolean G_RadiusDamage(vec3_t origin, gentity_t* inflictor, gentity_t* attacker, float damage,
                        float radius, gentity_t* ignore, int mod);
kboolean ndpro_RadiusDamage(vec3_t origin, gentity_t* inflictor, gentity_t* attacker, float damage,
                            float radius, gentity_t* ignore, int mod, kboolean clientsonly);
// the entities a blast at the point would reach; their numbers in the list (room for 1024)
int EntsThatRadiusCanDamage(vec3_t origin, float radius, int* damagedList);

// ---- death and scores (g_death.cpp) ----
void AddScore(gentity_t* ent, int score);
void AddKillScore(gentity_t* ent, int score);
void GibEntity(gentity_t* self, int killer);
void LookAtKiller(gentity_t* self, gentity_t* inflictor, gentity_t* attacker);
void TossClientItems(gentity_t* self);
// a carrier's flags, cleared and thrown as items (death and disconnection)
void G_DropCarriedFlags(gentity_t* self);
kboolean G_TeamScoringGametype(void);

// ---- projectiles and tools (declared with the rest in g_projectiles.h) ----
void Weapon_Artillery(gentity_t* ent);
gentity_t* weapon_gpg40_fire(gentity_t* ent, int grenType);
gentity_t* weapon_mortar_fire(gentity_t* ent, int grenType);
gentity_t* fire_rocket(gentity_t* self, vec3_t start, vec3_t dir);
gentity_t* fire_grenade(gentity_t* self, vec3_t start, vec3_t velocity, int grenadeWPID);
kboolean G_ExplodeSatchels(gentity_t* ent);
void G_PlaceTripmine(gentity_t* ent);
void Weapon_Syringe(gentity_t* ent);
void Weapon_MagicAmmo(gentity_t* ent);
void Weapon_Medic(gentity_t* ent);
void Weapon_FlamethrowerFire(gentity_t* ent);
void G_ExplodeMissile(gentity_t* ent);
