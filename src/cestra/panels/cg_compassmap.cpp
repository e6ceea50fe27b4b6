// Map mathematics beside the command map: the compass map's picture name, texture coordinates
// and disc points, the normalised map point, and the mortar map's projection and clipping.
#include <cmath>
#include <cstdio>

#include "cg_commandmap.h"

namespace
{
// Converts between world positions and the compass disc, the command map and the mortar map. The
// compass and command map functions check their input and return kfalse when there is no usable
// result. VKR_CompassMapTexCoord goes from a disc point to the map picture, and VKR_CompassPoint
// goes from a world position to the disc with the same rotation. The mortar functions work as a
// chain for a clipped map: project, test against the window, then offset to the screen.
const float kDegToRad = 0.017453292f;

bool mapNameCharAllowed(char c)
{
    // Dots and slashes are refused, so the name cannot lead out of the levelshots folder.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-';
}

bool mapNameValid(const char* map)
{
    if (!map || !map[0])
        return false;
    for (const char* c = map; *c; c++)
    {
        if (!mapNameCharAllowed(*c))
            return false;
    }
    return true;
}
} // namespace

kboolean VKR_CompassMapPath(int mode, const char* map, char* path, size_t size)
{
    if (!path || !size)
        return kfalse;
    // Cleared before the other checks so that a failed call leaves an empty string.
    path[0] = '\0';
    if ((mode != 1 && mode != 2) || !mapNameValid(map))
        return kfalse;
    const char* suffix = mode == 2 ? "_blueprint" : "";
    // Mode 2 with map "abc" gives levelshots/abc_cc_blueprint.tga, 31 characters, so size must be
    // at least 32. A cut-off name counts as failure.
    int length = std::snprintf(path, size, "levelshots/%s_cc%s.tga", map, suffix);
    if (length < 0 || (size_t)length >= size)
    {
        path[0] = '\0';
        return kfalse;
    }
    return ktrue;
}

kboolean VKR_CompassMapTexCoord(const float* origin, const float* mins, const float* maxs,
                                float yaw, float radius, float x, float y, float* st)
{
    if (!origin || !mins || !maxs || !st)
        return kfalse;
    if (mins[0] == maxs[0] || mins[1] == maxs[1] || !std::isfinite(radius) || !(radius > 0))
        return kfalse;
    float a = yaw * kDegToRad;
    float s = std::sin(a);
    float c = std::cos(a);
    // Here x and y are disc units, with y pointing down. At yaw 0 the top of the disc (0, -1) maps
    // to origin + radius along world x, so the view direction is up. The result may lie outside
    // 0..1.
    float worldX = origin[0] + radius * (x * s - y * c);
    float worldY = origin[1] + radius * (-x * c - y * s);
    st[0] = (worldX - mins[0]) / (maxs[0] - mins[0]);
    st[1] = (worldY - mins[1]) / (maxs[1] - mins[1]);
    return std::isfinite(st[0]) && std::isfinite(st[1]) ? ktrue : kfalse;
}

kboolean VKR_CompassPoint(const float* origin, const float* target, float yaw, float radius,
                          int mapVisible, float* point)
{
    if (!std::isfinite(radius) || !(radius > 0) || !origin || !target || !point ||
        !std::isfinite(yaw))
        return kfalse;
    float dx = target[0] - origin[0];
    float dy = target[1] - origin[1];
    float d = std::sqrt(dx * dx + dy * dy);
    if (!std::isfinite(d))
        return kfalse;
    // A target exactly at the origin has no direction, and the division by d below would fail.
    if (d == 0)
    {
        point[0] = point[1] = 0;
        return ktrue;
    }
    // Targets beyond the radius are pinned to the rim. At 500 units with radius 1000, f is 0.5 and
    // stays so over a map picture, to match its scale; without one it becomes sin(45 degrees),
    // about 0.71.
    float f = d / radius;
    if (f > 1)
        f = 1;
    // without a picture behind the disc near targets are spread outward
    if (!mapVisible)
        f = std::sin(f * 1.5707964f);
    float a = yaw * kDegToRad;
    float s = std::sin(a);
    float c = std::cos(a);
    point[0] = (dx * s - dy * c) / d * f;
    point[1] = (-dx * c - dy * s) / d * f;
    return ktrue;
}

kboolean VKR_CommandMapPoint(const float* target, const float* mins, const float* maxs,
                             float* point)
{
    if (!target || !mins || !maxs || !point || mins[0] == maxs[0] || mins[1] == maxs[1])
        return kfalse;
    point[0] = (target[0] - mins[0]) / (maxs[0] - mins[0]);
    point[1] = (target[1] - mins[1]) / (maxs[1] - mins[1]);
    for (int i = 0; i < 2; i++)
    {
        // Points exactly on the edge pass. With a map from 0 to 4000, a target at 1000 gives 0.25
        // and one at 4100 is refused, though point has been written by then.
        if (!std::isfinite(point[i]) || point[i] < 0 || point[i] > 1)
            return kfalse;
    }
    return ktrue;
}

void VKR_MortarMapProject(const float* position, int px, int py, int pw, int ph,
                          const mapScissor_t* scissor, float* point)
{
    const int origin[2] = {px, py};
    const int size[2] = {pw, ph};
    for (int i = 0; i < 2; i++)
    {
        long double v = ((long double)position[i] - cg.mapcoordsMins[i]) *
                        (long double)cg.mapcoordsScale[i] * size[i];
        // With a window the result is zoomed and leaves out px and py, which VKR_MortarMapOffset
        // adds later. Halfway along a 200-wide map at px 10 gives 110 unclipped, or 200 at zoom 2.
        v = scissor ? v * (long double)scissor->zoomFactor : v + origin[i];
        point[i] = (float)v;
    }
}

kboolean VKR_MortarMapCulled(const float* point, const mapScissor_t* scissor)
{
    if (!scissor->circular)
    {
        return point[0] < scissor->tl[0] || point[0] > scissor->br[0] ||
                       point[1] < scissor->tl[1] || point[1] > scissor->br[1]
                   ? ktrue
                   : kfalse;
    }
    // The width serves as the circle's diameter; the height only helps to place the centre. For
    // width 100 the limit is 2500, so a point 30 and 40 from the centre is just kept.
    long double width = (long double)scissor->br[0] - scissor->tl[0];
    long double dx = point[0] - (scissor->tl[0] + width * 0.5L);
    long double dy =
        point[1] - (scissor->tl[1] + ((long double)scissor->br[1] - scissor->tl[1]) * 0.5L);
    return dx * dx + dy * dy > width * width * 0.25L ? ktrue : kfalse;
}

void VKR_MortarMapOffset(const float* point, int px, int py, const mapScissor_t* scissor,
                         float* out)
{
    // Moves the window's top left corner to (px, py): with px 500 and tl 80, a point at 100 is
    // drawn at 520.
    out[0] = (float)((long double)px - scissor->tl[0] + point[0]);
    out[1] = (float)((long double)py - scissor->tl[1] + point[1]);
}

// the impact marker's rotation in turns for a shot's yaw
float VKR_MortarMapAngle(float yaw)
{
    // Yaw 0 gives 0.375 and yaw 135 gives 0. Larger yaws go negative, as the result is not
    // wrapped.
    return (float)(0.5L - ((long double)yaw + 45) / 360);
}
