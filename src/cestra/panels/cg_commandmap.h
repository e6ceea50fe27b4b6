// The command map's shared data: the entity list of "entnfo", the map frame and its
// transforms, the height layers, the automap zoom, the hover text and the spawn-point click,
// and the compass-map and mortar-map mathematics beside it.
#pragma once

#include <cstddef>

#include "cg_local.h"

#define MAX_MAP_ENTITIES 1024

typedef enum
{
    ME_PLAYER,
    ME_PLAYER_REVIVE,
    ME_PLAYER_DISGUISED,
    ME_CONSTRUCT,
    ME_DESTRUCT,
    ME_DESTRUCT_2,
    ME_LANDMINE,
    ME_TANK,
    ME_TANK_DEAD,
    ME_COMMANDMAP_MARKER,
} mapEntityType_t;

typedef struct
{
    int x, y, z;
    int yaw;
    int data;
    char type;
    vec2_t transformed;
    vec2_t automapTransformed;
    team_t team;
} mapEntityData_t;

// the window a clipped map draws into
typedef struct
{
    vec2_t tl;
    vec2_t br;
    kboolean circular;
    float zoomFactor;
} mapScissor_t;

extern mapEntityData_t mapEntities[MAX_MAP_ENTITIES];
extern int mapEntityCount;
extern float automapZoom;
extern char cg_highlightText[256];
// where the hover text is drawn (width and height unused)
typedef struct
{
    float x, y, w, h;
} cg_highlightRect_t;
extern cg_highlightRect_t cg_highlightTextRect;

void CG_TransformToCommandMapCoord(float* coord_x, float* coord_y);
float CG_CompassRange(void);
int CG_CurLayerForZ(int z);
void CG_AdjustAutomapZoom(int zoomIn);
void CG_ParseMapEntityInfo(int axis_number, int allied_number);
void CG_ParseMapEntity(int* count, int* offset, team_t team);
kboolean CG_CommandCentreSpawnPointClick(void);
// whether spawn point i (1..31) is one the viewer may pick on the shown layer
kboolean CG_SpawnPointShown(int i);
void CG_CommandMap_SetHighlightText(const char* text, float x, float y);
void CG_CommandMap_DrawHighlightText(void);
// whether a hover text was claimed during the current map drawing
kboolean CG_CommandMap_HighlightClaimed(void);
void CG_CommandMap_ClearHighlightClaim(void);
// left edge of the expanded automap, and whether it is drawn at all
kboolean CG_AutomapSlideLeft(float* left);

team_t CG_LimboPanel_GetRealTeam(void);

kboolean VKR_CompassMapPath(int mode, const char* map, char* path, size_t size);
kboolean VKR_CompassMapTexCoord(const float* origin, const float* mins, const float* maxs,
                                float yaw, float radius, float x, float y, float* st);
kboolean VKR_CompassPoint(const float* origin, const float* target, float yaw, float radius,
                          int mapVisible, float* point);
kboolean VKR_CommandMapPoint(const float* target, const float* mins, const float* maxs,
                             float* point);
void VKR_MortarMapProject(const float* position, int px, int py, int pw, int ph,
                          const mapScissor_t* scissor, float* point);
kboolean VKR_MortarMapCulled(const float* point, const mapScissor_t* scissor);
void VKR_MortarMapOffset(const float* point, int px, int py, const mapScissor_t* scissor,
                         float* out);
float VKR_MortarMapAngle(float yaw);
