// The tracemap reader. The file is an uncompressed 32-bit 256 x 256 TGA whose
// first stored row is grid row 255; pixel bytes 0..2 are the sky, sky-ground
// and ground values (0 for none) and byte 3 a presence flag. The first six
// pixels hold the six height limits as little-endian integers. The header and
// the length are checked before anything is read from the pixels.
#include <cmath>
#include <cstring>

#include "bg_shared_misc.h"
#include "bg_tracemap.h"

#if !defined(BUILD_MENU)

// Reads a map's height grids from an image and answers height queries by world position.
// BG_LoadTraceMap reads the file into a buffer and hands it to BG_ReadTraceMap, which fills the
// global tracemap and sets loaded last. The height functions check loaded, clamp the position to
// the map, turn it into a cell and return the stored value, or a sentinel where there is no
// height.
tracemap_t tracemap;

#define TGA_HEADER_SIZE 18
#define TRACEMAP_BYTES  (TGA_HEADER_SIZE + TRACEMAP_SIZE * TRACEMAP_SIZE * 4)

static bool tracemapHeaderValid(const unsigned char* h)
{
    // No id field and no colour map, so the pixels start right after the 18 header bytes. Bytes 12
    // to 15 are width and height, low byte first: 0 and 1 make 256.
    return h[0] == 0 && h[1] == 0 && h[2] == 2 && h[12] == 0 && h[13] == 1 && h[14] == 0 &&
           h[15] == 1 && h[16] == 32;
}

// value x (max - min) / 254 + min for every cell that is not the sentinel
static void rescaleGrid(float grid[TRACEMAP_SIZE][TRACEMAP_SIZE], float sentinel, int min, int max)
{
    // With limits 100 and 608 the factor is 2, so a pixel value of 127 becomes 354.
    kext_t factor = max == min ? (kext_t)1 : ((kext_t)max - (kext_t)min) / (kext_t)254;
    for (int y = 0; y < TRACEMAP_SIZE; y++)
    {
        for (int x = 0; x < TRACEMAP_SIZE; x++)
        {
            // An exact comparison works because sentinels are stored unchanged and pixel values
            // only run from 1 to 255.
            if (grid[y][x] != sentinel)
            {
                grid[y][x] = (float)((kext_t)grid[y][x] * factor + (kext_t)min);
            }
        }
    }
}

// Cells per world unit: limits of 0 and 8192 give 1/32. The result is negative when mins is above
// maxs, as tracemapCell expects for y.
static float gridFactor(float mins, float maxs)
{
    return (float)((kext_t)1 / (((kext_t)maxs - (kext_t)mins) * ((kext_t)1 / 256)));
}

kboolean BG_ReadTraceMap(const unsigned char* data, int length, const vec2_t world_mins,
                         const vec2_t world_maxs)
{
    // Cleared first, so that after a failed read the queries return sentinels instead of heights
    // from an earlier map.
    tracemap.loaded = kfalse;
    // The length is tested first, so the header isn't read from data that is too short.
    if (length < TRACEMAP_BYTES || !tracemapHeaderValid(data))
    {
        Com_Printf("^1ERROR: BG_LoadTraceMap: not a 256x256 32-bit uncompressed tracemap\n");
        return kfalse;
    }

    int limits[6]; // ground, sky-ground and sky minimum and maximum
    const unsigned char* pixels = data + TGA_HEADER_SIZE;
    for (int i = 0; i < TRACEMAP_SIZE; i++)
    {
        int y = TRACEMAP_SIZE - 1 - i;
        for (int x = 0; x < TRACEMAP_SIZE; x++)
        {
            const unsigned char* p = pixels + ((size_t)i * TRACEMAP_SIZE + x) * 4;
            // These pixels carry the limits, not heights, so their cells are marked empty.
            if (i == 0 && x < 6)
            {
                limits[x] = K_ReadLE32(p);
                tracemap.sky[y][x] = TRACEMAP_NO_SKY;
                tracemap.skyground[y][x] = TRACEMAP_NO_SKY;
                tracemap.ground[y][x] = TRACEMAP_NO_GROUND;
                continue;
            }
            tracemap.sky[y][x] = p[0] ? (float)p[0] : TRACEMAP_NO_SKY;
            tracemap.skyground[y][x] = p[1] ? (float)p[1] : TRACEMAP_NO_SKY;
            tracemap.ground[y][x] = p[2] ? (float)p[2] : TRACEMAP_NO_GROUND;
            // The sky value is kept even when the presence flag is 0.
            if (!p[3])
            {
                tracemap.skyground[y][x] = TRACEMAP_NO_SKY;
                tracemap.ground[y][x] = TRACEMAP_NO_GROUND;
            }
        }
    }

    // Done after the loop, once all the cells hold raw values and the limits are known.
    rescaleGrid(tracemap.ground, TRACEMAP_NO_GROUND, limits[0], limits[1]);
    rescaleGrid(tracemap.skyground, TRACEMAP_NO_SKY, limits[2], limits[3]);
    rescaleGrid(tracemap.sky, TRACEMAP_NO_SKY, limits[4], limits[5]);

    tracemap.world_mins[0] = world_mins[0];
    tracemap.world_mins[1] = world_mins[1];
    tracemap.world_maxs[0] = world_maxs[0];
    tracemap.world_maxs[1] = world_maxs[1];
    tracemap.groundfloor = limits[0];
    tracemap.groundceil = limits[1];
    tracemap.one_over_mapgrid_factor[0] = gridFactor(world_mins[0], world_maxs[0]);
    tracemap.one_over_mapgrid_factor[1] = gridFactor(world_mins[1], world_maxs[1]);
    tracemap.loaded = ktrue;
    return ktrue;
}

kboolean BG_LoadTraceMap(char* rawmapname, const vec2_t world_mins, const vec2_t world_maxs)
{
    // Static because of its size, over 262,000 bytes; each load overwrites it.
    static unsigned char buffer[TRACEMAP_BYTES];

    tracemap.loaded = kfalse;
    fileHandle_t f = 0;
    int length = trap_FS_FOpenFile(va("maps/%s_tracemap.tga", K_strlwr(rawmapname)), &f, FS_READ);
    if (length < 0 || !f)
    {
        return kfalse;
    }
    // Bytes beyond the pixels are ignored. A shorter file is passed on with its real length and
    // rejected there.
    int toRead = length < TRACEMAP_BYTES ? length : TRACEMAP_BYTES;
    trap_FS_Read(buffer, toRead, f);
    trap_FS_FCloseFile(f);
    return BG_ReadTraceMap(buffer, toRead, world_mins, world_maxs);
}

// the grid index of a coordinate already clamped to the map
static int gridIndex(float offset, float factor)
{
    float scaled = (float)((kext_t)offset * (kext_t)factor);
    // Rounds to the nearest cell rather than down. A position on the far edge scales to 256 and is
    // brought back to 255.
    int index = VKR_TruncateNativeInteger((kext_t)rintf(scaled));
    if (index < 0)
    {
        return 0;
    }
    return index > TRACEMAP_SIZE - 1 ? TRACEMAP_SIZE - 1 : index;
}

static void tracemapCell(const vec3_t pos, int* cx, int* cy)
{
    float x = pos[0];
    float y = pos[1];
    // where the limits cross, the lower one is applied last and wins
    if (x > tracemap.world_maxs[0])
    {
        x = tracemap.world_maxs[0];
    }
    if (x < tracemap.world_mins[0])
    {
        x = tracemap.world_mins[0];
    }
    // On this axis world_mins holds the upper limit and world_maxs the lower. The offset and the
    // factor are then both negative, so the index comes out positive: with limits 4096 and -4096,
    // y = 0 gives cell 128.
    if (y > tracemap.world_mins[1])
    {
        y = tracemap.world_mins[1];
    }
    if (y < tracemap.world_maxs[1])
    {
        y = tracemap.world_maxs[1];
    }
    *cx = gridIndex(x - tracemap.world_mins[0], tracemap.one_over_mapgrid_factor[0]);
    *cy = gridIndex(y - tracemap.world_mins[1], tracemap.one_over_mapgrid_factor[1]);
}

float BG_GetSkyHeightAtPoint(const vec3_t pos)
{
    if (!tracemap.loaded)
    {
        return TRACEMAP_NO_SKY;
    }
    int x, y;
    tracemapCell(pos, &x, &y);
    return tracemap.sky[y][x];
}

float BG_GetSkyGroundHeightAtPoint(const vec3_t pos)
{
    if (!tracemap.loaded)
    {
        return TRACEMAP_NO_SKY;
    }
    int x, y;
    tracemapCell(pos, &x, &y);
    return tracemap.skyground[y][x];
}

float BG_GetGroundHeightAtPoint(const vec3_t pos)
{
    if (!tracemap.loaded)
    {
        return TRACEMAP_NO_GROUND;
    }
    int x, y;
    tracemapCell(pos, &x, &y);
    return tracemap.ground[y][x];
}

int BG_GetTracemapGroundFloor(void)
{
    // The same value as TRACEMAP_NO_GROUND, as an integer.
    return tracemap.loaded ? tracemap.groundfloor : -65536;
}

#endif
