// What a wall costs a bullet, by material number: shared so the client's replay of a shot
// pierces the same walls as the server's.
#pragma once

#include "host_records.h"

typedef struct
{
    int resistance;
    int thicknessScale;
} vkr_pierceMaterial_t;

extern const vkr_pierceMaterial_t vkrPierceTable[37];

// How far from the aim line a pellet lands at most, 8192 units out.
#define BG_PELLET_SPREAD 115

// The end point of the next pellet of a shotgun pattern: two draws from the seed place it on
// a disc around the aim line. The server and the client's replay share it, so both see the
// same pellets for the same seed.
void BG_ShotgunPelletEnd(const vec3_t origin, const vec3_t forward, const vec3_t right,
                         const vec3_t up, int* seed, vec3_t end);
