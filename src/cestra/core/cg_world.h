// The map's world data on the client: its client-side entities, the light grid read from
// the map file, and the trace map the developers generate from the world.
#pragma once

#include "cg_lightgrid.h"
#include "cg_local.h"

// --- client-side map entities (cg_spawn.cpp)
void CG_ParseEntitiesFromString(void);
kboolean CG_SpawnString(const char* key, const char* defaultString, char** out);
kboolean CG_SpawnFloat(const char* key, const char* defaultString, float* out);
kboolean CG_SpawnInt(const char* key, const char* defaultString, int* out);
kboolean CG_SpawnVector(const char* key, const char* defaultString, float* out);
kboolean CG_SpawnVector2D(const char* key, const char* defaultString, float* out);
// "(x y z)" truncated to integers; eight buffers in turn
const char* vtos(const vec3_t v);

// --- tracemap generation (cg_tracemap.cpp)
void CG_GenerateTracemap(void);

// --- console words (cg_consolecmds.cpp)
// false before the first snapshot or for a word not in the table
kboolean CG_ConsoleCommand(void);
