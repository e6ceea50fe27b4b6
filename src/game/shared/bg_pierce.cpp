// The material table of bullet penetration. 9999 marks a material that is never pierced.
#include "bg_pierce.h"

#include "k_ext.h"
#include "k_math.h"

// Lists resistance and thickness scale by material number, and computes where shotgun pellets end.
// Rows are found by position, so their order must not change.
const vkr_pierceMaterial_t vkrPierceTable[37] = {
    {9999, 16}, {2000, 16}, {1000, 24}, {200, 32},  {200, 32},  {200, 32},  {9999, 32}, {9999, 32},
    {200, 32},  {200, 32},  {50, 64},   {200, 32},  {200, 32},  {200, 32},  {200, 32},  {200, 32},
    {200, 32},  {200, 32},  {200, 32},  {200, 32},  {200, 32},  {200, 32},  {1000, 24}, {200, 32},
    {200, 32},  {200, 32},  {1000, 24}, {1000, 24}, {1000, 24}, {1000, 24}, {1000, 24}, {9999, 32},
    {9999, 32}, {2000, 4},  {50, 64},   {50, 64},   {2000, 16}};

void BG_ShotgunPelletEnd(const vec3_t origin, const vec3_t forward, const vec3_t right,
                         const vec3_t up, int* seed, vec3_t end)
{
    // The square root spreads pellets evenly over the disc instead of crowding the centre: a draw
    // of 0.25 gives radius 0.5, or 57.5 units. This draw must stay ahead of the angle's, or the
    // same seed gives another pattern.
    const float radius = (float)kext_sqrt((kext_t)K_random(seed));
    const float angle = (float)((kext_t)K_crandom(seed) * (kext_t)3.141f);
    const float side = (float)(kext_cos((kext_t)angle) * (kext_t)radius * (kext_t)BG_PELLET_SPREAD);
    const float rise = (float)(kext_sin((kext_t)angle) * (kext_t)radius * (kext_t)BG_PELLET_SPREAD);
    for (int i = 0; i < 3; i++)
        end[i] = (float)((kext_t)origin[i] + (kext_t)forward[i] * (kext_t)8192 +
                         (kext_t)right[i] * (kext_t)side + (kext_t)up[i] * (kext_t)rise);
}
