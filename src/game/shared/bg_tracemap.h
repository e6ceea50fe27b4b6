// The tracemap: three heights (lowest sky, sky ground, ground) per cell of a
// 256 x 256 grid over the map, read from "maps/<map>_tracemap.tga". The server
// and client modules have it; the menu module does not.
#pragma once

#include "k_math.h"

#define TRACEMAP_SIZE      256
#define TRACEMAP_NO_SKY    65536.0f
#define TRACEMAP_NO_GROUND -65536.0f

typedef struct
{
    kboolean loaded;
    float sky[TRACEMAP_SIZE][TRACEMAP_SIZE];
    float skyground[TRACEMAP_SIZE][TRACEMAP_SIZE];
    float ground[TRACEMAP_SIZE][TRACEMAP_SIZE];
    vec2_t world_mins;
    vec2_t world_maxs;
    int groundfloor;
    int groundceil;
    float one_over_mapgrid_factor[2];
} tracemap_t;

extern tracemap_t tracemap;

// rawmapname is lowered in place; false when the file is missing or malformed
kboolean BG_LoadTraceMap(char* rawmapname, const vec2_t world_mins, const vec2_t world_maxs);
// the same on a file already in memory
kboolean BG_ReadTraceMap(const unsigned char* data, int length, const vec2_t world_mins,
                         const vec2_t world_maxs);
float BG_GetSkyHeightAtPoint(const vec3_t pos);
float BG_GetSkyGroundHeightAtPoint(const vec3_t pos);
float BG_GetGroundHeightAtPoint(const vec3_t pos);
int BG_GetTracemapGroundFloor(void);
