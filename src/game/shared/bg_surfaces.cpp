// Gametype limits, official maps, surface materials and footsteps.
#include <cstring>

#include "bg_items.h"
#include "k_shared.h"

// Lookup tables for gametypes, map names and surfaces. A surface's material is carried in the top
// byte of its flags, and two tables convert between that byte and the material number. The
// footstep lookup goes through that conversion unless a flag bit decides first.
vkr_gametypeDef_t bg_gametypeDefs[NUM_GAMETYPES];

void BG_InitializeGametypeDef(void)
{
    // Gametypes not set below are left with a maxClients of 0.
    memset(bg_gametypeDefs, 0, sizeof(bg_gametypeDefs));
    bg_gametypeDefs[2].maxClients = 36;
    bg_gametypeDefs[5].maxClients = 20;
    bg_gametypeDefs[7].maxClients = 36;
}

kboolean BG_MapIsOfficial(const char* mapname)
{
    static const char* const official[] = {"obj_stadtrand", "obj_delta",   "obj_railhouse",
                                           "dev_izuzedara", "obj_village", "obj_snow",
                                           "obj_hideout"};
    for (const char* name : official)
    {
        if (!K_stricmp(mapname, name))
        {
            return ktrue;
        }
    }
    return kfalse;
}

int BG_SurfaceType2Flag(int material)
{
    static const int bytes[37] = {0,  0,  2,  3,  4,  5,  7,  8,  9,  10, 11, 12, 13,
                                  15, 16, 0,  23, 18, 19, 20, 21, 22, 1,  6,  14, 17,
                                  24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34};
    if (material < 0 || material > 36)
    {
        return 0;
    }
    // Material 22 has table value 1 and gives 0x01000000, which BG_SurfaceFlag2Type turns back
    // into 22.
    return (int)((unsigned)bytes[material] << 24);
}

int BG_SurfaceFlag2Type(int surfaceFlags)
{
    static const int materials[35] = {1,  22, 2,  3,  4,  5,  23, 6,  7,  8,  9,  10,
                                      11, 12, 24, 13, 14, 25, 17, 18, 19, 20, 21, 16,
                                      26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36};
    // Shifted as unsigned so that a set top bit isn't spread into the result.
    unsigned b = (unsigned)surfaceFlags >> 24;
    if (b > 34)
    {
        return 0;
    }
    // A top byte of 0 normally means material 1, but with either of these bits set it means none.
    if ((surfaceFlags & (0x4 | 0x10)) && b == 0)
    {
        return 0;
    }
    return materials[b];
}

int VKR_BG_FootstepForSurface(int surfaceFlags)
{
    static const int steps[33] = {1,  1,  2, 4, 10, 0, 3, 0, 0, 7, 0, 8, 0,  0, 0, 6, 11,
                                  12, 13, 0, 0, 0,  0, 0, 0, 0, 0, 0, 4, 10, 1, 8, 8};
    // These bits override the material, and this one wins when both are set.
    if (surfaceFlags & 0x2000)
    {
        return 23;
    }
    if (surfaceFlags & 0x40)
    {
        return 5;
    }
    int m = BG_SurfaceFlag2Type(surfaceFlags);
    // The table starts at material 3; materials outside 3..35 give 0.
    return (m >= 3 && m <= 35) ? steps[m - 3] : 0;
}

int BG_FootstepForSurface(int surfaceFlags)
{
    return VKR_BG_FootstepForSurface(surfaceFlags);
}
