// The map's light grid, read straight from the BSP file so particles, sprites and the eye
// adaptation are lit like the world. The host's file calls cannot seek, so the file is read
// strictly forward; all storage is static.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "cg_world.h"
#include "cg_lightgrid.h"

// Turns a map's baked light samples into colours for points and surfaces. A load takes the world
// bounds from the file, derives the grid's origin and cell counts from them, copies the samples
// into a static buffer and publishes the grid only once all of that has succeeded. A lookup blends
// the eight samples around a point, and the particle functions scale the result to colours capped
// at 1. The grid only points at the sine table, so the table may be filled before or after a load,
// but must be filled before the first lookup that needs a direction.
vec3_t vkr_lightGridSpacing = {64, 64, 128};

namespace
{

const int kMaxLightGridSamples = 1000000;
// Bytes 0-2 hold the ambient colour, 3-5 the directed colour, 6 and 7 the two angles of the
// direction.
const int kGridSampleBytes = 8;
const int kBspHeaderBytes = 196;
const int kLumpBlockBytes = 1024;
const int kLightSineEntries = 1024;

vkr_lightGrid_t mapGrid;
kboolean gridReady;
byte mapSamples[kMaxLightGridSamples * kGridSampleBytes];
float mapSine[kLightSineEntries];

// The copy through memcpy lets p have any alignment, which a cast to int* would not.
int readInt(const byte* p)
{
    int v;
    std::memcpy(&v, p, 4); // the file is little-endian, as every target
    return v;
}

float readFloat(const byte* p)
{
    float v;
    std::memcpy(&v, p, 4);
    return v;
}

// the forward-only reader over one open file
struct GridFile
{
    fileHandle_t f;
    int length;
    int position;
};

kboolean readBytes(GridFile* file, void* out, int bytes)
{
    // Comparing with what is left, rather than adding bytes to position, cannot overflow on a huge
    // count.
    if (bytes < 0 || bytes > file->length - file->position)
        return kfalse;
    trap_FS_Read(out, bytes, file->f);
    file->position += bytes;
    return ktrue;
}

// reads forward to offset; an offset already passed cannot be reached again
kboolean skipTo(GridFile* file, int offset)
{
    // Takes the skipped bytes, which are never looked at. Going from 196 to 10000 takes reads of
    // 4096, 4096 and 1612.
    static byte block[4096];
    if (offset < file->position || offset > file->length)
        return kfalse;
    while (file->position < offset)
    {
        int chunk = offset - file->position;
        if (chunk > (int)sizeof(block))
            chunk = (int)sizeof(block);
        if (!readBytes(file, block, chunk))
            return kfalse;
    }
    return ktrue;
}

// origin and cell counts of the world bounds; false for a grid too large or not finite
kboolean gridExtent(const float* mins, const float* maxs, vkr_lightGrid_t* grid)
{
    // A double, because three axes of up to 1000000 cells multiply to 1e18, beyond an int.
    double total = 1;
    for (int i = 0; i < 3; i++)
    {
        float spacing = vkr_lightGridSpacing[i];
        // Written as !(spacing > 0) so that NaN is refused along with zero and negative spacing.
        if (!(spacing > 0) || !std::isfinite(spacing) || !std::isfinite(mins[i]) ||
            !std::isfinite(maxs[i]))
            return kfalse;
        // Both ends round inwards to multiples of the spacing. With spacing 64, mins -100 and maxs
        // 200 give origin -64, last plane 192 and (192 + 64) / 64 + 1 = 5 cells. Bounds of 10 to
        // 50 hold no plane, give 0 cells and are refused below.
        float origin = spacing * std::ceil(mins[i] / spacing);
        float cells = (spacing * std::floor(maxs[i] / spacing) - origin) / spacing + 1;
        if (!std::isfinite(cells) || cells < 1 || cells > kMaxLightGridSamples)
            return kfalse;
        grid->origin[i] = origin;
        grid->spacing[i] = spacing;
        grid->bounds[i] = cells;
        total *= cells;
    }
    return total <= kMaxLightGridSamples ? ktrue : kfalse;
}

// The world bounds from the models lump and the samples from the light-grid lump. Each
// lump must lie ahead of what has been read already.
kboolean readGrid(GridFile* file, vkr_lightGrid_t* grid, int* lumpLength)
{
    byte header[kBspHeaderBytes];
    byte block[kLumpBlockBytes];
    if (file->length < kBspHeaderBytes || !readBytes(file, header, kBspHeaderBytes))
        return kfalse;
    int shaders = readInt(header + 16);
    int models = readInt(header + 64);
    int lightgrid = readInt(header + 128);
    *lumpLength = readInt(header + 132);
    if (shaders < 0 || models < 0 || lightgrid < 0)
        return kfalse;
    // An offset at or before the current position is accepted here and reading simply goes on,
    // unlike the two lumps below, where it fails the load.
    if (shaders > file->position && !skipTo(file, shaders))
        return kfalse;
    if (!readBytes(file, block, kLumpBlockBytes))
        return kfalse;
    // a lump inside what was read already cannot be reached again without a seek
    if (!skipTo(file, models))
        return kfalse;
    if (!readBytes(file, block, kLumpBlockBytes))
        return kfalse;
    float mins[3], maxs[3];
    for (int i = 0; i < 3; i++)
    {
        // The block opens with six floats: mins in bytes 0-11, maxs in bytes 12-23.
        mins[i] = readFloat(block + 4 * i);
        maxs[i] = readFloat(block + 12 + 4 * i);
    }
    if (!gridExtent(mins, maxs, grid))
        return kfalse;
    if (!skipTo(file, lightgrid))
        return kfalse;
    // Takes everything from the lump's start to the end of the file, up to the buffer's size, so
    // bytes of later lumps may follow the samples. The cell counts, not this length, decide what a
    // lookup addresses.
    int rest = file->length - file->position;
    if (rest > (int)sizeof(mapSamples))
        rest = (int)sizeof(mapSamples);
    return readBytes(file, mapSamples, rest);
}

// one corner sample's direction: sin(n) is entry 4n, cos(n) entry (4n + 256) & 1020
void sampleDirection(const vkr_lightGrid_t* grid, const byte* data, vec3_t dir)
{
    // An angle byte times 4 gives an entry from 0 to 1020. The first angle tilts away from +z, the
    // second turns around it: bytes 0, 0 point up, bytes 64, 0 very nearly along +x.
    int a = data[6] * 4, b = data[7] * 4;
    float sinA = grid->sine[a], cosA = grid->sine[(a + 256) & 1020];
    float sinB = grid->sine[b], cosB = grid->sine[(b + 256) & 1020];
    VectorSet(dir, cosB * sinA, sinA * sinB, cosA);
}

} // namespace

void VKR_CG_InitLightSine(void)
{
    // Degrees per entry, 360 / 1023, so the last entry closes the full circle.
    const float step = 0.35190615f;
    for (int i = 0; i < kLightSineEntries; i++)
        mapSine[i] = (float)std::sin((double)((float)i * step) * (M_PI / 180.0));
}

kboolean VKR_CG_LoadLightGrid(const char* mapname)
{
    // Dropped first, so a failed load leaves no grid instead of the previous map's.
    gridReady = kfalse;
    std::memset(&mapGrid, 0, sizeof(mapGrid));
    // Samples a short file doesn't fill stay zero, which a lookup skips as solid.
    std::memset(mapSamples, 0, sizeof(mapSamples));
    char path[MAX_QPATH];
    std::snprintf(path, sizeof(path), "maps/%s.bsp", mapname);
    GridFile file = {0, 0, 0};
    file.length = trap_FS_FOpenFile(path, &file.f, FS_READ);
    vkr_lightGrid_t grid;
    std::memset(&grid, 0, sizeof(grid));
    int lumpLength = 0;
    if (!file.f || file.length <= 0 || !readGrid(&file, &grid, &lumpLength))
    {
        if (file.f)
            trap_FS_FCloseFile(file.f);
        CG_Printf("^3WARNING: VKR lightgrid unavailable or invalid: %s\n", path);
        return kfalse;
    }
    // A mismatch only warns and the grid is still used. 5 x 4 x 3 cells expect 480 bytes.
    if ((double)grid.bounds[0] * grid.bounds[1] * grid.bounds[2] * kGridSampleBytes != lumpLength)
        CG_Printf("^3WARNING: lightgrid size mismatch\n");
    trap_FS_FCloseFile(file.f);
    grid.samples = mapSamples;
    grid.sine = mapSine;
    mapGrid = grid;
    gridReady = ktrue;
    return ktrue;
}

const vkr_lightGrid_t* VKR_CG_MapLightGrid(void)
{
    // The address is the same for every map; a new load rewrites what it points to.
    return gridReady ? &mapGrid : nullptr;
}

// Without a grid every point gets the light outside the grid.
void VKR_CG_LightForPoint(const vkr_lightGrid_t* grid, const vec3_t point, vec3_t ambient,
                          vec3_t directed, vec3_t direction)
{
    int cell[3];
    float frac[3];
    kboolean outside = grid ? kfalse : ktrue;
    for (int i = 0; i < 3 && grid; i++)
    {
        float v = (point[i] - grid->origin[i]) / grid->spacing[i];
        float fl = std::floor(v);
        frac[i] = v - fl;
        // The negated tests also catch NaN. With 5 cells, fl may run from -1 to 3, so the upper
        // corner is at most cell 4; -1 is clamped to cell 0.
        if (!(fl > -2) || !(fl < grid->bounds[i] - 1))
        {
            outside = ktrue;
            break;
        }
        cell[i] = fl < 0 ? 0 : (int)fl;
    }
    // direction is left untouched here, so callers must set a default before the call, as the
    // particle functions do with straight up.
    if (outside)
    {
        VectorSet(ambient, 96, 96, 96);
        VectorSet(directed, 48, 48, 48);
        return;
    }
    int boundX = (int)grid->bounds[0], boundXY = boundX * (int)grid->bounds[1];
    vec3_t dir = {0, 0, 0};
    float total = 0;
    VectorClear(ambient);
    VectorClear(directed);
    for (int corner = 0; corner < 8; corner++)
    {
        float weight = 1;
        int index = 0;
        for (int i = 0; i < 3; i++)
        {
            // Bits 0, 1 and 2 of corner pick the upper neighbour in x, y and z. Corner 5 with
            // fractions 0.25, 0.5, 0.75 weighs 0.25 * 0.5 * 0.75 = 0.09375; from cell 1,2,0 of a
            // grid 5 wide and 4 deep it reads index 2 + 2 * 5 + 20 = 32.
            int step = (corner >> i) & 1;
            weight *= step ? frac[i] : 1 - frac[i];
            index += (cell[i] + step) * (i == 0 ? 1 : i == 1 ? boundX : boundXY);
        }
        const byte* data = grid->samples + (size_t)index * kGridSampleBytes;
        if (data[0] + data[1] + data[2] == 0)
            continue; // inside solid
        for (int i = 0; i < 3; i++)
        {
            ambient[i] += weight * data[i];
            directed[i] += weight * data[3 + i];
        }
        total += weight;
        vec3_t d;
        sampleDirection(grid, data, d);
        VectorMA(dir, weight, d, dir);
    }
    // Makes up for skipped solid corners, which would otherwise darken points near walls: with a
    // total of 0.5 the colours double. If all eight are solid, both colours stay black. The
    // direction needs no such scaling, as it is normalized.
    if (total > 0 && total < 0.99f)
    {
        VectorScale(ambient, 1.0f / total, ambient);
        VectorScale(directed, 1.0f / total, directed);
    }
    VectorNormalize(dir);
    VectorCopy(dir, direction);
}

void VKR_CG_LightForParticleSimple(const vkr_lightGrid_t* grid, const vec3_t point, vec3_t color)
{
    vec3_t ambient, directed, direction = {0, 0, 1};
    VKR_CG_LightForPoint(grid, point, ambient, directed, direction);
    for (int i = 0; i < 3; i++)
    {
        // Direction plays no part here. Outside the grid this gives (96 + 48) / 255, about 0.56.
        float c = (ambient[i] + directed[i]) / 255.0f;
        color[i] = c > 1 ? 1 : c;
    }
}

void VKR_CG_LightForParticleDirected(const vkr_lightGrid_t* grid, const vec3_t point,
                                     const vec3_t normal, vec3_t color)
{
    vec3_t ambient, directed, direction = {0, 0, 1};
    VKR_CG_LightForPoint(grid, point, ambient, directed, direction);
    float incidence = DotProduct(direction, normal);
    // The square root lifts grazing light: an incidence of 0.25 still gets half the directed
    // colour. Surfaces facing away get ambient light only.
    float lit = incidence > 0 ? std::sqrt(incidence) : 0;
    for (int i = 0; i < 3; i++)
    {
        float c = (ambient[i] + lit * directed[i]) / 255.0f;
        color[i] = c > 1 ? 1 : c;
    }
}

// the eye adaptation's probe of a lit surface
void VKR_CG_LightForPointDirected(const vec3_t point, const vec3_t normal, vec3_t light)
{
    VKR_CG_LightForParticleDirected(VKR_CG_MapLightGrid(), point, normal, light);
}
