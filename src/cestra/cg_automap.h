// The command map drawing: the map picture with its grid and entity icons, and the expanded
// automap that slides in from the right edge of the HUD.
#pragma once

#include "cg_commandmap.h"
#include "cg_hud.h"

void CG_DrawMap(float x, float y, float w, float h, int filter, mapScissor_t* scissor,
                kboolean interactive, float alpha, kboolean borderblend);
void CG_DrawExpandedAutoMap(void);
void CG_DrawMapEntity(mapEntityData_t* ent, float x, float y, float w, float h, int filter,
                      mapScissor_t* scissor, kboolean interactive, const snapshot_t* snap,
                      int iconSize);
void CG_DrawGrid(float x, float y, float w, float h, mapScissor_t* scissor);
void CG_DrawGridLine(float line[4], float x, float y, float w, float h, kboolean vertical);
// the grid's step and first line for a map extent: at least 7 cells, steps of 50 down from
// 1200 and never below 50, the margin left over split on both sides
void VKR_GridSteps(double extent, float* step, float* start);
void CG_RegisterAutomapGraphics(void);

// map markers (cg_mapmarkers.cpp)
void CG_RegisterVKRNavigationMedia(void);
void CG_DrawVKRNavigationPlayer(float x, float y, float w, float h, int clientNum, kboolean dead,
                                float turns);
void CG_DrawObjectiveLetter(float x, float y, int kind, float size);

// markers drawn by services not built yet (cg_stub_services.cpp)
void CG_DrawVKRCommandMapObjectives(float x, float y, float w, float h);
void CG_DrawMortarMarker(int px, int py, int pw, int ph, mapScissor_t* scissor);
