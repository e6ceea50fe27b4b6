// Stand-ins for the client services not built yet (HUD and loading screen,
// configuration strings and server commands, entity presentation and events, scene
// submission, effects, light grid, weapons, menus). Each does nothing visible and answers
// what a client without that service would.
#include <cstdlib>

#include "cg_automap.h"
#include "cg_bullet_replay.h"
#include "cg_draw2d.h"
#include "cg_effects.h"
#include "cg_events.h"
#include "cg_hud_status.h"
#include "cg_impact_particles.h"
#include "cg_tracers.h"
#include "cg_overlays.h"
#include "cg_players.h"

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

// without the effect library's blood and gibs a hit player bleeds nothing
void CG_Bleed(vec3_t origin, int entityNum, vec3_t color)
{
    (void)origin, (void)entityNum, (void)color;
}

void CG_GibPlayer(centity_t* cent, vec3_t playerOrigin, vec3_t gdir)
{
    (void)cent, (void)playerOrigin, (void)gdir;
}

// without the bullet and impact renderers a replayed shot draws nothing
void CG_VKRBullet(vec3_t end, int source, vec3_t normal, int flesh, int victim, int other,
                  float water, int seed, int damage, vec3_t start, int predicted)
{
    (void)end, (void)source, (void)normal, (void)flesh, (void)victim, (void)other, (void)water;
    (void)seed, (void)damage, (void)start, (void)predicted;
}

void CG_VKRMissileHitWall(int weapon, int effect, vec3_t origin, vec3_t normal, vec3_t direction,
                          unsigned flags, int forceEffect, int materialIsType)
{
    (void)weapon, (void)effect, (void)origin, (void)normal, (void)direction, (void)flags;
    (void)forceEffect, (void)materialIsType;
}

// without the impact particle generator a muzzle blast raises no smoke
void VKR_CG_ParticleTest(vec3_t origin, vec3_t direction, int count, int type, float alpha,
                         const vkr_impactParticleMedia_t* media)
{
    (void)origin, (void)direction, (void)count, (void)type, (void)alpha, (void)media;
}

// without the rumble view effect the view does not rumble
void CG_RumbleEfx(float pitch, float yaw)
{
    (void)pitch, (void)yaw;
}
