// The developers' tracemap generator: the map measured from above on a 256 x 256 grid
// (ground, sky and what covers the ground) and written as a 32-bit TGA image that the
// shared tracemap reader loads back.
#include <cctype>
#include <cstdio>
#include <cstring>

#include "bg_tracemap.h"
#include "cg_world.h"

namespace
{

// Samples the loaded map with vertical traces on a square grid and writes the heights as an image.
// CG_GenerateTracemap checks its preconditions, then runs three passes that fill the shared
// tracemap arrays: ground, sky, and the surface seen from above. The order is fixed, because the
// sky pass starts from the ground heights and the last pass reads both. Meanwhile a HeightRange
// per pass collects the limits that buildImage needs to squeeze heights into bytes. The two
// extreme heights here double as markers: kLow for no ground, kHigh for no sky.
const float kHigh = 65536.0f;
const float kLow = -65536.0f;
const int kGroundMask = 57; // solid, lava, slime, water
const int kSolidMask = 1;
const int kSurfSky = 0x4;
const int kSurfNoImpact = 0x80;
const int kTgaHeaderBytes = 18;
// Header, four bytes a pixel, 8 bytes of footer offsets and the 18-byte signature: 18 + 262144 +
// 26 = 262188 for a 256 grid.
const int kTgaImageBytes = kTgaHeaderBytes + TRACEMAP_SIZE * TRACEMAP_SIZE * 4 + 8 + 18;

int traceCount;
int lastProgressTime; // kept between runs: the time of the last print

// Starts inside out, so the first height added becomes both limits. A range that got nothing keeps
// min above max, and no height compares as being at or above its min.
struct HeightRange
{
    float min = kHigh;
    float max = kLow;
    void add(float v)
    {
        if (v < min)
            min = v;
        if (v > max)
            max = v;
    }
};

// Despite the name the direction follows from the two heights; skyHeight uses it to trace upward.
// The zero box makes it a line trace.
void traceDown(trace_t* tr, float x, float y, float fromZ, float toZ, int mask)
{
    static const vec3_t zero = {0, 0, 0};
    vec3_t start = {x, y, fromZ}, end = {x, y, toZ};
    CG_Trace(tr, start, zero, zero, end, -1, mask);
    traceCount++;
}

// Dividing by 256 puts the samples at the near edge of the cells: over a span of 2560 the columns
// stand 10 apart and column 255 lies at 2550, not at the far edge.
void gridPoint(int column, int row, float* x, float* y)
{
    *x = cg.mapcoordsMins[0] + column * (cg.mapcoordsMaxs[0] - cg.mapcoordsMins[0]) / 256.0f;
    *y = cg.mapcoordsMins[1] + row * (cg.mapcoordsMaxs[1] - cg.mapcoordsMins[1]) / 256.0f;
}

void progress(int done, kboolean force)
{
    int now = trap_Milliseconds();
    // Prints at most about twice a second. The last test lets a print through when the clock reads
    // lower than the stored time, which would otherwise silence the output until it caught up.
    if (!force && now - lastProgressTime < 500 && now >= lastProgressTime)
        return;
    lastProgressTime = now;
    int total = TRACEMAP_SIZE * TRACEMAP_SIZE;
    CG_Printf("%i of %i gridpoints calculated (%.2f%%), %i total traces\n", done, total,
              100.0 * done / total, traceCount);
    trap_UpdateScreen();
}

// the first ground below the sky shell over a point, or kLow
float groundHeight(float x, float y, HeightRange* range)
{
    trace_t tr;
    traceDown(&tr, x, y, kHigh, kLow, kGroundMask);
    // The first trace stops at the outer shell, so the search resumes one unit below it. With
    // nothing hit, z falls under kLow and the loop is skipped.
    float z = tr.endpos[2] - 1;
    while (z > kLow)
    {
        traceDown(&tr, x, y, z, kLow + 1, kGroundMask);
        if (tr.startsolid)
        {
            // Still inside the shell: go down 64 and try again. The steady descent bounds the loop
            // to about 2048 steps from top to bottom.
            z -= 64;
            continue;
        }
        if (tr.fraction == 1.0f)
            return kLow;
        // Such a surface still gives the point its height but must not stretch the range used for
        // scaling.
        if (!(tr.surfaceFlags & kSurfNoImpact))
            range->add(tr.endpos[2]);
        return tr.endpos[2];
    }
    return kLow;
}

// the sky above the ground of a point, or kHigh when there is none
float skyHeight(float x, float y, float ground)
{
    trace_t tr;
    float z = ground;
    while (z < kHigh - 1)
    {
        traceDown(&tr, x, y, z, kHigh - 1, kSolidMask);
        if (tr.startsolid)
        {
            if (tr.surfaceFlags & kSurfSky)
            {
                // Starting inside a sky brush counts as sky only if the spot is clear of ground
                // contents; otherwise the climb goes on.
                if (!(CG_PointContents(tr.endpos, -1) & kGroundMask))
                    return tr.endpos[2];
            }
            // always upward, whatever the trace reports as its end
            z = (tr.endpos[2] > z ? tr.endpos[2] : z) + 1;
            continue;
        }
        if (tr.fraction == 1.0f)
            return kHigh;
        if (tr.surfaceFlags & kSurfSky)
            return tr.endpos[2];
        // An ordinary ceiling or roof was hit, so resume 64 above its underside and keep looking
        // for sky beyond it.
        z = tr.endpos[2] + 64;
    }
    return kHigh;
}

// 1..255 over the range; a range of one height divides by 1
float scaled(float v, const HeightRange& r)
{
    // With limits 100 and 354, height 100 becomes 1, 227 becomes 128 and 354 becomes 255, which
    // leaves 0 free as a marker.
    float span = r.max == r.min ? 1.0f : r.max - r.min;
    return 1 + 254 * (v - r.min) / span;
}

byte clampByte(float v, int low)
{
    // Written as a negated comparison so that a NaN also ends at low; converting one to a byte
    // would be undefined.
    if (!(v >= low))
        return (byte)low;
    if (v > 255)
        return 255;
    return (byte)v;
}

void putLE32(byte* p, int v)
{
    p[0] = (byte)(v & 0xff);
    p[1] = (byte)((v >> 8) & 0xff);
    p[2] = (byte)((v >> 16) & 0xff);
    p[3] = (byte)((v >> 24) & 0xff);
}

// the image: header, rows bottom-up with the six limits in the first pixels, footer
int buildImage(byte* out, const HeightRange& ground, const HeightRange& skyground,
               const HeightRange& sky)
{
    std::memset(out, 0, kTgaImageBytes);
    out[2] = 2;
    out[13] = 1; // width 256
    out[15] = 1; // height 256
    out[16] = 32;
    byte* p = out + kTgaHeaderBytes;
    // The descriptor byte stays 0, which in a TGA means the first row stored is the bottom one, so
    // the last grid row goes out first.
    for (int row = TRACEMAP_SIZE - 1; row >= 0; row--)
    {
        for (int column = 0; column < TRACEMAP_SIZE; column++, p += 4)
        {
            float g = tracemap.ground[row][column];
            float sg = tracemap.skyground[row][column];
            float s = tracemap.sky[row][column];
            if (g >= ground.min)
                g = scaled(g, ground);
            if (sg >= skyground.min)
                sg = scaled(sg, skyground);
            // Blue 0 marks a point without sky, as real sky heights scale to at least 1. Pixels
            // are stored blue, green, red, alpha, hence sky, skyground, ground.
            s = s == kHigh ? 0 : scaled(s, sky);
            p[0] = clampByte(s, 0);
            p[1] = clampByte(sg, 1);
            p[2] = clampByte(g, 1);
            p[3] = 255;
        }
    }
    const float limits[6] = {ground.min,    ground.max, skyground.min,
                             skyground.max, sky.min,    sky.max};
    // Overwrites the six pixels just written at the start of the bottom row, so this must follow
    // the pixel loop. Fractions are cut: 127.8 is stored as 127.
    for (int i = 0; i < 6; i++)
        putLE32(out + kTgaHeaderBytes + 4 * i, (int)limits[i]);
    // p now stands behind the last pixel. The 8 bytes skipped are the two footer offsets, left 0,
    // and the 18 copied take in the string's terminating null.
    std::memcpy(p + 8, "TRUEVISION-XFILE.", 18);
    return kTgaImageBytes;
}

// map names from the server go into a file name: letters, digits, '_' and '-' only
kboolean safeMapName(const char* name)
{
    if (!name[0])
        return kfalse;
    for (const char* c = name; *c; c++)
        if (!std::isalnum((unsigned char)*c) && *c != '_' && *c != '-')
            return kfalse;
    return ktrue;
}

void groundPass(HeightRange* range)
{
    CG_Printf("Generating level heightmap and level mask...\n");
    for (int column = 0; column < TRACEMAP_SIZE; column++)
        for (int row = 0; row < TRACEMAP_SIZE; row++)
        {
            float x, y;
            gridPoint(column, row, &x, &y);
            tracemap.ground[row][column] = groundHeight(x, y, range);
            progress(column * TRACEMAP_SIZE + row, kfalse);
        }
    progress(TRACEMAP_SIZE * TRACEMAP_SIZE, ktrue);
}

void skyPass(HeightRange* range)
{
    CG_Printf("Generating sky heightmap and sky mask...\n");
    for (int column = 0; column < TRACEMAP_SIZE; column++)
        for (int row = 0; row < TRACEMAP_SIZE; row++)
        {
            float x, y;
            gridPoint(column, row, &x, &y);
            float ground = tracemap.ground[row][column];
            float sky = kHigh;
            // Without ground there is nowhere to start the upward search, so the point keeps
            // kHigh, the marker for no sky.
            if (ground > kLow && ground < kHigh)
                sky = skyHeight(x, y, ground);
            if (sky != kHigh)
                range->add(sky);
            tracemap.sky[row][column] = sky;
            progress(column * TRACEMAP_SIZE + row, kfalse);
        }
    progress(TRACEMAP_SIZE * TRACEMAP_SIZE, ktrue);
}

void skyGroundPass(HeightRange* range)
{
    CG_Printf("Generating sky groundmap...\n");
    for (int column = 0; column < TRACEMAP_SIZE; column++)
        for (int row = 0; row < TRACEMAP_SIZE; row++)
        {
            float x, y;
            gridPoint(column, row, &x, &y);
            float ground = tracemap.ground[row][column];
            float value = ground;
            // Under open sky the surface seen from above is the ground itself. A covered point is
            // traced again from the top to get what lies over it, and one without ground stays
            // kLow.
            if (tracemap.sky[row][column] == kHigh)
            {
                trace_t tr;
                traceDown(&tr, x, y, kHigh, kLow, kGroundMask);
                value = (tr.fraction < 1.0f && ground > kLow) ? tr.endpos[2] : kLow;
            }
            if (value > kLow && value < kHigh)
                range->add(value);
            tracemap.skyground[row][column] = value;
            progress(column * TRACEMAP_SIZE + row, kfalse);
        }
    progress(TRACEMAP_SIZE * TRACEMAP_SIZE, ktrue);
}

} // namespace

void CG_GenerateTracemap(void)
{
    static byte image[kTgaImageBytes];
    if (!developer.integer)
    {
        CG_Printf("Can only generate a tracemap in developer mode.\n");
        return;
    }
    if (!cg.mapcoordsValid)
    {
        CG_Printf("Need valid mapcoords in the worldspawn to be able to generate a tracemap.\n");
        return;
    }
    // The y limits run the other way from x, so mins (-2048, 2048) with maxs (2048, -2048) pass:
    // both sides give 4096. Row 0 therefore has the largest y.
    if (cg.mapcoordsMaxs[0] - cg.mapcoordsMins[0] != cg.mapcoordsMins[1] - cg.mapcoordsMaxs[1])
    {
        CG_Printf("Mapcoords need to be square.\n");
        return;
    }
    char name[MAX_QPATH];
    K_strncpyz(name, cgs.rawmapname, sizeof(name));
    if (!safeMapName(name))
    {
        CG_Printf("^1ERROR: the map name is not fit for a file name, no tracemap written.\n");
        return;
    }
    for (char* c = name; *c; c++)
        *c = (char)std::tolower((unsigned char)*c);

    std::memset(&tracemap, 0, sizeof(tracemap));
    traceCount = 0;
    HeightRange ground, sky, skyground;
    groundPass(&ground);
    skyPass(&sky);
    skyGroundPass(&skyground);
    int length = buildImage(image, ground, skyground, sky);

    char path[MAX_QPATH + 32];
    std::snprintf(path, sizeof(path), "maps/%s_tracemap.tga", name);
    fileHandle_t f = 0;
    trap_FS_FOpenFile(path, &f, FS_WRITE);
    if (!f)
    {
        CG_Printf("^1ERROR: could not open %s for writing.\n", path);
        return;
    }
    trap_FS_Write(image, length, f);
    trap_FS_FCloseFile(f);
}
