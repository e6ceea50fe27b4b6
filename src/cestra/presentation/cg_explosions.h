// Fragments of explosions, rubble, shards, junk and brush debris; the mortar impact record.
#pragma once

#include "cg_local.h"

void CG_Explode(centity_t* cent, vec3_t origin, vec3_t dir, qhandle_t shader);
void CG_Rubble(centity_t* cent, vec3_t origin, vec3_t dir, qhandle_t shader);
void CG_Explodef(vec3_t origin, vec3_t dir, int mass, int type, qhandle_t sound, int forceLowGrav,
                 qhandle_t shader);
void CG_RubbleFx(vec3_t origin, vec3_t dir, int mass, int type, sfxHandle_t sound, int forceLowGrav,
                 qhandle_t shader, float speedscale, float sizescale);
void CG_Effect(centity_t* cent, vec3_t origin, vec3_t dir);
void CG_Shard(centity_t* cent, vec3_t origin, vec3_t dir);
void CG_ShardJunk(centity_t* cent, vec3_t origin, vec3_t dir);
void CG_Debris(centity_t* cent, vec3_t origin, vec3_t velocity);
void CG_MortarImpact(centity_t* cent, vec3_t origin, int sfx, kboolean dist);
void CG_MortarMiss(centity_t* cent, vec3_t origin);
