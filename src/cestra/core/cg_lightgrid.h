// The map's light grid and the colours it gives points and surfaces.
#pragma once

#include "cg_local.h"

typedef struct
{
    vec3_t origin;  // world position of cell 0,0,0
    vec3_t spacing; // cell size per axis
    vec3_t bounds;  // cells per axis
    const byte* samples;
    const float* sine;
} vkr_lightGrid_t;

extern vec3_t vkr_lightGridSpacing;

void VKR_CG_InitLightSine(void);
kboolean VKR_CG_LoadLightGrid(const char* mapname);
// the grid once loaded, else nullptr
const vkr_lightGrid_t* VKR_CG_MapLightGrid(void);
// raw light 0..255 and its direction; no grid or outside it: ambient 96, directed 48
void VKR_CG_LightForPoint(const vkr_lightGrid_t* grid, const vec3_t point, vec3_t ambient,
                          vec3_t directed, vec3_t direction);
void VKR_CG_LightForParticleSimple(const vkr_lightGrid_t* grid, const vec3_t point, vec3_t color);
void VKR_CG_LightForParticleDirected(const vkr_lightGrid_t* grid, const vec3_t point,
                                     const vec3_t normal, vec3_t color);
