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
// a small clipped, circular automap following the player (nothing calls it yet)
void CG_DrawAutoMap(void);
// whether a client of the viewer's team is selected on the map
kboolean CG_PlayerSelected(void);
// the entry nearest the cursor on the panel's map (352 square at 64, 23), within 8 units
mapEntityData_t* CG_ScanForCommandCentreEntity(void);
kboolean CG_CommandCentreLayersClick(void);
kboolean CG_CommandCentreClick(int key);
// The viewer's spawn points on a map drawn at (px, py, pw, ph), or in its clipping window.
// With draw set each shows its troop count, and with expand set the one under the cursor
// claims the hover text with its name instead. Returns the spawn point under the cursor, or -1.
int CG_DrawSpawnPointInfo(float px, float py, float pw, float ph, kboolean draw,
                          mapScissor_t* scissor, kboolean expand);

// map markers (cg_mapmarkers.cpp)
void CG_RegisterVKRNavigationMedia(void);
void CG_DrawVKRNavigationPlayer(float x, float y, float w, float h, int clientNum, kboolean dead,
                                float turns);
void CG_DrawObjectiveLetter(float x, float y, int kind, float size);
// the snapshot the objective markers are placed from
const snapshot_t* CG_VKRMarkerSnapshot(void);
// flag picture of a team flag item or a numbered indicator: 0 terror, 1 specops, -1 none
int CG_VKRFlagPicture(const entityState_t* es);
qhandle_t CG_VKRFlagPictureHandle(int picture);
// kind 6 (bomb) or 7 (VIP files) of an item dropped for the viewer's team, else -1
int CG_VKRDroppedObjectiveKind(const entityState_t* es, int viewerTeam);
kboolean CG_VKRObjectiveIsEnemy(int kind, int team, int viewerTeam);
kboolean CG_VKRFlagItemHasHomeMarker(const centity_t* cent, const snapshot_t* snap);
void CG_DrawVKRCommandMapObjectives(float x, float y, float w, float h);

// compass (cg_compass.cpp)
void CG_RegisterVKRRadarMarkers(void);
void CG_DrawRadarIcon(float x, float y, float w, float h, const vec3_t target, qhandle_t shader,
                      qhandle_t above, qhandle_t below);
void CG_DrawCompassIcon(float x, float y, float w, float h, const vec3_t origin, const vec3_t dest,
                        qhandle_t shader);
int CG_ClassSkillForPosition(const clientInfo_t* ci, int pos);

// markers drawn by the other folders
void CG_DrawMortarMarker(int px, int py, int pw, int ph, mapScissor_t* scissor);
