// The command-map location grid: about seven cells or more across each axis,
// named by a column letter from the left edge and a row number from the top.
#include <cmath>
#include <cstdio>

#include "bg_shared_misc.h"

locInfo_t locInfo;

// The largest cell size (1200, 1150, ...) that still gives seven cells across
// the extent. The search stops at 0, which a narrow or non-positive extent
// reaches, so it ends for every extent. The reciprocal is the double value,
// widened (7000 units at 1000 make exactly 7 cells).
static float gridCellSize(float extent, kext_t* quotient)
{
    float size = 1200.0f;
    for (;;)
    {
        double reciprocal = size > 0 ? 1.0 / (double)size : INFINITY;
        *quotient = (kext_t)extent * (kext_t)reciprocal;
        if (!(*quotient < (kext_t)7) || size <= 0)
        {
            return size;
        }
        size -= 50.0f;
    }
}

static kext_t fractionalPart(kext_t q)
{
    return q - (kext_t)VKR_TruncateNativeInteger(q);
}

void BG_InitLocations(const vec2_t world_mins, const vec2_t world_maxs)
{
    kext_t qx, qy;
    float dx = world_maxs[0] - world_mins[0];
    float dy = world_mins[1] - world_maxs[1];
    float width = gridCellSize(dx, &qx);
    float height = gridCellSize(dy, &qy);

    locInfo.gridStep[0] = width;
    locInfo.gridStep[1] = height;
    locInfo.gridStartCoord[0] =
        (float)((kext_t)world_mins[0] + (kext_t)0.5 * (kext_t)width * fractionalPart(qx));
    locInfo.gridStartCoord[1] =
        (float)((kext_t)world_mins[1] - (kext_t)0.5 * (kext_t)height * fractionalPart(qy));
}

// 0 for a negative cell number, NaN or a value outside the integer range
static int gridCell(float offset, float step)
{
    int cell = VKR_TruncateNativeInteger((kext_t)(offset / step));
    return cell < 0 ? 0 : cell;
}

const char* BG_GetLocationString(const vec_t* pos)
{
    static char coord[6];
    int x = gridCell(pos[0] - locInfo.gridStartCoord[0], locInfo.gridStep[0]);
    int y = gridCell(locInfo.gridStartCoord[1] - pos[1], locInfo.gridStep[1]);
    // columns past Z run on through the following character codes
    unsigned char letter = (unsigned char)(('A' + (unsigned)x) & 0xffu);
    char text[24];
    snprintf(text, sizeof(text), "%c,%i", letter, y);
    K_strncpyz(coord, text, sizeof(coord));
    return coord;
}
