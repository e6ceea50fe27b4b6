// The command map as the expanded automap shows it: the level's map picture, a lettered and
// numbered grid, the entities of the "entnfo" list (team-mates with their headings,
// objectives, landmines), the mortar markers and the objective markers, in a decorated
// frame that slides in from the right edge of the HUD.
#include <cstdio>
#include <cmath>
#include <cstring>

#include "cg_automap.h"
#include "cg_draw2d.h"
#include "cg_fireteams.h"

namespace
{
// A set bit in a filter hides its kind of entry, so a filter of 0 shows everything. kFilter0x20
// has the value 16; the 0x20 in its name is the objective spawnflag it is paired with in
// drawObjective.
const float kMapBackground[4] = {0.055f, 0.07f, 0.08f, 0.94f};
const float kMapWhite[4] = {1, 1, 1, 1};
const float kMapRed[4] = {1, 0, 0, 1};
const float kMapYellow[4] = {1, 1, 0, 1};
const float kMapOrange[4] = {1, 0.5f, 0, 1};
const float kBlackLabel[4] = {0, 0, 0, 1};
const int kFilterAxis = 1, kFilterAllies = 2, kFilterCmdPost = 8, kFilter0x20 = 16;
const int kFilterConstruct = 32, kFilterDestruct = 64, kFilterTank = 128;
const int kMapDisguisedBit = 1 << PW_OPS_DISGUISED;
// the small automap's corner (the expanded one's top), the panel map's corner, left mouse
const float kAutomapX = 520, kAutomapY = 20;
const float kPanelMapX = 64, kPanelMapY = 23;
const int kAutomapMouse1 = 178;

// The last choice of chooseMapPicture. Map name, mode and layer form the key; the shader is the
// result and may be 0, so a search that found nothing is remembered as well.
struct MapPictureCache
{
    char map[64];
    qhandle_t shader;
    int mode;
    int layer;
} mapPicture;

// Line spacing and first-line offset per axis, in world units. CG_DrawGrid fills this once and
// shares it between the full map and the clipped window; CG_RegisterAutomapGraphics clears it.
struct GridState
{
    bool done;
    vec2_t step;
    vec2_t start;
} grid;

// a candidate picture counts when the file has bytes and the renderer takes it
qhandle_t tryPicture(const char* path)
{
    fileHandle_t f = 0;
    int length = trap_FS_FOpenFile(path, &f, FS_READ);
    // Closing comes before the length test so that an empty file does not keep its handle open.
    if (f)
        trap_FS_FCloseFile(f);
    if (!f || length <= 0)
        return 0;
    return trap_R_RegisterShaderNoMip(path);
}

// Tries up to three sources in order: the mode 2 picture, the picture of the selected layer, then
// the mode 1 picture. The first one that registers wins, and the file system is only touched when
// the cache key changes.
qhandle_t chooseMapPicture(void)
{
    int mode = cg_drawCompass.integer == 3 ? 2 : 1;
    // Without layers the key is fixed at -1, so a leftover ccSelectedLayer can neither force a new
    // search nor name a layer picture.
    int layer = cgs.ccLayers ? cgs.ccSelectedLayer : -1;
    if (!K_stricmp(mapPicture.map, cgs.rawmapname) && mapPicture.mode == mode &&
        mapPicture.layer == layer)
        return mapPicture.shader;
    // The key is stored before the search. If every candidate fails, the next frame still matches
    // and returns 0 instead of opening the files again.
    K_strncpyz(mapPicture.map, cgs.rawmapname, sizeof(mapPicture.map));
    mapPicture.mode = mode;
    mapPicture.layer = layer;
    mapPicture.shader = 0;
    char path[64];
    if (mode == 2 && VKR_CompassMapPath(2, cgs.rawmapname, path, sizeof(path)))
        mapPicture.shader = tryPicture(path);
    if (!mapPicture.shader && layer >= 0)
    {
        // snprintf returns the length it wanted to write. A result of 64 or more means the path
        // was cut short, and a cut path could name a different file, so it is not tried.
        int n = std::snprintf(path, sizeof(path), "levelshots/%s_%d_cc.tga", cgs.rawmapname, layer);
        if (n > 0 && n < (int)sizeof(path))
            mapPicture.shader = tryPicture(path);
    }
    if (!mapPicture.shader && VKR_CompassMapPath(1, cgs.rawmapname, path, sizeof(path)))
        mapPicture.shader = tryPicture(path);
    return mapPicture.shader;
}

// Maps a world position to map units relative to the map's own corner; entryPoint adds the screen
// offset later. With mins of -4096, a scale of 1/8192 and w of 352, world x 0 gives 4096 / 8192 *
// 352 = 176.
void transformEntry(mapEntityData_t* ent, const float* origin, float w, float h)
{
    ent->transformed[0] = (origin[0] - cg.mapcoordsMins[0]) * cg.mapcoordsScale[0] * w;
    ent->transformed[1] = (origin[1] - cg.mapcoordsMins[1]) * cg.mapcoordsScale[1] * h;
}

// the window's own copy of a live position: the full-map transform at the automap's zoom
void transformForWindow(mapEntityData_t* ent, const mapScissor_t* scissor)
{
    // Needs a fresh transformed made with the window's own w and h: multiplying by the zoom then
    // gives a place on the zoomed map, the same space that tl and br are measured in.
    if (!scissor)
        return;
    ent->automapTransformed[0] = ent->transformed[0] * scissor->zoomFactor;
    ent->automapTransformed[1] = ent->transformed[1] * scissor->zoomFactor;
}

// where an entry stands on the screen: its full-map place, or its place in the window
void entryPoint(const mapEntityData_t* ent, float x, float y, const mapScissor_t* scissor,
                float* px, float* py)
{
    if (!scissor)
    {
        *px = ent->transformed[0] + x;
        *py = ent->transformed[1] + y;
        return;
    }
    *px = ent->automapTransformed[0] - scissor->tl[0] + x;
    *py = ent->automapTransformed[1] - scissor->tl[1] + y;
}

// an entry outside the clipping window (the inscribed circle of a circular one)
bool outsideWindow(const mapEntityData_t* ent, const mapScissor_t* scissor)
{
    if (!scissor)
        return false;
    // Uses automapTransformed, so a live entry must pass through transformForWindow before this
    // test.
    const float* p = ent->automapTransformed;
    if (scissor->circular)
    {
        // Centre and radius come from the window's corners, and squares are compared to avoid a
        // root. For corners 40,40 and 140,140 the centre is 90,90 and r is 50; a point at 130,130
        // gives 3200 > 2500 and is outside, although the square would hold it.
        float cx = (scissor->tl[0] + scissor->br[0]) * 0.5f;
        float cy = (scissor->tl[1] + scissor->br[1]) * 0.5f;
        float r = (scissor->br[0] - scissor->tl[0]) * 0.5f;
        float dx = p[0] - cx, dy = p[1] - cy;
        return dx * dx + dy * dy > r * r;
    }
    return p[0] < scissor->tl[0] || p[0] > scissor->br[0] || p[1] < scissor->tl[1] ||
           p[1] > scissor->br[1];
}

// objective and mine icons grow with the map's zoom
float iconZoom(const mapScissor_t* scissor)
{
    // A window zoom of 5.159 draws icons at their plain size; twice that zoom doubles them.
    return scissor ? scissor->zoomFactor / 5.159f : cgs.ccZoomFactor;
}

bool hiddenByLayer(int z)
{
    // On a map without layers no height is hidden.
    return cgs.ccLayers && CG_CurLayerForZ(z) != cgs.ccSelectedLayer;
}

// Leaves the renderer's colour reset, so callers must set their own colour again afterwards. A
// NULL colour draws the ring untinted.
void drawHighlight(float x, float y, float e, const float* colour)
{
    if (!cgHudMedia.ccPlayerHighlight)
        return;
    trap_R_SetColor(colour);
    CG_DrawPic(x, y, e, e, cgHudMedia.ccPlayerHighlight);
    trap_R_SetColor(NULL);
}

// Filters the entry, refreshes its place from the best position the client has, tests layer and
// window, then paints highlight, voice icon and arrow in that order so the arrow lies on top. The
// refreshed place, height and heading are written back into the entry.
void drawPlayer(mapEntityData_t* ent, float x, float y, float w, float h, int filter,
                const mapScissor_t* scissor, const snapshot_t* snap, float iconSize)
{
    int client = ent->data;
    // data is used as an index into clientinfo and cg_entities, so it is checked before either is
    // touched.
    if (client < 0 || client >= MAX_CLIENTS)
        return;
    const clientInfo_t* ci = &cgs.clientinfo[client];
    centity_t* cent = &cg_entities[client];
    // Besides the two filter bits, this drops clients that are on neither side, such as
    // spectators.
    if (!ci->infoValid || (ci->team == TEAM_ALLIES && (filter & kFilterAllies)) ||
        (ci->team == TEAM_AXIS && (filter & kFilterAxis)) ||
        (ci->team != TEAM_AXIS && ci->team != TEAM_ALLIES))
        return;
    // The list entry can outlast the disguise; the powerup bit of the client's entity decides
    // whether it still shows.
    if (ent->type == ME_PLAYER_DISGUISED && !(cent->currentState.powerups & kMapDisguisedBit))
        return;

    bool sameTeam = snap && ci->team == snap->ps.persistant[PERS_TEAM];
    // The own arrow follows the predicted position and view angles, so it moves with the player's
    // input rather than with the received list.
    if (client == cg.clientNum)
    {
        transformEntry(ent, cg.predictedPlayerEntity.lerpOrigin, w, h);
        transformForWindow(ent, scissor);
        ent->z = VKR_HoldFloatToInt(cg.predictedPlayerEntity.lerpOrigin[2]);
        ent->yaw = VKR_HoldFloatToInt(cg.predictedPlayerState.viewangles[YAW]);
    }
    else if (sameTeam && cent->currentValid)
    {
        // A team-mate in the current snapshot uses the interpolated position. Others keep the
        // place, height and yaw already in the entry, except for a revive marker, which is dropped
        // without a live position.
        transformEntry(ent, cent->lerpOrigin, w, h);
        transformForWindow(ent, scissor);
        ent->z = VKR_HoldFloatToInt(cent->lerpOrigin[2]);
        ent->yaw = VKR_HoldFloatToInt(cent->lerpAngles[YAW]);
    }
    else if (ent->type == ME_PLAYER_REVIVE)
        return;
    // This has to follow the refresh above, since it tests the height and place that were just
    // written.
    if (hiddenByLayer(ent->z) || outsideWindow(ent, scissor))
        return;

    // iconSize is half the edge. A size of 6 gives a 12 by 12 box whose corner lies 6 left of and
    // above the point.
    float e = 2 * iconSize;
    float px, py;
    entryPoint(ent, x, y, scissor, &px, &py);
    float cx = px - iconSize, cy = py - iconSize;
    // A revive marker has no heading and takes no highlight, name or voice icon.
    if (ent->type == ME_PLAYER_REVIVE)
    {
        CG_DrawVKRNavigationPlayer(cx, cy, e, e, client, ktrue, 0);
        return;
    }
    // The first match decides the ring: the own player, then a disguised one, then fireteam
    // members, then other selected team-mates. Selection turns the ring red in every case but the
    // disguised one.
    if (client == cg.clientNum)
        drawHighlight(cx, cy, e, ci->ccSelected ? kMapRed : kMapYellow);
    else if (ent->type == ME_PLAYER_DISGUISED)
        drawHighlight(cx, cy, e, kMapOrange);
    else if (sameTeam && CG_IsOnSameFireteam(cg.clientNum, client))
    {
        drawHighlight(cx, cy, e, ci->ccSelected ? kMapRed : NULL);
        // Names are painted on the full map only; the small window leaves them out.
        if (!scissor)
            CG_Text_Paint_Ext(px, py + iconSize, 0.2f, 0.2f, kMapWhite, ci->name, 0, 0,
                              ITEM_TEXTSTYLE_SHADOWED, &cgs.limboFont2);
    }
    else if (sameTeam && ci->ccSelected)
        drawHighlight(cx, cy, e, kMapRed);
    // a speaking player's voice-chat icon beside the arrow
    const centity_t* speaker =
        client == cg.clientNum ? &cg.predictedPlayerEntity : (sameTeam ? cent : nullptr);
    // The fixed offset of 12 is the full width of the box at iconSize 6, so on the full map the
    // icon starts exactly at its right edge.
    if (speaker && speaker->voiceChatSpriteTime > cg.time)
        CG_DrawPic(cx + 12, cy, e / 2, e / 2, speaker->voiceChatSprite);
    trap_R_SetColor(kMapWhite);
    // The angle is passed as a fraction of a turn: yaw 90 gives 0, yaw 0 gives 0.25 and yaw 180
    // gives -0.25.
    CG_DrawVKRNavigationPlayer(cx, cy, e, e, client, kfalse, (90.0f - ent->yaw) / 360.0f);
    trap_R_SetColor(NULL);
}

// NULL stands for an index out of range; drawObjective then goes without custom pictures,
// spawnflag filtering and hover text.
const oidInfo_t* objectiveInfo(int index)
{
    return (index >= 0 && index < 18) ? &cgs.oidInfo[index] : NULL;
}

// the trigger of an objective in the snapshot, or none
centity_t* objectiveTrigger(int teamNum)
{
    if (!cg.snap)
        return NULL;
    // A linear search in which the first trigger with this teamNum wins. The number is
    // range-checked because it indexes cg_entities, whose interpolated origin the caller wants.
    for (int i = 0; i < cg.snap->numEntities && i < MAX_ENTITIES_IN_SNAPSHOT; i++)
    {
        const entityState_t* es = &cg.snap->entities[i];
        if (es->eType == ET_OID_TRIGGER && es->teamNum == teamNum && es->number >= 0 &&
            es->number < MAX_GENTITIES)
            return &cg_entities[es->number];
    }
    return NULL;
}

// The result has three meanings: -1 hides the entry, 0 means no standard picture but lets the
// caller still supply one, and anything else is the picture to draw.
qhandle_t objectivePicture(const mapEntityData_t* ent, const centity_t* cent, int filter, int side)
{
    switch (ent->type)
    {
    case ME_CONSTRUCT:
        return (filter & kFilterConstruct) ? -1 : cgHudMedia.ccConstructIcon[side];
    // These types get their picture later in drawObjective, from the command post flag or the
    // objective's custom image.
    case ME_DESTRUCT_2:
    case ME_COMMANDMAP_MARKER:
        return 0;
    case ME_TANK:
    case ME_TANK_DEAD:
        return (filter & kFilterTank) ? -1 : cgHudMedia.ccTankIcon;
    default:
    {
        if (filter & kFilterDestruct)
            return -1;
        // effect1Time is used as a picture index from 0 to 2. A missing entity counts as state 0,
        // and a value outside the range yields no picture.
        int state = cent ? cent->currentState.effect1Time : 0;
        return (state >= 0 && state < 3) ? cgHudMedia.ccDestructIcon[state][side] : 0;
    }
    }
}

// the selected objective's icon grows by up to 12 and back every 1400 ms
float objectivePulse(int time)
{
    // Rises for 700 ms and falls for 700 ms: t = 350 gives 6, t = 700 gives 12 and t = 1050 gives
    // (1 - 0.5) * 12 = 6.
    const int t = time % 1400;
    return t <= 700 ? (float)t * 12 / 700 : (1 - (float)(t - 700) / 700) * 12;
}

// Finds the live origin and the objective record, tests layer and window, settles the picture,
// then works out a size from hover or selection. Every way out after the dead tank's tint resets
// the colour.
void drawObjective(mapEntityData_t* ent, float x, float y, float w, float h, int filter,
                   const mapScissor_t* scissor, bool interactive)
{
    centity_t* cent = NULL;
    const oidInfo_t* info = NULL;
    // Starts from the received position, which still serves the layer test when no live origin is
    // found.
    vec3_t origin = {(float)ent->x, (float)ent->y, (float)ent->z};
    // the received position only stands for a tank without its trigger entity
    bool live = true;
    // For these types data is an entity number and the objective index comes from modelindex2; for
    // the other types data is itself the objective index. This relies on the order of the enum
    // values.
    if (ent->type >= ME_CONSTRUCT && ent->type <= ME_DESTRUCT_2)
    {
        if (ent->data < 0 || ent->data >= MAX_GENTITIES)
            return;
        cent = &cg_entities[ent->data];
        VectorCopy(cent->lerpOrigin, origin);
        info = objectiveInfo(cent->currentState.modelindex2);
    }
    else if (ent->type == ME_TANK || ent->type == ME_TANK_DEAD)
    {
        cent = objectiveTrigger(ent->data);
        if (cent)
            VectorCopy(cent->lerpOrigin, origin);
        else
            live = false;
        info = objectiveInfo(ent->data);
    }
    else
    {
        info = objectiveInfo(ent->data);
        if (info)
            VectorCopy(info->origin, origin);
        else
            live = false;
    }
    // Without a live origin the entry keeps its earlier place; on the full map that is the one
    // CG_DrawMap computed from the received position.
    if (live)
    {
        transformEntry(ent, origin, w, h);
        transformForWindow(ent, scissor);
    }
    if (hiddenByLayer(VKR_HoldFloatToInt(origin[2])) || outsideWindow(ent, scissor))
        return;
    // Index 0 is Axis and 1 is any other team, in step with the icon pairs filled by
    // CG_RegisterAutomapGraphics.
    int side = ent->team == TEAM_AXIS ? 0 : 1;
    qhandle_t picture = objectivePicture(ent, cent, filter, side);
    if (picture < 0)
        return;
    if (ent->type == ME_TANK_DEAD)
        trap_R_SetColor(kMapRed);
    if (info)
    {
        // A second filter, by the objective's spawnflags instead of the entry's type, so a tank
        // objective is also hidden when it is listed as some other type.
        int flags = info->spawnflags;
        if (((filter & kFilterTank) && (flags & 0x10)) ||
            ((filter & kFilter0x20) && (flags & 0x20)) ||
            ((flags & 0x40) && (filter & kFilterCmdPost)))
        {
            // The dead tank's red may already be set here and would tint whatever is drawn next.
            trap_R_SetColor(NULL);
            return;
        }
        // The order sets the priority: the command post picture replaces the standard one, and a
        // custom image for the side replaces both.
        if ((flags & 0x40) && ent->type == ME_DESTRUCT_2)
            picture = cgHudMedia.ccCmdPost[side];
        qhandle_t custom = side == 0 ? info->customimageaxis : info->customimageallies;
        if (custom)
            picture = custom;
    }
    const bool tank = ent->type == ME_TANK || ent->type == ME_TANK_DEAD;
    float cx, cy;
    entryPoint(ent, x, y, scissor, &cx, &cy);
    // Plain icons are 32, a hovered one 48, and a selected one pulses between 32 and 44. For
    // objectives the low eight bits of yaw are a mask, not a heading: with ccSelectedObjective at
    // 2, the entry pulses if bit value 4 is set.
    float size = 32;
    bool hovered = false;
    // The hover box stays 16 units to each side whatever the icon's scale. An earlier claim of the
    // highlight in this draw keeps overlapping objectives from answering together.
    if (interactive && info && !CG_CommandMap_HighlightClaimed() &&
        std::fabs(cgs.cursorX - cx) <= 16 && std::fabs(cgs.cursorY - cy) <= 16)
    {
        size = 48;
        hovered = true;
    }
    else if (interactive && cgs.ccSelectedObjective >= 0 && cgs.ccSelectedObjective < 8 &&
             (ent->yaw & 0xff & (1 << cgs.ccSelectedObjective)))
        size = 32 + objectivePulse(cg.time);
    const float iconW = size * iconZoom(scissor);
    // A tank icon is half as high as it is wide, for example 32 by 16 at scale 1.
    const float iconH = (tank ? size / 2 : size) * iconZoom(scissor);
    if (picture)
        CG_DrawPic(cx - iconW / 2, cy - iconH / 2, iconW, iconH, picture);
    if (hovered)
        CG_CommandMap_SetHighlightText(
            info->name, cx - 0.5f * (float)CG_Text_Width_Ext(info->name, 0.2f, 0, &cgs.limboFont2),
            cy - 8);
    trap_R_SetColor(NULL);
}

// A mine has no live entity behind it here; its height and place are used as they stand in the
// entry, and data holds the team that selects the picture.
void drawLandmine(const mapEntityData_t* ent, float x, float y, const mapScissor_t* scissor)
{
    if (hiddenByLayer(ent->z) || outsideWindow(ent, scissor))
        return;
    float size = 12 * iconZoom(scissor);
    float px, py;
    entryPoint(ent, x, y, scissor, &px, &py);
    trap_R_SetColor(kMapWhite);
    CG_DrawPic(px - size / 2, py - size / 2, size, size,
               ent->data == TEAM_AXIS ? cgHudMedia.commandCentreAxisMineShader
                                      : cgHudMedia.commandCentreAlliedMineShader);
    trap_R_SetColor(NULL);
}

// half the chord of a circle of radius r at distance d from its centre, 0 outside it
float halfChord(float r, float d)
{
    float rest = r * r - d * d;
    // Keeps zero and negative values out of the reciprocal root below. Inverting that root gives
    // the plain one: r = 50 and d = 30 leave 1600, hence 40.
    if (!(rest > 0))
        return 0;
    return (float)(1.0 / (double)VKR_ReciprocalSquareRootValue(rest));
}

// the first line at or after the window's edge
float firstInWindow(float start, float step)
{
    if (start >= 0)
        return start;
    // Skips whole steps, so the lines stay fixed to the map while the window scrolls. A start of
    // -130 with a step of 50 adds ceil(2.6) = 3 steps and gives 20. The step must be above zero.
    return start + std::ceil(-start / step) * step;
}

// Clipped grid: the lines scroll with the window, carry no labels and, in a circular
// window, end at the circle.
void drawClippedGrid(float x, float y, float w, float h, const mapScissor_t* scissor, double dx,
                     double dy)
{
    float xscale = (float)(scissor->zoomFactor * w / std::fabs(dx));
    float yscale = (float)(scissor->zoomFactor * h / std::fabs(dy));
    float colStep = xscale * grid.step[0], rowStep = yscale * grid.step[1];
    // A step of zero would never move the loops below forward.
    if (!(colStep > 0) || !(rowStep > 0))
        return;
    const vec4_t line = {0.0525f, 0.05f, 0.025f, 0.4f};
    trap_R_SetColor(line);
    for (float gx = firstInWindow(xscale * grid.start[0] - scissor->tl[0], colStep); gx < w;
         gx += colStep)
    {
        float top = y, length = h;
        if (scissor->circular)
        {
            // The line's distance from the centre gives its half length inside the circle; lines
            // at or beyond the rim are skipped.
            float half = halfChord(w * 0.5f, gx - w * 0.5f);
            if (!(half > 0))
                continue;
            top = y + h * 0.5f - half;
            length = 2 * half;
        }
        // The array is built anew for each line because CG_DrawGridLine converts it to screen
        // pixels in place.
        float l[4] = {gx + x, top, 0, length};
        CG_DrawGridLine(l, x, y, w, h, ktrue);
    }
    for (float gy = firstInWindow(yscale * grid.start[1] - scissor->tl[1], rowStep); gy < h;
         gy += rowStep)
    {
        float left = x, length = w;
        if (scissor->circular)
        {
            float half = halfChord(h * 0.5f, gy - h * 0.5f);
            if (!(half > 0))
                continue;
            left = x + w * 0.5f - half;
            length = 2 * half;
        }
        float l[4] = {left, gy + y, length, 0};
        CG_DrawGridLine(l, x, y, w, h, kfalse);
    }
    trap_R_SetColor(NULL);
}

// the clipped map picture: the part of the zoomed map the window shows, over the mask
void drawClippedPicture(float x, float y, float w, float h, const mapScissor_t* scissor,
                        qhandle_t picture)
{
    if (scissor->br[0] < scissor->tl[0])
        return;
    // The mask has to be drawn before the picture that goes over it.
    CG_DrawPic(x, y, w, h, cgHudMedia.commandCentreAutomapMaskShader);
    float zw = scissor->zoomFactor * w, zh = scissor->zoomFactor * h;
    // CG_AdjustFrom640 changes its arguments, so it works on copies.
    float sx = x, sy = y, sw = w, sh = h;
    CG_AdjustFrom640(&sx, &sy, &sw, &sh);
    // Dividing by the zoomed map's size turns the window's corners into texture coordinates: at
    // zoom 5 and w 100, a window from 150 to 250 shows 0.3 to 0.5 of the picture.
    if (picture && zw > 0 && zh > 0)
        trap_R_DrawStretchPic(sx, sy, sw, sh, scissor->tl[0] / zw, scissor->tl[1] / zh,
                              scissor->br[0] / zw, scissor->br[1] / zh, picture);
    // Covers no area, so it paints nothing; it only passes the renderer another shader after the
    // map picture.
    trap_R_DrawStretchPic(0, 0, 0, 0, 0, 0, 0, 0, cgs.media.whiteShader);
}

// Mirrored pieces come from the caller swapping s0 with s1 or t0 with t1.
void drawFramePiece(float x, float y, float w, float h, float s0, float t0, float s1, float t1,
                    qhandle_t shader)
{
    CG_AdjustFrom640(&x, &y, &w, &h);
    trap_R_DrawStretchPic(x, y, w, h, s0, t0, s1, t1, shader);
}
} // namespace

void VKR_GridSteps(double extent, float* step, float* start)
{
    // Takes the largest multiple of 50, up to 1200, that gives at least seven cells, then halves
    // the remainder so the margins at both ends match. An extent of 5000 gives 6.67 cells at 750
    // and 7.14 at 700, so the step is 700; the 100 left over puts the first line at 50.
    double size = std::fabs(extent);
    double s = 1200;
    // never below 50: a small map gets fewer cells rather than no end of lines
    while (s > 50 && size / s < 7)
        s -= 50;
    double cells = size / s;
    double fraction = cells - (double)VKR_TruncateNativeInteger((kext_t)cells);
    *step = (float)s;
    *start = (float)(fraction * s * 0.5);
}

// Takes the line and its clip rectangle in 640-wide HUD units, scales both to the screen and draws
// the part inside. The caller's line array is overwritten.
void CG_DrawGridLine(float line[4], float x, float y, float w, float h, kboolean vertical)
{
    CG_AdjustFrom640(&line[0], &line[1], &line[2], &line[3]);
    CG_AdjustFrom640(&x, &y, &w, &h);
    // The thickness is set after scaling, so a line is one real pixel wide at any resolution.
    if (vertical)
        line[2] = 1;
    else
        line[3] = 1;
    float left = line[0] > x ? line[0] : x;
    float top = line[1] > y ? line[1] : y;
    float right = line[0] + line[2] < x + w ? line[0] + line[2] : x + w;
    float bottom = line[1] + line[3] < y + h ? line[1] + line[3] : y + h;
    if (right - left > 0 && bottom - top > 0)
        trap_R_DrawStretchPic(left, top, right - left, bottom - top, 0, 0, 0, 1,
                              cgs.media.whiteShader);
}

// The full map gets labelled lines, a clipped window goes to drawClippedGrid. Both use the same
// world-unit steps, so their lines fall on the same places of the level.
void CG_DrawGrid(float x, float y, float w, float h, mapScissor_t* scissor)
{
    double dx = cg.mapcoordsMaxs[0] - cg.mapcoordsMins[0];
    double dy = cg.mapcoordsMins[1] - cg.mapcoordsMaxs[1];
    // The steps are worked out on the first call only, so the map's extents must be known by then;
    // later changes have no effect until the grid state is cleared.
    if (!grid.done)
    {
        VKR_GridSteps(dx, &grid.step[0], &grid.start[0]);
        VKR_GridSteps(dy, &grid.step[1], &grid.start[1]);
        grid.done = true;
    }
    // a reversed map counts by its size; a map without extent gets no grid
    if (!(std::fabs(dx) > 0) || !(std::fabs(dy) > 0))
        return;
    if (scissor)
    {
        drawClippedGrid(x, y, w, h, scissor, dx, dy);
        return;
    }
    float xscale = (float)(w / std::fabs(dx)), yscale = (float)(h / std::fabs(dy));
    float colStep = xscale * grid.step[0], rowStep = yscale * grid.step[1];
    // As in the clipped grid, a step of zero would keep the loops from ending.
    if (!(colStep > 0) || !(rowStep > 0))
        return;
    const vec4_t line = {0.0525f, 0.05f, 0.025f, 1};
    const fontInfo_t* font = &cgs.limboFont2;

    // '@' comes just before 'A' and marks that no column is complete yet. The first line gets no
    // label; the second prints A half a step back, in the middle of the column between them.
    char label[16] = "@";
    for (float gx = xscale * grid.start[0]; gx < w; gx += colStep)
    {
        if (label[0] != '@')
        {
            float tw = (float)CG_Text_Width_Ext(label, 0.2f, 0, font);
            float th = (float)CG_Text_Height_Ext(label, 0.2f, 0, font);
            CG_Text_Paint_Ext(gx + x - 0.5f * colStep - 0.5f * tw,
                              y + yscale * grid.start[1] + 1.5f * th, 0.2f, 0.2f, kBlackLabel,
                              label, 0, 0, 0, font);
        }
        // Set again for every line because the label before it was painted in its own colour.
        trap_R_SetColor(line);
        float l[4] = {gx + x, y, 0, h};
        CG_DrawGridLine(l, x, y, w, h, ktrue);
        label[0] = (char)(unsigned char)(label[0] + 1);
    }
    // Works like '@' for the columns: the first line has no label, and the row between the first
    // and second line is numbered 0.
    int number = -1;
    for (float gy = yscale * grid.start[1]; gy < h; gy += rowStep)
    {
        if (number >= 0)
        {
            char text[16];
            std::snprintf(text, sizeof(text), "%i", number);
            float th = (float)CG_Text_Height_Ext(text, 0.2f, 0, font);
            CG_Text_Paint_Ext(
                x + xscale * grid.start[0] + 0.5f * CG_Text_Width_Ext("0", 0.2f, 0, font),
                gy + y - 0.5f * rowStep + 0.5f * th, 0.2f, 0.2f, kBlackLabel, text, 0, 0, 0, font);
        }
        trap_R_SetColor(line);
        float l[4] = {x, gy + y, w, 0};
        CG_DrawGridLine(l, x, y, w, h, kfalse);
        number++;
    }
    trap_R_SetColor(NULL);
}

void CG_DrawMapEntity(mapEntityData_t* ent, float x, float y, float w, float h, int filter,
                      mapScissor_t* scissor, kboolean interactive, const snapshot_t* snap,
                      int iconSize)
{
    // Relies on the enum order: types up to ME_PLAYER_DISGUISED are players, and any later type
    // except ME_LANDMINE is treated as an objective.
    if (ent->type <= ME_PLAYER_DISGUISED)
        drawPlayer(ent, x, y, w, h, filter, scissor, snap, (float)iconSize);
    else if (ent->type == ME_LANDMINE)
        drawLandmine(ent, x, y, scissor);
    else
        drawObjective(ent, x, y, w, h, filter, scissor, interactive != kfalse);
}

// Paints from back to front: background, picture, grid, optional blend, objectives and similar
// entries, mortar markers, then players. A NULL scissor means the full map; otherwise x, y, w and
// h are the window on the screen.
void CG_DrawMap(float x, float y, float w, float h, int filter, mapScissor_t* scissor,
                kboolean interactive, float alpha, kboolean borderblend)
{
    if (!cg.mapcoordsValid)
    {
        CG_FillRect(x, y, w, h, kMapBackground);
        CG_DrawStringExt((int)(x + 8), (int)(y + 8), "Map coordinates unavailable", kMapWhite,
                         kfalse, ktrue, 6, 10, 0);
        return;
    }
    qhandle_t picture = chooseMapPicture();
    // The count is held to the array's bounds before any loop uses it.
    int count = mapEntityCount < 0
                    ? 0
                    : (mapEntityCount > MAX_MAP_ENTITIES ? MAX_MAP_ENTITIES : mapEntityCount);
    // On the full map every entry first gets its received place. The draw functions replace it
    // where they have a live position; mines and players without one depend on it.
    for (int i = 0; i < count && !scissor; i++)
    {
        const float origin[2] = {(float)mapEntities[i].x, (float)mapEntities[i].y};
        mapEntities[i].transformed[0] =
            (origin[0] - cg.mapcoordsMins[0]) * cg.mapcoordsScale[0] * w;
        mapEntities[i].transformed[1] =
            (origin[1] - cg.mapcoordsMins[1]) * cg.mapcoordsScale[1] * h;
    }
    CG_FillRect(x, y, w, h, kMapBackground);
    // Only supplies the viewer's team for drawPlayer. The next snapshot is preferred unless a
    // teleport lies between the two.
    const snapshot_t* snap =
        (cg.nextSnap && !cg.thisFrameTeleport && !cg.nextFrameTeleport) ? cg.nextSnap : cg.snap;
    // Must come before the entities, so that one objective can claim the hover text afresh in each
    // draw.
    CG_CommandMap_ClearHighlightClaim();
    const float tint[4] = {1, 1, 1, alpha};
    if (scissor)
        drawClippedPicture(x, y, w, h, scissor, picture);
    else
    {
        // alpha fades only the full map's picture; the background, grid and icons keep their own
        // opacity, and a clipped window ignores it.
        trap_R_SetColor(tint);
        if (picture)
            CG_DrawPic(x, y, w, h, picture);
        trap_R_SetColor(NULL);
    }
    CG_DrawGrid(x, y, w, h, scissor);
    // Half the edge of a player icon: 10 units wide in the window, 12 on the full map.
    const int iconSize = scissor ? 5 : 6;
    if (borderblend && cgHudMedia.limboBlendThingy)
    {
        const float blend[4] = {0, 0, 0, 0.75f};
        trap_R_SetColor(blend);
        CG_DrawPic(x, y, w, h, cgHudMedia.limboBlendThingy);
        trap_R_SetColor(NULL);
    }
    // Only entries listed for this team are drawn. Two passes over the same array keep the types
    // below ME_CONSTRUCT on top of objectives and mortar markers.
    team_t team = CG_LimboPanel_GetRealTeam();
    for (int i = 0; i < count; i++)
        if (mapEntities[i].team == team && mapEntities[i].type >= ME_CONSTRUCT)
            CG_DrawMapEntity(&mapEntities[i], x, y, w, h, filter, scissor, interactive, snap,
                             iconSize);
    CG_DrawMortarMarker((int)x, (int)y, (int)w, (int)h, scissor);
    for (int i = 0; i < count; i++)
        if (mapEntities[i].team == team && mapEntities[i].type < ME_CONSTRUCT)
            CG_DrawMapEntity(&mapEntities[i], x, y, w, h, filter, scissor, interactive, snap,
                             iconSize);
    if (scissor)
        return;
    CG_DrawVKRCommandMapObjectives(x, y, w, h);
    if (!picture)
        CG_DrawStringExt((int)(x + 6), (int)(y + h - 13), "No map image - coordinates only",
                         kMapWhite, kfalse, ktrue, 5, 8, 0);
}

void CG_DrawExpandedAutoMap(void)
{
    float left;
    // Yields the map's left edge for this frame of the slide. CG_DrawAutoMap makes the same test
    // the other way round, so only one of the two maps is drawn.
    if (!CG_AutomapSlideLeft(&left))
        return;
    cg_hud_widget_scope_t previous;
    // The box is the 352 map plus a frame of 8 on each side, which makes 368. CG_HudWidgetEnd is
    // called on both paths so that the saved scope is handed back even when nothing is drawn.
    if (!CG_HudWidgetBegin(&previous, CG_HUD_WIDGET_COMMANDMAP, 260, 12, 368, 368, 0))
    {
        CG_HudWidgetEnd(&previous);
        return;
    }
    // The layer follows the player's height and replaces one picked in
    // CG_CommandCentreLayersClick. It must be set before CG_DrawMap, which chooses the picture and
    // hides entries by it.
    if (cgs.ccLayers)
        cgs.ccSelectedLayer =
            CG_CurLayerForZ(VKR_HoldFloatToInt(cg.predictedPlayerState.origin[2]));
    CG_DrawMap(left, 20, 352, 352, cgs.ccFilter, NULL, kfalse, 0.7f, kfalse);
    qhandle_t corner = cgHudMedia.commandCentreAutomapCornerShader;
    qhandle_t border = cgHudMedia.commandCentreAutomapBorderShader;
    qhandle_t border2 = cgHudMedia.commandCentreAutomapBorder2Shader;
    // One corner picture serves all four corners through swapped texture coordinates. The long
    // edges run to 1.375 because 352 / 256 = 1.375, which keeps one texture length to 256 units.
    drawFramePiece(left - 8, 12, 8, 8, 0, 0, 1, 1, corner);
    drawFramePiece(left, 12, 352, 8, 0, 0, 1.375f, 1, border);
    drawFramePiece(left + 352, 12, 8, 8, 1, 0, 0, 1, corner);
    drawFramePiece(left + 352, 20, 8, 352, 1, 1.375f, 0, 0, border2);
    drawFramePiece(left + 352, 372, 8, 8, 1, 1, 0, 0, corner);
    drawFramePiece(left, 372, 352, 8, 1.375f, 1, 0, 0, border);
    drawFramePiece(left - 8, 372, 8, 8, 0, 1, 1, 0, corner);
    drawFramePiece(left - 8, 20, 8, 352, 0, 0, 1, 1.375f, border2);
    CG_HudWidgetEnd(&previous);
}

// A small circular map that follows the player; the expanded automap stands in for it
// while it is out.
void CG_DrawAutoMap(void)
{
    float left;
    if (CG_AutomapSlideLeft(&left))
        return;
    const float size = 100;
    // The window is described in units of the zoomed map, whose full edge is automapZoom * size;
    // CG_DrawMap gets it as the scissor.
    mapScissor_t window;
    std::memset(&window, 0, sizeof(window));
    window.circular = ktrue;
    window.zoomFactor = automapZoom;
    const float* origin = cg.predictedPlayerEntity.lerpOrigin;
    const float extent = automapZoom * size;
    for (int i = 0; i < 2; i++)
    {
        float place = (origin[i] - cg.mapcoordsMins[i]) * cg.mapcoordsScale[i];
        // Centres the window on the player, then holds it inside the map. With zoom 5 the edge is
        // 500: a place of 0.95 gives 425, cut to 400, and 0.05 gives -25, raised to 0. Near a
        // border the player's arrow therefore leaves the centre.
        float tl = extent * place - size / 2;
        float last = extent - size;
        tl = tl > last ? last : tl;
        // The lower limit is applied last, so a zoom below 1, where last is negative, still starts
        // at 0.
        window.tl[i] = tl < 0 ? 0 : tl;
        window.br[i] = window.tl[i] + size;
    }
    CG_DrawMap(kAutomapX, kAutomapY, size, size, cgs.ccFilter, &window, kfalse, 1.0f, kfalse);
}

// Looks for any selected player on the viewer's team; the viewer's own entry counts too.
kboolean CG_PlayerSelected(void)
{
    int team = cgs.clientinfo[cg.clientNum].team;
    for (int i = 0; i < MAX_CLIENTS; i++)
        if (cgs.clientinfo[i].infoValid && cgs.clientinfo[i].team == team &&
            cgs.clientinfo[i].ccSelected)
            return ktrue;
    return kfalse;
}

// Returns the entry nearest to the cursor within 8 units, or null. Each hit narrows the radius to
// its own distance, and between equal distances the later entry wins.
mapEntityData_t* CG_ScanForCommandCentreEntity(void)
{
    mapEntityData_t* best = nullptr;
    float bestSq = 8 * 8;
    int count = mapEntityCount < 0
                    ? 0
                    : (mapEntityCount > MAX_MAP_ENTITIES ? MAX_MAP_ENTITIES : mapEntityCount);
    for (int i = 0; i < count; i++)
    {
        mapEntityData_t* ent = &mapEntities[i];
        // transformed is relative to the map's corner, so the panel map's corner is added. The
        // values are those of the latest draw, so the result only fits after the panel map has
        // been drawn at that corner.
        float dx = ent->transformed[0] + kPanelMapX - cgs.cursorX;
        float dy = ent->transformed[1] + kPanelMapY - cgs.cursorY;
        if (dx * dx + dy * dy <= bestSq)
        {
            bestSq = dx * dx + dy * dy;
            best = ent;
        }
    }
    return best;
}

kboolean CG_CommandCentreLayersClick(void)
{
    for (int i = 0; i < cgs.ccLayers && i < MAX_CC_LAYERS; i++)
    {
        // The buttons stack upwards, 32 high and 34 apart: layer 0 covers 343 to 375 and layer 1
        // covers 309 to 341. A click in the gap of 2 between them selects nothing.
        float top = 343.0f - 34.0f * i;
        if (cgs.cursorX >= 384 && cgs.cursorX <= 384 + 32 && cgs.cursorY >= top &&
            cgs.cursorY <= top + 32)
        {
            cgs.ccSelectedLayer = i;
            return ktrue;
        }
    }
    return kfalse;
}

kboolean CG_CommandCentreClick(int key)
{
    // Any other key is reported as not handled.
    return key == kAutomapMouse1 ? CG_CommandCentreSpawnPointClick() : kfalse;
}

// pictures of the command map; the player highlight, tank and blend pictures are not
// in the data set yet and stay 0, which draws nothing for them
void CG_RegisterAutomapGraphics(void)
{
    cg_hud_media_t* m = &cgHudMedia;
    // Forces a new picture search, so that no shader handle from an earlier registration is
    // reused, even when the map name is the same.
    std::memset(&mapPicture, 0, sizeof(mapPicture));
    // the grid's steps belong to this level's map
    std::memset(&grid, 0, sizeof(grid));
    // Both sides share one construct picture, and below all three destruct states do too; the
    // arrays still let drawObjective index by side and state.
    m->ccConstructIcon[0] = m->ccConstructIcon[1] =
        trap_R_RegisterShaderNoMip("sprites/construct.tga");
    for (int i = 0; i < 3; i++)
        m->ccDestructIcon[i][0] = m->ccDestructIcon[i][1] =
            trap_R_RegisterShaderNoMip("sprites/destroy.tga");
    m->ccCmdPost[0] = trap_R_RegisterShaderNoMip("gfx/limbo/cm_flagaxis");
    m->ccCmdPost[1] = trap_R_RegisterShaderNoMip("gfx/limbo/cm_flagallied");
    m->commandCentreAxisMineShader = trap_R_RegisterShaderNoMip("sprites/landmine_axis");
    m->commandCentreAlliedMineShader = trap_R_RegisterShaderNoMip("sprites/landmine_allied");
    m->commandCentreAutomapMaskShader = trap_R_RegisterShaderNoMip("levelshots/automap_mask");
    m->commandCentreAutomapBorderShader = trap_R_RegisterShaderNoMip("ui/assets2/maptrim_long");
    m->commandCentreAutomapBorder2Shader = trap_R_RegisterShaderNoMip("ui/assets2/maptrim_long2");
    m->commandCentreAutomapCornerShader = trap_R_RegisterShaderNoMip("ui/assets2/maptrim_edge.tga");
}
