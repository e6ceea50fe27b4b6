// The viewer's spawn points on the command map, each with the number of troops waiting
// there; the one under the cursor is named in the hover text.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "cg_automap.h"

namespace
{
// Projects the viewer's spawn points onto the map, labels them with their troop counts and returns
// the index of the one under the cursor, or -1. CG_DrawSpawnPointInfo walks the points;
// spawnPointPlace turns world into screen coordinates and drops those outside the window, and
// underCursor tests the rest. The cursor test runs even when draw is off, so a call can serve for
// picking alone.
const float kSpawnLabelWhite[4] = {1, 1, 1, 1};
// A bit of cgs.ccFilter; while it is set, points are neither drawn nor picked.
const int kSpawnPointsHidden = 4;
const float kSpawnHoverHalf = 16;
const float kSpawnLabelScale = 0.2f;
const int kSpawnLabelShadowed = 3;

// the spawn point's place on the screen; false when it lies outside the clipping window
bool spawnPointPlace(int i, float px, float py, float pw, float ph, const mapScissor_t* scissor,
                     float* x, float* y)
{
    const float* world = cg.spawnCoordsUntransformed[i];
    // A share of the map's size: mx = 0.5 on a map 200 wide at px = 10 lands at 110.
    float mx = (world[0] - cg.mapcoordsMins[0]) * cg.mapcoordsScale[0];
    float my = (world[1] - cg.mapcoordsMins[1]) * cg.mapcoordsScale[1];
    if (!scissor)
    {
        *x = px + mx * pw;
        *y = py + my * ph;
        return true;
    }
    // Position on the zoomed map, the space in which tl and br are given. With mx = 0.5, pw = 200,
    // zoom 2 and tl[0] = 150 the point is at 200, so 50 right of px.
    float ax = mx * pw * scissor->zoomFactor, ay = my * ph * scissor->zoomFactor;
    if (scissor->circular)
    {
        float dx = ax - (scissor->tl[0] + scissor->br[0]) * 0.5f;
        float dy = ay - (scissor->tl[1] + scissor->br[1]) * 0.5f;
        float r = (scissor->br[0] - scissor->tl[0]) * 0.5f;
        // Squares are compared, which saves the root.
        if (dx * dx + dy * dy > r * r)
            return false;
    }
    else if (ax < scissor->tl[0] || ax > scissor->br[0] || ay < scissor->tl[1] ||
             ay > scissor->br[1])
        return false;
    *x = px + ax - scissor->tl[0];
    *y = py + ay - scissor->tl[1];
    return true;
}

bool underCursor(float x, float y)
{
    return std::fabs(cgs.cursorX - x) <= kSpawnHoverHalf &&
           std::fabs(cgs.cursorY - y) <= kSpawnHoverHalf;
}

void drawCentredLabel(const char* text, float x, float y)
{
    float width = (float)CG_Text_Width_Ext(text, kSpawnLabelScale, 0, &cgs.limboFont2);
    CG_Text_Paint_Ext(x - 0.5f * width, y, kSpawnLabelScale, kSpawnLabelScale, kSpawnLabelWhite,
                      text, 0, 0, kSpawnLabelShadowed, &cgs.limboFont2);
}
} // namespace

int CG_DrawSpawnPointInfo(float px, float py, float pw, float ph, kboolean draw,
                          mapScissor_t* scissor, kboolean expand)
{
    if (cgs.ccFilter & kSpawnPointsHidden)
        return -1;
    int hovered = -1;
    int count = cg.spawnCount < 32 ? cg.spawnCount : 32;
    for (int i = 1; i < count; i++)
    {
        float x, y;
        if (!CG_SpawnPointShown(i) || !spawnPointPlace(i, px, py, pw, ph, scissor, &x, &y))
            continue;
        // Where points overlap, the lowest index wins.
        bool over = hovered < 0 && underCursor(x, y);
        if (over)
            hovered = i;
        if (!draw)
            continue;
        char text[256];
        // The hover text replaces the point's label; when the highlight is already claimed, the
        // plain label is drawn instead.
        if (over && expand && !CG_CommandMap_HighlightClaimed())
        {
            // The limit on the name leaves room for the troop count in the buffer.
            std::snprintf(text, sizeof(text), "%.127s (Troops: %i)", cg.spawnPoints[i],
                          cg.spawnPlayerCounts[i]);
            float width = (float)CG_Text_Width_Ext(text, kSpawnLabelScale, 0, &cgs.limboFont2);
            CG_CommandMap_SetHighlightText(text, x - 0.5f * width, y - 8);
            continue;
        }
        std::snprintf(text, sizeof(text), "(Troops: %i)", cg.spawnPlayerCounts[i]);
        drawCentredLabel(text, x, y);
    }
    return hovered;
}
