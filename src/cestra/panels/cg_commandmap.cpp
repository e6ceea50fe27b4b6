// The command map's data: the entity list the server sends with "entnfo", the transforms from
// world positions to the map, the height layers, the automap zoom and slide, the hover text
// and the spawn-point click.
#include "cg_commandmap.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "cg_deploy.h"
#include "cg_hud.h"
#include "ui_client_calls.h"

// Turns the server's entity message into a table of map entries and works out where things lie on
// the command map and the automap. CG_ParseMapEntityInfo empties the table, has CG_ParseMapEntity
// fill it entry by entry, then computes the automap positions. Those depend on automapZoom, so
// CG_AdjustAutomapZoom computes them again after each change. CG_SpawnPointShown and the spawn
// click share one visibility test, and the hover text is held from the call that sets it until it
// is drawn.
mapEntityData_t mapEntities[MAX_MAP_ENTITIES];
int mapEntityCount = 0;
float automapZoom = 5.159f;
char cg_highlightText[256];
cg_highlightRect_t cg_highlightTextRect;

namespace
{
const float kMapSquareX = 64;
const float kMapSquareY = 23;
const float kMapSquareSize = 352;
const int kMaxLayers = 4;
const int kSpawnFilterBit = 4;
// Stored in cg.spawnTeams beside the owning team, so it has to be masked off before the owner is
// compared.
const int kSpawnDisabledBit = 0x100;
const int kAutomapSlideMs = 250;

kboolean highlightClaimed = kfalse;

int cmNextArgInt(int* offset)
{
    char buffer[16];
    trap_Argv(*offset, buffer, sizeof(buffer));
    (*offset)++;
    return std::atoi(buffer);
}

// a map coordinate from the server, in units of 128, scaled to world units; values past what
// an int holds once scaled are clamped
int cmNextArgCoordinate(int* offset)
{
    // The limit is 16777215, and 16777215 * 128 = 2147483520 still fits an int.
    const int limit = INT_MAX / 128;
    int value = cmNextArgInt(offset);
    if (value > limit)
        value = limit;
    if (value < -limit)
        value = -limit;
    return value * 128;
}

// Arguments are read strictly in sequence, so this and cmHasYaw must match what the server sends
// for each type. A wrong answer shifts every later entry of the message.
bool cmHasPosition(int type)
{
    return type != ME_CONSTRUCT && type != ME_DESTRUCT && type != ME_DESTRUCT_2 &&
           type != ME_COMMANDMAP_MARKER;
}

bool cmHasYaw(int type)
{
    return type != ME_TANK && type != ME_TANK_DEAD;
}

// Gives an offset from the map's minimum corner, with no screen position added. A point halfway
// across the map at zoom 5.159 lands at 0.5 * 100 * 5.159 = 257.95.
void automapTransform(mapEntityData_t* ent)
{
    for (int i = 0; i < 2; i++)
    {
        float world = (float)(i == 0 ? ent->x : ent->y);
        ent->automapTransformed[i] =
            (world - cg.mapcoordsMins[i]) * cg.mapcoordsScale[i] * 100 * automapZoom;
    }
}

void automapTransformAll(void)
{
    for (int i = 0; i < mapEntityCount; i++)
        automapTransform(&mapEntities[i]);
}

bool cmLocalIsSpectator(void)
{
    // An out-of-range client number counts as a spectator, which also keeps the index below within
    // the array.
    if (cg.clientNum < 0 || cg.clientNum >= MAX_CLIENTS)
        return true;
    return cgs.clientinfo[cg.clientNum].team == TEAM_SPECTATOR;
}

bool spawnPointShown(int i)
{
    // Owner 0 is open to both teams, and spectators see the points of every team. A value of 0x101
    // means owner 1 with the point disabled, so it passes the owner test for team 1 and is hidden
    // by the next one.
    int owner = cg.spawnTeams[i] & ~kSpawnDisabledBit;
    if (!cmLocalIsSpectator() && owner && owner != CG_LimboPanel_GetRealTeam())
        return false;
    if (cg.spawnTeams[i] & kSpawnDisabledBit)
        return false;
    if (cgs.ccLayers &&
        CG_CurLayerForZ(VKR_HoldFloatToInt(cg.spawnCoords[i][2])) != cgs.ccSelectedLayer)
        return false;
    return true;
}
} // namespace

kboolean CG_SpawnPointShown(int i)
{
    // The range test must come first, since spawnPointShown indexes the arrays unchecked.
    return i > 0 && i < 32 && spawnPointShown(i) ? ktrue : kfalse;
}

// Converts in place from world units to screen units inside the 352 square. A point in the middle
// of the map becomes 64 + 176 = 240 across and 23 + 176 = 199 down.
void CG_TransformToCommandMapCoord(float* coord_x, float* coord_y)
{
    *coord_x = std::fmaf(kMapSquareSize, (*coord_x - cg.mapcoordsMins[0]) * cg.mapcoordsScale[0],
                         kMapSquareX);
    *coord_y = std::fmaf(kMapSquareSize, (*coord_y - cg.mapcoordsMins[1]) * cg.mapcoordsScale[1],
                         kMapSquareY);
}

float CG_CompassRange(void)
{
    // The range shrinks as the zoom grows: 10318 / 5.159 = 2000 units at the starting zoom, and
    // 10318 at the lowest zoom of 1.
    return 10318 / automapZoom;
}

// the first layer whose ceiling is not below z; more than four layers are not kept
int CG_CurLayerForZ(int z)
{
    // With ceilings 100 and 300, z 200 gives layer 1, while z 400 is above both, prints the
    // warning and gives layer 0. Having no layers at all also ends in the warning, so
    // spawnPointShown tests ccLayers first.
    int layers = cgs.ccLayers < kMaxLayers ? cgs.ccLayers : kMaxLayers;
    for (int i = 0; i < layers; i++)
    {
        if (z <= cgs.ccLayerCeils[i])
            return i;
    }
    CG_Printf("^3Warning: no valid command map layer for z\n");
    return 0;
}

void CG_AdjustAutomapZoom(int zoomIn)
{
    // the double constants, widened: a long double 1 / 1.2 rounds some zooms the other way
    long double factor = zoomIn ? (long double)1.2 : (long double)(1.0 / 1.2);
    // From 5.159 two steps in give about 6.19 and 7.429; a third would pass the upper limit and
    // stops at 7.43.
    automapZoom = (float)((long double)automapZoom * factor);
    if (automapZoom > 7.43f)
        automapZoom = 7.43f;
    if (automapZoom < 1.0f)
        automapZoom = 1.0f;
    automapTransformAll();
}

// one entry from argument *offset on; entries past the store are read and dropped
void CG_ParseMapEntity(int* count, int* offset, team_t team)
{
    // Takes the fields of an entry that does not fit, so that *offset still moves past all its
    // arguments.
    mapEntityData_t scratch = {};
    bool stored = *count >= 0 && *count < MAX_MAP_ENTITIES;
    mapEntityData_t* ent = stored ? &mapEntities[*count] : &scratch;

    ent->type = (char)(cmNextArgInt(offset) & 0xff);
    // Read back as unsigned because a plain char may be signed, which would turn types above 127
    // negative.
    int type = (unsigned char)ent->type;
    if (cmHasPosition(type))
    {
        ent->x = cmNextArgCoordinate(offset);
        ent->y = cmNextArgCoordinate(offset);
        // The height is part of the message only on maps with layers, so ccLayers has to be set
        // before the entries are parsed.
        if (cgs.ccLayers)
            ent->z = cmNextArgCoordinate(offset);
        if (cmHasYaw(type))
            ent->yaw = cmNextArgInt(offset);
    }
    ent->data = cmNextArgInt(offset);
    ent->team = team;
    // Relative to the map's corner, unlike CG_TransformToCommandMapCoord, which adds the 64 and 23
    // of the map square.
    ent->transformed[0] =
        ((float)ent->x - cg.mapcoordsMins[0]) * cg.mapcoordsScale[0] * kMapSquareSize;
    ent->transformed[1] =
        ((float)ent->y - cg.mapcoordsMins[1]) * cg.mapcoordsScale[1] * kMapSquareSize;
    if (stored)
        (*count)++;
}

// The counts come from the server: reading stops when the table is full or the command has
// no arguments left, whatever the counts say.
void CG_ParseMapEntityInfo(int axis_number, int allied_number)
{
    // Entries begin at argument 3, after the command name and two further arguments.
    int offset = 3;
    int argc = trap_Argc();
    mapEntityCount = 0;
    for (int i = 0; i < axis_number && mapEntityCount < MAX_MAP_ENTITIES && offset < argc; i++)
        CG_ParseMapEntity(&mapEntityCount, &offset, TEAM_AXIS);
    // Count and offset carry on from the first loop, so the allied entries follow the axis ones in
    // both the message and the table.
    for (int i = 0; i < allied_number && mapEntityCount < MAX_MAP_ENTITIES && offset < argc; i++)
        CG_ParseMapEntity(&mapEntityCount, &offset, TEAM_ALLIES);
    automapTransformAll();
}

kboolean CG_CommandCentreSpawnPointClick(void)
{
    if (cgs.ccFilter & kSpawnFilterBit)
        return kfalse;
    int count = cg.spawnCount < 32 ? cg.spawnCount : 32;
    // Starts at 1 because index 0 is not a selectable point. Where two squares overlap, the lower
    // index wins.
    for (int i = 1; i < count; i++)
    {
        if (!spawnPointShown(i))
            continue;
        // The coordinates are compared directly with the cursor, so they must already be in screen
        // units here. The target is a 32-unit square centred on the point.
        if (!BG_RectContainsPoint(cg.spawnCoords[i][0] - 16, cg.spawnCoords[i][1] - 16, 32, 32,
                                  cgs.cursorX, cgs.cursorY))
            continue;
        char command[32];
        std::snprintf(command, sizeof(command), "setspawnpt %i\n", i);
        trap_SendConsoleCommand(command);
        cg.selectedSpawnPoint = i;
        cgs.ccRequestedObjective = -1;
        return ktrue;
    }
    return kfalse;
}

void CG_CommandMap_SetHighlightText(const char* text, float x, float y)
{
    K_strncpyz(cg_highlightText, text, sizeof(cg_highlightText));
    cg_highlightTextRect.x = x;
    cg_highlightTextRect.y = y;
    highlightClaimed = ktrue;
}

kboolean CG_CommandMap_HighlightClaimed(void)
{
    return highlightClaimed;
}

void CG_CommandMap_ClearHighlightClaim(void)
{
    highlightClaimed = kfalse;
}

void CG_CommandMap_DrawHighlightText(void)
{
    CG_Text_Paint_Ext(cg_highlightTextRect.x, cg_highlightTextRect.y, 0.25f, 0.25f, colorWhite,
                      cg_highlightText, 0, 0, 3, &cgs.limboFont2);
    // Emptied after drawing, so the text has to be set again for the next draw. The claim flag is
    // separate and stays set until CG_CommandMap_ClearHighlightClaim.
    cg_highlightText[0] = '\0';
}

// Slides between 650 and 268 in 250 ms, timed from the last toggle. Halfway, at 125 ms, both
// directions give 459. When the result is kfalse, *left is not written and must not be used.
kboolean CG_AutomapSlideLeft(float* left)
{
    int elapsed = CG_TimeSince(cg.time, cgs.autoMapExpandTime);
    if (cgs.autoMapExpanded)
    {
        *left = elapsed < kAutomapSlideMs ? 650 - 382.0f * elapsed / kAutomapSlideMs : 268;
        return ktrue;
    }
    if (elapsed > kAutomapSlideMs - 1)
        return kfalse;
    *left = 268 + 382.0f * elapsed / kAutomapSlideMs;
    return ktrue;
}

team_t CG_LimboPanel_GetRealTeam(void)
{
    // The same test covers a bad client number, so the lookup below runs only with a valid index.
    if (cmLocalIsSpectator())
        return CG_LimboPanel_GetTeam();
    return (team_t)cgs.clientinfo[cg.clientNum].team;
}
