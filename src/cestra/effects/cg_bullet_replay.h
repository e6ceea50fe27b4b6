// The client's replay of hitscan shots: where the local player's own bullets and every
// shotgun pattern meet walls and leave them again, handed to the bullet and impact
// renderers. The server decides the hits; this only draws them early and in place.
#pragma once

#include "bg_pierce.h"
#include "bg_weapondefs.h"
#include "cg_local.h"

// the bullet renderer: one bullet's end point as the player sees and hears it
void CG_VKRBullet(vec3_t end, int source, vec3_t normal, int flesh, int victim, int other,
                  float water, int seed, int damage, vec3_t start, int predicted);
// the impact renderer: what a shot or an explosive leaves where it meets the world
void CG_VKRMissileHitWall(int weapon, int effect, vec3_t origin, vec3_t normal, vec3_t direction,
                          unsigned flags, int forceEffect, int materialIsType);

typedef void (*vkrReplayTraceFn_t)(trace_t* result, const vec3_t start, const vec3_t mins,
                                   const vec3_t maxs, const vec3_t end, int skipNumber, int mask);
typedef void (*vkrReplayBulletFn_t)(vec3_t end, int source, vec3_t normal, int flesh, int victim,
                                    int other, float water, int seed, int damage, vec3_t start,
                                    int predicted);
typedef void (*vkrReplayWallFn_t)(int weapon, int effect, vec3_t origin, vec3_t normal,
                                  vec3_t direction, unsigned flags, int forceEffect,
                                  int materialIsType);

typedef struct
{
    int localClient;
    int maxClients;
    int predictBullets;
    const vkr_weaponDef_t* weapons;
    vkrReplayTraceFn_t trace;
    vkrReplayBulletFn_t bullet;
    vkrReplayWallFn_t wall;
} vkr_shotgunPrediction_t;

void VKR_CG_BulletFireExtended(const vkr_shotgunPrediction_t* ctx, int source, int weapon,
                               const vec3_t start, vec3_t end, int energy, int walls, int seed);
void VKR_CG_ShotgunPattern(const vkr_shotgunPrediction_t* ctx, const vec3_t start,
                           const vec3_t direction, int seed, int source, int force);
void VKR_CG_ShotgunFire(const vkr_shotgunPrediction_t* ctx, const entityState_t* event);
void CG_VKRShotgunFire(const entityState_t* event);
void CG_PredictedFire(centity_t* cent);
