// Stand-ins for the client services not built yet. Each does nothing visible and answers what
// a client without that service would.
#include "cg_local.h"

kboolean CG_HudWidescreen(void)
{
    return kfalse;
}

void CG_SmokePuff(const vec3_t p, qhandle_t shader, int duration, float velocity, float accel,
                  float maxRoll, float alpha, float size)
{
    (void)p, (void)shader, (void)duration, (void)velocity, (void)accel, (void)maxRoll;
    (void)alpha, (void)size;
}
