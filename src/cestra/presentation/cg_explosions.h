// Fragments of explosions, rubble, shards, junk and brush debris; the mortar impact record.
#pragma once

#include "cg_local.h"

// the pieces breaking things throw and the media of explosions, tracers and flame barrels,
// registered once at start-up
typedef struct
{
    // One model per size class for brick; stone takes the first two for its smallest pieces.
    qhandle_t debBlock[6];
    qhandle_t debRock[3];
    // One per size class, scaled down when spawned.
    qhandle_t debWood[6];
    // Ordered large to small: the largest size class uses entry 0, classes 1 and 2 use entry 2.
    qhandle_t debFabric[3];
    qhandle_t vkrSplinterModel;
    qhandle_t shardGlass1, shardGlass2;
    qhandle_t shardWood1, shardWood2;
    qhandle_t shardMetal1, shardMetal2;
    qhandle_t shardRubble1, shardRubble2, shardRubble3;
    // CG_ShardJunk picks an entry by a modulus of 5, so array and modulus must change together.
    qhandle_t shardJunk[5];
    qhandle_t gibChest, gibLeg, gibIntestine;
    qhandle_t flamebarrel;
    sfxHandle_t sfx_rockexp;
    sfxHandle_t sfx_mortarexp[4];
    sfxHandle_t sfx_mortarexpDist;
    qhandle_t burnMarkShader;
    qhandle_t bulletParticleTrailShader;
} cgExplosionMedia_t;
extern cgExplosionMedia_t cgExplosionMedia;
// Has to run before the first burst, since fragments copy their model handles when spawned.
void CG_RegisterExplosionMedia(void);

void CG_Explode(centity_t* cent, vec3_t origin, vec3_t dir, qhandle_t shader);
void CG_Rubble(centity_t* cent, vec3_t origin, vec3_t dir, qhandle_t shader);
// Here `type` is the material number, and a `sound` of 0 keeps the burst silent.
void CG_Explodef(vec3_t origin, vec3_t dir, int mass, int type, qhandle_t sound, int forceLowGrav,
                 qhandle_t shader);
void CG_RubbleFx(vec3_t origin, vec3_t dir, int mass, int type, sfxHandle_t sound, int forceLowGrav,
                 qhandle_t shader, float speedscale, float sizescale);
void CG_Effect(centity_t* cent, vec3_t origin, vec3_t dir);
// Expects the shard count in frame and the material in density.
void CG_Shard(centity_t* cent, vec3_t origin, vec3_t dir);
void CG_ShardJunk(centity_t* cent, vec3_t origin, vec3_t dir);
void CG_Debris(centity_t* cent, vec3_t origin, vec3_t velocity);
void CG_MortarImpact(centity_t* cent, vec3_t origin, int sfx, kboolean dist);
void CG_MortarMiss(centity_t* cent, vec3_t origin);
